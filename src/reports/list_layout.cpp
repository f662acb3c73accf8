/*
 * Turns a description of a listing into the bands of a printable report: page heading, column
 * titles, detail line, nested groups, summary and page footer. The work is done once, in the
 * constructor, from a copy of the description, and printing then runs on the bands and expressions
 * left in the report. Titles, values, sums and the room for a total's caption are all placed from
 * the column positions. The period text is worked out only at print time, through a callback into
 * this object, which must therefore stay alive at its address until printing ends.
 */
#include "reports/list_layout.h"

#include "platform/core/formats.h"

// Forced and optional decimals differ by kind: 2.5 shows two decimals as money or price and one as
// a quantity. A price may run to four decimals. Text and dates get an empty mask.
QString ListColumnMask(TColKind kind)
{
    switch (kind) {
    case TColKind::Money: return QStringLiteral("#,##0.00");
    case TColKind::Price: return QStringLiteral("#,##0.00##");
    case TColKind::Quantity: return QStringLiteral("#,##0.###");
    default: return QString();
    }
}

QString TListReport::SumName(const QString& group, const QString& field)
{
    return (group.isEmpty() ? QStringLiteral("Tot") : group) + "_" + field;
}

// The first column with the field wins. The pointer leads into `m_layout`, and null means that the
// listing does not show the field.
const TListColumn* TListReport::column(const QString& field) const
{
    for (const TListColumn& c : m_layout.Columns)
        if (c.Field == field) return &c;
    return nullptr;
}

// The room a total line leaves its caption: up to the first of its sums; `least` without sums.
double TListReport::labelRoom(const QStringList& sums, double least) const
{
    // -1 stands for "no sum found yet". With sums in columns starting at 100 and 60 the caption
    // gets 59, one unit short of the leftmost, whatever the order of `sums`.
    double room = -1;
    for (const QString& f : sums)
        if (const TListColumn* c = column(f); c && (room < 0 || c->Left - 1 < room)) room = c->Left - 1;
    return room >= 0 ? room : least;
}

void TListReport::addSums(TQRBand* band, const QString& prefix, const QStringList& sums, bool reset, const QString& under)
{
    for (const QString& f : sums) {
        // `under` lends its column's place and mask to the sum, while the name and expression
        // still come from `f`. A field without a column is skipped silently.
        const TListColumn* c = column(under.isEmpty() ? f : under);
        if (!c) continue;
        // Sums of prices take the money mask, so they print two decimals.
        const QString mask = c->Kind == TColKind::Quantity ? ListColumnMask(TColKind::Quantity)
                                                            : ListColumnMask(TColKind::Money);
        auto* e = band->AddExpr(SumName(prefix, f), "SUM(Q." + f + ")", c->Left, 0, c->Width, 5, mask);
        e->Alignment = Qt::AlignRight;
        // Group footers pass true so that the next group starts from zero; the summary passes
        // false.
        e->ResetAfterPrint = reset;
    }
    if (!m_layout.TotalsUnit.isEmpty() && !sums.isEmpty()) {
        for (const TListColumn& c : m_layout.Columns)
            if (c.Name == m_layout.UnitBeside)
                band->AddLabel((prefix.isEmpty() ? QStringLiteral("Tot") : prefix) + "_Unit", m_layout.TotalsUnit, c.Left, 0,
                               c.Width, 5);
    }
}

TListReport::TListReport(TQuickRep& rep, TReportDataSource* rows, const TListLayout& layout)
    : m_rep(rep), m_rows(rows), m_layout(layout)
{
    rep.Name = layout.ReportName;
    rep.ReportTitle = layout.Title;
    rep.DataSet = rows;
    rep.Font.Name = "Arial";
    rep.Font.Size = 8;
    rep.Page.Landscape = layout.Landscape;
    const double width = layout.Landscape ? 277 : 190;

    // Heading on every page: the page's warehouse (or agent) is the current row's.
    TQRFont bold = rep.Font;
    bold.Bold = true;
    bold.Size = 10;
    // A first line pushes the heading down by 6 and makes the band 14 high instead of 8.
    const double top = layout.FirstLine.isEmpty() ? 0 : 6;
    auto* ph = rep.AddBand(rbPageHeader, top + 8, "PageHeader");
    if (!layout.FirstLine.isEmpty()) ph->AddLabel("Titlu1", layout.FirstLine, 0, 0, width, 5)->Font = bold;
    auto* t = ph->AddLabel("Titlu", layout.HeadingLabel, 0, top, 74, 5);
    t->Font = bold;
    // `x` runs along the heading line. With a heading field the period caption starts at 126 and
    // the dates at 147, ending at 189, inside the portrait width of 190.
    double x = 75;
    if (!layout.HeadingField.isEmpty()) {
        ph->AddDBText("TitluNume", rows, layout.HeadingField, x, top, 50, 5)->Font = bold;
        x += 51;
    }
    if (layout.Period) {
        ph->AddLabel("LPerioada", QString::fromUtf8("în perioada"), x, top, 20, 5)->Font = bold;
        auto* p = ph->AddLabel("Perioada", QString(), x + 21, top, 42, 5);
        p->Font = bold;
        p->BeforePrint = [this](TQRPrintable&, QString& text, bool&) { text = DateToStr(From) + " - " + DateToStr(To); };
    }

    // Column titles (a title "over" others takes the first line).
    bool over = false;
    // One column with an upper title is enough to move the titles of all columns to the second
    // line, which keeps them level.
    for (const TListColumn& c : layout.Columns) over = over || !c.Over.isEmpty();
    const double chH = over ? 10 : 6;
    auto* ch = rep.AddBand(rbColumnHeader, chH, "ColumnHeader");
    auto* d = rep.AddBand(rbDetail, 5, "Detail");
    for (const TListColumn& c : layout.Columns) {
        const bool number = c.Kind == TColKind::Money || c.Kind == TColKind::Price || c.Kind == TColKind::Quantity;
        if (!c.Over.isEmpty()) {
            auto* o = ch->AddLabel("O" + c.Name, c.Over, c.Left, 0, c.Width, 5);
            o->Alignment = number ? Qt::AlignRight : Qt::AlignLeft;
        }
        auto* h = ch->AddLabel("T" + c.Name, c.Title, c.Left, over ? 5 : 0, c.Width, 5);
        if (number) h->Alignment = Qt::AlignRight;
        auto* v = d->AddDBText(c.Name, rows, c.Field, c.Left, 0, c.Width, 5, ListColumnMask(c.Kind));
        if (number) v->Alignment = Qt::AlignRight;
    }
    ch->AddShape("LinieCap", qrsHorLine, 0, chH - 0.5, width, 0.5);

    for (const TListGroup& g : layout.Groups) {
        const bool header = !g.HeaderLabel.isEmpty() || !g.HeaderFields.isEmpty();
        const bool footer = !g.FooterLabel.isEmpty() || !g.Sums.isEmpty();
        // A footer height of -1 asks for no footer band, hence the null test below. The header is
        // used even at height 0, because it carries the name and the page break.
        auto* grp = rep.AddGroup("Q." + g.Key, header ? 6 : 0, footer ? 7 : -1);
        grp->Header->Name = "GH" + g.Name;
        grp->Header->ForceNewPage = g.NewPage;
        if (header) {
            double hx = 0;
            if (!g.HeaderLabel.isEmpty()) {
                grp->Header->AddLabel("L" + g.Name, g.HeaderLabel, 0, 0, 30, 5)->Font = bold;
                hx = 31;
            }
            for (int i = 0; i < g.HeaderFields.size(); ++i) {
                // The last header field gets the wide place. After a label, two fields stand at 31
                // (30 wide) and 62 (100 wide).
                const double w = i + 1 == g.HeaderFields.size() ? 100 : 30;
                grp->Header->AddDBText(g.Name + (i ? QString::number(i + 1) : QString()), rows, g.HeaderFields[i], hx, 0, w, 5)
                    ->Font = bold;
                hx += w + 1;
            }
        }
        if (grp->Footer) {
            grp->Footer->Name = "GF" + g.Name;
            if (!g.FooterLabel.isEmpty())
                grp->Footer->AddLabel("LT" + g.Name, g.FooterLabel, 0, 0, g.FooterField.isEmpty() ? labelRoom(g.Sums, 30) : 30, 5)
                    ->Font = bold;
            if (!g.FooterField.isEmpty())
                grp->Footer->AddDBText("NT" + g.Name, rows, g.FooterField, 31, 0, 50, 5)->Font = bold;
            addSums(grp->Footer, g.Name, g.Sums, true);
        }
    }

    if (!layout.SummaryLabel.isEmpty()) {
        auto* sum = rep.AddBand(rbSummary, layout.SummaryLabel2.isEmpty() ? 7 : 13, "Summary");
        sum->AddLabel("LTotal", layout.SummaryLabel, 0, 0, labelRoom(layout.SummarySums, 40), 5)->Font = bold;
        addSums(sum, QString(), layout.SummarySums, false);
        if (!layout.SummaryLabel2.isEmpty()) {
            // The second line's items sit 6 mm lower.
            const size_t before = sum->Items().size();
            sum->AddLabel("LTotal2", layout.SummaryLabel2, 0, 0,
                          labelRoom(layout.SummaryUnder2.isEmpty() ? layout.SummarySums2 : QStringList{layout.SummaryUnder2}, 40),
                          5)->Font = bold;
            addSums(sum, QString(), layout.SummarySums2, false, layout.SummaryUnder2);
            for (size_t i = before; i < sum->Items().size(); ++i) sum->Items()[i]->Top = 6;
        }
    }

    auto* pf = rep.AddBand(rbPageFooter, 6, "PageFooter");
    pf->AddSysData("DataOra", qrsDateTime, 0, 1, 50, 4);
    auto* pg = pf->AddSysData("Pagina", qrsPageNumber, width - 30, 1, 30, 4);
    pg->Text = "Pagina ";
    pg->Alignment = Qt::AlignRight;
}
