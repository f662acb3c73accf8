#pragma once
// TQRPrintableGrid: a ruled grid printed inside a band - an outer border and vertical and
// horizontal lines at stored positions, each line with its own pen. Report forms place it
// behind their texts to print tables with lines on plain paper.
//
// The element is placed in millimetres like any other item (Left, Top, Width, Height: its
// printed size). Line positions, VOffset and pen widths are in screen pixels of the design
// size ScreenWidth x ScreenHeight (200 x 100 when created); printing scales them by the ratio
// of the printed size to that design size, so the grid keeps its proportions whatever size
// it prints at.
//
//   auto* grid = band->Add(std::make_unique<TQRPrintableGrid>());
//   grid->Name = "Grid"; grid->Width = 270; grid->Height = 6;
//   grid->SetColsNo(10);                       // 9 vertical lines, the last column the rest
//   grid->Margins = {qgmDrawTop, qgmDrawBottom};
//   grid->StretchGrid = true;                  // as wide as the band
//
// Preview, PDF and printer draw the same rendered lines (report_pages.h).
#include "platform/report/report.h"

#include <QColor>
#include <set>
#include <vector>

// A pen as the forms store it: colour, style (Qt::PenStyle; NoPen draws nothing), width in
// screen pixels (a pixel prints as 1/96 inch, at least a hairline) and mode (kept only: every
// line is drawn over what is below it).
struct TQRGridPen {
    QColor Color = Qt::black;
    int Style = Qt::SolidLine;
    int Width = 1;
    int Mode = 0;
    bool operator==(const TQRGridPen&) const = default;
};

struct TQRGridLine {
    int Position = 0;  // screen pixels from the element's left (columns) or top (rows)
    TQRGridPen Pen;
};

enum TQRGridMargin { qgmDrawTop, qgmDrawLeft, qgmDrawRight, qgmDrawBottom };
using TQRGridMargins = std::set<TQRGridMargin>;

class TQRPrintableGrid : public TQRPrintable {
public:
    TQRPrintableGrid();

    TQRGridPen BorderPen;
    TQRGridMargins Margins{qgmDrawTop, qgmDrawLeft, qgmDrawRight, qgmDrawBottom};
    bool StretchGrid = false;  // border and row lines as wide as the band (from the element's
                               // left); the column lines keep their places
    int VOffset = 0;           // screen pixels from the element's top to the grid's top
    int ScreenWidth = 200;     // the design size the positions refer to
    int ScreenHeight = 100;

    int ColsNo() const { return int(m_cols.size()) + 1; }
    int RowsNo() const { return int(m_rows.size()) + 1; }
    // N columns (N - 1 lines): fewer drops the last lines; more spreads the new lines evenly
    // over the room right of the last one, the last column taking the remainder. Values below
    // 1 count as 1.
    void SetColsNo(int n);
    void SetRowsNo(int n);

    // The lines, each list in order of position.
    const std::vector<TQRGridLine>& ColLines() const { return m_cols; }
    const std::vector<TQRGridLine>& RowLines() const { return m_rows; }
    // Replaces or adds the line at a position (its pen a copy of BorderPen unless given).
    void SetColLine(int position, const TQRGridPen* pen = nullptr);
    void SetRowLine(int position, const TQRGridPen* pen = nullptr);
    // Gives the line at `index` its own pen.
    void SetColPen(int index, const TQRGridPen& pen) { m_cols.at(size_t(index)).Pen = pen; }
    void SetRowPen(int index, const TQRGridPen& pen) { m_rows.at(size_t(index)).Pen = pen; }

    // The stored form of a list: five integers per line (position, colour, style, width,
    // mode), and back (a list whose length is no multiple of five is refused: false).
    static QList<int> StoreLines(const std::vector<TQRGridLine>& lines);
    static bool LoadLines(const QList<int>& data, std::vector<TQRGridLine>& lines);
    bool LoadColLines(const QList<int>& data) { return LoadLines(data, m_cols); }
    bool LoadRowLines(const QList<int>& data) { return LoadLines(data, m_rows); }

protected:
    bool IsText() const override { return false; }
    void ProduceShapes(TQRRenderer& r, const QRectF& place, double bandBottom,
                       std::vector<TQRPageItem>& out) override;

private:
    static void resize(std::vector<TQRGridLine>& lines, int count, int extent, const TQRGridPen& pen);
    static void setLine(std::vector<TQRGridLine>& lines, int position, const TQRGridPen& pen);
    std::vector<TQRGridLine> m_cols;
    std::vector<TQRGridLine> m_rows;
};
