/*
 * Runs the window for outgoing documents in three variants, issue, return and proforma, which
 * differ in the data of a TDocFormConfig and not in subclasses. The constructor gives the model
 * its dialogs as hooks, builds the controls and the line table, and then shows the last own
 * document or starts a new one. Typed values are converted and handed to the model, whose outcome
 * goes through shown, and showDocument or showLine then puts the model's state back on screen.
 * Keys pass eventFilter first, which sets the status hints and opens the pickers before the base
 * window gets its turn.
 */
#include "editors/issue_editor.h"

#include "controls/date_calendar.h"
#include "controls/date_dialogs.h"
#include "controls/db_grid.h"
#include "controls/program_utils.h"
#include "catalogs/catalog_pickers.h"
#include "documents/entry_values.h"
#include "documents/client_lock.h"
#include "catalogs/discount_grids.h"
#include "editors/document_search_dialog.h"
#include "stock/price_dialogs.h"
#include "printing/print_plan.h"
#include "stock/stock_browser_form.h"
#include "editors/transfer_dialog.h"
#include "controls/work_message.h"
#include "frame/addons.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QSqlQuery>
#include <QVBoxLayout>

// Becomes null by itself when the window is destroyed.
QPointer<QWidget> DocOutForm;

namespace {
// Read in step with kLineTitles by a loop in buildWidgets that counts to 7: index 3 puts
// Pret_achizitie under the title PretA. A new entry has to go into both arrays at the same place,
// and the loop's bound and the width of the info label have to follow.
const char* const kLineFields[] = {"Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie",
                                   "Pret_vinzare", "Cantitate", "Lot"};
const char* const kLineTitles[] = {"Gestiune", "Grupa", "Cod", "PretA", "PretV", "Cantitate", "Lot"};
// Typed values of the entry fields.
const auto& dateText = DocEntry::DateText;
const auto& textDate = DocEntry::TextDate;
const auto& textNumber = DocEntry::TextNumber;
const auto& numberText = DocEntry::NumberText;
}  // namespace

TDocFormConfig TDocFormConfig::Issue()
{
    // Settings not named here keep the defaults of TDocFormConfig. GestName, Den, UM, Val and Nume
    // among the columns are calculated fields that buildLines adds; a column's place in the list
    // is its place in the grid before a saved layout is applied.
    TDocFormConfig c;
    c.Policy = DocPolicy::Issue();
    c.LayoutFile = "docout.cfg";
    c.Kinds = QStringList{"CHI", "EXT", "FCT"};
    c.Columns = {{"GestName", "Gestiune"}, {"Cod_grupa", "Grupa"},     {"Cod_articol", "Cod"},
                 {"Den", "Denumire"},      {"Pret_achizitie", "PretA"}, {"Pret_vinzare", "PretV"},
                 {"Cantitate", "Cantitate"}, {"UM", "U.M."},          {"Val", "Valoare"},
                 {"TVA", "TVA"},           {"Lot", "Lot"},         {"Agent", "Agent"}, {"Nume", "Nume"}};
    return c;
}

TDocFormConfig TDocFormConfig::Return()
{
    // CatalogLines makes Ctrl+Enter on a line open the warehouse and catalog pickers instead of
    // the stock list. Agent and RateDate add the third header row, and StartWithNew opens the
    // window on a new document even when earlier ones exist.
    TDocFormConfig c;
    c.Policy = DocPolicy::Return();
    c.LayoutFile = "docout.cfg";  // shared with the issue editor
    c.Kinds = QStringList{"FCT", "BMC", "AE", "CF"};
    c.Browse = false;
    c.Agent = true;
    c.RateDate = true;
    c.CatalogLines = true;
    c.StartWithNew = true;
    c.Columns = {{"GestName", "Gestiune"},
                 {"Cod_grupa", "Grupa"},
                 {"Cod_articol", "Cod articol"},
                 {"Den", "Denumire"},
                 {"Pret_achizitie", "Pret achizitie"},
                 {"Cantitate", "Cantitate"},
                 {"UM", "U.M."},
                 {"Pret_vinzare", "Pret vinzare"},
                 {"Val", "Valoare"},
                 {"Pret_vz_echiv_USD", "Pret echiv. Valuta"},
                 {"TVA", "T.V.A."},
                 {"Acciza", "Acciza"},
                 {"Cont_marfa", "Cont marfa"},
                 {"Cont_cheltuieli", "Cont cheltuieli"},
                 {"Cont_TVA_Iesiri", "Cont TVA"},
                 {"Cont_accize", "Cont accize"},
                 {"Cont_adaos", "Cont adaos"},
                 {"Cont_venituri", "Cont venituri"},
                 {"Lot", "Lot"},
                 {"Agent", "Ag"},
                 {"Nume", "Agent"}};
    const QString fromCatalog = "Apasati CTRL-ENTER pentru a selecta gestiunea si articolul din catalogul de articole!";
    // These texts go before the general ones in eventFilter. The test there is whether the field
    // has an entry, so the empty text for Pret_achizitie silences the general hint instead of
    // falling back to it.
    c.Status = {{"Numar", "Specificati numarul si data documentului de intrare în gestiune!"},
                {"Data", "Specificati numarul si data documentului de intrare în gestiune!"},
                {"Tip", "Specificati FCT sau CF pentru factura sau chitanta fiscala."},
                {"Cod_gestiune", fromCatalog},
                {"Cod_grupa", fromCatalog},
                {"Cod_articol", fromCatalog},
                {"Pret_achizitie", ""}};
    return c;
}

TDocFormConfig TDocFormConfig::Proforma()
{
    // Starts from the return's settings and changes what differs, so a later change in Return()
    // reaches the proforma too unless it is set again below. RateDate and CatalogLines are taken
    // over as they are.
    TDocFormConfig c = Return();
    c.Policy = DocPolicy::Proforma();
    c.LayoutFile = "DocProf.cfg";
    // No kinds hides the Tip box, and showHeader also takes the empty list as the sign of a
    // proforma.
    c.Kinds.clear();
    c.Browse = true;
    c.Transfer = false;
    c.Agent = false;
    c.StartWithNew = false;
    // Keeps the Lot column and entry field away even when lots are enabled in the settings.
    c.Lots = false;
    c.Columns = {{"GestName", "Gestiune"},       {"Cod_grupa", "Grupa"},   {"Cod_articol", "Cod articol"},
                 {"Den", "Denumire"},             {"Pret_achizitie", "Pret achizitie"},
                 {"Cantitate", "Cantitate"},      {"UM", "U.M."},           {"Pret_vinzare", "Pret vinzare"},
                 {"Pret_vz_echiv_USD", "Pret echivalent USD"}, {"TVA", "TVA"}, {"Val", "Valoare"}};
    c.Status["Numar"] = c.Status["Data"] = "Specificati numarul si data documentului!";
    c.Status.remove("Tip");
    // The general hint promises a price picker on Ctrl+Enter, which LineLookupKey does not offer
    // with CatalogLines, so a neutral text stands here.
    c.Status["Pret_achizitie"] = "...";
    return c;
}

// Without a config the window is the issue editor.
TDocOutForm::TDocOutForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent)
    : TDocOutForm(db, settings, std::move(user), today, TDocFormConfig::Issue(), parent)
{
}

// The base class is initialised before m_config, so config.Policy is read for the model before
// config is moved from. The model starts with empty hooks, which the body fills in, since most of
// them need the window as parent of their dialogs.
TDocOutForm::TDocOutForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                         TDocFormConfig config, QWidget* parent)
    : TDocumentWindowOf(db, settings,
                        std::make_unique<TIssueEditorModel>(db, settings, user, today, TIssueEditorModel::Hooks{},
                                                            config.Policy),
                        parent),
      m_config(std::move(config))
{
    // The lambda holds copies of user and today but references to db and settings, which must
    // therefore outlive the window.
    Hooks().Transfer = [this, &db, &settings, user, today](double contor) {
        RunTransfer(this, db, settings, user, today, contor);
    };
    Hooks().AskUnlockCode = [](QString& code) {
        return InputPassword(LockMsg::Caption, LockMsg::Prompt, code);
    };
    Hooks().ClientLookup = codePicker(ClientLookupSelect);
    // An unknown client and a client without a grid both give no discount at all, which the model
    // can tell from a discount of 0. A grid number of 0 is still looked up.
    Hooks().GridDiscount = [&db](const QString& client, const QString& group) -> std::optional<double> {
        const QVariant grid = db.Scalar(R"(SELECT "Grila" FROM "Client" WHERE "Cod_client" = ?)", {client});
        if (!grid.isValid() || grid.isNull()) return std::nullopt;
        return discountFor(db, grid.toInt(), group);
    };
    // The request is copied by position, so its values must stand in the order of StockPick's
    // members. The picker works on that copy, and a cancelled choice is thrown away with it.
    Hooks().SelectFromStock = [this](const StockPickRequest& r) -> std::optional<StockPick> {
        StockPick p{r.Warehouse, r.Group, r.Article, r.Lot, r.Agent, r.PurchasePrice, r.Qty};
        if (!::SelectFromStock(this, p.Warehouse, p.Group, p.Article, p.Lot, p.Agent, p.PurchasePrice, p.Qty))
            return std::nullopt;
        return p;
    };
    // The picker takes the price before the article, unlike this hook. It writes into a local
    // copy, so cancelling leaves the current price alone.
    Hooks().SelectPurchasePrice = [this](const QString& warehouse, const QString& group, const QString& article,
                                         double current) -> std::optional<double> {
        double price = current;
        if (!::SelectPurchasePrice(this, warehouse, group, price, article)) return std::nullopt;
        return price;
    };
    // The proposed percentage is what the dialog starts with; cancelling gives an empty result,
    // not 0.
    Hooks().AskDiscountPercent = [this](double proposed) -> std::optional<double> {
        double percent = proposed;
        if (!ExecuteDiscountDlg(this, percent)) return std::nullopt;
        return percent;
    };
    // "&Listeaza": the print switches of the last print are offered again.
    Hooks().Print = [this, &db, &settings, switches = TPrintSwitches{}](double contor) mutable {
        // The switches live inside the lambda, which is mutable so that what PrintDocument changes
        // in them is still there at the next print.
        PrintDocument(db, settings, contor, switches, DefaultDocumentPrintHooks(this, db, settings));
    };
    // The current code is asked for only when there is one. A dialog that is cancelled ends the
    // chain, so the later ones do not appear. Whether the new code and its repetition agree is not
    // compared here.
    Hooks().AskNewUnlockCode = [](bool hasCode, QString& current, QString& code, QString& repeated) {
        if (hasCode && !InputPassword(LockMsg::Caption, LockMsg::CurrentPrompt, current)) return false;
        return InputPassword(LockMsg::Caption, LockMsg::NewPrompt, code) &&
               InputPassword(LockMsg::Caption, LockMsg::RepeatPrompt, repeated);
    };
    Hooks().WarehouseLookup = codePicker(GestLookupSelect);
    Hooks().ArticleLookup = [this](const QString& group, const QString& article) {
        std::vector<TArticleKey> chosen;
        // Cancelling gives an empty list, even if the picker had already put something into it.
        if (!CatLookupSelect(this, group, article, chosen)) chosen.clear();
        return chosen;
    };
    // These questions are kept as replaceable callables. SrchFirst and DateButtonClick test theirs
    // before the call and do nothing when it is not set.
    AskPeriod = [this](QDate& first, QDate& last) { return AskInterval(this, first, last); };
    AskSearch = [this, &settings](TSearchCriteria& c) { return AskSearchCriteria(this, c, false, settings); };
    PickDate = [this](QDate& date) { return PickDateFromCalendar(this, date); };
    setWindowTitle(Model().Caption());
    // Has to come before buildLines, which adds its columns to the grid made here.
    buildWidgets();
    // setText does not raise editingFinished, so today's date is only shown; the model hears of it
    // when the box is ticked or the date edited.
    if (m_rateDate) m_rateDate->setText(dateText(today));
    buildLines();
    // Add-ons get the menu bar, the header table and the line table, so they are told after all
    // three exist and before a document is shown.
    AddOns().NotifyDocOutForm(*this, m_menuBar, &openHeaderTable(m_config.Policy.HeaderTable), m_items.get());
    const double last = Model().LastOwnDocument();
    if (last > 0) go(last);
    // With a last own document 12, the issue editor stays on 12, while a return goes on to a new
    // document. Without an own document, both start a new one.
    if (last <= 0 || m_config.StartWithNew) guard([this] { shown(Model().NewDocument()); });
    showDocument();
}

// ---------------------------------------------------------------- widgets

void TDocOutForm::buildWidgets()
{
    QVBoxLayout* root = makeRoot();

    auto* nav = new QHBoxLayout;
    addNavigator(nav, m_config.Browse);
    auto* print = new QToolButton(this);
    print->setText("&Listeaza");
    connect(print, &QToolButton::clicked, this, [this] { guard([this] { PrintBtnClick(); }); });
    nav->addStretch();
    nav->addWidget(print);
    root->addLayout(nav);

    auto* head = new QGridLayout;
    // Has to run before the lines below, which use m_tip, m_regDate, m_number and m_date without
    // making them.
    makeHeaderEdits();
    m_tip->addItems(m_config.Kinds);
    // The names given to the edits are more than labels: setHeaderField, eventFilter and the
    // status texts recognise a control by them, so a renamed edit must be renamed there too.
    m_client = makeEdit("Client");
    m_clientName = new QLabel(this);
    m_explanation = makeEdit("Explicatie");
    m_dueDate = makeEdit("Data_scadenta");
    m_paid = makeEdit("Suma");
    // The calendar buttons of the three dates.
    auto dateBox = [this](QLineEdit* e) {
        auto* box = new QWidget(this);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(e);
        auto* b = new QToolButton(box);
        b->setText("...");
        // Clicking the button must not take the focus from the date edit, as that would finish the
        // edit before the calendar opens.
        b->setFocusPolicy(Qt::NoFocus);
        // The name is copied for the lambda, which runs long after this helper has returned.
        const QString field = e->objectName();
        connect(b, &QToolButton::clicked, this, [this, field] { guard([&] { DateButtonClick(field); }); });
        m_dateButtons.insert(field, b);
        l->addWidget(b);
        return box;
    };
    QWidget* regDateBox = dateBox(m_regDate);
    QWidget* dateBoxW = dateBox(m_date);
    m_dueBox = dateBox(m_dueDate);
    m_dueLabel = new QLabel("Data scadenta:", this);
    m_paidLabel = new QLabel("Achitat:", this);
    m_tipLabel = new QLabel("Tip:", this);
    m_tipLabel->setVisible(!m_config.Kinds.isEmpty());
    m_tip->setVisible(!m_config.Kinds.isEmpty());
    // The numbers are row, column and, where given, the column span. Tip, the due date and the
    // paid amount have label widgets of their own, placed without a caption, because these labels
    // are hidden together with their fields.
    placeHeader(head, {{"Nr. inreg.:", m_contor, 0, 0},
                       {"Data inreg.:", regDateBox, 0, 2},
                       {"Numar:", m_number, 0, 4},
                       {"Data:", dateBoxW, 0, 6},
                       {{}, m_tipLabel, 1, 0},
                       {{}, m_tip, 1, 1},
                       {"Client:", m_client, 1, 2},
                       {{}, m_clientName, 1, 4, 4},
                       {"Explicatie:", m_explanation, 2, 0, 3},
                       {{}, m_dueLabel, 2, 4},
                       {{}, m_dueBox, 2, 5},
                       {{}, m_paidLabel, 2, 6},
                       {{}, m_paid, 2, 7}});
    // In a config without these options the pointers stay null, which is why showHeader and
    // rateDateEdited test them.
    if (m_config.Agent || m_config.RateDate) {
        const int r = 3;
        if (m_config.Agent) {
            m_agent = new QComboBox(this);
            m_agent->setObjectName("Agent");
            // Editable, so showHeader can also show an agent who is not among the listed users.
            m_agent->setEditable(true);
            QSqlQuery q = m_db.Exec(R"(SELECT "Init" FROM "User" ORDER BY "Init")");
            while (q.next()) m_agent->addItem(q.value(0).toString());
            head->addWidget(new QLabel("Agent:", this), r, 0);
            head->addWidget(m_agent, r, 1);
            // textActivated comes from the user's choice and not from setEditText. The m_showing
            // test adds that nothing is written while a document is being put on screen.
            connect(m_agent, &QComboBox::textActivated, this, [this](const QString& text) {
                guard([&] {
                    if (!m_showing && Model().HasDocument()) shown(Model().SetAgent(text));
                    showDocument();
                });
            });
        }
        if (m_config.RateDate) {
            m_useRateDate = new QCheckBox("Foloseste cursul valutar de la aceasta data", this);
            m_rateDate = makeEdit("DefDate");
            head->addWidget(m_useRateDate, r, 2, 1, 3);
            head->addWidget(m_rateDate, r, 5);
            // The box and the date lead to the same method, so the model gets both values together
            // whichever one changed.
            connect(m_useRateDate, &QCheckBox::toggled, this, [this](bool) { rateDateEdited(); });
            connect(m_rateDate, &QLineEdit::editingFinished, this, [this] { rateDateEdited(); });
        }
    }
    root->addLayout(head);
    // The rate date is left out because it has its own connection above and does not pass through
    // setHeaderField.
    bindHeaderEdits({m_regDate, m_number, m_date, m_client, m_explanation, m_dueDate, m_paid});

    makeLinesGrid();  // its Ctrl+R refreshes the window, as the entry controls' does
    root->addWidget(m_grid, 1);

    auto* line = new QGridLayout;
    // Lots need both the firm's setting and a document kind that carries them. The edit is made in
    // either case and merely hidden, because showLine writes to it without asking.
    const bool lots = m_settings.LotsEnabled && m_config.Lots;
    for (int i = 0; i < 7; ++i) {
        auto* title = new QLabel(kLineTitles[i], this);
        line->addWidget(title, 0, i);
        line->addWidget(makeLineEdit(kLineFields[i]), 1, i);
        if (QLatin1String(kLineFields[i]) == QLatin1String("Lot"))
            title->setVisible(lots);  // the title goes with its field
    }
    m_lineEdits["Lot"]->setVisible(lots);
    m_lineInfo = new QLabel(this);
    line->addWidget(m_lineInfo, 2, 0, 1, 7);
    root->addLayout(line);
    root->addLayout(makeLineButtons());
    chainTabOrder({m_regDate, m_number, m_date, m_tip, m_client, m_explanation, m_dueDate, m_paid, m_agent,
                   m_useRateDate, m_rateDate});
}

void TDocOutForm::buildMenu(QMenuBar* bar)
{
    auto add = [this](QMenu* menu, const QString& text, void (TDocOutForm::*slot)(), const QKeySequence& key = {}) {
        return addCommand(menu, text, slot, key);
    };
    QMenu* doc = bar->addMenu("&Document");
    add(doc, "&Insereaza", &TDocOutForm::Insert1Click, QKeySequence(Qt::CTRL | Qt::Key_Insert));
    addPeriodCommands(bar->addMenu("&Afiseaza"));
    QMenu* find = bar->addMenu("Cauta");
    add(find, "&Prima aparitie...", &TDocOutForm::SrchFirst, QKeySequence(Qt::CTRL | Qt::Key_Z));
    add(find, "Urmatoarea", &TDocOutForm::SrchNext, QKeySequence(Qt::ALT | Qt::Key_Z));
    QMenu* more = bar->addMenu("&Operatii");
    add(more, "Aplica &discount", &TDocOutForm::Aplicadiscount1Click);
    add(more, "&Total", &TDocOutForm::Total1Click, QKeySequence(Qt::CTRL | Qt::Key_T));
    add(more, "&Listeaza", &TDocOutForm::PrintBtnClick);
    if (m_config.Transfer) add(more, "T&ransfer", &TDocOutForm::Transfer1Click, QKeySequence(Qt::CTRL | Qt::Key_R));
    // Asked once, while the menu is built.
    if (Model().CanSetUnlockCode()) {
        more->addSeparator();
        add(more, "Parola de &deblocare a clientilor...", &TDocOutForm::UnlockCodeClick);
    }
}

void TDocOutForm::buildLines()
{
    newLinesTable(m_config.Policy.LineTable);
    // The calculated fields and their handler are set up before openLines, so the first rows read
    // already have them filled.
    m_items->AddCalcField("GestName", ftString, 30);
    m_items->AddCalcField("Den", ftString, 255);
    m_items->AddCalcField("UM", ftString, 4);
    m_items->AddCalcField("Val", ftFloat);
    m_items->AddCalcField("Nume", ftString, 30);
    m_items->OnCalcFields = [this](TDataSet& d) {
        const QString group = d.FieldByName("Cod_grupa").AsString();
        const QString article = d.FieldByName("Cod_articol").AsString();
        // A row without an article, such as a new one, does not ask the catalog; an article the
        // catalog does not have leaves name and unit blank.
        const auto art = article.isEmpty() ? std::nullopt : Model().Service().Catalog(group, article);
        d.FieldByName("Den").SetAsString(art ? art->Name : QString());
        d.FieldByName("UM").SetAsString(art ? art->Unit : QString());
        // Quantity times sale price: 3 pieces at 12.5 give 37.5. The VAT has its own column and is
        // not added.
        d.FieldByName("Val").SetAsFloat(d.FieldByName("Cantitate").AsFloat() * d.FieldByName("Pret_vinzare").AsFloat());
        const QString wh = d.FieldByName("Cod_gestiune").AsString();
        // The warehouse name is queried whenever a row is calculated; an empty code skips the
        // query.
        d.FieldByName("GestName").SetAsString(
            wh.isEmpty() ? QString() : m_db.Scalar(R"(SELECT "Denumire" FROM "Gest" WHERE "Cod" = ?)", {wh}).toString());
        if (m_config.Policy.LineTable == "Item_out")  // proforma lines have no agent
            d.FieldByName("Nume").SetAsString(Model().Service().AgentName(d.FieldByName("Agent").AsString()));
    };
    openLines();
    TDBGridColumns& cols = m_grid->Columns();
    for (const auto& [field, title] : m_config.Columns) {
        // Left out of the grid altogether, unlike the agent columns below, which are added and
        // hidden.
        if (field == "Lot" && !(m_settings.LotsEnabled && m_config.Lots)) continue;
        TColumn& col = cols.Add();
        col.FieldName = field;
        // The currency-equivalent price is named after the reference currency.
        col.Title.SetCaption(field == "Pret_vz_echiv_USD" ? "Pret echivalent " + m_settings.RefCurrency : title);
        // Without the agent combo, the line's agent and the agent's name are kept off screen
        // until a layout shows them.
        if (!m_config.Agent && (field == "Agent" || field == "Nume")) col.SetVisible(false);
    }
    for (const char* f : {"Pret_achizitie", "Pret_vinzare", "Val", "TVA"}) m_items->FieldByName(f).DisplayFormat = "#,##0.00";
    // Comes last, so that a saved layout is applied over the default order, captions and
    // visibility set above.
    keepLayout(m_config.LayoutFile);
}

// ---------------------------------------------------------------- showing

void TDocOutForm::showHeader()
{
    // Without a document an empty header is shown, which blanks the fields instead of leaving the
    // previous document's values.
    const bool has = Model().HasDocument();
    const DocHeader h = has ? Model().Header() : DocHeader{};
    showCommonHeader(h, has);
    m_client->setText(h.Client);
    m_clientName->setText(Model().ClientName());
    m_dueDate->setText(dateText(h.DueDate));
    m_paid->setText(numberText(Model().PaidAmount(), "0.00"));
    const bool due = Model().DueAndPaidVisible();
    const bool noKind = m_config.Kinds.isEmpty();  // a proforma always shows its due date, never a paid amount
    for (QWidget* w : std::initializer_list<QWidget*>{m_dueLabel, m_dueBox, m_dueDate}) w->setVisible(due || noKind);
    // With kinds, the due date and the paid amount appear and vanish together as the model says.
    // Without kinds the paid amount stays hidden whatever the model answers.
    for (QWidget* w : std::initializer_list<QWidget*>{m_paidLabel, m_paid}) w->setVisible(due && !noKind);
    // Does not raise textActivated, so showing a document does not write its agent back to the
    // model.
    if (m_agent) m_agent->setEditText(h.Agent);
}

void TDocOutForm::showLine()
{
    // While no line is being edited the entries are blank, except for the warehouse, which
    // proposes the one used last.
    const bool editing = Model().LineEditing();
    const DocLine l = editing ? Model().EditedLine() : DocLine{};
    m_lineEdits["Cod_gestiune"]->setText(editing ? l.Warehouse : Model().LastWarehouse());
    m_lineEdits["Cod_grupa"]->setText(l.Group);
    m_lineEdits["Cod_articol"]->setText(l.Article);
    m_lineEdits["Pret_achizitie"]->setText(numberText(l.PurchasePrice, "0.00"));
    m_lineEdits["Pret_vinzare"]->setText(numberText(l.SalePrice, "0.00"));
    // Quantities show decimals only where there are some, while prices keep two: 2.5 as a
    // quantity, 2.50 as a price.
    m_lineEdits["Cantitate"]->setText(numberText(l.Qty, "0.###"));
    m_lineEdits["Lot"]->setText(l.Lot);
    // A missing quantity or price counts as 0 here: 3 pieces at 10 give a Valoare of 30.00, and
    // with the price still empty it reads 0.00.
    m_lineInfo->setText(editing ? "TVA = " + FormatFloat("#,##0.00", l.Vat) + "   Valoare = " +
                                      FormatFloat("#,##0.00", l.Qty.value_or(0) * l.SalePrice.value_or(0))
                                : QString());
}

// ---------------------------------------------------------------- header

TOutcome TDocOutForm::setHeaderField(const QString& field)
{
    // Converts the text by the field's type and leaves the judgement to the model, whose outcome
    // is returned unchanged.
    TIssueEditorModel& m = Model();
    if (field == "Data_inregistrarii") return m.SetRegDate(textDate(m_regDate->text()));
    if (field == "Numar") return m.SetNumber(textNumber(m_number->text()));
    if (field == "Data") return m.SetDate(textDate(m_date->text()));
    if (field == "Data_scadenta") return m.SetDueDate(textDate(m_dueDate->text()));
    if (field == "Client") return m.SetClient(m_client->text());
    if (field == "Explicatie") return m.SetExplanation(m_explanation->text());
    if (field == "Suma") return m.SetPaid(textNumber(m_paid->text()));
    if (field == "Tip") return m.SetType(m_tip->currentText());
    // A name that is not handled above counts as done, so it raises no message.
    return TOutcome::Success();
}

void TDocOutForm::headerFieldDone(const QString& field, const TOutcome& outcome)
{
    // The client is known now, so the focus moves on; after a refusal it is not moved.
    if (outcome && field == "Client") m_explanation->setFocus();
}

void TDocOutForm::noDocumentInPeriod()
{
    // showDocument draws what the model holds, so the model is emptied first; otherwise a document
    // outside the period would stay on screen.
    Model().Clear();
    showDocument();
}

void TDocOutForm::Aplicadiscount1Click()
{
    // Text still in an entry field must reach the model first, or the discount would be worked out
    // from old values. When it is refused, the command stops here.
    if (!takeTypedText()) return;
    PostStatusText(" Calculez...");
    if (shown(Model().ApplyDiscount())) PostStatusText("OK. Aplicarea discount-ului s-a încheiat.");
    // The model changes the lines without going through the grid's table, so the table is read
    // again. This also happens after a refusal, so the screen matches what is stored.
    m_items->Refresh();
    showDocument();
}

void TDocOutForm::Transfer1Click()
{
    // The typed text is taken over first, so that the transfer starts from what the user sees.
    if (!takeTypedText()) return;
    shown(Model().Transfer());
    m_items->Refresh();
    showDocument();
}

void TDocOutForm::SrchFirst()
{
    if (!takeTypedText()) return;
    // A reference into the model, so the criteria typed in the dialog are the ones SrchNext uses.
    // LastFound is set back before the question, so even after a cancelled dialog the next search
    // starts from the beginning.
    TSearchCriteria& c = Model().Search();
    c.LastFound = -1;
    if (!AskSearch || !AskSearch(c)) return;
    SrchNext();
}

void TDocOutForm::SrchNext()
{
    TOutcome o;
    {
        // The inner block takes the working message away before shown can put up a message of its
        // own.
        TWorkMessage working(this, SearchingText);
        o = Model().SearchNext();
    }
    if (!shown(o)) return;
    showDocument();
    // An article or price search shows the line it found.
    const int row = Model().SearchLineRow();
    // A negative row means the match is not in a line. Otherwise the row is turned into the line's
    // number and located by it, so the order of the rows in the grid does not matter.
    if (row >= 0) m_items->Locate("Contor_secundar", {Model().LineContorSec(row)});
}

void TDocOutForm::UnlockCodeClick()
{
    // The confirmation appears only when the model accepted the new code.
    if (shown(Model().SetUnlockCode())) ShowMessage(LockMsg::CodeSet);
}

void TDocOutForm::DateButtonClick(const QString& field)
{
    QLineEdit* e = HeaderEdit(field);
    // Without a document there is nothing the date could be written to, so the calendar does not
    // open.
    if (!e || !Model().HasDocument() || !PickDate) return;
    QDate d = textDate(e->text());
    if (!PickDate(d)) return;
    e->setText(dateText(d));
    // setText does not raise editingFinished, so the chosen date is passed on by hand, along the
    // same way as a typed one.
    headerEdited(field);
}

void TDocOutForm::reloadDocument()
{
    TIssueEditorModel& m = Model();
    // A current document that is not counted among the user's own is let go in favour of the last
    // own one. Otherwise the same document is loaded again by its Contor, so changes stored
    // meanwhile appear.
    if (m.HasDocument() && !m.IsOwnDocument(m.Header().Contor)) {
        m.Clear();
        go(m.LastOwnDocument());
        return;
    }
    if (m.HasDocument()) m.Load(m.Header().Contor);
    m_items->Refresh();
    showDocument();
}

// ---------------------------------------------------------------- lines

void TDocOutForm::LineLookupKey(const QString& field)
{
    if (m_config.CatalogLines) {
        // The warehouse picker, or the article picker of the catalog; no price choice.
        if (field == "Pret_achizitie") return;
        // The warehouse field opens the warehouse picker; any other field that gets here opens the
        // article picker.
        const bool warehouse = field == "Cod_gestiune";
        const TOutcome o = warehouse ? Model().PickWarehouse() : Model().PickArticles();
        shown(o);
        showLine();
        // The focus goes to what is still to be entered: the group after a warehouse, the quantity
        // after an article.
        if (o) m_lineEdits[warehouse ? "Cod_grupa" : "Cantitate"]->setFocus();
        return;
    }
    TOutcome o = field == "Pret_achizitie" ? Model().PickPurchasePrice() : Model().PickFromStock();
    shown(o);
    // Drawn after a refusal too, so the entries show what the model holds.
    showLine();
    if (o) {
        // The quantity typed next replaces the one the picker proposed.
        m_lineEdits["Cantitate"]->setFocus();
        m_lineEdits["Cantitate"]->selectAll();
    }
}

void TDocOutForm::rateDateEdited()
{
    // The box and the date edit are made together in buildWidgets, so testing the box is enough
    // for both.
    if (m_useRateDate) Model().SetRateDate(m_useRateDate->isChecked(), textDate(m_rateDate->text()));
}

// ---------------------------------------------------------------- events

bool TDocOutForm::eventFilter(QObject* watched, QEvent* event)
{
    // Built once and shared by the windows. A text in the config's Status takes precedence, and a
    // control without an entry in either gets "...".
    static const QHash<QString, QString> status{
        {"Data_inregistrarii", "Specificati data la care efectuati înregistrarea documentului !"},
        {"Numar", "Specificati numarul si data documentului de incasare!"},
        {"Data", "Specificati numarul si data documentului de incasare!"},
        {"Tip", "Specificati CHI, EXT sau FCT pentru chitanta, extras sau factura."},
        {"Data_scadenta", "Optional, puteti specifica o data scadenta pentru factura emisa."},
        {"Suma", "In cazul achitarii (partiale) a facturii sau chitantei fiscale, specificati aici suma."},
        {"Client", "Apsati <Ctrl-Enter> pentru a selecta clientul din catalog!"},
        {"Cod_gestiune", "Apasati CTRL-ENTER pentru a selecta gestiunea si articolul din stocurile curente!"},
        {"Cod_grupa", "Apasati CTRL-ENTER pentru a selecta gestiunea si articolul din stocurile curente!"},
        {"Cod_articol", "Apasati CTRL-ENTER pentru a selecta gestiunea si articolul din stocurile curente!"},
        {"Pret_achizitie", "Apasati CTRL-ENTER pentru a selecta pretul din stocurile curente!"},
    };
    const QString name = watched->objectName();
    if (event->type() == QEvent::FocusIn && watched != m_grid)
        PostStatusText(m_config.Status.contains(name) ? m_config.Status.value(name) : status.value(name, "..."));
    // Ctrl+R in an entry control or the lines grid refreshes; it never reaches the transfer's shortcut.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out and the rest compared exactly, so Ctrl+Shift+R is not
        // taken for a refresh.
        if (k->key() == Qt::Key_R && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            // Accepting the ShortcutOverride tells Qt to deliver the key to the control instead of
            // firing a shortcut. The same key then arrives as a KeyPress, and only that one
            // refreshes, so a single press does not refresh twice.
            event->accept();
            if (event->type() == QEvent::KeyPress) guard([this] { RefreshClick(); });
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool ctrlEnter = IsCtrlEnter(event);
        // The client is shown again whatever the outcome, and the focus moves on to the
        // explanation.
        if (ctrlEnter && name == "Client") {
            guard([this] {
                shown(Model().LookupClient());
                showDocument();
                m_explanation->setFocus();
            });
            return true;
        }
        if (ctrlEnter && (name == "Cod_gestiune" || name == "Cod_grupa" || name == "Cod_articol" ||
                          name == "Pret_achizitie")) {
            guard([&] { LineLookupKey(name); });
            return true;
        }
        // In the paid amount, the last entry of the main header rows, PageUp goes to the prior
        // document and PageDown to the next.
        if (name == "Suma" && (k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown)) {
            guard([&] { k->key() == Qt::Key_PageUp ? PriorClick() : NextClick(); });
            return true;
        }
    }
    // Same picker as Ctrl+Enter, but the focus stays where it is.
    if (event->type() == QEvent::MouseButtonDblClick && name == "Client") {
        guard([this] {
            shown(Model().LookupClient());
            showDocument();
        });
        return true;
    }
    // Whatever was not handled above goes to the base window, which has key handling of its own.
    return TDocumentWindow::eventFilter(watched, event);
}

void ShowDocOutForm(TMainForm& form)
{
    ShowDocumentWindowOf<TDocOutForm>(form, DocOutForm);
}
