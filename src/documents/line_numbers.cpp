/*
 * Numbers document lines by trying: the insert itself tests a guessed number, and a guess that
 * inserts no row gives way to the stored maximum plus one.
 */
#include "documents/line_numbers.h"

#include "platform/db/db_errors.h"

#include <QSqlQuery>

TLineNumbers::TLineNumbers(TDatabase& db, QString lineTable, const QString& numberField)
    : m_db(db),
      m_nextSql(QStringLiteral(R"(SELECT COALESCE(MAX(%2), 0) + 1 FROM %1 WHERE "Contor" = ?)")
                    .arg(QuoteIdent(lineTable), QuoteIdent(numberField)))
{
}

double TLineNumbers::Next(double contor) const { return m_db.Scalar(m_nextSql, {contor}).toDouble(); }

double TLineNumbers::Insert(const QString& insert, QVariantList values, int numberAt, double contor, double asked)
{
    double n = asked != 0                                    ? asked
               : (m_lastContor == contor && m_lastNumber > 0) ? m_lastNumber + 1
                                                              : Next(contor);
    for (int attempt = 0;; ++attempt) {
        values[numberAt] = n;
        if (m_db.Exec(insert, values).numRowsAffected() > 0) break;
        if (attempt == 100) throw EDatabaseError(DbMsg::TransactionFailed);
        n = Next(contor);
    }
    m_lastContor = contor;
    m_lastNumber = n;
    return n;
}

void TLineNumbers::Forget(double contor)
{
    // With the number at zero the next Insert reads the maximum again.
    if (contor == m_lastContor) m_lastNumber = 0;
}
