/*
 * Shows the groups and their articles in two linked grids, as an editor or as a picker, with
 * dialogs for the group price and the search by name. Table events put a record before
 * TArticleCatalog ahead of a post or delete and pass a refusal to Refuse. Keys and clicks change
 * m_selection by article key, the article grid asks it which rows to mark, and Result reads it for
 * the caller. The constructor builds the grids and hooks the rules before it opens the tables;
 * ordering, searching and positioning need them open. The price question and both pickers go to an
 * installed runner first and open a dialog when there is none.
 */
#include "catalogs/article_catalog_form.h"
#include "catalogs/single_window.h"

#include "frame/window_guard.h"
#include "controls/currency_edit.h"
#include "controls/grid_layout.h"
#include "controls/program_utils.h"
#include "controls/window_placement.h"
#include "catalogs/catalog_pickers.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <utility>

// A QPointer turns null by itself when the window is deleted, so it cannot be left dangling.
QPointer<QWidget> CatalogForm;

namespace {
// The index is the position in the order combo. Each order begins with Grupa, since the link to
// the current group and the key built in Search both rely on the group being the first part.
const char* kOrderFields[] = {"Grupa;Cod", "Grupa;Denumire", "Grupa;Descriere"};

// A field the table does not have reads as empty text instead of raising an error.
QString text(const TDataSet& ds, const char* field)
{
    TField* f = ds.FindField(field);
    return f ? f->AsString() : QString();
}

// A missing field and a NULL both give no value, so the checks can tell "not filled in" from 0.
std::optional<double> number(const TDataSet& ds, const char* field)
{
    TField* f = ds.FindField(field);
    if (!f || f->IsNull())
        return std::nullopt;
    return f->AsFloat();
}

// Without a title or a width the column keeps its own default.
void addColumn(TDBGridNormal* grid, const QString& field, const QString& title = {}, int width = 0)
{
    TColumn& c = grid->Columns().Add();
    c.FieldName = field;
    if (!title.isEmpty())
        c.Title.SetCaption(title);
    if (width > 0)
        c.Width = width;
}

// Gathers the record being edited, by field name, for CheckArticle and the key comparison. It is
// not used to write anything back. Cod_bare stays empty, and neither of those looks at it.
TArticle articleFromFields(const TDataSet& ds)
{
    TArticle a;
    a.Grupa = text(ds, "Grupa");
    a.Cod = text(ds, "Cod");
    a.Denumire = text(ds, "Denumire");
    a.Descriere = text(ds, "Descriere");
    a.Unitate_masura = text(ds, "Unitate_masura");
    a.Pret_vinzare = number(ds, "Pret_vinzare");
    a.Moneda = text(ds, "Moneda");
    a.Cont_marfa = text(ds, "Cont_marfa");
    a.Cont_cheltuieli = text(ds, "Cont_cheltuieli");
    a.Cont_TVA_Intrari = text(ds, "Cont_TVA_Intrari");
    a.Cont_TVA_Iesiri = text(ds, "Cont_TVA_Iesiri");
    a.Coef_TVA = number(ds, "Coef_TVA");
    a.Cont_accize = text(ds, "Cont_accize");
    a.Coef_accize = number(ds, "Coef_accize");
    a.Cont_adaos = text(ds, "Cont_adaos");
    a.Cont_venituri = text(ds, "Cont_venituri");
    a.Stock_minim = number(ds, "Stock_minim");
    return a;
}

// While this is set, AskGroupPrice calls it instead of opening the dialog.
TAskGroupPriceRunner askPriceRunnerSlot;
}  // namespace

// =======================================================================================
// TCatLookupForm

TCatLookupForm::TCatLookupForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QString& layoutDir,
                               TCatalogUse use)
    : TCatalogWindow(parent, use == TCatalogUse::Editor), m_db(db), m_settings(settings), m_catalog(db, settings),
      m_use(use)
{
    m_multiSelect = use == TCatalogUse::Picker;
    Group.SetDatabase(&db);
    Group.TableName = "GRUP.DB";
    Group.Name = "Group";
    Catalog.SetDatabase(&db);
    Catalog.TableName = "CATALOG.DB";
    Catalog.Name = "Catalog";
    DSGroup.SetDataSet(&Group);
    DSCatalog.SetDataSet(&Catalog);
    // The article table follows the current group: Cod_grupa of the master is matched with Grupa,
    // the first field of the index.
    Catalog.SetMasterSource(&DSGroup);
    Catalog.SetMasterFields("Cod_grupa");
    Catalog.SetIndexFieldNames("Grupa;Cod");
    // SQLite keeps booleans as integers, hence the two spellings of the same filter.
    if (m_multiSelect) {
        // Only active groups (and so their articles) are offered.
        Group.SetFilter(db.IsSQLite() ? "\"Target\" = 1" : "\"Target\" = TRUE");
        Group.SetFiltered(true);
    }
    buildWindow();
    bindRules();

    // Step 1: the layout stream, loaded when the file exists.
    m_layoutPath = layoutDir + CatalogFormText::LayoutFile;
    // These wrap the columns of the grids, so buildWindow must have run. With an empty layoutDir
    // no layout file is made, and writeLayout then has nothing to save.
    m_groupColumns = std::make_unique<TColumnsPersistent>(GroupGrid->Columns());
    m_articleColumns = std::make_unique<TColumnsPersistent>(ArticleGrid->Columns());
    if (!layoutDir.isEmpty())
        m_layout = std::make_unique<TLayoutFile>(m_layoutPath,
                                                 std::vector<TPersistent*>{m_groupColumns.get(), m_articleColumns.get()});
    // A layout saved by an earlier version may carry the pick list in English.
    if (const int c = GroupGrid->Columns().IndexOfField("Target"); c >= 0)
        GroupGrid->Columns()[c].PickList() = QStringList{"Da", "Nu"};

    // Step 3: open the tables.
    try {
        // The master opens before the detail. If either fails, the constructor returns before
        // m_opened is set, and CatLookupSelect gives up when it asks Opened().
        Group.Open();
        Catalog.Open();
    } catch (const EDatabaseError& e) {
        QString engine = e.Message();
        // An engine error carries the database's own text, which is shown in place of the general
        // message.
        if (auto* en = dynamic_cast<const EDBEngineError*>(&e))
            engine = en->EngineText();
        MessageDlg(QString::fromUtf8(CatalogMsg::OpenFailed) + "\r" + engine + ">", mtError, mbOK);
        return;
    }
    // Step 2: the price column relabelled in mark-up mode.
    if (m_settings.SalePriceFromMarkup) {
        // The same column holds a percentage in this mode, so format and title both change. The
        // fields are looked up after Open, once the table has them.
        TField& p = Catalog.FieldByName("Pret_vinzare");
        p.DisplayFormat = "0.00%";
        const int c = ArticleGrid->Columns().IndexOfField("Pret_vinzare");
        if (c >= 0)
            ArticleGrid->Columns()[c].Title.SetCaption("Adaos comercial");
    } else {
        Catalog.FieldByName("Pret_vinzare").DisplayFormat = "#,##0.00";
    }
    Catalog.FieldByName("Coef_accize").DisplayFormat = "#.##%";
    Catalog.FieldByName("Coef_accize").EditFormat = "#.##";
    // "Activ" shows and takes the program's words for yes and no.
    Group.FieldByName("Target").DisplayFormat = "Da;Nu";
    Group.FieldByName("Target").EditFormat = "Da;Nu";
    m_opened = true;

    // Step 4: articles by name.
    OrderCombo->setCurrentIndex(1);
    // SetOrder does nothing while Catalog is closed, so this has to come after the tables are
    // open.
    SetOrder(1);

    if (use == TCatalogUse::Editor) {
        setWindowTitle(QString::fromUtf8(CatalogFormText::EditorCaption));
        startAsEditor({ArticleGrid, GroupGrid});
    } else {
        SetEditMode(false);
    }

    // Step 5: an empty catalog opens in edit mode.
    if (Group.IsEmpty())
        startEmpty(ArticleGrid, CatalogMsg::AddArticles);
}

TCatLookupForm::~TCatLookupForm()
{
    // Saved first, while the grids and their columns still exist.
    saveLayout();
    if (CatalogForm == this)
        CatalogForm = nullptr;
    // The data sources are members and are destroyed before the base class deletes the child
    // grids. Without detaching, the grids would hold pointers to destroyed objects.
    ArticleGrid->SetDataSource(nullptr);
    GroupGrid->SetDataSource(nullptr);
    // Cuts the link between the two tables, so that neither reacts to the other while they are
    // destroyed.
    Catalog.SetMasterSource(nullptr);
}

void TCatLookupForm::buildWindow()
{
    setWindowTitle("Selectie articole");
    auto* root = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    QMenu* docMenu = menuBar->addMenu("&Document");
    docMenu->setToolTip("Functii specifice pentru catalogul de articole");
    PriceChangeItem = docMenu->addAction("Schimba preturile");
    PriceChangeItem->setToolTip("Indexeaza preturile pentru grupa de artcole curenta cu un coeficient dat.");
    connect(PriceChangeItem, &QAction::triggered, this, [this] { ChangeGroupPrices(); });
    root->setMenuBar(menuBar);

    // The three entries stand in the same order as kOrderFields, because the combo's index is used
    // to look up the order.
    addTopRow(root, {"dupa Cod", "dupa Denumire", "dupa Descriere"});

    auto* split = new QSplitter(this);
    GroupGrid = new TDBGridNormal(split);
    ArticleGrid = new TDBGridNormal(split);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    root->addWidget(split, 1);
    addColumn(GroupGrid, "Cod_grupa", "Cod Grupa");
    addColumn(GroupGrid, "Denumire");
    addColumn(GroupGrid, "Target", "Activ");
    // Index 2 is the "Target" column added just above; a column put in before it would shift this.
    GroupGrid->Columns()[2].PickList() = QStringList{"Da", "Nu"};
    addColumn(ArticleGrid, "Cod", {}, 15 * 8);
    addColumn(ArticleGrid, "Denumire", {}, 50 * 7);
    addColumn(ArticleGrid, "Descriere", {}, 60 * 6);
    addColumn(ArticleGrid, "Unitate_masura", "U.M.");
    addColumn(ArticleGrid, "Pret_vinzare", "Pret");
    GroupGrid->SetDataSource(&DSGroup);
    ArticleGrid->SetDataSource(&DSCatalog);
    // The filter lets eventFilter see the focus arrive and change the status text.
    GroupGrid->installEventFilter(this);
    ArticleGrid->installEventFilter(this);

    GroupChangeItem = new QAction("Schimba grupa", ArticleGrid);
    ArticleGrid->addAction(GroupChangeItem);
    // With this policy Qt shows the grid's own actions as its context menu, so the action added
    // above needs no menu object.
    ArticleGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(GroupChangeItem, &QAction::triggered, this, [this] { ChangeGroupOfCurrent(); });

    addButtons(root);

    ArticleGrid->OnKeyDown = [this](TNormalCustomDBGrid& g, int& key, Qt::KeyboardModifiers mods) { articleKey(g, key, mods); };
    GroupGrid->OnKeyDown = [this](TNormalCustomDBGrid& g, int& key, Qt::KeyboardModifiers mods) { groupKey(g, key, mods); };
    askBeforeDroppingNewRows({ArticleGrid, GroupGrid});
    // A double click answers the picker only outside edit mode, and a pending edit must be saved
    // first; if it cannot be, the window stays open.
    ArticleGrid->OnDblClick = [this](TNormalCustomDBGrid&) {
        if (m_use == TCatalogUse::Picker && !(GroupGrid->Options() & dgEditing) && PostPending())
            accept();
    };
    GroupGrid->OnDblClick = [this](TNormalCustomDBGrid&) {
        if (m_multiSelect && !(GroupGrid->Options() & dgEditing))
            InvertCurrentGroup();
    };
    // A plain click leaves just the clicked article selected; with Ctrl it adds or removes that
    // one. In both cases the next range starts from a new anchor. While the articles are being
    // edited a click leaves the selection alone.
    ArticleGrid->OnClick = [this](TDBGridNormal&) {
        if (!m_multiSelect || articleGridEditing())
            return;
        const std::optional<TArticleKey> k = CurrentArticle();
        m_selection.EndRange();
        if (!k)
            return;
        if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
            m_selection.Toggle(*k);
        } else {
            m_selection.Clear();
            m_selection.SetSelected(*k, true);
        }
        repaintSelection();
    };
    // The count is tested first, so with nothing selected no field is looked up for the row.
    ArticleGrid->IsRowSelected = [this](TDataSet& ds) {
        return m_multiSelect && m_selection.Count() > 0 &&
               m_selection.IsSelected({ds.FieldByName("Grupa").AsString(), ds.FieldByName("Cod").AsString()});
    };
    resize(900, 520);
}

void TCatLookupForm::bindRules()
{
    // Copies the default accounts and the VAT rate into the new record. The group is read from the
    // record and is not written back.
    Catalog.OnNewRecord = [this](TDataSet& ds) {
        const TArticle a = m_catalog.NewArticle(text(ds, "Grupa"));
        ds.FieldByName("Cont_marfa").SetAsString(a.Cont_marfa);
        ds.FieldByName("Cont_cheltuieli").SetAsString(a.Cont_cheltuieli);
        ds.FieldByName("Cont_TVA_Intrari").SetAsString(a.Cont_TVA_Intrari);
        ds.FieldByName("Cont_TVA_Iesiri").SetAsString(a.Cont_TVA_Iesiri);
        // Relies on NewArticle filling in the rate; an empty optional must not be dereferenced.
        ds.FieldByName("Coef_TVA").SetAsFloat(*a.Coef_TVA);
        ds.FieldByName("Cont_venituri").SetAsString(a.Cont_venituri);
        ds.FieldByName("Cont_adaos").SetAsString(a.Cont_adaos);
        ds.FieldByName("Cont_accize").SetAsString(a.Cont_accize);
    };
    Catalog.AfterInsert = [this](TDataSet& ds) { ArticleGrid->SetSelectedField(ds.FindField("Cod")); };
    // The values are checked first, then the key. OldValue holds the key before the edit, and the
    // comparison is made for an edit only, since a new record has no earlier key that documents
    // could refer to.
    Catalog.BeforePost = [this](TDataSet& ds) {
        const TArticle a = articleFromFields(ds);
        TOutcome o = m_catalog.CheckArticle(a);
        if (o && ds.State() == dsEdit)
            o = m_catalog.CheckArticleKeyChange({ds.FieldByName("Grupa").OldValue().toString(),
                                                 ds.FieldByName("Cod").OldValue().toString()},
                                                a.Key());
        if (!o)
            Refuse(o, ArticleGrid, ds);
    };
    Catalog.BeforeDelete = [this](TDataSet& ds) {
        if (TOutcome o = m_catalog.CheckArticleDelete({text(ds, "Grupa"), text(ds, "Cod")}); !o)
            Refuse(o, ArticleGrid, ds);
    };
    // A new group starts active: the pickers offer only the active groups' articles.
    Group.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("Target").SetAsBoolean(true); };
    // Same pattern as for articles: first the code itself, then, for an existing group, whether
    // its code may change.
    Group.BeforePost = [this](TDataSet& ds) {
        TOutcome o = m_catalog.CheckGroup(text(ds, "Cod_grupa"));
        if (o && ds.State() == dsEdit)
            o = m_catalog.CheckGroupKeyChange(ds.FieldByName("Cod_grupa").OldValue().toString(), text(ds, "Cod_grupa"));
        if (!o)
            Refuse(o, GroupGrid, ds);
    };
    Group.BeforeDelete = [this](TDataSet& ds) {
        if (TOutcome o = m_catalog.CheckGroupDelete(text(ds, "Cod_grupa")); !o)
            Refuse(o, GroupGrid, ds);
    };
}

TDBGridNormal* TCatLookupForm::startGrid() const
{
    // Without groups there is nowhere to put an article, so work starts in the group grid. The
    // const_cast is there to call IsEmpty from a const method.
    return Group.Active() && const_cast<TTable&>(Group).IsEmpty() ? GroupGrid : ArticleGrid;
}

void TCatLookupForm::Position(const QString& group, const QString& code)
{
    // The group comes first, because Catalog holds just the articles of the current group. If the
    // group is not found, nothing moves.
    Guarded([&] {
        if (!Group.FindKey({group}))
            return;
        const QString keep = Catalog.IndexFieldNames();
        // The key values are matched with the index fields in order, so (group, code) needs the
        // index "Grupa;Cod". Under "Grupa;Denumire" the code would be compared with names.
        Catalog.SetIndexFieldNames("Grupa;Cod");
        Catalog.FindKey({group, code});
        const std::optional<TArticleKey> k = CurrentArticle();
        // Changing the index may move the cursor, so the article reached is remembered before the
        // user's order returns and is located again after it.
        Catalog.SetIndexFieldNames(keep);
        if (k)
            Catalog.Locate("Grupa;Cod", {k->Group, k->Code});
    });
}

std::optional<TArticleKey> TCatLookupForm::CurrentArticle() const
{
    if (!Catalog.Active() || const_cast<TTable&>(Catalog).IsEmpty())
        return std::nullopt;
    // A record still being inserted is not an article yet, so it can be neither selected nor
    // returned.
    if (Catalog.State() == dsInsert)
        return std::nullopt;
    return TArticleKey{Catalog.FieldByName("Grupa").AsString(), Catalog.FieldByName("Cod").AsString()};
}

// With fewer than two articles selected, the answer is the one under the cursor.
std::vector<TArticleKey> TCatLookupForm::Result() const
{
    return m_selection.Result(CurrentArticle());
}

void TCatLookupForm::SetOrder(int index)
{
    if (index < 0 || index > 2 || !Catalog.Active())
        return;
    Guarded([&] {
        // The current article is remembered by key and located again under the new index, so the
        // user keeps his place. The link to the group is set again after the index has changed.
        const std::optional<TArticleKey> k = CurrentArticle();
        Catalog.SetIndexFieldNames(kOrderFields[index]);
        Catalog.SetMasterSource(&DSGroup);
        Catalog.SetMasterFields("Cod_grupa");
        if (k)
            Catalog.Locate("Grupa;Cod", {k->Group, k->Code});
    });
    // Keeps the combo in step when the order is set from code rather than by the user.
    if (OrderCombo->currentIndex() != index)
        OrderCombo->setCurrentIndex(index);
}

void TCatLookupForm::Search(const QString& t)
{
    if (t.isEmpty() || !Catalog.Active() || Group.IsEmpty())
        return;
    // Looks in the current order, within the current group. With the order by name in group "01",
    // typing "ca" seeks the nearest place to ("01", "ca"); with the order by code the same text is
    // compared with codes.
    Guarded([&] { Catalog.FindNearest({Group.FieldByName("Cod_grupa").AsString(), t}); });
}

bool TCatLookupForm::EditMode() const
{
    // The article grid answers for both grids, which setGridsEditing switches together.
    return ArticleGrid->Options() & dgEditing;
}

void TCatLookupForm::setGridsEditing(bool on)
{
    SetGridEditing(ArticleGrid, on);
    SetGridEditing(GroupGrid, on, false);
}

bool TCatLookupForm::PostPending()
{
    // Articles go first; if the article cannot be saved, the group is not tried and the caller
    // must not go on.
    return PostPendingEdit(Catalog, *ArticleGrid) && PostPendingEdit(Group, *ArticleGrid);
}

bool TCatLookupForm::articleGridEditing() const
{
    // A read-only grid does not count as editing, even with the option on, so the selection keys
    // still work in it.
    return (ArticleGrid->Options() & dgEditing) && !ArticleGrid->ReadOnly;
}

void TCatLookupForm::repaintSelection()
{
    ArticleGrid->viewport()->update();
}

std::optional<TArticleKey> TCatLookupForm::moveArticle(int distance)
{
    // Stays 0 unless MoveBy reports rows moved. At the top or bottom of the list that gives an
    // empty answer, which RangeStep takes as a failed step.
    int moved = 0;
    Guarded([&] { moved = Catalog.MoveBy(distance); });
    if (moved == 0)
        return std::nullopt;
    return CurrentArticle();
}

void TCatLookupForm::ArticleSpace()
{
    if (!m_multiSelect || articleGridEditing())
        return;
    // Space is a range step of one row down: on row 3 it selects 3 and 4 and leaves the cursor on
    // 4, and pressed again it adds 5.
    rangeStep(1);
}

void TCatLookupForm::rangeStep(int distance)
{
    const std::optional<TArticleKey> k = CurrentArticle();
    if (!k)
        return;
    // A range goes on only from where the last step left the cursor (not after a group
    // switch or a search).
    if (m_rangeEnd != k)
        m_selection.EndRange();
    m_selection.RangeStep(*k, distance, [this](int d) { return moveArticle(d); });
    // Read after the step, since RangeStep has moved the cursor through moveArticle.
    m_rangeEnd = CurrentArticle();
    repaintSelection();
}

// Toggles every article of the group: with codes 1, 2 and 3, of which 2 is selected, the result is
// 1 and 3. Selections in other groups are not touched.
void TCatLookupForm::InvertCurrentGroup()
{
    if (!m_multiSelect || articleGridEditing() || Group.IsEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor and the disabled controls both need their counterpart at the end. The work
    // between them runs inside Guarded, and its lambda has no return that skips them.
    Catalog.DisableControls();
    Guarded([&] {
        const QString group = Group.FieldByName("Cod_grupa").AsString();
        // The codes are read in the order shown in the grid, because newly selected articles join
        // the list in the order they are toggled. "Grupa;Denumire" becomes an ORDER BY of the two
        // quoted names.
        const QStringList order = QString(Catalog.IndexFieldNames()).split(';');
        QStringList quoted;
        for (const QString& f : order)
            quoted << QuoteIdent(f);
        QSqlQuery q = m_db.Exec("SELECT \"Cod\" FROM \"Catalog\" WHERE \"Grupa\" = ? ORDER BY " + quoted.join(", "),
                                {group});
        while (q.next())
            m_selection.Toggle({group, q.value(0).toString()});
        // The cursor goes to the first row, so a range begun earlier has no meaning any more.
        m_selection.EndRange();
        Catalog.First();
    });
    Catalog.EnableControls();
    QApplication::restoreOverrideCursor();
    repaintSelection();
}

// Setting key to 0 marks it as handled; a key left as it is goes on to the grid. The order of the
// tests matters: F6 works in every mode, while the keys below it are for selecting and apply when
// the articles are not being edited.
void TCatLookupForm::articleKey(TNormalCustomDBGrid&, int& key, Qt::KeyboardModifiers mods)
{
    if (key == Qt::Key_F6) {  // to the groups
        GroupGrid->setFocus(Qt::OtherFocusReason);
        key = 0;
        return;
    }
    if (!m_multiSelect || articleGridEditing())
        return;
    if (key == Qt::Key_Space && mods == Qt::NoModifier) {
        ArticleSpace();
        key = 0;
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_use == TCatalogUse::Picker) {
        // Enter is used up even when OK is disabled or the pending edit cannot be saved, so the
        // grid does not act on it.
        if (OKBtn->isEnabled() && PostPending())
            accept();
        key = 0;
        return;
    }
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    // Shift with an arrow must be caught before the plain arrows below, which would clear the
    // selection it extends.
    if (vertical && mods == Qt::ShiftModifier) {
        rangeStep(key == Qt::Key_Down ? 1 : -1);
        key = 0;
        return;
    }
    // Moving without extending drops the selection. The key is not set to 0, because the grid
    // still has to move the cursor.
    if (vertical || key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End) {
        m_selection.Clear();
        repaintSelection();
    }
}

void TCatLookupForm::groupKey(TNormalCustomDBGrid&, int& key, Qt::KeyboardModifiers mods)
{
    if (key == Qt::Key_F6) {  // to the articles
        ArticleGrid->setFocus(Qt::OtherFocusReason);
        key = 0;
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier &&
        (GroupGrid->Options() & dgEditing) && (Group.State() == dsEdit || Group.State() == dsInsert)) {
        // Enter saves the group being typed and stays on it: its articles come next, not a
        // new empty group.
        PostPendingEdit(Group, *GroupGrid);
        key = 0;
        return;
    }
    // Space inverts the group just when neither grid is being edited; otherwise it remains an
    // ordinary character to type.
    if (key == Qt::Key_Space && mods == Qt::NoModifier && m_multiSelect && !articleGridEditing() &&
        !(GroupGrid->Options() & dgEditing)) {
        InvertCurrentGroup();
        key = 0;
    }
}

bool TCatLookupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ArticleGrid)
            PostStatusText(QString::fromUtf8(CatalogFormText::ArticleStatus));
        else if (watched == GroupGrid)
            PostStatusText(QString::fromUtf8(CatalogFormText::GroupStatus));
    }
    // The event is only watched and goes on as usual, so the grids still get their focus.
    return QDialog::eventFilter(watched, event);
}

void TCatLookupForm::ChangeGroupOfCurrent()
{
    const std::optional<TArticleKey> k = CurrentArticle();
    if (!k || !PostPending())
        return;
    try {
        // Checked before the question, so that the user does not type a group code for an article
        // that cannot be moved. ChangeGroup checks again, since the article may have come into use
        // while the dialog was open.
        if (TOutcome o = m_catalog.CheckGroupChange(*k); !o) {
            MessageDlg(o.Message(), mtWarning, mbOK);
            return;
        }
        QString newGroup;
        // Cancelling leaves everything as it was. An unknown code is not caught here but refused
        // by ChangeGroup.
        if (!InputQuery("Schimbare grupa...", "Introduceti codul grupei.", newGroup))
            return;
        if (TOutcome o = m_catalog.ChangeGroup(*k, newGroup); !o) {
            MessageDlg(o.Message(), mtWarning, mbOK);
            return;
        }
        // The article list of the old group is read again without the moved article.
        Group.Locate("Cod_grupa", {newGroup});
        Group.Locate("Cod_grupa", {k->Group});
        Catalog.Refresh();
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
    }
}

// Saves pending edits, checks the group, asks for the value, in price mode asks for confirmation,
// and then writes and reads the articles again. Giving up at any step before the write changes
// nothing.
void TCatLookupForm::ChangeGroupPrices()
{
    if (!PostPending())
        return;
    try {
        const QString group = Group.IsEmpty() ? QString() : Group.FieldByName("Cod_grupa").AsString();
        // An empty group list, a group without articles and an inactive group all lead to the same
        // message.
        if (TOutcome o = m_catalog.CheckPriceChange(group); Group.IsEmpty() || Catalog.IsEmpty() || !o) {
            Beep();
            MessageDlg(QString::fromUtf8(CatalogMsg::InactiveGroupPrice), mtWarning, mbOK);
            return;
        }
        const QString groupName = Group.FieldByName("Denumire").AsString();
        double value = 0;
        if (!AskGroupPrice(this, groupName, value))
            return;
        // Tested here as well as in the catalog, so that a negative value does not get as far as
        // the confirmation.
        if (value < 0) {
            MessageDlg(QString::fromUtf8(CatalogMsg::NegativePrice), mtWarning, mbOK);
            return;
        }
        // In price mode every price of the group becomes this one value: ask first.
        if (!m_settings.SalePriceFromMarkup &&
            MessageDlg(CatalogMsg::ConfirmGroupPrice(groupName, value), mtConfirmation, mbYesNo) != mrYes)
            return;
        Catalog.DisableControls();
        // This is the free function below, which shows the result and handles database errors of
        // the update itself. Its answer is not needed: the list is read again either way.
        SetGroupPrice(this, m_catalog, group, value);
        Catalog.Refresh();
        Catalog.EnableControls();
    } catch (const EDatabaseError& e) {
        // The error may have come before the controls were disabled or after, so the state is
        // tested; enabling without a matching disable would upset the pairing.
        if (Catalog.ControlsDisabled())
            Catalog.EnableControls();
        ShowDatabaseError(e);
    }
}

void TCatLookupForm::RefreshTimerTick()
{
    if (Catalog.State() == dsEdit || Catalog.State() == dsInsert || Group.State() == dsEdit ||
        Group.State() == dsInsert)
        return;  // an edit in progress is left alone
    // Both tables are refreshed together, since the article list depends on the current group.
    RefreshTables({&Group, &Catalog});
}

void TCatLookupForm::writeLayout()
{
    if (m_layout)
        m_layout->Save();
}

void ShowArticleCatalog(QWidget* owner)
{
    ShowSingleWindow(CatalogForm, OpenedForm([owner] {
        // Opens as an editor, so the filter on active groups is not set and inactive groups can be
        // seen and changed. Nothing is built until the lambda is called.
        return new TCatLookupForm(owner, Session().Database("TSTOCK"), CurrentSettings, PrivateDir, TCatalogUse::Editor);
    }));
}

// =======================================================================================
// Price change

TAskCoefDlg::TAskCoefDlg(QWidget* owner, const QString& groupName) : QDialog(owner)
{
    setWindowTitle("Indexare de preturi");
    auto* root = new QVBoxLayout(this);
    Label = new QLabel(
        QString::fromUtf8("Specificati noua valoarea a contributiei cu care doriti sa modificati preturile în grupa \"%1\" :")
            .arg(groupName),
        this);
    Label->setWordWrap(true);
    // AskGroupPrice reads the value from this member after the dialog is accepted, while the
    // dialog still exists.
    CoefEdit = new TCurrencyEdit(this);
    CoefEdit->SetDisplayFormat("0.00%");
    root->addWidget(Label);
    root->addWidget(CoefEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Renunta", this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TAskGroupPriceRunner SetAskGroupPriceRunner(TAskGroupPriceRunner runner)
{
    // Gives back the runner that was set before, so a caller can put it back afterwards. An empty
    // runner brings the dialog back.
    return std::exchange(askPriceRunnerSlot, std::move(runner));
}

bool AskGroupPrice(QWidget* owner, const QString& groupName, double& value)
{
    // An installed runner decides both the value and the answer, and no window is shown.
    if (askPriceRunnerSlot)
        return askPriceRunnerSlot(groupName, value);
    TAskCoefDlg dlg(owner, groupName);
    // On cancel `value` keeps what the caller put in it.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = dlg.CoefEdit->Value();
    return true;
}

// Qt::Window makes this a window of its own although it has an owner, and the frameless hint
// leaves it without a title bar or close button.
TIndexPriceForm::TIndexPriceForm(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    auto* root = new QVBoxLayout(this);
    auto* panel = new QLabel("Indexez preturile...", this);
    panel->setFrameShape(QFrame::Panel);
    panel->setAlignment(Qt::AlignCenter);
    root->addWidget(panel);
    resize(260, 70);
}

// Returns true when the prices were written. A refusal and a database error are both shown to the
// user here and give false, so the caller need not report them again.
bool SetGroupPrice(QWidget* owner, TArticleCatalog& catalog, const QString& groupCode, double value)
{
    TIndexPriceForm wait(owner);
    // The offscreen platform has no screen, so the wait window is not shown there.
    if (!QApplication::platformName().startsWith("offscreen"))
        wait.show();
    // Qt stacks override cursors, so this call needs exactly one restore on each way out: one in
    // the catch and one after it. Both come before a message box, which then opens with the normal
    // pointer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TOutcome o;
    try {
        o = catalog.SetGroupPrice(groupCode, value);
    } catch (const EDatabaseError& e) {
        QApplication::restoreOverrideCursor();
        ShowDatabaseError(e);
        return false;
    }
    QApplication::restoreOverrideCursor();
    wait.hide();
    if (!o) {
        MessageDlg(o.Message(), mtWarning, mbOK);
        return false;
    }
    Beep();
    MessageDlg(CatalogMsg::PricesUpdated(groupCode), mtInformation, mbOK);
    return true;
}

// =======================================================================================
// Search by name

TCautareForm::TCautareForm(QWidget* owner, TDatabase& db) : QDialog(owner), m_db(db)
{
    setWindowTitle("Cautare articole");
    SelQ.SetDatabase(&db);
    DSSel.SetDataSet(&SelQ);
    auto* root = new QVBoxLayout(this);
    Grid = new TDBGridNormal(this);
    root->addWidget(Grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    auto* cancel = new QPushButton("&Renunta", this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A list to choose from: editing is taken out, while whole-row and multiple selection are
    // added to the options the grid already has.
    Grid->SetOptions((Grid->Options() & ~(dgEditing | dgAlwaysShowEditor)) | dgRowSelect | dgMultiSelect);
    Grid->ReadOnly = true;
    Grid->OnDblClick = [this](TNormalCustomDBGrid&) { accept(); };
    Grid->OnKeyDown = [this](TNormalCustomDBGrid& g, int& key, Qt::KeyboardModifiers mods) {
        // With OK disabled, as after a search without results, Enter is not handled here and goes
        // on to the grid.
        if (key == Qt::Key_Space && mods == Qt::NoModifier && !(g.Options() & dgEditing)) {
            // Space extends the selection downward, as Shift+Down does.
            g.HandleKey(Qt::Key_Down, Qt::ShiftModifier);
            key = 0;
        } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && OKBtn->isEnabled()) {
            accept();
            key = 0;
        }
    };
    resize(820, 440);
}

// Runs the search and fills the grid. The match is the same as in TArticleCatalog::SearchByName:
// both sides folded, wildcards in the text escaped. One field list serves the SELECT, the ORDER BY
// and the titles, where a name without a special title loses its underscores, as "Cont_marfa"
// becomes "Cont marfa". Returns false only for a database error caught while opening.
bool TCautareForm::Open(const QString& t)
{
    static const char* fields =
        "Grupa, Cod, Denumire, Descriere, Unitate_masura, Pret_vinzare, Moneda, Cont_marfa, Cont_cheltuieli, "
        "Cont_TVA_Intrari, Cont_TVA_Iesiri, Coef_TVA, Cont_accize, Coef_accize, Cont_adaos, Cont_venituri";
    QStringList quoted;
    for (const QString& f : QString(fields).split(", "))
        quoted << QuoteIdent(f);
    const QString list = quoted.join(", ");
    // Closed first, since the statement and its parameter are about to be replaced.
    SelQ.Close();
    SelQ.SQL = QStringList{"SELECT DISTINCT " + list, "FROM \"Catalog\"", "WHERE",
                           "(" + m_db.CaseFoldExpr("\"Denumire\"") + " LIKE :Den" + TDatabase::LikeEscapeClause() + ")",
                           "ORDER BY " + list};
    // The parameter exists once the SQL text is set, so this follows it. The text travels as a
    // value and not as part of the statement, so quotes in it do no harm.
    SelQ.ParamByName("Den").SetAsString("%" + TDatabase::LikeLiteral(CaseFoldText(t)) + "%");
    try {
        SelQ.Open();
    } catch (const EDatabaseError& e) {
        QString engine = e.Message();
        if (auto* en = dynamic_cast<const EDBEngineError*>(&e))
            engine = en->EngineText();
        MessageDlg("Eroare de acces la baza de date!\r<" + engine + ">!", mtError, mbOK);
        return false;
    }
    // Column titles in words, not field names.
    for (const QString& f : QString(fields).split(", "))
        if (TField* field = SelQ.FindField(f))
            field->DisplayLabel = f == "Unitate_masura" ? QStringLiteral("U.M.")
                                  : f == "Pret_vinzare" ? QStringLiteral("Pret")
                                  : f == "Coef_TVA"     ? QStringLiteral("Cota TVA")
                                  : f == "Coef_accize"  ? QStringLiteral("Cota accize")
                                                        : QString(f).replace('_', ' ');
    Grid->SetDataSource(&DSSel);
    // An empty result is no failure: the window still opens, with OK disabled so that it cannot be
    // accepted by that button.
    if (SelQ.IsEmpty()) {
        OKBtn->setEnabled(false);
        MessageDlg(QString::fromUtf8(CatalogMsg::AddArticles), mtWarning, mbOK);
    }
    return true;
}

std::vector<TArticleKey> TCautareForm::Result()
{
    std::vector<TArticleKey> out;
    if (!SelQ.Active() || SelQ.IsEmpty())
        return out;
    auto current = [this] {
        return TArticleKey{SelQ.FieldByName("Grupa").AsString(), SelQ.FieldByName("Cod").AsString()};
    };
    // Fewer than two selected rows means the row under the cursor is the answer, as in the catalog
    // picker.
    if (Grid->SelectedRows().Count() < 2)
        return {current()};
    // `current` reads whatever row the query stands on, so the loop has to move the cursor to each
    // selected row. The bookmark brings it back afterwards.
    const TBookmark keep = SelQ.GetBookmark();
    // Without this the articles would not be sure to come out in the order the user selected them.
    Grid->SortBySelectionOrder();
    for (int i = 0; i < Grid->SelectedRows().Count(); ++i) {
        SelQ.GotoBookmark(Grid->SelectedRows()[i]);
        out.push_back(current());
    }
    if (keep.Valid)
        SelQ.GotoBookmark(keep);
    return out;
}

// =======================================================================================
// Pickers

namespace {
// Replacements for the two picker dialogs. While one is set, its picker calls it and opens no
// window.
TArticlePickerRunner catRunnerSlot;
TArticleSearchRunner searchRunnerSlot;
}  // namespace

TArticlePickerRunner SetCatLookupRunner(TArticlePickerRunner runner)
{
    return std::exchange(catRunnerSlot, std::move(runner));
}

TArticleSearchRunner SetSearchArticleRunner(TArticleSearchRunner runner)
{
    return std::exchange(searchRunnerSlot, std::move(runner));
}

// `chosen` is replaced only after the user accepts; a failed opening or a cancel leaves it alone.
// True does not promise an article: accepted with none under the cursor and fewer than two
// selected, the list is empty.
bool CatLookupSelect(QWidget* owner, const QString& group, const QString& code, std::vector<TArticleKey>& chosen)
{
    if (catRunnerSlot)
        return catRunnerSlot(group, code, chosen);
    TCatLookupForm form(owner, Session().Database("TSTOCK"), CurrentSettings, PrivateDir, TCatalogUse::Picker);
    if (!form.Opened())
        return false;
    // Placed before the dialog is shown, so it opens on the article the caller already has.
    form.Position(group, code);
    CentreOnScreen(&form);
    if (form.exec() != QDialog::Accepted)
        return false;
    chosen = form.Result();
    return true;
}

bool SearchArticleByName(QWidget* owner, std::vector<TArticleKey>& chosen)
{
    if (searchRunnerSlot)
        return searchRunnerSlot(chosen);
    QString t;
    // An empty text is accepted and lists every article that has a name.
    if (!InputQuery("Criteriu de cautare", QString::fromUtf8("Cautare articole care contin în denumire:"), t))
        return false;
    TCautareForm form(owner, Session().Database("TSTOCK"));
    // After a database error, which Open has already shown, there is nothing to choose from.
    if (!form.Open(t))
        return false;
    CentreOnScreen(&form);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Read while the form still exists, because the selected rows and the query belong to it.
    chosen = form.Result();
    return true;
}
