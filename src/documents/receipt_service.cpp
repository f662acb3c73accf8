/*
 * Stores goods receipts and keeps stock, purchase orders and serial rows in step with their lines.
 * A posted line is checked, its header locked and its stored form read back, and the difference
 * between the two drives first the order moves, then the serial rows and stock. Deleting a line or
 * a whole receipt runs the same effects backwards from the stored values before the rows go.
 * Refusals come back as a TOutcome, and leaving a method before Commit abandons its transaction.
 * SQL values pass through the DocSql helpers, which turn blanks into NULL outside keys.
 */
#include "documents/receipt_service.h"
#include "documents/sql_values.h"

#include "documents/counters.h"
#include "documents/order_stock.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"

#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace {

const int kSerialLockKey = 0x47500155;  // serialises the numbering of serial rows

using namespace DocSql;
// Text of spaces alone counts as missing, matching text(), which would store it as NULL.
bool filled(const QString& s) { return !s.trimmed().isEmpty(); }
// An order number of 0 means the same as none, so both forms must be tested before an order is
// touched.
bool hasOrder(const std::optional<double>& o) { return o && *o != 0; }

// lineFrom reads these columns by position, so a column added or moved here needs the same change
// in its indexes.
const char* const kLineColumns =
    R"("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Lot", "Cantitate",
       "Pret_achizitie_valuta", "Valuta", "Pret_achizitie_lei", "Pret_echiv_USD", "TVA", "Cont_marfa",
       "Cont_TVA_Intrari", "Agent", "Contor_Com", "Serii", "Cod_bare")";

// Expects a row selected with kLineColumns and already positioned by next(). Quantity, prices and
// order stay empty on NULL, so a missing value is still told apart from 0; a NULL VAT becomes 0
// and a NULL serial flag false.
ReceiptLine lineFrom(const QSqlQuery& q)
{
    ReceiptLine l;
    l.Contor = q.value(0).toDouble();
    l.ContorSec = q.value(1).toDouble();
    l.Warehouse = str(q.value(2));
    l.Group = str(q.value(3));
    l.Article = str(q.value(4));
    l.Lot = str(q.value(5));
    l.Qty = optNum(q.value(6));
    l.CurrencyPrice = optNum(q.value(7));
    l.Currency = str(q.value(8));
    l.LeiPrice = optNum(q.value(9));
    l.RefPrice = optNum(q.value(10));
    l.Vat = q.value(11).toDouble();
    l.GoodsAccount = str(q.value(12));
    l.VatAccount = str(q.value(13));
    l.Agent = str(q.value(14));
    l.OrderContor = optNum(q.value(15));
    l.Serials = !q.value(16).isNull() && q.value(16).toBool();
    l.Barcode = str(q.value(17));
    return l;
}

// Gives the 16 values in the column order shared by the INSERT and the UPDATE of Item_in. The two
// key numbers are left out because both statements take them last; the callers append them.
QVariantList lineValues(const ReceiptLine& l)
{
    return {text(l.Warehouse), text(l.Group), text(l.Article), text(l.Lot), num(l.Qty), num(l.CurrencyPrice),
            text(l.Currency), num(l.LeiPrice), num(l.RefPrice), l.Vat, text(l.GoodsAccount), text(l.VatAccount),
            text(l.Agent), num(l.OrderContor), l.Serials, text(l.Barcode)};
}

}  // namespace

QString ReceiptMsg::ArticleNotInCatalog(const QString& group, const QString& article)
{
    return "Articolul <" + group + "." + article + "> nu exista în catalog! " +
           "Apasati CTRL-ENTER pentru a introduce articolul în catalog!";
}

QString ReceiptMsg::SerialsCapped(double quantity)
{
    // The first arg fills both places of %1 with the cap, the second fills %2 with the quantity.
    return QStringLiteral("O linie poate avea cel mult %1 numere de serie; pentru cantitatea %2 s-au generat doar %1!")
        .arg(kMaxSerialsPerLine)
        .arg(FormatFloat("#,##0.###", quantity));
}

// With 10 stored on order 5, posting 12 on order 5 gives one call of +2; posting 12 on order 7
// gives -10 on order 5, then +12 on order 7. A new line compares against an empty one, so only its
// full quantity is received.
std::vector<TOrderCall> PlanOrderPost(const ReceiptLine& saved, const ReceiptLine& current)
{
    std::vector<TOrderCall> calls;
    auto add = [&](const ReceiptLine& l, double delta) {
        if (!hasOrder(l.OrderContor) || l.Article.isEmpty() || delta == 0) return;
        calls.push_back({*l.OrderContor, l.Group, l.Article, l.Agent, delta});
    };
    // value_or(0) makes an empty order equal to order 0, so switching between the two is no change
    // of key.
    const bool same = saved.OrderContor.value_or(0) == current.OrderContor.value_or(0) && saved.Group == current.Group &&
                      saved.Article == current.Article && saved.Agent == current.Agent;
    if (same) {
        add(current, current.Qty.value_or(0) - saved.Qty.value_or(0));
        return calls;
    }
    // The give-back comes before the new receive, and applyOrders runs the calls in this order.
    add(saved, -saved.Qty.value_or(0));
    add(current, current.Qty.value_or(0));
    return calls;
}

int SerialUnits(double quantity)
{
    const double n = RoundDecimals(quantity, 0);
    // Written as a negated comparison so that a NaN is turned away together with 0 and negatives.
    if (!(n > 0)) return 0;
    // Larger values are cut to 2000000000 before the conversion, since converting a double outside
    // the range of int is undefined.
    return n > 2e9 ? 2000000000 : int(n);
}

TOutcome CheckReceiptLine(const ReceiptLine& l)
{
    // Tests whether price and quantity are present, not their size: a value of 0 passes, an empty
    // one is refused.
    if (!filled(l.Warehouse) || !filled(l.Group) || !filled(l.Article) || !l.LeiPrice || !l.Qty)
        return TOutcome::Refused(ReceiptMsg::LineIncomplete);
    // The second argument of Refused names the column the refusal is about.
    if (auto o = CheckAccount(l.GoodsAccount); !o) return TOutcome::Refused(o.Message(), "Cont_marfa");
    if (auto o = CheckAccount(l.VatAccount); !o) return TOutcome::Refused(o.Message(), "Cont_TVA_Intrari");
    return TOutcome::Success();
}

// The database and the settings are kept by reference and must outlive the service. `today` serves
// as the registration date when NewDocument gets an invalid one.
TReceiptService::TReceiptService(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today)
    : m_db(db), m_settings(settings), m_user(std::move(user)), m_today(today), m_lines(db, QStringLiteral("Item_in"))
{
}

// ---------------------------------------------------------------- reading

std::optional<ReceiptHeader> TReceiptService::ReadHeader(double contor) const
{
    const QVariantList r = m_db.FirstRow(
        R"(SELECT "Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Furnizor", "Explicatie" FROM "Doc_in"
           WHERE "Contor" = ?)",
        {contor});
    if (r.isEmpty()) return std::nullopt;
    ReceiptHeader h;
    h.Contor = r[0].toDouble();
    h.RegDate = toDate(r[1]);
    h.Number = optNum(r[2]);
    h.Tip = str(r[3]);
    h.Date = toDate(r[4]);
    h.Supplier = str(r[5]);
    h.Explicatie = str(r[6]);
    return h;
}

std::vector<ReceiptLine> TReceiptService::ReadLines(double contor) const
{
    std::vector<ReceiptLine> lines;
    QSqlQuery q = m_db.Exec(
        QString(R"(SELECT %1 FROM "Item_in" WHERE "Contor" = ? ORDER BY "Contor_secundar")").arg(kLineColumns), {contor});
    while (q.next()) lines.push_back(lineFrom(q));
    return lines;
}

std::optional<ReceiptLine> TReceiptService::ReadLine(double contor, double contorSec) const
{
    QSqlQuery q = m_db.Exec(
        QString(R"(SELECT %1 FROM "Item_in" WHERE "Contor" = ? AND "Contor_secundar" = ?)").arg(kLineColumns),
        {contor, contorSec});
    if (!q.next()) return std::nullopt;
    return lineFrom(q);
}

int TReceiptService::LineCount(double contor) const
{
    return m_db.Scalar(R"(SELECT COUNT(*) FROM "Item_in" WHERE "Contor" = ?)", {contor}).toInt();
}

double TReceiptService::NextLineCounter(double contor) const { return m_lines.Next(contor); }

bool TReceiptService::OrderExists(double order) const
{
    // The selected value is irrelevant: a valid result means a row was found.
    return m_db.Scalar(R"(SELECT 1 FROM "Doc_Com" WHERE "Contor" = ?)", {order}).isValid();
}

int TReceiptService::SerialCount(double contor, double contorSec) const
{
    return m_db.Scalar(R"(SELECT COUNT(*) FROM "Serie" WHERE "Contor" = ? AND "ContorSec" = ?)", {contor, contorSec})
        .toInt();
}

// ---------------------------------------------------------------- header

ReceiptNewResult TReceiptService::NewDocument(const QDate& regDate)
{
    ReceiptNewResult r;
    TJoinTransaction tr(m_db);
    const TCounterDraw draw = TDocCounters(m_db).Draw(TCounterKind::In);
    // Without an id nothing is stored; the reason for the refusal goes back in Outcome and Header
    // keeps its defaults.
    if (!draw.Ok()) {
        r.Outcome = TOutcome{draw.Refusal};
        return r;
    }
    ReceiptHeader& h = r.Header;
    h.Contor = draw.Contor;
    // The document number starts equal to the id but is a column of its own, which PostHeader may
    // later change.
    h.Number = draw.Contor;
    h.Tip = ReceiptType::Receipt;
    h.RegDate = regDate.isValid() ? regDate : m_today;
    h.Date = h.RegDate;
    m_db.Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data") VALUES (?, ?, ?, ?, ?))",
              {h.Contor, date(h.RegDate), *h.Number, h.Tip, date(h.Date)});
    tr.Commit();
    return r;
}

TOutcome TReceiptService::PostHeader(const ReceiptHeader& h)
{
    TJoinTransaction tr(m_db);
    HeaderValues v;
    v.RegDate = h.RegDate;
    v.Number = h.Number;
    v.Date = h.Date;
    v.Tip = h.Tip;
    // Counted from the stored lines, so the check does not depend on what the caller believes the
    // receipt contains.
    v.LineCount = LineCount(h.Contor);
    if (auto o = CheckHeader(v); !o) return o;
    // The id stands last because both statements below take it there: in the WHERE of the UPDATE
    // and as the last column of the INSERT. One list therefore serves both.
    const QVariantList values{date(h.RegDate), num(h.Number), text(h.Tip), date(h.Date), text(h.Supplier),
                              text(h.Explicatie), h.Contor};
    // A header with no row yet is inserted under the id the caller gives; no counter is drawn
    // here.
    if (ReadHeader(h.Contor))
        m_db.Exec(R"(UPDATE "Doc_in" SET "Data_inregistrarii" = ?, "Numar" = ?, "Tip" = ?, "Data" = ?, "Furnizor" = ?,
                     "Explicatie" = ? WHERE "Contor" = ?)",
                  values);
    else
        m_db.Exec(R"(INSERT INTO "Doc_in" ("Data_inregistrarii", "Numar", "Tip", "Data", "Furnizor", "Explicatie",
                     "Contor") VALUES (?, ?, ?, ?, ?, ?, ?))",
                  values);
    tr.Commit();
    return TOutcome::Success();
}

// Undoes the order, stock and serial effects of one line but leaves its Item_in row for the caller
// to delete. It needs the line as stored, because the stock key includes price, lot and agent, and
// other values would reach a different stock row. Callers hold the header lock and an open
// transaction.
void TReceiptService::reverseLine(const ReceiptLine& stored)
{
    // The order first, as a post does: every change takes the order moves' lock before it
    // touches stock rows, so two programs never wait for each other the other way round.
    // (Giving back to an order is never refused.)
    if (m_settings.OrdersEnabled && stored.Qty.value_or(0) != 0 && hasOrder(stored.OrderContor))
        UpdateOrderQty(stored.Group, stored.Article, stored.Agent, *stored.OrderContor, -stored.Qty.value_or(0));
    TStockService stock(m_db, m_settings);
    const TStockRule& rule = StockRule(TStockVariant::Receipt);
    for (const TStockCall& call : PlanLineDelete(rule, stored.StockLine())) stock.Apply(rule, call);
    DeleteLineSerials(stored.Contor, stored.ContorSec);
}

bool TReceiptService::HasPayments(double contor) const { return TDocCounters(m_db).IsReceiptReferenced(contor); }

TOutcome TReceiptService::DeleteDocument(double contor)
{
    m_lines.Forget(contor);
    TJoinTransaction tr(m_db);
    LockDocument(m_db, "Doc_in", contor);
    // The payments made against a receipt stay with it: a receipt that has them is not
    // deleted (they would fall out of every list, or pass to a later receipt of its id).
    if (HasPayments(contor)) return TOutcome::Refused(DocMsg::HasForeignPayments);
    // The lines are read after the lock and must be reversed while their rows still exist, since
    // the quantities to take back come from them.
    for (const ReceiptLine& l : ReadLines(contor)) reverseLine(l);
    m_db.Exec(R"(DELETE FROM "Item_in" WHERE "Contor" = ?)", {contor});
    // Reversing the lines has removed their serial rows already; this also clears rows of the
    // receipt that belong to no stored line.
    m_db.Exec(R"(DELETE FROM "Serie" WHERE "Contor" = ?)", {contor});
    m_db.Exec(R"(DELETE FROM "Doc_in" WHERE "Contor" = ?)", {contor});
    TDocCounters(m_db).GiveBack(TCounterKind::In, contor);
    tr.Commit();
    return TOutcome::Success();
}

// ---------------------------------------------------------------- orders

TOutcome TReceiptService::UpdateOrderQty(const QString& group, const QString& article, const QString& agent,
                                         double order, double delta)
{
    // Fully received, the order line goes; given back to a line that went, it is asked for again.
    return TOrderStock(m_db, m_settings.StockEpsilon)
        .Receive({order, group, article, agent}, delta, ReceiptMsg::NotOrdered, ReceiptMsg::MoreThanOrdered);
}

// Does nothing when orders are switched off. With `onlyExistingOrders`, a call whose order has no
// Doc_Com row is skipped, so the line can still be posted with that order number.
TOutcome TReceiptService::applyOrders(const std::vector<TOrderCall>& calls, bool onlyExistingOrders)
{
    if (!m_settings.OrdersEnabled || calls.empty()) return TOutcome::Success();
    // A later call's refusal undoes the earlier calls' moves (a single call refuses before
    // it writes anything).
    std::optional<TTransaction> tr;
    // Left uncommitted when a call below is refused, so the first move does not survive a refusal
    // of the second.
    if (calls.size() > 1) tr.emplace(m_db);
    for (const TOrderCall& c : calls) {
        if (onlyExistingOrders && !OrderExists(c.Order)) continue;
        if (auto o = UpdateOrderQty(c.Group, c.Article, c.Agent, c.Order, c.Delta); !o) return o;
    }
    if (tr) tr->Commit();
    return TOutcome::Success();
}

// ---------------------------------------------------------------- serials

void TReceiptService::DeleteLineSerials(double contor, double contorSec)
{
    m_db.Exec(R"(DELETE FROM "Serie" WHERE "Contor" = ? AND "ContorSec" = ?)", {contor, contorSec});
}

void TReceiptService::insertSerials(const ReceiptLine& line, int count)
{
    // The recursive query always yields its first row, so a count of 0 would still create one
    // serial without this test.
    if (count <= 0) return;
    // Numbers follow the largest one given so far; programs numbering at the same time
    // wait for each other until the transaction ends. One statement makes all the rows.
    LockForDrawing(m_db, kSerialLockKey);
    // The units count from 1 and are added to the largest number in the whole table, not just in
    // this line: with 100 as the largest and a count of 3, the rows get 101, 102 and 103. An empty
    // table starts at 1. The supplier serial starts as 0, which syncSerials treats as not filled
    // in.
    m_db.Exec(R"(INSERT INTO "Serie" ("Contor", "ContorSec", "Grupa", "Cod_articol", "SerieFurn", "Serie")
                 WITH RECURSIVE "units"("i") AS (SELECT 1 UNION ALL SELECT "i" + 1 FROM "units" WHERE "i" < ?)
                 SELECT CAST(? AS DOUBLE PRECISION), CAST(? AS DOUBLE PRECISION), CAST(? AS VARCHAR(8)),
                        CAST(? AS VARCHAR(30)), 0, "base"."m" + "units"."i"
                 FROM "units", (SELECT COALESCE(MAX("Serie"), 0) AS "m" FROM "Serie") "base")",
              {count, line.Contor, line.ContorSec, keyText(line.Group), keyText(line.Article)});
}

// Brings the serial rows from the stored state of a line to the posted one: deleted when the flag
// goes off, created when it comes on, otherwise adjusted. The line must already have its number,
// since the rows are keyed by it. The result holds warnings only; nothing here refuses the post.
QStringList TReceiptService::syncSerials(const std::optional<ReceiptLine>& stored, const ReceiptLine& line)
{
    QStringList notes;
    const bool before = stored && stored->Serials;
    if (!line.Serials) {
        if (before) DeleteLineSerials(line.Contor, line.ContorSec);
        return notes;
    }
    const int units = SerialUnits(line.Qty.value_or(0));
    // A quantity of 70000 gives 70000 units but 65535 rows, and a note tells the user.
    const int wanted = std::min(units, kMaxSerialsPerLine);
    if (units > kMaxSerialsPerLine) notes << ReceiptMsg::SerialsCapped(line.Qty.value_or(0));
    if (!before) {
        insertSerials(line, wanted);
        return notes;
    }
    // The rows carry their own copy of group and article, so a change of article on the line has
    // to be passed on to them.
    if (stored->Group != line.Group || stored->Article != line.Article)
        m_db.Exec(R"(UPDATE "Serie" SET "Grupa" = ?, "Cod_articol" = ? WHERE "Contor" = ? AND "ContorSec" = ?)",
                  {keyText(line.Group), keyText(line.Article), line.Contor, line.ContorSec});
    // With the quantity unchanged the rows are not even counted, so a repost for another price or
    // account leaves their number alone.
    if (stored->Qty.value_or(0) == line.Qty.value_or(0)) return notes;
    // A changed quantity keeps the rows and the supplier serials typed into them: the
    // missing units are added, the surplus goes, rows without a supplier serial and the
    // highest numbers first.
    const int have = SerialCount(line.Contor, line.ContorSec);
    // Compares rows rather than quantities: going from 70000 to 80000 stays at the cap, so neither
    // branch runs.
    if (wanted > have) {
        insertSerials(line, wanted - have);
    } else if (wanted < have) {
        // With serials 11, 12 and 13, a supplier serial only on 13, and one unit wanted, the sort
        // puts 12 and 11 first and the limit of 2 removes them; 13 stays.
        m_db.Exec(R"(DELETE FROM "Serie" WHERE "Contor" = ? AND "ContorSec" = ? AND "Serie" IN
                     (SELECT "Serie" FROM "Serie" WHERE "Contor" = ? AND "ContorSec" = ?
                      ORDER BY CASE WHEN COALESCE("SerieFurn", 0) = 0 THEN 0 ELSE 1 END, "Serie" DESC LIMIT ?))",
                  {line.Contor, line.ContorSec, line.Contor, line.ContorSec, have - wanted});
    }
    return notes;
}

// ---------------------------------------------------------------- lines

void TReceiptService::insertLine(ReceiptLine& line)
{
    // A line number already taken makes the statement insert no row instead of raising a key
    // error, which would spoil the surrounding transaction.
    static const QString insert = QStringLiteral(
        R"(INSERT INTO "Item_in" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Lot", "Cantitate",
           "Pret_achizitie_valuta", "Valuta", "Pret_achizitie_lei", "Pret_echiv_USD", "TVA", "Cont_marfa",
           "Cont_TVA_Intrari", "Agent", "Contor_Com", "Serii", "Cod_bare", "Contor", "Contor_secundar")
           VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
           ON CONFLICT ("Contor", "Contor_secundar") DO NOTHING)");
    QVariantList v = lineValues(line);
    // The 0.0 holds the place of Contor_secundar. Its index, 17 of 18 values, is passed on so that
    // m_lines can put the number there, and the number used is written back into the line.
    v << line.Contor << 0.0;
    line.ContorSec = m_lines.Insert(insert, v, int(v.size()) - 1, line.Contor, line.ContorSec);
}

// Works on a copy of the input, which is returned in the result with its final number. The order
// of steps matters: check, lock, read the stored line, orders, insert, serials, stock, update.
ReceiptLinePostResult TReceiptService::PostLine(const ReceiptLine& input)
{
    ReceiptLinePostResult r;
    r.Line = input;
    ReceiptLine& line = r.Line;
    // Checked before the transaction starts, so an incomplete line neither locks the receipt nor
    // reads it.
    if (auto o = CheckReceiptLine(line); !o) {
        r.Outcome = o;
        return r;
    }
    // Inside the caller's transaction the line joins it without a savepoint: a refusal comes
    // before the line writes anything (applyOrders undoes its own moves), and a failed
    // statement is the caller's to roll back with the rest of its work.
    TJoinTransaction tr(m_db);
    // Programs changing the same receipt wait for each other from here: the stored line read
    // below is the one this post changes.
    LockDocument(m_db, "Doc_in", line.Contor);
    std::optional<ReceiptLine> stored;
    // A number that matches no stored line leaves `stored` empty, and the line is then inserted as
    // a new one.
    if (line.ContorSec != 0) stored = ReadLine(line.Contor, line.ContorSec);
    // For a new line this is a blank one with quantity 0 and no order, so the order and stock
    // plans need no separate case for it.
    const ReceiptLine saved = stored ? *stored : ReceiptLine{};
    // Orders first: a refusal rolls back before anything else is written.
    if (auto o = applyOrders(PlanOrderPost(saved, line), true); !o) {
        r.Outcome = o;
        return r;
    }
    // A new line is inserted first (its serial rows need its number), a stored one
    // rewritten last.
    if (!stored) insertLine(line);
    r.Notes = syncSerials(stored, line);
    TStockService stock(m_db, m_settings);
    const TStockRule& rule = StockRule(TStockVariant::Receipt);
    // The plan gets both forms of the line because a changed warehouse, price, lot or agent means
    // another stock key, not just another quantity.
    for (const TStockCall& call : PlanLinePost(rule, saved.StockLine(), line.StockLine())) stock.Apply(rule, call);
    if (stored) {
        // Here the appended pair is the WHERE key of the stored line.
        QVariantList v = lineValues(line);
        v << line.Contor << line.ContorSec;
        m_db.Exec(R"(UPDATE "Item_in" SET "Cod_gestiune" = ?, "Cod_grupa" = ?, "Cod_articol" = ?, "Lot" = ?,
                     "Cantitate" = ?, "Pret_achizitie_valuta" = ?, "Valuta" = ?, "Pret_achizitie_lei" = ?,
                     "Pret_echiv_USD" = ?, "TVA" = ?, "Cont_marfa" = ?, "Cont_TVA_Intrari" = ?, "Agent" = ?,
                     "Contor_Com" = ?, "Serii" = ?, "Cod_bare" = ? WHERE "Contor" = ? AND "Contor_secundar" = ?)",
                  v);
    }
    tr.Commit();
    return r;
}

TOutcome TReceiptService::DeleteLine(double contor, double contorSec)
{
    m_lines.Forget(contor);
    TJoinTransaction tr(m_db);
    LockDocument(m_db, "Doc_in", contor);
    const auto stored = ReadLine(contor, contorSec);
    // A line that is already gone counts as deleted, so repeating the call reverses nothing twice.
    if (!stored) return TOutcome::Success();
    // Runs before the DELETE, in the same transaction, so the row and its effects disappear
    // together.
    reverseLine(*stored);
    m_db.Exec(R"(DELETE FROM "Item_in" WHERE "Contor" = ? AND "Contor_secundar" = ?)", {contor, contorSec});
    tr.Commit();
    return TOutcome::Success();
}
