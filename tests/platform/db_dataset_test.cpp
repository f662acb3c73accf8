// The dataset layer on every engine: states, events, transactions, navigation and keys.
#include "support/db_test.h"

#include <QSqlQuery>

// Fixture for a stock table whose rows are told apart by a key of six fields. The tests change
// rows through TTable and then read them back with plain SQL, so an expectation on the database
// does not depend on what the dataset holds in its own buffer.
class DataSetTest : public DbTest {
protected:
    // The key is the first six fields, in this order, and FindKey takes its values in the same
    // order. Cantitate and Cod_bare are plain data fields, which matters where blanks are stored:
    // a blank key field becomes '' or 0, a blank data field NULL.
    void makeStock()
    {
        MakeTable("Stoc", "Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, Agent A3, Cantitate N, Cod_bare A60",
                  "Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie;Lot;Agent");
    }
    // Lot and Agent are left unset, so the stored key ends in two blanks and a full lookup has to
    // pass "" for both. The ASSERT macros return from this helper alone, so after a failure here
    // the calling test still goes on.
    static void addStock(TTable& t, const QString& g, const QString& grp, const QString& art, double price, double qty)
    {
        ASSERT_TRUE(t.Append());
        t.FieldByName("Cod_gestiune").SetAsString(g);
        t.FieldByName("Cod_grupa").SetAsString(grp);
        t.FieldByName("Cod_articol").SetAsString(art);
        t.FieldByName("Pret_achizitie").SetAsFloat(price);
        t.FieldByName("Cantitate").SetAsFloat(qty);
        ASSERT_TRUE(t.Post());
    }
    // Counts in the database rather than in a dataset, so a filter, a range or a record not yet
    // posted has no effect on the number.
    int count(const QString& table) { return Scalar("SELECT COUNT(*) FROM " + QuoteIdent(table)).toInt(); }
};

// Follows one record through insert, edit, cancel, post and delete, checking the state, the events
// and the stored row after each stage. The handlers are set before Open and note the order in
// which they run.
TEST_P(DataSetTest, PostEditDeleteAndStates)
{
    makeStock();
    TTable t;
    t.TableName = "STOC.DB";
    std::vector<QString> events;
    t.BeforeInsert = [&](TDataSet&) { events.push_back("BeforeInsert"); };
    // Values set here are defaults: Cod_gestiune already holds G1 when Insert returns, yet
    // Modified() is still false, so a new record that nobody has typed into counts as untouched.
    t.OnNewRecord = [&](TDataSet& d) {
        events.push_back("OnNewRecord");
        d.FieldByName("Cod_gestiune").SetAsString("G1");
    };
    t.AfterInsert = [&](TDataSet& d) { events.push_back("AfterInsert:" + QString::number(d.State())); };
    t.BeforePost = [&](TDataSet& d) { events.push_back("BeforePost:" + QString::number(d.State())); };
    t.AfterPost = [&](TDataSet& d) { events.push_back("AfterPost:" + QString::number(d.State())); };
    t.Open();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof() && t.Bof());
    ASSERT_TRUE(t.Insert());
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_EQ(t.FieldByName("Cod_gestiune").AsString(), "G1");
    EXPECT_FALSE(t.Modified());
    t.FieldByName("Cod_articol").SetAsString("A1");
    t.FieldByName("Cantitate").SetAsFloat(5);
    ASSERT_TRUE(t.Post());
    EXPECT_EQ(t.State(), dsBrowse);
    // The numbers are the State() seen inside the handler: 3 is dsInsert and 1 is dsBrowse.
    // AfterPost therefore runs when the record has already returned to browsing, while BeforePost
    // still sees the insert.
    EXPECT_EQ((events), (std::vector<QString>{"BeforeInsert", "OnNewRecord", "AfterInsert:3", "BeforePost:3", "AfterPost:1"}));
    EXPECT_EQ(count("Stoc"), 1);
    // blank key fields are '' (and 0), blank data fields NULL
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\" WHERE \"Lot\" = '' AND \"Cod_grupa\" = '' AND \"Pret_achizitie\" = 0").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\" WHERE \"Cod_bare\" IS NULL").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\" WHERE " + BlankCondition("\"Cod_bare\"") + " AND " + BlankCondition("\"Lot\"")).toInt(), 1);

    ASSERT_TRUE(t.Edit());
    EXPECT_EQ(t.State(), dsEdit);
    // The edit is first cancelled and then repeated. OldValue keeps the 5 read from the table
    // while the field holds 7.5, Cancel brings the 5 back, and the second edit is the one that
    // reaches the database.
    t.FieldByName("Cantitate").SetAsFloat(7.5);
    t.FieldByName("Cod_bare").SetAsString("");
    EXPECT_TRUE(t.FieldByName("Cod_bare").IsNull());
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantitate").OldValue().toDouble(), 5);
    t.Cancel();
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantitate").AsFloat(), 5);
    ASSERT_TRUE(t.Edit());
    t.FieldByName("Cantitate").SetAsFloat(7.5);
    ASSERT_TRUE(t.Post());
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 7.5);

    ASSERT_TRUE(t.Delete());
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(count("Stoc"), 0);
    t.Close();
    EXPECT_EQ(t.State(), dsInactive);
}

// Abort() in a Before handler is a silent refusal: Post and Delete return false instead of
// throwing. The record stays in dsInsert with its typed values, so correcting Cantitate from -1 to
// 1 is enough for the next Post to go through.
TEST_P(DataSetTest, AbortInBeforePostWritesNothingAndKeepsInsertState)
{
    makeStock();
    TTable t;
    t.TableName = "Stoc";
    t.BeforePost = [](TDataSet& d) {
        if (d.FieldByName("Cantitate").AsFloat() < 0) Abort();
    };
    t.Open();
    ASSERT_TRUE(t.Insert());
    t.FieldByName("Cod_articol").SetAsString("X");
    t.FieldByName("Cantitate").SetAsFloat(-1);
    EXPECT_FALSE(t.Post());
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_EQ(t.FieldByName("Cod_articol").AsString(), "X");
    EXPECT_EQ(count("Stoc"), 0);
    t.FieldByName("Cantitate").SetAsFloat(1);
    EXPECT_TRUE(t.Post());
    EXPECT_EQ(count("Stoc"), 1);
    // an abort before deleting keeps the record
    t.BeforeDelete = [](TDataSet&) { Abort(); };
    EXPECT_FALSE(t.Delete());
    EXPECT_EQ(count("Stoc"), 1);
}

// A post or delete, the writes its handlers make through another dataset and the After handler
// form one unit. The stock starts at 10 and the line takes 3; a throw in AfterPost, when both rows
// are already written, must undo both.
TEST_P(DataSetTest, FailureAfterHandlerWritesRollsBackEverything)
{
    makeStock();
    MakeTable("Item_out", "Contor N, Contor_secundar N, Cod_articol A30, Cantitate N", "Contor;Contor_secundar");
    TTable stock;
    stock.TableName = "Stoc";
    stock.Open();
    addStock(stock, "G1", "", "A1", 2, 10);
    TTable items;
    items.TableName = "Item_out";
    bool failAfter = true;
    // the line's stock effect is written by the handlers, on the same connection
    items.BeforePost = [&](TDataSet& d) {
        // The full six-value key is needed to reach the stock row: price 2.0 as given to addStock,
        // then blanks for Lot and Agent. A failed ASSERT leaves just this lambda, and the post
        // would carry on without the stock change.
        ASSERT_TRUE(stock.FindKey({"G1", "", "A1", 2.0, "", ""}));
        stock.Edit();
        stock.FieldByName("Cantitate").SetAsFloat(stock.FieldByName("Cantitate").AsFloat() - d.FieldByName("Cantitate").AsFloat());
        stock.Post();
    };
    items.AfterPost = [&](TDataSet&) {
        if (failAfter) throw EDatabaseError("after-post failure");
    };
    items.Open();
    items.Insert();
    items.FieldByName("Contor").SetAsFloat(1);
    items.FieldByName("Contor_secundar").SetAsFloat(1);
    items.FieldByName("Cod_articol").SetAsString("A1");
    items.FieldByName("Cantitate").SetAsFloat(3);
    EXPECT_THROW(items.Post(), EDatabaseError);
    // Although AfterPost normally runs in dsBrowse, a throw from it puts the dataset back in
    // dsInsert with its values kept, so the same record can be posted again without being typed
    // anew.
    EXPECT_EQ(items.State(), dsInsert);
    EXPECT_EQ(count("Item_out"), 0);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 10);
    // The rollback happened in the database, so the stock dataset re-reads its row before it is
    // compared with 10.
    stock.Refresh();
    EXPECT_DOUBLE_EQ(stock.FieldByName("Cantitate").AsFloat(), 10);
    failAfter = false;
    // The retry runs BeforePost a second time. It gives 10 - 3 = 7; had the first attempt's stock
    // change survived, the result would be 4.
    EXPECT_TRUE(items.Post());
    EXPECT_EQ(count("Item_out"), 1);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 7);
    // deleting the line gives its stock back in the same transaction as the delete
    items.BeforeDelete = [&](TDataSet& d) {
        ASSERT_TRUE(stock.FindKey({"G1", "", "A1", 2.0, "", ""}));
        stock.Edit();
        stock.FieldByName("Cantitate").SetAsFloat(stock.FieldByName("Cantitate").AsFloat() + d.FieldByName("Cantitate").AsFloat());
        stock.Post();
    };
    items.AfterDelete = [&](TDataSet&) {
        if (failAfter) throw EDatabaseError("after-delete failure");
    };
    failAfter = true;
    // BeforeDelete has already raised the stock from 7 to 10 when AfterDelete throws. The rollback
    // returns it to 7, and the dataset must show the line again, still with quantity 3.
    EXPECT_THROW(items.Delete(), EDatabaseError);
    EXPECT_EQ(count("Item_out"), 1);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 7);
    EXPECT_EQ(items.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(items.FieldByName("Cantitate").AsFloat(), 3);
    failAfter = false;
    EXPECT_TRUE(items.Delete());
    EXPECT_EQ(count("Item_out"), 0);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 10);
}

// Blank key fields are stored as values and not as NULL. In SQL two NULLs do not collide in a
// unique index, so rows differing in nothing but blanks stored that way could be entered twice.
TEST_P(DataSetTest, KeyViolationIsItsOwnTypeAndBlankKeysStayUnique)
{
    makeStock();
    TTable t;
    t.TableName = "Stoc";
    t.Open();
    addStock(t, "G1", "", "A1", 1, 1);
    t.Append();
    t.FieldByName("Cod_gestiune").SetAsString("G1");
    t.FieldByName("Cod_articol").SetAsString("A1");
    t.FieldByName("Pret_achizitie").SetAsFloat(1);
    t.FieldByName("Lot").Clear();  // blank: the same key as the first row
    try {
        t.Post();
        FAIL() << "duplicate key accepted";
    } catch (const EKeyViolation& e) {
        EXPECT_FALSE(e.EngineText().isEmpty());
        EXPECT_TRUE(IsKeyViolation(e));
    }
    // The refused record is still being inserted, so it has to be cancelled before the dataset is
    // used for anything else.
    EXPECT_EQ(t.State(), dsInsert);
    t.Cancel();
    EXPECT_EQ(count("Stoc"), 1);
    // the same through plain SQL
    EXPECT_THROW(Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\") VALUES (?, '', ?, 1, '', '')",
                           {"G1", "A1"}),
                 EKeyViolation);
    // other engine errors keep the engine's text
    try {
        // A column that does not exist is an engine error of another kind: taking it for a key
        // violation fails the test. Its full text also has to carry the engine's own part, which
        // begins on a new line with "<".
        Db().Exec("SELECT \"Nope\" FROM \"Stoc\"");
        FAIL();
    } catch (const EKeyViolation&) {
        FAIL() << "not a key violation";
    } catch (const EDBEngineError& e) {
        EXPECT_FALSE(e.EngineText().isEmpty());
        EXPECT_TRUE(e.FullText().contains("\n<"));
    }
}

// On PostgreSQL a failed statement makes the open transaction refuse further ones until something
// is rolled back. The failed post must therefore be undone on its own, leaving the earlier Log row
// and the outer transaction usable.
TEST_P(DataSetTest, FailedPostInsideServiceTransactionUndoesOnlyItself)
{
    makeStock();
    MakeTable("Log", "Nr I, Text A20", "Nr");
    TTable stock, log;
    stock.TableName = "Stoc";
    log.TableName = "Log";
    stock.Open();
    log.Open();
    addStock(stock, "G1", "", "A1", 1, 10);
    {
        TTransaction tr(Db());
        log.Append();
        log.FieldByName("Nr").SetAsInteger(1);
        log.Post();
        // a second row with the same stock key fails; the service goes on with an update
        stock.Append();
        stock.FieldByName("Cod_gestiune").SetAsString("G1");
        stock.FieldByName("Cod_articol").SetAsString("A1");
        stock.FieldByName("Pret_achizitie").SetAsFloat(1);
        // The key G1, '', A1, 1, '', '' is already taken by the row from addStock. Cancel then
        // drops the refused record, so that FindKey can move to the existing row and raise its
        // quantity from 10 to 11.
        EXPECT_THROW(stock.Post(), EKeyViolation);
        stock.Cancel();
        ASSERT_TRUE(stock.FindKey({"G1", "", "A1", 1.0, "", ""}));
        stock.Edit();
        stock.FieldByName("Cantitate").SetAsFloat(11);
        EXPECT_TRUE(stock.Post());
        tr.Commit();
    }
    EXPECT_EQ(count("Log"), 1);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 11);
    // a service transaction rolled back takes the posts made inside it along
    {
        // No Commit is called, so leaving the block rolls back. The post of row 2 had succeeded,
        // but it belonged to this transaction and goes with it, leaving the one row committed
        // before.
        TTransaction tr(Db());
        log.Append();
        log.FieldByName("Nr").SetAsInteger(2);
        log.Post();
    }
    EXPECT_EQ(count("Log"), 1);
}

// One record stays in insert state throughout. Each refused value must leave the field as it was,
// so that the good values set at the start can still be posted at the end.
TEST_P(DataSetTest, BadInputGivesClearMessageAndChangesNothing)
{
    MakeTable("Curs", "Valuta A3, Data D, Curs N, Nr I", "Valuta;Data");
    TTable t;
    t.TableName = "Curs.db";
    t.Open();
    t.Insert();
    t.FieldByName("Valuta").SetAsString("EUR");
    t.FieldByName("Data").SetAsDate(QDate(2024, 2, 29));
    t.FieldByName("Curs").SetAsFloat(4.97);
    struct Case {
        const char* field;
        QString text;
        QString message;
    };
    const Case cases[] = {
        {"Valuta", "EURO", "Valoare prea lunga pentru campul Valuta"},
        {"Curs", "4,9x", "'4,9x' nu este un numar valid pentru campul Curs"},
        {"Data", "31.02.2024", "'31.02.2024' nu este o data valida pentru campul Data"},
        {"Nr", "1.5", "'1.5' nu este un numar valid pentru campul Nr"},
    };
    // SetText takes what a user types, with dates as day.month.year. EURO has four letters for a
    // field of three, 31 February does not exist, and 1.5 is a number but not a whole one.
    for (const Case& c : cases) {
        try {
            t.FieldByName(c.field).SetText(c.text);
            ADD_FAILURE() << "accepted " << c.text.toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // text handed over as a value (copied from another table or a grid) is checked the same way
    const Case values[] = {
        {"Curs", "nan", "'nan' nu este un numar valid pentru campul Curs"},
        {"Curs", "inf", "'inf' nu este un numar valid pentru campul Curs"},
        {"Data", "2024-02-30", "'2024-02-30' nu este o data valida pentru campul Data"},
        {"Valuta", "EURO", "Valoare prea lunga pentru campul Valuta"},
    };
    // SetValue is given text where the field holds another type. QString's own number conversion
    // accepts "nan" and "inf", so these need a refusal of their own; the date is in year-month-day
    // form here and is again a day that does not exist.
    for (const Case& c : values) {
        try {
            t.FieldByName(c.field).SetValue(c.text);
            ADD_FAILURE() << "accepted " << c.text.toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // The earlier values survived the refusals. Nr was given nothing but a refused text, so the
    // record posts without a value for it.
    EXPECT_EQ(t.FieldByName("Valuta").AsString(), "EUR");
    EXPECT_EQ(t.FieldByName("Data").AsDate(), QDate(2024, 2, 29));
    EXPECT_DOUBLE_EQ(t.FieldByName("Curs").AsFloat(), 4.97);
    EXPECT_TRUE(t.Post());
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM \"Curs\" WHERE \"Data\" = ?", {QDate(2024, 2, 29)}).toInt(), 1);
}

// The table of 250 rows is far larger than a page of 20 or a window of 50, so walking it makes the
// dataset fetch and drop rows. The walk must neither skip nor repeat a row in either direction.
TEST_P(DataSetTest, NavigationPagesThroughTheTable)
{
    MakeTable("Big", "Nr I, Den A20", "Nr");
    {
        TTransaction tr(Db());
        for (int i = 1; i <= 250; ++i) Db().Exec("INSERT INTO \"Big\" VALUES (?, ?)", {i, QString("R%1").arg(i)});
        tr.Commit();
    }
    TTable t;
    t.TableName = "Big";
    t.PageSize = 20;
    t.MaxWindow = 50;
    t.Open();
    EXPECT_LE(t.BufferCount(), 20);
    int n = 0, last = 0;
    bool ordered = true;
    // Eof becomes true only when Next is called on the last row, not on arriving there, so the
    // loop body runs for row 250 too. Bof works the same way for Prior in the backward walk.
    for (t.First(); !t.Eof(); t.Next()) {
        ++n;
        ordered = ordered && t.FieldByName("Nr").AsInteger() == last + 1;
        last = t.FieldByName("Nr").AsInteger();
    }
    EXPECT_EQ(n, 250);
    EXPECT_TRUE(ordered);
    // All 250 rows have passed through, yet the buffer stays close to MaxWindow instead of growing
    // with the table.
    EXPECT_LE(t.BufferCount(), 60);
    // the long read had the server count the table it had never counted, so its pages
    // are index seeks rather than the table sorted again for each
    if (!Db().IsSQLite()) EXPECT_GE(Scalar("SELECT reltuples FROM pg_class WHERE oid = to_regclass('\"Big\"')").toDouble(), 0);
    n = 0;
    for (t.Last(); !t.Bof(); t.Prior()) ++n;
    EXPECT_EQ(n, 250);
    EXPECT_EQ(t.RecordCount(), 250);
    // Nr runs from 1 to 250 in key order, so the record number equals Nr. From 137, Prior leads to
    // 136 and MoveBy(5) to 141; MoveBy returns the number of rows moved, here the full 5.
    ASSERT_TRUE(t.FindKey({137}));
    EXPECT_EQ(t.FieldByName("Den").AsString(), "R137");
    EXPECT_EQ(t.RecNo(), 137);
    t.Prior();
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 136);
    EXPECT_EQ(t.MoveBy(5), 5);
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 141);
    TBookmark b = t.GetBookmark();
    t.First();
    t.GotoBookmark(b);
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 141);
    EXPECT_FALSE(t.FindKey({999}));
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 141);  // position kept
    // The stored text is R200, so the match depends on loCaseInsensitive. Locate moves the cursor,
    // whereas the Lookup after it reads R7 from another row and leaves the cursor on 200.
    EXPECT_TRUE(t.Locate("Den", {"r200"}, loCaseInsensitive));
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 200);
    EXPECT_EQ(t.Lookup("Nr", {7}, "Den").toString(), "R7");
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 200);
}

// Long reads (pages past the first, read on PostgreSQL straight through the client library)
// give every value as it was written: every type, NULLs, texts with quotes, marks and
// letters outside ASCII, numbers at the ends of their range, dates from year 1 on; forward
// and backward, through a filter whose text holds a mark of its own.
TEST_P(DataSetTest, LongReadsGiveEveryValueAsWritten)
{
    MakeTable("Tipuri", "Nr I, Den A40, Pret N, Bucati S, Valoare $, Data D, Activ L, Nota M40", "Nr");
    const int rows = 300;
    // The same function supplies the inserted rows and the values checked later. Different
    // divisors spread the NULLs over the columns. Row 35 has no Den and no Data, Pret 3.5e-299,
    // Bucati -35 and Activ false; row 4 has Pret -3.75e299, Bucati 4, Data 5 January of year 1 and
    // Activ true.
    auto expected = [](int i) {
        QVariantList v;
        v << i;
        v << (i % 7 == 0 ? QVariant() : QVariant(QString("Ștefan ăâîșț \"%1\" O'Brien ?").arg(i)));
        v << (i % 11 == 0 ? QVariant() : QVariant(i % 3 == 0 ? 0.1 * i : i % 3 == 1 ? -1.5e300 / i : 1e-300 * i));
        v << (i % 13 == 0 ? QVariant() : QVariant(i % 2 ? -i : i));
        v << QVariant(i * 1.005);
        v << (i % 5 == 0 ? QVariant() : QVariant(i % 4 == 0 ? QDate(1, 1, 1).addDays(i) : QDate(2024, 2, 29).addDays(i)));
        v << (i % 6 == 0 ? QVariant() : QVariant(i % 2 == 0));
        v << (i % 9 == 0 ? QVariant() : QVariant(QString("nota ţ %1\nrând doi ").arg(i).repeated(3)));
        return v;
    };
    {
        TTransaction tr(Db());
        for (int i = 1; i <= rows; ++i) Db().Exec("INSERT INTO \"Tipuri\" VALUES (?, ?, ?, ?, ?, ?, ?, ?)", expected(i));
        tr.Commit();
    }
    TTable t;
    t.TableName = "Tipuri";
    t.PageSize = 20;
    t.MaxWindow = 100;
    // The question mark stands inside a quoted text and must not be taken for a parameter. The IS
    // NULL part is needed because NULL <> 'x?y' is not true in SQL: without it the 42 rows whose
    // Nr divides by 7 would be missing and the walk would not reach 300.
    t.SetFilter("\"Den\" IS NULL OR \"Den\" <> 'x?y'");
    t.SetFiltered(true);
    t.Open();
    const QStringList names = {"Nr", "Den", "Pret", "Bucati", "Valoare", "Data", "Activ", "Nota"};
    auto check = [&](int i) {
        const QVariantList v = expected(i);
        for (int k = 0; k < names.size(); ++k) {
            SCOPED_TRACE(QString("%1 %2").arg(i).arg(names[k]).toStdString());
            // NULL is checked apart from the value, since a blank read as 0 or '' would be a wrong
            // result too. The trace names the row and column, which a failure inside the loop
            // would otherwise not show.
            const TField& f = t.FieldByName(names[k]);
            EXPECT_EQ(f.IsNull(), v[k].isNull());
            if (!v[k].isNull()) EXPECT_EQ(f.Value(), v[k]);
        }
    };
    int n = 0;
    // n is both the count and the Nr expected next, so a row missing or repeated makes the
    // following checks fail. The way back starts from the 300 reached here and must end at 0.
    for (t.First(); !t.Eof(); t.Next()) check(++n);
    EXPECT_EQ(n, rows);
    for (t.Last(); !t.Bof(); t.Prior()) check(n--);
    EXPECT_EQ(n, 0);
    // a record reached through a long page is edited as any other
    t.First();
    EXPECT_EQ(t.MoveBy(249), 249);
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 250);
    {
        TTransaction tr(Db());
        ASSERT_TRUE(t.Edit());
        t.FieldByName("Den").SetAsString("nou");
        ASSERT_TRUE(t.Post());
        tr.Commit();
    }
    EXPECT_EQ(Scalar("SELECT \"Den\" FROM \"Tipuri\" WHERE \"Nr\" = 250").toString(), "nou");
}

// The name carries a database prefix and a file extension and still opens the stock table. The
// rows are added out of key order, so that the results below depend on the key and not on the
// order of entry.
TEST_P(DataSetTest, FindKeyOnCompositeKeysAndSetKey)
{
    makeStock();
    TTable t;
    t.TableName = ":TSTOCK:Stoc.db";
    t.Open();
    addStock(t, "G2", "GR", "B", 3, 1);
    addStock(t, "G1", "GR", "B", 5, 2);
    addStock(t, "G1", "GR", "B", 4, 3);
    addStock(t, "G1", "GR", "A", 9, 4);
    addStock(t, "G1", "", "A", 1, 5);
    // Three of the six key values are enough. Two rows match, with prices 5 and 4; the one with 4
    // comes first in key order although it was added later. The full key then picks the row with
    // 5.
    ASSERT_TRUE(t.FindKey({"G1", "GR", "B"}));  // first in key order with these values
    EXPECT_DOUBLE_EQ(t.FieldByName("Pret_achizitie").AsFloat(), 4);
    ASSERT_TRUE(t.FindKey({"G1", "GR", "B", 5.0, "", ""}));
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantitate").AsFloat(), 2);
    // An empty text in a partial key is a value to match, not a field left out: it selects the row
    // whose Cod_grupa is blank, with quantity 5, and not the G1 rows of group GR.
    ASSERT_TRUE(t.FindKey({"G1", ""}));
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantitate").AsFloat(), 5);
    EXPECT_FALSE(t.FindKey({"G1", "GR", "C"}));
    // With no exact match, FindNearest stops at the first key after the one asked for. Nothing
    // follows G1, GR, B within G1, so the cursor lands on the G2 row.
    t.FindNearest({"G1", "GR", "C"});
    EXPECT_EQ(t.FieldByName("Cod_gestiune").AsString(), "G2");
    // In dsSetKey the fields receive search values and the record itself is not changed. The price
    // is left unset while the row found has price 9, so fields not filled in are not compared.
    // GotoKey ends the state.
    t.SetKey();
    EXPECT_EQ(t.State(), dsSetKey);
    t.FieldByName("Cod_gestiune").SetAsString("G1");
    t.FieldByName("Cod_grupa").SetAsString("GR");
    t.FieldByName("Cod_articol").SetAsString("A");
    EXPECT_TRUE(t.GotoKey());
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantitate").AsFloat(), 4);
}

// Document d has d lines, six in total. One more is added to document 2 below, which is why the
// later counts are 3 for that document and 7 for the table.
TEST_P(DataSetTest, MasterDetailAndRanges)
{
    MakeTable("Doc_out", "Contor N, Client A30", "Contor");
    MakeTable("Item_out", "Contor N, Contor_secundar N, Cantitate N", "Contor;Contor_secundar");
    for (int d = 1; d <= 3; ++d) {
        Db().Exec("INSERT INTO \"Doc_out\" VALUES (?, ?)", {double(d), QString("C%1").arg(d)});
        for (int l = 1; l <= d; ++l) Db().Exec("INSERT INTO \"Item_out\" VALUES (?, ?, ?)", {double(d), double(l), double(10 * d + l)});
    }
    TTable doc, items;
    doc.TableName = "DOC_OUT.DB";
    items.TableName = "ITEM_OUT.DB";
    TDataSource src(&doc);
    // The detail is limited to lines whose Contor equals the master's current one. Moving the
    // master is enough to change what the detail shows; the test never refreshes it by hand.
    items.SetMasterSource(&src);
    items.SetMasterFields("Contor");
    items.SetIndexFieldNames("Contor");
    doc.Open();
    items.Open();
    EXPECT_EQ(items.RecordCount(), 1);
    doc.Next();
    EXPECT_EQ(items.RecordCount(), 2);
    int n = 0;
    for (items.First(); !items.Eof(); items.Next()) {
        EXPECT_EQ(items.FieldByName("Contor").AsInteger(), 2);
        ++n;
    }
    EXPECT_EQ(n, 2);
    // a new line takes the master's key
    items.Append();
    EXPECT_EQ(items.FieldByName("Contor").AsInteger(), 2);
    items.FieldByName("Contor_secundar").SetAsFloat(3);
    items.Post();
    EXPECT_EQ(items.RecordCount(), 3);
    doc.Last();
    EXPECT_EQ(items.RecordCount(), 3);
    // a master without records leaves the detail empty
    doc.SetFilter("\"Contor\" > 100");
    doc.SetFiltered(true);
    EXPECT_TRUE(doc.IsEmpty());
    EXPECT_TRUE(items.IsEmpty());
    doc.SetFiltered(false);

    TTable all;
    all.TableName = "Item_out";
    all.Open();
    all.SetRange({2.0}, {3.0});
    EXPECT_EQ(all.RecordCount(), 6);
    // The bounds are compared as whole keys, field after field. Compared one by one,
    // Contor_secundar would have to be at least 2 and at most 1, and no row would qualify.
    all.SetRange({2.0, 2.0}, {3.0, 1.0});
    n = 0;
    for (all.First(); !all.Eof(); all.Next()) ++n;
    EXPECT_EQ(n, 3);  // (2,2) (2,3) (3,1)
    // The same range can be set through the fields. Contor alone is given on both ends, so the
    // range takes the three lines of document 3 whatever their Contor_secundar.
    all.SetRangeStart();
    all.FieldByName("Contor").SetAsFloat(3);
    all.SetRangeEnd();
    all.FieldByName("Contor").SetAsFloat(3);
    all.ApplyRange();
    EXPECT_EQ(all.RecordCount(), 3);
    all.CancelRange();
    EXPECT_EQ(all.RecordCount(), 7);
}

// Two connections take from the same row in turn, and then edit it at the same time. The total
// must account for every accepted change, and a change based on an outdated value must not be
// written.
TEST_P(DataSetTest, TwoConnectionsPostingToOneStockRowLoseNothing)
{
    makeStock();
    TDatabase& other = OtherConnection();
    TTable a, b;
    a.TableName = "Stoc";
    b.TableName = "Stoc";
    b.SetDatabase(&other);
    a.Open();
    b.Open();
    addStock(a, "G1", "", "A1", 1, 10);
    b.Refresh();
    // Subtracts from the quantity as it stands after a fresh read, so a negative qty adds. The
    // three calls give 10 - 1 - 2 - 3 = 4.
    auto take = [](TTable& t, double qty) {
        t.Refresh();
        ASSERT_TRUE(t.FindKey({"G1", "", "A1", 1.0, "", ""}));
        ASSERT_TRUE(t.Edit());
        t.FieldByName("Cantitate").SetAsFloat(t.FieldByName("Cantitate").AsFloat() - qty);
        ASSERT_TRUE(t.Post());
    };
    take(a, 1);
    take(b, 2);  // b's copy was stale: the edit re-reads the row
    take(a, 3);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 4);
    // edits that overlap: the later post is refused instead of overwriting
    ASSERT_TRUE(a.FindKey({"G1", "", "A1", 1.0, "", ""}));
    ASSERT_TRUE(b.FindKey({"G1", "", "A1", 1.0, "", ""}));
    // Both edits start from 4 and neither stops the other; the conflict shows at Post. a writes 5,
    // and b's 6 would wipe out a's addition, so it is refused. Repeated on the fresh row, b's
    // change gives 5 + 2 = 7.
    a.Edit();
    b.Edit();
    a.FieldByName("Cantitate").SetAsFloat(a.FieldByName("Cantitate").AsFloat() + 1);
    b.FieldByName("Cantitate").SetAsFloat(b.FieldByName("Cantitate").AsFloat() + 2);
    EXPECT_TRUE(a.Post());
    EXPECT_THROW(b.Post(), EDatabaseError);
    EXPECT_EQ(b.State(), dsEdit);
    b.Cancel();
    take(b, -2);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 7);
}

// PostgreSQL folds unquoted names to lower case, while the table and its columns were made with
// capitals. The query must therefore match Nume, Firmdata and FIRMDATA, and the quoted name ending
// in .DB, to the real ones before it runs.
TEST_P(DataSetTest, QueryWithParametersOldNamesAndBlankIdentifiers)
{
    MakeTable("Firmdata", "Nume A30, \"Cod fiscal\" A15, \"Group\" A10", "");
    Db().Exec("INSERT INTO \"Firmdata\" VALUES ('Firma', 'RO1', 'G')");
    Db().Exec("INSERT INTO \"Firmdata\" VALUES ('Alta', NULL, 'G')");
    TQuery q;
    q.SQL << "SELECT Nume, \"Cod fiscal\", \"Group\"" << "FROM \"Firmdata.DB\"" << "WHERE (Nume = :Nume)";
    q.ParamByName("Nume").SetAsString("Firma");
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.FieldByName("Cod fiscal").AsString(), "RO1");
    EXPECT_EQ(q.FieldByName("Group").AsString(), "G");
    EXPECT_EQ(q.FieldByName("Nume").DataType, ftString);
    // The declared length of 30 comes through a query as it does through a table, although the
    // query names its columns itself.
    EXPECT_EQ(q.FieldByName("Nume").Size, 30);
    q.Close();
    // SQL lines count from 0, so this replaces the WHERE line while the query is closed. The new
    // condition no longer uses :Nume, and the value set for it earlier must not get in the way.
    q.SQL[2] = "WHERE " + BlankCondition("\"Cod fiscal\"");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("Nume").AsString(), "Alta");
    q.Close();
    TQuery upd;
    upd.SQL << "UPDATE Firmdata SET \"Group\" = :G WHERE Nume = :N";
    upd.ParamByName("G").SetAsString("H");
    upd.ParamByName("N").SetAsString("Alta");
    upd.ExecSQL();
    EXPECT_EQ(upd.RowsAffected(), 1);
    TQuery agg;
    agg.SQL << "select max(Nume), count(*) as N from FIRMDATA";
    agg.Open();
    EXPECT_EQ(agg.Fields(0).AsString(), "Firma");
    EXPECT_EQ(agg.FieldByName("N").AsInteger(), 2);
}

// Codes for an IN list travel as parameters, so what a code contains cannot change the statement.
TEST_P(DataSetTest, ListOfCodesIsBound)
{
    makeStock();
    TTable t;
    t.TableName = "Stoc";
    t.Open();
    addStock(t, "G1", "", "A", 1, 1);
    addStock(t, "G2", "", "A", 1, 2);
    addStock(t, "G3", "", "A", 1, 4);
    TQuery q;
    q.SQL << "SELECT SUM(Cantitate) AS S FROM Stoc" << "WHERE" << "(1 = 1)";
    // The third code holds a quote and SQL text. As a bound value it is just a code that no row
    // has, so the sum is 1 + 4 = 5 and the table is still there for the next query.
    q.SQL[2] = "(Cod_gestiune IN (" + q.ListParams("G", {"G1", "G3", "x'); DROP TABLE Stoc; --"}) + "))";
    q.Open();
    EXPECT_DOUBLE_EQ(q.FieldByName("S").AsFloat(), 5);
    q.Close();
    // An empty list must still give a valid statement, since PostgreSQL rejects IN (). It matches
    // no row, and SUM over no rows is NULL rather than 0.
    q.SQL[2] = "(Cod_gestiune IN (" + q.ListParams("H", {}) + "))";
    q.Open();
    EXPECT_TRUE(q.FieldByName("S").IsNull());
}

// Tests written with TEST_P run only for a fixture that has been instantiated, so a new fixture
// class needs a line like this of its own.
INSTANTIATE_DB_TEST(DataSetTest);

// The tables here are made with an empty key list, so a changed or deleted row has to be found
// again without key values to identify it.
class TablesWithoutKeyTest : public DbTest {};

TEST_P(TablesWithoutKeyTest, EditAndDeleteRowsOfATableWithoutIndex)
{
    MakeTable("Counter", "NewCounterIn N, NewCounterOut N, Blocat L, Nota M10", "");
    Db().Exec("INSERT INTO \"Counter\" (\"NewCounterIn\", \"NewCounterOut\") VALUES (1, 1)");
    TTable c;
    c.TableName = "COUNTER.DB";
    c.Exclusive = true;
    c.Open();
    // The counter goes up once in each of three transactions, from 1 to 4. The last pass has i =
    // 2, which leaves Blocat true. The note is 140 characters long and is accepted, so the 10 in
    // M10 does not limit a memo as it does a text field.
    for (int i = 0; i < 3; ++i) {
        TTransaction tr(Db());
        c.First();
        ASSERT_TRUE(c.Edit());
        c.FieldByName("NewCounterOut").SetAsFloat(c.FieldByName("NewCounterOut").AsFloat() + 1);
        c.FieldByName("Blocat").SetAsBoolean(i % 2 == 0);
        c.FieldByName("Nota").SetAsString(QString("nota %1 ").arg(i).repeated(20));
        ASSERT_TRUE(c.Post());
        tr.Commit();
    }
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"NewCounterOut\" FROM \"Counter\"").toDouble(), 4);
    // Closing and reopening makes the following checks read the stored row instead of the values
    // left in the buffer by the last edit.
    c.Close();
    c.Open();
    EXPECT_EQ(c.RecordCount(), 1);
    EXPECT_TRUE(c.FieldByName("Blocat").AsBoolean());
    EXPECT_EQ(c.FieldByName("Blocat").DataType, ftBoolean);
    EXPECT_EQ(c.FieldByName("Nota").DataType, ftMemo);
    EXPECT_TRUE(c.FieldByName("Nota").AsString().startsWith("nota 2 nota 2"));
    c.Append();
    c.FieldByName("NewCounterIn").SetAsFloat(9);
    ASSERT_TRUE(c.Post());
    EXPECT_EQ(c.RecordCount(), 2);
    ASSERT_TRUE(c.Locate("NewCounterIn", {9}));
    ASSERT_TRUE(c.Delete());
    EXPECT_EQ(c.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(c.FieldByName("NewCounterIn").AsFloat(), 1);
    // The stored note is much longer than the text sought, so loPartialKey is needed to match its
    // beginning, and loCaseInsensitive to match the capitals.
    EXPECT_TRUE(c.Locate("Nota", {"NOTA 2"}, loCaseInsensitive | loPartialKey));
}

// A table without a key is read in the order of its rows' places: a walk gives every row
// once (on PostgreSQL the pages once sorted the places as text and sought them as places,
// so rows went missing and came twice), and a record reached through long pages is found
// again for its change.
TEST_P(TablesWithoutKeyTest, RecordsOfLongPagesAreChangedInTheirPlace)
{
    // Nr takes just the values 0, 1 and 2, so it is shared by many rows; Text is the column that
    // tells them apart.
    MakeTable("Jurnal", "Nr I, Text A20", "");
    {
        TTransaction tr(Db());
        for (int i = 1; i <= 150; ++i) Db().Exec("INSERT INTO \"Jurnal\" VALUES (?, ?)", {i % 3, QString("r%1").arg(i)});
        tr.Commit();
    }
    TTable t;
    t.TableName = "Jurnal";
    t.PageSize = 10;
    t.Open();
    QStringList seen;
    for (t.First(); !t.Eof(); t.Next()) seen << t.FieldByName("Text").AsString();
    QStringList written;
    for (int i = 1; i <= 150; ++i) written << QString("r%1").arg(i);
    // The order of entry is expected, with r2 before r10. Comparing the joined texts catches a
    // missing, repeated or misplaced row in a single check.
    EXPECT_EQ(seen.join(' '), written.join(' '));
    int n = 0;
    // r120 is the 120th row, 119 steps from the first and well past the first page of 10. The
    // check on Eof keeps the edit from falling on another record if the text was not found.
    for (t.First(); !t.Eof() && t.FieldByName("Text").AsString() != "r120"; t.Next()) ++n;
    ASSERT_FALSE(t.Eof());
    EXPECT_EQ(n, 119);
    {
        TTransaction tr(Db());
        ASSERT_TRUE(t.Edit());
        t.FieldByName("Nr").SetAsInteger(77);
        ASSERT_TRUE(t.Post());
        tr.Commit();
    }
    // 77 occurs nowhere else, so this query shows which row was really changed. The unchanged
    // count of 150 rules out an edit that added a row instead.
    EXPECT_EQ(Scalar("SELECT \"Text\" FROM \"Jurnal\" WHERE \"Nr\" = 77").toString(), "r120");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Jurnal\"").toInt(), 150);
}

INSTANTIATE_DB_TEST(TablesWithoutKeyTest);

// Covers leaving a record that is still being edited, where a move or an insert has to post it
// first.
class DataSetLeaveTest : public DbTest {};

TEST_P(DataSetLeaveTest, ARefusedPostKeepsTheCursorOnTheEditedRecord)
{
    MakeTable("Gest", "Cod A4, Denumire A30", "Cod");
    for (const char* c : {"01", "02", "03"})
        Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)", {c, "x"});
    TTable t;
    t.TableName = "Gest";
    // The refusal depends on the value, so the same edit is turned down while Denumire is empty
    // and accepted once it has a text.
    t.BeforePost = [](TDataSet& ds) {
        if (ds.FieldByName("Denumire").AsString().isEmpty())
            Abort();
    };
    t.Open();
    t.Edit();
    t.FieldByName("Denumire").SetAsString("");
    // Next cannot report a refused post by its result, so the abort reaches the caller as EAbort,
    // while Insert returns false for the same refusal. Either way the cursor stays on 01 with the
    // edit open and the stored "x" is unchanged.
    EXPECT_THROW(t.Next(), EAbort);
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(t.FieldByName("Cod").AsString(), "01");
    EXPECT_FALSE(t.Insert());
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(Scalar("SELECT \"Denumire\" FROM \"Gest\" WHERE \"Cod\" = ?", {"01"}).toString(), "x");
    t.FieldByName("Denumire").SetAsString("Sala");
    t.Next();  // the post goes through, then the move
    EXPECT_EQ(t.FieldByName("Cod").AsString(), "02");
    EXPECT_EQ(Scalar("SELECT \"Denumire\" FROM \"Gest\" WHERE \"Cod\" = ?", {"01"}).toString(), "Sala");
}

INSTANTIATE_DB_TEST(DataSetLeaveTest);
