// The receipt note and the retail receipt note: lines, totals and masks from the rendered
// pages, a receipt without supplier, the retail note in mark-up mode.
#include "printing/receipt_note_forms.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <gtest/gtest.h>

// Renders receipt notes from a small database and compares the printed texts with figures worked
// out by hand. SetUp stores one supplier, one article and receipt 1, whose second line names an
// article the catalog does not have; Doc and Line add further receipts. The tests set the options
// in Settings, build a plain or retail note and pass it to Render for its pages. The retail
// figures are also checked before printing, in the data that ReadReceiptNoteData returns.
class ReceiptNoteFormsTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The separators are global, and expected texts such as "1,234.57" hold only with these
        // two.
        FormatSettings().DecimalSeparator = '.';
        FormatSettings().ThousandSeparator = ',';
        Settings.FirmNo = 1;
        Db().Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "Adresa", "Judet", "Cod fiscal", "ORC")
                     VALUES (1, 'Gradinita Voinicel', 'Cluj', 'Cluj', 'RO123', 'J12/1/2000'))");
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor", "Adresa", "Cod_fiscal")
                     VALUES ('F1', 'Lactate SRL', 'Turda', 'RO999'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Pret_vinzare", "Coef_TVA")
                     VALUES ('GR', 'A1', 'Lapte', 'l', 5, 10))");
        Doc(1, "F1");
        Line(1, 1, "A1", 2, 3.5, 0.7);
        Line(1, 2, "GONE", 1, 1234.5678, 0.2);  // its article is gone from the catalog
    }
    // The document number is the key plus 500, so receipt 1 prints as number 501 and a mix-up of
    // the two shows. The supplier is a QVariant so that it can be left null.
    void Doc(double contor, const QVariant& supplier)
    {
        Db().Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Furnizor", "Explicatie")
                     VALUES (?, ?, ?, 'FCT', ?, ?, 'aprovizionare'))",
                  {contor, QDate(2026, 3, 2), contor + 500, QDate(2026, 3, 1), supplier});
    }
    // The price is the purchase price in lei, and the VAT is stored as an amount. No sale price is
    // stored with the line; the retail note takes it from the catalog.
    void Line(double contor, int sec, const QString& article, double qty, double price, double vat)
    {
        Db().Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                                            "Cantitate", "Pret_achizitie_lei", "TVA")
                     VALUES (?, ?, 'G1', 'GR', ?, ?, ?, ?))",
                  {contor, sec, article, qty, price, vat});
    }
    // Reports a failed preparation with the report's own error, but still returns the null
    // pointer, as a fatal assertion is not possible in a function with a result.
    static std::shared_ptr<const TQRPages> Render(TDocReportForm& form)
    {
        auto pages = form.Rep.Prepare();
        EXPECT_TRUE(pages) << form.Rep.LastError.toStdString();
        return pages;
    }
    TSettings Settings;
    TScriptedAnswerer Answers;
};

TEST_P(ReceiptNoteFormsTest, ReceiptNoteLinesTotalsAndMasks)
{
    struct Case {
        int decimals;
        QStringList prices, values;
        QString total;
    };
    // Line values are 2 x 3.5 = 7 and 1 x 1234.5678, the latter rounded to the lei decimals of the
    // case. The total is summed from the unrounded values, 7 + 1234.5678 = 1241.5678, so it is the
    // same in both cases.
    const Case cases[] = {
        {2, {"3.5", "1,234.57"}, {"7", "1,234.57"}, "1,241.5678"},  // the total keeps "#,##0.00" and adds the suffix
        {3, {"3.5", "1,234.568"}, {"7", "1,234.568"}, "1,241.5678"},
    };
    for (const Case& c : cases) {
        Settings.LeiDecimals = c.decimals;
        auto form = PrintReceiptNote(nullptr, Db(), Settings, "02.03.2026", 1);
        ASSERT_TRUE(form);
        auto pages = Render(*form);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Cod"), (QStringList{"A1", "GONE"}));
        EXPECT_EQ(pages->AllTextsOf("Den"), QStringList{"Lapte"});  // the missing article prints no name
        EXPECT_EQ(pages->AllTextsOf("Pret"), c.prices) << c.decimals;
        EXPECT_EQ(pages->AllTextsOf("Val"), c.values) << c.decimals;
        EXPECT_EQ(pages->TextOf(0, "TotVal"), c.total) << c.decimals;
        EXPECT_EQ(pages->TextOf(0, "TotCantitate"), "3.00");
        EXPECT_EQ(pages->TextOf(0, "Nume_furnizor"), "Lactate SRL");
        EXPECT_EQ(pages->TextOf(0, "NrLbl"), "Nr. : 1");
        EXPECT_EQ(pages->TextOf(0, "DataRecLbl"), "din data 02.03.2026");
        EXPECT_EQ(pages->TextOf(0, "Numar"), "la doc. nr. 501");
    }
    // With no lei decimals the design mask stays: whole numbers.
    Settings.LeiDecimals = 0;
    auto form = PrintReceiptNote(nullptr, Db(), Settings, "02.03.2026", 1);
    auto pages = Render(*form);
    // With whole numbers 1234.5678 rounds up to 1,235, while 7 is unchanged.
    EXPECT_EQ(pages->AllTextsOf("Val"), (QStringList{"7", "1,235"}));
}

TEST_P(ReceiptNoteFormsTest, AReceiptWithoutSupplierPrintsItsHeaderAndLines)
{
    // An invalid QVariant is bound as NULL, so the receipt matches no supplier. The header and
    // lines must still print, which a query that demands a supplier row would prevent.
    Doc(2, QVariant());
    Line(2, 1, "A1", 4, 2, 0.8);
    for (bool retail : {false, true}) {
        auto form = retail ? PrintRetailReceiptNote(nullptr, Db(), Settings, "02.03.2026", 2)
                           : PrintReceiptNote(nullptr, Db(), Settings, "02.03.2026", 2);
        ASSERT_TRUE(form);
        auto pages = Render(*form);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Cod"), QStringList{"A1"}) << retail;
        // 4 x 2 = 8.00, the purchase value, expected on the plain and on the retail note alike.
        EXPECT_EQ(pages->TextOf(0, "TotVal"), "8.00") << retail;
        EXPECT_EQ(pages->TextOf(0, "Explicatie"), "aprovizionare");
        EXPECT_EQ(pages->TextOf(0, "Nume_furnizor"), "");
    }
}

// Works out the retail figures twice for the same receipt, first with the catalog's 5 as a price
// and then as a percentage.
TEST_P(ReceiptNoteFormsTest, RetailNoteFromTheCatalogPriceAndFromTheMarkup)
{
    Settings.RoundToUnits = false;
    TReceiptNoteData d = ReadReceiptNoteData(Db(), Settings, 1);
    ASSERT_EQ(d.Lines.size(), 2u);
    // Refers into d.Lines, so it must not be used after d is read again below; the later checks
    // index d anew.
    const TReceiptNoteLine& l = d.Lines[0];
    EXPECT_DOUBLE_EQ(l.SalePrice, 5);
    EXPECT_DOUBLE_EQ(l.SaleVAT, 0.5);
    EXPECT_DOUBLE_EQ(l.RetailPrice, 5.5);
    EXPECT_DOUBLE_EQ(l.SaleValue, 10);
    EXPECT_DOUBLE_EQ(l.RetailValue, 11);
    // From the sale price without VAT: (5 - 3.5) x 2 = 3. The VAT of 10 percent on 5 gives 0.5,
    // hence the retail price 5.5 and the retail value 11.
    EXPECT_DOUBLE_EQ(l.Markup, 3);
    // The missing article has no sale price: its mark-up is negative.
    EXPECT_NEAR(d.Lines[1].Markup, -1234.5678, 1e-9);

    auto form = PrintRetailReceiptNote(nullptr, Db(), Settings, "02.03.2026", 1);
    ASSERT_TRUE(form);
    auto pages = Render(*form);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("PretV"), (QStringList{"5", "0"}));
    // The negative mark-up of the missing article counts in the total: 3 - 1234.5678 = -1231.5678,
    // shown with two decimals.
    EXPECT_EQ(pages->TextOf(0, "TotAdaos"), FormatFloat("#,##0.00", 3 - 1234.5678));
    EXPECT_EQ(pages->TextOf(0, "TotValAM"), "11.00");
    EXPECT_EQ(pages->TextOf(0, "Subsol"), "Nota de receptie amanunt la documentul nr. 501 data " +
                                              DateToStr(QDate(2026, 3, 1)));

    // Mark-up mode: the catalog's 5 is a percent over the purchase price 3.5.
    Settings.SalePriceFromMarkup = true;
    d = ReadReceiptNoteData(Db(), Settings, 1);
    // 3.5 x 1.05 = 3.675, and the mark-up is 0.175 x 2 = 0.35. The comparison allows a tiny
    // difference because these values have no exact binary form.
    EXPECT_NEAR(d.Lines[0].SalePrice, 3.675, 1e-9);
    EXPECT_NEAR(d.Lines[0].Markup, 0.35, 1e-9);
    form = PrintRetailReceiptNote(nullptr, Db(), Settings, "02.03.2026", 1);
    pages = Render(*form);
    EXPECT_EQ(pages->AllTextsOf("PretV").first(), "3.68");
}

INSTANTIATE_DB_TEST(ReceiptNoteFormsTest);
