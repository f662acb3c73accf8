// Random histories posted through the services (initial-stock lines posted, edited, moved
// between warehouses and deleted; receipt lines posted at several lots and agents, edited
// (quantity, price, warehouse, agent) and deleted; issue lines posted, edited and deleted; return lines
// posted, some of them refused; issue documents transferred to another warehouse, with or
// without an agent, and edited afterwards) leave a live `Stoc` equal to the one the
// recalculation rebuilds from the lines, on both engines.
#include "documents/document_service.h"
#include "documents/initial_stock_model.h"
#include "documents/receipt_service.h"
#include "stock/stock_recalc.h"
#include "documents/transfer_service.h"
#include "frame/defaults.h"
#include "frame/users.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QSqlQuery>
#include <map>
#include <random>
#include <tuple>

namespace {

// Gives each test two warehouses and three articles to post against. Stock() takes a snapshot of
// `Stoc` keyed by the six fields that tell positions apart, so two states of the table can be
// compared row by row.
class StockHistoryTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        UseMinimalPasswordHashLimits();
        Settings.FiscalReceiptSeries = "CF";
        Settings.FiscalReceiptFirstNumber = 1;
        Settings.FiscalReceiptLastNumber = 100000;
        Settings.RoundToUnits = false;
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('01', 'Unu'), ('02', 'Doi'))");
        for (const char* a : {"A1", "A2", "A3"})
            Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Coef_accize")
                         VALUES ('GR', ?, 'Articol', 19, 0))",
                      {QString(a)});
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped, so this reset may run without the
        // minimal limits having been set.
        UseDefaultPasswordHashLimits();
        SchemaDbTest::TearDown();
    }
    using Row = std::tuple<QString, QString, QString, double, QString, QString>;
    // The price is part of the key and is compared exactly, which works because the prices used
    // here (1, 2, 2.5, 3) have exact binary forms. Rows sharing all six fields would collapse into
    // one entry.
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
    // The seeds are fixed, so a failing history can be repeated. They share one database: the
    // second and third histories start on the stock and lines left by the earlier ones, and each
    // comparison covers everything posted so far.
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rnd(seed);
        // Gives 0 to n-1. Each call consumes one number, so adding, removing or reordering a call
        // changes the rest of that seed's history.
        auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
        const QStringList warehouses{"01", "02"};
        const QStringList articles{"A1", "A2", "A3"};
        const std::vector<double> prices{1, 2.5, 3};

        TIniStockModel ini(Db(), Settings);
        ASSERT_TRUE(ini.Open().Ok());
        TDocumentService out(Db(), DocPolicy::Issue(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today);
        TDocumentService ret(Db(), DocPolicy::Return(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today);
        TTransferService transfer(Db(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today);
        TReceiptService in(Db(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today);
        double inDoc = 0;
        std::vector<ReceiptLine> inLines;
        double retDoc = 0;
        int returned = 0, transferred = 0;
        std::vector<TIniStockLine> iniLines;
        std::vector<DocLine> outLines;
        double doc = 0;
        for (int step = 0; step < 100; ++step) {
            // 0-1 post an initial-stock line, 2 edits or deletes one, 3-4 post an issue line, 5
            // edits or deletes one, 6 posts a return, 7 transfers, 8 posts a receipt line and 9
            // edits or deletes one. When there is nothing yet to edit, 2, 5 and 9 fall through to
            // posting a line of their own kind.
            const int what = pick(10);
            if (what == 9 && !inLines.empty()) {
                // A receipt line changes its quantity, price, warehouse or agent, or goes.
                const size_t i = size_t(pick(int(inLines.size())));
                // A reference into the vector, so the edit below updates the stored line in place;
                // the erase invalidates it, and it is not used after that.
                ReceiptLine& l = inLines[i];
                if (pick(3) == 0) {
                    ASSERT_TRUE(in.DeleteLine(l.Contor, l.ContorSec).Ok());
                    inLines.erase(inLines.begin() + long(i));
                } else {
                    // The line keeps the ids it was posted with, so this post changes an existing
                    // line. A new price, warehouse or agent means the old quantity has to leave
                    // one stock row and the new one reach another.
                    l.Qty = 1 + pick(15);
                    l.LeiPrice = prices[size_t(pick(3))];
                    l.Warehouse = warehouses[pick(2)];
                    l.Agent = pick(2) ? QStringLiteral("AG") : QString();
                    const ReceiptLinePostResult r = in.PostLine(l);
                    ASSERT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
                    // The stored copy becomes the line the service returned, so a later edit or
                    // delete starts from what was recorded.
                    l = r.Line;
                }
            } else if (what >= 8) {
                // A receipt line on a six-field row of its own lot and agent.
                if (inDoc == 0 || pick(4) == 0) {
                    // Opened for the first line and then about one time in four, so the receipt
                    // lines spread over several documents.
                    const ReceiptNewResult d = in.NewDocument(Today);
                    ASSERT_TRUE(d.Outcome.Ok());
                    inDoc = d.Header.Contor;
                }
                ReceiptLine l;
                l.Contor = inDoc;
                l.Warehouse = warehouses[pick(2)];
                l.Group = "GR";
                l.Article = articles[pick(3)];
                l.LeiPrice = prices[size_t(pick(3))];
                // Lot and agent vary on top of warehouse, article and price, which gives receipts
                // up to 2 x 3 x 3 x 2 x 2 = 72 different stock rows to land on.
                l.Lot = pick(3) == 0 ? QStringLiteral("L1") : QString();
                l.Agent = pick(2) ? QStringLiteral("AG") : QString();
                l.Qty = 1 + pick(15);
                const ReceiptLinePostResult r = in.PostLine(l);
                ASSERT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
                // The returned line is kept, not `l`, because the later edit and delete need the
                // ContorSec it carries.
                inLines.push_back(r.Line);
            } else if (what == 7) {
                // The current issue document goes to a warehouse, with an agent or none; its
                // lines may still be edited or deleted afterwards, a new document follows.
                if (doc == 0 || out.LineCount(doc) == 0) continue;
                // Drawn once and used for both the flag and the agent's code, so the two agree.
                const bool agent = pick(2) == 0;
                const TTransferResult r =
                    transfer.Transfer(doc, {warehouses[pick(2)], agent, agent ? QStringLiteral("AG") : QString()});
                ASSERT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
                ++transferred;
                // Zero makes the next issue step open a new document, while the transferred lines
                // stay in outLines and can still be picked for editing.
                doc = 0;
            } else if (what == 6) {
                // A return puts goods back on its own six-field row; one the rule refuses
                // writes nothing, which the comparison below also checks.
                if (retDoc == 0) {
                    // One return document serves the whole seed, unlike issues and receipts, which
                    // open new ones along the way.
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
                // Return lines carry a negative quantity, here -1 to -5.
                l.Qty = -(1 + pick(5));
                // The outcome is counted and not asserted, since a refusal is a valid result here;
                // the check after the loop makes sure at least one return was accepted.
                if (ret.PostLine(l, "CHI").Outcome.Ok()) ++returned;
            } else if (what <= 1 || (what == 2 && iniLines.empty())) {
                TIniStockLine l = ini.NewLine(warehouses[pick(2)]);
                ASSERT_TRUE(ini.SetArticle(l, "GR", articles[pick(3)]).Ok());
                ini.SetPrice(l, prices[size_t(pick(3))]);
                l.Quantity = 1 + pick(20);
                ASSERT_TRUE(ini.PostLine(l).Ok());
                // `l` itself is kept after the post, and its ContorSec is what names the line when
                // it is deleted later.
                iniLines.push_back(l);
            } else if (what == 2) {
                const size_t i = size_t(pick(int(iniLines.size())));
                TIniStockLine& l = iniLines[i];
                if (pick(3) == 0) {
                    ASSERT_TRUE(ini.DeleteLine(l.ContorSec).Ok());
                    iniLines.erase(iniLines.begin() + long(i));
                } else {
                    // The warehouse can change as well as the price and quantity, so one edit may
                    // have to take stock from a row in one warehouse and add it to a row in the
                    // other.
                    l.Warehouse = warehouses[pick(2)];
                    ini.SetPrice(l, prices[size_t(pick(3))]);
                    l.Quantity = 1 + pick(20);
                    ASSERT_TRUE(ini.PostLine(l).Ok());
                }
            } else if (what <= 4 || outLines.empty()) {
                // `doc` is zero at the start of a seed and after each transfer; otherwise a new
                // document begins about one time in four.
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
                // Nothing checks that the drawn position has stock. The post must succeed even so,
                // which lets issues take a row below zero.
                l.PurchasePrice = prices[size_t(pick(3))];
                l.SalePrice = 10;
                l.Qty = 1 + pick(10);
                const LinePostResult r = out.PostLine(l, "CHI");
                ASSERT_TRUE(r.Outcome.Ok());
                outLines.push_back(r.Line);
            } else {
                // Drawn from the lines of all this seed's issue documents, including those already
                // transferred.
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
                    // The service may record the line differently from what was sent, so its
                    // answer replaces the stored copy.
                    l = r.Line;
                }
            }
        }
        // Guards against a history that compares equal only because no return was accepted or no
        // transfer took place.
        EXPECT_GT(returned, 0) << "seed " << seed;
        EXPECT_GT(transferred, 0) << "seed " << seed;
        // This snapshot has to be read before the recalculation, which rebuilds the same table.
        const auto live = Stock();
        ASSERT_FALSE(live.empty());
        TStockRecalc recalc(Db(), Settings);
        ASSERT_TRUE(recalc.Run().Ok());
        const auto rebuilt = Stock();
        // Rows found only in the rebuilt stock are reported first with non-fatal checks, so their
        // keys are printed before the size assertion below ends the test.
        for (const auto& [key, qty] : rebuilt)
            EXPECT_TRUE(live.count(key)) << "seed " << seed << " only rebuilt: " << std::get<0>(key).toStdString() << " "
                                         << std::get<2>(key).toStdString() << " " << std::get<3>(key) << " "
                                         << std::get<4>(key).toStdString() << " " << std::get<5>(key).toStdString()
                                         << " = " << qty;
        ASSERT_EQ(live.size(), rebuilt.size()) << "seed " << seed;
        // With equal sizes, finding each live key among the rebuilt ones proves that the two key
        // sets are the same.
        for (const auto& [key, qty] : live) {
            auto it = rebuilt.find(key);
            ASSERT_NE(it, rebuilt.end()) << "seed " << seed << " " << std::get<0>(key).toStdString() << " "
                                         << std::get<2>(key).toStdString() << " " << std::get<3>(key);
            // Live stock is reached by successive additions and subtractions and the rebuilt one
            // by another route, so the quantities get a small tolerance while the keys must match
            // exactly.
            EXPECT_NEAR(it->second, qty, 1e-9) << "seed " << seed;
        }
    }
}

// An issue line that emptied its own row keeps to that row when it is edited or deleted:
// the difference and the give-back never land on another agent's row of the same price.
TEST_P(StockHistoryTest, AnIssueLineKeepsToTheRowItRecords)
{
    // Two rows alike in everything but the agent: 5 with none and 10 with 'AG'. A lookup by price
    // alone could take either.
    Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                 "Cantitate") VALUES ('01', 'GR', 'A1', 2, '', '', 5), ('01', 'GR', 'A1', 2, '', 'AG', 10))");
    auto qty = [&](const char* agent) {
        const QVariant v = Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_gestiune" = '01' AND "Agent" = ?)",
                                  {QString(agent)});
        // A missing row reads as 0, the same as a row holding zero.
        return v.isValid() ? v.toDouble() : 0.0;
    };
    TDocumentService out(Db(), DocPolicy::Issue(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today);
    const double doc = out.NewDocument(Today).Header.Contor;
    DocLine l;
    l.Contor = doc;
    l.Warehouse = "01";
    l.Group = "GR";
    l.Article = "A1";
    l.PurchasePrice = 2;
    l.SalePrice = 10;
    // Exactly the quantity of the row without an agent, so the first post empties it.
    l.Qty = 5;
    LinePostResult r = out.PostLine(l, "CHI");
    ASSERT_TRUE(r.Outcome.Ok());
    EXPECT_EQ(qty(""), 0);  // the row went to zero and was removed
    // The returned line is edited because it carries the ContorSec and the recorded agent. Going
    // from 5 to 6 takes one more unit, so the emptied row must go from 0 to -1 and the 'AG' row
    // stay at 10.
    r.Line.Qty = 6;
    r = out.PostLine(r.Line, "CHI");
    ASSERT_TRUE(r.Outcome.Ok());
    EXPECT_EQ(r.Line.Agent, "");
    EXPECT_EQ(qty(""), -1);
    EXPECT_EQ(qty("AG"), 10);
    // Deleting gives back all 6 units to the recorded row: -1 + 6 = 5, the quantity it started
    // with.
    ASSERT_TRUE(out.DeleteLine(doc, r.Line.ContorSec).Ok());
    EXPECT_EQ(qty(""), 5);
    EXPECT_EQ(qty("AG"), 10);
}

}  // namespace

INSTANTIATE_DB_TEST(StockHistoryTest);
