#pragma once
// The two message helpers every window uses: a message dialog with a type and buttons,
// and a plain message. Tests install an answerer that records the texts and answers.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8, mbAbort = 0x10,
    mbRetry = 0x20, mbIgnore = 0x40, mbAll = 0x80, mbNoToAll = 0x100, mbYesToAll = 0x200
};
using TMsgDlgButtons = int;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;

enum TModalResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};

// Shows a message dialog and returns the modal result of the button pressed.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// Shows a plain message with an OK button.
void ShowMessage(const QString& text);
// The title of a plain message and of a message dialog of no type: the program's name,
// set at start (until then the application's name).
void SetMessageTitle(const QString& title);
QString MessageTitle();
// A short beep (wrong password and the like).
void Beep();
// Asks for one line of text; true with `value` set when the user confirmed.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
// The same with the typed characters masked (codes, passwords); it starts empty.
bool InputPassword(const QString& caption, const QString& prompt, QString& value);

struct TMessageRecord {
    QString text;
    TMsgDlgType type = mtInformation;
    TMsgDlgButtons buttons = mbOK;
    bool plain = false;  // ShowMessage
};

// Answers message boxes instead of the user.
class TMessageAnswerer {
public:
    virtual ~TMessageAnswerer() = default;
    virtual int Answer(const TMessageRecord& message) = 0;
    virtual void Beeped() {}
    // Answers an input box: true (with `value` set) for OK, false for cancel.
    virtual bool Input(const QString& caption, const QString& prompt, QString& value) { return false; }
};

// Installs an answerer (nullptr restores real message boxes); returns the previous one.
TMessageAnswerer* SetMessageAnswerer(TMessageAnswerer* answerer);

// An answerer for tests: records every message and answers from a queue, then with
// the default answer (the first of OK, Yes present in the buttons, else mrCancel).
class TScriptedAnswerer : public TMessageAnswerer {
public:
    TScriptedAnswerer();
    ~TScriptedAnswerer() override;
    int Answer(const TMessageRecord& message) override;
    void Beeped() override { ++beeps; }
    bool Input(const QString& caption, const QString& prompt, QString& value) override;

    void Queue(int modalResult) { answers.push_back(modalResult); }
    QStringList Texts() const;
    bool Saw(const QString& text) const;

    std::deque<int> answers;
    std::vector<TMessageRecord> messages;
    std::function<int(const TMessageRecord&)> onMessage;  // answers first when set
    int beeps = 0;
    // Answers of input boxes, in order; an empty queue cancels. Each asked prompt is kept.
    std::deque<QString> inputs;
    QStringList inputPrompts;

private:
    TMessageAnswerer* m_previous;
};
