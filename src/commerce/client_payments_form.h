#pragma once
// The receivables window "Facturi scadente" (`TPayForm`), its opening dialog
// `TSelPayDateDlg` ("Selectia facturilor neîncasate") and the period dialog of
// "Rest per &perioada" (`TSelPayDateDlg1`). The window binds to TClientPaymentsModel: the
// answer table is built once when it opens; payments typed afterwards are stored at once
// in `Clnpay` and the remaining amounts change at the next opening.
#include "commerce/client_payments_model.h"
#include "controls/db_grid.h"
#include "frame/main_form.h"
#include "platform/db/dataset.h"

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

protected:
    // The same period dialog under another caption and first label (the payables' one).
    TSelPayDateDlg1(QWidget* owner, const QDate& today, const char* name, const QString& caption, const QString& fromLabel);

public:

    TDateEdit* FromEdit = nullptr;  // "Restante din"
    TDateEdit* ToEdit = nullptr;    // "pana in"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

class TPayForm : public QWidget, public IRefreshTimerTarget {
    Q_OBJECT
public:
    TPayForm(QWidget* parent, TDatabase& db, const TSettings& settings, const TLoggedUser& user, const QDate& today,
             const QString& privateDir, const TReceivablesPeriod& period);
    ~TPayForm() override;
    bool Opened() const { return m_opened; }
    TClientPaymentsModel& Model() { return m_model; }

    // Posts a pending payment row; false when it was refused (the row stays in edit).
    bool PostPending();
    // "C&hitanta": the receipt of the current payment.
    void PrintReceiptClick();
    void AllClientsClick();
    void ClientClick();
    void ClientPeriodClick();
    // The client list follows the name typed in the search box.
    void SearchClient(const QString& text);
    void RefreshTimerTick() override;

    TQuery Clients;
    TTable Answ;
    TTable ClnPay;
    TDataSource DSClients;
    TDataSource DSAnsw;
    TDataSource DSClnPay;
    TDBGridNormal* ClGrid = nullptr;
    TDBGridNormal* FGrid = nullptr;
    TDBGridNormal* PGrid = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QPushButton* PrnBtn = nullptr;    // "&Restante"
    QPushButton* BitBtn1 = nullptr;   // "Rest per c&lient"
    QPushButton* BitBtn2 = nullptr;   // "Rest per &perioada"
    QPushButton* ChPrnBtn = nullptr;  // "C&hitanta"

    // Runs the "Rest per &perioada" dialog; tests replace it (answers whether it was
    // confirmed, and the dates).
    std::function<bool(QWidget* owner, QDate& from, QDate& to)> AskPeriod;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void currentClientToModel();
    QDate m_today;
    TClientPaymentsModel m_model;
    QString m_docsLayout;
    QString m_paymentsLayout;
    bool m_opened = false;
};

extern QPointer<QWidget> PayForm;
// The menu's "Facturi &neincasate": brings the window to the front when it is open;
// otherwise asks the period (from date proposed from the program INI, "Default"/"StartDate")
// and opens it.
void OpenClientPayments(QWidget* owner);
