/*
 * Turns the picked articles into a condition that the caller appends to its WHERE clause. The
 * constructor pairs the two lists and drops duplicates; above MaxBoundPairs it also writes the
 * pairs to a table, and AndCondition() then tests against that table instead of binding values.
 * The destructor drops the table, so the filter has to outlive the statements built with it.
 */
#include "reports/article_filter.h"

#include "platform/db/database.h"
#include "platform/db/statement.h"

#include <algorithm>
#include <atomic>

int TArticleFilter::MaxBoundPairs = 250;

namespace {
std::atomic<int> g_tableCounter{0};
}

TArticleFilter::TArticleFilter(TDatabase& db, QString group, QString code, const TCodeSelection& groups,
                               const TCodeSelection& codes)
    : m_db(db), m_group(std::move(group)), m_code(std::move(code))
{
    const qsizetype n = std::min(groups.Codes.size(), codes.Codes.size());
    for (qsizetype i = 0; i < n; ++i) {
        std::pair<QString, QString> p{groups.Codes[i], codes.Codes[i]};
        if (std::find(m_pairs.begin(), m_pairs.end(), p) == m_pairs.end()) m_pairs.push_back(std::move(p));
    }
    if (int(m_pairs.size()) <= MaxBoundPairs) return;

    TDatabase* priv = db.IsPrivate() ? &db : db.PrivateDatabase();
    if (!priv) priv = &db;
    m_priv = priv;
    // The counter keeps two filters alive in the same process from sharing a table.
    m_name = QStringLiteral("SELART_%1").arg(++g_tableCounter);
    priv->DropTable(m_name);
    priv->CreateTable(m_name, ParseFieldDefs("Grupa A8, Cod A30"), {});
    m_table = priv->TableRef(m_name);
    std::vector<QVariantList> rows;
    rows.reserve(m_pairs.size());
    for (const auto& [g, c] : m_pairs) rows.push_back({g, c});
    ExecBatch(db, QStringLiteral("INSERT INTO %1 (\"Grupa\", \"Cod\") VALUES (?, ?)").arg(m_table), rows);
}

TArticleFilter::~TArticleFilter()
{
    if (!m_priv) return;
    // An exception leaving a destructor would end the program.
    try {
        m_priv->DropTable(m_name);
    } catch (...) {
    }
}

QString TArticleFilter::AndCondition(QVariantList& params) const
{
    if (m_pairs.empty()) return {};
    if (!m_table.isEmpty())
        return QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 P WHERE P.\"Grupa\" = %2 AND P.\"Cod\" = %3)")
            .arg(m_table, m_group, m_code);
    QStringList terms;
    for (const auto& [g, c] : m_pairs) {
        terms << QStringLiteral("(%1 = ? AND %2 = ?)").arg(m_group, m_code);
        params << g << c;
    }
    // The outer parentheses keep the ORs inside the AND; without them the second pair would bypass
    // the caller's other conditions.
    return QStringLiteral(" AND (") + terms.join(" OR ") + ")";
}
