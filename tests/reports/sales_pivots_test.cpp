// The sales pivots by agent and by warehouse: the cross-tab of the period's issue lines, its
// captions, the rows that must not vanish, the series of eight columns and the run.
#include "frame/report_choices.h"
#include "ledger_fixture.h"
#include "platform/report/printable_grid.h"
#include "reports/sales_pivots.h"

#include <QWidget>

namespace {
// Both ends belong to the period: the fixture's 31 March document counts and its 1 April one does
// not.
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);
}

// Doc, Line and Group write rows straight into the tables; a test then builds a TSalesPivot, hands
// it to TSalesPivotForm and checks the prepared pages by the names of the printed items. A line
// takes its date and agent from the document with the same Contor.
class SalesPivotsTest : public LedgerFixture {
protected:
    void Doc(double contor, const QDate& date, const QVariant& agent)
    {
        Db().Exec("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\", \"Agent\") "
                  "VALUES (?, ?, 'FCT', ?, ?)",
                  {contor, date, contor, agent});
    }
    // A sale line: quantity, the reference-currency price and the lei price.
    void Line(double contor, const QString& gest, const QString& group, double qty, double usd, double lei)
    {
        // Numbers the lines within a document: the count of those already stored plus one, so the
        // first gets 1 and the second 2.
        const double sec = Scalar("SELECT COUNT(*) FROM \"Item_out\" WHERE \"Contor\" = ?", {contor}).toDouble() + 1;
        Db().Exec("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", "
                  "\"Cod_articol\", \"Cantitate\", \"Pret_vz_echiv_USD\", \"Pret_vinzare\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {contor, sec, gest, group, "ART" + group, qty, usd, lei});
    }
    void Group(const QString& code, const QString& name)
    {
        Db().Exec("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\") VALUES (?, ?)", {code, name});
    }
    // Warehouse G1 known, G9 not; groups A and B known, Z not; agent AB known, XY not, and
    // lines without agent.
    void Firm()
    {
        Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES ('G1', 'Depozit')");
        Group("A", "Alimente");
        Group("B", "Bauturi");
        Db().Exec("INSERT INTO \"User\" (\"Init\", \"Name\", \"Acces\") VALUES ('AB', 'Ana Barbu', 0)");
        Doc(1, QDate(2026, 3, 2), "AB");
        Line(1, "G1", "A", 2, 10, 20);
        Line(1, "G1", "B", 1, 5, 10);
        Doc(2, QDate(2026, 3, 5), "XY");
        Line(2, "G1", "A", 1, 3, 6);
        Line(2, "G9", "Z", 1, 7, 14);
        // Binds as SQL NULL: a document with no agent at all, dated on the period's last day.
        Doc(3, QDate(2026, 3, 31), QVariant(QMetaType(QMetaType::QString)));
        Line(3, "G9", "B", 2, 4, 8);
        Doc(4, QDate(2026, 4, 1), "AB");  // after the period
        // The quantity of 100 makes a slip in the date limit plain: the line would add 100 to the
        // expected 43.
        Line(4, "G1", "A", 100, 1, 1);
    }
};

// Cells are quantity times the reference-currency price. G1 holds 25 for AB and 3 for XY, together
// 28; G9 holds 8 without agent and 7 for XY, together 15; the whole is 43. A code with no name row
// is shown as the code itself, so its sales stay in the sums.
TEST_P(SalesPivotsTest, ByAgentKeepsUnknownAgentsWarehousesAndGroupsUnderTheirColumns)
{
    Firm();
    TSalesPivot pivot(Db(), TPivotKind::ByAgent);
    pivot.Build(kFrom, kTo);
    ASSERT_EQ(pivot.GroupCount(), 3);
    EXPECT_EQ(pivot.Captions(), (QStringList{"Alimente", "Bauturi", "Z", "Grand Total"}));
    EXPECT_EQ(pivot.SeriesCount(), 1);
    TSalesPivotForm form(pivot, kFrom, kTo, 0);
    auto pages = form.Rep.Prepare();
    ASSERT_TRUE(pages) << form.Rep.LastError.toStdString();
    EXPECT_EQ(pages->AllTextsOf("Gestiune"), (QStringList{"Depozit", "Depozit", "G9", "G9"}));
    EXPECT_EQ(pages->AllTextsOf("Agent"), (QStringList{"Ana Barbu", "XY", "(fara agent)", "XY"}));
    // each caption over its own column
    EXPECT_EQ(pages->AllTextsOf("GR1Memo"), QStringList{"Alimente"});
    EXPECT_EQ(pages->AllTextsOf("GR3Memo"), QStringList{"Z"});
    EXPECT_EQ(pages->AllTextsOf("GR4Memo"), QStringList{"Grand Total"});
    // A cell without sales prints nothing, so a column yields fewer texts than the four rows:
    // group A was sold only in the two rows of G1.
    EXPECT_EQ(pages->AllTextsOf("Gr1"), (QStringList{Money(20), Money(3)}));
    EXPECT_EQ(pages->AllTextsOf("Gr2"), (QStringList{Money(5), Money(8)}));
    EXPECT_EQ(pages->AllTextsOf("Gr3"), QStringList{Money(7)});
    EXPECT_EQ(pages->AllTextsOf("Gr4"), (QStringList{Money(25), Money(3), Money(8), Money(7)}));
    EXPECT_TRUE(pages->AllTextsOf("GR5Memo").isEmpty());
    // per warehouse and over everything: the grand total is the sum of the lines
    EXPECT_EQ(pages->AllTextsOf("QRExpr4"), (QStringList{Money(28), Money(15)}));
    EXPECT_EQ(pages->AllTextsOf("QRExprTot4"), QStringList{Money(43)});
    EXPECT_EQ(pages->AllTextsOf("QRExprTot1"), QStringList{Money(23)});
    // the table is ruled by the grid: border and a line at every column edge
    int gridLines = 0;
    for (const TQRPageItem& it : pages->Page(0).Items)
        if (it.kind == TQRPageItem::Line && pages->SourceNames.value(it.source) == "GridHeader") ++gridLines;
    // Four lines for the border and five for the inner edges of six columns: Gestiune, Agent,
    // three groups and the total.
    EXPECT_EQ(gridLines, 4 + 2 + 3);
}

// One row per warehouse, agents merged: G1 gives 40 + 10 + 6 = 56, G9 gives 14 + 16 = 30, and
// group B across both gives 10 + 16 = 26.
TEST_P(SalesPivotsTest, ByWarehouseSumsTheLeiValues)
{
    Firm();
    TSalesPivot pivot(Db(), TPivotKind::ByWarehouse);
    pivot.Build(kFrom, kTo);
    EXPECT_EQ(pivot.Captions(), (QStringList{"Alimente", "Bauturi", "Z", "Total"}));
    TSalesPivotForm form(pivot, kFrom, kTo, 0);
    auto pages = form.Rep.Prepare();
    ASSERT_TRUE(pages) << form.Rep.LastError.toStdString();
    EXPECT_EQ(pages->AllTextsOf("Gestiune"), (QStringList{"Depozit", "G9"}));
    EXPECT_EQ(pages->AllTextsOf("QRExpr4"), (QStringList{Money(56), Money(30)}));
    EXPECT_EQ(pages->AllTextsOf("QRExprTot4"), QStringList{Money(86)});
    EXPECT_EQ(pages->AllTextsOf("QRExprTot2"), QStringList{Money(26)});
}

TEST_P(SalesPivotsTest, SeriesOfEightColumns)
{
    struct Case { int groups; int series; QStringList lastCaptions; };
    // The total takes a column too, so eight groups need nine columns and the total moves alone to
    // a second series.
    const std::vector<Case> cases = {
        {3, 1, {"N0", "N1", "N2", "Grand Total"}},
        {8, 2, {"Grand Total"}},
        {9, 2, {"N8", "Grand Total"}},
    };
    int contor = 0;
    for (const Case& c : cases) {
        Db().Exec("DELETE FROM \"Item_out\"");
        Db().Exec("DELETE FROM \"Doc_out\"");
        Db().Exec("DELETE FROM \"Grup\"");
        Doc(++contor, QDate(2026, 3, 2), "AB");
        for (int g = 0; g < c.groups; ++g) {
            Group(QStringLiteral("C%1").arg(g), QStringLiteral("N%1").arg(g));
            Line(contor, "G1", QStringLiteral("C%1").arg(g), 1, g + 1, 1);
        }
        TSalesPivot pivot(Db(), TPivotKind::ByAgent);
        pivot.Build(kFrom, kTo);
        ASSERT_EQ(pivot.SeriesCount(), c.series) << c.groups;
        TSalesPivotForm form(pivot, kFrom, kTo, c.series - 1);
        auto pages = form.Rep.Prepare();
        ASSERT_TRUE(pages) << form.Rep.LastError.toStdString();
        QStringList captions;
        for (int j = 1; j <= 8; ++j) captions << pages->AllTextsOf(QStringLiteral("GR%1Memo").arg(j));
        EXPECT_EQ(captions, c.lastCaptions) << c.groups;
        // Group g sells one piece at g + 1, so the cases add up to 6, 36 and 45. The total is the
        // last caption, hence its slot number equals the caption count.
        const double total = c.groups * (c.groups + 1) / 2.0;
        const int totalSlot = c.lastCaptions.size();
        EXPECT_EQ(pages->AllTextsOf(QStringLiteral("QRExprTot%1").arg(totalSlot)), QStringList{Money(total)});
    }
}

// Goes through the report runner instead of building the pivot directly, so that dialogs,
// messages, previews and clean-up are covered. Run accepts the interval dialog, and answers
// supplies the queued replies.
class SalesPivotRunTest : public SalesPivotsTest {
protected:
    void SetUp() override
    {
        SalesPivotsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        capture.Start(Settings);
        from = QDateTime(kFrom, QTime(0, 0));
        to = QDateTime(kTo, QTime(0, 0));
        c.FromDate = &from;
        c.ToDate = &to;
    }
    // Runs a report, accepting its interval dialog.
    bool Run(const char* runner)
    {
        // Set before the call, since the runner does not return until its modal dialog is closed.
        WhenModal([](QDialog* d) { d->accept(); });
        return FindReportRunner(runner)(&owner, c);
    }
    void TearDown() override
    {
        capture.Stop();
        SalesPivotsTest::TearDown();
    }
    QWidget owner;
    PrintCapture capture;
    TScriptedAnswerer answers;
    QDateTime from, to;
    TReportChoices c;
};

// Eight groups and the total make two series, each with its own question. The first is previewed
// and the second refused, yet the run returns true: stopping between series is no failure.
TEST_P(SalesPivotRunTest, AsksBeforeEverySeriesAndStopsAtCancel)
{
    Doc(1, QDate(2026, 3, 2), "AB");
    for (int g = 0; g < 8; ++g) Line(1, "G1", QStringLiteral("C%1").arg(g), 1, 1, 1);
    answers.Queue(mrOk);
    answers.Queue(mrCancel);
    EXPECT_TRUE(Run("SalesPivotByAgent"));
    EXPECT_EQ(answers.Texts(), (QStringList{"Listez seria 1", "Listez seria 2"}));
    EXPECT_EQ(capture.previews, 1);
    EXPECT_FALSE(Priv().TableExists("ANSW_SPA"));
    for (const QString& t : Priv().TableNames()) EXPECT_FALSE(t.startsWith("CROSSTAB", Qt::CaseInsensitive)) << t.toStdString();

    answers.messages.clear();
    answers.Queue(mrOk);
    answers.Queue(mrOk);
    EXPECT_TRUE(Run("SalesPivotByWarehouse"));
    // The count carries on from the first run: one preview there and two here.
    EXPECT_EQ(capture.previews, 3);
}

TEST_P(SalesPivotRunTest, NothingSoldAndEngineErrors)
{
    EXPECT_FALSE(Run("SalesPivotByAgent"));
    EXPECT_EQ(answers.Texts(), QStringList{"Nimic de listat"});
    EXPECT_EQ(capture.previews, 0);

    answers.messages.clear();
    // With the table gone the query itself fails, which must give one error message and no
    // preview.
    Db().Exec("DROP TABLE \"Item_out\"");
    EXPECT_FALSE(Run("SalesPivotByWarehouse"));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.Texts()[0].startsWith("Eroare de acces la baza de date!")) << answers.Texts()[0].toStdString();
    EXPECT_EQ(capture.previews, 0);
}

INSTANTIATE_DB_TEST(SalesPivotsTest);
// Parameterized tests are instantiated per suite, so the derived fixture needs a line of its own;
// it does not repeat the base suite's tests.
INSTANTIATE_DB_TEST(SalesPivotRunTest);
