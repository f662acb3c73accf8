/*
 * Launches the running test executable again as a child, without waiting for it to finish.
 */
#include "support/worker_process.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

std::unique_ptr<QProcess> StartTestWorker(const QString& test, const QList<QPair<QString, QString>>& env)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // A name already in the inherited environment takes the value given here.
    for (const auto& [name, value] : env) e.insert(name, value);
    p->setProcessEnvironment(e);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_also_run_disabled_tests", "--gtest_filter=" + test});
    return p;
}
