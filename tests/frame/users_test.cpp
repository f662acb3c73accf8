// Users without a database: the initials rule, password hashes and the login rules.
#include "frame/users.h"

#include <gtest/gtest.h>

namespace {
// Tests that hash derive from this fixture, so they run with the cheapest limits and leave the
// default ones set for whatever runs next. The initials test needs no hashing and goes without it.
class UsersTest : public ::testing::Test {
protected:
    void SetUp() override { UseMinimalPasswordHashLimits(); }
    void TearDown() override { UseDefaultPasswordHashLimits(); }
};

// The password is hashed on the way in, and an empty one stays empty. A test that needs an older
// plain password must build the TUserRecord itself.
TUserRecord user(const QString& init, const QString& name, int level, const QString& password = {})
{
    return TUserRecord{init, name, level, HashPassword(password)};
}
}  // namespace

TEST(Initials, FromNames)
{
    const struct {
        const char* name;
        const char* initials;
    } cases[] = {
        {"Ana Maria Pop Ionescu", "AMP"},
        {"Popescu-Ionescu", "P"},
        {"Pop, Ion", "PI"},
        {"ion pop", "ip"},
        {"  Ion..Pop;;Vasile  ", "IPV"},
        {"Ion", "I"},
        {"", ""},
        {" ,.; ", ""},
        {"Ștefan Ţară", "ȘŢ"},
    };
    // Spaces, commas, dots and semicolons part the words but a hyphen does not, so
    // "Popescu-Ionescu" gives one letter. Case is kept, and at most three words count. The texts
    // are decoded as UTF-8 because a letter such as Ș takes more than one byte.
    for (const auto& c : cases)
        EXPECT_EQ(InitialsOfName(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
}

TEST_F(UsersTest, HashIsSaltedAndHidesThePassword)
{
    const QString a = HashPassword("secret");
    const QString b = HashPassword("secret");
    EXPECT_NE(a, b);  // salted
    EXPECT_TRUE(IsPasswordHash(a));
    EXPECT_LE(a.size(), 128);  // fits User.Psw
    EXPECT_FALSE(a.contains("secret", Qt::CaseInsensitive));
    EXPECT_TRUE(PasswordMatches("secret", a));
    EXPECT_TRUE(PasswordMatches("SECRET", a));
    EXPECT_TRUE(PasswordMatches("SeCrEt", b));
    // Only case is forgiven: a trailing space makes another password.
    EXPECT_FALSE(PasswordMatches("secret ", a));
    EXPECT_FALSE(PasswordMatches("", a));
    // An empty password has no hash, which is how a user without a password is told from one who
    // has one.
    EXPECT_TRUE(HashPassword("").isEmpty());
}

TEST_F(UsersTest, HashesMadeWithOtherLimitsStillVerify)
{
    const QString quick = HashPassword("abc");
    // The hash was made with the minimal limits and is checked under the default ones, so the
    // check must take its limits from the stored text.
    UseDefaultPasswordHashLimits();
    EXPECT_TRUE(PasswordMatches("ABC", quick));
}

TEST_F(UsersTest, OlderPlainPasswordMatchesWithoutCaseAndIsReplacedByItsHash)
{
    EXPECT_TRUE(PasswordMatches("PAROLA", "parola"));
    EXPECT_FALSE(PasswordMatches("alta", "parola"));
    // AP's record is built directly so that its password stays plain; user() would have hashed it.
    TUserLogin login({TUserRecord{"AP", "Ana Pop", 1, "parola"}, user("IV", "Ion Vasile", 2)});
    const TLoginAttempt a = login.Check(0, "Parola", "", "");
    ASSERT_EQ(a.Outcome, TLoginOutcome::Ok);
    // No new password was typed, yet one is to be stored: logging in with an older plain password
    // hands back its hash for the caller to write.
    ASSERT_TRUE(a.StoreNewPsw);
    EXPECT_TRUE(IsPasswordHash(a.NewPsw));
    EXPECT_TRUE(PasswordMatches("parola", a.NewPsw));
}

TEST_F(UsersTest, WhoMustLogIn)
{
    EXPECT_FALSE(TUserLogin({}).NeedsDialog());
    // One user without a password goes straight in. A password, or a second user even when neither
    // has one, makes the dialog necessary.
    EXPECT_FALSE(TUserLogin({user("IP", "Ion Pop", 2)}).NeedsDialog());
    EXPECT_TRUE(TUserLogin({user("IP", "Ion Pop", 2, "x")}).NeedsDialog());
    EXPECT_TRUE(TUserLogin({user("IP", "Ion Pop", 2), user("AV", "Ana V", 1)}).NeedsDialog());

    const TLoggedUser none = TUserLogin({}).AutoLogin();
    EXPECT_TRUE(none.Init.isEmpty());
    EXPECT_TRUE(none.Name.isEmpty());
    EXPECT_EQ(none.Level, 0);
    const TLoggedUser sole = TUserLogin({user("IP", "Ion Pop", 2)}).AutoLogin();
    EXPECT_EQ(sole.Init, "IP");
    EXPECT_EQ(sole.Name, "Ion Pop");
    // The record holds level 2, but a sole user logs in at level 0.
    EXPECT_EQ(sole.Level, 0);
}

TEST_F(UsersTest, CheckingAPassword)
{
    // Index 0 has a password and index 1 has none, so the cases cover both kinds of user; -1 and 2
    // lie just outside the list.
    TUserLogin login({user("AP", "Ana Pop", 1, "Mar"), user("IV", "Ion Vasile", 2)});

    const struct {
        int index;
        const char* typed;
        const char* newPassword;
        const char* confirmation;
        TLoginOutcome outcome;
        bool stores;
    } cases[] = {
        {0, "mar", "", "", TLoginOutcome::Ok, false},
        {0, "MAR", "", "", TLoginOutcome::Ok, false},
        {0, "par", "", "", TLoginOutcome::WrongPassword, false},
        {0, "", "", "", TLoginOutcome::WrongPassword, false},
        {0, "par", "nou", "nou", TLoginOutcome::WrongPassword, false},
        {0, "mar", "nou", "nou", TLoginOutcome::Ok, true},
        {0, "mar", "nou", "NOU", TLoginOutcome::ConfirmationDiffers, false},
        {1, "", "", "", TLoginOutcome::Ok, false},
        {1, "orice", "", "", TLoginOutcome::Ok, false},
        {1, "", "prima", "prima", TLoginOutcome::Ok, true},
        {1, "", "prima", "", TLoginOutcome::ConfirmationDiffers, false},
        {-1, "", "", "", TLoginOutcome::NoUser, false},
        {2, "", "", "", TLoginOutcome::NoUser, false},
    };
    // The old password is checked first: "par" with a matching new pair is WrongPassword and
    // stores nothing. The confirmation is compared with case, so "nou" and "NOU" differ. A user
    // without a password gets in whatever is typed.
    for (const auto& c : cases) {
        const TLoginAttempt a = login.Check(c.index, c.typed, c.newPassword, c.confirmation);
        EXPECT_EQ(a.Outcome, c.outcome) << c.index << " " << c.typed << " " << c.newPassword;
        EXPECT_EQ(a.StoreNewPsw, c.stores) << c.index << " " << c.typed << " " << c.newPassword;
        if (a.StoreNewPsw) {
            EXPECT_TRUE(PasswordMatches(c.newPassword, a.NewPsw));
            // Stored as a hash. (A three-letter password can turn up by chance among the
            // hash's random letters, so "does not contain it" is checked on a longer one above.)
            EXPECT_TRUE(IsPasswordHash(a.NewPsw));
            EXPECT_NE(a.NewPsw, QString(c.newPassword));
        }
        // Only a successful attempt has an index inside the list, so the record is looked up here
        // and not before. With two users the stored level is given unchanged.
        if (a.Outcome == TLoginOutcome::Ok) {
            const TUserRecord& rec = login.Users()[size_t(c.index)];
            EXPECT_EQ(a.User.Init, rec.Init);
            EXPECT_EQ(a.User.Name, rec.Name);
            EXPECT_EQ(a.User.Level, rec.Acces);
        }
    }
}

TEST_F(UsersTest, SoleUserWithPasswordMustTypeItAndLogsInAtLevelZero)
{
    TUserLogin login({user("IP", "Ion Pop", 2, "cheie")});
    ASSERT_TRUE(login.NeedsDialog());
    EXPECT_EQ(login.Check(0, "alta", "", "").Outcome, TLoginOutcome::WrongPassword);
    // The level is 0 here although the record says 2, so typing the right password does not bring
    // a sole user's stored level back.
    const TLoginAttempt a = login.Check(0, "CHEIE", "", "");
    ASSERT_EQ(a.Outcome, TLoginOutcome::Ok);
    EXPECT_EQ(a.User.Init, "IP");
    EXPECT_EQ(a.User.Level, 0);
}
