#pragma once
// Opening the database: choose the working folder, bring it up to date, validate or
// create its tables and log a user in. A small splash window shows each step.
#include "controls/browse_folder.h"
#include "platform/db/qbe.h"
#include "schema/database_validator.h"

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

class TDBValidMsgForm : public QDialog {
    Q_OBJECT
public:
    explicit TDBValidMsgForm(QWidget* owner);
    ~TDBValidMsgForm() override;

    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TBrowseFolder BrowseFolder;
    TDatabaseValidator Valid;
    TQBE QBETransfer;
    bool DirectoryCreated = false;
    // The user cancelled the folder choice offered instead of a new database: the failed
    // validation that follows says nothing more.
    bool BrowseCancelled = false;

    // Asks for another working folder; the previous one stays in use when this fails.
    virtual bool ChooseDatabase();
    // Opens the folder of the last run (or asks for one) at program start.
    virtual bool OpenDatabaseAtStart();

    // The folder proposed when the program has never opened a database.
    static QString DefaultDatabaseDir();
    // "Director nou" of the folder dialog: asks a name and makes that folder inside the chosen one.
    void BrowseFolderCustomButtonClick();

private:
    bool validateAndLogIn(const QString& status, const QString& failure, const QString& previous);
    bool runBrowse(const QString& initial);
    // False when the folder is refused before its validation (a damaged database).
    bool prepareDirectory(const QString& dir, const QString& previous);
    bool prepareSteps(const QString& dir);
    // Reaches the folder's database once, before anything works on it: false (the reason
    // shown once) when the embedded database cannot write there or the server does not answer.
    bool reachDatabase(const QString& dir);
    void restoreDirectory(const QString& previous);
    // The first line of the error box of the operation in progress.
    QString m_failure;
};

// Runs the start-up: true when a database was opened and a user logged in; `validatedDir`
// then holds its folder.
bool OpenDatabaseAtStart(QWidget* owner, QString& validatedDir);
// Changes the working folder from the menu: true with the new folder in `chosenDir`.
bool ChooseDatabase(QWidget* owner, QString& chosenDir);

// True when the folder holds a table file: our database file or connection file, or
// tables of an earlier version ("*.db" in any letter case).
bool DirectoryHoldsTables(const QString& dir);
// True when it holds only tables of an earlier version (an empty database file beside
// them counts as none).
bool DirectoryHoldsOnlyOldTables(const QString& dir);

extern const char* const kOldTablesNotice;
// "Director nou": the message for a name that is not one plain folder name (%1 the name).
extern const char* const kBadFolderName;
// One folder name without separators, "." or "..".
bool IsPlainFolderName(const QString& name);
