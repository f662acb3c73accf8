// HTML and delimited export of report pages.
#include "controls/qr_html.h"
#include "platform/core/messages.h"
#include "platform/report/report.h"
#include "platform/report/report_preview.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

// Lets gtest print readable text when a comparison fails. It has to stay outside the unnamed
// namespace, since gtest finds it through the namespace of QString.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// One printed text and its place on the page. The order within a page is the order of printing,
// which need not be the reading order.
struct Text { double x, y; QString text; };
using Page = std::vector<Text>;

// Runs a filter over hand-made pages and answers the file's lines.
QStringList run(TQRExportFilter& filter, const std::vector<Page>& pages)
{
    TestDir dir;
    const QString file = dir.file("out");
    // The calls follow the order a filter expects: Start once, then NewPage, the texts and EndPage
    // for each page, and Finish before the file is read.
    EXPECT_TRUE(filter.Start(file, 210, 297));
    for (const Page& p : pages) {
        filter.NewPage();
        for (const Text& t : p)
            filter.TextOut(t.x, t.y, t.text);
        filter.EndPage();
    }
    EXPECT_TRUE(filter.Finish());
    const QString content = QString::fromUtf8(dir.read("out"));
    EXPECT_TRUE(content.endsWith("\r\n"));
    QStringList lines = content.split("\r\n");
    // Since the last line also ends in CR LF, the split leaves an empty piece at the end, which is
    // not a line of its own.
    lines.removeLast();
    return lines;
}

QStringList html(const std::vector<Page>& pages)
{
    TQRHtmlExportFilter f;
    return run(f, pages);
}

QStringList csv(const std::vector<Page>& pages)
{
    TQRCSVExportFilter f;
    return run(f, pages);
}

}  // namespace

TEST(QrHtml, NamesOfTheFilters)
{
    TQRHtmlExportFilter h;
    TQRCSVExportFilter c;
    EXPECT_EQ(h.Description(), "HTML filter");
    EXPECT_EQ(h.FileType(), "HTML files");
    EXPECT_EQ(h.FileExtension(), "HTML");
    EXPECT_EQ(c.Description(), "Comma delimited filter");
    EXPECT_EQ(c.FileType(), "Comma delimited files");
    EXPECT_EQ(c.FileExtension(), "CSV");
}

TEST(QrHtml, SingleTextLinesMakeNoTable)
{
    EXPECT_EQ(html({{{10, 10, "Titlu"}, {10, 20, "Subtitlu"}}}),
              (QStringList{"<html>", "<head><meta charset=\"utf-8\"></head>", "Titlu<BR>", "Subtitlu<BR>", "</HTML>"}));
}

TEST(QrHtml, TextsWithin1Point5OfEachOtherShareALine)
{
    // Only the vertical distance decides: 1.4 still joins the line, 1.6 begins a new one.
    EXPECT_EQ(csv({{{10, 100.0, "a"}, {50, 101.4, "b"}}}), QStringList{"a;b"});
    EXPECT_EQ(csv({{{10, 100.0, "a"}, {50, 101.6, "b"}}}), (QStringList{"a", "b"}));
    // a text joins the first line that is near enough, even a line begun earlier
    EXPECT_EQ(csv({{{10, 100, "a"}, {10, 110, "c"}, {50, 100.5, "b"}}}), (QStringList{"a;b", "c"}));
}

TEST(QrHtml, TextsOfALineComeOutLeftToRight)
{
    // Texts are ordered by x whatever the order of printing, so both runs give the fields at 20,
    // 100 and 150 in that sequence.
    EXPECT_EQ(csv({{{150, 10, "3"}, {100, 10, "2"}, {20, 10, "1"}}}), QStringList{"1;2;3"});
    EXPECT_EQ(csv({{{20, 10, "1"}, {150, 10, "3"}, {100, 10, "2"}}}), QStringList{"1;2;3"});
}

// A line with several texts becomes a table row, a line with one text becomes plain text ending in
// BR. The TABLE tag stands in for the TR of the first row, and later rows bring their own. The
// closing tag depends on what comes next: before Total it is put in front of the single text,
// while at the end of a page it is appended to the last row. In the second case the table of page
// two is therefore a new one.
TEST(QrHtml, TablesOpenCloseAndContinue)
{
    // a one-row table followed by a single text: the table is closed before the text
    EXPECT_EQ(html({{{10, 10, "Cod"}, {50, 10, "Denumire"}, {10, 20, "Total"}}}),
              (QStringList{"<html>", "<head><meta charset=\"utf-8\"></head>", "<TABLE BORDER=1 WIDTH=100%><TD>Cod<TD>Denumire", "</TABLE>Total<BR>",
                           "</HTML>"}));
    // further rows continue the table; the page's last line closes it
    EXPECT_EQ(html({{{10, 5, "Titlu"}, {10, 10, "A"}, {50, 10, "B"}, {10, 20, "1"}, {50, 20, "2"}},
                    {{10, 10, "x"}, {50, 10, "y"}}}),
              (QStringList{"<html>", "<head><meta charset=\"utf-8\"></head>", "Titlu<BR>", "<TABLE BORDER=1 WIDTH=100%><TD>A<TD>B", "<TR><TD>1<TD>2</TABLE>",
                           "<TABLE BORDER=1 WIDTH=100%><TD>x<TD>y</TABLE>", "</HTML>"}));
}

// Each format escapes in its own way. HTML turns the ampersand, angle brackets and double quotes
// into entities. The delimited file puts quotes only around fields that need them, because they
// hold a semicolon or a quote, and doubles the inner quotes: 15" monitor is written as "15""
// monitor", while simplu stays bare.
TEST(QrHtml, PrintedTextsCannotBreakTheFiles)
{
    EXPECT_EQ(html({{{10, 10, "<b>A & B</b>"}, {10, 20, "x"}, {50, 20, "\"q\" <"}}}),
              (QStringList{"<html>", "<head><meta charset=\"utf-8\"></head>", "&lt;b&gt;A &amp; B&lt;/b&gt;<BR>",
                           "<TABLE BORDER=1 WIDTH=100%><TD>x<TD>&quot;q&quot; &lt;</TABLE>", "</HTML>"}));
    EXPECT_EQ(csv({{{10, 10, "S.C. Alfa; Beta SRL"}, {50, 10, "15\" monitor"}, {90, 10, "simplu"}}}),
              QStringList{"\"S.C. Alfa; Beta SRL\";\"15\"\" monitor\";simplu"});
}

TEST(QrHtml, ReportPagesExportedThroughTheEngine)
{
    TMemoryDataSource ds("Q", {"Cod", "Den", "Val"});
    ds.Append({"A1", "Mere; rosii", 10.5});
    ds.Append({"A2", "Pere", 3.0});
    TQuickRep rep;
    rep.DataSet = &ds;
    rep.AddBand(rbTitle, 8)->AddLabel("T", "Stocuri", 0, 0, 50, 5);
    // a band whose only text is empty prints no line at all
    rep.AddBand(rbColumnHeader, 6)->AddLabel("Empty", "", 0, 0, 50, 5);
    // Val is added first but placed at x 100, so it must come out last: columns follow the
    // position on the page, not the order in which the controls were added. The format 0.00 turns
    // 10.5 into 10.50.
    auto* d = rep.AddBand(rbDetail, 5);
    d->AddDBText("Val", &ds, "Val", 100, 0, 20, 5, "0.00");
    d->AddDBText("Cod", &ds, "Cod", 0, 0, 20, 5);
    d->AddDBText("Den", &ds, "Den", 30, 0, 50, 5);
    // The memo is one control, yet each of its lines must become a line of the file.
    auto* memo = rep.AddBand(rbSummary, 5)->AddMemo("M", {"rind 1", "rind 2"}, 0, 0, 100, 5);
    memo->AutoStretch = true;
    TestDir dir;
    TQRCSVExportFilter f;
    ASSERT_TRUE(rep.ExportToFilter(f, dir.file("r.csv")));
    EXPECT_EQ(QString::fromUtf8(dir.read("r.csv")),
              "Stocuri\r\nA1;\"Mere; rosii\";10.50\r\nA2;Pere;3.00\r\nrind 1\r\nrind 2\r\n");
}

TEST(QrHtml, AFileThatCannotBeCreatedIsReported)
{
    TQuickRep rep;
    rep.AddBand(rbTitle, 8)->AddLabel("T", "x", 0, 0, 50, 5);
    TestDir dir;
    TQRHtmlExportFilter f;
    // The folder lipsa does not exist in the fresh test folder, so the file cannot be created. The
    // export must return false and name the path in LastError.
    EXPECT_FALSE(rep.ExportToFilter(f, dir.file("lipsa/r.html")));
    EXPECT_TRUE(rep.LastError.contains("lipsa/r.html"));
}

TEST(QrHtml, OfferedInThePreviewSaveDialog)
{
    RegisterQrHtmlExportFilters();
    // A second registration must not offer the formats twice; the exact list compared below would
    // show duplicates.
    RegisterQrHtmlExportFilters();  // once is enough
    TQuickRep rep;
    rep.AddBand(rbTitle, 8)->AddLabel("T", "Raport", 0, 0, 50, 5);
    ASSERT_TRUE(rep.Prepare());
    TQRPreview preview(rep);
    const QStringList filters = preview.SaveFilters();
    EXPECT_EQ(filters, (QStringList{"PDF (*.pdf)", "HTML files (*.html)", "Comma delimited files (*.csv)"}));
    TestDir dir;
    // The second argument is an index into the list from SaveFilters: 0 is PDF, 1 is HTML and 2 is
    // the delimited file.
    ASSERT_TRUE(preview.SaveAs(dir.file("r.html"), 1));
    EXPECT_EQ(QString::fromUtf8(dir.read("r.html")), "<html>\r\n<head><meta charset=\"utf-8\"></head>\r\nRaport<BR>\r\n</HTML>\r\n");
    ASSERT_TRUE(preview.SaveAs(dir.file("r.pdf"), 0));
    EXPECT_TRUE(dir.read("r.pdf").startsWith("%PDF"));
    // Collects the messages raised by the failing save, so the test can check that the user is
    // told exactly once.
    TScriptedAnswerer answers;
    EXPECT_FALSE(preview.SaveAs(dir.file("lipsa/r.csv"), 2));
    EXPECT_EQ(answers.messages.size(), 1u);
}
