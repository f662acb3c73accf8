/*
 * Draws document ids from the `Counter` row and takes the newest one back when nothing refers to
 * it. Draw adds and reads in a single UPDATE with RETURNING, so no other program can slip in
 * between the two. GiveBack runs the reference queries and the decrement in one transaction. The
 * two lock functions act only on PostgreSQL and do nothing on another engine.
 */
#include "documents/counters.h"

#include "platform/db/database.h"


namespace {
const int kCounterLockKey = 0x47500100;  // advisory lock of the counter row's creation
}

QString CounterField(TCounterKind kind)
{
    switch (kind) {
    case TCounterKind::In: return QStringLiteral("NewCounterIn");
    case TCounterKind::Out: return QStringLiteral("NewCounterOut");
    case TCounterKind::Off: return QStringLiteral("NewCounterOff");
    case TCounterKind::Com: return QStringLiteral("NewCounterCom");
    case TCounterKind::OffC: return QStringLiteral("NewCounterOffC");
    case TCounterKind::Prof: return QStringLiteral("NewCounterProf");
    }
    return {};
}

void LockForDrawing(TDatabase& db, int key)
{
    // There is no matching unlock: the lock goes when the transaction ends.
    if (db.Engine() == TEngine::PostgreSQL) db.Scalar(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {key});
}

void LockDocument(TDatabase& db, const QString& headerTable, double contor)
{
    // If no row has this `Contor`, nothing is locked.
    if (db.Engine() == TEngine::PostgreSQL)
        db.Scalar("SELECT 1 FROM " + QuoteIdent(headerTable) + " WHERE \"Contor\" = ? FOR UPDATE", {contor});
}

TDocCounters::TDocCounters(TDatabase& db) : m_db(db) {}

TCounterDraw TDocCounters::Draw(TCounterKind kind)
{
    const QString f = QuoteIdent(CounterField(kind));
    // A null counter counts as 0, so its first draw gives 1.
    const QString update = "UPDATE \"Counter\" SET " + f + " = COALESCE(" + f + ", 0) + 1 RETURNING " + f;
    // A conflict (deadlock, a lock wait given up) is tried again when the draw is the
    // whole transaction; inside the caller's transaction the caller decides.
    const int attempts = m_db.InTransaction() ? 1 : 3;
    // The loop ends only by a return or a throw: after the third failure when Draw owns the
    // transaction, after the first inside the caller's.
    for (int attempt = 1;; ++attempt) {
        try {
            TTransaction tr(m_db);
            // Answers false and leaves the value untouched when the UPDATE found no row.
            auto run = [&](double& value) {
                const QVariant v = m_db.Scalar(update);
                if (v.isValid()) value = v.toDouble();
                return v.isValid();
            };
            double value = 0;
            if (!run(value)) {
                // An empty table (a new database): one program creates the row.
                LockForDrawing(m_db, kCounterLockKey);
                // Tried again under the lock, because another program may have created the row
                // while this one waited; without this a second row could be inserted.
                if (!run(value)) {
                    // All counters start at 0, so the draw that follows returns 1.
                    m_db.Exec("INSERT INTO \"Counter\" (\"NewCounterIn\", \"NewCounterOut\", \"NewCounterOff\", "
                              "\"NewCounterCom\", \"NewCounterOffC\", \"NewCounterProf\") VALUES (0, 0, 0, 0, 0, 0)");
                    if (!run(value)) value = 1;
                }
            }
            tr.Commit();
            return TCounterDraw{value, std::nullopt};
        } catch (const EAbort&) {
            // An abort goes straight to the caller, neither retried nor turned into a refusal.
            throw;
        } catch (const EDatabaseError&) {
            if (attempt >= attempts) return TCounterDraw{0, TRefusal{CounterBusyMessage, {}}};
        }
    }
}

bool TDocCounters::IsReferenced(double contor)
{
    // One query over seven tables, where a single hit is enough. Each branch has its own
    // placeholder, so the id is passed seven times; a new branch needs one more value.
    const QVariant v = m_db.Scalar(
        "SELECT 1 FROM \"Fctser\" WHERE \"Contor\" = ? UNION ALL SELECT 1 FROM \"Cfser\" WHERE \"Contor\" = ? "
        "UNION ALL SELECT 1 FROM \"Aeser\" WHERE \"Contor\" = ? UNION ALL SELECT 1 FROM \"Chser\" WHERE \"Contor\" = ? "
        "UNION ALL SELECT 1 FROM \"Clnpay\" WHERE \"Contor_document\" = ? "
        "UNION ALL SELECT 1 FROM \"Doc_in\" WHERE \"Contor_out\" = ? "
        "UNION ALL SELECT 1 FROM \"Av_out\" WHERE \"Contor_factura\" = ?",
        {contor, contor, contor, contor, contor, contor, contor});
    return v.isValid();
}

bool TDocCounters::IsReceiptReferenced(double contor)
{
    return m_db
        .Scalar("SELECT 1 FROM \"Splpay\" WHERE \"Contor_document\" = ? "
                "UNION ALL SELECT 1 FROM \"Splvpay\" WHERE \"Contor_document\" = ?",
                {contor, contor})
        .isValid();
}

bool TDocCounters::GiveBack(TCounterKind kind, double contor)
{
    const QString f = QuoteIdent(CounterField(kind));
    TTransaction tr(m_db);
    // Issue ids are the ones series, cash-receipt and payment rows refer to; receipt ids the
    // ones supplier payments and the archived notes their invoice replaced refer to.
    const auto archivedNotes = [&] {
        return m_db.Scalar("SELECT 1 FROM \"Av_in\" WHERE \"Contor_fact\" = ?", {contor}).isValid();
    };
    // Only issue and receipt ids are checked for references; for the other kinds the counter
    // comparison below is the sole condition.
    const bool referred = (kind == TCounterKind::Out && IsReferenced(contor)) ||
                          (kind == TCounterKind::In && (IsReceiptReferenced(contor) || archivedNotes()));
    if (referred) {
        tr.Commit();
        return false;
    }
    // The WHERE makes this a compare-and-decrement. With the counter at 12, giving back 12 sets it
    // to 11, while giving back 11 matches no row and answers false, so an id in the middle is
    // never reused.
    QSqlQuery r = m_db.Exec("UPDATE \"Counter\" SET " + f + " = " + f + " - 1 WHERE " + f + " = ?", {contor});
    const bool done = r.numRowsAffected() > 0;
    // Releases the statement before the commit; the row count has to be read first.
    r.finish();
    tr.Commit();
    return done;
}

double TDocCounters::Current(TCounterKind kind)
{
    const QString f = QuoteIdent(CounterField(kind));
    // MAX yields a row even on an empty table; its null converts to 0.
    return m_db.Scalar("SELECT MAX(COALESCE(" + f + ", 0)) FROM \"Counter\"").toDouble();
}
