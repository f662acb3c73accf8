// The purchase orders window's model and the open order lines on both engines: what the
// window's actions do to the orders and the order stock, the five sort orders and
// `ComSortBy`, the cancelled quantity typed into its own row, and the picker's answer
// feeding a receipt line.
#include "documents/open_orders.h"
#include "documents/doc_checks.h"
#include "documents/order_editor_model.h"
#include "documents/receipt_editor_model.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/registry.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

namespace {

// Gives each test two suppliers, two agents and four articles, and replaces the window's dialogs
// with hooks. Every question and notice is recorded in Asked, and questions are answered from
// Answers. Models made by Model() work on the same database, so a test can save with one and check
// with another.
class OrderEditorModelTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the inserts below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        // Keeps the stored sort choice in a file under the test's working directory.
        TRegistry::SetStoreFile(WorkingDir + "registry.ini");
        Settings.OrdersEnabled = true;
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F1', 'Furnizor unu'))");
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F2', 'Furnizor doi'))");
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name") VALUES ('AB', 'Ana Bog'))");
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name") VALUES ('CD', 'Cornel Dan'))");
        const struct {
            const char* code;
            const char* name;
        } arts[] = {{"A1", "Surub"}, {"A2", "Piulita"}, {"A3", "Saiba"}, {"B1", "Cui"}};
        // Articles starting with B go to group GB and the others to GR. TypeLine applies the same
        // rule, so a test names only the article.
        for (const auto& a : arts)
            Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Pret_vinzare")
                         VALUES (?, ?, ?, 'buc', 2))",
                      {QString(a.code).startsWith('B') ? "GB" : "GR", a.code, a.name});
        // Answers are used up from the front, and once none is left every question gets mrOk. A
        // test therefore queues only the answers that matter, such as one mrCancel followed by the
        // default OK.
        H.Ask = [this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            Asked << text;
            if (!Answers.empty()) {
                const int a = Answers.front();
                Answers.erase(Answers.begin());
                return a;
            }
            return int(mrOk);
        };
        H.Notify = [this](const QString& text, TMsgDlgType) { Asked << text; };
        H.Beep = [] {};
    }
    std::unique_ptr<TOrderEditorModel> Model()
    {
        return std::make_unique<TOrderEditorModel>(Db(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today, H);
    }
    // Fills a new line and leaves it in edit; the caller posts it, or checks that posting is
    // refused. The quantity is a QVariant so that a test can pass text as typed, such as "2,5", as
    // well as a number.
    void TypeLine(TOrderEditorModel& m, const QString& art, const QVariant& qty, const QString& agent = {})
    {
        ASSERT_TRUE(m.NewLine().Ok());
        ASSERT_TRUE(m.SetLineField("Cod_grupa", art.startsWith('B') ? "GB" : "GR").Ok());
        ASSERT_TRUE(m.SetLineField("Cod_articol", art).Ok());
        ASSERT_TRUE(m.SetLineField("Cantitate_solicitata", qty).Ok());
        if (!agent.isEmpty()) ASSERT_TRUE(m.SetLineField("Cod_Agent", agent).Ok());
    }
    // The ordered quantity held in the order stock for one line's key. It returns nullopt when
    // there is no row, so a row that has gone is not mistaken for one with quantity zero.
    std::optional<double> Asked_(double contor, const QString& art, const QString& agent)
    {
        const QVariant v = Scalar(R"(SELECT "Cant_solicitata" FROM "Stoc_Com" WHERE "Contor" = ? AND "Cod_articol" = ?
                                     AND "Cod_agent" = ?)",
                                  {contor, art, agent});
        if (!v.isValid()) return std::nullopt;
        return v.toDouble();
    }
    // An order of F1 with the given lines (article, quantity, agent), saved.
    double Order(const std::vector<std::tuple<QString, double, QString>>& lines, const QString& supplier = "F1",
                 double number = 0)
    {
        // The checks in this method are EXPECT and not ASSERT because it returns a value, and a
        // fatal assertion can only be used in a void function.
        auto m = Model();
        EXPECT_TRUE(m->NewDocument().Ok());
        EXPECT_TRUE(m->SetSupplier(supplier).Ok());
        // Zero means that the order keeps the number the model gave it.
        if (number) EXPECT_TRUE(m->SetNumber(number).Ok());
        for (const auto& [art, qty, agent] : lines) {
            TypeLine(*m, art, qty, agent);
            EXPECT_TRUE(m->PostLine().Ok());
        }
        EXPECT_TRUE(m->PostHeader().Ok());
        return m->CurrentContor();
    }

    TSettings Settings;
    QDate Today{2026, 3, 10};
    TOrderEditorModel::Hooks H;
    // Texts of the questions and notices, in the order they came. The similarly named Asked_ reads
    // the order stock instead.
    QStringList Asked;
    std::vector<int> Answers;
};

TEST_P(OrderEditorModelTest, NewOrderDateAgentAndTypedQuantities)
{
    auto m = Model();
    ASSERT_TRUE(m->Open().Ok());  // no order yet: a new one
    EXPECT_TRUE(m->IsNewDocument());
    EXPECT_EQ(m->Header().Date, Today);
    EXPECT_EQ(m->CurrentContor(), 1);
    // the supplier comes first
    TypeLine(*m, "A1", "2,5", "CD");
    // The refusal leaves the typed line in edit: once the supplier is set, the same line is posted
    // below without being typed again. An unknown supplier code is refused with the same message.
    EXPECT_EQ(m->PostLine().Message(), OrderMsg::SupplierFirst);
    EXPECT_EQ(m->SetSupplier("ZZ").Message(), OrderMsg::SupplierFirst);
    ASSERT_TRUE(m->SetSupplier("F1").Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    // The comma in the typed "2,5" is read as the decimal sign.
    EXPECT_EQ(m->Lines().at(0).Qty, 2.5);
    EXPECT_EQ(Asked_(1, "A1", "CD"), 2.5);
    // the agent stays for the next line; bad quantities are refused and nothing is written
    ASSERT_TRUE(m->NewLine().Ok());
    EXPECT_EQ(m->EditedLine().Agent, "CD");
    // Text, a negative number, two separators and an empty value. All four rounds retype the same
    // open line, since a refused post does not close it.
    for (const QVariant& bad : {QVariant("abc"), QVariant("-1"), QVariant("2.5,1"), QVariant()}) {
        ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
        ASSERT_TRUE(m->SetLineField("Cod_articol", "A2").Ok());
        ASSERT_TRUE(m->SetLineField("Cantitate_solicitata", bad).Ok());
        EXPECT_EQ(m->PostLine().Message(), OrderMsg::LineIncomplete) << bad.toString().toStdString();
    }
    m->CancelLine();
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_Com")").toInt(), 1);
    // the date of the saved order is the next order's date
    ASSERT_TRUE(m->SetDate({2026, 3, 2}).Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(m->Header().Date, QDate(2026, 3, 2));
    // The new order has no lines. When its date is emptied as well, the message changes to the
    // missing date, so the date is checked before the lines.
    EXPECT_EQ(m->PostHeader().Message(), OrderMsg::NoLines);
    ASSERT_TRUE(m->SetDate({}).Ok());
    EXPECT_EQ(m->PostHeader().Message(), OrderMsg::DateMissing);
}

// Closing on a new order without lines: while it is the only order on file it goes, once
// "Sterg documentul curent?" is answered OK (its id given back); with another order on
// file it is saved, so its check speaks and the window stays open.
TEST_P(OrderEditorModelTest, ClosingOnANewOrderWithoutLines)
{
    // `said` is the exact list of questions expected, and `ordersLeft` counts the rows of Doc_Com
    // after the close, including the order being closed if it stays.
    const struct {
        const char* what;
        bool otherOrder;
        int answer;
        bool closes;
        QStringList said;
        int ordersLeft;
    } cases[] = {
        {"the only order, OK", false, mrOk, true, {DocMsg::ConfirmDelete}, 0},
        {"the only order, Cancel", false, mrCancel, false, {DocMsg::ConfirmDelete}, 1},
        {"another order on file", true, mrOk, false, {}, 2},
    };
    for (const auto& c : cases) {
        // Each case starts with no orders and the counter at zero; otherwise an order left by the
        // case before would count as the other order on file.
        Db().Exec(R"(DELETE FROM "Item_Com")");
        Db().Exec(R"(DELETE FROM "Stoc_Com")");
        Db().Exec(R"(DELETE FROM "Doc_Com")");
        Db().Exec(R"(UPDATE "Counter" SET "NewCounterCom" = 0)");
        auto m = Model();
        if (c.otherOrder) {
            ASSERT_TRUE(m->NewDocument().Ok());
            ASSERT_TRUE(m->SetSupplier("F1").Ok());
            TypeLine(*m, "A1", 1);
            ASSERT_TRUE(m->PostLine().Ok());
            ASSERT_TRUE(m->PostHeader().Ok());
        }
        ASSERT_TRUE(m->NewDocument().Ok()) << c.what;
        // The supplier and the explanation are filled in to show that a typed header does not save
        // an order without lines from being deleted.
        ASSERT_TRUE(m->SetSupplier("F2").Ok());
        ASSERT_TRUE(m->SetExplanation("de pastrat").Ok());
        Asked.clear();
        // With another order on file no question is expected, so this answer stays unused;
        // assigning the whole list drops it before the next case.
        Answers = {c.answer};
        const TOutcome o = m->CloseQuery();
        EXPECT_EQ(o.Ok(), c.closes) << c.what;
        EXPECT_EQ(Asked, c.said) << c.what;
        if (c.otherOrder) EXPECT_EQ(o.Message(), OrderMsg::NoLines) << c.what;
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_Com")").toInt(), c.ordersLeft) << c.what;
        // The order had taken id 1, so a counter back at 0 means that the next order gets 1 again.
        if (c.closes) EXPECT_EQ(Scalar(R"(SELECT "NewCounterCom" FROM "Counter")").toDouble(), 0) << c.what;
    }
}

TEST_P(OrderEditorModelTest, SeveralArticlesAreInsertedAsLines)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->SetSupplier("F1").Ok());
    TypeLine(*m, "A1", 4, "CD");
    ASSERT_TRUE(m->PostLine().Ok());
    QStringList status;
    m->GetHooks().Status = [&](const QString& t) { status << t; };
    // Stands in for the catalogue window, with two articles chosen.
    m->GetHooks().CatLookup = [](const QString&, const QString&) {
        return std::optional(std::vector<TArticleKey>{{"GR", "A3"}, {"GB", "B1"}});
    };
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->PickArticle().Ok());
    // A1 plus the two picked articles: the line opened by NewLine takes part in the insertion and
    // leaves no empty line behind.
    ASSERT_EQ(m->LineCount(), 3);
    EXPECT_EQ(m->Lines()[1].Article, "A3");
    EXPECT_EQ(m->Lines()[2].Article, "B1");
    // ContorSec counts from 1 while the index counts from 0, so the third line has 3 at index 2.
    EXPECT_EQ(m->Lines()[2].ContorSec, 3);
    EXPECT_EQ(m->Lines()[2].Agent, "CD");
    // The current row is the first of the inserted lines, A3, and not the last.
    EXPECT_EQ(m->CurrentRow(), 1);
    EXPECT_EQ(status, (QStringList{"Inserez articolele selectate...", " OK."}));
    // The inserted lines were never given a quantity or an agent: they get 1 and the agent of the
    // line before.
    EXPECT_EQ(Asked_(m->CurrentContor(), "B1", "CD"), 1.0);
    // one article fills the line in edit
    m->GetHooks().CatLookup = [](const QString&, const QString&) {
        return std::optional(std::vector<TArticleKey>{{"GR", "A2"}});
    };
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    ASSERT_TRUE(m->PickArticle().Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    // Changing the article of a posted line has to move its order stock: the row of A1 disappears
    // and A2 takes over the quantity of 4.
    EXPECT_FALSE(Asked_(m->CurrentContor(), "A1", "CD").has_value());
    EXPECT_EQ(Asked_(m->CurrentContor(), "A2", "CD"), 4.0);
}

TEST_P(OrderEditorModelTest, DeletingAfterAReceiptIsRefusedAndCancellingGivesTheIdBack)
{
    const double c = Order({{"A1", 10, "AB"}, {"A2", 2, "AB"}});
    // One of the two A2 ordered has arrived, which is what blocks the deletion and the lowering
    // that follow.
    ASSERT_TRUE(TOrderStock(Db(), Settings.StockEpsilon).Receive({c, "GR", "A2", "AB"}, 1, "x", "y").Ok());
    auto m = Model();
    ASSERT_TRUE(m->Open().Ok());
    EXPECT_EQ(m->CurrentContor(), c);
    EXPECT_EQ(m->Position(), 1);
    EXPECT_EQ(m->DocumentCount(), 1);
    // The refusal covers the whole order. Nothing of A1 has arrived, yet its line and its stock of
    // 10 must stay too, so a deletion that fails on A2 may not leave A1 removed.
    EXPECT_EQ(m->DeleteDocument().Message(), OrderStockMsg::Negative);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_Com")").toInt(), 2);
    EXPECT_EQ(Asked_(c, "A1", "AB"), 10.0);
    // lowering below what arrived: refused, the edit stays open
    ASSERT_TRUE(m->BeginLineEdit(1).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate_solicitata", 0.5).Ok());
    EXPECT_EQ(m->PostLine().Message(), OrderStockMsg::Negative);
    EXPECT_TRUE(m->LineEditing());
    m->CancelLine();
    // a new order cancelled: asked, deleted, its id given back
    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(m->CurrentContor(), c + 1);
    // Only the first CancelHeader gets this answer and keeps the order; the second finds the list
    // empty and gets OK.
    Answers = {mrCancel};
    EXPECT_FALSE(m->CancelHeader().Ok());
    EXPECT_EQ(m->CurrentContor(), c + 1);
    ASSERT_TRUE(m->CancelHeader().Ok());
    // One question came from DeleteDocument, which was confirmed and then refused by the stock,
    // and two came from the calls to CancelHeader.
    EXPECT_EQ(Asked.count(DocMsg::ConfirmDelete), 3);
    EXPECT_EQ(m->CurrentContor(), c);
    // With the counter back at c, the next order takes c + 1 again.
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterCom" FROM "Counter")").toDouble(), c);
}

TEST_P(OrderEditorModelTest, ChangingTheSupplierCarriesTheOrderStock)
{
    const double c = Order({{"A1", 3, "AB"}});
    auto m = Model();
    ASSERT_TRUE(m->Load(c).Ok());
    // PostHeader is not called afterwards: the order and its stock rows must both carry F2 as soon
    // as the supplier is set. If the stock kept F1, the open lines would be listed under the wrong
    // supplier.
    ASSERT_TRUE(m->SetSupplier("F2").Ok());
    EXPECT_EQ(Scalar(R"(SELECT "Cod_furnizor" FROM "Stoc_Com")").toString(), "F2");
    EXPECT_EQ(Scalar(R"(SELECT "Cod_Furnizor" FROM "Doc_Com")").toString(), "F2");
    EXPECT_EQ(ReadOpenOrderLines(Db(), Settings.StockEpsilon, "F2", 0).size(), 1u);
    EXPECT_TRUE(ReadOpenOrderLines(Db(), Settings.StockEpsilon, "F1", 0).empty());
}

TEST_P(OrderEditorModelTest, OpenLinesSortsAndSortChoiceKept)
{
    // The printed numbers, 20 and 10, run against the ids, so sorting by id and sorting by number
    // give different results.
    const double first = Order({{"B1", 1, "CD"}, {"A2", 2, "AB"}}, "F1", 20);
    const double second = Order({{"A3", 3, "AB"}, {"A1", 4, "CD"}}, "F1", 10);
    Order({{"A1", 9, "AB"}}, "F2");
    // a row that differs from its cancelled part by a crumb is not open
    Db().Exec(R"(UPDATE "Stoc_Com" SET "Cant_anulata" = 1 - 0.000000001 WHERE "Cod_articol" = 'B1')");
    using K = std::pair<double, QString>;
    // Reduces the open lines to order id and article. B1 is missing from every list below because
    // 1 - (1 - 0.000000001) leaves less than the stock epsilon.
    auto keys = [&](int sort) {
        std::vector<K> v;
        for (const TOpenOrderLine& r : ReadOpenOrderLines(Db(), Settings.StockEpsilon, "F1", sort))
            v.push_back({r.Key.Order, r.Key.Article});
        return v;
    };
    // With B1 gone all lines are in group GR, so this shows the order inside one group: the
    // earlier order first, then A1 before A3.
    EXPECT_EQ(keys(osGroup), (std::vector<K>{{first, "A2"}, {second, "A1"}, {second, "A3"}}));
    EXPECT_EQ(keys(osArticle), (std::vector<K>{{second, "A1"}, {first, "A2"}, {second, "A3"}}));
    // By name the lines run Piulita, Saiba, Surub, which is A2, A3, A1.
    EXPECT_EQ(keys(osName), (std::vector<K>{{first, "A2"}, {second, "A3"}, {second, "A1"}}));
    // Agent AB has A2 and A3, and CD has A1.
    EXPECT_EQ(keys(osAgent), (std::vector<K>{{first, "A2"}, {second, "A3"}, {second, "A1"}}));
    // by the order's id, not its printed number
    EXPECT_EQ(keys(osOrder), (std::vector<K>{{first, "A2"}, {second, "A1"}, {second, "A3"}}));
    const auto rows = ReadOpenOrderLines(Db(), Settings.StockEpsilon, "F1", osName);
    EXPECT_EQ(rows[0].AgentName, "Ana Bog");
    // The text shown uses the printed number 20, not the order's id.
    EXPECT_EQ(rows[0].OrderText(), "20/" + DateToStr(Today));
    // The rows are sorted by name here: "Sa" finds Saiba at 1, and "Zz", which lies after every
    // name, gives the last row, 2, rather than a "not found" value.
    EXPECT_EQ(FindOrderLineByName(rows, "Sa"), 1);
    EXPECT_EQ(FindOrderLineByName(rows, "Zz"), 2);
    // the choice is kept
    EXPECT_EQ(ReadOrderSortBy(), 0);
    WriteOrderSortBy(osOrder);
    EXPECT_EQ(ReadOrderSortBy(), int(osOrder));
    // The sort orders run from 0 to 4. A value outside them reads back as 0, and the osOrder kept
    // before does not come back.
    WriteOrderSortBy(9);
    EXPECT_EQ(ReadOrderSortBy(), 0);
    const QStringList captions{OrderSortCaption(0), OrderSortCaption(1), OrderSortCaption(2), OrderSortCaption(3),
                               OrderSortCaption(4)};
    EXPECT_EQ(captions, (QStringList{"Grupa", "Articol", "Denumire", "Agent", "Comanda"}));
}

TEST_P(OrderEditorModelTest, CancelledQuantityBelongsToItsRow)
{
    Order({{"A1", 10, "AB"}, {"A2", 4, "AB"}});
    // Sorting by article puts A1 in row 0 and A2 in row 1, which the steps below rely on.
    TOpenOrdersModel m(Db(), Settings.StockEpsilon, osArticle);
    m.SetSupplier("F1");
    ASSERT_EQ(m.Rows().size(), 2u);
    ASSERT_TRUE(m.BeginEdit().Ok());  // on A1
    // "10,5" is a proper number but more than the 10 ordered. The last text must be refused as a
    // quantity like the others and never reach the database as a statement. The edit stays open
    // through all the refusals, so the valid "2,5" is accepted without a new BeginEdit.
    for (const QString& bad : {"abc", "-1", "10,5", "1'; DELETE FROM \"Stoc_Com\" --"})
        EXPECT_EQ(m.SetCancelledText(bad).Message(), OrderStockMsg::CancelledOutOfRange) << bad.toStdString();
    ASSERT_TRUE(m.SetCancelledText("2,5").Ok());
    // moving on ends the edit: what is typed next does not reach the first row
    m.SetCurrent(1);
    EXPECT_FALSE(m.Editing());
    EXPECT_FALSE(m.SetCancelledText("3").Ok());
    ASSERT_TRUE(m.BeginEdit().Ok());
    // Cancelling exactly what was ordered is allowed; 4 - 4 leaves nothing expected, and the row
    // drops out of the list at the reload.
    ASSERT_TRUE(m.SetCancelledText("4").Ok());  // all of A2: no longer open
    m.EndEdit();
    m.Reload();
    EXPECT_EQ(Scalar(R"(SELECT "Cant_anulata" FROM "Stoc_Com" WHERE "Cod_articol" = 'A1')").toDouble(), 2.5);
    EXPECT_EQ(Scalar(R"(SELECT "Cant_anulata" FROM "Stoc_Com" WHERE "Cod_articol" = 'A2')").toDouble(), 4);
    ASSERT_EQ(m.Rows().size(), 1u);
    // the picker answers what is still expected
    const auto pick = m.Pick();
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->Article, "A1");
    // 10 ordered less 2.5 cancelled.
    EXPECT_EQ(pick->OpenQty, 7.5);
}

TEST_P(OrderEditorModelTest, ThePickersAnswerFeedsAReceiptLine)
{
    const double c = Order({{"A2", 8, "CD"}});
    // Leaves 8 - 3 = 5 open, so a receipt line filled with 8 would show that the cancelled part
    // was ignored.
    TOrderStock(Db(), Settings.StockEpsilon).SetCancelled({c, "GR", "A2", "CD"}, 3);
    TReceiptEditorModel::Hooks rh;
    rh.Ask = [](const QString&, TMsgDlgType, TMsgDlgButtons) { return int(mrOk); };
    // Plays the picker window: it opens the supplier's open lines and answers with the current
    // one. It ignores the other two arguments, which is enough because only one line is open.
    rh.SelectOrderLine = [&](const QString& supplier, const QString&, const QString&) {
        TOpenOrdersModel picker(Db(), Settings.StockEpsilon);
        picker.SetSupplier(supplier);
        return picker.Pick();
    };
    TReceiptEditorModel r(Db(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today, rh);
    ASSERT_TRUE(r.NewDocument().Ok());
    ASSERT_TRUE(r.SetSupplier("F1").Ok());
    ASSERT_TRUE(r.NewLine().Ok());
    ASSERT_TRUE(r.PickOrder().Ok());
    // The picked answer must carry the order and the agent as well as the quantity, as they are
    // part of the key by which the receipt finds its order stock row.
    EXPECT_EQ(r.EditedLine().OrderContor, c);
    EXPECT_EQ(r.EditedLine().Agent, "CD");
    EXPECT_EQ(r.EditedLine().Qty, 5.0);
    ASSERT_TRUE(r.SetLineField("Pret_achizitie_lei", 3).Ok());
    ASSERT_TRUE(r.PostLine().Ok());
    // the open part is received: the row goes, nothing left to pick
    EXPECT_FALSE(Scalar(R"(SELECT 1 FROM "Stoc_Com")").isValid());
    // A new model reads the table afresh. With no rows left, Pick has to answer with an empty
    // value.
    TOpenOrdersModel after(Db(), Settings.StockEpsilon);
    after.SetSupplier("F1");
    EXPECT_FALSE(after.Pick().has_value());
}

INSTANTIATE_DB_TEST(OrderEditorModelTest);

}  // namespace
