#pragma once
// Bringing a working directory up to the current structure: data kept in Paradox tables
// (".DB", memo ".MB", index ".PX"/".X*"/".Y*") by the older product, by the previous version
// or by the current version, and structure upgrades of our own databases.
//
// An import builds the whole new database in one transaction (on SQLite in a new file that
// takes the place of "gestiune.sqlite" only after the commit; a file there that is not
// empty is kept under another name, never deleted) and moves the Paradox files
// into the archive folder only after that; when anything fails the folder stays exactly as
// it was, EDataImport says why, and the next opening tries again.
#include "platform/db/database.h"
#include "platform/db/db_errors.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;

class EDataImport : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

enum class TParadoxImportKind {
    None,             // no Paradox catalog in the folder, or our database already holds one
    OlderProduct,     // its catalog has no article group (`Grupa`)
    PreviousVersion,  // tables below level 7
    CurrentVersion,   // level-7 tables of this version
};

// What the start-up window shows while an import runs.
struct TImportHooks {
    std::function<void(const QString& text)> Status;
    std::function<void(const QString& table, int percent)> Progress;
    // The catalog separator; AskCatalogSeparator when not set.
    std::function<QString()> AskSeparator;
};
// Installs hooks for the imports started while it lives.
class TImportHooksScope {
public:
    explicit TImportHooksScope(TImportHooks hooks);
    ~TImportHooksScope();
    TImportHooksScope(const TImportHooksScope&) = delete;
    TImportHooksScope& operator=(const TImportHooksScope&) = delete;

private:
    TImportHooks m_previous;
};

// Shown after an import that found a database file without a catalog but not empty
// beside the old tables: the file (%1) is kept under another name (%2), never deleted.
inline const char* kKeptDatabaseNotice =
    "Fisierul %1 nu continea catalogul de articole, dar nu era gol: datele preluate au fost puse intr-un fisier nou, "
    "iar cel vechi a fost pastrat ca %2.";

// Archive folders of the imported files, inside the working directory.
inline const char* kArchiveOlderProduct = "Arhiva_Date_Benvor";
inline const char* kArchivePreviousVersion = "Arhiva_Date_Qarlin2";
inline const char* kArchiveCurrentVersion = "Arhiva_Date_Qarlin3";

// True when the folder's Paradox `Catalog.db` has a field `Grupa`.
bool CatalogHasGrupa(const QString& dir);
// True when the folder's Paradox `Catalog.db` is of table level 7.
bool IsCatalogLevel7(const QString& dir);
// Which import the folder needs. `missing` receives the expected tables the folder lacks
// (the import is then refused) and `reason` a plain explanation when the kind is None
// although the folder holds Paradox tables.
TParadoxImportKind ParadoxImportKind(const QString& dir, QStringList* missing = nullptr);

// Each import runs only when the folder holds that kind of tables; true after a successful
// import, false when there was nothing to import. Throws EDataImport when it fails or when
// the folder lacks tables the import needs (nothing changed then).
bool ImportOlderProduct(const QString& dir);
bool ImportPreviousVersion(const QString& dir);
bool ImportCurrentVersion(const QString& dir);

// Copies the Paradox tables of `dir` into `db` (which gets every table of the stored
// schema), in one transaction; used by the imports above and by tests.
void CopyParadoxTables(TDatabase& db, const QString& dir, TParadoxImportKind kind, const QString& separator = QString());

// The structure upgrades of our own database (TSTOCK on `dir`): each missing field of the
// list is added once; a database of the current structure is left untouched.
void UpgradeStructure(const QString& dir);
// True only when it added `Firmdata.Capital_text`.
bool UpgradeStructureLate(const QString& dir);
// Adds `field` to `table` when the table exists and lacks it; true when it added it.
bool RestructureTable(TDatabase& db, const QString& table, const TFieldDef& field);

// The catalog separator: the edit text on OK, one blank when it is empty, the empty text
// when the dialog is closed otherwise.
QString AskCatalogSeparator();

class TSeparatorForm : public QDialog {
    Q_OBJECT
public:
    explicit TSeparatorForm(QWidget* owner = nullptr);
    QLineEdit* Edit1 = nullptr;
    // The separator for the way the dialog was closed.
    QString Separator() const;
};

// Upper limit of a merged catalog description (the field's size).
inline constexpr int kDescriptionSize = 255;
