/*
 * Lists a supplier's open order lines, finds one by name and stores the cancelled quantity typed
 * for one of them. ReadOpenOrderLines runs the statement built by OpenOrderLinesSql; the model's
 * Reload keeps the result in m_rows, with m_current as an index into it. An edit is held in m_edit
 * as a key, so it still finds its row after the rows are read again. BeginEdit must come before
 * SetCancelledText, which stores through TOrderStock first and then updates the row in memory.
 */
#include "documents/open_orders.h"

#include "documents/sql_values.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/registry.h"
#include "platform/db/database.h"

#include <QSqlQuery>
#include <cmath>

namespace {
// Indexed by TOrderSort, as is kSortColumns: both arrays must stay in the enum's order.
const char* const kSortCaptions[OrderSortCount] = {"Grupa", "Articol", "Denumire", "Agent", "Comanda"};
// The quoted column of each sort choice.
const char* const kSortColumns[OrderSortCount] = {R"(S."Cod_grupa")", R"(S."Cod_articol")", R"(C."Denumire")",
                                                  R"(S."Cod_agent")", R"(S."Contor")"};

QString registryKey() { return "Software\\Marovent\\" + RegistryProductKey; }
// Limits a sort to 0..4 before it is used as an array index; a 7 or -1 read from the registry
// becomes 0.
int validSort(int sort) { return sort >= 0 && sort < OrderSortCount ? sort : 0; }
}  // namespace

QString OrderSortCaption(int sort) { return QString::fromLatin1(kSortCaptions[validSort(sort)]); }

int ReadOrderSortBy()
{
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (!reg.OpenKeyReadOnly(registryKey()) || !reg.ValueExists("ComSortBy")) return 0;
    return validSort(reg.ReadInteger("ComSortBy"));
}

void WriteOrderSortBy(int sort)
{
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (reg.OpenKey(registryKey(), true)) reg.WriteInteger("ComSortBy", validSort(sort));
}

QString TOpenOrderLine::OrderText() const
{
    return (OrderNumber ? FloatToStr(*OrderNumber) : QString()) + "/" +
           (OrderDate.isValid() ? DateToStr(OrderDate) : QString());
}

QString OpenOrderLinesSql(int sort)
{
    // The left joins keep a line whose article, order header or agent is not on file, with those
    // columns null. A null quantity counts as 0, and ABS also lists a line cancelled beyond what
    // was asked.
    return QString(R"(SELECT S."Contor", S."Cod_grupa", S."Cod_articol", S."Cod_agent", S."Cod_furnizor",
                             COALESCE(S."Cant_solicitata", 0) AS "Cant_solicitata",
                             COALESCE(S."Cant_anulata", 0) AS "Cant_anulata", C."Denumire", C."Unitate_masura",
                             C."Moneda", D."Numar" AS "NrCom", D."Data" AS "data", U."Name" AS "NumeAg"
                      FROM "Stoc_Com" S
                      LEFT JOIN "Catalog" C ON C."Grupa" = S."Cod_grupa" AND C."Cod" = S."Cod_articol"
                      LEFT JOIN "Doc_Com" D ON D."Contor" = S."Contor"
                      LEFT JOIN "User" U ON U."Init" = S."Cod_agent"
                      WHERE S."Cod_furnizor" = :Cod_furnizor
                        AND ABS(COALESCE(S."Cant_solicitata", 0) - COALESCE(S."Cant_anulata", 0)) > :Eps
                      ORDER BY %1, S."Contor", S."Cod_grupa", S."Cod_articol", S."Cod_agent")")
        .arg(kSortColumns[validSort(sort)]);
}

std::vector<TOpenOrderLine> ReadOpenOrderLines(TDatabase& db, double epsilon, const QString& supplier, int sort)
{
    using namespace DocSql;
    std::vector<TOpenOrderLine> rows;
    QString sql = OpenOrderLinesSql(sort);
    // The values are bound by position, so their list follows the placeholders in the statement:
    // supplier, then epsilon. The indexes read below follow the select list; a column added in the
    // middle would shift them.
    sql.replace(":Cod_furnizor", "?").replace(":Eps", "?");
    QSqlQuery q = db.Exec(sql, {supplier, epsilon});
    while (q.next()) {
        TOpenOrderLine r;
        r.Key = {q.value(0).toDouble(), str(q.value(1)), str(q.value(2)), str(q.value(3))};
        r.Supplier = str(q.value(4));
        r.Asked = q.value(5).toDouble();
        r.Cancelled = q.value(6).toDouble();
        r.Name = str(q.value(7));
        r.Unit = str(q.value(8));
        r.Currency = str(q.value(9));
        r.OrderNumber = optNum(q.value(10));
        r.OrderDate = toDate(q.value(11));
        r.AgentName = str(q.value(12));
        rows.push_back(r);
    }
    return rows;
}

int FindOrderLineByName(const std::vector<TOpenOrderLine>& rows, const QString& text)
{
    if (rows.empty()) return -1;
    const QByteArray key = text.toUtf8();
    int lo = 0, hi = int(rows.size());
    // Narrows lo..hi to the first name not below the key. With Ax, Bolt, Cap and the text B, mid 1
    // gives hi = 1, then mid 0 gives lo = 1: Bolt.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (rows[size_t(mid)].Name.toUtf8() < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    // A text after the last name leaves lo at the row count; the last row is returned then.
    return std::min(lo, int(rows.size()) - 1);
}

// ---------------------------------------------------------------- model

TOpenOrdersModel::TOpenOrdersModel(TDatabase& db, double epsilon, int sort)
    : m_db(db), m_epsilon(epsilon), m_sort(validSort(sort))
{
}

void TOpenOrdersModel::Reload()
{
    // The key is copied before m_rows is replaced, since the same index may hold another line
    // afterwards.
    const std::optional<TOrderKey> key =
        m_current >= 0 && m_current < int(m_rows.size()) ? std::optional(m_rows[size_t(m_current)].Key) : std::nullopt;
    m_rows = ReadOpenOrderLines(m_db, m_epsilon, m_supplier, m_sort);
    m_current = m_rows.empty() ? -1 : 0;
    if (key)
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].Key == *key) m_current = int(i);
}

void TOpenOrdersModel::SetSupplier(const QString& code)
{
    m_edit.reset();
    m_supplier = code;
    // With the old index kept, Reload would look for that line's key and could return to it
    // instead of the first row.
    m_current = -1;
    Reload();
}

void TOpenOrdersModel::SetSort(int sort)
{
    m_edit.reset();
    m_sort = validSort(sort);
    m_current = -1;
    Reload();
}

void TOpenOrdersModel::SetCurrent(int row)
{
    // Choosing the row that is already current returns here, so it does not end that row's edit.
    if (row < 0 || row >= int(m_rows.size()) || row == m_current) return;
    // The edit belongs to its row: moving on ends it.
    if (m_edit) EndEdit();
    m_current = row;
}

void TOpenOrdersModel::Search(const QString& text)
{
    const int row = FindOrderLineByName(m_rows, text);
    if (row >= 0) SetCurrent(row);
}

int TOpenOrdersModel::EditedRow() const
{
    if (!m_edit) return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Key == *m_edit) return int(i);
    return -1;
}

TOutcome TOpenOrdersModel::BeginEdit()
{
    if (m_current < 0 || m_current >= int(m_rows.size())) return TOutcome::Refused({});
    m_edit = m_rows[size_t(m_current)].Key;
    return TOutcome::Success();
}

TOutcome TOpenOrdersModel::SetCancelledText(const QString& text)
{
    if (!m_edit) return TOutcome::Refused({});
    double v = 0;
    // Empty text is refused, not read as 0.
    if (text.trimmed().isEmpty() || !TryStrToFraction(text.trimmed(), v))
        return TOutcome::Refused(OrderStockMsg::CancelledOutOfRange, "Cant_anulata");
    if (auto o = TOrderStock(m_db, m_epsilon).SetCancelled(*m_edit, v); !o)
        return TOutcome::Refused(o.Message(), "Cant_anulata");
    // The row is changed without a new read, so a line whose open quantity drops to 0 stays listed
    // until Reload.
    const int row = EditedRow();
    if (row >= 0) m_rows[size_t(row)].Cancelled = v;
    return TOutcome::Success();
}

void TOpenOrdersModel::EndEdit() { m_edit.reset(); }

std::optional<TOrderPick> TOpenOrdersModel::Pick() const
{
    if (m_current < 0 || m_current >= int(m_rows.size())) return std::nullopt;
    // 10 asked and 4 cancelled give 6 expected; 3 asked and 5 cancelled would give -2 and are
    // passed on as 0.
    const TOpenOrderLine& r = m_rows[size_t(m_current)];
    // Only open rows are listed: what is expected is never below 0.
    return TOrderPick{r.Key.Order, r.Key.Group, r.Key.Article, r.Key.Agent, std::max(0.0, r.Open())};
}
