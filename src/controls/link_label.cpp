/*
 * Draws a clickable caption and hands its address to an opener. A left release inside the label
 * emits clicked, then builds the address from Url or the caption, checks its scheme and calls the
 * opener, which is one function shared by all labels. Entering and leaving with the mouse only
 * flips a flag and asks for a repaint, which then picks the text colour.
 */
#include "controls/link_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QUrl>
#include <functional>

namespace {
std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> f = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return f;
}
}  // namespace

QString URLTypePrefix(TURLType type)
{
    switch (type) {
    case utFile: return "file://";
    case utFtp: return "ftp://";
    case utGopher: return "gopher://";
    case utHttp: return "http://";
    case utHttps: return "https://";
    case utMailto: return "mailto:";
    case utNews: return "news:";
    case utTelnet: return "telnet:";
    case utWais: return "wais:";
    }
    // Reached only for a value outside the enum. Every string starts with an empty prefix, so
    // TargetURL then adds nothing.
    return QString();
}

void TLinkLabel::SetOpener(std::function<bool(const QUrl&)> f)
{
    // An empty function brings the desktop opener back, so ExecuteURL can call the opener without
    // testing it.
    opener() = f ? std::move(f) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

TLinkLabel::TLinkLabel(QWidget* parent)
    : QLabel(parent)
{
    resize(65, 17);
    setCursor(Qt::PointingHandCursor);
    ShadowColor = palette().color(QPalette::Light);
}

QString TLinkLabel::TargetURL() const
{
    QString target = Url.isEmpty() ? text() : Url;
    target.remove('&');  // accelerator marks of the caption
    // A target that already names its scheme keeps it ("mailto:a@b", not "mailto:mailto:a@b").
    const QString prefix = URLTypePrefix(URLType);
    if (URLTypeAdd && !target.startsWith(prefix, Qt::CaseInsensitive))
        target = prefix + target;
    return target;
}

bool TLinkLabel::ExecuteURL()
{
    if ((Url.isEmpty() && text().isEmpty()) || !URLEnabled)
        return false;
    // The scheme is tested on the same QUrl that is opened, after the prefix is added. A utFtp
    // label with URLTypeAdd is therefore turned down, and so is an address without any scheme.
    const QUrl url(TargetURL(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Only web pages and mail messages are opened; a link can never start a program.
    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        return false;
    return opener()(url);
}

void TLinkLabel::paintEvent(QPaintEvent*)
{
    // QLabel's own painting is not called, so only what is drawn here appears.
    QPainter p(this);
    const QRect r = contentsRect();
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic;
    QString caption = text();
    // The disabled look is a light copy one pixel down and right under the greyed text. It returns
    // early, so shadow, hover colour and focus frame are left out.
    if (!isEnabled()) {
        p.setPen(palette().color(QPalette::Light));
        p.drawText(r.translated(1, 1), flags, caption);
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(r, flags, caption);
        return;
    }
    if (ShadowSize > 0) {
        // With ShadowSize 2 and spLeftTop both shifts are -2: the text moves to +2 and its shadow
        // falls back on the original rectangle. With spRightBottom the text stays and the shadow
        // moves.
        int dx = 0, dy = 0;
        switch (ShadowPos) {
        case spLeftTop: dx = -ShadowSize; dy = -ShadowSize; break;
        case spLeftBottom: dx = -ShadowSize; dy = ShadowSize; break;
        case spRightBottom: dx = ShadowSize; dy = ShadowSize; break;
        case spRightTop: dx = ShadowSize; dy = -ShadowSize; break;
        }
        // The text moves away from a shadow that lies left or above it.
        QRect textRect = r.translated(dx < 0 ? -dx : 0, dy < 0 ? -dy : 0);
        p.setPen(ShadowColor);
        p.drawText(textRect.translated(dx, dy), flags, caption);
        p.setPen(m_hover ? LinkColor : palette().color(QPalette::WindowText));
        p.drawText(textRect, flags, caption);
    } else {
        p.setPen(m_hover ? LinkColor : palette().color(QPalette::WindowText));
        p.drawText(r, flags, caption);
    }
    // FocusControl is a QPointer, so it reads as null once the widget is destroyed.
    if (ShowFocus && FocusControl && FocusControl->hasFocus()) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}

void TLinkLabel::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QLabel::leaveEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The pressed label keeps receiving the mouse, so the release can fall outside it; dragging
    // off thus cancels the click. The signal comes first and is sent even when URLEnabled is
    // false, so a slot can still change Url before it is opened.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        ExecuteURL();
        update();
    }
    QLabel::mouseReleaseEvent(event);
}
