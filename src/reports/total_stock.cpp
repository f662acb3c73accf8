/*
 * Prints the total stock at a date, summed per article over the warehouses, with or without a
 * column per warehouse, and the list of articles below their minimum stock. A total-stock run asks
 * for the sort order and date, builds ANSW_ST, cross-tabulates it by warehouse if wanted, and only
 * then constructs the form, whose columns depend on the warehouses found. The row classes turn the
 * tables into one SELECT each, and the total-stock rows also compute prices and values from the
 * exchange rates. The forms bind their bands to these rows by field name. The cross-tab must
 * outlive the rows, which keep a pointer to it. The critical-stock report needs neither ANSW_ST
 * nor rates: it reads "Stoc" directly.
 */
#include "reports/total_stock.h"

#include "controls/print_settings.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "reports/report_run.h"
#include "reports/sort_list_dialog.h"
#include "reports/stock_at_date.h"
#include "reports/stock_reports.h"

namespace {
const char* const kSumMask = "#,##0.00";
const char* const kQtyMask = "#,##0.##";

// A null counts as zero, so an article without a catalog row, which the LEFT JOIN returns with an
// empty price, still gets through the arithmetic in compute().
double num(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}


// The fields the articles of one group may be sorted by.
QString sortColumn(const QString& item)
{
    if (item.compare("Denumire", Qt::CaseInsensitive) == 0) return QStringLiteral("C.\"Denumire\"");
    if (item.compare("Descriere", Qt::CaseInsensitive) == 0) return QStringLiteral("C.\"Descriere\"");
    // An unknown item gives an empty string, which select() skips. The order is pasted into the
    // SQL as text, so only the two fixed columns above can get there.
    return QString();
}

// One printed column. Name is the control's name and also steers the layout: a leading G marks a
// warehouse column and "Denumire" the one that wraps. Field must be a name given to setFields();
// Mask stays empty for text.
struct TCol {
    QString Name, Title, Field;
    double Left, Width;
    bool Number;
    QString Mask;
};
}  // namespace

// Needs ANSW_ST to be built already. Makes one row per group and article with a column per
// warehouse code: an article with Q 5 in one warehouse and 3 in another becomes a single row
// holding 5 and 3.
void OpenWarehouseColumns(TCrossTab& ct)
{
    ct.SetSourceDBName("BNV_PRIV");
    ct.SourceTable = TStockAtDate::AnswerTable;
    ct.RowLabelFields = "Cod_grupa;Cod_articol";
    ct.ColLabelField = "Cod_gestiune";
    ct.ValueFields = "Q";
    ct.Operation = ctSum;
    ct.Open();
}

// ---------------------------------------------------------------------------------------
TTotalStockRows::TTotalStockRows(TDatabase& db, const TSettings& settings, const QStringList& sortOrder,
                                 const TCrossTab* warehouses)
    : TQueryReportRows(db), m_settings(settings), m_sortOrder(sortOrder), m_ct(warehouses), m_rates(db)
{
    // The order here must match the SELECT list in select(), because compute() reads the row by
    // position: 2 is the quantity, 3 the purchase value, 5 the price, 6 the currency, 7 and 8 the
    // name and description.
    QStringList fields{"Cod_grupa", "Cod_articol", "Cantitate", "ValAchizitie", "Unitate_masura", "Pret_vinzare",
                       "Moneda", "Denumire", "Descriere", "Den_grupa"};
    // Warehouses beyond WarehouseColumns get no column of their own; HiddenWarehouses() counts
    // them for the note in the title.
    if (m_ct) m_shown = qMin(WarehouseColumns, m_ct->ColCount());
    for (int i = 0; i < m_shown; ++i) fields << QStringLiteral("G%1").arg(i + 1);
    // The second list names the computed fields in the order compute() appends them.
    setFields(fields, {"Den", "Valoare", "ValoareLei", "ValoareUSD", "PretVanzare", "MonedaVanzare"});
}

// Sums ANSW_ST per article in a subquery before joining, so each article gives one row. The LEFT
// JOINs keep articles that have no catalog or group row. Nothing is bound as a parameter, since
// only table names, column names and fixed text vary.
QString TTotalStockRows::select(QVariantList& params) const
{
    (void)params;
    const QString answ = AnswerPlace(Database()).TableRef(TStockAtDate::AnswerTable);
    QString columns, join;
    if (m_ct) {
        // Each printed column reads the cross-tab field of its own warehouse code.
        for (int i = 0; i < m_shown; ++i)
            columns += QStringLiteral(", COALESCE(X.%1, 0) AS \"G%2\"").arg(QuoteIdent(m_ct->ValueFieldName(0, i))).arg(i + 1);
        // The cross-tab also has one row per group and article, so this join does not multiply
        // rows. A warehouse without the article reads as 0.
        join = QStringLiteral(" LEFT JOIN %1 X ON X.\"Cod_grupa\" = A.\"Cod_grupa\" AND X.\"Cod_articol\" = A.\"Cod_articol\"")
                   .arg(m_ct->TableRef());
    }
    // The group code must come first: the form starts a new group whenever it changes, and any
    // other leading sort would split a group into several headings and subtotals.
    QString order = QStringLiteral("A.\"Cod_grupa\"");
    for (const QString& item : m_sortOrder) {
        const QString col = sortColumn(item);
        if (!col.isEmpty()) order += QStringLiteral(", COALESCE(%1, '')%2").arg(col, Database().collationClause());
    }
    // Settles ties, so articles with equal names or descriptions print in the same order on every
    // run.
    order += QStringLiteral(", A.\"Cod_articol\"");
    return QStringLiteral("SELECT A.\"Cod_grupa\", A.\"Cod_articol\", A.q AS \"Cantitate\", A.v AS \"ValAchizitie\", "
                          "C.\"Unitate_masura\", C.\"Pret_vinzare\", C.\"Moneda\", C.\"Denumire\", C.\"Descriere\", "
                          "R.\"Denumire\" AS \"Den_grupa\"%1 "
                          "FROM (SELECT \"Cod_grupa\", \"Cod_articol\", SUM(\"Q\") AS q, SUM(\"V\") AS v FROM %2 "
                          "GROUP BY \"Cod_grupa\", \"Cod_articol\") A "
                          "LEFT JOIN \"Catalog\" C ON (A.\"Cod_grupa\" = C.\"Grupa\") AND (A.\"Cod_articol\" = C.\"Cod\") "
                          "LEFT JOIN \"Grup\" R ON R.\"Cod_grupa\" = A.\"Cod_grupa\"%3 "
                          "ORDER BY %4")
        .arg(columns, answ, join, order);
}

// Supplies the article currencies for CheckRates(). It skips the summing of select(), since
// repeated rows do not change the set of distinct currencies.
QString TTotalStockRows::distinctSource(QVariantList& params) const
{
    (void)params;
    // The catalog's columns of the articles printed, one row per warehouse of each.
    return QStringLiteral("SELECT C.\"Moneda\" FROM %1 A LEFT JOIN \"Catalog\" C "
                          "ON (A.\"Cod_grupa\" = C.\"Grupa\") AND (A.\"Cod_articol\" = C.\"Cod\")")
        .arg(AnswerPlace(Database()).TableRef(TStockAtDate::AnswerTable));
}

// In mark-up mode the values come out in lei, so no article currency needs a rate. The reference
// currency is needed in both modes, for ValoareUSD.
QStringList TTotalStockRows::CheckRates()
{
    m_ratesRead = true;
    QStringList currencies;
    if (!m_settings.SalePriceFromMarkup) currencies = DistinctValues("Moneda");
    currencies << m_settings.RefCurrency;
    return m_rates.Missing(currencies);
}

// Covers a caller that prints without checking first. When CheckRates() has already run, as in
// runTotalStock, the rates are not read again.
void TTotalStockRows::beforeFirst()
{
    if (!m_ratesRead) CheckRates();
}

// With a quantity of 10, a price of 2.5, a currency rate of 4 and a reference rate of 5, Valoare
// is 25, ValoareLei 100 and ValoareUSD 20.
void TTotalStockRows::compute(QVariantList& row)
{
    const double qty = num(row[2]);
    const double price = num(row[5]);
    const QString name = row[7].toString();
    const QString descr = row[8].toString();
    row << (descr.isEmpty() ? name : name + "; " + descr);
    QVariant value, lei, salePrice, saleCurrency;
    // A purchase value of 200 with a percent of 25 gives 200 x 1.25 = 250 lei; for a quantity of
    // 10 the printed unit price is then 25.
    if (m_settings.SalePriceFromMarkup) {
        // The catalog's sale price is a mark-up percent over the purchase value in lei.
        lei = num(row[3]) * (price / 100 + 1);
        value = lei;
        // A zero quantity leaves the unit price blank instead of dividing by zero.
        salePrice = qty != 0 ? QVariant(lei.toDouble() / qty) : QVariant();
        saleCurrency = QStringLiteral("lei");
    } else {
        value = price * qty;
        const QVariant r = m_rates.Rate(row[6].toString());
        // Without a rate the value in lei stays null, which also blanks the reference value below,
        // while Valoare still prints in the article's own currency.
        if (!r.isNull()) lei = price * qty * r.toDouble();
        salePrice = price;
        saleCurrency = row[6];
    }
    QVariant ref;
    if (!lei.isNull()) {
        const QVariant rr = m_rates.Rate(m_settings.RefCurrency);
        if (!rr.isNull()) ref = lei.toDouble() / rr.toDouble();
    }
    // Must follow the order of the computed fields in setFields(); swapping two here would print
    // values under the wrong headings.
    row << value << lei << ref << salePrice << saleCurrency;
}

// Gives one heading per shown column, in cross-tab order, with one query each. A warehouse with no
// row or no name in "Gest" is headed by its code.
QStringList TTotalStockRows::WarehouseHeadings() const
{
    QStringList out;
    for (int i = 0; i < m_shown; ++i) {
        const QString code = m_ct->GetColLabel(i);
        const QString name = Database().Scalar("SELECT \"Denumire\" FROM \"Gest\" WHERE \"Cod\" = ?", {code}).toString();
        out << (name.isEmpty() ? code : name);
    }
    return out;
}

int TTotalStockRows::HiddenWarehouses() const
{
    return m_ct ? m_ct->ColCount() - m_shown : 0;
}

// ---------------------------------------------------------------------------------------
TTotalStockFormBase::TTotalStockFormBase(TDatabase& db, const TSettings& settings, const QStringList& sortOrder,
                                         const TCrossTab* warehouses)
    : m_rows(std::make_unique<TTotalStockRows>(db, settings, sortOrder, warehouses))
{
    Rep.DataSet = m_rows.get();
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;
    Rep.ReportTitle = "Situatia stocurilor la data";
    // The presence of a cross-tab alone selects the landscape layout with warehouse columns;
    // without one the page is portrait.
    const bool wide = warehouses != nullptr;
    Rep.Page.Landscape = wide;
    const double width = wide ? 277 : 190;
    TTotalStockRows* rows = m_rows.get();

    auto* title = Rep.AddBand(rbTitle, wide ? 16 : 10, "Title");
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    bold.Size = 11;
    title->AddLabel("Titlu", "Situatia stocurilor la data", 0, 0, 70, 6)->Font = bold;
    auto* d = title->AddLabel("Data", QString(), 71, 0, 40, 6);
    d->Font = bold;
    // The text is fetched at print time because the caller sets Date only after construction. The
    // handler holds this form's address, so the form must stay in place until printing ends.
    d->BeforePrint = [this](TQRPrintable&, QString& text, bool&) { text = DateToStr(Date); };
    // The Cantitate column still includes the hidden warehouses, so the visible columns may add up
    // to less than it; the note tells the reader why.
    if (wide && rows->HiddenWarehouses() > 0)
        title->AddLabel("Nota", QString::fromUtf8(TotalStockMsg::HiddenWarehouses).arg(rows->HiddenWarehouses()), 0, 8, 200, 5);

    std::vector<TCol> cols;
    if (wide)
        cols = {{"Articol", "Articol", "Cod_articol", 0, 22, false, {}},
                {"Denumire", "Denumire", "Den", 23, 54, false, {}},
                {"Cantitate", "Cantitate", "Cantitate", 78, 17, true, kQtyMask},
                {"UM", "U.M.", "Unitate_masura", 96, 8, false, {}},
                {"Pret", "Pret vînzare", "PretVanzare", 105, 19, true, kSumMask},
                {"Moneda", "", "MonedaVanzare", 125, 6, false, {}},
                {"Valoare", "Valoare", "Valoare", 132, 22, true, kSumMask},
                {"ValoareLei", "Valoare în lei", "ValoareLei", 155, 24, true, kSumMask}};
    else
        cols = {{"Articol", "Articol", "Cod_articol", 0, 24, false, {}},
                {"Denumire", "Denumire", "Den", 25, 60, false, {}},
                {"Cantitate", "Cantitate", "Cantitate", 86, 18, true, kQtyMask},
                {"UM", "U.M.", "Unitate_masura", 105, 9, false, {}},
                {"Pret", "Pret vînzare", "PretVanzare", 115, 18, true, kSumMask},
                {"Moneda", "", "MonedaVanzare", 134, 8, false, {}},
                {"Valoare", "Valoare", "Valoare", 143, 22, true, kSumMask},
                {"ValoareLei", "Valoare în lei", "ValoareLei", 166, 24, true, kSumMask}};
    const QStringList headings = wide ? rows->WarehouseHeadings() : QStringList();
    // These names match the G fields set up by the rows. A fourth column ends at 180 + 73.5 + 23 =
    // 276.5, just inside the width of 277, so a fifth would run off the page.
    for (int i = 0; i < headings.size(); ++i)
        cols.push_back({QStringLiteral("G%1").arg(i + 1), headings[i], QStringLiteral("G%1").arg(i + 1), 180.0 + 24.5 * i, 23,
                        true, kQtyMask});

    auto* ch = Rep.AddBand(rbColumnHeader, wide ? 10 : 6, "ColumnHeader");
    auto* detail = Rep.AddBand(rbDetail, 5, "Detail");
    for (const TCol& c : cols) {
        // No fixed column may have a name starting with G, or it would get the two-line heading
        // meant for warehouses.
        if (c.Name.startsWith('G')) {
            // The warehouse's name may take two lines.
            auto* m = ch->AddMemo("T" + c.Name, {c.Title}, c.Left, 0, c.Width, 9);
            m->Alignment = Qt::AlignRight;
        } else {
            auto* t = ch->AddLabel("T" + c.Name, c.Title, c.Left, 0, c.Width, 5);
            if (c.Number) t->Alignment = Qt::AlignRight;
        }
        auto* v = detail->AddDBText(c.Name, rows, c.Field, c.Left, 0, c.Width, 5, c.Mask);
        if (c.Number) v->Alignment = Qt::AlignRight;
        // A long name wraps and makes the row taller; the rules between the columns stretch with
        // it.
        if (c.Name == "Denumire") {
            v->WordWrap = true;
            v->AutoStretch = true;
        }
        // The column's rule, as tall as the row.
        auto* rule = detail->AddShape("R" + c.Name, qrsVertLine, c.Left - 0.5, 0, 0.2, 5);
        rule->StretchToBand = true;
    }
    detail->AddShape("RFinal", qrsVertLine, cols.back().Left + cols.back().Width + 0.5, 0, 0.2, 5)->StretchToBand = true;
    ch->AddShape("LinieCap", qrsHorLine, 0, (wide ? 10 : 6) - 0.5, width, 0.5);

    const QString ref = settings.RefCurrency;
    // The totals find their columns by position, so both layouts above must keep currency, value
    // and value in lei at 5, 6 and 7, and quantity at 2.
    const TCol& val = cols[6];
    const TCol& lei = cols[7];
    const TCol& cur = cols[5];
    // Valoare is in each article's own currency and cannot be added up, so the total under that
    // column is the one in the reference currency, with that currency's name beside it.
    auto sums = [&](TQRBand* band, const QString& suffix, const QString& caption) {
        band->AddLabel("L" + suffix, caption, cols[2].Left, 0, 40, 5);
        band->AddLabel("Ref" + suffix, ref, cur.Left, 0, cur.Width, 5);
        auto* usd = band->AddExpr(suffix + "USD", SumOfValuesExpr("ValoareUSD"), val.Left, 0, val.Width, 5, kSumMask);
        usd->Alignment = Qt::AlignRight;
        // Group totals start again after each footer, while the grand total keeps running: groups
        // of 100 and 50 print 100, 50 and finally 150.
        usd->ResetAfterPrint = band->BandType != rbSummary;
        auto* l = band->AddExpr(suffix + "Lei", SumOfValuesExpr("ValoareLei"), lei.Left, 0, lei.Width, 5, kSumMask);
        l->Alignment = Qt::AlignRight;
        l->ResetAfterPrint = band->BandType != rbSummary;
    };
    auto* g = Rep.AddGroup("Q.Cod_grupa", 6, 6);
    g->Header->AddLabel("LGrupa", "Grupa :", 0, 0, 14, 5);
    g->Header->AddDBText("CodGrupa", rows, "Cod_grupa", 15, 0, 20, 5);
    g->Header->AddDBText("DenGrupa", rows, "Den_grupa", 36, 0, 80, 5);
    sums(g->Footer, "TotGrupa", "Total");
    sums(Rep.AddBand(rbSummary, 6, "Summary"), "Tot", "Total general");

    auto* pf = Rep.AddBand(rbPageFooter, 6, "PageFooter");
    pf->AddSysData("DataOra", qrsDateTime, 0, 1, 50, 4);
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, width - 30, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;
}

TTotalStockRepUSD::TTotalStockRepUSD(TDatabase& db, const TSettings& settings, const QStringList& sortOrder,
                                     const TCrossTab& warehouses)
    : TTotalStockFormBase(db, settings, sortOrder, &warehouses)
{
    Rep.Name = "TTotalStockRepUSD";
}

// Passes no cross-tab, which gives the portrait layout without warehouse columns.
TTStockRepUSD::TTStockRepUSD(TDatabase& db, const TSettings& settings, const QStringList& sortOrder)
    : TTotalStockFormBase(db, settings, sortOrder, nullptr)
{
    Rep.Name = "TTStockRepUSD";
}

// ---------------------------------------------------------------------------------------
TCriticalStockRows::TCriticalStockRows(TDatabase& db, double stockEpsilon) : TQueryReportRows(db), m_epsilon(stockEpsilon)
{
    setFields({"Cod_grupa", "Cod", "Denumire", "Unitate_masura", "Stock_minim", "Ctot", "Grupa"}, {});
}

// The tolerance keeps rounding remainders off the list: with a minimum of 10 and a tolerance of
// 0.01, a stock of 9.995 is left out and 9.98 is listed. An article without stock rows counts as
// 0, and one with an empty minimum is never listed, as comparing with NULL is not true. Sorting by
// group code after the name keeps two groups of the same name apart.
QString TCriticalStockRows::select(QVariantList& params) const
{
    // Every catalog article counts, with or without stock rows, with or without its group.
    params << m_epsilon;
    return QStringLiteral("SELECT C.\"Grupa\" AS \"Cod_grupa\", C.\"Cod\", C.\"Denumire\", C.\"Unitate_masura\", "
                          "C.\"Stock_minim\", COALESCE(S.ctot, 0) AS \"Ctot\", COALESCE(G.\"Denumire\", C.\"Grupa\") AS \"Grupa\" "
                          "FROM \"Catalog\" C "
                          "LEFT JOIN (SELECT \"Cod_grupa\", \"Cod_articol\", SUM(\"Cantitate\") AS ctot FROM \"Stoc\" "
                          "GROUP BY \"Cod_grupa\", \"Cod_articol\") S "
                          "ON (C.\"Grupa\" = S.\"Cod_grupa\") AND (C.\"Cod\" = S.\"Cod_articol\") "
                          "LEFT JOIN \"Grup\" G ON G.\"Cod_grupa\" = C.\"Grupa\" "
                          "WHERE COALESCE(S.ctot, 0) < C.\"Stock_minim\" - ? "
                          "ORDER BY COALESCE(G.\"Denumire\", C.\"Grupa\")%1, C.\"Grupa\", C.\"Cod\"")
        .arg(Database().collationClause());
}

TRepStMinForm::TRepStMinForm(TDatabase& db, const TSettings& settings) : m_rows(db, settings.StockEpsilon)
{
    Rep.Name = "TRepStMinForm";
    Rep.ReportTitle = "Stocuri critice";
    Rep.DataSet = &m_rows;
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;
    auto* title = Rep.AddBand(rbTitle, 10, "Title");
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    bold.Size = 11;
    title->AddLabel("Titlu", "Stocuri critice", 0, 0, 80, 6)->Font = bold;
    const std::vector<TCol> cols = {{"Cod", "Cod articol", "Cod", 0, 35, false, {}},
                                    {"Denumire", "Denumire", "Denumire", 36, 84, false, {}},
                                    {"UM", "UM", "Unitate_masura", 121, 9, false, {}},
                                    {"Minim", "Minim necesar", "Stock_minim", 131, 28, true, kQtyMask},
                                    {"Ctot", "Cantitate existenta", "Ctot", 160, 30, true, kQtyMask}};
    auto* ch = Rep.AddBand(rbColumnHeader, 6, "ColumnHeader");
    auto* detail = Rep.AddBand(rbDetail, 5, "Detail");
    for (const TCol& c : cols) {
        auto* t = ch->AddLabel("T" + c.Name, c.Title, c.Left, 0, c.Width, 5);
        auto* v = detail->AddDBText(c.Name, &m_rows, c.Field, c.Left, 0, c.Width, 5, c.Mask);
        if (c.Number) {
            t->Alignment = Qt::AlignRight;
            v->Alignment = Qt::AlignRight;
        }
    }
    ch->AddShape("LinieCap", qrsHorLine, 0, 5.5, 190, 0.5);
    // Breaks on the group code but prints the name, which falls back to the code when "Grup" has
    // no name for it.
    auto* g = Rep.AddGroup("Q.Cod_grupa", 6);
    g->Header->AddLabel("LGrupa", "Grupa:", 0, 0, 14, 5);
    g->Header->AddDBText("Grupa", &m_rows, "Grupa", 15, 0, 100, 5);
    auto* pf = Rep.AddBand(rbPageFooter, 6, "PageFooter");
    pf->AddSysData("DataOra", qrsDateTime, 0, 1, 50, 4);
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, 160, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;
}

// ---------------------------------------------------------------------------------------
// Run procedures

bool TotalStockQuery(TReportRun& run, QDateTime& date, TCrossTab* warehouses)
{
    // False means a cancelled dialog or a refusal already shown to the user, so callers just stop.
    // The chosen date goes back through the parameter and is printed in the title.
    if (!AskReportDate(run, date)) return false;
    const QDate d = date.date();
    if (!BuildStockAnswer(run, [&](TStockAtDate& s) { return s.BuildTotal(d); })) return false;
    // Comes after the build because the cross-tab reads ANSW_ST. It runs under a processing
    // display of its own with its own status text.
    if (warehouses) {
        run.BeginProcessing();
        run.Status(QString::fromUtf8(TotalStockMsg::Crosstabing));
        OpenWarehouseColumns(*warehouses);
        run.EndProcessing();
    }
    return true;
}

namespace {
bool runTotalStock(QWidget* owner, QDateTime& date, bool byWarehouse)
{
    TDatabase& db = Session().Database("TSTOCK");
    TReportRun run(owner, db);
    return run.Guarded([&] {
        QStringList order;
        if (!run.Ask(AskSortOrder(owner, order))) return false;
        // Declared before the form so that it is destroyed after it; the form's rows read its
        // table and labels throughout printing.
        TCrossTab ct;
        if (!TotalStockQuery(run, date, byWarehouse ? &ct : nullptr)) return false;
        // Set before the print dialog opens, so that the dialog starts from the orientation this
        // layout needs.
        run.PresetOrientation(byWarehouse);
        if (!run.Ask(ExecutePrintDialog(owner))) return false;
        if (owner) owner->repaint();
        run.Status(QString::fromUtf8(ReportMsg::Printing));
        std::unique_ptr<TTotalStockFormBase> form;
        if (byWarehouse) form = std::make_unique<TTotalStockRepUSD>(db, CurrentSettings, order, ct);
        else form = std::make_unique<TTStockRepUSD>(db, CurrentSettings, order);
        form->Date = date.date();
        run.Status(QString::fromUtf8(TotalStockMsg::Totals));
        // Reading the rates here gives one warning before printing rather than a surprise on
        // paper. Missing rates do not stop the report: the values that need them print blank.
        const QStringList missing = form->Rows().CheckRates();
        if (!missing.isEmpty()) MessageDlg(MissingRatesMessage(missing), mtWarning, mbOK);
        const bool printed = run.Print(form->Rep);
        run.Status(QString::fromUtf8(ReportMsg::Done));
        return printed;
    });
}
}  // namespace

bool RunTotalStockReport(QWidget* owner, QDateTime& date)
{
    return runTotalStock(owner, date, true);
}

bool RunTotalStockNoWarehouseReport(QWidget* owner, QDateTime& date)
{
    return runTotalStock(owner, date, false);
}

// Asks for no date or sort order, since the list compares the quantities in "Stoc" with the
// catalog minimums. Cancelling the print dialog ends the run before the form is built.
bool RunCriticalStockReport(QWidget* owner)
{
    TDatabase& db = Session().Database("TSTOCK");
    TReportRun run(owner, db);
    return run.Guarded([&] {
        if (!run.Ask(ExecutePrintDialog(owner))) return false;
        run.Status(QString::fromUtf8(ReportMsg::Printing));
        TRepStMinForm form(db, CurrentSettings);
        return run.Print(form.Rep);
    });
}
