/*
 * Binds the main menu's handler names to lambdas that open the payment, offer, sales-target and
 * note-consolidation windows. The lambdas hold the form by reference, so it must outlive the
 * handlers stored in it. The windows are opened through Guarded, and the target report runners are
 * registered by the same call.
 */
#include "commerce/commerce_menu.h"

#include "commerce/client_payments_form.h"
#include "commerce/offer_editor.h"
#include "commerce/note_consolidation_form.h"
#include "commerce/sales_targets_form.h"
#include "commerce/sales_targets_report.h"
#include "commerce/supplier_payments_form.h"
#include "frame/window_guard.h"
#include "frame/main_form.h"

void RegisterCommerceHandlers(TMainForm& form)
{
    // The names are plain strings, so the compiler cannot notice one that differs from the menu's.
    form.SetHandler("Facturineincasate1Click", [&form] { Guarded([&form] { OpenClientPayments(&form); }); });
    form.SetHandler("SpeedOfClick", [&form] { Guarded([&form] { ShowOfferForm(form); }); });
    form.SetHandler("Ofertacucantitate1Click", [&form] { Guarded([&form] { ShowOfferCForm(form); }); });
    form.SetHandler("TargetClick", [&form] { Guarded([&form] { OpenTargetLookup(&form); }); });
    form.SetHandler("TargetAClick", [&form] { Guarded([&form] { OpenTargetALookup(&form); }); });
    form.SetHandler("ConsolidareIntrari1Click", [&form] { Guarded([&form] { RunConsInDlg(form); }); });
    form.SetHandler("ConsolidareIesiri1Click", [&form] { Guarded([&form] { RunConsOutDlg(form); }); });
    form.SetHandler("nLei1Click", [&form] { Guarded([&form] { OpenSupplierPayments(&form); }); });
    form.SetHandler("Invaluta1Click", [&form] { Guarded([&form] { OpenSupplierPaymentsVal(&form); }); });
    RegisterTargetReportRunners();
}
