#pragma once
// The please-wait window: a borderless box without buttons that a long computation
// shows while it runs and updates with its current phase. Only one exists at a time;
// it does not take the input focus.

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

class TMessageForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 325;
    static constexpr int kDesignHeight = 39;

    explicit TMessageForm(QWidget* owner);

    // Sets the text, widening the window (centred, at most the screen's width) when
    // the text does not fit the design width; repaints at once.
    void SetText(const QString& text, bool widen);
    QString Text() const;

    QFrame* MessagePanel = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* MsgPanel = nullptr;
};

// Shows the please-wait window with the text; when one is shown, replaces its text.
void ShowWorkMessage(QWidget* owner, const QString& text);
// Replaces the text of the shown window (it keeps its width); nothing when none is shown.
void UpdateWorkMessage(const QString& text);
// Closes and frees the shown window; nothing when none is shown.
void HideWorkMessage();
// The window now shown, or nullptr.
TMessageForm* WorkMessageForm();

// Shows the please-wait window for the lifetime of the object, so that an exception
// in the work still takes the window away.
class TWorkMessage {
public:
    TWorkMessage(QWidget* owner, const QString& text) { ShowWorkMessage(owner, text); }
    ~TWorkMessage() { HideWorkMessage(); }
    TWorkMessage(const TWorkMessage&) = delete;
    TWorkMessage& operator=(const TWorkMessage&) = delete;
};
