/*
 * Keeps documents in the database: creates, reads, changes and deletes a header with its lines,
 * and carries the effects on stock, payments and number series along in the same transaction. One
 * class serves several sorts of document, because the policy given at construction names the
 * tables and switches kinds, rights, stock moves and the payment row on or off. A method that
 * changes data commits at its end, so a return on refusal before that leaves the database as it
 * was. SetType proposes a number and due date without writing them; PostHeader later stores the
 * header and draws from the series. The stored header or line is read before it is overwritten,
 * since its old values tell which payment row or stock row to undo.
 */
#include "documents/document_service.h"
#include "documents/sql_values.h"
#include "documents/counters.h"

#include "controls/exchange_rates.h"
#include "documents/number_series.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"

#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace {

const char* const kAccountFields[6] = {"Cont_marfa", "Cont_cheltuieli", "Cont_TVA_Iesiri",
                                       "Cont_accize", "Cont_adaos", "Cont_venituri"};

using namespace DocSql;

// What a stored line gives back, or the difference it moves on its unchanged key, lands on
// the row the line records (all six fields): only a new take may fall back to another lot
// and agent of the same price, which the line then records. Otherwise the quantity would
// move to a row the line does not name, and the stock would drift from its documents.
TStockRule ownRow(TStockRule rule)
{
    // The rule came in by value, so the flag is cleared on this copy and the caller's rule can
    // still fall back to another lot when it is used for a new take.
    rule.MatchFirstOfFour = false;
    return rule;
}

// The order is a contract: lineFrom reads these twenty columns by position, and PostLine binds its
// values in the same order when it inserts. A column added or moved here has to change in both
// places, and in the count of placeholders of that INSERT. The names exist together in "Item_out";
// ReadLines uses a shorter list for the other line tables.
const char* const kLineColumns =
    R"("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Cantitate", "Pret_achizitie",
       "Pret_vinzare", "Pret_vz_echiv_USD", "TVA", "Cont_marfa", "Cont_cheltuieli", "Cont_TVA_Iesiri",
       "Cont_accize", "Acciza", "Cont_adaos", "Cont_venituri", "Lot", "Agent", "Cod_bare")";

// Turns the current row of a kLineColumns query into a line, so the caller must have had a
// successful next() first. The result holds copies, which lets the caller finish the query and go
// on using the line.
DocLine lineFrom(const QSqlQuery& q)
{
    DocLine l;
    l.Contor = q.value(0).toDouble();
    l.ContorSec = q.value(1).toDouble();
    l.Warehouse = str(q.value(2));
    l.Group = str(q.value(3));
    l.Article = str(q.value(4));
    l.Qty = optNum(q.value(5));
    l.PurchasePrice = optNum(q.value(6));
    l.SalePrice = optNum(q.value(7));
    l.CurrencyPrice = q.value(8).toDouble();
    l.Vat = q.value(9).toDouble();
    l.Accounts[0] = str(q.value(10));
    l.Accounts[1] = str(q.value(11));
    l.Accounts[2] = str(q.value(12));
    l.Accounts[3] = str(q.value(13));
    l.Excise = q.value(14).toDouble();
    // The excise amount stands between the fourth and fifth account in the column list, so the
    // account indexes and the column positions part here: Accounts[3] is column 13, but
    // Accounts[4] is column 15.
    l.Accounts[4] = str(q.value(15));
    l.Accounts[5] = str(q.value(16));
    l.Lot = str(q.value(17));
    l.Agent = str(q.value(18));
    l.Barcode = str(q.value(19));
    return l;
}

}  // namespace

// Gathers the fields that CheckLine examines before a line is posted. The line's ids, its taxes,
// currency price and barcode are left out, so a check on one of those needs the field added to
// LineValues and copied here.
LineValues DocLine::Values() const
{
    LineValues v;
    v.Warehouse = Warehouse;
    v.Group = Group;
    v.Article = Article;
    v.Lot = Lot;
    v.Agent = Agent;
    v.PurchasePrice = PurchasePrice;
    v.SalePrice = SalePrice;
    v.Qty = Qty;
    for (int i = 0; i < 6; ++i) v.Accounts[i] = Accounts[i];
    return v;
}

// m_lines takes its table name from m_policy and not from the parameter, which has already been
// moved from. Members are initialized in the order the class declares them, so m_policy has to be
// declared before m_lines.
TDocumentService::TDocumentService(TDatabase& db, DocPolicy policy, const TSettings& settings, TLoggedUser user,
                                   QDate today)
    : m_db(db),
      m_policy(std::move(policy)),
      m_settings(settings),
      m_user(std::move(user)),
      m_today(today),
      m_lines(db, m_policy.LineTable)
{
}

TDocumentService::~TDocumentService() = default;
TDocumentService::TDocumentService(TDocumentService&&) noexcept = default;

// ---------------------------------------------------------------- reading

std::optional<DocHeader> TDocumentService::ReadHeader(double contor) const
{
    // Headers without a document type have no "Tip" and "Agent" to select. NULL takes their places
    // in the query, so the positions 0 to 8 read below mean the same for both sorts of header.
    const bool typed = m_policy.HasDocumentType;
    const QVariantList r = m_db.FirstRow(
        QString(R"(SELECT "Contor", "Data_inregistrarii", "Numar", %1, "Data", "Client", "Explicatie", "Data_scadenta", %2
                   FROM %3 WHERE "Contor" = ?)")
            .arg(typed ? R"("Tip")" : "NULL", typed ? R"("Agent")" : "NULL", QuoteIdent(m_policy.HeaderTable)),
        {contor});
    // An empty result tells the callers that the header is not stored yet; PostHeader then inserts
    // instead of updating.
    if (r.isEmpty()) return std::nullopt;
    DocHeader h;
    h.Contor = r[0].toDouble();
    h.RegDate = toDate(r[1]);
    h.Number = optNum(r[2]);
    h.Tip = str(r[3]);
    h.Date = toDate(r[4]);
    h.Client = str(r[5]);
    h.Explicatie = str(r[6]);
    h.DueDate = toDate(r[7]);
    h.Agent = str(r[8]);
    return h;
}

// Returns the lines in the order of their numbers, or an empty list when the document has none.
// Lines from a table other than "Item_out" come back with ten columns filled; their accounts,
// excise, lot, agent and barcode stay at the defaults of DocLine.
std::vector<DocLine> TDocumentService::ReadLines(double contor) const
{
    std::vector<DocLine> lines;
    if (m_policy.LineTable != "Item_out") {
        QSqlQuery q = m_db.Exec(QString(R"(SELECT "Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                                           "Cantitate", "Pret_achizitie", "Pret_vinzare", "Pret_vz_echiv_USD", "TVA"
                                           FROM %1 WHERE "Contor" = ? ORDER BY "Contor_secundar")")
                                    .arg(QuoteIdent(m_policy.LineTable)),
                                {contor});
        // The position indexes follow the short column list just above, which agrees with the
        // first ten entries of kLineColumns.
        while (q.next()) {
            DocLine l;
            l.Contor = q.value(0).toDouble();
            l.ContorSec = q.value(1).toDouble();
            l.Warehouse = str(q.value(2));
            l.Group = str(q.value(3));
            l.Article = str(q.value(4));
            l.Qty = optNum(q.value(5));
            l.PurchasePrice = optNum(q.value(6));
            l.SalePrice = optNum(q.value(7));
            l.CurrencyPrice = q.value(8).toDouble();
            l.Vat = q.value(9).toDouble();
            lines.push_back(l);
        }
        return lines;
    }
    QSqlQuery q = m_db.Exec(QString("SELECT %1 FROM \"Item_out\" WHERE \"Contor\" = ? ORDER BY \"Contor_secundar\"")
                                .arg(kLineColumns),
                            {contor});
    while (q.next()) lines.push_back(lineFrom(q));
    return lines;
}

// Looks an article up by group and code together, since the code alone does not identify it here.
// Nothing comes back when the pair is missing: PostLine refuses such a line, ApplyDiscount passes
// over it and TaxesFor reckons with zero coefficients.
std::optional<CatalogArticle> TDocumentService::Catalog(const QString& group, const QString& article) const
{
    const QVariantList r = m_db.FirstRow(R"(SELECT "Denumire", "Unitate_masura", "Coef_TVA", "Coef_accize", "Pret_vinzare", "Moneda",
                                                   "Cont_marfa", "Cont_cheltuieli", "Cont_TVA_Iesiri", "Cont_accize", "Cont_adaos",
                                                   "Cont_venituri"
                                            FROM "Catalog" WHERE "Grupa" = ? AND "Cod" = ?)",
                                         {keyText(group), keyText(article)});
    if (r.isEmpty()) return std::nullopt;
    CatalogArticle a;
    a.Name = str(r[0]);
    a.Unit = str(r[1]);
    a.CoefVat = r[2].toDouble();
    a.CoefExcise = r[3].toDouble();
    a.SalePrice = r[4].toDouble();
    a.Currency = str(r[5]);
    // The account columns are selected in the order DocLine::Accounts uses, at positions 6 to 11:
    // r[6] is "Cont_marfa" for index 0 and r[11] is "Cont_venituri" for index 5.
    for (int i = 0; i < 6; ++i) a.Accounts[i] = str(r[6 + i]);
    return a;
}

// The query selects the constant 1, so a valid value means that a row was found, whatever its
// columns hold.
bool TDocumentService::ClientExists(const QString& code) const
{
    return m_db.Scalar(R"(SELECT 1 FROM "Client" WHERE "Cod_client" = ?)", {keyText(code)}).isValid();
}

// An empty code gives an empty name without a query.
QString TDocumentService::ClientName(const QString& code) const
{
    if (code.isEmpty()) return {};
    return str(m_db.Scalar(R"(SELECT "Nume_client" FROM "Client" WHERE "Cod_client" = ?)", {code}));
}

QString TDocumentService::AgentName(const QString& init) const
{
    if (init.isEmpty()) return {};
    return str(m_db.Scalar(R"(SELECT "Name" FROM "User" WHERE "Init" = ?)", {init}));
}

// A client that is not found, or one with no discount stored, counts as 0, because an invalid or
// null QVariant converts to 0.
double TDocumentService::ClientDiscount(const QString& code) const
{
    return m_db.Scalar(R"(SELECT "Discount" FROM "Client" WHERE "Cod_client" = ?)", {keyText(code)}).toDouble();
}

// Tests warehouse, group, article and purchase price, with the price compared for exact equality.
// Lot and agent are not part of the test, so a row of another lot at the same price answers true.
bool TDocumentService::StockRowExists(const QString& warehouse, const QString& group, const QString& article,
                                      double price) const
{
    return m_db
        .Scalar(R"(SELECT 1 FROM "Stoc" WHERE "Cod_gestiune" = ? AND "Cod_grupa" = ? AND "Cod_articol" = ?
                   AND "Pret_achizitie" = ?)",
                {keyText(warehouse), keyText(group), keyText(article), price})
        .isValid();
}

// Adds quantity times sale price plus VAT over the lines. "TVA" is the amount for the whole line,
// so it is added once: 3 pieces at 10 with 5.70 VAT give 35.70. Without COALESCE a NULL in one
// field would make that line's expression NULL and SUM would leave the line out. A document
// without lines sums to NULL, which becomes 0.
double TDocumentService::DocumentValue(double contor) const
{
    return m_db
        .Scalar(QString(R"(SELECT SUM(COALESCE("Cantitate", 0) * COALESCE("Pret_vinzare", 0) + COALESCE("TVA", 0))
                           FROM %1 WHERE "Contor" = ?)")
                    .arg(QuoteIdent(m_policy.LineTable)),
                {contor})
        .toDouble();
}

// Works from the stored lines, so changes not yet posted do not count. Missing quantities and
// prices enter the sum as 0.
DocumentTotals TDocumentService::Totals(double contor) const
{
    std::vector<TotalsLine> lines;
    for (const DocLine& l : ReadLines(contor))
        lines.push_back({l.Qty.value_or(0), l.PurchasePrice.value_or(0), l.SalePrice.value_or(0), l.Vat, l.CurrencyPrice});
    return ComputeTotals(lines);
}

// Finds the header's own payment: the row with the lowest "Nrcrt" for the stored client, document
// and registration date, the same row writePayment replaces. An empty result means there is no
// such row, which differs from a stored amount of 0.
std::optional<double> TDocumentService::HeaderPayment(double contor) const
{
    if (m_policy.PaymentRule == TPaymentRule::None) return std::nullopt;
    auto h = ReadHeader(contor);
    if (!h) return std::nullopt;
    const QVariantList r = m_db.FirstRow(R"(SELECT "Suma" FROM "Clnpay" WHERE "Cod_client" = ? AND "Contor_document" = ?
                                              AND "Data_platii" = ? ORDER BY "Nrcrt" LIMIT 1)",
                                         {keyText(h->Client), contor, date(h->RegDate)});
    if (r.isEmpty()) return std::nullopt;
    return r[0].toDouble();
}

int TDocumentService::LineCount(double contor) const
{
    return m_db.Scalar(QString(R"(SELECT COUNT(*) FROM %1 WHERE "Contor" = ?)").arg(QuoteIdent(m_policy.LineTable)),
                       {contor})
        .toInt();
}

TOutcome TDocumentService::checkRights(double contor) const
{
    // An administrator may change any document: no need to read whose it is.
    if (!m_policy.RightsApply || !m_policy.HasDocumentType || m_user.Level < 1) return TOutcome::Success();
    // Reads the agent from the stored header and not from what the caller typed, so changing the
    // agent on screen does not change whose document this is.
    const QVariant agent = m_db.Scalar(
        QString(R"(SELECT "Agent" FROM %1 WHERE "Contor" = ?)").arg(QuoteIdent(m_policy.HeaderTable)), {contor});
    if (!agent.isValid()) return TOutcome::Success();  // not stored yet
    return CheckRights(m_policy, m_user, str(agent));
}

// Makes one stock move and gives back nothing when it went through, or the refusal to show. A
// refusal leaves moves made earlier in the loop to be undone by the caller's transaction, so the
// caller must return without committing.
std::optional<TRefusal> TDocumentService::applyStock(TStockService& stock, const TStockRule& rule,
                                                    const TStockCall& call) const
{
    const TStockOutcome o = stock.Apply(rule, call, rule.Variant == TStockVariant::Return);
    if (o.Ok()) return std::nullopt;
    return refusalOf(o, call);
}

// Words a failed stock move for the user. A shortage gets its own message with the quantity still
// available and the article's unit, left blank if the catalog has no such article, and points at
// the quantity field; other failures pass on the refusal they came with.
std::optional<TRefusal> TDocumentService::refusalOf(const TStockOutcome& o, const TStockCall& call) const
{
    if (o.Result != TStockResult::Shortage) return o.Refusal;
    const auto art = Catalog(call.Key.Group, call.Key.Article);
    return TRefusal{DocMsg::StockShortage(o.Available, art ? art->Unit : QString()), DocField::Qty};
}

// ---------------------------------------------------------------- series and counter

bool TDocumentService::drawSeries(const QString& table, double contor, std::optional<double>& number,
                                  QStringList& notes, TOutcome& outcome)
{
    // "Fctser" selects the invoice series and any other table name the fiscal receipt series.
    const TSeriesNumber n = table == "Fctser" ? NextInvoiceNumber(m_db, m_settings, contor)
                                              : NextFiscalReceiptNumber(m_db, m_settings, contor);
    // The warning is passed on before the result is tested, so it reaches the caller's notes even
    // when the draw fails. After that either the number is set or the outcome, not both.
    if (!n.Warning.isEmpty()) notes << n.Warning;
    if (!n.Ok) {
        outcome = TOutcome::Refused(n.Message);
        return false;
    }
    number = n.Number;
    return true;
}

// Draws an id and stores an almost empty header under it, so that lines can be added at once. The
// refusal of a series number does not refuse the document: it is kept with no number and the
// reason goes into the notes.
NewDocResult TDocumentService::NewDocument(const QDate& regDate)
{
    NewDocResult r;
    // The id, the header row and the series number stand or fall together: leaving without the
    // commit undoes the draw as well.
    TTransaction tr(m_db);
    const TCounterDraw draw = TDocCounters(m_db).Draw(m_policy.Counter);
    if (!draw.Ok()) {
        r.Outcome = TOutcome{draw.Refusal};
        return r;
    }
    const double contor = draw.Contor;

    DocHeader h;
    h.Contor = contor;
    // An invalid date means the caller has none to propose, and the day given at construction is
    // used. The document date starts equal to the registration date.
    h.RegDate = regDate.isValid() ? regDate : m_today;
    h.Date = h.RegDate;
    if (m_policy.HasDocumentType) {
        h.Agent = m_user.Init;
        if (m_policy.FiscalReceiptSeries) h.Tip = DocType::Receipt;
        // The row goes in without "Numar"; the UPDATE further down fills it in if the series
        // yields one.
        m_db.Exec(QString(R"(INSERT INTO %1 ("Contor", "Data_inregistrarii", "Tip", "Data", "Agent") VALUES (?, ?, ?, ?, ?))")
                      .arg(QuoteIdent(m_policy.HeaderTable)),
                  {contor, date(h.RegDate), text(h.Tip), date(h.Date), text(h.Agent)});
        if (m_policy.FiscalReceiptSeries) {
            // A series the settings do not set up yet leaves the number to be typed, without
            // a word until a number is asked for (choosing the kind, printing).
            const TSeriesNumber n = NextFiscalReceiptNumber(m_db, m_settings, contor);
            if (!n.Warning.isEmpty())
                r.Notes << n.Warning;
            if (n.Ok)
                h.Number = n.Number;
            else if (!n.NotSetUp)
                r.Notes << n.Message;
            if (h.Number)
                m_db.Exec(QString(R"(UPDATE %1 SET "Numar" = ? WHERE "Contor" = ?)").arg(QuoteIdent(m_policy.HeaderTable)),
                          {*h.Number, contor});
        }
    } else {
        m_db.Exec(QString(R"(INSERT INTO %1 ("Contor", "Data_inregistrarii", "Data", "Data_scadenta") VALUES (?, ?, ?, ?))")
                      .arg(QuoteIdent(m_policy.HeaderTable)),
                  {contor, date(h.RegDate), date(h.Date), date(h.RegDate)});
        // Mirrors the due date the INSERT wrote, so the returned header agrees with the stored
        // row.
        h.DueDate = h.RegDate;
    }
    tr.Commit();
    r.Header = h;
    return r;
}

// ---------------------------------------------------------------- header

void TDocumentService::writePayment(const DocHeader& stored, const DocHeader& header, const PaidInput& paid,
                                    double value)
{
    // The document's own row: its client, its id, its registration date (the first one).
    m_db.Exec(R"(DELETE FROM "Clnpay" WHERE "Nrcrt" IN (SELECT MIN("Nrcrt") FROM "Clnpay" WHERE "Cod_client" = ?
                 AND "Contor_document" = ? AND "Data_platii" = ?) AND "Cod_client" = ? AND "Contor_document" = ?
                 AND "Data_platii" = ?)",
              {keyText(stored.Client), stored.Contor, date(stored.RegDate), keyText(stored.Client), stored.Contor,
               date(stored.RegDate)});
    // The old row was removed under the stored client and date, while the new one is written under
    // the typed ones. Changing the client from A to B thus moves the payment from A to B instead
    // of leaving one with each.
    const PaymentDecision d = DecidePayment(m_policy, header.Tip, paid.Typed, paid.Amount, paid.MarkedPaid, value);
    // With no row decided, the DELETE above still stands, and the document ends up without a
    // payment of its own.
    if (!d.HasRow) return;
    m_db.Exec(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Suma") VALUES (?, ?, ?, ?))",
              {keyText(header.Client), header.Contor, date(header.RegDate), d.Amount});
}

// Checks the typed header and stores it, with its series rows and its payment row. Rights come
// first, then the missing number, the field checks and the client, and only then the writes, so
// the refusals met before the kind change come before anything is written. numberFromKind tells
// that the number was proposed by the series and not typed, which decides whether a failed draw
// stops the posting.
TOutcome TDocumentService::PostHeader(const DocHeader& typed, const PaidInput& paid, bool numberFromKind)
{
    TTransaction tr(m_db);
    if (auto o = checkRights(typed.Contor); !o) return o;
    HeaderValues v{typed.RegDate, typed.Number, typed.Date, typed.Tip, typed.Client, typed.DueDate,
                   LineCount(typed.Contor)};
    // A kind numbered from a series has no number when the series gave none: its reason
    // (not set up, exhausted) is what the user needs, not a request to type the number.
    if (!typed.Number && typed.RegDate.isValid() && typed.Date.isValid()) {
        // An empty old kind asks what choosing this kind afresh would do, whatever kind is stored.
        // Just the two draw flags are used; the due date answer does not matter here, hence the
        // plain false.
        const TypeChangeActions a = DecideTypeChange(m_policy, QString(), typed.Tip, false);
        if (a.DrawInvoiceNumber || a.DrawFiscalReceiptNumber) {
            const TSeriesNumber n = a.DrawInvoiceNumber ? PeekInvoiceNumber(m_db, m_settings, typed.Contor)
                                                        : PeekFiscalReceiptNumber(m_db, m_settings, typed.Contor);
            // Falls through to CheckHeader when the series could give a number or has no message,
            // and the missing number is judged there.
            if (!n.Ok && !n.Message.isEmpty()) return TOutcome::Refused(n.Message, DocField::Number);
        }
    }
    if (auto o = CheckHeader(v); !o) return o;
    // An empty client is left to CheckHeader; the catalog is asked only about a code that was
    // typed.
    if (!typed.Client.isEmpty() && !ClientExists(typed.Client))
        return TOutcome::Refused(DocMsg::ClientNotInCatalog(typed.Client), DocField::Client);
    // Must be read before the UPDATE: applyKindChange needs the old kind, and writePayment needs
    // the old client and registration date to find the row it replaces.
    const auto stored = ReadHeader(typed.Contor);
    // Works on a copy, because applyKindChange may put a freshly drawn number in place of the
    // typed one. From here on, write header and not typed.
    DocHeader header = typed;
    if (stored && m_policy.HasDocumentType && stored->Tip != header.Tip)
        if (auto o = applyKindChange(*stored, header, numberFromKind); !o) return o;
    const QString table = QuoteIdent(m_policy.HeaderTable);
    if (m_policy.HasDocumentType) {
        const QString sql = QString(R"(UPDATE %1 SET "Data_inregistrarii" = ?, "Numar" = ?, "Tip" = ?, "Data" = ?,
                                       "Client" = ?, "Explicatie" = ?, "Data_scadenta" = ?, "Agent" = ? WHERE "Contor" = ?)")
                                .arg(table);
        // The id stands last on purpose: it fills the WHERE of the UPDATE and the last column of
        // the INSERT, so one list serves both statements. A new column has to go before it in all
        // three places.
        const QVariantList values{date(header.RegDate), num(header.Number), text(header.Tip), date(header.Date),
                                  text(header.Client), text(header.Explicatie), date(header.DueDate),
                                  text(header.Agent), header.Contor};
        if (stored)
            m_db.Exec(sql, values);
        else
            m_db.Exec(QString(R"(INSERT INTO %1 ("Data_inregistrarii", "Numar", "Tip", "Data", "Client", "Explicatie",
                                 "Data_scadenta", "Agent", "Contor") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))")
                          .arg(table),
                      values);
    } else {
        // The same arrangement without kind and agent, again with the id last for both statements.
        const QVariantList values{date(header.RegDate), num(header.Number), date(header.Date), text(header.Client),
                                  text(header.Explicatie), date(header.DueDate), header.Contor};
        if (stored)
            m_db.Exec(QString(R"(UPDATE %1 SET "Data_inregistrarii" = ?, "Numar" = ?, "Data" = ?, "Client" = ?,
                                 "Explicatie" = ?, "Data_scadenta" = ? WHERE "Contor" = ?)")
                          .arg(table),
                      values);
        else
            m_db.Exec(QString(R"(INSERT INTO %1 ("Data_inregistrarii", "Numar", "Data", "Client", "Explicatie",
                                 "Data_scadenta", "Contor") VALUES (?, ?, ?, ?, ?, ?, ?))")
                          .arg(table),
                      values);
    }
    // For a header not stored before, the new values serve as the old ones too. The value comes
    // from the stored lines, so it does not depend on the header just written.
    if (m_policy.PaymentRule != TPaymentRule::None)
        writePayment(stored ? *stored : header, header, paid, DocumentValue(header.Contor));
    tr.Commit();
    return TOutcome::Success();
}

// Brings the series rows in line with a changed kind. The caller must already have a transaction
// open and must store the header afterwards, since the new number is only put into it here.
TOutcome TDocumentService::applyKindChange(const DocHeader& stored, DocHeader& header, bool numberFromKind)
{
    // The payment row follows the new kind through writePayment; here the series rows.
    const TypeChangeActions a = DecideTypeChange(m_policy, stored.Tip, header.Tip, stored.DueDate.isValid());
    if (a.DeleteSeriesRow) m_db.Exec(R"(DELETE FROM "Cfser" WHERE "Contor" = ?)", {header.Contor});
    if (!a.DrawFiscalReceiptNumber && !a.DrawInvoiceNumber) return TOutcome::Success();
    std::optional<double> n;
    TOutcome refused;
    QStringList notes;  // the warnings were shown when the kind was chosen
    // The draw is made for both cases, but its result counts only when the number came from the
    // kind. A number the user typed stays as it is, and a series that refuses does not stop the
    // posting then.
    if (drawSeries(a.DrawInvoiceNumber ? "Fctser" : "Cfser", header.Contor, n, notes, refused)) {
        if (numberFromKind) header.Number = n;
    } else if (numberFromKind) {
        return refused;
    }
    return TOutcome::Success();
}

// Works out what choosing another kind would do to the number and due date, and returns it for the
// editor to show. Nothing is written here: the number is peeked at, and the draw waits until
// applyKindChange runs during PostHeader.
TypeChangeResult TDocumentService::SetType(const DocHeader& header, const QString& newTip)
{
    TypeChangeResult r;
    r.Number = header.Number;
    r.DueDate = header.DueDate;
    if (auto o = checkRights(header.Contor); !o) {
        r.Outcome = o;
        return r;
    }
    const TypeChangeActions a = DecideTypeChange(m_policy, header.Tip, newTip, header.DueDate.isValid());
    // The order matters: a due date taken from the registration date overrides a cleared one, and
    // a number from the series, set further down, overrides the zero.
    if (a.ClearDueDate) r.DueDate = QDate();
    if (a.DueDateFromRegDate) r.DueDate = header.RegDate;
    if (a.NumberToZero) r.Number = 0.0;
    if (a.DrawFiscalReceiptNumber || a.DrawInvoiceNumber) {
        const TSeriesNumber n = a.DrawInvoiceNumber ? PeekInvoiceNumber(m_db, m_settings, header.Contor)
                                                    : PeekFiscalReceiptNumber(m_db, m_settings, header.Contor);
        if (!n.Warning.isEmpty()) r.Notes << n.Warning;
        // NumberFromKind is set only together with a number from the series. When the series gives
        // none, the choice of kind still stands: the number stays as it was, or 0, and the reason
        // goes into the notes.
        if (n.Ok) {
            r.Number = n.Number;
            r.NumberFromKind = true;
        } else {
            r.Notes << n.Message;
        }
    }
    return r;
}

// Rewrites the document's own payment row as paid, with the value of its stored lines as the
// basis.
TOutcome TDocumentService::MarkPaid(const DocHeader& header)
{
    TTransaction tr(m_db);
    if (auto o = checkRights(header.Contor); !o) return o;
    const auto stored = ReadHeader(header.Contor);
    PaidInput paid;
    paid.MarkedPaid = true;
    // The stored header is passed as both old and new, so client or date changes still unsaved on
    // screen do not reach the payment row. The given header is used only if none is stored.
    writePayment(stored ? *stored : header, stored ? *stored : header, paid, DocumentValue(header.Contor));
    tr.Commit();
    return TOutcome::Success();
}

TOutcome TDocumentService::DeleteDocument(double contor)
{
    m_lines.Forget(contor);
    TTransaction tr(m_db);
    // The lock comes before the lines are read: otherwise another workstation could change a
    // quantity between the reading and the give-back, and the stock would get back the wrong
    // amount.
    LockDocument(m_db, m_policy.HeaderTable, contor);
    if (auto o = checkRights(contor); !o) return o;
    const auto stored = ReadHeader(contor);
    if (m_policy.PaymentRule != TPaymentRule::None && stored) {
        // Payments other than the header's own row are kept by the payments view; a
        // document that has them is not deleted. A document without its own row (an
        // invoice with nothing paid at once) has only such payments.
        const int foreign = m_db.Scalar(R"(SELECT COUNT(*) FROM "Clnpay" WHERE "Contor_document" = ? AND "Nrcrt" <>
                                           COALESCE((SELECT MIN("Nrcrt") FROM "Clnpay" WHERE "Cod_client" = ?
                                            AND "Contor_document" = ? AND "Data_platii" = ?), -1))",
                                        {contor, keyText(stored->Client), contor, date(stored->RegDate)})
                                .toInt();
        // With the own row at "Nrcrt" 7 and another at 9 the count is 1 and the deletion is
        // refused; with 7 alone it is 0. If there is no own row, the -1 in the query makes every
        // payment count, where a comparison with NULL would have counted none.
        if (foreign > 0) return TOutcome::Refused(DocMsg::HasForeignPayments);
    }
    const QString lines = QuoteIdent(m_policy.LineTable);
    if (m_policy.MovesStock) {
        // Every line gives back what it took, to the stock row it took it from: one prepared
        // statement per line, all in this transaction.
        TStockService stock(m_db, m_settings);
        const TStockRule& rule = StockRule(m_policy.StockVariant);
        // The lines are read in full before the first stock move. A refusal on a later line
        // returns without a commit, which also takes back the give-backs of the lines before it.
        // Lot and agent are filled in by ReadLines for "Item_out" alone, so a policy that moves
        // stock needs that line table.
        for (const DocLine& l : ReadLines(contor))
            for (const TStockCall& call : PlanLineDelete(rule, {l.Key(), l.Qty.value_or(0), l.Barcode}))
                if (auto refused = applyStock(stock, ownRow(rule), call)) return TOutcome{refused};
    }
    // The lines go only after the stock has been given back, since they are the record of what to
    // give back.
    m_db.Exec(QString(R"(DELETE FROM %1 WHERE "Contor" = ?)").arg(lines), {contor});
    // Deletes by document id without naming the client. For a stored header the count above has
    // made sure that no payment other than its own row is left to be lost.
    if (m_policy.PaymentRule != TPaymentRule::None)
        m_db.Exec(R"(DELETE FROM "Clnpay" WHERE "Contor_document" = ?)", {contor});
    if (m_policy.HasDocumentType)
        for (const char* t : {"Cfser", "Fctser", "Aeser", "Chser"})
            m_db.Exec(QString(R"(DELETE FROM %1 WHERE "Contor" = ?)").arg(QuoteIdent(t)), {contor});
    // The header goes before GiveBack is called, because an id still in use by its own header
    // could not be given back.
    m_db.Exec(QString(R"(DELETE FROM %1 WHERE "Contor" = ?)").arg(QuoteIdent(m_policy.HeaderTable)), {contor});
    // The id goes back only when it is the newest and nothing refers to it any more.
    TDocCounters(m_db).GiveBack(m_policy.Counter, contor);
    tr.Commit();
    return TOutcome::Success();
}

// ---------------------------------------------------------------- lines

LineTaxes TDocumentService::TaxesFor(const DocLine& line, const QString& tip) const
{
    const auto art = Catalog(line.Group, line.Article);
    // An article missing from the catalog is passed as a null pointer, and the private overload
    // then uses 0 for both the VAT and the excise coefficient.
    return taxesFor(line, tip, art ? &*art : nullptr);
}

LineTaxes TDocumentService::taxesFor(const DocLine& line, const QString& tip, const CatalogArticle* art) const
{
    return ComputeLineTaxes(m_policy, m_settings, tip, line.SalePrice.value_or(0), line.Qty.value_or(0),
                            art ? art->CoefVat : 0, art ? art->CoefExcise : 0);
}

// Stores one line and moves its stock. A ContorSec of 0 means a new line, which gets its number on
// insertion. The steps run from the field check through rights, catalog, taxes and stock to the
// write, because the stock move may still change the lot and agent that are written. A caller that
// already has the catalog article passes it as known and saves a query.
LinePostResult TDocumentService::PostLine(const DocLine& input, const QString& tip, const CatalogArticle* known)
{
    LinePostResult r;
    r.Line = input;
    // An alias into the result: taxes, lot, agent and the new line number set below reach the
    // caller through r.Line. After a refusal that line may already hold changed values, so look at
    // the outcome first.
    DocLine& line = r.Line;
    if (auto o = CheckLine(m_policy, line.Values()); !o) {
        r.Outcome = o;
        return r;
    }
    // A new line joins the caller's transaction without a savepoint: its one stock call
    // refuses before writing anything. A stored line gives back what it took before taking
    // again, and the taking may still be refused: it keeps its savepoint.
    TJoinTransaction tr(m_db, line.ContorSec != 0);
    // A stored line is read and changed under its document's lock: another workstation
    // changing the same line waits, and then reads what this one left.
    if (line.ContorSec != 0) LockDocument(m_db, m_policy.HeaderTable, line.Contor);
    if (auto o = checkRights(line.Contor); !o) {
        r.Outcome = o;
        return r;
    }
    // A line's name, unit and taxes come from the catalog: an article missing from it is
    // refused before anything is written.
    std::optional<CatalogArticle> read;
    // read is declared outside the condition because known may point into it until the method
    // ends.
    if (!known && (read = Catalog(line.Group, line.Article))) known = &*read;
    if (!known) {
        r.Outcome = TOutcome::Refused(DocMsg::ArticleNotInCatalog(line.Group, line.Article), DocField::Article);
        return r;
    }
    const LineTaxes taxes = taxesFor(line, tip, known);
    // Taxes sent in by the caller are overwritten; the amounts stored follow from the kind, the
    // price, the quantity and the catalog's coefficients.
    line.Vat = taxes.Vat;
    line.Excise = taxes.Excise;

    std::optional<DocLine> stored;
    if (line.ContorSec != 0) {
        QSqlQuery q = m_db.Exec(
            QString("SELECT %1 FROM \"Item_out\" WHERE \"Contor\" = ? AND \"Contor_secundar\" = ?").arg(kLineColumns),
            {line.Contor, line.ContorSec});
        // stored stays empty for a new line, for a line no longer in the table, and for line
        // tables other than "Item_out". The first two are then treated alike: the full quantity is
        // taken and the line is inserted under a new number.
        if (m_policy.LineTable == "Item_out" && q.next()) stored = lineFrom(q);
    }
    // Stock: the same key moves only the difference; another key gives back all it took
    // and takes the new quantity. An issue may take another lot and agent of the same
    // warehouse, article and price: the line then records them.
    if (m_policy.MovesStock) {
        TStockService stock(m_db, m_settings);
        const TStockRule& rule = StockRule(m_policy.StockVariant);
        const TStockLine saved = stored ? TStockLine{stored->Key(), stored->Qty.value_or(0), stored->Barcode} : TStockLine{};
        const TStockLine current{line.Key(), line.Qty.value_or(0), line.Barcode};
        // A line stored with 5 and posted with 8 on the same key moves 3. If the warehouse changed
        // as well, 5 go back to the old key and 8 are taken from the new one.
        for (const TStockCall& call : PlanLinePost(rule, saved, current)) {
            // True for the give-back and for a difference on the unchanged key, which must hit the
            // recorded row. A new line, or the take after a change of key, keeps the full rule and
            // may land on another lot.
            const bool own = stored && call.Key == saved.Key;
            const TStockOutcome o = stock.Apply(own ? ownRow(rule) : rule, call, rule.Variant == TStockVariant::Return);
            if (!o.Ok()) {
                r.Outcome = TOutcome{refusalOf(o, call)};
                return r;  // the transaction rolls back
            }
            // Only the call for the new key may change the line. Copying from the give-back would
            // write the old lot and agent over the new ones.
            if (call.Key == current.Key) {
                line.Lot = o.Key.Lot;
                line.Agent = o.Key.Agent;
            }
        }
    }
    const QString table = QuoteIdent(m_policy.LineTable);
    if (m_policy.LineTable == "Item_out") {
        // Eighteen values in the order of kLineColumns without its two key columns. The UPDATE
        // appends the keys for its WHERE and the INSERT puts them in front, so the list fits both.
        // An empty warehouse is bound as a NULL of string type.
        QVariantList v{line.Warehouse.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(line.Warehouse),
                       text(line.Group), text(line.Article), num(line.Qty), num(line.PurchasePrice), num(line.SalePrice),
                       line.CurrencyPrice, line.Vat, text(line.Accounts[0]), text(line.Accounts[1]),
                       text(line.Accounts[2]), text(line.Accounts[3]), line.Excise, text(line.Accounts[4]),
                       text(line.Accounts[5]), text(line.Lot), text(line.Agent), text(line.Barcode)};
        if (stored) {
            v << line.Contor << line.ContorSec;
            m_db.Exec(R"(UPDATE "Item_out" SET "Cod_gestiune" = ?, "Cod_grupa" = ?, "Cod_articol" = ?, "Cantitate" = ?,
                         "Pret_achizitie" = ?, "Pret_vinzare" = ?, "Pret_vz_echiv_USD" = ?, "TVA" = ?, "Cont_marfa" = ?,
                         "Cont_cheltuieli" = ?, "Cont_TVA_Iesiri" = ?, "Cont_accize" = ?, "Acciza" = ?, "Cont_adaos" = ?,
                         "Cont_venituri" = ?, "Lot" = ?, "Agent" = ?, "Cod_bare" = ?
                         WHERE "Contor" = ? AND "Contor_secundar" = ?)",
                      v);
        } else {
            // The two prepends leave the list as document id, 0.0, then the values. The 0.0 at
            // index 1 holds the place of the line number, and that index is what Insert gets as
            // its second value argument. On a number already taken, ON CONFLICT writes no row
            // instead of raising an error.
            v.prepend(0.0);
            v.prepend(line.Contor);
            line.ContorSec = m_lines.Insert(QString(R"(INSERT INTO "Item_out" (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,
                                                       ?, ?, ?, ?, ?, ?, ?) ON CONFLICT ("Contor", "Contor_secundar") DO NOTHING)")
                                                .arg(kLineColumns),
                                            v, 1, line.Contor);
        }
    } else {
        // These tables take eight values besides the keys. Accounts, excise, lot, agent and
        // barcode in the input are not stored.
        QVariantList v{text(line.Warehouse), text(line.Group), text(line.Article), num(line.Qty),
                       num(line.PurchasePrice), num(line.SalePrice), line.CurrencyPrice, line.Vat};
        // A new line skips the query. A line with a number that is no longer in the table is
        // inserted again, and gets a new number.
        const bool exists = line.ContorSec != 0 &&
                            m_db.Scalar(QString(R"(SELECT 1 FROM %1 WHERE "Contor" = ? AND "Contor_secundar" = ?)").arg(table),
                                        {line.Contor, line.ContorSec})
                                .isValid();
        if (exists) {
            v << line.Contor << line.ContorSec;
            m_db.Exec(QString(R"(UPDATE %1 SET "Cod_gestiune" = ?, "Cod_grupa" = ?, "Cod_articol" = ?, "Cantitate" = ?,
                                 "Pret_achizitie" = ?, "Pret_vinzare" = ?, "Pret_vz_echiv_USD" = ?, "TVA" = ?
                                 WHERE "Contor" = ? AND "Contor_secundar" = ?)")
                          .arg(table),
                      v);
        } else {
            // Same arrangement as for "Item_out": the document id first, then 0.0 at index 1 where
            // the line number belongs.
            v.prepend(0.0);
            v.prepend(line.Contor);
            line.ContorSec = m_lines.Insert(QString(R"(INSERT INTO %1 ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa",
                                                       "Cod_articol", "Cantitate", "Pret_achizitie", "Pret_vinzare",
                                                       "Pret_vz_echiv_USD", "TVA") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
                                                       ON CONFLICT ("Contor", "Contor_secundar") DO NOTHING)")
                                                .arg(table),
                                            v, 1, line.Contor);
        }
    }
    tr.Commit();
    return r;
}

// Removes one line after giving its quantity back to the stock. A line that is already gone moves
// no stock, the DELETE finds nothing, and the call still succeeds.
TOutcome TDocumentService::DeleteLine(double contor, double contorSec)
{
    // A number freed at the end is given again, as the largest plus one would give it.
    m_lines.Forget(contor);
    TTransaction tr(m_db);
    // Taken before the line is read, so that two workstations deleting the same line cannot both
    // give its quantity back: the second waits and then finds no row.
    LockDocument(m_db, m_policy.HeaderTable, contor);
    if (auto o = checkRights(contor); !o) return o;
    if (m_policy.MovesStock) {
        QSqlQuery q = m_db.Exec(
            QString("SELECT %1 FROM \"Item_out\" WHERE \"Contor\" = ? AND \"Contor_secundar\" = ?").arg(kLineColumns),
            {contor, contorSec});
        if (q.next()) {
            const DocLine stored = lineFrom(q);
            // stored is a copy, so the query can be closed before the stock statements run on the
            // same database.
            q.finish();
            TStockService stock(m_db, m_settings);
            const TStockRule& rule = StockRule(m_policy.StockVariant);
            for (const TStockCall& call : PlanLineDelete(rule, {stored.Key(), stored.Qty.value_or(0), stored.Barcode}))
                if (auto refused = applyStock(stock, ownRow(rule), call)) return TOutcome{refused};
        }
    }
    m_db.Exec(QString(R"(DELETE FROM %1 WHERE "Contor" = ? AND "Contor_secundar" = ?)").arg(QuoteIdent(m_policy.LineTable)),
              {contor, contorSec});
    tr.Commit();
    return TOutcome::Success();
}

// Reprices the lines by a percentage and recomputes what depends on the price: VAT, the currency
// equivalent and, where the policy has it, excise. Quantities and stock keys do not change, so no
// stock moves. A refusal on rights comes before the first line is touched.
TOutcome TDocumentService::ApplyDiscount(double contor, double percent, const QString& tip, const QDate& docDate)
{
    TTransaction tr(m_db);
    if (auto o = checkRights(contor); !o) return o;
    TRate rate;
    // The rate is looked up once, for the document's date or for today's if that is invalid, so
    // the lines share one rate. Without a rate, each line keeps the currency price it had.
    const bool hasRate = FindRate(m_db, m_settings.RefCurrency, docDate.isValid() ? docDate : m_today, rate);
    const QString table = QuoteIdent(m_policy.LineTable);
    // The excise placeholder is fourth, ahead of the two keys. The values below are pushed under
    // the same HasExcise test; if one changed without the other, the keys would be bound to the
    // wrong places.
    const QString sql = QString(R"(UPDATE %1 SET "Pret_vinzare" = ?, "TVA" = ?, "Pret_vz_echiv_USD" = ?%2
                                   WHERE "Contor" = ? AND "Contor_secundar" = ?)")
                            .arg(table, m_policy.HasExcise ? R"(, "Acciza" = ?)" : "");
    for (DocLine l : ReadLines(contor)) {
        const auto art = Catalog(l.Group, l.Article);
        // Without the catalog's coefficients the taxes cannot be worked out, so such a line keeps
        // its old price and taxes while the others change.
        if (!art) continue;
        double base = l.SalePrice.value_or(0);
        // In this case the base is built again from the purchase price and the catalog, so a
        // second call replaces the result of the first. Otherwise the base is the stored sale
        // price, and a second call works on the price the first one left.
        if (m_settings.SalePriceFromMarkup && m_policy.SalePriceSource == TSalePriceSource::Catalog)
            base = PriceFromMarkup(l.PurchasePrice.value_or(0), art->SalePrice, m_settings.RoundToUnits);
        l.SalePrice = PriceWithPercent(base, percent, m_settings.RoundToUnits);
        // Comes after the new price is set, since the taxes are reckoned from it.
        const LineTaxes t = ComputeLineTaxes(m_policy, m_settings, tip, *l.SalePrice, l.Qty.value_or(0), art->CoefVat,
                                             art->CoefExcise);
        const double currency = hasRate ? CurrencyEquivalent(*l.SalePrice, rate.Curs) : l.CurrencyPrice;
        QVariantList v{*l.SalePrice, t.Vat, currency};
        if (m_policy.HasExcise) v << t.Excise;
        v << contor << l.ContorSec;
        m_db.Exec(sql, v);
    }
    tr.Commit();
    return TOutcome::Success();
}
