// Archive and restore: the archiver settings, the command as an argument vector, the
// groups of tables, and on both engines an archive and a restore of the whole database and
// of the catalogs, a failing archiver, and damaged, foreign or other firms' archives
// leaving everything as it was.
#include "frame/archive_dialogs.h"
#include "frame/archiver.h"
#include "frame/database_archive.h"
#include "controls/program_utils.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

// ---------------------------------------------------------------------------
// Settings and commands (no database)

TEST(ArchiverSettings, TypeTextAndTemplates)
{
    struct Case {
        QByteArray ini;
        TArchiverType type;
        QString archive;
        QString restore;
        bool multivolume;
    };
    const QString pkA = ArchiverTemplates::PkzipArchive, pkR = ArchiverTemplates::PkzipRestore;
    const Case cases[] = {
        {"", TArchiverType::Internal, "", "", false},
        {"[XZip]\r\nXZipType=Internal\r\n", TArchiverType::Internal, "", "", false},
        {"[XZip]\r\nXZipType=pkzip\r\nZipCommandLine=x\r\n", TArchiverType::PKZip, pkA, pkR, false},
        {"[XZip]\r\nXZipType=ARJ\r\nMultivolum=1\r\n", TArchiverType::Arj, ArchiverTemplates::ArjArchiveMulti,
         ArchiverTemplates::ArjRestoreMulti, true},
        {"[XZip]\r\nXZipType=arj\r\n", TArchiverType::Arj, ArchiverTemplates::ArjArchive, ArchiverTemplates::ArjRestore, false},
        {"[XZip]\r\nXZipType=Other\r\n", TArchiverType::Other, pkA, pkR, false},
        {"[XZip]\r\nXZipType=7z\r\nZipCommandLine=7z a @arc @spec\r\nUnzipCommandLine=7z x @arc -o@dir\r\n",
         TArchiverType::Other, "7z a @arc @spec", "7z x @arc -o@dir", false},
    };
    for (const Case& c : cases) {
        TestDir dir;
        dir.write("p.INI", c.ini);
        const TArchiverSettings s = ReadArchiverSettings(TIniFile(dir.file("p.INI")));
        EXPECT_EQ(s.Type, c.type) << c.ini.constData();
        EXPECT_EQ(s.ArchiveTemplate, c.archive) << c.ini.constData();
        EXPECT_EQ(s.RestoreTemplate, c.restore) << c.ini.constData();
        EXPECT_EQ(s.Multivolume, c.multivolume) << c.ini.constData();
        // what is written reads back the same
        TIniFile out(dir.file("q.INI"));
        ASSERT_TRUE(WriteArchiverSettings(out, s));
        const TArchiverSettings back = ReadArchiverSettings(TIniFile(dir.file("q.INI")));
        EXPECT_EQ(back.Type, s.Type);
        EXPECT_EQ(back.ArchiveTemplate, s.ArchiveTemplate);
        EXPECT_EQ(back.Multivolume, s.Multivolume);
    }
}

TEST(ArchiverCommand, TemplatesBecomeArgumentVectors)
{
    const QString tricky = "/data/arhive/it's \"mine\" $HOME;rm.zip";
    struct Case {
        QString tmpl, archive, dir;
        QStringList masks, expected;
    };
    const Case cases[] = {
        // two words, then the archive, the folder without its delimiter and the masks: no
        // blank of the old command line can become an empty argument
        {"arj a @arc @dir @spec", "/mnt/a/STOCDATA.ARJ", "/firma/date/", {"*.DB", "*.PX"},
         {"arj", "a", "/mnt/a/STOCDATA.ARJ", "/firma/date", "*.DB", "*.PX"}},
        {"pkzip25 -add -excl=*.zip -excl=*.lck -temp=c:\\ @arc @spec", tricky, "/d", {"gestiune.sqlite"},
         {"pkzip25", "-add", "-excl=*.zip", "-excl=*.lck", "-temp=c:\\", tricky, "gestiune.sqlite"}},
        {"tar  -xf @Arc -C @DIR", tricky, "/tmp/dir with blank\\", {}, {"tar", "-xf", tricky, "-C", "/tmp/dir with blank"}},
        {"zip @arc", "a.zip", "/", {"x"}, {"zip", "a.zip"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildArchiverCommand(c.tmpl, c.archive, c.dir, c.masks), c.expected) << c.tmpl.toStdString();
}

TEST(ArchiverCommand, TheArchiverGetsAFileNameWithQuotesAndBlanksWhole)
{
    TestDir dir;
    const QString name = dir.path() + "it's \"mine\" $(touch x).zip";
    dir.write("rec.sh", "printf '%s\\n' \"$@\" > args.txt\n");
    const TOutcome ran = RunArchiver(BuildArchiverCommand("sh rec.sh -a @arc", name, dir.path(), {}), dir.path());
    ASSERT_TRUE(ran.Ok()) << ran.Message().toStdString();
    EXPECT_EQ(QString::fromUtf8(dir.read("args.txt")), "-a\n" + name + "\n");
    EXPECT_FALSE(QFileInfo::exists(dir.file("x")));
}

TEST(ArchiverCommand, FailuresAreReported)
{
    TestDir dir;
    const QString current = QDir::currentPath();
    EXPECT_EQ(RunArchiver({dir.file("no-such-archiver")}, dir.path()).Message(), QString::fromUtf8(kArchiverNotRun));
    const TOutcome failed = RunArchiver({"sh", "-c", "exit 3"}, dir.path());
    ASSERT_FALSE(failed.Ok());
    EXPECT_TRUE(failed.Message().contains("(cod 3)")) << failed.Message().toStdString();
    EXPECT_EQ(QDir::currentPath(), current);
}

TEST(ArchiverInternal, PacksAndUnpacksAndRefusesWhatIsNoArchive)
{
    TestDir dir;
    QDir().mkpath(dir.file("in"));
    QDir().mkpath(dir.file("out"));
    QByteArray big(300000, 'x');
    for (int i = 0; i < big.size(); i += 7) big[i] = char(i % 251);
    dir.write("in/a b.bin", big);
    dir.write("in/BNVDEF.INI", "[Archive]\r\nFile=x\r\n");
    PackFiles(dir.file("t.zip"), dir.file("in"), {"a b.bin", "BNVDEF.INI"});
    EXPECT_FALSE(QFileInfo::exists(dir.file("t.zip.part")));
    EXPECT_EQ(UnpackArchive(dir.file("t.zip"), dir.file("out")), (QStringList{"a b.bin", "BNVDEF.INI"}));
    EXPECT_EQ(dir.read("out/a b.bin"), big);

    dir.write("junk.zip", "this is not an archive at all");
    EXPECT_THROW(UnpackArchive(dir.file("junk.zip"), dir.file("out")), EArchiveError);
    // a file that is missing from the folder leaves no archive and no part file behind
    EXPECT_THROW(PackFiles(dir.file("u.zip"), dir.file("in"), {"missing"}), EArchiveError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("u.zip")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("u.zip.part")));
}

// ---------------------------------------------------------------------------
// The database

class DatabaseArchiveTest : public SchemaDbTest {
protected:
    TArchiverSettings internal;

    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        TIniFile(WorkingDir + "BNVDEF.INI").WriteString("Default", "Lots", "0");
        m_dir->write("work/TRANSPORT.TXT", "Auto BV-01-ABC\r\n");
        Sample();
    }

    void Sample()
    {
        auto& db = Db();
        db.Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "Cod fiscal") VALUES (1, 'Firma mea', 'RO 123'))");
        db.Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('01', 'Magazie'))");
        db.Exec(R"(INSERT INTO "Grup" ("Cod_grupa", "Denumire", "Target") VALUES ('GR', 'Grupa', TRUE))");
        db.Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Pret_vinzare", "Moneda") VALUES
                   ('GR', 'A', 'Ăla "cu" ghilimele', 12.5, 'LEI'), ('GR', 'B', 'Beta', 3, 'USD'))");
        db.Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Lock", "Limita_credit") VALUES ('C', 'Client', FALSE, 100))");
        db.Exec(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Suma") VALUES ('C', 1, '2026-01-05', 10))");
        db.Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data", "Tip") VALUES (1, '2026-01-04', 'PRE'))");
        db.Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Cantitate", "Pret_achizitie_lei")
                   VALUES (1, 1, '01', 'GR', 'A', 5, 10))");
        db.Exec(R"(INSERT INTO "Target" ("Cod_gest", "Cod_grupa", "An", "Luna", "Target", "Moneda") VALUES ('01', 'GR', 2026, 1, 500, 'LEI'))");
    }

    // Every row of the tables, as text, in a fixed order.
    QStringList State(const QStringList& tables)
    {
        QStringList rows;
        for (const QString& t : tables) {
            QSqlQuery q = Db().Exec("SELECT * FROM " + QuoteIdent(t));
            QStringList part;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.value(i).isNull() ? "<null>" : q.value(i).toString());
                part << t + ": " + values.join('|');
            }
            part.sort();
            rows << part;
        }
        return rows;
    }
    QStringList AllTables() { return Db().TableNames(); }

    void Disorder()
    {
        Db().Exec(R"(DELETE FROM "Catalog" WHERE "Cod" = 'B')");
        Db().Exec(R"(UPDATE "Catalog" SET "Denumire" = 'schimbat')");
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('02', 'Alta'))");
        Db().Exec(R"(DELETE FROM "Target")");
        Db().Exec(R"(UPDATE "Item_in" SET "Cantitate" = 99)");
        TIniFile(WorkingDir + "BNVDEF.INI").WriteString("Default", "Lots", "1");
    }

    QStringList FoldersBeside(const QString& pattern)
    {
        return QDir(m_dir->path()).entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    int Group(const char* name)
    {
        for (size_t i = 0; i < ArchiveMaskGroups().size(); ++i)
            if (QString::fromUtf8(ArchiveMaskGroups()[i].Name) == name) return int(i);
        return -1;
    }
};

TEST_P(DatabaseArchiveTest, GroupsOfMasksAreGroupsOfTables)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    EXPECT_EQ(a.GroupTables(Group("CBIntegral")).size(), AllTables().size());
    QStringList cat = a.GroupTables(Group("CBCatOnly"));
    cat.sort(Qt::CaseInsensitive);
    EXPECT_EQ(cat, (QStringList{"Catalog", "Client", "Clnpay", "Furn", "Gest", "grila", "Grup"}));
    QStringList curs = a.GroupTables(Group("CBCurs"));
    curs.sort(Qt::CaseInsensitive);
    EXPECT_EQ(curs, (QStringList{"Curs", "Valuta"}));
    EXPECT_EQ(a.GroupTables(Group("CBExpense")), (QStringList{"Ch_agent", "User"}));
}

TEST_P(DatabaseArchiveTest, TheWholeDatabaseComesBackAsArchived)
{
    const QStringList before = State(AllTables());
    const QByteArray settingsBefore = m_dir->read("work/BNVDEF.INI");
    const QString file = m_dir->path() + "arhive/copie 'intreaga' \"1\".zip";
    QDir().mkpath(m_dir->path() + "arhive");
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const TOutcome archived = a.Archive(file, kWholeDatabaseGroup);
    ASSERT_TRUE(archived.Ok()) << archived.Message().toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0);

    Disorder();
    const QStringList disordered = State(AllTables());
    const TOutcome restored = a.Restore(file, kWholeDatabaseGroup, QDate(2026, 12, 13));
    ASSERT_TRUE(restored.Ok()) << restored.Message().toStdString();
    EXPECT_EQ(State(AllTables()), before);
    EXPECT_EQ(m_dir->read("work/BNVDEF.INI"), settingsBefore);
    EXPECT_EQ(m_dir->read("work/TRANSPORT.TXT"), "Auto BV-01-ABC\r\n");
    // the state before the restore is kept beside the working folder
    EXPECT_EQ(FoldersBeside("work_inainte_de_restaurare_*"), QStringList{"work_inainte_de_restaurare_20261213"});
    EXPECT_TRUE(QFileInfo::exists(a.CopyBeforeRestore + "BNVDEF.INI"));
    Q_UNUSED(disordered);
}

TEST_P(DatabaseArchiveTest, TheCatalogsComeBackAndNothingElseChanges)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const QString file = m_dir->path() + "cataloage.zip";
    const QStringList catalogs = a.GroupTables(Group("CBCatOnly"));
    const QStringList before = State(catalogs);
    ASSERT_TRUE(a.Archive(file, Group("CBCatOnly")).Ok());

    Disorder();
    const QStringList documents = State({"Doc_in", "Item_in", "Target"});
    const QByteArray settings = m_dir->read("work/BNVDEF.INI");
    const TOutcome restored = a.Restore(file, Group("CBCatOnly"));
    ASSERT_TRUE(restored.Ok()) << restored.Message().toStdString();
    EXPECT_EQ(State(catalogs), before);
    EXPECT_EQ(State({"Doc_in", "Item_in", "Target"}), documents);  // not in the group: left as they were
    EXPECT_EQ(m_dir->read("work/BNVDEF.INI"), settings);
}

TEST_P(DatabaseArchiveTest, AnOutsideArchiverRunsAsAnArgumentVector)
{
    TArchiverSettings tar;
    tar.Type = TArchiverType::Other;
    tar.ArchiveTemplate = "tar -cf @arc @spec";
    tar.RestoreTemplate = "tar -xf @arc -C @dir";
    const QString file = m_dir->path() + "arhiva \"x\" 'y'.tar";
    TDatabaseArchive a(Db(), WorkingDir, tar);
    const QStringList before = State(AllTables());
    const TOutcome archived = a.Archive(file, kWholeDatabaseGroup);
    ASSERT_TRUE(archived.Ok()) << archived.Message().toStdString();
    Disorder();
    const TOutcome restored = a.Restore(file, kWholeDatabaseGroup);
    ASSERT_TRUE(restored.Ok()) << restored.Message().toStdString();
    EXPECT_EQ(State(AllTables()), before);
    // the internal archiver reads what tar wrote as well
    TDatabaseArchive inside(Db(), WorkingDir, internal);
    EXPECT_TRUE(inside.Restore(file, Group("CBCurs")).Ok());
}

TEST_P(DatabaseArchiveTest, AFailingArchiverIsAFailure)
{
    struct Case {
        QString tmpl;
        QString expected;  // the start of the message
    };
    const Case cases[] = {
        {"no-such-archiver-here @arc @spec", QString::fromUtf8(kArchiverNotRun)},
        {"sh -c exit\\ 2 @arc", "Programul de arhivare sh s-a terminat cu eroare"},
        {"false @arc @spec", "Programul de arhivare false s-a terminat cu eroare"},
        {"true @arc @spec", "Arhiva "},  // ends well but writes nothing
    };
    for (const Case& c : cases) {
        TArchiverSettings s;
        s.Type = TArchiverType::Other;
        s.ArchiveTemplate = c.tmpl;
        const QString file = m_dir->path() + "x.zip";
        const TOutcome r = TDatabaseArchive(Db(), WorkingDir, s).Archive(file, kWholeDatabaseGroup);
        ASSERT_FALSE(r.Ok()) << c.tmpl.toStdString();
        EXPECT_TRUE(r.Message().startsWith(c.expected)) << r.Message().toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

TEST_P(DatabaseArchiveTest, BadArchivesChangeNothing)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const QString good = m_dir->path() + "buna.zip";
    ASSERT_TRUE(a.Archive(good, kWholeDatabaseGroup).Ok());
    Disorder();
    const QStringList state = State(AllTables());
    const QByteArray settings = m_dir->read("work/BNVDEF.INI");

    // not an archive
    m_dir->write("junk.zip", QByteArray(5000, 'j'));
    // an archive, but not of a database
    QDir().mkpath(m_dir->path() + "strain");
    m_dir->write("strain/poza.jpg", "JFIF");
    PackFiles(m_dir->path() + "straina.zip", m_dir->path() + "strain", {"poza.jpg"});
    // an archive of ours whose database file is damaged
    QDir().mkpath(m_dir->path() + "unpacked");
    UnpackArchive(good, m_dir->path() + "unpacked");
    {
        QFile db(m_dir->path() + "unpacked/gestiune.sqlite");
        ASSERT_TRUE(db.open(QIODevice::ReadWrite));
        db.seek(100);
        db.write(QByteArray(int(db.size()) - 200, '\xff'));
    }
    QStringList files = QDir(m_dir->path() + "unpacked").entryList(QDir::Files);
    PackFiles(m_dir->path() + "stricata.zip", m_dir->path() + "unpacked", files);
    // an archive of another firm
    UnpackArchive(good, m_dir->path() + "unpacked");  // the sound database file again
    TIniFile(m_dir->path() + "unpacked/ARHIVA.INI").WriteString("Arhiva", "Firma", "RO999");
    PackFiles(m_dir->path() + "alta_firma.zip", m_dir->path() + "unpacked", files);

    struct Case {
        QString file;
        QString expected;
    };
    const Case cases[] = {
        {"junk.zip", "Fisierul "},
        {"lipsa.zip", "Fisierul "},
        {"straina.zip", "Fisierul "},
        {"stricata.zip", "Arhiva "},
        {"alta_firma.zip", "Arhiva "},
    };
    for (const Case& c : cases) {
        const TOutcome r = a.Restore(m_dir->path() + c.file, kWholeDatabaseGroup);
        ASSERT_FALSE(r.Ok()) << c.file.toStdString();
        EXPECT_TRUE(r.Message().startsWith(c.expected)) << r.Message().toStdString();
        EXPECT_EQ(State(AllTables()), state) << c.file.toStdString();
        EXPECT_EQ(m_dir->read("work/BNVDEF.INI"), settings);
    }
    EXPECT_TRUE(a.Restore(m_dir->path() + "alta_firma.zip", kWholeDatabaseGroup).Message().contains("RO999"));
    EXPECT_TRUE(FoldersBeside("work_inainte_de_restaurare_*").isEmpty());
}

TEST_P(DatabaseArchiveTest, AFailureHalfWayThroughTheRestoreChangesNothing)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const QString file = m_dir->path() + "buna.zip";
    ASSERT_TRUE(a.Archive(file, kWholeDatabaseGroup).Ok());
    Disorder();
    const QStringList state = State(AllTables());
    const QByteArray settings = m_dir->read("work/BNVDEF.INI");
    a.AfterTable = [](int done, const QString&) {
        if (done == 5) throw EDatabaseError("disc plin");
    };
    const TOutcome r = a.Restore(file, kWholeDatabaseGroup);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Message(), "disc plin");
    EXPECT_EQ(State(AllTables()), state);
    EXPECT_EQ(m_dir->read("work/BNVDEF.INI"), settings);
}

TEST_P(DatabaseArchiveTest, TheMenuRemembersTheFileOnlyAfterSuccess)
{
    SetProgramDir(m_dir->path());
    QWidget owner;
    QLabel status;
    SetStatusLabel(&status);
    TScriptedAnswerer answers;
    QString chosen = m_dir->path() + "din meniu.zip";
    SetArchiveFileChooser([&](QWidget*, bool, QString& file) {
        file = chosen;
        return true;
    });
    auto acceptOptions = [] {
        QTimer::singleShot(0, [] {
            if (auto* dlg = qobject_cast<TSaveOptDlg*>(QApplication::activeModalWidget())) dlg->accept();
        });
    };
    const QString remembered = [&] {
        return TIniFile(WorkingDir + "BNVDEF.INI").ReadString("Archive", "File", "A:\\STOCDATA");
    }();
    EXPECT_EQ(remembered, "A:\\STOCDATA");

    // a failing archiver: an error, the failure status, the file not remembered, the owner usable
    ArchiverSettings.Type = TArchiverType::Other;
    ArchiverSettings.ArchiveTemplate = "false @arc";
    acceptOptions();
    EXPECT_FALSE(ArchiveFromMenu(&owner, Db(), WorkingDir, false));
    EXPECT_EQ(status.text(), QString::fromUtf8(kArchiveFailedStatus));
    EXPECT_EQ(TIniFile(WorkingDir + "BNVDEF.INI").ReadString("Archive", "File", "A:\\STOCDATA"), "A:\\STOCDATA");
    EXPECT_TRUE(owner.isEnabled());
    ASSERT_EQ(answers.messages.size(), 1u);

    // the internal archiver: the file remembered, "OK."
    ArchiverSettings = TArchiverSettings{};
    acceptOptions();
    EXPECT_TRUE(ArchiveFromMenu(&owner, Db(), WorkingDir, false));
    EXPECT_EQ(status.text(), QString::fromUtf8(kArchiveDoneStatus));
    EXPECT_EQ(TIniFile(WorkingDir + "BNVDEF.INI").ReadString("Archive", "File", ""), chosen);
    EXPECT_TRUE(owner.isEnabled());

    // cancelling the choice of the group does nothing
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<TSaveOptDlg*>(QApplication::activeModalWidget())) dlg->reject();
    });
    chosen = m_dir->path() + "alta.zip";
    EXPECT_FALSE(ArchiveFromMenu(&owner, Db(), WorkingDir, false));
    EXPECT_FALSE(QFileInfo::exists(chosen));

    SetArchiveFileChooser({});
    SetStatusLabel(nullptr);
}

TEST(ArchiverDialog, ProgramChoicesLoadTheirTemplates)
{
    TArchiverSettings s;
    TXZipDlg dlg(nullptr, s);
    EXPECT_TRUE(dlg.RBInternal->isChecked());
    EXPECT_FALSE(dlg.Notebook->isEnabled());
    dlg.RBExternal->click();
    EXPECT_EQ(dlg.Settings.Type, TArchiverType::PKZip);
    dlg.RBArj->click();
    EXPECT_EQ(dlg.EArchive->text(), ArchiverTemplates::ArjArchive);
    dlg.CBMultivolum->click();
    EXPECT_EQ(dlg.EArchive->text(), ArchiverTemplates::ArjArchiveMulti);
    EXPECT_TRUE(dlg.Settings.Multivolume);
    dlg.EArchive->setText("tar -cf @arc @spec");
    dlg.ERestore->setText("tar -xf @arc -C @dir");
    dlg.SetBtn->click();
    EXPECT_EQ(dlg.Settings.Type, TArchiverType::Other);
    EXPECT_TRUE(dlg.RBOther->isChecked());
    EXPECT_EQ(dlg.Settings.ArchiveTemplate, "tar -cf @arc @spec");
    EXPECT_EQ(dlg.EArchive->maxLength(), 80);
}

INSTANTIATE_DB_TEST(DatabaseArchiveTest);
