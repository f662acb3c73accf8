#pragma once
// The issue documents window (`TDocOutForm`, "Documente de iesire"): a header panel over
// the lines of the current document. It only binds widgets to the editor model
// (issue_editor_model.h) and shows what the model answers; the rules live there and in the
// document service.
//
// Lines are shown in the grid; the line being typed sits in the entry row under it
// (Ctrl+Enter there opens the stock picker, or the purchase-price choice in the price
// field). The grid's column layout is kept in "docout.cfg" in the private directory.
#include "documents/document_search.h"
#include "documents/issue_editor_model.h"
#include "editors/document_window.h"

class QCheckBox;
class QMenuBar;
class QToolButton;

// What sets the issue, return and proforma windows apart; the window is otherwise one.
struct TDocFormConfig {
    DocPolicy Policy;
    QString LayoutFile;           // grid layout, in the private directory
    QStringList Kinds;            // the kind combo's list; empty: no kind and no paid amount
    bool Browse = true;           // the first, previous, next and last buttons
    bool Transfer = true;         // "T&ransfer"
    bool Agent = false;           // the agent combo
    bool RateDate = false;        // "Foloseste cursul valutar de la aceasta data" with its date
    bool CatalogLines = false;    // Ctrl+Enter: warehouse and article pickers instead of stock
    bool StartWithNew = false;    // opens on a new document
    bool Lots = true;             // the lot column (when lots are on)
    std::vector<std::pair<QString, QString>> Columns;  // grid field and title
    QHash<QString, QString> Status;                      // status texts that differ
    static TDocFormConfig Issue();
    static TDocFormConfig Return();
    static TDocFormConfig Proforma();
};

class TDocOutForm : public TDocumentWindowOf<TIssueEditorModel> {
    Q_OBJECT
public:
    TDocOutForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent = nullptr);
    const TDocFormConfig& Config() const { return m_config; }

    std::function<bool(TSearchCriteria& criteria)> AskSearch;
    std::function<bool(QDate& date)> PickDate;

    // Commands (menu items, buttons, keys)
    void Aplicadiscount1Click();
    void Transfer1Click();
    void SrchFirst();
    void SrchNext();
    void UnlockCodeClick();
    void DateButtonClick(const QString& field);
    void LineLookupKey(const QString& field);

    // Widgets, for the wiring tests
    QComboBox* TypeCombo() const { return m_tip; }
    QLabel* TotalLabel() const { return m_lineInfo; }
    QToolButton* DateButton(const QString& field) const { return m_dateButtons.value(field); }
    QComboBox* AgentCombo() const { return m_agent; }
    QCheckBox* RateDateBox() const { return m_useRateDate; }

protected:
    TDocOutForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, TDocFormConfig config,
                QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    void buildMenu(QMenuBar* bar) override;
    void showHeader() override;
    void showLine() override;
    TOutcome setHeaderField(const QString& field) override;
    void headerFieldDone(const QString& field, const TOutcome& outcome) override;
    QString firstLineField() const override { return QStringLiteral("Cod_grupa"); }
    void noDocumentInPeriod() override;
    void reloadDocument() override;

private:
    void buildWidgets();
    void buildLines();
    void rateDateEdited();

    TDocFormConfig m_config;
    QLineEdit* m_client = nullptr;
    QLabel* m_clientName = nullptr;
    QLabel* m_dueLabel = nullptr;
    QWidget* m_dueBox = nullptr;
    QLineEdit* m_dueDate = nullptr;
    QLabel* m_paidLabel = nullptr;
    QLineEdit* m_paid = nullptr;
    QLabel* m_tipLabel = nullptr;
    QComboBox* m_agent = nullptr;
    QCheckBox* m_useRateDate = nullptr;
    QLineEdit* m_rateDate = nullptr;
    QHash<QString, QToolButton*> m_dateButtons;
};

// The open window, if any.
extern QPointer<QWidget> DocOutForm;
// Opens it (or brings it forward) in the main window.
void ShowDocOutForm(TMainForm& form);
