/*
 * Keeps one QSqlQuery alive across runs: Exec and Query both go through prepare(), which builds it
 * when needed, and the database object then runs it with the values. ExecBatch drives one such
 * statement inside a transaction.
 */
#include "platform/db/statement.h"

#include <QSqlError>

TPreparedStatement::TPreparedStatement(TDatabase& db, QString sql) : m_db(db), m_text(std::move(sql)) {}

TPreparedStatement::~TPreparedStatement() = default;

void TPreparedStatement::prepare()
{
    QSqlDatabase conn = m_db.Connection();  // throws when the connection is closed
    if (m_q && m_connection == conn.connectionName()) return;
    m_q.reset();
    m_sql = m_db.RewriteSQL(m_text);
    auto q = std::make_unique<QSqlQuery>(conn);
    q->setForwardOnly(true);
    if (!q->prepare(m_sql)) m_db.raiseError(q->lastError(), m_sql);
    // Set only here, after the reset above, so a throw on the way leaves m_q null and the next
    // call starts over.
    m_q = std::move(q);
    m_connection = conn.connectionName();
}

void TPreparedStatement::Exec(const QVariantList& params)
{
    prepare();
    m_db.ExecPrepared(*m_q, m_sql, params);
}

QVariant TPreparedStatement::Scalar(const QVariantList& params)
{
    Exec(params);
    QVariant v;
    if (m_q->next()) v = m_q->value(0);
    // The value is taken out first, because finish() gives up the result.
    m_q->finish();
    return v;
}

int TPreparedStatement::RowsAffected() const { return m_q ? m_q->numRowsAffected() : 0; }

QSqlQuery& TPreparedStatement::Query()
{
    prepare();
    return *m_q;
}

void TPreparedStatement::Finish()
{
    if (m_q) m_q->finish();
}

int ExecBatch(TDatabase& db, const QString& sql, const std::vector<QVariantList>& rows)
{
    if (rows.empty()) return 0;
    TPreparedStatement st(db, sql);
    int changed = 0;
    TTransaction tr(db);
    for (const QVariantList& r : rows) {
        st.Exec(r);
        // Qt reports -1 when the count is unknown: runs giving 3, -1 and 2 add up to 5.
        changed += std::max(0, st.RowsAffected());
    }
    st.Finish();
    tr.Commit();
    return changed;
}
