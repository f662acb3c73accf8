/*
 * Brings the built-in version text to four plain numbers and writes a given version to table
 * Versiune only when it differs.
 */
#include "frame/version_stamp.h"

#include "platform/db/dataset.h"

#include <QStringList>

QString ReadFileVersion()
{
    // Numbers as decimals without leading zeros, always four of them.
    QStringList parts = QString::fromUtf8(GP_VERSION_TEXT).split('.');
    while (parts.size() < 4)
        parts << "0";
    // "07" becomes 7, and a part that is not a number becomes 0.
    for (QString& p : parts)
        p = QString::number(p.toInt());
    // Parts after the fourth are dropped.
    return parts.mid(0, 4).join('.');
}

bool StampVersion(TDatabase& db, const QString& version)
{
    TTable t;
    t.SetDatabase(&db);
    t.TableName = "Versiune";
    t.Open();
    bool wrote = false;
    if (t.IsEmpty()) {
        t.Append();
        t.FieldByName("Ver").SetAsString(version);
        t.Post();
        wrote = true;
    } else if (t.FieldByName("Ver").AsString() != version) {
        t.Edit();
        t.FieldByName("Ver").SetAsString(version);
        t.Post();
        wrote = true;
    }
    t.Close();
    return wrote;
}
