/*
 * Holds one offer in memory, with its stored lines and at most one line in edit, and exchanges
 * them with the tables through m_svc. Flags record what is pending: a new or changed header waits
 * for PostHeader, a line in edit for postLine, after which the lines are read again. Edited lines
 * are copies, so dropping one needs no undo. The last non-empty opening and closing texts are
 * remembered and start the next offer. Pickers, printing and status texts are reached through
 * hooks, each tested before use because it may be unset.
 */
#include "commerce/offer_editor_model.h"

#include "documents/doc_checks.h"
#include "documents/entry_values.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"

TOfferEditorModel::TOfferEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                                     const TOfferKind& kind, Hooks hooks)
    : TDocumentEditorModel(db, settings, std::move(user), today, TEditorDocuments{kind.HeaderTable, {}, kind.Caption, {}}),
      m_svc(db, kind),
      m_hooks(std::move(hooks))
{
}

// The texts of the last offer are read first, because NewDocument copies them into the new one.
// With no earlier offer they stay empty.
TOutcome TOfferEditorModel::Open()
{
    if (const double last = LastDocument(); last > 0) {
        if (const auto h = m_svc.ReadHeader(last)) {
            m_rememberedHeader = h->Header;
            m_rememberedFooter = h->Footer;
        }
    }
    return NewDocument();
}

// Discards a line in edit and unsaved header changes, so whatever must be kept has to be posted
// beforehand. If the offer is not found, header and lines end up empty and the refusal carries no
// text.
TOutcome TOfferEditorModel::Load(double contor)
{
    m_line = {};
    m_lineEditing = m_lineIsNew = false;
    m_header = m_svc.ReadHeader(contor);
    m_isNew = false;
    m_headerModified = false;
    reloadLines();
    return m_header ? TOutcome::Success() : TOutcome::Refused({});
}

void TOfferEditorModel::reloadLines() { m_lines = m_header ? m_svc.ReadLines(m_header->Contor) : std::vector<TOfferLine>{}; }

// ---------------------------------------------------------------- header

TOutcome TOfferEditorModel::SetClient(const QString& code)
{
    if (!HasDocument()) return TOutcome::Refused({});
    const QString c = code.trimmed();
    // Checked before the header is touched, so a refused code leaves the old client in place.
    if (auto o = m_svc.CheckClient(c); !o) return o;
    return changeHeader([&] { m_header->Client = c; });
}

// A picked code goes through SetClient and so meets the same check as a typed one. Closing the
// picker without a choice changes nothing.
TOutcome TOfferEditorModel::PickClient()
{
    if (!HasDocument() || !m_hooks.ClientLookup) return TOutcome::Refused({});
    const auto code = m_hooks.ClientLookup(m_header->Client);
    if (!code) return TOutcome::Refused({});
    return SetClient(*code);
}

// The current offer is saved and the number drawn before anything is replaced, so a refusal at
// either step leaves the current offer on hand.
TOutcome TOfferEditorModel::NewDocument()
{
    if (auto o = saveBeforeNew(); !o) return o;
    const TCounterDraw draw = m_svc.DrawNumber();
    if (!draw.Ok()) return TOutcome{draw.Refusal};
    CancelLine();
    TOfferHeader h;
    h.Contor = draw.Contor;
    h.Data = m_today;
    h.FilledBy = m_user.Init;
    h.Header = m_rememberedHeader;
    h.Footer = m_rememberedFooter;
    m_header = h;
    m_lines.clear();
    m_isNew = true;
    // An untouched new offer is marked by m_isNew alone.
    m_headerModified = false;
    return TOutcome::Success();
}

TOutcome TOfferEditorModel::PostHeader()
{
    if (!HasDocument()) return TOutcome::Success();
    // On failure the flags stay as they were, so the offer still counts as unsaved.
    if (auto o = m_svc.SaveHeader(*m_header); !o) {
        beep();
        return o;
    }
    m_isNew = false;
    m_headerModified = false;
    // An empty text does not displace the remembered one: after an offer with text A and then one
    // with none, the next offer starts with A again.
    if (!m_header->Header.isEmpty()) m_rememberedHeader = m_header->Header;
    if (!m_header->Footer.isEmpty()) m_rememberedFooter = m_header->Footer;
    return TOutcome::Success();
}

void TOfferEditorModel::clearDocument()
{
    m_header.reset();
    documentShown(false);
    m_lines.clear();
}

TOutcome TOfferEditorModel::dropNewDocument()
{
    dropNew();
    return TOutcome::Success();
}

// Needs a document. Lines may already be stored under the number of a new offer, so it is dropped
// from the tables as well as from memory. The last stored offer then takes its place.
void TOfferEditorModel::dropNew()
{
    CancelLine();
    m_svc.DropOffer(m_header->Contor);
    clearDocument();
    if (const double last = LastDocument(); last > 0) Load(last);
}

TOutcome TOfferEditorModel::CancelHeader()
{
    if (!HasDocument()) return TOutcome::Success();
    if (!m_isNew) {
        // Reading it again undoes unsaved header changes; lines already posted remain.
        Load(m_header->Contor);
        return TOutcome::Success();
    }
    // Choosing Cancel keeps the offer being entered.
    if (ask(DocMsg::ConfirmDelete, mtConfirmation, mbOKCancel) != mrOk) return TOutcome::Refused({});
    dropNew();
    return TOutcome::Success();
}

TOutcome TOfferEditorModel::DeleteDocument()
{
    if (!HasDocument()) return TOutcome::Success();
    // CancelHeader asks the same question, so a new offer is handled there and the user is asked
    // once.
    if (m_isNew) return CancelHeader();
    if (ask(DocMsg::ConfirmDelete, mtConfirmation, mbOKCancel) != mrOk) return TOutcome::Refused({});
    const double contor = m_header->Contor;
    CancelLine();
    m_svc.DropOffer(contor);
    // The following offer is preferred, then the preceding one. Of 5, 7 and 9, deleting 7 shows 9
    // and deleting 9 shows 7.
    double next = NeighbourDocument(contor, Next);
    if (next <= 0) next = NeighbourDocument(contor, Prior);
    if (next > 0) {
        Load(next);
    } else {
        clearDocument();
    }
    return TOutcome::Success();
}

// An empty new offer is dropped unasked only while no offer has ever been saved; otherwise the
// usual posting decides whether the window may close.
TOutcome TOfferEditorModel::CloseQuery()
{
    if (HasDocument() && m_isNew && m_lines.empty() && !m_svc.HasSavedOffers()) {
        dropNew();
        return TOutcome::Success();
    }
    return PostPending();
}

TOutcome TOfferEditorModel::Print()
{
    if (!HasDocument()) return TOutcome::Success();
    // The hook receives only the number, so what is still in memory has to reach the tables first.
    if (auto o = PostPending(); !o) return o;
    if (m_hooks.Print) m_hooks.Print(m_header->Contor);
    return TOutcome::Success();
}

// ---------------------------------------------------------------- lines

TOutcome TOfferEditorModel::beginNewLine()
{
    m_line = {};
    m_lineEditing = true;
    m_lineIsNew = true;
    // Editing a line puts the offer in edit: it is saved with its lines.
    if (!m_isNew) m_headerModified = true;
    return TOutcome::Success();
}

// The row must be a valid index into m_lines. The line is copied, so CancelLine leaves the stored
// one as it was.
TOutcome TOfferEditorModel::beginStoredLineEdit(int row)
{
    m_line = m_lines[size_t(row)];
    m_lineEditing = true;
    m_lineIsNew = false;
    if (!m_isNew) m_headerModified = true;
    return TOutcome::Success();
}

// Removes the line from the table only; m_lines keeps it until reloadLines runs.
TOutcome TOfferEditorModel::deleteStoredLine(double contorSec)
{
    m_svc.DeleteLine(m_header->Contor, contorSec);
    return TOutcome::Success();
}

void TOfferEditorModel::CancelLine()
{
    m_line = {};
    m_lineEditing = false;
    m_lineIsNew = false;
}

// A missing factor clears the value, while zero is a factor like any other: 3 at 2.5 gives 7.5, 0
// at 2.5 gives 0, and no price gives no value.
void TOfferEditorModel::valueRule()
{
    if (!Kind().Quantities) return;
    m_line.Val = (m_line.Cant && m_line.Price) ? std::optional<double>(*m_line.Cant * *m_line.Price) : std::nullopt;
}

TOutcome TOfferEditorModel::SetLineField(const QString& field, const QVariant& value)
{
    if (!m_lineEditing) return TOutcome::Refused({});
    if (field == "Price" || field == "Cant") {
        std::optional<double> n;
        const QString typed = value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
        // Null or blank input clears the number. Text that is not a number is refused before the
        // assignment, so the earlier value stays.
        if (value.isValid() && !value.isNull() && (value.typeId() != QMetaType::QString || !typed.isEmpty())) {
            n = DocEntry::NumberFrom(value);
            if (!n) {
                const QString label = field == "Price" ? (Kind().Quantities ? "Pret / UM" : "Pret") : "Cant";
                return TOutcome::Refused(QString(DbMsg::NotANumber).arg(typed, label), field);
            }
        }
        (field == "Price" ? m_line.Price : m_line.Cant) = n;
        valueRule();
        return TOutcome::Success();
    }
    const QString s = value.toString();
    if (field == "Group" || field == "Art") {
        QString& target = field == "Group" ? m_line.Group : m_line.Art;
        // Leaving the field unchanged must not read the catalog again, which would overwrite a
        // name or price the user has altered.
        if (target == s.trimmed()) return TOutcome::Success();
        target = s.trimmed();
        // A typed group and code of a catalog article fill the line as the picker does; a
        // code the catalog does not know leaves a free line for the user to describe.
        if (!m_line.Group.isEmpty() && !m_line.Art.isEmpty())
            if (const auto a = ReadArticle(m_db, {m_line.Group, m_line.Art})) fillFromCatalog(*a);
        return TOutcome::Success();
    }
    // Texts are kept as typed; only the currency is normalised, so " eur" becomes "EUR".
    if (field == "Name") m_line.Name = s;
    else if (field == "UM") m_line.UM = s;
    else if (field == "Descript") m_line.Descript = s;
    else if (field == "Currency") m_line.Currency = s.trimmed().toUpper();
    return TOutcome::Success();
}

// With typed set, a name and a price are required, though a price of 0 is enough. Articles
// inserted in bulk skip this test, so one without a price is still stored.
TOutcome TOfferEditorModel::postLine(bool typed)
{
    if (!m_lineEditing) return TOutcome::Success();
    if (typed && (m_line.Name.trimmed().isEmpty() || !m_line.Price)) {
        beep();
        return TOutcome::Refused(OfferMsg::LineRefused, m_line.Name.trimmed().isEmpty() ? "Name" : "Price");
    }
    // A failed save returns with the line still in edit, so nothing typed is lost.
    if (auto o = m_svc.SaveLine(*m_header, m_line).Outcome; !o) {
        beep();
        return o;
    }
    CancelLine();
    reloadLines();
    return TOutcome::Success();
}

TOutcome TOfferEditorModel::PostLine() { return postLine(true); }

// The catalog line replaces the whole line, so the stored line's number and the quantity are
// carried over. Without the number the link to the stored line would be lost. With a quantity of
// 10 and a new price of 2.5 the value becomes 25.
void TOfferEditorModel::fillFromCatalog(const TArticle& article)
{
    const double contorSec = m_line.ContorSec;
    const std::optional<double> qty = m_line.Cant;
    m_line = m_svc.CatalogLine(article, m_header->Client, m_settings);
    m_line.ContorSec = contorSec;
    m_line.Cant = qty;
    valueRule();
}

TOutcome TOfferEditorModel::PickArticles()
{
    if (!HasDocument() || !m_hooks.CatLookup) return TOutcome::Refused({});
    const auto chosen = m_hooks.CatLookup(m_lineEditing ? m_line.Group : QString(), m_lineEditing ? m_line.Art : QString());
    if (!chosen || chosen->empty()) return TOutcome::Refused({});
    // One article only fills the line and leaves it open for changes; several are stored straight
    // away.
    if (chosen->size() == 1) {
        const auto a = ReadArticle(m_db, chosen->front());
        if (!a) return TOutcome::Refused({});
        if (!m_lineEditing)
            if (auto o = NewLine(); !o) return o;
        fillFromCatalog(*a);
        return TOutcome::Success();
    }
    return InsertCatalogArticles(*chosen);
}

TOutcome TOfferEditorModel::InsertCatalogArticles(const std::vector<TArticleKey>& articles)
{
    if (!HasDocument()) return TOutcome::Refused({});
    // A stored line in edit is saved first; a new one takes the first article.
    if (m_lineEditing && !m_lineIsNew)
        if (auto o = PostLine(); !o) return o;
    if (m_hooks.Status) m_hooks.Status(OfferMsg::InsertingArticles);
    for (const TArticleKey& key : articles) {
        const auto a = ReadArticle(m_db, key);
        // A key the catalog does not return is skipped and the rest go on.
        if (!a) continue;
        if (!m_lineEditing)
            if (auto o = NewLine(); !o) return o;
        fillFromCatalog(*a);
        // Posting closes the line, so the next pass begins a new one. A refusal stops the loop,
        // and the articles before it stay stored.
        if (auto o = postLine(false); !o) return o;
    }
    if (m_hooks.Status) m_hooks.Status(OfferMsg::InsertedArticles);
    return TOutcome::Success();
}
