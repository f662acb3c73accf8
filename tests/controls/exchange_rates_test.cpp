// Exchange-rate lookups on both engines.
#include "controls/exchange_rates.h"
#include "support/db_test.h"

namespace {
// Gives each test an empty rate table keyed by currency and date. Remembered rates live outside
// the fixture object, so they are cleared before and after each test; otherwise a rate found in
// one test could answer a lookup in the next.
class ExchangeRatesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns only from that function, so it has
        // to be tested here before the table is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        ClearRateCache();
        MakeTable("Curs", "Valuta A3, Data D, Curs N", "Valuta;Data");
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp left early, so this also runs for skipped
        // tests.
        ClearRateCache();
        DbTest::TearDown();
    }
    // Writes straight to the table and leaves the remembered rates alone, which lets a test change
    // the data behind them.
    void AddRate(const QString& currency, const QDate& date, double value, TDatabase* db = nullptr)
    {
        (db ? *db : Db()).Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES (?, ?, ?))",
                               {currency, date, value});
    }
    static QDate March(int day) { return QDate(2024, 3, day); }
};
}  // namespace

// The rule under test: take the rate of the day itself, else the latest one before it, else the
// earliest one after it. For EUR, March 7 gives the 4.96 of March 5, while February 28 has nothing
// before it and gives the 4.95 of March 1.
TEST_P(ExchangeRatesTest, FindRateOnATableOfCases)
{
    AddRate("EUR", March(1), 4.95);
    AddRate("EUR", March(5), 4.96);
    AddRate("EUR", March(9), 4.97);
    AddRate("USD", March(20), 4.50);
    // The wide gap between the two GBP dates tells "earlier" from "nearest": March 8 is one day
    // from the second rate and seven from the first, yet must give 5.80.
    AddRate("GBP", March(1), 5.80);
    AddRate("GBP", March(9), 5.90);
    AddRate("chf", March(5), 5.10);  // stored in lower case
    AddRate("NK ", March(5), 0.42);  // stored with a blank after it

    // The last two values are compared only when a rate is found, so in rows expecting none they
    // are fillers.
    const struct {
        const char* currency;
        QDate date;
        bool found;
        QDate rateDate;
        double curs;
    } cases[] = {
        {"EUR", March(5), true, March(5), 4.96},              // exact date
        {"EUR", March(1), true, March(1), 4.95},              // exact, first
        {"EUR", March(9), true, March(9), 4.97},              // exact, last
        {"EUR", March(7), true, March(5), 4.96},              // between two rates
        {"EUR", March(12), true, March(9), 4.97},             // after every rate
        {"EUR", QDate(2024, 2, 28), true, March(1), 4.95},    // before every rate: the earliest
        {"GBP", March(5), true, March(1), 5.80},              // between two rates: the earlier one
        {"GBP", March(8), true, March(1), 5.80},
        {"USD", March(1), true, March(20), 4.50},             // one rate, later than the date
        {"USD", QDate(2025, 1, 1), true, March(20), 4.50},
        {"SEK", March(5), false, QDate(), 0},                 // no rate at all
        // codes are taken without the blanks around them and in any case
        {"eur", March(5), true, March(5), 4.96},
        {" Eur ", March(7), true, March(5), 4.96},
        {"usd", March(1), true, March(20), 4.50},
        {"CHF", March(9), true, March(5), 5.10},
        {"chf", March(1), true, March(5), 5.10},
        {"nk", March(9), true, March(5), 0.42},
        {"\tEUR", March(5), false, QDate(), 0},                // a tab is not a blank
    };
    for (const auto& c : cases) {
        TRate rate;
        const bool found = FindRate(Db(), c.currency, c.date, rate);
        EXPECT_EQ(found, c.found) << c.currency << " " << c.date.toString().toStdString();
        if (found) {
            EXPECT_EQ(rate.Date, c.rateDate) << c.currency << " " << c.date.toString().toStdString();
            EXPECT_DOUBLE_EQ(rate.Curs, c.curs) << c.currency << " " << c.date.toString().toStdString();
        }
    }
}

TEST_P(ExchangeRatesTest, FindRatePositionsTheCallersTable)
{
    AddRate("EUR", March(1), 4.95);
    AddRate("EUR", March(9), 4.97);
    AddRate("usd", March(1), 4.50);
    TTable curs;
    // The table was made as "Curs"; a name in another case and with an extension must open the
    // same one.
    curs.TableName = "CURS.DB";
    curs.Open();
    // This overload answers by moving the caller's table to the matching record, so the fields are
    // read from the table afterwards. The time of day must not disturb the comparison with stored
    // dates: March 5 at 15:30 still lands on March 1.
    ASSERT_TRUE(FindRate(curs, "Data", "EUR", QDateTime(March(5), QTime(15, 30))));
    EXPECT_EQ(curs.FieldByName("Data").AsDate(), March(1));
    EXPECT_DOUBLE_EQ(curs.FieldByName("Curs").AsFloat(), 4.95);
    ASSERT_TRUE(FindRate(curs, "Data", "EUR", QDateTime(March(9), QTime(0, 0))));
    EXPECT_DOUBLE_EQ(curs.FieldByName("Curs").AsFloat(), 4.97);
    // The position after a failed search is not checked, but the next searches must succeed from
    // wherever it left the table.
    EXPECT_FALSE(FindRate(curs, "Data", "CHF", QDateTime(March(9), QTime(0, 0))));
    ASSERT_TRUE(FindRate(curs, "Data", "eur", QDateTime(March(9), QTime(0, 0))));
    EXPECT_DOUBLE_EQ(curs.FieldByName("Curs").AsFloat(), 4.97);
    ASSERT_TRUE(FindRate(curs, "Data", "USD", QDateTime(March(9), QTime(0, 0))));
    // The record keeps its stored spelling although the search used capitals.
    EXPECT_EQ(curs.FieldByName("Valuta").AsString(), "usd");
    EXPECT_DOUBLE_EQ(curs.FieldByName("Curs").AsFloat(), 4.50);
}

TEST_P(ExchangeRatesTest, LastRateIsRememberedForTheRun)
{
    AddRate("EUR", March(1), 4.95);
    AddRate("EUR", March(9), 4.97);
    EXPECT_DOUBLE_EQ(LastRate(Db(), "EUR"), 4.97);
    // A missing currency gives 0, and that 0 is remembered like a real rate.
    EXPECT_DOUBLE_EQ(LastRate(Db(), "CHF"), 0.0);
    // Both rows would change the answers if the table were read again, so the old values below
    // prove that it is not.
    AddRate("EUR", March(20), 5.10);
    AddRate("CHF", March(20), 5.20);
    EXPECT_DOUBLE_EQ(LastRate(Db(), "EUR"), 4.97);  // remembered
    EXPECT_DOUBLE_EQ(LastRate(Db(), "CHF"), 0.0);
    // One entry for EUR and one for the 0 of CHF.
    EXPECT_EQ(RateCacheSize(), 2);
    ClearRateCache();
    EXPECT_DOUBLE_EQ(LastRate(Db(), "EUR"), 5.10);
    EXPECT_DOUBLE_EQ(LastRate(Db(), "CHF"), 5.20);
}

TEST_P(ExchangeRatesTest, AFoundRateIsRememberedAMissingOneIsNot)
{
    AddRate("EUR", March(1), 4.97);
    EXPECT_EQ(FoundLastRate(Db(), "EUR"), 4.97);
    EXPECT_EQ(FoundLastRate(Db(), "CHF"), std::nullopt);
    EXPECT_DOUBLE_EQ(LastRate(Db(), "CHF"), 0.0);  // LastRate remembers the 0
    AddRate("EUR", March(9), 5.10);
    AddRate("CHF", March(9), 5.20);
    EXPECT_EQ(FoundLastRate(Db(), "EUR"), 4.97);  // remembered
    // The 0 remembered by LastRate does not count as found, so the table is searched again and
    // 5.20 replaces it. Otherwise the LastRate call below would still give 0.
    EXPECT_EQ(FoundLastRate(Db(), "CHF"), 5.20);  // found now, and remembered from here on
    EXPECT_DOUBLE_EQ(LastRate(Db(), "CHF"), 5.20);
}

TEST_P(ExchangeRatesTest, TheLatestRateTakesTheCodeInAnyCaseAndWithBlanksAround)
{
    AddRate("EUR", March(1), 4.95);
    AddRate("EUR", March(9), 4.97);
    AddRate("usd", March(9), 4.50);
    EXPECT_EQ(FoundLastRate(Db(), "eur"), 4.97);
    EXPECT_EQ(FoundLastRate(Db(), " Usd "), 4.50);
    EXPECT_DOUBLE_EQ(LastRate(Db(), "USD"), 4.50);
    EXPECT_DOUBLE_EQ(LastRate(Db(), "eur "), 4.97);
    EXPECT_EQ(RateCacheSize(), 2);  // one currency, one remembered rate, whatever its spelling
}

// Needs no database, so it is a plain TEST and runs once. Tabs and line ends are kept as part of
// the code, which is why "\tLEI" is not domestic while " Ron " is; an empty or blank code counts
// as domestic.
TEST(CurrencyCodeRule, BlanksAroundAndCaseDoNotCountOtherCharactersDo)
{
    const struct {
        const char* code;
        const char* taken;
        bool domestic;
    } cases[] = {
        {"", "", true},         {"   ", "", true},      {"lei", "LEI", true},  {" Ron ", "RON", true},
        {"usd", "USD", false},  {" eur", "EUR", false}, {"\tLEI", "\tLEI", false},
        {"LEI\n", "LEI\n", false}, {"RON2", "RON2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CurrencyCode(c.code), QString(c.taken)) << c.code;
        EXPECT_EQ(IsDomesticCurrency(c.code), c.domestic) << c.code;
    }
}

TEST_P(ExchangeRatesTest, AnotherFirmNeverGetsTheRatesOfTheFirst)
{
    AddRate("EUR", March(1), 4.95);
    ASSERT_DOUBLE_EQ(LastRate(Db(), "EUR"), 4.95);

    // The working directory moves to another firm's database.
    TestDir second;
    // Stays empty unless the test runs on PostgreSQL, and so decides at the end whether there is a
    // database to drop.
    QString pgDatabase;
    if (IsPg()) {
        pgDatabase = CreateTestPgDatabase(m_pg);
        WritePgConnectionFile(second.path(), m_pg, pgDatabase);
    }
    Db().CreateIfMissing = true;
    Db().SetDirectory(second.path());
    MakeTable("Curs", "Valuta A3, Data D, Curs N", "Valuta;Data");
    // Same currency and date as in the first database but another value, so a rate carried over
    // would show as 4.95. The remembered rates are deliberately not cleared before the lookup.
    AddRate("EUR", March(1), 5.55);
    EXPECT_DOUBLE_EQ(LastRate(Db(), "EUR"), 5.55);  // remembered per database

    ClearRateCache();  // what the change of working directory does
    EXPECT_EQ(RateCacheSize(), 0);
    // A later date than the 5.55 already remembered; 5.60 comes back only because the clearing
    // forced a new search.
    AddRate("EUR", March(2), 5.60);
    EXPECT_DOUBLE_EQ(LastRate(Db(), "EUR"), 5.60);

    // Moving back comes before the drop, because PostgreSQL refuses to drop a database that still
    // has sessions connected. The lookup then reads the first database anew and finds its own
    // 4.95.
    Db().SetDirectory(WorkingDir);
    EXPECT_DOUBLE_EQ(LastRate(Db(), "EUR"), 4.95);
    if (!pgDatabase.isEmpty())
        DropTestPgDatabase(m_pg, pgDatabase);
}

INSTANTIATE_DB_TEST(ExchangeRatesTest);
