#pragma once
// One way of laying out a listing over its rows: a heading (an optional first line, then a
// text, the name of the page's warehouse or agent and the period), the column titles, the
// nested groups with their headings and total lines, the detail line and the summary, all
// from a description. The document lists and the daily sales are such descriptions.
#include "platform/report/report.h"

#include <QDate>
#include <vector>

class TReportDataSource;

enum class TColKind { Text, Date, Money, Price, Quantity };

struct TListColumn {
    QString Name;    // the printed item's name (the detail's text is named so)
    QString Title;   // column title
    QString Field;   // the row's field
    double Left = 0, Width = 20;
    TColKind Kind = TColKind::Text;
    QString Over;    // a title printed above this one (e.g. "Achizitie" over price and value)
};

struct TListGroup {
    QString Name;         // band names: "GH" + Name, "GF" + Name; items named after it
    QString Key;          // the row field the group breaks on
    bool NewPage = false;
    QString HeaderLabel;  // e.g. "Client:"; empty with no header fields: no header
    QStringList HeaderFields;
    QString FooterLabel;  // e.g. "Total client:"; empty with no sums: no footer
    QString FooterField;  // a row field printed after the footer label (e.g. the group's name)
    QStringList Sums;     // fields summed in the footer, under their columns
};

struct TListLayout {
    QString ReportName;   // the form's name
    QString Title;        // the report title
    bool Landscape = false;
    QString FirstLine;    // an optional line above the heading
    QString HeadingLabel; // e.g. "Documente de iesire; gestiunea:"
    QString HeadingField; // the row field printed after it (warehouse or agent name); may be empty
    bool Period = true;   // "în perioada" and the period after it
    std::vector<TListColumn> Columns;
    std::vector<TListGroup> Groups;  // outermost first
    QString SummaryLabel; // "Total general:"; empty: no summary
    QStringList SummarySums;
    QString SummaryLabel2;  // a second summary line, e.g. "Valoare totala + TVA:"
    QStringList SummarySums2;
    QString SummaryUnder2;  // the column (field) its sum prints under; empty: its own
    QString TotalsUnit;   // printed after every total line (a currency), empty: none
    QString UnitBeside;   // the column whose place the unit takes (its Name)
};

// Masks of the columns and totals.
QString ListColumnMask(TColKind kind);

// Builds the report's bands over `rows` (a source named "Q"). `from` and `to` are read
// when the report prints, so they may be set after.
class TListReport {
public:
    TListReport(TQuickRep& rep, TReportDataSource* rows, const TListLayout& layout);
    QDate From, To;
    // Sum items of a total line: "<group Name>_<field>" or "Tot_<field>" for the summary.
    static QString SumName(const QString& group, const QString& field);
    const TListLayout& Layout() const { return m_layout; }

private:
    void addSums(TQRBand* band, const QString& prefix, const QStringList& sums, bool reset,
                 const QString& under = QString());
    const TListColumn* column(const QString& field) const;
    double labelRoom(const QStringList& sums, double least) const;
    TQuickRep& m_rep;
    TReportDataSource* m_rows;
    TListLayout m_layout;
};
