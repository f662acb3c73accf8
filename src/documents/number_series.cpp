/*
 * Gives documents their serial numbers, one table per kind of paper, and keeps the number once
 * given. Drawing first looks for the document's stored row; without one it takes a lock, works out
 * the next number from the table's maximum and the range in the settings, and inserts it in the
 * same transaction. Peeking runs the same lookup and calculation but takes no lock and writes
 * nothing. The public functions differ only in the series definition and key they pass in, and
 * database errors come back as messages in the result, while EAbort passes through.
 */
#include "documents/number_series.h"

#include "documents/counters.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"

#include <functional>

namespace {

// Filled by position in the functions below, so a field added or moved here must be moved in each
// of those lists too.
struct TSeriesDef {
    QString Table;
    // Handed to LockForDrawing. Each series here has its own key, so drawing an invoice number
    // does not wait for a dispatch note.
    int LockKey;
    QString Serie;
    double First;
    double Last;
    bool HasSeries;          // false for cash receipts: no series text, no limit
    QString QueryFailure;    // followed by "<" + engine text + ">"
    QString MaxFailure;      // the same for the maximum query
    QString Exhausted;
    QString RemainingBefore;
    QString RemainingAfter;
    QString SaveFailure;
    // Why there is no number while the settings give the series no range (empty: no range needed).
    QString NotSetUp = {};
};

// A series without a range: the settings dialog's page where it is set up.
QString notSetUp(const char* document)
{
    return QString::fromUtf8("Seria de numere pentru %1 nu este stabilita!\n"
                             "Stabiliti-o în Setari > Parametri aplicatiei > Serii de acte.")
        .arg(QString::fromUtf8(document));
}

// Prefers the engine's own text when the exception carries one, else takes the general message.
QString engineText(const EDatabaseError& e)
{
    if (auto* engine = dynamic_cast<const EDBEngineError*>(&e)) return engine->EngineText();
    return e.Message();
}

// An empty series is stored as a typed NULL. That is why the maximum of such a series is searched
// with a blank condition: in SQL, "= ?" never matches NULL.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// The stored row of a document, when there is one.
bool storedNumber(TDatabase& db, const TSeriesDef& d, const QVariantList& key, const QString& keyWhere, TSeriesNumber& out)
{
    // (the number and its series read together: one statement)
    const QVariantList row = db.FirstRow("SELECT " + QString(d.HasSeries ? "\"Number\", \"Serie\"" : "\"Numar\"") + " FROM " +
                                             QuoteIdent(d.Table) + " WHERE " + keyWhere,
                                         key);
    // Without a row `out` is left untouched, so the caller can go on to fill it with a new number.
    if (row.isEmpty()) return false;
    out.Ok = true;
    out.Number = row[0].toDouble();
    if (d.HasSeries) out.Serie = row[1].toString();
    return true;
}

// The next number of the series as the table stands: false, with `out.Message`, when the
// series is exhausted or its largest number cannot be read. Other database failures are
// the caller's.
bool nextNumber(TDatabase& db, const TSeriesDef& d, TSeriesNumber& out)
{
    const QString table = QuoteIdent(d.Table);
    // Set before the checks, so a refusal also tells which series it concerns.
    out.Serie = d.Serie;
    // A last number below 1 means no range was set. Cash receipts also have 0 there, but their
    // empty NotSetUp text lets them pass.
    if (!d.NotSetUp.isEmpty() && d.Last < 1) {
        out.Message = d.NotSetUp;
        out.NotSetUp = true;
        return false;
    }
    // Looks at the whole table, not just this series: with no rows at all, the first number is
    // given without asking for a maximum.
    if (!db.Scalar("SELECT 1 FROM " + table + " LIMIT 1").isValid()) {
        out.Number = d.First;
        return true;
    }
    QVariant max;
    try {
        if (!d.HasSeries)
            max = db.Scalar("SELECT MAX(\"Numar\") FROM " + table);
        else if (d.Serie.isEmpty())
            max = db.Scalar("SELECT MAX(\"Number\") FROM " + table + " WHERE " + BlankCondition("\"Serie\""));
        else
            max = db.Scalar("SELECT MAX(\"Number\") FROM " + table + " WHERE \"Serie\" = ?", {d.Serie});
    } catch (const EAbort&) {
        throw;
    } catch (const EDatabaseError& e) {
        out.Message = d.MaxFailure + engineText(e) + ">";
        out.IsError = true;
        return false;
    }
    // The maximum is NULL when the table has rows but none of this series; it then counts as 0,
    // and a range starting at 100 begins at 100.
    const double n = max.isNull() ? 0 : max.toDouble();
    // With a range of 100 to 500: a maximum of 40 gives 100, 400 gives 401 without a warning, 450
    // gives 451 and warns that 50 are left, and 500 is refused as exhausted. The count in the
    // warning includes the number being given now.
    if (n < d.First) {
        out.Number = d.First;
    } else if (d.HasSeries && n >= d.Last) {
        out.Message = d.Exhausted;
        return false;
    } else {
        if (d.HasSeries && d.Last - 100 < n)
            out.Warning = d.RemainingBefore + FloatToStrFixed(d.Last - n, 0) + d.RemainingAfter;
        out.Number = n + 1;
    }
    return true;
}

// `key` supplies the placeholders of `keyWhere` in order, and `insertParams` those of `insertSql`.
// The inserted row must carry the same key values, or a reprint would not find it and would draw a
// second number.
TSeriesNumber drawNumber(TDatabase& db, const TSeriesDef& d, const QVariantList& key, const QString& keyWhere,
                         const QString& insertSql, const std::function<QVariantList(const TSeriesNumber&)>& insertParams)
{
    // A stored row never changes: a reprint reads it without a transaction or a lock
    // (inside the caller's transaction the read below, under a savepoint, does it).
    if (!db.InTransaction()) try {
        TSeriesNumber stored;
        if (storedNumber(db, d, key, keyWhere, stored)) return stored;
    } catch (const EDatabaseError& e) {
        // A failure of this first read ends the draw at once; the retries below cover only the
        // locked part.
        TSeriesNumber failed;
        failed.IsError = true;
        failed.Message = d.QueryFailure + engineText(e) + ">";
        return failed;
    }
    // Inside the caller's transaction there is a single try. Otherwise each attempt runs in a
    // transaction of its own, up to three.
    const int attempts = db.InTransaction() ? 1 : 3;
    for (int attempt = 1;; ++attempt) {
        // Fresh for each attempt, so a warning from a failed one does not linger.
        TSeriesNumber out;
        bool saving = false;
        try {
            // The maximum must be read after the lock: two workstations that both read 41 would
            // otherwise both give 42.
            TTransaction tr(db);
            // From here to the commit no other program draws from this table.
            LockForDrawing(db, d.LockKey);
            if (storedNumber(db, d, key, keyWhere, out)) {  // drawn meanwhile on another workstation
                tr.Commit();
                return out;
            }
            // A refusal, such as an exhausted series, is returned with its message before anything
            // is written, and is not retried.
            if (!nextNumber(db, d, out)) return out;
            // From here a failure, the commit's included, is reported with the save text instead
            // of the query text.
            saving = true;
            db.Exec(insertSql, insertParams(out));
            tr.Commit();
            // Set only once the commit has gone through, so a number marked Ok is one that was
            // stored.
            out.Ok = true;
            return out;
        } catch (const EAbort&) {
            throw;
        } catch (const EDatabaseError& e) {
            // The next attempt looks for the stored row again, so it does not insert twice if the
            // row is there after all.
            if (attempt < attempts) continue;
            TSeriesNumber failed;
            failed.IsError = true;
            failed.Message = (saving ? d.SaveFailure : d.QueryFailure) + engineText(e) + ">";
            return failed;
        }
    }
}

// The stored number, else the one the series would give now; nothing is written.
TSeriesNumber peekNumber(TDatabase& db, const TSeriesDef& d, double contor)
{
    // Without a lock the number is provisional: another workstation may draw it before this
    // document does.
    TSeriesNumber out;
    try {
        if (storedNumber(db, d, {contor}, "\"Contor\" = ?", out)) return out;
        out.Ok = nextNumber(db, d, out);
    } catch (const EAbort&) {
        throw;
    } catch (const EDatabaseError& e) {
        // Drops what was half filled in, such as the series, before the error is reported.
        out = {};
        out.IsError = true;
        out.Message = d.QueryFailure + engineText(e) + ">";
    }
    return out;
}

TSeriesNumber seriesNumber(TDatabase& db, const TSeriesDef& d, double contor)
{
    // The columns stand in the order of the values built below; an empty series goes in as NULL.
    const QString insert = "INSERT INTO " + QuoteIdent(d.Table) + " (\"Contor\", \"Serie\", \"Number\") VALUES (?, ?, ?)";
    return drawNumber(db, d, {contor}, "\"Contor\" = ?", insert, [&](const TSeriesNumber& n) {
        return QVariantList{contor, textOrNull(n.Serie), n.Number};
    });
}

TSeriesDef invoiceSeries(const TSettings& s)
{
    return TSeriesDef{"Fctser", 0x47500201, s.InvoiceSeries, s.InvoiceFirstNumber, s.InvoiceLastNumber, true,
                      "Eroare de acces la baza de date!\nNu pot determina urmatorul numar de serie de factura!\n<",
                      "Eroare de acces la baza de date!\nNu pot determina urmatorul numar de serie de factura!\n<",
                      "Actuala serie de numere de factura s-a epuizat!",
                      "Mai puteti emite ", " facturi pina la epuizarea seriei!",
                      "Eroare de acces la baza de date! Nu pot salva urmatorul numar serial de factura!\n<",
                      notSetUp("facturi")};
}

TSeriesDef fiscalReceiptSeries(const TSettings& s)
{
    return TSeriesDef{"Cfser", 0x47500202, s.FiscalReceiptSeries, s.FiscalReceiptFirstNumber, s.FiscalReceiptLastNumber, true,
                      "Eroare de acces la baza de date!\nNu pot determina urmatorul numar de serie de chitanta fiscala!\n<",
                      "Eroare de acces la baza de date!\nNu pot determina urmatorul numar de serie de chitanta fiscala!\n<",
                      "Actuala serie de numere de chitanta fiscala s-a epuizat!",
                      "Mai puteti emite ", " chitante fiscale pîna la epuizarea seriei !",
                      "Eroare de acces la baza de date! Nu pot salva urmatorul numar serial de chitanta fiscala!\n<",
                      notSetUp("chitante fiscale")};
}

}  // namespace

TSeriesNumber NextInvoiceNumber(TDatabase& db, const TSettings& s, double contor)
{
    return seriesNumber(db, invoiceSeries(s), contor);
}

TSeriesNumber NextFiscalReceiptNumber(TDatabase& db, const TSettings& s, double contor)
{
    return seriesNumber(db, fiscalReceiptSeries(s), contor);
}

TSeriesNumber PeekInvoiceNumber(TDatabase& db, const TSettings& s, double contor)
{
    return peekNumber(db, invoiceSeries(s), contor);
}

TSeriesNumber PeekFiscalReceiptNumber(TDatabase& db, const TSettings& s, double contor)
{
    return peekNumber(db, fiscalReceiptSeries(s), contor);
}

TSeriesNumber NextDispatchNoteNumber(TDatabase& db, const TSettings& s, double contor)
{
    const TSeriesDef d{"Aeser", 0x47500203, s.DispatchNoteSeries, s.DispatchNoteFirstNumber, s.DispatchNoteLastNumber, true,
                       "Eroare de acces la baza de date!\nNu pot determina urmatorul numar de serie de aviz de expeditie!\n<",
                       "Eroare de acces la baza de date!\nNu pot determina urmatorul numar de serie de aviz de expeditie!\n<",
                       "Actuala serie de numere de avize de expeditie s-a epuizat!",
                       "Mai puteti emite ", " avize de expeditie pîna la epuizarea seriei!",
                       "Eroare de acces la baza de date! Nu pot salva urmatorul numar serial de aviz de expeditie!\n<",
                       notSetUp("avize de expeditie")};
    return seriesNumber(db, d, contor);
}

TSeriesNumber NextReceiptNumber(TDatabase& db, const TSettings& s, double contor, const QDate& paymentDate)
{
    // Receipts have no series text and no upper limit, so the exhausted and remaining texts stay
    // empty and numbers run on from the first one.
    const TSeriesDef d{"Chser", 0x47500204, QString(), s.ReceiptFirstNumber, 0, false,
                       "Eroare de acces la baza de date!\nNu pot determina urmatorul numar de chitanta!\n<",
                       "Eroare de acces la baza de date!\nNu pot determina urmatorul numar de chitanta !\n<",
                       QString(), QString(), QString(),
                       "Eroare de acces la baza de date! Nu pot salva urmatorul numar de chitanta!\n<"};
    // The payment date is part of the key: a document paid on two days gets two receipt numbers,
    // while asking again for the same day returns the stored one.
    return drawNumber(db, d, {contor, paymentDate}, "\"Contor\" = ? AND \"Data_platii\" = ?",
                      "INSERT INTO \"Chser\" (\"Contor\", \"Data_platii\", \"Numar\") VALUES (?, ?, ?)",
                      [&](const TSeriesNumber& n) { return QVariantList{contor, paymentDate, n.Number}; });
}
