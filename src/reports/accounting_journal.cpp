/*
 * Turns the receipts and issues of a period into account postings and prints them per warehouse
 * and operation. The item lines are first condensed into two working tables, from which simple
 * grouped inserts derive the debit and credit rows. Lines whose supplier or client is not found
 * also go to a list of their own. The report form reads these finished tables and prints postings
 * and list as two sections of one row set, so the build must have run before the form is
 * constructed. The run procedures keep that order: ask for the interval, build, ask for the
 * printer, print.
 */
#include "reports/accounting_journal.h"

#include "controls/date_dialogs.h"
#include "controls/print_settings.h"
#include "documents/sql_values.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "reports/report_run.h"

namespace {
const char* const kSumMask = "#,##0.00";

// Wraps a column so that null counts as 0. Without it a null quantity or price would make the
// whole product null, and the sum would skip the line.
QString blank0(const char* column)
{
    return QStringLiteral("COALESCE(%1, 0)").arg(QString::fromUtf8(column));
}
}  // namespace

TAccountingEntries::TAccountingEntries(TDatabase& db, const TSettings& settings) : m_db(MainPlace(db)), m_settings(settings)
{
}

// The working tables are created in the answer place but filled by statements that run on the main
// database, so those statements need the reference returned here and not the bare name.
QString TAccountingEntries::TableRef(const char* table) const
{
    return AnswerPlace(m_db).TableRef(QString::fromUtf8(table));
}

// The one list of working tables, used both for dropping old ones and for registering them with
// the report run. A new working table belongs here too.
QStringList TAccountingEntries::AnswerTables()
{
    return {AnswerTable, NoPartnerTable, ReceiptSums, IssueSums};
}

// Progress messages are optional; without a handler they are dropped.
void TAccountingEntries::status(const char* text)
{
    if (OnStatus) OnStatus(QString::fromUtf8(text));
}

// Rebuilds everything for the period, with both end dates included. The order matters: the two sum
// tables feed all the postings, and the removal of tiny amounts must follow the last posting.
void TAccountingEntries::Build(const QDate& from, const QDate& to)
{
    TDatabase& priv = AnswerPlace(m_db);
    // Clears the tables of an earlier run, so that the creation below starts fresh and no old rows
    // mix with the new ones.
    for (const QString& t : AnswerTables()) priv.DropTable(t);

    TTransaction tr(m_db);
    priv.CreateTable(ReceiptSums,
                     ParseFieldDefs("Cod_gestiune A4, Cont_marfa A20, Cont_TVA_Intrari A20, Cont_creditor A20, Contor N, "
                                    "Valachiz N, TVA N"),
                     {});
    priv.CreateTable(IssueSums,
                     ParseFieldDefs("Cod_gestiune A4, Cont_client A20, Cont_marfa A20, Cont_cheltuieli A20, "
                                    "Cont_TVA_Iesiri A20, Cont_accize A20, Cont_adaos A20, Cont_venituri A20, Contor N, "
                                    "Valvanz N, Valachiz N, Adaos N, TVA N, Acciza N"),
                     {});
    priv.CreateTable(AnswerTable,
                     ParseFieldDefs("Cod_gestiune A4, Grup A22, Cont_debitor A20, Cont_creditor A20, Valoare N"), {});
    priv.CreateTable(NoPartnerTable, ParseFieldDefs("Sursa A1, Contor N, Cod_gestiune A4, Valoare N, TVA N"), {});

    const QString ci1 = TableRef(ReceiptSums), co1 = TableRef(IssueSums), answ = TableRef(AnswerTable),
                  cnp = TableRef(NoPartnerTable);

    // Receipt lines summed once by warehouse and accounts; a line without supplier keeps
    // its document apart (for the list of lines without partner).
    status(AccountingMsg::Receipts);
    // The CASE has no ELSE, so "Contor" is null for lines whose supplier is known. Grouping treats
    // nulls as equal: two such receipts of 100 and 50 with the same warehouse and accounts become
    // one row of 150. A line without supplier carries its document id and so keeps a row per
    // document. Missing accounts become empty strings, and the lines still count.
    m_db.ExecRaw(QStringLiteral(
                     "INSERT INTO %1 (\"Cod_gestiune\", \"Cont_marfa\", \"Cont_TVA_Intrari\", \"Cont_creditor\", \"Contor\", "
                     "\"Valachiz\", \"TVA\") "
                     "SELECT g, m, t, c, k, SUM(v), SUM(x) FROM ("
                     "SELECT COALESCE(I.\"Cod_gestiune\", '') AS g, COALESCE(I.\"Cont_marfa\", '') AS m, "
                     "COALESCE(I.\"Cont_TVA_Intrari\", '') AS t, COALESCE(F.\"Cont_creditor\", '') AS c, "
                     "CASE WHEN F.\"Cod_furnizor\" IS NULL THEN D.\"Contor\" END AS k, "
                     "%2 * %3 AS v, %4 AS x "
                     "FROM \"Doc_in\" D JOIN \"Item_in\" I ON I.\"Contor\" = D.\"Contor\" "
                     "LEFT JOIN \"Furn\" F ON F.\"Cod_furnizor\" = D.\"Furnizor\" "
                     "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ?) S "
                     "GROUP BY g, m, t, c, k")
                     .arg(ci1, blank0("I.\"Cantitate\""), blank0("I.\"Pret_achizitie_lei\""), blank0("I.\"TVA\"")),
                 {from, to});

    // Adds one posting per warehouse and pair of accounts. The debit, credit and value arguments
    // are quoted column names placed into the statement, not values, and must exist in the source
    // table. Only the name of the operation is bound as a parameter.
    auto post = [&](const char* group, const QString& debit, const QString& credit, const QString& value,
                    const QString& source) {
        m_db.ExecRaw(QStringLiteral("INSERT INTO %1 (\"Cod_gestiune\", \"Grup\", \"Cont_debitor\", \"Cont_creditor\", \"Valoare\") "
                                    "SELECT \"Cod_gestiune\", ?, %2, %3, SUM(%4) FROM %5 GROUP BY \"Cod_gestiune\", %2, %3")
                         .arg(answ, debit, credit, value, source),
                     {QString::fromUtf8(group)});
    };
    status(AccountingMsg::Supply);
    // A receipt with goods of 100 and VAT of 19 gives two rows, both crediting the supplier's
    // account: 100 against the goods account and 19 against the input VAT account.
    post(AccountingGroup::Supply, "\"Cont_marfa\"", "\"Cont_creditor\"", "\"Valachiz\"", ci1);
    post(AccountingGroup::Supply, "\"Cont_TVA_Intrari\"", "\"Cont_creditor\"", "\"TVA\"", ci1);

    status(AccountingMsg::Issues);
    const QString q = blank0("I.\"Cantitate\""), sale = blank0("I.\"Pret_vinzare\""), buy = blank0("I.\"Pret_achizitie\"");
    // Same scheme as for the receipts, with the client as partner and more accounts to group by.
    // Quantity 2 sold at 15 and bought at 10 gives "Valvanz" 30, "Valachiz" 20 and "Adaos" 10. The
    // mark-up is negative when goods are sold below their purchase price.
    m_db.ExecRaw(QStringLiteral(
                     "INSERT INTO %1 (\"Cod_gestiune\", \"Cont_client\", \"Cont_marfa\", \"Cont_cheltuieli\", \"Cont_TVA_Iesiri\", "
                     "\"Cont_accize\", \"Cont_adaos\", \"Cont_venituri\", \"Contor\", \"Valvanz\", \"Valachiz\", \"Adaos\", "
                     "\"TVA\", \"Acciza\") "
                     "SELECT g, cl, m, ch, t, ac, ad, ve, k, SUM(vv), SUM(va), SUM(vv - va), SUM(x), SUM(e) FROM ("
                     "SELECT COALESCE(I.\"Cod_gestiune\", '') AS g, COALESCE(C.\"Cont\", '') AS cl, "
                     "COALESCE(I.\"Cont_marfa\", '') AS m, COALESCE(I.\"Cont_cheltuieli\", '') AS ch, "
                     "COALESCE(I.\"Cont_TVA_Iesiri\", '') AS t, COALESCE(I.\"Cont_accize\", '') AS ac, "
                     "COALESCE(I.\"Cont_adaos\", '') AS ad, COALESCE(I.\"Cont_venituri\", '') AS ve, "
                     "CASE WHEN C.\"Cod_client\" IS NULL THEN D.\"Contor\" END AS k, "
                     "%2 * %3 AS vv, %2 * %4 AS va, %5 AS x, %6 AS e "
                     "FROM \"Doc_out\" D JOIN \"Item_out\" I ON I.\"Contor\" = D.\"Contor\" "
                     "LEFT JOIN \"Client\" C ON C.\"Cod_client\" = D.\"Client\" "
                     "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ?) S "
                     "GROUP BY g, cl, m, ch, t, ac, ad, ve, k")
                     .arg(co1, q, sale, buy, blank0("I.\"TVA\""), blank0("I.\"Acciza\"")),
                 {from, to});
    status(AccountingMsg::Sales);
    // The client's account is debited twice, with the sale value against revenue and with the VAT
    // against the output VAT account.
    post(AccountingGroup::Sales, "\"Cont_client\"", "\"Cont_venituri\"", "\"Valvanz\"", co1);
    post(AccountingGroup::Sales, "\"Cont_client\"", "\"Cont_TVA_Iesiri\"", "\"TVA\"", co1);
    status(AccountingMsg::Load);
    // Raises the goods account by the mark-up, so that the goods stand at their sale value before
    // they are discharged.
    post(AccountingGroup::Load, "\"Cont_marfa\"", "\"Cont_adaos\"", "\"Adaos\"", co1);
    status(AccountingMsg::Discharge);
    // The discharge credits the goods account in two parts, purchase value to expenses and mark-up
    // back to its own account. In the example of 30, 20 and 10, the goods account receives 10
    // above and gives up 20 + 10 here, so its net change is the purchase value of 20.
    post(AccountingGroup::Discharge, "\"Cont_cheltuieli\"", "\"Cont_marfa\"", "\"Valachiz\"", co1);
    post(AccountingGroup::Discharge, "\"Cont_adaos\"", "\"Cont_marfa\"", "\"Adaos\"", co1);
    status(AccountingMsg::Excise);
    // Written out instead of calling post(), because the debit side is a constant account bound as
    // a value, while post() expects a column name. The first parameter is the operation and the
    // second the account.
    m_db.ExecRaw(QStringLiteral("INSERT INTO %1 (\"Cod_gestiune\", \"Grup\", \"Cont_debitor\", \"Cont_creditor\", \"Valoare\") "
                                "SELECT \"Cod_gestiune\", ?, ?, \"Cont_accize\", SUM(\"Acciza\") FROM %2 "
                                "GROUP BY \"Cod_gestiune\", \"Cont_accize\"")
                     .arg(answ, co1),
                 {QString::fromUtf8(AccountingGroup::Excise), QString::fromUtf8(kExciseExpenseAccount)});
    // Removes postings that are zero or only rounding remainders, such as the VAT row of sales
    // without VAT. The absolute value is compared, so real negative amounts stay.
    m_db.ExecRaw(QStringLiteral("DELETE FROM %1 WHERE ABS(\"Valoare\") < ?").arg(answ), {m_settings.MoneyEpsilon});

    // The lines without partner, per document and warehouse.
    m_db.ExecRaw(QStringLiteral("INSERT INTO %1 (\"Sursa\", \"Contor\", \"Cod_gestiune\", \"Valoare\", \"TVA\") "
                                "SELECT 'I', \"Contor\", \"Cod_gestiune\", SUM(\"Valachiz\"), SUM(\"TVA\") FROM %2 "
                                "WHERE \"Contor\" IS NOT NULL GROUP BY \"Contor\", \"Cod_gestiune\" "
                                "UNION ALL "
                                "SELECT 'O', \"Contor\", \"Cod_gestiune\", SUM(\"Valvanz\"), SUM(\"TVA\") FROM %3 "
                                "WHERE \"Contor\" IS NOT NULL GROUP BY \"Contor\", \"Cod_gestiune\"")
                     .arg(cnp, ci1, co1));
    // The postings and the partner list are committed together, before the report queries them.
    tr.Commit();
    status(AccountingMsg::Listing);
}

// ---------------------------------------------------------------------------------------
// Report form

TRepCont::TRepCont(TDatabase& db, const TSettings& settings, const QDate& from, const QDate& to) : m_rows(db)
{
    // The constructor only reads the working tables and lays out the bands; it builds no postings.
    // The two dates serve the title alone, so they must be those the tables were built for.
    Rep.Name = "TRepCont";
    Rep.ReportTitle = "Centralizator pe conturi";
    Rep.DataSet = &m_rows;
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;
    // Used here only to obtain the table references for the query; Build is not called on it.
    TAccountingEntries entries(db, settings);
    // The postings (section 1), then the lines without partner (section 2).
    const QString sql =
        QStringLiteral(
            "SELECT 1 AS s, A.\"Cod_gestiune\", COALESCE(G.\"Denumire\", A.\"Cod_gestiune\"), A.\"Grup\", "
            "A.\"Cont_debitor\", A.\"Cont_creditor\", A.\"Valoare\", "
            "CAST(NULL AS VARCHAR(3)), CAST(NULL AS DOUBLE PRECISION), CAST(NULL AS DATE), CAST(NULL AS VARCHAR(30)), "
            "CAST(NULL AS DOUBLE PRECISION), CAST(NULL AS DOUBLE PRECISION), CAST(NULL AS DOUBLE PRECISION) "
            "FROM %1 A LEFT JOIN \"Gest\" G ON G.\"Cod\" = A.\"Cod_gestiune\" "
            "UNION ALL "
            "SELECT 2, L.\"Cod_gestiune\", COALESCE(G.\"Denumire\", L.\"Cod_gestiune\"), '', NULL, NULL, NULL, "
            "COALESCE(HI.\"Tip\", HO.\"Tip\"), COALESCE(HI.\"Numar\", HO.\"Numar\"), COALESCE(HI.\"Data\", HO.\"Data\"), "
            "COALESCE(HI.\"Furnizor\", HO.\"Client\"), L.\"Valoare\", L.\"TVA\", L.\"Contor\" "
            "FROM %2 L LEFT JOIN \"Gest\" G ON G.\"Cod\" = L.\"Cod_gestiune\" "
            "LEFT JOIN \"Doc_in\" HI ON L.\"Sursa\" = 'I' AND HI.\"Contor\" = L.\"Contor\" "
            "LEFT JOIN \"Doc_out\" HO ON L.\"Sursa\" = 'O' AND HO.\"Contor\" = L.\"Contor\" "
            "ORDER BY 1, 2, 4, 5, 6, 14")
            .arg(entries.TableRef(TAccountingEntries::AnswerTable), entries.TableRef(TAccountingEntries::NoPartnerTable));
    // The names are matched to the query's columns by position, 14 of each. Sorting by section,
    // warehouse and operation is what the nested groups rely on: in another order the headers and
    // totals would repeat. Column 14 is the document id, which orders the lines without partner.
    // "Sursa" limits each such line to its own header table, so an equal id in the other one does
    // not match.
    m_rows.SetQuery(sql, {},
                    {"Sectiune", "Cod_gestiune", "Gestiune", "Grup", "Cont_debitor", "Cont_creditor", "Valoare", "Tip",
                     "Numar", "Data", "Partener", "Val_linie", "TVA", "Contor"});
    // Builds the text of the document column from type, number and date, at positions 7 to 9;
    // postings get an empty value. Type "FC" and number 15 give "FC 15/" followed by the date. A
    // null number stays blank instead of showing as 0, and trimming removes the leading space left
    // by an empty type.
    m_rows.AddComputed("Document", [](const QVariantList& r) {
        if (r[0].toInt() != 2) return QVariant();
        QString t = DocSql::str(r[7]).trimmed();
        const QString n = r[8].isNull() ? QString() : FloatToStr(r[8].toDouble());
        return QVariant(QStringLiteral("%1 %2/%3").arg(t, n, DateToStr(DocSql::toDate(r[9]))).trimmed());
    });

    // Reads the section of the current row each time it is called, which is what lets the handlers
    // below decide while printing. It captures this, so the handlers depend on the form staying
    // alive through the print.
    auto section = [this] { return Rep.FieldValue("Q.Sectiune").toInt(); };
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    TQRFont big = bold;
    big.Size = 11;

    auto* title = Rep.AddBand(rbTitle, 12, "Title");
    auto* t = title->AddLabel("Titlu",
                              QStringLiteral("Centralizator pe conturi din %1 pîna în %2").arg(DateToStr(from), DateToStr(to)),
                              0, 2, 190, 6);
    t->Font = big;
    t->Alignment = Qt::AlignHCenter;

    auto* pf = Rep.AddBand(rbPageFooter, 6, "PageFooter");
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, 160, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;

    // The outermost group. Its header holds the caption and column titles of the partner list, so
    // it is suppressed for the postings.
    auto* sect = Rep.AddGroup("Q.Sectiune", 12, 0);
    sect->Header->AddLabel("LFaraPartener", QString::fromUtf8(AccountingMsg::NoPartner), 0, 1, 100, 5)->Font = big;
    sect->Header->AddLabel("TDocument", "Document", 0, 6.5, 40, 5)->Font = bold;
    sect->Header->AddLabel("TPartener", "Partener", 41, 6.5, 60, 5)->Font = bold;
    sect->Header->AddLabel("TValLinie", "Valoare", 118, 6.5, 35, 5)->Font = bold;
    sect->Header->AddLabel("TTVA", "TVA", 155, 6.5, 35, 5)->Font = bold;
    sect->Header->FindItem("TValLinie")->Alignment = Qt::AlignRight;
    sect->Header->FindItem("TTVA")->Alignment = Qt::AlignRight;
    sect->Header->BeforePrint = [section](TQRBand&, bool& print) { print = section() == 2; };

    // The warehouse header prints in both sections, which is why it has no handler of its own.
    // Only its four column titles are limited to the postings.
    auto* gest = Rep.AddGroup("Q.Cod_gestiune", 14, 0);
    gest->Header->AddLabel("LGestiune", "Gestiunea:", 0, 1, 20, 5)->Font = bold;
    gest->Header->AddDBText("Gestiune", &m_rows, "Gestiune", 21, 1, 100, 5)->Font = bold;
    const char* titles[] = {"Operatiunea", "Cont debitor", "Cont creditor", "Suma"};
    // Matches the positions of the detail items, with one unit free between columns: 0 + 59, then
    // 60.
    const double lefts[] = {0, 60, 100, 140}, widths[] = {59, 39, 39, 50};
    for (int i = 0; i < 4; ++i) {
        auto* l = gest->Header->AddLabel(QStringLiteral("T%1").arg(i), titles[i], lefts[i], 7.5, widths[i], 5);
        l->Font = bold;
        if (i == 3) l->Alignment = Qt::AlignRight;
        l->BeforePrint = [section](TQRPrintable&, QString&, bool& print) { print = section() == 1; };
    }

    // In the second section the operation is an empty text, so this group still exists there; the
    // handlers on header and footer keep it from printing.
    auto* op = Rep.AddGroup("Q.Grup", 5, 7);
    op->Header->AddDBText("Operatiunea", &m_rows, "Grup", 0, 0, 59, 5);
    op->Header->BeforePrint = [section](TQRBand&, bool& print) { print = section() == 1; };
    op->Footer->AddLabel("LTotal", "Total:", 100, 1, 39, 5)->Font = bold;
    auto* tot = op->Footer->AddExpr("Total", "SUM(Q.Valoare)", 140, 1, 50, 5, kSumMask);
    tot->Alignment = Qt::AlignRight;
    // Starts the sum again after each operation. Supply rows of 100 and 19 print a total of 119,
    // and the next operation begins at zero.
    tot->ResetAfterPrint = true;
    tot->Font = bold;
    op->Footer->AddShape("LinieTotal", qrsHorLine, 100, 0.5, 90, 0.5);
    op->Footer->BeforePrint = [section](TQRBand&, bool& print) { print = section() == 1; };

    // One band serves both layouts. The items of the two sections overlap, for example the partner
    // at 41 to 101 and the debit account at 60 to 99, so each item must be tied to its section.
    auto* d = Rep.AddBand(rbDetail, 5, "Detail");
    // Makes a print handler that lets an item through in section s alone. The number is captured
    // by value, because the handler runs long after this constructor has returned.
    auto only = [section](int s) {
        return [section, s](TQRPrintable&, QString&, bool& print) { print = section() == s; };
    };
    d->AddDBText("ContDebitor", &m_rows, "Cont_debitor", 60, 0, 39, 5)->BeforePrint = only(1);
    d->AddDBText("ContCreditor", &m_rows, "Cont_creditor", 100, 0, 39, 5)->BeforePrint = only(1);
    auto* suma = d->AddDBText("Suma", &m_rows, "Valoare", 140, 0, 50, 5, kSumMask);
    suma->Alignment = Qt::AlignRight;
    suma->BeforePrint = only(1);
    d->AddDBText("Document", &m_rows, "Document", 0, 0, 40, 5)->BeforePrint = only(2);
    d->AddDBText("Partener", &m_rows, "Partener", 41, 0, 60, 5)->BeforePrint = only(2);
    auto* vl = d->AddDBText("ValLinie", &m_rows, "Val_linie", 118, 0, 35, 5, kSumMask);
    vl->Alignment = Qt::AlignRight;
    vl->BeforePrint = only(2);
    auto* tva = d->AddDBText("TVALinie", &m_rows, "TVA", 155, 0, 35, 5, kSumMask);
    tva->Alignment = Qt::AlignRight;
    tva->BeforePrint = only(2);
}

// ---------------------------------------------------------------------------------------
// Run procedures

bool BuildAccountingEntries(TReportRun& run, QDateTime& fromDate, QDateTime& toDate)
{
    // Works on copies, so a cancelled dialog leaves the caller's dates as they were.
    QDate from = fromDate.date(), to = toDate.date();
    if (!run.Ask(AskInterval(run.Owner(), from, to))) return false;
    // Hands the chosen interval back at midnight; the report takes its title dates from these
    // values.
    fromDate = QDateTime(from, QTime(0, 0));
    toDate = QDateTime(to, QTime(0, 0));
    run.BeginProcessing();
    // The tables are registered with the run before Build creates them, using the same list that
    // Build drops.
    for (const QString& t : TAccountingEntries::AnswerTables()) run.OwnAnswerTable(t);
    TAccountingEntries entries(run.Db(), CurrentSettings);
    // Holds a reference to the run, which is fine because entries is local and ends before it.
    entries.OnStatus = [&run](const QString& t) { run.Status(t); };
    entries.Build(from, to);
    run.EndProcessing();
    return true;
}

bool RunAccountingJournalReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate)
{
    TReportRun run(owner, Session().Database("TSTOCK"));
    return run.Guarded([&] {
        if (!BuildAccountingEntries(run, fromDate, toDate)) return false;
        // Asked after the build, so cancelling here skips only the printing; the working tables
        // have already been filled.
        if (!run.Ask(ExecutePrintDialog(owner))) return false;
        run.Status(QString::fromUtf8(ReportMsg::Printing));
        // Must follow the build, since its query names the working tables. The dates are read now
        // because the interval dialog may have changed them.
        TRepCont form(run.Db(), CurrentSettings, fromDate.date(), toDate.date());
        // The outcome is kept so that the final status can be shown first and the result of the
        // printing still be returned.
        const bool printed = run.Print(form.Rep);
        run.Status(QString::fromUtf8(ReportMsg::Done));
        return printed;
    });
}
