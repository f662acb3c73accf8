/*
 * Reads the purchase order lines whose asked and cancelled quantities still differ, and prints
 * them either by agent and order or by product. One query serves both reports and differs only in
 * its agent filter and sort order. Each form copies the rows into its own memory source and lays
 * its groups over them, so the sort order chosen for the query must match the groups of the form
 * that receives the rows. The run procedures ask their dialogs first, and read and print only when
 * none was cancelled.
 */
#include "reports/order_reports.h"

#include "controls/print_settings.h"
#include "frame/defaults.h"
#include "frame/report_choices.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "reports/code_filter.h"
#include "reports/report_run.h"
#include "reports/select_dialogs.h"

#include <QSqlQuery>

namespace {
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
// Accepts a date value as well as text or a timestamp, of which the first ten characters
// (yyyy-MM-dd) are read. Null or unreadable text gives an invalid date, which `orderText` prints
// as nothing.
QDate dateOf(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}
// Either half may be missing: number 12 without a date gives "12/", and a line whose order header
// is not found gives just "/".
QString orderText(const TUnfilledOrderRow& r)
{
    return (r.Number ? FloatToStr(*r.Number) : QString()) + "/" + (r.Date.isValid() ? DateToStr(r.Date) : QString());
}
// Falls back to the code, so that a line whose agent or article was not found by the joins still
// shows what it refers to.
QString orNone(const QString& name, const QString& code) { return name.isEmpty() ? code : name; }
const char* const kQtyMask = "#,##0.###";

void pageFooter(TQuickRep& rep)
{
    auto* pf = rep.AddBand(rbPageFooter, 6, "PageFooter");
    pf->AddSysData("DataOra", qrsDateTime, 0, 1, 50, 4);
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, 160, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;
}
}  // namespace

// A null quantity counts as 0, and the difference is compared by absolute value: 10 asked and 10
// cancelled drops out, while 10 asked and 12 cancelled stays as -2. The left joins keep lines
// whose header, article or agent is missing. Both sort orders begin with the columns their report
// groups on.
std::vector<TUnfilledOrderRow> ReadUnfilledOrders(TDatabase& db, double epsilon, const TCodeSelection& agents,
                                                  TUnfilledOrder order)
{
    TCodeFilter filter(db, R"(S."Cod_agent")", agents);
    // The placeholder for epsilon comes before the filter's text in the statement, so its value
    // must be first in the list, before the filter gets the list.
    QVariantList params{epsilon};
    const QString where = filter.AndCondition(params);
    // Every order line on its own: the order id is part of each row.
    const QString sql =
        QString(R"(SELECT S."Contor", D."Numar", D."Data", S."Cod_grupa", S."Cod_articol", S."Cod_agent", U."Name",
                          C."Denumire", C."Unitate_masura",
                          COALESCE(S."Cant_solicitata", 0) - COALESCE(S."Cant_anulata", 0)
                   FROM "Stoc_Com" S
                   LEFT JOIN "Doc_Com" D ON D."Contor" = S."Contor"
                   LEFT JOIN "Catalog" C ON C."Grupa" = S."Cod_grupa" AND C."Cod" = S."Cod_articol"
                   LEFT JOIN "User" U ON U."Init" = S."Cod_agent"
                   WHERE ABS(COALESCE(S."Cant_solicitata", 0) - COALESCE(S."Cant_anulata", 0)) > ?%1
                   ORDER BY %2)")
            .arg(where, order == TUnfilledOrder::ByAgent
                            ? R"(S."Cod_agent", D."Numar", S."Contor", S."Cod_articol", S."Cod_grupa")"
                            : R"(S."Cod_articol", S."Cod_grupa", D."Data", D."Numar", S."Contor", S."Cod_agent")");
    std::vector<TUnfilledOrderRow> rows;
    QSqlQuery q = db.Exec(sql, params);
    while (q.next()) {
        TUnfilledOrderRow r;
        // The values are read by position, so this block must follow the order of the SELECT. The
        // order id comes from the line itself and is there even when the header is not.
        r.Order = q.value(0).toDouble();
        // Left unset for null, so a missing number is not printed as 0.
        if (!q.value(1).isNull()) r.Number = q.value(1).toDouble();
        r.Date = dateOf(q.value(2));
        r.Group = text(q.value(3));
        r.Article = text(q.value(4));
        r.Agent = text(q.value(5));
        r.AgentName = text(q.value(6));
        r.Name = text(q.value(7));
        r.Unit = text(q.value(8));
        r.Quantity = q.value(9).toDouble();
        rows.push_back(r);
    }
    return rows;
}

// ---------------------------------------------------------------- by agent

TComAgRepForm::TComAgRepForm(const std::vector<TUnfilledOrderRow>& rows)
    : Rows("Q", {"Agent", "NumeAgent", "Contor", "Comanda", "Cod", "Denumire", "Cantitate", "UM"})
{
    Rep.Name = "ComAgRepForm";
    Rep.ReportTitle = "Comenzi neonorate pe agenti";
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;
    // The report points at a member of this form, so the form must stay in place while its report
    // is in use.
    Rep.DataSet = &Rows;
    // The values go in the order of the field names given to `Rows` in the initializer list.
    for (const TUnfilledOrderRow& r : rows)
        Rows.Append({r.Agent, orNone(r.AgentName, r.Agent), r.Order, orderText(r), r.Article, orNone(r.Name, r.Article),
                     r.Quantity, r.Unit});

    TQRFont bold = Rep.Font;
    bold.Bold = true;
    TQRFont big = bold;
    big.Size = 12;
    auto* title = Rep.AddBand(rbTitle, 10, "Title");
    title->AddLabel("Titlu", "Comenzi neonorate pe agenti", 0, 0, 190, 7)->Font = big;

    auto* ch = Rep.AddBand(rbColumnHeader, 7, "ColumnHeader");
    ch->AddLabel("LCod", "Cod Produs", 8, 0, 35, 5)->Font = bold;
    ch->AddLabel("LDenumire", "Denumire Produs", 45, 0, 95, 5)->Font = bold;
    auto* lq = ch->AddLabel("LCantitate", "Cantitate neonorata", 140, 0, 35, 5);
    lq->Font = bold;
    lq->Alignment = Qt::AlignRight;
    ch->AddLabel("LUM", "U.M.", 177, 0, 13, 5)->Font = bold;
    ch->AddShape("LinieCap", qrsHorLine, 0, 6, 190, 0.5);

    // Breaks on the agent's code and not on the printed name, so two agents of the same name stay
    // apart. The rows must arrive sorted by agent.
    auto* agent = Rep.AddGroup("Q.Agent", 6);
    agent->Header->AddLabel("LAgent", "Agent :", 0, 0, 15, 5)->Font = bold;
    agent->Header->AddDBText("NumeAgent", &Rows, "NumeAgent", 15, 0, 120, 5)->Font = bold;
    // Breaks on the order id, because two orders may share the printed number and date. The query
    // sorts by id after the number, which keeps the lines of one order together.
    auto* order = Rep.AddGroup("Q.Contor", 6);
    order->Header->AddLabel("LComanda", "Comanda :", 4, 0, 18, 5);
    order->Header->AddDBText("Comanda", &Rows, "Comanda", 22, 0, 60, 5);

    auto* d = Rep.AddBand(rbDetail, 5, "Detail");
    d->AddDBText("Cod", &Rows, "Cod", 8, 0, 35, 5);
    d->AddDBText("Denumire", &Rows, "Denumire", 45, 0, 95, 5);
    d->AddDBText("Cantitate", &Rows, "Cantitate", 140, 0, 35, 5, kQtyMask)->Alignment = Qt::AlignRight;
    d->AddDBText("UM", &Rows, "UM", 177, 0, 13, 5);
    pageFooter(Rep);
}

// ---------------------------------------------------------------- by product

TCentralizatorForm::TCentralizatorForm(const std::vector<TUnfilledOrderRow>& rows, const QDate& today)
    : Rows("Q", {"Produs", "Cod", "Denumire", "Comanda", "Agent", "Cantitate", "UM"})
{
    Rep.Name = "CentralizatorForm";
    Rep.ReportTitle = "Centralizator de comenzi pe produse";
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;
    Rep.DataSet = &Rows;
    // The first value is a grouping key that is not printed. The control character between its
    // parts keeps different pairs apart: group "1" with article "23" and group "12" with article
    // "3" would otherwise both give "123".
    for (const TUnfilledOrderRow& r : rows)
        Rows.Append({r.Group + "\x1f" + r.Article, r.Article, orNone(r.Name, r.Article), orderText(r),
                     orNone(r.AgentName, r.Agent), r.Quantity, r.Unit});

    TQRFont bold = Rep.Font;
    bold.Bold = true;
    TQRFont big = bold;
    big.Size = 12;
    auto* title = Rep.AddBand(rbTitle, 16, "Title");
    title->AddLabel("Titlu", "Centralizator de comenzi pe produse", 0, 0, 190, 7)->Font = big;
    title->AddLabel("LData", "Data:", 0, 9, 12, 5);
    title->AddLabel("Data", DateToStr(today), 12, 9, 40, 5);

    auto* ch = Rep.AddBand(rbColumnHeader, 7, "ColumnHeader");
    ch->AddLabel("LComanda", "Comanda", 8, 0, 45, 5)->Font = bold;
    ch->AddLabel("LAgent", "Agent", 55, 0, 80, 5)->Font = bold;
    auto* lq = ch->AddLabel("LCantitate", "Cantitate ", 140, 0, 35, 5);
    lq->Font = bold;
    lq->Alignment = Qt::AlignRight;
    ch->AddLabel("LUM", "U.M.", 177, 0, 13, 5)->Font = bold;
    ch->AddShape("LinieCap", qrsHorLine, 0, 6, 190, 0.5);

    // Needs the rows sorted by article and group, as `ByProduct` does; otherwise one product would
    // print in several pieces, each with a partial total.
    auto* product = Rep.AddGroup("Q.Produs", 6, 7);
    product->Header->AddLabel("LProdus", "Produs:", 0, 0, 15, 5)->Font = bold;
    product->Header->AddDBText("Cod", &Rows, "Cod", 15, 0, 35, 5)->Font = bold;
    product->Header->AddDBText("Denumire", &Rows, "Denumire", 52, 0, 120, 5)->Font = bold;
    product->Footer->AddLabel("LTotal", "Cantitate totala la", 55, 1, 40, 5)->Font = bold;
    product->Footer->AddDBText("TotalCod", &Rows, "Cod", 95, 1, 40, 5)->Font = bold;
    auto* total = product->Footer->AddExpr("Total", "SUM(Q.Cantitate)", 140, 1, 35, 5, kQtyMask);
    total->Alignment = Qt::AlignRight;
    total->Font = bold;
    // Starts each product from zero: lines of 5 and 2.5 print 7.5, and the next product does not
    // carry that on.
    total->ResetAfterPrint = true;

    auto* d = Rep.AddBand(rbDetail, 5, "Detail");
    d->AddDBText("Comanda", &Rows, "Comanda", 8, 0, 45, 5);
    d->AddDBText("Agent", &Rows, "Agent", 55, 0, 80, 5);
    d->AddDBText("Cantitate", &Rows, "Cantitate", 140, 0, 35, 5, kQtyMask)->Alignment = Qt::AlignRight;
    d->AddDBText("UM", &Rows, "UM", 177, 0, 13, 5);
    pageFooter(Rep);
}

// ---------------------------------------------------------------- runs

bool RunComAgReport(QWidget* owner, TCodeSelection& agents)
{
    TDatabase& db = Session().Database("TSTOCK");
    TReportRun run(owner, db);
    // The questions come in turn, and a cancelled agent selection skips the print settings.
    // `agents` belongs to the caller, so the choice outlives this run.
    if (!run.Ask(SelectAgents(owner, agents)) || !run.Ask(ExecutePrintDialog(owner))) return false;
    return run.Guarded([&] {
        run.Status(ReportMsg::SelectingData);
        const auto rows = ReadUnfilledOrders(db, CurrentSettings.StockEpsilon, agents, TUnfilledOrder::ByAgent);
        // The form is local to the lambda and must live until `Print` returns, since it owns both
        // the report and its rows.
        TComAgRepForm form(rows);
        return run.Print(form.Rep);
    });
}

bool RunCentralizatorReport(QWidget* owner)
{
    TDatabase& db = Session().Database("TSTOCK");
    TReportRun run(owner, db);
    if (!run.Ask(ExecutePrintDialog(owner))) return false;
    return run.Guarded([&] {
        run.Status(ReportMsg::SelectingData);
        // The empty selection leaves the agents unrestricted.
        const auto rows = ReadUnfilledOrders(db, CurrentSettings.StockEpsilon, {}, TUnfilledOrder::ByProduct);
        TCentralizatorForm form(rows, QDate::currentDate());
        return run.Print(form.Rep);
    });
}

void RegisterOrderReportRunners()
{
    RegisterReportRunner("UnfilledOrdersByAgent", [](QWidget* owner, TReportChoices& c) {
        // Stands in when the caller keeps no agent selection; what the user then chooses is
        // dropped after the run.
        TCodeSelection none;
        return RunComAgReport(owner, c.Agents ? *c.Agents : none);
    });
    RegisterReportRunner("UnfilledOrdersByProduct", [](QWidget* owner, TReportChoices&) {
        return RunCentralizatorReport(owner);
    });
}
