// The banded report engine, run headlessly: the rendered pages are checked as data.
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/report/report.h"
#include "platform/report/report_preview.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Lets gtest show a QString as readable text in failure messages. It is found by
// argument-dependent lookup, so it must stand in QString's own namespace, the global one, and not
// in the anonymous namespace below.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Reads a formatted amount back as a number. The thousand separator has to go first: with '.' for
// thousands and ',' for decimals, 1.234,50 becomes 1234,50 and then 1234.50. In the other order
// the new decimal point would be removed as well.
double num(const QString& s)
{
    QString t = s;
    t.remove(FormatSettings().ThousandSeparator);
    t.replace(FormatSettings().DecimalSeparator, '.');
    return t.toDouble();
}

// Stock rows: warehouse, group, article, value.
std::unique_ptr<TMemoryDataSource> stockRows(int perGroup, const QStringList& warehouses = {"G1", "G2"},
                                             const QStringList& groups = {"A", "B"})
{
    // The source's name is the prefix that expressions and groups use, as in Q.Gest.
    auto ds = std::make_unique<TMemoryDataSource>("Q", QStringList{"Gest", "Grupa", "Art", "Valoare"});
    // The counter runs on across groups, so the values are 1 to N and their sum is N(N+1)/2; three
    // rows per group give 1 to 12 and 78. Rows come out sorted by warehouse and then group, so
    // every group is one unbroken stretch.
    int n = 0;
    for (const QString& w : warehouses)
        for (const QString& g : groups)
            for (int i = 0; i < perGroup; ++i)
                ds->Append({w, g, QStringLiteral("%1-%2-%3").arg(w, g).arg(i), double(++n)});
    return ds;
}

// A stock report with two nested groups and totals at four levels, shared by many tests. It owns
// its rows, and ds is declared before rep so that it is destroyed after the report that points to
// it.
struct StockReport {
    std::unique_ptr<TMemoryDataSource> ds;
    TQuickRep rep;
    TQRGroup* byGest = nullptr;
    TQRGroup* byGroup = nullptr;

    explicit StockReport(int perGroup)
    {
        ds = stockRows(perGroup);
        rep.DataSet = ds.get();
        rep.Now = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
        rep.AddBand(rbPageHeader, 10)->AddLabel("Head", "Situatia stocurilor", 0, 0, 100, 5);
        rep.AddBand(rbColumnHeader, 6)->AddLabel("ColArt", "Articol", 0, 0, 30, 5);
        // The group added first is the outer one: the warehouse encloses the article groups added
        // below it.
        byGest = rep.AddGroup("Q.Gest", 6, 6);
        byGest->Header->AddDBText("GestName", ds.get(), "Gest", 0, 0, 30, 5);
        auto* ft = byGest->Footer->AddExpr("GestTotal", "SUM(Valoare)", 100, 0, 30, 5, "#,##0.00");
        // Without the reset the second warehouse would print 78.00, the running sum, instead of
        // its own 57.00.
        ft->ResetAfterPrint = true;
        byGroup = rep.AddGroup("Q.Grupa", 6, 6);
        byGroup->Header->AddDBText("GroupName", ds.get(), "Grupa", 0, 0, 30, 5);
        auto* gt = byGroup->Footer->AddExpr("GroupTotal", "SUM(Q.Valoare)", 100, 0, 30, 5, "#,##0.00");
        gt->ResetAfterPrint = true;
        byGroup->Footer->AddDBText("GroupFooterName", ds.get(), "Grupa", 0, 0, 30, 5);
        auto* d = rep.AddBand(rbDetail, 5);
        d->AddDBText("Art", ds.get(), "Art", 0, 0, 40, 5);
        d->AddDBText("Val", ds.get(), "Valoare", 100, 0, 30, 5, "#,##0.00");
        // This count has no reset, so it numbers the rows through the whole report and not within
        // a group.
        d->AddExpr("Nr", "COUNT", 45, 0, 10, 5);
        rep.AddBand(rbSummary, 6)->AddExpr("Grand", "SUM(Valoare)", 100, 0, 30, 5, "#,##0.00");
        auto* pf = rep.AddBand(rbPageFooter, 8);
        auto* pt = pf->AddExpr("PageTotal", "SUM(Valoare)", 100, 0, 30, 5, "#,##0.00");
        // Resetting each time the footer prints turns a running sum into the sum of the rows on
        // that page.
        pt->ResetAfterPrint = true;
        auto* px = pf->AddSysData("PageXY", qrsPageNumberOfCount, 0, 0, 40, 5);
        // %1 takes the page number and %2 the page count, which is known only when the run has
        // ended.
        px->Format = "Pagina %1 din %2";
    }
};


}  // namespace

TEST(Report, GroupTotalsNestedAndGrandTotal)
{
    StockReport r(3);  // values 1..12: G1/A 1..3, G1/B 4..6, G2/A 7..9, G2/B 10..12
    auto pages = r.rep.Prepare();
    ASSERT_TRUE(pages) << r.rep.LastError.toStdString();
    ASSERT_EQ(pages->PageCount(), 1);
    EXPECT_EQ(pages->AllTextsOf("GroupTotal"), (QStringList{"6.00", "15.00", "24.00", "33.00"}));
    EXPECT_EQ(pages->AllTextsOf("GestTotal"), (QStringList{"21.00", "57.00"}));
    EXPECT_EQ(pages->AllTextsOf("Grand"), QStringList{"78.00"});
    // the footer shows the group that ended, not the record that follows it
    EXPECT_EQ(pages->AllTextsOf("GroupFooterName"), (QStringList{"A", "B", "A", "B"}));
    EXPECT_EQ(pages->AllTextsOf("GestName"), (QStringList{"G1", "G2"}));
    EXPECT_EQ(pages->AllTextsOf("GroupName").size(), 4);
    // a running count on the detail band
    EXPECT_EQ(pages->AllTextsOf("Nr").first(), "1");
    EXPECT_EQ(pages->AllTextsOf("Nr").last(), "12");
    // the group footers come in order: inner footer above the outer one
    const auto inner = pages->ItemsOf(0, "GroupTotal");
    // Index 1 of the inner footers is group B of G1 and index 2 is group A of G2, so the G1 footer
    // has to lie between them.
    const auto outer = pages->ItemsOf(0, "GestTotal");
    EXPECT_LT(inner[1]->rect.top(), outer[0]->rect.top());
    EXPECT_GT(inner[2]->rect.top(), outer[0]->rect.top());
}

// A long report keeps its first pages in memory and reads later ones back from a file:
// every page, the page count patched in at the end included, reads and draws the same.
TEST(Report, PagesKeptOnDiskReadBackAsRendered)
{
    // The number of kept pages is a static setting shared by all reports, so it goes back to 0
    // before returning and later tests do not inherit it.
    auto run = [](int kept) {
        TQRPages::SetPagesKeptInMemory(kept);
        StockReport r(60);
        auto pages = r.rep.Prepare();
        TQRPages::SetPagesKeptInMemory(0);
        return pages;
    };
    const auto inMemory = run(100000);
    const auto onDisk = run(2);
    ASSERT_TRUE(inMemory && onDisk);
    // With two pages kept and the last one unfinished, five pages are the least that put two on
    // disk.
    ASSERT_GE(inMemory->PageCount(), 5);
    EXPECT_EQ(inMemory->PagesOnDisk(), 0);
    EXPECT_EQ(onDisk->PagesOnDisk(), onDisk->PageCount() - 3);  // two kept, the last one unfinished
    ASSERT_EQ(onDisk->PageCount(), inMemory->PageCount());
    // Draws at one pixel per millimetre, so an A4 page is 210 x 297 pixels; comparing whole images
    // also catches differences in the fields not compared one by one below.
    auto draw = [](const TQRPages& pages, int p) {
        QImage img(210, 297, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        DrawReportPage(painter, pages, p, 1.0);
        return img;
    };
    // backwards, so pages are read out of order and the read cache turns over
    for (int p = inMemory->PageCount() - 1; p >= 0; --p) {
        const TQRPage& a = inMemory->Page(p);
        const TQRPage& b = onDisk->Page(p);
        EXPECT_EQ(b.Number, p + 1);
        ASSERT_EQ(a.Items.size(), b.Items.size()) << p;
        for (size_t i = 0; i < a.Items.size(); ++i) {
            EXPECT_EQ(a.Items[i].text, b.Items[i].text) << p << ' ' << i;
            EXPECT_EQ(QRectF(a.Items[i].rect), QRectF(b.Items[i].rect));
            EXPECT_EQ(a.Items[i].font, b.Items[i].font);
            EXPECT_EQ(a.Items[i].source, b.Items[i].source);
        }
        // The page count is filled in after the earlier pages have gone to the file, so this shows
        // that pages read back carry it too.
        EXPECT_EQ(onDisk->TextOf(p, "PageXY"),
                  QStringLiteral("Pagina %1 din %2").arg(p + 1).arg(onDisk->PageCount()));
        EXPECT_EQ(draw(*inMemory, p), draw(*onDisk, p)) << p;
    }
    EXPECT_EQ(onDisk->AllTextsOf("Grand"), inMemory->AllTextsOf("Grand"));
}

TEST(Report, PageBreaksRepeatHeadersAndPageTotalsAddUp)
{
    // The rows alone take 800 mm, against 297 mm for a whole sheet. Their values run from 1 to
    // 160.
    StockReport r(40);  // 160 detail rows of 5 mm: several A4 pages
    auto pages = r.rep.Prepare();
    ASSERT_TRUE(pages);
    ASSERT_GE(pages->PageCount(), 3);
    // Top edge of the page footer: the sheet height less the bottom margin and the 8 mm band.
    const double footerTop = 297 - r.rep.Page.BottomMargin - 8;
    double pageTotals = 0;
    for (int p = 0; p < pages->PageCount(); ++p) {
        EXPECT_EQ(pages->TextOf(p, "Head"), "Situatia stocurilor") << p;
        EXPECT_EQ(pages->TextOf(p, "ColArt"), "Articol") << p;
        EXPECT_EQ(pages->TextOf(p, "PageXY"), QStringLiteral("Pagina %1 din %2").arg(p + 1).arg(pages->PageCount()));
        // nothing of the body runs into the page footer
        for (const auto& it : pages->Page(p).Items) {
            if (pages->SourceName(it) == "Art") {
                EXPECT_LE(it.rect.bottom(), footerTop + 1e-6);
            }
        }
        // the page total is the sum of the values printed on that page
        double onPage = 0;
        for (const auto* it : pages->ItemsOf(p, "Val"))
            onPage += num(it->text);
        // A row moved to the next page must be counted there and not on the page it did not fit;
        // adding up the printed texts shows which page really got it.
        EXPECT_DOUBLE_EQ(num(pages->TextOf(p, "PageTotal")), onPage) << p;
        pageTotals += num(pages->TextOf(p, "PageTotal"));
    }
    // 1 + 2 + ... + 160 = 12880: no row is lost or counted twice at a page break.
    EXPECT_DOUBLE_EQ(pageTotals, 160.0 * 161 / 2);
    EXPECT_DOUBLE_EQ(num(pages->AllTextsOf("Grand").value(0)), 160.0 * 161 / 2);
    EXPECT_EQ(pages->AllTextsOf("Nr").size(), 160);
}

TEST(Report, GroupFooterHiddenByConditionStillRestartsItsTotal)
{
    // An article footer printed only when the article has several prices.
    TMemoryDataSource ds("Q", {"Art", "Pret", "Val"});
    // A has two rows that sum to 30, B has one row of 5, and C has two that sum to 3. If B's
    // hidden footer kept its sum, C would print 8.00.
    ds.Append({"A", 1.0, 10.0});
    ds.Append({"A", 2.0, 20.0});
    ds.Append({"B", 3.0, 5.0});
    ds.Append({"C", 1.0, 1.0});
    ds.Append({"C", 4.0, 2.0});
    TQuickRep rep;
    rep.DataSet = &ds;
    auto* g = rep.AddGroup("Art", 0, 5);
    auto* count = g->Footer->AddExpr("Count", "COUNT", 0, 0, 10, 5);
    count->ResetAfterPrint = true;
    count->Enabled = false;  // counted, not printed
    auto* total = g->Footer->AddExpr("ArtTotal", "SUM(Val)", 50, 0, 30, 5, "0.00");
    total->ResetAfterPrint = true;
    // The hook runs before the footer's totals restart, so count still holds the number of rows in
    // the group that just ended. Setting print to false drops the whole band.
    g->Footer->BeforePrint = [count](TQRBand&, bool& print) { print = count->Value().toDouble() > 1; };
    rep.AddBand(rbDetail, 5)->AddDBText("Val", &ds, "Val", 50, 0, 30, 5);
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages);
    // B's footer is left out; C's total does not carry B's value
    EXPECT_EQ(pages->AllTextsOf("ArtTotal"), (QStringList{"30.00", "3.00"}));
}

TEST(Report, StretchedMemoPushesTheNextBandDown)
{
    TQuickRep rep;
    auto* title = rep.AddBand(rbTitle, 10);
    QStringList lines;
    for (int i = 0; i < 8; ++i)
        lines << QStringLiteral("Rindul %1 al textului de subsol").arg(i + 1);
    // Eight lines in a field 5 mm high, starting 2 mm down: the memo outgrows both its own height
    // and the 10 mm band.
    auto* memo = title->AddMemo("Memo", lines, 0, 2, 120, 5);
    memo->AutoStretch = true;
    // The line is designed 10 mm long and has to follow the band's final height, which is known
    // only after the memo has been measured.
    title->AddShape("Rule", qrsVertLine, 125, 0, 1, 10)->StretchToBand = true;
    rep.AddBand(rbSummary, 6)->AddLabel("After", "Total", 0, 0, 30, 5);
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages);
    const auto memoItems = pages->ItemsOf(0, "Memo");
    ASSERT_EQ(memoItems.size(), 1u);
    EXPECT_EQ(memoItems[0]->Lines(), lines);
    // The expected end of the text is worked out from the line height, so the check does not
    // depend on which font is installed.
    const double memoBottom = memoItems[0]->rect.top() + 8 * memoItems[0]->lineHeight;
    const auto after = pages->ItemsOf(0, "After");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GE(after[0]->rect.top() + 1e-6, memoBottom);
    EXPECT_GT(after[0]->rect.top(), rep.Page.TopMargin + 10 + 1);  // more than the design height
    // the ruled line reaches the bottom of the stretched band
    const auto rule = pages->ItemsOf(0, "Rule");
    ASSERT_EQ(rule.size(), 1u);
    // The summary starts where the title band ends, so its label's top serves as the title's real
    // bottom edge.
    EXPECT_NEAR(rule[0]->rect.bottom(), after[0]->rect.top(), 1e-6);
}

TEST(Report, WordWrapAndShrinkingBands)
{
    TQuickRep rep;
    auto* title = rep.AddBand(rbTitle, 0);  // a band that holds nothing takes no room
    auto* empty = title->AddMemo("Empty", {}, 0, 0, 100, 0);
    // With no lines to show, stretching must add nothing; any height here would move the detail
    // below the top margin, which is checked further down.
    empty->AutoStretch = true;
    auto* d = rep.AddBand(rbDetail, 5);
    auto* t = d->AddLabel("Long", QString("cuvint ").repeated(40).trimmed(), 0, 0, 40, 5);
    t->WordWrap = true;
    t->AutoStretch = true;
    rep.AddBand(rbSummary, 5)->AddLabel("After", "x", 0, 0, 10, 5);
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages);
    EXPECT_TRUE(pages->ItemsOf(0, "Empty").empty());
    const auto long_ = pages->ItemsOf(0, "Long");
    ASSERT_EQ(long_.size(), 1u);
    EXPECT_NEAR(long_[0]->rect.top(), rep.Page.TopMargin, 1e-6);
    const QStringList lines = long_[0]->Lines();
    EXPECT_GT(lines.size(), 3);
    // Wrapping breaks at spaces and drops the space at each break, so joining the lines with
    // single spaces must give the source text back with no word lost or repeated.
    EXPECT_EQ(lines.join(' '), QString("cuvint ").repeated(40).trimmed());
    EXPECT_GE(pages->ItemsOf(0, "After")[0]->rect.top(), long_[0]->rect.top() + lines.size() * long_[0]->lineHeight - 1e-6);
}

// A text wider than its field stays within it: cut at the field's edge (whatever its
// alignment, every line of a text of many lines), or, where the field wraps, broken into
// lines that fit, a word longer than the line broken too; the band grows with it.
TEST(Report, TextsWiderThanTheirFieldStayWithinIt)
{
    TQuickRep rep;
    // Sets the font explicitly because this test depends on real text widths.
    rep.Font = TQRFont{"Arial", 10};
    auto* d = rep.AddBand(rbDetail, 5);
    const QString longName = QString("Societatea Comerciala Exemplu ").repeated(4).trimmed();
    d->AddLabel("Left", longName, 0, 0, 30, 5);
    d->AddLabel("Right", "1.234.567.890,12", 40, 0, 10, 5)->Alignment = Qt::AlignRight;
    d->AddLabel("Short", "Total", 60, 0, 30, 5);
    // Two lines without wrapping: the long one has to be cut on its own while the short one stays
    // whole.
    d->AddMemo("Memo", {longName, "scurt"}, 100, 0, 30, 10)->WordWrap = false;
    // The run of thirty W is one word wider than the 25 mm field, so breaking at spaces is not
    // enough and the word itself must be split.
    auto* wrap = d->AddLabel("Wrap", "Un " + QString("W").repeated(30) + " lung", 140, 0, 25, 5);
    wrap->WordWrap = true;
    wrap->AutoStretch = true;
    rep.AddBand(rbSummary, 5)->AddLabel("After", "x", 0, 0, 10, 5);
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages);
    // A font needs a device to be measured against. This one-pixel image reports 600 dots per
    // inch, about 23622 per metre, so a width in dots times 25.4 / 600 is millimetres: 600 dots
    // make 25.4 mm.
    QImage probe(1, 1, QImage::Format_Mono);
    probe.setDotsPerMeterX(int(600 / 0.0254 + 0.5));
    probe.setDotsPerMeterY(int(600 / 0.0254 + 0.5));
    // Returns the widest line of an item in millimetres, measured with the font the item was
    // rendered in.
    auto widest = [&](const TQRPageItem& it) {
        const QFontMetricsF fm(pages->Fonts[size_t(it.font)], &probe);
        double w = 0;
        for (const QString& l : it.Lines()) w = std::max(w, fm.horizontalAdvance(l) * 25.4 / 600);
        return w;
    };
    for (const char* name : {"Left", "Right", "Memo", "Wrap", "Short"}) {
        const auto items = pages->ItemsOf(0, name);
        ASSERT_EQ(items.size(), 1u) << name;
        EXPECT_LE(widest(*items[0]), items[0]->rect.width() + 1e-3) << name;
    }
    const TQRPageItem& left = *pages->ItemsOf(0, "Left")[0];
    EXPECT_TRUE(left.cut);
    EXPECT_TRUE(longName.startsWith(left.text));
    EXPECT_GT(left.text.size(), 10);  // as much as fits, not less
    const QFontMetricsF fm(pages->Fonts[size_t(left.font)], &probe);
    // One more character would pass the 30 mm, so the cut comes at the last character that fits.
    EXPECT_GT(fm.horizontalAdvance(longName.left(left.text.size() + 1)) * 25.4 / 600, 30);
    const TQRPageItem& right = *pages->ItemsOf(0, "Right")[0];
    EXPECT_TRUE(right.cut);
    // A text aligned right also keeps its beginning and loses its end.
    EXPECT_TRUE(QString("1.234.567.890,12").startsWith(right.text));
    EXPECT_FALSE(pages->ItemsOf(0, "Short")[0]->cut);
    EXPECT_EQ(pages->TextOf(0, "Short"), "Total");
    const TQRPageItem& memo = *pages->ItemsOf(0, "Memo")[0];
    EXPECT_TRUE(memo.cut);
    ASSERT_EQ(memo.Lines().size(), 2);
    EXPECT_EQ(memo.Lines()[1], "scurt");
    const TQRPageItem& w = *pages->ItemsOf(0, "Wrap")[0];
    EXPECT_FALSE(w.cut);
    EXPECT_GE(w.Lines().size(), 3);
    // Breaks inside the long word add nothing and breaks at spaces drop the space, so the
    // comparison leaves spaces out on both sides.
    EXPECT_EQ(w.Lines().join("").remove(' '), "Un" + QString("W").repeated(30) + "lung")
        << w.Lines().join('|').toStdString();
    EXPECT_GE(pages->ItemsOf(0, "After")[0]->rect.top(), w.rect.top() + w.Lines().size() * w.lineHeight - 1e-6);
    // a cut text read back from the pages' file is still marked cut
    TQRPages::SetPagesKeptInMemory(1);
    TQuickRep twice;
    twice.AddBand(rbDetail, 5)->AddLabel("Left", longName, 0, 0, 30, 5);
    // A page for each row gives enough pages that, with one kept in memory, some have to go to the
    // file.
    twice.Band(rbDetail)->ForceNewPage = true;
    TMemoryDataSource rows("Q", {"N"});
    for (int i = 0; i < 4; ++i) rows.Append({i});
    twice.DataSet = &rows;
    auto spilled = twice.Prepare();
    TQRPages::SetPagesKeptInMemory(0);
    ASSERT_TRUE(spilled);
    ASSERT_GE(spilled->PagesOnDisk(), 1);
    // The last page is still unfinished in memory, so the one before it is the page to ask for
    // when a copy from disk is wanted.
    EXPECT_TRUE(spilled->ItemsOf(spilled->PageCount() - 2, "Left")[0]->cut);
}

TEST(Report, SubDetailOverALinkedSourceWithItsOwnTotals)
{
    TMemoryDataSource docs("QFact", {"Contor", "Numar"});
    docs.Append({1.0, "F1"});
    docs.Append({2.0, "F2"});
    docs.Append({3.0, "F3"});
    TMemoryDataSource lines("FctLines", {"Contor", "Den", "Valoare"});
    lines.Append({1.0, "Mere", 10.0});
    lines.Append({1.0, "Pere", 5.5});
    lines.Append({2.0, "Prune", 3.0});
    // Pairs the master's key with the lines' key, both called Contor here; moving to another
    // document limits the lines to those with its value.
    lines.SetMasterLink(&docs, {"Contor"}, {"Contor"});
    TQuickRep rep;
    rep.DataSet = &docs;
    rep.AddBand(rbDetail, 6)->AddDBText("Numar", &docs, "Numar", 0, 0, 20, 5);
    auto* sd = rep.AddSubDetail(&lines, 5, 5, 5);
    sd->Header->AddLabel("LinesHead", "Denumire", 0, 0, 30, 5);
    sd->Detail->AddDBText("Den", &lines, "Den", 5, 0, 30, 5);
    // COUNT follows the records of its own band's source and has no reset, so the line of the
    // second document is numbered 3. In the summary the same COUNT gives 3 for the documents.
    sd->Detail->AddExpr("LineNo", "COUNT", 0, 0, 5, 5);
    auto* tot = sd->Footer->AddExpr("DocTotal", "Sum(FctLines.Valoare)", 50, 0, 20, 5, "#,##0.00");
    tot->ResetAfterPrint = true;
    auto* summary = rep.AddBand(rbSummary, 5);
    summary->AddExpr("AllDocs", "COUNT", 0, 0, 10, 5);                        // documents
    summary->AddExpr("AllLines", "SUM(FctLines.Valoare)", 50, 0, 20, 5, "0.00");  // their lines
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages) << rep.LastError.toStdString();
    // F3 has no lines, so neither the sub-detail's header nor its footer appears after it; the
    // closing 3 and 18.50 belong to the summary.
    EXPECT_EQ(pages->Texts(0), (QStringList{"F1", "Denumire", "Mere", "1", "Pere", "2", "15.50",
                                            "F2", "Denumire", "Prune", "3", "3.00", "F3", "3", "18.50"}));
    // One start of the linked source per document, the one without lines included; more would mean
    // that the lines are queried again for nothing.
    EXPECT_EQ(lines.FirstCalls, 3);
}

TEST(Report, BandsBeforeASubDetailReadItsFirstLinkedRecord)
{
    // an invoice prints the VAT rate of its first line in the title
    TMemoryDataSource docs("QFact", {"Contor", "Numar"});
    docs.Append({1.0, "F1"});
    docs.Append({2.0, "F2"});
    TMemoryDataSource lines("FctLines", {"Contor", "Den", "DummyTVA"});
    lines.Append({1.0, "Mere", 19.0});
    lines.Append({1.0, "Pere", 9.0});
    lines.Append({2.0, "Carte", 5.0});
    lines.SetMasterLink(&docs, {"Contor"}, {"Contor"});
    TQuickRep rep;
    rep.DataSet = &docs;
    // The title prints before the detail loop has begun, so the lines must already stand on the
    // first record linked to document 1.
    rep.AddBand(rbTitle, 6)->AddDBText("Cota", &lines, "DummyTVA", 0, 0, 20, 5);
    auto* d = rep.AddBand(rbDetail, 6);
    d->AddDBText("Numar", &docs, "Numar", 0, 0, 20, 5);
    // A field of the sub-detail's source in the master's own band shows the first linked line,
    // Mere for F1 and Carte for F2.
    d->AddDBText("FirstLine", &lines, "Den", 30, 0, 20, 5);
    rep.AddSubDetail(&lines, 5)->Detail->AddDBText("Den", &lines, "Den", 5, 0, 30, 5);
    // the lines were left at their end by an earlier look; a second run reads the same
    while (!lines.Eof())
        lines.Next();
    // The second run starts with both sources where the first one left them, so Prepare has to
    // rewind them itself.
    for (int run = 0; run < 2; ++run) {
        auto pages = rep.Prepare();
        ASSERT_TRUE(pages) << rep.LastError.toStdString();
        EXPECT_EQ(pages->Texts(0), (QStringList{"19", "F1", "Mere", "Mere", "Pere", "F2", "Carte", "Carte"}))
            << "run " << run;
    }
    // Two documents in two runs make four: the early reading for the title and the master band
    // shares its start with the sub-detail's loop and does not rewind again.
    EXPECT_EQ(lines.FirstCalls, 4);  // once per document and run
}

TEST(Report, ChildBandsBandsSwitchedOffAndHooks)
{
    TMemoryDataSource ds("Q", {"Nume", "Suma"});
    ds.Append({"Ion", 5.0});
    ds.Append({"Ana", -2.0});
    TQuickRep rep;
    rep.DataSet = &ds;
    auto* d = rep.AddBand(rbDetail, 5);
    d->AddDBText("Nume", &ds, "Nume", 0, 0, 30, 5);
    // A child band prints straight after its parent, for the same record.
    auto* child = d->AddChild("Child", 5);
    child->AddLabel("ChildText", "sub rind", 0, 0, 30, 5);
    // an item hook rewrites its text; a band hook hides the child for negative sums
    auto* sign = d->AddDBText("Sign", &ds, "Suma", 40, 0, 20, 5);
    // The hook gets the finished text by reference and may replace it; FieldValue reads the record
    // being printed. rep is captured by reference, so it must outlive every run.
    sign->BeforePrint = [&rep](TQRPrintable&, QString& text, bool&) {
        text = rep.FieldValue("Q.Suma").toDouble() < 0 ? "minus" : "plus";
    };
    // Ana's sum is -2, so her child band is left out, while Ion's 5 lets his print.
    child->BeforePrint = [&rep](TQRBand&, bool& print) { print = rep.FieldValue("Suma").toDouble() >= 0; };
    auto* summary = rep.AddBand(rbSummary, 5);
    summary->AddLabel("Sum", "rezumat", 0, 0, 30, 5);
    summary->Enabled = false;
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages);
    // "rezumat" is missing because the summary band is switched off.
    EXPECT_EQ(pages->Texts(0), (QStringList{"Ion", "plus", "sub rind", "Ana", "minus"}));
}

TEST(Report, NewPagePerGroupAndRunTwiceGivesTheSameTotals)
{
    StockReport r(2);
    // The new page comes only between warehouses: two of them make two pages, with no blank page
    // before the first.
    r.byGest->Header->ForceNewPage = true;
    auto first = r.rep.Prepare();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->PageCount(), 2);
    EXPECT_EQ(first->TextOf(0, "GestName"), "G1");
    EXPECT_EQ(first->TextOf(1, "GestName"), "G2");
    EXPECT_EQ(first->TextOf(1, "PageXY"), "Pagina 2 din 2");
    // A second run on the same report must begin with cleared totals; the grand total has no
    // reset, so sums left from the first run would double it.
    auto second = r.rep.Prepare();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->AllTextsOf("Grand"), first->AllTextsOf("Grand"));
    EXPECT_EQ(second->AllTextsOf("GroupTotal"), first->AllTextsOf("GroupTotal"));
    EXPECT_EQ(second->AllTextsOf("PageTotal"), first->AllTextsOf("PageTotal"));
}

TEST(Report, PreviewThenPrintKeepsTheTotals)
{
    TestDir dir;
    StockReport r(30);
    std::shared_ptr<const TQRPages> previewed;
    // Takes the place of the preview window and keeps the pages it would have shown. The handler
    // refers to a local variable, so the former one is put back as soon as Preview returns.
    auto old = SetPreviewHandler([&](TQuickRep& rep) { previewed = rep.Pages(); });
    r.rep.Preview();
    SetPreviewHandler(old);
    ASSERT_TRUE(previewed);
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF file takes the normal printer path without needing a device.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("printed.pdf"));
    r.rep.Printer = &printer;
    ASSERT_TRUE(r.rep.Print()) << r.rep.LastError.toStdString();
    EXPECT_GT(QFile(dir.file("printed.pdf")).size(), 1000);
    // printing reuses the previewed pages, and a new run counts from zero again
    EXPECT_EQ(r.rep.Pages(), previewed);
    // Prepare starts a fresh run; totals carried over from the previewed run would show as larger
    // sums.
    auto again = r.rep.Prepare();
    EXPECT_EQ(again->AllTextsOf("Grand"), previewed->AllTextsOf("Grand"));
    EXPECT_EQ(again->AllTextsOf("PageTotal"), previewed->AllTextsOf("PageTotal"));
}

TEST(Report, MasksSystemDataAndFonts)
{
    // These settings are global. They are set back right after Prepare and before the first
    // ASSERT, since a failing ASSERT leaves the test at once and would pass them on to later
    // tests.
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = '.';
    FormatSettings().ShortDateFormat = "d.m.yyyy";
    FormatSettings().DateSeparator = '.';
    TMemoryDataSource ds("Q", {"Data", "Suma", "Cod"});
    ds.Append({QDate(2026, 1, 5), 1234.5, "X"});
    TQuickRep rep;
    rep.DataSet = &ds;
    rep.Now = QDateTime(QDate(2026, 2, 7), QTime(8, 30));
    rep.Font = TQRFont{"Arial", 8};
    auto* d = rep.AddBand(rbDetail, 5);
    d->AddDBText("Data", &ds, "Data", 0, 0, 20, 5);
    d->AddDBText("DataM", &ds, "Data", 0, 0, 20, 5, "dd.mm.yyyy");
    d->AddDBText("Suma", &ds, "Suma", 0, 0, 20, 5, "#,##0.00");
    // + joins texts as well as adding numbers: 1234.5 is over 1000, so the result is "mare X".
    d->AddExpr("Calc", "IF(Suma > 1000, 'mare', 'mic') + ' ' + Cod", 0, 0, 20, 5);
    // The Text of a system data item is printed in front of its value.
    d->AddSysData("Azi", qrsDate, 0, 0, 20, 5)->Text = "Data: ";
    d->AddSysData("Pag", qrsPageNumber, 0, 0, 20, 5);
    auto* big = d->AddLabel("Big", "T", 0, 0, 20, 5);
    big->Font = TQRFont{"Times New Roman", 14, 0, true};
    auto pages = rep.Prepare();
    FormatSettings() = TFormatSettings();
    ASSERT_TRUE(pages);
    // Without a mask a date follows ShortDateFormat, here without leading zeros; the item below
    // has its own mask and prints 05.01.2026.
    EXPECT_EQ(pages->TextOf(0, "Data"), "5.1.2026");
    EXPECT_EQ(pages->TextOf(0, "DataM"), "05.01.2026");
    EXPECT_EQ(pages->TextOf(0, "Suma"), "1.234,50");
    EXPECT_EQ(pages->TextOf(0, "Calc"), "mare X");
    EXPECT_EQ(pages->TextOf(0, "Azi"), "Data: 7.2.2026");
    EXPECT_EQ(pages->TextOf(0, "Pag"), "1");
    const auto* bigItem = pages->ItemsOf(0, "Big")[0];
    const QFont& bf = pages->Fonts[bigItem->font];
    // The rendered fonts are the Liberation families in place of Times New Roman and Arial, so the
    // layout does not depend on those two being installed.
    EXPECT_EQ(bf.family(), "Liberation Serif");
    EXPECT_TRUE(bf.bold());
    EXPECT_EQ(pages->Fonts[pages->ItemsOf(0, "Suma")[0]->font].family(), "Liberation Sans");
    EXPECT_DOUBLE_EQ(pages->Fonts[pages->ItemsOf(0, "Suma")[0]->font].pointSizeF(), 8);
}

TEST(Report, BadExpressionOrFieldStopsTheRunWithAMessage)
{
    struct Case { const char* expr; const char* error; };
    // Each expression breaks one rule: an unknown field, a missing bracket, an aggregate inside an
    // aggregate, an unknown function and a missing operand.
    const Case cases[] = {
        {"SUM(Nope)", "unknown field"},
        {"SUM(Valoare", "expected"},
        {"SUM(SUM(Valoare))", "aggregate"},
        {"FOO(1)", "unknown function"},
        {"1 +", "unexpected end"},
    };
    for (const Case& c : cases) {
        // The source has no rows, so an error must come from checking the expression before the
        // run and not from evaluating it on a record.
        TMemoryDataSource ds("Q", {"Valoare"});
        TQuickRep rep;
        rep.DataSet = &ds;
        rep.AddBand(rbSummary, 5)->AddExpr("E", c.expr, 0, 0, 10, 5);
        EXPECT_FALSE(rep.Prepare()) << c.expr;
        EXPECT_TRUE(rep.LastError.contains(c.error)) << c.expr << " -> " << rep.LastError.toStdString();
        // The message starts with the item's name, so the faulty item can be found in a large
        // report.
        EXPECT_TRUE(rep.LastError.startsWith("E:")) << rep.LastError.toStdString();
    }
    TMemoryDataSource ds("Q", {"Valoare"});
    TQuickRep rep;
    rep.AddBand(rbDetail, 5)->AddDBText("T", &ds, "Lipsa", 0, 0, 10, 5);
    // Catches message boxes and has to exist before Preview, which reports the failed run in a
    // message and not only in LastError.
    TScriptedAnswerer answers;
    rep.Preview();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.messages[0].text.contains("Lipsa"));
}

TEST(Report, ExpressionsEvaluate)
{
    TMemoryDataSource ds("Q", {"A", "B", "Cod fiscal"});
    ds.Append({6.0, 4.0, "RO1"});
    // No run is started in this test, so the source has to be put on its first record by hand.
    ds.First();
    TQuickRep rep;
    rep.DataSet = &ds;
    struct Case { const char* expr; QVariant want; };
    // With A = 6 and B = 4, A + B * 2 is 14 because multiplication binds tighter. Dividing by zero
    // gives 0 and not an error, a doubled quote inside a text stands for one quote, and brackets
    // allow a field name with a space.
    const Case cases[] = {
        {"A + B * 2", 14.0}, {"(A + B) / 4", 2.5}, {"A / 0", 0.0}, {"-A + 1", -5.0},
        {"A > B AND NOT (B = 4)", false}, {"A >= 6 OR B < 0", true}, {"A <> B", true},
        {"IF(A < B, 'x', 'y')", "y"}, {"'a''b' + Q.[Cod fiscal]", "a'bRO1"}, {"INT(7 / 2)", 3.0},
        {"STR(A)", "6"}, {"q.a", 6.0},
    };
    for (const Case& c : cases) {
        auto* e = rep.AddBand(rbSummary, 5)->AddExpr(c.expr, c.expr, 0, 0, 1, 1);
        EXPECT_EQ(rep.FieldValue("A").toDouble(), 6.0);
        TQRExpression x;
        QString err;
        // Supplies fields in two steps: a reference becomes a slot number while compiling, and
        // evaluating asks only for the slot's value. Slot 0 is A, 1 is B and 2 is Cod fiscal; any
        // spelling that ends in a, such as q.a, gives slot 0.
        struct R : TQRFieldResolver {
            TQuickRep* rep;
            int ResolveField(const QString& r) override { return r.contains("Cod") ? 2 : (r.toUpper().endsWith("A") ? 0 : 1); }
            QVariant SlotValue(int s) const override { return s == 0 ? QVariant(6.0) : s == 1 ? QVariant(4.0) : QVariant("RO1"); }
        } res;
        ASSERT_TRUE(x.Compile(c.expr, &res, &err)) << c.expr << err.toStdString();
        EXPECT_EQ(x.Evaluate(), c.want) << c.expr;
        (void)e;
    }
}

TEST(Report, EmptyMasterPrintsTitleAndSummaryOrNothing)
{
    TMemoryDataSource ds("Q", {"V"});
    TQuickRep rep;
    rep.DataSet = &ds;
    rep.AddBand(rbTitle, 5)->AddLabel("T", "Titlu", 0, 0, 10, 5);
    rep.AddBand(rbSummary, 5)->AddExpr("S", "SUM(V)", 0, 0, 10, 5, "0.00");
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->Texts(0), (QStringList{"Titlu", "0.00"}));
    // Without this switch an empty source still prints its title and a zero total. With it Prepare
    // still returns a pages object, but one with no page in it.
    rep.PrintIfEmpty = false;
    EXPECT_EQ(rep.Prepare()->PageCount(), 0);
}

namespace {

// The texts drawn in a PDF written by the report (one font): content streams are
// inflated and their glyph codes read back through the font's ToUnicode map.
QString pdfText(const QByteArray& pdf)
{
    // Maps glyph codes to characters. PDF text shows glyph numbers, so this has to be filled from
    // the font's tables before any page content is read.
    QHash<int, QChar> map;
    // Matches a range that lists its characters one by one. Only the first code is needed: <0003>
    // <0005> [<0041> <0042> <0043>] maps 3, 4 and 5 to A, B and C.
    const QRegularExpression range(R"(<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]{4})> \[([^\]]*)\])");
    for (auto m = range.globalMatch(QString::fromLatin1(pdf)); m.hasNext();) {
        const auto r = m.next();
        int code = r.captured(1).toInt(nullptr, 16);
        for (const QString& u : r.captured(3).split(' ', Qt::SkipEmptyParts))
            map[code++] = QChar(u.mid(1, 4).toInt(nullptr, 16));
    }
    // Matches the other form, where one character starts a consecutive run: <0010> <0012> <0061>
    // maps 16, 17 and 18 to a, b and c. The pattern has to fill a whole line.
    const QRegularExpression run(R"(^<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]{4})> <([0-9A-Fa-f]{4})>\s*$)",
                                 QRegularExpression::MultilineOption);
    for (auto m = run.globalMatch(QString::fromLatin1(pdf)); m.hasNext();) {
        const auto r = m.next();
        const int first = r.captured(1).toInt(nullptr, 16), last = r.captured(2).toInt(nullptr, 16);
        const int u = r.captured(3).toInt(nullptr, 16);
        for (int code = first; code <= last; ++code)
            map[code] = QChar(u + code - first);
    }
    QString text;
    int pos = 0;
    while ((pos = pdf.indexOf("stream\n", pos)) >= 0) {
        // Skips the seven characters of the marker and its line end to reach the first data byte.
        const int start = pos + 7;
        const int end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        QByteArray packed = pdf.mid(start, end - start);
        // qUncompress expects the unpacked size as four bytes, highest first, ahead of the data,
        // and a PDF stream lacks them. A 1 in the first byte stands for 16777216 bytes.
        QByteArray sized(4, '\0');
        sized[0] = 1;  // room for 16 MiB of page content
        // A stream that is not packed this way comes back empty, so it adds no text.
        const QByteArray content = qUncompress(sized + packed);
        const QRegularExpression glyph(R"(<([0-9A-Fa-f]{4})> Tj)");
        for (auto m = glyph.globalMatch(QString::fromLatin1(content)); m.hasNext();) {
            // A code without an entry becomes '?', so a gap in the font's table shows as a failed
            // search instead of vanishing.
            const QChar c = map.value(m.next().captured(1).toInt(nullptr, 16), QChar('?'));
            text += c == QChar('\t') ? QChar(' ') : c;
        }
        // "endstream" followed by a line end contains the start marker too, so the search has to
        // resume after it, or it would take the gap between two objects for a stream.
        pos = end + 9;  // past "endstream"
    }
    return text;
}

}  // namespace

TEST(Report, PdfWithoutAPrinterHoldsTheTexts)
{
    TestDir dir;
    TMemoryDataSource ds("Q", {"Den"});
    // 120 rows of 5 mm take 600 mm, more than two whole sheets of 297 mm, so a third page is
    // needed.
    for (int i = 0; i < 120; ++i)
        ds.Append({QStringLiteral("Articol %1").arg(i)});
    TQuickRep rep;
    rep.DataSet = &ds;
    rep.AddBand(rbTitle, 10)->AddLabel("T", "Factura fiscală ăîșț", 0, 0, 100, 6);
    rep.AddBand(rbDetail, 5)->AddDBText("D", &ds, "Den", 0, 0, 60, 5);
    rep.AddBand(rbPageFooter, 6)->AddSysData("P", qrsPageNumberOfCount, 0, 0, 40, 5)->Format = "Pagina %1 din %2";
    // Setting KEEP_PDF writes the file outside the temporary directory, so it can be opened after
    // the test.
    const QString file = qEnvironmentVariableIsSet("KEEP_PDF") ? QStringLiteral("/tmp/peek.pdf") : dir.file("raport.pdf");
    ASSERT_TRUE(rep.SaveToPdf(file)) << rep.LastError.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // The page tree holds the number of pages as plain text, so it can be found without unpacking
    // anything.
    EXPECT_TRUE(pdf.contains("/Count 3")) << "three pages";
    EXPECT_TRUE(pdf.contains("LiberationSans"));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Factura fiscală ăîșț")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("Articol 0"));
    EXPECT_TRUE(text.contains("Articol 119"));
    EXPECT_TRUE(text.contains("Pagina 3 din 3"));

    // a file that cannot be written is reported, not taken for success
    EXPECT_FALSE(rep.SaveToPdf(dir.file("nu/exista/raport.pdf")));
    EXPECT_FALSE(rep.LastError.isEmpty());
}

TEST(Report, JpegPicturesAndShapes)
{
    TestDir dir;
    // Twice as wide as high, so fitting it into the 100 x 20 mm field is limited by the height.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.file("antet.jpg"), "JPG"));
    TMemoryDataSource ds("Q", {"V"});
    ds.Append({1.0});
    ds.Append({2.0});
    TQuickRep rep;
    rep.DataSet = &ds;
    auto* title = rep.AddBand(rbTitle, 30);
    auto* pic = title->AddImage("Antet", 0, 0, 100, 20);
    ASSERT_TRUE(pic->LoadFromFile(dir.file("antet.jpg")));
    EXPECT_FALSE(pic->LoadFromFile(dir.file("lipsa.jpg")));  // the loaded picture stays
    title->AddShape("Box", qrsRectangle, 0, 22, 50, 6)->BrushColor = Qt::gray;
    auto* d = rep.AddBand(rbDetail, 5);
    d->AddShape("Lines", qrsTopAndBottom, 0, 0, 100, 5);
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages);
    const auto pics = pages->ItemsOf(0, "Antet");
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_EQ(pics[0]->kind, TQRPageItem::Picture);
    // kept proportions (2:1 into 100 x 20 mm): 40 x 20 mm, centred
    EXPECT_NEAR(pics[0]->rect.width(), 40, 1e-6);
    // 100 - 40 leaves 60 mm free, half of it on the left.
    EXPECT_NEAR(pics[0]->rect.left(), rep.Page.LeftMargin + 30, 1e-6);
    EXPECT_EQ(pages->Pictures.size(), 1u);
    EXPECT_EQ(pages->Pictures[0].size(), QSize(40, 20));
    EXPECT_EQ(pages->ItemsOf(0, "Box")[0]->kind, TQRPageItem::Rect);
    // qrsTopAndBottom is broken into separate line items, so the two records give four.
    EXPECT_EQ(pages->ItemsOf(0, "Lines").size(), 4u);  // two lines per record
    ASSERT_TRUE(rep.SaveToPdf(dir.file("cu_poza.pdf")));
    EXPECT_TRUE(dir.read("cu_poza.pdf").contains("/Subtype /Image"));
}

TEST(Report, PreviewPagesThroughAndZooms)
{
    StockReport r(40);
    ASSERT_TRUE(r.rep.Prepare());
    TQRPreview preview(r.rep);
    EXPECT_EQ(preview.PageCount(), r.rep.Pages()->PageCount());
    EXPECT_EQ(preview.PageIndex(), 0);
    preview.GoToPage(2);
    EXPECT_EQ(preview.PageIndex(), 2);
    // A page outside the range goes to the nearest valid one: 99 to the last page and -3 to the
    // first.
    preview.GoToPage(99);
    EXPECT_EQ(preview.PageIndex(), preview.PageCount() - 1);
    preview.GoToPage(-3);
    EXPECT_EQ(preview.PageIndex(), 0);
    preview.ZoomIn();
    preview.ZoomOut();
    preview.ZoomWholePage();
    QImage shot(preview.size(), QImage::Format_RGB32);
    preview.render(&shot);  // draws the page without a display
}

namespace {
// Records every text a filter receives, page by page.
class RecordingFilter : public TQRExportFilter {
public:
    QString Description() const override { return "rec"; }
    QString FileExtension() const override { return "TXT"; }
    QString FileType() const override { return "rec"; }
    // Start is the point where an output can refuse; failStart lets a test choose that.
    bool Start(const QString&, double, double) override { return !failStart; }
    void NewPage() override { pages.append(QStringList()); }
    // Adds to the newest page, so NewPage must have been called before the first text.
    void TextOut(double, double, const QString& text) override { pages.back() << text; }
    void EndPage() override {}
    bool Finish() override { return true; }
    QList<QStringList> pages;
    bool failStart = false;
};
}  // namespace

TEST(Report, OutputWithoutAPreviewGoesPageByPageAndKeepsNoPage)
{
    StockReport r(40);
    RecordingFilter streamed;
    // No Prepare has run, so the pages go to the filter as they are made and none is held
    // afterwards.
    ASSERT_TRUE(r.rep.ExportToFilter(streamed, "x.txt")) << r.rep.LastError.toStdString();
    EXPECT_FALSE(r.rep.Pages()) << "no page kept";

    // the same pages as a prepared run, "Page X of Y" included
    auto pages = r.rep.Prepare();
    ASSERT_TRUE(pages);
    ASSERT_EQ(streamed.pages.size(), pages->PageCount());
    RecordingFilter kept;
    // The report now holds prepared pages; exporting it again must give the same texts in the same
    // order as the streamed run.
    ASSERT_TRUE(r.rep.ExportToFilter(kept, "y.txt"));
    EXPECT_EQ(kept.pages, streamed.pages);
    // arg fills both places with the same number, since on the last page the page number equals
    // the count. It shows that the streamed output knew the total too.
    EXPECT_TRUE(streamed.pages.back().contains(QStringLiteral("Pagina %1 din %1").arg(pages->PageCount())));

    // an output that cannot start is reported
    StockReport r2(5);
    RecordingFilter refusing;
    refusing.failStart = true;
    // The filter's own message must reach the report's LastError, which is where callers look.
    refusing.LastError = "nu se poate";
    EXPECT_FALSE(r2.rep.ExportToFilter(refusing, "z.txt"));
    EXPECT_EQ(r2.rep.LastError, "nu se poate");
}

TEST(Report, PrintedTextsRepeatedOnManyPagesShareOneCopy)
{
    StockReport r(60);
    auto pages = r.rep.Prepare();
    ASSERT_TRUE(pages);
    ASSERT_GE(pages->PageCount(), 3);
    const auto a = pages->ItemsOf(0, "ColArt");
    const auto b = pages->ItemsOf(2, "ColArt");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // Compares addresses and not contents: both items must point to the same character data, so a
    // heading repeated on every page takes memory once.
    EXPECT_EQ(a[0]->text.constData(), b[0]->text.constData());
}

// Outputs draw texts they have laid out before from their glyphs: every text lands where
// drawText puts it, aligned left, right or centred, in every font, on every page; texts
// the cache leaves alone (several lines, '&', underlined fonts) are drawn as before.
TEST(Report, TextsDrawnFromKeptGlyphsLookTheSame)
{
    StockReport r(40);
    auto* d = r.rep.Band(rbDetail);
    // These extra items cover the cases in which the kept glyphs could land elsewhere: right and
    // centred alignment, trailing spaces, '&', accented letters, a second font, underlining and a
    // text of two lines.
    d->AddDBText("ValR", r.ds.get(), "Valoare", 60, 0, 30, 5, "#,##0.00")->Alignment = Qt::AlignRight;
    d->AddLabel("Mid", "la mijloc & ", 130, 0, 40, 5)->Alignment = Qt::AlignHCenter;
    d->AddLabel("Sp", "Pret unitar ", 170, 0, 25, 5)->Alignment = Qt::AlignRight;
    d->AddLabel("Bold", "Îngroșat ȘȚ", 150, 0, 30, 5)->Font = TQRFont{"Times New Roman", 9, 0, true};
    auto* under = d->AddLabel("Under", "subliniat", 0, 0, 20, 5);
    under->Font = TQRFont{"Arial", 8, 0, false, false, true};
    r.rep.AddBand(rbTitle, 12)->AddMemo("Memo", {"doua", "randuri"}, 0, 0, 60, 10);
    auto pages = r.rep.Prepare();
    ASSERT_TRUE(pages);
    ASSERT_GE(pages->PageCount(), 2);
    // One cache serves all the drawings below, so glyphs kept from one page are used again on the
    // next.
    TQRTextCache cache;
    // With a null cache every text is laid out anew, which gives the reference picture. 840 x 1188
    // pixels is an A4 page at four pixels per millimetre.
    auto draw = [&](int p, TQRTextCache* texts) {
        QImage img(840, 1188, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        DrawReportPage(painter, *pages, pages->Page(p), 4.0, {}, texts);
        return img;
    };
    // the first time through a text seen once is drawn as before; the second time every
    // text comes from the kept glyphs
    for (int round = 0; round < 2; ++round)
        for (int p = 0; p < pages->PageCount(); ++p)
            EXPECT_EQ(draw(p, &cache), draw(p, nullptr)) << round << ' ' << p;
}
