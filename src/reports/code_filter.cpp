#include "reports/code_filter.h"

#include "platform/db/database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

int TCodeFilter::MaxBoundCodes = 500;

namespace {
std::atomic<int> g_tableCounter{0};
}

TCodeFilter::TCodeFilter(TDatabase& db, QString column, const TCodeSelection& selection)
    : m_db(db), m_column(std::move(column))
{
    // The same code picked twice counts once.
    for (const QString& c : selection.Codes)
        if (!m_codes.contains(c)) m_codes << c;
    if (m_codes.size() <= MaxBoundCodes) return;

    TDatabase* priv = db.IsPrivate() ? &db : db.PrivateDatabase();
    if (!priv) priv = &db;
    m_priv = priv;
    m_name = QStringLiteral("SEL_%1").arg(++g_tableCounter);
    priv->DropTable(m_name);
    priv->CreateTable(m_name, ParseFieldDefs("Cod A255"), {});
    const QString ref = priv->TableRef(m_name);
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    q.prepare(QStringLiteral("INSERT INTO %1 (\"Cod\") VALUES (?)").arg(ref));
    for (const QString& c : m_codes) {
        q.bindValue(0, c);
        if (!q.exec()) db.raiseError(q.lastError(), q.lastQuery());
    }
    q.finish();
    tr.Commit();
    m_table = ref;
}

TCodeFilter::~TCodeFilter()
{
    if (!m_priv) return;
    try {
        m_priv->DropTable(m_name);
    } catch (...) {
    }
}

QString TCodeFilter::Condition(QVariantList& params) const
{
    if (m_codes.isEmpty()) return {};
    if (!m_table.isEmpty())
        return QStringLiteral("(%1 IN (SELECT \"Cod\" FROM %2))").arg(m_column, m_table);
    QStringList marks;
    for (const QString& c : m_codes) {
        marks << QStringLiteral("?");
        params << c;
    }
    return QStringLiteral("(%1 IN (%2))").arg(m_column, marks.join(", "));
}

QString TCodeFilter::AndCondition(QVariantList& params) const
{
    const QString c = Condition(params);
    return c.isEmpty() ? c : QStringLiteral(" AND ") + c;
}
