#pragma once
// The dialog that chooses the database session's network control directory: a drive
// box and a directory list. ExecuteNetDirDialog (file_utils.h) runs it.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TNetDirDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNetDirDlg(QWidget* owner = nullptr);

    // The directory the list shows (with a trailing '/').
    QString Directory() const { return m_directory; }
    // Shows a directory (and selects the drive that holds it); ignored when missing.
    void SetDirectory(const QString& dir);

    QComboBox* DriveBox = nullptr;
    QListWidget* DirList = nullptr;
    QLabel* DirLabel = nullptr;
    QPushButton* OkBtn = nullptr;      // "&Schimba"
    QPushButton* CancelBtn = nullptr;  // "&Renunta"
    QPushButton* HelpBtn = nullptr;    // "&Asistent"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void driveChosen(int index);
    void itemChosen(QListWidgetItem* item);
    void fillList();

    QString m_directory;
};
