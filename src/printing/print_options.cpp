/*
 * Turns the choices for printing one issue document into a bit mask and a few switches, and keeps
 * the lasting ones in files of the working directory. The box rules work on plain fields and need
 * no window: Open sets them from a preset, Click changes them, and Mask and Switches read the
 * answer. Load fills the texts and options that Accept later writes back. The naming options pass
 * through the shared CurrentSettings, so Accept also changes state outside the object.
 */
#include "printing/print_options.h"

#include "documents/doc_policy.h"
#include "frame/defaults.h"
#include "platform/core/files.h"
#include "platform/core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

int PresetPrintMask(const QString& tip, std::optional<double> paid)
{
    // A missing payment counts as 0, and an amount of either sign brings the receipt: none or 0
    // gives mask 1, while 150 or -150 gives 2.
    if (tip == DocType::Invoice) return paid.value_or(0) == 0 ? PrintMask::Invoice : PrintMask::InvoiceWithReceipt;
    if (tip == DocType::Receipt) return PrintMask::Receipt;
    if (tip == QLatin1String("AE")) return PrintMask::DispatchNote;
    if (tip == QLatin1String("BMC")) return PrintMask::Voucher;
    return 0;
}

const char* const TPrintOptionsLogic::NamingCaption[NamingCount] = {
    "Cod produs", "Descr. produs", "Den. produs", "Cod gestiune", "Den. gestiune", "Cod grupa", "Den. grupa"};

namespace {
// The settings behind the naming options, in the same order.
bool TSettings::* const kNamingSetting[TPrintOptionsLogic::NamingCount] = {
    &TSettings::InvoiceNameProductCode,   &TSettings::InvoiceNameProductDescription, &TSettings::InvoiceNameProductName,
    &TSettings::InvoiceNameWarehouseCode, &TSettings::InvoiceNameWarehouseName,      &TSettings::InvoiceNameGroupCode,
    &TSettings::InvoiceNameGroupName};

QString footerFile(const QString& workingDir)
{
    // Reading and writing share this lookup, so both resolve the file name in the same way.
    return FindFileNoCase(QDir(workingDir).filePath(InvoiceFooterFileName));
}
}  // namespace

QString ReadInvoiceFooter(const QString& workingDir)
{
    QFile f(footerFile(workingDir));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return DecodeSettingsText(f.readAll());
}

bool WriteInvoiceFooter(const QString& workingDir, const QString& text, QString* reason)
{
    // QSaveFile replaces its target only on commit, so a failed open or a short write leaves the
    // earlier footer in place.
    QSaveFile f(footerFile(workingDir));
    const QByteArray data = text.toUtf8();
    if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && CommitWhole(f)) return true;
    if (reason) *reason = f.errorString();
    return false;
}

bool ReadNoSalePriceOption(const QString& workingDir)
{
    const TIniFile ini(DefaultsFileName(workingDir));
    return ini.ReadBool(DefaultsIni::Default, DefaultsIni::NprWithoutSalePrice, false);
}

bool WriteNoSalePriceOption(const QString& workingDir, bool on, QString* reason)
{
    TIniFile ini(DefaultsFileName(workingDir));
    if (ini.WriteBool(DefaultsIni::Default, DefaultsIni::NprWithoutSalePrice, on)) return true;
    if (reason) *reason = ini.LastError();
    return false;
}

// ---------------------------------------------------------------- the boxes

void TPrintOptionsLogic::Open(int presetMask, bool comment, bool prePrinted)
{
    PrePrinted = prePrinted;
    for (bool& c : Checked) c = false;
    InvoiceCaption = "&Factura";
    Enabled[InvoiceWithReceipt] = true;
    CommentChecked = false;
    CommentEnabled = false;
    CommentLabelVisible = false;
    if (prePrinted) {
        InvoiceCaption = "&Factura pretiparita";
        Enabled[InvoiceWithReceipt] = false;
        CommentEnabled = true;
        CommentLabelVisible = true;
        comment = true;
        // The box of the invoice with receipt is disabled here, so its preset falls back to the
        // plain invoice: 2 becomes 1.
        if (presetMask == PrintMask::InvoiceWithReceipt) presetMask = PrintMask::Invoice;
    }
    for (int b = 0; b < BoxCount; ++b) {
        // Compares the whole value instead of testing a bit, so at most one box gets ticked; a
        // mask of 0 or 3 ticks none.
        if (presetMask != BoxMask(Box(b))) continue;
        Checked[b] = true;
        if (b == Invoice || b == InvoiceWithReceipt) {
            CommentChecked = comment;
            if (!prePrinted) CommentEnabled = CommentLabelVisible = true;
        } else {
            CommentLabelVisible = false;
            if (b == Receipt) CommentEnabled = false;
        }
    }
}

void TPrintOptionsLogic::Click(Box b)
{
    if (!Visible[b] || !Enabled[b]) return;
    // A second click on the ticked box leaves none ticked, and Mask then answers 0.
    Checked[b] = !Checked[b];
    // One kind per print: a box ticked unticks the other four, the hidden ones too (they
    // only show the preset, and a preset left ticked there would print a second document).
    if (Checked[b])
        for (int o = 0; o < BoxCount; ++o)
            if (o != b) Checked[o] = false;
    commentFollows(b);
}

void TPrintOptionsLogic::commentFollows(Box clicked)
{
    // Unticking the receipt does not offer the comment switch again; that waits for a click on an
    // invoice box. CommentChecked keeps its value throughout.
    if (clicked == Receipt) {
        if (Checked[Receipt]) CommentEnabled = CommentLabelVisible = false;
        return;
    }
    if (clicked != Invoice && clicked != InvoiceWithReceipt) return;
    // The footer goes under an invoice: offered while the invoice box clicked last is
    // ticked; on pre-printed stationery the box stays offered (it moves the total there).
    CommentLabelVisible = Checked[clicked];
    CommentEnabled = PrePrinted || Checked[clicked];
}

int TPrintOptionsLogic::Mask() const
{
    // Depends on the order of Box: BoxMask shifts 1 by the enum value, so Receipt, at 2, gives 4,
    // its PrintMask value. Moving an enumerator would change which document is printed.
    int mask = 0;
    for (int b = 0; b < BoxCount; ++b)
        if (Checked[b]) mask |= BoxMask(Box(b));
    return mask;
}

TPrintSwitches TPrintOptionsLogic::Switches() const
{
    return {CommentChecked, ExplanationChecked, NoSalePrice};
}

void TPrintOptionsLogic::Load(const QString& workingDir)
{
    // The second copy is what Accept compares with. An unreadable file loads as empty text, and as
    // long as the text stays empty Accept does not touch that file.
    Footer = FooterAsLoaded = ReadInvoiceFooter(workingDir);
    // The stored texts show also while they are not printed, so saving keeps them.
    Transport = ReadTransportFile(workingDir);
    // Comes before the loop, which takes the flags from CurrentSettings.
    LoadInvoiceCodeOptions(workingDir);
    for (int i = 0; i < NamingCount; ++i) Naming[i] = CurrentSettings.*kNamingSetting[i];
    NoSalePrice = ReadNoSalePriceOption(workingDir);
}

bool TPrintOptionsLogic::Accept(const QString& workingDir)
{
    Errors.clear();
    // SaveInvoiceCodeOptions gets only the directory, so the flags have to be in CurrentSettings
    // before the call.
    for (int i = 0; i < NamingCount; ++i) CurrentSettings.*kNamingSetting[i] = Naming[i];
    bool ok = SaveInvoiceCodeOptions(workingDir);  // shows its own error box
    QString reason;
    // The footer file is rewritten only when its text changed.
    if (Footer != FooterAsLoaded) {
        // After a failed write FooterAsLoaded keeps the old text, so another Accept tries again.
        // The later saves run either way.
        if (WriteInvoiceFooter(workingDir, Footer, &reason))
            FooterAsLoaded = Footer;
        else
            Errors << SaveErrorText(QDir(workingDir).filePath(InvoiceFooterFileName), reason);
    }
    if (!WriteNoSalePriceOption(workingDir, NoSalePrice, &reason))
        Errors << SaveErrorText(DefaultsFileName(workingDir), reason);
    if (!WriteTransport(workingDir, Transport))
        Errors << SaveErrorText(QDir(workingDir).filePath(TransportFileName), QString());
    // A failed naming save shows only in ok, so the answer can be false with Errors empty.
    return ok && Errors.isEmpty();
}
