#pragma once
// The printed proforma invoice `TFactProfRepForm` ("FACTURA" "PROFORMA") of one `Doc_prof`
// document, on the report engine, in the design of the issue invoice: supplier and buyer
// blocks, one line per article and sale price (quantities and VAT summed), totals, and
// the footer text of "INVFOOT.TXT" when asked for.
//
// Prices and values print with the lei decimals of the settings (`LeiMask`), totals with
// two decimals.
#include "printing/issue_forms.h"

class QWidget;
class TDatabase;
struct TSettings;

// The mask of a lei amount with `decimals` decimals: "#,##0." followed by one "#" per decimal.
QString LeiMask(int decimals);

// Builds the form for the proforma `contor`; `includeFooter` adds "INVFOOT.TXT" of the
// database's directory under the lines. The caller applies the print settings and previews
// or prints it. Database errors are thrown to the caller's handler.
TDocReportFormPtr PrintProforma(QWidget* owner, TDatabase& db, const TSettings& settings, double contor,
                                bool includeFooter);
