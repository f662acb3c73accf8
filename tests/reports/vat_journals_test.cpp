// The VAT journals: one row per document split by rate, articles matched on group and
// code, lines of deleted articles and of other rates counted, the printed columns adding
// up to the document totals, the same figures at every rendering, and the run procedures.
#include "frame/report_choices.h"
#include "ledger_fixture.h"
#include "reports/vat_journals.h"

#include <QWidget>

namespace {
// The journal period of nearly every test here. Documents dated in April must stay out of it.
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);
}

// Sets up three configured rates and articles at those rates and at 24, which matches none of
// them. Tests issue documents, build a TVatJournal, and read the figures through a TJournalForm or
// its rendered pages.
class VatJournalsTest : public LedgerFixture {
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The rates are set before any journal is created, as the journal is constructed with
        // these settings.
        Settings.VatRateZero = 0;
        Settings.VatRateReduced = 11;
        Settings.VatRateStandard = 19;
        Client("C1", "Client unu");
        // C2 gets no fiscal code, which gives the reports one row with that cell empty.
        Db().Exec("UPDATE \"Client\" SET \"Cod_fiscal\" = 'RO123' WHERE \"Cod_client\" = 'C1'");
        Client("C2", "Client doi");
        Supplier("S1", "Furnizor unu");
        VatArticle("GR", "A0", "Scutit", 0);
        VatArticle("GR", "A11", "Redus", 11);
        VatArticle("GR", "A19", "Standard", 19);
        // With 0, 11 and 19 configured, a line at 24 belongs to the other rates and prints under
        // BazaA and TVAA.
        VatArticle("GR", "A24", "Alta cota", 24);
        VatArticle("GR", "AX", "Sters", 19);
        // One code in two groups at two rates: a line of group GR counts once, at 19.
        VatArticle("GR", "D", "Dublu", 19);
        VatArticle("GS", "D", "Dublu", 11);
    }
    // On failure this returns null after recording the error, so callers assert the result before
    // using it.
    std::shared_ptr<const TQRPages> Render(TQuickRep& rep)
    {
        auto pages = rep.Prepare();
        EXPECT_TRUE(pages) << rep.LastError.toStdString();
        return pages;
    }
    // The rows of the journal: TotalGen and the printed value columns.
    struct Row {
        // Filled by position in Rows, so the order here and the order of the field names there
        // must be changed together.
        double total, base0, baseS, vatS, baseR, vatR, baseA, vatA;
    };
    // Reads the rows of the form itself, the same ones it prints. First rewinds the query, so
    // earlier reading does not matter, and a null value counts as 0.
    std::vector<Row> Rows(TJournalForm& form)
    {
        std::vector<Row> rows;
        TQueryRows& q = form.Rows();
        for (q.First(); !q.Eof(); q.Next()) {
            auto v = [&](const char* f) { return q.Value(QString::fromUtf8(f)).toDouble(); };
            rows.push_back({v("TotalGen"), v("Baza0"), v("BazaS"), v("TVAS"), v("BazaR"), v("TVAR"), v("BazaA"), v("TVAA")});
        }
        return rows;
    }
    // Adds the seven value columns without the total. Comparing the sum with the total shows a
    // line that was lost or that landed in two columns.
    static double Printed(const Row& r) { return r.base0 + r.baseS + r.vatS + r.baseR + r.vatR + r.baseA + r.vatA; }
};

// Follows documents from issue to page: the rows must match hand-worked figures, the value the
// document service gives, and the printed totals.
TEST_P(VatJournalsTest, SalesJournalSplitsEachDocumentByRate)
{
    // The last figure of a line is the sale price, which the journal uses; the one before it plays
    // no part. The first line is 2 x 50 = 100 plus 19 VAT.
    const double d1 = IssueDoc("FCT", "C1", QDate(2026, 3, 2),
                               {{"G1", "GR", "A19", 2, 30, 50}, {"G1", "GR", "A11", 1, 60, 100}, {"G1", "GR", "A0", 1, 20, 30},
                                {"G1", "GR", "D", 1, 5, 10}});
    const double d2 = IssueDoc("FCT", "C2", QDate(2026, 3, 3), {{"G1", "GR", "A24", 1, 60, 100}, {"G1", "GR", "AX", 1, 10, 20}});
    IssueDoc("AE", "C1", QDate(2026, 3, 4), {{"G1", "GR", "A19", 1, 5, 10}});
    IssueDoc("CHI", "C1", QDate(2026, 3, 4), {{"G1", "GR", "A19", 1, 5, 10}});  // not a journal type
    IssueDoc("FCT", "C1", QDate(2026, 4, 1), {{"G1", "GR", "A19", 1, 5, 10}});  // after the period
    // Deleted after the issue, so the line stays with its stored VAT but its rate can no longer be
    // looked up. It is worked out as 3.8 / 20, which is 19 percent.
    Db().Exec("DELETE FROM \"Catalog\" WHERE \"Grupa\" = 'GR' AND \"Cod\" = 'AX'");  // its article is gone

    TVatJournal journal(Db(), Settings, TJournalKind::Sales);
    journal.Build(kFrom, kTo);
    // The deleted article's 19 is not listed, since it matches the standard rate. Only 24 lies
    // outside the settings.
    EXPECT_EQ(journal.OtherRates(), QList<double>{24});
    EXPECT_EQ(VatJournalMsg::OtherRates({24, 5}).contains("24%, 5%"), true);
    TJournalForm form(journal, kFrom, kTo);
    const std::vector<Row> rows = Rows(form);
    // Three documents remain of five: one is of a type the journal does not take and one is dated
    // after the period.
    ASSERT_EQ(rows.size(), 3u);
    // Document 1: 100 + 19 at 19, 100 + 11 at 11, 30 at 0, 10 + 1.9 of the code in two groups at 19.
    EXPECT_DOUBLE_EQ(rows[0].total, 271.9);
    EXPECT_DOUBLE_EQ(rows[0].base0, 30);
    // 100 from A19 and 10 from D. Matching on the code alone would also find the article of group
    // GS and put the 10 under 11 percent as well.
    EXPECT_DOUBLE_EQ(rows[0].baseS, 110);
    EXPECT_DOUBLE_EQ(rows[0].vatS, 20.9);
    EXPECT_DOUBLE_EQ(rows[0].baseR, 100);
    EXPECT_DOUBLE_EQ(rows[0].vatR, 11);
    // Document 2: 100 + 24 at the other rate; the deleted article's line at the rate its VAT gives.
    EXPECT_DOUBLE_EQ(rows[1].baseA, 100);
    EXPECT_DOUBLE_EQ(rows[1].vatA, 24);
    EXPECT_DOUBLE_EQ(rows[1].baseS, 20);
    EXPECT_DOUBLE_EQ(rows[1].vatS, 3.8);
    EXPECT_DOUBLE_EQ(rows[2].total, 11.9);
    // The printed columns add up to each document's total, which is its value.
    TDocumentService svc(Db(), DocPolicy::Issue(), Settings, {"AB", "Ana", 0}, kTo);
    // The service works out the value separately from the journal. The small tolerance allows for
    // sums of decimal fractions added in another order.
    EXPECT_NEAR(rows[0].total, svc.DocumentValue(d1), 1e-9);
    EXPECT_NEAR(rows[1].total, svc.DocumentValue(d2), 1e-9);
    for (const Row& r : rows) EXPECT_NEAR(Printed(r), r.total, 1e-9);

    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("NrCrt"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(pages->AllTextsOf("TotalGen"), (QStringList{Money(271.9), Money(147.8), Money(11.9)}));
    EXPECT_EQ(pages->AllTextsOf("TotTotalGen"), QStringList{Money(431.6)});
    // One part from each document: 110 + 20 + 10.
    EXPECT_EQ(pages->AllTextsOf("TotBazaS"), QStringList{Money(140)});
    EXPECT_EQ(pages->AllTextsOf("TotTVAR"), QStringList{Money(11)});
    EXPECT_EQ(pages->AllTextsOf("TotBazaA"), QStringList{Money(100)});
    EXPECT_EQ(pages->AllTextsOf("Denumire")[0], "Client unu");
    // Three rows but two texts: the first and third documents are for C1.
    EXPECT_EQ(pages->AllTextsOf("CodFiscal"), (QStringList{"RO123", "RO123"}));  // C2 has none
    EXPECT_EQ(pages->TextOf(0, "Titlu"), "Jurnal pentru vanzari");
    EXPECT_EQ(pages->TextOf(0, "NStrainatate"), "16");
    // A preview, then the print: the same figures and numbers.
    auto again = Render(form.Rep);
    ASSERT_TRUE(again);
    // Row numbers and totals must start afresh on each rendering. If they carried on, the second
    // pass would number the rows 4, 5, 6 and double the sums.
    EXPECT_EQ(AllTexts(*again), AllTexts(*pages));
}

TEST_P(VatJournalsTest, TheTypesOfTheSettingsAreBoundNotSpliced)
{
    IssueDoc("FCT", "C1", QDate(2026, 3, 2), {{"G1", "GR", "A19", 1, 5, 10}});
    IssueDoc("AE", "C1", QDate(2026, 3, 2), {{"G1", "GR", "A19", 1, 5, 20}});
    struct Case {
        QString types;
        int rows;
    };
    // Types are separated by semicolons, with blanks around them ignored and a trailing separator
    // harmless. The text with quotes is compared as one type name, which no document has, so it
    // selects nothing.
    for (const Case& c : {Case{"FCT", 1}, Case{"AE;FCT", 2}, Case{" FCT ; AE ;", 2}, Case{"FCT') OR ('1'='1", 0}, Case{"", 0}}) {
        Settings.SalesJournalTypes = c.types;
        TVatJournal journal(Db(), Settings, TJournalKind::Sales);
        journal.Build(kFrom, kTo);
        TJournalForm form(journal, kFrom, kTo);
        EXPECT_EQ(int(Rows(form).size()), c.rows) << c.types.toStdString();
    }
}

// Guards against a line being put into two columns when two settings hold the same rate. The sum
// of the columns would then exceed the document total.
TEST_P(VatJournalsTest, EqualRatesInTheSettingsCountOnce)
{
    Settings.VatRateReduced = 19;  // the same as the standard rate
    IssueDoc("FCT", "C1", QDate(2026, 3, 2), {{"G1", "GR", "A19", 1, 5, 100}, {"G1", "GR", "A11", 1, 5, 100}});
    TVatJournal journal(Db(), Settings, TJournalKind::Sales);
    journal.Build(kFrom, kTo);
    // 11 is no longer one of the configured rates, so its line moves to the other rates: 100 in
    // BazaA.
    EXPECT_EQ(journal.OtherRates(), QList<double>{11});
    TJournalForm form(journal, kFrom, kTo);
    const std::vector<Row> rows = Rows(form);
    ASSERT_EQ(rows.size(), 1u);
    // 119 + 111. If the 19 percent line were in both the reduced and standard columns, the printed
    // columns would add up to 349.
    EXPECT_DOUBLE_EQ(rows[0].total, 230);
    EXPECT_DOUBLE_EQ(rows[0].baseR, 100);  // 19 is the reduced rate's column now
    EXPECT_DOUBLE_EQ(rows[0].baseS, 0);
    EXPECT_DOUBLE_EQ(rows[0].baseA, 100);
    EXPECT_NEAR(Printed(rows[0]), rows[0].total, 1e-9);
}

// One journal object is built three times over different periods. What an earlier build found must
// not show in a later one.
TEST_P(VatJournalsTest, OtherRatesAreThoseOfTheLastBuild)
{
    IssueDoc("FCT", "C1", QDate(2026, 3, 2), {{"G1", "GR", "A24", 1, 5, 100}, {"G1", "GR", "A19", 1, 5, 100}});
    IssueDoc("FCT", "C1", QDate(2026, 4, 2), {{"G1", "GR", "A19", 1, 5, 100}, {"G1", "GR", "A0", 1, 5, 100}});
    TVatJournal journal(Db(), Settings, TJournalKind::Sales);
    journal.Build(kFrom, kTo);
    EXPECT_EQ(journal.OtherRates(), QList<double>{24});
    // April holds lines at 19 and 0 alone, so the 24 found in March has to disappear from both
    // lists.
    journal.Build(QDate(2026, 4, 1), QDate(2026, 4, 30));  // only configured rates
    EXPECT_TRUE(journal.OtherRates().isEmpty());
    EXPECT_TRUE(journal.OtherColumns().isEmpty());
    // The three rates of the settings have their columns without a line at 11.
    for (double rate : {0.0, 11.0, 19.0}) {
        // A negative index means that the rate has no column, so this must hold before the index
        // is used to get a field name.
        const int c = journal.RateColumn(rate);
        ASSERT_GE(c, 0) << rate;
        EXPECT_EQ(journal.ValueField("Baza", c), "Baza_" + TVatJournal::RateLabel(rate));
    }
    journal.Build(QDate(2026, 3, 1), QDate(2026, 4, 30));
    // The 24 comes back because the wider period takes in the March document again.
    EXPECT_EQ(journal.OtherRates(), QList<double>{24});
}

TEST_P(VatJournalsTest, OtherRatesTooManyForTheirOwnColumnsShareOne)
{
    // 81 other rates (30% ... 110%): a column each would pass the cross-tab's 255 fields.
    std::vector<Sale> lines;
    for (int i = 0; i <= 80; ++i) {
        const QString code = QStringLiteral("R%1").arg(i);
        // Each article has its own rate, so the document below has 81 lines of 10 at 81 different
        // rates.
        VatArticle("GR", code, "Rata", 30 + i);
        lines.push_back({"G1", "GR", code, 1, 5, 10});
    }
    IssueDoc("FCT", "C1", QDate(2026, 3, 2), lines);
    // A document with none of those rates. It shows that the shared column stays at zero for rows
    // that have nothing in it.
    IssueDoc("FCT", "C2", QDate(2026, 3, 3), {{"G1", "GR", "A19", 1, 5, 100}});
    TVatJournal journal(Db(), Settings, TJournalKind::Sales);
    journal.Build(kFrom, kTo);
    const QList<double> other = journal.OtherRates();
    // The list for the warning still names each rate, in ascending order, though they share a
    // single column in the cross-tab.
    ASSERT_EQ(other.size(), 81);
    EXPECT_EQ(other.front(), 30);
    EXPECT_EQ(other.back(), 110);
    EXPECT_EQ(journal.OtherColumns().size(), 1);
    TJournalForm form(journal, kFrom, kTo);
    const std::vector<Row> rows = Rows(form);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].baseA, 810, 1e-9);
    // The rates from 30 to 110 average 70, so the VAT is 81 x 10 x 0.70 = 567 on a base of 810.
    EXPECT_NEAR(rows[0].vatA, 567, 1e-9);
    EXPECT_NEAR(rows[0].total, 1377, 1e-9);
    EXPECT_NEAR(Printed(rows[0]), rows[0].total, 1e-9);
    EXPECT_NEAR(rows[1].total, 119, 1e-9);
    EXPECT_NEAR(rows[1].baseA, 0, 1e-9);
}

TEST_P(VatJournalsTest, PurchaseJournal)
{
    Buy b19{"G1", "GR", "A19", 10, 10};
    // Vat is an amount on the line, not a rate: 19 on 10 x 10 = 100. It sets the column the line
    // goes to when its article is gone.
    b19.Vat = 19;
    Buy b11{"G1", "GR", "A11", 1, 100};
    b11.Vat = 11;
    Buy b0{"G1", "GR", "A0", 1, 50};
    Buy bx{"G1", "GR", "AX", 1, 100};
    bx.Vat = 24;  // the article is deleted below: the rate its VAT gives, another one
    ReceiptDoc("FCT", "S1", QDate(2026, 3, 2), {b19, b11, b0, bx});
    Db().Exec("DELETE FROM \"Catalog\" WHERE \"Grupa\" = 'GR' AND \"Cod\" = 'AX'");
    TVatJournal journal(Db(), Settings, TJournalKind::Purchases);
    journal.Build(kFrom, kTo);
    // The deleted article's line has 24 VAT on 100, which gives 24 percent, and no configured rate
    // matches.
    EXPECT_EQ(journal.OtherRates(), QList<double>{24});
    TJournalForm form(journal, kFrom, kTo);
    const std::vector<Row> rows = Rows(form);
    ASSERT_EQ(rows.size(), 1u);
    // The four lines with their VAT, in the order b19, b11, b0, bx; together 404, the footer total
    // checked below.
    EXPECT_DOUBLE_EQ(rows[0].total, 119 + 111 + 50 + 124);
    EXPECT_DOUBLE_EQ(rows[0].base0, 50);
    EXPECT_DOUBLE_EQ(rows[0].vatR, 11);
    EXPECT_DOUBLE_EQ(rows[0].baseA, 100);
    EXPECT_NEAR(Printed(rows[0]), rows[0].total, 1e-9);
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->TextOf(0, "Titlu"), "Jurnal pentru cumparari");
    EXPECT_EQ(pages->AllTextsOf("Denumire"), QStringList{"Furnizor unu"});
    EXPECT_EQ(pages->AllTextsOf("TotTotalGen"), QStringList{Money(404)});
    EXPECT_EQ(pages->TextOf(0, "NNeexigibila"), "13");
}

TEST_P(VatJournalsTest, LinesWrittenBeforeTheirArticlesRateChangedKeepTheirVat)
{
    // Lines written at 19 and at 24; then both articles go to 0 in the catalog.
    VatArticle("GR", "AR", "Trecut la zero", 19);
    VatArticle("GR", "AT", "Trecut la zero din 24", 24);
    // Base and VAT of the lines: 2 x 25 = 50 with 9.5, 30 with 3.3, and 10 with 2.4. The document
    // comes to 105.2.
    const double inv = IssueDoc("FCT", "C1", QDate(2026, 3, 2),
                                {{"G1", "GR", "AR", 2, 20, 25}, {"G1", "GR", "A11", 1, 20, 30}, {"G1", "GR", "AT", 1, 5, 10}});
    const double ret = IssueDoc("FCT", "C1", QDate(2026, 3, 3), {{"G1", "GR", "AR", -1, 20, 25}});  // a return
    // Changed after both documents are written. The lines keep the VAT they were issued with,
    // while the catalog now says 0.
    Db().Exec("UPDATE \"Catalog\" SET \"Coef_TVA\" = 0 WHERE \"Cod\" IN ('AR', 'AT')");
    const double charged = Scalar("SELECT SUM(\"TVA\") FROM \"Item_out\"").toDouble();
    // Checks the starting point: the stored VAT must still be that of the old rates, 10.45 in all,
    // or the figures below would prove nothing.
    ASSERT_NEAR(charged, 9.5 + 3.3 + 2.4 - 4.75, 1e-9);

    TVatJournal journal(Db(), Settings, TJournalKind::Sales);
    journal.Build(kFrom, kTo);
    EXPECT_EQ(journal.OtherRates(), QList<double>{24});  // the warning names the line's own rate
    TJournalForm form(journal, kFrom, kTo);
    const std::vector<Row> rows = Rows(form);
    ASSERT_EQ(rows.size(), 2u);
    // Taking the rate from the catalog would put 50 and 10 here as exempt and leave their VAT
    // without a column.
    EXPECT_DOUBLE_EQ(rows[0].base0, 0);
    EXPECT_DOUBLE_EQ(rows[0].baseS, 50);
    EXPECT_DOUBLE_EQ(rows[0].vatS, 9.5);
    EXPECT_DOUBLE_EQ(rows[0].vatR, 3.3);
    EXPECT_DOUBLE_EQ(rows[0].baseA, 10);
    EXPECT_DOUBLE_EQ(rows[0].vatA, 2.4);
    // A return keeps its sign in both base and VAT, so it lowers the totals of its rate.
    EXPECT_DOUBLE_EQ(rows[1].baseS, -25);
    EXPECT_DOUBLE_EQ(rows[1].vatS, -4.75);
    TDocumentService svc(Db(), DocPolicy::Issue(), Settings, {"AB", "Ana", 0}, kTo);
    EXPECT_NEAR(rows[0].total, svc.DocumentValue(inv), 1e-9);
    EXPECT_NEAR(rows[1].total, svc.DocumentValue(ret), 1e-9);
    for (const Row& r : rows) EXPECT_NEAR(Printed(r), r.total, 1e-9);

    // The footer's VAT is the VAT charged in the period.
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("TotScutite"), QStringList{Money(0)});
    // 9.5 less the returned 4.75. With 3.3 and 2.4 from the next two footers this gives the 10.45
    // that was charged.
    EXPECT_EQ(pages->AllTextsOf("TotTVAS"), QStringList{Money(4.75)});
    EXPECT_EQ(pages->AllTextsOf("TotTVAR"), QStringList{Money(3.3)});
    EXPECT_EQ(pages->AllTextsOf("TotTVAA"), QStringList{Money(2.4)});
    EXPECT_EQ(pages->AllTextsOf("TotTotalGen"), QStringList{Money(rows[0].total + rows[1].total)});

    // The purchase journal the same: a receipt line whose VAT was typed on a 0 % article,
    // and one written at 19 whose article went to 0 after.
    Buy typed{"G1", "GR", "A0", 1, 20};
    // 3.8 on 20 is 19 percent, so the line belongs to the standard rate although its article is at
    // 0.
    typed.Vat = 3.8;
    Buy before{"G1", "GR", "AR", 10, 10};
    before.Vat = 19;
    ReceiptDoc("FCT", "S1", QDate(2026, 3, 4), {typed, before});
    TVatJournal purchases(Db(), Settings, TJournalKind::Purchases);
    purchases.Build(kFrom, kTo);
    // Both lines come out at 19, a configured rate, so there is nothing to warn about.
    EXPECT_TRUE(purchases.OtherRates().isEmpty());
    TJournalForm pform(purchases, kFrom, kTo);
    const std::vector<Row> prows = Rows(pform);
    ASSERT_EQ(prows.size(), 1u);
    // 20 + 3.8 and 100 + 19. The VAT footer further down is likewise 3.8 + 19 = 22.8.
    EXPECT_DOUBLE_EQ(prows[0].total, 142.8);
    EXPECT_DOUBLE_EQ(prows[0].base0, 0);
    EXPECT_NEAR(Printed(prows[0]), prows[0].total, 1e-9);
    auto ppages = Render(pform.Rep);
    ASSERT_TRUE(ppages);
    EXPECT_EQ(ppages->AllTextsOf("TotTVAS"), QStringList{Money(22.8)});
    EXPECT_EQ(ppages->AllTextsOf("TotTotalGen"), QStringList{Money(142.8)});
}

// Runs the journals by their registered names with dialogs answered in code. The capture object
// counts print dialogs and previews and keeps the previewed texts.
class VatJournalRunTest : public VatJournalsTest {
protected:
    void SetUp() override
    {
        VatJournalsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        capture.Start(Settings);
    }
    void TearDown() override
    {
        // Stopped before the base is torn down, the reverse of the order in SetUp. It can be
        // reached without a Start if SetUp returned early.
        capture.Stop();
        VatJournalsTest::TearDown();
    }
    QWidget owner;
    PrintCapture capture;
    TScriptedAnswerer answers;
};

TEST_P(VatJournalRunTest, RunWarnsOfOtherRatesAndDropsItsTables)
{
    // Totals 12.4 + 11.9 = 24.3, the figure looked for in the preview; the 24 percent line is what
    // brings up the warning.
    IssueDoc("FCT", "C1", QDate(2026, 3, 2), {{"G1", "GR", "A24", 1, 5, 10}, {"G1", "GR", "A19", 1, 5, 10}});
    QDateTime from(kFrom, QTime(0, 0)), to(kTo, QTime(0, 0));
    TReportChoices c;
    // The choices hold pointers to the two local dates, so these must live until the runner
    // returns.
    c.FromDate = &from;
    c.ToDate = &to;
    // Registered before the run, which blocks in its modal dialog until this answer closes it.
    WhenModal([](QDialog* d) { d->accept(); });
    EXPECT_TRUE(FindReportRunner("SalesJournal")(&owner, c));
    EXPECT_EQ(capture.previews, 1);
    EXPECT_TRUE(capture.previewed.contains(Money(24.3)));
    // Exactly one message is expected, however many lines are at other rates.
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.Texts().join('|').contains("24%"));
    for (const QString& t : Priv().TableNames()) EXPECT_FALSE(t.startsWith("CROSSTAB", Qt::CaseInsensitive)) << t.toStdString();

    WhenModal([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(FindReportRunner("PurchaseJournal")(&owner, c));
    // Still the count from the sales journal: cancelling ends the run before its print dialog.
    EXPECT_EQ(capture.printDialogs, 1);
}

INSTANTIATE_DB_TEST(VatJournalsTest);
INSTANTIATE_DB_TEST(VatJournalRunTest);
