/*
 * Turns a folder of Paradox tables into the program's own database, SQLite or PostgreSQL, and
 * brings databases of an older structure up to date. ParadoxImportKind tells from the Catalog
 * table which of three layouts a folder holds; the three import functions then go through
 * importFolder, which checks the tables, has runCopy make the schema and the rows in one
 * transaction, and archives the Paradox files last. The upgrade functions add fields and tables to
 * the database that the session's TSTOCK connection has open. Status, progress and the separator
 * question pass through one shared set of hooks.
 */
#include "frame/data_import.h"

#include "frame/paradox_reader.h"
#include "frame/users.h"
#include "platform/core/files.h"
#include "platform/core/messages.h"
#include "platform/db/fields.h"
#include "platform/db/statement.h"
#include "schema/database_validator.h"
#include "schema/stored_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDataStream>
#include <QSet>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <map>

namespace {
// The one set of hooks in force, made on first use. It is handed out as a modifiable reference
// because TImportHooksScope replaces it whole and later puts the former one back.
TImportHooks& hooks()
{
    static TImportHooks h;
    return h;
}

// Without a hook the text is dropped, so the import also runs where nobody listens.
void status(const QString& text)
{
    if (hooks().Status)
        hooks().Status(text);
}

void progress(const QString& table, int percent)
{
    if (hooks().Progress)
        hooks().Progress(table, percent);
}

// File names are appended directly to the result, so a folder given with or without its trailing
// delimiter must come out the same.
QString dirPath(const QString& dir)
{
    return IncludeTrailingPathDelimiter(dir);
}

// The Paradox file of a table in the folder, in whatever letter case it was written.
QString paradoxFile(const QString& dir, const QString& table)
{
    return FindFileNoCase(dirPath(dir) + table + ".DB");
}

// A directory that happens to bear the table's name does not count as the table.
bool paradoxFileExists(const QString& dir, const QString& table)
{
    return QFileInfo(paradoxFile(dir, table)).isFile();
}

// One copy step: the destination's columns, each from the source field of the same name,
// from another source field ("Dest=Src") or a constant ("Dest='text'").
struct TCopyStep {
    // Source table without its extension; the same name goes into the failure messages and the
    // progress reports.
    QString Source;
    QString Dest;
    // Items are split at commas and at the first "=", so neither a field name nor a quoted
    // constant may hold a comma. An empty text means that columns are paired by name.
    QString Columns;
    // Drops a row whose copied columns all equal those of an earlier row; source fields that the
    // step does not list play no part in the comparison.
    bool Distinct = false;
};

// The older product: nineteen copies; what the old tables lack is filled in at once
// (every article in group "Toate", every amount in lei).
const std::vector<TCopyStep>& olderProductSteps()
{
    // One source field may feed several columns: in Item_in, Pret_achizitie becomes the price in
    // lei, the price in currency and the USD equivalent. Furn is not among the steps because its
    // repeated codes need the merging done in copyOlderSuppliers.
    static const std::vector<TCopyStep> steps = {
        {"Aeser", "Aeser", "Contor, Serie, Number"},
        {"Av_in", "Av_in", "Contor, Data_inregistrarii, Numar, Tip, Data, Furnizor, Explicatie, Contor_fact"},
        {"Av_out", "Av_out", "Contor, Data_inregistrarii, Numar, Tip, Data, Client, Explicatie, Data_scadenta, Contor_factura"},
        {"Avit_in", "Avit_in", "Contor, Contor_secundar, Cod_gestiune, Cod_articol, Cantitate, Pret_achizitie_lei=Pret_achizitie, TVA, Cont_marfa, Cont_TVA_Intrari, Cod_grupa='Toate', Valuta='LEI'"},
        {"Avit_out", "Avit_out", "Contor, Contor_secundar, Cod_gestiune, Cod_articol, Cantitate, Pret_achizitie, Pret_vinzare, TVA, Cont_marfa, Cont_cheltuieli, Cont_TVA_Iesiri, Cont_accize, Acciza, Cont_adaos, Cont_venituri, Cod_grupa='Toate'"},
        {"Catalog", "Catalog", "Cod, Denumire, Unitate_masura, Pret_vinzare, Cont_marfa, Cont_cheltuieli, Cont_TVA_Intrari, Cont_TVA_Iesiri, Coef_TVA, Cont_accize, Coef_accize, Cont_adaos, Cont_venituri, Grupa='Toate', Moneda='LEI'"},
        {"Cfser", "Cfser", "Contor, Serie, Number"},
        {"Chser", "Chser", "Contor, Data_platii, Numar"},
        {"Client", "Client", "Cod_client, Nume_client, Adresa, Judetul, Banca, Cont_bancar, Cod_fiscal, ORC, Tel, Fax, Cont"},
        {"Clnpay", "Clnpay", "Cod_client, Contor_document, Data_platii, Suma, Comentariu"},
        {"Counter", "Counter", "NewCounterIn, NewCounterOut"},
        {"Doc_in", "Doc_in", "Contor, Data_inregistrarii, Numar, Tip, Data, Furnizor, Explicatie"},
        {"Doc_out", "Doc_out", "Contor, Data_inregistrarii, Numar, Tip, Data, Client, Explicatie, Data_scadenta"},
        {"Fctser", "Fctser", "Contor, Serie, Number"},
        {"Gest", "Gest", "Cod, Denumire"},
        {"Item_in", "Item_in", "Contor, Contor_secundar, Cod_gestiune, Cod_articol, Cantitate, Pret_achizitie_lei=Pret_achizitie, TVA, Cont_marfa, Cont_TVA_Intrari, Cod_grupa='Toate', Pret_achizitie_valuta=Pret_achizitie, Valuta='LEI', Pret_echiv_USD=Pret_achizitie"},
        {"Item_out", "Item_out", "Contor, Contor_secundar, Cod_gestiune, Cod_articol, Cantitate, Pret_achizitie, Pret_vinzare, TVA, Cont_marfa, Cont_cheltuieli, Cont_TVA_Iesiri, Cont_accize, Acciza, Cont_adaos, Cont_venituri, Cod_grupa='Toate', Pret_vz_echiv_USD=Pret_vinzare"},
        // The older product paid its suppliers in lei only: the payments go to the lei
        // payments and nowhere else, so that each counts once in every payables window and
        // register (its receipts, marked "LEI", are domestic ones, not currency purchases).
        {"Splpay", "Splpay", "Cod_furn, Contor_document, Data_platii, Suma, Comentariu"},
        {"Stoc", "Stoc", "Cod_gestiune, Cod_articol, Pret_achizitie, Cantitate, Cod_grupa='Toate'"},
    };
    return steps;
}

// The previous version: twenty-four copies of distinct rows (the agents' receipts and the
// offers whole), then five tables copied whole.
const std::vector<TCopyStep>& previousVersionSteps()
{
    // Steps without the last member keep repeated rows, so two payments alike in date, amount and
    // comment both arrive. Catalog takes only Descriere here; the four generic names are joined to
    // it afterwards by mergeCatalogDescriptions.
    static const std::vector<TCopyStep> steps = {
        {"Aeser", "Aeser", "Contor, Serie, Number", true},
        {"Av_in", "Av_in", "Contor, Data_inregistrarii, Numar, Tip, Data, Furnizor, Explicatie, Contor_fact", true},
        {"Av_out", "Av_out", "Contor, Data_inregistrarii, Numar, Tip, Data, Client, Explicatie, Data_scadenta, Contor_factura", true},
        {"Avit_in", "Avit_in", "Contor, Contor_secundar, Cod_gestiune, Cod_grupa, Cod_articol, Cantitate, Pret_achizitie_valuta, Valuta, Pret_achizitie_lei, Pret_echiv_USD, TVA, Cont_marfa, Cont_TVA_Intrari", true},
        {"Avit_out", "Avit_out", "Contor, Contor_secundar, Cod_gestiune, Cod_grupa, Cod_articol, Cantitate, Pret_achizitie, Pret_vinzare, Pret_vz_echiv_USD, TVA, Cont_marfa, Cont_cheltuieli, Cont_TVA_Iesiri, Cont_accize, Acciza, Cont_adaos, Cont_venituri", true},
        {"Catalog", "Catalog", "Grupa, Cod, Denumire, Descriere, Unitate_masura, Generic 1, Generic 2, Generic 3, Generic 4, Pret_vinzare, Moneda, Cont_marfa, Cont_cheltuieli, Cont_TVA_Intrari, Cont_TVA_Iesiri, Coef_TVA, Cont_accize, Coef_accize, Cont_adaos, Cont_venituri", true},
        {"Cfser", "Cfser", "Contor, Serie, Number", true},
        {"Ch_agent", "Ch_agent", "Agent, Data, Tip, Chitanta, Suma, Comentariu", false},
        {"Chser", "Chser", "Contor, Data_platii, Numar", true},
        {"Client", "Client", "Cod_client, Nume_client, Adresa, Judetul, Banca, Cont_bancar, Cod_fiscal, ORC, Tel, Fax, Cont", true},
        {"Counter", "Counter", "NewCounterIn, NewCounterOut, NewCounterOff", true},
        {"Curs", "Curs", "Valuta, Data, Curs", true},
        {"Doc_in", "Doc_in", "Contor, Data_inregistrarii, Numar, Tip, Data, Furnizor, Explicatie", true},
        {"Doc_out", "Doc_out", "Contor, Data_inregistrarii, Numar, Tip, Data, Client, Explicatie, Data_scadenta, Agent", true},
        {"Fctser", "Fctser", "Contor, Serie, Number", true},
        {"Firmdata", "Firmdata", "Cod, Denumire, Adresa, Judet, Cod fiscal, ORC, Banca, Cont", true},
        {"Furn", "Furn", "Cod_furnizor, Nume_furnizor, Cont_creditor, Adresa, Banca, Cont_bancar, Cod_fiscal, ORC, Tel, Fax", true},
        {"Gest", "Gest", "Cod, Denumire", true},
        {"Grup", "Grup", "Cod_grupa, Denumire", true},
        {"Item_out", "Item_out", "Contor, Contor_secundar, Cod_gestiune, Cod_grupa, Cod_articol, Cantitate, Pret_achizitie, Pret_vinzare, Pret_vz_echiv_USD, TVA, Cont_marfa, Cont_cheltuieli, Cont_TVA_Iesiri, Cont_accize, Acciza, Cont_adaos, Cont_venituri", true},
        {"Of_item", "Of_item", "Contor, ContorSec, Group, Art, Name, UM, Descript, Gen1, Gen2, Gen3, Gen4, Price, Currency", true},
        {"Offer", "Offer", "Contor, Data, Client, Attn, FilledBy, Expl, Header, Footer", false},
        {"User", "User", "Init, Name, Psw, Acces", true},
        {"Valuta", "Valuta", "Moneda, Denumire", true},
        {"Clnpay", "Clnpay", "Cod_client, Contor_document, Data_platii, Suma, Comentariu"},
        {"Item_in", "Item_in", "Contor, Contor_secundar, Cod_gestiune, Cod_grupa, Cod_articol, Cantitate, Pret_achizitie_valuta, Valuta, Pret_achizitie_lei, Pret_echiv_USD, TVA, Cont_marfa, Cont_TVA_Intrari"},
        {"Splpay", "Splpay", "Cod_furn, Contor_document, Data_platii, Suma, Comentariu"},
        {"Splvpay", "Splvpay", "Cod_furn, Contor_document, Valuta, Data_platii, Suma, Comentariu"},
        {"Stoc", "Stoc", "Cod_gestiune, Cod_grupa, Cod_articol, Pret_achizitie, Cantitate"},
    };
    return steps;
}

// Tables a folder of the current version must hold to be taken for one.
const QStringList& currentVersionCore()
{
    // A folder may lack other tables of the stored schema: copyCurrentVersion skips those, while
    // one of these missing stops the import.
    static const QStringList tables = {"Catalog", "Doc_in", "Doc_out", "Item_in", "Item_out", "Stoc", "Gest", "Counter"};
    return tables;
}

// Built from the copy steps themselves, so a step added there is also required of the folder. Furn
// is added by hand since the older product's steps leave it out; for None the list is empty.
QStringList expectedTables(TParadoxImportKind kind)
{
    QStringList out;
    if (kind == TParadoxImportKind::OlderProduct) {
        for (const TCopyStep& s : olderProductSteps())
            if (!out.contains(s.Source)) out << s.Source;
        out << "Furn";
    } else if (kind == TParadoxImportKind::PreviousVersion) {
        for (const TCopyStep& s : previousVersionSteps())
            if (!out.contains(s.Source)) out << s.Source;
    } else if (kind == TParadoxImportKind::CurrentVersion) {
        out = currentVersionCore();
    }
    return out;
}

// Gives the table and the reason without naming the folder; importFolder wraps the result in
// failureText, which adds it.
QString tableFailure(const QString& table, const QString& why)
{
    return QString("Tabela %1.DB nu poate fi citita: %2").arg(table, why);
}

// Turns the reader's error into EDataImport, the type that importFolder catches and completes with
// the folder's name.
void openTable(TParadoxTable& t, const QString& dir, const QString& table)
{
    try {
        t.Open(paradoxFile(dir, table));
    } catch (const EParadoxTable& e) {
        throw EDataImport(tableFailure(table, QString::fromUtf8(e.what())));
    }
}

// Every right of the rights table, for the administrator's row.
QStringList rightColumns(TDatabase& db)
{
    // The list is read from the table as it stands in the database, so a right added to the schema
    // is granted without a change here. Niv_acces is left out because it is the level, not a
    // right.
    QStringList out;
    for (const TFieldDef& f : db.GetFieldDefs("Acces"))
        if (f.Name.compare("Niv_acces", Qt::CaseInsensitive) != 0)
            out << f.Name;
    return out;
}

// Level 0 is the administrator's. The old row is deleted first, so the call leaves one full-rights
// row whether or not the level was there before.
void seedAdministratorRights(TDatabase& db)
{
    const QStringList rights = rightColumns(db);
    // Names, marks and values grow together and must keep the same order, with the level 0 in
    // first place.
    QStringList names{QuoteIdent("Niv_acces")}, marks{"?"};
    QVariantList values{0};
    for (const QString& r : rights) {
        names << QuoteIdent(r);
        marks << "?";
        values << true;
    }
    db.ExecRaw("DELETE FROM " + db.TableRef("Acces") + " WHERE " + QuoteIdent("Niv_acces") + " = ?", {0});
    db.ExecRaw("INSERT INTO " + db.TableRef("Acces") + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", values);
}

// Adjusts a row before it is written (passwords hashed, rights of level 0 filled in).
using TRowFix = std::function<void(const QStringList& columns, QVariantList& values, const QSet<QString>& fromSource)>;

struct TColumnSource {
    // Holds the spelling of the step at first, then that of the destination table once the column
    // has been found there.
    QString Dest;
    int Field = -1;     // source field, or -1 for a constant
    QVariant Constant;
};

// Copies tables into a database it does not own, which must outlive it. It opens no transaction
// itself: runCopy holds one around the whole series, so that a failure in a late table does not
// leave the earlier ones committed.
class TTableCopier {
public:
    TTableCopier(TDatabase& db, const QString& dir) : m_db(db), m_dir(dir) {}

    // Copies one table; `step` names the source and the destination columns (none: every
    // column the source has, by name). Answers the number of rows written.
    qint64 Copy(const TCopyStep& step, const TRowFix& fix = {})
    {
        TParadoxTable src;
        openTable(src, m_dir, step.Source);
        // The names are gathered rather than shown at once; importFolder puts them all into one
        // message after the import has succeeded.
        if (src.CodePageAssumed() && !AssumedCodePage.contains(step.Source + ".DB"))
            AssumedCodePage << step.Source + ".DB";
        const TFieldDefs destDefs = m_db.GetFieldDefs(step.Dest);
        QStringList pk;
        for (const TIndexDef& ix : m_db.GetIndexDefs(step.Dest))
            if (ix.IsPrimary() || ix.Name.isEmpty()) pk = ix.FieldList();
        std::vector<TColumnSource> cols;
        // Answers a pointer into destDefs, good for the length of this call; null when the
        // destination has no such column.
        auto destDef = [&](const QString& name) -> const TFieldDef* {
            for (const TFieldDef& d : destDefs)
                if (d.Name.compare(name, Qt::CaseInsensitive) == 0) return &d;
            return nullptr;
        };
        // Without a list the two tables need not agree: a field found on one side only is passed
        // over, whereas a listed field that is missing raises an error.
        if (step.Columns.isEmpty()) {
            for (const TFieldDef& d : destDefs) {
                const int f = src.FieldIndex(d.Name);
                if (f >= 0) cols.push_back({d.Name, f, {}});
            }
        } else {
            for (const QString& raw : step.Columns.split(',')) {
                const QString item = raw.trimmed();
                // "Pret_achizitie_lei=Pret_achizitie" gives the destination before the sign and
                // the source field after it; an item without "=" uses its one name for both.
                const int eq = item.indexOf('=');
                TColumnSource c;
                c.Dest = (eq < 0 ? item : item.left(eq)).trimmed();
                const QString from = eq < 0 ? c.Dest : item.mid(eq + 1).trimmed();
                if (from.startsWith('\'')) {
                    // Cuts off the two quotes: "'Toate'" has 7 characters, so 5 are taken from
                    // position 1, which leaves "Toate".
                    c.Constant = from.mid(1, from.size() - 2);
                } else {
                    c.Field = src.FieldIndex(from);
                    // A listed field must exist; otherwise the column would be written empty in
                    // every row and nobody would be told.
                    if (c.Field < 0)
                        throw EDataImport(tableFailure(step.Source, QString("lipseste campul %1").arg(from)));
                }
                cols.push_back(c);
            }
        }
        QStringList names, marks;
        std::vector<std::unique_ptr<TField>> fields;
        QSet<QString> fromSource;
        for (TColumnSource& c : cols) {
            const TFieldDef* d = destDef(c.Dest);
            if (!d)
                throw EDataImport(QString("Tabela %1 nu are campul %2").arg(step.Dest, c.Dest));
            // The row fixes look names up with exact letter case ("Psw", "Niv_acces"), so the
            // destination's spelling replaces the one in the step.
            c.Dest = d->Name;
            names << QuoteIdent(d->Name);
            marks << "?";
            // These fields serve for their Coerce, which fits a value to the column's type and
            // size. There is one for each parameter, in the order of names and marks.
            auto f = std::make_unique<TField>(nullptr, d->Name, d->DataType, d->Size, fkData);
            f->IsPrimaryKey = pk.contains(d->Name, Qt::CaseInsensitive);
            fields.push_back(std::move(f));
            // Kept in lower case, as fillAdministratorRights asks for it. A constant does not
            // count as coming from the source.
            if (c.Field >= 0) fromSource.insert(d->Name.toLower());
        }
        QStringList columnNames;
        for (const TColumnSource& c : cols) columnNames << c.Dest;
        // Destination columns the row fix may fill in although the source lacks them.
        std::vector<std::unique_ptr<TField>> extraFields;
        QStringList extraNames;
        // A fix can fill a column only if the INSERT names it. For an Acces table without "Retur",
        // that column is appended here, gets null in each row, and the fix then sets it to true
        // for level 0.
        if (fix && step.Columns.isEmpty()) {
            for (const TFieldDef& d : destDefs) {
                if (columnNames.contains(d.Name, Qt::CaseInsensitive)) continue;
                extraNames << d.Name;
            }
        }
        for (const QString& n : extraNames) {
            const TFieldDef* d = destDef(n);
            names << QuoteIdent(d->Name);
            marks << "?";
            auto f = std::make_unique<TField>(nullptr, d->Name, d->DataType, d->Size, fkData);
            f->IsPrimaryKey = pk.contains(d->Name, Qt::CaseInsensitive);
            fields.push_back(std::move(f));
            columnNames << d->Name;
        }
        // An INSERT without columns would not be valid SQL, so the call ends before one is
        // prepared.
        if (names.isEmpty())
            return 0;  // the old table has none of the fields
        const QString sql = "INSERT INTO " + m_db.TableRef(step.Dest) + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
        TPreparedStatement insert(m_db, sql);
        QSet<QByteArray> seen;
        // At least 1, because the percentage divides by it and a table may report no records.
        const int total = std::max(1, src.RecordCount());
        qint64 written = 0, read = 0;
        // No percentage equals -1, so the first row written is reported whatever its share.
        int lastPercent = -1;
        QVariantList values;
        progress(step.Source, 0);
        while (true) {
            bool more = false;
            try {
                more = src.Next();
            } catch (const EParadoxTable& e) {
                throw EDataImport(tableFailure(step.Source, QString::fromUtf8(e.what())));
            }
            if (!more) break;
            // Counts the rows dropped as repeats too, so that the number in a failure message is
            // the row's place in the source. Three rows with the second a repeat give read 3 and
            // written 2.
            ++read;
            values.clear();
            try {
                for (const TColumnSource& c : cols)
                    values << (c.Field >= 0 ? src.Value(c.Field) : c.Constant);
            } catch (const EParadoxTable& e) {
                throw EDataImport(tableFailure(step.Source, QString::fromUtf8(e.what())));
            }
            // Keeps the values as long as the list of fields; the loop below indexes both with the
            // same number.
            for (int k = 0; k < extraNames.size(); ++k)
                values << QVariant();
            // The key is built before the fix and the conversion, so rows are compared as the
            // source holds them. The stream writes the type and the null mark along with the
            // value, so null and an empty text remain different. The keys stay in memory until the
            // table is done.
            if (step.Distinct) {
                QByteArray key;
                QDataStream ds(&key, QIODevice::WriteOnly);
                for (const QVariant& v : values) ds << v;
                if (seen.contains(key)) continue;
                seen.insert(key);
            }
            // The fix comes before the conversion, so what it puts in, such as true or a password
            // hash, is fitted to the column like any other value.
            if (fix) fix(columnNames, values, fromSource);
            try {
                // Conversion and insert share the try, so a value that does not fit and a row that
                // the engine refuses are both reported with their record number.
                for (int i = 0; i < values.size(); ++i)
                    values[i] = fields[size_t(i)]->Coerce(values[i]);
                insert.Exec(values);
            } catch (const EDatabaseError& err) {
                const auto* engine = dynamic_cast<const EDBEngineError*>(&err);
                throw EDataImport(QString("Tabela %1.DB, inregistrarea %2: %3").arg(step.Source).arg(read)
                                      .arg(engine ? engine->FullText() : err.Message()));
            }
            ++written;
            // Multiplied before dividing, in 64 bits: row 50 of 200 gives 25. A report goes out
            // when the whole percentage changes, not for each row, and is held at 100 should the
            // table have more rows than it declared.
            const int percent = int(read * 100 / total);
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(step.Source, std::min(percent, 100));
            }
        }
        // Closes the series also for an empty table and for one whose last rows were repeats,
        // which report nothing.
        progress(step.Source, 100);
        return written;
    }

    // File names with ".DB", gathered over all the Copy calls and each listed once.
    QStringList AssumedCodePage;

private:
    TDatabase& m_db;
    QString m_dir;
};

// Plain-text passwords of old user tables are stored hashed.
void hashPassword(const QStringList& columns, QVariantList& values, const QSet<QString>&)
{
    // The lookup is case-sensitive and relies on Copy passing the names as the destination spells
    // them.
    const int i = columns.indexOf("Psw");
    if (i < 0) return;
    const QString psw = values[i].toString();
    // A value that is already a hash is kept, since hashing it again would make the password
    // useless. An empty password becomes null instead of the hash of an empty text.
    if (!psw.isEmpty() && !IsPasswordHash(psw))
        values[i] = HashPassword(psw);
    else if (psw.isEmpty())
        values[i] = QVariant();
}

// Rights a level-7 table lacks (added by later versions) are given to the administrator.
void fillAdministratorRights(const QStringList& columns, QVariantList& values, const QSet<QString>& fromSource)
{
    // The null test matters: toInt of a null value is 0, and a row without a level would pass for
    // the administrator's.
    const int level = columns.indexOf("Niv_acces");
    if (level < 0 || values[level].isNull() || values[level].toInt() != 0) return;
    // A right that the source does hold keeps its value, even false. Where the source has Comenzi
    // but not Retur, level 0 keeps its own Comenzi and gets Retur as true; other levels keep null
    // there.
    for (int i = 0; i < columns.size(); ++i)
        if (i != level && !fromSource.contains(columns[i].toLower()))
            values[i] = true;
}

// Empty parts take no separator: "Surub" with "M8", "", "zincat" and "-" gives "Surub-M8-zincat".
// The result is cut to the size of the description field, so the last generic names are the first
// to be lost.
QString mergedDescription(const QString& description, const QStringList& generics, const QString& separator)
{
    QString text = description;
    for (const QString& g : generics) {
        if (g.isEmpty()) continue;
        if (!text.isEmpty()) text += separator;
        text += g;
    }
    return text.left(kDescriptionSize);
}

// The old catalog's description and its four generic names become the new description;
// rows are matched by their key (group and code).
void mergeCatalogDescriptions(TDatabase& db, const QString& dir, const QString& separator)
{
    TParadoxTable old;
    openTable(old, dir, "Catalog");
    // A field the old table lacks gets a negative index, which is read below as an empty text.
    const int grupa = old.FieldIndex("Grupa"), cod = old.FieldIndex("Cod"), descr = old.FieldIndex("Descriere");
    int gen[4];
    for (int i = 0; i < 4; ++i)
        gen[i] = old.FieldIndex(QString("Generic %1").arg(i + 1));
    // Counted after the copy, to be compared with the rows read again from the source.
    const qint64 newCount = db.Scalar("SELECT COUNT(*) FROM " + db.TableRef("Catalog")).toLongLong();
    TPreparedStatement update(db, "UPDATE " + db.TableRef("Catalog") + " SET " + QuoteIdent("Descriere") + " = ? WHERE " +
                                      QuoteIdent("Grupa") + " = ? AND " + QuoteIdent("Cod") + " = ?");
    qint64 oldCount = 0;
    try {
        while (old.Next()) {
            ++oldCount;
            QStringList generics;
            for (int g : gen)
                generics << (g >= 0 ? old.Text(g) : QString());
            const QString text = mergedDescription(descr >= 0 ? old.Text(descr) : QString(), generics, separator);
            // Nothing to write: the row keeps the description that the copy gave it.
            if (text.isEmpty()) continue;
            // A missing key field is matched as an empty text and not as null, because in SQL "="
            // with null finds no row.
            update.Exec({text, grupa >= 0 ? old.Text(grupa) : QString(""), cod >= 0 ? old.Text(cod) : QString("")});
        }
    } catch (const EParadoxTable& e) {
        throw EDataImport(tableFailure("Catalog", QString::fromUtf8(e.what())));
    }
    // The copy drops repeated rows, so 500 source rows with 2 repeats leave 498 and bring this
    // message. It is a notice; the import goes on.
    if (oldCount != newCount)
        ShowMessage("Cele doua cataloage de articole nu au acelasi numar de inregistrari ! ! !");
}

// Suppliers of the older product: distinct rows, a later row of the same code replacing
// an earlier one (append and update).
void copyOlderSuppliers(TDatabase& db, const QString& dir)
{
    TParadoxTable src;
    openTable(src, dir, "Furn");
    const QStringList cols = {"Cod_furnizor", "Nume_furnizor", "Cont_creditor", "Adresa", "Banca", "Cont_bancar", "Cod_fiscal", "ORC", "Tel", "Fax"};
    std::vector<int> idx;
    // The indexes follow the order of cols, so position 0 is the supplier's code, which the loop
    // below uses as the key.
    for (const QString& c : cols) {
        idx.push_back(src.FieldIndex(c));
        if (idx.back() < 0)
            throw EDataImport(tableFailure("Furn", QString("lipseste campul %1").arg(c)));
    }
    const TFieldDefs defs = db.GetFieldDefs("Furn");
    // The map holds the latest row of each code and the list holds the codes in order of first
    // appearance: rows A, B and again A are written as the second A, then B.
    std::map<QString, QVariantList> rows;
    std::vector<QString> order;
    try {
        while (src.Next()) {
            QVariantList v;
            for (int i : idx) v << src.Value(i);
            const QString code = v[0].toString();
            if (!rows.count(code)) order.push_back(code);
            rows[code] = v;
        }
    } catch (const EParadoxTable& e) {
        throw EDataImport(tableFailure("Furn", QString::fromUtf8(e.what())));
    }
    QStringList names, marks;
    std::vector<std::unique_ptr<TField>> fields;
    for (const QString& c : cols) {
        names << QuoteIdent(c);
        marks << "?";
        TFieldDef d;
        for (const TFieldDef& f : defs)
            if (f.Name.compare(c, Qt::CaseInsensitive) == 0) d = f;
        // The types and sizes come from the destination table, matched without regard to letter
        // case.
        auto f = std::make_unique<TField>(nullptr, c, d.DataType, d.Size, fkData);
        f->IsPrimaryKey = c == "Cod_furnizor";
        fields.push_back(std::move(f));
    }
    const QString sql = "INSERT INTO " + db.TableRef("Furn") + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
    // Writing starts after the whole source has been read, since a later row may still replace an
    // earlier one.
    for (const QString& code : order) {
        QVariantList v = rows[code];
        try {
            for (int i = 0; i < v.size(); ++i) v[i] = fields[size_t(i)]->Coerce(v[i]);
        } catch (const EDatabaseError& e) {
            throw EDataImport(QString("Tabela Furn.DB: %1").arg(e.Message()));
        }
        db.ExecRaw(sql, v);
    }
}

// After the tables come the rows that the constants in the steps refer to: the group "Toate" and
// the currency "LEI", which the older product did not have as records.
void copyOlderProduct(TTableCopier& copier, TDatabase& db, const QString& dir)
{
    for (const TCopyStep& s : olderProductSteps())
        copier.Copy(s);
    copyOlderSuppliers(db, dir);
    seedAdministratorRights(db);
    db.ExecRaw("INSERT INTO " + db.TableRef("Grup") + " (" + QuoteIdent("Cod_grupa") + ", " + QuoteIdent("Denumire") + ") VALUES (?, ?)",
               {"Toate", "Toate"});
    db.ExecRaw("INSERT INTO " + db.TableRef("Valuta") + " (" + QuoteIdent("Moneda") + ", " + QuoteIdent("Denumire") + ") VALUES (?, ?)",
               {"LEI", "LEI"});
    // The amounts are already in lei, so the currency gets the rate 1.
    db.ExecRaw("INSERT INTO " + db.TableRef("Curs") + " (" + QuoteIdent("Valuta") + ", " + QuoteIdent("Data") + ", " + QuoteIdent("Curs") +
                   ") VALUES (?, ?, ?)",
               {"LEI", QDate(2001, 1, 1), 1.0});
}

void copyPreviousVersion(TTableCopier& copier, TDatabase& db, const QString& dir, const QString& separator)
{
    for (const TCopyStep& s : previousVersionSteps()) {
        // Other tables pass an empty fix, which Copy tests as false and skips.
        copier.Copy(s, s.Dest == "User" ? TRowFix(hashPassword) : TRowFix());
        // No step copies Acces, so the administrator's row is made here, once, as a single step
        // writes Valuta.
        if (s.Dest == "Valuta")
            seedAdministratorRights(db);
    }
    // Runs last because it updates catalog rows that the copy must have inserted already.
    mergeCatalogDescriptions(db, dir, separator);
}

// The stored schema leads, not the folder: a Paradox file whose table the schema lacks is not
// copied. The columns are paired by name, so tables with fewer fields than today's are accepted.
void copyCurrentVersion(TTableCopier& copier, const QString& dir)
{
    const TVTables& schema = StoredSchema();
    for (int i = 0; i < schema.Count(); ++i) {
        const QString table = schema.Items(i).BaseName();
        // The table remains empty when its file is absent; importFolder has checked the
        // indispensable ones before.
        if (!paradoxFileExists(dir, table)) continue;
        TRowFix fix;
        if (table.compare("User", Qt::CaseInsensitive) == 0) fix = hashPassword;
        else if (table.compare("Acces", Qt::CaseInsensitive) == 0) fix = fillAdministratorRights;
        copier.Copy({table, table, QString(), false}, fix);
    }
}

QStringList paradoxFilesToArchive(const QString& dir)
{
    QStringList out;
    const QDir d(dir);
    // A name may fit more than one mask, hence the test for repeats. QDir matches masks without
    // regard to letter case, so "CATALOG.DB" is found by "*.db". The database file is kept out
    // whatever its extension.
    for (const char* mask : {"*.db", "*.mb", "*.px", "*.x*", "*.y*"})
        for (const QString& f : d.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System))
            if (!out.contains(f) && f != SQLiteFileName) out << f;
    return out;
}

const char* archiveName(TParadoxImportKind kind)
{
    switch (kind) {
    case TParadoxImportKind::OlderProduct: return kArchiveOlderProduct;
    case TParadoxImportKind::PreviousVersion: return kArchivePreviousVersion;
    default: return kArchiveCurrentVersion;
    }
}

// Moves the Paradox files into the archive folder; on failure every file moved goes back.
void archiveParadoxFiles(const QString& dir, const QString& archive)
{
    const QString a = dirPath(dir) + archive;
    // Noted before mkpath, so that undoing the moves does not remove an archive folder that was
    // there earlier.
    const bool created = !QFileInfo::exists(a);
    if (!QDir().mkpath(a))
        throw EDataImport("Nu pot crea directorul " + a);
    QStringList moved;
    for (const QString& f : paradoxFilesToArchive(dir)) {
        const QString to = a + "/" + f;
        // A file already archived under that name is not overwritten; it stops the move just as a
        // failed rename does.
        if (QFileInfo::exists(to) || !QFile::rename(dirPath(dir) + f, to)) {
            for (const QString& m : moved)
                QFile::rename(a + "/" + m, dirPath(dir) + m);
            if (created) QDir(a).removeRecursively();
            throw EDataImport("Nu pot muta fisierul " + f + " in directorul " + a);
        }
        moved << f;
    }
}

// importFolder recognises a finished message by its opening words, "Preluarea datelor", and does
// not wrap it twice. The text here and the test there must change together.
QString failureText(const QString& dir, const QString& why)
{
    return QString("Preluarea datelor din directorul %1 nu a reusit:\r%2\rDirectorul a ramas neschimbat; preluarea se reia la urmatoarea deschidere.")
        .arg(dir, why);
}

// What `ask` answers on the folder's database file, opened on a connection of its own:
// false for a missing or empty file, `whenUnreadable` for one the engine cannot read.
bool askEmbeddedDatabase(const QString& d, bool whenUnreadable, const std::function<bool(TDatabase&)>& ask)
{
    // The probe has its own connection, so TSTOCK is left alone. The catch covers opening as well
    // as the question, and the caller chooses which answer is the cautious one for it.
    const QString file = FindFileNoCase(d + SQLiteFileName);
    if (!QFileInfo::exists(file) || QFileInfo(file).size() == 0)
        return false;
    TDatabase probe("IMPORTPROBE");
    probe.SetDirectory(d);
    try {
        probe.Open();
        const bool answer = ask(probe);
        probe.Close();
        return answer;
    } catch (const EDatabaseError&) {
        return whenUnreadable;
    }
}

bool targetHoldsCatalog(const QString& dir)
{
    const QString d = dirPath(dir);
    // The PostgreSQL connection file takes precedence: where it exists, an embedded database in
    // the same folder is not asked.
    if (QFileInfo::exists(FindFileNoCase(d + PgConnectionFileName))) {
        TDatabase probe("IMPORTPROBE");
        probe.SetDirectory(d);
        try {
            probe.Open();
        } catch (const EDatabaseError&) {
            // A server that cannot be reached counts as having no catalog. The import then opens
            // the database itself, and an error met there is reported with its reason.
            return false;
        }
        const bool has = probe.TableExists("Catalog");
        probe.Close();
        return has;
    }
    // An unreadable file does not hold back the import; databaseHoldsData answers the opposite for
    // it, so the file is kept beside the new one.
    return askEmbeddedDatabase(d, false, [](TDatabase& db) { return db.TableExists("Catalog"); });
}

void runCopy(TDatabase& db, const QString& dir, TParadoxImportKind kind, const QString& separator, QStringList* assumed)
{
    TTableCopier copier(db, dir);
    // Opened before the schema is made, so that tables and rows are committed together and a
    // catalog is not committed before its data.
    TTransaction tr(db);
    CreateStoredSchema(db);
    switch (kind) {
    case TParadoxImportKind::OlderProduct: copyOlderProduct(copier, db, dir); break;
    case TParadoxImportKind::PreviousVersion: copyPreviousVersion(copier, db, dir, separator); break;
    case TParadoxImportKind::CurrentVersion: copyCurrentVersion(copier, dir); break;
    case TParadoxImportKind::None: break;
    }
    tr.Commit();
    // Handed out after the commit, so a caller gets the list only for a copy that was completed.
    if (assumed) *assumed = copier.AssumedCodePage;
}

// True when the folder's database file holds a row in any table, or cannot be read as a
// database at all (what it holds is then unknown). A file that was only opened, or an
// empty one, holds nothing.
bool databaseHoldsData(const QString& d)
{
    return askEmbeddedDatabase(d, true, [](TDatabase& db) {
        // Stops at the first row found; LIMIT 1 keeps the question quick on large tables.
        for (const QString& table : db.TableNames())
            if (db.ExecRaw("SELECT 1 FROM " + QuoteIdent(table) + " LIMIT 1").next()) return true;
        return false;
    });
}

// A free name beside the database file for a database file that the import replaces.
QString keptDatabaseName(const QString& d)
{
    // For "gestiune.sqlite" the names tried are "gestiune_inainte_de_preluare.sqlite", then the
    // same with "_2", "_3" and so on. A leftover "-wal" makes a name taken too, because SQLite
    // would apply that log to the database put under it.
    const QString base = QFileInfo(QString::fromUtf8(SQLiteFileName)).completeBaseName() + "_inainte_de_preluare";
    QString name = d + base + ".sqlite";
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + "-wal"); ++n)
        name = d + base + QString("_%1.sqlite").arg(n);
    return name;
}

// Builds the new database and archives the Paradox files; nothing changes on failure.
void importFolder(const QString& dir, TParadoxImportKind kind)
{
    QStringList missing;
    // The kind is worked out again, this time with the list of missing tables; if the folder no
    // longer answers to it, nothing is done.
    if (ParadoxImportKind(dir, &missing) != kind)
        return;
    {
        // ParadoxImportKind takes an unreadable catalog for the current version and lists nothing
        // missing, so the reason is found out here. The inner block ends the table object before
        // the files are moved.
        TParadoxTable catalog;
        try {
            openTable(catalog, dir, "Catalog");
        } catch (const EDataImport& e) {
            throw EDataImport(failureText(dir, e.Message()));
        }
    }
    // All the missing tables are named in one message, before anything is written.
    if (!missing.isEmpty())
        throw EDataImport(failureText(dir, "lipsesc tabelele " + missing.join(", ")));
    QString separator;
    // Asked before the database is touched, so that no transaction waits for the user. Only the
    // previous version's catalog needs it.
    if (kind == TParadoxImportKind::PreviousVersion)
        separator = hooks().AskSeparator ? hooks().AskSeparator() : AskCatalogSeparator();
    status("Se trece la versiunea noua Qarlin3!");
    status("Se executa transferul datelor!");
    const QString d = dirPath(dir);
    QStringList assumed;
    QString keptNotice;
    TDatabase& stock = Session().Database("TSTOCK");
    const bool onPg = QFileInfo::exists(FindFileNoCase(d + PgConnectionFileName));
    try {
        if (onPg) {
            TDatabase target("IMPORT");
            target.SetDirectory(d);
            target.Open();
            try {
                runCopy(target, dir, kind, separator, &assumed);
            } catch (...) {
                // The connection may still remember tables whose creation was undone with the
                // transaction.
                target.InvalidateCatalog();
                throw;
            }
            target.Close();
            // The session's connection was open before the tables existed, so what it remembers of
            // the database is out of date.
            if (stock.Connected()) stock.InvalidateCatalog();
            archiveParadoxFiles(dir, archiveName(kind));
        } else {
            // The new database is made beside the folder's files and takes the place of
            // "gestiune.sqlite" only when it is complete.
            const QString work = d + ".import_nou";
            // Clears what an import cut short may have left, so the new database starts from
            // nothing.
            QDir(work).removeRecursively();
            if (!QDir().mkpath(work))
                throw EDataImport("Nu pot crea directorul " + work);
            // Removes the work folder however the block is left, by an exception too. It is
            // declared before the target, whose inner block ends first, so the database is closed
            // by the time its folder goes.
            struct Cleanup {
                QString path;
                ~Cleanup() { QDir(path).removeRecursively(); }
            } cleanup{work};
            {
                TDatabase target("IMPORT");
                // The work folder is empty, so the database file has to be made by opening it.
                target.CreateIfMissing = true;
                target.SetDirectory(dirPath(work));
                target.Open();
                runCopy(target, dir, kind, separator, &assumed);
                // Must be closed before the file is moved: SQLite brings its write-ahead log into
                // the main file at the last close, and the main file is moved alone.
                target.Close();
            }
            // The session's connection is closed only if it is on this folder, since the file
            // under it is about to be replaced.
            const bool reopen = stock.Connected() && QDir(stock.Directory()) == QDir(d);
            if (reopen) stock.Close();
            const QString dest = d + SQLiteFileName;
            // The file found may be spelled in another letter case than dest, so it is moved by
            // its own name.
            const QString old = FindFileNoCase(dest);
            const bool hadOld = QFileInfo::exists(old);
            // A file there that holds anything (it has no catalog, or there would be no
            // import) is never deleted: it stays beside the new one, under a name of its
            // own, with its journal files. Only an empty file goes.
            const bool keepOld = hadOld && databaseHoldsData(d);
            // A file without data goes to a passing name, from which it can still be brought back
            // until the archiving has succeeded.
            const QString kept = keepOld ? keptDatabaseName(d) : d + ".gestiune_inainte_de_preluare.sqlite";
            auto moveOld = [&](const QString& from, const QString& to) {
                // SQLite finds the journal files by the database's name. Left behind, they would
                // be taken for the new database's own, and the old one would lose changes not yet
                // written into it.
                for (const char* suffix : {"-wal", "-shm", "-journal"})
                    if (QFileInfo::exists(from + suffix)) {
                        // QFile::rename does not overwrite, so an earlier file of that name has to
                        // go first.
                        QFile::remove(to + suffix);
                        QFile::rename(from + suffix, to + suffix);
                    }
                return QFile::rename(from, to);
            };
            if (hadOld) {
                // Clears a leftover under the passing name; a name from keptDatabaseName was
                // chosen because it is free.
                QFile::remove(kept);
                if (!moveOld(old, kept))
                    throw EDataImport("Nu pot inlocui fisierul " + old);
            }
            if (!QFile::rename(dirPath(work) + SQLiteFileName, dest)) {
                // The old file must be back in place before the session opens the folder again.
                if (hadOld) moveOld(kept, old);
                if (reopen) stock.Open();
                throw EDataImport("Nu pot crea fisierul " + dest);
            }
            // The new database counts only together with the archiving. If that fails, the new
            // file is removed and the old one returns, so a later opening finds no catalog in the
            // way and can import again.
            try {
                archiveParadoxFiles(dir, archiveName(kind));
            } catch (...) {
                QFile::remove(dest);
                if (hadOld) moveOld(kept, old);
                if (reopen) stock.Open();
                throw;
            }
            // The file without data is dropped only now, when no later step can need it back.
            if (hadOld && !keepOld) QFile::remove(kept);
            if (reopen) stock.Open();
            // Kept as text and shown after the block, when the work folder is gone and the session
            // is connected again.
            if (keepOld) keptNotice = QString(kKeptDatabaseNotice).arg(QDir::toNativeSeparators(old), QDir::toNativeSeparators(kept));
        }
    } catch (const EDataImport& e) {
        if (e.Message().startsWith("Preluarea datelor")) throw;
        throw EDataImport(failureText(dir, e.Message()));
    } catch (const EDatabaseError& e) {
        // An engine error carries a fuller text than the general message, so that is preferred
        // where there is one.
        const auto* engine = dynamic_cast<const EDBEngineError*>(&e);
        throw EDataImport(failureText(dir, engine ? engine->FullText() : e.Message()));
    }
    if (!keptNotice.isEmpty())
        ShowMessage(keptNotice);
    if (!assumed.isEmpty())
        ShowMessage("Tabelele " + assumed.join(", ") + " nu au cod de pagina; textul lor a fost citit in codul de pagina 1250 (Europa Centrala).");
}
}  // namespace

// The former hooks are saved before the new ones are set. Scopes may be nested but must end in
// reverse order, as each puts back what it found.
TImportHooksScope::TImportHooksScope(TImportHooks h)
    : m_previous(hooks())
{
    hooks() = std::move(h);
}

TImportHooksScope::~TImportHooksScope()
{
    hooks() = m_previous;
}

// False also for a catalog that is missing or unreadable, so a false answer alone does not prove
// the older product.
bool CatalogHasGrupa(const QString& dir)
{
    TParadoxTable t;
    try {
        t.Open(paradoxFile(dir, "Catalog"));
    } catch (const EParadoxTable&) {
        return false;
    }
    return t.HasField("Grupa");
}

// Asks for level 7 exactly, whereas ParadoxImportKind counts a higher level as the current version
// too.
bool IsCatalogLevel7(const QString& dir)
{
    TParadoxTable t;
    try {
        t.Open(paradoxFile(dir, "Catalog"));
    } catch (const EParadoxTable&) {
        return false;
    }
    return t.Level() == 7;
}

// Decides by the catalog alone; the other tables matter only for the list of missing ones. That
// list is emptied first, so it is valid on each return.
TParadoxImportKind ParadoxImportKind(const QString& dir, QStringList* missing)
{
    if (missing) missing->clear();
    if (!paradoxFileExists(dir, "Catalog"))
        return TParadoxImportKind::None;
    // A database with a catalog means that the import has been done; Paradox files still in the
    // folder are then ignored.
    if (targetHoldsCatalog(dir))
        return TParadoxImportKind::None;
    TParadoxImportKind kind;
    {
        TParadoxTable t;
        try {
            t.Open(paradoxFile(dir, "Catalog"));
        } catch (const EParadoxTable&) {
            // There but not readable (not missing): the import names it and says why.
            return TParadoxImportKind::CurrentVersion;
        }
        // The field is tested before the level: without Grupa it is the older product at whatever
        // level, with Grupa level 5 gives the previous version and level 7 the current one.
        kind = !t.HasField("Grupa") ? TParadoxImportKind::OlderProduct
               : t.Level() < 7       ? TParadoxImportKind::PreviousVersion
                                     : TParadoxImportKind::CurrentVersion;
    }
    if (missing)
        for (const QString& table : expectedTables(kind))
            if (!paradoxFileExists(dir, table)) *missing << table + ".DB";
    return kind;
}

// The copy alone, into a database the caller has opened: the schema is made and the rows written
// in one transaction, but no missing tables are looked for, no files are archived, and the tables
// with an assumed code page are not reported.
void CopyParadoxTables(TDatabase& db, const QString& dir, TParadoxImportKind kind, const QString& separator)
{
    runCopy(db, dir, kind, separator, nullptr);
}

// False means that the folder is not of this kind and nothing was done; a failed import does not
// answer false but raises EDataImport.
bool ImportOlderProduct(const QString& dir)
{
    if (ParadoxImportKind(dir) != TParadoxImportKind::OlderProduct) return false;
    importFolder(dir, TParadoxImportKind::OlderProduct);
    return true;
}

// The one import of the three that may ask for the catalog separator.
bool ImportPreviousVersion(const QString& dir)
{
    if (ParadoxImportKind(dir) != TParadoxImportKind::PreviousVersion) return false;
    importFolder(dir, TParadoxImportKind::PreviousVersion);
    return true;
}

// Also takes on a catalog that cannot be read, which ParadoxImportKind reports as this kind, so
// that the user learns the reason.
bool ImportCurrentVersion(const QString& dir)
{
    if (ParadoxImportKind(dir) != TParadoxImportKind::CurrentVersion) return false;
    importFolder(dir, TParadoxImportKind::CurrentVersion);
    return true;
}

// ---- structure upgrades

namespace {
// The fields of a table's primary key in the stored schema (none for a table it lacks).
QStringList storedKeyFields(const QString& table)
{
    if (const TVTable* t = StoredSchema().Find(table))
        for (const TVIndexDef& ix : t->Indexes)
            if (ix.Options & vixPrimary) return SplitFieldNames(ix.Fields);
    return {};
}

// The blank a key field holds (keys stay unique: '' for text, 0 for numbers); null for a
// type without one.
QVariant keyBlank(TFieldType type)
{
    // An empty text that is not null, since a null one would stand for no value.
    if (IsTextType(type)) return QString("");
    if (IsNumericType(type)) return 0.0;
    return {};
}

// Gives a table of an older structure the primary key of the stored schema: key fields
// still NULL take the key's blank first, so the rows keep their place under the key.
void rebuildStoredKey(TDatabase& db, const QString& table)
{
    const TVTable* def = StoredSchema().Find(table);
    if (!def) return;
    const TIndexDefs wanted = EngineIndexDefs(*def);
    // The key is expected as the first of the index definitions; a table whose first index is
    // another kind is left as it is.
    if (wanted.empty() || !wanted.front().IsPrimary()) return;
    const TFieldDefs fields = db.GetFieldDefs(table);
    TTransaction tr(db);
    // NULLs are replaced before the index is built. Key fields that the table lacks, or whose type
    // has no blank, are passed over.
    for (const QString& key : wanted.front().FieldList())
        for (const TFieldDef& f : fields)
            if (f.Name.compare(key, Qt::CaseInsensitive) == 0 && !keyBlank(f.DataType).isNull())
                db.ExecRaw("UPDATE " + db.TableRef(table) + " SET " + QuoteIdent(f.Name) + " = ? WHERE " + QuoteIdent(f.Name) + " IS NULL",
                           {keyBlank(f.DataType)});
    db.AddIndex(table, wanted.front());
    tr.Commit();
}
}  // namespace

bool RestructureTable(TDatabase& db, const QString& table, const TFieldDef& field)
{
    // False when there is nothing to add, because the table is missing or already has the field; a
    // repeated call therefore changes nothing.
    if (!db.TableExists(table)) return false;
    for (const TFieldDef& f : db.GetFieldDefs(table))
        if (f.Name.compare(field.Name, Qt::CaseInsensitive) == 0) return false;
    TTransaction tr(db);
    db.AddColumn(table, field);
    // A field of the key takes the key's blank on the rows already there, so that the key
    // finds them and can be built over them.
    if (storedKeyFields(table).contains(field.Name, Qt::CaseInsensitive) && !keyBlank(field.DataType).isNull())
        db.ExecRaw("UPDATE " + db.TableRef(table) + " SET " + QuoteIdent(field.Name) + " = ?", {keyBlank(field.DataType)});
    tr.Commit();
    return true;
}

namespace {
// Leaves TSTOCK connected to the folder when it succeeds. Null means that there is no database to
// upgrade, and both callers then end quietly.
TDatabase* upgradeDatabase(const QString& dir)
{
    TDatabase& db = Session().Database("TSTOCK");
    const QString d = dirPath(dir);
    if (!QFileInfo::exists(FindFileNoCase(d + SQLiteFileName)) && !QFileInfo::exists(FindFileNoCase(d + PgConnectionFileName)))
        return nullptr;
    // A connection that is already on this folder is used as it stands.
    if (!db.Connected() || QDir(db.Directory()) != QDir(d)) {
        db.SetDirectory(d);
        try {
            db.Open();
        } catch (const EDatabaseError&) {
            return nullptr;  // not a database: the validation says so
        }
    }
    return &db;
}
}  // namespace

void UpgradeStructure(const QString& dir)
{
    TDatabase* pdb = upgradeDatabase(dir);
    if (!pdb) return;
    TDatabase& db = *pdb;
    // A row in Versiune marks a database that is past these steps; a missing or an empty table
    // lets them run.
    if (db.TableExists("Versiune") && db.Scalar("SELECT COUNT(*) FROM " + db.TableRef("Versiune")).toLongLong() > 0)
        return;
    struct Step {
        const char* table;
        TFieldDef field;
    };
    const Step steps[] = {
        {"Ch_agent", {"Emitent", ftString, 100}},
        {"Acces", {"Comenzi", ftBoolean}},
        {"Acces", {"Comenzi_Emise", ftBoolean}},
        {"Acces", {"Comenzi_Neonorate", ftBoolean}},
        {"Acces", {"Centralizator", ftBoolean}},
        {"Acces", {"Stoc_Total", ftBoolean}},
        {"Acces", {"Modul_Aux", ftBoolean}},
        {"Acces", {"Op_Arhivare", ftBoolean}},
        {"Acces", {"Vinz_Zilnice", ftBoolean}},
        {"Acces", {"Vinz_Perioada", ftBoolean}},
        {"Item_out", {"Lot", ftString, 30}},
        {"Item_out", {"Agent", ftString, 3}},
        {"Item_in", {"Lot", ftString, 30}},
        {"Stoc", {"Lot", ftString, 30}},
    };
    // One transaction around the whole list, so that the steps are committed together.
    TTransaction tr(db);
    for (const Step& s : steps) {
        if (!db.TableExists(s.table)) continue;
        // RestructureTable makes the same test, but the message must appear only for a table that
        // really changes. The key of Stoc too is rebuilt only on the run that adds Lot.
        bool has = false;
        for (const TFieldDef& f : db.GetFieldDefs(s.table))
            has = has || f.Name.compare(s.field.Name, Qt::CaseInsensitive) == 0;
        if (has) continue;
        ShowMessage(QString("Se actualizeaza structura fisierului ") + s.table);
        RestructureTable(db, s.table, s.field);
        // The stock record without lots was keyed without them: it takes its whole key.
        if (QString(s.table) == "Stoc") rebuildStoredKey(db, s.table);
    }
    tr.Commit();
}

// Has no test of Versiune: it may run at each opening, because each step first looks whether its
// field or table is there. Answers true when Capital_text was added by this call.
bool UpgradeStructureLate(const QString& dir)
{
    TDatabase* pdb = upgradeDatabase(dir);
    if (!pdb) return false;
    TDatabase& db = *pdb;
    struct Step {
        const char* table;
        TFieldDef field;  // no name: the step makes the table itself when it is missing
        // Grants the new right to level 0 on rows that already exist; the other levels stay
        // without a value.
        bool administratorRight;
    };
    const Step steps[] = {
        {"Grup", {"Target", ftBoolean}, false},
        {"Counter", {"NewCounterOffC", ftFloat}, false},
        {"Client", {"Discount", ftFloat}, false},
        {"Client", {"Grila", ftInteger}, false},
        {"Client", {"Lock", ftBoolean}, false},
        {"Client", {"Limita_credit", ftFloat}, false},
        {"Catalog", {"Stock_minim", ftFloat}, false},
        {"Target", {}, false},
        {"Serie", {}, false},
        {"Item_in", {"Serii", ftBoolean}, false},
        {"Catalog", {"Cod_bare", ftString, 60}, false},
        {"Item_in", {"Cod_bare", ftString, 60}, false},
        {"Item_out", {"Cod_bare", ftString, 60}, false},
        {"Stoc", {"Cod_bare", ftString, 60}, false},
        {"Acces", {"Retur", ftBoolean}, true},
        {"Acces", {"Grila_discount", ftBoolean}, true},
        {"Counter", {"NewCounterProf", ftFloat}, false},
        // the issue document a transfer receipt came from
        {"Doc_in", {"Contor_out", ftFloat}, false},
        {"Firmdata", {"Capital", ftFloat}, false},
        {"Firmdata", {"Capital_text", ftString, 100}, false},
    };
    bool capitalText = false;
    TTransaction tr(db);
    // Tables are made only in a database of ours, never in a foreign file of that name.
    const bool ours = db.TableExists("Catalog");
    for (const Step& s : steps) {
        if (s.field.Name.isEmpty()) {
            const TVTable* def = StoredSchema().Find(s.table);
            // A table already there is not touched, and one that the stored schema does not know
            // cannot be made.
            if (!ours || !def || db.TableExists(s.table)) continue;
            status("Se actualizeaza baza de date !");
            // Made with all the fields and indexes of the stored schema, so it needs no further
            // steps.
            db.CreateTable(def->BaseName(), EngineFieldDefs(*def), EngineIndexDefs(*def));
            continue;
        }
        if (!db.TableExists(s.table)) continue;
        bool has = false;
        for (const TFieldDef& f : db.GetFieldDefs(s.table))
            has = has || f.Name.compare(s.field.Name, Qt::CaseInsensitive) == 0;
        if (has) continue;
        status("Se actualizeaza baza de date !");
        RestructureTable(db, s.table, s.field);
        if (s.administratorRight)
            db.ExecRaw("UPDATE " + db.TableRef(s.table) + " SET " + QuoteIdent(s.field.Name) + " = ? WHERE " + QuoteIdent("Niv_acces") + " = ?",
                       {true, 0});
        // Set anew by each step that adds a field, so the answer holds only while Capital_text
        // remains the last step of the list.
        capitalText = QString(s.table) == "Firmdata" && s.field.Name == "Capital_text";
    }
    tr.Commit();
    return capitalText;
}

// ---- the catalog separator

TSeparatorForm::TSeparatorForm(QWidget* owner)
    : QDialog(owner)
{
    setObjectName("SeparatorForm");
    setWindowTitle("Separare cimpuri din catalog");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(
        "            In Qarlin3 coloanele  \"Descriere\" ,  \"Generic 1\" ,  \"Generic 2\" ,  \"Generic 3\" si \"Generic 4\" din Catalogul de "
        "articole se insumeaza.Scrieti caracterele cu care doriti sa le separati (daca doriti):",
        this);
    label->setWordWrap(true);
    layout->addWidget(label);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    // At most five characters, as the separator is repeated between the parts and takes room from
    // the description.
    Edit1->setMaxLength(5);
    layout->addWidget(Edit1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
    // accept sets the dialog's result, which Separator reads afterwards to tell OK from closing
    // the window.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Closing the window gives an empty text and the parts are joined directly, "SurubM8"; OK with an
// empty box gives a space, "Surub M8"; OK with "; " gives "Surub; M8".
QString TSeparatorForm::Separator() const
{
    if (result() != QDialog::Accepted) return QString();
    return Edit1->text().isEmpty() ? QString(" ") : Edit1->text();
}

QString AskCatalogSeparator()
{
    // exec waits until the window is closed; the form still exists then, so its result and text
    // can be read.
    TSeparatorForm form;
    form.exec();
    return form.Separator();
}
