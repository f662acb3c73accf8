#pragma once
// The VAT journals of a period: the sales journal "Jurnal pentru vanzari" over the issue
// documents and the purchase journal "Jurnal pentru cumparari" over the receipt documents
// of the types chosen in the settings (bound, never spliced into the SQL), one row per
// document with its base, VAT and total split by VAT rate.
//
// The cross-tab sums the lines of the period, read straight from one query, into one row per
// document with a column per rate found, the three rates of the settings always (should the
// other rates be too many for its columns, they share one column "alte"). A line's rate is
// its article's (matched on group and code) when the line's own VAT fits that rate; a line
// whose VAT does not fit it (the article's rate changed after the line was written) or whose
// article is gone takes the configured rate its VAT fits, else the rate its VAT and base
// give. So a line's VAT always lands in a column that prints it, never in the zero rate's
// base-only column, and the VAT of the footer is the VAT charged in the period. Lines at a
// rate other than the three configured ones print in the "other rates" columns, which count
// in the document total, and the run warns naming those rates. The reduced rate prints in
// its own column pair, so the printed columns of a row add up to its total.
#include "frame/defaults.h"
#include "platform/report/report.h"
#include "reports/query_rows.h"

#include <QDate>
#include <QDateTime>
#include <memory>
#include <optional>

class TDatabase;
class TCrossTab;

enum class TJournalKind { Sales, Purchases };

namespace VatJournalMsg {
inline const char* Processing = "Prelucrez datele...";
// "Exista linii cu alte cote de TVA decat cele din setari: 24%, 5%. ..."
QString OtherRates(const QList<double>& rates);
}  // namespace VatJournalMsg

class TVatJournal {
public:
    TVatJournal(TDatabase& db, const TSettings& settings, TJournalKind kind);
    ~TVatJournal();
    TVatJournal(const TVatJournal&) = delete;
    TVatJournal& operator=(const TVatJournal&) = delete;

    // The SQL spelling of the built cross-tab (dropped when the journal ends).
    QString CrossTabRef() const;

    // The column label of a rate ("19"), and of the other rates when they share one column.
    static QString RateLabel(double rate);
    static inline const char* OtherLabel = "alte";
    // The built cross-tab's column of a rate (-1: none), the columns of the other rates, and
    // the field of a value ("Baza", "Total", "TVA") in a column.
    int RateColumn(double rate) const;
    QList<int> OtherColumns() const;
    QString ValueField(const QString& value, int column) const;

    // Rebuilds the lines and the cross-tab for the documents dated in the period.
    void Build(const QDate& from, const QDate& to);
    // The rates of the period's lines that are none of the three of the settings (read
    // once after a build, and only when the built journal has sums at other rates).
    QList<double> OtherRates() const;
    // The document types of the journal from the settings ("AE;FCT").
    QStringList Types() const;

    TJournalKind Kind() const { return m_kind; }
    TDatabase& Database() const { return m_db; }
    const TSettings& Settings() const { return m_settings; }

private:
    TDatabase& m_db;
    const TSettings& m_settings;
    TJournalKind m_kind;
    std::unique_ptr<TCrossTab> m_crossTab;
    QString m_linesSql;  // the period's lines with their rate k, and its values
    QVariantList m_linesParams;
    bool m_eachRate = true;  // a column per rate; else the other rates share "alte"
    mutable std::optional<QList<double>> m_otherRates;
};

// The report forms over the cross-tab of a built journal.
class TJournalForm {
public:
    TJournalForm(TVatJournal& journal, const QDate& from, const QDate& to);
    TQuickRep Rep;
    TQueryRows& Rows() { return m_rows; }

private:
    TQueryRows m_rows;
};

// The run procedures: True when the report reached preview or print.
bool RunSalesJournalReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate);
bool RunPurchaseJournalReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate);
