// The catalog windows wired to their rules, offscreen on both engines: the article picker's
// selection across groups, the editor's refusals, the group and price changes, the
// warehouse, supplier and client windows and the discount grid editor.
#include "catalogs/article_catalog_form.h"
#include "catalogs/catalog_pickers.h"
#include "catalogs/discount_grid_form.h"
#include "catalogs/partner_catalog_forms.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

// Drives the catalog windows as a user would, through key presses, dataset edits and button
// clicks, and checks the messages shown, the current row and the stored rows. The fixture fills
// two active groups and an inactive one with four articles each and builds the article window as
// picker or editor. TScriptedAnswerer records messages and prompts and supplies the queued
// answers, so an answer must be queued before the action that asks for it. Tests that install a
// runner in place of a dialog put the previous one back at the end.
inline void PrintTo(const TArticleKey& k, std::ostream* os) { *os << k.Group.toStdString() << "." << k.Code.toStdString(); }

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>

namespace {

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class CatalogWindowsTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // Returning from the base SetUp does not end this one, so a skipped or failed setup has to
        // be checked before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (auto [code, active] : std::vector<std::pair<QString, bool>>{{"G1", true}, {"G2", true}, {"OFF", false}})
            Db().Exec("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\", \"Target\") VALUES (?, ?, ?)",
                      {code, "Grupa " + code, active});
        // Prices run from 1 to 12 across the groups: G1 has 1 to 4, G2 has 5 to 8 and OFF has 9 to
        // 12. The price test relies on 7 belonging to G2C alone.
        int n = 0;
        for (const QString& g : {"G1", "G2", "OFF"})
            for (const QString& c : {"A", "B", "C", "D"})
                Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Pret_vinzare\") VALUES (?, ?, ?, ?)",
                          {g, g + c, "Art " + c + g, ++n});
    }
    // The picker is given a size and shown, and its pending events are handled, before it is
    // returned, so that key presses reach a grid that is already laid out.
    std::unique_ptr<TCatLookupForm> picker()
    {
        auto f = std::make_unique<TCatLookupForm>(nullptr, Db(), settings, PrivateDir, TCatalogUse::Picker);
        f->resize(800, 500);
        f->show();
        QApplication::processEvents();
        return f;
    }
    // The same window opened for editing. It is handed back without waiting for activation; a test
    // that types into cell editors activates it itself.
    std::unique_ptr<TCatLookupForm> editor()
    {
        auto f = std::make_unique<TCatLookupForm>(nullptr, Db(), settings, PrivateDir, TCatalogUse::Editor);
        f->show();
        return f;
    }
    int count(const QString& sql, const QVariantList& params = {}) { return Scalar(sql, params).toInt(); }
    // Statements on the discount grid tables, whose table "grila" shares its name with a field.
    int rawCount(const QString& sql)
    {
        QSqlQuery q = Db().ExecRaw(sql);
        // A query without a row gives -1, which no real count can equal.
        return q.next() ? q.value(0).toInt() : -1;
    }

    TSettings settings;
    TScriptedAnswerer answers;
};

TEST_P(CatalogWindowsTest, PickerListsActiveGroupsAndKeepsTheSelectionAcrossGroups)
{
    auto f = picker();
    ASSERT_TRUE(f->Opened());
    EXPECT_EQ(f->Group.RecordCount(), 2);  // the inactive group is not offered
    EXPECT_EQ(f->OrderCombo->currentIndex(), 1);
    f->Position("G1", "G1B");
    EXPECT_EQ(f->CurrentArticle(), (TArticleKey{"G1", "G1B"}));
    EXPECT_FALSE(f->EditMode());

    f->ArticleGrid->setFocus();
    // Space selects the current row, steps down and selects that row as well, so one key press
    // marks two articles.
    QTest::keyClick(f->ArticleGrid, Qt::Key_Space);  // selects B and C, C is current
    EXPECT_EQ(f->Selection().Count(), 2);
    EXPECT_EQ(f->CurrentArticle(), (TArticleKey{"G1", "G1C"}));
    // Moving to another group changes the articles listed in the grid, while the selection is kept
    // by key and so is not lost.
    ASSERT_TRUE(f->Group.Locate("Cod_grupa", {"G2"}));
    f->Catalog.Locate("Cod", {"G2D"});
    QTest::keyClick(f->ArticleGrid, Qt::Key_Space);  // D is the last: only D
    EXPECT_EQ(f->CurrentArticle(), (TArticleKey{"G2", "G2D"}));
    EXPECT_EQ(f->Selection().Count(), 3);
    ASSERT_TRUE(f->Group.Locate("Cod_grupa", {"G1"}));
    EXPECT_TRUE(f->Selection().IsSelected({"G1", "G1B"}));
    f->Catalog.Locate("Cod", {"G1A"});
    QTest::keyClick(f->ArticleGrid, Qt::Key_Space);  // extends the range from A: A and B
    // The result follows the order of selecting, not the order in the grid. The step from A lands
    // on B, which is already selected and keeps its first place, so only A is added, at the end.
    EXPECT_EQ(f->Result(), (std::vector<TArticleKey>{{"G1", "G1B"}, {"G1", "G1C"}, {"G2", "G2D"}, {"G1", "G1A"}}));

    // A plain arrow key starts again: the current article is the answer.
    QTest::keyClick(f->ArticleGrid, Qt::Key_Down);
    EXPECT_EQ(f->Selection().Count(), 0);
    EXPECT_EQ(f->Result(), (std::vector<TArticleKey>{*f->CurrentArticle()}));
}

TEST_P(CatalogWindowsTest, SpaceOnTheGroupGridInvertsTheGroup)
{
    auto f = picker();
    f->Position("G2", "G2A");
    // One article is selected beforehand, so the inversion has something to take out: B leaves the
    // selection, and A, C and D enter it.
    f->Selection().SetSelected({"G2", "G2B"}, true);
    f->GroupGrid->setFocus();
    QTest::keyClick(f->GroupGrid, Qt::Key_Space);
    EXPECT_EQ(f->Result(), (std::vector<TArticleKey>{{"G2", "G2A"}, {"G2", "G2C"}, {"G2", "G2D"}}));
}

TEST_P(CatalogWindowsTest, PickerRunnerHandsBackKeys)
{
    // The runner stands in for the modal window and answers at once with the key it was given, so
    // the test covers how the key travels out and the chosen keys travel back.
    auto previous = SetCatLookupRunner([](const QString& g, const QString& c, std::vector<TArticleKey>& chosen) {
        chosen = {{g, c}};
        return true;
    });
    std::vector<TArticleKey> chosen;
    EXPECT_TRUE(CatLookupSelect(nullptr, "G1", "G1A", chosen));
    EXPECT_EQ(chosen, (std::vector<TArticleKey>{{"G1", "G1A"}}));
    SetCatLookupRunner(previous);
}

TEST_P(CatalogWindowsTest, EditorRefusesBadInputAndWritesNothing)
{
    auto f = editor();
    ASSERT_TRUE(f->Opened());
    EXPECT_TRUE(f->OKBtn->isHidden());
    ASSERT_TRUE(f->Group.Locate("Cod_grupa", {"G1"}));
    // Taken before the refused posts and compared after them, so that a row written despite its
    // message would show.
    const int before = count("SELECT COUNT(*) FROM \"Catalog\"");
    struct Case {
        QString code, name, account, currency;
        QString message;
    };
    // Each case spoils one thing and leaves the rest acceptable, so the expected message can only
    // come from that rule: a missing name, an account with too many parts, an unknown currency.
    const std::vector<Case> cases = {
        {"N1", "", "", "", QString::fromUtf8(CatalogMsg::CodeAndName)},
        {"N1", "Nume", "37.1.2.3", "", QString::fromUtf8(CatalogMsg::BadAccount)},
        {"N1", "Nume", "", "ZZZ", CatalogMsg::UnknownCurrency("ZZZ")},
    };
    for (const Case& c : cases) {
        answers.messages.clear();
        ASSERT_TRUE(f->Catalog.Append());
        // The defaults and the current group are filled in by Append itself, before any value is
        // typed.
        EXPECT_EQ(f->Catalog.FieldByName("Cont_marfa").AsString(), settings.DefaultAccountGoods);
        EXPECT_EQ(f->Catalog.FieldByName("Coef_TVA").AsFloat(), settings.DefaultVatRate);
        EXPECT_EQ(f->Catalog.FieldByName("Grupa").AsString(), "G1");
        f->Catalog.FieldByName("Cod").SetAsString(c.code);
        f->Catalog.FieldByName("Denumire").SetAsString(c.name);
        if (!c.account.isEmpty())
            f->Catalog.FieldByName("Cont_cheltuieli").SetAsString(c.account);
        if (!c.currency.isEmpty())
            f->Catalog.FieldByName("Moneda").SetAsString(c.currency);
        EXPECT_FALSE(f->Catalog.Post());
        EXPECT_TRUE(answers.Saw(c.message)) << c.message.toStdString();
        // A refused post leaves the row in insert state with its values. It has to be cancelled
        // before the next round can append its own row.
        EXPECT_EQ(f->Catalog.State(), dsInsert);
        f->Catalog.Cancel();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\""), before);

    // A code with a quote, diacritics and the maximum length is taken as typed.
    const QString code = QString::fromUtf8("Ș'\"") + QString(27, 'x');
    ASSERT_TRUE(f->Catalog.Append());
    f->Catalog.FieldByName("Cod").SetAsString(code);
    f->Catalog.FieldByName("Denumire").SetAsString(QString::fromUtf8("Țesătură"));
    EXPECT_TRUE(f->Catalog.Post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\" WHERE \"Cod\" = ? AND \"Grupa\" = 'G1'", {code}), 1);
}

TEST_P(CatalogWindowsTest, EditorRefusesKeyChangeAndDeletionOfAUsedArticleAndGroup)
{
    // A document line referring to G1A is what makes it a used article; G1B has no such line.
    Db().Exec("INSERT INTO \"Item_prof\" (\"Contor\", \"Contor_secundar\", \"Cod_grupa\", \"Cod_articol\") VALUES (1, 1, 'G1', 'G1A')");
    auto f = editor();
    ASSERT_TRUE(f->Group.Locate("Cod_grupa", {"G1"}));
    ASSERT_TRUE(f->Catalog.Locate("Cod", {"G1A"}));
    ASSERT_TRUE(f->Catalog.Edit());
    f->Catalog.FieldByName("Cod").SetAsString("G1Z");
    EXPECT_FALSE(f->Catalog.Post());
    EXPECT_TRUE(answers.Saw(CodeInUseMessage("G1.G1A")));
    // The refused edit is still open here. Cancelling it brings back the stored code, so the
    // deletion below is tried on G1A and not on the typed G1Z.
    f->Catalog.Cancel();
    EXPECT_FALSE(f->Catalog.Delete());
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\" WHERE \"Cod\" = 'G1A'"), 1);
    // An unused article changes its name and its key freely.
    ASSERT_TRUE(f->Catalog.Locate("Cod", {"G1B"}));
    ASSERT_TRUE(f->Catalog.Edit());
    f->Catalog.FieldByName("Cod").SetAsString("G1Y");
    EXPECT_TRUE(f->Catalog.Post());
    // A group with articles keeps its code.
    answers.messages.clear();
    ASSERT_TRUE(f->Group.Edit());
    f->Group.FieldByName("Cod_grupa").SetAsString("G9");
    EXPECT_FALSE(f->Group.Post());
    EXPECT_TRUE(answers.Saw(CodeInUseMessage("G1")));
    f->Group.Cancel();
    EXPECT_FALSE(f->Group.Delete());
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Grup\" WHERE \"Cod_grupa\" = 'G1'"), 1);
}

// A group needs a code, new or changed; nothing is written without one.
TEST_P(CatalogWindowsTest, AGroupWithoutCodeIsRefused)
{
    auto f = editor();
    const int groups = count("SELECT COUNT(*) FROM \"Grup\"");
    // A code of spaces alone is treated like an empty one.
    for (const char* code : {"", "   "}) {
        answers.messages.clear();
        ASSERT_TRUE(f->Group.Insert());
        f->Group.FieldByName("Cod_grupa").SetAsString(code);
        f->Group.FieldByName("Denumire").SetAsString("Fara cod");
        EXPECT_FALSE(f->Group.Post());
        EXPECT_TRUE(answers.Saw("Introduceti codul grupei!"));
        f->Group.Cancel();
    }
    answers.messages.clear();
    ASSERT_TRUE(f->Group.Locate("Cod_grupa", {"OFF"}));
    ASSERT_TRUE(f->Group.Edit());
    // The same rule must hold when an existing group loses its code, which takes the edit path
    // instead of the insert path.
    f->Group.FieldByName("Cod_grupa").SetAsString("");
    EXPECT_FALSE(f->Group.Post());
    EXPECT_TRUE(answers.Saw("Introduceti codul grupei!"));
    f->Group.Cancel();
    // Two refused inserts and one refused edit leave both the number of groups and the old code as
    // they were.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Grup\""), groups);
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Grup\" WHERE \"Cod_grupa\" = 'OFF'"), 1);
}

// A group typed in the editor and Enter: it is saved, active ("Da" in "Activ"), and stays
// the current group, so its articles can follow.
TEST_P(CatalogWindowsTest, EnterOnATypedGroupSavesItActiveAndStaysOnIt)
{
    auto f = editor();
    f->activateWindow();
    QTest::qWaitForWindowActive(f.get());
    f->GroupGrid->setFocus();
    ASSERT_TRUE(f->Group.Append());
    // Puts the cell cursor on the code column, so the typing starts there whichever column was
    // current.
    f->GroupGrid->SetSelectedField(f->Group.FindField("Cod_grupa"));
    // The focus widget is asked for again before each key, because a cell editor may take the
    // focus from the grid or hand it on after Tab.
    QTest::keyClicks(f->focusWidget(), "G9");
    QTest::keyClick(f->focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(f->focusWidget(), "Grupa noua");
    QTest::keyClick(f->focusWidget(), Qt::Key_Return);
    // Browse state shows that Enter posted the row and did not start another one.
    EXPECT_EQ(f->Group.State(), dsBrowse);
    EXPECT_EQ(f->Group.FieldByName("Cod_grupa").AsString(), "G9");
    EXPECT_EQ(f->Group.FieldByName("Target").DisplayText(), "Da");
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Grup\" WHERE \"Cod_grupa\" = 'G9' AND \"Denumire\" = 'Grupa noua'"), 1);
    EXPECT_TRUE(Scalar("SELECT \"Target\" FROM \"Grup\" WHERE \"Cod_grupa\" = 'G9'").toBool());
    // Saving a complete group must raise no message at all, not even a question.
    EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join(" | ").toStdString();
}

TEST_P(CatalogWindowsTest, GroupChangeFromTheWindow)
{
    auto f = editor();
    ASSERT_TRUE(f->Group.Locate("Cod_grupa", {"G1"}));
    ASSERT_TRUE(f->Catalog.Locate("Cod", {"G1C"}));
    // The answer to the coming prompt is queued first; the window then asks for the new group and
    // reads G2.
    answers.inputs = {"G2"};
    f->ChangeGroupOfCurrent();
    EXPECT_EQ(Scalar("SELECT \"Grupa\" FROM \"Catalog\" WHERE \"Cod\" = 'G1C'").toString(), "G2");
    EXPECT_EQ(answers.inputPrompts, QStringList{"Introduceti codul grupei."});
    EXPECT_EQ(f->Group.FieldByName("Cod_grupa").AsString(), "G1");
    // The window stays on G1, so the moved article must be gone from its list: a row still found
    // here would mean the list had not been refreshed.
    EXPECT_FALSE(f->Catalog.Locate("Cod", {"G1C"}));
    // Used in an issue: refused before anything is asked.
    Db().Exec("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_grupa\", \"Cod_articol\") VALUES (1, 1, 'G1', 'G1D')");
    ASSERT_TRUE(f->Catalog.Locate("Cod", {"G1D"}));
    // The first change already left a prompt in the record. Clearing it lets the empty list below
    // prove that nothing was asked this time.
    answers.inputPrompts.clear();
    f->ChangeGroupOfCurrent();
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(CatalogMsg::UsedInIssues)));
    EXPECT_TRUE(answers.inputPrompts.isEmpty());
}

TEST_P(CatalogWindowsTest, PriceChangeAsksBeforeSettingEveryPrice)
{
    auto f = editor();
    ASSERT_TRUE(f->Group.Locate("Cod_grupa", {"G1"}));
    QStringList asked;
    // Replaces the price dialog: it notes the group name it was shown and always answers 7.
    auto previous = SetAskGroupPriceRunner([&asked](const QString& name, double& value) {
        asked << name;
        value = 7;
        return true;
    });
    // The first answer is No, so the price is asked for and the question shown, but nothing may be
    // written.
    answers.Queue(mrNo);
    f->ChangeGroupPrices();
    EXPECT_TRUE(answers.Saw(CatalogMsg::ConfirmGroupPrice("Grupa G1", 7)));
    EXPECT_EQ(asked, QStringList{"Grupa G1"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\" WHERE \"Pret_vinzare\" = 7"), 1);  // only the one that was 7
    answers.Queue(mrYes);
    f->ChangeGroupPrices();
    EXPECT_TRUE(answers.Saw(CatalogMsg::PricesUpdated("G1")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\" WHERE \"Grupa\" = 'G1' AND \"Pret_vinzare\" = 7"), 4);
    // The window has to show the new price as well, so its rows must have been read again after
    // the update.
    EXPECT_EQ(f->Catalog.FieldByName("Pret_vinzare").AsFloat(), 7);
    // In mark-up mode the value is set without the question.
    settings.SalePriceFromMarkup = true;
    // A second window is built after the setting has changed, so that it opens in mark-up mode.
    auto g = std::make_unique<TCatLookupForm>(nullptr, Db(), settings, QString(), TCatalogUse::Editor);
    g->Group.Locate("Cod_grupa", {"G2"});
    answers.messages.clear();
    g->ChangeGroupPrices();
    EXPECT_FALSE(answers.Saw(CatalogMsg::ConfirmGroupPrice("Grupa G2", 7)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\" WHERE \"Grupa\" = 'G2' AND \"Pret_vinzare\" = 7"), 4);
    // An inactive group is refused.
    settings.SalePriceFromMarkup = false;
    g->Group.Locate("Cod_grupa", {"OFF"});
    g->ChangeGroupPrices();
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(CatalogMsg::InactiveGroupPrice)));
    // The installed lambda holds a reference to the local list, which ends with this test, so it
    // must not stay installed.
    SetAskGroupPriceRunner(previous);
}

TEST_P(CatalogWindowsTest, EmptyCatalogOpensInEditMode)
{
    // Articles go first and then their groups, so no article is ever left pointing at a missing
    // group.
    Db().Exec("DELETE FROM \"Catalog\"");
    Db().Exec("DELETE FROM \"Grup\"");
    auto f = picker();
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(CatalogMsg::AddArticles)));
    // With no article there is nothing to hand back, so OK is disabled and even a picker starts
    // with editing switched on.
    EXPECT_FALSE(f->OKBtn->isEnabled());
    EXPECT_TRUE(f->EditBtn->isChecked());
}

TEST_P(CatalogWindowsTest, SearchWindowFindsByName)
{
    TCautareForm f(nullptr, Db());
    ASSERT_TRUE(f.Open("art b"));
    // The names are "Art BG1", "Art BG2" and "Art BOFF": the search ignores case and, unlike the
    // picker's group list, also covers the inactive group.
    EXPECT_EQ(f.SelQ.RecordCount(), 3);
    // Nothing has been selected, so the result is the current row, which is the first one found.
    EXPECT_EQ(f.Result(), (std::vector<TArticleKey>{{"G1", "G1B"}}));
    TCautareForm none(nullptr, Db());
    ASSERT_TRUE(none.Open("nimic"));
    EXPECT_FALSE(none.OKBtn->isEnabled());
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(CatalogMsg::AddArticles)));
}

TEST_P(CatalogWindowsTest, SearchWindowSpaceSelectsDownwardInOrder)
{
    TCautareForm f(nullptr, Db());
    ASSERT_TRUE(f.Open("ART C"));
    f.resize(700, 400);
    f.show();
    QApplication::processEvents();
    f.Grid->setFocus();
    QTest::keyClick(f.Grid, Qt::Key_Space);
    QTest::keyClick(f.Grid, Qt::Key_Space);
    // The first Space marks G1C and G2C and leaves the cursor on G2C; the second steps on to OFFC.
    // Two presses therefore give three keys, in downward order.
    EXPECT_EQ(f.Result(), (std::vector<TArticleKey>{{"G1", "G1C"}, {"G2", "G2C"}, {"OFF", "OFFC"}}));
}

// After an article is saved the cursor stays on it, whether typed new or changed (by name
// order the changed name moves the row), so the next keys edit the same article.
TEST_P(CatalogWindowsTest, ASavedArticleStaysTheCurrentRow)
{
    auto f = editor();
    ASSERT_TRUE(f->Opened());
    ASSERT_TRUE(f->Group.Locate("Cod_grupa", {"G1"}));
    f->ArticleGrid->setFocus();
    ASSERT_TRUE(f->Catalog.Append());
    f->Catalog.FieldByName("Cod").SetAsString("G1B5");
    f->Catalog.FieldByName("Denumire").SetAsString("Art nou");
    // Saving may read the list again, and the cursor must then be found by the article's key and
    // not by its old position.
    ASSERT_TRUE(f->PostPending());
    EXPECT_EQ(f->Catalog.FieldByName("Cod").AsString(), "G1B5");
    EXPECT_EQ(f->CurrentArticle(), (TArticleKey{"G1", "G1B5"}));

    f->SetOrder(1);  // by name
    ASSERT_TRUE(f->Catalog.Locate("Cod", {"G1A"}));
    ASSERT_TRUE(f->Catalog.Edit());
    // In name order this moves G1A from the first place to the last, so a cursor that merely kept
    // its row number would end on another article.
    f->Catalog.FieldByName("Denumire").SetAsString("Zz ultimul");
    ASSERT_TRUE(f->PostPending());
    EXPECT_EQ(f->CurrentArticle(), (TArticleKey{"G1", "G1A"}));
    // The form and the grid are asked separately, since the grid must show the same row that the
    // form calls current.
    EXPECT_EQ(f->ArticleGrid->DataSet()->FieldByName("Cod").AsString(), "G1A");
}

TEST_P(CatalogWindowsTest, PickerLeavesTheEditorRegistered)
{
    ShowArticleCatalog(nullptr);
    ASSERT_TRUE(CatalogForm);
    // A guarded copy of the editor window, kept for comparison after the picker has come and gone.
    QPointer<QWidget> editorWindow = CatalogForm;
    {
        // The inner scope destroys the picker before the check, so neither its opening nor its
        // closing may replace or clear the registered editor.
        auto f = picker();
        f->Position("G2", "G2B");
        EXPECT_EQ(f->Result(), (std::vector<TArticleKey>{{"G2", "G2B"}}));
    }
    EXPECT_EQ(CatalogForm, editorWindow);
    ShowArticleCatalog(nullptr);  // the same window again
    EXPECT_EQ(CatalogForm, editorWindow);
    // Deleting the window must also clear the registration, otherwise the next opening would work
    // with a window that no longer exists.
    delete CatalogForm.data();
    EXPECT_FALSE(CatalogForm);
}

// ---- warehouses, suppliers, clients

TEST_P(CatalogWindowsTest, PartnerWindowsCheckAndRefuse)
{
    Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES ('M1', 'Magazin')");
    // The doubled quote is SQL for a single one, so the stored code is C'1.
    Db().Exec("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\") VALUES ('C''1', 'Ana')");
    Db().Exec("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\") VALUES ('C2', 'Bogdan')");
    // The receipt line makes M1 a used warehouse, and the payment below does the same for client
    // C'1. C2 is left unused so that one deletion can succeed.
    Db().Exec("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\") VALUES (1, 1, 'M1')");
    Db().Exec("INSERT INTO \"Clnpay\" (\"Cod_client\", \"Contor_document\", \"Data_platii\", \"Nrcrt\", \"Suma\") VALUES ('C''1', 1, '2024-01-02', 1, 5)");

    TGestlookupForm gest(nullptr, Db(), settings, PrivateDir, TPartnerUse::Editor);
    ASSERT_TRUE(gest.Opened());
    ASSERT_TRUE(gest.Table.Append());
    EXPECT_FALSE(gest.Table.Post());  // an empty code
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(PartnerMsg::WarehouseCode)));
    gest.Table.Cancel();
    ASSERT_TRUE(gest.Table.Locate("Cod", {"M1"}));
    EXPECT_FALSE(gest.Table.Delete());
    EXPECT_TRUE(answers.Saw(CodeInUseMessage("M1")));

    // Set before the window is built, so that a new supplier row can take it as its account.
    settings.DefaultAccountSupplier = "401.02";
    TFurnLookupForm furn(nullptr, Db(), settings, PrivateDir, TPartnerUse::Editor);
    EXPECT_EQ(furn.windowTitle(), "Catalog furnizori");
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(PartnerMsg::AddSuppliers)));
    ASSERT_TRUE(furn.Table.Append());
    EXPECT_EQ(furn.Table.FieldByName("Cont_creditor").AsString(), "401.02");
    furn.Table.FieldByName("Cod_furnizor").SetAsString("F1");
    // The refused row stays in insert state, so the same row is corrected field by field: first
    // the missing name, then the account, until the last post is accepted.
    EXPECT_FALSE(furn.Table.Post());
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(PartnerMsg::SupplierCodeAndName)));
    furn.Table.FieldByName("Nume_furnizor").SetAsString("Furnizor");
    furn.Table.FieldByName("Cont_creditor").SetAsString("401.1.1.1");
    EXPECT_FALSE(furn.Table.Post());
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(PartnerMsg::BadAccount)));
    furn.Table.FieldByName("Cont_creditor").SetAsString("401");
    EXPECT_TRUE(furn.Table.Post());

    TClientLookupForm cln(nullptr, Db(), settings, PrivateDir, TPartnerUse::Picker);
    cln.Position("C2");
    EXPECT_EQ(cln.CurrentCode(), "C2");
    EXPECT_EQ(cln.OrderCombo->currentIndex(), 1);
    // A code that does not exist: the first client by code, as after opening.
    cln.Position("NONE");
    EXPECT_EQ(cln.CurrentCode(), "C'1");
    // The window was opened as a picker; editing is switched on before its rows are changed.
    cln.SetEditMode(true);
    ASSERT_TRUE(cln.Table.Locate("Cod_client", {"C'1"}));
    ASSERT_TRUE(cln.Table.Edit());
    cln.Table.FieldByName("Cod_client").SetAsString("C3");
    EXPECT_FALSE(cln.Table.Post());
    EXPECT_TRUE(answers.Saw(CodeInUseMessage("C'1")));
    cln.Table.Cancel();
    ASSERT_TRUE(cln.Table.Locate("Cod_client", {"C2"}));
    // No row refers to C2, so it may go, and C'1 is the only client left.
    EXPECT_TRUE(cln.Table.Delete());
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Client\""), 1);
}

// An empty catalog says which rows it lacks: each catalog its own message.
TEST_P(CatalogWindowsTest, EmptyPartnerCatalogsAskForTheirOwnRows)
{
    // The fixture adds no partners; warehouses are cleared explicitly so that all three catalogs
    // open empty.
    Db().Exec("DELETE FROM \"Gest\"");
    const std::vector<std::pair<TPartnerKind, QString>> cases{{TPartnerKind::Warehouse, "Adaugati gestiuni în catalog!"},
                                                               {TPartnerKind::Supplier, "Adaugati furnizori în catalog!"},
                                                               {TPartnerKind::Client, "Adaugati clienti în catalog!"}};
    for (const auto& [kind, message] : cases) {
        answers.messages.clear();
        // Held through the common base class because the three forms differ in type. The window is
        // destroyed at the end of each round, before the next one opens.
        std::unique_ptr<QWidget> w;
        if (kind == TPartnerKind::Warehouse)
            w = std::make_unique<TGestlookupForm>(nullptr, Db(), settings, PrivateDir, TPartnerUse::Editor);
        else if (kind == TPartnerKind::Supplier)
            w = std::make_unique<TFurnLookupForm>(nullptr, Db(), settings, PrivateDir, TPartnerUse::Editor);
        else
            w = std::make_unique<TClientLookupForm>(nullptr, Db(), settings, PrivateDir, TPartnerUse::Editor);
        // The whole list is compared, so the catalog's own message must be the only one shown.
        EXPECT_EQ(answers.Texts(), QStringList{message});
    }
}

// Esc on a new row: an untouched one goes at once; one with typed values asks first, "Nu"
// keeps it with its values, "Da" throws it away.
TEST_P(CatalogWindowsTest, EscOnATypedNewRowAsksFirst)
{
    TClientLookupForm cln(nullptr, Db(), settings, PrivateDir, TPartnerUse::Editor);
    cln.show();
    cln.Grid->setFocus();
    // Opening the empty client catalog has already shown its message. It is cleared so that the
    // check after Esc sees only what Esc caused.
    answers.messages.clear();
    ASSERT_TRUE(cln.Table.Append());
    QTest::keyClick(cln.Grid, Qt::Key_Escape);
    EXPECT_EQ(cln.Table.State(), dsBrowse);
    EXPECT_TRUE(answers.messages.empty());

    ASSERT_TRUE(cln.Table.Append());
    cln.Table.FieldByName("Cod_client").SetAsString("C9");
    cln.Table.FieldByName("Nume_client").SetAsString("Client nou");
    answers.Queue(mrNo);
    QTest::keyClick(cln.Grid, Qt::Key_Escape);
    EXPECT_EQ(answers.Texts(), QStringList{"Renuntati la inregistrarea noua?"});
    // The test stops here if the row is gone, because the value read next belongs to that pending
    // row.
    ASSERT_EQ(cln.Table.State(), dsInsert);
    EXPECT_EQ(cln.Table.FieldByName("Nume_client").AsString(), "Client nou");
    answers.Queue(mrYes);
    QTest::keyClick(cln.Grid, Qt::Key_Escape);
    EXPECT_EQ(cln.Table.State(), dsBrowse);
    // The row was never posted, so throwing it away must leave no trace in the table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Client\" WHERE \"Cod_client\" = 'C9'"), 0);
}

TEST_P(CatalogWindowsTest, CodePickersReturnTheChosenCode)
{
    Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES ('M1', 'Magazin'), ('M2', 'Depozit')");
    // Without a runner the call opens the real window, which this test needs.
    auto previous = SetGestLookupRunner(nullptr);
    QString code = "M2";
    // The window answers OK on the current record.
    QTimer::singleShot(0, [] {
        // Waits at most 200 times 10 ms, about two seconds, for the window to appear, so a missing
        // one becomes a reported failure.
        for (int i = 0; i < 200 && !QApplication::activeModalWidget(); ++i)
            QTest::qWait(10);
        if (auto* f = qobject_cast<TGestlookupForm*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(f->CurrentCode(), "M2");
            f->Table.Locate("Cod", {"M1"});
            f->OKBtn->click();
        } else {
            ADD_FAILURE() << "no picker";
            // Some other modal window would keep the call below from returning, so it is closed
            // after the failure is recorded.
            if (QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
        }
    });
    Session().Database("TSTOCK");
    EXPECT_TRUE(GestLookupSelect(nullptr, code));
    // The variable went in as M2, where the window opened, and comes back as the code that was
    // current when OK was clicked.
    EXPECT_EQ(code, "M1");
    SetGestLookupRunner(previous);
}

// ---- discount grids

TEST_P(CatalogWindowsTest, DiscountGridDeletionTakesItsLines)
{
    Db().ExecRaw("INSERT INTO \"grila\" (\"Grila\", \"Nume_grila\") VALUES (1, 'Grila 1'), (2, 'Grila 2')");
    Db().ExecRaw("INSERT INTO \"item_grila\" (\"Grila\", \"Cod_grupa\", \"Discount\") VALUES (1, 'G1', 5), (1, 'G2', 7.5), (2, 'G1', 3)");
    // The discount is looked up by grid and group together. A group without a line in the grid, or
    // a grid that does not exist, gives 0.
    EXPECT_EQ(discountFor(Db(), 1, "G2"), 7.5);
    EXPECT_EQ(discountFor(Db(), 1, "OFF"), 0);
    EXPECT_EQ(discountFor(Db(), 9, "G1"), 0);

    TDiscGrilaForm f(nullptr, Db());
    ASSERT_TRUE(f.Opened());
    // The pick list offers the inactive group too, so a grid can hold a discount for any of the
    // three.
    EXPECT_EQ(f.ItemGrid->Columns()[0].PickList(), (QStringList{"G1", "G2", "OFF"}));
    // The window opens on grid 1 and lists only that grid's two lines; the third line belongs to
    // grid 2.
    EXPECT_EQ(f.ItemGrila.RecordCount(), 2);
    // A line without a group is refused.
    ASSERT_TRUE(f.ItemGrila.Append());
    f.ItemGrila.FieldByName("Discount").SetAsFloat(4);
    EXPECT_FALSE(f.ItemGrila.Post());
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(GridMsg::CodeAndName)));
    f.ItemGrila.Cancel();
    // A grid without a number is refused.
    ASSERT_TRUE(f.Grila.Append());
    f.Grila.FieldByName("Nume_grila").SetAsString("Fara numar");
    EXPECT_FALSE(f.Grila.Post());
    f.Grila.Cancel();

    ASSERT_TRUE(f.Grila.Locate("Grila", {1}));
    EXPECT_TRUE(f.Grila.Delete());
    EXPECT_EQ(rawCount("SELECT COUNT(*) FROM \"item_grila\" WHERE \"Grila\" = 1"), 0);
    // The remaining line is that of grid 2: the deletion took the lines of its own grid and no
    // others.
    EXPECT_EQ(rawCount("SELECT COUNT(*) FROM \"item_grila\""), 1);
    // A new grid of the same number starts empty.
    ASSERT_TRUE(f.Grila.Append());
    f.Grila.FieldByName("Grila").SetAsInteger(1);
    f.Grila.FieldByName("Nume_grila").SetAsString("Noua");
    EXPECT_TRUE(f.Grila.Post());
    // Number 1 is in use again, so a line left behind by the deleted grid would come back here as
    // a discount of 5.
    EXPECT_EQ(discountFor(Db(), 1, "G1"), 0);

    // A grid whose number changes keeps its lines.
    ASSERT_TRUE(f.Grila.Locate("Grila", {2}));
    ASSERT_TRUE(f.Grila.Edit());
    // The lines refer to their grid by number, so they must be renumbered together with it: the 3
    // for G1 is then found under 5 and no longer under 2.
    f.Grila.FieldByName("Grila").SetAsInteger(5);
    EXPECT_TRUE(f.Grila.Post());
    EXPECT_EQ(discountFor(Db(), 5, "G1"), 3);
    EXPECT_EQ(discountFor(Db(), 2, "G1"), 0);

    TDiscountGrids grids(Db());
    // The same deletion without a window: grid 5 goes with its last line, and the empty grid 1 is
    // the one that remains.
    grids.DeleteGrid(5);
    EXPECT_EQ(rawCount("SELECT COUNT(*) FROM \"item_grila\""), 0);
    EXPECT_EQ(rawCount("SELECT COUNT(*) FROM \"grila\""), 1);
}

}  // namespace

INSTANTIATE_DB_TEST(CatalogWindowsTest);
