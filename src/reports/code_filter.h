#pragma once
// A selection of codes as an SQL condition. A short list becomes "col IN (?, ?, ...)" with
// the codes bound; a long one is loaded into an answer table of the private place and the
// condition reads it with a sub-select. "All" gives no condition. No code ever becomes
// part of the SQL text, whatever characters it holds.
#include "frame/code_selection.h"

#include <QString>
#include <QVariantList>

class TDatabase;

class TCodeFilter {
public:
    // `column` is the SQL spelling of the column (already quoted, e.g. A."Cod_gestiune").
    TCodeFilter(TDatabase& db, QString column, const TCodeSelection& selection);
    // A selection of articles as (group, code) pairs: the i-th group goes with the i-th
    // code, so only the pairs picked match. A blank group or code matches a blank column
    // whether it is held as NULL or as the empty text.
    TCodeFilter(TDatabase& db, QString groupColumn, QString codeColumn, const TCodeSelection& groups,
                const TCodeSelection& codes);
    ~TCodeFilter();
    TCodeFilter(const TCodeFilter&) = delete;
    TCodeFilter& operator=(const TCodeFilter&) = delete;

    bool All() const { return m_rows.isEmpty(); }
    // "(col IN (...))" with its values appended to `params`; empty when all codes are taken.
    QString Condition(QVariantList& params) const;
    // The same joined to other conditions: " AND (...)" or nothing.
    QString AndCondition(QVariantList& params) const;

    // Lists longer than this go through an answer table.
    static int MaxBoundCodes;

private:
    void loadTable();

    TDatabase& m_db;
    QStringList m_columns;
    QList<QStringList> m_rows;  // one value per column
    TDatabase* m_priv = nullptr;
    QString m_name;   // the answer table holding the codes, when one was made
    QString m_table;  // its SQL spelling
};
