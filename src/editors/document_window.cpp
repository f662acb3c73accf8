/*
 * Provides the shared behaviour of the document editor windows: header fields, the lines grid, the
 * entry row beneath the model's control, navigation and keys. Typed text goes from an edit through
 * finishEdit to the model, and the window is then redrawn from the model, so a refused value is
 * replaced by the one the model holds. Commands that save or leave a document first take the text
 * still being typed, then post what is pending, and only then go on. Database tables are used here
 * for display, narrowed to the current document's id; changes go through the model.
 */
#include "editors/document_window.h"

#include "catalogs/catalog_pickers.h"
#include "controls/db_grid.h"
#include "controls/grid_layout.h"
#include "controls/program_utils.h"
#include "documents/doc_checks.h"
#include "documents/entry_values.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_errors.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Builds no widgets. The make and open helpers below do that, and the grid and the lines table
// must both exist before openLines or showDocument is called.
TDocumentWindow::TDocumentWindow(TDatabase& db, const TSettings& settings, std::unique_ptr<TDocumentEditorModel> model,
                                 QWidget* parent)
    : QWidget(parent), m_db(db), m_settings(settings), m_docModel(std::move(model))
{
}

// Covers a window destroyed without having been closed; closeEvent drops `m_layout` after saving,
// so the layout is not written twice.
TDocumentWindow::~TDocumentWindow()
{
    if (m_layout) m_layout->Save();
}

// Event handlers run their work through here so that exceptions do not travel into Qt's event
// loop. Code after a guarded call still runs, so callers that need to know whether it succeeded
// set a flag inside `f`.
void TDocumentWindow::guard(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

// Turns a model outcome into a yes or no and reports a refusal on the way. An outcome that is not
// Ok but has no message is refused silently, though its field still gets the focus.
bool TDocumentWindow::shown(const TOutcome& o, bool statusOnly)
{
    if (o.Ok()) return true;
    if (!o.Message().isEmpty()) {
        if (statusOnly)
            PostStatusText(o.Message());
        else
            MessageDlg(o.Message(), mtWarning, mbOK);
    }
    // The header is searched before the entry row, so a field name present in both puts the focus
    // in the header.
    if (o.Refusal && !o.Refusal->Field.isEmpty()) {
        if (QLineEdit* e = HeaderEdit(o.Refusal->Field))
            e->setFocus();
        else if (QLineEdit* l = LineEditor(o.Refusal->Field))
            l->setFocus();
    }
    return false;
}

// A lack of rights goes to the status text only; every other refusal opens a warning box.
bool TDocumentWindow::shownRights(const TOutcome& o) { return shown(o, o.Message() == DocMsg::NoRights); }

// ---------------------------------------------------------------- building

void TDocumentWindow::addPeriodCommands(QMenu* view)
{
    addCommand(view, "&Integral", &TDocumentWindow::ShowAllDocsClick);
    addCommand(view, "&Perioada", &TDocumentWindow::ShowIntervalClick);
}

QVBoxLayout* TDocumentWindow::makeRoot()
{
    auto* root = new QVBoxLayout(this);
    m_menuBar = new QMenuBar(this);
    buildMenu(m_menuBar);
    root->setMenuBar(m_menuBar);
    return root;
}

QLineEdit* TDocumentWindow::makeEdit(const QString& name)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    return e;
}

void TDocumentWindow::makeHeaderEdits()
{
    m_contor = makeEdit("Contor");
    m_contor->setReadOnly(true);
    m_regDate = makeEdit("Data_inregistrarii");
    m_number = makeEdit("Numar");
    m_tip = new QComboBox(this);
    m_tip->setObjectName("Tip");
    m_tip->setEditable(true);
    m_tip->installEventFilter(this);
    m_date = makeEdit("Data");
    m_headerEdits = {m_contor, m_regDate, m_number, m_date};
}

void TDocumentWindow::placeHeader(QGridLayout* grid, std::initializer_list<THeaderCell> cells)
{
    // A caption takes the cell's own column and pushes the widget one to the right. A cell at
    // column 2 with a caption and span 3 puts the label in column 2 and the widget in columns 3 to
    // 5.
    for (const THeaderCell& c : cells) {
        int col = c.Col;
        if (!c.Caption.isEmpty()) grid->addWidget(new QLabel(c.Caption, this), c.Row, col++);
        grid->addWidget(c.Widget, c.Row, col, 1, c.Span);
    }
}

void TDocumentWindow::bindHeaderEdits(std::initializer_list<QLineEdit*> edits)
{
    for (QLineEdit* e : edits) {
        // The edits from makeHeaderEdits are already listed, and this check keeps them from being
        // added twice. The connection has no such check, so each edit should be bound once.
        if (!m_headerEdits.contains(e)) m_headerEdits << e;
        connect(e, &QLineEdit::editingFinished, this, [this, e] { finishEdit(e); });
    }
    if (m_tip) {
        // The kind goes to the model when chosen from the list, and when typed and left
        // (Enter, Tab or a click elsewhere).
        connect(m_tip, &QComboBox::textActivated, this, [this](const QString&) {
            // Choosing from the list already hands the kind on below; clearing the mark keeps
            // finishKind from sending it again when the box loses focus.
            if (m_tip->lineEdit()) m_tip->lineEdit()->setModified(false);
            guard([this] { headerEdited("Tip"); });
        });
        if (m_tip->lineEdit()) connect(m_tip->lineEdit(), &QLineEdit::editingFinished, this, [this] { finishKind(); });
    }
}

void TDocumentWindow::addNavigator(QHBoxLayout* nav, bool browse)
{
    const struct {
        const char* text;
        const char* hint;
        void (TDocumentWindow::*slot)();
        bool browses;
    } buttons[] = {
        {"|<", "Primul document", &TDocumentWindow::FirstClick, true},
        {"<", "Precedentul document", &TDocumentWindow::PriorClick, true},
        {">", "Urmatorul document", &TDocumentWindow::NextClick, true},
        {">|", "Ultimul document", &TDocumentWindow::LastClick, true},
        {"+", "Document nou", &TDocumentWindow::Insert1Click, false},
        {"-", "Sterge document", &TDocumentWindow::DeleteClick, false},
        {"^", "Editeaza document", nullptr, true},
        {"v", "Salveaza document", &TDocumentWindow::PostClick, false},
        {"x", "Anuleaza modificarile", &TDocumentWindow::CancelClick, false},
        {"o", "Actualizeaza datele", &TDocumentWindow::RefreshClick, false},
    };
    for (const auto& b : buttons) {
        if (b.browses && !browse) continue;
        auto* t = new QToolButton(this);
        t->setText(b.text);
        t->setToolTip(b.hint);
        // The slot is copied into the lambda because `buttons` and `b` are gone by the time the
        // button is clicked.
        if (b.slot) connect(t, &QToolButton::clicked, this, [this, s = b.slot] { guard([&] { (this->*s)(); }); });
        if (b.slot == &TDocumentWindow::PostClick) {
            // Saving the document from the keyboard, wherever the focus is in the window.
            t->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
            t->setToolTip(QString(b.hint) + " (Ctrl+S)");
        }
        // Their keys are the entry controls' (see eventFilter): in the lines they act on the line.
        if (b.slot == &TDocumentWindow::DeleteClick) t->setToolTip(QString(b.hint) + " (Ctrl+Del)");
        if (b.slot == &TDocumentWindow::CancelClick) t->setToolTip(QString(b.hint) + " (Ctrl+U)");
        nav->addWidget(t);
    }
}

TDBGridNormal* TDocumentWindow::makeLinesGrid()
{
    m_grid = new TDBGridNormal(this);
    m_grid->ReadOnly = true;
    // A list to look at: Left and Right go through its columns, Tab goes on to the entry row.
    m_grid->SetOptions(m_grid->Options() & ~dgTabs);
    m_grid->installEventFilter(this);
    // A double click, Enter or F2 brings the grid's line up in the entry row.
    m_grid->OnDblClick = [this](TNormalCustomDBGrid&) { guard([this] { OpenGridLine(); }); };
    return m_grid;
}

void TDocumentWindow::fillSupplierCombo(QComboBox* box)
{
    // The chosen supplier's code is remembered before the list is cleared, then selected again. If
    // it is no longer in the table, findData gives -1 and max turns that into 0, the blank entry.
    const QString current = box->currentData().toString();
    m_showing = true;
    box->clear();
    box->addItem(QString(), QString());
    QSqlQuery q = m_db.Exec(R"(SELECT "Cod_furnizor", "Nume_furnizor" FROM "Furn" ORDER BY "Nume_furnizor")");
    while (q.next()) box->addItem(q.value(1).toString(), q.value(0).toString());
    box->setCurrentIndex(std::max(0, box->findData(current)));
    m_showing = false;
}

void TDocumentWindow::bindSupplierCombo(QComboBox* box, QWidget* next)
{
    // `activated` is emitted for a user's choice only, so refilling the box or setting its index
    // from code does not count as an edit.
    connect(box, &QComboBox::activated, this, [this, box](int) { guard([&] { headerEdited(box->objectName()); }); });
    m_enterGoesTo.insert(box, next);
}

QLineEdit* TDocumentWindow::makeLineEdit(const QString& field)
{
    QLineEdit* e = makeEdit(field);
    m_lineEdits.insert(field, e);
    m_lineOrder << e;
    // The first character typed into an idle entry row starts a new line. If the model refuses,
    // showLine puts the row back to what the model holds, which removes that character.
    connect(e, &QLineEdit::textEdited, this, [this](const QString&) {
        if (!docModel().LineEditing()) guard([this] {
                if (!shown(docModel().NewLine())) showLine();
            });
    });
    connect(e, &QLineEdit::editingFinished, this, [this, e] { finishEdit(e); });
    return e;
}

QHBoxLayout* TDocumentWindow::makeLineButtons()
{
    auto* lineButtons = new QHBoxLayout;
    const struct {
        const char* text;
        void (TDocumentWindow::*slot)();
    } lb[] = {{"&Insereaza", &TDocumentWindow::LineInsert},
              {"Sal&veaza", &TDocumentWindow::LinePost},
              {"Anuleaza", &TDocumentWindow::LineCancel},
              {"Sterge", &TDocumentWindow::LineDelete}};
    for (const auto& b : lb) {
        auto* t = new QToolButton(this);
        t->setText(b.text);
        connect(t, &QToolButton::clicked, this, [this, s = b.slot] { guard([&] { (this->*s)(); }); });
        lineButtons->addWidget(t);
    }
    lineButtons->addStretch();
    return lineButtons;
}

TTable& TDocumentWindow::newLinesTable(const QString& table, const QString& numberField)
{
    m_lineNumberField = numberField;
    m_items = std::make_unique<TTable>();
    m_items->SetDatabase(&m_db);
    m_items->TableName = table;
    return *m_items;
}

void TDocumentWindow::openLines()
{
    m_items->Open();
    // Opens the table on an id that stands for "no document", so the grid starts empty until
    // showDocument sets the real range. The same -1 is used there when the model has no document.
    m_items->SetRange({-1.0}, {-1.0});
    m_itemsSource = std::make_unique<TDataSource>(m_items.get());
    m_grid->SetDataSource(m_itemsSource.get());
}

TTable& TDocumentWindow::openHeaderTable(const QString& table)
{
    m_headerTable = std::make_unique<TTable>();
    m_headerTable->SetDatabase(&m_db);
    m_headerTable->TableName = table;
    m_headerTable->Open();
    m_headerTable->SetRange({-1.0}, {-1.0});
    return *m_headerTable;
}

void TDocumentWindow::keepLayout(const QString& file)
{
    // Takes the grid's columns, so makeLinesGrid must have run. Without a private directory
    // `m_layout` stays null and the layout is simply not kept.
    m_columnsPersistent = std::make_unique<TColumnsPersistent>(m_grid->Columns());
    const QString dir = m_db.PrivateDatabase() ? m_db.PrivateDatabase()->Directory() : QString();
    if (!dir.isEmpty())
        m_layout = std::make_unique<TLayoutFile>(QDir(dir).filePath(file),
                                                 std::vector<TPersistent*>{m_columnsPersistent.get()});
}

// Adapts a selection dialog that edits a code in place into a function returning the choice, or
// nothing when the dialog is cancelled. The current code is passed in as the starting value.
std::function<std::optional<QString>(const QString&)> TDocumentWindow::codePicker(bool (*select)(QWidget*, QString&))
{
    return [this, select](const QString& current) -> std::optional<QString> {
        QString code = current;
        if (!select(this, code)) return std::nullopt;
        return code;
    };
}

void TDocumentWindow::addPrintButton(QHBoxLayout* nav)
{
    auto* print = new QToolButton(this);
    print->setObjectName("PrintBtn");
    print->setText("&Listeaza");
    connect(print, &QToolButton::clicked, this, [this] { guard([this] { PrintBtnClick(); }); });
    nav->addWidget(print);
}

void TDocumentWindow::showLinesAt(int row)
{
    m_items->Refresh();
    // The model's row is translated to its line number and looked up in the table, since the two
    // need not list lines in the same order. A row out of range leaves the cursor where Refresh
    // put it.
    if (row >= 0 && row < docModel().LineCount())
        m_items->Locate("Contor_secundar", {docModel().LineContorSec(row)}, 0);
}

std::function<std::optional<std::vector<TArticleKey>>(const QString&, const QString&)> TDocumentWindow::articlePicker()
{
    return [this](const QString& group, const QString& code) -> std::optional<std::vector<TArticleKey>> {
        std::vector<TArticleKey> chosen;
        if (!CatLookupSelect(this, group, code, chosen)) return std::nullopt;
        return chosen;
    };
}

QLineEdit* TDocumentWindow::HeaderEdit(const QString& field) const
{
    for (QLineEdit* e : m_headerEdits)
        if (e && e->objectName() == field) return e;
    return nullptr;
}

QLineEdit* TDocumentWindow::LineEditor(const QString& field) const { return m_lineEdits.value(field); }

// ---------------------------------------------------------------- showing

void TDocumentWindow::showDocument()
{
    // While this is set, headerEdited ignores changes, so filling the fields from the model is not
    // mistaken for user input.
    m_showing = true;
    showHeader();
    const double contor = docModel().HasDocument() ? docModel().CurrentContor() : -1.0;
    m_items->SetRange({contor}, {contor});
    if (m_headerTable) m_headerTable->SetRange({contor}, {contor});
    linesShown();
    setWindowTitle(docModel().Caption());
    m_showing = false;
    showLine();
}

// The one way to another document. A neighbour id of 0 or less means there is nowhere to go, and a
// refusal of the typed text or of the pending changes keeps the present document on screen.
void TDocumentWindow::go(double contor)
{
    if (contor <= 0) return;
    if (!takeTypedText()) return;
    if (!shown(docModel().PostPending())) return;
    docModel().Load(contor);
    showDocument();
}

// ---------------------------------------------------------------- header

QString TDocumentWindow::fieldCaption(const QString& field) const
{
    // Messages use the title the user sees in the grid. A field with no column or title falls back
    // to its name, so "Data_inregistrarii" is reported as "Data inregistrarii".
    if (m_grid)
        if (const int c = m_grid->Columns().IndexOfField(field); c >= 0) {
            const QString title = m_grid->Columns()[c].Title.Caption();
            if (!title.isEmpty()) return title;
        }
    return QString(field).replace('_', ' ');
}

// Checks only that the text can be read as a date or number; whether the value is acceptable is
// the model's decision. Empty text passes, because clearing a field is a valid edit.
bool TDocumentWindow::readable(const QString& field, QLineEdit* e)
{
    const QString text = e->text().trimmed();
    if (text.isEmpty()) return true;
    QString message;
    if (field.startsWith("Data") && !DocEntry::TextDate(text).isValid())
        message = QString::fromUtf8(DbMsg::NotADate).arg(text, fieldCaption(field));
    else if ((field == "Numar" || numericLineField(field)) && !DocEntry::TextNumber(text))
        message = QString::fromUtf8(DbMsg::NotANumber).arg(text, fieldCaption(field));
    if (message.isEmpty()) return true;
    if (m_refusing) return false;  // the message box took the focus: one refusal at a time
    m_refusing = true;
    MessageDlg(message, mtWarning, mbOK);
    m_refusing = false;
    // Remembered for keepRefusedText, which runs after the check and would otherwise clear the
    // edit's modified mark.
    m_refusedEdit = e;
    e->setFocus();
    e->selectAll();
    return false;
}

// Must follow every check of an edit. It also forgets the refused edit once handled, so a later
// successful check can clear the mark.
void TDocumentWindow::keepRefusedText(QLineEdit* e)
{
    // A refused text stays modified, so leaving the edit again checks it again.
    e->setModified(e == m_refusedEdit);
    if (e == m_refusedEdit) m_refusedEdit = nullptr;
}

// Returns true when there is nothing to do and false when the text or the value was refused.
// Unreadable text stays in the field for correction, while a value the model refuses is
// overwritten by the redraw.
bool TDocumentWindow::headerEdited(const QString& field)
{
    if (m_showing || !docModel().HasDocument()) return true;
    if (QLineEdit* e = HeaderEdit(field); e && !readable(field, e)) return false;
    const TOutcome o = setHeaderField(field);
    shown(o);
    showDocument();
    headerFieldDone(field, o);
    return o.Ok();
}

bool TDocumentWindow::finishEdit(QLineEdit* e)
{
    bool ok = true;
    if (e->isModified()) {
        // Starts as a failure because guard swallows exceptions: if the edit throws, `ok` is never
        // assigned and the caller must not carry on.
        ok = false;
        // Compares the pointer and not just the name, since a header edit and an entry row edit
        // may have the same field name.
        guard([&] { ok = m_lineEdits.value(e->objectName()) == e ? lineEdited(e->objectName()) : headerEdited(e->objectName()); });
    }
    keepRefusedText(e);
    return ok && !e->isModified();
}

bool TDocumentWindow::finishKind()
{
    QLineEdit* e = m_tip ? m_tip->lineEdit() : nullptr;
    if (!e || !e->isModified()) return true;
    // Cleared before the model is called, since a message box shown there takes the focus and
    // would bring editingFinished back here.
    e->setModified(false);
    bool ok = false;
    guard([&] { ok = headerEdited("Tip"); });
    return ok;
}

// A shortcut or a tool button can act without moving the focus, so editingFinished has not fired
// and the model lacks the last text typed. Commands call this first and stop when it answers
// false. Edits that belong to neither the header nor the entry row are ignored.
bool TDocumentWindow::takeTypedText()
{
    QWidget* f = focusWidget();
    if (!f) return true;
    if (f == m_tip) return finishKind();
    auto* e = qobject_cast<QLineEdit*>(f);
    if (!e || !(m_headerEdits.contains(e) || m_lineEdits.value(e->objectName()) == e)) return true;
    return finishEdit(e);
}

bool TDocumentWindow::typing() const
{
    const QWidget* f = focusWidget();
    if (f && f == m_tip) return m_tip->lineEdit() && m_tip->lineEdit()->isModified();
    const auto* e = qobject_cast<const QLineEdit*>(f);
    return e && e->isModified();
}

void TDocumentWindow::Insert1Click()
{
    if (!takeTypedText()) return;
    const bool ok = shown(docModel().NewDocument());
    showDocument();
    if (ok && firstHeaderField()) firstHeaderField()->setFocus();
}

void TDocumentWindow::PostClick()
{
    if (!takeTypedText()) return;
    if (!shown(docModel().PostPending())) return;
    showDocument();
}

// Takes no typed text first, unlike the saving commands: that text is among the changes being
// dropped, and the redraw overwrites it.
void TDocumentWindow::CancelClick()
{
    shown(docModel().CancelHeader());
    showDocument();
    if (docModel().IsNewDocument() && firstHeaderField()) firstHeaderField()->setFocus();
}

void TDocumentWindow::DeleteClick()
{
    shownRights(docModel().DeleteDocument());
    showDocument();
}

void TDocumentWindow::FirstClick() { go(docModel().NeighbourDocument(0, TDocumentEditorModel::First)); }
void TDocumentWindow::PriorClick()
{
    if (docModel().HasDocument())
        go(docModel().NeighbourDocument(docModel().CurrentContor(), TDocumentEditorModel::Prior));
}
void TDocumentWindow::NextClick()
{
    if (docModel().HasDocument())
        go(docModel().NeighbourDocument(docModel().CurrentContor(), TDocumentEditorModel::Next));
}
void TDocumentWindow::LastClick() { go(docModel().NeighbourDocument(0, TDocumentEditorModel::Last)); }

void TDocumentWindow::RefreshClick()
{
    guard([this] {
        if (takeTypedText()) refresh();
    });
}

void TDocumentWindow::ShowIntervalClick()
{
    QDate first = docModel().PeriodFirst(), last = docModel().PeriodLast();
    if (!AskPeriod || !AskPeriod(first, last)) return;
    // Pending changes are saved before the period changes, so a refusal leaves both the document
    // and the old period in place.
    if (!shown(docModel().PostPending())) return;
    docModel().SetPeriod(first, last);
    setWindowTitle(docModel().Caption());
    const double newest = docModel().NeighbourDocument(0, TDocumentEditorModel::Last);
    if (newest > 0)
        go(newest);
    else
        noDocumentInPeriod();
}

// Lifting the period keeps the current document; only a window left without one moves to the last
// document.
void TDocumentWindow::ShowAllDocsClick()
{
    if (!docModel().PeriodActive()) return;
    docModel().ShowAll();
    setWindowTitle(docModel().Caption());
    if (!docModel().HasDocument()) go(docModel().LastDocument());
}

void TDocumentWindow::Total1Click()
{
    if (!takeTypedText()) return;
    shown(docModel().Totals());
    showDocument();
}

void TDocumentWindow::PrintBtnClick()
{
    if (!takeTypedText()) return;
    shown(docModel().Print());
    showDocument();
}

void TDocumentWindow::RefreshTimerTick()
{
    // What the user is typing stays his until he saves it: a line in edit is neither posted
    // (a line just picked from stock would go with the picker's quantity before the user
    // typed his) nor read again, and a field holding typed text is not overwritten.
    if (docModel().LineEditing() || typing()) return;
    guard([this] { refresh(); });
}

void TDocumentWindow::refresh()
{
    // Pending changes are saved; a refused one stays pending and is shown at the next save.
    if (docModel().LineEditing() || docModel().HeaderModified()) {
        if (!docModel().PostPending()) return;
    }
    reloadDocument();
}

// ---------------------------------------------------------------- lines

int TDocumentWindow::currentGridRow() const
{
    if (m_items->IsEmpty()) return -1;
    // Goes by line number, not by the grid's position, so the answer is the model's row whatever
    // order the table shows. An empty grid gives -1.
    return docModel().LineRow(m_items->FieldByName(m_lineNumberField).AsFloat());
}

bool TDocumentWindow::numericLineField(const QString& field) const
{
    return field.startsWith("Pret") || field == "Cantitate";
}

// Passes one entry field to the model, which may change other fields of the line in response; the
// whole row is therefore shown again, on refusal too.
bool TDocumentWindow::lineEdited(const QString& field)
{
    if (!docModel().LineEditing()) return true;
    QLineEdit* e = m_lineEdits.value(field);
    if (!readable(field, e)) return false;
    QVariant v = e->text().trimmed();
    if (numericLineField(field)) {
        const auto n = DocEntry::TextNumber(e->text());
        // Unreadable text was already turned away by `readable`, so a missing number here means an
        // empty field, passed on as a null value rather than as 0.
        v = n ? QVariant(*n) : QVariant();
    }
    const TOutcome o = docModel().SetLineField(field, v);
    shown(o);
    showLine();
    lineFieldDone(field, o);
    return o.Ok();
}

void TDocumentWindow::LineInsert()
{
    if (!takeTypedText()) return;
    shown(docModel().NewLine());
    showLine();
    m_lineEdits[firstLineField()]->setFocus();
}

void TDocumentWindow::LinePost()
{
    if (!takeTypedText()) return;
    if (shown(docModel().PostLine())) {
        // The model has written the line behind the table's back, so the table is read again
        // before the document is shown.
        m_items->Refresh();
        showDocument();
        // Posted from the entry row, by any key: the next line starts where every line does.
        const auto* e = qobject_cast<QLineEdit*>(focusWidget());
        if (e && m_lineEdits.value(e->objectName()) == e && !docModel().LineEditing())
            m_lineEdits[firstLineField()]->setFocus();
    }
}

void TDocumentWindow::LineCancel()
{
    docModel().CancelLine();
    showLine();
}

void TDocumentWindow::LineDelete()
{
    shownRights(docModel().DeleteLine(currentGridRow()));
    m_items->Refresh();
    showDocument();
}

void TDocumentWindow::LineEdit(int row)
{
    // A negative row stands for the line the grid is on. In an empty grid it stays -1, and the
    // model receives that as the row.
    if (row < 0) row = currentGridRow();
    shown(docModel().BeginLineEdit(row));
    showLine();
}

void TDocumentWindow::OpenGridLine()
{
    const TField* f = m_grid->SelectedField();
    LineEdit(-1);
    // The model refused to open the line, so the focus stays where the refusal left it.
    if (!docModel().LineEditing()) return;
    // The entry field of the grid's column, else the field a line starts in.
    QLineEdit* e = f ? m_lineEdits.value(f->FieldName) : nullptr;
    if (!e || !e->isVisibleTo(this) || e->isReadOnly()) e = m_lineEdits.value(firstLineField());
    if (e) e->setFocus();
}

// ---------------------------------------------------------------- events

void TDocumentWindow::chainTabOrder(std::initializer_list<QWidget*> header)
{
    // Tab runs through the header widgets given, then the grid, then the entry fields in the order
    // they were made. Null entries are skipped, so a window may pass widgets it did not create.
    QList<QWidget*> chain;
    for (QWidget* w : header)
        if (w) chain << w;
    if (m_grid) chain << m_grid;
    for (QLineEdit* e : m_lineOrder) chain << e;
    for (int i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

bool TDocumentWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // Qt marks keys of the numeric pad with their own modifier; removing it lets the pad's Enter
    // and Delete pass the exact comparisons below.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    auto* e = qobject_cast<QLineEdit*>(watched);
    const bool lineField = e && m_lineEdits.value(e->objectName()) == e;
    const bool inLines = lineField || watched == m_grid;
    // Ctrl+Delete deletes and Ctrl+U drops the changes of what the control shows: the line
    // in the entry row and the lines grid, the document elsewhere (the navigator's "-" and
    // "x"). The entry controls' own meanings of these keys give way.
    const bool del = k->key() == Qt::Key_Delete && mods == Qt::ControlModifier;
    const bool undo = k->key() == Qt::Key_U && mods == Qt::ControlModifier;
    if (del || undo) {
        // Accepting the ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead
        // of firing a shortcut. The action waits for that KeyPress, otherwise one stroke would act
        // twice.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            guard([&] {
                if (inLines)
                    del ? LineDelete() : LineCancel();
                else
                    del ? DeleteClick() : CancelClick();
            });
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
    // Widgets registered by bindSupplierCombo pass the focus on at Enter; the key itself goes no
    // further.
    if (enter && m_enterGoesTo.contains(watched)) {
        m_enterGoesTo.value(watched)->setFocus();
        return true;
    }
    // Enter or F2 on the lines grid brings its line up in the entry row.
    if (watched == m_grid && (enter || (k->key() == Qt::Key_F2 && mods == Qt::NoModifier))) {
        guard([this] { OpenGridLine(); });
        return true;
    }
    // Esc in the entry row drops the line being typed (nothing of it is stored).
    if (lineField && k->key() == Qt::Key_Escape && mods == Qt::NoModifier && docModel().LineEditing()) {
        guard([this] {
            LineCancel();
            m_lineEdits[firstLineField()]->setFocus();
        });
        return true;
    }
    // Enter in the last field of the entry row hands its value on and posts the line; the
    // next line starts in the first field.
    if (enter && e && e == lastLineEdit()) {
        guard([&] {
            // Finishing the field may fail or end the line's editing, and then there is nothing to
            // post. LinePost takes typed text again, but finds this edit unmodified.
            if (!finishEdit(e) || !docModel().LineEditing()) return;
            LinePost();
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Looks from the end for a field the user can actually type in, so hiding or locking the last ones
// moves the posting Enter to an earlier field. With none usable it gives null, which no watched
// edit matches.
QLineEdit* TDocumentWindow::lastLineEdit() const
{
    for (auto it = m_lineOrder.rbegin(); it != m_lineOrder.rend(); ++it)
        if ((*it)->isVisibleTo(this) && (*it)->isEnabled() && !(*it)->isReadOnly()) return *it;
    return nullptr;
}

// Looks only for Ctrl among the modifiers, so Ctrl+Shift+Enter and the numeric pad's Enter count
// too.
bool TDocumentWindow::IsCtrlEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier);
}

void TDocumentWindow::closeEvent(QCloseEvent* event)
{
    bool ok = true;
    // The typed text reaches the model before it is asked about closing, so the question covers
    // the latest change. A refusal of either keeps the window open.
    guard([&] { ok = takeTypedText() && shown(docModel().CloseQuery()); });
    if (!ok) {
        event->ignore();
        return;
    }
    if (m_layout) m_layout->Save();
    // Released here so that the destructor does not save the layout a second time.
    m_layout.reset();
    event->accept();
}

// Reads the user, settings and date at the moment of the call, so a window should ask for its
// context when it is opened.
TDocumentWindowContext CurrentDocumentWindowContext()
{
    return {Session().Database("TSTOCK"), CurrentSettings,
            TLoggedUser{CurrentUserCode, CurrentUserName, CurrentUserLevel}, QDate::currentDate()};
}

// A database error while the window is being built is shown and turned into a null window for
// ShowChild. Other exceptions are not caught here and reach the caller.
void ShowDocumentWindow(TMainForm& form, QPointer<QWidget>& window, const std::function<QWidget*()>& make)
{
    form.ShowChild(window, [&make] {
        QWidget* w = nullptr;
        try {
            w = make();
        } catch (const EDatabaseError& e) {
            MessageDlg("Eroare de acces la baza de date. Verificati server-ul sau un acces neautorizat la baza de date.\n<" +
                           e.Message() + ">",
                       mtError, mbOK);
        }
        return w;
    });
}
