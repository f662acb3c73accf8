#pragma once
// The schema validator: compares the tables of a working directory's database with the
// stored definitions, repairs indexes, reports field mismatches and creates every missing
// table (or a whole new database) from the definitions.
//
// Messages of the validation are raised as EDBValidate; engine errors pass through.
#include "platform/db/database.h"
#include "platform/db/db_errors.h"
#include "schema/table_definitions.h"

#include <QString>
#include <functional>
#include <memory>

class EDBValidate : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The engine's descriptors for a stored definition (names without the file extension).
TFieldDefs EngineFieldDefs(const TVTable& table);
TIndexDefs EngineIndexDefs(const TVTable& table);
// Creates in `db` every table of the stored schema that it does not hold yet, with its
// indexes, without questions (a new working directory's whole database).
void CreateStoredSchema(TDatabase& db);

class TDatabaseValidator {
public:
    TDatabaseValidator();
    ~TDatabaseValidator();
    TDatabaseValidator(const TDatabaseValidator&) = delete;
    TDatabaseValidator& operator=(const TDatabaseValidator&) = delete;

    // The database directory, without a trailing delimiter. Setting it re-points the
    // connection in use (closed and reconnected only when it was connected).
    QString Directory() const;
    void SetDirectory(const QString& dir);

    // The connection to check; when none is set the validator makes its own ("DBValidator")
    // for the time of each operation.
    TDatabase* Database() const { return m_database; }
    void SetDatabase(TDatabase* db) { m_database = db; }

    bool RecreateIndex = true;

    TVTables& Tables() { return m_tables; }
    const TVTables& Tables() const { return m_tables; }
    void SetTables(const TVTables& tables);

    // Appended to every message on its own line. A non-empty value is trimmed and stored
    // behind CR LF LF; an empty value leaves the stored text as it is.
    QString CustomMessage() const { return m_customMessage; }
    void SetCustomMessage(const QString& text);

    // Creation settings. On SQLite a new database takes its page size from BlockSize.
    int TableLevel() const { return m_tableLevel; }
    void SetTableLevel(int level);  // 3, 4, 5 or 7
    int BlockSize() const { return m_blockSize; }
    void SetBlockSize(int size);
    int FillInFactor() const { return m_fillInFactor; }
    void SetFillInFactor(int percent);  // 1..99
    QString Language = QStringLiteral("ascii");

    // Events.
    std::function<void(TDatabaseValidator& sender, const QString& msg, bool& create)> OnAbsentTable;
    std::function<void(const TVTable& sender, const QString& msg, bool& proceed)> OnBadTable;
    std::function<void(TDatabaseValidator& sender, int percent)> OnProgress;
    std::function<void(TDatabaseValidator& sender, const QString& msg, bool& create, QString& newDirectory)> OnAbsentDatabase;

    // Checks the whole directory: existing tables are checked, missing ones created (after
    // asking, unless the whole database is new and its creation was accepted).
    void Validate();
    // Checks one existing table's fields and indexes; repairs indexes when `recreateIndex`.
    void CheckTable(const TVTable& table, bool recreateIndex);
    // Creates one table from its definition in the connection's database.
    void CreateTable(const TVTable& table);

private:
    class Use;  // one use of the connection (own connection freed after the last one)
    TDatabase& acquire();
    void release();
    // Names (upper-case) of the tables the database holds; opens the connection when the
    // directory holds a database. Raises the no-valid-database message for a file that is
    // not a database.
    QStringList scanTables(TDatabase& db);
    void openForCreate(TDatabase& db);
    void reportBadTable(const TVTable& table, const QString& msg);
    void progress(int percent);
    QString fmt(const char* pattern, const QStringList& args) const;

    TDatabase* m_database = nullptr;
    std::unique_ptr<TDatabase> m_own;
    int m_useCount = 0;
    QString m_directory;
    TVTables m_tables;
    QString m_customMessage;
    int m_tableLevel = 4;
    int m_blockSize = 2048;
    int m_fillInFactor = 95;
};

// Messages of the validator.
namespace ValidMsg {
inline const char* NoDatabase = "Nu exista o baza de date valida in directorul %s!%s";
inline const char* NoDatabaseCreate = "Nu exista o baza de date valida in directorul %s!\rDoriti crearea uneia noi?%s";
inline const char* NotWritable = "Nu se poate scrie in directorul %s! Baza de date nu poate fi deschisa.%s";
inline const char* NoTableCreate = "Tabela %s nu exista! Doriti crearea uneia noi?%s";
inline const char* NoTable = "Tabela %s nu exista!%s";
inline const char* FieldAbsent = "Cîmp absent (%s) în tabela %s!%s";
inline const char* FieldInvalid = "Cîmp invalid (%s) în tabela %s!%s";
inline const char* NoIndex = "Tabela %s nu are index (indecsi)!%s";
inline const char* BadPrimary = "Index primar invalid pentru tabela %s!%s";
inline const char* IndexAbsent = "Index absent (%s) pentru cîmpurile %s si tabela %s!%s";
inline const char* IndexInvalid = "Indexul invalid %s nu corespunde cîmpurilor %s pentru tabela %s!%s";
inline const char* BadLevel = "Allowed values for table level are 3,4,5,7.";
inline const char* BadBlockSize34 = "Allowed values for blocksize are 1024, 2048 and 4096.";
inline const char* BadBlockSize57 = "Allowed values for blocksize are 1024, 2048, 4096, 16384 and 32768.";
inline const char* BadFillFactor = "Fill in factor must be valued between 0 and 100.";
}
