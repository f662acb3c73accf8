#pragma once
// "Stocuri initiale" (`TIniStockForm`): the stock a firm holds when it starts, entered
// warehouse by warehouse as lines of the initial-stock header. The window binds its line
// table to TIniStockModel: checks, numbering and the stock effect run in each post's
// transaction, the give-back of a deleted line in the deletion's.
#include "controls/db_grid.h"
#include "documents/initial_stock_model.h"
#include "platform/db/dataset.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;

class TIniStockForm : public QWidget {
    Q_OBJECT
public:
    TIniStockForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QString& privateDir);
    ~TIniStockForm() override;
    bool Opened() const { return m_opened; }
    // Posts what the lines and the header have pending (a new row never typed into is
    // dropped); false when a post was refused.
    bool PostPending();
    // The warehouse whose lines are shown.
    QString Warehouse() const;
    void SelectWarehouse(const QString& code);
    // Ctrl+Enter on the group or article column: the catalog picker.
    void LookupArticle();
    // Lines for the chosen articles (the picker's multiple selection), without stock.
    void InsertArticles(const std::vector<std::pair<QString, QString>>& articles);

    TTable Item;
    TTable Catalog;
    TTable Users;
    TDataSource DSItem;
    TDBGridNormal* Grid = nullptr;
    QComboBox* WarehouseBox = nullptr;
    // "Data:": the stored date of the initial stock, empty while none is stored.
    QLineEdit* DateEdit = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void bindRules();
    void applyRange();
    TIniStockLine lineFromFields() const;
    void showHint();
    // The typed date goes to the header; a text that is not a date is refused and kept.
    void dateEdited();

    TDatabase& m_db;
    const TSettings& m_settings;
    TIniStockModel m_model;
    QString m_layoutFile;
    bool m_opened = false;
};

extern QPointer<QWidget> IniStockForm;
void ShowIniStockForm(QWidget* owner);
