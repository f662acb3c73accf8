// Rows written in bulk into a table: the same table as the one-row INSERTs would give, refused
// values refused as statements refuse them, and a failed write leaving nothing behind.
#include "support/db_test.h"
#include "platform/db/bulk_insert.h"
#include "platform/db/db_errors.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const char* const kFields = "Nr I, Den A60, Val N, Data D, Flag L, Note M";

QString text(int i)
{
    // Every character COPY's text format escapes, a literal "\N", letters beyond Latin-1.
    static const QStringList kinds{"tab\there", "line\nbreak", "cr\rhere", "back\\slash", "\\N", "șțăîâ ŞŢ", "", "ends in \\"};
    return kinds[i % kinds.size()] + QString::number(i);
}

QVariantList rowOf(int i)
{
    return {i,
            i % 11 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text(i)),
            i % 7 == 0 ? QVariant(QMetaType(QMetaType::Double)) : QVariant(i * 0.1 - 1e-9 * i),
            i % 5 == 0 ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(QDate(1, 1, 1).addDays(i * 997)),
            QVariant(i % 2 == 0),
            QVariant(QString(300, QChar('a' + i % 26)) + "\n" + text(i))};
}

QList<QVariantList> readAll(TDatabase& db, const QString& table)
{
    QList<QVariantList> rows;
    QSqlQuery q = db.Exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"Nr\"").arg(table));
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i) r << q.value(i);
        rows << r;
    }
    return rows;
}
}  // namespace

class BulkInsertTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MakeTable("Bulk", kFields, "Nr");
        MakeTable("ByRow", kFields, "Nr");
    }
    TBulkInsert writer() { return TBulkInsert(Db(), Db().TableRef("Bulk"), {"Nr", "Den", "Val", "Data", "Flag", "Note"}); }
    int count(const char* table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt(); }
};

TEST_P(BulkInsertTest, RowsReadBackAsTheOneRowInsertsStoreThem)
{
    // Enough rows to send several buffers.
    const int n = 2000;
    {
        TTransaction tr(Db());
        TBulkInsert ins(Db(), Db().TableRef("Bulk"), {"Nr", "Den", "Val", "Data", "Flag", "Note"});
        for (int i = 0; i < n; ++i) ins.Add(rowOf(i));
        ins.Finish();
        EXPECT_EQ(ins.Count(), n);
        EXPECT_EQ(ins.Copying(), IsPg());
        for (int i = 0; i < n; ++i)
            Db().Exec("INSERT INTO \"ByRow\" (\"Nr\", \"Den\", \"Val\", \"Data\", \"Flag\", \"Note\") VALUES (?, ?, ?, ?, ?, ?)", rowOf(i));
        tr.Commit();
    }
    const QList<QVariantList> bulk = readAll(Db(), "Bulk"), byRow = readAll(Db(), "ByRow");
    ASSERT_EQ(bulk.size(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(bulk[i], byRow[i]) << "row " << i;
    EXPECT_EQ(bulk[3][1].toString(), text(3));
    EXPECT_TRUE(bulk[11][1].isNull());
    // The connection goes on with other statements.
    EXPECT_EQ(Scalar("SELECT \"Den\" FROM \"Bulk\" WHERE \"Nr\" = ?", {4}).toString(), text(4));
}

TEST_P(BulkInsertTest, NoRowsIsNoChange)
{
    TBulkInsert ins = writer();
    ins.Finish();
    EXPECT_EQ(count("Bulk"), 0);
    EXPECT_EQ(Scalar("SELECT 1").toInt(), 1);
}

// A refused value stops the write: the transaction rolls back whole and the connection
// takes the next statement.
TEST_P(BulkInsertTest, ARefusedValueOrKeyLeavesNothingWritten)
{
    struct Case {
        const char* name;
        QVariantList bad;
        QString message;  // empty: a key violation
    };
    const QList<Case> cases{
        {"forbidden character", {5000, QString("nul") + QChar(0) + "char", 1, QVariant(), true, "x"}, DbMsg::ForbiddenCharValue},
        {"date out of range", {5000, "d", 1, QDate(10000, 1, 1), true, "x"}, QString()},
        {"duplicate key", {7, "again", 1, QVariant(), true, "x"}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool thrown = false;
        try {
            TTransaction tr(Db());
            TBulkInsert ins = writer();
            for (int i = 0; i < 1500; ++i) ins.Add(rowOf(i));
            ins.Add(c.bad);
            for (int i = 1500; i < 1600; ++i) ins.Add(rowOf(i));
            ins.Finish();
            tr.Commit();
        } catch (const EKeyViolation&) {
            thrown = true;
            EXPECT_EQ(QString(c.name), "duplicate key");
        } catch (const EDatabaseError& e) {
            thrown = true;
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.Message(), c.message);
            }
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(count("Bulk"), 0);
        // the connection is free again: a write and a read go through
        Db().Exec("INSERT INTO \"ByRow\" (\"Nr\") VALUES (?)", {1});
        EXPECT_EQ(count("ByRow"), 1);
        Db().Exec("DELETE FROM \"ByRow\"");
    }
}

// A statement whose answer was taken (a read finished, a refused change) leaves the
// connection to the copy.
TEST_P(BulkInsertTest, CopiesAfterAReadWasFinishedAndAfterARefusal)
{
    auto write = [&](int from) {
        TBulkInsert ins(Db(), Db().TableRef("Bulk"), {"Nr", "Den", "Val", "Data", "Flag", "Note"});
        for (int r = from; r < from + 10; ++r) ins.Add(rowOf(r));
        ins.Finish();
        EXPECT_EQ(ins.Copying(), IsPg());
    };
    {
        TTransaction tr(Db());
        EXPECT_EQ(count("Bulk"), 0);  // a kept read, its row read and the statement finished
        write(0);
        tr.Commit();
    }
    // refused while it ran (outside a transaction: the copy stands on its own)
    EXPECT_THROW(Db().Exec("UPDATE \"Bulk\" SET \"Nr\" = 0"), EKeyViolation);
    write(10);
    EXPECT_EQ(count("Bulk"), 20);
}

// A connection still reading another statement's rows gets the rows one statement each.
TEST_P(BulkInsertTest, WritesWhileAnotherReadIsOpen)
{
    {
        TBulkInsert ins = writer();
        for (int i = 0; i < 10; ++i) ins.Add(rowOf(i));
        ins.Finish();
    }
    TTransaction tr(Db());
    QSqlQuery q = Db().Exec("SELECT \"Nr\" FROM \"Bulk\" ORDER BY \"Nr\"");
    ASSERT_TRUE(q.next());
    TBulkInsert ins(Db(), Db().TableRef("ByRow"), {"Nr", "Den", "Val", "Data", "Flag", "Note"});
    ins.Add(rowOf(1));
    ins.Finish();
    q.finish();
    tr.Commit();
    EXPECT_EQ(count("ByRow"), 1);
    EXPECT_EQ(readAll(Db(), "ByRow").value(0), readAll(Db(), "Bulk").value(1));
}

TEST_P(BulkInsertTest, PrivateAnswerTable)
{
    MakeTable("ANSW", "Nr I, Den A20", "Nr", {}, &Priv());
    {
        TTransaction tr(Priv());
        TBulkInsert ins(Priv(), Priv().TableRef("ANSW"), {"Nr", "Den"});
        for (int i = 0; i < 100; ++i) ins.Add({i, text(i)});
        ins.Finish();
        tr.Commit();
    }
    EXPECT_EQ(Priv().Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Priv().TableRef("ANSW"))).toInt(), 100);
    EXPECT_EQ(Priv().Scalar(QStringLiteral("SELECT \"Den\" FROM %1 WHERE \"Nr\" = 1").arg(Priv().TableRef("ANSW"))).toString(), text(1));
}

INSTANTIATE_DB_TEST(BulkInsertTest);
