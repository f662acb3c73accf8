#pragma once
// The invoice and the dispatch note printed onto pre-printed stationery (the settings'
// PrePrintedForms): only the values print, each where its layout file puts it
// (controls/layout_ini.h). The invoice `TPreFactRepForm` uses "Factura.INI", the dispatch
// note `TPreAERepForm` "Aviz.INI".
//
// The layout files live in the private folder (the program folder may be read-only); the
// first use copies the one shipped beside the program. A print takes the margins, the paper
// and the band heights from the file, runs the print settings dialog, prints, and writes the
// settings chosen back, so the next print of the same stationery starts from them. A write
// that fails is reported once the print is done ("Fisierul de pozitionare ... nu a putut fi
// scris!"); the print itself still runs.
#include "printing/issue_forms.h"

#include <QString>

class QWidget;
class TDatabase;
struct TSettings;

inline constexpr const char* kInvoiceLayoutFile = "Factura.INI";
inline constexpr const char* kDispatchLayoutFile = "Aviz.INI";

// The layout sections the forms use.
namespace LayoutSection {
inline constexpr const char* Margins = "Margini";
inline constexpr const char* Page = "Pagina";
inline constexpr const char* Header = "Antet+cap tabel";
inline constexpr const char* EditorFooter = "Baza Subsol";
inline constexpr const char* InvoiceFooter = "Baza factura";
inline constexpr const char* DispatchFooter = "Baza aviz";
}  // namespace LayoutSection

enum class TPreFormKind { Invoice, DispatchNote };

// The folder of the layout files: the private folder (the user's data folder when none is
// set up yet).
QString LayoutFolder();
// The path of a layout file in that folder, copied from the program folder on first use;
// `error` gets the message when the folder or the copy cannot be made.
QString PreprintedLayoutPath(const QString& name, QString* error = nullptr);

// The form of one document (nullptr after showing the database error), without the layout
// applied: the report places its items from the open layout file each time it runs.
// `contor` < 0 builds the form without data, as the layout editor shows it.
TDocReportFormPtr CreatePreprintedForm(TPreFormKind kind, TDatabase* db, const TSettings& settings, double contor,
                                       bool withDescription, bool withFooter);

// Prints the invoice / dispatch note of one issue document; true when it reached the preview
// or the printer (false also when the print settings dialog was cancelled).
bool PrintPreFactura(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, bool withDescription,
                     bool withFooter);
bool PrintPreAviz(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, bool withDescription,
                  bool withFooter);

