/*
 * Holds the document shown in the issue or return editor, takes field edits one by one and hands
 * finished headers and lines to the document service, which does the storing. Header setters pass
 * through BeginHeaderEdit, which checks rights, and change only memory until PostHeader. A line is
 * edited in m_line, a copy, and reaches the service and m_lines in PostLine. Prices flow from
 * purchase or catalog price into setSalePrice, which also recomputes taxes and the currency
 * equivalent, so inputs must be set before it is called. Totals, discount, printing and transfer
 * first post what is being edited, since they work from stored rows.
 */
#include "documents/issue_editor_model.h"

#include "controls/exchange_rates.h"
#include "documents/client_lock.h"
#include "documents/entry_values.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"

#include <QDateTime>
#include <algorithm>

namespace {
// Text of spaces alone counts as blank, so such a code never starts a catalog or stock read.
bool filled(const QString& s) { return !s.trimmed().isEmpty(); }
}  // namespace

// The base class is built before m_svc, so the table name, filter and caption are read from
// `policy` before it is moved into the service. Keep any new use of `policy` ahead of that move.
TIssueEditorModel::TIssueEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                                     Hooks hooks, DocPolicy policy)
    : TDocumentEditorModel(db, settings, user, today,
                           {policy.HeaderTable, OwnDocumentsFilter(policy), BaseCaption(policy), R"(" " d.m.yy " - ")"}),
      m_svc(db, std::move(policy), settings, user, today),
      m_hooks(std::move(hooks))
{
}


// ---------------------------------------------------------------- own documents

QString TIssueEditorModel::OwnDocumentsFilter(const DocPolicy& policy)
{
    // The condition names the tables in full, so it works only in a query that reads the header
    // table under its own name, without an alias.
    const QString header = QuoteIdent(policy.HeaderTable);
    const QString lines = QuoteIdent(policy.LineTable);
    // A correlated scalar read per header row (one index range of its lines), so a
    // newest-first browse stops at the first rows on both engines, whatever the size.
    // A document without lines yet belongs to the editor that made it: the issue editor
    // gives its new documents the kind "CHI", the return editor none.
    const QString tip = header + R"(."Tip")";
    QString test;
    // Lines of 3 and 0 give MIN 0, which passes the first test; lines of -2 and -5 give MAX -2,
    // which passes the second. With no lines the subquery is NULL and the CASE decides: a blank
    // kind yields -1 and fails the first test, while 'CHI' yields 1 and fails the second.
    switch (policy.QuantitySign) {
    case TQuantitySign::NotNegative:
        test = QString(R"(COALESCE((SELECT MIN(%2."Cantitate") FROM %2 WHERE %2."Contor" = %1."Contor"),
                          CASE WHEN %3 THEN -1 ELSE 0 END) >= 0)")
                   .arg(header, lines, BlankCondition(tip));
        break;
    case TQuantitySign::Negative:
        test = QString(R"(COALESCE((SELECT MAX(%2."Cantitate") FROM %2 WHERE %2."Contor" = %1."Contor"),
                          CASE WHEN %3 = 'CHI' THEN 1 ELSE 0 END) <= 0)")
                   .arg(header, lines, tip);
        break;
    case TQuantitySign::Any:
        // An empty text means no restriction, and callers must then leave out the AND.
        return {};
    }
    return test;
}

// Applies the browse filter to a single id, so Load and SearchNext accept the same documents that
// the browse shows. An id that does not exist gives no row and therefore false.
bool TIssueEditorModel::IsOwnDocument(double contor) const
{
    const QString f = OwnDocumentsFilter(Policy());
    const QString header = QuoteIdent(Policy().HeaderTable);
    return m_svc.Database()
        .Scalar(QString(R"(SELECT 1 FROM %1 WHERE "Contor" = ?%2)").arg(header, f.isEmpty() ? "" : " AND " + f), {contor})
        .isValid();
}

// ---------------------------------------------------------------- current document

std::optional<double> TIssueEditorModel::PaidAmount() const
{
    // An empty field and a typed 0 are different: Typed tells them apart, and only the former
    // gives no value.
    if (!m_paid.Typed) return std::nullopt;
    return m_paid.Amount;
}

QString TIssueEditorModel::ClientName() const { return m_header ? m_svc.ClientName(m_header->Client) : QString(); }

bool TIssueEditorModel::DueAndPaidVisible() const
{
    return m_header && Policy().HasDocumentType && DocType::HasDueAndPaid(m_header->Tip);
}

// Both checks come before any member is changed, so a refusal leaves the document on screen as it
// was. The refusal carries no text. The lines are read last because reloadLines takes the id from
// the new m_header.
TOutcome TIssueEditorModel::Load(double contor)
{
    auto h = m_svc.ReadHeader(contor);
    if (!h || !IsOwnDocument(contor)) return TOutcome::Refused({});
    m_header = h;
    documentShown(false);
    m_numberFromKind = false;
    const auto paid = m_svc.HeaderPayment(contor);
    m_paid = PaidInput{paid.has_value(), paid.value_or(0), false};
    reloadLines();
    return TOutcome::Success();
}

void TIssueEditorModel::Clear()
{
    m_header.reset();
    documentShown(false);
    m_numberFromKind = false;
    m_lines.clear();
    m_paid = {};
}

void TIssueEditorModel::reloadLines() { m_lines = m_header ? m_svc.ReadLines(m_header->Contor) : std::vector<DocLine>{}; }

// ---------------------------------------------------------------- header

TOutcome TIssueEditorModel::NewDocument()
{
    // The document being left is saved first; if that is refused, no new one is created.
    if (auto o = saveBeforeNew(); !o) return o;
    NewDocResult r = m_svc.NewDocument(m_lastRegDate);
    // Notes are shown before the outcome is looked at, so the user gets them even when the
    // creation is refused.
    for (const QString& n : r.Notes) notify(n, mtWarning);
    if (!r.Outcome) return r.Outcome;
    m_header = r.Header;
    documentShown(true);
    m_numberFromKind = false;
    m_paid = {};
    m_lines.clear();
    return TOutcome::Success();
}

// Stores the header with its payment, then brings memory in line with what was stored. On a
// refusal the modified flags and typed values stay, so the user can correct them and post again.
TOutcome TIssueEditorModel::PostHeader()
{
    if (!m_header) return TOutcome::Success();
    // With 120 typed against a document value of 100 the user must confirm; anything but OK stops
    // before the write and points to the paid field. An amount equal to the total is not
    // questioned. The total comes from the service, not from m_lines.
    if (Policy().PaymentRule == TPaymentRule::AsEntered && m_paid.Typed) {
        const double total = m_svc.DocumentValue(m_header->Contor);
        if (m_paid.Amount > total &&
            ask(DocMsg::PaidAboveTotal(m_paid.Amount, total), mtConfirmation, mbOKCancel) != mrOk)
            return TOutcome::Refused({}, DocField::Paid);
    }
    if (auto o = m_svc.PostHeader(*m_header, m_paid, m_numberFromKind); !o) return o;
    // A kind change drew its number with the header: show the one stored.
    if (m_numberFromKind)
        if (const auto stored = m_svc.ReadHeader(m_header->Contor)) m_header->Number = stored->Number;
    // These flags are cleared only after the number has been read back above, as that step depends
    // on m_numberFromKind.
    m_isNew = false;
    m_headerModified = false;
    m_numberFromKind = false;
    m_paid.MarkedPaid = false;
    // The payment is read again because the service decides what is stored, which may differ from
    // the typed amount. The fresh PaidInput also drops the paid mark set by Totals.
    const auto paid = m_svc.HeaderPayment(m_header->Contor);
    m_paid = PaidInput{paid.has_value(), paid.value_or(0), false};
    // NewDocument passes this date on, so the following document starts from the last one posted.
    m_lastRegDate = m_header->RegDate;
    return TOutcome::Success();
}

// Drops the line edit first, together with any queued articles. A document not posted yet is then
// removed through confirmRemoval, while a stored one is read again, which discards the typed
// header values.
TOutcome TIssueEditorModel::CancelHeader()
{
    if (!m_header) return TOutcome::Success();
    CancelLine();
    if (m_isNew) return confirmRemoval([this] { return m_svc.CancelNewDocument(m_header->Contor); });
    return Load(m_header->Contor);
}

// Rights are judged by the agent now in the header, not by the agent of a line.
TOutcome TIssueEditorModel::rightsToChange()
{
    TOutcome o = CheckRights(Policy(), m_user, m_header->Agent);
    if (!o) beep();
    return o;
}

TOutcome TIssueEditorModel::DeleteDocument()
{
    if (!m_header) return TOutcome::Success();
    if (auto o = rightsToChange(); !o) return o;
    return confirmRemoval([this] {
        // Inside the callback, so the line edit ends only if confirmRemoval really runs the
        // removal.
        m_lineEditing = false;
        return m_svc.DeleteDocument(m_header->Contor);
    });
}

// The gate for header setters and for starting a line edit. A new document skips the rights check,
// because its own maker is still filling it in.
TOutcome TIssueEditorModel::BeginHeaderEdit()
{
    if (!m_header) return TOutcome::Refused({});
    if (m_isNew) return TOutcome::Success();
    return rightsToChange();
}

TOutcome TIssueEditorModel::SetRegDate(const QDate& d)
{
    return changeHeader([&] {
        m_header->RegDate = d;
        // The document date is filled only while it is empty. Typing 5 March as registration date
        // sets both; correcting that to 6 March later leaves the document date at 5 March.
        if (d.isValid() && !m_header->Date.isValid()) m_header->Date = d;
    });
}

TOutcome TIssueEditorModel::SetNumber(std::optional<double> n)
{
    return changeHeader([&] {
        m_header->Number = n;
        // A typed number overrides the one drawn for the kind, so PostHeader must neither treat it
        // as drawn nor replace it on screen.
        m_numberFromKind = false;
    });
}
TOutcome TIssueEditorModel::SetDate(const QDate& d) { return changeHeader([&] { m_header->Date = d; }); }
TOutcome TIssueEditorModel::SetDueDate(const QDate& d) { return changeHeader([&] { m_header->DueDate = d; }); }

// Changes the kind and what depends on it: number, due date and payment. The service is asked
// first, and a refusal leaves the header untouched. Text is trimmed and upper-cased, so " chi"
// equals "CHI" and retyping the current kind does nothing.
TOutcome TIssueEditorModel::SetType(const QString& tipText)
{
    if (auto o = BeginHeaderEdit(); !o) return o;
    const QString tip = tipText.trimmed().toUpper();
    if (tip == m_header->Tip) return TOutcome::Success();
    TypeChangeResult r = m_svc.SetType(*m_header, tip);
    for (const QString& n : r.Notes) notify(n, mtWarning);
    if (!r.Outcome) return r.Outcome;
    // Must run before Tip and DueDate are overwritten below, since it compares the old kind with
    // the new one and looks at the old due date.
    const TypeChangeActions a = DecideTypeChange(Policy(), m_header->Tip, tip, m_header->DueDate.isValid());
    m_header->Tip = tip;
    m_header->Number = r.Number;
    m_numberFromKind = r.NumberFromKind;
    m_header->DueDate = r.DueDate;
    // Only the amount in memory is emptied here; the header is marked modified so that a later
    // post carries the change.
    if (a.DeletePayment || a.ClearPaidAmount) m_paid = {};
    m_headerModified = true;
    return TOutcome::Success();
}

// Asks until the code fits, the user gives up or the service refuses for another reason. Only a
// refusal whose text equals LockMsg::WrongCode repeats the question, so that text acts as a signal
// between Unlock and this loop. The document's number (0 when empty) and date go along with the
// unlock.
TOutcome TIssueEditorModel::unlockClient(const QString& code)
{
    TClientLocks locks(m_svc.Database());
    if (!locks.HasUnlockCode()) return TOutcome::Refused(LockMsg::NoCode, DocField::Client);
    for (;;) {
        QString typed;
        if (!m_hooks.AskUnlockCode || !m_hooks.AskUnlockCode(typed)) return TOutcome::Refused({}, DocField::Client);
        TOutcome o = locks.Unlock(typed, m_user, QDateTime::currentDateTime(), m_header->Number.value_or(0),
                                  m_header->Date, code);
        if (o) return o;
        if (o.Message() != LockMsg::WrongCode) return TOutcome::Refused(o.Message(), DocField::Client);
        notify(LockMsg::WrongCode, mtError);
    }
}

TOutcome TIssueEditorModel::SetClient(const QString& codeText)
{
    if (auto o = BeginHeaderEdit(); !o) return o;
    const QString code = codeText.trimmed();
    // A blank code is accepted and empties the client without any catalog or lock check.
    if (!code.isEmpty()) {
        if (!m_svc.ClientExists(code))
            return TOutcome::Refused(DocMsg::ClientNotInCatalog(code), DocField::Client);
        // Typing the client already in the header does not ask for the unlock code again; only a
        // change to a locked client does. The header keeps its old client until the unlock
        // succeeds.
        if (Policy().ClientLocks && code != m_header->Client && TClientLocks(m_svc.Database()).IsLocked(code))
            if (auto o = unlockClient(code); !o) return o;
    }
    m_header->Client = code;
    m_headerModified = true;
    return TOutcome::Success();
}

TOutcome TIssueEditorModel::SetExplanation(const QString& text)
{
    return changeHeader([&] { m_header->Explicatie = text; });
}

TOutcome TIssueEditorModel::SetPaid(std::optional<double> amount)
{
    // An emptied field becomes "not typed" rather than 0. Typing also withdraws the paid mark that
    // Totals may have set.
    return changeHeader([&] { m_paid = PaidInput{amount.has_value(), amount.value_or(0), false}; });
}

TOutcome TIssueEditorModel::LookupClient()
{
    if (!m_header || !m_hooks.ClientLookup) return TOutcome::Refused({});
    auto code = m_hooks.ClientLookup(m_header->Client);
    if (!code) return TOutcome::Refused({});
    // The picked code takes the same path as a typed one, so the catalog and lock checks apply to
    // it as well.
    return SetClient(*code);
}

// ---------------------------------------------------------------- lines

TOutcome TIssueEditorModel::beginStoredLineEdit(int row)
{
    if (auto o = BeginHeaderEdit(); !o) return o;
    m_line = m_lines[size_t(row)];
    m_remembered = LineSnapshot{m_line.Key(), m_line.Qty.value_or(0)};
    forgetReads();
    m_lineEditing = true;
    m_lineIsNew = false;
    return TOutcome::Success();
}

// Starts an empty line that carries over the warehouse of the last posted line, so a run of lines
// from one warehouse needs it typed once.
TOutcome TIssueEditorModel::beginNewLine()
{
    if (auto o = BeginHeaderEdit(); !o) return o;
    m_line = DocLine{};
    m_line.Contor = m_header->Contor;
    m_line.Warehouse = m_lastWarehouse;
    // The remembered article, lot, group, price and quantity are cleared; the warehouse and
    // agent keep their values.
    m_remembered.Key.Article.clear();
    m_remembered.Key.Lot.clear();
    m_remembered.Key.Group.clear();
    m_remembered.Key.Price = 0;
    m_remembered.Qty = 0;
    forgetReads();
    m_lineEditing = true;
    m_lineIsNew = true;
    return TOutcome::Success();
}

// The grid discount applies only with the policy, the setting, the hook and a client all present,
// and when the grid has an entry for the client and article group. In all other cases the sale
// price starts equal to the purchase price.
double TIssueEditorModel::salePriceFrom(double purchase) const
{
    if (Policy().DiscountGridPrice && m_settings.DiscountFromGrid && m_hooks.GridDiscount && m_header &&
        !m_header->Client.isEmpty()) {
        if (auto d = m_hooks.GridDiscount(m_header->Client, m_line.Group)) return PriceWithGridDiscount(purchase, *d);
    }
    return purchase;
}

void TIssueEditorModel::forgetReads()
{
    // The rate stays for the lines of the same document and date (one read per document).
    m_article.Forget();
}

const CatalogArticle* TIssueEditorModel::article()
{
    return m_article.Get(m_line.Group, m_line.Article, [this] {
        return filled(m_line.Article) ? m_svc.Catalog(m_line.Group, m_line.Article) : std::nullopt;
    });
}

void TIssueEditorModel::computeTaxes()
{
    // A quantity of the wrong sign cannot be posted here, so the taxes keep their last values
    // instead of turning negative.
    if (m_line.Qty && *m_line.Qty < 0 && Policy().QuantitySign == TQuantitySign::NotNegative) return;
    const CatalogArticle* art = article();
    // An article missing from the catalog counts with coefficients of 0, and so do an empty price
    // and quantity.
    const LineTaxes t = ComputeLineTaxes(Policy(), m_settings, m_header ? m_header->Tip : QString(),
                                         m_line.SalePrice.value_or(0), m_line.Qty.value_or(0),
                                         art ? art->CoefVat : 0, art ? art->CoefExcise : 0);
    m_line.Vat = t.Vat;
    m_line.Excise = t.Excise;
}

// Uses the header's date, or today when it has none. A failed search is remembered too: the date
// and id are stored with an empty rate, so later lines do not query again. Without a rate the line
// keeps the currency price it had.
void TIssueEditorModel::computeCurrency()
{
    const QDate at = m_header && m_header->Date.isValid() ? m_header->Date : m_today;
    const double contor = m_header ? m_header->Contor : 0;
    if (at != m_rateDate || contor != m_rateContor) {
        TRate rate;
        m_rate = FindRate(m_svc.Database(), m_settings.RefCurrency, at, rate) ? std::optional<double>(rate.Curs)
                                                                              : std::nullopt;
        m_rateDate = at;
        m_rateContor = contor;
    }
    if (m_rate) m_line.CurrencyPrice = CurrencyEquivalent(m_line.SalePrice.value_or(0), *m_rate);
}

// The common way to set a sale price. PurchasePrice must already hold its new value, because the
// below-cost warning compares against it. The warning only informs; the price is taken either way.
void TIssueEditorModel::setSalePrice(double price)
{
    m_line.SalePrice = price;
    if (IsSaleBelowCost(m_settings.WarnSaleBelowCost, m_line.PurchasePrice.value_or(0), price))
        notify(DocMsg::SaleBelowCost, mtInformation);
    computeTaxes();
    computeCurrency();
}

void TIssueEditorModel::applyArticleRules()
{
    if (!filled(m_line.Warehouse) || !filled(m_line.Group) || !filled(m_line.Article)) return;
    m_silence = true;
    if (const CatalogArticle* art = article()) {
        for (int i = 0; i < 6; ++i) m_line.Accounts[i] = art->Accounts[i];
    }
    setSalePrice(salePriceFrom(m_line.PurchasePrice.value_or(0)));
    // A document still without a client takes the article code as its client when that code also
    // exists among the clients. A client already chosen is never replaced here.
    if (m_header && m_header->Client.isEmpty() && m_svc.ClientExists(m_line.Article)) {
        m_header->Client = m_line.Article;
        m_headerModified = true;
    }
}

// Fills the line from the catalog and does nothing until both group and article are given. On a
// refusal the caller must put back the old code if it wants to, as SetLineField does.
TOutcome TIssueEditorModel::applyCatalogArticle()
{
    if (!filled(m_line.Group) || !filled(m_line.Article)) return TOutcome::Success();
    const CatalogArticle* art = article();
    if (!art) return TOutcome::Refused(DocMsg::ArticleNotInCatalog(m_line.Group, m_line.Article), DocField::Article);
    if (Policy().HasAccounts)
        for (int i = 0; i < 6; ++i) m_line.Accounts[i] = art->Accounts[i];
    if (m_settings.SalePriceFromMarkup) return TOutcome::Success();  // the purchase price gives it
    // The catalog price is in the article's currency: lei (or no currency) at rate 1, a
    // foreign one at its rate of the rate date. Without any rate the price is left to the user.
    const QString currency = art->Currency.trimmed();
    std::optional<double> rate;
    if (currency.isEmpty() || currency.compare("LEI", Qt::CaseInsensitive) == 0) {
        rate = 1.0;
    } else {
        // The rate date is the one chosen with SetRateDate, else the document's date, else today.
        const QDate at = m_useRateDate && m_rateDateChosen.isValid()                 ? m_rateDateChosen
                         : m_header && m_header->Date.isValid() ? m_header->Date : m_today;
        TRate r;
        if (FindRate(m_svc.Database(), currency, at, r) && r.Curs > 0) rate = r.Curs;
    }
    // The article stays accepted without a rate, so this is a success with a warning and the sale
    // price is left alone.
    if (!rate) {
        notify(DocMsg::NoRateForCurrency(currency), mtWarning);
        return TOutcome::Success();
    }
    // A catalog price of 10 in a currency at 4.5 lei gives a sale price of 45 lei.
    setSalePrice(art->SalePrice * *rate);
    return TOutcome::Success();
}

// In mark-up mode the catalog's sale price figure serves as input to PriceFromMarkup together with
// the purchase price; it is not taken as the price itself.
void TIssueEditorModel::applyMarkupPrice()
{
    if (!m_settings.SalePriceFromMarkup || !m_line.PurchasePrice || !filled(m_line.Warehouse) ||
        !filled(m_line.Group) || !filled(m_line.Article))
        return;
    if (const CatalogArticle* art = article())
        setSalePrice(PriceFromMarkup(*m_line.PurchasePrice, art->SalePrice, m_settings.RoundToUnits));
}

// Takes effect when the next article is filled in; the line in edit is not repriced. The currency
// equivalent does not use this date, only the document's.
void TIssueEditorModel::SetRateDate(bool useChosenDate, const QDate& chosen)
{
    m_useRateDate = useChosenDate;
    m_rateDateChosen = chosen;
}

TOutcome TIssueEditorModel::SetAgent(const QString& agent)
{
    // The check runs against the old agent, so it must precede the assignment; later checks go by
    // the new one.
    if (auto o = BeginHeaderEdit(); !o) return o;
    m_header->Agent = agent.trimmed();
    m_headerModified = true;
    return TOutcome::Success();
}

TOutcome TIssueEditorModel::PickWarehouse()
{
    if (!m_header || !m_hooks.WarehouseLookup) return TOutcome::Refused({});
    if (!m_lineEditing) {
        if (auto o = NewLine(); !o) return o;
    }
    const auto code = m_hooks.WarehouseLookup(m_line.Warehouse);
    // If a line was opened just above, it stays in edit when the picker is cancelled.
    if (!code) return TOutcome::Refused({});
    return SetLineField("Cod_gestiune", *code);
}

TOutcome TIssueEditorModel::PickArticles()
{
    if (!m_header || !m_hooks.ArticleLookup) return TOutcome::Refused({});
    std::vector<TArticleKey> chosen = m_hooks.ArticleLookup(m_lineEditing ? m_line.Group : QString(),
                                                            m_lineEditing ? m_line.Article : QString());
    // Tested before a line is opened, so an empty choice leaves no blank line behind.
    if (chosen.empty()) return TOutcome::Refused({});
    if (!m_lineEditing) {
        if (auto o = NewLine(); !o) return o;
    }
    // Of three chosen articles A, B and C, A goes into the line in edit while B and C wait. Each
    // successful PostLine then brings up the next one.
    m_pendingArticles.assign(chosen.begin() + 1, chosen.end());
    m_line.Group = chosen.front().Group;
    m_line.Article = chosen.front().Code;
    return applyCatalogArticle();
}

TOutcome TIssueEditorModel::nextPendingArticle()
{
    if (m_pendingArticles.empty()) return TOutcome::Success();
    const TArticleKey next = m_pendingArticles.front();
    // Removed before the line is opened, so if that is refused, the next attempt goes on with the
    // following article.
    m_pendingArticles.erase(m_pendingArticles.begin());
    if (auto o = NewLine(); !o) return o;
    m_line.Group = next.Group;
    m_line.Article = next.Code;
    return applyCatalogArticle();
}

// The warehouse does not count, because beginNewLine fills it in unasked. A typed 0 does count,
// since the optional then holds a value.
bool TIssueEditorModel::lineTouched() const
{
    return m_lineEditing && (filled(m_line.Group) || filled(m_line.Article) || m_line.PurchasePrice ||
                             m_line.SalePrice || m_line.Qty);
}

// Takes one typed value into the line by column name, with its checks and the values that depend
// on it. A refusal names the field and keeps the former value, except that a quantity of the wrong
// sign is kept with a warning. Columns not handled here are refused without text.
TOutcome TIssueEditorModel::SetLineField(const QString& field, const QVariant& value)
{
    if (!m_lineEditing) return TOutcome::Refused({});
    const QString f = field;
    auto textValue = [&] { return value.isNull() ? QString() : value.toString().trimmed(); };
    if (f == "Cod_gestiune" || f == "Cod_grupa" || f == "Cod_articol") {
        QString& target = f == "Cod_gestiune" ? m_line.Warehouse : f == "Cod_grupa" ? m_line.Group : m_line.Article;
        const QString before = target;
        target = textValue();
        if (Policy().SalePriceSource == TSalePriceSource::Catalog) {
            if (f == "Cod_gestiune") return TOutcome::Success();
            if (auto o = applyCatalogArticle(); !o) {
                target = before;
                return TOutcome::Refused(o.Message(), f);
            }
            return TOutcome::Success();
        }
        // Lines from stock: an article code typed must be in the catalog (Ctrl+Enter picks one).
        if (f != "Cod_gestiune" && filled(m_line.Group) && filled(m_line.Article) && !article()) {
            // Copied before the restore: `target` refers to one of these members, so the message
            // would otherwise name the old code.
            const QString group = m_line.Group, code = m_line.Article;
            target = before;
            return TOutcome::Refused(DocMsg::ArticleNotInCatalog(group, code), f);
        }
        applyArticleRules();
        return TOutcome::Success();
    }
    if (f == "Pret_achizitie" && Policy().SalePriceSource == TSalePriceSource::Catalog) {
        // No stock check: the price only gives the sale price in mark-up mode.
        m_line.PurchasePrice = DocEntry::NumberFrom(value);
        applyMarkupPrice();
        return TOutcome::Success();
    }
    if (f == "Pret_achizitie") {
        const auto price = DocEntry::NumberFrom(value);
        if (price && filled(m_line.Warehouse) && filled(m_line.Group) && filled(m_line.Article)) {
            // The purchase price selects a stock row, so one must exist for the full key. The
            // check is skipped while m_silence is set, as during a pick.
            if (!m_silence && !m_svc.StockRowExists(m_line.Warehouse, m_line.Group, m_line.Article, *price))
                return TOutcome::Refused(DocMsg::NoStockAtPrice(m_line.Group, m_line.Article, *price, m_line.Warehouse),
                                         f);
            m_line.PurchasePrice = price;
            setSalePrice(salePriceFrom(*price));
            return TOutcome::Success();
        }
        // Reached when the price is empty or the key is incomplete: the value is stored unchecked
        // and gives no sale price.
        m_line.PurchasePrice = price;
        return TOutcome::Success();
    }
    if (f == "Pret_vinzare") {
        const auto price = DocEntry::NumberFrom(value);
        if (!price) {
            m_line.SalePrice.reset();
            // The taxes are recomputed for a price of 0.
            computeTaxes();
            return TOutcome::Success();
        }
        setSalePrice(*price);
        return TOutcome::Success();
    }
    if (f == "Cantitate") {
        m_line.Qty = DocEntry::NumberFrom(value);
        if (auto o = CheckQuantitySign(Policy(), m_line.Qty); !o) {
            notify(o.Message(), mtWarning);  // the value stays; the line cannot be posted so
            return TOutcome::Success();
        }
        computeTaxes();
        return TOutcome::Success();
    }
    // The position in this list is the index in Accounts, for the line as well as for the catalog
    // article, so the order must not change.
    static const char* const accounts[6] = {"Cont_marfa", "Cont_cheltuieli", "Cont_TVA_Iesiri",
                                            "Cont_accize", "Cont_adaos", "Cont_venituri"};
    for (int i = 0; i < 6; ++i)
        if (f == accounts[i]) {
            if (auto o = CheckAccount(textValue()); !o) return TOutcome::Refused(o.Message(), f);
            m_line.Accounts[i] = textValue();
            return TOutcome::Success();
        }
    if (f == "Lot") {
        m_line.Lot = textValue();
        return TOutcome::Success();
    }
    if (f == "Pret_vz_echiv_USD") {
        m_line.CurrencyPrice = DocEntry::NumberFrom(value).value_or(0);
        return TOutcome::Success();
    }
    // A typed tax or currency price lasts only until the next recalculation: changing the quantity
    // afterwards computes VAT and excise again.
    if (f == "TVA") {
        m_line.Vat = DocEntry::NumberFrom(value).value_or(0);
        return TOutcome::Success();
    }
    if (f == "Acciza") {
        m_line.Excise = DocEntry::NumberFrom(value).value_or(0);
        return TOutcome::Success();
    }
    return TOutcome::Refused({});  // read-only or unknown
}

// Stores the line and takes over the service's version of it, with the number it was given. On a
// refusal of the write the edit stays open with its values. The final result may instead be a
// refusal about the next queued article; the line itself is stored by then.
TOutcome TIssueEditorModel::PostLine()
{
    if (!m_lineEditing) return TOutcome::Success();
    LinePostResult r = m_svc.PostLine(m_line, m_header->Tip, article());
    if (!r.Outcome) return r.Outcome;
    m_lastWarehouse = r.Line.Warehouse;
    m_lineEditing = false;
    m_lineIsNew = false;
    m_line = r.Line;
    m_remembered = LineSnapshot{m_line.Key(), m_line.Qty.value_or(0)};
    // The stored line replaces its old self (or joins the end: new lines take the next number).
    auto it = std::find_if(m_lines.begin(), m_lines.end(), [&](const DocLine& l) { return l.ContorSec == m_line.ContorSec; });
    if (it != m_lines.end())
        *it = m_line;
    else
        m_lines.push_back(m_line);
    // The next article of a catalog selection comes up in edit.
    return nextPendingArticle();
}

void TIssueEditorModel::CancelLine()
{
    // Otherwise the next posted line would bring up articles from the abandoned selection.
    m_pendingArticles.clear();
    // Nothing of an edit is stored before it is posted, so a cancel never moves stock.
    m_lineEditing = false;
    m_lineIsNew = false;
}

TOutcome TIssueEditorModel::PickFromStock()
{
    if (!m_header || !m_hooks.SelectFromStock) return TOutcome::Refused({});
    if (!m_lineEditing) {
        if (auto o = NewLine(); !o) return o;
    }
    // A missing purchase price is passed as -1, so that it differs from a real price of 0.
    StockPickRequest req{m_line.Warehouse, m_line.Group, m_line.Article, m_line.Lot, m_line.Agent,
                         m_line.PurchasePrice.value_or(-1), 0};
    auto pick = m_hooks.SelectFromStock(req);
    if (!pick) return TOutcome::Refused({});
    m_silence = true;
    m_line.Warehouse = pick->Warehouse;
    m_line.Group = pick->Group;
    m_line.Article = pick->Article;
    applyArticleRules();
    // applyArticleRules has just priced the line from the former purchase price, so the picked
    // price is set and the sale price derived once more.
    m_line.PurchasePrice = pick->PurchasePrice;
    setSalePrice(salePriceFrom(pick->PurchasePrice));
    m_line.Lot = pick->Lot;
    m_silence = false;
    m_line.Agent = pick->Agent;
    m_line.Qty = pick->Qty;
    // The taxes above were worked out with the old quantity and must follow the picked one.
    computeTaxes();
    return TOutcome::Success();
}

TOutcome TIssueEditorModel::PickPurchasePrice()
{
    if (!m_header || !m_hooks.SelectPurchasePrice || !m_lineEditing) return TOutcome::Refused({});
    if (!filled(m_line.Warehouse) || !filled(m_line.Group) || !filled(m_line.Article)) return TOutcome::Refused({});
    auto price = m_hooks.SelectPurchasePrice(m_line.Warehouse, m_line.Group, m_line.Article,
                                             m_line.PurchasePrice.value_or(0));
    if (!price) return TOutcome::Refused({});
    // The price comes from a selection, so SetLineField is kept from asking for the stock row.
    // Unlike the stock picker, this one needs a line already in edit with its full key.
    m_silence = true;
    auto o = SetLineField("Pret_achizitie", *price);
    m_silence = false;
    return o;
}

// ---------------------------------------------------------------- commands

TOutcome TIssueEditorModel::dropNewDocument()
{
    if (auto o = m_svc.CancelNewDocument(m_header->Contor); !o) return o;
    clearDocument();
    return TOutcome::Success();
}

TOutcome TIssueEditorModel::Totals()
{
    if (!m_header) return TOutcome::Success();
    // Posted first, so the totals include the line being typed.
    if (auto o = postEditedLine(); !o) return o;
    const DocumentTotals t = m_svc.Totals(m_header->Contor);
    const bool askPaid = TotalsAskPaid(Policy(), m_header->Tip);
    if (!askPaid) {
        notify(TotalsText(t, false), mtInformation);
        return TOutcome::Success();
    }
    if (ask(TotalsText(t, true), mtConfirmation, mbYesNo) != mrYes) return TOutcome::Success();
    // Sets the paid amount to the whole document and marks it as paid, but only in memory;
    // PostHeader stores it. For a total of 119 this gives 119, which passes the above-total
    // question there.
    m_paid = PaidInput{true, t.Document, true};
    m_headerModified = true;
    return TOutcome::Success();
}

TOutcome TIssueEditorModel::ApplyDiscount()
{
    if (!m_header || m_lines.empty()) {
        beep();
        return TOutcome::Refused(DocMsg::DiscountNeedsLines);
    }
    if (auto o = PostPending(); !o) return o;
    if (!m_hooks.AskDiscountPercent) return TOutcome::Refused({});
    const auto percent = m_hooks.AskDiscountPercent(m_svc.ClientDiscount(m_header->Client));
    if (!percent) return TOutcome::Success();
    if (auto o = m_svc.ApplyDiscount(m_header->Contor, *percent, m_header->Tip, m_header->Date); !o) return o;
    // The service changes the stored lines, so the copies in memory are out of date.
    reloadLines();
    return TOutcome::Success();
}

TOutcome TIssueEditorModel::Print()
{
    if (!m_header) return TOutcome::Success();
    if (auto o = PostPending(); !o) return o;
    if (m_hooks.Print) m_hooks.Print(m_header->Contor);
    return TOutcome::Success();
}

TOutcome TIssueEditorModel::Transfer()
{
    if (!m_header) return TOutcome::Success();
    if (auto o = PostPending(); !o) return o;
    if (m_hooks.Transfer) {
        // Kept in a local because the id is needed again after the hook has run, and Load replaces
        // m_header.
        const double contor = m_header->Contor;
        m_hooks.Transfer(contor);
        Load(contor);  // a transfer changes the header and the lines
    }
    return TOutcome::Success();
}

TOutcome TIssueEditorModel::SetUnlockCode()
{
    if (!CanSetUnlockCode()) return TOutcome::Refused(LockMsg::AdminOnly);
    TClientLocks locks(m_svc.Database());
    const bool hasCode = locks.HasUnlockCode();
    QString current, code, repeated;
    if (!m_hooks.AskNewUnlockCode || !m_hooks.AskNewUnlockCode(hasCode, current, code, repeated))
        return TOutcome::Refused({});
    // The current code is asked for only when one exists; the first code can be set without it.
    if (hasCode && !locks.CodeMatches(current)) return TOutcome::Refused(LockMsg::WrongCode);
    if (code.isEmpty()) return TOutcome::Refused(LockMsg::EmptyCode);
    if (code != repeated) return TOutcome::Refused(LockMsg::CodesDiffer);
    locks.SetUnlockCode(code);
    return TOutcome::Success();
}

// ---------------------------------------------------------------- search

TOutcome TIssueEditorModel::SearchNext()
{
    // Issues and returns share their tables; the search walks the matches in id order and
    // passes over the other editor's documents.
    const TDocSide side = Policy().HeaderTable == "Doc_in"     ? TDocSide::Receipts
                          : Policy().HeaderTable == "Doc_prof" ? TDocSide::Proformas
                                                               : TDocSide::Issues;
    TDocumentSearch search(m_svc.Database(), side);
    // Without an active period these far bounds let through documents of practically any date.
    const QDate first = m_periodActive ? m_periodFirst : QDate(1800, 1, 1);
    const QDate last = m_periodActive ? m_periodLast : QDate(2500, 1, 1);
    double after = m_search.LastFound;
    for (;;) {
        std::optional<double> found;
        switch (m_search.Kind) {
        case skArticle: found = search.NextByArticle(after, m_search.Article, first, last); break;
        case skExplanation: found = search.NextByExplanation(after, m_search.Explanation, first, last); break;
        case skPrice: found = search.NextByPrice(after, m_search.Price, first, last); break;
        default: found = search.NextByNumber(after, m_search.Number, first, last); break;
        }
        if (!found) {
            beep();
            return TOutcome::Refused({});
        }
        // Moves on before the ownership test, so a document of the other editor is passed over and
        // not found again.
        after = *found;
        if (IsOwnDocument(after)) break;
    }
    if (auto o = PostPending(); !o) return o;
    // Set only after pending changes are posted. If that is refused, the position stays and
    // repeating the search finds the same document.
    m_search.LastFound = after;
    Load(after);
    return TOutcome::Success();
}

int TIssueEditorModel::SearchLineRow() const
{
    // Once the user has moved to another document, no row is offered.
    if (!m_header || m_header->Contor != m_search.LastFound) return -1;
    const int decimals = 2;  // as the price is typed in the criteria
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const DocLine& l = m_lines[i];
        if (m_search.Kind == skArticle && l.Article.compare(m_search.Article.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
        // Both sides are rounded, so a stored 12.344 matches a typed 12.34. The purchase price is
        // compared, not the sale price; searches by number or explanation give no row.
        if (m_search.Kind == skPrice && l.PurchasePrice &&
            RoundDecimals(*l.PurchasePrice, decimals) == RoundDecimals(m_search.Price, decimals))
            return int(i);
    }
    return -1;
}

// ---------------------------------------------------------------- period and caption

QString TIssueEditorModel::BaseCaption(const DocPolicy& policy)
{
    // The sign is tested first, so a return policy gets its own title even if it has no document
    // kind.
    if (policy.QuantitySign == TQuantitySign::Negative) return "Documente de retur";
    if (!policy.HasDocumentType) return "Date pentru facturi proforma";
    return "Documente de iesire";
}

