/*
 * Paints the label's text itself, shadow copies first and the real text last, so that it covers
 * them. QLabel's own painting is not called, so a pixmap or rich text would not be rendered.
 */
#include "controls/label_3d.h"

#include <QPainter>

TLabel3D::TLabel3D(QWidget* parent)
    : QLabel(parent)
{
    resize(62, 16);
}

void TLabel3D::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = contentsRect();
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic;
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    auto draw = [&](const QColor& c, int dx, int dy) {
        p.setPen(c);
        p.drawText(r.translated(dx, dy), flags, text());
    };
    // Light above and to the left looks raised, light below and to the right recessed; the heavy
    // styles add a dark copy on the opposite side.
    switch (CaptionStyle) {
    case csRaised: draw(light, -1, -1); break;
    case csHeavyRaised: draw(light, -1, -1); draw(dark, 1, 1); break;
    case csRecessed: draw(light, 1, 1); break;
    case csHeavyRecessed: draw(light, 1, 1); draw(dark, -1, -1); break;
    case csNone: break;
    }
    draw(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText), 0, 0);
}
