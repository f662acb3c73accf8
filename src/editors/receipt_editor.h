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
#include "editors/document_window.h"

class QMenuBar;
class QToolButton;

class TDocInForm : public TSupplierDocumentWindow<TReceiptEditorModel> {
    Q_OBJECT
public:
    TDocInForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent = nullptr);

    // Commands (menu items, buttons, keys)
    void PrintRetailClick();
    void SeriiBtnClick();
    void SrchFirst();
    void SrchNext();
    void SelectArticleByName();
    void LineLookupKey(const QString& field);

    // Widgets, for the wiring tests
    QToolButton* SeriiButton() const { return m_serii; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    void buildMenu(QMenuBar* bar) override;
    void showHeader() override;
    void showLine() override;
    TOutcome setHeaderField(const QString& field) override;
    bool numericLineField(const QString& field) const override;
    void lineFieldDone(const QString& field, const TOutcome& outcome) override;
    QString firstLineField() const override;

private:
    void buildWidgets();
    void buildLines();

    QToolButton* m_serii = nullptr;
};

// The open receipt window, if any.
extern QPointer<QWidget> DocInForm;
// Opens it (or brings it forward) in the main window.
void ShowDocInForm(TMainForm& form);
// "&Prezenta": presets Arial 8, A4 portrait, runs the print settings dialog and prints the
// receipt note of the document (its registration date after "din data").
void PrintReceiptDocument(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, const QDate& regDate);
// "Nota de receptie amanunt" (the Document menu): the same with A4 landscape and the retail
// receipt note.
void PrintRetailReceiptDocument(QWidget* owner, TDatabase& db, const TSettings& settings, double contor,
                                const QDate& regDate);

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
