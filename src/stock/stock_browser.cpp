#include "stock/stock_browser.h"

#include "frame/defaults.h"
#include "frame/main_form.h"
#include "platform/core/formats.h"
#include "platform/core/registry.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"

#include <QSqlQuery>

#include <algorithm>

namespace {
const char* const kSortCaptions[StockSortCount] = {"Grupa", "Articol", "Denumire", "Pret de achizitie/vanzare"};

// Per-price view, select-list positions.
enum PriceCol { pcGest, pcGroup, pcArticle, pcLot, pcAgent, pcName, pcPrice, pcQty, pcUnit, pcSale, pcCurrency, pcBarcode, pcAgentName, pcCount };
// Per-article view, select-list positions.
enum ArticleCol { acGroup, acArticle, acName, acTotal, acUnit, acSale, acCurrency, acBarcode, acCount };

// Stands for "no stock" in the order of the all-articles mode: before every real value.
constexpr double kNoPrice = -1e300;

QString registryKey() { return "Software\\Marovent\\" + RegistryProductKey; }

}  // namespace

QString StockSortCaption(int sort)
{
    return sort >= 0 && sort < StockSortCount ? QString::fromLatin1(kSortCaptions[sort]) : QString();
}

double StockRowValue(const TSettings& settings, TStockView view, double quantity, double purchasePrice, double salePrice)
{
    if (view == TStockView::PerArticle) return settings.SalePriceFromMarkup ? 0.0 : quantity * salePrice;
    if (!settings.SalePriceFromMarkup) return quantity * salePrice;
    const double v = quantity * purchasePrice * (salePrice / 100.0 + 1.0);
    return settings.RoundToUnits ? RoundDecimals(v, 0) : v;
}

int ReadStockSortBy()
{
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (!reg.OpenKeyReadOnly(registryKey()) || !reg.ValueExists("SortBy")) return 0;
    const int v = reg.ReadInteger("SortBy");
    return v >= 0 && v < StockSortCount ? v : 0;
}

void WriteStockSortBy(int sort)
{
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (reg.OpenKey(registryKey(), true)) reg.WriteInteger("SortBy", sort);
}

void EnsureStockBrowseIndexes(TDatabase& db)
{
    struct Ix {
        const char* table;
        const char* name;
        // columns: name and whether it orders under the collation; '!' first = nullable (NULLs first)
        std::vector<std::pair<QString, bool>> cols;
    };
    const std::vector<Ix> wanted = {
        {"Stoc", "BrowseGrupa",
         {{"Cod_gestiune", false}, {"Cod_grupa", true}, {"Cod_articol", true}, {"Pret_achizitie", false}, {"Lot", false},
          {"Agent", false}, {"Cod_grupa", false}, {"Cod_articol", false}}},
        {"Stoc", "BrowseArticol",
         {{"Cod_gestiune", false}, {"Cod_articol", true}, {"Cod_grupa", true}, {"Pret_achizitie", false}, {"Lot", false},
          {"Agent", false}, {"Cod_articol", false}, {"Cod_grupa", false}}},
        {"Stoc", "BrowsePret",
         {{"Cod_gestiune", false}, {"Pret_achizitie", false}, {"Cod_grupa", true}, {"Cod_articol", true}, {"Lot", false},
          {"Agent", false}, {"Cod_grupa", false}, {"Cod_articol", false}}},
        {"Catalog", "BrowseDenumire",
         {{"!Denumire", true}, {"Grupa", true}, {"Cod", true}, {"Grupa", false}, {"Cod", false}}},
    };
    for (const Ix& ix : wanted) {
        const TIndexDefs have = db.GetIndexDefs(ix.table);
        const bool present = std::any_of(have.begin(), have.end(), [&](const TIndexDef& d) {
            return d.Name.compare(QLatin1String(ix.name), Qt::CaseInsensitive) == 0;
        });
        if (present) continue;
        QStringList parts;
        for (const auto& [name0, ci] : ix.cols) {
            QString name = name0;
            const bool nullable = name.startsWith('!');
            if (nullable) name = name.mid(1);
            QString p = QuoteIdent(name);
            if (ci) p += db.collationClause();
            if (nullable && !db.IsSQLite()) p += " NULLS FIRST";
            parts << p;
        }
        const QString sqlName = QString::fromLatin1(ix.table) + "$" + QString::fromLatin1(ix.name);
        try {
            db.ExecRaw("CREATE INDEX IF NOT EXISTS " + QuoteIdent(sqlName) + " ON " + QuoteIdent(ix.table) + " (" + parts.join(", ") + ")");
        } catch (const EDatabaseError&) {
            // another program created it at the same moment, or the table is busy: the
            // window still works, only slower
        }
    }
    db.InvalidateCatalog();
}

// ---------------------------------------------------------------------------------------

TStockDataSet::TStockDataSet() : m_settings(std::make_unique<TSettings>(CurrentSettings))
{
    PageSize = 60;
    SeekFetch = 60;
    ReadOnly = true;
}

TStockDataSet::~TStockDataSet() { Close(); }

void TStockDataSet::SetSettings(const TSettings& settings)
{
    *m_settings = settings;
    reopenIfActive();
}

void TStockDataSet::SetView(TStockView view)
{
    if (m_view == view) return;
    // the field lists differ: the data set is opened again by its owner
    const bool was = Active();
    Close();
    m_view = view;
    if (was) Open();
}

void TStockDataSet::SetSort(int sort)
{
    sort = std::clamp(sort, 0, StockSortCount - 1);
    if (m_sort == sort) return;
    m_sort = sort;
    reopenIfActive();
}

void TStockDataSet::SetWarehouse(const QString& code)
{
    if (m_warehouse == code) return;
    m_warehouse = code;
    if (!m_allArticles) reopenIfActive();
}

void TStockDataSet::SetAllArticles(bool on)
{
    if (m_allArticles == on) return;
    m_allArticles = on;
    reopenIfActive();
}

void TStockDataSet::reopenIfActive()
{
    if (!Active()) return;
    CheckBrowseMode();
    buildQuery();
    loadFirst(false);
    dataEvent(deDataSetChange);
    if (AfterScroll) AfterScroll(*this);
}

bool TStockDataSet::warehouseIsSmall()
{
    if (SmallWarehouseRows <= 0) return false;
    // Counted never further than the limit, once for the warehouse shown (reading it
    // again for another order or a refresh keeps the answer: it only picks the faster way).
    if (!m_smallCount || m_smallCount->warehouse != m_warehouse || m_smallCount->limit != SmallWarehouseRows) {
        const QVariant n = Database().Scalar("SELECT COUNT(*) FROM (SELECT 1 AS x FROM \"Stoc\" S WHERE S.\"Cod_gestiune\" = ? LIMIT ?) q",
                                             {m_warehouse, SmallWarehouseRows + 1});
        m_smallCount = SmallCount{m_warehouse, SmallWarehouseRows, n.toInt() <= SmallWarehouseRows};
    }
    return m_smallCount->small;
}

void TStockDataSet::buildQuery()
{
    TDatabase& db = Database();
    const QString ci = db.collationClause();
    m_select.clear();
    m_names.clear();
    m_types.clear();
    m_order.clear();
    m_groupBy.clear();
    m_base = {};
    auto col = [&](const QString& expr, const QString& name, TFieldType t) {
        m_select << expr + " AS " + QuoteIdent(name);
        m_names << name;
        m_types.push_back(t);
    };
    auto order = [&](const QString& expr, int column, QVariant ifNull = {}, bool nullable = false) {
        QString outer = "q." + QuoteIdent(m_names[column]);
        if (ifNull.isValid()) outer = "COALESCE(" + outer + (ifNull.typeId() == QMetaType::QString ? ", '')" : ", -1e300)");
        if (expr.contains(" COLLATE ")) outer += ci;
        m_order.push_back(OrderCol{expr, outer, column, ifNull, nullable});
    };
    if (m_view == TStockView::PerPrice) {
        const bool all = m_allArticles;
        // Without the all-articles mode the stock rows lead (their indexes give the
        // order); with it the catalog does.
        const QString g = all ? "C.\"Grupa\"" : "S.\"Cod_grupa\"";
        const QString a = all ? "C.\"Cod\"" : "S.\"Cod_articol\"";
        // By name, the catalog's name index gives the order and each article takes its
        // stock rows of the warehouse by their key: a first screen reads a page while the
        // warehouse holds most articles, but for a small warehouse beside big ones it
        // walks the catalog past every article the warehouse lacks. A warehouse of few
        // rows is read whole through its own index and sorted instead, which costs what
        // the warehouse holds whatever the others hold. (The rows and their order are the
        // same either way: the name, then the catalog's codes, equal to the stock's.)
        const bool nameFromStock = !all && m_sort == ssName && warehouseIsSmall();
        // SQLite joins the catalog to each of those rows (a CROSS JOIN keeps the written
        // order), which costs one catalog read a row instead of one per column.
        const bool joinToStock = nameFromStock && db.IsSQLite();
        // Ordered by the stock's own columns, the catalog is read per row shown: a join
        // would let PostgreSQL hash the whole catalog for a small warehouse.
        const bool stockLeads = !all && (m_sort != ssName || nameFromStock) && !joinToStock;
        const QString ofArticle = " FROM \"Catalog\" C WHERE C.\"Grupa\" = S.\"Cod_grupa\" AND C.\"Cod\" = S.\"Cod_articol\"";
        auto catalog = [&](const char* field) {
            const QString f = "C.\"" + QString::fromLatin1(field) + "\"";
            return stockLeads ? "(SELECT " + f + ofArticle + ")" : f;
        };
        col("S.\"Cod_gestiune\"", "Cod_gestiune", ftString);
        col(g, "Cod_grupa", ftString);
        col(a, "Cod_articol", ftString);
        col("S.\"Lot\"", "Lot", ftString);
        col("S.\"Agent\"", "Agent", ftString);
        col(catalog("Denumire"), "Denumire", ftString);
        col("S.\"Pret_achizitie\"", "Pret_achizitie", ftFloat);
        col("S.\"Cantitate\"", "Cantitate", ftFloat);
        col(catalog("Unitate_masura"), "Unitate_masura", ftString);
        col(catalog("Pret_vinzare"), "Pret_vinzare", ftFloat);
        col(catalog("Moneda"), "Moneda", ftString);
        col("S.\"Cod_bare\"", "Cod_bare", ftString);
        col("(SELECT U.\"Name\" FROM \"User\" U WHERE U.\"Init\" = S.\"Agent\")", "Nume_agent", ftString);
        m_priceColumn = pcPrice;
        if (all) {
            m_from = "\"Catalog\" C LEFT JOIN \"Stoc\" S ON C.\"Grupa\" = S.\"Cod_grupa\" AND C.\"Cod\" = S.\"Cod_articol\"";
        } else if (m_sort == ssName && !nameFromStock) {
            // By name the catalog leads through its name index and each article takes its
            // stock rows by their key, so a screen reads a page, not the warehouse (SQLite
            // keeps the written order of a CROSS JOIN; PostgreSQL plans it by itself).
            m_from = "\"Catalog\" C CROSS JOIN \"Stoc\" S";
            // (the catalog's side stands in an expression, so that a seek on the catalog's
            // codes is not carried over to the stock's and read through another index)
            // (SQLite only: PostgreSQL does not carry it over and estimates the plain join better)
            const QString side = db.IsSQLite() ? QStringLiteral(" || ''") : QString();
            m_base.sql = "S.\"Cod_grupa\" = C.\"Grupa\"" + side + " AND S.\"Cod_articol\" = C.\"Cod\"" + side + " AND S.\"Cod_gestiune\" = ?";
            m_base.params << m_warehouse;
        } else if (joinToStock) {
            m_from = "\"Stoc\" S CROSS JOIN \"Catalog\" C";
            m_base.sql = "S.\"Cod_gestiune\" = ? AND C.\"Grupa\" = S.\"Cod_grupa\" AND C.\"Cod\" = S.\"Cod_articol\"";
            m_base.params << m_warehouse;
        } else {
            m_from = "\"Stoc\" S";
            // (the article's presence is asked per row, as a value: as EXISTS, PostgreSQL
            // may hash the whole catalog for a warehouse it thinks small, which on a table
            // not vacuumed since a big load it did for every sort)
            m_base.sql = "S.\"Cod_gestiune\" = ? AND (SELECT 1" + ofArticle + " LIMIT 1) IS NOT NULL";
            m_base.params << m_warehouse;
        }
        const QString price = all ? "COALESCE(S.\"Pret_achizitie\", -1e300)" : "S.\"Pret_achizitie\"";
        const QVariant priceNull = all ? QVariant(kNoPrice) : QVariant();
        auto text = [&](const QString& field) { return all ? "COALESCE(S.\"" + field + "\", '')" : "S.\"" + field + "\""; };
        const QVariant textNull = all ? QVariant(QStringLiteral("")) : QVariant();
        auto stockTail = [&](bool withPrice) {
            if (all) order(text("Cod_gestiune"), pcGest, textNull);
            if (withPrice) order(price, pcPrice, priceNull);
            order(text("Lot"), pcLot, textNull);
            order(text("Agent"), pcAgent, textNull);
        };
        // Two codes as shown (case folded), then exactly, with the rest of the stock key.
        auto byCodes = [&](const QString& first, int firstCol, const QString& second, int secondCol, bool withPrice) {
            order(first + ci, firstCol);
            order(second + ci, secondCol);
            if (!all)
                stockTail(withPrice);
            order(first, firstCol);
            order(second, secondCol);
            if (all)
                stockTail(withPrice);
        };
        switch (m_sort) {
        case ssGroup:
            byCodes(g, pcGroup, a, pcArticle, true);
            break;
        case ssArticle:
            byCodes(a, pcArticle, g, pcGroup, true);
            break;
        case ssName: {
            const QString cg = nameFromStock ? g : QStringLiteral("C.\"Grupa\"");
            const QString ca = nameFromStock ? a : QStringLiteral("C.\"Cod\"");
            order(catalog("Denumire") + ci, pcName, {}, true);
            order(cg + ci, pcGroup);
            order(ca + ci, pcArticle);
            order(cg, pcGroup);
            order(ca, pcArticle);
            stockTail(true);
            break;
        }
        default:
            order(price, pcPrice, priceNull);
            byCodes(g, pcGroup, a, pcArticle, false);
            break;
        }
    } else {
        // Per article: one row per group, article and barcode, the quantities summed.
        col("S.\"Cod_grupa\"", "Cod_grupa", ftString);
        col("S.\"Cod_articol\"", "Cod_articol", ftString);
        col("MAX(C.\"Denumire\")", "Denumire", ftString);
        col("SUM(S.\"Cantitate\")", "Total_Cantitate", ftFloat);
        col("MAX(C.\"Unitate_masura\")", "Unitate_masura", ftString);
        col("MAX(C.\"Pret_vinzare\")", "Pret_vinzare", ftFloat);
        col("MAX(C.\"Moneda\")", "Moneda", ftString);
        col("COALESCE(S.\"Cod_bare\", '')", "Cod_bare", ftString);
        m_priceColumn = -1;
        m_from = "\"Stoc\" S JOIN \"Catalog\" C ON S.\"Cod_grupa\" = C.\"Grupa\" AND S.\"Cod_articol\" = C.\"Cod\"";
        m_base.sql = "S.\"Cod_gestiune\" = ?";
        m_base.params << m_warehouse;
        m_groupBy = "S.\"Cod_grupa\", S.\"Cod_articol\", COALESCE(S.\"Cod_bare\", '')";
        // The grouped rows are ordered in an outer select over these names.
        const QString qg = "q.\"Cod_grupa\"", qa = "q.\"Cod_articol\"";
        switch (m_sort) {
        case ssGroup: order(qg + ci, acGroup); order(qa + ci, acArticle); break;
        case ssArticle: order(qa + ci, acArticle); order(qg + ci, acGroup); break;
        case ssName: order("q.\"Denumire\"" + ci, acName, {}, true); order(qg + ci, acGroup); order(qa + ci, acArticle); break;
        default: order("COALESCE(q.\"Pret_vinzare\", -1e300)", acSale, QVariant(kNoPrice)); order(qg + ci, acGroup); order(qa + ci, acArticle); break;
        }
        order(qg, acGroup);
        order(qa, acArticle);
        order("q.\"Cod_bare\"", acBarcode);
    }
    m_names << "VVal";
    m_types.push_back(ftFloat);
}

QString TStockDataSet::orderClause(bool reverse, bool outer) const
{
    const bool pg = !Database().IsSQLite();
    QStringList ord;
    for (const OrderCol& c : m_order) {
        QString p = (outer ? c.outer : c.expr) + (reverse ? " DESC" : " ASC");
        if (pg && c.nullable) p += reverse ? " NULLS LAST" : " NULLS FIRST";
        ord << p;
    }
    return ord.join(", ");
}

QString TStockDataSet::selectSql(const Cond& where, bool reverse, int limit) const
{
    QString sql;
    if (m_view == TStockView::PerPrice) {
        QStringList conds;
        if (!m_base.sql.isEmpty()) conds << m_base.sql;
        if (!where.sql.isEmpty()) conds << where.sql;
        sql = "SELECT " + m_select.join(", ") + " FROM " + m_from;
        if (!conds.isEmpty()) sql += " WHERE " + conds.join(" AND ");
    } else {
        sql = "SELECT * FROM (SELECT " + m_select.join(", ") + " FROM " + m_from + " WHERE " + m_base.sql + " GROUP BY " + m_groupBy +
              ") q";
        if (!where.sql.isEmpty()) sql += " WHERE " + where.sql;
    }
    sql += " ORDER BY " + orderClause(reverse, false);
    if (limit > 0) sql += " LIMIT " + QString::number(limit);
    return sql;
}

QString TStockDataSet::FirstPageSql() const { return selectSql({}, false, PageSize); }

QString TStockDataSet::TypeAheadSql() const
{
    return selectSql(Cond{m_order[0].expr + " >= ?", {}}, false, std::max(SeekFetch, 2));
}

// The rows of one purchase price are few and the price index finds them all: they are
// read first, as candidate rows "q", and the next one in the window's order is taken
// among them, so a search never walks the warehouse in the sort order looking for them.
TStockDataSet::Cond TStockDataSet::priceCond(double price, const std::optional<TRowKey>& after, QString& sql) const
{
    Cond c;
    QStringList conds;
    if (!m_base.sql.isEmpty()) conds << m_base.sql;
    conds << "S.\"Pret_achizitie\" = ?";
    c.params << m_base.params << price;
    sql = "WITH q AS MATERIALIZED (SELECT " + m_select.join(", ") + " FROM " + m_from + " WHERE " + conds.join(" AND ") +
          ") SELECT * FROM q";
    if (after && after->values.size() == int(m_order.size())) {
        const Cond s = seekCond(after->values, true, false, true);
        sql += " WHERE " + s.sql;
        c.params << s.params;
    }
    sql += " ORDER BY " + orderClause(false, true) + " LIMIT 1";
    return c;
}

QString TStockDataSet::PriceSearchSql(bool withAnchor) const
{
    QString sql;
    std::optional<TRowKey> anchor;
    if (withAnchor) anchor = TRowKey{QVariantList(int(m_order.size()))};
    priceCond(0, anchor, sql);
    return sql;
}

QVariantList TStockDataSet::FirstPageParams() const { return m_base.params; }

TDataSet::Row TStockDataSet::rowFromValues(const std::vector<QVariant>& raw)
{
    Row r = makeRow();
    const int n = int(raw.size());
    std::vector<QVariant> vals(size_t(n) + 1);
    for (int i = 0; i < n; ++i) vals[size_t(i)] = FieldValueFromEngine(raw[size_t(i)], m_types[size_t(i)]);
    if (m_view == TStockView::PerPrice) {
        const bool stocked = !vals[pcGest].isNull();
        vals[size_t(n)] = stocked ? StockRowValue(*m_settings, m_view, vals[pcQty].toDouble(), vals[pcPrice].toDouble(), vals[pcSale].toDouble())
                                  : QVariant(0.0);
    } else {
        vals[size_t(n)] = StockRowValue(*m_settings, m_view, vals[acTotal].toDouble(), 0, vals[acSale].toDouble());
    }
    for (size_t k = 0; k < m_colField.size() && k < vals.size(); ++k) r.v[size_t(m_colField[k])] = vals[k];
    // the key in the order, kept as the locator (bookmarks, re-positioning)
    QVariantList key;
    for (const OrderCol& c : m_order) key << keyValue(c, vals[size_t(c.column)]);
    r.loc = key;
    return r;
}

QVariant TStockDataSet::keyValue(const OrderCol& c, const QVariant& v) const
{
    // (an empty text, not a null one: a null text would be bound as NULL)
    if (v.isNull() && c.ifNull.isValid()) return c.ifNull.typeId() == QMetaType::QString ? QVariant(QStringLiteral("")) : c.ifNull;
    return v;
}

QVariantList TStockDataSet::keyOf(const Row& row) const { return row.loc; }

std::vector<TDataSet::Row> TStockDataSet::runSelect(const Cond& where, bool reverse, int limit)
{
    const QString sql = selectSql(where, reverse, limit);
    QVariantList params;
    if (m_view == TStockView::PerPrice) params << m_base.params << where.params;
    else params << m_base.params << where.params;
    QSqlQuery q = Database().Exec(sql, params);
    std::vector<Row> rows;
    const int n = int(m_names.size()) - 1;
    while (q.next()) {
        std::vector<QVariant> raw(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) raw[size_t(i)] = q.value(i);
        rows.push_back(rowFromValues(raw));
    }
    q.finish();
    if (reverse) std::reverse(rows.begin(), rows.end());
    return rows;
}

// Rows after (or before) `key` in the order; `inclusive` takes the row equal to it too.
// Every column but a nullable first one is never NULL, so the rest compares as one row
// value, which both engines answer with one index seek.
TStockDataSet::Cond TStockDataSet::seekCond(const QVariantList& key, bool after, bool inclusive, bool outer) const
{
    Cond c;
    auto exprOf = [&](int i) { return outer ? m_order[size_t(i)].outer : m_order[size_t(i)].expr; };
    const int n = int(m_order.size());
    const bool firstNullable = m_order[0].nullable;
    auto rowValue = [&](int from, bool incl) {
        QStringList lhs, rhs;
        for (int i = from; i < n; ++i) {
            lhs << exprOf(i);
            rhs << "?";
            c.params << key.value(i);
        }
        const QString op = after ? (incl ? ">=" : ">") : (incl ? "<=" : "<");
        if (lhs.size() == 1) return lhs[0] + " " + op + " " + rhs[0];
        return "(" + lhs.join(", ") + ") " + op + " (" + rhs.join(", ") + ")";
    };
    if (!firstNullable) {
        c.sql = rowValue(0, inclusive);
        return c;
    }
    const QString first = exprOf(0);
    // strip the collation to test for NULL
    QString bare = first;
    if (const qsizetype k = bare.indexOf(" COLLATE "); k > 0) bare = bare.left(k);
    if (key.value(0).isNull()) {
        // among the NULL names: the rest decides; after them come every named row
        const QString rest = rowValue(1, inclusive);
        c.sql = after ? "((" + bare + " IS NULL AND " + rest + ") OR " + bare + " IS NOT NULL)" : "(" + bare + " IS NULL AND " + rest + ")";
    } else {
        const QString whole = rowValue(0, inclusive);
        c.sql = after ? whole : "(" + whole + " OR " + bare + " IS NULL)";
    }
    return c;
}

std::vector<TDataSet::ColumnInfo> TStockDataSet::openSource()
{
    TDatabase& db = Database();
    if (!db.Connected()) db.Open();
    buildQuery();
    std::vector<ColumnInfo> cols;
    for (int i = 0; i < int(m_names.size()); ++i) {
        ColumnInfo c;
        c.name = m_names[i];
        c.type = m_types[size_t(i)];
        cols.push_back(c);
    }
    return cols;
}

void TStockDataSet::closeSource() {}

void TStockDataSet::loadFirst(bool fromEnd)
{
    std::vector<Row> rows = prepareRows(runSelect({}, fromEnd, PageSize));
    const bool full = int(rows.size()) >= PageSize;
    const int n = int(rows.size());
    setWindow(std::move(rows), fromEnd ? n - 1 : 0, fromEnd ? !full : true, fromEnd ? true : !full);
}

// The expression of order column i without its collation (for NULL tests).
QString TStockDataSet::bareExpr(int i) const
{
    QString e = m_order[size_t(i)].expr;
    if (const qsizetype k = e.indexOf(" COLLATE "); k > 0) e = e.left(k);
    return e;
}

// Up to n rows after (or before) `key` in the order, in the data set's order. The seek goes
// column by column from the last: equal on the columns before, past the key on this one.
// Each step is an equality prefix and a one-column range of the order's index, which
// both engines answer with one index seek (a row value compared under a collation is not
// one for SQLite), and most pages need only the first two or three steps.
std::vector<TDataSet::Row> TStockDataSet::seekRows(const QVariantList& key, bool after, bool inclusive, int n)
{
    std::vector<Row> out;
    const int k = int(m_order.size());
    for (int level = k - 1; level >= 0 && int(out.size()) < n; --level) {
        Cond c;
        QStringList parts;
        for (int i = 0; i < level; ++i) {
            const QVariant v = key.value(i);
            if (v.isNull()) {
                parts << bareExpr(i) + " IS NULL";
            } else {
                parts << m_order[size_t(i)].expr + " = ?";
                c.params << v;
            }
        }
        const bool incl = inclusive && level == k - 1;
        const OrderCol& oc = m_order[size_t(level)];
        const QVariant v = key.value(level);
        // the conditions of this step, nearest rows first
        std::vector<Cond> steps;
        if (v.isNull()) {
            // only a nullable first column holds NULL, and NULLs come first
            if (after) steps.push_back({incl ? QStringLiteral("1=1") : bareExpr(level) + " IS NOT NULL", {}});
            else if (incl) steps.push_back({bareExpr(level) + " IS NULL", {}});
        } else {
            const QString op = after ? (incl ? ">=" : ">") : (incl ? "<=" : "<");
            steps.push_back({oc.expr + " " + op + " ?", {v}});
            // before every named row come the rows without one (a step of its own, so
            // that each is an index range)
            if (!after && oc.nullable) steps.push_back({bareExpr(level) + " IS NULL", {}});
        }
        for (const Cond& step : steps) {
            if (int(out.size()) >= n) break;
            Cond w;
            w.sql = (parts + QStringList{step.sql}).join(" AND ");
            w.params = c.params + step.params;
            std::vector<Row> rows = runSelect(w, !after, n - int(out.size()));
            if (after) {
                for (Row& r : rows) out.push_back(std::move(r));
            } else {
                rows.insert(rows.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
                out = std::move(rows);
            }
        }
    }
    return out;
}

std::vector<TDataSet::Row> TStockDataSet::fetchAfter(const Row& anchor, int n)
{
    return seekRows(keyOf(anchor), true, false, n);
}

std::vector<TDataSet::Row> TStockDataSet::fetchBefore(const Row& anchor, int n)
{
    return seekRows(keyOf(anchor), false, false, n);
}

void TStockDataSet::placeWindowAt(std::vector<Row> rows)
{
    const bool full = int(rows.size()) >= std::max(SeekFetch, 2);
    setWindow(std::move(rows), 0, false, !full);
}

void TStockDataSet::resyncAt(const Row& row, bool exact)
{
    (void)exact;
    const int n = std::max(SeekFetch, 2);
    std::vector<Row> rows = prepareRows(seekRows(keyOf(row), true, true, n));
    if (rows.empty()) {
        loadFirst(true);
        return;
    }
    placeWindowAt(std::move(rows));
}

int TStockDataSet::countRecords()
{
    QString sql;
    if (m_view == TStockView::PerPrice) {
        sql = "SELECT COUNT(*) FROM " + m_from;
        if (!m_base.sql.isEmpty()) sql += " WHERE " + m_base.sql;
    } else {
        sql = "SELECT COUNT(*) FROM (SELECT 1 AS x FROM " + m_from + " WHERE " + m_base.sql + " GROUP BY " + m_groupBy + ") q";
    }
    QSqlQuery q = Database().Exec(sql, m_base.params);
    const int count = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return count;
}

int TStockDataSet::recNoOf(const Row& row)
{
    Cond before = seekCond(keyOf(row), false, false);
    QString sql;
    if (m_view == TStockView::PerPrice) {
        sql = "SELECT COUNT(*) FROM " + m_from + " WHERE " + (m_base.sql.isEmpty() ? QString() : m_base.sql + " AND ") + before.sql;
    } else {
        sql = "SELECT COUNT(*) FROM (SELECT " + m_select.join(", ") + " FROM " + m_from + " WHERE " + m_base.sql + " GROUP BY " +
              m_groupBy + ") q WHERE " + before.sql;
    }
    QSqlQuery q = Database().Exec(sql, m_base.params + before.params);
    const int count = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return count + 1;
}

TBookmark TStockDataSet::bookmarkOf(const Row& row) const
{
    TBookmark b;
    b.Key = row.loc;
    b.Valid = true;
    return b;
}

bool TStockDataSet::rowOfBookmark(const TBookmark& b, Row& row)
{
    row = makeRow();
    row.loc = b.Key;
    return b.Key.size() == int(m_order.size());
}

TStockDataSet::TRowKey TStockDataSet::CurrentKey() const
{
    TRowKey k;
    if (ActiveRecord() >= 0 && ActiveRecord() < BufferCount()) k.values = m_buf[size_t(ActiveRecord())].loc;
    return k;
}

bool TStockDataSet::SearchText(const QString& typed)
{
    checkActive();
    CheckBrowseMode();
    const OrderCol& lead = m_order[0];
    Cond c;
    const bool numeric = (m_view == TStockView::PerPrice && m_sort == ssPrice) || (m_view == TStockView::PerArticle && m_sort == ssPrice);
    if (numeric) {
        double v = 0;
        if (!typed.trimmed().isEmpty() && !TryStrToFloat(typed, v)) return false;
        c.sql = lead.expr + " >= ?";
        c.params << v;
    } else if (typed.isEmpty()) {
        c.sql.clear();
    } else {
        c.sql = lead.expr + " >= ?";
        c.params << typed;
    }
    std::vector<Row> rows = prepareRows(runSelect(c, false, std::max(SeekFetch, 2)));
    if (BeforeScroll) BeforeScroll(*this);
    const int before = m_cur;
    if (rows.empty()) loadFirst(true);
    else placeWindowAt(std::move(rows));
    if (m_buf.empty()) return false;
    if (AfterScroll) AfterScroll(*this);
    dataEvent(deDataSetScroll, nullptr, m_cur - before);
    return true;
}

bool TStockDataSet::FindPrice(double price, const std::optional<TRowKey>& after)
{
    checkActive();
    CheckBrowseMode();
    if (m_view != TStockView::PerPrice) return false;
    QString sql;
    const Cond c = priceCond(price, after, sql);
    QSqlQuery q = Database().Exec(sql, c.params);
    std::vector<Row> rows;
    const int n = int(m_names.size()) - 1;
    if (q.next()) {
        std::vector<QVariant> raw(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) raw[size_t(i)] = q.value(i);
        rows.push_back(rowFromValues(raw));
    }
    q.finish();
    rows = prepareRows(std::move(rows));
    if (rows.empty()) return false;
    if (BeforeScroll) BeforeScroll(*this);
    const int before = m_cur;
    resyncAt(rows.front(), true);
    if (AfterScroll) AfterScroll(*this);
    dataEvent(deDataSetScroll, nullptr, m_cur - before);
    return true;
}

bool TStockDataSet::GotoArticle(const QString& group, const QString& article, double price)
{
    checkActive();
    if (article.isEmpty()) return false;
    const bool perPrice = m_view == TStockView::PerPrice;
    Cond c;
    const QString g = perPrice ? (m_allArticles ? "C.\"Grupa\"" : "S.\"Cod_grupa\"") : "q.\"Cod_grupa\"";
    const QString a = perPrice ? (m_allArticles ? "C.\"Cod\"" : "S.\"Cod_articol\"") : "q.\"Cod_articol\"";
    c.sql = g + " = ? AND " + a + " = ?";
    c.params << group << article;
    if (perPrice && price != -1) {
        c.sql += " AND S.\"Pret_achizitie\" = ?";
        c.params << price;
    }
    std::vector<Row> rows = prepareRows(runSelect(c, false, 1));
    if (rows.empty()) return false;
    if (BeforeScroll) BeforeScroll(*this);
    const int before = m_cur;
    resyncAt(rows.front(), true);
    if (AfterScroll) AfterScroll(*this);
    dataEvent(deDataSetScroll, nullptr, m_cur - before);
    return true;
}

// ---------------------------------------------------------------------------------------

int AddStockPositions(TDatabase& db, const std::vector<TNewStockRow>& rows)
{
    if (rows.empty()) return 0;
    // Lot and agent are key fields: blank is the empty string there.
    const QString sql =
        "INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\", "
        "\"Cantitate\", \"Cod_bare\") SELECT ?, ?, ?, ?, '', '', ?, ? WHERE NOT EXISTS (SELECT 1 FROM \"Stoc\" WHERE "
        "\"Cod_gestiune\" = ? AND \"Cod_grupa\" = ? AND \"Cod_articol\" = ? AND \"Pret_achizitie\" = ? AND \"Lot\" = '' AND "
        "\"Agent\" = '')";
    int written = 0;
    TTransaction tr(db);
    for (const TNewStockRow& r : rows) {
        const QVariant barcode = r.Barcode.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.Barcode);
        QSqlQuery q = db.Exec(sql, {r.Warehouse, r.Group, r.Article, r.Price, r.Quantity, barcode, r.Warehouse, r.Group, r.Article, r.Price});
        written += std::max(0, q.numRowsAffected());
    }
    tr.Commit();
    return written;
}
