#pragma once
// What a service or an editor model answers: success, or a refusal carried as data with
// the exact text the user sees and the field the window puts the focus on. Nothing in
// the services opens a message box; the window shows what it gets back.
#include <QString>

#include <optional>
#include <utility>

struct TRefusal {
    QString Message;
    QString Field;   // the field to focus, empty when none
    bool operator==(const TRefusal&) const = default;
};

struct TOutcome {
    std::optional<TRefusal> Refusal;

    bool Ok() const { return !Refusal.has_value(); }
    explicit operator bool() const { return Ok(); }
    QString Message() const { return Refusal ? Refusal->Message : QString(); }

    static TOutcome Success() { return {}; }
    static TOutcome Refused(QString message, QString field = {})
    {
        return TOutcome{TRefusal{std::move(message), std::move(field)}};
    }
};
