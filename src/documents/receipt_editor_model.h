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
#include "documents/document_editor_model.h"
#include "documents/document_search.h"
#include "documents/open_orders.h"
#include "documents/receipt_service.h"

// The receipt window's pickers, questions, printing and serial window (`TReceiptEditorModel::Hooks`).
struct TReceiptEditorHooks : TEditorDialogs {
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

class TReceiptEditorModel
    : public TDocumentEditorModelOf<TReceiptService, ReceiptHeader, ReceiptLine, TReceiptEditorHooks> {
public:
    TReceiptEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, Hooks hooks = {});

    // ---- header intents (no rights apply to receipts)
    TOutcome SetRegDate(const QDate& d) { return changeHeader([&] { m_header->RegDate = d; }); }
    TOutcome SetNumber(std::optional<double> n) { return changeHeader([&] { m_header->Number = n; }); }
    TOutcome SetDate(const QDate& d) { return changeHeader([&] { m_header->Date = d; }); }
    TOutcome SetType(const QString& tip) { return changeHeader([&] { m_header->Tip = tip.trimmed().toUpper(); }); }
    TOutcome SetExplanation(const QString& text) { return changeHeader([&] { m_header->Explicatie = text; }); }
    // A supplier missing from the catalog is refused.
    TOutcome SetSupplier(const QString& code);

    // ---- lines (stored lines of the current document, in line-number order)
    // The line as its edit began; empty (quantity 1) for a new line and after a post or cancel.
    const ReceiptLine& RememberedLine() const { return m_remembered; }
    // Field names of `Item_in`; a refusal leaves the field as it was.
    TOutcome SetLineField(const QString& field, const QVariant& value) override;
    TOutcome PostLine() override;
    // Ctrl+Enter on the warehouse, the order, the group or article (`PickArticle`: one
    // article takes quantity 1 and the catalog price); Ctrl+G.
    TOutcome PickWarehouse();
    TOutcome PickOrder();
    TOutcome PickArticleByName();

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
    // Ids 1 and above: the initial-stock header -1 never shows.
    bool ownDocument(double contor) const override { return contor >= 1; }
    // The line keeps no remembered values of an earlier edit.
    void forgetLine() override;
    TOutcome beginNewLine() override;
    TOutcome beginStoredLineEdit(int row) override;
    bool lineTouched() const override;
    // The chosen article with quantity 1 and the catalog price.
    TOutcome pickedArticle(const TArticleKey& article) override;
    // Each inserted line: the warehouse of the line current when the picker opened, then as
    // `pickedArticle`.
    std::function<TOutcome(const TArticleKey&)> selectionLine() override;

private:
    TOutcome print(const std::function<void(double, const QDate&)>& form);
    const TArticle* article();
    std::optional<double> rate(const QString& currency);
    TOutcome setArticle(const QString& group, const QString& code);
    void currencyRule();
    void leiPriceRule();
    void vatRule();
    TOutcome barcodeRule();
    TOutcome search();

    ReceiptLine m_remembered;
    TLineArticle<TArticle> m_article;

    TSearchCriteria m_criteria;
};
