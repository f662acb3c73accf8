/*
 * Turns a selection of codes into an SQL condition and the values bound to it. Both constructors
 * reduce the picks to distinct rows and call loadTable, which writes them to a table when there
 * are more than MaxBoundCodes; Condition then reads that table or lists one mark per value. The
 * object has to outlive the statement built with its condition, because the destructor drops the
 * table.
 */
#include "reports/code_filter.h"

#include "platform/db/database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

int TCodeFilter::MaxBoundCodes = 500;

namespace {
std::atomic<int> g_tableCounter{0};
const char* const kTableColumns[] = {"Cod", "Cod2"};
}  // namespace

TCodeFilter::TCodeFilter(TDatabase& db, QString column, const TCodeSelection& selection)
    : m_db(db), m_columns{std::move(column)}
{
    // The same code picked twice counts once.
    for (const QString& c : selection.Codes)
        if (!m_rows.contains(QStringList{c})) m_rows << QStringList{c};
    loadTable();
}

TCodeFilter::TCodeFilter(TDatabase& db, QString groupColumn, QString codeColumn, const TCodeSelection& groups,
                         const TCodeSelection& codes)
    : m_db(db),
      m_columns{QStringLiteral("COALESCE(%1, '')").arg(groupColumn), QStringLiteral("COALESCE(%1, '')").arg(codeColumn)}
{
    // Entries past the end of the shorter list are ignored: three groups and two codes give two
    // pairs.
    const qsizetype n = std::min(groups.Codes.size(), codes.Codes.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QStringList pair{groups.Codes[i], codes.Codes[i]};
        if (!m_rows.contains(pair)) m_rows << pair;
    }
    loadTable();
}

void TCodeFilter::loadTable()
{
    // A list of exactly MaxBoundCodes rows is still bound. The limit counts rows, so 500 pairs put
    // 1000 values in the statement.
    if (m_rows.size() <= MaxBoundCodes) return;
    TDatabase* priv = m_db.IsPrivate() ? &m_db : m_db.PrivateDatabase();
    if (!priv) priv = &m_db;
    m_priv = priv;
    m_name = QStringLiteral("SEL_%1").arg(++g_tableCounter);
    priv->DropTable(m_name);
    const bool pairs = m_columns.size() == 2;
    priv->CreateTable(m_name, ParseFieldDefs(pairs ? "Cod A255, Cod2 A255" : "Cod A255"), {});
    const QString ref = priv->TableRef(m_name);
    TTransaction tr(m_db);
    // The inserts run on m_db's own connection, even when the table was created through the
    // private database, so they name it by the spelling TableRef gave.
    QSqlQuery q(m_db.Connection());
    q.prepare(pairs ? QStringLiteral("INSERT INTO %1 (\"Cod\", \"Cod2\") VALUES (?, ?)").arg(ref)
                    : QStringLiteral("INSERT INTO %1 (\"Cod\") VALUES (?)").arg(ref));
    for (const QStringList& row : m_rows) {
        for (int i = 0; i < row.size(); ++i) q.bindValue(i, row[i]);
        if (!q.exec()) m_db.raiseError(q.lastError(), q.lastQuery());
    }
    q.finish();
    tr.Commit();
    // Set after the commit, so a filled m_table tells Condition that the codes are all there.
    m_table = ref;
}

TCodeFilter::~TCodeFilter()
{
    // Null when the list was short and no table was made. An exception leaving a destructor would
    // end the program, so a failed drop is swallowed.
    if (!m_priv) return;
    try {
        m_priv->DropTable(m_name);
    } catch (...) {
    }
}

QString TCodeFilter::Condition(QVariantList& params) const
{
    // No picks means no restriction: the text is empty and params stays untouched.
    if (m_rows.isEmpty()) return {};
    if (m_columns.size() == 1) {
        if (!m_table.isEmpty())
            return QStringLiteral("(%1 IN (SELECT \"Cod\" FROM %2))").arg(m_columns[0], m_table);
        QStringList marks;
        for (const QStringList& row : m_rows) {
            marks << QStringLiteral("?");
            params << row[0];
        }
        return QStringLiteral("(%1 IN (%2))").arg(m_columns[0], marks.join(", "));
    }
    // Pairs: each column matched with its own value of the same pick. Blank values are
    // held as the empty text in the table and compared through COALESCE in the columns.
    if (!m_table.isEmpty())
        return QStringLiteral("(EXISTS (SELECT 1 FROM %1 S WHERE S.\"%2\" = %3 AND S.\"%4\" = %5))")
            .arg(m_table, kTableColumns[0], m_columns[0], kTableColumns[1], m_columns[1]);
    QStringList terms;
    for (const QStringList& row : m_rows) {
        terms << QStringLiteral("(%1 = ? AND %2 = ?)").arg(m_columns[0], m_columns[1]);
        params << row[0] << row[1];
    }
    return QStringLiteral("(%1)").arg(terms.join(" OR "));
}

QString TCodeFilter::AndCondition(QVariantList& params) const
{
    const QString c = Condition(params);
    return c.isEmpty() ? c : QStringLiteral(" AND ") + c;
}
