#include "stock/stock_recalc.h"

#include "controls/program_utils.h"
#include "controls/work_message.h"
#include "frame/defaults.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

// Receipt lines count at their lei purchase price, issue lines (negative for returns) at
// their purchase price. Key texts are blank-as-empty, as in the stock table's key; lines
// whose document header is gone do not count.
const char* const kRebuild = R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent", "Cantitate")
SELECT "G", "Gr", "A", "P", "L", "Ag", SUM("Q") FROM (
  SELECT COALESCE(I."Cod_gestiune", '') AS "G", COALESCE(I."Cod_grupa", '') AS "Gr",
         COALESCE(I."Cod_articol", '') AS "A", COALESCE(I."Pret_achizitie_lei", 0) AS "P",
         COALESCE(I."Lot", '') AS "L", COALESCE(I."Agent", '') AS "Ag", I."Cantitate" AS "Q"
    FROM "Item_in" I INNER JOIN "Doc_in" D ON D."Contor" = I."Contor"
  UNION ALL
  SELECT COALESCE(O."Cod_gestiune", ''), COALESCE(O."Cod_grupa", ''),
         COALESCE(O."Cod_articol", ''), COALESCE(O."Pret_achizitie", 0),
         COALESCE(O."Lot", ''), COALESCE(O."Agent", ''), -O."Cantitate"
    FROM "Item_out" O INNER JOIN "Doc_out" D ON D."Contor" = O."Contor"
) "M"
GROUP BY "G", "Gr", "A", "P", "L", "Ag"
HAVING SUM("Q") > ? OR SUM("Q") < ?)";

}  // namespace

TStockRecalc::TStockRecalc(TDatabase& db, const TSettings& settings) : m_db(db), m_epsilon(settings.StockEpsilon) {}

void TStockRecalc::status(const QString& text) const
{
    if (OnStatus) OnStatus(text);
}

void TStockRecalc::lockStock()
{
    // SQLite: the write transaction already holds the database. PostgreSQL: writers of
    // `Stoc` elsewhere are waited for a while; a document line that changes stock after
    // this lock waits for the rebuild and then adds its delta to the new rows.
    if (m_db.IsSQLite()) return;
    m_db.ExecRaw(QStringLiteral("SET LOCAL lock_timeout = %1").arg(qMax(1, LockWaitMs)));
    m_db.ExecRaw(QStringLiteral(R"(LOCK TABLE "Stoc" IN EXCLUSIVE MODE)"));
}

TRecalcResult TStockRecalc::Run()
{
    TRecalcResult result;
    const int savedWait = m_db.WriteLockWaitMs;
    try {
        m_db.WriteLockWaitMs = LockWaitMs;
        TTransaction tr(m_db);
        m_db.WriteLockWaitMs = savedWait;
        lockStock();
        status(QStringLiteral("Sterg stocurile curente..."));
        m_db.Exec(QStringLiteral(R"(DELETE FROM "Stoc")"));
        status(QStringLiteral(" Insumez intrarile si stocurile initiale..."));
        status(QStringLiteral("Insumez iesirile..."));
        status(QStringLiteral("Calculez stocurile..."));
        QSqlQuery q = m_db.Exec(QString::fromUtf8(kRebuild), {m_epsilon, -m_epsilon});
        result.Rows = q.numRowsAffected();
        q.finish();
        status(QStringLiteral("Actualizez stocurile curente..."));
        tr.Commit();
        status(QStringLiteral("Terminat cu succes..."));
    } catch (const EDBEngineError& e) {
        m_db.WriteLockWaitMs = savedWait;
        if (IsLockBusyError(e)) {
            result.Busy = true;
            result.Outcome = TOutcome::Refused(QString::fromUtf8(kRecalcBusyMessage));
        } else {
            result.Outcome = TOutcome::Refused(e.FullText());
        }
        result.Rows = 0;
    } catch (const EDatabaseError& e) {
        m_db.WriteLockWaitMs = savedWait;
        result.Outcome = TOutcome::Refused(e.Message());
        result.Rows = 0;
    }
    return result;
}

TRecalcResult RecalcStocks(QWidget* owner, TDatabase& db, const TSettings& settings)
{
    TStockRecalc recalc(db, settings);
    recalc.OnStatus = [](const QString& text) { PostStatusText(text); };
    TRecalcResult result;
    {
        TWorkMessage window(owner, QString::fromUtf8(kRecalcCaption));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents();
        result = recalc.Run();
        QGuiApplication::restoreOverrideCursor();
    }
    if (result.Ok()) {
        Beep();
        MessageDlg(QString::fromUtf8(kRecalcDoneMessage), mtInformation, mbOK);
    } else {
        MessageDlg(result.Outcome.Message(), result.Busy ? mtWarning : mtError, mbOK);
    }
    return result;
}
