/*
 * Produces the daily sales report by asking for the choices, building the stock table and printing
 * one joined statement over it. runDailySales drives both public entry points; a null warehouse
 * selection switches it to the form without group totals. The order matters: TStockAtDate::Build
 * has to fill its answer table before TDailySalesForm is created, because the query of
 * TDailySalesRows joins that table. The form ties the rows to the layout from DailySalesLayout,
 * whose column and group fields have to be among the names given to SetQuery.
 */
#include "reports/daily_sales.h"

#include "controls/date_dialogs.h"
#include "controls/print_settings.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "reports/code_filter.h"
#include "reports/report_run.h"
#include "reports/select_dialogs.h"
#include "reports/stock_at_date.h"

TDailySalesRows::TDailySalesRows(TDatabase& db, const TDailySalesChoices& ch) : TQueryRows(db)
{
    // Kept as a member, because a long warehouse list lives in a table that the filter drops when
    // it is destroyed, and the statement still has to read it.
    m_warehouses = std::make_unique<TCodeFilter>(db, "I.\"Cod_gestiune\"", ch.Warehouses);
    // The values follow the marks in the final text: first day, last day and type, then the
    // warehouse codes that AndCondition appends, then the last day twice for the total stock.
    // Moving a sub-select or a mark means moving its value too.
    QVariantList p{ch.From, ch.To, QStringLiteral("FCT")};
    // Only invoices count as sales; blank codes are the empty text, as in ANSW_ST.
    const QString sales =
        QStringLiteral("SELECT COALESCE(I.\"Cod_gestiune\", '') AS \"Cod_gestiune\", COALESCE(I.\"Cod_grupa\", '') AS \"Cod_grupa\", "
                       "COALESCE(I.\"Cod_articol\", '') AS \"Cod_articol\", COALESCE(D.\"Agent\", '') AS \"Agent\", "
                       "COALESCE(I.\"Pret_vz_echiv_USD\", 0) AS \"Pret_vz_echiv_USD\", SUM(COALESCE(I.\"Cantitate\", 0)) AS \"QOut\" "
                       "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" "
                       "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ? AND D.\"Tip\" = ?%1 "
                       "GROUP BY COALESCE(I.\"Cod_gestiune\", ''), COALESCE(I.\"Cod_grupa\", ''), COALESCE(I.\"Cod_articol\", ''), "
                       "COALESCE(D.\"Agent\", ''), COALESCE(I.\"Pret_vz_echiv_USD\", 0)")
            .arg(m_warehouses->AndCondition(p));
    // The warehouse's stock over all its purchase prices.
    const QString stock = QStringLiteral("SELECT \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", SUM(\"QIn\" - \"QOut\") AS \"StocCrt\" "
                                         "FROM %1 GROUP BY \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\"")
                              .arg(TStockAtDate(db, TSettings()).TableRef());
    // The article's stock in every warehouse up to the last day: receipts registered by then
    // or without a registration date (initial stock), less issues registered by then.
    p << ch.To << ch.To;
    // UNION ALL keeps equal lines apart; a plain UNION would fold two receipts of 5 into one. With
    // 4 of initial stock, 10 received and 3 issued, the sum is 4 + 10 - 3 = 11. The warehouse
    // choice is not applied here.
    const QString total =
        QStringLiteral("SELECT X.gr, X.a, SUM(X.q) AS \"StocTot\" FROM ("
                       "SELECT COALESCE(I.\"Cod_grupa\", '') AS gr, COALESCE(I.\"Cod_articol\", '') AS a, COALESCE(I.\"Cantitate\", 0) AS q "
                       "FROM \"Item_in\" I JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" "
                       "WHERE D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL "
                       "UNION ALL SELECT COALESCE(I.\"Cod_grupa\", ''), COALESCE(I.\"Cod_articol\", ''), -COALESCE(I.\"Cantitate\", 0) "
                       "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" WHERE D.\"Data_inregistrarii\" <= ?"
                       ") X GROUP BY X.gr, X.a");
    // The left joins keep a sale whose code has no catalog row or no stock row; the code then
    // stands for the name and 0 for the stock. StocAnt adds back just the row's own quantity: with
    // a stock of 7, agents who sold 3 and 2 of the article show 10 and 9. The three sub-selects go
    // in through a single arg call, which does not look for place marks inside the inserted texts.
    const QString sql =
        QStringLiteral("SELECT S.*, S.\"QOut\" * S.\"Pret_vz_echiv_USD\" AS \"Val\", "
                       "COALESCE(W.\"Denumire\", S.\"Cod_gestiune\") AS \"Den_gestiune\", "
                       "COALESCE(G.\"Denumire\", S.\"Cod_grupa\") AS \"Den_grupa\", "
                       "COALESCE(C.\"Denumire\", S.\"Cod_articol\") AS \"DenArticol\", C.\"Unitate_masura\" AS \"UM\", "
                       "COALESCE(U.\"Name\", S.\"Agent\") AS \"Agentname\", "
                       "COALESCE(K.\"StocCrt\", 0) AS \"StocCrt\", COALESCE(K.\"StocCrt\", 0) + S.\"QOut\" AS \"StocAnt\", "
                       "COALESCE(T.\"StocTot\", 0) AS \"StocTotal\" "
                       "FROM (%1) S "
                       "LEFT JOIN \"Gest\" W ON W.\"Cod\" = S.\"Cod_gestiune\" "
                       "LEFT JOIN \"Grup\" G ON G.\"Cod_grupa\" = S.\"Cod_grupa\" "
                       "LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = S.\"Cod_grupa\" AND C.\"Cod\" = S.\"Cod_articol\" "
                       "LEFT JOIN \"User\" U ON U.\"Init\" = S.\"Agent\" "
                       "LEFT JOIN (%2) K ON K.\"Cod_gestiune\" = S.\"Cod_gestiune\" AND K.\"Cod_grupa\" = S.\"Cod_grupa\" "
                       "AND K.\"Cod_articol\" = S.\"Cod_articol\" "
                       "LEFT JOIN (%3) T ON T.gr = S.\"Cod_grupa\" AND T.a = S.\"Cod_articol\" "
                       "ORDER BY S.\"Cod_gestiune\", S.\"Cod_grupa\", S.\"Cod_articol\", S.\"Agent\", S.\"Pret_vz_echiv_USD\"")
            .arg(sales, stock, total);
    // The names stand in the order of the selected columns: the six of S.* first, then the
    // computed ones.
    SetQuery(sql, p,
             {"Cod_gestiune", "Cod_grupa", "Cod_articol", "Agent", "Pret_vz_echiv_USD", "QOut", "Val", "Den_gestiune",
              "Den_grupa", "DenArticol", "UM", "Agentname", "StocCrt", "StocAnt", "StocTotal"});
}

// Defined here, where TCodeFilter is a complete type, as the unique_ptr in the class needs to
// delete it.
TDailySalesRows::~TDailySalesRows() = default;

TListLayout DailySalesLayout(bool totals, const TSettings& settings)
{
    using K = TColKind;
    TListLayout l;
    l.ReportName = totals ? "TOutZilRep" : "TOutZiNoTotRep";
    l.Title = "Raport de vinzare";
    l.Landscape = true;
    l.HeadingLabel = "Raport de vinzare ";
    double x = 0;
    // x is shared by the calls, so each column starts 1 after the end of the one before: 0, 15,
    // 30, 55 and so on. This relies on the braced list below being evaluated from left to right.
    auto col = [&x](const char* name, const char* title, const char* field, double width, K kind) {
        TListColumn c{QString::fromUtf8(name), QString::fromUtf8(title), QString::fromUtf8(field), x, width, kind, {}};
        x += width + 1;
        return c;
    };
    l.Columns = {col("Gestiunea", "Gestiunea", "Cod_gestiune", 14, K::Text), col("Grupa", "Grupa", "Cod_grupa", 14, K::Text),
                 col("CodProdus", "Cod produs", "Cod_articol", 24, K::Text), col("Produs", "Produs", "DenArticol", 55, K::Text),
                 col("UM", "U.M.", "UM", 10, K::Text), col("Agent", "Agent", "Agentname", 28, K::Text),
                 col("Cantit", totals ? "Cantit" : "Cantit.", "QOut", 16, K::Quantity),
                 col("Pret", "Pret/U.M.", "Pret_vz_echiv_USD", 18, K::Price), col("Valoare", "Valoare", "Val", 22, K::Money),
                 col("StocCrt", "Stoc act", "StocCrt", 18, K::Quantity), col("StocAnt", "Stoc ant", "StocAnt", 18, K::Quantity),
                 col("StocTotal", "Stoc tot", "StocTotal", 18, K::Quantity)};
    // The outer group comes first and the keys follow the start of the query's ORDER BY, so the
    // rows of a group stand together. Without totals the layout has no groups and just the general
    // total.
    if (totals) {
        TListGroup gest;
        gest.Name = "Gest";
        gest.Key = "Cod_gestiune";
        gest.HeaderLabel = "Gestiunea :";
        gest.HeaderFields = {"Den_gestiune"};
        gest.FooterLabel = "Total Gestiune :";
        gest.FooterField = "Den_gestiune";
        gest.Sums = {"Val"};
        TListGroup grupa;
        grupa.Name = "Grupa";
        grupa.Key = "Cod_grupa";
        grupa.FooterLabel = "Total grupa :";
        grupa.FooterField = "Den_grupa";
        grupa.Sums = {"Val"};
        l.Groups = {gest, grupa};
    }
    l.SummaryLabel = "Total General :";
    l.SummarySums = {"Val"};
    l.TotalsUnit = settings.RefCurrency;  // the "Mon" labels
    l.UnitBeside = "StocCrt";
    return l;
}

TDailySalesForm::TDailySalesForm(TDatabase& db, const TSettings& settings, const TDailySalesChoices& choices)
    : m_rows(std::make_unique<TDailySalesRows>(db, choices))
{
    // The report keeps pointers to Rep and to the rows. Rep and m_rows are declared before
    // m_layout, so they are built first and destroyed after it.
    m_layout = std::make_unique<TListReport>(Rep, m_rows.get(), DailySalesLayout(choices.Totals, settings));
    m_layout->From = choices.From;
    m_layout->To = choices.To;
}

TDailySalesForm::~TDailySalesForm() = default;

namespace {
bool runDailySales(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection* warehouses)
{
    TDatabase& db = Session().Database("TSTOCK");
    TReportRun run(owner, db);
    // Laid out on A4 landscape, as the other wide lists.
    run.DefaultPrintParameters("Arial", 8, true);
    // Both dates start at today's date.
    QDate first = QDate::currentDate(), last = first;
    // Written before the first dialog, so a cancelled run still leaves today's date in both of the
    // caller's variables.
    from = to = QDateTime(first, QTime(0, 0));
    if (warehouses && !run.Ask(SelectWarehouses(owner, *warehouses))) return false;
    if (!run.Ask(AskInterval(owner, first, last))) return false;
    from = QDateTime(first, QTime(0, 0));
    to = QDateTime(last, QTime(0, 0));
    if (!run.Ask(ExecutePrintDialog(owner))) return false;
    TDailySalesChoices ch;
    ch.From = first;
    ch.To = last;
    // The pointer decides the form as well as the dialog: with null, ch.Warehouses stays empty,
    // which means all warehouses.
    ch.Totals = warehouses != nullptr;
    if (warehouses) ch.Warehouses = *warehouses;
    return run.Guarded([&] {
        run.BeginProcessing();
        run.Status(QString::fromUtf8(DailySalesMsg::ComputingStock));
        TStockAtDate stock(db, CurrentSettings);
        run.OwnAnswerTable(TStockAtDate::AnswerTable);
        // The date condition holds for every warehouse choice, all warehouses included.
        const TOutcome built = stock.Build(last, ch.Warehouses);
        // Without the stock table there is nothing to join, so the run stops before the form is
        // created. Processing is ended first, then the message is shown.
        if (!built) {
            run.EndProcessing();
            MessageDlg(built.Message(), mtWarning, mbOK);
            return false;
        }
        run.Status(QString::fromUtf8(DailySalesMsg::ComputingTotal));
        // Built after the stock, with the same last day and the same warehouses that went into
        // Build; other values here would set sales beside a stock of another day or place.
        TDailySalesForm form(db, CurrentSettings, ch);
        const bool empty = form.Rows().IsEmpty();
        run.Status(QString::fromUtf8(DailySalesMsg::Listing));
        if (empty) return run.NoData();
        const bool printed = run.Print(form.Rep);
        run.Status(QString());
        return printed;
    });
}
}  // namespace

bool RunDailySalesReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses)
{
    // The address turns on the warehouse dialog and the totals, and carries the user's choice back
    // to the caller.
    return runDailySales(owner, from, to, &warehouses);
}

bool RunDailySalesDetailReport(QWidget* owner, QDateTime& from, QDateTime& to)
{
    return runDailySales(owner, from, to, nullptr);
}
