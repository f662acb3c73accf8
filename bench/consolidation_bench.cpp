// Consolidation of delivery notes: 1,000 receipt notes of 10 lines each of one supplier
// (with a supplier payment and two serial rows per note) replaced by one invoice.
//
//   consolidation_bench [notes]   SQLite in a temporary directory (default 1,000 notes)
//   GP_BENCH_PG="host=... port=... user=..." consolidation_bench [notes]
//                                 also on a throwaway PostgreSQL database of that server
//
// Times the service and the bare set-based statements doing the same moves in one
// transaction (counter, header, lines renumbered with their VAT, serial rows, payments,
// archive, deletions) in three alternating pairs of runs and prints min and median of each
// and their ratio. The firm is built afresh (untimed) before every run.
#include "bench_engines.h"
#include "commerce/note_consolidation.h"
#include "frame/defaults.h"
#include "schema/database_validator.h"

#include <QSet>
#include <QSqlError>
#include <cstdio>

namespace {
// Fill, the VAT and the line count check in run all assume this number of lines, so 1000 notes
// give 10000 lines.
constexpr int kLinesPerNote = 10;
const QDate kToday(2026, 5, 20);
// Together with kToday this bounds the consolidated period, both ends included. Every note from
// fill must be dated inside it, or the line count check in run fails.
const QDate kFrom(2026, 1, 1);

void exec(QSqlQuery& q, TDatabase& db)
{
    if (!q.exec()) db.raiseError(q.lastError(), q.lastQuery());
}

// Puts the firm back to the same starting state. Both timed sides delete the notes they
// consolidate, so each run needs them inserted again.
void fill(TDatabase& db, int notes)
{
    TTransaction tr(db);
    for (const char* t : {"Doc_in", "Item_in", "Av_in", "Avit_in", "Serie", "Splpay", "Counter", "Catalog", "Furn"})
        db.Exec(QStringLiteral("DELETE FROM \"%1\"").arg(t));
    // The counter starts above every note number. With 1000 notes it holds 1010, so bare numbers
    // its invoice 1011 and cannot collide with notes 1 to 1000.
    db.Exec("INSERT INTO \"Counter\" (\"NewCounterIn\", \"NewCounterOut\", \"NewCounterOff\", \"NewCounterCom\", "
            "\"NewCounterOffC\", \"NewCounterProf\") VALUES (?, 0, 0, 0, 0, 0)",
            {double(notes + 10)});
    db.Exec("INSERT INTO \"Furn\" (\"Cod_furnizor\", \"Nume_furnizor\") VALUES ('S1', 'Furnizor')");
    QSqlQuery q(db.Connection());
    q.prepare("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Coef_TVA\") VALUES ('G1', ?, ?, ?)");
    for (int a = 0; a < 500; ++a) {
        q.bindValue(0, QStringLiteral("A%1").arg(a));
        q.bindValue(1, QStringLiteral("Articol %1").arg(a));
        // The rate is 9 for article numbers divisible by 3 and 19 for the others, so the VAT has
        // to come from each line's own catalog row.
        q.bindValue(2, a % 3 == 0 ? 9.0 : 19.0);
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", \"Furnizor\", "
              "\"Explicatie\") VALUES (?, ?, ?, 'AE', ?, 'S1', 'aviz')");
    for (int n = 1; n <= notes; ++n) {
        // The offset runs from 0 to 119 days, giving dates from 1 January to 30 April 2026,
        // whatever the number of notes.
        const QDate d = kFrom.addDays(n % 120);
        q.bindValue(0, double(n));
        q.bindValue(1, d);
        q.bindValue(2, double(n));
        q.bindValue(3, d);
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Lot\", \"Cantitate\", \"Pret_achizitie_lei\", \"TVA\", \"Agent\", \"Serii\") "
              "VALUES (?, ?, 'G', 'G1', ?, 'L', ?, ?, 0, 'AG', ?)");
    for (int n = 1; n <= notes; ++n)
        for (int l = 1; l <= kLinesPerNote; ++l) {
            q.bindValue(0, double(n));
            q.bindValue(1, double(l));
            q.bindValue(2, QStringLiteral("A%1").arg((n * 7 + l) % 500));
            q.bindValue(3, double(1 + l % 4));
            q.bindValue(4, 10.0 + (n + l) % 90 + 0.125);
            q.bindValue(5, l == 1);
            exec(q, db);
        }
    q.prepare("INSERT INTO \"Serie\" (\"Contor\", \"ContorSec\", \"Grupa\", \"Cod_articol\", \"Serie\") "
              "VALUES (?, 1, 'G1', 'A1', ?)");
    for (int n = 1; n <= notes; ++n)
        for (int s = 0; s < 2; ++s) {
            q.bindValue(0, double(n));
            // Serial numbers do not repeat between notes: note 1 gets 2 and 3, note 2 gets 4 and
            // 5.
            q.bindValue(1, double(n * 2 + s));
            exec(q, db);
        }
    q.prepare("INSERT INTO \"Splpay\" (\"Cod_furn\", \"Contor_document\", \"Data_platii\", \"Suma\") VALUES ('S1', ?, ?, 10)");
    for (int n = 1; n <= notes; ++n) {
        q.bindValue(0, double(n));
        q.bindValue(1, kToday);
        exec(q, db);
    }
    q.finish();
    tr.Commit();
    // PostgreSQL plans from stored statistics, so they are refreshed once the new rows are
    // committed. This stays in the untimed part.
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
}

// The same moves by the plainest set-based statements, in one transaction.
void bare(TDatabase& db)
{
    TTransaction tr(db);
    // Selects the note numbers and carries two placeholders, so each statement embedding it ends
    // its values with kFrom and kToday. The new invoice matches the supplier and the dates, but
    // its type FCT keeps it out.
    const QString notes = "SELECT \"Contor\" FROM \"Doc_in\" WHERE \"Tip\" = 'AE' AND \"Furnizor\" = 'S1' AND "
                          "\"Data\" >= ? AND \"Data\" <= ?";
    // Increment and read are one statement, so the number returned is the one this transaction has
    // just taken.
    const double inv = db.Scalar("UPDATE \"Counter\" SET \"NewCounterIn\" = \"NewCounterIn\" + 1 RETURNING \"NewCounterIn\"")
                           .toDouble();
    db.Exec("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Data\", \"Furnizor\", \"Explicatie\") "
            "VALUES (?, ?, 'FCT', ?, 'S1', 'Consolidare avize')",
            {inv, kToday, kToday});
    db.Exec("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
            "\"Lot\", \"Cantitate\", \"Pret_achizitie_valuta\", \"Valuta\", \"Pret_achizitie_lei\", \"Pret_echiv_USD\", "
            "\"TVA\", \"Cont_marfa\", \"Cont_TVA_Intrari\", \"Agent\", \"Contor_Com\", \"Serii\", \"Cod_bare\") "
            "SELECT CAST(? AS DOUBLE PRECISION), ROW_NUMBER() OVER (ORDER BY L.\"Contor\", L.\"Contor_secundar\") - 1, "
            "L.\"Cod_gestiune\", L.\"Cod_grupa\", L.\"Cod_articol\", L.\"Lot\", L.\"Cantitate\", L.\"Pret_achizitie_valuta\", "
            "L.\"Valuta\", L.\"Pret_achizitie_lei\", L.\"Pret_echiv_USD\", "
            "ROUND(CAST(L.\"Pret_achizitie_lei\" * L.\"Cantitate\" * C.\"Coef_TVA\" / 100 AS NUMERIC), 2), "
            "L.\"Cont_marfa\", L.\"Cont_TVA_Intrari\", L.\"Agent\", L.\"Contor_Com\", L.\"Serii\", L.\"Cod_bare\" "
            "FROM \"Item_in\" L LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = L.\"Cod_grupa\" AND C.\"Cod\" = L.\"Cod_articol\" "
            "WHERE L.\"Contor\" IN (" + notes + ")",
            {inv, kFrom, kToday});
    db.Exec("UPDATE \"Serie\" SET \"Contor\" = ? WHERE \"Contor\" IN (" + notes + ")", {inv, kFrom, kToday});
    db.Exec("UPDATE \"Splpay\" SET \"Contor_document\" = ? WHERE \"Contor_document\" IN (" + notes + ")", {inv, kFrom, kToday});
    // The archived header keeps its old number and records the invoice in Contor_fact, which links
    // the note to its replacement.
    db.Exec("INSERT INTO \"Av_in\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", \"Furnizor\", "
            "\"Explicatie\", \"Contor_fact\") SELECT \"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", "
            "\"Furnizor\", \"Explicatie\", CAST(? AS DOUBLE PRECISION) FROM \"Doc_in\" WHERE \"Contor\" IN (" + notes + ")",
            {inv, kFrom, kToday});
    // Must run before the deletions, since it reads the original lines. The invoice lines already
    // in Item_in are left out because their header is not a note.
    db.Exec("INSERT INTO \"Avit_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
            "\"Cantitate\", \"Pret_achizitie_valuta\", \"Valuta\", \"Pret_achizitie_lei\", \"Pret_echiv_USD\", \"TVA\", "
            "\"Cont_marfa\", \"Cont_TVA_Intrari\") SELECT \"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", "
            "\"Cod_articol\", \"Cantitate\", \"Pret_achizitie_valuta\", \"Valuta\", \"Pret_achizitie_lei\", "
            "\"Pret_echiv_USD\", \"TVA\", \"Cont_marfa\", \"Cont_TVA_Intrari\" FROM \"Item_in\" WHERE \"Contor\" IN (" + notes + ")",
            {kFrom, kToday});
    // Lines go before headers: the subquery reads Doc_in, so with the headers gone it would match
    // nothing and the lines would stay behind.
    db.Exec("DELETE FROM \"Item_in\" WHERE \"Contor\" IN (" + notes + ")", {kFrom, kToday});
    db.Exec("DELETE FROM \"Doc_in\" WHERE \"Contor\" IN (" + notes + ")", {kFrom, kToday});
    tr.Commit();
}

void run(TDatabase& db, int notes, const char* engine)
{
    std::printf("== %s, %d notes of %d lines (load %s)\n", engine, notes, kLinesPerNote, qPrintable(BenchLoadAverage()));
    // Declared before priv, so it is destroyed after it and the directory outlives the database
    // object using it.
    QTemporaryDir privateDir;
    TDatabase priv("BENCH_PRIV");
    priv.SetDirectory(privateDir.path());
    priv.SetPrivateOf(&db);
    priv.Open();
    // The tables must exist before the first fill, which begins by deleting from them.
    CreateStoredSchema(db);
    TSettings settings;
    settings.RoundToUnits = false;
    const TLoggedUser admin{"ADM", "Administrator", 0};
    // Marks every note by the same numbers fill assigns, so the service is asked for the full set
    // that bare selects by type, supplier and date.
    QSet<double> marks;
    for (int n = 1; n <= notes; ++n) marks.insert(double(n));

    // three alternating pairs of whole runs, the firm built afresh before each
    const TPairedTimes t = TimeAlternatingRuns(
        3, [&] { fill(db, notes); },
        [&] {
            // Built inside the timed function, so the cost of constructing the service counts in
            // its time.
            TNoteConsolidation s(db, TConsolidationSide::Receipts(), settings, admin, kToday);
            const TConsolidationResult r = s.Consolidate("S1", kFrom, kToday, marks);
            if (!r.Ok()) throw std::runtime_error(r.Refusal->Message.toStdString());
            // A run that moved fewer or more lines than were filled stops the benchmark instead of
            // yielding a time.
            if (r.Lines != notes * kLinesPerNote) throw std::runtime_error("lines lost");
        },
        [&] { bare(db); });
    PrintPaired("consolidation (bare set-based)", t);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so at least one note is built.
    const int notes = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, notes, engine); });
    return 0;
}
