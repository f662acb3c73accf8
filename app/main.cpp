#include "commerce/commerce_menu.h"
#include "controls/program_utils.h"
#include "frame/app_exception.h"
#include "editors/document_menu.h"
#include "frame/main_form.h"
#include "reports/report_runners.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.setApplicationName("gestiune");
    // No display name: the window system would add it to every title, and the main
    // window's title already starts with the program's name.
    app.setOrganizationName("Marovent");
    // The help file sits next to the program; it is opened from the Asistent menu.
    app.setProperty("HelpFile", ProgramDir() + "Qarlin3.HLP");
    RegisterReportRunners();
    TMainForm form;
    RegisterDocumentHandlers(form);
    RegisterCommerceHandlers(form);
    form.showMaximized();
    return app.exec();
}
