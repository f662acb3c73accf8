/*
 * Asks the user which warehouses, clients, suppliers, agents, articles or document types a report
 * should cover and writes the answer into the caller's lists. A Select function builds its dialog,
 * shows it through execDialog and, if it was accepted, reads the picks; on cancel the caller's
 * lists stay as they were. The grid dialogs open their query only when the "all" box is unticked
 * and return an empty list for "all", while the document type dialog returns the full list of
 * types. Reading the picks of a grid closes its query, so it can be done once per showing.
 */
#include "reports/select_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A function-local static is created at first use, so a runner can be set at any time, even during
// start-up before this file's other globals exist.
TSelectionDialogRunner& dialogRunner()
{
    static TSelectionDialogRunner r;
    return r;
}

// An installed runner replaces the modal loop completely and its answer counts as OK or Cancel;
// without one the dialog is shown normally.
bool execDialog(QDialog& dlg)
{
    if (dialogRunner()) return dialogRunner()(dlg);
    return dlg.exec() == QDialog::Accepted;
}

const char* const kManyText = "Pentru a selecta mai multe gestiuni folositi                        mouse-ul si tasta Ctrl";

// Qt stacks override cursors, so each one set needs exactly one restore; the destructor does it
// even when opening the query throws.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

bool ExecSelectionDialog(QDialog& dialog)
{
    return execDialog(dialog);
}

// Returns the previous runner so that the caller can put it back later. Passing an empty one
// brings the normal modal display back.
TSelectionDialogRunner SetSelectionDialogRunner(TSelectionDialogRunner runner)
{
    TSelectionDialogRunner old = std::move(dialogRunner());
    dialogRunner() = std::move(runner);
    return old;
}

// ---------------------------------------------------------------------------------------
TSelGridDlg::TSelGridDlg(QWidget* owner, const QString& caption, const QString& allText, const QString& hint,
                         const QStringList& sql, const QStringList& fields, const QStringList& columnTitles)
    : QDialog(owner)
{
    setWindowTitle(caption);
    auto* top = new QVBoxLayout(this);
    CB = new QCheckBox(allText, this);
    CB->setChecked(true);
    top->addWidget(CB);
    Label = new QLabel(hint, this);
    Label->setWordWrap(true);
    top->addWidget(Label);
    // An empty row between the hint and the grid, kept in m_extra so that TSelArtDlg can add its
    // order and search controls there.
    auto* extra = new QHBoxLayout;
    top->addLayout(extra);
    m_extra = extra;

    Q.SQL = sql;
    DS.SetDataSet(&Q);
    Grid = new TDBGridNormal(this);
    // Whole rows are picked, several at a time, and editing is switched off because the grid only
    // serves to choose.
    Grid->SetOptions((Grid->Options() | dgRowSelect | dgMultiSelect) & ~dgEditing);
    Grid->SetDataSource(&DS);
    // Matches the ticked box: the grid is disabled and the query stays closed until the user asks
    // for single rows.
    Grid->setEnabled(false);
    top->addWidget(Grid, 1);
    // Stops at the shorter of the two lists. An empty title sets no caption on the column.
    for (int i = 0; i < fields.size() && i < columnTitles.size(); ++i) {
        TColumn& c = Grid->Columns().Add();
        c.FieldName = fields[i];
        if (!columnTitles[i].isEmpty()) c.Title.SetCaption(columnTitles[i]);
    }
    Grid->OnDblClick = [this](TNormalCustomDBGrid&) { GridDblClick(); };

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("&Deschide", this);
    OKBtn->setToolTip("Sunt de acord");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("&Inchide", this);
    CancelBtn->setToolTip("Renunt");
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    top->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CB, &QCheckBox::toggled, this, [this] { CBClick(); });
    resize(460, 380);
}

// Qt would delete this child only in the QWidget destructor, after the members Q and DS are gone.
// Deleting it here also takes it off the parent's list of children, so it is not freed twice.
TSelGridDlg::~TSelGridDlg()
{
    // The grid goes before the query and data source it watches.
    delete Grid;
    Grid = nullptr;
}

void TSelGridDlg::CBClick()
{
    // Ticking the box again leaves the query open and the rows marked; PickedRows ignores them
    // while the box is ticked.
    if (CB->isChecked()) {
        Grid->setEnabled(false);
        return;
    }
    if (!Q.Active()) {
        TWaitCursor wait;
        Q.Open();
    }
    Grid->setEnabled(true);
}

void TSelGridDlg::GridDblClick()
{
    // Bof and Eof together mean an empty result, where a double click must not count as a choice.
    if (Q.Active() && !(Q.Bof() && Q.Eof())) accept();
}

// Gives one string list per marked row, with values in the order of the requested fields. The
// result is empty both when "all" is ticked and when no row is marked, so callers cannot tell
// these apart.
QList<QStringList> TSelGridDlg::PickedRows(const QStringList& fields)
{
    QList<QStringList> rows;
    if (!CB->isChecked() && Q.Active()) {
        TXBookmarkList& sel = Grid->XSelectedRows();
        sel.SortBySelectionOrder();
        for (int i = 0; i < sel.Count(); ++i) {
            // Fields are read from the query's current row, so it has to move to each mark first.
            // The order after the sort above is the order of the returned rows.
            Q.GotoBookmark(sel[i]);
            QStringList row;
            for (const QString& f : fields) row << Q.FieldByName(f).AsString();
            rows << row;
        }
    }
    // A second call finds the query inactive and returns nothing, so all wanted fields have to be
    // asked for in one call.
    Q.Close();
    return rows;
}

QStringList TSelGridDlg::Picked(const QString& field)
{
    QStringList out;
    for (const QStringList& r : PickedRows({field})) out << r.first();
    return out;
}

namespace {
// Replaces the caller's codes only after acceptance. The query is closed on both paths, here on
// cancel and inside PickedRows otherwise.
bool runGrid(TSelGridDlg& dlg, TCodeSelection& list, const QString& field)
{
    if (!execDialog(dlg)) {
        dlg.Q.Close();
        return false;
    }
    list.Codes = dlg.Picked(field);
    return true;
}
}  // namespace

bool SelectWarehouses(QWidget* owner, TCodeSelection& list)
{
    TSelGridDlg dlg(owner, "Selectie", "Toate gestiunile", kManyText,
                    {"SELECT DISTINCT \"Cod\", \"Denumire\"", "FROM \"Gest\"", "ORDER BY \"Cod\", \"Denumire\""},
                    {"Cod", "Denumire"}, {"", ""});
    dlg.setObjectName("SelGestDlg");
    return runGrid(dlg, list, "Cod");
}

bool SelectClients(QWidget* owner, TCodeSelection& list)
{
    // The columns are renamed to Cod and Denumire so that the grid and runGrid can use the same
    // field names as for warehouses; ORDER BY goes by position for the same columns.
    TSelGridDlg dlg(owner, "Selectie", "Toti clientii", kManyText,
                    {"SELECT DISTINCT \"Cod_client\" AS \"Cod\", \"Nume_client\" AS \"Denumire\"", "FROM \"Client\"",
                     "ORDER BY 1, 2"},
                    {"Cod", "Denumire"}, {"", ""});
    dlg.setObjectName("SelClnDlg");
    return runGrid(dlg, list, "Cod");
}

bool SelectSuppliers(QWidget* owner, TCodeSelection& list)
{
    TSelGridDlg dlg(owner, "Selectie", "Toti furnizorii", kManyText,
                    {"SELECT DISTINCT \"Cod_furnizor\" AS \"Cod\", \"Nume_furnizor\" AS \"Denumire\"", "FROM \"Furn\"",
                     "ORDER BY 1, 2"},
                    {"Cod", "Denumire"}, {"", ""});
    dlg.setObjectName("SelFurnDlg");
    return runGrid(dlg, list, "Cod");
}

bool SelectAgents(QWidget* owner, TCodeSelection& list)
{
    TSelGridDlg dlg(owner, "Selectie Agenti", "Toti Agentii",
                    "Pentru a selecta mai multi agenti folositi mouse-ul concomitent cu tasta CTRL.",
                    {"SELECT DISTINCT \"Init\", \"Name\"", "FROM \"User\"", "ORDER BY \"Init\", \"Name\""},
                    {"Init", "Name"}, {"Initiale", "Nume Agent"});
    dlg.setObjectName("SelAgentDlg");
    // The base constructor has already set its own texts and tooltips, so they are replaced
    // afterwards.
    dlg.OKBtn->setText("OK");
    dlg.OKBtn->setToolTip(QString());
    dlg.CancelBtn->setText("Renunta");
    dlg.CancelBtn->setToolTip(QString());
    return runGrid(dlg, list, "Init");
}

// ---------------------------------------------------------------------------------------
TSelArtDlg::TSelArtDlg(QWidget* owner)
    : TSelGridDlg(owner, "Selectie", "Toate articolele din Catalog",
                  "Pentru a selecta mai multe articole folositi concomitent mouse-ul si tasta Ctrl",
                  {"SELECT DISTINCT D.\"Grupa\", D1.\"Denumire\", D.\"Cod\", D.\"Denumire\" AS \"Den\"",
                   "FROM \"Catalog\" D, \"Grup\" D1", "WHERE", "(D1.\"Cod_grupa\" = D.\"Grupa\")", "ORDER BY D.\"Cod\""},
                  {"Grupa", "Denumire", "Cod", "Den"}, {"", "Denumire grupa", "Cod articol", "Denumire articol"})
{
    setObjectName("SelArtDlg");
    IndexLabel = new QLabel("Ordonare:", this);
    IndexComboBox = new QComboBox(this);
    IndexComboBox->addItems({"dupa Cod", "dupa Denumire"});
    // The list opens ordered by code; the combo says so.
    IndexComboBox->setCurrentIndex(0);
    SearchLabel = new QLabel("&Cauta:", this);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setMaxLength(30);
    SearchLabel->setBuddy(SearchEdit);
    m_extra->addWidget(IndexLabel);
    m_extra->addWidget(IndexComboBox);
    m_extra->addWidget(SearchLabel);
    m_extra->addWidget(SearchEdit, 1);
    for (QWidget* w : {static_cast<QWidget*>(IndexLabel), static_cast<QWidget*>(IndexComboBox),
                       static_cast<QWidget*>(SearchLabel), static_cast<QWidget*>(SearchEdit)})
        w->setVisible(false);
    // Drops the connection made by the base constructor before adding this class's own, so one
    // toggle runs one handler.
    disconnect(CB, &QCheckBox::toggled, this, nullptr);
    connect(CB, &QCheckBox::toggled, this, [this] { CBClick(); });
    connect(IndexComboBox, &QComboBox::currentIndexChanged, this, [this] { IndexComboBoxChange(); });
    connect(SearchEdit, &QLineEdit::textChanged, this, [this] { SearchEditChange(); });
}

void TSelArtDlg::CBClick()
{
    // The base step goes first, so the query is already open when the order and search controls
    // appear.
    TSelGridDlg::CBClick();
    const bool show = !CB->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(IndexLabel), static_cast<QWidget*>(IndexComboBox),
                       static_cast<QWidget*>(SearchLabel), static_cast<QWidget*>(SearchEdit)})
        w->setVisible(show);
}

// The marks are cleared along with the old result, so changing the order loses the rows picked so
// far. A query that was closed stays closed and uses the new order when it is opened.
void TSelArtDlg::IndexComboBoxChange()
{
    const bool wasOpen = Q.Active();
    Q.Close();
    Grid->XSelectedRows().Clear();
    // Index 4 is the ORDER BY line of the SQL list given in the constructor; a line inserted
    // before it there would shift this index.
    Q.SQL[4] = IndexComboBox->currentIndex() == 0 ? "ORDER BY D.\"Cod\"" : "ORDER BY D.\"Denumire\"";
    if (wasOpen) Q.Open();
}

void TSelArtDlg::SearchEditChange()
{
    const QString text = SearchEdit->text();
    if (text.isEmpty() || !Q.Active()) return;
    // Searches the column the list is ordered by, ignoring case and matching from the start: "ab"
    // finds a value beginning with "AB". The article name must be addressed as Den, because
    // Denumire in this result is the name of the group.
    Q.Locate(IndexComboBox->currentIndex() == 0 ? "Cod" : "Den", {text}, loCaseInsensitive | loPartialKey);
}

bool SelectArticles(QWidget* owner, TCodeSelection& groups, TCodeSelection& codes, TCodeSelection& names)
{
    TSelArtDlg dlg(owner);
    if (!execDialog(dlg)) {
        dlg.Q.Close();
        return false;
    }
    // The three lists are filled in step: entry i of each belongs to the same article. Two
    // articles of one group therefore put that group in twice. With "all" ticked, all three end up
    // empty.
    groups.Clear();
    codes.Clear();
    names.Clear();
    for (const QStringList& r : dlg.PickedRows({"Grupa", "Cod", "Den"})) {
        groups.Codes << r[0];
        codes.Codes << r[1];
        names.Codes << r[2];
    }
    return true;
}

// ---------------------------------------------------------------------------------------
TSelTipDocForm::TSelTipDocForm(QWidget* owner, const QString& direction) : QDialog(owner)
{
    setObjectName("SelTipDocForm");
    setWindowTitle("Selectie Tip Document");
    auto* top = new QVBoxLayout(this);
    CBAll = new QCheckBox("Toate tipurile de document", this);
    CBAll->setChecked(true);
    top->addWidget(CBAll);
    TipDocList = new QListWidget(this);
    // In this mode a plain click toggles an entry, so several types can be picked without holding
    // Ctrl.
    TipDocList->setSelectionMode(QAbstractItemView::MultiSelection);
    top->addWidget(TipDocList, 1);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("&Deschide", this);
    CancelBtn = new QPushButton("&Inchide", this);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    top->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CBAll, &QCheckBox::toggled, this, [this] { CBAllClick(); });

    TQuery q;
    // "in" in any letter case reads Doc_in, and every other direction reads Doc_out. Only types
    // that occur in stored documents are offered, each once.
    q.SQL << QStringLiteral("SELECT DISTINCT \"Tip\" FROM \"%1\" WHERE \"Tip\" <> :Tip ORDER BY \"Tip\"")
                 .arg(direction.compare("in", Qt::CaseInsensitive) == 0 ? "Doc_in" : "Doc_out");
    q.ParamByName("Tip").SetAsString("XXX");
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        if (!q.FieldByName("Tip").IsNull()) m_types << q.FieldByName("Tip").AsString();
    q.Close();
    TipDocList->addItems(m_types);
    TipDocList->setEnabled(false);
}

void TSelTipDocForm::CBAllClick()
{
    TipDocList->setEnabled(!CBAll->isChecked());
}

QStringList TSelTipDocForm::Result() const
{
    // "All" gives the actual type names here, not an empty list as in the grid dialogs, so the
    // result is empty only if the table held no types.
    if (CBAll->isChecked()) return m_types;
    QStringList out;
    for (int i = 0; i < TipDocList->count(); ++i)
        if (TipDocList->item(i)->isSelected()) out << TipDocList->item(i)->text();
    // Nothing picked takes every type.
    return out.isEmpty() ? m_types : out;
}

// The types are read from the database while the dialog is being built, so a database error can
// surface before anything is shown.
bool SelectDocTypes(QWidget* owner, const QString& direction, TCodeSelection& list)
{
    TSelTipDocForm dlg(owner, direction);
    if (!execDialog(dlg)) return false;
    list.Codes = dlg.Result();
    return true;
}
