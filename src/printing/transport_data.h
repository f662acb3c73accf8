#pragma once
// The delegate and transport data printed on invoices and dispatch notes, kept in the
// working directory's "TRANSPORT.TXT" (section "Expeditie"), so that the last values
// entered are offered again for the next document.
#include <QString>

struct TTransportData {
    bool Include = false;  // "Include": print the delegate and transport block
    QString Name;          // "Nume": the delegate's name
    QString CardSeries;    // "SerieBI": series of the delegate's identity card
    QString CardNumber;    // "NrBI": number of the identity card
    QString Means;         // "MijlocTransport": means of transport (a vehicle number)
    QString Date;          // "DataTransport": transport date, as typed
    bool operator==(const TTransportData&) const = default;
};

inline const char* TransportFileName = "TRANSPORT.TXT";

// Returns "Include" (false when the file is missing). Only when it is true are the five
// texts read into `data`; otherwise they are left as they were.
bool ReadTransport(const QString& workingDir, TTransportData& data);
// The whole file, whatever "Include" says (the dialog that edits it shows the stored texts).
TTransportData ReadTransportFile(const QString& workingDir);
// Writes "Include" and then the five texts; creates the file when it is missing.
// False when the file could not be written.
bool WriteTransport(const QString& workingDir, const TTransportData& data);
