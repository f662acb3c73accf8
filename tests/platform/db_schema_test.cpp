// Tables from descriptors, definitions read back, index and table operations, auto-numbers,
// the Romanian ordering and answer tables, on every engine.
#include "support/db_test.h"
#include "platform/db/collation.h"

// These cases drive the database layer from both ends: tables are made from compact field texts
// and index descriptors, then examined through definitions read back, record access and SQL. The
// fixture adds nothing to DbTest, which supplies Db() for the working tables and Priv() for the
// private ones. Within a case the steps build on each other, so an early failure can bring later
// ones with it. Expected values are written out or taken from the descriptors that made the table,
// and literal names are often spelled differently from the stored ones to exercise the name
// mapping.
class SchemaTest : public DbTest {};

TEST_P(SchemaTest, DefinitionsReadBackAsCreated)
{
    const TFieldDefs fields = ParseFieldDefs(
        "Grupa A8, Cod A30, Denumire A255, \"Generic 1\" A15, Pret N, Data D, Lock L, Grila I, Mic S, Nrcrt +, Comentariu M10, Obligatoriu A5!");
    const TIndexDefs indexes = {
        TIndexDef("", "Grupa;Cod;Nrcrt", ixPrimary | ixUnique),
        TIndexDef("ByName", "Grupa;Denumire", ixCaseInsensitive),
        TIndexDef("ByPret", "Pret", ixDescending),
        TIndexDef("UCod", "Cod;Data", ixUnique),
    };
    Db().CreateTable("Catalog.DB", fields, indexes);
    EXPECT_TRUE(Db().TableExists("CATALOG.db"));
    EXPECT_TRUE(Db().TableNames().contains("Catalog"));
    TFieldDefs f;
    TIndexDefs ix;
    Db().GetTableDefs("catalog", f, ix);
    // Stops the case on a different count, because the loop below indexes f by the positions of
    // fields.
    ASSERT_EQ(f.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].Name.toStdString());
        EXPECT_EQ(f[i].Name, fields[i].Name);
        EXPECT_EQ(f[i].DataType, fields[i].DataType);
        EXPECT_EQ(f[i].Required, fields[i].Required);
        // A text's size must come back on both kinds of engine, a memo's (the M10 here) only away
        // from PostgreSQL. For other types the size is not compared.
        if (fields[i].DataType == ftString || (fields[i].DataType == ftMemo && !IsPg())) {
            EXPECT_EQ(f[i].Size, fields[i].Size);
        }
    }
    ASSERT_EQ(ix.size(), indexes.size());
    // Captures ix by reference, so the same lookup serves again after each later reload. A missing
    // name gives a definition called "?", which cannot be confused with the primary key, whose
    // name is empty.
    auto find = [&](const QString& name) {
        for (const TIndexDef& d : ix)
            if (d.Name == name) return d;
        return TIndexDef("?", "", 0);
    };
    for (const TIndexDef& want : indexes) EXPECT_EQ(find(want.Name), want) << want.Name.toStdString();
    // The primary key must be listed first. The other indexes are looked up by name, so their
    // order is left open.
    EXPECT_EQ(ix[0].Name, "");

    Db().DropIndex("Catalog", "ByPret");
    Db().AddIndex("Catalog", TIndexDef("ByDen", "Denumire", ixCaseInsensitive));
    Db().AddColumn("Catalog", TFieldDef("Cod_bare", ftString, 60));
    ix = Db().GetIndexDefs("Catalog");
    EXPECT_EQ(find("ByPret").Name, "?");
    Db().GetTableDefs("Catalog", f, ix);
    EXPECT_EQ(find("ByDen"), TIndexDef("ByDen", "Denumire", ixCaseInsensitive));
    // An added column goes to the end of the field list, after Obligatoriu.
    EXPECT_EQ(f.back(), TFieldDef("Cod_bare", ftString, 60));

    Db().RenameTable("Catalog", "Catalog_vechi");
    EXPECT_FALSE(Db().TableExists("Catalog"));
    Db().GetTableDefs("Catalog_vechi", f, ix);
    // One index was dropped and one added since creation, 4 - 1 + 1, so the original count still
    // holds after the renaming.
    EXPECT_EQ(ix.size(), indexes.size());
    // An index keeps its own name and definition when its table is renamed.
    EXPECT_EQ(find("ByName"), indexes[1]);
    Db().DropTable("Catalog_vechi");
    EXPECT_FALSE(Db().TableExists("Catalog_vechi"));
}

TEST_P(SchemaTest, AutoNumberInsideCompositeKey)
{
    MakeTable("Clnpay", "Cod_client A30, Contor_document N, Nrcrt +, Suma N", "Cod_client;Contor_document;Nrcrt");
    TTable t;
    t.TableName = "Clnpay";
    t.Open();
    for (int i = 0; i < 3; ++i) {
        t.Append();
        t.FieldByName("Cod_client").SetAsString("C1");
        t.FieldByName("Contor_document").SetAsFloat(7);
        t.FieldByName("Suma").SetAsFloat(10 * i);
        ASSERT_TRUE(t.Post());
        // Nrcrt is never set here. The number the engine gave must be readable from the posted
        // record straight away: 1, 2, 3.
        EXPECT_EQ(t.FieldByName("Nrcrt").AsInteger(), i + 1);
    }
    // Leaves Nrcrt out of the column list, so plain SQL draws on the same numbering as the posts
    // above. The first row of client C2 gets 4, not 1: numbers run on through the whole table and
    // do not restart for each leading part of the key.
    Db().Exec("INSERT INTO \"Clnpay\" (\"Cod_client\", \"Contor_document\", \"Suma\") VALUES ('C2', 1, 5)");
    EXPECT_EQ(Scalar("SELECT \"Nrcrt\" FROM \"Clnpay\" WHERE \"Cod_client\" = 'C2'").toInt(), 4);
}

TEST_P(SchemaTest, RomanianCaseInsensitiveOrder)
{
    MakeTable("Client", "Cod_client A30, Nume_client A255", "Cod_client", {TIndexDef("ByName", "Nume_client", ixCaseInsensitive)});
    const QStringList names = {"zeta", "Ţara", "tara", "Ștefan", "sima", "Înalt", "iris", "Ăla", "Âlt", "alfa", "Bogdan", "Ana",
                               "Émile", "Ebert", "Ezra", "Müller", "Mura"};
    int i = 0;
    for (const QString& n : names) Db().Exec("INSERT INTO \"Client\" VALUES (?, ?)", {QString("C%1").arg(i++), n});
    TTable t;
    t.TableName = "Client";
    t.SetIndexName("ByName");
    // Far smaller than the 17 rows, so the order must also hold where one page of the walk meets
    // the next.
    t.PageSize = 5;
    t.Open();
    QStringList got;
    for (t.First(); !t.Eof(); t.Next()) got << t.FieldByName("Nume_client").AsString();
    QStringList want = names;
    // A stable sort leaves names that compare equal in the order they were inserted.
    std::stable_sort(want.begin(), want.end(), [](const QString& a, const QString& b) { return RomanianCompare(a, b) < 0; });
    EXPECT_EQ(got, want);
    // A written-out list, so an error shared by the index and RomanianCompare still shows. Ă and Â
    // are letters of their own after A, which puts Ăla behind Ana, while É ranks as E: Ebert,
    // Émile, Ezra follow b, m, z.
    EXPECT_EQ(got.mid(0, 8), (QStringList{"alfa", "Ana", "Ăla", "Âlt", "Bogdan", "Ebert", "Émile", "Ezra"}));
    // Positions 8 and 9 belong to iris and Înalt. The ü ranks as u, so Müller comes before Mura by
    // l against r.
    EXPECT_EQ(got.mid(10, 2), (QStringList{"Müller", "Mura"}));
    // case-insensitive key search on that index
    EXPECT_TRUE(t.FindKey({"ANA"}));
    // The record found keeps its stored spelling, whatever the case of the search text.
    EXPECT_EQ(t.FieldByName("Nume_client").AsString(), "Ana");
    // No name equals "s", so the cursor lands on the first one after it. Ștefan is further on,
    // because Ș sorts after the whole of S.
    t.FindNearest({"s"});
    EXPECT_EQ(t.FieldByName("Nume_client").AsString(), "sima");
}

TEST_P(SchemaTest, PunctuationAndDigitsSortAlikeOnBothEngines)
{
    // Codes mixing punctuation, digits and letters: the engine's order by the case-insensitive
    // index, a plain ORDER BY on the name and the program's own comparison all agree.
    MakeTable("Client", "Cod_client A30, Nume_client A255", "Cod_client", {TIndexDef("ByName", "Nume_client", ixCaseInsensitive)});
    // The wanted order: punctuation, then digits, then letters with case ignored (Aa, AB, Az). Ă1
    // closes the list because its first letter already sorts after A, whatever follows.
    const QStringList want = {"A 1", "A_1", "A-1", "A\u20131", "A,1", "A.1", "A\u201E1", "A(1", "A[1", "A{1", "A/1", "A#1",
                              "A~1", "A$1", "A1", "A9", "Aa", "AB", "Az", "Ă1"};
    QStringList shuffled = want;
    // Reversing and then swapping two entries gives a fixed disorder, so a failure repeats
    // exactly, and neither the insertion order nor its reverse passes for the right answer.
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[2], shuffled[9]);
    int i = 0;
    for (const QString& n : shuffled) Db().Exec("INSERT INTO \"Client\" VALUES (?, ?)", {QString("C%1").arg(i++), n});
    TTable t;
    t.TableName = "Client";
    t.SetIndexName("ByName");
    t.Open();
    QStringList got;
    for (t.First(); !t.Eof(); t.Next()) got << t.FieldByName("Nume_client").AsString();
    EXPECT_EQ(got, want);
    QStringList sorted = shuffled;
    // std::sort may put equal elements either way round, so this relies on RomanianCompare telling
    // all these names apart.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return RomanianCompare(a, b) < 0; });
    EXPECT_EQ(sorted, want);
}

TEST_P(SchemaTest, AnswerTableJoinsMainTable)
{
    MakeTable("Stoc", "Cod_articol A30, Cantitate N", "Cod_articol");
    Db().Exec("INSERT INTO \"Stoc\" VALUES ('A', 5)");
    Db().Exec("INSERT INTO \"Stoc\" VALUES ('B', 7)");
    Priv().CreateTable("ANSW.DB", ParseFieldDefs("Cod A30, Pret N"), {});
    EXPECT_TRUE(Priv().TableExists("ANSW"));
    EXPECT_FALSE(Db().TableExists("ANSW"));
    TTable answ;
    // Directs the table to the private database; the tables in the cases above name no database
    // and work on Db().
    answ.DatabaseName = "BNV_PRIV";
    answ.TableName = "Answ.db";
    answ.Open();
    answ.Append();
    answ.FieldByName("Cod").SetAsString("B");
    answ.FieldByName("Pret").SetAsFloat(2);
    answ.Post();
    TQuery q;
    q.SQL << "SELECT S.\"Cod_articol\", S.\"Cantitate\" * A.\"Pret\" AS \"Val\"" << "FROM " + PrivateTableRef("ANSW") + " A"
          << "JOIN \"Stoc\" S ON S.\"Cod_articol\" = A.\"Cod\"";
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // Only B has a partner in the answer table: 7 * 2 = 14. Article A drops out of the join, hence
    // the single row.
    EXPECT_DOUBLE_EQ(q.FieldByName("Val").AsFloat(), 14);
    q.Close();
    // the old spelling of the private table inside SQL
    q.SQL.clear();
    q.SQL << "SELECT COUNT(*) FROM \":BNV_PRIV:ANSW.DB\"";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    q.Close();
    // Closed before the drop, so the table is no longer in use when it goes.
    answ.Close();
    Priv().DropTable("ANSW");
    EXPECT_FALSE(Priv().TableExists("ANSW"));
}

TEST_P(SchemaTest, NameMapping)
{
    EXPECT_EQ(NormalizeTableName("Stoc.DB"), "Stoc");
    EXPECT_EQ(NormalizeTableName("\"Gest.db\""), "Gest");
    QString alias;
    // The alias is cut from the name and handed back through the second argument.
    EXPECT_EQ(NormalizeTableName(":TSTOCK:Stoc.db", &alias), "Stoc");
    EXPECT_EQ(alias, "TSTOCK");
    EXPECT_EQ(NormalizeTableName("\"C:\\Date\\Firma\\Doc_out.DB\""), "Doc_out");
    // The rewriting below needs a real table, since the stored spelling of names such as Contor
    // comes from it.
    MakeTable("Doc_out", "Contor N, Client A30", "Contor");
    EXPECT_EQ(Db().ResolveTableName("DOC_OUT.DB"), "Doc_out");
    // Bare names gain quotes and their stored spelling, while keywords keep their case. The
    // literal 'x.DB' stays as it is, although it looks like an old table name.
    EXPECT_EQ(Db().RewriteSQL("select max(contor) from DOC_OUT where Client = 'x.DB'"),
              "select max(\"Contor\") from \"Doc_out\" where \"Client\" = 'x.DB'");
    // Inside SQL the alias prefix disappears and only the quoted table name remains.
    EXPECT_EQ(Db().RewriteSQL("SELECT * FROM \"Doc_out.DB\" D, :TSTOCK:Doc_out.db"), "SELECT * FROM \"Doc_out\" D, \"Doc_out\"");
}

// A column named like a table, and a column two tables spell differently: each name is
// rewritten as the table it belongs to stores it, so the statement runs on every engine.
TEST_P(SchemaTest, NamesSharedBetweenTablesAndColumnsKeepTheirOwnSpelling)
{
    // Grila is both a table and a column of Clienti, and Cod_Furnizor in Clienti differs from
    // Cod_furnizor in Doc_in by one capital.
    MakeTable("Grila", "Cod A4, Discount N", "Cod");
    MakeTable("Clienti", "Cod A10, Grila A4, Cod_Furnizor A10", "Cod");
    MakeTable("Doc_in", "Contor N, Cod_furnizor A10", "Contor");
    struct Case { QString sql, rewritten; };
    const Case cases[] = {
        {"SELECT \"Grila\" FROM \"Clienti\"", "SELECT \"Grila\" FROM \"Clienti\""},
        {"INSERT INTO \"Clienti\" (\"Cod\", \"Grila\") VALUES (?, ?)", "INSERT INTO \"Clienti\" (\"Cod\", \"Grila\") VALUES (?, ?)"},
        {"SELECT G.\"Discount\" FROM \"Clienti\" C JOIN grila G ON G.\"Cod\" = C.\"Grila\"",
         "SELECT G.\"Discount\" FROM \"Clienti\" C JOIN \"Grila\" G ON G.\"Cod\" = C.\"Grila\""},
        {"select cod_furnizor from Doc_in", "select \"Cod_furnizor\" from \"Doc_in\""},
        {"select cod_furnizor from Clienti", "select \"Cod_Furnizor\" from \"Clienti\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Db().RewriteSQL(c.sql), c.rewritten) << c.sql.toStdString();
    Db().Exec("INSERT INTO \"Grila\" VALUES ('G1', 5)");
    Db().Exec("INSERT INTO \"Clienti\" (\"Cod\", \"Grila\", \"Cod_Furnizor\") VALUES (?, ?, ?)", {"C1", "G1", "F1"});
    Db().Exec("INSERT INTO \"Doc_in\" VALUES (1, 'F2')");
    // Runs the join in its original spelling, picked by position: a case inserted ahead of it in
    // the array would change what runs here. C1 points to G1, whose discount is 5.
    EXPECT_EQ(Db().Scalar(cases[2].sql).toDouble(), 5.0);
    EXPECT_EQ(Db().Scalar("select cod_furnizor from Clienti").toString(), "F1");
    EXPECT_EQ(Db().Scalar("select cod_furnizor from Doc_in").toString(), "F2");
}

// GoogleTest joins parameters and cases when the program starts, so the case written below this
// line is run with them too.
INSTANTIATE_DB_TEST(SchemaTest);

// Report SQL as the reports store it: bare names, old table spellings, aliases, parameters.
TEST_P(SchemaTest, OldStyleReportSqlRunsOnEveryEngine)
{
    MakeTable("Doc_out", "Contor N, Data_inregistrarii D, Agent A3", "Contor");
    MakeTable("Item_out", "Contor N, Contor_secundar N, Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Cantitate N, Pret_vz_echiv_USD N",
              "Contor;Contor_secundar");
    Db().Exec("INSERT INTO \"Doc_out\" VALUES (1, ?, 'AB')", {QDate(2024, 3, 1)});
    Db().Exec("INSERT INTO \"Doc_out\" VALUES (2, ?, 'AB')", {QDate(2024, 4, 1)});
    Db().Exec("INSERT INTO \"Item_out\" VALUES (1, 1, 'G1', 'GR', 'A', 2, 1.5)");
    Db().Exec("INSERT INTO \"Item_out\" VALUES (1, 2, 'G1', 'GR', 'A', 3, 1.5)");
    // Belongs to the April document. If the date filter let it through, the quantity below would
    // be 12 instead of 5.
    Db().Exec("INSERT INTO \"Item_out\" VALUES (2, 1, 'G1', 'GR', 'A', 7, 1.5)");
    TQuery q;
    q.SQL << "SELECT DISTINCT D1.Cod_gestiune, D.Agent, D1.Cod_grupa," << "D1.Cod_articol, D1.Pret_vz_echiv_USD,"
          << "SUM(D1.Cantitate) AS QOut," << "((D1.Pret_vz_echiv_USD) * SUM(D1.Cantitate)) as Val" << "FROM DOC_OUT D, ITEM_OUT D1"
          << "WHERE" << "(D.Data_inregistrarii >= :FromDate) AND" << "(D.Data_inregistrarii <= :ToDate) AND" << "(D1.Contor = D.Contor)"
          << "GROUP BY D1.Cod_gestiune,D.Agent, D1.Cod_grupa, D1.Cod_articol,D1.Pret_vz_echiv_USD"
          << "ORDER BY D1.Cod_gestiune, D1.Cod_grupa, D1.Cod_articol";
    // The same day as the first document, so the lower bound must be inclusive for its lines to
    // count.
    q.ParamByName("FromDate").SetAsDate(QDate(2024, 3, 1));
    q.ParamByName("ToDate").SetAsDate(QDate(2024, 3, 31));
    q.Open();
    // Both March lines share all the grouping columns and fold into one row: 2 + 3 = 5, and 5 *
    // 1.5 = 7.5.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(q.FieldByName("QOut").AsFloat(), 5);
    EXPECT_DOUBLE_EQ(q.FieldByName("Val").AsFloat(), 7.5);
    EXPECT_EQ(q.FieldByName("Agent").AsString(), "AB");
    q.Close();
    TQuery last;
    last.SQL << "select max(Contor_secundar)  from ITEM_OUT" << "  where (Contor = :Contor)";
    last.ParamByName("Contor").SetAsFloat(1);
    last.Open();
    EXPECT_EQ(last.Fields(0).AsInteger(), 2);
    TQuery dates;
    dates.SQL << "SELECT MAX(Data_inregistrarii) AS Ultima FROM \"Doc_out.DB\"";
    dates.Open();
    // SQLite gives the result of an aggregate no declared column type, yet the field must still
    // come out as a date.
    EXPECT_EQ(dates.FieldByName("Ultima").DataType, ftDate);
    EXPECT_EQ(dates.FieldByName("Ultima").AsDate(), QDate(2024, 4, 1));
}
