#pragma once
// The state and intents of the offer window, for both kinds of offer (`TOfferKind`), free
// of widgets: the current offer (a new one at every opening, carrying the texts before and
// after the list of the newest saved offer), its lines, the line being typed, the pickers
// (client; articles, one or several), the close rule. Lines are stored as they are posted;
// the header is saved with at least one line. Pickers, questions and printing are hooks.
#include "catalogs/article_catalog.h"
#include "commerce/offer_service.h"
#include "documents/document_editor_model.h"

#include <vector>

class TOfferEditorModel : public TDocumentEditorModel {
public:
    struct Hooks : TEditorDialogs {
        // Article picker starting at (group, code): the chosen articles in selection order.
        std::function<std::optional<std::vector<TArticleKey>>(const QString& group, const QString& code)> CatLookup;
        // Client picker starting at the code: the chosen code, or nothing.
        std::function<std::optional<QString>(const QString& current)> ClientLookup;
        // The printout of a saved offer.
        std::function<void(double contor)> Print;
        // Status line texts of a long run.
        std::function<void(const QString& text)> Status;
    };

    TOfferEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                      const TOfferKind& kind, Hooks hooks = {});

    const TOfferKind& Kind() const { return m_svc.Kind(); }
    TOfferService& Service() { return m_svc; }
    Hooks& GetHooks() { return m_hooks; }

    // Opening the window: the texts of the newest offer are remembered, then a new offer begins.
    TOutcome Open();

    bool HasDocument() const override { return m_header.has_value(); }
    double CurrentContor() const override { return m_header ? m_header->Contor : 0; }
    const TOfferHeader& Header() const { return *m_header; }
    QString ClientName() const { return m_header ? m_svc.ClientName(m_header->Client) : QString(); }
    TOutcome Load(double contor) override;
    // The texts a new offer starts with.
    const QString& RememberedHeader() const { return m_rememberedHeader; }
    const QString& RememberedFooter() const { return m_rememberedFooter; }

    // ---- header intents
    TOutcome SetDate(const QDate& d) { return changeHeader([&] { m_header->Data = d; }); }
    // A code missing from the client catalog is refused.
    TOutcome SetClient(const QString& code);
    TOutcome SetAttn(const QString& s) { return changeHeader([&] { m_header->Attn = s; }); }
    TOutcome SetFilledBy(const QString& init) { return changeHeader([&] { m_header->FilledBy = init; }); }
    TOutcome SetExpl(const QString& s) { return changeHeader([&] { m_header->Expl = s; }); }
    TOutcome SetHeaderText(const QString& s) { return changeHeader([&] { m_header->Header = s; }); }
    TOutcome SetFooterText(const QString& s) { return changeHeader([&] { m_header->Footer = s; }); }
    // Ctrl+Enter on the client: the picker, positioned on the typed code.
    TOutcome PickClient();

    // A new offer: its number drawn at once, dated today, by the logged-in user, with the
    // remembered texts.
    TOutcome NewDocument() override;
    TOutcome PostHeader() override;
    // A new offer: "Sterg documentul curent?", then its lines go and its number is given
    // back; a saved one is read again.
    TOutcome CancelHeader() override;
    TOutcome DeleteDocument() override;
    // A new offer is dropped silently while no offer is saved and it has no line; otherwise
    // the pending changes are saved, and a refusal keeps the window open.
    TOutcome CloseQuery() override;

    // ---- lines
    const std::vector<TOfferLine>& Lines() const { return m_lines; }
    int LineCount() const override { return int(m_lines.size()); }
    double LineContorSec(int row) const override { return m_lines[size_t(row)].ContorSec; }
    const TOfferLine& EditedLine() const { return m_line; }
    // Fields of the line table; `Price` and `Cant` take numbers or text read as a number.
    // A typed group and code of a catalog article fill the line as the picker does.
    TOutcome SetLineField(const QString& field, const QVariant& value) override;
    TOutcome PostLine() override;
    void CancelLine() override;
    // Ctrl+Enter on a line: the article picker at the line's article; one article fills the
    // line, which stays in edit; several are inserted as lines one after the other.
    TOutcome PickArticles();
    // Lines for catalog articles, each posted (the new line in edit takes the first).
    TOutcome InsertCatalogArticles(const std::vector<TArticleKey>& articles);

    TOutcome Totals() override { return TOutcome::Success(); }
    // The pending changes are saved first.
    TOutcome Print() override;

protected:
    TOutcome beginNewLine() override;
    TOutcome beginStoredLineEdit(int row) override;
    TOutcome deleteStoredLine(double contorSec) override;
    double editedContorSec() const override { return m_line.ContorSec; }
    const TEditorDialogs& dialogs() const override { return m_hooks; }
    void reloadLines() override;
    void clearDocument() override;
    TOutcome dropNewDocument() override;

private:
    void fillFromCatalog(const TArticle& article);
    TOutcome postLine(bool typed);
    void valueRule();
    void dropNew();

    TOfferService m_svc;
    Hooks m_hooks;
    std::optional<TOfferHeader> m_header;
    std::vector<TOfferLine> m_lines;
    TOfferLine m_line;
    QString m_rememberedHeader, m_rememberedFooter;
};
