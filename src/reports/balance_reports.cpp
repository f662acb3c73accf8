/*
 * Prints three stock reports from the answer tables that TBalance builds: two balances laid out by
 * one shared form class, and a record card with running stock. A run procedure goes through
 * runBalance, which asks for articles, lets BalanceQuery ask for warehouses and period and fill
 * the tables, then builds a form and prints it. The form constructors only lay out bands and bind
 * items to row sources; period and selection are set afterwards and read by callbacks while
 * printing. The tables must therefore be built before the form prints, and the form must live
 * until printing ends.
 */
#include "reports/balance_reports.h"

#include "controls/date_dialogs.h"
#include "controls/print_settings.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "reports/report_run.h"
#include "reports/select_dialogs.h"

namespace {
// Values always show two decimals. Quantities show at least two and up to four, so 1.5 prints as
// 1.50 and 1.2345 in full.
const char* const kMoney = "#,##0.00";
const char* const kQty = "#,##0.00##";

// The database whose TableRef spells the answer tables. Without a separate private database the
// main one serves as its own private place, so callers need no null test.
TDatabase& privateOf(TDatabase& db)
{
    if (TDatabase* p = db.PrivateDatabase()) return *p;
    return db;
}

// Codes A and B give "A","B" with the quotes included; a selection without codes gives an empty
// text.
QString quotedList(const TCodeSelection& s)
{
    QStringList q;
    for (const QString& c : s.Codes) q << "\"" + c + "\"";
    return q.join(",");
}

// The own firm's name and capital text.
QStringList firmHeading(TDatabase& db, const TSettings& settings)
{
    // Sized to two empty texts first, so callers can read firm[0] and firm[1] even when no
    // Firmdata row matches the firm number.
    QStringList firm(2);
    const QVariantList row =
        db.FirstRow(QStringLiteral("SELECT \"Denumire\", \"Capital_text\" FROM \"Firmdata\" WHERE \"Cod\" = ?"), {settings.FirmNo});
    for (int i = 0; i < row.size() && i < 2; ++i) firm[i] = row[i].toString();
    return firm;
}

QString period(const QDate& from, const QDate& to)
{
    return DateToStr(from) + " - " + DateToStr(to);
}

// Works on a copy, so the report's base font stays as it is. A size of 0 keeps the base size.
TQRFont boldOf(const TQRFont& f, double size = 0)
{
    TQRFont b = f;
    b.Bold = true;
    if (size > 0) b.Size = size;
    return b;
}

// A date read from an answer table (a text on SQLite) in the short date format.
void printAsDate(TQRPrintable* item, TReportDataSource* src, const QString& field)
{
    // The callback replaces the item's own text just before printing. It keeps the raw source
    // pointer, so the source must live as long as the report prints; the field name is copied. A
    // null date prints as nothing.
    item->BeforePrint = [src, field](TQRPrintable&, QString& text, bool&) {
        const QVariant v = src->Value(src->FieldIndex(field));
        text = v.isNull() ? QString() : DateToStr(v.toDate());
    };
}

// The page number box is 30 wide and starts at width - 30, so its right-aligned text ends at the
// report's edge: for 190 it spans 160 to 190.
void addPageFooter(TQuickRep& rep, double width)
{
    auto* pf = rep.AddBand(rbPageFooter, 6, "PageFooter");
    pf->AddSysData("DataOra", qrsDateTime, 0, 1, 50, 4);
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, width - 30, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;
}

// The balance's columns: code, name, price, unit, then quantity and value before the
// period, received, issued and at its end, each holding ten characters at 17 characters
// per inch ("999,999.99").
constexpr double kNumLeft = 64, kNumStep = 15.75, kNumWidth = 15.5;
// Left edge of number column i, 0 to 7. Column 2 starts at 64 + 2 * 15.75 = 95.5; column 7 starts
// at 174.25 and ends at 189.75, just inside the 190 wide rules. Widening the step or the columns
// pushes the last one past that edge.
double numLeft(int i)
{
    return kNumLeft + i * kNumStep;
}
// The order is the column order: even positions are quantities, odd ones values. The detail band
// picks the number format by that parity, and kValueFields[i] must stay equal to kNumFields[2 * i
// + 1] so that totals fall under their own column.
const char* const kNumFields[8] = {"QInit", "VInit", "RQIn", "Vin", "RQOut", "VOut", "QFin", "VFin"};
const char* const kValueFields[4] = {"VInit", "Vin", "VOut", "VFin"};

// Adds a caption, the four value sums and a rule to a footer or summary band. Quantities are not
// summed. The prefix makes the item names distinct between bands, so each call needs its own.
void addTotals(TQRBand* band, const QString& prefix, const QString& caption)
{
    auto* l = band->AddLabel("L" + prefix, caption, 15, 0.5, 48, 4.5);
    l->Font = boldOf(band->Report()->Font);
    for (int i = 0; i < 4; ++i) {
        // Q is the name given to the row source in the form's constructor; the two must agree. For
        // i = 1 the expression is SUM(Q.Vin), placed at numLeft(3) = 111.25 under the value of
        // receipts.
        auto* e = band->AddExpr(prefix + kValueFields[i], QStringLiteral("SUM(Q.%1)").arg(kValueFields[i]),
                                numLeft(2 * i + 1), 0.5, kNumWidth, 4.5, kMoney);
        e->Alignment = Qt::AlignRight;
        // Group sums start again after each printing, so the next group doesn't inherit them. The
        // summary's sums run over the whole report and are not reset.
        e->ResetAfterPrint = band->BandType != rbSummary;
    }
    band->AddShape("Linie" + prefix, qrsHorLine, 0, 0, 190, 0.3);
}
}  // namespace

// One narrowed list is enough to print all three words; a list without codes leaves nothing after
// its word. Groups A and B alone give: Grupa "A","B" Cod, then Denumire, with no codes after these
// two.
QString BalanceSelectionText(const TCodeSelection& groups, const TCodeSelection& codes, const TCodeSelection& names)
{
    if (groups.All() && codes.All() && names.All()) return {};
    return "Grupa " + quotedList(groups) + " Cod " + quotedList(codes) + " Denumire " + quotedList(names);
}

// ---------------------------------------------------------------------------------------
TBalanceForm::TBalanceForm(TDatabase& db, const TSettings& settings, TBalanceKind kind)
{
    // The kind changes the report name, the height of the detail band and whether receipt and
    // issue lines follow each row; the rest of the layout is common.
    const bool verif = kind == TBalanceKind::Verification;
    TDatabase& priv = privateOf(db);
    const QString b = priv.TableRef(TBalance::AnswerTable);
    // Field names and SQL expressions are matched by position, 19 of each, so a field must be
    // added to both lists at the same place. The left joins keep a balance row whose catalog,
    // warehouse or group record is missing; it then has null names but still counts in the totals.
    m_rows = std::make_unique<TAnswerRows>(
        db, "Q",
        QStringList{"Nr", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Agent", "Lot", "QInit",
                    "RQIn", "RQOut", "QFin", "VInit", "Vin", "VOut", "VFin", "Denumire", "Unitate_masura",
                    "Den_gestiune", "Den_grupa"},
        QStringList{"A.\"Nr\"", "A.\"Cod_gestiune\"", "A.\"Cod_grupa\"", "A.\"Cod_articol\"", "A.\"Pret_achizitie\"",
                    "A.\"Agent\"", "A.\"Lot\"", "A.\"QInit\"", "A.\"RQIn\"", "A.\"RQOut\"", "A.\"QFin\"", "A.\"VInit\"",
                    "A.\"Vin\"", "A.\"VOut\"", "A.\"VFin\"", "C.\"Denumire\"", "C.\"Unitate_masura\"",
                    "G.\"Denumire\"", "R.\"Denumire\""},
        b + " A LEFT JOIN \"Catalog\" C ON (A.\"Cod_grupa\" = C.\"Grupa\") AND (A.\"Cod_articol\" = C.\"Cod\") "
            "LEFT JOIN \"Gest\" G ON G.\"Cod\" = A.\"Cod_gestiune\" LEFT JOIN \"Grup\" R ON R.\"Cod_grupa\" = A.\"Cod_grupa\"");
    TAnswerRows* rows = m_rows.get();
    Rep.Name = verif ? "TBal2RepForm" : "TBal1RepForm";
    Rep.ReportTitle = "Balanta";
    Rep.DataSet = rows;
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;

    // Title: the firm, the period and the selection.
    const QStringList firm = firmHeading(db, settings);
    auto* title = Rep.AddBand(rbTitle, 24, "Title");
    title->AddLabel("Firma", firm[0], 0, 0, 150, 5)->Font = boldOf(Rep.Font);
    title->AddLabel("Capital", firm[1], 0, 5, 150, 4);
    auto* t = title->AddLabel("Titlu", "Balanta intrarilor si iesirilor pentru perioada", 20, 10, 110, 6);
    t->Font = boldOf(Rep.Font, 11);
    auto* per = title->AddLabel("Perioada", QString(), 131, 10, 59, 6);
    per->Font = boldOf(Rep.Font, 11);
    // Read at print time because the dates are assigned only after the constructor returns. The
    // callback holds this, so the form must not be moved or copied once built.
    per->BeforePrint = [this](TQRPrintable&, QString& text, bool&) { text = period(FromDate, ToDate); };
    auto* sel = title->AddLabel("Selectie", QString(), 0, 17, 190, 5);
    // A long list of codes wraps, and the label grows downwards instead of being cut at its 5
    // units of height.
    sel->WordWrap = true;
    sel->AutoStretch = true;
    sel->BeforePrint = [this](TQRPrintable&, QString& text, bool&) {
        text = "pentru selectia: " + (Selection.isEmpty() ? QStringLiteral("toate articolele din catalog") : Selection);
    };

    // Column headings on every page.
    auto* ch = Rep.AddBand(rbColumnHeader, 10, "ColumnHeader");
    ch->AddLabel("TCod", "Cod", 0, 5, 14, 4.5);
    ch->AddLabel("TDenumire", "Denumire", 15, 5, 24, 4.5);
    ch->AddLabel("TPret", "Pret", 40, 5, 13.5, 4.5)->Alignment = Qt::AlignRight;
    ch->AddLabel("TUM", "U.M.", 55, 5, 8, 4.5);
    const char* groupsTitles[4] = {"Initial", "Intrari", "Iesiri", "Final"};
    // Each heading spans a pair of columns, quantity then value. For i = 1, Intrari starts at 95.5
    // and is 31.5 wide, over columns 2 and 3.
    for (int i = 0; i < 4; ++i) {
        ch->AddLabel(QStringLiteral("T%1").arg(groupsTitles[i]), groupsTitles[i], numLeft(2 * i), 0, 2 * kNumStep, 4.5)
            ->Alignment = Qt::AlignHCenter;
        ch->AddLabel(QStringLiteral("TCant%1").arg(i), "Cantitate", numLeft(2 * i), 5, kNumWidth, 4.5)->Alignment =
            Qt::AlignRight;
        ch->AddLabel(QStringLiteral("TVal%1").arg(i), "Valoare", numLeft(2 * i + 1), 5, kNumWidth, 4.5)->Alignment =
            Qt::AlignRight;
    }
    ch->AddShape("LinieCap", qrsHorLine, 0, 9.6, 190, 0.3);

    // Groups: a new page per warehouse, the article group, the article (its total when it
    // has several rows).
    auto* gest = Rep.AddGroup("Q.Cod_gestiune", 7, 6);
    // Groups go from outer to inner: warehouse, article group, article. They break when the field
    // changes from one row to the next, so they rely on the rows arriving in Nr order; another
    // order would split a group and print several partial totals.
    gest->Header->ForceNewPage = true;
    gest->Header->AddLabel("LGest", "Gestiunea:", 0, 1, 22, 5)->Font = boldOf(Rep.Font, 10);
    gest->Header->AddDBText("CodGest", rows, "Cod_gestiune", 23, 1, 12, 5)->Font = boldOf(Rep.Font, 10);
    gest->Header->AddDBText("DenGest", rows, "Den_gestiune", 36, 1, 100, 5)->Font = boldOf(Rep.Font, 10);
    auto* grupa = Rep.AddGroup("Q.Cod_grupa", 5, 6);
    grupa->Header->AddDBText("CodGrupa", rows, "Cod_grupa", 0, 0, 16, 4.5)->Font = boldOf(Rep.Font);
    grupa->Header->AddDBText("DenGrupa", rows, "Den_grupa", 17, 0, 100, 4.5)->Font = boldOf(Rep.Font);
    // The header has no height since the detail rows carry the code and name themselves. Grouping
    // is by code alone, so rows of one article that differ in price, agent or lot share a total.
    auto* articol = Rep.AddGroup("Q.Cod_articol", 0, 5.5);
    addTotals(articol->Footer, "TotArt", "Total");
    // How many rows the article printed: its total only under several.
    auto* nrows = articol->Footer->AddExpr("NrRanduri", "COUNT", 0, 0, 10, 4.5);
    // The count has to start again for each article, otherwise the test below would see the rows
    // of earlier articles too.
    nrows->ResetAfterPrint = true;
    // The counter is there only for its value and is itself kept off the page.
    nrows->BeforePrint = [](TQRPrintable&, QString&, bool& print) { print = false; };
    // With one row the total would merely repeat that row, so the whole footer is skipped; from
    // two rows on it prints.
    articol->Footer->BeforePrint = [nrows](TQRBand&, bool& print) { print = nrows->Value().toInt() > 1; };
    addTotals(grupa->Footer, "TotGrupa", "TOTAL:");
    addTotals(gest->Footer, "TotGest", "TOTAL GESTIUNE:");

    // The row.
    auto* d = Rep.AddBand(rbDetail, verif ? 9 : 4.5, "Detail");
    d->AddDBText("Cod", rows, "Cod_articol", 0, 0, 14, 4.5);
    d->AddDBText("Denumire", rows, "Denumire", 15, 0, 24, 4.5);
    d->AddDBText("Pret", rows, "Pret_achizitie", 40, 0, 13.5, 4.5, kMoney)->Alignment = Qt::AlignRight;
    d->AddDBText("UM", rows, "Unitate_masura", 55, 0, 8, 4.5);
    // Places the eight figures by the parity of i: QInit (0) at 64 in the quantity format, VInit
    // (1) at 79.75 in the money format, and so on to VFin.
    for (int i = 0; i < 8; ++i)
        d->AddDBText(kNumFields[i], rows, kNumFields[i], numLeft(i), 0, kNumWidth, 4.5, i % 2 ? kMoney : kQty)
            ->Alignment = Qt::AlignRight;
    // Agent and lot go on a second text line at 4.5, which is why the detail band is 9 high for
    // this kind.
    if (verif) {
        d->AddLabel("LAgent", "Agent:", 4, 4.5, 10, 4.5);
        d->AddDBText("Agent", rows, "Agent", 14, 4.5, 10, 4.5);
        d->AddLabel("LLot", "Lot:", 25, 4.5, 7, 4.5);
        d->AddDBText("Lot", rows, "Lot", 32, 4.5, 40, 4.5);
    }

    auto* sum = Rep.AddBand(rbSummary, 6, "Summary");
    addTotals(sum, "TotGeneral", "TOTAL GENERAL:");
    addPageFooter(Rep, 190);

    // For the plain kind m_in and m_out stay null, so In() and Out() return null, and ANSW_BF,
    // which that kind does not build, is never read.
    if (!verif) return;
    // The receipt and issue lines of the period under their row.
    const QString f = priv.TableRef(TBalance::LinesTable);
    auto lines = [&](const char* mode, const QString& name) {
        return std::make_unique<TAnswerLines>(
            db, name, QStringList{"Nr", "Tip", "Numar", "Data", "Data_inregistrarii", "Cantitate"},
            QStringList{"F.\"Nr\"", "F.\"Tip\"", "F.\"Numar\"", "F.\"Data\"", "F.\"Data_inregistrarii\"",
                        QStringLiteral("F.\"%1\"").arg(QString(mode) == "IN" ? "Intrari" : "Iesiri")},
            f + " F", QString::fromUtf8(TBalance::LinesOrder), rows, "Nr", QStringLiteral(" AND F.\"Mod\" = ?"),
            QVariantList{QString::fromUtf8(mode)});
    };
    // Both sources read the same table, filtered by the bound Mod value and tied to the current
    // row through Nr. Each exposes its own quantity column, Intrari or Iesiri, under the common
    // name Cantitate, so one layout routine serves both. They are kept as members because the
    // sub-details go on using them after the constructor.
    m_in = lines("IN", "QIn");
    m_out = lines("OUT", "QOut");
    // The column argument puts the line's quantity under the matching figure of the row above: 2
    // is RQIn at 95.5, 4 is RQOut at 127.
    auto addLines = [&](TAnswerLines* src, const QString& prefix, const QString& kind, int column) {
        auto* sd = Rep.AddSubDetail(src, 4.5);
        sd->Detail->Name = prefix;
        sd->Detail->AddLabel(prefix + "Fel", kind, 4, 0, 12, 4.5);
        sd->Detail->AddLabel(prefix + "Doc", "Document", 17, 0, 14, 4.5);
        sd->Detail->AddDBText(prefix + "Tip", src, "Tip", 31, 0, 8, 4.5);
        sd->Detail->AddDBText(prefix + "Numar", src, "Numar", 39, 0, 14, 4.5, "0");
        printAsDate(sd->Detail->AddDBText(prefix + "Data", src, "Data", 54, 0, 17, 4.5), src, "Data");
        sd->Detail->AddDBText(prefix + "Cantitate", src, "Cantitate", numLeft(column), 0, kNumWidth, 4.5, kQty)
            ->Alignment = Qt::AlignRight;
    };
    // Receipts and issues are two separate sub-details, so a row lists all its receipts first and
    // then its issues, each in LinesOrder, not mixed by date.
    addLines(m_in.get(), "In", "Intrare", 2);
    addLines(m_out.get(), "Out", "Iesire", 4);
}

// ---------------------------------------------------------------------------------------
TRepFisaMagValoricFrm::TRepFisaMagValoricFrm(TDatabase& db, const TSettings& settings)
{
    TDatabase& priv = privateOf(db);
    const QString b = priv.TableRef(TBalance::AnswerTable);
    const QString f = priv.TableRef(TBalance::LinesTable);
    // "Bugetul:": the client whose code is the agent's initials, else the user with those
    // initials, else the initials themselves.
    m_rows = std::make_unique<TAnswerRows>(
        db, "Q",
        QStringList{"Nr", "Cod_gestiune", "Den_gestiune", "Cod_grupa", "Cod_articol", "Denumire", "Unitate_masura",
                    "Pret_achizitie", "Lot", "Agent", "Buget", "QInit", "VInit"},
        QStringList{"B.\"Nr\"", "B.\"Cod_gestiune\"", "G.\"Denumire\"", "B.\"Cod_grupa\"", "B.\"Cod_articol\"",
                    "C.\"Denumire\"", "C.\"Unitate_masura\"", "B.\"Pret_achizitie\"", "B.\"Lot\"", "B.\"Agent\"",
                    "CASE WHEN B.\"Agent\" = '' THEN '' ELSE COALESCE(K.\"Nume_client\", U.\"Name\", B.\"Agent\") END",
                    "B.\"QInit\"", "B.\"VInit\""},
        b + " B LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = B.\"Cod_grupa\" AND C.\"Cod\" = B.\"Cod_articol\" "
            "LEFT JOIN \"Gest\" G ON G.\"Cod\" = B.\"Cod_gestiune\" "
            "LEFT JOIN \"Client\" K ON K.\"Cod_client\" = B.\"Agent\" "
            "LEFT JOIN \"User\" U ON U.\"Init\" = B.\"Agent\"");
    TAnswerRows* rows = m_rows.get();
    // The running stock: the stock before the period and the card's lines up to this one.
    const QString order = QString::fromUtf8(TBalance::LinesOrder);
    // The window restarts for each card (Nr) and adds receipts less issues line by line. With
    // QInit 10, a receipt of 5 and then an issue of 3 the stock reads 15 and 12. COALESCE is
    // needed because a null on either side would make the whole difference null and drop that line
    // from the sum. The window uses the same order as the listing; if they differed, the stock
    // would not follow the printed lines.
    const QString stock = QStringLiteral("(B.\"QInit\" + SUM(COALESCE(F.\"Intrari\", 0) - COALESCE(F.\"Iesiri\", 0)) "
                                         "OVER (PARTITION BY F.\"Nr\" ORDER BY %1 ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW))")
                              .arg(order);
    // Names and expressions match by position, 12 of each. The table must keep the alias F, which
    // both the order text and the stock expression use, and B, joined on Nr, supplies the opening
    // stock and price. Values are worked out from that one price: a stock of 12 at 2.50 gives
    // 30.00.
    m_lines = std::make_unique<TAnswerLines>(
        db, "L",
        QStringList{"Nr", "Data_inregistrarii", "Mod", "Data", "Numar", "Tip", "Intrari", "Iesiri", "Stoc", "VIntrari",
                    "VIesiri", "VStoc"},
        QStringList{"F.\"Nr\"", "F.\"Data_inregistrarii\"", "F.\"Mod\"", "F.\"Data\"", "F.\"Numar\"", "F.\"Tip\"",
                    "F.\"Intrari\"", "F.\"Iesiri\"", stock, "F.\"Intrari\" * B.\"Pret_achizitie\"",
                    "F.\"Iesiri\" * B.\"Pret_achizitie\"", stock + " * B.\"Pret_achizitie\""},
        f + " F JOIN " + b + " B ON B.\"Nr\" = F.\"Nr\"", order, rows, "Nr");
    TAnswerLines* lines = m_lines.get();
    Rep.Name = "TRepFisaMagValoricFrm";
    Rep.ReportTitle = "Fisa de evidenta";
    Rep.DataSet = rows;
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;
    // The unit price follows the configured decimals: 2 gives #,##0.00, 0 gives #,##0 with no
    // point. The value columns of the card keep the fixed money format.
    const QString price = settings.LeiDecimals > 0 ? "#,##0." + QString(settings.LeiDecimals, '0') : QStringLiteral("#,##0");

    // The card's heading and column titles on every page of the card.
    auto* ph = Rep.AddBand(rbPageHeader, 30, "PageHeader");
    ph->AddLabel("Titlu", "Fisa de evidenta", 0, 0, 45, 7)->Font = boldOf(Rep.Font, 12);
    ph->AddLabel("LPerioada", "in perioada", 46, 1, 20, 5);
    auto* per = ph->AddLabel("Perioada", QString(), 66, 1, 60, 5);
    per->BeforePrint = [this](TQRPrintable&, QString& text, bool&) { text = period(FromDate, ToDate); };
    ph->AddLabel("LGest", "Gestiunea", 0, 8, 18, 4.5);
    ph->AddDBText("CodGest", rows, "Cod_gestiune", 19, 8, 12, 4.5)->Font = boldOf(Rep.Font);
    ph->AddDBText("DenGest", rows, "Den_gestiune", 32, 8, 80, 4.5)->Font = boldOf(Rep.Font);
    ph->AddLabel("LCod", "Cod", 0, 12.5, 18, 4.5);
    ph->AddDBText("CodGrupa", rows, "Cod_grupa", 19, 12.5, 14, 4.5)->Font = boldOf(Rep.Font);
    ph->AddDBText("CodArticol", rows, "Cod_articol", 34, 12.5, 35, 4.5)->Font = boldOf(Rep.Font);
    ph->AddLabel("LDenumire", "Denumirea", 70, 12.5, 16, 4.5);
    ph->AddDBText("Denumire", rows, "Denumire", 87, 12.5, 80, 4.5)->Font = boldOf(Rep.Font);
    ph->AddLabel("LUM", "U.M.", 168, 12.5, 8, 4.5);
    ph->AddDBText("UM", rows, "Unitate_masura", 177, 12.5, 13, 4.5)->Font = boldOf(Rep.Font);
    ph->AddLabel("LPret", "Pret unitar", 0, 17, 18, 4.5);
    ph->AddDBText("Pret", rows, "Pret_achizitie", 19, 17, 25, 4.5, price)->Font = boldOf(Rep.Font);
    ph->AddLabel("LLot", "Lot", 46, 17, 8, 4.5);
    ph->AddDBText("Lot", rows, "Lot", 55, 17, 45, 4.5)->Font = boldOf(Rep.Font);
    ph->AddLabel("LBuget", "Bugetul:", 101, 17, 14, 4.5);
    ph->AddDBText("Buget", rows, "Buget", 116, 17, 74, 4.5)->Font = boldOf(Rep.Font);
    ph->AddShape("LinieSus", qrsHorLine, 0, 22.5, 190, 0.3);
    ph->AddLabel("TData", "Data inreg.", 0, 23, 17, 4.5);
    ph->AddLabel("TDocument", "Document (data, numar, tip)", 18, 23, 38, 4.5);
    // Three headings of 38, each over two line columns of 19: they start at 56, 94 and 132, and
    // the last ends at 170, just before the signature column.
    const char* heads[3] = {"Intrari (Cant./Valoare)", "Iesiri (Cant./Valoare)", "Stoc (Cant./Valoare)"};
    for (int i = 0; i < 3; ++i)
        ph->AddLabel(QStringLiteral("T%1").arg(i), heads[i], 56 + i * 38, 23, 38, 4.5)->Alignment = Qt::AlignHCenter;
    ph->AddLabel("TSemnatura", "Semnatura", 171, 23, 19, 4.5);
    ph->AddShape("LinieCap", qrsHorLine, 0, 28, 190, 0.3);

    // A new page for every card, which opens with the stock before the period.
    auto* card = Rep.AddGroup("Q.Nr", 0);
    // The page header prints fields of the current row, so two cards on one page would leave the
    // second under the first one's heading.
    card->Header->ForceNewPage = true;
    auto* d = Rep.AddBand(rbDetail, 4.5, "Detail");
    d->AddLabel("StocInitialText", QString::fromUtf8(BalanceMsg::OpeningStock), 18, 0, 38, 4.5);
    // 132 and 151 are the positions of the Stoc and VStoc columns below (56 + 4 * 19 and 56 + 5 *
    // 19), so the opening stock stands at the head of the running stock. Moving one means moving
    // the other.
    d->AddDBText("StocInitial", rows, "QInit", 132, 0, 18.5, 4.5, kQty)->Alignment = Qt::AlignRight;
    d->AddDBText("VStocInitial", rows, "VInit", 151, 0, 18.5, 4.5, kMoney)->Alignment = Qt::AlignRight;

    auto* sd = Rep.AddSubDetail(lines, 4.5);
    sd->Detail->Name = "Linie";
    printAsDate(sd->Detail->AddDBText("DataInreg", lines, "Data_inregistrarii", 0, 0, 17, 4.5), lines,
                "Data_inregistrarii");
    auto* doc = sd->Detail->AddDBText("Document", lines, "Tip", 18, 0, 38, 4.5);
    // The item is bound to Tip, so text arrives holding the document type, and the callback puts
    // the date and number before it. A null part becomes an empty text but keeps its comma: no
    // date, number 12 and type X print as ", 12, X".
    doc->BeforePrint = [lines](TQRPrintable&, QString& text, bool&) {
        const QVariant date = lines->Value(lines->FieldIndex("Data"));
        const QVariant number = lines->Value(lines->FieldIndex("Numar"));
        text = QStringList{date.isNull() ? QString() : DateToStr(date.toDate()),
                           number.isNull() ? QString() : FormatFloat("0", number.toDouble()), text}
                   .join(", ");
    };
    const char* fields[6] = {"Intrari", "VIntrari", "Iesiri", "VIesiri", "Stoc", "VStoc"};
    // Quantity and value alternate as in the balance: Intrari at 56, VIntrari at 75, up to VStoc
    // at 151. Even positions take the quantity format, odd ones the money format.
    for (int i = 0; i < 6; ++i)
        sd->Detail->AddDBText(fields[i], lines, fields[i], 56 + i * 19, 0, 18.5, 4.5, i % 2 ? kMoney : kQty)->Alignment =
            Qt::AlignRight;
    addPageFooter(Rep, 190);
}

// ---------------------------------------------------------------------------------------
// Run procedures

bool BalanceQuery(TReportRun& run, TBalanceKind kind, QDateTime& fromDate, QDateTime& toDate,
                  TCodeSelection& warehouses, const TCodeSelection& groups, const TCodeSelection& codes)
{
    // A cancel in either dialog returns before any table is touched.
    if (!run.Ask(SelectWarehouses(run.Owner(), warehouses))) return false;
    // The interval dialog works on local copies, so cancelling it leaves the caller's dates
    // unchanged. Only an accepted period is written back, at midnight, and the caller then prints
    // its dates from there.
    QDate from = fromDate.date(), to = toDate.date();
    if (!run.Ask(AskInterval(run.Owner(), from, to))) return false;
    fromDate = QDateTime(from, QTime(0, 0));
    toDate = QDateTime(to, QTime(0, 0));
    run.BeginProcessing();
    // Both tables are handed to the run before Build, so they are already in its care if Build
    // stops halfway. This is done for either kind, though only the verification kind fills the
    // lines table.
    run.OwnAnswerTable(TBalance::LinesTable);
    run.OwnAnswerTable(TBalance::AnswerTable);
    TBalance balance(run.Db(), CurrentSettings);
    balance.OnStatus = [&run](const QString& t) { run.Status(t); };
    // The braces fill TBalanceRequest by position: first day, last day, warehouses, groups, codes.
    // Reordering that struct's fields would swap the selections without a compile error, as three
    // of them have the same type.
    balance.Build(kind, {from, to, warehouses, groups, codes});
    run.EndProcessing();
    return true;
}

namespace {
// The sequence common to the three reports. Form and kind must fit together: the verification form
// and the card read ANSW_BF, so they need the Verification kind. The card flag only sets default
// print parameters.
template <class Form>
bool runBalance(QWidget* owner, TBalanceKind kind, bool card, TCodeSelection& warehouses, TCodeSelection& groups,
                TCodeSelection& codes, TCodeSelection& names, QDateTime& fromDate, QDateTime& toDate)
{
    TDatabase& db = Session().Database("TSTOCK");
    TReportRun run(owner, db);
    if (card) run.DefaultPrintParameters("Arial", 8, false);
    const bool printed = run.Guarded([&] {
        // Each step that is cancelled ends the run with false. The article choice comes first
        // because its groups and codes limit the query; the names list is used here only for the
        // printed selection text.
        if (!run.Ask(SelectArticles(owner, groups, codes, names))) return false;
        if (!BalanceQuery(run, kind, fromDate, toDate, warehouses, groups, codes)) return false;
        // Asked only after the tables are built, so a cancel here discards finished work; the run
        // still drops the tables.
        if (!run.Ask(ExecutePrintDialog(owner))) return false;
        if (owner) owner->repaint();
        // Created after BalanceQuery because its sources read the tables built there. It is local
        // to this block, and Print is called while it still exists, as the report's callbacks
        // point into it.
        Form form(db, CurrentSettings);
        form.FromDate = fromDate.date();
        form.ToDate = toDate.date();
        // The card form has no Selection member, so the test must be made at compile time; an
        // ordinary if would not compile for it.
        if constexpr (std::is_base_of_v<TBalanceForm, Form>) form.Selection = BalanceSelectionText(groups, codes, names);
        return run.Print(form.Rep);
    });
    // Reached after a cancel as well, so the status line doesn't keep the text of an earlier
    // phase.
    run.Status(QString::fromUtf8(BalanceMsg::Done));
    return printed;
}
}  // namespace

// The plain kind is enough here, since this form reads only ANSW_B.
bool RunBalanceReport(QWidget* owner, TCodeSelection& warehouses, TCodeSelection& groups, TCodeSelection& codes,
                      TCodeSelection& names, QDateTime& fromDate, QDateTime& toDate)
{
    return runBalance<TBal1RepForm>(owner, TBalanceKind::Plain, false, warehouses, groups, codes, names, fromDate,
                                    toDate);
}

bool RunVerifBalanceReport(QWidget* owner, TCodeSelection& warehouses, TCodeSelection& groups, TCodeSelection& codes,
                           TCodeSelection& names, QDateTime& fromDate, QDateTime& toDate)
{
    return runBalance<TBal2RepForm>(owner, TBalanceKind::Verification, false, warehouses, groups, codes, names,
                                    fromDate, toDate);
}

// Uses the Verification kind although it prints no balance: a card needs rows split by agent and
// lot, and the lines of the period from ANSW_BF.
bool RunWarehouseCardReport(QWidget* owner, TCodeSelection& warehouses, TCodeSelection& groups, TCodeSelection& codes,
                            TCodeSelection& names, QDateTime& fromDate, QDateTime& toDate)
{
    return runBalance<TRepFisaMagValoricFrm>(owner, TBalanceKind::Verification, true, warehouses, groups, codes, names,
                                             fromDate, toDate);
}
