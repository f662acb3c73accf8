/*
 * Connects the main menu's handler names to functions that open the document, catalog and stock
 * windows or start a stock operation. Registration opens nothing itself: each entry stores a
 * lambda that runs when the handler is invoked, wrapped so that its errors end there. The lambdas
 * hold the form by reference, so the form has to outlive the handlers it is given.
 */
#include "editors/document_menu.h"

#include "controls/db_grid.h"
#include "controls/handler_guard.h"
#include "catalogs/article_catalog_form.h"
#include "catalogs/discount_grid_form.h"
#include "editors/initial_stock_form.h"
#include "editors/issue_editor.h"
#include "catalogs/partner_catalog_forms.h"
#include "editors/receipt_editor.h"
#include "editors/proforma_editor.h"
#include "editors/return_editor.h"
#include "stock/stock_browser_form.h"
#include "stock/ron_conversion.h"
#include "stock/stock_recalc.h"
#include "frame/defaults.h"
#include "frame/main_form.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <exception>

namespace {
// A menu handler: what goes wrong is shown here and goes no further.
std::function<void()> guardedHandler(std::function<void()> open)
{
    // The callable is moved into the wrapper, since nothing here needs it afterwards.
    return GuardedHandler(std::move(open));
}
}  // namespace

void RegisterDocumentHandlers(TMainForm& form)
{
    // One line per menu handler: form.SetHandler("<HandlerName>", guardedHandler([&form] { ... }));
    form.SetHandler("DocOut1Click", guardedHandler([&form] { ShowDocOutForm(form); }));
    form.SetHandler("Documentedeintrare1Click", guardedHandler([&form] { ShowDocInForm(form); }));
    form.SetHandler("SpeedReturClick", guardedHandler([&form] { ShowReturForm(form); }));
    form.SetHandler("DateFactProformaClick", guardedHandler([&form] { ShowProformaForm(form); }));
    form.SetHandler("Catalogarticole1Click", guardedHandler([&form] { ShowArticleCatalog(&form); }));
    form.SetHandler("Cataloggestiuni1Click", guardedHandler([&form] { ShowGestCatalog(&form); }));
    form.SetHandler("Catalogfurnizori1Click", guardedHandler([&form] { ShowFurnCatalog(&form); }));
    form.SetHandler("Catalogclienti1Click", guardedHandler([&form] { ShowClientCatalog(&form); }));
    form.SetHandler("Editaregriladiscount1Click", guardedHandler([&form] { ShowDiscountGrids(&form); }));
    form.SetHandler("Stocuriinitiale1Click", guardedHandler([&form] { ShowIniStockForm(&form); }));
    // The database and `CurrentSettings` are looked up inside the lambda, so a recalculation works
    // with the settings in force when it is started, not those at registration.
    form.SetHandler("Recalculare1Click", guardedHandler([&form] {
        RecalcStocks(&form, Session().Database("TSTOCK"), CurrentSettings);
    }));
    // The conversion starts only if RefuseWhileChildActive answers false; otherwise the handler
    // ends without touching the database.
    form.SetHandler("ConversielaRON1Click", guardedHandler([&form] {
        if (!form.RefuseWhileChildActive())
            ConvertToRon(&form, Session().Database("TSTOCK"), CurrentSettings, WorkingDir);
    }));
    form.SetHandler("Stocuricurente1Click", guardedHandler([&form] { OpenStockForm(&form); }));
}
