#pragma once
// The users editor `TUserForm` ("Utilizatori"): names, initials and access levels in a
// grid; passwords are set through a separate dialog with a confirmation and are never
// shown.
#include "frame/user_table.h"

#include <QDialog>

class QPushButton;
class QTableWidget;
class TDatabase;
class TPasswordEdit;

// Asks a new password twice, masked. OK runs `accept` with the two texts and closes
// only when it answers true.
class TUserPasswordDlg : public QDialog {
public:
    using Acceptor = std::function<bool(const QString& password, const QString& confirmation)>;
    TUserPasswordDlg(QWidget* owner, Acceptor accept);

    void OkClicked();
    TPasswordEdit* PasswordEdit() const { return m_password; }
    TPasswordEdit* ConfirmationEdit() const { return m_confirmation; }
    QPushButton* OkButton() const { return m_ok; }

private:
    Acceptor m_accept;
    TPasswordEdit* m_password;
    TPasswordEdit* m_confirmation;
    QPushButton* m_ok;
};

class TUserForm : public QDialog {
public:
    enum Column { colName, colInit, colAcces };

    TUserForm(QWidget* owner, TDatabase& db);

    TUsersEditing& Editing() { return m_editing; }
    QTableWidget* Grid() const { return m_grid; }
    QPushButton* PasswordButton() const { return m_password; }
    QPushButton* OkButton() const { return m_ok; }

    // Grid keys: Insert adds a user, Ctrl+Delete deletes the current one.
    void InsertUser();
    void DeleteUser();
    // Asks the current user's new password.
    void ChangePassword();
    // Posts the pending rows; the editor closes only when they were written.
    void done(int result) override;

    // Status hints of the columns.
    static QString ColumnHint(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillRow(int row);
    void cellEdited(int row, int column);
    void currentCellChanged(int row, int column, int previousRow, int previousColumn);

    TUsersEditing m_editing;
    QTableWidget* m_grid;
    QPushButton* m_password;
    QPushButton* m_ok;
    bool m_filling = false;
};

// Runs the users editor modally on the database `db` (TSTOCK when not given).
void ShowUsers(QWidget* owner, TDatabase& db);
void ShowUsers(QWidget* owner);
