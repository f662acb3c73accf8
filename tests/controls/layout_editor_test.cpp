// The layout editor: rows loaded from a report and its layout file, saving, cancelling, and
// the values and rows it refuses.
#include "controls/db_grid.h"
#include "controls/currency_edit.h"
#include "controls/layout_editor.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/temp_table.h"
#include "platform/report/report.h"
#include "support/db_test.h"
#include "widget_helpers.h"

#include <QHeaderView>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Four items on a header, a detail and a footer band, with an open layout session whose file holds
// no item keys yet. Tests drive the editor form from inside a callback, so no user is needed, and
// then read the file afresh to see what was written.
class LayoutEditorTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so it has to be
        // tested for here before m_dir is used.
        if (IsSkipped() || HasFatalFailure()) return;
        File = m_dir->file("Factura.INI");
        ASSERT_TRUE(OpenLayoutIni(File));
        // Together with the footer's 50 this fixes the footer's place on a 297 mm page: its top is
        // at 297 - 50 - 10 = 237, so Total_Factura at 17 in the band lies 254 from the page top.
        Rep.Page.BottomMargin = 10;
        auto* header = Rep.AddBand(rbPageHeader, 95);
        auto* detail = Rep.AddBand(rbDetail, 5);
        auto* footer = Rep.AddBand(rbPageFooter, 50);
        AddIniLabel(header, "Numar_Factura", "Antet factura", 80.4, 60, 30, 4.5);
        AddIniLabel(detail, "Valoare", "Pozitie factura", 145, 0, 26, 4.5);
        // This item names its own keys, so its left edge is kept under Pret_stings and not under
        // the usual ending; the first test reads that very key.
        SetIniTopics(AddIniLabel(detail, "Pret", "Pozitie factura", 120, 0, 24, 4.5), "Pret_stings", "Pret_sus",
                     "Pret_ext");
        AddIniLabel(footer, "Total_Factura", "Baza factura", 145, 17, 49, 4.5);
    }
    void TearDown() override
    {
        // The runner is global and its callback holds references to a test's locals, so it is
        // taken away before the next test; the layout session is global too.
        SetLayoutEditorRunner(nullptr);
        CloseLayoutIni();
        DbTest::TearDown();
    }
    // Runs the editor with `work` in place of the user.
    bool Edit(std::function<bool(TQRIniEditForm&)> work)
    {
        // What the callback returns becomes the editor's result: true for saved, false for
        // cancelled. The runner stays set after the call, until the next Edit or TearDown replaces
        // it.
        SetLayoutEditorRunner(std::move(work));
        return EditLayoutIni(nullptr, &Rep, "Baza factura");
    }
    // The section has to be found first, since Ctrls lists only the items of the current section.
    // A failed assertion leaves this helper alone, and the calling test goes on.
    static void Choose(TQRIniEditForm& f, const QString& section, const QString& name)
    {
        ASSERT_TRUE(f.Sections->Locate("Section", {section}));
        ASSERT_TRUE(f.Ctrls->Locate("Section;Name", {section, name}));
    }
    QString File;
    TQuickRep Rep;
    TScriptedAnswerer Answers;
};

}  // namespace

TEST_P(LayoutEditorTest, ALayoutWithoutKeysShowsTheDesignAndCancelKeepsOnlyThat)
{
    QStringList sections, names;
    std::vector<int> values;
    QString caption;
    const bool saved = Edit([&](TQRIniEditForm& f) {
        caption = f.windowTitle();
        for (f.Sections->First(); !f.Sections->Eof(); f.Sections->Next())
            sections << f.Sections->FieldByName("Section").AsString();
        f.Sections->Locate("Section", {"Pozitie factura"});
        for (f.Ctrls->First(); !f.Ctrls->Eof(); f.Ctrls->Next()) {
            names << f.Ctrls->FieldByName("Name").AsString();
            values.push_back(f.Ctrls->FieldByName("XLeft").AsInteger());
            values.push_back(f.Ctrls->FieldByName("XTop").AsInteger());
            values.push_back(f.Ctrls->FieldByName("XWidth").AsInteger());
        }
        EXPECT_EQ(f.TopEdit->Value(), 10);
        EXPECT_EQ(f.HeaderEdit->Value(), 95);
        EXPECT_EQ(f.FooterEdit->Value(), 50);
        return false;
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(caption, "Editare Factura.INI");
    EXPECT_EQ(sections, (QStringList{"Antet factura", "Baza factura", "Pozitie factura"}));
    // In key order; tops from the page top (the 95 mm header above the lines).
    EXPECT_EQ(names, (QStringList{"Pret", "Valoare"}));
    EXPECT_EQ(values, (std::vector<int>{120, 95, 24, 145, 95, 26}));
    // Cancel wrote nothing but the design keys the editor filled in.
    TIniFile ini(File);
    EXPECT_EQ(ini.ReadInteger("Antet factura", "Numar_Factura_stinga", -1), 80);
    EXPECT_EQ(ini.ReadInteger("Pozitie factura", "Pret_stings", -1), 120);
    EXPECT_EQ(ini.ReadInteger("Baza factura", "Total_Factura_sus", -1), 254);
    // Margins and the footer height are written by saving alone, unlike the item keys, so a
    // cancelled editor leaves both sections out.
    EXPECT_FALSE(ini.SectionExists("Margini"));
    EXPECT_FALSE(ini.SectionExists("Baza Subsol"));
}

TEST_P(LayoutEditorTest, SaveWritesEveryRowAndTheFooterHeightWhereThePrintReadsIt)
{
    LayoutIni()->WriteInteger("Pozitie factura", "Val_stinga", 7);  // a key of another item stays
    const bool saved = Edit([&](TQRIniEditForm& f) {
        Choose(f, "Pozitie factura", "Valoare");
        f.Ctrls->Edit();
        f.Ctrls->FieldByName("XLeft").SetAsInteger(150);
        f.Ctrls->Post();
        Choose(f, "Antet factura", "Numar_Factura");
        f.Ctrls->Edit();
        f.Ctrls->FieldByName("XTop").SetAsInteger(62);  // left pending: saving posts it
        f.LeftEdit->SetValue(5);
        f.FooterEdit->SetValue(40);
        return f.SaveClick();
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(Answers.messages.empty());
    TIniFile ini(File);
    EXPECT_EQ(ini.ReadInteger("Pozitie factura", "Valoare_stinga", -1), 150);
    EXPECT_EQ(ini.ReadInteger("Antet factura", "Numar_Factura_sus", -1), 62);
    EXPECT_EQ(ini.ReadInteger("Pozitie factura", "Val_stinga", -1), 7);
    EXPECT_EQ(ini.ReadInteger("Margini", "Stinga", -1), 5);
    EXPECT_EQ(ini.ReadInteger("Margini", "Sus", -1), 10);
    EXPECT_EQ(ini.ReadInteger("Antet+cap tabel", "Inaltime", -1), 95);
    // The footer height goes to two places: the general section and the section named in the call
    // to EditLayoutIni, where the placing of footer items looks for Inaltime.
    EXPECT_EQ(ini.ReadInteger("Baza Subsol", "Inaltime", -1), 40);
    EXPECT_EQ(ini.ReadInteger("Baza factura", "Inaltime", -1), 40);

    // Opened again, the editor shows what was saved.
    int footer = 0, left = 0;
    Edit([&](TQRIniEditForm& f) {
        footer = int(f.FooterEdit->Value());
        Choose(f, "Pozitie factura", "Valoare");
        left = f.Ctrls->FieldByName("XLeft").AsInteger();
        return false;
    });
    EXPECT_EQ(footer, 40);
    EXPECT_EQ(left, 150);
}

TEST_P(LayoutEditorTest, RowsAreNeitherAddedNorDeleted)
{
    int before = 0, after = 0;
    Edit([&](TQRIniEditForm& f) {
        Choose(f, "Pozitie factura", "Valoare");
        before = f.Ctrls->RecordCount();
        EXPECT_FALSE(f.Ctrls->Append());
        EXPECT_FALSE(f.Ctrls->Insert());
        // From the last row, Down would step past the end and Insert would open a new row; both
        // must leave the row count and the browse state as they are.
        f.Ctrls->Last();
        f.CtrlsGrid->HandleKey(Qt::Key_Down, Qt::NoModifier);
        f.CtrlsGrid->HandleKey(Qt::Key_Insert, Qt::NoModifier);
        EXPECT_FALSE(f.Ctrls->Delete());
        EXPECT_FALSE(f.Sections->Append());
        after = f.Ctrls->RecordCount();
        EXPECT_EQ(f.Ctrls->State(), dsBrowse);
        return f.SaveClick();
    });
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
    // No key with an empty name was saved.
    TIniFile ini(File);
    // A row added by mistake would have no name and could be saved under an empty key, so each
    // section's key list is searched for one.
    for (const QString& s : ini.ReadSections())
        EXPECT_FALSE(ini.ReadSection(s).contains(QString())) << s.toStdString();
}

struct RefusalCase {
    const char* what;
    const char* field;
    int value;
};

TEST_P(LayoutEditorTest, PositionsOffThePaperAreRefusedWithAWarning)
{
    // The last two lie just past an A4 sheet of 210 by 297. Every case changes one field of a row
    // that is otherwise valid, so the refusal can come from that field alone.
    const RefusalCase cases[] = {
        {"negative left", "XLeft", -5},
        {"negative top", "XTop", -1},
        {"negative width", "XWidth", -26},
        {"width beyond the paper", "XWidth", 300},
        {"left beyond the paper", "XLeft", 211},
        {"top beyond the paper", "XTop", 298},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Answers gathers messages for the whole test, so it is emptied for the count of one below
        // to belong to this case.
        Answers.messages.clear();
        Edit([&](TQRIniEditForm& f) {
            Choose(f, "Pozitie factura", "Valoare");
            f.Ctrls->Edit();
            f.Ctrls->FieldByName(c.field).SetAsInteger(c.value);
            EXPECT_FALSE(f.Ctrls->Post());
            EXPECT_EQ(f.Ctrls->State(), dsEdit);  // the value stays for correcting
            f.Ctrls->Cancel();
            return false;
        });
        ASSERT_EQ(Answers.messages.size(), 1u);
        EXPECT_EQ(Answers.messages[0].type, mtWarning);
        EXPECT_TRUE(Answers.messages[0].text.startsWith("Valoare:")) << Answers.messages[0].text.toStdString();
    }
    // A negative margin keeps the dialog open.
    Answers.messages.clear();
    // Starts as true so that only a refusal by SaveClick can make it false.
    bool closed = true;
    Edit([&](TQRIniEditForm& f) {
        f.TopEdit->SetValue(-3);
        closed = f.SaveClick();
        return closed;
    });
    EXPECT_FALSE(closed);
    EXPECT_EQ(Answers.messages.size(), 1u);
    EXPECT_FALSE(TIniFile(File).SectionExists("Margini"));
}

TEST_P(LayoutEditorTest, WithoutALayoutFileOrAReport)
{
    // With no runner set, both calls in this test must end before a window is needed. A missing
    // report is answered with false, a missing layout file with an exception.
    EXPECT_FALSE(EditLayoutIni(nullptr, nullptr));
    CloseLayoutIni();
    try {
        EditLayoutIni(nullptr, &Rep);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "IniFile must be initialised!");
    }
}

// The items are named in words, in a column wide enough for them, in a window wide enough
// for every column.
TEST_P(LayoutEditorTest, ItemsAreNamedInWordsAndEveryColumnShows)
{
    // Underscores become spaces and the words after the first go to small letters, except those
    // wholly in capitals: Cota_TVA gives Cota TVA, while Cod_Fiscal_Client gives Cod fiscal
    // client.
    const std::vector<std::pair<QString, QString>> names{{"Cod_Fiscal_Client", "Cod fiscal client"},
                                                         {"Numar_Factura", "Numar factura"},
                                                         {"Cota_TVA", "Cota TVA"},
                                                         {"ORC_Client", "ORC client"},
                                                         {"Valoare", "Valoare"}};
    for (const auto& [name, title] : names)
        EXPECT_EQ(LayoutItemTitle(name), title);

    TLayoutEditData data;
    data.Load(Rep, "Baza factura");
    TQRIniEditForm f(nullptr, data);
    ASSERT_TRUE(ShowActive(&f));
    Choose(f, "Antet factura", "Numar_Factura");
    const TColumn& first = f.CtrlsGrid->Columns()[0];
    EXPECT_EQ(first.Title.Caption(), "Denumire");
    EXPECT_EQ(first.Field()->AsString(), "Numar factura");
    EXPECT_GE(first.Width, f.CtrlsGrid->fontMetrics().horizontalAdvance("Numar factura"));
    EXPECT_LE(f.CtrlsGrid->horizontalHeader()->length(), f.CtrlsGrid->viewport()->width());
}

// Esc cancels an edit in the grid first; with nothing to cancel it closes the editor
// without saving, from the grids as from the page values.
TEST_P(LayoutEditorTest, EscClosesTheEditorWithoutSaving)
{
    TLayoutEditData data;
    data.Load(Rep, "Baza factura");
    // Read after Load, so that design keys filled in for missing ones do not count as a change.
    const QByteArray before = m_dir->read("Factura.INI");
    for (const char* where : {"CtrlsGrid", "SectionsGrid", "TopEdit"}) {
        TQRIniEditForm f(nullptr, data);
        ASSERT_TRUE(ShowActive(&f));
        QWidget* start = f.findChild<QWidget*>(where);
        ASSERT_NE(start, nullptr);
        start->setFocus();
        QApplication::processEvents();
        if (QString(where) == "CtrlsGrid") {
            // The first column holds the item's name, so the number column is chosen before
            // typing. The 7 opens an edit, after which focusWidget is asked again because an
            // inline editor may have taken the focus.
            f.CtrlsGrid->SetSelectedField(f.Ctrls->FindField("XLeft"));
            QTest::keyClicks(f.focusWidget(), "7");
            QTest::keyClick(f.focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(f.isVisible()) << "the first Esc cancels the edit";
            EXPECT_EQ(f.Ctrls->State(), dsBrowse);
        }
        QTest::keyClick(f.focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible()) << where;
        // Rejected is also the result of a dialog never closed, so this shows only that nothing
        // accepted it; the check above shows that it closed.
        EXPECT_EQ(f.result(), QDialog::Rejected) << where;
    }
    EXPECT_EQ(m_dir->read("Factura.INI"), before);
}

INSTANTIATE_DB_TEST(LayoutEditorTest);
