#pragma once
// What to print of one issue document, apart from its window (print_options_form.h): the
// print mask and its preset by document kind, the rules of the five kind boxes, the naming
// options of invoice lines, the footer text of the invoice ("INVFOOT.TXT"), the
// without-sale-price option ("NPR fara pret vanzare" in BNVDEF.INI) and the delegate and
// transport data ("TRANSPORT.TXT").
#include "printing/transport_data.h"

#include <QString>
#include <QStringList>
#include <optional>

// The print mask: exactly one of these (or 0, nothing).
namespace PrintMask {
inline constexpr int Invoice = 1;
inline constexpr int InvoiceWithReceipt = 2;
inline constexpr int Receipt = 4;  // fiscal receipt
inline constexpr int DispatchNote = 8;
inline constexpr int Voucher = 16;  // material consumption voucher
}  // namespace PrintMask

// The mask proposed for a document of kind `tip`: "FCT" an invoice, with its receipt when
// an amount is paid; "CHI" a receipt; "AE" a dispatch note; "BMC" a voucher; others nothing.
int PresetPrintMask(const QString& tip, std::optional<double> paid);

// The switches returned with the mask; the editor keeps them from one print to the next.
struct TPrintSwitches {
    bool Comment = false;      // the footer text under the invoice (pre-printed: the moved total)
    bool Explanation = false;  // the document's explanation on the voucher
    bool NoSalePrice = false;  // receipt notes without sale prices
    bool operator==(const TPrintSwitches&) const = default;
};

inline const char* InvoiceFooterFileName = "INVFOOT.TXT";

// The footer text of the working directory's "INVFOOT.TXT"; empty when it cannot be read.
QString ReadInvoiceFooter(const QString& workingDir);
// Writes the footer text (UTF-8, through a temporary file); false when it could not.
bool WriteInvoiceFooter(const QString& workingDir, const QString& text, QString* reason = nullptr);

// "NPR fara pret vanzare" of BNVDEF.INI, section Default (false when missing).
bool ReadNoSalePriceOption(const QString& workingDir);
bool WriteNoSalePriceOption(const QString& workingDir, bool on, QString* reason = nullptr);

// The check boxes of the dialog's first page and their rules.
class TPrintOptionsLogic {
public:
    enum Box { Invoice, InvoiceWithReceipt, Receipt, DispatchNote, Voucher };
    static constexpr int BoxCount = 5;
    static int BoxMask(Box b) { return 1 << b; }

    // The state the dialog opens with: the preset mask, the editor's comment switch and
    // whether pre-printed stationery is set (the invoice box then names the pre-printed
    // invoice, the invoice with receipt is not offered and the comment switch is set).
    void Open(int presetMask, bool comment, bool prePrinted);
    // Loads the footer, the transport data, the naming options and the without-sale-price
    // option from the working directory.
    void Load(const QString& workingDir);

    // A click on a box: it toggles, and a box ticked unticks every other one.
    void Click(Box b);
    // The mask of the ticked box (0 when none).
    int Mask() const;
    // "&Printeaza": stores the naming options in the settings and BNVDEF.INI, writes the
    // footer only when its text changed, the without-sale-price option and TRANSPORT.TXT.
    // False when a file could not be written (`Errors` holds the texts to show, the naming
    // options show their own); the choice still stands.
    bool Accept(const QString& workingDir);
    // What the dialog answers besides the mask.
    TPrintSwitches Switches() const;

    bool Checked[BoxCount] = {};
    bool Visible[BoxCount] = {true, true, true, false, false};
    bool Enabled[BoxCount] = {true, true, true, true, true};
    QString InvoiceCaption = "&Factura";
    bool PrePrinted = false;

    bool CommentChecked = false;
    bool CommentEnabled = false;
    bool CommentLabelVisible = false;
    bool ExplanationChecked = false;
    bool NoSalePrice = false;

    QString Footer;          // the memo
    QString FooterAsLoaded;  // what INVFOOT.TXT held when the dialog opened
    TTransportData Transport;
    // The naming options, in the order of the group's captions.
    enum NamingPart { ProductCode, ProductDescription, ProductName, WarehouseCode, WarehouseName, GroupCode, GroupName };
    static constexpr int NamingCount = 7;
    static const char* const NamingCaption[NamingCount];  // "Cod produs", ...
    bool Naming[NamingCount] = {false, false, true, false, false, false, false};

    QStringList Errors;

private:
    void commentFollows(Box clicked);
};
