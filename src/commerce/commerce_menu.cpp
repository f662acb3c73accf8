#include "commerce/commerce_menu.h"

#include "commerce/client_payments_form.h"
#include "commerce/supplier_payments_form.h"
#include "frame/window_guard.h"
#include "frame/main_form.h"

void RegisterCommerceHandlers(TMainForm& form)
{
    form.SetHandler("Facturineincasate1Click", [&form] { Guarded([&form] { OpenClientPayments(&form); }); });
    form.SetHandler("nLei1Click", [&form] { Guarded([&form] { OpenSupplierPayments(&form); }); });
    form.SetHandler("Invaluta1Click", [&form] { Guarded([&form] { OpenSupplierPaymentsVal(&form); }); });
}
