/*
 * Shows warehouses, suppliers or clients in one form class whose table, columns, captions and
 * layout file follow from the partner kind. The constructor builds the controls, hooks the record
 * rules to the table events, opens the table and then starts as editor or picker. Editors are kept
 * one per kind in the global holders. A picker lives on the stack of its select function, which
 * positions it on the incoming code, runs it modally and reads the chosen code back. Sorting and
 * positioning share the table's active index, so methods that change the index find the current
 * record again by its code.
 */
#include "catalogs/partner_catalog_forms.h"
#include "catalogs/single_window.h"

#include "frame/window_guard.h"
#include "controls/grid_layout.h"
#include "controls/program_utils.h"
#include "controls/window_placement.h"
#include "catalogs/catalog_pickers.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

QPointer<QWidget> GestlookupForm;
QPointer<QWidget> FurnLookupForm;
QPointer<QWidget> ClientLookupForm;

namespace {
// An empty title or a zero `chars` leaves the column's own caption or width alone. Width is 7 per
// character, so 40 characters give 280.
void addColumn(TDBGridNormal* grid, const QString& field, const QString& title = {}, int chars = 0, bool visible = true)
{
    TColumn& c = grid->Columns().Add();
    c.FieldName = field;
    if (!title.isEmpty())
        c.Title.SetCaption(title);
    if (chars > 0)
        c.Width = chars * 7;
    if (!visible)
        c.SetVisible(false);
}

// Returns a reference, so that opening a window and destroying it work on the same pointer.
QPointer<QWidget>& holderOf(TPartnerKind kind)
{
    switch (kind) {
    case TPartnerKind::Warehouse: return GestlookupForm;
    case TPartnerKind::Supplier: return FurnLookupForm;
    case TPartnerKind::Client: return ClientLookupForm;
    }
    return GestlookupForm;
}

// While a slot holds a runner, the matching select function calls it and creates no window.
TCodePickerRunner gestRunnerSlot;
TCodePickerRunner clientRunnerSlot;
}  // namespace

TPartnerLookupForm::TPartnerLookupForm(QWidget* parent, TDatabase& db, const TSettings& settings,
                                       const QString& layoutDir, TPartnerKind kind, TPartnerUse use)
    : TCatalogWindow(parent, use == TPartnerUse::Editor), m_db(db), m_catalog(db, settings, kind), m_use(use)
{
    const TPartnerTable& t = PartnerTable(kind);
    Table.SetDatabase(&db);
    Table.TableName = t.Table;
    Table.Name = t.Table;
    DS.SetDataSet(&Table);

    auto* root = new QVBoxLayout(this);
    addTopRow(root, {"dupa Cod", "dupa Denumire"});
    Grid = new TDBGridNormal(this);
    root->addWidget(Grid, 1);
    addButtons(root);
    buildColumns();
    Grid->SetDataSource(&DS);

    // In edit mode a double click belongs to the cell, so it picks a row only while the picker is
    // read only.
    Grid->OnDblClick = [this](TNormalCustomDBGrid&) {
        if (m_use == TPartnerUse::Picker && !EditMode() && PostPending())
            accept();
    };
    Grid->OnKeyDown = [this](TNormalCustomDBGrid&, int& key, Qt::KeyboardModifiers) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_use == TPartnerUse::Picker && !EditMode()) {
            if (OKBtn->isEnabled() && PostPending())
                accept();
            // The key is used up even when OK is disabled, so Enter does nothing further in a
            // read-only picker.
            key = 0;
        }
    };
    // Has to follow the OnKeyDown assignment above, because it wraps the handler it finds there.
    askBeforeDroppingNewRows({Grid});

    // Rules
    Table.OnNewRecord = [this](TDataSet& ds) {
        const QString account = m_catalog.DefaultAccount();
        const TPartnerTable& pt = PartnerTable(m_catalog.Kind());
        // A kind whose table has no account field has an empty name here, and FieldByName must not
        // be asked for it.
        if (!pt.AccountField.isEmpty())
            ds.FieldByName(pt.AccountField).SetAsString(account);
    };
    Table.AfterInsert = [this](TDataSet& ds) {
        Grid->SetSelectedField(ds.FindField(PartnerTable(m_catalog.Kind()).CodeField));
    };
    Table.BeforePost = [this](TDataSet& ds) {
        const TPartnerTable& pt = PartnerTable(m_catalog.Kind());
        const QString code = ds.FieldByName(pt.CodeField).AsString();
        TOutcome o = m_catalog.CheckRecord(code, ds.FieldByName(pt.NameField).AsString(),
                                           pt.AccountField.isEmpty() ? QString() : ds.FieldByName(pt.AccountField).AsString());
        // The key rule compares the stored code with the typed one, so it applies to existing
        // records alone, and only after the record itself has passed.
        if (o && ds.State() == dsEdit)
            o = m_catalog.CheckKeyChange(ds.FieldByName(pt.CodeField).OldValue().toString(), code);
        if (!o)
            Refuse(o, Grid, ds);
    };
    Table.BeforeDelete = [this](TDataSet& ds) {
        // Refuse aborts by exception, so the deletion does not go on after the message.
        if (TOutcome o = m_catalog.CheckDelete(ds.FieldByName(PartnerTable(m_catalog.Kind()).CodeField).AsString()); !o)
            Refuse(o, Grid, ds);
    };

    // Captions and hints
    const bool editor = use == TPartnerUse::Editor;
    switch (kind) {
    case TPartnerKind::Warehouse:
        setWindowTitle("Catalog de gestiuni");
        Grid->setToolTip("Selectati gestiunea si apasati butonul OK sau Enter");
        break;
    case TPartnerKind::Supplier:
        setWindowTitle(editor ? "Catalog furnizori" : "Selectie");
        Grid->setToolTip("Selectati furnizorul dorit si apasati butonul OK sau Enter");
        // An empty directory leaves the file name empty, which turns off both loading and saving
        // of the layout. The name is appended as it is, so layoutDir must end with a separator.
        m_layoutFile = layoutDir.isEmpty() ? QString() : layoutDir + "furnlook.cfg";
        break;
    case TPartnerKind::Client:
        setWindowTitle(editor ? "Catalog clienti" : "Selectie de clienti");
        Grid->setToolTip("Selectati clientul si apasati butonul OK sau Enter");
        m_layoutFile = layoutDir.isEmpty() ? QString() : layoutDir + "clnlook.cfg";
        break;
    }
    // The layout applies to existing columns, so it is loaded after buildColumns.
    if (!m_layoutFile.isEmpty())
        LoadColumnLayout(Grid->Columns(), m_layoutFile);

    try {
        Table.Open();
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
        // m_opened stays false, and callers must check Opened() before using the form.
        return;
    }
    m_opened = true;
    // Clients start in name order, the others by code. setCurrentIndex does not emit activated, so
    // the name index has to be set by an explicit call; code order is what the table opens with.
    const int order = kind == TPartnerKind::Client ? 1 : 0;
    OrderCombo->setCurrentIndex(order);
    if (order == 1)
        SetOrder(1);

    // SetEditMode reaches virtual methods from a constructor, where they resolve to this class.
    // That is enough, as the three derived classes override nothing.
    if (editor)
        startAsEditor({Grid});
    else
        SetEditMode(false);
    // Comes after the mode is chosen, since it must override the read-only state a picker has just
    // been given.
    if (Table.IsEmpty())
        startEmpty(Grid, PartnerMsg::AddRows(kind));
    resize(kind == TPartnerKind::Warehouse ? 420 : 860, 460);
}

TPartnerLookupForm::~TPartnerLookupForm()
{
    // Must run here: writeLayout is virtual and pure in the base, and Grid and m_layoutFile are
    // still alive at this point.
    saveLayout();
    QPointer<QWidget>& holder = holderOf(m_catalog.Kind());
    // A picker can be destroyed while the editor of the same kind is open, and it must not clear
    // the editor's holder.
    if (holder == this)
        holder = nullptr;
    // Grid is a child widget and outlives the members Table and DS, so it lets go of them first.
    Grid->SetDataSource(nullptr);
}

void TPartnerLookupForm::buildColumns()
{
    switch (m_catalog.Kind()) {
    case TPartnerKind::Warehouse:
        addColumn(Grid, "Cod", "Cod gestiune");
        addColumn(Grid, "Denumire", {}, 30);
        break;
    case TPartnerKind::Supplier:
        addColumn(Grid, "Cod_furnizor", "Cod", 10);
        addColumn(Grid, "Nume_furnizor", "Numele", 40);
        addColumn(Grid, "Adresa", {}, 40);
        addColumn(Grid, "Tel", "Telefon 1");
        addColumn(Grid, "Fax", "Telefon 2");
        // From here on the supplier columns start hidden. A refusal that names one of these fields
        // shows its message without moving the cursor.
        addColumn(Grid, "Cod_fiscal", "Cod fiscal", 0, false);
        addColumn(Grid, "Cont_creditor", "Cont contabil", 0, false);
        addColumn(Grid, "Banca", {}, 0, false);
        addColumn(Grid, "Cont_bancar", "Cont bancar", 0, false);
        addColumn(Grid, "ORC", {}, 0, false);
        break;
    case TPartnerKind::Client:
        addColumn(Grid, "Cod_client", "Cod client", 12);
        addColumn(Grid, "Nume_client", "Nume client", 40);
        addColumn(Grid, "Cont", "Cont contabil");
        addColumn(Grid, "Adresa", {}, 30);
        addColumn(Grid, "Judetul");
        addColumn(Grid, "Banca", {}, 20);
        addColumn(Grid, "Cont_bancar", "Cont bancar", 26);
        addColumn(Grid, "Cod_fiscal", "Cod fiscal");
        addColumn(Grid, "ORC");
        addColumn(Grid, "Tel", "Telefon");
        addColumn(Grid, "Fax");
        addColumn(Grid, "Discount");
        addColumn(Grid, "Grila");
        break;
    }
}

void TPartnerLookupForm::Position(const QString& code)
{
    Guarded([&] {
        // FindKey searches the active index, so a code can be looked up only under the primary
        // one. The name order is put aside here and restored below.
        const QString keep = Table.IndexName();
        if (!keep.isEmpty())
            Table.SetIndexName("");
        // Not found: the first record under the primary index stays current.
        if (!Table.FindKey({code}))
            Table.First();
        // The code is taken before the index changes back, then located again. In name order with
        // an unknown code, the record with the lowest code ends up current, not the first name.
        const QString current = CurrentCode();
        if (!keep.isEmpty()) {
            Table.SetIndexName(keep);
            if (!current.isEmpty())
                Table.Locate(PartnerTable(m_catalog.Kind()).CodeField, {current});
        }
    });
}

QString TPartnerLookupForm::CurrentCode() const
{
    // A row still being inserted has no stored code yet, so it counts as no current record, like a
    // closed or empty table.
    if (!Table.Active() || const_cast<TTable&>(Table).IsEmpty() || Table.State() == dsInsert)
        return {};
    return Table.FieldByName(PartnerTable(m_catalog.Kind()).CodeField).AsString();
}

void TPartnerLookupForm::SetOrder(int index)
{
    if (index < 0 || index > 1 || !Table.Active())
        return;
    // Changing the index may move the cursor, so the current code is remembered and located again
    // under the new order. An empty index name means the primary index.
    Guarded([&] {
        const QString code = CurrentCode();
        Table.SetIndexName(index == 0 ? QString() : QStringLiteral("ByName"));
        if (!code.isEmpty())
            Table.Locate(PartnerTable(m_catalog.Kind()).CodeField, {code});
    });
    // Keeps the combo right when the order is set from code; this does not call SetOrder again.
    if (OrderCombo->currentIndex() != index)
        OrderCombo->setCurrentIndex(index);
}

void TPartnerLookupForm::Search(const QString& text)
{
    if (text.isEmpty() || !Table.Active())
        return;
    // The search runs on the active index, so typed text is matched to codes in order 0 and to
    // names in order 1. Clearing the edit leaves the cursor in place.
    Guarded([&] { Table.FindNearest({text}); });
}

bool TPartnerLookupForm::EditMode() const
{
    // The mode is read from the grid itself, not from the button, so it also holds while
    // startAsEditor or startEmpty set the grid directly.
    return (Grid->Options() & dgEditing) && !Grid->ReadOnly;
}

bool TPartnerLookupForm::PostPending()
{
    return PostPendingEdit(Table, *Grid);
}

void TPartnerLookupForm::RefreshTimerTick()
{
    // dsBrowse rules out a closed table as well as a pending edit. The warehouse list is not
    // refreshed by the timer.
    if (m_catalog.Kind() == TPartnerKind::Warehouse || Table.State() != dsBrowse)
        return;
    RefreshTables({&Table});
}

void TPartnerLookupForm::writeLayout()
{
    if (!m_layoutFile.isEmpty())
        SaveColumnLayout(Grid->Columns(), m_layoutFile);
}

namespace {
void showPartnerCatalog(QWidget* owner, TPartnerKind kind)
{
    QPointer<QWidget>& holder = holderOf(kind);
    ShowSingleWindow(holder, OpenedForm([owner, kind]() -> TPartnerLookupForm* {
        TDatabase& db = Session().Database("TSTOCK");
        switch (kind) {
        case TPartnerKind::Warehouse: return new TGestlookupForm(owner, db, CurrentSettings, PrivateDir, TPartnerUse::Editor);
        case TPartnerKind::Supplier: return new TFurnLookupForm(owner, db, CurrentSettings, PrivateDir, TPartnerUse::Editor);
        // The client case leaves the switch, so the return below also gives the function a value
        // for any other kind.
        case TPartnerKind::Client: break;
        }
        return new TClientLookupForm(owner, db, CurrentSettings, PrivateDir, TPartnerUse::Editor);
    }));
}
}  // namespace

void ShowGestCatalog(QWidget* owner) { showPartnerCatalog(owner, TPartnerKind::Warehouse); }
void ShowFurnCatalog(QWidget* owner) { showPartnerCatalog(owner, TPartnerKind::Supplier); }
void ShowClientCatalog(QWidget* owner) { showPartnerCatalog(owner, TPartnerKind::Client); }

TCodePickerRunner SetGestLookupRunner(TCodePickerRunner runner)
{
    // Returns the previous runner, so a caller can put it back later; an empty runner brings the
    // real window back.
    return std::exchange(gestRunnerSlot, std::move(runner));
}

TCodePickerRunner SetClientLookupRunner(TCodePickerRunner runner)
{
    return std::exchange(clientRunnerSlot, std::move(runner));
}

bool GestLookupSelect(QWidget* owner, QString& code)
{
    if (gestRunnerSlot)
        return gestRunnerSlot(code);
    // The empty directory costs nothing here, as the warehouse kind has no layout file.
    TGestlookupForm form(owner, Session().Database("TSTOCK"), CurrentSettings, QString(), TPartnerUse::Picker);
    if (!form.Opened())
        return false;
    form.Position(code);
    if (form.exec() != QDialog::Accepted)
        return false;
    // `code` is written only after OK, so a cancel or a failed open leaves the caller's value
    // unchanged.
    code = form.CurrentCode();
    return true;
}

bool ClientLookupSelect(QWidget* owner, QString& code)
{
    if (clientRunnerSlot)
        return clientRunnerSlot(code);
    // PrivateDir gives this picker the same column layout file as the client editor.
    TClientLookupForm form(owner, Session().Database("TSTOCK"), CurrentSettings, PrivateDir, TPartnerUse::Picker);
    if (!form.Opened())
        return false;
    form.Position(code);
    CentreOnScreen(&form);
    if (form.exec() != QDialog::Accepted)
        return false;
    code = form.CurrentCode();
    // Closed after the code has been read, because CurrentCode returns an empty string once the
    // table is closed.
    form.Table.Close();
    return true;
}
