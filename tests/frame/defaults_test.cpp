/*
 * Follows settings between BNVDEF.INI, the program INI and the live globals, without the dialog. A
 * load starts from the defaults, takes over the readable values and names the unreadable ones in
 * one warning; a save must reach the file before the new values become live. The usual pattern is
 * a round trip through a temporary folder: write a file, load it, save, reset the live settings,
 * load again and compare. The rules tests at the end need no files and call the account, epsilon
 * and decimal functions directly.
 */
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "frame/main_form.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <functional>
#include <unistd.h>

namespace {

// Loads no database itself: a test brings its own folder and starts from plain defaults.
class DefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(program.path());
        CreateExeIni();
        ApplySettings(TSettings{});
    }
    void TearDown() override
    {
        // TearDown() runs even when a fatal assertion ended the test half-way, so a comma
        // separator or a loaded database does not reach the next test.
        FreeExeIni();
        ApplySettings(TSettings{});
        WorkingDir.clear();
    }
    // The raw text of the file, for parts that cannot be asked for by key, such as comment lines.
    static QString bnvdef(const TestDir& d) { return QString::fromUtf8(d.read("BNVDEF.INI")); }

    TestDir program;
    TScriptedAnswerer answers;
};

// A folder where BNVDEF.INI cannot be written: a read-only share when we are not
// root, a folder nobody can create files in when we are.
struct UnwritableFolder {
    UnwritableFolder()
    {
        // Permission bits do not stop root, so root gets a folder in which creating a file fails
        // for everyone. The temporary folder then stays empty.
        if (geteuid() == 0) {
            path = "/proc/self/";
            return;
        }
        // The file can still be read and holds a value of its own, so a load works here and only
        // writing fails.
        dir.write("BNVDEF.INI", "[Default]\r\nCLot=1\r\n");
        // Both the file and its folder lose write permission: in a writable folder a read-only
        // file could still be replaced by renaming a new one over it.
        QFile::setPermissions(dir.file("BNVDEF.INI"), QFile::ReadOwner | QFile::ReadUser);
        // The execute bit stays, since without it the file could not be opened for reading either.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
        path = dir.path();
    }
    // This body runs before the dir member is destroyed, so write permission is back in time for
    // the temporary folder to be removed. For root there is no file, and the second call has no
    // effect.
    ~UnwritableFolder()
    {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(dir.file("BNVDEF.INI"), QFile::ReadOwner | QFile::WriteOwner);
    }
    TestDir dir;
    // The folder to use in a test. It differs from the folder of dir when running as root.
    QString path;
};

}  // namespace

// Every key: what a value in the file loads, and what saving the loaded settings writes
// back (a null text: the key is not written by SaveDefaults).
TEST_F(DefaultsTest, EveryKeyLoadsAndSavesWithItsConversion)
{
    // The value is the text put in the file, the loaded function inspects the live settings after
    // the load, and the written text is what a save must produce.
    struct Case {
        const char* section;
        const char* key;
        QString value;
        std::function<bool(const TSettings&)> loaded;
        QString written;
    };
    // Keys with a conversion have several rows. Coma gives the comma, while an empty text and
    // Virgula fall back to Period. Both fetch and FETCH count as Fetch, while adaos counts as
    // Calc. An epsilon may be read with a comma, 0,0001, but is written as 0.0001.
    const Case cases[] = {
        {"Default", "CCom", "1", [](const TSettings& s) { return s.OrdersEnabled; }, "1"},
        {"Default", "CLot", "1", [](const TSettings& s) { return s.LotsEnabled; }, "1"},
        {"Default", "CSerii", "1", [](const TSettings& s) { return s.SerialsEnabled; }, "1"},
        {"Default", "CodBare", "1", [](const TSettings& s) { return s.BarcodesEnabled; }, "1"},
        {"Default", "CVal", "EUR", [](const TSettings& s) { return s.RefCurrency == "EUR"; }, "EUR"},
        {"Default", "CFurn", "401.01", [](const TSettings& s) { return s.DefaultAccountSupplier == "401.01"; }, "401.01"},
        {"Default", "CCln", "4111", [](const TSettings& s) { return s.DefaultAccountClient == "4111"; }, "4111"},
        {"Default", "CCh", "6028", [](const TSettings& s) { return s.DefaultAccountExpense == "6028"; }, "6028"},
        {"Default", "CMf", "371.2", [](const TSettings& s) { return s.DefaultAccountGoods == "371.2"; }, "371.2"},
        {"Default", "CTVA_I", "4426.1", [](const TSettings& s) { return s.DefaultAccountVatIn == "4426.1"; }, "4426.1"},
        {"Default", "CTVA_E", "4427.1", [](const TSettings& s) { return s.DefaultAccountVatOut == "4427.1"; }, "4427.1"},
        {"Default", "CfTVA", "24", [](const TSettings& s) { return s.DefaultVatRate == 24; }, "24"},
        {"Default", "TVAZero", "5", [](const TSettings& s) { return s.VatRateZero == 5; }, "5"},
        {"Default", "TVAMed", "9", [](const TSettings& s) { return s.VatRateReduced == 9; }, "9"},
        {"Default", "TVAStd", "20", [](const TSettings& s) { return s.VatRateStandard == 20; }, "20"},
        {"Default", "CAcc", "446.1", [](const TSettings& s) { return s.DefaultAccountExcise == "446.1"; }, "446.1"},
        {"Default", "CAd", "378.1", [](const TSettings& s) { return s.DefaultAccountMarkup == "378.1"; }, "378.1"},
        {"Default", "CVen", "704", [](const TSettings& s) { return s.DefaultAccountIncome == "704"; }, "704"},
        {"Default", "Round TVA", "0", [](const TSettings& s) { return !s.RoundToUnits; }, "0"},
        {"Default", "Calc TVA", "1", [](const TSettings& s) { return s.VatOnlyOnInvoices; }, "1"},
        {"Default", "Include Jurnal Cump", "FCT;CF", [](const TSettings& s) { return s.PurchaseJournalTypes == "FCT;CF"; }, "FCT;CF"},
        {"Default", "Include Jurnal Vanz", "FCT", [](const TSettings& s) { return s.SalesJournalTypes == "FCT"; }, "FCT"},
        {"Default", "Decimal separator", "Coma",
         [](const TSettings& s) {
             // The flag and both global separators must change together; a comma for decimals and
             // thousands alike would make 1,234 ambiguous.
             return s.DecimalComma && FormatSettings().DecimalSeparator == ',' && FormatSettings().ThousandSeparator == '.';
         },
         "Coma"},
        {"Default", "Decimal separator", "Period",
         [](const TSettings& s) {
             return !s.DecimalComma && FormatSettings().DecimalSeparator == '.' && FormatSettings().ThousandSeparator == ',';
         },
         "Period"},
        {"Default", "Decimal separator", "", [](const TSettings& s) { return !s.DecimalComma && FormatSettings().DecimalSeparator == '.'; }, "Period"},
        {"Default", "Decimal separator", "Virgula", [](const TSettings& s) { return !s.DecimalComma; }, "Period"},
        {"Default", "CodProdusPeFact", "0", [](const TSettings& s) { return !s.InvoiceNameProductCode; }, QString()},
        {"Default", "SellPrice", "fetch", [](const TSettings& s) { return !s.SalePriceFromMarkup; }, "Fetch"},
        {"Default", "SellPrice", "FETCH", [](const TSettings& s) { return !s.SalePriceFromMarkup; }, "Fetch"},
        {"Default", "SellPrice", "Calc", [](const TSettings& s) { return s.SalePriceFromMarkup; }, "Calc"},
        {"Default", "SellPrice", "adaos", [](const TSettings& s) { return s.SalePriceFromMarkup; }, "Calc"},
        {"Default", "PreprintedInvoice", "1", [](const TSettings& s) { return s.PrePrintedForms; }, "1"},
        {"Default", "County", "CJ", [](const TSettings& s) { return s.CountyInitials == "CJ"; }, "CJ"},
        {"Default", "Nr zecimale valuta", "4", [](const TSettings& s) { return s.CurrencyDecimals == 4; }, "4"},
        {"Default", "Nr zecimale lei", "3", [](const TSettings& s) { return s.LeiDecimals == 3; }, "3"},
        {"Default", "Epsilon", "0.001", [](const TSettings& s) { return s.StockEpsilon == 0.001; }, "0.001"},
        {"Default", "Epsilon", "0,0001", [](const TSettings& s) { return s.StockEpsilon == 0.0001; }, "0.0001"},
        {"Default", "Epsilon", "0.0000000001", [](const TSettings& s) { return s.StockEpsilon == 1e-10; }, "0.0000000001"},
        {"Default", "Epsilon1", "0,5", [](const TSettings& s) { return s.MoneyEpsilon == 0.5; }, "0.5"},
        {"Default", "Epsilon1", "1000", [](const TSettings& s) { return s.MoneyEpsilon == 1000; }, "1000"},
        {"Default", "FirmNo", "2", [](const TSettings& s) { return s.FirmNo == 2; }, QString()},
        {"Default", "Atention", "1", [](const TSettings& s) { return s.WarnSaleBelowCost; }, "1"},
        {"Default", "GrilaCalculDisc", "1", [](const TSettings& s) { return s.DiscountFromGrid; }, "1"},
        {"Series", "SerFact", "GPX", [](const TSettings& s) { return s.InvoiceSeries == "GPX"; }, "GPX"},
        {"Series", "FactN1", "1001", [](const TSettings& s) { return s.InvoiceFirstNumber == 1001; }, "1001"},
        {"Series", "FactN2", "1999", [](const TSettings& s) { return s.InvoiceLastNumber == 1999; }, "1999"},
        {"Series", "SerCF", "CF", [](const TSettings& s) { return s.FiscalReceiptSeries == "CF"; }, "CF"},
        {"Series", "CFN1", "5", [](const TSettings& s) { return s.FiscalReceiptFirstNumber == 5; }, "5"},
        {"Series", "CFN2", "50", [](const TSettings& s) { return s.FiscalReceiptLastNumber == 50; }, "50"},
        {"Series", "SerAE", "AV", [](const TSettings& s) { return s.DispatchNoteSeries == "AV"; }, "AV"},
        {"Series", "AEN1", "7", [](const TSettings& s) { return s.DispatchNoteFirstNumber == 7; }, "7"},
        {"Series", "AEN2", "70", [](const TSettings& s) { return s.DispatchNoteLastNumber == 70; }, "70"},
        {"Series", "ChN1", "12345678", [](const TSettings& s) { return s.ReceiptFirstNumber == 12345678; }, "12345678"},
        {"Permision", "Conversie la RON", "1", [](const TSettings& s) { return s.RonConversionDone(); }, QString()},
    };
    for (const Case& c : cases) {
        // The rows share the same assertions, so a failure has to name the row it belongs to.
        SCOPED_TRACE(QString("%1 = %2").arg(c.key, c.value).toStdString());
        TestDir db;
        // The file holds this one key, so all other settings come from the defaults and the
        // comparison is about this conversion alone.
        db.write("BNVDEF.INI", QString("[%1]\r\n%2=%3\r\n").arg(c.section, c.key, c.value).toUtf8());
        LoadDefaults(db.path());
        EXPECT_TRUE(c.loaded(CurrentSettings));
        EXPECT_TRUE(answers.messages.empty());

        // Saving into a fresh database writes the value as expected, and loading that
        // file gives back the same settings.
        TestDir copy;
        // A copy, because the live settings are reset at the end of the row and the later
        // comparison needs a fixed reference.
        const TSettings loaded = CurrentSettings;
        ASSERT_TRUE(SaveDefaults(copy.path(), loaded));
        TIniFile written(copy.file("BNVDEF.INI"));
        if (c.written.isNull())
            EXPECT_FALSE(written.ValueExists(c.section, c.key));
        else
            EXPECT_EQ(written.ReadString(c.section, c.key, "<none>"), c.written);
        // Filled directly from the file, so this comparison does not pass through the live
        // settings.
        TSettings reread;
        ReadDefaultsFile(copy.path(), reread);
        // The three fields copied here belong to the rows with a null written text. Without the
        // copies those rows would fail, since the new file lacks their keys.
        reread.InvoiceNameProductCode = loaded.InvoiceNameProductCode;  // not written by SaveDefaults
        reread.FirmNo = loaded.FirmNo;
        reread.ConversionPermission = loaded.ConversionPermission;
        EXPECT_EQ(reread, loaded);
        // The next row must not find this row's value already in place.
        ApplySettings(TSettings{});
    }
}

TEST_F(DefaultsTest, SaveWritesTheProgramSwitchesAndKeepsForeignKeys)
{
    TestDir db;
    // SaveDefaults() sets nothing of this: the comment line, FirmNo, a key it does not know and a
    // whole other section must come through the save unchanged.
    db.write("BNVDEF.INI", "; setari\r\n[Default]\r\nFirmNo=4\r\nNPR fara pret vanzare=1\r\n[Archive]\r\nFile=C:\\arh.zip\r\n");
    LoadDefaults(db.path());
    // Edits go into a copy, so the values to be saved reach SaveDefaults() through its argument
    // and not through the live settings.
    TSettings s = CurrentSettings;
    s.CheckVersionAtStart = false;
    s.DailyBackupEnabled = false;
    ASSERT_TRUE(SaveDefaults(db.path(), s));
    TIniFile file(db.file("BNVDEF.INI"));
    EXPECT_EQ(file.ReadString("Default", "FirmNo", ""), "4");
    EXPECT_EQ(file.ReadString("Default", "NPR fara pret vanzare", ""), "1");
    EXPECT_EQ(file.ReadString("Archive", "File", ""), "C:\\arh.zip");
    // No key leads to a comment line, so the raw text is checked.
    EXPECT_TRUE(bnvdef(db).startsWith("; setari\r\n"));
    EXPECT_EQ(ExeIni()->ReadString("Options", "Check for new version", ""), "0");
    EXPECT_EQ(ExeIni()->ReadString("Options", "Backup BD zilnic", ""), "0");
    // The switches belong to the workstation: loading a database reads them from the program INI.
    ApplySettings(TSettings{});
    // The reset before this turned the version check back on, so the false found below can only
    // come from the program INI.
    LoadDefaults(db.path());
    EXPECT_FALSE(CheckVersionAtStart);
    EXPECT_FALSE(DailyBackupEnabled);
}

TEST_F(DefaultsTest, MissingFileGivesTheDefaults)
{
    TestDir db;
    // Values left over from somewhere else must not survive the load.
    LotsEnabled = true;
    FirmNo = 9;
    FormatSettings().DecimalSeparator = ',';
    LoadDefaults(db.path());
    EXPECT_EQ(CurrentSettings, TSettings{});
    // The separators are kept apart from CurrentSettings, so the comparison above would miss a
    // comma left behind.
    EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
    EXPECT_EQ(FormatSettings().ThousandSeparator, ',');
    // The literal values pin the defaults themselves. The comparison with TSettings{} would still
    // hold if a default were changed in the type.
    EXPECT_EQ(RefCurrency, "USD");
    EXPECT_EQ(DefaultAccountVatIn, "4426");
    EXPECT_EQ(DefaultVatRate, 19);
    EXPECT_EQ(VatRateReduced, 11);
    EXPECT_EQ(StockEpsilon, 0.00001);
    EXPECT_EQ(MoneyEpsilon, 0.01);
    EXPECT_EQ(PurchaseJournalTypes, "AE;FCT");
    EXPECT_TRUE(RoundToUnits);
    EXPECT_TRUE(InvoiceNameProductCode);
    // The county is not fixed to one value here; it only has to be one of the known codes.
    EXPECT_TRUE(CountyCodes().contains(CountyInitials));
    EXPECT_FALSE(QFile::exists(db.file("BNVDEF.INI")));  // loading creates nothing
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(DefaultsTest, SecondDatabaseStartsFromTheDefaults)
{
    TestDir a, b;
    // This database sets many values and the second one a single unrelated switch, so whatever the
    // second leaves out has to fall back to its default.
    a.write("BNVDEF.INI",
            "[Default]\r\nCLot=1\r\nCfTVA=24\r\nDecimal separator=Coma\r\nFirmNo=3\r\nSellPrice=Calc\r\n"
            "Epsilon=0.001\r\n[Series]\r\nSerFact=AAA\r\nFactN1=100\r\n[Permision]\r\nConversie la RON=1\r\n");
    b.write("BNVDEF.INI", "[Default]\r\nCCom=1\r\n");
    WorkingDir = a.path();
    // Without an argument the folder is taken from WorkingDir, which is why it is set before each
    // load.
    LoadDefaults();
    // Shows that the first file really was loaded; otherwise the checks on the second would pass
    // without proving anything.
    ASSERT_TRUE(LotsEnabled);
    ASSERT_EQ(FormatSettings().DecimalSeparator, ',');
    WorkingDir = b.path();
    LoadDefaults();
    EXPECT_TRUE(OrdersEnabled);
    EXPECT_FALSE(LotsEnabled);
    EXPECT_EQ(DefaultVatRate, 19);
    EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
    EXPECT_EQ(FirmNo, 0);
    EXPECT_FALSE(SalePriceFromMarkup);
    EXPECT_EQ(StockEpsilon, 0.00001);
    EXPECT_TRUE(InvoiceSeries.isEmpty());
    EXPECT_EQ(InvoiceFirstNumber, 0);
    EXPECT_FALSE(CurrentSettings.RonConversionDone());
}

TEST_F(DefaultsTest, UnreadableValuesFallBackWithOneWarning)
{
    TestDir db;
    // The bad values are of different kinds: a word, a number with a sign after it, one with two
    // points, digits followed by a letter. The good CCom comes before them and FactN2 after them,
    // so a bad value may not stop the load.
    db.write("BNVDEF.INI",
             "[Default]\r\nCCom=1\r\nCLot=da\r\nCfTVA=19%\r\nEpsilon=abc\r\nEpsilon1=0.1.2\r\nNr zecimale lei=doua\r\n"
             "[Series]\r\nFactN1=12a\r\nFactN2=200\r\n");
    LoadDefaults(db.path());
    EXPECT_TRUE(OrdersEnabled);            // the readable values are read
    EXPECT_EQ(InvoiceLastNumber, 200);
    EXPECT_FALSE(LotsEnabled);             // the others keep their defaults
    // Reading 19% as far as the sign would give 19 as well, so only the warning checked below
    // shows that this value was refused.
    EXPECT_EQ(DefaultVatRate, 19);
    EXPECT_EQ(StockEpsilon, 0.00001);
    EXPECT_EQ(MoneyEpsilon, 0.01);
    EXPECT_EQ(LeiDecimals, 2);
    // Here the default tells the difference: reading 12a as far as the letter would have given 12.
    EXPECT_EQ(InvoiceFirstNumber, 0);
    // Six values are bad, yet they are reported together in a single message.
    ASSERT_EQ(answers.messages.size(), 1u);
    const TMessageRecord& m = answers.messages[0];
    EXPECT_EQ(m.type, mtWarning);
    // The quotes belong to the search: without them Epsilon would also be found inside Epsilon1.
    for (const char* key : {"\"CLot\"", "\"CfTVA\"", "\"Epsilon\"", "\"Epsilon1\"", "\"Nr zecimale lei\"", "\"FactN1\""})
        EXPECT_TRUE(m.text.contains(key)) << key;
    // A key that was read correctly may not be listed.
    EXPECT_FALSE(m.text.contains("\"CCom\""));
    EXPECT_TRUE(m.text.contains("BNVDEF.INI"));
}

TEST_F(DefaultsTest, EpsilonsAreWrittenWithAPointWhateverTheSeparator)
{
    TestDir db;
    TSettings s;
    s.DecimalComma = true;
    s.StockEpsilon = 0.0001;
    s.MoneyEpsilon = 0.05;
    // Applying makes the comma the separator of the whole process, and the epsilons must be
    // written with a point all the same.
    ASSERT_TRUE(ApplyAndSaveSettings(db.path(), s));
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    TIniFile file(db.file("BNVDEF.INI"));
    EXPECT_EQ(file.ReadString("Default", "Epsilon", ""), "0.0001");
    EXPECT_EQ(file.ReadString("Default", "Epsilon1", ""), "0.05");
    EXPECT_EQ(file.ReadString("Default", "Decimal separator", ""), "Coma");
    // Clears the live values, so the epsilons checked next must have come from the file.
    ApplySettings(TSettings{});
    LoadDefaults(db.path());
    EXPECT_EQ(StockEpsilon, 0.0001);
    EXPECT_EQ(MoneyEpsilon, 0.05);
    // No warning: the point in the file is understood even when the same file selects the comma.
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(DefaultsTest, VatRatesAreRoundedBeforeTheyAreKept)
{
    struct Case { double typed; double kept; };
    // Halves go to the even neighbour, so 9.5 and 10.5 both become 10, while 8.4 becomes 8. The
    // negative rate is raised to 0.
    const Case cases[] = {{9.5, 10}, {19, 19}, {10.5, 10}, {-3, 0}, {8.4, 8}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TestDir db;
        TSettings s;
        s.DefaultVatRate = c.typed;
        s.VatRateReduced = c.typed;
        ASSERT_TRUE(ApplyAndSaveSettings(db.path(), s));
        EXPECT_EQ(DefaultVatRate, c.kept);
        EXPECT_EQ(VatRateReduced, c.kept);
        // The settings are taken before the reload. If only the written text were rounded, memory
        // would hold 9.5 and the file 10, and the two would differ.
        const TSettings live = CurrentSettings;
        LoadDefaults(db.path());
        EXPECT_EQ(CurrentSettings, live);  // memory and file agree
    }
}

TEST_F(DefaultsTest, FailedSaveIsReportedAndChangesNothing)
{
    UnwritableFolder folder;
    // Works in both kinds of folder: an ordinary user gets CLot=1 from the file, root gets the
    // defaults because there is none.
    LoadDefaults(folder.path);
    const TSettings before = CurrentSettings;
    const QString fileBefore = QString::fromUtf8(folder.dir.read("BNVDEF.INI"));

    TSettings edited = CurrentSettings;
    // Flipped and not set to a fixed value, since the loaded one depends on the kind of folder and
    // the edit must be a real change.
    edited.LotsEnabled = !edited.LotsEnabled;
    edited.DefaultVatRate = 5;
    edited.DecimalComma = true;
    // Three edits of different kinds, a switch, a rate and the separator, must all stay out of the
    // live state when the save fails.
    EXPECT_FALSE(ApplyAndSaveSettings(folder.path, edited));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].type, mtError);
    EXPECT_TRUE(answers.messages[0].text.startsWith("Eroare la salvarea fisierului "));
    EXPECT_TRUE(answers.messages[0].text.contains("BNVDEF.INI"));
    EXPECT_EQ(CurrentSettings, before);
    // The separator is global and not part of the comparison above, so it is checked by itself.
    EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
    EXPECT_EQ(QString::fromUtf8(folder.dir.read("BNVDEF.INI")), fileBefore);
    // What is in memory is what a new load of the file gives.
    LoadDefaults(folder.path);
    EXPECT_EQ(CurrentSettings, before);

    // The two narrower saves report a failure in the same way, with one message each, which brings
    // the count from 1 to 3.
    EXPECT_FALSE(SaveInvoiceCodeOptions(folder.path));
    EXPECT_FALSE(SaveFirmNo(folder.path, 3));
    EXPECT_EQ(answers.messages.size(), 3u);
}

TEST_F(DefaultsTest, FailedProgramIniSaveKeepsTheWorkstationSwitches)
{
    TestDir db;
    // SetUp() has already opened the program INI, so it is released before a folder takes its path
    // and opened again afterwards.
    FreeExeIni();
    // The program INI is a folder: it cannot be written.
    QDir().mkpath(ExeIniFileName());
    CreateExeIni();
    TSettings edited = CurrentSettings;
    // One edit for each file: the lots switch goes to BNVDEF.INI, the version check to the program
    // INI.
    edited.LotsEnabled = true;
    edited.CheckVersionAtStart = false;
    // False even though one of the two files was written. Each part becomes live only if its own
    // file could be saved, as the checks below show.
    EXPECT_FALSE(ApplyAndSaveSettings(db.path(), edited));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(LotsEnabled);             // BNVDEF.INI was saved
    EXPECT_TRUE(CheckVersionAtStart);     // the program INI was not
    // The open INI object may not keep the refused value either, or a later read would return
    // something that is not on disk.
    EXPECT_FALSE(ExeIni()->ValueExists("Options", "Check for new version"));
}

TEST_F(DefaultsTest, InvoiceCodeOptionsRoundTrip)
{
    TestDir db;
    // Product name and product code are on by default, so finding them off below shows that the
    // zeros were read.
    db.write("BNVDEF.INI", "[Default]\r\nInclude CodGest=1\r\nInclude DenProd=0\r\nCodProdusPeFact=0\r\n");
    LoadInvoiceCodeOptions(db.path());
    EXPECT_TRUE(InvoiceNameWarehouseCode);
    EXPECT_FALSE(InvoiceNameWarehouseName);
    EXPECT_FALSE(InvoiceNameProductName);
    EXPECT_FALSE(InvoiceNameProductCode);
    EXPECT_FALSE(InvoiceNameProductDescription);

    // The options are changed in the live globals because SaveInvoiceCodeOptions() takes only the
    // folder.
    InvoiceNameGroupCode = true;
    InvoiceNameGroupName = true;
    InvoiceNameProductDescription = true;
    InvoiceNameProductCode = true;
    ASSERT_TRUE(SaveInvoiceCodeOptions(db.path()));
    const TSettings saved = CurrentSettings;
    // Without this reset the comparison below would hold even if the load did nothing.
    ApplySettings(TSettings{});
    LoadInvoiceCodeOptions(db.path());
    // The whole record is compared, so this load may not disturb settings outside the invoice
    // options either.
    EXPECT_EQ(CurrentSettings, saved);
    TIniFile file(db.file("BNVDEF.INI"));
    EXPECT_EQ(file.ReadString("Default", "Include DescProd", ""), "1");
    EXPECT_EQ(file.ReadString("Default", "Include DenGr", ""), "1");
    EXPECT_EQ(file.ReadString("Default", "CodProdusPeFact", ""), "1");

    // Another database without them: the fixed defaults, nothing carried over.
    TestDir other;
    // The group code is on in memory at this point, so a load that skipped missing keys would
    // leave it on.
    LoadInvoiceCodeOptions(other.path());
    EXPECT_FALSE(InvoiceNameGroupCode);
    EXPECT_TRUE(InvoiceNameProductName);
    EXPECT_TRUE(InvoiceNameProductCode);
}

TEST_F(DefaultsTest, FirmNoIsWrittenAlone)
{
    TestDir db;
    db.write("BNVDEF.INI", "[Default]\r\nCLot=1\r\n");
    // Only one key is to be written. The load below also finds CLot=1 again, which shows that the
    // rest of the file was kept.
    ASSERT_TRUE(SaveFirmNo(db.path(), 2));
    LoadDefaults(db.path());
    EXPECT_EQ(FirmNo, 2);
    EXPECT_TRUE(LotsEnabled);
}

TEST(DefaultsRules, AccountCodesAreCheckedInTheDialogOrder)
{
    // The expected result is the position of the first bad account: 0 supplier, 1 client, 2 goods,
    // 3 expense, 4 and 5 the two VAT accounts, and -1 if there is none.
    struct Case { const char* what; std::function<void(TSettings&)> change; int first; };
    // A code has at most three parts, with up to ten characters in the first: 4011234567.01.02
    // passes and 12345678901 fails. Empty parts count, so 4426..1.2 has four, and a second part of
    // 21 characters is too long. Where two accounts are bad, the lower position is returned,
    // whichever was set first.
    const Case cases[] = {
        {"all valid", [](TSettings&) {}, -1},
        {"supplier", [](TSettings& s) { s.DefaultAccountSupplier = "401.1.1.1"; }, 0},
        {"client before goods", [](TSettings& s) { s.DefaultAccountGoods = "12345678901"; s.DefaultAccountClient = "4.1.2.3"; }, 1},
        {"goods before expense", [](TSettings& s) { s.DefaultAccountExpense = "1.2.3.4"; s.DefaultAccountGoods = "1.2.3.4"; }, 2},
        {"expense", [](TSettings& s) { s.DefaultAccountExpense = "60712345678"; }, 3},
        {"vat in", [](TSettings& s) { s.DefaultAccountVatIn = "4426..1.2"; }, 4},
        {"vat out", [](TSettings& s) { s.DefaultAccountVatOut = "4427.123456789012345678901"; }, 5},
        {"excise is not checked", [](TSettings& s) { s.DefaultAccountExcise = "1.2.3.4.5"; }, -1},
        {"deep but valid", [](TSettings& s) { s.DefaultAccountSupplier = "4011234567.01.02"; }, -1},
    };
    for (const Case& c : cases) {
        // Each row starts from the defaults, which the first row shows to be valid, so only the
        // row's own change can be reported.
        TSettings s;
        c.change(s);
        EXPECT_EQ(FirstInvalidAccount(s), c.first) << c.what;
    }
}

TEST(DefaultsRules, EpsilonAndDecimalSteps)
{
    // A step divides by ten and stops at 1e-10. The comparisons are exact, so the result must
    // equal the literal to the last bit.
    EXPECT_EQ(EpsilonDown(0.00001), 0.000001);
    EXPECT_EQ(EpsilonDown(1e-9), 1e-10);
    EXPECT_EQ(EpsilonDown(1e-10), 1e-10);
    // Five steps lead from 0.00001 to 1e-10; the other five must stay there, without rounding
    // errors adding up on the way.
    double e = 0.00001;
    for (int i = 0; i < 10; ++i)
        e = EpsilonDown(e);
    EXPECT_EQ(e, 1e-10);
    // No exponent may appear, because this text is what the label shows and the file stores.
    EXPECT_EQ(FormatEpsilon(e), "0.0000000001");

    // The caller passes the upper limit: 1 for stock and 1000 for money. A value already at its
    // limit comes back unchanged.
    EXPECT_EQ(EpsilonUp(0.1, StockEpsilonLimit), 1);
    EXPECT_EQ(EpsilonUp(1, StockEpsilonLimit), 1);
    EXPECT_EQ(EpsilonUp(100, MoneyEpsilonLimit), 1000);
    EXPECT_EQ(EpsilonUp(1000, MoneyEpsilonLimit), 1000);
    // Five steps lead from 0.01 to 1000, and the remaining five are absorbed by the limit.
    double m = 0.01;
    for (int i = 0; i < 10; ++i)
        m = EpsilonUp(m, MoneyEpsilonLimit);
    EXPECT_EQ(m, 1000);

    EXPECT_EQ(FormatEpsilon(0.00001), "0.00001");
    // The point is the default and another separator has to be asked for, so the dialog can show a
    // comma while the file keeps the point.
    EXPECT_EQ(FormatEpsilon(0.00001, ','), "0,00001");
    EXPECT_EQ(FormatEpsilon(1000), "1000");
    double v = 0;
    // A comma, a point and surrounding blanks are accepted. Two points or an empty text are
    // refused through the return value, which callers have to check.
    EXPECT_TRUE(ParseEpsilon("0,01", v));
    EXPECT_EQ(v, 0.01);
    EXPECT_TRUE(ParseEpsilon(" 0.01 ", v));
    EXPECT_FALSE(ParseEpsilon("0.0.1", v));
    EXPECT_FALSE(ParseEpsilon("", v));

    // The range is 2 to 10: a step beyond either end returns the same number, and a step inward
    // from the end works as usual.
    EXPECT_EQ(StepDecimals(2, -1), 2);
    EXPECT_EQ(StepDecimals(2, 1), 3);
    EXPECT_EQ(StepDecimals(10, 1), 10);
    EXPECT_EQ(StepDecimals(10, -1), 9);
}

TEST_F(DefaultsTest, RedenominationItemFollowsThePermisionKey)
{
    // The form exists before the settings are loaded, so the menu has to follow a later load and
    // cannot just be set once on creation.
    TMainForm form;
    TestDir db;
    db.write("BNVDEF.INI", "[Permision]\r\nConversie la RON=1\r\n");
    WorkingDir = db.path();
    LoadDefaults();
    EXPECT_FALSE(form.MainMenu().Visible("ConversielaRON1"));
    EXPECT_FALSE(form.MainMenu().Enabled("ConversielaRON1"));
    // The temporary TIniFile is gone at the end of this statement, before the next load opens the
    // same file.
    TIniFile(db.file("BNVDEF.INI")).DeleteKey("Permision", "Conversie la RON");
    LoadDefaults();
    // With the key gone the item must come back, both visible and enabled: a load has to undo what
    // the previous one hid.
    EXPECT_TRUE(form.MainMenu().Visible("ConversielaRON1"));
    EXPECT_TRUE(form.MainMenu().Enabled("ConversielaRON1"));
}
