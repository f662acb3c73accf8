#pragma once
// What a selection dialog answers: the codes the user picked, in the order picked. No code
// means all codes. Reports bind the codes as parameters or load them into an answer table;
// a code never becomes part of an SQL text.
#include <QStringList>

struct TCodeSelection {
    QStringList Codes;

    bool All() const { return Codes.isEmpty(); }
    void Clear() { Codes.clear(); }
    bool operator==(const TCodeSelection&) const = default;
};
