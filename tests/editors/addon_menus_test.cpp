// The document windows hand their header and lines tables to the add-on modules as they
// are made, merge the menus the modules answer, and keep the header table on the shown
// document.
#include "editors/issue_editor.h"
#include "editors/receipt_editor.h"
#include "editors/return_editor.h"
#include "frame/addons.h"
#include "platform/core/messages.h"
#include "platform/db/dataset.h"
#include "support/schema_db_test.h"
#include "support/temp_dir.h"

#include <QMenuBar>

namespace {

// Lists only the top-level entries of the bar, in their order; items inside the menus are not
// looked at.
QStringList captions(const QMenuBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions()) out << a->text();
    return out;
}

// The cast crosses from the module's interface to its QObject side, through which the tests read
// what the module recorded as properties. It relies on SetUp having checked that one module is
// loaded.
QObject* module() { return dynamic_cast<QObject*>(AddOns().Items().at(0)->Module()); }

// Both tables are cast to TDataSet* before becoming integers, because a base-class pointer may
// hold a different address from the derived one. Header comes first, then lines, the order
// expected of the module's "DocTables".
QVariantList tablesOf(const TDocumentWindow& w)
{
    return {quintptr(static_cast<TDataSet*>(w.HeaderTable())), quintptr(static_cast<TDataSet*>(w.LinesTable()))};
}

class AddOnMenusTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The list must be written before LoadFromRegistry reads it.
        ASSERT_TRUE(WriteAddOnList({{"Modul exemplu", SAMPLE_ADDON}}));
        AddOns().LoadFromRegistry();
        ASSERT_EQ(AddOns().Items().size(), 1u);
    }
    void TearDown() override
    {
        // Empties the add-on list while the test database is still set up, and leaves nothing
        // loaded for the next test.
        AddOns().Clear();
        SchemaDbTest::TearDown();
    }
    TestDir Dir;  // the module list lives here, not in the machine's settings
    TScriptedAnswerer Answers;
    TSettings Settings;
    QDate Today{2026, 3, 10};
};

TEST_P(AddOnMenusTest, TheReceiptWindowGivesItsTablesAndTakesTheModulesMenu)
{
    // The document is stored before the window is made, so the window has one to open on.
    Db().Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Tip", "Numar") VALUES (7, ?, 'FCT', 7))",
              {Today});
    TDocInForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    EXPECT_TRUE(module()->property("Calls").toStringList().contains("DocInForm"));
    ASSERT_NE(form.HeaderTable(), nullptr);
    EXPECT_EQ(form.HeaderTable()->TableName, "Doc_in");
    EXPECT_EQ(module()->property("DocTables").toList(), tablesOf(form));
    EXPECT_TRUE(captions(form.findChild<QMenuBar*>()).contains("Modul receptie"));
    // The header table stands on the document the window shows.
    ASSERT_TRUE(form.Model().HasDocument());
    EXPECT_EQ(form.HeaderTable()->RecordCount(), 1);
    EXPECT_EQ(form.HeaderTable()->FieldByName("Contor").AsFloat(), form.Model().CurrentContor());
}

TEST_P(AddOnMenusTest, TheIssueAndReturnWindowsGiveTheirHeaderTableToo)
{
    {
        TDocOutForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
        ASSERT_NE(form.HeaderTable(), nullptr);
        EXPECT_EQ(form.HeaderTable()->TableName, "Doc_out");
        EXPECT_EQ(module()->property("DocTables").toList(), tablesOf(form));
        EXPECT_TRUE(captions(form.findChild<QMenuBar*>()).contains("Modul document"));
    }
    TReturForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    ASSERT_NE(form.HeaderTable(), nullptr);
    EXPECT_EQ(module()->property("DocTables").toList(), tablesOf(form));
    // The return window also announces itself as "DocOutForm", so the two calls are one from each
    // window made in this test.
    EXPECT_EQ(module()->property("Calls").toStringList().count("DocOutForm"), 2);
}

}  // namespace

INSTANTIATE_DB_TEST(AddOnMenusTest);
