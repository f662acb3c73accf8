#include "frame/report_choices.h"

#include "controls/date_dialogs.h"
#include "frame/main_form.h"

#include <QHash>

const std::vector<TReportHandlerDef>& ReportHandlers()
{
    constexpr unsigned stock = cfDate | cfWarehouses;
    constexpr unsigned period = cfFrom | cfTo;
    constexpr unsigned periodW = cfFrom | cfTo | cfWarehouses;
    constexpr unsigned balance = cfFrom | cfTo | cfWarehouses | cfGroups | cfArticleCodes | cfArticleNames;
    static const std::vector<TReportHandlerDef> defs = {
        {"StockLeiClick", "StockLei", stock, false, false, false},
        {"StockUSDClick", "StockUSD", stock, false, false, false},
        {"StockLotLeiClick", "StockLotLei", stock, false, false, false},
        {"StockLotValClick", "StockLotVal", stock, false, false, false},
        {"StocAgentiClick", "StocAgenti", stock, false, false, false},
        {"AgentiLotClick", "AgentiLot", stock, false, false, false},
        {"Faravaloarevanzare1Click", "StockWithoutSaleValue", stock, false, false, false},
        {"Stocuritotale1Click", "TotalStock", cfDate, false, false, false},
        {"Faradefalcarepegestiuni1Click", "TotalStockNoWarehouses", cfDate, false, false, false},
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
        {"Listaintrariiesiriinperioada1Click", "InOutTotals", period, true, false, true},
    };
    return defs;
}

namespace {
QHash<QString, TReportRunner>& runners()
{
    static QHash<QString, TReportRunner> r;
    return r;
}

void runReport(TMainForm& form, const TReportHandlerDef& def)
{
    TReportRunner run = FindReportRunner(QString::fromUtf8(def.runner));
    if (def.asksInterval) {
        QDate from = form.ReportFromDate.date(), to = form.ReportToDate.date();
        if (!AskInterval(&form, from, to))
            return;
        form.ReportFromDate = QDateTime(from, QTime(0, 0));
        form.ReportToDate = QDateTime(to, QTime(0, 0));
    }
    if (!run)
        return;
    // By value: the run works on copies and the main window keeps its choices.
    QDateTime from = form.ReportFromDate, to = form.ReportToDate, date = form.ReportDate;
    TCodeSelection ownList;
    TReportChoices c;
    c.InvoicesOnly = def.invoicesOnly;
    const bool ref = !def.byValue;
    if (def.fields & cfFrom) c.FromDate = ref ? &form.ReportFromDate : &from;
    if (def.fields & cfTo) c.ToDate = ref ? &form.ReportToDate : &to;
    if (def.fields & cfDate) c.Date = ref ? &form.ReportDate : &date;
    if (def.fields & cfWarehouses) c.Warehouses = &form.ReportWarehouses;
    if (def.fields & cfAgents) c.Agents = &form.ReportAgents;
    if (def.fields & cfGroups) c.Groups = &form.ReportGroups;
    if (def.fields & cfArticleCodes) c.ArticleCodes = &form.ReportArticleCodes;
    if (def.fields & cfArticleNames) c.ArticleNames = &form.ReportArticleNames;
    if (def.fields & cfRecordCard) c.RecordCardArticles = &form.RecordCardArticles;
    if (def.fields & cfOwnList) c.OwnList = &ownList;
    run(&form, c);
}
}  // namespace

void RegisterReportRunner(const QString& runner, TReportRunner run)
{
    runners().insert(runner, std::move(run));
}

TReportRunner FindReportRunner(const QString& runner)
{
    return runners().value(runner);
}

void WireReportHandlers(TMainForm& form)
{
    for (const TReportHandlerDef& def : ReportHandlers())
        form.SetHandler(QString::fromUtf8(def.handler), [&form, &def] { runReport(form, def); });
}
