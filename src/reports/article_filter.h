#pragma once
// The articles picked in the article dialog as an SQL condition: the (group, code) pairs
// picked, never the groups and the codes as two lists of their own (which would also take
// one picked group with another picked article's code). A short list is bound in the
// statement; a long one is loaded into an answer table of the private place. No pick
// means every article and gives no condition.
#include "frame/code_selection.h"

#include <QString>
#include <QVariantList>
#include <utility>
#include <vector>

class TDatabase;

class TArticleFilter {
public:
    // `group` and `code` are the SQL spellings of the two columns; `groups` and `codes` are
    // the dialog's answer, in step (the pair i is groups[i], codes[i]).
    TArticleFilter(TDatabase& db, QString group, QString code, const TCodeSelection& groups,
                   const TCodeSelection& codes);
    ~TArticleFilter();
    TArticleFilter(const TArticleFilter&) = delete;
    TArticleFilter& operator=(const TArticleFilter&) = delete;

    bool All() const { return m_pairs.empty(); }
    // " AND (...)" with its values appended to `params`, or nothing when all are taken.
    QString AndCondition(QVariantList& params) const;

    // Lists longer than this go through an answer table.
    static int MaxBoundPairs;

private:
    TDatabase& m_db;
    QString m_group, m_code;
    std::vector<std::pair<QString, QString>> m_pairs;
    TDatabase* m_priv = nullptr;
    QString m_name;
    QString m_table;
};
