/*
 * Shows a report's prepared pages in a modal dialog and sends them to a printer, a PDF or an
 * export filter. TQRPreview turns button clicks into calls on TQRPageView, which holds the current
 * page index and zoom and paints that one page with DrawReportPage. Dialog and view share one page
 * set through a shared pointer, so what is printed or saved is what is on screen. The position in
 * the save dialog's type list ties SaveFilters, saveClicked and SaveAs together: 0 is PDF, and
 * higher numbers are the registered filters in their order.
 */
#include "platform/report/report_preview.h"

#include "platform/core/messages.h"
#include "platform/report/report.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

TQRPageView::TQRPageView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

void TQRPageView::SetPages(std::shared_ptr<const TQRPages> pages)
{
    m_pages = std::move(pages);
    m_page = 0;
    resize(sizeHint());
    update();
}

void TQRPageView::SetPage(int index)
{
    if (!m_pages || m_pages->PageCount() == 0)
        return;
    // Out-of-range requests are normal here: the previous and next buttons pass index - 1 or + 1
    // unchecked, so -1 becomes 0 and, with 5 pages, 5 becomes 4. The empty check has to come
    // first, because clamp needs an upper bound that is not below the lower one.
    m_page = std::clamp(index, 0, m_pages->PageCount() - 1);
    update();
}

void TQRPageView::SetZoom(double pixelsPerMm)
{
    m_zoom = std::clamp(pixelsPerMm, 0.5, 20.0);
    resize(sizeHint());
    update();
}

QSize TQRPageView::sizeHint() const
{
    const QSizeF paper = m_pages ? m_pages->PaperSize : QSizeF(210, 297);
    // The two extra pixels hold a one-pixel frame on each side, matching the (1, 1) offset in
    // paintEvent. A 210 x 297 mm page at 3 pixels per mm gives 632 x 893.
    return QSize(int(paper.width() * m_zoom) + 2, int(paper.height() * m_zoom) + 2);
}

void TQRPageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_pages)
        DrawReportPage(p, *m_pages, m_page, m_zoom, QPointF(1, 1));
}

TQRPreview::TQRPreview(TQuickRep& report, QWidget* owner)
    : QDialog(owner), m_report(report), m_pages(report.Pages())
{
    setWindowTitle(report.ReportTitle.isEmpty() ? QStringLiteral("Previzualizare") : report.ReportTitle);
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("Toata pagina"), [this] { ZoomWholePage(); });
    button(QStringLiteral("Latimea paginii"), [this] { ZoomToWidth(); });
    button(QStringLiteral("Mareste"), [this] { ZoomIn(); });
    button(QStringLiteral("Micsoreaza"), [this] { ZoomOut(); });
    button(QStringLiteral("|<"), [this] { GoToPage(0); });
    button(QStringLiteral("<"), [this] { GoToPage(PageIndex() - 1); });
    m_pageLabel = new QLabel(this);
    bar->addWidget(m_pageLabel);
    button(QStringLiteral(">"), [this] { GoToPage(PageIndex() + 1); });
    button(QStringLiteral(">|"), [this] { GoToPage(PageCount() - 1); });
    button(QStringLiteral("&Listeaza"), [this] { PrintPages(); });
    button(QStringLiteral("&Salveaza"), [this] { saveClicked(); });
    button(QStringLiteral("&Inchide"), [this] { accept(); });
    bar->addStretch();
    top->addLayout(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new TQRPageView;
    m_view->SetPages(m_pages);
    // The scroll area takes ownership of the view and, as widget resizing is off by default,
    // leaves its size to the view's own resize calls.
    m_scroll->setWidget(m_view);
    top->addWidget(m_scroll);
    resize(900, 700);
    updateLabel();
}

int TQRPreview::PageIndex() const { return m_view->Page(); }
int TQRPreview::PageCount() const { return m_pages ? m_pages->PageCount() : 0; }

void TQRPreview::GoToPage(int index)
{
    m_view->SetPage(index);
    updateLabel();
}

void TQRPreview::ZoomIn() { m_view->SetZoom(m_view->Zoom() * 1.25); }
void TQRPreview::ZoomOut() { m_view->SetZoom(m_view->Zoom() / 1.25); }

void TQRPreview::ZoomToWidth()
{
    const double w = m_pages ? m_pages->PaperSize.width() : 210;
    // The 4 pixels cover the 2 that sizeHint adds and leave a small margin: a viewport 634 wide
    // gives zoom 3 for 210 mm and a view 632 wide.
    m_view->SetZoom((m_scroll->viewport()->width() - 4) / w);
}

void TQRPreview::ZoomWholePage()
{
    const QSizeF p = m_pages ? m_pages->PaperSize : QSizeF(210, 297);
    const QSize v = m_scroll->viewport()->size();
    // The smaller ratio is used so that width and height both fit.
    m_view->SetZoom(std::min((v.width() - 4) / p.width(), (v.height() - 4) / p.height()));
}

void TQRPreview::updateLabel()
{
    m_pageLabel->setText(QStringLiteral("Pagina %1 din %2").arg(PageCount() ? PageIndex() + 1 : 0).arg(PageCount()));
}

QStringList TQRPreview::SaveFilters() const
{
    QStringList f{QStringLiteral("PDF (*.pdf)")};
    for (auto factory : RegisteredExportFilters()) {
        auto filter = factory();
        f << QStringLiteral("%1 (*.%2)").arg(filter->FileType(), filter->FileExtension().toLower());
    }
    return f;
}

bool TQRPreview::SaveAs(const QString& fileName, int filterIndex)
{
    if (!m_pages)
        return false;
    QString error;
    bool ok;
    if (filterIndex <= 0) {
        ok = WriteReportPdf(*m_pages, fileName, &error);
    } else {
        const auto& filters = RegisteredExportFilters();
        if (filterIndex - 1 >= int(filters.size()))
            return false;
        auto filter = filters[filterIndex - 1]();
        ok = ExportReportPages(*m_pages, *filter, fileName, &error);
    }
    if (!ok)
        MessageDlg(error, mtError, mbOK);
    return ok;
}

void TQRPreview::saveClicked()
{
    const QStringList filters = SaveFilters();
    QString chosen;
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Salveaza raportul"), QString(),
                                                      filters.join(";;"), &chosen);
    if (name.isEmpty())
        return;
    // indexOf gives -1 when the returned type is not in the list; that counts as PDF, both for the
    // extension below and for the index passed to SaveAs.
    int index = filters.indexOf(chosen);
    QString file = name;
    const QString ext = index <= 0 ? QStringLiteral("pdf")
                                   : chosen.section("*.", 1).section(')', 0, 0);
    // A suffix the user typed is kept whatever type was chosen; "raport" saved as "PDF (*.pdf)"
    // becomes "raport.pdf".
    if (QFileInfo(file).suffix().isEmpty())
        file += '.' + ext;
    SaveAs(file, std::max(index, 0));
}

bool TQRPreview::PrintPages()
{
    if (!m_pages)
        return false;
    QString error;
    const TQRPrinterSettings& ps = m_report.PrinterSettings;
    if (m_report.Printer) {
        // A false result ends the job without an error box, like a cancelled print dialog in the
        // other branch.
        if (m_report.PrepareOutput && !m_report.PrepareOutput())
            return false;
        if (PrintReportPages(*m_pages, *m_report.Printer, ps.FirstPage, ps.LastPage, ps.Copies, &error))
            return true;
    } else {
        QPrinter printer;
        QPrintDialog dlg(&printer, this);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        if (PrintReportPages(*m_pages, printer, 0, 0, printer.copyCount(), &error))
            return true;
    }
    MessageDlg(error, mtError, mbOK);
    return false;
}

void ShowReportPreview(TQuickRep& report, QWidget* owner)
{
    TQRPreview preview(report, owner);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}
