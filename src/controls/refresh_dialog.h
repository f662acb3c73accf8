#pragma once
// The refresh-interval dialog: the number of seconds (0 to 1000) between the automatic
// refreshes of the main window's timer; zero turns the automatic refresh off.

#include <QDialog>
#include <QtGlobal>

class QPushButton;
class QSpinBox;
class TIniFile;

class TRefreshDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxSeconds = 1000;

    explicit TRefreshDlg(QWidget* owner = nullptr);

    QSpinBox* SpinEdit1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// Shows the dialog with `seconds`; on OK writes the chosen value back and answers True,
// on cancel answers False and leaves `seconds` alone.
bool AskRefreshInterval(QWidget* owner, quint16& seconds);

// The interval stored in the program INI ([Options] "Refresh"): 30 when the key is
// missing or not a number, kept within 0 .. 1000.
quint16 ReadRefreshInterval(const TIniFile& ini);
// Runs the dialog on `seconds` and, on OK, stores the new value in the program INI.
// False (nothing stored) on cancel.
bool ChangeRefreshInterval(QWidget* owner, TIniFile& ini, quint16& seconds);
// The same on the program's own INI (ExeIni); without one only the dialog runs.
bool ChangeRefreshInterval(QWidget* owner, quint16& seconds);
