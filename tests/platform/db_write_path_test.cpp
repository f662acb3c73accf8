// The write path of a table inside a caller's transaction: records read in it are not read
// again unless something changed since, and a key change keeps the transaction usable.
#include "platform/db/statement.h"
#include "platform/db/value_text.h"
#include "support/db_test.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <optional>

class WritePathTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MakeTable("Stoc", "Cod A10, Cantitate N", "Cod");
        Db().Exec("INSERT INTO \"Stoc\" VALUES ('A', 10)");
        Db().Exec("INSERT INTO \"Stoc\" VALUES ('B', 20)");
        t.TableName = "Stoc";
        t.Open();
    }
    double qty(const QString& cod) { return Scalar("SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Cod\" = ?", {cod}).toDouble(); }
    void add(double delta)
    {
        t.Edit();
        t.FieldByName("Cantitate").SetAsFloat(t.FieldByName("Cantitate").AsFloat() + delta);
        t.Post();
    }
    TTable t;
};

TEST_P(WritePathTest, ChangesMadeSinceTheReadAreSeenByEdit)
{
    // the same program changes the record by SQL after the table read it: Edit reads it again
    TTransaction tr(Db());
    ASSERT_TRUE(t.FindKey({"A"}));
    Db().Exec("UPDATE \"Stoc\" SET \"Cantitate\" = \"Cantitate\" + 5 WHERE \"Cod\" = 'A'");
    add(1);
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantitate").AsFloat(), 16);
    // edited twice in a row, and after another table changed it
    add(1);
    TTable other;
    other.TableName = "Stoc";
    other.Open();
    ASSERT_TRUE(other.FindKey({"A"}));
    other.Edit();
    other.FieldByName("Cantitate").SetAsFloat(100);
    other.Post();
    add(1);
    tr.Commit();
    EXPECT_DOUBLE_EQ(qty("A"), 101);
}

TEST_P(WritePathTest, ManyChangesInOneTransaction)
{
    {
        TTransaction tr(Db());
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(t.FindKey({i % 2 ? "A" : "B"}));
            add(1);
        }
        tr.Commit();
    }
    EXPECT_DOUBLE_EQ(qty("A"), 20);
    EXPECT_DOUBLE_EQ(qty("B"), 30);
    // rolled back: nothing stays
    {
        TTransaction tr(Db());
        ASSERT_TRUE(t.FindKey({"A"}));
        add(5);
    }
    EXPECT_DOUBLE_EQ(qty("A"), 20);
    t.Refresh();
    ASSERT_TRUE(t.FindKey({"A"}));
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantitate").AsFloat(), 20);
}

TEST_P(WritePathTest, AKeyViolationLeavesTheCallersTransactionUsable)
{
    TTransaction tr(Db());
    ASSERT_TRUE(t.FindKey({"A"}));
    add(1);
    ASSERT_TRUE(t.FindKey({"B"}));
    t.Edit();
    t.FieldByName("Cod").SetAsString("A");
    EXPECT_THROW(t.Post(), EKeyViolation);
    t.Cancel();
    ASSERT_TRUE(t.FindKey({"B"}));
    add(2);
    tr.Commit();
    EXPECT_DOUBLE_EQ(qty("A"), 11);
    EXPECT_DOUBLE_EQ(qty("B"), 22);
}

TEST_P(WritePathTest, AnotherProgramsChangeIsNotLost)
{
    // read outside a transaction, changed by another program, then edited in one
    ASSERT_TRUE(t.FindKey({"A"}));
    OtherConnection().Exec("UPDATE \"Stoc\" SET \"Cantitate\" = 50 WHERE \"Cod\" = 'A'");
    TTransaction tr(Db());
    add(1);
    tr.Commit();
    EXPECT_DOUBLE_EQ(qty("A"), 51);
}

TEST_P(WritePathTest, AChangeMadeThroughTheConnectionBetweenReadAndPostIsNotLost)
{
    // Inside a transaction a record read and not changed since is written without comparing
    // it again; anything written through the connection meanwhile brings the comparison
    // back. A change that hands rows back counts as a change too.
    TTransaction tr(Db());
    ASSERT_TRUE(t.FindKey({"A"}));
    EXPECT_DOUBLE_EQ(Db().Scalar("UPDATE \"Stoc\" SET \"Cantitate\" = 7 WHERE \"Cod\" = 'A' RETURNING \"Cantitate\"").toDouble(), 7);
    add(1);  // Edit reads the record again
    EXPECT_DOUBLE_EQ(qty("A"), 8);
    // changed between Edit and Post: refused, the other change stays
    ASSERT_TRUE(t.FindKey({"B"}));
    t.Edit();
    t.FieldByName("Cantitate").SetAsFloat(t.FieldByName("Cantitate").AsFloat() + 1);
    Db().Exec("UPDATE \"Stoc\" SET \"Cantitate\" = 70 WHERE \"Cod\" = 'B'");
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    tr.Commit();
    EXPECT_DOUBLE_EQ(qty("A"), 8);
    EXPECT_DOUBLE_EQ(qty("B"), 70);
}

TEST_P(WritePathTest, ARecordDeletedOrChangedByAnotherProgramIsRefused)
{
    auto refused = [&](const std::function<void()>& f, const QString& message) {
        try {
            f();
            ADD_FAILURE() << "not refused";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    };
    const QString deleted = QStringLiteral("Inregistrarea a fost stearsa de alt utilizator");
    ASSERT_TRUE(t.FindKey({"B"}));
    OtherConnection().Exec("DELETE FROM \"Stoc\" WHERE \"Cod\" = 'B'");
    refused([&] { t.Edit(); }, deleted);
    EXPECT_EQ(t.State(), dsBrowse);
    // changed, then deleted, between Edit and Post
    for (const char* change : {"UPDATE \"Stoc\" SET \"Cantitate\" = 50 WHERE \"Cod\" = 'A'", "DELETE FROM \"Stoc\" WHERE \"Cod\" = 'A'"}) {
        t.Refresh();
        ASSERT_TRUE(t.FindKey({"A"}));
        ASSERT_TRUE(t.Edit());
        t.FieldByName("Cantitate").SetAsFloat(t.FieldByName("Cantitate").AsFloat() + 1);
        OtherConnection(QString("O_%1").arg(change[0])).Exec(change);
        refused([&] { t.Post(); }, DbMsg::RecordChanged);
        EXPECT_EQ(t.State(), dsEdit);
        t.Cancel();
    }
    EXPECT_FALSE(Scalar("SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Cod\" = 'A'").isValid());
}

// Two programs posting into one record: the second waits for the first one's transaction
// (PostgreSQL: the record's lock taken at Edit; SQLite: the write transaction) and then
// writes from what the first one left.
TEST_P(WritePathTest, ASecondWriterWaitsForTheRecordsLockAndLosesNothing)
{
    TTransaction tr(Db());
    ASSERT_TRUE(t.FindKey({"A"}));
    ASSERT_TRUE(t.Edit());
    std::atomic<bool> done{false};
    QThread* second = QThread::create([&] {
        TDatabase db("W2");
        db.SetDirectory(WorkingDir);
        try {
            db.Open();
            TTable o;
            o.SetDatabase(&db);
            o.TableName = "Stoc";
            o.Open();
            TTransaction tr2(db);
            if (!o.FindKey({"A"})) throw EDatabaseError("record missing");
            o.Edit();
            o.FieldByName("Cantitate").SetAsFloat(o.FieldByName("Cantitate").AsFloat() + 100);
            o.Post();
            tr2.Commit();
            o.Close();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        db.Close();
        done = true;
    });
    second->start();
    QThread::msleep(300);
    EXPECT_FALSE(done.load());  // still waiting
    t.FieldByName("Cantitate").SetAsFloat(t.FieldByName("Cantitate").AsFloat() + 1);
    ASSERT_TRUE(t.Post());
    tr.Commit();
    second->wait();
    delete second;
    EXPECT_DOUBLE_EQ(qty("A"), 111);
}

// A writer that may wait only so long for the record is refused as busy, its transaction
// cannot commit, and the holder goes on; asked again, it writes.
TEST_P(WritePathTest, AWriterWaitingInVainForTheLockIsRefusedAsBusy)
{
    TDatabase& other = OtherConnection();
    TTable o;
    o.SetDatabase(&other);
    o.TableName = "Stoc";
    o.Open();
    {
        TTransaction tr(Db());
        ASSERT_TRUE(t.FindKey({"A"}));
        ASSERT_TRUE(t.Edit());
        auto busy = [](const std::function<void()>& f) {
            try {
                f();
                ADD_FAILURE() << "did not wait in vain";
            } catch (const EDBEngineError& e) {
                EXPECT_TRUE(IsLockBusyError(e)) << e.FullText().toStdString();
                EXPECT_EQ(e.Message(), QString(DbMsg::EngineError));
            }
        };
        if (IsPg()) {
            other.ExecRaw("SET lock_timeout = '200ms'");
            TTransaction tr2(other);
            ASSERT_TRUE(o.FindKey({"A"}));
            busy([&] { o.Edit(); });
            EXPECT_EQ(o.State(), dsBrowse);
            try {
                tr2.Commit();
                ADD_FAILURE() << "committed after the refusal";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Message(), DbMsg::TransactionFailed);
            }
        } else {
            other.WriteLockWaitMs = 200;
            busy([&] { TTransaction tr2(other); });
        }
        EXPECT_FALSE(other.InTransaction());
        t.FieldByName("Cantitate").SetAsFloat(t.FieldByName("Cantitate").AsFloat() + 1);
        ASSERT_TRUE(t.Post());
        tr.Commit();
    }
    TTransaction tr3(other);
    ASSERT_TRUE(o.FindKey({"A"}));
    ASSERT_TRUE(o.Edit());
    o.FieldByName("Cantitate").SetAsFloat(o.FieldByName("Cantitate").AsFloat() + 5);
    ASSERT_TRUE(o.Post());
    tr3.Commit();
    EXPECT_DOUBLE_EQ(qty("A"), 16);
}

// A table keeps the text of its key reads and of its updates by their shape; none of them
// may outlive what it was built for: the order, a range, the master's record, which key
// values are NULL, which fields a post changes and which were read as NULL.
class KeptStatementTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MakeTable("Art", "Grupa A8, Cod A10, Den A30, Pret N, Obs A20", "Grupa;Cod",
                  {TIndexDef("ByDen", "Den;Pret", 0), TIndexDef("ByPret", "Pret", 0)});
        const struct { const char *grupa, *cod, *den; double pret; const char* obs; } rows[] = {
            {"G1", "A", "Mere", 3, "x"}, {"G1", "B", "Pere", 5, nullptr}, {"G2", "A", "Mere", 4, nullptr},
            {"G2", "C", "Prune", 5, "y"}, {"G3", "A", nullptr, 7, nullptr},
        };
        for (const auto& r : rows)
            Db().Exec("INSERT INTO \"Art\" VALUES (?, ?, ?, ?, ?)",
                      {r.grupa, r.cod, r.den ? QVariant(r.den) : QVariant(), r.pret, r.obs ? QVariant(r.obs) : QVariant()});
        t.TableName = "Art";
        t.Open();
    }
    QString at() const { return t.FieldByName("Grupa").AsString() + "/" + t.FieldByName("Cod").AsString(); }
    // the record's name, price and remark as stored ("-" for NULL)
    QStringList row(const char* grupa, const char* cod)
    {
        QStringList out;
        for (const QVariant& v : Db().FirstRow("SELECT \"Den\", \"Pret\", \"Obs\" FROM \"Art\" WHERE \"Grupa\" = ? AND \"Cod\" = ?",
                                               {grupa, cod}))
            out << (v.isNull() ? QStringLiteral("-") : v.toString());
        return out;
    }
    TTable t;
};

TEST_P(KeptStatementTest, KeyReadsFollowTheOrderTheRangeAndTheMaster)
{
    // one key shape on three orders: the same values name other records
    ASSERT_TRUE(t.FindKey({"G2", "A"}));
    EXPECT_EQ(at(), "G2/A");
    t.SetIndexName("ByDen");
    ASSERT_TRUE(t.FindKey({"Mere", 4.0}));
    EXPECT_EQ(at(), "G2/A");
    ASSERT_TRUE(t.FindKey({"Mere"}));  // the first of two
    EXPECT_EQ(at(), "G1/A");
    // a NULL key value makes another text; the one with a value is still right after it
    ASSERT_TRUE(t.FindKey({QVariant(), 7.0}));
    EXPECT_EQ(at(), "G3/A");
    EXPECT_FALSE(t.FindKey({QVariant(), 4.0}));
    ASSERT_TRUE(t.FindKey({"Pere", 5.0}));
    EXPECT_EQ(at(), "G1/B");
    t.SetIndexFieldNames("Pret");
    ASSERT_TRUE(t.FindKey({5.0}));
    EXPECT_EQ(at(), "G1/B");
    // a range narrows the same read, and lets it go again
    t.SetRange({5.0}, {9.0});
    EXPECT_FALSE(t.FindKey({4.0}));
    ASSERT_TRUE(t.FindKey({7.0}));
    EXPECT_EQ(at(), "G3/A");
    t.SetRange({6.0}, {9.0});
    EXPECT_FALSE(t.FindKey({5.0}));
    t.CancelRange();
    ASSERT_TRUE(t.FindKey({4.0}));
    EXPECT_EQ(at(), "G2/A");
    t.SetIndexName("");
    ASSERT_TRUE(t.FindKey({"G1", "B"}));
    EXPECT_EQ(at(), "G1/B");
    t.FindNearest({"G2", "B"});
    EXPECT_EQ(at(), "G2/C");

    // a detail table's key read follows the master's record
    MakeTable("Grupe", "Grupa A8", "Grupa");
    for (const char* g : {"G1", "G2", "G3"}) Db().Exec("INSERT INTO \"Grupe\" VALUES (?)", {g});
    TTable grupe, detail;
    grupe.TableName = "Grupe";
    TDataSource src(&grupe);
    detail.TableName = "Art";
    detail.SetMasterSource(&src);
    detail.SetMasterFields("Grupa");
    grupe.Open();
    detail.Open();
    ASSERT_TRUE(detail.FindKey({"G1", "A"}));
    EXPECT_FALSE(detail.FindKey({"G2", "A"}));
    grupe.Next();
    EXPECT_FALSE(detail.FindKey({"G1", "A"}));
    ASSERT_TRUE(detail.FindKey({"G2", "A"}));
    EXPECT_EQ(detail.FieldByName("Den").AsString(), "Mere");
}

TEST_P(KeptStatementTest, UpdatesWriteTheFieldsEachPostChanged)
{
    auto edit = [&](const char* grupa, const char* cod, const std::function<void()>& change) {
        ASSERT_TRUE(t.FindKey({grupa, cod}));
        ASSERT_TRUE(t.Edit());
        change();
        ASSERT_TRUE(t.Post());
    };
    for (int inTransaction = 0; inTransaction < 2; ++inTransaction) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "each post its own");
        std::optional<TTransaction> tr;
        if (inTransaction) tr.emplace(Db());
        const double base = inTransaction ? 100 : 0;
        // one field, then another, then both: each post writes what it changed and nothing else
        edit("G1", "A", [&] { t.FieldByName("Pret").SetAsFloat(base + 10); });
        edit("G1", "A", [&] { t.FieldByName("Den").SetAsString(inTransaction ? "Mere verzi" : "Mere rosii"); });
        edit("G2", "A", [&] { t.FieldByName("Pret").SetAsFloat(base + 11); });
        edit("G2", "C", [&] {
            t.FieldByName("Den").SetAsString("Prune uscate");
            t.FieldByName("Pret").SetAsFloat(base + 12);
        });
        // a field read as NULL given a value, and one given NULL: the comparison with what
        // was read changes with them
        edit("G1", "B", [&] { t.FieldByName("Obs").SetAsString("nou"); });
        edit("G1", "B", [&] { t.FieldByName("Obs").Clear(); });
        edit("G3", "A", [&] { t.FieldByName("Pret").SetAsFloat(base + 13); });
        edit("G2", "C", [&] { t.FieldByName("Obs").Clear(); });
        if (tr) tr->Commit();
        EXPECT_EQ(row("G1", "A"), QStringList({inTransaction ? "Mere verzi" : "Mere rosii", QString::number(base + 10), "x"}));
        EXPECT_EQ(row("G2", "A"), QStringList({"Mere", QString::number(base + 11), "-"}));
        EXPECT_EQ(row("G2", "C"), QStringList({"Prune uscate", QString::number(base + 12), "-"}));
        EXPECT_EQ(row("G3", "A"), QStringList({"-", QString::number(base + 13), "-"}));
        EXPECT_EQ(row("G1", "B"), QStringList({"Pere", "5", "-"}));
    }
    // another program's change between read and post is refused, whatever text was kept
    ASSERT_TRUE(t.FindKey({"G2", "A"}));
    t.Edit();
    t.FieldByName("Pret").SetAsFloat(1);
    OtherConnection().Exec("UPDATE \"Art\" SET \"Obs\" = 'alt' WHERE \"Grupa\" = 'G2' AND \"Cod\" = 'A'");
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    EXPECT_EQ(row("G2", "A"), QStringList({"Mere", "111", "alt"}));
}

INSTANTIATE_DB_TEST(WritePathTest);
INSTANTIATE_DB_TEST(KeptStatementTest);

// On PostgreSQL a table's key reads, locking reads and changes run through the client
// library's own prepared statements (TDatabase::PgRunKept), the rest through Qt's driver.
// Whatever way a value goes, it is stored, read back and refused exactly as the statement
// path (TDatabase::Exec through Qt's driver) stores, reads and refuses it.
class KeptPathTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MakeTable("V", "Cod A10, Den A30, Val N, Nr I, Mic S, Activ L, Zi D, Obs M", "Cod");
        Db().AddColumn("V", TFieldDef("Moment", ftDateTime));
        Db().AddColumn("V", TFieldDef("Poza", ftBlob));
    }
    static inline const QStringList kFields = {"Den", "Val", "Nr", "Mic", "Activ", "Zi", "Obs", "Moment", "Poza"};
    static inline const std::vector<TFieldType> kTypes = {ftString, ftFloat, ftInteger, ftSmallint, ftBoolean,
                                                          ftDate, ftMemo, ftDateTime, ftBlob};
    static QString columns()
    {
        QStringList quoted;
        for (const QString& f : kFields) quoted << QuoteIdent(f);
        return quoted.join(", ");
    }
    // records A (Val 1) and B (Val 2), and the table `t` open on them
    void openTwoRecords()
    {
        Db().Exec("INSERT INTO \"V\" (\"Cod\", \"Den\", \"Val\") VALUES ('A', 'unu', 1), ('B', 'doi', 2)");
        t.TableName = "V";
        t.Open();
    }
    // Val of the record changed by `delta` through the table: key read, Edit, Post
    void add(const char* cod, double delta)
    {
        ASSERT_TRUE(t.FindKey({cod}));
        ASSERT_TRUE(t.Edit());
        t.FieldByName("Val").SetAsFloat(t.FieldByName("Val").AsFloat() + delta);
        ASSERT_TRUE(t.Post());
    }
    TTable t;
    // the record's values as the statement path reads them (Qt's driver), by field type
    std::vector<QVariant> readByStatement(const QString& cod)
    {
        QSqlQuery q = Db().Exec("SELECT " + columns() +
                                " FROM \"V\" WHERE \"Cod\" = ?", {cod});
        std::vector<QVariant> out;
        if (!q.next()) return out;
        for (int i = 0; i < kFields.size(); ++i) out.push_back(FieldValueFromEngine(q.value(i), kTypes[size_t(i)]));
        q.finish();
        return out;
    }
    // the same through a table (its key read)
    std::vector<QVariant> readByTable(const QString& cod)
    {
        std::vector<QVariant> out;
        if (!t.FindKey({cod})) return out;
        for (const QString& f : kFields) out.push_back(t.FieldByName(f).Value());
        return out;
    }
    // equal in type, NULL-ness and value (numbers bit for bit: a negative zero is not zero)
    static bool same(const QVariant& a, const QVariant& b)
    {
        if (a.typeId() != b.typeId() || a.isNull() != b.isNull()) return false;
        if (a.isNull()) return true;
        if (a.typeId() == QMetaType::Double) {
            const double x = a.toDouble(), y = b.toDouble();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        return a == b;
    }
    static std::string show(const std::vector<QVariant>& values)
    {
        QStringList out;
        for (const QVariant& v : values)
            out << (v.isNull() ? QStringLiteral("NULL")
                               : QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()),
                                                             v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                                                             : v.toString()));
        return out.join(" | ").toStdString();
    }
};

TEST_P(KeptPathTest, ValuesGoInAndComeBackAsThroughTheStatementPath)
{
    const QString quotes = QString::fromUtf8("l'apostrof \"ghilimele\" \\\\ backslash\nlinie\ttab; DROP TABLE \"V\"; --");
    const QString romanian = QString::fromUtf8("Științe, țări ĂÂÎȘȚ ăâîșț ş ţ");
    const QByteArray bytes("\0\1\xff'\\\"", 6);
    // Den, Val, Nr, Mic, Activ, Zi, Obs, Moment, Poza
    const std::vector<QVariantList> cases = {
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {romanian, 0.1, 0, 0, false, QDate(1, 1, 1), quotes, QVariant(), QVariant()},
        {QStringLiteral("O'Brien"), 1.7976931348623157e308, 2147483647, 32767, true, QDate(9999, 12, 31),
         QString::fromUtf8("😀 € ș") + QString(3000, 'x'), QVariant(), QVariant()},
        {QString(30, QChar(0x021B)), -1.7976931348623157e308, -2147483647 - 1, -32768, true, QDate(2024, 2, 29), QVariant(),
         QVariant(), QVariant()},
        {QStringLiteral("''"), 4.9406564584124654e-324, 1, 1, false, QDate(1, 12, 31), QStringLiteral("  "), QVariant(), QVariant()},
        {QStringLiteral("\\"), 2.2250738585072014e-308, -1, -1, QVariant(), QDate(2000, 1, 1), QVariant(), QVariant(), QVariant()},
        {QStringLiteral(" spatii "), -0.0, 0, 0, true, QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("mare"), 1e20, 7, 7, false, QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("zecimale"), 123456789.12345679, 8, 8, true, QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("fractie"), -0.30000000000000004, 9, 9, true, QVariant(), QVariant(), QVariant(), QVariant()},
        // a date and time and bytes go through Qt's driver on every path
        {QStringLiteral("timp"), 2.5, 10, 10, true, QDate(2024, 5, 6), QVariant(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)),
         bytes},
    };
    t.TableName = "V";
    t.Open();
    auto setFields = [&](const QVariantList& values) {
        for (int i = 0; i < kFields.size(); ++i) {
            if (values[i].isNull()) t.FieldByName(kFields[i]).Clear();
            else t.FieldByName(kFields[i]).SetValue(values[i]);
        }
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        const QString n = QString::number(c);
        // the statement path
        QVariantList stmt = {"S" + n};
        stmt << cases[c];
        Db().Exec("INSERT INTO \"V\" (\"Cod\", " + columns() +
                      ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  stmt);
        // a table's insert; a table's update of a blank record, on its own and inside a transaction
        t.Append();
        t.FieldByName("Cod").SetAsString("I" + n);
        setFields(cases[c]);
        ASSERT_TRUE(t.Post());
        for (const QString& cod : {"U" + n, "W" + n}) {
            Db().Exec("INSERT INTO \"V\" (\"Cod\", \"Den\", \"Val\") VALUES (?, 'x', 3)", {cod});
            std::optional<TTransaction> tr;
            if (cod.startsWith('W')) tr.emplace(Db());
            ASSERT_TRUE(t.FindKey({cod}));
            ASSERT_TRUE(t.Edit());
            setFields(cases[c]);
            ASSERT_TRUE(t.Post());
            if (tr) tr->Commit();
        }
        const std::vector<QVariant> expected = readByStatement("S" + n);
        ASSERT_EQ(expected.size(), size_t(kFields.size()));
        t.Refresh();
        for (const QString& cod : {"S" + n, "I" + n, "U" + n, "W" + n}) {
            for (const auto& got : {readByStatement(cod), readByTable(cod)}) {
                bool equal = got.size() == expected.size();
                for (size_t i = 0; equal && i < got.size(); ++i) equal = same(got[i], expected[i]);
                EXPECT_TRUE(equal) << cod.toStdString() << "\n got      " << show(got) << "\n expected " << show(expected);
            }
        }
    }
    if (!IsPg()) {
        EXPECT_FALSE(Db().PgRunKept("SELECT 1", {}));
        return;
    }
    // The client library's rows give the very values Qt's driver gives, column by column.
    const QString select = "SELECT \"Cod\", " + columns() +
                           " FROM \"V\" WHERE \"Cod\" = ?";
    for (size_t c = 0; c < cases.size(); ++c) {
        for (const QString& cod : {"S" + QString::number(c), "U" + QString::number(c)}) {
            std::vector<QVariant> kept;
            const std::optional<int> n = Db().PgRunKept(select, {cod}, [&](const TPgRow& r) {
                for (int i = 0; i < r.Columns(); ++i) kept.push_back(r.Value(i));
            });
            ASSERT_TRUE(n.has_value());
            EXPECT_EQ(*n, 1);
            QSqlQuery q = Db().ExecRaw(select, {cod});
            ASSERT_TRUE(q.next());
            std::vector<QVariant> qt;
            for (int i = 0; i < q.record().count(); ++i) qt.push_back(q.value(i));
            bool equal = kept.size() == qt.size();
            for (size_t i = 0; equal && i < qt.size(); ++i) equal = same(kept[i], qt[i]);
            EXPECT_TRUE(equal) << cod.toStdString() << "\n kept " << show(kept) << "\n qt   " << show(qt);
        }
    }
}

TEST_P(KeptPathTest, RefusalsAreTheStatementPathsAndLeaveTheTransactionAsItDoes)
{
    Db().Exec("INSERT INTO \"V\" (\"Cod\", \"Den\", \"Val\") VALUES ('A', 'scurt', 1)");
    struct Outcome {
        bool ran = false, keyViolation = false, engine = false;
        QString message, code;
    };
    // what running `f` came to
    auto outcome = [](const std::function<bool()>& f) {
        Outcome o;
        try {
            o.ran = f();
        } catch (const EDatabaseError& e) {
            o.keyViolation = IsKeyViolation(e);
            o.message = e.Message();
            if (auto* engine = dynamic_cast<const EDBEngineError*>(&e)) {
                o.engine = true;
                o.code = engine->EngineCode();
            }
        }
        return o;
    };
    // The kept path: PostgreSQL's client library statements (planned at each run, or once);
    // SQLite's own kept statements.
    auto kept = [&](const QString& sql, const QVariantList& values, bool planOnce) {
        return outcome([&] {
            if (!IsPg()) return Db().ExecCountedRaw(sql, values) >= 0;
            const bool ran = Db().PgRunKept(sql, values, {}, planOnce).has_value();
            EXPECT_TRUE(ran) << "went through Qt's driver: " << sql.toStdString();
            return ran;
        });
    };
    auto statement = [&](const QString& sql, const QVariantList& values) {
        return outcome([&] {
            Db().ExecRaw(sql, values);
            return true;
        });
    };
    struct Case {
        QString sql;
        QVariantList values;
        QString message;  // what both paths say
        bool refusedByEngine;
    };
    const QString tooLong = IsPg() ? QStringLiteral("Valoare prea lunga pentru un camp de tip text")
                                   : QStringLiteral("Valoare prea lunga pentru campul Den: cel mult 30 caractere");
    const std::vector<Case> cases = {
        {"UPDATE \"V\" SET \"Den\" = ? WHERE \"Cod\" = ?", {QString(31, 'y'), "A"}, tooLong, true},
        {"UPDATE \"V\" SET \"Zi\" = ? WHERE \"Cod\" = ?", {QDate(10000, 1, 1), "A"},
         QString(DbRefusal::DateOutOfRange).arg(DateValueText(QDate(10000, 1, 1))), false},
        {"INSERT INTO \"V\" (\"Cod\", \"Den\") VALUES (?, ?)", {"A", "dublura"}, DbMsg::KeyViolation, true},
        {"UPDATE \"V\" SET \"Val\" = ? WHERE \"Cod\" = ?", {"abc", "A"},
         IsPg() ? QString(DbMsg::EngineError) : QStringLiteral("Valoare nepermisa pentru campul Val"), true},
        {"UPDATE \"V\" SET \"Mic\" = ? WHERE \"Cod\" = ?", {40000, "A"},
         IsPg() ? QString(DbMsg::EngineError) : QStringLiteral("Valoare nepermisa pentru campul Mic"), true},
        {"UPDATE \"V\" SET \"Den\" = ? WHERE \"Cod\" = ?", {QString("a") + QChar(0) + "b", "A"}, DbMsg::ForbiddenCharValue, false},
        {"UPDATE \"Nimic\" SET \"Den\" = ? WHERE \"Cod\" = ?", {"x", "A"}, DbMsg::EngineError, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString() + " " + c.values.value(0).toString().left(10).toStdString());
        const Outcome a = statement(c.sql, c.values);
        EXPECT_FALSE(a.ran);
        EXPECT_EQ(a.message, c.message);
        for (const bool planOnce : {false, true}) {
            const Outcome b = kept(c.sql, c.values, planOnce);
            EXPECT_EQ(b.message, a.message);
            EXPECT_EQ(b.keyViolation, a.keyViolation);
            EXPECT_EQ(b.engine, a.engine);
            EXPECT_EQ(b.code, a.code);
        }
        // Inside a transaction: a value refused before the engine leaves it sound; one the
        // engine refused leaves a PostgreSQL transaction unable to commit, and says so.
        for (int way = 0; way < 3; ++way) {
            TTransaction tr(Db());
            Db().Exec("UPDATE \"V\" SET \"Val\" = \"Val\" + 1 WHERE \"Cod\" = 'A'");
            const Outcome o = way ? kept(c.sql, c.values, way == 2) : statement(c.sql, c.values);
            EXPECT_EQ(o.message, c.message);
            if (IsPg() && c.refusedByEngine) {
                try {
                    tr.Commit();
                    ADD_FAILURE() << "committed after a refused statement";
                } catch (const EDatabaseError& e) {
                    EXPECT_EQ(e.Message(), DbMsg::TransactionFailed);
                }
            } else {
                EXPECT_NO_THROW(tr.Commit());
            }
            EXPECT_FALSE(Db().InTransaction());
        }
    }
    EXPECT_EQ(Scalar("SELECT \"Den\" FROM \"V\" WHERE \"Cod\" = 'A'").toString(), "scurt");
    EXPECT_TRUE(Scalar("SELECT \"Mic\" FROM \"V\" WHERE \"Cod\" = 'A'").isNull());
    if (!IsPg()) return;
    // Values only Qt's driver binds, or that the server would read otherwise than Qt's
    // literal (1.5 into a whole number is rounded there), leave the kept path untouched.
    const std::vector<std::pair<QString, QVariant>> others = {
        {"Poza", QByteArray("ab")}, {"Moment", QDateTime(QDate(2024, 1, 2), QTime(3, 4))}, {"Nr", 1.5}, {"Nr", true},
        {"Activ", 1}, {"Den", 1.5e20},
    };
    for (const auto& [field, value] : others) {
        const QString sql = "UPDATE \"V\" SET \"" + field + "\" = ? WHERE \"Cod\" = ?";
        EXPECT_FALSE(Db().PgRunKept(sql, {value, "A"}).has_value()) << field.toStdString();
    }
    EXPECT_TRUE(Scalar("SELECT \"Nr\" FROM \"V\" WHERE \"Cod\" = 'A'").isNull());
    Db().Exec("UPDATE \"V\" SET \"Nr\" = ? WHERE \"Cod\" = ?", {1.5, "A"});
    EXPECT_EQ(Scalar("SELECT \"Nr\" FROM \"V\" WHERE \"Cod\" = 'A'").toInt(), 2);
}

// The statements a connection keeps through the client library live on the server: a schema
// change lets them go (bounded however often it comes), another program's change of a table
// under one is taken as Qt's kept statements take it, and a connection made again, a
// statement dropped behind the layer's back or another statement's rows still being read
// break nothing.
TEST_P(KeptPathTest, ASchemaChangeBetweenTwoRunsOfAStatement)
{
    openTwoRecords();
    auto val = [&](const char* cod) { return Scalar("SELECT \"Val\" FROM \"V\" WHERE \"Cod\" = ?", {cod}).toDouble(); };
    add("A", 1);
    // this program changes the schema: the kept statements go, the next runs prepare again
    Db().AddColumn("V", TFieldDef("Extra", ftInteger));
    MakeTable("Alta", "Cod A5", "Cod");
    add("A", 1);
    {
        TTransaction tr(Db());
        // (PostgreSQL) a column the kept reads hand back changes its type: a statement still
        // kept would be refused, and would fail the transaction
        if (IsPg()) Db().ExecRaw("ALTER TABLE \"V\" ALTER COLUMN \"Obs\" TYPE VARCHAR(50)");
        add("B", 1);
        Db().DropTable("Alta");
        add("B", 1);
        add("A", 1);
        tr.Commit();
    }
    EXPECT_DOUBLE_EQ(val("A"), 4);
    EXPECT_DOUBLE_EQ(val("B"), 4);
    // another program adds a column, and (PostgreSQL) widens one the reads hand back: the
    // kept read's answer changes its type under it
    ASSERT_TRUE(t.FindKey({"A"}));
    OtherConnection().Exec("ALTER TABLE \"V\" ADD COLUMN \"Alt\" INTEGER");
    if (IsPg()) OtherConnection("OTHER2").ExecRaw("ALTER TABLE \"V\" ALTER COLUMN \"Den\" TYPE VARCHAR(40)");
    add("A", 1);  // outside a transaction: prepared again, nothing was lost
    EXPECT_DOUBLE_EQ(val("A"), 5);
    if (IsPg()) {
        // the server holds a bounded number of them, however many schema changes come
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(t.FindKey({i % 2 ? "A" : "B"}));
            Db().InvalidateCatalog();
        }
        const int held = Scalar("SELECT COUNT(*) FROM pg_prepared_statements WHERE name LIKE 'gp\\_k%'").toInt();
        EXPECT_GT(held, 0);
        EXPECT_LT(held, 70);
    }
    ASSERT_TRUE(t.FindKey({"B"}));
    EXPECT_EQ(t.FieldByName("Den").AsString(), "doi");
}

TEST_P(KeptPathTest, AResetConnectionAForgottenStatementAndRowsStillBeingRead)
{
    MakeTable("Mult", "Nr I", "Nr");
    Db().Exec("INSERT INTO \"Mult\" SELECT * FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 3000) "
              "SELECT n FROM s) x");
    openTwoRecords();
    // (read afresh each time: the connection's own kept statements may be gone below)
    auto val = [&](const char* cod) {
        QSqlQuery q = Db().ExecRaw("SELECT \"Val\" FROM \"V\" WHERE \"Cod\" = ?", {cod});
        return q.next() ? q.value(0).toDouble() : -1;
    };
    add("A", 1);
    // another statement's rows still being read: the table's statements go through Qt's
    // driver, which sets those rows aside, as it does for any statement of its own
    {
        QSqlQuery reading(Db().Connection());
        reading.setForwardOnly(true);
        ASSERT_TRUE(reading.exec("SELECT \"Nr\" FROM \"Mult\" ORDER BY \"Nr\""));
        ASSERT_TRUE(reading.next());
        EXPECT_EQ(reading.value(0).toInt(), 1);
        if (IsPg()) {
            EXPECT_FALSE(Db().PgRunKept("SELECT \"Den\" FROM \"V\" WHERE \"Cod\" = ?", {"A"}).has_value());
        }
        add("A", 1);
    }
    EXPECT_DOUBLE_EQ(val("A"), 3);
    if (!IsPg()) return;
    // the server forgets the statements (dropped from outside the layer): outside a
    // transaction they are prepared again at once
    QSqlQuery(Db().Connection()).exec("DEALLOCATE ALL");
    add("A", 1);
    EXPECT_DOUBLE_EQ(val("A"), 4);
    // inside one the refusal fails that transaction, as any refused statement does: nothing
    // of it is written, and the next one runs
    QSqlQuery(Db().Connection()).exec("DEALLOCATE ALL");
    {
        TTransaction tr(Db());
        EXPECT_THROW(add("B", 1), EDBEngineError);
        EXPECT_THROW(tr.Commit(), EDatabaseError);
    }
    {
        TTransaction tr(Db());
        add("B", 1);
        add("A", 1);
        tr.Commit();
    }
    EXPECT_DOUBLE_EQ(val("A"), 5);
    EXPECT_DOUBLE_EQ(val("B"), 3);
    // the connection made again (a new server process, which holds none of them)
    const int before = PQbackendPID(Db().PgConnection());
    PQreset(Db().PgConnection());
    ASSERT_EQ(PQstatus(Db().PgConnection()), CONNECTION_OK);
    ASSERT_NE(PQbackendPID(Db().PgConnection()), before);
    {
        TTransaction tr(Db());
        add("B", 1);
        tr.Commit();
    }
    add("A", 1);
    EXPECT_DOUBLE_EQ(val("A"), 6);
    EXPECT_DOUBLE_EQ(val("B"), 4);
}

// A record named by its key is read, written and deleted by a plan the server makes once;
// seeks keep theirs made for each run's values; and whatever happens to such a statement
// (refused in or out of a transaction, inside a savepoint given up), the session goes on
// planning every other statement for its values (inside a transaction: every statement
// with values, whatever the transaction's own setting between them).
TEST_P(KeptPathTest, RecordsNamedByTheirKeyArePlannedOnceAndTheSessionKeepsItsPlanning)
{
    openTwoRecords();
    auto planning = [&] { return IsPg() ? Db().Scalar("SHOW plan_cache_mode").toString() : QString(); };
    const QString each = IsPg() ? QStringLiteral("force_custom_plan") : QString();
    auto val = [&](const char* cod) {
        QSqlQuery q = Db().ExecRaw("SELECT \"Val\" FROM \"V\" WHERE \"Cod\" = ?", {cod});
        return q.next() ? q.value(0).toDouble() : -1;
    };
    // a seek with a value kept prepared by Qt's driver (counted below)
    int seeks = 0;
    auto seek = [&] {
        EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM \"V\" WHERE \"Cod\" >= ? AND 17 = 17", {"A"}).toInt(), 2);
        ++seeks;
    };
    for (int i = 0; i < 6; ++i) add("A", 1);  // outside a transaction
    EXPECT_EQ(planning(), each);
    {
        TTransaction tr(Db());
        for (int i = 0; i < 6; ++i) add("B", 1);
        seek();
        // refused inside the transaction (the key taken): the transaction goes on
        ASSERT_TRUE(t.FindKey({"B"}));
        t.Edit();
        t.FieldByName("Cod").SetAsString("A");
        EXPECT_THROW(t.Post(), EKeyViolation);
        t.Cancel();
        seek();
        // refused inside a savepoint given up
        {
            TJoinTransaction inner(Db(), true);
            add("A", 100);
            t.Append();
            t.FieldByName("Cod").SetAsString("B");
            EXPECT_THROW(t.Post(), EKeyViolation);
            t.Cancel();
        }
        seek();
        add("B", 1);
        tr.Commit();
    }
    EXPECT_EQ(planning(), each);
    // refused outside a transaction
    t.Append();
    t.FieldByName("Cod").SetAsString("A");
    EXPECT_THROW(t.Post(), EKeyViolation);
    t.Cancel();
    EXPECT_EQ(planning(), each);
    // a transaction failed by a refusal and given up
    {
        TTransaction tr(Db());
        add("A", 1);
        EXPECT_THROW(Db().ExecRaw("INSERT INTO \"V\" (\"Cod\") VALUES (?)", {"B"}), EDatabaseError);
        try {
            add("A", 1000);  // (refused too where the engine failed the transaction)
        } catch (const EDatabaseError&) {
        }
    }
    EXPECT_EQ(planning(), each);
    // a record added and deleted through the table
    t.Append();
    t.FieldByName("Cod").SetAsString("C");
    ASSERT_TRUE(t.Post());
    ASSERT_TRUE(t.FindKey({"C"}));
    t.Delete();
    EXPECT_EQ(planning(), each);
    EXPECT_DOUBLE_EQ(val("A"), 7);  // 1 + 6; what was given up left nothing
    EXPECT_DOUBLE_EQ(val("B"), 9);  // 2 + 6 + 1
    EXPECT_DOUBLE_EQ(val("C"), -1);
    // a seek (the first record from a key on) keeps its plan made for its values
    t.FindNearest({"AA"});
    EXPECT_EQ(t.FieldByName("Cod").AsString(), "B");
    t.FindNearest({"A"});
    EXPECT_EQ(t.FieldByName("Cod").AsString(), "A");
    if (!IsPg()) return;
    auto plans = [&](const QString& like) {
        QSqlQuery q = Db().ExecRaw("SELECT SUM(\"generic_plans\"), SUM(\"custom_plans\") FROM \"pg_prepared_statements\" "
                                   "WHERE NOT \"from_sql\" AND \"statement\" LIKE ?",
                                   {like});
        EXPECT_TRUE(q.next());
        return std::pair{q.value(0).toInt(), q.value(1).toInt()};
    };
    const auto [updateGeneric, updateCustom] = plans("UPDATE %");
    EXPECT_GE(updateGeneric, 13);
    EXPECT_EQ(updateCustom, 0);
    const auto [lockGeneric, lockCustom] = plans("%FOR UPDATE%");
    EXPECT_GE(lockGeneric, 6);
    EXPECT_EQ(lockCustom, 0);
    const auto [seekGeneric, seekCustom] = plans("%\"Cod\" >= $1 ORDER BY%");
    EXPECT_EQ(seekGeneric, 0);
    EXPECT_GE(seekCustom, 2);
    QSqlQuery q = Db().ExecRaw("SELECT \"generic_plans\", \"custom_plans\" FROM \"pg_prepared_statements\" WHERE \"statement\" LIKE ?",
                               {"%17 = 17%"});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), seeks);
}

// Inside a transaction, statements naming their record by its key come in runs: the
// transaction's planning is left generic from one to the next, and put back before any
// statement with values planned for them, whichever way it runs (Qt's driver, kept by the
// layer, the layer's own read, a prepared statement), also where a savepoint given up
// brings the generic setting back.
TEST_P(KeptPathTest, InsideATransactionEveryStatementWithValuesIsPlannedForThem)
{
    openTwoRecords();
    TTable other;  // a seek of another table, kept by the layer (not one record by its key)
    other.SetDatabase(&Db());
    other.TableName = "V";
    other.Open();
    TPreparedStatement prepared(Db(), "SELECT COUNT(*) FROM \"V\" WHERE \"Cod\" <= ? AND 23 = 23");
    int runs = 0;
    auto seeks = [&] {
        EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM \"V\" WHERE \"Cod\" >= ? AND 19 = 19", {"A"}).toInt(), 2);
        add("A", 1);
        other.FindNearest({"AA"});
        EXPECT_EQ(other.FieldByName("Cod").AsString(), "B");
        add("B", 1);
        EXPECT_EQ(prepared.Scalar({"B"}).toInt(), 2);
        add("A", 1);
        int read = 0;
        if (IsPg())
            EXPECT_TRUE(Db().PgReadRaw("SELECT \"Cod\" FROM \"V\" WHERE \"Cod\" > ?", {"A"}, [&](const TPgRow&) { ++read; }));
        else
            read = 1;
        EXPECT_EQ(read, 1);
        add("B", 1);
        add("B", 1);
        ++runs;
    };
    {
        TTransaction tr(Db());
        for (int i = 0; i < 3; ++i) seeks();
        // a savepoint given up after the seeks put the planning back: the setting left by
        // the records named before it is the transaction's again
        add("A", 1);
        {
            TJoinTransaction inner(Db(), true);
            seeks();
            EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM \"V\" WHERE \"Cod\" >= ? AND 19 = 19", {"B"}).toInt(), 1);
        }
        seeks();
        tr.Commit();
    }
    {
        TTransaction tr(Db());
        seeks();
        // (given up: rolled back as the guard goes)
    }
    seeks();  // outside a transaction
    if (!IsPg()) return;
    EXPECT_EQ(Db().Scalar("SHOW plan_cache_mode").toString(), "force_custom_plan");
    auto plans = [&](const char* like) {
        QSqlQuery q = Db().ExecRaw(
            "SELECT SUM(\"generic_plans\"), SUM(\"custom_plans\") FROM \"pg_prepared_statements\" WHERE \"statement\" LIKE ?", {like});
        EXPECT_TRUE(q.next());
        return std::pair{q.value(0).toInt(), q.value(1).toInt()};
    };
    for (const char* like : {"%19 = 19%", "%23 = 23%", "%\"Cod\" >= $1 ORDER BY%"}) {
        SCOPED_TRACE(like);
        const auto [generic, custom] = plans(like);
        EXPECT_EQ(generic, 0);
        EXPECT_GE(custom, runs);
    }
    // the records named by their key stayed planned once throughout
    const auto [updateGeneric, updateCustom] = plans("%UPDATE%");
    EXPECT_GE(updateGeneric, 5 * runs);
    EXPECT_EQ(updateCustom, 0);
    // what was given up left nothing: five runs kept (2 to A, 3 to B each) and one to A
    auto val = [&](const char* cod) { return Db().Scalar("SELECT \"Val\" FROM \"V\" WHERE \"Cod\" = ?", {cod}).toDouble(); };
    EXPECT_DOUBLE_EQ(val("A"), 1 + 5 * 2 + 1);
    EXPECT_DOUBLE_EQ(val("B"), 2 + 5 * 3);
}

// A statement naming its record by its key, run by ScalarByKey / ExecByKey, answers as
// Scalar and Exec do (a value, no row, a NULL, a change's returned value, a refusal), and on
// PostgreSQL is planned once.
TEST_P(KeptPathTest, StatementsByKeyAnswerAsScalarAndExecAndArePlannedOnce)
{
    openTwoRecords();
    Db().Exec("UPDATE \"V\" SET \"Den\" = NULL WHERE \"Cod\" = 'B'");
    struct Case {
        const char* sql;
        QVariantList params;
    };
    const Case reads[] = {
        {"SELECT \"Val\" FROM \"V\" WHERE \"Cod\" = ?", {"A"}},
        {"SELECT \"Den\" FROM \"V\" WHERE \"Cod\" = ?", {"A"}},
        {"SELECT \"Den\" FROM \"V\" WHERE \"Cod\" = ?", {"B"}},  // NULL
        {"SELECT \"Den\" FROM \"V\" WHERE \"Cod\" = ?", {"Z"}},  // no row
    };
    for (int run = 0; run < 7; ++run)
        for (const Case& c : reads) {
            SCOPED_TRACE(c.sql);
            const QVariant want = Db().Scalar(c.sql, c.params), got = Db().ScalarByKey(c.sql, c.params);
            EXPECT_EQ(got.isValid(), want.isValid());
            EXPECT_EQ(got.isNull(), want.isNull());
            EXPECT_EQ(got, want);
        }
    {
        TTransaction tr(Db());
        for (int run = 0; run < 6; ++run)
            EXPECT_DOUBLE_EQ(
                Db().ScalarByKey("UPDATE \"V\" SET \"Val\" = \"Val\" + ? WHERE \"Cod\" = ? RETURNING \"Val\"", {1.5, "A"}).toDouble(),
                1 + 1.5 * (run + 1));
        EXPECT_FALSE(Db().ScalarByKey("UPDATE \"V\" SET \"Val\" = 0 WHERE \"Cod\" = ? RETURNING \"Val\"", {"Z"}).isValid());
        Db().ExecByKey("DELETE FROM \"V\" WHERE \"Cod\" = ?", {"B"});
        tr.Commit();
    }
    EXPECT_DOUBLE_EQ(Db().Scalar("SELECT \"Val\" FROM \"V\" WHERE \"Cod\" = ?", {"A"}).toDouble(), 10);
    EXPECT_FALSE(Db().Scalar("SELECT \"Val\" FROM \"V\" WHERE \"Cod\" = ?", {"B"}).isValid());
    // a refusal comes as from Exec, and inside a savepoint given up leaves the transaction going
    const char* insert = "INSERT INTO \"V\" (\"Cod\", \"Val\") VALUES (?, ?)";
    EXPECT_THROW(Db().ExecByKey(insert, {"A", 1}), EKeyViolation);
    {
        TTransaction tr(Db());
        {
            TJoinTransaction inner(Db(), true);
            EXPECT_THROW(Db().ExecByKey(insert, {"A", 2}), EKeyViolation);
        }
        Db().ExecByKey(insert, {"C", 3});
        tr.Commit();
    }
    EXPECT_DOUBLE_EQ(Db().Scalar("SELECT \"Val\" FROM \"V\" WHERE \"Cod\" = ?", {"C"}).toDouble(), 3);
    if (!IsPg()) return;
    QSqlQuery q = Db().ExecRaw("SELECT SUM(\"generic_plans\"), SUM(\"custom_plans\") FROM \"pg_prepared_statements\" "
                               "WHERE NOT \"from_sql\" AND \"statement\" LIKE ?",
                               {"%\"Cod\" = $%"});
    ASSERT_TRUE(q.next());
    EXPECT_GE(q.value(0).toInt(), 4 * 7 + 6);
    EXPECT_EQ(q.value(1).toInt(), 0);
}

INSTANTIATE_DB_TEST(KeptPathTest);

