#pragma once
// A fresh folder per test, removed afterwards; also points the registry stand-in at
// a file inside it and HOME at the folder, so tests never touch the user's values.
#include <QString>
#include <QTemporaryDir>

class TestDir {
public:
    TestDir();
    ~TestDir();
    QString path() const;                      // with a trailing '/'
    QString file(const QString& name) const;   // path() + name
    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_previousRegistry;
    QString m_previousMachineRegistry;
    QByteArray m_previousHome;
};
