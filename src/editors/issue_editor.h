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
#include "frame/main_form.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QToolButton;
class TDBGridNormal;
class TLayoutFile;
class TColumnsPersistent;
class TTable;
class TDataSource;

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

class TDocOutForm : public QWidget, public IRefreshTimerTarget {
    Q_OBJECT
public:
    TDocOutForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent = nullptr);
    ~TDocOutForm() override;
    const TDocFormConfig& Config() const { return m_config; }

    TIssueEditorModel& Model() { return *m_model; }
    // The pickers, dialogs, printing, transfer and search the window calls; wired to the
    // real ones by the menu code, replaced in tests.
    TIssueEditorModel::Hooks& Hooks() { return m_model->GetHooks(); }
    std::function<bool(QDate& first, QDate& last)> AskPeriod;
    std::function<bool(TSearchCriteria& criteria)> AskSearch;
    std::function<bool(QDate& date)> PickDate;

    // Commands (menu items, buttons, keys)
    void Insert1Click();
    void PostClick();
    void CancelClick();
    void DeleteClick();
    void FirstClick();
    void PriorClick();
    void NextClick();
    void LastClick();
    void RefreshClick();
    void ShowIntervalClick();
    void ShowAllDocsClick();
    void Total1Click();
    void Aplicadiscount1Click();
    void PrintBtnClick();
    void Transfer1Click();
    void SrchFirst();
    void SrchNext();
    void UnlockCodeClick();
    void DateButtonClick(const QString& field);
    void RefreshTimerTick() override;

    // The line entry row
    void LineInsert();
    void LinePost();
    void LineCancel();
    void LineDelete();
    void LineEdit(int row);
    void LineLookupKey(const QString& field);

    // Widgets, for the wiring tests
    QLineEdit* HeaderEdit(const QString& field) const;
    QLineEdit* LineEditor(const QString& field) const;
    QComboBox* TypeCombo() const { return m_tip; }
    TDBGridNormal* Grid() const { return m_grid; }
    QLabel* TotalLabel() const { return m_lineInfo; }
    QToolButton* DateButton(const QString& field) const { return m_dateButtons.value(field); }
    TTable* LinesTable() const { return m_items.get(); }

    QComboBox* AgentCombo() const { return m_agent; }
    QCheckBox* RateDateBox() const { return m_useRateDate; }

protected:
    TDocOutForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, TDocFormConfig config,
                QWidget* parent);
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void buildMenu(QMenuBar* bar);
    void openLines();
    bool shown(const TOutcome& o, bool statusOnly = false);
    void showDocument();
    void showLine();
    void headerEdited(const QString& field);
    void lineEdited(const QString& field);
    void go(double contor);
    void guard(const std::function<void()>& f);

    void rateDateEdited();

    TDocFormConfig m_config;
    std::unique_ptr<TIssueEditorModel> m_model;
    TDatabase& m_db;
    const TSettings& m_settings;
    std::unique_ptr<TTable> m_items;
    std::unique_ptr<TDataSource> m_itemsSource;
    TDBGridNormal* m_grid = nullptr;
    std::unique_ptr<TColumnsPersistent> m_columnsPersistent;
    std::unique_ptr<TLayoutFile> m_layout;

    QLineEdit* m_contor = nullptr;
    QLineEdit* m_regDate = nullptr;
    QLineEdit* m_number = nullptr;
    QComboBox* m_tip = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_client = nullptr;
    QLabel* m_clientName = nullptr;
    QLineEdit* m_explanation = nullptr;
    QLabel* m_dueLabel = nullptr;
    QWidget* m_dueBox = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QLineEdit* m_dueDate = nullptr;
    QLabel* m_paidLabel = nullptr;
    QLineEdit* m_paid = nullptr;
    QLabel* m_lineInfo = nullptr;
    QLabel* m_tipLabel = nullptr;
    QComboBox* m_agent = nullptr;
    QCheckBox* m_useRateDate = nullptr;
    QLineEdit* m_rateDate = nullptr;
    QHash<QString, QLineEdit*> m_lineEdits;
    QHash<QString, QToolButton*> m_dateButtons;
    bool m_showing = false;
};

// The open window, if any.
extern QPointer<QWidget> DocOutForm;
// Opens it (or brings it forward) in the main window.
void ShowDocOutForm(TMainForm& form);
// Opens a document window made by `make` into `window` (or brings it forward); a database
// failure while it opens is shown and no window stays.
void ShowDocumentWindow(TMainForm& form, QPointer<QWidget>& window, const std::function<QWidget*()>& make);
