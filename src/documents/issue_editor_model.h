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
#include "documents/editor_dialogs.h"
#include "catalogs/article_catalog.h"
#include "documents/document_search.h"
#include "documents/document_service.h"
#include "platform/core/messages.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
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

class TIssueEditorModel {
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
    // returns no line with a positive one.
    static QString OwnDocumentsFilter(const DocPolicy& policy);
    bool IsOwnDocument(double contor) const;
    // The newest own document (0 when none).
    double LastOwnDocument() const;
    // Browsing the own documents (within the period when one is shown) in id order; 0 when none.
    enum TNavigate { First, Prior, Next, Last };
    double NeighbourDocument(double from, TNavigate how) const;

    // ---- current document
    bool HasDocument() const { return m_header.has_value(); }
    const DocHeader& Header() const { return *m_header; }
    bool IsNewDocument() const { return m_isNew; }
    bool HeaderModified() const { return m_headerModified; }
    std::optional<double> PaidAmount() const;
    QString ClientName() const;
    bool DueAndPaidVisible() const;
    TOutcome Load(double contor);
    void Clear();

    // ---- header intents
    TOutcome NewDocument();      // asks "Salvez documentul curent?" when the current one has changes
    TOutcome PostHeader();
    TOutcome CancelHeader();     // a new document: "Sterg documentul curent?" and its removal
    TOutcome DeleteDocument();   // rights, "Sterg documentul curent?", removal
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
    bool LineEditing() const { return m_lineEditing; }
    bool EditedLineIsNew() const { return m_lineIsNew; }
    const DocLine& EditedLine() const { return m_line; }
    const LineSnapshot& RememberedLine() const { return m_remembered; }
    const QString& LastWarehouse() const { return m_lastWarehouse; }
    bool PriceCheckSilenced() const { return m_silence; }
    TOutcome BeginLineEdit(int row);
    TOutcome NewLine();
    // Field names of `Item_out`; a refusal leaves the field as it was.
    TOutcome SetLineField(const QString& field, const QVariant& value);
    TOutcome PostLine();
    void CancelLine();  // drops the pending changes: no stock moves
    TOutcome DeleteLine(int row);
    TOutcome PickFromStock();
    TOutcome PickPurchasePrice();

    // ---- commands
    TOutcome Totals();
    TOutcome ApplyDiscount();
    TOutcome Print();
    TOutcome Transfer();
    // Saves pending changes (closing, the refresh timer): the line, then the header.
    TOutcome PostPending();
    // Closing the window: a new document without lines that nobody touched is dropped
    // silently (its id given back); a touched one asks "Salvez documentul curent?" (OK
    // saves it, Cancel drops it); otherwise the pending changes are saved. A refusal keeps
    // the window open.
    TOutcome CloseQuery();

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

    // ---- period view and caption
    QString Caption() const;
    bool PeriodActive() const { return m_periodActive; }
    QDate PeriodFirst() const { return m_periodFirst; }
    QDate PeriodLast() const { return m_periodLast; }
    void SetPeriod(const QDate& first, const QDate& last);
    void ShowAll();

    static QString BaseCaption(const DocPolicy& policy);

private:
    int ask(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) { return m_hooks.AskUser(text, type, buttons); }
    void notify(const QString& text, TMsgDlgType type) { m_hooks.NotifyUser(text, type); }
    void beep() { m_hooks.BeepUser(); }
    void reloadLines();
    void applyArticleRules();
    void setSalePrice(double price);
    void computeTaxes();
    void computeCurrency();
    double salePriceFrom(double purchase) const;
    TOutcome unlockClient(const QString& code);
    TOutcome applyCatalogArticle();
    void applyMarkupPrice();
    bool lineTouched() const;
    TOutcome nextPendingArticle();
    const CatalogArticle* article();
    void forgetReads();

    TDocumentService m_svc;
    const TSettings& m_settings;
    TLoggedUser m_user;
    QDate m_today;
    Hooks m_hooks;

    std::optional<DocHeader> m_header;
    bool m_isNew = false;
    bool m_headerModified = false;
    PaidInput m_paid;
    std::vector<DocLine> m_lines;

    DocLine m_line;
    bool m_lineEditing = false;
    bool m_lineIsNew = false;
    LineSnapshot m_remembered;
    QString m_lastWarehouse;
    QDate m_lastRegDate;
    bool m_silence = false;
    // What the line being edited read once: its catalog article; and what the lines of the
    // current document read once: the rate of its date.
    std::optional<CatalogArticle> m_article;
    QString m_articleGroup, m_articleCode;
    bool m_articleRead = false;
    QDate m_rateDate;
    double m_rateContor = 0;
    std::optional<double> m_rate;

    bool m_useRateDate = false;
    QDate m_rateDateChosen;
    std::vector<TArticleKey> m_pendingArticles;

    bool m_periodActive = false;
    QDate m_periodFirst, m_periodLast;
    TSearchCriteria m_search;
};
