#include "editors/issue_editor.h"

#include "controls/date_calendar.h"
#include "controls/date_dialogs.h"
#include "controls/db_grid.h"
#include "controls/grid_layout.h"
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
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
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

QPointer<QWidget> DocOutForm;

namespace {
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
    TDocFormConfig c = Return();
    c.Policy = DocPolicy::Proforma();
    c.LayoutFile = "DocProf.cfg";
    c.Kinds.clear();
    c.Browse = true;
    c.Transfer = false;
    c.Agent = false;
    c.StartWithNew = false;
    c.Lots = false;
    c.Columns = {{"GestName", "Gestiune"},       {"Cod_grupa", "Grupa"},   {"Cod_articol", "Cod articol"},
                 {"Den", "Denumire"},             {"Pret_achizitie", "Pret achizitie"},
                 {"Cantitate", "Cantitate"},      {"UM", "U.M."},           {"Pret_vinzare", "Pret vinzare"},
                 {"Pret_vz_echiv_USD", "Pret echivalent USD"}, {"TVA", "TVA"}, {"Val", "Valoare"}};
    c.Status["Numar"] = c.Status["Data"] = "Specificati numarul si data documentului!";
    c.Status.remove("Tip");
    c.Status["Pret_achizitie"] = "...";
    return c;
}

TDocOutForm::TDocOutForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent)
    : TDocOutForm(db, settings, std::move(user), today, TDocFormConfig::Issue(), parent)
{
}

TDocOutForm::TDocOutForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                         TDocFormConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_db(db), m_settings(settings)
{
    m_model = std::make_unique<TIssueEditorModel>(db, settings, user, today, TIssueEditorModel::Hooks{}, m_config.Policy);
    Hooks().Transfer = [this, &db, &settings, user, today](double contor) {
        RunTransfer(this, db, settings, user, today, contor);
    };
    Hooks().Ask = [](const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        return MessageDlg(text, type, buttons);
    };
    Hooks().Notify = [](const QString& text, TMsgDlgType type) { MessageDlg(text, type, mbOK); };
    Hooks().Beep = [] { Beep(); };
    Hooks().AskUnlockCode = [](QString& code) {
        return InputPassword(LockMsg::Caption, LockMsg::Prompt, code);
    };
    Hooks().ClientLookup = [this](const QString& current) -> std::optional<QString> {
        QString code = current;
        if (!ClientLookupSelect(this, code)) return std::nullopt;
        return code;
    };
    Hooks().GridDiscount = [&db](const QString& client, const QString& group) -> std::optional<double> {
        const QVariant grid = db.Scalar(R"(SELECT "Grila" FROM "Client" WHERE "Cod_client" = ?)", {client});
        if (!grid.isValid() || grid.isNull()) return std::nullopt;
        return discountFor(db, grid.toInt(), group);
    };
    Hooks().SelectFromStock = [this](const StockPickRequest& r) -> std::optional<StockPick> {
        StockPick p{r.Warehouse, r.Group, r.Article, r.Lot, r.Agent, r.PurchasePrice, r.Qty};
        if (!::SelectFromStock(this, p.Warehouse, p.Group, p.Article, p.Lot, p.Agent, p.PurchasePrice, p.Qty))
            return std::nullopt;
        return p;
    };
    Hooks().SelectPurchasePrice = [this](const QString& warehouse, const QString& group, const QString& article,
                                         double current) -> std::optional<double> {
        double price = current;
        if (!::SelectPurchasePrice(this, warehouse, group, price, article)) return std::nullopt;
        return price;
    };
    Hooks().AskDiscountPercent = [this](double proposed) -> std::optional<double> {
        double percent = proposed;
        if (!ExecuteDiscountDlg(this, percent)) return std::nullopt;
        return percent;
    };
    // "&Listeaza": the print switches of the last print are offered again.
    Hooks().Print = [this, &db, &settings, switches = TPrintSwitches{}](double contor) mutable {
        PrintDocument(db, settings, contor, switches, DefaultDocumentPrintHooks(this, db, settings));
    };
    Hooks().AskNewUnlockCode = [](bool hasCode, QString& current, QString& code, QString& repeated) {
        if (hasCode && !InputPassword(LockMsg::Caption, LockMsg::CurrentPrompt, current)) return false;
        return InputPassword(LockMsg::Caption, LockMsg::NewPrompt, code) &&
               InputPassword(LockMsg::Caption, LockMsg::RepeatPrompt, repeated);
    };
    Hooks().WarehouseLookup = [this](const QString& current) -> std::optional<QString> {
        QString code = current;
        if (!GestLookupSelect(this, code)) return std::nullopt;
        return code;
    };
    Hooks().ArticleLookup = [this](const QString& group, const QString& article) {
        std::vector<TArticleKey> chosen;
        if (!CatLookupSelect(this, group, article, chosen)) chosen.clear();
        return chosen;
    };
    AskPeriod = [this](QDate& first, QDate& last) { return AskInterval(this, first, last); };
    AskSearch = [this, &settings](TSearchCriteria& c) { return AskSearchCriteria(this, c, false, settings); };
    PickDate = [this](QDate& date) { return PickDateFromCalendar(this, date); };
    setWindowTitle(m_model->Caption());
    buildWidgets();
    if (m_rateDate) m_rateDate->setText(dateText(today));
    openLines();
    AddOns().NotifyDocOutForm(*this, m_menuBar, nullptr, m_items.get());
    const double last = m_model->LastOwnDocument();
    if (last > 0) go(last);
    if (last <= 0 || m_config.StartWithNew) guard([this] { shown(m_model->NewDocument()); });
    showDocument();
}

TDocOutForm::~TDocOutForm()
{
    if (m_layout) m_layout->Save();
    if (DocOutForm == this) DocOutForm = nullptr;
}

void TDocOutForm::guard(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

bool TDocOutForm::shown(const TOutcome& o, bool statusOnly)
{
    if (o.Ok()) return true;
    if (!o.Message().isEmpty()) {
        if (statusOnly)
            PostStatusText(o.Message());
        else
            MessageDlg(o.Message(), mtWarning, mbOK);
    }
    if (o.Refusal && !o.Refusal->Field.isEmpty())
        if (QLineEdit* e = HeaderEdit(o.Refusal->Field)) e->setFocus();
    return false;
}

// ---------------------------------------------------------------- widgets

void TDocOutForm::buildWidgets()
{
    auto* root = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    m_menuBar = bar;
    buildMenu(bar);
    root->setMenuBar(bar);

    auto* nav = new QHBoxLayout;
    const struct {
        const char* text;
        const char* hint;
        void (TDocOutForm::*slot)();
    } buttons[] = {
        {"|<", "Primul document", &TDocOutForm::FirstClick},       {"<", "Precedentul document", &TDocOutForm::PriorClick},
        {">", "Urmatorul document", &TDocOutForm::NextClick},      {">|", "Ultimul document", &TDocOutForm::LastClick},
        {"+", "Document nou", &TDocOutForm::Insert1Click},         {"-", "Sterge document", &TDocOutForm::DeleteClick},
        {"^", "Editeaza document", nullptr},                       {"v", "Salveaza document", &TDocOutForm::PostClick},
        {"x", "Anuleaza modificarile", &TDocOutForm::CancelClick}, {"o", "Actualizeaza datele", &TDocOutForm::RefreshClick},
    };
    for (const auto& b : buttons) {
        const bool browse = b.slot == &TDocOutForm::FirstClick || b.slot == &TDocOutForm::PriorClick ||
                            b.slot == &TDocOutForm::NextClick || b.slot == &TDocOutForm::LastClick || !b.slot;
        if (browse && !m_config.Browse) continue;
        auto* t = new QToolButton(this);
        t->setText(b.text);
        t->setToolTip(b.hint);
        if (b.slot) connect(t, &QToolButton::clicked, this, [this, s = b.slot] { guard([&] { (this->*s)(); }); });
        nav->addWidget(t);
    }
    auto* print = new QToolButton(this);
    print->setText("&Listeaza");
    connect(print, &QToolButton::clicked, this, [this] { guard([this] { PrintBtnClick(); }); });
    nav->addStretch();
    nav->addWidget(print);
    root->addLayout(nav);

    auto* head = new QGridLayout;
    auto edit = [this](const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->installEventFilter(this);
        return e;
    };
    m_contor = edit("Contor");
    m_contor->setReadOnly(true);
    m_regDate = edit("Data_inregistrarii");
    m_number = edit("Numar");
    m_tip = new QComboBox(this);
    m_tip->setObjectName("Tip");
    m_tip->setEditable(true);
    m_tip->addItems(m_config.Kinds);
    m_tip->installEventFilter(this);
    m_date = edit("Data");
    m_client = edit("Client");
    m_clientName = new QLabel(this);
    m_explanation = edit("Explicatie");
    m_dueDate = edit("Data_scadenta");
    m_paid = edit("Suma");
    // The calendar buttons of the three dates.
    auto dateBox = [this](QLineEdit* e) {
        auto* box = new QWidget(this);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(e);
        auto* b = new QToolButton(box);
        b->setText("...");
        b->setFocusPolicy(Qt::NoFocus);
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
    int r = 0;
    head->addWidget(new QLabel("Nr. inreg.:", this), r, 0);
    head->addWidget(m_contor, r, 1);
    head->addWidget(new QLabel("Data inreg.:", this), r, 2);
    head->addWidget(regDateBox, r, 3);
    head->addWidget(new QLabel("Numar:", this), r, 4);
    head->addWidget(m_number, r, 5);
    head->addWidget(new QLabel("Data:", this), r, 6);
    head->addWidget(dateBoxW, r, 7);
    ++r;
    m_tipLabel = new QLabel("Tip:", this);
    head->addWidget(m_tipLabel, r, 0);
    head->addWidget(m_tip, r, 1);
    m_tipLabel->setVisible(!m_config.Kinds.isEmpty());
    m_tip->setVisible(!m_config.Kinds.isEmpty());
    head->addWidget(new QLabel("Client:", this), r, 2);
    head->addWidget(m_client, r, 3);
    head->addWidget(m_clientName, r, 4, 1, 4);
    ++r;
    head->addWidget(new QLabel("Explicatie:", this), r, 0);
    head->addWidget(m_explanation, r, 1, 1, 3);
    head->addWidget(m_dueLabel, r, 4);
    head->addWidget(m_dueBox, r, 5);
    head->addWidget(m_paidLabel, r, 6);
    head->addWidget(m_paid, r, 7);
    if (m_config.Agent || m_config.RateDate) {
        ++r;
        if (m_config.Agent) {
            m_agent = new QComboBox(this);
            m_agent->setObjectName("Agent");
            m_agent->setEditable(true);
            QSqlQuery q = m_db.Exec(R"(SELECT "Init" FROM "User" ORDER BY "Init")");
            while (q.next()) m_agent->addItem(q.value(0).toString());
            head->addWidget(new QLabel("Agent:", this), r, 0);
            head->addWidget(m_agent, r, 1);
            connect(m_agent, &QComboBox::textActivated, this, [this](const QString& text) {
                guard([&] {
                    if (!m_showing && m_model->HasDocument()) shown(m_model->SetAgent(text));
                    showDocument();
                });
            });
        }
        if (m_config.RateDate) {
            m_useRateDate = new QCheckBox("Foloseste cursul valutar de la aceasta data", this);
            m_rateDate = edit("DefDate");
            head->addWidget(m_useRateDate, r, 2, 1, 3);
            head->addWidget(m_rateDate, r, 5);
            connect(m_useRateDate, &QCheckBox::toggled, this, [this](bool) { rateDateEdited(); });
            connect(m_rateDate, &QLineEdit::editingFinished, this, [this] { rateDateEdited(); });
        }
    }
    root->addLayout(head);
    for (QLineEdit* e : {m_regDate, m_number, m_date, m_client, m_explanation, m_dueDate, m_paid})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (e->isModified()) guard([&] { headerEdited(e->objectName()); });
            e->setModified(false);
        });
    connect(m_tip, &QComboBox::textActivated, this, [this](const QString&) { guard([this] { headerEdited("Tip"); }); });

    m_grid = new TDBGridNormal(this);
    m_grid->ReadOnly = true;
    m_grid->OnDblClick = [this](TNormalCustomDBGrid&) { guard([this] { LineEdit(-1); }); };
    m_grid->installEventFilter(this);  // its Ctrl+R refreshes the window, as the entry controls' does
    root->addWidget(m_grid, 1);

    auto* line = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        line->addWidget(new QLabel(kLineTitles[i], this), 0, i);
        QLineEdit* e = edit(kLineFields[i]);
        m_lineEdits.insert(kLineFields[i], e);
        line->addWidget(e, 1, i);
        connect(e, &QLineEdit::textEdited, this, [this](const QString&) {
            if (!m_model->LineEditing()) guard([this] {
                    if (!shown(m_model->NewLine())) showLine();
                });
        });
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (e->isModified()) guard([&] { lineEdited(e->objectName()); });
            e->setModified(false);
        });
    }
    m_lineEdits["Lot"]->setVisible(m_settings.LotsEnabled && m_config.Lots);
    m_lineInfo = new QLabel(this);
    line->addWidget(m_lineInfo, 2, 0, 1, 7);
    auto* lineButtons = new QHBoxLayout;
    const struct {
        const char* text;
        void (TDocOutForm::*slot)();
    } lb[] = {{"Insereaza", &TDocOutForm::LineInsert},
              {"Salveaza", &TDocOutForm::LinePost},
              {"Anuleaza", &TDocOutForm::LineCancel},
              {"Sterge", &TDocOutForm::LineDelete}};
    for (const auto& b : lb) {
        auto* t = new QToolButton(this);
        t->setText(b.text);
        connect(t, &QToolButton::clicked, this, [this, s = b.slot] { guard([&] { (this->*s)(); }); });
        lineButtons->addWidget(t);
    }
    lineButtons->addStretch();
    root->addLayout(line);
    root->addLayout(lineButtons);
}

void TDocOutForm::buildMenu(QMenuBar* bar)
{
    auto add = [this](QMenu* menu, const QString& text, void (TDocOutForm::*slot)(), const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, slot] { guard([&] { (this->*slot)(); }); });
        return a;
    };
    QMenu* doc = bar->addMenu("&Document");
    add(doc, "&Insereaza", &TDocOutForm::Insert1Click, QKeySequence(Qt::CTRL | Qt::Key_Insert));
    QMenu* view = bar->addMenu("&Afiseaza");
    add(view, "&Integral", &TDocOutForm::ShowAllDocsClick);
    add(view, "&Perioada", &TDocOutForm::ShowIntervalClick);
    QMenu* find = bar->addMenu("Cauta");
    add(find, "&Prima aparitie...", &TDocOutForm::SrchFirst, QKeySequence(Qt::CTRL | Qt::Key_Z));
    add(find, "Urmatoarea", &TDocOutForm::SrchNext, QKeySequence(Qt::ALT | Qt::Key_Z));
    QMenu* more = bar->addMenu("&Operatii");
    add(more, "Aplica &discount", &TDocOutForm::Aplicadiscount1Click);
    add(more, "&Total", &TDocOutForm::Total1Click, QKeySequence(Qt::CTRL | Qt::Key_T));
    add(more, "&Listeaza", &TDocOutForm::PrintBtnClick);
    if (m_config.Transfer) add(more, "T&ransfer", &TDocOutForm::Transfer1Click, QKeySequence(Qt::CTRL | Qt::Key_R));
    if (m_model->CanSetUnlockCode()) {
        more->addSeparator();
        add(more, "Parola de &deblocare a clientilor...", &TDocOutForm::UnlockCodeClick);
    }
}

void TDocOutForm::openLines()
{
    m_items = std::make_unique<TTable>();
    m_items->SetDatabase(&m_db);
    m_items->TableName = m_config.Policy.LineTable;
    m_items->AddCalcField("GestName", ftString, 30);
    m_items->AddCalcField("Den", ftString, 255);
    m_items->AddCalcField("UM", ftString, 4);
    m_items->AddCalcField("Val", ftFloat);
    m_items->AddCalcField("Nume", ftString, 30);
    m_items->OnCalcFields = [this](TDataSet& d) {
        const QString group = d.FieldByName("Cod_grupa").AsString();
        const QString article = d.FieldByName("Cod_articol").AsString();
        const auto art = article.isEmpty() ? std::nullopt : m_model->Service().Catalog(group, article);
        d.FieldByName("Den").SetAsString(art ? art->Name : QString());
        d.FieldByName("UM").SetAsString(art ? art->Unit : QString());
        d.FieldByName("Val").SetAsFloat(d.FieldByName("Cantitate").AsFloat() * d.FieldByName("Pret_vinzare").AsFloat());
        const QString wh = d.FieldByName("Cod_gestiune").AsString();
        d.FieldByName("GestName").SetAsString(
            wh.isEmpty() ? QString() : m_db.Scalar(R"(SELECT "Denumire" FROM "Gest" WHERE "Cod" = ?)", {wh}).toString());
        if (m_config.Policy.LineTable == "Item_out")  // proforma lines have no agent
            d.FieldByName("Nume").SetAsString(m_model->Service().AgentName(d.FieldByName("Agent").AsString()));
    };
    m_items->Open();
    m_items->SetRange({-1.0}, {-1.0});
    m_itemsSource = std::make_unique<TDataSource>(m_items.get());
    m_grid->SetDataSource(m_itemsSource.get());
    TDBGridColumns& cols = m_grid->Columns();
    for (const auto& [field, title] : m_config.Columns) {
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
    m_columnsPersistent = std::make_unique<TColumnsPersistent>(cols);
    const QString dir = m_db.PrivateDatabase() ? m_db.PrivateDatabase()->Directory() : QString();
    if (!dir.isEmpty())
        m_layout = std::make_unique<TLayoutFile>(QDir(dir).filePath(m_config.LayoutFile),
                                                 std::vector<TPersistent*>{m_columnsPersistent.get()});
}

QLineEdit* TDocOutForm::HeaderEdit(const QString& field) const
{
    for (QLineEdit* e : {m_contor, m_regDate, m_number, m_date, m_client, m_explanation, m_dueDate, m_paid})
        if (e && e->objectName() == field) return e;
    return nullptr;
}

QLineEdit* TDocOutForm::LineEditor(const QString& field) const { return m_lineEdits.value(field); }

// ---------------------------------------------------------------- showing

void TDocOutForm::showDocument()
{
    m_showing = true;
    const bool has = m_model->HasDocument();
    const DocHeader h = has ? m_model->Header() : DocHeader{};
    m_contor->setText(has ? FormatFloat("0", h.Contor) : QString());
    m_regDate->setText(dateText(h.RegDate));
    m_number->setText(numberText(h.Number, "0"));
    m_tip->setEditText(h.Tip);
    m_date->setText(dateText(h.Date));
    m_client->setText(h.Client);
    m_clientName->setText(m_model->ClientName());
    m_explanation->setText(h.Explicatie);
    m_dueDate->setText(dateText(h.DueDate));
    m_paid->setText(numberText(m_model->PaidAmount(), "0.00"));
    const bool due = m_model->DueAndPaidVisible();
    const bool noKind = m_config.Kinds.isEmpty();  // a proforma always shows its due date, never a paid amount
    for (QWidget* w : std::initializer_list<QWidget*>{m_dueLabel, m_dueBox, m_dueDate}) w->setVisible(due || noKind);
    for (QWidget* w : std::initializer_list<QWidget*>{m_paidLabel, m_paid}) w->setVisible(due && !noKind);
    if (m_agent) m_agent->setEditText(h.Agent);
    m_items->SetRange({has ? h.Contor : -1.0}, {has ? h.Contor : -1.0});
    setWindowTitle(m_model->Caption());
    m_showing = false;
    showLine();
}

void TDocOutForm::showLine()
{
    const bool editing = m_model->LineEditing();
    const DocLine l = editing ? m_model->EditedLine() : DocLine{};
    m_lineEdits["Cod_gestiune"]->setText(editing ? l.Warehouse : m_model->LastWarehouse());
    m_lineEdits["Cod_grupa"]->setText(l.Group);
    m_lineEdits["Cod_articol"]->setText(l.Article);
    m_lineEdits["Pret_achizitie"]->setText(numberText(l.PurchasePrice, "0.00"));
    m_lineEdits["Pret_vinzare"]->setText(numberText(l.SalePrice, "0.00"));
    m_lineEdits["Cantitate"]->setText(numberText(l.Qty, "0.###"));
    m_lineEdits["Lot"]->setText(l.Lot);
    m_lineInfo->setText(editing ? "TVA = " + FormatFloat("#,##0.00", l.Vat) + "   Valoare = " +
                                      FormatFloat("#,##0.00", l.Qty.value_or(0) * l.SalePrice.value_or(0))
                                : QString());
}

void TDocOutForm::go(double contor)
{
    if (contor <= 0) return;
    if (!shown(m_model->PostPending())) return;
    m_model->Load(contor);
    showDocument();
}

// ---------------------------------------------------------------- header

void TDocOutForm::headerEdited(const QString& field)
{
    if (m_showing || !m_model->HasDocument()) return;
    TOutcome o;
    if (field == "Data_inregistrarii") o = m_model->SetRegDate(textDate(m_regDate->text()));
    else if (field == "Numar") o = m_model->SetNumber(textNumber(m_number->text()));
    else if (field == "Data") o = m_model->SetDate(textDate(m_date->text()));
    else if (field == "Data_scadenta") o = m_model->SetDueDate(textDate(m_dueDate->text()));
    else if (field == "Client") o = m_model->SetClient(m_client->text());
    else if (field == "Explicatie") o = m_model->SetExplanation(m_explanation->text());
    else if (field == "Suma") o = m_model->SetPaid(textNumber(m_paid->text()));
    else if (field == "Tip") o = m_model->SetType(m_tip->currentText());
    shown(o);
    showDocument();
    if (o && field == "Client") m_explanation->setFocus();
}

void TDocOutForm::Insert1Click()
{
    if (shown(m_model->NewDocument())) {
        showDocument();
        m_regDate->setFocus();
    } else {
        showDocument();
    }
}

void TDocOutForm::PostClick()
{
    if (!shown(m_model->PostPending())) return;
    showDocument();
}

void TDocOutForm::CancelClick()
{
    shown(m_model->CancelHeader());
    showDocument();
    if (m_model->IsNewDocument()) m_regDate->setFocus();
}

void TDocOutForm::DeleteClick()
{
    // The rights refusal goes to the status line, after the beep.
    const TOutcome o = m_model->DeleteDocument();
    shown(o, o.Message() == DocMsg::NoRights);
    showDocument();
}

void TDocOutForm::FirstClick() { go(m_model->NeighbourDocument(0, TIssueEditorModel::First)); }
void TDocOutForm::PriorClick()
{
    if (m_model->HasDocument()) go(m_model->NeighbourDocument(m_model->Header().Contor, TIssueEditorModel::Prior));
}
void TDocOutForm::NextClick()
{
    if (m_model->HasDocument()) go(m_model->NeighbourDocument(m_model->Header().Contor, TIssueEditorModel::Next));
}
void TDocOutForm::LastClick() { go(m_model->NeighbourDocument(0, TIssueEditorModel::Last)); }

void TDocOutForm::RefreshClick() { RefreshTimerTick(); }

void TDocOutForm::ShowIntervalClick()
{
    QDate first = m_model->PeriodFirst(), last = m_model->PeriodLast();
    if (!AskPeriod || !AskPeriod(first, last)) return;
    if (!shown(m_model->PostPending())) return;
    m_model->SetPeriod(first, last);
    setWindowTitle(m_model->Caption());
    const double newest = m_model->NeighbourDocument(0, TIssueEditorModel::Last);
    if (newest > 0)
        go(newest);
    else {
        m_model->Clear();
        showDocument();
    }
}

void TDocOutForm::ShowAllDocsClick()
{
    if (!m_model->PeriodActive()) return;
    m_model->ShowAll();
    setWindowTitle(m_model->Caption());
    if (!m_model->HasDocument()) go(m_model->LastOwnDocument());
}

void TDocOutForm::Total1Click()
{
    shown(m_model->Totals());
    showDocument();
}

void TDocOutForm::Aplicadiscount1Click()
{
    PostStatusText(" Calculez...");
    if (shown(m_model->ApplyDiscount())) PostStatusText("OK. Aplicarea discount-ului s-a încheiat.");
    m_items->Refresh();
    showDocument();
}

void TDocOutForm::PrintBtnClick()
{
    shown(m_model->Print());
    showDocument();
}

void TDocOutForm::Transfer1Click()
{
    shown(m_model->Transfer());
    m_items->Refresh();
    showDocument();
}

void TDocOutForm::SrchFirst()
{
    TSearchCriteria& c = m_model->Search();
    c.LastFound = -1;
    if (!AskSearch || !AskSearch(c)) return;
    SrchNext();
}

void TDocOutForm::SrchNext()
{
    TOutcome o;
    {
        TWorkMessage working(this, SearchingText);
        o = m_model->SearchNext();
    }
    if (!shown(o)) return;
    showDocument();
    // An article or price search shows the line it found.
    const int row = m_model->SearchLineRow();
    if (row >= 0) m_items->Locate("Contor_secundar", {m_model->Lines()[size_t(row)].ContorSec});
}

void TDocOutForm::UnlockCodeClick()
{
    if (shown(m_model->SetUnlockCode())) ShowMessage(LockMsg::CodeSet);
}

void TDocOutForm::DateButtonClick(const QString& field)
{
    QLineEdit* e = HeaderEdit(field);
    if (!e || !m_model->HasDocument() || !PickDate) return;
    QDate d = textDate(e->text());
    if (!PickDate(d)) return;
    e->setText(dateText(d));
    headerEdited(field);
}

void TDocOutForm::RefreshTimerTick()
{
    guard([this] {
        // Pending changes are saved; a refused one stays pending and is shown at the next save.
        if (m_model->LineEditing() || m_model->HeaderModified()) {
            if (!m_model->PostPending()) return;
        }
        if (m_model->HasDocument() && !m_model->IsOwnDocument(m_model->Header().Contor)) {
            m_model->Clear();
            go(m_model->LastOwnDocument());
            return;
        }
        if (m_model->HasDocument()) m_model->Load(m_model->Header().Contor);
        m_items->Refresh();
        showDocument();
    });
}

// ---------------------------------------------------------------- lines

void TDocOutForm::lineEdited(const QString& field)
{
    if (!m_model->LineEditing()) return;
    QLineEdit* e = m_lineEdits.value(field);
    QVariant v = e->text().trimmed();
    if (field.startsWith("Pret") || field == "Cantitate") {
        const auto n = textNumber(e->text());
        v = n ? QVariant(*n) : QVariant();
    }
    shown(m_model->SetLineField(field, v));
    showLine();
}

void TDocOutForm::LineInsert()
{
    shown(m_model->NewLine());
    showLine();
    m_lineEdits["Cod_articol"]->setFocus();
}

void TDocOutForm::LinePost()
{
    if (shown(m_model->PostLine())) {
        m_items->Refresh();
        showDocument();
    }
}

void TDocOutForm::LineCancel()
{
    m_model->CancelLine();
    showLine();
}

void TDocOutForm::LineDelete()
{
    int row = -1;
    if (!m_items->IsEmpty()) {
        const double sec = m_items->FieldByName("Contor_secundar").AsFloat();
        for (size_t i = 0; i < m_model->Lines().size(); ++i)
            if (m_model->Lines()[i].ContorSec == sec) row = int(i);
    }
    const TOutcome o = m_model->DeleteLine(row);
    shown(o, o.Message() == DocMsg::NoRights);
    m_items->Refresh();
    showDocument();
}

void TDocOutForm::LineEdit(int row)
{
    if (row < 0 && !m_items->IsEmpty()) {
        const double sec = m_items->FieldByName("Contor_secundar").AsFloat();
        for (size_t i = 0; i < m_model->Lines().size(); ++i)
            if (m_model->Lines()[i].ContorSec == sec) row = int(i);
    }
    shown(m_model->BeginLineEdit(row));
    showLine();
}

void TDocOutForm::LineLookupKey(const QString& field)
{
    if (m_config.CatalogLines) {
        // The warehouse picker, or the article picker of the catalog; no price choice.
        if (field == "Pret_achizitie") return;
        const bool warehouse = field == "Cod_gestiune";
        const TOutcome o = warehouse ? m_model->PickWarehouse() : m_model->PickArticles();
        shown(o);
        showLine();
        if (o) m_lineEdits[warehouse ? "Cod_grupa" : "Cantitate"]->setFocus();
        return;
    }
    TOutcome o = field == "Pret_achizitie" ? m_model->PickPurchasePrice() : m_model->PickFromStock();
    shown(o);
    showLine();
    if (o) m_lineEdits["Cantitate"]->setFocus();
}

void TDocOutForm::rateDateEdited()
{
    if (m_useRateDate) m_model->SetRateDate(m_useRateDate->isChecked(), textDate(m_rateDate->text()));
}

// ---------------------------------------------------------------- events

bool TDocOutForm::eventFilter(QObject* watched, QEvent* event)
{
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
        if (k->key() == Qt::Key_R && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            event->accept();
            if (event->type() == QEvent::KeyPress) guard([this] { RefreshClick(); });
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool ctrlEnter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                               (k->modifiers() & Qt::ControlModifier);
        if (ctrlEnter && name == "Client") {
            guard([this] {
                shown(m_model->LookupClient());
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
        if (name == "Suma" && (k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown)) {
            guard([&] { k->key() == Qt::Key_PageUp ? PriorClick() : NextClick(); });
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && name == "Client") {
        guard([this] {
            shown(m_model->LookupClient());
            showDocument();
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDocOutForm::closeEvent(QCloseEvent* event)
{
    bool ok = true;
    guard([&] { ok = shown(m_model->CloseQuery()); });
    if (!ok) {
        event->ignore();
        return;
    }
    if (m_layout) m_layout->Save();
    m_layout.reset();
    event->accept();
}

void ShowDocOutForm(TMainForm& form)
{
    ShowDocumentWindow(form, DocOutForm, [] {
        return new TDocOutForm(Session().Database("TSTOCK"), CurrentSettings,
                               TLoggedUser{CurrentUserCode, CurrentUserName, CurrentUserLevel}, QDate::currentDate());
    });
}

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
