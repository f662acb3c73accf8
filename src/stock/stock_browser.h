#pragma once
// Current stock of one warehouse joined with the article catalog, as the browser and the
// stock picker show it: a paged, read-only data set whose order is one of four fixed sort
// choices, with the type-ahead search, the price search and the all-articles mode; the
// value of a row; the "SortBy" choice kept in the registry; hand-added stock positions.
//
// Every order is total (ties end on the stock key) and backed by an index, so the first
// screen, a type-ahead jump and a price search each read a page, not the table. Text
// columns order under the Romanian case-insensitive collation on both engines, and the
// type-ahead compares with the same collation, so the row it lands on is the one the
// order puts there.
#include "platform/db/dataset.h"

#include <QString>

#include <optional>
#include <vector>

struct TSettings;

// Sort choices, by the index kept in "SortBy".
enum TStockSort { ssGroup = 0, ssArticle = 1, ssName = 2, ssPrice = 3 };
inline constexpr int StockSortCount = 4;
// The combo texts, by index.
QString StockSortCaption(int sort);

enum class TStockView {
    PerPrice,    // "Stocuri defalcate pe preturi de achizitie"
    PerArticle,  // "Stocuri cumulate pe cod articol"
};

// The value column: in mark-up mode quantity x purchase price x (mark-up / 100 + 1),
// rounded half to even to whole lei when `RoundToUnits` is on; otherwise quantity x sale
// price. Per article: total quantity x sale price, or 0 in mark-up mode.
double StockRowValue(const TSettings& settings, TStockView view, double quantity, double purchasePrice, double salePrice);

// "SortBy" under HKEY_CURRENT_USER, "Software\Marovent\" + the product key (0 when absent
// or out of range).
int ReadStockSortBy();
void WriteStockSortBy(int sort);

// The indexes the four orders read through (created once per database when missing).
void EnsureStockBrowseIndexes(TDatabase& db);

// Fields of the per-price view: Cod_gestiune, Cod_grupa, Cod_articol, Lot, Agent,
// Denumire, Pret_achizitie, Cantitate, Unitate_masura, Pret_vinzare, Moneda, Cod_bare,
// Nume_agent (the agent's name from `User`), VVal. A row without stock (all-articles mode)
// has Cod_gestiune, Pret_achizitie, Cantitate, Lot and Agent null.
// Fields of the per-article view: Cod_grupa, Cod_articol, Denumire, Total_Cantitate,
// Unitate_masura, Pret_vinzare, Moneda, Cod_bare, VVal.
class TStockDataSet : public TDataSet {
public:
    TStockDataSet();
    ~TStockDataSet() override;

    // Settings read for the value column (copied).
    void SetSettings(const TSettings& settings);
    // Changing any of these on an open data set reads the first page again.
    void SetView(TStockView view);
    TStockView View() const { return m_view; }
    void SetSort(int sort);
    int Sort() const { return m_sort; }
    void SetWarehouse(const QString& code);
    QString Warehouse() const { return m_warehouse; }
    // Every catalog article with its stock rows of all warehouses; articles without stock
    // once, with empty stock fields (per-price view only).
    void SetAllArticles(bool on);
    bool AllArticles() const { return m_allArticles; }
    // By name, a warehouse of at most this many stock rows is read through its own index
    // and sorted; a bigger one is walked in the catalog's name order (0: always so). The
    // rows and their order are the same either way; only the cost differs.
    int SmallWarehouseRows = 2000;

    // Type-ahead: makes current the first row whose sort column is not less than `typed`
    // (the group, code or name under the collation; for the price sort the number the text
    // reads as, empty = 0); the last row when every row is less. False (nothing moves) for
    // an empty data set or a price text that is not a number.
    bool SearchText(const QString& typed);
    // Price search (per-price view): the first row after `after` in the current order
    // (from the first row when empty) whose purchase price equals `price`; it becomes
    // current and true is returned. False leaves the current row where it was.
    struct TRowKey {
        QVariantList values;
    };
    bool FindPrice(double price, const std::optional<TRowKey>& after);
    // The key of the current row in the current order (for "Repeta").
    TRowKey CurrentKey() const;
    // Makes current the first row of this group and article (and price, unless it is -1);
    // false (nothing moves) when there is none.
    bool GotoArticle(const QString& group, const QString& article, double price);

    // The SQL the data set runs for its first page, a type-ahead jump (one more value: the
    // text or number) and a price search (one more value: the price; with the anchor, the
    // anchor's key values after it), for plans and benchmarks.
    QString FirstPageSql() const;
    QVariantList FirstPageParams() const;
    QString TypeAheadSql() const;
    QString PriceSearchSql(bool withAnchor) const;

protected:
    std::vector<ColumnInfo> openSource() override;
    void closeSource() override;
    void loadFirst(bool fromEnd) override;
    std::vector<Row> fetchAfter(const Row& anchor, int n) override;
    std::vector<Row> fetchBefore(const Row& anchor, int n) override;
    void resyncAt(const Row& row, bool exact) override;
    int countRecords() override;
    int recNoOf(const Row& row) override;
    bool readOnlySource() const override { return true; }
    TBookmark bookmarkOf(const Row& row) const override;
    bool rowOfBookmark(const TBookmark& b, Row& row) override;

private:
    struct OrderCol {
        QString expr;     // SQL expression, with its collation
        QString outer;    // the same over the columns of the price search's candidate rows "q"
        int column = 0;   // select-list column holding its value
        QVariant ifNull;  // the value the expression takes for a null column (COALESCE), or null
        bool nullable = false;  // may be NULL (only the first column): NULLs come first
    };
    struct Cond {
        QString sql;
        QVariantList params;
    };
    void buildQuery();
    bool warehouseIsSmall();
    QString selectSql(const Cond& where, bool reverse, int limit) const;
    std::vector<Row> runSelect(const Cond& where, bool reverse, int limit);
    QVariantList keyOf(const Row& row) const;
    QVariant keyValue(const OrderCol& c, const QVariant& v) const;
    Cond seekCond(const QVariantList& key, bool after, bool inclusive, bool outer = false) const;
    QString orderClause(bool reverse, bool outer) const;
    std::vector<Row> seekRows(const QVariantList& key, bool after, bool inclusive, int n);
    QString bareExpr(int i) const;
    Cond priceCond(double price, const std::optional<TRowKey>& after, QString& sql) const;
    Row rowFromValues(const std::vector<QVariant>& raw);
    void placeWindowAt(std::vector<Row> rows);
    void reopenIfActive();

    TStockView m_view = TStockView::PerPrice;
    int m_sort = ssGroup;
    QString m_warehouse;
    bool m_allArticles = false;
    std::unique_ptr<TSettings> m_settings;

    // built by buildQuery
    QStringList m_select;   // select-list expressions with their names
    QStringList m_names;    // field names, in select order (VVal last, computed)
    std::vector<TFieldType> m_types;
    QString m_from;
    Cond m_base;
    QString m_groupBy;       // per-article view
    std::vector<OrderCol> m_order;
    int m_priceColumn = -1;  // Pret_achizitie in the select list
    // the warehouse last counted for the name order
    struct SmallCount {
        QString warehouse;
        int limit = 0;
        bool small = false;
    };
    std::optional<SmallCount> m_smallCount;
};

// A stock position added by hand in the picker.
struct TNewStockRow {
    QString Warehouse;
    QString Group;
    QString Article;
    double Price = 0;
    double Quantity = 0;
    QString Barcode;
};

// Writes hand-added positions to `Stoc` in one transaction, with blank lot and agent; a
// position whose key is already there is skipped (left as it is). Returns how many rows
// were written.
int AddStockPositions(TDatabase& db, const std::vector<TNewStockRow>& rows);
