// Stock at a date from the document lines, into ANSW_ST.
#include "reports/stock_at_date.h"
#include "stock_fixture.h"

#include <map>
#include <tuple>

class StockAtDateTest : public StockFixture {
protected:
    using Key = std::tuple<QString, QString, QString, double, QString>;
    // ANSW_ST as key -> (QIn, QOut).
    std::map<Key, std::pair<double, double>> Answer()
    {
        std::map<Key, std::pair<double, double>> out;
        const bool lots = Settings.LotsEnabled;
        QSqlQuery q = Db().ExecRaw(QStringLiteral("SELECT \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", %1, "
                                                  "\"QIn\", \"QOut\" FROM %2")
                                       .arg(lots ? "\"Lot\"" : "''", PrivateTableRef("ANSW_ST")));
        while (q.next())
            out[{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble(),
                 q.value(4).toString()}] = {q.value(5).toDouble(), q.value(6).toDouble()};
        return out;
    }
    TOutcome Build(const QDate& date, const QStringList& warehouses = {})
    {
        TStockAtDate s(Db(), Settings);
        return s.Build(date, TCodeSelection{warehouses});
    }
};

TEST_P(StockAtDateTest, ReceiptsMinusIssuesUpToTheDate)
{
    const QDate d1(2026, 3, 1), d2(2026, 3, 10), d3(2026, 3, 20);
    Receipt(-1, QDate());        // initial stock: no registration date
    InLine(-1, "G1", "GR", "A", 5, 2.0);
    Receipt(1, d2);
    InLine(1, "G1", "GR", "A", 10, 2.0);
    InLine(1, "G1", "GR", "A", 4, 3.0);
    InLine(1, "G2", "GR", "B", 7, 1.5);
    Receipt(2, d3);              // after the date
    InLine(2, "G1", "GR", "A", 100, 2.0);
    Issue(10, d2);
    OutLine(10, "G1", "GR", "A", 6, 2.0);
    OutLine(10, "G1", "GR", "A", 4, 3.0);   // nets to zero: key kept with QIn = QOut
    OutLine(10, "G1", "GR", "Z", 2, 9.0);   // never received at that price: QIn 0
    Issue(11, d3);                            // after the date: not subtracted
    OutLine(11, "G1", "GR", "A", 1, 2.0);
    Issue(12, QDate());                       // no registration date: never subtracted
    OutLine(12, "G2", "GR", "B", 1, 1.5);
    Issue(13, d2, "FCT");                     // a return: negative quantity
    OutLine(13, "G2", "GR", "B", -2, 1.5);

    ASSERT_TRUE(Build(d2).Ok());
    auto a = Answer();
    using P = std::pair<double, double>;
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a[Key("G1", "GR", "A", 2.0, "")], P(15, 6));
    EXPECT_EQ(a[Key("G1", "GR", "A", 3.0, "")], P(4, 4));
    EXPECT_EQ(a[Key("G1", "GR", "Z", 9.0, "")], P(0, 2));
    EXPECT_EQ(a[Key("G2", "GR", "B", 1.5, "")], P(7, -2));

    // Initial stock counts at every date, even before the firm started.
    ASSERT_TRUE(Build(d1).Ok());
    a = Answer();
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(a[Key("G1", "GR", "A", 2.0, "")], P(5, 0));

    // A second run replaces the first one's table.
    ASSERT_TRUE(Build(d3).Ok());
    EXPECT_EQ(Answer()[Key("G1", "GR", "A", 2.0, "")], P(115, 7));
}

TEST_P(StockAtDateTest, WarehousesChosenAndCodesThatHoldQuotes)
{
    const QDate d(2026, 3, 10);
    Receipt(-1, QDate());   // initial stock of a warehouse not chosen: the date's OR does not let it in
    InLine(-1, "G1", "GR", "A", 9, 1);
    Receipt(1, d);
    InLine(1, "G1", "GR", "A", 1, 1);
    InLine(1, "G'2", "GR", "A", 2, 1);
    InLine(1, "G\"3", "GR", "A", 3, 1);
    ASSERT_TRUE(Build(d, {"G'2", "G\"3"}).Ok());
    auto a = Answer();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a.count(Key("G'2", "GR", "A", 1.0, "")), 1u);
    EXPECT_EQ(a.count(Key("G\"3", "GR", "A", 1.0, "")), 1u);

    // A long pick goes through an answer table and gives the same rows.
    QStringList many{"G'2", "G\"3"};
    for (int i = 0; i < 600; ++i) many << QString("X%1").arg(i);
    ASSERT_TRUE(Build(d, many).Ok());
    EXPECT_EQ(Answer().size(), 2u);
}

TEST_P(StockAtDateTest, NoReceiptUpToTheDateIsRefusedAndLeavesNoTable)
{
    Receipt(1, QDate(2026, 5, 1));
    InLine(1, "G1", "GR", "A", 1, 1);
    Issue(2, QDate(2026, 1, 1));
    OutLine(2, "G1", "GR", "A", 1, 1);
    const TOutcome out = Build(QDate(2026, 4, 1));
    EXPECT_EQ(out.Message(), "Nu exista documente pentru gestiunea si data specificate!");
    EXPECT_FALSE(Priv().TableExists("ANSW_ST"));
    // Another warehouse than the one received into: refused too.
    EXPECT_FALSE(Build(QDate(2026, 6, 1), {"G2"}).Ok());
}

TEST_P(StockAtDateTest, LotsMakeRowsOfTheirOwn)
{
    Settings.LotsEnabled = true;
    const QDate d(2026, 3, 10);
    Receipt(1, d);
    InLine(1, "G1", "GR", "A", 5, 2.0, "L1");
    InLine(1, "G1", "GR", "A", 3, 2.0, "L2");
    InLine(1, "G1", "GR", "A", 1, 2.0);
    Issue(2, d);
    OutLine(2, "G1", "GR", "A", 2, 2.0, "L1");
    ASSERT_TRUE(Build(d).Ok());
    auto a = Answer();
    using P = std::pair<double, double>;
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a[Key("G1", "GR", "A", 2.0, "L1")], P(5, 2));
    EXPECT_EQ(a[Key("G1", "GR", "A", 2.0, "L2")], P(3, 0));
    EXPECT_EQ(a[Key("G1", "GR", "A", 2.0, "")], P(1, 0));
}

INSTANTIATE_DB_TEST(StockAtDateTest);
