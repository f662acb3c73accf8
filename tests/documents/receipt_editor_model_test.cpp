// The receipt editor's model on both engines: what the window's actions do.
#include "documents/receipt_editor_model.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

namespace {

// Drives TReceiptEditorModel through the actions of a receipt window and checks the edited line,
// the messages and the stock rows that result. The usual path is NewDocument, NewLine,
// SetLineField calls, PostLine, which moves the stock, and PostHeader, which checks the document
// as a whole. SetUp seeds warehouses, a supplier, three articles and two exchange rates that the
// expected amounts are worked out from. Dialogs are replaced by hooks: Ask takes its reply from
// Answers while there is one, and Asked, Notes and Beeps record what the user would have seen or
// heard. Tests that need other lookups replace single hooks through GetHooks().
class ReceiptEditorModelTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Settings.RoundToUnits = false;
        // RefPrice is worked out in this currency; with the rate of 4 below, 8 lei would be 2.
        Settings.RefCurrency = "USD";
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G2', 'Depozit'))");
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F1', 'Furnizor unu'))");
        // A1 is the article with a foreign currency and its own accounts; choosing it must bring
        // EUR, 371 and 4426 onto the line.
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Cont_marfa", "Cont_TVA_Intrari",
                     "Moneda", "Pret_vinzare", "Cod_bare") VALUES ('GR', 'A1', 'Surub', 19, '371', '4426', 'EUR', 12, '5941234'))");
        // A2 has an empty currency and A3 below leaves the column null, so their lines start
        // without a foreign currency.
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Moneda", "Pret_vinzare", "Cod_bare")
                     VALUES ('GR', 'A2', 'Piulita', 9, '', 3, '594'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Pret_vinzare", "Cod_bare")
                     VALUES ('GR', 'A3', 'Saiba', 19, 5, '5941299'))");
        // Both rates are dated 1 March while the documents are dated 5 or 10 March, so the tests
        // rely on an earlier day's rate being found.
        Db().Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES ('EUR', ?, 4.9876))", {QDate(2026, 3, 1)});
        Db().Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES ('USD', ?, 4))", {QDate(2026, 3, 1)});
        H.Ask = [this](const QString& text, TMsgDlgType, TMsgDlgButtons buttons) {
            Asked << text;
            // Replies are used up from the front. Once the queue is empty the default agrees, so
            // {mrCancel} refuses the first question and accepts the next.
            if (!Answers.empty()) {
                int a = Answers.front();
                Answers.erase(Answers.begin());
                return a;
            }
            return (buttons & mbOK) ? int(mrOk) : int(mrYes);
        };
        H.Notify = [this](const QString& text, TMsgDlgType) { Notes << text; };
        H.Beep = [this] { ++Beeps; };
    }
    std::unique_ptr<TReceiptEditorModel> Model()
    {
        return std::make_unique<TReceiptEditorModel>(Db(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today, H);
    }
    // Reads one stock row by its whole key; price and agent belong to it, so A2 at 3 and A2 at 9
    // are different rows. nullopt means there is no row, which is not the same as a quantity of 0.
    std::optional<double> StockOf(const QString& art, double price, const QString& wh = "G1", const QString& agent = "AB")
    {
        const QVariant v = Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_gestiune" = ? AND "Cod_grupa" = 'GR'
                                     AND "Cod_articol" = ? AND "Pret_achizitie" = ? AND "Lot" = '' AND "Agent" = ?)",
                                  {wh, art, price, agent});
        if (!v.isValid()) return std::nullopt;
        return v.toDouble();
    }
    // The group comes before the article because the article is looked up within it. The price is
    // typed after the article, which may bring a price of its own from the catalogue.
    void TypeLine(TReceiptEditorModel& m, const QString& art, double price, double qty)
    {
        ASSERT_TRUE(m.NewLine().Ok());
        ASSERT_TRUE(m.SetLineField("Cod_grupa", "GR").Ok());
        ASSERT_TRUE(m.SetLineField("Cod_articol", art).Ok());
        ASSERT_TRUE(m.SetLineField("Pret_achizitie_lei", price).Ok());
        ASSERT_TRUE(m.SetLineField("Cantitate", qty).Ok());
    }

    TSettings Settings;
    QDate Today{2026, 3, 10};
    TReceiptEditorModel::Hooks H;
    QStringList Asked, Notes;
    std::vector<int> Answers;
    int Beeps = 0;
};

// With no documents stored, Open starts one itself: id 1, type PRE and proposed number 1.
// Cancelling asks for confirmation, which the default reply gives, and the counter falls back to
// 0.
TEST_P(ReceiptEditorModelTest, OpeningAnEmptyTableStartsANewDocumentAndCancelGivesTheNumberBack)
{
    auto m = Model();
    ASSERT_TRUE(m->Open().Ok());
    ASSERT_TRUE(m->HasDocument());
    EXPECT_TRUE(m->IsNewDocument());
    EXPECT_EQ(m->Header().Contor, 1);
    EXPECT_EQ(m->Header().Tip, "PRE");
    EXPECT_EQ(m->Header().Number, 1.0);
    EXPECT_EQ(m->Caption(), "Documente de intrare");
    ASSERT_TRUE(m->CancelHeader().Ok());
    EXPECT_EQ(Asked, QStringList{DocMsg::ConfirmDelete});
    EXPECT_FALSE(m->HasDocument());
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterIn" FROM "Counter")").toDouble(), 0);
    // the initial-stock header never shows
    Db().Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar") VALUES (-1, ?, 0))", {Today});
    // The row with id -1 is the only one in the table now, and 0 is the answer for no document.
    EXPECT_EQ(m->LastDocument(), 0);
}

// Closing on a new document without lines: untouched, it is dropped and its number given
// back without a word (the window closes); changed, "Salvez documentul curent?" first, and
// Cancel drops it too.
TEST_P(ReceiptEditorModelTest, ClosingOnANewEmptyDocumentDropsIt)
{
    for (const bool changed : {false, true}) {
        Asked.clear();
        // Only the changed pass asks and uses this reply; in the untouched pass it stays in the
        // queue and is overwritten or dropped with the test.
        Answers = {int(mrCancel)};
        // A new model in each pass. The one before has dropped its document, so Open meets an
        // empty table again and starts a new one.
        auto m = Model();
        ASSERT_TRUE(m->Open().Ok());
        ASSERT_TRUE(m->IsNewDocument());
        if (changed) {
            ASSERT_TRUE(m->NewLine().Ok());
            // A group alone counts as a change, though a line with nothing else could not be
            // posted.
            ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
        }
        EXPECT_TRUE(m->CloseQuery().Ok()) << changed;
        EXPECT_EQ(Asked, changed ? QStringList{DocMsg::ConfirmSaveCurrent} : QStringList{}) << changed;
        EXPECT_FALSE(m->HasDocument());
        EXPECT_EQ(Scalar(R"(SELECT "NewCounterIn" FROM "Counter")").toDouble(), 0);
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_in")").toInt(), 0);
    }
}

// The header starts with several faults at once, and they are put right one by one. The message
// that appears at each step shows the order of the checks: missing number, date in the future,
// then no lines.
TEST_P(ReceiptEditorModelTest, HeaderMessagesInOrder)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->SetNumber(std::nullopt).Ok());
    ASSERT_TRUE(m->SetDate(Today.addDays(1)).Ok());
    EXPECT_EQ(m->PostHeader().Message(), DocMsg::HeaderIncomplete);
    ASSERT_TRUE(m->SetNumber(55).Ok());
    EXPECT_EQ(m->PostHeader().Message(), DocMsg::DatedInFuture);
    ASSERT_TRUE(m->SetDate(Today).Ok());
    EXPECT_EQ(m->PostHeader().Message(), DocMsg::NoLines);
    TypeLine(*m, "A2", 3, 2);
    ASSERT_TRUE(m->PostLine().Ok());
    // F9 is not among the suppliers; the refusal also names the field it concerns.
    EXPECT_EQ(m->SetSupplier("F9").Refusal->Field, "Furnizor");
    ASSERT_TRUE(m->SetSupplier("F1").Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    EXPECT_EQ(m->Service().ReadHeader(1)->Number, 55.0);
    // a second document proposes the registration date of the last posted one
    ASSERT_TRUE(m->SetRegDate(Today.addDays(-2)).Ok());
    ASSERT_TRUE(m->SetDate(Today.addDays(-2)).Ok());
    // The changed dates are not posted yet, so NewDocument asks first. The default reply saves
    // them, and only then is this the last posted registration date, which the new document takes
    // over.
    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(Asked, QStringList{DocMsg::ConfirmSaveCurrent});
    EXPECT_EQ(m->Header().RegDate, Today.addDays(-2));
}

TEST_P(ReceiptEditorModelTest, LineMessagesInOrder)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->NewLine().Ok());
    // A new line already carries the first warehouse and the code of the logged-in user.
    EXPECT_EQ(m->EditedLine().Warehouse, "G1");
    EXPECT_EQ(m->EditedLine().Agent, "AB");
    ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
    EXPECT_EQ(m->SetLineField("Cod_articol", "ZZ").Message(), ReceiptMsg::ArticleNotInCatalog("GR", "ZZ"));
    // A refused article is not kept on the line, which is why the PostLine below still finds it
    // incomplete.
    EXPECT_TRUE(m->EditedLine().Article.isEmpty());
    EXPECT_EQ(m->SetLineField("Cont_marfa", "37.1.2.3").Message(), DocMsg::BadAccount);
    EXPECT_EQ(m->PostLine().Message(), ReceiptMsg::LineIncomplete);
    ASSERT_TRUE(m->SetLineField("Cod_articol", "A2").Ok());
    EXPECT_EQ(m->PostLine().Message(), ReceiptMsg::LineIncomplete);  // no price, no quantity
    ASSERT_TRUE(m->SetLineField("Pret_achizitie_lei", 3).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", 4).Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_EQ(StockOf("A2", 3), 4.0);
}

TEST_P(ReceiptEditorModelTest, CurrencyAndVat)
{
    // LeiDecimals rounds the price only: 49.876 becomes 50 with 0 decimals, yet the VAT on 150
    // stays 28.5. RoundToUnits does the reverse, keeping 49.88 and turning 28.43 into 28. With
    // VatOnlyOnInvoices a PRE line has no VAT and an FCT line has it.
    struct Case {
        int leiDecimals;
        bool vatOnlyOnInvoices;
        QString tip;
        bool roundToUnits;
        double lei, vat;
    } cases[] = {
        {2, false, "PRE", false, 49.88, 28.43},  // 10 EUR x 4.9876; 49.88 x 3 x 19%
        {0, false, "PRE", false, 50, 28.5},
        {2, true, "PRE", false, 49.88, 0},
        {2, true, "FCT", false, 49.88, 28.43},
        {2, false, "PRE", true, 49.88, 28},
    };
    for (const Case& c : cases) {
        // Settings are changed before the model of this pass is built.
        Settings.LeiDecimals = c.leiDecimals;
        Settings.VatOnlyOnInvoices = c.vatOnlyOnInvoices;
        Settings.RoundToUnits = c.roundToUnits;
        auto m = Model();
        ASSERT_TRUE(m->NewDocument().Ok());
        ASSERT_TRUE(m->SetType(c.tip).Ok());
        ASSERT_TRUE(m->SetDate(QDate(2026, 3, 5)).Ok());
        ASSERT_TRUE(m->NewLine().Ok());
        ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
        ASSERT_TRUE(m->SetLineField("Cod_articol", "A1").Ok());
        // the article's currency with no currency price typed keeps the lei price empty
        EXPECT_EQ(m->EditedLine().Currency, "EUR");
        EXPECT_FALSE(m->EditedLine().LeiPrice.has_value());
        EXPECT_EQ(m->EditedLine().GoodsAccount, "371");
        EXPECT_EQ(m->EditedLine().VatAccount, "4426");
        ASSERT_TRUE(m->SetLineField("Cantitate", 3).Ok());
        // This one entry sets off the whole chain: lei price from the rate, VAT from price and
        // quantity, reference price from the lei price. The quantity is already there, so the VAT
        // can be checked at once.
        ASSERT_TRUE(m->SetLineField("Pret_achizitie_valuta", 10).Ok());
        EXPECT_DOUBLE_EQ(m->EditedLine().LeiPrice.value_or(-1), c.lei);
        EXPECT_DOUBLE_EQ(m->EditedLine().Vat, c.vat) << c.leiDecimals << c.tip.toStdString();
        // Divided from the rounded lei price: 49.88 / 4 = 12.47, where the unrounded 49.876 would
        // give 12.469.
        EXPECT_DOUBLE_EQ(m->EditedLine().RefPrice.value_or(-1), c.lei / 4);
        ASSERT_TRUE(m->PostLine().Ok());
        ASSERT_TRUE(m->PostHeader().Ok());
    }
}

// An article whose currency is stored in lower case takes its lei price from that
// currency's rate, as the upper-case code would.
TEST_P(ReceiptEditorModelTest, ACurrencyCodeInLowerCaseFindsItsRate)
{
    // Only the article's code changes; the rate stays stored under USD, so the lookup has to match
    // them whatever the case.
    Db().Exec(R"(UPDATE "Catalog" SET "Moneda" = 'usd' WHERE "Cod" = 'A1')");
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->SetDate(QDate(2026, 3, 5)).Ok());
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
    ASSERT_TRUE(m->SetLineField("Cod_articol", "A1").Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", 2).Ok());
    ASSERT_TRUE(m->SetLineField("Pret_achizitie_valuta", 10).Ok());
    EXPECT_DOUBLE_EQ(m->EditedLine().LeiPrice.value_or(-1), 40);  // 10 x 4
    EXPECT_TRUE(m->PostLine().Ok());
}

TEST_P(ReceiptEditorModelTest, NoRateAndRateZero)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
    ASSERT_TRUE(m->SetLineField("Cod_articol", "A2").Ok());
    ASSERT_TRUE(m->SetLineField("Pret_achizitie_lei", 7).Ok());
    // a currency without any rate leaves the lei price as it was
    ASSERT_TRUE(m->SetLineField("Valuta", "GBP").Ok());
    ASSERT_TRUE(m->SetLineField("Pret_achizitie_valuta", 2).Ok());
    // The 7 typed by hand survives, and its equivalent of 1.75 is still worked out because the USD
    // rate exists.
    EXPECT_EQ(m->EditedLine().LeiPrice, 7.0);
    EXPECT_EQ(m->EditedLine().RefPrice, 7.0 / 4);
    // a rate of 0: no lei price from it, no reference equivalent
    Db().Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES ('GBP', ?, 0))", {QDate(2026, 3, 1)});
    Db().Exec(R"(UPDATE "Curs" SET "Curs" = 0 WHERE "Valuta" = 'USD')");
    // Typing the currency price again makes the model look up the rate, which is now 0; the lei
    // price must stay 7 and not turn into 0.
    ASSERT_TRUE(m->SetLineField("Pret_achizitie_valuta", 3).Ok());
    EXPECT_EQ(m->EditedLine().LeiPrice, 7.0);
    // The reference price is recalculated when the lei price changes. Its rate is 0 now, so it
    // becomes empty instead of being divided by zero.
    ASSERT_TRUE(m->SetLineField("Pret_achizitie_lei", 8).Ok());
    EXPECT_FALSE(m->EditedLine().RefPrice.has_value());
    ASSERT_TRUE(m->SetLineField("Cantitate", 1).Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    // The empty value is stored as null and not as 0.
    EXPECT_TRUE(Scalar(R"(SELECT "Pret_echiv_USD" FROM "Item_in")").isNull());
}

TEST_P(ReceiptEditorModelTest, BarcodeExactThenPrefix)
{
    Settings.BarcodesEnabled = true;
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->NewLine().Ok());
    // "594" is A2's whole barcode and the beginning of A1's and A3's
    ASSERT_TRUE(m->SetLineField("Cod_bare", "594").Ok());
    EXPECT_EQ(m->EditedLine().Article, "A2");
    // No whole barcode equals 59412, so the beginning decides; it fits both A1 and A3, and A1 is
    // taken.
    ASSERT_TRUE(m->SetLineField("Cod_bare", "59412").Ok());
    EXPECT_EQ(m->EditedLine().Article, "A1");
    ASSERT_TRUE(m->SetLineField("Cod_bare", "5941299").Ok());
    EXPECT_EQ(m->EditedLine().Article, "A3");
    EXPECT_TRUE(Notes.isEmpty());
    // An unknown barcode is not a refusal: the call succeeds, a notice appears and the line keeps
    // the article it had.
    ASSERT_TRUE(m->SetLineField("Cod_bare", "77").Ok());
    EXPECT_EQ(Notes, QStringList{ReceiptMsg::BarcodeMissing});
    EXPECT_EQ(m->EditedLine().Article, "A3");
}

// Follows the remembered line through posting, editing and picking. Editing a line fills it with
// that line's values, here A2 and 10, and lines made by the picker must start from their own
// defaults and not from these.
TEST_P(ReceiptEditorModelTest, RememberedLineIsClearedAndPickerLinesTakeNothingStale)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(m->RememberedLine().Qty, 1.0);
    TypeLine(*m, "A2", 3, 10);
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_TRUE(m->RememberedLine().Article.isEmpty());
    // an edit of the first line is left pending when the picker inserts three articles
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    EXPECT_EQ(m->RememberedLine().Article, "A2");
    EXPECT_EQ(m->RememberedLine().Qty, 10.0);
    ASSERT_TRUE(m->SetLineField("Cantitate", 6).Ok());
    m->GetHooks().CatLookup = [](const QString&, const QString&) {
        return std::optional<std::vector<TArticleKey>>(std::vector<TArticleKey>{{"GR", "A3"}, {"GR", "A1"}, {"GR", "A2"}});
    };
    // With several articles picked, the pending edit is posted first and then each article becomes
    // a posted line of its own.
    ASSERT_TRUE(m->PickArticle().Ok());
    // ASSERT, since rows up to l[3] are read below.
    ASSERT_EQ(m->Lines().size(), 4u);
    EXPECT_EQ(m->CurrentRow(), 1);
    const auto& l = m->Lines();
    EXPECT_EQ(l[1].Article, "A3");
    EXPECT_EQ(l[2].Article, "A1");
    EXPECT_EQ(l[3].Article, "A2");
    for (int i = 1; i <= 3; ++i) {
        // Line numbers run from 1 and rows from 0, so rows 1 to 3 carry numbers 2 to 4.
        EXPECT_EQ(l[size_t(i)].ContorSec, i + 1);
        EXPECT_EQ(l[size_t(i)].Qty, 1.0);
        EXPECT_EQ(l[size_t(i)].Agent, "AB");
        EXPECT_EQ(l[size_t(i)].Warehouse, "G1");
    }
    // The prices are the catalogue's sale prices of A3, A1 and A2, in the order they were picked.
    EXPECT_EQ(l[1].LeiPrice, 5.0);
    EXPECT_EQ(l[2].LeiPrice, 12.0);
    EXPECT_EQ(l[3].LeiPrice, 3.0);
    // the pending edit was posted once; each article put exactly 1 on its own row
    EXPECT_EQ(StockOf("A2", 3), 7.0);
    EXPECT_EQ(StockOf("A3", 5), 1.0);
    EXPECT_EQ(StockOf("A1", 12), 1.0);
    EXPECT_FALSE(m->LineEditing());
    EXPECT_TRUE(m->RememberedLine().Article.isEmpty());
    // a single article from the picker fills the line being edited
    m->GetHooks().CatLookup = [](const QString&, const QString&) {
        return std::optional<std::vector<TArticleKey>>(std::vector<TArticleKey>{TArticleKey{"GR", "A3"}});
    };
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->PickArticle().Ok());
    EXPECT_EQ(m->EditedLine().Article, "A3");
    EXPECT_EQ(m->EditedLine().Qty, 1.0);
    EXPECT_EQ(m->EditedLine().LeiPrice, 5.0);
    // The fifth line was never posted, so cancelling removes it and four remain.
    m->CancelLine();
    EXPECT_EQ(m->Lines().size(), 4u);
}

// The price typed before the delete, 9, is not stored. The reversal has to take the 10 pieces from
// the row at 3, where posting put them, and must leave no row at 9. A stock row that comes down to
// nothing is removed, hence nullopt.
TEST_P(ReceiptEditorModelTest, DeletingALineInEditReversesTheStoredOne)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, "A2", 3, 10);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    ASSERT_TRUE(m->SetLineField("Pret_achizitie_lei", 9).Ok());
    ASSERT_TRUE(m->DeleteLine(0).Ok());
    EXPECT_FALSE(StockOf("A2", 3).has_value());
    EXPECT_FALSE(StockOf("A2", 9).has_value());
    EXPECT_TRUE(m->Lines().empty());
}

TEST_P(ReceiptEditorModelTest, OrderPickerAndOrderMessages)
{
    Settings.OrdersEnabled = true;
    Db().Exec(R"(INSERT INTO "Doc_Com" ("Contor", "Data", "Numar", "Cod_Furnizor") VALUES (7, ?, 70, 'F1'))",
              {QDate(2026, 3, 1)});
    // The order line is for agent CD, not for the logged-in AB, so the agent on the receipt line
    // shows where it came from.
    Db().Exec(R"(INSERT INTO "Stoc_Com" ("Contor", "Cod_grupa", "Cod_articol", "Cod_agent", "Cod_furnizor",
                 "Cant_solicitata", "Cant_anulata") VALUES (7, 'GR', 'A2', 'CD', 'F1', 8, 0))");
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    // Set before picking, because the model hands the document's supplier to the order picker.
    ASSERT_TRUE(m->SetSupplier("F1").Ok());
    QString askedSupplier;
    m->GetHooks().SelectOrderLine = [&](const QString& supplier, const QString&, const QString&) {
        askedSupplier = supplier;
        return std::optional<TOrderPick>(TOrderPick{7, "GR", "A2", "CD", 8});
    };
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->PickOrder().Ok());
    EXPECT_EQ(askedSupplier, "F1");
    EXPECT_EQ(m->EditedLine().Agent, "CD");
    EXPECT_EQ(m->EditedLine().Qty, 8.0);
    EXPECT_EQ(m->OrderText(m->EditedLine().OrderContor), "70/" + DateToStr(QDate(2026, 3, 1)));
    ASSERT_TRUE(m->SetLineField("Pret_achizitie_lei", 3).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", 9).Ok());
    // 9 is more than the 8 ordered. The line stays in edit with its values and no stock is
    // written, so correcting the quantity is enough to post it.
    EXPECT_EQ(m->PostLine().Message(), ReceiptMsg::MoreThanOrdered);
    EXPECT_TRUE(m->LineEditing());
    EXPECT_FALSE(StockOf("A2", 3, "G1", "CD").has_value());
    ASSERT_TRUE(m->SetLineField("Cantitate", 8).Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    // Receiving all 8 removes the order's row altogether; deleting the receipt line below has to
    // bring it back with its 8.
    EXPECT_FALSE(Scalar(R"(SELECT 1 FROM "Stoc_Com")").isValid());
    ASSERT_TRUE(m->DeleteLine(0).Ok());
    EXPECT_EQ(Scalar(R"(SELECT "Cant_solicitata" FROM "Stoc_Com")").toDouble(), 8);
}

TEST_P(ReceiptEditorModelTest, TotalsPeriodAndSearch)
{
    Settings.SerialsEnabled = true;
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->SetExplanation("marfa de primavara").Ok());
    TypeLine(*m, "A2", 3, 2);  // 6 + 9% VAT
    // 1.5 x 2 gives the 3.00 in the currency total. A2 has no currency, so the lei price typed
    // before stays 3.
    ASSERT_TRUE(m->SetLineField("Pret_achizitie_valuta", 1.5).Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    TypeLine(*m, "A3", 1000, 1);  // 1000 + 190
    // Asks for serial numbers on this line; with a quantity of 1 it gets a single one, which the
    // search below reads from the table.
    ASSERT_TRUE(m->SetLineField("Serii", "Da").Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->Totals().Ok());
    EXPECT_EQ(Notes.back(), "Total: Valoare = 1,006.00\rTVA = 190.54\rValoare in valuta = 3.00\rDocument = 1,196.54");
    ASSERT_TRUE(m->PostHeader().Ok());
    const double first = m->Header().Contor;
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, "A3", 4, 1);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->PostHeader().Ok());

    // search by serial number: the document and its line
    const double serial = Scalar(R"(SELECT "Serie" FROM "Serie")").toDouble();
    m->GetHooks().AskSearchCriteria = [&](TSearchCriteria& c) {
        c.Kind = skSerial;
        c.Serial = serial;
        return true;
    };
    ASSERT_TRUE(m->SearchFirst().Ok());
    EXPECT_EQ(m->Header().Contor, first);
    // Rows count from 0: the serial belongs to the second line, so the search selects the line as
    // well as the document.
    EXPECT_EQ(m->CurrentRow(), 1);
    EXPECT_FALSE(m->SearchNext().Ok());
    // A search that finds nothing more fails and beeps once.
    EXPECT_EQ(Beeps, 1);
    // by article, twice
    m->GetHooks().AskSearchCriteria = [&](TSearchCriteria& c) {
        c.Kind = skArticle;
        // Lower case on purpose. A3 is on both documents, so the first search stops at one and
        // SearchNext moves to the other.
        c.Article = "a3";
        return true;
    };
    ASSERT_TRUE(m->SearchFirst().Ok());
    EXPECT_EQ(m->Header().Contor, first);
    ASSERT_TRUE(m->SearchNext().Ok());
    EXPECT_EQ(m->Header().Contor, first + 1);
    // a period that holds neither
    m->SetPeriod(QDate(2025, 1, 1), QDate(2025, 1, 31));
    EXPECT_EQ(m->Caption(), "Documente de intrare 1.1.25 - 31.1.25");
    // The same period is set again to show that the caption is rebuilt and the dates are not added
    // a second time.
    m->SetPeriod(QDate(2025, 1, 1), QDate(2025, 1, 31));
    EXPECT_EQ(m->Caption(), "Documente de intrare 1.1.25 - 31.1.25");
    EXPECT_FALSE(m->SearchFirst().Ok());
    // The period also limits moving between documents: nothing lies inside it, so the answer is 0.
    // After ShowAll the neighbour is found again.
    EXPECT_EQ(m->NeighbourDocument(0, TReceiptEditorModel::Last), 0);
    m->ShowAll();
    EXPECT_EQ(m->NeighbourDocument(first + 1, TReceiptEditorModel::Prior), first);

    // printing posts the header and hands over its id and registration date
    double printed = 0;
    QDate printedDate;
    m->GetHooks().Print = [&](double c, const QDate& d) {
        printed = c;
        printedDate = d;
    };
    // Goes back to the first document, so the id handed to the printer can be told from that of
    // the last one.
    ASSERT_TRUE(m->Load(first).Ok());
    ASSERT_TRUE(m->Print().Ok());
    EXPECT_EQ(printed, first);
    EXPECT_EQ(printedDate, Today);
}

TEST_P(ReceiptEditorModelTest, DeleteDocumentAsksAndReversesEverything)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, "A2", 3, 2);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    // Only one reply is queued: the first delete is refused and the stock keeps its 2, while the
    // second gets the default yes and takes them out.
    Answers = {mrCancel};
    EXPECT_FALSE(m->DeleteDocument().Ok());
    EXPECT_EQ(StockOf("A2", 3), 2.0);
    ASSERT_TRUE(m->DeleteDocument().Ok());
    EXPECT_FALSE(StockOf("A2", 3).has_value());
    EXPECT_FALSE(m->HasDocument());
}

}  // namespace

INSTANTIATE_DB_TEST(ReceiptEditorModelTest);
