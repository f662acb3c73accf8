/*
 * Prints three registers for a period: collections from clients, payments to suppliers, and
 * supplier payments in foreign currency. Each form builds its statement in its constructor, hands
 * it to the shared row source, adds computed columns such as the document text, and lays out bands
 * grouped by payment day and, where there are totals, by document type. The groups depend on the
 * ORDER BY starting with those same columns. The run procedures ask for the interval and the print
 * settings, then build the form and print it through one shared template.
 */
#include "reports/payment_registers.h"

#include "controls/date_dialogs.h"
#include "controls/print_settings.h"
#include "controls/wait_cursor.h"
#include "documents/sql_values.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "reports/report_run.h"

namespace {
const char* const kSumMask = "#,##0.00";

QString numberText(const QVariant& v)
{
    return v.isNull() ? QString() : FloatToStr(v.toDouble());
}

// "<type> [<series>] <number>/<date>"
QString documentText(const QVariant& tip, const QVariant& serie, const QVariant& numar, const QVariant& data)
{
    // Blank parts are left out, so they leave no double spaces: type FCT without a series and
    // number 15 gives "FCT 15/" and the date. The number and date part is added even when the
    // number is null.
    QStringList parts;
    if (!DocSql::str(tip).trimmed().isEmpty()) parts << DocSql::str(tip).trimmed();
    if (!DocSql::str(serie).trimmed().isEmpty()) parts << DocSql::str(serie).trimmed();
    parts << numberText(numar) + "/" + DateToStr(DocSql::toDate(data));
    return parts.join(' ');
}

// An unreadable date becomes a null value, so an invalid date is not passed on to the report.
QVariant asDate(const QVariant& v)
{
    const QDate d = DocSql::toDate(v);
    return d.isValid() ? QVariant(d) : QVariant();
}

// A blank partner code is NULL in a document header and the empty text in a payment key.
QString samePartner(const char* docField, const char* payField)
{
    // In SQL, NULL = '' is not true, so without the COALESCE on both sides a payment with a blank
    // partner would fall out of the join and be missing from the register. The names go into the
    // statement as they are and must be column names.
    return QStringLiteral("COALESCE(D.\"%1\", '') = COALESCE(P.\"%2\", '')").arg(docField, payField);
}
}  // namespace

// ---------------------------------------------------------------------------------------
TPaymentRegisterForm::TPaymentRegisterForm(TDatabase& db, const TSettings& settings, const QDate& from, const QDate& to)
    : m_db(db), m_settings(settings), m_from(from), m_to(to), m_rows(db)
{
    // The report reads from a member of this object, so the form must not move while its report is
    // in use. The font is set here first because the derived constructors copy it to make their
    // bold ones.
    Rep.DataSet = &m_rows;
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;
}

// Title band of the two supplier registers; the collections register builds its own, with the
// firm's data above the title.
void TPaymentRegisterForm::addPeriodTitle(const QString& title)
{
    auto* t = Rep.AddBand(rbTitle, 10, "Title");
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    bold.Size = 11;
    auto* l = t->AddLabel("Titlu", QStringLiteral("%1 %2 pîna în %3").arg(title, DateToStr(m_from), DateToStr(m_to)), 0,
                          2, 190, 6);
    l->Font = bold;
    l->Alignment = Qt::AlignHCenter;
}

TQRExpr* TPaymentRegisterForm::addSum(TQRBand* band, const QString& name, double left, double width)
{
    auto* e = band->AddExpr(name, "SUM(Q.Suma)", left, 0, width, 5, kSumMask);
    e->Alignment = Qt::AlignRight;
    // A group total starts again from zero after it prints, whereas a total in a summary band runs
    // over the whole report.
    e->ResetAfterPrint = band->BandType != rbSummary;
    return e;
}

// With `currency` set, the strip from 88 to 98 goes to the currency and the comment starts at 99,
// 91 wide. Without it the comment starts at 88 and is 102 wide. `m_rows` must then offer a
// "Valuta" field only in the first case.
void TPaymentRegisterForm::addSupplierColumns(bool currency)
{
    // Document, amount (with its currency), comment.
    const double explLeft = currency ? 99 : 88;
    auto* ch = Rep.AddBand(rbColumnHeader, 6, "ColumnHeader");
    ch->AddLabel("TDocument", "Document", 0, 0, 60, 5);
    ch->AddLabel("TSuma", "Suma", 61, 0, 25, 5)->Alignment = Qt::AlignRight;
    ch->AddLabel("TExplicatie", "Explicatie", explLeft, 0, 190 - explLeft, 5);
    ch->AddShape("LinieCap", qrsHorLine, 0, 5.5, 190, 0.5);
    auto* d = Rep.AddBand(rbDetail, 5, "Detail");
    d->AddDBText("Document", &m_rows, "Document", 0, 0, 60, 5);
    d->AddDBText("Suma", &m_rows, "Suma", 61, 0, 25, 5, kSumMask)->Alignment = Qt::AlignRight;
    if (currency) d->AddDBText("Valuta", &m_rows, "Valuta", 88, 0, 10, 5);
    d->AddDBText("Explicatie", &m_rows, "Comentariu", explLeft, 0, 190 - explLeft, 5);
}

// ---------------------------------------------------------------------------------------
// Collections register

QString TCashRepForm::fromWhere(QVariantList& params) const
{
    // Appends the two bounds in the order of the placeholders, both days included. The list and
    // the totals share this text, so they cover the same payments. A payment without its document
    // in "Doc_out" is in neither, while a missing series or client still leaves the payment in.
    params << m_from << m_to;
    return QStringLiteral("FROM \"Clnpay\" P JOIN \"Doc_out\" D ON D.\"Contor\" = P.\"Contor_document\" AND %1 "
                          "LEFT JOIN \"Cfser\" C ON C.\"Contor\" = P.\"Contor_document\" "
                          "LEFT JOIN \"Client\" CL ON CL.\"Cod_client\" = P.\"Cod_client\" "
                          "WHERE P.\"Data_platii\" >= ? AND P.\"Data_platii\" <= ?")
        .arg(samePartner("Client", "Cod_client"));
}

TCashTotals TCashRepForm::Totals() const
{
    // `fromWhere` fills `params` while the statement is being composed, so the query can run only
    // after that. The CASE has no ELSE: payments of other types give NULL, which SUM skips, and
    // COALESCE turns a sum over nothing into 0. The general total takes in every type, so it can
    // exceed the other three together.
    QVariantList params;
    const QString sql = QStringLiteral("SELECT COALESCE(SUM(P.\"Suma\"), 0), "
                                       "COALESCE(SUM(CASE WHEN D.\"Tip\" = 'FCT' THEN P.\"Suma\" END), 0), "
                                       "COALESCE(SUM(CASE WHEN D.\"Tip\" = 'CF' THEN P.\"Suma\" END), 0), "
                                       "COALESCE(SUM(CASE WHEN D.\"Tip\" = 'CHI' THEN P.\"Suma\" END), 0) %1")
                            .arg(fromWhere(params));
    const QVariantList r = m_db.FirstRow(sql, params);
    TCashTotals t;
    // Without a full row the totals stay at their defaults.
    if (r.size() == 4) {
        t.General = r[0].toDouble();
        t.Invoices = r[1].toDouble();
        t.FiscalReceipts = r[2].toDouble();
        t.Receipts = r[3].toDouble();
    }
    return t;
}

TCashRepForm::TCashRepForm(TDatabase& db, const TSettings& settings, const QDate& from, const QDate& to)
    : TPaymentRegisterForm(db, settings, from, to)
{
    Rep.Name = "TCashRepForm";
    Rep.ReportTitle = "Borderou încasări";
    QVariantList params;
    // Day and type come first because the groups below break on them in that order. The document
    // id and "Nrcrt" at the end separate payments that are alike in the rest.
    const QString order = QStringLiteral("P.\"Data_platii\", D.\"Tip\", D.\"Data\", D.\"Numar\", P.\"Contor_document\", P.\"Nrcrt\"");
    const QString sql = QStringLiteral("SELECT P.\"Data_platii\", D.\"Tip\", D.\"Data\", D.\"Numar\", C.\"Serie\", "
                                       "P.\"Cod_client\", CL.\"Nume_client\", P.\"Suma\", D.\"Explicatie\" %2 ORDER BY %1")
                            .arg(order, fromWhere(params));
    // The names are matched to the SELECT by position, and the computed columns below use the same
    // positions, counted from 0. A column added in the middle shifts all of them.
    m_rows.SetQuery(sql, params,
                    {"Data_platii", "Tip", "Data", "Numar", "Serie", "Cod_client", "Nume_client", "Suma", "Explicatie"});
    m_rows.AddRowNumber("Ncrt");
    // Takes type, series, number and date, which is not their order in the SELECT.
    m_rows.AddComputed("Document", [](const QVariantList& r) { return documentText(r[1], r[4], r[3], r[2]); });
    // A client missing from its table leaves the name blank, and the text becomes " - " and the
    // code.
    m_rows.AddComputed("Client_text", [](const QVariantList& r) {
        return DocSql::str(r[6]).trimmed() + " - " + DocSql::str(r[5]).trimmed();
    });
    // The day heading prints this converted date, while the group itself breaks on the raw
    // "Data_platii".
    m_rows.AddComputed("Data_plata", [](const QVariantList& r) { return asDate(r[0]); });

    // Heading: the firm chosen in the settings.
    QString firm, capital;
    {
        const QVariantList f = db.FirstRow(QStringLiteral("SELECT \"Denumire\", \"Capital_text\" FROM \"Firmdata\" WHERE \"Cod\" = ?"),
                                           {settings.FirmNo});
        // When the firm is not found, both heading lines print empty and the register still
        // appears.
        if (f.size() == 2) {
            firm = DocSql::str(f[0]);
            capital = DocSql::str(f[1]);
        }
    }
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    auto* title = Rep.AddBand(rbTitle, 20, "Title");
    title->AddLabel("Firma", firm, 0, 0, 150, 5)->Font = bold;
    title->AddLabel("Capital", capital, 0, 5, 150, 4);
    TQRFont big = bold;
    big.Size = 11;
    auto* t = title->AddLabel("Titlu",
                              QStringLiteral("Borderou încasări în perioada %1-%2").arg(DateToStr(m_from), DateToStr(m_to)),
                              0, 12, 190, 6);
    t->Font = big;
    t->Alignment = Qt::AlignHCenter;

    auto* ch = Rep.AddBand(rbColumnHeader, 6, "ColumnHeader");
    auto* d = Rep.AddBand(rbDetail, 5, "Detail");
    struct Col {
        const char* name;
        const char* title;
        const char* field;
        double left, width;
        bool number;
    };
    // Each column starts 1 after the end of the one before: 0+10, 11+55, 67+60, 128+22 and 151+39,
    // which ends at the full width of 190. Widening one means shifting those after it.
    const Col cols[] = {{"Ncrt", "Ncrt", "Ncrt", 0, 10, true},
                        {"Document", "Document (tip, serie, numar, data)", "Document", 11, 55, false},
                        {"Client", "Denumire client", "Client_text", 67, 60, false},
                        {"Suma", "Suma", "Suma", 128, 22, true},
                        {"Explicatie", "Explicatie", "Explicatie", 151, 39, false}};
    for (const Col& c : cols) {
        auto* h = ch->AddLabel(QStringLiteral("T") + c.name, c.title, c.left, 0, c.width, 5);
        // The row number prints as a whole number, the amount with two decimals, and texts have no
        // mask.
        auto* v = d->AddDBText(c.name, &m_rows, c.field, c.left, 0, c.width, 5,
                               QString::fromUtf8(c.number ? (QByteArray(c.name) == "Ncrt" ? "0" : kSumMask) : ""));
        if (c.number) h->Alignment = v->Alignment = Qt::AlignRight;
    }
    ch->AddShape("LinieCap", qrsHorLine, 0, 5.5, 190, 0.5);

    // The day is the outer group and the type the inner one, so the type total covers one type
    // within one day. Both totals stand at 128, under the amount column.
    auto* day = Rep.AddGroup("Q.Data_platii", 6, 6);
    day->Header->AddDBText("DataPlatii", &m_rows, "Data_plata", 0, 0, 40, 5)->Font = bold;
    day->Footer->AddLabel("LTotal", "Total", 67, 0, 60, 5)->Font = bold;
    addSum(day->Footer, "TotZi", 128, 22)->Font = bold;
    auto* type = Rep.AddGroup("Q.Tip", 6, 6);
    type->Header->AddLabel("LTip", "Tip document: ", 11, 0, 22, 5);
    type->Header->AddDBText("Tip", &m_rows, "Tip", 33, 0, 20, 5);
    type->Footer->AddLabel("LTotalTip", "Total tip document", 67, 0, 60, 5);
    addSum(type->Footer, "TotTip", 128, 22);

    auto* sum = Rep.AddBand(rbSummary, 36, "Summary");
    struct Line {
        const char* name;
        const char* label;
    };
    const Line lines[] = {{"TotGeneral", "Total general:"},
                          {"TotFCT", "Total facturi (FCT):"},
                          {"TotCF", "Total chitante fiscale (CF):"},
                          {"TotCHI", "Total chitante (CHI):"}};
    // Pointers to the four value labels, left empty here and filled in when the report prints.
    TQRLabel* values[4];
    for (int i = 0; i < 4; ++i) {
        // The lines stand at 2, 7, 12 and 17, which leaves room for the signatures at 26.
        sum->AddLabel(QStringLiteral("L") + lines[i].name, lines[i].label, 67, 2 + 5 * i, 60, 5)->Font = bold;
        values[i] = sum->AddLabel(lines[i].name, QString(), 128, 2 + 5 * i, 22, 5);
        values[i]->Alignment = Qt::AlignRight;
        values[i]->Font = bold;
    }
    sum->AddLabel("Intocmit", "Intocmit,", 11, 26, 50, 5);
    sum->AddLabel("Verificat", "Verificat,", 128, 26, 50, 5);
    // Read again at every rendering.
    Rep.BeforePrint = [this, values](TQuickRep&) {
        const TCashTotals t = Totals();
        // Must keep the order of `lines` above, since label and figure are paired only by index.
        const double v[4] = {t.General, t.Invoices, t.FiscalReceipts, t.Receipts};
        for (int i = 0; i < 4; ++i) values[i]->Caption = FormatFloat(kSumMask, v[i]);
    };
}

// ---------------------------------------------------------------------------------------
// Supplier payments

namespace {
// `currency` is a piece of the SELECT list and must bring its own trailing comma, as in
// "P."Valuta",". Empty, it leaves six columns; filled, it puts the currency between amount and
// comment, and the caller's field list must follow. It also decides the last sort keys. Payments
// without a matching document in "Doc_in" are not listed.
QString supplierPayments(const char* table, const char* currency, QVariantList& params, const QDate& from, const QDate& to)
{
    params << from << to;
    return QStringLiteral("SELECT P.\"Data_platii\", D.\"Tip\", D.\"Data\", D.\"Numar\", P.\"Suma\", %1 P.\"Comentariu\" "
                          "FROM \"%2\" P JOIN \"Doc_in\" D ON D.\"Contor\" = P.\"Contor_document\" AND %3 "
                          "WHERE P.\"Data_platii\" >= ? AND P.\"Data_platii\" <= ? "
                          "ORDER BY P.\"Data_platii\", D.\"Tip\", D.\"Data\", D.\"Numar\", P.\"Contor_document\"%4")
        .arg(QString::fromUtf8(currency), QString::fromUtf8(table), samePartner("Furnizor", "Cod_furn"),
             QString::fromUtf8(*currency ? ", P.\"Valuta\", P.\"NrCtr\"" : ", P.\"Nrcrt\""));
}

void addSupplierRows(TQueryRows& rows)
{
    // Reads positions 0 to 3, which are the same with and without the currency column. The
    // statement selects no series, so an empty value takes its place.
    rows.AddComputed("Document", [](const QVariantList& r) { return documentText(r[1], QVariant(), r[3], r[2]); });
    rows.AddComputed("Data_plata", [](const QVariantList& r) { return asDate(r[0]); });
}
}  // namespace

TSupPayRepForm::TSupPayRepForm(TDatabase& db, const TSettings& settings, const QDate& from, const QDate& to)
    : TPaymentRegisterForm(db, settings, from, to)
{
    Rep.Name = "TSupPayRepForm";
    Rep.ReportTitle = "Situatia platilor";
    QVariantList params;
    const QString sql = supplierPayments("Splpay", "", params, from, to);
    m_rows.SetQuery(sql, params, {"Data_platii", "Tip", "Data", "Numar", "Suma", "Comentariu"});
    addSupplierRows(m_rows);
    addPeriodTitle("Situatia platilor din");
    addSupplierColumns(false);
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    auto* day = Rep.AddGroup("Q.Data_platii", 6, 6);
    day->Header->AddDBText("DataPlatii", &m_rows, "Data_plata", 0, 0, 40, 5)->Font = bold;
    day->Footer->AddLabel("LTotZi", "Total", 0, 0, 60, 5)->Font = bold;
    addSum(day->Footer, "TotZi", 61, 25)->Font = bold;
    // Header height 0: the type has no heading of its own, as it already begins each document
    // text.
    auto* type = Rep.AddGroup("Q.Tip", 0, 6);
    type->Footer->AddLabel("LTotTip", "Total", 0, 0, 60, 5);
    addSum(type->Footer, "TotTip", 61, 25);
    auto* sum = Rep.AddBand(rbSummary, 8, "Summary");
    sum->AddLabel("LTotal", "TOTAL:", 0, 2, 60, 5)->Font = bold;
    // Built directly because `addSum` places its item at the top of the band, while this line sits
    // 2 lower. It has no reset, so it adds up the whole period.
    auto* tot = sum->AddExpr("Total", "SUM(Q.Suma)", 61, 2, 25, 5, kSumMask);
    tot->Alignment = Qt::AlignRight;
    tot->Font = bold;
}

TSupPayValRepForm::TSupPayValRepForm(TDatabase& db, const TSettings& settings, const QDate& from, const QDate& to)
    : TPaymentRegisterForm(db, settings, from, to)
{
    Rep.Name = "TSupPayValRepForm";
    Rep.ReportTitle = "Situatia platilor în valuta";
    QVariantList params;
    const QString sql = supplierPayments("Splvpay", "P.\"Valuta\",", params, from, to);
    // "Valuta" stands sixth here, where the statement puts the currency piece.
    m_rows.SetQuery(sql, params, {"Data_platii", "Tip", "Data", "Numar", "Suma", "Valuta", "Comentariu"});
    addSupplierRows(m_rows);
    addPeriodTitle("Situatia platilor în valuta din");
    addSupplierColumns(true);
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    // Amounts in different currencies are not added: no totals.
    auto* day = Rep.AddGroup("Q.Data_platii", 6, 0);
    day->Header->AddDBText("DataPlatii", &m_rows, "Data_plata", 0, 0, 40, 5)->Font = bold;
}

// ---------------------------------------------------------------------------------------
// Run procedures

namespace {
// Shared last stage of the three registers, reached once the questions are answered. `Form` needs
// the constructor signature that the three forms share.
template <class Form>
bool printRegister(TReportRun& run, const QDate& from, const QDate& to, const char* selecting)
{
    return run.Guarded([&] {
        // Repaints at once, because the query that follows keeps the event loop from doing it.
        if (run.Owner()) run.Owner()->repaint();
        run.Status(QString::fromUtf8(selecting));
        // Declared outside the block so that the form outlives the wait cursor. The cursor object
        // ends with the block, before the preview or printing starts, but the report still needs
        // the form's rows and callbacks.
        std::unique_ptr<Form> form;
        {
            TWaitCursor wait;
            form = std::make_unique<Form>(run.Db(), CurrentSettings, from, to);
        }
        const bool printed = run.Print(form->Rep);
        run.Status(QString::fromUtf8(PaymentRegisterMsg::Done));
        return printed;
    });
}

// The dates arrive by value: they only propose the interval, and what the user picks is not handed
// back to the caller.
template <class Form>
bool runSupplierRegister(QWidget* owner, QDateTime fromDate, QDateTime toDate)
{
    TReportRun run(owner, Session().Database("TSTOCK"));
    run.Status(QString::fromUtf8(PaymentRegisterMsg::AskPayments));
    QDate from = fromDate.date(), to = toDate.date();
    // A cancelled interval skips the print settings, and no form is built.
    if (!run.Ask(AskInterval(owner, from, to)) || !run.Ask(ExecutePrintDialog(owner))) return false;
    return printRegister<Form>(run, from, to, PaymentRegisterMsg::SelectingPayments);
}
}  // namespace

bool RunCashRegisterReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate)
{
    TReportRun run(owner, Session().Database("TSTOCK"));
    run.Status(QString::fromUtf8(PaymentRegisterMsg::AskCollections));
    run.DefaultPrintParameters("Arial", 8, false);
    // Proposes today for both ends and ignores the dates passed in. The caller's dates are
    // overwritten with today at midnight before the question, so they change even when the user
    // cancels.
    QDate from = QDate::currentDate(), to = from;
    fromDate = QDateTime(from, QTime(0, 0));
    toDate = QDateTime(to, QTime(0, 0));
    const bool asked = run.Ask(AskInterval(owner, from, to));
    // The chosen interval goes back to the caller here, before the print settings, so it is kept
    // even if that second dialog is cancelled.
    if (asked) {
        fromDate = QDateTime(from, QTime(0, 0));
        toDate = QDateTime(to, QTime(0, 0));
    }
    if (!asked || !run.Ask(ExecutePrintDialog(owner))) {
        run.Status(QString::fromUtf8(PaymentRegisterMsg::Done));
        return false;
    }
    return printRegister<TCashRepForm>(run, from, to, PaymentRegisterMsg::SelectingCollections);
}

// Payments from "Splpay", with totals by type, by day and for the period.
bool RunSupplierPaymentsReport(QWidget* owner, QDateTime fromDate, QDateTime toDate)
{
    return runSupplierRegister<TSupPayRepForm>(owner, fromDate, toDate);
}

// Payments from "Splvpay", each with its currency and without totals.
bool RunSupplierPaymentsCurrencyReport(QWidget* owner, QDateTime fromDate, QDateTime toDate)
{
    return runSupplierRegister<TSupPayValRepForm>(owner, fromDate, toDate);
}
