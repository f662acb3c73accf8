/*
 * Keeps at most one please-wait window, held in g_form, and paints it while the caller's work
 * blocks the event loop. ShowWorkMessage creates it and pumps events until it is visible,
 * UpdateWorkMessage changes its text, and HideWorkMessage deletes it and gives the activation
 * back. Shows are not counted: the first hide removes the window however many shows came before.
 */
#include "controls/work_message.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace {

// Both pointers turn null by themselves when their widget is destroyed, for example the form along
// with its owner.
QPointer<TMessageForm> g_form;
QPointer<QWidget> g_previousActive;  // the active window when the form appeared

QScreen* screenOf(const QWidget* w)
{
    if (w && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}

// A new window appears only once the window system has shown it; the computation that
// follows keeps the event loop busy, so wait (briefly, without user input) for that.
void waitUntilExposed(QWidget* w)
{
    QElapsedTimer timer;
    timer.start();
    // Gives up after about 500 ms, so a window that is never exposed cannot hold up the work; each
    // pass handles events for up to 20 ms.
    while (w->windowHandle() && !w->windowHandle()->isExposed() && timer.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

}  // namespace

TMessageForm::TMessageForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName("MessageForm");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);

    MessagePanel = new QFrame(this);
    MessagePanel->setObjectName("MessagePanel");
    MessagePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    MsgPanel = new QLabel(MessagePanel);
    MsgPanel->setObjectName("MsgPanel");
    MsgPanel->setAlignment(Qt::AlignCenter);
    MsgPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // the window sets the width
    MsgPanel->setAutoFillBackground(true);
    QPalette pal = MsgPanel->palette();
    // Takes the Active colours for all states, since this window normally stays inactive and would
    // otherwise show the inactive highlight.
    pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Active, QPalette::HighlightedText));
    MsgPanel->setPalette(pal);

    Image1 = new QLabel(MessagePanel);
    Image1->setObjectName("Image1");
    // 39 - 8 = 31 pixels square, with the icon requested at 27.
    const int side = kDesignHeight - 8;
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side - 4, side - 4));
    Image1->setFixedSize(side, side);
    Image1->setAlignment(Qt::AlignCenter);

    auto* inner = new QHBoxLayout(MessagePanel);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->setSpacing(2);
    inner->addWidget(MsgPanel, 1);
    inner->addWidget(Image1);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(MessagePanel);

    setFixedSize(kDesignWidth, kDesignHeight);
    const QRect screen = screenOf(owner)->geometry();
    move(screen.x() + (screen.width() - kDesignWidth) / 2, screen.y() + (screen.height() - kDesignHeight) / 2);
}

void TMessageForm::SetText(const QString& text, bool widen)
{
    if (widen) {
        const int textWidth = QFontMetrics(MsgPanel->font()).horizontalAdvance(text);
        const int room = kDesignWidth - Image1->width();
        // With the 31-pixel icon the room is 325 - 31 = 294. A text 400 wide gives 400 - 294 + 325
        // + 18 = 449, or the screen width if that is less; a text of 294 or less leaves the size
        // alone.
        if (textWidth > room) {
            const QRect screen = screenOf(this)->geometry();
            const int width = std::min(textWidth - room + kDesignWidth + 18, screen.width());
            setFixedWidth(width);
            move(screen.x() + (screen.width() - width) / 2, y());
        }
    }
    MsgPanel->setText(text);
    // Paints now instead of queueing a paint event, which would wait until the work returns to the
    // event loop.
    repaint();
}

QString TMessageForm::Text() const
{
    return MsgPanel->text();
}

void ShowWorkMessage(QWidget* owner, const QString& text)
{
    // A window already shown is reused; the new owner is ignored.
    if (g_form) {
        UpdateWorkMessage(text);
        return;
    }
    // The window must not take the focus from the computation's window; where the
    // window system activates it anyway, the previous window gets activated again.
    g_previousActive = QApplication::activeWindow();
    g_form = new TMessageForm(owner);
    g_form->SetText(text, true);
    g_form->show();
    waitUntilExposed(g_form);
    // The events handled during the wait may have destroyed the form.
    if (!g_form)
        return;
    g_form->repaint();
    if (g_previousActive && QApplication::activeWindow() == g_form)
        g_previousActive->activateWindow();
}

void UpdateWorkMessage(const QString& text)
{
    if (g_form)
        g_form->SetText(text, false);
}

void HideWorkMessage()
{
    if (!g_form)
        return;
    // The global is cleared before closing, so code run by the close finds no current form.
    // Whether the form was active has to be read while it still exists.
    TMessageForm* form = g_form;
    g_form = nullptr;
    const bool wasActive = QApplication::activeWindow() == form;
    form->close();
    delete form;
    // Only when the form held the activation; a window the user has switched to meanwhile stays
    // active.
    if (wasActive && g_previousActive)
        g_previousActive->activateWindow();
    g_previousActive = nullptr;
}

TMessageForm* WorkMessageForm()
{
    return g_form;
}
