/*
 * Finds out who is using the program and hands back that user's initials, name and level. The
 * users are read from the database once, and the same login object decides whether the dialog is
 * needed, fills its grid and judges each press of OK. The dialog collects text and reacts to the
 * outcome; the caller reads the accepted attempt from it after exec() returns. A new password is
 * stored, and the current-user globals are set, only after the dialog is accepted, so cancelling
 * changes neither.
 */
#include "frame/login_dialog.h"

#include "frame/password_edit.h"
#include "frame/settings_state.h"
#include "frame/user_table.h"
#include "platform/db/database.h"
#include "platform/core/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The form keeps a reference to `login`, not a copy, so that object must outlive it.
TUserIdForm::TUserIdForm(QWidget* owner, const TUserLogin& login)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_login(login)
{
    setWindowTitle(QStringLiteral("Identificati-va !"));

    auto* nameLabel = new QLabel(QStringLiteral("&Nume:"), this);
    m_grid = new QTableWidget(int(login.Users().size()), 1, this);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row r shows Users()[r]. OkClicked passes the row number to Check, so the grid must keep the
    // order of the list.
    for (int r = 0; r < int(login.Users().size()); ++r)
        m_grid->setItem(r, 0, new QTableWidgetItem(login.Users()[size_t(r)].Name));
    nameLabel->setBuddy(m_grid);

    auto* passwordLabel = new QLabel(QStringLiteral("&Parola:"), this);
    m_password = new TPasswordEdit(this);
    passwordLabel->setBuddy(m_password);
    // P already leads to the current password, so here the mnemonic is Alt+A.
    m_newLabel = new QLabel(QStringLiteral("Noua p&arola:"), this);
    m_newPassword = new TPasswordEdit(this);
    m_newLabel->setBuddy(m_newPassword);
    m_confirmLabel = new QLabel(QStringLiteral("&Confirmati noua parola:"), this);
    m_confirmation = new TPasswordEdit(this);
    m_confirmLabel->setBuddy(m_confirmation);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Abandoneaza"), this);

    auto* fields = new QGridLayout;
    fields->addWidget(passwordLabel, 0, 0);
    fields->addWidget(m_password, 0, 1);
    fields->addWidget(m_newLabel, 1, 0);
    fields->addWidget(m_newPassword, 1, 1);
    fields->addWidget(m_confirmLabel, 2, 0);
    fields->addWidget(m_confirmation, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(m_grid);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Selecting row 0 below already fires this signal, so the three password fields must exist by
    // now.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { currentUserChanged(); });
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
    m_password->setFocus();
}

// Text typed for one user is not carried over to another.
void TUserIdForm::currentUserChanged()
{
    m_password->clear();
    m_newPassword->clear();
    m_confirmation->clear();
}

void TUserIdForm::OkClicked()
{
    // With no current row, as in an empty grid, currentRow() gives -1 and Check receives that.
    const TLoginAttempt attempt =
        m_login.Check(m_grid->currentRow(), m_password->text(), m_newPassword->text(), m_confirmation->text());
    switch (attempt.Outcome) {
    case TLoginOutcome::Ok:
        // Kept before accept(), because the caller reads it once exec() returns; the other
        // outcomes leave it untouched.
        m_attempt = attempt;
        accept();
        return;
    case TLoginOutcome::NoUser:
        Beep();
        m_grid->setFocus();
        return;
    case TLoginOutcome::WrongPassword:
        // The beep alone goes unheard where the machine has no sound: the message says it.
        Beep();
        MessageDlg(QString::fromUtf8(kWrongPassword), mtWarning, mbOK);
        m_password->clear();
        m_password->setFocus();
        return;
    case TLoginOutcome::ConfirmationDiffers:
        MessageDlg(QString::fromUtf8(kPasswordConfirmationDiffers), mtWarning, mbOK);
        // The current password stays, so only the new pair is typed again.
        m_newPassword->clear();
        m_confirmation->clear();
        m_newPassword->setFocus();
        return;
    }
}

// On cancel the three out values keep what the caller had in them.
bool UserLogin(QWidget* owner, TDatabase& db, QString& initials, QString& name, int& level)
{
    TUserTable table(db);
    const TUserLogin login(table.Load());
    TLoggedUser user;
    if (!login.NeedsDialog()) {
        user = login.AutoLogin();
    } else {
        TUserIdForm form(owner, login);
        if (form.exec() != QDialog::Accepted)
            return false;
        const TLoginAttempt& attempt = form.Attempt();
        if (attempt.StoreNewPsw)
            table.StorePsw(attempt.User.Init, attempt.NewPsw);
        // Copied because `attempt` refers into `form`, which ends with this block.
        user = attempt.User;
    }
    initials = user.Init;
    name = user.Name;
    level = user.Level;
    return true;
}

bool UserLogin(QWidget* owner, QString& initials, QString& name, int& level)
{
    return UserLogin(owner, Session().Database(QStringLiteral("TSTOCK")), initials, name, level);
}

bool LogInCurrentUser(QWidget* owner)
{
    // Locals take the result first, so a cancelled login leaves the previous current user in
    // place.
    QString initials, name;
    int level = 0;
    if (!UserLogin(owner, initials, name, level))
        return false;
    CurrentUserCode = initials;
    CurrentUserName = name;
    CurrentUserLevel = level;
    return true;
}
