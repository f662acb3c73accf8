#pragma once
// The state and rules of the receipt editor window, free of widgets: the current receipt
// and its pending header changes, the line being edited with the line as it was when the
// edit began, the last warehouse and registration date, the period view, the search and
// the caption. The window turns the user's actions into the intents below and shows what
// comes back; pickers, questions, printing and the serial window are reached through
// `Hooks`, so tests drive the model with plain functions.
//
// What a line does to the stock, the orders and the serial rows is decided by the receipt
// service from the stored line inside one transaction; the remembered line belongs to one
// edit and is cleared at every post, cancel and new line, so nothing of an earlier edit
// reaches a later line (lines inserted from the catalog picker included).
#include "catalogs/article_catalog.h"
#include "documents/document_editor_model.h"
#include "documents/document_search.h"
#include "documents/open_orders.h"
#include "documents/receipt_service.h"

#include <vector>

class TReceiptEditorModel : public TDocumentEditorModel {
public:
    struct Hooks : TEditorDialogs {
        // Warehouse picker starting at the code: the chosen code, or nothing.
        std::function<std::optional<QString>(const QString& current)> GestLookup;
        // Article picker starting at (group, code): the chosen articles in selection order.
        std::function<std::optional<std::vector<TArticleKey>>(const QString& group, const QString& code)> CatLookup;
        // Search of articles by name.
        std::function<std::optional<std::vector<TArticleKey>>()> SearchByName;
        // Open order lines of the supplier, starting at (group, article).
        std::function<std::optional<TOrderPick>(const QString& supplier, const QString& group, const QString& article)>
            SelectOrderLine;
        // The search criteria dialog: false when cancelled.
        std::function<bool(TSearchCriteria& criteria)> AskSearchCriteria;
        // The receipt note of a document (registration date for "din data"), and the retail
        // receipt note.
        std::function<void(double contor, const QDate& regDate)> Print;
        std::function<void(double contor, const QDate& regDate)> PrintRetail;
        std::function<void(double contor)> ShowSerials;
        // Status line texts of a long run.
        std::function<void(const QString& text)> Status;
    };

    TReceiptEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, Hooks hooks = {});

    TReceiptService& Service() { return m_svc; }
    Hooks& GetHooks() { return m_hooks; }

    // ---- documents (ids 1 and above: the initial-stock header -1 never shows)
    bool HasDocument() const override { return m_header.has_value(); }
    double CurrentContor() const override { return m_header ? m_header->Contor : 0; }
    const ReceiptHeader& Header() const { return *m_header; }
    TOutcome Load(double contor) override;

    // ---- header intents (no rights apply to receipts)
    TOutcome SetRegDate(const QDate& d) { return changeHeader([&] { m_header->RegDate = d; }); }
    TOutcome SetNumber(std::optional<double> n) { return changeHeader([&] { m_header->Number = n; }); }
    TOutcome SetDate(const QDate& d) { return changeHeader([&] { m_header->Date = d; }); }
    TOutcome SetType(const QString& tip) { return changeHeader([&] { m_header->Tip = tip.trimmed().toUpper(); }); }
    TOutcome SetExplanation(const QString& text) { return changeHeader([&] { m_header->Explicatie = text; }); }
    // A supplier missing from the catalog is refused.
    TOutcome SetSupplier(const QString& code);
    TOutcome NewDocument() override;
    TOutcome PostHeader() override;
    TOutcome CancelHeader() override;
    TOutcome DeleteDocument() override;  // "Sterg documentul curent?", then the removal

    // ---- lines (stored lines of the current document, in line-number order)
    const std::vector<ReceiptLine>& Lines() const { return m_lines; }
    int LineCount() const override { return int(m_lines.size()); }
    double LineContorSec(int row) const override { return m_lines[size_t(row)].ContorSec; }
    const ReceiptLine& EditedLine() const { return m_line; }
    // The line as its edit began; empty (quantity 1) for a new line and after a post or cancel.
    const ReceiptLine& RememberedLine() const { return m_remembered; }
    // Field names of `Item_in`; a refusal leaves the field as it was.
    TOutcome SetLineField(const QString& field, const QVariant& value) override;
    TOutcome PostLine() override;
    void CancelLine() override;
    // Ctrl+Enter on the warehouse, the order, the group or article; Ctrl+G.
    TOutcome PickWarehouse();
    TOutcome PickOrder();
    TOutcome PickArticle();
    TOutcome PickArticleByName();
    // One line per article, numbered on, each posted with quantity 1 and the catalog price;
    // the current new line is used for the first. The row of the first one becomes current.
    TOutcome InsertSelection(const std::vector<TArticleKey>& articles);
    int CurrentRow() const { return m_currentRow; }

    // Computed fields of a line.
    QString WarehouseName(const QString& code) const;
    QString OrderText(const std::optional<double>& order) const;

    // ---- commands
    QString TotalsText() const;
    TOutcome Totals() override;
    // The receipt note, or the retail receipt note, of the current document, its header
    // posted first.
    TOutcome Print() override;
    TOutcome PrintRetail();
    TOutcome ShowSerials();
    TOutcome SearchFirst();
    TOutcome SearchNext();
    const TSearchCriteria& Criteria() const { return m_criteria; }

protected:
    // The line keeps no remembered values of an earlier edit (forgetLine).
    TOutcome beginNewLine() override;
    TOutcome beginStoredLineEdit(int row) override;
    TOutcome deleteStoredLine(double contorSec) override { return m_svc.DeleteLine(m_header->Contor, contorSec); }
    double editedContorSec() const override { return m_line.ContorSec; }
    const TEditorDialogs& dialogs() const override { return m_hooks; }
    void reloadLines() override;
    void clearDocument() override;
    bool lineTouched() const override;
    TOutcome dropNewDocument() override;

private:
    TOutcome print(const std::function<void(double, const QDate&)>& form);
    void forgetLine();
    const TArticle* article();
    std::optional<double> rate(const QString& currency);
    TOutcome setArticle(const QString& group, const QString& code);
    void currencyRule();
    void leiPriceRule();
    void vatRule();
    TOutcome barcodeRule();
    TOutcome search();

    TReceiptService m_svc;
    Hooks m_hooks;

    std::optional<ReceiptHeader> m_header;
    std::vector<ReceiptLine> m_lines;
    int m_currentRow = -1;

    ReceiptLine m_line;
    ReceiptLine m_remembered;
    TLineArticle<TArticle> m_article;

    TSearchCriteria m_criteria;
};
