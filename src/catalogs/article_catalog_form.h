#pragma once
// The article catalog window (`TCatLookupForm`): groups at the left, the articles of the
// current group at the right. One class, two uses: the single-instance catalog editor
// (ShowArticleCatalog) and the modal multi-select article picker (CatLookupSelect in
// catalog_pickers.h). Also the group price dialogs (`TAskCoefDlg`, `TIndexPriceForm`) and
// the search of articles by name (`TCautareForm`).
//
// The rules live in TArticleCatalog; the window binds the datasets to them and shows the
// refusals.
#include "catalogs/article_catalog.h"
#include "catalogs/catalog_window.h"

#include <QPointer>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class TCurrencyEdit;
class TLayoutFile;
class TColumnsPersistent;

enum class TCatalogUse { Editor, Picker };

// Texts of the window.
namespace CatalogFormText {
inline const char* EditorCaption = "Catalog articole";
inline const char* LayoutFile = "catlook.cfg";
inline const char* ArticleStatus = "Apasati bara de spatiu sau dublu-clic pe mouse pentru a selecta sau deselecta un articol!";
inline const char* GroupStatus =
    "Apasati bara de spatiu sau dublu-clic pe mouse pentru a selecta sau deselecta întregul grup de articole!";
inline const char* OutOfMemory = "Memorie insuficienta! Selectati mai putine articole!";
}  // namespace CatalogFormText

class TCatLookupForm : public TCatalogWindow {
    Q_OBJECT
public:
    TCatLookupForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QString& layoutDir,
                   TCatalogUse use);
    ~TCatLookupForm() override;

    TCatalogUse Use() const { return m_use; }

    // Picker: positions the group table on `group` and the articles on (group, code).
    void Position(const QString& group, const QString& code);
    std::optional<TArticleKey> CurrentArticle() const;
    // The chosen articles (see CatLookupSelect).
    std::vector<TArticleKey> Result() const;
    TArticleSelection& Selection() { return m_selection; }

    // Commands of the window (the controls call them; tests drive them too).
    void SetOrder(int index) override;  // 0 "dupa Cod", 1 "dupa Denumire", 2 "dupa Descriere"
    void Search(const QString& text) override;
    bool EditMode() const override;
    void ChangeGroupOfCurrent();   // "Schimba grupa"
    void ChangeGroupPrices();      // "Schimba preturile"
    void ArticleSpace();           // Space on the article grid
    void InvertCurrentGroup();     // Space or double-click on the group grid
    bool PostPending() override;
    void RefreshTimerTick() override;

    TTable Group;
    TTable Catalog;
    TDataSource DSGroup;
    TDataSource DSCatalog;
    TDBGridNormal* GroupGrid = nullptr;
    TDBGridNormal* ArticleGrid = nullptr;
    QAction* PriceChangeItem = nullptr;
    QAction* GroupChangeItem = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setGridsEditing(bool on) override;
    TDBGridNormal* mainGrid() const override { return ArticleGrid; }
    // A catalog without groups starts where the first group is typed.
    TDBGridNormal* startGrid() const override;
    void writeLayout() override;

private:
    void buildWindow();
    void bindRules();
    void articleKey(TNormalCustomDBGrid& grid, int& key, Qt::KeyboardModifiers mods);
    void groupKey(TNormalCustomDBGrid& grid, int& key, Qt::KeyboardModifiers mods);
    bool articleGridEditing() const;
    void repaintSelection();
    std::optional<TArticleKey> moveArticle(int distance);
    void rangeStep(int distance);

    TDatabase& m_db;
    const TSettings& m_settings;
    TArticleCatalog m_catalog;
    TCatalogUse m_use;
    bool m_multiSelect = false;
    TArticleSelection m_selection;
    std::optional<TArticleKey> m_rangeEnd;  // where the last range step left the cursor
    QString m_layoutPath;
    std::unique_ptr<TColumnsPersistent> m_groupColumns;
    std::unique_ptr<TColumnsPersistent> m_articleColumns;
    std::unique_ptr<TLayoutFile> m_layout;
};

// The catalog editor, single instance in CatalogForm.
extern QPointer<QWidget> CatalogForm;
void ShowArticleCatalog(QWidget* owner);

// The price change dialog: caption "Indexare de preturi", the value as a percentage.
class TAskCoefDlg : public QDialog {
    Q_OBJECT
public:
    TAskCoefDlg(QWidget* owner, const QString& groupName);
    QLabel* Label = nullptr;
    TCurrencyEdit* CoefEdit = nullptr;
};

// Asks the new value for the prices of a group; true with `value` set unless cancelled.
bool AskGroupPrice(QWidget* owner, const QString& groupName, double& value);
// Sets every sale price of the group to `value`, showing "Indexez preturile..." meanwhile,
// and reports it; false (after the message) when refused.
bool SetGroupPrice(QWidget* owner, TArticleCatalog& catalog, const QString& groupCode, double value);
// Tests answer the price dialog instead of the user (nullptr: the real dialog).
using TAskGroupPriceRunner = std::function<bool(const QString& groupName, double& value)>;
TAskGroupPriceRunner SetAskGroupPriceRunner(TAskGroupPriceRunner runner);

// The borderless "Indexez preturile..." window shown while prices change.
class TIndexPriceForm : public QWidget {
    Q_OBJECT
public:
    explicit TIndexPriceForm(QWidget* owner);
};

// The search window: articles whose name contains a text.
class TCautareForm : public QDialog {
    Q_OBJECT
public:
    TCautareForm(QWidget* owner, TDatabase& db);
    // Runs the search; false (after the message) when the engine refused it.
    bool Open(const QString& text);
    std::vector<TArticleKey> Result();

    TQuery SelQ;
    TDataSource DSSel;
    TDBGridNormal* Grid = nullptr;
    QPushButton* OKBtn = nullptr;

private:
    TDatabase& m_db;
};
