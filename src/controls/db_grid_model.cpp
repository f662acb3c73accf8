/*
 * Answers the view's questions about the rows on screen: text, alignment, colours and the record
 * indicator. It keeps no records itself; rows, columns and options come from the grid, and the
 * text of a cell from CellText. To judge a row other than the current one, it points the dataset
 * at that row's buffered record for a moment and then puts it back.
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

// =======================================================================================
// Model of the rows on screen

int TGridModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table, so a valid parent has no children.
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
        // A negative column alignment defers to the field, and a numeric field left at 0 goes to
        // the right. So -1 on a numeric field with 0 gives 1, right, while an explicit 0 on the
        // column keeps even numbers on the left.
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
        // The keyboard's place: the current row of a row grid, else the current cell while no
        // editor stands on it; in the focus colour while the grid has the focus, else (when
        // the selection is always shown) in the paler one.
        const bool focused = m_grid->hasFocus();
        const bool place = current && ((m_grid->Options() & dgRowSelect) ||
                                       (index.column() == m_grid->currentIndex().column() &&
                                        !(m_grid->EditorMode() && focused)));
        if (place && (focused || (m_grid->Options() & dgAlwaysShowSelection)))
            return m_grid->palette().brush(focused ? QPalette::Active : QPalette::Inactive,
                                           role == Qt::BackgroundRole ? QPalette::Highlight : QPalette::HighlightedText);
        TDataSet* ds = m_grid->DataSet();
        if (!highlight && ds && (m_grid->Options() & dgMultiSelect) && m_grid->XSelectedRows().Count() > 0) {
            // The bookmark is read from the active record, so the row's record is made active
            // first. The previous one must be restored at once, or later reads would come from the
            // wrong row.
            const int prev = ds->SetActiveRecord(m_grid->bufferIndexOfRow(index.row()));
            const TBookmark b = ds->GetBookmark();
            ds->SetActiveRecord(prev);
            // A row without a valid bookmark is never shown as selected.
            highlight = b.Valid && m_grid->XSelectedRows().Find(b);
        }
        if (!highlight && ds && m_grid->IsRowSelected) {
            const int prev = ds->SetActiveRecord(m_grid->bufferIndexOfRow(index.row()));
            // The handler is given the dataset itself, so it has to run before the active record
            // is restored.
            highlight = m_grid->IsRowSelected(*ds);
            ds->SetActiveRecord(prev);
        }
        // Background and text follow the same decision, which keeps them a readable pair. The
        // column's own colours come after it and so never hide a selection.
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
        // Without a dataset the state counts as inactive, which shows the same triangle as
        // browsing.
        return st == dsInsert ? QStringLiteral("*") : st == dsEdit ? QStringLiteral("I") : QStringLiteral("\u25B6");
    }
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    // The items are not marked editable, so the view does not open an editor of its own beside the
    // grid's.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
