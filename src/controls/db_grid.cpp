/*
 * Shows the buffered records of a dataset as table rows and turns keys, clicks and scroll bar
 * actions into moves of the dataset's cursor. The column collection decides which fields appear,
 * in which order and width; a change to it runs layoutChanged, which maps visible columns to model
 * columns and calls syncView. syncView lets fillWindow fetch enough records around the cursor,
 * then refreshes the model, the current cell, the scroll bar and the editor. Moves through
 * MoveRecords pass CheckBrowse first, so pending text and a changed record are stored before the
 * cursor leaves them. Reading another row shifts the dataset's active record for a moment, so each
 * such place puts it back. Marked rows live in a bookmark list of their own, not in Qt's selection
 * model.
 */
#include "controls/db_grid_internal.h"

#include "platform/core/messages.h"
#include "platform/core/files.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

using namespace dbgrid;

// =======================================================================================
// Columns

QString TColumnTitle::Caption() const
{
    // A stored caption wins even when it is empty; otherwise the title follows the field's label,
    // and without a field it falls back to the field name.
    if (m_captionStored)
        return m_caption;
    if (TField* f = m_column->Field())
        return f->Label();
    return m_column->FieldName;
}

void TColumnTitle::SetCaption(const QString& caption)
{
    m_caption = caption;
    // The flag is kept apart from the text so that a caption set to an empty string stays empty
    // and does not fall back to the field's label.
    m_captionStored = true;
    if (m_column->Collection())
        m_column->Collection()->Changed();
}

TColumn::TColumn(TDBGridColumns* owner) : m_owner(owner) {}

void TColumn::SetVisible(bool on)
{
    // Stopping on an unchanged value spares the grid a full relayout.
    if (m_visible == on)
        return;
    m_visible = on;
    if (m_owner)
        m_owner->Changed();
}

QStringList& TColumn::PickList()
{
    // The list is created on first access, so merely calling this gives the column a pick list.
    // Ask HasPickList first where that matters.
    if (!m_pickList)
        m_pickList = std::make_unique<QStringList>();
    return *m_pickList;
}

TField* TColumn::Field() const
{
    // The field is looked up by name on each call and not cached, so no pointer is left behind
    // when the dataset closes or its fields change. A column in a collection without a grid, such
    // as the temporary one in LoadFromStream, gets null here.
    if (!m_owner || !m_owner->Grid() || FieldName.isEmpty())
        return nullptr;
    TDataSet* ds = m_owner->Grid()->DataSet();
    if (!ds || ds->FieldCount() == 0)
        return nullptr;
    return ds->FindField(FieldName);
}

int TColumn::Index() const
{
    // The position is found by comparing addresses, so it stays right after Move; -1 means the
    // column has no owner or is not in its collection.
    if (!m_owner)
        return -1;
    for (int i = 0; i < m_owner->Count(); ++i)
        if (&m_owner->GetColumn(i) == this)
            return i;
    return -1;
}

TDBGridColumns::TDBGridColumns(TNormalCustomDBGrid* grid) : m_grid(grid) {}
TDBGridColumns::~TDBGridColumns() = default;

TColumn& TDBGridColumns::Add()
{
    if (m_default) {
        // The first persistent column replaces the field-driven ones.
        m_items.clear();
        m_default = false;
    }
    // The items are held by pointer, so the returned reference survives later additions. It ends
    // with Clear, Assign or a rebuild.
    m_items.push_back(std::make_unique<TColumn>(this));
    Changed();
    return *m_items.back();
}

void TDBGridColumns::Clear()
{
    // m_default is left as it was: a collection still in default mode is filled again by the next
    // RebuildDefault, a persistent one stays empty.
    m_items.clear();
    Changed();
}

void TDBGridColumns::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    // `to` is the position the column has after the move, counted once it has been taken out. With
    // A B C D, Move(0, 2) first leaves B C D and then inserts at 2, giving B C A D.
    auto item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    // A moved default column keeps its place: the layout is the user's now.
    m_default = false;
    Changed();
}

void TDBGridColumns::Assign(const TDBGridColumns& other)
{
    m_items.clear();
    for (const auto& src : other.m_items) {
        // The copies belong to this collection, not to the source's. The private members are
        // written directly, because SetCaption and SetVisible would trigger a relayout for each
        // column while the list is half filled.
        auto c = std::make_unique<TColumn>(this);
        c->FieldName = src->FieldName;
        c->Title.m_caption = src->Title.m_caption;
        c->Title.m_captionStored = src->Title.m_captionStored;
        c->Title.Alignment = src->Title.Alignment;
        c->Title.Color = src->Title.Color;
        c->Width = src->Width;
        c->ReadOnly = src->ReadOnly;
        c->Alignment = src->Alignment;
        c->Color = src->Color;
        c->FontColor = src->FontColor;
        c->ButtonStyle = src->ButtonStyle;
        c->m_visible = src->m_visible;
        // The pick list is copied by value, and a column without one stays without one.
        if (src->m_pickList)
            c->m_pickList = std::make_unique<QStringList>(*src->m_pickList);
        m_items.push_back(std::move(c));
    }
    m_default = other.m_default;
    Changed();
}

int TDBGridColumns::IndexOfField(const QString& fieldName) const
{
    // Field names compare without regard to case; with two columns on one field the first is
    // found.
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TDBGridColumns::RebuildDefault()
{
    // A persistent layout is left alone, so callers may run this whenever the source or its fields
    // change without losing the user's columns.
    if (!m_default)
        return;
    m_items.clear();
    TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    // With no open dataset the collection ends up empty, and the grid is still told so that old
    // columns disappear.
    if (ds && ds->Active())
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i).Visible) {
                auto c = std::make_unique<TColumn>(this);
                c->FieldName = ds->Fields(i).FieldName;
                m_items.push_back(std::move(c));
            }
    Changed();
}

void TDBGridColumns::RestoreDefaults()
{
    m_default = true;
    RebuildDefault();
}

void TDBGridColumns::SetFieldVisible(const QString& fieldName, bool visible)
{
    TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    TField* field = ds ? ds->FindField(fieldName) : nullptr;
    // In default mode the columns mirror the fields, so visibility is changed on the field and the
    // columns are rebuilt from it. In a persistent layout the field's flag is not touched and the
    // column itself is shown or hidden.
    if (m_default) {
        if (field && field->Visible != visible) {
            field->Visible = visible;
            RebuildDefault();
        }
        return;
    }
    bool found = false;
    for (const auto& c : m_items)
        if (c->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            found = true;
            c->SetVisible(visible);
        }
    // A missing column is added only when the field is to be shown and exists in the dataset;
    // hiding a field without a column needs no work.
    if (found || !visible || !field)
        return;
    // The new column goes right after the nearest earlier field that has a column, or to the front
    // when there is none. With fields A B C D and columns D A, showing C skips B, finds A at 1 and
    // inserts at 2: D A C.
    int at = 0;
    for (int i = field->Index() - 1; i >= 0; --i)
        if (const int held = IndexOfField(ds->Fields(i).FieldName); held >= 0) {
            at = held + 1;
            break;
        }
    auto c = std::make_unique<TColumn>(this);
    c->FieldName = field->FieldName;
    m_items.insert(m_items.begin() + at, std::move(c));
    Changed();
}

void TDBGridColumns::Changed()
{
    // While m_updating is above zero the relayout is held back; whoever raised it calls Changed
    // once afterwards. Collections without a grid have nothing to lay out.
    if (m_grid && !m_updating)
        m_grid->layoutChanged();
}

namespace {

constexpr quint32 kColumnsMagic = 0x47504331;  // "GPC1"
constexpr quint16 kColumnsVersion = 1;

QVariantMap ColumnProperties(const TColumn& c)
{
    // Caption, colours and pick list are written only when they were set, so a reloaded column
    // keeps following the field's label and the default colours. The keys are part of the file
    // format and must match those read in ApplyProperties.
    QVariantMap m;
    m["FieldName"] = c.FieldName;
    if (c.Title.CaptionStored())
        m["Title.Caption"] = c.Title.Caption();
    m["Title.Alignment"] = int(c.Title.Alignment);
    if (c.Title.Color.isValid())
        m["Title.Color"] = c.Title.Color.name(QColor::HexArgb);
    m["Width"] = c.Width;
    m["Visible"] = c.Visible();
    m["ReadOnly"] = c.ReadOnly;
    m["Alignment"] = c.Alignment;
    if (c.Color.isValid())
        m["Color"] = c.Color.name(QColor::HexArgb);
    if (c.FontColor.isValid())
        m["Font.Color"] = c.FontColor.name(QColor::HexArgb);
    m["ButtonStyle"] = int(c.ButtonStyle);
    // PickList is not const because it creates the list on demand; the test before it keeps saving
    // from adding lists to columns that have none.
    if (c.HasPickList())
        m["PickList"] = const_cast<TColumn&>(c).PickList();
    return m;
}

void ApplyProperties(TColumn& c, const QVariantMap& m)
{
    // Properties this version does not know are skipped; missing ones keep their default.
    c.FieldName = m.value("FieldName").toString();
    if (m.contains("Title.Caption"))
        c.Title.SetCaption(m.value("Title.Caption").toString());
    if (m.contains("Title.Alignment"))
        c.Title.Alignment = Qt::Alignment(m.value("Title.Alignment").toInt());
    if (m.contains("Title.Color"))
        c.Title.Color = QColor(m.value("Title.Color").toString());
    // A negative width from the stream becomes 0, which syncView treats as "work out the width
    // from title and field".
    if (m.contains("Width"))
        c.Width = std::max(0, m.value("Width").toInt());
    if (m.contains("Visible"))
        c.SetVisible(m.value("Visible").toBool());
    if (m.contains("ReadOnly"))
        c.ReadOnly = m.value("ReadOnly").toBool();
    // The numbers are brought into range before use, so a damaged or foreign stream cannot put an
    // out-of-range value into the column: 7 becomes 2 and -5 becomes -1.
    if (m.contains("Alignment"))
        c.Alignment = std::clamp(m.value("Alignment").toInt(), -1, 2);
    if (m.contains("Color"))
        c.Color = QColor(m.value("Color").toString());
    if (m.contains("Font.Color"))
        c.FontColor = QColor(m.value("Font.Color").toString());
    if (m.contains("ButtonStyle"))
        c.ButtonStyle = TColumnButtonStyle(std::clamp(m.value("ButtonStyle").toInt(), 0, 2));
    if (m.contains("PickList"))
        c.PickList() = m.value("PickList").toStringList();
}

}  // namespace

void TDBGridColumns::SaveToStream(QIODevice& device) const
{
    QDataStream out(&device);
    // The stream version is pinned because Qt's encoding of a variant map depends on it. Writer
    // and reader must name the same one.
    out.setVersion(QDataStream::Qt_6_0);
    // Layout of the stream: magic, version, number of columns, then one property map per column in
    // collection order.
    out << kColumnsMagic << kColumnsVersion << qint32(Count());
    for (const auto& c : m_items)
        out << ColumnProperties(*c);
    if (out.status() != QDataStream::Ok)
        throw std::runtime_error("column stream could not be written");
}

void TDBGridColumns::LoadFromStream(QIODevice& device)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    qint32 count = -1;
    in >> magic >> version >> count;
    // Higher versions are accepted, since unknown properties are skipped later. The limit on the
    // count stops a damaged header from starting a huge loop.
    if (in.status() != QDataStream::Ok || magic != kColumnsMagic || version < 1 || count < 0 || count > 10000)
        throw std::runtime_error("not a column stream");
    // The columns are read into a detached collection first. If the stream turns out to be cut
    // off, the exception leaves the grid's present columns untouched, and without a grid the
    // setters cause no relayout.
    TDBGridColumns fresh(nullptr);
    // Assign copies this flag, so the loaded layout counts as persistent and RebuildDefault will
    // not replace it with field-driven columns.
    fresh.m_default = false;
    for (int i = 0; i < count; ++i) {
        QVariantMap m;
        in >> m;
        if (in.status() != QDataStream::Ok)
            throw std::runtime_error("column stream truncated");
        fresh.m_items.push_back(std::make_unique<TColumn>(&fresh));
        ApplyProperties(*fresh.m_items.back(), m);
    }
    // Assign ends with Changed; holding that back and calling it once below gives the grid a
    // single relayout with the counter back at its old value.
    ++m_updating;
    Assign(fresh);
    --m_updating;
    Changed();
}

void TDBGridColumns::SaveToFile(const QString& fileName) const
{
    // QSaveFile writes to a temporary file and replaces the target on commit. If SaveToStream
    // throws, the file is discarded uncommitted and an existing layout file stays as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create " + fileName.toStdString());
    SaveToStream(file);
    if (!CommitWhole(file))
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

void TDBGridColumns::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + fileName.toStdString());
    LoadFromStream(file);
}

// =======================================================================================
// Selection

QByteArray BookmarkKey(const TBookmark& b)
{
    // Builds a byte string that is equal for equal key values, so bookmarks can be compared,
    // sorted and searched. Each part has a type letter and an end mark: the key (5, "AB") becomes
    // "n5;s2:AB;", and a null part becomes "0;".
    QByteArray key;
    for (const QVariant& v : b.Key) {
        if (v.isNull() || !v.isValid()) {
            key += "0;";
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Numeric types share one form, so a key read once as the integer 5 and once as the
            // double 5.0 gives "n5;" both times. 17 significant digits are enough to tell any two
            // doubles apart.
            key += "n" + QByteArray::number(v.toDouble(), 'g', 17) + ";";
            break;
        case QMetaType::QDate:
            key += "d" + v.toDate().toString(Qt::ISODate).toUtf8() + ";";
            break;
        case QMetaType::QDateTime:
            key += "t" + v.toDateTime().toString(Qt::ISODateWithMs).toUtf8() + ";";
            break;
        case QMetaType::Bool:
            key += v.toBool() ? "b1;" : "b0;";
            break;
        default: {
            const QByteArray s = v.toString().toUtf8();
            // The byte length goes in front because the text may itself contain ";" or ":".
            // Without it, two different composite keys could run together into the same string.
            key += "s" + QByteArray::number(s.size()) + ":" + s + ";";
        }
        }
    }
    return key;
}

bool TBookmarkList::GetCurrentRowSelected() const
{
    TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    // A record without a valid bookmark counts as not selected.
    const TBookmark b = ds->GetBookmark();
    return b.Valid && Find(b);
}

void TBookmarkList::GotoItem(int i)
{
    TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    // An index outside the list is ignored and the cursor stays where it is.
    if (ds && i >= 0 && i < GetCount())
        ds->GotoBookmark(GetItem(i));
}

int TXBookmarkList::lowerBound(const QByteArray& key) const
{
    // Valid only while m_items is in key order; callers test or restore m_sorted first. The result
    // is the place of the key, or the place where it would have to be inserted.
    auto it = std::lower_bound(m_items.begin(), m_items.end(), key,
                               [](const Entry& e, const QByteArray& k) { return e.key < k; });
    return int(it - m_items.begin());
}

bool TXBookmarkList::Find(const TBookmark& b) const
{
    const QByteArray key = BookmarkKey(b);
    // After SortBySelectionOrder the entries are no longer in key order and a binary search would
    // miss some, so the list is scanned from end to end.
    if (!m_sorted)
        return std::any_of(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.key == key; });
    const int pos = lowerBound(key);
    return pos < int(m_items.size()) && m_items[size_t(pos)].key == key;
}

void TXBookmarkList::SetSelected(const TBookmark& b, bool on)
{
    if (!b.Valid)
        return;
    // Inserting needs key order, so this undoes an earlier SortBySelectionOrder. Code that walks
    // the list in selection order must not change the selection on the way.
    if (!m_sorted) {
        std::sort(m_items.begin(), m_items.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
        m_sorted = true;
    }
    const QByteArray key = BookmarkKey(b);
    const int pos = lowerBound(key);
    const bool present = pos < int(m_items.size()) && m_items[size_t(pos)].key == key;
    // Selecting a selected row or clearing an unselected one changes nothing, so a key is held at
    // most once and keeps its first selection number.
    if (present == on)
        return;
    // The rising number records when the row was selected; SortBySelectionOrder relies on it, as
    // the position in the list says nothing about that.
    if (on)
        m_items.insert(m_items.begin() + pos, Entry{key, b, m_counter++});
    else
        m_items.erase(m_items.begin() + pos);
}

void TXBookmarkList::SetCurrentRowSelected(bool on)
{
    TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const TBookmark b = ds->GetBookmark();
    if (!b.Valid)
        return;
    SetSelected(b, on);
    m_grid->RepaintRow(m_grid->GetRow());
}

void TXBookmarkList::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    // An empty list is trivially in key order, so the next search may use the binary path again.
    m_sorted = true;
    if (m_grid)
        m_grid->viewport()->update();
}

bool TXBookmarkList::Refresh()
{
    TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return true;
    bool dropped = false;
    // Walking from the end keeps the indexes still to be visited valid after an erase. Removing
    // entries does not disturb the order, so m_sorted stays as it is.
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (!ds->BookmarkValid(m_items[size_t(i)].bookmark)) {
            m_items.erase(m_items.begin() + i);
            dropped = true;
        }
    if (dropped && m_grid)
        m_grid->viewport()->update();
    return true;
}

void TXBookmarkList::SortBySelectionOrder()
{
    std::sort(m_items.begin(), m_items.end(), [](const Entry& x, const Entry& y) { return x.number < y.number; });
    // From here Find scans the whole list, until SetSelected or Clear brings back key order.
    m_sorted = false;
}

// =======================================================================================
// Grid

TNormalCustomDBGrid::TNormalCustomDBGrid(QWidget* parent)
    : QTableView(parent),
      m_columns(std::make_unique<TDBGridColumns>(this)),
      m_selected(std::make_unique<TXBookmarkList>(this)),
      m_link(std::make_unique<TGridLink>(this))
{
    m_model = new TGridModel(this);
    setModel(m_model);
    // Qt's own selection and edit triggers are switched off: marked rows are kept in m_selected
    // and the grid places its own editor.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    {
        // The selection of a grid without the focus is paler than the focused one, so the
        // keyboard's place shows among several grids of a window.
        QPalette p = palette();
        const QColor focus = p.color(QPalette::Active, QPalette::Highlight);
        p.setColor(QPalette::Inactive, QPalette::Highlight, focus.lighter(175));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
        setPalette(p);
    }
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(14);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TNormalCustomDBGrid::sectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TNormalCustomDBGrid::sectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (OnTitleClick)
            OnTitleClick(*this, section);
    });
    // Clicking a row indicator moves the dataset by the distance between the rows; the displayed
    // row follows from the dataset, not from Qt.
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, [this](int row) {
        if (row != m_curRow)
            MoveRecords(row - m_curRow);
    });
    // The model holds just the rows on screen, so the bar has nothing to scroll. Its actions are
    // translated into record moves instead, with a page being the number of rows shown.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: MoveRecords(1); break;
        case QAbstractSlider::SliderSingleStepSub: MoveRecords(-1); break;
        case QAbstractSlider::SliderPageStepAdd: MoveRecords(std::max(1, m_rows)); break;
        case QAbstractSlider::SliderPageStepSub: MoveRecords(-std::max(1, m_rows)); break;
        case QAbstractSlider::SliderToMinimum:
            if (CheckBrowse()) Guard([&] { DataSet()->First(); });
            break;
        case QAbstractSlider::SliderToMaximum:
            if (CheckBrowse()) Guard([&] { DataSet()->Last(); });
            break;
        case QAbstractSlider::SliderMove: {
            // The bar has three positions, as set in updateScrollIndicator. Dragging to an end
            // goes to the first or last record; the middle position names no particular record, so
            // nothing moves.
            const int v = verticalScrollBar()->sliderPosition();
            if (v <= verticalScrollBar()->minimum() && CheckBrowse())
                Guard([&] { DataSet()->First(); });
            else if (v >= verticalScrollBar()->maximum() && CheckBrowse())
                Guard([&] { DataSet()->Last(); });
            break;
        }
        default: break;
        }
        // Qt emits actionTriggered before the slider takes its new value. Waiting for the next
        // pass of the event loop lets that happen first, and then the bar is set back to where the
        // cursor really is.
        QTimer::singleShot(0, this, [this] { updateScrollIndicator(); });
    });
    SetOptions(m_options);
}

TNormalCustomDBGrid::~TNormalCustomDBGrid()
{
    // The link is detached while the columns, the selection and the model still exist, so the
    // source cannot notify a half-destroyed grid.
    m_link->SetDataSource(nullptr);
}

void TNormalCustomDBGrid::SetDataSource(TDataSource* source)
{
    // The order matters: the editor goes first because it belongs to a cell of the old dataset,
    // the bookmarks are dropped because they mean nothing in another one, and the columns are
    // rebuilt before syncView lays them out.
    hideEditor();
    m_link->SetDataSource(source);
    m_selected->Clear();
    m_columns->RebuildDefault();
    m_curRow = 0;
    syncView(true);
}

TDataSource* TNormalCustomDBGrid::DataSource() const { return m_link->DataSource(); }

TDataSet* TNormalCustomDBGrid::DataSet() const
{
    TDataSet* ds = m_link->DataSet();
    // A closed dataset is reported as null, so the grid's methods need a single test for "nothing
    // to show".
    return ds && ds->Active() ? ds : nullptr;
}

void TNormalCustomDBGrid::SetOptions(TDBGridOptions options)
{
    const TDBGridOptions layout = dgTitles | dgIndicator | dgColLines | dgRowLines | dgRowSelect;
    // The exclusive or leaves the bits that differ; a relayout is needed only when one of the
    // layout options is among them. This has to be worked out before m_options is overwritten.
    const bool relayout = (options ^ m_options) & layout;
    // Selecting whole rows excludes cell editing, whatever the caller asked for.
    if (options & dgRowSelect)
        options &= ~(dgEditing | dgAlwaysShowEditor);
    m_options = options;
    horizontalHeader()->setVisible(options & dgTitles);
    verticalHeader()->setVisible(options & dgIndicator);
    horizontalHeader()->setSectionResizeMode((options & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(options & dgColumnResize);
    setShowGrid(options & (dgColLines | dgRowLines));
    setTabKeyNavigation(options & dgTabs);
    if (!(options & dgMultiSelect))
        m_selected->Clear();
    if (!(options & dgEditing))
        hideEditor();
    if (relayout)
        layoutChanged();
    else
        viewport()->update();
    showEditorIfWanted();
}

// m_top is the buffer index of the first displayed row: with m_top at 20, row 3 shows buffer
// record 23.
int TNormalCustomDBGrid::bufferIndexOfRow(int row) const { return m_top + row; }

// Takes a position among the visible columns, not an index into the collection. The second test
// covers the time when the collection has shrunk and m_visible has not been rebuilt yet.
TColumn* TNormalCustomDBGrid::visibleColumn(int col) const
{
    if (col < 0 || col >= int(m_visible.size()))
        return nullptr;
    const int i = m_visible[size_t(col)];
    return i < m_columns->Count() ? &m_columns->GetColumn(i) : nullptr;
}

int TNormalCustomDBGrid::modelColumnOf(int columnIndex) const
{
    auto it = std::find(m_visible.begin(), m_visible.end(), columnIndex);
    return it == m_visible.end() ? -1 : int(it - m_visible.begin());
}

int TNormalCustomDBGrid::VisibleRowCount() const
{
    // At least one row is reported even for a viewport of no height, because fillWindow clamps
    // against this number minus one.
    const int h = verticalHeader()->defaultSectionSize();
    return std::max(1, viewport()->height() / std::max(1, h));
}

void TNormalCustomDBGrid::layoutChanged()
{
    // m_visible must be rebuilt and m_col brought into its range before syncView, which uses both
    // to reset the model and set the current cell.
    m_visible.clear();
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->GetColumn(i).Visible())
            m_visible.push_back(i);
    if (m_col >= int(m_visible.size()))
        m_col = std::max(0, int(m_visible.size()) - 1);
    syncView(true);
    loadEditorText();
}

// Chooses which buffered records are on screen. m_curRow goes in as the row wanted for the cursor
// and comes out as the row it can have; m_top, m_rows and the keys of the shown rows follow from
// it.
void TNormalCustomDBGrid::fillWindow()
{
    TDataSet* ds = DataSet();
    if (!ds || ds->BufferCount() == 0 || ds->ActiveRecord() < 0) {
        m_shownKeys.clear();
        m_curKey.clear();
        m_rows = 0;
        m_top = 0;
        m_curRow = 0;
        return;
    }
    const int want = VisibleRowCount();
    m_curRow = std::clamp(m_curRow, 0, want - 1);
    // Rows after the current one.
    int lacking = (want - 1 - m_curRow) - (ds->BufferCount() - 1 - ds->ActiveRecord());
    // The shortfall is computed afresh after each fetch, because fetching can change the active
    // record's buffer index as well as the buffer count. With 10 rows, the cursor on row 4 and 6
    // buffered records with number 3 active, it is 5 - 2 = 3. A fetch that brings nothing ends the
    // loop.
    while (lacking > 0 && !ds->WindowAtEnd()) {
        if (ds->FetchForward(std::max(lacking, ds->PageSize)) == 0)
            break;
        lacking = (want - 1 - m_curRow) - (ds->BufferCount() - 1 - ds->ActiveRecord());
    }
    if (lacking > 0)  // at the end: show more rows above
        m_curRow = std::min(want - 1, m_curRow + lacking);
    // Rows before it.
    lacking = m_curRow - ds->ActiveRecord();
    while (lacking > 0 && !ds->WindowAtStart()) {
        if (ds->FetchBackward(std::max(lacking, ds->PageSize)) == 0)
            break;
        lacking = m_curRow - ds->ActiveRecord();
    }
    if (lacking > 0)
        m_curRow = ds->ActiveRecord();
    // This keeps the rule that row m_curRow shows the active record. m_top cannot be negative,
    // since the cursor row was limited to the active record's index just above.
    m_top = ds->ActiveRecord() - m_curRow;
    m_rows = std::min(want, ds->BufferCount() - m_top);
    // The keys are remembered so that placeCurrent can later tell which records were on screen.
    // Reading them moves the active record, which is put back afterwards.
    m_shownKeys.clear();
    const int cur = ds->ActiveRecord();
    for (int r = 0; r < m_rows; ++r) {
        ds->SetActiveRecord(m_top + r);
        m_shownKeys.push_back(BookmarkKey(ds->GetBookmark()));
    }
    ds->SetActiveRecord(cur);
    const TBookmark b = ds->GetBookmark();
    m_curKey = b.Valid ? BookmarkKey(b) : QByteArray();
}

// Picks the cursor's row after the dataset has moved. It compares with the keys stored by the last
// fillWindow, so it has to run before the next one; the row may end up outside the window, as
// fillWindow clamps it.
void TNormalCustomDBGrid::placeCurrent(int distance)
{
    TDataSet* ds = DataSet();
    if (!ds || ds->ActiveRecord() < 0)
        return;
    const int cur = ds->ActiveRecord();
    auto keyAt = [&](int index) {
        if (index < 0 || index >= ds->BufferCount())
            return QByteArray();
        ds->SetActiveRecord(index);
        const TBookmark b = ds->GetBookmark();
        ds->SetActiveRecord(cur);
        return b.Valid ? BookmarkKey(b) : QByteArray();
    };
    auto shownRow = [&](const QByteArray& key) {
        // An empty key stands for "no such record" and must not match a shown row that has no key
        // either.
        const auto it = key.isEmpty() ? m_shownKeys.end() : std::find(m_shownKeys.begin(), m_shownKeys.end(), key);
        return it == m_shownKeys.end() ? -1 : int(it - m_shownKeys.begin());
    };
    if (ds->State() == dsInsert) {
        // A new record goes before the record that follows it, or after the one before it.
        if (const int next = shownRow(keyAt(cur + 1)); next >= 0)
            m_curRow = next;
        else if (const int prev = shownRow(keyAt(cur - 1)); prev >= 0)
            m_curRow = prev + 1;
        return;
    }
    // A record that was on screen stays on its row.
    if (const int row = shownRow(keyAt(cur)); row >= 0) {
        m_curRow = row;
        return;
    }
    // Otherwise the cursor moves by the distance from the record it left. The dataset's
    // window may have dropped records at its start meanwhile, so the distance is found
    // from where the left record is now.
    if (!m_curKey.isEmpty()) {
        // The record left behind is sought outward from the cursor, nearest first, within a
        // limited reach. If it now sits at 12 and the cursor at 15, the row grows by 3. The loop
        // also ends once both sides have run out of the buffer.
        const int reach = VisibleRowCount() * 2 + 2 * std::max(1, ds->PageSize);
        for (int d = 1; d <= reach; ++d) {
            for (int j : {cur - d, cur + d}) {
                if (keyAt(j) == m_curKey) {
                    m_curRow += cur - j;
                    return;
                }
            }
            if (cur - d < 0 && cur + d >= ds->BufferCount())
                break;
        }
    }
    // The old record is not in reach, so the distance given by the caller is the best estimate
    // left.
    m_curRow += distance;
}

void TNormalCustomDBGrid::syncView(bool reset)
{
    // Fetching records and setting the current cell can lead back here; the flag stops that
    // recursion. currentChanged and sectionResized test it too, so they do not take the grid's own
    // updates for actions of the user.
    if (m_syncing)
        return;
    m_syncing = true;
    const int oldRows = m_rows;
    fillWindow();
    // A change in the number of rows or columns needs a model reset; otherwise it is enough to
    // report changed contents, which is cheaper and keeps the header widths.
    if (reset || oldRows != m_rows || m_model->columnCount() != int(m_visible.size())) {
        const bool hadEditor = m_editor && m_editor->hasFocus();
        m_model->reset();
        QHeaderView* h = horizontalHeader();
        // Without the block, the widths worked out here would arrive in sectionResized as if the
        // user had dragged them.
        const QSignalBlocker block(h);
        for (int c = 0; c < int(m_visible.size()); ++c) {
            TColumn* col = visibleColumn(c);
            int w = col->Width;
            if (w <= 0) {
                // Wide enough for the title in the header's own font and margins, and for
                // the field's characters (digits and capitals run wider than the average).
                TField* f = col->Field();
                const int chars = f ? f->Width() : 10;
                const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 6;
                // The larger of title and content wins. The content is measured in zeros, with the
                // field width held between 1 and 40, so a field of 255 characters is given room
                // for 40.
                w = std::max(h->fontMetrics().horizontalAdvance(col->Title.Caption()) + margin,
                             fontMetrics().horizontalAdvance(QString(std::clamp(chars, 1, 40), QChar('0'))) + 8);
            }
            h->resizeSection(c, w);
        }
        if (hadEditor)
            m_editor->setFocus();
    } else {
        m_model->changed();
    }
    if (m_rows > 0 && !m_visible.empty())
        setCurrentIndex(m_model->index(m_curRow, std::clamp(m_col, 0, int(m_visible.size()) - 1)));
    // Cleared before the editor is handled, so that placing or showing it runs with the grid in
    // its normal state.
    m_syncing = false;
    updateScrollIndicator();
    if (m_editor)
        placeEditor();
    else
        showEditorIfWanted();
}

void TNormalCustomDBGrid::updateScrollIndicator()
{
    QScrollBar* bar = verticalScrollBar();
    TDataSet* ds = DataSet();
    // The value set here just reports the cursor's position; its signals must not be taken for
    // scrolling.
    const QSignalBlocker block(bar);
    if (!ds || ds->BufferCount() <= 1) {
        bar->setRange(0, 0);
        return;
    }
    // Three positions: at the first record, between, at the last.
    bar->setRange(0, 2);
    bar->setPageStep(1);
    // Being first in the buffer is not enough: the buffer must also begin at the start of the
    // data. The same holds for the last record and the end.
    const bool atStart = ds->WindowAtStart() && ds->ActiveRecord() == 0;
    const bool atEnd = ds->WindowAtEnd() && ds->ActiveRecord() == ds->BufferCount() - 1;
    bar->setValue(atStart ? 0 : atEnd ? 2 : 1);
}

void TNormalCustomDBGrid::updateGeometries()
{
    // The base class sets the bar's range from the model's rows, so the grid's three-position
    // range has to be restored after it.
    QTableView::updateGeometries();
    updateScrollIndicator();
}

// Left empty on purpose: the bar's value is a position mark, and the base class would scroll the
// view by it.
void TNormalCustomDBGrid::verticalScrollbarValueChanged(int) {}

void TNormalCustomDBGrid::scrollContentsBy(int dx, int)
{
    // The vertical part is dropped because the first model row stays at the top; other records
    // come in by refilling the window. The editor is moved along with a horizontal scroll.
    QTableView::scrollContentsBy(dx, 0);
    if (m_editor)
        placeEditor();
}

void TNormalCustomDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    syncView(false);
}

bool TNormalCustomDBGrid::viewportEvent(QEvent* event)
{
    const bool done = QTableView::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        syncView(false);  // the rows that fit changed (a scroll bar came or went)
    return done;
}

int TNormalCustomDBGrid::SelectedIndex() const
{
    // m_col counts visible columns, while the result is an index into the collection. With the
    // second of three columns hidden, m_visible is {0, 2} and m_col 1 gives 2.
    return m_col < int(m_visible.size()) ? m_visible[size_t(m_col)] : -1;
}

void TNormalCustomDBGrid::SetSelectedIndex(int column)
{
    // A hidden or unknown column is not in m_visible and leaves the cursor where it is.
    const int mc = modelColumnOf(column);
    if (mc >= 0)
        MoveToColumn(mc);
}

TField* TNormalCustomDBGrid::SelectedField() const
{
    TColumn* c = visibleColumn(m_col);
    return c ? c->Field() : nullptr;
}

void TNormalCustomDBGrid::SetSelectedField(TField* field)
{
    if (!field)
        return;
    for (int c = 0; c < int(m_visible.size()); ++c)
        if (visibleColumn(c)->Field() == field) {
            MoveToColumn(c);
            return;
        }
}

void TNormalCustomDBGrid::RepaintRow(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    for (int c = 0; c < int(m_visible.size()); ++c)
        viewport()->update(visualRect(m_model->index(row, c)));
    verticalHeader()->viewport()->update();
}

QString TNormalCustomDBGrid::CellText(int row, int column) const
{
    TDataSet* ds = DataSet();
    TColumn* c = visibleColumn(column);
    TField* f = c ? c->Field() : nullptr;
    if (!ds || !f || row < 0 || row >= m_rows)
        return {};
    // The field reads from the active record, so that is pointed at the row for the moment. The
    // exception is caught here so the old record is restored in any case; a value that cannot be
    // formatted shows as empty text.
    const int prev = ds->SetActiveRecord(bufferIndexOfRow(row));
    QString text;
    try {
        text = f->DisplayText();
    } catch (const std::exception&) {
    }
    ds->SetActiveRecord(prev);
    return text;
}

void TNormalCustomDBGrid::DefaultDrawColumnCell(QPainter& painter, const QRect& rect, int column, bool selected)
{
    // The text and alignment are those of the cursor's row, so the result does not depend on where
    // `rect` lies.
    const QModelIndex idx = m_model->index(m_curRow, column);
    if (selected)
        painter.fillRect(rect, palette().highlight());
    painter.setPen(selected ? palette().highlightedText().color() : palette().text().color());
    painter.drawText(rect.adjusted(2, 0, -2, 0), m_model->data(idx, Qt::TextAlignmentRole).toInt(),
                     m_model->data(idx, Qt::DisplayRole).toString());
}

// Settles the current record before the cursor leaves it. False means that the text or the post
// was refused; the caller must then stay on the record.
bool TNormalCustomDBGrid::CheckBrowse()
{
    TDataSet* ds = DataSet();
    if (!ds)
        return true;
    // The editor's text goes first, since the Modified test below has to take it into account.
    if (!UpdateEditorText())
        return false;
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        return true;
    // An edit or insert without changes is cancelled, not posted, so stepping through an untouched
    // new record does not leave an empty one in the data.
    if (!ds->Modified()) {
        Guard([&] { ds->Cancel(); });
        return true;
    }
    const bool posted = Guard([&] { return ds->Post(); });
    return posted && ds->State() == dsBrowse;
}

// ---- moving

bool TNormalCustomDBGrid::MoveRecords(int distance)
{
    TDataSet* ds = DataSet();
    // A distance of 0 needs no post, so it answers just whether a dataset is open.
    if (!ds || distance == 0)
        return ds != nullptr;
    if (!CheckBrowse())
        return false;
    // MoveBy's count is not passed on; a move stopped by the end of the data is not reported as a
    // refusal. SelectMove, which needs the count, calls MoveBy itself.
    return Guard([&] { ds->MoveBy(distance); });
}

bool TNormalCustomDBGrid::MoveToColumn(int col)
{
    if (m_visible.empty())
        return false;
    col = std::clamp(col, 0, int(m_visible.size()) - 1);
    if (col == m_col)
        return true;
    // The text belongs to the old column, so it must be stored before m_col changes; if it is
    // refused, the cursor stays in the cell.
    if (!UpdateEditorText())
        return false;
    m_col = col;
    // The flag keeps currentChanged from treating this change of cell as a move by the view and
    // calling back into this method.
    m_syncing = true;
    if (m_rows > 0)
        setCurrentIndex(m_model->index(m_curRow, m_col));
    m_syncing = false;
    scrollTo(m_model->index(std::max(0, m_curRow), m_col));
    loadEditorText();
    showEditorIfWanted();
    if (OnColEnter)
        OnColEnter(*this);
    emit CurrentCellChanged();
    return true;
}

void TNormalCustomDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid())
        return;
    // A move made by the view itself (not by the grid's own keys).
    if (current.row() != m_curRow) {
        // The column is copied first because moving the record refreshes the view and sets its
        // current cell anew.
        const int want = current.column();
        if (MoveRecords(current.row() - m_curRow))
            MoveToColumn(want);
        else
            syncView(false);
    } else if (current.column() != m_col) {
        if (!MoveToColumn(current.column()))
            syncView(false);
    }
}

// Refusing here keeps Qt from opening a delegate editor next to the grid's own.
bool TNormalCustomDBGrid::edit(const QModelIndex&, EditTrigger, QEvent*) { return false; }

void TNormalCustomDBGrid::SelectAllRows()
{
    TDataSet* ds = DataSet();
    if (!ds || !(m_options & dgMultiSelect) || !CheckBrowse())
        return;
    // Rows are marked through the cursor, so the whole dataset is walked and the old place
    // restored from this bookmark. EnableControls has to run on the error path too, to balance
    // DisableControls.
    const TBookmark keep = ds->GetBookmark();
    ds->DisableControls();
    try {
        for (ds->First(); !ds->Eof(); ds->Next())
            m_selected->SetCurrentRowSelected(true);
        if (keep.Valid)
            ds->GotoBookmark(keep);
    } catch (const EDatabaseError& e) {
        ds->EnableControls();
        ShowDatabaseError(e);
        return;
    }
    ds->EnableControls();
    viewport()->update();
}

void TNormalCustomDBGrid::ClearSelectionBeforeMove()
{
    // Ends a range begun by SelectMove; the next one starts from the record where the cursor then
    // is.
    m_anchorActive = false;
    if (m_options & dgMultiSelect)
        m_selected->Clear();
}

void TNormalCustomDBGrid::SelectMove(int distance)
{
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    if (!m_anchorActive) {
        m_anchorActive = true;
        m_anchorDistance = 0;
        m_selected->SetCurrentRowSelected(true);
    }
    // m_anchorDistance is the signed distance from the row where the range began. Two steps of +1
    // bring it to 2 with three rows marked; a step of -1 then has the opposite sign, so the row
    // being left is unmarked and the distance falls to 1.
    const bool away = m_anchorDistance == 0 || (m_anchorDistance > 0) == (distance > 0);
    // A refused post keeps the cursor, and the row keeps its selection.
    if (!CheckBrowse())
        return;
    if (!away)
        m_selected->SetCurrentRowSelected(false);  // moving back towards the anchor
    int moved = 0;
    Guard([&] { moved = ds->MoveBy(distance); });
    // At the end of the data nothing moved, so the row unmarked just before gets its mark back.
    if (moved == 0) {
        if (!away)
            m_selected->SetCurrentRowSelected(true);
        return;
    }
    m_anchorDistance += moved;
    if (away)
        m_selected->SetCurrentRowSelected(true);
}

bool TNormalCustomDBGrid::CanInsert() const
{
    TDataSet* ds = DataSet();
    return ds && !ReadOnly && (m_options & dgEditing) && ds->CanModify();
}

void TNormalCustomDBGrid::DeleteRecord()
{
    TDataSet* ds = DataSet();
    if (!ds || ReadOnly || ds->IsEmpty())
        return;
    // A record not yet posted has nothing to delete; the insert is dropped without a question.
    if (ds->State() == dsInsert) {
        Guard([&] { ds->Cancel(); });
        return;
    }
    if (!ds->CanModify())
        return;
    if ((m_options & dgConfirmDelete) && MessageDlg(GridDeleteQuestion, mtConfirmation, mbOKCancel) != mrOk)
        return;
    // This comes after the question, so answering Cancel leaves the edit and its typed values in
    // place.
    if (ds->State() == dsEdit)
        Guard([&] { ds->Cancel(); });
    Guard([&] { return ds->Delete(); });
    // Drops the bookmark of the deleted record, which no longer leads anywhere.
    m_selected->Refresh();
}

void TNormalCustomDBGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (!idx.isValid() || event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Compared before the cursor moves. The first click on a cell thus just goes there, and a
    // second click on the same cell opens the editor.
    const bool sameCell = idx.row() == m_curRow && idx.column() == m_col;
    // The editor stays up until the cursor has moved to the clicked cell.
    if (idx.row() != m_curRow && !MoveRecords(idx.row() - m_curRow))
        return;
    if (!MoveToColumn(idx.column()))
        return;
    if (m_options & dgMultiSelect) {
        // A click ends a range made with the keyboard. With Ctrl the clicked row is switched on or
        // off and the others stay; without it the clicked row becomes the sole one marked.
        m_anchorActive = false;
        if (ctrl)
            m_selected->SetCurrentRowSelected(!m_selected->GetCurrentRowSelected());
        else {
            m_selected->Clear();
            m_selected->SetCurrentRowSelected(true);
        }
    }
    if (sameCell && CanEditCell()) {
        m_editorWanted = true;
        showEditorIfWanted();
    }
    if (m_editor && (m_options & dgAlwaysShowEditor || m_editorWanted))
        m_editor->setFocus(Qt::MouseFocusReason);
}

void TNormalCustomDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click as this event in place of a normal press, so
    // the press handling is run here; the cursor is dealt with before OnDblClick is called.
    mousePressEvent(event);
    if (OnDblClick)
        OnDblClick(*this);
}

void TNormalCustomDBGrid::wheelEvent(QWheelEvent* event)
{
    // Qt counts 120 units for one notch of a usual wheel, positive when turned away from the user.
    // A delta of -240 gives -2 steps and moves two records forward.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        MoveRecords(-steps);
    // Accepted in any case, so that a surrounding scroll area does not scroll along.
    event->accept();
}

void TNormalCustomDBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update();  // the keyboard's place takes the focus colour
    showEditorIfWanted();
    if (m_editor && (m_options & dgAlwaysShowEditor))
        m_editor->setFocus(event->reason());
}

void TNormalCustomDBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

QSize TNormalCustomDBGrid::sizeHint() const
{
    const QSize base = QTableView::sizeHint();
    const QHeaderView* rows = verticalHeader();
    // isHidden is used because a header counts as not visible until its window is shown, and the
    // hint is usually asked for before that.
    const int indicator = rows->isHidden() ? 0 : std::max(rows->sizeHint().width(), rows->minimumWidth());
    const int columns = 2 * frameWidth() + indicator + horizontalHeader()->length() +
                        verticalScrollBar()->sizeHint().width() + 2;
    return {std::max(base.width(), columns), base.height()};
}

bool TNormalCustomDBGrid::HoldsKeyboard() const
{
    // While a cell is edited the focus is on the editor widget and the grid's own hasFocus is
    // false, though the keyboard is still in this grid.
    return hasFocus() || (m_editor && m_editor->hasFocus());
}

void dbgrid::DrawFocusFrame(QWidget* target)
{
    QPainter p(target);
    p.setPen(QPen(target->palette().color(QPalette::Active, QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    // A pen of width 2 reaches one pixel to either side of its line, so the rectangle is moved in
    // by one to keep the frame inside the widget.
    p.drawRect(QRectF(target->rect()).adjusted(1, 1, -1, -1));
}

void TNormalCustomDBGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // Drawn after the base class has painted, or the cells would cover the frame.
    if (HoldsKeyboard())
        dbgrid::DrawFocusFrame(viewport());
}

void TNormalCustomDBGrid::sectionMoved(int logical, int oldVisual, int newVisual)
{
    // The collection takes the new order; the header goes back to the identity order.
    const int from = m_visible.at(size_t(oldVisual));
    const int to = m_visible.at(size_t(newVisual));
    {
        // Undoing the header's move would emit sectionMoved again; the block prevents that second
        // call.
        const QSignalBlocker block(horizontalHeader());
        horizontalHeader()->moveSection(newVisual, oldVisual);
    }
    m_columns->Move(from, to);
    MoveToColumn(newVisual);
    if (OnColumnMoved)
        OnColumnMoved(*this);
}

void TNormalCustomDBGrid::sectionResized(int logical, int, int newSize)
{
    // Width changes made during syncView are not the user's. Storing one would turn an automatic
    // width into a fixed one.
    if (m_syncing)
        return;
    if (TColumn* c = visibleColumn(logical))
        c->Width = newSize;
    placeEditor();
}
