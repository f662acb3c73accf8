/*
 * Shows the users in a grid and passes each change to the editing object, which holds the real
 * rows. A changed cell goes to the matching setter and the whole row is then drawn again from the
 * record; leaving a row, or closing the form, posts it. Grid row n must be row n of the editing
 * object, so additions and deletions are made there first and in the grid after. The m_filling
 * flag tells the form's own writes to cells from the user's edits.
 */
#include "frame/users_editor.h"

#include "controls/pick_list_delegate.h"
#include "controls/program_utils.h"
#include "frame/password_edit.h"
#include "platform/db/database.h"

#include <algorithm>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------

TUserPasswordDlg::TUserPasswordDlg(QWidget* owner, Acceptor accept)
    : QDialog(owner)
    , m_accept(std::move(accept))
{
    setWindowTitle(QStringLiteral("Parola"));
    auto* passwordLabel = new QLabel(QStringLiteral("Noua p&arola:"), this);
    m_password = new TPasswordEdit(this);
    passwordLabel->setBuddy(m_password);
    auto* confirmLabel = new QLabel(QStringLiteral("&Confirmati noua parola:"), this);
    m_confirmation = new TPasswordEdit(this);
    confirmLabel->setBuddy(m_confirmation);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abandoneaza"), this);

    auto* fields = new QGridLayout;
    fields->addWidget(passwordLabel, 0, 0);
    fields->addWidget(m_password, 0, 1);
    fields->addWidget(confirmLabel, 1, 0);
    fields->addWidget(m_confirmation, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // OK does not accept the dialog directly: OkClicked first asks the callback, which may refuse.
    connect(m_ok, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TUserPasswordDlg::OkClicked()
{
    const bool ok = m_accept(m_password->text(), m_confirmation->text());
    // Both fields are emptied whatever the answer, so after a refusal the password is typed twice
    // again.
    m_password->clear();
    m_confirmation->clear();
    if (ok)
        accept();
    else
        m_password->setFocus();
}

// ---------------------------------------------------------------------------------------

QString TUserForm::ColumnHint(int column)
{
    switch (column) {
    case colName:
        return QStringLiteral("Numele si prenumele utilizatorului, agentului de vinzare, etc.");
    case colInit:
        return QStringLiteral("Initialele unice ale utilizatorului.");
    case colAcces:
        return QString::fromUtf8("Completati astfel: 0 pentru administrator, 1 pentru secretar, 2 pentru agenti de vînzare.");
    }
    return {};
}

TUserForm::TUserForm(QWidget* owner, TDatabase& db)
    : QDialog(owner)
    , m_editing(db)
{
    setWindowTitle(QStringLiteral("Utilizatori"));
    // Loaded before the grid is built, because the number of rows and the list of levels come from
    // it.
    m_editing.Load();

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Nume"), QStringLiteral("Initiale"), QStringLiteral("Acces")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Text limited to the field's size; the access level picked from the levels that have rights.
    auto* editors = new TPickListDelegate(m_grid);
    // Asked per cell, so it reads the levels held by m_editing at that moment. Columns other than
    // the access level get an empty list.
    editors->PickList = [this](const QModelIndex& index) {
        QStringList levels;
        if (index.column() == colAcces)
            for (int level : m_editing.AccessLevels())
                levels << QString::number(level);
        return levels;
    };
    editors->SetupEdit = [](QLineEdit* edit, const QModelIndex& index) {
        // Must agree with the limits PostRow checks: 3 characters for initials, 20 for a name.
        edit->setMaxLength(index.column() == colInit ? 3 : 20);
    };
    m_grid->setItemDelegate(editors);
    const QFontMetrics fm(m_grid->font());
    m_grid->setColumnWidth(colName, fm.averageCharWidth() * 25);
    // Lets eventFilter see the grid's keys before the grid acts on them.
    m_grid->installEventFilter(this);

    m_password = new QPushButton(QStringLiteral("&Parola..."), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_password);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    // The grid shows all its columns without scrolling sideways.
    int columns = m_grid->verticalHeader()->sizeHint().width() + 2 * m_grid->frameWidth() +
                  m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // Added to the row header, frame and scroll bar widths counted above, so the column widths
    // must be set before this point.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        columns += m_grid->columnWidth(c);
    m_grid->setMinimumWidth(columns);
    resize(std::max(fm.averageCharWidth() * 60, columns + 24), 320);

    m_filling = true;
    m_grid->setRowCount(m_editing.Count());
    for (int r = 0; r < m_editing.Count(); ++r)
        fillRow(r);
    m_filling = false;

    // Connected after the first fill, so that filling is not taken for editing, but before the
    // first cell is made current, so that its hint is shown.
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int row, int column) { cellEdited(row, column); });
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int previousRow, int previousColumn) {
                currentCellChanged(row, column, previousRow, previousColumn);
            });
    connect(m_password, &QPushButton::clicked, this, [this] { ChangePassword(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    if (m_editing.Count() > 0)
        m_grid->setCurrentCell(0, colName);
}

void TUserForm::fillRow(int row)
{
    // The earlier value is put back at the end, not simply false: during the constructor's loop
    // the flag has to stay set from one row to the next.
    const bool wasFilling = m_filling;
    m_filling = true;
    const TUserRecord& u = m_editing.Row(row);
    // The order of the values is the order of the columns: name, initials, level.
    const QString values[] = {u.Name, u.Init, QString::number(u.Acces)};
    for (int c = 0; c < 3; ++c) {
        QTableWidgetItem* item = m_grid->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            m_grid->setItem(row, c, item);
        }
        item->setText(values[c]);
    }
    m_filling = wasFilling;
}

void TUserForm::cellEdited(int row, int column)
{
    // Setting a cell's text raises cellChanged again; without the flag, fillRow would come back
    // here for its own writes.
    if (m_filling || row < 0 || row >= m_editing.Count())
        return;
    const QString text = m_grid->item(row, column)->text();
    switch (column) {
    case colName:
        m_editing.SetName(row, text);
        break;
    case colInit:
        m_editing.SetInit(row, text);
        break;
    case colAcces: {
        // A text that is no level keeps the level the user had (the cell shows it again);
        // it must not silently become 0, the administrator's level.
        bool ok = false;
        // " 2 " is read as 2; "abc" or an empty text leaves ok false and the record untouched.
        const int level = text.trimmed().toInt(&ok);
        if (ok)
            m_editing.SetAcces(row, level);
        break;
    }
    }
    // The whole row is drawn, not just the edited cell, because a new name also changes the
    // initials.
    fillRow(row);
}

void TUserForm::currentCellChanged(int row, int column, int previousRow, int previousColumn)
{
    if (column != previousColumn || row != previousRow)
        PostStatusText(ColumnHint(column));
    // Moving within a row posts nothing. After a deletion, the previous row reported can lie past
    // the end of m_editing, so it is compared with Count() first. Going back to a refused row is
    // put off to the event loop, because the grid is still in the middle of changing its current
    // cell.
    if (previousRow >= 0 && previousRow != row && previousRow < m_editing.Count() &&
        !m_editing.PostRow(previousRow)) {
        // The refused row stays current, with its edits.
        QTimer::singleShot(0, this, [this, previousRow, previousColumn] {
            // The row may have been removed before the timer fires.
            if (previousRow < m_grid->rowCount())
                m_grid->setCurrentCell(previousRow, previousColumn);
        });
    }
}

void TUserForm::InsertUser()
{
    const int row = m_editing.AddRow();
    m_grid->setRowCount(m_editing.Count());
    fillRow(row);
    // Making the new row current leaves the old one and so posts it. If that is refused, the
    // selection returns to the old row and the empty one stays in the grid, unwritten until
    // something is entered.
    m_grid->setCurrentCell(row, colName);
}

void TUserForm::DeleteUser()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_editing.Count())
        return;
    // When the deletion is refused the grid keeps its row too, so both sides still have the same
    // positions.
    if (m_editing.DeleteRow(row))
        m_grid->removeRow(row);
}

void TUserForm::ChangePassword()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_editing.Count())
        return;
    PostStatusText(QStringLiteral("Parola de recunoastere a utilizatorului."));
    // The row number is copied into the callback; the dialog is modal, so the grid's rows stay put
    // while it is open. Its result is not needed, since SetPassword has by then stored the
    // password or shown why not.
    TUserPasswordDlg dlg(this, [this, row](const QString& password, const QString& confirmation) {
        return m_editing.SetPassword(row, password, confirmation);
    });
    dlg.exec();
}

void TUserForm::done(int result)
{
    // A cell still being edited gives its text first.
    if (QWidget* editor = m_grid->indexWidget(m_grid->currentIndex())) {
        // These slots are protected in the view, so they are called by name. Committing comes
        // before closing, and both before PostAll: the commit is what brings the text through
        // cellEdited and marks the row pending.
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(m_grid, "closeEditor", Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    // OK, Escape and the window's close button all end here, so closing always tries to write the
    // pending rows. A refusal keeps the form open with its edits.
    if (!m_editing.PostAll())
        return;
    QDialog::done(result);
}

bool TUserForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            InsertUser();
            // Answering true consumes the key, so the grid does not handle it as well. Delete
            // without Ctrl goes on to the grid.
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DeleteUser();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowUsers(QWidget* owner, TDatabase& db)
{
    TUserForm form(owner, db);
    form.exec();
}

void ShowUsers(QWidget* owner)
{
    ShowUsers(owner, Session().Database(QStringLiteral("TSTOCK")));
}
