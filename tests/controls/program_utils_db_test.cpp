/*
 * Checks, over two connections to one database, that RefreshDataSet brings a change saved
 * elsewhere into a browsing table, but does nothing to a row being inserted or to a closed table.
 */
#include "controls/program_utils.h"
#include "support/db_test.h"

class RefreshDataSetTest : public DbTest {};

TEST_P(RefreshDataSetTest, BrowsingSeesOtherSavesInsertIsLeftAlone)
{
    MakeTable("Gest", "Cod A4, Denumire A30", "Cod");
    Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)", {"01", "Depozit"});
    TTable t;
    t.TableName = "Gest";
    t.Open();
    TDatabase& other = OtherConnection();
    other.Exec("UPDATE \"Gest\" SET \"Denumire\" = ? WHERE \"Cod\" = ?", {"Sala mare", "01"});
    EXPECT_EQ(PrepareTableRefresh(t), 0);
    RefreshDataSet(t);
    EXPECT_EQ(t.FieldByName("Denumire").AsString(), "Sala mare");

    // The new row exists only in the edit buffer, so a reload at this point would lose the typed
    // 02.
    t.Insert();
    t.FieldByName("Cod").SetAsString("02");
    RefreshDataSet(t);
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_EQ(t.FieldByName("Cod").AsString(), "02");
    t.Cancel();
    t.Close();
    RefreshDataSet(t);  // closed: nothing happens
}

INSTANTIATE_DB_TEST(RefreshDataSetTest);
