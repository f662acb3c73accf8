/*
 * Shows and edits the starting stock of one warehouse at a time in a grid bound to the Item table.
 * The constructor opens the model before the tables, hangs the field rules on the opened table,
 * narrows it to the chosen warehouse and then attaches the grid. Edits run through the table's
 * events, which hand the line to the model and pass a refused outcome to RefuseWith. Switching the
 * warehouse, inserting a selection and closing the window all go through PostPending first, so no
 * half-entered row is left behind. m_opened turns true at the end of the constructor and decides
 * whether closing posts lines and saves the layout.
 */
#include "editors/initial_stock_form.h"
#include "catalogs/single_window.h"

#include "frame/window_guard.h"
#include "controls/program_utils.h"
#include "catalogs/article_catalog.h"
#include "catalogs/catalog_pickers.h"
#include "catalogs/catalog_window.h"
#include "documents/entry_values.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QSqlQuery>
#include <QVBoxLayout>

// A QPointer turns null by itself when its widget is destroyed, so it can be tested before use.
QPointer<QWidget> IniStockForm;

namespace {
// Keeps an empty field apart from a stored zero: null gives an empty optional, while 0 gives an
// optional that holds 0.
std::optional<double> optField(const TField& f)
{
    if (f.IsNull()) return std::nullopt;
    return f.AsFloat();
}

// The destructor gives the cursor back, so an early return or an exception cannot leave the
// hourglass on. Qt stacks override cursors, so a nested use restores the outer one.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

// The form keeps db and settings as references, so both must outlive it. When the model refuses to
// open or a database error comes up, the constructor reports it and returns: the widget exists,
// but m_opened stays false and the two controls at the top are not connected.
TIniStockForm::TIniStockForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QString& privateDir)
    : QWidget(parent), m_db(db), m_settings(settings), m_model(db, settings), m_layoutFile(privateDir + "iniStock.cfg")
{
    setWindowTitle(IniStockMsg::Caption);
    Item.SetDatabase(&db);
    Item.TableName = "Item_in.DB";
    Item.Name = "Item";
    Catalog.SetDatabase(&db);
    Catalog.TableName = "Catalog.DB";
    Users.SetDatabase(&db);
    Users.TableName = "User.db";
    // The key fields are matched by position: Cod_grupa with Grupa and Cod_articol with Cod. Both
    // parts are needed to find the article whose Denumire is shown.
    Item.AddLookupField("Denumire", ftString, 255, &Catalog, "Cod_grupa;Cod_articol", "Grupa;Cod", "Denumire");
    Item.AddLookupField("UM", ftString, 4, &Catalog, "Cod_grupa;Cod_articol", "Grupa;Cod", "Unitate_masura");
    Item.AddLookupField("Nume_agent", ftString, 20, &Users, "Agent", "Init", "Name");
    Item.AddCalcField("Valoare", ftFloat).DisplayFormat = "#,##0.00";
    // The value is worked out from the row and not typed: a Cantitate of 3 at a Pret_achizitie_lei
    // of 2.5 gives a Valoare of 7.5.
    Item.OnCalcFields = [](TDataSet& d) {
        d.FieldByName("Valoare").SetAsFloat(d.FieldByName("Cantitate").AsFloat() * d.FieldByName("Pret_achizitie_lei").AsFloat());
    };
    DSItem.SetDataSet(&Item);

    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Selectati gestiunea:", this));
    WarehouseBox = new QComboBox(this);
    top->addWidget(WarehouseBox, 1);
    top->addWidget(new QLabel("Data:", this));
    DateEdit = new QLineEdit(this);
    DateEdit->setObjectName("Data");
    top->addWidget(DateEdit);
    root->addLayout(top);
    Grid = new TDBGridNormal(this);
    root->addWidget(Grid, 1);

    // An empty title leaves the column's own caption alone.
    struct Col {
        const char* field;
        QString title;
    };
    const std::vector<Col> cols{{"Cod_grupa", {}},
                                {"Cod_articol", {}},
                                {"Denumire", {}},
                                {"Cantitate", {}},
                                {"UM", {}},
                                {"Pret_achizitie_lei", "Pret achizitie lei"},
                                {"Pret_echiv_USD", "Pret echivalent " + settings.RefCurrency},
                                {"Cont_marfa", {}},
                                {"Valoare", {}},
                                {"Lot", {}},
                                {"Nume_agent", "Agent"}};
    for (const Col& c : cols) {
        TColumn& col = Grid->Columns().Add();
        col.FieldName = c.field;
        if (!c.title.isEmpty()) col.Title.SetCaption(c.title);
        // These four are looked up or calculated, so there is nothing in the line itself that
        // typing into them could change.
        if (QString(c.field) == "Denumire" || QString(c.field) == "UM" || QString(c.field) == "Valoare" ||
            QString(c.field) == "Nume_agent")
            col.ReadOnly = true;
    }
    // Row selection gives way to cell editing: the selected cell keeps its editor open.
    Grid->SetOptions((Grid->Options() | dgEditing | dgAlwaysShowEditor) & ~(dgRowSelect | dgAlwaysShowSelection));
    Grid->ReadOnly = false;

    WaitCursor wait;
    try {
        if (QFile::exists(m_layoutFile)) Grid->Columns().LoadFromFile(m_layoutFile);
        // Comes after the saved layout is loaded, so the setting decides about the Lot column
        // whatever the layout says.
        Grid->Columns().SetFieldVisible("Lot", settings.LotsEnabled);
        if (TOutcome o = m_model.Open(); !o) {
            MessageDlg(o.Message(), mtError, mbOK);
            return;
        }
        // The box shows code and name, but the bare code travels as the item's data: a row 1,
        // Depozit reads "1 - Depozit" and holds "1". Warehouse() and SelectWarehouse() work on
        // that data, not on the text.
        QSqlQuery q = db.Exec(R"(SELECT "Cod", "Denumire" FROM "Gest" ORDER BY "Cod")");
        while (q.next()) WarehouseBox->addItem(q.value(0).toString() + " - " + q.value(1).toString(), q.value(0).toString());
        q.finish();
        // The two lookup tables are opened before Item, whose lookup fields read from them.
        Catalog.Open();
        Users.Open();
        Item.Open();
        bindRules();  // the field rules need the open table's fields
        // Needs the filled warehouse box, because the filter compares the rows with Warehouse().
        applyRange();
        DateEdit->setText(DocEntry::DateText(m_model.HeaderDate()));
        // Attached last, when range, filter and rules are in place, so the grid does not show
        // lines of other warehouses on the way.
        Grid->SetDataSource(&DSItem);
    } catch (const EDatabaseError& e) {
        MessageDlg(IniStockMsg::AccessError(e.Message()), mtError, mbOK);
        return;
    }
    // Connected after the box is filled, since adding the first item already changes the current
    // index. When this runs, Warehouse() gives the new code, but a pending line still carries the
    // Cod_gestiune it got when it was created and is posted under that one.
    connect(WarehouseBox, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!PostPending()) return;
        Guarded([&] { applyRange(); });
    });
    // editingFinished can also fire when the field is merely left; the modified flag keeps an
    // untouched date from being written again. setText clears that flag, so showing the stored
    // date does not count as typing.
    connect(DateEdit, &QLineEdit::editingFinished, this, [this] {
        if (DateEdit->isModified()) dateEdited();
    });
    m_opened = true;
    resize(900, 480);
}

TIniStockForm::~TIniStockForm()
{
    // The QPointer would be cleared only in the base class destructor; resetting it here means
    // nobody finds the window through it while its members go.
    if (IniStockForm == this) IniStockForm = nullptr;
    // The grid is a child widget and is deleted by the base class, after the members DSItem and
    // Item are gone. It has to let go of them now.
    Grid->SetDataSource(nullptr);
}

// Gives an empty string while the box has no items.
QString TIniStockForm::Warehouse() const { return WarehouseBox->currentData().toString(); }

// A change of index raises the box's signal, so a pending line is posted and the range applied as
// if the user had chosen. A code that is not in the list changes nothing.
void TIniStockForm::SelectWarehouse(const QString& code)
{
    const int i = WarehouseBox->findData(code);
    if (i >= 0) WarehouseBox->setCurrentIndex(i);
}

void TIniStockForm::applyRange()
{
    // The initial-stock lines (Contor -1) of the selected warehouse, by line number.
    Item.SetRange({-1.0}, {-1.0});
    // Asks Warehouse() again for each row it tests, so no code is frozen in the lambda and a
    // re-read is enough to switch warehouses.
    Item.OnFilterRecord = [this](TDataSet& ds, bool& accept) {
        accept = ds.FieldByName("Cod_gestiune").AsString() == Warehouse();
    };
    // Switched off and on so that the rows are read again for the warehouse now selected.
    Item.SetFiltered(false);
    Item.SetFiltered(true);
}

// Copies the current row into the form the model checks. Quantity and prices go through optField,
// so the model can tell a value not entered from 0.
TIniStockLine TIniStockForm::lineFromFields() const
{
    TIniStockLine l;
    l.ContorSec = Item.FieldByName("Contor_secundar").AsFloat();
    l.Warehouse = Item.FieldByName("Cod_gestiune").AsString();
    l.Group = Item.FieldByName("Cod_grupa").AsString();
    l.Article = Item.FieldByName("Cod_articol").AsString();
    l.Quantity = optField(Item.FieldByName("Cantitate"));
    l.Price = optField(Item.FieldByName("Pret_achizitie_lei"));
    l.RefPrice = optField(Item.FieldByName("Pret_echiv_USD"));
    l.Account = Item.FieldByName("Cont_marfa").AsString();
    l.Lot = Item.FieldByName("Lot").AsString();
    l.Agent = Item.FieldByName("Agent").AsString();
    return l;
}

void TIniStockForm::bindRules()
{
    // These two values put a new row inside the range and the filter; without them the line would
    // not belong to the list it was typed into.
    Item.OnNewRecord = [this](TDataSet& ds) {
        ds.FieldByName("Contor").SetAsFloat(-1);
        ds.FieldByName("Cod_gestiune").SetAsString(Warehouse());
    };
    // Checks the pair of group and article whichever of the two is being typed: the one under
    // validation is read from the field passed in, the other from the row. The line l is scratch,
    // as only the outcome matters here.
    auto checkArticle = [this](TField& f) {
        TIniStockLine l;
        const QString group = f.FieldName == "Cod_grupa" ? f.AsString() : Item.FieldByName("Cod_grupa").AsString();
        const QString article = f.FieldName == "Cod_articol" ? f.AsString() : Item.FieldByName("Cod_articol").AsString();
        if (TOutcome o = m_model.SetArticle(l, group, article); !o) RefuseWith(o);
    };
    Item.FieldByName("Cod_grupa").OnValidate = checkArticle;
    Item.FieldByName("Cod_articol").OnValidate = checkArticle;
    // Proposes the article's goods account after a change of group or article. When the pair is
    // refused or the catalog gives no account, the one already in the row stays.
    auto takeAccount = [this](TField&) {
        TIniStockLine l;
        if (m_model.SetArticle(l, Item.FieldByName("Cod_grupa").AsString(), Item.FieldByName("Cod_articol").AsString()) &&
            !l.Account.isEmpty())
            Item.FieldByName("Cont_marfa").SetAsString(l.Account);
    };
    Item.FieldByName("Cod_grupa").OnChange = takeAccount;
    Item.FieldByName("Cod_articol").OnChange = takeAccount;
    // The scratch line starts with the row's present reference price, so SetPrice can keep or
    // replace it. What it leaves is written back, and no value clears the field. Pret_echiv_USD
    // has no such handler, so the two prices do not chase each other.
    Item.FieldByName("Pret_achizitie_lei").OnChange = [this](TField& f) {
        TIniStockLine l;
        l.RefPrice = optField(Item.FieldByName("Pret_echiv_USD"));
        m_model.SetPrice(l, optField(f));
        TField& ref = Item.FieldByName("Pret_echiv_USD");
        if (l.RefPrice) ref.SetAsFloat(*l.RefPrice);
        else ref.Clear();
    };
    // Checks, numbering and the stock effect join the post's transaction: the line and its
    // stock commit together. The stock is computed from the stored line, so an edit that
    // was cancelled or a warehouse changed in the list moves nothing it should not.
    // The status line tells what happened once it happened: " OK." when the line and its
    // stock are written, the column's hint again when the post was refused or failed.
    Item.BeforePost = [this](TDataSet& ds) {
        TIniStockLine line = lineFromFields();
        // An edited line is known by the number it had before the edit; 0 stands for a line not
        // stored yet.
        const double stored = ds.State() == dsEdit ? ds.FieldByName("Contor_secundar").OldValue().toDouble() : 0;
        WaitCursor wait;
        PostStatusText(IniStockMsg::Updating);
        if (TOutcome o = m_model.PrepareLinePost(line, stored); !o) {
            // Put back before RefuseWith, so the status line does not go on saying that the stock
            // is being updated.
            showHint();
            RefuseWith(o);
        }
        // The number comes back in line.ContorSec and is written into a new row only; an edited
        // line keeps its own.
        if (ds.State() == dsInsert) ds.FieldByName("Contor_secundar").SetAsFloat(line.ContorSec);
    };
    Item.AfterPost = [](TDataSet&) { PostStatusText(IniStockMsg::Done); };
    Item.OnPostError = [this](TDataSet&, EDatabaseError&, TDataAction&) { showHint(); };
    // Runs before the row is gone, because the model is given the line's number to find what to
    // return.
    Item.BeforeDelete = [this](TDataSet& ds) {
        if (TOutcome o = m_model.GiveBackStock(ds.FieldByName("Contor_secundar").AsFloat()); !o) RefuseWith(o);
    };
    Grid->OnLookupKey = [this](TDBGridNormal&) { LookupArticle(); };
    Grid->OnColEnter = [this](TNormalCustomDBGrid&) { showHint(); };
}

// An empty text passes the check and goes to the model as it is; a text such as "abc" is refused,
// and the focus returns to the field with the text selected.
void TIniStockForm::dateEdited()
{
    const QString text = DateEdit->text().trimmed();
    const QDate d = DocEntry::TextDate(text);
    if (!text.isEmpty() && !d.isValid()) {
        MessageDlg(QString(DbMsg::NotADate).arg(text, "Data"), mtWarning, mbOK);
        DateEdit->setFocus();
        DateEdit->selectAll();
        return;  // stays modified: leaving it again checks it again
    }
    // Cleared before the model is asked, so that a message box, which takes the focus away, does
    // not start the same check again.
    DateEdit->setModified(false);
    Guarded([&] {
        if (TOutcome o = m_model.SetHeaderDate(d); !o) MessageDlg(o.Message(), mtWarning, mbOK);
        // Reads the date back from the model, so after a refusal the field shows the stored date
        // and not the typed one.
        DateEdit->setText(DocEntry::DateText(m_model.HeaderDate()));
    });
}

void TIniStockForm::showHint()
{
    // No selected column gives a null field, which ends in the neutral "..." text.
    const TField* f = Grid->SelectedField();
    const QString field = f ? f->FieldName : QString();
    const QString name = Item.Active() ? Item.FieldByName("Denumire").AsString() : QString();
    if (field == "Cod_grupa" || field == "Cod_articol")
        PostStatusText(IniStockMsg::PickHint);
    else if (field == "Cantitate")
        PostStatusText(IniStockMsg::QuantityHint(name));
    else if (field == "Pret_achizitie_lei")
        PostStatusText(IniStockMsg::PriceHint(name));
    else
        PostStatusText("...");
}

// One chosen article goes into the current line, several become new lines through InsertArticles.
// Cancelling the picker leaves the row untouched.
void TIniStockForm::LookupArticle()
{
    const TField* f = Grid->SelectedField();
    if (!f || (f->FieldName != "Cod_grupa" && f->FieldName != "Cod_articol")) return;
    std::vector<TArticleKey> chosen;
    if (!CatLookupSelect(this, Item.FieldByName("Cod_grupa").AsString(), Item.FieldByName("Cod_articol").AsString(), chosen) ||
        chosen.empty())
        return;
    if (chosen.size() == 1) {
        Guarded([&] {
            // A row already being edited or inserted is used as it stands. Otherwise an empty
            // table gets a new row, and in a filled one the current line is edited, so its article
            // is replaced.
            if (Item.State() != dsEdit && Item.State() != dsInsert) {
                if (Item.IsEmpty()) Item.Append();
                else Item.Edit();
            }
            Item.FieldByName("Cod_grupa").SetAsString(chosen.front().Group);
            Item.FieldByName("Cod_articol").SetAsString(chosen.front().Code);
            Grid->SetSelectedField(Item.FindField("Cantitate"));
        });
        return;
    }
    std::vector<std::pair<QString, QString>> articles;
    for (const TArticleKey& k : chosen) articles.emplace_back(k.Group, k.Code);
    InsertArticles(articles);
}

// The model writes the lines past the grid's table, so the table is refreshed before the first of
// them can be located. A result of 0 or less means there is no line to go to.
void TIniStockForm::InsertArticles(const std::vector<std::pair<QString, QString>>& articles)
{
    // The pending line is finished first: an empty new line is dropped, anything else posted.
    if (Item.State() == dsInsert && Item.FieldByName("Cod_articol").AsString().isEmpty() &&
        Item.FieldByName("Cod_grupa").AsString().isEmpty())
        Item.Cancel();
    if (!PostPending()) return;
    PostStatusText(IniStockMsg::InsertingSelection);
    Guarded([&] {
        WaitCursor wait;
        const double first = m_model.InsertSelection(Warehouse(), articles);
        RefreshDataSet(Item);
        if (first > 0) Item.Locate("Contor;Contor_secundar", {-1.0, first});
    });
    PostStatusText("");
}

bool TIniStockForm::PostPending()
{
    // The empty row the grid adds below the last line, never typed into, is dropped, not
    // posted: it would be refused as incomplete and keep the window from closing.
    if (Item.Active() && Item.State() == dsInsert) {
        // Moves the text of the open cell editor into its field first; otherwise Modified() would
        // miss what is still being typed, and the row would be dropped as untouched.
        if (!Grid->UpdateEditorText()) return false;
        if (!Item.Modified()) Guarded([&] { Item.Cancel(); });
    }
    return PostPendingEdit(Item, *Grid);
}

void TIniStockForm::closeEvent(QCloseEvent* event)
{
    // A refused post keeps the window open with the line in it. A form that did not open fully has
    // nothing to post and can be closed.
    if (m_opened && !PostPending()) {
        event->ignore();
        return;
    }
    // An error while closing the tables is reported, but the window still closes.
    try {
        Item.Close();
        Catalog.Close();
        Users.Close();
    } catch (const EDatabaseError& e) {
        MessageDlg(e.Message(), mtError, mbOK);
    }
    // A form that stopped early may not have loaded its layout, and saving would then overwrite
    // the user's file with the default columns.
    if (m_opened) {
        try {
            Grid->Columns().SaveToFile(m_layoutFile);
        } catch (const std::exception&) {
            // a layout that cannot be saved is not worth keeping the window open for
        }
    }
    QWidget::closeEvent(event);
}

void ShowIniStockForm(QWidget* owner)
{
    ShowSingleWindow(IniStockForm, OpenedForm([owner] {
        return new TIniStockForm(owner, Session().Database("TSTOCK"), CurrentSettings, PrivateDir);
    }));
}
