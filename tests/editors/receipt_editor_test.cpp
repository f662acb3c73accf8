// Wiring of the receipt documents window and the serial window: the window opens on a new
// document, binds the header and line fields to its model, posts lines with their stock and
// serial rows, keeps its layout in "benvor.cfg", opens a stored line by key; the serial
// window follows the document it is asked for.
#include "controls/db_grid.h"
#include "controls/print_settings.h"
#include "editors/receipt_editor.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/report/report.h"
#include "support/schema_db_test.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>

namespace {

class ReceiptEditorWindowTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Settings.RoundToUnits = false;
        Settings.SerialsEnabled = true;
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F1', 'Furnizor unu'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA") VALUES ('GR', 'A1', 'Surub', 19))");
    }
    void Type(QLineEdit* e, const QString& text)
    {
        ASSERT_NE(e, nullptr);
        e->setText(text);
        emit e->textEdited(text);
        e->setModified(true);
        emit e->editingFinished();
    }

    // The window shown and active, so the keys go where the focus is.
    void Show(QWidget& form)
    {
        form.resize(1100, 700);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    TSettings Settings;
    QDate Today{2026, 3, 10};
};

TEST_P(ReceiptEditorWindowTest, OpensOnANewDocumentAndPostsTypedLines)
{
    TScriptedAnswerer answers;
    {
        TDocInForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
        EXPECT_EQ(form.windowTitle(), "Documente de intrare");
        ASSERT_TRUE(form.Model().HasDocument());
        EXPECT_EQ(form.HeaderEdit("Contor")->text(), "1");
        EXPECT_FALSE(form.SeriiButton()->isHidden());
        EXPECT_TRUE(form.LineEditor("Lot")->isHidden());

        Type(form.LineEditor("Cod_grupa"), "GR");
        Type(form.LineEditor("Cod_articol"), "ZZ");
        EXPECT_TRUE(answers.Saw(ReceiptMsg::ArticleNotInCatalog("GR", "ZZ")));
        Type(form.LineEditor("Cod_articol"), "A1");
        Type(form.LineEditor("Pret_achizitie_lei"), "10");
        Type(form.LineEditor("Cantitate"), "3");
        Type(form.LineEditor("Serii"), "Da");
        form.LinePost();
        EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Stoc")").toDouble(), 3);
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Serie")").toInt(), 3);
        EXPECT_EQ(Scalar(R"(SELECT "TVA" FROM "Item_in")").toDouble(), 5.7);

        form.SupplierCombo()->setCurrentIndex(form.SupplierCombo()->findData("F1"));
        emit form.SupplierCombo()->activated(form.SupplierCombo()->currentIndex());
        form.PostClick();
        EXPECT_EQ(form.Model().Service().ReadHeader(1)->Supplier, "F1");

        double printed = 0;
        form.Hooks().Print = [&](double contor, const QDate&) { printed = contor; };
        form.PrintBtnClick();
        EXPECT_EQ(printed, 1);
        EXPECT_TRUE(form.close());
    }
    EXPECT_TRUE(QFile::exists(QDir(PrivateDir).filePath("benvor.cfg")));
}

// Text that is no number or no date is refused with the field's message and stays to be
// corrected; nothing of it reaches the document. A date typed as digits alone is read.
TEST_P(ReceiptEditorWindowTest, UnreadableTextIsRefusedAndDigitsAreADate)
{
    TScriptedAnswerer answers;
    TDocInForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    Type(form.LineEditor("Cod_grupa"), "GR");
    Type(form.LineEditor("Cod_articol"), "A1");
    Type(form.LineEditor("Cantitate"), "3");
    Type(form.LineEditor("Cantitate"), "trei");
    EXPECT_EQ(answers.Texts(), QStringList{"'trei' nu este un numar valid pentru campul Cantitate"});
    EXPECT_EQ(form.LineEditor("Cantitate")->text(), "trei");
    EXPECT_TRUE(form.LineEditor("Cantitate")->isModified());
    EXPECT_EQ(form.Model().EditedLine().Qty, 3.0);

    answers.messages.clear();
    Type(form.HeaderEdit("Data"), "1312x026");
    EXPECT_EQ(answers.Texts(), QStringList{"'1312x026' nu este o data valida pentru campul Data"});
    EXPECT_EQ(form.Model().Header().Date, Today);
    answers.messages.clear();
    Type(form.HeaderEdit("Data"), "13122026");
    EXPECT_TRUE(answers.Texts().isEmpty());
    EXPECT_EQ(form.Model().Header().Date, QDate(2026, 12, 13));
    Type(form.HeaderEdit("Data_inregistrarii"), "130326");
    EXPECT_EQ(form.Model().Header().RegDate, QDate(2026, 3, 13));
}

// The keyboard alone: Tab goes through the dates, then the kind and the supplier; Enter in
// the entry row's last field posts the line; the line buttons have their letters; Ctrl+S
// saves the document.
TEST_P(ReceiptEditorWindowTest, TheKeyboardReachesEveryFieldAndPosts)
{
    TScriptedAnswerer answers;
    TDocInForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    Show(form);

    const QStringList named{"Data_inregistrarii", "Numar", "Data", "Tip", "Furnizor", "Explicatie"};
    auto focusName = [&] {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (named.contains(w->objectName())) return w->objectName();
        return QString();
    };
    form.HeaderEdit("Data_inregistrarii")->setFocus();
    QStringList order{focusName()};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << focusName();
    }
    EXPECT_EQ(order, named);

    QStringList buttons;
    for (QToolButton* b : form.findChildren<QToolButton*>()) buttons << b->text();
    EXPECT_TRUE(buttons.contains("&Insereaza"));
    EXPECT_TRUE(buttons.contains("Sal&veaza"));

    Type(form.LineEditor("Cod_grupa"), "GR");
    Type(form.LineEditor("Cod_articol"), "A1");
    Type(form.LineEditor("Pret_achizitie_lei"), "10");
    Type(form.LineEditor("Cantitate"), "2");
    QLineEdit* last = form.LineEditor("Cont_TVA_Intrari");
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Return);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_in")").toInt(), 1);
    EXPECT_FALSE(form.Model().LineEditing());

    Type(form.HeaderEdit("Explicatie"), "din tastatura");
    form.HeaderEdit("Explicatie")->setFocus();
    QTest::keyClick(form.HeaderEdit("Explicatie"), Qt::Key_S, Qt::ControlModifier);
    // a button's key presses it the way a click does, a moment later
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Model().IsNewDocument(); }, 3000));
    ASSERT_TRUE(form.Model().Service().ReadHeader(1));
    EXPECT_EQ(form.Model().Service().ReadHeader(1)->Explicatie, "din tastatura");
    EXPECT_FALSE(form.Model().IsNewDocument());
}

// A new line starts in the group, as in every document window (also with orders and lots
// on); Enter on the lines grid brings a stored line up in the entry row, and Esc there
// drops its changes.
TEST_P(ReceiptEditorWindowTest, AStoredLineIsOpenedByKeyAndANewOneStartsInTheGroup)
{
    Settings.OrdersEnabled = true;
    Settings.LotsEnabled = true;
    TScriptedAnswerer answers;
    TDocInForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    Show(form);
    form.LineInsert();
    ASSERT_TRUE(form.LineEditor("Cod_grupa")->hasFocus());
    Type(form.LineEditor("Cod_grupa"), "GR");
    Type(form.LineEditor("Cod_articol"), "A1");
    Type(form.LineEditor("Pret_achizitie_lei"), "10");
    Type(form.LineEditor("Cantitate"), "2");
    form.LinePost();
    ASSERT_EQ(form.Model().LineCount(), 1);

    form.Grid()->setFocus();
    ASSERT_TRUE(form.Grid()->hasFocus());
    QTest::keyClick(form.Grid(), Qt::Key_Return);
    ASSERT_TRUE(form.Model().LineEditing());
    EXPECT_FALSE(form.Model().EditedLineIsNew());
    QLineEdit* qty = form.LineEditor("Cantitate");
    EXPECT_EQ(qty->text(), "2");
    qty->setFocus();
    qty->selectAll();
    QTest::keyClicks(qty, "7");
    QTest::keyClick(qty, Qt::Key_Escape);
    EXPECT_FALSE(form.Model().LineEditing());
    EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Item_in")").toDouble(), 2);
    EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Stoc")").toDouble(), 2);
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
}

// The supplier typed by the first letters of its name goes to the document and the focus
// stays in the box for the next letters; Enter goes on to the explanation; from the lines
// grid Tab goes on to the entry row.
TEST_P(ReceiptEditorWindowTest, TheSupplierIsTypedInItsBoxAndTabGoesThroughTheGrid)
{
    Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F2', 'Fabrica doi'))");
    TScriptedAnswerer answers;
    TDocInForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    Show(form);
    form.RefreshClick();  // the suppliers read again
    QComboBox* supplier = form.SupplierCombo();
    supplier->setFocus();
    ASSERT_TRUE(supplier->hasFocus());
    QTest::keyClicks(supplier, "Fu");
    EXPECT_TRUE(supplier->hasFocus());
    EXPECT_EQ(form.Model().Header().Supplier, "F1");
    QTest::keyClick(supplier, Qt::Key_Return);
    EXPECT_TRUE(form.HeaderEdit("Explicatie")->hasFocus());
    QTest::keyClick(form.HeaderEdit("Explicatie"), Qt::Key_Tab);
    ASSERT_TRUE(form.Grid()->hasFocus());
    QTest::keyClick(form.Grid(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(form.LineEditor(focused->objectName()), focused);
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
}

TEST_P(ReceiptEditorWindowTest, PrintingPostsTheHeaderPresetsTheSettingsAndAsksTheDialog)
{
    TScriptedAnswerer answers;
    TDocInForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    int dialogs = 0;
    QString font;
    int size = 0, orientation = -1, paper = -1;
    const TPrintDialogRunner old = SetPrintDialogRunner([&](TPrintDialogLogic&) {
        ++dialogs;
        font = PrintFontName;
        size = PrintFontSize;
        orientation = PrintOrientation;
        paper = PrintPaperSize;
        return false;
    });
    PrintFontName = "Courier";
    PrintFontSize = 12;
    PrintOrientation = 1;
    PrintPaperSize = 0;
    // a document without lines is refused before any dialog
    form.PrintBtnClick();
    EXPECT_TRUE(answers.Saw(DocMsg::NoLines));
    EXPECT_EQ(dialogs, 0);
    Type(form.LineEditor("Cod_grupa"), "GR");
    Type(form.LineEditor("Cod_articol"), "A1");
    Type(form.LineEditor("Pret_achizitie_lei"), "10");
    Type(form.LineEditor("Cantitate"), "1");
    form.LinePost();
    form.PrintBtnClick();
    SetPrintDialogRunner(old);
    EXPECT_EQ(dialogs, 1);
    // the dialog shows the note's presets; they hold for the note's print only
    EXPECT_EQ(font, "Arial");
    EXPECT_EQ(size, 8);
    EXPECT_EQ(orientation, 0);
    EXPECT_EQ(paper, 9);
    EXPECT_EQ(PrintFontName, "Courier");
    EXPECT_EQ(PrintFontSize, 12);
    EXPECT_EQ(PrintOrientation, 1);
    EXPECT_EQ(PrintPaperSize, 0);
    EXPECT_FALSE(form.Model().IsNewDocument());
    ResetPrintSettings();
}

// The retail receipt note is printed from the window's Document menu: landscape preset, the
// print settings dialog, the note of the current document.
TEST_P(ReceiptEditorWindowTest, TheRetailReceiptNoteIsPrintedFromTheDocumentMenu)
{
    TScriptedAnswerer answers;
    TDocInForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    Type(form.LineEditor("Cod_grupa"), "GR");
    Type(form.LineEditor("Cod_articol"), "A1");
    Type(form.LineEditor("Pret_achizitie_lei"), "10");
    Type(form.LineEditor("Cantitate"), "2");
    form.LinePost();
    int orientation = -1;
    const TPrintDialogRunner oldDialog = SetPrintDialogRunner([&](TPrintDialogLogic& d) {
        orientation = PrintOrientation;
        d.SetPreview(true);
        return d.ConfirmPrint();
    });
    QStringList texts;
    const TQRPreviewHandler oldPreview = SetPreviewHandler([&](TQuickRep& rep) {
        for (int i = 0; i < rep.Pages()->PageCount(); ++i) texts << rep.Pages()->Texts(i);
    });
    QAction* retail = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == "Nota de receptie &amanunt") retail = a;
    ASSERT_NE(retail, nullptr);
    retail->trigger();
    SetPreviewHandler(oldPreview);
    SetPrintDialogRunner(oldDialog);
    EXPECT_EQ(orientation, 1);  // landscape preset, shown by the dialog
    EXPECT_TRUE(texts.contains("Nota de receptie amanunt")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Surub"));
    EXPECT_FALSE(form.Model().IsNewDocument());  // the header was posted first
    ResetPrintSettings();
}

TEST_P(ReceiptEditorWindowTest, SerialWindowFollowsTheDocumentItIsAskedFor)
{
    Settings.OrdersEnabled = false;
    TReceiptService svc(Db(), Settings, {"AB", "Ana", 0}, Today);
    double docs[2];
    for (double& c : docs) {
        c = svc.NewDocument(Today).Header.Contor;
        ReceiptLine l;
        l.Contor = c;
        l.Warehouse = "G1";
        l.Group = "GR";
        l.Article = "A1";
        l.LeiPrice = 1;
        l.Qty = c == 1 ? 2 : 3;
        l.Serials = true;
        ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    }
    // The caption shows the document's number, not its internal id.
    Db().Exec(R"(UPDATE "Doc_in" SET "Numar" = "Contor" + 500)");
    ShowSerials(nullptr, Db(), docs[0]);
    ASSERT_TRUE(SeriiForm);
    EXPECT_EQ(SeriiForm->windowTitle(), "Serii - 501");
    EXPECT_EQ(SeriiForm->Table().RecordCount(), 2);
    ShowSerials(nullptr, Db(), docs[1]);
    EXPECT_EQ(SeriiForm->windowTitle(), "Serii - 502");
    EXPECT_EQ(SeriiForm->Table().RecordCount(), 3);
    // the supplier serial is typed in place
    TTable& t = SeriiForm->Table();
    t.First();
    t.Edit();
    t.FieldByName("SerieFurn").SetAsFloat(777);
    SeriiForm->close();
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Serie" WHERE "SerieFurn" = 777)").toInt(), 1);
    QCoreApplication::processEvents();
}

}  // namespace

INSTANTIATE_DB_TEST(ReceiptEditorWindowTest);
