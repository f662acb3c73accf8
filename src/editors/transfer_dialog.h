#pragma once
// The transfer dialog `TTransferDocDlg` ("Transfer spre o alta gestiune") and the issue
// editor's "T&ransfer" command around it.
//
// The dialog shows what the transfer changes in the document (three boxes the user cannot
// change), the warehouses (name shown, code kept) and, when the box "cimpul de agent
// ramane gol pentu intrari" is unticked, the users, whose initials become the receipt
// lines' agent. Its choices live in `TTransferDlgModel`, free of widgets. The keyboard
// reaches everything: Tab leaves the grids, Enter in a grid is OK.
#include "documents/transfer_service.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class TDBGridNormal;
class TDataSource;
class TTable;

class TTransferDlgModel {
public:
    // `sources`: the warehouses the document's lines take their goods from.
    explicit TTransferDlgModel(TTransferFlags flags = {}, QStringList sources = {})
        : m_flags(flags), m_sources(std::move(sources))
    {
    }

    const TTransferFlags& Flags() const { return m_flags; }
    // The warehouse the grid starts on, of those it lists in order: the first that is not
    // a source of the document (empty when every one is, and the grid stays on its first).
    QString ProposedTarget(const QStringList& warehouses) const;
    // A click, a double click or leaving the warehouse grid takes its current row.
    void WarehouseTaken(const QString& code) { m_warehouse = code; }
    const QString& Warehouse() const { return m_warehouse; }
    // "cimpul de agent ramane gol pentu intrari": ticked (the default) leaves the agent
    // empty; ticking it again forgets the agent chosen.
    bool NoAgent() const { return m_noAgent; }
    void SetNoAgent(bool on);
    bool AgentGridEnabled() const { return !m_noAgent; }
    // A click, a double click or leaving the agent grid takes its current row.
    void AgentTaken(const QString& init);
    // OK: the warehouse last taken, else the warehouse grid's current row; an empty one is
    // refused. With the box unticked, the agent last taken, else the agent grid's current row.
    TOutcome Accept(const QString& currentWarehouse, const QString& currentAgent);
    TTransferTarget Target() const { return m_target; }

private:
    TTransferFlags m_flags;
    QStringList m_sources;
    QString m_warehouse;
    bool m_noAgent = true;
    QString m_agent;
    TTransferTarget m_target;
};

class TTransferDocDlg : public QDialog {
    Q_OBJECT
public:
    TTransferDocDlg(QWidget* owner, TDatabase& db, TTransferFlags flags, const QStringList& sources = {});
    ~TTransferDocDlg() override;

    TTransferDlgModel& Model() { return m_model; }
    // OK: the model's Accept with the grids' current rows; a refusal is shown and the
    // dialog stays open.
    void accept() override;

    QLabel* Label1 = nullptr;
    QCheckBox* ClientBox = nullptr;  // "cîmpul de client se sterge"
    QCheckBox* TypeBox = nullptr;    // "tipul documentului devine AE (aviz de expeditie)"
    QCheckBox* PriceBox = nullptr;   // "preturile de vînzare devin egale cu preturile de achizitie "
    QCheckBox* NoAgentBox = nullptr; // "cimpul de agent ramane gol pentu intrari"
    TDBGridNormal* GestGrid = nullptr;
    TDBGridNormal* AgentGrid = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    // The warehouse code and agent initials of the grids' current rows (empty when none).
    QString CurrentWarehouse() const;
    QString CurrentAgent() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noAgentToggled(bool on);

    TDatabase& m_db;
    TTransferDlgModel m_model;
    std::unique_ptr<TTable> m_gest, m_users;
    std::unique_ptr<TDataSource> m_gestSource, m_usersSource;
};

// Runs the dialog with the three flags (the grid starting off the document's own
// warehouses, `sources`); OK answers true with the target warehouse, whether an agent was
// chosen and his initials.
bool ExecuteTransferDlg(QWidget* owner, TDatabase& db, const TTransferFlags& flags, QString& warehouse,
                        bool& agentChosen, QString& agent, const QStringList& sources = {});
// Tests replace the dialog: the runner gets the flags and answers the target, or nothing
// for Cancel. Returns the previous runner; nullptr restores the dialog.
using TTransferDlgRunner = std::function<std::optional<TTransferTarget>(const TTransferFlags&)>;
TTransferDlgRunner SetTransferDlgRunner(TTransferDlgRunner runner);

// The issue editor's "T&ransfer" on a posted document: the check (rights, a document
// with lines, not transferred yet), the dialog, the transfer with the status texts and its one message
// on a refusal or a failure. True when the transfer was made.
bool RunTransfer(QWidget* owner, TDatabase& db, const TSettings& settings, const TLoggedUser& user, QDate today,
                 double contor);
