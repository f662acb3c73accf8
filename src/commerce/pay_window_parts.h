#pragma once
// Pieces the receivables and payables windows and their dialogs share: the date edits of
// their dialogs, the OK / "&Renunta" row, the grid columns, the read-only grids and the
// payments grid.
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QBoxLayout;
class QCloseEvent;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;
class TDatabase;
class TDataSet;
class TDateEdit;
class TDBGridNormal;
class TTable;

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

// The frame of a receivables or payables window: the "&Document" > "&Listeaza" (Ctrl+L)
// menu, the partners list with its search box at the left, the open documents over the
// payments at the right, and the row the buttons go in.
struct TPayWindowParts {
    QAction* List = nullptr;
    TDBGridNormal* Partners = nullptr;
    TDBGridNormal* Docs = nullptr;
    TDBGridNormal* Payments = nullptr;
    QLineEdit* Search = nullptr;
    QHBoxLayout* Buttons = nullptr;
};
TPayWindowParts BuildPayWindow(QWidget* w, const char* partnersGrid, const QString& partnersLabel,
                               const QString& docsLabel, const QString& paymentsLabel);
// The open documents of the answer table `table` of the private place `priv`, read-only,
// with the remaining amount `TDiff` = `TVal` - `TPVal`.
void SetUpOpenDocuments(TTable& answ, TDatabase& priv, const QString& table);
// The open document's paid and remaining sums follow its payments as they are saved or
// removed: `refreshRow` reads the current row of `answ` again in the answer table.
void FollowPayments(TDataSet& payments, TDataSet& answ, std::function<void(TDataSet& answ)> refreshRow);
// Posts a pending payment row (the grid's editor text first); false when it was refused
// (the row stays in edit).
bool PostPendingPayment(TDataSet& pay, TDBGridNormal* grid);
// The refresh tick: a pending payment row that `ready` finds complete is saved (any other
// waits for the user), then the payments are read again.
void RefreshPaymentsTick(TTable& pay, TDBGridNormal* grid, const std::function<bool()>& ready);
// Closing: a refused pending row keeps the window open; otherwise the two column layouts are
// saved and the three data sets closed.
bool ClosePayWindow(bool opened, TDataSet& pay, TDBGridNormal* grid, TDBGridNormal* docs, const QString& docsLayout,
                    const QString& paymentsLayout, TDataSet& answ, TDataSet& partners);
