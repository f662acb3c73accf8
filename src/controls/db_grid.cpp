#include "controls/db_grid.h"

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

namespace {

constexpr Qt::KeyboardModifiers kMods = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Runs a dataset operation from an event handler through the handler boundary. False
// when the operation did not complete (or, for an operation answering a Boolean, said no).
template <class F>
bool Guard(F&& f)
{
    bool ok = false;
    Guarded([&] {
        if constexpr (std::is_same_v<decltype(f()), bool>)
            ok = f();
        else {
            f();
            ok = true;
        }
    });
    return ok;
}

}  // namespace

// =======================================================================================
// Data link

class TGridLink : public TDataLink {
public:
    explicit TGridLink(TNormalCustomDBGrid* grid) : m_grid(grid) {}

protected:
    void ActiveChanged() override
    {
        m_grid->m_columns->RebuildDefault();
        m_grid->m_curRow = 0;
        m_grid->m_selected->Clear();
        m_grid->syncView(true);
    }
    void LayoutChanged() override
    {
        m_grid->m_columns->RebuildDefault();
        m_grid->syncView(true);
    }
    void DataSetChanged() override
    {
        m_grid->placeCurrent(0);
        m_grid->syncView(false);
        m_grid->loadEditorText();
    }
    void DataSetScrolled(int distance) override
    {
        m_grid->placeCurrent(distance);
        m_grid->syncView(false);
        m_grid->loadEditorText();
    }
    void RecordChanged(TField* field) override
    {
        // The editor follows the field even when its text is the same.
        if ((!field || field == m_grid->SelectedField()) && !m_grid->m_startingEdit)
            m_grid->loadEditorText();
        m_grid->RepaintRow(m_grid->m_curRow);
    }
    void EditingChanged() override
    {
        if (m_grid->m_model)
            m_grid->m_model->changed();
    }
    void UpdateData() override
    {
        // A post from outside the grid takes the text being typed; a refused text has
        // been reported and stays in the editor.
        m_grid->UpdateEditorText();
    }

private:
    TNormalCustomDBGrid* m_grid;
};

// =======================================================================================
// Columns

QString TColumnTitle::Caption() const
{
    if (m_captionStored)
        return m_caption;
    if (TField* f = m_column->Field())
        return f->Label();
    return m_column->FieldName;
}

void TColumnTitle::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_captionStored = true;
    if (m_column->Collection())
        m_column->Collection()->Changed();
}

TColumn::TColumn(TDBGridColumns* owner) : m_owner(owner) {}

void TColumn::SetVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    if (m_owner)
        m_owner->Changed();
}

QStringList& TColumn::PickList()
{
    if (!m_pickList)
        m_pickList = std::make_unique<QStringList>();
    return *m_pickList;
}

TField* TColumn::Field() const
{
    if (!m_owner || !m_owner->Grid() || FieldName.isEmpty())
        return nullptr;
    TDataSet* ds = m_owner->Grid()->DataSet();
    if (!ds || ds->FieldCount() == 0)
        return nullptr;
    return ds->FindField(FieldName);
}

int TColumn::Index() const
{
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
    m_items.push_back(std::make_unique<TColumn>(this));
    Changed();
    return *m_items.back();
}

void TDBGridColumns::Clear()
{
    m_items.clear();
    Changed();
}

void TDBGridColumns::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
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
        if (src->m_pickList)
            c->m_pickList = std::make_unique<QStringList>(*src->m_pickList);
        m_items.push_back(std::move(c));
    }
    m_default = other.m_default;
    Changed();
}

int TDBGridColumns::IndexOfField(const QString& fieldName) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TDBGridColumns::RebuildDefault()
{
    if (!m_default)
        return;
    m_items.clear();
    TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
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

void TDBGridColumns::Changed()
{
    if (m_grid && !m_updating)
        m_grid->layoutChanged();
}

namespace {

constexpr quint32 kColumnsMagic = 0x47504331;  // "GPC1"
constexpr quint16 kColumnsVersion = 1;

QVariantMap ColumnProperties(const TColumn& c)
{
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
    if (m.contains("Width"))
        c.Width = std::max(0, m.value("Width").toInt());
    if (m.contains("Visible"))
        c.SetVisible(m.value("Visible").toBool());
    if (m.contains("ReadOnly"))
        c.ReadOnly = m.value("ReadOnly").toBool();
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
    out.setVersion(QDataStream::Qt_6_0);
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
    if (in.status() != QDataStream::Ok || magic != kColumnsMagic || version < 1 || count < 0 || count > 10000)
        throw std::runtime_error("not a column stream");
    TDBGridColumns fresh(nullptr);
    fresh.m_default = false;
    for (int i = 0; i < count; ++i) {
        QVariantMap m;
        in >> m;
        if (in.status() != QDataStream::Ok)
            throw std::runtime_error("column stream truncated");
        fresh.m_items.push_back(std::make_unique<TColumn>(&fresh));
        ApplyProperties(*fresh.m_items.back(), m);
    }
    ++m_updating;
    Assign(fresh);
    --m_updating;
    Changed();
}

void TDBGridColumns::SaveToFile(const QString& fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create " + fileName.toStdString());
    SaveToStream(file);
    if (!file.commit())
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
    const TBookmark b = ds->GetBookmark();
    return b.Valid && Find(b);
}

void TBookmarkList::GotoItem(int i)
{
    TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    if (ds && i >= 0 && i < GetCount())
        ds->GotoBookmark(GetItem(i));
}

int TXBookmarkList::lowerBound(const QByteArray& key) const
{
    auto it = std::lower_bound(m_items.begin(), m_items.end(), key,
                               [](const Entry& e, const QByteArray& k) { return e.key < k; });
    return int(it - m_items.begin());
}

bool TXBookmarkList::Find(const TBookmark& b) const
{
    const QByteArray key = BookmarkKey(b);
    if (!m_sorted)
        return std::any_of(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.key == key; });
    const int pos = lowerBound(key);
    return pos < int(m_items.size()) && m_items[size_t(pos)].key == key;
}

void TXBookmarkList::SetSelected(const TBookmark& b, bool on)
{
    if (!b.Valid)
        return;
    if (!m_sorted) {
        std::sort(m_items.begin(), m_items.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
        m_sorted = true;
    }
    const QByteArray key = BookmarkKey(b);
    const int pos = lowerBound(key);
    const bool present = pos < int(m_items.size()) && m_items[size_t(pos)].key == key;
    if (present == on)
        return;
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
    m_sorted = false;
}

// =======================================================================================
// Model of the rows on screen

int TGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid->m_rows;
}

int TGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid->visibleColumnCount();
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    TColumn* c = m_grid->visibleColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return m_grid->CellText(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        int a = c ? c->Alignment : 0;
        if (a < 0) {
            TField* f = c->Field();
            a = f ? f->Alignment : 0;
            if (f && a == 0 && IsNumericType(f->DataType))
                a = 1;
        }
        const Qt::Alignment h = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        return int(h | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        bool highlight = false;
        const bool current = index.row() == m_grid->GetRow();
        if ((m_grid->Options() & dgRowSelect) && current &&
            (m_grid->hasFocus() || (m_grid->Options() & dgAlwaysShowSelection)))
            highlight = true;
        TDataSet* ds = m_grid->DataSet();
        if (!highlight && ds && (m_grid->Options() & dgMultiSelect) && m_grid->XSelectedRows().Count() > 0) {
            const int prev = ds->SetActiveRecord(m_grid->bufferIndexOfRow(index.row()));
            const TBookmark b = ds->GetBookmark();
            ds->SetActiveRecord(prev);
            highlight = b.Valid && m_grid->XSelectedRows().Find(b);
        }
        if (!highlight && ds && m_grid->IsRowSelected) {
            const int prev = ds->SetActiveRecord(m_grid->bufferIndexOfRow(index.row()));
            highlight = m_grid->IsRowSelected(*ds);
            ds->SetActiveRecord(prev);
        }
        if (highlight)
            return m_grid->palette().brush(role == Qt::BackgroundRole ? QPalette::Highlight : QPalette::HighlightedText);
        if (role == Qt::BackgroundRole && c && c->Color.isValid())
            return c->Color;
        if (role == Qt::ForegroundRole && c && c->FontColor.isValid())
            return c->FontColor;
        return {};
    }
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        TColumn* c = m_grid->visibleColumn(section);
        if (!c)
            return {};
        if (role == Qt::DisplayRole)
            return c->Title.Caption();
        if (role == Qt::TextAlignmentRole)
            return int(c->Title.Alignment | Qt::AlignVCenter);
        return {};
    }
    if (role == Qt::DisplayRole) {
        // The indicator: the current record, marked by the dataset's state.
        if (section != m_grid->GetRow())
            return QString();
        TDataSet* ds = m_grid->DataSet();
        const TDataSetState st = ds ? ds->State() : dsInactive;
        return st == dsInsert ? QStringLiteral("*") : st == dsEdit ? QStringLiteral("I") : QStringLiteral("\u25B6");
    }
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// =======================================================================================
// Editors

TPopupListbox::TPopupListbox(QWidget* parent) : QListWidget(parent)
{
    setWindowFlags(Qt::Popup);
}

void TPopupListbox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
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
    if (QListWidgetItem* item = itemAt(event->position().toPoint())) {
        emit Chosen(item->text());
        hide();
    }
}

TDBGridInplaceEdit::TDBGridInplaceEdit(TNormalCustomDBGrid* grid) : QLineEdit(grid->viewport()), m_grid(grid)
{
    setFrame(false);
}

void TDBGridInplaceEdit::DropDown()
{
    if (m_listItems.isEmpty())
        return;
    if (!m_list) {
        m_list = new TPopupListbox(this);
        connect(m_list, &TPopupListbox::Chosen, this, [this](const QString& text) {
            setText(text);
            setModified(true);
            emit textEdited(text);
        });
    }
    m_list->clear();
    m_list->addItems(m_listItems);
    const auto found = m_list->findItems(text(), Qt::MatchFixedString);
    m_list->setCurrentRow(found.isEmpty() ? 0 : m_list->row(found.first()));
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
    const bool hookDone = m_keyHookDone;
    m_keyHookDone = false;
    if (!hookDone && m_grid->KeyDownHook(key, mods))
        return;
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
    case Qt::Key_Insert:
        toGrid = mods == Qt::NoModifier;
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        toGrid = mods & Qt::ControlModifier;
        break;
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
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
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
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, [this](int row) {
        if (row != m_curRow)
            MoveRecords(row - m_curRow);
    });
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
            const int v = verticalScrollBar()->sliderPosition();
            if (v <= verticalScrollBar()->minimum() && CheckBrowse())
                Guard([&] { DataSet()->First(); });
            else if (v >= verticalScrollBar()->maximum() && CheckBrowse())
                Guard([&] { DataSet()->Last(); });
            break;
        }
        default: break;
        }
        QTimer::singleShot(0, this, [this] { updateScrollIndicator(); });
    });
    SetOptions(m_options);
}

TNormalCustomDBGrid::~TNormalCustomDBGrid()
{
    m_link->SetDataSource(nullptr);
}

void TNormalCustomDBGrid::SetDataSource(TDataSource* source)
{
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
    return ds && ds->Active() ? ds : nullptr;
}

void TNormalCustomDBGrid::SetOptions(TDBGridOptions options)
{
    const TDBGridOptions layout = dgTitles | dgIndicator | dgColLines | dgRowLines | dgRowSelect;
    const bool relayout = (options ^ m_options) & layout;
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

int TNormalCustomDBGrid::bufferIndexOfRow(int row) const { return m_top + row; }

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
    const int h = verticalHeader()->defaultSectionSize();
    return std::max(1, viewport()->height() / std::max(1, h));
}

void TNormalCustomDBGrid::layoutChanged()
{
    m_visible.clear();
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->GetColumn(i).Visible())
            m_visible.push_back(i);
    if (m_col >= int(m_visible.size()))
        m_col = std::max(0, int(m_visible.size()) - 1);
    syncView(true);
    loadEditorText();
}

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
    m_top = ds->ActiveRecord() - m_curRow;
    m_rows = std::min(want, ds->BufferCount() - m_top);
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
    m_curRow += distance;
}

void TNormalCustomDBGrid::syncView(bool reset)
{
    if (m_syncing)
        return;
    m_syncing = true;
    const int oldRows = m_rows;
    fillWindow();
    if (reset || oldRows != m_rows || m_model->columnCount() != int(m_visible.size())) {
        const bool hadEditor = m_editor && m_editor->hasFocus();
        m_model->reset();
        QHeaderView* h = horizontalHeader();
        const QSignalBlocker block(h);
        for (int c = 0; c < int(m_visible.size()); ++c) {
            TColumn* col = visibleColumn(c);
            int w = col->Width;
            if (w <= 0) {
                TField* f = col->Field();
                const int chars = f ? f->Width() : 10;
                w = std::max(fontMetrics().horizontalAdvance(col->Title.Caption()),
                             fontMetrics().averageCharWidth() * std::clamp(chars, 1, 40)) + 8;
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
    const QSignalBlocker block(bar);
    if (!ds || ds->BufferCount() <= 1) {
        bar->setRange(0, 0);
        return;
    }
    // Three positions: at the first record, between, at the last.
    bar->setRange(0, 2);
    bar->setPageStep(1);
    const bool atStart = ds->WindowAtStart() && ds->ActiveRecord() == 0;
    const bool atEnd = ds->WindowAtEnd() && ds->ActiveRecord() == ds->BufferCount() - 1;
    bar->setValue(atStart ? 0 : atEnd ? 2 : 1);
}

void TNormalCustomDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    updateScrollIndicator();
}

void TNormalCustomDBGrid::verticalScrollbarValueChanged(int) {}

void TNormalCustomDBGrid::scrollContentsBy(int dx, int)
{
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
    return m_col < int(m_visible.size()) ? m_visible[size_t(m_col)] : -1;
}

void TNormalCustomDBGrid::SetSelectedIndex(int column)
{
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
    const QModelIndex idx = m_model->index(m_curRow, column);
    if (selected)
        painter.fillRect(rect, palette().highlight());
    painter.setPen(selected ? palette().highlightedText().color() : palette().text().color());
    painter.drawText(rect.adjusted(2, 0, -2, 0), m_model->data(idx, Qt::TextAlignmentRole).toInt(),
                     m_model->data(idx, Qt::DisplayRole).toString());
}

// ---- editor

bool TNormalCustomDBGrid::CanEditCell() const
{
    TDataSet* ds = DataSet();
    TColumn* c = visibleColumn(m_col);
    TField* f = c ? c->Field() : nullptr;
    if (!ds || !f || ReadOnly || !(m_options & dgEditing) || c->ReadOnly || f->ReadOnly)
        return false;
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
                m_startingEdit = true;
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
    TDBGridInplaceEdit* e = m_editor;
    m_editor = nullptr;
    // The grid takes the focus first: hiding a focused child would move the focus on.
    if (e->hasFocus())
        setFocus();
    e->hide();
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
        m_editor->hide();
        return;
    }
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
    m_loadingEditor = true;
    QStringList items;
    if (c && c->HasPickList())
        items = c->PickList();
    else if (f && f->FieldKind == fkLookup && f->LookupDataSet && f->LookupDataSet->Active()) {
        TDataSet* l = f->LookupDataSet;
        // The lookup list is the lookup table's result values in its order.
        const TBookmark keep = l->GetBookmark();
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
        try {
            text = f->Text();
        } catch (const std::exception&) {
        }
        m_editor->setMaxLength(IsTextType(f->DataType) && f->Size > 0 && f->FieldKind == fkData ? f->Size : 32767);
    }
    m_editor->setText(text);
    m_editor->setModified(false);
    m_editor->setReadOnly(!CanEditCell());
    m_loadingEditor = false;
    placeEditor();
}

bool TNormalCustomDBGrid::UpdateEditorText()
{
    if (!m_editor || !m_editor->isModified())
        return true;
    TField* f = SelectedField();
    TDataSet* ds = DataSet();
    if (!f || !ds)
        return true;
    const QString text = m_editor->text();
    try {
        if (ds->State() == dsBrowse) {
            m_startingEdit = true;
            if (DataSource())
                DataSource()->Edit();
            else
                ds->Edit();
            m_startingEdit = false;
            if (ds->State() == dsBrowse)
                return false;
        }
        if (f->FieldKind == fkLookup && f->LookupDataSet) {
            // A lookup column stores the key of the chosen value.
            const QVariant key = f->LookupDataSet->Lookup(f->LookupResultField, {text}, f->LookupKeyFields);
            if (!text.isEmpty() && !key.isValid())
                throw EDatabaseError(QString(GridNotInList).arg(text, f->Label()));
            const QStringList keys = SplitFieldNames(f->KeyFields);
            const QVariantList values = key.typeId() == QMetaType::QVariantList ? key.toList() : QVariantList{key};
            for (int i = 0; i < keys.size(); ++i)
                ds->FieldByName(keys[i]).SetValue(i < values.size() ? values[i] : QVariant());
        } else {
            f->SetText(text);
        }
    } catch (const EAbort&) {
        m_startingEdit = false;
        return false;
    } catch (const EDatabaseError& e) {
        m_startingEdit = false;
        ShowDatabaseError(e);
        if (m_editor) {
            m_editor->setFocus();
            m_editor->selectAll();
        }
        return false;
    }
    if (m_editor)
        m_editor->setModified(false);
    return true;
}

bool TNormalCustomDBGrid::CheckBrowse()
{
    TDataSet* ds = DataSet();
    if (!ds)
        return true;
    if (!UpdateEditorText())
        return false;
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        return true;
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
    if (!ds || distance == 0)
        return ds != nullptr;
    if (!CheckBrowse())
        return false;
    return Guard([&] { ds->MoveBy(distance); });
}

bool TNormalCustomDBGrid::MoveToColumn(int col)
{
    if (m_visible.empty())
        return false;
    col = std::clamp(col, 0, int(m_visible.size()) - 1);
    if (col == m_col)
        return true;
    if (!UpdateEditorText())
        return false;
    m_col = col;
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

bool TNormalCustomDBGrid::edit(const QModelIndex&, EditTrigger, QEvent*) { return false; }

void TNormalCustomDBGrid::SelectAllRows()
{
    TDataSet* ds = DataSet();
    if (!ds || !(m_options & dgMultiSelect) || !CheckBrowse())
        return;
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
    const bool away = m_anchorDistance == 0 || (m_anchorDistance > 0) == (distance > 0);
    // A refused post keeps the cursor, and the row keeps its selection.
    if (!CheckBrowse())
        return;
    if (!away)
        m_selected->SetCurrentRowSelected(false);  // moving back towards the anchor
    int moved = 0;
    Guard([&] { moved = ds->MoveBy(distance); });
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
    if (ds->State() == dsInsert) {
        Guard([&] { ds->Cancel(); });
        return;
    }
    if (!ds->CanModify())
        return;
    if ((m_options & dgConfirmDelete) && MessageDlg(GridDeleteQuestion, mtConfirmation, mbOKCancel) != mrOk)
        return;
    if (ds->State() == dsEdit)
        Guard([&] { ds->Cancel(); });
    Guard([&] { return ds->Delete(); });
    m_selected->Refresh();
}

bool TNormalCustomDBGrid::HandleKey(int key, Qt::KeyboardModifiers mods)
{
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
        if (d > 0 && ds->State() == dsInsert && !ds->Modified() && !(m_editor && m_editor->isModified()))
            return true;
        if (!CheckBrowse())
            return true;
        int moved = 0;
        Guard([&] { moved = ds->MoveBy(d); });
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
            MoveRecords(key == Qt::Key_PageDown ? VisibleRowCount() : -VisibleRowCount());
        }
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!ds)
            return true;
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
        if (!(m_options & dgAlwaysShowEditor) && CanEditCell()) {
            SetEditorMode(!m_editor);
            return true;
        }
        return false;
    default:
        return false;
    }
}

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
        if (m_editor) {
            m_editor->setFocus();
            m_editor->selectAll();
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), text);
            QApplication::sendEvent(m_editor, &copy);
        }
        event->accept();
        return;
    }
    event->ignore();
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
    const bool sameCell = idx.row() == m_curRow && idx.column() == m_col;
    // The editor stays up until the cursor has moved to the clicked cell.
    if (idx.row() != m_curRow && !MoveRecords(idx.row() - m_curRow))
        return;
    if (!MoveToColumn(idx.column()))
        return;
    if (m_options & dgMultiSelect) {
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
    mousePressEvent(event);
    if (OnDblClick)
        OnDblClick(*this);
}

void TNormalCustomDBGrid::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        MoveRecords(-steps);
    event->accept();
}

void TNormalCustomDBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    showEditorIfWanted();
    if (m_editor && (m_options & dgAlwaysShowEditor))
        m_editor->setFocus(event->reason());
}

void TNormalCustomDBGrid::sectionMoved(int logical, int oldVisual, int newVisual)
{
    // The collection takes the new order; the header goes back to the identity order.
    const int from = m_visible.at(size_t(oldVisual));
    const int to = m_visible.at(size_t(newVisual));
    {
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
    if (m_syncing)
        return;
    if (TColumn* c = visibleColumn(logical))
        c->Width = newSize;
    placeEditor();
}

// =======================================================================================
// TDBGridNormal

TXInPlaceEdit::TXInPlaceEdit(TDBGridNormal* grid, bool noEditSelection)
    : TDBGridInplaceEdit(grid), NoEditSelection(noEditSelection)
{
}

void TXInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & kMods;
    if (m_grid->KeyDownHook(key, mods))
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (mods == Qt::NoModifier) {
            selectAll();
            m_grid->HandleKey(Qt::Key_Right, Qt::NoModifier);
        } else if (mods == Qt::ControlModifier) {
            m_grid->HandleKey(key, mods);  // the lookup of the cell
        }
        return;  // other modified Enters are dropped
    }
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        m_grid->HandleKey(key, mods);
        return;
    }
    if ((key == Qt::Key_R || key == Qt::Key_U) && mods == Qt::ControlModifier) {
        m_grid->HandleKey(key, mods);
        return;
    }
    if (key == Qt::Key_Space && (m_grid->Options() & dgMultiSelect) && isReadOnly()) {
        m_grid->HandleKey(key, mods);
        return;
    }
    m_keyHookDone = true;  // OnKeyDown has run
    TDBGridInplaceEdit::keyPressEvent(event);
}

void TXInPlaceEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!NoEditSelection)
        return;
    // Caret at the end without a selection (at the start for a masked field).
    QTimer::singleShot(0, this, [this] {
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
    const int col = std::max(0, visibleColumnCount() ? modelColumnOf(SelectedIndex()) : 0);
    const bool rowSel = Options() & dgRowSelect;
    auto downHome = [&] {
        if (!ds)
            return;
        const int before = GetRow();
        const TBookmark was = ds->GetBookmark();
        TNormalDBGrid::HandleKey(Qt::Key_Down, Qt::NoModifier);
        // Home only when the cursor did reach another record (a refused post stays).
        if (GetRow() != before || !(ds->GetBookmark() == was) || ds->State() == dsInsert)
            MoveToColumn(0);
    };
    if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (mods == Qt::NoModifier) {
            if (col < lastCol)
                return TNormalDBGrid::HandleKey(Qt::Key_Right, Qt::NoModifier);
            downHome();
            return true;
        }
        if (mods == Qt::ControlModifier) {
            if (OnLookupKey && UpdateEditorText())
                OnLookupKey(*this);
            return true;
        }
        return TNormalDBGrid::HandleKey(key, mods);  // the grid's own Enter
    }
    if (key == Qt::Key_Left && mods == Qt::NoModifier && !rowSel) {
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
    bar->setValue(std::clamp(h->sectionPosition(h->logicalIndex(target)), bar->minimum(), bar->maximum()));
}

void TDBGridNormal::mousePressEvent(QMouseEvent* event)
{
    TNormalDBGrid::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnClick)
        OnClick(*this);
}
