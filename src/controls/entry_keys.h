#pragma once
// Keyboard rules shared by the data-entry controls: Enter or Down moves to the next
// control, Up to the previous one; the record keys (PgUp, PgDn, Insert, Ctrl+Delete,
// Ctrl+R, Ctrl+U) are recognised here and handed to whoever owns the record (a
// dataset-bound control connects them to its dataset).

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

// What a key means to a data-entry control.
enum class TEntryKeyAction {
    None,          // not ours: the control's own handling
    Swallow,       // eaten with no effect
    NextControl,
    PrevControl,
    PriorRecord,   // PgUp
    NextRecord,    // PgDn
    InsertRecord,  // Insert
    DeleteRecord,  // Ctrl+Delete: cancels an insert, else deletes
    Refresh,       // Ctrl+R
    CancelEdit,    // Ctrl+U
};

// Edits: Enter and Down without modifiers go on, Up goes back.
// Combos: Enter with or without modifiers goes on; Up, Down, PgUp and PgDn keep their
// list meaning.
enum class TEntryKeyMode { Edit, Combo };

// The meaning of one key press for a control of the given kind.
TEntryKeyAction EntryKeyAction(const QKeyEvent& event, TEntryKeyMode mode = TEntryKeyMode::Edit);

// True for the record actions (PriorRecord .. CancelEdit).
bool IsRecordAction(TEntryKeyAction action);

// A control that may refuse to be left, e.g. because its text is not a valid value.
// CanLeave tells the user why when it refuses.
class TLeaveCheck {
public:
    virtual ~TLeaveCheck() = default;
    virtual bool CanLeave() = 0;
};

// Moves the focus from `from` to the next (or previous) control of its window in tab
// order: visible, enabled controls that take focus by Tab, wrapping at the ends.
// Nothing moves when `from` refuses to be left (TLeaveCheck). True when it moved.
bool FocusNextControl(QWidget* from, bool forward = true);
// Gives the focus to the first control inside `root`, in tab order, that takes focus by
// Tab and is shown and enabled. False when `root` holds none.
bool FocusFirstControl(QWidget* root);

// Event filter giving a control the entry keys. Install it with InstallEntryKeys; the
// control keeps its own handling for every key the filter does not take.
class TEntryKeyFilter : public QObject {
    Q_OBJECT
public:
    // Receives the record actions; answers true when it handled the key (the key is then
    // consumed). Without a handler the record keys go to the control.
    using RecordHandler = std::function<bool(TEntryKeyAction)>;

    explicit TEntryKeyFilter(TEntryKeyMode mode, QObject* parent = nullptr);

    void SetRecordHandler(RecordHandler handler) { m_recordHandler = std::move(handler); }
    TEntryKeyMode Mode() const { return m_mode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TEntryKeyMode m_mode;
    RecordHandler m_recordHandler;
};

// Gives `control` the entry keys; the filter is a child of the control.
TEntryKeyFilter* InstallEntryKeys(QWidget* control, TEntryKeyMode mode = TEntryKeyMode::Edit);
