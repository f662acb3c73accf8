// The program's case-blind searches run unchanged in the sqlite3 shell once it has loaded
// the program's SQLite extension: every statement the searches send is caught as it runs
// and sent again through the shell, which must answer the same rows.
#include "catalogs/article_catalog.h"
#include "documents/document_search.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QStandardPaths>
#include <sqlite3.h>

namespace {

// Collects the SELECT texts run on the program's own connection, then replays each one twice: in a
// sqlite3 process opened on the same database file, and through the C API on the program's
// connection. Both replays return one string per row with fields joined by '|', so the two lists
// compare directly.
class SearchInShellTest : public SchemaDbTest {
protected:
    // Static because SQLite takes a plain C callback; `self` is the context pointer handed to
    // sqlite3_trace_v2, and for SQLITE_TRACE_STMT the third argument is the prepared statement.
    static int onStatement(unsigned, void* self, void* stmt, void*)
    {
        // The expanded text has the bound values written in as literals, so another process can
        // run it without binding anything. It can be null, for instance when memory runs out, and
        // otherwise must be released with sqlite3_free.
        char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        if (text) {
            const QString sql = QString::fromUtf8(text);
            if (sql.trimmed().startsWith("SELECT", Qt::CaseInsensitive))
                static_cast<SearchInShellTest*>(self)->caught << sql;
            sqlite3_free(text);
        }
        return 0;
    }
    sqlite3* handle()
    {
        // The variant holds the connection pointer itself, so data() is the address of that
        // pointer and needs one dereference while `h` is still alive.
        const QVariant h = Db().Connection().driver()->handle();
        return *static_cast<sqlite3* const*>(h.data());
    }
    // The rows of `sql` as the shell prints them (fields joined by '|').
    QStringList shellRows(const QString& sql, QString* error)
    {
        QProcess shell;
        shell.start(QStandardPaths::findExecutable("sqlite3"), {"-batch", Db().Directory() + SQLiteFileName});
        // The extension has to be loaded before the statement that depends on it; the newline ends
        // the dot command and the semicolon ends the SQL.
        shell.write(QByteArray(".load ") + RO_CI_EXTENSION + "\n" + sql.toUtf8() + ";\n");
        // End of input is what makes the shell exit; without it the wait below would last its full
        // 60 seconds.
        shell.closeWriteChannel();
        shell.waitForFinished(60000);
        *error = QString::fromUtf8(shell.readAllStandardError()).trimmed();
        return QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    // The same rows read on the program's own connection, as text the way the shell writes them.
    QStringList programRows(const QString& sql)
    {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        // A statement that does not prepare comes back as one row holding the error text, so the
        // comparison fails and shows the reason.
        if (sqlite3_prepare_v2(handle(), text.constData(), -1, &st, nullptr) != SQLITE_OK)
            return {QString::fromUtf8(sqlite3_errmsg(handle()))};
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList fields;
            // A NULL column gives a null pointer, which fromUtf8 turns into an empty string, the
            // same as the shell's default output for NULL.
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                fields << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << fields.join('|');
        }
        sqlite3_finalize(st);
        return out;
    }
    QStringList caught;
};

TEST_P(SearchInShellTest, TheProgramsSearchStatementsRunInTheShellWithTheExtension)
{
    if (IsPg())
        GTEST_SKIP() << "the shell and its extension are for the embedded database";
    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        GTEST_SKIP() << "no sqlite3 shell on this machine";
    // A1 and A2 differ in case and in the cedilla or comma under the T. The search for "ţară" must
    // find both but not the unaccented "Tara" of A3, hence the two articles expected below.
    Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\") VALUES (?, ?, ?)", {"G", "A1", QString::fromUtf8("Ţară nouă")});
    Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\") VALUES (?, ?, ?)", {"G", "A2", QString::fromUtf8("ȚARĂ veche")});
    Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\") VALUES (?, ?, ?)", {"G", "A3", "Tara"});
    Db().Exec("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Explicatie\") VALUES (?, ?, ?, 'FCT', ?)",
              {1.0, QDate(2024, 3, 1), 7.0, QString::fromUtf8("livrare MARFĂ şcoala")});
    Db().Exec("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Cantitate\") "
              "VALUES (1, 1, 'G1', 'G', 'abc', 1)");

    sqlite3_trace_v2(handle(), SQLITE_TRACE_STMT, &SearchInShellTest::onStatement, this);
    const TSettings settings;
    const auto articles = TArticleCatalog(Db(), settings).SearchByName(QString::fromUtf8("ţară"));
    TDocumentSearch search(Db(), TDocSide::Issues);
    const auto byText = search.NextByExplanation(0, QString::fromUtf8("marfă ș"), QDate(2024, 1, 1), QDate(2024, 12, 31));
    const auto byArticle = search.NextByArticle(0, "ABC", QDate(2024, 1, 1), QDate(2024, 12, 31));
    // The trace must be off before the replays: programRows steps statements on this same
    // connection, and the callback would append to `caught` while the loop walks it.
    sqlite3_trace_v2(handle(), 0, nullptr, nullptr);
    ASSERT_EQ(articles.size(), 2u);
    ASSERT_TRUE(byText && byArticle);

    ASSERT_GE(caught.size(), 3);
    for (const QString& sql : caught) {
        QString error;
        const QStringList shell = shellRows(sql, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << sql.toStdString();
        // Two empty lists would compare equal, so each replay must also return at least one row.
        EXPECT_FALSE(shell.isEmpty()) << sql.toStdString();
        EXPECT_EQ(shell, programRows(sql)) << sql.toStdString();
    }
}

}  // namespace

INSTANTIATE_DB_TEST(SearchInShellTest);
