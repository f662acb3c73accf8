// The selection dialogs: "all", picked rows in the order picked, nothing picked, cancel;
// the article dialog's order and search; document types; picked codes used as filters.
#include "reports/code_filter.h"
#include "reports/select_dialogs.h"
#include "stock_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

// The dialogs run without a user: Next installs a runner that gets the real dialog, works its
// controls and returns true for OK or false for cancel. The three articles are chosen so that the
// order by code (A2, B1, C3) and by name (Abajur, Bec, Cablu) begin with different rows, and
// quotes appear in a code and in names.
class SelectDialogsTest : public StockFixture {
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked before adding rows.
        if (IsSkipped() || HasFatalFailure()) return;
        Warehouse("G1", "Magazin");
        Warehouse("G'2", "Depozit \"mare\"");
        Warehouse("G3", "Atelier");
        Group("GR", "Grupa unu");
        Article("GR", "B1", "Cablu 3/4\"", 1);
        Article("GR", "A2", "Bec", 1);
        Article("GR", "C3", "Abajur", 1);
    }
    void TearDown() override
    {
        // The runner is set through a free function and stays until replaced, so a leftover one
        // could answer the dialogs of later tests.
        SetSelectionDialogRunner(nullptr);
        StockFixture::TearDown();
    }
    // Drives the next dialog: `body` acts on it and answers OK or cancel.
    template <class Dlg>
    void Next(std::function<bool(Dlg&)> body)
    {
        // The lambda keeps its own copy of body, because the dialog opens only after Next has
        // returned.
        SetSelectionDialogRunner([body](QDialog& d) {
            // A dialog of the wrong type fails the test and counts as cancelled. ASSERT cannot be
            // used here, as it needs a function returning void.
            auto* dlg = dynamic_cast<Dlg*>(&d);
            EXPECT_NE(dlg, nullptr);
            return dlg ? body(*dlg) : false;
        });
    }
    // Static so that the captureless lambdas can call it. The box must be cleared first, since the
    // query is not open until then. A failed ASSERT ends only Pick, not the test.
    static void Pick(TSelGridDlg& dlg, const QString& field, const QString& value)
    {
        ASSERT_TRUE(dlg.Q.Locate(field, {value}));
        dlg.Grid->XSelectedRows().SetCurrentRowSelected(true);
    }
    QWidget owner;
    TScriptedAnswerer answers;
};

// The same list goes through every step, so each one also shows what becomes of the earlier
// contents: OK replaces them, cancel leaves them alone.
TEST_P(SelectDialogsTest, WarehousesAllPickedNothingPickedAndCancel)
{
    TCodeSelection list{{"OLD"}};
    Next<TSelGridDlg>([](TSelGridDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Selectie");
        EXPECT_EQ(d.CB->text(), "Toate gestiunile");
        EXPECT_TRUE(d.CB->isChecked());
        EXPECT_FALSE(d.Grid->isEnabled());
        EXPECT_FALSE(d.Q.Active());
        EXPECT_EQ(d.OKBtn->text(), "&Deschide");
        EXPECT_EQ(d.CancelBtn->text(), "&Inchide");
        EXPECT_EQ(d.Label->text(), "Pentru a selecta mai multe gestiuni folositi                        mouse-ul si tasta Ctrl");
        return true;
    });
    EXPECT_TRUE(SelectWarehouses(&owner, list));
    EXPECT_TRUE(list.All());

    // Picked rows come back in the order picked, quotes and all.
    Next<TSelGridDlg>([](TSelGridDlg& d) {
        d.CB->setChecked(false);
        EXPECT_TRUE(d.Q.Active());
        EXPECT_TRUE(d.Grid->isEnabled());
        Pick(d, "Cod", "G3");
        // G'2 was inserted before G3 but is picked after it, so the result tells pick order from
        // insertion order.
        Pick(d, "Cod", "G'2");
        return true;
    });
    EXPECT_TRUE(SelectWarehouses(&owner, list));
    EXPECT_EQ(list.Codes, (QStringList{"G3", "G'2"}));

    // Ticking the box again takes all, whatever was picked.
    Next<TSelGridDlg>([](TSelGridDlg& d) {
        d.CB->setChecked(false);
        Pick(d, "Cod", "G1");
        d.CB->setChecked(true);
        EXPECT_FALSE(d.Grid->isEnabled());
        return true;
    });
    EXPECT_TRUE(SelectWarehouses(&owner, list));
    EXPECT_TRUE(list.All());

    // Box cleared, nothing picked: all.
    list.Codes = {"X"};
    Next<TSelGridDlg>([](TSelGridDlg& d) {
        d.CB->setChecked(false);
        return true;
    });
    EXPECT_TRUE(SelectWarehouses(&owner, list));
    EXPECT_TRUE(list.All());

    // Cancel keeps the caller's list.
    list.Codes = {"G1"};
    Next<TSelGridDlg>([](TSelGridDlg& d) {
        d.CB->setChecked(false);
        Pick(d, "Cod", "G3");
        return false;
    });
    EXPECT_FALSE(SelectWarehouses(&owner, list));
    EXPECT_EQ(list.Codes, QStringList{"G1"});
}

// With three warehouses a double click accepts the dialog. The client grid is empty, so there is
// no row the click could mean and the dialog must not be accepted.
TEST_P(SelectDialogsTest, DoubleClickClosesAsOkOnlyWithRows)
{
    Next<TSelGridDlg>([](TSelGridDlg& d) {
        d.CB->setChecked(false);
        d.GridDblClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        return true;
    });
    TCodeSelection list;
    EXPECT_TRUE(SelectWarehouses(&owner, list));

    Next<TSelGridDlg>([](TSelGridDlg& d) {
        EXPECT_EQ(d.CB->text(), "Toti clientii");
        d.CB->setChecked(false);   // no client at all
        d.GridDblClick();
        EXPECT_NE(d.result(), QDialog::Accepted);
        return false;
    });
    EXPECT_FALSE(SelectClients(&owner, list));
}

// One list serves all three calls, so CD, C1 and F1 must each replace the code before it rather
// than join it.
TEST_P(SelectDialogsTest, AgentsClientsSuppliers)
{
    Db().Exec("INSERT INTO \"User\" (\"Init\", \"Name\") VALUES ('AB', 'Ana B'), ('CD', 'Cor D')");
    Db().Exec("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\") VALUES ('C1', 'Client unu')");
    Db().Exec("INSERT INTO \"Furn\" (\"Cod_furnizor\", \"Nume_furnizor\") VALUES ('F1', 'Furnizor')");
    TCodeSelection list;
    Next<TSelGridDlg>([](TSelGridDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Selectie Agenti");
        EXPECT_EQ(d.CB->text(), "Toti Agentii");
        EXPECT_EQ(d.CancelBtn->text(), "Renunta");
        EXPECT_EQ(d.Label->text(), "Pentru a selecta mai multi agenti folositi mouse-ul concomitent cu tasta CTRL.");
        d.CB->setChecked(false);
        EXPECT_EQ(d.Grid->Columns()[0].Title.Caption(), "Initiale");
        EXPECT_EQ(d.Grid->Columns()[1].Title.Caption(), "Nume Agent");
        Pick(d, "Init", "CD");
        return true;
    });
    EXPECT_TRUE(SelectAgents(&owner, list));
    EXPECT_EQ(list.Codes, QStringList{"CD"});
    Next<TSelGridDlg>([](TSelGridDlg& d) {
        d.CB->setChecked(false);
        // The client table's column is Cod_client, but the dialog's rows offer it as Cod; the
        // agents' rows keep Init.
        Pick(d, "Cod", "C1");
        return true;
    });
    EXPECT_TRUE(SelectClients(&owner, list));
    EXPECT_EQ(list.Codes, QStringList{"C1"});
    Next<TSelGridDlg>([](TSelGridDlg& d) {
        EXPECT_EQ(d.CB->text(), "Toti furnizorii");
        d.CB->setChecked(false);
        Pick(d, "Cod", "F1");
        return true;
    });
    EXPECT_TRUE(SelectSuppliers(&owner, list));
    EXPECT_EQ(list.Codes, QStringList{"F1"});
}

// Entries at the same index in the three lists describe one article, so GR appears twice: once for
// B1 with Cablu, once for A2 with Bec.
TEST_P(SelectDialogsTest, ArticlesOrderSearchAndThreeListsInStep)
{
    TCodeSelection groups, codes, names;
    Next<TSelArtDlg>([](TSelArtDlg& d) {
        EXPECT_EQ(d.CB->text(), "Toate articolele din Catalog");
        EXPECT_FALSE(d.IndexComboBox->isVisibleTo(&d));
        d.CB->setChecked(false);
        EXPECT_TRUE(d.IndexComboBox->isVisibleTo(&d));
        // The list is ordered by code, and the combo says so.
        EXPECT_EQ(d.IndexComboBox->currentText(), "dupa Cod");
        d.Q.First();
        EXPECT_EQ(d.Q.FieldByName("Cod").AsString(), "A2");
        // The search follows the current order and ignores case: c finds code C3 here, and CAB
        // finds the name Cablu once the order is by name.
        d.SearchEdit->setText("c");
        EXPECT_EQ(d.Q.FieldByName("Cod").AsString(), "C3");
        d.IndexComboBox->setCurrentIndex(1);
        d.Q.First();
        EXPECT_EQ(d.Q.FieldByName("Den").AsString(), "Abajur");
        d.SearchEdit->setText("CAB");
        EXPECT_EQ(d.Q.FieldByName("Cod").AsString(), "B1");
        d.Grid->XSelectedRows().SetCurrentRowSelected(true);
        Pick(d, "Cod", "A2");
        return true;
    });
    EXPECT_TRUE(SelectArticles(&owner, groups, codes, names));
    EXPECT_EQ(groups.Codes, (QStringList{"GR", "GR"}));
    EXPECT_EQ(codes.Codes, (QStringList{"B1", "A2"}));
    EXPECT_EQ(names.Codes, (QStringList{"Cablu 3/4\"", "Bec"}));

    // The names as a filter: bound, so the quote inside a name is only data.
    QVariantList params;
    TCodeFilter byName(Db(), "\"Denumire\"", names);
    // Condition returns only the SQL text and puts the names in params, so the two have to reach
    // the query together.
    const QString cond = byName.Condition(params);
    EXPECT_FALSE(cond.contains("Cablu"));
    QSqlQuery q = Db().ExecRaw("SELECT \"Cod\" FROM \"Catalog\" WHERE " + cond + " ORDER BY \"Cod\"", params);
    QStringList found;
    while (q.next()) found << q.value(0).toString();
    EXPECT_EQ(found, (QStringList{"A2", "B1"}));

    // All: no condition.
    TCodeFilter all(Db(), "\"Denumire\"", TCodeSelection{});
    // Names from the first filter are still in params and would spoil the emptiness check.
    params.clear();
    EXPECT_TRUE(all.Condition(params).isEmpty());
    EXPECT_TRUE(params.isEmpty());
}

// Here "all" is not an empty list: the dialog writes out the types found, sorted, with XXX left
// out. The second argument picks the side: out sees the Issue documents, in the Receipt ones.
TEST_P(SelectDialogsTest, DocumentTypes)
{
    Issue(1, QDate(2026, 1, 1), "FCT");
    Issue(2, QDate(2026, 1, 1), "AE");
    Issue(3, QDate(2026, 1, 1), "XXX");
    Receipt(4, QDate(2026, 1, 1), "PRE");
    TCodeSelection list;
    Next<TSelTipDocForm>([](TSelTipDocForm& d) {
        EXPECT_EQ(d.windowTitle(), "Selectie Tip Document");
        EXPECT_EQ(d.CBAll->text(), "Toate tipurile de document");
        EXPECT_FALSE(d.TipDocList->isEnabled());
        return true;
    });
    EXPECT_TRUE(SelectDocTypes(&owner, "out", list));
    EXPECT_EQ(list.Codes, (QStringList{"AE", "FCT"}));   // every type but the placeholder

    Next<TSelTipDocForm>([](TSelTipDocForm& d) {
        d.CBAll->setChecked(false);
        EXPECT_TRUE(d.TipDocList->isEnabled());
        return true;   // nothing picked: every type
    });
    EXPECT_TRUE(SelectDocTypes(&owner, "out", list));
    EXPECT_EQ(list.Codes, (QStringList{"AE", "FCT"}));

    Next<TSelTipDocForm>([](TSelTipDocForm& d) {
        d.CBAll->setChecked(false);
        // Items count from zero in sorted order, AE then FCT, so this picks FCT.
        d.TipDocList->item(1)->setSelected(true);
        return true;
    });
    EXPECT_TRUE(SelectDocTypes(&owner, "out", list));
    EXPECT_EQ(list.Codes, QStringList{"FCT"});

    Next<TSelTipDocForm>([](TSelTipDocForm&) { return true; });
    EXPECT_TRUE(SelectDocTypes(&owner, "in", list));
    EXPECT_EQ(list.Codes, QStringList{"PRE"});

    Next<TSelTipDocForm>([](TSelTipDocForm&) { return false; });
    EXPECT_FALSE(SelectDocTypes(&owner, "in", list));
    EXPECT_EQ(list.Codes, QStringList{"PRE"});
}

INSTANTIATE_DB_TEST(SelectDialogsTest);
