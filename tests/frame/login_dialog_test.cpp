// The login dialog on the offscreen platform, driven through its controls.
#include "frame/login_dialog.h"
#include "frame/password_edit.h"
#include "platform/core/messages.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {
// Each test gets a new login with two users. The hash limits are global, so TearDown puts the
// defaults back for whatever runs next.
class LoginDialogTest : public ::testing::Test {
protected:
    void SetUp() override { UseMinimalPasswordHashLimits(); }
    void TearDown() override { UseDefaultPasswordHashLimits(); }
    TScriptedAnswerer answers;
    // The first user has the stored password "mar" and level 1; the second has an empty password
    // record and level 2, for the tests that need a user without a password.
    TUserLogin login{{TUserRecord{"AP", "Ana Pop", 1, HashPassword("mar")},
                      TUserRecord{"IV", "Ion Vasile", 2, {}}}};
};
}  // namespace

TEST_F(LoginDialogTest, ShowsNamesOnlyAndMasksEveryPasswordField)
{
    TUserIdForm form(nullptr, login);
    EXPECT_EQ(form.windowTitle(), "Identificati-va !");
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    // One column means that the initials and the level of a user are not listed.
    ASSERT_EQ(form.UserGrid()->columnCount(), 1);
    ASSERT_EQ(form.UserGrid()->rowCount(), 2);
    EXPECT_EQ(form.UserGrid()->item(0, 0)->text(), "Ana Pop");
    EXPECT_EQ(form.UserGrid()->item(1, 0)->text(), "Ion Vasile");
    for (TPasswordEdit* e : {form.PasswordEdit(), form.NewPasswordEdit(), form.ConfirmationEdit()}) {
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_EQ(e->maxLength(), 15);
        // The mask character comes from the style, not from the edit, so the style is asked with
        // the edit as its widget.
        EXPECT_EQ(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), int('#'));
    }
    QStringList captions;
    for (QLabel* l : form.findChildren<QLabel*>())
        captions << l->text();
    EXPECT_TRUE(captions.contains("&Nume:"));
    EXPECT_TRUE(captions.contains("&Parola:"));
    EXPECT_TRUE(captions.contains("Noua p&arola:"));
    EXPECT_EQ(form.OkButton()->text(), "OK");
    EXPECT_TRUE(form.OkButton()->isDefault());
    EXPECT_EQ(form.CancelButton()->text(), "Abandoneaza");
}

TEST_F(LoginDialogTest, WrongPasswordBeepsSaysSoAndKeepsTheDialogOpen)
{
    TUserIdForm form(nullptr, login);
    form.show();
    form.UserGrid()->setCurrentCell(0, 0);
    form.PasswordEdit()->setText("gresit");
    form.OkButton()->click();
    EXPECT_EQ(answers.beeps, 1);
    EXPECT_EQ(answers.Texts(), QStringList{"Parola incorecta!"});
    // Emptied so that the last check of this test covers the second attempt alone.
    answers.messages.clear();
    EXPECT_TRUE(form.isVisible());
    // Rejected is also the result of a dialog that has not finished, so it is the visibility check
    // above that proves it is still open.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(form.PasswordEdit()->text().isEmpty());

    // The stored password was hashed from "mar"; capitals must be accepted as well.
    form.PasswordEdit()->setText("MAR");
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Attempt().User.Init, "AP");
    EXPECT_EQ(form.Attempt().User.Level, 1);
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(LoginDialogTest, ChangingUserClearsThePasswords)
{
    TUserIdForm form(nullptr, login);
    form.UserGrid()->setCurrentCell(0, 0);
    form.PasswordEdit()->setText("mar");
    form.NewPasswordEdit()->setText("nou");
    // What was typed for the first user must not be left over for the second.
    form.UserGrid()->setCurrentCell(1, 0);
    EXPECT_TRUE(form.PasswordEdit()->text().isEmpty());
    EXPECT_TRUE(form.NewPasswordEdit()->text().isEmpty());
}

TEST_F(LoginDialogTest, NewPasswordNeedsTheSameConfirmation)
{
    TUserIdForm form(nullptr, login);
    form.show();
    // This user has no stored password, so the password field stays empty and OK gets as far as
    // comparing the new password with its confirmation.
    form.UserGrid()->setCurrentCell(1, 0);
    form.NewPasswordEdit()->setText("prima");
    form.ConfirmationEdit()->setText("prim");
    form.OkButton()->click();
    EXPECT_TRUE(form.isVisible());
    // Stops the test here if there is no message, since the next lines index the first one.
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, kPasswordConfirmationDiffers);
    EXPECT_EQ(answers.messages[0].type, mtWarning);

    // Both fields are filled again before each try, so no try depends on what a refusal leaves in
    // them.
    form.NewPasswordEdit()->setText("prima");
    form.ConfirmationEdit()->setText("PRIMA");
    form.OkButton()->click();
    EXPECT_TRUE(form.isVisible());  // the confirmation is the same text, as typed

    form.NewPasswordEdit()->setText("prima");
    form.ConfirmationEdit()->setText("prima");
    form.OkButton()->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.Attempt().StoreNewPsw);
    // The confirmation was compared exactly, but the stored hash ignores case: "Prima" matches the
    // password typed as "prima".
    EXPECT_TRUE(PasswordMatches("Prima", form.Attempt().NewPsw));
}

TEST_F(LoginDialogTest, AbandoneazaRejects)
{
    TUserIdForm form(nullptr, login);
    // Shown first, so that being invisible after the click means it was closed.
    form.show();
    form.CancelButton()->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}
