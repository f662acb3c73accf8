/*
 * Runs the goods receipt window, its two printed notes and the window for a receipt's serial
 * numbers. TDocInForm hands its model hooks for the steps that need a dialog, a catalog or a
 * printer; a command calls the model, and the outcome goes to shown before showDocument redraws.
 * setHeaderField carries typed header text into the model, while showHeader and showLine bring its
 * state back to the widgets. The constructor must keep its order: hooks, widgets, lines table,
 * add-ons, first Open. The serial window works on its own table and posts a pending edit before it
 * changes document or closes.
 */
#include "editors/receipt_editor.h"

#include "controls/date_dialogs.h"
#include "controls/db_grid.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "catalogs/catalog_pickers.h"
#include "documents/entry_values.h"
#include "editors/document_search_dialog.h"
#include "editors/open_orders_form.h"
#include "catalogs/partner_catalog_forms.h"
#include "printing/receipt_note_forms.h"
#include "catalogs/single_window.h"
#include "frame/addons.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<QWidget> DocInForm;
// Typed as TSeriiForm rather than QWidget because ShowSerials calls ShowDocument through it.
QPointer<TSeriiForm> SeriiForm;

namespace {
// The field text is also the key into m_lineEdits and the name that buildWidgets tests when it
// hides the edits of switched-off features.
struct TLineColumn {
    const char* field;
    const char* title;
};
// The entry row, in the grid's order.
const TLineColumn kLineFields[] = {
    {"Cod_gestiune", "Gestiune"},   {"Cod_bare", "Cod de bare"},     {"Cod_grupa", "Grupa"},
    {"Cod_articol", "Cod"},         {"Cantitate", "Cantitate"},      {"Pret_achizitie_lei", "Pret lei"},
    {"Lot", "Lot"},                 {"Valuta", "Moneda"},            {"Pret_achizitie_valuta", "Pret valuta"},
    {"Agent", "Agent"},             {"Contor_Com", "Comanda"},       {"Serii", "Serii"},
    {"Cont_marfa", "Cont marfa"},   {"Cont_TVA_Intrari", "Cont TVA"},
};

// Appends one optional decimal place per unit of the setting: "#,##0." with 2 gives "#,##0.##",
// and with 0 the base comes back unchanged.
QString decimalsMask(const QString& base, int decimals) { return base + QString(decimals, '#'); }
}  // namespace

using DocEntry::NumberText;
using DocEntry::TextDate;
using DocEntry::TextNumber;
using DocEntry::DateText;

namespace {

// Arial 8 on A4 in the given orientation, the print settings dialog, then the note.
void printNote(QWidget* owner, bool landscape,
               const std::function<TDocReportFormPtr(QWidget*, const QString& dateText)>& note, const QDate& regDate)
{
    PostStatusText(landscape ? "Parametrii de listare impliciti: Arial, 8, A4, Peisaj"
                             : "Parametrii de listare impliciti: Arial, 8, A4, Portret");
    const TPrintPresetScope presets;  // for this note only
    // Set before the dialog opens, so the user starts from these values and can still change them.
    PrintFontName = "Arial";
    PrintFontSize = 8;
    PrintFontPitch = 0;
    PrintPaperSize = 9;
    PrintOrientation = landscape ? 1 : 0;
    if (!ExecutePrintDialog(owner)) return;
    // The note is built only after the dialog is accepted, from the registration date as text; a
    // null form ends the job without output.
    if (TDocReportFormPtr form = note(owner, DateToStr(regDate))) ApplyPrintSettings(form->Rep, owner);
}

}  // namespace

void PrintReceiptDocument(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, const QDate& regDate)
{
    // Capturing by reference works here because printNote calls the lambda before it returns.
    printNote(owner, false, [&](QWidget* o, const QString& date) { return PrintReceiptNote(o, db, settings, date, contor); },
              regDate);
}

void PrintRetailReceiptDocument(QWidget* owner, TDatabase& db, const TSettings& settings, double contor,
                                const QDate& regDate)
{
    // Differs from the plain receipt note in two things: landscape orientation and the form that
    // is built.
    printNote(owner, true,
              [&](QWidget* o, const QString& date) { return PrintRetailReceiptNote(o, db, settings, date, contor); },
              regDate);
}

TDocInForm::TDocInForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent)
    : TSupplierDocumentWindow(db, settings, std::make_unique<TReceiptEditorModel>(db, settings, std::move(user), today),
                              parent)
{
    Hooks().Status = [](const QString& text) { PostStatusText(text); };
    Hooks().GestLookup = codePicker(GestLookupSelect);
    Hooks().CatLookup = articlePicker();
    // A search that returns false becomes nullopt, which the model can tell apart from an accepted
    // search with an empty list.
    Hooks().SearchByName = [this]() -> std::optional<std::vector<TArticleKey>> {
        std::vector<TArticleKey> chosen;
        if (!SearchArticleByName(this, chosen)) return std::nullopt;
        return chosen;
    };
    // Only the supplier narrows the choice; the two unnamed arguments are ignored.
    Hooks().SelectOrderLine = [this, &db, &settings](const QString& supplier, const QString&, const QString&) {
        return SelectOrderLine(this, db, settings.StockEpsilon, supplier);
    };
    Hooks().AskSearchCriteria = [this](TSearchCriteria& c) { return AskSearchCriteria(this, c, true); };
    Hooks().ShowSerials = [this, &db](double contor) { ::ShowSerials(this, db, contor); };
    // The print hooks hold references to db and settings, so both must outlive the window.
    Hooks().Print = [this, &db, &settings](double contor, const QDate& regDate) {
        PrintReceiptDocument(this, db, settings, contor, regDate);
    };
    Hooks().PrintRetail = [this, &db, &settings](double contor, const QDate& regDate) {
        PrintRetailReceiptDocument(this, db, settings, contor, regDate);
    };
    AskPeriod = [this](QDate& first, QDate& last) { return AskInterval(this, first, last); };
    setWindowTitle(Model().Caption());
    buildWidgets();
    buildLines();
    // Add-ons get the window once its widgets, menu and lines table exist, and before Open, so
    // whatever they attach is in place for the first document. The lines table is lent as a plain
    // pointer and stays owned by m_items.
    AddOns().NotifyDocInForm(*this, m_menuBar, &openHeaderTable("Doc_in"), m_items.get());
    guard([this] { shown(Model().Open()); });
    showDocument();
}

// ---------------------------------------------------------------- widgets

void TDocInForm::buildWidgets()
{
    QVBoxLayout* root = makeRoot();

    auto* nav = new QHBoxLayout;
    nav->addWidget(new QLabel("Inregistrare", this));
    addNavigator(nav);
    auto* print = new QToolButton(this);
    print->setText("&Prezenta");
    connect(print, &QToolButton::clicked, this, [this] { guard([this] { PrintBtnClick(); }); });
    m_serii = new QToolButton(this);
    m_serii->setText("Serii");
    // The button is created even when serials are off and merely hidden, so m_serii is always
    // valid after this method.
    m_serii->setVisible(m_settings.SerialsEnabled);
    connect(m_serii, &QToolButton::clicked, this, [this] { guard([this] { SeriiBtnClick(); }); });
    nav->addStretch();
    nav->addWidget(m_serii);
    nav->addWidget(print);
    root->addLayout(nav);

    auto* head = new QGridLayout;
    makeHeaderEdits();
    m_tip->addItem(ReceiptType::Receipt);
    m_supplier = new QComboBox(this);
    // Here the supplier's field name is "Furnizor"; setHeaderField and the status texts in
    // eventFilter look for exactly this name.
    m_supplier->setObjectName("Furnizor");
    m_supplier->installEventFilter(this);
    auto* suppliers = new QToolButton(this);
    suppliers->setText("...");
    connect(suppliers, &QToolButton::clicked, this, [this] {
        guard([this] {
            ShowFurnCatalog(this);
            // The catalog may have changed the suppliers, so the list is read again; showDocument
            // then selects the document's supplier in the refilled combo.
            fillSupplierCombo(m_supplier);
            showDocument();
        });
    });
    m_explanation = makeEdit("Explicatie");
    placeHeader(head, {{"Nr. inreg.:", m_contor, 0, 0},
                       {"Data inreg.:", m_regDate, 0, 2},
                       {"Numar:", m_number, 1, 0},
                       {"Data:", m_date, 1, 2},
                       {"Tip:", m_tip, 1, 4},
                       {"Locatia:", m_supplier, 2, 0, 3},
                       {{}, suppliers, 2, 4},
                       {"Explicatie:", m_explanation, 3, 0, 5}});
    root->addLayout(head);
    fillSupplierCombo(m_supplier);
    bindHeaderEdits({m_regDate, m_number, m_date, m_explanation});
    bindSupplierCombo(m_supplier, m_explanation);

    root->addWidget(makeLinesGrid(), 1);

    auto* line = new QGridLayout;
    int col = 0;
    for (const TLineColumn& c : kLineFields) {
        const QString f = c.field;
        // An edit is made for every field, hidden or not, because showLine writes to all of them
        // without checking the settings.
        QLineEdit* e = makeLineEdit(f);
        const bool visible = !(f == "Cod_bare" && !m_settings.BarcodesEnabled) && !(f == "Lot" && !m_settings.LotsEnabled) &&
                             !(f == "Contor_Com" && !m_settings.OrdersEnabled) &&
                             !(f == "Serii" && !m_settings.SerialsEnabled);
        e->setVisible(visible);
        // A hidden field takes no place in the layout, so the fields after it move up and leave no
        // gap.
        if (!visible) continue;
        // Seven fields fit in a band of two grid rows, titles above edits. With everything
        // switched on Agent has col 9, so 9 / 7 = 1 puts its title in row 2 and its edit in row 3,
        // at column 9 % 7 = 2.
        line->addWidget(new QLabel(c.title, this), (col / 7) * 2, col % 7);
        line->addWidget(e, (col / 7) * 2 + 1, col % 7);
        ++col;
    }
    m_lineInfo = new QLabel(this);
    root->addLayout(line);
    root->addWidget(m_lineInfo);
    root->addLayout(makeLineButtons());
    // Qt tabs through widgets in creation order unless told otherwise; this fixes the typing order
    // of the header and leaves out the registration number.
    chainTabOrder({m_regDate, m_number, m_date, m_tip, m_supplier, m_explanation});
}

void TDocInForm::buildMenu(QMenuBar* bar)
{
    // Naming the slot type once lets each entry below pass a member function directly; an omitted
    // key means no shortcut.
    auto add = [this](QMenu* menu, const QString& text, void (TDocInForm::*slot)(), const QKeySequence& key = {}) {
        return addCommand(menu, text, slot, key);
    };
    QMenu* doc = bar->addMenu("&Document");
    add(doc, "&Insereaza", &TDocInForm::Insert1Click, QKeySequence(Qt::CTRL | Qt::Key_Insert));
    add(doc, "&Total", &TDocInForm::Total1Click, QKeySequence(Qt::CTRL | Qt::Key_T));
    addPeriodCommands(doc->addMenu("&Afiseaza"));
    QMenu* find = doc->addMenu("&Cauta");
    add(find, "&Prima aparitie...", &TDocInForm::SrchFirst, QKeySequence(Qt::CTRL | Qt::Key_Z));
    add(find, "&Urmatoarea", &TDocInForm::SrchNext, QKeySequence(Qt::ALT | Qt::Key_Z));
    add(doc, "&Listeaza", &TDocInForm::PrintBtnClick);
    add(doc, "Nota de receptie &amanunt", &TDocInForm::PrintRetailClick);
    add(doc, "Selectie articol", &TDocInForm::SelectArticleByName, QKeySequence(Qt::CTRL | Qt::Key_G));
}

void TDocInForm::buildLines()
{
    newLinesTable("Item_in");
    // Calculated fields are filled by the handler below and must be added before openLines.
    m_items->AddCalcField("GestName", ftString, 30);
    m_items->AddCalcField("Denumire", ftString, 255);
    m_items->AddCalcField("UM", ftString, 4);
    m_items->AddCalcField("Valoare", ftFloat);
    m_items->AddCalcField("ValUSD", ftFloat);
    m_items->AddCalcField("Comanda", ftString, 40);
    m_items->AddCalcField("AgentName", ftString, 20);
    m_items->OnCalcFields = [this](TDataSet& d) {
        const QString group = d.FieldByName("Cod_grupa").AsString();
        const QString article = d.FieldByName("Cod_articol").AsString();
        // A line without an article code skips the lookup. A missing article blanks both the name
        // and the unit, so nothing from another record can remain.
        const auto art = article.isEmpty() ? std::nullopt : ReadArticle(m_db, {group, article});
        d.FieldByName("Denumire").SetAsString(art ? art->Denumire : QString());
        d.FieldByName("UM").SetAsString(art ? art->Unitate_masura : QString());
        // The values are worked out for display from quantity and price: 3 at 2.5 gives 7.5, which
        // the mask set further down shows as 7.50.
        const double qty = d.FieldByName("Cantitate").AsFloat();
        d.FieldByName("Valoare").SetAsFloat(qty * d.FieldByName("Pret_achizitie_lei").AsFloat());
        d.FieldByName("ValUSD").SetAsFloat(qty * d.FieldByName("Pret_echiv_USD").AsFloat());
        d.FieldByName("GestName").SetAsString(Model().WarehouseName(d.FieldByName("Cod_gestiune").AsString()));
        // An empty order field is passed on as nullopt, so that a line without an order is not
        // taken for order 0.
        const TField& order = d.FieldByName("Contor_Com");
        d.FieldByName("Comanda").SetAsString(
            Model().OrderText(order.IsNull() ? std::nullopt : std::optional<double>(order.AsFloat())));
        // A line with an agent costs one query each time it is calculated; a blank code avoids it.
        const QString agent = d.FieldByName("Agent").AsString();
        d.FieldByName("AgentName").SetAsString(
            agent.isEmpty() ? QString() : m_db.Scalar(R"(SELECT "Name" FROM "User" WHERE "Init" = ?)", {agent}).toString());
    };
    openLines();
    TDBGridColumns& cols = m_grid->Columns();
    const struct {
        const char* field;
        const char* title;
        // Only the starting visibility. Hidden columns are still created, so that a kept layout
        // can turn them on.
        bool visible;
    } columns[] = {
        {"GestName", "Gestiune", true},
        {"Cod_grupa", "Grupa", true},
        {"Cod_articol", "Cod", true},
        {"Denumire", "Denumire", true},
        {"Cantitate", "Cantitate", true},
        {"UM", "U.M.", true},
        {"Pret_achizitie_lei", "Pret", true},
        {"Valoare", "Valoare", true},
        {"AgentName", "Agent", false},
        {"Cod_bare", "Cod de bare", false},
        {"Lot", "Lot", false},
        {"Valuta", "Moneda", false},
        {"Pret_achizitie_valuta", "Pret valuta", false},
        {"Pret_echiv_USD", "Pret echivalent Valuta", false},
        {"TVA", "TVA", false},
        {"Cont_TVA_Intrari", "Cont TVA", false},
        {"Comanda", "Comanda", false},
        {"Serii", "Serii", false},
        {"Cont_marfa", "Cont marfa", false},
    };
    for (const auto& c : columns) {
        TColumn& col = cols.Add();
        col.FieldName = c.field;
        col.Title.SetCaption(c.title);
        col.SetVisible(c.visible);
    }
    // The same number of decimals is used in showLine, there without grouping, because that text
    // is read back as a number.
    const QString lei = decimalsMask("#,##0.", m_settings.LeiDecimals);
    m_items->FieldByName("Pret_achizitie_lei").DisplayFormat = lei;
    m_items->FieldByName("Pret_achizitie_valuta").DisplayFormat = decimalsMask("#,##0.", m_settings.CurrencyDecimals);
    m_items->FieldByName("Pret_echiv_USD").DisplayFormat = "#,##0.#####";
    m_items->FieldByName("TVA").DisplayFormat = "#,##0.00";
    m_items->FieldByName("Valoare").DisplayFormat = "#,##0.00";
    keepLayout("benvor.cfg");
    // Columns of switched-off features stay hidden whatever the layout file says.
    const QHash<QString, bool> enabled{{"Lot", m_settings.LotsEnabled},
                                       {"Comanda", m_settings.OrdersEnabled},
                                       {"Serii", m_settings.SerialsEnabled},
                                       {"Cod de bare", m_settings.BarcodesEnabled}};
    // Must run after keepLayout, which could otherwise show the columns again. Titles that are not
    // in the map are left as the layout set them.
    for (int i = 0; i < cols.Count(); ++i) {
        TColumn& c = cols[i];
        if (enabled.contains(c.Title.Caption()) && !enabled.value(c.Title.Caption())) c.SetVisible(false);
    }
}

// ---------------------------------------------------------------- showing

void TDocInForm::showHeader()
{
    const bool has = Model().HasDocument();
    const ReceiptHeader h = has ? Model().Header() : ReceiptHeader{};
    showCommonHeader(h, has);
    // A supplier that is not in the combo gives -1 from findData, which becomes the first entry.
    m_supplier->setCurrentIndex(std::max(0, m_supplier->findData(h.Supplier)));
}

void TDocInForm::showLine()
{
    // With no line open the edits are cleared from a default line, except the warehouse, which
    // offers the last one used.
    const bool editing = Model().LineEditing();
    const ReceiptLine l = editing ? Model().EditedLine() : ReceiptLine{};
    const QString lei = decimalsMask("0.", m_settings.LeiDecimals);
    m_lineEdits["Cod_gestiune"]->setText(editing ? l.Warehouse : Model().LastWarehouse());
    m_lineEdits["Cod_bare"]->setText(l.Barcode);
    m_lineEdits["Cod_grupa"]->setText(l.Group);
    m_lineEdits["Cod_articol"]->setText(l.Article);
    m_lineEdits["Cantitate"]->setText(NumberText(l.Qty, "0.###"));
    m_lineEdits["Pret_achizitie_lei"]->setText(NumberText(l.LeiPrice, lei));
    m_lineEdits["Lot"]->setText(l.Lot);
    m_lineEdits["Valuta"]->setText(l.Currency);
    m_lineEdits["Pret_achizitie_valuta"]->setText(NumberText(l.CurrencyPrice, decimalsMask("0.", m_settings.CurrencyDecimals)));
    m_lineEdits["Agent"]->setText(l.Agent);
    m_lineEdits["Contor_Com"]->setText(NumberText(l.OrderContor, "0"));
    // Three states: "Da" or "Nu" for a line being edited, and blank when there is none.
    m_lineEdits["Serii"]->setText(editing ? (l.Serials ? "Da" : "Nu") : QString());
    m_lineEdits["Cont_marfa"]->setText(l.GoodsAccount);
    m_lineEdits["Cont_TVA_Intrari"]->setText(l.VatAccount);
    QString info;
    if (editing) {
        // A missing quantity or price counts as 0 here, so a half-typed line reads 0.00. With
        // quantity 4, price 2.5 and VAT 1.9 the text is "TVA = 1.90   Valoare = 10.00".
        info = "TVA = " + FormatFloat("#,##0.00", l.Vat) +
               "   Valoare = " + FormatFloat("#,##0.00", l.Qty.value_or(0) * l.LeiPrice.value_or(0));
        // The reference price and the order are added only when the line has them.
        if (l.RefPrice) info += "   Pret echivalent Valuta = " + FormatFloat("#,##0.#####", *l.RefPrice);
        if (l.OrderContor) info += "   Comanda = " + Model().OrderText(l.OrderContor);
    }
    m_lineInfo->setText(info);
}

// ---------------------------------------------------------------- header

TOutcome TDocInForm::setHeaderField(const QString& field)
{
    // "Data_inregistrarii" and "Data" are two separate dates, the registration and the document's
    // own. A name without a branch returns success and stores nothing, so a new header field must
    // be added here.
    TReceiptEditorModel& m = Model();
    if (field == "Data_inregistrarii") return m.SetRegDate(TextDate(m_regDate->text()));
    if (field == "Numar") return m.SetNumber(TextNumber(m_number->text()));
    if (field == "Data") return m.SetDate(TextDate(m_date->text()));
    // The combo's item data holds the supplier code the model expects; the visible text is not
    // used.
    if (field == "Furnizor") return m.SetSupplier(m_supplier->currentData().toString());
    if (field == "Explicatie") return m.SetExplanation(m_explanation->text());
    if (field == "Tip") return m.SetType(m_tip->currentText());
    return TOutcome::Success();
}

void TDocInForm::PrintRetailClick()
{
    // Text still being typed has to reach the model first, or the note would be printed without
    // it; if it is not accepted, nothing is printed.
    if (!takeTypedText()) return;
    shown(Model().PrintRetail());
    showDocument();
}

// Goes through the model, so a refusal is reported as an outcome like that of other commands.
void TDocInForm::SeriiBtnClick() { shown(Model().ShowSerials()); }

void TDocInForm::SrchFirst()
{
    // As with printing, a typed value that is not accepted keeps the user on the current document,
    // since a search may move away from it.
    if (!takeTypedText()) return;
    Model().SearchFirst();
    showDocument();
}

void TDocInForm::SrchNext()
{
    Model().SearchNext();
    showDocument();
}

void TDocInForm::SelectArticleByName()
{
    const TOutcome o = Model().PickArticleByName();
    shown(o);
    showDocument();
    // Contor_Com is hidden when orders are off, and a hidden edit is no use as the next stop, so
    // the quantity takes its place.
    if (o && Model().LineEditing())
        m_lineEdits[m_settings.OrdersEnabled ? "Contor_Com" : "Cantitate"]->setFocus();
}

// ---------------------------------------------------------------- lines

bool TDocInForm::numericLineField(const QString& field) const
{
    // The base class knows the common numeric fields; the order number is added because it is a
    // number as well.
    return TDocumentWindow::numericLineField(field) || field == "Contor_Com";
}

void TDocInForm::lineFieldDone(const QString& field, const TOutcome& outcome)
{
    // An accepted barcode leads straight to the quantity, skipping group and code. After a refusal
    // the focus is not moved.
    if (outcome && field == "Cod_bare") m_lineEdits["Cantitate"]->setFocus();
}

QString TDocInForm::firstLineField() const
{
    // A new line starts at its article, as in every document window: the barcode when
    // barcodes are typed, else the group.
    return m_settings.BarcodesEnabled ? "Cod_bare" : "Cod_grupa";
}

void TDocInForm::LineLookupKey(const QString& field)
{
    // Each lookup sets the outcome and the field to visit next. With barcodes and orders on, the
    // warehouse leads to Cod_bare, the article to Contor_Com, and the order to Cantitate;
    // switched-off fields are passed over.
    TOutcome o;
    QString next;
    if (field == "Cod_gestiune") {
        o = Model().PickWarehouse();
        next = m_settings.BarcodesEnabled ? "Cod_bare" : "Cod_grupa";
    } else if (field == "Contor_Com") {
        o = Model().PickOrder();
        next = "Cantitate";
    } else if (field == "Cod_grupa" || field == "Cod_articol") {
        o = Model().PickArticle();
        next = m_settings.OrdersEnabled ? "Contor_Com" : "Cantitate";
    } else {
        // Fields without a catalog leave here, before anything is reported or redrawn.
        return;
    }
    shown(o);
    showDocument();
    // After a failed pick, or when no line is left open, the focus is not moved by this method.
    if (o && Model().LineEditing()) {
        // What the picker proposed there is selected: what is typed next replaces it.
        m_lineEdits[next]->setFocus();
        m_lineEdits[next]->selectAll();
    }
}

// ---------------------------------------------------------------- events

bool TDocInForm::eventFilter(QObject* watched, QEvent* event)
{
    // Built once and shared by all calls; the keys are the object names of the watched widgets.
    static const QHash<QString, QString> status{
        {"Data_inregistrarii", "Specificati data la care efectuati înregistrarea documentului !"},
        {"Numar", "Specificati numarul si data documentului de intrare în gestiune!"},
        {"Data", "Specificati numarul si data documentului de intrare în gestiune!"},
        {"Tip", "Specificati tipul documentului (factura, aviz de expeditie, nota de receptie, etc."},
        {"Furnizor", "Selectati furnizorul din lista !"},
        {"Cod_gestiune", "Apasati CTRL-ENTER pentru a selecta gestiunea din catalog!"},
        {"Cod_grupa",
         "Apasati CTRL-ENTER pentru a selecta articolul din catalog sau CTRL-G pentru cautare in catalog !"},
        {"Cod_articol",
         "Apasati CTRL-ENTER pentru a selecta articolul din catalog sau CTRL-G pentru cautare in catalog !"},
    };
    const QString name = watched->objectName();
    // A field without its own text gets "...", which replaces the hint of the field left behind.
    if (event->type() == QEvent::FocusIn) PostStatusText(status.value(name, "..."));
    if (IsCtrlEnter(event) && (name == "Cod_gestiune" || name == "Cod_grupa" || name == "Cod_articol" ||
                               (name == "Contor_Com" && m_settings.OrdersEnabled))) {
        guard([&] { LineLookupKey(name); });
        // True stops the event here, so the edit does not act on the same key press.
        return true;
    }
    // OrdersEnabled need not be tested as it is for the key: with orders off the Contor_Com edit
    // is hidden and receives no mouse events.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (name == "Cod_gestiune" || name == "Cod_grupa" || name == "Cod_articol" || name == "Contor_Com")) {
        guard([&] { LineLookupKey(name); });
        return true;
    }
    return TDocumentWindow::eventFilter(watched, event);
}

void ShowDocInForm(TMainForm& form)
{
    ShowDocumentWindowOf<TDocInForm>(form, DocInForm);
}

// ---------------------------------------------------------------- serial numbers

TSeriiForm::TSeriiForm(TDatabase& db, double contor, QWidget* parent) : QWidget(parent), m_db(db)
{
    auto* root = new QVBoxLayout(this);
    m_serie = std::make_unique<TTable>();
    m_serie->SetDatabase(&m_db);
    m_serie->TableName = "Serie";
    m_serie->AddCalcField("Denumire", ftString, 255);
    // The name is looked up by group and code; a serial without an article code shows a blank one.
    m_serie->OnCalcFields = [this](TDataSet& d) {
        const QString article = d.FieldByName("Cod_articol").AsString();
        const auto art = article.isEmpty() ? std::nullopt
                                           : ReadArticle(m_db, {d.FieldByName("Grupa").AsString(), article});
        d.FieldByName("Denumire").SetAsString(art ? art->Denumire : QString());
    };
    // The range in ShowDocument works on the leading index field, so Contor must come first;
    // within a document the rows then follow Serie.
    m_serie->SetIndexFieldNames("Contor;Serie");
    m_source = std::make_unique<TDataSource>(m_serie.get());
    m_grid = new TDBGridNormal(this);
    m_grid->SetDataSource(m_source.get());
    root->addWidget(m_grid);
    // Opens the table and limits it to the document, before the field settings and columns below.
    ShowDocument(contor);
    // With these four locked, SerieFurn is the one column of the grid left for typing.
    m_serie->FieldByName("Serie").ReadOnly = true;
    m_serie->FieldByName("Grupa").ReadOnly = true;
    m_serie->FieldByName("Cod_articol").ReadOnly = true;
    m_serie->FieldByName("Denumire").ReadOnly = true;
    TDBGridColumns& cols = m_grid->Columns();
    for (const char* f : {"Grupa", "Cod_articol", "Denumire", "Serie", "SerieFurn"}) {
        TColumn& c = cols.Add();
        c.FieldName = f;
        c.Title.SetCaption(f);
    }
}

TSeriiForm::~TSeriiForm()
{
    // QPointer would go null only later, in the base class destructors. The comparison keeps one
    // window's end from clearing a pointer that already refers to another.
    if (SeriiForm == this) SeriiForm = nullptr;
}

void TSeriiForm::ShowDocument(double contor)
{
    // A row still being edited is posted before the range moves away from it. If Post throws, the
    // window stays on the old document, since m_contor and the range are not yet changed.
    if (m_serie->Active() && (m_serie->State() == dsEdit || m_serie->State() == dsInsert)) m_serie->Post();
    m_contor = contor;
    // Also reopens the table when the window is used again after closeEvent has closed it.
    if (!m_serie->Active()) m_serie->Open();
    // Equal lower and upper bounds leave just the rows of this one document.
    m_serie->SetRange({contor}, {contor});
    m_serie->First();
    // The caption names the document by its number, as the user knows it.
    const QVariant number = m_db.Scalar(R"(SELECT "Numar" FROM "Doc_in" WHERE "Contor" = ?)", {contor});
    // A document number of 15 gives "Serii - 15"; when no number is found the title is just
    // "Serii".
    setWindowTitle(number.isNull() ? QStringLiteral("Serii") : "Serii - " + FormatFloat("0", number.toDouble()));
}

void TSeriiForm::closeEvent(QCloseEvent* event)
{
    // If the last row cannot be posted, the error is shown and the close is refused, so the typed
    // values stay on screen to be corrected.
    try {
        if (m_serie->State() == dsEdit || m_serie->State() == dsInsert) m_serie->Post();
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
        event->ignore();
        return;
    }
    m_serie->Close();
    event->accept();
}

void ShowSerials(QWidget*, TDatabase& db, double contor)
{
    // The one serial window shows the document it is asked for.
    static QPointer<QWidget> holder;
    // A window that already exists is moved to the new document here, because the lambda below
    // passes the number only to a window it creates.
    if (SeriiForm) SeriiForm->ShowDocument(contor);
    ShowSingleWindow(holder, [&db, contor]() -> QWidget* {
        auto* w = new TSeriiForm(db, contor);
        // Remembered so that the next call can find this window; the destructor clears it.
        SeriiForm = w;
        return w;
    });
}
