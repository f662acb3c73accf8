/*
 * Builds and runs the shared payments window, together with small helpers for its dialogs and the
 * start date kept between openings. Three data sets are chained: the current partner selects its
 * documents, and the current document selects its payments. A derived window calls buildWindow
 * first, adds its grid columns, then calls openWindow, which opens the data sets from master to
 * detail and connects the commands. Saved or deleted payments flow back through paymentsChanged
 * into the document's sums. m_opened is set only after a complete opening; the refresh tick and
 * the close handling both depend on it.
 */
#include "commerce/pay_window_parts.h"
#include "catalogs/catalog_window.h"

#include "controls/date_edit.h"
#include "controls/db_grid.h"

#include "controls/grid_layout.h"
#include "controls/handler_guard.h"
#include "controls/program_utils.h"
#include "platform/db/dataset.h"
#include "platform/db/db_errors.h"

#include "frame/defaults.h"
#include "frame/window_guard.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "controls/wait_cursor.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

TDateEdit* NewPayDateEdit(QWidget* owner, const char* name)
{
    auto* e = new TDateEdit(owner);
    e->setObjectName(name);
    e->setMaxLength(10);
    return e;
}

// Both buttons are children of the dialog, so Qt deletes them with it; the two references only
// hand the pointers back. Accept and reject end exec(), whose result ExecutePayDialog tests.
void AddPayDialogButtons(QDialog* d, QPushButton*& ok, QPushButton*& cancel, QBoxLayout* into)
{
    ok = new QPushButton("OK", d);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    cancel = new QPushButton("&Renunta", d);
    cancel->setObjectName("CancelBtn");
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    into->addLayout(row);
}

void AddPayIssuedRow(QDialog* d, QGridLayout* grid, TDateEdit*& from, TDateEdit*& to)
{
    from = NewPayDateEdit(d, "FromEdit");
    to = NewPayDateEdit(d, "ToEdit");
    auto* fromLabel = new QLabel("&Facturi emise din", d);
    // The buddy makes the label's "&F" mnemonic move the focus to the first date.
    fromLabel->setBuddy(from);
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(from, 0, 1);
    grid->addWidget(new QLabel("pîna în", d), 0, 2);
    grid->addWidget(to, 0, 3);
}

void ProposePayPeriod(QDate& from, QDate& to, const QDate& today)
{
    to = today;
    // With today at 31 March this gives 1 March.
    from = today.addDays(-30);
    if (TIniFile* ini = ExeIni()) {
        QDate stored;
        // The computed date doubles as the INI default, so a missing key parses back to that same
        // date. Text that is no date fails the parse and leaves `from` as computed.
        if (TryStrToDate(ini->ReadString(ProgramIni::Default, ProgramIni::StartDate, DateToStr(from)), stored))
            from = stored;
    }
}

void KeepPayStartDate(const QDate& from)
{
    // Written with DateToStr because ProposePayPeriod reads it back with TryStrToDate. Without a
    // program INI nothing is kept.
    if (TIniFile* ini = ExeIni()) ini->WriteString(ProgramIni::Default, ProgramIni::StartDate, DateToStr(from));
}

bool PayPeriodAccepted(const TOutcome& check)
{
    if (check) return true;
    Beep();
    MessageDlg(check.Message(), mtWarning, mbOK);
    return false;
}

void AddPayGridColumns(TDBGridNormal* grid, const std::vector<TPayGridColumn>& columns)
{
    for (const TPayGridColumn& c : columns) {
        TColumn& col = grid->Columns().Add();
        col.FieldName = c.Field;
        // Title is dereferenced, so it must never be null; an empty string leaves the column's
        // caption alone.
        if (*c.Title) col.Title.SetCaption(c.Title);
        col.SetVisible(c.Visible);
    }
}

namespace {
// A list the user only moves in (whole rows selected).
void makeBrowseGrid(TDBGridNormal* grid)
{
    // Editing is cleared in the same step that sets row selection; makeEditGrid applies the exact
    // opposite masks, so the other options of the grid survive both.
    grid->SetOptions((grid->Options() & ~dgEditing) | dgRowSelect | dgAlwaysShowSelection);
    grid->ReadOnly = true;
}

// The payments grid: edited in place.
void makeEditGrid(TDBGridNormal* grid)
{
    grid->SetOptions((grid->Options() | dgEditing) & ~(dgRowSelect | dgAlwaysShowSelection));
    grid->ReadOnly = false;
}
}  // namespace

// ---- TPayWindow

TPayWindow::TPayWindow(QWidget* parent, const QDate& today, const QString& docsLayout, const QString& paymentsLayout)
    : QWidget(parent), m_today(today), m_docsLayout(docsLayout), m_paymentsLayout(paymentsLayout)
{
    // Until a window installs its own dialog, the period question counts as not confirmed.
    AskPeriod = [](QWidget*, QDate&, QDate&) { return false; };
}

// The data sources are members and are destroyed before the QWidget base deletes the child grids.
// Detaching them here keeps a grid from holding a pointer to a data source that is already gone.
// The null tests cover a window destroyed before buildWindow.
TPayWindow::~TPayWindow()
{
    if (PartnersGrid) PartnersGrid->SetDataSource(nullptr);
    if (FGrid) FGrid->SetDataSource(nullptr);
    if (PGrid) PGrid->SetDataSource(nullptr);
}

void TPayWindow::buildWindow(TDatabase& db, const TPayWindowSetup& s)
{
    setObjectName(s.Name);
    setWindowTitle(s.Caption);

    // ---- data
    TDatabase& priv = db.PrivateDatabase() ? *db.PrivateDatabase() : db;
    // The answer table goes to the private database when there is one, otherwise to the main one;
    // partners and payments stay in the main database.
    Partners.SetDatabase(&db);
    Partners.Name = s.PartnersName;
    Partners.SQL = QStringList{s.PartnersSql};
    Answ.SetDatabase(&priv);
    Answ.DatabaseName = "BNV_PRIV";
    Answ.Name = "Answ";
    Answ.TableName = s.AnswerTable;
    Answ.ReadOnly = true;
    Answ.AddCalcField("TDiff", ftFloat);
    Answ.OnCalcFields = [](TDataSet& d) {
        // Recomputed from the row's own sums: a value of 100 with 40 paid shows 60 remaining.
        // Because it is calculated, nothing has to store it when payments change.
        d.FieldByName("TDiff").SetAsFloat(d.FieldByName("TVal").AsFloat() - d.FieldByName("TPVal").AsFloat());
    };
    Pay.SetDatabase(&db);
    Pay.Name = s.PayName;
    Pay.TableName = s.PayTable;
    DSPartners.SetDataSet(&Partners);
    DSAnsw.SetDataSet(&Answ);
    DSPay.SetDataSet(&Pay);

    // ---- components
    auto* root = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* doc = menu->addMenu("&Document");
    m_list = doc->addAction("&Listeaza");
    m_list->setShortcut(QKeySequence("Ctrl+L"));
    // The shortcut works while the focus is in this window or one of its children, so several open
    // windows can each have their own Ctrl+L. The action is also added to the window itself, which
    // gives the shortcut a widget to belong to.
    m_list->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_list);
    root->setMenuBar(menu);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    PartnersGrid = new TDBGridNormal(this);
    PartnersGrid->setObjectName(s.PartnersGrid);
    auto* pLabel = new QLabel(s.PartnersLabel, this);
    pLabel->setBuddy(PartnersGrid);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName("SearchEdit");
    left->addWidget(pLabel);
    left->addWidget(SearchEdit);
    left->addWidget(PartnersGrid, 1);
    // The partners keep their list's width; the documents and payments take the rest, at
    // least what their columns need.
    body->addLayout(left);

    auto* right = new QVBoxLayout;
    FGrid = new TDBGridNormal(this);
    FGrid->setObjectName("FGrid");
    PGrid = new TDBGridNormal(this);
    PGrid->setObjectName("PGrid");
    auto* fLabel = new QLabel(s.DocsLabel, this);
    fLabel->setBuddy(FGrid);
    auto* payLabel = new QLabel(s.PaymentsLabel, this);
    payLabel->setBuddy(PGrid);
    right->addWidget(fLabel);
    right->addWidget(FGrid, 2);
    right->addWidget(payLabel);
    right->addWidget(PGrid, 1);
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    m_buttons = new QHBoxLayout;
    root->addLayout(m_buttons);
    // The stretch goes in first and stays last, since addButton inserts in front of it.
    m_buttons->addStretch(1);
    PrnBtn = addButton(s.ListText, "PrnBtn");
    // A button with no text is not created and its pointer stays null, which openWindow checks
    // before connecting.
    if (!s.PartnerText.isEmpty()) BitBtn1 = addButton(s.PartnerText, "BitBtn1");
    if (!s.PeriodText.isEmpty()) BitBtn2 = addButton(s.PeriodText, "BitBtn2");
    makeBrowseGrid(PartnersGrid);
    makeBrowseGrid(FGrid);
    makeEditGrid(PGrid);
}

QPushButton* TPayWindow::addButton(const QString& text, const char* name)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Index count - 1 is the place just before the trailing stretch: the first button goes to 0,
    // the second to 1, so they read left to right in the order added. buildWindow must have made
    // the row already.
    m_buttons->insertWidget(m_buttons->count() - 1, b);
    return b;
}

// The steps depend on each other: the answer table must be built before Answ opens on it, and each
// master is opened before its detail. The grids get their data sources last, once the fields have
// their masks and formats. Any failure returns before the commands are connected and m_opened is
// set.
bool TPayWindow::openWindow(const TPayOpening& o)
{
    try {
        // A missing layout file, as on a first run, leaves the columns as the window defined them.
        if (QFile::exists(m_docsLayout)) LoadColumnLayout(FGrid->Columns(), m_docsLayout);
        if (QFile::exists(m_paymentsLayout)) LoadColumnLayout(PGrid->Columns(), m_paymentsLayout);
        TOutcome built;
        {
            TWaitCursor wait;
            // The wait cursor lives only in this block, so it is gone before a refusal is shown.
            built = buildAnswers();
        }
        if (!built) {
            MessageDlg(built.Message(), mtWarning, mbOK);
            return false;
        }
        setWindowTitle(caption());
        Partners.ParamByName(o.NoPartnerParam).SetAsString(o.NoPartner);
        Partners.Open();
        Answ.SetIndexFieldNames(o.AnswIndex);
        Answ.SetMasterSource(&DSPartners);
        Answ.SetMasterFields(o.PartnerField);
        Answ.Open();
        for (const char* f : {"TVal", "TPVal", "TDiff"}) Answ.FieldByName(f).DisplayFormat = "#,##0.00";
        Pay.SetIndexFieldNames(o.PayIndex);
        Pay.SetMasterSource(&DSAnsw);
        Pay.SetMasterFields(o.PayMaster);
        Pay.OnNewRecord = [this](TDataSet& d) { d.FieldByName("Data_platii").SetAsDate(newPaymentDate()); };
        // A refused check is raised from inside the post, which stops the row from being stored.
        Pay.BeforePost = [this](TDataSet&) {
            if (TOutcome c = checkPayment(); !c) RefuseWith(c);
        };
        // The open document's paid and remaining sums follow its payments as they are saved
        // or removed.
        auto changed = [this](TDataSet&) {
            if (Answ.IsEmpty()) return;
            // The model updates the document's sums first; the refresh after it then reads the new
            // values into the grid. With no current document there is nothing to update.
            paymentsChanged(Answ);
            Answ.Refresh();
        };
        Pay.AfterPost = changed;
        Pay.AfterDelete = changed;
        Pay.Open();
        Pay.FieldByName("Data_platii").EditMask = "!99/99/0099;1;_";
        Pay.FieldByName("Suma").DisplayFormat = "#,##0.00";
        paymentsOpened();
        PartnersGrid->SetDataSource(&DSPartners);
        FGrid->SetDataSource(&DSAnsw);
        PGrid->SetDataSource(&DSPay);
    } catch (const EAbort&) {
        return false;
    } catch (const EDatabaseError& e) {
        MessageDlg(o.OpenError + "\n<" + e.Message() + ">!", mtError, mbOK);
        return false;
    }
    m_partnerField = o.PartnerField;
    m_partnerName = o.PartnerName;
    connect(PrnBtn, &QPushButton::clicked, this, [this] { ListClick(); });
    connect(m_list, &QAction::triggered, this, [this] { ListClick(); });
    if (BitBtn1) connect(BitBtn1, &QPushButton::clicked, this, [this] { PartnerClick(); });
    if (BitBtn2) connect(BitBtn2, &QPushButton::clicked, this, [this] { PartnerPeriodClick(); });
    connect(SearchEdit, &QLineEdit::textChanged, this, [this](const QString& t) { searchPartner(t); });
    m_opened = true;
    resize(960, 560);
    return true;
}

QString TPayWindow::currentPartner() const
{
    auto& partners = const_cast<TQuery&>(Partners);
    // Answers an empty string when the partners are closed or the list has no rows. The cast is
    // needed because this method is const while the data set's calls are made on a non-const
    // object.
    return partners.Active() && !partners.IsEmpty() ? partners.FieldByName(m_partnerField).AsString() : QString();
}

void TPayWindow::ListClick()
{
    Guarded([&] { listReport(); });
}

void TPayWindow::PartnerClick()
{
    const QString partner = currentPartner();
    Guarded([&] { partnerReport(partner); });
}

void TPayWindow::PartnerPeriodClick()
{
    // The partner is read before the dialog runs, so the report concerns the partner that was
    // current at the click.
    const QString partner = currentPartner();
    QDate from = m_today, to = m_today;
    // An empty AskPeriod counts as a refusal. The report method is called either way and receives
    // the answer in `confirmed`.
    const bool confirmed = AskPeriod && AskPeriod(this, from, to);
    Guarded([&] { periodReport(partner, confirmed, from, to); });
}

void TPayWindow::searchPartner(const QString& text)
{
    if (text.isEmpty() || !Partners.Active()) return;
    // Matches the beginning of the name whatever its case, so "pop" can stop on "Popescu". It runs
    // at each change of the text; clearing the box leaves the current partner where it is.
    Guarded([&] { Partners.Locate(m_partnerName, {text}, loCaseInsensitive | loPartialKey); });
}

bool TPayWindow::PostPending() { return PostPendingEdit(Pay, *PGrid); }

void TPayWindow::RefreshTimerTick()
{
    if (!m_opened) return;
    Guarded([&] {
        if (Pay.State() == dsEdit || Pay.State() == dsInsert) {
            // The editor's text is moved into the row first, so that paymentReady judges what the
            // user has typed so far. An incomplete or refused row ends the tick before the
            // refresh, which would otherwise disturb the row being edited.
            PGrid->UpdateEditorText();
            if (!paymentReady() || !Pay.Post()) return;
        }
        Pay.PrepareRefresh();
        RefreshDataSet(Pay);
    });
}

void TPayWindow::closeEvent(QCloseEvent* event)
{
    // A refused pending row keeps the window open; otherwise the two column layouts are
    // saved and the three data sets closed.
    if (m_opened && !PostPending()) {
        event->ignore();
        return;
    }
    // A window that never opened skips both the pending row and the layouts, so a failed opening
    // does not overwrite the saved layouts. Its data sets are still closed, since some may have
    // opened before the failure.
    if (m_opened) {
        SaveColumnLayout(FGrid->Columns(), m_docsLayout);
        SaveColumnLayout(PGrid->Columns(), m_paymentsLayout);
    }
    try {
        // Details are closed before their masters, the reverse of openWindow.
        Pay.Close();
        Answ.Close();
        Partners.Close();
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
    }
    QWidget::closeEvent(event);
}
