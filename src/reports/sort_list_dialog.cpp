/*
 * Keeps the order of the sort fields in a plain object and shows it in a list the user can
 * rearrange. A button or a drop asks TSortOrder for the move, gets back the item's new place, and
 * the list is refilled from the order with that place current. The list box does not move items
 * itself: it turns a drag into two row numbers and hands them to OnMove. The caller's order is
 * replaced when the dialog ends with OK.
 */
#include "reports/sort_list_dialog.h"

#include "reports/select_dialogs.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

TSortOrder::TSortOrder() : Items{QStringLiteral("Denumire"), QStringLiteral("Descriere")} {}

int TSortOrder::MoveUp(int index)
{
    // A list without a current row gives -1, which comes back unchanged here, so the buttons need
    // no check of their own.
    if (index <= 0 || index >= Items.size()) return index;
    Items.move(index, index - 1);
    return index - 1;
}

int TSortOrder::MoveDown(int index)
{
    if (index < 0 || index >= Items.size() - 1) return index;
    Items.move(index, index + 1);
    return index + 1;
}

int TSortOrder::MoveTo(int from, int onto)
{
    if (from < 0 || from >= Items.size() || onto < 0 || onto >= Items.size()) return from;
    // The item is taken out and put back at index `onto`, so it ends there whether it came from
    // above or below: with two items, 0 onto 1 and 1 onto 0 both swap them.
    Items.move(from, onto);
    return onto;
}

QString TSortOrder::Text() const
{
    QStringList parts;
    for (const QString& i : Items) parts << QStringLiteral(" C.") + i;
    return parts.join(',');
}

// ---------------------------------------------------------------------------------------
TSortListBox::TSortListBox(QWidget* parent) : QListWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setAutoScroll(false);  // our own timer scrolls
    ScrollTimer = new QTimer(this);
    ScrollTimer->setInterval(100);
    connect(ScrollTimer, &QTimer::timeout, this, [this] {
        // The timer stops itself on the first tick after the pointer has left the edge zone;
        // dragMoveEvent just sets the step.
        if (ScrollStep == 0) {
            ScrollTimer->stop();
            return;
        }
        verticalScrollBar()->setValue(verticalScrollBar()->value() + ScrollStep);
    });
}

void TSortListBox::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->source() == this) e->acceptProposedAction();
    else e->ignore();
}

void TSortListBox::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->source() != this) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    const int y = e->position().toPoint().y();
    // Half a row, but at least 4 pixels. With rows of 20 in a viewport of 100 the edge is 10: y
    // below 10 scrolls up, y above 90 scrolls down.
    const int edge = qMax(4, sizeHintForRow(0) / 2);
    ScrollStep = y < edge ? -1 : (y > viewport()->height() - edge ? 1 : 0);
    if (ScrollStep != 0 && !ScrollTimer->isActive()) ScrollTimer->start();
}

void TSortListBox::dragLeaveEvent(QDragLeaveEvent* e)
{
    ScrollStep = 0;
    ScrollTimer->stop();
    QListWidget::dragLeaveEvent(e);
}

void TSortListBox::dropEvent(QDropEvent* e)
{
    ScrollStep = 0;
    ScrollTimer->stop();
    const int from = currentRow();
    const QModelIndex onto = indexAt(e->position().toPoint());
    // The move is ours: Qt's own would also take a drop below the last item.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    // OnMove leads to fill(), which clears the list, so both rows are read as plain numbers before
    // the call.
    if (onto.isValid() && OnMove) OnMove(from, onto.row());
}

// ---------------------------------------------------------------------------------------
TSortListDlg::TSortListDlg(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Ordinea de sortare"));
    auto* top = new QVBoxLayout(this);
    Label = new QLabel(QString::fromUtf8(
                           "Specificati ordinea cîmpurilor în care trebuie sortate articolele din cadrul aceleiasi grupe; "
                           "modificati ordinea prin \"tragere\" cu mouse-ul sau folositi butoanele dedicate."),
                       this);
    Label->setWordWrap(true);
    top->addWidget(Label);
    auto* row = new QHBoxLayout;
    LB = new TSortListBox(this);
    row->addWidget(LB, 1);
    auto* side = new QVBoxLayout;
    UpBtn = new QPushButton(QStringLiteral("&Sus"), this);
    DownBtn = new QPushButton(QStringLiteral("&Jos"), this);
    side->addWidget(UpBtn);
    side->addWidget(DownBtn);
    side->addStretch();
    row->addLayout(side);
    top->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Renunta"), this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    top->addLayout(buttons);
    connect(UpBtn, &QPushButton::clicked, this, [this] { UpClick(); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { DownClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    LB->OnMove = [this](int from, int onto) { DropOn(from, onto); };
    fill(0);
}

void TSortListDlg::fill(int current)
{
    // Clearing also loses the current row; setting it again lets repeated clicks on a button carry
    // the same item further.
    LB->clear();
    LB->addItems(m_order.Items);
    LB->setCurrentRow(current);
}

void TSortListDlg::UpClick()
{
    fill(m_order.MoveUp(LB->currentRow()));
}

void TSortListDlg::DownClick()
{
    fill(m_order.MoveDown(LB->currentRow()));
}

void TSortListDlg::DropOn(int from, int onto)
{
    fill(m_order.MoveTo(from, onto));
}

bool AskSortOrder(QWidget* owner, QStringList& order)
{
    TSortListDlg dlg(owner);
    if (!ExecSelectionDialog(dlg)) return false;
    order = dlg.Order().Items;
    return true;
}
