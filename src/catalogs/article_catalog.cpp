/*
 * Reads articles from `Catalog`, decides whether a change to an article or group may go ahead, and
 * carries out two updates: moving an article to another group and giving a whole group one sale
 * price. The checks return the first refusal they meet and write nothing. The two updates repeat
 * their checks inside their own transaction, so a caller may check early for the user's sake and
 * the rule still holds at the write. Reads of articles go through select, which turns rows into
 * TArticle values by column position. The picker's selection, at the end, lives in memory and
 * touches no table.
 */
#include "catalogs/article_catalog.h"

#include "controls/program_utils.h"
#include "catalogs/catalog_references.h"
#include "platform/core/formats.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {
// The order is a contract with articleOf, which reads by position. A column added here needs its
// line at the same place there, or the later fields shift by one.
const char* kArticleColumns =
    "\"Grupa\", \"Cod\", \"Denumire\", \"Descriere\", \"Unitate_masura\", \"Pret_vinzare\", \"Moneda\", "
    "\"Cont_marfa\", \"Cont_cheltuieli\", \"Cont_TVA_Intrari\", \"Cont_TVA_Iesiri\", \"Coef_TVA\", "
    "\"Cont_accize\", \"Coef_accize\", \"Cont_adaos\", \"Cont_venituri\", \"Stock_minim\", \"Cod_bare\"";

std::optional<double> optDouble(const QVariant& v)
{
    // NULL stays apart from 0: an article without a price must not look like one priced at zero.
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toDouble();
}

// The query must stand on a row and must have been built from kArticleColumns; i counts through
// that list.
TArticle articleOf(const QSqlQuery& q)
{
    TArticle a;
    int i = 0;
    a.Grupa = q.value(i++).toString();
    a.Cod = q.value(i++).toString();
    a.Denumire = q.value(i++).toString();
    a.Descriere = q.value(i++).toString();
    a.Unitate_masura = q.value(i++).toString();
    a.Pret_vinzare = optDouble(q.value(i++));
    a.Moneda = q.value(i++).toString();
    a.Cont_marfa = q.value(i++).toString();
    a.Cont_cheltuieli = q.value(i++).toString();
    a.Cont_TVA_Intrari = q.value(i++).toString();
    a.Cont_TVA_Iesiri = q.value(i++).toString();
    a.Coef_TVA = optDouble(q.value(i++));
    a.Cont_accize = q.value(i++).toString();
    a.Coef_accize = optDouble(q.value(i++));
    a.Cont_adaos = q.value(i++).toString();
    a.Cont_venituri = q.value(i++).toString();
    a.Stock_minim = optDouble(q.value(i++));
    a.Cod_bare = q.value(i++).toString();
    return a;
}

// A code made of spaces counts as missing.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }
}  // namespace

const QStringList& ArticleAccountFields()
{
    // CheckArticle uses the index of a bad account to name its field from this list, so the order
    // must match the array there.
    static const QStringList f = {"Cont_marfa",  "Cont_cheltuieli", "Cont_TVA_Intrari", "Cont_TVA_Iesiri",
                                  "Cont_accize", "Cont_adaos",      "Cont_venituri"};
    return f;
}

namespace CatalogMsg {
QString UnknownCurrency(const QString& currency)
{
    return "<" + currency + QString::fromUtf8("> nu exista în catalogul de valute!");
}
QString CodeExistsInGroup(const QString& code, const QString& group)
{
    // Passing both values in one arg call fills them in a single pass, so a code that itself
    // contains "%2" is not replaced again.
    return QString::fromUtf8("Codul \"%1\" exista deja în grupa \"%2\"!").arg(code, group);
}
QString PricesUpdated(const QString& group)
{
    return QString::fromUtf8("Preturile de vînzare pentru grupa \"") + group + "\" au fost actualizate cu succes!";
}
QString ConfirmGroupPrice(const QString& groupName, double value)
{
    return QString::fromUtf8("Toate preturile de vînzare din grupa \"%1\" vor deveni %2. Continuati?")
        .arg(groupName, FormatFloat("0.00", value));
}
}  // namespace CatalogMsg

TArticle TArticleCatalog::NewArticle(const QString& group) const
{
    // Fields not set here stay empty. Coef_TVA must stay set: the form reads it without testing
    // for a value.
    TArticle a;
    a.Grupa = group;
    a.Cont_marfa = m_settings.DefaultAccountGoods;
    a.Cont_cheltuieli = m_settings.DefaultAccountExpense;
    a.Cont_TVA_Intrari = m_settings.DefaultAccountVatIn;
    a.Cont_TVA_Iesiri = m_settings.DefaultAccountVatOut;
    a.Coef_TVA = m_settings.DefaultVatRate;
    a.Cont_venituri = m_settings.DefaultAccountIncome;
    a.Cont_adaos = m_settings.DefaultAccountMarkup;
    a.Cont_accize = m_settings.DefaultAccountExcise;
    return a;
}

TOutcome TArticleCatalog::CheckArticle(const TArticle& a) const
{
    if (blank(a.Cod))
        return TOutcome::Refused(CatalogMsg::CodeAndName, "Cod");
    if (blank(a.Denumire))
        return TOutcome::Refused(CatalogMsg::CodeAndName, "Denumire");
    // Same order as ArticleAccountFields. An empty account is accepted; a filled one must be a
    // valid dotted code, and a bad one at i = 2 is reported on "Cont_TVA_Intrari".
    const QString accounts[] = {a.Cont_marfa, a.Cont_cheltuieli, a.Cont_TVA_Intrari, a.Cont_TVA_Iesiri,
                                a.Cont_accize, a.Cont_adaos,     a.Cont_venituri};
    for (int i = 0; i < 7; ++i)
        if (!accounts[i].isEmpty() && !IsValidDottedCode(accounts[i]))
            return TOutcome::Refused(CatalogMsg::BadAccount, ArticleAccountFields()[i]);
    // An article may have no currency, and then no query is made.
    if (!a.Moneda.isEmpty() && !CurrencyExists(a.Moneda))
        return TOutcome::Refused(CatalogMsg::UnknownCurrency(a.Moneda), "Moneda");
    // In mark-up mode the field holds a percentage, which may be below zero. A missing price
    // passes in both modes.
    if (!m_settings.SalePriceFromMarkup && a.Pret_vinzare && *a.Pret_vinzare < 0)
        return TOutcome::Refused(CatalogMsg::NegativePrice, "Pret_vinzare");
    return TOutcome::Success();
}

TOutcome TArticleCatalog::CheckGroup(const QString& code) const
{
    if (blank(code))
        return TOutcome::Refused(CatalogMsg::GroupCodeEmpty, "Cod_grupa");
    return TOutcome::Success();
}

TOutcome TArticleCatalog::CheckArticleKeyChange(const TArticleKey& oldKey, const TArticleKey& newKey) const
{
    return CheckCatalogKeyChange(m_db, TCatalogKind::Article, {oldKey.Group, oldKey.Code}, {newKey.Group, newKey.Code});
}

TOutcome TArticleCatalog::CheckArticleDelete(const TArticleKey& key) const
{
    return CheckCatalogDelete(m_db, TCatalogKind::Article, {key.Group, key.Code});
}

TOutcome TArticleCatalog::CheckGroupKeyChange(const QString& oldCode, const QString& newCode) const
{
    return CheckCatalogKeyChange(m_db, TCatalogKind::Group, {oldCode}, {newCode});
}

TOutcome TArticleCatalog::CheckGroupDelete(const QString& code) const
{
    return CheckCatalogDelete(m_db, TCatalogKind::Group, {code});
}

TOutcome TArticleCatalog::CheckGroupChange(const TArticleKey& key) const
{
    // An empty table name means nothing refers to the article. Receipts and issues have messages
    // of their own; a reference from another table gets the general one that quotes the code.
    const QString table = FindCatalogReference(m_db, TCatalogKind::Article, {key.Group, key.Code});
    if (table.isEmpty())
        return TOutcome::Success();
    if (table.compare("Item_in", Qt::CaseInsensitive) == 0)
        return TOutcome::Refused(CatalogMsg::UsedInReceipts);
    if (table.compare("Item_out", Qt::CaseInsensitive) == 0)
        return TOutcome::Refused(CatalogMsg::UsedInIssues);
    return TOutcome::Refused(CodeInUseMessage(CatalogCodeText(TCatalogKind::Article, {key.Group, key.Code})));
}

TOutcome TArticleCatalog::ChangeGroup(const TArticleKey& key, const QString& newGroup) const
{
    // Opened before the checks, so they and the update belong to one transaction. The early
    // returns leave without Commit.
    TTransaction tr(m_db);
    if (TOutcome o = CheckGroupChange(key); !o)
        return o;
    if (!GroupExists(newGroup))
        return TOutcome::Refused(CatalogMsg::WrongCode);
    // Must come before the duplicate test, which would find the article itself in its own group
    // and refuse.
    if (newGroup == key.Group)
        return TOutcome::Success();
    // Codes are unique within a group, not across groups: "10" may move from "A" to "B" unless "B"
    // already has a "10".
    if (m_db.Exec("SELECT 1 FROM \"Catalog\" WHERE \"Grupa\" = ? AND \"Cod\" = ?", {newGroup, key.Code}).next())
        return TOutcome::Refused(CatalogMsg::CodeExistsInGroup(key.Code, newGroup));
    m_db.Exec("UPDATE \"Catalog\" SET \"Grupa\" = ? WHERE \"Cod\" = ? AND \"Grupa\" = ?", {newGroup, key.Code, key.Group});
    tr.Commit();
    return TOutcome::Success();
}

TOutcome TArticleCatalog::CheckPriceChange(const QString& group) const
{
    // A group that does not exist also counts as inactive, so one message covers the unknown, the
    // inactive and the empty group.
    if (!GroupActive(group) ||
        !m_db.Exec("SELECT 1 FROM \"Catalog\" WHERE \"Grupa\" = ? LIMIT 1", {group}).next())
        return TOutcome::Refused(CatalogMsg::InactiveGroupPrice);
    return TOutcome::Success();
}

TOutcome TArticleCatalog::SetGroupPrice(const QString& group, double value) const
{
    // Refused in mark-up mode too, unlike in CheckArticle.
    if (value < 0)
        return TOutcome::Refused(CatalogMsg::NegativePrice);
    TTransaction tr(m_db);
    if (TOutcome o = CheckPriceChange(group); !o)
        return o;
    m_db.Exec("UPDATE \"Catalog\" SET \"Pret_vinzare\" = ? WHERE \"Grupa\" = ?", {value, group});
    tr.Commit();
    return TOutcome::Success();
}

// The text in `where` goes into the SQL as it stands, so it must be fixed text with a ? for each
// value; the values belong in params. As the tail of the statement it may also carry ORDER BY and
// LIMIT.
std::vector<TArticle> TArticleCatalog::select(const QString& where, const QVariantList& params) const
{
    std::vector<TArticle> out;
    QSqlQuery q = m_db.Exec(QString("SELECT ") + kArticleColumns + " FROM \"Catalog\" WHERE " + where, params);
    while (q.next())
        out.push_back(articleOf(q));
    return out;
}

std::vector<TArticle> TArticleCatalog::SearchByName(const QString& text) const
{
    // Text and column are folded the same way, or case would matter. Wildcards in the text are
    // escaped, so "5%" looks for a real percent sign. An empty text gives "%%", which matches any
    // name that is not NULL.
    const QString pattern = "%" + TDatabase::LikeLiteral(CaseFoldText(text)) + "%";
    return select(m_db.CaseFoldExpr("\"Denumire\"") + " LIKE ?" + TDatabase::LikeEscapeClause() +
                      " ORDER BY \"Grupa\", \"Cod\"",
                  {pattern});
}

std::vector<TArticle> TArticleCatalog::FindByBarcode(const QString& barcode) const
{
    // Otherwise an empty barcode could match the articles stored with none.
    if (barcode.isEmpty())
        return {};
    return select("\"Cod_bare\" = ? ORDER BY \"Grupa\", \"Cod\"", {barcode});
}

std::optional<TArticle> TArticleCatalog::FindByBarcodeOrPrefix(const QString& typed) const
{
    // An empty prefix would become the pattern "%" and pick an arbitrary first article.
    if (typed.isEmpty()) return std::nullopt;
    // The exact match goes first: with "1234" in group A and "123" in group B, typing "123" gives
    // the article in B, though A sorts earlier.
    std::vector<TArticle> r = FindByBarcode(typed);
    if (r.empty())
        r = select("\"Cod_bare\" LIKE ?" + TDatabase::LikeEscapeClause() + " ORDER BY \"Grupa\", \"Cod\" LIMIT 1",
                   {TDatabase::LikeLiteral(typed) + "%"});
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::optional<TArticle> TArticleCatalog::Read(const TArticleKey& key) const
{
    std::vector<TArticle> r = select("\"Grupa\" = ? AND \"Cod\" = ?", {key.Group, key.Code});
    if (r.empty())
        return std::nullopt;
    return r.front();
}

bool TArticleCatalog::GroupExists(const QString& code) const
{
    return m_db.Exec("SELECT 1 FROM \"Grup\" WHERE \"Cod_grupa\" = ?", {code}).next();
}

bool TArticleCatalog::GroupActive(const QString& code) const
{
    QSqlQuery q = m_db.Exec("SELECT \"Target\" FROM \"Grup\" WHERE \"Cod_grupa\" = ?", {code});
    // A missing group and a NULL flag both answer false.
    return q.next() && q.value(0).toBool();
}

bool TArticleCatalog::CurrencyExists(const QString& code) const
{
    return m_db.Exec("SELECT 1 FROM \"Valuta\" WHERE \"Moneda\" = ?", {code}).next();
}

std::optional<TArticle> ReadArticle(TDatabase& db, const TArticleKey& key)
{
    // The catalog keeps a reference to the settings, so they need a named object that outlives it.
    // Read does not use them, so default ones will do.
    TSettings settings;
    return TArticleCatalog(db, settings).Read(key);
}

// ---------------------------------------------------------------------------------------
// Selection of the picker

bool TArticleSelection::IsSelected(const TArticleKey& key) const
{
    return std::find(m_order.begin(), m_order.end(), key) != m_order.end();
}

void TArticleSelection::SetSelected(const TArticleKey& key, bool on)
{
    // Selecting twice changes nothing, so the list has no duplicates and an article keeps its
    // first place. One removed and selected again goes to the end.
    auto it = std::find(m_order.begin(), m_order.end(), key);
    if (on && it == m_order.end())
        m_order.push_back(key);
    else if (!on && it != m_order.end())
        m_order.erase(it);
}

void TArticleSelection::Clear()
{
    // The distance may keep its old value, since RangeStep sets it to 0 when it starts a new
    // anchor.
    m_order.clear();
    m_anchorActive = false;
}

// m_anchorDistance is the signed number of steps from the anchor. From row 5, two steps down
// select 5, 6 and 7 and leave it at 2; a step up then deselects 7 and leaves it at 1.
void TArticleSelection::RangeStep(const TArticleKey& current, int distance,
                                  const std::function<std::optional<TArticleKey>(int)>& move)
{
    if (!m_anchorActive) {
        m_anchorActive = true;
        m_anchorDistance = 0;
        SetSelected(current, true);
    }
    // At the anchor itself both directions lead away; elsewhere a step leads away when its sign
    // matches the distance.
    const bool away = m_anchorDistance == 0 || (m_anchorDistance > 0) == (distance > 0);
    if (!away)
        SetSelected(current, false);  // moving back towards the anchor
    const std::optional<TArticleKey> reached = move(distance);
    // At the end of the list the step is undone: the article just deselected is selected again and
    // the distance stays.
    if (!reached) {
        if (!away)
            SetSelected(current, true);
        return;
    }
    m_anchorDistance += distance > 0 ? 1 : -1;
    if (away)
        SetSelected(*reached, true);
}

std::vector<TArticleKey> TArticleSelection::Result(const std::optional<TArticleKey>& current) const
{
    // A single selected article gives way to the cursor: with A selected and the cursor on B, the
    // result is B.
    if (m_order.size() >= 2)
        return m_order;
    if (current)
        return {*current};
    return {};
}
