#pragma once
// Pieces the receivables and payables windows and their dialogs share: the date edits of
// their dialogs, the OK / "&Renunta" row, the grid columns, the read-only grids and the
// payments grid.
#include <QString>
#include <vector>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;
class TDateEdit;
class TDBGridNormal;

// A date edit of a period dialog.
TDateEdit* NewPayDateEdit(QWidget* owner, const char* name);
// OK (default) and "&Renunta" at the right of a row added to `into`.
void AddPayDialogButtons(QDialog* d, QPushButton*& ok, QPushButton*& cancel, QBoxLayout* into);

struct TPayGridColumn {
    const char* Field;
    const char* Title;  // empty: the field's own label
    bool Visible = true;
};
void AddPayGridColumns(TDBGridNormal* grid, const std::vector<TPayGridColumn>& columns);
// A list the user only moves in (whole rows selected).
void MakeBrowseGrid(TDBGridNormal* grid);
// The payments grid: edited in place.
void MakeEditGrid(TDBGridNormal* grid);
