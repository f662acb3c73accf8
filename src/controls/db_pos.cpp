/*
 * Paints a gauge of how far the current record is through its dataset. Dataset events lead to
 * refresh, which reads the record count and number and asks for a repaint; painting turns them
 * into a percentage and draws the chosen shape.
 */
#include "controls/db_pos.h"

#include <QPainter>
#include <QtMath>

TDBPos::TDBPos(QWidget* parent)
    : QWidget(parent)
{
    resize(100, 100);
}

TDBPos::~TDBPos() = default;

int TDBPos::PercentDone() const
{
    const int range = MaxValue - MinValue;
    if (range <= 0)
        return 0;
    // The product is taken in 64 bits, as a large record number times 100 overflows an int. Record
    // 12 of 340 gives 1200 / 340 = 3.
    return int((qint64(Progress) - MinValue) * 100 / range);
}

void TDBPos::refresh()
{
    TDataSet* ds = DataSet();
    MinValue = 0;
    if (ds && ds->Active()) {
        MaxValue = ds->RecordCount();
        Progress = ds->RecNo();
    } else {
        MaxValue = 0;
        Progress = 0;
    }
    update();
}

void TDBPos::paintEvent(QPaintEvent*)
{
    QPixmap buffer(size());
    buffer.fill(BackColor);
    QPainter p(&buffer);
    QRect inner = rect();
    if (SingleBorder)
        inner.adjust(1, 1, -1, -1);
    // PercentDone is not limited itself, so the shapes rely on this clamp.
    const int percent = qBound(0, PercentDone(), 100);
    p.setPen(Qt::NoPen);
    p.setBrush(ForeColor);
    switch (Kind) {
    case gkText:
        break;
    case gkHorizontalBar:
        p.drawRect(QRect(inner.left(), inner.top(), qRound(inner.width() * percent / 100.0), inner.height()));
        break;
    case gkVerticalBar: {
        const int h = qRound(inner.height() * percent / 100.0);
        // bottom() is the last row inside the rectangle, hence the + 1.
        p.drawRect(QRect(inner.left(), inner.bottom() - h + 1, inner.width(), h));
        break;
    }
    case gkPie:
        // Angles are in sixteenths of a degree and negative ones run clockwise from the top: 25
        // percent gives -1440, a quarter turn.
        p.drawPie(inner, 90 * 16, -percent * 360 * 16 / 100);
        break;
    case gkNeedle: {
        p.setPen(QPen(ForeColor, 2));
        const QPointF c(inner.center().x(), inner.bottom());
        // 0 percent points left, 50 straight up and 100 right.
        const double angle = M_PI * (1.0 - percent / 100.0);
        const double r = qMin(inner.width() / 2.0, double(inner.height()));
        p.drawLine(c, QPointF(c.x() + r * qCos(angle), c.y() - r * qSin(angle)));
        break;
    }
    }
    if (ShowText) {
        // White combined by XOR inverts what lies below, so the text stays visible across the edge
        // of a black bar on white.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::white);
        p.drawText(inner, Qt::AlignCenter, Text());
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (SingleBorder) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.end();
    QPainter(this).drawPixmap(0, 0, buffer);
}
