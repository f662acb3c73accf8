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

    // Asks for another working folder; the previous one stays in use when this fails.
    virtual bool ChooseDatabase();
    // Opens the folder of the last run (or asks for one) at program start.
    virtual bool OpenDatabaseAtStart();

    // The folder proposed when the program has never opened a database.
    static QString DefaultDatabaseDir();

private:
    bool validateAndLogIn(const QString& status, const QString& failure, const QString& previous);
    bool runBrowse(const QString& initial);
    void prepareDirectory(const QString& dir, const QString& previous);
    void prepareSteps(const QString& dir);
    void restoreDirectory(const QString& previous);
    void BrowseFolderCustomButtonClick();
};

// Runs the start-up: true when a database was opened and a user logged in; `validatedDir`
// then holds its folder.
bool OpenDatabaseAtStart(QWidget* owner, QString& validatedDir);
// Changes the working folder from the menu: true with the new folder in `chosenDir`.
bool ChooseDatabase(QWidget* owner, QString& chosenDir);

// True when the folder holds a table file: our database file or connection file, or
// tables of an earlier version ("*.db" in any letter case).
bool DirectoryHoldsTables(const QString& dir);
// True when it holds only tables of an earlier version.
bool DirectoryHoldsOnlyOldTables(const QString& dir);

extern const char* const kOldTablesNotice;
