// Supplier payables in lei and in currency: which lines count in which ledger, the rows per
// document and currency, the payments met by supplier, document (and currency), the
// settling edge, the empty period, the payment checks and the answer tables of their own.
#include "commerce/supplier_payables.h"
#include "controls/date_edit.h"
#include "controls/exchange_rates.h"
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <limits>
#include <map>

// Receipts and their lines go straight into the tables by SQL, while payments pass through
// RecordPayment so that its checks run too. A payables object is then built over March 2026 and
// its rows, totals and payments are read back. The tests that compare paid sums build again after
// recording, before they look at the rows.
class SupplierPayablesTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A fatal failure or a skip in the base ends only the base call, so it has to be asked
        // about here, before Db() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The expected messages carry dates such as 01.03.2026, so the locale and the date format
        // are set before a test body runs.
        SetupLocale();
        SetDateEditShortFormat();
        // Only S1 and S2 get a supplier record. Another code on a receipt, such as X9 further
        // down, therefore stands for an unknown supplier.
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('S1', 'Alfa'), ('S2', 'Beta'))");
    }

    const QDate From{2026, 3, 1};
    const QDate To{2026, 3, 31};
    // Googletest makes a new fixture object for each test, so a test may change MoneyEpsilon here
    // without touching the next one.
    TSettings Settings;

    // A null that carries its type. It is still a valid QVariant, unlike a default-constructed
    // one, and Line relies on that difference to tell a left-out argument from a blank value.
    static QVariant Null() { return QVariant(QMetaType(QMetaType::Double)); }
    static QVariant NoText() { return QVariant(QMetaType(QMetaType::QString)); }

    // One date fills both the registration and the document date, and the number is ten times the
    // key, so receipt 2 has number 20. An empty supplier is stored as NULL, not as an empty text.
    void Doc(double contor, const QString& supplier, const QDate& data = QDate(2026, 3, 10))
    {
        Db().Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Furnizor")
                     VALUES (?, ?, ?, 'FCT', ?, ?))",
                  {contor, data, contor * 10, data, supplier.isEmpty() ? NoText() : QVariant(supplier)});
    }
    // A line: quantity, lei price, VAT, currency, currency price.
    void Line(double contor, double sec, const QVariant& qty, const QVariant& lei, const QVariant& vat,
              const QString& currency = QString(), const QVariant& val = QVariant())
    {
        // Leaving the currency out stores NULL, while passing "" stores an empty text, because a
        // QString made from "" is empty but not null. Both kinds of blank currency are thus
        // covered by the tests.
        Db().Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cantitate", "Pret_achizitie_lei", "TVA",
                     "Valuta", "Pret_achizitie_valuta") VALUES (?, ?, ?, ?, ?, ?, ?))",
                  {contor, sec, qty, lei, vat, currency.isNull() ? NoText() : QVariant(currency),
                   val.isValid() ? val : Null()});
    }
    TOutcome Build(TSupplierPayables& p, bool onlyUnpaid = false, bool equivalents = false)
    {
        return p.Build({From, To, onlyUnpaid, equivalents});
    }
    // Every row: (contor, currency) -> row.
    static std::map<std::pair<double, QString>, TOpenItem> Rows(const TSupplierPayables& p)
    {
        // Lei rows have an empty currency, so they are found under {contor, ""}. Two rows with the
        // same key would fold into the later one. Looking up a missing key with [] adds a default
        // row, which is why the tests check the size before they read values.
        std::map<std::pair<double, QString>, TOpenItem> out;
        for (const TOpenItemPartner& s : p.Suppliers())
            for (const TOpenItem& d : p.Documents(s.Code)) out[{d.Contor, d.Currency}] = d;
        return out;
    }
    // A table name cannot be a bound parameter, so it is put into the SQL text.
    int PaymentRows(const char* table) { return Db().Scalar(QString("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt(); }
};

// The lei value of a line is quantity times price plus VAT, and the currency value is quantity
// times currency price without VAT. The receipt mixes blank, domestic and foreign lines so that a
// line in the wrong ledger changes a sum or adds a row.
TEST_P(SupplierPayablesTest, DomesticLinesCountInLeiAndForeignOnesInCurrencyWithTheFlagOffAndOn)
{
    // One receipt: a line with no currency, one in "LEI", one in " lei", one in "RON", one in EUR.
    Doc(1, "S1");
    Line(1, 1, 1.0, 100.0, 19.0);                       // 119
    Line(1, 2, 2.0, 10.0, 0.0, "LEI", 10.0);            // 20
    Line(1, 3, 1.0, 5.0, 1.0, "lei", 5.0);              // 6
    Line(1, 4, 1.0, 7.0, Null(), "RON", 7.0);           // 7 (blank VAT counts 0)
    // VAT is added once per line, not per unit: 2 x 50 + 19 = 119, where VAT per unit would give
    // 138. In currency the same line is 2 x 10 = 20.
    Line(1, 5, 2.0, 50.0, 19.0, "EUR", 10.0);           // lei 119, currency 20
    // The currency price of 1 does not make this line foreign, since its currency is empty.
    // Otherwise the currency ledger would show a third row.
    Line(1, 6, 3.0, Null(), 2.0, "", 1.0);              // blank price counts 0: 2
    // A receipt all in currency.
    Doc(2, "S2");
    Line(2, 1, 1.0, 49.0, 0.0, "USD", 10.0);

    TSupplierPayables lei(Db(), Settings, TPayablesKind::Lei);
    ASSERT_TRUE(Build(lei).Ok());
    auto r = Rows(lei);
    ASSERT_EQ(r.size(), 1u) << "a receipt all in currency is not a lei payable without the flag";
    EXPECT_DOUBLE_EQ((r[{1, ""}].Value), 119 + 20 + 6 + 7 + 2);

    // The same object is built again, now with equivalents. The EUR line adds its 119 to the 154
    // of receipt 1, making 273, and receipt 2 appears with its 49 lei.
    ASSERT_TRUE(Build(lei, false, true).Ok());
    r = Rows(lei);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_DOUBLE_EQ((r[{1, ""}].Value), 119 + 20 + 6 + 7 + 2 + 119);
    EXPECT_DOUBLE_EQ((r[{2, ""}].Value), 49);

    TSupplierPayables val(Db(), Settings, TPayablesKind::Currency);
    ASSERT_TRUE(Build(val).Ok());
    r = Rows(val);
    ASSERT_EQ(r.size(), 2u) << "LEI, RON and blank lines are no foreign currency";
    EXPECT_DOUBLE_EQ((r[{1, "EUR"}].Value), 20);
    EXPECT_DOUBLE_EQ((r[{2, "USD"}].Value), 10);

    EXPECT_TRUE(IsDomesticCurrency(" ron "));
    EXPECT_FALSE(IsDomesticCurrency("EUR"));
}

TEST_P(SupplierPayablesTest, TheCurrencyConditionsSplitEveryCodeAsTheRuleDoes)
{
    // Codes on every side of the letters a domestic code may begin with, in both cases,
    // blank, control and non-ASCII first characters: both conditions give what the plain
    // rule (upper case of the code without the blanks around) gives on this engine.
    const QStringList codes{"",     " ",    "  ",   " lei", "lei ", "\tLEI", "!",    "EUR",  "K",    "L",
                            "LEI",  "LeI",  "LTL",  "MDL",  "QAR",  "R",     "RON",  "rON ", "RUB",  "S",
                            "USD",  "_ro",  "k",    "l",    "lei",  "leu",   "ltl",  "m",    "q",    "ron",
                            "rub",  "s",    "~",    "\x7f", "ron2", QString::fromUtf8("\xc5\x81" "EI"),
                            QString::fromUtf8("le\xc4\xb1"), QString::fromUtf8("\xd0\x9b\xd0\x95\xd0\x98")};
    Db().Exec(R"(CREATE TABLE "CodeCases" ("Id" INTEGER, "Valuta" VARCHAR(10)))");
    // The position in the list becomes the id and -1 marks the NULL row, so the sets of ids below
    // can be compared by the loop index alone.
    for (int i = 0; i < codes.size(); ++i) Db().Exec(R"(INSERT INTO "CodeCases" VALUES (?, ?))", {i, codes[i]});
    Db().Exec(R"(INSERT INTO "CodeCases" VALUES (-1, NULL))");
    auto ids = [&](const QString& cond, const QVariantList& params) {
        QSet<int> out;
        QSqlQuery q = Db().ExecRaw(R"(SELECT "Id" FROM "CodeCases" I WHERE )" + cond, params);
        while (q.next()) out.insert(q.value(0).toInt());
        return out;
    };
    const QString e = R"(I."Valuta")";
    // The database itself works out the reference answer, so both conditions are held to the same
    // engine's trimming and upper-casing.
    const QSet<int> rule = ids(R"(I."Valuta" IS NULL OR UPPER(TRIM(I."Valuta")) IN ('', 'LEI', 'RON'))", {});
    // Each builder gets its own empty list for the values its SQL needs. The list must be passed
    // on with that same condition, and only after the builder has returned.
    QVariantList dp, fp;
    const QString domestic = DomesticCurrencyCondition(Db(), e, dp);
    const QString foreign = ForeignCurrencyCondition(e, fp);
    const QSet<int> d = ids(domestic, dp), f = ids(foreign, fp);
    for (int i = -1; i < codes.size(); ++i) {
        const QString what = i < 0 ? QStringLiteral("NULL") : '"' + codes[i] + '"';
        EXPECT_EQ(d.contains(i), rule.contains(i)) << qPrintable(what);
        // The foreign set has to be the exact complement of the domestic one. The NULL row counts
        // as domestic, so it must be absent here.
        EXPECT_EQ(f.contains(i), !rule.contains(i) && i >= 0) << qPrintable(what);
        // and the program's own test of a code says the same (blanks, tabs and case of the
        // ASCII letters alike; letters beyond ASCII each engine cases by its own rules)
        bool ascii = i >= 0;
        // For the NULL row ascii starts false, which stops the loop before codes[-1] could be
        // read. The empty code takes no step, stays ASCII and is checked like the others.
        for (int k = 0; ascii && k < codes[i].size(); ++k) ascii = codes[i][k].unicode() < 128;
        if (ascii) {
            EXPECT_EQ(IsDomesticCurrency(codes[i]), rule.contains(i)) << qPrintable(what);
        }
    }
    // The plain spellings as the firm types them, on both engines alike.
    for (const char* c : {"", " ", " lei", "lei ", "LEI", "LeI", "RON", "rON ", "lei", "ron"})
        EXPECT_TRUE(d.contains(int(codes.indexOf(c)))) << c;
    // A tab is no blank to TRIM, so "\tLEI" is foreign. LTL, RUB and leu begin like a domestic
    // code and ron2 only extends one. A code added to these lists must also be in codes: indexOf
    // gives -1 for a missing one, which is the id of the NULL row.
    for (const char* c : {"\tLEI", "EUR", "L", "LTL", "R", "RUB", "USD", "leu", "ltl", "rub", "ron2", "~"})
        EXPECT_TRUE(f.contains(int(codes.indexOf(c)))) << c;
}

TEST_P(SupplierPayablesTest, TwoCurrenciesOfOneReceiptAreTwoRowsPaidSeparately)
{
    Doc(1, "S1");
    Line(1, 1, 1.0, 500.0, 0.0, "EUR", 100.0);
    // Currency codes are grouped without regard to case, so this line joins the EUR row: 100 + 10
    // = 110.
    Line(1, 2, 1.0, 50.0, 0.0, "eur", 10.0);
    Line(1, 3, 2.0, 400.0, 0.0, "USD", 40.0);
    TSupplierPayables val(Db(), Settings, TPayablesKind::Currency);
    ASSERT_TRUE(Build(val).Ok());
    const QDate day(2026, 3, 20);
    ASSERT_TRUE(val.RecordPayment({"S1", 1, day, 60.0, "o parte", "401.01", "EUR"}).Ok());
    ASSERT_TRUE(val.RecordPayment({"S1", 1, day, 80.0, {}, {}, "USD"}).Ok());
    // Another supplier's or another document's payment in EUR does not count here.
    ASSERT_TRUE(val.RecordPayment({"S2", 1, day, 5.0, {}, {}, "EUR"}).Ok());
    // The payments show up in the Paid sums read below after this second build.
    ASSERT_TRUE(Build(val).Ok());
    auto r = Rows(val);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_DOUBLE_EQ((r[{1, "EUR"}].Value), 110);
    EXPECT_DOUBLE_EQ((r[{1, "EUR"}].Paid), 60);
    EXPECT_DOUBLE_EQ((r[{1, "USD"}].Value), 80);
    EXPECT_DOUBLE_EQ((r[{1, "USD"}].Paid), 80);
    // Only unpaid: the USD row is settled, the EUR one stays.
    ASSERT_TRUE(Build(val, true).Ok());
    r = Rows(val);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r.count({1, "EUR"}));
    // The EUR payment of S2 on the same document number is left out, so just the one of 60
    // remains.
    ASSERT_EQ(val.Payments("S1", 1, "EUR").size(), 1u);
    EXPECT_EQ(val.Payments("S1", 1, "EUR")[0].Account, "401.01");
    EXPECT_EQ(val.Payments("S1", 1, "USD").size(), 1u);
}

// A row counts as settled when the difference, rounded to hundredths, is at most 0.01 either way.
// Paying 99.99 of 100 settles it and 99.98 does not. Rounding matters because 100.0 - 99.99 in
// doubles comes out slightly above 0.01.
TEST_P(SupplierPayablesTest, SettledOnTheDifferenceRoundedToHundredths)
{
    struct Case {
        double paid;
        bool listed;
    };
    // The sign of the difference does not count: 100.01 is settled, while an overpayment to 100.02
    // stays on the list.
    const Case cases[] = {{100.0, false}, {99.99, false}, {99.98, true}, {100.01, false}, {100.02, true}, {0, true}};
    for (TPayablesKind kind : {TPayablesKind::Lei, TPayablesKind::Currency}) {
        for (const Case& c : cases) {
            // Receipt 1 is used again in each of the twelve passes, so receipts, lines and the
            // payments of both ledgers are emptied first.
            Db().Exec("DELETE FROM \"Doc_in\"");
            Db().Exec("DELETE FROM \"Item_in\"");
            Db().Exec("DELETE FROM \"Splpay\"");
            Db().Exec("DELETE FROM \"Splvpay\"");
            Doc(1, "S1");
            // 100.01 and 99.99 as sums of parts, so the difference is not an exact double.
            Line(1, 1, 1.0, 70.01, 0.0, kind == TPayablesKind::Lei ? "" : "EUR", 70.01);
            Line(1, 2, 1.0, 29.99, 0.0, kind == TPayablesKind::Lei ? "" : "EUR", 29.99);
            TSupplierPayables p(Db(), Settings, kind);
            ASSERT_TRUE(Build(p).Ok());
            // Zero stands for no payment at all, since RecordPayment refuses a zero amount. The
            // EUR given here does not keep the lei ledger from counting the payment.
            if (c.paid > 0) ASSERT_TRUE(p.RecordPayment({"S1", 1, QDate(2026, 3, 12), c.paid, {}, {}, "EUR"}).Ok());
            ASSERT_TRUE(Build(p, true).Ok());
            EXPECT_EQ(Rows(p).size(), c.listed ? 1u : 0u) << int(kind) << " paid " << c.paid;
            // The same edge is asked of IsSettled directly, so the list filter and the method
            // cannot drift apart.
            EXPECT_EQ(!p.IsSettled(100.0, c.paid), c.listed) << c.paid;
        }
    }
    // The currency ledger keeps 0.01 whatever the money epsilon; the lei one follows it.
    Settings.MoneyEpsilon = 0.5;
    TSupplierPayables lei(Db(), Settings, TPayablesKind::Lei), val(Db(), Settings, TPayablesKind::Currency);
    EXPECT_TRUE(lei.IsSettled(100.0, 99.6));
    EXPECT_FALSE(val.IsSettled(100.0, 99.6));
}

// Each receipt is kept out for a different reason: its date, its lines being in lei, or having no
// lines. The message differs by ledger, as only the lei one says "în lei".
TEST_P(SupplierPayablesTest, EmptyPeriodIsRefusedWithItsOwnMessageAndLeavesNoTable)
{
    Doc(1, "S1", QDate(2026, 2, 10));  // before the period
    Line(1, 1, 1.0, 10.0, 0.0);
    Doc(2, "S1");                      // in the period, lei lines only
    Line(2, 1, 1.0, 10.0, 0.0, "LEI", 10.0);
    Doc(3, "S1");                      // in the period, no lines
    TSupplierPayables val(Db(), Settings, TPayablesKind::Currency);
    TOutcome o = Build(val);
    EXPECT_EQ(o.Message(), "Nu exista facturi primite din 01.03.2026 pîna în 31.03.2026!");
    EXPECT_FALSE(Db().PrivateDatabase()->IsKnownTable(val.Items().Table()));
    // With its line gone, receipt 2 is as empty as receipt 3, and the lei ledger has nothing left
    // in the period either.
    Db().Exec("DELETE FROM \"Item_in\" WHERE \"Contor\" = 2");
    TSupplierPayables lei(Db(), Settings, TPayablesKind::Lei);
    o = Build(lei);
    EXPECT_EQ(o.Message(), "Nu exista facturi în lei primite din 01.03.2026 pîna în 31.03.2026!");
    // A reversed interval gets its own message instead of the one about missing receipts, and the
    // dates are shown in the order given.
    o = lei.Build({To, From, true, false});
    EXPECT_EQ(o.Message(), "Interval de timp incorect (31.03.2026 - 01.03.2026) !");
}

TEST_P(SupplierPayablesTest, PaymentChecksRefuseAndWriteNothing)
{
    Doc(1, "S1");
    Line(1, 1, 1.0, 10.0, 0.0);
    // The receipt has a lei line and a EUR line so that Build succeeds for both kinds in the loop
    // below.
    Line(1, 2, 1.0, 10.0, 0.0, "EUR", 10.0);
    struct Case {
        QDate date;
        std::optional<double> amount;
        QString account;
        QString message;
    };
    const QDate day(2026, 3, 15);
    // Not-a-number and both infinities are answered as a missing sum. Minus infinity does not get
    // the message for negative sums, so that order of checks must hold. One account has too long a
    // first group, the other has four groups.
    const Case cases[] = {
        {QDate(), 5.0, "", "Specificati data si suma achitata!"},
        {day, std::nullopt, "", "Specificati data si suma achitata!"},
        {day, 0.0, "", "Specificati data si suma achitata!"},
        {day, -5.0, "", "Suma achitata nu poate fi negativa!"},
        {day, 5.0, "12345678901.1", "Introduceti simbolul contului în format 999(9).99(9).99(9) !"},
        {day, 5.0, "401.1.2.3", "Introduceti simbolul contului în format 999(9).99(9).99(9) !"},
        {day, std::nan(""), "", "Specificati data si suma achitata!"},
        {day, std::numeric_limits<double>::infinity(), "", "Specificati data si suma achitata!"},
        {day, -std::numeric_limits<double>::infinity(), "", "Specificati data si suma achitata!"},
        {QDate(10000, 1, 1), 5.0, "", "Data 01.01.10000 nu este intre anii 1 si 9999"},
        {QDate(-1, 3, 15), 5.0, "", "Data 15.03.-1 nu este intre anii 1 si 9999"},
    };
    for (TPayablesKind kind : {TPayablesKind::Lei, TPayablesKind::Currency}) {
        TSupplierPayables p(Db(), Settings, kind);
        ASSERT_TRUE(Build(p).Ok());
        for (const Case& c : cases) {
            const TOutcome o = p.RecordPayment({"S1", 1, c.date, c.amount, {}, c.account, "EUR"});
            EXPECT_EQ(o.Message(), c.message);
        }
        EXPECT_TRUE(p.RecordPayment({"S1", 1, day, 5.0, {}, "4011.01.001", "EUR"}).Ok());
        // Forty days before 1 March is 20 January 2026. The period limits which receipts are
        // listed, not which payments may be entered.
        EXPECT_TRUE(p.RecordPayment({"S1", 1, From.addDays(-40), 1.0, {}, {}, "EUR"}).Ok()) << "before the period: kept";
        // after the period too: the payment counts from its date
        EXPECT_TRUE(p.RecordPayment({"S1", 1, To.addDays(5), 2.0, {}, {}, "EUR"}).Ok()) << "after the period: kept";
    }
    // Per ledger only the accepted payments of 5, 1 and 2 are stored. The eleven refused ones left
    // no row, and each kind wrote to its own table.
    EXPECT_EQ(PaymentRows("Splpay"), 3);
    EXPECT_EQ(PaymentRows("Splvpay"), 3);
}

TEST_P(SupplierPayablesTest, ReceiptsWithoutOrWithAnUnknownSupplierAreListedAndTotalled)
{
    Doc(1, "S1");
    Line(1, 1, 1.0, 10.0, 0.0);
    Doc(2, "");
    Line(2, 1, 1.0, 20.0, 0.0);
    Doc(3, "X9");
    Line(3, 1, 1.0, 30.0, 0.0);
    TSupplierPayables lei(Db(), Settings, TPayablesKind::Lei);
    ASSERT_TRUE(Build(lei).Ok());
    // A receipt stored with a NULL supplier is paid under the empty code.
    ASSERT_TRUE(lei.RecordPayment({"", 2, QDate(2026, 3, 12), 5.0, {}, {}, {}}).Ok());
    ASSERT_TRUE(Build(lei).Ok());
    QStringList names;
    for (const TOpenItemPartner& s : lei.Suppliers()) names << s.Name;
    // A code without a supplier record is shown as its own name, and a receipt with no supplier
    // gets a fixed label.
    EXPECT_EQ(names, (QStringList{"(fara furnizor)", "Alfa", "X9"}));
    EXPECT_DOUBLE_EQ(lei.Totals().Value, 60);
    EXPECT_DOUBLE_EQ(lei.Totals().Paid, 5);
    // The empty but given code asks for the receipts without a supplier, while Totals() with no
    // argument sums over all suppliers.
    EXPECT_DOUBLE_EQ(lei.Totals(QString("")).Paid, 5);
}

TEST_P(SupplierPayablesTest, EachOwnerKeepsItsOwnAnswerTable)
{
    Doc(1, "S1");
    Line(1, 1, 1.0, 10.0, 0.0);
    Line(1, 2, 1.0, 90.0, 0.0, "EUR", 20.0);
    TSupplierPayables lei(Db(), Settings, TPayablesKind::Lei);
    TSupplierPayables val(Db(), Settings, TPayablesKind::Currency);
    // The tables must differ, or the second build would overwrite the rows of the first.
    ASSERT_NE(lei.Items().Table(), val.Items().Table());
    ASSERT_TRUE(Build(lei).Ok());
    ASSERT_TRUE(Build(val).Ok());
    // Rebuilding one leaves the other as it was.
    ASSERT_TRUE(Build(lei, false, true).Ok());
    // With equivalents the EUR line counts in lei, 10 + 90 = 100, while the currency object still
    // holds the 20 from its own build.
    EXPECT_DOUBLE_EQ(lei.Totals().Value, 100);
    EXPECT_DOUBLE_EQ(val.Totals().Value, 20);
    EXPECT_EQ(Rows(val).begin()->second.Currency, "EUR");
}

// Bodies written with TEST_P run only for a suite that is instantiated, so without this line none
// of the tests above would run.
INSTANTIATE_DB_TEST(SupplierPayablesTest);
