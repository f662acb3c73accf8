/*
 * Builds a printable proforma invoice entirely in memory. Three queries copy the document header
 * with its client, the summed article lines and the own firm into named memory sources that belong
 * to the form. The bands are then laid out over those sources: the lines drive the detail band,
 * while header and firm hold at most one row each and feed the title. Money values are computed
 * while the lines are copied, so the report only formats and sums them. The sources must be filled
 * before the bands refer to them through the returned pointers.
 */
#include "printing/proforma_form.h"

#include "printing/print_options.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "platform/report/report_data.h"

#include <QDir>
#include <QSqlQuery>

namespace {

// The order must match the SELECT of the header query, because values are copied by position. A
// field added here without its column in the same place would shift the ones after it.
const char* const kHeaderFields[] = {"Contor", "Numar", "Data", "Client", "Nume_client", "Adresa",
                                     "Cod_fiscal", "ORC", "Cont_bancar", "Banca", "Judetul"};
// Same rule as above, for the firm query. The names are also the ones the title band binds to, so
// "Cod fiscal" keeps its space, unlike the client's "Cod_fiscal".
const char* const kFirmFields[] = {"Denumire", "ORC", "Cod fiscal", "Adresa", "Judet", "Cont", "Banca",
                                   "Capital_text"};

// The count is passed separately because an array decays to a pointer here; callers give std::size
// of the same array.
QStringList fieldList(const char* const* names, size_t n)
{
    QStringList l;
    for (size_t i = 0; i < n; ++i) l << names[i];
    return l;
}

// Drops carriage returns, splits at line feeds and cuts the empty lines at the end, so they do not
// stretch the memo. "a\r\n\r\nb\r\n" gives "a", "", "b": blank lines inside the text stay. An
// empty text ends as an empty list.
QStringList readFooter(const QString& dir)
{
    QStringList lines = ReadInvoiceFooter(dir).remove('\r').split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

// Two decimals give "#,##0.##"; zero or a negative count gives "#,##0", without a trailing point.
QString LeiMask(int decimals)
{
    return decimals > 0 ? "#,##0." + QString(decimals, '#') : QStringLiteral("#,##0");
}

// The form owns its sources, so the raw pointers head, lines and firm stay usable as long as the
// returned form lives. A contor that matches no document still yields a form, only with an empty
// header and no lines.
TDocReportFormPtr PrintProforma(QWidget*, TDatabase& db, const TSettings& settings, double contor,
                                bool includeFooter)
{
    auto form = std::make_unique<TDocReportForm>();
    form->FormName = "TFactProfRepForm";

    // The header with its client.
    TMemoryDataSource* head = form->AddSource(
        std::make_unique<TMemoryDataSource>("QFact", fieldList(kHeaderFields, std::size(kHeaderFields))));
    {
        // The left join keeps the header row when the client code has no match; the client fields
        // are then null.
        QSqlQuery q = db.Exec(R"(SELECT D."Contor", D."Numar", D."Data", D."Client", D1."Nume_client", D1."Adresa",
                                        D1."Cod_fiscal", D1."ORC", D1."Cont_bancar", D1."Banca", D1."Judetul"
                                 FROM "Doc_prof" D LEFT JOIN "Client" D1 ON (D1."Cod_client" = D."Client")
                                 WHERE D."Contor" = ?)",
                              {contor});
        if (q.next()) {
            QVariantList r;
            for (int i = 0; i < int(std::size(kHeaderFields)); ++i) r << q.value(i);
            head->Append(r);
        }
    }
    // One line per article and sale price.
    TMemoryDataSource* lines = form->AddSource(std::make_unique<TMemoryDataSource>(
        "FctLines", QStringList{"Cod_articol", "Pret_vinzare", "TVA", "Cantitate", "Den", "Descriere", "UM",
                                "DummyTVA", "Valoare", "TVal", "Denumire"}));
    {
        // The inner join on group and code means an item line prints only when the catalog has its
        // article. Two item lines of one article at the same price merge into one, while a
        // different price starts a line of its own.
        QSqlQuery q = db.Exec(R"(SELECT I."Cod_articol", I."Pret_vinzare", SUM(I."TVA") AS "TVA",
                                        SUM(I."Cantitate") AS "Cantitate", C."Denumire" AS "Den", C."Descriere",
                                        C."Unitate_masura" AS "UM", C."Coef_TVA" AS "DummyTVA"
                                 FROM "Item_prof" I, "Catalog" C
                                 WHERE (I."Contor" = ?) AND (I."Cod_grupa" = C."Grupa") AND (I."Cod_articol" = C."Cod")
                                 GROUP BY I."Cod_articol", I."Pret_vinzare", C."Denumire", C."Descriere",
                                          C."Unitate_masura", C."Coef_TVA"
                                 ORDER BY I."Cod_articol", I."Pret_vinzare")",
                              {contor});
        while (q.next()) {
            const double price = q.value(1).toDouble();
            const double qty = q.value(3).toDouble();
            const QString code = q.value(0).toString(), name = q.value(4).toString();
            // The values follow the order of the source's field list. Quantity 3 at price 10 with
            // VAT 5.7 stores "Valoare" 30 and "TVal" 35.7. VAT is already the sum for the whole
            // line, so it is added once and not multiplied by the quantity. A null number counts
            // as 0 in these products.
            lines->Append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6),
                           q.value(7), qty * price, qty * price + q.value(2).toDouble(),
                           settings.InvoiceNameProductCode ? code + " - " + name : name});
        }
    }
    // The own firm.
    TMemoryDataSource* firm =
        form->AddSource(std::make_unique<TMemoryDataSource>("Firm", fieldList(kFirmFields, std::size(kFirmFields))));
    {
        // The eight columns are read by position into the fields of kFirmFields. If no row has
        // this firm number the source stays empty.
        QSqlQuery q = db.Exec(R"(SELECT "Denumire", "ORC", "Cod fiscal", "Adresa", "Judet", "Cont", "Banca",
                                        "Capital_text" FROM "Firmdata" WHERE "Cod" = ?)",
                              {settings.FirmNo});
        if (q.next()) {
            QVariantList r;
            for (int i = 0; i < int(std::size(kFirmFields)); ++i) r << q.value(i);
            firm->Append(r);
        }
    }

    // A reference into the form, which lives on the heap, so it remains valid until the form is
    // handed over at the end.
    TQuickRep& rep = form->Rep;
    rep.Name = "FRep";
    // The detail band runs once per row of this source; the other two only supply fields to the
    // title.
    rep.DataSet = lines;
    rep.AddDataSource(head);
    rep.AddDataSource(firm);
    // Lines follow the lei decimals of the settings, while the totals below keep a fixed mask. The
    // sums work on the stored values, not on the printed ones, so with 0 decimals two lines of
    // 10.4 still total 20.80.
    const QString money = LeiMask(settings.LeiDecimals);
    const QString totals = "#,##0.00";

    TQRBand* title = rep.AddBand(rbTitle, 62, "TitleBand");
    // Returns the new label so that the alignment can be set in the same statement; 5 is the usual
    // row height.
    auto label = [](TQRBand* b, const QString& name, const QString& text, double l, double t, double w, double h = 5) {
        return b->AddLabel(name, text, l, t, w, h);
    };
    label(title, "LTitlu", "FACTURA", 80, 0, 40, 7)->Alignment = Qt::AlignHCenter;
    label(title, "LTitlu2", "PROFORMA", 80, 7, 40, 6)->Alignment = Qt::AlignHCenter;
    label(title, "LNr", "Nr.", 80, 14, 8);
    title->AddDBText("Numar", head, "Numar", 88, 14, 25, 5, "0");
    label(title, "LData", "data", 80, 19, 8);
    title->AddDBText("Data", head, "Data", 88, 19, 25, 5);
    label(title, "LCota", "Cota TVA", 80, 24, 16);
    title->AddDBText("CotaTVA", lines, "DummyTVA", 96, 24, 10, 5, "0.##");
    label(title, "LProc", "%", 106, 24, 4);
    // Supplier.
    title->AddDBText("FDenumire", firm, "Denumire", 0, 0, 75, 5);
    const struct {
        const char* caption;
        const char* field;
    } supplier[] = {{"O.R.C.", "ORC"},     {"Cod fiscal", "Cod fiscal"}, {"Localitatea", "Adresa"},
                    {"Judetul", "Judet"},  {"Contul", "Cont"},           {"Banca", "Banca"}};
    // The rows step down by 5 from here. Six supplier rows take 5 to 30, which leaves top at 35
    // for the capital text after the loop.
    double top = 5;
    int i = 0;
    for (const auto& s : supplier) {
        label(title, QString("LF%1").arg(i), s.caption, 0, top, 22);
        // The index is raised only here, after the caption has used it, so caption and value share
        // a number: LF0 with F0, LF1 with F1.
        title->AddDBText(QString("F%1").arg(i++), firm, s.field, 22, top, 53, 5);
        top += 5;
    }
    title->AddDBText("FCapital", firm, "Capital_text", 0, top, 75, 5);
    // Buyer.
    label(title, "LCump", "Cumparator:", 125, 0, 25);
    title->AddDBText("Nume_client", head, "Nume_client", 125, 5, 75, 5);
    const struct {
        const char* caption;
        const char* field;
    } buyer[] = {{"Cod fiscal", "Cod_fiscal"}, {"Localitatea", "Adresa"}, {"Judetul", "Judetul"},
                 {"Contul", "Cont_bancar"},     {"Banca", "Banca"}};
    // Both counters start again for the buyer, one row lower because the caption and the client's
    // name take the first two rows. The names use LC and C, so they do not collide with the
    // supplier's.
    top = 10;
    i = 0;
    for (const auto& b : buyer) {
        label(title, QString("LC%1").arg(i), b.caption, 125, top, 22);
        title->AddDBText(QString("C%1").arg(i++), head, b.field, 147, top, 53, 5);
        top += 5;
    }

    // Columns: 0 Nr.crt., 1 name, 2 U.M., 3 quantity, 4 price, 5 value = 3x4, 6 VAT.
    const double x[] = {0, 12, 92, 104, 124, 150, 176};
    const double w[] = {12, 80, 12, 20, 26, 26, 24};
    TQRBand* ch = rep.AddBand(rbColumnHeader, 14, "ColumnHeader");
    const char* const heads[][2] = {{"Nr.crt.", ""},           {"Denumirea produselor", "sau serviciilor"},
                                    {"U.M.", ""},              {"Cantitate", ""},
                                    {"Pret unitar ", "(fara TVA)-lei"}, {"Valoare", "-lei-"},
                                    {"Valoare TVA", "-lei-"}};
    // Each column gets up to three stacked rows: the caption at 0, its second line at 5 if there
    // is one, and the column number at 10.
    for (int c = 0; c < 7; ++c) {
        label(ch, QString("H%1").arg(c), heads[c][0], x[c], 0, w[c])->Alignment = Qt::AlignHCenter;
        if (*heads[c][1]) label(ch, QString("H%1b").arg(c), heads[c][1], x[c], 5, w[c])->Alignment = Qt::AlignHCenter;
        // The number of the value column also shows its formula, quantity times price, using the
        // column numbers printed beside it.
        const QString n = c == 5 ? "5 (3x4)" : QString::number(c);
        label(ch, QString("HN%1").arg(c), n, x[c], 10, w[c], 4)->Alignment = Qt::AlignHCenter;
    }

    TQRBand* d = rep.AddBand(rbDetail, 5, "Detail");
    d->AddExpr("NrCrt", "COUNT", x[0], 0, w[0], 5)->Alignment = Qt::AlignRight;
    auto* name = d->AddDBText("Denumire", lines, "Denumire", x[1], 0, w[1], 5);
    // Wrapping and stretching work together: a long name continues on further rows instead of
    // being cut at the column's width.
    name->WordWrap = true;
    name->AutoStretch = true;
    d->AddDBText("UM", lines, "UM", x[2], 0, w[2], 5);
    d->AddDBText("Cantitate", lines, "Cantitate", x[3], 0, w[3], 5, "#,##0.###")->Alignment = Qt::AlignRight;
    d->AddDBText("Pret_vinzare", lines, "Pret_vinzare", x[4], 0, w[4], 5, money)->Alignment = Qt::AlignRight;
    d->AddDBText("Valoare", lines, "Valoare", x[5], 0, w[5], 5, money)->Alignment = Qt::AlignRight;
    d->AddDBText("TVA", lines, "TVA", x[6], 0, w[6], 5, money)->Alignment = Qt::AlignRight;

    // The footer text under the lines; without it the band takes no room.
    TQRBand* summary = rep.AddBand(rbSummary, includeFooter ? 5 : 0, "MemoBand1");
    // The footer file is read only when asked for. Otherwise the memo is empty, has no height and
    // may not stretch.
    auto* memo = summary->AddMemo("Memo1", includeFooter ? readFooter(db.Directory()) : QStringList{}, 0, 0, 200,
                                  includeFooter ? 5 : 0);
    memo->AutoStretch = includeFooter;

    TQRBand* pf = rep.AddBand(rbPageFooter, 32, "PageFooter");
    label(pf, "LSemn", "Semnatura si stampila", 0, 0, 40);
    label(pf, "LSemn2", "furnizorului", 0, 5, 40);
    label(pf, "LExp", "Date privind expeditia", 42, 0, 50);
    label(pf, "LDeleg", "Numele delegatului", 42, 5, 50);
    label(pf, "LTransp", "Mijlocul de transport", 42, 10, 35);
    label(pf, "LTrNr", "Nr.", 77, 10, 15);
    label(pf, "LPrez", "Expedierea s-a efectuat în prezenta", 42, 15, 60);
    label(pf, "LPrez2", "noastra la data _________, ora ______", 42, 20, 60);
    label(pf, "LSemnE", "Semnatura", 42, 25, 50);
    label(pf, "LTotal", "Total:", 104, 0, 20);
    // "FctLines" is the name given to the lines source when it was created; the sum expressions
    // find their fields through it, so both must change together.
    auto* totVal = pf->AddExpr("TotalValoare", "SUM(FctLines.Valoare)", x[5], 0, w[5], 5, totals);
    totVal->Alignment = Qt::AlignRight;
    auto* totVat = pf->AddExpr("TotalTVA", "SUM(FctLines.TVA)", x[6], 0, w[6], 5, totals);
    totVat->Alignment = Qt::AlignRight;
    label(pf, "LTotPlata", "Total de plata:", 104, 8, 30);
    label(pf, "LCol", "(col. 5 + col. 6)", 104, 13, 30);
    // Sums the value with VAT stored per line, which is what the caption "(col. 5 + col. 6)"
    // describes. The width of 50 spans both of those columns.
    auto* totPay = pf->AddExpr("TotalPlata", "SUM(FctLines.TVal)", x[5], 8, w[5] + w[6], 5, totals);
    totPay->Alignment = Qt::AlignRight;
    label(pf, "LPrimire", "Semnatura", 176, 20, 24);
    label(pf, "LPrimire2", "de primire", 176, 25, 24);
    return form;
}
