/*
 * Checks a database against a list of stored table definitions and brings it into line by creating
 * tables and rebuilding indexes. Validate drives the work: scanTables lists the tables present,
 * CheckTable compares each one found, and CreateTable adds those that are absent, once the
 * handlers or the acceptance of a whole new database allow it. These steps share one connection
 * through the counted Use guard, so nested calls work on the connection the outermost call
 * obtained. A mismatch goes through reportBadTable, which either returns to let the check go on or
 * throws EDBValidate. CreateStoredSchema stands apart: it fills a given connection from the stored
 * schema and asks nothing.
 */
#include "schema/database_validator.h"

#include "platform/core/files.h"
#include "schema/stored_schema.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

// ---------------------------------------------------------------------------------------
// Descriptors

TFieldDefs EngineFieldDefs(const TVTable& table)
{
    TFieldDefs out;
    // The cast keeps the number as it is, so the definition's type codes must have the same values
    // as the engine's TFieldType. CheckTable relies on the same match when it compares the types
    // as integers.
    for (const TVFieldDef& f : table.Fields)
        out.emplace_back(f.Name, TFieldType(f.FieldType), f.Size, f.Required);
    return out;
}

TIndexDefs EngineIndexDefs(const TVTable& table)
{
    TIndexDefs out;
    for (const TVIndexDef& ix : table.Indexes)
        out.emplace_back(ix.Name, ix.Fields, ix.Options);
    return out;
}

void CreateStoredSchema(TDatabase& db)
{
    // A connection opened here stays open for the caller.
    if (!db.Connected()) db.Open();
    // One transaction spans all the tables; an exception on the way leaves before the Commit
    // below.
    TTransaction tr(db);
    const TVTables& schema = StoredSchema();
    for (int i = 0; i < schema.Count(); ++i) {
        const TVTable& t = schema.Items(i);
        // A table that is already there is left alone, with no comparison of its fields; that is
        // the work of CheckTable.
        if (!db.TableExists(t.BaseName())) db.CreateTable(t.BaseName(), EngineFieldDefs(t), EngineIndexDefs(t));
    }
    tr.Commit();
}

// ---------------------------------------------------------------------------------------
// Connection uses

class TDatabaseValidator::Use {
public:
    // Pairs acquire with release by scope, so the count also comes down when a check throws. Each
    // public operation holds its own Use, and the inner ones only raise the count.
    explicit Use(TDatabaseValidator& v) : m_v(v), m_db(v.acquire()) {}
    ~Use() { m_v.release(); }
    TDatabase& db() { return m_db; }

private:
    TDatabaseValidator& m_v;
    TDatabase& m_db;
};

TDatabaseValidator::TDatabaseValidator() { m_tables.SetOwner(this); }

TDatabaseValidator::~TDatabaseValidator() = default;

TDatabase& TDatabaseValidator::acquire()
{
    ++m_useCount;
    // A connection set from outside takes precedence and is neither opened nor configured here.
    if (m_database) return *m_database;
    // Only the first use in a nest creates the own connection; later ones get the same object, so
    // references taken by the outer calls stay valid.
    if (!m_own) {
        m_own = std::make_unique<TDatabase>(QStringLiteral("DBValidator"));
        m_own->SetDirectory(m_directory);
    }
    return *m_own;
}

void TDatabaseValidator::release()
{
    // Only the own connection is closed, and only by the last use; one supplied by the caller
    // keeps its state.
    if (--m_useCount == 0 && m_own) {
        // This runs from the destructor of Use, where an escaping exception would end the program,
        // so an error on closing is dropped.
        try {
            m_own->Close();
        } catch (...) {
        }
        m_own.reset();
    }
}

// ---------------------------------------------------------------------------------------
// Properties

static QString withoutTrailingDelimiter(QString d)
{
    // With the separators unified first, only '/' has to be stripped. "/srv/date//" becomes
    // "/srv/date", while a lone "/" is kept because it is the root itself.
    d = QDir::fromNativeSeparators(d);
    while (d.size() > 1 && d.endsWith('/')) d.chop(1);
    return d;
}

QString TDatabaseValidator::Directory() const
{
    // The connection's own folder when it has one (it may have been re-pointed since).
    const TDatabase* db = m_database ? m_database : m_own.get();
    if (db) {
        const QString path = withoutTrailingDelimiter(db->Directory());
        if (!path.isEmpty())
            return path;
    }
    return withoutTrailingDelimiter(m_directory);
}

void TDatabaseValidator::SetDirectory(const QString& dir)
{
    // Stored even with no connection in hand: acquire gives this folder to the own connection it
    // makes later.
    m_directory = withoutTrailingDelimiter(dir);
    TDatabase* db = m_database ? m_database : m_own.get();
    if (!db) return;
    const bool was = db->Connected();
    if (was) db->Close();
    db->SetDirectory(m_directory);
    if (was && !m_directory.isEmpty()) {
        // A directory without a database stays closed; Validate decides what to do.
        try {
            db->Open();
        } catch (const EDatabaseError&) {
        }
    }
}

void TDatabaseValidator::SetTables(const TVTables& tables)
{
    m_tables = tables;
    // The owner is set again after the assignment, as in the constructor, so the copied list
    // belongs to this validator.
    m_tables.SetOwner(this);
}

void TDatabaseValidator::SetCustomMessage(const QString& text)
{
    const QString t = text.trimmed();
    if (!t.isEmpty()) m_customMessage = QStringLiteral("\r\n\n") + t;
}

void TDatabaseValidator::SetTableLevel(int level)
{
    if (level != 3 && level != 4 && level != 5 && level != 7) throw std::invalid_argument(ValidMsg::BadLevel);
    m_tableLevel = level;
    // Keeps the stored size valid for the new level: 32768 accepted at level 7 becomes 4096 on a
    // change to level 4. Going back up does not restore it.
    if ((level == 3 || level == 4) && m_blockSize > 4096) m_blockSize = 4096;
}

void TDatabaseValidator::SetBlockSize(int size)
{
    // The limits follow the current level, so a size of 16384 needs level 5 or 7 set beforehand.
    // 8192 is refused at every level.
    const bool small = size == 1024 || size == 2048 || size == 4096;
    if (m_tableLevel == 3 || m_tableLevel == 4) {
        if (!small) throw std::invalid_argument(ValidMsg::BadBlockSize34);
    } else if (!small && size != 16384 && size != 32768) {
        throw std::invalid_argument(ValidMsg::BadBlockSize57);
    }
    m_blockSize = size;
}

void TDatabaseValidator::SetFillInFactor(int percent)
{
    // Both ends are excluded: 0 and 100 are refused, 1 and 99 accepted.
    if (percent < 1 || percent > 99) throw std::invalid_argument(ValidMsg::BadFillFactor);
    m_fillInFactor = percent;
}

// ---------------------------------------------------------------------------------------
// Validation

QString TDatabaseValidator::fmt(const char* pattern, const QStringList& args) const
{
    const QString p = QString::fromUtf8(pattern);
    QString out;
    int next = 0;
    // Walks the pattern only and never rescans inserted text, so a folder name that itself
    // contains "%s" is copied as it stands and uses up no argument.
    for (int i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 1 < p.size() && p[i + 1] == 's') {
            // value() gives an empty string past the end of the list, so a pattern with more
            // places than arguments still formats.
            out += args.value(next++);
            ++i;
        } else {
            out += p[i];
        }
    }
    return out;
}

static bool fileThere(const QString& dir, const char* name)
{
    return QFileInfo(FindFileNoCase(IncludeTrailingPathDelimiter(dir) + QString::fromLatin1(name))).isFile();
}

void TDatabaseValidator::progress(int percent)
{
    if (OnProgress) OnProgress(*this, percent);
}

QStringList TDatabaseValidator::scanTables(TDatabase& db)
{
    {
        // The embedded database writes beside its file (journal, shared memory).
        const QString dir = db.Directory();
        // Done even for a connection that is already open, and skipped when the folder has a
        // PostgreSQL connection file, since the data is then not written beside it.
        if (!dir.isEmpty() && fileThere(dir, SQLiteFileName) && !fileThere(dir, PgConnectionFileName) && !IsDirectoryWritable(dir))
            throw EDBValidate(fmt(ValidMsg::NotWritable, {Directory(), m_customMessage}));
    }
    if (!db.Connected()) {
        const QString dir = db.Directory();
        // An empty list is the answer for "no database here"; Validate then finds every table
        // missing and can offer to create one.
        if (dir.isEmpty() || !QFileInfo(dir).isDir()) return {};
        const bool hasPg = fileThere(dir, PgConnectionFileName);
        const bool hasFile = fileThere(dir, SQLiteFileName);
        if (!hasPg && !hasFile) return {};  // no database here yet
        // An empty file is no database yet; opening it would already write to it, before
        // the user agreed to create one.
        if (!hasPg && QFileInfo(FindFileNoCase(IncludeTrailingPathDelimiter(dir) + QString::fromLatin1(SQLiteFileName))).size() == 0)
            return {};
        // The PostgreSQL connection file wins when both files are present.
        if (hasPg) {
            db.Open();  // a server that cannot be reached is the engine's error
        } else {
            try {
                db.Open();
            } catch (const EDatabaseError&) {
                // The file is there but is not a database: never overwrite it.
                throw EDBValidate(fmt(ValidMsg::NoDatabase, {Directory(), m_customMessage}));
            }
        }
    }
    QStringList names;
    try {
        // Upper case here matches the upper-cased base name that Validate looks up, which makes
        // the search independent of case.
        for (const QString& n : db.TableNames()) names << n.toUpper();
    } catch (const EDBEngineError&) {
        // SQLite can open a file without reading it and discover only at the first query that it
        // is no database, so the same message is needed here as for a failed Open.
        if (!db.IsSQLite()) throw;
        throw EDBValidate(fmt(ValidMsg::NoDatabase, {Directory(), m_customMessage}));
    }
    return names;
}

void TDatabaseValidator::openForCreate(TDatabase& db)
{
    // An open connection needs no preparation, so in a run of creations only the first can do the
    // work below.
    if (db.Connected()) return;
    const QString dir = db.Directory();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        throw EDBValidate(fmt(ValidMsg::NoDatabase, {Directory(), m_customMessage}));
    if (!IsDirectoryWritable(dir))
        throw EDBValidate(fmt(ValidMsg::NotWritable, {Directory(), m_customMessage}));
    // Must be read before Open, which creates the file and would make it look old.
    const bool newFile = !fileThere(dir, PgConnectionFileName) && !fileThere(dir, SQLiteFileName);
    // The flag may belong to the caller's connection, so it is put back on success and on failure
    // alike.
    const bool before = db.CreateIfMissing;
    db.CreateIfMissing = true;
    try {
        db.Open();
    } catch (...) {
        db.CreateIfMissing = before;
        throw;
    }
    db.CreateIfMissing = before;
    if (newFile && db.IsSQLite()) {
        // A new file takes its page size from the block size; the page size only changes
        // while the file is not in write-ahead mode.
        const QVariant current = db.Scalar(QStringLiteral("PRAGMA page_size"));
        // The order matters: the file leaves write-ahead mode, the new size is requested, VACUUM
        // rewrites the file with it, and write-ahead mode returns. With pages of 4096 and a block
        // size of 2048 all four steps run.
        if (current.toInt() != m_blockSize) {
            db.ExecRaw(QStringLiteral("PRAGMA journal_mode=DELETE"));
            db.ExecRaw(QStringLiteral("PRAGMA page_size=%1").arg(m_blockSize));
            db.ExecRaw(QStringLiteral("VACUUM"));
            db.ExecRaw(QStringLiteral("PRAGMA journal_mode=WAL"));
        }
    }
}

void TDatabaseValidator::Validate()
{
    // Held for the whole run, so CheckTable and CreateTable reuse this connection instead of
    // opening and closing one per table.
    Use use(*this);
    TDatabase& db = use.db();
    const int total = m_tables.Count();
    // Points into m_tables, so the table list must not be changed by a handler while the run
    // lasts.
    std::vector<const TVTable*> missing;
    bool createAll = false;
    // Repeats only when the user picks another folder, which has to be scanned afresh because it
    // may already hold tables.
    for (;;) {
        progress(0);
        missing.clear();
        const QStringList names = scanTables(db);
        int done = 0;
        for (int i = 0; i < total; ++i) {
            const TVTable& t = m_tables.Items(i);
            if (names.contains(t.BaseName().toUpper())) {
                CheckTable(t, RecreateIndex);
                ++done;
                progress(done * 100 / total);
            } else {
                missing.push_back(&t);
            }
        }
        // An empty list of definitions must leave here first, since zero missing of zero would
        // otherwise pass for an absent database. If even one table exists, the others are handled
        // singly below.
        if (total == 0 || int(missing.size()) != total) break;
        // None of the tables exists: no database here.
        const QString noDb = fmt(ValidMsg::NoDatabase, {Directory(), m_customMessage});
        if (!OnAbsentDatabase) throw EDBValidate(noDb);
        // Starts as a refusal, so a handler that leaves it untouched ends the run with the error.
        bool create = false;
        QString newDirectory;
        OnAbsentDatabase(*this, fmt(ValidMsg::NoDatabaseCreate, {Directory(), m_customMessage}), create, newDirectory);
        if (!create) throw EDBValidate(noDb);
        // An empty answer keeps the directory.
        if (!newDirectory.isEmpty() && withoutTrailingDelimiter(newDirectory) != Directory()) {
            SetDirectory(newDirectory);
            continue;
        }
        // The consent covers the whole database, so OnAbsentTable is not asked for each table.
        createAll = true;
        break;
    }
    // Carries on the count of the scan: with 3 of 8 tables present it stopped at 37 percent, and
    // the first missing one brings 50.
    int done = total - int(missing.size());
    for (const TVTable* t : missing) {
        if (createAll) {
            CreateTable(*t);
        } else if (OnAbsentTable) {
            bool create = false;
            OnAbsentTable(*this, fmt(ValidMsg::NoTableCreate, {t->TableName, m_customMessage}), create);
            // A refused table stays absent without an error and still counts as done; only the
            // lack of a handler raises one.
            if (create) CreateTable(*t);
        } else {
            throw EDBValidate(fmt(ValidMsg::NoTable, {t->TableName, m_customMessage}));
        }
        ++done;
        progress(done * 100 / total);
    }
    progress(100);
}

void TDatabaseValidator::reportBadTable(const TVTable& table, const QString& msg)
{
    // Returns only when the handler agrees to proceed, so callers must be ready to continue after
    // the mismatch.
    if (OnBadTable) {
        bool proceed = false;
        OnBadTable(table, msg, proceed);
        if (proceed) return;
    }
    throw EDBValidate(msg);
}

namespace {

bool sameIndex(const TIndexDef& real, const TVIndexDef& def, const TVTable& table)
{
    // The case-insensitive bit only means something for text fields: an index on numbers
    // or dates reads back without it.
    int mask = 0xFF;
    bool anyText = false;
    for (const QString& f : SplitFieldNames(def.Fields))
        for (const TVFieldDef& fd : table.Fields)
            if (fd.Name.compare(f, Qt::CaseInsensitive) == 0 && IsTextType(TFieldType(fd.FieldType))) anyText = true;
    if (!anyText) mask &= ~int(vixCaseInsensitive);
    // Name and field list must match to the letter, while findIndex ignores case. An index whose
    // name differs only in case is therefore found but counts as different.
    return real.Name == def.Name && real.Fields == def.Fields && (real.Options & mask) == (def.Options & mask);
}

const TIndexDef* findIndex(const TIndexDefs& real, const QString& name)
{
    // The result points into the list passed in and is valid only as long as that list is.
    for (const TIndexDef& r : real)
        if (r.Name.compare(name, Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

}  // namespace

void TDatabaseValidator::CheckTable(const TVTable& table, bool recreateIndex)
{
    Use use(*this);
    TDatabase& db = use.db();
    const QString name = db.ResolveTableName(table.BaseName());
    TFieldDefs realFields;
    TIndexDefs realIndexes;
    db.GetTableDefs(name, realFields, realIndexes);

    // On SQLite each column carries the check of its type and width; a column without it
    // would take values the other engine refuses.
    const QStringList unchecked = db.UncheckedFields(name);
    QStringList keyFields;
    for (const TVIndexDef& ix : table.Indexes)
        if (ix.Options & vixPrimary) keyFields = SplitFieldNames(ix.Fields);
    for (const TVFieldDef& f : table.Fields) {
        const TFieldDef* real = nullptr;
        for (const TFieldDef& r : realFields)
            if (r.Name.compare(f.Name, Qt::CaseInsensitive) == 0) real = &r;
        if (!real) {
            reportBadTable(table, fmt(ValidMsg::FieldAbsent, {f.Name, table.TableName, m_customMessage}));
            // There is no column to compare, so an accepted absence moves on to the next field.
            continue;
        }
        // The size of a blob field is not compared at all.
        bool sizeOk = real->Size == f.Size || f.FieldType == vftBlob;
        // PostgreSQL keeps no length for memo text; a length read back must agree.
        if (f.FieldType == vftMemo && real->DataType == ftMemo && real->Size == 0 && !db.IsSQLite()) sizeOk = true;
        // Key fields are never NULL on our engines; a key of a type without a blank form
        // (a date) therefore reads back as required.
        const bool requiredOk = real->Required == f.Required || (keyFields.contains(f.Name, Qt::CaseInsensitive) && real->Required);
        const bool valid = real->Name == f.Name && int(real->DataType) == int(f.FieldType) && sizeOk && requiredOk &&
                           !unchecked.contains(real->Name, Qt::CaseInsensitive);
        if (!valid) reportBadTable(table, fmt(ValidMsg::FieldInvalid, {f.Name, table.TableName, m_customMessage}));
    }

    // The check runs from the definitions: without defined indexes nothing is compared, and an
    // extra index in the database is not reported.
    if (table.Indexes.empty()) return;
    if (realIndexes.empty() && !recreateIndex)
        reportBadTable(table, fmt(ValidMsg::NoIndex, {table.TableName, m_customMessage}));
    if (!realIndexes.empty()) {
        const TIndexDef& first = realIndexes.front();
        // Looks at the front entry alone, so it counts on the primary key being listed first.
        if (first.Options != (ixPrimary | ixUnique)) {
            // No primary key: add the defined indexes, skipping those the table already
            // holds as defined.
            for (const TVIndexDef& d : table.Indexes) {
                // Read again on each pass, because the previous one may have dropped or added an
                // index.
                TIndexDefs now = db.GetIndexDefs(name);
                // A primary key is never looked up: this branch is reached because there is none,
                // so it goes straight to AddIndex.
                const TIndexDef* held = d.Options & vixPrimary ? nullptr : findIndex(now, d.Name);
                if (held && sameIndex(*held, d, table)) continue;
                if (held) db.DropIndex(name, held->Name);
                db.AddIndex(name, TIndexDef(d.Name, d.Fields, d.Options));
            }
            return;
        }
        // If the handler accepts this, the loop below meets the primary key again and rebuilds it
        // when recreateIndex is set.
        if (!sameIndex(first, table.Indexes.front(), table))
            reportBadTable(table, fmt(ValidMsg::BadPrimary, {table.TableName, m_customMessage}));
    }
    for (const TVIndexDef& d : table.Indexes) {
        const TIndexDef* real = nullptr;
        // The primary key is recognised by its option bit whatever its name, the others by name. A
        // primary key under another name is thus treated as invalid, not absent.
        for (const TIndexDef& r : realIndexes)
            if ((d.Options & vixPrimary) ? (r.Options & ixPrimary) != 0 : (!(r.Options & ixPrimary) && r.Name.compare(d.Name, Qt::CaseInsensitive) == 0))
                real = &r;
        if (!real) {
            if (recreateIndex) db.AddIndex(name, TIndexDef(d.Name, d.Fields, d.Options));
            else reportBadTable(table, fmt(ValidMsg::IndexAbsent, {d.Name, d.Fields, table.TableName, m_customMessage}));
        } else if (!sameIndex(*real, d, table)) {
            if (recreateIndex) {
                if (!(real->Options & ixPrimary)) db.DropIndex(name, real->Name);
                db.AddIndex(name, TIndexDef(d.Name, d.Fields, d.Options));  // a primary key rebuilds the table
            } else {
                reportBadTable(table, fmt(ValidMsg::IndexInvalid, {d.Name, d.Fields, table.TableName, m_customMessage}));
            }
        }
    }
}

void TDatabaseValidator::CreateTable(const TVTable& table)
{
    Use use(*this);
    TDatabase& db = use.db();
    // Opens or creates the database when needed. Whether the table already exists is not tested
    // here; Validate calls this only for names the scan did not find.
    openForCreate(db);
    // Every kind of table (.DB, .DBF, .TXT) becomes a table of the connection's database;
    // the Paradox creation options have no counterpart beyond the page size of a new file.
    db.CreateTable(table.BaseName(), EngineFieldDefs(table), EngineIndexDefs(table));
}
