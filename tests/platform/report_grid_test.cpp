// The printable grid: its line positions, the lines it prints and the page they draw.
#include "platform/report/printable_grid.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

std::vector<int> positions(const std::vector<TQRGridLine>& lines)
{
    std::vector<int> p;
    for (const TQRGridLine& l : lines)
        p.push_back(l.Position);
    return p;
}

struct GridReport {
    TQuickRep rep;
    TQRPrintableGrid* grid = nullptr;
    GridReport()
    {
        rep.Page.LeftMargin = rep.Page.RightMargin = rep.Page.TopMargin = 10;
        auto* band = rep.AddBand(rbTitle, 60);
        grid = band->Add(std::make_unique<TQRPrintableGrid>());
        grid->Name = "Grid";
        grid->Left = 10;
        grid->Top = 5;
        grid->Width = 100;  // printed: 0.5 mm per screen pixel across
        grid->Height = 50;  // and down
    }
    std::vector<TQRPageItem> lines()
    {
        auto pages = rep.Prepare();
        EXPECT_TRUE(pages) << rep.LastError.toStdString();
        std::vector<TQRPageItem> out;
        if (pages)
            for (const TQRPageItem& it : pages->Page(0).Items)
                if (it.kind == TQRPageItem::Line)
                    out.push_back(it);
        return out;
    }
};

bool hasLine(const std::vector<TQRPageItem>& lines, double x1, double y1, double x2, double y2)
{
    for (const TQRPageItem& l : lines) {
        const QRectF r = l.rect;
        if (std::abs(r.left() - x1) < 1e-6 && std::abs(r.top() - y1) < 1e-6 &&
            std::abs(r.right() - x2) < 1e-6 && std::abs(r.bottom() - y2) < 1e-6)
            return true;
    }
    return false;
}

}  // namespace

TEST(PrintableGrid, CreatedWithOneColumnLineAtTheMiddle)
{
    TQRPrintableGrid g;
    EXPECT_EQ(g.ColsNo(), 2);
    EXPECT_EQ(g.RowsNo(), 1);
    EXPECT_EQ(positions(g.ColLines()), std::vector<int>{100});
    EXPECT_EQ(g.Margins.size(), 4u);
}

TEST(PrintableGrid, ColsAndRowsAddSpreadLinesAndRemoveTheLast)
{
    struct Case { int cols; std::vector<int> expected; };
    const std::vector<Case> cases = {
        {4, {100, 133, 166}},  // step (200 - 100) div 3
        {2, {100}},
        {1, {}},
        {0, {}},               // below 1 counts as 1
        {3, {66, 132}},        // from no line: 200 div 3, the last column the remainder
    };
    TQRPrintableGrid g;
    for (const Case& c : cases) {
        g.SetColsNo(c.cols);
        EXPECT_EQ(positions(g.ColLines()), c.expected) << "cols " << c.cols;
    }
    g.SetRowsNo(4);
    EXPECT_EQ(positions(g.RowLines()), (std::vector<int>{25, 50, 75}));
    g.SetRowsNo(1);
    EXPECT_TRUE(g.RowLines().empty());
    EXPECT_EQ(g.RowsNo(), 1);
}

TEST(PrintableGrid, NewLinesCopyTheBorderPenAndKeepTheirOwn)
{
    TQRPrintableGrid g;
    g.BorderPen.Color = Qt::red;
    g.BorderPen.Width = 2;
    g.SetColsNo(3);
    EXPECT_EQ(g.ColLines()[1].Pen.Color, QColor(Qt::red));
    EXPECT_EQ(g.ColLines()[0].Pen.Color, QColor(Qt::black));  // made before the change
    g.SetColLine(50);
    EXPECT_EQ(positions(g.ColLines()), (std::vector<int>{50, 100, 150}));
}

TEST(PrintableGrid, StoredLinesRoundTrip)
{
    TQRPrintableGrid g;
    g.SetColsNo(3);
    TQRGridPen dashed{QColor(0x12, 0x34, 0x56), Qt::DashLine, 3, 0};
    g.SetColPen(1, dashed);
    const QList<int> data = TQRPrintableGrid::StoreLines(g.ColLines());
    ASSERT_EQ(data.size(), 10);
    EXPECT_EQ(data.mid(5), (QList<int>{150, 0x123456, int(Qt::DashLine), 3, 0}));
    TQRPrintableGrid h;
    ASSERT_TRUE(h.LoadColLines(data));
    EXPECT_EQ(positions(h.ColLines()), (std::vector<int>{100, 150}));
    EXPECT_EQ(h.ColLines()[1].Pen, dashed);
    EXPECT_FALSE(h.LoadColLines({1, 2, 3}));
    EXPECT_EQ(h.ColLines().size(), 2u);  // a refused list changes nothing
}

TEST(PrintableGrid, PrintsBorderAndLinesScaledToItsPrintedSize)
{
    GridReport r;
    r.grid->SetRowsNo(2);  // one row line at 50 px
    r.grid->VOffset = 10;  // 5 mm down
    TQRGridPen red{Qt::red, Qt::DashLine, 2, 0};
    r.grid->SetColPen(0, red);
    const auto lines = r.lines();
    // place: left 10 + 10, top 10 + 5; 100 x 50 mm; grid top 15 + 5
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(hasLine(lines, 20, 20, 120, 20));    // top at VOffset
    EXPECT_TRUE(hasLine(lines, 120, 20, 120, 65));   // right
    EXPECT_TRUE(hasLine(lines, 20, 65, 120, 65));    // bottom
    EXPECT_TRUE(hasLine(lines, 20, 20, 20, 65));     // left
    EXPECT_TRUE(hasLine(lines, 20, 45, 120, 45));    // row line: 20 + 50 x 0.5
    EXPECT_TRUE(hasLine(lines, 70, 20, 70, 65));     // column line: 20 + 100 x 0.5
    const TQRPageItem& col = lines.back();
    EXPECT_EQ(QColor::fromRgba(col.color), QColor(Qt::red));
    EXPECT_EQ(col.penStyle, quint8(Qt::DashLine));
    EXPECT_NEAR(col.penWidth, 2 * 25.4 / 96, 1e-6);
}

TEST(PrintableGrid, EmptyMarginsPrintOnlyInnerLinesAndNoPenNothing)
{
    GridReport r;
    r.grid->Margins.clear();
    r.grid->SetColsNo(4);
    r.grid->SetRowsNo(2);
    TQRGridPen none{Qt::black, Qt::NoPen, 1, 0};
    r.grid->SetRowPen(0, none);
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(hasLine(lines, 20 + 66.5, 15, 20 + 66.5, 65));
    EXPECT_TRUE(hasLine(lines, 20 + 83, 15, 20 + 83, 65));
}

TEST(PrintableGrid, StretchedGridTakesTheBandWidthAndKeepsItsColumnsBesideTheirTexts)
{
    // The grid from 20 mm, 100 mm wide (0.5 mm a pixel): its middle line at 70 mm is the left
    // edge of the text of the second column; stretched, its border reaches the band's edge
    // at 200 mm and the line stays where the text is.
    GridReport r;
    r.grid->StretchGrid = true;
    r.grid->Margins = {qgmDrawTop, qgmDrawRight};
    r.grid->Band()->AddLabel("Coloana2", "Coloana a doua", 60, 6, 40, 5);
    auto pages = r.rep.Prepare();
    ASSERT_TRUE(pages);
    double textLeft = -1;
    for (const TQRPageItem& it : pages->Page(0).Items)
        if (it.kind == TQRPageItem::Text && it.text == "Coloana a doua") textLeft = it.rect.left();
    ASSERT_DOUBLE_EQ(textLeft, 70);
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(hasLine(lines, 20, 15, 200, 15));    // the top border to the band's edge
    EXPECT_TRUE(hasLine(lines, 200, 15, 200, 65));   // the right border there
    EXPECT_TRUE(hasLine(lines, textLeft, 15, textLeft, 65));
}

TEST(PrintableGrid, RenderedPageShowsTheLines)
{
    GridReport r;
    r.grid->SetColsNo(4);
    TQRGridPen red{Qt::red, Qt::SolidLine, 4, 0};
    r.grid->SetColPen(1, red);  // the line at 133 px: x = 20 + 66.5 mm
    auto pages = r.rep.Prepare();
    ASSERT_TRUE(pages);
    const double ppm = 4;  // pixels per millimetre
    QImage img(int(210 * ppm), int(297 * ppm), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        DrawReportPage(p, *pages, 0, ppm);
    }
    auto at = [&](double xmm, double ymm) { return img.pixelColor(int(xmm * ppm), int(ymm * ppm)); };
    EXPECT_EQ(at(20 + 66.5, 40), QColor(Qt::red));       // the red column line, mid-height
    EXPECT_NE(at(20 + 50, 40), QColor(Qt::white));        // the black one at 100 px
    EXPECT_EQ(at(20 + 50, 40).red(), at(20 + 50, 40).blue());
    EXPECT_EQ(at(20 + 30, 40), QColor(Qt::white));        // inside a cell: nothing
    EXPECT_NE(at(20 + 30, 15), QColor(Qt::white));        // the top border
    EXPECT_NE(at(20 + 30, 65), QColor(Qt::white));        // the bottom border
}
