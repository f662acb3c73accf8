/*
 * Sums the issue lines of a period per warehouse (and agent) and article group, and prints the
 * result in slices of up to eight columns. runPivot drives it: it asks for the dates and print
 * settings, has TSalesPivot::Build fill an answer table and open a cross-tab on it, then makes one
 * TSalesPivotForm per slice. Each form gets its rows from BindRows and finds its value columns
 * through ColumnField, which both sides share. Build has to come before the counts, captions and
 * BindRows are used, as they depend on the cross-tab it leaves.
 */
#include "reports/sales_pivots.h"

#include "controls/cross_tab.h"
#include "controls/date_dialogs.h"
#include "controls/print_settings.h"
#include "controls/wait_cursor.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/report/printable_grid.h"
#include "reports/report_run.h"

#include <algorithm>
#include <cmath>

namespace {
const char* const kSumMask = "#,##0.00";

// Makes an SQL identifier of a column name that the cross-tab produced. A quote inside the name is
// doubled so that it cannot end the identifier early: a"b becomes "a""b".
QString quoted(const QString& name)
{
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}
}  // namespace

// The number shown counts from 1, while the forms count series from 0, so the caller passes s + 1.
QString SalesPivotMsg::Series(int number)
{
    return QStringLiteral("Listez seria %1").arg(number);
}

// The document and catalog tables are read through the main connection even if the caller hands
// over the private one; Build finds the place of the answer table from it.
TSalesPivot::TSalesPivot(TDatabase& db, TPivotKind kind) : m_db(MainPlace(db)), m_kind(kind) {}

// Defined here because the header only declares TCrossTab, and the unique_ptr needs the complete
// type to delete it.
TSalesPivot::~TSalesPivot() = default;

QString TSalesPivot::LinesTable() const
{
    // The two kinds have different columns and so get different tables. Pivots of the same kind on
    // one private place share a table, and the later Build drops the lines of the earlier one.
    return m_kind == TPivotKind::ByAgent ? QStringLiteral("ANSW_SPA") : QStringLiteral("ANSW_SPG");
}

int TSalesPivot::GroupCount() const
{
    // Zero until Build has made the cross-tab; the column and series counts derived from it are
    // then zero as well.
    return m_crossTab ? m_crossTab->ColCount() : 0;
}

QString TSalesPivot::GroupCode(int c) const
{
    return m_crossTab ? m_crossTab->GetColLabel(c) : QString();
}

// With 10 groups, columns 0 to 9 give Gr0 to Gr9 and column 10 gives Total. BindRows names the
// fields with this function and the form looks them up with it, so the two cannot drift apart.
QString TSalesPivot::ColumnField(int c, int groupCount)
{
    return c < groupCount ? QStringLiteral("Gr%1").arg(c) : QStringLiteral("Total");
}

// Can be called again for another period: the old cross-tab, captions and answer table are
// discarded first. The cross-tab goes before the table it was built from, and a failure before the
// new one is made leaves GroupCount at zero.
void TSalesPivot::Build(const QDate& from, const QDate& to)
{
    const bool agent = m_kind == TPivotKind::ByAgent;
    TDatabase& priv = AnswerPlace(m_db);
    m_crossTab.reset();
    m_captions.clear();
    priv.DropTable(LinesTable());
    priv.CreateTable(LinesTable(),
                     ParseFieldDefs(agent ? QStringLiteral("Cod_gestiune A4, Agent A3, Cod_grupa A8, Val N")
                                          : QStringLiteral("Cod_gestiune A4, Cod_grupa A8, Val N")),
                     {});
    // Blank warehouse, agent and group codes are one value each (NULL or empty).
    const QString price = agent ? QStringLiteral("\"Pret_vz_echiv_USD\"") : QStringLiteral("\"Pret_vinzare\"");
    // The inner SELECT turns NULL codes into '' before grouping, since the outer GROUP BY would
    // otherwise keep NULL and '' apart. A line is worth price times quantity, so 2.50 and 4 give
    // 10.00, and a NULL in either counts as 0. Both period ends are included. The table and price
    // names go in through one arg call, so neither replacement is searched for markers again.
    const QString sql =
        agent ? QStringLiteral(
                    "INSERT INTO %1 (\"Cod_gestiune\", \"Agent\", \"Cod_grupa\", \"Val\") "
                    "SELECT g, a, c, SUM(v) FROM ("
                    "SELECT COALESCE(I.\"Cod_gestiune\", '') AS g, COALESCE(D.\"Agent\", '') AS a, "
                    "COALESCE(I.\"Cod_grupa\", '') AS c, COALESCE(I.%2, 0) * COALESCE(I.\"Cantitate\", 0) AS v "
                    "FROM \"Doc_out\" D JOIN \"Item_out\" I ON I.\"Contor\" = D.\"Contor\" "
                    "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ?) S GROUP BY g, a, c")
              : QStringLiteral(
                    "INSERT INTO %1 (\"Cod_gestiune\", \"Cod_grupa\", \"Val\") "
                    "SELECT g, c, SUM(v) FROM ("
                    "SELECT COALESCE(I.\"Cod_gestiune\", '') AS g, "
                    "COALESCE(I.\"Cod_grupa\", '') AS c, COALESCE(I.%2, 0) * COALESCE(I.\"Cantitate\", 0) AS v "
                    "FROM \"Doc_out\" D JOIN \"Item_out\" I ON I.\"Contor\" = D.\"Contor\" "
                    "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ?) S GROUP BY g, c");
    {
        // The sums are committed, and the transaction object is gone, before the cross-tab opens
        // the table through its database name.
        TTransaction tr(m_db);
        m_db.ExecRaw(sql.arg(priv.TableRef(LinesTable()), price), {from, to});
        tr.Commit();
    }

    m_crossTab = std::make_unique<TCrossTab>();
    m_crossTab->SetSourceDBName(priv.DatabaseName());
    m_crossTab->SourceTable = LinesTable();
    m_crossTab->RowLabelFields = agent ? QStringLiteral("Cod_gestiune;Agent") : QStringLiteral("Cod_gestiune");
    m_crossTab->ColLabelField = QStringLiteral("Cod_grupa");
    m_crossTab->ValueFields = QStringLiteral("Val");
    // The insert has already left one line per row and group, so this sum only moves each value
    // into its cell.
    m_crossTab->Operation = ctSum;
    m_crossTab->FieldSeparator = QChar('_');
    m_crossTab->Open();

    // One caption per column: the group's name, or its code when the group is gone.
    for (int c = 0; c < GroupCount(); ++c)
        m_captions << GroupCode(c);
    // This inner join returns no row for a group missing from the catalog, so that column keeps
    // the code placed in m_captions above.
    QSqlQuery names = m_db.ExecRaw(
        QStringLiteral("SELECT DISTINCT A.\"Cod_grupa\", G.\"Denumire\" FROM %1 A "
                       "JOIN \"Grup\" G ON G.\"Cod_grupa\" = A.\"Cod_grupa\"")
            .arg(priv.TableRef(LinesTable())));
    std::vector<std::pair<QVariant, QString>> found;  // read whole before looking columns up
    while (names.next())
        found.emplace_back(names.value(0), names.value(1).toString());
    names.finish();
    for (const auto& [code, name] : found) {
        // Names are matched by code because the query has no ORDER BY and its rows need not follow
        // the column order. A blank name does not overwrite the code.
        const int c = m_crossTab->ColIndexOf(code);
        if (c >= 0 && !name.trimmed().isEmpty())
            m_captions[c] = name;
    }
    // Keeps one caption per printable column: 10 groups give 11 captions, and no groups give none.
    if (GroupCount() > 0)
        m_captions << (agent ? QStringLiteral("Grand Total") : QStringLiteral("Total"));
}

// Queries the cross-tab's table, joins the catalog names and gives the value columns fixed field
// names, so the form need not know any group code. Needs a finished Build, because the table
// reference is taken from the cross-tab without a check.
void TSalesPivot::BindRows(TQueryRows& rows) const
{
    const bool agent = m_kind == TPivotKind::ByAgent;
    QStringList cols, fields, sum;
    for (int c = 0; c < GroupCount(); ++c) {
        const QString col = "X." + quoted(m_crossTab->ValueFieldName(0, c));
        cols << col;
        // An empty cell may be NULL, and one NULL operand would make the whole row total NULL. The
        // plain column in cols stays NULL and prints without a value being made up for it.
        sum << QStringLiteral("COALESCE(%1, 0)").arg(col);
        fields << ColumnField(c, GroupCount());
    }
    // Without groups the total is the constant 0, so the SELECT still has as many columns as the
    // field list below.
    if (sum.isEmpty())
        sum << QStringLiteral("0");
    const QString values = (cols.isEmpty() ? QString() : cols.join(", ") + ", ") + sum.join(" + ");
    const QString sql =
        agent ? QStringLiteral("SELECT X.\"Cod_gestiune\", X.\"Agent\", G.\"Denumire\", U.\"Name\", %1 FROM %2 X "
                               "LEFT JOIN \"Gest\" G ON G.\"Cod\" = X.\"Cod_gestiune\" "
                               "LEFT JOIN \"User\" U ON U.\"Init\" = X.\"Agent\" "
                               "ORDER BY X.\"Cod_gestiune\", X.\"Agent\"")
                    .arg(values, m_crossTab->TableRef())
              : QStringLiteral("SELECT X.\"Cod_gestiune\", G.\"Denumire\", %1 FROM %2 X "
                               "LEFT JOIN \"Gest\" G ON G.\"Cod\" = X.\"Cod_gestiune\" "
                               "ORDER BY X.\"Cod_gestiune\"")
                    .arg(values, m_crossTab->TableRef());
    // These names are matched to the SELECT columns by position, so both lists have to change
    // together. ORDER BY on the warehouse also keeps its rows adjacent, which the form's group
    // footer relies on.
    QStringList all = agent ? QStringList{"Cod_gestiune", "Agent", "NumeGest", "NumeUser"}
                            : QStringList{"Cod_gestiune", "NumeGest"};
    all << fields << QStringLiteral("Total");
    rows.SetQuery(sql, {}, all);
    // A name missing from its catalog prints as the bare code; a blank agent as "(fara agent)".
    auto blank = [](const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); };
    if (agent) {
        // The indexes are SELECT positions: 0 warehouse code, 1 agent, 2 warehouse name, 3 user
        // name. The other kind has no agent column, so there the warehouse name is at 1.
        rows.AddComputed("Gestiune", [blank](const QVariantList& r) { return blank(r[2]) ? r[0] : r[2]; });
        rows.AddComputed("NumeAgent", [](const QVariantList& r) { return AgentCaption(r[1], r[3]); });
    } else {
        rows.AddComputed("Gestiune", [blank](const QVariantList& r) { return blank(r[1]) ? r[0] : r[1]; });
    }
}

// ---------------------------------------------------------------------------------------
// Report form

namespace {
// The headings and eight slots take 65 + 8 * 26.5 = 277, the width given to the title labels. A
// change to either constant or to SeriesWidth changes that sum.
constexpr double kLead = 65;      // the row headings
constexpr double kSlot = 26.5;    // one value column

// A ruled grid over the band: the outer border and a line at every column edge.
void addGrid(TQRBand* band, const QString& name, double height, const std::vector<double>& edges, double width)
{
    // The band takes over the grid, and the returned pointer is only used to set it up.
    auto* g = band->Add(std::make_unique<TQRPrintableGrid>());
    g->Name = name;
    g->Left = 0;
    g->Top = 0;
    g->Width = width;
    g->Height = height;
    // The screen measures and column lines are whole tenths of the band's units: an edge at 91.5
    // becomes 915. Rounding keeps a product just below a whole number from losing one.
    g->ScreenWidth = int(std::lround(width * 10));
    g->ScreenHeight = int(std::lround(height * 10));
    g->SetColsNo(1);
    for (double x : edges)
        g->SetColLine(int(std::lround(x * 10)));
}
}  // namespace

// Lays out one slice, from the row headings to the totals. The pivot must be built and series must
// lie below SeriesCount; the rows are bound first because every field and expression refers to
// m_rows.
TSalesPivotForm::TSalesPivotForm(const TSalesPivot& pivot, const QDate& from, const QDate& to, int series)
    : m_rows(pivot.Database())
{
    const bool agent = pivot.Kind() == TPivotKind::ByAgent;
    pivot.BindRows(m_rows);
    Rep.Name = agent ? "TOutAgGrpRep" : "TOutGestGrpRep";
    Rep.ReportTitle = agent ? "Situatie Vinzari Filiala / Agent / Produs" : "Situatie Vinzari pe Gestiuni/Grupe ";
    Rep.DataSet = &m_rows;
    Rep.Font.Size = 8;
    Rep.Page.Landscape = true;

    const int groups = pivot.GroupCount();
    const int first = series * TSalesPivot::SeriesWidth;
    // With 10 groups there are 11 columns. Series 0 takes columns 0 to 7; series 1 starts at 8 and
    // has 3 slots, so the grid is 65 + 3 * 26.5 = 144.5 wide. The clamp gives no slots, not a
    // negative count, for a series past the end.
    const int slotCount = std::clamp(pivot.ColumnCount() - first, 0, TSalesPivot::SeriesWidth);
    const double width = kLead + slotCount * kSlot;
    std::vector<double> edges = agent ? std::vector<double>{35, kLead} : std::vector<double>{kLead};
    // Only inner edges are listed, hence the start at 1: the first slot begins at kLead, which is
    // already in the list, and the outer border closes the last one.
    for (int j = 1; j < slotCount; ++j)
        edges.push_back(kLead + j * kSlot);

    TQRFont bold = Rep.Font;
    bold.Bold = true;
    TQRFont big = bold;
    big.Size = 12;
    auto* title = Rep.AddBand(rbTitle, 18, "Title");
    auto* t = title->AddLabel("Titlu", Rep.ReportTitle.trimmed(), 0, 0, 277, 7);
    t->Font = big;
    t->Alignment = Qt::AlignHCenter;
    title->AddLabel("InPerioada", QString::fromUtf8("în perioada"), 0, 8, 277, 5)->Alignment = Qt::AlignHCenter;
    title->AddLabel("Perioada", DateToStr(from) + " - " + DateToStr(to), 0, 12, 277, 5)->Alignment = Qt::AlignHCenter;

    auto* ch = Rep.AddBand(rbColumnHeader, 10, "ColumnHeader");
    addGrid(ch, "GridHeader", 10, edges, width);
    auto* detail = Rep.AddBand(rbDetail, 5, "Detail");
    addGrid(detail, "GridDetail", 5, edges, width);
    TQRBand* footer = nullptr;
    if (agent) {
        ch->AddLabel("HPctLucru", "Pct lucru", 1, 2.5, 33, 5)->Font = bold;
        ch->AddLabel("HAgent", "Agent", 36, 2.5, 28, 5)->Font = bold;
        detail->AddDBText("Gestiune", &m_rows, "Gestiune", 1, 0.3, 33, 4.5);
        detail->AddDBText("Agent", &m_rows, "NumeAgent", 36, 0.3, 28, 4.5);
        // A change of warehouse code closes the group and prints its footer, so a warehouse with
        // several agents gets one subtotal.
        auto* g = Rep.AddGroup("Q.Cod_gestiune", 0, 5);
        footer = g->Footer;
        footer->Name = "GestFooter";
        addGrid(footer, "GridGest", 5, edges, width);
        footer->AddLabel("LTotal", "Total", 1, 0.3, 63, 4.5)->Font = bold;
    } else {
        ch->AddLabel("HGestiune", "Gestiune", 1, 2.5, 63, 5)->Font = bold;
        detail->AddDBText("Gestiune", &m_rows, "Gestiune", 1, 0.3, 63, 4.5);
    }
    auto* summary = Rep.AddBand(rbSummary, 5, "Summary");
    addGrid(summary, "GridTotal", 5, edges, width);
    summary->AddLabel("LGrandTotal", agent ? "Grand Total" : "Total", 1, 0.3, 63, 4.5)->Font = bold;

    for (int j = 0; j < slotCount; ++j) {
        // j is the place on this page and c the column of the whole pivot: in series 1 the first
        // slot has j = 0 and c = 8. Component names use j and repeat in every form, while captions
        // and fields use c.
        const int c = first + j;
        const QString n = QString::number(j + 1);
        const QString field = TSalesPivot::ColumnField(c, groups);
        const double x = kLead + j * kSlot;
        auto* memo = ch->AddMemo("GR" + n + "Memo", {pivot.Captions().value(c)}, x + 0.5, 0.3, kSlot - 1, 9.4);
        memo->Alignment = Qt::AlignHCenter;
        memo->Font = bold;
        if (agent) {
            auto* v = detail->AddDBText("Gr" + n, &m_rows, field, x + 0.5, 0.3, kSlot - 1, 4.5, kSumMask);
            v->Alignment = Qt::AlignRight;
            auto* e = footer->AddExpr("QRExpr" + n, "SUM(Q." + field + ")", x + 0.5, 0.3, kSlot - 1, 4.5, kSumMask);
            e->Alignment = Qt::AlignRight;
            // Starts the subtotal afresh after each footer; without it the next warehouse would
            // include the sums of those before. The grand total below has no such reset, as it
            // covers all rows.
            e->ResetAfterPrint = true;
        } else {
            // one row per warehouse: its sums
            auto* e = detail->AddExpr("QRExpr" + n, "Q." + field, x + 0.5, 0.3, kSlot - 1, 4.5, kSumMask);
            e->Alignment = Qt::AlignRight;
        }
        auto* tot = summary->AddExpr("QRExprTot" + n, "SUM(Q." + field + ")", x + 0.5, 0.3, kSlot - 1, 4.5, kSumMask);
        tot->Alignment = Qt::AlignRight;
        tot->Font = bold;
    }
}

// ---------------------------------------------------------------------------------------
// Run procedures

namespace {
// Every step that can be cancelled comes before any table is touched. The pivot is declared after
// run and is therefore destroyed first, so the cross-tab is gone when run drops the answer table.
bool runPivot(QWidget* owner, QDateTime& fromDate, QDateTime& toDate, TPivotKind kind)
{
    TReportRun run(owner, Session().Database("TSTOCK"));
    QDate from = fromDate.date(), to = toDate.date();
    if (!run.Ask(AskInterval(owner, from, to)))
        return false;
    // The caller's dates change as soon as the interval is confirmed, even if the print dialog is
    // then cancelled. The time of day is set to midnight.
    fromDate = QDateTime(from, QTime(0, 0));
    toDate = QDateTime(to, QTime(0, 0));
    run.PresetOrientation(true);
    if (!run.Ask(ExecutePrintDialog(owner)))
        return false;
    const int orientation = PrintOrientation;  // as chosen, again before every series
    TSalesPivot pivot(run.Db(), kind);
    // Registered before Build, so the table is dropped even when the build fails halfway.
    run.OwnAnswerTable(pivot.LinesTable());
    return run.Guarded([&] {
        try {
            // Leaving the try block destroys the hourglass, so the normal cursor is back before a
            // message box or series question appears. Cross-tab errors are handled here; database
            // errors pass on to Guarded.
            TWaitCursor hourglass;
            pivot.Build(from, to);
        } catch (const ECrossTab& e) {
            MessageDlg(e.Message(), mtError, mbOK);
            return false;
        }
        if (pivot.GroupCount() == 0)
            return run.NoData(QString::fromUtf8(SalesPivotMsg::NothingToPrint));
        bool printed = false;
        for (int s = 0; s < pivot.SeriesCount(); ++s) {
            PrintOrientation = orientation;
            // Cancelling one series ends the loop and skips those after it. If an earlier series
            // was printed, the run still answers true.
            if (MessageDlg(SalesPivotMsg::Series(s + 1), mtInformation, mbOKCancel) != mrOk)
                break;
            TSalesPivotForm form(pivot, from, to, s);
            if (run.Print(form.Rep))
                printed = true;
        }
        run.Status(QString::fromUtf8(ReportMsg::Done));
        return printed;
    });
}
}  // namespace

bool RunAgentGroupSalesReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate)
{
    return runPivot(owner, fromDate, toDate, TPivotKind::ByAgent);
}

bool RunWarehouseGroupSalesReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate)
{
    return runPivot(owner, fromDate, toDate, TPivotKind::ByWarehouse);
}
