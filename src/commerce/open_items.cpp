/*
 * Computes what partners still owe or are owed for the documents of a period, keeps the result in
 * an answer table in the private database, and records payments against it. The ledger
 * descriptions supply table names, fields and the value formula, from which each SQL text is
 * assembled with its parameters in the order of the question marks. The usual path is AnyDocument,
 * then Build when it returned true, then Partners, Items and Totals, which read the table Build
 * filled. After RecordPayment the table still holds the old paid sum until RefreshPaid or another
 * Build.
 */
#include "commerce/open_items.h"

#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"
#include "platform/db/temp_table.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <set>

namespace {
// Falls back to the database itself when it has no private one, so the answer table then sits
// beside the documents.
TDatabase& privateOf(TDatabase& db)
{
    if (db.IsPrivate()) return db;
    if (TDatabase* p = db.PrivateDatabase()) return *p;
    return db;
}

TDatabase& mainOf(TDatabase& db) { return db.IsPrivate() && db.MainDatabase() ? *db.MainDatabase() : db; }

// An empty text is stored as a typed NULL here, for optional columns such as the comment and the
// account; keyText does the opposite for key columns.
QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }
// A null QString would be bound as SQL NULL, and a comparison with NULL matches no row. Binding
// the empty text instead lets a blank partner or currency be found by equality.
QVariant keyText(const QString& s) { return QVariant(s.isNull() ? QStringLiteral("") : s); }
QDate dateOf(const QVariant& v) { return v.isNull() ? QDate() : v.toDate(); }
QString q(const QString& name) { return QuoteIdent(name); }

// A currency as a key: capitals, no blanks around, blank as the empty text.
QString currencyKey(const QString& expr) { return QStringLiteral("COALESCE(UPPER(TRIM(%1)), '')").arg(expr); }
}  // namespace

// The ledger is built on the first call and lives until the program ends, which matters because
// TOpenItems keeps only a reference to it.
const TOpenItemsLedger& ClientLedger()
{
    static const TOpenItemsLedger l = [] {
        TOpenItemsLedger x;
        x.DefaultTable = "ANSW_P";
        x.DocTable = "Doc_out";
        x.LineTable = "Item_out";
        x.Partner = "Client";
        x.Catalog = "Client";
        x.CatalogCode = "Cod_client";
        x.CatalogName = "Nume_client";
        x.NoPartner = QStringLiteral("(fara client)");
        x.Payments = "Clnpay";
        x.PaymentPartner = "Cod_client";
        x.PaymentNumber = "Nrcrt";
        // Each factor has its own COALESCE, since one NULL would make the whole line NULL and SUM
        // would skip it. With quantity 3, no price and VAT 5 the line counts 3 * 0 + 5 = 5.
        x.LineValue = "COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"Pret_vinzare\", 0) + COALESCE(I.\"TVA\", 0)";
        x.DueDate = true;
        return x;
    }();
    return l;
}

namespace {
// The part common to both supplier ledgers, not usable alone: the default table, the payments
// table with its entry number and the line value are left for the caller to set. The partner code
// has a different field name in the documents, the catalog and the payments, so the three must not
// be interchanged.
TOpenItemsLedger supplierLedger()
{
    TOpenItemsLedger x;
    x.DocTable = "Doc_in";
    x.LineTable = "Item_in";
    x.Partner = "Furnizor";
    x.Catalog = "Furn";
    x.CatalogCode = "Cod_furnizor";
    x.CatalogName = "Nume_furnizor";
    x.NoPartner = QStringLiteral("(fara furnizor)");
    x.PaymentPartner = "Cod_furn";
    return x;
}
}  // namespace

const TOpenItemsLedger& SupplierLeiLedger()
{
    static const TOpenItemsLedger l = [] {
        TOpenItemsLedger x = supplierLedger();
        x.DefaultTable = "ANSW_FP";
        x.Payments = "Splpay";
        x.PaymentNumber = "Nrcrt";
        x.LineValue = "COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"Pret_achizitie_lei\", 0) + COALESCE(I.\"TVA\", 0)";
        return x;
    }();
    return l;
}

const TOpenItemsLedger& SupplierCurrencyLedger()
{
    static const TOpenItemsLedger l = [] {
        TOpenItemsLedger x = supplierLedger();
        x.DefaultTable = "ANSW_FPV";
        x.Payments = "Splvpay";
        x.PaymentNumber = "NrCtr";
        x.LineValue = "COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"Pret_achizitie_valuta\", 0)";
        // Adds the currency to the answer table's key, to the grouping and to the payment match,
        // so a receipt with lines in EUR and USD gives two rows, each with its own payments.
        x.ByCurrency = true;
        return x;
    }();
    return l;
}

// The difference is rounded first and compared afterwards, by absolute value. With 2 decimals and
// an epsilon of 0.01, a value of 100 with 99.98 paid leaves 0.02 and is open; 100.02 paid leaves
// -0.02 and is open too. Build's unpaid filter expresses the same rule in SQL, so the two must
// change together.
bool IsOpenItemSettled(double value, double paid, int decimals, double epsilon)
{
    return std::fabs(RoundDecimals(value - paid, decimals)) <= epsilon;
}

void EnsureDocumentDateIndex(TDatabase& db, const QString& docTable)
{
    TDatabase& main = mainOf(db);
    // Looked at once per database, table and run: reading the index list costs more than
    // the open items of a small period.
    static std::set<std::pair<QString, QString>> ensured;
    // The address alone could be reused by a database opened later in the run, so the directory is
    // part of the key.
    const auto key = std::make_pair(QString::number(reinterpret_cast<quintptr>(&main)) + main.Directory(), docTable);
    if (ensured.count(key)) return;
    const TIndexDefs have = main.GetIndexDefs(docTable);
    const bool present = std::any_of(have.begin(), have.end(), [](const TIndexDef& d) {
        return d.Name.compare(QLatin1String("ByDocDate"), Qt::CaseInsensitive) == 0;
    });
    if (!present) {
        try {
            main.ExecRaw(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (\"Data\")")
                             .arg(q(docTable + "$ByDocDate"), q(docTable)));
        } catch (const EDatabaseError&) {
            // another program created it at the same moment, or the table is busy: the query
            // is only slower without it, and the next opening tries again
            return;
        }
    }
    ensured.insert(key);
}

// Whichever connection is passed in, the object works on the main one and reaches the private one
// through it. Two owners with the same table name in the same private database overwrite each
// other's rows, hence the table parameter.
TOpenItems::TOpenItems(TDatabase& db, const TOpenItemsLedger& ledger, const QString& table)
    : m_db(mainOf(db)), m_ledger(ledger), m_table(table.isEmpty() ? ledger.DefaultTable : table)
{
}

QString TOpenItems::TableRef() const { return privateOf(m_db).TableRef(m_table); }

// Appends its values to params in the order of its question marks, so the caller must already have
// added those of any placeholder standing earlier in the statement. Both ends of the period are
// included.
QString TOpenItems::documentsCondition(const TOpenItemsRequest& r, QVariantList& params) const
{
    QString cond = QStringLiteral("D.\"Data\" >= ? AND D.\"Data\" <= ?");
    params << r.From << r.To;
    if (!r.DocCondition.isEmpty()) {
        // Joined by a plain AND: a condition containing OR has to bring its own parentheses, or it
        // would escape the period limits.
        cond += " AND " + r.DocCondition;
        params << r.DocParams;
    }
    return cond;
}

// Payments and OnlyUnpaid play no part here, so true can still be followed by a Build that leaves
// the table empty, when everything is paid. After false there is no answer table to read.
bool TOpenItems::AnyDocument(const TOpenItemsRequest& r)
{
    EnsureDocumentDateIndex(m_db, m_ledger.DocTable);
    QVariantList params;
    QString cond = documentsCondition(r, params);
    QString lines = QStringLiteral("I.\"Contor\" = D.\"Contor\"");
    if (!r.LineCondition.isEmpty()) {
        lines += " AND " + r.LineCondition;
        params << r.LineParams;
    }
    QSqlQuery qy = m_db.ExecRaw(QStringLiteral("SELECT 1 FROM %1 D WHERE %2 AND EXISTS (SELECT 1 FROM %3 I WHERE %4) LIMIT 1")
                                    .arg(q(m_ledger.DocTable), cond, q(m_ledger.LineTable), lines),
                                params);
    const bool any = qy.next();
    // Ends the SELECT before the drop, because in SQLite a statement still being read can hold a
    // lock that blocks dropping a table.
    qy.finish();
    if (!any) {
        TDatabase& priv = privateOf(m_db);
        if (priv.IsKnownTable(m_table)) priv.DropTable(m_table);
    }
    return any;
}

void TOpenItems::Build(const TOpenItemsRequest& r)
{
    const TOpenItemsLedger& L = m_ledger;
    TDatabase& priv = privateOf(m_db);
    EnsureDocumentDateIndex(m_db, L.DocTable);

    // For the client ledger this becomes Client, Contor, Data, Numar, Tip, Data_scadenta, TVal,
    // TPVal with the key Client;Contor.
    QString fields = L.Partner + " A30, Contor N, Data D, Numar N, Tip A3";
    QString key = L.Partner + ";Contor";
    if (L.DueDate) fields += ", Data_scadenta D";
    if (L.ByCurrency) {
        fields += ", Valuta A3";
        key += ";Valuta";
    }
    fields += ", TVal N, TPVal N";
    // Emptied when it is there from an earlier opening: no schema change, no catalog reload.
    CreateOrEmptyTable(priv, m_table, ParseFieldDefs(fields), {TIndexDef{QString(), key, ixPrimary | ixUnique}});

    // One statement: the value of each document (and currency) from its lines, the
    // payments of its partner up to the end of the period, the unpaid ones when asked. The
    // documents drive the join (CROSS JOIN keeps SQLite from walking every line of every
    // document first); the payments are summed once, in one pass, and joined; the rows go
    // in by the answer table's key, so its index grows at one end.
    const QString cur = currencyKey("I.\"Valuta\"");
    const QString payCur = currencyKey("\"Valuta\"");
    // The payments subquery stands before the WHERE in the text, so its date limit comes first;
    // the document values, the line values and the epsilon values follow in that order.
    QVariantList params{r.To};
    QString cond = documentsCondition(r, params);
    if (!r.LineCondition.isEmpty()) {
        // Narrows the lines that are summed: the document's value then covers only the matching
        // lines, while its payments are still counted in full. A document with no matching line
        // gets no row.
        cond += " AND " + r.LineCondition;
        params << r.LineParams;
    }
    QString unpaid;
    if (r.OnlyUnpaid) {
        // The remainder rounded to its decimals decides only near the epsilon: farther from
        // it than one unit of the last decimal the plain difference gives the same answer
        // without the exact rounding (on PostgreSQL a conversion to NUMERIC per document,
        // about a seventh of the statement).
        const double unit = std::pow(10.0, -std::min(r.Decimals, 6));
        // With 2 decimals and an epsilon of 0.01 the unit is 0.01 and the limits are 0.02 and 0. A
        // remainder of 50 is kept at once and 0 is dropped at once; 0.013 rounds to 0.01 and is
        // dropped, 0.016 rounds to 0.02 and is kept. Capping the unit at six decimals only widens
        // the band in which the rounding decides.
        unpaid = QStringLiteral(" WHERE ABS(G.v - G.p) >= ? OR (ABS(G.v - G.p) > ? AND ABS(ROUND(CAST(G.v - G.p AS NUMERIC), ?)) > ?)");
        params << r.Epsilon + unit << r.Epsilon - unit << r.Decimals << r.Epsilon;
    }
    const QString partner = QStringLiteral("COALESCE(D.%1, '')").arg(q(L.Partner));
    // The columns are matched to the outer SELECT by position. An optional column must therefore
    // be added to cols, outer, inner and group at the same point, with the two sums last.
    QStringList cols{L.Partner, "Contor", "Data", "Numar", "Tip"};
    QStringList keyFields{L.Partner, "Contor"};
    QString outer = "G.c, G.k, G.d, G.n, G.t";
    QString inner = partner + " AS c, D.\"Contor\" AS k, D.\"Data\" AS d, D.\"Numar\" AS n, D.\"Tip\" AS t";
    // Date, number and type are grouped as well because standard SQL wants every selected column
    // that is not aggregated in the GROUP BY.
    QString group = QStringLiteral("D.\"Contor\", D.%1, D.\"Data\", D.\"Numar\", D.\"Tip\"").arg(q(L.Partner));
    QString order = "G.c, G.k";
    QString paySelect = q(L.PaymentPartner) + ", \"Contor_document\"";
    QString payGroup = paySelect;
    // The partner is compared after its COALESCE, so a document with a NULL partner meets payments
    // stored under the empty text, the form RecordPayment writes.
    QString payOn = QStringLiteral("P.%1 = %2 AND P.\"Contor_document\" = D.\"Contor\"").arg(q(L.PaymentPartner), partner);
    if (L.DueDate) {
        cols << "Data_scadenta";
        outer += ", G.s";
        inner += ", D.\"Data_scadenta\" AS s";
        group += ", D.\"Data_scadenta\"";
    }
    if (L.ByCurrency) {
        cols << "Valuta";
        keyFields << "Valuta";
        outer += ", G.cu";
        inner += ", " + cur + " AS cu";
        group += ", " + cur;
        order += ", G.cu";
        paySelect += ", " + payCur + " AS cu";
        payGroup += ", " + payCur;
        payOn += " AND P.cu = " + cur;
    }
    cols << "TVal" << "TPVal";
    // The payment sum is joined to every line of the document and so repeats; MAX takes it once
    // where SUM would multiply it. Lines of 10, 20 and 30 with 25 paid give v = 60 and p = 25, not
    // 75. The LEFT JOIN keeps documents without payments, with 0 paid.
    QString sql = QStringLiteral("SELECT %1, G.v, G.p FROM ("
                                 " SELECT %2, SUM(%3) AS v, COALESCE(MAX(P.s), 0) AS p"
                                 " FROM %4 D CROSS JOIN %5 I"
                                 " LEFT JOIN (SELECT %6, SUM(\"Suma\") AS s FROM %7 WHERE \"Data_platii\" <= ? GROUP BY %8) P"
                                 "  ON %9"
                                 " WHERE I.\"Contor\" = D.\"Contor\" AND %10"
                                 " GROUP BY %11"
                                 ") G%12")
                      .arg(outer, inner, L.LineValue, q(L.DocTable), q(L.LineTable), paySelect, q(L.Payments), payGroup, payOn)
                      .arg(cond, group, unpaid);
    // SQLite groups by the document: the rows are put in key order here (PostgreSQL's fill
    // sorts them itself).
    if (m_db.IsSQLite()) sql += " ORDER BY " + order;
    try {
        priv.FillTable(m_table, cols, keyFields, sql, params);
        // Without the figures of the table the lists' joins are planned for a guess (one
        // supplier's 10,000 documents then read all his payments once each).
        priv.CountTable(m_table);
    } catch (...) {
        // A failed fill leaves no table behind, so partial figures cannot be read as a result; the
        // caller still gets the error.
        priv.DropTable(m_table);
        throw;
    }
}

// The name is worked out in the inner query so that the outer one can sort it with the collation.
// A code "X12" absent from the catalog appears as "X12", and the empty code as the bound text.
QString TOpenItems::PartnersSql(const QString& placeholder) const
{
    const TOpenItemsLedger& L = m_ledger;
    return QStringLiteral("SELECT X.%4, X.%5 FROM ("
                          "SELECT A.%4 AS %4, COALESCE(C.%5, CASE WHEN A.%4 = '' "
                          "THEN CAST(%3 AS VARCHAR(255)) ELSE A.%4 END) AS %5 "
                          "FROM (SELECT DISTINCT %4 FROM %1) A LEFT JOIN %6 C ON C.%7 = A.%4) X "
                          "ORDER BY X.%5%2, X.%4")
        .arg(TableRef(), m_db.collationClause(), placeholder, q(L.Partner), q(L.CatalogName), q(L.Catalog),
             q(L.CatalogCode));
}

std::vector<TOpenItemPartner> TOpenItems::Partners() const
{
    std::vector<TOpenItemPartner> out;
    QSqlQuery qy = m_db.ExecRaw(PartnersSql(), {m_ledger.NoPartner});
    while (qy.next()) out.push_back({qy.value(0).toString(), qy.value(1).toString()});
    return out;
}

std::vector<TOpenItem> TOpenItems::Items(const QString& partner) const
{
    const TOpenItemsLedger& L = m_ledger;
    // Columns the ledger lacks are selected as NULL, which keeps positions 0 to 8 the same for
    // every ledger; they are read back as an invalid date or an empty text.
    const QString due = L.DueDate ? QStringLiteral("\"Data_scadenta\"") : QStringLiteral("NULL");
    const QString cur = L.ByCurrency ? QStringLiteral("\"Valuta\"") : QStringLiteral("NULL");
    std::vector<TOpenItem> out;
    QSqlQuery qy = m_db.ExecRaw(QStringLiteral("SELECT %2, \"Contor\", \"Data\", \"Numar\", \"Tip\", %3, %4, \"TVal\", \"TPVal\" "
                                               "FROM %1 WHERE %2 = ? ORDER BY \"Data\", \"Contor\"%5")
                                    .arg(TableRef(), q(L.Partner), due, cur, L.ByCurrency ? ", \"Valuta\"" : ""),
                                {keyText(partner)});
    while (qy.next()) {
        TOpenItem d;
        d.Partner = qy.value(0).toString();
        d.Contor = qy.value(1).toDouble();
        d.Data = dateOf(qy.value(2));
        d.Numar = qy.value(3).toDouble();
        d.Tip = qy.value(4).toString();
        d.DueDate = dateOf(qy.value(5));
        d.Currency = qy.value(6).toString();
        d.Value = qy.value(7).toDouble();
        d.Paid = qy.value(8).toDouble();
        out.push_back(d);
    }
    return out;
}

// No partner means all rows, while an empty text means the blank partner only. COUNT(*) counts
// rows, so a document in two currencies counts twice.
TOpenItemTotals TOpenItems::Totals(const std::optional<QString>& partner) const
{
    QVariantList params;
    QString where;
    if (partner) {
        where = QStringLiteral(" WHERE %1 = ?").arg(q(m_ledger.Partner));
        params << keyText(*partner);
    }
    QSqlQuery qy = m_db.ExecRaw(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(\"TVal\"), 0), COALESCE(SUM(\"TPVal\"), 0) FROM %1%2").arg(TableRef(), where),
        params);
    TOpenItemTotals t;
    if (qy.next()) {
        t.Documents = qy.value(0).toInt();
        t.Value = qy.value(1).toDouble();
        t.Paid = qy.value(2).toDouble();
    }
    return t;
}

// Columns, marks and values grow in step, with the currency in third place when there is one. A
// missing amount is stored as NULL, which the paid sums skip.
void TOpenItems::RecordPayment(const TOpenItemPayment& p)
{
    const TOpenItemsLedger& L = m_ledger;
    QVariantList values{keyText(p.Partner), p.Contor};
    QString cols = q(L.PaymentPartner) + ", \"Contor_document\"";
    QString marks = "?, ?";
    if (L.ByCurrency) {
        cols += ", \"Valuta\"";
        marks += ", ?";
        values << keyText(p.Currency);
    }
    values << p.Date << (p.Amount ? QVariant(*p.Amount) : QVariant(QMetaType(QMetaType::Double))) << textOrNull(p.Comment)
           << textOrNull(p.Account);
    TTransaction tr(m_db);
    m_db.Exec(QStringLiteral("INSERT INTO %1 (%2, \"Data_platii\", \"Suma\", \"Comentariu\", \"Cont_contabil\") "
                             "VALUES (%3, ?, ?, ?, ?)")
                  .arg(q(L.Payments), cols, marks),
              values);
    tr.Commit();
}

// Expects the `to` of the last Build, or the row would follow another period end than its
// neighbours. A row that becomes settled stays in the table, even one built with OnlyUnpaid, until
// the next Build. The currency must be in key form, as Items returns it: "eur" would match
// nothing.
void TOpenItems::RefreshPaid(const QDate& to, const QString& partner, double contor, const QString& currency)
{
    const TOpenItemsLedger& L = m_ledger;
    QString payWhere = QStringLiteral("P.%1 = ? AND P.\"Contor_document\" = ? AND P.\"Data_platii\" <= ?").arg(q(L.PaymentPartner));
    QVariantList params{keyText(partner), contor, to};
    QString rowWhere = QStringLiteral("%1 = ? AND \"Contor\" = ?").arg(q(L.Partner));
    if (L.ByCurrency) {
        payWhere += " AND " + currencyKey("P.\"Valuta\"") + " = ?";
        params << keyText(currency);
        rowWhere += " AND \"Valuta\" = ?";
    }
    // The row's key is bound a second time, since the WHERE of the UPDATE comes after the subquery
    // in the SET.
    params << keyText(partner) << contor;
    if (L.ByCurrency) params << keyText(currency);
    m_db.ExecRaw(QStringLiteral("UPDATE %1 SET \"TPVal\" = COALESCE((SELECT SUM(P.\"Suma\") FROM %2 P WHERE %3), 0)"
                                " WHERE %4")
                     .arg(TableRef(), q(L.Payments), payWhere, rowWhere),
                 params);
}

// Unlike the paid sum, this has no date limit: payments after the end of the period are listed
// too, so their total can exceed the row's TPVal.
std::vector<TOpenItemPayment> TOpenItems::Payments(const QString& partner, double contor, const QString& currency) const
{
    const TOpenItemsLedger& L = m_ledger;
    QVariantList params{keyText(partner), contor};
    QString where = QStringLiteral("%1 = ? AND \"Contor_document\" = ?").arg(q(L.PaymentPartner));
    if (L.ByCurrency) {
        where += " AND " + currencyKey("\"Valuta\"") + " = ?";
        params << keyText(currency);
    }
    std::vector<TOpenItemPayment> out;
    QSqlQuery qy = m_db.ExecRaw(QStringLiteral("SELECT %1, \"Contor_document\", \"Data_platii\", \"Suma\", \"Comentariu\", "
                                               "\"Cont_contabil\", %2 FROM %3 WHERE %4 ORDER BY \"Data_platii\", %5")
                                    .arg(q(L.PaymentPartner), L.ByCurrency ? "\"Valuta\"" : "NULL", q(L.Payments), where,
                                         q(L.PaymentNumber)),
                                params);
    while (qy.next()) {
        TOpenItemPayment p;
        p.Partner = qy.value(0).toString();
        p.Contor = qy.value(1).toDouble();
        p.Date = dateOf(qy.value(2));
        // A NULL amount stays empty, distinct from a payment of 0.
        if (!qy.value(3).isNull()) p.Amount = qy.value(3).toDouble();
        p.Comment = qy.value(4).toString();
        p.Account = qy.value(5).toString();
        p.Currency = qy.value(6).toString();
        out.push_back(p);
    }
    return out;
}
