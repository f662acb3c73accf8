/*
 * Looks up discounts and keeps the lines in `item_grila` in step with the grids in `grila`, using
 * SQL with bound values. The checks only judge a value and return an outcome; the caller decides
 * how to refuse.
 */
#include "catalogs/discount_grids.h"

#include "platform/db/database.h"

#include <QSqlQuery>

double discountFor(TDatabase& db, int grid, const QString& group)
{
    QSqlQuery q = db.ExecRaw("SELECT \"Discount\" FROM \"item_grila\" WHERE \"Grila\" = ? AND \"Cod_grupa\" = ?",
                          {grid, group});
    return q.next() ? q.value(0).toDouble() : 0.0;
}

TOutcome TDiscountGrids::CheckGrid(const QVariant& number) const
{
    // Text that is not a number, such as "abc", converts to 0 and is refused along with a typed 0.
    if (number.isNull() || !number.isValid() || number.toString().trimmed().isEmpty() || number.toInt() == 0)
        return TOutcome::Refused(GridMsg::CodeAndName, "Grila");
    return TOutcome::Success();
}

TOutcome TDiscountGrids::CheckLine(const QString& group) const
{
    if (group.trimmed().isEmpty())
        return TOutcome::Refused(GridMsg::CodeAndName, "Cod_grupa");
    return TOutcome::Success();
}

void TDiscountGrids::DeleteGrid(int grid) const
{
    // Lines and grid are committed together, so no lines are left under a number that has no grid.
    TTransaction tr(m_db);
    m_db.ExecRaw("DELETE FROM \"item_grila\" WHERE \"Grila\" = ?", {grid});
    m_db.ExecRaw("DELETE FROM \"grila\" WHERE \"Grila\" = ?", {grid});
    tr.Commit();
}

void TDiscountGrids::DeleteLines(int grid) const
{
    m_db.ExecRaw("DELETE FROM \"item_grila\" WHERE \"Grila\" = ?", {grid});
}

void TDiscountGrids::RenumberLines(int oldGrid, int newGrid) const
{
    // An unchanged number needs no write.
    if (oldGrid == newGrid)
        return;
    TTransaction tr(m_db);
    m_db.ExecRaw("UPDATE \"item_grila\" SET \"Grila\" = ? WHERE \"Grila\" = ?", {newGrid, oldGrid});
    tr.Commit();
}
