#pragma once
// The unfilled purchase orders: every order line still open (`Stoc_Com` rows whose asked
// and cancelled quantities differ by more than the stock epsilon), with its order header,
// product and agent, each printed on its own (two alike lines of two orders print twice).
// "Comenzi neonorate pe agenti" (`TComAgRepForm`, grouped by agent and order, for the agents
// chosen) and "Centralizator de comenzi pe produse" (`TCentralizatorForm`, grouped by product
// with the product's total); their run procedures. Lines whose order, article or agent is
// missing from its table print under the bare code.
#include "frame/code_selection.h"
#include "platform/report/report.h"
#include "platform/report/report_data.h"

#include <QDate>
#include <optional>
#include <vector>

class QWidget;
class TDatabase;

struct TUnfilledOrderRow {
    double Order = 0;
    std::optional<double> Number;
    QDate Date;
    QString Group, Article, Agent, AgentName, Name, Unit;
    double Quantity = 0;  // asked less cancelled
};

enum class TUnfilledOrder { ByAgent, ByProduct };

// The open lines of the agents in `agents` (none: every agent), by agent, order number and
// article, or by article, order date and number.
std::vector<TUnfilledOrderRow> ReadUnfilledOrders(TDatabase& db, double epsilon, const TCodeSelection& agents,
                                                  TUnfilledOrder order);

class TComAgRepForm {
public:
    explicit TComAgRepForm(const std::vector<TUnfilledOrderRow>& rows);
    TQuickRep Rep;
    // Fields: Agent, NumeAgent, Contor, Comanda, Cod, Denumire, Cantitate, UM.
    TMemoryDataSource Rows;
};

class TCentralizatorForm {
public:
    TCentralizatorForm(const std::vector<TUnfilledOrderRow>& rows, const QDate& today);
    TQuickRep Rep;
    // Fields: Produs, Cod, Denumire, Comanda, Agent, Cantitate, UM.
    TMemoryDataSource Rows;
};

// The agent selection (kept in `agents`), the print settings dialog, then the report; True
// when it reached preview or print.
bool RunComAgReport(QWidget* owner, TCodeSelection& agents);
// The print settings dialog, then the report.
bool RunCentralizatorReport(QWidget* owner);
// Registers both for the menu items ("UnfilledOrdersByAgent", "UnfilledOrdersByProduct").
void RegisterOrderReportRunners();
