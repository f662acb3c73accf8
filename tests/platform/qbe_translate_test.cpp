// Translation of QBE text into SQL, without a database.
#include "platform/db/db_errors.h"
#include "platform/db/qbe_translate.h"

#include <gtest/gtest.h>

namespace {

// Answers the translator's table lookups from a fixed schema. Only the part before the first dot
// counts and letter case is ignored, so Doc_in.DB and doc_in.db both give the quoted name
// "Doc_in". Returning false means an unknown table, which the translator reports with the spelling
// it was given.
bool lookup(const QString& spelling, QString& ref, std::vector<TQbeColumnInfo>& cols)
{
    const QString t = spelling.section('.', 0, 0);
    if (t.compare("Doc_in", Qt::CaseInsensitive) == 0 || t.compare("Doc_out", Qt::CaseInsensitive) == 0) {
        ref = '"' + (t.compare("Doc_in", Qt::CaseInsensitive) == 0 ? QString("Doc_in") : QString("Doc_out")) + '"';
        cols = {{"Contor", ftFloat, 0}, {"Numar", ftFloat, 0}, {"Tip", ftString, 3}, {"Data", ftDate, 0}, {"Explicatie", ftString, 255}};
        return true;
    }
    return false;
}

TQbeStatement translate(const QStringList& lines) { return TranslateQBE(lines, lookup); }

// Returns the error message, or an empty text when the translation succeeds; an empty text
// contains none of the expected parts, so an accepted query fails the check.
QString refusal(const QStringList& lines)
{
    try {
        translate(lines);
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return {};
}

// A cell may hold an example element and a constant together: "_join2, AE" both links Tip to the
// other table and demands the value AE.
const QStringList transfer = {
    "Query",
    "",
    "Doc_in.DB | Numar  | Tip        | Explicatie | ",
    "          | _join1 | _join2, AE | Transfer   | ",
    "",
    "Doc_out.DB | Numar  | Tip    | Explicatie               | ",
    "           | _join1 | _join2 | blank, changeto Transfer | ",
    "",
    "EndQuery",
};

}  // namespace

TEST(QbeTranslate, ChangeWithJoinedTableBecomesUpdateWithExists)
{
    TQbeStatement st = translate(transfer);
    EXPECT_FALSE(st.IsSelect);
    EXPECT_EQ(st.Sql,
              "UPDATE \"Doc_out\" SET \"Explicatie\" = ? WHERE (\"Doc_out\".\"Explicatie\" IS NULL OR \"Doc_out\".\"Explicatie\" = '') "
              "AND EXISTS (SELECT 1 FROM \"Doc_in\" q1 WHERE q1.\"Tip\" = ? AND q1.\"Explicatie\" = ? "
              "AND q1.\"Numar\" = \"Doc_out\".\"Numar\" AND q1.\"Tip\" = \"Doc_out\".\"Tip\")");
    // Parameters follow the order of the question marks in the SQL: the SET value first, then the
    // two constants inside EXISTS.
    EXPECT_EQ(st.Params, (QVariantList{"Transfer", "AE", "Transfer"}));
}

TEST(QbeTranslate, CheckMarksGiveDistinctOrderedAnswerWithTypedConstants)
{
    // The column type decides how a constant is read: 5.1.2024 under a date column becomes 5
    // January 2024, and 12.5 under a float column becomes a number. The shared element _a turns
    // into the equality between the two Numar columns.
    TQbeStatement st = translate({"Query", "", "Doc_in.db | Numar | Tip | Data", "| Check _a | Check | 5.1.2024", "",
                                  "Doc_out.DB | Numar | Contor", "| Check _a | 12.5", "EndQuery"});
    EXPECT_TRUE(st.IsSelect);
    EXPECT_EQ(st.Sql,
              "SELECT DISTINCT q1.\"Numar\" AS \"Numar\", q1.\"Tip\" AS \"Tip\", q2.\"Numar\" AS \"Numar_1\" "
              "FROM \"Doc_in\" q1, \"Doc_out\" q2 WHERE q1.\"Data\" = ? AND q1.\"Numar\" = q2.\"Numar\" AND q2.\"Contor\" = ? "
              "ORDER BY q1.\"Numar\", q1.\"Tip\", q2.\"Numar\"");
    EXPECT_EQ(st.Params, (QVariantList{QDate(2024, 1, 5), 12.5}));
    ASSERT_EQ(st.AnswerColumns.size(), 3u);
    // Both tables give a checked Numar, so the later one gets a suffix to keep the answer's names
    // unique.
    EXPECT_EQ(st.AnswerColumns[2].Name, "Numar_1");
}

TEST(QbeTranslate, RefusesFormsItDoesNotTranslate)
{
    struct Case {
        const char* what;
        QStringList lines;
        const char* expected;  // part of the message
    };
    // Forms outside the translated subset share one word in their message; the structural, name
    // and type errors must instead name the missing keyword or the offending text, such as abc
    // under the numeric Numar.
    const std::vector<Case> cases = {
        {"no EndQuery", {"Query", "", "Doc_in.DB | Numar", "| Check"}, "EndQuery"},
        {"no Query", {"Doc_in.DB | Numar", "| Check", "EndQuery"}, "Query"},
        {"operator", {"Query", "", "Doc_in.DB | Numar", "| Check, >5", "", "EndQuery"}, "nesuportata"},
        {"wildcard", {"Query", "", "Doc_in.DB | Tip", "| Check A..", "", "EndQuery"}, "nesuportata"},
        {"calc", {"Query", "", "Doc_in.DB | Numar", "| Check, calc _a*2", "", "EndQuery"}, "nesuportata"},
        {"or", {"Query", "", "Doc_in.DB | Tip", "| Check, or AE", "", "EndQuery"}, "nesuportata"},
        {"delete row", {"Query", "", "Doc_in.DB | Tip", "Delete | AE", "", "EndQuery"}, "nesuportata"},
        {"two rows", {"Query", "", "Doc_in.DB | Tip", "| Check", "| AE", "", "EndQuery"}, "nesuportata"},
        {"nothing asked", {"Query", "", "Doc_in.DB | Tip", "| AE", "", "EndQuery"}, "nesuportata"},
        {"change and check", {"Query", "", "Doc_in.DB | Tip | Numar", "| Check | changeto 3", "", "EndQuery"}, "nesuportata"},
        {"changeto foreign element", {"Query", "", "Doc_in.DB | Tip | Numar", "| _t | changeto _n", "", "Doc_out.DB | Numar", "| _n", "", "EndQuery"}, "nesuportata"},
        {"unknown table", {"Query", "", "Nimic.DB | Tip", "| Check", "", "EndQuery"}, "Nimic.DB"},
        {"unknown field", {"Query", "", "Doc_in.DB | Nimic", "| Check", "", "EndQuery"}, "Nimic"},
        {"number expected", {"Query", "", "Doc_in.DB | Numar | Tip", "| abc | Check", "", "EndQuery"}, "abc"},
    };
    for (const Case& c : cases) {
        const QString msg = refusal(c.lines);
        EXPECT_TRUE(msg.contains(c.expected)) << c.what << ": " << msg.toStdString();
    }
}

TEST(QbeTranslate, QuotedConstantsKeepCommasAndKeywords)
{
    // Unquoted, this cell would split at the comma into the keyword blank and an or condition; in
    // quotes it is one constant.
    TQbeStatement st = translate({"Query", "", "Doc_in.DB | Explicatie | Tip", "| \"blank, or\" | Check", "", "EndQuery"});
    EXPECT_EQ(st.Params, (QVariantList{"blank, or"}));
}
