#pragma once
// The payables windows: "Plati scadente in lei" (`TFurnPayForm`, payments `Splpay`) and
// "Plati scadente in valuta" (`TFurnPayUSDForm`, payments `Splvpay` per currency), their
// opening dialogs `TSelFPayDateDlg` ("Selectia facturilor neachitate (în lei)") and
// `TSelFPayUSDateDlg` ("... (în valuta)") and the period dialog of "Rest In &Perioada"
// (`TSelPayDateDlg2`). Both are a `TPayWindow` (pay_window_parts.h) over
// TSupplierPaymentsModel; each builds its own answer table once when it opens, so both may
// be open at once; payments typed afterwards are stored at once.
#include "commerce/client_payments_form.h"
#include "commerce/pay_window_parts.h"
#include "commerce/supplier_payments_model.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDateEdit;

class TSelFPayDateDlg : public QDialog {
    Q_OBJECT
public:
    // Lei: with the lei-equivalents box; currency: without it.
    TSelFPayDateDlg(QWidget* owner, TPayablesKind kind);
    void Show(const TFPayDialogState& state);
    TFPayDialogState State() const;
    void accept() override;

    TDateEdit* FromEdit = nullptr;   // "&Facturi emise din"
    TDateEdit* ToEdit = nullptr;     // "pîna în"
    QCheckBox* ViewAllCB = nullptr;  // "&Afiseaza numai facturile neachitate"
    QCheckBox* EquivCB = nullptr;    // "Include echivalentele în lei al facturilor în valuta" (lei only)
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

class TSelFPayUSDateDlg : public TSelFPayDateDlg {
    Q_OBJECT
public:
    explicit TSelFPayUSDateDlg(QWidget* owner) : TSelFPayDateDlg(owner, TPayablesKind::Currency) {}
};

// Run the opening dialogs on `state`: OK with a correct period writes the choices back and
// answers True; a start after the end is warned ("Interval de timp incorect (...) !") and
// answers False, as does Cancel.
bool ExecuteSelFPayDate(QWidget* owner, TFPayDialogState& state);
bool ExecuteSelFPayUSDate(QWidget* owner, TFPayDialogState& state);

// "Selectie neachitari ": the period dialog of the receivables window under its own texts
// ("Neachitari din" / "pana in").
class TSelPayDateDlg2 : public TSelPayDateDlg1 {
    Q_OBJECT
public:
    TSelPayDateDlg2(QWidget* owner, const QDate& today);
};

class TSupplierPayForm : public TPayWindowOf<TSupplierPaymentsModel, TPayablesPeriod> {
    Q_OBJECT
public:
    ~TSupplierPayForm() override;
    bool ByCurrency() const { return m_model.Service().ByCurrency(); }

    TQuery& Suppliers = Partners;
    TDBGridNormal*& FurnGrid = PartnersGrid;
    // PrnBtn "&Listeaza"; BitBtn1 "&Rest Per Furnizor" and BitBtn2 "Rest In &Perioada" (lei)

protected:
    TSupplierPayForm(QWidget* parent, TDatabase& db, const TSettings& settings, TPayablesKind kind, const QDate& today,
                     const QString& privateDir, const TPayablesPeriod& period);
    TOutcome checkPayment() const override;
    // A row that passes the checks is saved by the refresh tick; any other waits for the user.
    bool paymentReady() const override { return bool(checkPayment()); }
    void paymentsChanged(TDataSet& doc) override;
    void paymentsOpened() override;
    void listReport() override;
    void partnerReport(const QString& supplier) override;
    // A confirmed dialog also sets the caption.
    void periodReport(const QString& supplier, bool confirmed, const QDate& from, const QDate& to) override;
};

class TFurnPayForm : public TSupplierPayForm {
    Q_OBJECT
public:
    TFurnPayForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QDate& today, const QString& privateDir,
                 const TPayablesPeriod& period)
        : TSupplierPayForm(parent, db, settings, TPayablesKind::Lei, today, privateDir, period)
    {
    }
};

class TFurnPayUSDForm : public TSupplierPayForm {
    Q_OBJECT
public:
    TFurnPayUSDForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QDate& today,
                    const QString& privateDir, const TPayablesPeriod& period)
        : TSupplierPayForm(parent, db, settings, TPayablesKind::Currency, today, privateDir, period)
    {
    }
};

extern QPointer<QWidget> FurnPayForm;
extern QPointer<QWidget> FurnPayUSDForm;
// The menu's "Facturi n&eachitate" > "în &Lei" and "în &valuta": bring the window to the
// front when it is open; otherwise ask the period (from date proposed from the program INI,
// "Default"/"StartDate"; the lei window also keeps "ViewEquivInvoices") and open it.
void OpenSupplierPayments(QWidget* owner);
void OpenSupplierPaymentsVal(QWidget* owner);
