#include "frame/main_form.h"

#include "controls/entry_keys.h"
#include "controls/file_utils.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "controls/qr_html.h"
#include "controls/refresh_dialog.h"
#include "frame/addon_editor.h"
#include "frame/addons.h"
#include "frame/archive_dialogs.h"
#include "frame/app_exception.h"
#include "frame/database_startup.h"
#include "frame/default_dlg.h"
#include "frame/defaults.h"
#include "frame/firm_data.h"
#include "frame/image_options.h"
#include "frame/private_dir.h"
#include "frame/report_choices.h"
#include "frame/rights.h"
#include "frame/settings_state.h"
#include "frame/users_editor.h"
#include "frame/version_check.h"
#include "frame/version_stamp.h"
#include "frame/window_mnemonics.h"
#include "platform/core/files.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QApplication>
#include <QPointer>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusTipEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The keys of a child window's window menu, as on the desktop the program was made for:
// each acts on the active child window; `menuItem` is the window menu's own item (Qt's
// text), which shows the key.
struct TChildWindowKey {
    enum TAct { Restore, Move, Size, Minimize, Maximize, Close, Next, Menu };
    TAct act;
    const char* key;
    const char* menuItem;
};
const TChildWindowKey kChildWindowKeys[] = {
    {TChildWindowKey::Restore, "Ctrl+F5", "&Restore"},   {TChildWindowKey::Move, "Ctrl+F7", "&Move"},
    {TChildWindowKey::Size, "Ctrl+F8", "&Size"},         {TChildWindowKey::Minimize, "Ctrl+F9", "Mi&nimize"},
    {TChildWindowKey::Maximize, "Ctrl+F10", "Ma&ximize"}, {TChildWindowKey::Close, "Ctrl+F4", "&Close"},
    {TChildWindowKey::Next, "Ctrl+F6", ""},              {TChildWindowKey::Menu, "Alt+-", ""},
};

TMainForm* g_mainForm = nullptr;
const char* const kMainCaption = "Gestiunea prezentei";
const char* const kMakerAddress =
    "Gestiunea prezentei - evidenta prezentei beneficiarilor si a incasarilor de la parinti si apartinatori";
const char* const kMakerHomePage = "https://www.example.org/gestiunea-prezentei/";

struct SpeedButtonDef {
    const char* caption;
    const char* handler;
    const char* item;  // the menu item the button mirrors: it is usable exactly when the item is
};
const SpeedButtonDef kSpeedButtons[7] = {
    {"Prezenta", "Documentedeintrare1Click", "Documentedeintrare1"},
    {"Incasari", "DocOut1Click", "DocOut1"},
    {"Catalog", "Catalogarticole1Click", "Catalogarticole1"},
    {"Locatii", "Catalogfurnizori1Click", "Catalogfurnizori1"},
    {"Parinti/Apartinatori", "Catalogclienti1Click", "Catalogclienti1"},
    {"Solduri", "Stocuricurente1Click", "Stocuricurente1"},
    {"Gestiuni/Grupe", "SpeedPay2Click", "Cataloggestiuni1"},
};

// Hints of menu items and buttons reach the status panel.
// The application's hint in the status line: the status tip of a menu item or control, or
// the hint (tool tip) of the control under the mouse, in every window of the program.
class HintFilter : public QObject {
public:
    explicit HintFilter(QLabel* status) : QObject(status), m_status(status) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!m_status)
            return false;
        if (e->type() == QEvent::StatusTip) {
            m_status->setText(static_cast<QStatusTipEvent*>(e)->tip());
        } else if ((e->type() == QEvent::Enter || e->type() == QEvent::Leave) && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            const QString hint = !w->statusTip().isEmpty() ? w->statusTip() : w->toolTip();
            if (hint.isEmpty())
                return false;
            if (e->type() == QEvent::Enter)
                m_status->setText(hint);
            else if (m_status->text() == hint)
                m_status->clear();
        }
        return false;
    }

private:
    QPointer<QLabel> m_status;
};
}  // namespace

void TBackgroundArea::SetPicture(const QImage& picture)
{
    m_picture = picture;
    viewport()->update();
}

void TBackgroundArea::paintEvent(QPaintEvent* event)
{
    if (m_picture.width() == 0 || m_picture.height() == 0) {
        QMdiArea::paintEvent(event);
        return;
    }
    QPainter p(viewport());
    const int w = m_picture.width(), h = m_picture.height();
    const QSize area = viewport()->size();
    for (int r = 0; r <= area.height() / h; ++r)
        for (int c = 0; c <= area.width() / w; ++c)
            p.drawImage(c * w, r * h, m_picture);
}

TMainForm* TMainForm::Instance()
{
    return g_mainForm;
}

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    g_mainForm = this;
    // The redenomination item is offered while the database has not been converted.
    SetDefaultsLoadedObserver([this](const TSettings& settings) {
        const bool offered = !settings.RonConversionDone();
        m_menu.SetEnabled("ConversielaRON1", offered);
        m_menu.SetVisible("ConversielaRON1", offered);
    });
    setObjectName("MainForm");
    setWindowTitle(QString::fromUtf8(kMainCaption));
    // A plain message carries the program's name, not the name of its file.
    SetMessageTitle(QString::fromUtf8(kMainCaption));
    CreateComponents();
    WireFrameHandlers();
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
    if (g_mainForm == this) {
        g_mainForm = nullptr;
        SetDefaultsLoadedObserver(nullptr);
    }
}

void TMainForm::CreateComponents()
{
    // Client area with the tiled background.
    m_mdi = new TBackgroundArea(this);
    m_mdi->setObjectName("ClientArea");

    m_topLabel = new QLabel(QString::fromUtf8(kMakerAddress), this);
    m_topLabel->setObjectName("Panel3");
    m_topLabel->setAlignment(Qt::AlignCenter);
    m_topLabel->setWordWrap(true);
    m_topLabel->setFrameShape(QFrame::Panel);
    m_topLabel->setFrameShadow(QFrame::Raised);

    m_buttonBar = new QWidget(this);
    m_buttonBar->setObjectName("Panel1");
    auto* bar = new QHBoxLayout(m_buttonBar);
    bar->setContentsMargins(2, 2, 2, 2);
    for (int i = 0; i < 7; ++i) {
        auto* b = new QToolButton(m_buttonBar);
        b->setObjectName(QString("SpeedButton%1").arg(i + 1));
        b->setText(QString::fromUtf8(kSpeedButtons[i].caption));
        b->setToolTip(b->text());
        b->setStatusTip(b->text());
        b->setAutoRaise(true);
        const QString handler = QString::fromUtf8(kSpeedButtons[i].handler);
        m_calledNames.insert(handler);
        connect(b, &QToolButton::clicked, this, [this, handler] { RunHandler(handler); });
        bar->addWidget(b);
        m_speedButtons[i] = b;
    }
    bar->addStretch(1);
    m_logo = new QLabel(QString::fromUtf8("<b>Gestiunea prezentei</b>"), m_buttonBar);
    m_logo->setObjectName("Image2");
    m_logo->setCursor(Qt::PointingHandCursor);
    m_logo->installEventFilter(this);
    bar->addWidget(m_logo);

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName("StatusLine");
    m_statusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusLine->setFrameShape(QFrame::Panel);
    m_statusLine->setFrameShadow(QFrame::Sunken);
    m_statusLine->setMinimumHeight(m_statusLine->fontMetrics().height() + 6);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topLabel);
    layout->addWidget(m_mdi, 1);
    layout->addWidget(m_buttonBar);
    layout->addWidget(m_statusLine);
    setCentralWidget(central);

    m_menu.Build(menuBar(), MainMenuItems());
    WireChildWindowKeys();
    // Alt+<letter> goes to the window in front before the menu, never to a hidden item.
    new TWindowMnemonics(menuBar(), m_mdi, this);
    for (int i = 0; i < 7; ++i)
        if (QAction* item = m_menu.Item(QString::fromUtf8(kSpeedButtons[i].item))) {
            QToolButton* b = m_speedButtons[i];
            auto follow = [b, item] { b->setEnabled(item->isEnabled() && item->isVisible()); };
            connect(item, &QAction::changed, b, follow);
            follow();
        }
    // The button bar starts shown. "Toolbar" and "Germana" are written at close for the
    // administrator but are not read back.
    m_menu.Item("ToolVisible")->setChecked(true);
    for (const QString& name : m_menu.Names()) {
        const TMenuItemDef* d = m_menu.Def(name);
        if (d->flags & mfSubmenu)
            continue;
        const QString handler = QString::fromUtf8(d->handler);
        m_calledNames.insert(handler);
        connect(m_menu.Item(name), &QAction::triggered, this, [this, handler] { RunHandler(handler); });
    }

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName("Timer1");
    m_timer1->setInterval(30000);
    connect(m_timer1, &QTimer::timeout, this, &TMainForm::BroadcastRefresh);
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName("Timer2");
    m_timer2->setInterval(3000);
    m_timer2->setSingleShot(true);
    m_calledNames.insert("Timer2Timer");
    connect(m_timer2, &QTimer::timeout, this, [this] { RunHandler("Timer2Timer"); });

    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { UpdateMenuItems(); });
}

QToolButton* TMainForm::SpeedButton(int index) const
{
    return index >= 1 && index <= 7 ? m_speedButtons[index - 1] : nullptr;
}

bool TMainForm::RunHandler(const QString& handlerName)
{
    auto it = m_handlers.find(handlerName);
    if (it == m_handlers.end() || !it.value())
        return false;
    // The handler boundary of every menu item, button and timer of the main window.
    Guarded(it.value());
    return true;
}

void TMainForm::SetHandler(const QString& handlerName, std::function<void()> handler)
{
    if (!m_calledNames.contains(handlerName) && !m_unknownNames.contains(handlerName)) {
        qWarning("Handler %s is called by no menu item, button or timer", qPrintable(handlerName));
        m_unknownNames << handlerName;
    }
    m_handlers.insert(handlerName, std::move(handler));
}

void TMainForm::WireFrameHandlers()
{
    SetHandler("Exit1Click", [this] { close(); });
    SetHandler("Inchide1Click", [this] {
        if (QMdiSubWindow* w = m_mdi->activeSubWindow())
            w->close();
    });
    SetHandler("CloseAll1Click", [this] {
        const auto windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            (*it)->close();
    });
    SetHandler("Cascada1Click", [this] { m_mdi->cascadeSubWindows(); });
    SetHandler("Domino1Click", [this] { m_mdi->tileSubWindows(); });
    SetHandler("ToolVisibleClick", [this] {
        // A checkable item has already toggled its own mark.
        m_buttonBar->setVisible(MenuItem("ToolVisible")->isChecked());
    });
    SetHandler("RapoarteinGermana1Click", [] {});
    SetHandler("StergeCFGClick", [this] { StergeCFGClick(); });
    SetHandler("Intervaldeactualizare1Click", [this] {
        quint16 seconds = quint16(m_timer1->interval() / 1000);
        if (ChangeRefreshInterval(this, seconds))
            SetRefreshInterval(seconds);
    });
    SetHandler("Directordecontrolinretea1Click", [this] { ExecuteNetDirDialog(this); });
    SetHandler("Bazadedate1Click", [this] { Bazadedate1Click(); });
    WireReportHandlers([this](const QString& name, std::function<void()> h) { SetHandler(name, std::move(h)); }, this,
                       ReportChoices);
    SetHandler("Datedefirma1Click", [this] { ShowFirmData(this); });
    SetHandler("Users1Click", [this] { ShowUsers(this); });
    SetHandler("Arhivare2Click", [this] { ShowArchiverSettings(this); });
    SetHandler("ArhivareExtClick", [this] { ArchiveMenuClick(false); });
    SetHandler("RestaurareExtClick", [this] { ArchiveMenuClick(true); });
    SetHandler("Valoriimplicite1Click", [this] {
        // The menu follows the new settings at once ("Se lucreaza cu modulul de comenzi", lots).
        if (!RefuseWhileChildActive() && ShowDefaultsDialog(this))
            ApplySettingsToMenu(m_menu, m_rights, CurrentSettings);
    });
    SetHandler("ModuleAuxiliare1Click", [this] { ShowAddOnEditor(this); });
    SetHandler("Imagini1Click", [this] {
        if (ShowImageOptions(this, ExeIni())) {
            LoadBackgroundImage();
            m_mdi->viewport()->update();
        }
    });
    SetHandler("Despre1Click", [this] { ShowAbout(this, OwnVersion); });
    SetHandler("Timer2Timer", [this] {
        m_timer2->stop();
        if (CheckVersionAtStart)
            StartupVersionCheck(OwnVersion, UpdateServer(ExeIni()), VersionCheckHooks());
    });
    SetHandler("Actualizareonline1Click", [this] {
        if (!RefuseWhileChildActive())
            OnlineUpdateCheck(OwnVersion, UpdateServer(ExeIni()), VersionCheckHooks());
    });
    SetHandler("Verificaversiunea1Click",
               [this] { VerifyVersion(OwnVersion, UpdateServer(ExeIni()), VersionCheckHooks()); });
}

TVersionCheckHooks TMainForm::VersionCheckHooks()
{
    TVersionCheckHooks h;
    // The checks read in the background; an answer coming after the window is gone is dropped.
    h.Context = this;
    h.OpenPage = [](const QUrl& url) { OpenWebAddress(url); };
    // The program ends through the main window's own close, which asks each window first.
    h.CloseProgram = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
    return h;
}

void TMainForm::Bazadedate1Click()
{
    if (RefuseWhileChildActive())
        return;
    QString dir;
    if (ChooseDatabase(this, dir)) {
        WorkingDir = IncludeTrailingPathDelimiter(dir);
        SetWorkingDirCaption();
        LoadDefaults();
        ApplyLoggedInRights(true);
        AddOns().NotifyChangeDB(WorkingDir);
    } else if (!WorkingDir.isEmpty()) {
        // The previous database stays in use.
        AddOns().NotifyChangeDB(WorkingDir);
    } else {
        ApplyLoggedInRights(false);
    }
}

void TMainForm::ArchiveMenuClick(bool restore)
{
    // Archive and restore refuse while any child window exists, active or not.
    if (!m_mdi->subWindowList().isEmpty()) {
        MessageDlg(QString::fromUtf8(kCloseWindowsBeforeArchive), mtWarning, mbOK);
        return;
    }
    if (WorkingDir.isEmpty())
        return;
    if (ArchiveFromMenu(this, Session().Database("TSTOCK"), WorkingDir, restore) && restore) {
        // The restored settings and rights take effect at once.
        LoadDefaults();
        ApplyLoggedInRights(true);
    }
}

void TMainForm::ApplyLoggedInRights(bool databaseOpen)
{
    m_rights = ApplyRights(m_menu, databaseOpen ? &Session().Database("TSTOCK") : nullptr, CurrentUserLevel, CurrentSettings);
}

void TMainForm::StergeCFGClick()
{
    DeleteLayoutFiles(PrivateDir);
    ShowMessage("S-a setat configuratia implicita pentru tabelele din dialoguri");
}

void TMainForm::SetWorkingDirCaption()
{
    if (WorkingDir.isEmpty())
        setWindowTitle(QString::fromUtf8(kMainCaption));
    else
        setWindowTitle(QString::fromUtf8(kMainCaption) + " - " + WorkingDir);
}

void TMainForm::FormCreate()
{
    qApp->installEventFilter(new HintFilter(m_statusLine));
    // Status texts of the start-up's long operations already show.
    SetStatusLabel(m_statusLine);
    SetupLocale();
    CreateExeIni();
    LoadArchiverSettings();
    RegistryProductKey = "Tulvane";

    // The private folder is known before the database opens: the answer tables of the
    // open database live in it.
    SetupPrivateDir();
    SetNetDirHooks({[] { return Session().IsAnyDataSetOpen(); },
                    [] { return Session().NetFileDir; },
                    [](const QString& dir) { Session().NetFileDir = dir; }});

    // Each step stands on its own: one that fails is reported and the others still run.
    auto step = [](const std::function<void()>& work) { Guarded(work); };
    bool opened = false;
    step([&] {
        WorkingDir.clear();
        QString dir;
        if (OpenDatabaseAtStart(this, dir)) {
            WorkingDir = IncludeTrailingPathDelimiter(dir);
            opened = true;
        }
    });
    SetWorkingDirCaption();
    if (opened)
        step([] { LoadDefaults(); });
    step([&] { ApplyLoggedInRights(opened); });
    step([this] {
        TIniFile* ini = ExeIni();
        SetRefreshInterval(ReadRefreshInterval(*ini));
        CheckVersionAtStart = ini->ReadBool(ProgramIni::Options, ProgramIni::CheckVersion, true);
    });
    step([&] {
        AddOns().LoadFromRegistry();
        AddOns().MergeMainForms(*this);
        AddOns().NotifyChangeDB(WorkingDir);
    });
    ReportChoices.ToDate = QDateTime::currentDateTime();
    ReportChoices.FromDate = ReportChoices.ToDate.addDays(-30);
    ReportChoices.Date = ReportChoices.ToDate;
    SetStatusLabel(m_statusLine);
    step([&] { LoadBackgroundImage(); });
    step([] { ReadPrintSettings(ExeIni()); });
    step([] { RegisterQrHtmlExportFilters(); });
    OwnVersion = ReadFileVersion();
    if (!WorkingDir.isEmpty())
        step([this] { StampVersion(Session().Database("TSTOCK"), OwnVersion); });
    if (CheckVersionAtStart)
        m_timer2->start();
    UpdateMenuItems();
}

void TMainForm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The answer tables go with the program: their private file is removed now, not left
    // to the end of the process.
    if (TDatabase* answers = Session().FindDatabase("BNV_PRIV")) {
        try {
            answers->Close();
        } catch (...) {
        }
    }
    if (TIniFile* ini = ExeIni()) {
        WritePrintSettings(ini);
        if (CurrentUserLevel == 0) {
            ini->BeginUpdate();
            ini->WriteBool(ProgramIni::Options, ProgramIni::Toolbar, MenuItem("ToolVisible")->isChecked());
            ini->WriteBool(ProgramIni::Options, ProgramIni::German, MenuItem("RapoarteinGermana1")->isChecked());
            ini->EndUpdate();
        }
        FreeExeIni();
    }
    SetStatusLabel(nullptr);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_logo && event->type() == QEvent::MouseButtonRelease) {
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(kMakerHomePage)));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::LoadBackgroundImage()
{
    TIniFile* ini = ExeIni();
    const QString file = ini ? ini->ReadString(ProgramIni::Options, ProgramIni::ImageBackground, QString()) : QString();
    if (file.isEmpty()) {
        m_mdi->SetPicture(QImage());
        return true;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QImageReader reader(FindFileNoCase(file));
    QImage picture = reader.read();
    QApplication::restoreOverrideCursor();
    if (picture.isNull()) {
        m_mdi->SetPicture(QImage());
        MessageDlg(QString("Imaginea de fundal %1 nu poate fi citita: %2").arg(file, reader.errorString()), mtError, mbOK);
        return false;
    }
    m_mdi->SetPicture(picture);
    return true;
}

void TMainForm::WireChildWindowKeys()
{
    for (const TChildWindowKey& k : kChildWindowKeys) {
        if (k.act == TChildWindowKey::Close)
            continue;  // "Inc&hide fereastra" of the menu
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromUtf8(k.key)));
        action->setShortcutContext(Qt::WindowShortcut);
        const TChildWindowKey key = k;
        connect(action, &QAction::triggered, this, [this, key] {
            QMdiSubWindow* w = m_mdi->activeSubWindow();
            if (!w)
                return;
            switch (key.act) {
            case TChildWindowKey::Restore: w->showNormal(); break;
            case TChildWindowKey::Minimize: w->showMinimized(); break;
            case TChildWindowKey::Maximize: w->showMaximized(); break;
            case TChildWindowKey::Next: m_mdi->activateNextSubWindow(); break;
            case TChildWindowKey::Menu: w->showSystemMenu(); break;
            case TChildWindowKey::Move:
            case TChildWindowKey::Size:
                // The window menu's own item: the arrow keys then move or size the window.
                if (QMenu* system = w->systemMenu())
                    for (QAction* a : system->actions())
                        if (a->text().section('\t', 0, 0) == QCoreApplication::translate("QMdiSubWindow", key.menuItem))
                            a->trigger();
                break;
            case TChildWindowKey::Close: break;
            }
        });
        addAction(action);
    }
}

QMdiSubWindow* TMainForm::ShowChild(QPointer<QWidget>& holder, const std::function<QWidget*()>& create)
{
    if (holder) {
        QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(holder->parentWidget());
        if (sub) {
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
            sub->raise();
            return sub;
        }
    }
    QWidget* w = create();
    if (!w)
        return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose);
    holder = w;
    const QSize asked = w->testAttribute(Qt::WA_Resized) ? w->size() : QSize();
    QMdiSubWindow* sub = m_mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The window opens big enough to show its fields and its grids' columns (the size it
    // asked for when larger), within the frame's client area.
    QSize size = sub->sizeHint();
    if (asked.isValid())
        size = size.expandedTo(asked + (sub->sizeHint() - w->sizeHint()));
    sub->resize(size.boundedTo(m_mdi->viewport()->size()));
    // The window menu's items show the frame's keys for them (WireChildWindowKeys; Ctrl+F4
    // is "Inc&hide fereastra") and keep none of their own (two owners of one key fire
    // neither, and Ctrl+W stays with the window's editors).
    if (QMenu* system = sub->systemMenu())
        for (QAction* a : system->actions()) {
            a->setShortcuts({});
            for (const TChildWindowKey& k : kChildWindowKeys)
                if (*k.menuItem && a->text() == QCoreApplication::translate("QMdiSubWindow", k.menuItem))
                    a->setText(a->text() + "\t" + QString::fromUtf8(k.key));
        }
    connect(sub, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { UpdateMenuItems(); }); });
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    // The keyboard starts inside the new window, on its first control that takes focus.
    if (!w->focusWidget() || !w->isAncestorOf(w->focusWidget()))
        FocusFirstControl(w);
    UpdateMenuItems();
    return sub;
}

bool TMainForm::RefuseWhileChildActive()
{
    // The frame always has an active child while it has any.
    if (!m_mdi->subWindowList().isEmpty()) {
        MessageDlg("Inchideti toate ferestrele!", mtWarning, mbOK);
        return true;
    }
    return false;
}

void TMainForm::UpdateMenuItems()
{
    const bool any = !m_mdi->subWindowList().isEmpty();
    for (const char* name : {"Inchide1", "Inchidetot1", "Domino1", "Cascada1"})
        m_menu.SetEnabled(name, any);
}

void TMainForm::SetRefreshInterval(int seconds)
{
    m_timer1->setInterval(seconds * 1000);
    if (seconds > 0)
        m_timer1->start();
    else
        m_timer1->stop();
}

void TMainForm::BroadcastRefresh()
{
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto* target = dynamic_cast<IRefreshTimerTarget*>(w->widget()))
            Guarded([target] { target->RefreshTimerTick(); });
}
