/*
 * Moves the settings of one database between BNVDEF.INI, a TSettings object and the live
 * CurrentSettings, and holds the small rules for epsilons, decimal counts, VAT rates and account
 * codes that go with them. Loading fills a fresh TSettings through DefaultsReader, then hands it
 * to ApplySettings, which also sets the program's separators. Saving from the dialog runs the
 * other way: ApplyAndSaveSettings normalizes its copy, writes BNVDEF.INI, then the program INI,
 * and then changes the live values. The invoice name options have a load and save pair of their
 * own, which works directly on CurrentSettings. LoadDefaults resets them, so
 * LoadInvoiceCodeOptions has to come after it.
 */
#include "frame/defaults.h"

#include "controls/program_utils.h"
#include "frame/settings_state.h"
#include "platform/core/files.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"

#include <cmath>

namespace {

namespace K = DefaultsIni;

// Reads the typed values of one INI file, noting every value that is there but cannot
// be read; the variable then keeps the value it had.
class DefaultsReader {
public:
    // Both arguments are kept by reference or pointer, so they must outlive the reader. A null
    // list means that unreadable values are passed over silently, as LoadInvoiceCodeOptions does.
    DefaultsReader(const TIniFile& ini, QStringList* problems) : m_ini(ini), m_problems(problems) {}

    void text(const char* section, const char* key, QString& v) const
    {
        // The present value doubles as the default, so a missing key leaves v as it was. Any text
        // is acceptable, so nothing is reported here.
        v = m_ini.ReadString(section, key, v);
    }

    // Switches are stored as numbers: "0" is false and any other whole number is true. A word such
    // as "yes" is reported, and v stays.
    void boolean(const char* section, const char* key, bool& v) const
    {
        int i = v ? 1 : 0;
        if (integerValue(section, key, i))
            v = i != 0;
    }

    void integer(const char* section, const char* key, int& v) const { integerValue(section, key, v); }

    // A whole number kept as a double (the VAT rates).
    void wholeNumber(const char* section, const char* key, double& v) const
    {
        // The truncated rate is just the starting value, which appears in the message if the text
        // is bad; v itself changes after a successful read. "19" gives 19.0, while "19.5" is no
        // whole number, so it is reported and the old rate stays.
        int i = int(v);
        if (integerValue(section, key, i))
            v = i;
    }

    // A number written as text: "." or "," as decimal separator.
    void number(const char* section, const char* key, double& v) const
    {
        // A null string here means there is nothing to read, which is no problem to report: v
        // keeps its value.
        const QString raw = present(section, key);
        if (raw.isNull())
            return;
        // Parsed into a local, so a failed attempt cannot disturb v, which is still needed for the
        // message.
        double d;
        if (ParseEpsilon(raw, d))
            v = d;
        else
            bad(key, raw, FormatEpsilon(v, FormatSettings().DecimalSeparator));
    }

private:
    // The trimmed value, or a null string when the key is missing or empty.
    QString present(const char* section, const char* key) const
    {
        // Missing and blank values are treated alike: both give a null string, so callers need one
        // isNull test.
        if (!m_ini.ValueExists(section, key))
            return QString();
        const QString raw = m_ini.ReadString(section, key, QString()).trimmed();
        return raw.isEmpty() ? QString() : raw;
    }

    // True only when v was replaced. The text must be a whole decimal number that fits an int:
    // "12" is taken, while "12a" and "3000000000" are reported and v is left alone.
    bool integerValue(const char* section, const char* key, int& v) const
    {
        const QString raw = present(section, key);
        if (raw.isNull())
            return false;
        bool ok = false;
        const int r = raw.toInt(&ok, 10);
        if (!ok) {
            bad(key, raw, QString::number(v));
            return false;
        }
        v = r;
        return true;
    }

    void bad(const char* key, const QString& raw, const QString& kept) const
    {
        // The three-argument arg() fills all places in one pass, so a "%1" inside the file's own
        // text is shown as it stands.
        if (m_problems)
            m_problems->append(QString("\"%1\" = \"%2\" nu este o valoare corecta; se foloseste %3.")
                                   .arg(QString::fromUtf8(key), raw, kept));
    }

    const TIniFile& m_ini;
    QStringList* m_problems;
};

// A series number as written: a whole number, or the shortest decimal form with '.'.
QString NumberText(double v)
{
    // Whole numbers below 1e15 are exact in a double and are written in full, so 1234567 gives
    // "1234567" and not an exponent. Others go to the general form below, where 12.5 gives "12.5".
    // Neither form depends on the program's decimal separator.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(v, 'f', 0);
    return QString::number(v, 'g', 15);
}

// The two separators are changed together so that they can never be the same character: true gives
// 1.234,50 and false gives 1,234.50.
void SetSeparators(bool decimalComma)
{
    TFormatSettings& fs = FormatSettings();
    fs.DecimalSeparator = decimalComma ? ',' : '.';
    fs.ThousandSeparator = decimalComma ? '.' : ',';
}

void ReadProgramSwitches(TSettings& s)
{
    // Without a program INI the switches keep the values the caller put in s; the same values
    // serve as defaults for missing keys.
    if (TIniFile* ini = ExeIni()) {
        s.CheckVersionAtStart = ini->ReadBool(ProgramIni::Options, ProgramIni::CheckVersion, s.CheckVersionAtStart);
        s.DailyBackupEnabled = ini->ReadBool(ProgramIni::Options, ProgramIni::DailyBackup, s.DailyBackupEnabled);
    }
}

void ShowSaveError(const QString& fileName, const QString& reason)
{
    MessageDlg(SaveErrorText(fileName, reason), mtError, mbOK);
}

}  // namespace

const QStringList& CountyCodes()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for the
    // rest of the run.
    static const QStringList codes = [] {
        QStringList l{"AB", "AG", "AR", "B",  "BC", "BH", "BN", "BR", "BT", "BV", "BZ", "CJ", "CL", "CS",
                      "CT", "CV", "DB", "DJ", "GJ", "GL", "GR", "HD", "HR", "IF", "IL", "IS", "MH", "MM",
                      "MS", "NT", "OT", "PH", "SB", "SJ", "SM", "SV", "TL", "TM", "TR", "VL", "VN", "VS"};
        l.sort();
        return l;
    }();
    return codes;
}

QString DefaultsFileName(const QString& dir)
{
    // Readers and writers both take the path from here, so they meet in the same file however its
    // name is capitalized.
    return FindFileNoCase(IncludeTrailingPathDelimiter(dir) + K::FileName);
}

QString SaveErrorText(const QString& fileName, const QString& reason)
{
    return QString("Eroare la salvarea fisierului %1!\n<%2>").arg(fileName, reason);
}

// Lays the file over s key by key, so what s holds on entry is the fallback for nearly every key.
// The decimal separator and the sale price rule are the exceptions: they have fixed fallbacks.
void ReadDefaultsFile(const QString& dir, TSettings& s, QStringList* problems)
{
    const TIniFile ini(DefaultsFileName(dir));
    const DefaultsReader r(ini, problems);
    const char* D = K::Default;

    r.boolean(D, K::OrdersEnabled, s.OrdersEnabled);
    r.boolean(D, K::LotsEnabled, s.LotsEnabled);
    r.boolean(D, K::SerialsEnabled, s.SerialsEnabled);
    r.boolean(D, K::BarcodesEnabled, s.BarcodesEnabled);
    r.text(D, K::RefCurrency, s.RefCurrency);
    r.text(D, K::AccountSupplier, s.DefaultAccountSupplier);
    r.text(D, K::AccountClient, s.DefaultAccountClient);
    r.text(D, K::AccountExpense, s.DefaultAccountExpense);
    r.text(D, K::AccountGoods, s.DefaultAccountGoods);
    r.text(D, K::AccountVatIn, s.DefaultAccountVatIn);
    r.text(D, K::AccountVatOut, s.DefaultAccountVatOut);
    r.wholeNumber(D, K::DefaultVatRate, s.DefaultVatRate);
    r.wholeNumber(D, K::VatRateZero, s.VatRateZero);
    r.wholeNumber(D, K::VatRateReduced, s.VatRateReduced);
    r.wholeNumber(D, K::VatRateStandard, s.VatRateStandard);
    r.text(D, K::AccountExcise, s.DefaultAccountExcise);
    r.text(D, K::AccountMarkup, s.DefaultAccountMarkup);
    r.text(D, K::AccountIncome, s.DefaultAccountIncome);
    r.boolean(D, K::RoundToUnits, s.RoundToUnits);
    r.boolean(D, K::VatOnlyOnInvoices, s.VatOnlyOnInvoices);
    r.text(D, K::PurchaseJournalTypes, s.PurchaseJournalTypes);
    r.text(D, K::SalesJournalTypes, s.SalesJournalTypes);
    // A missing key means "Period" whatever s held before. The comparison is exact, so a
    // differently capitalized "coma" also gives the period.
    s.DecimalComma = ini.ReadString(D, K::DecimalSeparator, "Period") == "Coma";
    r.boolean(D, K::InvoiceNameProductCode, s.InvoiceNameProductCode);
    // Case does not matter here, and a missing key counts as "Fetch", which gives false. "Calc",
    // the word WriteDefaultsFile uses, gives true.
    s.SalePriceFromMarkup = ini.ReadString(D, K::SellPrice, "Fetch").toUpper() != "FETCH";
    r.boolean(D, K::PrePrintedForms, s.PrePrintedForms);
    r.text(D, K::County, s.CountyInitials);

    const char* S = K::Series;
    r.text(S, K::InvoiceSeries, s.InvoiceSeries);
    r.number(S, K::InvoiceFirstNumber, s.InvoiceFirstNumber);
    r.number(S, K::InvoiceLastNumber, s.InvoiceLastNumber);
    r.text(S, K::FiscalReceiptSeries, s.FiscalReceiptSeries);
    r.number(S, K::FiscalReceiptFirstNumber, s.FiscalReceiptFirstNumber);
    r.number(S, K::FiscalReceiptLastNumber, s.FiscalReceiptLastNumber);
    r.text(S, K::DispatchNoteSeries, s.DispatchNoteSeries);
    r.number(S, K::DispatchNoteFirstNumber, s.DispatchNoteFirstNumber);
    r.number(S, K::DispatchNoteLastNumber, s.DispatchNoteLastNumber);
    r.number(S, K::ReceiptFirstNumber, s.ReceiptFirstNumber);

    r.integer(D, K::CurrencyDecimals, s.CurrencyDecimals);
    r.integer(D, K::LeiDecimals, s.LeiDecimals);
    r.number(D, K::StockEpsilon, s.StockEpsilon);
    r.number(D, K::MoneyEpsilon, s.MoneyEpsilon);
    r.integer(D, K::FirmNo, s.FirmNo);
    r.integer(D, K::ExportCodePage, s.ExportCodePage);
    r.boolean(D, K::WarnSaleBelowCost, s.WarnSaleBelowCost);
    r.boolean(D, K::DiscountFromGrid, s.DiscountFromGrid);

    // Read here but not among the keys WriteDefaultsFile writes, so saving the settings does not
    // touch this flag.
    s.ConversionPermission = ini.ReadString(K::Permision, K::ConversionToRon, s.ConversionPermission);
}

void LoadDefaults(const QString& dir)
{
    // A fresh object, so a key missing from this database's file gets the built-in default and not
    // the value of the database open before.
    TSettings s;
    // The program INI switches belong to the workstation, not to the database.
    s.CheckVersionAtStart = CurrentSettings.CheckVersionAtStart;
    s.DailyBackupEnabled = CurrentSettings.DailyBackupEnabled;
    // Replaces the two values just copied when there is a program INI; otherwise the copies stand.
    ReadProgramSwitches(s);
    QStringList problems;
    ReadDefaultsFile(dir, s, &problems);
    // Applied even when some values were unreadable, since those already hold their defaults. The
    // warning comes afterwards, once for the whole list.
    ApplySettings(s);
    if (!problems.isEmpty())
        MessageDlg(QString("Unele valori din %1 nu pot fi citite:\n%2")
                       .arg(DefaultsFileName(dir), problems.join('\n')),
                   mtWarning, mbOK);
}

namespace {
std::function<void(const TSettings&)>& defaultsLoadedObserver()
{
    // Created on first use, so it exists whether the setter or LoadDefaults comes first.
    static std::function<void(const TSettings&)> observer;
    return observer;
}
}  // namespace

void SetDefaultsLoadedObserver(std::function<void(const TSettings&)> observer)
{
    defaultsLoadedObserver() = std::move(observer);
}

// This form alone notifies the observer; LoadDefaults(dir) changes the live settings without
// telling it. The call comes after loading, so the observer sees the new values.
void LoadDefaults()
{
    LoadDefaults(WorkingDir);
    if (const auto& observer = defaultsLoadedObserver())
        observer(CurrentSettings);
}

namespace {
// BNVDEF.INI [Default] and [Series] in one write; false (with a message) on failure.
bool WriteDefaultsFile(const QString& dir, const TSettings& s)
{
    TIniFile ini(DefaultsFileName(dir));
    const char* D = K::Default;
    // The "1" and "0" written here are the form DefaultsReader::boolean understands.
    auto b = [](bool v) { return QString(v ? "1" : "0"); };
    // Rounded before the cast because int() cuts off: 18.9999 has to become "19", not "18". The
    // reader accepts whole numbers only, so no decimals may be written.
    auto rate = [](double v) { return QString::number(int(RoundDecimals(v, 0))); };

    // The keys up to EndUpdate go out as one write. InvoiceNameProductCode, FirmNo, ExportCodePage
    // and the conversion flag are read by ReadDefaultsFile but not written here; the first two
    // have their own save functions.
    ini.BeginUpdate();
    ini.WriteString(D, K::OrdersEnabled, b(s.OrdersEnabled));
    ini.WriteString(D, K::LotsEnabled, b(s.LotsEnabled));
    ini.WriteString(D, K::SerialsEnabled, b(s.SerialsEnabled));
    ini.WriteString(D, K::BarcodesEnabled, b(s.BarcodesEnabled));
    ini.WriteString(D, K::RefCurrency, s.RefCurrency);
    ini.WriteString(D, K::AccountSupplier, s.DefaultAccountSupplier);
    ini.WriteString(D, K::AccountClient, s.DefaultAccountClient);
    ini.WriteString(D, K::AccountExpense, s.DefaultAccountExpense);
    ini.WriteString(D, K::AccountGoods, s.DefaultAccountGoods);
    ini.WriteString(D, K::AccountVatIn, s.DefaultAccountVatIn);
    ini.WriteString(D, K::AccountVatOut, s.DefaultAccountVatOut);
    ini.WriteString(D, K::DefaultVatRate, rate(s.DefaultVatRate));
    ini.WriteString(D, K::VatRateZero, rate(s.VatRateZero));
    ini.WriteString(D, K::VatRateReduced, rate(s.VatRateReduced));
    ini.WriteString(D, K::VatRateStandard, rate(s.VatRateStandard));
    ini.WriteString(D, K::AccountExcise, s.DefaultAccountExcise);
    ini.WriteString(D, K::AccountMarkup, s.DefaultAccountMarkup);
    ini.WriteString(D, K::AccountIncome, s.DefaultAccountIncome);
    ini.WriteString(D, K::RoundToUnits, b(s.RoundToUnits));
    ini.WriteString(D, K::VatOnlyOnInvoices, b(s.VatOnlyOnInvoices));
    ini.WriteString(D, K::PurchaseJournalTypes, s.PurchaseJournalTypes);
    ini.WriteString(D, K::SalesJournalTypes, s.SalesJournalTypes);
    // These words must match what ReadDefaultsFile compares with, including the capital letter of
    // "Coma".
    ini.WriteString(D, K::DecimalSeparator, s.DecimalComma ? "Coma" : "Period");
    ini.WriteString(D, K::SellPrice, s.SalePriceFromMarkup ? "Calc" : "Fetch");
    ini.WriteString(D, K::PrePrintedForms, b(s.PrePrintedForms));
    ini.WriteString(D, K::County, s.CountyInitials);

    const char* S = K::Series;
    ini.WriteString(S, K::InvoiceSeries, s.InvoiceSeries);
    ini.WriteString(S, K::InvoiceFirstNumber, NumberText(s.InvoiceFirstNumber));
    ini.WriteString(S, K::InvoiceLastNumber, NumberText(s.InvoiceLastNumber));
    ini.WriteString(S, K::FiscalReceiptSeries, s.FiscalReceiptSeries);
    ini.WriteString(S, K::FiscalReceiptFirstNumber, NumberText(s.FiscalReceiptFirstNumber));
    ini.WriteString(S, K::FiscalReceiptLastNumber, NumberText(s.FiscalReceiptLastNumber));
    ini.WriteString(S, K::DispatchNoteSeries, s.DispatchNoteSeries);
    ini.WriteString(S, K::DispatchNoteFirstNumber, NumberText(s.DispatchNoteFirstNumber));
    ini.WriteString(S, K::DispatchNoteLastNumber, NumberText(s.DispatchNoteLastNumber));
    ini.WriteString(S, K::ReceiptFirstNumber, NumberText(s.ReceiptFirstNumber));

    ini.WriteString(D, K::CurrencyDecimals, QString::number(s.CurrencyDecimals));
    ini.WriteString(D, K::LeiDecimals, QString::number(s.LeiDecimals));
    // Written with '.' whatever separator the program shows, and without an exponent: 0.00001
    // gives "0.00001".
    ini.WriteString(D, K::StockEpsilon, FormatEpsilon(s.StockEpsilon));
    ini.WriteString(D, K::MoneyEpsilon, FormatEpsilon(s.MoneyEpsilon));
    ini.WriteString(D, K::WarnSaleBelowCost, b(s.WarnSaleBelowCost));
    ini.WriteString(D, K::DiscountFromGrid, b(s.DiscountFromGrid));
    // The INI object is local and is dropped on failure, so it needs no Reload, unlike the shared
    // one in WriteProgramSwitches.
    if (!ini.EndUpdate()) {
        ShowSaveError(ini.FileName(), ini.LastError());
        return false;
    }
    return true;
}

// The two switches of the program INI; false (with a message) on failure, and the INI
// object then holds again what its file holds.
bool WriteProgramSwitches(const TSettings& s)
{
    // Having no program INI counts as success, since there is nothing to write.
    if (TIniFile* exe = ExeIni()) {
        exe->BeginUpdate();
        exe->WriteBool(ProgramIni::Options, ProgramIni::CheckVersion, s.CheckVersionAtStart);
        exe->WriteBool(ProgramIni::Options, ProgramIni::DailyBackup, s.DailyBackupEnabled);
        if (!exe->EndUpdate()) {
            // Copied before Reload, so the message gives the reason the write failed.
            const QString error = exe->LastError();
            exe->Reload();  // the object keeps what the file holds
            ShowSaveError(exe->FileName(), error);
            return false;
        }
    }
    return true;
}
}  // namespace

bool SaveDefaults(const QString& dir, const TSettings& s)
{
    // The order matters: if BNVDEF.INI fails, the program INI is not touched. If the second write
    // fails, the first one stays on disk although the answer is false.
    return WriteDefaultsFile(dir, s) && WriteProgramSwitches(s);
}

bool SaveDefaults()
{
    return SaveDefaults(WorkingDir, CurrentSettings);
}

void ApplySettings(const TSettings& s)
{
    // Assigns into the existing object, so the named references such as LotsEnabled stay bound and
    // see the new values at once.
    CurrentSettings = s;
    SetSeparators(s.DecimalComma);
}

TSettings CaptureSettings()
{
    TSettings s = CurrentSettings;
    // The separator in use decides, not the stored switch: ',' gives true and any other character
    // gives false.
    s.DecimalComma = FormatSettings().DecimalSeparator == ',';
    return s;
}

void NormalizeVatRates(TSettings& s)
{
    // The rates are changed in place through pointers: 18.6 becomes 19 and -5 becomes 0.
    for (double* v : {&s.DefaultVatRate, &s.VatRateZero, &s.VatRateReduced, &s.VatRateStandard})
        *v = *v < 0 ? 0 : RoundDecimals(*v, 0);
}

// Takes the settings by value, so the rounding below does not reach the caller's object.
bool ApplyAndSaveSettings(const QString& dir, TSettings edited)
{
    NormalizeVatRates(edited);
    // FormatEpsilon writes 11 decimals, so rounding to the same precision keeps the live epsilon
    // equal to what a later load would read.
    edited.StockEpsilon = RoundDecimals(edited.StockEpsilon, 11);
    edited.MoneyEpsilon = RoundDecimals(edited.MoneyEpsilon, 11);
    // The live values follow exactly what reached the files.
    if (!WriteDefaultsFile(dir, edited))
        return false;
    // By now BNVDEF.INI holds the new values, so they become live even though the answer is false.
    // The two switches did not reach their file and go back to their live values. Those must be
    // fetched before ApplySettings overwrites them.
    if (!WriteProgramSwitches(edited)) {
        const TSettings live = CaptureSettings();
        edited.CheckVersionAtStart = live.CheckVersionAtStart;
        edited.DailyBackupEnabled = live.DailyBackupEnabled;
        ApplySettings(edited);
        return false;
    }
    ApplySettings(edited);
    return true;
}

int FirstInvalidAccount(const TSettings& s)
{
    // The position in this array is the answer, so changing the order changes what callers get.
    // With a good supplier and a bad client code the result is 1, and later codes are not looked
    // at. The loop bound must match the array's length.
    const QString* order[] = {&s.DefaultAccountSupplier, &s.DefaultAccountClient, &s.DefaultAccountGoods,
                              &s.DefaultAccountExpense,  &s.DefaultAccountVatIn,  &s.DefaultAccountVatOut};
    for (int i = 0; i < 6; ++i)
        if (!IsValidDottedCode(*order[i]))
            return i;
    return -1;
}

double EpsilonDown(double value)
{
    // A step from 0.00001 gives 0.000001, while 1e-10 and anything lower, 0 included, stays. Since
    // only values above 1e-10 are divided, the result never rounds away to 0.
    return value > 1e-10 ? RoundDecimals(value / 10, 11) : value;
}

double EpsilonUp(double value, double limit)
{
    // The limit is tested before multiplying. With limit 1, 0.1 becomes 1 and then stays, while
    // 0.5 becomes 5. A value of 0 stays 0 however often it is stepped.
    return value < limit ? RoundDecimals(value * 10, 11) : value;
}

QString FormatEpsilon(double value, QChar decimalSeparator)
{
    // Fixed notation always has a '.' here, which stops the trimming below: 10 is
    // "10.00000000000", then "10.", then "10", and never "1". In the same way 0.01 ends as "0.01".
    QString t = QString::number(RoundDecimals(value, 11), 'f', 11);
    while (t.endsWith('0'))
        t.chop(1);
    if (t.endsWith('.'))
        t.chop(1);
    // A negative zero would otherwise be shown with its sign.
    if (t == "-0")
        t = "0";
    // Done last, because the trimming above looks for '.'.
    if (decimalSeparator != '.')
        t.replace('.', decimalSeparator);
    return t;
}

bool ParseEpsilon(const QString& text, double& value)
{
    // The '.' form is tried first, then the ',' form, so "0.01" and "0,01" are both read whatever
    // separator the program uses.
    return TryStrToFloat(text, value, '.') || TryStrToFloat(text, value, ',');
}

int StepDecimals(int value, int delta)
{
    // A step that would leave 2..10 is refused, not clamped: 2 with -1 stays 2, and 5 with +1
    // gives 6.
    const int next = value + delta;
    return next < 2 || next > 10 ? value : next;
}

void LoadInvoiceCodeOptions(const QString& dir)
{
    const TIniFile ini(DefaultsFileName(dir));
    const DefaultsReader r(ini, nullptr);
    const char* D = K::Default;
    // The options are first set back to the built-in defaults, because the reader leaves a value
    // alone when its key is missing. Without this, choices from the database open before would
    // remain.
    const TSettings defaults;
    TSettings& s = CurrentSettings;
    s.InvoiceNameWarehouseCode = defaults.InvoiceNameWarehouseCode;
    s.InvoiceNameWarehouseName = defaults.InvoiceNameWarehouseName;
    s.InvoiceNameGroupCode = defaults.InvoiceNameGroupCode;
    s.InvoiceNameGroupName = defaults.InvoiceNameGroupName;
    s.InvoiceNameProductName = defaults.InvoiceNameProductName;
    s.InvoiceNameProductDescription = defaults.InvoiceNameProductDescription;
    s.InvoiceNameProductCode = defaults.InvoiceNameProductCode;
    r.boolean(D, K::InvoiceNameWarehouseCode, s.InvoiceNameWarehouseCode);
    r.boolean(D, K::InvoiceNameWarehouseName, s.InvoiceNameWarehouseName);
    r.boolean(D, K::InvoiceNameGroupCode, s.InvoiceNameGroupCode);
    r.boolean(D, K::InvoiceNameGroupName, s.InvoiceNameGroupName);
    r.boolean(D, K::InvoiceNameProductName, s.InvoiceNameProductName);
    r.boolean(D, K::InvoiceNameProductDescription, s.InvoiceNameProductDescription);
    r.boolean(D, K::InvoiceNameProductCode, s.InvoiceNameProductCode);
}

void LoadInvoiceCodeOptions()
{
    LoadInvoiceCodeOptions(WorkingDir);
}

bool SaveInvoiceCodeOptions(const QString& dir)
{
    TIniFile ini(DefaultsFileName(dir));
    // The live values are what gets written, so the caller must set them first. A failed write
    // does not undo them.
    const TSettings& s = CurrentSettings;
    const char* D = K::Default;
    ini.BeginUpdate();
    ini.WriteBool(D, K::InvoiceNameWarehouseCode, s.InvoiceNameWarehouseCode);
    ini.WriteBool(D, K::InvoiceNameWarehouseName, s.InvoiceNameWarehouseName);
    ini.WriteBool(D, K::InvoiceNameGroupCode, s.InvoiceNameGroupCode);
    ini.WriteBool(D, K::InvoiceNameGroupName, s.InvoiceNameGroupName);
    ini.WriteBool(D, K::InvoiceNameProductName, s.InvoiceNameProductName);
    ini.WriteBool(D, K::InvoiceNameProductDescription, s.InvoiceNameProductDescription);
    ini.WriteBool(D, K::InvoiceNameProductCode, s.InvoiceNameProductCode);
    if (!ini.EndUpdate()) {
        ShowSaveError(ini.FileName(), ini.LastError());
        return false;
    }
    return true;
}

bool SaveInvoiceCodeOptions()
{
    return SaveInvoiceCodeOptions(WorkingDir);
}

// Writes the file and leaves the live FirmNo as it is; a caller that wants both has to set that
// too.
bool SaveFirmNo(const QString& dir, int firmNo)
{
    TIniFile ini(DefaultsFileName(dir));
    // A single key needs no BeginUpdate and EndUpdate pair; the call itself answers whether the
    // write worked.
    if (!ini.WriteInteger(K::Default, K::FirmNo, firmNo)) {
        ShowSaveError(ini.FileName(), ini.LastError());
        return false;
    }
    return true;
}
