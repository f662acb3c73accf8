#pragma once
// The receivables window "Facturi scadente" (`TPayForm`), its opening dialog
// `TSelPayDateDlg` ("Selectia facturilor neîncasate") and the period dialog of
// "Rest per &perioada" (`TSelPayDateDlg1`). The window is a `TPayWindow`
// (pay_window_parts.h) over TClientPaymentsModel: the answer table is built once when it
// opens; payments typed afterwards are stored at once in `Clnpay`.
#include "commerce/client_payments_model.h"
#include "commerce/pay_window_parts.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDateEdit;

class TSelPayDateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelPayDateDlg(QWidget* owner = nullptr);
    void Show(const TPayDialogState& state);
    // The dialog's choices (dates as last read from the edits).
    TPayDialogState State() const;
    void accept() override;

    TDateEdit* FromEdit = nullptr;   // "&Facturi emise din"
    TDateEdit* ToEdit = nullptr;     // "pîna în"
    TDateEdit* SDate = nullptr;      // the due-by date
    QCheckBox* CB = nullptr;         // "&Include numai facturile scadente  pîna la data :"
    QCheckBox* ViewAllCB = nullptr;  // "&Afiseaza numai facturile neîncasate"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// Runs the opening dialog on `state`. OK with a correct period writes the choices back and
// answers True; a start after the end is warned ("Interval de timp incorect (...) !") and
// answers False, as does Cancel.
bool ExecuteSelPayDate(QWidget* owner, TPayDialogState& state);

class TSelPayDateDlg1 : public QDialog {
    Q_OBJECT
public:
    TSelPayDateDlg1(QWidget* owner, const QDate& today);
    void accept() override;
    // Runs the dialog: whether it was confirmed, and the dates as they were left.
    bool Ask(QDate& from, QDate& to);

protected:
    // The same period dialog under another caption and first label (the payables' one).
    TSelPayDateDlg1(QWidget* owner, const QDate& today, const char* name, const QString& caption, const QString& fromLabel);

public:

    TDateEdit* FromEdit = nullptr;  // "Restante din"
    TDateEdit* ToEdit = nullptr;    // "pana in"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

class TPayForm : public TPayWindowOf<TClientPaymentsModel, TReceivablesPeriod> {
    Q_OBJECT
public:
    TPayForm(QWidget* parent, TDatabase& db, const TSettings& settings, const TLoggedUser& user, const QDate& today,
             const QString& privateDir, const TReceivablesPeriod& period);
    ~TPayForm() override;

    // "C&hitanta": the receipt of the current payment.
    void PrintReceiptClick();

    TQuery& Clients = Partners;
    TTable& ClnPay = Pay;
    TDBGridNormal*& ClGrid = PartnersGrid;
    // PrnBtn "&Restante", BitBtn1 "Rest per c&lient", BitBtn2 "Rest per &perioada"
    QPushButton* ChPrnBtn = nullptr;  // "C&hitanta"

protected:
    // A complete row (date and amount) is saved by the refresh tick; any other waits for the user.
    bool paymentReady() const override;
    TOutcome checkPayment() const override;
    void paymentsChanged(TDataSet& doc) override;
    void listReport() override;
    void partnerReport(const QString& client) override;
    void periodReport(const QString& client, bool confirmed, const QDate& from, const QDate& to) override;
};

extern QPointer<QWidget> PayForm;
// The menu's "Facturi &neincasate": brings the window to the front when it is open;
// otherwise asks the period (from date proposed from the program INI, "Default"/"StartDate")
// and opens it.
void OpenClientPayments(QWidget* owner);
