#pragma once
// The rows of an answer table as report records, read in the order of an increasing whole
// number (the table's numbering key) a block at a time: each block is one short statement
// read to its end, so memory does not grow with the report and nothing stays open on the
// connection between blocks (PostgreSQL allows no other statement while a result is
// still being read row by row).
//
// Linked to a master source, the rows are those whose link field equals the master's
// (a sub-detail): the master walks in the same order, so each record's lines follow the
// last one's and the table is read once per walk.
#include "platform/report/report_data.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

class TDatabase;

class TAnswerRows : public TReportDataSource {
public:
    // `fields` name the selected columns; the first is the numbering key. The statement is
    // "SELECT <columns> FROM <from> WHERE <key> > ?<where> ORDER BY <key>" with a limit;
    // `where` (" AND ...") takes `params`.
    TAnswerRows(TDatabase& db, QString name, QStringList fields, QStringList columns, QString from,
                QString where = {}, QVariantList params = {});

    // Rows whose `field` equals the master's `masterField`, the master walking in the
    // order of that field.
    void LinkTo(TReportDataSource* master, const QString& masterField, const QString& field);

    void First() override;
    void Next() override;
    bool Eof() const override { return m_eof; }
    int FieldIndex(const QString& name) const override;
    QVariant Value(int field) const override;

    // Rows of a block (tests make it small).
    int BlockSize = 500;
    // Blocks read since construction (tests).
    int BlocksRead = 0;

private:
    void restart();
    bool advance();  // moves to the next row, reading a block when needed; false at the end
    void fetch();
    void settleLinked();
    QVariant masterKey() const;

    TDatabase& m_db;
    QStringList m_fields, m_columns;
    QString m_from, m_where;
    QVariantList m_params;
    std::vector<QVariantList> m_block;
    size_t m_pos = 0;
    bool m_started = false;
    bool m_end = false;  // the table was read to its end
    bool m_eof = true;
    QVariant m_lastKey;
    TReportDataSource* m_master = nullptr;
    int m_masterField = -1;
    int m_linkField = -1;
    QString m_masterFieldName;
    double m_lastMaster = 0;
};
