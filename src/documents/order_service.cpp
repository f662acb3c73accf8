/*
 * Stores purchase orders in `Doc_Com` and their lines in `Item_Com`, and keeps the order stock in
 * step with them. Each change of a stored order locks the document first, reads what is stored,
 * passes the difference to TOrderStock and writes its own rows, all in one transaction, so a
 * refusal leaves both sides as they were. An order needs a stored supplier before its first line,
 * and needs at least one line before PostHeader accepts it. Refusals come back as outcomes naming
 * the field concerned.
 */
#include "documents/order_service.h"

#include "documents/counters.h"
#include "documents/doc_checks.h"
#include "documents/sql_values.h"
#include "platform/db/database.h"

#include <QSqlQuery>
#include <cmath>

namespace {

using namespace DocSql;

// lineFrom reads these columns by position, so the two must change together.
const char* const kLineColumns =
    R"("Contor", "Contor_secundar", "Cod_grupa", "Cod_articol", "Cantitate_solicitata", "Cod_Agent")";

OrderLine lineFrom(const QSqlQuery& q)
{
    OrderLine l;
    l.Contor = q.value(0).toDouble();
    l.ContorSec = q.value(1).toDouble();
    l.Group = str(q.value(2));
    l.Article = str(q.value(3));
    l.Qty = optNum(q.value(4));
    l.Agent = str(q.value(5));
    return l;
}

}  // namespace

TOrderService::TOrderService(TDatabase& db, const TSettings& settings)
    : m_db(db), m_settings(settings), m_lines(db, QStringLiteral("Item_Com"))
{
}

std::optional<OrderHeader> TOrderService::ReadHeader(double contor) const
{
    QSqlQuery q = m_db.Exec(
        R"(SELECT "Contor", "Data", "Numar", "Cod_Furnizor", "Explicatie" FROM "Doc_Com" WHERE "Contor" = ?)", {contor});
    if (!q.next()) return std::nullopt;
    OrderHeader h;
    h.Contor = q.value(0).toDouble();
    h.Date = toDate(q.value(1));
    h.Number = optNum(q.value(2));
    h.Supplier = str(q.value(3));
    h.Explicatie = str(q.value(4));
    return h;
}

std::vector<OrderLine> TOrderService::ReadLines(double contor) const
{
    std::vector<OrderLine> lines;
    QSqlQuery q = m_db.Exec(
        QString(R"(SELECT %1 FROM "Item_Com" WHERE "Contor" = ? ORDER BY "Contor_secundar")").arg(kLineColumns),
        {contor});
    while (q.next()) lines.push_back(lineFrom(q));
    return lines;
}

std::optional<OrderLine> TOrderService::ReadLine(double contor, double contorSec) const
{
    QSqlQuery q = m_db.Exec(
        QString(R"(SELECT %1 FROM "Item_Com" WHERE "Contor" = ? AND "Contor_secundar" = ?)").arg(kLineColumns),
        {contor, contorSec});
    if (!q.next()) return std::nullopt;
    return lineFrom(q);
}

int TOrderService::LineCount(double contor) const
{
    return m_db.Scalar(R"(SELECT COUNT(*) FROM "Item_Com" WHERE "Contor" = ?)", {contor}).toInt();
}

bool TOrderService::SupplierExists(const QString& code) const
{
    // A valid value means that a row was found; the selected 1 itself is not used.
    return m_db.Scalar(R"(SELECT 1 FROM "Furn" WHERE "Cod_furnizor" = ?)", {code}).isValid();
}

// ---------------------------------------------------------------- header

OrderNewResult TOrderService::NewDocument(const QDate& date)
{
    OrderNewResult r;
    // Checked before the draw, so a refused date uses up no number.
    if (auto o = CheckDateStorable(date, "Data"); !o) {
        r.Outcome = o;
        return r;
    }
    TJoinTransaction tr(m_db);
    const TCounterDraw draw = TDocCounters(m_db).Draw(TCounterKind::Com);
    if (!draw.Ok()) {
        r.Outcome = TOutcome{draw.Refusal};
        return r;
    }
    r.Header.Contor = draw.Contor;
    r.Header.Date = date;
    // The row is inserted in the transaction that drew its `Contor`, so the number and the order
    // are stored together. Number, supplier and explanation stay empty until they are set.
    m_db.Exec(R"(INSERT INTO "Doc_Com" ("Contor", "Data") VALUES (?, ?))", {r.Header.Contor, DocSql::date(date)});
    tr.Commit();
    return r;
}

TOutcome TOrderService::PostHeader(const OrderHeader& h)
{
    if (!h.Date.isValid()) return TOutcome::Refused(OrderMsg::DateMissing, "Data");
    if (auto o = CheckDateStorable(h.Date, "Data"); !o) return o;
    if (auto o = CheckTextFits(h.Explicatie, 255, "Explicatie", "Explicatie"); !o) return o;
    const QString supplier = h.Supplier.trimmed();
    if (!supplier.isEmpty() && !SupplierExists(supplier)) return TOutcome::Refused(OrderMsg::SupplierFirst, "Cod_Furnizor");
    TJoinTransaction tr(m_db);
    // Taken before the lines are counted, so that another program changing this order cannot
    // remove the last line between the check and the write.
    LockDocument(m_db, "Doc_Com", h.Contor);
    if (LineCount(h.Contor) == 0) return TOutcome::Refused(OrderMsg::NoLines);
    // The lines are kept on order under the supplier: it stays once there are lines.
    if (supplier.isEmpty()) return TOutcome::Refused(OrderMsg::SupplierFirst, "Cod_Furnizor");
    // Both statements below name `Contor` last, so one list of values serves the update and the
    // insert.
    const QVariantList values{DocSql::date(h.Date), num(h.Number), text(supplier), text(h.Explicatie), h.Contor};
    if (ReadHeader(h.Contor))
        m_db.Exec(R"(UPDATE "Doc_Com" SET "Data" = ?, "Numar" = ?, "Cod_Furnizor" = ?, "Explicatie" = ?
                     WHERE "Contor" = ?)",
                  values);
    else
        m_db.Exec(R"(INSERT INTO "Doc_Com" ("Data", "Numar", "Cod_Furnizor", "Explicatie", "Contor")
                     VALUES (?, ?, ?, ?, ?))",
                  values);
    // Same transaction as the header, so the order's rows in the order stock do not stay under a
    // different supplier than the order.
    TOrderStock(m_db, m_settings.StockEpsilon).SetSupplier(h.Contor, supplier);
    tr.Commit();
    return TOutcome::Success();
}

TOutcome TOrderService::DeleteDocument(double contor)
{
    m_lines.Forget(contor);
    // Its own transaction (a savepoint inside the caller's): a refused line undoes the
    // changes of the lines before it.
    TTransaction tr(m_db);
    LockDocument(m_db, "Doc_Com", contor);
    // Each line's stored quantity is taken off the order stock before the rows go: a line of 5 is
    // passed as -5, and a null quantity as 0.
    TOrderStock stock(m_db, m_settings.StockEpsilon);
    for (const OrderLine& l : ReadLines(contor))
        if (auto o = stock.Order(l.Key(), {}, -l.Qty.value_or(0)); !o) return o;
    m_db.Exec(R"(DELETE FROM "Item_Com" WHERE "Contor" = ?)", {contor});
    m_db.Exec(R"(DELETE FROM "Doc_Com" WHERE "Contor" = ?)", {contor});
    // Given back before the commit, so the number is not released while the order is still on
    // file.
    TDocCounters(m_db).GiveBack(TCounterKind::Com, contor);
    tr.Commit();
    return TOutcome::Success();
}

TOutcome TOrderService::SetSupplier(double contor, const QString& supplier)
{
    const QString code = supplier.trimmed();
    if (!code.isEmpty() && !SupplierExists(code)) return TOutcome::Refused(OrderMsg::SupplierFirst, "Cod_Furnizor");
    TJoinTransaction tr(m_db);
    LockDocument(m_db, "Doc_Com", contor);
    // An order with lines keeps a supplier: its lines are on order under it.
    if (code.isEmpty() && LineCount(contor) > 0) return TOutcome::Refused(OrderMsg::SupplierFirst, "Cod_Furnizor");
    // Writes the supplier alone; date, number and explanation typed but not yet posted are left
    // for PostHeader. An empty code gets this far only for an order without lines.
    m_db.Exec(R"(UPDATE "Doc_Com" SET "Cod_Furnizor" = ? WHERE "Contor" = ?)", {text(code), contor});
    TOrderStock(m_db, m_settings.StockEpsilon).SetSupplier(contor, code);
    tr.Commit();
    return TOutcome::Success();
}

// ---------------------------------------------------------------- lines

OrderLinePostResult TOrderService::PostLine(const OrderLine& input)
{
    OrderLinePostResult r;
    r.Line = input;
    // A reference into the result: the trimmed codes and the `Contor_secundar` assigned below
    // reach the caller through r.Line.
    OrderLine& line = r.Line;
    line.Group = line.Group.trimmed();
    line.Article = line.Article.trimmed();
    // Zero is accepted; a missing, negative, infinite or NaN quantity is refused before it can
    // reach the stock sums.
    const bool qtyOk = line.Qty && std::isfinite(*line.Qty) && *line.Qty >= 0;
    if (line.Group.isEmpty() || line.Article.isEmpty() || !qtyOk ||
        !m_db.Scalar(R"(SELECT 1 FROM "Catalog" WHERE "Grupa" = ? AND "Cod" = ?)", {line.Group, line.Article})
             .isValid()) {
        r.Outcome = TOutcome::Refused(OrderMsg::LineIncomplete, line.Article.isEmpty() ? "Cod_articol" : "Cantitate_solicitata");
        return r;
    }
    // Its own transaction (a savepoint inside the caller's): the new key's refusal undoes
    // the old key's give-back.
    TTransaction tr(m_db);
    // Programs changing the same order wait for each other from here: the stored line read
    // below is the one this post changes.
    LockDocument(m_db, "Doc_Com", line.Contor);
    // The supplier comes from the stored header, read under the lock, not from the caller. One
    // that is typed but not stored yet does not count.
    const auto header = ReadHeader(line.Contor);
    const QString supplier = header ? header->Supplier.trimmed() : QString();
    if (supplier.isEmpty()) {
        r.Outcome = TOutcome::Refused(OrderMsg::SupplierFirst, "Cod_Furnizor");
        return r;
    }
    std::optional<OrderLine> stored;
    // A `Contor_secundar` of 0 marks a new line. One that is no longer on file leaves stored empty
    // as well, and the line is then inserted with its full quantity.
    if (line.ContorSec != 0) stored = ReadLine(line.Contor, line.ContorSec);
    TOrderStock stock(m_db, m_settings.StockEpsilon);
    const double qty = line.Qty.value_or(0);
    if (stored && stored->Key() == line.Key()) {
        // Same key: only the difference moves. With 5 stored, a typed 8 passes +3 and a typed 2
        // passes -3; an unchanged quantity passes 0.
        r.Outcome = stock.Order(line.Key(), supplier, qty - stored->Qty.value_or(0));
    } else {
        // Changed key: the old key gives back its whole stored quantity, then the new key takes
        // the typed one. Going from 5 of article A to 8 of article B passes -5 for A and +8 for B.
        // The second call is skipped when the first is refused.
        if (stored) r.Outcome = stock.Order(stored->Key(), supplier, -stored->Qty.value_or(0));
        if (r.Outcome) r.Outcome = stock.Order(line.Key(), supplier, qty);
    }
    // The line itself is written only once the order stock has accepted the change.
    if (!r.Outcome) return r;
    const QVariantList values{keyText(line.Group), keyText(line.Article), line.Qty.value_or(0), text(line.Agent)};
    if (stored) {
        QVariantList v = values;
        v << line.Contor << line.ContorSec;
        m_db.Exec(R"(UPDATE "Item_Com" SET "Cod_grupa" = ?, "Cod_articol" = ?, "Cantitate_solicitata" = ?,
                     "Cod_Agent" = ? WHERE "Contor" = ? AND "Contor_secundar" = ?)",
                  v);
    } else {
        // With a `Contor_secundar` that is already taken, ON CONFLICT adds no row instead of
        // raising an error.
        static const QString insert = QStringLiteral(
            R"(INSERT INTO "Item_Com" ("Cod_grupa", "Cod_articol", "Cantitate_solicitata", "Cod_Agent", "Contor",
               "Contor_secundar") VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT ("Contor", "Contor_secundar") DO NOTHING)");
        QVariantList v = values;
        // The 0.0 holds the place of `Contor_secundar`. It must stay last, because Insert is told
        // its index as size - 1, here 5 of six values. The number it returns becomes the line's
        // own.
        v << line.Contor << 0.0;
        line.ContorSec = m_lines.Insert(insert, v, int(v.size()) - 1, line.Contor, line.ContorSec);
    }
    tr.Commit();
    return r;
}

TOutcome TOrderService::DeleteLine(double contor, double contorSec)
{
    TTransaction tr(m_db);
    LockDocument(m_db, "Doc_Com", contor);
    const auto stored = ReadLine(contor, contorSec);
    // A line already gone counts as deleted: there is no quantity to give back.
    if (!stored) return TOutcome::Success();
    // The quantity taken off is the stored one, so an unsaved change in the window does not affect
    // it. A refusal returns before the delete, and the line stays.
    if (auto o = TOrderStock(m_db, m_settings.StockEpsilon).Order(stored->Key(), {}, -stored->Qty.value_or(0)); !o)
        return o;
    m_db.Exec(R"(DELETE FROM "Item_Com" WHERE "Contor" = ? AND "Contor_secundar" = ?)", {contor, contorSec});
    m_lines.Forget(contor);
    tr.Commit();
    return TOutcome::Success();
}
