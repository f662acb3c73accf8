/*
 * Keeps two sorted lists of ruling lines in design pixels and turns them into line items in
 * millimetres when the band prints. The line lists change through resize, which adds or drops
 * lines at the end, or through setLine, which inserts by position; a stored list is rebuilt
 * through setLine as well. ProduceShapes then scales the positions to the printed frame and emits
 * the border first, the rows next and the columns last, so later lines lie over earlier ones.
 */
#include "platform/report/printable_grid.h"

#include <algorithm>

namespace {

constexpr double kMmPerPixel = 25.4 / 96.0;

}  // namespace

TQRPrintableGrid::TQRPrintableGrid()
{
    // The printed size starts at the design size, 200 pixels giving about 52.9 mm, so the scale is
    // 1 until Width or Height is changed.
    Width = ScreenWidth * kMmPerPixel;
    Height = ScreenHeight * kMmPerPixel;
    m_cols.push_back({100, BorderPen});
}

void TQRPrintableGrid::resize(std::vector<TQRGridLine>& lines, int count, int extent, const TQRGridPen& pen)
{
    count = std::max(count, 1) - 1;  // lines wanted
    if (int(lines.size()) >= count) {
        lines.resize(size_t(count));
        return;
    }
    const int last = lines.empty() ? 0 : lines.back().Position;
    const int k = int(lines.size());
    // The room right of the last line is shared among the columns still to be made. With one line
    // at 100, an extent of 200 and four columns wanted, the step is (200 - 100) / 3 = 33, giving
    // lines at 133 and 166.
    const int step = (extent - last) / (count + 1 - k);
    for (int i = 1; int(lines.size()) < count; ++i)
        lines.push_back({last + i * step, pen});
}

void TQRPrintableGrid::SetColsNo(int n) { resize(m_cols, n, ScreenWidth, BorderPen); }
void TQRPrintableGrid::SetRowsNo(int n) { resize(m_rows, n, ScreenHeight, BorderPen); }

void TQRPrintableGrid::setLine(std::vector<TQRGridLine>& lines, int position, const TQRGridPen& pen)
{
    // The binary search relies on the list being sorted already, and inserting at its result keeps
    // it so, with one line per position.
    auto it = std::lower_bound(lines.begin(), lines.end(), position,
                               [](const TQRGridLine& l, int p) { return l.Position < p; });
    if (it != lines.end() && it->Position == position)
        it->Pen = pen;
    else
        lines.insert(it, {position, pen});
}

void TQRPrintableGrid::SetColLine(int position, const TQRGridPen* pen) { setLine(m_cols, position, pen ? *pen : BorderPen); }
void TQRPrintableGrid::SetRowLine(int position, const TQRGridPen* pen) { setLine(m_rows, position, pen ? *pen : BorderPen); }

QList<int> TQRPrintableGrid::StoreLines(const std::vector<TQRGridLine>& lines)
{
    QList<int> data;
    for (const TQRGridLine& l : lines)
        data << l.Position << int(l.Pen.Color.rgb() & 0xffffff) << l.Pen.Style << l.Pen.Width << l.Pen.Mode;
    return data;
}

bool TQRPrintableGrid::LoadLines(const QList<int>& data, std::vector<TQRGridLine>& lines)
{
    if (data.size() % 5 != 0)
        return false;
    std::vector<TQRGridLine> read;
    for (qsizetype i = 0; i < data.size(); i += 5) {
        TQRGridPen pen;
        // The stored colour has 24 bits without alpha, so full opacity is put back here.
        pen.Color = QColor::fromRgb(QRgb(0xff000000u | quint32(data[i + 1])));
        pen.Style = data[i + 2];
        pen.Width = data[i + 3];
        pen.Mode = data[i + 4];
        // Going through setLine sorts a list stored out of order; of two lines at one position the
        // later pen stays.
        setLine(read, data[i], pen);
    }
    lines = std::move(read);
    return true;
}

void TQRPrintableGrid::ProduceShapes(TQRRenderer&, const QRectF& place, double bandBottom,
                                     std::vector<TQRPageItem>& out)
{
    QRectF r = place;
    // The column lines keep the element's own scale: stretched, the grid's border and row
    // lines reach the band's right edge, while the column lines stay beside the texts they
    // rule off.
    const double sx = ScreenWidth > 0 ? place.width() / ScreenWidth : 0;
    if (StretchGrid && Band() && Band()->Report()) {
        const TQuickRep& rep = *Band()->Report();
        const double bandRight = rep.OrientedPaperSize().width() - rep.Page.RightMargin;
        r.setRight(std::max(r.left(), bandRight));
    }
    // Taken from r while sx comes from place: StretchGrid changes just the right edge, so the
    // vertical scale is the same either way.
    const double sy = ScreenHeight > 0 ? r.height() / ScreenHeight : 0;
    const double top = r.top() + VOffset * sy;
    auto line = [&](const TQRGridPen& pen, QPointF a, QPointF b) {
        if (pen.Style == Qt::NoPen)
            return;
        TQRPageItem l;
        l.kind = TQRPageItem::Line;
        l.color = pen.Color.rgba();
        // One pixel prints as about 0.26 mm; a width of 0 is raised to 0.1 mm.
        l.penWidth = float(std::max(pen.Width * kMmPerPixel, 0.1));
        l.penStyle = quint8(pen.Style);
        l.rect = QRectF(a, b);
        out.push_back(l);
    };
    if (Margins.count(qgmDrawTop))
        line(BorderPen, {r.left(), top}, {r.right(), top});
    if (Margins.count(qgmDrawRight))
        line(BorderPen, {r.right(), top}, {r.right(), r.bottom()});
    if (Margins.count(qgmDrawBottom))
        line(BorderPen, {r.left(), r.bottom()}, {r.right(), r.bottom()});
    if (Margins.count(qgmDrawLeft))
        line(BorderPen, {r.left(), top}, {r.left(), r.bottom()});
    for (const TQRGridLine& l : m_rows) {
        const double y = top + l.Position * sy;
        line(l.Pen, {r.left(), y}, {r.right(), y});
    }
    for (const TQRGridLine& l : m_cols) {
        const double x = r.left() + l.Position * sx;
        // The small tolerance keeps a column line that falls exactly on the right edge despite
        // rounding.
        if (x > r.right() + 1e-9)
            continue;  // a grid narrowed to its band: past its right edge
        line(l.Pen, {x, top}, {x, r.bottom()});
    }
}
