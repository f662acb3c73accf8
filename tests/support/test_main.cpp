// Test programs run with a QApplication on the offscreen platform, so widgets and
// the message helpers work without a display. A program run with GP_X_SESSION (the file
// naming the private X display that ctest's x_session fixture started) runs on that
// display instead, under its window manager; listing its tests needs no display.
#include <gtest/gtest.h>
#include "controls/browse_folder.h"
#include "controls/program_utils.h"
#include "platform/core/files.h"
#include "platform/core/qt_texts.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {
bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    const QString session = qEnvironmentVariable("GP_X_SESSION");
    if (!session.isEmpty() && !listingOnly(argc, argv)) {
        QFile file(session);
        const QByteArray display = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        if (display.isEmpty()) {
            std::fprintf(stderr, "No X display in %s: the x_session fixture did not start one\n", qPrintable(session));
            return 1;
        }
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    InstallQtTexts();
    // Each test process keeps the program's INI and private folder (answer tables, saved
    // column layouts) in a folder of its own, so tests running side by side never read
    // what another one saved; a test that needs a particular folder still sets its own.
    // The folders of worker processes that a test killed are removed by the next program.
    const QString here = QCoreApplication::applicationDirPath();
    RemoveLeftByEndedProcesses(here, QRegularExpression("^program-(\\d+)-"));
    QTemporaryDir programDir(QDir(here).filePath(QString("program-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    if (programDir.isValid())
        SetProgramDir(programDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    // A folder browser nobody scripted is cancelled instead of waiting for a user.
    TBrowseFolder::SetDefaultScript([](TBrowseFolder&) { return false; });
    return RUN_ALL_TESTS();
}
