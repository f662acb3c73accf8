/*
 * Shows one offer and turns what the user types or picks into calls on the TOfferEditorModel that
 * owns it. Hooks, widgets and the lines grid are set up before the model opens, because showing
 * the document needs them all. A header field is known by its widget's object name, which also
 * selects the setter and the status hint. The entry row shows the line in edit, while the grid
 * reads stored lines through its own dataset and must be refreshed when the model writes some. The
 * two memos are sent when they lose the focus, or earlier when a command asks for typed text.
 */
#include "commerce/offer_editor.h"

#include "catalogs/catalog_pickers.h"
#include "commerce/offer_form.h"
#include "controls/db_grid.h"
#include "controls/program_utils.h"
#include "documents/entry_values.h"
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
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

// A QPointer turns null when its window is destroyed, so a non-null value means the window still
// exists.
QPointer<QWidget> OfferForm;
QPointer<QWidget> OfferCForm;

using DocEntry::DateText;
using DocEntry::NumberText;
using DocEntry::TextDate;

namespace {

const char* const kLinesHint = "Apasati CTRL-ENTER sau dublu-clic pe mouse pentru a selecta articole din catalog!";

// One edit of the entry row. The order of the array is the order on screen, and the field name is
// the key under which showLine and eventFilter find the edit.
struct TLineField {
    const char* field;
    const char* title;
    int width;  // characters of the table's field (0: a number)
};
const TLineField kLineFields[] = {
    {"Group", "Grup", 8},        {"Art", "Cod articol", 30}, {"Name", "Denumire", 30}, {"Descript", "Descriere", 255},
    {"Price", "Pret", 0},        {"Currency", "Moneda", 3},  {"UM", "UM", 4},          {"Cant", "Cantitate", 0},
};

// Appends optional decimals to the fixed ones: "0.00" with 2 gives "0.00##", which shows 1.5 as
// 1.50 and 1.2345 in full.
QString decimalsMask(const QString& base, int decimals) { return base + QString(decimals, '#'); }

}  // namespace

// The kind is kept by reference, so it has to outlive the window.
TOfferWindow::TOfferWindow(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                           const TOfferKind& kind, QWidget* parent)
    : TDocumentWindowOf(db, settings, std::make_unique<TOfferEditorModel>(db, settings, std::move(user), today, kind),
                        parent),
      m_kind(kind)
{
    Hooks().Status = [](const QString& text) { PostStatusText(text); };
    Hooks().ClientLookup = codePicker(ClientLookupSelect);
    Hooks().CatLookup = articlePicker();
    // Captures db and settings by reference, so both must live as long as this hook.
    Hooks().Print = [this, &db, &settings](double contor) { PrintOffer(this, db, settings, m_kind, contor); };
    setWindowTitle(Model().Caption());
    buildWidgets();
    buildLines();
    // If no offer could be opened, showDocument still follows and showHeader leaves the fields
    // blank and disabled.
    guard([this] { shown(Model().Open()); });
    showDocument();
}

// ---------------------------------------------------------------- widgets

void TOfferWindow::buildWidgets()
{
    QVBoxLayout* root = makeRoot();
    m_menuBar->setVisible(false);

    auto* nav = new QHBoxLayout;
    addNavigator(nav);
    nav->addStretch();
    addPrintButton(nav);
    root->addLayout(nav);

    m_contor = makeEdit("Contor");
    m_contor->setReadOnly(true);
    m_data = makeEdit("Data");
    m_client = makeEdit("Client");
    m_client->setMaxLength(30);
    m_clientName = new QLabel(this);
    m_clientName->setObjectName("ClnName");
    m_attn = makeEdit("Attn");
    m_attn->setMaxLength(20);
    m_filledBy = new QComboBox(this);
    m_filledBy->setObjectName("FilledBy");
    m_filledBy->installEventFilter(this);
    m_expl = makeEdit("Expl");
    m_expl->setMaxLength(40);
    m_stocks = new QCheckBox("Include stocurile", this);
    m_stocks->setObjectName("Stocuri");
    m_stocks->setEnabled(false);  // not used
    m_stocks->setVisible(!m_kind.Quantities);
    m_stocks->installEventFilter(this);
    auto* head = new QGridLayout;
    placeHeader(head, {{"Nr.:", m_contor, 0, 0},
                       {"Data:", m_data, 0, 2},
                       {{}, m_stocks, 0, 4},
                       {"Client:", m_client, 1, 0},
                       {{}, m_clientName, 1, 2, 3},
                       {"In atentia:", m_attn, 2, 0},
                       {"Intocmit de:", m_filledBy, 2, 2},
                       {"Explicatii:", m_expl, 3, 0, 4}});
    root->addLayout(head);
    // The number stays out of bindHeaderEdits: it is read-only and setHeaderField has no setter
    // for it.
    m_headerEdits = {m_contor};
    bindHeaderEdits({m_data, m_client, m_attn, m_expl});
    fillUsers();
    // The activated signal comes only from a choice by the user, so showHeader can set the index
    // without writing back to the model.
    connect(m_filledBy, &QComboBox::activated, this, [this](int) { guard([this] { headerEdited("FilledBy"); }); });

    // Tab leaves the memo instead of entering a tab, and leaving is what sends its text. The
    // object name given here later serves as the field name in setHeaderField.
    auto memo = [this](const QString& name) {
        auto* m = new QPlainTextEdit(this);
        m->setObjectName(name);
        m->setTabChangesFocus(true);
        m->setMaximumHeight(70);
        m->installEventFilter(this);
        return m;
    };
    m_headerMemo = memo("Header");
    m_footerMemo = memo("Footer");
    root->addWidget(m_headerMemo);

    root->addWidget(makeLinesGrid(), 1);
    // A double click on a line opens the article picker at its article.
    m_grid->OnDblClick = [this](TNormalCustomDBGrid&) { guard([this] { GridLookupKey(); }); };

    auto* line = new QGridLayout;
    int col = 0;
    for (const TLineField& c : kLineFields) {
        const QString f = c.field;
        QLineEdit* e = makeLineEdit(f);
        if (c.width > 0) e->setMaxLength(c.width);
        // The plain kind still gets the edit, because showLine fills it for both kinds. It is only
        // hidden, and col is not advanced, so the row has no gap.
        if (f == "Cant" && !m_kind.Quantities) {
            e->setVisible(false);
            continue;
        }
        const QString title = f == "Price" && m_kind.Quantities ? "Pret / UM" : c.title;
        line->addWidget(new QLabel(title, this), 0, col);
        line->addWidget(e, 1, col);
        line->setColumnStretch(col, f == "Descript" || f == "Name" ? 3 : 1);
        ++col;
    }
    root->addLayout(line);
    m_lineInfo = new QLabel(this);
    root->addWidget(m_lineInfo);
    root->addLayout(makeLineButtons());
    root->addWidget(m_footerMemo);
    resize(860, 620);
}

// The item text is the name and the item data the initials stored in the offer. Refilling loses
// the current choice, so showHeader has to run afterwards to select the author again.
void TOfferWindow::fillUsers()
{
    m_showing = true;
    m_filledBy->clear();
    QSqlQuery q = m_db.Exec(R"(SELECT "Init", "Name" FROM "User" ORDER BY "Name")");
    while (q.next()) m_filledBy->addItem(q.value(1).toString(), q.value(0).toString());
    m_showing = false;
}

// Nothing to add, as buildWidgets hides the menu bar.
void TOfferWindow::buildMenu(QMenuBar*) {}

void TOfferWindow::buildLines()
{
    newLinesTable(m_kind.LineTable, "ContorSec");
    // Opened before the columns and formats are set, since FieldByName below needs the dataset's
    // fields.
    openLines();
    TDBGridColumns& cols = m_grid->Columns();
    struct {
        const char* field;
        const char* title;
    } columns[] = {{"ContorSec", "Nr.crt."}, {"Group", "Grup"},       {"Art", "Cod articol"}, {"Name", "Denumire"},
                   {"Descript", "Descriere"}, {"Price", "Pret"},      {"Currency", "Moneda"},  {"UM", "UM"},
                   {"Cant", "Cantitate"},     {"Val", "Valoare"}};
    for (const auto& c : columns) {
        const QString f = c.field;
        // Without quantities there is neither a quantity nor a value to list.
        if ((f == "Cant" || f == "Val") && !m_kind.Quantities) continue;
        TColumn& col = cols.Add();
        col.FieldName = f;
        col.Title.SetCaption(f == "Price" && m_kind.Quantities ? "Pret / UM" : c.title);
    }
    if (m_kind.Quantities) {
        m_items->FieldByName("Price").DisplayFormat = "#,##0.00";
        m_items->FieldByName("Val").DisplayFormat = "#,##0.00";
    } else {
        // Unit prices may need more than two decimals here: with CurrencyDecimals at 2 the mask is
        // "#,##0.00##".
        m_items->FieldByName("Price").DisplayFormat = decimalsMask("#,##0.00", m_settings.CurrencyDecimals);
    }
    // Comes after the columns are added, as the layout is theirs.
    keepLayout(m_kind.LayoutFile);
}

// ---------------------------------------------------------------- showing

void TOfferWindow::showHeader()
{
    TOfferEditorModel& m = Model();
    const bool has = m.HasDocument();
    // Without a document a default header is shown, which blanks each field by the same path.
    const TOfferHeader h = has ? m.Header() : TOfferHeader{};
    m_contor->setText(has ? FormatFloat("0", h.Contor) : QString());
    m_data->setText(DateText(h.Data));
    m_client->setText(h.Client);
    m_clientName->setText(m.ClientName());
    m_attn->setText(h.Attn);
    int at = m_filledBy->findData(h.FilledBy);
    // An author missing from the user list is added under the bare code instead of showing as
    // blank. With three users listed, the code lands at index 3 and is selected there. An empty
    // code stays at -1, no choice.
    if (at < 0 && !h.FilledBy.isEmpty()) {
        m_filledBy->addItem(h.FilledBy, h.FilledBy);
        at = m_filledBy->count() - 1;
    }
    m_filledBy->setCurrentIndex(at);
    m_expl->setText(h.Expl);
    for (auto [memo, text] : {std::pair{m_headerMemo, h.Header}, std::pair{m_footerMemo, h.Footer}}) {
        // Setting the same text again would lose the cursor and the undo history.
        if (memo->toPlainText() != text) memo->setPlainText(text);
        // Text put in by the program must not count as typed, or finishMemo would send it back to
        // the model.
        memo->document()->setModified(false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_data, m_client, m_attn, m_filledBy, m_expl, m_headerMemo,
                                                      m_footerMemo})
        w->setEnabled(has);
}

void TOfferWindow::showLine()
{
    const TOfferEditorModel& m = Model();
    const bool editing = m.LineEditing();
    // With no line in edit an empty one is shown, which clears the entry row.
    const TOfferLine l = editing ? m.EditedLine() : TOfferLine{};
    m_lineEdits["Group"]->setText(l.Group);
    m_lineEdits["Art"]->setText(l.Art);
    m_lineEdits["Name"]->setText(l.Name);
    m_lineEdits["Descript"]->setText(l.Descript);
    m_lineEdits["Price"]->setText(NumberText(l.Price, decimalsMask("0.00", m_settings.CurrencyDecimals)));
    m_lineEdits["Currency"]->setText(l.Currency);
    m_lineEdits["UM"]->setText(l.UM);
    m_lineEdits["Cant"]->setText(NumberText(l.Cant, "0.###"));
    // The test is for a present value, so a value of 0 is still displayed.
    m_lineInfo->setText(m_kind.Quantities && l.Val ? "Valoare = " + FormatFloat("#,##0.00", *l.Val) : QString());
}

void TOfferWindow::reloadDocument()
{
    TOfferEditorModel& m = Model();
    fillUsers();
    // A new offer is not read again, since it may exist only in memory. A stored one that can no
    // longer be read gives way to the last offer, and if there is none the window goes blank.
    if (m.HasDocument() && !m.IsNewDocument() && !m.Load(m.CurrentContor())) {
        if (const double last = m.LastDocument(); last > 0) m.Load(last);
    }
    m_items->Refresh();
    showDocument();
}

// ---------------------------------------------------------------- header

TOutcome TOfferWindow::setHeaderField(const QString& field)
{
    TOfferEditorModel& m = Model();
    if (field == "Data") return m.SetDate(TextDate(m_data->text()));
    if (field == "Client") return m.SetClient(m_client->text());
    if (field == "Attn") return m.SetAttn(m_attn->text());
    if (field == "FilledBy") return m.SetFilledBy(m_filledBy->currentData().toString());
    if (field == "Expl") return m.SetExpl(m_expl->text());
    if (field == "Header") return m.SetHeaderText(m_headerMemo->toPlainText());
    if (field == "Footer") return m.SetFooterText(m_footerMemo->toPlainText());
    // A name without a setter is accepted without effect.
    return TOutcome::Success();
}

// A refused client code keeps the user in the field; other fields let the focus go on.
void TOfferWindow::headerFieldDone(const QString& field, const TOutcome& outcome)
{
    if (field == "Client" && !outcome) m_client->setFocus();
}

// The document is shown again even after a refusal, which puts the client held by the model back
// in the edit.
void TOfferWindow::ClientLookupKey()
{
    const TOutcome o = Model().PickClient();
    shown(o);
    showDocument();
    if (o) m_attn->setFocus();
}

void TOfferWindow::ArticleLookupKey()
{
    const TOutcome o = Model().PickArticles();
    shown(o);
    // Several articles are stored directly by the model, so the grid's dataset has to read them
    // in.
    m_items->Refresh();
    showDocument();
    // A single article leaves its line in edit, with the price as the likely next entry. Several
    // are already posted, so there is no line to go to.
    if (o && Model().LineEditing()) m_lineEdits["Price"]->setFocus();
}

// A line already in edit stays the target of the picker. On an empty grid the picker opens without
// an article to start from.
void TOfferWindow::GridLookupKey()
{
    if (!Model().LineEditing() && currentGridRow() >= 0) LineEdit(-1);
    ArticleLookupKey();
}

// ---------------------------------------------------------------- events

bool TOfferWindow::eventFilter(QObject* watched, QEvent* event)
{
    static const QHash<QString, QString> status{
        {"Header", "Completati paragraful care precede oferta propriu-zisa!"},
        {"Footer", "Completati paragraful care urmeaza ofertei (conditii de plata, termen de livrare, grantie, etc.)"},
        {"Client", "Apasati CTRL-ENTER pentru a selecta clientul din catalog!"},
        {"Attn", "Specificati numele persoanei sau departamentului în atentia caruia se expediaza oferta."},
        {"Expl", "Cîmp de uz intern, care nu va apare în oferta."},
        {"Stocuri", "Bifati daca doriti ca oferta sa includa si stocurile disponibile"},
    };
    const QString name = watched->objectName();
    // The grid counts as a line field for the status hint, which is why it needs its own test
    // further down.
    const bool lineField = m_lineEdits.contains(name) || watched == m_grid;
    if (event->type() == QEvent::FocusIn) {
        if (lineField)
            PostStatusText(kLinesHint);
        else if (status.contains(name))
            PostStatusText(status.value(name));
    }
    // The memos go to the model when they are left.
    if (event->type() == QEvent::FocusOut && (watched == m_headerMemo || watched == m_footerMemo))
        finishMemo(static_cast<QPlainTextEdit*>(watched));
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    if (name == "Client" && (IsCtrlEnter(event) || dbl)) {
        guard([this] { ClientLookupKey(); });
        return true;
    }
    // Must precede the next test. That one is true for the grid as well and would open the picker
    // without bringing the current line into edit.
    if (watched == m_grid && IsCtrlEnter(event)) {
        guard([this] { GridLookupKey(); });
        return true;
    }
    // Ctrl+Enter works in each entry edit, a double click only in the two code fields, so that
    // elsewhere it still selects a word. Double clicks on the grid arrive through OnDblClick.
    if ((lineField && IsCtrlEnter(event)) || (dbl && (name == "Group" || name == "Art"))) {
        guard([this] { ArticleLookupKey(); });
        return true;
    }
    return TDocumentWindow::eventFilter(watched, event);
}

bool TOfferWindow::finishMemo(QPlainTextEdit* memo)
{
    bool ok = true;
    if (memo->document()->isModified()) {
        // Assumes failure first, so ok stays false if the guarded call does not run to its end.
        ok = false;
        guard([&] { ok = headerEdited(memo->objectName()); });
    }
    memo->document()->setModified(false);
    return ok;
}

// A command key can arrive while a memo still has the focus. No FocusOut has come by then, so the
// text is taken here.
bool TOfferWindow::takeTypedText()
{
    if (QWidget* f = focusWidget(); f && (f == m_headerMemo || f == m_footerMemo))
        return finishMemo(static_cast<QPlainTextEdit*>(f));
    return TDocumentWindow::takeTypedText();
}

// For a memo the modified flag tells whether text is waiting; other widgets are left to the base
// class.
bool TOfferWindow::typing() const
{
    const QWidget* f = focusWidget();
    if (f && (f == m_headerMemo || f == m_footerMemo)) return static_cast<const QPlainTextEdit*>(f)->document()->isModified();
    return TDocumentWindow::typing();
}

// Each kind has its own pointer, so both offer windows can be open side by side.
void ShowOfferForm(TMainForm& form) { ShowDocumentWindowOf<TOfferForm>(form, OfferForm); }

void ShowOfferCForm(TMainForm& form) { ShowDocumentWindowOf<TOfferCForm>(form, OfferCForm); }
