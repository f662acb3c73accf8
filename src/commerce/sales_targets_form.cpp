/*
 * Edits the monthly targets of one key, group and year in a grid, for warehouses or agents
 * depending on the dimension passed in. A change of key, group or year runs ChoiceChanged, which
 * posts the pending edit, adds missing months, narrows the table to the key and shows its currency
 * and total. The key last loaded stays in m_shown, and currency changes and the total work on that
 * key, not on what the boxes read at the moment. m_loading keeps the currency box from writing
 * back while code sets it.
 */
#include "commerce/sales_targets_form.h"

#include "controls/program_utils.h"
#include "catalogs/single_window.h"
#include "frame/window_guard.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <cmath>

QPointer<QWidget> TargetLookupForm;
QPointer<QWidget> TargetALookupForm;

namespace {
// Fills a box with the names of a catalog, the codes as item data.
void fillCombo(QComboBox* box, TDatabase& db, const QString& sql, const QVariantList& params = {})
{
    box->clear();
    QSqlQuery q = db.Exec(sql, params);
    while (q.next()) {
        const QString code = q.value(0).toString();
        const QString name = q.value(1).toString();
        // An entry with a blank name shows its code, so it can still be picked.
        box->addItem(name.trimmed().isEmpty() ? code : name, code);
    }
    // Qt selects the first item added to an empty box; clearing that leaves the choice to the
    // user, and CheckKey refuses until it is made.
    box->setCurrentIndex(-1);
}
}  // namespace

TTargetLookupForm::TTargetLookupForm(QWidget* parent, TDatabase& db, const TTargetDimension& dim)
    : QWidget(parent), m_db(db), m_dim(dim), m_targets(db, dim)
{
    // Compares addresses, so the caller must pass the object Agents() returns; a copy would open
    // as the warehouse window.
    const bool agents = &dim == &TTargetDimension::Agents();
    setObjectName(agents ? "TargetALookupForm" : "TargetLookupForm");
    setWindowTitle(agents ? "Target pe agenti" : "Target pe gestiuni");
    Target.SetDatabase(&db);
    Target.TableName = dim.Table;
    Target.Name = "Target";
    // For warehouses this is "Cod_gest;Cod_grupa;An;Luna". SetRange fixes the first three fields,
    // which leaves the months of one year in order.
    Target.SetIndexFieldNames(QStringLiteral("%1;%2;An;Luna").arg(dim.KeyField, dim.GroupField));
    DSTarget.SetDataSet(&Target);

    auto* root = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    ComboGest = new QComboBox(this);
    ComboGest->setObjectName("ComboGest");
    ComboGrup = new QComboBox(this);
    ComboGrup->setObjectName("ComboGrup");
    ComboMoneda = new QComboBox(this);
    ComboMoneda->setObjectName("ComboMoneda");
    EditAn = new QLineEdit(QString::number(QDate::currentDate().year()), this);
    EditAn->setObjectName("EditAn");
    EditAn->setMaxLength(4);
    EditAn->installEventFilter(this);
    // Captions and edits pair by index. The letter after & works through the buddy: Alt with it
    // moves to the edit.
    const QString captions[] = {"&" + dim.KeyCaption, "G&rupa", "&Anul", "&Moneda"};
    QWidget* edits[] = {ComboGest, ComboGrup, EditAn, ComboMoneda};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(captions[i], this);
        l->setBuddy(edits[i]);
        top->addWidget(l, 0, i);
        top->addWidget(edits[i], 1, i);
    }
    root->addLayout(top);
    Grid = new TDBGridNormal(this);
    Grid->setObjectName("Grid");
    root->addWidget(Grid, 1);
    auto* bottom = new QGridLayout;
    bottom->addWidget(new QLabel("Total", this), 0, 0, Qt::AlignRight);
    TotalLabel = new QLabel(this);
    TotalLabel->setObjectName("TotalLabel");
    TotalLabel->setMinimumWidth(120);
    TotalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(TotalLabel, 0, 1);
    bottom->setColumnStretch(0, 1);
    root->addLayout(bottom);

    auto& luna = Grid->Columns().Add();
    luna.FieldName = "Luna";
    luna.ReadOnly = true;  // the month of a row is its key
    Grid->Columns().Add().FieldName = "Target";
    Grid->SetOptions((Grid->Options() | dgEditing | dgAlwaysShowEditor) & ~(dgRowSelect | dgAlwaysShowSelection));
    Grid->ReadOnly = false;

    // The twelve month rows are made with the key: no row is added in the grid.
    Target.BeforeInsert = [](TDataSet&) { Abort(); };
    // Grid edits are posted straight to the table without passing SetTarget, so its value check is
    // repeated here. An emptied target is let through and adds nothing to the total.
    Target.BeforePost = [](TDataSet& ds) {
        const TField& f = ds.FieldByName("Target");
        if (!f.IsNull() && (f.AsFloat() < 0 || !std::isfinite(f.AsFloat())))
            RefuseWith(TOutcome::Refused(TargetMsg::BadTarget, "Target"));
    };
    // The total is summed in the database, so it changes once a row is posted, not while typing.
    Target.AfterPost = [this](TDataSet&) { showTotal(); };

    try {
        fillCombo(ComboGest, db,
                  QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %2%4, %1")
                      .arg('"' + dim.KeyCatalogCode + '"', '"' + dim.KeyCatalogName + '"', '"' + dim.KeyCatalog + '"',
                           db.collationClause()));
        fillCombo(ComboGrup, db,
                  QStringLiteral("SELECT \"Cod_grupa\", \"Denumire\" FROM \"Grup\" WHERE \"Target\" = ? "
                                 "ORDER BY \"Denumire\"%1, \"Cod_grupa\"")
                      .arg(db.collationClause()),
                  {true});
        fillCombo(ComboMoneda, db,
                  QStringLiteral("SELECT \"Moneda\", \"Denumire\" FROM \"Valuta\" ORDER BY \"Moneda\""));
        Target.Open();
        // An empty key with year 0 is one CheckKey refuses, so EnsureMonths makes no such rows and
        // the grid starts empty.
        Target.SetRange({QString(), QString(), 0}, {QString(), QString(), 0});
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
        // Leaves before m_opened is set and the signals are connected, so the box handlers do not
        // run on a table that failed to open.
        return;
    }
    Grid->SetDataSource(&DSTarget);
    // Connected only after the boxes are filled; otherwise filling them would already run the
    // handlers.
    connect(ComboGest, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { ChoiceChanged(); }); });
    connect(ComboGrup, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { ChoiceChanged(); }); });
    connect(EditAn, &QLineEdit::textChanged, this, [this] { Guarded([this] { ChoiceChanged(); }); });
    connect(ComboMoneda, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { CurrencyChanged(); }); });
    m_opened = true;
    showTotal();
    resize(520, 420);
}

TTargetLookupForm::~TTargetLookupForm()
{
    if (TargetLookupForm == this) TargetLookupForm = nullptr;
    if (TargetALookupForm == this) TargetALookupForm = nullptr;
    // The grid is a child widget, destroyed by the QWidget base after the members Target and
    // DSTarget are gone, so it must let go of them first.
    Grid->SetDataSource(nullptr);
}

TTargetKey TTargetLookupForm::Key() const
{
    TTargetKey k;
    // A box without a choice gives an empty string, and a bad year leaves Year at 0; CheckKey
    // refuses both.
    k.Key = ComboGest->currentData().toString();
    k.Group = ComboGrup->currentData().toString();
    int year = 0;
    if (ParseTargetYear(EditAn->text(), year)) k.Year = year;
    return k;
}

void TTargetLookupForm::ChoiceChanged()
{
    if (m_loading) return;
    // Runs on each keystroke in the year: "2", "20" and "202" are refused and leave the shown rows
    // alone, and "2024" loads.
    const TTargetKey key = Key();
    // Nothing is made until the warehouse, the group and a year of 2002 or later are chosen.
    if (!m_targets.CheckKey(key)) return;
    // The pending edit belongs to the rows still shown, so it is posted before the range moves. If
    // that fails, the old key stays loaded although the boxes already show the new one.
    if (!PostPending()) return;
    const QString currency = ComboMoneda->currentData().toString();
    // The currency in the box goes only to months added now; existing rows keep theirs.
    if (TOutcome o = m_targets.EnsureMonths(key, currency); !o) RefuseWith(o);
    m_shown = key;
    Target.SetRange({key.Key, key.Group, key.Year}, {key.Key, key.Group, key.Year});
    // The new months were inserted by separate SQL, so the dataset has to read them again.
    RefreshDataSet(Target);
    // The currency box shows what the rows hold.
    const QString held = m_targets.Currency(key);
    // Setting the index emits the change signal; without the flag CurrencyChanged would write to
    // all months of the key.
    m_loading = true;
    // findData gives -1 for a currency missing from the catalog: the box goes blank and the rows
    // keep their value.
    ComboMoneda->setCurrentIndex(held.isEmpty() ? -1 : ComboMoneda->findData(held));
    m_loading = false;
    showTotal();
}

void TTargetLookupForm::CurrencyChanged()
{
    // Before the first load m_shown has year 0, so picking a currency then writes nothing;
    // EnsureMonths takes it from the box later.
    if (m_loading || !m_targets.CheckKey(m_shown)) return;
    // The update below bypasses the dataset, so an open edit is posted first.
    if (!PostPending()) return;
    if (TOutcome o = m_targets.SetCurrency(m_shown, ComboMoneda->currentData().toString()); !o) RefuseWith(o);
    RefreshDataSet(Target);
}

void TTargetLookupForm::showTotal()
{
    // With no key loaded the total is 0.
    m_total = m_targets.CheckKey(m_shown) ? m_targets.YearTotal(m_shown) : 0.0;
    TotalLabel->setText(FormatFloat("#,##0.00", m_total));
}

// True when nothing is pending or the edit was posted. On false, callers stop what they were about
// to do.
bool TTargetLookupForm::PostPending()
{
    if (!Target.Active() || (Target.State() != dsEdit && Target.State() != dsInsert)) return true;
    Grid->UpdateEditorText();
    return Guarded([&] {
        // Turns a false result into an exception, so Guarded reports both ways of failing alike.
        if (!Target.Post()) throw EAbort();
    });
}

void TTargetLookupForm::RefreshTimerTick()
{
    // Refreshes only while browsing, so a tick does not disturb a row being edited.
    if (!m_opened || Target.State() != dsBrowse) return;
    Guarded([&] {
        PrepareTableRefresh(Target);
        RefreshDataSet(Target);
        showTotal();
    });
}

void TTargetLookupForm::closeEvent(QCloseEvent* event)
{
    // A window whose edit cannot be posted stays open, so the value can be corrected.
    if (m_opened && !PostPending()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TTargetLookupForm::eventFilter(QObject* watched, QEvent* event)
{
    // The year takes digits and the editing keys; anything else beeps and is dropped.
    if (watched == EditAn && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString text = k->text();
        // Arrow keys carry no text and control characters are not printable, so both pass on.
        // Pasted text is not tested here; ParseTargetYear checks it when the key is read.
        if (!text.isEmpty() && text[0].isPrint() && !IsYearEditChar(text[0])) {
            Beep();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TTargetALookupForm::TTargetALookupForm(QWidget* parent, TDatabase& db)
    : TTargetLookupForm(parent, db, TTargetDimension::Agents())
{
}

void OpenTargetLookup(QWidget* owner)
{
    // The owner becomes the Qt parent, so destroying it destroys the window too.
    ShowSingleWindow(TargetLookupForm,
                     OpenedForm([owner] { return new TTargetLookupForm(owner, Session().Database("TSTOCK")); }));
}

void OpenTargetALookup(QWidget* owner)
{
    ShowSingleWindow(TargetALookupForm,
                     OpenedForm([owner] { return new TTargetALookupForm(owner, Session().Database("TSTOCK")); }));
}
