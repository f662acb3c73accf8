// Random histories posted through the services (initial-stock lines posted, edited, moved
// between warehouses and deleted; issue lines posted, edited and deleted; return lines
// posted, some of them refused) leave a live `Stoc` equal to the one the recalculation
// rebuilds from the lines, on both engines.
#include "documents/document_service.h"
#include "documents/initial_stock_model.h"
#include "documents/stock_recalc.h"
#include "frame/defaults.h"
#include "frame/users.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QSqlQuery>
#include <map>
#include <random>
#include <tuple>

namespace {

class StockHistoryTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        UseMinimalPasswordHashLimits();
        Settings.FiscalReceiptSeries = "CF";
        Settings.FiscalReceiptFirstNumber = 1;
        Settings.FiscalReceiptLastNumber = 100000;
        Settings.RoundToUnits = false;
        for (const char* a : {"A1", "A2", "A3"})
            Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Coef_accize")
                         VALUES ('GR', ?, 'Articol', 19, 0))",
                      {QString(a)});
    }
    void TearDown() override
    {
        UseDefaultPasswordHashLimits();
        SchemaDbTest::TearDown();
    }
    using Row = std::tuple<QString, QString, QString, double, QString, QString>;
    std::map<Row, double> Stock()
    {
        std::map<Row, double> rows;
        QSqlQuery q = Db().Exec(R"(SELECT "Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                                   "Cantitate" FROM "Stoc")");
        while (q.next())
            rows[{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble(),
                  q.value(4).toString(), q.value(5).toString()}] = q.value(6).toDouble();
        return rows;
    }
    TSettings Settings;
    QDate Today{2026, 3, 10};
};

TEST_P(StockHistoryTest, LiveStockEqualsTheRecalculatedOne)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rnd(seed);
        auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
        const QStringList warehouses{"01", "02"};
        const QStringList articles{"A1", "A2", "A3"};
        const std::vector<double> prices{1, 2.5, 3};

        TIniStockModel ini(Db(), Settings);
        ASSERT_TRUE(ini.Open().Ok());
        TDocumentService out(Db(), DocPolicy::Issue(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today);
        TDocumentService ret(Db(), DocPolicy::Return(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today);
        double retDoc = 0;
        int returned = 0;
        std::vector<TIniStockLine> iniLines;
        std::vector<DocLine> outLines;
        double doc = 0;
        for (int step = 0; step < 60; ++step) {
            const int what = pick(7);
            if (what == 6) {
                // A return puts goods back on its own six-field row; one the rule refuses
                // writes nothing, which the comparison below also checks.
                if (retDoc == 0) {
                    const NewDocResult d = ret.NewDocument(Today);
                    ASSERT_TRUE(d.Outcome.Ok());
                    retDoc = d.Header.Contor;
                }
                DocLine l;
                l.Contor = retDoc;
                l.Warehouse = warehouses[pick(2)];
                l.Group = "GR";
                l.Article = articles[pick(3)];
                l.PurchasePrice = prices[size_t(pick(3))];
                l.SalePrice = 10;
                l.Qty = -(1 + pick(5));
                if (ret.PostLine(l, "CHI").Outcome.Ok()) ++returned;
            } else if (what <= 1 || (what == 2 && iniLines.empty())) {
                TIniStockLine l = ini.NewLine(warehouses[pick(2)]);
                ASSERT_TRUE(ini.SetArticle(l, "GR", articles[pick(3)]).Ok());
                ini.SetPrice(l, prices[size_t(pick(3))]);
                l.Quantity = 1 + pick(20);
                ASSERT_TRUE(ini.PostLine(l).Ok());
                iniLines.push_back(l);
            } else if (what == 2) {
                const size_t i = size_t(pick(int(iniLines.size())));
                TIniStockLine& l = iniLines[i];
                if (pick(3) == 0) {
                    ASSERT_TRUE(ini.DeleteLine(l.ContorSec).Ok());
                    iniLines.erase(iniLines.begin() + long(i));
                } else {
                    l.Warehouse = warehouses[pick(2)];
                    ini.SetPrice(l, prices[size_t(pick(3))]);
                    l.Quantity = 1 + pick(20);
                    ASSERT_TRUE(ini.PostLine(l).Ok());
                }
            } else if (what <= 4 || outLines.empty()) {
                if (doc == 0 || pick(4) == 0) {
                    const NewDocResult d = out.NewDocument(Today);
                    ASSERT_TRUE(d.Outcome.Ok());
                    doc = d.Header.Contor;
                }
                DocLine l;
                l.Contor = doc;
                l.Warehouse = warehouses[pick(2)];
                l.Group = "GR";
                l.Article = articles[pick(3)];
                l.PurchasePrice = prices[size_t(pick(3))];
                l.SalePrice = 10;
                l.Qty = 1 + pick(10);
                const LinePostResult r = out.PostLine(l, "CHI");
                ASSERT_TRUE(r.Outcome.Ok());
                outLines.push_back(r.Line);
            } else {
                const size_t i = size_t(pick(int(outLines.size())));
                DocLine& l = outLines[i];
                if (pick(2) == 0) {
                    ASSERT_TRUE(out.DeleteLine(l.Contor, l.ContorSec).Ok());
                    outLines.erase(outLines.begin() + long(i));
                } else {
                    l.Qty = 1 + pick(10);
                    l.PurchasePrice = prices[size_t(pick(3))];
                    const LinePostResult r = out.PostLine(l, "CHI");
                    ASSERT_TRUE(r.Outcome.Ok());
                    l = r.Line;
                }
            }
        }
        EXPECT_GT(returned, 0) << "seed " << seed;
        const auto live = Stock();
        ASSERT_FALSE(live.empty());
        TStockRecalc recalc(Db(), Settings);
        ASSERT_TRUE(recalc.Run().Ok());
        const auto rebuilt = Stock();
        ASSERT_EQ(live.size(), rebuilt.size()) << "seed " << seed;
        for (const auto& [key, qty] : live) {
            auto it = rebuilt.find(key);
            ASSERT_NE(it, rebuilt.end()) << "seed " << seed << " " << std::get<0>(key).toStdString() << " "
                                         << std::get<2>(key).toStdString() << " " << std::get<3>(key);
            EXPECT_NEAR(it->second, qty, 1e-9) << "seed " << seed;
        }
    }
}

}  // namespace

INSTANTIATE_DB_TEST(StockHistoryTest);
