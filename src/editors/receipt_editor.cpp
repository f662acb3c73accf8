#include "editors/receipt_editor.h"

#include "controls/date_dialogs.h"
#include "controls/db_grid.h"
#include "controls/grid_layout.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "catalogs/catalog_pickers.h"
#include "documents/entry_values.h"
#include "editors/document_search_dialog.h"
#include "catalogs/partner_catalog_forms.h"
#include "printing/receipt_note_forms.h"
#include "catalogs/single_window.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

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
#include <QVBoxLayout>

QPointer<QWidget> DocInForm;
QPointer<TSeriiForm> SeriiForm;

namespace {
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

QString decimalsMask(const QString& base, int decimals) { return base + QString(decimals, '#'); }
}  // namespace

using DocEntry::NumberText;
using DocEntry::TextDate;
using DocEntry::TextNumber;
using DocEntry::DateText;

void PrintReceiptDocument(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, const QDate& regDate)
{
    PostStatusText("Parametrii de listare impliciti: Arial, 8, A4, Portret");
    PrintFontName = "Arial";
    PrintFontSize = 8;
    PrintFontPitch = 0;
    PrintPaperSize = 9;
    PrintOrientation = 0;
    if (!ExecutePrintDialog(owner)) return;
    if (TDocReportFormPtr form = PrintReceiptNote(owner, db, settings, DateToStr(regDate), contor))
        ApplyPrintSettings(form->Rep, owner);
}

TDocInForm::TDocInForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent)
    : QWidget(parent), m_db(db), m_settings(settings)
{
    m_model = std::make_unique<TReceiptEditorModel>(db, settings, std::move(user), today);
    Hooks().Ask = [](const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        return MessageDlg(text, type, buttons);
    };
    Hooks().Notify = [](const QString& text, TMsgDlgType type) { MessageDlg(text, type, mbOK); };
    Hooks().Beep = [] { Beep(); };
    Hooks().Status = [](const QString& text) { PostStatusText(text); };
    Hooks().GestLookup = [this](const QString& current) -> std::optional<QString> {
        QString code = current;
        if (!GestLookupSelect(this, code)) return std::nullopt;
        return code;
    };
    Hooks().CatLookup = [this](const QString& group, const QString& code) -> std::optional<std::vector<TArticleKey>> {
        std::vector<TArticleKey> chosen;
        if (!CatLookupSelect(this, group, code, chosen)) return std::nullopt;
        return chosen;
    };
    Hooks().SearchByName = [this]() -> std::optional<std::vector<TArticleKey>> {
        std::vector<TArticleKey> chosen;
        if (!SearchArticleByName(this, chosen)) return std::nullopt;
        return chosen;
    };
    Hooks().AskSearchCriteria = [this](TSearchCriteria& c) { return AskSearchCriteria(this, c, true); };
    Hooks().ShowSerials = [this, &db](double contor) { ::ShowSerials(this, db, contor); };
    Hooks().Print = [this, &db, &settings](double contor, const QDate& regDate) {
        PrintReceiptDocument(this, db, settings, contor, regDate);
    };
    AskPeriod = [this](QDate& first, QDate& last) { return AskInterval(this, first, last); };
    setWindowTitle(m_model->Caption());
    buildWidgets();
    openLines();
    guard([this] { shown(m_model->Open()); });
    showDocument();
}

TDocInForm::~TDocInForm()
{
    if (m_layout) m_layout->Save();
    if (DocInForm == this) DocInForm = nullptr;
}

void TDocInForm::guard(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

bool TDocInForm::shown(const TOutcome& o)
{
    if (o.Ok()) return true;
    if (!o.Message().isEmpty()) MessageDlg(o.Message(), mtWarning, mbOK);
    if (o.Refusal && !o.Refusal->Field.isEmpty()) {
        if (QLineEdit* e = HeaderEdit(o.Refusal->Field))
            e->setFocus();
        else if (QLineEdit* l = LineEditor(o.Refusal->Field))
            l->setFocus();
    }
    return false;
}

// ---------------------------------------------------------------- widgets

void TDocInForm::buildWidgets()
{
    auto* root = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    buildMenu(bar);
    root->setMenuBar(bar);

    auto* nav = new QHBoxLayout;
    nav->addWidget(new QLabel("Inregistrare", this));
    const struct {
        const char* text;
        const char* hint;
        void (TDocInForm::*slot)();
    } buttons[] = {
        {"|<", "Primul document", &TDocInForm::FirstClick},       {"<", "Precedentul document", &TDocInForm::PriorClick},
        {">", "Urmatorul document", &TDocInForm::NextClick},      {">|", "Ultimul document", &TDocInForm::LastClick},
        {"+", "Document nou", &TDocInForm::Insert1Click},         {"-", "Sterge document", &TDocInForm::DeleteClick},
        {"^", "Editeaza document", nullptr},                      {"v", "Salveaza document", &TDocInForm::PostClick},
        {"x", "Anuleaza modificarile", &TDocInForm::CancelClick}, {"o", "Actualizeaza datele", &TDocInForm::RefreshClick},
    };
    for (const auto& b : buttons) {
        auto* t = new QToolButton(this);
        t->setText(b.text);
        t->setToolTip(b.hint);
        if (b.slot) connect(t, &QToolButton::clicked, this, [this, s = b.slot] { guard([&] { (this->*s)(); }); });
        nav->addWidget(t);
    }
    auto* print = new QToolButton(this);
    print->setText("&Prezenta");
    connect(print, &QToolButton::clicked, this, [this] { guard([this] { PrintBtnClick(); }); });
    m_serii = new QToolButton(this);
    m_serii->setText("Serii");
    m_serii->setVisible(m_settings.SerialsEnabled);
    connect(m_serii, &QToolButton::clicked, this, [this] { guard([this] { SeriiBtnClick(); }); });
    nav->addStretch();
    nav->addWidget(m_serii);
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
    m_tip->addItem(ReceiptType::Receipt);
    m_tip->installEventFilter(this);
    m_date = edit("Data");
    m_supplier = new QComboBox(this);
    m_supplier->setObjectName("Furnizor");
    m_supplier->installEventFilter(this);
    auto* suppliers = new QToolButton(this);
    suppliers->setText("...");
    connect(suppliers, &QToolButton::clicked, this, [this] {
        guard([this] {
            ShowFurnCatalog(this);
            fillSuppliers();
            showDocument();
        });
    });
    m_explanation = edit("Explicatie");
    int r = 0;
    head->addWidget(new QLabel("Nr. inreg.:", this), r, 0);
    head->addWidget(m_contor, r, 1);
    head->addWidget(new QLabel("Data inreg.:", this), r, 2);
    head->addWidget(m_regDate, r, 3);
    ++r;
    head->addWidget(new QLabel("Numar:", this), r, 0);
    head->addWidget(m_number, r, 1);
    head->addWidget(new QLabel("Data:", this), r, 2);
    head->addWidget(m_date, r, 3);
    head->addWidget(new QLabel("Tip:", this), r, 4);
    head->addWidget(m_tip, r, 5);
    ++r;
    head->addWidget(new QLabel("Locatia:", this), r, 0);
    head->addWidget(m_supplier, r, 1, 1, 3);
    head->addWidget(suppliers, r, 4);
    ++r;
    head->addWidget(new QLabel("Explicatie:", this), r, 0);
    head->addWidget(m_explanation, r, 1, 1, 5);
    root->addLayout(head);
    fillSuppliers();
    for (QLineEdit* e : {m_regDate, m_number, m_date, m_explanation})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (e->isModified()) guard([&] { headerEdited(e->objectName()); });
            e->setModified(false);
        });
    connect(m_tip, &QComboBox::textActivated, this, [this](const QString&) { guard([this] { headerEdited("Tip"); }); });
    connect(m_supplier, &QComboBox::activated, this, [this](int) {
        guard([this] { headerEdited("Furnizor"); });
        m_explanation->setFocus();
    });

    m_grid = new TDBGridNormal(this);
    m_grid->ReadOnly = true;
    m_grid->OnDblClick = [this](TNormalCustomDBGrid&) { guard([this] { LineEdit(-1); }); };
    root->addWidget(m_grid, 1);

    auto* line = new QGridLayout;
    int col = 0;
    for (const TLineColumn& c : kLineFields) {
        const QString f = c.field;
        QLineEdit* e = edit(f);
        m_lineEdits.insert(f, e);
        const bool visible = !(f == "Cod_bare" && !m_settings.BarcodesEnabled) && !(f == "Lot" && !m_settings.LotsEnabled) &&
                             !(f == "Contor_Com" && !m_settings.OrdersEnabled) &&
                             !(f == "Serii" && !m_settings.SerialsEnabled);
        e->setVisible(visible);
        if (!visible) continue;
        line->addWidget(new QLabel(c.title, this), (col / 7) * 2, col % 7);
        line->addWidget(e, (col / 7) * 2 + 1, col % 7);
        ++col;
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
    m_lineInfo = new QLabel(this);
    root->addLayout(line);
    root->addWidget(m_lineInfo);
    auto* lineButtons = new QHBoxLayout;
    const struct {
        const char* text;
        void (TDocInForm::*slot)();
    } lb[] = {{"Insereaza", &TDocInForm::LineInsert},
              {"Salveaza", &TDocInForm::LinePost},
              {"Anuleaza", &TDocInForm::LineCancel},
              {"Sterge", &TDocInForm::LineDelete}};
    for (const auto& b : lb) {
        auto* t = new QToolButton(this);
        t->setText(b.text);
        connect(t, &QToolButton::clicked, this, [this, s = b.slot] { guard([&] { (this->*s)(); }); });
        lineButtons->addWidget(t);
    }
    lineButtons->addStretch();
    root->addLayout(lineButtons);
}

void TDocInForm::fillSuppliers()
{
    const QString current = m_supplier->currentData().toString();
    m_showing = true;
    m_supplier->clear();
    m_supplier->addItem(QString(), QString());
    QSqlQuery q = m_db.Exec(R"(SELECT "Cod_furnizor", "Nume_furnizor" FROM "Furn" ORDER BY "Nume_furnizor")");
    while (q.next()) m_supplier->addItem(q.value(1).toString(), q.value(0).toString());
    m_supplier->setCurrentIndex(std::max(0, m_supplier->findData(current)));
    m_showing = false;
}

void TDocInForm::buildMenu(QMenuBar* bar)
{
    auto add = [this](QMenu* menu, const QString& text, void (TDocInForm::*slot)(), const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, slot] { guard([&] { (this->*slot)(); }); });
        return a;
    };
    QMenu* doc = bar->addMenu("&Document");
    add(doc, "&Insereaza", &TDocInForm::Insert1Click, QKeySequence(Qt::CTRL | Qt::Key_Insert));
    add(doc, "&Total", &TDocInForm::Total1Click, QKeySequence(Qt::CTRL | Qt::Key_T));
    QMenu* view = doc->addMenu("&Afiseaza");
    add(view, "&Integral", &TDocInForm::ShowAllDocsClick);
    add(view, "&Perioada", &TDocInForm::ShowIntervalClick);
    QMenu* find = doc->addMenu("&Cauta");
    add(find, "&Prima aparitie...", &TDocInForm::SrchFirst, QKeySequence(Qt::CTRL | Qt::Key_Z));
    add(find, "&Urmatoarea", &TDocInForm::SrchNext, QKeySequence(Qt::ALT | Qt::Key_Z));
    add(doc, "&Listeaza", &TDocInForm::PrintBtnClick);
    add(doc, "Selectie articol", &TDocInForm::SelectArticleByName, QKeySequence(Qt::CTRL | Qt::Key_G));
}

void TDocInForm::openLines()
{
    m_items = std::make_unique<TTable>();
    m_items->SetDatabase(&m_db);
    m_items->TableName = "Item_in";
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
        const auto art = article.isEmpty() ? std::nullopt : ReadArticle(m_db, {group, article});
        d.FieldByName("Denumire").SetAsString(art ? art->Denumire : QString());
        d.FieldByName("UM").SetAsString(art ? art->Unitate_masura : QString());
        const double qty = d.FieldByName("Cantitate").AsFloat();
        d.FieldByName("Valoare").SetAsFloat(qty * d.FieldByName("Pret_achizitie_lei").AsFloat());
        d.FieldByName("ValUSD").SetAsFloat(qty * d.FieldByName("Pret_echiv_USD").AsFloat());
        d.FieldByName("GestName").SetAsString(m_model->WarehouseName(d.FieldByName("Cod_gestiune").AsString()));
        const TField& order = d.FieldByName("Contor_Com");
        d.FieldByName("Comanda").SetAsString(
            m_model->OrderText(order.IsNull() ? std::nullopt : std::optional<double>(order.AsFloat())));
        const QString agent = d.FieldByName("Agent").AsString();
        d.FieldByName("AgentName").SetAsString(
            agent.isEmpty() ? QString() : m_db.Scalar(R"(SELECT "Name" FROM "User" WHERE "Init" = ?)", {agent}).toString());
    };
    m_items->Open();
    m_items->SetRange({-1.0}, {-1.0});
    m_itemsSource = std::make_unique<TDataSource>(m_items.get());
    m_grid->SetDataSource(m_itemsSource.get());
    TDBGridColumns& cols = m_grid->Columns();
    const struct {
        const char* field;
        const char* title;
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
    const QString lei = decimalsMask("#,##0.", m_settings.LeiDecimals);
    m_items->FieldByName("Pret_achizitie_lei").DisplayFormat = lei;
    m_items->FieldByName("Pret_achizitie_valuta").DisplayFormat = decimalsMask("#,##0.", m_settings.CurrencyDecimals);
    m_items->FieldByName("Pret_echiv_USD").DisplayFormat = "#,##0.#####";
    m_items->FieldByName("TVA").DisplayFormat = "#,##0.00";
    m_items->FieldByName("Valoare").DisplayFormat = "#,##0.00";
    m_columnsPersistent = std::make_unique<TColumnsPersistent>(cols);
    const QString dir = m_db.PrivateDatabase() ? m_db.PrivateDatabase()->Directory() : QString();
    if (!dir.isEmpty())
        m_layout = std::make_unique<TLayoutFile>(QDir(dir).filePath("benvor.cfg"),
                                                 std::vector<TPersistent*>{m_columnsPersistent.get()});
    // Columns of switched-off features stay hidden whatever the layout file says.
    const QHash<QString, bool> enabled{{"Lot", m_settings.LotsEnabled},
                                       {"Comanda", m_settings.OrdersEnabled},
                                       {"Serii", m_settings.SerialsEnabled},
                                       {"Cod de bare", m_settings.BarcodesEnabled}};
    for (int i = 0; i < cols.Count(); ++i) {
        TColumn& c = cols[i];
        if (enabled.contains(c.Title.Caption()) && !enabled.value(c.Title.Caption())) c.SetVisible(false);
    }
}

QLineEdit* TDocInForm::HeaderEdit(const QString& field) const
{
    for (QLineEdit* e : {m_contor, m_regDate, m_number, m_date, m_explanation})
        if (e && e->objectName() == field) return e;
    return nullptr;
}

QLineEdit* TDocInForm::LineEditor(const QString& field) const { return m_lineEdits.value(field); }

// ---------------------------------------------------------------- showing

void TDocInForm::showDocument()
{
    m_showing = true;
    const bool has = m_model->HasDocument();
    const ReceiptHeader h = has ? m_model->Header() : ReceiptHeader{};
    m_contor->setText(has ? FormatFloat("0", h.Contor) : QString());
    m_regDate->setText(DateText(h.RegDate));
    m_number->setText(NumberText(h.Number, "0"));
    m_tip->setEditText(h.Tip);
    m_date->setText(DateText(h.Date));
    m_supplier->setCurrentIndex(std::max(0, m_supplier->findData(h.Supplier)));
    m_explanation->setText(h.Explicatie);
    m_items->SetRange({has ? h.Contor : -1.0}, {has ? h.Contor : -1.0});
    m_items->Refresh();
    if (const int row = m_model->CurrentRow(); row >= 0 && row < int(m_model->Lines().size()))
        m_items->Locate("Contor_secundar", {m_model->Lines()[size_t(row)].ContorSec}, 0);
    setWindowTitle(m_model->Caption());
    m_showing = false;
    showLine();
}

void TDocInForm::showLine()
{
    const bool editing = m_model->LineEditing();
    const ReceiptLine l = editing ? m_model->EditedLine() : ReceiptLine{};
    const QString lei = decimalsMask("0.", m_settings.LeiDecimals);
    m_lineEdits["Cod_gestiune"]->setText(editing ? l.Warehouse : m_model->LastWarehouse());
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
    m_lineEdits["Serii"]->setText(editing ? (l.Serials ? "Da" : "Nu") : QString());
    m_lineEdits["Cont_marfa"]->setText(l.GoodsAccount);
    m_lineEdits["Cont_TVA_Intrari"]->setText(l.VatAccount);
    QString info;
    if (editing) {
        info = "TVA = " + FormatFloat("#,##0.00", l.Vat) +
               "   Valoare = " + FormatFloat("#,##0.00", l.Qty.value_or(0) * l.LeiPrice.value_or(0));
        if (l.RefPrice) info += "   Pret echivalent Valuta = " + FormatFloat("#,##0.#####", *l.RefPrice);
        if (l.OrderContor) info += "   Comanda = " + m_model->OrderText(l.OrderContor);
    }
    m_lineInfo->setText(info);
}

void TDocInForm::go(double contor)
{
    if (contor <= 0) return;
    if (!shown(m_model->PostPending())) return;
    m_model->Load(contor);
    showDocument();
}

// ---------------------------------------------------------------- header

void TDocInForm::headerEdited(const QString& field)
{
    if (m_showing || !m_model->HasDocument()) return;
    TOutcome o;
    if (field == "Data_inregistrarii") o = m_model->SetRegDate(TextDate(m_regDate->text()));
    else if (field == "Numar") o = m_model->SetNumber(TextNumber(m_number->text()));
    else if (field == "Data") o = m_model->SetDate(TextDate(m_date->text()));
    else if (field == "Furnizor") o = m_model->SetSupplier(m_supplier->currentData().toString());
    else if (field == "Explicatie") o = m_model->SetExplanation(m_explanation->text());
    else if (field == "Tip") o = m_model->SetType(m_tip->currentText());
    shown(o);
    showDocument();
}

void TDocInForm::Insert1Click()
{
    const bool ok = shown(m_model->NewDocument());
    showDocument();
    if (ok) m_regDate->setFocus();
}

void TDocInForm::PostClick()
{
    if (!shown(m_model->PostPending())) return;
    showDocument();
}

void TDocInForm::CancelClick()
{
    shown(m_model->CancelHeader());
    showDocument();
    if (m_model->IsNewDocument()) m_regDate->setFocus();
}

void TDocInForm::DeleteClick()
{
    shown(m_model->DeleteDocument());
    showDocument();
}

void TDocInForm::FirstClick() { go(m_model->NeighbourDocument(0, TReceiptEditorModel::First)); }
void TDocInForm::PriorClick()
{
    if (m_model->HasDocument()) go(m_model->NeighbourDocument(m_model->Header().Contor, TReceiptEditorModel::Prior));
}
void TDocInForm::NextClick()
{
    if (m_model->HasDocument()) go(m_model->NeighbourDocument(m_model->Header().Contor, TReceiptEditorModel::Next));
}
void TDocInForm::LastClick() { go(m_model->NeighbourDocument(0, TReceiptEditorModel::Last)); }

void TDocInForm::RefreshClick() { RefreshTimerTick(); }

void TDocInForm::ShowIntervalClick()
{
    QDate first = m_model->PeriodFirst(), last = m_model->PeriodLast();
    if (!AskPeriod || !AskPeriod(first, last)) return;
    if (!shown(m_model->PostPending())) return;
    m_model->SetPeriod(first, last);
    setWindowTitle(m_model->Caption());
    go(m_model->NeighbourDocument(0, TReceiptEditorModel::Last));
}

void TDocInForm::ShowAllDocsClick()
{
    if (!m_model->PeriodActive()) return;
    m_model->ShowAll();
    setWindowTitle(m_model->Caption());
    if (!m_model->HasDocument()) go(m_model->LastDocument());
}

void TDocInForm::Total1Click()
{
    shown(m_model->Totals());
    showDocument();
}

void TDocInForm::PrintBtnClick()
{
    shown(m_model->Print());
    showDocument();
}

void TDocInForm::SeriiBtnClick() { shown(m_model->ShowSerials()); }

void TDocInForm::SrchFirst()
{
    m_model->SearchFirst();
    showDocument();
}

void TDocInForm::SrchNext()
{
    m_model->SearchNext();
    showDocument();
}

void TDocInForm::SelectArticleByName()
{
    const TOutcome o = m_model->PickArticleByName();
    shown(o);
    showDocument();
    if (o && m_model->LineEditing())
        m_lineEdits[m_settings.OrdersEnabled ? "Contor_Com" : "Cantitate"]->setFocus();
}

void TDocInForm::RefreshTimerTick()
{
    guard([this] {
        if (m_model->LineEditing() || m_model->HeaderModified()) {
            if (!m_model->PostPending()) return;
        }
        fillSuppliers();
        if (m_model->HasDocument() && !m_model->IsNewDocument()) {
            if (!m_model->Load(m_model->Header().Contor)) m_model->Load(m_model->LastDocument());
        }
        showDocument();
    });
}

// ---------------------------------------------------------------- lines

int TDocInForm::currentGridRow() const
{
    if (m_items->IsEmpty()) return -1;
    const double sec = m_items->FieldByName("Contor_secundar").AsFloat();
    for (size_t i = 0; i < m_model->Lines().size(); ++i)
        if (m_model->Lines()[i].ContorSec == sec) return int(i);
    return -1;
}

void TDocInForm::lineEdited(const QString& field)
{
    if (!m_model->LineEditing()) return;
    QLineEdit* e = m_lineEdits.value(field);
    QVariant v = e->text().trimmed();
    if (field.startsWith("Pret") || field == "Cantitate" || field == "Contor_Com") {
        const auto n = TextNumber(e->text());
        v = n ? QVariant(*n) : QVariant();
    }
    const TOutcome o = m_model->SetLineField(field, v);
    shown(o);
    showLine();
    if (o && field == "Cod_bare") m_lineEdits["Cantitate"]->setFocus();
}

void TDocInForm::LineInsert()
{
    shown(m_model->NewLine());
    showLine();
    const char* first = m_settings.BarcodesEnabled                              ? "Cod_bare"
                        : (m_settings.LotsEnabled || m_settings.OrdersEnabled) ? "Cantitate"
                                                                               : "Cod_grupa";
    m_lineEdits[first]->setFocus();
}

void TDocInForm::LinePost()
{
    if (shown(m_model->PostLine())) showDocument();
}

void TDocInForm::LineCancel()
{
    m_model->CancelLine();
    showLine();
}

void TDocInForm::LineDelete()
{
    shown(m_model->DeleteLine(currentGridRow()));
    showDocument();
}

void TDocInForm::LineEdit(int row)
{
    if (row < 0) row = currentGridRow();
    shown(m_model->BeginLineEdit(row));
    showLine();
}

void TDocInForm::LineLookupKey(const QString& field)
{
    TOutcome o;
    QString next;
    if (field == "Cod_gestiune") {
        o = m_model->PickWarehouse();
        next = m_settings.BarcodesEnabled ? "Cod_bare" : "Cod_grupa";
    } else if (field == "Contor_Com") {
        o = m_model->PickOrder();
        next = "Cantitate";
    } else if (field == "Cod_grupa" || field == "Cod_articol") {
        o = m_model->PickArticle();
        next = m_settings.OrdersEnabled ? "Contor_Com" : "Cantitate";
    } else {
        return;
    }
    shown(o);
    showDocument();
    if (o && m_model->LineEditing()) m_lineEdits[next]->setFocus();
}

// ---------------------------------------------------------------- events

bool TDocInForm::eventFilter(QObject* watched, QEvent* event)
{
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
    if (event->type() == QEvent::FocusIn) PostStatusText(status.value(name, "..."));
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool ctrlEnter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                               (k->modifiers() & Qt::ControlModifier);
        if (ctrlEnter && (name == "Cod_gestiune" || name == "Cod_grupa" || name == "Cod_articol" ||
                          (name == "Contor_Com" && m_settings.OrdersEnabled))) {
            guard([&] { LineLookupKey(name); });
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick &&
        (name == "Cod_gestiune" || name == "Cod_grupa" || name == "Cod_articol" || name == "Contor_Com")) {
        guard([&] { LineLookupKey(name); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDocInForm::closeEvent(QCloseEvent* event)
{
    bool ok = true;
    guard([&] { ok = shown(m_model->PostPending()); });
    if (!ok) {
        event->ignore();
        return;
    }
    if (m_layout) m_layout->Save();
    m_layout.reset();
    event->accept();
}

void ShowDocInForm(TMainForm& form)
{
    form.ShowChild(DocInForm, [] {
        QWidget* w = nullptr;
        try {
            w = new TDocInForm(Session().Database("TSTOCK"), CurrentSettings,
                               TLoggedUser{CurrentUserCode, CurrentUserName, CurrentUserLevel}, QDate::currentDate());
        } catch (const EDatabaseError& e) {
            MessageDlg("Eroare de acces la baza de date. Verificati server-ul sau un acces neautorizat la baza de date.\n<" +
                           e.Message() + ">",
                       mtError, mbOK);
        }
        return w;
    });
}

// ---------------------------------------------------------------- serial numbers

TSeriiForm::TSeriiForm(TDatabase& db, double contor, QWidget* parent) : QWidget(parent), m_db(db)
{
    auto* root = new QVBoxLayout(this);
    m_serie = std::make_unique<TTable>();
    m_serie->SetDatabase(&m_db);
    m_serie->TableName = "Serie";
    m_serie->AddCalcField("Denumire", ftString, 255);
    m_serie->OnCalcFields = [this](TDataSet& d) {
        const QString article = d.FieldByName("Cod_articol").AsString();
        const auto art = article.isEmpty() ? std::nullopt
                                           : ReadArticle(m_db, {d.FieldByName("Grupa").AsString(), article});
        d.FieldByName("Denumire").SetAsString(art ? art->Denumire : QString());
    };
    m_serie->SetIndexFieldNames("Contor;Serie");
    m_source = std::make_unique<TDataSource>(m_serie.get());
    m_grid = new TDBGridNormal(this);
    m_grid->SetDataSource(m_source.get());
    root->addWidget(m_grid);
    ShowDocument(contor);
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
    if (SeriiForm == this) SeriiForm = nullptr;
}

void TSeriiForm::ShowDocument(double contor)
{
    if (m_serie->Active() && (m_serie->State() == dsEdit || m_serie->State() == dsInsert)) m_serie->Post();
    m_contor = contor;
    if (!m_serie->Active()) m_serie->Open();
    m_serie->SetRange({contor}, {contor});
    m_serie->First();
    setWindowTitle("Serii - " + FormatFloat("0", contor));
}

void TSeriiForm::closeEvent(QCloseEvent* event)
{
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
    if (SeriiForm) SeriiForm->ShowDocument(contor);
    ShowSingleWindow(holder, [&db, contor]() -> QWidget* {
        auto* w = new TSeriiForm(db, contor);
        SeriiForm = w;
        return w;
    });
}
