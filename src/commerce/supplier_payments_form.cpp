#include "commerce/supplier_payments_form.h"

#include "commerce/pay_window_parts.h"
#include "commerce/payment_reports.h"
#include "catalogs/single_window.h"
#include "controls/date_edit.h"
#include "controls/grid_layout.h"
#include "controls/program_utils.h"
#include "controls/wait_cursor.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "frame/window_guard.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<QWidget> FurnPayForm;
QPointer<QWidget> FurnPayUSDForm;

namespace {
std::optional<QDate> optDate(const TField& f)
{
    if (f.IsNull()) return std::nullopt;
    return f.AsDate();
}
}  // namespace

TFPayHooks& DefaultFPayHooks()
{
    static TFPayHooks hooks = [] {
        TFPayHooks h;
        h.AllSuppliersReport = [](QWidget* owner, const TSupplierPayables& p) {
            RunFurnFactReport(owner, p.Items(), p.Period().From, p.Period().To);
        };
        h.SupplierReport = [](QWidget* owner, const TSupplierPayables& p, const QString& supplier) {
            RunFurnFact1Report(owner, p.Items(), supplier, p.Period().From, p.Period().To);
        };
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
    FromEdit = NewPayDateEdit(this, "FromEdit");
    ToEdit = NewPayDateEdit(this, "ToEdit");
    auto* fromLabel = new QLabel("&Facturi emise din", this);
    fromLabel->setBuddy(FromEdit);
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(FromEdit, 0, 1);
    grid->addWidget(new QLabel("pîna în", this), 0, 2);
    grid->addWidget(ToEdit, 0, 3);
    ViewAllCB = new QCheckBox("&Afiseaza numai facturile neachitate", this);
    ViewAllCB->setObjectName("ViewAllCB");
    ViewAllCB->setChecked(true);
    grid->addWidget(ViewAllCB, 1, 0, 1, 4);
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
    s.IncludeEquivalents = EquivCB && EquivCB->isChecked();
    return s;
}

void TSelFPayDateDlg::accept()
{
    // A text that is not a date keeps the dialog open (the edit says why).
    if (!FromEdit->Commit() || !ToEdit->Commit()) return;
    QDialog::accept();
}

namespace {
bool executeFPay(TSelFPayDateDlg& dlg, TFPayDialogState& state)
{
    dlg.Show(state);
    if (dlg.exec() != QDialog::Accepted) return false;
    const TFPayDialogState chosen = dlg.State();
    state.From = chosen.From;
    state.To = chosen.To;
    if (TOutcome o = CheckPayablesPeriod(chosen.Period()); !o) {
        Beep();
        MessageDlg(o.Message(), mtWarning, mbOK);
        return false;
    }
    state = chosen;
    return true;
}
}  // namespace

bool ExecuteSelFPayDate(QWidget* owner, TFPayDialogState& state)
{
    TSelFPayDateDlg dlg(owner, TPayablesKind::Lei);
    return executeFPay(dlg, state);
}

bool ExecuteSelFPayUSDate(QWidget* owner, TFPayDialogState& state)
{
    TSelFPayUSDateDlg dlg(owner);
    state.IncludeEquivalents = false;
    return executeFPay(dlg, state);
}

// ---- TSelPayDateDlg2

TSelPayDateDlg2::TSelPayDateDlg2(QWidget* owner, const QDate& today)
    : TSelPayDateDlg1(owner, today, "SelPayDateDlg2", PayablesMsg::PeriodCaption, "Neachitari din")
{
}

// ---- TSupplierPayForm

TSupplierPayForm::TSupplierPayForm(QWidget* parent, TDatabase& db, const TSettings& settings, TPayablesKind kind,
                                   const QDate& today, const QString& privateDir, const TPayablesPeriod& period)
    : QWidget(parent),
      m_today(today),
      m_model(db, settings, kind, today),
      m_docsLayout(privateDir + (kind == TPayablesKind::Lei ? "pacitari.cfg" : "acitariVal.cfg")),
      m_paymentsLayout(privateDir + (kind == TPayablesKind::Lei ? "pactneacit.cfg" : "actneacitVal.cfg"))
{
    const bool lei = kind == TPayablesKind::Lei;
    setObjectName(lei ? "FurnPayForm" : "FurnPayUSDForm");
    setWindowTitle(lei ? PayablesMsg::CaptionLei : PayablesMsg::CaptionCurrency);
    AskPeriod = [this](QWidget* owner, QDate& from, QDate& to) {
        TSelPayDateDlg2 dlg(owner, m_today);
        const bool ok = dlg.exec() == QDialog::Accepted;
        from = dlg.FromEdit->Value();
        to = dlg.ToEdit->Value();
        return ok;
    };

    // ---- data
    TSupplierPayables& service = m_model.Service();
    TDatabase& priv = db.PrivateDatabase() ? *db.PrivateDatabase() : db;
    Suppliers.SetDatabase(&db);
    Suppliers.Name = "Suppliers";
    Suppliers.SQL = QStringList{service.Items().PartnersSql(":NoSupplier")};
    SetUpOpenDocuments(Answ, priv, service.Items().Table());
    Pay.SetDatabase(&db);
    Pay.Name = "Pay";
    Pay.TableName = service.Items().Ledger().Payments;
    if (!lei) {
        Pay.AddCalcField("ValutaRO", ftString, 3);
        Pay.OnCalcFields = [](TDataSet& d) { d.FieldByName("ValutaRO").SetAsString(d.FieldByName("Valuta").AsString()); };
    }
    DSSuppliers.SetDataSet(&Suppliers);
    DSAnsw.SetDataSet(&Answ);
    DSPay.SetDataSet(&Pay);

    // ---- components
    // One key each: Alt+F, N and A.
    const TPayWindowParts parts = BuildPayWindow(this, "FurnGrid", " &Furnizori cu facturi neachitate:",
                                                 " Facturi &neachitate:", lei ? " &Achitari în lei:" : " &Achitari în valuta:");
    QAction* list = parts.List;
    FurnGrid = parts.Partners;
    FGrid = parts.Docs;
    PGrid = parts.Payments;
    SearchEdit = parts.Search;
    QHBoxLayout* buttons = parts.Buttons;
    PrnBtn = new QPushButton("&Listeaza", this);
    PrnBtn->setObjectName("PrnBtn");
    buttons->addWidget(PrnBtn);
    if (lei) {
        BitBtn1 = new QPushButton("&Rest Per Furnizor", this);
        BitBtn2 = new QPushButton("Rest In &Perioada", this);
        BitBtn1->setObjectName("BitBtn1");
        BitBtn2->setObjectName("BitBtn2");
        buttons->addWidget(BitBtn1);
        buttons->addWidget(BitBtn2);
    }
    buttons->addStretch(1);

    AddPayGridColumns(FurnGrid, {{"Nume_furnizor", "Nume furnizor"}});
    std::vector<TPayGridColumn> docCols{{"Data", ""}, {"Tip", ""}, {"Numar", ""}};
    if (!lei) docCols.push_back({"Valuta", ""});
    docCols.insert(docCols.end(), {{"TVal", "Valoare"}, {"TPVal", "Achitat"}, {"TDiff", "Ramas de plata"}});
    AddPayGridColumns(FGrid, docCols);
    std::vector<TPayGridColumn> payCols{{"Data_platii", "Data platii"}, {"Suma", ""}};
    if (!lei) payCols.push_back({"ValutaRO", "Valuta"});
    payCols.insert(payCols.end(), {{"Comentariu", ""}, {"Cont_contabil", "Cont contabil"}, {"Cod_furn", "", false},
                                   {"Contor_document", "", false}});
    if (lei) payCols.push_back({"Nrcrt", "", false});
    else payCols.insert(payCols.end(), {{"Valuta", "", false}, {"NrCtr", "", false}});
    AddPayGridColumns(PGrid, payCols);
    MakeBrowseGrid(FurnGrid);
    MakeBrowseGrid(FGrid);
    MakeEditGrid(PGrid);

    setWindowTitle(PayablesMsg::WindowCaption(period.From, period.To));
    try {
        if (QFile::exists(m_docsLayout)) LoadColumnLayout(FGrid->Columns(), m_docsLayout);
        if (QFile::exists(m_paymentsLayout)) LoadColumnLayout(PGrid->Columns(), m_paymentsLayout);
        service.OnStatus = [](const QString& s) { PostStatusText(s); };
        TOutcome built;
        {
            TWaitCursor wait;
            built = m_model.Open(period);
        }
        if (!built) {
            MessageDlg(built.Message(), mtWarning, mbOK);
            return;
        }
        setWindowTitle(m_model.Caption());
        Suppliers.ParamByName("NoSupplier").SetAsString(PayablesMsg::NoSupplier);
        Suppliers.Open();
        Answ.SetIndexFieldNames(lei ? "Furnizor;Contor" : "Furnizor;Contor;Valuta");
        Answ.SetMasterSource(&DSSuppliers);
        Answ.SetMasterFields("Furnizor");
        Answ.Open();
        for (const char* f : {"TVal", "TPVal", "TDiff"}) Answ.FieldByName(f).DisplayFormat = "#,##0.00";
        Pay.SetIndexFieldNames(lei ? "Cod_furn;Contor_document;Data_platii;Nrcrt"
                                   : "Cod_furn;Contor_document;Valuta;Data_platii;NrCtr");
        Pay.SetMasterSource(&DSAnsw);
        Pay.SetMasterFields(lei ? "Furnizor;Contor" : "Furnizor;Contor;Valuta");
        Pay.OnNewRecord = [this](TDataSet& d) { d.FieldByName("Data_platii").SetAsDate(m_model.NewPaymentDate()); };
        Pay.BeforePost = [this](TDataSet& d) {
            if (TOutcome o = m_model.CheckPayment(optDate(d.FieldByName("Data_platii")), amountOf(),
                                                  d.FieldByName("Cont_contabil").AsString());
                !o)
                RefuseWith(o);
        };
        FollowPayments(Pay, Answ, [this, lei](TDataSet& doc) {
            m_model.PaymentsChanged(doc.FieldByName("Furnizor").AsString(), doc.FieldByName("Contor").AsFloat(),
                                    lei ? QString() : doc.FieldByName("Valuta").AsString());
        });
        Pay.Open();
        Pay.FieldByName("Data_platii").EditMask = "!99/99/0099;1;_";
        Pay.FieldByName("Suma").DisplayFormat = "#,##0.00";
        if (!lei) Pay.FieldByName("Suma").EditFormat = "0.00";
        // The account symbol is refused as it is typed when it has not the dotted shape.
        Pay.FieldByName("Cont_contabil").OnValidate = [](TField& f) {
            if (TOutcome o = CheckPaymentAccount(f.AsString()); !o) RefuseWith(o);
        };
        FurnGrid->SetDataSource(&DSSuppliers);
        FGrid->SetDataSource(&DSAnsw);
        PGrid->SetDataSource(&DSPay);
    } catch (const EAbort&) {
        return;
    } catch (const EDatabaseError& e) {
        MessageDlg(PayablesMsg::OpenError + "\n<" + e.Message() + ">!", mtError, mbOK);
        return;
    }
    connect(PrnBtn, &QPushButton::clicked, this, [this] { AllSuppliersClick(); });
    connect(list, &QAction::triggered, this, [this] { AllSuppliersClick(); });
    if (BitBtn1) connect(BitBtn1, &QPushButton::clicked, this, [this] { SupplierClick(); });
    if (BitBtn2) connect(BitBtn2, &QPushButton::clicked, this, [this] { SupplierPeriodClick(); });
    connect(SearchEdit, &QLineEdit::textChanged, this, [this](const QString& t) { SearchSupplier(t); });
    m_opened = true;
    resize(960, 560);
}

TSupplierPayForm::~TSupplierPayForm()
{
    if (FurnPayForm == this) FurnPayForm = nullptr;
    if (FurnPayUSDForm == this) FurnPayUSDForm = nullptr;
    FurnGrid->SetDataSource(nullptr);
    FGrid->SetDataSource(nullptr);
    PGrid->SetDataSource(nullptr);
}

std::optional<double> TSupplierPayForm::amountOf() const
{
    const TField& f = const_cast<TTable&>(Pay).FieldByName("Suma");
    if (f.IsNull()) return std::nullopt;
    return f.AsFloat();
}

void TSupplierPayForm::currentSupplierToModel()
{
    m_model.SetCurrentSupplier(Suppliers.Active() && !Suppliers.IsEmpty() ? Suppliers.FieldByName("Furnizor").AsString()
                                                                           : QString());
}

bool TSupplierPayForm::PostPending() { return PostPendingPayment(Pay, PGrid); }

void TSupplierPayForm::AllSuppliersClick()
{
    Guarded([&] { m_model.AllSuppliersReport(this); });
}

void TSupplierPayForm::SupplierClick()
{
    currentSupplierToModel();
    Guarded([&] { m_model.SupplierReport(this); });
}

void TSupplierPayForm::SupplierPeriodClick()
{
    currentSupplierToModel();
    QDate from = m_today, to = m_today;
    const bool confirmed = AskPeriod && AskPeriod(this, from, to);
    if (confirmed)
        setWindowTitle(from.isValid() && to.isValid() ? PayablesMsg::PeriodFiltered : PayablesMsg::PeriodUnfiltered);
    Guarded([&] { m_model.SupplierPeriodReport(this, confirmed && from.isValid() && to.isValid(), from, to); });
}

void TSupplierPayForm::SearchSupplier(const QString& text)
{
    if (text.isEmpty() || !Suppliers.Active()) return;
    Guarded([&] { Suppliers.Locate("Nume_furnizor", {text}, loCaseInsensitive | loPartialKey); });
}

void TSupplierPayForm::RefreshTimerTick()
{
    if (!m_opened) return;
    // A row that passes the checks is saved; any other waits for the user.
    RefreshPaymentsTick(Pay, PGrid, [this] {
        return bool(m_model.CheckPayment(optDate(Pay.FieldByName("Data_platii")), amountOf(),
                                         Pay.FieldByName("Cont_contabil").AsString()));
    });
}

void TSupplierPayForm::closeEvent(QCloseEvent* event)
{
    if (!ClosePayWindow(m_opened, Pay, PGrid, FGrid, m_docsLayout, m_paymentsLayout, Answ, Suppliers)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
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
        s.To = today;
        s.From = today.addDays(-30);
        if (TIniFile* ini = ExeIni()) {
            QDate stored;
            if (TryStrToDate(ini->ReadString(ProgramIni::Default, ProgramIni::StartDate, DateToStr(s.From)), stored))
                s.From = stored;
            if (lei) s.IncludeEquivalents = ini->ReadBool(ProgramIni::Default, ProgramIni::ViewEquivInvoices, false);
        }
        if (!(lei ? ExecuteSelFPayDate(owner, s) : ExecuteSelFPayUSDate(owner, s))) return nullptr;
        if (owner) owner->repaint();
        if (TIniFile* ini = ExeIni()) {
            ini->WriteString(ProgramIni::Default, ProgramIni::StartDate, DateToStr(s.From));
            if (lei) ini->WriteBool(ProgramIni::Default, ProgramIni::ViewEquivInvoices, s.IncludeEquivalents);
        }
        TDatabase& db = Session().Database("TSTOCK");
        if (lei) return OpenedForm([&] { return new TFurnPayForm(owner, db, CurrentSettings, today, PrivateDir, s.Period()); })();
        return OpenedForm([&] { return new TFurnPayUSDForm(owner, db, CurrentSettings, today, PrivateDir, s.Period()); })();
    });
}
}  // namespace

void OpenSupplierPayments(QWidget* owner) { openSupplierPayments(owner, TPayablesKind::Lei); }

void OpenSupplierPaymentsVal(QWidget* owner) { openSupplierPayments(owner, TPayablesKind::Currency); }
