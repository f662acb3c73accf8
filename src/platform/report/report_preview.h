#pragma once
// The preview window: shows the prepared pages, pages through them, zooms, prints
// them, saves them as PDF or through any registered export filter.

#include <QDialog>
#include <memory>

#include "platform/report/report_pages.h"

class QLabel;
class QScrollArea;
class TQuickRep;

class TQRPageView : public QWidget {
    Q_OBJECT
public:
    explicit TQRPageView(QWidget* parent = nullptr);
    void SetPages(std::shared_ptr<const TQRPages> pages);
    void SetPage(int index);
    void SetZoom(double pixelsPerMm);
    int Page() const { return m_page; }
    double Zoom() const { return m_zoom; }
    QSize sizeHint() const override;
protected:
    void paintEvent(QPaintEvent*) override;
private:
    std::shared_ptr<const TQRPages> m_pages;
    int m_page = 0;
    double m_zoom = 3.0;
};

class TQRPreview : public QDialog {
    Q_OBJECT
public:
    TQRPreview(TQuickRep& report, QWidget* owner = nullptr);

    int PageIndex() const;
    int PageCount() const;
    void GoToPage(int index);
    void ZoomIn();
    void ZoomOut();
    void ZoomToWidth();
    void ZoomWholePage();
    // The file types offered by the save dialog: PDF first, then the registered filters.
    QStringList SaveFilters() const;
    // Saves as the given type (index into SaveFilters); false after showing the error.
    bool SaveAs(const QString& fileName, int filterIndex);
    // Prints the shown pages on the report's printer (the print dialog when it has none).
    bool PrintPages();

private:
    void updateLabel();
    void saveClicked();

    TQuickRep& m_report;
    std::shared_ptr<const TQRPages> m_pages;
    TQRPageView* m_view;
    QScrollArea* m_scroll;
    QLabel* m_pageLabel;
};

// Shows the preview of the report's last prepared pages, modally.
void ShowReportPreview(TQuickRep& report, QWidget* owner);
