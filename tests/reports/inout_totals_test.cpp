// The in/out totals of a period, their list and the "InOut.DBF" export read back with shapelib.
#include "frame/report_choices.h"
#include "frame/settings_state.h"
#include "ledger_fixture.h"
#include "platform/db/dbf_file.h"
#include "reports/inout_totals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QWidget>
#include <shapefil.h>

namespace {
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);

// A field as shapelib reports it. The defaulted comparison lets the whole structure be checked as
// one ordered list. The native letter is kept because shapelib gives FTDouble for N and F fields
// alike, so the type alone would not prove an 'N'.
struct DbfField {
    std::string name;
    DBFFieldType type;
    int width, decimals;
    char native;
    bool operator==(const DbfField&) const = default;
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class InOutTotalsTest : public LedgerFixture {
protected:
    // Inside March this gives A/IN 5.5 in, A/OUT 2 out, and B/BOTH 10 in with 4 + 1.25 = 5.25 out
    // over two warehouses. A/OUT also has 99 received in April, so a total that ignores the dates
    // shows up at once. One receipt line and one issue line name an article without a catalog row,
    // which makes two lines to leave out.
    void Moves()
    {
        Article("A", "IN", QString::fromUtf8("Căciulă şi ţesătură ÂÎ"), 1);
        Article("A", "OUT", "Doar iesit", 1);
        Article("B", "BOTH", "Amandoua", 1);
        Receipt(1, QDate(2026, 3, 2));
        InLine(1, "G1", "A", "IN", 5.5, 1);
        InLine(1, "G2", "B", "BOTH", 10, 1);
        InLine(1, "G1", "X", "LIPSA", 3, 1);  // not in the catalog
        Receipt(2, QDate(2026, 4, 2));  // after the period
        InLine(2, "G1", "A", "OUT", 99, 1);
        Issue(3, QDate(2026, 3, 31));
        OutLine(3, "G1", "A", "OUT", 2, 1);
        OutLine(3, "G1", "B", "BOTH", 4, 1);
        OutLine(3, "G2", "B", "BOTH", 1.25, 1);
        OutLine(3, "G2", "X", "LIPSA", 1, 1);  // not in the catalog
    }
    QString Target() const { return QDir(WorkingDir).filePath("InOut.DBF"); }
};

TEST_P(InOutTotalsTest, TotalsPerArticleOverAllWarehouses)
{
    Moves();
    TInOutTotals totals(Db());
    // Build gathers the figures that both the list and the export read, so it has to run before
    // either takes the totals object.
    totals.Build(kFrom, kTo);
    EXPECT_EQ(totals.LeftOut(), 2);
    TRepListaInOutFrm form(totals, kFrom, kTo);
    auto pages = form.Rep.Prepare();
    ASSERT_TRUE(pages) << form.Rep.LastError.toStdString();
    EXPECT_EQ(pages->AllTextsOf("Cod"), (QStringList{"IN", "OUT", "BOTH"}));
    EXPECT_EQ(pages->AllTextsOf("TotalIn"), (QStringList{"5.5", "0", "10"}));
    EXPECT_EQ(pages->AllTextsOf("TotalOut"), (QStringList{"0", "2", "5.25"}));
    EXPECT_EQ(pages->AllTextsOf("Omise"), QStringList{"Linii neincluse (articol lipsa din catalog): 2"});
    EXPECT_EQ(pages->AllTextsOf("Titlu"), QStringList{"Lista intrarilor si iesirilor"});
    EXPECT_EQ(pages->AllTextsOf("Perioada"), QStringList{DateToStr(kFrom) + "-" + DateToStr(kTo)});
}

TEST_P(InOutTotalsTest, ExportReadBackWithTheLibrary)
{
    Moves();
    Article("C", "LUNG", QString(120, QChar(0x103)), 1);  // 120 x "ă"
    Receipt(4, QDate(2026, 3, 3));
    // The largest value a 10-wide field with 4 decimals can hold: five digits, the point and four
    // decimals fill all ten places.
    InLine(4, "G1", "C", "LUNG", 99999.9999, 1);
    TInOutTotals totals(Db());
    totals.Build(kFrom, kTo);
    const TInOutExport e = ExportInOutTotals(totals, PrivateDir, WorkingDir, 1250);
    ASSERT_TRUE(e.Saved) << e.Message.toStdString();
    EXPECT_EQ(e.Message, "Fisier salvat: " + QDir::toNativeSeparators(Target()));
    EXPECT_FALSE(QFile::exists(QDir(PrivateDir).filePath("InOut.DBF")));

    const QByteArray bytes = fileBytes(Target());
    // The fixed part of a DBF header is 32 bytes, so this guard also makes reading byte 29 below
    // valid.
    ASSERT_GT(bytes.size(), 32);
    EXPECT_EQ(quint8(bytes[29]), 0xC8);  // the language driver of CP1250
    DBFHandle h = DBFOpen(QFile::encodeName(Target()).constData(), "rb");
    ASSERT_TRUE(h);
    std::vector<DbfField> fields;
    for (int i = 0; i < DBFGetFieldCount(h); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int w = 0, d = 0;
        const DBFFieldType t = DBFGetFieldInfo(h, i, name, &w, &d);
        fields.push_back({name, t, w, d, DBFGetNativeFieldType(h, i)});
    }
    const std::vector<DbfField> expected = {
        {"Cod_gr", FTString, 8, 0, 'C'},      {"Cod_Art", FTString, 30, 0, 'C'},
        {"Denumire", FTString, 100, 0, 'C'},  {"TotalIn", FTDouble, 10, 4, 'N'},
        {"TotalOut", FTDouble, 10, 4, 'N'},
    };
    EXPECT_EQ(fields, expected);
    ASSERT_EQ(DBFGetRecordCount(h), 4);
    struct Rec { QString g, a; double in, out; };
    const std::vector<Rec> recs = {{"A", "IN", 5.5, 0}, {"A", "OUT", 0, 2}, {"B", "BOTH", 10, 5.25}, {"C", "LUNG", 99999.9999, 0}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(QString::fromLatin1(DBFReadStringAttribute(h, r, 0)), recs[r].g);
        EXPECT_EQ(QString::fromLatin1(DBFReadStringAttribute(h, r, 1)), recs[r].a);
        EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(h, r, 3), recs[r].in) << r;
        EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(h, r, 4), recs[r].out) << r;
    }
    QStringEncoder cp1250("windows-1250");
    // Copied at once, because shapelib returns a pointer into a buffer that the handle reuses at
    // the next read. The raw bytes are compared, so the code page itself is tested.
    const QByteArray name = DBFReadStringAttribute(h, 0, 2);
    EXPECT_EQ(name, QByteArray(cp1250.encode(QString::fromUtf8("Căciulă şi ţesătură ÂÎ"))));
    EXPECT_EQ(QByteArray(DBFReadStringAttribute(h, 3, 2)), QByteArray(100, char(0xE3)));  // cut to 100 bytes
    DBFClose(h);
}

// S and T hold comma-below letters that CP1250 lacks but can show by their cedilla forms; R1 and
// R2 hold an Ω that it cannot show at all. The first kind is converted silently, the second is
// written as ? and counted in Replaced.
TEST_P(InOutTotalsTest, CommaLettersGoAsTheCodePagesCedillaFormsAndOthersAreSaid)
{
    Article("A", "S", QString::fromUtf8("Șurub cap înecat"), 1);
    Article("A", "T", QString::fromUtf8("ţeavă Ţ ț"), 1);
    Article("A", "R1", QString::fromUtf8("Rezistor 10Ω"), 1);
    Article("A", "R2", QString::fromUtf8("Rezistor 20Ω"), 1);
    Receipt(1, QDate(2026, 3, 2));
    for (const char* code : {"S", "T", "R1", "R2"}) InLine(1, "G1", "A", code, 1, 1);
    TInOutTotals totals(Db());
    totals.Build(kFrom, kTo);
    const TInOutExport e = ExportInOutTotals(totals, PrivateDir, WorkingDir, 1250);
    ASSERT_TRUE(e.Saved) << e.Message.toStdString();
    EXPECT_EQ(e.Replaced, 2);
    EXPECT_EQ(e.Message, "Fisier salvat: " + QDir::toNativeSeparators(Target()) +
                             "\r2 valori din campul Denumire au caractere care nu exista in codul de pagina 1250; "
                             "ele au fost scrise ca \"?\".");
    DBFHandle h = DBFOpen(QFile::encodeName(Target()).constData(), "rb");
    ASSERT_TRUE(h);
    QStringDecoder cp1250("windows-1250");
    QStringList names;
    for (int r = 0; r < DBFGetRecordCount(h); ++r) names << cp1250.decode(QByteArray(DBFReadStringAttribute(h, r, 2)));
    DBFClose(h);
    EXPECT_EQ(names, (QStringList{"Rezistor 10?", "Rezistor 20?", QString::fromUtf8("Şurub cap înecat"),
                                  QString::fromUtf8("ţeavă Ţ ţ")}));
    EXPECT_EQ(InOutMsg::Replaced("Cod_Art", 1, 852),
              "O valoare din campul Cod_Art are caractere care nu exista in codul de pagina 852; ele au fost scrise ca \"?\".");
}

TEST_P(InOutTotalsTest, ALinkNamedLikeTheExportIsReplacedNotWrittenThrough)
{
    Moves();
    m_dir->write("altundeva.txt", "someone else's file");
    // The link sits at the very path the export will write. Opening that path for writing would
    // follow it and overwrite altundeva.txt; a file put in place of the link leaves it untouched.
    ASSERT_TRUE(QFile::link(m_dir->file("altundeva.txt"), Target()));
    TInOutTotals totals(Db());
    totals.Build(kFrom, kTo);
    const TInOutExport e = ExportInOutTotals(totals, PrivateDir, WorkingDir, 1250);
    ASSERT_TRUE(e.Saved) << e.Message.toStdString();
    EXPECT_EQ(fileBytes(m_dir->file("altundeva.txt")), "someone else's file");
    EXPECT_FALSE(QFileInfo(Target()).isSymLink());
    EXPECT_GT(fileBytes(Target()).size(), 32);
}

TEST_P(InOutTotalsTest, OverflowRefusedAndTheEarlierFileKept)
{
    Moves();
    TInOutTotals totals(Db());
    totals.Build(kFrom, kTo);
    ASSERT_TRUE(ExportInOutTotals(totals, PrivateDir, WorkingDir, 1250).Saved);
    const QByteArray before = fileBytes(Target());
    struct Case { double qty; bool receipt; const char* field; };
    // Each value needs eleven places where the field has ten: 100000.0000, then 99999.99996, which
    // rounds at four decimals to 100000.0000, then -10000.0000, whose sign takes a place. The
    // articles are picked so that nothing else in March adds to them: A/OUT has no receipts there
    // and A/IN no issues.
    const std::vector<Case> cases = {{100000, true, "TotalIn"}, {99999.99996, false, "TotalOut"}, {-10000, true, "TotalIn"}};
    double contor = 10;
    for (const Case& c : cases) {
        ++contor;
        if (c.receipt) {
            Receipt(contor, QDate(2026, 3, 5));
            InLine(contor, "G1", "A", "OUT", c.qty, 1);
        } else {
            Issue(contor, QDate(2026, 3, 5));
            OutLine(contor, "G1", "A", "IN", c.qty, 1);
        }
        totals.Build(kFrom, kTo);
        const TInOutExport e = ExportInOutTotals(totals, PrivateDir, WorkingDir, 1250);
        EXPECT_FALSE(e.Saved) << c.qty;
        EXPECT_TRUE(e.Message.startsWith("Exportul nu s-a facut")) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.field))) << e.Message.toStdString();
        EXPECT_EQ(fileBytes(Target()), before);
        // Each case must stand alone. If the first case's 100000 stayed, the third would total
        // 100000 - 10000 = 90000 for A/OUT, which fits, and its export would be accepted. Both
        // tables are cleared, so the branch taken above does not matter.
        Db().Exec("DELETE FROM \"Item_in\" WHERE \"Contor\" = ?", {contor});
        Db().Exec("DELETE FROM \"Item_out\" WHERE \"Contor\" = ?", {contor});
    }
}

TEST(DbfText, CutToTheWidthNeverInsideACharacter)
{
    // ă takes two bytes in UTF-8. After 99 letters only one byte is left, so the character is
    // dropped whole and the result is 99 bytes long, not 100.
    EXPECT_EQ(DbfEncode(QString(99, 'a') + QString::fromUtf8("ă"), 65001, 100), QByteArray(99, 'a'));
    EXPECT_EQ(DbfEncode(QString::fromUtf8("aăb"), 65001, 3), QByteArray("a\xc4\x83"));
    EXPECT_EQ(DbfEncode(QString::fromUtf8("ăîş"), 1250, 3), QByteArray("\xe3\xee\xba"));  // fits exactly
    EXPECT_EQ(DbfEncode(QString::fromUtf8("ăîşt"), 1250, 3), QByteArray("\xe3\xee\xba"));
    // ș ț Ș Ț, not in CP1250 or 852, as the cedilla forms they hold; a character neither holds
    // as "?", and said.
    struct Case { const char* text; int codePage, width; QByteArray bytes; bool replaced; };
    // Width is counted after conversion: in aΩbc the ? takes one byte, so a?b fills three and c is
    // cut. In the last row the cut comes before the Ω, so nothing is reported as replaced.
    const std::vector<Case> cases = {
        {"ășțȘȚ", 1250, 10, "\xe3\xba\xfe\xaa\xde", false},
        {"șțȘȚ", 852, 10, "\xad\xee\xb8\xdd", false},
        {"ș", 65001, 10, "\xc8\x99", false},
        {"aΩbc", 1250, 3, "a?b", true},  // missing and too long
        {"abcΩ", 1250, 3, "abc", false},  // the missing one is cut off anyway
    };
    for (const Case& c : cases) {
        bool replaced = false;
        EXPECT_EQ(DbfEncode(QString::fromUtf8(c.text), c.codePage, c.width, &replaced), c.bytes) << c.text << " " << c.codePage;
        EXPECT_EQ(replaced, c.replaced) << c.text;
    }
    EXPECT_THROW(DbfEncode("a", 99999, 3), EDbfError);
    EXPECT_TRUE(DbfFits(99999.9999, 10, 4));
    // The minus sign uses one of the ten places, so the negative limit has one digit fewer before
    // the point than the positive one.
    EXPECT_TRUE(DbfFits(-9999.9999, 10, 4));
    EXPECT_FALSE(DbfFits(-10000, 10, 4));
    EXPECT_FALSE(DbfFits(99999.99996, 10, 4));
}

// Runs the report through its registered run procedure, which is handed no folders here; the two
// global paths must therefore point into the test's own directories while it runs.
class InOutRunTest : public InOutTotalsTest {
protected:
    void SetUp() override
    {
        InOutTotalsTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked again here.
        if (IsSkipped() || HasFatalFailure()) return;
        capture.Start(Settings);
        // The globals are named like the fixture's members, so the :: is what tells them apart.
        // They are saved before being redirected, for TearDown to put back.
        savedWork = ::WorkingDir;
        savedPriv = ::PrivateDir;
        ::WorkingDir = WorkingDir + "/";
        ::PrivateDir = PrivateDir + "/";
    }
    void TearDown() override
    {
        ::WorkingDir = savedWork;
        ::PrivateDir = savedPriv;
        capture.Stop();
        InOutTotalsTest::TearDown();
    }
    QWidget owner;
    PrintCapture capture;
    TScriptedAnswerer answers;
    QString savedWork, savedPriv;
};

TEST_P(InOutRunTest, PrintsThenAsksForTheExport)
{
    Moves();
    QDateTime from(kFrom, QTime(0, 0)), to(kTo, QTime(0, 0));
    TReportChoices c;
    c.FromDate = &from;
    c.ToDate = &to;
    // The export question follows the preview. Answering No still counts as a successful run: the
    // runner returns true and only the file is absent.
    answers.Queue(mrNo);
    EXPECT_TRUE(FindReportRunner("InOutTotals")(&owner, c));
    EXPECT_EQ(capture.previews, 1);
    EXPECT_EQ(answers.Texts(), QStringList{"Doriti export ?"});
    EXPECT_FALSE(QFile::exists(Target()));

    answers.messages.clear();
    answers.Queue(mrYes);
    EXPECT_TRUE(FindReportRunner("InOutTotals")(&owner, c));
    EXPECT_EQ(answers.Texts(), (QStringList{"Doriti export ?", "Fisier salvat: " + QDir::toNativeSeparators(Target())}));
    EXPECT_TRUE(QFile::exists(Target()));
    EXPECT_FALSE(Priv().TableExists("TotalInOut"));
}

// A TEST_P suite runs nothing until it is instantiated, and a derived fixture is a suite of its
// own, so each needs its line.
INSTANTIATE_DB_TEST(InOutTotalsTest);
INSTANTIATE_DB_TEST(InOutRunTest);
