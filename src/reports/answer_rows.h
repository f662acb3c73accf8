#pragma once
// The rows of an answer table as report records, read in the order of an increasing whole
// number (the table's numbering key) a block at a time: each block is one short statement
// read to its end, so memory does not grow with the report and nothing stays open on the
// connection between blocks (PostgreSQL allows no other statement while a result is
// still being read row by row).
//
// TAnswerLines are the lines of a master walking in the order of a whole number (a
// sub-detail): one block holds the lines of a run of master numbers, ordered within it
// by the statement, so the table needs no order of its own beyond an index on that number.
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
    void fetch();

    TDatabase& m_db;
    QStringList m_fields, m_columns;
    QString m_from, m_where;
    QVariantList m_params;
    std::vector<QVariantList> m_block;
    size_t m_pos = 0;
    bool m_end = false;  // the table was read to its end
    bool m_eof = true;
    QVariant m_lastKey;
};

class TAnswerLines : public TReportDataSource {
public:
    // `fields` name the selected columns; the first is the master's number. The statement
    // is "SELECT <columns> FROM <from> WHERE <number> > ? AND <number> <= ?<where> ORDER BY
    // <number>, <order>"; `where` (" AND ...") takes `params`. The lines shown are those of
    // the master's current `masterField`.
    TAnswerLines(TDatabase& db, QString name, QStringList fields, QStringList columns, QString from, QString order,
                 TReportDataSource* master, QString masterField, QString where = {}, QVariantList params = {});

    void First() override;
    void Next() override;
    bool Eof() const override { return m_eof; }
    int FieldIndex(const QString& name) const override;
    QVariant Value(int field) const override;

    // Master numbers a block covers (tests make it small).
    int BlockSpan = 256;
    int BlocksRead = 0;

private:
    void fetch(double from);
    double number() const { return m_block[m_pos].first().toDouble(); }

    TDatabase& m_db;
    QStringList m_fields, m_columns;
    QString m_from, m_order, m_where;
    QVariantList m_params;
    TReportDataSource* m_master;
    QString m_masterField;
    std::vector<QVariantList> m_block;
    size_t m_pos = 0;
    bool m_loaded = false;
    double m_low = 0, m_high = 0;  // the block holds the numbers in (m_low, m_high]
    double m_current = 0;
    bool m_eof = true;
};
