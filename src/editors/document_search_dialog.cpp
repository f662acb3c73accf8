/*
 * Asks the user for one search criterion and runs the matching document search on the stock
 * database. The dialog keeps a working copy of the criteria, shows one field at a time and
 * replaces the copy only when the visible field is accepted. The runners share a single pattern:
 * search on from the last document found, and move that position only on a hit. RunDocumentSearch
 * picks the runner from the criteria, so repeating it with the same criteria steps from match to
 * match.
 */
#include "editors/document_search_dialog.h"

#include "controls/work_message.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

namespace {
bool readNumber(const QString& text, double& value)
{
    return TryStrToFloat(text, value);
}
}  // namespace

TSrchDlg::TSrchDlg(QWidget* owner, bool serialAllowed) : QDialog(owner), m_serialAllowed(serialAllowed)
{
    setWindowTitle("Cauta...");
    auto* grid = new QGridLayout;
    // Builds one radio button with its field and returns both through the member pointers passed
    // in. `kind` is captured by value in the signal handler, because that handler outlives this
    // call.
    auto row = [&](QRadioButton*& rb, QLineEdit*& edit, const QString& caption, const char* name, int kind) {
        rb = new QRadioButton(caption, this);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        const int r = grid->rowCount();
        grid->addWidget(rb, r, 0);
        grid->addWidget(edit, r, 1);
        // When the choice changes, the button losing its check emits toggled as well; only the one
        // switched on may select a kind.
        connect(rb, &QRadioButton::toggled, this, [this, kind](bool on) {
            if (on) SelectKind(kind);
        });
    };
    row(NumberRB, NumberEdit, "&Numar document:", "NumberEdit", skNumber);
    row(ArticleRB, ArticleEdit, "&Articol:", "ArticleEdit", skArticle);
    row(ExplRB, ExplEdit, "&Explicatie:", "ExplEdit", skExplanation);
    row(PriceRB, PriceEdit, "&Pret achizitie:", "PriceEdit", skPrice);
    row(SerialRB, SerialEdit, "Numar serie", "SerialEdit", skSerial);
    ArticleEdit->setMaxLength(30);
    ExplEdit->setMaxLength(255);
    SerialRB->setVisible(m_serialAllowed);
    SerialEdit->setVisible(false);
    // a text that is not a number beeps while it is typed
    for (QLineEdit* e : {NumberEdit, PriceEdit}) {
        // An empty field and a lone "-" are passed over, as both are normal stages of typing a
        // number such as -5.
        connect(e, &QLineEdit::textEdited, this, [](const QString& text) {
            double v = 0;
            const QString t = text.trimmed();
            if (!t.isEmpty() && t != "-" && !readNumber(t, v)) Beep();
        });
    }
    StartBtn = new QPushButton("&Start", this);
    StartBtn->setDefault(true);
    CancelBtn = new QPushButton("&Renunta", this);
    connect(StartBtn, &QPushButton::clicked, this, &TSrchDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(StartBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Comes last because SelectKind touches every radio button and field, so all of them must
    // exist by now.
    SelectKind(skNumber);
}

QLineEdit* TSrchDlg::editOf(int kind) const
{
    switch (kind) {
    case skArticle: return ArticleEdit;
    case skExplanation: return ExplEdit;
    case skPrice: return PriceEdit;
    case skSerial: return SerialEdit;
    default: return NumberEdit;
    }
}

void TSrchDlg::SetCriteria(const TSearchCriteria& c)
{
    // Keeps the whole criteria, including `LastFound`, which has no field in the dialog but must
    // come back to the caller with the result.
    m_result = c;
    NumberEdit->setText(FloatToStrFixed(c.Number, 0));
    ArticleEdit->setText(c.Article);
    ExplEdit->setText(c.Explanation);
    PriceEdit->setText(FloatToStrFixed(c.Price, 2));
    SerialEdit->setText(FloatToStr(c.Serial));
    int kind = c.Kind;
    // A kind outside the known range, or the serial kind where serials are not offered, falls back
    // to the document number, so a hidden option is never selected.
    if (kind < skNumber || kind > skSerial || (kind == skSerial && !m_serialAllowed)) kind = skNumber;
    SelectKind(kind);
}

// Called both by code and by the radio buttons' toggled signal; afterwards `m_kind`, the checked
// button and the visible field agree.
void TSrchDlg::SelectKind(int kind)
{
    if (kind == skSerial && !m_serialAllowed) kind = skNumber;
    m_kind = kind;
    // The order must follow the kind values, which run without gaps from skNumber: kind k sits at
    // index k - 1.
    QRadioButton* buttons[] = {NumberRB, ArticleRB, ExplRB, PriceRB, SerialRB};
    for (int k = skNumber; k <= skSerial; ++k) {
        QRadioButton* rb = buttons[k - 1];
        if (rb->isChecked() != (k == kind)) {
            // Without blocking, setChecked(true) would emit toggled and enter SelectKind again in
            // the middle of this loop.
            const bool blocked = rb->blockSignals(true);
            rb->setChecked(k == kind);
            rb->blockSignals(blocked);
        }
        editOf(k)->setVisible(k == kind);
    }
    editOf(kind)->setFocus();
}

void TSrchDlg::accept()
{
    QLineEdit* edit = editOf(m_kind);
    // Works on a copy of the last criteria, so only the chosen kind's value changes. A search by
    // price 12.50 after one by article keeps the article text for the next time the dialog is
    // filled.
    TSearchCriteria c = m_result;
    if (m_kind == skNumber || m_kind == skPrice || m_kind == skSerial) {
        double v = 0;
        // A text that is no number, an empty field included if TryStrToFloat rejects it, returns
        // before `m_result` is assigned; the previous criteria stay intact and the dialog stays
        // open.
        if (!readNumber(edit->text(), v)) {
            MessageDlg(SearchBadNumber, mtWarning, mbOK);
            edit->selectAll();
            edit->setFocus();
            return;
        }
        if (m_kind == skNumber) c.Number = v;
        else if (m_kind == skPrice) c.Price = v;
        else c.Serial = v;
    } else if (m_kind == skArticle) {
        c.Article = edit->text();
    } else {
        c.Explanation = edit->text();
    }
    c.Kind = m_kind;
    m_result = c;
    QDialog::accept();
}

bool AskSearchCriteria(QWidget* owner, TSearchCriteria& criteria, bool serialAllowed, const TSettings& settings)
{
    // Serial search needs both the caller's consent and the setting; either one being off hides
    // the option.
    TSrchDlg dlg(owner, serialAllowed && settings.SerialsEnabled);
    dlg.SetCriteria(criteria);
    if (dlg.exec() != QDialog::Accepted) return false;
    criteria = dlg.Result();
    return true;
}

bool AskSearchCriteria(QWidget* owner, TSearchCriteria& criteria, bool serialAllowed)
{
    return AskSearchCriteria(owner, criteria, serialAllowed, CurrentSettings);
}

// ---------------------------------------------------------------------------------------

namespace {
TDatabase& stockDb() { return Session().Database("TSTOCK"); }

// Common body of the runners that return only a document id. `find` usually reads the same
// variable that `lastFound` refers to as its starting point, so it is overwritten only after the
// search has returned a hit.
bool run(QWidget* owner, double& lastFound, const std::function<std::optional<double>(TDocumentSearch&)>& find, TDocSide side)
{
    TWorkMessage shown(owner, SearchingText);
    TDocumentSearch search(stockDb(), side);
    const std::optional<double> found = find(search);
    if (!found) return false;
    lastFound = *found;
    return true;
}
}  // namespace

bool SearchOutByNumber(QWidget* owner, double& lastFound, double number, const QDate& firstDate, const QDate& lastDate)
{
    return run(owner, lastFound, [&](TDocumentSearch& s) { return s.NextByNumber(lastFound, number, firstDate, lastDate); }, TDocSide::Issues);
}

bool SearchOutByArticle(QWidget* owner, double& lastFound, const QString& article, const QDate& firstDate, const QDate& lastDate)
{
    return run(owner, lastFound, [&](TDocumentSearch& s) { return s.NextByArticle(lastFound, article, firstDate, lastDate); }, TDocSide::Issues);
}

bool SearchOutByExplanation(QWidget* owner, double& lastFound, const QString& explanation, const QDate& firstDate, const QDate& lastDate)
{
    return run(owner, lastFound, [&](TDocumentSearch& s) { return s.NextByExplanation(lastFound, explanation, firstDate, lastDate); },
               TDocSide::Issues);
}

bool SearchOutByPrice(QWidget* owner, double& lastFound, double price, const QDate& firstDate, const QDate& lastDate)
{
    return run(owner, lastFound, [&](TDocumentSearch& s) { return s.NextByPrice(lastFound, price, firstDate, lastDate); }, TDocSide::Issues);
}

bool SearchInByNumber(QWidget* owner, double& lastFound, double number, const QDate& firstDate, const QDate& lastDate)
{
    return run(owner, lastFound, [&](TDocumentSearch& s) { return s.NextByNumber(lastFound, number, firstDate, lastDate); }, TDocSide::Receipts);
}

bool SearchInByArticle(QWidget* owner, double& lastFound, const QString& article, const QDate& firstDate, const QDate& lastDate)
{
    return run(owner, lastFound, [&](TDocumentSearch& s) { return s.NextByArticle(lastFound, article, firstDate, lastDate); }, TDocSide::Receipts);
}

bool SearchInByExplanation(QWidget* owner, double& lastFound, const QString& explanation, const QDate& firstDate, const QDate& lastDate)
{
    return run(owner, lastFound, [&](TDocumentSearch& s) { return s.NextByExplanation(lastFound, explanation, firstDate, lastDate); },
               TDocSide::Receipts);
}

bool SearchInByPrice(QWidget* owner, double& lastFound, double price, const QDate& firstDate, const QDate& lastDate)
{
    return run(owner, lastFound, [&](TDocumentSearch& s) { return s.NextByPrice(lastFound, price, firstDate, lastDate); }, TDocSide::Receipts);
}

bool SearchInBySerial(QWidget* owner, double& lastFound, double& serial, const QDate& firstDate, const QDate& lastDate)
{
    TWorkMessage shown(owner, SearchingText);
    TDocumentSearch search(stockDb(), TDocSide::Receipts);
    // A serial match identifies a receipt line, not just a document, which is why this runner does
    // not go through `run`: it has two values to hand back.
    const std::optional<TSerialHit> hit = search.NextBySerial(lastFound, serial, firstDate, lastDate);
    if (!hit) return false;
    lastFound = hit->Contor;
    serial = hit->ContorSec;
    return true;
}

bool RunDocumentSearch(QWidget* owner, TDocSide side, TSearchCriteria& c, const QDate& firstDate, const QDate& lastDate, double* line)
{
    if (c.Kind == skSerial) {
        // Issues have no serial search; the answer is "not found" without opening a search.
        if (side != TDocSide::Receipts) return false;
        double value = c.Serial;
        if (!SearchInBySerial(owner, c.LastFound, value, firstDate, lastDate)) return false;
        if (line) *line = value;
        return true;
    }
    return run(
        owner, c.LastFound,
        [&](TDocumentSearch& s) {
            switch (c.Kind) {
            case skArticle: return s.NextByArticle(c.LastFound, c.Article, firstDate, lastDate);
            case skExplanation: return s.NextByExplanation(c.LastFound, c.Explanation, firstDate, lastDate);
            case skPrice: return s.NextByPrice(c.LastFound, c.Price, firstDate, lastDate);
            // Any other kind value is searched as a document number, the same fallback the dialog
            // uses.
            default: return s.NextByNumber(c.LastFound, c.Number, firstDate, lastDate);
            }
        },
        side);
}
