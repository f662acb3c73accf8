// The initial-stock window wired to its model, offscreen on both engines: a line typed in
// the grid moves the stock with its post, a refused post keeps the line, the warehouse
// list chooses the lines shown, a multiple selection inserts lines without stock.
#include "catalogs/article_catalog.h"
#include "catalogs/catalog_pickers.h"
#include "controls/program_utils.h"
#include "editors/initial_stock_form.h"
#include "frame/defaults.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>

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

}  // namespace

INSTANTIATE_DB_TEST(IniStockFormTest);
