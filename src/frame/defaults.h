#pragma once
// The settings of the open database, kept in BNVDEF.INI of the working folder, and the
// two switches of the program INI file that the settings dialog edits.
//
// Every setting lives in one TSettings object (`CurrentSettings`); each one is also
// reachable under its own name (`LotsEnabled`, `StockEpsilon`, ...), a reference into
// that object, so the rest of the program reads plain variables while the settings
// dialog works on a copy and applies it in one step.

#include <QString>
#include <functional>
#include <QStringList>

// ---- Sections and keys of BNVDEF.INI -------------------------------------------------
namespace DefaultsIni {
inline constexpr const char* FileName = "BNVDEF.INI";
inline constexpr const char* Default = "Default";
inline constexpr const char* Series = "Series";
inline constexpr const char* Permision = "Permision";   // spelled so in every existing file
inline constexpr const char* Archive = "Archive";

inline constexpr const char* OrdersEnabled = "CCom";
inline constexpr const char* LotsEnabled = "CLot";
inline constexpr const char* SerialsEnabled = "CSerii";
inline constexpr const char* BarcodesEnabled = "CodBare";
inline constexpr const char* RefCurrency = "CVal";
inline constexpr const char* AccountSupplier = "CFurn";
inline constexpr const char* AccountClient = "CCln";
inline constexpr const char* AccountExpense = "CCh";
inline constexpr const char* AccountGoods = "CMf";
inline constexpr const char* AccountVatIn = "CTVA_I";
inline constexpr const char* AccountVatOut = "CTVA_E";
inline constexpr const char* DefaultVatRate = "CfTVA";
inline constexpr const char* VatRateZero = "TVAZero";
inline constexpr const char* VatRateReduced = "TVAMed";
inline constexpr const char* VatRateStandard = "TVAStd";
inline constexpr const char* AccountExcise = "CAcc";
inline constexpr const char* AccountMarkup = "CAd";
inline constexpr const char* AccountIncome = "CVen";
inline constexpr const char* RoundToUnits = "Round TVA";
inline constexpr const char* VatOnlyOnInvoices = "Calc TVA";
inline constexpr const char* PurchaseJournalTypes = "Include Jurnal Cump";
inline constexpr const char* SalesJournalTypes = "Include Jurnal Vanz";
inline constexpr const char* DecimalSeparator = "Decimal separator";
inline constexpr const char* InvoiceNameProductCode = "CodProdusPeFact";
inline constexpr const char* SellPrice = "SellPrice";
inline constexpr const char* PrePrintedForms = "PreprintedInvoice";
inline constexpr const char* County = "County";
inline constexpr const char* ExportCodePage = "Cod pagina export";
inline constexpr const char* CurrencyDecimals = "Nr zecimale valuta";
inline constexpr const char* LeiDecimals = "Nr zecimale lei";
inline constexpr const char* StockEpsilon = "Epsilon";
inline constexpr const char* MoneyEpsilon = "Epsilon1";
inline constexpr const char* FirmNo = "FirmNo";
inline constexpr const char* WarnSaleBelowCost = "Atention";
inline constexpr const char* DiscountFromGrid = "GrilaCalculDisc";
inline constexpr const char* InvoiceNameWarehouseCode = "Include CodGest";
inline constexpr const char* InvoiceNameWarehouseName = "Include DenGest";
inline constexpr const char* InvoiceNameGroupCode = "Include CodGr";
inline constexpr const char* InvoiceNameGroupName = "Include DenGr";
inline constexpr const char* InvoiceNameProductName = "Include DenProd";
inline constexpr const char* InvoiceNameProductDescription = "Include DescProd";
inline constexpr const char* NprWithoutSalePrice = "NPR fara pret vanzare";  // the print dialog

inline constexpr const char* InvoiceSeries = "SerFact";
inline constexpr const char* InvoiceFirstNumber = "FactN1";
inline constexpr const char* InvoiceLastNumber = "FactN2";
inline constexpr const char* FiscalReceiptSeries = "SerCF";
inline constexpr const char* FiscalReceiptFirstNumber = "CFN1";
inline constexpr const char* FiscalReceiptLastNumber = "CFN2";
inline constexpr const char* DispatchNoteSeries = "SerAE";
inline constexpr const char* DispatchNoteFirstNumber = "AEN1";
inline constexpr const char* DispatchNoteLastNumber = "AEN2";
inline constexpr const char* ReceiptFirstNumber = "ChN1";

inline constexpr const char* ConversionToRon = "Conversie la RON";  // [Permision]
inline constexpr const char* ArchiveFile = "File";                  // [Archive]
inline constexpr const char* ArchiveFileDefault = "A:\\STOCDATA";
}  // namespace DefaultsIni

// ---- Sections and keys of the program INI file (ExeIni) ------------------------------
namespace ProgramIni {
inline constexpr const char* Options = "Options";
inline constexpr const char* Refresh = "Refresh";                       // integer seconds, 30
inline constexpr int RefreshDefault = 30;
inline constexpr const char* CheckVersion = "Check for new version";    // Boolean, True
inline constexpr const char* DailyBackup = "Backup BD zilnic";          // Boolean, True
inline constexpr const char* Toolbar = "Toolbar";                       // written at close, level 0
inline constexpr const char* German = "Germana";                        // written at close, level 0
inline constexpr const char* ImageBackground = "ImageBackground";       // file path, empty
inline constexpr const char* ImageHeader = "ImageHeader";               // file path, empty
inline constexpr const char* UpdateServer = "UpdateServer";             // the maker's web server
inline constexpr const char* Default = "Default";
inline constexpr const char* StartDate = "StartDate";                   // payment windows
inline constexpr const char* ViewEquivInvoices = "ViewEquivInvoices";   // supplier payables
inline constexpr const char* XZip = "XZip";
inline constexpr const char* XZipType = "XZipType";
inline constexpr const char* ZipCommandLine = "ZipCommandLine";
inline constexpr const char* UnzipCommandLine = "UnzipCommandLine";
inline constexpr const char* Multivolum = "Multivolum";
inline constexpr const char* PrinterSettings = "PrinterSettings";
}  // namespace ProgramIni

// The two-letter county codes of the county combo, sorted.
const QStringList& CountyCodes();

struct TSettings {
    // [Default]
    bool OrdersEnabled = false;
    bool LotsEnabled = false;
    bool SerialsEnabled = false;
    bool BarcodesEnabled = false;
    QString RefCurrency = "USD";
    QString DefaultAccountSupplier = "401";
    QString DefaultAccountClient = "411";
    QString DefaultAccountExpense = "607";
    QString DefaultAccountGoods = "371";
    QString DefaultAccountVatIn = "4426";
    QString DefaultAccountVatOut = "4427";
    double DefaultVatRate = 19;
    double VatRateZero = 0;
    double VatRateReduced = 11;
    double VatRateStandard = 19;
    QString DefaultAccountExcise = "446";
    QString DefaultAccountMarkup = "378";
    QString DefaultAccountIncome = "707";
    bool RoundToUnits = true;
    bool VatOnlyOnInvoices = false;
    QString PurchaseJournalTypes = "AE;FCT";
    QString SalesJournalTypes = "AE;FCT";
    // "Decimal separator": "Coma" gives decimal ',' and thousands '.'; otherwise the
    // reverse. The program-wide formats follow it (ApplySettings, LoadDefaults).
    bool DecimalComma = false;
    bool InvoiceNameProductCode = true;
    bool SalePriceFromMarkup = false;   // "SellPrice": "Fetch" = false, anything else = true
    bool PrePrintedForms = false;
    QString CountyInitials = "AB";
    int CurrencyDecimals = 2;           // 2..10
    int LeiDecimals = 2;                // 2..10
    double StockEpsilon = 0.00001;
    double MoneyEpsilon = 0.01;
    int ExportCodePage = 1250;          // code page of the texts of exported dBASE files
    int FirmNo = 0;                     // `Cod` of the own firm's record in `Firmdata`
    bool WarnSaleBelowCost = false;
    bool DiscountFromGrid = false;
    // Print options of the invoice line name ([Default], read and written apart).
    bool InvoiceNameWarehouseCode = false;
    bool InvoiceNameWarehouseName = false;
    bool InvoiceNameGroupCode = false;
    bool InvoiceNameGroupName = false;
    bool InvoiceNameProductName = true;
    bool InvoiceNameProductDescription = false;

    // [Series]
    QString InvoiceSeries;
    double InvoiceFirstNumber = 0;
    double InvoiceLastNumber = 0;
    QString FiscalReceiptSeries;
    double FiscalReceiptFirstNumber = 0;
    double FiscalReceiptLastNumber = 0;
    QString DispatchNoteSeries;
    double DispatchNoteFirstNumber = 0;
    double DispatchNoteLastNumber = 0;
    double ReceiptFirstNumber = 0;

    // [Permision] "Conversie la RON": "1" once the lei amounts were redenominated.
    QString ConversionPermission;
    bool RonConversionDone() const { return ConversionPermission == "1"; }

    // Program INI [Options], not tied to a database.
    bool CheckVersionAtStart = true;
    bool DailyBackupEnabled = true;

    bool operator==(const TSettings&) const = default;
};

// The live settings every window reads.
inline TSettings CurrentSettings;

inline bool& OrdersEnabled = CurrentSettings.OrdersEnabled;
inline bool& LotsEnabled = CurrentSettings.LotsEnabled;
inline bool& SerialsEnabled = CurrentSettings.SerialsEnabled;
inline bool& BarcodesEnabled = CurrentSettings.BarcodesEnabled;
inline QString& RefCurrency = CurrentSettings.RefCurrency;
inline QString& DefaultAccountSupplier = CurrentSettings.DefaultAccountSupplier;
inline QString& DefaultAccountClient = CurrentSettings.DefaultAccountClient;
inline QString& DefaultAccountExpense = CurrentSettings.DefaultAccountExpense;
inline QString& DefaultAccountGoods = CurrentSettings.DefaultAccountGoods;
inline QString& DefaultAccountVatIn = CurrentSettings.DefaultAccountVatIn;
inline QString& DefaultAccountVatOut = CurrentSettings.DefaultAccountVatOut;
inline double& DefaultVatRate = CurrentSettings.DefaultVatRate;
inline double& VatRateZero = CurrentSettings.VatRateZero;
inline double& VatRateReduced = CurrentSettings.VatRateReduced;
inline double& VatRateStandard = CurrentSettings.VatRateStandard;
inline QString& DefaultAccountExcise = CurrentSettings.DefaultAccountExcise;
inline QString& DefaultAccountMarkup = CurrentSettings.DefaultAccountMarkup;
inline QString& DefaultAccountIncome = CurrentSettings.DefaultAccountIncome;
inline bool& RoundToUnits = CurrentSettings.RoundToUnits;
inline bool& VatOnlyOnInvoices = CurrentSettings.VatOnlyOnInvoices;
inline QString& PurchaseJournalTypes = CurrentSettings.PurchaseJournalTypes;
inline QString& SalesJournalTypes = CurrentSettings.SalesJournalTypes;
inline bool& InvoiceNameProductCode = CurrentSettings.InvoiceNameProductCode;
inline bool& SalePriceFromMarkup = CurrentSettings.SalePriceFromMarkup;
inline bool& PrePrintedForms = CurrentSettings.PrePrintedForms;
inline QString& CountyInitials = CurrentSettings.CountyInitials;
inline int& CurrencyDecimals = CurrentSettings.CurrencyDecimals;
inline int& LeiDecimals = CurrentSettings.LeiDecimals;
inline double& StockEpsilon = CurrentSettings.StockEpsilon;
inline double& MoneyEpsilon = CurrentSettings.MoneyEpsilon;
inline int& FirmNo = CurrentSettings.FirmNo;
inline bool& WarnSaleBelowCost = CurrentSettings.WarnSaleBelowCost;
inline bool& DiscountFromGrid = CurrentSettings.DiscountFromGrid;
inline bool& InvoiceNameWarehouseCode = CurrentSettings.InvoiceNameWarehouseCode;
inline bool& InvoiceNameWarehouseName = CurrentSettings.InvoiceNameWarehouseName;
inline bool& InvoiceNameGroupCode = CurrentSettings.InvoiceNameGroupCode;
inline bool& InvoiceNameGroupName = CurrentSettings.InvoiceNameGroupName;
inline bool& InvoiceNameProductName = CurrentSettings.InvoiceNameProductName;
inline bool& InvoiceNameProductDescription = CurrentSettings.InvoiceNameProductDescription;
inline QString& InvoiceSeries = CurrentSettings.InvoiceSeries;
inline double& InvoiceFirstNumber = CurrentSettings.InvoiceFirstNumber;
inline double& InvoiceLastNumber = CurrentSettings.InvoiceLastNumber;
inline QString& FiscalReceiptSeries = CurrentSettings.FiscalReceiptSeries;
inline double& FiscalReceiptFirstNumber = CurrentSettings.FiscalReceiptFirstNumber;
inline double& FiscalReceiptLastNumber = CurrentSettings.FiscalReceiptLastNumber;
inline QString& DispatchNoteSeries = CurrentSettings.DispatchNoteSeries;
inline double& DispatchNoteFirstNumber = CurrentSettings.DispatchNoteFirstNumber;
inline double& DispatchNoteLastNumber = CurrentSettings.DispatchNoteLastNumber;
inline double& ReceiptFirstNumber = CurrentSettings.ReceiptFirstNumber;
inline QString& ConversionPermission = CurrentSettings.ConversionPermission;
inline bool& CheckVersionAtStart = CurrentSettings.CheckVersionAtStart;
inline bool& DailyBackupEnabled = CurrentSettings.DailyBackupEnabled;

// The path of BNVDEF.INI in a database folder (found without regard to letter case).
QString DefaultsFileName(const QString& dir);

// Reads BNVDEF.INI of `dir` over `into`. A value that cannot be read keeps the value
// `into` had and is described in `problems` (one line each). A missing file reads nothing.
void ReadDefaultsFile(const QString& dir, TSettings& into, QStringList* problems = nullptr);

// Loads the settings of the database in `dir`: starts from the defaults (nothing of the
// previous database stays), reads BNVDEF.INI over them, sets the program's separators and
// keeps the program INI switches. A value that cannot be read falls back to its default
// and one warning lists them.
void LoadDefaults(const QString& dir);
// The same for WorkingDir; then tells the observer (the main window, which follows the
// settings with its menu).
void LoadDefaults();
// The one observer of LoadDefaults(); an empty function removes it.
void SetDefaultsLoadedObserver(std::function<void(const TSettings&)> observer);

// Writes `s` to BNVDEF.INI of `dir` ([Default] and [Series], one write), then the two
// switches to the program INI (one write). A file that cannot be written keeps its old
// content; the error naming it is shown and the answer is false.
bool SaveDefaults(const QString& dir, const TSettings& s);
// The live settings into WorkingDir.
bool SaveDefaults();

// Makes `s` the live settings and sets the program's separators from it.
void ApplySettings(const TSettings& s);
// The live settings with the decimal switch taken from the program's current separator.
TSettings CaptureSettings();
// Saves `edited` and, only when that worked, makes it the live settings; VAT rates are
// rounded to whole numbers (a negative one becomes 0) first, so memory and file agree.
bool ApplyAndSaveSettings(const QString& dir, TSettings edited);
// The VAT rates as they are kept: whole numbers, never negative.
void NormalizeVatRates(TSettings& s);

inline constexpr const char* InvalidAccountMessage = "Specificati contul in format (9)999.(9)99.(9)99 !";
// The six checked account codes are, in the order they are checked: supplier, client,
// goods, expense, input VAT, output VAT. Answers the position of the first that is not a
// valid dotted code, -1 when all are valid; the other three accounts are not checked.
int FirstInvalidAccount(const TSettings& s);

// Stock and money epsilon steps: down divides by 10 while above 1e-10; up multiplies
// by 10 while below the limit (1 for the stock epsilon, 1000 for money). Results are
// kept to 11 decimals, as they are shown and written.
double EpsilonDown(double value);
double EpsilonUp(double value, double limit);
inline constexpr double StockEpsilonLimit = 1;
inline constexpr double MoneyEpsilonLimit = 1000;
// An epsilon as written and shown: "0.###########" with the given decimal separator.
QString FormatEpsilon(double value, QChar decimalSeparator = '.');
// Reads an epsilon written with either decimal separator.
bool ParseEpsilon(const QString& text, double& value);
// Decimal counts: one step within 2..10; at a limit the value stays.
int StepDecimals(int value, int delta);

// The seven print options of the invoice line name ("CodProdusPeFact" among them).
void LoadInvoiceCodeOptions(const QString& dir);
void LoadInvoiceCodeOptions();
// Writes them; on failure shows an error naming the file and answers false.
bool SaveInvoiceCodeOptions(const QString& dir);
bool SaveInvoiceCodeOptions();

// Writes [Default] "FirmNo"; on failure shows an error and answers false.
bool SaveFirmNo(const QString& dir, int firmNo);

// The text of a failed save: "Eroare la salvarea fisierului <name>!" and the reason.
QString SaveErrorText(const QString& fileName, const QString& reason);
