// Wiring of the offer windows: a new offer at opening with the texts of the newest, the
// client picker and the unknown client's message, lines typed and picked from the catalog,
// a line by keys as in every document window, the value shown for offers with quantities,
// the refusal of a line without a price, the close rule and the print hook.
#include "catalogs/catalog_pickers.h"
#include "commerce/offer_editor.h"
#include "controls/widget_helpers.h"
#include "controls/db_grid.h"
#include "documents/entry_values.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

class OfferEditorTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Db().Exec(R"(INSERT INTO "Counter" ("NewCounterIn", "NewCounterOut", "NewCounterOff", "NewCounterCom",
                     "NewCounterOffC", "NewCounterProf") VALUES (0, 0, 0, 0, 0, 0))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Descriere", "Unitate_masura", "Pret_vinzare",
                     "Moneda") VALUES ('POMPE', 'P1', 'Pompa', 'inox, 2 kW', 'buc', 100, 'EUR'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Pret_vinzare", "Moneda")
                     VALUES ('TEVI', 'T1', 'Teava', 'm', 20, 'LEI'))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('C1', 'Client Unu'))");
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name") VALUES ('AB', 'Ana Bog'))");
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name") VALUES ('CD', 'Cornel Dan'))");
        Db().Exec(R"(INSERT INTO "Offer" ("Contor", "Data", "Client", "Header", "Footer") VALUES (1, ?, 'C1',
                     'Stimate client,', 'Termen de livrare: 5 zile'))",
                  {QDate(2026, 3, 1)});
        Db().Exec(R"(INSERT INTO "Of_item" ("Contor", "ContorSec", "Name", "Price") VALUES (1, 1, 'Vechi', 3))");
        Db().Exec(R"(UPDATE "Counter" SET "NewCounterOff" = 1)");
    }
    void TearDown() override
    {
        SetCatLookupRunner(nullptr);
        SetClientLookupRunner(nullptr);
        SchemaDbTest::TearDown();
    }
    void Type(QLineEdit* e, const QString& text)
    {
        ASSERT_NE(e, nullptr);
        e->setText(text);
        emit e->textEdited(text);
        e->setModified(true);
        emit e->editingFinished();
    }
    void CtrlEnter(QWidget* w)
    {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
        QCoreApplication::sendEvent(w, &k);
    }
    double Counter(const char* field) { return Scalar(QString(R"(SELECT "%1" FROM "Counter")").arg(field)).toDouble(); }

    TSettings Settings;
    QDate Today{2026, 3, 10};
};

TEST_P(OfferEditorTest, TheOfferWindowOpensOnANewOfferAndSavesItWithItsLines)
{
    TScriptedAnswerer answers;
    SetClientLookupRunner([](QString& code) {
        EXPECT_EQ(code, "");
        code = "C1";
        return true;
    });
    SetCatLookupRunner([](const QString&, const QString&, std::vector<TArticleKey>& chosen) {
        chosen = {{"POMPE", "P1"}, {"TEVI", "T1"}};
        return true;
    });
    double printed = 0;
    {
        TOfferForm form(Db(), Settings, {"AB", "Ana Bog", 0}, Today);
        form.Hooks().Print = [&](double contor) { printed = contor; };
        EXPECT_EQ(form.windowTitle(), "Oferta");
        ASSERT_TRUE(form.Model().IsNewDocument());
        EXPECT_EQ(form.HeaderEdit("Contor")->text(), "2");
        EXPECT_EQ(form.HeaderEdit("Data")->text(), DocEntry::DateText(Today));
        EXPECT_EQ(form.HeaderMemo()->toPlainText(), "Stimate client,");
        EXPECT_EQ(form.FooterMemo()->toPlainText(), "Termen de livrare: 5 zile");
        EXPECT_EQ(form.FilledByCombo()->currentText(), "Ana Bog");
        EXPECT_FALSE(form.StocksBox()->isEnabled());

        Type(form.HeaderEdit("Client"), "X9");
        EXPECT_TRUE(answers.Saw("Clientul <X9> nu figureaza în catalog. Apasati CTRL-ENTER pentru a selecta din catalog !"));
        EXPECT_EQ(form.HeaderEdit("Client")->text(), "");
        CtrlEnter(form.HeaderEdit("Client"));
        EXPECT_EQ(form.HeaderEdit("Client")->text(), "C1");
        EXPECT_EQ(form.ClientNameLabel()->text(), "Client Unu");

        // A typed line without a price is refused.
        Type(form.LineEditor("Name"), "Montaj");
        form.LinePost();
        EXPECT_TRUE(answers.Saw("Specificati cel putin denumirea si pretul articolului!"));
        Type(form.LineEditor("Price"), "150");
        form.LinePost();
        ASSERT_EQ(form.Model().LineCount(), 1);
        // Two articles from the catalog become two lines.
        CtrlEnter(form.LineEditor("Art"));
        ASSERT_EQ(form.Model().LineCount(), 3);
        EXPECT_EQ(form.LinesTable()->RecordCount(), 3);

        // The memo goes to the model when it is left.
        form.HeaderMemo()->setPlainText("Noul antet");
        form.HeaderMemo()->document()->setModified(true);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(form.HeaderMemo(), &out);
        EXPECT_EQ(form.Model().Header().Header, "Noul antet");
        form.FilledByCombo()->setCurrentIndex(form.FilledByCombo()->findData("CD"));
        emit form.FilledByCombo()->activated(form.FilledByCombo()->currentIndex());
        form.PrintBtnClick();
        EXPECT_EQ(printed, 2);
    }
    EXPECT_EQ(Scalar(R"(SELECT "Client" FROM "Offer" WHERE "Contor" = 2)").toString(), "C1");
    EXPECT_EQ(Scalar(R"(SELECT "FilledBy" FROM "Offer" WHERE "Contor" = 2)").toString(), "CD");
    EXPECT_EQ(Scalar(R"(SELECT "Header" FROM "Offer" WHERE "Contor" = 2)").toString(), "Noul antet");
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Of_item" WHERE "Contor" = 2)").toInt(), 3);
}

// A line by keys, as in every document window: it starts in the group, a typed group and
// code fill it from the catalog, Enter in its last field posts it, and Alt+V ("Sal&veaza")
// takes the field being typed.
TEST_P(OfferEditorTest, ALineIsTypedByKeysAsInEveryDocumentWindow)
{
    TScriptedAnswerer answers;
    TOfferForm form(Db(), Settings, {"AB", "Ana Bog", 0}, Today);
    form.resize(900, 650);
    ASSERT_TRUE(ShowActive(&form));
    Type(form.HeaderEdit("Client"), "C1");
    form.LineInsert();
    QLineEdit* group = form.LineEditor("Group");
    ASSERT_TRUE(group->hasFocus());
    QTest::keyClicks(group, "TEVI");
    QTest::keyClick(group, Qt::Key_Tab);
    QLineEdit* art = form.LineEditor("Art");
    ASSERT_TRUE(art->hasFocus());
    QTest::keyClicks(art, "T1");
    QTest::keyClick(art, Qt::Key_Tab);
    EXPECT_EQ(form.LineEditor("Name")->text(), "Teava");
    EXPECT_EQ(form.LineEditor("UM")->text(), "m");
    EXPECT_EQ(form.LineEditor("Price")->text(), "20.00");
    QLineEdit* um = form.LineEditor("UM");
    um->setFocus();
    ASSERT_TRUE(um->hasFocus());
    QTest::keyClick(um, Qt::Key_Return);
    EXPECT_EQ(Scalar(R"(SELECT "Name" FROM "Of_item" WHERE "Contor" = 2)").toString(), "Teava");
    EXPECT_EQ(Scalar(R"(SELECT "Price" FROM "Of_item" WHERE "Contor" = 2)").toDouble(), 20);
    EXPECT_FALSE(form.Model().LineEditing());
    EXPECT_TRUE(group->hasFocus());  // the next line starts where this one did

    // A free line: the price, then the name typed and saved at once with Alt+V.
    QLineEdit* price = form.LineEditor("Price");
    price->setFocus();
    QTest::keyClicks(price, "150");
    QLineEdit* name = form.LineEditor("Name");
    name->setFocus();
    ASSERT_TRUE(name->hasFocus());
    QTest::keyClicks(name, "Montaj");
    QTest::keyClick(name, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Model().LineEditing(); }, 3000));
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Of_item" WHERE "Contor" = 2 AND "Name" = 'Montaj' AND "Price" = 150)").toInt(), 1);
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
}

TEST_P(OfferEditorTest, TheOfferWithQuantitiesShowsTheValueAndClosingAskedToCancelGivesTheNumberBack)
{
    TScriptedAnswerer answers;
    TOfferCForm form(Db(), Settings, {"AB", "Ana Bog", 0}, Today);
    EXPECT_EQ(form.windowTitle(), "Oferta cu cantitate");
    EXPECT_EQ(Counter("NewCounterOffC"), 1);
    EXPECT_TRUE(form.StocksBox()->isHidden());
    Type(form.LineEditor("Name"), "Pompa");
    Type(form.LineEditor("Price"), "12,5");
    Type(form.LineEditor("Cant"), "4");
    EXPECT_EQ(form.Model().EditedLine().Val, 50);
    form.LinePost();
    EXPECT_EQ(Scalar(R"(SELECT "Val" FROM "OfC_item" WHERE "Contor" = 1)").toDouble(), 50);
    // The offer has a line but no client: it cannot be saved, so the window stays open.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(answers.Saw("Comanda trebuie sa fie datata, adresata unui client si sa contina cel putin un articol!"));
    answers.Queue(mrOk);  // "Sterg documentul curent?"
    form.CancelClick();
    EXPECT_TRUE(answers.Saw("Sterg documentul curent?"));
    EXPECT_EQ(Counter("NewCounterOffC"), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "OfC_item")").toInt(), 0);
    EXPECT_TRUE(form.close());
}

INSTANTIATE_DB_TEST(OfferEditorTest);

}  // namespace
