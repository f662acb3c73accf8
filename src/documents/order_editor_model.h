#pragma once
// The state and rules of the purchase orders window ("Comenzi"), free of widgets: the
// current order and its pending header changes, the line being edited, the remembered date
// (today, then the date of the last saved order) and agent (the last edited line's), and
// the insertion of several articles chosen at once. What a line does to the order stock is
// decided by the order service from the stored line inside one transaction; the window shows
// what comes back. The article picker, questions and printing are hooks.
#include "documents/document_editor_model.h"
#include "documents/order_service.h"

// The orders window's picker, questions and printing (`TOrderEditorModel::Hooks`).
struct TOrderEditorHooks : TEditorDialogs {
    // Article picker starting at (group, code): the chosen articles in selection order.
    std::function<std::optional<std::vector<TArticleKey>>(const QString& group, const QString& code)> CatLookup;
    // The printout of one order.
    std::function<void(double contor)> Print;
    // Status line texts of a long run.
    std::function<void(const QString& text)> Status;
};

class TOrderEditorModel
    : public TDocumentEditorModelOf<TOrderService, OrderHeader, OrderLine, TOrderEditorHooks> {
public:
    TOrderEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, Hooks hooks = {});

    // The position of the current order among all orders (1-based) and their number.
    int Position() const;
    int DocumentCount() const;
    const QDate& RememberedDate() const { return m_lastRegDate; }

    // ---- header intents
    TOutcome SetDate(const QDate& d) { return changeHeader([&] { m_header->Date = d; }); }
    TOutcome SetNumber(std::optional<double> n) { return changeHeader([&] { m_header->Number = n; }); }
    TOutcome SetExplanation(const QString& text) { return changeHeader([&] { m_header->Explicatie = text; }); }
    // A supplier missing from the catalog is refused; the change is stored at once with the
    // order's rows of the order stock.
    TOutcome SetSupplier(const QString& code);

    // ---- lines
    const QString& RememberedAgent() const { return m_lastAgent; }
    // Fields of `Item_Com`: Cod_grupa, Cod_articol, Cantitate_solicitata, Cod_Agent.
    TOutcome SetLineField(const QString& field, const QVariant& value) override;
    TOutcome PostLine() override;

    // Computed fields of a line.
    QString ArticleName(const QString& group, const QString& code) const;
    QString ArticleUnit(const QString& group, const QString& code) const;
    QString AgentName(const QString& code) const;

    // ---- commands
    TOutcome Totals() override { return TOutcome::Success(); }
    // The current order's printout, its pending changes saved first.
    TOutcome Print() override;
    // A new order left without lines, when it is the only order on file, is dropped (its
    // id given back) after "Sterg documentul curent?"; otherwise pending changes are saved
    // and a refusal keeps the window open.
    TOutcome CloseQuery() override;

protected:
    // A new line takes the agent of the last posted line.
    TOutcome beginNewLine() override;
    // The chosen article's group and code.
    TOutcome pickedArticle(const TArticleKey& article) override;
    // Each inserted line: quantity 1, the agent of the line in edit (else the remembered one).
    std::function<TOutcome(const TArticleKey&)> selectionLine() override;

private:
    QString m_lastAgent;
};
