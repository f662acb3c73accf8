// The seven lists of open invoices: what they print from the window's answer table, the
// totals per partner and the grand total (a document paid twice counted once), the masks
// from the decimals settings, the titles, the per-currency totals and the run routine.
#include "commerce/client_receivables.h"
#include "commerce/payment_reports.h"
#include "commerce/supplier_payables.h"
#include "controls/date_edit.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

// Sets up clients, suppliers, invoices and payments in a fresh schema, then checks the printed
// lists field by field. Documents go in through Issue, Receipt and ReceiptLine; TClientReceivables
// or TSupplierPayables adds payments and computes the answer table with Build; a TPaymentListForm
// over Items() is rendered and its texts are read back by field name. Build has to succeed before
// a form is made, since the lists print what Items() holds. Settings, the user and the date range
// are shared by the helpers and the tests, and amounts are compared through the form's own mask.
class PaymentReportsTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked again here before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // The literal texts expected below, such as "1.234,568" and "01.03.2026", rely on the
        // number and date formats being set before anything is rendered.
        SetupLocale();
        SetDateEditShortFormat();
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('C1', 'Alfa'), ('C2', 'Beta'))");
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('S1', 'Gama'), ('S2', 'Delta'))");
    }
    // The range encloses the default document date of the helpers, 10 March, so a document falls
    // outside only when a test narrows the range.
    const QDate From{2026, 3, 1};
    const QDate To{2026, 3, 31};
    // Not const: a test may change the decimals, but has to do so before it builds its forms. Each
    // test gets its own fixture object, so the change doesn't carry over.
    TSettings Settings;
    TLoggedUser Admin{"ADM", "Administrator", 0};

    // A null variant of string type, bound as SQL NULL. This is how a document without a partner,
    // or a line without a currency, differs from one holding an empty string.
    static QVariant NoText() { return QVariant(QMetaType(QMetaType::QString)); }
    // Quantity 1 and TVA 0 make the document's total equal to value. The number is the same as
    // contor, which is why the tests can recognise documents by the printed "Numar".
    void Issue(double contor, const QString& client, double value, const QDate& data = QDate(2026, 3, 10))
    {
        Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client", "Agent")
                     VALUES (?, ?, ?, 'FCT', ?, ?, 'ADM'))",
                  {contor, data, contor, data, client.isEmpty() ? NoText() : QVariant(client)});
        Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cantitate", "Pret_vinzare", "TVA")
                     VALUES (?, 1, 1, ?, 0))",
                  {contor, value});
    }
    // Inserts only the document head. Its value comes from ReceiptLine, called with the same
    // contor and a different sec for each line.
    void Receipt(double contor, const QString& supplier, const QDate& data = QDate(2026, 3, 10))
    {
        Db().Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Furnizor")
                     VALUES (?, ?, ?, 'FCT', ?, ?))",
                  {contor, data, contor, data, supplier.isEmpty() ? NoText() : QVariant(supplier)});
    }
    // The lei price and the currency price are stored independently and nothing is converted, so a
    // test can give a line any pair of amounts.
    void ReceiptLine(double contor, double sec, double lei, const QString& currency = QString(), double val = 0)
    {
        Db().Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cantitate", "Pret_achizitie_lei", "TVA",
                     "Valuta", "Pret_achizitie_valuta") VALUES (?, ?, 1, ?, 0, ?, ?))",
                  {contor, sec, lei, currency.isEmpty() ? NoText() : QVariant(currency), val});
    }
    // Uses EXPECT because ASSERT can't be used in a function that returns a value; the caller must
    // check the pointer before reading pages.
    std::shared_ptr<const TQRPages> Render(TPaymentListForm& f)
    {
        auto pages = f.Rep.Prepare();
        EXPECT_TRUE(pages) << f.Rep.LastError.toStdString();
        return pages;
    }
    // Expected amounts go through the mask of the form under test, so the checks on totals hold
    // for any decimals setting. The mask itself is pinned with literal texts in
    // MasksFollowTheDecimalsSettings.
    QString M(const TPaymentListForm& f, double v) const { return FormatFloat(f.Mask(), v); }
};

TEST_P(PaymentReportsTest, ClientListsCountADocumentPaidTwiceOnceInTheTotals)
{
    Issue(1, "C1", 100);
    Issue(2, "C1", 50);
    Issue(3, "C2", 30);
    Issue(4, "", 20);
    TClientReceivables r(Db(), Settings, Admin);
    ASSERT_TRUE(r.RecordPayment({"C1", 1, QDate(2026, 3, 12), 10.0, "prima", {}}).Ok());
    ASSERT_TRUE(r.RecordPayment({"C1", 1, QDate(2026, 3, 14), 15.0, "a doua", {}}).Ok());
    // Built after both payments, so the table has two rows for document 1, one for 10 and one for
    // 15.
    ASSERT_TRUE(r.Build({From, To, std::nullopt, false}).Ok());

    // One client: the document paid twice prints on two rows, its amounts repeated.
    TPaymentListForm one(r.Items(), Settings, Admin, {TPaymentList::Client, From, To, "C1"});
    auto pages = Render(one);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Titlu"), QStringList{"Situatia facturilor neîncasate"});
    EXPECT_EQ(pages->AllTextsOf("LEmise"), QStringList{"emise din"});
    EXPECT_EQ(pages->AllTextsOf("Perioada"), QStringList{"01.03.2026 pîna în 31.03.2026"});
    EXPECT_TRUE(pages->AllTextsOf("Agent").isEmpty());  // level 0: no agent
    EXPECT_EQ(pages->AllTextsOf("LPartener"), QStringList{"Client : "});
    EXPECT_EQ(pages->AllTextsOf("Numar"), (QStringList{"1", "1", "2"}));
    EXPECT_EQ(pages->AllTextsOf("TVal"), (QStringList{M(one, 100), M(one, 100), M(one, 50)}));
    EXPECT_EQ(pages->AllTextsOf("Suma"), (QStringList{M(one, 10), M(one, 15)}));  // document 2: none
    EXPECT_EQ(pages->AllTextsOf("Comentariu"), (QStringList{"prima", "a doua"}));
    EXPECT_EQ(pages->AllTextsOf("LTotalPartener"), QStringList{"TOTAL pe CLIENT"});
    // 100 + 50: the repeated 100 of document 1 counts once, while its payments add up, 10 + 15 =
    // 25, leaving 150 - 25 = 125.
    EXPECT_EQ(pages->AllTextsOf("TotPartenerTVal"), QStringList{M(one, 150)});
    EXPECT_EQ(pages->AllTextsOf("TotPartenerTPVal"), QStringList{M(one, 25)});
    EXPECT_EQ(pages->AllTextsOf("TotPartenerRest"), QStringList{M(one, 125)});
    EXPECT_EQ(pages->AllTextsOf("TotalTVal"), QStringList{M(one, 150)});

    // All clients: one row per document, totals per client and the grand total; the blank
    // client under "(fara client)".
    TPaymentListForm all(r.Items(), Settings, Admin, {TPaymentList::Clients, From, To, {}});
    pages = Render(all);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Partener"), (QStringList{"(fara client)", "Alfa", "Beta"}));
    EXPECT_EQ(pages->AllTextsOf("Numar"), (QStringList{"4", "1", "2", "3"}));
    EXPECT_EQ(pages->AllTextsOf("TotPartenerTVal"), (QStringList{M(all, 20), M(all, 150), M(all, 30)}));
    // 20 + 150 + 30; the document without a client takes part in the grand total too.
    EXPECT_EQ(pages->AllTextsOf("TotalTVal"), QStringList{M(all, 200)});
    EXPECT_EQ(pages->AllTextsOf("TotalTPVal"), QStringList{M(all, 25)});

    // One client within a period: only the documents dated inside it.
    TPaymentListForm dated(r.Items(), Settings, TLoggedUser{"AG", "Agent Unu", 1},
                           {TPaymentList::ClientPeriod, QDate(2026, 3, 10), QDate(2026, 3, 10), "C2"});
    pages = Render(dated);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Numar"), QStringList{"3"});
    EXPECT_EQ(pages->AllTextsOf("Agent"), QStringList{"Agent Agent Unu"});
    EXPECT_EQ(pages->AllTextsOf("Perioada"), QStringList{"10.03.2026 pîna în 10.03.2026"});
}

TEST_P(PaymentReportsTest, MasksFollowTheDecimalsSettings)
{
    Settings.LeiDecimals = 3;
    Settings.CurrencyDecimals = 3;
    Issue(1, "C1", 1234.5678);
    TClientReceivables r(Db(), Settings, Admin);
    ASSERT_TRUE(r.Build({From, To, std::nullopt, false}).Ok());
    TPaymentListForm f(r.Items(), Settings, Admin, {TPaymentList::Clients, From, To, {}});
    EXPECT_EQ(f.Mask(), "#,##0.###");
    auto pages = Render(f);
    ASSERT_TRUE(pages);
    // 1234.5678 rounds to three decimals as 1234.568; the mask is written with a comma for groups
    // and a point for decimals, while the printed text follows the locale.
    EXPECT_EQ(pages->AllTextsOf("TVal"), QStringList{"1.234,568"});

    Receipt(1, "S1");
    ReceiptLine(1, 1, 10.1234, "", 0);
    // The line has no lei value, so the lei list shows 10.1234 as 10,123 and the currency list
    // shows only 2.0006, rounded up to 2,001.
    ReceiptLine(1, 2, 0, "EUR", 2.0006);
    TSupplierPayables lei(Db(), Settings, TPayablesKind::Lei);
    ASSERT_TRUE(lei.Build({From, To, false, false}).Ok());
    TPaymentListForm fl(lei.Items(), Settings, Admin, {TPaymentList::Suppliers, From, To, {}});
    pages = Render(fl);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("TVal"), QStringList{"10,123"});
    TSupplierPayables val(Db(), Settings, TPayablesKind::Currency);
    ASSERT_TRUE(val.Build({From, To, false, false}).Ok());
    TPaymentListForm fv(val.Items(), Settings, Admin, {TPaymentList::SupplierCurrency, From, To, {}});
    pages = Render(fv);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("TVal"), QStringList{"2,001"});
}

TEST_P(PaymentReportsTest, SupplierListsPrintTheirWindowsRowsAndTotalCurrenciesApart)
{
    Receipt(1, "S1");
    ReceiptLine(1, 1, 100);
    ReceiptLine(1, 2, 500, "EUR", 100);
    ReceiptLine(1, 3, 400, "USD", 80);
    Receipt(2, "S2", QDate(2026, 3, 20));
    // A line marked "LEI" belongs to the lei list just like one without a currency, and stays out
    // of the currency list.
    ReceiptLine(2, 1, 40, "LEI", 40);
    ReceiptLine(2, 2, 50, "EUR", 10);
    // X9 isn't among the suppliers inserted in SetUp; the list then prints the code in place of
    // the name.
    Receipt(3, "X9");
    ReceiptLine(3, 1, 7);
    TSupplierPayables lei(Db(), Settings, TPayablesKind::Lei);
    TSupplierPayables val(Db(), Settings, TPayablesKind::Currency);
    ASSERT_TRUE(lei.Build({From, To, false, false}).Ok());
    ASSERT_TRUE(val.Build({From, To, false, false}).Ok());
    ASSERT_TRUE(lei.RecordPayment({"S1", 1, QDate(2026, 3, 11), 30.0, "plata", {}, {}}).Ok());
    ASSERT_TRUE(lei.RecordPayment({"S1", 1, QDate(2026, 3, 12), 20.0, {}, {}, {}}).Ok());
    ASSERT_TRUE(val.RecordPayment({"S1", 1, QDate(2026, 3, 12), 60.0, {}, {}, "EUR"}).Ok());
    // Both tables are computed again after the payments, and the lists below print this second
    // result.
    ASSERT_TRUE(lei.Build({From, To, false, false}).Ok());
    ASSERT_TRUE(val.Build({From, To, false, false}).Ok());

    TPaymentListForm all(lei.Items(), Settings, Admin, {TPaymentList::Suppliers, From, To, {}});
    auto pages = Render(all);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Titlu"), QStringList{"Situatia facturilor neachitate din"});
    EXPECT_EQ(pages->AllTextsOf("Partener"), (QStringList{"Delta", "Gama", "X9"}));
    EXPECT_EQ(pages->AllTextsOf("TVal"), (QStringList{M(all, 40), M(all, 100), M(all, 7)}));
    // 40 + 100 + 7: the lei prices of the EUR and USD lines, 500, 400 and 50, are left out.
    EXPECT_EQ(pages->AllTextsOf("TotalTVal"), QStringList{M(all, 147)});
    EXPECT_EQ(pages->AllTextsOf("TotalTPVal"), QStringList{M(all, 50)});
    EXPECT_TRUE(pages->AllTextsOf("Agent").isEmpty());

    TPaymentListForm one(lei.Items(), Settings, Admin, {TPaymentList::Supplier, From, To, "S1"});
    pages = Render(one);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Titlu"), QStringList{"Situatia facturilor neachitate "});
    EXPECT_EQ(pages->AllTextsOf("Perioada"), QStringList{"emise din 01.03.2026 pîna în 31.03.2026"});
    EXPECT_EQ(pages->AllTextsOf("LPartener"), QStringList{"Furnizor :"});
    EXPECT_EQ(pages->AllTextsOf("Suma"), (QStringList{M(one, 30), M(one, 20)}));
    EXPECT_EQ(pages->AllTextsOf("TotPartenerTVal"), QStringList{M(one, 100)});
    EXPECT_EQ(pages->AllTextsOf("TotPartenerRest"), QStringList{M(one, 50)});

    // Document 1 is dated 10 March, before this period starts. A list with no rows still renders,
    // so the pages exist but hold no "Numar".
    TPaymentListForm dated(lei.Items(), Settings, Admin, {TPaymentList::SupplierPeriod, QDate(2026, 3, 15), To, "S1"});
    pages = Render(dated);
    ASSERT_TRUE(pages);
    EXPECT_TRUE(pages->AllTextsOf("Numar").isEmpty());

    TPaymentListForm cur(val.Items(), Settings, Admin, {TPaymentList::SupplierCurrency, From, To, {}});
    pages = Render(cur);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Titlu"), QStringList{"Situatia facturilor în valuta neachitate din"});
    EXPECT_EQ(pages->AllTextsOf("Valuta"), (QStringList{"EUR", "EUR", "USD"}));
    // One total per supplier and currency: Delta EUR 10, then Gama EUR 100 and USD 80. The payment
    // of 60 EUR reduces only Gama's EUR group, and groups without payments print a zero.
    EXPECT_EQ(pages->AllTextsOf("TotValutaTVal"), (QStringList{M(cur, 10), M(cur, 100), M(cur, 80)}));
    EXPECT_EQ(pages->AllTextsOf("TotValutaTPVal"), (QStringList{M(cur, 0), M(cur, 60), M(cur, 0)}));
    EXPECT_EQ(pages->AllTextsOf("TotalValute"), QStringList{"EUR\nUSD"});
    // The grand totals are one multi-line text, in the same order as the currency names: EUR 10 +
    // 100 = 110, then USD 80.
    EXPECT_EQ(pages->AllTextsOf("TotalTVal"), QStringList{M(cur, 110) + "\n" + M(cur, 80)});
}

TEST_P(PaymentReportsTest, RunRoutineAsksThePrintSettingsFirst)
{
    Issue(1, "C1", 100);
    TClientReceivables r(Db(), Settings, Admin);
    ASSERT_TRUE(r.Build({From, To, std::nullopt, false}).Ok());
    bool confirm = false;
    // The runner stands in for the dialog and reads confirm by reference, so one runner plays
    // first the refusal, then the acceptance. Preview is switched on so that the output reaches
    // the handler below.
    auto dialog = SetPrintDialogRunner([&](TPrintDialogLogic& d) {
        d.SetPreview(true);
        return confirm && d.ConfirmPrint();
    });
    QStringList titles;
    auto preview = SetPreviewHandler([&](TQuickRep& rep) { titles << rep.Pages()->Texts(0).first(); });
    // With the dialog refused, the routine returns false and the preview handler is not called.
    EXPECT_FALSE(RunUFReport(nullptr, r.Items(), From, To));
    EXPECT_TRUE(titles.isEmpty());
    confirm = true;
    EXPECT_TRUE(RunUF1Report(nullptr, r.Items(), "C1", From, To));
    // Both handlers capture locals of this test, so the previous ones must be put back before it
    // returns. An ASSERT placed between setting and restoring them could leave the function early
    // and skip this.
    SetPreviewHandler(preview);
    SetPrintDialogRunner(dialog);
    EXPECT_EQ(titles, QStringList{"Situatia facturilor neîncasate"});
}

INSTANTIATE_DB_TEST(PaymentReportsTest);
