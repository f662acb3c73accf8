// The initial-stock window wired to its model, offscreen on both engines: a line typed in
// the grid moves the stock with its post, a refused post keeps the line, the warehouse
// list chooses the lines shown, a multiple selection inserts lines without stock.
#include "catalogs/article_catalog.h"
#include "catalogs/catalog_pickers.h"
#include "controls/program_utils.h"
#include "controls/widget_helpers.h"
#include "editors/initial_stock_form.h"
#include "frame/defaults.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace {

class IniStockFormTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('01', 'Magazin'), ('02', 'Depozit'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Cont_marfa")
                     VALUES ('GR', 'A1', 'Surub', 'buc', '371'), ('GR', 'A2', 'Piulita', 'buc', '372'))");
    }
    std::unique_ptr<TIniStockForm> open()
    {
        auto f = std::make_unique<TIniStockForm>(nullptr, Db(), settings, PrivateDir);
        f->show();
        QApplication::processEvents();
        return f;
    }
    std::optional<double> stockOf(const QString& wh, const QString& art, double price)
    {
        const QVariant v = Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_gestiune" = ? AND "Cod_articol" = ?
                                     AND "Pret_achizitie" = ?)",
                                  {wh, art, price});
        if (!v.isValid()) return std::nullopt;
        return v.toDouble();
    }
    // The lines the grid shows (the warehouse is a per-record filter).
    int shown(TTable& t)
    {
        int n = 0;
        for (t.First(); !t.Eof(); t.Next()) ++n;
        return n;
    }
    TSettings settings;
    TScriptedAnswerer answers;
};

TEST_P(IniStockFormTest, TypedLinePostsWithItsStockAndDeleteGivesItBack)
{
    auto f = open();
    ASSERT_TRUE(f->Opened());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_in" WHERE "Contor" = -1)").toInt(), 1);
    EXPECT_EQ(f->Warehouse(), "01");
    TTable& t = f->Item;
    t.Append();
    t.FieldByName("Cod_grupa").SetAsString("GR");
    t.FieldByName("Cod_articol").SetAsString("A1");
    EXPECT_EQ(t.FieldByName("Cont_marfa").AsString(), "371");
    EXPECT_EQ(t.FieldByName("Denumire").AsString(), "Surub");
    t.FieldByName("Cantitate").SetAsFloat(10);
    // without a price the post is refused and the line stays in the grid
    EXPECT_FALSE(f->PostPending());
    EXPECT_TRUE(answers.Saw("Completati toate datele articolului!"));
    EXPECT_EQ(t.State(), dsInsert);
    t.FieldByName("Pret_achizitie_lei").SetAsFloat(3);
    ASSERT_TRUE(f->PostPending());
    EXPECT_EQ(stockOf("01", "A1", 3), 10);
    EXPECT_DOUBLE_EQ(t.FieldByName("Valoare").AsFloat(), 30);

    t.Edit();
    t.FieldByName("Pret_achizitie_lei").SetAsFloat(3.5);
    ASSERT_TRUE(f->PostPending());
    EXPECT_EQ(stockOf("01", "A1", 3), std::nullopt);
    EXPECT_EQ(stockOf("01", "A1", 3.5), 10);

    // an unknown article is refused at the field
    t.Edit();
    EXPECT_THROW(t.FieldByName("Cod_articol").SetAsString("ZZ"), EAbort);
    EXPECT_TRUE(answers.Saw(
        "Articolul <GR.ZZ> nu exista în catalog! Apasati CTRL-ENTER pentru a introduce articolul în catalog!"));
    EXPECT_EQ(t.FieldByName("Cod_articol").AsString(), "A1");
    // deleted during an edit: the stored values come off
    t.FieldByName("Cantitate").SetAsFloat(99);
    t.Delete();
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc")").toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_in")").toInt(), 0);
    f->close();
    EXPECT_TRUE(QFile::exists(PrivateDir + "iniStock.cfg"));
}

// The status line says what a post did, after it did it.
TEST_P(IniStockFormTest, StatusLineAfterARefusedAndAfterADonePost)
{
    QLabel status;
    SetStatusLabel(&status);
    struct Unset {
        ~Unset() { SetStatusLabel(nullptr); }
    } unset;
    auto f = open();
    ASSERT_TRUE(f->Opened());
    TTable& t = f->Item;
    t.Append();
    t.FieldByName("Cod_grupa").SetAsString("GR");
    t.FieldByName("Cod_articol").SetAsString("A1");
    t.FieldByName("Cantitate").SetAsFloat(10);
    status.setText("...");
    EXPECT_FALSE(f->PostPending());  // no price
    EXPECT_TRUE(answers.Saw("Completati toate datele articolului!"));
    EXPECT_NE(status.text(), IniStockMsg::Updating);
    EXPECT_NE(status.text(), IniStockMsg::Done);
    EXPECT_EQ(stockOf("01", "A1", 3), std::nullopt);
    t.FieldByName("Pret_achizitie_lei").SetAsFloat(3);
    ASSERT_TRUE(f->PostPending());
    EXPECT_EQ(status.text(), IniStockMsg::Done);
    EXPECT_EQ(stockOf("01", "A1", 3), 10);
    f->close();
}

TEST_P(IniStockFormTest, WarehouseListAndSelectionInsertion)
{
    auto f = open();
    ASSERT_TRUE(f->Opened());
    f->InsertArticles({{"GR", "A1"}, {"GR", "A2"}});
    EXPECT_EQ(f->Item.FieldByName("Cod_articol").AsString(), "A1");  // the first inserted line
    EXPECT_EQ(shown(f->Item), 2);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc")").toInt(), 0);
    f->SelectWarehouse("02");
    EXPECT_EQ(shown(f->Item), 0);
    f->Item.Append();
    f->Item.FieldByName("Cod_grupa").SetAsString("GR");
    f->Item.FieldByName("Cod_articol").SetAsString("A2");
    f->Item.FieldByName("Cantitate").SetAsFloat(4);
    f->Item.FieldByName("Pret_achizitie_lei").SetAsFloat(2);
    ASSERT_TRUE(f->PostPending());
    EXPECT_EQ(f->Item.FieldByName("Contor_secundar").AsFloat(), 3);  // numbers run over warehouses
    EXPECT_EQ(stockOf("02", "A2", 2), 4);
    f->SelectWarehouse("01");
    EXPECT_EQ(shown(f->Item), 2);
}

// "Data:" shows the date stored, and nothing while none is; a typed date is stored, an
// unreadable one refused and kept for correcting.
TEST_P(IniStockFormTest, TheDateShownIsTheDateStored)
{
    auto f = open();
    ASSERT_TRUE(f->Opened());
    EXPECT_EQ(f->DateEdit->text(), "");
    const QVariant none = Scalar(R"(SELECT "Data" FROM "Doc_in" WHERE "Contor" = -1)");
    EXPECT_TRUE(!none.isValid() || none.isNull());
    ASSERT_TRUE(ShowActive(f.get()));
    f->DateEdit->setFocus();
    QTest::keyClicks(f->DateEdit, "1312x026");
    QTest::keyClick(f->DateEdit, Qt::Key_Tab);
    EXPECT_TRUE(answers.Saw("'1312x026' nu este o data valida pentru campul Data"));
    EXPECT_EQ(f->DateEdit->text(), "1312x026");
    f->DateEdit->setFocus();
    f->DateEdit->selectAll();
    QTest::keyClicks(f->DateEdit, "01032026");
    QTest::keyClick(f->DateEdit, Qt::Key_Tab);
    EXPECT_EQ(Scalar(R"(SELECT "Data" FROM "Doc_in" WHERE "Contor" = -1)").toDate(), QDate(2026, 3, 1));
    f->close();
    auto again = open();
    EXPECT_EQ(again->DateEdit->text(), DateToStr(QDate(2026, 3, 1)));
}

// By keys in the grid: Esc drops a row being typed (also the only row, leaving the grid
// empty and nothing added in its place); Down starts a row, a line is typed and posted by
// Enter through its columns; the empty row the grid then adds does not keep the window from
// closing.
TEST_P(IniStockFormTest, ByKeysALineIsTypedARowDroppedAndTheWindowCloses)
{
    auto f = open();
    ASSERT_TRUE(f->Opened());
    f->resize(900, 480);
    ASSERT_TRUE(ShowActive(f.get()));
    f->Grid->setFocus();
    auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    auto type = [&](const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        key(Qt::Key_Return);
    };
    key(Qt::Key_Down);
    ASSERT_EQ(f->Item.State(), dsInsert);
    QTest::keyClicks(QApplication::focusWidget(), "GR");
    key(Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_EQ(f->Item.State(), dsBrowse);
    EXPECT_TRUE(f->Item.IsEmpty());
    EXPECT_TRUE(f->Grid->hasFocus());

    key(Qt::Key_Down);
    ASSERT_EQ(f->Item.State(), dsInsert);
    type("GR");
    type("A1");
    key(Qt::Key_Return);  // the name, read-only
    type("10");
    key(Qt::Key_Return);  // the unit
    type("3");
    for (int i = 0; i < 4; ++i) key(Qt::Key_Return);  // through the last column: posted
    EXPECT_EQ(stockOf("01", "A1", 3), 10);
    EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join("|").toStdString();
    // The grid went on to a new row; typed into, it is dropped by Esc.
    ASSERT_EQ(f->Item.State(), dsInsert);
    QTest::keyClicks(QApplication::focusWidget(), "GR");
    key(Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_EQ(f->Item.State(), dsBrowse);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_in")").toInt(), 1);
    // The grid adds an empty row below the last: closing drops it.
    key(Qt::Key_Down);
    ASSERT_EQ(f->Item.State(), dsInsert);
    EXPECT_TRUE(f->close());
    EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join("|").toStdString();
}

}  // namespace

INSTANTIATE_DB_TEST(IniStockFormTest);
