// The receivables window: its model (receipt, lists) and a few wiring checks of the
// window and its dialogs.
#include "commerce/client_payments_form.h"
#include "commerce/commerce_menu.h"
#include "controls/date_edit.h"
#include "controls/print_settings.h"
#include "platform/report/report.h"
#include "controls/widget_helpers.h"
#include "frame/defaults.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {
// What one PrintReceipt hook call was given; two prints of the same payment can then be compared
// by number without printing anything.
struct ReceiptCall {
    double contor;
    double number;
    QDate date;
};
// One record serves three report hooks. The list over all clients has no client argument, so it is
// stored with "*" in that field.
struct ReportCall {
    QString client;
    QDate from;
    QDate to;
};
}  // namespace

// Fixture for the database cases. SetUp adds two clients and four documents, then replaces the
// global pay hooks with recorders that fill receipts and reports; TearDown puts the former hooks
// back. A case therefore checks what would have been printed by reading those two vectors.
class ClientPaymentsTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        SetDateEditShortFormat();  // as once any date edit exists
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('C1', 'Alfa'), ('C2', 'Beta'))");
        // Alfa (C1) gets documents of 100 and 50, Beta one of 20, and the 30 belongs to no client,
        // which gives the client list its "(fara client)" row.
        Doc(1, "C1", 100);
        Doc(2, "C1", 50);
        Doc(3, "", 30);
        Doc(4, "C2", 20);
        // The lambdas capture this and are copied into a global below, so they must not stay
        // installed once the fixture is gone.
        hooks.PrintReceipt = [this](QWidget*, TDatabase&, const TSettings&, double contor, double number, const QDate& date) {
            receipts.push_back({contor, number, date});
        };
        hooks.ClientPeriodReport = [this](QWidget*, const QString& client, const QDate& from, const QDate& to) {
            reports.push_back({client, from, to});
        };
        // Both client reports share one recorder, so a case tells them apart by their dates alone.
        hooks.ClientReport = hooks.ClientPeriodReport;
        hooks.AllClientsReport = [this](QWidget*, const QDate& from, const QDate& to) { reports.push_back({"*", from, to}); };
        // Taken before the overwrite in the next line. TearDown restores from it, and the default
        // receipt case uses it to get the real hooks back.
        saved = DefaultPayHooks();
        DefaultPayHooks() = hooks;
    }
    void TearDown() override
    {
        DefaultPayHooks() = saved;
        SchemaDbTest::TearDown();
    }
    // Stores a document with a single line. The contor doubles as its number, and the date, 10
    // March 2026, lies inside Period(). An empty client is bound as a typed null, so the column
    // holds NULL and not an empty string.
    void Doc(double contor, const QString& client, double value)
    {
        Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client", "Agent")
                     VALUES (?, ?, ?, 'FCT', ?, ?, 'ADM'))",
                  {contor, QDate(2026, 3, 10), contor, QDate(2026, 3, 10),
                   client.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(client)});
        // Quantity 1 and TVA 0 make the document total equal to the price: Doc(1, "C1", 100) later
        // shows 100 as its remaining sum.
        Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cantitate", "Pret_vinzare", "TVA")
                     VALUES (?, 1, 1, ?, 0))",
                  {contor, value});
    }
    // March 2026, no due date limit, unpaid documents only.
    TReceivablesPeriod Period() const { return {QDate(2026, 3, 1), QDate(2026, 3, 31), std::nullopt, true}; }

    RomanianFormats Formats;
    TSettings Settings;
    TLoggedUser Admin{"ADM", "Administrator", 0};
    // Fixed, so results do not depend on the clock. It lies after the end of Period(), and a new
    // payment row takes it as its default date.
    const QDate Today{2026, 4, 2};
    TPayHooks hooks, saved;
    std::vector<ReceiptCall> receipts;
    std::vector<ReportCall> reports;
    // Cases append file names directly to this path, so it must end in exactly one added or
    // existing slash.
    QString Dir() const { return PrivateDir.endsWith('/') ? PrivateDir : PrivateDir + "/"; }
};

TEST_P(ClientPaymentsTest, ReceiptNeedsACurrentPaymentAndKeepsItsNumber)
{
    TClientPaymentsModel m(Db(), Settings, Admin, Today);
    ASSERT_TRUE(m.Open(Period()).Ok());
    // No payment current: nothing printed, no number used up.
    TReceiptOutcome r = m.PrintReceipt(nullptr, std::nullopt);
    EXPECT_FALSE(r.Printed);
    EXPECT_TRUE(r.Message.isEmpty());
    EXPECT_TRUE(receipts.empty());
    EXPECT_EQ(Db().Scalar(R"(SELECT COUNT(*) FROM "Chser")").toInt(), 0);

    // Two payments with the same client, document and day. TPaymentKey has just these three parts,
    // so one key stands for both the 10 and the 15.
    ASSERT_TRUE(m.Service().RecordPayment({"C1", 1, QDate(2026, 3, 20), 10.0, {}, {}}).Ok());
    ASSERT_TRUE(m.Service().RecordPayment({"C1", 1, QDate(2026, 3, 20), 15.0, {}, {}}).Ok());
    const TPaymentKey first{"C1", 1, QDate(2026, 3, 20)};
    r = m.PrintReceipt(nullptr, first);
    ASSERT_TRUE(r.Printed);
    r = m.PrintReceipt(nullptr, first);  // the second payment of that day, or a reprint
    ASSERT_TRUE(r.Printed);
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts[0].number, receipts[1].number);
    EXPECT_EQ(receipts[0].contor, 1.0);
    EXPECT_EQ(receipts[0].date, QDate(2026, 3, 20));
    // Two prints leave one row in Chser: the second print finds the number already given for this
    // key and does not take a new one.
    EXPECT_EQ(Db().Scalar(R"(SELECT COUNT(*) FROM "Chser")").toInt(), 1);
}

TEST_P(ClientPaymentsTest, RestPerPeriodRunsOnlyWhenConfirmed)
{
    TClientPaymentsModel m(Db(), Settings, Admin, Today);
    ASSERT_TRUE(m.Open(Period()).Ok());
    m.SetCurrentClient("C1");
    // The second argument says whether the period was confirmed; with false the dates are ignored
    // and no report runs.
    m.ClientPeriodReport(nullptr, false, QDate(2026, 1, 1), QDate(2026, 2, 1));
    EXPECT_TRUE(reports.empty());
    m.ClientPeriodReport(nullptr, true, QDate(2026, 1, 1), QDate(2026, 2, 1));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].client, "C1");
    EXPECT_EQ(reports[0].from, QDate(2026, 1, 1));
    // Takes no dates: it uses the period the model was opened with, not the January to February
    // one passed just before.
    m.ClientReport(nullptr);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].from, QDate(2026, 3, 1));
    EXPECT_EQ(reports[1].to, QDate(2026, 3, 31));
}

// One continuous scenario on a single window. Each block starts from the rows and the current
// record left by the block before it, so blocks cannot be reordered or removed singly.
TEST_P(ClientPaymentsTest, WindowListsClientsDocumentsAndStoresPayments)
{
    TScriptedAnswerer answers;
    const QString dir = Dir();
    // Created without a parent, so the test owns the window and deletes it at the end.
    auto* f = new TPayForm(nullptr, Db(), Settings, Admin, Today, dir, Period());
    ASSERT_TRUE(f->Opened());
    EXPECT_EQ(f->windowTitle(), "Facturi scadente emise din 01.03.2026 pîna în 31.03.2026");
    // Clients by name, the blank client under "(fara client)".
    QStringList names;
    for (f->Clients.First(); !f->Clients.Eof(); f->Clients.Next()) names << f->Clients.FieldByName("Nume_client").AsString();
    EXPECT_EQ(names, QStringList({"(fara client)", "Alfa", "Beta"}));

    // The search box positions the list on the first name that begins with the text.
    f->SearchEdit->setText("al");
    EXPECT_EQ(f->Clients.FieldByName("Client").AsString(), "C1");
    EXPECT_EQ(f->Answ.RecordCount(), 2);
    EXPECT_EQ(f->Answ.FieldByName("Contor").AsFloat(), 1.0);
    EXPECT_DOUBLE_EQ(f->Answ.FieldByName("TDiff").AsFloat(), 100.0);

    // A payment row without an amount is refused and stays in edit; with it, it is stored.
    ASSERT_TRUE(f->ClnPay.Append());
    EXPECT_EQ(f->ClnPay.FieldByName("Data_platii").AsDate(), Today);
    EXPECT_FALSE(f->PostPending());
    EXPECT_TRUE(answers.Saw("Specificati data si suma achitata!"));
    // The refused row stays in insert state, so the missing value can be filled in and the same
    // row posted again.
    EXPECT_EQ(f->ClnPay.State(), dsInsert);
    f->ClnPay.FieldByName("Suma").SetAsFloat(40);
    // The opposite gap: an amount but no date is refused as well.
    f->ClnPay.FieldByName("Data_platii").Clear();
    EXPECT_FALSE(f->PostPending());
    f->ClnPay.FieldByName("Data_platii").SetAsDate(QDate(2026, 3, 25));
    ASSERT_TRUE(f->PostPending());
    EXPECT_EQ(Db().Scalar(R"(SELECT "Suma" FROM "Clnpay" WHERE "Cod_client" = 'C1' AND "Contor_document" = 1
                             AND "Data_platii" = ?)",
                          {QDate(2026, 3, 25)})
                  .toDouble(),
              40.0);
    // The document's paid and remaining sums follow at once, on the same document.
    EXPECT_EQ(f->Answ.FieldByName("Contor").AsFloat(), 1.0);
    EXPECT_DOUBLE_EQ(f->Answ.FieldByName("TPVal").AsFloat(), 40.0);
    EXPECT_DOUBLE_EQ(f->Answ.FieldByName("TDiff").AsFloat(), 60.0);
    // a payment after the end of the period is not counted, as when the window opened
    ASSERT_TRUE(f->ClnPay.Append());
    f->ClnPay.FieldByName("Suma").SetAsFloat(7);
    f->ClnPay.FieldByName("Data_platii").SetAsDate(QDate(2026, 4, 20));
    ASSERT_TRUE(f->PostPending());
    EXPECT_DOUBLE_EQ(f->Answ.FieldByName("TPVal").AsFloat(), 40.0);
    // Delete acts on the current row, here the April payment just posted.
    ASSERT_TRUE(f->ClnPay.Delete());
    // a changed amount and a removed payment too
    ASSERT_TRUE(f->ClnPay.Locate("Data_platii", {QDate(2026, 3, 25)}));
    ASSERT_TRUE(f->ClnPay.Edit());
    // The remaining sum is recomputed from the stored payments: 100 - 30 = 70, and 100 again once
    // the payment is deleted.
    f->ClnPay.FieldByName("Suma").SetAsFloat(30);
    ASSERT_TRUE(f->PostPending());
    EXPECT_DOUBLE_EQ(f->Answ.FieldByName("TDiff").AsFloat(), 70.0);
    ASSERT_TRUE(f->ClnPay.Delete());
    EXPECT_DOUBLE_EQ(f->Answ.FieldByName("TDiff").AsFloat(), 100.0);
    // Puts the 25 March payment back, because the receipt button below needs a current payment.
    f->ClnPay.Append();
    f->ClnPay.FieldByName("Suma").SetAsFloat(40);
    f->ClnPay.FieldByName("Data_platii").SetAsDate(QDate(2026, 3, 25));
    ASSERT_TRUE(f->PostPending());

    // "C&hitanta" prints the receipt of that payment.
    f->ChPrnBtn->click();
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].contor, 1.0);
    EXPECT_EQ(receipts[0].date, QDate(2026, 3, 25));

    // "Rest per &perioada": Cancel runs nothing, OK runs the list for the current client.
    f->AskPeriod = [](QWidget*, QDate&, QDate&) { return false; };
    f->BitBtn2->click();
    EXPECT_TRUE(reports.empty());
    f->AskPeriod = [](QWidget*, QDate& from, QDate& to) {
        from = QDate(2026, 1, 1);
        to = QDate(2026, 1, 31);
        return true;
    };
    f->BitBtn2->click();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].client, "C1");
    EXPECT_EQ(reports[0].to, QDate(2026, 1, 31));

    // The refresh tick saves a complete row and re-reads the payments.
    ASSERT_TRUE(f->ClnPay.Append());
    // The amount is enough to complete the row, since Append already filled the date with Today.
    f->ClnPay.FieldByName("Suma").SetAsFloat(5);
    // Called directly, so the test need not wait for the timer. The count of 2 below is the 25
    // March payment plus this one.
    f->RefreshTimerTick();
    EXPECT_EQ(f->ClnPay.State(), dsBrowse);
    EXPECT_EQ(Db().Scalar(R"(SELECT COUNT(*) FROM "Clnpay" WHERE "Contor_document" = 1)").toInt(), 2);

    // Closing keeps the two column layouts.
    EXPECT_TRUE(f->close());
    EXPECT_TRUE(QFile::exists(dir + "acitari.cfg"));
    EXPECT_TRUE(QFile::exists(dir + "actneacit.cfg"));
    delete f;
}

TEST_P(ClientPaymentsTest, ReceiptWithoutPaymentsDoesNothing)
{
    TScriptedAnswerer answers;
    auto* f = new TPayForm(nullptr, Db(), Settings, Admin, Today, Dir(), Period());
    ASSERT_TRUE(f->Opened());
    ASSERT_TRUE(f->ClnPay.IsEmpty());
    f->ChPrnBtn->click();
    EXPECT_TRUE(receipts.empty());
    // With no payment the button is silent: no receipt, no message, and no number taken from
    // Chser.
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(Db().Scalar(R"(SELECT COUNT(*) FROM "Chser")").toInt(), 0);
    delete f;
}

TEST_P(ClientPaymentsTest, EmptyPeriodWarnsAndOpensNothing)
{
    TScriptedAnswerer answers;
    // The seeded documents carry agent ADM, so this user finds none in the same period that opens
    // normally for Admin.
    const TLoggedUser agent{"ZZ", "Zaharia Zamfir", 2};
    auto* f = new TPayForm(nullptr, Db(), Settings, agent, Today, Dir(), Period());
    // The constructor still returns an object when there is nothing to list. Opened() tells the
    // caller so, and the object must still be deleted.
    EXPECT_FALSE(f->Opened());
    EXPECT_TRUE(answers.Saw("Nu exista facturi emise  de Zaharia Zamfir din 01.03.2026 pîna în 31.03.2026 !"));
    delete f;
}

// The default receipt print: the print settings dialog, then the cash receipt form of the
// document's payments of that day under their one number.
TEST_P(ClientPaymentsTest, DefaultReceiptPrintsTheDaysSumUnderOneNumber)
{
    TScriptedAnswerer answers;
    // SetUp installed the recorders, so the real hooks have to return before the model prints.
    DefaultPayHooks() = saved;  // the program's own hooks
    // The setter returns the previous runner, kept for restoring below. This one answers the print
    // dialog at once and chooses preview, which sends the receipt to the handler below.
    auto dialog = SetPrintDialogRunner([](TPrintDialogLogic& d) {
        d.SetPreview(true);
        return d.ConfirmPrint();
    });
    std::vector<QStringList> previews;
    // Gathers the texts of a report's pages into one list, so that two receipts can be compared
    // whole. It holds a reference to the local previews.
    auto preview = SetPreviewHandler([&](TQuickRep& rep) {
        QStringList texts;
        for (int i = 0; i < rep.Pages()->PageCount(); ++i) texts << rep.Pages()->Texts(i);
        previews.push_back(texts);
    });
    TClientPaymentsModel m(Db(), Settings, Admin, Today);
    ASSERT_TRUE(m.Open(Period()).Ok());
    ASSERT_TRUE(m.Service().RecordPayment({"C1", 1, QDate(2026, 3, 20), 10.0, {}, {}}).Ok());
    ASSERT_TRUE(m.Service().RecordPayment({"C1", 1, QDate(2026, 3, 20), 15.0, {}, {}}).Ok());
    const TReceiptOutcome first = m.PrintReceipt(nullptr, TPaymentKey{"C1", 1, QDate(2026, 3, 20)});
    const TReceiptOutcome again = m.PrintReceipt(nullptr, TPaymentKey{"C1", 1, QDate(2026, 3, 20)});
    // Restored ahead of the checks below, because a failed ASSERT leaves the function at once and
    // previews goes with it.
    SetPreviewHandler(preview);
    SetPrintDialogRunner(dialog);
    ASSERT_TRUE(first.Printed);
    EXPECT_EQ(again.Number, first.Number);
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0], previews[1]);  // the reprint is the same receipt
}

// The suite's TEST_P cases run only once it is instantiated. Position does not matter: the menu
// case further down is included too.
INSTANTIATE_DB_TEST(ClientPaymentsTest);

// The opening dialog: a start after the end is warned and answers False.
TEST(SelPayDateDlg, WrongIntervalIsWarned)
{
    // A plain TEST without the fixture, so the date formats expected in the message must be set up
    // here.
    RomanianFormats formats;
    SetDateEditShortFormat();
    TScriptedAnswerer answers;
    TPayDialogState s;
    s.From = QDate(2026, 3, 10);
    s.To = QDate(2026, 3, 5);
    // The date alone sets no limit: Period() passes it on only when DueLimit is true, as the later
    // runs show.
    s.DueBy = QDate(2027, 3, 5);
    // Must be set up before ExecuteSelPayDate, which blocks while the dialog is open.
    WhenModal([](QDialog* d) {
        auto* dlg = static_cast<TSelPayDateDlg*>(d);
        EXPECT_EQ(dlg->windowTitle(), "Selectia facturilor neîncasate");
        // Ticked corresponds to OnlyUnpaid being true, whatever the control's name suggests;
        // unticking it below yields false.
        EXPECT_TRUE(dlg->ViewAllCB->isChecked());
        EXPECT_FALSE(dlg->SDate->isEnabled());
        dlg->CB->setChecked(true);
        EXPECT_TRUE(dlg->SDate->isEnabled());
        dlg->OKBtn->click();
    });
    EXPECT_FALSE(ExecuteSelPayDate(nullptr, s));
    EXPECT_TRUE(answers.Saw("Interval de timp incorect (10.03.2026 - 05.03.2026) !"));
    EXPECT_EQ(answers.beeps, 1);

    s.To = QDate(2026, 3, 31);
    WhenModal([](QDialog* d) { static_cast<TSelPayDateDlg*>(d)->OKBtn->click(); });
    ASSERT_TRUE(ExecuteSelPayDate(nullptr, s));
    EXPECT_EQ(s.Period().DueBy, std::nullopt);  // the box was not kept ticked by the cancelled run
    EXPECT_TRUE(s.Period().OnlyUnpaid);

    // Set in the state and not in the dialog, this makes the same DueBy come through as the limit.
    s.DueLimit = true;
    WhenModal([](QDialog* d) {
        auto* dlg = static_cast<TSelPayDateDlg*>(d);
        dlg->ViewAllCB->setChecked(false);
        dlg->OKBtn->click();
    });
    ASSERT_TRUE(ExecuteSelPayDate(nullptr, s));
    EXPECT_EQ(s.Period().DueBy, QDate(2027, 3, 5));
    EXPECT_FALSE(s.OnlyUnpaid);

    // Cancel: False, the state untouched.
    WhenModal([](QDialog* d) { static_cast<TSelPayDateDlg*>(d)->CancelBtn->click(); });
    EXPECT_FALSE(ExecuteSelPayDate(nullptr, s));
    EXPECT_FALSE(s.OnlyUnpaid);
}

// The menu item: Cancel in the opening dialog opens nothing; OK opens the window once, and
// a second click brings the same one to the front.
TEST_P(ClientPaymentsTest, MenuItemOpensTheWindowOnce)
{
    TScriptedAnswerer answers;
    TMainForm form;
    RegisterCommerceHandlers(form);
    EXPECT_TRUE(form.HasHandler("Facturineincasate1Click"));
    EXPECT_TRUE(form.UnknownHandlerNames().isEmpty());

    WhenModal([](QDialog* d) { static_cast<TSelPayDateDlg*>(d)->CancelBtn->click(); });
    form.RunHandler("Facturineincasate1Click");
    EXPECT_TRUE(PayForm.isNull());

    WhenModal([](QDialog* d) {
        auto* dlg = static_cast<TSelPayDateDlg*>(d);
        // Sets both dates explicitly, so the period and the expected title do not depend on the
        // dialog's defaults.
        dlg->FromEdit->SetValue(QDate(2026, 3, 1));
        dlg->ToEdit->SetValue(QDate(2026, 3, 31));
        dlg->OKBtn->click();
    });
    form.RunHandler("Facturineincasate1Click");
    ASSERT_FALSE(PayForm.isNull());
    QPointer<QWidget> first = PayForm;
    // Built with DateToStr instead of fixed text, so it follows whichever date format is in force.
    EXPECT_EQ(first->windowTitle(),
              "Facturi scadente emise din " + DateToStr(QDate(2026, 3, 1)) + " pîna în " + DateToStr(QDate(2026, 3, 31)));
    form.RunHandler("Facturineincasate1Click");  // no dialog: the open window comes forward
    EXPECT_EQ(PayForm, first);
    first->close();
}
