/*
 * Prints the stock reports from the answer table ANSW_ST. A run procedure asks for the selections
 * and the date, has TStockAtDate build the table, asks for the print settings, then creates a
 * form, counts its rows, checks the exchange rates and prints. Each form pairs a report kind with
 * a layout: the kind shapes the query and the computed fields of TStockReportRows, the layout
 * places them in bands. The kind must also match how the table was built, since the Lot and Agent
 * columns exist only when they were asked for. Query order, field list and compute() depend on
 * each other by position.
 */
#include "reports/stock_reports.h"

#include "controls/date_dialogs.h"
#include "controls/exchange_rates.h"
#include "controls/print_settings.h"
#include "controls/work_message.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "reports/code_filter.h"
#include "reports/report_run.h"
#include "reports/select_dialogs.h"
#include "reports/stock_at_date.h"

namespace {
const char* const kSumMask = "#,##0.00";


// Lets compute() calculate with null fields: an article missing from the catalog has a null sale
// price, which counts as 0.
double num(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}
}  // namespace

QString MissingRatesMessage(const QStringList& currencies)
{
    return QStringLiteral("Nu exista curs pentru valuta %1! Valorile in aceasta valuta nu se tiparesc.")
        .arg(currencies.join(", "));
}

QString SumOfValuesExpr(const QString& field)
{
    // When COUNT gives 0 the total is the empty text, so a total without values prints blank and
    // not as 0.00.
    return QStringLiteral("IF(COUNT(Q.%1) > 0, SUM(Q.%1), '')").arg(field);
}

// ---------------------------------------------------------------------------------------
TStockReportRows::TStockReportRows(TDatabase& db, const TSettings& settings, TStockReportKind kind)
    : TQueryReportRows(db), m_settings(settings), m_kind(kind), m_rates(db)
{
    // The first list follows the SELECT column by column, because compute() reads the row by index
    // (3 the purchase price, 4 and 5 the quantities, 8 and 9 the sale price and currency, 14 and
    // 15 the agent). The second list follows the order in which compute() appends its values. A
    // column added or moved must be changed in all these places.
    setFields({"Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "QIn", "QOut", "Denumire", "Unitate_masura",
               "Pret_vinzare", "Moneda", "Coef_TVA", "Den_gestiune", "Den_grupa", "Lot", "Agent", "Nume_agent"},
              {"Cantitate", "Valoare", "VVal", "DifVal", "ValoareLei", "ValoareUSD", "PretVanzare", "MonedaVanzare",
               "Den_agent"});
}

bool TStockReportRows::lots() const
{
    // These kinds read A."Lot", so their run procedures must build ANSW_ST with the lot in its
    // key, whatever the lots setting says.
    return m_kind == TStockReportKind::LotValue || m_kind == TStockReportKind::LotCurrency ||
           m_kind == TStockReportKind::AgentLot;
}

bool TStockReportRows::agents() const
{
    // These kinds read A."Agent", a column ANSW_ST has only when it was built by BuildByAgent.
    return m_kind == TStockReportKind::Agent || m_kind == TStockReportKind::AgentLot;
}

bool TStockReportRows::grouped() const
{
    // Besides adding rows together in the query, this decides in compute() that Valoare is a sale
    // value and that the value in the reference currency is worked out.
    return m_kind == TStockReportKind::Currency || m_kind == TStockReportKind::LotCurrency;
}

QString TStockReportRows::withCatalog() const
{
    // A left join, so stock whose article is no longer in the catalog still prints, with its name,
    // unit, sale price and currency null.
    return QStringLiteral("FROM %1 A LEFT JOIN \"Catalog\" C ON (A.\"Cod_grupa\" = C.\"Grupa\") AND (A.\"Cod_articol\" = C.\"Cod\") ")
        .arg(AnswerPlace(Database()).TableRef(TStockAtDate::AnswerTable));
}

QString TStockReportRows::withStock(QVariantList& params) const
{
    // Appends the values for its own two placeholders, so it must be called once for each use of
    // the text. With an epsilon of 0.001, received 10 and issued 10 drops the row, while received
    // 3 and issued 5 keeps it at -2. The test is made on single rows of ANSW_ST, before any
    // grouping.
    params << -m_settings.StockEpsilon << m_settings.StockEpsilon;
    return QStringLiteral("WHERE ((A.\"QIn\" - A.\"QOut\" < ?) OR (A.\"QIn\" - A.\"QOut\" > ?))");
}

QString TStockReportRows::distinctSource(QVariantList& params) const
{
    // The catalog's columns of the rows printed: a group of rows has the currency of each
    // of them, and the other joins add names only.
    return QStringLiteral("SELECT C.\"Moneda\" ") + withCatalog() + withStock(params);
}

QString TStockReportRows::select(QVariantList& params) const
{
    // For a lot with 10 pieces at 5 and 30 at 7 the price is (50 + 210) / 40 = 6.5, and 6.5 times
    // 40 gives back the purchase value 260. If the quantities of a lot cancel out, NULLIF makes
    // the price null instead of dividing by zero.
    const bool byLot = m_kind == TStockReportKind::LotCurrency;  // the prices of one lot added together
    const QString qin = grouped() ? QStringLiteral("SUM(A.\"QIn\")") : QStringLiteral("A.\"QIn\"");
    const QString qout = grouped() ? QStringLiteral("SUM(A.\"QOut\")") : QStringLiteral("A.\"QOut\"");
    // One lot's purchase price: the one that gives its purchase value.
    const QString price = byLot ? QStringLiteral("SUM((A.\"QIn\" - A.\"QOut\") * A.\"Pret_achizitie\") / "
                                                 "NULLIF(SUM(A.\"QIn\" - A.\"QOut\"), 0)")
                                : QStringLiteral("A.\"Pret_achizitie\"");
    // Kinds without lots or agents still select NULL in these places, so the later columns keep
    // the positions compute() relies on.
    const QString lot = lots() ? QStringLiteral("A.\"Lot\"") : QStringLiteral("NULL");
    const QString agent = agents() ? QStringLiteral("A.\"Agent\"") : QStringLiteral("NULL");
    // The agent's name as the users' table has it (printed as Den_agent).
    const QString agentName = agents() ? QStringLiteral("U.\"Name\"") : QStringLiteral("NULL");
    QString sql = QStringLiteral(
                      "SELECT A.\"Cod_gestiune\", A.\"Cod_grupa\", A.\"Cod_articol\", %4 AS \"Pret_achizitie\", "
                      "%1 AS \"QIn\", %2 AS \"QOut\", C.\"Denumire\", C.\"Unitate_masura\", C.\"Pret_vinzare\", "
                      "C.\"Moneda\", C.\"Coef_TVA\", G.\"Denumire\" AS \"Den_gestiune\", R.\"Denumire\" AS \"Den_grupa\", "
                      "%5 AS \"Lot\", %6 AS \"Agent\", %7 AS \"Nume_agent\" "
                      "%3"
                      "LEFT JOIN \"Gest\" G ON G.\"Cod\" = A.\"Cod_gestiune\" "
                      "LEFT JOIN \"Grup\" R ON R.\"Cod_grupa\" = A.\"Cod_grupa\" ")
                      .arg(qin, qout, withCatalog(), price, lot, agent, agentName);
    if (agents()) sql += QStringLiteral("LEFT JOIN \"User\" U ON U.\"Init\" = A.\"Agent\" ");
    sql += withStock(params);
    // ANSW_ST holds only the warehouses (and agents) chosen: no condition on them here.
    const QString catalog = QStringLiteral("C.\"Denumire\", C.\"Unitate_masura\", C.\"Pret_vinzare\", C.\"Moneda\", "
                                           "C.\"Coef_TVA\", G.\"Denumire\", R.\"Denumire\"");
    // The sort must begin with the fields the layout groups by, in the same nesting. A report
    // group ends when its field changes, so rows out of order would split a warehouse or group
    // into several parts, each with its own total.
    switch (m_kind) {
    // The price stays in the key, but the lot does not: when ANSW_ST was built with lots, the lots
    // of one article at one price are added into one line.
    case TStockReportKind::Currency:
        sql += " GROUP BY A.\"Cod_gestiune\", A.\"Cod_grupa\", A.\"Cod_articol\", A.\"Pret_achizitie\", " + catalog +
               " ORDER BY A.\"Cod_gestiune\", A.\"Cod_grupa\", A.\"Cod_articol\", A.\"Pret_achizitie\"";
        break;
    case TStockReportKind::LotCurrency:
        sql += " GROUP BY A.\"Cod_gestiune\", A.\"Cod_grupa\", A.\"Cod_articol\", A.\"Lot\", " + catalog +
               " ORDER BY A.\"Cod_gestiune\", A.\"Cod_grupa\", A.\"Cod_articol\", A.\"Lot\"";
        break;
    // Not grouped: a lot bought at two prices prints as two lines, next to each other because the
    // price comes last in the sort.
    case TStockReportKind::LotValue:
        sql += QStringLiteral(" ORDER BY A.\"Cod_gestiune\", A.\"Cod_grupa\", A.\"Cod_articol\", A.\"Lot\", A.\"Pret_achizitie\"");
        break;
    case TStockReportKind::Agent:
    case TStockReportKind::AgentLot:
        sql += QStringLiteral(" ORDER BY A.\"Agent\", A.\"Cod_gestiune\", A.\"Cod_grupa\", A.\"Cod_articol\", "
                              "A.\"Pret_achizitie\"%1")
                   .arg(lots() ? QStringLiteral(", A.\"Lot\"") : QString());
        break;
    // The value and balance kinds list articles by name. Missing names sort as empty text, and the
    // code after the name keeps articles of the same name apart.
    default:
        sql += QStringLiteral(" ORDER BY A.\"Cod_gestiune\", A.\"Cod_grupa\", COALESCE(C.\"Denumire\", '')%1, "
                              "A.\"Cod_articol\", A.\"Pret_achizitie\"")
                   .arg(Database().collationClause());
    }
    return sql;
}

void TStockReportRows::compute(QVariantList& row)
{
    // Received 10, issued 4 and a purchase price of 5 give a quantity of 6 and a purchase value of
    // 30. The sale values start out null and stay so when they can't be worked out, which later
    // steps test for.
    const double qty = num(row[4]) - num(row[5]);
    const double buy = num(row[3]);
    const double price = num(row[8]);
    const QString currency = row[9].toString();
    const double purchaseValue = buy * qty;
    QVariant saleLei, salePrice, saleCurrency;
    if (m_settings.SalePriceFromMarkup) {
        // The catalog's sale price is a mark-up percent over the purchase price in lei.
        saleLei = purchaseValue * (price / 100 + 1);
        salePrice = buy * (price / 100 + 1);
        saleCurrency = QStringLiteral("lei");
    } else {
        // A catalog price of 2, a quantity of 6 and a rate of 5 give 60 lei. Without a rate
        // saleLei stays null, and with it the mark-up value and the reference value, but price and
        // currency are still filled in.
        const QVariant r = m_rates.Rate(currency);
        if (!r.isNull()) saleLei = price * qty * r.toDouble();
        salePrice = price;
        saleCurrency = currency;
    }
    QVariant valoare = purchaseValue;
    // For the currency kinds Valoare is the sale value, in the catalog's currency or, with the
    // mark-up setting, in lei; for the others it stays the purchase value in lei.
    if (grouped())
        valoare = m_settings.SalePriceFromMarkup ? saleLei : QVariant(price * qty);
    QVariant ref;
    if (grouped() && !saleLei.isNull()) {
        // Goes through lei: 60 lei at a reference rate of 4 is 15. The reference currency thus
        // needs a rate even when every sale price comes from a mark-up.
        const QVariant rr = m_rates.Rate(m_settings.RefCurrency);
        if (!rr.isNull()) ref = saleLei.toDouble() / rr.toDouble();
    }
    // Lines without an agent, and agents not among the users, named as every report names them.
    const QVariant agentCaption = agents() ? AgentCaption(row[14], row[15]) : QVariant();
    // The order is that of the second list given to setFields. saleLei goes in twice, as VVal for
    // the value layouts and as ValoareLei for the currency layouts.
    row << qty << valoare << saleLei
          << (saleLei.isNull() ? QVariant() : QVariant(saleLei.toDouble() - purchaseValue)) << saleLei << ref
          << salePrice << saleCurrency << agentCaption;
}

void TStockReportRows::beforeFirst()
{
    // The run procedures call CheckRates() themselves to show the warning; this covers rows that
    // are read without that call and avoids a second check.
    if (!m_ratesLoaded) CheckRates();
}

QStringList TStockReportRows::CheckRates()
{
    m_ratesLoaded = true;
    // The balance layout prints purchase values only, so it asks for no rates. Otherwise the
    // catalog currencies are checked unless sale prices are mark-ups, and the reference currency
    // is added for the currency kinds. With mark-ups and a kind that isn't grouped, the list to
    // check is empty.
    if (m_kind == TStockReportKind::Balance) return {};
    QStringList currencies;
    if (!m_settings.SalePriceFromMarkup) currencies = DistinctValues("Moneda");
    if (grouped()) currencies << m_settings.RefCurrency;
    return m_rates.Missing(currencies);
}



// ---------------------------------------------------------------------------------------
// Report forms

TQRStRepBase::TQRStRepBase(TDatabase& db, const TSettings& settings, TStockReportKind kind)
    : m_rows(std::make_unique<TStockReportRows>(db, settings, kind)), m_settings(settings)
{
    // The report and its controls hold plain pointers to the rows, which the form owns, so the
    // rows must live as long as the report is used.
    Rep.DataSet = m_rows.get();
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;
}

// `width` is the printed width of the layout and only places the page number: 190 puts it at 160,
// ending at the right edge.
void TQRStRepBase::addHeading(const QString& title, double width, const QString& nameField)
{
    auto* ph = Rep.AddBand(rbPageHeader, 12, "PageHeader");
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    bold.Size = 11;
    auto* t = ph->AddLabel("Titlu", title, 0, 0, 75, 6);
    t->Font = bold;
    // The control takes its name from the field, because the agent layout prints the agent here
    // and has a DenGest of its own in the warehouse header.
    auto* gn = ph->AddDBText(nameField == "Den_gestiune" ? QStringLiteral("DenGest") : QStringLiteral("DenAgent"), m_rows.get(),
                             nameField, 76, 0, 60, 6);
    gn->Font = bold;
    ph->AddLabel("LaData", "la data", 137, 0, 14, 6)->Font = bold;
    auto* d = ph->AddLabel("Data", QString(), 152, 0, 30, 6);
    d->Font = bold;
    // Read when the label prints, not when it is built: the run procedure sets Date after the
    // form's constructor has laid out the bands.
    d->BeforePrint = [this](TQRPrintable&, QString& text, bool&) { text = DateToStr(Date); };

    auto* pf = Rep.AddBand(rbPageFooter, 6, "PageFooter");
    pf->AddSysData("DataOra", qrsDateTime, 0, 1, 50, 4);
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, width - 30, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;
}

TQRExpr* TQRStRepBase::addSum(TQRBand* band, const QString& name, const QString& field, double left, double width)
{
    auto* e = band->AddExpr(name, SumOfValuesExpr(field), left, 0, width, 5, kSumMask);
    e->Alignment = Qt::AlignRight;
    // A total in a group footer starts again after each footer, while one in the summary band runs
    // on to the end of the report. The expression is returned so that a caller can change its
    // mask.
    e->ResetAfterPrint = band->BandType != rbSummary;
    return e;
}

namespace {
// One printed column. Name is the control's name, with "T" before it for the title, Field is the
// dataset field, and a null Mask prints the value without a format. The texts are plain pointers,
// so they must stay valid until addColumns() returns.
struct TCol {
    const char* Name;
    const char* Title;
    const char* Field;
    double Left, Width;
    bool Number;
    const char* Mask;
};

// Lays out titles and detail fields from one list, so both share their left edge and width.
// `secondLine` is put under the title of column `secondCol` and raises the header from 6 to 10;
// the closing line moves down with it and ends at the right edge of the last column.
void addColumns(TQuickRep& rep, TReportDataSource* rows, const std::vector<TCol>& cols, const char* secondLine = nullptr,
                int secondCol = -1)
{
    auto* ch = rep.AddBand(rbColumnHeader, secondLine ? 10 : 6, "ColumnHeader");
    auto* d = rep.Band(rbDetail) ? rep.Band(rbDetail) : rep.AddBand(rbDetail, 5, "Detail");
    for (size_t i = 0; i < cols.size(); ++i) {
        const TCol& c = cols[i];
        auto* t = ch->AddLabel(QStringLiteral("T") + c.Name, c.Title, c.Left, 0, c.Width, 5);
        if (c.Number) t->Alignment = Qt::AlignRight;
        if (secondLine && int(i) == secondCol) {
            auto* t2 = ch->AddLabel(QStringLiteral("T2") + c.Name, secondLine, c.Left, 5, c.Width, 5);
            t2->Alignment = Qt::AlignRight;
        }
        auto* v = d->AddDBText(c.Name, rows, c.Field, c.Left, 0, c.Width, 5, c.Mask ? c.Mask : QString());
        if (c.Number) v->Alignment = Qt::AlignRight;
    }
    ch->AddShape("LinieCap", qrsHorLine, 0, (secondLine ? 10 : 6) - 0.5, cols.back().Left + cols.back().Width, 0.5);
}

TQRGroup* addWarehouseGroup(TQuickRep& rep, double footerHeight)
{
    // The header has no height because the warehouse's name is in the page heading; it serves to
    // start each warehouse on a new page, so a page never mixes two.
    auto* g = rep.AddGroup("Q.Cod_gestiune", 0, footerHeight);
    g->Header->ForceNewPage = true;
    return g;
}

TQRGroup* addGroupGroup(TQuickRep& rep, TReportDataSource* rows)
{
    // Only the header is filled here. The callers put their totals in the footer, since the
    // columns to add up and their places differ by layout.
    auto* g = rep.AddGroup("Q.Cod_grupa", 6, 6);
    g->Header->AddLabel("LGrupa", "Grupa :", 0, 0, 14, 5);
    g->Header->AddDBText("CodGrupa", rows, "Cod_grupa", 15, 0, 20, 5);
    g->Header->AddDBText("DenGrupa", rows, "Den_grupa", 36, 0, 80, 5);
    return g;
}
}  // namespace

void TQRStRepBase::buildValueLayout(const char* saleTitle, bool lot, bool byAgent)
{
    // the value columns; the sale value's holds "Valoare vanzare" at 17 characters per inch
    constexpr double kValueLeft = 144, kSaleLeft = 167, kSaleWidth = 23;
    // By agent, the page heading names the agent and the warehouse moves to a header of its own;
    // otherwise the heading names the warehouse.
    if (byAgent) addHeading("Situatia stocurilor pe agentul :", 190, "Den_agent");
    else addHeading("Situatia stocurilor în gestiunea :", 190);
    const char* m = kSumMask;
    // The name gives up room for the lot: it ends at 69 before the lot at 70, or at 91 before the
    // quantity at 92. The later columns stay where they are, so the totals fit both forms.
    std::vector<TCol> cols = {{"Articol", "Articol", "Cod_articol", 0, 28, false, nullptr},
                              {"Denumire", "Denumire", "Denumire", 29, lot ? 40.0 : 62.0, false, nullptr}};
    if (lot) cols.push_back({"Lot", "Lot", "Lot", 70, 21, false, nullptr});
    cols.insert(cols.end(), {{"Cantitate", "Cantitate", "Cantitate", 92, 20, true, "#,##0.00##"},
                             {"UM", "U.M.", "Unitate_masura", 113, 8, false, nullptr},
                             {"Pret", "Pret achizitie", "Pret_achizitie", 122, 21, true, m},
                             {"Valoare", "Valoare", "Valoare", kValueLeft, 22, true, m},
                             {"VVal", saleTitle, "VVal", kSaleLeft, kSaleWidth, true, m}});
    // The second title line belongs to the last column, the sale value; its index is taken from
    // the list because the lot column shifts it.
    addColumns(Rep, m_rows.get(), cols, "fara T.V.A.", int(cols.size()) - 1);
    // Groups are added from the outside in, agent, warehouse, article group, as the query sorts
    // them. By agent only a new agent starts a page, and its warehouses follow one another on it.
    TQRGroup* agent = nullptr;
    if (byAgent) {
        agent = Rep.AddGroup("Q.Agent", 0, 6);
        agent->Header->ForceNewPage = true;
    }
    TQRGroup* gest = nullptr;
    if (byAgent) {
        gest = Rep.AddGroup("Q.Cod_gestiune", 6, 6);
        gest->Header->AddLabel("LGest", "Gestiunea :", 0, 0, 20, 5);
        gest->Header->AddDBText("DenGest", m_rows.get(), "Den_gestiune", 21, 0, 80, 5);
    } else {
        gest = addWarehouseGroup(Rep, 6);
    }
    auto* grupa = addGroupGroup(Rep, m_rows.get());
    grupa->Footer->AddLabel("LTotGrupa", "Total pe grupa : ", 92, 0, 50, 5);
    addSum(grupa->Footer, "TotGrupaVal", "Valoare", kValueLeft, 22);
    addSum(grupa->Footer, "TotGrupaVVal", "VVal", kSaleLeft, kSaleWidth);
    gest->Footer->AddLabel("LTotGest", byAgent ? "Total pe gestiune" : "Total pe Gestiune", 92, 0, 50, 5);
    addSum(gest->Footer, "TotGestVal", "Valoare", kValueLeft, 22);
    addSum(gest->Footer, "TotGestVVal", "VVal", kSaleLeft, kSaleWidth);
    if (agent) {
        agent->Footer->AddLabel("LTotAgent", "Total pe agent", 92, 0, 50, 5);
        addSum(agent->Footer, "TotAgentVal", "Valoare", kValueLeft, 22);
        addSum(agent->Footer, "TotAgentVVal", "VVal", kSaleLeft, kSaleWidth);
    }
    auto* sum = Rep.AddBand(rbSummary, 11, "Summary");
    sum->AddLabel("LTotal", "Total general", 92, 0, 50, 5);
    addSum(sum, "TotVal", "Valoare", kValueLeft, 22);
    addSum(sum, "TotVVal", "VVal", kSaleLeft, kSaleWidth);
    sum->AddLabel("LAdaos", "Adaos comercial", 92, 5.5, 50, 5);
    // Adds up sale minus purchase value row by row. DifVal is null where no rate was found, while
    // the purchase value is still there, so this figure need not equal the difference of the two
    // totals above it.
    auto* ad = sum->AddExpr("TotAdaos", SumOfValuesExpr("DifVal"), kSaleLeft, 5.5, kSaleWidth, 5, kSumMask);
    ad->Alignment = Qt::AlignRight;
}

void TQRStRepBase::buildCurrencyLayout(bool lot, int decimals)
{
    addHeading("Situatia stocurilor în gestiunea :", 190);
    const char* m = kSumMask;
    // 4 decimals give "#,##0.####"; 0 falls back to the usual two places. This mask is for the
    // sale price and the reference currency, while amounts in lei keep the usual one.
    const QString places = decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, '#') : QString::fromUtf8(m);
    // Needs a name of its own: the column list keeps only a pointer into these bytes, which a
    // temporary would have freed before addColumns() reads them.
    const QByteArray placesUtf8 = places.toUtf8();
    std::vector<TCol> cols = {{"Articol", "Articol", "Cod_articol", 0, 28, false, nullptr},
                              {"Denumire", "Denumire", "Denumire", 29, lot ? 37.0 : 55.0, false, nullptr}};
    if (lot) cols.push_back({"Lot", "Lot", "Lot", 67, 17, false, nullptr});
    cols.insert(cols.end(), {{"Cantitate", "Cantitate", "Cantitate", 85, 18, true, "#,##0.00##"},
                             {"UM", "U.M.", "Unitate_masura", 104, 10, false, nullptr},
                             {"Pret", "Pret vînzare", "PretVanzare", 115, 20, true, placesUtf8.constData()},
                             {"Moneda", "", "MonedaVanzare", 136, 8, false, nullptr},
                             {"ValoareUSD", "Valoare", "ValoareUSD", 145, 22, true, placesUtf8.constData()},
                             {"ValoareLei", "Valoare în lei", "ValoareLei", 168, 22, true, m}});
    addColumns(Rep, m_rows.get(), cols);
    // The ValoareUSD figures are in whatever currency the settings name as reference, so its name
    // is printed beside each total.
    const QString ref = m_settings.RefCurrency;
    auto* gest = addWarehouseGroup(Rep, 6);
    auto* grupa = addGroupGroup(Rep, m_rows.get());
    grupa->Footer->AddLabel("LTotGrupa", "Total pe grupa : ", 85, 0, 50, 5);
    grupa->Footer->AddLabel("RefGrupa", ref, 136, 0, 8, 5);
    // The totals take the mask of the rows above them, in place of the two decimals addSum() sets.
    addSum(grupa->Footer, "TotGrupaUSD", "ValoareUSD", 145, 22)->Mask = places;
    addSum(grupa->Footer, "TotGrupaLei", "ValoareLei", 168, 22);
    gest->Footer->AddLabel("LTotGest", "Total pe gestiune", 85, 0, 50, 5);
    gest->Footer->AddLabel("RefGest", ref, 136, 0, 8, 5);
    addSum(gest->Footer, "TotGestUSD", "ValoareUSD", 145, 22)->Mask = places;
    addSum(gest->Footer, "TotGestLei", "ValoareLei", 168, 22);
    auto* sum = Rep.AddBand(rbSummary, 6, "Summary");
    sum->AddLabel("LTotal", "Total general", 85, 0, 50, 5);
    sum->AddLabel("RefTotal", ref, 136, 0, 8, 5);
    addSum(sum, "TotUSD", "ValoareUSD", 145, 22)->Mask = places;
    addSum(sum, "TotLei", "ValoareLei", 168, 22);
}

TQRStRep::TQRStRep(TDatabase& db, const TSettings& settings) : TQRStRepBase(db, settings, TStockReportKind::Value)
{
    Rep.Name = "TQRStRep";
    Rep.ReportTitle = "Situatia stocurilor";
    buildValueLayout("Valoare vanzare", false, false);
}

TQRStRepUSD::TQRStRepUSD(TDatabase& db, const TSettings& settings)
    : TQRStRepBase(db, settings, TStockReportKind::Currency)
{
    Rep.Name = "TQRStRepUSD";
    Rep.ReportTitle = "Situatia stocurilor";
    // The 0 means no special mask, so this report shows two decimals whatever the settings say.
    buildCurrencyLayout(false, 0);
}

TQrStLotRep::TQrStLotRep(TDatabase& db, const TSettings& settings) : TQRStRepBase(db, settings, TStockReportKind::LotValue)
{
    Rep.Name = "TQrStLotRep";
    Rep.ReportTitle = "Situatia stocurilor";
    buildValueLayout("Valoare vînzare", true, false);
}

TQrStValLotRep::TQrStValLotRep(TDatabase& db, const TSettings& settings)
    : TQRStRepBase(db, settings, TStockReportKind::LotCurrency)
{
    Rep.Name = "TQrStValLotRep";
    Rep.ReportTitle = "Situatia stocurilor";
    // The lot form follows the number of currency decimals in the settings, unlike the form
    // without lots.
    buildCurrencyLayout(true, settings.CurrencyDecimals);
}

TQRStAgRep::TQRStAgRep(TDatabase& db, const TSettings& settings) : TQRStRepBase(db, settings, TStockReportKind::Agent)
{
    Rep.Name = "TQRStAgRep";
    Rep.ReportTitle = "Situatia stocurilor pe agenti";
    buildValueLayout("Valoare vanzare", false, true);
}

TQrAgLotRep::TQrAgLotRep(TDatabase& db, const TSettings& settings) : TQRStRepBase(db, settings, TStockReportKind::AgentLot)
{
    Rep.Name = "TQrAgLotRep";
    Rep.ReportTitle = "Situatia stocurilor pe agenti";
    buildValueLayout("Valoare vanzare", true, true);
}

TQRStRep1::TQRStRep1(TDatabase& db, const TSettings& settings) : TQRStRepBase(db, settings, TStockReportKind::Balance)
{
    Rep.Name = "TQRStRep1";
    Rep.ReportTitle = "Situatia soldurilor";
    Rep.Page.Landscape = true;
    // The heading names the firm chosen in the settings.
    QStringList firm(5);
    {
        // The columns are read by position into the five entries. When no firm has this number the
        // entries stay empty, and the heading prints its captions alone.
        QSqlQuery q = db.ExecRaw(QStringLiteral("SELECT \"Denumire\", \"Cod fiscal\", \"Adresa\", \"Judet\", \"Capital_text\" "
                                                "FROM \"Firmdata\" WHERE \"Cod\" = ?"),
                                 {settings.FirmNo});
        if (q.next())
            for (int i = 0; i < 5; ++i) firm[i] = q.value(i).toString();
        q.finish();
    }
    auto* title = Rep.AddBand(rbTitle, 22, "Title");
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    title->AddLabel("Firma", firm[0], 0, 0, 150, 5)->Font = bold;
    title->AddLabel("CodFiscal", "Cod fiscal: " + firm[1], 0, 5, 150, 4);
    title->AddLabel("Adresa", firm[2], 0, 9, 150, 4);
    title->AddLabel("Localitatea", "Localitatea: " + firm[3], 0, 13, 150, 4);
    title->AddLabel("Capital", firm[4], 0, 17, 150, 4);
    addHeading("Situatia soldurilor în gestiunea :", 257);
    const char* m = kSumMask;
    // The last column ends at 222 + 35 = 257, the width given to addHeading() for this landscape
    // page.
    addColumns(Rep, m_rows.get(),
               {{"Articol", "Articol", "Cod_articol", 0, 40, false, nullptr},
                {"Denumire", "Denumire", "Denumire", 41, 110, false, nullptr},
                {"Cantitate", "Cantitate", "Cantitate", 152, 25, true, "#,##0.00##"},
                {"UM", "U.M.", "Unitate_masura", 178, 12, false, nullptr},
                {"Pret", "Pret achizitie", "Pret_achizitie", 191, 30, true, m},
                {"Valoare", "Valoare", "Valoare", 222, 35, true, m}});
    auto* gest = addWarehouseGroup(Rep, 6);
    auto* grupa = addGroupGroup(Rep, m_rows.get());
    grupa->Footer->AddLabel("LTotGrupa", "Total pe grupa : ", 152, 0, 50, 5);
    addSum(grupa->Footer, "TotGrupaVal", "Valoare", 222, 35);
    gest->Footer->AddLabel("LTotGest", "Total pe Gestiune", 152, 0, 50, 5);
    addSum(gest->Footer, "TotGestVal", "Valoare", 222, 35);
    auto* sum = Rep.AddBand(rbSummary, 6, "Summary");
    sum->AddLabel("LTotal", "Total general", 152, 0, 50, 5);
    addSum(sum, "TotVal", "Valoare", 222, 35);
}

// ---------------------------------------------------------------------------------------
// Run procedures

bool BuildStockAnswer(TReportRun& run, const std::function<TOutcome(TStockAtDate&)>& build)
{
    run.BeginProcessing();
    TStockAtDate stock(run.Db(), CurrentSettings);
    stock.OnStatus = [&run](const QString& t) { run.Status(t); };
    // Told to the run before the build starts, so it knows of the table even when the build is
    // refused or throws.
    run.OwnAnswerTable(TStockAtDate::AnswerTable);
    const TOutcome out = build(stock);
    // Processing is ended for success and refusal alike, and before the warning appears, so the
    // message box doesn't open in the middle of it.
    run.EndProcessing();
    if (!out) {
        MessageDlg(out.Message(), mtWarning, mbOK);
        return false;
    }
    return true;
}

bool AskReportDate(TReportRun& run, QDateTime& date)
{
    // The dialog works on a copy, so a cancel leaves the caller's date alone. After OK the time of
    // day is set to midnight.
    QDate d = date.date();
    if (!run.Ask(SelectDate(run.Owner(), d))) return false;
    date = QDateTime(d, QTime(0, 0));
    return true;
}

namespace {
bool stockAtDateQuery(TReportRun& run, QDateTime& date, TCodeSelection& warehouses, bool lots)
{
    // A selection is stored as soon as its own dialog is confirmed: if the user then cancels the
    // date, the caller still has the new warehouses.
    if (!run.Ask(SelectWarehouses(run.Owner(), warehouses))) return false;
    if (!AskReportDate(run, date)) return false;
    const QDate d = date.date();
    // `lots` false does not mean without lots: Build() then follows the lots setting, while
    // BuildWithLots() puts the lot in the key regardless.
    return BuildStockAnswer(run, [&](TStockAtDate& s) { return lots ? s.BuildWithLots(d, warehouses) : s.Build(d, warehouses); });
}
}  // namespace

bool StockAtDateQuery(TReportRun& run, QDateTime& date, TCodeSelection& warehouses)
{
    return stockAtDateQuery(run, date, warehouses, false);
}

bool StockAtDateByAgentQuery(TReportRun& run, QDateTime& date, TCodeSelection& warehouses, TCodeSelection& agents, bool lots)
{
    // The agents are asked for first, then the warehouses and the date. A cancel at any step ends
    // the query before ANSW_ST is touched.
    if (!run.Ask(SelectAgents(run.Owner(), agents))) return false;
    if (!run.Ask(SelectWarehouses(run.Owner(), warehouses))) return false;
    if (!AskReportDate(run, date)) return false;
    const QDate d = date.date();
    return BuildStockAnswer(run, [&](TStockAtDate& s) { return s.BuildByAgent(d, warehouses, agents, lots); });
}

namespace {
// The common course of the stock reports. `query` must leave ANSW_ST built for the kind of Form,
// as the rows are read from that table afterwards. A cancel in the query or in the print settings
// ends the run with false before a form is created.
template <class Form>
bool runStockReport(QWidget* owner, QDateTime& date, bool landscape, const std::function<bool(TReportRun&)>& query)
{
    TDatabase& db = Session().Database("TSTOCK");
    TReportRun run(owner, db);
    // Set before the print settings dialog opens, and only for the landscape form.
    if (landscape) run.DefaultPrintParameters("Arial", 8, true);
    return run.Guarded([&] {
        if (!query(run)) return false;
        if (!run.Ask(ExecutePrintDialog(owner))) return false;
        if (owner) owner->repaint();
        run.Status(QString::fromUtf8(ReportMsg::Printing));
        Form form(db, CurrentSettings);
        form.Date = date.date();
        int rows = 0;
        QStringList missing;
        {
            // The inner block closes the wait message before the "no data" answer or the rates
            // warning can appear.
            TWorkMessage wait(owner, QString::fromUtf8(ReportMsg::SelectingData));
            rows = form.Rows().CountRows();
            missing = form.Rows().CheckRates();
        }
        // This can happen after a successful build: when everything received has been issued, the
        // table has rows but none passes the stock filter.
        if (rows == 0) return run.NoData();
        // Missing rates warn but don't stop the report: the values that depend on them print empty
        // and the rest prints as usual.
        if (!missing.isEmpty()) MessageDlg(MissingRatesMessage(missing), mtWarning, mbOK);
        const bool printed = run.Print(form.Rep);
        run.Status(QString::fromUtf8(ReportMsg::Done));
        return printed;
    });
}

// The form for reports chosen by warehouse and date. `lots` must be true for a Form that prints
// lots, because only then is the Lot column sure to be in the table.
template <class Form>
bool runStockReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses, bool landscape, bool lots = false)
{
    return runStockReport<Form>(owner, date, landscape,
                                [&](TReportRun& run) { return stockAtDateQuery(run, date, warehouses, lots); });
}

// `lots` must agree with the Form here too: it goes straight to BuildByAgent(), which does not
// look at the lots setting.
template <class Form>
bool runAgentReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses, TCodeSelection& agents, bool lots)
{
    return runStockReport<Form>(owner, date, false, [&](TReportRun& run) {
        return StockAtDateByAgentQuery(run, date, warehouses, agents, lots);
    });
}
}  // namespace

bool RunStockValueReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses)
{
    return runStockReport<TQRStRep>(owner, date, warehouses, false);
}

bool RunStockCurrencyReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses)
{
    return runStockReport<TQRStRepUSD>(owner, date, warehouses, false);
}

bool RunStockAtDateReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses)
{
    // Landscape here must match the page orientation set in the form's constructor, whose columns
    // are wider than the 190 of the portrait layouts.
    return runStockReport<TQRStRep1>(owner, date, warehouses, true);
}

bool RunStockByLotReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses)
{
    return runStockReport<TQrStLotRep>(owner, date, warehouses, false, true);
}

bool RunStockByLotCurrencyReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses)
{
    // Asks for the lot in the key even though the query then adds the prices of each lot together;
    // the lot itself is what it groups by.
    return runStockReport<TQrStValLotRep>(owner, date, warehouses, false, true);
}

bool RunStockByAgentReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses, TCodeSelection& agents)
{
    // Without lots in the key, an agent's stock of one article at one price is one row, even when
    // lots are enabled in the settings.
    return runAgentReport<TQRStAgRep>(owner, date, warehouses, agents, false);
}

bool RunStockByAgentLotReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses, TCodeSelection& agents)
{
    return runAgentReport<TQrAgLotRep>(owner, date, warehouses, agents, true);
}
