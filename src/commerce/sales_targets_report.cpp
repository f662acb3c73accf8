/*
 * Computes how far sales reached their targets in a period and prints the result grouped by key,
 * with totals for each group and for the whole report. The two public run functions differ in the
 * dimension they hand to runTargetReport, which asks the period, builds the rows, shows the print
 * settings and then creates the form. The form copies the rows into its own data source named Q,
 * so the field names given there must agree with those used by the bands and the sums. Row
 * percentages are stored as text when the rows are copied, while those of the totals are worked
 * out during printing.
 */
#include "commerce/sales_targets_report.h"

#include "controls/date_dialogs.h"
#include "controls/print_settings.h"
#include "frame/report_choices.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "reports/report_run.h"

namespace {
const char* const kSumMask = "#,##0.00";
constexpr double kColWidth = 27;

// Percentage of two totals of a band, "-" for a zero target.
void percentOf(TQRBand* band, const QString& name, TQRExpr* sales, TQRExpr* target, double left)
{
    // The sum itself is not what gets printed: BeforePrint replaces it with the ratio of the two
    // totals. Percentages cannot be added up: sales of 50 against 100 and 50 against 400 make 100
    // against 500, which is 20 percent and not 50 plus 12.5.
    auto* e = band->AddExpr(name, "SUM(Q.IsMoney)", left, 0, kColWidth, 5);
    e->Alignment = Qt::AlignRight;
    e->ResetAfterPrint = band->BandType != rbSummary;
    e->BeforePrint = [sales, target](TQRPrintable&, QString& text, bool&) {
        text = TargetPercentText(sales->Value().toDouble(), target->Value().toDouble());
    };
}
}  // namespace

TQRTargetForm::TQRTargetForm(const TTargetDimension& dim, const std::vector<TTargetAchievementRow>& rows,
                             const QDate& from, const QDate& to)
    : Rows("Q", {"Cheie", "Nume", "Cod_grupa", "Grupa", "Target", "LTarget", "IsMoney", "ProcAn", "ProcPer"})
{
    // The dimension is recognised by its address, so pass the object that Agents() returns; an
    // equal copy would get the warehouse report name and captions.
    const bool agents = &dim == &TTargetDimension::Agents();
    Rep.Name = agents ? "QRTargetAForm" : "QRTargetForm";
    Rep.ReportTitle = "Realizarea targetului";
    Rep.Font.Name = "Arial";
    Rep.Font.Size = 8;
    Rep.DataSet = &Rows;
    // The values follow the order of the field list given to Rows. A key or group without a name
    // is shown by its code.
    for (const TTargetAchievementRow& r : rows)
        Rows.Append({r.Key, r.KeyName.isEmpty() ? r.Key : r.KeyName, r.Group, r.GroupName.isEmpty() ? r.Group : r.GroupName,
                     r.YearTarget, r.PeriodTarget, r.Sales, TargetPercentText(r.Sales, r.YearTarget),
                     TargetPercentText(r.Sales, r.PeriodTarget)});

    TQRFont bold = Rep.Font;
    bold.Bold = true;
    auto* title = Rep.AddBand(rbTitle, 10, "Title");
    TQRFont big = bold;
    big.Size = 11;
    title->AddLabel("Titlu", "Realizarea targetului in perioada " + DateToStr(from) + " - " + DateToStr(to), 0, 0, 190, 6)
        ->Font = big;

    auto* ch = Rep.AddBand(rbColumnHeader, 10, "ColumnHeader");
    // The left positions serve the headings, the detail fields and the totals alike. They lie
    // kColWidth apart, 55, 82, 109, 136 and 163, and the last column ends at 163 + 27 = 190, the
    // width of the header line.
    struct Col {
        const char* name;
        const char* line1;
        const char* line2;
        double left;
    } cols[] = {{"TAnual", "Targetul anual", "", 55},
                {"TPer", "Target pe perioada", "specificata", 82},
                {"Real", "Realizarea", "", 109},
                {"PAn", "Procentul ", "pe an", 136},
                {"PPer", "", "pe perioada", 163}};
    for (const Col& c : cols) {
        ch->AddLabel(QStringLiteral("L1") + c.name, c.line1, c.left, 0, kColWidth, 5)->Alignment = Qt::AlignRight;
        ch->AddLabel(QStringLiteral("L2") + c.name, c.line2, c.left, 5, kColWidth, 5)->Alignment = Qt::AlignRight;
    }
    ch->AddShape("LinieCap", qrsHorLine, 0, 9.5, 190, 0.5);

    // A new group starts when Cheie changes, so the rows of one key must arrive next to each
    // other; they are printed in the order received.
    auto* group = Rep.AddGroup("Q.Cheie", 6, 6);
    group->Header->AddLabel("LCheie", dim.KeyCaption + " ", 0, 0, 20, 5)->Font = bold;
    group->Header->AddDBText("Nume", &Rows, "Nume", 20, 0, 100, 5)->Font = bold;

    auto* d = Rep.AddBand(rbDetail, 5, "Detail");
    d->AddLabel("LGrupa", "Grupa ", 4, 0, 12, 5);
    d->AddDBText("Grupa", &Rows, "Grupa", 16, 0, 38, 5);
    const char* fields[] = {"Target", "LTarget", "IsMoney", "ProcAn", "ProcPer"};
    // fields[i] belongs under cols[i]. The first three are amounts and take the number mask; the
    // last two are already formatted text.
    for (int i = 0; i < 5; ++i) {
        auto* t = d->AddDBText(QStringLiteral("D") + fields[i], &Rows, fields[i], cols[i].left, 0, kColWidth, 5,
                               i < 3 ? kSumMask : "");
        t->Alignment = Qt::AlignRight;
    }

    auto totals = [&](TQRBand* band, const QString& prefix, const QString& caption) {
        band->AddLabel(prefix + "L", caption, 4, 0, 50, 5)->Font = bold;
        TQRExpr* sums[3];
        for (int i = 0; i < 3; ++i) {
            sums[i] = band->AddExpr(prefix + fields[i], QStringLiteral("SUM(Q.%1)").arg(fields[i]), cols[i].left, 0, kColWidth, 5,
                                    kSumMask);
            sums[i]->Alignment = Qt::AlignRight;
            // The group footer starts again from zero after printing, so the next key gets its own
            // total; the summary prints once and keeps its sum. percentOf follows the same rule.
            sums[i]->ResetAfterPrint = band->BandType != rbSummary;
        }
        // Sales, at index 2, are divided by the annual target at 0 here and by the period target
        // at 1 below.
        percentOf(band, prefix + "PAn", sums[2], sums[0], cols[3].left);
        percentOf(band, prefix + "PPer", sums[2], sums[1], cols[4].left);
    };
    totals(group->Footer, "TotCheie", agents ? "Total pe agent" : "Total gestiune ");
    auto* sum = Rep.AddBand(rbSummary, 7, "Summary");
    totals(sum, "TotGen", "Total general ");

    auto* pf = Rep.AddBand(rbPageFooter, 6, "PageFooter");
    pf->AddSysData("DataOra", qrsDateTime, 0, 1, 50, 4);
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, 160, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;
}

namespace {
bool runTargetReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate, const TTargetDimension& dim)
{
    TDatabase& db = Session().Database("TSTOCK");
    TReportRun run(owner, db);
    QDate from = fromDate.date(), to = toDate.date();
    // The dialog works on local copies, so giving up here leaves the caller's dates as they were.
    if (!run.Ask(AskInterval(owner, from, to))) return false;
    // Written back before anything is computed, so the chosen period is kept even when the print
    // dialog is cancelled or no rows are found.
    fromDate = QDateTime(from, QTime(0, 0));
    toDate = QDateTime(to, QTime(0, 0));
    return run.Guarded([&] {
        run.BeginProcessing();
        const std::vector<TTargetAchievementRow> rows = TTargetAchievement(db, dim).Build(from, to);
        run.EndProcessing();
        if (!run.Ask(ExecutePrintDialog(owner))) return false;
        if (rows.empty()) {
            MessageDlg(QString::fromUtf8(TargetMsg::NoTargets) + "\r", mtError, mbOK);
            return false;
        }
        // The report points into the form's Rows, so the form has to live until Print returns.
        TQRTargetForm form(dim, rows, from, to);
        return run.Print(form.Rep);
    });
}
}  // namespace

bool RunTargetReport(QWidget* owner, QDateTime& from, QDateTime& to)
{
    return runTargetReport(owner, from, to, TTargetDimension::Warehouses());
}

bool RunTargetAReport(QWidget* owner, QDateTime& from, QDateTime& to)
{
    return runTargetReport(owner, from, to, TTargetDimension::Agents());
}

void RegisterTargetReportRunners()
{
    for (auto [name, run] : {std::pair{"TargetWarehouses", &RunTargetReport}, std::pair{"TargetAgents", &RunTargetAReport}})
        RegisterReportRunner(name, [run](QWidget* owner, TReportChoices& c) {
            // Both dates are dereferenced below and passed by reference, which lets the run write
            // the chosen period back into the choices.
            if (!c.FromDate || !c.ToDate) return false;
            return run(owner, *c.FromDate, *c.ToDate);
        });
}
