#pragma once
// "Lista intrarilor si iesirilor": for every article moved in a period, the quantity
// received and the quantity issued over all warehouses, printed from the answer table
// "TotalInOut" and, on request, exported as the dBASE file "InOut.DBF" into the working
// directory for other programs.
//
// The totals are one set-based statement over the receipt and issue lines registered in
// the period, matched with the catalog on group and code; lines whose article is not in
// the catalog are not counted, and the list says at its foot how many were left out.
//
// The export checks every figure against its N(10,4) field before it writes anything; a
// figure that does not fit refuses the export with its message and leaves an earlier
// "InOut.DBF" as it was (the file is written in the private directory and copied over the
// target under a temporary name).
#include "platform/report/report.h"
#include "reports/query_rows.h"

#include <QDate>
#include <QDateTime>

class TDatabase;

namespace InOutMsg {
inline const char* Title = "Lista intrarilor si iesirilor";
inline const char* AskExport = "Doriti export ?";
inline const char* Saved = "Fisier salvat: ";
inline const char* FileName = "InOut.DBF";
// "Linii neincluse (articol lipsa din catalog): 3"
QString LeftOut(int lines);
// The refusal of a figure too large for its field.
QString TooLarge(const QString& field, double value, const QString& group, const QString& article);
// Saved, but `values` values of `field` had characters the code page lacks, written as "?".
QString Replaced(const QString& field, int values, int codePage);
}  // namespace InOutMsg

class TInOutTotals {
public:
    explicit TInOutTotals(TDatabase& db);

    static QString TableName() { return QStringLiteral("TotalInOut"); }
    TDatabase& Database() const { return m_db; }

    // Rebuilds the totals of the period; the lines left out (article not in the catalog).
    void Build(const QDate& from, const QDate& to);
    int LeftOut() const { return m_leftOut; }

    // The rows in order of group, article and name.
    void BindRows(TQueryRows& rows) const;

private:
    TDatabase& m_db;
    int m_leftOut = 0;
};

struct TInOutExport {
    bool Saved = false;
    QString Path;      // the file written in the working directory
    QString Message;   // "Fisier salvat: <path>" (and what was changed), or the refusal
    int Replaced = 0;  // values written with "?" for characters the code page lacks
};

// Writes the built totals as "InOut.DBF" (Cod_gr C8, Cod_Art C30, Denumire C100 in the code
// page, TotalIn and TotalOut N(10,4)) through `privateDir` into `workingDir`. ș ț go as the
// code page's ş ţ; a value with a character the code page cannot hold is still written (with
// "?" for it), and the message says, after "Fisier salvat: <path>", in which field and how
// many values were changed.
TInOutExport ExportInOutTotals(const TInOutTotals& totals, const QString& privateDir, const QString& workingDir,
                               int codePage);

class TRepListaInOutFrm {
public:
    TRepListaInOutFrm(const TInOutTotals& totals, const QDate& from, const QDate& to);
    TQuickRep Rep;

private:
    TQueryRows m_rows;
};

// The period is the main window's (asked before); True when the list was printed.
bool RunInOutListReport(QWidget* owner, QDateTime fromDate, QDateTime toDate);
