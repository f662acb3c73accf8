/*
 * Builds a modal month calendar and hands the chosen day back to the caller. The calendar widget's
 * selection is the only copy of the date: the arrow buttons, the page keys and SetDate all change
 * it, and its selectionChanged signal refreshes the month title. Page keys arrive by two routes,
 * the event filter for the day grid and keyPressEvent for the rest of the dialog, and both end in
 * PageKey. PickDateFromCalendar wraps the whole exchange in one call.
 */
#include "controls/date_calendar.h"

#include "controls/window_placement.h"
#include "platform/core/formats.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TBrDateForm::TBrDateForm(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle("Selecteaza data");

    PrevMonthBtn = new QToolButton(this);
    PrevMonthBtn->setObjectName("PrevMonthBtn");
    PrevMonthBtn->setArrowType(Qt::LeftArrow);
    // Without focus on click, the arrows leave the keyboard in the day grid, so the cursor keys
    // keep working after a month change.
    PrevMonthBtn->setFocusPolicy(Qt::NoFocus);
    NextMonthBtn = new QToolButton(this);
    NextMonthBtn->setObjectName("NextMonthBtn");
    NextMonthBtn->setArrowType(Qt::RightArrow);
    NextMonthBtn->setFocusPolicy(Qt::NoFocus);
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName("TitleLabel");
    TitleLabel->setAlignment(Qt::AlignCenter);
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);

    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName("Calendar");
    Calendar->setFirstDayOfWeek(Qt::Monday);
    // The row with the arrows and TitleLabel takes the place of the built-in navigation bar.
    Calendar->setNavigationBarVisible(false);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Only the weekday header comes from here; the title uses the program's month names.
    Calendar->setLocale(QLocale(QLocale::Romanian, QLocale::Romania));
    Calendar->setGridVisible(true);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("&Renunta", this);
    CancelBtn->setObjectName("CancelBtn");

    auto* top = new QHBoxLayout;
    top->addWidget(PrevMonthBtn);
    top->addWidget(TitleLabel, 1);
    top->addWidget(NextMonthBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Calendar, 1);
    layout->addLayout(buttons);

    connect(PrevMonthBtn, &QToolButton::clicked, this, &TBrDateForm::PrevMonth);
    connect(NextMonthBtn, &QToolButton::clicked, this, &TBrDateForm::NextMonth);
    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TBrDateForm::UpdateTitle);
    // A double-click on a day (or Enter on it) is OK.
    connect(Calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The day grid handles PgUp and PgDn itself; ours come first.
    Calendar->installEventFilter(this);
    // Key presses go to the inner view that draws the days, not to the calendar around it, so the
    // view needs the filter too.
    if (auto* view = Calendar->findChild<QAbstractItemView*>())
        view->installEventFilter(this);

    Calendar->setFocus();
    // No selection change has been signalled yet, so the first title is written by hand.
    UpdateTitle();
}

QDate TBrDateForm::Date() const
{
    return Calendar->selectedDate();
}

void TBrDateForm::SetDate(const QDate& date)
{
    if (date.isValid())
        Calendar->setSelectedDate(date);
    // An invalid date keeps the current selection, and selecting the same day again emits no
    // signal, so the title is refreshed here in either case.
    UpdateTitle();
}

void TBrDateForm::PrevMonth()
{
    // addMonths shortens the day where the month needs it: 31 March goes back to 28 or 29
    // February, and going forward again gives 28 or 29 March, not the 31st.
    Calendar->setSelectedDate(Date().addMonths(-1));
}

void TBrDateForm::NextMonth()
{
    Calendar->setSelectedDate(Date().addMonths(1));
}

void TBrDateForm::UpdateTitle()
{
    TitleLabel->setText(FormatDateTime("mmmm, yyyy", Date()));
}

bool TBrDateForm::PageKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_PageUp) {
        PrevMonth();
        return true;
    }
    if (event->key() == Qt::Key_PageDown) {
        NextMonth();
        return true;
    }
    return false;
}

bool TBrDateForm::eventFilter(QObject* watched, QEvent* event)
{
    // The type test must come first, as the cast is valid only for key events. Returning true
    // keeps the key from the grid, so one press moves one month.
    if (event->type() == QEvent::KeyPress && PageKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TBrDateForm::keyPressEvent(QKeyEvent* event)
{
    // Reached when a button has the focus and passes the key up to the dialog.
    if (PageKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TBrDateForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The base class may position the dialog itself while showing it, so centring has to follow
    // that call.
    CentreOnScreen(this);
}

bool PickDateFromCalendar(QWidget* owner, QDate& date)
{
    TBrDateForm form(owner);
    form.SetDate(date);
    // Escape and closing the window also end as not accepted, leaving the caller's date as it was.
    if (form.exec() != QDialog::Accepted)
        return false;
    date = form.Date();
    return true;
}
