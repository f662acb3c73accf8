// The payment registers: every payment row printed, the running number and the type
// totals read from the rendered pages, the same figures at every rendering, and the run
// procedures with their dialogs.
#include "controls/print_settings.h"
#include "frame/report_choices.h"
#include "ledger_fixture.h"
#include "reports/payment_registers.h"
#include "reports/report_runners.h"

#include <QWidget>

namespace {
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);
}

class PaymentRegistersTest : public LedgerFixture {
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Firm();
        Client("C1", "Client unu");
        Client("C2", "Client doi");
        VatArticle("GR", "A", "Alfa", 19);
        Supplier("S1", "Furnizor unu");
        Supplier("S2", "Furnizor doi");
    }
    void Firm()
    {
        Db().Exec("INSERT INTO \"Firmdata\" (\"Cod\", \"Denumire\", \"Capital_text\") VALUES (0, 'Firma SRL', 'Capital social 200 lei')");
    }
    // Records a failed preparation with the report's own error and still returns the null pointer,
    // so each caller has to ASSERT the result before reading pages.
    std::shared_ptr<const TQRPages> Render(TQuickRep& rep)
    {
        auto pages = rep.Prepare();
        EXPECT_TRUE(pages) << rep.LastError.toStdString();
        return pages;
    }
};

TEST_P(PaymentRegistersTest, CollectionsKeepEveryPaymentAndTotalEachTypeUnderItsOwnLabel)
{
    // Invoice of 119 (100 + 19 VAT), open at posting; paid in two equal instalments on
    // one day and a rest the next day.
    const double fct = IssueDoc("FCT", "C1", QDate(2026, 3, 2), {{"G1", "GR", "A", 2, 30, 50}});
    // Two payments alike in client, document, day, amount and comment. Both must be printed and
    // counted; reading distinct rows would lose 50.
    ClientPayment("C1", fct, QDate(2026, 3, 5), 50, "rata");
    ClientPayment("C1", fct, QDate(2026, 3, 5), 50, "rata");
    ClientPayment("C1", fct, QDate(2026, 3, 6), 19);
    // A receipt "CHI" is paid at once (119) and has its fiscal-receipt series row.
    const double chi = IssueDoc("CHI", "C2", QDate(2026, 3, 3), {{"G1", "GR", "A", 1, 30, 100}});
    // A fiscal receipt "CF" paid 30 when posted.
    const double cf = IssueDoc("CF", "C2", QDate(2026, 3, 4), {{"G1", "GR", "A", 1, 30, 100}}, 30.0);
    // Not listed: another client's payment of C1's invoice, a payment after the period.
    ClientPayment("C2", fct, QDate(2026, 3, 7), 5);
    ClientPayment("C1", fct, QDate(2026, 4, 1), 7);

    TCashRepForm form(Db(), Settings, kFrom, kTo);
    const TCashTotals t = form.Totals();
    // The sum of the five listed payments, 268. The 5 paid by C2 on C1's invoice and the 7 of
    // April stay out, and the three type totals 119 + 30 + 119 make up the whole.
    EXPECT_DOUBLE_EQ(t.General, 50 + 50 + 19 + 119 + 30);
    EXPECT_DOUBLE_EQ(t.Invoices, 119);
    EXPECT_DOUBLE_EQ(t.FiscalReceipts, 30);
    EXPECT_DOUBLE_EQ(t.Receipts, 119);

    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    // Payments follow their date: 119 on the 3rd, 30 on the 4th, 50 twice on the 5th and 19 on the
    // 6th, numbered through without restarting per day.
    EXPECT_EQ(pages->AllTextsOf("Suma"), (QStringList{Money(119), Money(30), Money(50), Money(50), Money(19)}));
    EXPECT_EQ(pages->AllTextsOf("Ncrt"), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(pages->AllTextsOf("TotGeneral"), QStringList{Money(268)});
    EXPECT_EQ(pages->AllTextsOf("TotFCT"), QStringList{Money(119)});
    EXPECT_EQ(pages->AllTextsOf("TotCF"), QStringList{Money(30)});
    EXPECT_EQ(pages->AllTextsOf("TotCHI"), QStringList{Money(119)});
    EXPECT_EQ(pages->AllTextsOf("LTotCF"), QStringList{"Total chitante fiscale (CF):"});
    EXPECT_EQ(pages->AllTextsOf("LTotCHI"), QStringList{"Total chitante (CHI):"});
    // Per day and per type.
    EXPECT_EQ(pages->AllTextsOf("TotZi"), (QStringList{Money(119), Money(30), Money(100), Money(19)}));
    // The type is printed per day, so FCT appears once for the 5th, covering two payments, and
    // again for the 6th.
    EXPECT_EQ(pages->AllTextsOf("Tip"), (QStringList{"CHI", "CF", "FCT", "FCT"}));
    // The receipt prints its series; the invoice, without a fiscal series row, prints none.
    const QStringList docs = pages->AllTextsOf("Document");
    // Checked with ASSERT because docs[0] and docs[2] are read below.
    ASSERT_EQ(docs.size(), 5);
    // The series is read from the table rather than assumed, and trimmed since a fixed-width
    // column may come back padded with blanks.
    const QString chiSeries = Scalar("SELECT \"Serie\" FROM \"Cfser\" WHERE \"Contor\" = ?", {chi}).toString().trimmed();
    EXPECT_FALSE(chiSeries.isEmpty());
    EXPECT_TRUE(docs[0].startsWith("CHI " + chiSeries + " ")) << docs[0].toStdString();
    EXPECT_TRUE(docs[2].startsWith("FCT ")) << docs[2].toStdString();
    EXPECT_TRUE(docs[2].endsWith("/" + DateToStr(QDate(2026, 3, 2)))) << docs[2].toStdString();
    EXPECT_EQ(pages->AllTextsOf("Client")[2], "Client unu - C1");
    EXPECT_EQ(pages->TextOf(0, "Firma"), "Firma SRL");
    EXPECT_EQ(pages->TextOf(0, "Titlu"),
              "Borderou încasări în perioada " + DateToStr(kFrom) + "-" + DateToStr(kTo));
    (void)cf;

    // A preview and then the print give the same figures.
    auto again = Render(form.Rep);
    ASSERT_TRUE(again);
    // Every text is compared, so totals or a running number carried over from the first rendering
    // would show here.
    EXPECT_EQ(AllTexts(*again), AllTexts(*pages));
}

TEST_P(PaymentRegistersTest, CollectionOfAPartnerlessDocumentMeetsItsBlankClient)
{
    // The document has no client, so its payment has none either. The register lists a payment
    // only when its client is the document's, and blank has to match blank there, or the 10 + 1.90
    // VAT would vanish from list and totals.
    const double bmc = IssueDoc("CHI", "", QDate(2026, 3, 3), {{"G1", "GR", "A", 1, 30, 10}});
    TCashRepForm form(Db(), Settings, kFrom, kTo);
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Suma"), QStringList{Money(11.9)});
    EXPECT_DOUBLE_EQ(form.Totals().Receipts, 11.9);
    (void)bmc;
}

TEST_P(PaymentRegistersTest, SupplierPaymentsInLei)
{
    const double a = ReceiptDoc("FCT", "S1", QDate(2026, 3, 2), {{"G1", "GR", "A", 10, 10}});
    // AE is created second but comes first on 5 March, since types are ordered within a day.
    const double b = ReceiptDoc("AE", "S2", QDate(2026, 3, 2), {{"G1", "GR", "A", 1, 10}});
    SupplierPayment("S1", a, QDate(2026, 3, 5), 40, "op 1");
    SupplierPayment("S1", a, QDate(2026, 3, 5), 40, "op 2");
    SupplierPayment("S2", b, QDate(2026, 3, 5), 10);
    SupplierPayment("S1", a, QDate(2026, 3, 9), 39);
    SupplierPayment("S2", a, QDate(2026, 3, 9), 99);  // not the document's supplier
    SupplierPayment("S1", a, QDate(2026, 2, 28), 1);  // before the period

    TSupPayRepForm form(Db(), Settings, kFrom, kTo);
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Suma"), (QStringList{Money(10), Money(40), Money(40), Money(39)}));
    // Type totals restart each day: 10 for AE and 40 + 40 = 80 for FCT on the 5th, 39 for FCT on
    // the 9th. Day totals are 90 and 39, together 129; the 99 and the 1 are in none of them.
    EXPECT_EQ(pages->AllTextsOf("TotTip"), (QStringList{Money(10), Money(80), Money(39)}));
    EXPECT_EQ(pages->AllTextsOf("TotZi"), (QStringList{Money(90), Money(39)}));
    EXPECT_EQ(pages->AllTextsOf("Total"), QStringList{Money(129)});
    EXPECT_EQ(pages->TextOf(0, "Titlu"), "Situatia platilor din " + DateToStr(kFrom) + " pîna în " + DateToStr(kTo));
    EXPECT_EQ(pages->AllTextsOf("Explicatie"), (QStringList{"op 1", "op 2"}));  // the payment without comment prints none
}

TEST_P(PaymentRegistersTest, SupplierPaymentsInCurrencyPrintTheirCurrencyAndNoTotal)
{
    const double a = ReceiptDoc("FCT", "S1", QDate(2026, 3, 2), {{"G1", "GR", "A", 10, 10}});
    SupplierCurrencyPayment("S1", a, "EUR", QDate(2026, 3, 5), 20);
    SupplierCurrencyPayment("S1", a, "EUR", QDate(2026, 3, 5), 20);
    SupplierCurrencyPayment("S1", a, "USD", QDate(2026, 3, 6), 15);

    TSupPayValRepForm form(Db(), Settings, kFrom, kTo);
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Suma"), (QStringList{Money(20), Money(20), Money(15)}));
    EXPECT_EQ(pages->AllTextsOf("Valuta"), (QStringList{"EUR", "EUR", "USD"}));
    // The day is printed once for its payments, so three rows give two dates.
    EXPECT_EQ(pages->AllTextsOf("DataPlatii"), (QStringList{DateToStr(QDate(2026, 3, 5)), DateToStr(QDate(2026, 3, 6))}));
    // EUR and USD amounts cannot be added, so the form has no such item at all, not merely an
    // empty one.
    EXPECT_EQ(form.Rep.FindItem("Total"), nullptr);
    EXPECT_EQ(pages->TextOf(0, "Titlu"),
              "Situatia platilor în valuta din " + DateToStr(kFrom) + " pîna în " + DateToStr(kTo));
}

// ---- the run procedures

class PaymentRunTest : public PaymentRegistersTest {
protected:
    void SetUp() override
    {
        PaymentRegistersTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        capture.Start(Settings);
    }
    void TearDown() override
    {
        capture.Stop();
        PaymentRegistersTest::TearDown();
    }
    QWidget owner;
    PrintCapture capture;
    // References into capture, so a test that sets printAnswer changes what the installed print
    // dialog returns, and the counters are read live.
    bool& printAnswer = capture.printAnswer;
    int& printDialogs = capture.printDialogs;
    int& previews = capture.previews;
    QStringList& previewed = capture.previewed;
};

TEST_P(PaymentRunTest, CashRegisterProposesTodayAndKeepsThePeriodChosen)
{
    const QDate today = QDate::currentDate();
    const double fct = IssueDoc("FCT", "C1", today, {{"G1", "GR", "A", 1, 30, 100}});
    ClientPayment("C1", fct, today, 25);
    // A period far from today, so the test can tell the proposed dates from the ones passed in;
    // the payment of 25 dated today is found only if the run uses the proposed ones.
    QDateTime from(QDate(2020, 1, 1), QTime(0, 0)), to(QDate(2020, 1, 31), QTime(0, 0));
    TReportChoices c;
    c.FromDate = &from;
    c.ToDate = &to;
    // Has to be set before the run, which does not return while its period dialog is open.
    WhenModal([](QDialog* d) { d->accept(); });  // the period as proposed
    EXPECT_TRUE(FindReportRunner("CashRegister")(&owner, c));
    EXPECT_EQ(from.date(), today);
    EXPECT_EQ(to.date(), today);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(previewed.contains(Money(25)));

    // A cancelled print dialog prints nothing.
    printAnswer = false;
    WhenModal([](QDialog* d) { d->accept(); });
    // The period is accepted but the print dialog answers false: the run returns false and the
    // preview count stays at the 1 of the first run.
    EXPECT_FALSE(RunCashRegisterReport(&owner, from, to));
    EXPECT_EQ(previews, 1);
}

TEST_P(PaymentRunTest, SupplierRegistersLeaveThePeriodGivenUnchanged)
{
    const double a = ReceiptDoc("FCT", "S1", QDate(2026, 3, 2), {{"G1", "GR", "A", 10, 10}});
    SupplierPayment("S1", a, QDate(2026, 3, 5), 40);
    QDateTime from(kFrom, QTime(0, 0)), to(kTo, QTime(0, 0));
    TReportChoices c;
    c.FromDate = &from;
    c.ToDate = &to;
    WhenModal([](QDialog* d) { d->accept(); });
    EXPECT_TRUE(FindReportRunner("SupplierPaymentsLei")(&owner, c));
    EXPECT_TRUE(previewed.contains(Money(40)));
    // Rejecting the period ends the run before the print dialog, so printDialogs keeps the 1 from
    // the lei register.
    WhenModal([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(FindReportRunner("SupplierPaymentsCurrency")(&owner, c));
    EXPECT_EQ(printDialogs, 1);
    // Unlike the cash register, which writes its proposed period back, these runs must leave the
    // caller's dates as they were.
    EXPECT_EQ(from.date(), kFrom);
    EXPECT_EQ(to.date(), kTo);
}

INSTANTIATE_DB_TEST(PaymentRegistersTest);
INSTANTIATE_DB_TEST(PaymentRunTest);
