/*
 * Computes stock from receipt and issue lines into the answer table ANSW_ST. The public methods
 * differ in the key they ask for and in the lines they take, and hand over to one private build().
 * That drops the old table, refuses when no receipt line fits, then fills the new table with one
 * grouped statement over receipts and issues together. The SQL placeholders are positional, so the
 * values must be appended in the order the conditions stand in the text.
 */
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
    return build(date, warehouses, nullptr, m_settings.LotsEnabled, false);
}

TOutcome TStockAtDate::BuildWithLots(const QDate& date, const TCodeSelection& warehouses)
{
    return build(date, warehouses, nullptr, true, false);
}

TOutcome TStockAtDate::BuildByAgent(const QDate& date, const TCodeSelection& warehouses, const TCodeSelection& agents,
                                    bool lots)
{
    return build(date, warehouses, &agents, lots, false);
}

TOutcome TStockAtDate::BuildTotal(const QDate& date)
{
    return build(date, {}, nullptr, false, true);
}

TOutcome TStockAtDate::build(const QDate& date, const TCodeSelection& warehouses, const TCodeSelection* agents, bool lots,
                             bool total)
{
    TDatabase& priv = AnswerPlace(m_db);
    const bool byAgent = agents != nullptr;
    // Dropped before the check for receipts, so a refusal cannot leave the table of an earlier run
    // to be read as the new answer.
    priv.DropTable(AnswerTable);

    TCodeFilter wh(m_db, QStringLiteral("I.\"Cod_gestiune\""), warehouses);
    TCodeFilter ag(m_db, QStringLiteral("I.\"Agent\""), byAgent ? *agents : TCodeSelection());
    // Both conditions on one kind of line, their values in the order they stand.
    auto conditions = [&](QVariantList& p) { return wh.AndCondition(p) + ag.AndCondition(p); };
    status(StockAtDateMsg::SummingReceipts);
    {
        // Receipts alone decide: issues without a receipt line up to the date are refused too. The
        // date goes in first because its placeholder stands before the added conditions.
        QVariantList p{date};
        const QString sql = QStringLiteral(
                                "SELECT 1 FROM \"Item_in\" I JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" "
                                "WHERE (D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL)%1 LIMIT 1")
                                .arg(conditions(p));
        QSqlQuery q = m_db.ExecRaw(sql, p);
        const bool any = q.next();
        q.finish();
        if (!any) return TOutcome::Refused(QString::fromUtf8(total ? StockAtDateMsg::NoDocumentsAtDate : StockAtDateMsg::NoDocuments));
    }

    QString defs = QStringLiteral("Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N");
    QString keyFields = QStringLiteral("Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie");
    if (lots) {
        defs += QStringLiteral(", Lot A30");
        keyFields += QStringLiteral(";Lot");
    }
    if (byAgent) {
        defs = QStringLiteral("Agent A3, ") + defs;
        keyFields = QStringLiteral("Agent;") + keyFields;
    }
    // The total has its own key and ignores price, so an article bought at 10 and at 12 makes one
    // row here and two rows in the other forms.
    if (total) {
        defs = QStringLiteral("Cod_gestiune A4, Cod_grupa A8, Cod_articol A30");
        keyFields = QStringLiteral("Cod_gestiune;Cod_grupa;Cod_articol");
    }
    // Names and order here also make the column list of the fill, so both SELECTs below must give
    // the key, then Q and V, or QOut before QIn.
    TFieldDefs fields = ParseFieldDefs(defs + (total ? QStringLiteral(", Q N, V N") : QStringLiteral(", QOut N, QIn N")));
    TIndexDef pk;
    pk.Fields = keyFields;
    pk.Options = ixPrimary | ixUnique;

    // Blank key parts are the empty text (zero for the price), as in every primary key.
    auto keys = [&](const char* price) {
        // The two line tables name their price column differently; under the common alias p an
        // issue is set against receipts of the same price.
        QString k = QStringLiteral("COALESCE(I.\"Cod_gestiune\", '') AS g, COALESCE(I.\"Cod_grupa\", '') AS gr, "
                                   "COALESCE(I.\"Cod_articol\", '') AS a, COALESCE(I.\"%1\", 0) AS p")
                        .arg(QString::fromUtf8(price));
        if (lots) k += QStringLiteral(", COALESCE(I.\"Lot\", '') AS l");
        if (byAgent) k = QStringLiteral("COALESCE(I.\"Agent\", '') AS ag, ") + k;
        return k;
    };
    QString group = lots ? QStringLiteral("g, gr, a, p, l") : QStringLiteral("g, gr, a, p");
    if (byAgent) group = QStringLiteral("ag, ") + group;
    if (total) group = QStringLiteral("g, gr, a");
    // One value list serves the whole union: date and conditions of the receipts, then date and
    // conditions of the issues, and for the total the two limits last.
    QVariantList p{date};
    QString in = QStringLiteral("SELECT %1, 0 AS qo, I.\"Cantitate\" AS qi FROM \"Item_in\" I "
                                "JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" "
                                "WHERE (D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL)%2")
                     .arg(keys("Pret_achizitie_lei"), conditions(p));
    p << date;
    QString out = QStringLiteral("SELECT %1, I.\"Cantitate\" AS qo, 0 AS qi FROM \"Item_out\" I "
                                 "JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" "
                                 "WHERE D.\"Data_inregistrarii\" <= ?%2")
                      .arg(keys("Pret_achizitie"), conditions(p));

    TTransaction tr(m_db);
    priv.CreateTable(AnswerTable, fields, {pk});
    status(StockAtDateMsg::SummingIssues);
    QStringList colNames;
    for (const TFieldDef& f : fields) colNames << f.Name;
    const QStringList key = keyFields.split(';');
    if (total) {
        // One row per warehouse and article: the stock and its purchase value; stocks
        // within the stock epsilon of zero are left out.
        status(StockAtDateMsg::Computing);
        status(StockAtDateMsg::DroppingZero);
        // With an epsilon of 0.001 a stock of 0.0005 is left out, as is one of exactly 0.001,
        // while -2 stays. Receipts of 10 and issues of 4, both at price 5, give Q 6 and V 30.
        p << -m_settings.StockEpsilon << m_settings.StockEpsilon;
        priv.FillTable(AnswerTable, colNames, key,
                       QStringLiteral("SELECT %1, SUM(qi - qo), SUM((qi - qo) * p) FROM (%2 UNION ALL %3) S GROUP BY %1 "
                                      "HAVING SUM(qi - qo) < ? OR SUM(qi - qo) > ?")
                           .arg(group, in, out),
                       p);
    } else {
        // Receipts of 10 and 5 and an issue of 3 under one key give QIn 15 and QOut 3. Rows whose
        // stock is zero stay in this form; a reader that doesn't want them must filter them.
        priv.FillTable(AnswerTable, colNames, key,
                       QStringLiteral("SELECT %1, COALESCE(SUM(qo), 0), COALESCE(SUM(qi), 0) FROM (%2 UNION ALL %3) S GROUP BY %1")
                           .arg(group, in, out),
                       p);
        status(StockAtDateMsg::Computing);
    }
    tr.Commit();
    return TOutcome::Success();
}
