#pragma once
// The redenomination of the lei amounts of a database: 10,000 old lei make one new leu.
//
// The conversion runs once per database, alone on it: another workstation using it is a
// refusal. Under the lock it first copies the whole working directory into a new folder
// beside it, named after the working folder followed by "ROL" (with "_2", "_3", ... when that
// exists: an earlier copy is never overwritten; a copy cut short never takes that name and is
// removed by the next run), then divides the lei amounts of
// every table, records the conversion in the table `Conversie_RON` and rebuilds the stock
// from the converted lines, all in one transaction; only after the commit is the flag
// [Permision] "Conversie la RON" written into BNVDEF.INI. Any failure leaves the database
// and the flag as they were. A database that holds the record of a conversion is never
// converted again.
#include "frame/doc_outcome.h"

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

class QWidget;
class TDatabase;
struct TSettings;

inline const char* const kRonConfirmMessage =
    "Atentie! Va recomandam sa efectuati o salvare a bazei de date inainte de a trece la conversie. Doriti sa continuati?";
inline const char* const kRonBusyMessage =
    "Atentie! Operatia de conversie nu poate fi efectuata deoarece un alt utilizator foloseste baza de date! "
    "Asigurati-va ca sinteti singurul utilizator al bazei de date si reluati procedura de conversie!";
inline const char* const kRonDoneMessage = "Operatia de conversie a bazei de date a fost efectuata cu succes!";
inline const char* const kRonAlreadyDoneMessage = "Baza de date a fost deja convertita la RON!";
// The table recording the conversion (date and the folder of the copy made before it).
inline const char* const kRonMarkerTable = "Conversie_RON";

// How one field changes.
enum class TRonRule {
    Always,       // divided, rounded to two decimals
    WhenLei,      // the same, only when the row's currency field is "LEI" (any case)
    RateForeign,  // divided without rounding, only when the row's currency is not "LEI"
};
struct TRonField {
    QString Field;
    TRonRule Rule = TRonRule::Always;
    QString Currency;  // the currency field the rule reads
};
struct TRonTable {
    QString Table;
    std::vector<TRonField> Fields;
};
// Every table and field converted, in the order they are converted.
const std::vector<TRonTable>& RonConversionTables();

struct TRonConversionResult {
    TOutcome Outcome;      // refused: the busy warning, the copy's failure, an engine error
    bool Busy = false;     // another workstation uses the database
    QString BackupDir;     // the copy made before the conversion (kept after a failure)
    bool FlagWritten = false;
    bool Ok() const { return Outcome.Ok(); }
};

class TRonConversion {
public:
    TRonConversion(TDatabase& db, const TSettings& settings, QString workingDir, QDate today);

    // How long to wait for another workstation's write lock before giving up.
    int LockWaitMs = 3000;
    // Called after each table is converted (1-based count and table name).
    std::function<void(int, const QString&)> AfterTable;
    // Called after each file copied into the copy made before the conversion.
    std::function<void(const QString&)> AfterFileCopied;

    TRonConversionResult Run();

    // The folder "<working folder>ROL" beside the working folder, the name the copy starts
    // from (then "_2", "_3", ... when it is taken).
    static QString BackupFolderFor(const QString& workingDir);
    // True when the database holds the record of a conversion.
    static bool AlreadyConverted(TDatabase& db);

private:
    void lockOutOthers();
    void makeCopy(TRonConversionResult& result);
    void convertTables();
    void writeMarker(const QString& backupDir);
    bool writeFlag() const;

    TDatabase& m_db;
    const TSettings& m_settings;
    QString m_dir;
    QDate m_today;
};

// The menu's conversion: the question, the work under the hourglass, the flag and the
// settings read again (the menu item hides), then the messages, success last.
TRonConversionResult ConvertToRon(QWidget* owner, TDatabase& db, const TSettings& settings, const QString& workingDir);
