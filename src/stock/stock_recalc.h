#pragma once
// Rebuilding the current stock (`Stoc`) from every receipt line (initial stock included)
// and every issue line (returns included).
//
// The rebuild is one transaction: the old rows are deleted and the new ones computed and
// inserted by one INSERT ... SELECT ... GROUP BY, so any failure leaves `Stoc` as it was.
// Another workstation writing at the same time is waited for a short while; when it keeps
// its lock, nothing changes and the run answers the busy refusal.
#include "frame/doc_outcome.h"

#include <QString>
#include <functional>

class TDatabase;
struct TSettings;

inline const char* const kRecalcBusyMessage =
    "Atentie! Stocurile curente nu pot fi actualizate deoarece un alt utilizator le foloseste! "
    "Asigurati-va ca sinteti singurul utilizator al bazei de date si reluati procedura de recalculare a stocurilor!";
inline const char* const kRecalcDoneMessage = "Recalcularea stocurilor curente s-a efectuat cu succes!";
inline const char* const kRecalcCaption = "Recalculez stocurile...";

struct TRecalcResult {
    TOutcome Outcome;        // refused: the busy warning, or the engine error's full text
    bool Busy = false;       // another workstation held the stock table
    int Rows = 0;            // rows of the rebuilt stock table
    bool Ok() const { return Outcome.Ok(); }
};

class TStockRecalc {
public:
    TStockRecalc(TDatabase& db, const TSettings& settings);

    // How long to wait for another workstation's write lock before giving up.
    int LockWaitMs = 5000;
    // Receives the status texts of the steps as they start.
    std::function<void(const QString&)> OnStatus;

    TRecalcResult Run();

private:
    void status(const QString& text) const;
    void lockStock();

    TDatabase& m_db;
    double m_epsilon;
};

class QWidget;
// The menu's recalculation: the progress window, the status texts, the messages. Answers
// whether the stock was rebuilt (false after the busy warning or an error).
TRecalcResult RecalcStocks(QWidget* owner, TDatabase& db, const TSettings& settings);
