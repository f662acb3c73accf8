// Client receivables: what ANSW_P holds for a period, the payments, the receipt numbers.
#include "commerce/client_receivables.h"
#include "controls/date_edit.h"
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <cmath>
#include <limits>

#include <QSqlQuery>
#include <map>

// Each test writes documents and lines into the schema, records payments through RecordPayment,
// runs Build for March 2026 and reads the answer back. Build leaves its result in the private
// table ANSW_P, so the TClientReceivables object that reads it need not be the one that built it.
// A Build must therefore come before the Answer that checks it, and a later Build replaces what
// the earlier one left.
class ClientReceivablesTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be checked here before Db() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Some tests compare whole messages holding dates such as 01.03.2026, so the locale and
        // the date format must be set before a message is built.
        SetupLocale();
        SetDateEditShortFormat();  // as once any date edit exists
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('C1', 'Alfa'), ('C2', 'Beta'))");
    }

    // Both ends belong to the period: a payment or a document dated 31 March still counts.
    const QDate From{2026, 3, 1};
    const QDate To{2026, 3, 31};
    TSettings Settings;
    // Level 0 sees the documents of every agent. The agent test passes users of level 2 and 1 to
    // get a narrowed list.
    TLoggedUser Admin{"ADM", "Administrator", 0};

    // Numar is stored as contor * 10 so that the number cannot pass for the id: document 1 must
    // come back with 10. The default registration date lies inside the period, so a test in which
    // that date matters has to pass its own.
    void Doc(double contor, const QDate& data, const QString& client, const QString& tip = "FCT",
             const QDate& due = QDate(), const QString& agent = "ADM", const QDate& reg = QDate(2026, 3, 15))
    {
        // An invalid date or an empty client is bound as a typed null, so the column holds NULL
        // rather than an empty text. The tests for a missing due date and a missing client rest on
        // this.
        Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client",
                     "Data_scadenta", "Agent") VALUES (?, ?, ?, ?, ?, ?, ?, ?))",
                  {contor, reg.isValid() ? QVariant(reg) : QVariant(QMetaType(QMetaType::QDate)), contor * 10, tip, data,
                   client.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(client),
                   due.isValid() ? QVariant(due) : QVariant(QMetaType(QMetaType::QDate)), agent});
    }
    // The VAT is an amount added to quantity times price, not a rate: 2 x 50 with 19 makes 119.
    // The three values are variants so that a test can pass Null() for a blank field.
    void Line(double contor, double sec, const QVariant& qty, const QVariant& price, const QVariant& vat)
    {
        Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cantitate", "Pret_vinzare", "TVA")
                     VALUES (?, ?, ?, ?, ?))",
                  {contor, sec, qty, price, vat});
    }
    // A document of one line worth `value` (no VAT).
    void DocWorth(double contor, double value, const QString& client = "C1", const QDate& data = QDate(2026, 3, 10))
    {
        Doc(contor, data, client);
        Line(contor, 1, 1.0, value, 0.0);
    }
    // RecordPayment refuses an amount of 0, so a caller with nothing to pay must skip this call. A
    // failed ASSERT_TRUE leaves only this helper; the calling test runs on with the failure
    // recorded.
    void Pay(const QString& client, double contor, const QDate& date, double amount)
    {
        TClientReceivables r(Db(), Settings, Admin);
        ASSERT_TRUE(r.RecordPayment({client, contor, date, amount, {}, {}}).Ok());
    }
    // A null user stands for Admin, because a default argument cannot name a non-static member.
    TOutcome Build(bool onlyUnpaid = false, std::optional<QDate> due = std::nullopt, const TLoggedUser* user = nullptr)
    {
        TClientReceivables r(Db(), Settings, user ? *user : Admin);
        return r.Build({From, To, due, onlyUnpaid});
    }
    // Gathers the documents of all clients by Contor, so a test can look one up directly and walks
    // them in ascending order. It reads as Admin whoever ran Build, so a document missing here was
    // left out by Build itself.
    std::map<double, TReceivableDoc> Answer()
    {
        std::map<double, TReceivableDoc> out;
        TClientReceivables r(Db(), Settings, Admin);
        for (const TReceivableClient& c : r.Clients())
            for (const TReceivableDoc& d : r.Documents(c.Code)) out[d.Contor] = d;
        return out;
    }
    static QVariant Null() { return QVariant(QMetaType(QMetaType::Double)); }
};

// Document 1 is worth 119 + 10 + 5 = 134. Its payments up to 31 March are 10 + 20 + 1 = 31, which
// leaves 103; taking in the April payment or the one of C2 would change both figures.
TEST_P(ClientReceivablesTest, ValuePaidAndRemainingCountPaymentsUpToTheEndOfThePeriod)
{
    Doc(1, QDate(2026, 3, 10), "C1");
    Line(1, 1, 2.0, 50.0, 19.0);   // 119
    Line(1, 2, 1.0, 10.0, Null()); // blank VAT counts 0: 10
    Line(1, 3, 3.0, Null(), 5.0);  // blank price counts 0: 5
    Pay("C1", 1, QDate(2026, 2, 20), 10);   // before the period: counts
    Pay("C1", 1, QDate(2026, 3, 20), 20);   // inside
    Pay("C1", 1, QDate(2026, 3, 31), 1);    // on the last day
    Pay("C1", 1, QDate(2026, 4, 1), 30);    // after: not counted
    Pay("C2", 1, QDate(2026, 3, 12), 40);   // another client's row: not counted
    Doc(2, QDate(2026, 3, 11), "C1");       // no payment: 0 paid, not empty
    Line(2, 1, 1.0, 7.0, 0.0);

    ASSERT_TRUE(Build().Ok());
    auto a = Answer();
    // This has to stop the test, since a[1] on a missing key would insert a blank document and the
    // checks below would report misleading values.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_DOUBLE_EQ(a[1].Value, 134.0);
    EXPECT_DOUBLE_EQ(a[1].Paid, 31.0);
    EXPECT_DOUBLE_EQ(a[1].Remaining(), 103.0);
    EXPECT_EQ(a[1].Numar, 10.0);
    EXPECT_EQ(a[1].Tip, "FCT");
    EXPECT_DOUBLE_EQ(a[2].Paid, 0.0);
    // The nulls are looked for in the table itself, because a null read into a double could also
    // show up as 0 and satisfy the check on Paid.
    QSqlQuery q = Db().ExecRaw(QString("SELECT COUNT(*) FROM %1 WHERE \"TPVal\" IS NULL").arg(PrivateTableRef("ANSW_P")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// Documents 3, 4 and 5 each break one condition alone: the type, the presence of lines and the
// document date. A condition that stopped working would let in exactly its own document.
TEST_P(ClientReceivablesTest, OnlyInvoicesAndFiscalReceiptsWithLinesOfThePeriodByDocumentDate)
{
    DocWorth(1, 10);                                   // FCT in the period
    Doc(2, QDate(2026, 3, 5), "C1", "CF");             // fiscal receipt
    Line(2, 1, 1.0, 5.0, 0.0);
    Doc(3, QDate(2026, 3, 5), "C1", "AE");             // dispatch note: not a receivable
    Line(3, 1, 1.0, 5.0, 0.0);
    Doc(4, QDate(2026, 3, 5), "C1");                   // no lines
    Doc(5, QDate(2026, 2, 28), "C1", "FCT", {}, "ADM", QDate(2026, 3, 15));  // registered inside, dated before
    Line(5, 1, 1.0, 5.0, 0.0);
    Doc(6, QDate(2026, 3, 31), "C1", "FCT", {}, "ADM", QDate(2026, 4, 2));   // dated on the last day
    Line(6, 1, 1.0, 5.0, 0.0);
    ASSERT_TRUE(Build().Ok());
    auto a = Answer();
    EXPECT_EQ(a.size(), 3u);
    // The ids matter as well as the count: filtering by registration date would list 1, 2 and 5,
    // which is also three documents.
    EXPECT_TRUE(a.count(1) && a.count(2) && a.count(6));
}

// A document worth 100 is listed when the rounded difference exceeds 0.01 in either direction.
// Paid 99.99 leaves 0.01 and counts as settled, 99.98 leaves 0.02 and is listed, and the overpaid
// 105.00 is listed too.
TEST_P(ClientReceivablesTest, OnlyUnpaidDecidesOnTheRoundedDifference)
{
    struct Case {
        double paid;
        bool listed;
    };
    // Half a hundredth either side of the edge: the remainder rounds up to 0.02 or down to 0.01.
    const std::vector<Case> cases{{99.99, false}, {100.00, false}, {100.01, false}, {105.00, true},
                                  {99.98, true},  {0.0, true},     {100.02, true},  {99.985, true},
                                  {99.995, false}, {100.015, true}, {100.005, false}, {99.9751, true},
                                  {99.9895, false}};
    // The contor ties a case to its document: both loops start at 1 and step by 1, so the order of
    // the cases must not change between them.
    double contor = 1;
    for (const Case& c : cases) {
        DocWorth(contor, 100.0);
        if (c.paid != 0) Pay("C1", contor, QDate(2026, 3, 20), c.paid);
        // The same amounts go through IsSettled here and through Build below, so the two must
        // agree even at the half-hundredth edges.
        EXPECT_EQ(!IsSettled(100.0, c.paid, Settings), c.listed) << c.paid;
        contor += 1;
    }
    ASSERT_TRUE(Build(true).Ok());
    auto a = Answer();
    contor = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(a.count(contor) == 1, c.listed) << c.paid;
        contor += 1;
    }
    // Without the choice every document of the period stays, paid ones too.
    ASSERT_TRUE(Build(false).Ok());
    EXPECT_EQ(Answer().size(), cases.size());
}

// The period does hold a document and just the unpaid choice removes it, so Build succeeds with an
// empty list. A period without documents is refused instead.
TEST_P(ClientReceivablesTest, WithAllPaidTheWindowStillOpensEmpty)
{
    DocWorth(1, 100.0);
    Pay("C1", 1, QDate(2026, 3, 20), 100);
    ASSERT_TRUE(Build(true).Ok());
    TClientReceivables r(Db(), Settings, Admin);
    EXPECT_TRUE(r.Clients().empty());
    EXPECT_EQ(r.Totals().Documents, 0);
}

// With a limit, a document stays when its due date is on or before that day. Where the due date is
// missing the registration date decides: document 3, registered on 12 March, stays, and document
// 4, registered on 2 May, goes.
TEST_P(ClientReceivablesTest, DueByLimit)
{
    const QDate limit(2026, 4, 30);
    Doc(1, QDate(2026, 3, 10), "C1", "FCT", QDate(2026, 4, 30));  // due on the limit
    Doc(2, QDate(2026, 3, 10), "C1", "FCT", QDate(2026, 5, 1));   // due after it
    Doc(3, QDate(2026, 3, 10), "C1", "FCT", {}, "ADM", QDate(2026, 3, 12));  // no due date, registered before
    Doc(4, QDate(2026, 3, 10), "C1", "FCT", {}, "ADM", QDate(2026, 5, 2));   // no due date, registered after
    Doc(5, QDate(2026, 3, 10), "C1", "FCT", QDate(2100, 1, 1));  // due far away
    // A document without lines is not listed at all, so each one needs a line before the limit can
    // be what decides.
    for (double c = 1; c <= 5; c += 1) Line(c, 1, 1.0, 10.0, 0.0);

    struct Case {
        std::optional<QDate> due;
        std::vector<double> listed;
    };
    // Without a limit the due date plays no part, so even the document due in 2100 is listed.
    const std::vector<Case> cases{{std::nullopt, {1, 2, 3, 4, 5}}, {limit, {1, 3}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Build(false, c.due).Ok());
        std::vector<double> got;
        for (const auto& [k, d] : Answer()) got.push_back(k);
        EXPECT_EQ(got, c.listed);
    }
    // A limit that leaves nothing is the empty period.
    EXPECT_FALSE(Build(false, QDate(2026, 1, 1)).Ok());
}

// A document with no client is grouped under an empty code and a fixed heading, and one whose code
// is not in the catalog uses the code as its name. Dropping either would make the totals smaller
// than the documents of the period.
TEST_P(ClientReceivablesTest, DocumentsWithoutAKnownClientAreListedAndCounted)
{
    DocWorth(1, 100.0, "C1");
    DocWorth(2, 30.0, "");      // no client
    DocWorth(3, 20.0, "GONE");  // not in the catalog
    DocWorth(4, 7.0, "C2");
    // The payment is recorded under an empty code while the document's client is null. Build has
    // to match the two, or document 2 would show 0 paid instead of 5.
    Pay("", 2, QDate(2026, 3, 20), 5);
    Pay("GONE", 3, QDate(2026, 3, 20), 2);
    ASSERT_TRUE(Build().Ok());
    TClientReceivables r(Db(), Settings, Admin);
    const auto clients = r.Clients();
    std::vector<std::pair<QString, QString>> got;
    for (const auto& c : clients) got.emplace_back(c.Code, c.Name);
    const std::vector<std::pair<QString, QString>> expected{
        {"", "(fara client)"}, {"C1", "Alfa"}, {"C2", "Beta"}, {"GONE", "GONE"}};
    EXPECT_EQ(got, expected);
    const TReceivableTotals t = r.Totals();
    EXPECT_EQ(t.Documents, 4);
    EXPECT_DOUBLE_EQ(t.Value, 157.0);
    EXPECT_DOUBLE_EQ(t.Paid, 7.0);
    // A null string asks for the documents without a client, which gives 30. That differs from
    // calling Totals without an argument, which sums all clients and gives 157.
    EXPECT_DOUBLE_EQ(r.Totals(QString()).Value, 30.0);
    EXPECT_DOUBLE_EQ(r.Totals(QString()).Paid, 5.0);
    ASSERT_EQ(r.Documents("").size(), 1u);
}

TEST_P(ClientReceivablesTest, AgentsSeeTheirOwnDocuments)
{
    Doc(1, QDate(2026, 3, 10), "C1", "FCT", {}, "AB");
    Doc(2, QDate(2026, 3, 10), "C1", "FCT", {}, "XY");
    Line(1, 1, 1.0, 10.0, 0.0);
    Line(2, 1, 1.0, 10.0, 0.0);
    const TLoggedUser agent{"AB", "Ana Bratu", 2};
    // Level 2 narrows the list to the documents whose Agent is the user's code, so AB gets
    // document 1 and not document 2 of XY.
    ASSERT_TRUE(Build(false, std::nullopt, &agent).Ok());
    auto a = Answer();
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(a.count(1), 1u);
    ASSERT_TRUE(Build(false, std::nullopt, &Admin).Ok());
    EXPECT_EQ(Answer().size(), 2u);

    const TLoggedUser other{"ZZ", "Zaharia Zamfir", 1};
    // ZZ has no documents although the period is not empty, so Build refuses and puts the user's
    // name in the text. For Admin the same refusal, tested at the end, carries no name.
    TOutcome o = Build(false, std::nullopt, &other);
    ASSERT_FALSE(o.Ok());
    // The two spaces after "emise" are part of the text, with a name and without one.
    EXPECT_EQ(o.Message(), "Nu exista facturi emise  de Zaharia Zamfir din 01.03.2026 pîna în 31.03.2026 !");
    EXPECT_EQ(ReceivablesMsg::WindowCaption(agent, From, To),
              "Ana Bratu: Facturi scadente emise din 01.03.2026 pîna în 31.03.2026");
    EXPECT_EQ(ReceivablesMsg::WindowCaption(Admin, From, To), "Facturi scadente emise din 01.03.2026 pîna în 31.03.2026");
    Db().Exec(R"(DELETE FROM "Doc_out")");
    EXPECT_EQ(Build().Message(), "Nu exista facturi emise  din 01.03.2026 pîna în 31.03.2026 !");
}

TEST_P(ClientReceivablesTest, WrongIntervalIsRefusedAndLeavesNoAnswerTable)
{
    // With a valid document present, the refusal below can come only from the reversed dates and
    // not from an empty period.
    DocWorth(1, 10.0);
    TClientReceivables r(Db(), Settings, Admin);
    TOutcome o = r.Build({To, From, std::nullopt, true});
    ASSERT_FALSE(o.Ok());
    EXPECT_EQ(o.Message(), "Interval de timp incorect (31.03.2026 - 01.03.2026) !");
    // This proves that the refused call created nothing, since no Build has succeeded earlier in
    // this test.
    EXPECT_FALSE(Priv().TableExists("ANSW_P"));
    const QDate day(2026, 3, 10);
    EXPECT_TRUE(r.Build({day, day, std::nullopt, true}).Ok());  // one day is a period
}

// A zero amount counts as missing, and -0.0 does too because it compares equal to 0. NaN and
// infinity get the same refusal, while a negative amount is stored.
TEST_P(ClientReceivablesTest, PaymentNeedsDateAndAmount)
{
    DocWorth(1, 100.0);
    TClientReceivables r(Db(), Settings, Admin);
    struct Case {
        QDate date;
        std::optional<double> amount;
        bool stored;
    };
    const std::vector<Case> cases{{QDate(), 10.0, false}, {QDate(2026, 3, 20), std::nullopt, false},
                                  {QDate(), std::nullopt, false}, {QDate(2026, 3, 20), 10.0, true},
                                  {QDate(2026, 3, 20), 0.0, false}, {QDate(2026, 3, 20), -0.0, false},
                                  {QDate(2026, 3, 20), -5.0, true},
                                  {QDate(2026, 3, 20), std::nan(""), false},
                                  {QDate(2026, 3, 20), std::numeric_limits<double>::infinity(), false}};
    for (const Case& c : cases) {
        TOutcome o = r.RecordPayment({"C1", 1, c.date, c.amount, "avans", "5311"});
        EXPECT_EQ(o.Ok(), c.stored);
        if (!c.stored) EXPECT_EQ(o.Message(), "Specificati data si suma achitata!");
    }
    // a date the tables cannot hold: refused with one text on both engines
    EXPECT_EQ(r.RecordPayment({"C1", 1, QDate(10000, 1, 2), 10.0, {}, {}}).Message(),
              "Data 02.01.10000 nu este intre anii 1 si 9999");
    // Of the nine cases just 10 and -5 reached the table, and the refused date in the year 10000
    // added no row.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Clnpay")").toInt(), 2);
    const auto p = r.Payments("C1", 1);
    ASSERT_EQ(p.size(), 2u);  // 10 and -5: nothing of 0
    EXPECT_EQ(p[0].Comment, "avans");
    EXPECT_EQ(p[0].Account, "5311");
    EXPECT_EQ(*p[0].Amount, 10.0);
}

// The number belongs to the pair of document and day, not to a payment: the two payments of 20
// March on document 1 share one receipt number, and asking again returns the same number.
TEST_P(ClientReceivablesTest, ReceiptNumberIsOnePerDocumentAndDay)
{
    DocWorth(1, 100.0);
    DocWorth(2, 100.0);
    Pay("C1", 1, QDate(2026, 3, 20), 10);
    Pay("C1", 1, QDate(2026, 3, 20), 15);
    Pay("C1", 1, QDate(2026, 3, 21), 5);
    TClientReceivables r(Db(), Settings, Admin);
    const TSeriesNumber first = r.ReceiptNumber(1, QDate(2026, 3, 20));
    ASSERT_TRUE(first.Ok);
    const TSeriesNumber again = r.ReceiptNumber(1, QDate(2026, 3, 20));
    ASSERT_TRUE(again.Ok);
    EXPECT_EQ(again.Number, first.Number);
    const TSeriesNumber nextDay = r.ReceiptNumber(1, QDate(2026, 3, 21));
    const TSeriesNumber otherDoc = r.ReceiptNumber(2, QDate(2026, 3, 20));
    EXPECT_NE(nextDay.Number, first.Number);
    EXPECT_NE(otherDoc.Number, nextDay.Number);
    EXPECT_NE(otherDoc.Number, first.Number);
    // Four calls covered three distinct pairs, (1, 20 March), (1, 21 March) and (2, 20 March), so
    // the repeated call must not have added a row.
    EXPECT_EQ(Db().Scalar(R"(SELECT COUNT(*) FROM "Chser")").toInt(), 3);
}

// The TEST_P bodies run only through this instantiation, which supplies the database engine as
// their parameter.
INSTANTIATE_DB_TEST(ClientReceivablesTest);
