/*
 * Connects menu handlers to report procedures through a table and a registry keyed by runner name.
 * Wiring gives each table row a closure; when it is called, the runner is looked up, the interval
 * is asked if the row says so, and the row's field bits decide which pointers into the kept
 * choices the runner receives. Because the lookup waits until the click, runners may be registered
 * before or after the wiring. The kept choices are shared by the reports, which is how a change
 * made in one is seen by the next.
 */
#include "frame/report_choices.h"

#include "controls/date_dialogs.h"

#include <QHash>

// The closures made by WireReportHandlers hold references to these rows, so the table must stay
// static and unchanged after it is built.
const std::vector<TReportHandlerDef>& ReportHandlers()
{
    constexpr unsigned stock = cfDate | cfWarehouses;
    constexpr unsigned period = cfFrom | cfTo;
    constexpr unsigned periodW = cfFrom | cfTo | cfWarehouses;
    // The bits add up to 1 + 2 + 8 + 32 + 64 + 128 = 235; RecordCard adds 256 and so carries 491.
    constexpr unsigned balance = cfFrom | cfTo | cfWarehouses | cfGroups | cfArticleCodes | cfArticleNames;
    static const std::vector<TReportHandlerDef> defs = {
        {"StockLeiClick", "StockLei", stock, false, false, false},
        {"StockUSDClick", "StockUSD", stock, false, false, false},
        {"StockLotLeiClick", "StockLotLei", stock, false, false, false},
        {"StockLotValClick", "StockLotVal", stock, false, false, false},
        {"StocAgentiClick", "StocAgenti", stock | cfAgents, false, false, false},
        {"AgentiLotClick", "AgentiLot", stock | cfAgents, false, false, false},
        {"Faravaloarevanzare1Click", "StockWithoutSaleValue", stock, false, false, false},
        {"Stocuritotale1Click", "TotalStock", cfDate, false, false, false},
        {"Faradefalcarepegestiuni1Click", "TotalStockNoWarehouses", cfDate, false, false, false},
        {"Stoculminim1Click", "CriticalStock", 0, false, false, false},
        {"Incasari1Click", "CashRegister", period, false, false, false},
        {"Cumparari1Click", "PurchaseJournal", period, false, false, false},
        {"Vnzari1Click", "SalesJournal", period, false, false, false},
        {"VinzariLunareClick", "SalesPivotByAgent", period, false, false, false},
        {"VanzariPerGestClick", "SalesPivotByWarehouse", period, false, false, false},
        {"Clienti1Click", "IssuesByClient", periodW, false, false, false},
        {"Articoledetaliat1Click", "IssuesByArticle", periodW, false, false, false},
        {"Articoletotal1Click", "IssuesByArticleTotal", periodW, false, false, false},
        {"Articoleselectie1Click", "IssuesByArticleSelection", periodW, false, false, false},
        {"Articole1Click", "ReceiptsByArticle", periodW, false, false, false},
        {"Furn1Click", "ReceiptsBySupplier", periodW, false, false, false},
        {"Vinzarizilnice1Click", "DailySalesTotals", periodW, false, false, false},
        {"Vanzarizilnice1Click", "DailySalesDetailed", periodW, false, false, false},
        {"Documente1Click", "IssueDocuments", periodW | cfOwnList, false, false, false},
        {"DocIn1Click", "ReceiptDocuments", periodW | cfOwnList, false, false, false},
        {"IntrariInvaluta2Click", "ReceiptDocumentsCurrency", periodW | cfOwnList, false, false, false},
        {"IesiriInUSD1Click", "IssueDocumentsCurrency", periodW | cfOwnList, false, false, false},
        {"Agenti1Click", "SalesByAgent", periodW | cfAgents, false, false, false},
        {"Agenti2Click", "SalesByAgent", periodW | cfAgents, false, true, false},
        {"IntrAgentiClick", "ReceiptsByAgent", periodW | cfAgents, false, false, false},
        {"Balanta1Click", "Balance", balance, false, false, false},
        {"BalVer1Click", "DetailedBalance", balance, false, false, false},
        {"Fisademagazie1Click", "RecordCard", balance | cfRecordCard, false, false, false},
        {"Plati1Click", "SupplierPaymentsLei", period, true, false, false},
        {"PlatiInvaluta1Click", "SupplierPaymentsCurrency", period, true, false, false},
        {"Notecontabile1Click", "AccountingJournal", period, true, false, false},
        {"NeonorateClick", "UnfilledOrdersByAgent", cfAgents, false, false, false},
        {"CentralizatorClick", "UnfilledOrdersByProduct", 0, false, false, false},
        {"Target2Click", "TargetWarehouses", period, false, false, false},
        {"Targetindeplinitpeagenti1Click", "TargetAgents", period, false, false, false},
        {"Listaintrariiesiriinperioada1Click", "InOutTotals", period, true, false, true},
    };
    return defs;
}

namespace {
// Built on the first call, so a registration made from another source file's static initializer
// still finds a constructed map.
QHash<QString, TReportRunner>& runners()
{
    static QHash<QString, TReportRunner> r;
    return r;
}

// Runs one table row: finds the runner, settles the interval, fills a TReportChoices from the
// row's bits and calls the runner synchronously.
void runReport(QWidget* owner, TReportChoiceState& kept, const TReportHandlerDef& def)
{
    TReportRunner run = FindReportRunner(QString::fromUtf8(def.runner));
    if (def.asksInterval) {
        // The dialog edits local dates, so a cancelled question leaves the kept interval as it was
        // and no report runs.
        QDate from = kept.FromDate.date(), to = kept.ToDate.date();
        if (!AskInterval(owner, from, to))
            return;
        // Both ends are stored at midnight. This comes before the copies are taken below, so a
        // by-value report also gets the interval just entered.
        kept.FromDate = QDateTime(from, QTime(0, 0));
        kept.ToDate = QDateTime(to, QTime(0, 0));
    }
    if (!run)
        return;
    // By value: the run works on copies and the main window keeps its choices.
    QDateTime from = kept.FromDate, to = kept.ToDate, date = kept.Date;
    // This list and the date copies live on the stack, so a runner must not hold on to their
    // pointers after it returns.
    TCodeSelection ownList;
    TReportChoices c;
    c.InvoicesOnly = def.invoicesOnly;
    // By value concerns the three dates only. The selections and RecordCardArticles point into the
    // kept choices whatever the flag says, so a by-value row that passed them would still let the
    // report change them.
    const bool ref = !def.byValue;
    // A bit that is not set leaves its pointer null. StockLei has 4 + 8 = 12, so it receives Date
    // and Warehouses and nothing else.
    if (def.fields & cfFrom) c.FromDate = ref ? &kept.FromDate : &from;
    if (def.fields & cfTo) c.ToDate = ref ? &kept.ToDate : &to;
    if (def.fields & cfDate) c.Date = ref ? &kept.Date : &date;
    if (def.fields & cfWarehouses) c.Warehouses = &kept.Warehouses;
    if (def.fields & cfAgents) c.Agents = &kept.Agents;
    if (def.fields & cfGroups) c.Groups = &kept.Groups;
    if (def.fields & cfArticleCodes) c.ArticleCodes = &kept.ArticleCodes;
    if (def.fields & cfArticleNames) c.ArticleNames = &kept.ArticleNames;
    if (def.fields & cfRecordCard) c.RecordCardArticles = &kept.RecordCardArticles;
    if (def.fields & cfOwnList) c.OwnList = &ownList;
    // The returned bool is not used: changes the runner made through the pointers stay even when
    // it reports false.
    run(owner, c);
}
}  // namespace

void RegisterReportRunner(const QString& runner, TReportRunner run)
{
    // A second registration under the same name replaces the first.
    runners().insert(runner, std::move(run));
}

TReportRunner FindReportRunner(const QString& runner)
{
    // An unknown name gives an empty std::function, which tests as false; runReport relies on that
    // to stop quietly.
    return runners().value(runner);
}

QStringList RegisteredReportRunners()
{
    // QHash keeps no order, so the names come in arbitrary order.
    return runners().keys();
}

void WireReportHandlers(const THandlerSetter& setHandler, QWidget* owner, TReportChoiceState& choices)
{
    // The closure copies the owner pointer but refers to the choices, so both objects must outlive
    // the wired handlers. The row reference is good for the whole run because the table is static.
    for (const TReportHandlerDef& def : ReportHandlers())
        setHandler(QString::fromUtf8(def.handler), [owner, &choices, &def] { runReport(owner, choices, def); });
}
