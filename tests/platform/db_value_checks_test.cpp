// Both engines hold the same data: plain SQL that PostgreSQL refuses is refused on SQLite
// too, and field conversions refuse what an engine would refuse or alter, with a clear message.
#include "platform/db/db_errors.h"
#include "platform/db/value_text.h"
#include "support/db_test.h"

#include <QSqlQuery>

namespace {

// Each test starts from a fresh fixture table T with one column per kind of value, and writes to
// it by two routes. Statements go through Exec, where a bad value is stopped either by the layer
// before the engine sees it or by the engine's own types and checks. Table fields go through
// SetValue, which converts and refuses before Post. Refusals arrive as EDatabaseError or its
// engine subclass, and several tests then read T back to show that nothing refused was stored.
// Expectations split on IsPg() where the engines word or report things differently.
class ValueChecksTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        MakeTable("T", "Cod A5, Den A30, Val N, Nr I, Mic S, Activ L, Zi D", "Cod");
        // Moment goes in through AddColumn, so the cases also cover a column added to an existing
        // table.
        Db().AddColumn("T", TFieldDef("Moment", ftDateTime));
    }
    // Runs a bound insert into column `field`; true when the engine accepted it.
    bool accepts(const QString& field, const QVariant& value)
    {
        // A refusal leaves the block before Commit, so the guard rolls the insert back and the
        // next call starts clean. The key counter moves on even then, giving K1, K2 and so on, so
        // a duplicate key can't be mistaken for a refused value.
        try {
            TTransaction tr(Db());
            Db().Exec("INSERT INTO \"T\" (\"Cod\", \"" + field + "\") VALUES (?, ?)", {QString("K%1").arg(++m_key), value});
            tr.Commit();
            return true;
        } catch (const EDatabaseError&) {
            return false;
        }
    }
    int m_key = 0;
};

TEST_P(ValueChecksTest, PlainSqlKeepsTheDeclaredTypesAndWidths)
{
    struct Case {
        const char* field;
        QVariant value;
        bool accepted;
    };
    // The limits are tried from both sides: the five Romanian letters repeated 6 times make
    // exactly 30 characters and pass, and one more "x" makes 31. 40000 is above the 16-bit maximum
    // of 32767, and 3000000000 above the 32-bit 2147483647. 2024 is a leap year, so 29 February
    // passes while the 30th does not.
    const std::vector<Case> cases = {
        {"Val", QString("abc"), false},
        {"Val", QString("12.5"), true},
        {"Val", 7, true},
        {"Den", QString(40, 'x'), false},
        {"Den", QString(30, 'x'), true},
        // Widths count characters: 30 letters outside the basic plane are 60 UTF-16 units.
        {"Den", QString::fromUcs4(std::u32string(30, U'\U0001F600').c_str(), 30), true},
        {"Den", QString::fromUtf8("ăâîșț").repeated(6), true},
        {"Den", QString::fromUtf8("ăâîșț").repeated(6) + "x", false},
        {"Activ", 2, false},
        {"Activ", QString("banana"), false},
        {"Activ", true, true},
        {"Zi", QString("05.03.2024"), false},
        {"Zi", QString("2024-02-30"), false},
        {"Zi", QString("2024-02-29xyz"), false},
        {"Zi", QString("2024-02-29"), true},
        {"Zi", QDate(2024, 2, 29), true},
        {"Mic", 40000, false},
        {"Mic", -32768, true},
        {"Nr", 3000000000LL, false},
        {"Nr", QString("abc"), false},
        {"Nr", 12, true},
        {"Moment", QString("ieri"), false},
        {"Moment", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accepts(c.field, c.value), c.accepted) << c.field << " " << c.value.toString().toStdString();
}

TEST_P(ValueChecksTest, QbeStyleUpdateCannotPutTextInANumber)
{
    // The updates below have no WHERE and need a row to act on, since a column check runs only for
    // rows being written. No transaction is open, so the first refusal cannot make PostgreSQL
    // reject the second update for that reason alone.
    Db().Exec("INSERT INTO \"T\" (\"Cod\", \"Val\") VALUES (?, ?)", {"A", 1.5});
    EXPECT_THROW(Db().Exec("UPDATE \"T\" SET \"Val\" = 'abc'"), EDatabaseError);
    EXPECT_THROW(Db().Exec("UPDATE \"T\" SET \"Den\" = ?", {QString(31, 'y')}), EDatabaseError);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Val\" FROM \"T\"").toDouble(), 1.5);
}

TEST_P(ValueChecksTest, ATooLongTextWrittenByAStatementNamesItsFieldAndWidth)
{
    Db().Exec("INSERT INTO \"T\" (\"Cod\", \"Den\") VALUES (?, ?)", {"A", "scurt"});
    // An insert, an update and an update with unquoted names must all be refused alike; on SQLite
    // the message spells the field Den in each case.
    const std::vector<std::pair<QString, QVariantList>> statements = {
        {"INSERT INTO \"T\" (\"Cod\", \"Den\") VALUES (?, ?)", {"B", QString(31, 'y')}},
        {"UPDATE \"T\" SET \"Den\" = ? WHERE \"Cod\" = ?", {QString(31, 'y'), "A"}},
        {"UPDATE T SET Den = ? WHERE Cod = ?", {QString(40, 'y'), "A"}},
    };
    for (const auto& [sql, values] : statements) {
        try {
            Db().Exec(sql, values);
            ADD_FAILURE() << "accepted: " << sql.toStdString();
        } catch (const EDBEngineError& e) {
            if (IsPg()) {
                // The server names the width; the column is not in its words.
                EXPECT_TRUE(e.FullText().contains("(30)")) << e.FullText().toStdString();
            } else {
                EXPECT_EQ(e.Message(), "Valoare prea lunga pentru campul Den: cel mult 30 caractere") << sql.toStdString();
            }
        }
    }
    // A refused number names its field too.
    if (!IsPg()) {
        // PostgreSQL's error for bad number text does not name the column, so this wording is
        // expected on SQLite only.
        try {
            Db().Exec("UPDATE \"T\" SET \"Val\" = 'abc'");
            ADD_FAILURE() << "accepted";
        } catch (const EDBEngineError& e) {
            EXPECT_EQ(e.Message(), "Valoare nepermisa pentru campul Val");
        }
    }
    EXPECT_EQ(Scalar("SELECT \"Den\" FROM \"T\"").toString(), "scurt");
}

TEST_P(ValueChecksTest, ForbiddenCharactersAndYearsOutOfRangeAreRefusedBeforeTheEngine)
{
    // The text is joined from pieces because a C string literal would end at the null character.
    const QString nul = QString("ab") + QChar(0) + "c";
    // 0xD800 is the first half of a surrogate pair; followed by "c" instead of a second half, it
    // stands alone.
    const QString lone = QString("ab") + QChar(0xD800) + "c";
    for (const QString& s : {nul, lone}) {
        try {
            Db().Exec("INSERT INTO \"T\" (\"Cod\", \"Den\") VALUES (?, ?)", {"X", s});
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QString(DbMsg::ForbiddenCharValue));
        }
    }
    // Both are valid QDate values, so the refusal comes from the year lying outside the accepted
    // range, not from an invalid date.
    for (const QDate& d : {QDate(10000, 1, 1), QDate(-5, 1, 1)}) {
        try {
            Db().Exec("INSERT INTO \"T\" (\"Cod\", \"Zi\") VALUES (?, ?)", {"Y", d});
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QString(DbRefusal::DateOutOfRange).arg(DateValueText(d)));
        }
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"T\"").toInt(), 0);
}

TEST_P(ValueChecksTest, FieldConversionsRefuseWhatIsNotWhole)
{
    TTable t;
    t.TableName = "T";
    t.Open();
    // One pending record serves the whole test: each refused SetValue must leave it open for
    // editing, so that the good values set later can still be posted.
    t.Append();
    t.FieldByName("Cod").SetAsString("A");
    struct Case {
        const char* field;
        QVariant value;
        QString message;
    };
    // Refused text is quoted as given, while a refused date value is written day.month.year, so
    // QDate(-5, 3, 2) appears as '02.03.-5'. The whole numbers lie one step outside their range,
    // such as 32768 and -32769 for Mic.
    const std::vector<Case> cases = {
        {"Zi", QString("2024-02-29xyz"), "'2024-02-29xyz' nu este o data valida pentru campul Zi"},
        {"Zi", QString("10000-01-01"), "'10000-01-01' nu este o data valida pentru campul Zi"},
        {"Zi", QDate(10000, 1, 1), "'01.01.10000' nu este o data valida pentru campul Zi"},
        {"Zi", QDate(-5, 3, 2), "'02.03.-5' nu este o data valida pentru campul Zi"},
        {"Moment", QDateTime(QDate(10000, 1, 2), QTime(8, 30)), "'02.01.10000 08:30:00' nu este o data valida pentru campul Moment"},
        {"Moment", QString("2024-02-29T10:00:00xyz"), "'2024-02-29T10:00:00xyz' nu este o data valida pentru campul Moment"},
        {"Activ", QString("banana"), "'banana' nu este o valoare logica valida pentru campul Activ"},
        {"Activ", 2, "'2' nu este o valoare logica valida pentru campul Activ"},
        {"Den", QString("a") + QChar(0) + "b", "Campul Den contine un caracter nepermis (caracterul nul sau un surogat fara pereche)"},
        {"Den", QString("a") + QChar(0xDC00), "Campul Den contine un caracter nepermis (caracterul nul sau un surogat fara pereche)"},
        {"Den", QString(31, 'z'), "Valoare prea lunga pentru campul Den"},
        {"Mic", -32769, "'-32769' nu este un numar valid pentru campul Mic"},
        {"Mic", 32768, "'32768' nu este un numar valid pentru campul Mic"},
        {"Nr", 2147483648LL, "'2147483648' nu este un numar valid pentru campul Nr"},
        {"Nr", -2147483649LL, "'-2147483649' nu este un numar valid pentru campul Nr"},
    };
    for (const Case& c : cases) {
        try {
            t.FieldByName(c.field).SetValue(c.value);
            ADD_FAILURE() << c.field << " took " << c.value.toString().toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Whole values pass, and a text of 30 characters outside the basic plane fits A30.
    t.FieldByName("Zi").SetValue(QString("2024-02-29"));
    t.FieldByName("Moment").SetValue(QString("2024-02-29 10:11:12"));
    t.FieldByName("Activ").SetValue(QString("da"));
    t.FieldByName("Den").SetValue(QString::fromUcs4(std::u32string(30, U'\U0001F600').c_str(), 30));
    // the whole range of the columns, the lowest value included
    t.FieldByName("Mic").SetValue(-32768);
    t.FieldByName("Nr").SetValue(-2147483648LL);
    ASSERT_TRUE(t.Post());
    t.Close();
    EXPECT_EQ(Scalar("SELECT \"Mic\" FROM \"T\"").toInt(), -32768);
    EXPECT_EQ(Scalar("SELECT \"Nr\" FROM \"T\"").toLongLong(), -2147483648LL);
    QSqlQuery q = Db().Exec("SELECT \"Zi\", \"Activ\", \"Den\" FROM \"T\"");
    ASSERT_TRUE(q.next());
    // SQLite has no date or boolean storage type, so the raw values are converted by field type
    // before comparing.
    EXPECT_EQ(FieldValueFromEngine(q.value(0), ftDate, false).toDate(), QDate(2024, 2, 29));
    EXPECT_TRUE(FieldValueFromEngine(q.value(1), ftBoolean, false).toBool());
    // QString counts UTF-16 units: 30 characters of two units each give 60.
    EXPECT_EQ(q.value(2).toString().size(), 60);
}

TEST_P(ValueChecksTest, ColumnsWithoutTheirChecksAreReportedOnSQLite)
{
    EXPECT_TRUE(Db().UncheckedFields("T").isEmpty());
    // Created by raw SQL instead of MakeTable, this table has only its declared types, which
    // SQLite by itself does not enforce strictly.
    Db().ExecRaw("CREATE TABLE \"Bare\" (\"Cod\" VARCHAR(5), \"Val\" DOUBLE PRECISION)");
    // The catalog is dropped so that the next lookup sees the table just made by raw SQL.
    Db().InvalidateCatalog();
    // PostgreSQL enforces column types itself and so reports nothing; SQLite must list both
    // columns, in table order.
    EXPECT_EQ(Db().UncheckedFields("Bare"), IsPg() ? QStringList() : (QStringList{"Cod", "Val"}));
    // A column added later carries its check too.
    Db().AddColumn("T", TFieldDef("Extra", ftSmallint));
    EXPECT_TRUE(Db().UncheckedFields("T").isEmpty());
    // 99999 does not fit a 16-bit column, so this shows the check at work as well as present.
    EXPECT_FALSE(accepts("Extra", 99999));
}

}  // namespace

INSTANTIATE_DB_TEST(ValueChecksTest);
