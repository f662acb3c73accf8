#pragma once
// The course every report run procedure follows: the dialog chain that stops at the first
// cancel, default print parameters, the processing form while answer tables are computed,
// the guard that shows database errors, the empty-result message, preview or print
// through the print settings, and clean-up in every case (processing form freed, answer
// tables dropped, cursor restored) when the run object goes out of scope.
//
//   TReportRun run(owner, db);
//   if (!run.Ask(SelectWarehouses(owner, warehouses))) return false;
//   if (!run.Ask(SelectDate(owner, date)) || !run.Ask(ExecutePrintDialog(owner))) return false;
//   return run.Guarded([&] { ...compute, build the form...; return run.Print(form.Rep); });
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QFrame;
class TDatabase;
class TQuickRep;
class EDatabaseError;
class TPrintPresetScope;

namespace ReportMsg {
inline const char* Processing = "Procesez datele...";
inline const char* SelectingData = "Selectez datele...";
inline const char* Printing = "Listez...";
inline const char* Done = "OK.";
inline const char* NoData = "Nu aveti date in aceasta gestiune in aceasta perioada !";
inline const char* NoAgent = "(fara agent)";
}  // namespace ReportMsg

// How the reports name an agent: "(fara agent)" for lines without one (blank initials), the
// user's name, or the initials when the users' table does not name them.
QVariant AgentCaption(const QVariant& initials, const QVariant& name);

// The connection of the answer tables that go with `db` (itself when it is the private
// place or has none), and the main connection (itself when it is the main one).
TDatabase& AnswerPlace(TDatabase& db);
TDatabase& MainPlace(TDatabase& db);

// "Eroare de acces la baza de date!", a line break, the engine's text between "<" and ">!".
QString ReportDatabaseErrorText(const EDatabaseError& e);

// The hidden query form of a computation: a borderless window centred on the screen whose
// only visible part is the panel "Procesez datele...".
class TProcessingForm : public QWidget {
    Q_OBJECT
public:
    explicit TProcessingForm(QWidget* owner);
    QFrame* Panel = nullptr;
    QLabel* Picture = nullptr;
    QLabel* Caption = nullptr;
};

class TReportRun {
public:
    TReportRun(QWidget* owner, TDatabase& db);
    ~TReportRun();
    TReportRun(const TReportRun&) = delete;
    TReportRun& operator=(const TReportRun&) = delete;

    QWidget* Owner() const { return m_owner; }
    TDatabase& Db() const { return m_db; }

    // Sets the report's default print parameters before the print dialog and posts
    // "Parametrii de listare impliciti: <font>, <size>, A4, Portret|Peisaj". They hold for
    // this run: the font, orientation and paper go back when the run ends.
    void DefaultPrintParameters(const QString& font, int size, bool landscape);
    // The orientation this run's report is laid out for, preset before the print dialog for
    // this run only.
    void PresetOrientation(bool landscape);

    // One step of the dialog chain: passes the dialog's answer through; after a False
    // every later Ask answers False without the caller showing anything more.
    bool Ask(bool confirmed);
    bool Cancelled() const { return m_cancelled; }

    // Shows the processing form with the hourglass cursor until EndProcessing or the end
    // of the run.
    void BeginProcessing();
    void EndProcessing();
    TProcessingForm* ProcessingForm() const { return m_processing.get(); }

    // An answer table of the private place dropped when the run ends, whatever happens.
    void OwnAnswerTable(const QString& name);

    // Runs the work; a database error shows its message box (ReportDatabaseErrorText) and
    // a silent abort ends quietly, both answering False.
    bool Guarded(const std::function<bool()>& work);

    // The plain empty-result message; answers False (nothing was printed).
    bool NoData(const QString& message = QString::fromUtf8(ReportMsg::NoData));

    // Previews or prints through the print settings; True when it got there.
    bool Print(TQuickRep& report);

    void Status(const QString& text);

private:
    QWidget* m_owner;
    TDatabase& m_db;
    bool m_cancelled = false;
    bool m_cursor = false;
    std::unique_ptr<TProcessingForm> m_processing;
    QStringList m_answerTables;
    std::unique_ptr<TPrintPresetScope> m_presets;
};
