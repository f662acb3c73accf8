// The QBE dataset on both engines, with the start-up transfer fix.
#include "platform/db/qbe.h"
#include "schema/qbe_transfer.h"
#include "support/schema_db_test.h"

// GoogleTest finds this overload through the argument's type, so a failed comparison prints
// readable text rather than a dump of characters.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class QbeTest : public SchemaDbTest {
protected:
    // The explanation is a QVariant so that a row can hold NULL, from QVariant(), or empty text,
    // from "". The transfer has to treat both as blank.
    void DocIn(double contor, double numar, const QString& tip, const QVariant& explicatie)
    {
        Db().Exec("INSERT INTO \"Doc_in\" (\"Contor\", \"Numar\", \"Tip\", \"Explicatie\") VALUES (?, ?, ?, ?)",
                  {contor, numar, tip, explicatie});
    }
    void DocOut(double contor, double numar, const QString& tip, const QVariant& explicatie)
    {
        Db().Exec("INSERT INTO \"Doc_out\" (\"Contor\", \"Numar\", \"Tip\", \"Explicatie\") VALUES (?, ?, ?, ?)",
                  {contor, numar, tip, explicatie});
    }
    // "Contor=Explicatie" of a table, in key order (NULL shown as <null>).
    QStringList Explanations(const QString& table)
    {
        QStringList out;
        QSqlQuery q = Db().Exec("SELECT \"Contor\", \"Explicatie\" FROM \"" + table + "\" ORDER BY \"Contor\"");
        // toString() gives empty text for NULL as well, so the null test is what keeps "2=" apart
        // from "2=<null>".
        while (q.next())
            out << QString::number(q.value(0).toInt()) + "=" + (q.value(1).isNull() ? QString("<null>") : q.value(1).toString());
        return out;
    }
    // An empty result means that no EDatabaseError came. Exceptions of other types pass through
    // and fail the test.
    static QString ErrorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EDatabaseError& e) {
            return e.Message();
        }
        return {};
    }
};

TEST_P(QbeTest, TransferMarksOnlyTheIssueHalfOfATransfer)
{
    // Receipts 1 and 4 are both "AE" and "Transfer", which leaves numbers 10 and 14. Issues 1, 2
    // and 7 match them in number and type, but 2 already has a text, so two rows change.
    DocIn(1, 10, "AE", "Transfer");
    DocIn(2, 11, "AE", "Altceva");
    DocIn(3, 12, "FA", "Transfer");
    DocIn(4, 14, "AE", "Transfer");
    DocOut(1, 10, "AE", QVariant());   // issue half: marked
    DocOut(2, 10, "AE", "Vinzare");    // not blank: kept
    DocOut(3, 11, "AE", QVariant());   // its receipt is no transfer
    DocOut(4, 12, "FA", QVariant());   // receipt of another kind
    DocOut(5, 10, "FA", QVariant());   // other type than the receipt
    DocOut(6, 13, "AE", QVariant());   // no receipt at all
    DocOut(7, 14, "AE", "");           // blank as empty text: marked
    const QStringList receiptsBefore = Explanations("Doc_in");

    TQBE q;
    SetupQBETransfer(q);
    q.ExecQBE();
    EXPECT_EQ(q.RowsChanged(), 2);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(Explanations("Doc_out"),
              (QStringList{"1=Transfer", "2=Vinzare", "3=<null>", "4=<null>", "5=<null>", "6=<null>", "7=Transfer"}));
    EXPECT_EQ(Explanations("Doc_in"), receiptsBefore);

    // Running it again changes nothing more.
    q.ExecQBE();
    // Rows 1 and 7 now hold "Transfer" and are no longer blank, so the same query object finds
    // nothing on a second run.
    EXPECT_EQ(q.RowsChanged(), 0);
}

TEST_P(QbeTest, TransferOnADatabaseWithoutTransfersChangesNothing)
{
    TQBE q;
    SetupQBETransfer(q);
    q.ExecQBE();  // no rows at all
    EXPECT_EQ(q.RowsChanged(), 0);
    DocIn(1, 10, "FA", "Transfer");
    // This pair agrees in number and type but is "FA"; the next row is "AE" but has no receipt.
    // Each misses one condition.
    DocOut(1, 10, "FA", QVariant());
    DocOut(2, 11, "AE", "");
    q.ExecQBE();
    EXPECT_EQ(q.RowsChanged(), 0);
    EXPECT_EQ(Explanations("Doc_out"), (QStringList{"1=<null>", "2="}));
}

TEST_P(QbeTest, CheckedFieldsOpenAsAnAnswerAndFillTheAnswerTable)
{
    DocIn(1, 10, "AE", "Transfer");
    DocIn(2, 11, "AE", "Transfer");
    DocOut(1, 11, "AE", "x");
    DocOut(2, 11, "AE", "y");
    DocOut(3, 10, "FA", "z");
    TQBE q;
    // The shared examples _n and _t join the tables on Numar and Tip, and "AE" narrows the type.
    // Issues 1 and 2 match receipt 11, while issue 3 has number 10 but type "FA".
    q.SetQBE({"Query", "", "Doc_in.DB | Numar | Tip", "| Check _n | _t, AE", "", "Doc_out.DB | Numar | Tip | Explicatie",
              "| _n | _t | Check", "", "EndQuery"});
    q.AnswerTable = ":BNV_PRIV:ANSW.DB";
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << QString::number(q.FieldByName("Numar").AsInteger()) + "/" + q.FieldByName("Explicatie").AsString();
    EXPECT_EQ(rows, (QStringList{"11/x", "11/y"}));
    q.Close();
    // Counted after Close(), so the answer table must outlive the open answer.
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + PrivateTableRef("ANSW")).toInt(), 2);

    // Executed only, it refreshes the answer table.
    DocOut(4, 10, "AE", "w");
    q.ExecQBE();
    // Three rows, not five: the new result replaces the two earlier rows instead of being added to
    // them.
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + PrivateTableRef("ANSW")).toInt(), 3);
}

TEST_P(QbeTest, BadTextsAndAliasesAreRefusedAndChangeNothing)
{
    DocIn(1, 10, "AE", "Transfer");
    DocOut(1, 10, "AE", QVariant());
    TQBE q;
    QStringList text = QBETransferText();
    text.removeLast();  // no "EndQuery"
    // SetQBE() stands outside ErrorOf(), so an incomplete text may be set and is refused when it
    // runs.
    q.SetQBE(text);
    EXPECT_TRUE(ErrorOf([&] { q.ExecQBE(); }).contains("EndQuery"));
    // No other column or table gives _x a value.
    q.SetQBE({"Query", "", "Doc_out.DB | Explicatie", "| changeto _x", "", "EndQuery"});
    EXPECT_TRUE(ErrorOf([&] { q.ExecQBE(); }).contains("nesuportata"));
    EXPECT_EQ(Explanations("Doc_out"), QStringList{"1=<null>"});

    // A change cannot be opened; an open answer cannot be executed.
    SetupQBETransfer(q);
    EXPECT_FALSE(ErrorOf([&] { q.Open(); }).isEmpty());
    EXPECT_FALSE(q.Active());
    q.SetQBE({"Query", "", "Doc_in.DB | Numar", "| Check", "", "EndQuery"});
    q.Open();
    EXPECT_FALSE(ErrorOf([&] { q.ExecQBE(); }).isEmpty());
    q.Close();

    // The query set above is valid and has just been opened, so the alias is what makes this
    // Open() fail.
    q.AnswerTable = ":NIMIC:ANSW.DB";
    EXPECT_EQ(ErrorOf([&] { q.Open(); }), "Alias NIMIC doesnt exist");
    EXPECT_EQ(TCustomQBE::ResolveAliasPath(":TSTOCK:Stoc.db"), WorkingDir + "Stoc.db");
    EXPECT_EQ(TCustomQBE::ResolveAliasPath("Stoc.db"), "Stoc.db");
    // GOL is registered but given no directory, which must give another message than an unknown
    // alias. It is removed below so that it does not stay in the session.
    Session().Database("GOL");
    EXPECT_EQ(ErrorOf([&] { TCustomQBE::ResolveAliasPath(":GOL:X.DB"); }), "Alias path from GOL invalid");
    Session().RemoveDatabase("GOL");
}

TEST_P(QbeTest, SqlTextIsHandedOverAsItIs)
{
    DocOut(1, 10, "AE", QVariant());
    DocOut(2, 11, "AE", QVariant());
    TQBE q;
    q.QueryLang = qlSQL;
    // Without its second line the statement would change both rows, so a count of 1 shows that the
    // lines are joined into one statement.
    q.SetQBE({"UPDATE \"Doc_out\" SET \"Explicatie\" = 'x'", "WHERE \"Numar\" = 11"});
    q.ExecQBE();
    EXPECT_EQ(q.RowsChanged(), 1);
    EXPECT_EQ(Explanations("Doc_out"), (QStringList{"1=<null>", "2=x"}));
}

INSTANTIATE_DB_TEST(QbeTest);
