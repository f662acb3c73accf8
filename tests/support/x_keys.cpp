#include "support/x_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>

namespace {
void xdotool(const QStringList& args)
{
    QProcess p;
    p.start("xdotool", args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << "xdotool " << args.join(' ').toStdString() << " failed: " << p.readAllStandardError().toStdString();
    // The keys reach the program through the X server: let it handle them (and what they
    // open) before the test looks.
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(40);
        QApplication::sendPostedEvents();
    }
}
}  // namespace

void XKeys(const QStringList& keys)
{
    xdotool(QStringList{"key", "--delay", "40"} + keys);
}

void XType(const QString& text)
{
    xdotool({"type", "--delay", "40", text});
}
