#include "frame/rights.h"
#include "frame/main_form.h"

void ApplyRights(TMainForm& form, bool active)
{
    Q_UNUSED(form);
    Q_UNUSED(active);
}
