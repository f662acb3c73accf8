// The two reports of unfilled orders on both engines: every open order line printed on its
// own (two alike orders twice, the product total counting both), fully cancelled or received
// lines and lines open by a rounding crumb left out, the agents chosen, and lines whose
// order, article or agent is gone printed under the bare code.
#include "documents/order_stock.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "reports/order_reports.h"
#include "support/schema_db_test.h"

namespace {

class OrderReportsTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name") VALUES ('AB', 'Ana Bog'))");
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name") VALUES ('CD', 'Cornel Dan'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura") VALUES ('GR', 'A1', 'Surub', 'buc'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura") VALUES ('GR', 'A2', 'Piulita', 'kg'))");
        // two orders alike in number and date
        Header(1, 5);
        Header(2, 5);
        Header(3, 6);
        Line(1, "A1", "AB", 4, 0);
        Line(2, "A1", "AB", 4, 0);
        Line(3, "A1", "CD", 7, 2);
        Line(3, "A2", "CD", 3, 3);                    // fully cancelled
        Line(1, "A2", "AB", 1, 1 - 0.000000001);      // open by a crumb
        Line(9, "ZZ", "XY", 2, 0);                    // order, article and agent gone
    }
    void Header(double contor, double number)
    {
        Db().Exec(R"(INSERT INTO "Doc_Com" ("Contor", "Data", "Numar", "Cod_Furnizor") VALUES (?, ?, ?, 'F1'))",
                  {contor, QDate(2026, 3, 1), number});
    }
    void Line(double contor, const QString& art, const QString& agent, double asked, double cancelled)
    {
        Db().Exec(R"(INSERT INTO "Stoc_Com" ("Contor", "Cod_grupa", "Cod_articol", "Cod_agent", "Cod_furnizor",
                     "Cant_solicitata", "Cant_anulata") VALUES (?, 'GR', ?, ?, 'F1', ?, ?))",
                  {contor, art, agent, asked, cancelled});
    }
    const double Eps = 0.00001;
};

TEST_P(OrderReportsTest, ByAgentPrintsEveryOpenLine)
{
    const auto rows = ReadUnfilledOrders(Db(), Eps, {}, TUnfilledOrder::ByAgent);
    ASSERT_EQ(rows.size(), 4u);
    TComAgRepForm form(rows);
    auto pages = form.Rep.Prepare();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("NumeAgent"), (QStringList{"Ana Bog", "Cornel Dan", "XY"}));
    const QString d = DateToStr(QDate(2026, 3, 1));
    EXPECT_EQ(pages->AllTextsOf("Comanda"), (QStringList{"5/" + d, "5/" + d, "6/" + d, "/"}));
    EXPECT_EQ(pages->AllTextsOf("Cantitate"), (QStringList{"4", "4", "5", "2"}));
    EXPECT_EQ(pages->AllTextsOf("Denumire"), (QStringList{"Surub", "Surub", "Surub", "ZZ"}));
    // the agents chosen
    TCodeSelection agents;
    agents.Codes = {"CD"};
    const auto cd = ReadUnfilledOrders(Db(), Eps, agents, TUnfilledOrder::ByAgent);
    ASSERT_EQ(cd.size(), 1u);
    EXPECT_EQ(cd[0].Quantity, 5);
}

TEST_P(OrderReportsTest, ByProductTotalsEveryOrder)
{
    const auto rows = ReadUnfilledOrders(Db(), Eps, {}, TUnfilledOrder::ByProduct);
    TCentralizatorForm form(rows, QDate(2026, 3, 10));
    auto pages = form.Rep.Prepare();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Cod"), (QStringList{"A1", "ZZ"}));
    EXPECT_EQ(pages->AllTextsOf("Total"), (QStringList{"13", "2"}));
    EXPECT_EQ(pages->AllTextsOf("Agent"), (QStringList{"Ana Bog", "Ana Bog", "Cornel Dan", "XY"}));
    EXPECT_EQ(pages->AllTextsOf("Data"), QStringList{DateToStr(QDate(2026, 3, 10))});
}

INSTANTIATE_DB_TEST(OrderReportsTest);

}  // namespace
