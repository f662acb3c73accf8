/*
 * Runs the supplier payment windows for lei and for foreign currency, from the menu call to the
 * reports. An opener proposes a period, runs the opening dialog and creates the form, whose
 * constructor sets up captions, columns and key lists by kind before openWindow is called. After
 * that the overrides check the current payment row, report changed payments and start the reports,
 * passing the work on to the model. The dialog choices are kept in one static state per kind, and
 * two global pointers tell whether a window is already open.
 */
#include "commerce/supplier_payments_form.h"

#include "commerce/pay_window_parts.h"
#include "commerce/payment_reports.h"
#include "catalogs/single_window.h"
#include "controls/date_edit.h"
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "frame/window_guard.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// One pointer per kind lets the lei and the currency window be open together, while a second
// request for the same kind finds the existing one.
QPointer<QWidget> FurnPayForm;
QPointer<QWidget> FurnPayUSDForm;

namespace {
// Keeps an empty date field apart from a real date, so that the payment check can refuse the
// missing value.
std::optional<QDate> optDate(const TField& f)
{
    if (f.IsNull()) return std::nullopt;
    return f.AsDate();
}
}  // namespace

TFPayHooks& DefaultFPayHooks()
{
    // Built on the first call and then shared. The reference is writable, so a hook assigned
    // through it is what later callers get.
    static TFPayHooks hooks = [] {
        TFPayHooks h;
        h.AllSuppliersReport = [](QWidget* owner, const TSupplierPayables& p) {
            RunFurnFactReport(owner, p.Items(), p.Period().From, p.Period().To);
        };
        h.SupplierReport = [](QWidget* owner, const TSupplierPayables& p, const QString& supplier) {
            RunFurnFact1Report(owner, p.Items(), supplier, p.Period().From, p.Period().To);
        };
        // Unlike the other hooks, this one takes its dates from the caller and not from the period
        // the table was built for.
        h.SupplierPeriodReport = [](QWidget* owner, const TSupplierPayables& p, const QString& supplier, const QDate& from,
                                    const QDate& to) { RunFurnFact2Report(owner, p.Items(), supplier, from, to); };
        h.CurrencyReport = [](QWidget* owner, const TSupplierPayables& p) {
            RunFurnFactValReport(owner, p.Items(), p.Period().From, p.Period().To);
        };
        return h;
    }();
    return hooks;
}

// ---- TSelFPayDateDlg

TSelFPayDateDlg::TSelFPayDateDlg(QWidget* owner, TPayablesKind kind) : QDialog(owner)
{
    const bool lei = kind == TPayablesKind::Lei;
    setObjectName(lei ? "SelFPayDateDlg" : "SelFPayUSDateDlg");
    setWindowTitle(lei ? PayablesMsg::SelectCaptionLei : PayablesMsg::SelectCaptionCurrency);
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddPayIssuedRow(this, grid, FromEdit, ToEdit);
    ViewAllCB = new QCheckBox("&Afiseaza numai facturile neachitate", this);
    ViewAllCB->setObjectName("ViewAllCB");
    ViewAllCB->setChecked(true);
    grid->addWidget(ViewAllCB, 1, 0, 1, 4);
    // The box is created for lei alone; in the currency dialog EquivCB stays null, which is why
    // Show and State test it first.
    if (lei) {
        EquivCB = new QCheckBox("Include echivalentele în lei al facturilor în valuta", this);
        EquivCB->setObjectName("EquivCB");
        grid->addWidget(EquivCB, 2, 0, 1, 4);
    }
    root->addLayout(grid);
    AddPayDialogButtons(this, OKBtn, CancelBtn, root);
}

void TSelFPayDateDlg::Show(const TFPayDialogState& s)
{
    FromEdit->SetValue(s.From);
    ToEdit->SetValue(s.To);
    ViewAllCB->setChecked(s.OnlyUnpaid);
    if (EquivCB) EquivCB->setChecked(s.IncludeEquivalents);
}

TFPayDialogState TSelFPayDateDlg::State() const
{
    TFPayDialogState s;
    s.From = FromEdit->Value();
    s.To = ToEdit->Value();
    s.OnlyUnpaid = ViewAllCB->isChecked();
    // Without the box the answer is false, so a currency dialog cannot ask for equivalents.
    s.IncludeEquivalents = EquivCB && EquivCB->isChecked();
    return s;
}

// The dates are committed in turn, and a failure in the first leaves the second untried, so one
// wrong text is dealt with at a time.
void TSelFPayDateDlg::accept()
{
    // A text that is not a date keeps the dialog open (the edit says why).
    if (!FromEdit->Commit() || !ToEdit->Commit()) return;
    QDialog::accept();
}

bool ExecuteSelFPayDate(QWidget* owner, TFPayDialogState& state)
{
    TSelFPayDateDlg dlg(owner, TPayablesKind::Lei);
    return ExecutePayDialog(dlg, state, CheckPayablesPeriod);
}

bool ExecuteSelFPayUSDate(QWidget* owner, TFPayDialogState& state)
{
    TSelFPayUSDateDlg dlg(owner);
    // Cleared before the dialog runs, since the user has no box there to switch the flag off.
    state.IncludeEquivalents = false;
    return ExecutePayDialog(dlg, state, CheckPayablesPeriod);
}

// ---- TSelPayDateDlg2

TSelPayDateDlg2::TSelPayDateDlg2(QWidget* owner, const QDate& today)
    : TSelPayDateDlg1(owner, today, "SelPayDateDlg2", PayablesMsg::PeriodCaption, "Neachitari din")
{
}

// ---- TSupplierPayForm

TSupplierPayForm::TSupplierPayForm(QWidget* parent, TDatabase& db, const TSettings& settings, TPayablesKind kind,
                                   const QDate& today, const QString& privateDir, const TPayablesPeriod& period)
    : TPayWindowOf(parent, today, privateDir + (kind == TPayablesKind::Lei ? "pacitari.cfg" : "acitariVal.cfg"),
                   privateDir + (kind == TPayablesKind::Lei ? "pactneacit.cfg" : "actneacitVal.cfg"), period, db,
                   settings, kind, today)
{
    // The kind also chose the two cfg file names passed to the base class. They differ between lei
    // and currency, so the windows do not write over each other's files.
    const bool lei = kind == TPayablesKind::Lei;
    // The dialog gets the date the window was created with, so a window left open past midnight
    // goes on using the earlier day.
    AskPeriod = [this](QWidget* owner, QDate& from, QDate& to) { return TSelPayDateDlg2(owner, m_today).Ask(from, to); };
    // The supplier query names its parameter :NoSupplier, and openWindow below receives the value
    // under the same name; the two spellings must stay equal.
    TSupplierPayables& service = m_model.Service();
    // One key each: Alt+F, N and A.
    buildWindow(db, {lei ? "FurnPayForm" : "FurnPayUSDForm", lei ? PayablesMsg::CaptionLei : PayablesMsg::CaptionCurrency,
                     "Suppliers", service.Items().PartnersSql(":NoSupplier"), service.Items().Table(), "Pay",
                     service.Items().Ledger().Payments, "FurnGrid", " &Furnizori cu facturi neachitate:",
                     " Facturi &neachitate:", lei ? " &Achitari în lei:" : " &Achitari în valuta:", "&Listeaza",
                     lei ? "&Rest Per Furnizor" : "", lei ? "Rest In &Perioada" : ""});
    if (!lei) {
        // The currency is shown through a calculated copy, which the user can read but not edit.
        // The real Valuta field ties a payment to its document row and is listed below as a column
        // flagged false.
        Pay.AddCalcField("ValutaRO", ftString, 3);
        Pay.OnCalcFields = [](TDataSet& d) { d.FieldByName("ValutaRO").SetAsString(d.FieldByName("Valuta").AsString()); };
    }

    AddPayGridColumns(FurnGrid, {{"Nume_furnizor", "Nume furnizor"}});
    std::vector<TPayGridColumn> docCols{{"Data", ""}, {"Tip", ""}, {"Numar", ""}};
    if (!lei) docCols.push_back({"Valuta", ""});
    docCols.insert(docCols.end(), {{"TVal", "Valoare"}, {"TPVal", "Achitat"}, {"TDiff", "Ramas de plata"}});
    AddPayGridColumns(FGrid, docCols);
    std::vector<TPayGridColumn> payCols{{"Data_platii", "Data platii"}, {"Suma", ""}};
    if (!lei) payCols.push_back({"ValutaRO", "Valuta"});
    payCols.insert(payCols.end(), {{"Comentariu", ""}, {"Cont_contabil", "Cont contabil"}, {"Cod_furn", "", false},
                                   {"Contor_document", "", false}});
    // The fields flagged false are the keys of the payment row. The row number is called Nrcrt in
    // the lei ledger and NrCtr in the currency one, so the names cannot be shared.
    if (lei) payCols.push_back({"Nrcrt", "", false});
    else payCols.insert(payCols.end(), {{"Valuta", "", false}, {"NrCtr", "", false}});
    AddPayGridColumns(PGrid, payCols);

    setWindowTitle(PayablesMsg::WindowCaption(period.From, period.To));
    // Set before openWindow, so that status texts sent by the service from there on reach the
    // status line.
    service.OnStatus = [](const QString& s) { PostStatusText(s); };
    // A lei document is identified by supplier and Contor; in currency Valuta joins them, because
    // one document can have several rows. With lines in EUR and USD it has two, and a payment in
    // EUR must appear under the EUR row alone. The payment key begins with the same parts in the
    // same order under its own field names, so a change to one list has to be made in the other.
    openWindow({"NoSupplier", PayablesMsg::NoSupplier, "Furnizor", lei ? "Furnizor;Contor" : "Furnizor;Contor;Valuta",
                lei ? "Cod_furn;Contor_document;Data_platii;Nrcrt" : "Cod_furn;Contor_document;Valuta;Data_platii;NrCtr",
                lei ? "Furnizor;Contor" : "Furnizor;Contor;Valuta", "Nume_furnizor", PayablesMsg::OpenError});
}

TSupplierPayForm::~TSupplierPayForm()
{
    // A QPointer clears itself only when the QWidget base is destroyed, which is later than this.
    // Resetting it here keeps a half-destroyed window from being found, and the comparison leaves
    // the other kind's pointer alone.
    if (FurnPayForm == this) FurnPayForm = nullptr;
    if (FurnPayUSDForm == this) FurnPayUSDForm = nullptr;
}

TOutcome TSupplierPayForm::checkPayment() const
{
    const TField& amount = Pay.FieldByName("Suma");
    // Reads the current row of Pay. An empty amount is passed as absent and not as 0, so the check
    // can tell the two apart.
    return m_model.CheckPayment(optDate(Pay.FieldByName("Data_platii")),
                                amount.IsNull() ? std::nullopt : std::optional<double>(amount.AsFloat()),
                                Pay.FieldByName("Cont_contabil").AsString());
}

void TSupplierPayForm::paymentsChanged(TDataSet& doc)
{
    // The document row supplies the key of what changed. For lei the currency is left empty, since
    // a document has a single row there.
    m_model.PaymentsChanged(doc.FieldByName("Furnizor").AsString(), doc.FieldByName("Contor").AsFloat(),
                            ByCurrency() ? doc.FieldByName("Valuta").AsString() : QString());
}

void TSupplierPayForm::paymentsOpened()
{
    // Two decimals match the hundredths on which the currency ledger settles; lei amounts keep the
    // format the field already has.
    if (ByCurrency()) Pay.FieldByName("Suma").EditFormat = "0.00";
    // The account symbol is refused as it is typed when it has not the dotted shape.
    Pay.FieldByName("Cont_contabil").OnValidate = [](TField& f) {
        if (TOutcome o = CheckPaymentAccount(f.AsString()); !o) RefuseWith(o);
    };
}

void TSupplierPayForm::listReport() { m_model.AllSuppliersReport(this); }

void TSupplierPayForm::partnerReport(const QString& supplier)
{
    // Must come before the report call, which takes no supplier and relies on the one set in the
    // model.
    m_model.SetCurrentSupplier(supplier);
    m_model.SupplierReport(this);
}

void TSupplierPayForm::periodReport(const QString& supplier, bool confirmed, const QDate& from, const QDate& to)
{
    m_model.SetCurrentSupplier(supplier);
    // Both ends are needed for a filter. With one date empty, a confirmed dialog gives the
    // unfiltered caption and an unfiltered report.
    const bool dated = from.isValid() && to.isValid();
    if (confirmed) setWindowTitle(dated ? PayablesMsg::PeriodFiltered : PayablesMsg::PeriodUnfiltered);
    // The report is also called when the dialog was not confirmed, then without the filter and
    // with the caption unchanged.
    m_model.SupplierPeriodReport(this, confirmed && dated, from, to);
}

// ---- openers

namespace {
// The dialogs' choices live for the whole run, one set per window.
TFPayDialogState& savedState(TPayablesKind kind)
{
    static TFPayDialogState lei, currency;
    return kind == TPayablesKind::Lei ? lei : currency;
}

void openSupplierPayments(QWidget* owner, TPayablesKind kind)
{
    const bool lei = kind == TPayablesKind::Lei;
    ShowSingleWindow(lei ? FurnPayForm : FurnPayUSDForm, [owner, kind, lei]() -> QWidget* {
        const QDate today = QDate::currentDate();
        TFPayDialogState& s = savedState(kind);
        ProposePayPeriod(s.From, s.To, today);
        TIniFile* ini = ExeIni();
        // For lei the INI value replaces the one remembered from the last dialog; without an INI
        // file the remembered one stands.
        if (ini && lei) s.IncludeEquivalents = ini->ReadBool(ProgramIni::Default, ProgramIni::ViewEquivInvoices, false);
        // Returning null means no window is made, and as the saving comes later, a cancelled
        // dialog leaves the stored start date and INI flag untouched.
        if (!(lei ? ExecuteSelFPayDate(owner, s) : ExecuteSelFPayUSDate(owner, s))) return nullptr;
        // Redraws at once the area the dialog covered, before creating the form keeps the thread
        // busy.
        if (owner) owner->repaint();
        KeepPayStartDate(s.From);
        if (ini && lei) ini->WriteBool(ProgramIni::Default, ProgramIni::ViewEquivInvoices, s.IncludeEquivalents);
        TDatabase& db = Session().Database("TSTOCK");
        // OpenedForm returns a callable that is invoked on the spot, so capturing the locals by
        // reference is enough.
        if (lei) return OpenedForm([&] { return new TFurnPayForm(owner, db, CurrentSettings, today, PrivateDir, s.Period()); })();
        return OpenedForm([&] { return new TFurnPayUSDForm(owner, db, CurrentSettings, today, PrivateDir, s.Period()); })();
    });
}
}  // namespace

void OpenSupplierPayments(QWidget* owner) { openSupplierPayments(owner, TPayablesKind::Lei); }

void OpenSupplierPaymentsVal(QWidget* owner) { openSupplierPayments(owner, TPayablesKind::Currency); }
