#pragma once
// The calendar window of the date edits, also opened directly by the date fields of
// the document and payment windows.

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QToolButton;

class TBrDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TBrDateForm(QWidget* owner = nullptr);

    QDate Date() const;
    void SetDate(const QDate& date);
    void PrevMonth();
    void NextMonth();

    QCalendarWidget* Calendar = nullptr;
    QLabel* TitleLabel = nullptr;   // the date's month and year, "Martie, 2026"
    QToolButton* PrevMonthBtn = nullptr;
    QToolButton* NextMonthBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool PageKey(QKeyEvent* event);
    void UpdateTitle();
};

// Shows the calendar modally on `date` (today when `date` is not valid). OK writes
// the chosen date to `date` and answers True; Cancel leaves it. The window is freed.
bool PickDateFromCalendar(QWidget* owner, QDate& date);
