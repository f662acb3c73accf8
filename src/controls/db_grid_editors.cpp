/*
 * Edits one grid cell in place, with a line edit laid over the current cell and a popup list for
 * cells that offer choices. Keys that leave the cell or end the edit go from the line edit to the
 * grid's HandleKey; the rest stay with the text. The first change moves the dataset into edit
 * state, and UpdateEditorText later writes the text to the field. The line edit's modified flag
 * marks text not yet stored, so code that sets the text must set that flag to match.
 */
#include "controls/db_grid_internal.h"

#include "platform/core/messages.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

using namespace dbgrid;

// =======================================================================================
// Editors

TPopupListbox::TPopupListbox(QWidget* parent) : QListWidget(parent)
{
    setWindowFlags(Qt::Popup);
}

void TPopupListbox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in a list without a current row only closes it, and the editor keeps its text.
        if (currentItem())
            emit Chosen(currentItem()->text());
        hide();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    // A release on the empty area below the items chooses nothing and leaves the list open.
    if (QListWidgetItem* item = itemAt(event->position().toPoint())) {
        emit Chosen(item->text());
        hide();
    }
}

// The parent is the viewport, not the grid, so the rectangles from visualRect can be used as the
// editor's geometry unchanged.
TDBGridInplaceEdit::TDBGridInplaceEdit(TNormalCustomDBGrid* grid) : QLineEdit(grid->viewport()), m_grid(grid)
{
    setFrame(false);
}

void TDBGridInplaceEdit::DropDown()
{
    if (m_listItems.isEmpty())
        return;
    // The list is made on first use and kept; as a child of the editor it is deleted with it.
    if (!m_list) {
        m_list = new TPopupListbox(this);
        // setText clears the modified flag and does not emit textEdited, so a choice has to do
        // both by hand to count as typing. The flag is set before the signal, because a refused
        // edit reloads the text in the signal's handler and must be able to clear it again.
        connect(m_list, &TPopupListbox::Chosen, this, [this](const QString& text) {
            setText(text);
            setModified(true);
            emit textEdited(text);
        });
    }
    m_list->clear();
    m_list->addItems(m_listItems);
    // The match ignores case; text that is not in the list starts on the first row.
    const auto found = m_list->findItems(text(), Qt::MatchFixedString);
    m_list->setCurrentRow(found.isEmpty() ? 0 : m_list->row(found.first()));
    // At most seven rows show and the others scroll. With rows 20 pixels high, 3 items give 3 * 20
    // + 4 = 64 and 12 items give 7 * 20 + 4 = 144.
    const int rows = std::min(7, int(m_listItems.size()));
    m_list->setGeometry(QRect(mapToGlobal(QPoint(0, height())),
                              QSize(std::max(width(), 100), rows * m_list->sizeHintForRow(0) + 4)));
    m_list->show();
    m_list->setFocus();
}

bool TDBGridInplaceEdit::ListVisible() const { return m_list && m_list->isVisible(); }

void TDBGridInplaceEdit::CloseUp(bool accept)
{
    if (!ListVisible())
        return;
    if (accept && m_list->currentItem()) {
        setText(m_list->currentItem()->text());
        setModified(true);
        emit textEdited(text());
    }
    m_list->hide();
}

void TDBGridInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & kMods;
    // A subclass that has already run OnKeyDown sets this flag. It is read and cleared at once, so
    // it covers a single key and the next one reaches the hook again.
    const bool hookDone = m_keyHookDone;
    m_keyHookDone = false;
    if (!hookDone && m_grid->KeyDownHook(key, mods))
        return;
    // This comes before the switch, which would hand Alt+Down to the grid as a move to the next
    // record.
    if (!m_listItems.isEmpty() && ((key == Qt::Key_Down && mods == Qt::AltModifier) || key == Qt::Key_F4)) {
        DropDown();
        return;
    }
    bool toGrid = false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_F2:
        toGrid = true;
        break;
    // Only the plain key inserts a record; Ctrl+Insert and Shift+Insert remain copy and paste in
    // the text.
    case Qt::Key_Insert:
        toGrid = mods == Qt::NoModifier;
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        toGrid = mods & Qt::ControlModifier;
        break;
    // The arrow leaves the cell only where it has nothing to do in the text. In "abc" with the
    // caret at 2 it moves the caret, at 0 it goes to the grid, and with all three letters selected
    // it goes to the grid too. An empty text meets both conditions.
    case Qt::Key_Left:
        toGrid = mods == Qt::NoModifier && ((cursorPosition() == 0 && !hasSelectedText()) || selectedText() == text());
        break;
    case Qt::Key_Right:
        toGrid = mods == Qt::NoModifier &&
                 ((cursorPosition() == text().size() && !hasSelectedText()) || selectedText() == text());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        toGrid = true;
        break;
    default:
        break;
    }
    if (toGrid) {
        m_grid->HandleKey(key, mods);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDBGridInplaceEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (hasFocus())
        dbgrid::DrawFocusFrame(this);
}

void TDBGridInplaceEdit::focusInEvent(QFocusEvent* event)
{
    // The grid paints its current cell differently while the editor has the focus, so a focus
    // change needs a repaint of the cells.
    QLineEdit::focusInEvent(event);
    m_grid->viewport()->update();
}

void TDBGridInplaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_grid->viewport()->update();
}

// ---- the grid's editor

bool TNormalCustomDBGrid::CanEditCell() const
{
    TDataSet* ds = DataSet();
    TColumn* c = visibleColumn(m_col);
    TField* f = c ? c->Field() : nullptr;
    if (!ds || !f || ReadOnly || !(m_options & dgEditing) || c->ReadOnly || f->ReadOnly)
        return false;
    // A record already being edited or inserted accepts typing even when AutoEdit is off, since no
    // new edit has to be started.
    if (ds->State() == dsInsert || ds->State() == dsEdit)
        return true;
    return ds->CanModify() && (!DataSource() || DataSource()->AutoEdit);
}

bool TNormalCustomDBGrid::editorShouldShow() const
{
    if (!CanEditCell() || m_rows == 0)
        return false;
    return (m_options & dgAlwaysShowEditor) || m_editorWanted;
}

TDBGridInplaceEdit* TNormalCustomDBGrid::CreateEditor() { return new TDBGridInplaceEdit(this); }

// An existing editor is only moved, never reloaded, so calling this while text is being typed does
// not lose it.
void TNormalCustomDBGrid::showEditorIfWanted()
{
    if (!editorShouldShow()) {
        hideEditor();
        return;
    }
    if (!m_editor) {
        m_editor = CreateEditor();
        connect(m_editor, &QLineEdit::textEdited, this, [this] {
            if (m_loadingEditor)
                return;
            // Typing starts the edit of the record; a refused edit restores the text.
            TDataSet* ds = DataSet();
            if (ds && ds->State() == dsBrowse) {
                // While this is set, TGridLink::RecordChanged does not reload the editor; a reload
                // during the start of the edit would overwrite the character just typed.
                m_startingEdit = true;
                // With a data source, success is read from the dataset having left dsBrowse.
                const bool ok = Guard([&] { return DataSource() ? (DataSource()->Edit(), ds->State() != dsBrowse) : ds->Edit(); });
                m_startingEdit = false;
                if (!ok) {
                    loadEditorText();
                    return;
                }
            }
        });
        EditorCreated(m_editor);
        loadEditorText();
        placeEditor();
        m_editor->show();
        if (hasFocus())
            m_editor->setFocus();
    } else {
        placeEditor();
    }
}

void TNormalCustomDBGrid::hideEditor()
{
    if (!m_editor)
        return;
    // The member is cleared first, so that code run by the focus change below already finds the
    // grid without an editor.
    TDBGridInplaceEdit* e = m_editor;
    m_editor = nullptr;
    // The grid takes the focus first: hiding a focused child would move the focus on.
    if (e->hasFocus())
        setFocus();
    e->hide();
    // Deletion waits for the event loop, because this can run inside the editor's own key handler:
    // Escape goes through HandleKey and SetEditorMode to here.
    e->deleteLater();
}

void TNormalCustomDBGrid::SetEditorMode(bool on)
{
    m_editorWanted = on;
    if (on) {
        showEditorIfWanted();
        if (m_editor)
            m_editor->setFocus();
    } else if (!(m_options & dgAlwaysShowEditor)) {
        hideEditor();
    }
}

void TNormalCustomDBGrid::placeEditor()
{
    if (!m_editor)
        return;
    const QModelIndex idx = m_model->index(m_curRow, m_col);
    if (!idx.isValid()) {
        // No cell (the last row is gone): the editor goes the way that leaves the focus on
        // the grid. Hiding it while it has the focus would move the focus on through the
        // grid's own Tab, to the next column of a new row.
        hideEditor();
        return;
    }
    // One pixel stays free on each side: a cell of 80 by 20 at (100, 40) gets an editor of 78 by
    // 18 at (101, 41).
    m_editor->setGeometry(visualRect(idx).adjusted(1, 1, -1, -1));
    if (!m_editor->isVisible())
        m_editor->show();
}

void TNormalCustomDBGrid::loadEditorText()
{
    if (!m_editor)
        return;
    TField* f = SelectedField();
    TColumn* c = visibleColumn(m_col);
    // Makes the textEdited handler return at once, so that loading a text cannot start an edit.
    m_loadingEditor = true;
    QStringList items;
    // A pick list on the column wins over the lookup table of its field.
    if (c && c->HasPickList())
        items = c->PickList();
    else if (f && f->FieldKind == fkLookup && f->LookupDataSet && f->LookupDataSet->Active()) {
        TDataSet* l = f->LookupDataSet;
        // The lookup list is the lookup table's result values in its order.
        const TBookmark keep = l->GetBookmark();
        // The walk moves the lookup table's own cursor, so its place is restored from the bookmark
        // before its controls are enabled again.
        l->DisableControls();
        for (l->First(); !l->Eof(); l->Next())
            items << l->FieldByName(f->LookupResultField).DisplayText();
        if (keep.Valid)
            l->GotoBookmark(keep);
        l->EnableControls();
    }
    m_editor->SetListItems(items);
    QString text;
    if (f && DataSet()) {
        // A field whose text cannot be read shows as empty.
        try {
            text = f->Text();
        } catch (const std::exception&) {
        }
        // The limit is set before the text, as a longer text would otherwise be cut to the limit
        // of the cell edited before.
        m_editor->setMaxLength(IsTextType(f->DataType) && f->Size > 0 && f->FieldKind == fkData ? f->Size : 32767);
    }
    m_editor->setText(text);
    m_editor->setModified(false);
    m_editor->setReadOnly(!CanEditCell());
    m_loadingEditor = false;
    placeEditor();
}

// True means that nothing is left to store; false means the text was refused and is still in the
// editor, so the caller should stay on the cell.
bool TNormalCustomDBGrid::UpdateEditorText()
{
    if (!m_editor || !m_editor->isModified())
        return true;
    TField* f = SelectedField();
    TDataSet* ds = DataSet();
    if (!f || !ds)
        return true;
    // Copied before the dataset is touched, since its events can reload the editor.
    const QString text = m_editor->text();
    try {
        if (ds->State() == dsBrowse) {
            m_startingEdit = true;
            if (DataSource())
                DataSource()->Edit();
            else
                ds->Edit();
            m_startingEdit = false;
            // The edit can also be turned down without an exception.
            if (ds->State() == dsBrowse)
                return false;
        }
        if (f->FieldKind == fkLookup && f->LookupDataSet) {
            // A lookup column stores the key of the chosen value.
            const QVariant key = f->LookupDataSet->Lookup(f->LookupResultField, {text}, f->LookupKeyFields);
            // Empty text needs no match: the key stays invalid and the key fields are cleared.
            if (!text.isEmpty() && !key.isValid())
                throw EDatabaseError(QString(GridNotInList).arg(text, f->Label()));
            const QStringList keys = SplitFieldNames(f->KeyFields);
            // A single key is wrapped in a list so both forms share the loop: 5 becomes {5}, while
            // {5, 7} fills two key fields in order. Fields without a value get an empty one.
            const QVariantList values = key.typeId() == QMetaType::QVariantList ? key.toList() : QVariantList{key};
            for (int i = 0; i < keys.size(); ++i)
                ds->FieldByName(keys[i]).SetValue(i < values.size() ? values[i] : QVariant());
        } else {
            f->SetText(text);
        }
    } catch (const EAbort&) {
        // Ends without a message, and the flag is cleared because the edit may have thrown while
        // it was set.
        m_startingEdit = false;
        return false;
    } catch (const EDatabaseError& e) {
        m_startingEdit = false;
        ShowDatabaseError(e);
        if (m_editor) {
            // The refused text is selected, so the next key typed replaces it.
            m_editor->setFocus();
            m_editor->selectAll();
        }
        return false;
    }
    if (m_editor)
        m_editor->setModified(false);
    return true;
}
