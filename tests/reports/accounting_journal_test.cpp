// The accounting summary: postings per warehouse and operation from the lines of the
// period, documents without partner posted and listed, blank sums counting 0, warehouses
// of one name kept apart, the printed pages and the run procedure.
#include "controls/print_settings.h"
#include "frame/report_choices.h"
#include "ledger_fixture.h"
#include "reports/accounting_journal.h"
#include "reports/report_runners.h"

#include <QWidget>
#include <optional>

namespace {
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);
}

class AccountingJournalTest : public LedgerFixture {
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Warehouse("G1", "Magazin");
        Warehouse("G2", "Magazin");  // the same name: still two warehouses
        Client("C1", "Client unu", "4111");
        Supplier("S1", "Furnizor unu", "401");
        Supplier("S2", "Furnizor sters", "4011");
        VatArticle("GR", "A", "Alfa", 19);
        VatArticle("GR", "B", "Beta", 19);
    }
    void Build()
    {
        TAccountingEntries e(Db(), Settings);
        e.Build(kFrom, kTo);
    }
    std::optional<double> Posting(const QString& gest, const char* grup, const QString& debit, const QString& credit)
    {
        TAccountingEntries e(Db(), Settings);
        const QVariant v = Db().ScalarRaw(QStringLiteral("SELECT SUM(\"Valoare\") FROM %1 WHERE \"Cod_gestiune\" = ? AND "
                                                         "\"Grup\" = ? AND \"Cont_debitor\" = ? AND \"Cont_creditor\" = ?")
                                              .arg(e.TableRef(TAccountingEntries::AnswerTable)),
                                          {gest, QString::fromUtf8(grup), debit, credit});
        if (!v.isValid() || v.isNull()) return std::nullopt;
        return v.toDouble();
    }
    int Postings()
    {
        TAccountingEntries e(Db(), Settings);
        return Db().ScalarRaw(QStringLiteral("SELECT COUNT(*) FROM %1").arg(e.TableRef(TAccountingEntries::AnswerTable))).toInt();
    }
    double InVat(double contor) { return Scalar("SELECT SUM(\"TVA\") FROM \"Item_in\" WHERE \"Contor\" = ?", {contor}).toDouble(); }
    double OutVat(double contor) { return Scalar("SELECT SUM(\"TVA\") FROM \"Item_out\" WHERE \"Contor\" = ?", {contor}).toDouble(); }

    // The firm of the tests: receipts and issues in two warehouses of one name.
    void Documents()
    {
        r1 = ReceiptDoc("FCT", "S1", QDate(2026, 3, 2),
                        {{"G1", "GR", "A", 10, 10, "371"}, {"G1", "GR", "B", 5, 4, "3711"}});
        r2 = ReceiptDoc("FCT", "S2", QDate(2026, 3, 3), {{"G2", "GR", "A", 1, 10, "371"}});
        Db().Exec("DELETE FROM \"Furn\" WHERE \"Cod_furnizor\" = 'S2'");  // its supplier is gone
        i1 = IssueDoc("FCT", "C1", QDate(2026, 3, 4), {{"G1", "GR", "A", 2, 10, 15}});
        i2 = IssueDoc("FCT", "C1", QDate(2026, 3, 6), {{"G1", "GR", "A", 1, 10, 20, 2.5}});
        // A consumption voucher has no client; its excise is blank.
        bmc = IssueDoc("BMC", "", QDate(2026, 3, 5), {{"G2", "GR", "A", 1, 10, 10}});
        Db().Exec("UPDATE \"Item_out\" SET \"Acciza\" = NULL WHERE \"Contor\" = ?", {bmc});
        IssueDoc("FCT", "C1", QDate(2026, 4, 1), {{"G1", "GR", "A", 100, 10, 15}});  // after the period
    }
    double r1 = 0, r2 = 0, i1 = 0, i2 = 0, bmc = 0;
};

TEST_P(AccountingJournalTest, PostingsPerWarehouseAndOperation)
{
    Documents();
    Build();
    namespace G = AccountingGroup;
    // Receipts: one supply posting per goods account, the VAT against the supplier.
    EXPECT_EQ(Posting("G1", G::Supply, "371", "401"), 100.0);
    EXPECT_EQ(Posting("G1", G::Supply, "3711", "401"), 20.0);
    if (InVat(r1) != 0) EXPECT_DOUBLE_EQ(*Posting("G1", G::Supply, "4426", "401"), InVat(r1));
    // Issues to C1: sale, VAT, markup loaded and discharged, excise.
    EXPECT_EQ(Posting("G1", G::Sales, "4111", "707"), 50.0);
    EXPECT_DOUBLE_EQ(*Posting("G1", G::Sales, "4111", "4427"), OutVat(i1) + OutVat(i2));
    EXPECT_EQ(Posting("G1", G::Load, "371", "378"), 20.0);
    EXPECT_EQ(Posting("G1", G::Discharge, "607", "371"), 30.0);
    EXPECT_EQ(Posting("G1", G::Discharge, "378", "371"), 20.0);
    EXPECT_EQ(Posting("G1", G::Excise, kExciseExpenseAccount, "446"), 2.5);
    // The other warehouse of the same name keeps its own postings. The receipt whose
    // supplier is gone and the voucher without client post with an empty partner account;
    // the voucher's stock discharge is there.
    EXPECT_EQ(Posting("G2", G::Supply, "371", ""), 10.0);
    EXPECT_EQ(Posting("G2", G::Sales, "", "707"), 10.0);
    EXPECT_EQ(Posting("G2", G::Discharge, "607", "371"), 10.0);
    // Zero markup and blank excise give no posting.
    EXPECT_EQ(Posting("G2", G::Load, "371", "378"), std::nullopt);
    EXPECT_EQ(Posting("G2", G::Discharge, "378", "371"), std::nullopt);
    EXPECT_EQ(Posting("G2", G::Excise, kExciseExpenseAccount, ""), std::nullopt);
    EXPECT_EQ(Posting("G2", G::Excise, kExciseExpenseAccount, "446"), std::nullopt);
}

TEST_P(AccountingJournalTest, PostingsWithinTheMoneyEpsilonAreDropped)
{
    i1 = IssueDoc("FCT", "C1", QDate(2026, 3, 4), {{"G1", "GR", "A", 1, 10, 10.004}});
    Build();
    EXPECT_EQ(Posting("G1", AccountingGroup::Sales, "4111", "707"), 10.004);
    EXPECT_EQ(Posting("G1", AccountingGroup::Load, "371", "378"), std::nullopt);  // 0.004
    EXPECT_EQ(Posting("G1", AccountingGroup::Discharge, "378", "371"), std::nullopt);
    EXPECT_EQ(Posting("G1", AccountingGroup::Discharge, "607", "371"), 10.0);
}

TEST_P(AccountingJournalTest, OnlyIssuesInThePeriodStillPost)
{
    IssueDoc("FCT", "C1", QDate(2026, 3, 4), {{"G1", "GR", "A", 2, 10, 15}});
    Build();
    EXPECT_EQ(Posting("G1", AccountingGroup::Sales, "4111", "707"), 30.0);
    EXPECT_EQ(Postings(), 5);
}

TEST_P(AccountingJournalTest, ThePrintedPages)
{
    Documents();
    Build();
    TRepCont form(Db(), Settings, kFrom, kTo);
    auto pages = form.Rep.Prepare();
    ASSERT_TRUE(pages) << form.Rep.LastError.toStdString();
    EXPECT_EQ(pages->TextOf(0, "Titlu"),
              "Centralizator pe conturi din " + DateToStr(kFrom) + " pîna în " + DateToStr(kTo));
    // G1 and G2 among the postings, then G2 in the list of lines without partner.
    EXPECT_EQ(pages->AllTextsOf("Gestiune"), (QStringList{"Magazin", "Magazin", "Magazin"}));
    namespace G = AccountingGroup;
    EXPECT_EQ(pages->AllTextsOf("Operatiunea"),
              (QStringList{G::Supply, G::Sales, G::Load, G::Discharge, G::Excise, G::Supply, G::Sales, G::Discharge}));
    const QStringList totals = pages->AllTextsOf("Total");
    ASSERT_EQ(totals.size(), 8);
    EXPECT_EQ(totals[3], Money(50));   // discharge of G1: 30 + 20
    EXPECT_EQ(totals[4], Money(2.5));  // excise
    EXPECT_EQ(pages->AllTextsOf("LFaraPartener"), QStringList{"Linii fara partener"});
    const QStringList docs = pages->AllTextsOf("Document");
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0], "FCT " + FloatToStr(Scalar("SELECT \"Numar\" FROM \"Doc_in\" WHERE \"Contor\" = ?", {r2}).toDouble()) +
                           "/" + DateToStr(QDate(2026, 3, 3)));
    EXPECT_TRUE(docs[1].startsWith("BMC ")) << docs[1].toStdString();
    EXPECT_EQ(pages->AllTextsOf("Partener"), QStringList{"S2"});  // the voucher has none
    EXPECT_EQ(pages->AllTextsOf("ValLinie"), (QStringList{Money(10), Money(10)}));
    // Posting items do not print in the list, nor list items among the postings.
    EXPECT_EQ(int(pages->AllTextsOf("Suma").size()), Postings());
}

class AccountingRunTest : public AccountingJournalTest {
protected:
    void SetUp() override
    {
        AccountingJournalTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        capture.Start(Settings);
    }
    void TearDown() override
    {
        capture.Stop();
        AccountingJournalTest::TearDown();
    }
    bool TablesGone()
    {
        for (const QString& t : TAccountingEntries::AnswerTables())
            if (Priv().TableExists(t)) return false;
        return true;
    }
    QWidget owner;
    PrintCapture capture;
    bool& printAnswer = capture.printAnswer;
    int& previews = capture.previews;
    QStringList& previewed = capture.previewed;
};

TEST_P(AccountingRunTest, RunsThroughTheDialogsAndDropsItsTables)
{
    Documents();
    QDateTime from(kFrom, QTime(0, 0)), to(kTo, QTime(0, 0));
    TReportChoices c;
    c.FromDate = &from;
    c.ToDate = &to;
    WhenModal([](QDialog* d) { d->accept(); });
    EXPECT_TRUE(FindReportRunner("AccountingJournal")(&owner, c));
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(previewed.contains(Money(2.5)));
    EXPECT_TRUE(TablesGone());

    printAnswer = false;
    WhenModal([](QDialog* d) { d->accept(); });
    EXPECT_FALSE(RunAccountingJournalReport(&owner, from, to));
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(TablesGone());

    WhenModal([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(RunAccountingJournalReport(&owner, from, to));
}

INSTANTIATE_DB_TEST(AccountingJournalTest);
INSTANTIATE_DB_TEST(AccountingRunTest);
