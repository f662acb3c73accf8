/*
 * Shows a warehouse list beside a grid of that warehouse's stock, either as a browser inside the
 * main window or as a modal picker that hands the chosen row back to its caller. Moving through
 * Gest changes the warehouse of Stock; the sort, search and all-articles controls act on Stock
 * too, and the grid follows it. In the picker, the edit button swaps the grid from Stock to the
 * temporary table Added, and releasing it writes the rows and swaps back. m_editing marks that
 * phase and makes the timer, search and warehouse handlers stand aside. m_lastFound holds the
 * place of the price search and is dropped when the warehouse, order or view changes.
 */
#include "stock/stock_browser_form.h"

#include "controls/db_grid.h"
#include "catalogs/article_catalog.h"
#include "catalogs/catalog_pickers.h"
#include "frame/app_exception.h"
#include "frame/defaults.h"
#include "frame/main_form.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_errors.h"
#include "platform/db/temp_table.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// Errors stop at the event that raised them.
template <class F>
void guarded(F&& f)
{
    try {
        f();
    } catch (...) {
        // Qt does not support exceptions leaving a slot, so the one in flight is reported here and
        // the event loop goes on.
        AppException(std::current_exception());
    }
}

// A QPointer turns null by itself when the form is destroyed, so it cannot be left pointing at a
// closed browser.
QPointer<QWidget> g_stockForm;  // the browser, while it is open

// Checked before a hand-added row is posted. Cod_gestiune, Lot, Agent and Cod_bare are not in the
// list, so they may stay empty. An article without a sale price in the catalog leaves Pret_vinzare
// null, and its row is refused.
const QStringList kAddedRequired = {"Cod_grupa", "Cod_articol", "Denumire", "Pret_achizitie", "Cantitate", "Unitate_masura",
                                    "Pret_vinzare", "Moneda"};
}  // namespace

// The order matters: the widgets exist before the data is opened, Stock gets its sort, settings
// and warehouse before Open, and the event handlers come last, so that filling the form does not
// set them off.
TStockForm::TStockForm(QWidget* owner, TUse use, const QString& startWarehouse, const QString& layoutDir)
    : QDialog(owner), m_use(use), m_layoutDir(layoutDir.isEmpty() ? PrivateDir : layoutDir)
{
    setObjectName("StockForm");
    setWindowTitle(use == TUse::Picker ? StockPickerCaption : StockFormCaption);
    // A QDialog is a top-level window by default; plain widget flags let the browser sit inside
    // the main window.
    if (use == TUse::Browser) setWindowFlags(Qt::Widget);

    // The unique_ptr members own the data sets; Gest, Stock and Added are plain pointers to the
    // same objects and must not be deleted.
    m_gest = std::make_unique<TTable>();
    Gest = m_gest.get();
    Gest->Name = "Gest";
    Gest->TableName = "Gest";
    Gest->ReadOnly = true;
    m_stock = std::make_unique<TStockDataSet>();
    Stock = m_stock.get();
    Stock->Name = "StockQuery1";
    m_added = std::make_unique<TTempTable>();
    Added = m_added.get();
    Added->Name = "Added";
    Added->DatabaseName = "BNV_PRIV";
    Added->TableName = "ANSWSTOCADD";
    Added->FieldDefs = ParseFieldDefs(
        "Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Denumire A255, Pret_achizitie N, Cantitate N, Unitate_masura A4, "
        "Pret_vinzare N, Moneda A3, Lot A30, Agent A3, Cod_bare A60");
    m_gestSource = std::make_unique<TDataSource>(Gest);
    m_stockSource = std::make_unique<TDataSource>(Stock);
    m_addedSource = std::make_unique<TDataSource>(Added);

    // ---- components
    GestGrid = new TDBGridNormal(this);
    GestGrid->setObjectName("GestGrid");
    GestGrid->SetOptions((GestGrid->Options() & ~(dgEditing | dgIndicator)) | dgRowSelect | dgAlwaysShowSelection);
    GestGrid->ReadOnly = true;
    GestGrid->setMaximumWidth(220);
    SortCombo = new QComboBox(this);
    SortCombo->setObjectName("SortCombo");
    // The captions are added in index order, so a combo index is the TStockSort value itself: it
    // goes unchanged to SelectSort and, in SaveState, to the registry.
    for (int i = 0; i < StockSortCount; ++i) SortCombo->addItem(StockSortCaption(i));
    auto* sortLabel = new QLabel("Sorteaza &dupa:", this);
    sortLabel->setBuddy(SortCombo);
    ViewCombo = new QComboBox(this);
    ViewCombo->addItems({"Stocuri defalcate pe preturi de achizitie", "Stocuri cumulate pe cod articol"});
    auto* viewLabel = new QLabel("&Prezinta:", this);
    viewLabel->setBuddy(ViewCombo);
    // The view combo and its label stay hidden, so the view changes only through a call to
    // SelectView, which keeps the combo's index in step.
    ViewCombo->setVisible(false);
    viewLabel->setVisible(false);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName("SearchEdit");
    auto* searchLabel = new QLabel("&Cauta denumire:", this);
    searchLabel->setBuddy(SearchEdit);
    FindPriceBtn = new QPushButton("Cauta pret...", this);
    RepeatBtn = new QPushButton("Repeta", this);
    AllCB = new QCheckBox("Toate inregistrarile din grupa :", this);
    AllCB->setObjectName("AllCB");
    Grid = new TDBGridNormal(this);
    Grid->setObjectName("Grid");
    Grid->SetOptions((Grid->Options() & ~dgEditing) | dgRowSelect | dgAlwaysShowSelection);
    Grid->ReadOnly = true;
    Grid->setToolTip(use == TUse::Picker ? StockPickerHint : QString());
    OKBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Renunta", this);
    EditBtn = new QPushButton("&Editeaza", this);
    EditBtn->setCheckable(true);
    HintLabel = new QLabel(this);
    OKBtn->setVisible(use == TUse::Picker);
    CancelBtn->setVisible(use == TUse::Picker);
    EditBtn->setVisible(use == TUse::Picker);
    OKBtn->setAutoDefault(false);
    // Enter takes the row wherever the keyboard is in the picker (the grid answers it too).
    OKBtn->setDefault(use == TUse::Picker);
    // Push buttons in a QDialog are auto-default: with the focus on one, Enter would press it.
    // Turning that off leaves Enter to OK.
    CancelBtn->setAutoDefault(false);
    EditBtn->setAutoDefault(false);
    FindPriceBtn->setAutoDefault(false);
    RepeatBtn->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(sortLabel);
    top->addWidget(SortCombo);
    top->addWidget(viewLabel);
    top->addWidget(ViewCombo);
    top->addWidget(searchLabel);
    top->addWidget(SearchEdit, 1);
    top->addWidget(FindPriceBtn);
    top->addWidget(RepeatBtn);
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(GestGrid, 1);
    left->addWidget(AllCB);
    middle->addLayout(left);
    middle->addWidget(Grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(HintLabel, 1);
    bottom->addWidget(EditBtn);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(900, 520);

    // ---- data
    const int sort = ReadStockSortBy();
    // Set while Stock is still closed: on an open data set each of these changes would read the
    // first page again.
    Stock->SetSort(sort);
    Stock->SetSettings(CurrentSettings);
    Gest->Open();
    if (!startWarehouse.isEmpty()) Gest->Locate("Cod", {startWarehouse});
    // Comes before the first read, because each sort order relies on its index to read a page and
    // not the whole table.
    EnsureStockBrowseIndexes(Stock->Database());
    Stock->SetWarehouse(currentWarehouse());
    Stock->Open();
    setupStockFields();
    GestGrid->SetDataSource(m_gestSource.get());
    if (TField* f = Gest->FindField("Cod")) f->DisplayLabel = "Cod";
    Grid->SetDataSource(m_stockSource.get());
    loadLayout();
    {
        const bool blocked = SortCombo->blockSignals(true);
        SortCombo->setCurrentIndex(sort);
        SortCombo->blockSignals(blocked);
    }
    // Hooked only after Locate and the first Open, so going to the starting warehouse does not
    // read the stock a second time through warehouseChanged.
    Gest->AfterScroll = [this](TDataSet&) { warehouseChanged(); };

    // ---- wiring
    connect(SortCombo, &QComboBox::currentIndexChanged, this, [this](int i) { guarded([&] { SelectSort(i); }); });
    connect(ViewCombo, &QComboBox::currentIndexChanged, this,
            [this](int i) { guarded([&] { SelectView(i == 1 ? TStockView::PerArticle : TStockView::PerPrice); }); });
    connect(SearchEdit, &QLineEdit::textChanged, this, [this](const QString& t) { guarded([&] { SearchTextChanged(t); }); });
    connect(FindPriceBtn, &QPushButton::clicked, this, [this] { guarded([&] { FindPriceClick(); }); });
    connect(RepeatBtn, &QPushButton::clicked, this, [this] { guarded([&] { RepeatClick(); }); });
    connect(AllCB, &QCheckBox::toggled, this, [this](bool on) { guarded([&] { SetAllArticles(on); }); });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // With no row to take, as in an empty warehouse, the dialog stays open.
        if (CurrentPick()) accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(EditBtn, &QPushButton::toggled, this, [this](bool on) {
        guarded([&] {
            // SetEditing also moves the button when called from code; a toggle that already agrees
            // with m_editing has nothing left to do.
            if (on == m_editing) return;
            if (!SetEditing(on)) {
                // The change was refused because the pending row is not complete: the button
                // returns to the state of m_editing, with signals blocked so this handler is not
                // entered again.
                const bool blocked = EditBtn->blockSignals(true);
                EditBtn->setChecked(m_editing);
                EditBtn->blockSignals(blocked);
            }
        });
    });
    auto* ctrlZ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    // A shortcut works apart from its button, so the enabled state is tested here; both price
    // buttons are disabled in the per-article view.
    connect(ctrlZ, &QShortcut::activated, this, [this] { guarded([&] { if (FindPriceBtn->isEnabled()) FindPriceClick(); }); });
    auto* altZ = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Z), this);
    connect(altZ, &QShortcut::activated, this, [this] { guarded([&] { if (RepeatBtn->isEnabled()) RepeatClick(); }); });
    Grid->OnDblClick = [this](TNormalCustomDBGrid&) {
        if (m_use == TUse::Picker && !m_editing && CurrentPick()) accept();
    };
    Grid->OnKeyDown = [this](TNormalCustomDBGrid&, int& key, Qt::KeyboardModifiers mods) {
        // Plain Enter picks only outside editing, where it belongs to the cell being typed.
        // Ctrl+Enter is let through for the catalog lookup.
        if (m_use == TUse::Picker && !m_editing && (key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & Qt::ControlModifier)) {
            key = 0;
            if (CurrentPick()) accept();
        }
    };
    // Enter on the warehouses takes the current row too, as everywhere in the picker.
    GestGrid->OnKeyDown = [this](TNormalCustomDBGrid&, int& key, Qt::KeyboardModifiers mods) {
        if (m_use == TUse::Picker && !m_editing && (key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & Qt::ControlModifier)) {
            key = 0;
            if (CurrentPick()) accept();
        }
    };
    Grid->OnColEnter = [this](TNormalCustomDBGrid&) { updateHint(); };
    // Ctrl+Enter on the group or code of a row being added: the article from the catalog
    Grid->OnLookupKey = [this](TDBGridNormal&) { guarded([&] { CatalogLookup(); }); };
    if (use == TUse::Picker) {
        // Centres the picker by taking half its size from the middle of the screen: on a free area
        // of 1920 x 1080 at the origin, a 900 x 520 form goes to (959 - 449, 539 - 259) = (510,
        // 280). Without a primary screen the rectangle is invalid and the form is not moved.
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
        if (screen.isValid()) move(screen.center() - rect().center());
    }
}

TStockForm::~TStockForm()
{
    // The scroll handler goes first, so closing Gest cannot call back into a half-destroyed form.
    // The grids must let go of their sources here: as child widgets they are deleted by the
    // QWidget destructor, after the members that own the sources and data sets are gone.
    Gest->AfterScroll = nullptr;
    Grid->SetDataSource(nullptr);
    GestGrid->SetDataSource(nullptr);
    if (Added->Active()) Added->Close();
    Stock->Close();
    Gest->Close();
}

QString TStockForm::currentWarehouse() const
{
    // An empty code stands for no warehouse, when the list is closed or has no rows.
    return Gest->Active() && !Gest->IsEmpty() ? Gest->FieldByName("Cod").AsString() : QString();
}

// One list serves both views: a name the current view lacks is passed over, so Cantitate is set up
// in one and Total_Cantitate in the other. The fields belong to the open view, so this runs after
// Open and again after each SetView.
void TStockForm::setupStockFields()
{
    auto set = [&](const char* name, const QString& label, bool visible, const QString& format = {}) {
        if (TField* f = Stock->FindField(name)) {
            f->DisplayLabel = label;
            f->Visible = visible;
            if (!format.isEmpty()) f->DisplayFormat = format;
        }
    };
    // With prices taken from a mark-up, Pret_vinzare holds the mark-up and not a price, hence the
    // other label and format.
    const bool markup = CurrentSettings.SalePriceFromMarkup;
    const bool lots = CurrentSettings.LotsEnabled;
    set("Cod_gestiune", "Gestiune", false);
    set("Cod_grupa", "Grupa", true);
    set("Cod_articol", "Cod articol", true);
    set("Denumire", "Denumire", true);
    set("Pret_achizitie", "PretA", true, "#,##0.00");
    set("Cantitate", "Cantitate", true);
    set("Total_Cantitate", "Cantitate", true);
    set("Unitate_masura", "U.M.", true);
    set("Pret_vinzare", markup ? "Adaos comercial" : "PretV", false, markup ? "0.00%" : "#,##0.00");
    set("VVal", Stock->View() == TStockView::PerPrice ? "Valoare" : "Valoare vînzare", true, "#,##0.00");
    set("Moneda", "Moneda", false);
    set("Lot", "Lot", lots);
    set("Agent", "Agent", false);
    set("Nume_agent", "Agent", lots);
    set("Cod_bare", "Cod bare", false);
    if (TField* f = Stock->FindField("Denumire")) f->DisplayWidth = 40;
    // Only columns still at their defaults are rebuilt to take up the new labels and visibility; a
    // customised set is left alone.
    if (Grid && Grid->Columns().IsDefault()) Grid->Columns().RebuildDefault();
}

// Unlike the stock list, sale price and currency are shown, as the user should see what the
// catalog filled in. Lot and agent stay hidden because added positions are written with both
// blank.
void TStockForm::setupAddedFields()
{
    auto set = [&](const char* name, const QString& label, bool visible, const QString& format = {}) {
        if (TField* f = Added->FindField(name)) {
            f->DisplayLabel = label;
            f->Visible = visible;
            if (!format.isEmpty()) f->DisplayFormat = format;
        }
    };
    set("Cod_gestiune", "Gestiune", false);
    set("Cod_grupa", "Grupa", true);
    set("Cod_articol", "Cod articol", true);
    set("Denumire", "Denumire", true);
    set("Pret_achizitie", "PretA", true, "#,##0.00");
    set("Cantitate", "Cantitate", true);
    set("Unitate_masura", "U.M.", true);
    set("Pret_vinzare", "PretV", true, "#,##0.00");
    set("Moneda", "Moneda", true);
    set("Lot", "Lot", false);
    set("Agent", "Agent", false);
    set("Cod_bare", "Cod bare", false);
}

QString TStockForm::layoutFile() const
{
    // Each view has its own file, and the name depends on the view Stock has at the moment of the
    // call. A layout must therefore be saved before SetView and loaded after it.
    return m_layoutDir + (Stock->View() == TStockView::PerPrice ? StockPriceLayout : StockArticleLayout);
}

// Works on the columns the grid has now, so the stock source must be attached first. Without a
// saved file the designed columns stay, but the lot and agent rules below still apply.
void TStockForm::loadLayout()
{
    const QString file = layoutFile();
    if (QFile::exists(file)) {
        try {
            Grid->Columns().LoadFromFile(file);
        } catch (...) {
            // a damaged or foreign layout file leaves the designed columns
        }
    }
    // The settings decide what a saved layout shows: lot and agent name only with lots on
    // (a layout saved with lots off has no column for them), the agent code never.
    const bool lots = CurrentSettings.LotsEnabled;
    Grid->Columns().SetFieldVisible("Lot", lots);
    Grid->Columns().SetFieldVisible("Nume_agent", lots);
    Grid->Columns().SetFieldVisible("Agent", false);
}

void TStockForm::saveLayout()
{
    if (m_layoutDir.isEmpty()) return;
    try {
        Grid->Columns().SaveToFile(layoutFile());
    } catch (...) {
        // the private folder is not writable: the layout is not kept
    }
}

void TStockForm::SaveState()
{
    // While rows are being added the grid shows the columns of Added, and saving them would
    // overwrite the stock layout. SetEditing saved that layout before it switched the grid.
    if (!m_editing) saveLayout();
    WriteStockSortBy(SortCombo->currentIndex());
}

void TStockForm::closeEvent(QCloseEvent* event)
{
    // Closing a visible QDialog goes on to reject() and so to done(). m_saved, shared by both,
    // lets the state be saved once; it is set before the attempt, so a failing save is reported
    // once too.
    if (!m_saved) {
        m_saved = true;
        guarded([&] { SaveState(); });
    }
    QDialog::closeEvent(event);
}

void TStockForm::done(int result)
{
    // Cancelling is still allowed while rows are being added, and it discards them: only
    // SetEditing(false) writes them to the stock.
    if (m_editing && result == QDialog::Accepted) return;  // OK is hidden while adding rows
    if (!m_saved) {
        m_saved = true;
        guarded([&] { SaveState(); });
    }
    QDialog::done(result);
}

void TStockForm::keyPressEvent(QKeyEvent* event)
{
    // The browser is a child window: Escape does not hide it inside its frame.
    if (m_use == TUse::Browser && event->key() == Qt::Key_Escape) {
        // Accepting the event also keeps Escape from travelling on to the parent window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TStockForm::RefreshTimerTick()
{
    // Rows being added by hand wait for the user; the stock shown follows the documents
    // posted meanwhile, here and on other workstations.
    if (m_editing || !Stock->Active()) return;
    guarded([&] { Stock->Refresh(); });
}

void TStockForm::warehouseChanged()
{
    if (m_editing) return;
    // The remembered key belongs to the rows of the previous warehouse; without it, Repeta starts
    // from the first row of the new one.
    m_lastFound.reset();
    Stock->SetWarehouse(currentWarehouse());
    // SetWarehouse goes back to the first page, so the text still in the search box is applied
    // again.
    if (!SearchEdit->text().isEmpty()) Stock->SearchText(SearchEdit->text());
}

void TStockForm::StartAt(const QString& group, const QString& article, double price)
{
    // Without an article the form stays on the first row. A price of -1 matches any price, and
    // when nothing matches the current row does not move.
    if (article.isEmpty()) return;
    Stock->GotoArticle(group, article, price);
}

void TStockForm::SelectSort(int sort)
{
    // Also stops the -1 that a combo box reports when nothing is selected.
    if (sort < 0 || sort >= StockSortCount) return;
    if (SortCombo->currentIndex() != sort) {
        const bool blocked = SortCombo->blockSignals(true);
        SortCombo->setCurrentIndex(sort);
        SortCombo->blockSignals(blocked);
    }
    // A key holds the values of the columns of one order, so it cannot mark a place in another.
    m_lastFound.reset();
    Stock->SetSort(sort);
    // The same text now meets another column: "12" is compared as text by name, but as the number
    // 12 by price.
    if (!SearchEdit->text().isEmpty()) Stock->SearchText(SearchEdit->text());
}

// The steps depend on their order: the old layout is saved while layoutFile still names its file,
// the grid is detached while the fields are replaced, and the new layout is loaded once the new
// columns are attached.
void TStockForm::SelectView(TStockView view)
{
    if (view == Stock->View()) return;
    saveLayout();
    Grid->SetDataSource(nullptr);
    m_lastFound.reset();
    Stock->SetView(view);
    setupStockFields();
    Grid->Columns().RestoreDefaults();
    Grid->SetDataSource(m_stockSource.get());
    loadLayout();
    const bool perPrice = view == TStockView::PerPrice;
    // The per-article view has no purchase price to search for.
    FindPriceBtn->setEnabled(perPrice);
    RepeatBtn->setEnabled(perPrice);
    const int index = perPrice ? 0 : 1;
    if (ViewCombo->currentIndex() != index) {
        const bool blocked = ViewCombo->blockSignals(true);
        ViewCombo->setCurrentIndex(index);
        ViewCombo->blockSignals(blocked);
    }
}

void TStockForm::SearchTextChanged(const QString& text)
{
    if (m_editing || !Stock->Active()) return;
    // Goes to the first row not less than the text: by name, with "alfa" and "beta" in the list,
    // "b" lands on "beta", and "z" on the last row. Cleared text is searched as well; the price
    // sort reads it as 0.
    Stock->SearchText(text);
}

void TStockForm::FindPriceClick()
{
    QString text;
    // Cancelling keeps the earlier price and place, so Repeta still continues the earlier search.
    if (!InputQuery("Cauta...", "Pret de achizitie:", text)) return;
    FindPrice(text);
}

void TStockForm::FindPrice(const QString& text)
{
    double v = 0;
    if (!TryStrToFloat(text, v)) {
        MessageDlg("<" + text + "> nu este o valoare corecta!", mtWarning, mbOK);
        return;
    }
    m_searchPrice = v;
    // A new price is searched from the first row: with no key, RepeatClick has nothing to start
    // after.
    m_lastFound.reset();
    RepeatClick();
}

void TStockForm::RepeatClick()
{
    // m_searchPrice is empty until a first price has been entered, so Repeta does nothing before
    // that.
    if (m_editing || !m_searchPrice || Stock->View() != TStockView::PerPrice) return;
    // The search goes on from the last hit, not from the row the user has moved to. With purchase
    // prices 5, 7, 5 and a search for 5, the first call stops on row 1 and the second on row 3;
    // the third beeps and stays there, as does each later one until the place is reset.
    if (Stock->FindPrice(*m_searchPrice, m_lastFound)) {
        m_lastFound = Stock->CurrentKey();
    } else {
        Beep();
    }
}

// Called by the check box and from code; in the second case the box is set with its signals
// blocked, so toggled does not bring control back here. The row set changes, so the price search
// starts over.
void TStockForm::SetAllArticles(bool on)
{
    if (AllCB->isChecked() != on) {
        const bool blocked = AllCB->blockSignals(true);
        AllCB->setChecked(on);
        AllCB->blockSignals(blocked);
    }
    m_lastFound.reset();
    Stock->SetWarehouse(currentWarehouse());
    Stock->SetAllArticles(on);
    if (!SearchEdit->text().isEmpty()) Stock->SearchText(SearchEdit->text());
}

std::optional<TStockPick> TStockForm::CurrentPick() const
{
    // Rows of the per-article view add up several purchase prices, so they do not name one stock
    // position and cannot be picked.
    if (!Stock->Active() || Stock->IsEmpty() || Stock->View() != TStockView::PerPrice) return std::nullopt;
    TStockPick p;
    // In all-articles mode a row may belong to another warehouse or to none. With "01" selected, a
    // row stocked in "02" gives "02"; an article without stock gives "01" and, having no purchase
    // price, the value of Pret_vinzare.
    const bool stocked = !Stock->FieldByName("Cod_gestiune").IsNull();
    p.Warehouse = stocked ? Stock->FieldByName("Cod_gestiune").AsString() : currentWarehouse();
    p.Group = Stock->FieldByName("Cod_grupa").AsString();
    p.Article = Stock->FieldByName("Cod_articol").AsString();
    p.Lot = Stock->FieldByName("Lot").AsString();
    p.Agent = Stock->FieldByName("Agent").AsString();
    p.Quantity = Stock->FieldByName("Cantitate").AsFloat();
    p.Price = stocked ? Stock->FieldByName("Pret_achizitie").AsFloat() : Stock->FieldByName("Pret_vinzare").AsFloat();
    return p;
}

// ---- rows added by hand

void TStockForm::addedArticleChanged()
{
    const QString group = Added->FieldByName("Cod_grupa").AsString();
    const QString code = Added->FieldByName("Cod_articol").AsString();
    // A group alone does not name an article; the lookup waits for the code.
    if (code.isEmpty()) return;
    const std::optional<TArticle> a = ReadArticle(Stock->Database(), TArticleKey{group, code});
    if (!a) {
        MessageDlg("Articolul <" + group + "." + code + "> nu exista în catalog! " +
                       "Apasati CTRL-ENTER pentru a introduce articolul în catalog!",
                   mtWarning, mbOK);
        return;
    }
    Added->FieldByName("Denumire").SetAsString(a->Denumire);
    Added->FieldByName("Unitate_masura").SetAsString(a->Unitate_masura);
    // Cleared when the catalog has no sale price, so that the price of an article entered earlier
    // in the same row does not remain.
    if (a->Pret_vinzare) Added->FieldByName("Pret_vinzare").SetAsFloat(*a->Pret_vinzare);
    else Added->FieldByName("Pret_vinzare").Clear();
    Added->FieldByName("Moneda").SetAsString(a->Moneda);
}

void TStockForm::CatalogLookup()
{
    // Posted rows are fixed, so the lookup fills only the row being inserted.
    if (!m_editing || Added->State() != dsInsert) return;
    TField* f = Grid->SelectedField();
    if (!f || (f->FieldName != "Cod_grupa" && f->FieldName != "Cod_articol")) return;
    std::vector<TArticleKey> chosen;
    if (!CatLookupSelect(this, Added->FieldByName("Cod_grupa").AsString(), Added->FieldByName("Cod_articol").AsString(), chosen) ||
        chosen.empty())
        return;
    // The group goes in before the code, because the change of code reads the article by both and
    // then fills in name, unit, sale price and currency. Only the first chosen article is used.
    Added->FieldByName("Cod_grupa").SetAsString(chosen.front().Group);
    Added->FieldByName("Cod_articol").SetAsString(chosen.front().Code);
}

void TStockForm::updateHint()
{
    if (!m_editing) {
        HintLabel->clear();
        return;
    }
    TField* f = Grid->SelectedField();
    // These are the two columns CatalogLookup accepts; the two tests must change together.
    const bool codeColumn = f && (f->FieldName == "Cod_grupa" || f->FieldName == "Cod_articol");
    HintLabel->setText(codeColumn ? StockCatalogHint : "...");
}

// Returns false only when the pending row cannot be finished; editing then goes on and nothing is
// written. In the browser, or when the state is already the one asked for, it does nothing and
// returns true.
bool TStockForm::SetEditing(bool on)
{
    if (m_use != TUse::Picker || on == m_editing) return true;
    if (on) {
        // Must come before the grid is switched to Added, since the layout is taken from the
        // columns on show.
        saveLayout();
        if (!Added->Active()) {
            Added->Open();
            setupAddedFields();
            // The handlers are attached after Open, when the fields can be looked up by name.
            Added->FieldByName("Cod_articol").OnChange = [this](TField&) { addedArticleChanged(); };
            Added->FieldByName("Cod_grupa").OnChange = [this](TField&) {
                if (!Added->FieldByName("Cod_articol").AsString().isEmpty()) addedArticleChanged();
            };
            Added->OnNewRecord = [this](TDataSet& d) {
                // The quantity column is read-only below, so a hand-added position is written with
                // quantity 0. The value also satisfies the required-field check.
                d.FieldByName("Cantitate").SetAsFloat(0);
                d.FieldByName("Cod_gestiune").SetAsString(currentWarehouse());
            };
            // rows already added stay as they are; only the one being inserted can go
            Added->BeforeEdit = [](TDataSet&) { Abort(); };
            Added->BeforeDelete = [](TDataSet&) { Abort(); };
            Added->BeforePost = [](TDataSet& d) {
                for (const QString& name : kAddedRequired)
                    if (d.FieldByName(name).IsNull() || d.FieldByName(name).AsString().isEmpty()) Abort();
            };
        }
        // Set before the grid changes over, so a timer tick, a search or a change of warehouse no
        // longer touches Stock.
        m_editing = true;
        Grid->SetDataSource(m_addedSource.get());
        Grid->Columns().RestoreDefaults();
        // These values come from the catalog or from OnNewRecord, which leaves group, code and
        // purchase price for the user to type.
        for (const char* name : {"Cantitate", "Denumire", "Unitate_masura", "Pret_vinzare", "Moneda"}) {
            const int i = Grid->Columns().IndexOfField(name);
            if (i >= 0) Grid->Columns()[i].ReadOnly = true;
        }
        Grid->ReadOnly = false;
        Grid->SetOptions((Grid->Options() | dgEditing) & ~dgRowSelect);
        OKBtn->setVisible(false);
        Added->Append();
        Grid->setFocus();
        updateHint();
        if (!EditBtn->isChecked()) {
            const bool blocked = EditBtn->blockSignals(true);
            EditBtn->setChecked(true);
            EditBtn->blockSignals(blocked);
        }
        return true;
    }
    // Releasing the button: the pending row must be complete.
    if (Added->State() == dsInsert || Added->State() == dsEdit) {
        // Either step may refuse the row. Returning here leaves m_editing set and Added open, so
        // the user can complete it.
        if (!Grid->CheckBrowse()) return false;
        if (Added->State() == dsInsert && !Added->Post()) return false;
    }
    std::vector<TNewStockRow> rows;
    for (Added->First(); !Added->Eof(); Added->Next())
        rows.push_back(TNewStockRow{Added->FieldByName("Cod_gestiune").AsString(), Added->FieldByName("Cod_grupa").AsString(),
                                    Added->FieldByName("Cod_articol").AsString(), Added->FieldByName("Pret_achizitie").AsFloat(),
                                    Added->FieldByName("Cantitate").AsFloat(), Added->FieldByName("Cod_bare").AsString()});
    // Written while Added is still open, so the rows are not lost if the write fails. A position
    // already in stock is skipped and keeps its quantity.
    AddStockPositions(Stock->Database(), rows);
    Added->Close();
    m_editing = false;
    Grid->SetDataSource(nullptr);
    Grid->Columns().RestoreDefaults();
    Grid->SetOptions((Grid->Options() & ~dgEditing) | dgRowSelect);
    Grid->ReadOnly = true;
    Grid->SetDataSource(m_stockSource.get());
    loadLayout();
    OKBtn->setVisible(true);
    // Stock was not refreshed during editing, so it is read again before looking for the last
    // added row, by group, article and price.
    Stock->Refresh();
    if (!rows.empty()) Stock->GotoArticle(rows.back().Group, rows.back().Article, rows.back().Price);
    updateHint();
    if (EditBtn->isChecked()) {
        const bool blocked = EditBtn->blockSignals(true);
        EditBtn->setChecked(false);
        EditBtn->blockSignals(blocked);
    }
    return true;
}

// ---------------------------------------------------------------------------------------

void OpenStockForm(QWidget* owner)
{
    (void)owner;
    guarded([] {
        TMainForm* main = TMainForm::Instance();
        // Without a main form there is no frame to hold the browser, and nothing is opened.
        if (!main) return;
        main->ShowChild(g_stockForm, [] { return new TStockForm(nullptr, TStockForm::TUse::Browser); });
    });
}

// The references work both ways: warehouse, group, article and price choose the starting row, and
// all seven are overwritten when a row is taken. On cancel they keep the caller's values and false
// is returned.
bool SelectFromStock(QWidget* owner, QString& warehouse, QString& group, QString& article, QString& lot, QString& agent,
                     double& price, double& quantity)
{
    TStockForm form(owner, TStockForm::TUse::Picker, warehouse);
    form.StartAt(group, article, price);
    if (form.exec() != QDialog::Accepted) return false;
    // The row can still be read after exec() returns, because Stock is closed only by the form's
    // destructor.
    const std::optional<TStockPick> p = form.CurrentPick();
    if (!p) return false;
    warehouse = p->Warehouse;
    group = p->Group;
    article = p->Article;
    lot = p->Lot;
    agent = p->Agent;
    price = p->Price;
    quantity = p->Quantity;
    return true;
}
