/*
 * Builds the invoice and the dispatch note as reports of bare values, positioned by a layout file,
 * and runs their printing and layout editing. Both kinds share one builder, which loads the
 * document into memory sources and fills the header, detail and footer bands with items that know
 * their layout keys. Item positions are applied only when the report runs, so the layout file has
 * to be open at that moment; a session object keeps it open around each print or edit. Printing
 * takes paper, margins and band heights from the file before the run and stores them again
 * afterwards.
 */
#include "printing/preprinted_forms.h"

#include "printing/issue_form_data.h"
#include "controls/layout_editor.h"
#include "controls/layout_ini.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "frame/default_dlg.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/db_errors.h"
#include "platform/report/report_data.h"

namespace {

// Keeps two decimals whatever the settings say about lei decimals. The VAT amounts and the
// dispatch note's total use it.
const QString kFixedVatMask = QStringLiteral("#,##0.00");

// The design of both forms on A4 (millimetres within each band); the layout file moves them.
struct TDesign {
    // The item's name on the form and the source field it prints, then its default place, then the
    // layout file keys for left, top and width.
    const char* name;
    const char* field;
    double left, top, width;
    const char* leftKey;
    const char* topKey;
    const char* widthKey;
};

// Creates a bound text at its design position and ties it to its three keys within `section`. The
// height is the same for every such item.
TQRIniDBText* dbText(TQRBand* band, const QString& section, TReportDataSource* ds, const TDesign& d,
                     const QString& mask = QString())
{
    auto* t = AddIniDBText(band, d.name, section, ds, d.field, d.left, d.top, d.width, 4.5, mask);
    SetIniTopics(t, d.leftKey, d.topKey, d.widthKey);
    return t;
}

void rightAligned(TQRPrintable* item)
{
    item->Alignment = Qt::AlignRight;
}

// The header: the own firm, the client and the document.
void headerItems(TQRBand* band, bool invoice, TReportDataSource* fact, TReportDataSource* firm,
                 TReportDataSource* lines)
{
    // The firm and the client blocks share key names such as "Firma_stinga"; only the section
    // tells them apart, so each item must be created with the section of its own block.
    const QString firmSection = QStringLiteral("Antet firma");
    const TDesign firmItems[] = {
        {"Nume_Firma", "Denumire", 0, 10, 80, "Firma_stinga", "Firma_sus", "Firma_ext"},
        {"ORC_Firma", "ORC", 0, 15, 80, "ORC_stinga", "ORC_sus", "ORC_ext"},
        {invoice ? "Cod_Fiscal_Firma" : "Cod_fiscal_firma", "Cod fiscal", 0, 20, 80, "CF_stinga", "CF_sus", "CF_ext"},
        {"Adresa_Firma", "Adresa", 0, 25, 80, "Adr_stinga", "Adr_sus", "Adr_ext"},
        {"Judet_Firma", "Judet", 0, 30, 80, "Jud_stinga", "Jud_sus", "Jud_ext"},
        {"Cont_Firma", "Cont", 0, 35, 80, "Cont_stinga", "Cont_sus", "Cont_ext"},
        {"Banca_Firma", "Banca", 0, 40, 80, "Banca_stinga", "Banca_sus", "Banca_ext"},
    };
    for (const TDesign& d : firmItems)
        dbText(band, firmSection, firm, d);
    if (invoice)
        dbText(band, firmSection, firm,
               {"Capital_Social_Firma", "Capital_text", 0, 45, 80, "Capital_stinga", "Capital_sus", "Capital_ext"});

    const QString clientSection = QStringLiteral("Antet client");
    const TDesign clientItems[] = {
        {"Nume_Client", "Nume_client", 112, 10, 80, "Firma_stinga", "Firma_sus", "Firma_ext"},
        {"Cod_Fiscal_Client", "Cod_fiscal", 112, 20, 80, "CF_stinga", "CF_sus", "CF_ext"},
        {invoice ? "Adresa_Client" : "Adresa_client", "Adresa", 112, 25, 80, "Adr_stinga", "Adr_sus", "Adr_ext"},
        {"Judet_Client", "Judetul", 112, 30, 80, "Jud_stinga", "Jud_sus", "Jud_ext"},
        {"Cont_Client", "Cont_bancar", 112, 35, 80, "Cont_stinga", "Cont_sus", "Cont_ext"},
        {"Banca_Client", "Banca", 112, 40, 80, "Banca_stinga", "Banca_sus", "Banca_ext"},
    };
    for (const TDesign& d : clientItems)
        dbText(band, clientSection, fact, d);
    // Unlike the other client items, this one has keys that differ from the firm's:
    // "ORC_Client_stinga" against "ORC_stinga".
    if (invoice)
        dbText(band, clientSection, fact,
               {"ORC_Client", "ORC", 112, 15, 80, "ORC_Client_stinga", "ORC_Client_sus", "ORC_Client_ext"});

    const QString docSection = invoice ? QStringLiteral("Antet factura") : QStringLiteral("Antet aviz");
    dbText(band, docSection, fact,
           {invoice ? "Numar_Factura" : "Numar_Aviz", "Numar", 80, 60, 30, "Numar_stinga", "Numar_sus", "Numar_ext"});
    // "Data_latime": the key earlier files hold for the date's width.
    dbText(band, docSection, fact,
           {invoice ? "Data_Factura" : "Data_Aviz", "Data", 112, 60, 30, "Data_stinga", "Data_sus", "Data_latime"});
    // The rate is read from the line source because it is stored with each line; the document
    // source has no such field.
    if (invoice)
        dbText(band, docSection, lines,
               {"Cota_TVA", "DummyTVA", 150, 60, 20, "CotaTVA_stinga", "CotaTVA_sus", "CotaTVA_ext"});
}

// One line per article and sale price.
void detailItems(TQRBand* band, bool invoice, TReportDataSource* lines, const TIssueFormData& d)
{
    const QString section = invoice ? QStringLiteral("Pozitie factura") : QStringLiteral("Pozitie aviz");
    // The running number is counted by the report as the lines print; it is not a field of the
    // source.
    auto* nr = AddIniExpr(band, "Numar_curent", section, "COUNT", 0, 0, 8, 4.5);
    SetIniTopics(nr, "Contor_stinga", "Contor_sus", "Contor_ext");
    rightAligned(nr);
    dbText(band, section, lines, {"Denumire_produs", "ExtDen", 10, 0, 75, "Den_stinga", "Den_sus", "Den_ext"});
    dbText(band, section, lines,
           {invoice ? "Unitate_masura" : "Unitate_Masura", "UM", 86, 0, 12, "UM_stinga", "UM_sus", "UM_ext"});
    rightAligned(dbText(band, section, lines,
                        {"Cantitate", "Cantitate", 99, 0, 20, "Cant_stinga", "Cant_sus", "Cant_ext"}));
    // "Pret_stings": the key earlier files hold for the price's left.
    rightAligned(dbText(band, section, lines,
                        {"Pret", "Pret_vinzare", 120, 0, 24, "Pret_stings", "Pret_sus", "Pret_ext"}, d.PriceMask));
    rightAligned(dbText(band, section, lines,
                        {"Valoare", "Valoare", 145, 0, 26, "Val_stinga", "Val_sus", "Val_ext"}, d.ValueMask));
    // Only the invoice has a VAT column; the dispatch note's lines end with the value.
    if (invoice)
        rightAligned(
            dbText(band, section, lines, {"TVA", "TVA", 172, 0, 22, "TVA_stinga", "TVA_sus", "TVA_ext"}, kFixedVatMask));
}

// Builds the three layout keys from one stem: "Sum" gives "Sum_stinga", "Sum_sus" and "Sum_ext".
// The expression names its source, so "FctLines" must match the name given in buildForm.
TQRIniExpr* total(TQRBand* band, const QString& section, const char* name, const QString& expr, double left,
                  double top, double width, const QString& key, const QString& mask)
{
    auto* e = AddIniExpr(band, name, section, expr, left, top, width, 4.5, mask);
    SetIniTopics(e, key + "_stinga", key + "_sus", key + "_ext");
    rightAligned(e);
    return e;
}

// The label is created and keyed even when transport data is not included; it is then only
// disabled, so the form has the same items either way.
TQRIniLabel* transportLabel(TQRBand* band, const char* name, const QString& key, double left, double top,
                            double width, const QString& caption, bool include)
{
    auto* l = AddIniLabel(band, name, LayoutSection::InvoiceFooter, left, top, width, 4.5);
    SetIniTopics(l, key + "_stinga", key + "_sus", key + "_ext");
    l->Caption = caption;
    l->Enabled = include;
    return l;
}

// The totals are the document's: they print on its last sheet only, once every line has
// printed; the sheets before leave their boxes empty rather than show a part as the total.
void onLastSheetOnly(TQRPrintable* item, TReportDataSource* lines)
{
    // Wraps the handler already set on the item: the capture copies it before the assignment
    // replaces it. The earlier handler runs first, and this one can only turn printing off. With
    // 40 lines and 25 on the first sheet, the source is not at its end when that sheet's footer
    // prints, so the total is held back until the second.
    item->BeforePrint = [lines, before = item->BeforePrint](TQRPrintable& self, QString& text, bool& print) {
        if (before)
            before(self, text, print);
        if (!lines->Eof())
            print = false;
    };
}

// The page footer: totals, and on the invoice the delegate and transport.
void footerItems(TQRBand* band, bool invoice, const TIssueFormData& d, TReportDataSource* lines)
{
    // The dispatch note has a single total, summed over TVal, and none of the delegate or
    // transport labels.
    if (!invoice) {
        onLastSheetOnly(total(band, LayoutSection::DispatchFooter, "Total_document", "SUM(FctLines.TVal)", 145, 5,
                              26, "Sum", kFixedVatMask),
                        lines);
        return;
    }
    const QString s = LayoutSection::InvoiceFooter;
    onLastSheetOnly(total(band, s, "Total_Valoare", "SUM(FctLines.Valoare)", 145, 5, 26, "SVal", d.TotalMask), lines);
    onLastSheetOnly(total(band, s, "Total_TVA", "SUM(FctLines.TVA)", 172, 5, 22, "STVA", kFixedVatMask), lines);
    auto* excise = total(band, s, "Total_Accize", "SUM(FctLines.Acciza)", 145, 11, 26, "Acciza", d.TotalMask);
    // Set before onLastSheetOnly wraps it. In the reverse order this assignment would overwrite
    // the last-sheet test.
    excise->BeforePrint = [](TQRPrintable&, QString& text, bool& print) {
        if (text == "0")
            print = false;
    };
    onLastSheetOnly(excise, lines);
    onLastSheetOnly(total(band, s, "Total_Factura", "SUM(FctLines.TVal)", 145, 17, 49, "Sum", d.TotalMask), lines);
    const TTransportData& t = d.Transport;
    transportLabel(band, "Nume_Delegat", "NumeDelegat", 0, 5, 60, t.Name, t.Include);
    transportLabel(band, "Serie_BI", "SerBI", 0, 11, 20, t.CardSeries, t.Include);
    transportLabel(band, "Numar_BI", "NrBI", 22, 11, 38, t.CardNumber, t.Include);
    transportLabel(band, "Mijloc_transport", "MijTransport", 0, 17, 60, t.Means, t.Include);
    transportLabel(band, "Data_Expeditie", "DataExpeditie", 0, 23, 40, t.Date, t.Include);
}

// Assembles the report from data already read, without touching the database or the layout file.
// The sources belong to the form, so the raw pointers held by the items and handlers stay valid as
// long as the form does.
TDocReportFormPtr buildForm(TPreFormKind kind, const TIssueFormData& d, bool withFooter)
{
    const bool invoice = kind == TPreFormKind::Invoice;
    auto form = std::make_unique<TDocReportForm>();
    form->FormName = invoice ? QStringLiteral("TPreFactRepForm") : QStringLiteral("TPreAERepForm");
    TQuickRep& rep = form->Rep;
    rep.Name = form->FormName;
    // Lets the form run with no lines at all, as when it is built without data for the editor.
    rep.PrintIfEmpty = true;

    auto* fact = form->AddSource(std::make_unique<TMemoryDataSource>(
        "QFact", QStringList{"Contor", "Numar", "Data", "Client", "Nume_client", "Adresa", "Cod_fiscal", "ORC",
                             "Cont_bancar", "Banca", "Judetul"}));
    auto* firm = form->AddSource(std::make_unique<TMemoryDataSource>(
        "Firm", QStringList{"Denumire", "ORC", "Cod fiscal", "Adresa", "Judet", "Cont", "Banca", "Capital_text"}));
    // The total expressions refer to this source as "FctLines" and the detail items to its fields
    // by name, so renaming either here means changing them there too.
    auto* lines = form->AddSource(std::make_unique<TMemoryDataSource>(
        "FctLines", QStringList{"Cod_articol", "Pret_vinzare", "TVA", "Cantitate", "Acciza", "Den", "Descriere",
                                "UM", "DummyTVA", "Valoare", "TVal", "ExtDen"}));
    // Without a header all three sources stay empty. The values appended below must follow the
    // field order declared above, as nothing else links a value to its field.
    if (d.Header.Found) {
        const TIssueFormHeader& h = d.Header;
        fact->Append({h.Contor, h.Number, h.Date, h.Client, h.ClientName, h.Address, h.FiscalCode, h.ORC,
                      h.BankAccount, h.Bank, h.County});
        const TFirmBlock& f = d.Firm;
        firm->Append({f.Name, f.ORC, f.FiscalCode, f.Address, f.County, f.Account, f.Bank, f.CapitalText});
        // The name is stored twice, as Den and as ExtDen; the detail band prints ExtDen. Descriere
        // is left empty.
        for (const TIssueFormLine& l : d.Lines)
            lines->Append({l.Article, l.Price, l.LineVAT, l.Quantity, l.Excise, l.Name, QString(), l.UM, l.VatRate,
                           l.Value, l.Total, l.Name});
    }
    // The lines drive the detail band, one band per record; the document and the firm are added as
    // further sources for the header.
    rep.DataSet = lines;
    rep.AddDataSource(fact);
    rep.AddDataSource(firm);

    headerItems(rep.AddBand(rbPageHeader, 95, "Antet"), invoice, fact, firm, lines);
    detailItems(rep.AddBand(rbDetail, 5, "Pozitii"), invoice, lines, d);
    footerItems(rep.AddBand(rbPageFooter, 50, "Baza"), invoice, d, lines);
    auto* summary = rep.AddBand(rbSummary, 10, "Subsol");
    auto* memo = summary->AddMemo("Memo", d.Footer, 0, 2, 194, 5);
    memo->AutoStretch = true;
    // Without the footer the memo and its band shrink to zero height, so the summary takes no
    // space after the last line.
    if (!withFooter) {
        memo->Height = 0;
        memo->Enabled = false;
        summary->Height = 0;
    }
    // Each run places the items from the open layout file, once the paper and margins of
    // the print are known.
    rep.BeforePrint = [](TQuickRep& r) { ApplyLayoutIni(r); };
    return form;
}

// Layout heights are read and written as whole millimetres, so 95.4 becomes 95.
int roundedMm(double v)
{
    return int(RoundDecimals(v, 0));
}

// A failed write takes precedence over `extra`, so at most one message appears; with both texts
// empty nothing is shown.
void showLayoutError(const QString& extra)
{
    QString text = LayoutWriteError();
    if (text.isEmpty())
        text = extra;
    if (!text.isEmpty())
        MessageDlg(text, mtWarning, mbOK);
}

// The layout file of a form open for the length of a print or an edit.
class TLayoutSession {
public:
    // Finding or copying the file may fail; that message is kept in m_placeError until Report is
    // called, and the session goes on.
    explicit TLayoutSession(TPreFormKind kind)
    {
        OpenLayoutIni(PreprintedLayoutPath(kind == TPreFormKind::Invoice ? kInvoiceLayoutFile : kDispatchLayoutFile,
                                           &m_placeError),
                      0, 0);
    }
    // Closes the layout file on every way out, including the early returns of a cancelled print.
    ~TLayoutSession() { CloseLayoutIni(); }
    // Shows the first write that failed, if any.
    void Report() const { showLayoutError(m_placeError); }

private:
    QString m_placeError;
};

// The band heights the file gives: the header's, and the invoice's footer (the dispatch
// note's footer takes its height from its total's section as the items are placed).
void bandHeightsFromLayout(TQuickRep& rep, bool invoice)
{
    using namespace LayoutSection;
    // The height the band already has is the default, so a file without the key leaves the
    // designed 95 mm for the header, and 50 mm for the invoice's footer below.
    TQRBand* header = rep.Band(rbPageHeader);
    header->Height = ReadLayoutInteger(Header, "Inaltime", roundedMm(header->Height));
    if (invoice) {
        TQRBand* footer = rep.Band(rbPageFooter);
        footer->Height = ReadLayoutInteger(InvoiceFooter, "Inaltime", roundedMm(footer->Height));
    }
}

// The order of steps matters here: open the layout file, load the print settings from it, run the
// dialog, build the form, print, write the settings back, report a failed write. Answers true only
// when ApplyPrintSettings does.
bool printPreprinted(TPreFormKind kind, QWidget* owner, TDatabase& db, const TSettings& settings, double contor,
                     bool withDescription, bool withFooter)
{
    const bool invoice = kind == TPreFormKind::Invoice;
    // Declared before the form so that it is destroyed after it: the report reads the open layout
    // file each time it runs.
    TLayoutSession session(kind);

    using namespace LayoutSection;
    // the layout file's paper and margins (kept in that file) and the portrait hold for this print
    const TPrintPresetScope presets(true);
    PrintPaperSize = 5;
    // These globals are filled before the dialog runs, so it starts from the stationery's own
    // margins. The numbers are the defaults for keys the file lacks.
    PrintTopMargin = ReadLayoutInteger(Margins, "Sus", 10);
    PrintLeftMargin = ReadLayoutInteger(Margins, "Stinga", 8);
    PrintRightMargin = ReadLayoutInteger(Margins, "Dreapta", 8);
    PrintBottomMargin = ReadLayoutInteger(Margins, "Jos", 10);
    PrintPaperSize = ReadLayoutInteger(Page, "Format", 9);
    PrintOrientation = 0;
    // Cancelling leaves the layout file's settings as they were, since the writes come only after
    // a print; a problem placing the file is still reported.
    if (!ExecutePrintDialog(owner)) {
        session.Report();
        return false;
    }

    TDocReportFormPtr form = CreatePreprintedForm(kind, &db, settings, contor, withDescription, withFooter);
    if (!form) {
        session.Report();
        return false;
    }
    TQuickRep& rep = form->Rep;
    // The heights are set before the report runs.
    bandHeightsFromLayout(rep, invoice);

    // The result is kept rather than returned at once, because the settings are written back
    // whether or not the form was shown.
    const bool shown = ApplyPrintSettings(rep, owner);

    // Writes the current globals, not the values read earlier, so whatever was chosen in between
    // is what the next print starts from.
    WriteLayoutInteger(Margins, "Sus", PrintTopMargin);
    WriteLayoutInteger(Margins, "Stinga", PrintLeftMargin);
    WriteLayoutInteger(Margins, "Dreapta", PrintRightMargin);
    WriteLayoutInteger(Margins, "Jos", PrintBottomMargin);
    WriteLayoutInteger(Page, "Format", PrintPaperSize);
    // Taken from the band after the run, so a height changed while the items were placed is the
    // one stored.
    WriteLayoutInteger(Header, "Inaltime", roundedMm(rep.Band(rbPageHeader)->Height));
    if (invoice)
        WriteLayoutInteger(InvoiceFooter, "Inaltime", roundedMm(rep.Band(rbPageFooter)->Height));
    // Comes after the last write so that it can report a failure of any of them.
    session.Report();
    return shown;
}

// Opens the same form without a document and lets the user move its items. It sets the page
// directly on the report and leaves the global print settings alone.
bool editLayout(TPreFormKind kind, QWidget* owner, const TSettings& settings)
{
    using namespace LayoutSection;
    const bool invoice = kind == TPreFormKind::Invoice;
    TLayoutSession session(kind);
    // With no database and a negative `contor` nothing is read, so the one path that returns
    // nullptr cannot be taken and the result needs no check.
    TDocReportFormPtr form = CreatePreprintedForm(kind, nullptr, settings, -1, false, false);
    TQuickRep& rep = form->Rep;
    // The page as the print lays it out, so the rows show the tops the print uses.
    const TPaperSize& paper = PaperSizeByNumber(ReadLayoutInteger(Page, "Format", 9));
    // A paper without both dimensions is ignored, and the report keeps the page size it was
    // created with.
    if (paper.Width > 0 && paper.Height > 0) {
        rep.Page.PaperSize = QSizeF(paper.Width, paper.Height);
        rep.Page.PaperSizeNumber = paper.Number;
    }
    rep.Page.TopMargin = ReadLayoutInteger(Margins, "Sus", 10);
    rep.Page.LeftMargin = ReadLayoutInteger(Margins, "Stinga", 8);
    rep.Page.RightMargin = ReadLayoutInteger(Margins, "Dreapta", 8);
    rep.Page.BottomMargin = ReadLayoutInteger(Margins, "Jos", 10);
    bandHeightsFromLayout(rep, invoice);
    // The editor gets the footer section of this form kind, as the invoice and the dispatch note
    // keep their footers under different section names.
    const bool saved = EditLayoutIni(owner, &rep, invoice ? InvoiceFooter : DispatchFooter);
    session.Report();
    return saved;
}

}  // namespace

// Evaluated on each call, so a private folder set up later is used from the next opening on.
QString LayoutFolder()
{
    return PrivateDir.isEmpty() ? ProgramDataDir() + "BNV_PRIV/" : PrivateDir;
}

QString PreprintedLayoutPath(const QString& name, QString* error)
{
    return LayoutFilePath(LayoutFolder(), ProgramDir(), name, error);
}

// Reads the document when there is one, otherwise prepares empty data, and passes either to
// buildForm. The layout file is not needed yet.
TDocReportFormPtr CreatePreprintedForm(TPreFormKind kind, TDatabase* db, const TSettings& settings, double contor,
                                       bool withDescription, bool withFooter)
{
    TIssueFormData d;
    const TIssueFormKind dataKind =
        kind == TPreFormKind::Invoice ? TIssueFormKind::PrePrintedInvoice : TIssueFormKind::PrePrintedDispatchNote;
    // Zero counts as a document number; only a negative `contor` or a missing database gives the
    // empty form.
    if (db && contor >= 0) {
        TIssueFormOptions o;
        o.WithDescription = withDescription;
        o.IncludeFooter = withFooter;
        try {
            // A database error is shown here and turned into nullptr, so callers only have to stop
            // and need no message of their own. Other exceptions pass through.
            d = ReadIssueFormData(*db, settings, dataKind, contor, o);
        } catch (const EDatabaseError& e) {
            MessageDlg(FormReadErrorText(e), mtError, mbOK);
            return nullptr;
        }
    } else {
        d.Kind = dataKind;
        // The reader does not run on this path, so the masks the items need are set here. Price,
        // value and total then share one mask built from the lei decimals setting.
        d.PriceMask = d.ValueMask = d.TotalMask = LeiMask(QStringLiteral("#,##0."), settings.LeiDecimals);
        d.VatMask = kFixedVatMask;
    }
    return buildForm(kind, d, withFooter);
}

bool PrintPreFactura(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, bool withDescription,
                     bool withFooter)
{
    return printPreprinted(TPreFormKind::Invoice, owner, db, settings, contor, withDescription, withFooter);
}

bool PrintPreAviz(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, bool withDescription,
                  bool withFooter)
{
    return printPreprinted(TPreFormKind::DispatchNote, owner, db, settings, contor, withDescription, withFooter);
}

bool EditFacturaLayout(QWidget* owner, const TSettings& settings)
{
    return editLayout(TPreFormKind::Invoice, owner, settings);
}

bool EditAvizLayout(QWidget* owner, const TSettings& settings)
{
    return editLayout(TPreFormKind::DispatchNote, owner, settings);
}

// Registers the function that opens the right editor for a layout file name.
void InstallLayoutEditors(const TSettings& settings)
{
    // The launcher keeps this pointer, not a copy: `settings` must outlive it, and later changes
    // to the settings are seen when an editor opens.
    const TSettings* s = &settings;
    SetLayoutEditorLauncher([s](QWidget* owner, const QString& layoutFile) {
        // The name is compared without regard to case, so "factura.ini" opens the invoice editor.
        // Every other name opens the dispatch note's.
        if (layoutFile.compare(kInvoiceLayoutFile, Qt::CaseInsensitive) == 0)
            EditFacturaLayout(owner, *s);
        else
            EditAvizLayout(owner, *s);
    });
}
