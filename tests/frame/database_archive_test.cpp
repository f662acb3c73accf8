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
#include "support/file_size_limit.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QCoreApplication>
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

namespace {
// A tar archive written by hand, so that it can hold what no archiver of ours writes: any
// name (a longer one through a GNU long-name entry), links, a named pipe.
struct TTarEntry {
    // The name goes into the archive as raw bytes with no check, so a test can put "..", an
    // absolute path or 4000 characters here.
    QByteArray name;
    QByteArray data;
    // The tar type flag: '0' is a plain file, '1' a hard link, '2' a symbolic link, '6' a named
    // pipe. 'L' is the GNU entry that carries a long name, and Tar writes that one itself.
    char type = '0';
    // The target of a link, used with the types '1' and '2'; it stays empty for the rest.
    QByteArray link;
};
// Builds one 512-byte header block. The fields lie at fixed offsets in a block filled with zeros,
// so what a field does not use stays zero and ends its text. The checksum comes last because it
// covers all the other fields.
QByteArray TarHeader(const QByteArray& name, char type, qint64 size, const QByteArray& link)
{
    QByteArray h(512, '\0');
    // Copies at most width bytes, so a name of more than 100 bytes is cut at its field and cannot
    // run into the mode field at 100.
    auto put = [&h](int at, const QByteArray& v, int width) {
        for (int i = 0; i < std::min<int>(int(v.size()), width); ++i) h[at + i] = v[i];
    };
    // Numbers in a tar header are octal text with leading zeros: a size of 300 with 11 digits
    // becomes 00000000454. Asking for one digit less than the field is wide leaves a zero byte at
    // its end.
    auto octal = [](qint64 v, int digits) { return QByteArray::number(v, 8).rightJustified(digits, '0'); };
    put(0, name, 100);
    put(100, "0000644", 8);
    put(108, "0000000", 8);
    put(116, "0000000", 8);
    put(124, octal(size, 11), 12);
    put(136, octal(1700000000, 11), 12);
    // The checksum is defined as if its own field held eight blanks, so they must be in place
    // before the bytes are summed.
    put(148, "        ", 8);
    h[156] = type;
    put(157, link, 100);
    // The length is given because the mark contains a zero byte, where a plain C string would end.
    put(257, QByteArray("ustar  \0", 8), 8);
    int sum = 0;
    // Bytes are summed as unsigned. A plain char may be signed, and then a name with letters
    // outside ASCII would lower the sum and the header would be refused as damaged.
    for (char c : h) sum += quint8(c);
    // Six octal digits, a zero byte and a blank, written over the eight blanks used for the sum.
    put(148, octal(sum, 6) + QByteArray("\0 ", 2), 8);
    return h;
}
// Writes the entries in the order given, each as a header followed by its data, both filling whole
// blocks of 512 bytes. Order and repeated names are kept, which the tests of refused entries
// depend on.
QByteArray Tar(const std::vector<TTarEntry>& entries)
{
    QByteArray out;
    // Fills up to the next block boundary. At 515 bytes it adds 509; at 512 the outer remainder
    // turns 512 into 0, so no empty block slips in, which a reader could take for the end of the
    // archive.
    auto pad = [&out] { out += QByteArray((512 - out.size() % 512) % 512, '\0'); };
    for (const TTarEntry& e : entries) {
        // A name that does not fit its field is sent ahead as the data of an 'L' entry, whose size
        // counts the closing zero byte. A name of 4000 bytes gives a size of 4001, padded to 4096;
        // the ordinary header that follows holds only the first 100 bytes.
        if (e.name.size() > 100) {
            out += TarHeader("././@LongLink", 'L', e.name.size() + 1, {});
            out += e.name + '\0';
            pad();
        }
        out += TarHeader(e.name, e.type, e.data.size(), e.link);
        out += e.data;
        pad();
    }
    // Two blocks of zeros mark the end of a tar archive.
    return out + QByteArray(1024, '\0');
}

// Every entry of an archive, as a restore would never take them.
QStringList UnpackAll(const QString& archive, const QString& folder)
{
    // The filter accepts each name it is asked about, and the limit on the unpacked size is worked
    // out from the size of the archive file.
    return UnpackArchive(archive, folder, [](const QString&) { return true; }, UnpackLimit(QFileInfo(archive).size()));
}
}  // namespace

// ---------------------------------------------------------------------------
// Settings and commands (no database)

TEST(ArchiverSettings, TypeTextAndTemplates)
{
    // The text of the settings file and what must be read from it. Both templates are compared
    // whole, so a changed default shows up here.
    struct Case {
        QByteArray ini;
        TArchiverType type;
        QString archive;
        QString restore;
        bool multivolume;
    };
    const QString pkA = ArchiverTemplates::PkzipArchive, pkR = ArchiverTemplates::PkzipRestore;
    // The type is read without regard to case (ARJ and arj), and a word that is not known, such as
    // 7z, counts as Other. Command lines in the file matter only for Other: with pkzip the line
    // "x" is ignored. Other without command lines falls back on the PKZip templates, and
    // Multivolum=1 picks the second pair of ARJ templates.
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
        // A new folder for each case, so that q.INI starts out absent and no key written by the
        // case before can be read back.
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

// Checks the splitting of a template alone, without starting a program. The placeholders are
// replaced after the split into words, so the value of one never gets split itself.
TEST(ArchiverCommand, TemplatesBecomeArgumentVectors)
{
    // Holds a blank, both kinds of quotes, a dollar sign and a semicolon. A shell would act on
    // each of them; here the whole name must stay a single argument.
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
    // If a shell saw this name, the part in $( ) would run and create a file x in the folder; the
    // last check looks for it.
    const QString name = dir.path() + "it's \"mine\" $(touch x).zip";
    // The script stands in for the archiver and writes each argument it gets on a line of its own.
    // Both rec.sh and args.txt are relative names, so the test also shows that the program runs in
    // the folder passed to RunArchiver.
    dir.write("rec.sh", "printf '%s\\n' \"$@\" > args.txt\n");
    const TOutcome ran = RunArchiver(BuildArchiverCommand("sh rec.sh -a @arc", name, dir.path(), {}), dir.path());
    ASSERT_TRUE(ran.Ok()) << ran.Message().toStdString();
    EXPECT_EQ(QString::fromUtf8(dir.read("args.txt")), "-a\n" + name + "\n");
    EXPECT_FALSE(QFileInfo::exists(dir.file("x")));
}

TEST(ArchiverCommand, FailuresAreReported)
{
    TestDir dir;
    // The folder is set for the started program only. The current folder of the test process must
    // be the same after both failures, or later relative paths would point elsewhere.
    const QString current = QDir::currentPath();
    // A program that cannot be started has a fixed message of its own; one that starts and ends
    // with a code other than zero is reported with that code.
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
    // Longer than one read or write buffer is likely to be, and every seventh byte differs from
    // the filler. The first of them is 0, so treating the data as text would cut it short.
    QByteArray big(300000, 'x');
    for (int i = 0; i < big.size(); i += 7) big[i] = char(i % 251);
    dir.write("in/a b.bin", big);
    dir.write("in/BNVDEF.INI", "[Archive]\r\nFile=x\r\n");
    PackFiles(dir.file("t.zip"), dir.file("in"), {"a b.bin", "BNVDEF.INI"});
    EXPECT_FALSE(QFileInfo::exists(dir.file("t.zip.part")));
    // The names come back in the order in which they were packed, and the one with a blank is
    // unchanged.
    EXPECT_EQ(UnpackAll(dir.file("t.zip"), dir.file("out")), (QStringList{"a b.bin", "BNVDEF.INI"}));
    EXPECT_EQ(dir.read("out/a b.bin"), big);

    dir.write("junk.zip", "this is not an archive at all");
    try {
        // Unpacking reports failure by throwing, not through a TOutcome, so the next line is
        // reached only if the junk was accepted.
        UnpackAll(dir.file("junk.zip"), dir.file("out"));
        ADD_FAILURE() << "junk unpacked";
    } catch (const EArchiveError& e) {
        // in Romanian, without the archive library's own words
        EXPECT_EQ(e.Message(), "Fisierul " + dir.file("junk.zip") + " nu este o arhiva care poate fi citita!");
    }
    // a file that is missing from the folder leaves no archive and no part file behind
    EXPECT_THROW(PackFiles(dir.file("u.zip"), dir.file("in"), {"missing"}), EArchiveError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("u.zip")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("u.zip.part")));
}

// ---------------------------------------------------------------------------
// The database

class DatabaseArchiveTest : public SchemaDbTest {
protected:
    // Settings as constructed, whose type is Internal: the tests that use them need no archiver
    // program installed.
    TArchiverSettings internal;

    // The base class has to run first, since it supplies the database and the working folder that
    // the rest fills.
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the lines below would go on with a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        // WorkingDir is the folder "work" inside the test folder, so the tests read this same file
        // as work/BNVDEF.INI. Lots starts at 0 and Disorder sets it to 1, which tells the two
        // states apart.
        TIniFile(WorkingDir + "BNVDEF.INI").WriteString("Default", "Lots", "0");
        m_dir->write("work/TRANSPORT.TXT", "Auto BV-01-ABC\r\n");
        Sample();
    }

    // Rows that others refer to go in first: the group before its articles, the client before its
    // payments, the document before its lines. Columns not named here keep their defaults or stay
    // null, so nulls have to survive the archive too.
    void Sample()
    {
        auto& db = Db();
        // The fiscal code identifies the firm. It is stored with a blank, while the archive
        // description and the messages use it without one, as RO123.
        db.Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "Cod fiscal") VALUES (1, 'Firma mea', 'RO 123'))");
        db.Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('01', 'Magazie'))");
        db.Exec(R"(INSERT INTO "Grup" ("Cod_grupa", "Denumire", "Target") VALUES ('GR', 'Grupa', TRUE))");
        // The first name has a letter outside ASCII and double quotes, so an error in encoding or
        // quoting would change the text that State returns.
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
        // The result is one flat list with the table name before each row, so two states compare
        // with == and a difference shows which table it is in.
        QStringList rows;
        for (const QString& t : tables) {
            QSqlQuery q = Db().Exec("SELECT * FROM " + QuoteIdent(t));
            QStringList part;
            while (q.next()) {
                QStringList values;
                // Null is written as a word of its own; otherwise a null that came back as an
                // empty string would go unnoticed.
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.value(i).isNull() ? "<null>" : q.value(i).toString());
                part << t + ": " + values.join('|');
            }
            // A SELECT without ORDER BY promises no order, and a restored table may return its
            // rows in another one. Sorting within each table leaves only real differences.
            part.sort();
            rows << part;
        }
        return rows;
    }
    QStringList AllTables() { return Db().TableNames(); }

    // Makes the database and the settings differ from what was archived in several ways: rows
    // deleted, changed and added, a table emptied, and a setting changed. It touches catalogs as
    // well as documents, so a restore of one group can be told from a full one. Call it again only
    // after a restore, since it adds the store '02' each time.
    void Disorder()
    {
        Db().Exec(R"(DELETE FROM "Catalog" WHERE "Cod" = 'B')");
        Db().Exec(R"(UPDATE "Catalog" SET "Denumire" = 'schimbat')");
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('02', 'Alta'))");
        Db().Exec(R"(DELETE FROM "Target")");
        Db().Exec(R"(UPDATE "Item_in" SET "Cantitate" = 99)");
        TIniFile(WorkingDir + "BNVDEF.INI").WriteString("Default", "Lots", "1");
    }

    // Lists folders next to the working folder, not inside it. This is where the copy made before
    // a restore is kept.
    QStringList FoldersBeside(const QString& pattern)
    {
        return QDir(m_dir->path()).entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Finds the index of a group by its name, because GroupTables, Archive and Restore take a
    // number. An unknown name gives -1.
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
    // The group of the whole database must cover each table of the schema; a new table that its
    // masks miss makes this fail.
    EXPECT_EQ(a.GroupTables(Group("CBIntegral")).size(), AllTables().size());
    QStringList cat = a.GroupTables(Group("CBCatOnly"));
    // Sorted without regard to case, since the order of the tables is not what is tested. That
    // puts "grila" between "Gest" and "Grup" instead of after all the capitals.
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
    // Blanks and both kinds of quotes in the name, so that any command or SQL built from it by
    // joining text would break.
    const QString file = m_dir->path() + "arhive/copie 'intreaga' \"1\".zip";
    QDir().mkpath(m_dir->path() + "arhive");
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const TOutcome archived = a.Archive(file, kWholeDatabaseGroup);
    ASSERT_TRUE(archived.Ok()) << archived.Message().toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0);

    Disorder();
    const QStringList disordered = State(AllTables());
    // The date is passed in so that the name of the kept copy can be predicted: 13 December 2026
    // gives the ending 20261213.
    const TOutcome restored = a.Restore(file, kWholeDatabaseGroup, QDate(2026, 12, 13));
    ASSERT_TRUE(restored.Ok()) << restored.Message().toStdString();
    EXPECT_EQ(State(AllTables()), before);
    EXPECT_EQ(m_dir->read("work/BNVDEF.INI"), settingsBefore);
    EXPECT_EQ(m_dir->read("work/TRANSPORT.TXT"), "Auto BV-01-ABC\r\n");
    // the state before the restore is kept beside the working folder
    EXPECT_EQ(FoldersBeside("work_inainte_de_restaurare_*"), QStringList{"work_inainte_de_restaurare_20261213"});
    // CopyBeforeRestore is filled in by Restore and ends with a folder delimiter, so a file name
    // can be added to it directly.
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
    // Taken after Disorder on purpose: the documents must stay in their changed state, with the
    // quantity of 99 and an empty "Target", not go back to the archived one.
    const QStringList documents = State({"Doc_in", "Item_in", "Target"});
    const QByteArray settings = m_dir->read("work/BNVDEF.INI");
    const TOutcome restored = a.Restore(file, Group("CBCatOnly"));
    ASSERT_TRUE(restored.Ok()) << restored.Message().toStdString();
    EXPECT_EQ(State(catalogs), before);
    EXPECT_EQ(State({"Doc_in", "Item_in", "Target"}), documents);  // not in the group: left as they were
    // The settings file does not belong to the catalogs, so Lots stays at 1 here, while a restore
    // of the whole database sets it back to 0.
    EXPECT_EQ(m_dir->read("work/BNVDEF.INI"), settings);
}

TEST_P(DatabaseArchiveTest, AnOutsideArchiverRunsAsAnArgumentVector)
{
    TArchiverSettings tar;
    tar.Type = TArchiverType::Other;
    // @spec becomes one argument for each file to pack. The names are relative, so the restore can
    // unpack them into any folder through -C @dir.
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
    // A group can be restored from an archive of the whole database. This also shows that the
    // format is told from the content and not from the settings or the ending of the name.
    EXPECT_TRUE(inside.Restore(file, Group("CBCurs")).Ok());
}

TEST_P(DatabaseArchiveTest, AFailingArchiverIsAFailure)
{
    struct Case {
        QString tmpl;
        QString expected;  // the start of the message
    };
    // Four ways to fail: the program does not exist, it ends with an error (twice), and it reports
    // success without leaving an archive. The last one means that the exit code is not enough and
    // the file itself has to be looked at.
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
        // After a failure no file may stay under the chosen name, where it could be taken for a
        // good archive.
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

TEST_P(DatabaseArchiveTest, BadArchivesChangeNothing)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const QString good = m_dir->path() + "buna.zip";
    ASSERT_TRUE(a.Archive(good, kWholeDatabaseGroup).Ok());
    // The database must differ from the archive before the attempts. If both were equal, a restore
    // that went through in part would leave the same rows and pass unseen.
    Disorder();
    const QStringList state = State(AllTables());
    const QByteArray settings = m_dir->read("work/BNVDEF.INI");

    // not an archive
    m_dir->write("junk.zip", QByteArray(5000, 'j'));
    // an archive, but not of a database
    QDir().mkpath(m_dir->path() + "strain");
    m_dir->write("strain/poza.jpg", "JFIF");
    // This one unpacks without error; it is refused because none of its files belongs to a
    // database of ours.
    PackFiles(m_dir->path() + "straina.zip", m_dir->path() + "strain", {"poza.jpg"});
    // an archive of ours whose database file is damaged
    QDir().mkpath(m_dir->path() + "unpacked");
    UnpackAll(good, m_dir->path() + "unpacked");
    {
        // The inner block closes the file, and so writes out the damage, before it is packed
        // below.
        QFile db(m_dir->path() + "unpacked/gestiune.sqlite");
        ASSERT_TRUE(db.open(QIODevice::ReadWrite));
        // The first 100 bytes are the SQLite file header and are kept, so the file still looks
        // like a database when opened. The write leaves out the last 100 bytes as well: of 8192
        // bytes it replaces 7992, and the length stays the same.
        db.seek(100);
        db.write(QByteArray(int(db.size()) - 200, '\xff'));
    }
    // The names are listed once and used for both archives, which therefore hold the same files
    // and differ only in content.
    QStringList files = QDir(m_dir->path() + "unpacked").entryList(QDir::Files);
    PackFiles(m_dir->path() + "stricata.zip", m_dir->path() + "unpacked", files);
    // an archive of another firm
    UnpackAll(good, m_dir->path() + "unpacked");  // the sound database file again
    // Only the description is changed here; the data inside is still that of this firm. The
    // archive is refused on the word of the description alone.
    TIniFile(m_dir->path() + "unpacked/ARHIVA.INI").WriteString("Arhiva", "Firma", "RO999");
    PackFiles(m_dir->path() + "alta_firma.zip", m_dir->path() + "unpacked", files);

    struct Case {
        QString file;
        QString expected;
    };
    // The first word tells the stage at which it stopped. "Fisierul" stands for a file that is
    // missing, unreadable or no archive of a database; "Arhiva" for a proper archive whose content
    // is refused. lipsa.zip is never created.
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
    // No copy of the working folder may be left behind by a restore that was refused.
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
    // Restore calls AfterTable with the number of tables done so far. Throwing at the fifth stops
    // it when several tables already have their new rows, so an unchanged state afterwards proves
    // that the tables are replaced together or not at all.
    a.AfterTable = [](int done, const QString&) {
        if (done == 5) throw EDatabaseError("disc plin");
    };
    const TOutcome r = a.Restore(file, kWholeDatabaseGroup);
    ASSERT_FALSE(r.Ok());
    // The exception does not leave Restore; its text arrives unchanged as the message of the
    // outcome.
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
    // Takes the place of the file dialog. It captures chosen by reference, so assigning a new name
    // further down changes the answer of the next call.
    SetArchiveFileChooser([&](QWidget*, bool, QString& file) {
        file = chosen;
        return true;
    });
    // ArchiveFromMenu blocks in a modal dialog, so the answer has to be queued before the call. A
    // timer of zero fires once the dialog runs its event loop, and the cast makes sure that only
    // the options dialog is accepted. It works once, hence a call before each archive.
    auto acceptOptions = [] {
        QTimer::singleShot(0, [] {
            if (auto* dlg = qobject_cast<TSaveOptDlg*>(QApplication::activeModalWidget())) dlg->accept();
        });
    };
    // The key has not been written yet, so the default passed in comes back. The same default is
    // used after the failed archive to show that the key is still absent.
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
    // Exactly one message for the failure. An ASSERT is used because a different count means that
    // the flow through the menu is not the one expected.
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
        // Rejecting the options must end the whole action: the result is false and no file is
        // created under the new name.
        if (auto* dlg = qobject_cast<TSaveOptDlg*>(QApplication::activeModalWidget())) dlg->reject();
    });
    chosen = m_dir->path() + "alta.zip";
    EXPECT_FALSE(ArchiveFromMenu(&owner, Db(), WorkingDir, false));
    EXPECT_FALSE(QFileInfo::exists(chosen));

    // Both hooks outlive this test and refer to its local variables, so they have to be cleared
    // before those go away.
    SetArchiveFileChooser({});
    SetStatusLabel(nullptr);
}

TEST_P(DatabaseArchiveTest, ArchivesInTheWorkingFolderAreNeitherArchivedNorWrittenOver)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    // The archive is written into the very folder that is being archived, so the next one could
    // swallow it and grow each time.
    const QString older = WorkingDir + "arhiva.zip";
    const QString newer = WorkingDir + "arhiva noua.zip";
    ASSERT_TRUE(a.Archive(older, kWholeDatabaseGroup).Ok());
    QDir().mkpath(WorkingDir + "Arhiva_Date_Qarlin2");
    m_dir->write("work/Arhiva_Date_Qarlin2/CATALOG.DB", "a table of an earlier version");
    m_dir->write("work/vechi.arj", "an archive of the outside archiver");
    const TOutcome archived = a.Archive(newer, kWholeDatabaseGroup);
    ASSERT_TRUE(archived.Ok()) << archived.Message().toStdString();
    // The newer archive holds the database and its settings, not the archives beside them.
    const QString inside = m_dir->path() + "inside/";
    QDir().mkpath(inside);
    QStringList held = UnpackAll(newer, inside);
    held.sort();
    QStringList expected{"ARHIVA.INI", "BNVDEF.INI", "TRANSPORT.TXT", "gestiune.sqlite"};
    // With PostgreSQL the archive also carries a dump next to the SQLite file; the other four
    // files are the same on both engines.
    if (IsPg()) expected << "gestiune.dump";
    expected.sort();
    EXPECT_EQ(held, expected);

    // An archive of earlier versions that holds one: restoring never puts it back over the
    // archive kept in the working folder, nor over the one restored from.
    QStringList files = held;
    m_dir->write("inside/arhiva.zip", "the archive as it was when this one was made");
    m_dir->write("inside/arhiva noua.zip", "an older one of the same name");
    // Adds the two archive names to the four files already held, so veche.zip contains files named
    // like archives that now lie in the working folder.
    PackFiles(m_dir->path() + "veche.zip", inside, files << "arhiva.zip" << "arhiva noua.zip");
    // The copy puts the source of the restore into the working folder too, where the restore
    // itself could move or overwrite it while reading.
    QFile::copy(m_dir->path() + "veche.zip", WorkingDir + "veche.zip");
    const QByteArray olderBytes = m_dir->read("work/arhiva.zip");
    const QByteArray newerBytes = m_dir->read("work/arhiva noua.zip");
    const QByteArray oldestBytes = m_dir->read("work/veche.zip");
    // The first source holds no archives and the second holds two. In both cases the three
    // archives in the working folder must keep their bytes. Each round starts from a restored
    // state, which Disorder needs.
    for (const QString& from : {newer, WorkingDir + "veche.zip"}) {
        Disorder();
        const TOutcome restored = a.Restore(from, kWholeDatabaseGroup);
        ASSERT_TRUE(restored.Ok()) << restored.Message().toStdString();
        EXPECT_EQ(m_dir->read("work/arhiva.zip"), olderBytes);
        EXPECT_EQ(m_dir->read("work/arhiva noua.zip"), newerBytes);
        EXPECT_EQ(m_dir->read("work/veche.zip"), oldestBytes);
    }
}

TEST_P(DatabaseArchiveTest, AnotherFirmsDataIsRefusedWhateverItsDescriptionSays)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const QString good = m_dir->path() + "buna.zip";
    ASSERT_TRUE(a.Archive(good, kWholeDatabaseGroup).Ok());
    const QString unpacked = m_dir->path() + "unpacked/";
    QDir().mkpath(unpacked);
    QStringList files = UnpackAll(good, unpacked);
    {
        // Opens the unpacked SQLite file as a database of its own and changes the firm inside it.
        // It is closed before packing, so that the changes are in the file.
        TDatabase other("ALTA_FIRMA");
        other.SetDirectory(unpacked);
        other.Open();
        other.Exec(R"(UPDATE "Firmdata" SET "Cod fiscal" = 'RO 999', "Denumire" = 'Alta firma')");
        other.Exec(R"(UPDATE "Catalog" SET "Denumire" = 'de la alta firma')");
        other.Close();
    }
    // The description no longer names a firm, so the owner can only be found in the "Firmdata"
    // table.
    TIniFile(unpacked + "ARHIVA.INI").DeleteKey("Arhiva", "Firma");
    PackFiles(m_dir->path() + "fara_firma.zip", unpacked, files);
    // Now the description claims this firm, while the data still says RO 999. The data has to win.
    TIniFile(unpacked + "ARHIVA.INI").WriteString("Arhiva", "Firma", "RO123");
    PackFiles(m_dir->path() + "spune_firma_mea.zip", unpacked, files);
    // A database of an earlier layout: fewer fields, no description of the firm.
    const QString old = m_dir->path() + "veche/";
    QDir().mkpath(old);
    {
        // CreateIfMissing is needed because the folder is empty. The tables made here have only a
        // few fields, so finding the firm must not depend on the full present layout.
        TDatabase earlier("VECHE");
        earlier.CreateIfMissing = true;
        earlier.SetDirectory(old);
        earlier.Open();
        earlier.CreateTable("Firmdata", ParseFieldDefs("Cod I, Denumire A40, \"Cod fiscal\" A20"), {});
        earlier.Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "Cod fiscal") VALUES (1, 'Alta firma', 'RO 999'))");
        earlier.CreateTable("Catalog", ParseFieldDefs("Grupa A10, Cod A20, Denumire A60"), {});
        earlier.Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire") VALUES ('GR', 'Z', 'de la alta firma'))");
        earlier.Close();
    }
    // Written by hand without the key Firma, as in the first of the three archives.
    m_dir->write("veche/ARHIVA.INI", "[Arhiva]\r\nGrup=CBIntegral\r\nTabele=Catalog,Firmdata\r\n");
    PackFiles(m_dir->path() + "veche.zip", old, {"ARHIVA.INI", "gestiune.sqlite"});

    Disorder();
    const QStringList state = State(AllTables());
    for (const char* name : {"fara_firma.zip", "spune_firma_mea.zip", "veche.zip"}) {
        SCOPED_TRACE(name);
        const QString file = m_dir->path() + name;
        const TOutcome r = a.Restore(file, kWholeDatabaseGroup);
        ASSERT_FALSE(r.Ok());
        // One message for all three. The code RO999 can only come from the data, since no
        // description contains it, and it shows the stored 'RO 999' without its blank.
        EXPECT_EQ(r.Message(), "Arhiva " + file + " contine datele altei firme (RO999)!");
        EXPECT_EQ(State(AllTables()), state);
    }
    EXPECT_TRUE(FoldersBeside("work_inainte_de_restaurare_*").isEmpty());
}

TEST_P(DatabaseArchiveTest, HostileEntriesAreRefusedNamingTheEntryWithNothingChanged)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const QString good = m_dir->path() + "buna.zip";
    ASSERT_TRUE(a.Archive(good, kWholeDatabaseGroup).Ok());
    const QString unpacked = m_dir->path() + "unpacked/";
    QDir().mkpath(unpacked);
    // The entries of a good archive. Each hostile one is placed among them, so a refusal can only
    // be due to the added entry.
    std::vector<TTarEntry> sound;
    for (const QString& f : UnpackAll(good, unpacked))
        sound.push_back({f.toUtf8(), m_dir->read("unpacked/" + f)});
    // Inserts the extra entries after the first sound one and returns the full path. An entry has
    // thus already been read when the bad one appears, and the refusal must undo that as well. It
    // needs at least one sound entry.
    auto tarWith = [&](const QString& name, std::vector<TTarEntry> extra) {
        std::vector<TTarEntry> all = sound;
        all.insert(all.begin() + 1, extra.begin(), extra.end());
        m_dir->write(name, Tar(all));
        return m_dir->path() + name;
    };
    m_dir->write("afara.txt", "outside the working folder");
    const QByteArray longName(4000, 'x');
    QDir().mkpath(m_dir->path() + "nul");
    m_dir->write("nul/abcXdef.INI", "[x]");
    PackFiles(m_dir->path() + "nul.zip", m_dir->path() + "nul", {"abcXdef.INI"});
    // Puts a zero byte into the name of a finished zip. The old and the new text are both 7 bytes
    // long, so the lengths and offsets stored in the zip remain true; the length is given because
    // the literal holds a zero byte.
    m_dir->write("nul.zip", m_dir->read("nul.zip").replace("abcXdef", QByteArray("abc\0def", 7)));
    QDir().mkpath(m_dir->path() + "mare");
    {
        QFile zeros(m_dir->path() + "mare/TRANSPORT.TXT");
        ASSERT_TRUE(zeros.open(QIODevice::WriteOnly));
        // Makes a file of 83,886,080 zero bytes without writing them. It packs to a small fraction
        // of that, so the archive looks harmless by its own size and only the limit on unpacked
        // data stops it.
        ASSERT_TRUE(zeros.resize(qint64(80) << 20));
    }
    PackFiles(m_dir->path() + "mare.zip", m_dir->path() + "mare", {"TRANSPORT.TXT"});
    QFile::remove(m_dir->path() + "mare/TRANSPORT.TXT");

    struct Case {
        QString file;
        const char* message;
        QString entry;
    };
    // Building the table also writes the tar files, so it has to come before the folder listings
    // below. The cases cover paths that climb out, an absolute path, a name that is too long, both
    // kinds of links, a pipe, names that differ only in case, a zero byte in a name and too much
    // data. The zero byte is shown as \0 in the message.
    const Case cases[] = {
        {tarWith("urca.tar", {{"../iesit.txt", "x"}}), kUnsafeEntryName, "../iesit.txt"},
        {tarWith("absolut.tar", {{(m_dir->path() + "absolut.txt").toUtf8(), "x"}}), kUnsafeEntryName, m_dir->path() + "absolut.txt"},
        {tarWith("ocol.tar", {{"a/../../iesit.txt", "x"}}), kUnsafeEntryName, "a/../../iesit.txt"},
        {tarWith("lung.tar", {{longName, "x"}}), kUnsafeEntryName, ShownEntryName(QString::fromLatin1(longName))},
        {tarWith("legatura.tar", {{"BNVDEF.INI", {}, '2', (m_dir->path() + "afara.txt").toUtf8()}}), kLinkEntry, "BNVDEF.INI"},
        {tarWith("legatura_tare.tar", {{"TRANSPORT.TXT", {}, '1', "gestiune.sqlite"}}), kLinkEntry, "TRANSPORT.TXT"},
        {tarWith("teava.tar", {{"coada", {}, '6'}}), kSpecialEntry, "coada"},
        {tarWith("dublu.tar", {{"BNVDEF.INI", "[Default]\r\nLots=9\r\n"}, {"bnvdef.ini", "[Default]\r\nLots=8\r\n"}}),
         kRepeatedEntry, "bnvdef.ini"},
        {m_dir->path() + "nul.zip", kUnsafeEntryName, "abc\\0def.INI"},
        {m_dir->path() + "mare.zip", kOversizedEntry, "TRANSPORT.TXT"},
    };
    Disorder();
    const QStringList state = State(AllTables());
    const QByteArray settings = m_dir->read("work/BNVDEF.INI");
    // Hidden files are listed too, so that a temporary file left behind would count as a change.
    // The second listing covers the folder above, where an entry with "../" would land.
    const QStringList workingFiles = QDir(WorkingDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QStringList outside = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const TOutcome r = a.Restore(c.file, kWholeDatabaseGroup);
        ASSERT_FALSE(r.Ok());
        // Both values are filled in by one call, so a percent sign in the file name cannot be
        // taken for the next placeholder.
        EXPECT_EQ(r.Message(), QString::fromUtf8(c.message).arg(c.file, c.entry));
        EXPECT_EQ(State(AllTables()), state);
        EXPECT_EQ(m_dir->read("work/BNVDEF.INI"), settings);
        EXPECT_EQ(m_dir->read("afara.txt"), "outside the working folder");
        EXPECT_EQ(QDir(WorkingDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), workingFiles);
        EXPECT_EQ(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), outside);
    }

    // Entries of no concern stay in the archive: a settings file in a folder of the archive
    // is not the settings file.
    const QString extra = tarWith("sub.tar", {{"sub/BNVDEF.INI", "[Default]\r\nLots=7\r\n"}, {"poza.jpg", "JFIF"}});
    const TOutcome restored = a.Restore(extra, kWholeDatabaseGroup);
    ASSERT_TRUE(restored.Ok()) << restored.Message().toStdString();
    // The settings come from the entry at the top of the archive, not from sub/BNVDEF.INI with its
    // Lots=7.
    EXPECT_EQ(m_dir->read("work/BNVDEF.INI"), m_dir->read("unpacked/BNVDEF.INI"));
    EXPECT_FALSE(QFileInfo::exists(WorkingDir + "sub"));
    EXPECT_FALSE(QFileInfo::exists(WorkingDir + "poza.jpg"));
}

TEST_P(DatabaseArchiveTest, AFullDiskIsSaidInRomanian)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const QString good = m_dir->path() + "buna.zip";
    ASSERT_TRUE(a.Archive(good, kWholeDatabaseGroup).Ok());
    Disorder();
    const QStringList state = State(AllTables());
    TOutcome r = TOutcome::Success();
    {
        // Files may grow to 16,384 bytes only, which acts like a disk that fills up in the middle
        // of unpacking. The block keeps the limit to the restore alone, so that reading the state
        // afterwards works normally.
        TFileSizeLimit full(16 << 10);
        ASSERT_TRUE(full.IsSet());
        r = a.Restore(good, kWholeDatabaseGroup);
    }
    ASSERT_FALSE(r.Ok());
    // Only the start and the end are compared, because the path between them is not known to the
    // test.
    EXPECT_TRUE(r.Message().startsWith("Nu pot scrie fisierul ")) << r.Message().toStdString();
    EXPECT_TRUE(r.Message().endsWith(" Verificati spatiul liber pe disc.")) << r.Message().toStdString();
    EXPECT_EQ(State(AllTables()), state);
}

TEST_P(DatabaseArchiveTest, ALinkInTheWorkingFolderIsReplacedNotWrittenThrough)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const QString good = m_dir->path() + "buna.zip";
    ASSERT_TRUE(a.Archive(good, kWholeDatabaseGroup).Ok());
    m_dir->write("altundeva.txt", "someone else's file");
    // The link cannot be created while a file of that name exists.
    QFile::remove(WorkingDir + "TRANSPORT.TXT");
    ASSERT_TRUE(QFile::link(m_dir->path() + "altundeva.txt", WorkingDir + "TRANSPORT.TXT"));
    const TOutcome r = a.Restore(good, kWholeDatabaseGroup);
    ASSERT_TRUE(r.Ok()) << r.Message().toStdString();
    // If the restore opened the existing name for writing, it would follow the link and overwrite
    // this file. It has to put a new file in place of the link.
    EXPECT_EQ(m_dir->read("altundeva.txt"), "someone else's file");
    EXPECT_FALSE(QFileInfo(WorkingDir + "TRANSPORT.TXT").isSymLink());
    EXPECT_EQ(m_dir->read("work/TRANSPORT.TXT"), "Auto BV-01-ABC\r\n");
}

TEST_P(DatabaseArchiveTest, WhatIsUnpackedIsTheOwnersAloneAndGoesAway)
{
    TDatabaseArchive a(Db(), WorkingDir, internal);
    const QString good = m_dir->path() + "buna.zip";
    ASSERT_TRUE(a.Archive(good, kWholeDatabaseGroup).Ok());
    // The process number in the pattern leaves out the folders of other processes that use the
    // same temporary directory.
    const QString pattern = QStringLiteral("gestiune-arhiva-%1-*").arg(QCoreApplication::applicationPid());
    QStringList seen;
    a.AfterTable = [&](int done, const QString&) {
        // Looks once, after the first table, while the unpacked files are still needed. Looking
        // after each table would add the same folder again and spoil the count below.
        if (done != 1) return;
        for (const QFileInfo& f : QDir(QDir::tempPath()).entryInfoList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            seen << f.fileName();
            // Neither the group nor others may list or enter the folder, since it holds the whole
            // database for the length of the restore.
            EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther), 0);
        }
    };
    ASSERT_TRUE(a.Restore(good, kWholeDatabaseGroup).Ok());
    // Shows that the folder was really seen; without this the last check would pass even if the
    // pattern matched nothing.
    EXPECT_EQ(seen.size(), 1);
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(ArchiverDialog, ProgramChoicesLoadTheirTemplates)
{
    TArchiverSettings s;
    TXZipDlg dlg(nullptr, s);
    EXPECT_TRUE(dlg.RBInternal->isChecked());
    EXPECT_FALSE(dlg.Notebook->isEnabled());
    // click() is used rather than setChecked() so that the handlers for a click by the user run as
    // well.
    dlg.RBExternal->click();
    EXPECT_EQ(dlg.Settings.Type, TArchiverType::PKZip);
    dlg.RBArj->click();
    EXPECT_EQ(dlg.EArchive->text(), ArchiverTemplates::ArjArchive);
    // Ticking the box replaces the ARJ template shown with its multivolume form, and the setting
    // follows at once.
    dlg.CBMultivolum->click();
    EXPECT_EQ(dlg.EArchive->text(), ArchiverTemplates::ArjArchiveMulti);
    EXPECT_TRUE(dlg.Settings.Multivolume);
    dlg.EArchive->setText("tar -cf @arc @spec");
    dlg.ERestore->setText("tar -xf @arc -C @dir");
    // The button takes over the typed templates. As they are the user's own, the type changes from
    // ARJ to Other and its radio button is selected.
    dlg.SetBtn->click();
    EXPECT_EQ(dlg.Settings.Type, TArchiverType::Other);
    EXPECT_TRUE(dlg.RBOther->isChecked());
    EXPECT_EQ(dlg.Settings.ArchiveTemplate, "tar -cf @arc @spec");
    EXPECT_EQ(dlg.EArchive->maxLength(), 80);
}

// Tests written with TEST_P run only once they are instantiated; this supplies the engines for all
// the tests of the class.
INSTANTIATE_DB_TEST(DatabaseArchiveTest);
