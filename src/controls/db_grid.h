#pragma once
// The data grid: columns bound to the fields of a dataset, with titles, an indicator
// (the row header), an in-place cell editor, pick lists and lookup lists, column resizing
// and moving, and multi-row selection by bookmarks.
//
// The grid shows a window of records around the dataset's current record, read through
// the dataset's record window, so a table of any size opens and scrolls without being
// read whole. The Qt model holds only the rows on screen; moving the cursor moves the
// dataset. Edits go into the dataset's fields and are posted when the cursor leaves the
// record; a before-post handler that aborts keeps the cursor and the editor's text.
//
// Keyboard (TDBGridNormal): Enter moves to the next cell and, in the last column, to the
// first column of the next record; Left in the first column goes to the last column of
// the previous record; PgUp/PgDn page; Insert inserts; Ctrl+Delete deletes (cancels while
// inserting); Ctrl+R refreshes; Ctrl+U cancels the edit; Ctrl+Enter calls OnLookupKey.

#include "controls/handler_guard.h"
#include "platform/db/dataset.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;


class TNormalCustomDBGrid;
class TDBGridColumns;
class TColumn;

// ---------------------------------------------------------------------------------------
// Columns

class TColumnTitle {
public:
    explicit TColumnTitle(TColumn* column) : m_column(column) {}
    // The stored caption, else the field's display label, else the field name.
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool CaptionStored() const { return m_captionStored; }
    void RestoreDefaults() { m_caption.clear(); m_captionStored = false; }
    Qt::Alignment Alignment = Qt::AlignLeft;
    QColor Color;

private:
    friend class TDBGridColumns;
    TColumn* m_column;
    QString m_caption;
    bool m_captionStored = false;
};

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

class TColumn {
public:
    explicit TColumn(TDBGridColumns* owner);

    QString FieldName;
    TColumnTitle Title{this};
    int Width = 0;  // pixels; 0: from the field's display width
    bool ReadOnly = false;
    int Alignment = -1;  // -1: the field's; 0 left, 1 right, 2 centre
    QColor Color;        // invalid: the grid's
    QColor FontColor;
    TColumnButtonStyle ButtonStyle = cbsAuto;

    bool Visible() const { return m_visible; }
    // Stores the flag and lays the grid out again.
    void SetVisible(bool on);
    // The pick list (created on first use); a column with items offers them in its editor.
    QStringList& PickList();
    bool HasPickList() const { return m_pickList && !m_pickList->isEmpty(); }
    // The field of the grid's dataset this column shows (null when none).
    TField* Field() const;
    int Index() const;
    TDBGridColumns* Collection() const { return m_owner; }

private:
    friend class TDBGridColumns;
    TDBGridColumns* m_owner;
    bool m_visible = true;
    std::unique_ptr<QStringList> m_pickList;
};

// The column collection of a grid. Default columns follow the dataset's visible fields;
// columns added or loaded are persistent and kept as they are.
class TDBGridColumns {
public:
    explicit TDBGridColumns(TNormalCustomDBGrid* grid = nullptr);
    ~TDBGridColumns();
    TDBGridColumns(const TDBGridColumns&) = delete;
    TDBGridColumns& operator=(const TDBGridColumns&) = delete;

    int Count() const { return int(m_items.size()); }
    TColumn& GetColumn(int i) const { return *m_items.at(size_t(i)); }
    TColumn& operator[](int i) const { return GetColumn(i); }
    // A persistent column at the end.
    TColumn& Add();
    void Clear();
    void Move(int from, int to);
    // Copies every column (properties and pick lists) from another collection.
    void Assign(const TDBGridColumns& other);
    // The first column bound to that field name (-1 when none).
    int IndexOfField(const QString& fieldName) const;
    bool IsDefault() const { return m_default; }
    // Builds default columns from the dataset's visible fields (when not persistent).
    void RebuildDefault();
    // Restores the default, field-driven columns.
    void RestoreDefaults();
    // Shows or hides the columns of one field of the grid's dataset. Default columns follow
    // the field's own flag. Persistent ones (a layout file saved while the field was
    // hidden holds no column for it) get a column when the field is to be shown, placed
    // after the column of the nearest field before it in the dataset.
    void SetFieldVisible(const QString& fieldName, bool visible);
    TNormalCustomDBGrid* Grid() const { return m_grid; }

    // The column stream: our own binary form of the collection (field name, title,
    // width, visibility, read-only, alignment, colours, button style, pick list).
    void SaveToStream(QIODevice& device) const;
    // Reads a collection saved by SaveToStream into a fresh collection and, only when it
    // was read whole, assigns it here. Throws std::runtime_error on a damaged or foreign
    // stream; the columns are then unchanged.
    void LoadFromStream(QIODevice& device);
    // Creates (overwrites) the file and writes the column stream; throws on failure.
    void SaveToFile(const QString& fileName) const;
    // Opens the file read-only and loads it; a read failure propagates to the caller.
    void LoadFromFile(const QString& fileName);

    // Tells the grid to lay its columns out again.
    void Changed();

private:
    friend class TColumn;
    friend class TNormalCustomDBGrid;
    TNormalCustomDBGrid* m_grid;
    std::vector<std::unique_ptr<TColumn>> m_items;
    bool m_default = true;
    int m_updating = 0;
};

// ---------------------------------------------------------------------------------------
// Selection by bookmarks

class TBookmarkList {
public:
    explicit TBookmarkList(TNormalCustomDBGrid* grid) : m_grid(grid) {}
    virtual ~TBookmarkList() = default;

    virtual int GetCount() const = 0;
    int Count() const { return GetCount(); }
    virtual TBookmark GetItem(int i) const = 0;
    TBookmark operator[](int i) const { return GetItem(i); }
    // Is the current record of the grid's dataset selected.
    bool GetCurrentRowSelected() const;
    // Selects or deselects the current record. Every selection made by the grid goes
    // through this operation.
    virtual void SetCurrentRowSelected(bool on) = 0;
    virtual bool Find(const TBookmark& b) const = 0;
    virtual void Clear() = 0;
    // Drops the selected bookmarks whose records no longer exist (from the last to the
    // first), repaints when any was dropped; answers True.
    virtual bool Refresh() = 0;
    // Goes to the i-th selected record.
    void GotoItem(int i);

protected:
    TNormalCustomDBGrid* m_grid;
};

// Keeps the selected bookmarks sorted for a fast "is it selected" answer; each entry
// carries the number of its selection, from a counter that only grows.
class TXBookmarkList : public TBookmarkList {
public:
    using TBookmarkList::TBookmarkList;

    int GetCount() const override { return int(m_items.size()); }
    TBookmark GetItem(int i) const override { return m_items.at(size_t(i)).bookmark; }
    // The selection number of the i-th entry.
    int SelectionNumber(int i) const { return m_items.at(size_t(i)).number; }
    void SetCurrentRowSelected(bool on) override;
    void SetSelected(const TBookmark& b, bool on);
    bool Find(const TBookmark& b) const override;
    void Clear() override;
    bool Refresh() override;
    // Orders the entries by selection number. Lookups by bookmark are no longer valid
    // afterwards (call it right before walking the selection).
    void SortBySelectionOrder();
    int Counter() const { return m_counter; }

private:
    struct Entry {
        QByteArray key;
        TBookmark bookmark;
        int number = 0;
    };
    int lowerBound(const QByteArray& key) const;
    std::vector<Entry> m_items;
    int m_counter = 0;
    bool m_sorted = true;
};

// The sort key of a bookmark (type-tagged values), for ordering and comparison.
QByteArray BookmarkKey(const TBookmark& b);

// ---------------------------------------------------------------------------------------
// Editors

// The list that drops down under a cell with a pick list or a lookup field.
class TPopupListbox : public QListWidget {
    Q_OBJECT
public:
    explicit TPopupListbox(QWidget* parent = nullptr);
signals:
    void Chosen(const QString& text);
protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The grid's in-place cell editor.
class TDBGridInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBGridInplaceEdit(TNormalCustomDBGrid* grid);
    TNormalCustomDBGrid* Grid() const { return m_grid; }
    // Items of the drop-down list (pick list or lookup values); empty: none.
    void SetListItems(const QStringList& items) { m_listItems = items; }
    const QStringList& ListItems() const { return m_listItems; }
    void DropDown();
    bool ListVisible() const;
    void CloseUp(bool accept);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // While it has the keyboard the editor is framed in the focus colour, and the grid
    // around it shows the keyboard is there.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    TNormalCustomDBGrid* m_grid;
    bool m_keyHookDone = false;  // a descendant already ran the grid's OnKeyDown

private:
    QStringList m_listItems;
    TPopupListbox* m_list = nullptr;
};

// ---------------------------------------------------------------------------------------
// The grid

enum TDBGridOption {
    dgEditing = 0x1,
    dgAlwaysShowEditor = 0x2,
    dgTitles = 0x4,
    dgIndicator = 0x8,
    dgColumnResize = 0x10,
    dgColLines = 0x20,
    dgRowLines = 0x40,
    dgTabs = 0x80,
    dgRowSelect = 0x100,
    dgAlwaysShowSelection = 0x200,
    dgConfirmDelete = 0x400,
    dgCancelOnExit = 0x800,
    dgMultiSelect = 0x1000,
};
using TDBGridOptions = int;
constexpr TDBGridOptions DefaultGridOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                                              dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;

// The refusal of a value typed in a lookup column that is not in its list.
inline const char* GridNotInList = "'%1' nu se afla in lista pentru campul %2";
// The question asked before the grid deletes a record.
inline const char* GridDeleteQuestion = "Stergeti inregistrarea?";

class TGridModel;

class TNormalCustomDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TNormalCustomDBGrid(QWidget* parent = nullptr);
    ~TNormalCustomDBGrid() override;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const;
    TDataSet* DataSet() const;

    TDBGridColumns& Columns() { return *m_columns; }
    const TDBGridColumns& Columns() const { return *m_columns; }
    TBookmarkList& SelectedRows() { return *m_selected; }
    TXBookmarkList& XSelectedRows() { return *m_selected; }
    // Reorders the selection by selection order (see TXBookmarkList).
    void SortBySelectionOrder() { m_selected->SortBySelectionOrder(); }
    // Multi-select: selects every record, in the dataset's order.
    void SelectAllRows();

    TDBGridOptions Options() const { return m_options; }
    // Maps the options and lays the grid out again when a layout option changed.
    void SetOptions(TDBGridOptions options);
    bool ReadOnly = false;

    // The column under the cursor (data column index, -1 when none).
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    // The field of the column under the cursor (null when none); writing moves the cursor
    // to the column bound to that field.
    TField* SelectedField() const;
    void SetSelectedField(TField* field);
    // The visual row of the current record (0-based among the rows shown; -1 when none).
    int GetRow() const { return m_curRow; }
    // Number of rows shown.
    int VisibleRowCount() const;
    // Repaints the data cells of one visual row.
    void RepaintRow(int row);

    // Editor
    bool EditorMode() const { return m_editor != nullptr; }
    // Wide enough for every shown column (the window around the grid opens to show them).
    QSize sizeHint() const override;
    // The grid or its cell editor has the keyboard.
    bool HoldsKeyboard() const;
    void SetEditorMode(bool on);
    TDBGridInplaceEdit* InplaceEditor() const { return m_editor; }
    // Puts the editor's text into the field. False (after the message) when the text is
    // refused; the editor then keeps it.
    bool UpdateEditorText();
    // Posts a pending edit before the cursor leaves the record. False when it was
    // refused (aborted or failed): the record stays in edit and the editor keeps its text.
    bool CheckBrowse();

    // The text a cell shows (visual row, data column) — also for owner drawing.
    QString CellText(int row, int column) const;
    // Default drawing of one cell (for owner-drawing handlers).
    void DefaultDrawColumnCell(QPainter& painter, const QRect& rect, int column, bool selected);

    // Key handling of the grid (also reached from the in-place editor).
    virtual bool HandleKey(int key, Qt::KeyboardModifiers mods);
    // Row-select mode's Left and Right: scrolls the columns by one whole column (-1 left,
    // 1 right) while there are columns out of view on that side.
    void ScrollColumns(int step);
    // Runs OnKeyDown; true when it consumed the key.
    bool KeyDownHook(int key, Qt::KeyboardModifiers mods);

    // Every key pressed on the grid or its editor, before the grid's own handling; setting
    // the key to 0 consumes it (a picker's Enter, a window's shortcuts).
    std::function<void(TNormalCustomDBGrid&, int& key, Qt::KeyboardModifiers mods)> OnKeyDown;
    std::function<void(TNormalCustomDBGrid&, int column)> OnTitleClick;
    std::function<void(TNormalCustomDBGrid&)> OnDblClick;
    std::function<void(TNormalCustomDBGrid&)> OnColEnter;
    std::function<void(TNormalCustomDBGrid&)> OnColumnMoved;
    // A window that keeps its own selection (by key, across master changes) answers here
    // whether the dataset's current record is selected; the grid paints it so.
    std::function<bool(TDataSet&)> IsRowSelected;

    // Internal
    TGridModel* gridModel() const { return m_model; }
    void layoutChanged();
    int bufferIndexOfRow(int row) const;
    TColumn* visibleColumn(int col) const;   // model column -> column
    int modelColumnOf(int columnIndex) const;  // column index -> model column (-1 hidden)
    int visibleColumnCount() const { return int(m_visible.size()); }

signals:
    void CurrentCellChanged();

protected:
    friend class TDBGridInplaceEdit;
    friend class TGridLink;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // A grid holding the keyboard (itself or its editor) is framed in the focus colour,
    // also when it has no row to show it on.
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void verticalScrollbarValueChanged(int value) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Factory of the in-place editor.
    virtual TDBGridInplaceEdit* CreateEditor();
    virtual void EditorCreated(TDBGridInplaceEdit*) {}

    // Moves the dataset by `distance` records after posting; false when refused.
    bool MoveRecords(int distance);
    bool MoveToColumn(int col);
    void ClearSelectionBeforeMove();
    void SelectMove(int distance);  // Shift+Up/Down
    bool CanEditCell() const;
    bool CanInsert() const;
    void DeleteRecord();

    void loadEditorText();
    void syncView(bool reset);
    void placeCurrent(int distance);

private:
    friend class TGridModel;
    void fillWindow();
    void showEditorIfWanted();
    void hideEditor();
    void placeEditor();
    void updateScrollIndicator();
    bool editorShouldShow() const;
    void sectionMoved(int logical, int oldVisual, int newVisual);
    void sectionResized(int logical, int oldSize, int newSize);

    std::unique_ptr<TDBGridColumns> m_columns;
    std::unique_ptr<TXBookmarkList> m_selected;
    std::unique_ptr<class TGridLink> m_link;
    TGridModel* m_model = nullptr;
    TDBGridOptions m_options = DefaultGridOptions;
    std::vector<int> m_visible;  // model column -> column index
    int m_curRow = 0;            // visual row of the dataset's current record
    int m_top = 0;               // buffer index of the first visual row
    int m_rows = 0;              // visual rows shown
    int m_col = 0;               // model column under the cursor
    bool m_syncing = false;
    bool m_editorWanted = false;  // shown by F2 or typing without always-show-editor
    TDBGridInplaceEdit* m_editor = nullptr;
    bool m_loadingEditor = false;
    bool m_startingEdit = false;
    std::vector<QByteArray> m_shownKeys;  // bookmark keys of the rows shown
    QByteArray m_curKey;                  // bookmark key of the current record when shown
    // Shift+arrow selection
    bool m_anchorActive = false;
    int m_anchorDistance = 0;
};

class TNormalDBGrid : public TNormalCustomDBGrid {
    Q_OBJECT
public:
    using TNormalCustomDBGrid::TNormalCustomDBGrid;
};

// The Qt model of the rows on screen.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TGridModel(TNormalCustomDBGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void reset() { beginResetModel(); endResetModel(); }
    void changed() { emit dataChanged(index(0, 0), index(std::max(0, rowCount() - 1), std::max(0, columnCount() - 1))); emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1)); }

private:
    TNormalCustomDBGrid* m_grid;
};

// ---------------------------------------------------------------------------------------
// The keyboard-driven grid of every list and document window.

class TDBGridNormal;

// The in-place editor of TDBGridNormal: Enter selects the text and moves to the next
// cell; Ctrl+Delete reaches the grid; focusing puts the caret at the end of the text
// without selecting it while NoEditSelection is on (at the start for a masked field).
class TXInPlaceEdit : public TDBGridInplaceEdit {
    Q_OBJECT
public:
    TXInPlaceEdit(TDBGridNormal* grid, bool noEditSelection);
    bool NoEditSelection = true;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TDBGridNormal : public TNormalDBGrid {
    Q_OBJECT
public:
    explicit TDBGridNormal(QWidget* parent = nullptr);

    bool NoEditSelection() const { return m_noEditSelection; }
    // Setting it on also shows the editor on the current cell at all times.
    void SetNoEditSelection(bool on);

    // Ctrl+Enter on a cell: the window opens the lookup matching the column.
    std::function<void(TDBGridNormal&)> OnLookupKey;
    // Plain click on a cell.
    std::function<void(TDBGridNormal&)> OnClick;

    bool HandleKey(int key, Qt::KeyboardModifiers mods) override;

protected:
    TDBGridInplaceEdit* CreateEditor() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_noEditSelection = true;
};
