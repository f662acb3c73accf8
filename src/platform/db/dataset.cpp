/*
 * Keeps a movable window of rows (m_buf) over a source of records, with one current position
 * (m_cur), and runs navigation, searching, filtering and editing on it. Open builds the fields and
 * loads the first rows; moves past an edge of the window fetch further pages, which are calculated
 * and filtered before they join it. Edit and Insert work on a copy of the record (m_edit) that
 * Post writes inside a transaction and puts back into the window. The state (m_state) decides
 * which buffer a field reads and writes, so code that changes it must restore it on exceptions
 * too. Changes travel from the data set through its sources to their links.
 */
#include "platform/db/dataset.h"
#include "platform/db/collation.h"

#include <algorithm>
#include <optional>

// ---------------------------------------------------------------------------------------
// Data links and sources

TDataLink::~TDataLink() { SetDataSource(nullptr); }

// Leaves the old source before joining the new one, so a link is registered with one source at a
// time. Null just detaches, which is what the destructor relies on.
void TDataLink::SetDataSource(TDataSource* source)
{
    if (m_source == source) return;
    if (m_source) m_source->removeLink(this);
    m_source = source;
    if (m_source) m_source->addLink(this);
}

TDataSet* TDataLink::DataSet() const { return m_source ? m_source->DataSet() : nullptr; }
bool TDataLink::Active() const { return DataSet() && DataSet()->Active(); }

TDataSource::TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }

// Detaching from the data set comes first, while the links are still registered, so that they are
// told the data is gone. The back pointers are then cleared directly: a link destroyed later finds
// no source and does not call into this object.
TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    auto links = m_links;
    for (TDataLink* l : links) l->m_source = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet) return;
    if (m_dataSet) m_dataSet->unregisterSource(this);
    m_dataSet = dataSet;
    if (m_dataSet) m_dataSet->registerSource(this);
    // The 1 makes the links run ActiveChanged as well as EditingChanged, since another data set
    // may differ in being open or closed.
    notify(deUpdateState, nullptr, 1);
}

TDataSetState TDataSource::State() const { return m_dataSet ? m_dataSet->State() : dsInactive; }

// Starts an edit from browsing only; while a record is already being edited or inserted it does
// nothing.
void TDataSource::Edit()
{
    if (AutoEdit && m_dataSet && m_dataSet->State() == dsBrowse) m_dataSet->Edit();
}

void TDataSource::addLink(TDataLink* l) { m_links.push_back(l); }
void TDataSource::removeLink(TDataLink* l) { m_links.erase(std::remove(m_links.begin(), m_links.end(), l), m_links.end()); }

void TDataSource::notify(TDataEvent e, TField* field, int info)
{
    if (!Enabled) return;
    // A handler may add or remove links while the event is going round, so the loop runs over a
    // copy. A link that has left m_links since then is skipped, because it may already be
    // destroyed; a link added meanwhile does not get this event.
    auto links = m_links;
    for (TDataLink* l : links) {
        if (std::find(m_links.begin(), m_links.end(), l) == m_links.end()) continue;
        switch (e) {
        case deFieldChange: l->RecordChanged(field); break;
        case deRecordChange: l->RecordChanged(nullptr); break;
        case deDataSetChange: l->DataSetChanged(); break;
        case deDataSetScroll: l->DataSetScrolled(info); break;
        case deLayoutChange: l->LayoutChanged(); break;
        case deUpdateRecord: l->UpdateData(); break;
        case deUpdateState:
            // A non-zero info marks an opening, a closing or a change of data set; 0 is a change
            // of state within an open one.
            if (info) l->ActiveChanged();
            l->EditingChanged();
            break;
        default: break;
        }
    }
    // The source's own handlers run after the links, so they find the links already up to date.
    switch (e) {
    case deFieldChange: if (OnDataChange) OnDataChange(*this, field); break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll: if (OnDataChange) OnDataChange(*this, nullptr); break;
    case deUpdateRecord: if (OnUpdateData) OnUpdateData(*this); break;
    case deUpdateState: if (OnStateChange) OnStateChange(*this); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------
// Data set

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // Concrete classes close in their destructors; this is the last resort.
    auto sources = m_sources;
    for (TDataSource* s : sources) s->SetDataSet(nullptr);
}

// An explicitly set connection wins over DatabaseName, and an empty name means TSTOCK. A name the
// session does not know throws.
TDatabase& TDataSet::Database() const
{
    if (m_db) return *m_db;
    TDatabase* d = Session().FindDatabase(DatabaseName.isEmpty() ? QStringLiteral("TSTOCK") : DatabaseName);
    if (!d) throw EDatabaseError(QString(DbMsg::CannotConnect).arg(DatabaseName));
    return *d;
}

void TDataSet::checkActive() const
{
    if (m_state == dsInactive) throw EDatabaseError(DbMsg::Inactive);
}

void TDataSet::registerSource(TDataSource* s) { m_sources.push_back(s); }
void TDataSet::unregisterSource(TDataSource* s) { m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), s), m_sources.end()); }

void TDataSet::dataEvent(TDataEvent e, TField* f, int info)
{
    // While controls are disabled, events are not queued: one flag remembers that something
    // happened, and EnableControls makes up for it with a general refresh. deUpdateRecord still
    // passes, because a post needs the values typed into the controls.
    if (m_disableCount > 0 && e != deUpdateRecord) {
        m_pendingChange = true;
        return;
    }
    auto sources = m_sources;
    for (TDataSource* s : sources) s->notify(e, f, info);
}

// Disabling nests: with a count of 2 the first call only lowers it to 1, and the second sends the
// refresh, if an event was held back at all.
void TDataSet::EnableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0 && m_pendingChange) {
        m_pendingChange = false;
        dataEvent(deUpdateState, nullptr, 0);
        dataEvent(deDataSetChange);
    }
}

// Tells the controls about a real change only. Code that borrows a state for a moment
// (computeCalcFields, acceptRow) assigns m_state directly, so that the controls do not see it.
void TDataSet::setState(TDataSetState s)
{
    if (m_state == s) return;
    m_state = s;
    dataEvent(deUpdateState, nullptr, 0);
}

// ---- fields

TField* TDataSet::FindField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

// As FindField, but an unknown name throws instead of giving null.
TField& TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f) throw EDatabaseError(QString(DbMsg::FieldNotFound).arg(name) + (Name.isEmpty() ? QString() : ": " + Name));
    return *f;
}

QStringList TDataSet::FieldNames() const
{
    QStringList l;
    for (const auto& f : m_fields) l << f->FieldName;
    return l;
}

// Adding a name that exists redefines that field in place, so pointers to it stay valid. The
// persistent mark is what carries a calculated or lookup field over the rebuilding of the fields
// at Open.
TField& TDataSet::AddField(const QString& name, TFieldType type, int size, TFieldKind kind)
{
    if (Active()) throw EDatabaseError(QStringLiteral("Campurile se adauga numai cand setul de date este inchis"));
    if (TField* f = FindField(name)) {
        f->DataType = type;
        f->Size = size;
        f->FieldKind = kind;
        f->m_persistent = true;
        return *f;
    }
    m_fields.push_back(std::make_unique<TField>(this, name, type, size, kind));
    TField& f = *m_fields.back();
    f.m_persistent = true;
    f.m_index = int(m_fields.size()) - 1;
    return f;
}

// Only describes the lookup; computeCalcFields fetches the value, matching keyFields of this data
// set with lookupKeyFields of the other. The lookup data set is held by pointer, so it must
// outlive its use here, and while it is closed the field stays blank.
TField& TDataSet::AddLookupField(const QString& name, TFieldType type, int size, TDataSet* lookupDataSet,
                                 const QString& keyFields, const QString& lookupKeyFields, const QString& resultField)
{
    TField& f = AddField(name, type, size, fkLookup);
    f.LookupDataSet = lookupDataSet;
    f.KeyFields = keyFields;
    f.LookupKeyFields = lookupKeyFields;
    f.LookupResultField = resultField;
    return f;
}

QVariantList TDataSet::FieldValues(const QString& names) const
{
    QVariantList l;
    for (const QString& n : SplitFieldNames(names)) l << FieldByName(n).Value();
    return l;
}

TField* TDataSet::fieldOfColumn(const QString& name) const { return FindField(name); }

// Rebuilds the field list in the order of the source's columns, followed by the calculated and
// lookup fields. With columns A and B and a calculated field C the indexes become 0, 1 and 2, and
// m_colField is {0, 1}. Rows store their values by these indexes, so rows made for an earlier list
// must not be used afterwards.
void TDataSet::buildFields(const std::vector<ColumnInfo>& cols)
{
    std::vector<std::unique_ptr<TField>> old;
    old.swap(m_fields);
    // Hands over the existing data field of that name, so its handlers and settings survive and
    // pointers to it stay valid. It is moved out of the old list, so a second column of the same
    // name gets a new field.
    auto take = [&](const QString& name) -> std::unique_ptr<TField> {
        for (auto& f : old)
            if (f && f->FieldName.compare(name, Qt::CaseInsensitive) == 0 && f->FieldKind == fkData) {
                auto p = std::move(f);
                return p;
            }
        return nullptr;
    };
    m_colField.assign(cols.size(), -1);
    for (size_t k = 0; k < cols.size(); ++k) {
        const ColumnInfo& c = cols[k];
        auto f = take(c.name);
        if (!f) {
            f = std::make_unique<TField>(this, c.name, c.type, c.size, fkData);
            f->Required = c.required;
        } else {
            f->DataType = c.type;
            f->Size = c.size;
            // The flag is only switched on: a field the program itself made required stays so when
            // the column allows blanks.
            if (c.required) f->Required = true;
        }
        f->IsPrimaryKey = c.primaryKey;
        f->m_index = int(m_fields.size());
        m_colField[k] = f->m_index;
        m_fields.push_back(std::move(f));
    }
    m_hasCalc = false;
    // Calculated and lookup fields added by the program get new indexes, as the number of columns
    // before them may have changed.
    for (auto& f : old) {
        if (!f || !f->m_persistent || f->FieldKind == fkData) continue;
        f->m_index = int(m_fields.size());
        m_hasCalc = true;
        m_fields.push_back(std::move(f));
    }
    // persistent data fields the source no longer has are dropped
    dataEvent(deLayoutChange);
}

TDataSet::Row TDataSet::makeRow() const
{
    // One slot for each field, calculated ones included; the slots start as invalid values, which
    // read as blank.
    Row r;
    r.v.resize(m_fields.size());
    return r;
}

// ---- values

QVariant TDataSet::fieldValue(const TField& f) const
{
    // The state selects the buffer: search values in dsSetKey, the row being worked on in
    // dsCalcFields, the edit copy for the record being edited, and the window otherwise. With no
    // current record the value is blank.
    const size_t i = size_t(f.m_index);
    switch (m_state) {
    case dsSetKey: return i < m_keyBuf.size() ? m_keyBuf[i] : QVariant();
    case dsCalcFields: return m_calcRow && i < m_calcRow->v.size() ? m_calcRow->v[i] : QVariant();
    case dsEdit:
    case dsInsert:
        // The edit copy stands for the edited record alone. When SetActiveRecord has put the
        // cursor on another row during an edit, that row is read from the window.
        if (m_cur == m_editPos) return i < m_edit.v.size() ? m_edit.v[i] : QVariant();
        [[fallthrough]];
    default:
        if (m_cur >= 0 && m_cur < int(m_buf.size())) return m_buf[size_t(m_cur)].v[i];
        return {};
    }
}

QVariant TDataSet::oldFieldValue(const TField& f) const
{
    // During an edit this is the value from when the edit began; for an insert, the one before
    // OnNewRecord filled in defaults. Otherwise it equals the current value.
    const size_t i = size_t(f.m_index);
    if ((m_state == dsEdit || m_state == dsInsert) && i < m_old.v.size()) return m_old.v[i];
    return fieldValue(f);
}

void TDataSet::setFieldValue(TField& f, const QVariant& v)
{
    const size_t i = size_t(f.m_index);
    if (m_state == dsSetKey) {
        // The key buffer is sized at the first assignment. The separate flags tell a key field set
        // to blank from one that was not set.
        if (m_keyBuf.size() < m_fields.size()) {
            m_keyBuf.resize(m_fields.size());
            m_keyAssigned.resize(m_fields.size());
        }
        m_keyBuf[i] = v;
        m_keyAssigned[i] = true;
        return;
    }
    if (m_state == dsCalcFields) {
        // Handlers of calculated fields write straight into the row being worked on: no
        // conversion, no validation, no events, and m_modified stays as it was.
        if (m_calcRow) m_calcRow->v[i] = f.FieldKind == fkData ? v : (v.isValid() ? v : QVariant());
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert) throw EDatabaseError(DbMsg::NotEditing);
    if (f.FieldKind == fkData && f.ReadOnly) throw EDatabaseError(QString(DbMsg::ReadOnlyField).arg(f.Label()));
    QVariant nv = f.FieldKind == fkData ? f.Coerce(v) : v;
    QVariant old = m_edit.v[i];
    // Stored before OnValidate runs, so that the handler reads the new value through the field;
    // when it throws, the old value comes back.
    m_edit.v[i] = nv;
    if (f.OnValidate) {
        try {
            f.OnValidate(f);
        } catch (...) {
            m_edit.v[i] = old;
            throw;
        }
    }
    m_modified = true;
    // OnChange runs before the calculated fields are worked out again for this value.
    if (f.OnChange) f.OnChange(f);
    // Only a data field triggers the calculation; a calculated field assigned during an edit keeps
    // its value until the next one.
    if (m_hasCalc && f.FieldKind == fkData) computeCalcFields(m_edit);
    dataEvent(deFieldChange, &f);
}

// Makes `row` the row that fields read and write for the duration, by switching the state and
// m_calcRow, so handlers use FieldByName as usual whatever record is current. Lookups are filled
// in field order: one keyed on another lookup field must stand after it. OnCalcFields runs last
// and can use the results.
void TDataSet::computeCalcFields(Row& row)
{
    if (!m_hasCalc) return;
    TDataSetState saved = m_state;
    Row* savedRow = m_calcRow;
    m_calcRow = &row;
    m_state = dsCalcFields;
    // Restores state and row on exceptions too; otherwise the data set would stay in dsCalcFields.
    // The previous row is saved because calculations can nest.
    struct Restore {
        TDataSet* d;
        TDataSetState s;
        Row* r;
        ~Restore() { d->m_state = s; d->m_calcRow = r; }
    } restore{this, saved, savedRow};
    for (auto& f : m_fields) {
        if (f->FieldKind == fkData) continue;
        // Blanked first, so a lookup that finds nothing does not keep the result of earlier keys.
        row.v[size_t(f->m_index)] = QVariant();
        if (f->FieldKind == fkLookup && f->LookupDataSet && f->LookupDataSet->Active()) {
            QVariantList keys;
            // The lookup is skipped only when the whole key is null: (5, null) is searched, (null,
            // null) leaves the field blank.
            bool blank = true;
            for (const QString& k : SplitFieldNames(f->KeyFields)) {
                QVariant kv = FieldByName(k).Value();
                if (!kv.isNull()) blank = false;
                keys << kv;
            }
            if (!blank) {
                QVariant v;
                if (f->LookupCache) {
                    QString k;
                    // The separator keeps different keys apart: ("1", "23") and ("12", "3") would
                    // otherwise both give "123". A search that found nothing is cached as well;
                    // Open and Refresh empty the cache, so later changes in the lookup data set
                    // show after those.
                    for (const QVariant& kv : keys) k += kv.toString() + QChar(0x1F);
                    auto it = f->m_lookupCache.find(k);
                    if (it != f->m_lookupCache.end()) v = it->second;
                    else v = f->m_lookupCache[k] = f->LookupDataSet->Lookup(f->LookupKeyFields, keys, f->LookupResultField);
                } else {
                    v = f->LookupDataSet->Lookup(f->LookupKeyFields, keys, f->LookupResultField);
                }
                row.v[size_t(f->m_index)] = v;
            }
        }
    }
    if (OnCalcFields) OnCalcFields(*this);
}

// Lets OnFilterRecord judge a row that is not in the window yet, using the same switch of state as
// computeCalcFields. A handler that does not touch `accept` keeps the row.
bool TDataSet::acceptRow(Row& row)
{
    if (!m_filtered || !OnFilterRecord) return true;
    TDataSetState saved = m_state;
    Row* savedRow = m_calcRow;
    m_calcRow = &row;
    m_state = dsCalcFields;
    bool accept = true;
    try {
        OnFilterRecord(*this, accept);
    } catch (...) {
        m_state = saved;
        m_calcRow = savedRow;
        throw;
    }
    m_state = saved;
    m_calcRow = savedRow;
    return accept;
}

std::vector<TDataSet::Row> TDataSet::prepareRows(std::vector<Row> raw)
{
    // nothing to compute and nothing to turn away: the rows as read
    if (!m_hasCalc && !(m_filtered && OnFilterRecord)) return raw;
    std::vector<Row> out;
    out.reserve(raw.size());
    // Calculated before filtered, so that the filter can test calculated fields. The result can be
    // shorter than the input or empty, which does not mean that the source has ended.
    for (Row& r : raw) {
        computeCalcFields(r);
        if (acceptRow(r)) out.push_back(std::move(r));
    }
    return out;
}

// ---- window

void TDataSet::resetWindow()
{
    // An empty window counts as known at both ends, so no move tries to fetch from it, and bof and
    // eof are both true.
    m_buf.clear();
    m_resyncPending = false;
    m_cur = -1;
    m_bof = m_eof = true;
    m_startKnown = m_endKnown = true;
}

// Replaces the window and clamps the position into it: with 3 rows, a current of 5 becomes 2. It
// also drops a pending resync and starts the growth of the fetch pages afresh.
void TDataSet::setWindow(std::vector<Row> rows, int current, bool startKnown, bool endKnown)
{
    m_buf.clear();
    m_resyncPending = false;
    m_seqFetch = 0;
    for (Row& r : rows) m_buf.push_back(std::move(r));
    m_startKnown = startKnown;
    m_endKnown = endKnown;
    if (m_buf.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
        m_startKnown = m_endKnown = true;
    } else {
        m_cur = std::clamp(current, 0, int(m_buf.size()) - 1);
        m_bof = m_eof = false;
    }
}

// Keeps the window from growing without limit after a fetch. `keepBack` drops rows at the front
// (after reading forward), otherwise at the back. The end that lost rows is marked unknown, so a
// later move there fetches them again.
void TDataSet::trimWindow(bool keepBack)
{
    const int excess = int(m_buf.size()) - std::max(MaxWindow, PageSize * 2);
    if (excess <= 0) return;
    if (keepBack) {
        // Spares the current row and the one before it, and likewise around the edited row.
        // Positions count from the front, so they shrink by the rows dropped: dropping 40 turns
        // position 1000 into 960.
        int drop = std::min(excess, m_cur - 1);
        if (m_state == dsEdit || m_state == dsInsert) drop = std::min(drop, m_editPos - 1);
        if (drop <= 0) return;
        m_buf.erase(m_buf.begin(), m_buf.begin() + drop);
        m_cur -= drop;
        m_editPos -= drop;
        m_startKnown = false;
    } else {
        // Counts the rows to keep, up to and including the one after the current. With 1000 rows,
        // 300 too many and the cursor at 10, this is max(12, 700) = 700.
        int keep = std::max(m_cur + 2, int(m_buf.size()) - excess);
        if (m_state == dsEdit || m_state == dsInsert) keep = std::max(keep, m_editPos + 2);
        if (keep >= int(m_buf.size())) return;
        m_buf.erase(m_buf.begin() + keep, m_buf.end());
        m_endKnown = false;
    }
}

// Appends the next page and returns how many rows were added. It reads on while the filter turns
// away whole pages, so 0 means that nothing more was found or nothing could be fetched.
int TDataSet::FetchForward(int n)
{
    // A record just posted may still stand out of order, and the anchor for the next page must
    // come from a window in order.
    if (Active() && m_state == dsBrowse) ensureSynced();
    if (!Active() || m_endKnown || m_buf.empty()) return 0;
    int got = 0;
    Row anchor = m_buf.back();
    while (got == 0) {
        std::vector<Row> raw = fetchAfter(anchor, n);
        // A page shorter than asked for marks the end: 30 rows for n = 50. It is judged on the
        // rows as read, before the filter removes some.
        const bool exhausted = int(raw.size()) < n;
        // The anchor is the last row read, accepted or not; from the last accepted one, a page
        // refused by the filter would be read again and again.
        if (!raw.empty()) anchor = raw.back();
        std::vector<Row> rows = prepareRows(std::move(raw));
        got += int(rows.size());
        for (Row& r : rows) m_buf.push_back(std::move(r));
        if (exhausted) {
            m_endKnown = true;
            break;
        }
    }
    trimWindow(true);
    return got;
}

int TDataSet::FetchBackward(int n)
{
    if (Active() && m_state == dsBrowse) ensureSynced();
    if (!Active() || m_startKnown || m_buf.empty()) return 0;
    int got = 0;
    Row anchor = m_buf.front();
    while (got == 0) {
        std::vector<Row> raw = fetchBefore(anchor, n);  // in dataset order
        const bool exhausted = int(raw.size()) < n;
        if (!raw.empty()) anchor = raw.front();
        std::vector<Row> rows = prepareRows(std::move(raw));
        got += int(rows.size());
        // Pushed to the front from last to first, which leaves them in data set order.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_buf.push_front(std::move(*it));
        // Existing rows move up by the number put before them, so the positions move along: a
        // cursor at 0 stands at 20 after 20 new rows.
        m_cur += int(rows.size());
        m_editPos += int(rows.size());
        if (exhausted) {
            m_startKnown = true;
            break;
        }
    }
    trimWindow(false);
    return got;
}

// Moves the cursor without events, fetching or posting, and returns the old position for the
// caller to put back. A position outside the window is ignored.
int TDataSet::SetActiveRecord(int r)
{
    int old = m_cur;
    if (r >= 0 && r < int(m_buf.size())) m_cur = r;
    return old;
}

// Needs a current record: callers check hasCurrent first. The reference is into the window, so
// code that reloads the window takes a copy.
TDataSet::Row& TDataSet::currentRow() { return m_buf[size_t(m_cur)]; }

// ---- open / close

void TDataSet::Open()
{
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(*this);
    TDatabase& db = Database();
    // The fields must exist before rows are loaded, as rows hold one value for each field. The
    // opening is counted and announced after the first load has succeeded, so a failure here only
    // has to close the source again.
    std::vector<ColumnInfo> cols = openSource();
    buildFields(cols);
    for (auto& f : m_fields) f->m_lookupCache.clear();
    m_state = dsBrowse;
    try {
        fieldsReady();
        resetWindow();
        loadFirst(false);
    } catch (...) {
        m_state = dsInactive;
        resetWindow();
        closeSource();
        throw;
    }
    // Remembered so that Close lowers the count of the same connection, even if DatabaseName was
    // changed in between.
    m_openedOn = &db;
    db.dataSetOpened();
    m_modified = false;
    dataEvent(deUpdateState, nullptr, 1);
    dataEvent(deDataSetChange);
    if (AfterOpen) AfterOpen(*this);
}

void TDataSet::Close()
{
    if (!Active()) return;
    // Closing discards an unfinished edit, unlike moving to another record, which posts it.
    if (m_state == dsEdit || m_state == dsInsert || m_state == dsSetKey) Cancel();
    if (BeforeClose) BeforeClose(*this);
    closeSource();
    resetWindow();
    m_state = dsInactive;
    if (m_openedOn) m_openedOn->dataSetClosed();
    m_openedOn = nullptr;
    dataEvent(deUpdateState, nullptr, 1);
    if (AfterClose) AfterClose(*this);
}

// ---- navigation

void TDataSet::ensureSynced()
{
    if (!m_resyncPending) return;
    // Cleared before reading, so that a fetch made during the resync does not start another one.
    m_resyncPending = false;
    if (m_state == dsBrowse && hasCurrent()) {
        Row cur = currentRow();
        resyncAt(cur, false);
    }
}

// The frame shared by the moves. A pending edit is settled first, and a refused post throws
// EAbort, so the record is not left. The event carries the change of window position, which a
// fetch or trim during the move shifts as well.
void TDataSet::doScroll(const std::function<void()>& move)
{
    checkActive();
    CheckBrowseMode();
    ensureSynced();
    if (BeforeScroll) BeforeScroll(*this);
    const int before = m_cur;
    move();
    if (AfterScroll) AfterScroll(*this);
    dataEvent(deDataSetScroll, nullptr, m_cur - before);
}

// Steps inside the window when it can, otherwise fetches. The pages double up to a cap: with
// PageSize 50 and MaxWindow 2000 they are 50, 100, 200, 400, 800 and then 1000 rows.
bool TDataSet::moveNext()
{
    if (m_cur + 1 < int(m_buf.size())) {
        ++m_cur;
        return true;
    }
    // reading on in one direction fetches bigger pages each time
    m_seqFetch = std::min(std::max(PageSize, m_seqFetch * 2), std::max(PageSize, std::min(5000, MaxWindow / 2)));
    if (!m_endKnown && FetchForward(m_seqFetch) > 0 && m_cur + 1 < int(m_buf.size())) {
        ++m_cur;
        return true;
    }
    return false;
}

bool TDataSet::movePrior()
{
    if (m_cur > 0) {
        --m_cur;
        return true;
    }
    m_seqFetch = std::min(std::max(PageSize, m_seqFetch * 2), std::max(PageSize, std::min(5000, MaxWindow / 2)));
    // FetchBackward has moved the cursor up by the new rows, so one step down lands on the record
    // just before the old one: from 0 with 20 new rows to 20, then 19.
    if (!m_startKnown && FetchBackward(m_seqFetch) > 0 && m_cur > 0) {
        --m_cur;
        return true;
    }
    return false;
}

void TDataSet::First()
{
    doScroll([this] {
        // Reads from the source only when the window does not reach the start; otherwise just the
        // position changes.
        if (!m_startKnown) loadFirst(false);
        m_cur = m_buf.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_buf.empty();
    });
}

void TDataSet::Last()
{
    doScroll([this] {
        if (!m_endKnown) loadFirst(true);
        m_cur = int(m_buf.size()) - 1;
        m_eof = true;
        m_bof = m_buf.empty();
    });
}

void TDataSet::Next()
{
    doScroll([this] {
        // eof is set by a step that finds no further record, not by arriving at the last one, so a
        // loop that runs until eof still handles the last record.
        if (moveNext()) m_bof = false;
        else m_eof = true;
        if (m_buf.empty()) m_bof = m_eof = true;
    });
}

void TDataSet::Prior()
{
    doScroll([this] {
        if (movePrior()) m_eof = false;
        else m_bof = true;
        if (m_buf.empty()) m_bof = m_eof = true;
    });
}

// Moves up to `distance` records, backward when negative, and returns the signed number really
// moved: MoveBy(5) with 3 records left returns 3 and sets eof. The whole move fires the scroll
// handlers once.
int TDataSet::MoveBy(int distance)
{
    int moved = 0;
    doScroll([&] {
        while (distance > 0) {
            if (!moveNext()) {
                m_eof = true;
                break;
            }
            m_bof = false;
            --distance;
            ++moved;
        }
        while (distance < 0) {
            if (!movePrior()) {
                m_bof = true;
                break;
            }
            m_eof = false;
            ++distance;
            --moved;
        }
    });
    return moved;
}

bool TDataSet::IsEmpty()
{
    checkActive();
    return m_buf.empty();
}

int TDataSet::RecordCount()
{
    checkActive();
    return countRecords();
}

int TDataSet::RecNo()
{
    checkActive();
    if (!hasCurrent()) return 0;
    // A record being inserted is not in the source yet, so its number is its place in the window,
    // counted from 1.
    if (m_state == dsInsert) return m_cur + 1;
    return recNoOf(currentRow());
}

void TDataSet::reloadAround(const Row& anchor, bool exact) { resyncAt(anchor, exact); }

// Compares a stored value with a wanted one by field type. A wanted null or empty text means blank
// and matches null, empty text and, in numeric fields, also 0; a wanted 0 does not match null.
static bool valueMatches(const QVariant& have, const QVariant& want, TFieldType type, int options)
{
    const bool wantBlank = want.isNull() || (want.typeId() == QMetaType::QString && want.toString().isEmpty());
    if (IsTextType(type) || type == ftUnknown) {
        const QString h = have.toString(), w = want.toString();
        if (wantBlank) return h.isEmpty();
        // Partial matching applies to text alone and compares the start: "Pop" finds "Popescu",
        // while a stored value shorter than the wanted one does not match.
        if (options & loPartialKey) {
            if (h.size() < w.size()) return false;
            return (options & loCaseInsensitive) ? RomanianCompare(h.left(w.size()), w) == 0 : h.startsWith(w);
        }
        return (options & loCaseInsensitive) ? RomanianCompare(h, w) == 0 : h == w;
    }
    if (have.isNull() || wantBlank) return (have.isNull() && wantBlank) || (IsNumericType(type) && have.toDouble() == 0 && wantBlank);
    if (IsNumericType(type)) return have.toDouble() == want.toDouble();
    // A wanted date may also be given as ISO text.
    if (type == ftDate) return have.toDate() == (want.typeId() == QMetaType::QString ? QDate::fromString(want.toString(), Qt::ISODate) : want.toDate());
    if (type == ftBoolean) return have.toBool() == want.toBool();
    return have == want;
}

bool TDataSet::locateRow(const QString& keyFields, const QVariantList& values, int options, Row& found)
{
    QStringList names = SplitFieldNames(keyFields);
    std::vector<TField*> fs;
    for (const QString& n : names) fs.push_back(&FieldByName(n));
    // Returns the first match in window order. A key field without a value in `values` is searched
    // as blank, and an unknown field name throws.
    for (const Row& r : m_buf) {
        bool ok = true;
        for (size_t k = 0; k < fs.size() && ok; ++k)
            ok = valueMatches(r.v[size_t(fs[k]->m_index)], values.value(int(k)), fs[k]->DataType, options);
        if (ok) {
            found = r;
            return true;
        }
    }
    return false;
}

// Makes the first matching record current. When there is none, it returns false without scroll
// events and the cursor stays, although a pending edit has been posted or cancelled by then.
bool TDataSet::Locate(const QString& keyFields, const QVariantList& values, int options)
{
    checkActive();
    CheckBrowseMode();
    Row found;
    if (!locateRow(keyFields, values, options, found)) return false;
    if (BeforeScroll) BeforeScroll(*this);
    const int before = m_cur;
    resyncAt(found, true);
    if (AfterScroll) AfterScroll(*this);
    dataEvent(deDataSetScroll, nullptr, m_cur - before);
    return true;
}

// Reads from another record without moving the cursor, firing scroll events or ending an edit, so
// lookup fields can use it freely. It gives an invalid value when nothing matches, the bare value
// for one result field and a list for several.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariantList& values, const QString& resultFields)
{
    checkActive();
    Row found;
    if (!locateRow(keyFields, values, 0, found)) return {};
    // A row may come without slots for the calculated fields; they are added before being computed
    // or read.
    if (found.v.size() < m_fields.size()) found.v.resize(m_fields.size());
    QStringList res = SplitFieldNames(resultFields);
    bool needCalc = false;
    for (const QString& n : res)
        if (FieldByName(n).FieldKind != fkData) needCalc = true;
    if (needCalc) computeCalcFields(found);
    if (res.size() == 1) return found.v[size_t(FieldByName(res[0]).m_index)];
    QVariantList l;
    for (const QString& n : res) l << found.v[size_t(FieldByName(n).m_index)];
    return l;
}

// A bookmark holds the record's own key rather than a window position, so it survives fetching and
// trimming.
TBookmark TDataSet::bookmarkOf(const Row& row) const
{
    TBookmark b;
    b.Key = row.loc;
    b.Valid = true;
    return b;
}

bool TDataSet::rowOfBookmark(const TBookmark& b, Row& row)
{
    for (const Row& r : m_buf)
        if (r.loc == b.Key) {
            row = r;
            return true;
        }
    return false;
}

TBookmark TDataSet::GetBookmark() const
{
    // A record being inserted has no key in the source to return to, so the bookmark is invalid.
    if (m_cur < 0 || m_cur >= int(m_buf.size()) || m_state == dsInsert) return {};
    return bookmarkOf(m_buf[size_t(m_cur)]);
}

bool TDataSet::BookmarkValid(const TBookmark& b)
{
    if (!b.Valid || !Active()) return false;
    Row r;
    return rowOfBookmark(b, r);
}

// An invalid bookmark is ignored; a valid one whose record cannot be found throws.
void TDataSet::GotoBookmark(const TBookmark& b)
{
    checkActive();
    if (!b.Valid) return;
    CheckBrowseMode();
    Row r;
    if (!rowOfBookmark(b, r)) throw EDatabaseError(QStringLiteral("Inregistrarea nu mai exista"));
    if (BeforeScroll) BeforeScroll(*this);
    const int before = m_cur;
    resyncAt(r, true);
    if (AfterScroll) AfterScroll(*this);
    dataEvent(deDataSetScroll, nullptr, m_cur - before);
}

void TDataSet::Refresh()
{
    checkActive();
    // An edit in progress is left alone: reloading would replace the window under it.
    if (m_state != dsBrowse) return;
    for (auto& f : m_fields) f->m_lookupCache.clear();
    refreshSource();
    dataEvent(deDataSetChange);
}

// Reads again around the current record, so the user stays in place; with no current record it
// starts from the beginning.
void TDataSet::refreshSource()
{
    if (hasCurrent()) {
        Row cur = currentRow();
        resyncAt(cur, false);
    } else {
        loadFirst(false);
    }
}

// ---- filters

void TDataSet::SetFilter(const QString& filter)
{
    if (m_filter == filter) return;
    m_filter = filter;
    // The text matters only while filtering is on; otherwise it is kept for when SetFiltered
    // switches it on.
    if (Active() && m_filtered) {
        CheckBrowseMode();
        loadFirst(false);
        dataEvent(deDataSetChange);
    }
}

void TDataSet::SetFiltered(bool on)
{
    if (m_filtered == on) return;
    m_filtered = on;
    if (Active()) {
        CheckBrowseMode();
        loadFirst(false);
        dataEvent(deDataSetChange);
    }
}

// ---- editing

bool TDataSet::CanModify() const { return !ReadOnly && !readOnlySource(); }

// Starts editing the current record; with no record it starts an insert instead. It returns false
// when a handler aborts.
bool TDataSet::Edit()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert) return true;
    if (m_state != dsBrowse) throw EDatabaseError(DbMsg::NotEditing);
    if (!hasCurrent()) return Insert();
    if (!CanModify()) throw EDatabaseError(QStringLiteral("Setul de date este doar pentru citire"));
    try {
        if (BeforeEdit) BeforeEdit(*this);
    } catch (const EAbort&) {
        return false;
    }
    // The record is read again first, so the edit starts from what the database holds now rather
    // than from an older window row. On failure OnEditError chooses: daRetry reads again, daAbort
    // gives up quietly, anything else passes the error on.
    Row r = currentRow();
    for (;;) {
        try {
            if (!rereadRow(r)) throw EDatabaseError(QStringLiteral("Inregistrarea a fost stearsa de alt utilizator"));
            break;
        } catch (EDatabaseError& e) {
            TDataAction a = daFail;
            if (OnEditError) OnEditError(*this, e, a);
            if (a == daRetry) continue;
            if (a == daAbort) return false;
            throw;
        }
    }
    computeCalcFields(r);
    // m_old stays as the reference that Post hands to updateRow, while m_edit takes the changes;
    // the window row is left alone until the post succeeds, so Cancel has nothing to undo there.
    m_old = r;
    m_edit = r;
    currentRow() = std::move(r);
    m_editPos = m_cur;
    m_editedInTx = Database().TransactionNumber();
    m_modified = false;
    setState(dsEdit);
    dataEvent(deRecordChange);
    if (AfterEdit) AfterEdit(*this);
    return true;
}

bool TDataSet::Insert()
{
    checkActive();
    try {
        CheckBrowseMode();
    } catch (const EAbort&) {
        return false;
    }
    if (!CanModify()) throw EDatabaseError(QStringLiteral("Setul de date este doar pentru citire"));
    try {
        if (BeforeInsert) BeforeInsert(*this);
    } catch (const EAbort&) {
        return false;
    }
    // The new record goes in before the current one, or at 0 in an empty window.
    return beginNewRecord(m_buf.empty() ? 0 : std::max(m_cur, 0));
}

bool TDataSet::beginNewRecord(int pos)
{
    Row r = makeRow();
    r.isNew = true;
    beforeNewRecord(r);
    // A placeholder marked isNew holds the place in the window, while the values being entered
    // live in m_edit.
    m_buf.insert(m_buf.begin() + pos, r);
    m_cur = pos;
    m_editPos = pos;
    m_edit = r;
    m_old = r;
    m_bof = m_eof = false;
    // The insert state must be set before OnNewRecord, or its assignments would be refused as not
    // editing. If the handler throws, the placeholder is removed again.
    setState(dsInsert);
    try {
        if (OnNewRecord) OnNewRecord(*this);
    } catch (const EAbort&) {
        cancelInsertRow();
        setState(dsBrowse);
        dataEvent(deDataSetChange);
        return false;
    } catch (...) {
        cancelInsertRow();
        setState(dsBrowse);
        dataEvent(deDataSetChange);
        throw;
    }
    // Defaults set by OnNewRecord do not count as changes, so leaving an untouched new record
    // drops it instead of posting it.
    m_modified = false;
    computeCalcFields(m_edit);
    dataEvent(deDataSetChange);
    if (AfterInsert) AfterInsert(*this);
    return true;
}

bool TDataSet::Append()
{
    checkActive();
    try {
        CheckBrowseMode();
    } catch (const EAbort&) {
        return false;
    }
    // The real end is loaded only when sources are attached to show it; without them the new
    // record goes at the end of the present window, which saves a read.
    if (!m_endKnown && !m_sources.empty()) loadFirst(true);
    if (!m_buf.empty()) m_cur = int(m_buf.size());
    // Insert at the end of the window.
    if (!CanModify()) throw EDatabaseError(QStringLiteral("Setul de date este doar pentru citire"));
    try {
        if (BeforeInsert) BeforeInsert(*this);
    } catch (const EAbort&) {
        // The cursor was put past the last row for the new record; back to the last one.
        m_cur = int(m_buf.size()) - 1;
        return false;
    }
    return beginNewRecord(int(m_buf.size()));
}

void TDataSet::cancelInsertRow()
{
    // The isNew check makes sure that only the placeholder is erased. The cursor then falls on the
    // record that followed it, or on the last: after cancelling an append behind 3 rows it goes
    // from 3 to 2.
    if (m_editPos >= 0 && m_editPos < int(m_buf.size()) && m_buf[size_t(m_editPos)].isNew) {
        m_buf.erase(m_buf.begin() + m_editPos);
        if (m_cur >= int(m_buf.size())) m_cur = int(m_buf.size()) - 1;
    }
    if (m_buf.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
    }
    m_editPos = -1;
}

// Gives up an edit, an insert or a key search. Nothing is written, as the changes so far exist
// only in m_edit.
void TDataSet::Cancel()
{
    if (m_state == dsSetKey) {
        setState(dsBrowse);
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert) return;
    if (BeforeCancel) BeforeCancel(*this);
    if (m_state == dsInsert) {
        cancelInsertRow();
    } else {
        m_editPos = -1;
    }
    m_modified = false;
    setState(dsBrowse);
    dataEvent(deDataSetChange);
    if (AfterCancel) AfterCancel(*this);
}

void TDataSet::CheckBrowseMode()
{
    checkActive();
    dataEvent(deCheckBrowseMode);
    if (m_state == dsEdit || m_state == dsInsert) {
        // The controls hand over their typed values first, which is what may set m_modified, so
        // the test must come after this.
        dataEvent(deUpdateRecord);
        // A post refused by its handlers stops whatever wanted to leave the record.
        if (m_modified) {
            if (!Post()) throw EAbort();
        } else {
            // An unchanged record is cancelled, not written, so just entering edit mode costs no
            // statement.
            Cancel();
        }
    } else if (m_state == dsSetKey) {
        Cancel();
    }
}

// Writes the edited record and returns true, also when there was nothing to post. False means that
// a handler aborted; the record then stays in edit with its values.
bool TDataSet::Post()
{
    checkActive();
    if (m_state == dsSetKey) {
        setState(dsBrowse);
        return true;
    }
    if (m_state != dsEdit && m_state != dsInsert) return true;
    dataEvent(deUpdateRecord);
    TDatabase& db = Database();
    for (;;) {
        const TDataSetState st = m_state;
        // Kept from before BeforePost, so that after a failure the user, or a retry, starts from
        // the values as entered and not from what the handler made of them.
        const Row savedEdit = m_edit;
        try {
            // Inside a caller's transaction a post without handlers is one statement: SQLite
            // undoes a failed statement by itself, so it needs no savepoint. PostgreSQL
            // gives up the whole transaction on a failed statement: a change that cannot
            // break a key goes without one (a failure fails the caller's transaction,
            // whose Commit then refuses); an insert or a key change keeps its savepoint so
            // that a key violation leaves the caller's transaction usable.
            const bool oneStatement = db.InTransaction() && !BeforePost && !AfterPost &&
                                      (db.IsSQLite() || (st == dsEdit && !writeMayBreakKey(m_edit, m_old)));
            std::optional<TTransaction> tr;
            if (!oneStatement) tr.emplace(db);
            // Runs inside the transaction, so what the handler writes is undone together with a
            // failed post.
            if (BeforePost) BeforePost(*this);
            // Checked after BeforePost, which may still fill in fields. Null and empty text count
            // as missing, 0 does not; an ftAutoInc field may stay blank.
            for (auto& f : m_fields) {
                if (f->FieldKind != fkData) continue;
                QVariant& v = m_edit.v[size_t(f->m_index)];
                if (f->IsPrimaryKey) v = f->Coerce(v);
                if (f->Required && f->DataType != ftAutoInc && (v.isNull() || (IsTextType(f->DataType) && v.toString().isEmpty())))
                    throw EDatabaseError(QString(DbMsg::FieldRequired).arg(f->Label()));
            }
            Row written = m_edit;
            written.isNew = false;
            written.readAt = 0;  // as written, not as read back
            if (st == dsInsert) insertRow(written);
            else updateRow(written, m_old);
            computeCalcFields(written);
            Row previous = std::move(m_buf[size_t(m_editPos)]);
            m_buf[size_t(m_editPos)] = std::move(written);
            m_cur = m_editPos;
            // AfterPost already sees the posted record as current and in browse state. The state
            // is assigned directly, and the controls hear of it after the commit.
            m_state = dsBrowse;
            m_modified = false;
            try {
                if (AfterPost) AfterPost(*this);
                if (tr) tr->Commit();
            } catch (...) {
                // AfterPost or the commit failed, so the database work is rolled back; window,
                // state and values return to the edit as it stood.
                m_buf[size_t(m_editPos)] = std::move(previous);
                m_cur = m_editPos;
                m_state = st;
                m_edit = savedEdit;
                m_modified = true;
                throw;
            }
            m_editPos = -1;
            break;
        } catch (const EAbort&) {
            m_edit = savedEdit;
            return false;
        } catch (EDatabaseError& e) {
            // The transaction object is gone by now, its work rolled back, so OnPostError runs
            // outside it. daRetry goes through the whole post again, handlers included.
            m_edit = savedEdit;
            TDataAction a = daFail;
            if (OnPostError) OnPostError(*this, e, a);
            if (a == daRetry) continue;
            if (a == daAbort) return false;
            throw;
        }
    }
    dataEvent(deUpdateState, nullptr, 0);
    // The posted record moves to its place in the order: at once when controls watch the
    // data set, otherwise at the next move (a loop of inserts reads nothing back).
    if (!m_sources.empty() && m_disableCount == 0) {
        Row cur = currentRow();
        resyncAt(cur, false);
    } else {
        m_resyncPending = true;
    }
    dataEvent(deDataSetChange);
    return true;
}

// Deletes the current record. An insert not posted yet is simply dropped, and changes of an edit
// in progress are discarded first.
bool TDataSet::Delete()
{
    checkActive();
    if (m_state == dsInsert) {
        Cancel();
        return true;
    }
    if (m_state == dsEdit) Cancel();
    // A record posted earlier may still wait for its place in the order; that is settled before
    // the position is used.
    ensureSynced();
    if (!hasCurrent()) throw EDatabaseError(DbMsg::NoRecord);
    if (!CanModify()) throw EDatabaseError(QStringLiteral("Setul de date este doar pentru citire"));
    TDatabase& db = Database();
    for (;;) {
        const Row victim = currentRow();
        const int pos = m_cur;
        try {
            std::optional<TTransaction> tr;
            // On SQLite inside a caller's transaction, with no handlers, the delete is a single
            // statement that the engine undoes by itself on failure. PostgreSQL keeps the
            // savepoint, since a failed statement there spoils the whole transaction.
            if (!(db.IsSQLite() && db.InTransaction() && !BeforeDelete && !AfterDelete)) tr.emplace(db);
            if (BeforeDelete) BeforeDelete(*this);
            deleteRow(victim);
            // Taken out before AfterDelete, so the handler finds the following record current, or
            // the last one when the final row went. A failure puts the row back.
            m_buf.erase(m_buf.begin() + pos);
            if (m_cur >= int(m_buf.size())) m_cur = int(m_buf.size()) - 1;
            try {
                if (AfterDelete) AfterDelete(*this);
                if (tr) tr->Commit();
            } catch (...) {
                m_buf.insert(m_buf.begin() + pos, victim);
                m_cur = pos;
                throw;
            }
            break;
        } catch (const EAbort&) {
            return false;
        } catch (EDatabaseError& e) {
            TDataAction a = daFail;
            if (OnDeleteError) OnDeleteError(*this, e, a);
            if (a == daRetry) continue;
            if (a == daAbort) return false;
            throw;
        }
    }
    if (hasCurrent()) {
        Row next = currentRow();
        resyncAt(next, false);
    } else if (!m_endKnown || !m_startKnown) {
        loadFirst(true);
    } else {
        resetWindow();
    }
    dataEvent(deDataSetChange);
    return true;
}
