/*
 * Lets the user list a partner's notes for a period, mark some and have the model consolidate
 * them. The edits push the partner and the two dates into the model, whose setters answer whether
 * the listing has to be redrawn; showNotes then rebuilds the grid and sets the height of the
 * dialog. Grid row r stands for note r of the model, so marks travel as bare row numbers and the
 * two must stay in step. The number of the new invoice is kept for the caller, which opens the
 * document window once the dialog is gone.
 */
#include "commerce/note_consolidation_form.h"

#include "controls/date_edit.h"
#include "controls/wait_cursor.h"
#include "editors/document_window.h"
#include "editors/issue_editor.h"
#include "editors/receipt_editor.h"
#include "frame/main_form.h"
#include "frame/window_guard.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// An invalid date gives an empty cell.
QString dateText(const QDate& d) { return d.isValid() ? d.toString("dd.MM.yyyy") : QString(); }
// Zero counts as no number, so its cell stays blank.
QString numberText(double v) { return v == 0 ? QString() : FloatToStr(v); }
}  // namespace

// The model is built first because the partner list and the starting dates come from it. The
// signals are connected after the widgets are filled, so the initial values do not set off
// partnerChosen or showNotes.
TConsDlg::TConsDlg(QWidget* owner, TDatabase& db, const TConsolidationSide& side, const TSettings& settings,
                   const TLoggedUser& user, const QDate& today)
    : QDialog(owner), m_model(db, side, settings, user, today)
{
    setObjectName(side.DueDateAndAgent ? "ConsOutDlg" : "ConsInDlg");
    setWindowTitle(side.Caption);
    auto* root = new QVBoxLayout(this);

    // The partner and the period.
    auto* top = new QGroupBox(ConsMsg::PartnerPrompt, this);
    auto* topRow = new QHBoxLayout(top);
    PartnerBox = new QComboBox(top);
    PartnerBox->setObjectName("PartnerBox");
    PartnerBox->setMinimumWidth(220);
    // The first entry has an empty code, so the dialog starts with no partner chosen.
    PartnerBox->addItem(QString(), QString());
    // The code rides along as item data; partnerChosen and SelectClick read that and not the text,
    // which differs between the sides.
    for (const TPartnerItem& p : m_model.Service().Partners())
        PartnerBox->addItem(side.DueDateAndAgent ? p.Code + " - " + p.Name : p.Name, p.Code);
    FromEdit = new TDateEdit(top);
    FromEdit->setObjectName("FromEdit");
    ToEdit = new TDateEdit(top);
    ToEdit->setObjectName("ToEdit");
    // The sample has one digit more than a dd.MM.yyyy date, so a full date fits with room to
    // spare.
    for (TDateEdit* e : {FromEdit, ToEdit}) e->setMinimumWidth(e->fontMetrics().horizontalAdvance("88.88.88888") + 30);
    FromEdit->SetValue(m_model.From());
    ToEdit->SetValue(m_model.To());
    SelectBtn = new QPushButton("Selecteaza", top);
    SelectBtn->setObjectName("SelectBtn");
    CancelBtn = new QPushButton("&Renunta", top);
    CancelBtn->setObjectName("CancelBtn");
    topRow->addWidget(PartnerBox, 1);
    topRow->addWidget(new QLabel("din", top));
    topRow->addWidget(FromEdit);
    topRow->addWidget(new QLabel("pîna în", top));
    topRow->addWidget(ToEdit);
    topRow->addWidget(SelectBtn);
    topRow->addWidget(CancelBtn);
    root->addWidget(top);

    // The notes.
    NotesPanel = new QGroupBox(ConsMsg::MarkPrompt, this);
    NotesPanel->setObjectName("NotesPanel");
    auto* lower = new QVBoxLayout(NotesPanel);
    Grid = new QTableWidget(NotesPanel);
    Grid->setObjectName("Grid");
    // The order must match the cells built in showNotes, and both places add the last two columns
    // under the same flag.
    QStringList heads{"Contor", "Data_inregistrarii", "Numar", "Tip", "Data", side.PartnerField, "Explicatie"};
    if (side.DueDateAndAgent) heads << "Data_scadenta" << "Agent";
    Grid->setColumnCount(int(heads.size()));
    Grid->setHorizontalHeaderLabels(heads);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->setWordWrap(false);
    Grid->horizontalHeader()->setStretchLastSection(true);
    // Lets the dialog see Space before the grid does.
    Grid->installEventFilter(this);
    lower->addWidget(Grid);
    auto* bottom = new QHBoxLayout;
    InfoLabel = new QLabel(NotesPanel);
    InfoLabel->setObjectName("InfoLabel");
    QFont bold = InfoLabel->font();
    bold.setBold(true);
    InfoLabel->setFont(bold);
    ConsBtn = new QPushButton("Consolideaza", NotesPanel);
    ConsBtn->setObjectName("ConsBtn");
    bottom->addWidget(InfoLabel, 1);
    bottom->addWidget(ConsBtn);
    lower->addLayout(bottom);
    root->addWidget(NotesPanel, 1);
    resize(760, 420);

    connect(PartnerBox, &QComboBox::currentIndexChanged, this, [this] { partnerChosen(); });
    connect(FromEdit, &TDateEdit::ValueChanged, this, [this](const QDate& d) {
        // Redraws only when the model answers that the change affects the listing.
        if (m_model.SetFrom(d)) showNotes();
    });
    connect(ToEdit, &TDateEdit::ValueChanged, this, [this](const QDate& d) {
        if (m_model.SetTo(d)) showNotes();
    });
    connect(SelectBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SelectClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ConsBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ConsolidateClick(); }); });
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ToggleRow(row); });
    setExpanded(false);
}

void TConsDlg::setExpanded(bool on)
{
    // The panel is hidden before measuring, so that the size hint below counts the top panel
    // alone.
    NotesPanel->setVisible(on);
    if (!on) {
        // shrunk to the top panel; the full height comes back with a listing
        setMinimumHeight(0);
        adjustSize();
        resize(width(), sizeHint().height());
    } else {
        // Grows to at least 420 but never shrinks: a height of 300 becomes 420, one of 600 stays.
        resize(width(), std::max(height(), 420));
    }
}

void TConsDlg::partnerChosen()
{
    if (m_model.SetPartner(PartnerBox->currentData().toString())) showNotes();
}

void TConsDlg::SelectClick()
{
    // A date still being typed is committed first. If either edit refuses, nothing has been passed
    // on to the model from here.
    if (!FromEdit->Commit() || !ToEdit->Commit()) return;
    // All three values are handed over again so the listing rests on what is on screen; the
    // answers can be ignored because showNotes runs in any case.
    m_model.SetPartner(PartnerBox->currentData().toString());
    m_model.SetFrom(FromEdit->Value());
    m_model.SetTo(ToEdit->Value());
    const TOutcome o = m_model.Select();
    // Runs before the outcome is looked at, so after a refusal too the grid and the panel agree
    // with the model.
    showNotes();
    if (!o.Ok()) {
        // A refusal of the start date is signalled by a beep and the focus; other refusals need
        // their text shown.
        if (o.Refusal->Field == "From") {
            Beep();
            FromEdit->setFocus();
        } else {
            MessageDlg(o.Message(), mtInformation, mbOK);
        }
        return;
    }
    Grid->setFocus();
    // Gives Space a row to act on at once.
    Grid->setCurrentCell(0, 0);
}

void TConsDlg::showNotes()
{
    const auto& notes = m_model.Notes();
    Grid->setRowCount(int(notes.size()));
    const bool issue = m_model.Side().DueDateAndAgent;
    for (int r = 0; r < int(notes.size()); ++r) {
        const TDeliveryNote& n = notes[size_t(r)];
        QStringList cells{FloatToStr(n.Contor), dateText(n.Registered), numberText(n.Number), n.Tip, dateText(n.Date),
                          n.Partner, n.Explanation};
        if (issue) cells << dateText(n.Due) << n.Agent;
        for (int c = 0; c < cells.size(); ++c) Grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // the columns wide enough for a marked (bold) row
    QFont bold = Grid->font();
    bold.setBold(true);
    for (int r = 0; r < Grid->rowCount(); ++r)
        for (int c = 0; c < Grid->columnCount(); ++c)
            if (QTableWidgetItem* it = Grid->item(r, c)) it->setFont(bold);
    Grid->resizeColumnsToContents();
    // Has to follow the resizing: it replaces the bold used for measuring with the real state of
    // each row.
    showMarks();
    InfoLabel->clear();
    setExpanded(m_model.Listed());
}

// The bold state is derived from the model on each call and stored nowhere else, so a full pass is
// enough after any change.
void TConsDlg::showMarks()
{
    for (int r = 0; r < Grid->rowCount(); ++r) {
        const bool marked = m_model.IsMarked(r);
        for (int c = 0; c < Grid->columnCount(); ++c) {
            if (QTableWidgetItem* it = Grid->item(r, c)) {
                QFont f = Grid->font();
                f.setBold(marked);
                it->setFont(f);
            }
        }
    }
}

void TConsDlg::ToggleRow(int row)
{
    m_model.ToggleMark(row);
    showMarks();
}

bool TConsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            const int row = Grid->currentRow();
            ToggleRow(row);
            // Moves on so that repeated Space marks successive notes. On the last of five rows, 4
            // + 1 is not below 5 and the cursor stays.
            if (row + 1 < Grid->rowCount()) Grid->setCurrentCell(row + 1, std::max(0, Grid->currentColumn()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TConsDlg::ConsolidateClick()
{
    TConsolidationResult r;
    {
        InfoLabel->setText(ConsMsg::Working);
        // Painted at once, because the event loop does not run again until Consolidate returns.
        InfoLabel->repaint();
        // Lives to the end of the block, so the message below appears with the normal cursor.
        TWaitCursor wait;
        r = m_model.Consolidate();
        InfoLabel->clear();
    }
    if (!r.Ok()) {
        MessageDlg(r.Refusal->Message, r.IsError ? mtError : mtWarning, mbOK);
        return;
    }
    // Stored before accept, since the caller reads it as soon as exec returns.
    m_invoice = r.Invoice;
    accept();
}

namespace {
// Shared by both menu commands. The inner block destroys the dialog before a document window is
// opened, and Cancel leaves without touching those windows.
void runDialog(TMainForm& form, bool issue)
{
    const TDocumentWindowContext c = CurrentDocumentWindowContext();
    double invoice = 0;
    {
        std::unique_ptr<TConsDlg> dlg;
        if (issue)
            dlg = std::make_unique<TConsOutDlg>(&form, c.Db, c.Settings, c.User, c.Today);
        else
            dlg = std::make_unique<TConsInDlg>(&form, c.Db, c.Settings, c.User, c.Today);
        if (dlg->exec() != QDialog::Accepted) return;
        invoice = dlg->Invoice();
    }
    if (invoice == 0) return;
    // A reference, so that the lookup below also sees a window that the Show call has only just
    // created.
    QPointer<QWidget>& window = issue ? DocOutForm : DocInForm;
    if (issue)
        ShowDocOutForm(form);
    else
        ShowDocInForm(form);
    // an already open window moves to the new invoice, the newest document
    if (auto* w = qobject_cast<TDocumentWindow*>(window.data())) w->LastClick();
}
}  // namespace

void RunConsInDlg(TMainForm& form) { runDialog(form, false); }
void RunConsOutDlg(TMainForm& form) { runDialog(form, true); }
