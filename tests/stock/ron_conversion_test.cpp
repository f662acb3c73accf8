// The redenomination of the lei amounts, on both engines: the values of every table, the
// stock rebuilt from the converted lines, the copy made first, the flag written last, and
// a failure, a second workstation or a second run leaving everything as it was.
#include "stock/ron_conversion.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "support/schema_db_test.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <cmath>
#include <unistd.h>

namespace {
// This fixed day is passed to each TRonConversion built directly, so those runs do not depend on
// the machine's clock.
const QDate kToday(2026, 12, 13);
}

// Fixture for the conversion, run against both engines. Sample() loads known lei and foreign
// amounts, Amounts() takes a snapshot to compare before and after, and Flag() and BackupFolders()
// read the traces a run leaves outside the database.
class RonConversionTest : public SchemaDbTest {
protected:
    TSettings settings;

    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this check the code below would go on with a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure()) return;
        // Writes a settings file without the conversion flag. The conversion test later looks for
        // this same file name in the backup folder.
        TIniFile(WorkingDir + "BNVDEF.INI").WriteString("Default", "Lots", "0");
    }

    // Fills the lei tables with amounts whose converted values are easy to work out. Several
    // tables hold a lei row next to a foreign one, so a division applied to the wrong row shows
    // up. The currency is spelled LEI, Lei and lei to check that case does not matter.
    void Sample()
    {
        auto& db = Db();
        db.Exec(R"(INSERT INTO "Doc_in" ("Contor") VALUES (1))");
        db.Exec(R"(INSERT INTO "Doc_out" ("Contor") VALUES (1))");
        // Article A is priced in USD, so only its lei price and TVA may change. Article B is
        // priced in lei, so its currency price must be divided as well: 20000 becomes 2 in both
        // price columns.
        db.Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Cantitate",
                   "Pret_achizitie_valuta", "Valuta", "Pret_achizitie_lei", "TVA") VALUES
                   (1, 1, '01', 'GR', 'A', 10, 12.5, 'USD', 375000, 71250),
                   (1, 2, '01', 'GR', 'B', 4, 20000, 'lei', 20000, 3800))");
        // The issue carries the same purchase price as the receipt of A, 375000. Both become 37.5,
        // so the rebuilt stock can match them and leave 10 - 3 = 7.
        db.Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Cantitate",
                   "Pret_achizitie", "Pret_vinzare", "TVA", "Acciza") VALUES (1, 1, '01', 'GR', 'A', 3, 375000, 500000, 95000, 12350))");
        // These five sums probe the rounding: an exact result, one below the half, an exact half,
        // the same half negative, and a NULL that must stay NULL.
        db.Exec(R"(INSERT INTO "Splpay" ("Cod_furn", "Contor_document", "Data_platii", "Nrcrt", "Suma") VALUES
                   ('F', 1, '2004-05-01', 1, 15000), ('F', 1, '2004-05-01', 2, 12345), ('F', 1, '2004-05-01', 3, 12350),
                   ('F', 1, '2004-05-01', 4, -12350), ('F', 1, '2004-05-01', 5, NULL))");
        db.Exec(R"(INSERT INTO "Splvpay" ("Cod_furn", "Contor_document", "Valuta", "Data_platii", "NrCtr", "Suma") VALUES
                   ('F', 1, 'USD', '2004-05-01', 1, 100), ('F', 1, 'Lei', '2004-05-01', 2, 50000))");
        // A rate is lei for one unit of currency, so 33000 for USD becomes 3.3. The rate of LEI
        // against itself is 1 and must stay 1.
        db.Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES ('USD', '2004-05-01', 33000), ('LEI', '2001-01-01', 1))");
        db.Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Pret_vinzare", "Moneda") VALUES
                   ('GR', 'A', 500000, 'LEI'), ('GR', 'B', 7.5, 'EUR'))");
        db.Exec(R"(INSERT INTO "Client" ("Cod_client", "Limita_credit") VALUES ('C', 10000000))");
        db.Exec(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Nrcrt", "Suma") VALUES ('C', 1, '2004-05-01', 1, 595000))");
        db.Exec(R"(INSERT INTO "Ch_agent" ("Agent", "Data", "Tip", "Chitanta", "Suma") VALUES ('AB', '2004-05-01', 'T', '1', 25000))");
        db.Exec(R"(INSERT INTO "OfC_item" ("Contor", "ContorSec", "Price", "Currency", "Cant", "Val") VALUES
                   (1, 1, 30000, 'LEI', 2, 60000), (1, 2, 3, 'USD', 2, 6))");
        db.Exec(R"(INSERT INTO "Of_item" ("Contor", "ContorSec", "Price", "Currency") VALUES (1, 1, 30000, 'lei'), (1, 2, 3, 'USD'))");
        db.Exec(R"(INSERT INTO "Item_prof" ("Contor", "Contor_secundar", "Pret_achizitie", "Pret_vinzare", "TVA") VALUES (1, 1, 10000, 20000, 3800))");
        db.Exec(R"(INSERT INTO "Avit_in" ("Contor", "Contor_secundar", "Pret_achizitie_valuta", "Valuta", "Pret_achizitie_lei", "TVA") VALUES
                   (1, 1, 2, 'USD', 66000, 12540))");
        db.Exec(R"(INSERT INTO "Avit_out" ("Contor", "Contor_secundar", "Pret_achizitie", "Pret_vinzare", "TVA", "Acciza") VALUES
                   (1, 1, 66000, 80000, 15200, 1000))");
        db.Exec(R"(INSERT INTO "Target" ("Cod_gest", "Cod_grupa", "An", "Luna", "Target", "Moneda") VALUES
                   ('01', 'GR', 2004, 5, 90000000, 'LEI'), ('01', 'GR', 2004, 6, 5000, 'USD'))");
        db.Exec(R"(INSERT INTO "TargetA" ("Agent", "Cod_Grupa", "An", "Luna", "Target", "Moneda") VALUES ('AB', 'GR', 2004, 5, 40000, 'LEI'))");
    }

    double Value(const QString& sql) { return Scalar(sql).toDouble(); }

    // Every amount the sample holds, in one list, to compare states.
    QVariantList Amounts()
    {
        QVariantList all;
        // The tables and fields come from the conversion's own list, so the snapshot follows that
        // list when a table is added to it.
        for (const TRonTable& t : RonConversionTables()) {
            QStringList fields;
            for (const TRonField& f : t.Fields) fields << QuoteIdent(f.Field);
            // Sorting by the selected fields themselves makes the list independent of the order in
            // which the engine stores the rows. Two snapshots differ only when a value or the
            // number of rows differs.
            QSqlQuery q = Db().Exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(fields.join(", "), QuoteIdent(t.Table)));
            while (q.next())
                for (int i = 0; i < fields.size(); ++i) all << q.value(i);
        }
        // The stock is added separately. Sample() inserts nothing into Stoc, so rows left by a
        // rebuild that was not undone would make the list longer than before.
        QSqlQuery s = Db().Exec(R"(SELECT "Pret_achizitie", "Cantitate" FROM "Stoc" ORDER BY 1, 2)");
        while (s.next()) all << s.value(0) << s.value(1);
        return all;
    }

    // Reads the flag from the file at each call and gives an empty string when the key is missing.
    // This is not the mark AlreadyConverted() looks for, which is kept with the database.
    QString Flag() { return TIniFile(WorkingDir + "BNVDEF.INI").ReadString("Permision", "Conversie la RON", ""); }
    QStringList BackupFolders()
    {
        // WorkingDir ends with a slash, and absolutePath() of such a path would give the folder
        // itself. With the slash cleaned off, "/x/work/" gives the parent "/x", where the copies
        // are made.
        QDir parent(QFileInfo(QDir::cleanPath(WorkingDir)).absolutePath());
        return parent.entryList({"workROL*"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// Compares the SQL function with RoundDecimals() without a tolerance, so amounts rounded by a
// statement and amounts rounded in C++ come out as the same double on either engine.
TEST_P(RonConversionTest, RoundingFunctionIsTheProgramsOnBothEngines)
{
    // The values include exact halves such as 122.5 and 123.5, which go to the even 122 and 124,
    // and decimals such as 2.675 and 1.005 that a double cannot hold exactly. Both 0 and 2
    // decimals are tried on every value.
    for (double v : {2.675, 1.005, 123.5, 122.5, -2.5, -3.5, 0.125, 1.2345, 1.235, 33000.0 / 10000, 0.1 + 0.2})
        for (int d : {0, 2})
            EXPECT_EQ(Db().Scalar("SELECT GP_ROUND_EVEN(?, ?)", {v, d}).toDouble(), RoundDecimals(v, d)) << v << " " << d;
    EXPECT_TRUE(Db().Scalar("SELECT GP_ROUND_EVEN(NULL, 2)").isNull());
}

TEST_P(RonConversionTest, ConvertsEveryLeiAmountAndRebuildsTheStock)
{
    Sample();
    TRonConversion conversion(Db(), settings, WorkingDir, kToday);
    const TRonConversionResult r = conversion.Run();
    ASSERT_TRUE(r.Ok()) << r.Outcome.Message().toStdString();
    EXPECT_TRUE(r.FlagWritten);

    struct Case {
        const char* sql;
        QVariant expected;
    };
    // The expected value is the old amount divided by 100, rounded to a whole number with halves
    // going to the even one, then divided by 100 again. For a TVA of 71250 that is 712.5, then
    // 712, then 7.12. An empty QVariant stands for NULL.
    const Case cases[] = {
        {R"(SELECT "Suma" FROM "Splpay" WHERE "Nrcrt" = 1)", 1.5},
        {R"(SELECT "Suma" FROM "Splpay" WHERE "Nrcrt" = 2)", 1.23},   // 123.45 -> 123
        {R"(SELECT "Suma" FROM "Splpay" WHERE "Nrcrt" = 3)", 1.24},   // 123.5 -> the even 124
        {R"(SELECT "Suma" FROM "Splpay" WHERE "Nrcrt" = 4)", -1.24},
        {R"(SELECT "Suma" FROM "Splpay" WHERE "Nrcrt" = 5)", QVariant()},
        {R"(SELECT "Curs" FROM "Curs" WHERE "Valuta" = 'USD')", 3.3},
        {R"(SELECT "Curs" FROM "Curs" WHERE "Valuta" = 'LEI')", 1.0},
        {R"(SELECT "Pret_achizitie_valuta" FROM "Item_in" WHERE "Cod_articol" = 'A')", 12.5},  // USD price kept
        {R"(SELECT "Pret_achizitie_lei" FROM "Item_in" WHERE "Cod_articol" = 'A')", 37.5},
        {R"(SELECT "TVA" FROM "Item_in" WHERE "Cod_articol" = 'A')", 7.12},                   // 712.5 -> 712
        {R"(SELECT "Pret_achizitie_valuta" FROM "Item_in" WHERE "Cod_articol" = 'B')", 2.0},   // "lei" counts as LEI
        {R"(SELECT "Pret_vinzare" FROM "Item_out")", 50.0},
        {R"(SELECT "Acciza" FROM "Item_out")", 1.24},
        {R"(SELECT "Suma" FROM "Splvpay" WHERE "NrCtr" = 1)", 100.0},
        {R"(SELECT "Suma" FROM "Splvpay" WHERE "NrCtr" = 2)", 5.0},
        {R"(SELECT "Pret_vinzare" FROM "Catalog" WHERE "Cod" = 'A')", 50.0},
        {R"(SELECT "Pret_vinzare" FROM "Catalog" WHERE "Cod" = 'B')", 7.5},
        {R"(SELECT "Limita_credit" FROM "Client")", 1000.0},
        {R"(SELECT "Suma" FROM "Clnpay")", 59.5},
        {R"(SELECT "Suma" FROM "Ch_agent")", 2.5},
        {R"(SELECT "Val" FROM "OfC_item" WHERE "ContorSec" = 1)", 6.0},
        {R"(SELECT "Val" FROM "OfC_item" WHERE "ContorSec" = 2)", 6.0},
        {R"(SELECT "Price" FROM "Of_item" WHERE "ContorSec" = 1)", 3.0},
        {R"(SELECT "Price" FROM "Of_item" WHERE "ContorSec" = 2)", 3.0},
        {R"(SELECT "TVA" FROM "Item_prof")", 0.38},
        {R"(SELECT "Pret_achizitie_lei" FROM "Avit_in")", 6.6},
        {R"(SELECT "Pret_achizitie_valuta" FROM "Avit_in")", 2.0},
        {R"(SELECT "Acciza" FROM "Avit_out")", 0.1},
        {R"(SELECT "Target" FROM "Target" WHERE "Luna" = 5)", 9000.0},
        {R"(SELECT "Target" FROM "Target" WHERE "Luna" = 6)", 5000.0},
        {R"(SELECT "Target" FROM "TargetA")", 4.0},
    };
    for (const Case& c : cases) {
        const QVariant v = Scalar(c.sql);
        // NULL needs its own branch: compared as doubles, a NULL turned into 0 would pass.
        if (c.expected.isNull())
            EXPECT_TRUE(v.isNull()) << c.sql;
        else
            EXPECT_EQ(v.toDouble(), c.expected.toDouble()) << c.sql;
    }

    // The stock comes from the converted lines: 10 + 4 received, 3 issued at 37.5.
    EXPECT_EQ(Value(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_articol" = 'A' AND "Pret_achizitie" = 37.5)"), 7);
    // B was received at 20000 and never issued, so its 4 pieces stand at the converted price 2.
    EXPECT_EQ(Value(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_articol" = 'B' AND "Pret_achizitie" = 2)"), 4);
    // The price identifies a stock row along with the article. A row still standing at 375000
    // would be a third one, so the count proves that no old prices remain.
    EXPECT_EQ(Value(R"(SELECT COUNT(*) FROM "Stoc")"), 2);

    EXPECT_EQ(Flag(), "1");
    // A finished run leaves two marks, the flag in the settings file and one in the database.
    // ASecondWorkstationIsRefusedAndASecondRunToo depends on the second when the first is gone.
    EXPECT_TRUE(TRonConversion::AlreadyConverted(Db()));
    // The copy beside the working folder holds the database as it was and the settings.
    // The copy is named after the working folder followed by "ROL".
    ASSERT_EQ(BackupFolders(), QStringList{"workROL"});
    EXPECT_EQ(QDir::cleanPath(r.BackupDir), QDir::cleanPath(m_dir->path() + "workROL"));
    EXPECT_TRUE(QFileInfo::exists(r.BackupDir + "BNVDEF.INI"));
    // On PostgreSQL the copy is a dump, so only its size is checked. On the other engine it is a
    // database file that can be opened and queried.
    if (IsPg()) {
        EXPECT_GT(QFileInfo(r.BackupDir + "gestiune.dump").size(), 0);
    } else {
        TDatabase copy("RONCOPY");
        copy.SetDirectory(r.BackupDir);
        copy.Open();
        // The copy still shows the sum of 15000, which proves it was taken before the first amount
        // was changed.
        EXPECT_EQ(copy.Scalar(R"(SELECT "Suma" FROM "Splpay" WHERE "Nrcrt" = 1)").toDouble(), 15000);
        copy.Close();
    }
}

TEST_P(RonConversionTest, AFailureHalfWayChangesNothingAndKeepsTheCopy)
{
    Sample();
    const QVariantList before = Amounts();
    TRonConversion conversion(Db(), settings, WorkingDir, kToday);
    // The hook receives the number of tables done and throws at the fifth. By then earlier tables
    // have been divided, so the run must undo real changes and not merely stop.
    conversion.AfterTable = [](int done, const QString&) {
        if (done == 5) throw EDatabaseError("disc plin");
    };
    const TRonConversionResult r = conversion.Run();
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Outcome.Message(), "disc plin");
    EXPECT_EQ(Amounts(), before);
    EXPECT_EQ(Flag(), "");
    EXPECT_FALSE(TRonConversion::AlreadyConverted(Db()));
    // The database goes back to its old state, but the copy made before the changes stays on disk
    // after the failure.
    ASSERT_EQ(BackupFolders(), QStringList{"workROL"});
    EXPECT_TRUE(QFileInfo::exists(r.BackupDir + (IsPg() ? "gestiune.dump" : "gestiune.sqlite")));

    // The next run works and makes a copy of its own: the earlier one is never overwritten.
    TRonConversion again(Db(), settings, WorkingDir, kToday);
    const TRonConversionResult r2 = again.Run();
    ASSERT_TRUE(r2.Ok()) << r2.Outcome.Message().toStdString();
    EXPECT_EQ(BackupFolders(), (QStringList{"workROL", "workROL_2"}));
    // The value 1.5 also shows that the amount was divided once. If the failed run had left its
    // division in place, this second run would have divided it again.
    EXPECT_EQ(Value(R"(SELECT "Suma" FROM "Splpay" WHERE "Nrcrt" = 1)"), 1.5);
}

TEST_P(RonConversionTest, ASecondWorkstationIsRefusedAndASecondRunToo)
{
    Sample();
    const QVariantList before = Amounts();
    TDatabase& other = OtherConnection();
    other.StartTransaction();
    // The update takes a write lock that lasts until the Rollback below, whether or not it matches
    // a row. That is enough to play the part of another workstation at work.
    other.Exec(R"(UPDATE "Gest" SET "Denumire" = 'x')");
    TRonConversion conversion(Db(), settings, WorkingDir, kToday);
    // Shortens the wait for the lock to a fifth of a second, so the refusal comes quickly.
    conversion.LockWaitMs = 200;
    const TRonConversionResult r = conversion.Run();
    // The lock is released before the first ASSERT, because a failing ASSERT leaves the test at
    // once and would skip this line.
    other.Rollback();
    other.Close();
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.Busy);
    EXPECT_EQ(r.Outcome.Message(), QString::fromUtf8(kRonBusyMessage));
    EXPECT_EQ(Amounts(), before);
    EXPECT_EQ(Flag(), "");
    // No folder may exist here: the run must find out that it is not alone before it makes the
    // copy.
    EXPECT_TRUE(BackupFolders().isEmpty());

    // Alone again: converted once, and never a second time.
    ASSERT_TRUE(TRonConversion(Db(), settings, WorkingDir, kToday).Run().Ok());
    const QVariantList converted = Amounts();
    // Removing the flag from the file imitates settings that were lost or replaced. The mark in
    // the database must then stop the second run by itself, and the refused run writes the flag
    // back, as the last check shows.
    TIniFile(WorkingDir + "BNVDEF.INI").DeleteKey("Permision", "Conversie la RON");
    const TRonConversionResult second = TRonConversion(Db(), settings, WorkingDir, kToday).Run();
    EXPECT_EQ(second.Outcome.Message(), QString::fromUtf8(kRonAlreadyDoneMessage));
    EXPECT_EQ(Amounts(), converted);
    EXPECT_EQ(Flag(), "1");
}

TEST_P(RonConversionTest, AFolderWhereTheCopyCannotGoRefusesBeforeAnyChange)
{
    // The root user is not bound by permission bits, so the folder would stay writable and the
    // refusal could not be provoked.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the administrator writes into read-only folders";
    Sample();
    const QVariantList before = Amounts();
    const QString parent = QFileInfo(QDir::cleanPath(WorkingDir)).absolutePath();
    // Takes away only the right to write. Reading and entering must stay allowed, or the working
    // folder inside could not be reached either.
    QFile::setPermissions(parent, QFile::ReadOwner | QFile::ExeOwner);
    const TRonConversionResult r = TRonConversion(Db(), settings, WorkingDir, kToday).Run();
    // The rights are given back before the assertions. A failing ASSERT would otherwise leave the
    // temporary folder read-only.
    QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.Outcome.Message().startsWith("Nu pot crea ")) << r.Outcome.Message().toStdString();
    EXPECT_EQ(Amounts(), before);
    EXPECT_EQ(Flag(), "");
}

TEST_P(RonConversionTest, TheMenuAsksFirstAndSaysSuccessLast)
{
    Sample();
    ::WorkingDir = WorkingDir;
    TScriptedAnswerer answers;
    // Queues the answer No for the question. The only text shown must then be the confirmation,
    // with no amount changed and no copy made.
    answers.Queue(mrNo);
    EXPECT_FALSE(ConvertToRon(nullptr, Db(), settings, ::WorkingDir).Ok());
    EXPECT_EQ(answers.Texts(), QStringList{QString::fromUtf8(kRonConfirmMessage)});
    EXPECT_EQ(Value(R"(SELECT "Suma" FROM "Splpay" WHERE "Nrcrt" = 1)"), 15000);
    EXPECT_TRUE(BackupFolders().isEmpty());

    // Forgets the texts of the refused attempt, so the check on the last text speaks only of the
    // confirmed run.
    answers.messages.clear();
    answers.Queue(mrYes);
    ASSERT_TRUE(ConvertToRon(nullptr, Db(), settings, ::WorkingDir).Ok());
    ASSERT_FALSE(answers.Texts().isEmpty());
    EXPECT_EQ(answers.Texts().last(), QString::fromUtf8(kRonDoneMessage));
    EXPECT_TRUE(CurrentSettings.RonConversionDone());
    ::WorkingDir.clear();
}

INSTANTIATE_DB_TEST(RonConversionTest);
