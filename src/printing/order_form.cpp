/*
 * Reads one purchase order from the database, lays it out as a report and hands it to the print
 * settings. The form's constructor does all the reading and layout, so a finished form no longer
 * needs the database. The header values are copied into fixed labels of the title band, while the
 * order lines go into a memory source that the detail band walks record by record. Printing asks
 * for the dialog first and builds the form afterwards.
 */
#include "printing/order_form.h"

#include "controls/print_settings.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"

#include <QDate>
#include <QSqlQuery>

namespace {
// Accepts a real date or a text value. Of a text only the first ten characters are parsed, so
// "2024-03-05T10:30:00" gives 5 March 2024. Null or unreadable input gives an invalid date, which
// the title prints as blank.
QDate dateOf(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}
}  // namespace

TComRForm::TComRForm(TDatabase& db, double contor) : Lines("L", {"Cod", "Denumire", "UM", "Cantitate"})
{
    Rep.Name = "ComRForm";
    Rep.ReportTitle = "Comanda";
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 9;
    Rep.DataSet = &Lines;

    // The left join keeps the order header even when its supplier has no catalog row; the supplier
    // columns are then null.
    const QVariantList h = db.FirstRow(
        R"(SELECT D."Contor", D."Numar", D."Data", D."Explicatie", D1."Nume_furnizor", D1."Adresa", D1."Cod_fiscal",
                  D."Cod_Furnizor"
           FROM "Doc_Com" D LEFT JOIN "Furn" D1 ON D1."Cod_furnizor" = D."Cod_Furnizor"
           WHERE D."Contor" = ?)",
        {contor});
    // Covers both a null column and an order that was not found: an empty row fails the size test
    // and yields an empty text.
    auto text = [&](int i) { return h.size() > i && !h[i].isNull() ? h[i].toString() : QString(); };
    QSqlQuery q = db.Exec(R"(SELECT I."Cod_articol", C."Denumire", C."Unitate_masura", I."Cantitate_solicitata"
                             FROM "Item_Com" I LEFT JOIN "Catalog" C ON C."Grupa" = I."Cod_grupa" AND C."Cod" = I."Cod_articol"
                             WHERE I."Contor" = ? ORDER BY I."Contor_secundar")",
                          {contor});
    // The values follow the field order given to Lines in the constructor. The quantity stays a
    // number so that the detail mask can format it.
    while (q.next())
        Lines.Append({q.value(0).toString(), q.value(1).isNull() ? QString() : q.value(1).toString(),
                      q.value(2).isNull() ? QString() : q.value(2).toString(), q.value(3).toDouble()});

    TQRFont bold = Rep.Font;
    bold.Bold = true;
    TQRFont big = bold;
    big.Size = 14;
    auto* title = Rep.AddBand(rbTitle, 46, "Title");
    title->AddLabel("Titlu", "Comanda", 0, 0, 190, 8)->Font = big;
    title->AddLabel("LNumar", "numarul", 0, 10, 20, 5);
    title->AddLabel("Numar", h.size() > 1 && !h[1].isNull() ? FormatFloat("0", h[1].toDouble()) : QString(), 20, 10, 30, 5)
        ->Font = bold;
    title->AddLabel("LData", "din data", 55, 10, 20, 5);
    const QDate d = h.size() > 2 ? dateOf(h[2]) : QDate();
    title->AddLabel("Data", d.isValid() ? DateToStr(d) : QString(), 75, 10, 30, 5)->Font = bold;
    // Column 4 is the supplier's name and column 7 its code, which stands in when the name is null
    // or empty.
    const QString supplier = text(4).isEmpty() ? text(7) : text(4);
    title->AddLabel("LCatre", "catre ", 0, 18, 15, 5);
    title->AddLabel("Furnizor", supplier, 15, 18, 175, 5)->Font = bold;
    title->AddLabel("Adresa", text(5), 15, 24, 175, 5);
    title->AddLabel("LCF", "C.F.", 0, 30, 15, 5);
    title->AddLabel("CodFiscal", text(6), 15, 30, 80, 5);
    title->AddLabel("Explicatie", text(3), 0, 37, 190, 5);

    auto* ch = Rep.AddBand(rbColumnHeader, 7, "ColumnHeader");
    // One table drives both the captions and the detail fields, so the columns stay aligned. Each
    // name must also be a field of Lines, since the detail text is bound by it.
    const struct {
        const char* name;
        const char* caption;
        double left, width;
        bool right;
    } cols[] = {{"Cod", "Cod produs", 0, 35, false},
                {"Denumire", "Denumire produs", 37, 105, false},
                {"UM", "U.M.", 144, 14, false},
                {"Cantitate", "Cantitate", 160, 30, true}};
    for (const auto& c : cols) {
        auto* l = ch->AddLabel(QStringLiteral("L") + c.name, c.caption, c.left, 0, c.width, 5);
        l->Font = bold;
        if (c.right) l->Alignment = Qt::AlignRight;
    }
    ch->AddShape("LinieCap", qrsHorLine, 0, 6, 190, 0.5);

    auto* detail = Rep.AddBand(rbDetail, 5, "Detail");
    for (const auto& c : cols) {
        // The mask groups thousands and shows up to three decimals, so 2.5 prints without trailing
        // zeros.
        auto* t = detail->AddDBText(QStringLiteral("D") + c.name, &Lines, c.name, c.left, 0, c.width, 5,
                                    c.right ? "#,##0.###" : "");
        if (c.right) t->Alignment = Qt::AlignRight;
    }

    auto* pf = Rep.AddBand(rbPageFooter, 6, "PageFooter");
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, 160, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;
}

void PrintOrder(QWidget* owner, TDatabase& db, double contor)
{
    // A cancelled dialog returns before anything is read from the database.
    if (!ExecutePrintDialog(owner)) return;
    TComRForm form(db, contor);
    ApplyPrintSettings(form.Rep, owner);
}
