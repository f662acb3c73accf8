#pragma once
// The purchase orders window (`TComForm`, "Comenzi"): the order header (registration
// number, date with its calendar button, number, supplier, remark), a position gauge, the
// navigator, the lines grid (columns kept in "comenzi.cfg" in the private directory) and
// the entry row of the line being typed (Ctrl+Enter or a double click on the group or
// article opens the article picker; several articles are inserted one line each). The
// rules live in the order editor model and the order service.
#include "documents/order_editor_model.h"
#include "editors/document_window.h"

class QLabel;
class QProgressBar;
class QToolButton;

class TComForm : public TSupplierDocumentWindow<TOrderEditorModel> {
    Q_OBJECT
public:
    TComForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent = nullptr);

    // The calendar; replaced in tests.
    std::function<bool(QDate& date)> PickDate;

    // Commands (menu items, buttons, keys)
    void DataBtnClick();
    void LineLookupKey(const QString& field);

    // Widgets, for the wiring tests
    QProgressBar* Gauge() const { return m_gauge; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    void buildMenu(QMenuBar* bar) override;
    void showHeader() override;
    void showLine() override;
    TOutcome setHeaderField(const QString& field) override;
    bool numericLineField(const QString& field) const override;
    QString firstLineField() const override { return "Cod_grupa"; }
    QWidget* firstHeaderField() const override { return m_date; }

private:
    void buildWidgets();
    void buildLines();

    QProgressBar* m_gauge = nullptr;
};

// The open orders window, if any.
extern QPointer<QWidget> ComForm;
// Opens it (or brings it forward) in the main window.
void ShowComForm(TMainForm& form);
