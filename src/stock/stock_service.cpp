/*
 * Turns document line changes into signed quantity changes on the `Stoc` table, whose rows are
 * keyed by warehouse, group, article, purchase price, lot and agent. The planning functions touch
 * no database: they compare a saved line with its current state and list the deltas to apply.
 * `Apply` carries out one delta inside a transaction, by updating, inserting or refusing, and
 * reports the outcome. A rule chosen per variant steers both halves. Rows whose quantity ends up
 * near zero are deleted.
 */
#include "stock/stock_service.h"

#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"

#include <cmath>
#include <optional>

namespace {

// Key texts are never NULL: inside the primary key a blank is the empty text.
QVariant keyText(const QString& s)
{
    // Qt binds a null QString as SQL NULL, which an `=` test in the WHERE clause would not match.
    return QVariant(s.isNull() ? QStringLiteral("") : s);
}

// The order must match the placeholders of `kSixKey` and the first six columns of `kUpsert`.
QVariantList keyParams(const StockKey& k)
{
    return {keyText(k.Warehouse), keyText(k.Group), keyText(k.Article), k.Price, keyText(k.Lot), keyText(k.Agent)};
}

// Must stay above the statements built from it, since they are initialised in order of definition.
const QString kSixKey = QStringLiteral(
    "\"Cod_gestiune\" = ? AND \"Cod_grupa\" = ? AND \"Cod_articol\" = ? AND \"Pret_achizitie\" = ? "
    "AND \"Lot\" = ? AND \"Agent\" = ?");

// RETURNING hands back the new quantity in the same statement; no row back means that the key does
// not exist.
const QString kUpdate = QStringLiteral(
    "UPDATE \"Stoc\" SET \"Cantitate\" = COALESCE(\"Cantitate\", 0) + ? WHERE ") + kSixKey +
    QStringLiteral(" RETURNING \"Cantitate\"");

// Returns with the shortage check: a row holding a positive quantity is not taken to
// -epsilon or below.
const QString kUpdateNoShortage = QStringLiteral(
    "UPDATE \"Stoc\" SET \"Cantitate\" = COALESCE(\"Cantitate\", 0) + ? WHERE ") + kSixKey +
    QStringLiteral(" AND NOT (COALESCE(\"Cantitate\", 0) > 0 AND COALESCE(\"Cantitate\", 0) + ? <= ?)"
                   " RETURNING \"Cantitate\"");

// A missing row is inserted; when another program inserted it meanwhile, the delta is
// added to its quantity instead. The barcode is written only by the insert.
const QString kUpsert = QStringLiteral(
    "INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\", "
    "\"Cantitate\", \"Cod_bare\") VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\") "
    "DO UPDATE SET \"Cantitate\" = COALESCE(\"Stoc\".\"Cantitate\", 0) + excluded.\"Cantitate\" "
    "RETURNING \"Cantitate\"");

const QString kDelete = QStringLiteral("DELETE FROM \"Stoc\" WHERE ") + kSixKey;

const QString kQuantity = QStringLiteral("SELECT \"Cantitate\" FROM \"Stoc\" WHERE ") + kSixKey;

// The ordering makes the choice repeatable when several lots or agents share the four values.
const QString kFirstOfFour = QStringLiteral(
    "SELECT \"Lot\", \"Agent\" FROM \"Stoc\" WHERE \"Cod_gestiune\" = ? AND \"Cod_grupa\" = ? "
    "AND \"Cod_articol\" = ? AND \"Pret_achizitie\" = ? ORDER BY \"Lot\", \"Agent\" LIMIT 1");

bool sameKey(const TStockRule& rule, const TStockLine& a, const TStockLine& b)
{
    if (!(a.Key == b.Key)) return false;
    if (rule.ComparesBarcode && a.Barcode != b.Barcode) return false;
    return true;
}

void addCall(std::vector<TStockCall>& calls, const StockKey& key, double delta, const QString& barcode)
{
    // An empty article marks a side with no stock effect, such as the saved side of a new line.
    if (key.Article.isEmpty() || delta == 0) return;
    calls.push_back({key, delta, barcode});
}

}  // namespace

// The rules are static, so the returned reference stays valid for the whole run.
const TStockRule& StockRule(TStockVariant variant)
{
    static const TStockRule receipt{TStockVariant::Receipt, 1, false, false, false, true, true, false};
    static const TStockRule issue{TStockVariant::Issue, -1, true, true, false, false, false, false};
    static const TStockRule ret{TStockVariant::Return, -1, false, true, true, false, false, false};
    static const TStockRule initial{TStockVariant::InitialStock, 1, false, false, false, false, false, true};
    switch (variant) {
    case TStockVariant::Receipt: return receipt;
    case TStockVariant::Issue: return issue;
    case TStockVariant::Return: return ret;
    case TStockVariant::InitialStock: return initial;
    }
    return receipt;
}

// With Sign -1, saved quantity 5 and current 8 on the same key, a rule that does not compare
// quantities gives one call of -3. One that does gives +5 and then -8, or nothing when the
// quantities are equal.
std::vector<TStockCall> PlanLinePost(const TStockRule& rule, const TStockLine& saved, const TStockLine& current)
{
    std::vector<TStockCall> calls;
    if (sameKey(rule, saved, current)) {
        if (rule.ComparesQuantity) {
            if (saved.Quantity == current.Quantity) return calls;
        } else {
            addCall(calls, saved.Key, rule.Sign * (current.Quantity - saved.Quantity), saved.Barcode);
            return calls;
        }
    }
    // The old effect is undone under the saved key before the new one is applied, so a changed
    // price or lot corrects both rows.
    addCall(calls, saved.Key, -rule.Sign * saved.Quantity, saved.Barcode);
    addCall(calls, current.Key, rule.Sign * current.Quantity, current.Barcode);
    return calls;
}

std::vector<TStockCall> PlanLineDelete(const TStockRule& rule, const TStockLine& line)
{
    std::vector<TStockCall> calls;
    addCall(calls, line.Key, -rule.Sign * line.Quantity, line.Barcode);
    return calls;
}

TStockService::TStockService(TDatabase& db, const TSettings& settings) : m_db(db), m_epsilon(settings.StockEpsilon) {}

QString TStockService::NoStockMessage(const StockKey& key)
{
    // The four-argument `arg` substitutes in one pass, so a percent sign inside a code is not
    // taken for a placeholder.
    return QStringLiteral("Nu exista stoc în gestiunea %1 pentru articolul %2.%3 cu pret de achizitie %4 !")
        .arg(key.Warehouse, key.Group, key.Article, FormatFloat("#,##0.00 lei", key.Price));
}

// Works on the absolute value, so a tiny negative remainder counts as zero too, while a larger
// negative quantity keeps its row.
bool TStockService::withinEpsilon(const TStockRule& rule, double q) const
{
    const double a = std::fabs(q);
    return rule.InclusiveEpsilon ? a <= m_epsilon : a < m_epsilon;
}

bool TStockService::updateExisting(const StockKey& key, double delta, double& q)
{
    // The delta comes first because SET precedes WHERE in `kUpdate`.
    QVariantList p{delta};
    p += keyParams(key);
    const QVariant v = m_db.ScalarByKey(kUpdate, p);
    if (v.isValid()) q = v.toDouble();
    return v.isValid();
}

// Each successful write ends here, with `q` as the quantity now stored; a deleted row is reported
// with quantity 0.
TStockOutcome TStockService::finish(const TStockRule& rule, const StockKey& key, double q, TStockResult result)
{
    TStockOutcome out;
    out.Key = key;
    out.Result = result;
    out.Quantity = q;
    if (withinEpsilon(rule, q)) {
        m_db.ExecByKey(kDelete, keyParams(key));
        out.Result = TStockResult::Deleted;
        out.Quantity = 0;
    }
    return out;
}

TStockOutcome TStockService::upsert(const TStockRule& rule, const StockKey& key, double delta, const QString& barcode)
{
    QVariantList p = keyParams(key);
    p << delta;
    // A typed null leaves the barcode column empty when the rule does not write it or there is
    // none.
    p << ((rule.WritesBarcode && !barcode.isEmpty()) ? QVariant(barcode) : QVariant(QMetaType(QMetaType::QString)));
    const QVariant v = m_db.ScalarByKey(kUpsert, p);
    const double q = v.isValid() ? v.toDouble() : delta;
    // Adding 3 to a missing row returns 3 and reports Inserted; adding 3 to a row of 4 returns 7
    // and reports Updated.
    return finish(rule, key, q, q == delta ? TStockResult::Inserted : TStockResult::Updated);
}

TStockOutcome TStockService::Apply(const TStockRule& rule, const StockKey& key, double delta, const QString& barcode,
                                   bool checkShortage)
{
    TStockOutcome out;
    out.Key = key;
    if (key.Article.isEmpty() || delta == 0) return out;

    TJoinTransaction tr(m_db);
    double q = 0;
    if (checkShortage && rule.Variant == TStockVariant::Return) {
        QVariantList p{delta};
        p += keyParams(key);
        // The guard needs the delta again and the negative limit. With epsilon 0.001, a row of 5
        // and delta -7 gives -2, so nothing is updated; a row already at zero or below is not held
        // back.
        p << delta << -m_epsilon;
        const QVariant v = m_db.ScalarByKey(kUpdateNoShortage, p);
        if (v.isValid()) {
            q = v.toDouble();
            out = finish(rule, key, q, TStockResult::Updated);
        } else {
            // No row came back either because the guard stopped the update or because the key is
            // missing; this read tells the two apart.
            const QVariant have = m_db.ScalarByKey(kQuantity, keyParams(key));
            if (have.isValid()) {
                out.Result = TStockResult::Shortage;
                out.Available = have.toDouble();
                out.Quantity = out.Available;
            } else if (delta < 0) {
                out.Result = TStockResult::Refused;
                out.Refusal = TRefusal{NoStockMessage(key), {}};
            } else {
                out = upsert(rule, key, delta, barcode);
            }
        }
        tr.Commit();
        return out;
    }

    if (!rule.MatchFirstOfFour && !(rule.RefuseNegativeMissing && delta < 0)) {
        // Nothing to look for before a missing row is inserted: the insert-or-add alone,
        // one statement.
        out = upsert(rule, key, delta, barcode);
    } else if (updateExisting(key, delta, q)) {
        out = finish(rule, key, q, TStockResult::Updated);
    } else if (rule.RefuseNegativeMissing && delta < 0) {
        out.Result = TStockResult::Refused;
        out.Refusal = TRefusal{NoStockMessage(key), {}};
    } else {
        // Reached only when the exact key has no row. The delta then goes to the first row with
        // the same warehouse, group, article and price, taking over its lot and agent; if there is
        // none, the key is inserted as given. The outcome carries the key actually used.
        StockKey target = key;
        if (rule.MatchFirstOfFour) {
            QSqlQuery r = m_db.Exec(kFirstOfFour, {keyText(key.Warehouse), keyText(key.Group), keyText(key.Article), key.Price});
            if (r.next()) {
                target.Lot = r.value(0).toString();
                target.Agent = r.value(1).toString();
            }
            // Ends the read before the upsert writes to the same table.
            r.finish();
        }
        out = upsert(rule, target, delta, barcode);
    }
    // Refusals pass through here as well, having changed nothing in the stock.
    tr.Commit();
    return out;
}
