#pragma once
// The issue documents window (`TDocOutForm`, "Documente de iesire"): a header panel over
// the lines of the current document. It only binds widgets to the editor model
// (issue_editor_model.h) and shows what the model answers; the rules live there and in the
// document service.
//
// Lines are shown in the grid; the line being typed sits in the entry row under it
// (Ctrl+Enter there opens the stock picker, or the purchase-price choice in the price
// field). The grid's column layout is kept in "docout.cfg" in the private directory.
#include "documents/issue_editor_model.h"
#include "frame/main_form.h"

#include <QPointer>
#include <QWidget>
#include <memory>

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

class TDocOutForm : public QWidget, public IRefreshTimerTarget {
    Q_OBJECT
public:
    TDocOutForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent = nullptr);
    ~TDocOutForm() override;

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

protected:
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
    QHash<QString, QLineEdit*> m_lineEdits;
    QHash<QString, QToolButton*> m_dateButtons;
    bool m_showing = false;
};

// The open window, if any.
extern QPointer<QWidget> DocOutForm;
// Opens it (or brings it forward) in the main window.
void ShowDocOutForm(TMainForm& form);
