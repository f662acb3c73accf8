// The printed proforma on both engines: lines grouped by article and sale price, the
// buyer and supplier blocks, price masks from the lei decimals, totals with two decimals,
// the footer text only when asked for.
#include "printing/proforma_form.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "platform/report/report_pages.h"
#include "support/schema_db_test.h"

#include <QDir>
#include <QFile>

namespace {

// Fills a database with one firm, one client, two articles and proforma 4, whose three lines must
// print as two. Each test sets its options in Settings and then calls Run, which builds the report
// and prepares its pages.
class ProformaFormTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. Without this
        // check the inserts would run on a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        Settings.FirmNo = 1;
        Db().Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "ORC", "Cod fiscal", "Adresa") VALUES
                     (1, 'Firma Mea SRL', 'J01/1/2020', 'RO123', 'Alba Iulia'))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Cod_fiscal", "Adresa") VALUES
                     ('C1', 'Client Unu', 'RO999', 'Sebes'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Coef_TVA") VALUES
                     ('GR', 'A1', 'Surub', 'buc', 19))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Coef_TVA") VALUES
                     ('GR', 'A2', 'Piulita', 'kg', 19))");
        Db().Exec(R"(INSERT INTO "Doc_prof" ("Contor", "Numar", "Data", "Data_inregistrarii", "Client") VALUES
                     (4, 12, ?, ?, 'C1'))",
                  {QDate(2026, 3, 10), QDate(2026, 3, 10)});
        // Two lines of A1 at 12.50 (different purchase prices) print as one.
        Line(1, "A1", 10, 12.5, 2, 4.75);
        // Together with the line before: quantity 2 + 1 = 3 and VAT 4.75 + 2.38 = 7.13, the
        // figures expected on the single printed row.
        Line(2, "A1", 11, 12.5, 1, 2.38);
        Line(3, "A2", 5, 7.125, 4, 5.42);
    }
    // Adds a line to proforma 4, with the VAT given as an amount and not worked out from the
    // price.
    void Line(int sec, const char* article, double purchase, double sale, double qty, double vat)
    {
        Db().Exec(R"(INSERT INTO "Item_prof" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                     "Pret_achizitie", "Pret_vinzare", "Cantitate", "TVA") VALUES (4, ?, 'G1', 'GR', ?, ?, ?, ?, ?))",
                  {sec, article, purchase, sale, qty, vat});
    }
    // Uses EXPECT because GoogleTest allows fatal assertions only in void functions. The pages may
    // thus come back null, and the caller should assert them before use.
    std::shared_ptr<const TQRPages> Run(bool footer)
    {
        Form = PrintProforma(nullptr, Db(), Settings, 4, footer);
        EXPECT_EQ(Form->FormName, "TFactProfRepForm");
        auto pages = Form->Rep.Prepare();
        EXPECT_TRUE(pages) << Form->Rep.LastError.toStdString();
        return pages;
    }

    TSettings Settings;
    TDocReportFormPtr Form;
};

TEST_P(ProformaFormTest, LinesGroupedByArticleAndPriceWithLeiMasksAndTotals)
{
    // Three decimals are needed for the price 7.125 to print in full.
    Settings.LeiDecimals = 3;
    auto pages = Run(false);
    ASSERT_TRUE(pages);
    const QStringList all = pages->Texts(0);
    EXPECT_TRUE(all.contains("FACTURA"));
    EXPECT_TRUE(all.contains("PROFORMA"));
    EXPECT_TRUE(all.contains("Firma Mea SRL"));
    EXPECT_TRUE(all.contains("Client Unu"));
    EXPECT_EQ(pages->TextOf(0, "Numar"), "12");
    EXPECT_EQ(pages->AllTextsOf("Denumire"), (QStringList{"A1 - Surub", "A2 - Piulita"}));
    EXPECT_EQ(pages->AllTextsOf("Cantitate"), (QStringList{"3", "4"}));
    // Prices keep their decimals (12.50 is not printed as "13").
    EXPECT_EQ(pages->AllTextsOf("Pret_vinzare"), (QStringList{"12.5", "7.125"}));
    // Grouped quantity times sale price: 3 x 12.5 = 37.5 and 4 x 7.125 = 28.5, which add up to the
    // 66.00 below. With the VAT of 12.55 that makes 78.55 to pay.
    EXPECT_EQ(pages->AllTextsOf("Valoare"), (QStringList{"37.5", "28.5"}));
    EXPECT_EQ(pages->AllTextsOf("TVA"), (QStringList{"7.13", "5.42"}));
    EXPECT_EQ(pages->TextOf(0, "TotalValoare"), "66.00");
    EXPECT_EQ(pages->TextOf(0, "TotalTVA"), "12.55");
    EXPECT_EQ(pages->TextOf(0, "TotalPlata"), "78.55");
    EXPECT_EQ(LeiMask(2), "#,##0.##");
    EXPECT_EQ(LeiMask(0), "#,##0");
}

TEST_P(ProformaFormTest, TheFooterTextPrintsOnlyWhenAskedFor)
{
    // The report looks for the footer in the database's own folder, so the test is skipped where
    // there is none or it cannot be written.
    QFile f(QDir(Db().Directory()).filePath("INVFOOT.TXT"));
    if (Db().Directory().isEmpty() || !f.open(QIODevice::WriteOnly)) GTEST_SKIP() << "no working directory";
    f.write("Plata in 15 zile\r\n");
    f.close();
    auto with = Run(true);
    ASSERT_TRUE(with);
    EXPECT_EQ(with->AllTextsOf("Memo1"), QStringList{"Plata in 15 zile"});
    auto without = Run(false);
    ASSERT_TRUE(without);
    EXPECT_TRUE(without->AllTextsOf("Memo1").join("").isEmpty());
    // Without the product code the name column loses its "A1 - " prefix, and the rows stay two.
    Settings.InvoiceNameProductCode = false;
    auto names = Run(false);
    EXPECT_EQ(names->AllTextsOf("Denumire"), (QStringList{"Surub", "Piulita"}));
    QFile::remove(f.fileName());
}

}  // namespace

INSTANTIATE_DB_TEST(ProformaFormTest);
