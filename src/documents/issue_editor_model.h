#pragma once
// The state and rules of one issue-document editor window, free of widgets: the current
// document and its pending header changes, the line being edited with the line as it was
// when the edit began, the last warehouse and registration date, the flag that silences
// the purchase-price stock check, the period view and the caption. The window turns the
// user's actions into the intents below and shows what comes back; pickers, dialogs,
// questions, printing and the transfer are reached through `Hooks`, so tests drive the
// model with plain functions.
//
// The same model serves the return editor with DocPolicy::Return(): issues and returns
// share `Doc_out`, and each editor sees only its own documents (OwnDocumentsFilter).
#include "catalogs/article_catalog.h"
#include "documents/document_editor_model.h"
#include "documents/document_search.h"
#include "documents/document_service.h"

#include <vector>

// What the stock picker is given and what it answers.
struct StockPickRequest {
    QString Warehouse, Group, Article, Lot, Agent;
    double PurchasePrice = -1;  // -1: empty
    double Qty = 0;
};
struct StockPick {
    QString Warehouse, Group, Article, Lot, Agent;
    double PurchasePrice = 0;
    double Qty = 0;
};

class TIssueEditorModel : public TDocumentEditorModel {
public:
    struct Hooks : TEditorDialogs {
        // Masked input of the unlock code: false when cancelled.
        std::function<bool(QString& code)> AskUnlockCode;
        // Masked input of a new unlock code, typed twice, and of the current one when one
        // is set (`hasCode`): false when cancelled.
        std::function<bool(bool hasCode, QString& current, QString& code, QString& repeated)> AskNewUnlockCode;
        std::function<std::optional<StockPick>(const StockPickRequest&)> SelectFromStock;
        std::function<std::optional<double>(const QString& warehouse, const QString& group, const QString& article,
                                            double current)>
            SelectPurchasePrice;
        // The discount dialog with the proposed percent: the percent entered, or nothing.
        std::function<std::optional<double>(double proposed)> AskDiscountPercent;
        // The client's discount-grid percent for an article group, when the grid has one.
        std::function<std::optional<double>(const QString& client, const QString& group)> GridDiscount;
        std::function<std::optional<QString>(const QString& current)> ClientLookup;
        // Returns and proformas: the warehouse picker and the article picker of the catalog
        // (the articles chosen, in the order selected; empty when cancelled).
        std::function<std::optional<QString>(const QString& current)> WarehouseLookup;
        std::function<std::vector<TArticleKey>(const QString& group, const QString& article)> ArticleLookup;
        std::function<void(double contor)> Print;
        std::function<void(double contor)> Transfer;
    };

    TIssueEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, Hooks hooks = {},
                      DocPolicy policy = DocPolicy::Issue());

    TDocumentService& Service() { return m_svc; }
    const DocPolicy& Policy() const { return m_svc.Policy(); }
    Hooks& GetHooks() { return m_hooks; }

    // ---- which documents this editor shows
    // SQL condition on the header table: issues have no line with a negative quantity,
    // returns no line with a positive one; a document without lines belongs to the editor
    // that made it (issues are made "CHI", returns without a kind).
    static QString OwnDocumentsFilter(const DocPolicy& policy);
    bool IsOwnDocument(double contor) const;
    // The newest own document (0 when none).
    double LastOwnDocument() const { return LastDocument(); }

    // ---- current document
    bool HasDocument() const override { return m_header.has_value(); }
    double CurrentContor() const override { return m_header ? m_header->Contor : 0; }
    const DocHeader& Header() const { return *m_header; }
    std::optional<double> PaidAmount() const;
    QString ClientName() const;
    bool DueAndPaidVisible() const;
    TOutcome Load(double contor) override;
    void Clear();

    // ---- header intents
    TOutcome NewDocument() override;     // asks "Salvez documentul curent?" when the current one has changes
    TOutcome PostHeader() override;
    TOutcome CancelHeader() override;    // a new document: "Sterg documentul curent?" and its removal
    TOutcome DeleteDocument() override;  // rights, "Sterg documentul curent?", removal
    TOutcome BeginHeaderEdit();  // the rights check before a change
    TOutcome SetRegDate(const QDate& d);
    TOutcome SetNumber(std::optional<double> n);
    TOutcome SetDate(const QDate& d);
    TOutcome SetDueDate(const QDate& d);
    TOutcome SetType(const QString& tip);
    TOutcome SetClient(const QString& code);
    TOutcome SetExplanation(const QString& text);
    TOutcome SetPaid(std::optional<double> amount);
    TOutcome LookupClient();

    // ---- lines (stored lines of the current document, in line-number order)
    const std::vector<DocLine>& Lines() const { return m_lines; }
    int LineCount() const override { return int(m_lines.size()); }
    double LineContorSec(int row) const override { return m_lines[size_t(row)].ContorSec; }
    const DocLine& EditedLine() const { return m_line; }
    const LineSnapshot& RememberedLine() const { return m_remembered; }
    bool PriceCheckSilenced() const { return m_silence; }
    // Field names of `Item_out`; a refusal leaves the field as it was.
    TOutcome SetLineField(const QString& field, const QVariant& value) override;
    TOutcome PostLine() override;
    void CancelLine() override;  // drops the pending changes: no stock moves
    TOutcome PickFromStock();
    TOutcome PickPurchasePrice();

    // ---- commands
    TOutcome Totals() override;
    TOutcome ApplyDiscount();
    TOutcome Print() override;
    TOutcome Transfer();
    // Closing the window: a new document without lines that nobody touched is dropped
    // silently (its id given back); a touched one asks "Salvez documentul curent?" (OK
    // saves it, Cancel drops it); otherwise the pending changes are saved. A refusal keeps
    // the window open.

    // ---- returns and proformas: lines from the catalog
    // The rate date of catalog prices: the chosen date while "Foloseste cursul valutar de
    // la aceasta data" is ticked, else the document date.
    void SetRateDate(bool useChosenDate, const QDate& chosen);
    bool UsesChosenRateDate() const { return m_useRateDate; }
    QDate ChosenRateDate() const { return m_rateDateChosen; }
    TOutcome SetAgent(const QString& agent);
    TOutcome PickWarehouse();
    // One article goes into the line being edited; several become new lines one after the
    // other: each is left in edit for the user to complete, and the next one comes up when
    // it is posted. Cancelling a line drops the rest of the selection.
    TOutcome PickArticles();
    int PendingArticles() const { return int(m_pendingArticles.size()); }

    // Sets the unlock code of blocked clients (administrators only): the current code
    // first when one is set, then the new one twice. Stored hashed.
    bool CanSetUnlockCode() const { return m_user.Level == 0 && Policy().ClientLocks; }
    TOutcome SetUnlockCode();

    // ---- search (criteria and last found document kept while the window is open)
    TSearchCriteria& Search() { return m_search; }
    // The next own document after the last one found that matches the criteria, registered
    // within the period shown (from 1.1.1800 to 1.1.2500 when none): pending changes are
    // saved and it becomes current. When nothing more is found: a beep, nothing changes.
    TOutcome SearchNext();
    // After an article or price search: the row in Lines() of the current document's
    // first line with that article or purchase price; -1 otherwise.
    int SearchLineRow() const;

    static QString BaseCaption(const DocPolicy& policy);

protected:
    const TEditorDialogs& dialogs() const override { return m_hooks; }
    double editedContorSec() const override { return m_line.ContorSec; }
    // A stored line comes up in edit, and a new line starts, once the rights allow a change.
    TOutcome beginStoredLineEdit(int row) override;
    TOutcome beginNewLine() override;
    TOutcome mayDeleteLine() override { return rightsToChange(); }
    TOutcome beginHeaderChange() override { return BeginHeaderEdit(); }
    TOutcome deleteStoredLine(double contorSec) override { return m_svc.DeleteLine(m_header->Contor, contorSec); }
    void reloadLines() override;
    void clearDocument() override { Clear(); }

private:
    // The per-agent rights on the current document; a refusal beeps.
    TOutcome rightsToChange();
    void applyArticleRules();
    void setSalePrice(double price);
    void computeTaxes();
    void computeCurrency();
    double salePriceFrom(double purchase) const;
    TOutcome unlockClient(const QString& code);
    TOutcome applyCatalogArticle();
    void applyMarkupPrice();
    bool lineTouched() const override;
    TOutcome dropNewDocument() override;
    TOutcome nextPendingArticle();
    const CatalogArticle* article();
    void forgetReads();

    TDocumentService m_svc;
    Hooks m_hooks;

    std::optional<DocHeader> m_header;
    bool m_numberFromKind = false;  // the number shown is the one the kind change proposed
    PaidInput m_paid;
    std::vector<DocLine> m_lines;

    DocLine m_line;
    LineSnapshot m_remembered;
    bool m_silence = false;
    // What the line being edited read once: its catalog article; and what the lines of the
    // current document read once: the rate of its date.
    TLineArticle<CatalogArticle> m_article;
    QDate m_rateDate;
    double m_rateContor = 0;
    std::optional<double> m_rate;

    bool m_useRateDate = false;
    QDate m_rateDateChosen;
    std::vector<TArticleKey> m_pendingArticles;

    TSearchCriteria m_search;
};
