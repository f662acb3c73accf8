#include "documents/document_search.h"

#include "platform/core/formats.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"

#include <QSqlQuery>

#include <cmath>

TDocumentSearch::TDocumentSearch(TDatabase& db, TDocSide side, int priceDecimals)
    : m_db(db), m_side(side), m_priceDecimals(priceDecimals)
{
}

QString TDocumentSearch::headerTable() const
{
    switch (m_side) {
    case TDocSide::Issues: return QStringLiteral("\"Doc_out\"");
    case TDocSide::Receipts: return QStringLiteral("\"Doc_in\"");
    case TDocSide::Proformas: return QStringLiteral("\"Doc_prof\"");
    }
    return {};
}

QString TDocumentSearch::lineTable() const
{
    switch (m_side) {
    case TDocSide::Issues: return QStringLiteral("\"Item_out\"");
    case TDocSide::Receipts: return QStringLiteral("\"Item_in\"");
    case TDocSide::Proformas: return QStringLiteral("\"Item_prof\"");
    }
    return {};
}

// The documents are walked in id order from the last one found, through the key, and the
// walk stops at the first match: the period is tested on each document rather than used
// to read all of it first (the date stands inside an expression so that neither engine
// takes the date index and sorts the whole period).
QString TDocumentSearch::periodCondition() const
{
    return QStringLiteral("D.\"Contor\" > ? AND COALESCE(D.\"Data_inregistrarii\", D.\"Data_inregistrarii\") >= ? AND "
                          "COALESCE(D.\"Data_inregistrarii\", D.\"Data_inregistrarii\") <= ?");
}

// A line of the document matching `condition`: one probe of the lines' key per document
// (a subquery with LIMIT stays a probe; EXISTS may become a join reading every line).
QString TDocumentSearch::lineMatch(const QString& condition) const
{
    return "(SELECT 1 FROM " + lineTable() + " I WHERE I.\"Contor\" = D.\"Contor\" AND " + condition + " LIMIT 1) IS NOT NULL";
}

namespace {
std::optional<double> firstContor(TDatabase& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q = db.Exec(sql, params);
    if (!q.next()) return std::nullopt;
    return q.value(0).toDouble();
}
}  // namespace

std::optional<double> TDocumentSearch::NextByNumber(double after, double number, const QDate& first, const QDate& last)
{
    const QString sql = "SELECT D.\"Contor\" FROM " + headerTable() + " D WHERE " + periodCondition() +
                        " AND D.\"Numar\" = ? ORDER BY D.\"Contor\" LIMIT 1";
    return firstContor(m_db, sql, {after, first, last, number});
}

std::optional<double> TDocumentSearch::NextByArticle(double after, const QString& article, const QDate& first, const QDate& last)
{
    const QString sql = "SELECT D.\"Contor\" FROM " + headerTable() + " D WHERE " + periodCondition() +
                        " AND " + lineMatch("I.\"Cod_articol\"" + m_db.collationClause() + " = ?") + " ORDER BY D.\"Contor\" LIMIT 1";
    return firstContor(m_db, sql, {after, first, last, article});
}

std::optional<double> TDocumentSearch::NextByExplanation(double after, const QString& text, const QDate& first, const QDate& last)
{
    const QString sql = "SELECT D.\"Contor\" FROM " + headerTable() + " D WHERE " + periodCondition() + " AND " +
                        m_db.CaseFoldExpr("D.\"Explicatie\"") + " LIKE ?" + TDatabase::LikeEscapeClause() +
                        " ORDER BY D.\"Contor\" LIMIT 1";
    return firstContor(m_db, sql, {after, first, last, "%" + TDatabase::LikeLiteral(CaseFoldText(text)) + "%"});
}

std::optional<double> TDocumentSearch::NextByPrice(double after, double price, const QDate& first, const QDate& last)
{
    // The prices that round to the typed one lie within half a unit of the last decimal;
    // the band is taken a little wider and each candidate is checked with the program's
    // own rounding, so a price on the border goes where the display puts it.
    const double typed = RoundDecimals(price, m_priceDecimals);
    const double half = 0.5 * std::pow(10.0, -m_priceDecimals);
    const double slack = half * 1e-6 + std::abs(typed) * 1e-12;
    const QString priceField = m_side == TDocSide::Receipts ? QStringLiteral("I.\"Pret_achizitie_lei\"") : QStringLiteral("I.\"Pret_achizitie\"");
    const QString sql = "SELECT D.\"Contor\" FROM " + headerTable() + " D WHERE " + periodCondition() +
                        " AND " + lineMatch(priceField + " >= ? AND " + priceField + " <= ?") + " ORDER BY D.\"Contor\" LIMIT 1";
    const QString exactSql = "SELECT " + priceField + " FROM " + lineTable() + " I WHERE I.\"Contor\" = ? AND " + priceField +
                             " >= ? AND " + priceField + " <= ?";
    const double lo = typed - half - slack, hi = typed + half + slack;
    double from = after;
    for (;;) {
        QSqlQuery q = m_db.Exec(sql, {from, first, last, lo, hi});
        if (!q.next()) return std::nullopt;
        const double contor = q.value(0).toDouble();
        q.finish();
        QSqlQuery lines = m_db.Exec(exactSql, {contor, lo, hi});
        while (lines.next())
            if (RoundDecimals(lines.value(0).toDouble(), m_priceDecimals) == typed) return contor;
        from = contor;  // only border prices that round elsewhere: look further
    }
}

std::optional<TSerialHit> TDocumentSearch::NextBySerial(double after, double serial, const QDate& first, const QDate& last)
{
    if (m_side != TDocSide::Receipts) return std::nullopt;
    const QString sql = "SELECT S.\"Contor\", S.\"ContorSec\" FROM \"Doc_in\" D JOIN \"Serie\" S ON S.\"Contor\" = D.\"Contor\" WHERE " +
                        periodCondition() + " AND S.\"Serie\" = ? ORDER BY S.\"Contor\", S.\"ContorSec\" LIMIT 1";
    QSqlQuery q = m_db.Exec(sql, {after, first, last, serial});
    if (!q.next()) return std::nullopt;
    return TSerialHit{q.value(0).toDouble(), q.value(1).toDouble()};
}
