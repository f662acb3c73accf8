/*
 * Turns the positioned texts of report pages into HTML or delimited rows. Start opens the file,
 * TextOut collects texts into the current page, EndPage classifies, writes and empties that page,
 * and Finish closes the file. The shared base class does this work and leaves the layout to each
 * filter's writePage. A failed write only sets a flag, so the error is reported by Finish.
 */
#include "controls/qr_html.h"

#include <cmath>

void TQRPageTexts::Add(double x, double y, const QString& text)
{
    for (TQRTextLine& line : Lines) {
        // The line keeps the Y of its first text, so it cannot drift: after 10.0, a text at 11.4
        // joins, but one at 12.6 starts a new line.
        if (std::abs(line.Y - y) <= 1.5) {
            auto it = line.Items.begin();
            // With equal X the new text goes after those already there, keeping the order of
            // arrival.
            while (it != line.Items.end() && it->X <= x)
                ++it;
            line.Items.insert(it, TQRTextItem{text, x, y});
            return;
        }
    }
    TQRTextLine line;
    line.Y = y;
    line.Items.push_back(TQRTextItem{text, x, y});
    Lines.push_back(std::move(line));
}

void TQRPageTexts::Classify()
{
    // Text counts of 1, 3, 2, 1 give kinds 0, 1, 2, 0. The first line of a page never continues a
    // table from the page before.
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (Lines[i].Items.size() <= 1)
            Lines[i].Kind = 0;
        else if (i == 0 || Lines[i - 1].Items.size() <= 1)
            Lines[i].Kind = 1;
        else
            Lines[i].Kind = 2;
    }
}

bool TQRTextExportFilter::Start(const QString& fileName, double, double)
{
    m_failed = false;
    m_page.Clear();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        LastError = QStringLiteral("Fisierul \"%1\" nu poate fi creat.\n%2").arg(fileName, m_file.errorString());
        return false;
    }
    writeStart();
    return true;
}

void TQRTextExportFilter::EndPage()
{
    m_page.Classify();
    writePage(m_page);
    m_page.Clear();
}

bool TQRTextExportFilter::Finish()
{
    writeEnd();
    // QFile buffers its writes, so a full disk may show up only here; the result must be taken
    // before closing.
    const bool flushed = m_file.flush();
    m_file.close();
    if (m_failed || !flushed) {
        LastError = QStringLiteral("Fisierul \"%1\" nu a putut fi scris complet.").arg(m_file.fileName());
        return false;
    }
    return true;
}

void TQRTextExportFilter::writeLine(const QString& line)
{
    const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
    // Compares encoded bytes, not characters, since a letter may take several bytes in UTF-8;
    // write answers -1 on an error.
    if (m_file.write(bytes) != bytes.size())
        m_failed = true;
}

QString HtmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

QString DelimitedField(const QString& text)
{
    if (!text.contains(';') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QString t = text;
    // Inner quotes are doubled before the outer pair is added: a;"b" becomes "a;""b""".
    t.replace('"', QStringLiteral("\"\""));
    return '"' + t + '"';
}

void TQRHtmlExportFilter::writeStart()
{
    writeLine(QStringLiteral("<html>"));
    // The file is written in UTF-8: say so, or browsers guess another code page.
    writeLine(QStringLiteral("<head><meta charset=\"utf-8\"></head>"));
}

void TQRHtmlExportFilter::writePage(const TQRPageTexts& page)
{
    const auto& lines = page.Lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TQRTextLine& line = lines[i];
        QString out;
        if (line.Kind == 0) {
            // A table is closed by the next single-text line, or below when it ends the page, so
            // each page leaves its tables closed.
            if (i > 0 && lines[i - 1].Kind != 0)
                out += QStringLiteral("</TABLE>");
            out += HtmlEscape(line.Items.front().Text) + QStringLiteral("<BR>");
        } else {
            out += line.Kind == 1 ? QStringLiteral("<TABLE BORDER=1 WIDTH=100%><TD>") : QStringLiteral("<TR><TD>");
            out += HtmlEscape(line.Items.front().Text);
            for (size_t k = 1; k < line.Items.size(); ++k)
                out += QStringLiteral("<TD>") + HtmlEscape(line.Items[k].Text);
            if (i + 1 == lines.size())
                out += QStringLiteral("</TABLE>");
        }
        writeLine(out);
    }
}

void TQRHtmlExportFilter::writeEnd()
{
    writeLine(QStringLiteral("</HTML>"));
}

void TQRCSVExportFilter::writePage(const TQRPageTexts& page)
{
    for (const TQRTextLine& line : page.Lines) {
        QStringList fields;
        for (const TQRTextItem& item : line.Items)
            fields << DelimitedField(item.Text);
        writeLine(fields.join(';'));
    }
}

namespace {
// Each call makes a fresh filter, so two exports share neither file nor page.
std::unique_ptr<TQRExportFilter> makeHtml() { return std::make_unique<TQRHtmlExportFilter>(); }
std::unique_ptr<TQRExportFilter> makeCsv() { return std::make_unique<TQRCSVExportFilter>(); }
}  // namespace

void RegisterQrHtmlExportFilters()
{
    RegisterExportFilter(&makeHtml);
    RegisterExportFilter(&makeCsv);
}
