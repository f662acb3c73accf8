#pragma once
// The two small dialogs of the issue and return editors: the choice of a line's purchase
// price among the stock rows of its article in its warehouse (`TPricesDlg`), and the
// percent of the discount command (`TDiscountDlg`).
#include "frame/doc_outcome.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class TCurrencyEdit;
class TDBGridNormal;
class TDataSource;
class TDatabase;
class TQuery;

// ---- price choice: the query and its rows

// One stock row of the article: rows of the same price with other lots or agents are
// rows of their own. A row whose article is missing from the catalog keeps its stock,
// with an empty name and unit.
struct TStockPriceRow {
    QString Article;
    QString Name;
    double Price = 0;
    double Quantity = 0;
    QString Unit;
    QString Lot;
    QString Agent;
};

inline const char* NoStockForArticle = "Nu exista stoc pentru acest articol!";

// Sets the text and parameters of the price query (joined with the catalog on group and
// code; ordered by article, price, lot and agent).
void PreparePriceQuery(TQuery& query, const QString& warehouse, const QString& group, const QString& article);
// The same rows, read at once.
std::vector<TStockPriceRow> StockPriceRows(TDatabase& db, const QString& warehouse, const QString& group, const QString& article);

class TPricesDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPricesDlg(QWidget* owner = nullptr);
    ~TPricesDlg() override;

    // Opens the query on the article; false when it has no stock row.
    bool OpenRows(const QString& warehouse, const QString& group, const QString& article);
    // The purchase price of the current row.
    double CurrentPrice() const;

    TQuery* QSel = nullptr;
    TDBGridNormal* Grid = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;  // "&Renunta"

private:
    std::unique_ptr<TQuery> m_query;
    std::unique_ptr<TDataSource> m_source;
};

// Shows the stock rows of the article in the warehouse; OK (or a double click on a row)
// sets `price` to the row's purchase price and answers true. No row: the warning
// "Nu exista stoc pentru acest articol!" and false. Cancel: false, price unchanged.
bool SelectPurchasePrice(QWidget* owner, const QString& warehouse, const QString& group, double& price, const QString& article);

// ---- discount percent

inline const char* DiscountBelowHundred = "Reducerea nu poate fi mai mica de 100%!";
// A percent of -100 or less is refused.
TOutcome CheckDiscountPercent(double percent);

class TDiscountDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDiscountDlg(QWidget* owner = nullptr);

    // "Aplica": refuses a percent of -100 or less (error message, focus on the edit).
    void accept() override;

    QLabel* Label1 = nullptr;
    TCurrencyEdit* PercentEdit = nullptr;
    QLabel* PercentLabel = nullptr;  // "%"
    QPushButton* OKBtn = nullptr;      // "Aplica"
    QPushButton* CancelBtn = nullptr;  // "&Renunta"
};

// Asks for the discount percent (negative lowers the price, positive raises it); true
// with `percent` set on "Aplica", false (unchanged) on "&Renunta".
bool ExecuteDiscountDlg(QWidget* owner, double& percent);
