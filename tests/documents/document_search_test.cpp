/*
 * Checks the step-by-step document search on both sides, issues and receipts. Each search call
 * takes the id found last and gives the next higher matching id inside the period, or nothing at
 * the end. The fixture writes documents and lines with plain SQL, and Walk feeds each answer back
 * in until the search runs out. The collected ids are then compared, so both the matches and their
 * order count.
 */
#include "documents/document_search.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <functional>
#include <vector>

namespace {

// The default period. One issue is dated the day before it starts, to show that the dates really
// filter.
const QDate kFirst(2024, 1, 1), kLast(2024, 12, 31);

class DocumentSearchTest : public SchemaDbTest {
protected:
    // The explanation is a QVariant so that a null can be stored as well as text.
    void Out(double contor, const QDate& date, double number, const QVariant& expl)
    {
        Db().Exec("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Explicatie\") VALUES (?, ?, ?, 'FCT', ?)",
                  {contor, date, number, expl});
    }
    // Warehouse, group and quantity are fixed because these searches vary only the article and the
    // price. The line number must differ between lines of one document.
    void OutLine(double contor, double sec, const QString& article, double price)
    {
        Db().Exec("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Cantitate\", "
                  "\"Pret_achizitie\") VALUES (?, ?, 'G1', 'GR', ?, 1, ?)",
                  {contor, sec, article, price});
    }
    void In(double contor, const QDate& date, double number, const QVariant& expl)
    {
        Db().Exec("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Explicatie\") VALUES (?, ?, ?, 'FCT', ?)",
                  {contor, date, number, expl});
    }
    // Receipt lines keep the price in a differently named column, so the search has to pick the
    // column by side.
    void InLine(double contor, double sec, const QString& article, double price)
    {
        Db().Exec("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Cantitate\", "
                  "\"Pret_achizitie_lei\") VALUES (?, ?, 'G1', 'GR', ?, 1, ?)",
                  {contor, sec, article, price});
    }
    // Walks every match as "Urmatoarea" does, from the start.
    std::vector<double> Walk(const std::function<std::optional<double>(double)>& next)
    {
        std::vector<double> found;
        // Lower than any id used here, so the first call starts at the beginning.
        double last = -1;
        while (auto c = next(last)) {
            found.push_back(*c);
            last = *c;
            // A search that kept returning the same id would loop forever. The walk stops at 51
            // finds, far more than any test stores, and the comparison then fails.
            if (found.size() > 50) break;
        }
        return found;
    }
    // Issue documents inserted out of id order, so an engine's natural order is no help.
    void IssueSet()
    {
        Out(30, QDate(2024, 3, 1), 7, "Plata 100% avans");
        Out(10, QDate(2024, 1, 5), 7, "livrare MARFĂ");
        // Number, article and price all match the searches below; only the date keeps this one
        // out.
        Out(20, QDate(2023, 12, 31), 7, "în afara perioadei");
        Out(50, QDate(2024, 6, 1), 8, "Marfă_diversă");
        // A null explanation must neither match nor stop the walk, while the document is still
        // found by number and price.
        Out(40, QDate(2024, 5, 1), 7, QVariant());
        // Two lines with the same article: the document must still be found only once.
        OutLine(30, 1, "ABC", 2.004);
        OutLine(30, 2, "ABC", 3);
        OutLine(10, 1, "abc", 2.0);
        OutLine(20, 1, "ABC", 2.0);
        OutLine(50, 1, "XYZ", 1.995);
        OutLine(50, 2, "ABC", 2.006);
        // The code begins with the searched one, so a prefix match would wrongly add document 40.
        OutLine(40, 1, "ABCD", 2.0);
    }
};

TEST_P(DocumentSearchTest, EachCriterionWalksEveryMatchInIdOrderWithinThePeriod)
{
    IssueSet();
    TDocumentSearch s(Db(), TDocSide::Issues);
    struct Case {
        const char* what;
        std::function<std::optional<double>(double)> next;
        std::vector<double> want;
    };
    // Stored prices are rounded to hundredths before comparing: 2.004 and 1.995 both become 2.00,
    // so documents 30 and 50 match 2.0, while 2.006 becomes 2.01. Document 50 has lines on both
    // sides and is found by either price. As a wildcard, a lone % would match every explanation
    // that is not null; as plain text it occurs only in document 30.
    const std::vector<Case> cases = {
        {"number", [&](double a) { return s.NextByNumber(a, 7, kFirst, kLast); }, {10, 30, 40}},
        {"article, any case", [&](double a) { return s.NextByArticle(a, "abc", kFirst, kLast); }, {10, 30, 50}},
        {"explanation, inner text, any case", [&](double a) { return s.NextByExplanation(a, "marfă", kFirst, kLast); }, {10, 50}},
        {"explanation, % is a plain character", [&](double a) { return s.NextByExplanation(a, "100%", kFirst, kLast); }, {30}},
        {"explanation, _ is a plain character", [&](double a) { return s.NextByExplanation(a, "ă_d", kFirst, kLast); }, {50}},
        {"explanation, % alone", [&](double a) { return s.NextByExplanation(a, "%", kFirst, kLast); }, {30}},
        {"price rounds to the typed one", [&](double a) { return s.NextByPrice(a, 2.0, kFirst, kLast); }, {10, 30, 40, 50}},
        {"price 2.01 finds 2.006 only", [&](double a) { return s.NextByPrice(a, 2.01, kFirst, kLast); }, {50}},
        {"no match", [&](double a) { return s.NextByNumber(a, 99, kFirst, kLast); }, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(c.next), c.want) << c.what;
}

TEST_P(DocumentSearchTest, ThePeriodBoundsAreInclusive)
{
    IssueSet();
    TDocumentSearch s(Db(), TDocSide::Issues);
    // Document 20 is dated on the first day and document 10 on the last, so losing either bound
    // would drop one of them.
    EXPECT_EQ(Walk([&](double a) { return s.NextByNumber(a, 7, QDate(2023, 12, 31), QDate(2024, 1, 5)); }), (std::vector<double>{10, 20}));
    // Number 7 also occurs on 1 March and 1 May, just outside this period on either side.
    EXPECT_EQ(Walk([&](double a) { return s.NextByNumber(a, 7, QDate(2024, 3, 2), QDate(2024, 4, 30)); }), std::vector<double>{});
}

TEST_P(DocumentSearchTest, ReceiptsSearchTheirOwnTablesAndTheSerialGivesTheLine)
{
    In(5, QDate(2024, 2, 1), 1, "Receptie");
    In(3, QDate(2024, 2, 1), 2, "receptie marfa");
    In(8, QDate(2024, 2, 1), 1, "alta");
    InLine(5, 1, "P1", 10.0);
    // Lower-case code and a price that rounds to 10.00, so document 3 is expected by article and
    // by price.
    InLine(3, 1, "p1", 9.999);
    InLine(8, 1, "P2", 10.0);
    // Serial 777 is stored for document 8 before document 5, so the answer has to be ordered by id
    // and not by insertion. Document 3 has the lowest id but another serial, and must be skipped.
    Db().Exec("INSERT INTO \"Serie\" (\"Contor\", \"ContorSec\", \"Grupa\", \"Cod_articol\", \"SerieFurn\", \"Serie\") VALUES (8, 2, 'GR', 'P2', 0, 777)");
    Db().Exec("INSERT INTO \"Serie\" (\"Contor\", \"ContorSec\", \"Grupa\", \"Cod_articol\", \"SerieFurn\", \"Serie\") VALUES (5, 3, 'GR', 'P1', 0, 777)");
    Db().Exec("INSERT INTO \"Serie\" (\"Contor\", \"ContorSec\", \"Grupa\", \"Cod_articol\", \"SerieFurn\", \"Serie\") VALUES (3, 1, 'GR', 'P1', 0, 778)");
    TDocumentSearch s(Db(), TDocSide::Receipts);
    EXPECT_EQ(Walk([&](double a) { return s.NextByNumber(a, 1, kFirst, kLast); }), (std::vector<double>{5, 8}));
    EXPECT_EQ(Walk([&](double a) { return s.NextByArticle(a, "P1", kFirst, kLast); }), (std::vector<double>{3, 5}));
    EXPECT_EQ(Walk([&](double a) { return s.NextByExplanation(a, "RECEPTIE", kFirst, kLast); }), (std::vector<double>{3, 5}));
    EXPECT_EQ(Walk([&](double a) { return s.NextByPrice(a, 10, kFirst, kLast); }), (std::vector<double>{3, 5, 8}));
    // Unlike the other searches, this one returns the line number together with the document id.
    auto hit = s.NextBySerial(-1, 777, kFirst, kLast);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Contor, 5);
    EXPECT_EQ(hit->ContorSec, 3);
    // Passing the id just found moves on to document 8; passing 8 further down finds nothing more.
    hit = s.NextBySerial(5, 777, kFirst, kLast);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Contor, 8);
    EXPECT_EQ(hit->ContorSec, 2);
    EXPECT_FALSE(s.NextBySerial(8, 777, kFirst, kLast));
    // issues have no serial numbers
    EXPECT_FALSE(TDocumentSearch(Db(), TDocSide::Issues).NextBySerial(-1, 777, kFirst, kLast));
}

TEST_P(DocumentSearchTest, APriceOnTheRoundingBorderGoesWhereTheDisplayPutsIt)
{
    Out(1, QDate(2024, 1, 1), 1, "a");
    Out(2, QDate(2024, 1, 1), 2, "b");
    OutLine(1, 1, "A", 2.125);  // half to even: 2.12
    OutLine(2, 1, "A", 2.135);  // half to even: 2.14
    TDocumentSearch s(Db(), TDocSide::Issues);
    EXPECT_EQ(Walk([&](double a) { return s.NextByPrice(a, 2.12, kFirst, kLast); }), std::vector<double>{1});
    // Rounding halves upwards would turn 2.125 into 2.13, and cutting off the third decimal would
    // do the same to 2.135. With half to even neither price lands here.
    EXPECT_EQ(Walk([&](double a) { return s.NextByPrice(a, 2.13, kFirst, kLast); }), std::vector<double>{});
    EXPECT_EQ(Walk([&](double a) { return s.NextByPrice(a, 2.14, kFirst, kLast); }), std::vector<double>{2});
}

// TEST_P bodies run only for the parameters given by an instantiation. It stands inside the
// unnamed namespace because the fixture it names is declared there.
INSTANTIATE_DB_TEST(DocumentSearchTest);

}  // namespace
