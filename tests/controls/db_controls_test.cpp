// The data-aware entry controls driven by keys on a real table, on every engine.
#include "controls/db_controls.h"
#include "platform/core/messages.h"
#include "support/db_test.h"
#include "widget_helpers.h"

#include <QVBoxLayout>

namespace {

// Six controls bound to one data source, with the cursor on the first of five records. pret and
// suma share the field Pret, and grupa and combo share Grupa, so a change made through one can be
// checked in the other.
class DbControlsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it is tested again here
        // before any table is made.
        if (IsSkipped())
            return;
        MakeTable("Art", "Cod I, Den A30, Pret N, Data D, Grupa A5", "Cod");
        MakeTable("Grupe", "Cod A5, Nume A20", "Cod");
        // Odd codes get G1 and even ones G2: record 3 is "Art 3", price 30, 3 March 2026, G1.
        for (int i = 1; i <= 5; ++i)
            Db().Exec("INSERT INTO \"Art\" (\"Cod\", \"Den\", \"Pret\", \"Data\", \"Grupa\") VALUES (?, ?, ?, ?, ?)",
                      {i, QString("Art %1").arg(i), i * 10.0, QDate(2026, 3, i), i % 2 ? "G1" : "G2"});
        Db().Exec("INSERT INTO \"Grupe\" (\"Cod\", \"Nume\") VALUES (?, ?)", {"G1", "Alimente"});
        Db().Exec("INSERT INTO \"Grupe\" (\"Cod\", \"Nume\") VALUES (?, ?)", {"G2", "Bauturi"});
        table.TableName = "Art";
        table.Open();
        groups.TableName = "Grupe";
        groups.Open();
        window = std::make_unique<QWidget>();
        auto* l = new QVBoxLayout(window.get());
        den = new TDBEditNormal;
        pret = new TDBEditNormal;
        data = new TDBDateEdit;
        suma = new TDBCurrencyEdit;
        grupa = new TDBLookupComboNormal;
        combo = new TDBComboNormal;
        // The controls are created without a parent; adding them to the layout makes the window
        // their owner. The tests rely on this order, with Enter going from den to pret and from
        // grupa to combo.
        for (QWidget* w : std::initializer_list<QWidget*>{den, pret, data, suma, grupa, combo})
            l->addWidget(w);
        den->SetDataSource(&source);
        den->SetDataField("Den");
        pret->SetDataSource(&source);
        pret->SetDataField("Pret");
        data->SetDataSource(&source);
        data->SetDataField("Data");
        suma->SetDataSource(&source);
        suma->SetDataField("Pret");
        suma->SetDisplayFormat("#,##0.00");
        // grupa stores Cod in the record but shows Nume, so G1 appears as "Alimente". combo below
        // shows the stored code itself.
        grupa->SetListSource(&groupSource);
        grupa->SetKeyField("Cod");
        grupa->SetListField("Nume");
        grupa->SetDataSource(&source);
        grupa->SetDataField("Grupa");
        combo->addItems({"G1", "G2", "G3"});
        combo->SetDataSource(&source);
        combo->SetDataField("Grupa");
        ASSERT_TRUE(ShowActive(window.get()));
        den->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The controls go while the source and tables they are bound to still exist. After a skip
        // the pointer is null and this does nothing.
        window.reset();
        DbTest::TearDown();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The key goes to whichever control has the focus at that moment, so successive calls
        // follow the focus through the window.
        QTest::keyClick(window->focusWidget(), k, m);
        QApplication::processEvents();
    }
    void type(const QString& text)
    {
        auto* e = qobject_cast<QLineEdit*>(window->focusWidget());
        // Ends only this helper, not the calling test, when the focus is not on a line edit.
        ASSERT_TRUE(e);
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    int cod() { return table.FieldByName("Cod").AsInteger(); }

    RomanianFormats formats;
    TScriptedAnswerer answers;
    // Declared before the sources that point to them, so the sources are destroyed first.
    TTable table, groups;
    TDataSource source{&table}, groupSource{&groups};
    std::unique_ptr<QWidget> window;
    TDBEditNormal *den = nullptr, *pret = nullptr;
    TDBDateEdit* data = nullptr;
    TDBCurrencyEdit* suma = nullptr;
    TDBLookupComboNormal* grupa = nullptr;
    TDBComboNormal* combo = nullptr;
};

}  // namespace

TEST_P(DbControlsTest, ShowTheFieldsInTheProgramFormats)
{
    EXPECT_EQ(den->text(), "Art 1");
    EXPECT_EQ(pret->text(), "10");
    EXPECT_EQ(data->text(), "01.03.2026");
    // suma applies its display format, while pret shows the same value as "10".
    EXPECT_EQ(suma->text(), "10,00");
    EXPECT_EQ(grupa->currentText(), "Alimente");
    EXPECT_EQ(combo->currentText(), "G1");
    key(Qt::Key_PageDown);
    EXPECT_EQ(cod(), 2);
    EXPECT_EQ(den->text(), "Art 2");
    EXPECT_EQ(data->text(), "02.03.2026");
    EXPECT_EQ(grupa->currentText(), "Bauturi");
}

TEST_P(DbControlsTest, EnterAndDownGoOnUpGoesBack)
{
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QWidget* const* expected;
    } steps[] = {
        {Qt::Key_Return, Qt::NoModifier, reinterpret_cast<QWidget* const*>(&pret)},
        {Qt::Key_Down, Qt::NoModifier, reinterpret_cast<QWidget* const*>(&data)},
        {Qt::Key_Up, Qt::NoModifier, reinterpret_cast<QWidget* const*>(&pret)},
        {Qt::Key_Up, Qt::NoModifier, reinterpret_cast<QWidget* const*>(&den)},
    };
    for (const Step& s : steps) {
        key(s.key, s.mods);
        EXPECT_EQ(window->focusWidget(), *s.expected);
    }
    // Up and Down moved between controls only; the record did not change.
    EXPECT_EQ(cod(), 1);
    EXPECT_EQ(table.State(), dsBrowse);
    // Ctrl+Enter in a code field reaches the window's lookup with the typed text stored.
    QString seen;
    // Reads the field, not the edit's text, so it shows that the typed text was stored before the
    // hook ran.
    den->OnLookupKey = [&](TDBEditNormal& e) { seen = e.Field()->AsString(); };
    type("Cau");
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(seen, "Cau");
    EXPECT_EQ(window->focusWidget(), den);
}

TEST_P(DbControlsTest, TypedTextIsPostedWhenTheRecordChanges)
{
    type("Nou");
    // Typing alone puts the table into edit state, before the control is left.
    EXPECT_EQ(table.State(), dsEdit);
    key(Qt::Key_Return);  // to Pret
    // Leaving the control writes to the field of the current record; the post comes only with the
    // change of record below.
    EXPECT_EQ(table.FieldByName("Den").AsString(), "Nou");
    type("12,5");
    // pret has not been left yet, so this key has to store "12,5", post the record and then move.
    key(Qt::Key_PageDown);
    EXPECT_EQ(cod(), 2);
    EXPECT_EQ(table.State(), dsBrowse);
    // Reads the row with SQL, so it checks what was posted, not what the dataset holds.
    EXPECT_EQ(Scalar("SELECT \"Den\" FROM \"Art\" WHERE \"Cod\" = 1").toString(), "Nou");
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Pret\" FROM \"Art\" WHERE \"Cod\" = 1").toDouble(), 12.5);
    key(Qt::Key_PageUp);
    EXPECT_EQ(pret->text(), "12,5");
}

TEST_P(DbControlsTest, BadNumberAndBadDateAreRefusedAndTheValueStays)
{
    pret->setFocus();
    type("12a");
    key(Qt::Key_Return);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.messages[0].text.contains("12a"));
    EXPECT_EQ(window->focusWidget(), pret);
    EXPECT_EQ(table.FieldByName("Pret").AsFloat(), 10.0);
    EXPECT_EQ(pret->text(), "12a");  // left for correction
    // Leaving it another way is refused the same way; Ctrl+U gives the value back.
    den->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(window->focusWidget(), pret);
    key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(pret->text(), "10");
    // Lets the date part below count its messages from zero.
    answers.messages.clear();

    data->setFocus();
    QApplication::processEvents();
    data->selectAll();
    QTest::keyClicks(data, "31022026");
    key(Qt::Key_Return);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(window->focusWidget(), data);
    EXPECT_EQ(table.FieldByName("Data").AsDate(), QDate(2026, 3, 1));
    data->selectAll();
    QTest::keyClicks(data, "28022026");
    key(Qt::Key_Return);
    EXPECT_EQ(table.FieldByName("Data").AsDate(), QDate(2026, 2, 28));

    // The numeric edit refuses a letter with a beep and keeps the number.
    suma->setFocus();
    QApplication::processEvents();
    // With the focus, suma shows the plain number instead of "10,00".
    EXPECT_EQ(suma->text(), "10");
    QTest::keyClicks(suma, "x");
    EXPECT_EQ(answers.beeps, 1);
    EXPECT_EQ(table.FieldByName("Pret").AsFloat(), 10.0);
    suma->selectAll();
    QTest::keyClicks(suma, "7,25");
    // Unlike pret, suma has updated the field while it still has the focus.
    EXPECT_DOUBLE_EQ(table.FieldByName("Pret").AsFloat(), 7.25);
    den->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(suma->text(), "7,25");
}

TEST_P(DbControlsTest, RecordKeys)
{
    // Insert, then Ctrl+Delete cancels the insert instead of deleting.
    key(Qt::Key_Insert);
    EXPECT_EQ(table.State(), dsInsert);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Art\"").toInt(), 5);
    // On a record it deletes.
    key(Qt::Key_Delete, Qt::ControlModifier);
    // Cancelling the insert returned the cursor to record 1, so that is the one deleted, and
    // record 2 takes its place.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Art\"").toInt(), 4);
    EXPECT_EQ(den->text(), "Art 2");
    // Ctrl+U cancels what was typed; Ctrl+R shows another user's change.
    type("abc");
    key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(den->text(), "Art 2");
    // Written through a second connection, so this window still shows the old text until Ctrl+R
    // reads it again.
    OtherConnection().Exec("UPDATE \"Art\" SET \"Den\" = ? WHERE \"Cod\" = ?", {"Altul", 2});
    key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(den->text(), "Altul");
    // R and U without Ctrl are typed.
    den->setCursorPosition(den->text().size());
    QTest::keyClicks(den, "ru");
    EXPECT_EQ(den->text(), "Altulru");
}

TEST_P(DbControlsTest, LookupComboStoresTheKeyOfTheChosenName)
{
    grupa->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(grupa->count(), 2);
    grupa->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it itself.
    emit grupa->activated(1);
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.FieldByName("Grupa").AsString(), "G2");
    // combo is bound to the same field and shows the new key before anything is posted.
    EXPECT_EQ(combo->currentText(), "G2");
    key(Qt::Key_Return);  // Enter goes on, also from a combo
    EXPECT_EQ(window->focusWidget(), combo);
    // The key was only in the edited record so far; the SQL check below needs it in the table.
    ASSERT_TRUE(table.Post());
    EXPECT_EQ(Scalar("SELECT \"Grupa\" FROM \"Art\" WHERE \"Cod\" = 1").toString(), "G2");
}

INSTANTIATE_DB_TEST(DbControlsTest);
