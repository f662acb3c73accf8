// The temporary table: created empty at every opening, dropped at closing, keys enforced.
#include "support/db_test.h"
#include "platform/db/temp_table.h"

class TempTableTest : public DbTest {
protected:
    static void defineLayoutTable(TTempTable& t, const QString& name)
    {
        t.TableName = name;
        t.FieldDefs = ParseFieldDefs("Section A40, Name A40, Value A80, Nr I");
        t.IndexDefs = {TIndexDef("", "Section;Name", ixPrimary | ixUnique)};
    }
    static void add(TTempTable& t, const QString& s, const QString& n)
    {
        t.Append();
        t.FieldByName("Section").SetAsString(s);
        t.FieldByName("Name").SetAsString(n);
        t.Post();
    }
};

TEST_P(TempTableTest, EveryOpeningStartsEmptyAndClosingDropsIt)
{
    for (int run = 0; run < 2; ++run) {
        TTempTable x1, x2;
        defineLayoutTable(x1, "X1X.DB");
        defineLayoutTable(x2, "X2X.DB");
        x1.Open();
        x2.Open();
        EXPECT_TRUE(x1.IsEmpty());
        EXPECT_TRUE(x2.IsEmpty());
        add(x1, "Header", "Left");
        add(x1, "Header", "Top");
        add(x2, "Lines", "Left");
        EXPECT_EQ(x1.RecordCount(), 2);
        EXPECT_EQ(x2.RecordCount(), 1);
        const QString engineName = x1.ResolvedTableName();
        EXPECT_TRUE(engineName.startsWith("X1X"));
        EXPECT_TRUE(Priv().TableExists(engineName));
        EXPECT_FALSE(Db().TableExists(engineName));
        x1.Close();
        EXPECT_FALSE(Priv().TableExists(engineName));
        x1.Open();
        EXPECT_TRUE(x1.IsEmpty());
    }
    EXPECT_TRUE(Priv().TableNames().isEmpty());
}

TEST_P(TempTableTest, TwoTablesOfOneNameKeepTheirOwnRows)
{
    TTempTable a, b;
    defineLayoutTable(a, "X1X.DB");
    defineLayoutTable(b, "X1X.DB");
    a.Open();
    add(a, "Header", "Left");
    b.Open();
    add(b, "Lines", "Top");
    add(b, "Lines", "Left");
    EXPECT_EQ(a.RecordCount(), 1);
    EXPECT_EQ(b.RecordCount(), 2);
    a.First();
    EXPECT_EQ(a.FieldByName("Section").AsString(), "Header");
    b.Close();
    EXPECT_EQ(a.RecordCount(), 1);
    a.Close();
    EXPECT_TRUE(Priv().TableNames().isEmpty());
}

TEST_P(TempTableTest, AnOpeningLeavesATableOfItsNameThatIsNotItsOwnAlone)
{
    TTempTable t;
    defineLayoutTable(t, "X1X.DB");
    t.Open();
    const QString first = t.ResolvedTableName();
    t.Close();
    // The next opening would take the next number: a table of that name is already there.
    const int n = first.mid(first.lastIndexOf("$t") + 2).toInt();
    const QString taken = first.left(first.lastIndexOf("$t") + 2) + QString::number(n + 1);
    Priv().CreateTable(taken, ParseFieldDefs("Cod A10"), {}, true);
    Priv().Exec("INSERT INTO \"" + taken + "\" (\"Cod\") VALUES (?)", {"a"});
    t.Open();
    EXPECT_NE(t.ResolvedTableName(), taken);
    EXPECT_TRUE(t.IsEmpty());
    t.Close();
    EXPECT_TRUE(Priv().TableExists(taken));
    EXPECT_EQ(Priv().TableNames(), QStringList{taken});
    Priv().DropTable(taken);
}

TEST_P(TempTableTest, PrimaryIndexRefusesSecondRowWithSameKey)
{
    TTempTable t;
    defineLayoutTable(t, "X1X.DB");
    t.Open();
    add(t, "Header", "Left");
    t.Append();
    t.FieldByName("Section").SetAsString("Header");
    t.FieldByName("Name").SetAsString("Left");
    EXPECT_THROW(t.Post(), EKeyViolation);
    EXPECT_EQ(t.State(), dsInsert);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST_P(TempTableTest, DefinitionsFromFieldsAndEngineErrors)
{
    TTempTable t;
    t.TableName = "Tmp";
    t.AddField("Cod", ftString, 10);
    t.AddField("Val", ftFloat);
    t.Open();
    t.Append();
    t.FieldByName("Cod").SetAsString("A");
    t.FieldByName("Val").SetAsFloat(1.5);
    EXPECT_TRUE(t.Post());
    TFieldDefs f = Priv().GetFieldDefs(t.ResolvedTableName());
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], TFieldDef("Cod", ftString, 10));
    t.Close();
    // an index on a field that does not exist is the engine's error
    TTempTable bad;
    bad.TableName = "Bad";
    bad.FieldDefs = ParseFieldDefs("A A10");
    bad.IndexDefs = {TIndexDef("ix", "Nope", 0)};
    EXPECT_THROW(bad.Open(), EDatabaseError);
    EXPECT_FALSE(bad.Active());
    EXPECT_TRUE(Priv().TableNames().isEmpty());
}

// An answer table of a fixed name filled afresh: the same shape is emptied in place (the
// engine's own table stays: no schema change), another shape is made anew.
TEST_P(TempTableTest, CreateOrEmptyTableKeepsATableOfTheSameShape)
{
    const TFieldDefs fields = ParseFieldDefs("Client A30, Contor N, Data D, TVal N");
    const TIndexDefs indexes{TIndexDef("", "Client;Contor", ixPrimary | ixUnique), TIndexDef("ByDate", "Data", 0),
                             TIndexDef("ByName", "Client", ixCaseInsensitive)};
    // What tells one engine table from another made in its place.
    auto identity = [&] {
        return IsPg() ? Db().Scalar("SELECT CAST('pg_temp.\"ANSW_X\"'::regclass AS oid)").toLongLong()
                      : Db().Scalar("PRAGMA priv.schema_version").toLongLong();
    };
    auto fill = [&] {
        Db().Exec("INSERT INTO " + Priv().TableRef("ANSW_X") + " (\"Client\", \"Contor\", \"Data\", \"TVal\") VALUES (?, ?, ?, ?)",
                  {"C1", 1.0, QDate(2026, 3, 1), 10.0});
    };
    CreateOrEmptyTable(Priv(), "ANSW_X", fields, indexes);
    fill();
    const qint64 made = identity();
    CreateOrEmptyTable(Priv(), "ANSW_X", fields, indexes);
    EXPECT_EQ(identity(), made);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + Priv().TableRef("ANSW_X")).toInt(), 0);
    fill();  // the key is free again

    struct Case {
        const char* what;
        TFieldDefs fields;
        TIndexDefs indexes;
    };
    const std::vector<Case> others{
        {"a field more", ParseFieldDefs("Client A30, Contor N, Data D, TVal N, TPVal N"), indexes},
        {"a wider text", ParseFieldDefs("Client A40, Contor N, Data D, TVal N"), indexes},
        {"another key", fields, {TIndexDef("", "Contor", ixPrimary | ixUnique)}},
        {"an index less", fields, {TIndexDef("", "Client;Contor", ixPrimary | ixUnique)}},
    };
    for (const Case& c : others) {
        SCOPED_TRACE(c.what);
        CreateOrEmptyTable(Priv(), "ANSW_X", c.fields, c.indexes);
        TFieldDefs gotFields;
        TIndexDefs gotIndexes;
        Priv().GetTableDefs("ANSW_X", gotFields, gotIndexes);
        EXPECT_EQ(gotFields.size(), c.fields.size());
        EXPECT_EQ(gotFields.back().Name, c.fields.back().Name);
        EXPECT_EQ(gotFields.front().Size, c.fields.front().Size);
        EXPECT_EQ(gotIndexes.size(), c.indexes.size());
        EXPECT_EQ(gotIndexes.front().Fields, c.indexes.front().Fields);
        EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + Priv().TableRef("ANSW_X")).toInt(), 0);
        // made anew, then kept while the shape stays
        CreateOrEmptyTable(Priv(), "ANSW_X", c.fields, c.indexes);
        const qint64 kept = identity();
        CreateOrEmptyTable(Priv(), "ANSW_X", c.fields, c.indexes);
        EXPECT_EQ(identity(), kept);
    }
    EXPECT_FALSE(Db().TableExists("ANSW_X"));  // private, never in the working database
}

// An answer table filled by one SELECT: the rows as the SELECT gives them, the columns in
// the order named (key fields anywhere among them, a key field left to its default), bound
// values passed; on PostgreSQL the rows stand in the table in key order; the key still
// refuses a second row of the same key, and a fill that breaks it writes nothing.
TEST_P(TempTableTest, FillTableWritesTheRowsOfOneSelectInKeyOrder)
{
    MakeTable("Linii", "Client A30, Contor N, Val N", "");
    const std::vector<std::tuple<QString, double, double>> lines{
        {"Zeta", 2, 1}, {"Alfa", 9, 2}, {"Zeta", 1, 3}, {"Alfa", 9, 4}, {"Beta", 5, 5}, {"Alfa", 3, 6}, {"Beta", 5, 100}};
    for (const auto& [c, n, v] : lines)
        Db().Exec("INSERT INTO \"Linii\" (\"Client\", \"Contor\", \"Val\") VALUES (?, ?, ?)", {c, n, v});
    const TIndexDefs key{TIndexDef("", "Lot;Client;Contor", ixPrimary | ixUnique)};
    Priv().CreateTable("ANSW_F", ParseFieldDefs("TVal N, Contor N, Client A30, Lot A10"), key);
    Priv().FillTable("ANSW_F", {"TVal", "Contor", "Client"}, {"Lot", "Client", "Contor"},
                     "SELECT SUM(\"Val\"), \"Contor\", \"Client\" FROM \"Linii\" WHERE \"Val\" < ? GROUP BY \"Client\", \"Contor\"",
                     {50.0});
    const QString answ = Priv().TableRef("ANSW_F");
    std::vector<QStringList> got;
    // PostgreSQL's own row order (the place of each row in the table); SQLite's by key.
    QSqlQuery q = Db().Exec(QStringLiteral("SELECT \"Lot\", \"Client\", \"Contor\", \"TVal\" FROM %1 ORDER BY %2")
                                .arg(answ, IsPg() ? "ctid" : "\"Lot\", \"Client\", \"Contor\""));
    while (q.next()) got.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    q.finish();
    const std::vector<QStringList> want{
        {"", "Alfa", "3", "6"}, {"", "Alfa", "9", "6"}, {"", "Beta", "5", "5"}, {"", "Zeta", "1", "3"}, {"", "Zeta", "2", "1"}};
    EXPECT_EQ(got, want);

    EXPECT_THROW(Db().Exec("INSERT INTO " + answ + " (\"Client\", \"Contor\", \"TVal\") VALUES ('Beta', 5, 1)"), EKeyViolation);
    Priv().CreateTable("ANSW_G", ParseFieldDefs("Client A30, TVal N"), {TIndexDef("", "Client", ixPrimary | ixUnique)});
    EXPECT_THROW(Priv().FillTable("ANSW_G", {"Client", "TVal"}, {"Client"}, "SELECT \"Client\", \"Val\" FROM \"Linii\""),
                 EKeyViolation);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + Priv().TableRef("ANSW_G")).toInt(), 0);
}

// A fill run again and again with other values (its statement kept between runs): each time
// the rows of those values, and each time a change.
TEST_P(TempTableTest, FillTableRunAgainFillsByTheValuesOfEachRun)
{
    MakeTable("Linii", "Client A30, Val N", "");
    for (int i = 1; i <= 20; ++i)
        Db().Exec("INSERT INTO \"Linii\" (\"Client\", \"Val\") VALUES (?, ?)", {QStringLiteral("C%1").arg(i, 2, 10, QChar('0')), i});
    const TFieldDefs fields = ParseFieldDefs("Client A30, TVal N");
    const TIndexDefs key{TIndexDef("", "Client", ixPrimary | ixUnique)};
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        const double below = run % 2 ? 20.5 : 3.5;
        CreateOrEmptyTable(Priv(), "ANSW_R", fields, key);
        const quint64 before = Db().StateSerial();
        Priv().FillTable("ANSW_R", {"Client", "TVal"}, {"Client"}, "SELECT \"Client\", \"Val\" FROM \"Linii\" WHERE \"Val\" < ?",
                         {below});
        EXPECT_GT(Db().StateSerial(), before);
        const QString answ = Priv().TableRef("ANSW_R");
        EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + answ).toInt(), run % 2 ? 20 : 3);
        EXPECT_EQ(Db().Scalar("SELECT MAX(\"Client\") FROM " + answ).toString(), run % 2 ? "C20" : "C03");
    }
}

// Texts of the key go in by their bytes on PostgreSQL (capitals before small letters), and
// the fill is counted for the planner: the server knows the table's rows afterwards, also
// inside a caller's transaction, whose own settings it leaves as they were.
TEST_P(TempTableTest, FilledTableSortedByBytesAndCounted)
{
    MakeTable("Linii", "Client A30, Val N", "");
    for (const char* c : {"beta", "Zeta", "alfa", "Alfa"})
        Db().Exec("INSERT INTO \"Linii\" (\"Client\", \"Val\") VALUES (?, 1)", {QString::fromLatin1(c)});
    Priv().CreateTable("ANSW_C", ParseFieldDefs("Client A30, TVal N"), {TIndexDef("", "Client", ixPrimary | ixUnique)});
    Priv().FillTable("ANSW_C", {"Client", "TVal"}, {"Client"}, "SELECT \"Client\", \"Val\" FROM \"Linii\"");
    const QString answ = Priv().TableRef("ANSW_C");
    QStringList got;
    QSqlQuery q = Db().Exec(QStringLiteral("SELECT \"Client\" FROM %1 ORDER BY %2").arg(answ, IsPg() ? "ctid" : "\"Client\""));
    while (q.next()) got << q.value(0).toString();
    q.finish();
    if (IsPg()) EXPECT_EQ(got, (QStringList{"Alfa", "Zeta", "alfa", "beta"}));
    else EXPECT_EQ(got.size(), 4);

    const QVariant target = IsPg() ? Db().Scalar("SHOW default_statistics_target") : QVariant();
    TTransaction tr(Db());
    Priv().CountTable("ANSW_C");
    if (IsPg()) {
        EXPECT_EQ(Db().Scalar("SELECT c.\"reltuples\" FROM pg_class c WHERE c.oid = to_regclass(?)", {answ}).toDouble(), 4.0);
        EXPECT_EQ(Db().Scalar("SHOW default_statistics_target"), target);
    }
    tr.Commit();
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + answ).toInt(), 4);
}

INSTANTIATE_DB_TEST(TempTableTest);
