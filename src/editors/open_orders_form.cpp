/*
 * Runs one dialog class in two roles: a child window for browsing open order lines and editing the
 * cancelled quantity, and a modal picker that returns a line. The model holds the supplier, sort,
 * current row and edit state, while a separate query feeds the grid. Handlers change the model
 * first, then call `reopen` to rerun the query and `showCurrent` to refresh the edit field, so the
 * two row lists must keep the same order. Grid movement goes back to the model through
 * `AfterScroll`, and `m_syncing` mutes that path while code moves the grid itself.
 */
#include "editors/open_orders_form.h"

#include "controls/db_grid.h"
#include "controls/grid_layout.h"
#include "frame/defaults.h"
#include "frame/main_form.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_errors.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

QPointer<QWidget> StocComForm;

namespace {
// The supplier the next window opens on (set by the picker).
QString g_supplier;
// Empty in normal use; when set, `SelectOrderLine` hands it the built picker instead of showing
// the dialog.
TOrderPickerRunner g_runner;

const char* const kCaption = "Situatie Comenzi";
const char* const kPickerCaption = "Selectie comanda ";
const char* const kPickerHint = "Selectati articolul si apasati butonul OK sau Enter";
}  // namespace

TOrderPickerRunner SetOrderPickerRunner(TOrderPickerRunner runner)
{
    // After the swap the parameter holds the previous runner, so the caller can put it back later.
    std::swap(runner, g_runner);
    return runner;
}

// The order matters: widgets, supplier list, query and columns come first and signals are
// connected last, so that filling the controls does not run the handlers on a half-built form.
TStocComForm::TStocComForm(TDatabase& db, double epsilon, TUse use, const QString& supplier, QWidget* parent)
    : QDialog(parent), m_db(db), m_use(use), m_model(db, epsilon, ReadOrderSortBy())
{
    setObjectName("StocComForm");
    setWindowTitle(use == TUse::Picker ? kPickerCaption : kCaption);
    // `Qt::Widget` drops the dialog's own top-level window flag, so the form can sit inside the
    // main window.
    if (use == TUse::Window) setWindowFlags(Qt::Widget);
    // An empty supplier leaves the remembered one alone, so a window opened without one starts on
    // the supplier last given.
    if (!supplier.isEmpty()) g_supplier = supplier;

    m_suppliers = new QListWidget(this);
    m_suppliers->setObjectName("Furn");
    m_suppliers->setMaximumWidth(220);
    auto* supplierLabel = new QLabel("&Selecteaza Furnizorul : ", this);
    supplierLabel->setBuddy(m_suppliers);
    m_sort = new QComboBox(this);
    m_sort->setObjectName("SortCombo");
    for (int i = 0; i < OrderSortCount; ++i) m_sort->addItem(OrderSortCaption(i));
    auto* sortLabel = new QLabel("Sorteaza &dupa:", this);
    sortLabel->setBuddy(m_sort);
    m_search = new QLineEdit(this);
    m_search->setObjectName("SrchEdit");
    auto* searchLabel = new QLabel("&Cauta denumire:", this);
    searchLabel->setBuddy(m_search);
    m_grid = new TDBGridNormal(this);
    m_grid->setObjectName("Grid");
    // Tab leaves the grid (Left and Right scroll its columns).
    m_grid->SetOptions((m_grid->Options() & ~(dgEditing | dgTabs)) | dgRowSelect | dgAlwaysShowSelection);
    m_grid->ReadOnly = true;
    if (use == TUse::Picker) m_grid->setToolTip(kPickerHint);
    m_cancelled = new QLineEdit(this);
    m_cancelled->setObjectName("Cant_anulata");
    m_cancelled->setEnabled(false);
    auto* cancelledLabel = new QLabel("Cantitate anulata:", this);
    cancelledLabel->setBuddy(m_cancelled);
    m_editBtn = new QPushButton("&Editeaza", this);
    m_editBtn->setObjectName("EditBtn");
    auto* ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Renunta", this);
    // Push buttons in a `QDialog` are auto-default, so Enter could press whichever had focus; with
    // that off, only the explicit default set below answers.
    for (QPushButton* b : {m_editBtn, ok, cancel}) b->setAutoDefault(false);
    ok->setDefault(use == TUse::Picker);  // Enter takes the row, wherever the keyboard is
    m_editBtn->setVisible(use == TUse::Window);
    m_cancelled->setVisible(use == TUse::Window);
    cancelledLabel->setVisible(use == TUse::Window);
    ok->setVisible(use == TUse::Picker);
    cancel->setVisible(use == TUse::Picker);

    auto* top = new QHBoxLayout;
    top->addWidget(sortLabel);
    top->addWidget(m_sort);
    top->addWidget(searchLabel);
    top->addWidget(m_search, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(supplierLabel);
    left->addWidget(m_suppliers, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cancelledLabel);
    bottom->addWidget(m_cancelled);
    bottom->addWidget(m_editBtn);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(middle, 1);
    root->addLayout(bottom);

    // ---- data: the suppliers, then the grid's query on the kept sort
    QSqlQuery q = m_db.Exec(R"(SELECT "Cod_furnizor", "Nume_furnizor" FROM "Furn" ORDER BY "Nume_furnizor", "Cod_furnizor")");
    // Row 0 is the fallback when the remembered supplier is not in the list.
    int start = 0;
    while (q.next()) {
        auto* item = new QListWidgetItem(q.value(1).isNull() ? q.value(0).toString() : q.value(1).toString(), m_suppliers);
        item->setData(Qt::UserRole, q.value(0).toString());
        // The item was built with the list as its parent and is already appended, so its row is
        // the count less one.
        if (q.value(0).toString() == g_supplier) start = m_suppliers->count() - 1;
    }
    m_query = std::make_unique<TQuery>();
    m_query->SetDatabase(&m_db);
    m_query->AddCalcField("Comanda", ftString, 40);
    // Joins number and date with a slash, leaving a missing part blank: number 12 without a valid
    // date gives "12/", and with neither just "/".
    m_query->OnCalcFields = [](TDataSet& d) {
        const TField& nr = d.FieldByName("NrCom");
        const QDate date = d.FieldByName("data").AsDate();
        d.FieldByName("Comanda").SetAsString((nr.IsNull() ? QString() : FloatToStr(nr.AsFloat())) + "/" +
                                             (date.isValid() ? DateToStr(date) : QString()));
    };
    // Runs when the user moves in the grid. The flag stops re-entry, and `guard` catches failures
    // so that the reset at the end is still reached.
    m_query->AfterScroll = [this](TDataSet& d) {
        if (m_syncing) return;
        m_syncing = true;
        guard([&] {
            // Read before the model's current row changes, because both the storing of the typed
            // text and the later reload depend on the state at entry.
            const bool editing = m_model.Editing();
            // What was typed belongs to the row the edit began on.
            if (editing && m_cancelled->isModified()) {
                // Cleared before any message box opens: the box takes the focus, which fires
                // `editingFinished`, and a set mark would submit the same text again.
                m_cancelled->setModified(false);
                const TOutcome o = m_model.SetCancelledText(m_cancelled->text());
                if (!o) MessageDlg(o.Message(), mtWarning, mbOK);
            }
            // `RecNo` counts from 1 and the model's rows from 0, so record 3 is row 2.
            m_model.SetCurrent(d.RecNo() - 1);
            // Postponed to the event loop, since reopening here would close the dataset in the
            // middle of its own scroll notification.
            if (editing) QTimer::singleShot(0, this, [this] { guard([this] { m_model.Reload(); reopen(); showCurrent(); }); });
            showCurrent();
        });
        m_syncing = false;
    };
    m_source = std::make_unique<TDataSource>(m_query.get());
    m_sort->setCurrentIndex(m_model.Sort());
    if (m_suppliers->count() > 0) {
        m_suppliers->setCurrentRow(start);
        // Set by hand because `currentRowChanged` is not connected yet; `reopen` below needs the
        // supplier as its parameter.
        m_model.SetSupplier(m_suppliers->item(start)->data(Qt::UserRole).toString());
    }
    reopen();
    m_grid->SetDataSource(m_source.get());
    TDBGridColumns& cols = m_grid->Columns();
    // Widths in characters for the long texts (0: the field's own), so that every column
    // shows beside the supplier list.
    const struct {
        const char* field;
        const char* title;
        int chars;
    } columns[] = {{"Comanda", "Comanda", 16},       {"NumeAg", "Agent", 14},
                   {"Cod_grupa", "Grupa", 0},        {"Cod_articol", "Cod articol", 12},
                   {"Denumire", "Denumire", 28},     {"Unitate_masura", "U. M.", 0},
                   {"Cant_solicitata", "Cantitate solicitata", 0}, {"Cant_anulata", "Cantitate anulata", 0}};
    for (const auto& c : columns) {
        TColumn& col = cols.Add();
        col.FieldName = c.field;
        col.Title.SetCaption(c.title);
        // Seven pixels per character: 28 characters give 196, and 0 stays 0.
        col.Width = c.chars * 7;
    }
    cols.Changed();
    if (use == TUse::Picker) resize(900, 480);
    m_columnsPersistent = std::make_unique<TColumnsPersistent>(cols);
    // Without a private directory no layout file is created, and `saveState` then skips that part.
    const QString dir = m_db.PrivateDatabase() ? m_db.PrivateDatabase()->Directory() : QString();
    if (!dir.isEmpty())
        m_layout = std::make_unique<TLayoutFile>(QDir(dir).filePath("stocCom.cfg"),
                                                 std::vector<TPersistent*>{m_columnsPersistent.get()});

    connect(m_suppliers, &QListWidget::currentRowChanged, this, [this](int row) { guard([&] { SupplierChosen(row); }); });
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this](int i) { guard([&] { SortChanged(i); }); });
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& t) { guard([&] { SearchTextChanged(t); }); });
    connect(m_editBtn, &QPushButton::clicked, this, [this] { guard([this] { EditBtnClick(); }); });
    // `editingFinished` also fires when focus leaves untouched text. The modified mark filters
    // that out, and `setText` in `showCurrent` clears the mark too.
    connect(m_cancelled, &QLineEdit::editingFinished, this, [this] {
        if (m_cancelled->isModified()) guard([this] { CancelledEdited(); });
        m_cancelled->setModified(false);
    });
    // With nothing to pick the dialog stays open; `SelectOrderLine` asks the model for the line
    // again after acceptance.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (m_model.Pick()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (use == TUse::Picker) {
        // A double click or Enter on a row takes it, as the grid's hint says.
        m_grid->OnDblClick = [this](TNormalCustomDBGrid&) {
            if (m_model.Pick()) accept();
        };
        m_grid->OnKeyDown = [this](TNormalCustomDBGrid&, int& key, Qt::KeyboardModifiers mods) {
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
                key = 0;
                if (m_model.Pick()) accept();
            }
        };
    }
    showCurrent();
}

TStocComForm::~TStocComForm()
{
    // Does nothing if closing or `done` has already saved; it covers a form destroyed without
    // either.
    saveState();
    if (m_query) m_query->Close();
}

// Wraps the work of handlers, because exceptions must not travel through Qt's event dispatch.
// Database errors get their own display, other standard exceptions a plain error box.
void TStocComForm::guard(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

// The grid's query on the model's supplier and sort, on the model's current row.
void TStocComForm::reopen()
{
    // Opening lands on the first record; unmuted, that scroll would set the model's current row to
    // 0 before it could be restored.
    m_syncing = true;
    m_query->Close();
    m_query->SQL = OpenOrderLinesSql(m_model.Sort()).split('\n');
    m_query->ParamByName("Cod_furnizor").Value = m_model.Supplier();
    m_query->ParamByName("Eps").Value = m_model.Epsilon();
    m_query->Open();
    // Relative to the first record: a current row of 3 moves three steps, to the fourth record.
    if (m_model.Current() > 0) m_query->MoveBy(m_model.Current());
    m_syncing = false;
}

void TStocComForm::showCurrent()
{
    // During an edit the field follows the row being edited, even if the current row differs. With
    // no valid row it is blank, and a whole quantity such as 3 shows without decimals.
    const int row = m_model.Editing() ? m_model.EditedRow() : m_model.Current();
    const auto& rows = m_model.Rows();
    m_cancelled->setText(row >= 0 && row < int(rows.size()) ? FormatFloat("0.###", rows[size_t(row)].Cancelled)
                                                           : QString());
    m_cancelled->setEnabled(m_model.Editing());
    m_editBtn->setText(m_model.Editing() ? "&Confirma" : "&Editeaza");
}

void TStocComForm::SupplierChosen(int row)
{
    // The list reports -1 when no row is current.
    if (row < 0 || row >= m_suppliers->count()) return;
    m_model.SetSupplier(m_suppliers->item(row)->data(Qt::UserRole).toString());
    reopen();
    showCurrent();
}

void TStocComForm::SortChanged(int index)
{
    // Only the model learns the new sort here; it is written to the settings in `saveState`.
    m_model.SetSort(index);
    reopen();
    showCurrent();
}

void TStocComForm::SearchTextChanged(const QString& text)
{
    m_model.Search(text);
    m_syncing = true;
    // `MoveBy` is relative, so the grid returns to the first record before stepping to the row
    // found. The query is not rerun, as a search changes only the position.
    m_query->First();
    if (m_model.Current() > 0) m_query->MoveBy(m_model.Current());
    m_syncing = false;
    showCurrent();
}

// One button for both steps: the first click begins the edit, the next stores any pending text,
// ends the edit and reloads.
void TStocComForm::EditBtnClick()
{
    if (!m_model.Editing()) {
        if (!m_model.BeginEdit()) return;
        showCurrent();
        m_cancelled->setFocus();
        m_cancelled->selectAll();
        return;
    }
    // Normally losing focus has already submitted the text; this catches calls without a focus
    // change, such as the one from `closeEvent`.
    if (m_cancelled->isModified()) {
        CancelledEdited();
        m_cancelled->setModified(false);
        if (!m_model.Editing()) return;
    }
    m_model.EndEdit();
    // The model's rows are reloaded before the grid's query, so both show the stored value and row
    // numbers still match.
    m_model.Reload();
    reopen();
    showCurrent();
}

void TStocComForm::CancelledEdited()
{
    // A refused text stays in the field with the focus back on it; an accepted one is redrawn in
    // the display format.
    const TOutcome o = m_model.SetCancelledText(m_cancelled->text());
    if (!o) {
        MessageDlg(o.Message(), mtWarning, mbOK);
        m_cancelled->setFocus();
        return;
    }
    // The row stays in the edit until it is confirmed; the grid shows the stored value then.
    showCurrent();
}

void TStocComForm::saveState()
{
    if (m_saved) return;
    // Set before the work, so the overlapping paths through `closeEvent`, `done` and the
    // destructor save once.
    m_saved = true;
    if (m_layout) m_layout->Save();
    m_layout.reset();
    WriteOrderSortBy(m_model.Sort());
}

void TStocComForm::closeEvent(QCloseEvent* event)
{
    guard([this] {
        // Closing during an edit acts as a click on the confirm button.
        if (m_model.Editing()) EditBtnClick();
        saveState();
    });
    // Closing need not destroy the widget, so the pointer is cleared here, and only if it still
    // refers to this window.
    if (m_use == TUse::Window && StocComForm == this) StocComForm = nullptr;
    QDialog::closeEvent(event);
}

void TStocComForm::done(int result)
{
    // Accept and reject both end here, so the picker keeps its layout and sort even when
    // cancelled.
    guard([this] { saveState(); });
    QDialog::done(result);
}

void ShowOrderStatus(TMainForm& form)
{
    // The lambda builds a new window; its empty supplier keeps the remembered one.
    form.ShowChild(StocComForm, []() -> QWidget* {
        return new TStocComForm(Session().Database("TSTOCK"), CurrentSettings.StockEpsilon, TStocComForm::TUse::Window, {});
    });
}

std::optional<TOrderPick> SelectOrderLine(QWidget* owner, TDatabase& db, double epsilon, const QString& supplier)
{
    // The picker lives on the stack, so the chosen line is returned by value before the dialog and
    // its model go.
    TStocComForm picker(db, epsilon, TStocComForm::TUse::Picker, supplier, owner);
    if (g_runner) return g_runner(picker);
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    return picker.Model().Pick();
}
