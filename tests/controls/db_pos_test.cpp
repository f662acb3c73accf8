/*
 * Puts a TDBPos gauge on a data source and takes its table from closed to empty to four rows,
 * checking that text and percentage follow the current record.
 */
#include "controls/db_pos.h"
#include "support/db_test.h"

class DBPosTest : public DbTest {};

TEST_P(DBPosTest, FollowsTheCurrentRecord)
{
    MakeTable("Gest", "Cod A4, Denumire A30", "Cod");
    TTable t;
    t.TableName = "Gest";
    TDataSource src(&t);
    TDBPos gauge;
    gauge.SetDataSource(&src);
    EXPECT_EQ(gauge.Text(), "0/0");  // closed
    t.Open();
    EXPECT_EQ(gauge.Text(), "0/0");  // empty table
    EXPECT_EQ(gauge.PercentDone(), 0);
    for (const char* c : {"01", "02", "03", "04"})
        Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)", {c, "x"});
    // The rows went in by SQL behind the open table, so it is refreshed before moving; record 1 of
    // 4 then gives 25 percent.
    t.Refresh();
    t.First();
    EXPECT_EQ(gauge.Text(), "1/4");
    EXPECT_EQ(gauge.PercentDone(), 25);
    t.Last();
    EXPECT_EQ(gauge.Text(), "4/4");
    EXPECT_EQ(gauge.PercentDone(), 100);
    for (TGaugeKind k : {gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle}) {
        gauge.Kind = k;
        EXPECT_FALSE(gauge.grab().isNull());
    }
    gauge.SetDataSource(nullptr);  // forgets the source
    EXPECT_EQ(gauge.Text(), "0/0");
}

INSTANTIATE_DB_TEST(DBPosTest);
