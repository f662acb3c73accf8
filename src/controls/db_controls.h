#pragma once
// Data-aware entry controls: an edit, a combo box, a lookup combo, a date edit and a
// numeric edit bound to one field of a data source, with the entry keys of every
// data-entry window (Enter or Down to the next control, Up to the previous one; PgUp and
// PgDn previous and next record; Insert new record; Ctrl+Delete deletes, or cancels an
// insert; Ctrl+R refreshes; Ctrl+U cancels the edit).
//
// Typing puts the dataset in edit state; the text goes into the field when the control
// is left, or when the record is posted. A text the field refuses (not a number, not a
// date, too long) is reported and the field keeps its previous value.

#include "controls/currency_edit.h"
#include "controls/date_edit.h"
#include "controls/entry_keys.h"
#include "platform/db/dataset.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>

// Observer of one field of a data source, for a single-field control.
class TFieldDataLink : public TDataLink {
public:
    QString FieldName;
    // The bound field (null when the dataset is closed or has no such field).
    TField* Field() const;
    // Puts the dataset in edit state (when the source allows); false when refused.
    bool Edit();
    bool Editing() const;
    bool CanModify() const;
    // Binds the link to a source or to another field and shows the field's value.
    void Attach(TDataSource* source);
    void SetField(const QString& name);
    // Writes a value the user chose into the field, putting the record in edit state
    // first; a refusal is reported and the field's value comes back. False when refused.
    bool Store(const std::function<void(TField&)>& write);

    std::function<void()> OnDataChange;    // show the field's value
    std::function<void()> OnEditingChange;
    std::function<bool()> OnUpdateData;    // store the control's text; false when refused

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int) override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;
    void LayoutChanged() override;

private:
    bool m_startingEdit = false;
};

// The record keys on a data source: `commit` stores the control's pending text first
// (false: refused, nothing happens). Answers true when the key was taken.
bool DoRecordAction(TDataSource* source, TEntryKeyAction action, const std::function<bool()>& commit);

// Posts a pending edit of the source's dataset; false (after the message) when refused.
bool PostPendingEdit(TDataSet* dataSet);

// What every single-field control has: its data source and field, through one link.
class TFieldBound {
public:
    void SetDataSource(TDataSource* source) { m_link.Attach(source); }
    TDataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataField(const QString& name) { m_link.SetField(name); }
    QString DataField() const { return m_link.FieldName; }
    TField* Field() const { return m_link.Field(); }

protected:
    TFieldDataLink m_link;
};

class TDBEditNormal : public QLineEdit, public TLeaveCheck, public TFieldBound {
    Q_OBJECT
public:
    explicit TDBEditNormal(QWidget* parent = nullptr);
    ~TDBEditNormal() override;

    // Stores the text in the field; false (after the message) when the field refuses it.
    bool UpdateRecord();
    bool CanLeave() override { return UpdateRecord(); }

    // Ctrl+Enter in a code field: the window opens the matching lookup (after the typed
    // text was stored).
    std::function<void(TDBEditNormal&)> OnLookupKey;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void LoadText();
    bool m_loading = false;
};

class TDBComboNormal : public QComboBox, public TLeaveCheck, public TFieldBound {
    Q_OBJECT
public:
    explicit TDBComboNormal(QWidget* parent = nullptr);
    ~TDBComboNormal() override;

    bool UpdateRecord();
    bool CanLeave() override { return UpdateRecord(); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void LoadText();
    bool m_loading = false;
    bool m_modified = false;
};

// Shows the ListField values of the list source; choosing one stores its KeyField value
// in the data field.
class TDBLookupComboNormal : public QComboBox, public TFieldBound {
    Q_OBJECT
public:
    explicit TDBLookupComboNormal(QWidget* parent = nullptr);
    ~TDBLookupComboNormal() override;

    void SetListSource(TDataSource* source);
    void SetKeyField(const QString& name);
    void SetListField(const QString& name);
    // Reads the list again from the list source.
    void ReloadList();
    QVariant KeyValue() const;

private:
    void ShowKey();
    void Chosen(int index);
    class ListLink;
    std::unique_ptr<ListLink> m_listLink;
    QString m_keyField, m_listField;
    QVariantList m_keys;
    bool m_loading = false;
    bool m_reloading = false;
};

// The date edit bound to a date field.
class TDBDateEdit : public TDateEdit, public TFieldBound {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget* parent = nullptr);
    ~TDBDateEdit() override;

    bool UpdateRecord();
    bool CanLeave() override { return UpdateRecord(); }

private:
    void LoadValue();
    bool m_loading = false;
};

// The numeric edit bound to a number field; without a display format of its own it uses
// the field's.
class TDBCurrencyEdit : public TCurrencyEdit, public TFieldBound {
    Q_OBJECT
public:
    explicit TDBCurrencyEdit(QWidget* parent = nullptr);
    ~TDBCurrencyEdit() override;

private:
    void LoadValue();
    bool m_loading = false;
};
