// Grid layout files: round trips, damaged files and the per-object failure rules.
#include <QDir>
#include <QFileInfo>
#include "controls/db_grid.h"
#include "controls/grid_layout.h"
#include "platform/core/messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

namespace {

// The designed layout of a window: three columns.
void Design(TDBGridColumns& c)
{
    // Clearing first lets the tests call this on a changed layout to get back to the designed one.
    c.Clear();
    for (const char* f : {"Cod", "Denumire", "Pret"})
        c.Add().FieldName = f;
}

// What a user makes of it: moved, resized, retitled, one hidden, a pick list.
void Customise(TDBGridColumns& c)
{
    // The move turns Cod, Denumire, Pret into Pret, Cod, Denumire, and the indexes below count in
    // the new order: Pret gets the width, Cod the caption, and Denumire is hidden. Each call also
    // adds one UM column.
    c.Move(2, 0);
    c[0].Width = 77;
    c[1].Title.SetCaption("Cod articol");
    c[2].SetVisible(false);
    c[2].PickList() << "buc" << "kg";
    c.Add().FieldName = "UM";
}

// The tests compare whole layouts through their stream form, so a difference in any stored
// property counts.
QByteArray Bytes(const TDBGridColumns& c)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    c.SaveToStream(b);
    return b.data();
}

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void WriteAll(const QString& file, const QByteArray& data)
{
    QFile f(file);
    // A failed ASSERT leaves this helper but not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Stands for an object whose stored class name does not match the one expected at loading. Its
// stream content is a few bytes that no column collection wrote.
class OtherPersistent : public TPersistent {
public:
    QString ClassName() const override { return "TOldThing"; }
    void SaveToStream(QIODevice& d) const override { d.write("old"); }
    void LoadFromStream(QIODevice&) override {}
};

// The designed copies stay untouched as the reference for comparison. pg and pa work on groups and
// articles themselves, so a load through them changes those collections, which must therefore be
// declared first.
class GridLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Design(groups);
        Design(articles);
        Design(designedGroups);
        Design(designedArticles);
        file = dir.path() + "/catlook.cfg";
    }
    TestDir dir;
    QString file;
    TScriptedAnswerer answers;
    TDBGridColumns groups, articles, designedGroups, designedArticles;
    TColumnsPersistent pg{groups}, pa{articles};
};

}  // namespace

TEST_F(GridLayoutTest, FirstOpeningCreatesTheFileAndALayoutLoadsBackExactly)
{
    {
        TLayoutFile layout(file, {&pg, &pa});
        EXPECT_TRUE(QFile::exists(file));
        // Creating the file does not count as loading: false here means that the designed columns
        // are still in use.
        EXPECT_FALSE(layout.Loaded());
        EXPECT_EQ(Bytes(articles), Bytes(designedArticles));
        Customise(articles);
        groups[0].Width = 40;
        EXPECT_TRUE(layout.Save());
    }
    const QByteArray savedArticles = Bytes(articles), savedGroups = Bytes(groups);
    // Resetting both collections ensures that the customised state found below can come only from
    // the file.
    Design(groups);
    Design(articles);
    {
        TLayoutFile layout(file, {&pg, &pa});
        EXPECT_TRUE(layout.Loaded());
    }
    EXPECT_EQ(Bytes(articles), savedArticles);
    EXPECT_EQ(Bytes(groups), savedGroups);
    ASSERT_EQ(articles.Count(), 4);
    EXPECT_EQ(articles[0].FieldName, "Pret");
    EXPECT_EQ(articles[0].Width, 77);
    EXPECT_EQ(articles[1].Title.Caption(), "Cod articol");
    EXPECT_FALSE(articles[2].Visible());
    EXPECT_EQ(articles[2].PickList(), (QStringList{"buc", "kg"}));
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(GridLayoutTest, DamagedOrForeignFilesKeepTheDesignedLayoutSilently)
{
    Customise(articles);
    groups[0].Width = 40;
    {
        TLayoutFile layout(file, {&pg, &pa});
        ASSERT_TRUE(layout.Save());
    }
    const QByteArray whole = ReadAll(file);
    const QByteArray customGroups = Bytes(groups);
    struct Case {
        const char* what;
        QByteArray data;
        bool groupsLoaded;  // the first object was whole before the damage
    } cases[] = {
        {"empty", QByteArray(), false},
        {"cut in the first object", whole.left(20), false},
        {"cut in the second object", whole.left(whole.size() - 10), true},
        {"foreign text", QByteArray("[Options]\nStartDate=1.1.2026\n"), false},
        {"zeros", QByteArray(300, '\0'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(file, c.data);
        Design(groups);
        Design(articles);
        TLayoutFile layout(file, {&pg, &pa});
        EXPECT_FALSE(layout.Loaded());
        EXPECT_EQ(Bytes(articles), Bytes(designedArticles));
        // Objects are read in order and each one stands or falls alone. With the cut in the second
        // object, groups keep their stored width of 40 while articles stay as designed, and
        // Loaded() is still false.
        EXPECT_EQ(Bytes(groups), c.groupsLoaded ? customGroups : Bytes(designedGroups));
        EXPECT_TRUE(answers.messages.empty());
    }
    // The damaged file is simply written over at close.
    {
        Design(articles);
        Customise(articles);
        TLayoutFile layout(file, {&pg, &pa});
        // The failed load leaves the four customised columns alone, so this second call makes
        // five, the count expected after reloading.
        Customise(articles);
        ASSERT_TRUE(layout.Save());
    }
    Design(articles);
    TLayoutFile again(file, {&pg, &pa});
    EXPECT_TRUE(again.Loaded());
    EXPECT_EQ(articles.Count(), 5);
}

TEST_F(GridLayoutTest, ShorterLayoutOverALongerOneLoadsCleanly)
{
    for (int i = 0; i < 20; ++i)
        articles.Add().FieldName = QString("Extra%1").arg(i);
    {
        TLayoutFile layout(file, {&pg, &pa});
        ASSERT_TRUE(layout.Save());
    }
    const qint64 longSize = QFile(file).size();
    Design(articles);
    articles[1].Width = 99;
    {
        TLayoutFile layout(file, {&pg, &pa});  // loads the long one
        // Opening the file has just brought back the 23 stored columns, so the short layout must
        // be set up again before saving.
        Design(articles);
        articles[1].Width = 99;
        ASSERT_TRUE(layout.Save());
    }
    // The file is written whole beside the old one and takes its place: no old bytes stay.
    EXPECT_LT(QFile(file).size(), longSize);
    // Catches leftovers whose names continue the layout file's own name.
    EXPECT_TRUE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files).filter(".cfg.").isEmpty());
    Design(articles);
    TLayoutFile layout(file, {&pg, &pa});
    EXPECT_TRUE(layout.Loaded());
    EXPECT_EQ(articles.Count(), 3);
    EXPECT_EQ(articles[1].Width, 99);
}

TEST_F(GridLayoutTest, UnknownStoredClassIsReportedOncePerObjectAndSkipped)
{
    OtherPersistent old;
    Customise(articles);
    {
        TCustomFileStraam s(file);
        // The file holds TOldThing where the load below expects the group columns, followed by a
        // valid article layout.
        ASSERT_TRUE(SaveObjects(s, {&old, &pa}));
    }
    Design(articles);
    TCustomFileStraam s(file);
    // The result is true although the first object could not be used; that failure shows only in
    // the message and in the unchanged groups.
    EXPECT_TRUE(LoadObjects(s, {&pg, &pa}));
    EXPECT_EQ(answers.Texts(), QStringList{InitSettingsFailed});
    EXPECT_EQ(Bytes(groups), Bytes(designedGroups));
    EXPECT_EQ(articles.Count(), 4);  // the next object was still read
}

TEST_F(GridLayoutTest, ColumnStreamFiles)
{
    const QString f = dir.path() + "/acitari.cfg";
    EXPECT_FALSE(LoadColumnLayout(articles, f));  // no file: designed layout
    Customise(articles);
    ASSERT_TRUE(SaveColumnLayout(articles, f));
    const QByteArray saved = Bytes(articles);
    Design(articles);
    ASSERT_TRUE(LoadColumnLayout(articles, f));
    EXPECT_EQ(Bytes(articles), saved);
    // The inner call reads the whole file before WriteAll truncates it, so the first 15 bytes
    // survive as a damaged layout.
    WriteAll(f, ReadAll(f).left(15));
    Design(articles);
    EXPECT_FALSE(LoadColumnLayout(articles, f));
    // A read that breaks off midway must not leave the columns half changed.
    EXPECT_EQ(Bytes(articles), Bytes(designedArticles));
    // The collection's own LoadFromFile reports the failure to its caller.
    EXPECT_THROW(articles.LoadFromFile(f), std::exception);
    EXPECT_TRUE(answers.messages.empty());
}
