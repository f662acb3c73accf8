// Test programs run with a QApplication on the offscreen platform, so widgets and
// the message helpers work without a display.
#include <gtest/gtest.h>
#include "controls/browse_folder.h"
#include "platform/core/qt_texts.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    InstallQtTexts();
    ::testing::InitGoogleTest(&argc, argv);
    // A folder browser nobody scripted is cancelled instead of waiting for a user.
    TBrowseFolder::SetDefaultScript([](TBrowseFolder&) { return false; });
    return RUN_ALL_TESTS();
}
