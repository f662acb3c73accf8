// Users on both engines: the login over the users table, the users editor, and that no
// password text is stored or shown.
#include "frame/login_dialog.h"
#include "controls/program_utils.h"
#include "frame/app_exception.h"
#include "frame/password_edit.h"
#include "frame/settings_state.h"
#include "frame/user_table.h"
#include "frame/users_editor.h"
#include "platform/core/messages.h"
#include "schema/database_validator.h"
#include "schema/stored_schema.h"
#include "support/db_test.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <functional>

namespace {
// The fixture builds both tables on the database that DbTest supplies. Helpers write users through
// TUserTable but read them back with plain SQL, so a test sees what is really in the columns. A
// login dialog blocks its caller in its own event loop, so a test must queue its steps with
// DriveLogin before it calls the login.
class UserTableTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested here before Db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every AddUser with a password computes a hash, so the cheapest limits keep the tests
        // quick. TearDown puts the default ones back.
        UseMinimalPasswordHashLimits();
        // The two tables as the program creates them.
        for (const char* name : {"User.db", "Acces.DB"}) {
            const TVTable* def = StoredSchema().Find(name);
            // The assertion returns from SetUp, so a missing definition fails the test by name
            // instead of being dereferenced below.
            ASSERT_NE(def, nullptr) << name;
            Db().CreateTable(def->BaseName(), EngineFieldDefs(*def), EngineIndexDefs(*def));
        }
        // The levels go in out of order, so the 0, 1, 2 expected from the editor's level list
        // cannot come from insertion order alone. Only level 0 gets a true "Utilizatori".
        for (int level : {2, 0, 1})
            Db().Exec(R"(INSERT INTO "Acces" ("Niv_acces", "Utilizatori") VALUES (?, ?))", {level, level == 0});
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped or failed SetUp too, so this also runs when
        // the minimal limits were not set.
        UseDefaultPasswordHashLimits();
        DbTest::TearDown();
    }
    void AddUser(const QString& init, const QString& name, int level, const QString& password = {})
    {
        // HashPassword gives an empty text for an empty password, so leaving the argument out
        // stores a user without a password and not the hash of an empty one.
        TUserTable(Db()).Insert(TUserRecord{init, name, level, HashPassword(password)});
    }
    QString StoredPsw(const QString& init)
    {
        // A NULL, an empty text and a missing row all come back as an empty string, so an empty
        // result only means "no password" when the row is known to exist.
        return Scalar(R"(SELECT "Psw" FROM "User" WHERE "Init" = ?)", {init}).toString();
    }
    // Every text stored in the users table.
    QString StoredText()
    {
        QString all;
        QSqlQuery q = Db().Exec(R"(SELECT "Init", "Name", "Psw" FROM "User")");
        // One line for each user, such as "AP|Ana Pop|" followed by the password column. The bar
        // lets a test look for complete initials: "APA|" does not match inside "AP|".
        while (q.next())
            all += q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString() + '\n';
        return all;
    }
    // Runs `step` on the login dialog once it is shown (modal), then again while it
    // stays open, each step taking the form; the last step must close it.
    void DriveLogin(std::vector<std::function<void(TUserIdForm&)>> steps)
    {
        // The steps are kept in the fixture because they run from timers after this call has
        // returned. Resetting the index lets one test drive two logins in turn.
        m_steps = std::move(steps);
        m_step = 0;
        scheduleStep();
    }
    void scheduleStep()
    {
        // A zero timer only fires once an event loop runs, which here is the loop of the modal
        // dialog that the test opens next.
        QTimer::singleShot(0, [this] {
            auto* form = dynamic_cast<TUserIdForm*>(QApplication::activeModalWidget());
            // The timer can fire before the dialog is the active modal window. The step is then
            // not used up, and the next turn of the loop tries again.
            if (!form) {
                scheduleStep();
                return;
            }
            ASSERT_LT(m_step, m_steps.size()) << "the dialog is still open";
            // The index moves on before the step is called, so the test below already compares the
            // number of steps begun with the number given.
            m_steps[m_step++](*form);
            // A refused attempt leaves the form visible and queues the next step. With a wrong and
            // then a right password, step 0 leads to step 1, and the accepted one ends the chain.
            if (form->isVisible() && m_step < m_steps.size())
                scheduleStep();
        });
    }

    // GoogleTest makes a new fixture for each test, so the recorded messages and beeps start empty
    // every time.
    TScriptedAnswerer answers;
    std::vector<std::function<void(TUserIdForm&)>> m_steps;
    size_t m_step = 0;
};

// The result says whether somebody logged in; the user comes back through the three references.
// The null first argument means the dialog has no parent.
bool login(TDatabase& db, QString& init, QString& name, int& level)
{
    return UserLogin(nullptr, db, init, name, level);
}
}  // namespace

TEST_P(UserTableTest, EmptyTableLogsInWithoutDialog)
{
    // The values start out filled, so the checks prove that the login overwrites them even when
    // there is no user at all.
    QString init = "x", name = "y";
    int level = 5;
    ASSERT_TRUE(login(Db(), init, name, level));
    EXPECT_TRUE(init.isEmpty());
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(level, 0);
}

TEST_P(UserTableTest, SoleUserWithoutPasswordLogsInAtLevelZero)
{
    // The record says level 2, yet the login must give 0: a sole user gets level 0 whatever is
    // stored.
    AddUser("IP", "Ion Pop", 2);
    QString init, name;
    int level = 5;
    ASSERT_TRUE(login(Db(), init, name, level));
    EXPECT_EQ(init, "IP");
    EXPECT_EQ(name, "Ion Pop");
    EXPECT_EQ(level, 0);
}

TEST_P(UserTableTest, SoleUserWithPasswordIsAskedForIt)
{
    AddUser("IP", "Ion Pop", 2, "cheie");
    // The wrong text costs one beep and leaves the dialog open, so the second step runs on the
    // same form. "CHEIE" then matches "cheie", as case does not count.
    DriveLogin({
        [](TUserIdForm& f) {
            f.PasswordEdit()->setText("gresit");
            f.OkButton()->click();
        },
        [](TUserIdForm& f) {
            f.PasswordEdit()->setText("CHEIE");
            f.OkButton()->click();
        },
    });
    QString init, name;
    int level = 5;
    ASSERT_TRUE(login(Db(), init, name, level));
    // Both steps ran, so the first attempt was really refused and did not close the dialog.
    EXPECT_EQ(m_step, 2u);
    EXPECT_EQ(answers.beeps, 1);
    EXPECT_EQ(init, "IP");
    EXPECT_EQ(level, 0);
}

TEST_P(UserTableTest, AbandoningLeavesTheCurrentUserAlone)
{
    AddUser("AP", "Ana Pop", 1, "mar");
    AddUser("IV", "Ion Vasile", 2);
    // These values belong to neither user, so any write to the current user during the abandoned
    // login would show.
    CurrentUserCode = "ZZ";
    CurrentUserLevel = 7;
    DriveLogin({[](TUserIdForm& f) { f.CancelButton()->click(); }});
    EXPECT_FALSE(LogInCurrentUser(nullptr));
    EXPECT_EQ(CurrentUserCode, "ZZ");
    EXPECT_EQ(CurrentUserLevel, 7);
}

TEST_P(UserTableTest, CaseInsensitiveMatchMakesTheCurrentUser)
{
    AddUser("AP", "Ana Pop", 1, "Mar");
    // IV has no password, but a second user is enough to bring up the dialog.
    AddUser("IV", "Ion Vasile", 2);
    DriveLogin({[](TUserIdForm& f) {
        // Row 0 is AP. The row chosen in the grid decides whose password is checked.
        f.UserGrid()->setCurrentCell(0, 0);
        f.PasswordEdit()->setText("mAR");
        f.OkButton()->click();
    }});
    ASSERT_TRUE(LogInCurrentUser(nullptr));
    EXPECT_EQ(CurrentUserCode, "AP");
    EXPECT_EQ(CurrentUserName, "Ana Pop");
    EXPECT_EQ(CurrentUserLevel, 1);
}

TEST_P(UserTableTest, NewPasswordSetAtLoginIsStoredHashed)
{
    AddUser("AP", "Ana Pop", 1, "mar");
    AddUser("IV", "Ion Vasile", 2);
    DriveLogin({[](TUserIdForm& f) {
        // Row 1 is IV, who has no password yet, so the password field can stay empty and the two
        // new texts are enough.
        f.UserGrid()->setCurrentCell(1, 0);
        f.NewPasswordEdit()->setText("primavara");
        f.ConfirmationEdit()->setText("primavara");
        f.OkButton()->click();
    }});
    QString init, name;
    int level = 0;
    ASSERT_TRUE(login(Db(), init, name, level));
    EXPECT_EQ(init, "IV");
    EXPECT_EQ(level, 2);
    const QString stored = StoredPsw("IV");
    EXPECT_TRUE(IsPasswordHash(stored));
    // The upper case text matches the hash of "primavara", so the case is already folded when a
    // new password is hashed at login.
    EXPECT_TRUE(PasswordMatches("PRIMAVARA", stored));
    // The search covers the names and initials as well as the password column, and ignores case,
    // so a folded copy of the password would be found too.
    EXPECT_FALSE(StoredText().contains("primavara", Qt::CaseInsensitive));
    EXPECT_FALSE(StoredText().contains("mar|", Qt::CaseInsensitive));

    // The next login asks for it.
    DriveLogin({
        [](TUserIdForm& f) {
            f.UserGrid()->setCurrentCell(1, 0);
            f.OkButton()->click();  // no password typed: refused
        },
        [](TUserIdForm& f) {
            f.PasswordEdit()->setText("Primavara");
            f.OkButton()->click();
        },
    });
    ASSERT_TRUE(login(Db(), init, name, level));
    EXPECT_EQ(answers.beeps, 1);
    EXPECT_EQ(init, "IV");
}

TEST_P(UserTableTest, OlderPlainPasswordsAreReplacedByHashes)
{
    // Written with plain SQL because AddUser would hash the password, and this test needs a row
    // that still holds it as text.
    Db().Exec(R"(INSERT INTO "User" ("Init", "Name", "Psw", "Acces") VALUES ('AP', 'Ana Pop', 'parola', 0))");
    Db().Exec(R"(INSERT INTO "User" ("Init", "Name", "Psw", "Acces") VALUES ('IV', 'Ion Vasile', NULL, 2))");
    // The result counts the rows changed: AP is hashed, while IV's NULL is passed over and stays
    // "no password".
    EXPECT_EQ(TUserTable(Db()).HashPlainPasswords(), 1);
    EXPECT_TRUE(PasswordMatches("PAROLA", StoredPsw("AP")));
    EXPECT_TRUE(StoredPsw("IV").isEmpty());
    EXPECT_FALSE(StoredText().contains("parola", Qt::CaseInsensitive));
    // A second run finds nothing to do, so a hash is recognised and not hashed again, which would
    // make the password stop matching.
    EXPECT_EQ(TUserTable(Db()).HashPlainPasswords(), 0);
}

TEST_P(UserTableTest, EditorDerivesInitialsAndRefusesDuplicatesWithoutLosingTheRow)
{
    AddUser("AP", "Ana Pop", 1);
    TUsersEditing editing(Db());
    editing.Load();
    // The levels come back in ascending order although SetUp inserted them as 2, 0, 1.
    EXPECT_EQ(editing.AccessLevels(), (std::vector<int>{0, 1, 2}));

    int row = editing.AddRow();
    editing.SetName(row, "Ana Maria Pop Ionescu");
    // The initials follow from the name as soon as it is set, before any post, and stop at three
    // words.
    EXPECT_EQ(editing.Row(row).Init, "AMP");
    editing.SetAcces(row, 2);
    EXPECT_FALSE(editing.PostRow(row));  // 21 characters do not fit the 20 of the name
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, QString::fromUtf8(DbMsg::ValueTooLong).arg("Name"));
    // The answerer keeps collecting, so it is emptied here to let the later count of one message
    // stand for the duplicate alone.
    answers.messages.clear();
    editing.SetName(row, "Ana Maria Pop");
    EXPECT_EQ(editing.Row(row).Init, "AMP");
    ASSERT_TRUE(editing.PostRow(row));

    row = editing.AddRow();
    editing.SetName(row, "Andrei Popa");
    // "Andrei Popa" gives the same initials as "Ana Pop", which makes the record a duplicate.
    EXPECT_EQ(editing.Row(row).Init, "AP");
    EXPECT_FALSE(editing.PostRow(row));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, QString::fromUtf8(kDuplicateRecordWarning));
    EXPECT_EQ(answers.messages[0].type, mtWarning);
    // The refused row keeps its text and stays pending, so changing the initials alone is enough
    // for the next post.
    EXPECT_TRUE(editing.IsPending(row));
    EXPECT_EQ(editing.Row(row).Name, "Andrei Popa");
    editing.SetInit(row, "APA");
    ASSERT_TRUE(editing.PostAll());

    editing.SetName(row, "");  // an empty name clears the initials
    EXPECT_TRUE(editing.Row(row).Init.isEmpty());
    // Setting the name derives the initials anew, so the hand-typed APA gives way to APJ.
    editing.SetName(row, "Andrei Popa Junior");
    ASSERT_TRUE(editing.PostRow(row));

    const QString names = StoredText();
    EXPECT_TRUE(names.contains("AMP|Ana Maria Pop|"));
    EXPECT_TRUE(names.contains("APJ|Andrei Popa Junior|"));
    EXPECT_FALSE(names.contains("APA|"));
    // AP, AMP and APJ make three. The last post changed the row stored as APA and did not add
    // another.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "User")").toInt(), 3);
}

TEST_P(UserTableTest, EditorRefusesTooLongTextsWithAMessage)
{
    TUsersEditing editing(Db());
    editing.Load();
    const int row = editing.AddRow();
    // 34 characters against a limit of 20. The row must stay pending with nothing written, so the
    // text is not cut to fit.
    editing.SetName(row, "Un nume mult prea lung pentru camp");
    EXPECT_FALSE(editing.PostRow(row));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(editing.IsPending(row));
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "User")").toInt(), 0);
}

TEST_P(UserTableTest, EditorSetsPasswordsOnlyAsHashesAndNeverShowsThem)
{
    AddUser("AP", "Ana Pop", 1);
    TUserForm form(nullptr, Db());
    QTableWidget* grid = form.Grid();
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Nume");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Initiale");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Acces");
    EXPECT_EQ(form.windowTitle(), "Utilizatori");

    // A confirmation that differs stores nothing.
    grid->setCurrentCell(0, 0);
    // The two texts are compared with case, unlike a password at login, so "Secret" and "secret"
    // count as different.
    EXPECT_FALSE(form.Editing().SetPassword(0, "Secret", "secret"));
    EXPECT_TRUE(StoredPsw("AP").isEmpty());

    bool driven = false;
    // Queued before the click, because the click does not return until the password dialog closes.
    // The assertion inside leaves only the lambda, so `driven` tells the test whether the steps
    // were carried out.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<TUserPasswordDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->PasswordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dlg->ConfirmationEdit()->echoMode(), QLineEdit::Password);
        dlg->PasswordEdit()->setText("Secret");
        dlg->ConfirmationEdit()->setText("Secret");
        dlg->OkButton()->click();
        driven = true;
    });
    form.PasswordButton()->click();
    ASSERT_TRUE(driven);
    EXPECT_TRUE(PasswordMatches("SECRET", StoredPsw("AP")));

    // Nothing of the password or its hash in the grid, the table's texts or any message.
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            EXPECT_FALSE(grid->item(r, c)->text().contains("secret", Qt::CaseInsensitive));
            // Encoded Argon2 hashes begin with this text, so a hash shown in a cell would be
            // caught as well as the password itself.
            EXPECT_FALSE(grid->item(r, c)->text().contains("$argon2"));
        }
    EXPECT_FALSE(StoredText().contains("secret", Qt::CaseInsensitive));
    for (const QString& t : answers.Texts())
        EXPECT_FALSE(t.contains("secret", Qt::CaseInsensitive));

    // Two empty texts remove the password.
    EXPECT_TRUE(form.Editing().SetPassword(0, "", ""));
    EXPECT_TRUE(StoredPsw("AP").isEmpty());
}

TEST_P(UserTableTest, EditorGridEditsPostWhenLeavingTheRowAndOnClose)
{
    AddUser("AP", "Ana Pop", 1);
    TUserForm form(nullptr, Db());
    QTableWidget* grid = form.Grid();
    form.InsertUser();
    ASSERT_EQ(grid->rowCount(), 2);
    // Setting a cell's text goes through the same change handling as typing, so the initials cell
    // is filled in at once.
    grid->item(1, TUserForm::colName)->setText("Vasile Ion");
    EXPECT_EQ(grid->item(1, TUserForm::colInit)->text(), "VI");
    grid->item(1, TUserForm::colAcces)->setText("2");
    grid->item(1, TUserForm::colAcces)->setText("doi");  // no level: the previous one stays
    EXPECT_EQ(grid->item(1, TUserForm::colAcces)->text(), "2");
    grid->setCurrentCell(0, 0);  // leaving the row posts it
    EXPECT_EQ(Scalar(R"(SELECT "Acces" FROM "User" WHERE "Init" = 'VI')").toInt(), 2);

    // The new name again gives "AP", so the initials are set after it; in the other order the
    // derived ones would replace "APO".
    grid->item(0, TUserForm::colName)->setText("Ana Popescu");
    grid->item(0, TUserForm::colInit)->setText("APO");
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Scalar(R"(SELECT "Name" FROM "User" WHERE "Init" = 'APO')").toString(), "Ana Popescu");
    // The old initials are gone, so changing them alters the stored row and leaves no copy behind.
    EXPECT_FALSE(Scalar(R"(SELECT "Name" FROM "User" WHERE "Init" = 'AP')").isValid());
}

TEST_P(UserTableTest, EditorStaysOpenWhenTheLastRowIsRefused)
{
    AddUser("AP", "Ana Pop", 1);
    TUserForm form(nullptr, Db());
    // Shown without a modal loop, so the test keeps control and isVisible() can tell whether OK
    // closed the form.
    form.show();
    form.InsertUser();
    form.Grid()->item(1, TUserForm::colName)->setText("Andrei Popa");  // "AP" again
    form.OkButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(kDuplicateRecordWarning)));
    // Correcting the row still on screen and pressing OK again must be enough, with nothing typed
    // twice.
    form.Grid()->item(1, TUserForm::colInit)->setText("APA");
    form.OkButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "User")").toInt(), 2);
}

// GoogleTest matches parameters to tests when the program starts and not by their order in the
// file, so the test below runs on both engines too.
INSTANTIATE_DB_TEST(UserTableTest);

TEST_P(UserTableTest, EditorKeysAndColumnHints)
{
    AddUser("AP", "Ana Pop", 1);
    AddUser("IV", "Ion Vasile", 2);
    QLabel status;
    // The label is a local that other code now points to, so it is withdrawn at the end, after the
    // form that writes to it is gone.
    SetStatusLabel(&status);
    {
        TUserForm form(nullptr, Db());
        QTableWidget* grid = form.Grid();
        // Each move changes the column, so each must replace the hint of the one before.
        grid->setCurrentCell(0, TUserForm::colInit);
        EXPECT_EQ(status.text(), "Initialele unice ale utilizatorului.");
        grid->setCurrentCell(0, TUserForm::colAcces);
        EXPECT_EQ(status.text(), QString::fromUtf8("Completati astfel: 0 pentru administrator, 1 pentru secretar, 2 pentru agenti de vînzare."));
        grid->setCurrentCell(1, TUserForm::colName);
        EXPECT_EQ(status.text(), "Numele si prenumele utilizatorului, agentului de vinzare, etc.");

        // The current row is 1, so Ctrl+Delete removes IV from the table at once, without waiting
        // for OK.
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(grid->rowCount(), 1);
        EXPECT_FALSE(Scalar(R"(SELECT "Name" FROM "User" WHERE "Init" = 'IV')").isValid());
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(grid->currentRow(), 1);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);  // a new row is only dropped
        EXPECT_EQ(grid->rowCount(), 1);
        QTest::keyClick(grid, Qt::Key_Insert);  // an empty new row is not written
        form.OkButton()->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    SetStatusLabel(nullptr);
    // Only AP is left: IV was deleted, one new row was dropped and the empty one was passed over
    // when OK closed the form.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "User")").toInt(), 1);
}
