/*
 * Turns field edits and picker choices into a consistent receipt line, and posts, totals, prints
 * and searches receipts. An edit enters through `SetLineField` or a picker, changes `m_line`, and
 * runs the price rules in one direction: currency price to lei price, then to VAT and the
 * reference price. `setArticle` is the shared way in for typed codes, barcodes and picks.
 * `PostLine` hands the line to the service and then brings `m_lines` and the current row up to
 * date. Totals, printing and searching post what is pending first, since they work from stored
 * lines or replace the current document.
 */
#include "documents/receipt_editor_model.h"

#include "controls/exchange_rates.h"
#include "documents/doc_taxes.h"
#include "documents/entry_values.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"

#include <algorithm>
#include <cmath>

namespace {
// Text of spaces alone counts as empty.
bool filled(const QString& s) { return !s.trimmed().isEmpty(); }

// VAT of a receipt line: on the lei price, by the kind when `VatOnlyOnInvoices` is on.
const DocPolicy& receiptTaxes()
{
    // Built once, on the first call, and shared by every line computed afterwards.
    static const DocPolicy p = [] {
        DocPolicy d;
        d.VatDependsOnType = true;
        d.HasExcise = false;
        return d;
    }();
    return p;
}

// "%.Nn" of the totals message: thousands separators and N decimals.
QString numberText(double v, int decimals)
{
    // With 2 decimals the picture is "#,##0.00"; with 0 it has no decimal point at all.
    return FormatFloat(decimals > 0 ? "#,##0." + QString(decimals, '0') : QStringLiteral("#,##0"), v);
}
}  // namespace

TReceiptEditorModel::TReceiptEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                                         Hooks hooks)
    : TDocumentEditorModelOf(db, settings, user, today,
                             {QStringLiteral("Doc_in"), QStringLiteral(R"("Contor" >= 1)"),
                              QStringLiteral("Documente de intrare"), QStringLiteral(R"(" "d.m.yy" - ")")},
                             std::move(hooks), &ReceiptHeader::RegDate, db, settings, user, today)
{
    // Gives the remembered line its quantity of 1 from the start; the base constructor could not
    // reach this class's override.
    forgetLine();
}

// ---------------------------------------------------------------- header

bool TReceiptEditorModel::lineTouched() const
{
    // Warehouse and agent are left out because `beginNewLine` fills them in itself, so a new line
    // holding only these counts as untouched. A typed quantity or price of 0 does count, since the
    // test is for a value being present.
    const ReceiptLine& l = m_line;
    return m_lineEditing && (!l.Group.trimmed().isEmpty() || !l.Article.trimmed().isEmpty() || l.Qty || l.LeiPrice ||
                             l.CurrencyPrice || !l.Barcode.trimmed().isEmpty());
}

TOutcome TReceiptEditorModel::SetSupplier(const QString& codeText)
{
    if (!m_header) return TOutcome::Refused({});
    const QString code = codeText.trimmed();
    // An empty code skips the lookup and clears the supplier. A refusal returns before the header
    // is changed or marked modified.
    if (!code.isEmpty() && !m_db.Scalar(R"(SELECT 1 FROM "Furn" WHERE "Cod_furnizor" = ?)", {code}).isValid())
        return TOutcome::Refused({}, "Furnizor");
    m_header->Supplier = code;
    m_headerModified = true;
    return TOutcome::Success();
}

// ---------------------------------------------------------------- lines

void TReceiptEditorModel::forgetLine()
{
    // The article held for the line is dropped together with the remembered values, so the next
    // line looks up its own.
    m_remembered = ReceiptLine{};
    m_remembered.Qty = 1;
    m_article.Forget();
}

TOutcome TReceiptEditorModel::beginStoredLineEdit(int row)
{
    TDocumentEditorModelOf::beginStoredLineEdit(row);
    // Copied after the base call and before any field is changed, so it is the line as the edit
    // began.
    m_remembered = m_line;
    return TOutcome::Success();
}

TOutcome TReceiptEditorModel::beginNewLine()
{
    TDocumentEditorModelOf::beginNewLine();
    // The warehouse carries over from the last line posted, so consecutive lines for one warehouse
    // need it typed once.
    m_line.Warehouse = m_lastWarehouse;
    m_line.Agent = m_user.Init;
    m_line.Serials = false;
    return TOutcome::Success();
}

const TArticle* TReceiptEditorModel::article()
{
    // The catalog is read only for a complete key; half a key gives no article, which callers must
    // expect as null.
    return m_article.Get(m_line.Group, m_line.Article, [this] {
        return filled(m_line.Group) && filled(m_line.Article) ? ReadArticle(m_db, {m_line.Group, m_line.Article})
                                                               : std::nullopt;
    });
}

std::optional<double> TReceiptEditorModel::rate(const QString& currency)
{
    if (currency.trimmed().isEmpty()) return std::nullopt;
    TRate r;
    // The rate is that of the document date, or of today while the document has no valid date. A
    // blank currency, a missing rate and a rate not above 0 all give nothing, so callers can
    // divide by the result.
    const QDate at = m_header && m_header->Date.isValid() ? m_header->Date : m_today;
    if (!FindRate(m_db, currency, at, r) || !(r.Curs > 0)) return std::nullopt;
    return r.Curs;
}

void TReceiptEditorModel::vatRule()
{
    // Missing price, quantity or VAT coefficient count as 0. The result overwrites `Vat`,
    // including a figure typed by hand, so this runs only when something it depends on has
    // changed.
    const TArticle* art = article();
    const LineTaxes t = ComputeLineTaxes(receiptTaxes(), m_settings, m_header ? m_header->Tip : QString(),
                                         m_line.LeiPrice.value_or(0), m_line.Qty.value_or(0),
                                         art ? art->Coef_TVA.value_or(0) : 0, 0);
    m_line.Vat = t.Vat;
}

void TReceiptEditorModel::leiPriceRule()
{
    vatRule();
    // The equivalent in the reference currency needs a positive rate; without one it stays
    // empty rather than keeping the figure of another price.
    const auto r = rate(m_settings.RefCurrency);
    // A lei price of 500 at a rate of 5 gives 100. An empty lei price also empties the equivalent.
    if (r && m_line.LeiPrice)
        m_line.RefPrice = *m_line.LeiPrice / *r;
    else
        m_line.RefPrice.reset();
}

void TReceiptEditorModel::currencyRule()
{
    // Only a typed currency price gives a lei price: an empty one keeps the lei price.
    if (!m_line.CurrencyPrice) return;
    // Without a usable rate the lei price already on the line stays. Otherwise, with 2 lei
    // decimals, 10.5 at a rate of 4.973 is 52.2165 and is stored as 52.22; VAT and the reference
    // price then follow from the rounded figure.
    const auto r = rate(m_line.Currency);
    if (!r) return;
    m_line.LeiPrice = RoundDecimals(*m_line.CurrencyPrice * *r, m_settings.LeiDecimals);
    leiPriceRule();
}

TOutcome TReceiptEditorModel::setArticle(const QString& group, const QString& code)
{
    // The new key has to be on the line before `article()` can look it up, so the old one is kept
    // here and put back when the catalog has no such article.
    const QString oldGroup = m_line.Group, oldCode = m_line.Article;
    m_line.Group = group;
    m_line.Article = code;
    // Half a key is accepted without a lookup, which lets the group be typed before the code;
    // accounts, currency and prices stay as they are until both are filled.
    if (!filled(group) || !filled(code)) return TOutcome::Success();
    const TArticle* art = article();
    if (!art) {
        m_line.Group = oldGroup;
        m_line.Article = oldCode;
        return TOutcome::Refused(ReceiptMsg::ArticleNotInCatalog(group, code), "Cod_articol");
    }
    m_line.VatAccount = art->Cont_TVA_Intrari;
    m_line.GoodsAccount = art->Cont_marfa;
    m_line.Currency = art->Moneda;
    // The article may bring another currency, so the lei price is worked out again. `vatRule`
    // still has to run after it: `currencyRule` returns early without a currency price or a rate,
    // and the VAT coefficient may have changed all the same.
    currencyRule();
    vatRule();
    return TOutcome::Success();
}

TOutcome TReceiptEditorModel::barcodeRule()
{
    if (!m_settings.BarcodesEnabled || m_line.Barcode.isEmpty()) return TOutcome::Success();
    const auto art = TArticleCatalog(m_db, m_settings).FindByBarcodeOrPrefix(m_line.Barcode);
    // An unknown barcode only warns: the barcode stays on the line, the article is untouched, and
    // the edit goes on.
    if (!art) {
        notify(ReceiptMsg::BarcodeMissing, mtWarning);
        return TOutcome::Success();
    }
    return setArticle(art->Grupa, art->Cod);
}

// Stores one field, chosen by its column name, and runs the rules that depend on it. Fields
// without dependants are simply stored; a name not listed here, or a call while no line is being
// edited, is refused without a message.
TOutcome TReceiptEditorModel::SetLineField(const QString& f, const QVariant& value)
{
    if (!m_lineEditing) return TOutcome::Refused({});
    auto textValue = [&] { return value.isNull() ? QString() : value.toString().trimmed(); };
    if (f == "Cod_gestiune") {
        m_line.Warehouse = textValue();
        return TOutcome::Success();
    }
    // The other half of the key comes from the line, so each of the two fields can be changed
    // alone.
    if (f == "Cod_grupa") return setArticle(textValue(), m_line.Article);
    if (f == "Cod_articol") return setArticle(m_line.Group, textValue());
    if (f == "Pret_achizitie_valuta") {
        m_line.CurrencyPrice = DocEntry::NumberFrom(value);
        currencyRule();
        return TOutcome::Success();
    }
    if (f == "Valuta") {
        m_line.Currency = textValue().toUpper();
        currencyRule();
        return TOutcome::Success();
    }
    if (f == "Pret_achizitie_lei") {
        m_line.LeiPrice = DocEntry::NumberFrom(value);
        leiPriceRule();
        return TOutcome::Success();
    }
    if (f == "Cantitate") {
        m_line.Qty = DocEntry::NumberFrom(value);
        vatRule();
        return TOutcome::Success();
    }
    if (f == "Cont_marfa" || f == "Cont_TVA_Intrari") {
        // The account is checked before it is stored, so a refused one leaves the old account in
        // place.
        if (auto o = CheckAccount(textValue()); !o) return TOutcome::Refused(o.Message(), f);
        (f == "Cont_marfa" ? m_line.GoodsAccount : m_line.VatAccount) = textValue();
        return TOutcome::Success();
    }
    if (f == "Cod_bare") {
        m_line.Barcode = textValue();
        return barcodeRule();
    }
    if (f == "Lot") {
        m_line.Lot = textValue();
        return TOutcome::Success();
    }
    if (f == "Agent") {
        m_line.Agent = textValue();
        return TOutcome::Success();
    }
    if (f == "Serii") {
        const QString t = textValue();
        // Takes a real boolean, or text where only "Da", in any case, means yes.
        m_line.Serials = value.typeId() == QMetaType::Bool ? value.toBool() : t.compare("Da", Qt::CaseInsensitive) == 0;
        return TOutcome::Success();
    }
    if (f == "Contor_Com") {
        const auto o = DocEntry::NumberFrom(value);
        // An order id of 0 is stored as no order, in line with `OrderText`, which shows nothing
        // for either.
        m_line.OrderContor = o && *o != 0 ? o : std::nullopt;
        return TOutcome::Success();
    }
    if (f == "TVA") {
        // A typed VAT stands until the price, the quantity or the article changes, when `vatRule`
        // computes it again.
        m_line.Vat = DocEntry::NumberFrom(value).value_or(0);
        return TOutcome::Success();
    }
    if (f == "Pret_echiv_USD") {
        m_line.RefPrice = DocEntry::NumberFrom(value);
        return TOutcome::Success();
    }
    return TOutcome::Refused({});
}

TOutcome TReceiptEditorModel::PostLine()
{
    // With no line in edit there is nothing to post, and success lets callers post without
    // checking first.
    if (!m_lineEditing) return TOutcome::Success();
    ReceiptLinePostResult r = m_svc.PostLine(m_line);
    // The service's notes are shown even when the line is refused, so this comes before the
    // outcome is tested.
    for (const QString& n : r.Notes) notify(n, mtWarning);
    if (!r.Outcome) return r.Outcome;
    m_lastWarehouse = r.Line.Warehouse;
    linePosted(r.Line);
    auto it = std::find_if(m_lines.begin(), m_lines.end(), [&](const ReceiptLine& l) { return l.ContorSec == m_line.ContorSec; });
    if (it != m_lines.end())
        *it = m_line;
    else
        it = m_lines.insert(std::upper_bound(m_lines.begin(), m_lines.end(), m_line,
                                             [](const ReceiptLine& a, const ReceiptLine& b) { return a.ContorSec < b.ContorSec; }),
                            m_line);
    m_currentRow = int(it - m_lines.begin());
    return TOutcome::Success();
}

TOutcome TReceiptEditorModel::PickWarehouse()
{
    if (!m_header || !m_hooks.GestLookup) return TOutcome::Refused({});
    if (auto o = editLineForPicker(); !o) return o;
    const auto code = m_hooks.GestLookup(m_line.Warehouse);
    if (!code) return TOutcome::Refused({});
    m_line.Warehouse = *code;
    return TOutcome::Success();
}

TOutcome TReceiptEditorModel::PickOrder()
{
    if (!m_header || !m_settings.OrdersEnabled || !m_hooks.SelectOrderLine) return TOutcome::Refused({});
    if (auto o = editLineForPicker(); !o) return o;
    const auto pick = m_hooks.SelectOrderLine(m_header->Supplier, m_line.Group, m_line.Article);
    if (!pick) return TOutcome::Refused({});
    // The article goes first because it can be refused; agent, order and quantity are then not
    // taken from the pick. The VAT is computed again below since the quantity changes after
    // `setArticle` has used the old one.
    if (auto o = setArticle(pick->Group, pick->Article); !o) return o;
    m_line.Agent = pick->Agent;
    m_line.OrderContor = pick->Order;
    m_line.Qty = pick->OpenQty;
    vatRule();
    return TOutcome::Success();
}

TOutcome TReceiptEditorModel::PickArticleByName()
{
    if (!m_header || !m_hooks.SearchByName) return TOutcome::Refused({});
    if (auto o = editLineForPicker(); !o) return o;
    // Only the article is set here: quantity and prices are not filled in as `pickedArticle` does.
    return takeChosen(m_hooks.SearchByName(), [this](const TArticleKey& k) { return setArticle(k.Group, k.Code); });
}

TOutcome TReceiptEditorModel::pickedArticle(const TArticleKey& k)
{
    if (auto o = setArticle(k.Group, k.Code); !o) return o;
    m_line.Qty = 1;
    // Replaces a lei price that `setArticle` may just have derived from a currency price; no
    // catalog price counts as 0. `leiPriceRule` then brings VAT and the reference price in line
    // with it.
    m_line.LeiPrice = article() ? article()->Pret_vinzare.value_or(0) : 0;
    leiPriceRule();
    return TOutcome::Success();
}

std::function<TOutcome(const TArticleKey&)> TReceiptEditorModel::selectionLine()
{
    // The warehouse of the line that was current when the picker opened.
    QString warehouse = m_lineEditing && filled(m_line.Warehouse) ? m_line.Warehouse : m_lastWarehouse;
    if (!m_lineEditing && m_currentRow >= 0 && m_currentRow < int(m_lines.size()))
        warehouse = m_lines[size_t(m_currentRow)].Warehouse;
    return [this, warehouse](const TArticleKey& k) {
        m_line.Warehouse = warehouse;
        return pickedArticle(k);
    };
}

QString TReceiptEditorModel::WarehouseName(const QString& code) const
{
    if (code.isEmpty()) return {};
    // A code not in the table gives an empty name, the same as an empty code.
    const QVariant v = m_db.Scalar(R"(SELECT "Denumire" FROM "Gest" WHERE "Cod" = ?)", {code});
    return v.isNull() ? QString() : v.toString();
}

QString TReceiptEditorModel::OrderText(const std::optional<double>& order) const
{
    if (!order || *order == 0) return {};
    const QVariantList r = m_db.FirstRow(R"(SELECT "Numar", "Data" FROM "Doc_Com" WHERE "Contor" = ?)", {*order});
    if (r.isEmpty()) return {};
    // The date may arrive as a date or as text; of text only the first ten characters are read, so
    // "2024-03-05T00:00:00" gives 5 March 2024.
    const QDate d = r[1].typeId() == QMetaType::QDate ? r[1].toDate() : QDate::fromString(r[1].toString().left(10), Qt::ISODate);
    return (r[0].isNull() ? QString() : FloatToStr(r[0].toDouble())) + "/" + (d.isValid() ? DateToStr(d) : QString());
}

// ---------------------------------------------------------------- commands

QString TReceiptEditorModel::TotalsText() const
{
    // `Vat` is already the amount for the whole line, so it is added without the quantity. Lines
    // of 2 x 10 with VAT 3.80 and 1 x 5 with VAT 0.95 give a value of 25, VAT 4.75 and a document
    // total of 29.75.
    double value = 0, vat = 0, currency = 0;
    for (const ReceiptLine& l : m_lines) {
        value += l.Qty.value_or(0) * l.LeiPrice.value_or(0);
        vat += l.Vat;
        currency += l.Qty.value_or(0) * l.CurrencyPrice.value_or(0);
    }
    const int lei = m_settings.LeiDecimals, cur = m_settings.CurrencyDecimals;
    return "Total: Valoare = " + numberText(value, lei) + "\rTVA = " + numberText(vat, 2) +
           "\rValoare in valuta = " + numberText(currency, cur) + "\rDocument = " + numberText(value + vat, lei);
}

TOutcome TReceiptEditorModel::Totals()
{
    if (!m_header) return TOutcome::Success();
    // The sums run over `m_lines`, which a line in edit joins only when posted.
    if (auto o = postEditedLine(); !o) return o;
    notify(TotalsText(), mtInformation);
    return TOutcome::Success();
}

TOutcome TReceiptEditorModel::Print() { return print(m_hooks.Print); }

TOutcome TReceiptEditorModel::PrintRetail() { return print(m_hooks.PrintRetail); }

TOutcome TReceiptEditorModel::print(const std::function<void(double, const QDate&)>& form)
{
    if (!m_header) return TOutcome::Success();
    // The header is posted first: its checks apply.
    if (auto o = postEditedLine(); !o) return o;
    // The form receives only the id and the registration date, so both line and header have to be
    // stored before it is called.
    if (auto o = PostHeader(); !o) return o;
    if (form) form(m_header->Contor, m_header->RegDate);
    return TOutcome::Success();
}

TOutcome TReceiptEditorModel::ShowSerials()
{
    if (!m_header) return TOutcome::Success();
    if (m_hooks.ShowSerials) m_hooks.ShowSerials(m_header->Contor);
    return TOutcome::Success();
}

TOutcome TReceiptEditorModel::SearchFirst()
{
    if (!m_hooks.AskSearchCriteria) return TOutcome::Refused({});
    // -1 lies below every receipt id, so the search starts from the first document. It is set
    // before the dialog, so cancelling also makes a later `SearchNext` start over.
    m_criteria.LastFound = -1;
    if (!m_hooks.AskSearchCriteria(m_criteria)) return TOutcome::Refused({});
    return search();
}

TOutcome TReceiptEditorModel::SearchNext() { return search(); }

TOutcome TReceiptEditorModel::search()
{
    // `Load` below replaces the current document, so pending changes are posted first; if they are
    // refused the search does not run.
    if (auto o = PostPending(); !o) return o;
    // Without an active period the years 1800 to 2500 serve as open ends.
    const QDate first = m_periodActive ? m_periodFirst : QDate(1800, 1, 1);
    const QDate last = m_periodActive ? m_periodLast : QDate(2500, 1, 1);
    TDocumentSearch s(m_db, TDocSide::Receipts, m_settings.LeiDecimals);
    const double after = m_criteria.LastFound;
    std::optional<double> found;
    std::optional<double> line;
    switch (m_criteria.Kind) {
    case skNumber: found = s.NextByNumber(after, m_criteria.Number, first, last); break;
    case skArticle: found = s.NextByArticle(after, m_criteria.Article, first, last); break;
    case skExplanation: found = s.NextByExplanation(after, m_criteria.Explanation, first, last); break;
    case skPrice: found = s.NextByPrice(after, m_criteria.Price, first, last); break;
    case skSerial:
        if (auto hit = s.NextBySerial(after, m_criteria.Serial, first, last)) {
            // A serial also tells which line holds it; the other kinds find only the document.
            found = hit->Contor;
            line = hit->ContorSec;
        }
        break;
    }
    // `LastFound` and the current document stay as they were, so searching again repeats from the
    // same place.
    if (!found) {
        beep();
        return TOutcome::Refused({});
    }
    // Set before loading, so that a document that cannot be loaded is passed over by the next
    // search.
    m_criteria.LastFound = *found;
    if (auto o = Load(*found); !o) return o;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const ReceiptLine& l = m_lines[size_t(i)];
        // Prices are compared after rounding both sides: with 2 lei decimals a stored 12.344
        // matches a search for 12.34. Searches by number or explanation match no line and leave
        // the current row as `Load` set it.
        const bool match =
            m_criteria.Kind == skArticle   ? l.Article.compare(m_criteria.Article, Qt::CaseInsensitive) == 0
            : m_criteria.Kind == skPrice   ? RoundDecimals(l.LeiPrice.value_or(0), m_settings.LeiDecimals) ==
                                               RoundDecimals(m_criteria.Price, m_settings.LeiDecimals)
            : m_criteria.Kind == skSerial ? line && l.ContorSec == *line
                                           : false;
        if (match) {
            m_currentRow = i;
            break;
        }
    }
    return TOutcome::Success();
}
