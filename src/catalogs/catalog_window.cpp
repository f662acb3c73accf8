/*
 * Gives the catalog dialogs their controls, their switch between reading and editing, and their
 * closing rules. A derived window lays itself out with addTopRow and addButtons, then starts
 * through startAsEditor or SetEditMode. The buttons lead to virtual commands that the derived
 * window supplies, and PostPending stands before OK, before leaving edit mode and before a close
 * that posts. A false from it stops the action. The derived window sets m_opened once its tables
 * are open, and the close and show handlers depend on it.
 */
#include "catalogs/catalog_window.h"

#include "controls/program_utils.h"
#include "frame/window_guard.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>

bool PostPendingEdit(TDataSet& ds, TDBGridNormal& grid)
{
    if (!ds.Active() || (ds.State() != dsEdit && ds.State() != dsInsert))
        return true;
    // Text still in the cell editor has not reached the record yet, so it must be moved there
    // before Post.
    grid.UpdateEditorText();
    return Guarded([&] {
        // A Post that returns false is turned into an exception, so both ways of failing leave
        // through Guarded as the same false.
        if (!ds.Post())
            throw EAbort();
    });
}

TCatalogWindow::TCatalogWindow(QWidget* parent, bool editor) : QDialog(parent), m_editor(editor) {}

void TCatalogWindow::addTopRow(QBoxLayout* root, const QStringList& orders)
{
    auto* top = new QHBoxLayout;
    auto* orderLabel = new QLabel("Or&dine de afisare:", this);
    OrderCombo = new QComboBox(this);
    OrderCombo->addItems(orders);
    orderLabel->setBuddy(OrderCombo);
    auto* searchLabel = new QLabel("&Cauta:", this);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setMaxLength(30);
    searchLabel->setBuddy(SearchEdit);
    EditBtn = new QPushButton("&Editeaza", this);
    EditBtn->setCheckable(true);
    // Push buttons in a dialog are auto-default, so with the focus here Enter would press this
    // button instead of OK.
    EditBtn->setAutoDefault(false);
    top->addWidget(orderLabel);
    top->addWidget(OrderCombo);
    top->addWidget(searchLabel);
    top->addWidget(SearchEdit, 1);
    top->addWidget(EditBtn);
    root->addLayout(top);
}

void TCatalogWindow::addButtons(QBoxLayout* root)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    OKBtn->setToolTip("Preia articolul curent in document");
    CancelBtn = new QPushButton("&Renunta", this);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (PostPending())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(EditBtn, &QPushButton::clicked, this, [this](bool on) { SetEditMode(on); });
    // activated and textEdited fire on user input alone, so setting the combo or the edit from
    // code does not run the command again.
    connect(OrderCombo, &QComboBox::activated, this, [this](int i) { SetOrder(i); });
    connect(SearchEdit, &QLineEdit::textEdited, this, [this](const QString& t) { Search(t); });
}

void TCatalogWindow::startAsEditor(std::initializer_list<TDBGridNormal*> grids)
{
    OKBtn->hide();
    CancelBtn->hide();
    EditBtn->hide();
    for (TDBGridNormal* g : grids) {
        g->SetOptions((g->Options() | dgEditing | dgAlwaysShowEditor) & ~(dgRowSelect | dgAlwaysShowSelection));
        g->ReadOnly = false;
    }
    // setChecked does not emit clicked, so SetEditMode does not run here; the loop above has
    // already set the grids.
    EditBtn->setChecked(true);
}

void TCatalogWindow::startEmpty(TDBGridNormal* grid, const char* message)
{
    grid->SetOptions((grid->Options() | dgEditing | dgAlwaysShowEditor) & ~dgRowSelect);
    grid->ReadOnly = false;
    // There is no row to hand over yet. Leaving edit mode through SetEditMode(false) enables OK
    // again.
    OKBtn->setEnabled(false);
    EditBtn->setChecked(true);
    MessageDlg(QString::fromUtf8(message), mtWarning, mbOK);
}

void TCatalogWindow::askBeforeDroppingNewRows(std::initializer_list<TDBGridNormal*> grids)
{
    for (TDBGridNormal* g : grids) {
        // The present handler is copied and wrapped, so the grid's OnKeyDown must be assigned
        // before this call; a later assignment would drop the question.
        auto own = g->OnKeyDown;
        g->OnKeyDown = [own](TNormalCustomDBGrid& grid, int& key, Qt::KeyboardModifiers mods) {
            if (key == Qt::Key_Escape && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
                TDataSet* ds = grid.DataSet();
                // Modified covers values already in the record, the in-place editor covers text
                // still in the cell. An untouched new row is dropped without a question.
                const bool typed = ds && ds->State() == dsInsert &&
                                   (ds->Modified() || (grid.InplaceEditor() && grid.InplaceEditor()->isModified()));
                if (typed && MessageDlg(QString::fromUtf8(DropNewRowQuestion), mtConfirmation, mbYesNo) != mrYes) {
                    // Clearing the key and returning here keeps Esc from the grid's own handler,
                    // and the row stays in insert.
                    key = 0;
                    return;
                }
            }
            if (own) own(grid, key, mods);
        };
    }
}

void TCatalogWindow::SetGridEditing(TDBGridNormal* grid, bool on, bool showEditor)
{
    const TDBGridOptions editor = showEditor ? TDBGridOptions(dgEditing | dgAlwaysShowEditor) : TDBGridOptions(dgEditing);
    if (on) {
        grid->ReadOnly = false;
        grid->SetOptions((grid->Options() | editor) & ~dgRowSelect);
    } else {
        grid->SetOptions((grid->Options() & ~(dgEditing | dgAlwaysShowEditor)) | dgRowSelect);
        grid->ReadOnly = true;
    }
}

void TCatalogWindow::SetEditMode(bool on)
{
    // Posting comes before the grids turn read only. The click has already released the button, so
    // a refusal has to press it again.
    if (!on && !PostPending()) {
        EditBtn->setChecked(true);
        return;
    }
    setGridsEditing(on);
    OKBtn->setEnabled(!on);
    EditBtn->setChecked(on);
    mainGrid()->setFocus();
}

void TCatalogWindow::RefreshTables(std::initializer_list<TTable*> tables)
{
    // All tables are prepared before the first is read again, and one Guarded covers both passes,
    // so a failure ends the whole refresh.
    Guarded([&] {
        for (TTable* t : tables)
            PrepareTableRefresh(*t);
        for (TTable* t : tables)
            RefreshDataSet(*t);
    });
}

void TCatalogWindow::Refuse(const TOutcome& outcome, TDBGridNormal* grid, TDataSet& ds)
{
    MessageDlg(outcome.Message(), mtWarning, mbOK);
    if (outcome.Refusal && !outcome.Refusal->Field.isEmpty())
        if (TField* f = ds.FindField(outcome.Refusal->Field)) {
            const int c = grid->Columns().IndexOfField(f->FieldName);
            // A field without a visible column cannot take the cursor, so the user then gets the
            // message alone.
            if (c >= 0 && grid->Columns()[c].Visible())
                grid->SetSelectedField(f);
        }
    Abort();
}

void TCatalogWindow::saveLayout()
{
    if (m_layoutSaved)
        return;
    // The flag is set before writing, so a close followed by the destructor writes the layout
    // once.
    m_layoutSaved = true;
    writeLayout();
}

void TCatalogWindow::closeEvent(QCloseEvent* event)
{
    // Posting comes first, because an ignored close must leave everything as it was, the layout
    // flag included. A window whose tables did not open has nothing to post.
    if (m_opened && postsOnClose() && !PostPending()) {
        event->ignore();
        return;
    }
    saveLayout();
    if (m_editor) {
        // The editor is a child window: closing it is the answer. (QDialog's own close
        // would call reject(), which closes the frame around it again and refuses.)
        event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

void TCatalogWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    // Later show events, such as after a hide, leave the focus where the user had it.
    m_shownOnce = true;
    if (TDBGridNormal* grid = m_opened ? startGrid() : nullptr)
        grid->setFocus(Qt::OtherFocusReason);
}

void TCatalogWindow::reject()
{
    if (m_editor) {
        // Closing the MDI frame also closes the widget inside it, so closeEvent still runs and its
        // refusal keeps the frame open too.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        return;
    }
    QDialog::reject();
}
