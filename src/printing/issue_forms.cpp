/*
 * Builds the printable forms of an issue document: invoice, invoice with receipt, dispatch note,
 * fiscal receipt, consumption voucher and cash receipt. Each Print function fills a
 * TIssueFormOptions, lets `read` load the document into a TIssueFormData and then places labels,
 * columns and totals on a new TDocReportForm, which the caller receives; a null result means that
 * reading failed or the rate was cancelled. The forms with lines copy them first into an in-memory
 * source named "FctLines", owned by the form, and the detail cells and SUM expressions both read
 * from it. The callback that asks the exchange rate is state shared by the whole process.
 */
#include "printing/issue_forms.h"

#include "printing/issue_form_data.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/db_errors.h"
#include "platform/report/report_data.h"


namespace {
// Holds the replaceable rate callback in a function-local static, so it is constructed on first
// use and no initialization order between source files matters. It is returned by reference
// because SetInvoiceRateAsker writes through it.
TRateAsker& rateAsker()
{
    static TRateAsker asker;
    return asker;
}

// Asks the rate until a number is typed; false for Cancel.
bool askRate(QWidget* owner, double& rate)
{
    // Declared outside the loop, so a rejected text is handed back to the next question and can be
    // corrected instead of typed again.
    QString text;
    for (;;) {
        // An installed asker takes the place of the dialog and must follow the same contract: true
        // with the answer in `text`, or false to give up. One that keeps answering true with a bad
        // text keeps this loop going.
        const bool answered = rateAsker() ? rateAsker()(owner, text)
                                     : InputQuery(QStringLiteral("Curs"), QStringLiteral("Valoarea cursului valutar:"), text);
        if (!answered) return false;
        // Zero and negative rates are refused like unreadable text, since prices are multiplied by
        // the rate: "0" parses, fails the second test and is asked again. `rate` may already have
        // been overwritten by such an attempt, so it counts only when the result is true.
        if (TryStrToFloat(text, rate) && rate > 0) return true;
        MessageDlg(QStringLiteral("'%1' nu este un numar valid").arg(text), mtError, mbOK);
    }
}

// The column layouts below end at this width; for example the invoice's last column starts at 165
// and is 25 wide, 165 + 25 = 190. Widening one column means narrowing or moving its neighbours.
const double kWidth = 190;  // printable width of A4 portrait with the default margins
// The title of a document between two parties: the supplier's block, the document's name
// and number, the buyer's block. At 17 characters per inch the supplier's block holds
// "Localitatea " and an address of 40, the buyer's "Localitatea " and one of 30.
const double kSupplierWidth = 80, kTitleLeft = 82, kTitleWidth = 40, kBuyerLeft = 124, kBuyerWidth = 66;

// Places the labels of a form.
class TFormBuilder {
public:
    // Keeps a reference to the form, so the builder must not outlive it. Labels land on the band
    // passed to each call; the form itself is needed for its base font.
    explicit TFormBuilder(TDocReportForm& form) : m_form(form) {}

    // Adds one label at a position relative to its band. A size of 0 means the report's own font
    // size, so a bold label without a size differs from its neighbours in weight alone.
    TQRLabel* Label(TQRBand* band, const QString& name, const QString& caption, double left, double top,
                    double width, double height = 4.5, bool bold = false, double size = 0,
                    Qt::Alignment align = Qt::AlignLeft)
    {
        auto* l = band->AddLabel(name, caption, left, top, width, height);
        if (bold || size > 0) {
            // Works on a copy of the report font, so the change stays with this label. The face
            // and size are taken at this moment, which is why newForm sets the report font before
            // anything is placed.
            TQRFont f = m_form.Rep.Font;
            f.Bold = bold;
            if (size > 0) f.Size = size;
            l->Font = f;
        }
        l->Alignment = align;
        return l;
    }
    TQRLabel* Right(TQRBand* band, const QString& name, const QString& caption, double left, double top,
                    double width, double height = 4.5)
    {
        return Label(band, name, caption, left, top, width, height, false, 0, Qt::AlignRight);
    }

private:
    TDocReportForm& m_form;
};

QString money(const QString& mask, double v)
{
    return FormatFloat(mask, v);
}

// Copies the lines into a data source and gives it to the form; the returned pointer is borrowed
// and lives as long as the form does.
TMemoryDataSource* linesSource(TDocReportForm& form, const TIssueFormData& d)
{
    // The name "FctLines" is repeated in the expressions that `sum` builds, and the column names
    // in the field names given to `columns`. Renaming one here without the others breaks those
    // bindings.
    auto src = std::make_unique<TMemoryDataSource>(
        "FctLines", QStringList{"Cod_articol", "Denumire", "UM", "Cantitate", "Pret", "Valoare", "TVA", "TVal"});
    for (const TIssueFormLine& l : d.Lines)
        src->Append({l.Article, l.Name, l.UM, l.Quantity, l.Price, l.Value, l.LineVAT, l.Total});
    return form.AddSource(std::move(src));
}

// Stacks the firm's data in rows from `top`. The short form ends after the county, at top + 28;
// the full one adds account, bank and capital and ends at top + 41.5. `prefix` goes before the
// item names, so that two blocks on one band keep distinct names.
void supplierBlock(TFormBuilder& b, TQRBand* band, const TFirmBlock& f, double left, double top, double width,
                   bool full, const QString& prefix = QString())
{
    b.Label(band, prefix + "LFurnizor", "Furnizor", left, top, width, 4.5, true);
    b.Label(band, prefix + "FirmDen", f.Name, left, top + 5, width, 4.5, true);
    b.Label(band, prefix + "FirmORC", "Nr. ord. registru com./an " + f.ORC, left, top + 10, width);
    b.Label(band, prefix + "FirmCF", "Cod fiscal " + f.FiscalCode, left, top + 14.5, width);
    b.Label(band, prefix + "FirmAdresa", "Localitatea " + f.Address, left, top + 19, width);
    b.Label(band, prefix + "FirmJudet", "Judetul " + f.County, left, top + 23.5, width);
    if (!full) return;
    b.Label(band, prefix + "FirmCont", "Contul " + f.Account, left, top + 28, width);
    b.Label(band, prefix + "FirmBanca", "Banca " + f.Bank, left, top + 32.5, width);
    b.Label(band, prefix + "FirmCapital", f.CapitalText, left, top + 37, width);
}

// Stacks the client's data in the same row steps as the supplier's block, so the two line up when
// both start at the same top. The rows have fixed places: an empty field leaves its caption
// printed and moves nothing up.
void buyerBlock(TFormBuilder& b, TQRBand* band, const TIssueFormHeader& h, double left, double top, double width)
{
    b.Label(band, "LCumparator", "Cumparator:", left, top, width, 4.5, true);
    b.Label(band, "Nume_client", h.ClientName, left, top + 5, width, 4.5, true);
    b.Label(band, "ClientORC", "O.R.C. " + h.ORC, left, top + 10, width);
    b.Label(band, "ClientCF", "Cod fiscal " + h.FiscalCode, left, top + 14.5, width);
    b.Label(band, "ClientAdresa", "Localitatea " + h.Address, left, top + 19, width);
    b.Label(band, "ClientJudet", "Judetul " + h.County, left, top + 23.5, width);
    // An IBAN fills the column's width by itself: it gets a line of its own.
    b.Label(band, "LClientIBAN", "Cod IBAN", left, top + 28, width);
    b.Label(band, "ClientIBAN", h.BankAccount, left, top + 32.5, width);
    b.Label(band, "ClientBanca", "Banca " + h.Bank, left, top + 37, width);
}

// Title, number, date, series and county of the invoice and the dispatch note.
void documentTitle(TFormBuilder& b, TQRBand* band, const TIssueFormData& d, const QString& line1,
                   const QString& line2, bool vatRate, bool aviz)
{
    const double x = kTitleLeft, w = kTitleWidth;
    b.Label(band, "Titlu", line1, x, 0, w, 6, true, 12, Qt::AlignHCenter);
    b.Label(band, "Titlu2", line2, x, 6, w, 6, true, 12, Qt::AlignHCenter);
    // The number is held as a double; zero decimals print it as a whole number, 125 and not
    // 125.00.
    b.Label(band, "Numar", "Nr. " + FloatToStrFixed(d.Header.Number, 0), x, 14, w);
    b.Label(band, "Data", "data " + DateToStr(d.Header.Date), x, 18.5, w);
    b.Label(band, "LSerie", "Seria", x, 23, 9);
    b.Label(band, "LSeria", d.NumberText, x + 9, 23, w - 9);
    if (aviz) b.Label(band, "NrAviz", "Nr. aviz de însotire a marfii ________", x, 27.5, w, 4.5, false, 6.5);
    b.Label(band, "QRLabel12", d.CountyInitials, x, 32, w);
    if (vatRate) b.Label(band, "CotaTVA", "Cota TVA " + d.VatRateText + "%", x, 36.5, w);
    b.Label(band, "Regim", "Regim special", x, 41, w);
}

// One column of a lines table, with positions measured from the left edge of the page area. Title2
// is the second heading row and must be "" rather than null when there is none, because its first
// character is tested. A Field of "#" stands for the line counter instead of a field of the
// source.
struct TCol {
    const char* Name;
    const char* Title;
    const char* Title2;
    const char* Field;
    double Left, Width;
    QString Mask;  // empty: text
};

// The title of a document between two parties: the supplier on the left, the document's
// name and number in the middle, the buyer on the right.
TQRBand* partiesTitle(TFormBuilder& b, TQuickRep& rep, const TIssueFormData& d, const QString& line1,
                      const QString& line2, bool vatRate, bool aviz)
{
    // The height must hold the lowest row of the three blocks: "Regim special" starts at 41 and
    // ends at 45.5, while the supplier's and buyer's blocks end at 41.5.
    auto* title = rep.AddBand(rbTitle, 46, "Title");
    supplierBlock(b, title, d.Firm, 0, 0, kSupplierWidth, true);
    documentTitle(b, title, d, line1, line2, vatRate, aviz);
    buyerBlock(b, title, d.Header, kBuyerLeft, 0, kBuyerWidth);
    return title;
}

// Builds the heading and detail bands of a lines table from one list, so a heading and its cell
// share the same left edge and width. Headings are named "T" and "T2" plus the column's name, and
// the cell carries the bare name.
void columns(TFormBuilder& b, TQuickRep& rep, TReportDataSource* src, const std::vector<TCol>& cols, bool count)
{
    auto* ch = rep.AddBand(rbColumnHeader, 10, "ColumnHeader");
    auto* det = rep.AddBand(rbDetail, 5, "Detail");
    ch->AddShape("HeadBox", qrsRectangle, 0, 0, kWidth, 10);
    for (const TCol& c : cols) {
        b.Label(ch, QStringLiteral("T") + c.Name, c.Title, c.Left, 0.5, c.Width, 4.5, false, 0, Qt::AlignHCenter);
        if (c.Title2[0]) b.Label(ch, QStringLiteral("T2") + c.Name, c.Title2, c.Left, 5, c.Width, 4.5, false, 0, Qt::AlignHCenter);
        // Counter columns have no field in the source, so they must leave the loop before
        // AddDBText tries to bind "#".
        if (QString(c.Field) == "#") {
            if (count) det->AddExpr(c.Name, "COUNT", c.Left, 0, c.Width, 5)->Alignment = Qt::AlignRight;
            continue;
        }
        auto* t = det->AddDBText(c.Name, src, c.Field, c.Left, 0, c.Width, 5, c.Mask);
        // The mask decides the cell's kind. With one it is a number, aligned right on a single
        // line; without one it is text that wraps and stretches, so a long article name is not cut
        // at the column's width.
        if (!c.Mask.isEmpty()) t->Alignment = Qt::AlignRight;
        t->WordWrap = c.Mask.isEmpty();
        t->AutoStretch = c.Mask.isEmpty();
    }
}

// The footer text under the lines (a band of no height without it) and the totals band
// printed after it.
TQRBand* footerAndTotals(TFormBuilder&, TQuickRep& rep, const TIssueFormData& d, double totalsHeight)
{
    // The summary band is created even without a footer, at height 0, because the totals hang on
    // it as a child band. That gives the totals the same place in the report in both cases, below
    // the memo however far it stretches.
    auto* memoBand = rep.AddBand(rbSummary, d.Footer.isEmpty() ? 0 : 5, "MemoBand");
    if (!d.Footer.isEmpty()) {
        auto* memo = memoBand->AddMemo("Memo", d.Footer, 0, 0, kWidth, 5);
        memo->AutoStretch = true;
    }
    // PrintInvoiceWithReceipt looks this band up by the name "Totals", so the two strings must
    // stay equal.
    return memoBand->AddChild("Totals", totalsHeight);
}

// Adds a total that the report computes from the "FctLines" source, not from the totals in
// TIssueFormData. `field` must therefore be one of the column names given in linesSource; "TVA"
// becomes "SUM(FctLines.TVA)".
TQRExpr* sum(TQRBand* band, const QString& name, const QString& field, double left, double top, double width,
             const QString& mask)
{
    auto* e = band->AddExpr(name, "SUM(FctLines." + field + ")", left, top, width, 5, mask);
    e->Alignment = Qt::AlignRight;
    return e;
}

// Takes 109 in width and 32 in height from the given corner. On the invoice it starts at 40, 16,
// so it ends at 149, just before the signature column at 150, and at 48, the height of that totals
// band.
void transportBlock(TFormBuilder& b, TQRBand* band, const TTransportData& t, double left, double top)
{
    b.Label(band, "LExpeditie", "Date privind expeditia", left, top, 60, 4.5, true);
    b.Label(band, "LDelegat", "Numele delegatului", left, top + 5, 30);
    b.Label(band, "Nume_Delegat", t.Name, left + 30, top + 5, 79);
    b.Label(band, "LBI", "B.I./C.I. seria", left, top + 9.5, 23);
    b.Label(band, "Serie_BI", t.CardSeries, left + 23, top + 9.5, 9);
    b.Label(band, "LNrBI", "Nr.", left + 33, top + 9.5, 6);
    b.Label(band, "Numar_BI", t.CardNumber, left + 39, top + 9.5, 25);
    b.Label(band, "LMijloc", "Mijlocul de transport", left, top + 14, 32);
    b.Label(band, "Mijloc_transport", t.Means, left + 32, top + 14, 35);
    b.Label(band, "LExpediere", "Expedierea s-a efectuat în prezenta", left, top + 18.5, 60);
    b.Label(band, "LExpediere2", "noastra la data", left, top + 23, 25);
    b.Label(band, "Data_expeditie", t.Date, left + 25, top + 23, 30);
    b.Label(band, "LSemnaturile", "Semnaturile", left, top + 27.5, 30);
}

// Creates an empty form with its base font. The font has to be set here, before labels are added,
// because Label copies it for bold and resized text.
TDocReportFormPtr newForm(const QString& name)
{
    auto form = std::make_unique<TDocReportForm>();
    form->FormName = name;
    form->Rep.Name = name;
    form->Rep.Font.Name = "Arial";
    form->Rep.Font.Size = 8;
    return form;
}

// A form printing the document's lines: they are its data set.
TDocReportFormPtr newLinesForm(const QString& name, const TIssueFormData& d)
{
    auto form = newForm(name);
    // The source must be attached before the bands are built: the callers take `rep.DataSet` as
    // the source of their detail cells.
    form->Rep.DataSet = linesSource(*form, d);
    return form;
}

// Reads the document; a database error is shown and answers false.
bool read(TIssueFormData& d, TDatabase& db, const TSettings& settings, TIssueFormKind kind, double contor,
          const TIssueFormOptions& options)
{
    try {
        d = ReadIssueFormData(db, settings, kind, contor, options);
        return true;
    } catch (const EDatabaseError& e) {
        MessageDlg(FormReadErrorText(e), mtError, mbOK);
        return false;
    }
}

// The receipt block of the invoice with receipt and of the cash receipt: the payment, its
// number and the amount in words. `s` ends the item names of a second copy.
void receiptBlock(TFormBuilder& b, TQRBand* band, const TIssueFormData& d, double y, const QString& s, bool series)
{
    band->AddShape("ReceiptBox" + s, qrsRectangle, 0, y + 1, kWidth, 40);
    b.Label(band, "LChitanta" + s, "CHITANTA NR.", 2, y + 3, 30, 5, true, 10);
    b.Label(band, "NrChitanta" + s, d.ReceiptNumberLabel, 32, y + 3, 30, 5, true, 10);
    if (series) {
        b.Label(band, "LSeriaCh" + s, "Seria", 70, y + 3, 10);
        b.Label(band, "SeriaCh" + s, d.Options.ReceiptNumberText, 80, y + 3, 60);
    }
    b.Label(band, "LDataPlatii" + s, "Data", 145, y + 3, 10);
    b.Label(band, "Data_platii" + s, DateToStr(d.PaymentDate), 155, y + 3, 33);
    b.Label(band, "LPrimit" + s, "Am primit de la", 2, y + 9, 25);
    b.Label(band, "PrimitDe" + s, d.Header.ClientName, 27, y + 9, 160, 4.5, true);
    b.Label(band, "LAdresaCh" + s, "Adresa", 2, y + 13.5, 25);
    b.Label(band, "AdresaCh" + s, d.Header.Address, 27, y + 13.5, 160);
    b.Label(band, "LSuma" + s, "Suma de lei", 2, y + 18, 25);
    // Without a payment the sum stays blank, so the receipt does not show 0.00 as if that had been
    // received.
    b.Label(band, "Suma" + s, d.HasPayment ? money("#,##0.00", d.PaidSum) : QString(), 27, y + 18, 30, 4.5, true);
    b.Label(band, "LAdica" + s, "adica", 60, y + 18, 10);
    // Two lines of height for the words: from y + 18 to y + 27, just above the next row at y + 28.
    b.Label(band, "Adica" + s, d.AmountWords, 70, y + 18, 118, 9)->WordWrap = true;
    b.Label(band, "LReprezentand" + s,
            "reprezentînd contravaloarea facturii nr. " + FloatToStrFixed(d.Header.Number, 0) + " din " +
                DateToStr(d.Header.Date),
            2, y + 28, 150);
    b.Label(band, "LCasier" + s, "Casier,", 150, y + 34, 30);
}

// The invoice and the invoice with receipt share the title, the blocks, the columns and
// the totals.
TDocReportFormPtr invoiceForm(const QString& name, const TIssueFormData& d)
{
    auto form = newLinesForm(name, d);
    TQuickRep& rep = form->Rep;
    TFormBuilder b(*form);
    TReportDataSource* src = rep.DataSet;
    partiesTitle(b, rep, d, "F A C T U R A", "FISCALA", true, true);
    columns(b, rep, src,
            {{"NrCrt", "Nr.crt.", "", "#", 0, 11, "0"},
             {"Denumire", "Denumirea produselor", "sau serviciilor", "Denumire", 12, 76, ""},
             {"UM", "U.M.", "", "UM", 89, 8, ""},
             {"Cantitate", "Cantitate", "", "Cantitate", 98, 18, "#,##0.00##"},
             {"Pret", "Pret unitar ", "(fara TVA)-lei", "Pret", 117, 23, d.PriceMask},
             {"Valoare", "Valoare", "-lei-", "Valoare", 141, 23, d.ValueMask},
             {"TVA", "Valoare TVA", "-lei-", "TVA", 165, 25, d.VatMask}},
            true);
    auto* tot = footerAndTotals(b, rep, d, 48);
    b.Label(tot, "LTotal", "Total:", 98, 0, 18);
    // the total reaches left over the price column: a currency total has six decimals
    sum(tot, "TotValoare", "Valoare", 117, 0, 47, d.TotalMask);
    sum(tot, "TotTVA", "TVA", 165, 0, 25, d.VatMask);
    b.Label(tot, "LTotalPlata", "Total de plata:", 98, 6, 30);
    b.Label(tot, "LCol", "(col. 5 + col. 6)", 98, 10.5, 30);
    // Sums value and VAT together from "TVal" and ends at 141 + 49 = 190, in line with the VAT
    // total above it.
    sum(tot, "TotPlata", "TVal", 141, 6, 49, d.TotalMask);
    b.Label(tot, "LSemnFurn", "Semnatura si stampila", 0, 16, 38);
    b.Label(tot, "LSemnFurn2", "furnizorului", 0, 20.5, 38);
    transportBlock(b, tot, d.Transport, 40, 16);
    b.Label(tot, "LSemnPrimire", "Semnatura", 150, 16, 40);
    b.Label(tot, "LSemnPrimire2", "de primire", 150, 20.5, 40);
    return form;
}
}  // namespace

// Constructor and destructor are defined in this file, where TMemoryDataSource is a complete type,
// as deleting the owned sources requires.
TDocReportForm::TDocReportForm() = default;
TDocReportForm::~TDocReportForm() = default;

// Takes ownership of the source. The returned pointer stays valid when more sources are added,
// since a growing vector moves the owning pointers and not the objects they point to.
TMemoryDataSource* TDocReportForm::AddSource(std::unique_ptr<TMemoryDataSource> source)
{
    m_sources.push_back(std::move(source));
    return m_sources.back().get();
}

// Installs another way of asking the rate and returns the one in use before, so a caller can put
// it back afterwards. An empty asker brings back the standard input dialog.
TRateAsker SetInvoiceRateAsker(TRateAsker asker)
{
    TRateAsker previous = std::move(rateAsker());
    rateAsker() = std::move(asker);
    return previous;
}

TDocReportFormPtr PrintInvoice(QWidget* owner, TDatabase& db, const TSettings& settings, const QString& numberText,
                               bool includeFooter, bool inCurrency, double contor)
{
    TIssueFormOptions o;
    o.NumberText = numberText;
    o.IncludeFooter = includeFooter;
    o.InCurrency = inCurrency;
    // The rate is asked before the database is read, because the reader needs it for the currency
    // prices; Cancel ends the call without a query. When the invoice is not in currency, the rate
    // keeps its default of 1.
    if (inCurrency && !askRate(owner, o.Rate)) return nullptr;
    TIssueFormData d;
    if (!read(d, db, settings, TIssueFormKind::Invoice, contor, o)) return nullptr;
    return invoiceForm("TFactRepForm", d);
}

// Prints the ordinary invoice and hangs a receipt under its totals. The currency options keep
// their defaults, so no rate is asked here.
TDocReportFormPtr PrintInvoiceWithReceipt(QWidget*, TDatabase& db, const TSettings& settings,
                                          const QString& invoiceNumberText, const QString& receiptNumberText,
                                          bool includeFooter, double receiptNumber, double contor)
{
    TIssueFormOptions o;
    o.NumberText = invoiceNumberText;
    o.ReceiptNumberText = receiptNumberText;
    o.IncludeFooter = includeFooter;
    o.ReceiptNumber = receiptNumber;
    TIssueFormData d;
    if (!read(d, db, settings, TIssueFormKind::InvoiceWithReceipt, contor, o)) return nullptr;
    auto form = invoiceForm("TFactChRepForm", d);
    TFormBuilder b(*form);
    // Relies on invoiceForm having created the "Totals" band; the result is used without a check.
    TQRBand* tot = form->Rep.FindBand("Totals");
    // A child of the totals band, so the receipt follows directly after them. Its height of 42
    // holds the box, which ends at 41.
    receiptBlock(b, tot->AddChild("Receipt", 42), d, 0, QString(), true);
    return form;
}

// Uses the parties' title and the columns of the invoice, without a VAT column, a VAT rate or the
// line for an accompanying note's number.
TDocReportFormPtr PrintDispatchNote(QWidget*, TDatabase& db, const TSettings& settings, const QString& numberText,
                                    bool includeFooter, double contor)
{
    TIssueFormOptions o;
    o.NumberText = numberText;
    o.IncludeFooter = includeFooter;
    TIssueFormData d;
    if (!read(d, db, settings, TIssueFormKind::DispatchNote, contor, o)) return nullptr;
    auto form = newLinesForm("TAERepForm", d);
    TQuickRep& rep = form->Rep;
    TFormBuilder b(*form);
    TReportDataSource* src = rep.DataSet;
    partiesTitle(b, rep, d, "AVIZ DE INSOTIRE", "A MARFII", false, false);
    columns(b, rep, src,
            {{"NrCrt", "Nr.crt.", "", "#", 0, 11, "0"},
             {"Denumire", "Specificatia", "(produse, ambalaje, etc.)", "Denumire", 12, 84, ""},
             {"UM", "U.M.", "", "UM", 97, 9, ""},
             {"Cantitate", "Cantitate", "livrata", "Cantitate", 107, 21, "#,##0.00##"},
             {"Pret", "Pret unitar ", "(fara TVA) -lei", "Pret", 129, 27, d.PriceMask},
             {"Valoare", "Valoare", "- lei -", "TVal", 157, 33, d.ValueMask}},
            true);
    auto* tot = footerAndTotals(b, rep, d, 52);
    b.Label(tot, "L5", "5=3x4", 129, 0, 27, 4.5, false, 0, Qt::AlignRight);
    b.Label(tot, "LTotal", "Total:", 107, 5, 21);
    // Reads "TVal", the same field as the value column above, and shares its left edge and width;
    // the column and its total have to change together.
    sum(tot, "TotValoare", "TVal", 157, 5, 33, d.TotalMask);
    b.Label(tot, "LExpedierea",
            "Expedierea s-a facut în prezenta noastra la data de ___________ ora _______. "
            "Semnaturile________________________",
            0, 11, kWidth);
    b.Label(tot, "LBIGol", "B.I./C.I. seria ____ nr _________", 0, 15.5, 80);
    transportBlock(b, tot, d.Transport, 0, 21);
    return form;
}

// Prints two copies next to each other on one page, with its own bands instead of `columns`,
// because each line of the document has to appear in both halves of the same detail band.
TDocReportFormPtr PrintFiscalReceipt(QWidget*, TDatabase& db, const TSettings& settings, const QString& numberText,
                                     double contor)
{
    TIssueFormOptions o;
    o.NumberText = numberText;
    TIssueFormData d;
    if (!read(d, db, settings, TIssueFormKind::FiscalReceipt, contor, o)) return nullptr;
    auto form = newLinesForm("TCFRepForm", d);
    TQuickRep& rep = form->Rep;
    TFormBuilder b(*form);
    TReportDataSource* src = rep.DataSet;
    // The height is exact: the last row, the county, starts at 18.5 + 33.5 = 52 and ends at 56.5.
    auto* title = rep.AddBand(rbTitle, 56.5, "Title");
    auto* ch = rep.AddBand(rbColumnHeader, 5, "ColumnHeader");
    auto* det = rep.AddBand(rbDetail, 4.5, "Detail");
    auto* summary = rep.AddBand(rbSummary, 32, "Summary");
    // Two copies side by side; the second copy's items carry the suffix "_2".
    const double w = 92;
    for (int copy = 0; copy < 2; ++copy) {
        // The copies start at 0 and 98; with a width of 92 the second ends at 190, the page width,
        // and a gap of 6 is left between them.
        const double x = copy * 98;
        const QString s = copy ? QStringLiteral("_2") : QString();
        b.Label(title, "FirmDen" + s, d.Firm.Name, x, 0, w, 4.5, true);
        b.Label(title, "FirmCF" + s, "Codul de identificare fiscala " + d.Firm.FiscalCode, x, 4.5, w);
        // the address and the county take two lines when one does not hold them
        b.Label(title, "FirmAdresa" + s, "Adresa " + d.Firm.Address + " " + d.Firm.County, x, 9, w, 9)->WordWrap = true;
        // The firm's rows above end at 18, the address having two lines of 4.5 from 9. The rows
        // below are counted from here, so they move together.
        const double y = 18.5;
        b.Label(title, "Titlu" + s, "CHITANTA", x, y, w, 6, true, 12, Qt::AlignHCenter);
        b.Label(title, "Numar" + s, "Nr. " + FloatToStrFixed(d.Header.Number, 0), x, y + 6.5, 40);
        b.Label(title, "Data" + s, "Data " + DateToStr(d.Header.Date), x + 45, y + 6.5, 47);
        b.Label(title, "LSerie" + s, "Seria", x, y + 11, 9);
        b.Label(title, "LSeria" + s, d.NumberText, x + 9, y + 11, w - 9);
        b.Label(title, "LPrimit" + s, "Am primit de la:", x, y + 15.5, w);
        b.Label(title, "Nume_client" + s, d.Header.ClientName, x, y + 20, w, 4.5, true);
        b.Label(title, "ClientCF" + s, "Cod: " + d.Header.FiscalCode, x, y + 24.5, w);
        b.Label(title, "ClientSediu" + s, "Sediul: " + d.Header.Address, x, y + 29, w);
        b.Label(title, "ClientJudet" + s, "Judetul: " + d.Header.County, x, y + 33.5, w);
        b.Label(ch, "TDenumire" + s, "Denumire", x, 0, 50);
        b.Label(ch, "TUM" + s, "U.M.", x + 51, 0, 10);
        b.Right(ch, "TCantitate" + s, "Cantitate", x + 62, 0, 14);
        b.Right(ch, "TValoare" + s, "Valoare", x + 77, 0, 15);
        auto* name = det->AddDBText("Denumire" + s, src, "Denumire", x, 0, 50, 4.5);
        name->WordWrap = name->AutoStretch = true;
        // The cells of both copies are bound to the same source and differ in name and left edge
        // only, so the two halves show the same line side by side.
        det->AddDBText("UM" + s, src, "UM", x + 51, 0, 10, 4.5);
        det->AddDBText("Cantitate" + s, src, "Cantitate", x + 62, 0, 14, 4.5, "#,##0.00##")->Alignment = Qt::AlignRight;
        det->AddDBText("Valoare" + s, src, "Valoare", x + 77, 0, 15, 4.5, "#,##0.00")->Alignment = Qt::AlignRight;
        b.Label(summary, "LSuma" + s, "Suma de", x, 1, 14);
        b.Label(summary, "Suma" + s, money("#,##0.00", d.PaidSum), x + 14, 1, 25, 4.5, true);
        b.Label(summary, "LLei" + s, "lei, adica", x + 40, 1, 20);
        b.Label(summary, "Adica" + s, d.AmountWords, x, 5.5, w, 9)->WordWrap = true;
        b.Label(summary, "LReprezentand" + s, "reprezentand contributie hrana " + d.Header.Explanation, x, 15, w, 9)
            ->WordWrap = true;
        b.Label(summary, "LCasier" + s, "Casier,", x, 26, 40);
        b.Label(summary, "LPlatitor" + s, "Platitor,", x + 50, 26, 40);
    }
    return form;
}

// Lays out its own middle column instead of calling documentTitle, and passes false to
// supplierBlock to leave out account, bank and capital. The footer option stays off, and the
// totals stand directly on the summary band.
TDocReportFormPtr PrintConsumptionVoucher(QWidget*, TDatabase& db, const TSettings& settings,
                                          const QString& numberText, bool showNumber, double contor)
{
    TIssueFormOptions o;
    o.NumberText = numberText;
    o.ShowNumber = showNumber;
    TIssueFormData d;
    if (!read(d, db, settings, TIssueFormKind::ConsumptionVoucher, contor, o)) return nullptr;
    auto form = newLinesForm("TBMCRepForm", d);
    TQuickRep& rep = form->Rep;
    TFormBuilder b(*form);
    TReportDataSource* src = rep.DataSet;
    auto* title = rep.AddBand(rbTitle, 50, "Title");
    supplierBlock(b, title, d.Firm, 0, 0, kSupplierWidth, false);
    // The title in two lines, as the invoice's: on one it is wider than its column.
    const double x = kTitleLeft, w = kTitleWidth;
    b.Label(title, "Titlu", "BON CONSUM", x, 0, w, 6, true, 11, Qt::AlignHCenter);
    b.Label(title, "Titlu2", "MATERIALE", x, 6, w, 6, true, 11, Qt::AlignHCenter);
    b.Label(title, "Numar", "Nr. " + FloatToStrFixed(d.Header.Number, 0), x, 13, w);
    b.Label(title, "Data", "data " + DateToStr(d.Header.Date), x, 17.5, w);
    b.Label(title, "LExplicatie", "Explicatie", x, 22, 20);
    // Takes the text from the data that was read, not from the `numberText` argument, because the
    // reader decides with ShowNumber whether it is printed.
    b.Label(title, "ExplicatieLbl", d.NumberText, x, 26.5, w, 9)->WordWrap = true;
    buyerBlock(b, title, d.Header, kBuyerLeft, 0, kBuyerWidth);
    b.Label(title, "CodPredator", "COD PREDATOR:____________________", 0, 40, 90);
    b.Label(title, "CodPrimitor", "COD PRIMITOR:_____________________", 100, 40, 90);
    columns(b, rep, src,
            {{"NrCrt", "Nr.crt.", "", "#", 0, 11, "0"},
             {"Denumire", "Specificatia", "(produse, ambalaje, etc.)", "Denumire", 12, 66, ""},
             {"UM", "U.M.", "", "UM", 79, 9, ""},
             {"Cantitate", "Cantitate", "livrata", "Cantitate", 89, 21, "#,##0.00##"},
             {"Pret", "Pret unitar ", "(fara TVA) -lei", "Pret", 111, 24, d.PriceMask},
             {"Valoare", "Valoare", "- lei -", "Valoare", 136, 26, d.ValueMask},
             {"Observatii", "Observatii", "", "#", 163, 27, ""}},
            true);
    auto* tot = rep.AddBand(rbSummary, 20, "Summary");
    b.Label(tot, "LTotal", "TOTAL:", 89, 1, 21);
    sum(tot, "TotValoare", "Valoare", 136, 1, 26, d.TotalMask);
    b.Label(tot, "LSemnatura", "Semnatura:", 0, 8, 30);
    b.Label(tot, "LPredator", "PREDATOR:", 40, 8, 40);
    b.Label(tot, "LPrimitor", "PRIMITOR:", 120, 8, 40);
    return form;
}

// Prints a receipt for the payments of one date. It has no lines, so it uses newForm without a
// data set, and both copies stand entirely on the title band.
TDocReportFormPtr PrintPaymentReceipt(QWidget*, TDatabase& db, const TSettings& settings, const QDate& paymentDate,
                                      double receiptNumber, double contor)
{
    TIssueFormOptions o;
    o.PaymentDate = paymentDate;
    o.ReceiptNumber = receiptNumber;
    TIssueFormData d;
    if (!read(d, db, settings, TIssueFormKind::PaymentReceipt, contor, o)) return nullptr;
    auto form = newForm("TChRepForm");
    TQuickRep& rep = form->Rep;
    TFormBuilder b(*form);
    // Two copies, one above the other; the second copy's items carry the suffix "_2".
    auto* title = rep.AddBand(rbTitle, 160, "Title");
    for (int copy = 0; copy < 2; ++copy) {
        // The second copy starts 85 lower. Its receipt box ends at 85 + 30 + 41 = 156, inside the
        // band's 160; the first one ends at 71.
        const double y = copy * 85;
        // The firm's items are told apart by the prefixes "F" and "F2" instead of the suffix. The
        // short block ends at y + 28, which leaves room for the receipt at y + 30.
        supplierBlock(b, title, d.Firm, 0, y, 120, false, copy ? "F2" : "F");
        receiptBlock(b, title, d, y + 30, copy ? QStringLiteral("_2") : QString(), false);
    }
    return form;
}
