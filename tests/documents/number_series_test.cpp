// Number series: stored numbers, the first and last numbers, warnings and refusals.
#include "documents/number_series.h"
#include "frame/defaults.h"
#include "support/schema_db_test.h"

#include <functional>

// Draws numbers against the real series tables for an invoice series FA that runs from 1 to 1000.
// The settings are passed in on each draw, so a test can change `s` between two draws and see
// which effects reach numbers already stored.
class NumberSeriesTest : public SchemaDbTest {
protected:
    TSettings s;
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        s.InvoiceSeries = "FA";
        s.InvoiceFirstNumber = 1;
        // The range has to be set for invoices to draw at all. The other series stay unset here,
        // so a test that needs them fills them in itself.
        s.InvoiceLastNumber = 1000;
    }
    void AddInvoice(double contor, const QString& serie, double number)
    {
        // Writes the row past the drawing code, so the test decides which number the series has
        // reached.
        Db().Exec("INSERT INTO \"Fctser\" (\"Contor\", \"Serie\", \"Number\") VALUES (?, ?, ?)", {contor, serie, number});
    }
    int Count(const QString& table) { return Scalar("SELECT COUNT(*) FROM \"" + table + "\"").toInt(); }
};

TEST_P(NumberSeriesTest, EmptyTableStartsAtTheFirstNumber)
{
    s.InvoiceFirstNumber = 500;
    // The last argument is the document's Contor. The draw also stores its row, which is why
    // document 8 gets 501 and not 500 again.
    const TSeriesNumber n = NextInvoiceNumber(Db(), s, 7);
    ASSERT_TRUE(n.Ok) << n.Message.toStdString();
    EXPECT_EQ(n.Serie, "FA");
    EXPECT_DOUBLE_EQ(n.Number, 500);
    EXPECT_TRUE(n.Warning.isEmpty());
    EXPECT_DOUBLE_EQ(NextInvoiceNumber(Db(), s, 8).Number, 501);
}

TEST_P(NumberSeriesTest, TheStoredNumberIsReturnedAgainAfterTheSettingsChanged)
{
    NextInvoiceNumber(Db(), s, 1);
    // Document 1 holds 1 and document 2 holds 2. The later draw for document 2 must find that row
    // before it looks at the settings, or it would answer ZZ 9000 and add a third row.
    const TSeriesNumber first = NextInvoiceNumber(Db(), s, 2);
    s.InvoiceSeries = "ZZ";
    s.InvoiceFirstNumber = 9000;
    s.InvoiceLastNumber = 9001;
    const TSeriesNumber again = NextInvoiceNumber(Db(), s, 2);
    EXPECT_TRUE(again.Ok);
    EXPECT_EQ(again.Serie, "FA");
    EXPECT_DOUBLE_EQ(again.Number, first.Number);
    EXPECT_EQ(Count("Fctser"), 2);
}

TEST_P(NumberSeriesTest, RestartsAtTheFirstNumberAndCountsOnlyItsOwnSeries)
{
    // The highest FA number, 20, lies below the new first number, so the draw gives 100 and not
    // 21. Counting the OLD row would give 901.
    AddInvoice(1, "FA", 20);
    AddInvoice(2, "OLD", 900);
    s.InvoiceFirstNumber = 100;
    EXPECT_DOUBLE_EQ(NextInvoiceNumber(Db(), s, 3).Number, 100);  // the first number itself
    EXPECT_DOUBLE_EQ(NextInvoiceNumber(Db(), s, 4).Number, 101);
}

TEST_P(NumberSeriesTest, WarningsNearTheEndAndRefusalWhenExhausted)
{
    AddInvoice(1, "FA", 950);
    // The warning counts what was left before this draw: 1000 - 950 = 50, with 951 itself among
    // them.
    TSeriesNumber n = NextInvoiceNumber(Db(), s, 2);
    ASSERT_TRUE(n.Ok);
    EXPECT_DOUBLE_EQ(n.Number, 951);
    EXPECT_EQ(n.Warning, "Mai puteti emite 50 facturi pina la epuizarea seriei!");

    Db().Exec("DELETE FROM \"Fctser\"");
    AddInvoice(1, "FA", 900);
    n = NextInvoiceNumber(Db(), s, 2);
    EXPECT_TRUE(n.Warning.isEmpty());  // 100 left: no warning yet
    EXPECT_DOUBLE_EQ(n.Number, 901);

    Db().Exec("DELETE FROM \"Fctser\"");
    AddInvoice(1, "FA", 999);
    n = NextInvoiceNumber(Db(), s, 2);
    EXPECT_DOUBLE_EQ(n.Number, 1000);  // the last number can be issued
    EXPECT_EQ(n.Warning, "Mai puteti emite 1 facturi pina la epuizarea seriei!");

    // Document 3 has no stored number and the series stands at 1000. Running out is a refusal with
    // IsError false, which sets it apart from a database failure; the two rows are 999 and 1000.
    n = NextInvoiceNumber(Db(), s, 3);
    EXPECT_FALSE(n.Ok);
    EXPECT_FALSE(n.IsError);
    EXPECT_EQ(n.Message, "Actuala serie de numere de factura s-a epuizat!");
    EXPECT_EQ(Count("Fctser"), 2);  // nothing stored
}

// A series the settings give no range is not set up: no number (never a "0"), a message that
// says where to set it up, nothing stored; a number drawn before stays the document's.
TEST_P(NumberSeriesTest, ASeriesWithoutARangeIsNotSetUp)
{
    // Stored under the fixture's settings, for the reprint at the end of the test.
    NextInvoiceNumber(Db(), s, 1);
    const TSettings defaults;
    struct Case {
        const char* table;
        std::function<TSeriesNumber(double)> draw;
        QString document;
    };
    const std::vector<Case> cases{
        {"Fctser", [&](double c) { return NextInvoiceNumber(Db(), defaults, c); }, "facturi"},
        {"Fctser", [&](double c) { return PeekInvoiceNumber(Db(), defaults, c); }, "facturi"},
        {"Cfser", [&](double c) { return NextFiscalReceiptNumber(Db(), defaults, c); }, "chitante fiscale"},
        {"Aeser", [&](double c) { return NextDispatchNoteNumber(Db(), defaults, c); }, "avize de expeditie"},
    };
    for (const Case& c : cases) {
        const int before = Count(c.table);
        // Document 2 has no row in these tables, so no stored number can answer in place of the
        // refusal. Peeking must refuse in the same way as drawing.
        const TSeriesNumber n = c.draw(2);
        EXPECT_FALSE(n.Ok) << c.table;
        EXPECT_FALSE(n.IsError);
        EXPECT_EQ(n.Message, "Seria de numere pentru " + c.document +
                                 " nu este stabilita!\nStabiliti-o în Setari > Parametri aplicatiei > Serii de acte.");
        EXPECT_EQ(Count(c.table), before);
    }
    const TSeriesNumber reprint = NextInvoiceNumber(Db(), defaults, 1);
    EXPECT_TRUE(reprint.Ok);
    EXPECT_EQ(reprint.Serie, "FA");
    EXPECT_DOUBLE_EQ(reprint.Number, 1);
}

TEST_P(NumberSeriesTest, TheSeriesTextIsAValueNotAName)
{
    // a series spelled like a column of the table must not be read as one
    s.InvoiceSeries = "Number";
    // This row shows whether another series leaks into the count: a draw that included it would
    // give 501 instead of 1.
    AddInvoice(1, "X", 500);
    EXPECT_DOUBLE_EQ(NextInvoiceNumber(Db(), s, 2).Number, 1);
    s.InvoiceSeries = "A\"'B";
    // With both kinds of quote in the series, 1 and then 2 show that the text was stored and found
    // again unchanged.
    EXPECT_DOUBLE_EQ(NextInvoiceNumber(Db(), s, 3).Number, 1);
    EXPECT_DOUBLE_EQ(NextInvoiceNumber(Db(), s, 4).Number, 2);
}

TEST_P(NumberSeriesTest, FiscalReceiptAndDispatchNoteTexts)
{
    s.FiscalReceiptSeries = "CF";
    s.FiscalReceiptFirstNumber = 1;
    s.FiscalReceiptLastNumber = 10;
    s.DispatchNoteSeries = "AE";
    s.DispatchNoteFirstNumber = 1;
    s.DispatchNoteLastNumber = 10;
    // Without a column list the values follow the table's column order: Contor, Serie, Number.
    Db().Exec("INSERT INTO \"Cfser\" VALUES (1, 'CF', 5)");
    Db().Exec("INSERT INTO \"Aeser\" VALUES (1, 'AE', 10)");
    TSeriesNumber n = NextFiscalReceiptNumber(Db(), s, 2);
    EXPECT_DOUBLE_EQ(n.Number, 6);
    // The texts are compared letter for letter, and they differ: this one has "pîna" and a space
    // before the "!", the invoice one has neither.
    EXPECT_EQ(n.Warning, "Mai puteti emite 5 chitante fiscale pîna la epuizarea seriei !");
    n = NextDispatchNoteNumber(Db(), s, 2);
    EXPECT_FALSE(n.Ok);
    EXPECT_EQ(n.Message, "Actuala serie de numere de avize de expeditie s-a epuizat!");
    // The refused draw stored nothing, so this moves the only row. Document 2 then draws 9, with
    // 10 - 8 = 2 left before it.
    Db().Exec("UPDATE \"Aeser\" SET \"Number\" = 8");
    n = NextDispatchNoteNumber(Db(), s, 2);
    EXPECT_DOUBLE_EQ(n.Number, 9);
    EXPECT_EQ(n.Warning, "Mai puteti emite 2 avize de expeditie pîna la epuizarea seriei!");
}

TEST_P(NumberSeriesTest, CashReceiptsPerDocumentAndDateOverAllRows)
{
    s.ReceiptFirstNumber = 10;
    const QDate d1(2024, 5, 1), d2(2024, 5, 2);
    // A receipt belongs to a document and a date together, while the numbers run on over all
    // pairs: 10, 11, 12. Asking again for document 1 on d1 gives its 10 back.
    EXPECT_DOUBLE_EQ(NextReceiptNumber(Db(), s, 1, d1).Number, 10);
    EXPECT_DOUBLE_EQ(NextReceiptNumber(Db(), s, 1, d2).Number, 11);
    EXPECT_DOUBLE_EQ(NextReceiptNumber(Db(), s, 2, d1).Number, 12);
    EXPECT_DOUBLE_EQ(NextReceiptNumber(Db(), s, 1, d1).Number, 10);
    s.ReceiptFirstNumber = 100;
    // The new pair jumps to the raised first number instead of taking 13; the pair stored earlier
    // keeps 11.
    EXPECT_DOUBLE_EQ(NextReceiptNumber(Db(), s, 3, d1).Number, 100);
    EXPECT_DOUBLE_EQ(NextReceiptNumber(Db(), s, 1, d2).Number, 11);
}

TEST_P(NumberSeriesTest, DatabaseFailureGivesTheErrorText)
{
    // Without its table the draw must fail in the database, and IsError tells that from a used-up
    // series.
    Db().DropTable("Fctser");
    const TSeriesNumber n = NextInvoiceNumber(Db(), s, 1);
    EXPECT_FALSE(n.Ok);
    EXPECT_TRUE(n.IsError);
    // Only the fixed start and the closing bracket are checked; the text between them is left
    // open.
    EXPECT_TRUE(n.Message.startsWith("Eroare de acces la baza de date!\nNu pot determina urmatorul numar de serie de factura!\n<"))
        << n.Message.toStdString();
    EXPECT_TRUE(n.Message.endsWith(">"));
}

TEST_P(NumberSeriesTest, ADrawInsideTheCallersTransactionGoesWithIt)
{
    {
        // The transaction goes out of scope without a commit, so the row drawn inside it must
        // vanish and the number is free again.
        TTransaction tr(Db());
        EXPECT_TRUE(NextInvoiceNumber(Db(), s, 1).Ok);
    }
    EXPECT_EQ(Count("Fctser"), 0);
}

INSTANTIATE_DB_TEST(NumberSeriesTest);
