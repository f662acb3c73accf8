// The invoice and dispatch note on pre-printed stationery: what they print, where the layout
// file puts it, what the print writes back, and a layout folder that cannot be written.
#include "printing/issue_form_data.h"
#include "printing/preprinted_forms.h"
#include "printing/transport_data.h"
#include "controls/currency_edit.h"
#include "controls/layout_editor.h"
#include "controls/layout_ini.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "frame/default_dlg.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

// The description is appended after a space only when the last flag asks for it, even if its text
// is passed. The flag after the name says whether the article is in the catalog.
TEST(PrePrintedRules, LineNames)
{
    TSettings s;
    s.InvoiceNameProductCode = false;
    EXPECT_EQ(PrePrintedLineName(s, "A1", "Lapte", true, "1,5%", false), "Lapte");
    EXPECT_EQ(PrePrintedLineName(s, "A1", "Lapte", true, "1,5%", true), "Lapte 1,5%");
    s.InvoiceNameProductCode = true;
    EXPECT_EQ(PrePrintedLineName(s, "A1", "Lapte", true, "1,5%", false), "A1 - Lapte");
    EXPECT_EQ(PrePrintedLineName(s, "A1", "Lapte", true, "1,5%", true), "A1 - Lapte 1,5%");
    // An article gone from the catalog prints under its code.
    EXPECT_EQ(PrePrintedLineName(s, "A9", "", false, "", false), "A9");
}

namespace {

class PrePrintedFormsTest : public SchemaDbTest {
protected:
    // Besides the data, this redirects the process-wide private and program folders into the
    // test's own directory, so layout files are written there and each test starts without one.
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        FormatSettings().DecimalSeparator = '.';
        FormatSettings().ThousandSeparator = ',';
        // The global has the same name as a member of the fixture, hence the "::". Its old value
        // is kept so that TearDown can put it back.
        m_oldPrivate = ::PrivateDir;
        ::PrivateDir = PrivateDir;
        SetProgramDir(m_dir->path() + "prog/");
        // Print settings are shared state, so what an earlier test chose must not reach this one.
        ResetPrintSettings();
        Settings.FirmNo = 1;
        Settings.LeiDecimals = 2;
        Settings.InvoiceNameProductCode = false;
        Db().Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "Adresa", "Judet", "Cod fiscal", "ORC", "Banca", "Cont")
                     VALUES (1, 'Gradinita Voinicel', 'Cluj', 'Cluj', 'RO123', 'J12/1/2000', 'BT', 'RO01BTRL'))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Adresa", "Judetul", "Cod_fiscal")
                     VALUES ('C1', 'Popescu Ion', 'Str. Lunga 1', 'CJ', '1800101'))");
        // The articles have different VAT rates, 19 and 9, and different units. The description of
        // A1 contains a comma, as real ones do.
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Descriere", "Unitate_masura", "Coef_TVA")
                     VALUES ('GR', 'A1', 'Lapte', '1,5%', 'l', 19), ('GR', 'A2', 'Paine', 'alba', 'buc', 9))");
        Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client")
                     VALUES (1, ?, 501, 'FCT', ?, 'C1'))",
                  {QDate(2026, 3, 10), QDate(2026, 3, 10)});
        // Two lines of one article at one price, from two warehouses, and one other line.
        Line(0, "G1", "A1", 2, 1.234, 0.47);
        // The VAT amounts are rounded per line, as stored: 3 x 1.234 x 19% = 0.703 becomes 0.70,
        // and the line before it gives 0.47.
        Line(1, "G2", "A1", 3, 1.234, 0.70);
        Line(2, "G1", "A2", 1, 4, 0.36);
    }
    void TearDown() override
    {
        CloseLayoutIni();
        // The runners and the preview handler are global and capture locals of the test by
        // reference, so they are cleared before another test can call them.
        SetLayoutEditorRunner(nullptr);
        SetPrintDialogRunner(nullptr);
        SetPreviewHandler(nullptr);
        ResetPrintSettings();
        SetProgramDir(QString());
        ::PrivateDir = m_oldPrivate;
        SchemaDbTest::TearDown();
    }
    // Adds a line to document 1, always with purchase price 1 and no excise. The vat is an amount,
    // not a rate. The zero excise is what leaves the excise total blank on the printed form.
    void Line(int sec, const QString& wh, const QString& article, double qty, double sale, double vat)
    {
        Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                                             "Cantitate", "Pret_achizitie", "Pret_vinzare", "TVA", "Acciza")
                     VALUES (1, ?, ?, 'GR', ?, ?, 1, ?, ?, 0))",
                  {sec, wh, article, qty, sale, vat});
    }
    // Runs the whole print with the dialog confirmed and the preview caught: the pages, also
    // saved as a PDF file.
    std::shared_ptr<const TQRPages> Print(TPreFormKind kind, bool footer = false)
    {
        // Stands in for the user: chooses preview and confirms, which leads the print to the
        // handler set below instead of a printer.
        SetPrintDialogRunner([](TPrintDialogLogic& d) {
            d.SetPreview(true);
            return d.ConfirmPrint();
        });
        std::shared_ptr<const TQRPages> pages;
        // The handler runs while the print function is still working and is the only place where
        // the pages can be caught. If no preview takes place, the pointer stays null and the
        // caller's assertion fails.
        SetPreviewHandler([&](TQuickRep& rep) {
            pages = rep.Prepare();
            EXPECT_TRUE(pages) << rep.LastError.toStdString();
            // The file is named after the report, which lets a test look for it afterwards, such
            // as TPreFactRepForm.pdf for the invoice.
            EXPECT_TRUE(rep.SaveToPdf(m_dir->file(rep.Name + ".pdf")));
        });
        const bool printed = kind == TPreFormKind::Invoice ? PrintPreFactura(nullptr, Db(), Settings, 1, false, footer)
                                                           : PrintPreAviz(nullptr, Db(), Settings, 1, false, footer);
        EXPECT_TRUE(printed);
        return pages;
    }
    // Finds the first item on the first page with exactly this text, or null. Search only for
    // texts that occur once: "4" is both a price and a value here. The pointer leads into the
    // pages, so they must be kept while it is used.
    static const TQRPageItem* Item(const TQRPages& pages, const QString& text)
    {
        for (const TQRPageItem& i : pages.Page(0).Items)
            if (i.text == text) return &i;
        return nullptr;
    }
    // The name is appended as it stands, so the folder must already end in a separator.
    QString LayoutFile(const QString& name) const { return PrivateDir + name; }

    TSettings Settings;
    TScriptedAnswerer Answers;
    QString m_oldPrivate;
};

}  // namespace

TEST_P(PrePrintedFormsTest, InvoiceSumsLinesPerArticleAndPriceAndFillsANewLayoutFile)
{
    auto pages = Print(TPreFormKind::Invoice);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->PageCount(), 1);
    // Lapte: 2 + 3 at 1.234 is one line, VAT 0.47 + 0.70.
    EXPECT_EQ(pages->AllTextsOf("Denumire_produs"), (QStringList{"Lapte", "Paine"}));
    EXPECT_EQ(pages->AllTextsOf("Cantitate"), (QStringList{"5", "1"}));
    // The decimals of the mask are optional: 1.234 is cut to two places, while 4 prints without a
    // point.
    EXPECT_EQ(pages->AllTextsOf("Pret"), (QStringList{"1.23", "4"}));
    // The value comes from the full price, 5 x 1.234 = 6.17. The printed price 1.23 would give
    // 6.15.
    EXPECT_EQ(pages->AllTextsOf("Valoare"), (QStringList{"6.17", "4"}));
    EXPECT_EQ(pages->AllTextsOf("TVA"), (QStringList{"1.17", "0.36"}));
    EXPECT_EQ(pages->AllTextsOf("Numar_curent"), (QStringList{"1", "2"}));
    EXPECT_EQ(pages->TextOf(0, "Total_Valoare"), "10.17");
    EXPECT_EQ(pages->TextOf(0, "Total_TVA"), "1.53");
    // 10.17 + 1.53 = 11.70, whose last zero the mask drops.
    EXPECT_EQ(pages->TextOf(0, "Total_Factura"), "11.7");
    EXPECT_EQ(pages->TextOf(0, "Total_Accize"), "");  // "0" prints nothing
    EXPECT_EQ(pages->TextOf(0, "Nume_Client"), "Popescu Ion");
    EXPECT_EQ(pages->TextOf(0, "Nume_Firma"), "Gradinita Voinicel");
    EXPECT_EQ(pages->TextOf(0, "Numar_Factura"), "501");
    EXPECT_EQ(pages->TextOf(0, "Cota_TVA"), "19");
    EXPECT_TRUE(QFile::exists(m_dir->file("TPreFactRepForm.pdf")));

    // The first print wrote the design and the print settings into the new file.
    TIniFile ini(LayoutFile("Factura.INI"));
    EXPECT_TRUE(ini.Text().startsWith(kLayoutIniComment));
    // The fallback of -1 is not an expected position, so a key that was never written fails the
    // check instead of passing unnoticed.
    EXPECT_EQ(ini.ReadInteger("Pozitie factura", "Val_stinga", -1), 145);
    EXPECT_TRUE(ini.ValueExists("Pozitie factura", "Pret_stings"));
    EXPECT_TRUE(ini.ValueExists("Antet factura", "Data_latime"));
    EXPECT_EQ(ini.ReadInteger("Margini", "Stinga", -1), 8);
    EXPECT_EQ(ini.ReadInteger("Pagina", "Format", -1), 9);
    EXPECT_EQ(ini.ReadInteger("Antet+cap tabel", "Inaltime", -1), 95);
    EXPECT_EQ(ini.ReadInteger("Baza factura", "Inaltime", -1), 50);
    // Footer tops are measured from the page top: 297 - 50 - 10 + 5.
    EXPECT_EQ(ini.ReadInteger("Baza factura", "SVal_sus", -1), 242);
    // The detail's tops from the page top too, below the 95 mm header.
    EXPECT_EQ(ini.ReadInteger("Pozitie factura", "Val_sus", -1), 95);
    EXPECT_TRUE(Answers.messages.empty());

    // The second print places every item where the first one printed it.
    auto again = Print(TPreFormKind::Invoice);
    ASSERT_TRUE(again);
    // The grand total is a good probe: its text occurs once on the page and it sits in the footer,
    // whose place is worked out from the page height. The first print took it from the design, the
    // second from the file.
    const TQRPageItem* before = Item(*pages, "11.7");
    const TQRPageItem* after = Item(*again, "11.7");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(QRectF(before->rect), QRectF(after->rect));
}

TEST_P(PrePrintedFormsTest, TheTotalsPrintOnTheLastSheetOnly)
{
    // 40 lines of one article at 40 prices: two sheets of the stationery.
    Db().Exec(R"(DELETE FROM "Item_out")");
    // Running sums for the expected totals: the prices 10 to 49 add up to 1180 and the VAT to 40,
    // so the invoice comes to 1220.
    double value = 0, vat = 0;
    for (int i = 0; i < 40; ++i) {
        // Each price is different on purpose: lines with the same article and price would merge,
        // and the document would fit on one sheet.
        Line(i, "G1", "A1", 1, 10 + i, 1);
        value += 10 + i;
        vat += 1;
    }
    for (TPreFormKind kind : {TPreFormKind::Invoice, TPreFormKind::DispatchNote}) {
        SCOPED_TRACE(kind == TPreFormKind::Invoice ? "invoice" : "dispatch note");
        auto pages = Print(kind);
        ASSERT_TRUE(pages);
        // Without a second sheet the loop over the earlier sheets would be empty and prove
        // nothing.
        ASSERT_GE(pages->PageCount(), 2);
        const int last = pages->PageCount() - 1;
        // The dispatch note carries no VAT and has a single total, so it is checked by that name
        // alone.
        const QStringList totals = kind == TPreFormKind::Invoice
                                       ? QStringList{"Total_Valoare", "Total_TVA", "Total_Factura"}
                                       : QStringList{"Total_document"};
        for (const QString& name : totals) {
            for (int page = 0; page < last; ++page)
                EXPECT_EQ(pages->TextOf(page, name), "") << name.toStdString() << " on sheet " << page + 1;
            // Counted over the whole print, so the total must be there exactly once as well as
            // missing from the earlier sheets.
            EXPECT_EQ(pages->AllTextsOf(name).size(), 1) << name.toStdString();
        }
        if (kind == TPreFormKind::Invoice) {
            EXPECT_EQ(pages->TextOf(last, "Total_Valoare"), FormatFloat("#,##0.##", value));
            EXPECT_EQ(pages->TextOf(last, "Total_TVA"), FormatFloat("#,##0.00", vat));
            EXPECT_EQ(pages->TextOf(last, "Total_Factura"), FormatFloat("#,##0.##", value + vat));
        } else {
            // The value without VAT, with two fixed decimals: 1,180.00.
            EXPECT_EQ(pages->TextOf(last, "Total_document"), FormatFloat("#,##0.00", value));
        }
    }
}

TEST_P(PrePrintedFormsTest, TheValueColumnMovesWhereTheFileSays)
{
    TIniFile ini(LayoutFile("Factura.INI"));
    // With no margins, the positions checked below depend on the column's own keys alone. The file
    // is written before the first print, so these keys are found rather than filled in from the
    // design.
    ini.WriteInteger("Margini", "Stinga", 0);
    ini.WriteInteger("Margini", "Sus", 0);
    ini.WriteInteger("Pozitie factura", "Val_stinga", 150);
    ini.WriteInteger("Pozitie factura", "Val_sus", 120);
    auto pages = Print(TPreFormKind::Invoice);
    ASSERT_TRUE(pages);
    const TQRPageItem* value = Item(*pages, "6.17");
    ASSERT_TRUE(value);
    // 150 mm from the left edge of the paper, on the line 120 mm from its top.
    EXPECT_DOUBLE_EQ(value->rect.left(), 150);
    EXPECT_DOUBLE_EQ(value->rect.top(), 120);
}

TEST_P(PrePrintedFormsTest, MasksFollowTheLeiDecimals)
{
    Settings.LeiDecimals = 3;
    auto pages = Print(TPreFormKind::Invoice);
    ASSERT_TRUE(pages);
    // The third decimal now shows in the price. The value 6.170 still prints as "6.17", because
    // places that are not needed are left out.
    EXPECT_EQ(pages->AllTextsOf("Pret"), (QStringList{"1.234", "4"}));
    EXPECT_EQ(pages->AllTextsOf("Valoare"), (QStringList{"6.17", "4"}));
    EXPECT_EQ(pages->TextOf(0, "Total_Valoare"), "10.17");
    // The VAT keeps two decimals.
    EXPECT_EQ(pages->AllTextsOf("TVA"), (QStringList{"1.17", "0.36"}));
    // No decimals at all: 1.234 prints as "1", with no point left behind.
    Settings.LeiDecimals = 0;
    pages = Print(TPreFormKind::Invoice);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Pret"), (QStringList{"1", "4"}));
}

TEST_P(PrePrintedFormsTest, TransportFieldsPrintOnlyWhenIncluded)
{
    TTransportData t;
    t.Include = true;
    t.Name = "Ionescu Dan";
    t.CardSeries = "CJ";
    t.CardNumber = "123456";
    t.Means = "CJ-01-ABC";
    t.Date = "10.03.2026";
    ASSERT_TRUE(WriteTransport(WorkingDir, t));
    auto pages = Print(TPreFormKind::Invoice);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->TextOf(0, "Nume_Delegat"), "Ionescu Dan");
    EXPECT_EQ(pages->TextOf(0, "Serie_BI"), "CJ");
    EXPECT_EQ(pages->TextOf(0, "Numar_BI"), "123456");
    EXPECT_EQ(pages->TextOf(0, "Mijloc_transport"), "CJ-01-ABC");
    EXPECT_EQ(pages->TextOf(0, "Data_Expeditie"), "10.03.2026");

    // The same data is saved again with only the flag changed, so the blank fields below are due
    // to the flag and not to missing data.
    t.Include = false;
    ASSERT_TRUE(WriteTransport(WorkingDir, t));
    pages = Print(TPreFormKind::Invoice);
    ASSERT_TRUE(pages);
    for (const char* name : {"Nume_Delegat", "Serie_BI", "Numar_BI", "Mijloc_transport", "Data_Expeditie"})
        EXPECT_EQ(pages->TextOf(0, name), "") << name;
}

TEST_P(PrePrintedFormsTest, DispatchNoteHasNoVatAndItsOwnFile)
{
    // An older file whose name differs in case is the one used.
    QDir().mkpath(PrivateDir);
    TIniFile old(PrivateDir + "AViz.INI");
    // A height other than the 95 mm seen in the invoice's design, which makes it visible whether
    // this file was read.
    old.WriteInteger("Antet+cap tabel", "Inaltime", 90);
    auto pages = Print(TPreFormKind::DispatchNote, true);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Cantitate"), (QStringList{"5", "1"}));
    // The list is empty, not a list of blank texts: the form has no such item on its lines.
    EXPECT_EQ(pages->AllTextsOf("TVA"), QStringList());
    EXPECT_EQ(pages->TextOf(0, "Cota_TVA"), "");
    EXPECT_EQ(pages->TextOf(0, "Total_document"), "10.17");
    EXPECT_EQ(pages->TextOf(0, "Nume_Delegat"), "");
    TIniFile ini(PrivateDir + "AViz.INI");
    // Fails when the print made a file under the usual spelling and the older one is gone. Where
    // file names ignore case, both spellings exist and the check holds.
    EXPECT_FALSE(QFile::exists(PrivateDir + "Aviz.INI") && !QFile::exists(PrivateDir + "AViz.INI"));
    EXPECT_EQ(ini.ReadInteger("Antet+cap tabel", "Inaltime", -1), 90);
    // The tops of the lines follow the header height found in the file, 90, and are measured from
    // the top of the page.
    EXPECT_EQ(ini.ReadInteger("Pozitie aviz", "Val_sus", -1), 90);
    EXPECT_TRUE(ini.ValueExists("Baza aviz", "Sum_sus"));
    // The dispatch note writes sections of its own and must not leave the invoice's in this file.
    EXPECT_FALSE(ini.ValueExists("Baza factura", "Inaltime"));
}

TEST_P(PrePrintedFormsTest, AFooterFileMissingItsHeightKeepsItsTotalsApart)
{
    // A file written by earlier versions: no footer height, footer tops near -32400 (they
    // printed stacked at the top of the footer band).
    TIniFile ini(LayoutFile("Factura.INI"));
    // Only this one key is written. The footer height and the tops of the other totals are absent
    // and have to come from the design.
    ini.WriteInteger("Baza factura", "SVal_sus", -32475);
    auto pages = Print(TPreFormKind::Invoice);
    ASSERT_TRUE(pages);
    TIniFile after(LayoutFile("Factura.INI"));
    // Still at the band's top (297 - 50 - 10), now written as such; the other totals take
    // their design places, apart from it.
    EXPECT_EQ(after.ReadInteger("Baza factura", "SVal_sus", 0), 237);
    // 17 mm below the top of the band. Had the missing key been treated like the bad one, both
    // totals would stand at 237 and print over each other.
    EXPECT_EQ(after.ReadInteger("Baza factura", "Sum_sus", 0), 254);
    // 10.17 is the total value, placed by SVal_sus, and 11.7 the grand total, placed by Sum_sus.
    const TQRPageItem* total = Item(*pages, "10.17");
    const TQRPageItem* sum = Item(*pages, "11.7");
    ASSERT_TRUE(total && sum);
    EXPECT_DOUBLE_EQ(total->rect.top(), 237);
    EXPECT_DOUBLE_EQ(sum->rect.top(), 254);
}

TEST_P(PrePrintedFormsTest, AnUnwritableLayoutFolderIsReported)
{
    // The layout folder is a file here: nothing can be written under it, whoever runs.
    QFile f(m_dir->file("blocked"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ::PrivateDir = m_dir->file("blocked/");
    auto pages = Print(TPreFormKind::Invoice);
    ASSERT_TRUE(pages);  // the design still prints
    EXPECT_EQ(pages->AllTextsOf("Cantitate"), (QStringList{"5", "1"}));
    // One warning for the whole print, not one for each key that could not be saved.
    ASSERT_EQ(Answers.messages.size(), 1u);
    EXPECT_TRUE(Answers.messages[0].text.startsWith("Fisierul de pozitionare")) << Answers.messages[0].text.toStdString();
    EXPECT_EQ(Answers.messages[0].type, mtWarning);
}

TEST_P(PrePrintedFormsTest, TheFooterHeightSavedInTheEditorIsTheOneThatPrints)
{
    QString caption;
    // Takes the place of the user in the editor: notes the title, types a footer height and saves.
    // The result of the save is passed on and becomes what the edit function returns.
    SetLayoutEditorRunner([&](TQRIniEditForm& f) {
        caption = f.windowTitle();
        f.FooterEdit->SetValue(40);
        return f.SaveClick();
    });
    EXPECT_TRUE(EditAvizLayout(nullptr, Settings));
    EXPECT_EQ(caption, "Editare Aviz.INI");
    TIniFile aviz(LayoutFile("Aviz.INI"));
    EXPECT_EQ(aviz.ReadInteger("Baza Subsol", "Inaltime", -1), 40);
    // The height is stored in two sections, the editor's "Baza Subsol" and the form's own. The
    // print relies on the second, so both must carry the new value.
    EXPECT_EQ(aviz.ReadInteger("Baza aviz", "Inaltime", -1), 40);
    // The editor filled in the design: the total 5 mm into a 50 mm footer band.
    EXPECT_EQ(aviz.ReadInteger("Baza aviz", "Sum_sus", -1), 242);
    auto pages = Print(TPreFormKind::DispatchNote);
    ASSERT_TRUE(pages);
    // The band now starts at 297 - 40 - 10: the total, above it, prints at its top.
    const TQRPageItem* total = Item(*pages, "10.17");
    ASSERT_TRUE(total);
    // The file says 242, but the 40 mm band begins at 297 - 40 - 10 = 247. An item cannot print
    // above its band, so it is moved down to the band's top.
    EXPECT_DOUBLE_EQ(total->rect.top(), 247);

    SetLayoutEditorRunner([&](TQRIniEditForm& f) {
        caption = f.windowTitle();
        f.FooterEdit->SetValue(45);
        return f.SaveClick();
    });
    EXPECT_TRUE(EditFacturaLayout(nullptr, Settings));
    EXPECT_EQ(caption, "Editare Factura.INI");
    EXPECT_EQ(TIniFile(LayoutFile("Factura.INI")).ReadInteger("Baza factura", "Inaltime", -1), 45);
    pages = Print(TPreFormKind::Invoice);
    ASSERT_TRUE(pages);
    const TQRPageItem* sum = Item(*pages, "11.7");
    ASSERT_TRUE(sum);
    // A 45 mm band begins at 297 - 45 - 10 = 242, so 254 lies inside it and is used unchanged.
    EXPECT_DOUBLE_EQ(sum->rect.top(), 254);  // where the file puts it, from the page top
    // Read again after the print, which fills in missing keys but must leave the height chosen in
    // the editor alone.
    EXPECT_EQ(TIniFile(LayoutFile("Factura.INI")).ReadInteger("Baza factura", "Inaltime", -1), 45);
    EXPECT_TRUE(Answers.messages.empty());
}

TEST_P(PrePrintedFormsTest, TheSettingsDialogButtonsOpenTheEditorOfEachFile)
{
    // Connects the dialog's buttons to the layout editors; the buttons are expected to be enabled
    // once this is done.
    InstallLayoutEditors(Settings);
    QStringList captions;
    // Returning false closes the editor without saving. Only the titles matter here, because they
    // show which file each button opened.
    SetLayoutEditorRunner([&](TQRIniEditForm& f) {
        captions << f.windowTitle();
        return false;
    });
    {
        // The dialog has a scope of its own, so it is destroyed before the launcher behind its
        // buttons is removed.
        TDefaultDlg dlg(nullptr, Settings, QStringList{"EUR"}, WorkingDir);
        ASSERT_TRUE(dlg.FacturiBtn->isEnabled());
        dlg.FacturiBtn->click();
        dlg.AvizeBtn->click();
    }
    // The launcher is global and TearDown does not clear it, so the test removes it before its
    // settings go away.
    SetLayoutEditorLauncher(nullptr);
    EXPECT_EQ(captions, (QStringList{"Editare Factura.INI", "Editare Aviz.INI"}));
}

// Needed for the TEST_P bodies to run at all; the plain LineNames test at the top does not depend
// on it.
INSTANTIATE_DB_TEST(PrePrintedFormsTest);
