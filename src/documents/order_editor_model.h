#pragma once
// The state and rules of the purchase orders window ("Comenzi"), free of widgets: the
// current order and its pending header changes, the line being edited, the remembered date
// (today, then the date of the last saved order) and agent (the last edited line's), and
// the insertion of several articles chosen at once. What a line does to the order stock is
// decided by the order service from the stored line inside one transaction; the window shows
// what comes back. The article picker, questions and printing are hooks.
#include "catalogs/article_catalog.h"
#include "documents/document_editor_model.h"
#include "documents/order_service.h"

#include <vector>

class TOrderEditorModel : public TDocumentEditorModel {
public:
    struct Hooks : TEditorDialogs {
        // Article picker starting at (group, code): the chosen articles in selection order.
        std::function<std::optional<std::vector<TArticleKey>>(const QString& group, const QString& code)> CatLookup;
        // The printout of one order.
        std::function<void(double contor)> Print;
        // Status line texts of a long run.
        std::function<void(const QString& text)> Status;
    };

    TOrderEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, Hooks hooks = {});

    TOrderService& Service() { return m_svc; }
    Hooks& GetHooks() { return m_hooks; }

    bool HasDocument() const override { return m_header.has_value(); }
    double CurrentContor() const override { return m_header ? m_header->Contor : 0; }
    const OrderHeader& Header() const { return *m_header; }
    TOutcome Load(double contor) override;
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
    TOutcome NewDocument() override;
    TOutcome PostHeader() override;
    TOutcome CancelHeader() override;
    TOutcome DeleteDocument() override;

    // ---- lines
    const std::vector<OrderLine>& Lines() const { return m_lines; }
    int LineCount() const override { return int(m_lines.size()); }
    double LineContorSec(int row) const override { return m_lines[size_t(row)].ContorSec; }
    const OrderLine& EditedLine() const { return m_line; }
    const QString& RememberedAgent() const { return m_lastAgent; }
    // Fields of `Item_Com`: Cod_grupa, Cod_articol, Cantitate_solicitata, Cod_Agent.
    TOutcome SetLineField(const QString& field, const QVariant& value) override;
    TOutcome PostLine() override;
    void CancelLine() override;
    // Ctrl+Enter on the group or article: one article fills the line, several are inserted.
    TOutcome PickArticle();
    // One posted line per article (quantity 1, the remembered agent), numbered on; the row
    // of the first one becomes current.
    TOutcome InsertSelection(const std::vector<TArticleKey>& articles);
    int CurrentRow() const { return m_currentRow; }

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
    TOutcome beginNewLine() override;
    TOutcome beginStoredLineEdit(int row) override;
    TOutcome deleteStoredLine(double contorSec) override { return m_svc.DeleteLine(m_header->Contor, contorSec); }
    double editedContorSec() const override { return m_line.ContorSec; }
    const TEditorDialogs& dialogs() const override { return m_hooks; }
    void reloadLines() override;

private:
    void clearDocument() override;
    TOutcome dropNewDocument() override;

    TOrderService m_svc;
    Hooks m_hooks;
    std::optional<OrderHeader> m_header;
    std::vector<OrderLine> m_lines;
    int m_currentRow = -1;
    OrderLine m_line;
    QString m_lastAgent;
};
