/*
 * Builds the purchase order window: header fields, a grid of lines and an entry row for the line
 * being typed, while the order itself lives in the model behind Model(). Typed header text reaches
 * the model through setHeaderField, and showHeader and showLine write the model's state back into
 * the widgets. Model calls report by TOutcome, which is handed to shown before the window is
 * redrawn. The constructor keeps an order: hooks, widgets, lines table, then the first Open,
 * because buildLines adds columns to the grid and Open needs a window that can show its result.
 */
#include "editors/order_editor.h"

#include "catalogs/catalog_pickers.h"
#include "catalogs/partner_catalog_forms.h"
#include "controls/date_calendar.h"
#include "controls/db_grid.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "documents/entry_values.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "printing/order_form.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

// QPointer goes null by itself when the window is destroyed, so a closed and deleted window never
// leaves a dangling pointer here.
QPointer<QWidget> ComForm;

using DocEntry::DateText;
using DocEntry::NumberText;
using DocEntry::TextDate;
using DocEntry::TextNumber;

namespace {
// The field text doubles as the key into m_lineEdits, so it must match the names used in showLine,
// LineLookupKey and eventFilter.
struct TLineColumn {
    const char* field;
    const char* title;
};
// The entry row, in the grid's order.
const TLineColumn kLineFields[] = {
    {"Cod_Agent", "Agent"},
    {"Cod_grupa", "Cod grupa"},
    {"Cod_articol", "Cod articol"},
    {"Cantitate_solicitata", "Cantitate solicitata"},
};
}  // namespace

TComForm::TComForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent)
    : TSupplierDocumentWindow(db, settings, std::make_unique<TOrderEditorModel>(db, settings, std::move(user), today),
                              parent)
{
    Hooks().Status = [](const QString& text) { PostStatusText(text); };
    Hooks().CatLookup = articlePicker();
    // The lambda keeps a reference to db, so the database object must outlive the window.
    Hooks().Print = [this, &db](double contor) { PrintOrder(this, db, contor); };
    // The date goes in as the starting value and comes back through the same reference;
    // DataBtnClick uses it only when the result is true.
    PickDate = [this](QDate& date) { return PickDateFromCalendar(this, date); };
    setWindowTitle(Model().Caption());
    buildWidgets();
    buildLines();
    guard([this] { shown(Model().Open()); });
    showDocument();
    // A new order starts at its date; for an existing one the focus is left where it is.
    if (Model().IsNewDocument()) m_date->setFocus();
}

// ---------------------------------------------------------------- widgets

void TComForm::buildWidgets()
{
    QVBoxLayout* root = makeRoot();

    auto* nav = new QHBoxLayout;
    addNavigator(nav);
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName("Gauge");
    // Shows value and maximum, so the third of twelve orders reads 3/12.
    m_gauge->setFormat("%v/%m");
    m_gauge->setMaximumWidth(160);
    nav->addWidget(m_gauge);
    nav->addStretch();
    addPrintButton(nav);
    root->addLayout(nav);

    auto* head = new QGridLayout;
    m_contor = makeEdit("Contor");
    m_contor->setReadOnly(true);
    m_date = makeEdit("Data");
    auto* dataBtn = new QToolButton(this);
    dataBtn->setObjectName("DataBtn");
    dataBtn->setText("...");
    connect(dataBtn, &QToolButton::clicked, this, [this] { guard([this] { DataBtnClick(); }); });
    m_number = makeEdit("Numar");
    m_supplier = new QComboBox(this);
    // The object name is the field name that setHeaderField compares, so the two must change
    // together.
    m_supplier->setObjectName("Cod_Furnizor");
    m_supplier->installEventFilter(this);
    m_explanation = makeEdit("Explicatie");
    placeHeader(head, {{"Nr. inreg.:", m_contor, 0, 0},
                       {"Data:", m_date, 0, 2},
                       {{}, dataBtn, 0, 4},
                       {"Numar:", m_number, 1, 0},
                       {"Furnizor:", m_supplier, 1, 2, 3},
                       {"Explicatie:", m_explanation, 2, 0, 5}});
    root->addLayout(head);
    fillSupplierCombo(m_supplier);
    // m_contor is listed among the header edits but not bound below: it is read-only and
    // setHeaderField has no branch for it.
    m_headerEdits = {m_contor, m_date, m_number};
    bindHeaderEdits({m_date, m_number, m_explanation});
    bindSupplierCombo(m_supplier, m_explanation);

    root->addWidget(makeLinesGrid(), 1);

    auto* line = new QGridLayout;
    int col = 0;
    // Each field takes one column, title in row 0 and edit in row 1, so Agent lands in column 0
    // and Cantitate solicitata in column 3.
    for (const TLineColumn& c : kLineFields) {
        QLineEdit* e = makeLineEdit(c.field);
        line->addWidget(new QLabel(c.title, this), 0, col);
        line->addWidget(e, 1, col);
        ++col;
    }
    m_lineInfo = new QLabel(this);
    root->addLayout(line);
    root->addWidget(m_lineInfo);
    root->addLayout(makeLineButtons());
}

void TComForm::buildMenu(QMenuBar* bar)
{
    // TComForm declares none of these handlers; they are inherited, so what a command does is
    // settled in the base classes.
    QMenu* doc = bar->addMenu("&Comanda");
    addCommand(doc, "&Insereaza", &TComForm::Insert1Click, QKeySequence(Qt::CTRL | Qt::Key_Insert));
    addCommand(doc, "&Salveaza", &TComForm::PostClick);
    addCommand(doc, "&Anuleaza", &TComForm::CancelClick, QKeySequence(Qt::CTRL | Qt::Key_U));
    addCommand(doc, "S&terge", &TComForm::DeleteClick, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    addCommand(doc, "Actuali&zeaza", &TComForm::RefreshClick, QKeySequence(Qt::CTRL | Qt::Key_R));
    addCommand(doc, "&Listeaza", &TComForm::PrintBtnClick);
}

void TComForm::buildLines()
{
    newLinesTable("Item_Com");
    // Calculated fields are filled from the codes of each record by OnCalcFields. They and the
    // handler must be in place before openLines.
    m_items->AddCalcField("Agent", ftString, 20);
    m_items->AddCalcField("Articol", ftString, 255);
    m_items->AddCalcField("UM", ftString, 4);
    m_items->OnCalcFields = [this](TDataSet& d) {
        // An article is identified by group and code together, so both go into each lookup.
        const QString group = d.FieldByName("Cod_grupa").AsString();
        const QString article = d.FieldByName("Cod_articol").AsString();
        d.FieldByName("Agent").SetAsString(Model().AgentName(d.FieldByName("Cod_Agent").AsString()));
        d.FieldByName("Articol").SetAsString(Model().ArticleName(group, article));
        d.FieldByName("UM").SetAsString(Model().ArticleUnit(group, article));
    };
    openLines();
    TDBGridColumns& cols = m_grid->Columns();
    const struct {
        const char* field;
        const char* title;
    } columns[] = {
        {"Agent", "Agent"},          {"Cod_grupa", "Cod grupa"},
        {"Cod_articol", "Cod articol"}, {"Articol", "Denumirea"},
        {"Cantitate_solicitata", "Cantitate solicitata"}, {"UM", "UM"},
    };
    for (const auto& c : columns) {
        TColumn& col = cols.Add();
        col.FieldName = c.field;
        col.Title.SetCaption(c.title);
    }
    // Groups thousands and shows up to three decimals, so 1234.5 reads 1,234.5.
    m_items->FieldByName("Cantitate_solicitata").DisplayFormat = "#,##0.###";
    // Comes after the columns are added, since the kept layout applies to them.
    keepLayout("comenzi.cfg");
}

// ---------------------------------------------------------------- showing

void TComForm::showHeader()
{
    // Without a document a default header is shown, and the registration number is left blank
    // rather than shown as 0.
    const bool has = Model().HasDocument();
    const OrderHeader h = has ? Model().Header() : OrderHeader{};
    m_contor->setText(has ? FormatFloat("0", h.Contor) : QString());
    m_date->setText(DateText(h.Date));
    m_number->setText(NumberText(h.Number, "0"));
    m_explanation->setText(h.Explicatie);
    // findData gives -1 for a supplier that is not in the list; the combo then falls back to its
    // first entry.
    m_supplier->setCurrentIndex(std::max(0, m_supplier->findData(h.Supplier)));
    // The maximum stays at least 1 because a progress bar with range 0 to 0 turns into a busy
    // indicator. It is set before the value, as QProgressBar ignores a value beyond its current
    // maximum.
    m_gauge->setMaximum(std::max(1, Model().DocumentCount()));
    m_gauge->setValue(Model().Position());
}

void TComForm::showLine()
{
    // With no line being edited the row is blank except for the agent, where the remembered one is
    // offered.
    const bool editing = Model().LineEditing();
    const OrderLine l = editing ? Model().EditedLine() : OrderLine{};
    m_lineEdits["Cod_Agent"]->setText(editing ? l.Agent : Model().RememberedAgent());
    m_lineEdits["Cod_grupa"]->setText(l.Group);
    m_lineEdits["Cod_articol"]->setText(l.Article);
    m_lineEdits["Cantitate_solicitata"]->setText(NumberText(l.Qty, "0.###"));
    // Parts are joined by three spaces only when both exist: "Cuie   kg   Agent: A1", or just
    // "Agent: A1" when the article has no name.
    QString info;
    if (editing) {
        const QString name = Model().ArticleName(l.Group, l.Article);
        if (!name.isEmpty()) info = name + "   " + Model().ArticleUnit(l.Group, l.Article);
        const QString agent = Model().AgentName(l.Agent);
        if (!agent.isEmpty()) info += (info.isEmpty() ? "" : "   ") + QStringLiteral("Agent: ") + agent;
    }
    m_lineInfo->setText(info);
}

// ---------------------------------------------------------------- header

TOutcome TComForm::setHeaderField(const QString& field)
{
    // A name with no branch counts as success without reaching the model, so a new header field
    // needs its own line here.
    TOrderEditorModel& m = Model();
    if (field == "Data") return m.SetDate(TextDate(m_date->text()));
    if (field == "Numar") return m.SetNumber(TextNumber(m_number->text()));
    if (field == "Cod_Furnizor") return m.SetSupplier(m_supplier->currentData().toString());
    if (field == "Explicatie") return m.SetExplanation(m_explanation->text());
    return TOutcome::Success();
}

void TComForm::DataBtnClick()
{
    if (!Model().HasDocument() || !PickDate) return;
    QDate d = TextDate(m_date->text());
    // Text that is not a date would give the calendar no starting point, so the remembered date
    // stands in.
    if (!d.isValid()) d = Model().RememberedDate();
    if (!PickDate(d)) return;
    m_date->setText(DateText(d));
    // QLineEdit::setText emits neither textEdited nor editingFinished, so the change is announced
    // by hand.
    headerEdited("Data");
}

// ---------------------------------------------------------------- lines

bool TComForm::numericLineField(const QString& field) const { return field == "Cantitate_solicitata"; }

void TComForm::LineLookupKey(const QString& field)
{
    if (field != "Cod_grupa" && field != "Cod_articol") return;
    const TOutcome o = Model().PickArticle();
    shown(o);
    showDocument();
    // The focus moves on to the quantity only if the pick succeeded and left a line open for
    // typing.
    if (o && Model().LineEditing()) m_lineEdits["Cantitate_solicitata"]->setFocus();
}

// ---------------------------------------------------------------- events

bool TComForm::eventFilter(QObject* watched, QEvent* event)
{
    const QString name = watched->objectName();
    const bool articleField = name == "Cod_grupa" || name == "Cod_articol";
    if (event->type() == QEvent::FocusIn && m_lineEdits.contains(name))
        PostStatusText(articleField ? "Apasati CTRL-ENTER pentru a selecta articolul din catalog!" : "...");
    // Returning true keeps the key or double click from the edit, which would otherwise handle it
    // too; a FocusIn still goes on to the base filter.
    if (articleField && (IsCtrlEnter(event) || event->type() == QEvent::MouseButtonDblClick)) {
        guard([&] { LineLookupKey(name); });
        return true;
    }
    return TDocumentWindow::eventFilter(watched, event);
}

void ShowComForm(TMainForm& form) { ShowDocumentWindowOf<TComForm>(form, ComForm); }
