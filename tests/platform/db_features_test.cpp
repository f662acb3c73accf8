// Calculated and lookup fields, data links, refresh across connections, batch moves,
// filters, concurrent writers and connection failures, on every engine.
#include "support/db_test.h"
#include "platform/db/batch_move.h"

#include <QDir>
#include <QThread>
#include <atomic>

// Fixture for the tests below. Each test makes its own tables, so the row counts and prices it
// expects hold only for what it has inserted itself.
class FeaturesTest : public DbTest {
protected:
    // Leaves two catalog rows, A1 at 2.5 and A2 at 4, and an empty Item_out. Record counts, cursor
    // walks and batch totals in the tests rest on these rows, so a row added here shifts them.
    void makeCatalog()
    {
        MakeTable("Catalog", "Grupa A8, Cod A30, Denumire A255, Pret_vinzare N", "Grupa;Cod");
        MakeTable("Item_out", "Contor N, Contor_secundar N, Cod_grupa A8, Cod_articol A30, Cantitate N, Pret_vinzare N",
                  "Contor;Contor_secundar");
        Db().Exec("INSERT INTO \"Catalog\" VALUES ('G', 'A1', 'Mere', 2.5)");
        Db().Exec("INSERT INTO \"Catalog\" VALUES ('G', 'A2', 'Pere', 4)");
    }
};

// Turns each notification into a word in the log, in order of arrival, so a test can compare what
// a data set told its listeners.
class RecordingLink : public TDataLink {
public:
    std::vector<QString> log;

protected:
    void ActiveChanged() override { log.push_back("active"); }
    void DataSetChanged() override { log.push_back("changed"); }
    void DataSetScrolled(int d) override { log.push_back("scroll"); }
    // A null field stands for a change of the whole record and is logged as "record"; otherwise
    // the field name follows "field:".
    void RecordChanged(TField* f) override { log.push_back(f ? "field:" + f->FieldName : "record"); }
    void EditingChanged() override { log.push_back("state"); }
};

TEST_P(FeaturesTest, CalculatedAndLookupFields)
{
    makeCatalog();
    TTable cat;
    cat.TableName = "Catalog";
    cat.Open();
    TTable items;
    items.TableName = "Item_out";
    // Key fields pair up by position: Cod_grupa with Grupa and Cod_articol with Cod. The Denumire
    // of the matching catalog row becomes the value of Den.
    items.AddLookupField("Den", ftString, 255, &cat, "Cod_grupa;Cod_articol", "Grupa;Cod", "Denumire");
    items.AddCalcField("Val", ftFloat).DisplayFormat = "#,##0.00";
    int calcCalls = 0;
    items.OnCalcFields = [&](TDataSet& d) {
        ++calcCalls;
        d.FieldByName("Val").SetAsFloat(d.FieldByName("Cantitate").AsFloat() * d.FieldByName("Pret_vinzare").AsFloat());
    };
    items.Open();
    items.Append();
    items.FieldByName("Contor").SetAsFloat(1);
    items.FieldByName("Contor_secundar").SetAsFloat(1);
    items.FieldByName("Cod_grupa").SetAsString("G");
    items.FieldByName("Cod_articol").SetAsString("A2");
    // The lookup must answer while the new row is still unposted, as soon as both key parts are
    // set.
    EXPECT_EQ(items.FieldByName("Den").AsString(), "Pere");
    items.FieldByName("Cantitate").SetAsFloat(1000);
    items.FieldByName("Pret_vinzare").SetAsFloat(4.5);
    // 1000 * 4.5 = 4500, shown through the display format with a thousands separator and two
    // decimals.
    EXPECT_EQ(items.FieldByName("Val").DisplayText(), "4,500.00");
    items.Post();
    // Den and Val are not columns of Item_out, so after reopening they have to be worked out again
    // from the stored row.
    items.Close();
    items.Open();
    EXPECT_EQ(items.FieldByName("Den").AsString(), "Pere");
    EXPECT_DOUBLE_EQ(items.FieldByName("Val").AsFloat(), 4500);
    EXPECT_GT(calcCalls, 0);
    // a cached lookup keeps its value until the data set is refreshed
    items.Close();
    items.FieldByName("Den").LookupCache = true;
    items.Open();
    Db().Exec("UPDATE \"Catalog\" SET \"Denumire\" = 'Pere noi'");
    // The catalog itself now holds the new name, so the old "Pere" expected next can only come
    // from the cache in items.
    cat.Refresh();
    items.First();
    EXPECT_EQ(items.FieldByName("Den").AsString(), "Pere");
    items.Refresh();
    EXPECT_EQ(items.FieldByName("Den").AsString(), "Pere noi");
    // The right side of && runs only if Edit succeeds; the comma makes the expression a bool. The
    // throw is expected from the unknown field name.
    EXPECT_THROW(items.Edit() && (items.FieldByName("Nope").SetAsString("x"), true), EDatabaseError);
}

TEST_P(FeaturesTest, DataLinksHearStateScrollAndFieldChanges)
{
    makeCatalog();
    TTable cat;
    cat.TableName = "Catalog";
    TDataSource src(&cat);
    RecordingLink link;
    // Linked before Open, so that the link is there to hear the activation.
    link.SetDataSource(&src);
    cat.Open();
    EXPECT_NE(std::find(link.log.begin(), link.log.end(), "active"), link.log.end());
    link.log.clear();
    cat.Next();
    // Compared as a whole: a step from A1 to A2 must give one scroll and nothing else, above all
    // no "changed".
    EXPECT_EQ(link.log, (std::vector<QString>{"scroll"}));
    link.log.clear();
    src.Edit();
    EXPECT_EQ(cat.State(), dsEdit);
    cat.FieldByName("Denumire").SetAsString("Pere verzi");
    EXPECT_NE(std::find(link.log.begin(), link.log.end(), "field:Denumire"), link.log.end());
    cat.Post();
    link.log.clear();
    // While controls are disabled the moves must stay silent; enabling them again has to send a
    // "changed" so that listeners catch up. The cursor ends on A2, which the checks below need.
    cat.DisableControls();
    cat.First();
    cat.Next();
    EXPECT_TRUE(link.log.empty());
    cat.EnableControls();
    EXPECT_NE(std::find(link.log.begin(), link.log.end(), "changed"), link.log.end());
    // grid access to the record window
    ASSERT_EQ(cat.BufferCount(), 2);
    // Fields read from the chosen row of the window, here A1. The call returns the former index,
    // which must be put back or later reads would stay on the wrong row.
    int old = cat.SetActiveRecord(0);
    EXPECT_EQ(cat.FieldByName("Cod").AsString(), "A1");
    cat.SetActiveRecord(old);
    EXPECT_EQ(cat.FieldByName("Cod").AsString(), "A2");
}

TEST_P(FeaturesTest, RefreshSeesOtherProgramsAndLeavesPendingEditAlone)
{
    makeCatalog();
    TDatabase& other = OtherConnection();
    TTable cat;
    cat.TableName = "Catalog";
    cat.Open();
    cat.Last();
    other.Exec("INSERT INTO \"Catalog\" VALUES ('G', 'A3', 'Prune', 1)");
    other.Exec("UPDATE \"Catalog\" SET \"Denumire\" = 'Pere noi' WHERE \"Cod\" = 'A2'");
    EXPECT_EQ(cat.PrepareRefresh(), 0);
    cat.Refresh();
    EXPECT_EQ(cat.FieldByName("Cod").AsString(), "A2");  // position kept
    EXPECT_EQ(cat.FieldByName("Denumire").AsString(), "Pere noi");
    EXPECT_EQ(cat.RecordCount(), 3);
    cat.Next();
    EXPECT_EQ(cat.FieldByName("Cod").AsString(), "A3");
    // A row being typed in must survive Refresh, with both its insert state and the value entered
    // so far.
    cat.Insert();
    cat.FieldByName("Cod").SetAsString("NOU");
    cat.Refresh();
    EXPECT_EQ(cat.State(), dsInsert);
    EXPECT_EQ(cat.FieldByName("Cod").AsString(), "NOU");
    cat.Cancel();
    // a record deleted elsewhere: refresh moves to the next one
    cat.First();
    other.Exec("DELETE FROM \"Catalog\" WHERE \"Cod\" = 'A1'");
    cat.Refresh();
    EXPECT_EQ(cat.FieldByName("Cod").AsString(), "A2");
}

TEST_P(FeaturesTest, BatchMovesAppendAndAppendUpdate)
{
    makeCatalog();
    // The unique key over Grupa and Cod is what makes a repeated append fail. Extra has no
    // counterpart in the first query.
    Priv().CreateTable("ANSW", ParseFieldDefs("Grupa A8, Cod A30, Denumire A255, Extra N"),
                       {TIndexDef("", "Grupa;Cod", ixPrimary | ixUnique)});
    TQuery q;
    q.SQL << "SELECT \"Grupa\", \"Cod\", \"Denumire\" FROM \"Catalog\"";
    TTable answ;
    answ.DatabaseName = "BNV_PRIV";
    answ.TableName = "ANSW";
    TBatchMove bm;
    bm.Source = &q;
    bm.Destination = &answ;
    bm.Mode = batAppend;
    EXPECT_EQ(bm.Execute(), 2);
    EXPECT_THROW(bm.Execute(), EKeyViolation);  // nothing of the second move stays
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + PrivateTableRef("ANSW")).toInt(), 2);
    Db().Exec("UPDATE \"Catalog\" SET \"Denumire\" = 'Mere rosii' WHERE \"Cod\" = 'A1'");
    Db().Exec("INSERT INTO \"Catalog\" VALUES ('G', 'A9', 'Nuci', 9)");
    bm.Mode = batAppendUpdate;
    // A1 and A2 already exist and are updated, A9 is new and appended: 3 rows moved, and 3 in the
    // table, not 5.
    EXPECT_EQ(bm.Execute(), 3);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + PrivateTableRef("ANSW")).toInt(), 3);
    EXPECT_EQ(Db().Scalar("SELECT \"Denumire\" FROM " + PrivateTableRef("ANSW") + " WHERE \"Cod\" = 'A1'").toString(), "Mere rosii");
    // copy creates the destination from the source
    TTable copy;
    copy.DatabaseName = "BNV_PRIV";
    copy.TableName = "ANSW_ST";
    bm.Destination = &copy;
    bm.Mode = batCopy;
    EXPECT_EQ(bm.Execute(), 3);
    copy.Open();
    EXPECT_EQ(copy.RecordCount(), 3);
    EXPECT_EQ(copy.FieldByName("Cod").DataType, ftString);
    // text that is no number is refused with the field's message and nothing of the move stays
    TQuery bad;
    // The first row is valid and the second is not, so a move that kept its first row would show
    // as 4 rows in the count at the end.
    bad.SQL << "SELECT 'G' AS \"Grupa\", 'X1' AS \"Cod\", 'X' AS \"Denumire\", '2.5' AS \"Extra\" UNION ALL "
               "SELECT 'G', 'X2', 'Y', 'abc'";
    bm.Source = &bad;
    bm.Destination = &answ;
    bm.Mode = batAppend;
    try {
        bm.Execute();
        ADD_FAILURE() << "text stored in a number field";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "'abc' nu este un numar valid pentru campul Extra");
    }
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + PrivateTableRef("ANSW")).toInt(), 3);
}

TEST_P(FeaturesTest, RecordFilterAndSqlFilter)
{
    makeCatalog();
    Db().Exec("INSERT INTO \"Catalog\" VALUES ('H', 'B1', 'Struguri', 7)");
    TTable cat;
    cat.TableName = "Catalog";
    // With a page of one row the filter has to work across page borders, not just inside one
    // loaded block.
    cat.PageSize = 1;
    // Of the prices 2.5, 4 and 7, only the last two pass, which leaves A2 and B1.
    cat.OnFilterRecord = [](TDataSet& d, bool& accept) { accept = d.FieldByName("Pret_vinzare").AsFloat() > 3; };
    cat.Open();
    cat.SetFiltered(true);
    QStringList got;
    for (cat.First(); !cat.Eof(); cat.Next()) got << cat.FieldByName("Cod").AsString();
    EXPECT_EQ(got, (QStringList{"A2", "B1"}));
    // Filtered stays on, so from here the filter text alone decides, and B1 is the one row in
    // group H.
    cat.OnFilterRecord = nullptr;
    cat.SetFilter("\"Grupa\" = 'H'");
    EXPECT_EQ(cat.RecordCount(), 1);
    EXPECT_EQ(cat.FieldByName("Cod").AsString(), "B1");
}

TEST_P(FeaturesTest, ConcurrentWritersInTransactionsLoseNoUpdate)
{
    MakeTable("Stoc", "Cod_articol A30, Cantitate N", "Cod_articol");
    Db().Exec("INSERT INTO \"Stoc\" VALUES ('A', 0)");
    std::atomic<int> errors{0};
    auto worker = [&](int id) {
        // Each thread opens its own connection, named W1 or W2, and its own table object; nothing
        // of the database layer is passed between them.
        TDatabase db(QStringLiteral("W%1").arg(id));
        db.SetDirectory(WorkingDir);
        try {
            db.Open();
            TTable t;
            t.SetDatabase(&db);
            t.TableName = "Stoc";
            t.Open();
            for (int i = 0; i < 40; ++i) {
                // The transaction starts before the row is read, so reading, adding 1 and writing
                // belong together. With the read outside, both threads could start from the same
                // quantity and one increment would vanish.
                TTransaction tr(db);
                if (!t.FindKey({"A"})) throw EDatabaseError("row missing");
                t.Edit();
                t.FieldByName("Cantitate").SetAsFloat(t.FieldByName("Cantitate").AsFloat() + 1);
                t.Post();
                tr.Commit();
            }
            t.Close();
        } catch (const std::exception& e) {
            // Caught here because an exception must not leave the thread function; the counter is
            // atomic since both threads may raise it.
            ++errors;
            ADD_FAILURE() << e.what();
        }
        db.Close();
    };
    QThread* a = QThread::create(worker, 1);
    QThread* b = QThread::create(worker, 2);
    a->start();
    b->start();
    // QThread::create hands over ownership, and a running QThread must not be deleted, so both are
    // awaited first.
    a->wait();
    b->wait();
    delete a;
    delete b;
    EXPECT_EQ(errors.load(), 0);
    // Two threads with 40 increments each, starting from 0, give 80; a lost update would give
    // less.
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 80);
}

TEST_P(FeaturesTest, AFailedStatementInsideATransactionIsNeverASilentLoss)
{
    MakeTable("Stoc", "Cod_articol A30, Cantitate N", "Cod_articol");
    Db().Exec("INSERT INTO \"Stoc\" VALUES ('A', 1)");
    auto count = [&] { return Scalar("SELECT COUNT(*) FROM \"Stoc\"").toInt(); };
    // a caller that goes on after a failed statement: the commit either keeps the work or says it did not
    {
        TTransaction tr(Db());
        Db().Exec("INSERT INTO \"Stoc\" VALUES ('B', 2)");
        // A is already a key in the table, so this statement fails while the insert of B is still
        // uncommitted.
        EXPECT_THROW(Db().Exec("INSERT INTO \"Stoc\" VALUES ('A', 3)"), EKeyViolation);
        bool committed = true;
        try {
            tr.Commit();
        } catch (const EDatabaseError& e) {
            committed = false;
            EXPECT_EQ(e.Message(), DbMsg::TransactionFailed);
        }
        // Either outcome of the commit is accepted as long as the table agrees: A and B after
        // success, A alone after a failure.
        EXPECT_EQ(count(), committed ? 2 : 1);
        EXPECT_FALSE(Db().InTransaction());
    }
    // The block above may leave 1 or 2 rows, so the next check counts from here.
    const int before = count();
    // a failure undone by its own nested transaction leaves the outer one sound
    {
        TTransaction outer(Db());
        Db().Exec("INSERT INTO \"Stoc\" VALUES ('C', 1)");
        {
            // Leaves its scope without Commit, which undoes only the inner part. C survives and D
            // can still be added, hence two rows more at the end.
            TTransaction inner(Db());
            EXPECT_THROW(Db().Exec("INSERT INTO \"Stoc\" VALUES ('A', 3)"), EKeyViolation);
        }
        Db().Exec("INSERT INTO \"Stoc\" VALUES ('D', 1)");
        EXPECT_NO_THROW(outer.Commit());
    }
    EXPECT_EQ(count(), before + 2);
}

TEST_P(FeaturesTest, SessionKnowsOpenDataSetsAndNetDir)
{
    MakeTable("Gest", "Cod A4, Den A30", "Cod");
    EXPECT_FALSE(Session().IsAnyDataSetOpen());
    {
        TTable t;
        // Created as "Gest" but opened in capitals with an extension: both must lead to the same
        // table.
        t.TableName = "GEST.DB";
        t.Open();
        EXPECT_TRUE(Session().IsAnyDataSetOpen());
    }
    EXPECT_FALSE(Session().IsAnyDataSetOpen());
    Session().NetFileDir = "/tmp/net";
    EXPECT_EQ(Session().NetFileDir, "/tmp/net");
    // The session outlives this test, so the directory is cleared again for those that follow.
    Session().NetFileDir.clear();
}

TEST_P(FeaturesTest, UnreachableOrMissingDatabaseGivesClearMessage)
{
    const QString dir = m_dir->path() + "other/";
    // The directory exists but is empty, so the failure comes from the missing database and not
    // from a bad path.
    QDir().mkpath(dir);
    TDatabase db("X");
    db.SetDirectory(dir);
    try {
        db.Open();
        FAIL() << "opened a directory without a database";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("Nu se poate deschide baza de date")) << e.Message().toStdString();
    }
    // This file sends the open to PostgreSQL whatever engine the test runs on, at a port where no
    // server is expected. The same database object is used again after its first failed open.
    m_dir->write("other/gestiune.pg", "[PostgreSQL]\nHost=127.0.0.1\nPort=1\nDatabase=nimic\nUser=nimeni\n");
    try {
        db.Open();
        FAIL() << "connected to nothing";
    } catch (const EDBEngineError& e) {
        EXPECT_TRUE(e.Message().contains("Nu se poate face legatura cu serverul PostgreSQL 127.0.0.1:1")) << e.Message().toStdString();
        EXPECT_FALSE(e.EngineText().isEmpty());
    }
    EXPECT_FALSE(db.Connected());
}

// GoogleTest instantiates the whole suite, so the test defined after this line runs on each engine
// too.
INSTANTIATE_DB_TEST(FeaturesTest);

TEST_P(FeaturesTest, QueryFollowsItsParameterSourceAndRefreshRunsAgain)
{
    makeCatalog();
    TTable cat;
    cat.TableName = "Catalog";
    TDataSource src(&cat);
    TQuery q;
    q.SQL << "SELECT COUNT(*) AS N, MAX(Pret_vinzare) AS M FROM Catalog" << "WHERE Cod = :Cod";
    // :Cod takes its value from the current catalog row. Moving from A1 to A2 must run the query
    // again without reopening it, so M goes from 2.5 to 4.
    q.SetDataSource(&src);
    cat.Open();
    q.Open();
    EXPECT_DOUBLE_EQ(q.FieldByName("M").AsFloat(), 2.5);
    cat.Next();
    EXPECT_DOUBLE_EQ(q.FieldByName("M").AsFloat(), 4);
    Db().Exec("UPDATE \"Catalog\" SET \"Pret_vinzare\" = 5 WHERE \"Cod\" = 'A2'");
    // The price changed but the catalog cursor did not move, so only an explicit refresh brings
    // the 5.
    q.Refresh();
    EXPECT_DOUBLE_EQ(q.FieldByName("M").AsFloat(), 5);
}
