/*
 * Runs the receivables window from its menu command to its buttons. OpenClientPayments asks for
 * the period, and only a confirmed, correct one leads to a TPayForm, which is shown only if its
 * data could be opened. The form gives the shared payment window its captions, columns and field
 * names, and leaves the payment rules, the receipt and the lists to its model; its overrides read
 * the current row and pass it on. The dialog choices and the default hooks are statics that
 * outlive each window.
 */
#include "commerce/client_payments_form.h"

#include "commerce/pay_window_parts.h"
#include "commerce/payment_reports.h"

#include "controls/date_edit.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "printing/issue_forms.h"
#include "catalogs/single_window.h"
#include "frame/window_guard.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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
    // An empty field becomes no value instead of a number, which CheckPayment treats as a missing
    // amount.
    if (f.IsNull()) return std::nullopt;
    return f.AsFloat();
}
}  // namespace

TPayHooks& DefaultPayHooks()
{
    // Each model copies these hooks when it is constructed, so replacing one here reaches only
    // windows opened afterwards.
    static TPayHooks hooks = [] {
        TPayHooks h;
        h.PrintReceipt = [](QWidget* owner, TDatabase& db, const TSettings& settings, double contor, double number,
                            const QDate& date) {
            // The receipt number is settled before this hook runs, so cancelling here skips only
            // the printing.
            if (!ExecutePrintDialog(owner)) return;
            // The form is released when printed, also when printing fails.
            if (TDocReportFormPtr form = PrintPaymentReceipt(owner, db, settings, date, number, contor))
                ApplyPrintSettings(form->Rep, owner);
        };
        // The lists read the window's answer table (one receivables window at a time).
        auto items = [] { return TOpenItems(Session().Database("TSTOCK"), ClientLedger(), TClientReceivables::AnswerTable); };
        // Each hook keeps its own copy of `items` and calls it when the list runs, so the database
        // is looked up then and not when the hooks are set up.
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
    AddPayIssuedRow(this, grid, FromEdit, ToEdit);
    SDate = NewPayDateEdit(this, "SDate");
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
    // The box starts unticked, so no toggled signal comes to disable the date; it has to be done
    // here once.
    SDate->setEnabled(false);
}

void TSelPayDateDlg::Show(const TPayDialogState& s)
{
    FromEdit->SetValue(s.From);
    ToEdit->SetValue(s.To);
    SDate->SetValue(s.DueBy);
    CB->setChecked(s.DueLimit);
    // Set directly as well, because toggled is sent only when the tick changes. A state with the
    // same tick as the box would otherwise leave the edit to its earlier setting.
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
    // With the box unticked the due-by text is not checked, since Period() then leaves that date
    // out.
    if (CB->isChecked() && !SDate->Commit()) return;
    QDialog::accept();
}

bool ExecuteSelPayDate(QWidget* owner, TPayDialogState& state)
{
    TSelPayDateDlg dlg(owner);
    return ExecutePayDialog(dlg, state, CheckReceivablesPeriod);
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
    // Both ends start at the same day, so confirming without a change asks for a period of one
    // day.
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

bool TSelPayDateDlg1::Ask(QDate& from, QDate& to)
{
    // The dates are handed back after Cancel too, so the caller must go by the returned flag
    // before using them.
    const bool ok = exec() == QDialog::Accepted;
    from = FromEdit->Value();
    to = ToEdit->Value();
    return ok;
}

// ---- TPayForm

TPayForm::TPayForm(QWidget* parent, TDatabase& db, const TSettings& settings, const TLoggedUser& user, const QDate& today,
                   const QString& privateDir, const TReceivablesPeriod& period)
    : TPayWindowOf(parent, today, privateDir + "acitari.cfg", privateDir + "actneacit.cfg", period, db, settings, user,
                   today)
{
    // A new dialog is made for each request, so the dates typed for the previous list are not
    // kept.
    AskPeriod = [this](QWidget* owner, QDate& from, QDate& to) { return TSelPayDateDlg1(owner, m_today).Ask(from, to); };
    // One key each: Alt+R, L, P and H (Alt+C is the clients' list).
    buildWindow(db, {"PayForm", ReceivablesMsg::Caption, "Clients", m_model.Service().ClientsSql(":NoClient"),
                     TClientReceivables::AnswerTable, "ClnPay", "Clnpay", "ClGrid", "&Clienti restanti:",
                     "&Facturi neachitate:", "&Achitari:", "&Restante", "Rest per c&lient", "Rest per &perioada"});
    ChPrnBtn = addButton("C&hitanta", "ChPrnBtn");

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

    setWindowTitle(ReceivablesMsg::WindowCaption(user, period.From, period.To));
    // Must be set before openWindow: Build sends its progress texts through OnStatus while the
    // answer table is made, and they are dropped when it is unset.
    m_model.Service().OnStatus = [](const QString& s) { PostStatusText(s); };
    // A failed opening leaves the constructor early, with the receipt button not connected.
    // OpenedForm then sees Opened() false and deletes the form instead of showing it.
    if (!openWindow({"NoClient", ReceivablesMsg::NoClient, "Client", "Client;Contor",
                     "Cod_client;Contor_document;Data_platii;Nrcrt", "Client;Contor", "Nume_client",
                     ReceivablesMsg::OpenError}))
        return;
    connect(ChPrnBtn, &QPushButton::clicked, this, [this] { PrintReceiptClick(); });
}

TPayForm::~TPayForm()
{
    // Clears the pointer before the base destructors run. The comparison keeps a form that was
    // never stored in PayForm, such as one that failed to open, from clearing the entry of
    // another.
    if (PayForm == this) PayForm = nullptr;
}

bool TPayForm::paymentReady() const
{
    // Tests only that both fields are filled. An amount of 0 is ready by this test, and it is
    // CheckPayment that refuses it.
    return !ClnPay.FieldByName("Data_platii").IsNull() && !ClnPay.FieldByName("Suma").IsNull();
}

TOutcome TPayForm::checkPayment() const
{
    const TField& date = ClnPay.FieldByName("Data_platii");
    // A row without a date is passed as no value, so it gets the message for an incomplete payment
    // and AsDate is not asked to read a null field.
    const std::optional<QDate> day = date.IsNull() ? std::nullopt : std::optional<QDate>(date.AsDate());
    return m_model.CheckPayment(day, optFloat(ClnPay.FieldByName("Suma")));
}

void TPayForm::paymentsChanged(TDataSet& doc)
{
    // Client and Contor of the document row tell the model which document's paid and remaining
    // sums to work out again.
    m_model.PaymentsChanged(doc.FieldByName("Client").AsString(), doc.FieldByName("Contor").AsFloat());
}

void TPayForm::PrintReceiptClick()
{
    // A row still being edited has to be stored first; when that does not succeed, no receipt is
    // started.
    if (!PostPending()) return;
    Guarded([&] {
        std::optional<TPaymentKey> current;
        // Only a row at rest in browse state counts as the current payment. With an empty list, or
        // a row without a date, `current` stays empty and the model answers without a number or a
        // message, so nothing is shown.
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

void TPayForm::listReport() { m_model.AllClientsReport(this); }

void TPayForm::partnerReport(const QString& client)
{
    // The model runs its one-client lists for the client set last, so this has to come before the
    // report call.
    m_model.SetCurrentClient(client);
    m_model.ClientReport(this);
}

void TPayForm::periodReport(const QString& client, bool confirmed, const QDate& from, const QDate& to)
{
    // The client is set even when the period dialog was cancelled; the model then drops the list
    // because `confirmed` is false.
    m_model.SetCurrentClient(client);
    m_model.ClientPeriodReport(this, confirmed, from, to);
}

// ---- opener

void OpenClientPayments(QWidget* owner)
{
    ShowSingleWindow(PayForm, [owner]() -> QWidget* {
        const QDate today = QDate::currentDate();
        TPayDialogState& s = savedDialogState();
        ProposePayPeriod(s.From, s.To, today);
        // `s` refers to the saved state, so the two tick boxes keep their last confirmed choices
        // while the due-by date is proposed anew at each opening, 365 days ahead.
        s.DueBy = today.addDays(365);
        // Cancel or a wrong period gives null, which ShowSingleWindow takes as nothing to show.
        // The start date is then not kept either, as that happens only below.
        if (!ExecuteSelPayDate(owner, s)) return nullptr;
        if (owner) owner->repaint();
        KeepPayStartDate(s.From);
        const TLoggedUser user{CurrentUserCode, CurrentUserName, CurrentUserLevel};
        // OpenedForm only returns a maker, and the trailing call runs it at once. The locals
        // captured by reference are therefore still alive when the form is constructed.
        return OpenedForm([&] {
            return new TPayForm(owner, Session().Database("TSTOCK"), CurrentSettings, user, today, PrivateDir, s.Period());
        })();
    });
}
