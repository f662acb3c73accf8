#pragma once
// The questions, messages and beeps of an editor model: hooks that tests script, the
// message helpers when a hook is not set.
#include "platform/core/messages.h"

#include <functional>

struct TEditorDialogs {
    // Questions: answers the modal result (MessageDlg by default).
    std::function<int(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)> Ask;
    // Messages that stop nothing (a warning, a series near its end).
    std::function<void(const QString& text, TMsgDlgType type)> Notify;
    std::function<void()> Beep;

    int AskUser(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) const
    {
        return Ask ? Ask(text, type, buttons) : MessageDlg(text, type, buttons);
    }
    void NotifyUser(const QString& text, TMsgDlgType type) const
    {
        if (Notify)
            Notify(text, type);
        else
            MessageDlg(text, type, mbOK);
    }
    void BeepUser() const
    {
        if (Beep)
            Beep();
        else
            ::Beep();
    }
};
