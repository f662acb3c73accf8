/*
 * Collects from the database and the settings what a printed issue form needs, in one
 * TIssueFormData. ReadIssueFormData first reads the header, client, firm and document value, then
 * the lines grouped as the form kind asks, then the transport data and footer, and last the
 * payment with its amount in words. The header has to come first, since the payment step uses its
 * registration date and document value. Line names, prices and totals are worked out per form kind
 * while the lines are copied, so the totals are sums of the values stored in the lines.
 */
#include "printing/issue_form_data.h"

#include "printing/amount_words.h"
#include "printing/print_options.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <cmath>

using namespace FormValues;

QString FormValues::str(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
double FormValues::num(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }
QDate FormValues::toDate(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    // Text dates are cut to their first ten characters, so "2024-05-17 08:30:00" is read as
    // 2024-05-17; text that is not an ISO date gives an invalid QDate.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QString FormReadErrorText(const EDatabaseError& e)
{
    const auto* engine = dynamic_cast<const EDBEngineError*>(&e);
    return QString::fromUtf8(DbMsg::EngineError) + "\r<" + (engine ? engine->EngineText() : e.Message()) + ">";
}

namespace {

// Reads eight consecutive columns starting at index `at`. Both queries that feed it must select
// the firm columns in this order, and the caller checks that the row is long enough.
TFirmBlock firmBlock(const QVariantList& r, int at)
{
    TFirmBlock f;
    f.Name = str(r[at]);
    f.Address = str(r[at + 1]);
    f.County = str(r[at + 2]);
    f.FiscalCode = str(r[at + 3]);
    f.ORC = str(r[at + 4]);
    f.Bank = str(r[at + 5]);
    f.Account = str(r[at + 6]);
    f.CapitalText = str(r[at + 7]);
    return f;
}

double documentValue(TDatabase& db, double contor)
{
    // SUM over no rows is NULL, which num turns into 0, so a document without lines is worth 0.
    return num(db.Scalar(
        R"(SELECT SUM(COALESCE("Cantitate", 0) * COALESCE("Pret_vinzare", 0) + COALESCE("TVA", 0))
           FROM "Item_out" WHERE "Contor" = ?)",
        {contor}));
}

// The header with its client, the own firm's block and the document value in one read (kept
// prepared on the connection: a run of prints reads many documents).
void readHeader(TDatabase& db, int firmNo, double contor, TIssueFormData& d)
{
    static const QString sql = QStringLiteral(
        R"(SELECT D."Contor", D."Numar", D."Data", D."Data_inregistrarii", D."Tip", D."Client", D."Explicatie",
                  D1."Nume_client", D1."Adresa", D1."Cod_fiscal", D1."ORC", D1."Cont_bancar", D1."Banca", D1."Judetul",
                  (SELECT SUM(COALESCE(I."Cantitate", 0) * COALESCE(I."Pret_vinzare", 0) + COALESCE(I."TVA", 0))
                   FROM "Item_out" I WHERE I."Contor" = D."Contor"),
                  F."Cod", F."Denumire", F."Adresa", F."Judet", F."Cod fiscal", F."ORC", F."Banca", F."Cont", F."Capital_text"
           FROM "Doc_out" D LEFT JOIN "Client" D1 ON (D1."Cod_client" = D."Client")
                LEFT JOIN "Firmdata" F ON (F."Cod" = ?)
           WHERE D."Contor" = ?)");
    // The placeholders bind in text order: the firm number belongs to the join, which stands
    // before the WHERE clause with the document number.
    const QVariantList r = db.FirstRow(sql, {firmNo, contor});
    // A full row has 24 columns: 0 to 13 for document and client, 14 for the value, 15 for the
    // firm's key and 16 to 23 for the firm block. Adding a column to the query shifts these
    // indexes and this limit.
    if (r.size() < 24) {
        // no such document: the firm and whatever lines carry its number
        d.Firm = ReadFirmBlock(db, firmNo);
        d.DocumentValue = documentValue(db, contor);
        return;
    }
    TIssueFormHeader& h = d.Header;
    h.Found = true;
    h.Contor = num(r[0]);
    h.Number = num(r[1]);
    h.Date = toDate(r[2]);
    h.RegistrationDate = toDate(r[3]);
    h.Type = str(r[4]);
    h.Client = str(r[5]);
    h.Explanation = str(r[6]);
    h.ClientName = str(r[7]);
    h.Address = str(r[8]);
    h.FiscalCode = str(r[9]);
    h.ORC = str(r[10]);
    h.BankAccount = str(r[11]);
    h.Bank = str(r[12]);
    h.County = str(r[13]);
    d.DocumentValue = num(r[14]);
    // The firm is a left join, so a null key means that no such firm exists and the block keeps
    // its default content.
    if (!r[15].isNull()) d.Firm = firmBlock(r, 16);
}

// How a form groups the document's lines.
struct TGrouping {
    bool Warehouse = false;
    bool SalePrice = false;
    bool PurchasePrice = false;
};

TGrouping groupingOf(TIssueFormKind kind, bool inCurrency)
{
    switch (kind) {
    // In currency the price comes from the purchase price, so lines that differ in it must stay
    // apart; otherwise the purchase price does not split lines.
    case TIssueFormKind::Invoice: return {true, true, inCurrency};
    case TIssueFormKind::DispatchNote: return {true, true, false};
    case TIssueFormKind::InvoiceWithReceipt:
    case TIssueFormKind::ConsumptionVoucher:
    case TIssueFormKind::PrePrintedInvoice:
    case TIssueFormKind::PrePrintedDispatchNote: return {false, true, false};
    case TIssueFormKind::FiscalReceipt: return {false, false, false};
    case TIssueFormKind::PaymentReceipt: break;
    }
    return {};
}

// The lines grouped by group and article, and by warehouse, sale price and purchase price
// as the form asks; the catalog, warehouse and group joined so that a line whose entry is
// gone still counts.
struct TReadLine {
    TIssueFormLine Line;
    TLineNameParts Parts;
    double SaleValue = 0;  // quantity x sale price, summed over the merged lines
};

std::vector<TReadLine> readLines(TDatabase& db, const TGrouping& g, double contor)
{
    // COALESCE makes NULL and an empty code the same key, so such lines fall into one group and
    // still compare equal in the joins.
    const QString wh = QStringLiteral(R"(COALESCE(I."Cod_gestiune", ''))");
    const QString gr = QStringLiteral(R"(COALESCE(I."Cod_grupa", ''))");
    const QString art = QStringLiteral(R"(COALESCE(I."Cod_articol", ''))");
    const QString sale = QStringLiteral(R"(COALESCE(I."Pret_vinzare", 0))");
    const QString buy = QStringLiteral(R"(COALESCE(I."Pret_achizitie", 0))");
    QStringList keys{gr, art};
    if (g.Warehouse) keys << wh;
    if (g.SalePrice) keys << sale;
    if (g.PurchasePrice) keys << buy;
    // A column left out of the GROUP BY has to be aggregated, so it is read as its minimum. An
    // article sold at 10 and at 12 then comes back as one line with sale price 10, while its sale
    // value is still the true sum over both.
    auto keyOr = [](bool grouped, const QString& col) { return grouped ? col : QStringLiteral("MIN(%1)").arg(col); };
    // The warehouse goes in twice: %1 may be wrapped in MIN for the select list, but the join at
    // %7 needs the plain column, as an aggregate is not allowed there. The catalog, warehouse and
    // group columns are under MAX because they are not grouping keys.
    const QString sql =
        QStringLiteral(
            R"(SELECT %1, %2, %3, %4, %5,
                      SUM(COALESCE(I."Cantitate", 0)), SUM(COALESCE(I."TVA", 0)), SUM(COALESCE(I."Acciza", 0)),
                      SUM(COALESCE(I."Cantitate", 0) * COALESCE(I."Pret_vinzare", 0)),
                      MAX(C."Cod"), MAX(C."Denumire"), MAX(C."Descriere"), MAX(C."Unitate_masura"), MAX(C."Coef_TVA"),
                      MAX(G."Denumire"), MAX(R."Denumire")
               FROM "Item_out" I
                    LEFT JOIN "Catalog" C ON (C."Grupa" = %2) AND (C."Cod" = %3)
                    LEFT JOIN "Gest" G ON (G."Cod" = %7)
                    LEFT JOIN "Grup" R ON (R."Cod_grupa" = %2)
               WHERE I."Contor" = ?
               GROUP BY %6
               ORDER BY %3, %4, %2, %1, %5)")
            .arg(keyOr(g.Warehouse, wh), gr, art, keyOr(g.SalePrice, sale), keyOr(g.PurchasePrice, buy),
                 keys.join(", "), wh);
    std::vector<TReadLine> lines;
    // kept prepared: a run of prints reads the lines of many documents
    QSqlQuery& q = *db.ReadCachedRaw(sql, {contor});
    while (q.next()) {
        TReadLine r;
        TIssueFormLine& l = r.Line;
        l.Warehouse = str(q.value(0));
        l.Group = str(q.value(1));
        l.Article = str(q.value(2));
        l.SalePrice = num(q.value(3));
        l.PurchasePrice = num(q.value(4));
        l.Quantity = num(q.value(5));
        l.VAT = num(q.value(6));
        l.Excise = num(q.value(7));
        r.SaleValue = num(q.value(8));
        // The catalog code is NULL only when the left join found no entry, which tells a missing
        // article from one with an empty name.
        l.InCatalog = !q.value(9).isNull();
        l.Name = str(q.value(10));
        l.UM = str(q.value(12));
        l.VatRate = num(q.value(13));
        r.Parts = {l.Warehouse, str(q.value(14)), l.Group, str(q.value(15)), l.Article, l.Name, str(q.value(11))};
        lines.push_back(std::move(r));
    }
    // The statement stays cached on the connection, so its result is released here before the next
    // document runs it again.
    q.finish();
    return lines;
}
}  // namespace

TFirmBlock ReadFirmBlock(TDatabase& db, int firmNo)
{
    const QVariantList r = db.FirstRow(
        R"(SELECT "Denumire", "Adresa", "Judet", "Cod fiscal", "ORC", "Banca", "Cont", "Capital_text"
           FROM "Firmdata" WHERE "Cod" = ?)",
        {firmNo});
    return r.size() >= 8 ? firmBlock(r, 0) : TFirmBlock();
}

// Joins the parts switched on in the settings with hyphens, in the fixed order of the table. An
// empty first part leaves "-Ulei", whose leading hyphen is cut at the end; two empty parts in a
// row give a bare "-", which is cleared at once so that hyphens do not pile up. An empty part
// between two filled ones still leaves a double hyphen, as in "A--B".
QString ComposeLineName(const TSettings& s, const TLineNameParts& p)
{
    const std::pair<bool, const QString*> parts[] = {
        {s.InvoiceNameWarehouseCode, &p.WarehouseCode}, {s.InvoiceNameWarehouseName, &p.WarehouseName},
        {s.InvoiceNameGroupCode, &p.GroupCode},         {s.InvoiceNameGroupName, &p.GroupName},
        {s.InvoiceNameProductCode, &p.ArticleCode},     {s.InvoiceNameProductName, &p.ArticleName},
        {s.InvoiceNameProductDescription, &p.Description}};
    QString name;
    bool first = true;
    for (const auto& [on, text] : parts) {
        if (!on) continue;
        name = first ? *text : name + "-" + *text;
        first = false;
        if (name == "-") name.clear();
    }
    if (name.startsWith('-')) name.remove(0, 1);
    if (name.endsWith('-')) name.chop(1);
    return name;
}

QString ShortLineName(const TSettings& settings, const QString& code, const QString& name)
{
    if (name.isEmpty()) return code;
    return settings.InvoiceNameProductCode ? code + " - " + name : name;
}

QString PrePrintedLineName(const TSettings& settings, const QString& code, const QString& name, bool inCatalog,
                           const QString& description, bool withDescription)
{
    // The catalog flag decides here, not an empty name as in ShortLineName: an article missing
    // from the catalog is shown by its code alone.
    QString text = !inCatalog ? code : settings.InvoiceNameProductCode ? code + " - " + name : name;
    // The two-argument arg fills both places in one pass, so a "%2" inside an article name is left
    // as it is.
    if (withDescription) text = QStringLiteral("%1 %2").arg(text, description);
    return text;
}

QString LeiMask(const QString& designMask, int leiDecimals)
{
    // Two decimals turn "#,##0." into "#,##0.##"; zero or a negative count adds nothing.
    return designMask + QString(std::max(0, leiDecimals), '#');
}

QString ReceiptNumberLabel(double number)
{
    return FloatToStrFixed(number, 0);
}

QString SignedAmountInWords(double amount)
{
    // AmountInWords gives an empty text for anything not above zero, so the sign is written here
    // and the positive amount is spelled. Zero stays empty.
    if (amount < 0) return QStringLiteral("minus") + AmountInWords(false, -amount);
    return AmountInWords(false, amount);
}

namespace {
// The document's payments dated `date` (they share one receipt number), summed.
bool readPayments(TDatabase& db, double contor, const QDate& date, double& sum)
{
    // An aggregate query returns a row even when nothing matches, so the count is what tells no
    // payment from payments that add up to 0.
    QSqlQuery& q = *db.ReadCachedRaw(
        R"(SELECT COUNT(*), SUM(COALESCE("Suma", 0)) FROM "Clnpay" WHERE "Contor_document" = ? AND "Data_platii" = ?)",
        {contor, date});
    bool found = false;
    if (q.next()) {
        found = q.value(0).toInt() > 0;
        sum = num(q.value(1));
    }
    q.finish();
    return found;
}

// Rounds to six decimals, the precision of the currency masks: 1.92345664 becomes 1.923457.
double round6(double v)
{
    return std::round(v * 1000000.0) / 1000000.0;
}
}  // namespace

TIssueFormData ReadIssueFormData(TDatabase& db, const TSettings& settings, TIssueFormKind kind, double contor,
                                 const TIssueFormOptions& options)
{
    TIssueFormData d;
    d.Kind = kind;
    d.Options = options;
    readHeader(db, settings.FirmNo, contor, d);
    d.CountyInitials = settings.CountyInitials;
    // ShowNumber matters for the consumption voucher only; the other kinds take the number text as
    // given.
    d.NumberText = kind == TIssueFormKind::ConsumptionVoucher && !options.ShowNumber ? QString() : options.NumberText;
    const bool currency = kind == TIssueFormKind::Invoice && options.InCurrency;
    d.PriceMask = d.ValueMask = d.TotalMask = d.VatMask = QStringLiteral("#,##0.00");
    if (currency) d.ValueMask = d.TotalMask = d.VatMask = QStringLiteral("#,##0.000000");
    const bool prePrinted = kind == TIssueFormKind::PrePrintedInvoice || kind == TIssueFormKind::PrePrintedDispatchNote;
    // These kinds follow the configured lei decimals, but VatMask is left out and keeps its two
    // decimals. They never meet the currency masks above, which apply to Invoice alone.
    if (kind == TIssueFormKind::ConsumptionVoucher || prePrinted)
        d.PriceMask = d.ValueMask = d.TotalMask = LeiMask(QStringLiteral("#,##0."), settings.LeiDecimals);

    if (kind != TIssueFormKind::PaymentReceipt) {
        for (TReadLine& r : readLines(db, groupingOf(kind, currency), contor)) {
            TIssueFormLine l = r.Line;
            switch (kind) {
            case TIssueFormKind::Invoice:
            case TIssueFormKind::DispatchNote: {
                TLineNameParts parts = r.Parts;
                // An article missing from the catalog has no name, so its code stands in for it,
                // unless the settings already print the code, which would then appear twice.
                if (!l.InCatalog && !settings.InvoiceNameProductCode) parts.ArticleName = l.Article;
                l.Name = ComposeLineName(settings, parts);
                // With every name part switched off, or all of them empty, the code keeps the line
                // identifiable.
                if (l.Name.isEmpty()) l.Name = l.Article;
                break;
            }
            case TIssueFormKind::InvoiceWithReceipt:
                if (!l.InCatalog) l.Name = l.Article;
                break;
            case TIssueFormKind::PrePrintedInvoice:
            case TIssueFormKind::PrePrintedDispatchNote:
                l.Name = PrePrintedLineName(settings, l.Article, l.Name, l.InCatalog, r.Parts.Description,
                                            options.WithDescription);
                break;
            default:
                l.Name = ShortLineName(settings, l.Article, l.Name);
                break;
            }
            l.Price = l.SalePrice;
            // The value is the sum made by the database, not quantity times price, so it also
            // holds where lines with different prices were merged.
            l.Value = r.SaleValue;
            l.LineVAT = l.VAT;
            if (currency) {
                // Currency lines are worked out anew from the purchase price. Quantity 3, purchase
                // price 2.5, rate 4 and VAT rate 20 give price 10, value 30, VAT 6 and total 36.
                l.Price = l.PurchasePrice * options.Rate;
                l.Value = l.Quantity * l.Price;
                l.LineVAT = round6(l.Value * l.VatRate / 100);
                l.Total = l.Value + l.LineVAT;
            } else if (kind == TIssueFormKind::DispatchNote || kind == TIssueFormKind::PrePrintedDispatchNote) {
                // Dispatch notes total without VAT, although the VAT is still added to TotalVAT
                // below.
                l.Total = l.Value;
            } else if (kind == TIssueFormKind::FiscalReceipt) {
                // The receipt states the money recorded: every line at its value with VAT.
                l.Value = l.Total = r.SaleValue + l.VAT;
                // Lines with different prices may be merged here, so the price is an average with
                // VAT: 2 at 10 and 2 at 12 with 8 VAT make 52, or 13 each. The test avoids
                // dividing by a zero quantity.
                l.Price = l.Quantity != 0 ? l.Value / l.Quantity : 0;
            } else {
                l.Total = l.Value + l.VAT;
            }
            d.TotalValue += l.Value;
            d.TotalVAT += l.LineVAT;
            d.Total += l.Total;
            // The line is moved away here, so the totals have to be added before this.
            d.Lines.push_back(std::move(l));
        }
        // The rate shown for the document is that of the first line in the query's order, which
        // sorts by article first.
        if (!d.Lines.empty()) d.VatRateText = FloatToStr(d.Lines.front().VatRate);
    }

    if (kind == TIssueFormKind::Invoice || kind == TIssueFormKind::DispatchNote ||
        kind == TIssueFormKind::InvoiceWithReceipt || prePrinted) {
        TTransportData t;
        if (ReadTransport(db.Directory(), t)) d.Transport = t;
        if (options.IncludeFooter) {
            QString text = ReadInvoiceFooter(db.Directory());
            // Pairs go first; replacing the single '\r' first would turn each "\r\n" into two line
            // breaks.
            text.replace("\r\n", "\n");
            text.replace('\r', '\n');
            // An empty footer splits into one empty string, which the loop below removes together
            // with trailing blank lines, leaving an empty list.
            d.Footer = text.split('\n');
            while (!d.Footer.isEmpty() && d.Footer.back().isEmpty()) d.Footer.removeLast();
        }
    }

    switch (kind) {
    case TIssueFormKind::FiscalReceipt:
        d.HasPayment = true;
        // No payment record is read for this form: the whole document value counts as paid. It
        // sums quantity times price plus VAT, as the line totals of this kind do.
        d.PaidSum = d.DocumentValue;
        d.AmountWords = SignedAmountInWords(d.PaidSum);
        break;
    case TIssueFormKind::InvoiceWithReceipt:
    case TIssueFormKind::PaymentReceipt: {
        // The payment receipt prints for the date the caller chose, while the invoice with receipt
        // looks for payments made on the document's registration date.
        d.PaymentDate = kind == TIssueFormKind::PaymentReceipt ? options.PaymentDate : d.Header.RegistrationDate;
        // This call also fills PaidSum, so it has to run before the words are made from it.
        d.HasPayment = readPayments(db, contor, d.PaymentDate, d.PaidSum);
        if (d.HasPayment) d.AmountWords = SignedAmountInWords(d.PaidSum);
        d.ReceiptNumberLabel = ReceiptNumberLabel(options.ReceiptNumber);
        break;
    }
    default:
        break;
    }
    return d;
}
