/*
 * Reads one receipt with its lines, works out the purchase, sale and retail amounts per line, and
 * lays them out as either of two printed notes. Both notes take the same path: the data is read
 * into a plain structure, copied to the "Items" source, and shown through shared helpers for the
 * heading, the columns and the totals. The notes differ in page orientation, texts and column
 * tables. A database error during the read is shown to the user and ends the build with a null
 * form. Fonts are set when the form is created, before labels are added, since bold labels copy
 * the report's font.
 */
#include "printing/receipt_note_forms.h"

#include "documents/doc_taxes.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"
#include "platform/report/report_data.h"

#include <QSqlQuery>

using namespace FormValues;


// Runs two queries, one for the header and one for the lines, and derives the amounts in code
// rather than in SQL. It lets database errors through; the helper read() turns them into a
// message.
TReceiptNoteData ReadReceiptNoteData(TDatabase& db, const TSettings& settings, double contor)
{
    TReceiptNoteData d;
    // The two masks differ in their base: with two lei decimals prices use "#,##0.##" and totals
    // "#,##0.00##", so totals show at least two decimals.
    d.PriceMask = LeiMask(QStringLiteral("#,##0."), settings.LeiDecimals);
    d.TotalMask = LeiMask(QStringLiteral("#,##0.00"), settings.LeiDecimals);
    d.Firm = ReadFirmBlock(db, settings.FirmNo);
    {
        QSqlQuery q = db.ExecRaw(
            R"(SELECT D."Contor", D."Numar", D."Tip", D."Data", D."Explicatie",
                      F."Nume_furnizor", F."Adresa", F."Cod_fiscal"
               FROM "Doc_in" D LEFT JOIN "Furn" F ON (F."Cod_furnizor" = D."Furnizor")
               WHERE D."Contor" = ?)",
            {contor});
        // When no row matches, Found stays false and the header fields keep their defaults; the
        // lines are queried all the same.
        if (q.next()) {
            d.Found = true;
            d.Contor = num(q.value(0));
            d.Number = num(q.value(1));
            d.Type = str(q.value(2));
            d.Date = toDate(q.value(3));
            d.Explanation = str(q.value(4));
            d.SupplierName = str(q.value(5));
            d.SupplierAddress = str(q.value(6));
            d.SupplierFiscalCode = str(q.value(7));
        }
        // Releases the finished query's result before the next statement runs on the same
        // database.
        q.finish();
    }
    // The left join keeps lines whose article is not in the catalog; their name, unit, catalog
    // price and rate come back null. Null codes on the item are compared as empty strings, because
    // a null would never equal a catalog key.
    QSqlQuery q = db.ExecRaw(
        R"(SELECT I."Contor_secundar", I."Cod_gestiune", I."Cod_grupa", I."Cod_articol", I."Cantitate",
                  I."Pret_achizitie_lei", I."TVA", C."Cod", C."Denumire", C."Unitate_masura", C."Pret_vinzare",
                  C."Coef_TVA"
           FROM "Item_in" I
                LEFT JOIN "Catalog" C ON (C."Grupa" = COALESCE(I."Cod_grupa", '')) AND (C."Cod" = COALESCE(I."Cod_articol", ''))
           WHERE I."Contor" = ?
           ORDER BY I."Contor_secundar")",
        {contor});
    while (q.next()) {
        TReceiptNoteLine l;
        l.LineNo = num(q.value(0));
        l.Warehouse = str(q.value(1));
        l.Group = str(q.value(2));
        l.Article = str(q.value(3));
        l.Quantity = num(q.value(4));
        l.PurchasePrice = num(q.value(5));
        l.VAT = num(q.value(6));
        // Position 7 is the catalog's own code, which is not used, so the name is read from 8.
        // Keep the positions in step with the SELECT.
        l.Name = str(q.value(8));
        l.UM = str(q.value(9));
        // Either a price or a percentage, depending on the mark-up setting, so it must not be used
        // directly as an amount.
        const double catalogPrice = num(q.value(10));
        l.VatRate = num(q.value(11));
        // Worked line: quantity 2, purchase price 80 and line VAT 30.4 give Value 160 and Total
        // 190.4. The VAT is that of the whole line and is not multiplied.
        l.Value = l.PurchasePrice * l.Quantity;
        l.Total = l.Value + l.VAT;
        // In mark-up mode the catalog holds a percent over the purchase price.
        l.SalePrice = settings.SalePriceFromMarkup
                          ? PriceFromMarkup(l.PurchasePrice, catalogPrice, settings.RoundToUnits)
                          : catalogPrice;
        // Unlike the purchase VAT this is an amount per unit. Sale price 100 at rate 19 gives VAT
        // 19 and retail price 119; for quantity 2 the values are 200, 38 and 238. Against a
        // purchase value of 160 the mark-up is 40, without VAT on either side.
        l.SaleVAT = l.SalePrice * l.VatRate / 100;
        l.RetailPrice = l.SalePrice + l.SaleVAT;
        l.SaleValue = l.SalePrice * l.Quantity;
        l.SaleVATValue = l.SaleVAT * l.Quantity;
        l.RetailValue = l.RetailPrice * l.Quantity;
        l.Markup = l.SaleValue - l.Value;
        // These totals serve users of the structure. The printed notes do not read them: their
        // summary bands sum the "Items" source themselves.
        d.TotalQuantity += l.Quantity;
        d.TotalValue += l.Value;
        d.TotalVAT += l.VAT;
        d.TotalMarkup += l.Markup;
        d.TotalSaleValue += l.SaleValue;
        d.TotalSaleVAT += l.SaleVATValue;
        d.TotalRetailValue += l.RetailValue;
        // Must come last in the loop, since moving the line away empties its texts.
        d.Lines.push_back(std::move(l));
    }
    q.finish();
    return d;
}

namespace {
// Adds a label of the standard row height, 4.5. For bold text it copies the report's font and
// changes only the weight, so name and size follow whatever the report has at the moment of the
// call. Later changes to the report's font do not reach that copy.
TQRLabel* label(TQRBand* band, const QString& name, const QString& caption, double left, double top, double width,
                bool bold = false, Qt::Alignment align = Qt::AlignLeft)
{
    auto* l = band->AddLabel(name, caption, left, top, width, 4.5);
    if (bold) {
        TQRFont f = band->Report()->Font;
        f.Bold = true;
        l->Font = f;
    }
    l->Alignment = align;
    return l;
}

// Returns false after showing the error, and d is then left as it was because the assignment never
// happens. Exceptions other than EDatabaseError pass through to the caller.
bool read(TReceiptNoteData& d, TDatabase& db, const TSettings& settings, double contor)
{
    try {
        d = ReadReceiptNoteData(db, settings, contor);
        return true;
    } catch (const EDatabaseError& e) {
        MessageDlg(FormReadErrorText(e), mtError, mbOK);
        return false;
    }
}

// One column of a note, used for both the header and the detail. Name must be unique within a
// note, since the title label is called "T" plus the same name. The field "#" stands for a running
// line number instead of a source field.
struct TNoteCol {
    const char* Name;
    const char* Title;
    const char* Field;
    double Left, Width;
    QString Mask;  // empty: text
};

// Copies the lines into a source owned by the form, so the structure itself need not outlive the
// print function. The values follow the order of the field list. Both notes use the full set of
// fields, and each column table picks the ones it shows.
TMemoryDataSource* itemsSource(TDocReportForm& form, const TReceiptNoteData& d)
{
    auto src = std::make_unique<TMemoryDataSource>(
        "Items", QStringList{"Cod_articol", "Den", "UM", "Cantitate", "Pret_achizitie_lei", "Val", "TVA", "Total",
                             "PretV", "TvaVanz", "PretAm", "ValVanz", "ValTVA", "ValAM", "Adaos"});
    for (const TReceiptNoteLine& l : d.Lines)
        src->Append({l.Article, l.Name, l.UM, l.Quantity, l.PurchasePrice, l.Value, l.VAT, l.Total, l.SalePrice,
                     l.SaleVAT, l.RetailPrice, l.SaleValue, l.SaleVATValue, l.RetailValue, l.Markup});
    return form.AddSource(std::move(src));
}

// Builds the header and detail bands from one table so that titles and values line up. The table
// must not be empty and must run from left to right, as the last entry sets the width of the box:
// 166 + 24 = 190 for the receipt note, 255 + 22 = 277 for the retail one.
void noteColumns(TQuickRep& rep, TMemoryDataSource* src, const std::vector<TNoteCol>& cols, double headerHeight)
{
    auto* ch = rep.AddBand(rbColumnHeader, headerHeight, "ColumnHeader");
    auto* det = rep.AddBand(rbDetail, 4.5, "Detail");
    const double width = cols.back().Left + cols.back().Width;
    ch->AddShape("HeadBox", qrsRectangle, 0, 0, width, headerHeight);
    for (const TNoteCol& c : cols) {
        // Half a unit is left free above and below the title, so the text does not touch the box.
        auto* t = ch->AddLabel(QStringLiteral("T") + c.Name, c.Title, c.Left, 0.5, c.Width, headerHeight - 1);
        t->WordWrap = true;
        t->Alignment = Qt::AlignHCenter;
        // Comparing through QString checks the text; comparing the two character pointers would
        // not. The mask of such a column is not used.
        if (QString(c.Field) == "#") {
            det->AddExpr(c.Name, "COUNT", c.Left, 0, c.Width, 4.5)->Alignment = Qt::AlignRight;
            continue;
        }
        auto* v = det->AddDBText(c.Name, src, c.Field, c.Left, 0, c.Width, 4.5, c.Mask);
        // A mask marks a numeric column, and only those are aligned to the right.
        if (!c.Mask.isEmpty()) v->Alignment = Qt::AlignRight;
    }
}

// The field must be one of the "Items" source. Left and width repeat those of the column above, so
// moving a column in the table means changing its total as well.
TQRExpr* total(TQRBand* band, const QString& name, const QString& field, double left, double width, const QString& mask)
{
    auto* e = band->AddExpr(name, "SUM(Items." + field + ")", left, 1, width, 4.5, mask);
    e->Alignment = Qt::AlignRight;
    return e;
}

// Prints fixed texts, not bound fields. Five rows of 4.5 take 22.5 in height from top.
void firmBlock(TQRBand* band, const TFirmBlock& f, double left, double top, double width)
{
    label(band, "FirmDen", f.Name, left, top, width, true);
    label(band, "FirmORC", "Orc. " + f.ORC, left, top + 4.5, width);
    label(band, "FirmCF", "Cf. " + f.FiscalCode, left, top + 9, width);
    label(band, "FirmLoc", "Loc. " + f.Address, left, top + 13.5, width);
    label(band, "FirmJud", "Jud. " + f.County, left, top + 18, width);
}

// The firm block, the receipt's id and date and the title, centred.
void noteHeading(TQRBand* title, const TReceiptNoteData& d, double contor, const QString& dateText,
                 const QString& caption, double width)
{
    firmBlock(title, d.Firm, 0, 0, 90);
    // This is the receipt's own id. The number of the document is printed by the callers further
    // down. The block takes the last 70 units of the width, so it starts at 120 on the receipt
    // note and at 207 on the retail one.
    label(title, "NrLbl", "Nr. : " + FloatToStr(contor), width - 70, 0, 70);
    label(title, "DataRecLbl", "din data " + dateText, width - 70, 4.5, 70);
    // Placed at 24, just under the firm block that ends at 22.5, and as wide as the page's columns
    // so that centring matches them.
    auto* t = title->AddLabel("Titlu", caption, 0, 24, width, 6);
    TQRFont big = title->Report()->Font;
    big.Bold = true;
    big.Size = 12;
    t->Font = big;
    t->Alignment = Qt::AlignHCenter;
}

// Sets the font before any band or label exists, which the bold labels depend on. The name serves
// as both the form's and the report's name.
TDocReportFormPtr newNote(const QString& name, bool landscape)
{
    auto form = std::make_unique<TDocReportForm>();
    form->FormName = name;
    form->Rep.Name = name;
    form->Rep.Font.Name = "Arial";
    form->Rep.Font.Size = 8;
    form->Rep.Page.Landscape = landscape;
    return form;
}
}  // namespace

// dateText is printed as given next to the id; the document's own date comes from the data and
// appears separately. Returns a null pointer when the read failed, in which case the user has
// already seen the message.
TDocReportFormPtr PrintReceiptNote(QWidget*, TDatabase& db, const TSettings& settings, const QString& dateText,
                                   double contor)
{
    TReceiptNoteData d;
    if (!read(d, db, settings, contor)) return nullptr;
    auto form = newNote("TNRForm", false);
    TQuickRep& rep = form->Rep;
    TMemoryDataSource* src = itemsSource(*form, d);
    rep.DataSet = src;
    // The last heading row starts at 36 and is 4.5 high, so it ends at 40.5 and fits in the 42 of
    // the band.
    auto* title = rep.AddBand(rbTitle, 42, "Title");
    noteHeading(title, d, contor, dateText, "Fisa prezentei", 190);
    label(title, "Numar", "la doc. nr. " + FloatToStr(d.Number), 50, 31, 50);
    label(title, "Data", "data " + DateToStr(d.Date), 100, 31, 50);
    label(title, "LFurnizor", "Educatoare", 0, 36, 20);
    label(title, "Nume_furnizor", d.SupplierName, 20, 36, 80, true);
    label(title, "Explicatie", d.Explanation, 100, 36, 90);
    noteColumns(rep, src,
                {{"NrCrt", "Nr. crt.", "#", 0, 10, "0"},
                 {"Cod", "Cod", "Cod_articol", 11, 28, ""},
                 {"Den", "Denumire", "Den", 40, 70, ""},
                 {"UM", "U.M.", "UM", 111, 10, ""},
                 {"Cantitate", "Cantitate", "Cantitate", 122, 20, "#,##0.00##"},
                 {"Pret", "Pret", "Pret_achizitie_lei", 143, 22, d.PriceMask},
                 {"Val", "Valoare", "Val", 166, 24, d.PriceMask}},
                6);
    auto* sum = rep.AddBand(rbSummary, 14, "Summary");
    label(sum, "LTotal", "Total prezenti:", 60, 1, 50, true);
    // 122 and 20 are the position and width of the quantity column, and 166 and 24 below are those
    // of the value column.
    total(sum, "TotCantitate", "Cantitate", 122, 20, "#,##0.00");
    total(sum, "TotVal", "Val", 166, 24, d.TotalMask);
    label(sum, "LVerificat", "Verificat,", 0, 8, 40);
    return form;
}

// Follows the same steps as the receipt note, on a landscape page with the sale and retail amounts
// added.
TDocReportFormPtr PrintRetailReceiptNote(QWidget*, TDatabase& db, const TSettings& settings, const QString& dateText,
                                         double contor)
{
    TReceiptNoteData d;
    if (!read(d, db, settings, contor)) return nullptr;
    auto form = newNote("TNRForm1", true);
    TQuickRep& rep = form->Rep;
    TMemoryDataSource* src = itemsSource(*form, d);
    rep.DataSet = src;
    const QString m2 = QStringLiteral("#,##0.00");
    const QString m = d.PriceMask;
    auto* title = rep.AddBand(rbTitle, 42, "Title");
    noteHeading(title, d, contor, dateText, "Nota de receptie amanunt", 277);
    label(title, "Numar", "la documentul nr. " + FloatToStr(d.Number), 90, 31, 50);
    label(title, "Data", "data " + DateToStr(d.Date), 140, 31, 50);
    label(title, "LFurnizor", "Furnizor", 0, 36, 15);
    label(title, "Nume_furnizor", d.SupplierName, 15, 36, 70, true);
    label(title, "Adresa", d.SupplierAddress, 86, 36, 50);
    label(title, "CodFiscal", "C.F. " + d.SupplierFiscalCode, 137, 36, 40);
    label(title, "Explicatie", d.Explanation, 178, 36, 99);
    // Repeats the document's number and date at the bottom of the pages, so that loose sheets can
    // be matched to their document.
    auto* pf = rep.AddBand(rbPageFooter, 6, "PageFooter");
    label(pf, "Subsol", "Nota de receptie amanunt la documentul nr. " + FloatToStr(d.Number) + " data " +
                            DateToStr(d.Date),
          0, 1, 200);
    // The columns leave one unit between them, for example 9 + 20 = 29 and then 30. Prices and
    // values use the lei mask, while VAT and mark-up amounts use two fixed decimals. The header is
    // 10 high because the longer titles wrap.
    noteColumns(rep, src,
                {{"NrCrt", "Nr. crt.", "#", 0, 8, "0"},
                 {"Cod", "Cod", "Cod_articol", 9, 20, ""},
                 {"Den", "Denumire", "Den", 30, 38, ""},
                 {"UM", "U.M.", "UM", 69, 8, ""},
                 {"Cantitate", "Cantitate", "Cantitate", 78, 14, "#,##0.00##"},
                 {"Pret", "Pret de achizitie", "Pret_achizitie_lei", 93, 16, m},
                 {"Val", "Valoare", "Val", 110, 19, m},
                 {"TVA", "TVA", "TVA", 130, 16, m2},
                 {"PretV", "Pret vanzare", "PretV", 147, 15, m},
                 {"TvaVanz", "TVA vanzare/u.m", "TvaVanz", 163, 16, m2},
                 {"PretAm", "Pret amanunt", "PretAm", 180, 15, m},
                 {"ValVanz", "Valoare vanzare", "ValVanz", 196, 19, m},
                 {"ValTVA", "Valoare TVA", "ValTVA", 216, 16, m2},
                 {"ValAM", "Valoare amanunt", "ValAM", 233, 21, m},
                 {"Adaos", "Adaos", "Adaos", 255, 22, m2}},
                10);
    auto* sum = rep.AddBand(rbSummary, 14, "Summary");
    label(sum, "LTotal", " Totaluri :", 30, 1, 40, true);
    // Only value columns are totalled; unit prices and unit VAT have no meaningful sum. Each total
    // uses the left and width of its column.
    total(sum, "TotVal", "Val", 110, 19, d.TotalMask);
    total(sum, "TotTVA", "TVA", 130, 16, m2);
    total(sum, "TotValVanz", "ValVanz", 196, 19, d.TotalMask);
    total(sum, "TotValTVA", "ValTVA", 216, 16, m2);
    total(sum, "TotValAM", "ValAM", 233, 21, d.TotalMask);
    total(sum, "TotAdaos", "Adaos", 255, 22, m2);
    label(sum, "LReceptionat", "Receptionat,", 0, 8, 40);
    return form;
}
