/*
 * Swaps the process-wide registry files and HOME for ones in a temporary folder while the object
 * lives, so overlapping objects must end in reverse order of creation.
 */
#include "support/temp_dir.h"
#include "platform/core/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestDir::TestDir()
{
    m_previousRegistry = TRegistry::StoreFile();
    m_previousMachineRegistry = TRegistry::MachineStoreFile();
    TRegistry::SetStoreFile(file("registry.ini"));
    TRegistry::SetMachineStoreFile(file("machine-registry.ini"));
    m_previousHome = qgetenv("HOME");
    qputenv("HOME", m_dir.path().toUtf8());
}

TestDir::~TestDir()
{
    // Runs before m_dir is destroyed, so the registry has left the folder when it is removed.
    TRegistry::SetStoreFile(m_previousRegistry);
    TRegistry::SetMachineStoreFile(m_previousMachineRegistry);
    qputenv("HOME", m_previousHome);
}

QString TestDir::path() const
{
    return m_dir.path() + "/";
}

QString TestDir::file(const QString& name) const
{
    return path() + name;
}

void TestDir::write(const QString& name, const QByteArray& content) const
{
    QFileInfo fi(file(name));
    // For "a/b.txt" this creates folder a, which open() would not.
    QDir().mkpath(fi.absolutePath());
    QFile f(file(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
}

QByteArray TestDir::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
