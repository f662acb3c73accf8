/*
 * Keeps the opening stock as lines in "Item_in" under one fixed header in "Doc_in", and moves the
 * stock whenever a line is stored, changed or removed. Open must run first so that the header row
 * exists. A line is filled in memory by NewLine, SetArticle and SetPrice, then PostLine has
 * PrepareLinePost number it and apply its stock calls before the row itself is written. DeleteLine
 * goes the other way, through GiveBackStock and then the row. InsertSelection is the exception: it
 * adds bare rows that touch no stock until they are posted.
 */
#include "documents/initial_stock_model.h"
#include "documents/sql_values.h"

#include "controls/exchange_rates.h"
#include "documents/counters.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

const double kHeader = -1;                     // Contor of the initial-stock header and its lines
// PrepareLinePost and InsertSelection must take the same key, because both read the highest line
// number and then use the next one.
const int kLineNumberLockKey = 0x47500153;     // serialises the numbering of initial-stock lines

using namespace DocSql;

// The order is fixed: lineFrom reads these columns by position, and the INSERT in PostLine binds
// its values in the same sequence after "Contor".
const char* const kColumns = R"("Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Cantitate",
                                "Pret_achizitie_lei", "Pret_echiv_USD", "Cont_marfa", "Lot", "Agent")";

TIniStockLine lineFrom(const QSqlQuery& q)
{
    TIniStockLine l;
    l.ContorSec = q.value(0).toDouble();
    l.Warehouse = str(q.value(1));
    l.Group = str(q.value(2));
    l.Article = str(q.value(3));
    l.Quantity = optNum(q.value(4));
    l.Price = optNum(q.value(5));
    l.RefPrice = optNum(q.value(6));
    l.Account = str(q.value(7));
    l.Lot = str(q.value(8));
    l.Agent = str(q.value(9));
    return l;
}

// A line without a quantity counts as 0 in the stock plan, as with a row from InsertSelection that
// is posted for the first time.
TStockLine stockLine(const TIniStockLine& l) { return {l.Key(), l.Quantity.value_or(0), {}}; }

}  // namespace

namespace IniStockMsg {
QString AccessError(const QString& error)
{
    return QStringLiteral("Eroare de acces la datele stocurilor initiale!\n<%1>").arg(error);
}
QString ArticleMissing(const QString& group, const QString& code)
{
    return QStringLiteral("Articolul <") + group + "." + code + "> nu exista în catalog! " +
           "Apasati CTRL-ENTER pentru a introduce articolul în catalog!";
}
QString QuantityHint(const QString& name) { return "Specificati stocul initial pentru articolul " + name + "!"; }
QString PriceHint(const QString& name)
{
    return "Specificati pretul de achizitie la care se gaseste în stoc articolul " + name + "!";
}
}  // namespace IniStockMsg

TIniStockModel::TIniStockModel(TDatabase& db, const TSettings& settings) : m_db(db), m_settings(settings) {}

// Can be called at each opening, since a header already there keeps its date and text. A database
// error becomes a refusal here, while the other methods let it reach their caller.
TOutcome TIniStockModel::Open()
{
    try {
        // Inserted only when absent: a second workstation opening at the same moment waits
        // for the first one's row and then inserts nothing.
        m_db.Exec(R"(INSERT INTO "Doc_in" ("Contor", "Tip", "Explicatie") VALUES (?, ?, ?) ON CONFLICT DO NOTHING)",
                  {kHeader, IniStockMsg::HeaderKind, IniStockMsg::HeaderText});
    } catch (const EDatabaseError& e) {
        return TOutcome::Refused(IniStockMsg::AccessError(e.Message()));
    }
    return TOutcome::Success();
}

QDate TIniStockModel::HeaderDate() const
{
    return toDate(m_db.Scalar(R"(SELECT "Data" FROM "Doc_in" WHERE "Contor" = ?)", {kHeader}));
}

TOutcome TIniStockModel::SetHeaderDate(const QDate& date)
{
    // An invalid date is written as a typed null, which clears the stored one. The UPDATE creates
    // no row, so it relies on Open.
    m_db.Exec(R"(UPDATE "Doc_in" SET "Data" = ? WHERE "Contor" = ?)",
              {date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate)), kHeader});
    return TOutcome::Success();
}

std::vector<TIniStockLine> TIniStockModel::Lines(const QString& warehouse) const
{
    std::vector<TIniStockLine> lines;
    QSqlQuery q = m_db.Exec(QString(R"(SELECT %1 FROM "Item_in" WHERE "Cod_gestiune" = ? AND "Contor" < 0
                                       ORDER BY "Contor", "Contor_secundar")")
                                .arg(kColumns),
                            {warehouse});
    while (q.next()) lines.push_back(lineFrom(q));
    return lines;
}

std::optional<TIniStockLine> TIniStockModel::StoredLine(double contorSec) const
{
    QSqlQuery q = m_db.Exec(QString(R"(SELECT %1 FROM "Item_in" WHERE "Contor" = ? AND "Contor_secundar" = ?)").arg(kColumns),
                            {kHeader, contorSec});
    if (!q.next()) return std::nullopt;
    return lineFrom(q);
}

double TIniStockModel::NextLineNumber() const
{
    return m_db.Scalar(R"(SELECT COALESCE(MAX("Contor_secundar"), 0) + 1 FROM "Item_in" WHERE "Contor" = ?)", {kHeader})
        .toDouble();
}

TIniStockLine TIniStockModel::NewLine(const QString& warehouse) const
{
    TIniStockLine l;
    l.Warehouse = warehouse;
    return l;
}

TOutcome TIniStockModel::SetArticle(TIniStockLine& line, const QString& group, const QString& article) const
{
    // With either code still blank the catalog is not consulted and the account stays as it was,
    // so a half-typed line is accepted. An unknown article leaves the whole line unchanged.
    if (!group.isEmpty() && !article.isEmpty()) {
        const QVariantList row =
            m_db.FirstRow(R"(SELECT "Cont_marfa" FROM "Catalog" WHERE "Grupa" = ? AND "Cod" = ?)", {group, article});
        if (row.isEmpty()) return TOutcome::Refused(IniStockMsg::ArticleMissing(group, article), "Cod_articol");
        line.Account = str(row.value(0));
    }
    line.Group = group;
    line.Article = article;
    return TOutcome::Success();
}

void TIniStockModel::SetPrice(TIniStockLine& line, std::optional<double> price) const
{
    line.Price = price;
    const QDate date = HeaderDate();
    TRate rate;
    // Without a header date or a rate for it, only the price changes and RefPrice keeps its value.
    // Otherwise a price of 45 at a rate of 4.5 gives 10, and a removed price clears RefPrice.
    if (!date.isValid() || !FindRate(m_db, m_settings.RefCurrency, date, rate)) return;
    if (price && rate.Curs > 0)
        line.RefPrice = *price / rate.Curs;
    else
        line.RefPrice.reset();
}

// Applies only the stock side and the numbering; the caller writes the row, in the same
// transaction, or stock and lines would disagree. A storedContorSec of 0, or one no longer found,
// makes the line new. A quantity of 0 passes, as only a missing one is refused.
TOutcome TIniStockModel::PrepareLinePost(TIniStockLine& line, double storedContorSec)
{
    if (line.Group.trimmed().isEmpty() || line.Article.trimmed().isEmpty() || !line.Price || !line.Quantity)
        return TOutcome::Refused(IniStockMsg::FillAll);
    TTransaction tr(m_db);
    std::optional<TIniStockLine> stored;
    if (storedContorSec != 0) stored = StoredLine(storedContorSec);
    if (!stored) {
        LockForDrawing(m_db, kLineNumberLockKey);
        line.ContorSec = NextLineNumber();
    }
    // The stored line's own warehouse and values come off; the line as posted goes on.
    TStockService stock(m_db, m_settings);
    const TStockRule& rule = StockRule(TStockVariant::InitialStock);
    for (const TStockCall& call : PlanLinePost(rule, stored ? stockLine(*stored) : TStockLine{}, stockLine(line))) {
        const TStockOutcome o = stock.Apply(rule, call);
        if (!o.Ok()) return TOutcome{o.Refusal};
    }
    tr.Commit();
    return TOutcome::Success();
}

TOutcome TIniStockModel::PostLine(TIniStockLine& line)
{
    // Work goes on in a copy because PrepareLinePost may assign a number before a stock call is
    // refused; the caller's line changes only after the commit.
    TIniStockLine posted = line;
    TTransaction tr(m_db);
    // A line whose row has meanwhile been deleted is posted as new, under a fresh number.
    const bool stored = posted.ContorSec != 0 && StoredLine(posted.ContorSec).has_value();
    if (TOutcome o = PrepareLinePost(posted, stored ? posted.ContorSec : 0); !o) return o;
    QVariantList v{text(posted.Warehouse), text(posted.Group), text(posted.Article), num(posted.Quantity),
                   num(posted.Price),      num(posted.RefPrice), text(posted.Account), text(posted.Lot),
                   text(posted.Agent)};
    if (stored) {
        v << kHeader << posted.ContorSec;
        m_db.Exec(R"(UPDATE "Item_in" SET "Cod_gestiune" = ?, "Cod_grupa" = ?, "Cod_articol" = ?, "Cantitate" = ?,
                     "Pret_achizitie_lei" = ?, "Pret_echiv_USD" = ?, "Cont_marfa" = ?, "Lot" = ?, "Agent" = ?
                     WHERE "Contor" = ? AND "Contor_secundar" = ?)",
                  v);
    } else {
        // Prepended in reverse, so the header number ends up first and the line number second, as
        // the INSERT expects.
        v.prepend(posted.ContorSec);
        v.prepend(kHeader);
        m_db.Exec(QString(R"(INSERT INTO "Item_in" ("Contor", %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))").arg(kColumns), v);
    }
    tr.Commit();
    line = posted;
    return TOutcome::Success();
}

// Takes the quantity from the stored row, not from what is being edited, and leaves that row in
// place. A second call would therefore give the stock back again, so the row has to go in the same
// transaction. A line not found counts as done.
TOutcome TIniStockModel::GiveBackStock(double contorSec)
{
    const auto stored = StoredLine(contorSec);
    if (!stored) return TOutcome::Success();
    TTransaction tr(m_db);
    TStockService stock(m_db, m_settings);
    const TStockRule& rule = StockRule(TStockVariant::InitialStock);
    for (const TStockCall& call : PlanLineDelete(rule, stockLine(*stored))) {
        const TStockOutcome o = stock.Apply(rule, call);
        if (!o.Ok()) return TOutcome{o.Refusal};
    }
    tr.Commit();
    return TOutcome::Success();
}

TOutcome TIniStockModel::DeleteLine(double contorSec)
{
    if (contorSec == 0) return TOutcome::Success();
    TTransaction tr(m_db);
    // Must precede the DELETE, since GiveBackStock reads the row and would return nothing once it
    // is gone.
    if (TOutcome o = GiveBackStock(contorSec); !o) return o;
    m_db.Exec(R"(DELETE FROM "Item_in" WHERE "Contor" = ? AND "Contor_secundar" = ?)", {kHeader, contorSec});
    tr.Commit();
    return TOutcome::Success();
}

double TIniStockModel::InsertSelection(const QString& warehouse, const std::vector<std::pair<QString, QString>>& articles)
{
    if (articles.empty()) return 0;
    TTransaction tr(m_db);
    LockForDrawing(m_db, kLineNumberLockKey);
    const double first = NextLineNumber();
    double n = first;
    for (const auto& [group, article] : articles)
        m_db.Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol")
                     VALUES (?, ?, ?, ?, ?))",
                  {kHeader, n++, text(warehouse), text(group), text(article)});
    tr.Commit();
    return first;
}
