#pragma once
// Datasets: a table (TTable), a query (TQuery) and their common base (TDataSet), with the
// data source and data link that grids and data controls attach to.
//
// A dataset holds a window of records around its current record. A table reads that
// window page by page in index order (keyset paging), so opening a browse over a big
// table reads only its first rows and moving to a key is an index seek. A query reads
// all its rows when opened.
//
// Post and Delete run the before-handlers, the row write and the after-handlers in one
// transaction of the dataset's connection; writes those handlers make on the same
// connection join it. A handler calling Abort() stops the operation silently: nothing is
// written and the record stays in edit or insert state.
#include "platform/db/database.h"
#include "platform/db/db_errors.h"
#include "platform/db/fields.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <vector>

class TDataSource;
class TDataSet;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields };
enum TDataAction { daFail, daAbort, daRetry };
enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
enum TDataEvent { deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
                  deUpdateRecord, deUpdateState, deCheckBrowseMode, deFocusControl };

// A position that can be returned to (the record's key, or its row in a query).
struct TBookmark {
    QVariantList Key;
    bool Valid = false;
    bool operator==(const TBookmark&) const = default;
};

// Observer of a data source: data controls and grids derive from it.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return m_source; }
    TDataSet* DataSet() const;
    bool Active() const;  // the data set is open

protected:
    friend class TDataSource;
    virtual void ActiveChanged() {}              // opened or closed
    virtual void DataSetChanged() {}             // records reloaded (refresh, filter, range, post, delete)
    virtual void DataSetScrolled(int distance) {}// current record moved
    virtual void RecordChanged(TField* field) {} // a field of the current record changed (null: whole record)
    virtual void EditingChanged() {}             // state entered or left edit/insert
    virtual void UpdateData() {}                 // post is about to happen: controls store pending text
    virtual void LayoutChanged() {}              // fields added or removed

private:
    TDataSource* m_source = nullptr;
};

class TDataSource {
public:
    explicit TDataSource(TDataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool AutoEdit = true;
    bool Enabled = true;
    TDataSetState State() const;
    // Puts the data set in edit state when AutoEdit allows (data controls call it on typing).
    void Edit();

    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&)> OnUpdateData;

    // Internal
    void notify(TDataEvent event, TField* field, int info);
    void addLink(TDataLink* l);
    void removeLink(TDataLink* l);

private:
    TDataSet* m_dataSet = nullptr;
    std::vector<TDataLink*> m_links;
};

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Connection: by name through the session ("TSTOCK", "BNV_PRIV"), or set directly.
    QString DatabaseName = "TSTOCK";
    void SetDatabase(TDatabase* db) { m_db = db; }
    TDatabase& Database() const;

    QString Name;  // for messages
    // ---- state
    TDataSetState State() const { return m_state; }
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    void Open();
    void Close();

    // ---- fields
    int FieldCount() const { return int(m_fields.size()); }
    TField& Fields(int i) const { return *m_fields.at(size_t(i)); }
    TField& FieldByName(const QString& name) const;  // throws EDatabaseError when absent
    TField* FindField(const QString& name) const;
    QStringList FieldNames() const;
    // Adds a field before opening: a calculated or lookup field, or a data field whose
    // display properties are set in advance. Kept across Close and Open.
    TField& AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    TField& AddCalcField(const QString& name, TFieldType type, int size = 0) { return AddField(name, type, size, fkCalculated); }
    TField& AddLookupField(const QString& name, TFieldType type, int size, TDataSet* lookupDataSet,
                           const QString& keyFields, const QString& lookupKeyFields, const QString& resultField);
    // Values of several fields (';' separated) as a list.
    QVariantList FieldValues(const QString& names) const;

    // ---- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty();
    int RecordCount();
    int RecNo();  // 1-based; 0 when no record
    bool Locate(const QString& keyFields, const QVariantList& values, int options = 0);
    QVariant Lookup(const QString& keyFields, const QVariantList& values, const QString& resultFields);
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& b);
    void FreeBookmark(TBookmark& b) { b = TBookmark(); }
    bool BookmarkValid(const TBookmark& b);
    // Re-reads the records from the database keeping the current position (on the next
    // record when the current one is gone). Does nothing while editing or inserting.
    void Refresh();
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // ---- editing
    bool Edit();  // false when a handler aborted silently
    bool Insert();  // false when a handler aborted silently
    bool Append();  // false when a handler aborted silently
    bool Post();  // false when a handler aborted silently
    void Cancel();
    bool Delete();  // false when a handler aborted silently
    // Posts a pending edit (as the controls do before moving); a post refused by a
    // before-post handler throws the silent abort, so the move does not happen.
    void CheckBrowseMode();
    bool Modified() const { return m_modified; }
    bool CanModify() const;
    bool ReadOnly = false;

    // ---- filters: Filter is a condition in SQL (names as in the table); OnFilterRecord a test per record
    void SetFilter(const QString& filter);
    QString Filter() const { return m_filter; }
    void SetFiltered(bool on);
    bool Filtered() const { return m_filtered; }
    std::function<void(TDataSet&, bool& accept)> OnFilterRecord;

    // ---- events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    std::function<void(TDataSet&, EDatabaseError&, TDataAction&)> OnPostError, OnDeleteError, OnEditError;

    // ---- the record window (grids): records around the current one, in order
    int BufferCount() const { return int(m_buf.size()); }
    int ActiveRecord() const { return m_cur; }
    // Makes record r of the window current for reading fields, without events; returns the
    // previous one. Grids use it to paint rows; restore it afterwards.
    int SetActiveRecord(int r);
    bool WindowAtStart() const { return m_startKnown; }
    bool WindowAtEnd() const { return m_endKnown; }
    // Reads up to n more records after the window's end / before its start; returns how many.
    int FetchForward(int n);
    int FetchBackward(int n);
    int MaxWindow = 10000;  // records kept in memory by a paged table
    int PageSize = 50;
    int SeekFetch = 4;     // records a search on part of the order reads from the key (a whole key reads one)

    // Internal (fields, links)
    QVariant fieldValue(const TField& f) const;
    void setFieldValue(TField& f, const QVariant& v);
    QVariant oldFieldValue(const TField& f) const;
    void registerSource(TDataSource* s);
    void unregisterSource(TDataSource* s);
    void dataEvent(TDataEvent e, TField* f = nullptr, int info = 0);

protected:
    struct Row {
        std::vector<QVariant> v;  // one value per field
        QVariantList loc;         // engine row locator (rowid / ctid) or row number
        bool isNew = false;
        quint64 readAt = 0;       // the connection's StateSerial() when read from the engine
        bool locked = false;      // read with its row lock inside a PostgreSQL transaction
    };
    // What a concrete dataset supplies.
    struct ColumnInfo {
        QString name;
        TFieldType type = ftString;
        int size = 0;
        bool required = false;
        bool primaryKey = false;
    };
    virtual std::vector<ColumnInfo> openSource() = 0;  // prepares and describes the columns
    virtual void closeSource() {}
    // Reads the first window (from the start, or from the end when `fromEnd`).
    virtual void loadFirst(bool fromEnd) = 0;
    // Window extension; returns rows in dataset order.
    virtual std::vector<Row> fetchAfter(const Row& anchor, int n) { return {}; }
    virtual std::vector<Row> fetchBefore(const Row& anchor, int n) { return {}; }
    virtual void insertRow(Row& row) { throw EDatabaseError("Setul de date este doar pentru citire"); }
    virtual void updateRow(Row& row, const Row& old) { throw EDatabaseError("Setul de date este doar pentru citire"); }
    virtual void deleteRow(const Row& row) { throw EDatabaseError("Setul de date este doar pentru citire"); }
    virtual bool rereadRow(Row& row) { return true; }
    // True when writing `row` over `old` may fail in the engine on a key (a key or unique
    // column changes); such a write inside a caller's transaction gets its own savepoint.
    virtual bool writeMayBreakKey(const Row& row, const Row& old) const { return true; }
    // Repositions the window on the given row (after post, refresh, bookmark); when the row
    // is gone, on the next one.
    virtual void resyncAt(const Row& row, bool exact) = 0;
    virtual int countRecords() { return int(m_buf.size()); }
    virtual int recNoOf(const Row& row) { return m_cur + 1; }
    virtual bool locateRow(const QString& keyFields, const QVariantList& values, int options, Row& found);
    virtual TBookmark bookmarkOf(const Row& row) const;
    virtual bool rowOfBookmark(const TBookmark& b, Row& row);
    virtual bool readOnlySource() const { return false; }
    virtual void beforeNewRecord(Row& row) {}  // detail tables copy the master values
    virtual void fieldsReady() {}               // after the fields are built on Open
    virtual void refreshSource();               // Refresh: re-read, keep the position
    // Rows read by fetch: calculated fields computed, OnFilterRecord applied.
    std::vector<Row> prepareRows(std::vector<Row> raw);

    // Helpers for concrete datasets
    Row makeRow() const;
    void computeCalcFields(Row& row);
    bool acceptRow(Row& row);  // OnFilterRecord
    void setWindow(std::vector<Row> rows, int current, bool startKnown, bool endKnown);
    void reloadAround(const Row& anchor, bool exact);
    void checkActive() const;
    // Puts a new record at position `pos` of the window in insert state (Insert, Append).
    bool beginNewRecord(int pos);
    TField* fieldOfColumn(const QString& name) const;
    void buildFields(const std::vector<ColumnInfo>& cols);
    void resetWindow();
    void trimWindow(bool keepBack);

    TDatabase* m_db = nullptr;
    TDataSetState m_state = dsInactive;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::deque<Row> m_buf;
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    bool m_startKnown = true, m_endKnown = true;
    Row m_edit, m_old, m_calc;
    Row* m_calcRow = nullptr;
    std::vector<QVariant> m_keyBuf;
    std::vector<bool> m_keyAssigned;
    bool m_modified = false;
    QString m_filter;
    bool m_filtered = false;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    bool m_hasCalc = false;
    std::vector<TDataSource*> m_sources;
    int m_savedStateForCalc = dsInactive;
    int m_editPos = -1;
    quint64 m_editedInTx = 0;  // the transaction (TransactionNumber) of the last Edit
    std::vector<int> m_colField;  // source column -> field index
    TDatabase* m_openedOn = nullptr;

private:
    void doScroll(const std::function<void()>& move);
    void ensureSynced();
    bool m_resyncPending = false;
    int m_seqFetch = 0;
    void setState(TDataSetState s);
    bool moveNext();
    bool movePrior();
    void cancelInsertRow();
    Row& currentRow();
    bool hasCurrent() const { return m_cur >= 0 && m_cur < int(m_buf.size()); }
    friend class TField;
};

// A table of the database, ordered by its primary key, a named index (IndexName) or the
// index on the fields of IndexFieldNames.
class TTable : public TDataSet {
public:
    TTable();
    ~TTable() override;

    QString TableName;
    void SetIndexName(const QString& name);
    QString IndexName() const { return m_indexName; }
    void SetIndexFieldNames(const QString& names);
    QString IndexFieldNames() const { return m_indexFieldNames; }
    bool Exclusive = false;  // accepted for compatibility; the engine locks by transaction
    // Field and index definitions used by CreateTable (and TTempTable).
    TFieldDefs FieldDefs;
    TIndexDefs IndexDefs;

    // Master-detail: the leading fields of the current index follow MasterFields of the
    // master's current record.
    void SetMasterSource(TDataSource* source);
    TDataSource* MasterSource() const { return m_masterSource; }
    void SetMasterFields(const QString& fields);
    QString MasterFields() const { return m_masterFields; }

    // ---- keys on the current index
    bool FindKey(const QVariantList& values);     // exact match on the leading fields
    void FindNearest(const QVariantList& values); // first record at or after the values
    void SetKey();      // key buffer: assign fields, then GotoKey / GotoNearest
    void EditKey();
    bool GotoKey();
    void GotoNearest();
    // Ranges on the leading fields of the current index (bounds included).
    void SetRange(const QVariantList& start, const QVariantList& end);
    void SetRangeStart();
    void SetRangeEnd();
    void ApplyRange();
    void CancelRange();
    bool RangeActive() const { return m_rangeActive; }

    // ---- table operations
    bool Exists();
    void CreateTable();   // from FieldDefs and IndexDefs
    void DeleteTable();
    void EmptyTable();
    void AddIndex(const QString& name, const QString& fields, int options);
    void DeleteIndex(const QString& name);
    QStringList IndexFieldList() const;  // fields of the order in use
    // Makes the next Refresh see what other programs saved (always true here); returns 0.
    int PrepareRefresh();
    QString ResolvedTableName() const { return m_resolved; }

protected:
    std::vector<ColumnInfo> openSource() override;
    void closeSource() override;
    void loadFirst(bool fromEnd) override;
    std::vector<Row> fetchAfter(const Row& anchor, int n) override;
    std::vector<Row> fetchBefore(const Row& anchor, int n) override;
    void insertRow(Row& row) override;
    void updateRow(Row& row, const Row& old) override;
    void deleteRow(const Row& row) override;
    bool rereadRow(Row& row) override;
    bool writeMayBreakKey(const Row& row, const Row& old) const override;
    void resyncAt(const Row& row, bool exact) override;
    int countRecords() override;
    int recNoOf(const Row& row) override;
    bool locateRow(const QString& keyFields, const QVariantList& values, int options, Row& found) override;
    TBookmark bookmarkOf(const Row& row) const override;
    bool rowOfBookmark(const TBookmark& b, Row& row) override;
    bool readOnlySource() const override { return ReadOnly; }
    void beforeNewRecord(Row& row) override;
    // The table the dataset opens (TTempTable creates it first).
    virtual void prepareTable() {}
    // The engine's name of that table (a temporary table has one of its own).
    virtual QString engineTableName() const { return TableName; }

    struct OrderCol {
        QString name;     // column name, or the locator expression when locator=true
        int field = -1;   // field index (-1: locator)
        bool desc = false;
        bool ci = false;  // case-insensitive (Romanian collation)
        bool notNull = false;
        bool locator = false;
    };
    struct Cond {
        QString sql;
        QVariantList params;
    };
    QString columnExpr(const OrderCol& c) const;
    QString selectList() const;
    QString orderBy(bool reverse) const;
    Cond baseWhere() const;
    Cond seekCond(const QVariantList& key, int count, bool after, bool inclusive) const;
    Cond eqCond(const QVariantList& values, int count) const;
    QVariantList keyOf(const Row& row) const;
    // `ownPlan`: on PostgreSQL the statement is planned for these values (see fetchAfter).
    std::vector<Row> runSelect(const Cond& where, bool reverse, int limit, bool lock = false, bool ownPlan = false);
    bool lockingSeek() const;
    Row rowFromQuery(QSqlQuery& q) const;
    // PostgreSQL: a read planned for its own values, its rows read straight through the
    // client library.
    std::vector<Row> pgOwnPlanRead(const QString& sql, const QVariantList& params);
    // PostgreSQL: a statement of the write path through the connection's statement kept by
    // the client library; its rows go to `rows`; nullopt when it must go through Qt's driver.
    // `planOnce` for a statement naming its one record by a key (TDatabase::PgRunKept).
    std::optional<int> pgKeptRun(const QString& sql, const QVariantList& params, std::vector<Row>* rows, bool planOnce);
    Row rowFromPg(const TPgRow& res, quint64 serial) const;
    QString locatorExpr() const;
    Cond locateCond(const Row& row) const;
    void chooseOrder();
    void reopenWindow();
    QVariant keyParam(int orderIndex, const QVariant& v) const;
    QVariantList keyFromBuffer() const;
    QVariantList coerceKey(const QVariantList& values) const;
    QVariantList currentMasterValues() const;
    void stashKeyBuffer();
    void fieldsReady() override;
    QSqlQuery& statement(const QString& sql);
    void bindExec(QSqlQuery& q, const QString& sql, const QVariantList& params);
    struct KeptStatement {
        std::unique_ptr<QSqlQuery> q;
        quint64 lastUse = 0;
    };
    std::map<QString, KeptStatement> m_stmts;  // prepared statements, by text (the least used go)
    quint64 m_stmtTick = 0;
    // A statement text kept by the shape of the work it does, with its prepared statement.
    struct KeptText {
        QString sql;
        std::unique_ptr<QSqlQuery> q;
        std::vector<int> keyIndex;  // reads on a key: the key value bound at each mark after the base's
    };
    QSqlQuery& keptStatement(KeptText& k);
    void forgetKeptTexts();

    // The reads' common parts, made once: "SELECT <columns> FROM <table>" (at open) and the
    // ORDER BY of each direction (when the order is chosen).
    QString m_selectHead, m_orderText[2];
    quint64 m_orderSerial = 0;  // moves on whenever the order is chosen again
    // What the base condition (master values, range, filter) depends on; it is built again
    // when any of it differs from the state it was built for.
    struct BaseState {
        quint64 order = 0;
        bool master = false, range = false, filtered = false;
        QVariantList masterValues, rangeStart, rangeEnd;
        QString filter;
    };
    BaseState currentBaseState() const;
    static bool sameBaseState(const BaseState& a, const BaseState& b);
    const Cond& cachedBaseWhere();
    BaseState m_baseState;
    Cond m_base;
    bool m_baseKept = false;
    quint64 m_baseSerial = 0;
    QString selectText(const Cond& base, const QString& where, bool reverse, int limit, bool lock) const;
    // A read on the first `count` values of a key in the current order: equal to them
    // (krEqual) or from them on (after/before, inclusive), its text kept by the shape of the
    // key (which values are NULL) and of the read.
    // krOwnPlan: on PostgreSQL the read is planned for its own key (see fetchAfter), not run
    // through the kept statement.
    enum KeyReadFlag { krEqual = 1, krAfter = 2, krInclusive = 4, krReverse = 8, krLock = 16, krOwnPlan = 32 };
    struct KeyReadShape {
        quint64 base = 0;
        quint64 nulls = 0;
        int count = 0, limit = 0, flags = 0;
        auto operator<=>(const KeyReadShape&) const = default;
    };
    std::map<KeyReadShape, KeptText> m_keyReads;
    std::vector<Row> keyRead(const QVariantList& key, int count, int flags, int limit);
    // UPDATE texts by the shape of the change (per column: changed, read as NULL); INSERT
    // texts by the columns left to the engine; the record's read again and its DELETE.
    std::map<QByteArray, KeptText> m_updates, m_inserts;
    KeptText m_reread[2], m_delete;  // m_reread[1]: with the record's lock
    Row rowFromValues(const QVariantList& values) const;
    template <class Value>
    Row rowFrom(Value value) const;
    QString locateSql() const;
    QVariantList locateParams(const Row& row) const;

    QString m_resolved;
    bool m_statisticsSeen = false;  // (PostgreSQL) the table's row count looked at, this open
    void ensureStatistics();
    QString m_indexName, m_indexFieldNames;
    std::vector<OrderCol> m_order;
    std::vector<int> m_pkFields;
    // Fields of the primary key and of the unique indexes (a write changing one may break a key).
    std::vector<int> m_uniqueFields;
    void noteUniqueFields();
    bool m_hasPk = false;
    TIndexDefs m_indexes;
    TDataSource* m_masterSource = nullptr;
    QString m_masterFields;
    class MasterLink;
    std::unique_ptr<MasterLink> m_masterLink;
    QVariantList m_masterValues;
    bool m_rangeActive = false;
    QVariantList m_rangeStart, m_rangeEnd;
    enum KeyKind { kkKey, kkRangeStart, kkRangeEnd } m_keyKind = kkKey;
    // Opens an empty key buffer: the key to go to, or the start or end of a range.
    void openKeyBuffer(KeyKind kind);
    std::vector<QVariant> m_rangeStartBuf, m_rangeEndBuf;
    std::vector<bool> m_rangeStartSet, m_rangeEndSet;
    QStringList m_colNames;  // data columns in select order
};

// A parameter of a query.
class TParam {
public:
    QString Name;
    QVariant Value;
    TFieldType DataType = ftUnknown;
    bool Bound = false;

    QString AsString() const { return Value.toString(); }
    void SetAsString(const QString& v) { set(v, ftString); }
    double AsFloat() const { return Value.toDouble(); }
    void SetAsFloat(double v) { set(v, ftFloat); }
    int AsInteger() const { return Value.toInt(); }
    void SetAsInteger(int v) { set(v, ftInteger); }
    bool AsBoolean() const { return Value.toBool(); }
    void SetAsBoolean(bool v) { set(v, ftBoolean); }
    QDate AsDate() const { return Value.toDate(); }
    void SetAsDate(const QDate& v) { set(v, ftDate); }
    QDateTime AsDateTime() const { return Value.toDateTime(); }
    void SetAsDateTime(const QDateTime& v) { set(v, ftDateTime); }
    void SetValue(const QVariant& v) { set(v, DataType); }
    void Clear() { Value = QVariant(); Bound = true; }
    bool IsNull() const { return Value.isNull(); }

private:
    void set(const QVariant& v, TFieldType t) { Value = v; DataType = t; Bound = true; }
};

// A query: SQL as lines (callers rewrite lines by their 0-based index), ":Name" parameters.
class TQuery : public TDataSet {
public:
    TQuery();
    ~TQuery() override;

    QStringList SQL;
    // Parameters parsed from the SQL text (kept by name when the text changes).
    std::vector<TParam>& Params();
    TParam& ParamByName(const QString& name);
    TParam* FindParam(const QString& name);
    int ParamCount() { return int(Params().size()); }
    // Parameters not assigned take the value of the same-named field of this source's data
    // set; an open query runs again when that data set moves to another record.
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return m_paramSource; }
    void Prepare() { Params(); }
    void UnPrepare() {}
    // Runs a statement that returns no rows.
    void ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }
    // For "Field IN (...)" with a list of values (codes chosen by the user): returns the text
    // ":<prefix>0, :<prefix>1, ..." to put between the parentheses and assigns the values to
    // those parameters once they are in the SQL ("NULL" for an empty list: matches nothing).
    QString ListParams(const QString& prefix, const QVariantList& values);
    QString Text() const { return SQL.join('\n'); }

protected:
    std::vector<ColumnInfo> openSource() override;
    void closeSource() override;
    void loadFirst(bool fromEnd) override;
    void resyncAt(const Row& row, bool exact) override;
    bool readOnlySource() const override { return true; }
    void refreshSource() override;

private:
    class ParamLink;
    std::unique_ptr<ParamLink> m_paramLink;
    TDataSource* m_paramSource = nullptr;
    void syncParams();
    QString boundSql(QVariantList& values);
    std::vector<TParam> m_params;
    std::map<QString, QVariant> m_pendingValues;  // lower-case name -> value (ListParams)
    QString m_parsedText;
    int m_rowsAffected = 0;
    std::vector<Row> m_rows;
    std::vector<ColumnInfo> m_cols;
};
