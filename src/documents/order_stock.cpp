/*
 * Applies changes to single rows of `Stoc_Com`, deciding each one on figures read after a lock is
 * taken. Orders and receipts both end in `move`, a receipt as the negated delta, and differ there
 * only in the test that deletes the row, the supplier passed and the refusal texts. `SetCancelled`
 * takes the same lock, so the asked and cancelled quantities are not changed by two programs at
 * once. `SetSupplier` opens no transaction and takes no lock itself; it leaves both to the caller.
 */
#include "documents/order_stock.h"

#include "documents/counters.h"
#include "documents/sql_values.h"
#include "platform/db/database.h"

#include <QSqlQuery>
#include <cmath>

namespace {

const int kOrderLockKey = 0x47500151;  // serialises the moves against order lines

// The placeholders follow the order of `keyValues`; the two must change together.
const char* const kKey = R"("Contor" = ? AND "Cod_grupa" = ? AND "Cod_articol" = ? AND "Cod_agent" = ?)";

QVariantList keyValues(const TOrderKey& k)
{
    using DocSql::keyText;
    return {k.Order, keyText(k.Group), keyText(k.Article), keyText(k.Agent)};
}

}  // namespace

TOrderStock::TOrderStock(TDatabase& db, double epsilon) : m_db(db), m_epsilon(epsilon) {}

TOutcome TOrderStock::Order(const TOrderKey& key, const QString& supplier, double delta)
{
    return move(key, delta, TKind::Order, supplier, OrderStockMsg::Negative, OrderStockMsg::Negative);
}

TOutcome TOrderStock::Receive(const TOrderKey& key, double received, const QString& notOrdered,
                              const QString& moreThanOrdered)
{
    return move(key, -received, TKind::Receive, {}, notOrdered, moreThanOrdered);
}

TOutcome TOrderStock::move(const TOrderKey& key, double delta, TKind kind, const QString& supplier,
                           const QString& missing, const QString& negative)
{
    // Nothing to move is a success, before any transaction or lock.
    if (key.Article.isEmpty() || delta == 0) return TOutcome::Success();
    TJoinTransaction tr(m_db);
    // What is read below decides what is written: programs moving order quantities at the
    // same time wait for each other until the transaction ends. The write adds the delta in
    // the statement itself.
    LockForDrawing(m_db, kOrderLockKey);
    const QVariantList k = keyValues(key);
    QSqlQuery q = m_db.Exec(QString(R"(SELECT COALESCE("Cant_solicitata", 0), COALESCE("Cant_anulata", 0)
                                       FROM "Stoc_Com" WHERE %1)")
                                .arg(kKey),
                            k);
    if (!q.next()) {
        if (delta < 0) return TOutcome::Refused(missing, "Cantitate");
        QVariant furn = DocSql::text(supplier);
        // A receipt passes no supplier, so a row made again when goods are given back takes the
        // one on the order header.
        if (supplier.trimmed().isEmpty()) {
            const QVariant header =
                m_db.Scalar(R"(SELECT "Cod_Furnizor" FROM "Doc_Com" WHERE "Contor" = ?)", {key.Order});
            if (header.isValid() && !header.isNull()) furn = header;
        }
        QVariantList ins = k;
        // The key values come first, then supplier and quantity, as in the column list below.
        ins << furn << delta;
        m_db.Exec(R"(INSERT INTO "Stoc_Com" ("Contor", "Cod_grupa", "Cod_articol", "Cod_agent", "Cod_furnizor",
                     "Cant_solicitata", "Cant_anulata") VALUES (?, ?, ?, ?, ?, ?, 0))",
                  ins);
        tr.Commit();
        return TOutcome::Success();
    }
    const double asked = q.value(0).toDouble() + delta;
    const double open = asked - q.value(1).toDouble();
    q.finish();
    // With 10 asked and 4 cancelled, a delta of -6 leaves 4 asked and 0 open: a receipt deletes
    // the row, an order change keeps it at 4 asked, 4 cancelled.
    const bool gone = kind == TKind::Order ? std::abs(asked) <= m_epsilon : std::abs(open) <= m_epsilon;
    if (gone) {
        m_db.Exec(QString(R"(DELETE FROM "Stoc_Com" WHERE %1)").arg(kKey), k);
    } else {
        // Only a decrease can be refused; an increase passes whatever the open part is.
        if (delta < 0 && open < -m_epsilon) return TOutcome::Refused(negative, "Cantitate");
        QVariantList p{delta};
        p += k;
        m_db.Exec(QString(R"(UPDATE "Stoc_Com" SET "Cant_solicitata" = COALESCE("Cant_solicitata", 0) + ? WHERE %1)")
                      .arg(kKey),
                  p);
    }
    tr.Commit();
    return TOutcome::Success();
}

TOutcome TOrderStock::SetCancelled(const TOrderKey& key, double cancelled)
{
    if (!std::isfinite(cancelled) || cancelled < 0) return TOutcome::Refused(OrderStockMsg::CancelledOutOfRange);
    TJoinTransaction tr(m_db);
    LockForDrawing(m_db, kOrderLockKey);
    QVariantList p{cancelled};
    p += keyValues(key);
    // The upper limit is tested inside the UPDATE, so a missing row and a cancelled part above the
    // asked quantity both show as zero rows affected.
    p << cancelled << m_epsilon;
    const int n = m_db.Exec(QString(R"(UPDATE "Stoc_Com" SET "Cant_anulata" = ? WHERE %1
                                       AND ? <= COALESCE("Cant_solicitata", 0) + ?)")
                                .arg(kKey),
                            p)
                      .numRowsAffected();
    if (n <= 0) return TOutcome::Refused(OrderStockMsg::CancelledOutOfRange);
    tr.Commit();
    return TOutcome::Success();
}

void TOrderStock::SetSupplier(double order, const QString& supplier)
{
    m_db.Exec(R"(UPDATE "Stoc_Com" SET "Cod_furnizor" = ? WHERE "Contor" = ?)", {DocSql::text(supplier), order});
}
