// The schema validator on both engines: creating a database, offering missing tables,
// field mismatches, index repair, and bad directories.
#include "schema/database_validator.h"
#include "schema/stored_schema.h"
#include "support/db_test.h"
#include "support/schema_db_test.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

// Lets the test library print a QString readably in failure messages. It finds the function
// through the type's own namespace, the global one, so moving this into the unnamed namespace
// below would hide it.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Turns the outcome into text: empty when Validate finishes, otherwise the message it stopped
// with. Exceptions of other types pass through and fail the test.
QString validationError(TDatabaseValidator& v)
{
    try {
        v.Validate();
    } catch (const EDBValidate& e) {
        return e.Message();
    }
    return {};
}

// The validator as the start-up form sets it up.
void startupSettings(TDatabaseValidator& v)
{
    v.SetTables(StoredSchema());
    // With this on, index differences are repaired during validation; with it off they are
    // reported as errors.
    v.RecreateIndex = true;
    v.SetTableLevel(7);
    v.SetBlockSize(4096);
    v.Language = "polish";
}

// Every stored table exists with exactly its defined fields and indexes.
void expectWholeSchema(TDatabase& db)
{
    const TVTables& schema = StoredSchema();
    for (int i = 0; i < schema.Count(); ++i) {
        const TVTable& t = schema.Items(i);
        // Must be fatal: the definitions read next belong to this table. The table is looked up by
        // its base name, while the messages use the name with its extension.
        ASSERT_TRUE(db.TableExists(t.BaseName())) << t.TableName.toStdString();
        TFieldDefs f;
        TIndexDefs ix;
        db.GetTableDefs(t.BaseName(), f, ix);
        // Equal sizes have to be certain before the loop, which uses one index for both lists.
        ASSERT_EQ(f.size(), t.Fields.size()) << t.TableName.toStdString();
        for (size_t k = 0; k < f.size(); ++k) {
            // Fields are compared by position, so a table with the right fields in another order
            // fails too.
            EXPECT_EQ(f[k].Name, t.Fields[k].Name);
            EXPECT_EQ(int(f[k].DataType), int(t.Fields[k].FieldType)) << t.TableName.toStdString() << "." << f[k].Name.toStdString();
        }
        ASSERT_EQ(ix.size(), t.Indexes.size()) << t.TableName.toStdString();
    }
}

}  // namespace

// Starts from an empty database and lets the validator work on the fixture's own connection. A
// test sets the handlers it needs; a question without a handler counts as refused.
class ValidatorTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        v.SetDatabase(&Db());
        startupSettings(v);
        // Collects the percentages of each Validate call in one list without clearing it, so a
        // test with several calls sees them joined.
        v.OnProgress = [this](TDatabaseValidator&, int p) { percents.push_back(p); };
    }
    // Recreates a stored table with other fields or indexes.
    void Replace(const QString& table, const QString& fields, const QString& primaryKey, const TIndexDefs& secondary = {})
    {
        // The old table goes with its rows and indexes, so a test must insert the rows it needs
        // afterwards.
        Db().DropTable(table);
        MakeTable(table, fields, primaryKey, secondary);
    }
    TDatabaseValidator v;
    std::vector<int> percents;
};

// The same validator on a database that already has the complete schema. Tests damage one part of
// it and check what the validator reports or repairs.
class ValidatorSchemaTest : public ValidatorTest {
protected:
    void SetUp() override
    {
        ValidatorTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CreateStoredSchema(Db());
    }
};

// Consent to a new database covers its tables: the validator asks once and then creates them
// without asking about each.
TEST_P(ValidatorTest, EmptyDatabaseAcceptedForCreationGetsEveryTableWithoutPerTableQuestions)
{
    QStringList asked;
    int tableQuestions = 0;
    v.OnAbsentDatabase = [&](TDatabaseValidator&, const QString& msg, bool& create, QString&) {
        asked << msg;
        create = true;
    };
    // Counts without giving consent. If the validator did ask, the count would show it.
    v.OnAbsentTable = [&](TDatabaseValidator&, const QString&, bool&) { ++tableQuestions; };
    v.Validate();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Nu exista o baza de date valida in directorul " + v.Directory() + "!\rDoriti crearea uneia noi?");
    EXPECT_EQ(tableQuestions, 0);
    expectWholeSchema(Db());
    // Progress starts at 0, never goes back and ends at 100.
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    // Equal neighbours are allowed, so a step too small to raise the percentage does not fail the
    // check.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GT(percents.size(), size_t(StoredSchema().Count()));

    // A second validation finds everything as defined: no question, nothing reported.
    v.RecreateIndex = false;
    // With no handler left, an unexpected question ends in an exception that fails the test. Index
    // repair is off as well, so a difference would be reported and not quietly mended.
    v.OnAbsentDatabase = nullptr;
    v.OnBadTable = [](const TVTable& t, const QString& msg, bool&) { ADD_FAILURE() << msg.toStdString(); };
    v.Validate();
}

// Having no handler and having one that says no lead to the same message, which here lacks the
// question added when asking.
TEST_P(ValidatorTest, RefusedOrUnaskedNewDatabaseIsReportedAndNothingCreated)
{
    const QString expected = "Nu exista o baza de date valida in directorul " + v.Directory() + "!";
    EXPECT_EQ(validationError(v), expected);
    v.OnAbsentDatabase = [](TDatabaseValidator&, const QString&, bool& create, QString&) { create = false; };
    EXPECT_EQ(validationError(v), expected);
    // The attempt itself must not leave a half-made schema behind.
    EXPECT_TRUE(Db().TableNames().isEmpty());
}

TEST_P(ValidatorSchemaTest, MissingTablesAreOfferedByNameAndARefusalGoesOnWithTheNext)
{
    for (const char* t : {"Gest", "Stoc", "grila"}) Db().DropTable(t);
    QStringList offered;
    v.OnAbsentTable = [&](TDatabaseValidator&, const QString& msg, bool& create) {
        offered << msg;
        // Refuses Gest and accepts the other two. The validation must go on past the refused table
        // to offer the ones after it.
        create = !msg.startsWith("Tabela Gest.db ");
    };
    // Some tables are there, so this is a damaged database and not a new one; the question about
    // creating a database must not come up.
    v.OnAbsentDatabase = [](TDatabaseValidator&, const QString&, bool&, QString&) { ADD_FAILURE() << "not a new database"; };
    v.Validate();
    // The questions follow the schema's order, and the names keep the letter case and extension
    // written in the schema.
    EXPECT_EQ(offered, (QStringList{"Tabela Gest.db nu exista! Doriti crearea uneia noi?",
                                    "Tabela Stoc.DB nu exista! Doriti crearea uneia noi?",
                                    "Tabela grila.DB nu exista! Doriti crearea uneia noi?"}));
    EXPECT_FALSE(Db().TableExists("Gest"));
    EXPECT_TRUE(Db().TableExists("Stoc"));
    EXPECT_TRUE(Db().TableExists("grila"));
    EXPECT_EQ(percents.back(), 100);

    // Without a handler a missing table stops the validation; a custom message follows.
    v.OnAbsentTable = nullptr;
    v.SetCustomMessage("  Contactati furnizorul. ");
    // Gest is still missing because it was refused above. The custom text is trimmed and set apart
    // by line breaks.
    EXPECT_EQ(validationError(v), "Tabela Gest.db nu exista!\r\n\nContactati furnizorul.");
}

// Each case changes one field of Stoc: another type, another letter case in the name, another
// length, a missing field, or an integer in place of a number.
TEST_P(ValidatorSchemaTest, FieldMismatchesStopTheValidationWithTheirMessage)
{
    const QString stocKey = "Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie;Lot;Agent";
    struct Case {
        const char* fields;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, Agent A3, Cantitate A10, Cod_bare A60",
         "Cîmp invalid (Cantitate) în tabela Stoc.DB!"},
        {"Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, Agent A3, cantitate N, Cod_bare A60",
         "Cîmp invalid (Cantitate) în tabela Stoc.DB!"},
        {"Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, Agent A3, Cantitate N, Cod_bare A61",
         "Cîmp invalid (Cod_bare) în tabela Stoc.DB!"},
        {"Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, Agent A3, Cantitate N",
         "Cîmp absent (Cod_bare) în tabela Stoc.DB!"},
        {"Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, Agent A3, Cantitate I, Cod_bare A60",
         "Cîmp invalid (Cantitate) în tabela Stoc.DB!"},
    };
    for (const Case& c : cases) {
        Replace("Stoc", c.fields, stocKey);
        // Gives the table a row, so that a validator which rebuilt it in spite of the error would
        // be noticed.
        Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_articol\") VALUES (?, ?)", {"G1", "ART"});
        EXPECT_EQ(validationError(v), QString::fromUtf8(c.message)) << c.fields;
        // The table and its row are left as they were.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\"").toInt(), 1);
    }
}

TEST_P(ValidatorSchemaTest, MemoOfAnotherStoredLengthIsInvalidWhereTheEngineKeepsIt)
{
    // The memo length is the difference being tested; the key is passed along so that the table is
    // otherwise ready for use. The expected result depends on the engine.
    Replace("Ch_agent", "Agent A3, Data D, Tip A10, Chitanta A10, Suma N, Comentariu M20, Emitent A100", "Agent;Data;Tip;Chitanta");
    // PostgreSQL keeps no length for memo text, so there the difference cannot be seen.
    EXPECT_EQ(validationError(v), IsPg() ? QString() : QString::fromUtf8("Cîmp invalid (Comentariu) în tabela Ch_agent.DB!"));
}

TEST_P(ValidatorSchemaTest, BadTableHandlerMayLetTheValidationGoOn)
{
    // Stoc has two faults: Cantitate has another type and Cod_bare is missing. Both must be
    // reported, one after the other.
    Replace("Stoc", "Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, Agent A3, Cantitate A10",
            "Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie;Lot;Agent");
    // The field is shorter than defined, while the index keeps its name and field, so a single
    // message is expected for this table.
    Replace("Gest", "Cod A4, Denumire A20", "Cod", {TIndexDef("ByName", "Denumire", ixCaseInsensitive)});
    QStringList reported;
    v.OnBadTable = [&](const TVTable& t, const QString& msg, bool& proceed) {
        reported << t.TableName + ": " + msg;
        // Without this the first fault would end the validation. Setting it resumes the check at
        // the next field of the same table.
        proceed = true;
    };
    v.Validate();
    // Gest comes first although it was damaged second: the order is that of the schema, not that
    // of the changes.
    EXPECT_EQ(reported, (QStringList{QString::fromUtf8("Gest.db: Cîmp invalid (Denumire) în tabela Gest.db!"),
                                     QString::fromUtf8("Stoc.DB: Cîmp invalid (Cantitate) în tabela Stoc.DB!"),
                                     QString::fromUtf8("Stoc.DB: Cîmp absent (Cod_bare) în tabela Stoc.DB!")}));
}

// Three kinds of damage: ByName is gone, ByDescript has another definition, and ByDate is built on
// another field. With RecreateIndex on, none of them may reach the handler.
TEST_P(ValidatorSchemaTest, MissingOrChangedSecondaryIndexesAreRebuiltSilently)
{
    Db().DropIndex("Catalog", "ByName");
    Db().DropIndex("Catalog", "ByDescript");
    Db().AddIndex("Catalog", TIndexDef("ByDescript", "Descriere", ixCaseInsensitive));
    Db().DropIndex("Doc_in", "ByDate");
    Db().AddIndex("Doc_in", TIndexDef("ByDate", "Data", 0));
    v.OnBadTable = [](const TVTable&, const QString& msg, bool&) { ADD_FAILURE() << msg.toStdString(); };
    v.Validate();
    const TVTable& catalog = *StoredSchema().Find("Catalog");
    TIndexDefs ix = Db().GetIndexDefs("Catalog");
    // The count shows that the changed index was replaced and not added beside the old one.
    ASSERT_EQ(ix.size(), 3u);
    // Indexes are looked up by name, since the engine need not return them in the order of the
    // schema.
    for (const TVIndexDef& d : catalog.Indexes) {
        bool found = false;
        for (const TIndexDef& r : ix)
            if (r.Name == d.Name) {
                found = true;
                EXPECT_EQ(r.Fields, d.Fields);
                EXPECT_EQ(r.Options, d.Options);
            }
        EXPECT_TRUE(found) << d.Name.toStdString();
    }
    bool byDate = false;
    // Stays false when the index is missing and also when it is still on Data, so one check covers
    // both.
    for (const TIndexDef& r : Db().GetIndexDefs("Doc_in"))
        if (r.Name == "ByDate") byDate = r.Fields == "Data_inregistrarii";
    EXPECT_TRUE(byDate);
}

// The steps build on each other: each damage is made after the message of the one before, and
// Catalog is put right before Gest is damaged.
TEST_P(ValidatorSchemaTest, IndexMismatchesAreReportedWhenIndexesAreNotRecreated)
{
    v.RecreateIndex = false;
    Db().DropIndex("Catalog", "ByName");
    EXPECT_EQ(validationError(v), QString::fromUtf8("Index absent (ByName) pentru cîmpurile Grupa;Denumire si tabela Catalog.DB!"));
    // The index now exists under the right name but lacks the field Grupa, which gives a different
    // message from a missing one.
    Db().AddIndex("Catalog", TIndexDef("ByName", "Denumire", ixCaseInsensitive));
    EXPECT_EQ(validationError(v),
              QString::fromUtf8("Indexul invalid ByName nu corespunde cîmpurilor Grupa;Denumire pentru tabela Catalog.DB!"));
    Db().DropIndex("Catalog", "ByName");
    // Restores the defined index, so that the next message can come only from Gest.
    Db().AddIndex("Catalog", TIndexDef("ByName", "Grupa;Denumire", ixCaseInsensitive));
    // The secondary index is as defined, but the primary key is on Denumire and not on Cod.
    Replace("Gest", "Cod A4, Denumire A30", "Denumire", {TIndexDef("ByName", "Denumire", ixCaseInsensitive)});
    EXPECT_EQ(validationError(v), "Index primar invalid pentru tabela Gest.db!");
    Replace("Gest", "Cod A4, Denumire A30", "");
    EXPECT_EQ(validationError(v), "Tabela Gest.db nu are index (indecsi)!");
}

TEST_P(ValidatorSchemaTest, TableWithoutPrimaryKeyGetsItsIndexesAndKeepsItsRows)
{
    Replace("Gest", "Cod A4, Denumire A30", "", {TIndexDef("ByName", "Denumire", ixCaseInsensitive)});
    // A key can be built over existing rows only if they do not repeat its value; this single row
    // meets that.
    Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)", {"G1", "Magazin"});
    v.Validate();
    TIndexDefs ix = Db().GetIndexDefs("Gest");
    // The primary key that was added and the ByName index that was already there.
    ASSERT_EQ(ix.size(), 2u);
    // The primary key is listed first, so it can be checked by position.
    EXPECT_EQ(ix[0].Options, ixPrimary | ixUnique);
    EXPECT_EQ(ix[0].Fields, "Cod");
    EXPECT_EQ(Scalar("SELECT \"Denumire\" FROM \"Gest\" WHERE \"Cod\" = 'G1'").toString(), "Magazin");
}

TEST_P(ValidatorSchemaTest, TableNamedInOtherLetterCaseIsFound)
{
    Db().DropTable("Stoc");
    const TVTable& stoc = *StoredSchema().Find("Stoc");
    // Built from the schema's own definitions, so the letter case of the name is the one
    // difference the validator meets.
    Db().CreateTable("STOC", EngineFieldDefs(stoc), EngineIndexDefs(stoc));
    v.OnAbsentTable = [](TDatabaseValidator&, const QString& msg, bool&) { ADD_FAILURE() << msg.toStdString(); };
    v.Validate();
    // The table keeps the name it was created with. An exact comparison of names would have
    // offered to create a second one.
    EXPECT_EQ(Db().ResolveTableName("Stoc"), "STOC");
}

// One line for each fixture class. The directory tests below are plain tests that open databases
// of their own.
INSTANTIATE_DB_TEST(ValidatorTest);
INSTANTIATE_DB_TEST(ValidatorSchemaTest);

// ---- the validator's own connection on SQLite directories

TEST(ValidatorDirectory, FileThatIsNotADatabaseIsReportedAndLeftAlone)
{
    TestDir dir;
    const QByteArray junk = "Acesta nu este un fisier de baza de date.\n";
    // The text file takes the name under which the validator's connection looks for its database.
    dir.write("gestiune.sqlite", junk);
    TDatabaseValidator v;
    v.SetTables(StoredSchema());
    v.SetDirectory(dir.path());
    bool asked = false;
    v.OnAbsentDatabase = [&](TDatabaseValidator&, const QString&, bool& create, QString&) {
        asked = true;
        // Would consent if asked. The file could then be replaced, which the last check would
        // show.
        create = true;
    };
    // This is the message without a question: an existing file that cannot be read as a database
    // is not offered for replacement.
    EXPECT_EQ(validationError(v), "Nu exista o baza de date valida in directorul " + v.Directory() + "!");
    EXPECT_FALSE(asked);
    EXPECT_EQ(dir.read("gestiune.sqlite"), junk);
}

TEST(ValidatorDirectory, UnwritableDirectoryCreatesNothing)
{
    TestDir dir;
    dir.write("fisier", "x");
    // The path runs through an ordinary file, so no folder can be made there on either kind of
    // system, whatever the user's rights.
    const QString bad = dir.path() + "fisier/firma";  // a folder that cannot exist
    TDatabaseValidator v;
    v.SetTables(StoredSchema());
    v.SetDirectory(bad);
    v.OnAbsentDatabase = [](TDatabaseValidator&, const QString&, bool& create, QString&) { create = true; };
    EXPECT_EQ(validationError(v), "Nu exista o baza de date valida in directorul " + bad + "!");
    EXPECT_EQ(dir.read("fisier"), "x");
    // Lists what is left in the parent folder, to show that the failed creation left no stray file
    // or folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"fisier"});
}

TEST(ValidatorDirectory, RefusingCreationLeavesAnEmptyDirectoryEmpty)
{
    TestDir dir;
    TDatabaseValidator v;
    v.SetTables(StoredSchema());
    v.SetDirectory(dir.path());
    v.OnAbsentDatabase = [](TDatabaseValidator&, const QString&, bool& create, QString&) { create = false; };
    EXPECT_FALSE(validationError(v).isEmpty());
    // Opening a missing SQLite file normally creates it, so even the look before the question must
    // not leave an empty file.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(ValidatorDirectory, AnotherDirectoryChosenAtTheQuestionIsScannedInstead)
{
    TestDir a, b;
    {
        // The block ends the setup connection before the validator opens the same directory with
        // its own.
        TDatabase db("SETUP");
        db.CreateIfMissing = true;
        db.SetDirectory(b.path());
        db.Open();
        CreateStoredSchema(db);
    }
    TDatabaseValidator v;
    v.SetTables(StoredSchema());
    v.SetDirectory(a.path());
    int questions = 0;
    v.OnAbsentDatabase = [&](TDatabaseValidator&, const QString&, bool& create, QString& newDir) {
        ++questions;
        create = true;
        // Naming another directory redirects the search. It holds a complete schema, so nothing
        // needs to be created in spite of the consent.
        newDir = b.path();
    };
    v.Validate();
    // The second directory is accepted as it is, without asking again.
    EXPECT_EQ(questions, 1);
    // The test directory's path ends in a slash and Directory gives it without one, hence the
    // addition.
    EXPECT_EQ(v.Directory() + "/", b.path());
    EXPECT_TRUE(QDir(a.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(ValidatorDirectory, NewSQLiteDatabaseTakesItsPageSizeFromTheBlockSize)
{
    TestDir dir;
    TDatabaseValidator v;
    v.SetTables(StoredSchema());
    // The level has to come first: at the default level 4 a block size of 16384 is refused with an
    // exception.
    v.SetTableLevel(7);
    v.SetBlockSize(16384);
    v.SetDirectory(dir.path());
    v.OnAbsentDatabase = [](TDatabaseValidator&, const QString&, bool& create, QString&) { create = true; };
    v.Validate();
    // A separate connection reads the finished file, so the page size comes from the database
    // itself and not from the validator's settings.
    TDatabase db("CHECK");
    db.SetDirectory(dir.path());
    db.Open();
    // SQLite fixes the page size when the database is first written, so the setting must reach the
    // connection before the first table is created.
    EXPECT_EQ(db.Scalar("PRAGMA page_size").toInt(), 16384);
    EXPECT_EQ(db.TableNames().size(), StoredSchema().Count());
}

TEST(ValidatorProperties, SettersRefuseWrongValuesAndKeepTheOldOne)
{
    TDatabaseValidator v;
    EXPECT_EQ(v.TableLevel(), 4);
    EXPECT_EQ(v.BlockSize(), 2048);
    EXPECT_EQ(v.FillInFactor(), 95);
    EXPECT_EQ(v.Language, "ascii");
    EXPECT_TRUE(v.RecreateIndex);
    // Returns the text of the refusal, or nothing when the value was accepted. Other exception
    // types go through and fail the test.
    auto error = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return {};
    };
    EXPECT_EQ(error([&] { v.SetTableLevel(6); }), "Allowed values for table level are 3,4,5,7.");
    EXPECT_EQ(v.TableLevel(), 4);
    // The level is still 4 after the refused 6, so the list of sizes is the short one.
    EXPECT_EQ(error([&] { v.SetBlockSize(16384); }), "Allowed values for blocksize are 1024, 2048 and 4096.");
    v.SetTableLevel(7);
    // Level 7 adds 16384 and 32768 but not 8192, so the list has a gap.
    EXPECT_EQ(error([&] { v.SetBlockSize(8192); }), "Allowed values for blocksize are 1024, 2048, 4096, 16384 and 32768.");
    v.SetBlockSize(32768);
    v.SetTableLevel(3);
    // 32768 is not allowed below level 7. Lowering the level brings the size down to 4096, the
    // largest the lower levels accept, and does not refuse the change.
    EXPECT_EQ(v.BlockSize(), 4096);  // lowered with the level
    // Both ends of the range are refused too: accepted values run from 1 to 99.
    for (int bad : {0, 100, -5}) EXPECT_EQ(error([&] { v.SetFillInFactor(bad); }), "Fill in factor must be valued between 0 and 100.");
    EXPECT_EQ(v.FillInFactor(), 95);
    // The outermost accepted values. An exception here would end the test as a failure.
    v.SetFillInFactor(1);
    v.SetFillInFactor(99);

    v.SetCustomMessage("   ");
    EXPECT_EQ(v.CustomMessage(), "");
    v.SetCustomMessage(" Sunati la service ");
    // Blanks at the ends are removed and the line breaks are put in front, so the text can be
    // added straight to an error message.
    EXPECT_EQ(v.CustomMessage(), "\r\n\nSunati la service");
    v.SetCustomMessage("");
    EXPECT_EQ(v.CustomMessage(), "\r\n\nSunati la service");
}

TEST(ValidatorDirectory, FollowsTheConnectionItChecksWithoutKeepingACopy)
{
    TestDir a, b;
    // Declared before the validator and so destroyed after it; the validator holds a pointer to
    // this connection.
    TDatabase db("ValidatorFollows");
    TDatabaseValidator v;
    v.SetDirectory(a.path());
    EXPECT_EQ(v.Directory() + "/", a.path());
    v.SetDatabase(&db);
    db.SetDirectory(b.path());
    // The directory was changed after SetDatabase, so a copy taken at that moment would now be
    // wrong. Directory asks the connection each time.
    EXPECT_EQ(v.Directory() + "/", b.path());  // the connection was re-pointed elsewhere
    v.SetDatabase(nullptr);
    // Once the connection is detached, the validator's own directory counts again, still as set at
    // the start.
    EXPECT_EQ(v.Directory() + "/", a.path());  // reading it changed nothing of its own
}
