#pragma once
// The receipt documents window (`TDocInForm`, "Documente de intrare") and the serial
// numbers window (`TSeriiForm`, "Serii"). The receipt window binds its widgets to the
// editor model (receipt_editor_model.h) and shows what the model answers; the rules live
// there and in the receipt service.
//
// Lines are shown in the grid; the line being typed sits in the entry row under it
// (Ctrl+Enter there opens the warehouse picker, the order picker or the article picker;
// Ctrl+G searches articles by name). The grid's column layout is kept in "benvor.cfg" in
// the private directory.
#include "documents/receipt_editor_model.h"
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

class TDocInForm : public QWidget, public IRefreshTimerTarget {
    Q_OBJECT
public:
    TDocInForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent = nullptr);
    ~TDocInForm() override;

    TReceiptEditorModel& Model() { return *m_model; }
    // Pickers, printing, the serial window and search; wired to the real ones here,
    // replaced in tests.
    TReceiptEditorModel::Hooks& Hooks() { return m_model->GetHooks(); }
    std::function<bool(QDate& first, QDate& last)> AskPeriod;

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
    void PrintBtnClick();
    void SeriiBtnClick();
    void SrchFirst();
    void SrchNext();
    void SelectArticleByName();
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
    QComboBox* SupplierCombo() const { return m_supplier; }
    TDBGridNormal* Grid() const { return m_grid; }
    QToolButton* SeriiButton() const { return m_serii; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void buildMenu(QMenuBar* bar);
    void openLines();
    void fillSuppliers();
    bool shown(const TOutcome& o);
    void showDocument();
    void showLine();
    void headerEdited(const QString& field);
    void lineEdited(const QString& field);
    void go(double contor);
    void guard(const std::function<void()>& f);
    int currentGridRow() const;

    std::unique_ptr<TReceiptEditorModel> m_model;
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
    QComboBox* m_supplier = nullptr;
    QLineEdit* m_explanation = nullptr;
    QToolButton* m_serii = nullptr;
    QLabel* m_lineInfo = nullptr;
    QHash<QString, QLineEdit*> m_lineEdits;
    bool m_showing = false;
};

// The open receipt window, if any.
extern QPointer<QWidget> DocInForm;
// Opens it (or brings it forward) in the main window.
void ShowDocInForm(TMainForm& form);
// "&Prezenta": presets Arial 8, A4 portrait, runs the print settings dialog and prints the
// receipt note of the document (its registration date after "din data").
void PrintReceiptDocument(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, const QDate& regDate);

// The serial numbers of one receipt: every row of `Serie` of the document, all lines
// together, with the article name; the supplier serial is edited in place. Opened again
// for another document it shows that document, whose id is in the caption.
class TSeriiForm : public QWidget {
    Q_OBJECT
public:
    TSeriiForm(TDatabase& db, double contor, QWidget* parent = nullptr);
    ~TSeriiForm() override;
    void ShowDocument(double contor);
    double Contor() const { return m_contor; }
    TTable& Table() { return *m_serie; }
    TDBGridNormal* Grid() const { return m_grid; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TDatabase& m_db;
    double m_contor = 0;
    std::unique_ptr<TTable> m_serie;
    std::unique_ptr<TDataSource> m_source;
    TDBGridNormal* m_grid = nullptr;
};

extern QPointer<TSeriiForm> SeriiForm;
// Opens the serial window of a receipt (or shows that receipt in the open one).
void ShowSerials(QWidget* owner, TDatabase& db, double contor);
