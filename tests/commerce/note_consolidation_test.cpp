// Consolidation of delivery notes into one invoice, on the receipt and the issue side: what
// the invoice, the archive and the live tables hold afterwards, VAT, payments and serial
// rows, the refusals, a failure in the middle, and the dialog's model.
#include "commerce/client_receivables.h"
#include "commerce/note_consolidation.h"
#include "controls/date_edit.h"
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"
#include "support/schema_db_test.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The services get this as the current date, so it is the date an invoice must bear. It lies
// between From and To, so the receivables built for the same period can find the invoice.
const QDate Today{2026, 5, 20};
const QDate From{2026, 5, 1};
const QDate To{2026, 5, 31};

// The side under test and its partners.
struct SideCase {
    const char* name;
    bool issue;
};
}  // namespace

// The flag "issue" picks the side: issued notes with clients, or received notes with suppliers.
// Note and Line write the source rows, Service gives an object that consolidates them, and
// Snapshot taken before and after shows whether anything changed. The expected values rest on the
// rows of SetUp, above all the catalog rates and the counters, so changing those changes the
// figures in the tests.
class NoteConsolidationTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SetupLocale();
        // VAT is rounded to hundredths unless a test switches this on to get whole lei.
        Settings.RoundToUnits = false;
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('S1', 'Furnizor Unu'), ('S2', 'Alt furnizor'))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('C1', 'Alfa'), ('C2', 'Beta'))");
        // The expected VAT amounts rest on the rates 20 for A1 and 19 for A2, and one case needs
        // ZZ to have no row here.
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA") VALUES
                     ('G1', 'A1', 'Unu', 20), ('G1', 'A2', 'Doi', 19), ('G1', 'A3', 'Trei', 9))");
        // An invoice takes the counter's value plus one as its id. Starting at 10 and 20 keeps the
        // invoices clear of the low note ids the tests use; a clash would make the engine refuse
        // the insert.
        Db().Exec(R"(INSERT INTO "Counter" ("NewCounterIn", "NewCounterOut", "NewCounterOff", "NewCounterCom",
                     "NewCounterOffC", "NewCounterProf") VALUES (10, 20, 0, 0, 0, 0))");
        // A consolidation must leave the stock alone, and this row gives that check something to
        // compare.
        Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                     "Cantitate") VALUES ('G', 'G1', 'A1', 10, '', '', 7))");
    }

    const TConsolidationSide& Side(bool issue) const
    {
        return issue ? TConsolidationSide::Issues() : TConsolidationSide::Receipts();
    }
    // The codes must match the rows of SetUp: Partner(false) is S1 and Partner(true, 2) is C2.
    QString Partner(bool issue, int n = 1) const { return (issue ? "C" : "S") + QString::number(n); }

    // Numar is contor * 100, so a number cannot pass for an id. An issued note also gets a due
    // date ten days on and the agent AG; the invoice must take over neither, so both differ from
    // what it should hold.
    void Note(bool issue, double contor, const QDate& date, const QString& partner, const QString& tip = "AE")
    {
        if (issue)
            Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client",
                         "Explicatie", "Data_scadenta", "Agent") VALUES (?, ?, ?, ?, ?, ?, 'aviz', ?, 'AG'))",
                      {contor, date, contor * 100, tip, date, partner, date.addDays(10)});
        else
            Db().Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Furnizor",
                         "Explicatie") VALUES (?, ?, ?, ?, ?, ?, 'aviz'))",
                      {contor, date, contor * 100, tip, date, partner});
    }
    // A line: price is the VAT base of the side (lei purchase price or sale price).
    void Line(bool issue, double contor, double sec, const QString& art, const QVariant& qty, const QVariant& price,
              const QVariant& vat)
    {
        if (issue)
            Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                         "Cantitate", "Pret_achizitie", "Pret_vinzare", "TVA", "Lot", "Agent", "Cod_bare")
                         VALUES (?, ?, 'G', 'G1', ?, ?, 10, ?, ?, 'L1', 'AG', ?))",
                      {contor, sec, art, qty, price, vat, "B" + art});
        else
            Db().Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                         "Lot", "Cantitate", "Pret_achizitie_lei", "TVA", "Agent", "Contor_Com", "Serii", "Cod_bare")
                         VALUES (?, ?, 'G', 'G1', ?, 'L1', ?, ?, ?, 'AG', ?, ?, ?))",
                      {contor, sec, art, qty, price, vat, contor * 1000 + sec, true, "B" + art});
    }
    // Every row of the tables a consolidation touches, as text, for before/after checks.
    QStringList Snapshot()
    {
        QStringList out;
        for (const char* t : {"Doc_in", "Item_in", "Doc_out", "Item_out", "Av_in", "Avit_in", "Av_out", "Avit_out",
                              "Counter", "Stoc", "Serie", "Splpay", "Splvpay", "Clnpay"}) {
            QSqlQuery r = Db().Exec(QStringLiteral("SELECT * FROM \"%1\"").arg(t));
            while (r.next()) {
                QStringList cells;
                for (int i = 0; i < r.record().count(); ++i) cells << r.value(i).toString();
                // The table name in front lets a test pick out one table, as with "Stoc:", and
                // keeps equal rows of different tables apart once the list is sorted.
                out << QString(t) + ": " + cells.join('|');
            }
        }
        out.sort();
        return out;
    }
    // A new object for each call is given Settings as they stand at that moment, which the VAT
    // test needs because it changes the rounding between cases.
    TNoteConsolidation Service(bool issue)
    {
        return TNoteConsolidation(Db(), Side(issue), Settings, User, Today);
    }
    double Num(const QString& sql, const QVariantList& params = {}) { return Scalar(sql, params).toDouble(); }

    TSettings Settings;
    TLoggedUser User{"AB", "Agent B", 2};
};

// Both sides run in one database, so the rows left by the receipt side are still there when the
// issue side starts. The note ids can repeat because each side has its own document, line, archive
// and payment tables.
class NoteConsolidationSides : public NoteConsolidationTest {
protected:
    // The sides run one after the other inside each engine's test.
    template <typename F>
    void ForBothSides(F&& f)
    {
        for (bool issue : {false, true}) {
            SCOPED_TRACE(issue ? "issue side" : "receipt side");
            // A failed ASSERT inside the lambda leaves that one call, so the other side still
            // runs, and the trace above tells which side failed.
            f(issue);
        }
    }
};

TEST_P(NoteConsolidationSides, TwoNotesBecomeOneInvoiceNumberedFromZeroAndArchived)
{
    ForBothSides([&](bool issue) {
        const TConsolidationSide& s = Side(issue);
        const QString p = Partner(issue);
        Note(issue, 1, QDate(2026, 5, 3), p);
        // Line numbers 4 and 7 leave gaps on purpose of the check below: numbers copied from the
        // notes could not pass for the new ones 0, 1 and 2.
        Line(issue, 1, 4, "A1", 2.0, 10.0, 0.0);
        Line(issue, 1, 7, "A2", 1.0, 100.0, 0.0);
        Note(issue, 2, QDate(2026, 5, 4), p);
        Line(issue, 2, 1, "A3", 3.0, 5.0, 0.0);
        Note(issue, 3, QDate(2026, 5, 5), p);  // listed, not marked: stays
        Line(issue, 3, 1, "A1", 1.0, 1.0, 0.0);
        const QString stockBefore = Snapshot().filter("Stoc:").join(';');
        const double counterBefore = Num("SELECT " + QuoteIdent(CounterField(s.Counter)) + " FROM \"Counter\"");

        TConsolidationResult r = Service(issue).Consolidate(p, From, To, {1.0, 2.0});
        ASSERT_TRUE(r.Ok()) << qPrintable(r.Refusal->Message);
        EXPECT_EQ(r.Invoice, counterBefore + 1);
        // The counter moves by one for the invoice, however many notes went into it.
        EXPECT_EQ(Num("SELECT " + QuoteIdent(CounterField(s.Counter)) + " FROM \"Counter\""), counterBefore + 1);
        EXPECT_EQ(r.Notes, 2);
        EXPECT_EQ(r.Lines, 3);

        const QString doc = QuoteIdent(s.DocTable), item = QuoteIdent(s.ItemTable);
        QVariantList h = Db().FirstRow("SELECT \"Tip\", \"Explicatie\", \"Data\", \"Data_inregistrarii\", " +
                                           QuoteIdent(s.PartnerField) + ", \"Numar\" FROM " + doc + " WHERE \"Contor\" = ?",
                                       {r.Invoice});
        ASSERT_EQ(h.size(), 6);
        EXPECT_EQ(h[0].toString(), "FCT");
        EXPECT_EQ(h[1].toString(), "Consolidare avize");
        EXPECT_EQ(h[2].toDate(), Today);
        EXPECT_EQ(h[3].toDate(), Today);
        EXPECT_EQ(h[4].toString(), p);
        // The invoice gets an id from the counter, but its Numar is left null.
        EXPECT_TRUE(h[5].isNull());

        // lines 0, 1, 2 in note and line order, every field carried
        const QString extra = issue ? ", \"Lot\", \"Agent\", \"Cod_bare\"" : ", \"Lot\", \"Agent\", \"Cod_bare\", \"Contor_Com\", CASE WHEN \"Serii\" THEN 1 ELSE 0 END";
        QSqlQuery l = Db().Exec("SELECT \"Contor_secundar\", \"Cod_articol\", \"Cantitate\"" + extra + " FROM " + item +
                                    " WHERE \"Contor\" = ? ORDER BY \"Contor_secundar\"",
                                {r.Invoice});
        QStringList got;
        while (l.next()) {
            QStringList c;
            for (int i = 0; i < l.record().count(); ++i) c << l.value(i).toString();
            got << c.join('|');
        }
        // The line numbers are new, while 1004, 1007 and 2001 are the Contor_Com values of the
        // source lines and must arrive unchanged. The last 1 is Serii, read through CASE so that
        // the text does not depend on how an engine prints a boolean.
        if (issue)
            EXPECT_EQ(got, QStringList({"0|A1|2|L1|AG|BA1", "1|A2|1|L1|AG|BA2", "2|A3|3|L1|AG|BA3"}));
        else
            EXPECT_EQ(got, QStringList({"0|A1|2|L1|AG|BA1|1004|1", "1|A2|1|L1|AG|BA2|1007|1",
                                        "2|A3|3|L1|AG|BA3|2001|1"}));

        // the notes are archived with the invoice's id and gone from the live tables
        EXPECT_EQ(Num("SELECT COUNT(*) FROM " + QuoteIdent(s.ArchiveTable) + " WHERE " +
                      QuoteIdent(s.ArchiveInvoiceField) + " = ? AND \"Contor\" IN (1, 2) AND \"Numar\" IN (100, 200)",
                      {r.Invoice}),
                  2);
        // The archive keeps the original line numbers 4, 7 and 1, so an archived note can still be
        // read as it was entered.
        EXPECT_EQ(Num("SELECT COUNT(*) FROM " + QuoteIdent(s.ArchiveItemTable) +
                      " WHERE (\"Contor\" = 1 AND \"Contor_secundar\" IN (4, 7)) OR (\"Contor\" = 2 AND \"Contor_secundar\" = 1)"),
                  3);
        EXPECT_EQ(Num("SELECT COUNT(*) FROM " + doc + " WHERE \"Contor\" IN (1, 2)"), 0);
        EXPECT_EQ(Num("SELECT COUNT(*) FROM " + item + " WHERE \"Contor\" IN (1, 2)"), 0);
        // Note 3 has the same partner and lies in the same period, so just the missing mark keeps
        // it and its line in the live tables.
        EXPECT_EQ(Num("SELECT COUNT(*) FROM " + item + " WHERE \"Contor\" = 3"), 1);
        EXPECT_EQ(Snapshot().filter("Stoc:").join(';'), stockBefore);
    });
}

// VAT is quantity times price times the catalog rate: 28.5 at 20 percent gives 5.70, or 6.00 in
// whole lei. A price of 0.125 gives 0.025, which rounds half to even to 0.02 where rounding half
// up would give 0.03. An empty price or quantity gives 0 instead of the copied 4, and an article
// missing from the catalog keeps the VAT it had.
TEST_P(NoteConsolidationSides, VatIsRecomputedFromTheCatalogRateAndRounded)
{
    struct Case {
        const char* name;
        bool roundToUnits;
        QString article;
        QVariant qty, price, vat;
        QVariant expected;  // null: stays null
    };
    const QVariant nul = QVariant(QMetaType(QMetaType::Double));
    const std::vector<Case> cases = {
        {"hundredths", false, "A1", 1.0, 28.5, 0.0, 5.70},
        {"whole lei", true, "A1", 1.0, 28.5, 0.0, 6.00},
        {"half to even", false, "A1", 1.0, 0.125, 9.0, 0.02},   // 0.025 -> 0.02
        {"copied value replaced", false, "A2", 2.0, 50.0, 1.0, 19.0},
        {"empty price", false, "A1", 1.0, nul, 4.0, 0.0},
        {"empty quantity", false, "A1", nul, 5.0, 4.0, 0.0},
        {"not in the catalog keeps its VAT", false, "ZZ", 1.0, 100.0, 7.77, 7.77},
    };
    ForBothSides([&](bool issue) {
        double contor = 100;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The rounding has to be set before Service is called, since that is when the settings
            // are handed over.
            Settings.RoundToUnits = c.roundToUnits;
            ++contor;
            Note(issue, contor, QDate(2026, 5, 10), Partner(issue));
            Line(issue, contor, 1, c.article, c.qty, c.price, c.vat);
            // Each case marks its own single note, so the invoice has one line and the query below
            // finds exactly one VAT value.
            TConsolidationResult r = Service(issue).Consolidate(Partner(issue), From, To, {contor});
            ASSERT_TRUE(r.Ok()) << qPrintable(r.Refusal->Message);
            const QVariant v = Scalar("SELECT \"TVA\" FROM " + QuoteIdent(Side(issue).ItemTable) + " WHERE \"Contor\" = ?",
                                      {r.Invoice});
            EXPECT_NEAR(v.toDouble(), c.expected.toDouble(), 1e-9);
        }
    });
}

TEST_P(NoteConsolidationSides, AFailureInTheMiddleChangesNothing)
{
    ForBothSides([&](bool issue) {
        const QString p = Partner(issue);
        Note(issue, 1, QDate(2026, 5, 3), p);
        Line(issue, 1, 1, "A1", 2.0, 10.0, 0.0);
        Note(issue, 2, QDate(2026, 5, 4), p);
        Line(issue, 2, 1, "A2", 1.0, 10.0, 0.0);
        // A payment or a serial row hangs on note 1, so the rollback also has to undo moving such
        // rows to the invoice.
        if (issue)
            Db().Exec(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Suma") VALUES ('C1', 1, ?, 5))",
                      {QDate(2026, 5, 6)});
        else
            Db().Exec(R"(INSERT INTO "Serie" ("Contor", "ContorSec", "Grupa", "Cod_articol", "Serie") VALUES (1, 1, 'G1', 'A1', 1))");
        const QStringList before = Snapshot();

        // every write done, then a failure before the commit
        TNoteConsolidation s = Service(issue);
        s.BeforeCommit = [] { throw EDBEngineError("Eroare", "disc plin"); };
        TConsolidationResult r = s.Consolidate(p, From, To, {1.0, 2.0});
        ASSERT_FALSE(r.Ok());
        // IsError tells a failure of the database from a refusal the user can act on; the refusals
        // tested below leave it false.
        EXPECT_TRUE(r.IsError);
        EXPECT_EQ(r.Refusal->Message, ConsMsg::DbError + "\n<disc plin>");
        EXPECT_EQ(Snapshot(), before);

        // the invoice's id already taken by a stray header: the engine refuses the insert
        const TConsolidationSide& side = Side(issue);
        // The id of the next invoice can be foretold as the counter plus one, because the failed
        // run above must have left the counter as it was.
        const double next = Num("SELECT " + QuoteIdent(CounterField(side.Counter)) + " FROM \"Counter\"") + 1;
        Db().Exec("INSERT INTO " + QuoteIdent(side.DocTable) + " (\"Contor\", \"Tip\") VALUES (?, 'CHI')", {next});
        // Taken after the stray header is in, so that the header itself does not count as a
        // change.
        const QStringList withStray = Snapshot();
        r = Service(issue).Consolidate(p, From, To, {1.0, 2.0});
        ASSERT_FALSE(r.Ok());
        EXPECT_TRUE(r.IsError);
        // Just the beginning is compared, because the text after the bracket comes from the
        // engine.
        EXPECT_TRUE(r.Refusal->Message.startsWith(ConsMsg::DbError + "\n<")) << qPrintable(r.Refusal->Message);
        EXPECT_EQ(Snapshot(), withStray);
    });
}

TEST_P(NoteConsolidationSides, NothingMarkedIsRefusedAndWritesNothing)
{
    ForBothSides([&](bool issue) {
        const QString p = Partner(issue);
        // Note 1 would qualify but is in neither set of marks, so a run that ignored the marks
        // would write something and fail the comparison.
        Note(issue, 1, QDate(2026, 5, 3), p);
        Line(issue, 1, 1, "A1", 2.0, 10.0, 0.0);
        Note(issue, 2, QDate(2026, 5, 3), Partner(issue, 2));  // another partner's note
        Note(issue, 3, QDate(2026, 4, 3), p);                  // before the period
        Note(issue, 4, QDate(2026, 5, 3), p, "FCT");           // not a note
        const QStringList before = Snapshot();
        // Nothing marked; marks of which none is a note of the partner and period (any more).
        for (const QSet<double>& marks : {QSet<double>{}, QSet<double>{2.0, 3.0, 4.0, 99.0}}) {
            TConsolidationResult r = Service(issue).Consolidate(p, From, To, marks);
            ASSERT_FALSE(r.Ok());
            EXPECT_FALSE(r.IsError);
            // An empty set asks the user to mark notes. Marks that match no note of this partner
            // and period mean that the notes are no longer there, so the message is another one.
            EXPECT_EQ(r.Refusal->Message, marks.isEmpty() ? ConsMsg::NothingMarked : ConsMsg::ConsolidatedMeanwhile);
            EXPECT_EQ(Snapshot(), before);
        }
    });
}

TEST_P(NoteConsolidationSides, ListingAndItsRefusals)
{
    ForBothSides([&](bool issue) {
        const QString p = Partner(issue);
        // Notes 2 and 1 stand on the first and the last day, so both ends must count, while note 3
        // is one day too late. Note 1 is dated after note 2, so the expected order 1, 2 is not
        // that of ascending dates.
        Note(issue, 2, QDate(2026, 5, 1), p);
        Note(issue, 1, QDate(2026, 5, 31), p);
        Note(issue, 3, QDate(2026, 6, 1), p);
        Note(issue, 4, QDate(2026, 5, 9), p, "FCT");
        Note(issue, 5, QDate(2026, 5, 9), Partner(issue, 2));
        TNoteConsolidation s = Service(issue);
        TNoteListing l = s.List(p, From, To);
        ASSERT_TRUE(l.Ok());
        ASSERT_EQ(l.Notes.size(), 2u);
        EXPECT_EQ(l.Notes[0].Contor, 1);
        EXPECT_EQ(l.Notes[1].Contor, 2);
        EXPECT_EQ(l.Notes[0].Number, 100);
        // Note writes an agent on the issue side alone, so there is nothing to compare for
        // receipts.
        if (issue) {
            EXPECT_EQ(l.Notes[0].Agent, "AG");
        }

        l = s.List(p, To, From);  // reversed period: beep and the from date, no message
        ASSERT_FALSE(l.Ok());
        EXPECT_EQ(l.Refusal->Field, "From");
        EXPECT_TRUE(l.Refusal->Message.isEmpty());
        // An empty code, an unknown one and a known code with a letter added all end in the same
        // message, so the partner has to match in full.
        for (const QString& partner : {QString(), QStringLiteral("S9"), Partner(issue, 2) + "x"}) {
            l = s.List(partner, From, To);
            ASSERT_FALSE(l.Ok());
            EXPECT_EQ(l.Refusal->Message, ConsMsg::NoNotes);
        }
        Db().Exec("DELETE FROM " + QuoteIdent(Side(issue).DocTable));
    });
}

TEST_P(NoteConsolidationSides, PaymentsAndSerialRowsFollowTheInvoice)
{
    ForBothSides([&](bool issue) {
        const QString p = Partner(issue);
        Note(issue, 1, QDate(2026, 5, 3), p);
        Line(issue, 1, 5, "A1", 2.0, 10.0, 0.0);
        Note(issue, 2, QDate(2026, 5, 4), p);
        Line(issue, 2, 1, "A2", 1.0, 10.0, 0.0);
        Line(issue, 2, 2, "A3", 2.0, 10.0, 0.0);
        Note(issue, 3, QDate(2026, 5, 4), p);  // not marked: keeps its payment
        if (issue) {
            for (double doc : {1.0, 2.0, 3.0})
                Db().Exec(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Suma") VALUES (?, ?, ?, 5))",
                          {p, doc, QDate(2026, 5, 6)});
        } else {
            for (double doc : {1.0, 2.0, 3.0})
                Db().Exec(R"(INSERT INTO "Splpay" ("Cod_furn", "Contor_document", "Data_platii", "Suma") VALUES (?, ?, ?, 5))",
                          {p, doc, QDate(2026, 5, 6)});
            // Payments with a currency sit in a table of their own, which has to be moved to the
            // invoice as well.
            Db().Exec(R"(INSERT INTO "Splvpay" ("Cod_furn", "Contor_document", "Valuta", "Data_platii", "Suma")
                         VALUES (?, 2, 'EUR', ?, 1))",
                      {p, QDate(2026, 5, 6)});
            // serial rows: two units of line 1/5, one of 2/2, one of the unmarked note
            Db().Exec(R"(INSERT INTO "Serie" ("Contor", "ContorSec", "Grupa", "Cod_articol", "SerieFurn", "Serie") VALUES
                         (1, 5, 'G1', 'A1', 77, 1), (1, 5, 'G1', 'A1', NULL, 2), (2, 2, 'G1', 'A3', NULL, 3),
                         (3, 1, 'G1', 'A1', NULL, 4))");
        }
        TConsolidationResult r = Service(issue).Consolidate(p, From, To, {1.0, 2.0});
        ASSERT_TRUE(r.Ok()) << qPrintable(r.Refusal->Message);
        if (issue) {
            EXPECT_EQ(Num("SELECT COUNT(*) FROM \"Clnpay\" WHERE \"Contor_document\" = ?", {r.Invoice}), 2);
            EXPECT_EQ(Num("SELECT COUNT(*) FROM \"Clnpay\" WHERE \"Contor_document\" = 3"), 1);
        } else {
            EXPECT_EQ(Num("SELECT COUNT(*) FROM \"Splpay\" WHERE \"Contor_document\" = ?", {r.Invoice}), 2);
            EXPECT_EQ(Num("SELECT COUNT(*) FROM \"Splpay\" WHERE \"Contor_document\" = 3"), 1);
            EXPECT_EQ(Num("SELECT COUNT(*) FROM \"Splvpay\" WHERE \"Contor_document\" = ?", {r.Invoice}), 1);
            QSqlQuery s = Db().Exec("SELECT \"Contor\", \"ContorSec\", \"Serie\", \"SerieFurn\" FROM \"Serie\" ORDER BY \"Serie\"");
            QStringList got;
            // A null SerieFurn is written as "-" so that it cannot be taken for an empty text,
            // which would hide a value lost or invented during the move.
            while (s.next())
                got << QString("%1/%2/%3/%4").arg(s.value(0).toDouble()).arg(s.value(1).toDouble()).arg(s.value(2).toDouble())
                           .arg(s.value(3).isNull() ? "-" : s.value(3).toString());
            const QString inv = QString::number(r.Invoice);
            // The row 3/1/4 belongs to the unmarked note and must stay put, and 77 shows that the
            // supplier's serial survives the move.
            EXPECT_EQ(got, QStringList({inv + "/0/1/77", inv + "/0/2/-", inv + "/2/3/-", "3/1/4/-"}));
        }
    });
}

TEST_P(NoteConsolidationTest, TheIssueInvoiceIsDueOnItsDateAndShowsInTheReceivablesOfItsAgent)
{
    Note(true, 1, QDate(2026, 5, 3), "C1");
    Line(true, 1, 1, "A1", 2.0, 10.0, 0.0);
    TConsolidationResult r = Service(true).Consolidate("C1", From, To, {1.0});
    ASSERT_TRUE(r.Ok()) << qPrintable(r.Refusal->Message);
    QVariantList h = Db().FirstRow("SELECT \"Data_scadenta\", \"Agent\" FROM \"Doc_out\" WHERE \"Contor\" = ?", {r.Invoice});
    // The note was due on 13 May, ten days after its date, so the 20 May found here is the
    // invoice's own date and not a copied one.
    EXPECT_EQ(h[0].toDate(), Today);
    // The agent is the user who consolidated, not the AG of the note.
    EXPECT_EQ(h[1].toString(), "AB");

    TClientReceivables rec(Db(), Settings, User);  // a level-2 user sees only his own documents
    // The invoice is unpaid and due exactly on the limit, so it passes both filters. Under the
    // agent AG it would stay hidden from this user.
    ASSERT_TRUE(rec.Build({From, To, Today, true}).Ok());
    bool found = false;
    for (const TReceivableClient& c : rec.Clients())
        for (const TReceivableDoc& d : rec.Documents(c.Code))
            if (d.Contor == r.Invoice) {
                found = true;
                EXPECT_NEAR(d.Value, 24.0, 1e-9);  // 2 x 10 + VAT 4
            }
    EXPECT_TRUE(found);
}

// Two workstations list and mark the same notes; the first consolidates them. The second is
// told the notes were consolidated meanwhile, not asked to mark notes it did mark.
TEST_P(NoteConsolidationTest, NotesConsolidatedMeanwhileAreSaidToBeSo)
{
    Note(false, 1, QDate(2026, 5, 3), "S1");
    Line(false, 1, 1, "A1", 1.0, 10.0, 0.0);
    // Two models on one database play the two workstations; each keeps its own list and marks.
    TConsolidationModel first(Db(), TConsolidationSide::Receipts(), Settings, User, Today);
    TConsolidationModel second(Db(), TConsolidationSide::Receipts(), Settings, User, Today);
    for (TConsolidationModel* m : {&first, &second}) {
        m->SetPartner("S1");
        ASSERT_TRUE(m->Select().Ok());
        m->ToggleMark(0);
    }
    ASSERT_TRUE(first.Consolidate().Ok());
    const QStringList before = Snapshot();
    // The second model still holds the mark it set before note 1 left the live tables, so the
    // service has to look the note up again rather than rely on the list.
    const TConsolidationResult r = second.Consolidate();
    ASSERT_FALSE(r.Ok());
    EXPECT_FALSE(r.IsError);
    EXPECT_EQ(r.Refusal->Message, ConsMsg::ConsolidatedMeanwhile);
    EXPECT_NE(r.Refusal->Message, ConsMsg::NothingMarked);
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(NoteConsolidationTest, ModelClearsTheListWhenThePartnerOrPeriodChanges)
{
    Note(false, 1, QDate(2026, 5, 3), "S1");
    Line(false, 1, 1, "A1", 1.0, 10.0, 0.0);
    Note(false, 2, QDate(2026, 5, 3), "S2");
    Line(false, 2, 1, "A1", 1.0, 10.0, 0.0);
    TConsolidationModel m(Db(), TConsolidationSide::Receipts(), Settings, User, Today);
    // A new model already has a period, from 20 April to 20 May, which covers the notes of 3 May
    // without setting any dates.
    EXPECT_EQ(m.From(), Today.addDays(-30));
    EXPECT_EQ(m.To(), Today);
    m.SetPartner("S1");
    ASSERT_TRUE(m.Select().Ok());
    ASSERT_EQ(m.Notes().size(), 1u);
    m.ToggleMark(0);
    EXPECT_TRUE(m.IsMarked(0));

    // another partner: the list and the marks go, nothing can be consolidated for S2 with S1's notes
    EXPECT_TRUE(m.SetPartner("S2"));
    EXPECT_TRUE(m.Notes().empty());
    EXPECT_TRUE(m.Marks().isEmpty());
    const QStringList before = Snapshot();
    TConsolidationResult r = m.Consolidate();
    ASSERT_FALSE(r.Ok());
    // The answer is that nothing is marked, not that the notes were consolidated meanwhile, which
    // confirms that the marks are really gone.
    EXPECT_EQ(r.Refusal->Message, ConsMsg::NothingMarked);
    EXPECT_EQ(Snapshot(), before);

    // a date change clears it too
    m.SetPartner("S1");
    ASSERT_TRUE(m.Select().Ok());
    m.ToggleMark(0);
    // The new start of 2 May still covers the note of 3 May, so the list is cleared because of the
    // change itself, and the next Select finds the note again.
    EXPECT_TRUE(m.SetFrom(QDate(2026, 5, 2)));
    EXPECT_TRUE(m.Marks().isEmpty());
    ASSERT_TRUE(m.Select().Ok());
    m.ToggleMark(0);
    m.ToggleMark(0);  // a second toggle unmarks
    EXPECT_FALSE(m.IsMarked(0));
    // After two toggles the note is unmarked, so it needs a third before Consolidate has something
    // to work on.
    m.ToggleMark(0);
    r = m.Consolidate();
    ASSERT_TRUE(r.Ok()) << qPrintable(r.Refusal->Message);
    EXPECT_EQ(Scalar("SELECT \"Furnizor\" FROM \"Doc_in\" WHERE \"Contor\" = ?", {r.Invoice}).toString(), "S1");
    // Note 2 belongs to S2 and must still be live, although S2 was the chosen partner for a while.
    EXPECT_EQ(Num("SELECT COUNT(*) FROM \"Doc_in\" WHERE \"Contor\" = 2"), 1);
}

// The derived fixture forms a suite of its own, so each of the two needs its own instantiation;
// without it the tests of that suite would not run.
INSTANTIATE_DB_TEST(NoteConsolidationTest);
INSTANTIATE_DB_TEST(NoteConsolidationSides);
