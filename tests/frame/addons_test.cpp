// Add-on modules: the list and its loading, the menu merge, the notifications, the editor.
#include "frame/addon_editor.h"
#include "frame/addons.h"
#include "frame/main_form.h"
#include "controls/program_utils.h"
#include "controls/tab_listbox.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/core/registry.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QMenu>
#include <QMenuBar>

namespace {
QStringList callsOf(const TKqnAddOn& a)
{
    return dynamic_cast<QObject*>(a.Module())->property("Calls").toStringList();
}

QStringList captions(const QWidget* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) out << a->text();
    return out;
}

QAction* item(const QWidget* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

class AddOnsTest : public ::testing::Test {
protected:
    void TearDown() override { AddOns().Clear(); }
    TestDir dir;
    TScriptedAnswerer answers;
};
}  // namespace

TEST(AddOnMenuMerge, ByGroupIndexAndCaption)
{
    QMenuBar dest;
    const std::pair<const char*, int> top[] = {{"&Sistem", 0}, {"Setari", 5}, {"Ajutor", 5}, {"Ferestre", 7}};
    for (auto [caption, group] : top) {
        QMenu* m = dest.addMenu(caption);
        SetAddOnGroupIndex(m->menuAction(), group);
        m->addAction("Existent");
    }
    QMenuBar source;
    struct Src {
        const char* caption;
        int group;
    } items[] = {{"&Sistem", 0}, {"Setari", 5}, {"Listari", 5}, {"Nou", 6}, {"Ultim", 9}};
    for (const Src& s : items) {
        QMenu* m = source.addMenu(s.caption);
        SetAddOnGroupIndex(m->menuAction(), s.group);
        m->addAction(QStringLiteral("Din modul %1").arg(s.caption));
    }
    MergeAddOnMenu(source.actions(), &dest);
    // "&Sistem" and "Setari" merge their sub-items and move the place on; "Listari" of the
    // same group goes right after the item at that place; "Nou" before the higher group;
    // "Ultim" at the end.
    EXPECT_EQ(captions(&dest), (QStringList{"&Sistem", "Setari", "Ajutor", "Listari", "Nou", "Ferestre", "Ultim"}));
    EXPECT_EQ(captions(item(&dest, "&Sistem")->menu()), (QStringList{"Existent", "Din modul &Sistem"}));
    EXPECT_EQ(captions(item(&dest, "Setari")->menu()), (QStringList{"Existent", "Din modul Setari"}));
    // A copy runs the module's own handler and is named as a copy.
    QAction* copied = item(item(&dest, "&Sistem")->menu(), "Din modul &Sistem");
    EXPECT_TRUE(copied->objectName().startsWith("_AddOn_Menu"));
    QAction* original = item(item(&source, "&Sistem")->menu(), "Din modul &Sistem");
    int runs = 0;
    QObject::connect(original, &QAction::triggered, [&] { ++runs; });
    copied->trigger();
    EXPECT_EQ(runs, 1);
    // An empty source merges nothing.
    MergeAddOnMenu({}, &dest);
    EXPECT_EQ(dest.actions().size(), 7);

    // A first source item of group 5 is compared only with the first destination item of
    // that group: any other caption goes right after it.
    QMenuBar only;
    QMenu* listari = only.addMenu("Listari");
    SetAddOnGroupIndex(listari->menuAction(), 5);
    QMenuBar fresh;
    for (auto [caption, group] : top) SetAddOnGroupIndex(fresh.addMenu(caption)->menuAction(), group);
    MergeAddOnMenu(only.actions(), &fresh);
    EXPECT_EQ(captions(&fresh), (QStringList{"&Sistem", "Setari", "Listari", "Ajutor", "Ferestre"}));
}

TEST_F(AddOnsTest, ModulesLoadInListOrderAndAFaultyOneIsReported)
{
    ASSERT_TRUE(WriteAddOnList({{"unu", UNNAMED_ADDON},
                                {"lipsa", dir.file("nu-exista.so")},
                                {"incomplet", INCOMPLETE_ADDON},
                                {"doi", UNNAMED_ADDON2},
                                {"exemplu", SAMPLE_ADDON}}));
    AddOns().LoadFromRegistry();
    ASSERT_EQ(AddOns().Items().size(), 3u);
    EXPECT_EQ(AddOns().Items()[0]->Name, "AddOn 0");
    EXPECT_EQ(AddOns().Items()[1]->Name, "AddOn 1");
    EXPECT_EQ(AddOns().Items()[2]->Name, "Modul exemplu");
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_TRUE(answers.Texts()[0].contains("nu-exista.so"));
    EXPECT_TRUE(answers.Texts()[1].contains("KqnAddOnChangeDB"));
    AddOns().NotifyChangeDB("/date/firma/");
    EXPECT_EQ(callsOf(*AddOns().Items()[2]), (QStringList{"Init", "ChangeDB /date/firma/"}));
}

TEST_F(AddOnsTest, AnEmptyListLoadsNothing)
{
    AddOns().LoadFromRegistry();
    EXPECT_TRUE(AddOns().Items().empty());
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(AddOnsTest, TheSampleModulesMenusMergeIntoTheRunningWindows)
{
    SetProgramDir(dir.path());
    ASSERT_TRUE(WriteAddOnList({{"exemplu", SAMPLE_ADDON}}));
    TMainForm form;  // loads the modules and merges their menus as it is made
    ASSERT_EQ(AddOns().Items().size(), 1u);
    QMenuBar* bar = form.menuBar();
    QAction* sistem = item(bar, "&Sistem");
    ASSERT_TRUE(sistem && sistem->menu());
    QAction* cmd = item(sistem->menu(), "Comanda modul");
    ASSERT_TRUE(cmd);
    cmd->trigger();
    EXPECT_TRUE(callsOf(*AddOns().Items()[0]).contains("Comanda"));
    // "Listari modul" of group 5 goes right after the first item of group 5.
    const QStringList top = captions(bar);
    const int settings = top.indexOf("S&etari");
    ASSERT_GE(settings, 0);
    EXPECT_EQ(top.value(settings + 1), "Listari modul");

    // A document window's menu.
    QWidget window;
    QMenuBar docMenu(&window);
    docMenu.addMenu("&Operatii");
    AddOns().NotifyDocOutForm(window, &docMenu, nullptr, nullptr);
    EXPECT_EQ(captions(&docMenu), (QStringList{"&Operatii", "Modul document"}));
    AddOns().NotifyDocInForm(window, &docMenu, nullptr, nullptr);
    EXPECT_EQ(captions(&docMenu).size(), 3);
    EXPECT_TRUE(captions(&docMenu).contains("Modul receptie"));
    // Unloading calls the module's end.
    AddOns().Clear();
}

TEST_F(AddOnsTest, TheEditorRefusesDuplicatesAndWritesTheWholeList)
{
    ASSERT_TRUE(WriteAddOnList({{"Modul exemplu", SAMPLE_ADDON}}));
    TAddOnEditDlg dlg;
    EXPECT_EQ(dlg.List->count(), 1);
    // The same module again: refused by its name without running it.
    QString chosen = SAMPLE_ADDON;
    dlg.ChooseFile = [&](QWidget*) { return chosen; };
    dlg.AddClick();
    EXPECT_EQ(answers.Texts().value(0), "Modulul \"Modul exemplu\" este deja încarcat!");
    EXPECT_EQ(dlg.List->count(), 1);
    // Not a module at all.
    dir.write("text.so", "nu este un modul");
    chosen = dir.file("text.so");
    dlg.AddClick();
    EXPECT_EQ(dlg.List->count(), 1);
    EXPECT_EQ(answers.messages.size(), 2u);
    chosen = UNNAMED_ADDON;
    dlg.AddClick();
    ASSERT_EQ(dlg.List->count(), 2);
    EXPECT_TRUE(dlg.List->item(1)->text().endsWith(QString("\t") + UNNAMED_ADDON));
    dlg.List->setCurrentRow(0);
    dlg.DeleteClick();
    answers.messages.clear();
    dlg.OKClick();
    EXPECT_EQ(answers.Texts(), QStringList{AddOnMsg::Restart});
    const auto stored = ReadAddOnList();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Path, UNNAMED_ADDON);
}


namespace {
// Whether the program holds the module at `path` loaded (a loader of the same file shares
// the program's one handle of it).
bool loaded(const QString& path) { return QPluginLoader(path).isLoaded(); }
}  // namespace

TEST_F(AddOnsTest, AModuleWhoseObjectCannotBeBoundIsReportedAndUnloaded)
{
    {
        TKqnAddOn bound(SAMPLE_ADDON);
        EXPECT_TRUE(loaded(SAMPLE_ADDON));
    }
    EXPECT_FALSE(loaded(SAMPLE_ADDON));
    try {
        TKqnAddOn addOn(FOREIGN_ADDON);
        FAIL() << "a library that is not a module was bound";
    } catch (const EAddOn& e) {
        EXPECT_TRUE(e.Message().startsWith(QString("Modulul %1 nu poate fi incarcat").arg(FOREIGN_ADDON)))
            << qPrintable(e.Message());
    }
    EXPECT_FALSE(loaded(FOREIGN_ADDON));
}

TEST_F(AddOnsTest, AListThatCannotBeWrittenKeepsTheOldOne)
{
    ASSERT_TRUE(WriteAddOnList({{"Modul exemplu", SAMPLE_ADDON}}));
    const QString file = TRegistry::MachineStoreFile();
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();

    TAddOnEditDlg dlg;
    dlg.ChooseFile = [](QWidget*) { return QString(UNNAMED_ADDON); };
    dlg.AddClick();
    ASSERT_EQ(dlg.List->count(), 2);
    answers.messages.clear();
    {
        TFileSizeLimit full(before.size() + 8);  // no room for the longer list
        ASSERT_TRUE(full.IsSet());
        dlg.OKClick();
    }
    EXPECT_EQ(answers.Texts(), QStringList{AddOnMsg::CannotWrite});
    EXPECT_NE(dlg.result(), QDialog::Accepted);  // the editor stays open with its list
    EXPECT_EQ(dlg.List->count(), 2);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), before);
    const auto kept = ReadAddOnList();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Path, SAMPLE_ADDON);
}
