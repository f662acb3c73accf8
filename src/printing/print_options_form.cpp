/*
 * Shows the print options in a modal dialog of two pages and hands a confirmed choice back to the
 * caller. ExecutePrintOptions fills a local logic object, lets the window or an installed runner
 * change it, and saves only after a confirmation. In the window, a click on a kind box goes to the
 * logic first and showState then displays the result, while the texts and naming options stay in
 * their widgets until Store copies them.
 */
#include "printing/print_options_form.h"

#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Holds the replacement for the window; while the function object is empty, ExecutePrintOptions
// opens the real dialog. Being a local static, it is constructed on first use.
TPrintOptionsRunner& optionsRunner()
{
    static TPrintOptionsRunner runner;
    return runner;
}

// In the order of TPrintOptionsLogic::Box, which indexes it. The first caption is only a start
// value, since showState replaces it with InvoiceCaption.
const char* const kBoxCaptions[] = {"&Factura", "Factura si &chitanta", "Chitanta", "&Aviz de expeditie",
                                    "&Bon de consum"};
}  // namespace

// Keeps a reference to the logic, which must outlive the window. Widgets are filled from it once,
// at the end, after all of them exist.
TFactPrnForm::TFactPrnForm(TPrintOptionsLogic& logic, QWidget* owner) : QDialog(owner), m_logic(logic)
{
    setObjectName("FactPrnForm");
    setWindowTitle("Listeaza...");
    auto* top = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    top->addWidget(Pages);

    auto* kind = new QWidget;
    auto* k = new QVBoxLayout(kind);
    for (int b = 0; b < TPrintOptionsLogic::BoxCount; ++b) {
        Box[b] = new QCheckBox(kBoxCaptions[b]);
        k->addWidget(Box[b]);
        // The signal is clicked and not toggled because showState calls setChecked on these boxes:
        // toggled would fire again for each box it changes and send a second Click into the logic.
        connect(Box[b], &QCheckBox::clicked, this, [this, b] {
            m_logic.Click(TPrintOptionsLogic::Box(b));
            // Qt has already flipped the clicked box by itself, so the display is set again from
            // the logic, which may also have unticked another box.
            showState();
        });
    }
    ExplCB = new QCheckBox("Include explicatia docum. (pt. NPR sau BMC)");
    k->addWidget(ExplCB);
    CBComment = new QCheckBox("Include comentariu la baza facturii pretiparite/");
    CommentLabel = new QLabel("deplaseaza totalul la factura fiscala/proforma");
    k->addWidget(CBComment);
    k->addWidget(CommentLabel);
    Memo = new QPlainTextEdit;
    Memo->setTabChangesFocus(true);  // the keyboard goes on to the fields below it
    k->addWidget(Memo, 1);
    auto* naming = new QGroupBox("Denumirea produselor este formata din :");
    auto* n = new QVBoxLayout(naming);
    for (int i = 0; i < TPrintOptionsLogic::NamingCount; ++i) {
        Naming[i] = new QCheckBox(TPrintOptionsLogic::NamingCaption[i]);
        n->addWidget(Naming[i]);
    }
    k->addWidget(naming);
    NoPvCB = new QCheckBox("fara pret vanzare");
    // Hidden, but still loaded below and read by Store, so the stored option passes through a
    // confirmed dialog unchanged.
    NoPvCB->setVisible(false);
    k->addWidget(NoPvCB);
    Pages->addTab(kind, "Tip factura");

    auto* expedition = new QWidget;
    auto* e = new QFormLayout(expedition);
    ENDeleg = new QLineEdit;
    ESer = new QLineEdit;
    ENr = new QLineEdit;
    ETransp = new QLineEdit;
    EDataExp = new QLineEdit;
    e->addRow("Numele delegatului:", ENDeleg);
    e->addRow("Seria buletinului:", ESer);
    e->addRow("Nr.", ENr);
    e->addRow("Mijloc de transport (numarul):", ETransp);
    e->addRow("Data expeditiei:", EDataExp);
    CBEXp = new QCheckBox("Include elementele de expeditie:");
    e->addRow(CBEXp);
    e->addRow(new QLabel("(numai pe factura pretiparita)"));
    Pages->addTab(expedition, "Expeditie");

    auto* buttons = new QDialogButtonBox;
    auto* print = buttons->addButton("&Printeaza", QDialogButtonBox::AcceptRole);
    buttons->addButton("&Inchide", QDialogButtonBox::RejectRole);
    print->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);

    // The values the dialog opens with.
    Pages->setCurrentIndex(0);
    Memo->setPlainText(logic.Footer);
    ExplCB->setChecked(logic.ExplanationChecked);
    NoPvCB->setChecked(logic.NoSalePrice);
    for (int i = 0; i < TPrintOptionsLogic::NamingCount; ++i) Naming[i]->setChecked(logic.Naming[i]);
    ENDeleg->setText(logic.Transport.Name);
    ESer->setText(logic.Transport.CardSeries);
    ENr->setText(logic.Transport.CardNumber);
    ETransp->setText(logic.Transport.Means);
    EDataExp->setText(logic.Transport.Date);
    CBEXp->setChecked(logic.Transport.Include);
    CBComment->setChecked(logic.CommentChecked);
    // Passes the tick on at once. Otherwise the next click on a kind box would run showState,
    // which would put back the old value and lose the user's choice.
    connect(CBComment, &QCheckBox::toggled, this, [this](bool on) { m_logic.CommentChecked = on; });
    showState();
}

void TFactPrnForm::showState()
{
    Box[TPrintOptionsLogic::Invoice]->setText(m_logic.InvoiceCaption);
    for (int b = 0; b < TPrintOptionsLogic::BoxCount; ++b) {
        Box[b]->setChecked(m_logic.Checked[b]);
        Box[b]->setVisible(m_logic.Visible[b]);
        Box[b]->setEnabled(m_logic.Enabled[b]);
    }
    CBComment->setChecked(m_logic.CommentChecked);
    CBComment->setEnabled(m_logic.CommentEnabled);
    CommentLabel->setVisible(m_logic.CommentLabelVisible);
}

// Called only after a confirmation. Checked is not copied, as each click has already updated it in
// the logic.
void TFactPrnForm::Store()
{
    m_logic.CommentChecked = CBComment->isChecked();
    m_logic.ExplanationChecked = ExplCB->isChecked();
    m_logic.NoSalePrice = NoPvCB->isChecked();
    m_logic.Footer = Memo->toPlainText();
    for (int i = 0; i < TPrintOptionsLogic::NamingCount; ++i) m_logic.Naming[i] = Naming[i]->isChecked();
    // Filled by position, so the order here has to follow the fields of TTransportData: two
    // swapped texts would still compile.
    m_logic.Transport = {CBEXp->isChecked(), ENDeleg->text(), ESer->text(), ENr->text(), ETransp->text(),
                         EDataExp->text()};
}

TPrintOptionsRunner SetPrintOptionsRunner(TPrintOptionsRunner runner)
{
    // The old runner is moved out before the slot is assigned, so a caller can put it back
    // afterwards.
    TPrintOptionsRunner old = std::move(optionsRunner());
    optionsRunner() = std::move(runner);
    return old;
}

bool ExecutePrintOptions(QWidget* owner, const QString& workingDir, bool prePrinted, int& mask,
                         TPrintSwitches& switches)
{
    TPrintOptionsLogic logic;
    logic.Load(workingDir);
    logic.Open(mask, switches.Comment, prePrinted);
    bool ok = false;
    if (optionsRunner()) {
        ok = optionsRunner()(logic);
    } else {
        // The form lives only in this block, so Store has to run here, before its widgets are
        // destroyed.
        TFactPrnForm form(logic, owner);
        ok = form.exec() == QDialog::Accepted;
        if (ok) form.Store();
    }
    // Leaves before mask and switches are assigned; the changes made in the dialog vanish with the
    // local logic.
    if (!ok) return false;
    // A failed save is reported but does not stop the print: the choice is still returned with
    // true.
    if (!logic.Accept(workingDir))
        for (const QString& text : logic.Errors) MessageDlg(text, mtError, mbOK);
    // Can be 0 on a confirmed dialog, when the user has unticked every box.
    mask = logic.Mask();
    switches = logic.Switches();
    return true;
}

bool ShowPrintOptions(QWidget* owner, int& mask, bool& comment, bool& explanation, bool& noSalePrice)
{
    // Works on a copy, so the three flags change only after a confirmation.
    TPrintSwitches switches{comment, explanation, noSalePrice};
    if (!ExecutePrintOptions(owner, WorkingDir, PrePrintedForms, mask, switches)) return false;
    comment = switches.Comment;
    explanation = switches.Explanation;
    noSalePrice = switches.NoSalePrice;
    return true;
}
