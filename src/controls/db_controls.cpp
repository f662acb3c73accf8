/*
 * Binds edit, combo and date controls to dataset fields through a link whose callbacks reload the
 * control when the dataset reports a change. In the other direction, typing first asks the link to
 * put the dataset into edit state; the text edit and the plain combo then hold the typed text
 * until UpdateRecord writes it, while the lookup combo and the date and currency edits write when
 * their value changes. A loading flag in each control separates values set by a reload from those
 * entered by the user. Record keys go through DoRecordAction, which commits the control and posts
 * the pending record before moving or inserting.
 */
#include "controls/db_controls.h"

#include "controls/db_grid.h"
#include "platform/core/messages.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

// =======================================================================================
// Field link

TField* TFieldDataLink::Field() const
{
    // The field is looked up on each call and not kept, so closing or switching the dataset leaves
    // no old pointer in the link. A null answer means the control is unbound for now.
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || FieldName.isEmpty())
        return nullptr;
    return ds->FindField(FieldName);
}

bool TFieldDataLink::Editing() const
{
    TDataSet* ds = DataSet();
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool TFieldDataLink::CanModify() const
{
    TField* f = Field();
    // A field is found only in an active dataset, so DataSet() is not null here.
    return f && !f->ReadOnly && DataSet()->CanModify();
}

// Answers whether the dataset is in edit or insert state afterwards. An edit already under way is
// enough; otherwise the source must have AutoEdit on and the field must be modifiable.
bool TFieldDataLink::Edit()
{
    if (Editing())
        return true;
    TDataSet* ds = DataSet();
    if (!ds || !DataSource() || !DataSource()->AutoEdit || !CanModify())
        return false;
    // The control keeps what is being typed while the record is read for editing.
    m_startingEdit = true;
    try {
        DataSource()->Edit();
    } catch (const EAbort&) {
        // EAbort is a silent stop, so no message is shown; the flag must be cleared or later
        // notifications would no longer reload the control.
        m_startingEdit = false;
        return false;
    } catch (const EDatabaseError& e) {
        m_startingEdit = false;
        ShowDatabaseError(e);
        return false;
    }
    m_startingEdit = false;
    // The state is asked again, since a call that returns without an exception does not prove that
    // editing began.
    return Editing();
}

void TFieldDataLink::Attach(TDataSource* source)
{
    SetDataSource(source);
    // Reloads explicitly, so that a control detached with a null source goes blank and does not
    // keep the old text.
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::SetField(const QString& name)
{
    FieldName = name;
    if (OnDataChange)
        OnDataChange();
}

// Writes at once for controls that report finished values. After a refused edit or a failed write
// the control is reloaded from the field, so it does not go on showing a value the record lacks.
bool TFieldDataLink::Store(const std::function<void(TField&)>& write)
{
    TField* f = Field();
    if (!f)
        return false;
    if (Edit()) {
        try {
            write(*f);
            return true;
        } catch (const EAbort&) {
        } catch (const EDatabaseError& e) {
            ShowDatabaseError(e);
        }
    }
    if (OnDataChange)
        OnDataChange();
    return false;
}

void TFieldDataLink::ActiveChanged()
{
    if (OnDataChange && !m_startingEdit)
        OnDataChange();
}
void TFieldDataLink::DataSetChanged()
{
    if (OnDataChange && !m_startingEdit)
        OnDataChange();
}
void TFieldDataLink::DataSetScrolled(int)
{
    if (OnDataChange && !m_startingEdit)
        OnDataChange();
}
void TFieldDataLink::RecordChanged(TField* field)
{
    // A null field stands for the whole record; a change of some other field is ignored, which
    // keeps text being typed here from being overwritten.
    if ((!field || field == Field()) && OnDataChange && !m_startingEdit)
        OnDataChange();
}
void TFieldDataLink::EditingChanged()
{
    // Not held back by m_startingEdit: this callback only adjusts the control's state, and the
    // start of editing is when that is needed.
    if (OnEditingChange)
        OnEditingChange();
}
void TFieldDataLink::UpdateData()
{
    if (OnUpdateData)
        OnUpdateData();
}
void TFieldDataLink::LayoutChanged()
{
    if (OnDataChange && !m_startingEdit)
        OnDataChange();
}

// =======================================================================================
// Record keys

bool PostPendingEdit(TDataSet* ds)
{
    if (!ds || !ds->Active() || (ds->State() != dsEdit && ds->State() != dsInsert))
        return true;
    try {
        // Nothing was entered, so the edit is dropped: an untouched new record disappears and is
        // not posted empty.
        if (!ds->Modified()) {
            ds->Cancel();
            return true;
        }
        return ds->Post() && ds->State() == dsBrowse;
    } catch (const EAbort&) {
        return false;
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
        return false;
    }
}

// The answer tells whether the key was used up, not whether the action succeeded. A refused
// commit, a failed post or a database error still answers True, so the key does nothing further in
// the control.
bool DoRecordAction(TDataSource* source, TEntryKeyAction action, const std::function<bool()>& commit)
{
    TDataSet* ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return false;
    try {
        switch (action) {
        case TEntryKeyAction::PriorRecord:
        case TEntryKeyAction::NextRecord:
            // The order matters: commit moves the typed text into the field, and only then can
            // PostPendingEdit see the record as modified. The reverse could cancel the edit and
            // lose the text.
            if ((commit && !commit()) || !PostPendingEdit(ds))
                return true;
            action == TEntryKeyAction::PriorRecord ? ds->Prior() : ds->Next();
            return true;
        case TEntryKeyAction::InsertRecord:
            if ((commit && !commit()) || !PostPendingEdit(ds))
                return true;
            ds->Insert();
            return true;
        case TEntryKeyAction::DeleteRecord:
            // A record still being inserted is only cancelled, so the key does not go on to delete
            // a stored neighbour. A stored record under edit is first returned to browse state,
            // then deleted.
            if (ds->State() == dsInsert)
                ds->Cancel();
            else if (!ds->IsEmpty()) {
                if (ds->State() == dsEdit)
                    ds->Cancel();
                ds->Delete();
            }
            return true;
        case TEntryKeyAction::Refresh:
            // A pending edit is kept: the dataset re-reads only in browse state.
            ds->Refresh();
            return true;
        case TEntryKeyAction::CancelEdit:
            ds->Cancel();
            return true;
        default:
            return false;
        }
    } catch (const EAbort&) {
        return true;
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
        return true;
    }
}

namespace {

// The source is passed as a function and asked at each key, so a control can be attached to its
// data source after construction. An empty commit suits controls that have already stored their
// value.
void InstallRecordKeys(QWidget* control, TEntryKeyMode mode, std::function<TDataSource*()> source,
                       std::function<bool()> commit)
{
    TEntryKeyFilter* filter = InstallEntryKeys(control, mode);
    filter->SetRecordHandler([source, commit](TEntryKeyAction a) { return DoRecordAction(source(), a, commit); });
}

// Stores text in a field, reporting a refusal. The field keeps its value when refused.
bool StoreText(TFieldDataLink& link, const QString& text)
{
    TField* f = link.Field();
    // An unbound control has nothing to store and must not hold the focus, so this counts as
    // success.
    if (!f)
        return true;
    if (!link.Edit())
        return false;
    try {
        f->SetText(text);
    } catch (const EAbort&) {
        return false;
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
        return false;
    }
    return true;
}

}  // namespace

// =======================================================================================
// TDBEditNormal

TDBEditNormal::TDBEditNormal(QWidget* parent) : QLineEdit(parent)
{
    // These callbacks capture this, so they may run only while the control lives; the destructor
    // detaches the link for that reason.
    m_link.OnDataChange = [this] { LoadText(); };
    m_link.OnEditingChange = [this] { setReadOnly(!m_link.CanModify()); };
    m_link.OnUpdateData = [this] { return UpdateRecord(); };
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_loading)
            return;
        if (!m_link.Edit())
            LoadText();  // the record may not be changed: the field's value comes back
    });
    InstallRecordKeys(this, TEntryKeyMode::Edit, [this] { return m_link.DataSource(); }, [this] { return UpdateRecord(); });
}

// Uses SetDataSource directly because Attach would run the reload callback on a control being
// destroyed.
TDBEditNormal::~TDBEditNormal() { m_link.SetDataSource(nullptr); }

void TDBEditNormal::LoadText()
{
    m_loading = true;
    TField* f = m_link.Field();
    QString text;
    if (f) {
        try {
            // With the focus the edit form is shown, otherwise the display form. A value that
            // cannot be converted leaves the text blank.
            text = hasFocus() ? f->Text() : f->DisplayText();
        } catch (const std::exception&) {
        }
        // The limit is set before the text, since a shorter limit left from another field would
        // cut it. A text field of size 20 allows 20 characters; one without a size, or of another
        // type, allows 32767.
        setMaxLength(IsTextType(f->DataType) && f->Size > 0 ? f->Size : 32767);
    }
    setText(text);
    // UpdateRecord relies on this flag: loaded text must not count as typed, or merely leaving the
    // control would start an edit.
    setModified(false);
    setReadOnly(!m_link.CanModify());
    m_loading = false;
}

bool TDBEditNormal::UpdateRecord()
{
    if (!isModified())
        return true;
    // On refusal the typed text stays, selected and still marked as modified, so the next attempt
    // to leave tries to store it again.
    if (!StoreText(m_link, text())) {
        setFocus();
        selectAll();
        return false;
    }
    setModified(false);
    return true;
}

void TDBEditNormal::keyPressEvent(QKeyEvent* event)
{
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::ControlModifier) {
        // The text is stored first, so the handler works with the current field value and is not
        // called when that value was refused.
        if (OnLookupKey && UpdateRecord())
            OnLookupKey(*this);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEditNormal::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Modified text is left alone, which keeps a refused entry when the focus comes back for
    // correction.
    if (!isModified())
        LoadText();  // the edit form of the value
}

void TDBEditNormal::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a popup is not leaving the control; the entry stays pending.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (UpdateRecord() && !isModified())
        LoadText();
}

// =======================================================================================
// TDBComboNormal

TDBComboNormal::TDBComboNormal(QWidget* parent) : QComboBox(parent)
{
    // Must come first: a combo has no line edit until it is editable, and the connection and key
    // filter below need one.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    m_link.OnDataChange = [this] { LoadText(); };
    m_link.OnUpdateData = [this] { return UpdateRecord(); };
    auto edited = [this] {
        if (m_loading)
            return;
        if (!m_link.Edit()) {
            LoadText();
            return;
        }
        m_modified = true;
    };
    connect(lineEdit(), &QLineEdit::textEdited, this, edited);
    // A choice from the list is stored at once, typing only on leaving or before a record key. If
    // the edit is refused, LoadText clears m_modified and UpdateRecord then has nothing to write.
    connect(this, &QComboBox::activated, this, [this, edited](int) {
        edited();
        UpdateRecord();
    });
    InstallRecordKeys(this, TEntryKeyMode::Combo, [this] { return m_link.DataSource(); }, [this] { return UpdateRecord(); });
    InstallRecordKeys(lineEdit(), TEntryKeyMode::Combo, [this] { return m_link.DataSource(); }, [this] { return UpdateRecord(); });
}

TDBComboNormal::~TDBComboNormal() { m_link.SetDataSource(nullptr); }

void TDBComboNormal::LoadText()
{
    m_loading = true;
    TField* f = m_link.Field();
    QString text;
    if (f) {
        try {
            text = f->Text();
        } catch (const std::exception&) {
        }
    }
    // The index goes first because setting it replaces the edit text. A value missing from the
    // list gives -1, and setEditText still shows it.
    setCurrentIndex(findText(text));
    setEditText(text);
    m_modified = false;
    m_loading = false;
}

bool TDBComboNormal::UpdateRecord()
{
    if (!m_modified)
        return true;
    if (!StoreText(m_link, currentText())) {
        setFocus();
        return false;
    }
    m_modified = false;
    return true;
}

void TDBComboNormal::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        UpdateRecord();
}

// =======================================================================================
// TDBLookupComboNormal

class TDBLookupComboNormal::ListLink : public TDataLink {
public:
    explicit ListLink(TDBLookupComboNormal* combo) : m_combo(combo) {}

protected:
    // Reopening or changing the list dataset rebuilds the items; this link is separate from the
    // one to the edited field.
    void ActiveChanged() override { m_combo->ReloadList(); }
    void DataSetChanged() override { m_combo->ReloadList(); }

private:
    TDBLookupComboNormal* m_combo;
};

TDBLookupComboNormal::TDBLookupComboNormal(QWidget* parent)
    : QComboBox(parent), m_listLink(std::make_unique<ListLink>(this))
{
    setEditable(false);
    m_link.OnDataChange = [this] { ShowKey(); };
    connect(this, &QComboBox::activated, this, &TDBLookupComboNormal::Chosen);
    InstallRecordKeys(this, TEntryKeyMode::Combo, [this] { return m_link.DataSource(); }, {});
}

TDBLookupComboNormal::~TDBLookupComboNormal()
{
    m_link.SetDataSource(nullptr);
    m_listLink->SetDataSource(nullptr);
}

// Source, key field and list field may be set in whatever order: the list stays empty until all
// three are there, and the last call fills it.
void TDBLookupComboNormal::SetListSource(TDataSource* source)
{
    m_listLink->SetDataSource(source);
    ReloadList();
}

void TDBLookupComboNormal::SetKeyField(const QString& name)
{
    m_keyField = name;
    ReloadList();
}

void TDBLookupComboNormal::SetListField(const QString& name)
{
    m_listField = name;
    ReloadList();
}

void TDBLookupComboNormal::ReloadList()
{
    // Walking the list source notifies its links again when it is done: read once.
    if (m_reloading)
        return;
    m_reloading = true;
    m_loading = true;
    clear();
    // m_keys runs parallel to the items: m_keys[i] is the key of row i. Both are cleared and
    // filled together, and Chosen and KeyValue index by it.
    m_keys.clear();
    TDataSet* ds = m_listLink->DataSet();
    if (ds && ds->Active() && !m_keyField.isEmpty() && !m_listField.isEmpty()) {
        try {
            TField& key = ds->FieldByName(m_keyField);
            TField& shown = ds->FieldByName(m_listField);
            // The walk moves the list dataset's current record, so its place is remembered and
            // restored afterwards.
            const TBookmark keep = ds->GetBookmark();
            ds->DisableControls();
            for (ds->First(); !ds->Eof(); ds->Next()) {
                // The field references follow the current record, so each pass reads the next row
                // through the same two objects.
                m_keys << key.Value();
                addItem(shown.DisplayText());
            }
            if (keep.Valid)
                ds->GotoBookmark(keep);
            ds->EnableControls();
        } catch (const EDatabaseError& e) {
            ds->EnableControls();
            ShowDatabaseError(e);
        }
    }
    m_loading = false;
    m_reloading = false;
    // clear() lost the selection, so the field's key is looked for again among the new rows.
    ShowKey();
}

void TDBLookupComboNormal::ShowKey()
{
    m_loading = true;
    TField* f = m_link.Field();
    int found = -1;
    if (f && !f->IsNull()) {
        const QVariant v = f->Value();
        // Keys are also compared as text, so the number 7 in the record matches "7" in the list.
        // The first match wins; a null or unknown key leaves nothing selected.
        for (int i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] == v || m_keys[i].toString() == v.toString()) {
                found = i;
                break;
            }
    }
    setCurrentIndex(found);
    m_loading = false;
}

QVariant TDBLookupComboNormal::KeyValue() const
{
    const int i = currentIndex();
    // With no row selected the answer is an invalid QVariant.
    return i >= 0 && i < m_keys.size() ? m_keys[i] : QVariant();
}

void TDBLookupComboNormal::Chosen(int index)
{
    if (m_loading || index < 0 || index >= m_keys.size())
        return;
    TField* f = m_link.Field();
    if (!f)
        return;
    // The combo already shows the new row; when the record may not be changed, ShowKey puts the
    // selection back to the stored key.
    if (!m_link.Edit()) {
        ShowKey();
        return;
    }
    try {
        f->SetValue(m_keys[index]);
    } catch (const EAbort&) {
        ShowKey();
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
        ShowKey();
    }
}

// =======================================================================================
// TDBDateEdit

TDBDateEdit::TDBDateEdit(QWidget* parent) : TDateEdit(parent)
{
    m_link.OnDataChange = [this] { LoadValue(); };
    m_link.OnUpdateData = [this] { return UpdateRecord(); };
    // Commit and the calendar end in ValueChanged, which writes the field. During LoadValue the
    // signal is ignored, or showing a record would start editing it.
    connect(this, &TDateEdit::ValueChanged, this, [this](const QDate& date) {
        if (!m_loading)
            m_link.Store([&](TField& f) { f.SetAsDate(date); });
    });
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_loading && !m_link.Edit())
            LoadValue();
    });
    InstallRecordKeys(this, TEntryKeyMode::Edit, [this] { return m_link.DataSource(); }, [this] { return UpdateRecord(); });
}

TDBDateEdit::~TDBDateEdit() { m_link.SetDataSource(nullptr); }

void TDBDateEdit::LoadValue()
{
    m_loading = true;
    TField* f = m_link.Field();
    // A null field gives an invalid date, which the edit shows as blank.
    SetValue(f && !f->IsNull() ? f->AsDate() : QDate());
    setModified(false);
    setReadOnly(!m_link.CanModify());
    m_loading = false;
}

// An unmodified blank date passes while the dataset is browsing, so records without a date can be
// scrolled through. Once the record is being edited, it goes on to Commit and is refused.
bool TDBDateEdit::UpdateRecord()
{
    // A blank date is a refusal; the text stays for correction.
    if (!isModified() && (Value().isValid() || !m_link.Editing()))
        return true;
    if (!Commit())
        return false;
    setModified(false);
    return true;
}

// =======================================================================================
// TDBCurrencyEdit

TDBCurrencyEdit::TDBCurrencyEdit(QWidget* parent) : TCurrencyEdit(parent)
{
    m_link.OnDataChange = [this] { LoadValue(); };
    // A changed value is stored right away, which is why the record keys below get no commit
    // function.
    connect(this, &TCurrencyEdit::ValueChanged, this, [this](double v) {
        if (!m_loading)
            m_link.Store([&](TField& f) { f.SetAsFloat(v); });
    });
    InstallRecordKeys(this, TEntryKeyMode::Edit, [this] { return m_link.DataSource(); }, {});
}

TDBCurrencyEdit::~TDBCurrencyEdit() { m_link.SetDataSource(nullptr); }

void TDBCurrencyEdit::LoadValue()
{
    m_loading = true;
    TField* f = m_link.Field();
    // The field's format is taken only when the control has none, so a format set on the control
    // wins.
    if (f && DisplayFormat().isEmpty() && !f->DisplayFormat.isEmpty())
        SetDisplayFormat(f->DisplayFormat);
    // Runs under m_loading, so the 0 shown without a field, or another record's value, is not
    // written back.
    SetValue(f ? f->AsFloat() : 0.0);
    setReadOnly(!m_link.CanModify());
    m_loading = false;
}
