#pragma once
// dBASE files written for other programs, through shapelib's DBF writer.
//
//   TDbfWriter dbf(path, 1250);          // texts in CP1250, language driver byte 0xC8
//   dbf.AddField("Cod", 'C', 30);
//   dbf.AddField("Cant", 'N', 10, 4);
//   dbf.Append({"A1", 2.5});
//   dbf.Close();
//
// Texts are encoded in the file's code page and cut to the field's width in bytes, never
// inside a character. ș ț Ș Ț go as their cedilla forms ş ţ Ş Ţ where the code page has
// only those (1250, 852); any other character the code page lacks becomes '?', and the
// writer counts, per field, the values that lost a character so (Replaced). Numbers must
// fit their field (DbfFits); the writer refuses one that does not instead of writing a wrong
// figure. Errors are EDbfError.
#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class EDbfError : public std::runtime_error {
public:
    explicit EDbfError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// The language-driver byte of a Windows or DOS code page (0 when dBASE has none for it).
int DbfLanguageDriver(int codePage);
// `text` in the code page, at most `maxBytes` bytes, cut before a character that would
// not fit whole; ș ț in their cedilla forms where only those exist, other characters the
// code page lacks as '?' (then `replaced`, when given, is set).
QByteArray DbfEncode(const QString& text, int codePage, int maxBytes, bool* replaced = nullptr);
// True when `value`, rounded to `decimals`, prints within `width` characters.
bool DbfFits(double value, int width, int decimals);

class TDbfWriter {
public:
    // Creates (replaces) the file; code pages without a language driver are named in a
    // ".cpg" file beside it.
    TDbfWriter(const QString& fileName, int codePage);
    ~TDbfWriter();
    TDbfWriter(const TDbfWriter&) = delete;
    TDbfWriter& operator=(const TDbfWriter&) = delete;

    // 'C' text, 'N' number, 'D' date (before the first record).
    void AddField(const QString& name, char type, int width, int decimals = 0);
    // One record, a value per field in order (null: blank).
    void Append(const QVariantList& values);
    void Close();
    int RecordCount() const { return m_records; }
    // The text fields in which some values had characters written as '?': name and how
    // many values, in field order.
    std::vector<std::pair<QString, int>> Replaced() const;

private:
    void* m_handle = nullptr;
    QString m_fileName;
    int m_codePage;
    std::unique_ptr<QStringEncoder> m_encoder;  // the texts' code page, made once
    int m_records = 0;
    struct Field { QString name; char type; int width; int decimals; int replaced; };
    std::vector<Field> m_fields;
};
