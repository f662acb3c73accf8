/*
 * Drives the program's opening of its database from the outside and checks what the user and the
 * disk see of it. A test prepares a folder and the registry, scripts the browse dialog and the
 * answers, calls OpenDatabaseAtStart or one of its parts, then reads the recorded messages, the
 * registry, the connection state and the daily copies. Most of this runs through one fixture on
 * each database kind, with IsPg() choosing where the two differ. The scripts and hooks are global,
 * so they have to be set before the call and put back after it.
 */
#include "controls/browse_folder.h"
#include "controls/program_utils.h"
#include "frame/daily_backup.h"
#include "platform/core/files.h"
#include "frame/database_startup.h"
#include "frame/login_dialog.h"
#include "frame/main_form.h"
#include "frame/settings_state.h"
#include "frame/users.h"
#include "platform/db/pg_probe.h"
#include "support/silent_server.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/core/registry.h"
#include "schema/database_validator.h"
#include "support/db_test.h"
#include "support/paradox_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {
// A key that cannot be opened gives a null string, so a test sees the same result as for a value
// that is null or empty.
QString lastDir()
{
    TRegistry reg;
    return reg.OpenKey("Software\\Marovent\\Tulvane", false) ? reg.ReadString("LastDatabaseDir") : QString();
}

// Seeds the folder that the start tries first. Called before OpenDatabaseAtStart, it decides
// whether the browse dialog comes up at all.
void setLastDir(const QString& dir)
{
    TRegistry reg;
    reg.OpenKey("Software\\Marovent\\Tulvane", true);
    reg.WriteString("LastDatabaseDir", dir);
}

// WorkingDir carries a trailing slash while the program stores and reports folders without one, so
// both sides of a comparison go through here. "work/" and "work//" both give "work"; a lone "/"
// gives an empty string.
QString noSlash(const QString& d)
{
    QString s = d;
    while (s.endsWith('/'))
        s.chop(1);
    return s;
}

// Common ground of the start tests: a scratch working folder, redirected daily copies and scripted
// dialogs. A test that needs the writable probe or the server timeout changed puts those back
// itself, since TearDown does not.
class StartupTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before m_dir is used.
        if (IsSkipped() || HasFatalFailure())
            return;  // no working directory was made
        // The same word ends the registry path in lastDir and setLastDir; the helpers and the
        // program must agree on it to see one value.
        RegistryProductKey = "Tulvane";
        ::PrivateDir = DbTest::PrivateDir;
        // m_dir's path ends in a slash, so names are appended directly. The copies land in the
        // test's own directory, beside the working folder and not inside it.
        SetDailyBackupRoot(m_dir->path() + "backups");
        UseMinimalPasswordHashLimits();
    }
    void TearDown() override
    {
        // The scripts hold pointers to the fixture or to a test's locals. They have to go before
        // the fixture does, or a later dialog would call into dead objects.
        TBrowseFolder::SetScript(nullptr);
        SetDailyBackupRoot(QString());
        SetReadOnlyMediaTest(nullptr);
        ::PrivateDir.clear();
        DbTest::TearDown();
    }
    // The user picks `dir` in the browse dialog and confirms.
    void pick(const QString& dir)
    {
        // The folder name is captured by copy because the script runs later, when the argument may
        // no longer exist. Returning true stands for the confirmed dialog, false for the cancelled
        // one.
        TBrowseFolder::SetScript([dir, this](TBrowseFolder& b) {
            ++browses;
            b.SelectDirectory(noSlash(dir));
            return true;
        });
    }
    // Counts how often the dialog was opened, so that a test can tell one question from a repeated
    // one. Only scripts that increment it are counted.
    int browses = 0;
    // Keeps the messages shown, in order, and hands out replies prepared by the test: Queue for
    // buttons, inputs for typed text.
    TScriptedAnswerer answers;
};
}  // namespace

TEST_P(StartupTest, FirstStartCreatesTheWholeDatabaseAndLogsIn)
{
    // No reply is queued for the message about the missing database, so the answerer's default
    // lets the creation go on.
    pick(WorkingDir);
    QString dir;
    ASSERT_TRUE(OpenDatabaseAtStart(nullptr, dir)) << answers.Texts().join("\n").toStdString();
    EXPECT_EQ(browses, 1);
    EXPECT_EQ(dir, noSlash(WorkingDir));
    ASSERT_FALSE(answers.messages.empty());
    EXPECT_TRUE(answers.messages[0].text.startsWith("Nu exista o baza de date valida in directorul"));
    for (const char* t : {"Stoc", "Catalog", "Doc_out", "User", "Acces", "TargetA"})
        EXPECT_TRUE(Db().TableExists(t)) << t;
    EXPECT_EQ(lastDir(), noSlash(WorkingDir));
    EXPECT_TRUE(Priv().Connected());  // answer tables are at hand
}

TEST_P(StartupTest, TheStartRemovesWhatProgramsThatEndedHalfWayLeft)
{
    // A program that has ended, and one that still runs.
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    // Read while the process object still knows its child: QProcess reports 0 once the process has
    // finished.
    const qint64 gone = ended.processId();
    // Waiting also reaps the child. Until then its number would still belong to an existing
    // process and the leftovers would look like those of a running program.
    ASSERT_TRUE(ended.waitForFinished());
    // Process 1 exists on a Unix system for as long as it is up, so its folders must survive the
    // start.
    const qint64 running = 1;
    const QString temp = m_dir->path() + "tmp/";
    // The process number takes the place of %1, in the middle of the first name and at the end of
    // the other two. With two numbers each, these patterns make six folders.
    const QStringList left{"gestiune-arhiva-%1-aB3dE9", "work_inainte_de_restaurare_20260101.incomplet-%1", "workROL.incomplet-%1"};
    for (const QString& name : left) {
        // The archive folders belong in the temporary directory, the two others beside the working
        // folder. The checks at the end have to use the same split.
        const QString in = name.startsWith("gestiune") ? temp : m_dir->path();
        for (qint64 pid : {gone, running}) {
            QDir().mkpath(in + name.arg(pid));
            // write() takes a path relative to m_dir, so the leading part of the absolute path is
            // cut off again.
            m_dir->write(QString(in + name.arg(pid) + "/gestiune.sqlite").mid(m_dir->path().size()), "password hashes");
        }
    }
    // Remembered apart from the value, because qgetenv gives an empty array both for an unset
    // variable and for an empty one.
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray previousTemp = qgetenv("TMPDIR");
    // On Unix Qt takes its temporary directory from TMPDIR, so the start looks for leftovers in
    // this folder and leaves the machine's real one alone.
    qputenv("TMPDIR", temp.toUtf8());
    pick(WorkingDir);
    QString dir;
    const bool opened = OpenDatabaseAtStart(nullptr, dir);
    // Put back before the ASSERT below, which returns from the test on failure and would leave the
    // changed variable to the tests that follow.
    if (hadTemp) qputenv("TMPDIR", previousTemp);
    else qunsetenv("TMPDIR");
    ASSERT_TRUE(opened) << answers.Texts().join("\n").toStdString();
    for (const QString& name : left) {
        const QString in = name.startsWith("gestiune") ? temp : m_dir->path();
        EXPECT_FALSE(QFileInfo::exists(in + name.arg(gone))) << name.toStdString();
        // The file inside is checked too: a folder that was kept but emptied would not do.
        EXPECT_TRUE(QFileInfo::exists(in + name.arg(running) + "/gestiune.sqlite")) << name.toStdString();
    }
}

TEST_P(StartupTest, ARemovedDirectoryInTheRegistryAsksAgain)
{
    setLastDir(m_dir->path() + "no-longer-there");
    TBrowseFolder::SetScript([this](TBrowseFolder& b) {
        ++browses;
        // The dialog begins at the default folder, not at the vanished one from the registry.
        EXPECT_EQ(b.Directory, TDBValidMsgForm::DefaultDatabaseDir());
        return false;  // the user cancels
    });
    QString dir;
    EXPECT_FALSE(OpenDatabaseAtStart(nullptr, dir));
    EXPECT_EQ(browses, 1);
    EXPECT_TRUE(dir.isEmpty());
    // Neither the missing folder nor the cancelling is worth a message.
    EXPECT_TRUE(answers.messages.empty());
}

TEST_P(StartupTest, ANewDirectoryMadeFromTheDialog)
{
    const QString parent = m_dir->path() + "firme";
    QDir().mkpath(parent);
    // The text typed into the prompt that the form's own button handler opens. The PostgreSQL
    // branch replaces that handler and does not ask.
    answers.inputs.push_back("Firma noua");
    TBrowseFolder::SetScript([&](TBrowseFolder& b) {
        b.SelectDirectory(parent);
        b.ClickCustomButton();
        return true;
    });
    TDBValidMsgForm form(nullptr);
    form.BrowseFolder.Directory.clear();
    if (IsPg()) {
        // On PostgreSQL the new folder names the server database through its connection file.
        form.BrowseFolder.OnCustomButtonClick = [&](TBrowseFolder& b) {
            QString name = "Firma noua";
            QDir().mkpath(parent + "/" + name);
            // The copied connection file points the new folder at the same server database as
            // WorkingDir. It has to be there before the dialog closes and the folder is opened.
            QFile::copy(WorkingDir + "gestiune.pg", parent + "/" + name + "/gestiune.pg");
            b.Directory = parent + "/" + name;
            // Set by hand, with the default setting below, because the replaced handler no longer
            // does the form's part of the work.
            form.DirectoryCreated = true;
            TIniFile(parent + "/" + name + "/BNVDEF.INI").WriteString("Permision", "Conversie la RON", "1");
            b.CloseDialog();
        };
    }
    ASSERT_TRUE(form.OpenDatabaseAtStart()) << answers.Texts().join("\n").toStdString();
    const QString made = parent + "/Firma noua";
    EXPECT_EQ(form.Valid.Directory(), made);
    EXPECT_TRUE(QFileInfo(made).isDir());
    TIniFile defaults(made + "/BNVDEF.INI");
    EXPECT_EQ(defaults.ReadString("Permision", "Conversie la RON", ""), "1");
    EXPECT_TRUE(Db().TableExists("Stoc"));
    // The prompt belongs to the form's own handler, so it can be expected only where that handler
    // was left in place.
    if (!IsPg())
        EXPECT_EQ(answers.inputPrompts, QStringList{QString::fromUtf8("Baza de date va fi creata în acest director:")});
}

TEST_P(StartupTest, ABadTableStopsWithTheValidatorsMessage)
{
    // The full schema goes in first, so that Stoc is the one table the validator can object to.
    CreateStoredSchema(Db());
    Db().DropTable("Stoc");
    // Cantitate is declared as text (A10); this is the field the expected message names.
    MakeTable("Stoc", "Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, Agent A3, "
                      "Cantitate A10, Cod_bare A60",
              "Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie;Lot;Agent");
    setLastDir(noSlash(WorkingDir));
    QString dir;
    EXPECT_FALSE(OpenDatabaseAtStart(nullptr, dir));
    ASSERT_FALSE(answers.messages.empty());
    // The last message is compared, since the start may have shown others before the validation
    // gave up.
    EXPECT_EQ(answers.messages.back().text,
              QString::fromUtf8("Nu pot valida baza de date!\rCîmp invalid (Cantitate) în tabela Stoc.DB!"));
    EXPECT_EQ(answers.messages.back().type, mtError);
    // Nothing stays connected to the refused folder.
    EXPECT_FALSE(Db().Connected());
}

TEST_P(StartupTest, AFailedLoginKeepsThePreviousDirectory)
{
    // The previous database, opened once.
    const QString previous = noSlash(WorkingDir);
    setLastDir(previous);
    CreateStoredSchema(Db());
    // A stored user makes the start ask for a login. The tests that add no user open without
    // having to answer one.
    Db().Exec("INSERT INTO \"User\" (\"Init\", \"Name\", \"Psw\", \"Acces\") VALUES (?, ?, ?, ?)",
              {"AP", "Ana Pop", HashPassword("secret"), 0});
    // The login dialog is cancelled as soon as it shows.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* login = dynamic_cast<TUserIdForm*>(w); login && login->isVisible())
                login->reject();
    });
    // The timer repeats because the moment the dialog appears is not known. It can fire during the
    // call below since a modal dialog runs its own event loop.
    cancel.start(20);
    QString dir;
    EXPECT_FALSE(OpenDatabaseAtStart(nullptr, dir));
    EXPECT_TRUE(dir.isEmpty());
    EXPECT_EQ(lastDir(), previous);
    cancel.stop();
}

TEST_P(StartupTest, OneDailyCopyAndNoneOnReadOnlyMedia)
{
    CreateStoredSchema(Db());
    Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)", {"01", "Sala mare"});
    // "work/" relative to m_dir is the working folder; the file shows that the copy takes the
    // settings along with the database.
    m_dir->write("work/BNVDEF.INI", "[Default]\r\nCLot=1\r\n");
    setLastDir(noSlash(WorkingDir));
    const QString target = DailyBackupTarget(noSlash(WorkingDir), QDate::currentDate());
    QString dir;
    ASSERT_TRUE(OpenDatabaseAtStart(nullptr, dir)) << answers.Texts().join("\n").toStdString();
    ASSERT_TRUE(QFileInfo(target).isDir());
    const QStringList copied = QDir(target).entryList(QDir::Files);
    EXPECT_TRUE(copied.contains("BNVDEF.INI"));
    EXPECT_TRUE(copied.contains(IsPg() ? "gestiune.dump" : "gestiune.sqlite")) << copied.join(",").toStdString();
    // Opening the copy under a name of its own and reading the row shows that it is a usable
    // database and not just a file with the right name. The dump of a server cannot be opened this
    // way.
    if (!IsPg()) {
        TDatabase copy("COPY");
        copy.SetDirectory(target);
        copy.Open();
        EXPECT_EQ(copy.Scalar("SELECT \"Denumire\" FROM \"Gest\" WHERE \"Cod\" = ?", {"01"}).toString(), "Sala mare");
        copy.Close();
    }
    // The same day again: no second copy.
    QFile::remove(target + "BNVDEF.INI");
    ASSERT_TRUE(OpenDatabaseAtStart(nullptr, dir));
    EXPECT_FALSE(QFileInfo::exists(target + "BNVDEF.INI"));
    EXPECT_EQ(QDir(DailyBackupRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // The copies hold the connection file and the password hashes: the owner's alone.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QString& f : QDir(target).entryList(QDir::Files | QDir::Hidden))
        EXPECT_EQ(QFileInfo(target + f).permissions() & others, QFile::Permissions()) << f.toStdString();
    // Walks from the innermost folder up to the root of the copies, the root included. With root
    // /t/backups and target /t/backups/20260307/w it checks the target, then 20260307, then
    // backups; /t is shorter than the root and ends the loop.
    for (QString d = noSlash(target); d.size() >= noSlash(DailyBackupRoot()).size(); d = QFileInfo(d).absolutePath())
        EXPECT_EQ(QFileInfo(d).permissions() & others, QFile::Permissions()) << d.toStdString();

    // Read-only media: no copy, no complaint.
    SetReadOnlyMediaTest([](const QString&) { return true; });
    // Asks for the next day because today's copy exists already and would be a reason of its own
    // for making none.
    EXPECT_FALSE(DailyBackup(dir, QDate::currentDate().addDays(1)));
    EXPECT_FALSE(QFileInfo(DailyBackupTarget(dir, QDate::currentDate().addDays(1))).exists());
}

TEST_P(StartupTest, ChoosingADamagedDatabaseKeepsThePreviousOne)
{
    if (IsPg())
        GTEST_SKIP() << "a damaged database file is a SQLite matter";
    CreateStoredSchema(Db());
    const QString previous = noSlash(WorkingDir);
    setLastDir(previous);
    // The content lacks SQLite's file header, so the engine refuses it although the name is the
    // right one.
    m_dir->write("damaged/gestiune.sqlite", "this is not a database, it only has the name of one");
    pick(m_dir->path() + "damaged");
    TDBValidMsgForm form(nullptr);
    bool chosen = true;
    // Both ways of failing count here: a false result and an exception. What matters is the state
    // checked afterwards.
    try {
        chosen = form.ChooseDatabase();
    } catch (const std::exception&) {
        chosen = false;  // an error before the validation reaches the caller
    }
    EXPECT_FALSE(chosen);
    ASSERT_FALSE(answers.messages.empty());
    EXPECT_TRUE(answers.messages.back().text.startsWith(
        "Nu pot crea baza de date!\rNu exista o baza de date valida in directorul " + m_dir->path() + "damaged!"))
        << answers.Texts().join("\n").toStdString();
    // Whatever went wrong, the program keeps working on the previous database.
    EXPECT_EQ(form.Valid.Directory(), previous);
    EXPECT_EQ(noSlash(Db().Directory()), previous);
    EXPECT_EQ(lastDir(), previous);
    // The refused file is left byte for byte as it was; no new database was written over it.
    EXPECT_EQ(m_dir->read("damaged/gestiune.sqlite"), "this is not a database, it only has the name of one");
}

TEST_P(StartupTest, CancellingTheFolderChoiceAfterNoIsSilentAndAnEmptyFileStaysEmpty)
{
    // An empty database file, as a failed copy may leave it.
    m_dir->write("empty/gestiune.sqlite", "");
    setLastDir(m_dir->path() + "empty");
    Db().CreateIfMissing = false;  // as the program connects its working directories
    // Declines the offer to create a new database. The start then asks for another folder, which
    // the script below cancels.
    answers.Queue(mrNo);
    TBrowseFolder::SetScript([this](TBrowseFolder&) {
        ++browses;
        return false;
    });
    QString dir;
    EXPECT_FALSE(OpenDatabaseAtStart(nullptr, dir));
    EXPECT_EQ(browses, 1);
    // Exactly one message: the question answered with No. The cancelled dialog adds none.
    ASSERT_EQ(answers.messages.size(), 1u) << answers.Texts().join("\n").toStdString();
    EXPECT_TRUE(answers.messages[0].text.contains("Doriti crearea uneia noi?"));
    // Still zero bytes, so nothing has written a database header into it on the way.
    EXPECT_EQ(QFileInfo(m_dir->file("empty/gestiune.sqlite")).size(), 0);
    EXPECT_FALSE(Db().Connected());
}

// Old tables beside an empty database file, as a failed copy may leave it: the empty file
// is no database, so the tables come over as into a folder without one.
TEST_P(StartupTest, OldTablesBesideAnEmptyDatabaseFileAreImported)
{
    if (IsPg()) GTEST_SKIP() << "an embedded database file only";
    const QString d = m_dir->path() + "vechi/";
    m_dir->write("vechi/gestiune.sqlite", "");
    // These tables are needed for the folder to be taken over but stay without rows; Catalog alone
    // carries data to look for.
    for (const char* t : {"Doc_in", "Doc_out", "Item_in", "Item_out", "Stoc", "Gest", "Counter"})
        WriteParadoxTable(d + t + ".DB", SchemaColumns(t), {});
    const auto catalog = SchemaColumns("Catalog");
    // The values follow the column order of the schema. Columns other than Grupa, Cod and Denumire
    // stay null.
    QVariantList row;
    for (const TPxColumn& c : catalog)
        row << (c.Name == "Grupa" ? QVariant("G1") : c.Name == "Cod" ? QVariant("A1") : c.Name == "Denumire" ? QVariant("Ceai") : QVariant());
    WriteParadoxTable(d + "Catalog.DB", catalog, {row});
    setLastDir(noSlash(d));
    Db().CreateIfMissing = false;  // as the program connects its working directories
    QString dir;
    ASSERT_TRUE(OpenDatabaseAtStart(nullptr, dir)) << answers.Texts().join("\n").toStdString();
    EXPECT_EQ(dir, noSlash(d));
    EXPECT_EQ(Db().Scalar(R"(SELECT "Denumire" FROM "Catalog" WHERE "Cod" = 'A1')").toString(), "Ceai");
    // An imported table is moved into the archive folder rather than deleted, and its old place is
    // empty afterwards.
    EXPECT_TRUE(QFileInfo::exists(d + "Arhiva_Date_Qarlin3/Catalog.DB"));
    EXPECT_FALSE(QFileInfo::exists(d + "Catalog.DB"));
    EXPECT_GT(QFileInfo(d + "gestiune.sqlite").size(), 0);
}

TEST_P(StartupTest, ANewFolderIsOnePlainNameInsideTheChosenOne)
{
    const QString parent = m_dir->path() + "firme";
    QDir().mkpath(parent);
    // One name that climbs out of the chosen folder, one that would nest two levels and one that
    // is the parent itself.
    for (const char* bad : {"../iesit", "a/b", ".."}) {
        answers.inputs.push_back(bad);
        // A new form for each name, so that DirectoryCreated cannot carry over from the round
        // before.
        TDBValidMsgForm form(nullptr);
        form.BrowseFolder.Directory = parent;
        form.BrowseFolderCustomButtonClick();
        EXPECT_FALSE(form.DirectoryCreated) << bad;
        ASSERT_FALSE(answers.messages.empty());
        EXPECT_EQ(answers.messages.back().text, QString::fromUtf8(kBadFolderName).arg(bad));
    }
    // From inside "firme", "../iesit" would have ended up here; the next check covers "a/b", which
    // would have left a folder under the parent.
    EXPECT_FALSE(QFileInfo::exists(m_dir->path() + "iesit"));
    EXPECT_TRUE(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(IsPlainFolderName("Firma noua"));
}

TEST_P(StartupTest, AFolderThatCannotBeWrittenIsReportedAsSuch)
{
    if (IsPg())
        GTEST_SKIP() << "the embedded database writes beside its file";
    CreateStoredSchema(Db());
    // Lets go of the connections used for the setup, so that the start opens the folder afresh.
    Session().CloseAll();
    setLastDir(noSlash(WorkingDir));
    SetDirectoryWritableProbe([](const QString&) { return false; });
    QString dir;
    EXPECT_FALSE(OpenDatabaseAtStart(nullptr, dir));
    // Cleared before the first ASSERT, which could leave the test early with the probe still
    // refusing folders.
    SetDirectoryWritableProbe(nullptr);
    // One message, the real reason, before anything else was tried on the folder.
    ASSERT_EQ(answers.messages.size(), 1u) << answers.Texts().join("\n").toStdString();
    EXPECT_EQ(answers.messages[0].text, "Nu pot valida baza de date!\rNu se poate scrie in directorul " + noSlash(WorkingDir) +
                                            "! Baza de date nu poate fi deschisa.");
    EXPECT_FALSE(QFileInfo::exists(DailyBackupTarget(noSlash(WorkingDir), QDate::currentDate())));
}

TEST_P(StartupTest, AServerThatNeverAnswersIsTriedOnceAndNamedInTheOnlyMessage)
{
    if (IsPg())
        GTEST_SKIP() << "the server here is a silent local port, the same for both runs";
    SilentServer server;
    // The connection file makes this folder a server database; the port is the one the silent
    // server was given at run time.
    m_dir->write("retea/gestiune.pg", QString("[PostgreSQL]\nHost=127.0.0.1\nPort=%1\nDatabase=firma\nUser=gestiune\nPassword=x\n")
                                          .arg(server.port).toUtf8());
    const QString folder = m_dir->path() + "retea";
    setLastDir(folder);
    // One second keeps the test short, and the same number appears in the expected message.
    SetPostgresAnswerTimeout(1);
    QString dir;
    const bool opened = OpenDatabaseAtStart(nullptr, dir);
    // Put back before anything can end the test early, so that later tests get their ten seconds
    // again.
    SetPostgresAnswerTimeout(10);
    EXPECT_FALSE(opened);
    ASSERT_EQ(answers.messages.size(), 1u) << answers.Texts().join("\n").toStdString();
    EXPECT_EQ(answers.messages[0].text, QString("Nu pot valida baza de date!\rServerul PostgreSQL 127.0.0.1:%1 nu raspunde "
                                                "(asteptat 1 secunde)\n<no answer within 1 s>").arg(server.port));
    // One connection in all: the daily copy, the imports and the validation did not try again.
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_FALSE(QFileInfo::exists(DailyBackupTarget(folder, QDate::currentDate())));
    EXPECT_FALSE(Session().Database("TSTOCK").Connected());
}

TEST_P(StartupTest, ADamagedDatabaseIsNotCopiedNorOpened)
{
    if (IsPg())
        GTEST_SKIP() << "a damaged database file is a SQLite matter";
    CreateStoredSchema(Db());
    // Enough rows to spread over several pages, which gives the damage below a place far from the
    // start of the file.
    for (int i = 0; i < 400; ++i)
        Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)", {QString::number(i), QString(20, 'x')});
    Session().CloseAll();
    // An earlier day's copy.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // Answers that the folder is not on read-only media, so the copy below is not left out for
    // that reason.
    SetReadOnlyMediaTest([](const QString&) { return false; });
    // Taken while the database is still whole; it is the copy that must outlive the refused start.
    ASSERT_TRUE(DailyBackup(noSlash(WorkingDir), yesterday));
    // Garbage over the last pages (the rows written last): the file still opens.
    {
        QFile f(WorkingDir + SQLiteFileName);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 page = 4096;
        // At more than 16384 bytes, the last two pages are well away from the first one, whose
        // header SQLite needs to open the file.
        ASSERT_GT(f.size(), 4 * page);
        // Hits the start of the last two pages, where SQLite keeps a page's own header. A file of
        // 40960 bytes gets twelve bytes at 32768 and twelve at 36864; its size does not change.
        for (qint64 at = f.size() - 2 * page; at < f.size(); at += page) {
            f.seek(at);
            f.write(QByteArray(12, '\xEE'));
        }
    }
    setLastDir(noSlash(WorkingDir));
    QString dir;
    EXPECT_FALSE(OpenDatabaseAtStart(nullptr, dir));
    ASSERT_FALSE(answers.messages.empty());
    // The message names the damaged folder and the root of the copies, which is where yesterday's
    // good one can be found.
    EXPECT_EQ(answers.messages.back().text, QString::fromUtf8(kDamagedDatabase).arg(noSlash(WorkingDir), DailyBackupRoot()))
        << answers.Texts().join("\n").toStdString();
    // A copy of the damaged file would have counted as today's, so none may be made.
    EXPECT_FALSE(QFileInfo::exists(DailyBackupTarget(noSlash(WorkingDir), QDate::currentDate())));
    EXPECT_TRUE(QFileInfo(DailyBackupTarget(noSlash(WorkingDir), yesterday) + SQLiteFileName).isFile());
    EXPECT_FALSE(Db().Connected());
}

TEST_P(StartupTest, ADamagedPageOfTheTableDefinitionsIsCalledDamage)
{
    if (IsPg())
        GTEST_SKIP() << "a damaged database file is a SQLite matter";
    CreateStoredSchema(Db());
    Session().CloseAll();
    // The table definitions start on the first page, right after the file header: garbage
    // over that page's own header, so that the engine cannot read them at the opening.
    {
        QFile f(WorkingDir + SQLiteFileName);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite's file header takes bytes 0 to 99 and stays intact, so the file still passes for
        // a database. Bytes 100 to 111 are overwritten.
        f.seek(100);
        f.write(QByteArray(12, '\xEE'));
    }
    SetReadOnlyMediaTest([](const QString&) { return false; });
    setLastDir(noSlash(WorkingDir));
    QString dir;
    EXPECT_FALSE(OpenDatabaseAtStart(nullptr, dir));
    // The damage is reported once, although the daily copy and the opening both have to read this
    // file.
    ASSERT_EQ(answers.messages.size(), 1u) << answers.Texts().join("\n").toStdString();
    EXPECT_EQ(answers.messages[0].text, QString::fromUtf8(kDamagedDatabase).arg(noSlash(WorkingDir), DailyBackupRoot()));
    EXPECT_FALSE(QFileInfo::exists(DailyBackupTarget(noSlash(WorkingDir), QDate::currentDate())));
    EXPECT_FALSE(Db().Connected());
}

// Gives the TEST_P cases above their database kinds; without an instantiation they would not run.
INSTANTIATE_DB_TEST(StartupTest);

TEST(DailyBackup, TargetKeepsTheDirectoryUnderTheDatedFolder)
{
    SetDailyBackupRoot("/home/ana/.local/share/gestiunea-prezentei/SalvariMarovent");
    // The source's absolute path is repeated under the date, so two firms with equally named
    // folders do not share a target. Month and day are padded to two digits, and the result ends
    // in a slash.
    EXPECT_EQ(DailyBackupTarget("/srv/Firme/Alfa", QDate(2026, 3, 7)),
              "/home/ana/.local/share/gestiunea-prezentei/SalvariMarovent/20260307/srv/Firme/Alfa/");
    SetDailyBackupRoot(QString());
}

TEST(StartupDirectory, TableFilesInAnyLetterCase)
{
    TestDir dir;
    EXPECT_FALSE(DirectoryHoldsTables(dir.path()));
    dir.write("CATALOG.DB", "old table");
    EXPECT_TRUE(DirectoryHoldsTables(dir.path()));
    EXPECT_TRUE(DirectoryHoldsOnlyOldTables(dir.path()));
    // an empty database file is no database: the old tables are still all there is
    dir.write("gestiune.sqlite", "");
    EXPECT_TRUE(DirectoryHoldsOnlyOldTables(dir.path()));
    // These few bytes already count as a database here, though they are no complete one: the
    // question is whether old tables are all the folder has, not whether the file is valid.
    dir.write("gestiune.sqlite", "SQLite format 3");
    EXPECT_FALSE(DirectoryHoldsOnlyOldTables(dir.path()));
}

TEST(DailyBackup, AFailedCopyLeavesNoFolderForTheDay)
{
    TestDir dir;
    dir.write("work/BNVDEF.INI", "[Default]\r\n");
    dir.write("work/gestiune.sqlite", "this is not a database, it only has the name of one");
    SetDailyBackupRoot(dir.path() + "backups");
    // There is no fixture here, so this hook and the root of the copies are set and put back by
    // hand.
    SetReadOnlyMediaTest([](const QString&) { return false; });
    const QString work = dir.path() + "work";
    const QString target = DailyBackupTarget(work, QDate(2026, 3, 7));
    // The second round shows that the failure left nothing behind that would pass for the day's
    // copy: it has to try, and fail, in the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            DailyBackup(work, QDate(2026, 3, 7));
            // ADD_FAILURE records the failure and goes on, where FAIL would return and skip the
            // resets at the end.
            ADD_FAILURE() << "a copy of a damaged database passed";
        } catch (const EDailyBackup& e) {
            EXPECT_EQ(e.Message(), "Nu pot salva baza de date in directorul " + target);
        }
        // No half-made copy stands for the day, so the next start tries again.
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    EXPECT_EQ(dir.read("work/gestiune.sqlite"), "this is not a database, it only has the name of one");
    SetReadOnlyMediaTest(nullptr);
    SetDailyBackupRoot(QString());
}
