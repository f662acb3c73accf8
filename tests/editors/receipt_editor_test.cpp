// Wiring of the receipt documents window and the serial window: the window opens on a new
// document, binds the header and line fields to its model, posts lines with their stock and
// serial rows, keeps its layout in "benvor.cfg"; the serial window follows the document it
// is asked for.
#include "controls/print_settings.h"
#include "editors/receipt_editor.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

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

TEST_P(ReceiptEditorWindowTest, PrintingPostsTheHeaderPresetsTheSettingsAndAsksTheDialog)
{
    TScriptedAnswerer answers;
    TDocInForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    int dialogs = 0;
    const TPrintDialogRunner old = SetPrintDialogRunner([&](TPrintDialogLogic&) {
        ++dialogs;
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
    EXPECT_EQ(PrintFontName, "Arial");
    EXPECT_EQ(PrintFontSize, 8);
    EXPECT_EQ(PrintOrientation, 0);
    EXPECT_EQ(PrintPaperSize, 9);
    EXPECT_FALSE(form.Model().IsNewDocument());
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
    ShowSerials(nullptr, Db(), docs[0]);
    ASSERT_TRUE(SeriiForm);
    EXPECT_EQ(SeriiForm->windowTitle(), "Serii - 1");
    EXPECT_EQ(SeriiForm->Table().RecordCount(), 2);
    ShowSerials(nullptr, Db(), docs[1]);
    EXPECT_EQ(SeriiForm->windowTitle(), "Serii - 2");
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
