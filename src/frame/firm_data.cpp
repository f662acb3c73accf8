/*
 * Edits the records of table Firmdata and picks the one in use. The table's state (browse, edit or
 * insert) is shared by all the editing calls: typing in a box goes through SetText and starts an
 * edit, and moving, inserting or validating first posts it. When the post is refused or an
 * exception reaches Run, the boxes keep what was typed; after a successful step ShowRecord copies
 * the record back into them. The dialog opens the table once its boxes exist, and Validate closes
 * it on success.
 */
#include "frame/firm_data.h"

#include "controls/entry_keys.h"
#include "frame/app_exception.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"
#include "platform/db/dataset.h"

#include <algorithm>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char* const kCod = "Cod";
}

// The order matters beyond the look of the form: m_edits is filled in this order, and Edit and
// ShowRecord pair box i with field i.
const std::vector<TFirmField>& FirmDataFields()
{
    static const std::vector<TFirmField> fields = {
        {"Cod", "Nr. curent:", 0},        {"Denumire", "Denumire:", 255}, {"Adresa", "Adresa:", 40},
        {"Judet", "Judet:", 20},          {"Cod fiscal", "Cod fiscal:", 20}, {"ORC", "O.R.C.", 20},
        {"Banca", "Banca:", 255},         {"Cont", "Cont:", 60},          {"Capital_text", "Subunitatea", 100},
    };
    return fields;
}

// ---------------------------------------------------------------------------------------

TFirmDataEditing::TFirmDataEditing(TDatabase& db)
    : m_table(std::make_unique<TTable>())
{
    m_table->SetDatabase(&db);
    m_table->TableName = "Firmdata";
    // The check hangs on the table itself, so moving, inserting and validating all pass through
    // it. OnMissingCod comes after the message, so that the focus is set once the user has
    // answered it.
    m_table->BeforePost = [this](TDataSet& t) {
        if (t.FieldByName(kCod).IsNull()) {
            MessageDlg(NoFirmNumberMessage, mtWarning, mbOK);
            if (OnMissingCod)
                OnMissingCod();
            Abort();
        }
    };
}

// Defined here because the header only forward-declares TTable, and unique_ptr needs the complete
// type to delete it.
TFirmDataEditing::~TFirmDataEditing() = default;

void TFirmDataEditing::Open(int firmNo)
{
    m_table->Open();
    if (m_table->IsEmpty()) {
        m_table->Insert();
        return;
    }
    // With records 1 and 2 and a firmNo of 7, record 1 is shown, but FirmNo itself stays 7 until
    // Validate.
    if (!m_table->FindKey({firmNo}))
        m_table->First();
}

void TFirmDataEditing::Close()
{
    // The dialog may close twice, in done and again in its destructor, or after Validate has
    // closed the table already; the later calls stop here.
    if (!m_table->Active())
        return;
    m_table->Cancel();
    m_table->Close();
}

QString TFirmDataEditing::Text(const QString& field) const
{
    if (!m_table->Active())
        return QString();
    const TField& f = m_table->FieldByName(field);
    // Null and empty look the same in a box; SetText keeps the pair by storing a blank text as
    // null.
    return f.IsNull() ? QString() : f.AsString();
}

void TFirmDataEditing::SetText(const QString& field, const QString& text)
{
    TTable& t = *m_table;
    // The first keystroke starts the edit; later ones find the table in edit or insert and go on
    // with the same record.
    if (t.State() == dsBrowse) {
        if (t.IsEmpty() ? !t.Insert() : !t.Edit())
            return;
    }
    TField& f = t.FieldByName(field);
    bool number = false;
    // For Cod, " 12 " gives 12, while "-" leaves number false and the field is cleared. A typed 0
    // is a number, so it is not null and passes the check in BeforePost. Other fields keep their
    // text untrimmed.
    const int cod = field == kCod ? text.trimmed().toInt(&number) : 0;
    if (text.trimmed().isEmpty() || (field == kCod && !number))
        f.Clear();   // a lone "-" while typing is no number yet
    else if (field == kCod)
        f.SetAsInteger(cod);
    else
        f.SetAsString(text);
}

bool TFirmDataEditing::postPending()
{
    // In any other state nothing is pending, and true lets the caller go on.
    const TDataSetState s = m_table->State();
    if (s == dsEdit || s == dsInsert)
        return m_table->Post();
    return true;
}

bool TFirmDataEditing::Post()
{
    return postPending();
}

void TFirmDataEditing::Cancel()
{
    m_table->Cancel();
}

bool TFirmDataEditing::Prior()
{
    if (!postPending())
        return false;
    // The result tells that the post went through, not that the record changed: at the first
    // record the call still returns true.
    m_table->Prior();
    return true;
}

bool TFirmDataEditing::Next()
{
    if (!postPending())
        return false;
    m_table->Next();
    return true;
}

bool TFirmDataEditing::Insert()
{
    if (!postPending())
        return false;
    return m_table->Insert();
}

bool TFirmDataEditing::Delete()
{
    TTable& t = *m_table;
    // A record being inserted is not in the table yet, so cancelling it is all the deletion
    // needed.
    if (t.State() == dsInsert) {
        t.Cancel();
        if (t.IsEmpty())
            t.Insert();   // an empty table keeps a new record to type into
        return true;
    }
    // The edit is dropped, not posted, so a record whose Cod was just blanked can still be
    // deleted.
    if (t.State() == dsEdit)
        t.Cancel();
    if (t.IsEmpty())
        return false;
    const bool deleted = t.Delete();
    // After the last record is gone a new one is opened, as Open does for an empty table.
    if (deleted && t.IsEmpty())
        t.Insert();
    return deleted;
}

bool TFirmDataEditing::Validate(const QString& dir)
{
    // On an empty table the untouched new record is still in insert state, so it is posted here
    // and refused for its blank Cod.
    if (!postPending())
        return false;
    const int cod = m_table->FieldByName(kCod).AsInteger();
    // If the write fails the edit is already posted, but the table stays open and the user can try
    // again.
    if (!SaveFirmNo(dir, cod))
        return false;
    FirmNo = cod;
    m_table->Close();
    return true;
}

// ---------------------------------------------------------------------------------------

TFirmDataDlg::TFirmDataDlg(QWidget* owner, TDatabase& db, const QString& dir)
    : QDialog(owner), m_editing(db), m_dir(dir)
{
    setObjectName("FirmDataDlg");
    setWindowTitle("Datele unitatii");
    auto* main = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    main->addWidget(Pages, 1);

    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    for (const TFirmField& f : FirmDataFields()) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::fromUtf8(f.field));
        // Size 0 marks the number, held to the range of a 16-bit integer. The validator lets a
        // lone "-" through as unfinished input, which is why SetText has to cope with it.
        if (f.size > 0)
            edit->setMaxLength(f.size);
        else
            edit->setValidator(new QIntValidator(-32768, 32767, edit));
        // Wide enough for a firm's name, address or IBAN (up to 50 characters in view).
        const int chars = f.size > 0 ? std::min(f.size, 50) : 8;
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(chars, 'n')) + 12);
        form->addRow(QString::fromUtf8(f.label), edit);
        const QString field = QString::fromUtf8(f.field);
        // Qt emits textEdited for typing but not for setText, so ShowRecord does not start an
        // edit; m_showing guards the same rule.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            if (!m_showing)
                m_editing.SetText(field, text);
        });
        InstallEntryKeys(edit)->SetRecordHandler([this](TEntryKeyAction a) { return RecordKey(a); });
        m_edits.push_back(edit);
    }
    v->addLayout(form);

    auto* nav = new QHBoxLayout;
    auto tool = [&](QToolButton*& b, const char* name, const char* text, const char* hint) {
        b = new QToolButton(page);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        // A click leaves the focus in the box being edited.
        b->setFocusPolicy(Qt::NoFocus);
        nav->addWidget(b);
    };
    tool(PriorBtn, "PriorBtn", "<", "Inregistrarea anterioara");
    tool(NextBtn, "NextBtn", ">", "Inregistrarea urmatoare");
    tool(InsertBtn, "InsertBtn", "+", "Inregistrare noua");
    tool(DeleteBtn, "DeleteBtn", "-", "Sterge inregistrarea");
    nav->addStretch(1);
    ValideazaBtn = new QPushButton("&Valideaza", page);
    ValideazaBtn->setObjectName("ValideazaBtn");
    ValideazaBtn->setDefault(true);
    nav->addWidget(ValideazaBtn);
    v->addLayout(nav);
    v->addStretch(1);
    Pages->addTab(page, "&Editeaza");

    connect(PriorBtn, &QToolButton::clicked, this, &TFirmDataDlg::PriorClick);
    connect(NextBtn, &QToolButton::clicked, this, &TFirmDataDlg::NextClick);
    connect(InsertBtn, &QToolButton::clicked, this, &TFirmDataDlg::InsertClick);
    connect(DeleteBtn, &QToolButton::clicked, this, &TFirmDataDlg::DeleteClick);
    connect(ValideazaBtn, &QPushButton::clicked, this, &TFirmDataDlg::ValideazaClick);

    m_editing.OnMissingCod = [this] {
        if (QLineEdit* e = Edit(kCod))
            e->setFocus();
    };
    // Comes after the loop above, because ShowRecord needs a box for each field.
    m_editing.Open(FirmNo);
    ShowRecord();
}

TFirmDataDlg::~TFirmDataDlg()
{
    m_editing.Close();
}

// Returns null for a name that is not in FirmDataFields.
QLineEdit* TFirmDataDlg::Edit(const QString& field) const
{
    const auto& fields = FirmDataFields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (field == QString::fromUtf8(fields[i].field))
            return m_edits[i];
    return nullptr;
}

void TFirmDataDlg::ShowRecord()
{
    m_showing = true;
    const auto& fields = FirmDataFields();
    for (size_t i = 0; i < fields.size(); ++i)
    {
        m_edits[i]->setText(m_editing.Text(QString::fromUtf8(fields[i].field)));
        m_edits[i]->setCursorPosition(0);  // a long value shows its beginning
    }
    m_showing = false;
}

// A step returns true when the boxes must be filled again from the table, and false when they must
// stay as they are. An exception also skips the refill.
void TFirmDataDlg::Run(const std::function<bool()>& step)
{
    // Engine errors (a number given twice) are shown; the record stays as typed.
    try {
        if (step())
            ShowRecord();
    } catch (...) {
        AppException(std::current_exception());
    }
}

void TFirmDataDlg::PriorClick()
{
    Run([this] { return m_editing.Prior(); });
}

void TFirmDataDlg::NextClick()
{
    Run([this] { return m_editing.Next(); });
}

void TFirmDataDlg::InsertClick()
{
    Run([this] {
        if (!m_editing.Insert())
            return false;
        // A new record cannot be posted without its number, so typing starts there.
        Edit(kCod)->setFocus();
        return true;
    });
}

void TFirmDataDlg::DeleteClick()
{
    Run([this] {
        m_editing.Delete();
        // Refills even when Delete returned false, since it may have cancelled an edit whose text
        // is still in the boxes.
        return true;
    });
}

void TFirmDataDlg::ValideazaClick()
{
    bool done = false;
    Run([this, &done] {
        done = m_editing.Validate(m_dir);
        // False even on success: the table is closed by then, and a refill would blank the boxes
        // just before the dialog closes.
        return false;
    });
    if (done)
        accept();
}

// True means the key was handled, even when the step itself was refused; false leaves it to the
// caller.
bool TFirmDataDlg::RecordKey(TEntryKeyAction action)
{
    switch (action) {
    case TEntryKeyAction::PriorRecord: PriorClick(); return true;
    case TEntryKeyAction::NextRecord: NextClick(); return true;
    case TEntryKeyAction::InsertRecord: InsertClick(); return true;
    case TEntryKeyAction::DeleteRecord: DeleteClick(); return true;
    // Cancelling the new record of an empty table leaves no record at all; the next keystroke
    // makes SetText insert one.
    case TEntryKeyAction::CancelEdit:
        Run([this] {
            m_editing.Cancel();
            return true;
        });
        return true;
    case TEntryKeyAction::Refresh:
        Run([this] {
            // Skipped during an edit or insert, so the pending text is not disturbed.
            if (m_editing.Table().State() == dsBrowse)
                m_editing.Table().Refresh();
            return true;
        });
        return true;
    default: return false;
    }
}

// Escape and the window's close button also arrive here, through reject. On acceptance Validate
// has closed the table already.
void TFirmDataDlg::done(int result)
{
    // Closing without "&Valideaza" drops a pending edit and leaves FirmNo as it was.
    if (result != QDialog::Accepted)
        m_editing.Close();
    QDialog::done(result);
}

void ShowFirmData(QWidget* owner)
{
    // The constructor opens the table, so it stands inside the try as well: a failure to open is
    // reported like one during the dialog.
    try {
        TFirmDataDlg dlg(owner, Session().Database("TSTOCK"), WorkingDir);
        dlg.exec();
    } catch (...) {
        AppException(std::current_exception());
    }
}
