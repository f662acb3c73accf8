#pragma once
// The order lines still open for one supplier (rows of `Stoc_Com` whose asked and cancelled
// quantities differ by more than the stock epsilon), as the open-lines window
// ("Situatie Comenzi") and the order picker of the receipts ("Selectie comanda ") show them:
// the five sort orders kept in `ComSortBy`, the name search, the cancelled quantity typed
// into the row it belongs to, and the row chosen in the picker with its open quantity.
#include "documents/order_stock.h"
#include "frame/doc_outcome.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class TDatabase;

// Sort choices, by the index kept in `ComSortBy`.
enum TOrderSort { osGroup = 0, osArticle = 1, osName = 2, osAgent = 3, osOrder = 4 };
inline constexpr int OrderSortCount = 5;
// "Grupa", "Articol", "Denumire", "Agent", "Comanda".
QString OrderSortCaption(int sort);
// `ComSortBy` under the program's registry key (0 when absent or out of range).
int ReadOrderSortBy();
void WriteOrderSortBy(int sort);

struct TOpenOrderLine {
    TOrderKey Key;
    QString Supplier;
    double Asked = 0;      // Cant_solicitata
    double Cancelled = 0;  // Cant_anulata
    QString Name, Unit, Currency;
    std::optional<double> OrderNumber;
    QDate OrderDate;
    QString AgentName;
    double Open() const { return Asked - Cancelled; }
    // "number/date" of the order.
    QString OrderText() const;
};

// An open order line chosen in the picker: its key and the quantity still expected.
struct TOrderPick {
    double Order = 0;
    QString Group, Article, Agent;
    double OpenQty = 0;
};

// The statement of the open lines (parameters :Cod_furnizor and :Eps), in the order of
// `sort` (ties by order, group, article, agent); the window's grid runs it too.
QString OpenOrderLinesSql(int sort);
// The open lines of `supplier` in the order of `sort` (ties by order, group, article, agent).
std::vector<TOpenOrderLine> ReadOpenOrderLines(TDatabase& db, double epsilon, const QString& supplier, int sort);
// The first row whose name is not less than `text` (byte order), by halving: right only
// while the rows are sorted by name. -1 for no rows.
int FindOrderLineByName(const std::vector<TOpenOrderLine>& rows, const QString& text);

class TOpenOrdersModel {
public:
    TOpenOrdersModel(TDatabase& db, double epsilon, int sort = 0);

    double Epsilon() const { return m_epsilon; }
    const QString& Supplier() const { return m_supplier; }
    int Sort() const { return m_sort; }
    const std::vector<TOpenOrderLine>& Rows() const { return m_rows; }
    int Current() const { return m_current; }

    // Reads the rows again (the current row kept by key when it is still listed).
    void Reload();
    // Both read the rows again from the first one; an edit in progress is dropped.
    void SetSupplier(const QString& code);
    void SetSort(int sort);
    // Moving to another row ends the edit of the row before (what was typed for it stays
    // stored for it).
    void SetCurrent(int row);
    // Moves to the row the name search finds.
    void Search(const QString& text);

    // ---- the cancelled quantity (the window's edit mode)
    bool Editing() const { return m_edit.has_value(); }
    // The row the edit belongs to (-1 when none).
    int EditedRow() const;
    // "&Editeaza": the current row's key is kept for the edit.
    TOutcome BeginEdit();
    // The typed text ("2,5" or "2.5") for the row the edit began on; a refusal keeps the
    // edit open and stores nothing.
    TOutcome SetCancelledText(const QString& text);
    // "&Confirma" (or the move to another row): the edit ends; the rows keep what was typed
    // until they are read again.
    void EndEdit();

    // ---- the picker
    std::optional<TOrderPick> Pick() const;

private:
    TDatabase& m_db;
    double m_epsilon;
    int m_sort = 0;
    QString m_supplier;
    std::vector<TOpenOrderLine> m_rows;
    int m_current = -1;
    std::optional<TOrderKey> m_edit;
};
