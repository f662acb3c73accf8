#include "commerce/client_payments_form.h"

#include "commerce/pay_window_parts.h"
#include "commerce/payment_reports.h"

#include "controls/date_edit.h"
#include "controls/grid_layout.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "controls/wait_cursor.h"
#include "printing/issue_forms.h"
#include "catalogs/single_window.h"
#include "frame/window_guard.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<QWidget> PayForm;

namespace {
// The dialog's choices live for the whole run, as its one allocated object did.
TPayDialogState& savedDialogState()
{
    static TPayDialogState s;
    return s;
}

std::optional<double> optFloat(const TField& f)
{
    if (f.IsNull()) return std::nullopt;
    return f.AsFloat();
}
}  // namespace

TPayHooks& DefaultPayHooks()
{
    static TPayHooks hooks = [] {
        TPayHooks h;
        h.PrintReceipt = [](QWidget* owner, TDatabase& db, const TSettings& settings, double contor, double number,
                            const QDate& date) {
            if (!ExecutePrintDialog(owner)) return;
            // The form is released when printed, also when printing fails.
            if (TDocReportFormPtr form = PrintPaymentReceipt(owner, db, settings, date, number, contor))
                ApplyPrintSettings(form->Rep, owner);
        };
        // The lists read the window's answer table (one receivables window at a time).
        auto items = [] { return TOpenItems(Session().Database("TSTOCK"), ClientLedger(), TClientReceivables::AnswerTable); };
        h.AllClientsReport = [items](QWidget* owner, const QDate& from, const QDate& to) {
            RunUFReport(owner, items(), from, to);
        };
        h.ClientReport = [items](QWidget* owner, const QString& client, const QDate& from, const QDate& to) {
            RunUF1Report(owner, items(), client, from, to);
        };
        h.ClientPeriodReport = [items](QWidget* owner, const QString& client, const QDate& from, const QDate& to) {
            RunUF2Report(owner, items(), client, from, to);
        };
        return h;
    }();
    return hooks;
}

// ---- TSelPayDateDlg

TSelPayDateDlg::TSelPayDateDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("SelPayDateDlg");
    setWindowTitle(ReceivablesMsg::SelectCaption);
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    FromEdit = NewPayDateEdit(this, "FromEdit");
    ToEdit = NewPayDateEdit(this, "ToEdit");
    SDate = NewPayDateEdit(this, "SDate");
    auto* fromLabel = new QLabel("&Facturi emise din", this);
    fromLabel->setBuddy(FromEdit);
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(FromEdit, 0, 1);
    grid->addWidget(new QLabel("pîna în", this), 0, 2);
    grid->addWidget(ToEdit, 0, 3);
    CB = new QCheckBox("&Include numai facturile scadente  pîna la data :", this);
    CB->setObjectName("CB");
    grid->addWidget(CB, 1, 0, 1, 3);
    grid->addWidget(SDate, 1, 3);
    ViewAllCB = new QCheckBox("&Afiseaza numai facturile neîncasate", this);
    ViewAllCB->setObjectName("ViewAllCB");
    ViewAllCB->setChecked(true);
    grid->addWidget(ViewAllCB, 2, 0, 1, 4);
    root->addLayout(grid);
    AddPayDialogButtons(this, OKBtn, CancelBtn, root);
    // The due-by date is editable only with its box ticked.
    connect(CB, &QCheckBox::toggled, SDate, &QWidget::setEnabled);
    SDate->setEnabled(false);
}

void TSelPayDateDlg::Show(const TPayDialogState& s)
{
    FromEdit->SetValue(s.From);
    ToEdit->SetValue(s.To);
    SDate->SetValue(s.DueBy);
    CB->setChecked(s.DueLimit);
    SDate->setEnabled(s.DueLimit);
    ViewAllCB->setChecked(s.OnlyUnpaid);
}

TPayDialogState TSelPayDateDlg::State() const
{
    TPayDialogState s;
    s.From = FromEdit->Value();
    s.To = ToEdit->Value();
    s.DueBy = SDate->Value();
    s.DueLimit = CB->isChecked();
    s.OnlyUnpaid = ViewAllCB->isChecked();
    return s;
}

void TSelPayDateDlg::accept()
{
    // A text that is not a date keeps the dialog open (the edit says why).
    if (!FromEdit->Commit() || !ToEdit->Commit()) return;
    if (CB->isChecked() && !SDate->Commit()) return;
    QDialog::accept();
}

bool ExecuteSelPayDate(QWidget* owner, TPayDialogState& state)
{
    TSelPayDateDlg dlg(owner);
    dlg.Show(state);
    if (dlg.exec() != QDialog::Accepted) return false;
    const TPayDialogState chosen = dlg.State();
    state.From = chosen.From;
    state.To = chosen.To;
    if (TOutcome o = CheckReceivablesPeriod(chosen.Period()); !o) {
        Beep();
        MessageDlg(o.Message(), mtWarning, mbOK);
        return false;
    }
    state = chosen;
    return true;
}

// ---- TSelPayDateDlg1

TSelPayDateDlg1::TSelPayDateDlg1(QWidget* owner, const QDate& today)
    : TSelPayDateDlg1(owner, today, "SelPayDateDlg1", ReceivablesMsg::PeriodCaption, "Restante din")
{
}

TSelPayDateDlg1::TSelPayDateDlg1(QWidget* owner, const QDate& today, const char* name, const QString& caption,
                                 const QString& fromLabel)
    : QDialog(owner)
{
    setObjectName(name);
    setWindowTitle(caption);
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    FromEdit = NewPayDateEdit(this, "FromEdit");
    ToEdit = NewPayDateEdit(this, "ToEdit");
    FromEdit->SetValue(today);
    ToEdit->SetValue(today);
    row->addWidget(new QLabel(fromLabel, this));
    row->addWidget(FromEdit);
    row->addWidget(new QLabel("pana in", this));
    row->addWidget(ToEdit);
    root->addLayout(row);
    AddPayDialogButtons(this, OKBtn, CancelBtn, root);
}

void TSelPayDateDlg1::accept()
{
    if (!FromEdit->Commit() || !ToEdit->Commit()) return;
    QDialog::accept();
}

// ---- TPayForm

TPayForm::TPayForm(QWidget* parent, TDatabase& db, const TSettings& settings, const TLoggedUser& user, const QDate& today,
                   const QString& privateDir, const TReceivablesPeriod& period)
    : QWidget(parent),
      m_today(today),
      m_model(db, settings, user, today),
      m_docsLayout(privateDir + "acitari.cfg"),
      m_paymentsLayout(privateDir + "actneacit.cfg")
{
    setObjectName("PayForm");
    setWindowTitle(ReceivablesMsg::Caption);
    AskPeriod = [this](QWidget* owner, QDate& from, QDate& to) {
        TSelPayDateDlg1 dlg(owner, m_today);
        const bool ok = dlg.exec() == QDialog::Accepted;
        from = dlg.FromEdit->Value();
        to = dlg.ToEdit->Value();
        return ok;
    };

    // ---- data
    TDatabase& priv = db.PrivateDatabase() ? *db.PrivateDatabase() : db;
    Clients.SetDatabase(&db);
    Clients.Name = "Clients";
    Clients.SQL = QStringList{m_model.Service().ClientsSql(":NoClient")};
    SetUpOpenDocuments(Answ, priv, TClientReceivables::AnswerTable);
    ClnPay.SetDatabase(&db);
    ClnPay.Name = "ClnPay";
    ClnPay.TableName = "Clnpay";
    DSClients.SetDataSet(&Clients);
    DSAnsw.SetDataSet(&Answ);
    DSClnPay.SetDataSet(&ClnPay);

    // ---- components
    const TPayWindowParts parts = BuildPayWindow(this, "ClGrid", "&Clienti restanti:", "&Facturi neachitate:", "&Achitari:");
    QAction* list = parts.List;
    ClGrid = parts.Partners;
    FGrid = parts.Docs;
    PGrid = parts.Payments;
    SearchEdit = parts.Search;
    QHBoxLayout* buttons = parts.Buttons;
    // One key each: Alt+R, L, P and H (Alt+C is the clients' list).
    PrnBtn = new QPushButton("&Restante", this);
    BitBtn1 = new QPushButton("Rest per c&lient", this);
    BitBtn2 = new QPushButton("Rest per &perioada", this);
    ChPrnBtn = new QPushButton("C&hitanta", this);
    PrnBtn->setObjectName("PrnBtn");
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2->setObjectName("BitBtn2");
    ChPrnBtn->setObjectName("ChPrnBtn");
    for (QPushButton* b : {PrnBtn, BitBtn1, BitBtn2, ChPrnBtn}) buttons->addWidget(b);
    buttons->addStretch(1);

    AddPayGridColumns(ClGrid, {{"Nume_client", "Nume client"}});
    AddPayGridColumns(FGrid, {{"Data", ""},
                              {"Data_scadenta", "Data scadenta"},
                              {"Tip", ""},
                              {"Numar", ""},
                              {"TVal", "Valoare"},
                              {"TPVal", "Achitat"},
                              {"TDiff", "Ramas de plata"}});
    AddPayGridColumns(PGrid, {{"Data_platii", "Data platii"},
                              {"Suma", "Suma"},
                              {"Comentariu", "Comentariu"},
                              {"Cont_contabil", "Cont contabil"},
                              {"Cod_client", "", false},
                              {"Contor_document", "", false},
                              {"Nrcrt", "", false}});
    // The client's name takes the whole width of its list.
    ClGrid->horizontalHeader()->setStretchLastSection(true);
    MakeBrowseGrid(ClGrid);
    MakeBrowseGrid(FGrid);
    MakeEditGrid(PGrid);

    setWindowTitle(ReceivablesMsg::WindowCaption(user, period.From, period.To));
    try {
        if (QFile::exists(m_docsLayout)) LoadColumnLayout(FGrid->Columns(), m_docsLayout);
        if (QFile::exists(m_paymentsLayout)) LoadColumnLayout(PGrid->Columns(), m_paymentsLayout);
        m_model.Service().OnStatus = [](const QString& s) { PostStatusText(s); };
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
        Clients.ParamByName("NoClient").SetAsString(ReceivablesMsg::NoClient);
        Clients.Open();
        Answ.SetIndexFieldNames("Client;Contor");
        Answ.SetMasterSource(&DSClients);
        Answ.SetMasterFields("Client");
        Answ.Open();
        for (const char* f : {"TVal", "TPVal", "TDiff"}) Answ.FieldByName(f).DisplayFormat = "#,##0.00";
        ClnPay.SetIndexFieldNames("Cod_client;Contor_document;Data_platii;Nrcrt");
        ClnPay.SetMasterSource(&DSAnsw);
        ClnPay.SetMasterFields("Client;Contor");
        ClnPay.OnNewRecord = [this](TDataSet& d) { d.FieldByName("Data_platii").SetAsDate(m_model.NewPaymentDate()); };
        ClnPay.BeforePost = [this](TDataSet& d) {
            TField& date = d.FieldByName("Data_platii");
            const std::optional<QDate> day = date.IsNull() ? std::nullopt : std::optional<QDate>(date.AsDate());
            if (TOutcome o = m_model.CheckPayment(day, optFloat(d.FieldByName("Suma"))); !o) RefuseWith(o);
        };
        FollowPayments(ClnPay, Answ, [this](TDataSet& doc) {
            m_model.PaymentsChanged(doc.FieldByName("Client").AsString(), doc.FieldByName("Contor").AsFloat());
        });
        ClnPay.Open();
        ClnPay.FieldByName("Data_platii").EditMask = "!99/99/0099;1;_";
        ClnPay.FieldByName("Suma").DisplayFormat = "#,##0.00";
        ClGrid->SetDataSource(&DSClients);
        FGrid->SetDataSource(&DSAnsw);
        PGrid->SetDataSource(&DSClnPay);
    } catch (const EAbort&) {
        return;
    } catch (const EDatabaseError& e) {
        MessageDlg(ReceivablesMsg::OpenError + "\n<" + e.Message() + ">!", mtError, mbOK);
        return;
    }
    connect(PrnBtn, &QPushButton::clicked, this, [this] { AllClientsClick(); });
    connect(list, &QAction::triggered, this, [this] { AllClientsClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ClientClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ClientPeriodClick(); });
    connect(ChPrnBtn, &QPushButton::clicked, this, [this] { PrintReceiptClick(); });
    connect(SearchEdit, &QLineEdit::textChanged, this, [this](const QString& t) { SearchClient(t); });
    m_opened = true;
    resize(960, 560);
}

TPayForm::~TPayForm()
{
    if (PayForm == this) PayForm = nullptr;
    ClGrid->SetDataSource(nullptr);
    FGrid->SetDataSource(nullptr);
    PGrid->SetDataSource(nullptr);
}

void TPayForm::currentClientToModel()
{
    m_model.SetCurrentClient(Clients.Active() && !Clients.IsEmpty() ? Clients.FieldByName("Client").AsString() : QString());
}

bool TPayForm::PostPending() { return PostPendingPayment(ClnPay, PGrid); }

void TPayForm::PrintReceiptClick()
{
    if (!PostPending()) return;
    Guarded([&] {
        std::optional<TPaymentKey> current;
        if (ClnPay.Active() && !ClnPay.IsEmpty() && ClnPay.State() == dsBrowse) {
            const TField& date = ClnPay.FieldByName("Data_platii");
            if (!date.IsNull())
                current = TPaymentKey{ClnPay.FieldByName("Cod_client").AsString(),
                                      ClnPay.FieldByName("Contor_document").AsFloat(), date.AsDate()};
        }
        const TReceiptOutcome r = m_model.PrintReceipt(this, current);
        if (!r.Warning.isEmpty()) MessageDlg(r.Warning, mtWarning, mbOK);
        if (!r.Message.isEmpty()) MessageDlg(r.Message, r.IsError ? mtError : mtWarning, mbOK);
    });
}

void TPayForm::AllClientsClick()
{
    Guarded([&] { m_model.AllClientsReport(this); });
}

void TPayForm::ClientClick()
{
    currentClientToModel();
    Guarded([&] { m_model.ClientReport(this); });
}

void TPayForm::ClientPeriodClick()
{
    currentClientToModel();
    QDate from = m_today, to = m_today;
    const bool confirmed = AskPeriod && AskPeriod(this, from, to);
    Guarded([&] { m_model.ClientPeriodReport(this, confirmed, from, to); });
}

void TPayForm::SearchClient(const QString& text)
{
    if (text.isEmpty() || !Clients.Active()) return;
    Guarded([&] { Clients.Locate("Nume_client", {text}, loCaseInsensitive | loPartialKey); });
}

void TPayForm::RefreshTimerTick()
{
    if (!m_opened) return;
    // A complete row is saved; one still missing its date or amount waits for the user.
    RefreshPaymentsTick(ClnPay, PGrid, [this] {
        return !ClnPay.FieldByName("Data_platii").IsNull() && !ClnPay.FieldByName("Suma").IsNull();
    });
}

void TPayForm::closeEvent(QCloseEvent* event)
{
    if (!ClosePayWindow(m_opened, ClnPay, PGrid, FGrid, m_docsLayout, m_paymentsLayout, Answ, Clients)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// ---- opener

void OpenClientPayments(QWidget* owner)
{
    ShowSingleWindow(PayForm, [owner]() -> QWidget* {
        const QDate today = QDate::currentDate();
        TPayDialogState& s = savedDialogState();
        s.To = today;
        s.From = today.addDays(-30);
        s.DueBy = today.addDays(365);
        if (TIniFile* ini = ExeIni()) {
            QDate stored;
            if (TryStrToDate(ini->ReadString(ProgramIni::Default, ProgramIni::StartDate, DateToStr(s.From)), stored))
                s.From = stored;
        }
        if (!ExecuteSelPayDate(owner, s)) return nullptr;
        if (owner) owner->repaint();
        if (TIniFile* ini = ExeIni()) ini->WriteString(ProgramIni::Default, ProgramIni::StartDate, DateToStr(s.From));
        const TLoggedUser user{CurrentUserCode, CurrentUserName, CurrentUserLevel};
        return OpenedForm([&] {
            return new TPayForm(owner, Session().Database("TSTOCK"), CurrentSettings, user, today, PrivateDir, s.Period());
        })();
    });
}
