/*
 * Carries a report run from its questions to preview or print: it remembers a refusal, shows a
 * processing window with a wait cursor, turns database errors into messages and drops the run's
 * answer tables at the end. Work goes through Guarded, and both NoData and Print take the
 * processing window down before they show anything. The free functions pick the private or main
 * database and format texts.
 */
#include "reports/report_run.h"

#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "controls/work_message.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

QVariant AgentCaption(const QVariant& initials, const QVariant& name)
{
    auto blank = [](const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); };
    // Initials decide alone: a name without initials still gives the no-agent text, while "AB"
    // with a blank name gives "AB".
    if (blank(initials)) return QString::fromUtf8(ReportMsg::NoAgent);
    return blank(name) ? initials : name;
}

QString ReportDatabaseErrorText(const EDatabaseError& e)
{
    const auto* engine = dynamic_cast<const EDBEngineError*>(&e);
    const QString text = engine ? engine->EngineText() : e.Message();
    return QString::fromUtf8(DbMsg::EngineError) + "\r<" + text + ">!";
}

TProcessingForm::TProcessingForm(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("ProcessingForm");
    setWindowModality(Qt::ApplicationModal);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel = new QFrame(this);
    Panel->setFrameShape(QFrame::Panel);
    Panel->setFrameShadow(QFrame::Raised);
    outer->addWidget(Panel);
    auto* row = new QHBoxLayout(Panel);
    Picture = new QLabel(Panel);
    Picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    Caption = new QLabel(QString::fromUtf8(ReportMsg::Processing), Panel);
    QFont f = Caption->font();
    f.setBold(true);
    Caption->setFont(f);
    row->addWidget(Picture);
    row->addWidget(Caption, 1);
    resize(260, 56);
    // Centring uses rect(), so the resize has to come first.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TReportRun::TReportRun(QWidget* owner, TDatabase& db) : m_owner(owner), m_db(db) {}

TReportRun::~TReportRun()
{
    EndProcessing();
    HideWorkMessage();
    for (const QString& t : m_answerTables) {
        // An exception must not leave the destructor, and one table that fails to drop must not
        // keep the others from being tried.
        try {
            TDatabase* priv = m_db.IsPrivate() ? &m_db : m_db.PrivateDatabase();
            (priv ? *priv : m_db).DropTable(t);
        } catch (...) {
        }
    }
}

TDatabase& AnswerPlace(TDatabase& db)
{
    // Same choice as the destructor makes when dropping, so a table created here is found there.
    if (db.IsPrivate()) return db;
    if (TDatabase* p = db.PrivateDatabase()) return *p;
    return db;
}

TDatabase& MainPlace(TDatabase& db)
{
    return db.IsPrivate() && db.MainDatabase() ? *db.MainDatabase() : db;
}

void TReportRun::PresetOrientation(bool landscape)
{
    // Created once, ahead of the first change to the global print settings, and held until the run
    // object goes.
    if (!m_presets) m_presets = std::make_unique<TPrintPresetScope>();
    PrintOrientation = landscape ? 1 : 0;
}

void TReportRun::DefaultPrintParameters(const QString& font, int size, bool landscape)
{
    PresetOrientation(landscape);
    PrintFontName = font;
    PrintFontSize = size;
    PrintFontPitch = 0;
    PrintPaperSize = 9;
    Status(QStringLiteral("Parametrii de listare impliciti: %1, %2, A4, %3")
               .arg(font).arg(size).arg(landscape ? "Peisaj" : "Portret"));
}

bool TReportRun::Ask(bool confirmed)
{
    // One refusal is final: later calls return false even when their own question was confirmed.
    if (m_cancelled) return false;
    if (!confirmed) m_cancelled = true;
    return confirmed;
}

void TReportRun::BeginProcessing()
{
    if (m_owner) m_owner->repaint();
    if (!m_processing) {
        m_processing = std::make_unique<TProcessingForm>(m_owner);
        m_processing->show();
        // Painted at once, because long work on this thread would hold back a queued paint event.
        m_processing->repaint();
    }
    // Override cursors stack in Qt, so the flag keeps one push for one pop however often this is
    // called.
    if (!m_cursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
}

void TReportRun::EndProcessing()
{
    if (m_cursor) {
        QApplication::restoreOverrideCursor();
        m_cursor = false;
    }
    m_processing.reset();
}

void TReportRun::OwnAnswerTable(const QString& name)
{
    if (!m_answerTables.contains(name)) m_answerTables << name;
}

bool TReportRun::Guarded(const std::function<bool()>& work)
{
    try {
        // EAbort ends the work silently with false; exceptions other than database errors pass on
        // to the caller.
        return work();
    } catch (const EAbort&) {
    } catch (const EDatabaseError& e) {
        // The processing window is application modal and the wait cursor is still set, so both go
        // before the message asks for a click.
        EndProcessing();
        HideWorkMessage();
        MessageDlg(ReportDatabaseErrorText(e), mtError, mbOK);
    }
    return false;
}

bool TReportRun::NoData(const QString& message)
{
    EndProcessing();
    ShowMessage(message);
    // Always false, so guarded work can return this call directly as its result.
    return false;
}

bool TReportRun::Print(TQuickRep& report)
{
    EndProcessing();
    return ApplyPrintSettings(report, m_owner);
}

void TReportRun::Status(const QString& text)
{
    PostStatusText(text);
}
