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
#include "documents/editor_dialogs.h"
#include "catalogs/article_catalog.h"
#include "documents/document_search.h"
#include "documents/receipt_service.h"
#include "platform/core/messages.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

// An open order line chosen in the order picker.
struct TOrderPick {
    double Order = 0;
    QString Group, Article, Agent;
    double OpenQty = 0;
};

class TReceiptEditorModel {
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
        // The receipt note of a document (registration date for "din data").
        std::function<void(double contor, const QDate& regDate)> Print;
        std::function<void(double contor)> ShowSerials;
        // Status line texts of a long run.
        std::function<void(const QString& text)> Status;
    };

    TReceiptEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, Hooks hooks = {});

    TReceiptService& Service() { return m_svc; }
    Hooks& GetHooks() { return m_hooks; }
    const TSettings& Settings() const { return m_settings; }

    // ---- documents (ids 1 and above: the initial-stock header -1 never shows)
    // Goes to the newest document, or starts a new one when there is none.
    TOutcome Open();
    double LastDocument() const;
    enum TNavigate { First, Prior, Next, Last };
    double NeighbourDocument(double from, TNavigate how) const;

    bool HasDocument() const { return m_header.has_value(); }
    const ReceiptHeader& Header() const { return *m_header; }
    bool IsNewDocument() const { return m_isNew; }
    bool HeaderModified() const { return m_headerModified; }
    TOutcome Load(double contor);

    // ---- header intents
    TOutcome NewDocument();     // asks "Salvez documentul curent?" when the current one has changes
    TOutcome PostHeader();
    TOutcome CancelHeader();    // a new document: "Sterg documentul curent?" and its removal
    TOutcome DeleteDocument();  // "Sterg documentul curent?", then the removal
    TOutcome SetRegDate(const QDate& d);
    TOutcome SetNumber(std::optional<double> n);
    TOutcome SetDate(const QDate& d);
    TOutcome SetType(const QString& tip);
    TOutcome SetSupplier(const QString& code);
    TOutcome SetExplanation(const QString& text);

    // ---- lines (stored lines of the current document, in line-number order)
    const std::vector<ReceiptLine>& Lines() const { return m_lines; }
    bool LineEditing() const { return m_lineEditing; }
    bool EditedLineIsNew() const { return m_lineIsNew; }
    const ReceiptLine& EditedLine() const { return m_line; }
    // The line as its edit began; empty (quantity 1) for a new line and after a post or cancel.
    const ReceiptLine& RememberedLine() const { return m_remembered; }
    const QString& LastWarehouse() const { return m_lastWarehouse; }
    TOutcome BeginLineEdit(int row);
    TOutcome NewLine();
    // Field names of `Item_in`; a refusal leaves the field as it was.
    TOutcome SetLineField(const QString& field, const QVariant& value);
    TOutcome PostLine();
    void CancelLine();
    TOutcome DeleteLine(int row);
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
    TOutcome Totals();
    TOutcome Print();
    TOutcome ShowSerials();
    TOutcome SearchFirst();
    TOutcome SearchNext();
    const TSearchCriteria& Criteria() const { return m_criteria; }
    // Saves pending changes (closing, the refresh timer): the line, then the header.
    TOutcome PostPending();

    // ---- period view and caption
    QString Caption() const;
    bool PeriodActive() const { return m_periodActive; }
    QDate PeriodFirst() const { return m_periodFirst; }
    QDate PeriodLast() const { return m_periodLast; }
    void SetPeriod(const QDate& first, const QDate& last);
    void ShowAll();

private:
    int ask(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) { return m_hooks.AskUser(text, type, buttons); }
    void notify(const QString& text, TMsgDlgType type) { m_hooks.NotifyUser(text, type); }
    void beep() { m_hooks.BeepUser(); }
    void reloadLines();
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
    TDatabase& m_db;
    const TSettings& m_settings;
    TLoggedUser m_user;
    QDate m_today;
    Hooks m_hooks;

    std::optional<ReceiptHeader> m_header;
    bool m_isNew = false;
    bool m_headerModified = false;
    std::vector<ReceiptLine> m_lines;
    int m_currentRow = -1;

    ReceiptLine m_line;
    bool m_lineEditing = false;
    bool m_lineIsNew = false;
    ReceiptLine m_remembered;
    QString m_lastWarehouse;
    QDate m_lastRegDate;
    std::optional<TArticle> m_article;
    QString m_articleGroup, m_articleCode;
    bool m_articleRead = false;

    bool m_periodActive = false;
    QDate m_periodFirst, m_periodLast;
    TSearchCriteria m_criteria;
};
