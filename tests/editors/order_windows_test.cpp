// Wiring of the purchase orders window, its printout, and the open order lines window and
// picker: the fields reach the model, the printout shows the order, lines are typed by keys,
// an empty new order is not dropped silently on closing, the sort choice is kept in
// `ComSortBy`, the cancelled quantity is typed for its own row, the picker answers the
// chosen row and is worked by keys.
#include "controls/print_settings.h"
#include "controls/db_grid.h"
#include "controls/widget_helpers.h"
#include "editors/open_orders_form.h"
#include "documents/doc_checks.h"
#include "editors/order_editor.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/core/registry.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/report/report.h"
#include "support/schema_db_test.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// Fixture for the order windows: every test starts with two suppliers, one user and two articles.
// Only F1 has an address and a fiscal code, which the printout test looks for; A1 and A2 differ in
// name and unit, so a mixed-up row shows.
class OrderWindowsTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or a fatal failure in the base `SetUp` only returns from that function, so it has
        // to be checked here before `Db()` is used.
        if (IsSkipped() || HasFatalFailure()) return;
        TRegistry::SetStoreFile(WorkingDir + "registry.ini");
        Settings.OrdersEnabled = true;
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor", "Adresa", "Cod_fiscal")
                     VALUES ('F1', 'Furnizor unu', 'Str. Morii 3', 'RO123'))");
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F2', 'Alt furnizor'))");
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name") VALUES ('AB', 'Ana Bog'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura") VALUES ('GR', 'A1', 'Surub', 'buc'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura") VALUES ('GR', 'A2', 'Piulita', 'kg'))");
    }
    // Imitates a user's edit without focus or keys. `setText` does not emit `textEdited` and
    // clears the modified flag, so the signal is emitted by hand and the flag set after it, before
    // `editingFinished`. The null check is fatal for this helper only: the calling test goes on.
    void Type(QLineEdit* e, const QString& text)
    {
        ASSERT_NE(e, nullptr);
        e->setText(text);
        emit e->textEdited(text);
        e->setModified(true);
        emit e->editingFinished();
    }
    // An order of F1 saved through the service: article and quantity per line, agent AB.
    double Order(std::initializer_list<std::pair<const char*, double>> lines)
    {
        // Returns the order's `Contor`. Supplier and number are written straight to the row before
        // the lines are posted; the number is 50 + `Contor`, so id 1 gives number 51 and a test
        // can tell which of the two is shown. Line failures use `EXPECT`, since a fatal assertion
        // cannot stand in a function that returns a value.
        TOrderService svc(Db(), Settings);
        OrderHeader h = svc.NewDocument(Today).Header;
        Db().Exec(R"(UPDATE "Doc_Com" SET "Cod_Furnizor" = 'F1', "Numar" = ? WHERE "Contor" = ?)", {50 + h.Contor, h.Contor});
        for (const auto& [art, qty] : lines) {
            OrderLine l;
            l.Contor = h.Contor;
            l.Group = "GR";
            l.Article = art;
            l.Qty = qty;
            l.Agent = "AB";
            EXPECT_TRUE(svc.PostLine(l).Outcome.Ok());
        }
        return h.Contor;
    }

    TSettings Settings;
    QDate Today{2026, 3, 10};
};

TEST_P(OrderWindowsTest, OrderWindowTakesLinesAndPrintsTheOrder)
{
    // Declared before the form, so it is destroyed after it and is still there for messages raised
    // while the form goes away.
    TScriptedAnswerer answers;
    TComForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    EXPECT_EQ(form.windowTitle(), "Comenzi");
    ASSERT_TRUE(form.Model().IsNewDocument());
    EXPECT_EQ(form.HeaderEdit("Data")->text(), DateToStr(Today));
    // Stands in for the date picker: true accepts the date written through the reference. It
    // differs from `Today`, so the check below cannot pass on the initial date.
    form.PickDate = [](QDate& d) {
        d = QDate(2026, 3, 5);
        return true;
    };
    form.DataBtnClick();
    EXPECT_EQ(form.Model().Header().Date, QDate(2026, 3, 5));
    // a line before the supplier is refused
    Type(form.LineEditor("Cod_grupa"), "GR");
    Type(form.LineEditor("Cod_articol"), "A1");
    Type(form.LineEditor("Cantitate_solicitata"), "2,5");
    form.LinePost();
    EXPECT_TRUE(answers.Saw(OrderMsg::SupplierFirst));
    QComboBox* supplier = form.SupplierCombo();
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for a user's choice, so the
    // signal is sent by hand to let the form take the supplier.
    supplier->setCurrentIndex(supplier->findData("F1"));
    emit supplier->activated(supplier->currentIndex());
    // Nothing is retyped: the refused line kept its group, article and quantity, and the same
    // values post once the supplier is known.
    form.LinePost();
    ASSERT_EQ(form.Model().LineCount(), 1);
    EXPECT_EQ(Scalar(R"(SELECT "Cant_solicitata" FROM "Stoc_Com")").toDouble(), 2.5);
    EXPECT_EQ(form.LinesTable()->FieldByName("Articol").AsString(), "Surub");
    Type(form.HeaderEdit("Numar"), "77");
    form.PostClick();
    EXPECT_FALSE(form.Model().IsNewDocument());
    EXPECT_EQ(form.Gauge()->value(), 1);

    // Replaces the dialog with one that ticks preview and confirms, so the print ends in the
    // preview handler below. Each setter returns the previous runner, which is put back right
    // after the print, before the checks.
    const TPrintDialogRunner oldDialog = SetPrintDialogRunner([](TPrintDialogLogic& d) {
        d.SetPreview(true);
        return d.ConfirmPrint();
    });
    QStringList texts;
    const TQRPreviewHandler oldPreview = SetPreviewHandler([&](TQuickRep& rep) {
        for (int i = 0; i < rep.Pages()->PageCount(); ++i) texts << rep.Pages()->Texts(i);
    });
    form.PrintBtnClick();
    SetPreviewHandler(oldPreview);
    SetPrintDialogRunner(oldDialog);
    // `contains` compares whole items, not parts of them, so each label must be a text of its own
    // on the page, "catre " with its trailing space included.
    for (const QString& t : {QString("Comanda"), QString("numarul"), QString("77"), QString("din data"),
                             DateToStr(QDate(2026, 3, 5)), QString("catre "), QString("Furnizor unu"),
                             QString("Str. Morii 3"), QString("C.F."), QString("RO123"), QString("Cod produs"),
                             QString("A1"), QString("Surub"), QString("buc"), FormatFloat("#,##0.###", 2.5)})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString() << " in " << texts.join(" | ").toStdString();
    // The print settings are shared by the whole program; without the reset the preview choice
    // would pass to later tests.
    ResetPrintSettings();
}

// An order by keys: the new line starts in the group and Enter in its quantity posts it.
// A new order left without lines, with other orders on file, is not dropped on closing:
// its check speaks and the window stays; Ctrl+U in the header then drops it after
// "Sterg documentul curent?".
TEST_P(OrderWindowsTest, AnOrderIsTypedByKeysAndAnEmptyNewOneIsNotDroppedSilently)
{
    // The order already on file matters: this test covers closing an empty new order when others
    // exist.
    Order({{"A1", 5}});
    TScriptedAnswerer answers;
    TComForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    form.resize(900, 600);
    // Keys and `hasFocus` depend on an active window, so the form is shown before any typing.
    ASSERT_TRUE(ShowActive(&form));
    form.Insert1Click();
    ASSERT_TRUE(form.Model().IsNewDocument());
    QComboBox* supplier = form.SupplierCombo();
    supplier->setCurrentIndex(supplier->findData("F1"));
    emit supplier->activated(supplier->currentIndex());
    form.LineInsert();
    QLineEdit* group = form.LineEditor("Cod_grupa");
    ASSERT_TRUE(group->hasFocus());
    QTest::keyClicks(group, "GR");
    QTest::keyClick(group, Qt::Key_Tab);
    // The focused widget is asked for again after each Tab, so the text goes where the form moved
    // the focus, and a wrong tab order ends in a wrong line.
    QTest::keyClicks(QApplication::focusWidget(), "A2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QLineEdit* qty = form.LineEditor("Cantitate_solicitata");
    ASSERT_TRUE(qty->hasFocus());
    QTest::keyClicks(qty, "4");
    QTest::keyClick(qty, Qt::Key_Return);
    ASSERT_EQ(form.Model().LineCount(), 1);
    EXPECT_EQ(Scalar(R"(SELECT "Cant_solicitata" FROM "Stoc_Com" WHERE "Cod_articol" = 'A2')").toDouble(), 4);
    // Posting by Enter leads back to the group, ready for the next line without the mouse.
    EXPECT_TRUE(group->hasFocus());
    form.PostClick();
    ASSERT_FALSE(form.Model().IsNewDocument());

    form.Insert1Click();
    const double fresh = form.Model().CurrentContor();
    Type(form.HeaderEdit("Explicatie"), "de completat");
    // Clearing first lets the next comparison demand exactly one message, the one raised by
    // closing.
    answers.messages.clear();
    EXPECT_FALSE(form.close());
    EXPECT_EQ(answers.Texts(), QStringList{OrderMsg::NoLines});
    // The refused close leaves the row of the new order in `Doc_Com`; it is gone only after the
    // confirmed Ctrl+U below.
    EXPECT_TRUE(Scalar(R"(SELECT 1 FROM "Doc_Com" WHERE "Contor" = ?)", {fresh}).isValid());
    answers.messages.clear();
    QLineEdit* expl = form.HeaderEdit("Explicatie");
    expl->setFocus();
    ASSERT_TRUE(expl->hasFocus());
    QTest::keyClick(expl, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(answers.Texts(), QStringList{DocMsg::ConfirmDelete});
    EXPECT_FALSE(Scalar(R"(SELECT 1 FROM "Doc_Com" WHERE "Contor" = ?)", {fresh}).isValid());
    EXPECT_TRUE(form.close());
}

// Saving the order (Ctrl+S) with a line half typed names what the line lacks among the
// fields an order line has: no warehouse.
TEST_P(OrderWindowsTest, AnIncompleteLineNamesOnlyTheFieldsOfAnOrderLine)
{
    TScriptedAnswerer answers;
    TComForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    // With a supplier chosen, the refusal is about the unfinished line and not about
    // `OrderMsg::SupplierFirst`.
    QComboBox* supplier = form.SupplierCombo();
    supplier->setCurrentIndex(supplier->findData("F1"));
    emit supplier->activated(supplier->currentIndex());
    Type(form.LineEditor("Cod_grupa"), "GR");
    form.PostClick();
    EXPECT_TRUE(answers.Saw("Completati toate datele :  grupa, cod, articol, cantitate,  "))
        << answers.Texts().join(" | ").toStdString();
    for (const QString& text : answers.Texts())
        EXPECT_FALSE(text.contains("gestiune")) << text.toStdString();
}

TEST_P(OrderWindowsTest, OpenLinesWindowSortsAndCancelsInItsRow)
{
    const double c = Order({{"A1", 10}, {"A2", 4}});
    TScriptedAnswerer answers;
    {
        // The inner scope destroys the form before the stored sort choice is read at the end of
        // the test.
        TStocComForm form(Db(), Settings.StockEpsilon, TStocComForm::TUse::Window, "F1");
        EXPECT_EQ(form.windowTitle(), "Situatie Comenzi");
        // `isHidden` is used because the form is never shown: `isVisible` would be false for every
        // child, while `isHidden` tells whether the button itself was hidden.
        EXPECT_FALSE(form.EditBtn()->isHidden());
        EXPECT_EQ(form.Suppliers()->currentItem()->text(), "Furnizor unu");
        ASSERT_EQ(form.Model().Rows().size(), 2u);
        form.SortCombo()->setCurrentIndex(osName);  // Piulita first
        EXPECT_EQ(form.Query()->FieldByName("Cod_articol").AsString(), "A2");
        EXPECT_EQ(form.Query()->FieldByName("Comanda").AsString(), FloatToStr(50 + c) + "/" + DateToStr(Today));
        // The search moves the current row from A2 to A1, and the edit below applies to that row;
        // the A2 check then proves that the other line was left alone.
        form.SearchTextChanged("Sur");
        EXPECT_EQ(form.Query()->FieldByName("Cod_articol").AsString(), "A1");
        // the edit mode
        form.EditBtnClick();
        // One button serves both ways: the first click opens the edit and changes the caption, the
        // second stores the quantity and restores it.
        EXPECT_EQ(form.EditBtn()->text(), "&Confirma");
        Type(form.CancelledEdit(), "2,5");
        form.EditBtnClick();
        EXPECT_EQ(form.EditBtn()->text(), "&Editeaza");
        EXPECT_EQ(Scalar(R"(SELECT "Cant_anulata" FROM "Stoc_Com" WHERE "Cod_articol" = 'A1')").toDouble(), 2.5);
        EXPECT_EQ(Scalar(R"(SELECT "Cant_anulata" FROM "Stoc_Com" WHERE "Cod_articol" = 'A2')").toDouble(), 0);
        // above what is asked: refused, nothing stored
        form.EditBtnClick();
        // A1 was ordered with 10, so 11 is refused as soon as the field is left. The second click
        // then ends the edit with the earlier 2.5 still stored.
        Type(form.CancelledEdit(), "11");
        EXPECT_TRUE(answers.Saw(OrderStockMsg::CancelledOutOfRange));
        form.EditBtnClick();
        EXPECT_EQ(Scalar(R"(SELECT "Cant_anulata" FROM "Stoc_Com" WHERE "Cod_articol" = 'A1')").toDouble(), 2.5);
        form.close();
    }
    EXPECT_EQ(ReadOrderSortBy(), int(osName));
}

TEST_P(OrderWindowsTest, PickerAnswersTheChosenRow)
{
    const double c = Order({{"A1", 10}});
    // Cancelling 4 of the 10 ordered makes the open quantity differ from the ordered one: the pick
    // must answer 10 - 4 = 6.
    TOrderStock(Db(), Settings.StockEpsilon).SetCancelled({c, "GR", "A1", "AB"}, 4);
    QString caption, hint;
    // Runs in place of the modal dialog and answers with the model's current row. Caption and hint
    // are copied out because the picker is only at hand inside the call.
    const TOrderPickerRunner old = SetOrderPickerRunner([&](TStocComForm& picker) {
        caption = picker.windowTitle();
        hint = picker.Grid()->toolTip();
        EXPECT_TRUE(picker.EditBtn()->isHidden());
        return picker.Model().Pick();
    });
    const auto pick = SelectOrderLine(nullptr, Db(), Settings.StockEpsilon, "F1");
    SetOrderPickerRunner(old);
    EXPECT_EQ(caption, "Selectie comanda ");
    EXPECT_EQ(hint, "Selectati articolul si apasati butonul OK sau Enter");
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->Order, c);
    EXPECT_EQ(pick->Agent, "AB");
    EXPECT_EQ(pick->OpenQty, 6.0);
}

// The picker by keys: Enter on a row takes it, Tab leaves the grid; beside the order the
// columns that tell two lines of one order apart are in sight.
TEST_P(OrderWindowsTest, ThePickerTakesARowByEnterAndShowsWhatTellsLinesApart)
{
    const double c = Order({{"A1", 10}, {"A2", 4}});
    TScriptedAnswerer answers;
    TStocComForm picker(Db(), Settings.StockEpsilon, TStocComForm::TUse::Picker, "F1");
    ASSERT_TRUE(ShowActive(&picker));
    QTableView* grid = picker.Grid();
    QStringList inSight;
    // A column counts as in sight when its left edge and at least 40 pixels of it lie inside the
    // viewport: in a viewport 300 wide, one starting at 250 counts and one at 270 does not.
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        if (grid->columnViewportPosition(i) >= 0 && grid->columnViewportPosition(i) + 40 <= grid->viewport()->width())
            inSight << grid->model()->headerData(i, Qt::Horizontal).toString();
    for (const char* title : {"Comanda", "Agent", "Grupa", "Cod articol", "Denumire"})
        EXPECT_TRUE(inSight.contains(title)) << title << " not in sight: " << inSight.join("|").toStdString();
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    // A `QTableView` by default uses Tab to go from cell to cell, which would trap the keyboard in
    // the grid.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_FALSE(grid->hasFocus());
    grid->setFocus();
    // Down moves from the A1 row to A2, so the pick shows that Enter takes the current row and not
    // simply the first. Nothing is cancelled here, hence the full 4 is open.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    const auto pick = picker.Model().Pick();
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->Order, c);
    EXPECT_EQ(pick->Article, "A2");
    EXPECT_EQ(pick->OpenQty, 4.0);
}

INSTANTIATE_DB_TEST(OrderWindowsTest);

}  // namespace
