/*
 * Keeps the transport details of a document in one section of an INI file in the working
 * directory, with a reader and a writer that must use the same key names. The "Include" switch
 * decides whether the stored details count at all.
 */
#include "documents/transport_data.h"

#include "platform/core/files.h"
#include "platform/core/ini_file.h"

#include <QDir>

namespace {
const QString kSection = QStringLiteral("Expeditie");

QString transportFile(const QString& workingDir)
{
    return FindFileNoCase(QDir(workingDir).filePath(TransportFileName));
}
}  // namespace

bool ReadTransport(const QString& workingDir, TTransportData& data)
{
    const TIniFile ini(transportFile(workingDir));
    data.Include = ini.ReadBool(kSection, "Include", false);
    // With the switch off the reader stops here: `data` keeps whatever its other fields held
    // before, and only `Include` has been set.
    if (!data.Include) return false;
    data.Name = ini.ReadString(kSection, "Nume", QString());
    data.CardSeries = ini.ReadString(kSection, "SerieBI", QString());
    data.CardNumber = ini.ReadString(kSection, "NrBI", QString());
    data.Means = ini.ReadString(kSection, "MijlocTransport", QString());
    data.Date = ini.ReadString(kSection, "DataTransport", QString());
    return true;
}

bool WriteTransport(const QString& workingDir, const TTransportData& data)
{
    TIniFile ini(transportFile(workingDir));
    ini.BeginUpdate();
    ini.WriteBool(kSection, "Include", data.Include);
    ini.WriteString(kSection, "Nume", data.Name);
    ini.WriteString(kSection, "SerieBI", data.CardSeries);
    ini.WriteString(kSection, "NrBI", data.CardNumber);
    ini.WriteString(kSection, "MijlocTransport", data.Means);
    ini.WriteString(kSection, "DataTransport", data.Date);
    // The six writes are grouped between BeginUpdate and EndUpdate, so the result of EndUpdate is
    // what tells the caller whether they succeeded.
    return ini.EndUpdate();
}
