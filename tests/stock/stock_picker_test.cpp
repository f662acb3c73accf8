// The stock browser window and the stock picker, offscreen.
#include "controls/db_grid.h"
#include "catalogs/catalog_pickers.h"
#include "stock/stock_browser_form.h"
#include "frame/defaults.h"
#include "frame/main_form.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"
#include "platform/core/registry.h"
#include "platform/db/database.h"
#include "platform/db/temp_table.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Fixture for the window tests. It sets up three warehouses and three articles with a little
// stock, and answers the message boxes by script, so nothing waits for a user. Pick() drives the
// modal picker; the other tests build a TStockForm directly and call its methods.
class StockPickerTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        TRegistry::SetStoreFile(WorkingDir + "registry.ini");
        RegistryProductKey = "Tulvane";
        ::PrivateDir = PrivateDir;
        // The settings are a global the form reads, so they are reset here and again in
        // TearDown(). A test that switches lots or mark-up on would otherwise affect the next one.
        CurrentSettings = TSettings{};
        // G3 gets no stock below, so it serves as the empty warehouse. Likewise the article NS is
        // in the catalog but has no stock row.
        Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES ('G1', 'Magazin'), ('G2', 'Depozit'), ('G3', 'Gol')");
        Cat("A", "X1", "Ceai", 5);
        Cat("A", "Y1", "Cafea", 8);
        Cat("B", "NS", "Fara stoc", 7);
        Stock("G1", "A", "X1", 2, 10, "L1", "AB");
        Stock("G1", "A", "Y1", 6, 2);
        Stock("G2", "A", "X1", 3, 4);
    }
    void TearDown() override
    {
        CurrentSettings = TSettings{};
        SchemaDbTest::TearDown();
    }
    void Cat(const QString& g, const QString& c, const QString& name, double sale)
    {
        Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Unitate_masura\", \"Pret_vinzare\", \"Moneda\") VALUES (?, ?, ?, 'buc', ?, 'LEI')",
                  {g, c, name, sale});
    }
    void Stock(const QString& w, const QString& g, const QString& c, double price, double qty, const QString& lot = "", const QString& agent = "")
    {
        Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\", \"Cantitate\") "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {w, g, c, price, lot, agent, qty});
    }
    // Runs the picker; `act` works on the open window and closes it.
    bool Pick(QString& w, QString& g, QString& a, QString& lot, QString& agent, double& price, double& qty,
              const std::function<void(TStockForm&)>& act)
    {
        // The picker blocks until it is closed, so the work is queued first and runs inside the
        // window's own event loop. Capturing by reference holds because Pick() does not return
        // before the window closes. `act` must close it, or the test would wait forever.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TStockForm*>(QApplication::activeModalWidget());
            if (!form) {
                ADD_FAILURE() << "no picker";
                return;
            }
            act(*form);
        });
        return SelectFromStock(nullptr, w, g, a, lot, agent, price, qty);
    }
    TScriptedAnswerer answers;
};

TEST_P(StockPickerTest, PickerReturnsTheRowPicked)
{
    // The lot and the agent go in empty and the price as -1, so the values checked after the pick
    // can only come from the chosen row.
    QString w = "G1", g = "A", a = "X1", lot, agent;
    double price = -1, qty = 0;
    ASSERT_TRUE(Pick(w, g, a, lot, agent, price, qty, [](TStockForm& f) {
        EXPECT_EQ(f.windowTitle(), "Selectie articol din stoc");
        EXPECT_TRUE(f.OKBtn->isVisibleTo(&f));
        EXPECT_EQ(f.Grid->toolTip(), "Selectati articolul si apasati butonul OK sau Enter");
        f.OKBtn->click();
    }));
    EXPECT_EQ(w, "G1");
    EXPECT_EQ(g, "A");
    EXPECT_EQ(a, "X1");
    EXPECT_EQ(lot, "L1");
    EXPECT_EQ(agent, "AB");
    EXPECT_DOUBLE_EQ(price, 2);
    EXPECT_DOUBLE_EQ(qty, 10);
}

TEST_P(StockPickerTest, PickerStartsAtTheGivenArticleAndCancelLeavesTheArguments)
{
    // The lot, the agent and the quantity are values that no stock row has. If cancelling wrote
    // the current row back, they would be replaced.
    QString w = "G1", g = "A", a = "Y1", lot = "keep", agent = "K";
    double price = 6, qty = 99;
    EXPECT_FALSE(Pick(w, g, a, lot, agent, price, qty, [](TStockForm& f) {
        EXPECT_EQ(f.Stock->FieldByName("Cod_articol").AsString(), "Y1");
        f.CancelBtn->click();
    }));
    EXPECT_EQ(w, "G1");
    EXPECT_EQ(a, "Y1");
    EXPECT_EQ(lot, "keep");
    EXPECT_EQ(agent, "K");
    EXPECT_DOUBLE_EQ(price, 6);
    EXPECT_DOUBLE_EQ(qty, 99);
}

TEST_P(StockPickerTest, AllArticlesModeReturnsTheRowsOwnWarehouseOrTheSelectedOneWithoutStock)
{
    // a row of another warehouse: its own warehouse, not the one selected at the left
    QString w = "G1", g = "A", a = "X1", lot, agent;
    // No row of X1 in G1 has the price 3; that one is in G2. It can only be reached after the box
    // for all articles is ticked.
    double price = 3, qty = 0;
    ASSERT_TRUE(Pick(w, g, a, lot, agent, price, qty, [](TStockForm& f) {
        f.AllCB->setChecked(true);
        ASSERT_TRUE(f.Stock->GotoArticle("A", "X1", 3));
        f.OKBtn->click();
    }));
    // The warehouse changes from G1 to G2, because the row's own warehouse wins over the selected
    // one. A caller has to use the returned value and not the one it passed in.
    EXPECT_EQ(w, "G2");
    EXPECT_DOUBLE_EQ(price, 3);
    EXPECT_DOUBLE_EQ(qty, 4);
    // an article without stock: the selected warehouse and the catalog sale price
    w = "G1";
    ASSERT_TRUE(Pick(w, g, a, lot, agent, price, qty, [](TStockForm& f) {
        f.AllCB->setChecked(true);
        ASSERT_TRUE(f.Stock->GotoArticle("B", "NS", -1));
        f.OKBtn->click();
    }));
    EXPECT_EQ(w, "G1");
    EXPECT_EQ(g, "B");
    EXPECT_EQ(a, "NS");
    // Without stock there is no purchase price to return, so the catalog's sale price of 7 is
    // given, with a quantity of 0.
    EXPECT_DOUBLE_EQ(price, 7);
    EXPECT_DOUBLE_EQ(qty, 0);
    EXPECT_EQ(lot, "");
}

TEST_P(StockPickerTest, AnEmptyWarehouseReturnsOnlyThroughCancel)
{
    QString w = "G3", g, a, lot, agent;
    double price = -1, qty = 0;
    EXPECT_FALSE(Pick(w, g, a, lot, agent, price, qty, [](TStockForm& f) {
        EXPECT_TRUE(f.Stock->IsEmpty());
        // OK on an empty list must not close the window, since there is no row to fill the
        // arguments from. Cancel is then the only way out, and it leaves the warehouse as it was.
        f.OKBtn->click();  // nothing to pick: stays open
        EXPECT_TRUE(f.isVisible());
        f.CancelBtn->click();
    }));
    EXPECT_EQ(w, "G3");
}

TEST_P(StockPickerTest, PriceSearchRepeatsAndBeepsWhenNothingMore)
{
    // Adds a second row at the price 2 in G1, so that the repeated search has one more row to find
    // after X1.
    Stock("G1", "A", "Y1", 2, 1);
    TStockForm f(nullptr, TStockForm::TUse::Browser, "G1", PrivateDir);
    // Fixes the order, so X1 is the first match and Y1 the second.
    f.SelectSort(ssGroup);
    f.FindPrice("abc");
    EXPECT_TRUE(answers.Saw("<abc> nu este o valoare corecta!"));
    EXPECT_EQ(f.Stock->FieldByName("Cod_articol").AsString(), "X1");  // nothing searched
    // This is the reply to the question FindPriceClick() asks. RepeatClick() asks nothing and goes
    // on with the same price from the row found last.
    answers.inputs.push_back("2");
    f.FindPriceClick();
    EXPECT_EQ(f.Stock->FieldByName("Cod_articol").AsString(), "X1");
    f.RepeatClick();
    EXPECT_EQ(f.Stock->FieldByName("Cod_articol").AsString(), "Y1");
    EXPECT_DOUBLE_EQ(f.Stock->FieldByName("Pret_achizitie").AsFloat(), 2);
    // The count is taken before the third search, so the check is on one more beep and not on how
    // many came earlier.
    const int beeps = answers.beeps;
    f.RepeatClick();
    EXPECT_EQ(answers.beeps, beeps + 1);
    EXPECT_DOUBLE_EQ(f.Stock->FieldByName("Pret_achizitie").AsFloat(), 2);  // stays
    // a new search starts again from the first row
    f.FindPrice("2");
    EXPECT_EQ(f.Stock->FieldByName("Cod_articol").AsString(), "X1");
}

TEST_P(StockPickerTest, TypeAheadSortAndSortByKeptBetweenRuns)
{
    {
        TStockForm f(nullptr, TStockForm::TUse::Browser, "G1", PrivateDir);
        EXPECT_EQ(f.SortCombo->currentIndex(), 0);
        EXPECT_FALSE(f.OKBtn->isVisibleTo(&f));
        EXPECT_FALSE(f.EditBtn->isVisibleTo(&f));
        f.SortCombo->setCurrentIndex(ssName);
        // In the name order "ce" passes "Cafea" and lands on "Ceai". The sort is changed first,
        // because the text is compared with the field of the current sort.
        f.SearchEdit->setText("ce");
        EXPECT_EQ(f.Stock->FieldByName("Denumire").AsString(), "Ceai");
        // Closing the window saves the sort and the column layout. Both are checked below, and the
        // second window then starts from them.
        f.close();
    }
    EXPECT_EQ(ReadStockSortBy(), ssName);
    EXPECT_TRUE(QFile::exists(PrivateDir + "stocksPret.cfg"));
    TStockForm again(nullptr, TStockForm::TUse::Browser, "G1", PrivateDir);
    EXPECT_EQ(again.SortCombo->currentIndex(), ssName);
    EXPECT_EQ(again.Stock->Sort(), ssName);
    // The sort is restored but not the search, so the new window stands on the first name,
    // "Cafea", and not on "Ceai".
    EXPECT_EQ(again.Stock->FieldByName("Denumire").AsString(), "Cafea");
}

// A layout file keeps the columns the grid had; the lot switch decides, after the layout is
// read, whether the lot and the agent's name show (the agent code never does).
TEST_P(StockPickerTest, LotColumnsFollowTheSettingWhateverLayoutWasSaved)
{
    auto shown = [](const TStockForm& f, const char* field) {
        // A column that is missing from the grid counts as not shown, the same as one that is
        // there but hidden.
        const int i = f.Grid->Columns().IndexOfField(field);
        return i >= 0 && f.Grid->Columns()[i].Visible();
    };
    // Saves a layout with the lots off first, so the file read next comes from a grid whose lot
    // columns were not visible.
    CurrentSettings.LotsEnabled = false;
    {
        TStockForm f(nullptr, TStockForm::TUse::Browser, "G1", PrivateDir);
        EXPECT_FALSE(shown(f, "Lot"));
        EXPECT_FALSE(shown(f, "Nume_agent"));
        f.close();
    }
    ASSERT_TRUE(QFile::exists(PrivateDir + "stocksPret.cfg"));
    CurrentSettings.LotsEnabled = true;
    for (TStockForm::TUse use : {TStockForm::TUse::Browser, TStockForm::TUse::Picker}) {
        TStockForm f(nullptr, use, "G1", PrivateDir);
        // The columns now come from the saved file and are not the grid's default ones. This
        // proves that the visible lot below is set on top of a loaded layout.
        EXPECT_FALSE(f.Grid->Columns().IsDefault());
        EXPECT_TRUE(shown(f, "Lot"));
        EXPECT_TRUE(shown(f, "Nume_agent"));
        EXPECT_FALSE(shown(f, "Agent"));
        // in its place: after the article code, as the query lists it
        EXPECT_EQ(f.Grid->Columns().IndexOfField("Lot"), f.Grid->Columns().IndexOfField("Cod_articol") + 1);
        // the other view and back (each loads its own layout)
        f.SelectView(TStockView::PerArticle);
        // Changing the view loads another layout and coming back loads the first again, so the lot
        // setting has to be applied after each load and not only when the window opens.
        f.SelectView(TStockView::PerPrice);
        EXPECT_TRUE(shown(f, "Lot"));
        EXPECT_TRUE(shown(f, "Nume_agent"));
        f.close();
    }
    // Saved with lots on, opened with them off: hidden again.
    CurrentSettings.LotsEnabled = false;
    TStockForm f(nullptr, TStockForm::TUse::Picker, "G1", PrivateDir);
    // The lot column is still in the layout, so the next check proves that it was hidden and not
    // merely absent.
    EXPECT_GE(f.Grid->Columns().IndexOfField("Lot"), 0);
    EXPECT_FALSE(shown(f, "Lot"));
    EXPECT_FALSE(shown(f, "Nume_agent"));
}

// Enter takes the current row wherever the keyboard is in the picker: the rows, the
// name search, the warehouses.
TEST_P(StockPickerTest, EnterPicksTheRowFromEveryControl)
{
    for (const char* where : {"Grid", "SearchEdit", "GestGrid"}) {
        QString w = "G1", g = "A", a = "Y1", lot, agent;
        double price = -1, qty = 0;
        EXPECT_TRUE(Pick(w, g, a, lot, agent, price, qty, [where](TStockForm& f) {
            // The casts give the three controls one common pointer type, which the conditional
            // operator needs.
            QWidget* target = QString(where) == "Grid" ? static_cast<QWidget*>(f.Grid)
                              : QString(where) == "SearchEdit" ? static_cast<QWidget*>(f.SearchEdit)
                                                               : static_cast<QWidget*>(f.GestGrid);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            // Rejecting the window when Enter did nothing lets Pick() return. Otherwise the modal
            // loop would hold the test instead of reporting the failure.
            if (f.isVisible()) {
                ADD_FAILURE() << where << ": Enter did not pick";
                f.reject();
            }
        })) << where;
        EXPECT_EQ(a, "Y1") << where;
        EXPECT_DOUBLE_EQ(qty, 2) << where;
    }
}

// The open browser follows the stock posted meanwhile on the refresh tick, on its row.
TEST_P(StockPickerTest, TheRefreshTickReadsTheStockAgainOnTheSameRow)
{
    TStockForm f(nullptr, TStockForm::TUse::Browser, "G1", PrivateDir);
    f.StartAt("A", "Y1", -1);
    ASSERT_EQ(f.Stock->FieldByName("Cod_articol").AsString(), "Y1");
    Db().Exec("UPDATE \"Stoc\" SET \"Cantitate\" = \"Cantitate\" - 1 WHERE \"Cod_gestiune\" = 'G1'");
    // The form still shows the old 2 although the database already holds 1, because it does not
    // read the stock again until the tick.
    EXPECT_DOUBLE_EQ(f.Stock->FieldByName("Cantitate").AsFloat(), 2);
    // The tick is called directly, so the test does not wait for the timer. It must refresh the
    // quantity and keep the row, as a user may be looking at it.
    f.RefreshTimerTick();
    EXPECT_EQ(f.Stock->FieldByName("Cod_articol").AsString(), "Y1");
    EXPECT_DOUBLE_EQ(f.Stock->FieldByName("Cantitate").AsFloat(), 1);
}

TEST_P(StockPickerTest, SelectingAWarehouseShowsItsStock)
{
    TStockForm f(nullptr, TStockForm::TUse::Browser, "G2", PrivateDir);
    EXPECT_EQ(f.Stock->RecordCount(), 1);
    // Moving to another row in the warehouse list is enough to switch the stock, with no further
    // call. The count goes from the one row of G2 to the two of G1.
    f.Gest->Locate("Cod", {"G1"});
    EXPECT_EQ(f.Stock->Warehouse(), "G1");
    EXPECT_EQ(f.Stock->RecordCount(), 2);
}

TEST_P(StockPickerTest, HandAddedRowsAreWrittenWhenTheButtonIsReleased)
{
    TStockForm f(nullptr, TStockForm::TUse::Picker, "G1", PrivateDir);
    ASSERT_TRUE(f.SetEditing(true));
    EXPECT_FALSE(f.OKBtn->isVisibleTo(&f));
    // Starting to edit opens a new row at once, already filled with the selected warehouse and a
    // quantity of 0. OK is hidden meanwhile, so a half-written row cannot be picked.
    ASSERT_EQ(f.Added->State(), dsInsert);
    EXPECT_EQ(f.Added->FieldByName("Cod_gestiune").AsString(), "G1");
    EXPECT_DOUBLE_EQ(f.Added->FieldByName("Cantitate").AsFloat(), 0);
    // an article missing from the catalog is named
    f.Added->FieldByName("Cod_grupa").SetAsString("Z");
    f.Added->FieldByName("Cod_articol").SetAsString("NONE");
    // The catalog is looked up as the fields are set, so the message comes before the row is
    // posted.
    EXPECT_TRUE(answers.Saw("Articolul <Z.NONE> nu exista în catalog! Apasati CTRL-ENTER pentru a introduce articolul în catalog!"));
    // incomplete: the post is refused silently and the button stays down
    EXPECT_FALSE(f.SetEditing(false));
    EXPECT_TRUE(f.Editing());
    f.Added->FieldByName("Cod_grupa").SetAsString("A");
    f.Added->FieldByName("Cod_articol").SetAsString("Y1");
    EXPECT_EQ(f.Added->FieldByName("Denumire").AsString(), "Cafea");
    EXPECT_EQ(f.Added->FieldByName("Moneda").AsString(), "LEI");
    // G1, A, Y1 at 6 is the key of a row the fixture inserted. It is accepted in the grid and left
    // out when the rows are written.
    f.Added->FieldByName("Pret_achizitie").SetAsFloat(6);  // the key of an existing row: skipped
    ASSERT_TRUE(f.Added->Post());
    ASSERT_TRUE(f.Added->Append());
    f.Added->FieldByName("Cod_grupa").SetAsString("A");
    f.Added->FieldByName("Cod_articol").SetAsString("Y1");
    f.Added->FieldByName("Pret_achizitie").SetAsFloat(7.5);
    // Releasing the button posts the row still being edited and then writes the added rows, so no
    // Post() is needed for the second one.
    ASSERT_TRUE(f.SetEditing(false));
    EXPECT_FALSE(f.Editing());
    EXPECT_TRUE(f.OKBtn->isVisibleTo(&f));
    // Three rows existed and two were added, one with a key already present, so the total is 4.
    // The row at 6 keeps its quantity of 2.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\"").toInt(), 4);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Pret_achizitie\" = 6").toDouble(), 2);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\" WHERE \"Pret_achizitie\" = 7.5 AND \"Lot\" = '' AND \"Agent\" = '' AND \"Cantitate\" = 0").toInt(), 1);
    // the new row is current and can be picked
    EXPECT_DOUBLE_EQ(f.CurrentPick()->Price, 7.5);
}

TEST_P(StockPickerTest, MarkUpModeTitlesAndValue)
{
    CurrentSettings.SalePriceFromMarkup = true;
    CurrentSettings.RoundToUnits = false;
    // With a mark-up of 20 percent, the 10 pieces of X1 bought at 5 are worth 10 x 5 x 1.20 = 60,
    // shown with two decimals. The changes are made before the window is built, so it reads them
    // when it opens.
    Db().Exec("UPDATE \"Catalog\" SET \"Pret_vinzare\" = 20 WHERE \"Cod\" = 'X1'");
    Db().Exec("UPDATE \"Stoc\" SET \"Pret_achizitie\" = 5 WHERE \"Cod_gestiune\" = 'G1' AND \"Cod_articol\" = 'X1'");
    TStockForm f(nullptr, TStockForm::TUse::Browser, "G1", PrivateDir);
    EXPECT_EQ(f.Stock->FieldByName("Pret_vinzare").DisplayLabel, "Adaos comercial");
    ASSERT_TRUE(f.Stock->GotoArticle("A", "X1", -1));
    EXPECT_EQ(f.Stock->FieldByName("VVal").DisplayText(), "60.00");
}

TEST_P(StockPickerTest, CtrlEnterOnTheCodeTakesTheArticleFromTheCatalog)
{
    QString askedGroup;
    // Puts a function in place of the catalog window, which would otherwise open and wait. It
    // notes the group it is asked for and returns A.Y1 as the article chosen.
    TArticlePickerRunner previous = SetCatLookupRunner([&](const QString& group, const QString&, std::vector<TArticleKey>& chosen) {
        askedGroup = group;
        chosen = {TArticleKey{"A", "Y1"}};
        return true;
    });
    TStockForm f(nullptr, TStockForm::TUse::Picker, "G1", PrivateDir);
    ASSERT_TRUE(f.SetEditing(true));
    f.Added->FieldByName("Cod_grupa").SetAsString("Q");
    // The lookup depends on the selected column, so the article code is made current before it is
    // called.
    f.Grid->SetSelectedField(&f.Added->FieldByName("Cod_articol"));
    f.CatalogLookup();
    // The earlier runner is put back before the checks. The replacement refers to a local variable
    // of this test and must not be called after it ends.
    SetCatLookupRunner(previous);
    EXPECT_EQ(askedGroup, "Q");
    // The chosen article replaces both parts of the key, so the group Q typed before becomes A,
    // and the name follows from the catalog.
    EXPECT_EQ(f.Added->FieldByName("Cod_grupa").AsString(), "A");
    EXPECT_EQ(f.Added->FieldByName("Cod_articol").AsString(), "Y1");
    EXPECT_EQ(f.Added->FieldByName("Denumire").AsString(), "Cafea");
}

INSTANTIATE_DB_TEST(StockPickerTest);

}  // namespace
