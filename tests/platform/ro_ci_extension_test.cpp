// The collation RO_CI as a loadable SQLite extension: a plain SQLite connection that
// loads it checks the program's database and orders names as the program does.
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Returns the first column of each row as text. When the statement cannot be prepared, the list
// holds SQLite's error message instead, so a caller can examine the reason as if it were a row. A
// failure while stepping keeps the rows read so far and shows only in rc.
QStringList rows(sqlite3* db, const char* sql, int* rc = nullptr)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    int r = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (r == SQLITE_OK) {
        while ((r = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // A finished query ends with SQLITE_DONE; turning it into SQLITE_OK leaves callers one
        // success code to compare.
        if (r == SQLITE_DONE) r = SQLITE_OK;
    } else {
        out << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    if (rc) *rc = r;
    return out;
}

TEST(RoCiExtension, PlainSqliteChecksAndOrdersTheDatabaseAsTheProgramDoes)
{
    TestDir dir;
    // Names that differ only by a diacritic sit side by side, and each position, counted from 1,
    // becomes the record's Cod.
    const QStringList names = {"Țara", "tara", "Sarmis", "Șanț", "sat", "Ana", "Ăla", "ala", "Îndemn", "inel", "Zebra"};
    {
        // The inner scope closes and destroys the program's connection before the plain one opens
        // the same file.
        TDatabase db("ROCI");
        db.CreateIfMissing = true;
        db.SetDirectory(dir.path());
        db.Open();
        db.CreateTable("Catalog", ParseFieldDefs("Cod A10, Denumire A30"), {TIndexDef("", "Cod", ixPrimary | ixUnique),
                                                                            TIndexDef("ByName", "Denumire", ixCaseInsensitive)});
        int n = 0;
        for (const QString& s : names) db.Exec("INSERT INTO \"Catalog\" VALUES (?, ?)", {QString::number(++n), s});
        db.Close();
    }
    const QByteArray file = QFile::encodeName(dir.file(SQLiteFileName));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Without the extension the shell cannot even check the file.
    int rc = 0;
    const QStringList without = rows(db, "PRAGMA integrity_check", &rc);
    // Either outcome counts: an error code, or a check that runs but reports something other than
    // "ok". The text must still name the collation.
    EXPECT_TRUE(rc != SQLITE_OK || without != QStringList{"ok"});
    EXPECT_TRUE(without.join(' ').contains("RO_CI")) << without.join(' ').toStdString();

    // Extension loading is off by default in SQLite, and this switch opens it for the C call
    // alone, not for the SQL function load_extension().
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_load_extension(db, RO_CI_EXTENSION, nullptr, &error), SQLITE_OK) << (error ? error : "");
    EXPECT_EQ(rows(db, "PRAGMA integrity_check"), QStringList{"ok"});

    QStringList expected = names;
    // std::sort is not stable, so the list must hold no two names that RomanianCompare treats as
    // equal.
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return RomanianCompare(a, b) < 0; });
    EXPECT_EQ(rows(db, "SELECT \"Denumire\" FROM \"Catalog\" ORDER BY \"Denumire\" COLLATE RO_CI"), expected);
    // "Sarmis" was inserted third, so a match that ignores case gives "3".
    EXPECT_EQ(rows(db, "SELECT \"Cod\" FROM \"Catalog\" WHERE \"Denumire\" = 'sarmis' COLLATE RO_CI"), QStringList{"3"});
    // Case is ignored but the diacritic is not: 'TARA' finds "tara" and leaves "Țara" out, hence
    // one record.
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM \"Catalog\" WHERE \"Denumire\" = 'TARA' COLLATE RO_CI"), QStringList{"1"});
    sqlite3_close(db);
}

}  // namespace
