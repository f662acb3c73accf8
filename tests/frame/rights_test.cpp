/*
 * Checks without a database how a rights record and the lot and order switches set the main menu,
 * and how the main form handles its child windows. The menu tests fill a record in memory and pass
 * it to ApplyRightsToMenu, then read the items back from the form. The fixture sets the program
 * directory before a form is built and catches message boxes, so no test waits for a user.
 */
#include "controls/program_utils.h"
#include "frame/main_form.h"
#include "frame/rights.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMdiSubWindow>

namespace {
class RightsTest : public ::testing::Test {
protected:
    void SetUp() override { SetProgramDir(dir.path()); }
    // Fills the record from RightNames(), so a new right is covered without a change here; a test
    // then alters single entries.
    TRightsRecord allRights(bool value = true)
    {
        TRightsRecord r;
        for (const QString& n : RightNames())
            r.insert(n, value);
        return r;
    }
    TestDir dir;
    TScriptedAnswerer answers;
};
}  // namespace

TEST_F(RightsTest, EveryRightNamesAFieldAndEveryRuleAnItem)
{
    EXPECT_EQ(RightNames().size(), 46);
    TMainForm form;
    for (const TRightRule& r : RightRules()) {
        // A misspelt right or item name in a rule would otherwise go unnoticed until the menu
        // behaved wrongly.
        EXPECT_TRUE(RightNames().contains(r.right)) << r.right;
        EXPECT_NE(form.MenuItem(r.item), nullptr) << r.item;
    }
}

TEST_F(RightsTest, LotAndOrderSwitchesChooseTheStockItems)
{
    TMainForm form;
    TRightsRecord rights = allRights();
    ApplyRightsToMenu(form.MainMenu(), &rights, true, /*lots*/ true, /*orders*/ false);
    EXPECT_TRUE(form.MainMenu().Visible("StockLotLei"));
    EXPECT_TRUE(form.MainMenu().Visible("AgentiLot"));
    EXPECT_FALSE(form.MainMenu().Visible("StockLei"));
    EXPECT_FALSE(form.MainMenu().Visible("StocAgenti"));
    EXPECT_FALSE(form.MainMenu().Visible("Comenzi"));
    EXPECT_FALSE(form.MainMenu().Visible("Neonorate"));
    EXPECT_TRUE(form.MainMenu().Enabled("Rapoarte1"));

    // Applied to the same form again with the switches reversed, so items shown by the first call
    // must now be hidden, not merely left alone.
    ApplyRightsToMenu(form.MainMenu(), &rights, true, false, true);
    EXPECT_TRUE(form.MainMenu().Visible("StockLei"));
    EXPECT_FALSE(form.MainMenu().Visible("StockLotLei"));
    EXPECT_TRUE(form.MainMenu().Visible("Comenzi"));

    rights["Doc_out"] = false;
    rights["Arhivare"] = false;
    rights["Stoc_Valuta"] = true;
    ApplyRightsToMenu(form.MainMenu(), &rights, true, false, true);
    EXPECT_FALSE(form.MainMenu().Enabled("DocOut1"));
    EXPECT_TRUE(form.MainMenu().Enabled("Documentedeintrare1"));
    EXPECT_FALSE(form.MainMenu().Enabled("ArhivareExt"));  // archive follows its own right
}

TEST_F(RightsTest, WithoutARecordOrADatabaseGovernedItemsAreOff)
{
    TMainForm form;  // started without a database
    for (const TRightRule& r : RightRules()) {
        // Asks for the property that the rule governs; the other one says nothing about the right.
        const bool on = r.property == TRightProperty::Enabled ? form.MainMenu().Enabled(r.item) : form.MainMenu().Visible(r.item);
        EXPECT_FALSE(on) << r.item;
    }
    EXPECT_FALSE(form.MainMenu().Enabled("Rapoarte1"));
    // Items outside the rights keep their state.
    EXPECT_TRUE(form.MainMenu().Enabled("Exit1"));
    EXPECT_TRUE(form.MainMenu().Enabled("Bazadedate1"));
}

TEST_F(RightsTest, SingleInstanceChildAndTheOpenWindowGuard)
{
    TMainForm form;
    // Becomes null by itself when the widget is destroyed, which is how ShowChild can tell an open
    // window from a closed one.
    QPointer<QWidget> holder;
    int created = 0;
    auto create = [&] { ++created; auto* w = new QWidget; w->setWindowTitle("Incasari/Iesiri"); return w; };
    QMdiSubWindow* first = form.ShowChild(holder, create);
    ASSERT_NE(first, nullptr);
    first->showMinimized();
    // With the holder still set, the existing window is restored from its minimized state and
    // create is not called.
    QMdiSubWindow* second = form.ShowChild(holder, create);
    EXPECT_EQ(first, second);
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(second->isMinimized());
    EXPECT_TRUE(form.MainMenu().Enabled("Inchide1"));

    EXPECT_TRUE(form.RefuseWhileChildActive());
    EXPECT_TRUE(answers.Saw("Inchideti toate ferestrele!"));

    second->close();
    // Lets pending events run before the holder is checked, since closing a window need not
    // destroy it at once.
    QCoreApplication::processEvents();
    EXPECT_TRUE(holder.isNull());
    EXPECT_FALSE(form.RefuseWhileChildActive());
    form.ShowChild(holder, create);
    EXPECT_EQ(created, 2);
}
