// The return editor's model on both engines: lines from the catalog that put goods back
// into stock on their six-field row, the refusals that keep the stock as the lines say,
// closing an untouched return, sale prices in lei and in a currency.
#include "documents/issue_editor_model.h"
#include "stock/stock_service.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

namespace {

class ReturnEditorModelTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Settings.RoundToUnits = false;
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
        const char* articles[][4] = {
            {"A1", "20", "LEI", "19"}, {"A2", "15", "", "9"}, {"A3", "10", "EUR", "19"}, {"A4", "10", "USD", "19"}};
        for (auto& a : articles)
            Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Pret_vinzare", "Moneda",
                         "Coef_TVA", "Coef_accize", "Cont_marfa", "Cont_TVA_Iesiri") VALUES ('GR', ?, 'Articol', 'buc', ?, ?,
                         ?, 0, '371', '4427'))",
                      {a[0], QString(a[1]).toDouble(), QString(a[2]), QString(a[3]).toDouble()});
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Discount") VALUES ('C1', 'Client unu', 5))");
        Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                     "Cantitate") VALUES ('G1', 'GR', 'A1', 10, '', '', 100))");
        Db().Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES ('EUR', ?, 4.8))", {QDate(2026, 1, 1)});
        Db().Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES ('EUR', ?, 4.9))", {QDate(2026, 3, 1)});
        H.Ask = [this](const QString& text, TMsgDlgType, TMsgDlgButtons buttons) {
            Asked << text;
            if (!Answers.empty()) {
                int a = Answers.front();
                Answers.erase(Answers.begin());
                return a;
            }
            return (buttons & mbOK) ? int(mrOk) : int(mrYes);
        };
        H.Notify = [this](const QString& text, TMsgDlgType) { Notes << text; };
        H.Beep = [] {};
    }
    std::unique_ptr<TIssueEditorModel> Model(TLoggedUser user = {"AB", "Ana Bog", 0})
    {
        return std::make_unique<TIssueEditorModel>(Db(), Settings, user, Today, H, DocPolicy::Return());
    }
    QVariant Stock(double price, const QString& lot = "")
    {
        return Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_articol" = 'A1' AND "Pret_achizitie" = ? AND "Lot" = ?)",
                      {price, lot});
    }
    // A return line of article A1 typed into the model.
    void TypeLine(TIssueEditorModel& m, double qty, double price = 10, const QString& lot = "")
    {
        ASSERT_TRUE(m.NewLine().Ok());
        ASSERT_TRUE(m.SetLineField("Cod_grupa", "GR").Ok());
        ASSERT_TRUE(m.SetLineField("Cod_articol", "A1").Ok());
        ASSERT_TRUE(m.SetLineField("Pret_achizitie", price).Ok());
        ASSERT_TRUE(m.SetLineField("Lot", lot).Ok());
        ASSERT_TRUE(m.SetLineField("Cantitate", qty).Ok());
    }
    double Counter() { return Scalar(R"(SELECT "NewCounterOut" FROM "Counter")").toDouble(); }

    TSettings Settings;
    QDate Today{2026, 3, 10};
    TIssueEditorModel::Hooks H;
    QStringList Asked, Notes;
    std::vector<int> Answers;
};

TEST_P(ReturnEditorModelTest, ANewReturnHasNoKindAndNoNumberAndPutsStockBackOnItsOwnRow)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(m->Header().Tip, "");
    EXPECT_FALSE(m->Header().Number.has_value());
    EXPECT_EQ(m->Header().Agent, "AB");
    EXPECT_EQ(m->Caption(), "Documente de retur");

    TypeLine(*m, -5);
    EXPECT_EQ(m->EditedLine().SalePrice, 20.0);      // catalog price, lei at rate 1
    EXPECT_EQ(m->EditedLine().Accounts[0], "371");   // accounts from the catalog
    EXPECT_DOUBLE_EQ(m->EditedLine().Vat, -19.0);    // -5 x 20 x 19%
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_EQ(Stock(10).toDouble(), 105);

    // Another lot of the same article and price is its own row, never the first of four.
    TypeLine(*m, -2, 10, "L7");
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_EQ(Stock(10).toDouble(), 105);
    EXPECT_EQ(Stock(10, "L7").toDouble(), 2);

    // Editing the quantity moves the difference; deleting gives back what the line put in.
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", -8.0).Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_EQ(Stock(10).toDouble(), 108);
    ASSERT_TRUE(m->DeleteLine(1).Ok());
    EXPECT_FALSE(Stock(10, "L7").isValid());
    EXPECT_EQ(Asked, QStringList{DocMsg::ConfirmDeleteLine});  // asked first, nothing else
}

TEST_P(ReturnEditorModelTest, AQuantityOfZeroOrMoreIsRefusedAndTakesNothingOut)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    for (double qty : {3.0, 0.0}) {
        SCOPED_TRACE(qty);
        Notes.clear();
        TypeLine(*m, qty);
        EXPECT_TRUE(Notes.contains(DocMsg::OnlyNegative));
        EXPECT_EQ(m->PostLine().Message(), DocMsg::OnlyNegative);
        EXPECT_TRUE(m->LineEditing());
        m->CancelLine();
        EXPECT_EQ(Stock(10).toDouble(), 100);
    }
    // Nor can a posted line be changed into a positive one.
    TypeLine(*m, -1);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", 4.0).Ok());
    EXPECT_EQ(m->PostLine().Message(), DocMsg::OnlyNegative);
    m->CancelLine();
    EXPECT_EQ(Stock(10).toDouble(), 101);
    EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Item_out")").toDouble(), -1);
}

TEST_P(ReturnEditorModelTest, AMissingStockRowForANegativeDeltaIsRefusedWithThePriceInMoneyFormat)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, -5, 1234.5);
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_EQ(Stock(1234.5).toDouble(), 5);  // no row at that price: inserted with 5
    Db().Exec(R"(DELETE FROM "Stoc" WHERE "Pret_achizitie" = 1234.5)");
    const QString expected = "Nu exista stoc în gestiunea G1 pentru articolul GR.A1 cu pret de achizitie 1,234.50 lei !";
    EXPECT_EQ(TStockService::NoStockMessage({"G1", "GR", "A1", 1234.5, "", ""}), expected);
    EXPECT_EQ(m->DeleteLine(0).Message(), expected);
    EXPECT_EQ(m->Lines().size(), 1u);
    EXPECT_EQ(m->DeleteDocument().Message(), expected);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out")").toInt(), 1);
    EXPECT_FALSE(Stock(1234.5).isValid());
}

TEST_P(ReturnEditorModelTest, AShortageOnDeleteOrEditIsRefusedWithTheAvailableQuantityAndNothingChanges)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, -5, 12);
    ASSERT_TRUE(m->PostLine().Ok());
    TypeLine(*m, -1, 10);
    ASSERT_TRUE(m->PostLine().Ok());
    Db().Exec(R"(UPDATE "Stoc" SET "Cantitate" = 2 WHERE "Pret_achizitie" = 12)");  // meanwhile sold down to 2
    const QString shortage = DocMsg::StockShortage(2, "buc");
    EXPECT_EQ(shortage, "La pretul ales nu puteti lua din stoc o cantitate mai mare de 2.00 buc !");

    EXPECT_EQ(m->DeleteLine(0).Message(), shortage);
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", -1.0).Ok());  // would take 4 off a row of 2
    const TOutcome edit = m->PostLine();
    EXPECT_EQ(edit.Message(), shortage);
    EXPECT_EQ(edit.Refusal->Field, DocField::Qty);
    EXPECT_TRUE(m->LineEditing());  // left in edit
    m->CancelLine();
    // Deleting the whole document is refused too, and nothing of it moves.
    EXPECT_EQ(m->DeleteDocument().Message(), shortage);
    EXPECT_EQ(Stock(12).toDouble(), 2);
    EXPECT_EQ(Stock(10).toDouble(), 101);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out")").toInt(), 2);
    EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Item_out" WHERE "Pret_achizitie" = 12)").toDouble(), -5);
    EXPECT_TRUE(Asked.filter("La pretul ales").isEmpty());  // no question, no split

    // Taking exactly what the row holds passes and removes the row.
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", -3.0).Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_FALSE(Stock(12).isValid());
}

TEST_P(ReturnEditorModelTest, AnUntouchedNewReturnIsDroppedSilentlyOnCloseATouchedOneIsAsked)
{
    const double before = Counter();
    {
        auto m = Model();
        ASSERT_TRUE(m->NewDocument().Ok());
        ASSERT_TRUE(m->NewLine().Ok());  // an empty line in edit is no change
        ASSERT_TRUE(m->CloseQuery().Ok());
        EXPECT_TRUE(Asked.isEmpty());
        EXPECT_EQ(Counter(), before);  // the id given back
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_out")").toInt(), 0);
    }
    {
        // Touched: "Salvez documentul curent?"; Cancel drops it.
        auto m = Model();
        ASSERT_TRUE(m->NewDocument().Ok());
        ASSERT_TRUE(m->SetExplanation("retur marfa").Ok());
        Answers = {mrCancel};
        ASSERT_TRUE(m->CloseQuery().Ok());
        EXPECT_EQ(Asked.value(0), DocMsg::ConfirmSaveCurrent);
        EXPECT_EQ(Counter(), before);
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_out")").toInt(), 0);
    }
    {
        // OK saves it: an empty document cannot be saved, the window stays open.
        Asked.clear();
        auto m = Model();
        ASSERT_TRUE(m->NewDocument().Ok());
        TypeLine(*m, 2);  // typed, not posted
        Answers = {mrOk};
        EXPECT_EQ(m->CloseQuery().Message(), DocMsg::OnlyNegative);
        EXPECT_EQ(Asked.value(0), DocMsg::ConfirmSaveCurrent);
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_out")").toInt(), 1);
        // Completed, it is saved on close.
        ASSERT_TRUE(m->SetLineField("Cantitate", -2.0).Ok());
        ASSERT_TRUE(m->SetNumber(17).Ok());
        Answers = {mrOk};
        ASSERT_TRUE(m->CloseQuery().Ok());
        EXPECT_EQ(Scalar(R"(SELECT "Numar" FROM "Doc_out")").toDouble(), 17);
        EXPECT_EQ(Stock(10).toDouble(), 102);
    }
}

TEST_P(ReturnEditorModelTest, SalePriceFromTheCatalogInLeiOrAtTheRateOfItsCurrency)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    const struct {
        const char* article;
        std::optional<double> price;
        bool warned;
    } cases[] = {{"A1", 20.0, false},   // "LEI"
                 {"A2", 15.0, false},   // no currency
                 {"A3", 49.0, false},   // EUR at the rate of the document date: 10 x 4.9
                 {"A4", std::nullopt, true}};  // USD without any rate: the price is left to the user
    for (const auto& c : cases) {
        SCOPED_TRACE(c.article);
        Notes.clear();
        ASSERT_TRUE(m->NewLine().Ok());
        ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
        ASSERT_TRUE(m->SetLineField("Cod_articol", c.article).Ok());
        ASSERT_EQ(m->EditedLine().SalePrice.has_value(), c.price.has_value());
        if (c.price) {
            EXPECT_NEAR(*m->EditedLine().SalePrice, *c.price, 1e-9);
        }
        EXPECT_EQ(Notes.contains(DocMsg::NoRateForCurrency("USD")), c.warned);
        m->CancelLine();
    }
    // The rate of the chosen date when the box is ticked.
    m->SetRateDate(true, QDate(2026, 2, 1));
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
    ASSERT_TRUE(m->SetLineField("Cod_articol", "A3").Ok());
    EXPECT_NEAR(*m->EditedLine().SalePrice, 48.0, 1e-9);
    m->CancelLine();

    // An article missing from the catalog is refused and the field keeps its value.
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
    const TOutcome o = m->SetLineField("Cod_articol", "ZZ");
    EXPECT_EQ(o.Message(), "Articolul <GR.ZZ> nu exista în catalog! Apasati CTRL-ENTER pentru a introduce articolul în catalog!");
    EXPECT_EQ(m->EditedLine().Article, "");
}

TEST_P(ReturnEditorModelTest, MarkupModeTakesTheSalePriceFromThePurchasePriceWithoutAStockCheck)
{
    Settings.SalePriceFromMarkup = true;
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
    ASSERT_TRUE(m->SetLineField("Cod_articol", "A1").Ok());  // catalog price 20 is a mark-up of 20%
    EXPECT_FALSE(m->EditedLine().SalePrice.has_value());
    ASSERT_TRUE(m->SetLineField("Pret_achizitie", 7.0).Ok());  // no stock row at 7: no refusal
    EXPECT_NEAR(*m->EditedLine().SalePrice, 8.4, 1e-9);
}

TEST_P(ReturnEditorModelTest, VatIsRoundedToHundredthsAndTheDiscountChangesThePrice)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, -3);
    ASSERT_TRUE(m->SetLineField("Pret_vinzare", 3.333).Ok());
    EXPECT_DOUBLE_EQ(m->EditedLine().Vat, -1.9);  // -1.89981 rounded to hundredths
    ASSERT_TRUE(m->SetLineField("Pret_vinzare", 20.0).Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->SetNumber(1).Ok());
    m->GetHooks().AskDiscountPercent = [](double) -> std::optional<double> { return -10.0; };
    ASSERT_TRUE(m->ApplyDiscount().Ok());
    EXPECT_NEAR(*m->Lines()[0].SalePrice, 18.0, 1e-9);
    EXPECT_DOUBLE_EQ(m->Lines()[0].Vat, -10.26);  // -3 x 18 x 19%
}

TEST_P(ReturnEditorModelTest, APaidAmountAboveTheValueIsConfirmed)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->SetNumber(5).Ok());
    ASSERT_TRUE(m->SetClient("C1").Ok());
    ASSERT_TRUE(m->SetType("FCT").Ok());
    TypeLine(*m, -1);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->SetPaid(10.0).Ok());
    Answers = {mrCancel};
    const TOutcome o = m->PostHeader();
    EXPECT_FALSE(o.Ok());
    EXPECT_EQ(o.Refusal->Field, DocField::Paid);
    EXPECT_EQ(Asked.value(0), DocMsg::PaidAboveTotal(10, -23.8));
    EXPECT_TRUE(Asked.value(0).endsWith("!\r,Continuati astfel ?"));
    ASSERT_TRUE(m->PostHeader().Ok());  // OK: kept as entered
    EXPECT_EQ(m->PaidAmount(), 10.0);
}

TEST_P(ReturnEditorModelTest, SeriesRowsGoWithTheDocumentAndTheIdComesBack)
{
    const double before = Counter();
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    const double id = m->Header().Contor;
    ASSERT_TRUE(m->SetNumber(5).Ok());
    ASSERT_TRUE(m->SetType("CF").Ok());
    TypeLine(*m, -1);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    // What printing leaves behind.
    Db().Exec(R"(INSERT INTO "Cfser" ("Contor", "Serie", "Number") VALUES (?, 'CF', 3))", {id});
    Db().Exec(R"(INSERT INTO "Chser" ("Contor", "Data_platii", "Numar") VALUES (?, ?, 4))", {id, Today});
    ASSERT_TRUE(m->DeleteDocument().Ok());
    for (const char* t : {"Cfser", "Chser", "Item_out", "Doc_out"})
        EXPECT_EQ(Scalar(QString(R"(SELECT COUNT(*) FROM "%1")").arg(t)).toInt(), 0) << t;
    EXPECT_EQ(Counter(), before);
    EXPECT_EQ(Stock(10).toDouble(), 100);

    // The next return does not find rows of the deleted one under its id.
    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(m->Header().Contor, id);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Cfser" WHERE "Contor" = ?)", {id}).toInt(), 0);
}

TEST_P(ReturnEditorModelTest, ArticlesPickedTogetherAreCompletedOneAfterTheOther)
{
    H.ArticleLookup = [](const QString&, const QString&) {
        return std::vector<TArticleKey>{{"GR", "A1"}, {"GR", "A2"}, {"GR", "A3"}};
    };
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->PickArticles().Ok());
    EXPECT_EQ(m->EditedLine().Article, "A1");
    EXPECT_EQ(m->EditedLine().Warehouse, "G1");
    EXPECT_EQ(m->EditedLine().SalePrice, 20.0);
    EXPECT_EQ(m->PendingArticles(), 2);
    // Not complete: refused, and nothing is stored or moved.
    EXPECT_EQ(m->PostLine().Message(), DocMsg::LineIncomplete);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out")").toInt(), 0);
    ASSERT_TRUE(m->SetLineField("Pret_achizitie", 10.0).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", -1.0).Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    // The next one comes up in edit.
    EXPECT_TRUE(m->LineEditing());
    EXPECT_EQ(m->EditedLine().Article, "A2");
    EXPECT_EQ(m->EditedLine().SalePrice, 15.0);
    EXPECT_EQ(m->PendingArticles(), 1);
    // Cancelling drops the rest of the selection.
    m->CancelLine();
    EXPECT_EQ(m->PendingArticles(), 0);
    EXPECT_FALSE(m->LineEditing());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out")").toInt(), 1);
    EXPECT_EQ(Stock(10).toDouble(), 101);

    // The warehouse picker fills the line's warehouse.
    Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G2', 'Depozit'))");
    m->GetHooks().WarehouseLookup = [](const QString&) -> std::optional<QString> { return QString("G2"); };
    ASSERT_TRUE(m->PickWarehouse().Ok());
    EXPECT_EQ(m->EditedLine().Warehouse, "G2");
}

}  // namespace

INSTANTIATE_DB_TEST(ReturnEditorModelTest);
