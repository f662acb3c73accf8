// Imports of Paradox tables (older product, previous version, current version) and the
// structure upgrades, on both engines.
#include "frame/daily_backup.h"
#include "frame/data_import.h"
#include "frame/database_startup.h"
#include "frame/main_form.h"
#include "frame/users.h"
#include "platform/core/messages.h"
#include "platform/core/registry.h"
#include "schema/database_validator.h"
#include "schema/stored_schema.h"
#include "support/db_test.h"
#include "support/paradox_fixture.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <map>

namespace {
using TRow = std::map<QString, QVariant>;

// A row in the column order of `cols`, from values by name (absent: blank).
QVariantList rowOf(const std::vector<TPxColumn>& cols, const TRow& values)
{
    // The columns drive the lookup: for columns Cod and Pret, a row with only Pret = 2 becomes
    // (blank, 2). A name in `values` that matches no column is dropped without a word, so a
    // misspelt field shows up as a blank.
    QVariantList out;
    for (const TPxColumn& c : cols) {
        auto it = values.find(c.Name);
        out << (it == values.end() ? QVariant() : it->second);
    }
    return out;
}

void writeTable(const QString& dir, const QString& table, const std::vector<TPxColumn>& cols, const std::vector<TRow>& rows = {},
                const TPxOptions& o = {})
{
    std::vector<QVariantList> data;
    for (const TRow& r : rows) data.push_back(rowOf(cols, r));
    // The folder and the table name are simply joined, so `dir` must end with a slash. Writing a
    // table again replaces its file, which several tests use to spoil or mend one table of a full
    // folder.
    WriteParadoxTable(dir + table + ".DB", cols, data, o);
}

// Every file of the folder with its contents, to show that a failed import changed nothing.
std::map<QString, QByteArray> snapshot(const QString& dir)
{
    std::map<QString, QByteArray> out;
    // Hidden files and subfolders count too, so a temporary file left behind by an import makes
    // two snapshots differ.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The database's own files and the connection file are left out; the comparison is about
        // the rest of the folder. The name of a kept old database,
        // gestiune_inainte_de_preluare.sqlite, does not contain this text and would be seen.
        if (f.contains("gestiune.sqlite") || f.endsWith(".pg")) continue;
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        // Relative paths as keys make the order fixed, so two snapshots compare with a plain ==.
        out[QDir(dir).relativeFilePath(f)] = file.readAll();
    }
    return out;
}

QStringList dirEntries(const QString& dir)
{
    // Lists folders as well, which the snapshot cannot do: an empty archive folder left by a
    // failed import would show only here.
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}
}  // namespace

// Runs the imports and the structure upgrades in the test's working folder, once for each engine.
// A test writes Paradox files or makes tables, calls the code, then reads the new database through
// the helpers. The hooks stand in for the start-up window: they record status texts and table
// names and answer the question about the separator.
class DataImportTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base only leaves the base's own function, so it has to
        // be looked at here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        UseMinimalPasswordHashLimits();
        // The hooks refer to this object and read `separator` at the moment of the call, so a test
        // may set it any time before the import. A table reported many times, as its rows are
        // copied, is noted once.
        m_scope = std::make_unique<TImportHooksScope>(TImportHooks{
            [this](const QString& t) { statuses << t; }, [this](const QString& t, int) { if (!tables.contains(t)) tables << t; },
            [this] { return separator; }});
    }
    void TearDown() override
    {
        // The hooks point into this fixture, so they are taken away before the base is torn down.
        m_scope.reset();
        DbTest::TearDown();
    }

    // One value of the new database.
    QVariant value(const QString& table, const QString& field, const QString& where = QString(), const QVariantList& params = {})
    {
        // Gives the first row's value with no order set, so a table of several rows needs a
        // `where` that picks one. The table and field names are quoted here, but `where` goes in
        // as written and must quote its own names.
        return Db().Scalar("SELECT " + QuoteIdent(field) + " FROM " + Db().TableRef(table) + (where.isEmpty() ? QString() : " WHERE " + where), params);
    }
    qint64 count(const QString& table)
    {
        return Db().Scalar("SELECT COUNT(*) FROM " + Db().TableRef(table)).toLongLong();
    }
    // The validation the start-up runs after the upgrades finds nothing to ask or say.
    void ExpectValidatesWithoutAQuestion(const TScriptedAnswerer& answers)
    {
        TDatabaseValidator v;
        v.SetDatabase(&Db());
        v.SetTables(StoredSchema());
        v.RecreateIndex = true;
        int asked = 0;
        // Only counts the calls and leaves the answer as it came, so an absent table is noticed
        // even if validation goes on.
        v.OnAbsentTable = [&](TDatabaseValidator&, const QString&, bool&) { ++asked; };
        v.Validate();
        EXPECT_EQ(asked, 0);
        // The answerer belongs to the caller and keeps earlier messages, so this also demands that
        // the upgrade before the validation said nothing.
        EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join("\n").toStdString();
    }

    // A level-7 folder of the current version, with fields later versions added left out
    // of some tables (lots, agents, two rights) and the comment of agents' receipts as text.
    void writeCurrentFolder(const QString& d)
    {
        // This table names code page 852, so its letters come out right only if its own header is
        // followed. A1 has no VAT rate and A2 no price: blanks that must not turn into 0.
        writeTable(d, "Catalog", SchemaColumns("Catalog"),
                   {{{"Grupa", "G1"}, {"Cod", "A1"}, {"Denumire", QString::fromUtf8("Pâine albă")}, {"Pret_vinzare", 3.25}, {"Moneda", "LEI"}},
                    {{"Grupa", "G1"}, {"Cod", "A2"}, {"Denumire", QString::fromUtf8("Ţuică şi şuncă")}, {"Coef_TVA", 0.19}}},
                   {852, 7});
        // The second receipt has no date, to show that a blank date arrives as NULL.
        writeTable(d, "Doc_in", SchemaColumns("Doc_in"),
                   {{{"Contor", 1.0}, {"Data_inregistrarii", QDate(2004, 5, 6)}, {"Numar", 10.0}, {"Tip", "FCT"}, {"Furnizor", "F1"}},
                    {{"Contor", 2.0}, {"Numar", 11.0}, {"Tip", "FCT"}}});
        writeTable(d, "Doc_out", SchemaColumns("Doc_out"), {{{"Contor", 1.0}, {"Data", QDate(2004, 6, 1)}, {"Client", "C1"}, {"Agent", "AB"}}});
        // The second argument of SchemaColumns lists the columns to take, empty meaning the whole
        // table, and the third those to leave out. The import has to fill what the file lacks.
        writeTable(d, "Item_in", SchemaColumns("Item_in", {}, {"Lot", "Agent", "Contor_Com", "Serii", "Cod_bare"}),
                   {{{"Contor", 1.0}, {"Contor_secundar", 1.0}, {"Cod_gestiune", "G1"}, {"Cod_grupa", "G1"}, {"Cod_articol", "A1"}, {"Cantitate", 5.0}, {"Pret_achizitie_lei", 2.0}}});
        writeTable(d, "Item_out", SchemaColumns("Item_out", {}, {"Lot", "Agent", "Cod_bare"}),
                   {{{"Contor", 1.0}, {"Contor_secundar", 1.0}, {"Cod_gestiune", "G1"}, {"Cod_grupa", "G1"}, {"Cod_articol", "A1"}, {"Cantitate", -1.5}}});
        writeTable(d, "Stoc", SchemaColumns("Stoc", {}, {"Lot", "Agent", "Cod_bare"}),
                   {{{"Cod_gestiune", "G1"}, {"Cod_grupa", "G1"}, {"Cod_articol", "A1"}, {"Pret_achizitie", 2.0}, {"Cantitate", 3.5}}});
        writeTable(d, "Gest", SchemaColumns("Gest"), {{{"Cod", "G1"}, {"Denumire", QString::fromUtf8("Depozit Braşov")}}});
        // Receipts 1 and 2 and delivery 1 are written above, so the counters stand at 3 and 2, one
        // past the last used number.
        writeTable(d, "Counter", SchemaColumns("Counter", {"NewCounterIn", "NewCounterOut"}), {{{"NewCounterIn", 3.0}, {"NewCounterOut", 2.0}}});
        writeTable(d, "Client", SchemaColumns("Client", {}, {"Discount", "Grila", "Lock", "Limita_credit"}),
                   {{{"Cod_client", "C1"}, {"Nume_client", QString::fromUtf8("Şcoala Gimnazială")}, {"Judetul", QString::fromUtf8("Constanţa")}}});
        // One user with a password and one without, since the import must treat the two
        // differently.
        writeTable(d, "User", SchemaColumns("User"), {{{"Init", "AB"}, {"Name", "Ana Bora"}, {"Psw", "abc"}, {"Acces", 0}}, {{"Init", "CD"}, {"Name", "Cornel"}, {"Acces", 1}}});
        // Only two rights are present, with different values for level 1, so copied rights can be
        // told from rights the import adds.
        writeTable(d, "Acces", SchemaColumns("Acces", {"Niv_acces", "Doc_in", "Doc_out"}),
                   {{{"Niv_acces", 0}, {"Doc_in", true}, {"Doc_out", true}}, {{"Niv_acces", 1}, {"Doc_in", true}, {"Doc_out", false}}});
        writeTable(d, "Ch_agent", {{"Agent", 'A', 3}, {"Data", 'D'}, {"Tip", 'A', 10}, {"Chitanta", 'A', 10}, {"Suma", 'N'}, {"Comentariu", 'A', 100}},
                   {{{"Agent", "AB"}, {"Data", QDate(2004, 1, 2)}, {"Tip", "CHI"}, {"Chitanta", "7"}, {"Suma", 100.0}, {"Comentariu", QString::fromUtf8("plătit în avans")}}});
        // The header is 7 characters taken 40 times, 280 in all: more than a Paradox text field
        // can hold, so it needs the memo file.
        writeTable(d, "Offer", SchemaColumns("Offer"),
                   {{{"Contor", 1.0}, {"Data", QDate(2005, 3, 4)}, {"Client", "C1"}, {"Header", QString::fromUtf8("Ofertă ").repeated(40)}, {"Footer", "ok"}}});
        writeTable(d, "LockPass", SchemaColumns("LockPass"), {{{"Master", "m"}, {"Secundar", "s"}}});
        // The payments differ only in number and amount. The gap between 5 and 9 matters:
        // numbering them afresh would not give 9.
        writeTable(d, "Clnpay", SchemaColumns("Clnpay"),
                   {{{"Cod_client", "C1"}, {"Contor_document", 1.0}, {"Data_platii", QDate(2004, 7, 1)}, {"Nrcrt", 5}, {"Suma", 20.0}},
                    {{"Cod_client", "C1"}, {"Contor_document", 1.0}, {"Data_platii", QDate(2004, 7, 1)}, {"Nrcrt", 9}, {"Suma", 30.0}}});
    }

    std::unique_ptr<TImportHooksScope> m_scope;
    // Status texts in the order they came, repeats included, and the names of the tables the
    // import reported.
    QStringList statuses, tables;
    // What the separator question is answered with; empty stands for a dialog closed without OK.
    QString separator;
};

TEST_P(DataImportTest, CurrentVersionTablesComeOverByColumnName)
{
    const QString d = WorkingDir;
    writeCurrentFolder(d);
    // A table whose header names no code page is read as CP1250, and the user is told.
    writeTable(d, "IstoricLock", SchemaColumns("IstoricLock"), {{{"Agent", QString::fromUtf8("Ştefan")}, {"Numar", 4.0}}}, {0, 7});
    ASSERT_EQ(ParadoxImportKind(d), TParadoxImportKind::CurrentVersion);
    TScriptedAnswerer answers;
    // Each import looks at the kind of folder itself and returns false when it is not its own, so
    // the three can be tried in turn. The successful import below shows that these two calls left
    // the files in place.
    EXPECT_FALSE(ImportOlderProduct(d));
    EXPECT_FALSE(ImportPreviousVersion(d));
    ASSERT_TRUE(ImportCurrentVersion(d));
    // Only IstoricLock was written without a code page, so one message is expected, and it must
    // exist before its text is read.
    ASSERT_EQ(answers.messages.size(), 1u) << answers.Texts().join("\n").toStdString();
    EXPECT_TRUE(answers.messages[0].text.contains("IstoricLock.DB nu au cod de pagina")) << answers.messages[0].text.toStdString();
    EXPECT_EQ(value("IstoricLock", "Agent").toString(), QString::fromUtf8("Ştefan"));
    // Auto-numbers keep their values.
    EXPECT_DOUBLE_EQ(value("Clnpay", "Suma", "\"Nrcrt\" = 9").toDouble(), 30.0);
    EXPECT_TRUE(tables.contains("Catalog"));

    EXPECT_EQ(count("Catalog"), 2);
    EXPECT_EQ(value("Catalog", "Denumire", "\"Cod\" = ?", {"A2"}).toString(), QString::fromUtf8("Ţuică şi şuncă"));
    EXPECT_DOUBLE_EQ(value("Catalog", "Pret_vinzare", "\"Cod\" = ?", {"A1"}).toDouble(), 3.25);
    // A price left blank stays NULL and is not taken for a price of 0.
    EXPECT_TRUE(value("Catalog", "Pret_vinzare", "\"Cod\" = ?", {"A2"}).isNull());
    EXPECT_EQ(value("Doc_in", "Data_inregistrarii", "\"Contor\" = ?", {1.0}).toDate(), QDate(2004, 5, 6));
    EXPECT_TRUE(value("Doc_in", "Data_inregistrarii", "\"Contor\" = ?", {2.0}).isNull());
    EXPECT_EQ(value("Doc_out", "Agent").toString(), "AB");
    EXPECT_DOUBLE_EQ(value("Item_out", "Cantitate").toDouble(), -1.5);
    EXPECT_EQ(count("Stoc"), 1);
    // The old stock table had neither field. They are filled with empty text, not NULL, so a
    // comparison with '' finds the row; in SQL it would not match a NULL.
    EXPECT_DOUBLE_EQ(value("Stoc", "Cantitate", "\"Lot\" = '' AND \"Agent\" = ''").toDouble(), 3.5);
    EXPECT_EQ(value("Client", "Nume_client").toString(), QString::fromUtf8("Şcoala Gimnazială"));
    EXPECT_EQ(value("Gest", "Denumire").toString(), QString::fromUtf8("Depozit Braşov"));
    EXPECT_EQ(value("Ch_agent", "Comentariu").toString(), QString::fromUtf8("plătit în avans"));
    EXPECT_EQ(value("Offer", "Header").toString(), QString::fromUtf8("Ofertă ").repeated(40));
    EXPECT_EQ(value("LockPass", "Master").toString(), "m");
    // Passwords are stored hashed and the old one still logs in; no password stays blank.
    const QString psw = value("User", "Psw", "\"Init\" = ?", {"AB"}).toString();
    EXPECT_TRUE(IsPasswordHash(psw));
    EXPECT_TRUE(PasswordMatches("abc", psw));
    // A user without a password must not get the hash of an empty one, or the account would seem
    // to have a password.
    EXPECT_FALSE(HasPassword(value("User", "Psw", "\"Init\" = ?", {"CD"}).toString()));
    // The administrator gets the rights the old table lacked; other levels do not.
    for (const char* right : {"Retur", "Grila_discount", "Comenzi", "Vinz_Perioada"}) {
        // None of these four was in the old table, which had only Doc_in and Doc_out.
        EXPECT_TRUE(value("Acces", right, "\"Niv_acces\" = 0").toBool()) << right;
        EXPECT_FALSE(value("Acces", right, "\"Niv_acces\" = 1").toBool()) << right;
    }
    // A right that was stored as refused stays refused.
    EXPECT_FALSE(value("Acces", "Doc_out", "\"Niv_acces\" = 1").toBool());

    // The Paradox files are archived; the next opening finds nothing to import.
    EXPECT_TRUE(QDir(d).entryList({"*.db", "*.mb"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(d + "Arhiva_Date_Qarlin3/Catalog.DB"));
    // The memo file moves together with its table; without it the archived offers could not be
    // read.
    EXPECT_TRUE(QFileInfo::exists(d + "Arhiva_Date_Qarlin3/Offer.MB"));
    EXPECT_EQ(ParadoxImportKind(d), TParadoxImportKind::None);
    EXPECT_FALSE(ImportCurrentVersion(d));
}

TEST_P(DataImportTest, PreviousVersionMergesDescriptionsByKey)
{
    struct Case {
        QString separator;
        QString withDescription, withoutDescription;
    };
    // The parts are Descriere, Generic 2 and Generic 4, and blank ones are skipped together with
    // their separator. With " / ", article A gives "Veche / gen2 / gen4", while B, which has no
    // Descriere, gives "gen2 / gen4" with nothing in front.
    const Case cases[] = {
        {" / ", "Veche / gen2 / gen4", "gen2 / gen4"},
        {"", "Vechegen2gen4", "gen2gen4"},  // the dialog closed without OK
        {" ", "Veche gen2 gen4", "gen2 gen4"},  // OK on an empty edit
    };
    for (const Case& c : cases) {
        // Each case needs a folder of its own, because a successful import moves the Paradox files
        // into the archive.
        TestDir folder;
        const QString d = folder.path();
        WritePgConnectionFile(d, m_pg, m_pgDatabase);
        // The run on the embedded engine goes without a connection file.
        if (!IsPg()) QFile::remove(d + "gestiune.pg");
        if (IsPg()) {
            // On the server the three cases share one database whatever the folder, so the tables
            // of the case before must go. The commands are run as raw SQL, so the remembered list
            // of tables is dropped as well.
            Db().ExecRaw("DROP SCHEMA public CASCADE");
            Db().ExecRaw("CREATE SCHEMA public");
            Db().InvalidateCatalog();
        }
        // Level 4 is what sets these tables apart from those of the current version, which are
        // level 7.
        const TPxOptions level4{1250, 4};
        // Every table the previous version had, most of them empty.
        for (const char* t : {"Aeser", "Av_in", "Av_out", "Avit_in", "Avit_out", "Cfser", "Ch_agent", "Chser", "Client", "Counter", "Curs",
                              "Doc_in", "Doc_out", "Fctser", "Firmdata", "Furn", "Gest", "Grup", "Item_out", "Of_item", "Offer", "Valuta",
                              "Clnpay", "Item_in", "Splpay", "Splvpay", "Stoc"})
            writeTable(d, t, SchemaColumns(t), {}, level4);
        // No Acces table is written in this folder, so the rights checked further down can only
        // come from the import.
        writeTable(d, "User", SchemaColumns("User"), {{{"Init", "AB"}, {"Psw", "xyz"}, {"Acces", 0}}}, level4);
        // Stored in another order than the key, so rows cannot be paired by position.
        writeTable(d, "Catalog", SchemaColumns("Catalog"),
                   {{{"Grupa", "G2"}, {"Cod", "B"}, {"Generic 2", "gen2"}, {"Generic 4", "gen4"}},
                    {{"Grupa", "G1"}, {"Cod", "A"}, {"Descriere", "Veche"}, {"Generic 2", "gen2"}, {"Generic 4", "gen4"}},
                    {{"Grupa", "G1"}, {"Cod", "C"}, {"Denumire", "fara descriere"}}},
                   level4);
        // Two identical payments: a unique key on the new table would refuse the second.
        writeTable(d, "Splvpay", SchemaColumns("Splvpay"),
                   {{{"Cod_furn", "F1"}, {"Contor_document", 1.0}, {"Valuta", "EUR"}, {"Data_platii", QDate(2004, 1, 1)}, {"Suma", 5.0}},
                    {{"Cod_furn", "F1"}, {"Contor_document", 1.0}, {"Valuta", "EUR"}, {"Data_platii", QDate(2004, 1, 1)}, {"Suma", 5.0}}},
                   level4);
        ASSERT_EQ(ParadoxImportKind(d), TParadoxImportKind::PreviousVersion);
        // Set before the import, which asks for it through the hook.
        separator = c.separator;
        TScriptedAnswerer answers;
        ASSERT_TRUE(ImportPreviousVersion(d));
        TDatabase& db = Session().Database("TSTOCK");
        // The test does not rely on how the import leaves the connection, and opens the folder
        // only if that is still needed. Comparing as QDir makes a trailing slash irrelevant.
        if (!db.Connected() || QDir(db.Directory()) != QDir(d)) {
            db.SetDirectory(d);
            db.Open();
        }
        auto descr = [&](const char* cod) {
            return db.Scalar("SELECT \"Descriere\" FROM \"Catalog\" WHERE \"Cod\" = ?", {cod});
        };
        EXPECT_EQ(descr("A").toString(), c.withDescription);
        EXPECT_EQ(descr("B").toString(), c.withoutDescription);
        // With no part filled in, the result is NULL and not an empty text or a lone separator.
        EXPECT_TRUE(descr("C").isNull());
        // Copied whole, duplicates included.
        EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM \"Splvpay\"").toInt(), 2);
        // Level 0 has the right although the folder held no table of rights.
        EXPECT_TRUE(db.Scalar("SELECT \"Retur\" FROM \"Acces\" WHERE \"Niv_acces\" = 0").toBool());
        EXPECT_TRUE(PasswordMatches("xyz", db.Scalar("SELECT \"Psw\" FROM \"User\"").toString()));
        EXPECT_TRUE(QFileInfo::exists(d + "Arhiva_Date_Qarlin2/Catalog.DB"));
        EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join("\n").toStdString();
        db.Close();
        // The session's database is shared, so it goes back to the working folder before this
        // case's folder is deleted at the end of the loop.
        db.SetDirectory(WorkingDir);
        db.Open();
    }
}

TEST_P(DataImportTest, OlderProductGetsGroupLeiAndEveryRight)
{
    const QString d = WorkingDir;
    WriteOlderProductFolder(d);
    ASSERT_EQ(ParadoxImportKind(d), TParadoxImportKind::OlderProduct);
    ASSERT_TRUE(ImportOlderProduct(d));
    // The group and the currency are fixed values, the same for the articles, the receipts and the
    // stock.
    EXPECT_EQ(value("Catalog", "Grupa").toString(), "Toate");
    EXPECT_EQ(value("Catalog", "Moneda").toString(), "LEI");
    EXPECT_EQ(value("Catalog", "Denumire").toString(), QString::fromUtf8("Măr"));
    EXPECT_EQ(value("Item_in", "Valuta").toString(), "LEI");
    // The one amount of 7.5 goes unchanged into both the currency price and the USD field; no rate
    // is applied.
    EXPECT_DOUBLE_EQ(value("Item_in", "Pret_achizitie_valuta").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(value("Item_in", "Pret_echiv_USD").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(value("Item_out", "Pret_vz_echiv_USD").toDouble(), 9.0);
    EXPECT_EQ(value("Stoc", "Cod_grupa").toString(), "Toate");
    EXPECT_EQ(value("Furn", "Nume_furnizor").toString(), "Nou");
    // The old payments were in lei: they count once, as lei payments, and the currency
    // payments hold none of them.
    EXPECT_EQ(count("Splpay"), 2);
    // Checked as a sum because two rows could still hold wrong amounts, and together with the
    // count it shows that no payment was doubled.
    EXPECT_DOUBLE_EQ(Db().Scalar("SELECT SUM(\"Suma\") FROM " + Db().TableRef("Splpay")).toDouble(), 20.0);
    EXPECT_EQ(count("Splvpay"), 0);
    EXPECT_EQ(value("Grup", "Cod_grupa").toString(), "Toate");
    EXPECT_EQ(value("Curs", "Data").toDate(), QDate(2001, 1, 1));
    EXPECT_EQ(count("Acces"), 1);
    // The fields are taken from the new table itself, so a right added to the structure later is
    // checked without a change here.
    for (const TFieldDef& f : Db().GetFieldDefs("Acces")) {
        // This one is the level, not a right, so it need not be true.
        if (f.Name != "Niv_acces") {
            EXPECT_TRUE(value("Acces", f.Name).toBool()) << f.Name.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(d + "Arhiva_Date_Benvor/Furn.DB"));
}

TEST_P(DataImportTest, AFailureHalfWayLeavesTheFolderAsItWasAndTheNextStartRetries)
{
    const QString d = WorkingDir;
    writeCurrentFolder(d);
    // Two stock rows with one key: the copy stops at the stock table, after many others.
    writeTable(d, "Stoc", SchemaColumns("Stoc"),
               {{{"Cod_gestiune", "G1"}, {"Cod_grupa", "G1"}, {"Cod_articol", "A1"}, {"Pret_achizitie", 2.0}, {"Cantitate", 1.0}},
                {{"Cod_gestiune", "G1"}, {"Cod_grupa", "G1"}, {"Cod_articol", "A1"}, {"Pret_achizitie", 2.0}, {"Cantitate", 2.0}}});
    // Contents and names are both recorded before the attempt, as each catches leftovers the other
    // would miss.
    const auto before = snapshot(d);
    const QStringList entries = dirEntries(d);
    try {
        ImportCurrentVersion(d);
        FAIL() << "the import passed";
    } catch (const EDataImport& e) {
        // The message has to name the table at fault and also tell the user that the folder is
        // unchanged.
        EXPECT_TRUE(e.Message().contains("Stoc.DB")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("neschimbat")) << e.Message().toStdString();
    }
    EXPECT_EQ(snapshot(d), before);
    EXPECT_EQ(dirEntries(d), entries);
    // The catalog was copied without trouble before the stop, so its absence shows that the
    // finished tables are undone too.
    EXPECT_FALSE(Db().TableExists("Catalog"));
    // A table pxlib cannot read stops the import the same way, naming it.
    const QByteArray stoc = before.at("Stoc.DB");
    QFile::remove(d + "Stoc.DB");
    QFile f(d + "Stoc.DB");
    f.open(QIODevice::WriteOnly);
    // Only the first 300 bytes are put back, so the file exists under the right name but cannot be
    // read as a table.
    f.write(stoc.left(300));
    f.close();
    try {
        ImportCurrentVersion(d);
        FAIL() << "the import passed";
    } catch (const EDataImport& e) {
        EXPECT_TRUE(e.Message().contains("Stoc.DB")) << e.Message().toStdString();
    }
    // Checked again because this failure comes from reading the file, the earlier one from writing
    // into the new database.
    EXPECT_FALSE(Db().TableExists("Catalog"));
    // Mended, the next start brings everything over.
    writeTable(d, "Stoc", SchemaColumns("Stoc"), {{{"Cod_gestiune", "G1"}, {"Cod_grupa", "G1"}, {"Cod_articol", "A1"}, {"Pret_achizitie", 2.0}, {"Cantitate", 1.0}}});
    // Passes in the same run after two failures, so neither may leave behind anything that blocks
    // a later try.
    ASSERT_TRUE(ImportCurrentVersion(d));
    EXPECT_EQ(count("Catalog"), 2);
    EXPECT_EQ(count("Stoc"), 1);
}

TEST_P(DataImportTest, UnrelatedParadoxTablesAreLeftAlone)
{
    const QString d = WorkingDir;
    writeTable(d, "Clienti", {{"Nume", 'A', 20}}, {{{"Nume", "x"}}});
    // Without a catalog the folder is not recognised at all, and the import answers false instead
    // of raising an error.
    EXPECT_EQ(ParadoxImportKind(d), TParadoxImportKind::None);
    EXPECT_FALSE(ImportCurrentVersion(d));
    // A catalog without the tables that go with it is not a database of ours either.
    writeTable(d, "Catalog", SchemaColumns("Catalog"), {});
    QStringList missing;
    // A level 7 catalog is enough to settle the kind. The tables that should go with it are
    // reported separately, through the second argument.
    EXPECT_EQ(ParadoxImportKind(d, &missing), TParadoxImportKind::CurrentVersion);
    EXPECT_TRUE(missing.contains("Doc_in.DB"));
    const auto before = snapshot(d);
    // False means there is nothing to import; a recognised but incomplete folder is an error, so
    // the user hears of it.
    EXPECT_THROW(ImportCurrentVersion(d), EDataImport);
    EXPECT_EQ(snapshot(d), before);
    EXPECT_FALSE(Db().TableExists("Catalog"));
}

TEST_P(DataImportTest, AnUnreadableCatalogIsNamedAsSuchNotAsMissing)
{
    const QString d = WorkingDir;
    writeCurrentFolder(d);
    // The snapshot gives the bytes of the good file, which is then written back cut to 300 bytes.
    const QByteArray catalog = snapshot(d).at("Catalog.DB");
    QFile::remove(d + "Catalog.DB");
    QFile f(d + "Catalog.DB");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(catalog.left(300));
    f.close();
    const auto before = snapshot(d);
    try {
        ImportCurrentVersion(d);
        FAIL() << "the import passed";
    } catch (const EDataImport& e) {
        // The catalog also decides the kind of folder, so a damaged one could easily pass for an
        // absent one. The user must be told that the file is there but cannot be read.
        EXPECT_TRUE(e.Message().contains("Tabela Catalog.DB nu poate fi citita")) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains("lipsesc")) << e.Message().toStdString();
    }
    // The damaged file stays in its place as well: `before` was taken after the cut.
    EXPECT_EQ(snapshot(d), before);
    EXPECT_FALSE(Db().TableExists("Catalog"));
}

TEST_P(DataImportTest, UpgradesAddAMissingFieldOnce)
{
    CreateStoredSchema(Db());
    TScriptedAnswerer answers;
    // A current database: nothing runs, no status text.
    UpgradeStructure(WorkingDir);
    // The upgrades come in two calls, always made in this order here.
    EXPECT_FALSE(UpgradeStructureLate(WorkingDir));
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(answers.messages.empty());

    // Tables of an earlier structure.
    Db().DropTable("Firmdata");
    // Each table is dropped and made again with a few fields and its key, so the upgrade finds the
    // table but not the newer fields.
    MakeTable("Firmdata", "Cod S, Denumire A255", "Cod");
    Db().DropTable("Item_in");
    MakeTable("Item_in", "Contor N, Contor_secundar N, Cod_articol A30", "Contor;Contor_secundar");
    Db().DropTable("Acces");
    MakeTable("Acces", "Niv_acces S, Doc_in L", "Niv_acces");
    // Both levels hold the one old right, so a difference in the added right can come only from
    // the level.
    Db().Exec("INSERT INTO \"Acces\" (\"Niv_acces\", \"Doc_in\") VALUES (0, ?), (1, ?)", {true, true});
    UpgradeStructure(WorkingDir);
    EXPECT_TRUE(answers.Saw("Se actualizeaza structura fisierului Item_in"));
    EXPECT_TRUE(answers.Saw("Se actualizeaza structura fisierului Acces"));
    EXPECT_TRUE(UpgradeStructureLate(WorkingDir));
    EXPECT_TRUE(statuses.contains("Se actualizeaza baza de date !"));
    // The list of fields may have been remembered before the upgrade, so it is read afresh.
    Db().InvalidateCatalog();
    auto has = [&](const char* t, const char* f) {
        for (const TFieldDef& d : Db().GetFieldDefs(t))
            if (d.Name.compare(f, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has("Firmdata", "Capital_text"));
    EXPECT_TRUE(has("Item_in", "Lot"));
    EXPECT_TRUE(has("Item_in", "Cod_bare"));
    EXPECT_TRUE(value("Acces", "Retur", "\"Niv_acces\" = 0").toBool());
    // Only level 0 receives a new right; the others must be given it by hand.
    EXPECT_FALSE(value("Acces", "Retur", "\"Niv_acces\" = 1").toBool());
    // The answerer keeps its messages, so the second run is judged by the number not growing,
    // while the status texts are simply cleared.
    const size_t shown = answers.messages.size();
    statuses.clear();
    UpgradeStructure(WorkingDir);
    // The second run finds the fields in place: no message, no status text and a false result.
    EXPECT_FALSE(UpgradeStructureLate(WorkingDir));
    EXPECT_EQ(answers.messages.size(), shown);
    EXPECT_TRUE(statuses.isEmpty());
}

// A database whose receipts were stored before receipts recorded the document a transfer
// came from: the upgrade adds the field, the receipts stay as they were, and the validation
// that follows finds nothing to say.
TEST_P(DataImportTest, OlderReceiptsGetTheTransferFieldAndStayReadable)
{
    CreateStoredSchema(Db());
    Db().DropTable("Doc_in");
    // The table has no Contor_out, the field the upgrade has to add.
    MakeTable("Doc_in", "Contor N, Data_inregistrarii D, Numar N, Tip A3, Data D, Furnizor A30, Explicatie A255",
              "Contor");
    Db().Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Explicatie")
                 VALUES (4, ?, 12, 'AE', ?, 'Transfer'))",
              {QDate(2024, 5, 2), QDate(2024, 5, 2)});
    TScriptedAnswerer answers;
    UpgradeStructure(WorkingDir);
    // False although a field was just added by the first call, so this result does not tell
    // whether the database changed.
    EXPECT_FALSE(UpgradeStructureLate(WorkingDir));
    Db().InvalidateCatalog();
    bool has = false;
    for (const TFieldDef& d : Db().GetFieldDefs("Doc_in")) has = has || d.Name == "Contor_out";
    EXPECT_TRUE(has);
    const QVariantList row = Db().FirstRow(R"(SELECT "Numar", "Tip", "Explicatie", "Contor_out" FROM "Doc_in")");
    // Must hold before the row is indexed; an empty result would otherwise be read past its end.
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[0].toDouble(), 12);
    EXPECT_EQ(row[1].toString(), "AE");
    EXPECT_EQ(row[2].toString(), "Transfer");
    // NULL and not 0, so an old receipt names no source document instead of a wrong one.
    EXPECT_TRUE(row[3].isNull());
    ExpectValidatesWithoutAQuestion(answers);
}

// `Target` and `Serie` came with later versions: a database without them gets them from
// the upgrade, and the validation that follows asks nothing.
TEST_P(DataImportTest, TargetAndSerieAreMadeWithoutAQuestion)
{
    CreateStoredSchema(Db());
    // The rest of the structure is complete, so these two tables are all the upgrade has to make.
    Db().DropTable("Target");
    Db().DropTable("Serie");
    TScriptedAnswerer answers;
    UpgradeStructure(WorkingDir);
    // The tables are made and the status text appears, yet the result is false.
    EXPECT_FALSE(UpgradeStructureLate(WorkingDir));
    EXPECT_TRUE(Db().TableExists("Target"));
    EXPECT_TRUE(Db().TableExists("Serie"));
    EXPECT_TRUE(statuses.contains("Se actualizeaza baza de date !"));
    // Had either table stayed absent, the validation would have called its absent-table handler
    // and the count would not be 0.
    ExpectValidatesWithoutAQuestion(answers);
    // A database without our catalog is not ours to add tables to.
    Db().DropTable("Target");
    Db().DropTable("Catalog");
    // With no catalog the call must leave Target absent, although the same absence was mended
    // above.
    UpgradeStructureLate(WorkingDir);
    EXPECT_FALSE(Db().TableExists("Target"));
}

// An import into a folder whose database file holds data but no catalog: the new database
// takes the file's name, the old file is kept beside it and named in a message.
TEST_P(DataImportTest, ADatabaseFileHoldingDataIsKeptBesideTheImport)
{
    // On a server there is no database file in the folder to set aside.
    if (IsPg()) GTEST_SKIP() << "an embedded database file only";
    const QString d = WorkingDir;
    writeCurrentFolder(d);
    // A table of no known name makes the file one that holds data but no catalog.
    MakeTable("Notite", "Nr N, Text A40", "Nr");
    Db().Exec(R"(INSERT INTO "Notite" ("Nr", "Text") VALUES (1, 'de pastrat'))");
    TScriptedAnswerer answers;
    ASSERT_TRUE(ImportCurrentVersion(d));
    EXPECT_EQ(count("Catalog"), 2);
    // The old data is not mixed into the new database.
    EXPECT_FALSE(Db().TableExists("Notite"));
    const QString kept = d + "gestiune_inainte_de_preluare.sqlite";
    ASSERT_TRUE(QFileInfo::exists(kept));
    // The message must give both paths, the old name and the new one, in the form the platform
    // shows them.
    EXPECT_TRUE(answers.Saw(QString(kKeptDatabaseNotice).arg(QDir::toNativeSeparators(d + "gestiune.sqlite"), QDir::toNativeSeparators(kept))))
        << answers.Texts().join("\n").toStdString();
    {
        // what it held is still there
        const QString dir2 = m_dir->path() + "pastrat/";
        QDir().mkpath(dir2);
        // A database is opened by folder and not by file, so the kept file is copied into a folder
        // of its own under the usual name. Working on a copy also leaves the kept file as it was.
        ASSERT_TRUE(QFile::copy(kept, dir2 + "gestiune.sqlite"));
        // A connection name of its own keeps the probe apart from the database the other checks
        // use.
        TDatabase probe("KEPTPROBE");
        probe.SetDirectory(dir2);
        probe.Open();
        EXPECT_EQ(probe.Scalar(R"(SELECT "Text" FROM "Notite" WHERE "Nr" = 1)").toString(), "de pastrat");
        probe.Close();
    }
    // A file that holds nothing goes without a word: a second import keeps no second copy.
    Db().Close();
    // The pattern takes the files SQLite may keep beside the database as well, so none of them is
    // left next to the new empty one.
    for (const QString& f : QDir(d).entryList({"gestiune.sqlite*"}, QDir::Files)) QFile::remove(d + f);
    // A file of zero bytes: it exists but holds no table.
    QFile empty(d + "gestiune.sqlite");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // The first import moved its sources away, so they are brought back to give the second one
    // something to do. The archive folder is then removed, leaving its name free.
    for (const QString& f : QDir(d + "Arhiva_Date_Qarlin3").entryList(QDir::Files)) QFile::rename(d + "Arhiva_Date_Qarlin3/" + f, d + f);
    QDir(d + "Arhiva_Date_Qarlin3").removeRecursively();
    const size_t shown = answers.messages.size();
    ASSERT_TRUE(ImportCurrentVersion(d));
    EXPECT_EQ(answers.messages.size(), shown) << answers.Texts().join("\n").toStdString();
    // The first kept copy is still there, so a second one would need a numbered name.
    EXPECT_FALSE(QFileInfo::exists(d + "gestiune_inainte_de_preluare_2.sqlite"));
    Db().SetDirectory(d);
    // The database was closed before its files were deleted, and is opened here only if the import
    // did not do so.
    if (!Db().Connected()) Db().Open();
    EXPECT_EQ(count("Catalog"), 2);
}

// Runs the tests of this fixture for each engine. GoogleTest pairs tests and parameters when the
// program starts, so the test below this line is included too.
INSTANTIATE_DB_TEST(DataImportTest);

// The start-up window: a failed import stops the opening with its message and leaves the
// folder as it was.
TEST_P(DataImportTest, StartUpStopsOnAFailedImportAndTouchesNothing)
{
    const QString d = WorkingDir;
    writeCurrentFolder(d);
    // Two stores with the same code: the second breaks the key, so the import fails after it has
    // begun.
    writeTable(d, "Gest", SchemaColumns("Gest"), {{{"Cod", "G1"}}, {{"Cod", "G1"}}});
    // The start-up code runs without the hooks of this fixture.
    m_scope.reset();
    RegistryProductKey = "Tulvane";
    TRegistry reg;
    reg.OpenKey("Software\\Marovent\\Tulvane", true);
    // Start-up takes the folder from this value, so nobody has to choose one. It is stored under
    // the product key set just above, and the two must agree.
    reg.WriteString("LastDatabaseDir", d);
    // Backups go outside the working folder, or they would show up in the snapshot comparison.
    SetDailyBackupRoot(m_dir->path() + "backups");
    const auto before = snapshot(d);
    TScriptedAnswerer answers;
    QString opened;
    // The failure is shown to the user first and then ends the opening with EAbort, so no database
    // is left chosen by a failed import.
    EXPECT_THROW(OpenDatabaseAtStart(nullptr, opened), EAbort);
    // The backup root is shared by the whole program, so it is set back before the next check,
    // which may leave the test early.
    SetDailyBackupRoot(QString());
    ASSERT_FALSE(answers.messages.empty());
    // The last message is the one that counts; others may come before it.
    EXPECT_TRUE(answers.messages.back().text.startsWith("Preluarea datelor din directorul")) << answers.Texts().join("\n").toStdString();
    EXPECT_TRUE(answers.messages.back().text.contains("Gest.DB"));
    EXPECT_EQ(snapshot(d), before);
}
