#pragma once
// Report export to HTML and to delimited text, offered in every preview's save
// dialog once RegisterQrHtmlExportFilters() has run (the program calls it at start).
//
// Both filters gather the texts of a page into lines: a text joins the first line
// whose Y is within 1.5 mm of its own, in X order; otherwise it starts a new line
// after the last one. HTML: a line of one text is the text and "<BR>"; lines of
// several texts become the rows of a bordered table. Delimited: the texts of a line
// joined by ";". Texts are escaped (HTML) or quoted (delimited) so that no printed
// text can break the file.

#include <QFile>
#include <QStringList>
#include <vector>

#include "platform/report/report_pages.h"

struct TQRTextItem {
    QString Text;
    double X = 0, Y = 0;
};

struct TQRTextLine {
    double Y = 0;
    std::vector<TQRTextItem> Items;
    int Kind = 0;  // 0 one text; 1 first row of a table; 2 further row
};

// The texts of one page, grouped into lines.
class TQRPageTexts {
public:
    void Add(double x, double y, const QString& text);
    // Works out the table kind of every line.
    void Classify();
    void Clear() { Lines.clear(); }
    std::vector<TQRTextLine> Lines;
};

class TQRTextExportFilter : public TQRExportFilter {
public:
    bool Start(const QString& fileName, double paperWidth, double paperHeight) override;
    void NewPage() override { m_page.Clear(); }
    void TextOut(double x, double y, const QString& text) override { m_page.Add(x, y, text); }
    void EndPage() override;
    bool Finish() override;

protected:
    virtual void writeStart() {}
    virtual void writePage(const TQRPageTexts& page) = 0;
    virtual void writeEnd() {}
    void writeLine(const QString& line);

private:
    QFile m_file;
    TQRPageTexts m_page;
    bool m_failed = false;
};

class TQRHtmlExportFilter : public TQRTextExportFilter {
public:
    QString Description() const override { return QStringLiteral("HTML filter"); }
    QString FileExtension() const override { return QStringLiteral("HTML"); }
    QString FileType() const override { return QStringLiteral("HTML files"); }
protected:
    void writeStart() override;
    void writePage(const TQRPageTexts& page) override;
    void writeEnd() override;
};

class TQRCSVExportFilter : public TQRTextExportFilter {
public:
    QString Description() const override { return QStringLiteral("Comma delimited filter"); }
    QString FileExtension() const override { return QStringLiteral("CSV"); }
    QString FileType() const override { return QStringLiteral("Comma delimited files"); }
protected:
    void writePage(const TQRPageTexts& page) override;
};

QString HtmlEscape(const QString& text);
// A field of a ";"-delimited line: quoted (inner quotes doubled) when it holds ";",
// a quote or a line break.
QString DelimitedField(const QString& text);

void RegisterQrHtmlExportFilters();
