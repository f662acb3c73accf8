/*
 * Shows message boxes, input boxes and beeps, or hands them to an installed TMessageAnswerer while
 * g_answerer is set. The helpers test that pointer before they build a window, so with an answerer
 * in place nothing opens and nothing waits for the user. TScriptedAnswerer puts itself in that
 * pointer when built and restores the earlier one when destroyed. The table kButtons ties a
 * button's bit to its caption, result and role, and defaultAnswer supplies a result when neither a
 * click nor a script gives one.
 */
#include "platform/core/messages.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Not owned: whoever installs an answerer must keep it alive until another pointer, or nullptr,
// takes its place.
TMessageAnswerer* g_answerer = nullptr;

struct ButtonDef {
    TMsgDlgBtn bit;
    const char* caption;
    TModalResult result;
    QMessageBox::ButtonRole role;
};
// The row order is the order in which MessageDlg adds buttons, and the first row that matches
// becomes the default button, so moving a row can change what Enter does.
const ButtonDef kButtons[] = {
    {mbYes, "&Da", mrYes, QMessageBox::YesRole},
    {mbNo, "&Nu", mrNo, QMessageBox::NoRole},
    {mbOK, "OK", mrOk, QMessageBox::AcceptRole},
    {mbCancel, "Renunta", mrCancel, QMessageBox::RejectRole},
    {mbAbort, "&Abandon", mrAbort, QMessageBox::RejectRole},
    {mbRetry, "&Reincearca", mrRetry, QMessageBox::AcceptRole},
    {mbIgnore, "&Ignora", mrIgnore, QMessageBox::AcceptRole},
    {mbAll, "&Toate", mrAll, QMessageBox::AcceptRole},
    {mbNoToAll, "Nu la toate", mrNoToAll, QMessageBox::NoRole},
    {mbYesToAll, "Da la toate", mrYesToAll, QMessageBox::YesRole},
};

// OK wins over Yes, and anything else gives mrCancel: mbOKCancel (12) gives mrOk, mbYesNo (3)
// gives mrYes, mbAbort | mbRetry (48) gives mrCancel.
int defaultAnswer(TMsgDlgButtons buttons)
{
    if (buttons & mbOK) return mrOk;
    if (buttons & mbYes) return mrYes;
    return mrCancel;
}
}  // namespace

TMessageAnswerer* SetMessageAnswerer(TMessageAnswerer* answerer)
{
    TMessageAnswerer* prev = g_answerer;
    g_answerer = answerer;
    return prev;
}

namespace {
// The function-local static is built on first use, so a title can be set or read even during the
// start-up of other static objects.
QString& messageTitle()
{
    static QString title;
    return title;
}
}  // namespace

void SetMessageTitle(const QString& title)
{
    messageTitle() = title;
}

// Setting an empty title brings the application's display name back.
QString MessageTitle()
{
    return messageTitle().isEmpty() ? QApplication::applicationDisplayName() : messageTitle();
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    if (g_answerer) {
        TMessageRecord r{text, type, buttons, false};
        return g_answerer->Answer(r);
    }
    QMessageBox box(QApplication::activeWindow());
    switch (type) {
    case mtWarning: box.setIcon(QMessageBox::Warning); box.setWindowTitle("Atentie"); break;
    case mtError: box.setIcon(QMessageBox::Critical); box.setWindowTitle("Eroare"); break;
    case mtInformation: box.setIcon(QMessageBox::Information); box.setWindowTitle("Informatie"); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle("Confirmare"); break;
    // mtCustom lands here: no icon, and the program's title instead of one named after the type.
    default: box.setWindowTitle(MessageTitle()); break;
    }
    box.setText(text);
    // Pairs each added button with its result, since the buttons carry custom captions and roles
    // and the clicked one is recognised by pointer. For mbYesNoCancel (11) it holds Da, Nu and
    // Renunta, with Da the default and Renunta bound to Escape.
    QList<QPair<QAbstractButton*, int>> map;
    QAbstractButton* first = nullptr;
    for (const ButtonDef& b : kButtons) {
        if (!(buttons & b.bit)) continue;
        QPushButton* pb = box.addButton(QString::fromUtf8(b.caption), b.role);
        if (!first) first = pb;
        map.append({pb, b.result});
        if (b.bit == mbCancel) box.setEscapeButton(pb);
    }
    // A mask with no known bit would leave the box without a button of its own, so it gets an OK
    // that returns mrOk.
    if (!first)
        map.append({box.addButton("OK", QMessageBox::AcceptRole), mrOk});
    else
        box.setDefaultButton(static_cast<QPushButton*>(first));
    box.exec();
    for (const auto& m : map)
        if (box.clickedButton() == m.first)
            return m.second;
    // Reached when no button in the map was clicked. Cancel is tested first because defaultAnswer
    // would turn mbOKCancel into mrOk.
    return (buttons & mbCancel) ? mrCancel : defaultAnswer(buttons);
}

void ShowMessage(const QString& text)
{
    if (g_answerer) {
        TMessageRecord r{text, mtCustom, mbOK, true};
        g_answerer->Answer(r);
        return;
    }
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(MessageTitle());
    box.setText(text);
    box.addButton("OK", QMessageBox::AcceptRole);
    box.exec();
}

void Beep()
{
    if (g_answerer) {
        g_answerer->Beeped();
        return;
    }
    QApplication::beep();
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    if (g_answerer)
        return g_answerer->Input(caption, prompt, value);
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    // The program's own words on the buttons, not the toolkit's English ones.
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Renunta"));
    const bool ok = dlg.exec() == QDialog::Accepted;
    // On cancel the caller's value stays as it was.
    if (ok)
        value = dlg.textValue();
    return ok;
}

bool InputPassword(const QString& caption, const QString& prompt, QString& value)
{
    // Cleared before the answerer is asked too, so after a cancel the caller holds an empty text
    // and not the earlier one, unlike InputQuery.
    value.clear();
    if (g_answerer)
        return g_answerer->Input(caption, prompt, value);
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Password, {}, &ok);
    if (ok)
        value = text;
    return ok;
}

bool TScriptedAnswerer::Input(const QString&, const QString& prompt, QString& value)
{
    // Recorded before the queue is looked at, so a prompt that ends in a cancel is kept as well.
    inputPrompts << prompt;
    if (inputs.empty())
        return false;
    value = inputs.front();
    inputs.pop_front();
    return true;
}

TScriptedAnswerer::TScriptedAnswerer()
    : m_previous(SetMessageAnswerer(this))
{
}

TScriptedAnswerer::~TScriptedAnswerer()
{
    // Scripted answerers may be nested, but must be destroyed in reverse order of creation for the
    // right one to be restored.
    SetMessageAnswerer(m_previous);
}

int TScriptedAnswerer::Answer(const TMessageRecord& message)
{
    // Stored first, so an onMessage callback already finds the current message at the end of the
    // list. While that callback is set, the queue is not consumed.
    messages.push_back(message);
    if (onMessage)
        return onMessage(message);
    if (!answers.empty()) {
        // A ShowMessage takes an entry here as well, although its result is dropped, so a script
        // must count plain messages when it queues answers.
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    return defaultAnswer(message.buttons);
}

QStringList TScriptedAnswerer::Texts() const
{
    QStringList r;
    for (const auto& m : messages)
        r << m.text;
    return r;
}

// Compares the whole text, case included; a part of a message does not match.
bool TScriptedAnswerer::Saw(const QString& text) const
{
    for (const auto& m : messages)
        if (m.text == text)
            return true;
    return false;
}
