/*
 * Asks for the target warehouse and, if wanted, an agent, then has TTransferService move the
 * document. RunTransfer checks the document, calls ExecuteTransferDlg, which uses an installed
 * runner or shows the dialog, and hands the chosen target to the service. In the dialog, clicks,
 * Enter and loss of focus copy a grid's current row into TTransferDlgModel. The model's Accept
 * fixes the target, falling back on the current rows for what was not taken, and the target is
 * read after the dialog closes with OK.
 */
#include "editors/transfer_dialog.h"

#include "controls/db_grid.h"
#include "controls/program_utils.h"
#include "controls/wait_cursor.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Kept inside a function so that it is constructed at the first call, whatever the order of static
// initialisation. An empty runner means that the real dialog is shown.
TTransferDlgRunner& dialogRunner()
{
    static TTransferDlgRunner runner;
    return runner;
}
}  // namespace

// ---------------------------------------------------------------- model

void TTransferDlgModel::SetNoAgent(bool on)
{
    m_noAgent = on;
    // If the agent were kept, unticking the box later would make Accept prefer it to the grid's
    // current row.
    if (on) m_agent.clear();
}

// Ignored while the box is ticked, so a late loss of focus in the agent grid cannot bring an agent
// back.
void TTransferDlgModel::AgentTaken(const QString& init)
{
    if (!m_noAgent) m_agent = init;
}

// Codes are trimmed for the comparison but returned as read, ready for Locate. The sources are
// compared as they are, so they must come trimmed. With source "01" and warehouses "01 " and "02",
// the answer is "02".
QString TTransferDlgModel::ProposedTarget(const QStringList& warehouses) const
{
    for (const QString& w : warehouses)
        if (!m_sources.contains(w.trimmed())) return w;
    return {};
}

TOutcome TTransferDlgModel::Accept(const QString& currentWarehouse, const QString& currentAgent)
{
    // A row taken earlier wins over the current one: with "02" taken and "03" current the target
    // is "02"; with nothing taken, or just blanks, it is "03".
    const QString warehouse = m_warehouse.trimmed().isEmpty() ? currentWarehouse.trimmed() : m_warehouse.trimmed();
    if (warehouse.isEmpty()) return TOutcome::Refused(TransferMsg::NoTarget);
    m_warehouse = warehouse;
    m_target = TTransferTarget{};
    m_target.Warehouse = warehouse;
    if (!m_noAgent) {
        const QString agent = m_agent.trimmed().isEmpty() ? currentAgent.trimmed() : m_agent.trimmed();
        // A missing agent is no refusal, unlike a missing warehouse: the target then goes out with
        // AgentChosen false.
        m_target.AgentChosen = !agent.isEmpty();
        m_target.Agent = agent;
    }
    return TOutcome::Success();
}

// ---------------------------------------------------------------- dialog

TTransferDocDlg::TTransferDocDlg(QWidget* owner, TDatabase& db, TTransferFlags flags, const QStringList& sources)
    : QDialog(owner), m_db(db), m_model(flags, sources)
{
    setWindowTitle("Transfer spre o alta gestiune");
    Label1 = new QLabel("Urmatoarele operatiuni vor fi efectuate în document la  transfer spre o alta gestiune:", this);
    Label1->setWordWrap(true);
    auto box = [this](const QString& text, bool checked) {
        auto* b = new QCheckBox(text, this);
        b->setChecked(checked);
        // The boxes only show what will happen: a click puts them back.
        connect(b, &QCheckBox::clicked, this, [b, checked] {
            // By the time clicked arrives the box has already flipped. setChecked does not emit
            // clicked, so the handler does not call itself.
            b->setChecked(checked);
            Beep();
        });
        return b;
    };
    ClientBox = box("cîmpul de client se sterge", flags.ClearsClient);
    TypeBox = box("tipul documentului devine AE (aviz de expeditie)", flags.ChangesType);
    PriceBox = box("preturile de vînzare devin egale cu preturile de achizitie ", flags.ChangesPrices);

    auto grid = [this](const char* name) {
        auto* g = new TDBGridNormal(this);
        g->setObjectName(name);
        // Tab leaves the grid; Enter takes its row and is OK.
        g->SetOptions((g->Options() & ~(dgEditing | dgTabs)) | dgRowSelect | dgAlwaysShowSelection);
        g->ReadOnly = true;
        g->installEventFilter(this);
        g->OnKeyDown = [this](TNormalCustomDBGrid& which, int& key, Qt::KeyboardModifiers mods) {
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
                key = 0;
                // The row has to be taken before accept(), because focus has not left the grid and
                // Accept prefers an older taken row. After a click on "02" and an arrow key down
                // to "03", Enter would otherwise still transfer to "02".
                if (&which == GestGrid) m_model.WarehouseTaken(CurrentWarehouse());
                if (&which == AgentGrid) m_model.AgentTaken(CurrentAgent());
                accept();
            }
        };
        return g;
    };
    m_gest = std::make_unique<TTable>();
    m_gest->SetDatabase(&m_db);
    m_gest->TableName = "Gest";
    m_gest->SetIndexName("ByName");
    m_gest->Open();
    m_gestSource = std::make_unique<TDataSource>(m_gest.get());
    GestGrid = grid("GestGrid");
    GestGrid->SetDataSource(m_gestSource.get());
    {
        TColumn& c = GestGrid->Columns().Add();
        c.FieldName = "Denumire";
        c.Title.SetCaption("Denumire");
    }
    {
        // The grid starts off the document's own warehouses.
        QStringList codes;
        // The codes are collected in the order of the ByName index, the order the grid shows, so
        // the proposal is the first suitable warehouse from the top of the list.
        for (m_gest->First(); !m_gest->Eof(); m_gest->Next()) codes << m_gest->FieldByName("Cod").AsString();
        const QString start = m_model.ProposedTarget(codes);
        // The loop above left the cursor at the end of the table, so it must be moved back to a
        // row in either case.
        if (start.isEmpty() || !m_gest->Locate("Cod", {start})) m_gest->First();
    }
    auto takeWarehouse = [this] { m_model.WarehouseTaken(CurrentWarehouse()); };
    GestGrid->OnClick = [takeWarehouse](TDBGridNormal&) { takeWarehouse(); };
    GestGrid->OnDblClick = [takeWarehouse](TNormalCustomDBGrid&) { takeWarehouse(); };

    NoAgentBox = new QCheckBox("cimpul de agent ramane gol pentu intrari", this);
    // Ticked before the signal is connected, so noAgentToggled does not run here; the model starts
    // with the same value.
    NoAgentBox->setChecked(true);
    connect(NoAgentBox, &QCheckBox::toggled, this, &TTransferDocDlg::noAgentToggled);
    // Prepared but left closed: noAgentToggled opens it when the box is first unticked, and until
    // then CurrentAgent answers empty.
    m_users = std::make_unique<TTable>();
    m_users->SetDatabase(&m_db);
    m_users->TableName = "User";
    m_usersSource = std::make_unique<TDataSource>(m_users.get());
    AgentGrid = grid("AgentGrid");
    AgentGrid->SetDataSource(m_usersSource.get());
    for (const auto& [field, title] : {std::pair{"Name", "Nume"}, std::pair{"Init", "Initiale"}}) {
        TColumn& c = AgentGrid->Columns().Add();
        c.FieldName = field;
        c.Title.SetCaption(title);
    }
    AgentGrid->setEnabled(false);
    auto takeAgent = [this] { m_model.AgentTaken(CurrentAgent()); };
    AgentGrid->OnClick = [takeAgent](TDBGridNormal&) { takeAgent(); };
    AgentGrid->OnDblClick = [takeAgent](TNormalCustomDBGrid&) { takeAgent(); };

    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("&Renunta", this);
    connect(OKBtn, &QPushButton::clicked, this, &TTransferDocDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ClientBox);
    layout->addWidget(TypeBox);
    layout->addWidget(PriceBox);
    layout->addWidget(new QLabel("Transferul se face cu TVA zero.", this));
    layout->addWidget(new QLabel("Selectati gestiunea catre care se efectueaza transferul:", this));
    layout->addWidget(GestGrid, 1);
    layout->addWidget(new QLabel("Selectati agentul la care se efectueaza transferul:", this));
    layout->addWidget(NoAgentBox);
    layout->addWidget(AgentGrid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    resize(460, 520);
    GestGrid->setFocus();
}

TTransferDocDlg::~TTransferDocDlg()
{
    // The data sources and tables are members and are destroyed before QObject deletes the child
    // widgets. The grids must let go of them here, or they would outlive what they point to.
    GestGrid->SetDataSource(nullptr);
    AgentGrid->SetDataSource(nullptr);
}

QString TTransferDocDlg::CurrentWarehouse() const
{
    if (!m_gest->Active() || m_gest->IsEmpty()) return {};
    return m_gest->FieldByName("Cod").AsString();
}

QString TTransferDocDlg::CurrentAgent() const
{
    if (!m_users->Active() || m_users->IsEmpty()) return {};
    return m_users->FieldByName("Init").AsString();
}

void TTransferDocDlg::noAgentToggled(bool on)
{
    // The model is told first: disabling the grid may take its focus away, and AgentTaken then
    // already ignores the row.
    m_model.SetNoAgent(on);
    // The user table is opened when it is first needed.
    if (!on && !m_users->Active()) m_users->Open();
    AgentGrid->setEnabled(!on);
}

// Catches rows reached with the arrow keys, which cause no click. The event is only watched and
// still goes on to the grid.
bool TTransferDocDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == GestGrid) m_model.WarehouseTaken(CurrentWarehouse());
        if (watched == AgentGrid) m_model.AgentTaken(CurrentAgent());
    }
    return QDialog::eventFilter(watched, event);
}

// Both the OK button and Enter in a grid end here. The base accept(), which closes the dialog, is
// reached only with a valid target.
void TTransferDocDlg::accept()
{
    const TOutcome o = m_model.Accept(CurrentWarehouse(), CurrentAgent());
    if (!o) {
        MessageDlg(o.Message(), mtWarning, mbOK);
        GestGrid->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- running it

TTransferDlgRunner SetTransferDlgRunner(TTransferDlgRunner runner)
{
    // The old runner is moved out before the new one is stored, so a test can put it back
    // afterwards.
    TTransferDlgRunner previous = std::move(dialogRunner());
    dialogRunner() = std::move(runner);
    return previous;
}

bool ExecuteTransferDlg(QWidget* owner, TDatabase& db, const TTransferFlags& flags, QString& warehouse,
                        bool& agentChosen, QString& agent, const QStringList& sources)
{
    std::optional<TTransferTarget> target;
    if (dialogRunner()) {
        // A runner sees just the flags; the owner, the database and the sources serve the real
        // dialog alone.
        target = dialogRunner()(flags);
    } else {
        TTransferDocDlg dlg(owner, db, flags, sources);
        if (dlg.exec() == QDialog::Accepted) target = dlg.Model().Target();
    }
    // On Cancel the caller's three output variables stay as they were.
    if (!target) return false;
    warehouse = target->Warehouse;
    agentChosen = target->AgentChosen;
    agent = target->Agent;
    return true;
}

bool RunTransfer(QWidget* owner, TDatabase& db, const TSettings& settings, const TLoggedUser& user, QDate today,
                 double contor)
{
    TTransferService service(db, settings, user, today);
    // A document the user may not change, one without lines or one already transferred is
    // refused before the dialog.
    if (const TOutcome o = service.Check(contor); !o) {
        MessageDlg(o.Message(), mtWarning, mbOK);
        return false;
    }
    TTransferTarget target;
    if (!ExecuteTransferDlg(owner, db, service.Flags(contor), target.Warehouse, target.AgentChosen, target.Agent,
                            service.SourceWarehouses(contor)))
        return false;
    // Declared outside the block so that the wait cursor's scope ends before a message box can
    // open, while the result is still at hand.
    TTransferResult r;
    {
        TWaitCursor wait;
        PostStatusText(TransferMsg::Working);
        r = service.Transfer(contor, target);
    }
    if (!r.Outcome) {
        Beep();
        // Removes the "working" text, which would otherwise stay in the status bar after a failed
        // transfer.
        PostStatusText(QString());
        MessageDlg(r.Outcome.Message(), r.IsError ? mtError : mtWarning, mbOK);
        return false;
    }
    Beep();
    PostStatusText(TransferMsg::Done);
    return true;
}
