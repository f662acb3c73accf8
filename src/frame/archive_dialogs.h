#pragma once
// The windows of archive and restore: the archiver settings dialog, the choice of what
// to archive or restore, the archive file dialog and the two menu operations.
#include "frame/archiver.h"

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TDatabase;

inline const char* const kCloseWindowsBeforeArchive =
    "Incheiati operatiunile de editare si închideti toate ferestrele deschise înainte de  a efectua o operatiune de "
    "arhivare!";
inline const char* const kArchiveDoneStatus = "OK.";
inline const char* const kArchiveFailedStatus = "Corectati situatia si reîncercati.";

// "Optiuni de arhivare/dezarhivare": edits a copy of the settings, which the window's
// owner saves when it closes.
class TXZipDlg : public QDialog {
    Q_OBJECT
public:
    TXZipDlg(QWidget* owner, const TArchiverSettings& settings);

    TArchiverSettings Settings;

    QRadioButton* RBInternal = nullptr;
    QRadioButton* RBExternal = nullptr;
    QTabWidget* Notebook = nullptr;
    QRadioButton* RBPkzip = nullptr;
    QRadioButton* RBArj = nullptr;
    QRadioButton* RBOther = nullptr;
    QCheckBox* CBMultivolum = nullptr;
    QLineEdit* EArchive = nullptr;
    QLineEdit* ERestore = nullptr;
    QPushButton* SetBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    void ProgramClick();  // PKZIP, ARJ, "Alt arhivator" or the multivolume box
    void SetBtnClick();

private:
    void showSettings();
};

// The settings dialog; the settings are saved when it closes, whichever way.
void ShowArchiverSettings(QWidget* owner);

// "Selecteaza scopul arhivarii / restaurarii": one of the seven groups.
class TSaveOptDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSaveOptDlg(QWidget* owner);
    std::vector<QRadioButton*> Choices;
    int Group() const;
};
bool AskArchiveOptions(QWidget* owner, int& group);

// Where the archive file is asked (save or open); tests may answer instead of the
// dialog (an empty function restores it). False when the user cancels.
using TArchiveFileChooser = std::function<bool(QWidget* owner, bool save, QString& file)>;
void SetArchiveFileChooser(TArchiveFileChooser chooser);

// Archive or restore of the working folder `dir` with the program's archiver settings:
// the file asked for when `askForFile`, the owner disabled and the hourglass shown while
// the work runs (both undone on every path), a failure shown as an error. True when the
// archive was written or the database restored.
bool ArchiveDatabase(QWidget* owner, TDatabase& db, QString& archiveFile, const QString& dir, bool askForFile, int group);
bool RestoreDatabase(QWidget* owner, TDatabase& db, QString& archiveFile, const QString& dir, bool askForFile, int group);

// The menu operations after the check for open windows: the group, the file remembered
// in BNVDEF.INI [Archive] "File", the work, the file remembered again and the status
// text. Answers whether the work was done.
bool ArchiveFromMenu(QWidget* owner, TDatabase& db, const QString& workingDir, bool restore);
