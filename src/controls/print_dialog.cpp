/*
 * Builds the print settings window and keeps its widgets in step with a TPrintDialogLogic. A
 * user's change goes to a setter of the logic; where that may adjust the value or affect others,
 * load() then copies the state back into the widgets. The logic is held by reference and must
 * outlive the dialog. The window only reports whether it was accepted, and storing the choices is
 * left to ExecutePrintDialog().
 */
#include "controls/print_dialog.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/report/report.h"

TQRPrnDlg::TQRPrnDlg(TPrintDialogLogic& logic, QWidget* owner) : QDialog(owner), m_logic(logic)
{
    setWindowTitle(QStringLiteral("Setari pentru listarea rapoarte"));
    auto* top = new QVBoxLayout(this);
    Notebook = new QTabWidget(this);
    top->addWidget(Notebook);

    // first page: printer, font, preview, pages, copies
    auto* general = new QWidget;
    auto* g = new QVBoxLayout(general);
    auto* prnRow = new QHBoxLayout;
    LabPrn = new QLabel;
    auto* prnBtn = new QPushButton(QStringLiteral("&Imprimanta"));
    prnRow->addWidget(LabPrn, 1);
    prnRow->addWidget(prnBtn);
    g->addLayout(prnRow);
    auto* fntRow = new QHBoxLayout;
    LabFnt = new QLabel;
    auto* fntBtn = new QPushButton(QStringLiteral("&Font"));
    fntRow->addWidget(LabFnt, 1);
    fntRow->addWidget(fntBtn);
    g->addLayout(fntRow);
    CBPrev = new QCheckBox(QStringLiteral("&Afisare pe ecran"));
    g->addWidget(CBPrev);
    auto* pages = new QGroupBox;
    auto* pl = new QFormLayout(pages);
    CBAll = new QRadioButton(QStringLiteral("&Listeaza tot"));
    CBPartial = new QRadioButton(QStringLiteral("Listeaza &partial"));
    pl->addRow(CBAll);
    pl->addRow(CBPartial);
    EdFirst = new QSpinBox;
    EdFirst->setRange(1, 9999);
    EdLast = new QSpinBox;
    // load() replaces this minimum with LastPageMin, so the last page can't be set below the
    // first.
    EdLast->setRange(0, 9999);
    pl->addRow(QStringLiteral("&Prima pagina:"), EdFirst);
    pl->addRow(QStringLiteral("Ultima p&agina:"), EdLast);
    g->addWidget(pages);
    auto* copiesRow = new QFormLayout;
    EdCopies = new QSpinBox;
    EdCopies->setRange(1, 1000);
    copiesRow->addRow(QStringLiteral("&Exemplare:"), EdCopies);
    g->addLayout(copiesRow);
    g->addStretch();
    Notebook->addTab(general, QStringLiteral("General"));

    // second page: orientation and margins
    auto* paper = new QWidget;
    auto* pv = new QVBoxLayout(paper);
    auto* orient = new QGroupBox(QStringLiteral("Orientare"));
    auto* ol = new QHBoxLayout(orient);
    CBPortrait = new QRadioButton(QStringLiteral("&Portret"));
    CBLandscape = new QRadioButton(QStringLiteral("P&eisaj"));
    ol->addWidget(CBPortrait);
    ol->addWidget(CBLandscape);
    ImgOrientation = new QLabel;
    ol->addWidget(ImgOrientation);
    pv->addWidget(orient);
    auto* margins = new QGroupBox(QStringLiteral("Margini (mm)"));
    auto* mh = new QHBoxLayout(margins);
    auto* ml = new QFormLayout;
    const char* captions[4] = {"&Sus:", "S&tinga:", "&Jos:", "&Dreapta:"};
    // The captions run top, left, bottom, right, the order in which the logic numbers its margins;
    // s is later cast to Side.
    for (int s = 0; s < 4; ++s) {
        EdMargin[s] = new QSpinBox;
        ml->addRow(QString::fromUtf8(captions[s]), EdMargin[s]);
    }
    mh->addLayout(ml);
    ImgMargins = new QLabel;
    mh->addWidget(ImgMargins);
    pv->addWidget(margins);
    pv->addStretch();
    Notebook->addTab(paper, QStringLiteral("Pagina"));

    auto* buttons = new QHBoxLayout;
    auto* printBtn = new QPushButton(QStringLiteral("&Printeaza"));
    printBtn->setDefault(true);
    auto* closeBtn = new QPushButton(QStringLiteral("&Inchide"));
    buttons->addStretch();
    buttons->addWidget(printBtn);
    buttons->addWidget(closeBtn);
    top->addLayout(buttons);

    // The widgets are filled before any signal is connected, so this first load() can't call back
    // into the logic.
    load();
    Notebook->setCurrentIndex(0);

    connect(prnBtn, &QPushButton::clicked, this, [this] { printerClicked(); });
    connect(fntBtn, &QPushButton::clicked, this, [this] { fontClicked(); });
    connect(CBPrev, &QCheckBox::toggled, this, [this](bool on) { m_logic.SetPreview(on); });
    // CBAll and CBPartial share a parent and exclude each other, so this one signal covers a click
    // on either.
    connect(CBAll, &QRadioButton::toggled, this, [this](bool) {
        if (m_guard)
            return;
        m_logic.SetAllPages(CBAll->isChecked());
        // load() has to come before the focus change: it enables EdFirst, and a disabled widget
        // can't take the focus.
        load();
        if (!m_logic.AllPages)
            EdFirst->setFocus();
    });
    connect(EdFirst, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_guard)
            return;
        // This can move the last page too: with pages 3 to 5, a first page of 8 makes the last
        // page 8, which load() then shows.
        m_logic.SetFirstPage(v);
        load();
    });
    connect(EdLast, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_guard)
            return;
        m_logic.SetLastPage(v);
        load();
    });
    // No guard or reload is needed: the box has the same range, 1 to 1000, that SetCopies() clamps
    // to, so the value never comes back changed.
    connect(EdCopies, &QSpinBox::valueChanged, this, [this](int v) { m_logic.SetCopies(v); });
    connect(CBPortrait, &QRadioButton::toggled, this, [this](bool) {
        if (m_guard)
            return;
        m_logic.SetPortrait(CBPortrait->isChecked());
        load();
    });
    for (int s = 0; s < 4; ++s)
        connect(EdMargin[s], &QSpinBox::valueChanged, this, [this, s](int v) {
            if (m_guard)
                return;
            m_logic.SetMargin(TPrintDialogLogic::Side(s), v);
            load();
        });
    connect(printBtn, &QPushButton::clicked, this, [this] { PrintClicked(); });
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TQRPrnDlg::load()
{
    // setValue() and setChecked() emit their signals at once. Without the guard the handlers would
    // call setters and start a nested load() while the widgets still hold a mix of old and new
    // values.
    m_guard = true;
    LabPrn->setText(m_logic.PrinterLabel.isEmpty() ? QStringLiteral("(fara imprimanta: previzualizare si PDF)")
                                                   : m_logic.PrinterLabel);
    LabFnt->setText(m_logic.FontLabel());
    CBPrev->setChecked(m_logic.Preview);
    CBAll->setChecked(m_logic.AllPages);
    CBPartial->setChecked(!m_logic.AllPages);
    EdFirst->setEnabled(!m_logic.AllPages);
    EdLast->setEnabled(!m_logic.AllPages);
    EdFirst->setValue(m_logic.FirstPage);
    // The minimum goes before the value because setValue() clamps to the range in force. With an
    // old minimum of 8, a new last page of 5 would otherwise show as 8.
    EdLast->setMinimum(m_logic.LastPageMin);
    EdLast->setValue(m_logic.LastPage);
    EdCopies->setValue(m_logic.Copies);
    CBPortrait->setChecked(m_logic.Portrait);
    CBLandscape->setChecked(!m_logic.Portrait);
    for (int s = 0; s < 4; ++s) {
        // The range stretches to a margin that already exceeds the paper, so the box shows what
        // the logic holds. A limit of 210 with a margin of 220 gives 0 to 220.
        EdMargin[s]->setRange(0, std::max(m_logic.MarginMax[s], m_logic.Margin[s]));
        EdMargin[s]->setValue(m_logic.Margin[s]);
    }
    drawPictures();
    m_guard = false;
}

// A small sheet in the chosen orientation; the margin picture also shows the
// printed area within the margins.
void TQRPrnDlg::drawPictures()
{
    const bool portrait = m_logic.Portrait;
    const QSize sheet = portrait ? QSize(42, 60) : QSize(60, 42);
    auto blank = [&] {
        // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's width
        // and height, so the pixmap is made slightly larger than the sheet.
        QPixmap pm(sheet.width() + 2, sheet.height() + 2);
        pm.fill(Qt::transparent);
        return pm;
    };
    QPixmap o = blank();
    {
        QPainter p(&o);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(QRect(QPoint(0, 0), sheet));
        QFont f = p.font();
        f.setPixelSize(sheet.height() * 2 / 3);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(QPoint(0, 0), sheet), Qt::AlignCenter, QStringLiteral("A"));
    }
    ImgOrientation->setPixmap(o);

    QPixmap m = blank();
    {
        QPainter p(&m);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(QRect(QPoint(0, 0), sheet));
        // The maxima of the left and top margins are the paper's width and height, so sx and sy
        // turn millimetres into pixels. On upright paper 210 mm wide, sx is 42 / 210 = 0.2 and a
        // 20 mm margin is drawn 4 pixels in. The lower bound of 1 prevents a division by zero when
        // the paper size is unknown.
        const double w = std::max(1, m_logic.MarginMax[TPrintDialogLogic::Left]);
        const double h = std::max(1, m_logic.MarginMax[TPrintDialogLogic::Top]);
        const double sx = sheet.width() / w, sy = sheet.height() / h;
        const QRectF inner(m_logic.Margin[TPrintDialogLogic::Left] * sx, m_logic.Margin[TPrintDialogLogic::Top] * sy,
                           sheet.width() - (m_logic.Margin[TPrintDialogLogic::Left] + m_logic.Margin[TPrintDialogLogic::Right]) * sx,
                           sheet.height() - (m_logic.Margin[TPrintDialogLogic::Top] + m_logic.Margin[TPrintDialogLogic::Bottom]) * sy);
        p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        if (inner.width() > 0 && inner.height() > 0)
            p.drawRect(inner);
    }
    ImgMargins->setPixmap(m);
}

void TQRPrnDlg::fontClicked()
{
    bool ok = false;
    QFont current = QRMakeFont(TQRFont{m_logic.FontName, double(m_logic.FontSize), m_logic.FontPitch});
    const QFont f = QFontDialog::getFont(&ok, current, this, QStringLiteral("Font"));
    if (!ok)
        return;
    // The pitch is kept as 2 for a fixed-pitch font and 1 for any other. SetFont() limits the size
    // to 5 to 48, so the label may show another size than the one picked.
    m_logic.SetFont(f.family(), f.pointSize(), f.fixedPitch() ? 2 : 1);
    load();
}

void TQRPrnDlg::printerClicked()
{
    if (CurrentPrintDevice().SetupDialog(this)) {
        m_logic.PrinterChanged();
        load();
    }
}

void TQRPrnDlg::PrintClicked()
{
    if (m_logic.ConfirmPrint()) {
        accept();
        return;
    }
    // A refusal may have raised some margins, so they are shown again. The second tab is opened
    // first because the box that gets the focus, the side in LastChanged, lies on it.
    load();
    Notebook->setCurrentIndex(1);
    EdMargin[m_logic.LastChanged]->setFocus();
}

bool ShowPrintDialogWindow(TPrintDialogLogic& logic, QWidget* owner)
{
    TQRPrnDlg dlg(logic, owner);
    return dlg.exec() == QDialog::Accepted;
}
