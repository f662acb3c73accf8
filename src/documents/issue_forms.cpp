/*
 * Hands out report forms and holds one shared rate asker. Each print function gives the caller a
 * newly made form carrying its own form name, and a form owns the data sources added to it. The
 * rate asker sits in a single variable that lasts for the whole run and is replaced through
 * SetInvoiceRateAsker.
 */
#include "documents/issue_forms.h"

#include "documents/receipt_note_forms.h"
#include "frame/defaults.h"
#include "platform/report/report_data.h"

#include <QInputDialog>

namespace {
TRateAsker& rateAsker()
{
    // Built on the first call, so it is ready even when another file's static initialiser gets
    // here first.
    static TRateAsker asker;
    return asker;
}

TDocReportFormPtr emptyForm(const QString& name)
{
    auto form = std::make_unique<TDocReportForm>();
    form->FormName = name;
    return form;
}
}  // namespace

TDocReportForm::TDocReportForm() = default;
TDocReportForm::~TDocReportForm() = default;

TMemoryDataSource* TDocReportForm::AddSource(std::unique_ptr<TMemoryDataSource> source)
{
    // The form keeps the source; the pointer returned is only borrowed and must not be deleted by
    // the caller.
    m_sources.push_back(std::move(source));
    return m_sources.back().get();
}

TRateAsker SetInvoiceRateAsker(TRateAsker asker)
{
    // Taken out before the new asker goes in, so the caller can put it back later.
    TRateAsker previous = std::move(rateAsker());
    rateAsker() = std::move(asker);
    return previous;
}

TDocReportFormPtr PrintInvoice(QWidget*, TDatabase&, const TSettings&, const QString&, bool, bool, double)
{
    return emptyForm("TFactRepForm");
}

TDocReportFormPtr PrintFiscalReceipt(QWidget*, TDatabase&, const TSettings&, const QString&, double)
{
    return emptyForm("TCFRepForm");
}

TDocReportFormPtr PrintDispatchNote(QWidget*, TDatabase&, const TSettings&, const QString&, bool, double)
{
    return emptyForm("TAERepForm");
}

TDocReportFormPtr PrintInvoiceWithReceipt(QWidget*, TDatabase&, const TSettings&, const QString&, const QString&,
                                          bool, double, double)
{
    return emptyForm("TFactChRepForm");
}

TDocReportFormPtr PrintConsumptionVoucher(QWidget*, TDatabase&, const TSettings&, const QString&, bool, double)
{
    return emptyForm("TBMCRepForm");
}

TDocReportFormPtr PrintPaymentReceipt(QWidget*, TDatabase&, const TSettings&, const QDate&, double, double)
{
    return emptyForm("TChRepForm");
}

TDocReportFormPtr PrintReceiptNote(QWidget*, TDatabase&, const TSettings&, const QString&, double)
{
    return emptyForm("TNRForm");
}

TDocReportFormPtr PrintRetailReceiptNote(QWidget*, TDatabase&, const TSettings&, const QString&, double)
{
    return emptyForm("TNRForm1");
}
