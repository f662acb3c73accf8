#pragma once
// Reading Paradox tables (".DB") of earlier versions, record by record.
//
// pxlib reads the header (fields, table level, code page, record count); the data blocks
// are walked in their chain and the values decoded here, so that blanks stay blanks (a
// field whose bytes are all zero is blank, where pxlib's own accessors give day 0 or the
// smallest 32-bit number), text is converted from the table's code page (a table without
// one is taken as CP1250) and memo texts are read from the ".MB" file by our own reader
// (pxlib's memo file support is not used: it crashes on memo files written by Paradox).
#include "frame/paradox_memo.h"

#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

class EParadoxTable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TParadoxTable {
public:
    enum FieldKind { fkText, fkDate, fkShort, fkLong, fkNumber, fkLogical, fkMemo, fkTime, fkTimestamp, fkBytes, fkBcd, fkOther };
    struct Field {
        QString Name;
        int Type = 0;  // the file's type code
        FieldKind Kind = fkOther;
        int Length = 0;
        int Offset = 0;
    };

    TParadoxTable();
    ~TParadoxTable();
    TParadoxTable(const TParadoxTable&) = delete;
    TParadoxTable& operator=(const TParadoxTable&) = delete;

    // Opens a table file; throws EParadoxTable with a plain reason when pxlib cannot read it.
    void Open(const QString& fileName);
    void Close();

    const std::vector<Field>& Fields() const { return m_fields; }
    int FieldIndex(const QString& name) const;  // without regard to case; -1 when absent
    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
    int RecordCount() const { return m_recordCount; }
    // Table level 3, 4, 5 or 7.
    int Level() const { return m_level; }
    // The DOS/Windows code page of the header; 0 when the table names none.
    int CodePage() const { return m_codePage; }
    // True when the table names no code page and its text is read as CP1250.
    bool CodePageAssumed() const { return m_codePage == 0; }

    // Moves to the next record (the first one after Open); false at the end.
    bool Next();
    // The value of a field of the current record: QString, QDate, int, double, bool,
    // QTime, QDateTime or QByteArray; a null QVariant of the field's type when blank.
    QVariant Value(int field);
    QString Text(int field) { return Value(field).toString(); }

    // Decodes one field of a record buffer (also for tests of the decoding rules).
    QVariant Decode(const Field& f, const char* record);

private:
    bool loadBlock();
    QString decodeText(const char* p, int len);

    QString m_fileName;
    void* m_doc = nullptr;  // pxdoc_t
    std::vector<Field> m_fields;
    int m_recordCount = 0;
    int m_recordSize = 0;
    int m_level = 0;
    int m_codePage = 0;
    bool m_encrypted = false;
    int m_headerSize = 0;
    int m_blockSize = 0;
    int m_fileBlocks = 0;
    int m_firstBlock = 0;
    std::unique_ptr<QStringDecoder> m_decoder;
    TParadoxMemoFile m_memo;
    bool m_memoOpen = false;
    // walking the data blocks
    std::unique_ptr<class QFile> m_file;
    QByteArray m_block;
    int m_nextBlock = 0;
    int m_blocksRead = 0;
    int m_inBlock = 0;   // records in the loaded block
    int m_posInBlock = -1;
    int m_recNo = -1;    // for encrypted tables read through pxlib
    QByteArray m_record;
    const char* m_current = nullptr;
};

// The name of the Qt/ICU codec for a DOS/Windows code page (852 -> "IBM852").
QString CodecNameForCodePage(int codePage);
