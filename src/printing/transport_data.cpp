/*
 * Loads and stores the delegate and transport texts as keys of one section of an INI file in the
 * working directory.
 */
#include "printing/transport_data.h"

#include "platform/core/files.h"
#include "platform/core/ini_file.h"

#include <QDir>

namespace {
const QString kSection = QStringLiteral("Expeditie");

// Reading and writing both find the file through this function, so they work on the same one.
QString transportFile(const QString& workingDir)
{
    return FindFileNoCase(QDir(workingDir).filePath(TransportFileName));
}
}  // namespace

TTransportData ReadTransportFile(const QString& workingDir)
{
    const TIniFile ini(transportFile(workingDir));
    // The values fill the structure by position, in the order its members are declared. A missing
    // key gives false or an empty text.
    return {ini.ReadBool(kSection, "Include", false),        ini.ReadString(kSection, "Nume", QString()),
            ini.ReadString(kSection, "SerieBI", QString()),     ini.ReadString(kSection, "NrBI", QString()),
            ini.ReadString(kSection, "MijlocTransport", QString()), ini.ReadString(kSection, "DataTransport", QString())};
}

bool ReadTransport(const QString& workingDir, TTransportData& data)
{
    const TTransportData stored = ReadTransportFile(workingDir);
    // Include is copied even when false, while the caller's texts stay untouched.
    data.Include = stored.Include;
    if (!stored.Include) return false;
    data = stored;
    return true;
}

bool WriteTransport(const QString& workingDir, const TTransportData& data)
{
    TIniFile ini(transportFile(workingDir));
    // Groups the six writes; EndUpdate reports whether they succeeded.
    ini.BeginUpdate();
    ini.WriteBool(kSection, "Include", data.Include);
    ini.WriteString(kSection, "Nume", data.Name);
    ini.WriteString(kSection, "SerieBI", data.CardSeries);
    ini.WriteString(kSection, "NrBI", data.CardNumber);
    ini.WriteString(kSection, "MijlocTransport", data.Means);
    ini.WriteString(kSection, "DataTransport", data.Date);
    return ini.EndUpdate();
}
