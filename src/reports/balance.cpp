/*
 * Computes stock balances by warehouse, article and purchase price: opening stock, receipts,
 * issues and closing stock, in quantity and value. Build() brings receipt and issue lines to one
 * row shape, sums them by key and writes a numbered row per key. For Verification the key also
 * holds agent and lot, and buildLines() then joins the period's lines back to those rows.
 * Statements run on the main connection, while the answer tables go to the private database where
 * there is one. Placeholders are positional, so SQL pieces and their values are appended in the
 * same order.
 */
#include "reports/balance.h"

#include "frame/defaults.h"
#include "platform/db/database.h"
#include "reports/code_filter.h"

namespace {
TDatabase& privateOf(TDatabase& db)
{
    if (db.IsPrivate()) return db;
    if (TDatabase* p = db.PrivateDatabase()) return *p;
    return db;
}

TDatabase& mainOf(TDatabase& db)
{
    return db.IsPrivate() && db.MainDatabase() ? *db.MainDatabase() : db;
}

// These are the six columns that joinKey() compares; the index on them serves that join, so the
// two have to change together.
const char* const kKeyFields = "Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie;Agent;Lot";

// The key of a line of `I`: blank parts as the empty text (zero for the price).
QString lineKey(const char* price, bool agentAndLot)
{
    QString k = QStringLiteral("COALESCE(I.\"Cod_gestiune\", '') AS g, COALESCE(I.\"Cod_grupa\", '') AS gr, "
                               "COALESCE(I.\"Cod_articol\", '') AS a, COALESCE(I.\"%1\", 0) AS p, ")
                    .arg(QString::fromUtf8(price));
    // Without agent and lot both columns are constant, so the grouping merges all agents and lots
    // of an article at one price.
    k += agentAndLot ? QStringLiteral("COALESCE(I.\"Agent\", '') AS ag, COALESCE(I.\"Lot\", '') AS l")
                     : QStringLiteral("'' AS ag, '' AS l");
    return k;
}

// The line of `I` belongs to the ANSW_B row `B` of its full key.
QString joinKey(const char* price)
{
    // In SQL, NULL = NULL is not true, so blanks are replaced here just as in lineKey(); otherwise
    // a line with no lot would find no row. The match needs rows built with the real agent and
    // lot.
    return QStringLiteral("B.\"Cod_gestiune\" = COALESCE(I.\"Cod_gestiune\", '') AND B.\"Cod_grupa\" = COALESCE(I.\"Cod_grupa\", '') "
                          "AND B.\"Cod_articol\" = COALESCE(I.\"Cod_articol\", '') AND B.\"Pret_achizitie\" = COALESCE(I.\"%1\", 0) "
                          "AND B.\"Agent\" = COALESCE(I.\"Agent\", '') AND B.\"Lot\" = COALESCE(I.\"Lot\", '')")
        .arg(QString::fromUtf8(price));
}
}  // namespace

TBalance::TBalance(TDatabase& db, const TSettings& settings) : m_db(mainOf(db)), m_settings(settings) {}

QString TBalance::TableRef(const char* table) const
{
    return privateOf(m_db).TableRef(QString::fromUtf8(table));
}

void TBalance::status(const char* text)
{
    if (OnStatus) OnStatus(QString::fromUtf8(text));
}

void TBalance::Build(TBalanceKind kind, const TBalanceRequest& r)
{
    TDatabase& priv = privateOf(m_db);
    const bool full = kind == TBalanceKind::Verification;
    // Both tables go, whatever the kind, so a build without details leaves no lines of an earlier
    // one behind.
    priv.DropTable(LinesTable);
    priv.DropTable(AnswerTable);

    TCodeFilter wh(m_db, QStringLiteral("I.\"Cod_gestiune\""), r.Warehouses);
    TCodeFilter art(m_db, QStringLiteral("I.\"Cod_grupa\""), QStringLiteral("I.\"Cod_articol\""), r.Groups, r.Codes);

    status(BalanceMsg::Turnover);
    // Receipts: before the period (initial stock included) and in it; issues the same, an
    // issue without a registration date never counting. `mv` marks a line of the period.
    QVariantList p{r.FromDate, r.FromDate, r.FromDate, r.ToDate};
    // An undated receipt counts as opening stock: its date compares as unknown, so both period
    // columns fall to 0. The price comes from Pret_achizitie_lei here and from Pret_achizitie for
    // issues, and the two must agree for receipts and issues to meet in one key.
    QString in = QStringLiteral(
                     "SELECT %1, CASE WHEN D.\"Data_inregistrarii\" IS NULL OR D.\"Data_inregistrarii\" < ? "
                     "THEN COALESCE(I.\"Cantitate\", 0) ELSE 0 END AS qb, "
                     "CASE WHEN D.\"Data_inregistrarii\" >= ? THEN COALESCE(I.\"Cantitate\", 0) ELSE 0 END AS ri, 0 AS ro, "
                     "CASE WHEN D.\"Data_inregistrarii\" >= ? THEN 1 ELSE 0 END AS mv "
                     "FROM \"Item_in\" I JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" "
                     "WHERE (D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL)")
                     .arg(lineKey("Pret_achizitie_lei", full));
    in += wh.AndCondition(p);
    in += art.AndCondition(p);
    // The issue dates follow the values that the receipt filters have just appended, as the issue
    // half comes second in the UNION.
    p << r.FromDate << r.FromDate << r.FromDate << r.ToDate;
    // Issues before the period enter the opening stock with a minus sign, while those in the
    // period stay positive in their own column and are subtracted later. Column names come from
    // the first half of the UNION, so only the order matters here.
    QString out = QStringLiteral(
                      "SELECT %1, CASE WHEN D.\"Data_inregistrarii\" < ? THEN -COALESCE(I.\"Cantitate\", 0) ELSE 0 END, 0, "
                      "CASE WHEN D.\"Data_inregistrarii\" >= ? THEN COALESCE(I.\"Cantitate\", 0) ELSE 0 END, "
                      "CASE WHEN D.\"Data_inregistrarii\" >= ? THEN 1 ELSE 0 END "
                      "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" "
                      "WHERE D.\"Data_inregistrarii\" <= ?")
                      .arg(lineKey("Pret_achizitie", full));
    out += wh.AndCondition(p);
    out += art.AndCondition(p);

    // A key stays when its stock before the period is not zero (beyond the stock epsilon, as
    // the stock at a date counts it) or when it moved in it.
    const QString sums = QStringLiteral(
                             "SELECT g, gr, a, p, ag, l, SUM(qb) AS qb, SUM(ri) AS ri, SUM(ro) AS ro "
                             "FROM (%1 UNION ALL %2) S GROUP BY g, gr, a, p, ag, l "
                             "HAVING SUM(qb) < ? OR SUM(qb) > ? OR SUM(mv) > 0")
                             .arg(in, out);
    // The bounds come last because HAVING follows both halves. A receipt of 5 and a correction of
    // -5 in the period sum to 0, yet the key stays because SUM(mv) is 2.
    p << -m_settings.StockEpsilon << m_settings.StockEpsilon;

    TFieldDefs fields = ParseFieldDefs(
        "Nr I, Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Agent A3, Lot A30, "
        "QInit N, RQIn N, RQOut N, QFin N, VInit N, Vin N, VOut N, VFin N");
    TIndexDef pk("", "Nr", ixPrimary | ixUnique);
    const QString target = TableRef(AnswerTable);
    const QString name = QStringLiteral("COALESCE(C.\"Denumire\", '')") + m_db.collationClause();

    TTransaction tr(m_db);
    priv.CreateTable(AnswerTable, fields, {pk});
    // With price 2, opening 10, receipts 5 and issues 3, the closing stock is 12 and the values
    // are 20, 10, 6 and 24. The LEFT JOIN keeps articles that are not in the catalog, under an
    // empty name. It relies on one Catalog row per group and code, since a second would double the
    // balance row.
    m_db.ExecRaw(QStringLiteral(
                     "INSERT INTO %1 (\"Nr\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Agent\", \"Lot\", "
                     "\"QInit\", \"RQIn\", \"RQOut\", \"QFin\", \"VInit\", \"Vin\", \"VOut\", \"VFin\") "
                     "SELECT ROW_NUMBER() OVER (ORDER BY X.g, X.gr, %2, X.a, X.p, X.ag, X.l), "
                     "X.g, X.gr, X.a, X.p, X.ag, X.l, X.qb, X.ri, X.ro, X.qb + X.ri - X.ro, "
                     "X.p * X.qb, X.p * X.ri, X.p * X.ro, X.p * (X.qb + X.ri - X.ro) "
                     "FROM (%3) X LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = X.gr AND C.\"Cod\" = X.a")
                     .arg(target, name, sums),
                 p);
    if (full) {
        // The index is made after the rows are in and before buildLines(), whose join looks rows
        // up by this key.
        priv.AddIndex(AnswerTable, TIndexDef("ByKey", kKeyFields, ixUnique));
        status(BalanceMsg::Details);
        buildLines(r);
    }
    tr.Commit();
    status(BalanceMsg::Listing);
}

// Runs inside Build()'s transaction, after the balance rows exist. The article filter is not
// repeated, because the join only finds keys that passed it. Every period line of those articles
// has its row, since mv keeps a key that moved. Undated receipts are part of QInit but are not
// listed.
void TBalance::buildLines(const TBalanceRequest& r)
{
    TDatabase& priv = privateOf(m_db);
    const QString b = TableRef(AnswerTable);
    TCodeFilter wh(m_db, QStringLiteral("I.\"Cod_gestiune\""), r.Warehouses);
    QVariantList p{r.FromDate, r.ToDate};
    QString in = QStringLiteral(
                     "SELECT B.\"Nr\", 'IN', D.\"Data_inregistrarii\", D.\"Data\", D.\"Numar\", D.\"Tip\", D.\"Contor\", "
                     "I.\"Contor_secundar\", I.\"Cantitate\", CAST(NULL AS DOUBLE PRECISION) "
                     "FROM \"Item_in\" I JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" JOIN %1 B ON %2 "
                     "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ?")
                     .arg(b, joinKey("Pret_achizitie_lei"));
    in += wh.AndCondition(p);
    p << r.FromDate << r.ToDate;
    // An issue leaves Intrari NULL and a receipt leaves Iesiri NULL; the cast gives the empty side
    // the type of the quantity column.
    QString out = QStringLiteral(
                      "SELECT B.\"Nr\", 'OUT', D.\"Data_inregistrarii\", D.\"Data\", D.\"Numar\", D.\"Tip\", D.\"Contor\", "
                      "I.\"Contor_secundar\", CAST(NULL AS DOUBLE PRECISION), I.\"Cantitate\" "
                      "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" JOIN %1 B ON %2 "
                      "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ?")
                      .arg(b, joinKey("Pret_achizitie"));
    out += wh.AndCondition(p);
    // The lines go in as they come; the readers order each run of rows they read.
    TFieldDefs fields = ParseFieldDefs(
        "Nr I, Mod A3, Data_inregistrarii D, Data D, Numar N, Tip A3, Contor N, Contor_secundar N, Intrari N, Iesiri N");
    priv.CreateTable(LinesTable, fields, {});
    m_db.ExecRaw(QStringLiteral("INSERT INTO %1 (\"Nr\", \"Mod\", \"Data_inregistrarii\", \"Data\", \"Numar\", \"Tip\", "
                                "\"Contor\", \"Contor_secundar\", \"Intrari\", \"Iesiri\") %2 UNION ALL %3")
                     .arg(TableRef(LinesTable), in, out),
                 p);
    // Not unique, as one balance row can have many lines.
    priv.AddIndex(LinesTable, TIndexDef("ByNr", "Nr", 0));
}
