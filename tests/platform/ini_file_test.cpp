/*
 * Exercises TIniFile and TRegistry against storage on disk. The ini tests create a file in a
 * TestDir, drive TIniFile on that path, then compare what a reader returns or the raw bytes on
 * disk. They can look at the file straight after WriteString because each call saves at once,
 * unless BeginUpdate holds the save back until EndUpdate. The registry test writes through one
 * object and reads through another, so the value has to pass through the store.
 */
#include "platform/core/ini_file.h"
#include "platform/core/registry.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

TEST(IniFile, KeepsCommentsUnknownKeysAndLetterCase)
{
    TestDir dir;
    dir.write("BNVDEF.INI",
              ";pozitii in milimetri\r\n"
              "[Default]\r\n"
              "; a comment inside\r\n"
              "Decimal separator=Period\r\n"
              "Unknown Key=keep me\r\n"
              "\r\n"
              "[Series]\r\n"
              "FCT=AB\r\n");
    TIniFile ini(dir.file("bnvdef.ini"));  // found without regard to letter case
    EXPECT_EQ(ini.ReadString("DEFAULT", "decimal SEPARATOR", "x"), "Period");
    EXPECT_EQ(ini.ReadString("default", "Unknown Key", ""), "keep me");
    // The key is given in another letter case than the file has; only the value may change, and
    // the file's own spelling stays.
    ASSERT_TRUE(ini.WriteString("default", "DECIMAL SEPARATOR", "Coma"));
    // A new key goes after the section's last key but before the blank line that parts it from
    // [Series].
    ASSERT_TRUE(ini.WriteString("Default", "New Key", "1"));
    ASSERT_TRUE(ini.WriteString("Archive", "Path", "/tmp/a b"));
    QString text = QString::fromUtf8(dir.read("BNVDEF.INI"));
    EXPECT_TRUE(text.startsWith(";pozitii in milimetri\r\n[Default]\r\n; a comment inside\r\n"));
    EXPECT_TRUE(text.contains("Decimal separator=Coma\r\nUnknown Key=keep me\r\nNew Key=1\r\n\r\n[Series]"));
    EXPECT_TRUE(text.contains("[Archive]\r\nPath=/tmp/a b\r\n"));
    TIniFile again(dir.file("BNVDEF.INI"));
    EXPECT_EQ(again.ReadString("series", "fct", ""), "AB");
    EXPECT_EQ(again.ReadSection("Default"), QStringList({"Decimal separator", "Unknown Key", "New Key"}));
}

TEST(IniFile, NumbersAndBooleansWithDefaults)
{
    TestDir dir;
    dir.write("p.ini", "[Options]\nRefresh=5\nBad=abc\nFlag=0\nHex=$1F\n");
    TIniFile ini(dir.file("p.ini"));
    EXPECT_EQ(ini.ReadInteger("Options", "Refresh", 30), 5);
    EXPECT_EQ(ini.ReadInteger("Options", "Missing", 30), 30);
    EXPECT_EQ(ini.ReadInteger("Options", "Bad", 7), 7);
    // A leading $ marks a hexadecimal number: $1F is 1 x 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger("Options", "Hex", 0), 31);
    EXPECT_FALSE(ini.ReadBool("Options", "Flag", true));
    EXPECT_TRUE(ini.ReadBool("Options", "Missing", true));
}

TEST(IniFile, BatchWritesOnceAndReportsAFailedSave)
{
    TestDir dir;
    TIniFile ini(dir.file("sub/missing/x.ini"));  // folder does not exist: cannot save
    EXPECT_FALSE(ini.WriteString("A", "b", "c"));
    EXPECT_FALSE(ini.LastError().isEmpty());
    TIniFile ok(dir.file("y.ini"));
    ok.BeginUpdate();
    ok.WriteString("A", "k1", "1");
    ok.WriteString("A", "k2", "2");
    // Nothing has reached the disk yet; EndUpdate does the one save and returns its result.
    EXPECT_TRUE(dir.read("y.ini").isEmpty());
    EXPECT_TRUE(ok.EndUpdate());
    EXPECT_EQ(QString::fromUtf8(dir.read("y.ini")), "[A]\r\nk1=1\r\nk2=2\r\n");
}

TEST(IniFile, ASaveThatDoesNotFitLeavesTheFileAsItWas)
{
    TestDir dir;
    TIniFile ini(dir.file("z.ini"));
    ASSERT_TRUE(ini.WriteString("A", "k", "1"));
    const QByteArray before = dir.read("z.ini");
    {
        // The file holds 10 bytes, so the limit is 14, while the new line alone needs over 200.
        // The limit ends with this block.
        TFileSizeLimit full(before.size() + 4);
        ASSERT_TRUE(full.IsSet());
        EXPECT_FALSE(ini.WriteString("A", "lung", QString(200, 'x')));
    }
    EXPECT_FALSE(ini.LastError().isEmpty());
    EXPECT_EQ(dir.read("z.ini"), before);
    // Room again: the pending text is written whole.
    EXPECT_TRUE(ini.WriteString("A", "k", "2"));
    // The refused value was kept in memory, so the next successful save carried it along.
    EXPECT_EQ(TIniFile(dir.file("z.ini")).ReadString("A", "lung", ""), QString(200, 'x'));
}

TEST(Registry, ValuesLiveUnderKeyPaths)
{
    TestDir dir;
    {
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey("Software\\Marovent\\Tulvane", false));
        ASSERT_TRUE(reg.OpenKey("Software\\Marovent\\Tulvane", true));
        EXPECT_TRUE(reg.WriteString("LastDatabaseDir", "/data/firma 1/"));
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Marovent\\Tulvane", false));
    EXPECT_EQ(reg.ReadString("lastdatabasedir"), "/data/firma 1/");
    EXPECT_TRUE(reg.KeyExists("Software\\Marovent"));
    // Each root holds its own tree, so the same path is absent here.
    reg.RootKey = HKEY_LOCAL_MACHINE;
    EXPECT_FALSE(reg.OpenKey("Software\\Marovent\\Tulvane", false));
}
