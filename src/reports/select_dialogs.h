#pragma once
// The selection dialogs the report run procedures share: warehouses, clients, suppliers,
// agents, articles and document types. Each is modal, created per call and freed on
// return; OK answers True with the selection, cancel answers False and leaves the
// caller's selection as it was. The "all" box ticked, or no row picked, answers the empty
// selection: all codes.
#include "controls/db_grid.h"
#include "frame/code_selection.h"
#include "platform/db/dataset.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The grid dialogs: a check box "all", a multi-select grid over one query (opened when
// the box is first cleared), "&Deschide" and "&Inchide".
class TSelGridDlg : public QDialog {
    Q_OBJECT
public:
    TSelGridDlg(QWidget* owner, const QString& caption, const QString& allText, const QString& hint,
                const QStringList& sql, const QStringList& fields, const QStringList& columnTitles);
    ~TSelGridDlg() override;

    // Ticked: the grid is disabled; cleared: the query is opened (once) and the grid enabled.
    void CBClick();
    // A double click closes the dialog as OK when the query holds a row.
    void GridDblClick();
    // The picked rows' values of one field, in the order picked; empty when "all" is
    // ticked or nothing is picked. Closes the query.
    QStringList Picked(const QString& field);
    QList<QStringList> PickedRows(const QStringList& fields);

    QCheckBox* CB = nullptr;
    QLabel* Label = nullptr;
    TDBGridNormal* Grid = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    TQuery Q;
    TDataSource DS;

protected:
    class QHBoxLayout* m_extra = nullptr;  // where subclasses add their controls above the grid
};

class TSelArtDlg : public TSelGridDlg {
    Q_OBJECT
public:
    explicit TSelArtDlg(QWidget* owner);
    // Order of the list: 0 by code, 1 by name; reopens the query.
    void IndexComboBoxChange();
    // Finds the first row whose code (or name) starts with the text, without regard to case.
    void SearchEditChange();
    void CBClick();

    QComboBox* IndexComboBox = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QLabel* IndexLabel = nullptr;
    QLabel* SearchLabel = nullptr;
};

class TSelTipDocForm : public QDialog {
    Q_OBJECT
public:
    // Direction "in": the types of the receipt headers; otherwise of the issue headers.
    TSelTipDocForm(QWidget* owner, const QString& direction);
    void CBAllClick();
    // Every type when the box is ticked or nothing is picked, else the picked ones in
    // list order.
    QStringList Result() const;

    QCheckBox* CBAll = nullptr;
    QListWidget* TipDocList = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    QStringList m_types;
};

// Tests: drives a dialog instead of showing it; answers whether OK was pressed.
using TSelectionDialogRunner = std::function<bool(QDialog& dialog)>;
TSelectionDialogRunner SetSelectionDialogRunner(TSelectionDialogRunner runner);
// Shows a report dialog modally (or hands it to the test runner); True on OK.
bool ExecSelectionDialog(QDialog& dialog);

bool SelectWarehouses(QWidget* owner, TCodeSelection& list);
bool SelectClients(QWidget* owner, TCodeSelection& list);
bool SelectSuppliers(QWidget* owner, TCodeSelection& list);
bool SelectAgents(QWidget* owner, TCodeSelection& list);
// Three selections in step: the picked articles' groups, codes and names.
bool SelectArticles(QWidget* owner, TCodeSelection& groups, TCodeSelection& codes, TCodeSelection& names);
// Replaces `list` with the types chosen (every type present when all are taken).
bool SelectDocTypes(QWidget* owner, const QString& direction, TCodeSelection& list);
