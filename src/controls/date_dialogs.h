#pragma once
// The two small modal dialogs asking for one date (reports at a date) or for a period
// (reports of a period, period filters of the document windows).

#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;
class TDateEdit;

// A period is correct when its first date is not after its last one (one day is a
// correct period). When it is not, `message` gets the warning to show.
bool CheckInterval(const QDate& firstDate, const QDate& lastDate, QString* message = nullptr);

// The report period proposed at start: the last 30 days up to today.
void DefaultReportPeriod(const QDate& today, QDate& firstDate, QDate& lastDate);

class TSelDateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelDateDlg(QWidget* owner = nullptr);

    // OK: the date must be one; a text that is not a date keeps the dialog open.
    void accept() override;

    QLabel* Label1 = nullptr;
    TDateEdit* DateEdit = nullptr;
    QPushButton* OKBtn = nullptr;      // "&Deschide"
    QPushButton* CancelBtn = nullptr;  // "&Inchide"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// Asks for one date. The dialog is made a child of `owner` and stays with it (it is
// freed here only when there is no owner). OK writes the date and answers True;
// otherwise `date` is left unchanged.
bool SelectDate(QWidget* owner, QDate& date);

class TIntervalDlg : public QDialog {
    Q_OBJECT
public:
    explicit TIntervalDlg(QWidget* owner = nullptr);

    // Checks the period shown; warns and answers False when the first date is after
    // the last one.
    bool CheckInterval();
    // Enter in a date edit: from the first, on to the last; in the last, OK.
    void CorrectEnter(TDateEdit* edit);
    // OK: both dates must be dates and the period correct, else the dialog stays open.
    void accept() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    TDateEdit* FirstDateEdit = nullptr;
    TDateEdit* LastDateEdit = nullptr;
    QPushButton* OKBtn = nullptr;      // "&Deschide"
    QPushButton* CancelBtn = nullptr;  // "&Inchide"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// Asks for a period. The dialog is made a child of `owner` and stays with it (it is
// freed here only when there is no owner). OK writes both dates and answers True;
// otherwise both are left unchanged.
bool AskInterval(QWidget* owner, QDate& firstDate, QDate& lastDate);
