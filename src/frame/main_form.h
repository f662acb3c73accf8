#pragma once
// The program's main window: the multiple-document frame with its menu, button bar,
// status panel, tiled background and timers.

#include "frame/main_menu.h"
#include "frame/report_choices.h"
#include "frame/rights.h"
#include "frame/settings_state.h"
#include "frame/version_check.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <functional>

// The frame's client area, painting the background picture tiled from its top-left corner.
class TBackgroundArea : public QMdiArea {
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// A child window that wants the periodic refresh: save pending edits, re-read what it browses.
class IRefreshTimerTarget {
public:
    virtual ~IRefreshTimerTarget() = default;
    virtual void RefreshTimerTick() = 0;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    static TMainForm* Instance();

    TBackgroundArea* MdiArea() const { return m_mdi; }
    TMainMenu& MainMenu() { return m_menu; }
    QAction* MenuItem(const QString& name) const { return m_menu.Item(name); }
    QLabel* StatusLine() const { return m_statusLine; }
    QToolButton* SpeedButton(int index) const;  // 1..7
    QTimer* Timer1() const { return m_timer1; }
    QTimer* Timer2() const { return m_timer2; }

    // Runs the handler of a menu item or button by its name; false when none is wired.
    bool RunHandler(const QString& handlerName);
    // Wires a handler name (as the menu table names it) to code. A name that no menu item,
    // button or timer calls is kept in UnknownHandlerNames() (and warned about): the tests
    // of the wiring find a misspelt name there.
    void SetHandler(const QString& handlerName, std::function<void()> handler);
    bool HasHandler(const QString& handlerName) const { return m_handlers.contains(handlerName); }
    // Every handler name a menu item, button or timer of the window calls.
    const QSet<QString>& CalledHandlerNames() const { return m_calledNames; }
    QStringList UnknownHandlerNames() const { return m_unknownNames; }

    // Opens a single-instance child window: when `holder` holds one it is restored and
    // brought to the front (the request's arguments are not applied); otherwise `create`
    // makes it. The window clears `holder` when it closes.
    QMdiSubWindow* ShowChild(QPointer<QWidget>& holder, const std::function<QWidget*()>& create);
    // Operations that need every child window closed: warns and answers true while one is active.
    bool RefuseWhileChildActive();

    // Loads [Options] "ImageBackground"; false (with a message) when the file cannot be read.
    bool LoadBackgroundImage();
    // Enables the window-menu items while child windows exist.
    void UpdateMenuItems();
    // The refresh broadcast every `seconds`; 0 stops it.
    void SetRefreshInterval(int seconds);
    // Sends the refresh tick to every child window, in child order.
    void BroadcastRefresh();

    // The database was opened (or changed): set caption and directory.
    void SetWorkingDirCaption();
    // The menu follows the logged-in user's rights in the open database, read now and kept
    // until the next opening (the settings dialog's OK applies its settings to them).
    void ApplyLoggedInRights(bool databaseOpen);

    // Report choices proposed again from one report to the next.
    TReportChoiceState ReportChoices;
    // The program's own version, four numbers joined by points.
    QString OwnVersion;
    // What the version checks do around them: the browser, the program's close.
    TVersionCheckHooks VersionCheckHooks();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void CreateComponents();
    void WireFrameHandlers();
    // Ctrl+F5, F7, F8, F9, F10 (restore, move, size, minimise, maximise the active child
    // window), Ctrl+F6 (the next one) and Alt+- (its window menu).
    void WireChildWindowKeys();
    void StergeCFGClick();
    void Bazadedate1Click();
    void ArchiveMenuClick(bool restore);

    TRightsRead m_rights;  // the logged-in level's rights, read at the opening of the database
    TBackgroundArea* m_mdi = nullptr;
    TMainMenu m_menu;
    QLabel* m_statusLine = nullptr;
    QLabel* m_topLabel = nullptr;
    QLabel* m_logo = nullptr;
    QWidget* m_buttonBar = nullptr;
    QToolButton* m_speedButtons[7] = {};
    QTimer* m_timer1 = nullptr;
    QTimer* m_timer2 = nullptr;
    QHash<QString, std::function<void()>> m_handlers;
    QSet<QString> m_calledNames;
    QStringList m_unknownNames;
    bool m_destroyed = false;
};
