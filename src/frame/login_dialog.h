#pragma once
// The login: `UserLogin` reads the users of the open database and, when a user must
// identify himself, runs the dialog `TUserIdForm`.
#include "frame/users.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class TPasswordEdit;

// The login dialog: the users' names, the password, an optional new password with its
// confirmation, "OK" and "Abandoneaza". OK checks the password once; a wrong one beeps
// and keeps the dialog open.
class TUserIdForm : public QDialog {
public:
    TUserIdForm(QWidget* owner, const TUserLogin& login);

    // The accepted login (valid after the dialog closed with Accepted).
    const TLoginAttempt& Attempt() const { return m_attempt; }

    // What OK does; the dialog closes with Accepted when the login succeeded.
    void OkClicked();

    QTableWidget* UserGrid() const { return m_grid; }
    TPasswordEdit* PasswordEdit() const { return m_password; }
    TPasswordEdit* NewPasswordEdit() const { return m_newPassword; }
    TPasswordEdit* ConfirmationEdit() const { return m_confirmation; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    void currentUserChanged();

    const TUserLogin& m_login;
    TLoginAttempt m_attempt;
    QTableWidget* m_grid;
    TPasswordEdit* m_password;
    QLabel* m_newLabel;
    TPasswordEdit* m_newPassword;
    QLabel* m_confirmLabel;
    TPasswordEdit* m_confirmation;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

class TDatabase;

// Logs a user in on the database `db`: reads its users and runs the dialog unless the
// table is empty or its only user has no password. True when a user is logged in; the
// out values then hold his initials, name and access level. A new password set in the
// dialog is stored (hashed) in the user's record.
bool UserLogin(QWidget* owner, TDatabase& db, QString& initials, QString& name, int& level);
// The same on the TSTOCK connection.
bool UserLogin(QWidget* owner, QString& initials, QString& name, int& level);
// Logs in on TSTOCK and, on success, makes the user the program's current user
// (CurrentUserCode, CurrentUserName, CurrentUserLevel).
bool LogInCurrentUser(QWidget* owner);
