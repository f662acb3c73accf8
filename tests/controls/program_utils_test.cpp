/*
 * Pins down general helper routines by exact results: dotted codes, table names inside SQL text,
 * tokens, folders, local date formats, the status line and the choice of data folder. The table
 * resolver, the format settings and the status label are process-wide, so the tests that set them
 * restore or clear them at the end; otherwise later tests would run with the changed values.
 */
#include "controls/program_utils.h"
#include "platform/core/formats.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTemporaryDir>
#include <QFileInfo>

TEST(DottedCode, SplitAndValidity)
{
    struct Case { QString code; int split; bool valid; };
    const Case cases[] = {
        {"371", 0, true},
        {"4426.01", 1, true},
        {"4426.01.02", 2, true},
        {"4.4.2.6", 3, false},
        {"12345678901", 4, false},          // first part of 11 characters
        {"1234567890.1", 1, true},          // first part of 10
        {"401." + QString(20, 'x'), 1, true},
        {"401." + QString(21, 'x'), 4, false},
        {"401.1." + QString(21, 'x'), 4, false},
        {"", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitDottedCode(c.code, '.'), c.split) << c.code.toStdString();
        EXPECT_EQ(IsValidDottedCode(c.code), c.valid) << c.code.toStdString();
    }
    QStringList parts;
    SplitDottedCode("4426.01.02", '.', &parts);
    EXPECT_EQ(parts, QStringList({"4426", "01", "02"}));
}

TEST(QualifyTableInSQL, RewritesOnceAndKnowsQualifiedNames)
{
    // The resolver supplies the whole replacement, quotes included. The folder given as third
    // argument leaves no trace in the expected text.
    SetPrivateTableResolver([](const QString& n) { return "\"priv\".\"" + n + "\""; });
    QStringList sql{"SELECT *", "FROM answ a, \"Stoc\" s", "WHERE a.x = s.y"};
    EXPECT_TRUE(QualifyTableInSQL(sql, "ANSW", "/tmp/BNV_PRIV"));
    // The name is matched without regard to case, and the result carries the caller's spelling, so
    // answ turns into ANSW.
    EXPECT_EQ(sql[1], "FROM \"priv\".\"ANSW\" a, \"Stoc\" s");
    // A name that is already qualified must be recognised, or a second pass would add the prefix
    // twice. The false result says that nothing was changed.
    EXPECT_FALSE(QualifyTableInSQL(sql, "ANSW", "/tmp/BNV_PRIV"));
    EXPECT_EQ(sql[1], "FROM \"priv\".\"ANSW\" a, \"Stoc\" s");

    // The quotes around the name are replaced together with it; keeping them would nest one quoted
    // name in another.
    QStringList quoted{"SELECT * FROM \"ANSW1\""};
    EXPECT_TRUE(QualifyTableInSQL(quoted, "ANSW1", "/x/"));
    EXPECT_EQ(quoted[0], "SELECT * FROM \"priv\".\"ANSW1\"");
    EXPECT_FALSE(QualifyTableInSQL(quoted, "ANSW1", "/x/"));

    // Only whole names count: a longer name holding this one is another table.
    QStringList longer{"SELECT * FROM \"priv\".\"ANSW1\" a, ANSWX b", "JOIN answ c ON c.x = a.x"};
    EXPECT_TRUE(QualifyTableInSQL(longer, "ANSW", "/x/"));
    EXPECT_EQ(longer[0], "SELECT * FROM \"priv\".\"ANSW1\" a, ANSWX b");
    EXPECT_EQ(longer[1], "JOIN \"priv\".\"ANSW\" c ON c.x = a.x");
    QStringList inside{"SELECT * FROM \"ANSW1\""};
    EXPECT_FALSE(QualifyTableInSQL(inside, "ANSW", "/x/"));
    EXPECT_EQ(inside[0], "SELECT * FROM \"ANSW1\"");

    QStringList none{"SELECT 1"};
    EXPECT_FALSE(QualifyTableInSQL(none, "ANSW", "/x/"));
    EXPECT_EQ(none[0], "SELECT 1");
    SetPrivateTableResolver(nullptr);
}

TEST(StrTok, TokensThenEmptyTokens)
{
    char buf[] = "  ab,,c ";
    // Separators are skipped in runs, so the two commas give no empty token between ab and c. A
    // null first argument continues in the same buffer. Once the text is used up the result is an
    // empty string, not the null pointer that the standard strtok gives.
    EXPECT_STREQ(StrTok(buf, " ,"), "ab");
    EXPECT_STREQ(StrTok(nullptr, " ,"), "c");
    EXPECT_STREQ(StrTok(nullptr, " ,"), "");
    EXPECT_STREQ(StrTok(nullptr, " ,"), "");
}

TEST(SmallRoutines, RemoveCharsLastPosForceDirectories)
{
    // The second argument is a set of characters, not a substring: dots and spaces go, the comma
    // stays.
    EXPECT_EQ(RemoveChars("1.234,5 lei", ". "), "1234,5lei");
    // Positions count from 1, which leaves 0 free for "not found". The last ab in abcab starts at
    // index 3, hence 4.
    EXPECT_EQ(LastPos("ab", "abcab"), 4);
    EXPECT_EQ(LastPos("x", "abc"), 0);
    QTemporaryDir tmp;
    QString deep = tmp.path() + "/a/b/c/";
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_FALSE(ForceDirectories("/proc/no-such/x"));
}

TEST(Locale, RomanianFormatsAndStatusText)
{
    // This has to be a copy taken before SetupLocale, because FormatSettings hands out the shared
    // object that SetupLocale changes.
    TFormatSettings saved = FormatSettings();
    SetupLocale();
    const TFormatSettings& fs = FormatSettings();
    EXPECT_EQ(fs.DecimalSeparator, ',');
    EXPECT_EQ(fs.ThousandSeparator, '.');
    // Day and month are written without leading zeros.
    EXPECT_EQ(DateToStr(QDate(2026, 7, 4)), "4.7.2026");
    EXPECT_EQ(FormatDateTime("mmm", QDate(2026, 7, 4)), "IUL");
    QStringList shortMonths;
    for (int m = 1; m <= 12; ++m)
        shortMonths << FormatDateTime("mmm", QDate(2026, m, 1));
    EXPECT_EQ(shortMonths.join(' '), "IAN FEB MAR APR MAI IUN IUL AUG SEP OCT NOI DEC");
    // 4 July 2026 is a Saturday.
    EXPECT_EQ(FormatDateTime("dddd", QDate(2026, 7, 4)), QString::fromUtf8("Sîmbata"));
    EXPECT_EQ(FormatDateTime("mmmm", QDate(2026, 11, 4)), "Noiembrie");
    FormatSettings() = saved;

    PostStatusText("nothing registered");  // no control: nothing happens
    QLabel label;
    SetStatusLabel(&label);
    PostStatusText("Calculez...");
    EXPECT_EQ(label.text(), "Calculez...");
    PostStatusText("");
    EXPECT_EQ(label.text(), "");
    // The label is a local variable, so it must be unregistered before it goes out of scope, or a
    // later status text would be written to a destroyed widget.
    SetStatusLabel(nullptr);
}

TEST(ProgramFolder, AReadOnlyProgramFolderSendsTheProgramFilesToTheUsersDataFolder)
{
    TestDir dir;
    SetProgramDir(dir.path());
    EXPECT_EQ(ProgramDataDir(), dir.path());
    SetProgramDir("/proc/");  // not writable, even for root
    // A writable program folder is used as it is. Otherwise the answer is another folder, which
    // must already exist when the call returns, and the ini file name follows it there.
    const QString data = ProgramDataDir();
    EXPECT_NE(data, "/proc/");
    EXPECT_TRUE(data.endsWith("gestiunea-prezentei/"));
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_TRUE(ExeIniFileName().startsWith(data));
    SetProgramDir(dir.path());
}
