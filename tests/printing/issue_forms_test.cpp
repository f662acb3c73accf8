// The printed forms of issue documents: the data they lay out (grouping, names, totals,
// number texts, masks, transport labels, receipt blocks and words) and the rendered pages.
#include "printing/amount_words.h"
#include "printing/issue_form_data.h"
#include "printing/issue_forms.h"
#include "printing/print_plan.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"
#include "support/layout_check.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <gtest/gtest.h>

// ---- pure rules

struct NameCase {
    // Printed beside a failed comparison, so the log tells which row of the table broke.
    const char* what;
    // The flags stand in the order in which the parts appear in the composed name: warehouse,
    // group, product, description. The rows of the table are filled by position, so a flag added
    // here must be added at the same place in each row.
    bool whCode, whName, grCode, grName, artCode, artName, desc;
    const char* expected;
};

// One set of parts is composed under different switches. The parts that are enabled are joined by
// a plain dash in a fixed order, and a part left out takes its dash with it: warehouse code and
// description alone give "G1-1,5%".
TEST(IssueFormRules, LineNameComposition)
{
    const TLineNameParts p{"G1", "Magazin", "GR", "Lactate", "A1", "Lapte", "1,5%"};
    const NameCase cases[] = {
        {"name only has no dash", false, false, false, false, false, true, false, "Lapte"},
        {"code and name", false, false, false, false, true, true, false, "A1-Lapte"},
        {"every part", true, true, true, true, true, true, true, "G1-Magazin-GR-Lactate-A1-Lapte-1,5%"},
        {"warehouse code and description", true, false, false, false, false, false, true, "G1-1,5%"},
        {"nothing enabled", false, false, false, false, false, false, false, ""},
    };
    for (const NameCase& c : cases) {
        // A fresh settings object for each row, with all seven flags assigned, so neither the
        // defaults nor the previous row can influence the result.
        TSettings s;
        s.InvoiceNameWarehouseCode = c.whCode;
        s.InvoiceNameWarehouseName = c.whName;
        s.InvoiceNameGroupCode = c.grCode;
        s.InvoiceNameGroupName = c.grName;
        s.InvoiceNameProductCode = c.artCode;
        s.InvoiceNameProductName = c.artName;
        s.InvoiceNameProductDescription = c.desc;
        EXPECT_EQ(ComposeLineName(s, p), QString(c.expected)) << c.what;
    }
    // Empty parts at the ends leave no dash behind.
    TSettings s;
    // The warehouse code and the description are enabled but empty, one before and one after the
    // product. The flags not set here keep their defaults, which does not matter because their
    // parts are empty as well.
    s.InvoiceNameWarehouseCode = true;
    s.InvoiceNameProductCode = true;
    s.InvoiceNameProductName = true;
    s.InvoiceNameProductDescription = true;
    EXPECT_EQ(ComposeLineName(s, {"", "", "", "", "A1", "Lapte", ""}), "A1-Lapte");
}

TEST(IssueFormRules, ShortNameNumberTextsMasksAndWords)
{
    TSettings s;
    // The short name joins code and name with " - ", unlike the bare dash of the composed name. An
    // empty name leaves the code alone, without a separator, and with the flag off the code is
    // left out.
    s.InvoiceNameProductCode = true;
    EXPECT_EQ(ShortLineName(s, "A1", "Lapte"), "A1 - Lapte");
    EXPECT_EQ(ShortLineName(s, "A1", ""), "A1");
    s.InvoiceNameProductCode = false;
    EXPECT_EQ(ShortLineName(s, "A1", "Lapte"), "Lapte");

    EXPECT_EQ(ReceiptNumberLabel(42), "42");

    // The mask gets one optional digit per decimal, appended to whatever it already holds. Two
    // decimals turn "#,##0." into "#,##0.##", none leave it as it was, and the fixed zeros of
    // "#,##0.00" stay in front of the three added places.
    EXPECT_EQ(LeiMask("#,##0.", 2), "#,##0.##");
    EXPECT_EQ(LeiMask("#,##0.", 0), "#,##0.");
    EXPECT_EQ(LeiMask("#,##0.00", 3), "#,##0.00###");

    EXPECT_EQ(SignedAmountInWords(12), AmountInWords(false, 12));
    // The sign is a word glued to the text of the absolute amount, with no space between them.
    // Zero is a case of its own and yields an empty text.
    EXPECT_EQ(SignedAmountInWords(-12), "minus" + AmountInWords(false, 12));
    EXPECT_EQ(SignedAmountInWords(0), "");
}

// ---- the document on both engines

class IssueFormsTest : public SchemaDbTest {
protected:
    // The base class goes first, since the inserts below need its database. A skip or fatal
    // failure in the base only leaves the base's own method, so it has to be tested here before
    // the database is touched.
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Fixed separators make literals such as "22.80" hold whatever the regional settings of
        // the machine are.
        FormatSettings().DecimalSeparator = '.';
        FormatSettings().ThousandSeparator = ',';
        // Matches the "Cod" of the firm row inserted below.
        Settings.FirmNo = 1;
        Settings.CountyInitials = "CJ";
        // With the product code off, lines print under the bare article name, "Lapte". Tests that
        // want the code switch it on themselves.
        Settings.InvoiceNameProductCode = false;
        Db().Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "Adresa", "Judet", "Cod fiscal", "ORC", "Banca", "Cont")
                     VALUES (1, 'Gradinita Voinicel', 'Cluj', 'Cluj', 'RO123', 'J12/1/2000', 'BT', 'RO01BTRL'))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Adresa", "Judetul", "Cod_fiscal")
                     VALUES ('C1', 'Popescu Ion', 'Str. Lunga 1', 'CJ', '1800101'))");
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
        Db().Exec(R"(INSERT INTO "Grup" ("Cod_grupa", "Denumire") VALUES ('GR', 'Lactate'))");
        Article("A1", "Lapte", 19);
        Article("A2", "Branza", 9);
        // Document 1 is the one the helpers and most prints work on. It gets number 101 and is
        // registered on 10 March 2026, the date that the payment tests compare with.
        Doc(1, "FCT", QDate(2026, 3, 10));
    }
    void TearDown() override
    {
        // The asker set by the currency test captures locals of that test by reference, so it must
        // not outlive it.
        SetInvoiceRateAsker(nullptr);
        SchemaDbTest::TearDown();
    }
    // Here vat is the rate in percent, 19 for A1 and 9 for A2, whereas the vat passed to Line is
    // an amount.
    void Article(const QString& code, const QString& name, double vat)
    {
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Descriere", "Unitate_masura", "Coef_TVA")
                     VALUES ('GR', ?, ?, 'desc', 'buc', ?))",
                  {code, name, vat});
    }
    // One date serves as both registration and document date, and the number is contor + 100, so
    // that a printed number cannot be mistaken for the key.
    void Doc(double contor, const QString& tip, const QDate& date)
    {
        Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client", "Explicatie")
                     VALUES (?, ?, ?, ?, ?, 'C1', 'masa de pranz'))",
                  {contor, date, contor + 100, tip, date});
    }
    // The VAT is an amount for the whole line and is stored as given: 2 x 5 at 19% is 1.9. Nothing
    // here checks it against the article's rate, so a test that states totals must pass amounts
    // that add up to them.
    void Line(double contor, int sec, const QString& article, double qty, double buy, double sale, double vat)
    {
        Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                                             "Cantitate", "Pret_achizitie", "Pret_vinzare", "TVA")
                     VALUES (?, ?, 'G1', 'GR', ?, ?, ?, ?, ?))",
                  {contor, sec, article, qty, buy, sale, vat});
    }
    // Payments are tied to a document by its contor and belong to client C1. Several may share a
    // date, and a negative sum is a refund.
    void Payment(double contor, const QDate& date, double sum)
    {
        Db().Exec(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Suma") VALUES ('C1', ?, ?, ?))",
                  {contor, date, sum});
    }
    TIssueFormData Read(TIssueFormKind kind, double contor = 1, TIssueFormOptions o = {})
    {
        return ReadIssueFormData(Db(), Settings, kind, contor, o);
    }
    // Lays out the report and returns its pages. A failed layout is recorded with the report's own
    // error text, but the test goes on, so a caller that reads the pages should assert that they
    // exist.
    static std::shared_ptr<const TQRPages> Render(TDocReportForm& form)
    {
        auto pages = form.Rep.Prepare();
        EXPECT_TRUE(pages) << form.Rep.LastError.toStdString();
        return pages;
    }
    TSettings Settings;
    TScriptedAnswerer Answers;
};

// Outside currency mode the grouping key is article plus sale price; the purchase price has no
// part in it. The four lines below become three, and the data is checked first so that a wrong
// page can be told from wrong data.
TEST_P(IssueFormsTest, InvoiceGroupsByArticleAndSalePriceAndTotalsTheDocumentValue)
{
    Line(1, 1, "A1", 2, 3, 5, 1.9);
    Line(1, 2, "A1", 3, 4, 5, 2.85);   // same sale price, another purchase price: one line
    Line(1, 3, "A1", 1, 3, 6, 1.14);   // another sale price: a line of its own
    Line(1, 4, "A2", 4, 1, 2.5, 0.9);
    const TIssueFormData d = Read(TIssueFormKind::Invoice);
    // Fatal on purpose: the checks that follow index into the lines.
    ASSERT_EQ(d.Lines.size(), 3u);
    EXPECT_EQ(d.Lines[0].Article, "A1");
    EXPECT_DOUBLE_EQ(d.Lines[0].Quantity, 5);
    EXPECT_DOUBLE_EQ(d.Lines[0].Value, 25);
    // The VAT is the sum 1.9 + 2.85, which binary fractions do not hold exactly, hence the
    // tolerance. Quantities and values here are whole numbers and can be compared more strictly.
    EXPECT_NEAR(d.Lines[0].VAT, 4.75, 1e-9);
    EXPECT_DOUBLE_EQ(d.Lines[1].SalePrice, 6);
    EXPECT_EQ(d.Lines[2].Name, "Branza");
    EXPECT_EQ(d.Lines[0].UM, "buc");
    EXPECT_NEAR(d.Total, d.DocumentValue, 1e-9);
    // Value and VAT of the three printed lines: 29.75 + 7.14 + 10.90 = 47.79.
    EXPECT_NEAR(d.DocumentValue, 25 + 4.75 + 6 + 1.14 + 10 + 0.9, 1e-9);
    EXPECT_EQ(d.VatRateText, "19");
    EXPECT_EQ(d.Header.ClientName, "Popescu Ion");
    EXPECT_EQ(d.Firm.Name, "Gradinita Voinicel");

    // The second of the two flags is currency mode; the last argument is the contor of the
    // document.
    auto form = PrintInvoice(nullptr, Db(), Settings, SeriesNumberText("AB", 7), false, false, 1);
    ASSERT_TRUE(form);
    auto pages = Render(*form);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Denumire"), (QStringList{"Lapte", "Lapte", "Branza"}));
    // The expected text is formatted from the data read above, so the page and the data are held
    // to the same total.
    EXPECT_EQ(pages->TextOf(0, "TotPlata"), FormatFloat("#,##0.00", d.DocumentValue));
    EXPECT_EQ(pages->TextOf(0, "LSeria"), SeriesNumberText("AB", 7));
    EXPECT_EQ(pages->TextOf(0, "QRLabel12"), "CJ");
    EXPECT_EQ(pages->TextOf(0, "CotaTVA"), "Cota TVA 19%");
}

TEST_P(IssueFormsTest, ALineWhoseArticleWasDeletedStillPrints)
{
    Line(1, 1, "A1", 2, 3, 5, 1.9);
    // "GONE" was never put in the catalog, which looks the same to the reading code as an article
    // deleted after the sale.
    Line(1, 2, "GONE", 1, 1, 10, 1.9);
    Db().Exec(R"(DELETE FROM "Gest")");  // the warehouse is gone too
    // With or without the code in names, the missing article must print as plain "GONE", with no
    // dash left over from its missing name.
    for (bool withCode : {false, true}) {
        Settings.InvoiceNameProductCode = withCode;
        for (TIssueFormKind kind : {TIssueFormKind::Invoice, TIssueFormKind::DispatchNote, TIssueFormKind::FiscalReceipt,
                                    TIssueFormKind::InvoiceWithReceipt, TIssueFormKind::ConsumptionVoucher}) {
            const TIssueFormData d = Read(kind);
            ASSERT_EQ(d.Lines.size(), 2u) << int(kind);
            const TIssueFormLine& gone = d.Lines[1];
            EXPECT_FALSE(gone.InCatalog);
            EXPECT_EQ(gone.Article, "GONE");
            EXPECT_EQ(gone.Name, "GONE") << int(kind);
            EXPECT_EQ(gone.UM, "");
            // These two kinds are held to the value without VAT, 2 x 5 + 1 x 10 = 20. The others
            // total the document value with VAT, 23.80.
            if (kind != TIssueFormKind::DispatchNote && kind != TIssueFormKind::ConsumptionVoucher)
                EXPECT_NEAR(d.Total, d.DocumentValue, 1e-9) << int(kind);
            else
                EXPECT_NEAR(d.TotalValue, 20, 1e-9);
        }
    }
    // The loop ended with the product code switched on, which is why the first line now prints as
    // "A1-Lapte".
    auto form = PrintInvoice(nullptr, Db(), Settings, "AB 1", false, false, 1);
    auto pages = Render(*form);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Denumire"), (QStringList{"A1-Lapte", "GONE"}));
    EXPECT_EQ(pages->TextOf(0, "TotPlata"), FormatFloat("#,##0.00", 10 + 1.9 + 10 + 1.9));
}

TEST_P(IssueFormsTest, CurrencyModeAsksTheRateSplitsPurchasePricesAndCancels)
{
    // Same article and sale price, so a plain invoice would merge these two lines. Currency mode
    // prices from the purchase price, 3 and 4, and must keep them apart.
    Line(1, 1, "A1", 2, 3, 5, 1.9);
    Line(1, 2, "A1", 3, 4, 5, 2.85);
    QStringList typed{"abc", "0", "4.5"};
    int asked = 0;
    // Returning true hands over the typed text and returning false cancels. Running out of answers
    // cancels too, so a rate that is refused again and again cannot keep the test asking forever.
    SetInvoiceRateAsker([&](QWidget*, QString& text) {
        if (asked >= typed.size()) return false;
        text = typed[asked++];
        return true;
    });
    // An answerer of this test's own, so that the count below covers just the refusals of this
    // print.
    TScriptedAnswerer answers;
    auto form = PrintInvoice(nullptr, Db(), Settings, "AB 1", false, true, 1);
    ASSERT_TRUE(form);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(answers.messages.size(), 2u);  // "abc" and "0" refused
    auto pages = Render(*form);
    ASSERT_TRUE(pages);
    // Two purchase prices: two lines, priced at purchase price x rate.
    EXPECT_EQ(pages->AllTextsOf("Pret"), (QStringList{"13.50", "18.00"}));
    // Quantity x purchase price x rate: 2 x 3 x 4.5 = 27 and 3 x 4 x 4.5 = 54. The VAT is 19% of
    // these values, 5.13 and 10.26, not the stored amounts, and the total is 81 + 15.39 = 96.39.
    EXPECT_EQ(pages->AllTextsOf("Valoare"), (QStringList{"27.000000", "54.000000"}));
    EXPECT_EQ(pages->AllTextsOf("TVA"), (QStringList{"5.130000", "10.260000"}));
    EXPECT_EQ(pages->TextOf(0, "TotPlata"), "96.390000");

    // Cancel cancels the print.
    asked = 0;
    // The asker holds this list by reference, so emptying it makes the very first question a
    // cancel. The counter moves only when an answer is given and therefore stays at 0.
    typed.clear();
    EXPECT_FALSE(PrintInvoice(nullptr, Db(), Settings, "AB 1", false, true, 1));
    EXPECT_EQ(asked, 0);
}

TEST_P(IssueFormsTest, TransportLabelsAndFooterFollowTheirFiles)
{
    Line(1, 1, "A1", 2, 3, 5, 1.9);
    auto render = [&](bool footer) {
        auto form = PrintDispatchNote(nullptr, Db(), Settings, "AV 3", footer, 1);
        EXPECT_TRUE(form);
        return Render(*form);
    };
    auto pages = render(true);
    EXPECT_EQ(pages->TextOf(0, "Nume_Delegat"), "");  // no TRANSPORT.TXT
    EXPECT_EQ(pages->TextOf(0, "Memo"), "");           // no INVFOOT.TXT

    // The leading flag says whether to print the data. The file exists now, but the labels must
    // stay empty until the flag is set.
    ASSERT_TRUE(WriteTransport(WorkingDir, {false, "Pop Ana", "KX", "123", "CJ-10-ABC", "10.03.2026"}));
    pages = render(false);
    EXPECT_EQ(pages->TextOf(0, "Nume_Delegat"), "");  // stored but not included

    ASSERT_TRUE(WriteTransport(WorkingDir, {true, "Pop Ana", "KX", "123", "CJ-10-ABC", "10.03.2026"}));
    QFile f(QDir(WorkingDir).filePath("INVFOOT.TXT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file has Windows line ends and a final one. The memo is expected with plain line feeds
    // and without an empty last line.
    f.write("Va multumim!\r\nPlata in 30 de zile\r\n");
    f.close();
    pages = render(true);
    EXPECT_EQ(pages->TextOf(0, "Nume_Delegat"), "Pop Ana");
    EXPECT_EQ(pages->TextOf(0, "Serie_BI"), "KX");
    EXPECT_EQ(pages->TextOf(0, "Numar_BI"), "123");
    EXPECT_EQ(pages->TextOf(0, "Mijloc_transport"), "CJ-10-ABC");
    EXPECT_EQ(pages->TextOf(0, "Data_expeditie"), "10.03.2026");
    EXPECT_EQ(pages->TextOf(0, "Memo"), "Va multumim!\nPlata in 30 de zile");

    // Without the footer option the memo band takes no room: the totals sit higher.
    auto with = render(true), without = render(false);
    // Finds the total's label by its source name and gives its top in millimetres, or -1 when the
    // page has none.
    auto top = [](const std::shared_ptr<const TQRPages>& p) {
        for (const auto& item : p->Page(0).Items)
            if (p->SourceName(item) == "LTotal") return item.rect.top();
        return -1.0;
    };
    EXPECT_EQ(without->TextOf(0, "Memo"), "");
    EXPECT_GT(top(with), top(without) + 5);
}

TEST_P(IssueFormsTest, FiscalReceiptStatesTheDocumentValueInTwoCopiesAndMinusForAReturn)
{
    // The value with VAT is 10 + 1.9 + 10 + 0.9 = 22.80. The items whose names end in "_2" belong
    // to the second copy and must repeat the first.
    Line(1, 1, "A1", 2, 3, 5, 1.9);
    Line(1, 2, "A2", 1, 1, 10, 0.9);
    const TIssueFormData d = Read(TIssueFormKind::FiscalReceipt);
    EXPECT_NEAR(d.PaidSum, 22.8, 1e-9);  // the value with VAT, not the purchase value 7
    EXPECT_NEAR(d.Total, d.PaidSum, 1e-9);
    auto form = PrintFiscalReceipt(nullptr, Db(), Settings, FiscalReceiptNumberText("CH", 5), 1);
    ASSERT_TRUE(form);
    auto pages = Render(*form);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->TextOf(0, "Suma"), "22.80");
    EXPECT_EQ(pages->TextOf(0, "Suma_2"), "22.80");
    EXPECT_EQ(pages->TextOf(0, "Adica"), AmountInWords(false, 22.8));
    EXPECT_EQ(pages->TextOf(0, "LSeria_2"), FiscalReceiptNumberText("CH", 5));
    EXPECT_EQ(pages->AllTextsOf("Denumire"), pages->AllTextsOf("Denumire_2"));
    EXPECT_EQ(pages->TextOf(0, "LReprezentand"), "reprezentand contributie hrana masa de pranz");

    Doc(2, "CHI", QDate(2026, 3, 11));
    // A return has negative quantity and VAT: -10 - 1.9 = -11.90. The figure carries its sign,
    // while the words are those of 11.9 with "minus" in front.
    Line(2, 1, "A1", -2, 3, 5, -1.9);
    form = PrintFiscalReceipt(nullptr, Db(), Settings, "CH 6", 2);
    pages = Render(*form);
    EXPECT_EQ(pages->TextOf(0, "Suma"), "-11.90");
    EXPECT_EQ(pages->TextOf(0, "Adica"), "minus" + AmountInWords(false, 11.9));
}

TEST_P(IssueFormsTest, InvoiceWithReceiptShowsThePaymentsOfTheRegistrationDate)
{
    Line(1, 1, "A1", 2, 3, 5, 1.9);
    Payment(1, QDate(2026, 3, 1), 100);  // an earlier payment comes first in the table
    Payment(1, QDate(2026, 3, 10), 5);
    Payment(1, QDate(2026, 3, 10), 6.9);
    auto form = PrintInvoiceWithReceipt(nullptr, Db(), Settings, "AB 7", "CH 9", false, 9, 1);
    ASSERT_TRUE(form);
    auto pages = Render(*form);
    ASSERT_TRUE(pages);
    // The payments of 10 March, 5 + 6.9. Taking the first payment in the table would show 100, and
    // summing all three would show 111.90. The invoice total below is also 11.90, but from 10 +
    // 1.9.
    EXPECT_EQ(pages->TextOf(0, "Suma"), "11.90");
    EXPECT_EQ(pages->TextOf(0, "Adica"), AmountInWords(false, 11.9));
    EXPECT_EQ(pages->TextOf(0, "NrChitanta"), "9");
    EXPECT_EQ(pages->TextOf(0, "SeriaCh"), "CH 9");
    EXPECT_EQ(pages->TextOf(0, "Data_platii"), DateToStr(QDate(2026, 3, 10)));
    EXPECT_EQ(pages->TextOf(0, "TotPlata"), "11.90");
}

TEST_P(IssueFormsTest, CashReceiptSumsThePaymentsOfItsDate)
{
    Line(1, 1, "A1", 2, 3, 5, 1.9);
    Payment(1, QDate(2026, 3, 12), 4);
    Payment(1, QDate(2026, 3, 12), 3.5);
    Payment(1, QDate(2026, 3, 13), 50);
    // The date chooses the payments, 4 + 3.5 = 7.50, and leaves out the 50 of the next day. The 31
    // is the receipt's number.
    auto form = PrintPaymentReceipt(nullptr, Db(), Settings, QDate(2026, 3, 12), 31, 1);
    ASSERT_TRUE(form);
    auto pages = Render(*form);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->PageCount(), 1);
    EXPECT_EQ(pages->TextOf(0, "Suma"), "7.50");
    EXPECT_EQ(pages->TextOf(0, "Suma_2"), "7.50");
    EXPECT_EQ(pages->TextOf(0, "Adica"), AmountInWords(false, 7.5));
    EXPECT_EQ(pages->TextOf(0, "NrChitanta_2"), "31");
    // The invoice is named by its number, contor 1 + 100, and its own date, not by the date of the
    // payment.
    EXPECT_EQ(pages->TextOf(0, "LReprezentand"), "reprezentînd contravaloarea facturii nr. 101 din " +
                                                     DateToStr(QDate(2026, 3, 10)));
    // A refund: "minus" before the words.
    Payment(1, QDate(2026, 3, 14), -20);
    // The refund has a date to itself, so no other payment offsets it in the sum.
    form = PrintPaymentReceipt(nullptr, Db(), Settings, QDate(2026, 3, 14), 32, 1);
    pages = Render(*form);
    EXPECT_EQ(pages->TextOf(0, "Adica"), "minus" + AmountInWords(false, 20));
}

TEST_P(IssueFormsTest, ConsumptionVoucherMasksFollowTheLeiDecimals)
{
    Line(1, 1, "A1", 3, 1, 1.2345, 0);
    Settings.InvoiceNameProductCode = true;
    Settings.LeiDecimals = 3;
    auto form = PrintConsumptionVoucher(nullptr, Db(), Settings, "masa de pranz 10.03.2026", true, 1);
    ASSERT_TRUE(form);
    auto pages = Render(*form);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Denumire"), QStringList{"A1 - Lapte"});
    EXPECT_EQ(pages->AllTextsOf("Pret"), QStringList{FormatFloat("#,##0.###", 1.2345)});
    EXPECT_EQ(pages->AllTextsOf("Pret"), QStringList{"1.235"});
    // The total is rounded from the exact product, 3 x 1.2345 = 3.7035. Multiplying the printed
    // price 1.235 would give 3.705 instead.
    EXPECT_EQ(pages->TextOf(0, "TotValoare"), "3.704");
    EXPECT_EQ(pages->TextOf(0, "ExplicatieLbl"), "masa de pranz 10.03.2026");
    // With the flag off the explanation is not printed, even though its text is still passed.
    form = PrintConsumptionVoucher(nullptr, Db(), Settings, "masa de pranz 10.03.2026", false, 1);
    pages = Render(*form);
    EXPECT_EQ(pages->TextOf(0, "ExplicatieLbl"), "");
}

// Every form of an issue document, with the long names, addresses and accounts a real
// firm has: no text over another, none across a frame, everything inside the page.
TEST_P(IssueFormsTest, EveryFormIsLaidOutWithinItsPageAndFrames)
{
    Db().Exec(R"(UPDATE "Firmdata" SET "Denumire" = 'Gradinita cu Program Prelungit Voinicel Cluj-Napoca',
                 "Adresa" = 'Cluj-Napoca, Str. Mihai Eminescu nr. 12', "Judet" = 'Cluj',
                 "Cod fiscal" = 'RO12345678', "ORC" = 'J12/1234/2000', "Banca" = 'Banca Transilvania Cluj',
                 "Cont" = 'RO49BTRL01301202925689XX', "Capital_text" = 'Capital social 200 lei')");
    Db().Exec(R"(UPDATE "Client" SET "Nume_client" = 'Popescu Ion Alexandru Constantin',
                 "Adresa" = 'Str. Lunga 1, bl. A3', "Judetul" = 'CJ', "Cod_fiscal" = '1800101123456',
                 "ORC" = 'J12/9999/2010', "Banca" = 'BCR Cluj', "Cont_bancar" = 'RO49RNCB0106026615320001')");
    Line(1, 1, "A1", 2, 3, 5, 1.9);
    Line(1, 2, "A2", 4, 1, 2.5, 0.9);
    // Dated on the registration day, so that both the cash receipt and the invoice with receipt
    // have a payment to show.
    Payment(1, QDate(2026, 3, 10), 12.5);
    struct Form {
        const char* what;
        // A function rather than a finished form, so each form is built in the loop just before it
        // is checked and a failure carries its name.
        std::function<TDocReportFormPtr()> make;
    };
    const std::vector<Form> forms{
        {"invoice", [&] { return PrintInvoice(nullptr, Db(), Settings, SeriesNumberText("AB", 1234567), true, false, 1); }},
        {"fiscal receipt", [&] { return PrintFiscalReceipt(nullptr, Db(), Settings, FiscalReceiptNumberText("CH", 5), 1); }},
        {"dispatch note", [&] { return PrintDispatchNote(nullptr, Db(), Settings, "AV 3", true, 1); }},
        {"invoice with receipt",
         [&] { return PrintInvoiceWithReceipt(nullptr, Db(), Settings, "AB 7", "CH 9", true, 9, 1); }},
        {"consumption voucher",
         [&] { return PrintConsumptionVoucher(nullptr, Db(), Settings, "masa de pranz 10.03.2026", true, 1); }},
        {"cash receipt", [&] { return PrintPaymentReceipt(nullptr, Db(), Settings, QDate(2026, 3, 10), 31, 1); }},
    };
    for (const Form& f : forms) {
        auto form = f.make();
        ASSERT_TRUE(form) << f.what;
        auto pages = Render(*form);
        ASSERT_TRUE(pages) << f.what;
        // Each page is examined, not only the first. Comparing the joined faults with an empty
        // text puts the complete list in the failure message.
        for (int p = 0; p < pages->PageCount(); ++p)
            EXPECT_EQ(LayoutCheck::Faults(*pages, p).join("\n").toStdString(), "") << f.what << ", page " << p + 1;
    }
}

// Parameterised tests run only when instantiated; without this line none of the TEST_P bodies
// above would run.
INSTANTIATE_DB_TEST(IssueFormsTest);
