// Sales targets: the month rows of a key, the checks of what is typed, and the achievement
// of a period against the annual and period targets, per warehouse and per agent.
#include "commerce/sales_targets.h"
#include "controls/program_utils.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QSqlQuery>

// Base for the sales target tests: SetUp stores two warehouses, two groups and one agent, Monthly
// and Sale write targets and sales, and Achievement reads both back for a period. The window tests
// derive from it, so a change to these rows also moves the counts they expect.
class SalesTargetsTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        SetupLocale();
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Central'), ('G2', 'Depozit'))");
        // "Target" on a group is the flag that lets it take targets; the window test adds a group
        // with false and expects it to be missing from the choices.
        Db().Exec(R"(INSERT INTO "Grup" ("Cod_grupa", "Denumire", "Target") VALUES ('GR', 'Grupa A', ?), ('GB', 'Grupa B', ?))",
                  {true, true});
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name", "Acces") VALUES ('AB', 'Ana B', 2))");
    }

    // Stores one sale line of qty * price under document `contor`, making the document header on
    // first use. If the header already exists, the insert is skipped and its first date and agent
    // stay, so a later call with another date does not move the document.
    void Sale(double contor, const QDate& date, const QString& warehouse, const QString& group, double qty,
              double price, const QString& agent = "AB")
    {
        Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data", "Tip", "Agent") VALUES (?, ?, 'FCT', ?) ON CONFLICT DO NOTHING)",
                  {contor, date, agent});
        // The line number is the count of lines already stored plus one: 1 for a new document, 2
        // for its second line. This holds because lines are only added here, not removed.
        const double sec = Db().Scalar(R"(SELECT COUNT(*) FROM "Item_out" WHERE "Contor" = ?)", {contor}).toDouble() + 1;
        Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                     "Cantitate", "Pret_vinzare", "Agent") VALUES (?, ?, ?, ?, 'A1', ?, ?, ?))",
                  {contor, sec, warehouse, group, qty, price, agent});
    }

    // Monthly targets of `value` for every month of `year`.
    void Monthly(TSalesTargets& t, const TTargetKey& key, double value)
    {
        // The month rows are made before SetTarget fills them. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(t.EnsureMonths(key, "LEI").Ok());
        for (int m = 1; m <= 12; ++m) ASSERT_TRUE(t.SetTarget(key, m, value).Ok());
    }

    std::vector<TTargetAchievementRow> Achievement(const TTargetDimension& dim, const QDate& from, const QDate& to)
    {
        // A new calculation is built on the same connection for each call, so it sees whatever
        // targets and sales the test has just written.
        return TTargetAchievement(Db(), dim).Build(from, to);
    }
};

TEST_P(SalesTargetsTest, TwelveMonthRowsAreMadeAndTotalled)
{
    TSalesTargets t(Db(), TTargetDimension::Warehouses());
    const TTargetKey key{"G1", "GR", 2024};
    ASSERT_TRUE(t.EnsureMonths(key, "EUR").Ok());
    ASSERT_TRUE(t.EnsureMonths(key, "LEI").Ok());  // again: nothing more is added
    const auto months = t.Months(key);
    // Checked with ASSERT because the loop below indexes all twelve entries.
    ASSERT_EQ(months.size(), 12u);
    for (int m = 0; m < 12; ++m) {
        // The list is counted from 0 and the months from 1, so entry 0 must be January; this also
        // fixes the order in which Months returns them.
        EXPECT_EQ(months[m].Month, m + 1);
        EXPECT_EQ(months[m].Target, 0.0);
        // Still EUR although the second EnsureMonths asked for LEI: rows already there keep their
        // currency, and only SetCurrency changes it.
        EXPECT_EQ(months[m].Currency, "EUR");
    }
    ASSERT_TRUE(t.SetTarget(key, 1, 100.00).Ok());
    ASSERT_TRUE(t.SetTarget(key, 7, 50.00).Ok());
    EXPECT_DOUBLE_EQ(t.YearTotal(key), 150.00);
    ASSERT_TRUE(t.SetCurrency(key, "USD").Ok());
    for (const TTargetMonth& m : t.Months(key)) EXPECT_EQ(m.Currency, "USD");
    EXPECT_EQ(t.Currency(key), "USD");
    // Another year of the same key has rows of its own.
    EXPECT_DOUBLE_EQ(t.YearTotal({"G1", "GR", 2025}), 0.0);
}

TEST_P(SalesTargetsTest, BadInputIsRefusedAndWritesNothing)
{
    TSalesTargets t(Db(), TTargetDimension::Warehouses());
    // Each case spoils one part of the key, so the message shows which check refused it. 2001 is
    // the year just below the first one accepted.
    struct Case {
        TTargetKey key;
        const char* message;
    } cases[] = {
        {{"", "GR", 2024}, TargetMsg::NoWarehouse},
        {{"G1", "", 2024}, TargetMsg::NoGroup},
        {{"G1", "GR", 2001}, TargetMsg::BadYear},
    };
    for (const Case& c : cases) EXPECT_EQ(t.EnsureMonths(c.key, "LEI").Message(), c.message);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Target")").toInt(), 0);

    // The rows exist from here on, so the refusals below come from the values themselves: -1 is
    // negative and 13 is not a month. The total of 0 then proves that neither was stored.
    const TTargetKey key{"G1", "GR", 2024};
    ASSERT_TRUE(t.EnsureMonths(key, "LEI").Ok());
    EXPECT_EQ(t.SetTarget(key, 3, -1).Message(), TargetMsg::BadTarget);
    EXPECT_EQ(t.SetTarget(key, 13, 5).Message(), TargetMsg::BadMonth);
    EXPECT_DOUBLE_EQ(t.YearTotal(key), 0.0);
    // a currency code longer than the field: one text on both engines, nothing written
    const QString tooLong = "Valoare prea lunga pentru campul Moneda: cel mult 3 caractere";
    EXPECT_EQ(t.SetCurrency(key, "EURO").Message(), tooLong);
    EXPECT_EQ(t.Currency(key), "LEI");
    EXPECT_EQ(t.EnsureMonths({"G1", "GR", 2025}, "EURO").Message(), tooLong);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Target" WHERE "An" = 2025)").toInt(), 0);
    // Five characters as typed, yet accepted: the blanks around the code do not count towards the
    // limit of three.
    EXPECT_TRUE(t.SetCurrency(key, " EUR ").Ok());
    TSalesTargets agents(Db(), TTargetDimension::Agents());
    // The same empty key as in the first case above, but the message follows the dimension: an
    // agent is asked for instead of a warehouse.
    EXPECT_EQ(agents.EnsureMonths({"", "GR", 2024}, "LEI").Message(), TargetMsg::NoAgent);
}

// Plain parsing with no database behind it, hence TEST and not TEST_P.
TEST(SalesTargetsInput, YearAndTargetAsTyped)
{
    // Only plain decimal digits pass, with blanks around them allowed. "$7D2" would be 2002 if
    // read as hexadecimal and "2.002" if the point were taken as a thousands separator; both must
    // be refused.
    struct YearCase {
        const char* text;
        int year;  // 0: refused
    } years[] = {{"2002", 2002}, {"2024", 2024}, {" 2030 ", 2030}, {"2001", 0}, {"$7D2", 0},
                 {"2.002", 0},   {"20a4", 0},    {"", 0},            {"-2024", 0}};
    for (const YearCase& c : years) {
        // No accepted year is -1, so a parser that reports success without setting the result is
        // caught below.
        int y = -1;
        const TOutcome o = ParseTargetYear(c.text, y);
        EXPECT_EQ(o.Ok(), c.year != 0) << c.text;
        if (c.year) {
            EXPECT_EQ(y, c.year) << c.text;
        } else {
            EXPECT_EQ(o.Message(), TargetMsg::BadYear) << c.text;
        }
    }
    // Comma and point both serve as the decimal separator, but only one may appear. Zero is a
    // valid target; a negative or empty one is not.
    struct ValueCase {
        const char* text;
        bool ok;
        double value;
    } values[] = {{"100", true, 100}, {"99,5", true, 99.5}, {"99.5", true, 99.5}, {"0", true, 0},
                  {"-1", false, 0},   {"abc", false, 0},    {"1,2,3", false, 0},  {"", false, 0}};
    for (const ValueCase& c : values) {
        double v = -7;
        EXPECT_EQ(ParseTargetValue(c.text, v).Ok(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    for (QChar c : QStringLiteral("0123456789")) EXPECT_TRUE(IsYearEditChar(c));
    for (QChar c : QStringLiteral("$.#a -")) EXPECT_FALSE(IsYearEditChar(c)) << QString(c).toStdString();
    // Character 8 is Backspace; if the filter refused it, a mistyped year could not be corrected
    // from the keyboard.
    EXPECT_TRUE(IsYearEditChar(QChar(8)));
}

// March to May holds three months of 100, so the period target is 300 against 1200 for the year.
// Sales are 2 * 100 + 250 = 450, which gives 450 / 1200 = 37,50 and 450 / 300 = 150,00 percent.
TEST_P(SalesTargetsTest, PeriodAgainstAnnualAndPeriodTargets)
{
    TSalesTargets t(Db(), TTargetDimension::Warehouses());
    Monthly(t, {"G1", "GR", 2024}, 100.00);
    Monthly(t, {"G1", "GR", 2023}, 70.00);  // another year: never counted for 2024
    Sale(1, {2024, 3, 10}, "G1", "GR", 2, 100);
    // The last day of the period counts; the sale of the next day, below, does not.
    Sale(2, {2024, 5, 31}, "G1", "GR", 1, 250);
    Sale(3, {2024, 6, 1}, "G1", "GR", 9, 1000);  // after the period
    const auto rows = Achievement(TTargetDimension::Warehouses(), {2024, 3, 1}, {2024, 5, 31});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Key, "G1");
    EXPECT_EQ(rows[0].KeyName, "Central");
    EXPECT_EQ(rows[0].GroupName, "Grupa A");
    EXPECT_DOUBLE_EQ(rows[0].YearTarget, 1200.00);
    EXPECT_DOUBLE_EQ(rows[0].PeriodTarget, 300.00);
    EXPECT_DOUBLE_EQ(rows[0].Sales, 450.00);
    EXPECT_EQ(TargetPercentText(rows[0].Sales, rows[0].YearTarget), "37,50");
    EXPECT_EQ(TargetPercentText(rows[0].Sales, rows[0].PeriodTarget), "150,00");
}

// A period touching two years gives one row, not one per year. The period target takes two months
// from each year, while the annual target adds both years in full.
TEST_P(SalesTargetsTest, PeriodOverTheTurnOfTheYear)
{
    TSalesTargets t(Db(), TTargetDimension::Warehouses());
    Monthly(t, {"G1", "GR", 2023}, 10.00);
    Monthly(t, {"G1", "GR", 2024}, 20.00);
    Sale(1, {2023, 12, 15}, "G1", "GR", 1, 30);
    Sale(2, {2024, 2, 1}, "G1", "GR", 1, 30);
    const auto rows = Achievement(TTargetDimension::Warehouses(), {2023, 11, 1}, {2024, 2, 29});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].PeriodTarget, 10 + 10 + 20 + 20);
    EXPECT_DOUBLE_EQ(rows[0].YearTarget, 120 + 240);
    EXPECT_DOUBLE_EQ(rows[0].Sales, 60);
}

// A row depends on a target somewhere in the year, not on sales: G1 appears for its December
// target alone, while the sale of G2 in group GR appears nowhere.
TEST_P(SalesTargetsTest, KeysWithoutTargetsOrSales)
{
    TSalesTargets t(Db(), TTargetDimension::Warehouses());
    Monthly(t, {"G1", "GR", 2024}, 0);
    ASSERT_TRUE(t.SetTarget({"G1", "GR", 2024}, 12, 500).Ok());  // a target outside the period only
    Monthly(t, {"G2", "GB", 2024}, 10);
    Sale(1, {2024, 3, 10}, "G2", "GR", 1, 99);  // sales, no target: left out
    const auto rows = Achievement(TTargetDimension::Warehouses(), {2024, 3, 1}, {2024, 3, 31});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Key, "G1");
    EXPECT_DOUBLE_EQ(rows[0].PeriodTarget, 0);
    // With a period target of zero there is nothing to divide by, so the text is a dash. No sales
    // against a real target, as for G2 below, is a true 0,00.
    EXPECT_EQ(TargetPercentText(rows[0].Sales, rows[0].PeriodTarget), "-");
    EXPECT_EQ(rows[1].Key, "G2");
    EXPECT_EQ(rows[1].Group, "GB");
    EXPECT_DOUBLE_EQ(rows[1].Sales, 0);
    EXPECT_EQ(TargetPercentText(rows[1].Sales, rows[1].PeriodTarget), "0,00");
    // No target at all in the period's year.
    EXPECT_TRUE(Achievement(TTargetDimension::Warehouses(), {2026, 1, 1}, {2026, 1, 31}).empty());
}

// Sales are 2 * 50.25 = 100.5, exactly the fractional target, hence 100,00 percent. Agent ZZ has a
// sale but no target and gets no row.
TEST_P(SalesTargetsTest, AgentsAreTheSecondDimension)
{
    TSalesTargets t(Db(), TTargetDimension::Agents());
    Monthly(t, {"AB", "GR", 2024}, 100.5);
    Sale(1, {2024, 3, 10}, "G1", "GR", 2, 50.25, "AB");
    Sale(2, {2024, 3, 11}, "G2", "GR", 1, 10, "ZZ");
    const auto rows = Achievement(TTargetDimension::Agents(), {2024, 3, 1}, {2024, 3, 31});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Key, "AB");
    EXPECT_EQ(rows[0].KeyName, "Ana B");
    EXPECT_DOUBLE_EQ(rows[0].PeriodTarget, 100.5);  // fractional targets stay whole
    EXPECT_DOUBLE_EQ(rows[0].Sales, 100.5);
    EXPECT_EQ(TargetPercentText(rows[0].Sales, rows[0].PeriodTarget), "100,00");
}

// The second object works through its own connection and must find the months the first one
// stored: 12 rows in all, not 24.
TEST_P(SalesTargetsTest, TwoWorkstationsAddingOneMonthEndWithOneRow)
{
    TSalesTargets mine(Db(), TTargetDimension::Warehouses());
    TSalesTargets theirs(OtherConnection(), TTargetDimension::Warehouses());
    const TTargetKey key{"G1", "GR", 2024};
    ASSERT_TRUE(mine.EnsureMonths(key, "LEI").Ok());
    ASSERT_TRUE(theirs.EnsureMonths(key, "LEI").Ok());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Target")").toInt(), 12);
    // A thirteenth row of a month already there is refused by the key.
    EXPECT_ANY_THROW(Db().Exec(R"(INSERT INTO "Target" ("Cod_gest", "Cod_grupa", "An", "Luna", "Target") VALUES ('G1', 'GR', 2024, 5, 1))"));
}

TEST_P(SalesTargetsTest, RowsStoredTwiceByAnEarlierVersionBecomeOne)
{
    for (double v : {10.0, 40.0})
        Db().Exec(R"(INSERT INTO "TargetA" ("Agent", "Cod_Grupa", "An", "Luna", "Target", "Moneda") VALUES ('AB', 'GR', 2024, 3, ?, 'LEI'))",
                  {v});
    TSalesTargets t(Db(), TTargetDimension::Agents());
    const TTargetKey key{"AB", "GR", 2024};
    // Only the constructor has run since the two inserts, so opening the targets is what merges
    // the duplicates.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "TargetA")").toInt(), 1);
    // The surviving figure is 40, not the sum of 50. EnsureMonths then adds only the eleven months
    // still lacking.
    EXPECT_DOUBLE_EQ(t.YearTotal(key), 40.0);
    ASSERT_TRUE(t.EnsureMonths(key, "LEI").Ok());
    EXPECT_EQ(t.Months(key).size(), 12u);
}

INSTANTIATE_DB_TEST(SalesTargetsTest);

// ---- the editor window and the printed report

#include "commerce/sales_targets_form.h"
#include "commerce/sales_targets_report.h"
#include "platform/core/messages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

class SalesTargetsWindowTest : public SalesTargetsTest {};

TEST_P(SalesTargetsWindowTest, ChoosingAKeyShowsItsTwelveMonthsAndTotal)
{
    // Collects the messages and beeps of the window, so the refusals below can be checked.
    TScriptedAnswerer answers;
    Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G3', 'Central'))");  // a second "Central"
    Db().Exec(R"(INSERT INTO "Grup" ("Cod_grupa", "Denumire", "Target") VALUES ('GX', 'Inactiva', ?))", {false});
    Db().Exec(R"(INSERT INTO "Valuta" ("Moneda", "Denumire") VALUES ('LEI', 'Lei'), ('EUR', 'Euro'))");
    TTargetLookupForm form(nullptr, Db());
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.ComboGrup->count(), 2);  // the inactive group takes no targets
    // Two warehouses of one name: each choice carries its own code.
    const int second = form.ComboGest->findData("G3");
    ASSERT_GE(second, 0);
    EXPECT_EQ(form.ComboGest->itemText(second), "Central");
    // Year, currency and warehouse are set first, so that choosing the group completes the key and
    // makes the twelve rows directly in EUR.
    form.EditAn->setText("2024");
    form.ComboMoneda->setCurrentIndex(form.ComboMoneda->findData("EUR"));
    form.ComboGest->setCurrentIndex(second);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Target")").toInt(), 0);  // no group yet: nothing made
    form.ComboGrup->setCurrentIndex(form.ComboGrup->findData("GR"));
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Target" WHERE "Cod_gest" = 'G3' AND "An" = 2024 AND "Moneda" = 'EUR')").toInt(), 12);
    EXPECT_EQ(form.Target.RecordCount(), 12);

    // Next moves on after each Post, so 100 goes into the first month and 50 into the second.
    for (double v : {100.0, 50.0}) {
        ASSERT_TRUE(form.Target.Edit());
        form.Target.FieldByName("Target").SetAsFloat(v);
        ASSERT_TRUE(form.Target.Post());
        form.Target.Next();
    }
    EXPECT_DOUBLE_EQ(form.Total(), 150.0);
    EXPECT_EQ(form.TotalLabel->text(), "150,00");
    // A negative target is refused and the stored one stays.
    form.Target.First();
    ASSERT_TRUE(form.Target.Edit());
    form.Target.FieldByName("Target").SetAsFloat(-5);
    EXPECT_FALSE(form.PostPending());
    EXPECT_TRUE(answers.Saw(TargetMsg::BadTarget));
    // The refused row is still being edited; Cancel drops the -5 before the next steps.
    form.Target.Cancel();
    EXPECT_DOUBLE_EQ(Scalar(R"(SELECT SUM("Target") FROM "Target")").toDouble(), 150.0);
    // No thirteenth row.
    EXPECT_FALSE(form.Target.Append());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Target")").toInt(), 12);

    // The currency goes to all twelve rows.
    form.ComboMoneda->setCurrentIndex(form.ComboMoneda->findData("LEI"));
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Target" WHERE "Moneda" = 'LEI')").toInt(), 12);

    // A year before 2002 makes nothing; letters in the year are dropped with a beep.
    form.EditAn->setText("2001");
    EXPECT_EQ(Scalar(R"(SELECT COUNT(DISTINCT "An") FROM "Target")").toInt(), 1);
    // Beeps are compared with the count so far, since earlier steps may have added some.
    const int beeps = answers.beeps;
    form.EditAn->clear();
    // Sent as key presses because setText would bypass the key filter. The "$" and "x" are dropped
    // with one beep each, leaving 2025; the partial years 2, 20 and 202 are too small to make
    // rows.
    QTest::keyClicks(form.EditAn, "2$0x25");
    EXPECT_EQ(form.EditAn->text(), "2025");
    EXPECT_EQ(answers.beeps, beeps + 2);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Target" WHERE "An" = 2025)").toInt(), 12);
}

// Group GB has a target only in December, so its period target is 0 and its percentage a dash, yet
// its sales of 10 still enter the totals. These divide sums instead of averaging the rows: 460 /
// 1250 = 36,80 and 460 / 300 = 153,33.
TEST_P(SalesTargetsWindowTest, TheReportPrintsTheFiguresAndPercentages)
{
    TSalesTargets t(Db(), TTargetDimension::Warehouses());
    Monthly(t, {"G1", "GR", 2024}, 100.00);
    Monthly(t, {"G1", "GB", 2024}, 0);
    ASSERT_TRUE(t.SetTarget({"G1", "GB", 2024}, 12, 50).Ok());
    Sale(1, {2024, 3, 10}, "G1", "GR", 2, 100);
    Sale(2, {2024, 5, 31}, "G1", "GR", 1, 250);
    Sale(3, {2024, 4, 2}, "G1", "GB", 1, 10);
    const auto rows = Achievement(TTargetDimension::Warehouses(), {2024, 3, 1}, {2024, 5, 31});
    TQRTargetForm form(TTargetDimension::Warehouses(), rows, {2024, 3, 1}, {2024, 5, 31});
    auto pages = form.Rep.Prepare();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Nume"), QStringList{"Central"});
    // The groups come in order of code, GB before GR, not of name.
    EXPECT_EQ(pages->AllTextsOf("Grupa"), (QStringList{"Grupa B", "Grupa A"}));
    EXPECT_EQ(pages->AllTextsOf("DTarget"), (QStringList{"50,00", "1.200,00"}));
    EXPECT_EQ(pages->AllTextsOf("DLTarget"), (QStringList{"0,00", "300,00"}));
    EXPECT_EQ(pages->AllTextsOf("DIsMoney"), (QStringList{"10,00", "450,00"}));
    EXPECT_EQ(pages->AllTextsOf("DProcPer"), (QStringList{"-", "150,00"}));
    EXPECT_EQ(pages->AllTextsOf("TotCheieTarget"), QStringList{"1.250,00"});
    EXPECT_EQ(pages->AllTextsOf("TotCheieIsMoney"), QStringList{"460,00"});
    EXPECT_EQ(pages->AllTextsOf("TotCheiePAn"), QStringList{"36,80"});
    EXPECT_EQ(pages->AllTextsOf("TotCheiePPer"), QStringList{"153,33"});
    // With a single warehouse the grand total equals the warehouse total.
    EXPECT_EQ(pages->AllTextsOf("TotGenPPer"), QStringList{"153,33"});
    // The same figures at a second rendering (preview, then print).
    auto again = form.Rep.Prepare();
    EXPECT_EQ(again->AllTextsOf("TotGenPAn"), pages->AllTextsOf("TotGenPAn"));
}

// A derived fixture is a suite of its own to googletest, so the instantiation of its base does not
// cover it.
INSTANTIATE_DB_TEST(SalesTargetsWindowTest);

// Writes the window and the report where GP_SHOW_DIR names a folder, to look at by hand.
TEST_P(SalesTargetsWindowTest, DISABLED_Show)
{
    // The DISABLED_ prefix keeps this out of ordinary runs; googletest has to be told to run
    // disabled tests.
    const QString dir = qEnvironmentVariable("GP_SHOW_DIR");
    TSalesTargets t(Db(), TTargetDimension::Warehouses());
    Monthly(t, {"G1", "GR", 2024}, 100.00);
    Sale(1, {2024, 3, 10}, "G1", "GR", 2, 100);
    TTargetLookupForm form(nullptr, Db());
    form.EditAn->setText("2024");
    form.ComboGest->setCurrentIndex(form.ComboGest->findData("G1"));
    form.ComboGrup->setCurrentIndex(form.ComboGrup->findData("GR"));
    form.show();
    // Gives the window time to be laid out and painted before its picture is taken.
    QTest::qWait(200);
    form.grab().save(dir + "/targets.png");
    TQRTargetForm rep(TTargetDimension::Warehouses(), Achievement(TTargetDimension::Warehouses(), {2024, 3, 1}, {2024, 5, 31}),
                      {2024, 3, 1}, {2024, 5, 31});
    rep.Rep.SaveToPdf(dir + "/targets.pdf");
}
