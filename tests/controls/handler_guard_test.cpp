/*
 * Throws each kind of error at the display functions and at the handler wrappers, and checks which
 * text and message type reach the user. A scripted answerer in each test records the messages
 * instead of waiting for a click. The wrapper tests add that an exception stops at the boundary,
 * is reported once and turns the result into false.
 */
#include "controls/handler_guard.h"
#include "platform/core/messages.h"
#include "platform/db/db_errors.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// An exception_ptr lets errors of unrelated types share one table, even a thrown int.
struct Case {
    const char* name;
    std::exception_ptr error;
    QString text;  // empty: nothing shown
    TMsgDlgType type;
};
}  // namespace

TEST(HandlerGuard, EachErrorIsShownOnceTheWayItsKindAsks)
{
    const QString duplicate = QString::fromUtf8(kDuplicateRecordWarning);
    // A key violation loses its own text to the common warning. An engine error keeps its text and
    // adds the detail on a new line in angle brackets.
    const std::vector<Case> cases = {
        {"silent abort", std::make_exception_ptr(EAbort()), "", mtInformation},
        {"key violation", std::make_exception_ptr(EKeyViolation("Inserare", "UNIQUE constraint failed")), duplicate, mtWarning},
        {"engine error", std::make_exception_ptr(EDBEngineError("Eroare de acces la baza de date!", "disk I/O error")),
         "Eroare de acces la baza de date!\n<disk I/O error>", mtError},
        {"refusal", std::make_exception_ptr(EDatabaseError("Campul Cod trebuie completat")), "Campul Cod trebuie completat", mtWarning},
        {"other error", std::make_exception_ptr(std::runtime_error("Disc plin")), "Disc plin", mtError},
        {"unknown", std::make_exception_ptr(42), "Eroare necunoscuta.", mtError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedAnswerer answers;
        ShowHandlerError(c.error);
        if (c.text.isEmpty()) {
            EXPECT_TRUE(answers.messages.empty());
            continue;
        }
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].text, c.text);
        EXPECT_EQ(answers.messages[0].type, c.type);

        // A handler that throws it is stopped at the boundary: shown once, nothing escapes.
        TScriptedAnswerer again;
        // Starts true so that the false must come from Guarded. The new answerer receives this
        // second report, so the first one's count is not disturbed.
        bool ok = true;
        EXPECT_NO_THROW(ok = Guarded([&] { std::rethrow_exception(c.error); }));
        EXPECT_FALSE(ok);
        EXPECT_EQ(again.Texts(), QStringList{c.text});
    }
}

TEST(HandlerGuard, DatabaseErrorsCaughtByTypeShowTheSameTexts)
{
    // A key violation caught by a grid or an entry control gets the program's one
    // duplicate-record warning, not the engine layer's own wording.
    TScriptedAnswerer answers;
    ShowDatabaseError(EKeyViolation("Inserare", "UNIQUE constraint failed"));
    ShowDatabaseError(EDBEngineError("Eroare", "locked"));
    ShowDatabaseError(EDatabaseError("Refuz"));
    ASSERT_EQ(answers.messages.size(), 3u);
    EXPECT_EQ(answers.messages[0].text, QString::fromUtf8(kDuplicateRecordWarning));
    EXPECT_EQ(answers.messages[0].type, mtWarning);
    EXPECT_EQ(answers.messages[1].text, "Eroare\n<locked>");
    EXPECT_EQ(answers.messages[1].type, mtError);
    EXPECT_EQ(answers.messages[2].text, "Refuz");
    EXPECT_EQ(answers.messages[2].type, mtWarning);
}

TEST(HandlerGuard, WrappedHandlerRunsAndReportsSuccess)
{
    TScriptedAnswerer answers;
    int runs = 0;
    EXPECT_TRUE(Guarded([&] { ++runs; }));
    EXPECT_TRUE(Guarded([&] { ++runs; return false; }));  // a result is not a failure
    // Wrapping does not run the handler; the call below does. The counter rises before the throw,
    // so it reaches 3 although the handler fails.
    auto handler = GuardedHandler([&] { ++runs; throw EDatabaseError("Refuz"); });
    EXPECT_NO_THROW(handler());
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(answers.Texts(), QStringList{"Refuz"});
    EXPECT_NO_THROW(GuardedHandler(nullptr)());  // an empty handler does nothing
}
