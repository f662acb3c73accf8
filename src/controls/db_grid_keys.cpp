/*
 * Turns key presses into record moves, column moves, inserts, deletes and changes of edit state. A
 * key arrives at the grid or at its editor, passes OnKeyDown first, and then goes to HandleKey,
 * which answers true when it has taken the key. TDBGridNormal puts its own rules in front, such as
 * Enter walking through the cells and on to the next record, and passes other keys to the base
 * grid. Dataset calls made directly from here run inside Guard, and moves that leave a record
 * first have to settle it through CheckBrowse.
 */
#include "controls/db_grid_internal.h"

#include "platform/core/messages.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

using namespace dbgrid;

bool TNormalCustomDBGrid::HandleKey(int key, Qt::KeyboardModifiers mods)
{
    // Other bits, such as the keypad one, are dropped, or the comparisons with NoModifier would
    // fail for keypad keys.
    mods &= kMods;
    TDataSet* ds = DataSet();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool multi = m_options & dgMultiSelect;
    const bool rowSel = m_options & dgRowSelect;
    const int lastCol = int(m_visible.size()) - 1;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!ds)
            return true;
        const int d = key == Qt::Key_Down ? 1 : -1;
        // Shift with an arrow extends the selection, so it must return before
        // ClearSelectionBeforeMove.
        if (multi && shift && !ctrl) {
            SelectMove(d);
            return true;
        }
        ClearSelectionBeforeMove();
        if (d < 0 && ds->State() == dsInsert && !ds->Modified() && !(m_editor && m_editor->isModified())) {
            // Leaving an untouched new record drops it.
            Guard([&] { ds->Cancel(); });
            return true;
        }
        // Down on an untouched new record stays there, so holding the key does not add one blank
        // record after another.
        if (d > 0 && ds->State() == dsInsert && !ds->Modified() && !(m_editor && m_editor->isModified()))
            return true;
        if (!CheckBrowse())
            return true;
        int moved = 0;
        Guard([&] { moved = ds->MoveBy(d); });
        // MoveBy answers how many records it moved. Down on the last record gives 0 with Eof set,
        // and that is what appends a new one.
        if (moved == 0 && d > 0 && ds->Eof() && CanInsert())
            Guard([&] { return ds->Append(); });
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!ds)
            return true;
        ClearSelectionBeforeMove();
        if (ctrl) {
            if (CheckBrowse())
                Guard([&] { key == Qt::Key_PageUp ? ds->First() : ds->Last(); });
        } else {
            // The step is one screen of records: with 10 visible rows it is 10 or -10.
            MoveRecords(key == Qt::Key_PageDown ? VisibleRowCount() : -VisibleRowCount());
        }
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!ds)
            return true;
        // A row grid has no cell to move, so plain Home and End go to the first and last record
        // there; with Ctrl a cell grid changes both record and column.
        if (ctrl || rowSel) {
            ClearSelectionBeforeMove();
            if (CheckBrowse())
                Guard([&] { key == Qt::Key_Home ? ds->First() : ds->Last(); });
            if (!rowSel)
                MoveToColumn(key == Qt::Key_Home ? 0 : lastCol);
        } else {
            MoveToColumn(key == Qt::Key_Home ? 0 : lastCol);
        }
        return true;
    case Qt::Key_Left:
        if (rowSel)
            ScrollColumns(-1);
        else
            MoveToColumn(m_col - 1);
        return true;
    case Qt::Key_Right:
        if (rowSel)
            ScrollColumns(1);
        else
            MoveToColumn(m_col + 1);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(m_options & dgTabs))
            return false;
        // At the end of a row Tab goes on to the next record. With 4 columns, Tab on column 3
        // moves one record down and then to column 0; when the record cannot be left, the column
        // stays as well. The other branch does the reverse for Backtab.
        if (key == Qt::Key_Tab && !shift) {
            if (m_col < lastCol)
                MoveToColumn(m_col + 1);
            else if (MoveRecords(1))
                MoveToColumn(0);
        } else {
            if (m_col > 0)
                MoveToColumn(m_col - 1);
            else if (MoveRecords(-1))
                MoveToColumn(lastCol);
        }
        return true;
    case Qt::Key_Insert:
        if (mods == Qt::NoModifier && CanInsert() && CheckBrowse())
            Guard([&] { return ds->Insert(); });
        return true;
    case Qt::Key_Delete:
        if (ctrl) {
            DeleteRecord();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        // The first Escape cancels the record and puts the field's text back, because typed text
        // may exist only in the editor. A second one finds the dataset browsing and closes the
        // editor.
        if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
            Guard([&] { ds->Cancel(); });
            loadEditorText();
        } else if (!(m_options & dgAlwaysShowEditor)) {
            SetEditorMode(false);
        }
        return true;
    case Qt::Key_F2:
        if (!(m_options & dgAlwaysShowEditor))
            SetEditorMode(!m_editor);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // False for a cell that cannot be edited leaves Enter free for the caller.
        if (!(m_options & dgAlwaysShowEditor) && CanEditCell()) {
            SetEditorMode(!m_editor);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The handler takes a key by setting it to 0. Changing it to another key has no effect, since the
// callers go on with their own copy.
bool TNormalCustomDBGrid::KeyDownHook(int key, Qt::KeyboardModifiers mods)
{
    if (!OnKeyDown)
        return false;
    int k = key;
    OnKeyDown(*this, k, mods & kMods);
    return k == 0;
}

void TNormalCustomDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (KeyDownHook(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    if (HandleKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        CanEditCell()) {
        // Typing on a cell opens the editor with what was typed.
        m_editorWanted = true;
        showEditorIfWanted();
        // There may still be no editor, as a grid without rows does not show one.
        if (m_editor) {
            m_editor->setFocus();
            // With the old text selected, the typed character replaces it: 7 typed on "120" leaves
            // "7".
            m_editor->selectAll();
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), text);
            QApplication::sendEvent(m_editor, &copy);
        }
        event->accept();
        return;
    }
    event->ignore();
}

// =======================================================================================
// TDBGridNormal

TXInPlaceEdit::TXInPlaceEdit(TDBGridNormal* grid, bool noEditSelection)
    : TDBGridInplaceEdit(grid), NoEditSelection(noEditSelection)
{
}

// Picks out the keys that mean something else in this grid before the base editor sees them.
void TXInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & kMods;
    if (m_grid->KeyDownHook(key, mods))
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (mods == Qt::NoModifier) {
            selectAll();
            // Sent as Right straight to the grid, wherever the caret is; on the last column the
            // grid turns it into a step to the next record.
            m_grid->HandleKey(Qt::Key_Right, Qt::NoModifier);
        } else if (mods == Qt::ControlModifier) {
            m_grid->HandleKey(key, mods);  // the lookup of the cell
        }
        return;  // other modified Enters are dropped
    }
    // Taken before the line edit, where Ctrl+Delete would remove a word instead of the record.
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        m_grid->HandleKey(key, mods);
        return;
    }
    if ((key == Qt::Key_R || key == Qt::Key_U) && mods == Qt::ControlModifier) {
        m_grid->HandleKey(key, mods);
        return;
    }
    // In a read-only cell Space marks the row; in an editable one it is typed.
    if (key == Qt::Key_Space && (m_grid->Options() & dgMultiSelect) && isReadOnly()) {
        m_grid->HandleKey(key, mods);
        return;
    }
    m_keyHookDone = true;  // OnKeyDown has run
    TDBGridInplaceEdit::keyPressEvent(event);
}

void TXInPlaceEdit::focusInEvent(QFocusEvent* event)
{
    TDBGridInplaceEdit::focusInEvent(event);
    if (!NoEditSelection)
        return;
    // Caret at the end without a selection (at the start for a masked field).
    QTimer::singleShot(0, this, [this] {
        // Runs once the current event is over, so it also undoes a selection made right after the
        // focus change. The timer is bound to the editor and does not fire if the editor is
        // deleted first.
        if (!inputMask().isEmpty())
            setSelection(0, 0), setCursorPosition(0);
        else if (!text().isEmpty()) {
            deselect();
            setCursorPosition(text().size());
        }
    });
}

void TXInPlaceEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (m_grid->OnDblClick)
        m_grid->OnDblClick(*m_grid);
}

TDBGridNormal::TDBGridNormal(QWidget* parent) : TNormalDBGrid(parent)
{
    SetNoEditSelection(true);
}

// Turning this on also turns on dgAlwaysShowEditor, but turning it off leaves that option set. An
// open editor is changed in place; a later one gets the value from CreateEditor.
void TDBGridNormal::SetNoEditSelection(bool on)
{
    m_noEditSelection = on;
    if (on)
        SetOptions(Options() | dgAlwaysShowEditor);
    if (auto* e = dynamic_cast<TXInPlaceEdit*>(InplaceEditor()))
        e->NoEditSelection = on;
}

TDBGridInplaceEdit* TDBGridNormal::CreateEditor() { return new TXInPlaceEdit(this, m_noEditSelection); }

bool TDBGridNormal::HandleKey(int key, Qt::KeyboardModifiers mods)
{
    mods &= kMods;
    TDataSet* ds = DataSet();
    const int lastCol = visibleColumnCount() - 1;
    // Without visible columns this is 0 while lastCol is -1, so neither can be used as an index
    // unchecked.
    const int col = std::max(0, visibleColumnCount() ? modelColumnOf(SelectedIndex()) : 0);
    const bool rowSel = Options() & dgRowSelect;
    auto downHome = [&] {
        if (!ds)
            return;
        // The row alone does not show a move: on the bottom row the window scrolls and the row
        // number stays the same while the bookmark changes. The insert state covers a record just
        // appended.
        const int before = GetRow();
        const TBookmark was = ds->GetBookmark();
        TNormalDBGrid::HandleKey(Qt::Key_Down, Qt::NoModifier);
        // Home only when the cursor did reach another record (a refused post stays).
        if (GetRow() != before || !(ds->GetBookmark() == was) || ds->State() == dsInsert)
            MoveToColumn(0);
    };
    if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (mods == Qt::NoModifier) {
            // With 4 columns Enter goes from 1 to 2, and from 3 to column 0 of the next record.
            if (col < lastCol)
                return TNormalDBGrid::HandleKey(Qt::Key_Right, Qt::NoModifier);
            downHome();
            return true;
        }
        if (mods == Qt::ControlModifier) {
            // The typed text is stored first, so the handler finds it in the field; a refused text
            // stops the lookup.
            if (OnLookupKey && UpdateEditorText())
                OnLookupKey(*this);
            return true;
        }
        return TNormalDBGrid::HandleKey(key, mods);  // the grid's own Enter
    }
    if (key == Qt::Key_Left && mods == Qt::NoModifier && !rowSel) {
        // Left on the first column goes to the last column of the record above, but only if the
        // bookmark shows that the record was really left. On the top row the key does nothing.
        if (col == 0) {
            if (GetRow() > 0 && ds) {
                const TBookmark was = ds->GetBookmark();
                TNormalDBGrid::HandleKey(Qt::Key_Up, Qt::NoModifier);
                if (!(ds->GetBookmark() == was))
                    MoveToColumn(lastCol);
            }
            return true;
        }
    }
    if (key == Qt::Key_Right && mods == Qt::NoModifier && !rowSel && col == lastCol) {
        downHome();
        return true;
    }
    if (ds && mods == Qt::ControlModifier && (key == Qt::Key_R || key == Qt::Key_U)) {
        if (key == Qt::Key_R) {
            // Refreshing is limited to browsing, so it does not touch a record with changes under
            // way.
            if (ds->State() == dsBrowse)
                Guard([&] { ds->Refresh(); });
        } else if (ds->State() == dsEdit || ds->State() == dsInsert) {
            Guard([&] { ds->Cancel(); });
            loadEditorText();
        }
        return true;
    }
    if (key == Qt::Key_Space && mods == Qt::NoModifier && (Options() & dgMultiSelect) && !CanEditCell()) {
        SelectedRows().SetCurrentRowSelected(!SelectedRows().GetCurrentRowSelected());
        return true;
    }
    return TNormalDBGrid::HandleKey(key, mods);
}

void TNormalCustomDBGrid::ScrollColumns(int step)
{
    // Whole columns: the leftmost one shown goes out of view (or the one before it comes
    // in), while there is anything left to scroll to.
    QHeaderView* h = horizontalHeader();
    QScrollBar* bar = horizontalScrollBar();
    const int offset = bar->value();
    if (h->count() == 0 || (step < 0 && offset <= bar->minimum()) || (step > 0 && offset >= bar->maximum()))
        return;
    int first = h->visualIndexAt(0);
    if (first < 0)
        return;
    if (step < 0 && h->sectionViewportPosition(h->logicalIndex(first)) < 0)
        step = 0;  // a column cut at the left edge is first shown whole
    const int target = std::clamp(first + step, 0, h->count() - 1);
    // The bar is used in pixels. With columns 100 wide and an offset of 150, column 1 is cut: a
    // step left shows it whole at 100, and a step right goes to 200.
    bar->setValue(std::clamp(h->sectionPosition(h->logicalIndex(target)), bar->minimum(), bar->maximum()));
}

void TDBGridNormal::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so OnClick runs after the grid has handled the press.
    TNormalDBGrid::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnClick)
        OnClick(*this);
}
