#include "documents/document_menu.h"

#include "frame/main_form.h"

void RegisterDocumentHandlers(TMainForm& form)
{
    // One line per menu handler: form.SetHandler("<HandlerName>", [&form] { ... });
    (void)form;
}
