#pragma once
// Shared by the parts of the data grid (db_grid.cpp, db_grid_model.cpp, db_grid_editors.cpp,
// db_grid_keys.cpp): the handler boundary of its dataset operations and its data link.
#include "controls/db_grid.h"

#include <type_traits>

namespace dbgrid {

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

// The frame that shows which part of the grid (its rows or the cell's editor) has the
// keyboard, drawn over `target` in the focus colour.
void DrawFocusFrame(QWidget* target);

}  // namespace dbgrid

// The grid's link to its data source: the window of rows, the editor's text and the
// repaint follow the dataset's events.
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
