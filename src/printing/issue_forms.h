#pragma once
// The printed forms of one issue document (`Doc_out` / `Item_out`) on plain paper: the
// invoice, the fiscal receipt, the dispatch note, the invoice with receipt, the material
// consumption voucher and the cash receipt of one payment.
//
// Each print procedure reads the document (issue_form_data.h), builds its form on the
// report engine and returns it; the caller owns it and previews, prints or exports it:
//
//   if (auto form = PrintInvoice(owner, db, settings, text, footer, false, contor))
//       ApplyPrintSettings(form->Rep, owner);
//
// A procedure answers nullptr when nothing is to be printed: the rate question of the
// invoice in currency was cancelled, or the document could not be read (the database
// error was shown as "Eroare de acces la baza de date!" with the engine's text).
#include "platform/report/report.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TDatabase;
class TMemoryDataSource;
struct TSettings;

// A printed document form: the report with the data sources it walks.
class TDocReportForm {
public:
    TDocReportForm();
    virtual ~TDocReportForm();
    TDocReportForm(const TDocReportForm&) = delete;
    TDocReportForm& operator=(const TDocReportForm&) = delete;

    QString FormName;  // "TFactRepForm", "TCFRepForm", ...
    TQuickRep Rep;

    // A source of records in memory owned by the form.
    TMemoryDataSource* AddSource(std::unique_ptr<TMemoryDataSource> source);

private:
    std::vector<std::unique_ptr<TMemoryDataSource>> m_sources;
};
using TDocReportFormPtr = std::unique_ptr<TDocReportForm>;

// The invoice `TFactRepForm`. `numberText`: series and number as printed after "Seria".
// In currency, the rate is asked first (see SetInvoiceRateAsker).
TDocReportFormPtr PrintInvoice(QWidget* owner, TDatabase& db, const TSettings& settings,
                               const QString& numberText, bool includeFooter, bool inCurrency,
                               double contor);
// The fiscal receipt `TCFRepForm`, two copies on the page.
TDocReportFormPtr PrintFiscalReceipt(QWidget* owner, TDatabase& db, const TSettings& settings,
                                     const QString& numberText, double contor);
// The dispatch note `TAERepForm`.
TDocReportFormPtr PrintDispatchNote(QWidget* owner, TDatabase& db, const TSettings& settings,
                                    const QString& numberText, bool includeFooter, double contor);
// The invoice with receipt `TFactChRepForm`: the receipt block states the payments of the
// document dated on its registration date (the payment its receipt number belongs to).
TDocReportFormPtr PrintInvoiceWithReceipt(QWidget* owner, TDatabase& db, const TSettings& settings,
                                          const QString& invoiceNumberText,
                                          const QString& receiptNumberText, bool includeFooter,
                                          double receiptNumber, double contor);
// The material consumption voucher `TBMCRepForm`; `numberText` prints only with `showNumber`.
TDocReportFormPtr PrintConsumptionVoucher(QWidget* owner, TDatabase& db, const TSettings& settings,
                                          const QString& numberText, bool showNumber, double contor);
// The cash receipt `TChRepForm` for receipt number `receiptNumber`: the sum of the document's
// payments dated `paymentDate` (payments of one document on one day share one number); two
// copies on the page.
TDocReportFormPtr PrintPaymentReceipt(QWidget* owner, TDatabase& db, const TSettings& settings,
                                      const QDate& paymentDate, double receiptNumber, double contor);

// How the invoice in currency asks for the rate: the input box "Curs" / "Valoarea cursului
// valutar:" (InputQuery). Answers false for Cancel (the print is cancelled); a text that is
// not a positive number is refused and asked again. Returns the previous asker (nullptr:
// the input box).
using TRateAsker = std::function<bool(QWidget* owner, QString& text)>;
TRateAsker SetInvoiceRateAsker(TRateAsker asker);
