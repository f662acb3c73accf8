// The program's whole menu wiring, as app/main.cpp does it: every handler name that code
// wires is one an item calls, every report run procedure is one a report item names, and
// every menu item reaches its handler unless its window is still to be built.
#include "commerce/commerce_menu.h"
#include "controls/program_utils.h"
#include "editors/document_menu.h"
#include "frame/main_form.h"
#include "frame/report_choices.h"
#include "platform/core/messages.h"
#include "reports/report_runners.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QSet>

namespace {
// Items whose windows or reports are not built yet: they do nothing when chosen.
const QSet<QString> kNotBuiltYet = {
    "nLei1Click",
    "Invaluta1Click",
    "ComenziEmise1Click",
    "ComenziClick",
    "SpeedOfClick",
    "Ofertacucantitate1Click",
    "Arhivare2Click",
    "NeonorateClick",
    "CentralizatorClick",
    "Vanzaripeagent1Click",
    "ArhivareExtClick",
    "RestaurareExtClick",
    "ConsolidareIntrari1Click",
    "ConsolidareIesiri1Click",
    "Help1Click",
    "VinzariLunareClick",
    "VanzariPerGestClick",
    "Listaintrariiesiriinperioada1Click",
};
}  // namespace

TEST(MenuWiring, EveryMenuItemReachesAWiredHandler)
{
    TestDir dir;
    SetProgramDir(dir.path());
    TScriptedAnswerer answers;
    RegisterReportRunners();
    TMainForm form;
    RegisterDocumentHandlers(form);
    RegisterCommerceHandlers(form);

    EXPECT_TRUE(form.UnknownHandlerNames().isEmpty())
        << "wired under a name no item calls: " << qPrintable(form.UnknownHandlerNames().join(", "));

    QSet<QString> runnerNames;
    for (const TReportHandlerDef& def : ReportHandlers())
        runnerNames.insert(QString::fromUtf8(def.runner));
    for (const QString& runner : RegisteredReportRunners())
        EXPECT_TRUE(runnerNames.contains(runner)) << qPrintable(runner) << " is registered but no report item runs it";

    QStringList unwired;
    for (const TMenuItemDef& d : MainMenuItems()) {
        const QString handler = QString::fromUtf8(d.handler);
        if (handler.isEmpty())
            continue;
        if (!form.HasHandler(handler) && !kNotBuiltYet.contains(handler))
            unwired << handler;
    }
    for (const TReportHandlerDef& def : ReportHandlers())
        if (!FindReportRunner(QString::fromUtf8(def.runner)) && !kNotBuiltYet.contains(QString::fromUtf8(def.handler)))
            unwired << QString::fromUtf8(def.handler);
    unwired.removeDuplicates();
    // the list of what is not built yet stays true: a wired item leaves it
    QHash<QString, QString> reportRunner;
    for (const TReportHandlerDef& def : ReportHandlers())
        reportRunner.insert(QString::fromUtf8(def.handler), QString::fromUtf8(def.runner));
    for (const QString& handler : kNotBuiltYet) {
        const bool built = reportRunner.contains(handler) ? FindReportRunner(reportRunner.value(handler)) != nullptr
                                                          : form.HasHandler(handler);
        EXPECT_FALSE(built) << qPrintable(handler) << " is built: take it off the not-built list";
    }
    EXPECT_TRUE(unwired.isEmpty()) << "handlers that do not resolve: " << qPrintable(unwired.join(", "));
}
