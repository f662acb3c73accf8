#pragma once
// Concurrency tests run this same test program again as worker processes: each worker runs
// only one disabled test that reads its orders from the environment.
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <memory>

// Starts a worker running only `test` (for example "IssueProcess.DISABLED_Worker"), with
// `env` added to this program's environment; its output and errors come as one channel.
std::unique_ptr<QProcess> StartTestWorker(const QString& test, const QList<QPair<QString, QString>>& env);
