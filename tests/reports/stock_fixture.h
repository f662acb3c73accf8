/*
 * Test support that fills a schema database with documents, lines, articles and rates through
 * plain INSERT statements, so a test states its stock row by row. A header and its lines are tied
 * by the same contor, and line numbers come from counting the rows already stored for it. The
 * settings held here start from their defaults and are passed by the tests to the reports they
 * build. A free helper answers a modal dialog from the event loop while the test that opened it is
 * blocked.
 */
#pragma once
// A firm with the whole schema and helpers that write document headers and lines directly.
#include "frame/defaults.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

// GoogleTest finds this overload by argument-dependent lookup when it prints a failed comparison,
// so the message shows readable text in quotes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class StockFixture : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base set-up returns from that function alone, so it is
        // checked again here before going on; derived fixtures do the same.
        if (IsSkipped() || HasFatalFailure()) return;
        Settings = TSettings();
    }

    // A receipt header; an invalid date is the header of initial stock (no registration date).
    void Receipt(double contor, const QDate& date, const QString& tip = "FCT")
    {
        // The contor doubles as the document number. A missing date is bound as a null of type
        // QDate, so the column gets NULL.
        Db().Exec("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\") VALUES (?, ?, ?, ?)",
                  {contor, date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate)), tip, contor});
    }
    void Issue(double contor, const QDate& date, const QString& tip = "FCT")
    {
        Db().Exec("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\") VALUES (?, ?, ?, ?)",
                  {contor, date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate)), tip, contor});
    }
    void InLine(double contor, const QString& gest, const QString& grupa, const QString& art, double qty,
                double price, const QString& lot = QString())
    {
        // Numbers the line within its document: with two lines stored, the next gets 3.
        const double sec = Scalar("SELECT COUNT(*) FROM \"Item_in\" WHERE \"Contor\" = ?", {contor}).toDouble() + 1;
        Db().Exec("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", "
                  "\"Cod_articol\", \"Lot\", \"Cantitate\", \"Pret_achizitie_lei\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {contor, sec, gest, grupa, art, lot.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(lot), qty, price});
    }
    void OutLine(double contor, const QString& gest, const QString& grupa, const QString& art, double qty,
                 double price, const QString& lot = QString())
    {
        const double sec = Scalar("SELECT COUNT(*) FROM \"Item_out\" WHERE \"Contor\" = ?", {contor}).toDouble() + 1;
        // Outgoing lines keep their price in Pret_achizitie, incoming ones in Pret_achizitie_lei.
        // An empty lot is stored as NULL in both tables.
        Db().Exec("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", "
                  "\"Cod_articol\", \"Lot\", \"Cantitate\", \"Pret_achizitie\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {contor, sec, gest, grupa, art, lot.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(lot), qty, price});
    }
    void Article(const QString& grupa, const QString& cod, const QString& name, double salePrice,
                 const QString& currency = QString(), const QString& um = "buc")
    {
        // An empty currency is stored as NULL, which the reports take as a price in lei.
        Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Unitate_masura\", \"Pret_vinzare\", \"Moneda\") "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  {grupa, cod, name, um, salePrice, currency.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(currency)});
    }
    void Warehouse(const QString& cod, const QString& name)
    {
        Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)", {cod, name});
    }
    void Group(const QString& cod, const QString& name)
    {
        Db().Exec("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\") VALUES (?, ?)", {cod, name});
    }
    void Rate(const QString& currency, const QDate& date, double rate)
    {
        Db().Exec("INSERT INTO \"Curs\" (\"Valuta\", \"Data\", \"Curs\") VALUES (?, ?, ?)", {currency, date, rate});
    }

    TSettings Settings;
};

// Runs `body` on the next modal dialog once it is shown; whatever it leaves open is rejected.
inline void WhenModal(std::function<void(QDialog*)> body)
{
    // The timer fires when the event loop next runs, so this has to be called before the blocking
    // code that opens the dialog.
    QTimer::singleShot(0, [body] {
        QDialog* dialog = nullptr;
        // Up to 300 waits of 10 ms give the dialog about three seconds to appear; qWait keeps
        // events running meanwhile.
        for (int i = 0; i < 300 && !dialog; ++i) {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) QTest::qWait(10);
        }
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog was shown";
            return;
        }
        body(dialog);
        // A dialog left open by the body would keep its caller blocked.
        if (dialog->isVisible()) dialog->reject();
    });
}
