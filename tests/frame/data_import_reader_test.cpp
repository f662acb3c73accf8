// Reading Paradox tables: values, blanks, code pages and memo texts.
#include "frame/data_import.h"
#include "frame/paradox_reader.h"
#include "platform/core/ini_file.h"
#include "support/paradox_fixture.h"
#include "support/temp_dir.h"

#include <QDate>
#include <QLineEdit>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {
// Writes small Paradox tables, reads them back and compares the values, then checks the settings
// files, the separator dialog and the catalog checks. The reader is a forward cursor: Open, then
// Next before each record including the first, then Value or Text by column index. This helper
// collects the rows a table still has to give, so it is called once, straight after Open.
std::vector<QVariantList> readAll(TParadoxTable& t)
{
    std::vector<QVariantList> out;
    while (t.Next()) {
        QVariantList row;
        for (int i = 0; i < int(t.Fields().size()); ++i) row << t.Value(i);
        out.push_back(row);
    }
    return out;
}
}  // namespace

TEST(ParadoxReader, ValuesBlanksAndDiacriticsInEachCodePage)
{
    // One column of each kind, so a fault in a single conversion shows up under its own column
    // number.
    const std::vector<TPxColumn> cols = {{"Cod", 'A', 10}, {"Pret", 'N'}, {"Data", 'D'}, {"Activ", 'L'}, {"Nr", 'I'}, {"Niv", 'S'}, {"Obs", 'M', 10}};
    const QString longText = QString::fromUtf8("Observaţie lungă: ");
    // The second row holds real zeros and a false, the third only blanks: the reader must keep the
    // two apart. The long memo text is 18 characters taken 20 times, 360 in all.
    const std::vector<QVariantList> rows = {
        {QString::fromUtf8("Ştefănţă"), -12.5, QDate(2003, 2, 28), true, -7, 3, longText.repeated(20)},
        {QString::fromUtf8("Îîâ"), 0.0, QDate(1999, 12, 31), false, 0, 0, QString::fromUtf8("scurt ţ")},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    // The two pages give the Romanian letters different bytes, so reading both with one fixed page
    // would fail on the texts.
    for (int cp : {1250, 852}) {
        TestDir dir;
        WriteParadoxTable(dir.file("Tabel.DB"), cols, rows, {cp, 7});
        TParadoxTable t;
        t.Open(dir.file("Tabel.DB"));
        EXPECT_EQ(t.Level(), 7);
        EXPECT_EQ(t.CodePage(), cp);
        EXPECT_EQ(t.RecordCount(), 3);
        const auto got = readAll(t);
        ASSERT_EQ(got.size(), rows.size()) << cp;
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < int(cols.size()); ++c) {
                // Null is compared on its own because a null variant also turns into an empty
                // string and would pass as empty text.
                EXPECT_EQ(got[r][c].isNull(), rows[r][c].isNull()) << cp << " row " << r << " col " << c;
                if (!rows[r][c].isNull()) {
                    EXPECT_EQ(got[r][c].toString(), rows[r][c].toString()) << cp << " row " << r << " col " << c;
                }
            }
        // Blanks keep their type and are not day 0 or the smallest number.
        EXPECT_EQ(got[2][2].typeId(), QMetaType::QDate);
        EXPECT_EQ(got[2][4].typeId(), QMetaType::Int);
        // A stored false or 0 is a value, not a blank.
        EXPECT_EQ(got[1][3].toBool(), false);
        EXPECT_FALSE(got[1][3].isNull());
        EXPECT_EQ(got[1][1].toDouble(), 0.0);
        EXPECT_FALSE(got[1][1].isNull());
    }
}

TEST(ParadoxReader, TableWithoutCodePageIsReadAsCentralEuropean)
{
    TestDir dir;
    // Code page 0 stands for a header that names none. The reader then has to assume one, and
    // CodePageAssumed lets a caller tell the user so.
    WriteParadoxTable(dir.file("Gest.DB"), {{"Cod", 'A', 4}, {"Denumire", 'A', 30}}, {{"G1", QString::fromUtf8("Depozit Braşov")}}, {0, 7});
    TParadoxTable t;
    t.Open(dir.file("Gest.DB"));
    EXPECT_TRUE(t.CodePageAssumed());
    ASSERT_TRUE(t.Next());
    EXPECT_EQ(t.Text(1), QString::fromUtf8("Depozit Braşov"));
}

TEST(ParadoxReader, OlderLevelIsReported)
{
    TestDir dir;
    WriteParadoxTable(dir.file("Catalog.DB"), {{"Cod", 'A', 30}}, {{"A"}}, {1250, 4});
    TParadoxTable t;
    t.Open(dir.file("Catalog.DB"));
    EXPECT_EQ(t.Level(), 4);
}

TEST(ParadoxReader, MemoBlocksBuiltByHand)
{
    TestDir dir;
    const QByteArray small = "scurt";                               // in the record
    const QByteArray medium = QByteArray("text mediu, ") + QByteArray(40, 'm');  // suballocated block
    const QByteArray medium2 = QByteArray(33, 'k');                 // second entry of that block
    const QByteArray big = QByteArray(5000, 'x') + "sfarsit";       // blocks of its own
    // The 33-byte text comes after the 5007-byte one in the table but lies in the block of the
    // 52-byte text. The reader must therefore follow each record's own reference, not the order of
    // the rows. The empty entry has to come back as null.
    WriteMemoTableByHand(dir.file("Memo.DB"), dir.file("Memo.MB"), {small, medium, QByteArray(), big, medium2});
    TParadoxTable t;
    t.Open(dir.file("Memo.DB"));
    const auto rows = readAll(t);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][1].toString(), QString(small));
    EXPECT_EQ(rows[1][1].toString(), QString(medium));
    EXPECT_TRUE(rows[2][1].isNull());
    EXPECT_EQ(rows[3][1].toString(), QString(big));
    EXPECT_EQ(rows[4][1].toString(), QString(medium2));
}

TEST(ParadoxReader, BcdNumbersAreReadAsNumbers)
{
    TestDir dir;
    // Covers both signs, a fraction below one, zero and a blank, as each can go wrong separately
    // in packed decimal digits.
    const std::vector<QVariantList> rows = {{1, 1234.5678}, {2, -0.01}, {3, 0.0}, {4, QVariant()}, {5, -98765432.1}, {6, 7.0}};
    WriteParadoxTable(dir.file("Bcd.DB"), {{"Nr", 'I'}, {"Suma", '#', 4}}, rows);
    TParadoxTable t;
    t.Open(dir.file("Bcd.DB"));
    const auto got = readAll(t);
    ASSERT_EQ(got.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(got[r][1].isNull(), rows[r][1].isNull()) << r;
        // Checked for the blank row too: a missing amount is still a null of type double.
        EXPECT_EQ(got[r][1].typeId(), QMetaType::Double) << r;
        if (!rows[r][1].isNull()) {
            // Compared with a tolerance of a few last binary digits, since decimal fractions such
            // as -0.01 have no exact double.
            EXPECT_DOUBLE_EQ(got[r][1].toDouble(), rows[r][1].toDouble()) << r;
        }
    }
}

TEST(ParadoxReader, MemoTextsOfAnEncryptedTableAreDecrypted)
{
    TestDir dir;
    const QByteArray medium = QByteArray("text mediu, ") + QByteArray(40, 'm');
    const QByteArray big = QByteArray(5000, 'x') + "sfarsit";
    WriteMemoTableByHand(dir.file("Memo.DB"), dir.file("Memo.MB"), {"scurt", medium, QByteArray(), big}, 10, "parola");
    // Guards the test itself: with a readable memo file the checks below would pass without any
    // decryption.
    ASSERT_FALSE(dir.read("Memo.MB").contains("sfarsit"));  // the memo file is encrypted
    TParadoxTable t;
    // Open gets no password, so the reader must get at the contents from the files alone.
    t.Open(dir.file("Memo.DB"));
    const auto rows = readAll(t);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toString(), "scurt");
    EXPECT_EQ(rows[1][1].toString(), QString(medium));
    EXPECT_TRUE(rows[2][1].isNull());
    EXPECT_EQ(rows[3][1].toString(), QString(big));
}

TEST(ParadoxReader, MissingMemoFileOrNoTableIsAClearError)
{
    TestDir dir;
    WriteMemoTableByHand(dir.file("Memo.DB"), dir.file("Memo.MB"), {QByteArray(50, 'a')});
    QFile::remove(dir.file("Memo.MB"));
    TParadoxTable t;
    t.Open(dir.file("Memo.DB"));
    ASSERT_TRUE(t.Next());
    // The missing memo file stops neither Open nor Next. The error comes only when a value that
    // needs the file is asked for.
    EXPECT_THROW(t.Value(1), EParadoxTable);

    dir.write("Rau.DB", "nu este o tabela Paradox, doar are numele uneia");
    TParadoxTable bad;
    EXPECT_THROW(bad.Open(dir.file("Rau.DB")), EParadoxTable);
}

TEST(SettingsFiles, WindowsCodePageIsReadAndWrittenBackInUtf8)
{
    TestDir dir;
    QStringEncoder cp1250("windows-1250");
    const QString firm = QString::fromUtf8("Şcoala din Braşov, ţară");
    dir.write("BNVDEF.INI", "[Default]\r\nFirma=" + QByteArray(cp1250.encode(firm)) + "\r\n");
    TIniFile ini(dir.file("BNVDEF.INI"));
    EXPECT_EQ(ini.ReadString("Default", "Firma", ""), firm);
    // Writing an unrelated key stores the whole file again, so the firm's name changes to UTF-8
    // although nobody set it.
    ini.WriteString("Default", "Alt", "1");
    EXPECT_TRUE(dir.read("BNVDEF.INI").contains(firm.toUtf8()));
    // A new object reads from the disk, not from what the first one holds in memory.
    EXPECT_EQ(TIniFile(dir.file("BNVDEF.INI")).ReadString("Default", "Firma", ""), firm);
    // The function is told no encoding, so it must recognise from the bytes alone which of the two
    // it was given.
    EXPECT_EQ(DecodeSettingsText(cp1250.encode(QString::fromUtf8("Factură plătită"))), QString::fromUtf8("Factură plătită"));
    EXPECT_EQ(DecodeSettingsText(QString::fromUtf8("Factură").toUtf8()), QString::fromUtf8("Factură"));
}

TEST(SeparatorForm, AnswersForEachWayOfClosing)
{
    struct Case {
        QString typed;
        bool ok;
        QString separator;
    };
    // OK on an empty edit gives one space, while cancelling gives an empty text even if something
    // was typed. A caller can thus tell the two apart by the result alone.
    const Case cases[] = {{" / ", true, " / "}, {"", true, " "}, {" / ", false, ""}};
    for (const Case& c : cases) {
        TSeparatorForm form;
        EXPECT_EQ(form.windowTitle(), "Separare cimpuri din catalog");
        EXPECT_EQ(form.Edit1->maxLength(), 5);
        form.Edit1->setText(c.typed);
        if (c.ok) form.accept();
        else form.reject();
        EXPECT_EQ(form.Separator(), c.separator) << c.typed.toStdString() << c.ok;
    }
}

TEST(CatalogChecks, GroupFieldAndLevel)
{
    TestDir dir;
    // Neither table has rows, so both answers come from the structure. The same file is then
    // written again with the opposite properties, which also shows that no earlier answer is
    // remembered.
    WriteParadoxTable(dir.file("Catalog.DB"), {{"Grupa", 'A', 8}, {"Cod", 'A', 30}}, {}, {1250, 4});
    EXPECT_TRUE(CatalogHasGrupa(dir.path()));
    EXPECT_FALSE(IsCatalogLevel7(dir.path()));
    WriteParadoxTable(dir.file("Catalog.DB"), {{"Cod", 'A', 30}}, {}, {1250, 7});
    EXPECT_FALSE(CatalogHasGrupa(dir.path()));
    EXPECT_TRUE(IsCatalogLevel7(dir.path()));
}
