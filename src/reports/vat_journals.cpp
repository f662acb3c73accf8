/*
 * Builds the sales and purchase VAT journals: one row per document of a period, its base and VAT
 * split over the three configured rates and a group for other rates. runJournal drives both kinds:
 * it asks for the interval and print settings, then calls Build, OtherRates and the TJournalForm
 * constructor in that order, the last two reading the cross-tab Build leaves in m_crossTab. Build
 * gives each line a rate in SQL and the cross-tab sums the lines per document. RateColumn and
 * OtherRates branch on m_eachRate, which tells whether each rate has its own column or the others
 * share one.
 */
#include "reports/vat_journals.h"

#include "controls/date_dialogs.h"
#include "controls/print_settings.h"
#include "controls/wait_cursor.h"
#include "controls/work_message.h"
#include "documents/sql_values.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "reports/report_run.h"
#include "controls/cross_tab.h"

#include <cmath>

namespace {
const char* const kSumMask = "#,##0.00";

// The table and field names in which the two journals differ; everything else in the line query
// and the form's query is common. They are pasted into the SQL as identifiers, so they must match
// the schema exactly.
struct TKindSql {
    const char* header;
    const char* lines;
    const char* partner;  // the header's partner field (also the cross-tab's row field)
    const char* price;
    const char* partnerTable;
    const char* partnerKey;
    const char* partnerName;
};

// Any kind other than Sales gets the purchase names. The entries are function statics, so the
// returned reference stays valid for the whole run.
const TKindSql& kindSql(TJournalKind kind)
{
    static const TKindSql sales{"Doc_out", "Item_out", "Client", "Pret_vinzare", "Client", "Cod_client", "Nume_client"};
    static const TKindSql purchases{"Doc_in", "Item_in", "Furnizor", "Pret_achizitie_lei", "Furn", "Cod_furnizor",
                                    "Nume_furnizor"};
    return kind == TJournalKind::Sales ? sales : purchases;
}

// Puts double quotes round the name as it is, without escaping; meant for the fixed names of
// kindSql. Cross-tab field names, which contain a label, go through QuoteIdent instead.
QString q(const char* name)
{
    return QStringLiteral("\"%1\"").arg(QString::fromUtf8(name));
}
}  // namespace

QString VatJournalMsg::OtherRates(const QList<double>& rates)
{
    QStringList r;
    for (double v : rates) r << FloatToStr(v) + "%";
    return QStringLiteral("Exista linii cu alte cote de TVA decat cele din setari: %1. "
                          "Valorile lor sint listate in coloanele \"Alte cote\".")
        .arg(r.join(", "));
}

TVatJournal::TVatJournal(TDatabase& db, const TSettings& settings, TJournalKind kind)
    : m_db(MainPlace(db)), m_settings(settings), m_kind(kind)
{
}

// Defined here, where cross_tab.h makes TCrossTab a complete type, which deleting the owned
// cross-tab requires.
TVatJournal::~TVatJournal() = default;

// Empty until Build has made a cross-tab.
QString TVatJournal::CrossTabRef() const
{
    return m_crossTab ? m_crossTab->TableRef() : QString();
}

// The text of a rate, used as column label, as lookup key and in the captions, so it must come out
// the same everywhere. The 'g' format drops trailing zeros: 19.0 gives "19" and 5.5 gives "5.5".
QString TVatJournal::RateLabel(double rate)
{
    return QString::number(rate, 'g', 15);
}

// The document types of this journal, from a setting separated by semicolons. Blanks and repeats
// are dropped and the order is kept: "FF; AV;;FF" gives FF and AV.
QStringList TVatJournal::Types() const
{
    const QString text = m_kind == TJournalKind::Sales ? m_settings.SalesJournalTypes : m_settings.PurchaseJournalTypes;
    QStringList types;
    for (const QString& t : text.split(';'))
        if (!t.trimmed().isEmpty() && !types.contains(t.trimmed())) types << t.trimmed();
    return types;
}

// Prepares the line query and opens the cross-tab over it; both end dates are included. The SQL
// uses positional parameters, so each list of values must be joined in the order in which its
// question marks appear in the final text.
void TVatJournal::Build(const QDate& from, const QDate& to)
{
    const TKindSql& k = kindSql(m_kind);
    TDatabase& priv = AnswerPlace(m_db);
    m_crossTab.reset();
    // Forgets the rates cached for the previous period; otherwise OtherRates would answer with
    // them.
    m_otherRates.reset();

    // The order matters for tiny lines that fit several rates. With 19, 9 and 0 configured, a base
    // of 0.02 with no VAT differs from 19% by only 0.0038, within 0.005, so it counts as 19 when
    // its article is gone.
    const double rates[3] = {m_settings.VatRateStandard, m_settings.VatRateReduced, m_settings.VatRateZero};
    // A line's rate: its article's when its own VAT fits that rate (within the rounding of
    // VAT); otherwise (the article's rate changed after the line was written, or the article
    // is gone) the configured rate its VAT fits, else the rate its VAT and base give. A line
    // with VAT whose rate cannot be told (no base) goes to the other rates as a blank rate:
    // its VAT is never left in a column that prints only the base.
    const double tol = (m_settings.RoundToUnits ? 0.5 : 0.005) + 1e-9;
    QVariantList rateParams{tol};
    // In this expression x is the line's VAT, b its base and cc the article's rate. Example: base
    // 100, VAT 19, article now at 9: the difference from 9% is 10, so this branch fails and the
    // configured 19 below fits exactly.
    QString rate = QStringLiteral("CASE WHEN cc IS NOT NULL AND ABS(x - b * cc / 100) <= ? THEN cc");
    for (double r : rates) {
        rate += QStringLiteral(" WHEN ABS(x - b * ? / 100) <= ? THEN ?");
        rateParams << r << tol << r;
    }
    // A base of 200 with VAT 10 gives 10 * 100 / 200 = 5. Rounding to two decimals lets lines of
    // one rate meet in one column, and the 0.005 limit keeps a rate from rounding to 0.00. What
    // matches no branch gets NULL.
    rate += QStringLiteral(" WHEN b <> 0 AND ABS(x * 100 / b) >= 0.005 THEN ROUND(CAST(x * 100 / b AS NUMERIC), 2)"
                           " WHEN x = 0 THEN ? END");
    rateParams << m_settings.VatRateZero;
    QVariantList labelParams;
    // Turns the rate k into a column label for the shared-column mode: with 19, 9 and 0
    // configured, a k of 5 falls to ELSE. A NULL k equals nothing, so it goes there too.
    QString label = QStringLiteral("CASE");
    for (double r : {m_settings.VatRateZero, m_settings.VatRateReduced, m_settings.VatRateStandard}) {
        label += QStringLiteral(" WHEN k = ? THEN ?");
        labelParams << r << RateLabel(r);
    }
    label += QStringLiteral(" ELSE ? END");
    labelParams << QString::fromUtf8(OtherLabel);

    const QStringList types = Types();
    // Without any type the condition is false for every row and the journal comes out empty; an
    // empty IN list would not be valid SQL.
    QString typeCond = QStringLiteral("1 = 0");
    QVariantList periodParams{from, to};
    if (!types.isEmpty()) {
        QStringList marks;
        for (const QString& t : types) {
            marks << QStringLiteral("?");
            periodParams << t;
        }
        typeCond = QStringLiteral("D.\"Tip\" IN (%1)").arg(marks.join(", "));
    }
    // The lines of the period with their rate (k), one row a line.
    const QString lines =
        QStringLiteral(
            "SELECT c, n, t, d, pa, x, b, %1 AS k FROM ("
            "SELECT D.\"Contor\" AS c, D.\"Numar\" AS n, D.\"Tip\" AS t, D.\"Data\" AS d, D.%2 AS pa, "
            "COALESCE(I.\"TVA\", 0) AS x, COALESCE(I.\"Cantitate\", 0) * COALESCE(I.%3, 0) AS b, C.\"Coef_TVA\" AS cc "
            "FROM %4 D JOIN %5 I ON I.\"Contor\" = D.\"Contor\" "
            "LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = I.\"Cod_grupa\" AND C.\"Cod\" = I.\"Cod_articol\" "
            "WHERE D.\"Data\" >= ? AND D.\"Data\" <= ? AND %6) S1")
            .arg(rate, q(k.partner), q(k.price), q(k.header), q(k.lines), typeCond);
    m_linesSql = lines;
    // The CASE stands in the outer SELECT, ahead of the inner WHERE, so its values come before the
    // dates and types.
    m_linesParams = rateParams + periodParams;

    // One row per document: the cross-tab sums the lines straight from the query, with a
    // column per rate found (the three of the settings always). Should the other rates be too
    // many for the cross-tab's columns, they share one column "alte" instead.
    const QString partner = QString::fromUtf8(k.partner);
    // Makes a fresh cross-tab each time, so a failed first attempt leaves nothing behind in the
    // second. The fields listed for the source must follow the order of the SELECT: document
    // fields, TVA, Baza, Total, then the column label.
    auto open = [&](bool eachRate) {
        m_crossTab = std::make_unique<TCrossTab>();
        m_crossTab->SetSourceDBName(priv.DatabaseName());
        m_crossTab->RowLabelFields = QStringLiteral("Contor;Data;Tip;Numar;%1").arg(partner);
        m_crossTab->ValueFields = QStringLiteral("Baza;Total;TVA");
        m_crossTab->Operation = ctSum;
        m_crossTab->FieldSeparator = QChar('_');
        // Asked for even when no line has them, so that the form finds the columns of the
        // configured rates in a period without such sales or purchases.
        m_crossTab->RequiredColLabels = {RateLabel(m_settings.VatRateZero), RateLabel(m_settings.VatRateReduced),
                                         RateLabel(m_settings.VatRateStandard)};
        const QString fields =
            QStringLiteral("Contor N, Numar N, Tip A3, Data D, %1 A30, TVA N, Baza N, Total N, ").arg(partner);
        const QString select = QStringLiteral("SELECT c AS \"Contor\", n AS \"Numar\", t AS \"Tip\", d AS \"Data\", pa AS %1, "
                                              "x AS \"TVA\", b AS \"Baza\", b + x AS \"Total\", ")
                                   .arg(q(k.partner));
        if (eachRate) {
            m_crossTab->SourceQuery = select + "k AS \"Coef_TVA\" FROM (" + lines + ") S2";
            m_crossTab->SourceParams = m_linesParams;
            m_crossTab->SourceFields = ParseFieldDefs(fields + "Coef_TVA N");
            m_crossTab->ColLabelField = QStringLiteral("Coef_TVA");
        } else {
            m_crossTab->SourceQuery = select + label + " AS \"Cota\" FROM (" + lines + ") S2";
            // Here the label expression precedes the line query in the text, so its values go
            // first.
            m_crossTab->SourceParams = labelParams + m_linesParams;
            m_crossTab->SourceFields = ParseFieldDefs(fields + "Cota A20");
            m_crossTab->ColLabelField = QStringLiteral("Cota");
            m_crossTab->RequiredColLabels << QString::fromUtf8(OtherLabel);
        }
        m_crossTab->Open();
        // Set only after Open succeeds, so it describes the cross-tab really in use.
        m_eachRate = eachRate;
    };
    // Any ECrossTab from the first attempt leads to the shared column, whatever its cause; other
    // exceptions, and a failure of the second attempt, go to the caller.
    try {
        open(true);
    } catch (const ECrossTab&) {
        open(false);
    }
}

// Index of a rate's column, -1 before Build. The lookup value must be of the label field's kind:
// the number when each rate has a column, its text when the labels come from the CASE.
int TVatJournal::RateColumn(double rate) const
{
    if (!m_crossTab) return -1;
    return m_crossTab->ColIndexOf(m_eachRate ? QVariant(rate) : QVariant(RateLabel(rate)));
}

// The columns that belong to none of the three configured rates. A -1 among the own columns does
// no harm, since the loop starts at 0.
QList<int> TVatJournal::OtherColumns() const
{
    QList<int> columns;
    if (!m_crossTab) return columns;
    const QList<int> own{RateColumn(m_settings.VatRateZero), RateColumn(m_settings.VatRateReduced),
                         RateColumn(m_settings.VatRateStandard)};
    for (int c = 0; c < m_crossTab->ColCount(); ++c)
        if (!own.contains(c)) columns << c;
    return columns;
}

// The cross-tab's field name for a value and a column, such as "Baza_19" for the label "19". Needs
// a built cross-tab and a valid index; TJournalForm filters out negative ones beforehand.
QString TVatJournal::ValueField(const QString& value, int column) const
{
    return value + m_crossTab->FieldSeparator + m_crossTab->GetColLabel(column);
}

// The rates found besides the configured ones, for the warning. The answer is kept in
// m_otherRates, even when empty, until the next Build.
QList<double> TVatJournal::OtherRates() const
{
    if (m_otherRates) return *m_otherRates;
    QList<double> rates;
    if (m_eachRate) {
        // Every rate has its column: the other rates are the columns beside the three.
        for (int c : OtherColumns()) {
            double v = 0;
            // A label that is not a number is passed over, so a blank rate is not listed in the
            // warning.
            if (TryStrToFloat(m_crossTab->GetColLabel(c), v)) rates << v;
        }
        m_otherRates = rates;
        return rates;
    }
    // In one column: read again, only when some document has sums there.
    const QString other = QString::fromUtf8(OtherLabel);
    const bool any = m_crossTab &&
                     m_db.ExecRaw(QStringLiteral("SELECT 1 FROM %1 WHERE \"Total_%2\" IS NOT NULL").arg(m_crossTab->TableRef(), other)).next();
    if (any) {
        QVariantList params = m_linesParams;
        QStringList marks;
        for (double r : {m_settings.VatRateZero, m_settings.VatRateReduced, m_settings.VatRateStandard}) {
            marks << QStringLiteral("?");
            params << r;
        }
        // Repeats the line query with its own parameters first and the three excluded rates after
        // them. A NULL rate fails NOT IN as well, so here too it is not listed.
        QSqlQuery r = m_db.ExecRaw(
            QStringLiteral("SELECT DISTINCT k FROM (%1) S2 WHERE k NOT IN (%2) ORDER BY 1").arg(m_linesSql, marks.join(", ")), params);
        while (r.next()) rates << r.value(0).toDouble();
        r.finish();
    }
    m_otherRates = rates;
    return rates;
}

// ---------------------------------------------------------------------------------------
// Report forms

namespace {
// One printed column. The loop over the columns makes its heading, number, rule, detail field and
// total from this entry.
struct TJCol {
    // Ends the names of the column's controls (T, N, V, Tot), so it must be unique within the
    // form.
    const char* name;
    QString caption;
    const char* field;  // none: an empty column
    double left, width;
    // Gives the figure its mask and right alignment, and a total in the summary band.
    bool sum;
};
}  // namespace

// Needs a journal already built: the query reads the cross-tab's table and its field names. The
// journal should outlive the form, whose rows are read from that table while printing.
TJournalForm::TJournalForm(TVatJournal& journal, const QDate& from, const QDate& to) : m_rows(journal.Database())
{
    const bool sales = journal.Kind() == TJournalKind::Sales;
    const TKindSql& k = kindSql(journal.Kind());
    const TSettings& s = journal.Settings();
    TDatabase& db = journal.Database();
    Rep.Name = sales ? "TJVForm" : "TJCForm";
    Rep.ReportTitle = sales ? "Jurnal pentru vanzari" : "Jurnal pentru cumparari";
    Rep.DataSet = &m_rows;
    Rep.Font.Name = "Times New Roman";
    Rep.Font.Size = 8;
    Rep.Page.Landscape = true;

    // One row per document: the sums of each rate (blank when a document has none). Rates of
    // the settings that are equal share the first one's columns; the later ones read 0.
    // Every other column is one of the other rates.
    auto col = [&](const char* value, int c) {
        // A literal 0 stands in for a missing column, so the SELECT keeps its fifteen fields
        // whatever rates exist.
        if (c < 0) return QStringLiteral("0");
        return "COALESCE(X." + QuoteIdent(journal.ValueField(QString::fromUtf8(value), c)) + ", 0)";
    };
    const QList<int> others = journal.OtherColumns();
    auto other = [&](const char* value) {
        QStringList terms;
        for (int c : others) terms << col(value, c);
        return terms.isEmpty() ? QStringLiteral("0") : "(" + terms.join(" + ") + ")";
    };
    const int zero = journal.RateColumn(s.VatRateZero);
    // Without the -1 a shared column would enter the general total twice: with reduced and zero
    // both 0, a document of 100 would show 200.
    const int red = s.VatRateReduced == s.VatRateZero ? -1 : journal.RateColumn(s.VatRateReduced);
    const int std = s.VatRateStandard == s.VatRateZero || s.VatRateStandard == s.VatRateReduced
                        ? -1
                        : journal.RateColumn(s.VatRateStandard);
    // The first arg call fills %1 to %10 and the second %11 to %16, so adding a marker means
    // renumbering both. The left join keeps documents whose partner is missing from its table.
    const QString sql =
        QStringLiteral("SELECT X.\"Data\", X.\"Contor\", X.\"Tip\", X.\"Numar\", X.%1, P.%2, P.\"Cod_fiscal\", "
                       "%3 + %4 + %5 + %6, %7, %8, %9, %10, %11, %12, %13 "
                       "FROM %14 X LEFT JOIN %15 P ON P.%16 = X.%1 ORDER BY X.\"Data\", X.\"Contor\"")
            .arg(q(k.partner), q(k.partnerName), col("Total", zero), col("Total", red), col("Total", std),
                 other("Total"), col("Baza", zero), col("Baza", std), col("TVA", std), col("Baza", red))
            .arg(col("TVA", red), other("Baza"), other("TVA"), journal.CrossTabRef(),
                 q(k.partnerTable), q(k.partnerKey));
    // These names are matched to the SELECT by position, and the computed fields below index the
    // row the same way: 0 is the date, 3 the number, 4 the partner's code, 5 its name.
    m_rows.SetQuery(sql, {},
                    {"Data", "Contor", "Tip", "Numar", "Partener", "Denumire", "Cod_fiscal", "TotalGen", "Baza0", "BazaS",
                     "TVAS", "BazaR", "TVAR", "BazaA", "TVAA"});
    m_rows.AddRowNumber("NrCrt");
    m_rows.AddComputed("DataDoc", [](const QVariantList& r) {
        const QDate d = DocSql::toDate(r[0]);
        return d.isValid() ? QVariant(d) : QVariant();
    });
    m_rows.AddComputed("NrDoc", [](const QVariantList& r) { return r[3].isNull() ? QVariant() : QVariant(FloatToStr(r[3].toDouble())); });
    // The partner's name; the bare code when it is not in its catalog.
    m_rows.AddComputed("Nume", [](const QVariantList& r) { return r[5].isNull() ? r[4] : r[5]; });

    TQRFont bold = Rep.Font;
    bold.Bold = true;
    TQRFont big = bold;
    big.Size = 12;
    auto* title = Rep.AddBand(rbTitle, 14, "Title");
    auto* t = title->AddLabel("Titlu", Rep.ReportTitle, 0, 0, 277, 7);
    t->Font = big;
    t->Alignment = Qt::AlignHCenter;
    auto* per = title->AddLabel("Perioada", DateToStr(from) + " - " + DateToStr(to), 0, 7, 277, 5);
    per->Alignment = Qt::AlignHCenter;

    const QString pc = "%";
    std::vector<TJCol> cols;
    std::vector<std::tuple<QString, double, double>> groups;  // captions over several columns
    cols.push_back({"NrCrt", "Nr. crt.", "NrCrt", 0, 7, false});
    cols.push_back({"Data", "Data", "DataDoc", 7, 15, false});
    cols.push_back({"Nr", "Nr.", "NrDoc", 22, 12, false});
    cols.push_back({"Denumire", "Denumirea", "Nume", 34, 30, false});
    cols.push_back({"CodFiscal", "Codul de inregistrare fiscala", "Cod_fiscal", 64, 17, false});
    cols.push_back({"TotalGen", "(inclusiv T.V.A.)", "TotalGen", 81, 20, true});
    groups.push_back({"Documentul", 7, 27});
    groups.push_back({sales ? "Beneficiarul" : "Furnizor/prestator", 34, 47});
    groups.push_back({"Total document", 81, 20});
    // Left edge of the next column; both layouts must end at 277. For sales it runs 101, 132, 167,
    // 200, 231, leaving 46 for three columns; for purchases 101, 121, 156, 189, 220, leaving 57
    // for one.
    double x = 101;
    if (sales) {
        cols.push_back({"Scutite", "cu drept de deducere", "Baza0", x, 17, true});
        cols.push_back({"ScutiteFara", "fara drept de deducere", nullptr, x + 17, 14, false});
        groups.push_back({"Operatiuni scutite", x, 31});
        x += 31;
    } else {
        cols.push_back({"Scutite", "Cumparari scutite de T.V.A.", "Baza0", x, 20, true});
        x += 20;
    }
    const char* taxed = sales ? "Operatiuni taxabile, cota " : "Cumparari cu T.V.A., cota ";
    cols.push_back({"BazaS", "Baza de impozitare", "BazaS", x, 19, true});
    cols.push_back({"TVAS", sales ? "Valoarea TVA" : "Valoare TVA", "TVAS", x + 19, 16, true});
    groups.push_back({taxed + TVatJournal::RateLabel(s.VatRateStandard) + pc, x, 35});
    x += 35;
    cols.push_back({"BazaR", "Baza de impozitare", "BazaR", x, 18, true});
    cols.push_back({"TVAR", sales ? "Valoarea TVA" : "Valoare TVA", "TVAR", x + 18, 15, true});
    groups.push_back({taxed + TVatJournal::RateLabel(s.VatRateReduced) + pc, x, 33});
    x += 33;
    cols.push_back({"BazaA", "Baza de impozitare", "BazaA", x, 17, true});
    cols.push_back({"TVAA", sales ? "Valoarea TVA" : "Valoare TVA", "TVAA", x + 17, 14, true});
    groups.push_back({"Alte cote", x, 31});
    x += 31;
    if (sales) {
        const double w = (277 - x) / 3;
        cols.push_back({"Neexigibila", "Operatiuni cu T.V.A. neexigibila", nullptr, x, w, false});
        cols.push_back({"Achitata", "Valoare T.V.A. achitata de beneficiari", nullptr, x + w, w, false});
        cols.push_back({"Strainatate", "Operatiuni cu locul livrarii/prestarii in strainatate", nullptr, x + 2 * w, w, false});
    } else {
        cols.push_back({"Neexigibila", "Cumparari cu T.V.A. neexigibila", nullptr, x, 277 - x, false});
    }

    auto* ch = Rep.AddBand(rbColumnHeader, 26, "ColumnHeader");
    TQRFont small = Rep.Font;
    small.Size = 7;
    for (const auto& [caption, left, width] : groups) {
        // captions keep off the rules at their edges, as the figures do
        auto* g = ch->AddLabel("G" + QString::number(int(left)), caption, left + 0.3, 0, width - 0.6, 8);
        g->WordWrap = true;
        g->Alignment = Qt::AlignHCenter;
        g->Font = bold;
    }
    auto* d = Rep.AddBand(rbDetail, 5, "Detail");
    auto* sum = Rep.AddBand(rbSummary, 22, "Summary");
    sum->AddShape("LinieTotal", qrsHorLine, 0, 0.5, 277, 0.5);
    sum->AddLabel("LTotal", "TOTAL", 34, 1, 47, 5)->Font = bold;
    for (size_t i = 0; i < cols.size(); ++i) {
        const TJCol& c = cols[i];
        auto* h = ch->AddLabel(QStringLiteral("T") + c.name, c.caption, c.left + 0.3, 8, c.width - 0.6, 13);
        h->WordWrap = true;
        h->Font = small;
        h->Alignment = Qt::AlignHCenter;
        // Numbers start at 0, so the row number column is column 0.
        auto* n = ch->AddLabel(QStringLiteral("N") + c.name, QString::number(i), c.left + 0.3, 21, c.width - 0.6, 4.5);
        n->Alignment = Qt::AlignHCenter;
        // Column rules below the captions that span several columns; whole at their edges.
        bool edge = true;
        // A column starting strictly inside a group gets a short rule from 8 down: "Nr" at 22 lies
        // within 7 to 34. "Data" at 7 is that group's edge and gets the full height. The 0.01
        // absorbs rounding in the computed positions.
        for (const auto& [caption, left, width] : groups)
            if (c.left > left + 0.01 && c.left < left + width - 0.01) edge = false;
        ch->AddShape(QStringLiteral("V") + c.name, qrsVertLine, c.left, edge ? 0 : 8, 0.2, edge ? 26 : 18);
        // Columns without a field have only heading and rule; they print empty, to be filled in by
        // hand if needed.
        if (!c.field) continue;
        auto* v = d->AddDBText(c.name, &m_rows, QString::fromUtf8(c.field), c.left + 0.5, 0, c.width - 1, 5,
                               c.sum ? QString::fromUtf8(kSumMask) : QString());
        if (c.sum || QByteArray(c.name) == "NrCrt") v->Alignment = Qt::AlignRight;
        if (c.sum) {
            auto* e = sum->AddExpr(QStringLiteral("Tot") + c.name, QStringLiteral("SUM(Q.%1)").arg(QString::fromUtf8(c.field)),
                                   c.left + 0.5, 1, c.width - 1, 5, kSumMask);
            e->Alignment = Qt::AlignRight;
            e->Font = bold;
        }
    }
    ch->AddShape("LinieCap", qrsHorLine, 0, 25.5, 277, 0.5);
    ch->AddShape("LinieGrupe", qrsHorLine, 7, 8, 270 - 0, 0.2);
    if (sales) {
        sum->AddLabel("Intocmit", "INTOCMIT", 34, 12, 60, 5)->Font = bold;
        sum->AddLabel("Verificat", "VERIFICAT", 180, 12, 60, 5)->Font = bold;
    } else {
        sum->AddLabel("Verificat", "VERIFICAT", 34, 12, 60, 5)->Font = bold;
        sum->AddLabel("Intocmit", "INTOCMIT", 180, 12, 60, 5)->Font = bold;
    }
    auto* pf = Rep.AddBand(rbPageFooter, 6, "PageFooter");
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, 247, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;
}

// ---------------------------------------------------------------------------------------
// Run procedures

namespace {
// Asks, builds and prints one journal; false when either dialog is cancelled, otherwise the result
// of the guarded run.
bool runJournal(QWidget* owner, QDateTime& fromDate, QDateTime& toDate, TJournalKind kind)
{
    TReportRun run(owner, Session().Database("TSTOCK"));
    QDate from = fromDate.date(), to = toDate.date();
    if (!run.Ask(AskInterval(owner, from, to))) return false;
    // Handed back as soon as the interval is accepted, so the caller keeps it even if the print
    // dialog is then cancelled.
    fromDate = QDateTime(from, QTime(0, 0));
    toDate = QDateTime(to, QTime(0, 0));
    // The purchase journal keeps the pitch chosen before.
    const int pitch = PrintFontPitch;
    run.DefaultPrintParameters("Times New Roman", 8, true);
    // Restored after the defaults are set and before the print dialog opens.
    if (kind == TJournalKind::Purchases) PrintFontPitch = pitch;
    if (!run.Ask(ExecutePrintDialog(owner))) return false;
    if (owner) owner->repaint();
    // Declared outside the guarded block, so it outlives the form that reads its cross-tab.
    TVatJournal journal(run.Db(), CurrentSettings, kind);
    return run.Guarded([&] {
        QList<double> other;
        {
            // The inner scope ends the message and the hourglass before the warning dialog opens.
            // OtherRates is called inside it because it may query the lines again.
            TWorkMessage wait(owner, QString::fromUtf8(VatJournalMsg::Processing));
            TWaitCursor hourglass;
            journal.Build(from, to);
            other = journal.OtherRates();
        }
        if (!other.isEmpty()) MessageDlg(VatJournalMsg::OtherRates(other), mtWarning, mbOK);
        TJournalForm form(journal, from, to);
        return run.Print(form.Rep);
    });
}
}  // namespace

bool RunSalesJournalReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate)
{
    return runJournal(owner, fromDate, toDate, TJournalKind::Sales);
}

bool RunPurchaseJournalReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate)
{
    return runJournal(owner, fromDate, toDate, TJournalKind::Purchases);
}
