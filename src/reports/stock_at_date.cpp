#include "reports/stock_at_date.h"

#include "frame/defaults.h"
#include "platform/db/database.h"
#include "reports/code_filter.h"
#include "reports/report_run.h"

TStockAtDate::TStockAtDate(TDatabase& db, const TSettings& settings) : m_db(MainPlace(db)), m_settings(settings) {}

QString TStockAtDate::TableRef() const
{
    return AnswerPlace(m_db).TableRef(AnswerTable);
}

void TStockAtDate::status(const char* text)
{
    if (OnStatus) OnStatus(QString::fromUtf8(text));
}

TOutcome TStockAtDate::Build(const QDate& date, const TCodeSelection& warehouses)
{
    TDatabase& priv = AnswerPlace(m_db);
    const bool lots = m_settings.LotsEnabled;
    priv.DropTable(AnswerTable);

    TCodeFilter wh(m_db, QStringLiteral("I.\"Cod_gestiune\""), warehouses);
    status(StockAtDateMsg::SummingReceipts);
    {
        QVariantList p{date};
        const QString sql = QStringLiteral(
                                "SELECT 1 FROM \"Item_in\" I JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" "
                                "WHERE (D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL)%1 LIMIT 1")
                                .arg(wh.AndCondition(p));
        QSqlQuery q = m_db.ExecRaw(sql, p);
        const bool any = q.next();
        q.finish();
        if (!any) return TOutcome::Refused(QString::fromUtf8(StockAtDateMsg::NoDocuments));
    }

    TFieldDefs fields = ParseFieldDefs(lots ? "Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, QOut N, QIn N"
                                            : "Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, QOut N, QIn N");
    TIndexDef pk;
    pk.Fields = lots ? "Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie;Lot" : "Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie";
    pk.Options = ixPrimary | ixUnique;

    // Blank key parts are the empty text (zero for the price), as in every primary key.
    auto keys = [&](const char* price) {
        QString k = QStringLiteral("COALESCE(I.\"Cod_gestiune\", '') AS g, COALESCE(I.\"Cod_grupa\", '') AS gr, "
                                   "COALESCE(I.\"Cod_articol\", '') AS a, COALESCE(I.\"%1\", 0) AS p")
                        .arg(QString::fromUtf8(price));
        if (lots) k += QStringLiteral(", COALESCE(I.\"Lot\", '') AS l");
        return k;
    };
    const QString group = lots ? QStringLiteral("g, gr, a, p, l") : QStringLiteral("g, gr, a, p");
    QVariantList p{date};
    QString in = QStringLiteral("SELECT %1, 0 AS qo, I.\"Cantitate\" AS qi FROM \"Item_in\" I "
                                "JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" "
                                "WHERE (D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL)%2")
                     .arg(keys("Pret_achizitie_lei"), wh.AndCondition(p));
    p << date;
    QString out = QStringLiteral("SELECT %1, I.\"Cantitate\" AS qo, 0 AS qi FROM \"Item_out\" I "
                                 "JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" "
                                 "WHERE D.\"Data_inregistrarii\" <= ?%2")
                      .arg(keys("Pret_achizitie"), wh.AndCondition(p));

    TTransaction tr(m_db);
    priv.CreateTable(AnswerTable, fields, {pk});
    status(StockAtDateMsg::SummingIssues);
    const QString target = TableRef();
    const QString cols = lots ? QStringLiteral("\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"QOut\", \"QIn\"")
                              : QStringLiteral("\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"QOut\", \"QIn\"");
    m_db.ExecRaw(QStringLiteral("INSERT INTO %1 (%2) SELECT %3, COALESCE(SUM(qo), 0), COALESCE(SUM(qi), 0) "
                                "FROM (%4 UNION ALL %5) S GROUP BY %3")
                     .arg(target, cols, group, in, out),
                 p);
    status(StockAtDateMsg::Computing);
    tr.Commit();
    return TOutcome::Success();
}
