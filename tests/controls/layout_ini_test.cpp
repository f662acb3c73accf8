// Report items placed from a layout file: the positioning rule, the session and where the
// files live.
#include "controls/layout_ini.h"
#include "platform/core/ini_file.h"
#include "platform/report/report.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A4 portrait, bottom margin 10: a page header of 95, a detail band of 5, a page footer of 50.
struct TLayoutReport {
    // Lengths are in millimetres on a 297 mm page. From the page top the header starts at 0, the
    // detail at 95 and the footer at 297 - 50 - 10 = 237; these starts turn a top in a band into
    // the top kept in the file. The report holds the bands, so the pointers are good only as long
    // as rep.
    TLayoutReport()
    {
        rep.Page.BottomMargin = 10;
        header = rep.AddBand(rbPageHeader, 95);
        detail = rep.AddBand(rbDetail, 5);
        footer = rep.AddBand(rbPageFooter, 50);
    }
    TQuickRep rep;
    TQRBand* header;
    TQRBand* detail;
    TQRBand* footer;
};

class LayoutIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offsets are global and one test sets them; a leftover would shift the items of the
        // next.
        LayoutOffsetX = LayoutOffsetY = 0;
        ASSERT_TRUE(OpenLayoutIni(dir.file("Factura.INI")));
    }
    void TearDown() override { CloseLayoutIni(); }
    TIniFile& Ini() { return *LayoutIni(); }
    TestDir dir;
};

}  // namespace

TEST_F(LayoutIniTest, ANewFileStartsWithTheCommentLineAndTakesTheDesignInWholeMillimetres)
{
    TLayoutReport r;
    auto* a = AddIniLabel(r.detail, "Pret", "Pozitie factura", 12.5, 1.4, 20.6, 4.5);
    auto* b = AddIniLabel(r.header, "Numar", "Antet factura", 13.5, 20, 30, 4.5);
    // Fills in the keys the file lacks, then places the items from them. For Pret, 12.5 goes to
    // 12, 95 + 1.4 = 96.4 goes to 96 and comes back as 96 - 95 = 1, and 20.6 goes to 21; Numar's
    // left goes from 13.5 to 14.
    ApplyLayoutIni(r.rep);
    // The file received the design in whole millimetres, and the items print where it says.
    EXPECT_DOUBLE_EQ(a->Left, 12);
    EXPECT_DOUBLE_EQ(a->Top, 1);
    EXPECT_DOUBLE_EQ(a->Width, 21);
    EXPECT_DOUBLE_EQ(b->Left, 14);
    EXPECT_TRUE(dir.read("Factura.INI").startsWith(QByteArray(kLayoutIniComment) + "\r\n"));
    TIniFile file(dir.file("Factura.INI"));
    // Halves to even; tops from the top of the page (below the 95 mm header).
    EXPECT_EQ(file.ReadInteger("Pozitie factura", "Pret_stinga", 0), 12);
    EXPECT_EQ(file.ReadInteger("Pozitie factura", "Pret_sus", 0), 96);
    EXPECT_EQ(file.ReadInteger("Pozitie factura", "Pret_ext", 0), 21);
    EXPECT_EQ(file.ReadInteger("Antet factura", "Numar_stinga", 0), 14);
    EXPECT_EQ(file.ReadInteger("Antet factura", "Numar_sus", 0), 20);

    // The next print, of the same design, prints every item where the first one did.
    TLayoutReport again;
    auto* a2 = AddIniLabel(again.detail, "Pret", "Pozitie factura", 12.5, 1.4, 20.6, 4.5);
    auto* b2 = AddIniLabel(again.header, "Numar", "Antet factura", 13.5, 20, 30, 4.5);
    ApplyLayoutIni(again.rep);
    for (auto [first, second] : {std::pair{a, a2}, std::pair{b, b2}}) {
        EXPECT_DOUBLE_EQ(second->Left, first->Left);
        EXPECT_DOUBLE_EQ(second->Top, first->Top);
        EXPECT_DOUBLE_EQ(second->Width, first->Width);
    }
}

// One row of the rule's table: what the file holds beforehand, the design, the place expected in
// the band, and the file afterwards. With alignRight the file's horizontal value is the right
// edge, while left and designLeft remain left edges.
struct PlaceCase {
    const char* what;
    TQRBandType band;
    bool alignRight;
    const char* inaltime;  // "Inaltime" of the section, nullptr: missing
    const char* fileLeftText;  // the file's values, nullptr: missing
    const char* fileTopText;
    const char* fileWidthText;
    double designLeft, designTop, designWidth;
    // expected
    double left, top, width;
    int fileLeft, fileTop, fileWidth;  // the file afterwards
    double bandHeight;
};

TEST_F(LayoutIniTest, PositioningRuleOnATableOfElements)
{
    // File tops count from the page top, so a detail top of 100 prints at 100 - 95 = 5, and one of
    // 90 stops at 0 with the file unchanged. A right edge of 180 less the width 30 gives a left of
    // 150. A footer of 40 starts at 297 - 40 - 10 = 247, so 250 prints at 3; with the band's own
    // 50 it starts at 237, and the design's 5 is written as 242. The negative footer top is the
    // one file value replaced, by 237.
    const PlaceCase cases[] = {
        {"header: the file's values", rbPageHeader, false, nullptr, "40", "22", "60", 1, 2, 3, 40, 22, 60, 40, 22, 60, 95},
        {"detail: tops from the page top", rbDetail, false, nullptr, "150", "100", "25", 1, 0, 3, 150, 5, 25, 150, 100, 25, 5},
        {"detail: a top above the band prints at the band's top", rbDetail, false, nullptr, "10", "90", "25", 1, 0, 3, 10, 0, 25, 10, 90, 25, 5},
        {"right anchored: the file holds the right edge", rbDetail, true, nullptr, "180", "95", "30", 0, 0, 30, 150, 0, 30, 180, 95, 30, 5},
        {"right anchored, missing: the right edge is written", rbDetail, true, nullptr, nullptr, nullptr, nullptr, 150, 1, 30, 150, 1, 30, 180, 96, 30, 5},
        {"footer with its height: band top at 297 - 40 - 10", rbPageFooter, false, "40", "145", "250", "26", 0, 0, 20, 145, 3, 26, 145, 250, 26, 40},
        {"footer without its height: the band's own height", rbPageFooter, false, nullptr, nullptr, nullptr, nullptr, 145, 5, 26, 145, 5, 26, 145, 242, 26, 50},
        {"footer: a legacy negative top stays at the band's top and is rewritten", rbPageFooter, false, "50", "145", "-32475", "26", 0, 7, 20, 145, 0, 26, 145, 237, 26, 50},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own section, so all can share one file without reading another's keys.
        const QString s = QString("S") + c.what;
        if (c.inaltime) Ini().WriteString(s, "Inaltime", c.inaltime);
        if (c.fileLeftText) Ini().WriteString(s, c.alignRight ? "X_dreapta" : "X_stinga", c.fileLeftText);
        if (c.fileTopText) Ini().WriteString(s, "X_sus", c.fileTopText);
        if (c.fileWidthText) Ini().WriteString(s, "X_ext", c.fileWidthText);
        TLayoutReport r;
        TQRBand* band = c.band == rbPageHeader ? r.header : c.band == rbDetail ? r.detail : r.footer;
        auto* item = AddIniLabel(band, "Y", s, c.designLeft, c.designTop, c.designWidth, 4.5);
        item->Ini.AlignRight = c.alignRight;
        // The item is named Y but its keys begin with X, which shows that the topics set here are
        // used and not ones made from the name.
        SetIniTopics(item, c.alignRight ? "X_dreapta" : "X_stinga", "X_sus", "X_ext");
        ApplyLayoutIni(r.rep);
        EXPECT_DOUBLE_EQ(item->Left, c.left);
        EXPECT_DOUBLE_EQ(item->Top, c.top);
        EXPECT_DOUBLE_EQ(item->Width, c.width);
        EXPECT_DOUBLE_EQ(band->Height, c.bandHeight);
        TIniFile file(dir.file("Factura.INI"));
        EXPECT_EQ(file.ReadInteger(s, c.alignRight ? "X_dreapta" : "X_stinga", -1), c.fileLeft);
        EXPECT_EQ(file.ReadInteger(s, "X_sus", -1), c.fileTop);
        EXPECT_EQ(file.ReadInteger(s, "X_ext", -1), c.fileWidth);
        // A second run gives the same places (every print runs the rule again).
        ApplyLayoutIni(r.rep);
        EXPECT_DOUBLE_EQ(item->Left, c.left);
        EXPECT_DOUBLE_EQ(item->Top, c.top);
    }
}

TEST_F(LayoutIniTest, OffsetsEmptyTopicsAndKinds)
{
    Ini().WriteInteger("S", "E_stinga", 30);
    Ini().WriteInteger("S", "E_sus", 100);
    TLayoutReport r;
    LayoutOffsetX = 2;
    LayoutOffsetY = 3;
    auto* e = AddIniExpr(r.detail, "E", "S", "COUNT", 0, 0, 8, 4.5);
    auto* c = AddIniDBCalc(r.detail, "C", "S", "COUNT", 7, 1, 8, 4.5);
    SetIniTopics(c, "", "", "");
    // E prints at 30 + 2 = 32 across and 100 - 95 + 3 = 8 down: the offsets are added to the place
    // the file gives.
    ApplyLayoutIni(r.rep);
    EXPECT_DOUBLE_EQ(e->Left, 32);
    EXPECT_DOUBLE_EQ(e->Top, 8);
    // No topics: nothing read, nothing written, nothing moved.
    EXPECT_DOUBLE_EQ(c->Left, 7);
    EXPECT_DOUBLE_EQ(c->Top, 1);
    EXPECT_EQ(IniItemsOf(r.rep).size(), 2u);
    EXPECT_FALSE(TIniFile(dir.file("Factura.INI")).ValueExists("S", "_ext"));
}

TEST(LayoutIniTopics, DefaultsFromTheNameKeepWhatTheFormSet)
{
    TQRIniPlacement p;
    p.DefaultTopics("Pret");
    EXPECT_EQ(p.IniLeftTopic, "Pret_stinga");
    EXPECT_EQ(p.IniTopTopic, "Pret_sus");
    EXPECT_EQ(p.IniWidthTopic, "Pret_ext");
    TQRIniPlacement r;
    // Set before DefaultTopics, which looks at it to choose between _dreapta and _stinga. A topic
    // that is only an ending, such as _sus, gets the name put in front; a full one is kept, and an
    // empty one is made from name and ending.
    r.AlignRight = true;
    r.IniTopTopic = "_sus";
    r.IniWidthTopic = "Data_latime";
    r.DefaultTopics("Data");
    EXPECT_EQ(r.IniLeftTopic, "Data_dreapta");
    EXPECT_EQ(r.IniTopTopic, "Data_sus");
    EXPECT_EQ(r.IniWidthTopic, "Data_latime");
}

TEST(LayoutIniLabel, LinesPrintInsteadOfTheCaption)
{
    TQuickRep rep;
    auto* band = rep.AddBand(rbTitle, 20);
    auto* l = AddIniLabel(band, "L", "S", 0, 0, 50, 4.5);
    l->Caption = "titlu";
    auto* m = AddIniLabel(band, "M", "S", 0, 5, 50, 10);
    m->Caption = "titlu";
    // With Lines filled, Caption is passed over and the lines are joined by a line break, in a box
    // 10 high where a single line has 4.5.
    m->Lines = QStringList{"unu", "doi"};
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->TextOf(0, "L"), "titlu");
    EXPECT_EQ(pages->TextOf(0, "M"), "unu\ndoi");
}

TEST(LayoutIniSession, NoSessionLeavesTheDesign)
{
    CloseLayoutIni();
    TLayoutReport r;
    auto* a = AddIniLabel(r.detail, "A", "S", 5, 1, 20, 4.5);
    ApplyLayoutIni(r.rep);
    EXPECT_DOUBLE_EQ(a->Left, 5);
    // Without a session a read hands back the default given, here 7, and a write reports false.
    EXPECT_EQ(ReadLayoutInteger("S", "A_stinga", 7), 7);
    EXPECT_FALSE(WriteLayoutInteger("S", "A_stinga", 1));
}

TEST(LayoutIniSession, AnUnwritableFolderIsReportedAndTheDesignStillPrints)
{
    TestDir dir;
    // A file where the folder should be: nothing can be created under it, whoever runs.
    dir.write("BNV_PRIV", "not a folder");
    QString error;
    // A path comes back even when the folder cannot be made, with the reason in error; opening it
    // then fails and sets LayoutWriteError.
    const QString path = LayoutFilePath(dir.file("BNV_PRIV"), QString(), "Factura.INI", &error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(OpenLayoutIni(path));
    EXPECT_TRUE(LayoutWriteError().startsWith("Fisierul de pozitionare")) << LayoutWriteError().toStdString();
    TLayoutReport r;
    auto* a = AddIniLabel(r.detail, "A", "S", 5, 1, 20, 4.5);
    ApplyLayoutIni(r.rep);
    EXPECT_DOUBLE_EQ(a->Left, 5);
    EXPECT_FALSE(LayoutWriteError().isEmpty());
    CloseLayoutIni();
}

TEST(LayoutIniSession, AFailedWriteIsKeptForTheMessage)
{
    TestDir dir;
    ASSERT_TRUE(OpenLayoutIni(dir.file("Aviz.INI")));
    EXPECT_TRUE(LayoutWriteError().isEmpty());
    EXPECT_TRUE(WriteLayoutInteger("Margini", "Sus", 12));
    // The folder goes away under the open file: the next write fails and says so.
    QFile::remove(dir.file("Aviz.INI"));
    QDir(dir.path()).removeRecursively();
    // The write is reported as failed at once, so a value is put to disk by the call itself and
    // not held until closing.
    EXPECT_FALSE(WriteLayoutInteger("Margini", "Jos", 12));
    EXPECT_TRUE(LayoutWriteError().contains("Aviz.INI"));
    CloseLayoutIni();
}

TEST(LayoutIniFiles, ThePrivateCopyIsSeededFromTheProgramFolderWithoutRegardToCase)
{
    TestDir dir;
    dir.write("prog/AViz.INI", "[Margini]\r\nSus=15\r\n");
    QString error;
    // The file beside the program is spelt AViz.INI, so on a file system that minds case a plain
    // open of Aviz.INI would miss it.
    const QString path = LayoutFilePath(dir.file("priv"), dir.file("prog"), "Aviz.INI", &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(path.startsWith(dir.file("priv")));
    EXPECT_EQ(TIniFile(path).ReadInteger("Margini", "Sus", 0), 15);
    // Once there, the private copy is the one used, whatever the case it is asked in.
    TIniFile(path).WriteInteger("Margini", "Sus", 20);
    // The private copy now says 20 and the program's file still 15, so the value tells which one
    // was used. The path returned has the existing file's spelling, not the one asked for.
    const QString again = LayoutFilePath(dir.file("priv"), dir.file("prog"), "AVIZ.ini", &error);
    EXPECT_EQ(again, path);
    EXPECT_EQ(TIniFile(again).ReadInteger("Margini", "Sus", 0), 20);
    // Nothing beside the program: a new file in the private folder.
    const QString fresh = LayoutFilePath(dir.file("priv"), dir.file("prog"), "Factura.INI", &error);
    EXPECT_EQ(fresh, dir.file("priv/Factura.INI"));
    EXPECT_TRUE(error.isEmpty());
}
