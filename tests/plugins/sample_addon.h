/*
 * Supplies a ready implementation of the add-on interface that concrete plugin classes inherit,
 * adding their metadata and, if they want one, a name. Entries other than AddOnGetName append a
 * tag to one shared log, so the order of calls can be read back through the Qt property without
 * knowing this type. Menu bars are created on first request, kept by the module and handed out
 * again on later requests.
 */
#pragma once
// Add-on modules used by the tests: each records the calls it receives in its "Calls"
// property and answers menus built from its metadata's kind.
#include "frame/addons.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QStringList>
#include <QVariantList>

class TSampleAddOnBase : public QObject, public TAddOnModule {
    Q_OBJECT
    Q_INTERFACES(TAddOnModule)
    Q_PROPERTY(QStringList Calls MEMBER m_calls)
    // The header and lines tables a document window gave, as addresses.
    Q_PROPERTY(QVariantList DocTables MEMBER m_docTables)
public:
    void InitAddOnDLL(QScreen*, QApplication*) override { m_calls << "Init"; }
    void ClearAddOnDLL() override { m_calls << "Clear"; }
    void ZvbAddOnDLL(const QString& path) override { m_calls << "Zvb " + path; }
    QMenuBar* AddOnMainForm(QMainWindow*) override
    {
        m_calls << "MainForm";
        // A second request is logged too but returns the same bar, so its menus are not added
        // twice.
        if (!m_bar) {
            m_bar = new QMenuBar;
            QMenu* sistem = m_bar->addMenu("&Sistem");
            sistem->menuAction()->setProperty("GroupIndex", 0);
            QAction* cmd = sistem->addAction("Comanda modul");
            // Passing this as context ends the connection when the module is destroyed, so the
            // lambda cannot write to a dead log.
            connect(cmd, &QAction::triggered, this, [this] { m_calls << "Comanda"; });
            QMenu* other = m_bar->addMenu("Listari modul");
            other->menuAction()->setProperty("GroupIndex", 5);
            other->addAction("Raport modul");
        }
        return m_bar;
    }
    void AddOnChangeDB(const QString& dir) override { m_calls << "ChangeDB " + dir; }
    QString AddOnGetName() override { return m_name; }
    QMenuBar* AddOnDocOutForm(QWidget*, TDataSet* header, TDataSet* lines) override
    {
        m_calls << "DocOutForm";
        // The addresses are kept as plain numbers for comparing identity. Both document entries
        // write this one field, so it describes the latest call.
        m_docTables = {quintptr(header), quintptr(lines)};
        if (!m_docBar) {
            m_docBar = new QMenuBar;
            m_docBar->addMenu("Modul document")->addAction("Actiune modul");
        }
        return m_docBar;
    }
    QMenuBar* AddOnDocInForm(QWidget*, TDataSet* header, TDataSet* lines) override
    {
        m_calls << "DocInForm";
        m_docTables = {quintptr(header), quintptr(lines)};
        if (!m_inBar) {
            m_inBar = new QMenuBar;
            m_inBar->addMenu("Modul receptie")->addAction("Actiune receptie");
        }
        return m_inBar;
    }
    // The bars are created without a parent and deleted here, so a receiver must not delete one
    // itself. A bar that was not requested is still null, which delete accepts.
    ~TSampleAddOnBase() override
    {
        delete m_bar;
        delete m_docBar;
        delete m_inBar;
    }

protected:
    QStringList m_calls;
    // Stays empty unless a derived class sets it, as an unnamed module needs.
    QString m_name;
    QMenuBar* m_bar = nullptr;
    QMenuBar* m_docBar = nullptr;
    QMenuBar* m_inBar = nullptr;
    QVariantList m_docTables;
};
