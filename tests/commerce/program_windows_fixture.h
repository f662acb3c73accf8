#pragma once
// The whole program's child windows inside the main window, as app/main.cpp wires them,
// over a small firm: a warehouse, a group with one article, a supplier, a client, and an
// invoice and two receipts (lei and currency) of last week for the payment windows.
#include "commerce/client_payments_form.h"
#include "commerce/commerce_menu.h"
#include "commerce/supplier_payments_form.h"
#include "controls/program_utils.h"
#include "editors/document_menu.h"
#include "frame/main_form.h"
#include "reports/report_runners.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class ProgramWindowsFixture : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetProgramDir(m_dir->path());  // the main window's private folder and layouts: this test's own
        Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES ('G1', 'Magazin')");
        Db().Exec("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\", \"Target\") VALUES ('GR', 'Grupa', ?)", {true});
        Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\") VALUES ('GR', 'A1', 'Articol')");
        Db().Exec("INSERT INTO \"Furn\" (\"Cod_furnizor\", \"Nume_furnizor\", \"Adresa\") VALUES ('F1', 'Furnizor', 'Str')");
        Db().Exec("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\") VALUES ('C1', 'Client')");
        const QDate day = QDate::currentDate().addDays(-7);
        Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client", "Agent")
                     VALUES (1, ?, 1, 'FCT', ?, 'C1', 'ADM'))",
                  {day, day});
        Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cantitate", "Pret_vinzare", "TVA")
                     VALUES (1, 1, 1, 10, 0))");
        Db().Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Furnizor")
                     VALUES (1, ?, 1, 'FCT', ?, 'F1'))",
                  {day, day});
        Db().Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cantitate", "Pret_achizitie_lei", "TVA")
                     VALUES (1, 1, 1, 10, 0))");
        Db().Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cantitate", "Pret_achizitie_lei",
                     "Pret_achizitie_valuta", "Valuta", "TVA") VALUES (1, 2, 1, 50, 10, 'EUR', 0))");
    }

    // The main window wired as the program's, shown and active.
    static void start(TMainForm& form, QSize size)
    {
        RegisterReportRunners();
        RegisterDocumentHandlers(form);
        RegisterCommerceHandlers(form);
        form.resize(size);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Opens the window of `handler`; the payment windows first ask for their period.
    static QMdiSubWindow* open(TMainForm& form, const QString& handler)
    {
        QTimer::singleShot(0, [] {
            for (int i = 0; i < 100; ++i) {
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* d = qobject_cast<TSelPayDateDlg*>(modal)) {
                    d->OKBtn->click();
                    return;
                }
                if (auto* d = qobject_cast<TSelFPayDateDlg*>(modal)) {
                    d->OKBtn->click();
                    return;
                }
                QTest::qWait(10);
            }
        });
        form.RunHandler(handler);
        // after a modal dialog the main window is active again
        form.activateWindow();
        QTest::qWaitForWindowActive(&form);
        settle();
        return form.MdiArea()->activeSubWindow();
    }
    static int windows(TMainForm& form) { return form.MdiArea()->subWindowList().size(); }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static void closeAll(TMainForm& form)
    {
        while (windows(form) > 0) {
            delete form.MdiArea()->subWindowList().first();
            settle();
        }
    }
};
