#pragma once
// The open order lines window (`TStocComForm`, "Situatie Comenzi"): the supplier list on
// the left, the open lines of the chosen supplier in the grid (columns kept in
// "stocCom.cfg" in the private directory), the sort choice kept in `ComSortBy`, the name
// search, and the edit mode of the cancelled quantity ("&Editeaza"/"&Confirma"), whose
// typed value belongs to the row the edit began on. As the receipts' order picker
// (`SelectOrderLine`, "Selectie comanda ") it is modal and answers the chosen row.
#include "documents/open_orders.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TColumnsPersistent;
class TDBGridNormal;
class TDataSource;
class TDatabase;
class TLayoutFile;
class TMainForm;
class TQuery;

class TStocComForm : public QDialog {
    Q_OBJECT
public:
    enum class TUse { Window, Picker };
    TStocComForm(TDatabase& db, double epsilon, TUse use, const QString& supplier, QWidget* parent = nullptr);
    ~TStocComForm() override;

    TOpenOrdersModel& Model() { return m_model; }

    // Commands
    void SupplierChosen(int row);
    void SortChanged(int index);
    void SearchTextChanged(const QString& text);
    void EditBtnClick();
    void CancelledEdited();

    // Widgets, for the wiring tests
    QListWidget* Suppliers() const { return m_suppliers; }
    QComboBox* SortCombo() const { return m_sort; }
    QLineEdit* SearchEdit() const { return m_search; }
    QLineEdit* CancelledEdit() const { return m_cancelled; }
    QPushButton* EditBtn() const { return m_editBtn; }
    TDBGridNormal* Grid() const { return m_grid; }
    TQuery* Query() const { return m_query.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void guard(const std::function<void()>& f);
    void reopen();
    void showCurrent();
    void saveState();

    TDatabase& m_db;
    TUse m_use;
    TOpenOrdersModel m_model;
    std::unique_ptr<TQuery> m_query;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<TColumnsPersistent> m_columnsPersistent;
    std::unique_ptr<TLayoutFile> m_layout;
    QListWidget* m_suppliers = nullptr;
    QComboBox* m_sort = nullptr;
    QLineEdit* m_search = nullptr;
    QLineEdit* m_cancelled = nullptr;
    QPushButton* m_editBtn = nullptr;
    TDBGridNormal* m_grid = nullptr;
    bool m_syncing = false;
    bool m_saved = false;
};

// The open window, if any.
extern QPointer<QWidget> StocComForm;
// "Situatie Comenzi": opens the window (or brings it forward) in the main window.
void ShowOrderStatus(TMainForm& form);
// "Selectie comanda ": the open lines of `supplier`; the chosen row with its open quantity,
// nothing when cancelled.
std::optional<TOrderPick> SelectOrderLine(QWidget* owner, TDatabase& db, double epsilon, const QString& supplier);
// Replaces the modal picker (tests): answers for the supplier as the dialog would.
using TOrderPickerRunner = std::function<std::optional<TOrderPick>(TStocComForm& picker)>;
TOrderPickerRunner SetOrderPickerRunner(TOrderPickerRunner runner);
