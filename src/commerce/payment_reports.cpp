/*
 * Prints the lists of open documents for clients and suppliers. Each Run...Report function only
 * picks a list kind and passes it to RunPaymentList, which asks for the print settings, builds a
 * TPaymentListForm and prints its report. The form's constructor does the real work: it composes
 * one SQL query from the ledger's table and field names, then lays out title, columns, groups and
 * totals over the resulting rows. One-partner lists also join the payments, which repeats a
 * document over several rows, so totals are summed from fields that count each document once.
 */
#include "commerce/payment_reports.h"

#include "controls/print_settings.h"
#include "controls/wait_cursor.h"
#include "documents/sql_values.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "reports/report_run.h"

#include <QSqlQuery>
#include <QWidget>
#include <tuple>
#include <utility>

namespace {
QString q(const QString& name) { return QuoteIdent(name); }

QVariant asDate(const QVariant& v)
{
    // A value that gives no valid date becomes a null variant, so the printed field has no date to
    // show.
    const QDate d = DocSql::toDate(v);
    return d.isValid() ? QVariant(d) : QVariant();
}

// Columns of the query, in order; the computed ones follow.
const QStringList kFields{"Partner", "Nume",       "Contor", "Data",      "Numar",      "Tip",
                          "Data_scadenta", "Valuta", "TVal", "TPVal",    "Rest",       "Data_platii",
                          "Suma",    "Comentariu", "Prima"};
// Positions in kFields, which must also match the order of the SELECT columns; for example Rest is
// the eleventh name, index 10. Adding or moving a column means changing all three together.
enum { fData = 3, fDue = 6, fTVal = 8, fTPVal = 9, fRest = 10, fPayDate = 11, fFirst = 14 };
}  // namespace

// Two decimals give "#,##0.##", and zero or a negative number gives "#,##0.". The '#' places are
// optional digits, so trailing zeros are not printed.
QString PaymentListMask(int decimals) { return QStringLiteral("#,##0.") + QString(qMax(0, decimals), QChar('#')); }

TPaymentListForm::TPaymentListForm(const TOpenItems& items, const TSettings& settings, const TLoggedUser& user,
                                   const TPaymentListArgs& args)
    : m_items(items), m_args(args), m_rows(items.Database())
{
    const TOpenItemsLedger& L = items.Ledger();
    m_mask = PaymentListMask(clients() ? settings.LeiDecimals : settings.CurrencyDecimals);
    // Indexed by the numeric value of args.List, so the names must stay in the order of
    // TPaymentList and a new list kind needs its own entry.
    static const char* const names[] = {"TUFRepForm",     "TUF1RepForm",    "TUF2RepForm",     "TFurnFactForm",
                                        "TFurnFact1Form", "TFurnFact2Form", "TFurnFactValForm"};
    Rep.Name = names[int(args.List)];
    Rep.DataSet = &m_rows;
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;

    // ---- the rows
    QVariantList params{L.NoPartner};
    // The parameters are bound by position, so they must be appended in the order the question
    // marks appear in the final text: the name in SELECT, the partner, the two dates, then the
    // name again in ORDER BY. A one-partner period list therefore binds five values.
    const QString P = "A." + q(L.Partner);
    const bool byCurrency = L.ByCurrency;
    // The printed name falls back in steps: the catalogue's name, then the text for the blank
    // partner when the code is empty, and finally the code itself. A code "X1" absent from the
    // catalogue is printed as X1.
    const QString name =
        QStringLiteral("COALESCE(C.%2, CASE WHEN %1 = '' THEN CAST(? AS VARCHAR(255)) ELSE %1 END)").arg(P, q(L.CatalogName));
    // A column the ledger lacks is selected as NULL rather than left out, so the positions in
    // kFields hold for every list.
    QString sql = QStringLiteral("SELECT %1, %2, A.\"Contor\", A.\"Data\", A.\"Numar\", A.\"Tip\", %3, %4, A.\"TVal\", "
                                 "A.\"TPVal\", A.\"TVal\" - A.\"TPVal\", ")
                      .arg(P, name, L.DueDate ? "A.\"Data_scadenta\"" : "NULL", byCurrency ? "A.\"Valuta\"" : "NULL");
    // A left join, so that documents whose partner is not in the catalogue still appear.
    QString from = QStringLiteral("FROM %1 A LEFT JOIN %2 C ON C.%3 = %4").arg(items.TableRef(), q(L.Catalog), q(L.CatalogCode), P);
    // The name once more in the order (its value bound again), so both engines sort by it.
    QString order = QStringLiteral("%1%2, %3%4, A.\"Data\", A.\"Contor\"")
                        .arg(name, items.Database().collationClause(), P, byCurrency ? ", A.\"Valuta\"" : "");
    if (payments()) {
        // Every payment row of the document, whatever its date; the document's amounts count
        // in the totals on its first row only.
        const QString keyOrder = QStringLiteral("D.\"Data_platii\", D.%1").arg(q(L.PaymentNumber));
        // Take a document of 100 with payments of 30 and 20: the join gives two rows, both with
        // TVal 100, marked 1 and 0. The totals then add 100 and 0 instead of 200.
        sql += QStringLiteral("D.\"Data_platii\", D.\"Suma\", D.\"Comentariu\", "
                              "CASE WHEN ROW_NUMBER() OVER (PARTITION BY %1, A.\"Contor\" ORDER BY %2) = 1 THEN 1 ELSE 0 END ")
                   .arg(P, keyOrder);
        // A document without payments keeps one row with empty payment fields, and that row is
        // numbered 1, so its amounts still count.
        from += QStringLiteral(" LEFT JOIN %1 D ON D.%2 = %3 AND D.\"Contor_document\" = A.\"Contor\"")
                    .arg(q(L.Payments), q(L.PaymentPartner), P);
        order += ", " + keyOrder;
    } else {
        // Fills the same four positions when no payments are joined; each document then has a
        // single row, which always counts.
        sql += QStringLiteral("NULL, NULL, NULL, 1 ");
    }
    QString where;
    if (onePartner()) {
        where += QStringLiteral(" AND %1 = ?").arg(P);
        // A null string would be bound as SQL NULL, and a comparison with NULL matches no row. The
        // empty string selects the blank partner instead.
        params << (args.Partner.isNull() ? QStringLiteral("") : args.Partner);
    }
    // Only the two period lists filter on the document date, with both ends included. In the other
    // lists the dates appear in the title alone.
    if (dated()) {
        where += QStringLiteral(" AND A.\"Data\" >= ? AND A.\"Data\" <= ?");
        params << args.From << args.To;
    }
    params << L.NoPartner;
    // The constant condition lets each optional filter start with AND, whether or not another one
    // precedes it.
    m_rows.SetQuery(sql + from + " WHERE 1 = 1" + where + " ORDER BY " + order, params, kFields);
    m_rows.AddComputed("DataDoc", [](const QVariantList& r) { return asDate(r[fData]); });
    m_rows.AddComputed("DataScad", [](const QVariantList& r) { return asDate(r[fDue]); });
    m_rows.AddComputed("DataPlata", [](const QVariantList& r) { return asDate(r[fPayDate]); });
    const std::pair<const char*, int> once[] = {{"TValOnce", fTVal}, {"TPValOnce", fTPVal}, {"RestOnce", fRest}};
    for (const auto& [name, index] : once) {
        // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
        const int field = index;
        m_rows.AddComputed(name, [field](const QVariantList& r) {
            // Gives the amount on a document's first row and zero on its further rows. The detail
            // band prints the plain fields; the totals use these.
            return QVariant(r[fFirst].toInt() == 1 ? r[field].toDouble() : 0.0);
        });
    }

    // ---- title
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    TQRFont big = bold;
    big.Size = 11;
    QString title, lead, period;
    const QString span = QStringLiteral("%1 pîna în %2").arg(DateToStr(args.From), DateToStr(args.To));
    switch (args.List) {
    case TPaymentList::Clients:
    case TPaymentList::Client:
    case TPaymentList::ClientPeriod:
        title = QStringLiteral("Situatia facturilor neîncasate");
        lead = QStringLiteral("emise din");
        period = span;
        break;
    case TPaymentList::Suppliers:
        title = QStringLiteral("Situatia facturilor neachitate din");
        period = span;
        break;
    case TPaymentList::Supplier:
    case TPaymentList::SupplierPeriod:
        title = QStringLiteral("Situatia facturilor neachitate ");
        period = QStringLiteral("emise din ") + span;
        break;
    case TPaymentList::SupplierCurrency:
        title = QStringLiteral("Situatia facturilor în valuta neachitate din");
        period = span;
        break;
    }
    auto* t = Rep.AddBand(rbTitle, 18, "Title");
    auto* tl = t->AddLabel("Titlu", title, 0, 0, 190, 6);
    tl->Font = big;
    tl->Alignment = Qt::AlignHCenter;
    // With a lead text, it ends at 80 and the period starts at 81, so the two read as one phrase.
    // Without one, the period is centred over the full 190 width.
    if (!lead.isEmpty()) t->AddLabel("LEmise", lead, 60, 7, 20, 5)->Alignment = Qt::AlignRight;
    t->AddLabel("Perioada", period, lead.isEmpty() ? 0 : 81, 7, lead.isEmpty() ? 190 : 109, 5)->Alignment =
        lead.isEmpty() ? Qt::AlignHCenter : Qt::AlignLeft;
    // The label is present on each client list but has text only for a user level of 1 or more.
    if (clients()) t->AddLabel("Agent", user.Level >= 1 ? "Agent " + user.Name : QString(), 0, 12, 100, 5);

    // ---- columns: the document, its amounts, its payments
    const bool pay = payments();
    const double w = pay ? 21 : 26;  // the amount columns: "Ramas de plata" at 17 characters per inch
    struct Col {
        const char* name;
        const char* title;
        const char* field;
        double width;
        bool amount;
    };
    std::vector<Col> cols{{"Tip", "Tip", "Tip", 9, false}, {"Numar", "Numar", "Numar", 16, false}, {"Data", "Data", "DataDoc", 17, false}};
    // Optional columns are placed here only when the ledger has them, matching the NULLs selected
    // for them in the query.
    if (L.DueDate) cols.push_back({"Data_scadenta", "Data scadenta", "DataScad", 20, false});
    if (byCurrency) cols.push_back({"Valuta", "Valuta", "Valuta", 11, false});
    cols.insert(cols.end(), {{"TVal", "Valoare", "TVal", w, true}, {"TPVal", "Achitat", "TPVal", w, true}, {"Rest", "Ramas de plata", "Rest", w, true}});
    if (pay)
        cols.insert(cols.end(), {{"Data_platii", "Data platii", "DataPlata", 17, false}, {"Suma", "Suma", "Suma", w, true},
                                 {"Comentariu", "Comentariu", "Comentariu", 0, false}});
    auto* ch = Rep.AddBand(rbColumnHeader, 11, "ColumnHeader");
    auto* d = Rep.AddBand(rbDetail, 5, "Detail");
    double left = 0;
    double docEnd = 0, payStart = -1;
    for (const Col& c : cols) {
        // A width of 0 means the rest of the 190 wide line. With a due date and no currency, the
        // columns before the comment take 172, which leaves it 18.
        const double width = c.width > 0 ? c.width : 190 - left;
        if (QByteArray(c.name) == "Data_platii") payStart = left;
        auto* h = ch->AddLabel(QStringLiteral("H") + c.name, c.title, left, 5, width, 5);
        auto* v = d->AddDBText(c.name, &m_rows, c.field, left, 0, width, 5, c.amount ? m_mask : QString());
        if (c.amount) h->Alignment = v->Alignment = Qt::AlignRight;
        // Document numbers get a plain mask, without thousands separators.
        if (QByteArray(c.name) == "Numar") v->Mask = "0";
        left += width + 1;
        // The "Document" heading spans the leading columns that are not amounts: docEnd stops
        // moving at the last of them, and payStart keeps the payment columns out. With a due date
        // and no currency it ends at 66.
        if (payStart < 0 && !c.amount) docEnd = left;
    }
    ch->AddLabel("HDocument", "Document", 0, 0, docEnd, 5);
    if (pay) ch->AddLabel("HAchitari", "Achitari", payStart, 0, 190 - payStart, 5);
    ch->AddShape("LinieCap", qrsHorLine, 0, 10.5, 190, 0.5);

    // Where the amount columns stand, for the totals.
    auto amountLeft = [&](const char* name) {
        // Totals look up the detail item by its column name, so they stay under their column when
        // optional columns shift it. An unknown name gives 0.
        TQRPrintable* item = d->FindItem(name);
        return item ? item->Left : 0.0;
    };
    auto addTotals = [&](TQRBand* band, const QString& prefix, bool reset) {
        const std::pair<const char*, const char*> sums[] = {{"TVal", "TValOnce"}, {"TPVal", "TPValOnce"}, {"Rest", "RestOnce"}};
        for (const auto& [item, field] : sums) {
            // Sums the once-per-document fields. With `reset` the sum starts again after each
            // printed footer, as a group needs; the grand total runs on to the end.
            auto* e = band->AddExpr(prefix + item, QStringLiteral("SUM(Q.%1)").arg(field), amountLeft(item), 1, w, 5, m_mask);
            e->Alignment = Qt::AlignRight;
            e->Font = bold;
            e->ResetAfterPrint = reset;
        }
    };

    // ---- per partner, and per currency within it
    const QString partnerHead = clients() ? (onePartner() ? "Client : " : "Client:")
                                          : (onePartner() ? "Furnizor :" : "Furnizor:");
    // With currencies the partner group gets no footer height, because amounts in different
    // currencies cannot be added; the nested currency group carries the totals. Otherwise the
    // partner's own footer holds them.
    auto* g = Rep.AddGroup("Q.Partner", 6, byCurrency ? 0 : 7);
    g->Header->AddLabel("LPartener", partnerHead, 0, 0, 20, 5)->Font = bold;
    g->Header->AddDBText("Partener", &m_rows, "Nume", 21, 0, 120, 5)->Font = bold;
    if (byCurrency) {
        auto* gc = Rep.AddGroup("Q.Valuta", 0, 7);
        gc->Footer->AddLabel("LTotalValuta", "TOTAL", 0, 1, 20, 5)->Font = bold;
        gc->Footer->AddDBText("TotalValuta", &m_rows, "Valuta", 21, 1, 15, 5)->Font = bold;
        addTotals(gc->Footer, "TotValuta", true);
    } else {
        g->Footer->AddLabel("LTotalPartener", clients() ? "TOTAL pe CLIENT" : "TOTAL pe FURNIZOR", 0, 1, 40, 5)->Font = bold;
        addTotals(g->Footer, "TotPartener", true);
    }

    // ---- grand total (per currency for the currency list)
    if (byCurrency) {
        auto* s = Rep.AddBand(rbSummary, 8, "Summary");
        s->AddLabel("LTotal", "TOTAL:", 0, 2, 20, 5)->Font = bold;
        // One memo for the currency codes and one for each amount column. Line n of each belongs
        // to the same currency, so word wrap is off: a wrapped value would push the lines below it
        // out of step.
        auto* mc = s->AddMemo("TotalValute", {}, 21, 2, 15, 5);
        std::vector<TQRMemo*> sums;
        for (const char* item : {"TVal", "TPVal", "Rest"}) {
            auto* m = s->AddMemo(QStringLiteral("Total") + item, {}, amountLeft(item), 2, w, 5);
            m->Alignment = Qt::AlignRight;
            sums.push_back(m);
        }
        for (TQRMemo* m : {mc, sums[0], sums[1], sums[2]}) {
            m->AutoStretch = true;
            m->WordWrap = false;
            m->Font = bold;
        }
        // Read again at every rendering.
        Rep.BeforePrint = [this, mc, sums](TQuickRep&) {
            // Cleared first, because a second rendering of the same report, such as a print after
            // a preview, would otherwise append the lines again.
            mc->Lines.clear();
            for (TQRMemo* m : sums) m->Lines.clear();
            for (const auto& [cur, value, paid] : CurrencyTotals()) {
                mc->Lines << cur;
                sums[0]->Lines << FormatFloat(m_mask, value);
                sums[1]->Lines << FormatFloat(m_mask, paid);
                sums[2]->Lines << FormatFloat(m_mask, value - paid);
            }
        };
    } else {
        auto* s = Rep.AddBand(rbSummary, 8, "Summary");
        s->AddLabel("LTotal", "TOTAL:", 0, 2, 40, 5)->Font = bold;
        addTotals(s, "Total", false);
    }
}

// Payment details go with the one-partner lists; lists over many partners show a single row per
// document.
bool TPaymentListForm::payments() const { return onePartner(); }
bool TPaymentListForm::dated() const
{
    return m_args.List == TPaymentList::ClientPeriod || m_args.List == TPaymentList::SupplierPeriod;
}
bool TPaymentListForm::onePartner() const
{
    switch (m_args.List) {
    case TPaymentList::Client:
    case TPaymentList::ClientPeriod:
    case TPaymentList::Supplier:
    case TPaymentList::SupplierPeriod: return true;
    default: return false;
    }
}
bool TPaymentListForm::clients() const
{
    return m_args.List == TPaymentList::Clients || m_args.List == TPaymentList::Client ||
           m_args.List == TPaymentList::ClientPeriod;
}

// Sums the answer table directly, without the partner and date filters of the main query. The
// result has one entry per currency, in currency order, holding value and paid; the caller derives
// the remainder. It is empty for a ledger without currencies.
std::vector<std::tuple<QString, double, double>> TPaymentListForm::CurrencyTotals() const
{
    std::vector<std::tuple<QString, double, double>> out;
    if (!m_items.Ledger().ByCurrency) return out;
    QSqlQuery qy = m_items.Database().ExecRaw(
        QStringLiteral("SELECT \"Valuta\", SUM(\"TVal\"), SUM(\"TPVal\") FROM %1 GROUP BY \"Valuta\" ORDER BY \"Valuta\"")
            .arg(m_items.TableRef()));
    while (qy.next()) out.emplace_back(qy.value(0).toString(), qy.value(1).toDouble(), qy.value(2).toDouble());
    return out;
}

// ---------------------------------------------------------------------------------------

bool RunPaymentList(QWidget* owner, const TOpenItems& items, const TPaymentListArgs& args)
{
    // Worked out from the arguments because the status text is needed before the form exists.
    const bool clients = args.List == TPaymentList::Clients || args.List == TPaymentList::Client ||
                         args.List == TPaymentList::ClientPeriod;
    TReportRun run(owner, items.Database());
    bool printed = false;
    // When the print dialog is not accepted, no query is run and the answer is false.
    if (run.Ask(ExecutePrintDialog(owner))) {
        printed = run.Guarded([&] {
            // Repaints the owner at once, so the area the dialog covered is not left stale during
            // the query.
            if (owner) owner->repaint();
            run.Status(QString::fromUtf8(clients ? PaymentListMsg::SelectingClients : PaymentListMsg::SelectingSuppliers));
            std::unique_ptr<TPaymentListForm> form;
            {
                // The wait cursor covers only the building of the form and is released before
                // printing. The form itself lives in the outer block, since its report reads the
                // form's rows while it prints.
                TWaitCursor wait;
                form = std::make_unique<TPaymentListForm>(items, CurrentSettings,
                                                          TLoggedUser{CurrentUserCode, CurrentUserName, CurrentUserLevel}, args);
            }
            return run.Print(form->Rep);
        });
    }
    // Reached whether the list was printed, declined or failed; only the return value tells these
    // apart.
    run.Status(QString::fromUtf8(PaymentListMsg::Done));
    return printed;
}

bool RunUFReport(QWidget* owner, const TOpenItems& items, const QDate& from, const QDate& to)
{
    // No partner is given: the lists over many partners never read that argument.
    return RunPaymentList(owner, items, {TPaymentList::Clients, from, to, {}});
}
bool RunUF1Report(QWidget* owner, const TOpenItems& items, const QString& client, const QDate& from, const QDate& to)
{
    // This list shows the client's documents of any date in the answer table; the two dates only
    // go into the title.
    return RunPaymentList(owner, items, {TPaymentList::Client, from, to, client});
}
bool RunUF2Report(QWidget* owner, const TOpenItems& items, const QString& client, const QDate& from, const QDate& to)
{
    // Here the same dates also restrict the rows.
    return RunPaymentList(owner, items, {TPaymentList::ClientPeriod, from, to, client});
}
bool RunFurnFactReport(QWidget* owner, const TOpenItems& items, const QDate& from, const QDate& to)
{
    return RunPaymentList(owner, items, {TPaymentList::Suppliers, from, to, {}});
}
bool RunFurnFact1Report(QWidget* owner, const TOpenItems& items, const QString& supplier, const QDate& from,
                        const QDate& to)
{
    // As with a single client, the dates are printed but do not filter.
    return RunPaymentList(owner, items, {TPaymentList::Supplier, from, to, supplier});
}
bool RunFurnFact2Report(QWidget* owner, const TOpenItems& items, const QString& supplier, const QDate& from,
                        const QDate& to)
{
    return RunPaymentList(owner, items, {TPaymentList::SupplierPeriod, from, to, supplier});
}
bool RunFurnFactValReport(QWidget* owner, const TOpenItems& items, const QDate& from, const QDate& to)
{
    // Runs the supplier list titled for foreign currency; whether rows are split by currency
    // depends on the ledger's ByCurrency, not on this list kind.
    return RunPaymentList(owner, items, {TPaymentList::SupplierCurrency, from, to, {}});
}
