/*
 * Totals the quantities received and issued per catalog article over a period, then prints them
 * and, on request, exports them to a DBF file. The run procedure first has the totals built into
 * an answer table. The report and the export then both read that table through the same row
 * binding, so they show the same figures in the same order. Building must therefore come before
 * either of them. Lines whose article is not in the catalog stay out of the totals, but are
 * counted and mentioned under the printed list.
 */
#include "reports/inout_totals.h"

#include "controls/file_utils.h"
#include "controls/print_settings.h"
#include "controls/wait_cursor.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/db/dbf_file.h"
#include "reports/report_run.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace {
// The lines of the period: group, article, received, issued.
const char* const kMoves =
    "SELECT COALESCE(I.\"Cod_grupa\", '') AS g, COALESCE(I.\"Cod_articol\", '') AS a, "
    "COALESCE(I.\"Cantitate\", 0) AS qi, 0 AS qo "
    "FROM \"Doc_in\" D JOIN \"Item_in\" I ON I.\"Contor\" = D.\"Contor\" "
    "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ? "
    "UNION ALL "
    "SELECT COALESCE(I.\"Cod_grupa\", '') AS g, COALESCE(I.\"Cod_articol\", '') AS a, "
    "0 AS qi, COALESCE(I.\"Cantitate\", 0) AS qo "
    "FROM \"Doc_out\" D JOIN \"Item_out\" I ON I.\"Contor\" = D.\"Contor\" "
    "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ?";
// The width counts every character of the number, decimal point and sign included: 99999.9999 just
// fills the 10 places, while 100000 with four decimals needs 11. The text of InOutMsg::TooLarge
// spells out "N 10,4", so change it together with these.
constexpr int kQtyWidth = 10, kQtyDecimals = 4;
}  // namespace

QString InOutMsg::LeftOut(int lines)
{
    return QStringLiteral("Linii neincluse (articol lipsa din catalog): %1").arg(lines);
}

QString InOutMsg::TooLarge(const QString& field, double value, const QString& group, const QString& article)
{
    // All the texts go in through one arg call, so a percent sign followed by a digit inside an
    // article code is not taken for a placeholder.
    return QStringLiteral("Exportul nu s-a facut: cantitatea %1 a articolului %2 / %3 nu incape in campul %4 "
                          "(N 10,4) al fisierului %5.")
        .arg(FormatFloat("0.####", value), group, article, field, QString::fromUtf8(FileName));
}

QString InOutMsg::Replaced(const QString& field, int values, int codePage)
{
    return values == 1 ? QStringLiteral("O valoare din campul %1 are caractere care nu exista in codul de pagina %2; "
                                        "ele au fost scrise ca \"?\".")
                             .arg(field)
                             .arg(codePage)
                       : QStringLiteral("%1 valori din campul %2 au caractere care nu exista in codul de pagina %3; "
                                        "ele au fost scrise ca \"?\".")
                             .arg(values)
                             .arg(field)
                             .arg(codePage);
}

TInOutTotals::TInOutTotals(TDatabase& db) : m_db(MainPlace(db)) {}

// Rebuilds the answer table from nothing on each call, so a second call with other dates replaces
// the earlier totals and the left-out count.
void TInOutTotals::Build(const QDate& from, const QDate& to)
{
    TDatabase& priv = AnswerPlace(m_db);
    priv.DropTable(TableName());
    priv.CreateTable(TableName(),
                     ParseFieldDefs(QStringLiteral("Cod_grupa A8, Cod_Articol A30, Denumire A255, TotalIn N, TotalOut N")),
                     {});
    // kMoves has two date conditions, receipts first and issues second, so the pair of dates is
    // bound twice. Both days are included.
    const QVariantList period{from, to, from, to};
    TTransaction tr(m_db);
    // Each line carries its quantity in one column and 0 in the other, so a plain sum separates
    // them: receipts of 5 and 3 and an issue of 2 arrive as (5, 0), (3, 0) and (0, 2) and give 8
    // received, 2 issued. The join drops lines that have no catalog article.
    m_db.ExecRaw(QStringLiteral("INSERT INTO %1 (\"Cod_grupa\", \"Cod_Articol\", \"Denumire\", \"TotalIn\", \"TotalOut\") "
                                "SELECT C.\"Grupa\", C.\"Cod\", C.\"Denumire\", SUM(M.qi), SUM(M.qo) FROM (%2) M "
                                "JOIN \"Catalog\" C ON C.\"Grupa\" = M.g AND C.\"Cod\" = M.a "
                                "GROUP BY C.\"Grupa\", C.\"Cod\", C.\"Denumire\"")
                     .arg(priv.TableRef(TableName()), QString::fromUtf8(kMoves)),
                 period);
    tr.Commit();
    // Counts what the join above dropped, over the same lines and dates. The figure is in document
    // lines, not articles: one missing article used on three lines counts 3.
    QSqlQuery left = m_db.ExecRaw(QStringLiteral("SELECT COUNT(*) FROM (%1) M WHERE NOT EXISTS ("
                                                 "SELECT 1 FROM \"Catalog\" C WHERE C.\"Grupa\" = M.g AND C.\"Cod\" = M.a)")
                                      .arg(QString::fromUtf8(kMoves)),
                                  period);
    m_leftOut = left.next() ? left.value(0).toInt() : 0;
    left.finish();
}

// The order of the columns matters as well as their names: the export reads the values by
// position, 0 to 4, while the report finds them by field name.
void TInOutTotals::BindRows(TQueryRows& rows) const
{
    rows.SetQuery(QStringLiteral("SELECT \"Cod_grupa\", \"Cod_Articol\", \"Denumire\", COALESCE(\"TotalIn\", 0), "
                                 "COALESCE(\"TotalOut\", 0) FROM %1 ORDER BY \"Cod_grupa\", \"Cod_Articol\", \"Denumire\"")
                      .arg(AnswerPlace(m_db).TableRef(TableName())),
                  {}, {"Cod_grupa", "Cod_Articol", "Denumire", "TotalIn", "TotalOut"});
}

// Returns with Saved unset and a message when a quantity does not fit its field. DBF and file
// errors are not caught here; the caller turns them into messages.
TInOutExport ExportInOutTotals(const TInOutTotals& totals, const QString& privateDir, const QString& workingDir,
                               int codePage)
{
    TInOutExport result;
    struct Row {
        QString group, article, name;
        double in, out;
    };
    // The rows are held in memory because they are gone through twice, once to check the figures
    // and once to write them.
    std::vector<Row> rows;
    TQueryRows q(totals.Database());
    totals.BindRows(q);
    for (q.First(); !q.Eof(); q.Next())
        rows.push_back({q.Value(0).toString(), q.Value(1).toString(), q.Value(2).toString(), q.Value(3).toDouble(),
                        q.Value(4).toDouble()});
    // Every figure must fit before anything is written.
    for (const Row& r : rows) {
        for (const auto& [field, v] : {std::pair{"TotalIn", r.in}, std::pair{"TotalOut", r.out}}) {
            if (!DbfFits(v, kQtyWidth, kQtyDecimals)) {
                result.Message = InOutMsg::TooLarge(QString::fromUtf8(field), v, r.group, r.article);
                return result;
            }
        }
    }
    const QString name = QString::fromUtf8(InOutMsg::FileName);
    const QString scratch = QDir(privateDir).filePath(name);
    // Clears a scratch file that an earlier, interrupted export may have left behind.
    QFile::remove(scratch);
    std::vector<std::pair<QString, int>> replaced;
    {
        // The inner block ends the writer's life before the file is copied. The fields are
        // declared in the order in which Append passes its values, so the two must change
        // together.
        TDbfWriter dbf(scratch, codePage);
        dbf.AddField("Cod_gr", 'C', 8);
        dbf.AddField("Cod_Art", 'C', 30);
        dbf.AddField("Denumire", 'C', 100);
        dbf.AddField("TotalIn", 'N', kQtyWidth, kQtyDecimals);
        dbf.AddField("TotalOut", 'N', kQtyWidth, kQtyDecimals);
        for (const Row& r : rows)
            dbf.Append({r.group, r.article, r.name, r.in, r.out});
        dbf.Close();
        // Copied out here because the writer no longer exists when the message is put together.
        replaced = dbf.Replaced();
    }
    result.Path = QDir::toNativeSeparators(QDir(workingDir).absoluteFilePath(name));
    LZCopyFile(scratch, QDir(workingDir).filePath(name));
    QFile::remove(scratch);
    // Reached only after the copy, so an exception on the way never yields a result marked as
    // saved.
    result.Saved = true;
    result.Message = QString::fromUtf8(InOutMsg::Saved) + result.Path;
    // One sentence per affected field, while result.Replaced adds them up: 2 values in one field
    // and 1 in another give 3. Any count above 0 makes the caller show a warning.
    for (const auto& [field, values] : replaced) {
        result.Message += "\r" + InOutMsg::Replaced(field, values, codePage);
        result.Replaced += values;
    }
    return result;
}

// Needs totals that are already built. The report keeps pointers to m_rows, so the rows must live
// as long as Rep is in use.
TRepListaInOutFrm::TRepListaInOutFrm(const TInOutTotals& totals, const QDate& from, const QDate& to)
    : m_rows(totals.Database())
{
    totals.BindRows(m_rows);
    Rep.Name = "TRepListaInOutFrm";
    Rep.ReportTitle = QString::fromUtf8(InOutMsg::Title);
    Rep.DataSet = &m_rows;
    Rep.Font.Size = 8;
    TQRFont bold = Rep.Font;
    bold.Bold = true;
    TQRFont big = bold;
    big.Size = 12;
    auto* title = Rep.AddBand(rbTitle, 14, "Title");
    auto* t = title->AddLabel("Titlu", Rep.ReportTitle, 0, 0, 190, 7);
    t->Font = big;
    t->Alignment = Qt::AlignHCenter;
    title->AddLabel("Perioada", DateToStr(from) + "-" + DateToStr(to), 0, 8, 190, 5)->Alignment = Qt::AlignHCenter;
    struct Col { const char* name; const char* caption; const char* field; double left, width; bool number; };
    // Each left edge is the previous one plus its width (0, 18, 60, 140, 165), and the last column
    // ends at 190, the width of the title and the line. Widening one column means moving those
    // after it.
    const Col cols[] = {
        {"Grupa", "Grupa", "Cod_grupa", 0, 18, false},
        {"Cod", "Cod articol", "Cod_Articol", 18, 42, false},
        {"Denumire", "Denumire", "Denumire", 60, 80, false},
        {"TotalIn", "Total intrari", "TotalIn", 140, 25, true},
        {"TotalOut", "Total iesiri", "TotalOut", 165, 25, true},
    };
    auto* ch = Rep.AddBand(rbColumnHeader, 6, "ColumnHeader");
    auto* d = Rep.AddBand(rbDetail, 4.5, "Detail");
    for (const Col& c : cols) {
        auto* h = ch->AddLabel(QStringLiteral("H") + c.name, c.caption, c.left, 0.5, c.width, 5);
        h->Font = bold;
        auto* v = d->AddDBText(c.name, &m_rows, c.field, c.left, 0, c.width, 4.5, c.number ? "#,##0.####" : "");
        if (c.number) {
            h->Alignment = Qt::AlignRight;
            v->Alignment = Qt::AlignRight;
        }
    }
    ch->AddShape("Linie", qrsHorLine, 0, 5.5, 190, 0.5);
    // The summary band exists only when something was left out, so a complete list ends without a
    // note.
    if (totals.LeftOut() > 0) {
        auto* s = Rep.AddBand(rbSummary, 7, "Summary");
        s->AddLabel("Omise", InOutMsg::LeftOut(totals.LeftOut()), 0, 2, 190, 5);
    }
    auto* pf = Rep.AddBand(rbPageFooter, 6, "PageFooter");
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, 160, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;
}

// Returns False when the print dialog is given up; otherwise the result tells whether the list was
// printed, whatever happens to the export.
bool RunInOutListReport(QWidget* owner, QDateTime fromDate, QDateTime toDate)
{
    TReportRun run(owner, Session().Database("TSTOCK"));
    run.DefaultPrintParameters("Arial", 8, false);
    if (!run.Ask(ExecutePrintDialog(owner)))
        return false;
    if (owner)
        owner->repaint();
    // The time of day is dropped, since the period is bound as whole days.
    const QDate from = fromDate.date(), to = toDate.date();
    TInOutTotals totals(run.Db());
    run.OwnAnswerTable(TInOutTotals::TableName());
    return run.Guarded([&] {
        run.Status(QStringLiteral(" Listez..."));
        {
            // The block limits the hourglass to the building of the totals, so it is gone before
            // the report and the question appear.
            TWaitCursor hourglass;
            totals.Build(from, to);
        }
        TRepListaInOutFrm form(totals, from, to);
        const bool printed = run.Print(form.Rep);
        // Asked even when printing was cancelled, so the file can be had without a printout.
        if (MessageDlg(QString::fromUtf8(InOutMsg::AskExport), mtConfirmation, mbYesNo) != mrYes)
            return printed;
        // Export errors of these two kinds end here as a message, so they do not change the result
        // of a list already printed.
        try {
            const TInOutExport e = ExportInOutTotals(totals, PrivateDir, WorkingDir, CurrentSettings.ExportCodePage);
            MessageDlg(e.Message, !e.Saved ? mtError : e.Replaced > 0 ? mtWarning : mtInformation, mbOK);
        } catch (const EDbfError& e) {
            MessageDlg(e.Message(), mtError, mbOK);
        } catch (const EInOutError& e) {
            MessageDlg(e.Message(), mtError, mbOK);
        }
        return printed;
    });
}
