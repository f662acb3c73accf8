#pragma once
// "Solduri curente": the current stock of one warehouse, as a single-instance child
// window of the main window (`OpenStockForm`) and as the modal stock picker of the issue
// editor (`SelectFromStock`), where stock positions may also be added by hand.
#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

#include "frame/main_form.h"
#include "stock/stock_browser.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBGridNormal;
class TDataSource;
class TTable;
class TTempTable;

inline const char* StockFormCaption = "Solduri curente";
inline const char* StockPickerCaption = "Selectie articol din stoc";
inline const char* StockPickerHint = "Selectati articolul si apasati butonul OK sau Enter";
inline const char* StockCatalogHint = "Apasati CTRL-ENTER pentru a selecta articolul din catalog!";
inline const char* StockPriceLayout = "stocksPret.cfg";
inline const char* StockArticleLayout = "stocksArticole.cfg";

// What the picker answers.
struct TStockPick {
    QString Warehouse;
    QString Group;
    QString Article;
    QString Lot;
    QString Agent;
    double Price = 0;
    double Quantity = 0;
};

class TStockForm : public QDialog, public IRefreshTimerTarget {
    Q_OBJECT
public:
    enum class TUse { Browser, Picker };
    // `startWarehouse`: the warehouse selected at the start (the first one when empty or
    // unknown). `layoutDir`: the folder of the layout files (the private folder).
    TStockForm(QWidget* owner, TUse use, const QString& startWarehouse = {}, const QString& layoutDir = {});
    ~TStockForm() override;

    TUse Use() const { return m_use; }
    // Makes current the first row of the group and article (and price unless -1).
    void StartAt(const QString& group, const QString& article, double price);

    // User intents (also reached from the buttons, keys and edits).
    void SelectSort(int sort);
    void SelectView(TStockView view);
    void SearchTextChanged(const QString& text);
    // "Cauta pret..." / Ctrl+Z: asks for the price and searches from the first row.
    void FindPriceClick();
    // Searches for `text` as the price search does after the question.
    void FindPrice(const QString& text);
    // "Repeta" / Alt+Z: the next row of that price after the last one found.
    void RepeatClick();
    void SetAllArticles(bool on);
    // "&Editeaza" (picker only): down starts adding rows by hand; up posts the pending
    // row and writes the added rows to the stock. False when the pending row was refused
    // (the button stays down).
    bool SetEditing(bool on);
    bool Editing() const { return m_editing; }
    // The row picked: its own warehouse, or the selected one for a row without stock; as
    // price the purchase price, or the catalog sale price for a row without stock.
    std::optional<TStockPick> CurrentPick() const;
    // Ctrl+Enter on the group or code column of a row being added: the catalog picker
    // fills the row from the article chosen.
    void CatalogLookup();
    // Writes the layout file and "SortBy" (closing does it).
    void SaveState();
    // The main window's refresh tick: the stock read again, the current row kept (not
    // while rows are being added).
    void RefreshTimerTick() override;

    TTable* Gest = nullptr;
    TStockDataSet* Stock = nullptr;
    TTempTable* Added = nullptr;  // rows being added by hand
    TDBGridNormal* GestGrid = nullptr;
    TDBGridNormal* Grid = nullptr;
    QComboBox* SortCombo = nullptr;   // "Sorteaza &dupa:"
    QComboBox* ViewCombo = nullptr;   // "&Prezinta:" (hidden)
    QLineEdit* SearchEdit = nullptr;  // "&Cauta denumire:"
    QPushButton* FindPriceBtn = nullptr;  // "Cauta pret..."
    QPushButton* RepeatBtn = nullptr;     // "Repeta"
    QCheckBox* AllCB = nullptr;           // "Toate inregistrarile din grupa :"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;  // "Renunta"
    QPushButton* EditBtn = nullptr;    // "&Editeaza"
    QLabel* HintLabel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setupStockFields();
    void setupAddedFields();
    QString layoutFile() const;
    void loadLayout();
    void saveLayout();
    void warehouseChanged();
    void addedArticleChanged();
    void updateHint();
    QString currentWarehouse() const;

    TUse m_use;
    QString m_layoutDir;
    bool m_editing = false;
    bool m_saved = false;
    std::unique_ptr<TTable> m_gest;
    std::unique_ptr<TStockDataSet> m_stock;
    std::unique_ptr<TTempTable> m_added;
    std::unique_ptr<TDataSource> m_gestSource, m_stockSource, m_addedSource;
    // price search
    std::optional<double> m_searchPrice;
    std::optional<TStockDataSet::TRowKey> m_lastFound;
};

// Opens the browser (or brings the open one to the front).
void OpenStockForm(QWidget* owner);
// The stock picker: starts at the warehouse and at the first row of the group, article
// and price (price -1: any); OK answers true with every argument set from the row picked;
// "Renunta" answers false and leaves them as they were.
bool SelectFromStock(QWidget* owner, QString& warehouse, QString& group, QString& article, QString& lot, QString& agent,
                     double& price, double& quantity);
