// The document lists on data written through the document services: every listing's rows
// and totals read from the rendered pages, lines whose VAT is blank, whose article was
// deleted or whose group, partner or agent is missing all counted; the article filter by
// (group, code) pairs; the name search taking "%" as a character and ş as ș; the empty
// result; the run procedures with their dialogs and the menu's runners.
#include "controls/print_settings.h"
#include "document_lists_fixture.h"
#include "frame/report_choices.h"
#include "reports/code_filter.h"
#include "reports/document_lists.h"
#include "reports/report_runners.h"
#include "reports/select_dialogs.h"

#include <QCheckBox>
#include <QListWidget>
#include <QWidget>

// Renders every document listing over the same small firm and compares columns, group totals and
// grand totals with sums worked out from its lines. Each test starts from Choices, which sets only
// the period, narrows one or more selections, builds a TDocListForm and reads the texts of the
// prepared pages by item name. Most of the checks concern lines that a join or a filter could
// lose, such as those with a deleted article, a missing partner or a blank VAT. DocListsRunTest
// then drives the run procedures with the dialogs replaced by recording callbacks.
class DocListsTest : public DocListsFixture {
protected:
    void SetUp() override
    {
        DocListsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Runs for every test, so a test that posts more documents adds them to this set.
        Firm();
    }
    // Selections left empty mean no restriction, so this alone asks for everything in the period.
    TDocListChoices Choices() const
    {
        TDocListChoices c;
        c.From = From;
        c.To = To;
        return c;
    }
    // Can be called again on the same form after an option has changed. It may return null, so
    // callers assert the result first.
    std::shared_ptr<const TQRPages> Render(TDocListForm& form)
    {
        auto pages = form.Rep.Prepare();
        EXPECT_TRUE(pages) << form.Rep.LastError.toStdString();
        return pages;
    }
};

// Each listing over the whole period: how many lines it prints and its general totals.
struct TListCase {
    TDocList Kind;
    const char* FirstColumn;  // an item of the detail line, never empty here
    // Counted as printings of FirstColumn: documents in the document lists, single lines in the
    // article lists.
    int Rows;
    std::vector<std::pair<const char*, double>> Totals;  // summary items and their sums
};

TEST_P(DocListsTest, EveryListingCountsEveryLine)
{
    // Sums follow from Firm. Issues: cost 27 + 15 = 42, sales 42 + 28 = 70, VAT 5.70 + 1.14 =
    // 6.84, with VAT 76.84, markup 70 - 42 = 28, in currency 8.4 + 6 = 14.4. Receipts: quantity 10
    // + 5 + 4 + 2 = 21, value 134, VAT 19 + 3.8 = 22.8. The receipts in currency hold only the two
    // EUR lines, 10 x 2.5 + 2 x 1.2 = 27.4.
    const std::vector<TListCase> cases = {
        {TDocList::OutDocs, "Document", 2, {{"Tot_Val", 42}, {"Tot_VVal", 70}, {"Tot_TVA", 6.84}, {"Tot_TVal", 76.84}}},
        {TDocList::OutDocsCurrency, "Document", 2, {{"Tot_VVal", 70}, {"Tot_ValUSD", 14.4}}},
        {TDocList::OutByClient, "CodProdus", 5, {{"Tot_VVal", 70}, {"Tot_TVA", 6.84}, {"Tot_TVal", 76.84}}},
        {TDocList::OutByArticle, "Document", 5, {{"Tot_Val", 42}, {"Tot_VVal", 70}, {"Tot_TVA", 6.84}}},
        {TDocList::OutMarkup, "Denumire", 5, {{"Tot_Val", 42}, {"Tot_VVal", 70}, {"Tot_AVal", 28}}},
        {TDocList::OutArticleSearch, "Document", 5, {{"Tot_Val", 42}, {"Tot_VVal", 70}, {"Tot_AVal", 28}}},
        {TDocList::AgentSales, "Document", 2, {{"Tot_TVal", 76.84}}},
        {TDocList::InDocs, "Document", 4, {{"Tot_Cantitate", 21}, {"Tot_Val", 134}}},
        {TDocList::InDocsCurrency, "Document", 2, {{"Tot_ValUS", 27.4}}},
        {TDocList::InBySupplier, "CodArticol", 4, {{"Tot_Val", 134}}},
        {TDocList::InByArticle, "CodArticol", 4, {{"Tot_Val", 134}}},
        {TDocList::InByAgent, "Document", 2, {{"Tot_Val", 134}, {"Tot_TVA", 22.8}, {"Tot_TVal", 156.8}}},
    };
    for (const TListCase& c : cases) {
        // Names the listing in a failure message, since all of them share the checks below.
        SCOPED_TRACE(DocListLayout(c.Kind, Settings).ReportName.toStdString());
        TDocListForm form(Db(), Settings, c.Kind, Choices());
        EXPECT_FALSE(form.Rows().IsEmpty());
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf(c.FirstColumn).size(), c.Rows);
        for (const auto& [item, value] : c.Totals) {
            // The item name picks the mask: one ending in "Cantitate" is a quantity, the rest are
            // amounts.
            const QString text = QString(item).endsWith("Cantitate") ? FormatFloat(ListColumnMask(TColKind::Quantity), value)
                                                                     : Money(value);
            // Comparing with a list of one text also checks that the total is printed once, not on
            // each page.
            EXPECT_EQ(pages->AllTextsOf(item), QStringList{text}) << item;
        }
    }
}

TEST_P(DocListsTest, IssueDocumentsGroupsNamesAndTotals)
{
    TDocListChoices ch = Choices();
    TDocListForm form(Db(), Settings, TDocList::OutDocs, ch);
    auto pages = Render(form);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->PageCount(), 2);  // a page per warehouse
    EXPECT_EQ(pages->TextOf(0, "Titlu"), "Documente de iesire; gestiunea:");
    EXPECT_EQ(pages->TextOf(0, "TitluNume"), "Magazin");
    EXPECT_EQ(pages->TextOf(1, "TitluNume"), "Depozit");
    EXPECT_EQ(pages->TextOf(0, "Perioada"), DateToStr(From) + " - " + DateToStr(To));
    // The client missing from its table prints under its code.
    EXPECT_EQ(pages->AllTextsOf("Client"), (QStringList{"Client unu", "C2"}));
    // The issues of 20 February and 1 April belong to other lists: only the two March issues
    // appear here.
    EXPECT_EQ(pages->AllTextsOf("DataInreg"), (QStringList{DateToStr(QDate(2026, 3, 2)), DateToStr(QDate(2026, 3, 5))}));
    const QStringList docs = pages->AllTextsOf("Document");
    ASSERT_EQ(docs.size(), 2);
    // 100 is the first invoice number in the fixture's settings. For the AE document only the type
    // is checked.
    EXPECT_TRUE(docs[0].startsWith("FCT 100 ")) << docs[0].toStdString();
    EXPECT_TRUE(docs[1].startsWith("AE ")) << docs[1].toStdString();
    // The line whose VAT is blank still counts its value.
    EXPECT_EQ(pages->AllTextsOf("Client_VVal"), (QStringList{Money(42), Money(28)}));
    // The second document has one line with its VAT blanked and one article with a zero rate, so
    // its VAT prints as 0 and not as an empty text.
    EXPECT_EQ(pages->AllTextsOf("Client_TVA"), (QStringList{Money(6.84), Money(0)}));
    // Warehouse totals at cost: 20 + 4 + 3 = 27 in G1 and 10 + 5 = 15 in G2.
    EXPECT_EQ(pages->AllTextsOf("Gest_Val"), (QStringList{Money(27), Money(15)}));
    EXPECT_EQ(pages->AllTextsOf("LTotal2"), QStringList{"Valoare totala + TVA:"});

    // Types: bound values; none picked means all; a type list keeps only its documents.
    ch.Types = TCodeSelection{{"AE"}};
    TDocListForm ae(Db(), Settings, TDocList::OutDocs, ch);
    auto p2 = Render(ae);
    ASSERT_TRUE(p2);
    EXPECT_EQ(p2->AllTextsOf("Tot_VVal"), QStringList{Money(28)});
    // Quotes and brackets in a picked type are part of the value. No document has such a type, so
    // the list must come out empty rather than complete.
    ch.Types = TCodeSelection{{"X\") OR (1=1"}};
    TDocListForm odd(Db(), Settings, TDocList::OutDocs, ch);
    EXPECT_TRUE(odd.Rows().IsEmpty());
}

TEST_P(DocListsTest, ArticleListingsKeepDeletedArticlesAndMissingGroups)
{
    TDocListForm form(Db(), Settings, TDocList::OutByArticle, Choices());
    auto pages = Render(form);
    ASSERT_TRUE(pages);
    EXPECT_TRUE(form.Rep.Page.Landscape);
    // Groups in code order: GR (A1, A3), GS missing from the group table (A1, B1).
    EXPECT_EQ(pages->AllTextsOf("Grupa"), (QStringList{"Grupa unu", "GS", "Grupa unu", "GS"}));
    // GR/A3 is gone from the catalog, so its code stands in the name column and its line is still
    // listed.
    EXPECT_EQ(pages->AllTextsOf("Articol2"),
              (QStringList{"Surub", "A3", QString::fromUtf8("Şurub mic"), "Surub", QString::fromUtf8("Șurub mare")}));
    EXPECT_EQ(pages->AllTextsOf("Articol_Cantitate"), (QStringList{"2", "3", "1", "1", "1"}));
    // VAT per article is 30 x 19% = 5.70 and 6 x 19% = 1.14. The fourth is zero because its VAT
    // was blanked, the others because their rate is zero.
    EXPECT_EQ(pages->AllTextsOf("Articol_TVA"), (QStringList{Money(5.7), Money(0), Money(1.14), Money(0), Money(0)}));
    EXPECT_EQ(pages->AllTextsOf("Client"), (QStringList{"Client unu", "Client unu", "Client unu", "C2", "C2"}));

    TDocListForm in(Db(), Settings, TDocList::InByArticle, Choices());
    auto p2 = Render(in);
    ASSERT_TRUE(p2);
    EXPECT_EQ(p2->AllTextsOf("Denumire"), (QStringList{"Surub", "A3", QString::fromUtf8("Şurub mic"), QString::fromUtf8("Șurub mare")}));
    // The last receipt belongs to F2, whose supplier row was deleted, so the code is printed.
    EXPECT_EQ(p2->AllTextsOf("Furnizor"), (QStringList{"Furnizor unu", "Furnizor unu", "Furnizor unu", "F2"}));
    // One total per article: 10 x 10, 4 x 1, 5 x 4 and 2 x 5.
    EXPECT_EQ(p2->AllTextsOf("Articol_Val"), (QStringList{Money(100), Money(4), Money(20), Money(10)}));
}

TEST_P(DocListsTest, ArticlesAreFilteredByThePairsPicked)
{
    // GR/A1 and GS/B1 picked: GS/A1 and GR/A3 are not, though their group and code each are.
    TDocListChoices ch = Choices();
    // The two lists are read side by side: the first group goes with the first code, the second
    // with the second.
    ch.Groups = TCodeSelection{{"GR", "GS"}};
    ch.Codes = TCodeSelection{{"A1", "B1"}};
    // With a limit of 500 the two pairs are bound in the query, with a limit of 1 they no longer
    // fit and go through the table. Both ways must give the same rows.
    for (int maxBound : {500, 1}) {   // bound values, then the answer table
        SCOPED_TRACE(maxBound);
        const int saved = TCodeFilter::MaxBoundCodes;
        TCodeFilter::MaxBoundCodes = maxBound;
        TDocListForm form(Db(), Settings, TDocList::OutByArticle, ch);
        auto pages = Render(form);
        // The limit is shared by the whole program, so it is put back before the assertion, which
        // could leave the test early.
        TCodeFilter::MaxBoundCodes = saved;
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Articol"), (QStringList{"A1", "B1", "A1"}));
        // GR/A1 sold for 30 and 20, GS/B1 for 6, together 56. Two independent filters on group and
        // code would also let in GS/A1 and give 64.
        EXPECT_EQ(pages->AllTextsOf("Tot_VVal"), QStringList{Money(30 + 6 + 20)});
        TDocListForm in(Db(), Settings, TDocList::InByArticle, ch);
        auto p2 = Render(in);
        ASSERT_TRUE(p2);
        // The receipt of GS/A1, worth 10, stays out here for the same reason.
        EXPECT_EQ(p2->AllTextsOf("Tot_Val"), QStringList{Money(100 + 20)});
    }
}

TEST_P(DocListsTest, NameSearchTakesTheTextAsItIs)
{
    TDocListChoices ch = Choices();
    // "%" is a character: "Cui 500" does not hold "0%" (the deleted article has no name).
    CatalogArticle("GR", "A3", "Cui 50% zinc", 0);
    // Puts a sale of "Cui 500" into the period, so that the search has a similar name to pass
    // over.
    IssueDoc(QDate(2026, 3, 6), "FCT", "C1", "AB", {{"G1", "GR", "A5", 1, 1, 1, 0}});
    // The capital Z must still find "Cui 50% zinc", so letter case is ignored.
    ch.NameText = "0% Z";
    {
        TDocListForm form(Db(), Settings, TDocList::OutArticleSearch, ch);
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Articol"), QStringList{"A3"});
        // The title repeats the search text as typed, with its percent sign and capital.
        EXPECT_EQ(pages->TextOf(0, "Titlu1"), "Total iesiri pentru articolele: ...0% Z...");
    }
    // ş (cedilla) finds ș (comma) and itself, in any case.
    ch.NameText = QString::fromUtf8("ŞURUB");
    TDocListForm form(Db(), Settings, TDocList::OutArticleSearch, ch);
    auto pages = Render(form);
    ASSERT_TRUE(pages);
    // B1 is spelled with the cedilla and GS/A1 with the comma. GR/A1 is named "Surub" with a plain
    // S and must not be found, so the mark itself still counts.
    EXPECT_EQ(pages->AllTextsOf("Articol"), (QStringList{"B1", "A1"}));
    // One B1 at 6 and one GS/A1 at 8.
    EXPECT_EQ(pages->AllTextsOf("Tot_VVal"), QStringList{Money(6 + 8)});
}

TEST_P(DocListsTest, PartnersAgentsAndInvoices)
{
    TDocListChoices ch = Choices();
    {
        TDocListForm form(Db(), Settings, TDocList::AgentSales, ch);
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        ASSERT_EQ(pages->PageCount(), 2);   // a page per agent; the agent missing from the users prints its code
        EXPECT_EQ(pages->TextOf(0, "TitluNume"), "Ana Bog");
        EXPECT_EQ(pages->TextOf(1, "TitluNume"), "CD");
        // Sales with VAT: 42 + 6.84 = 48.84 for AB, and 28 for CD, whose lines have no VAT to add.
        EXPECT_EQ(pages->AllTextsOf("Agent_TVal"), (QStringList{Money(48.84), Money(28)}));
    }
    ch.InvoicesOnly = true;
    {
        TDocListForm form(Db(), Settings, TDocList::AgentSales, ch);
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        // CD's only document is of type AE, so nothing but the FCT sales of AB remains.
        EXPECT_EQ(pages->AllTextsOf("Tot_TVal"), QStringList{Money(48.84)});
    }
    // Starts afresh so that the invoices-only option does not carry over. C2 has only an AE
    // document and would vanish with it.
    ch = Choices();
    // C2 has no row in the client table, but the filter still finds its document by code.
    ch.Partners = TCodeSelection{{"C2"}};
    {
        TDocListForm form(Db(), Settings, TDocList::OutByClient, ch);
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Client"), QStringList{"C2"});
        EXPECT_EQ(pages->AllTextsOf("Tot_TVal"), QStringList{Money(28)});
        // Only the client totals: the name in the wide column, no article lines.
        form.SetCentralized(true);
        auto p2 = Render(form);
        ASSERT_TRUE(p2);
        EXPECT_TRUE(p2->AllTextsOf("CodProdus").isEmpty());
        EXPECT_EQ(p2->AllTextsOf("DenClient"), QStringList{"C2"});
        EXPECT_EQ(p2->AllTextsOf("TDenClient"), QStringList{"Denumire client"});
        EXPECT_EQ(p2->AllTextsOf("Client_TVal"), QStringList{Money(28)});
    }
    // The receipt of F2 is also the only one of agent CD, so the same choices must lead both
    // listings to its value, 2 x 5 = 10.
    ch.Partners = TCodeSelection{{"F2"}};
    ch.Agents = TCodeSelection{{"CD"}};
    for (TDocList k : {TDocList::InBySupplier, TDocList::InByAgent}) {
        TDocListForm form(Db(), Settings, k, ch);
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Tot_Val"), QStringList{Money(10)});
    }
    TDocListForm cur(Db(), Settings, TDocList::InDocsCurrency, Choices());
    auto pages = Render(cur);
    ASSERT_TRUE(pages);
    // Value in the line's own currency: 10 x 2 = 20 and 2 x 1 = 2. The grand total is in USD,
    // worked out from the other price.
    EXPECT_EQ(pages->AllTextsOf("Val"), (QStringList{Money(20), Money(2)}));
    EXPECT_EQ(pages->AllTextsOf("Valuta"), (QStringList{"EUR", "EUR"}));
    EXPECT_EQ(pages->AllTextsOf("Tot_Unit"), QStringList{"USD"});
}

TEST_P(DocListsTest, ReceiptsInCurrencyLeaveOutLeiLinesInAnySpelling)
{
    // Lines marked in lei ("LEI", "ron") are domestic: not in the list of receipts in currency.
    ReceiptDoc(QDate(2026, 3, 10), "FCT", "F1",
               {{"G1", "GR", "A1", 3, 10, "LEI", 10, 0.5, 0, "AB"}, {"G1", "GS", "B1", 2, 4, "ron", 4, 0.3, 0, "AB"}});
    // Both added lines carry currency prices, so only the name of the currency can keep them out.
    TDocListForm cur(Db(), Settings, TDocList::InDocsCurrency, Choices());
    auto pages = Render(cur);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Valuta"), (QStringList{"EUR", "EUR"}));
    // The total is unchanged. Counting the two lei lines would add 3 x 0.5 + 2 x 0.3 = 2.1 and
    // give 29.5.
    EXPECT_EQ(pages->AllTextsOf("Tot_ValUS"), QStringList{Money(27.4)});
}

// The line is inserted by SQL with no value for its group column. Equality with NULL is never true
// in SQL, so a plain comparison of the pair would miss it.
TEST_P(DocListsTest, PairFilterMatchesBlankGroups)
{
    // A code picked with a blank group matches lines whose group is blank, NULL or empty.
    Db().Exec("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_articol\", \"Cantitate\") "
              "VALUES (?, 99, 'G1', 'Z', 1)",
              {outDoc1});
    TDocListChoices ch = Choices();
    ch.Groups = TCodeSelection{{""}};
    ch.Codes = TCodeSelection{{"Z"}};
    TDocListForm form(Db(), Settings, TDocList::OutByArticle, ch);
    auto pages = Render(form);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Articol"), QStringList{"Z"});
}

// ---- the run procedures

class DocListsRunTest : public DocListsTest {
protected:
    void SetUp() override
    {
        DocListsTest::SetUp();
        // Without this check the code below would go on after a skip, with no documents behind it.
        if (IsSkipped() || HasFatalFailure()) return;
        // The run procedures get their settings from this global, not from an argument.
        CurrentSettings = Settings;
        PrintPreview = true;
        SetPrintDialogRunner([this](TPrintDialogLogic&) {
            ++printDialogs;
            return true;
        });
        // Collects the texts of all pages in one list, so a test can look for a title or heading
        // without knowing its page.
        SetPreviewHandler([this](TQuickRep& rep) {
            auto pages = rep.Prepare();
            ASSERT_TRUE(pages) << rep.LastError.toStdString();
            for (int i = 0; i < pages->PageCount(); ++i) previewed << pages->Texts(i);
            ++previews;
        });
        // Every selection dialog as proposed ("all"), counted by its kind.
        SetSelectionDialogRunner([this](QDialog& d) {
            // The class name is enough to check which dialogs opened and in what order.
            dialogs << d.metaObject()->className();
            return true;
        });
    }
    void TearDown() override
    {
        // These callbacks hold a pointer to the test object and must not remain once it is gone.
        SetPreviewHandler(nullptr);
        SetPrintDialogRunner(nullptr);
        SetSelectionDialogRunner(nullptr);
        CurrentSettings = TSettings();
        DocListsTest::TearDown();
    }
    // Called before each run that gets as far as the period dialog. The dates set here are passed
    // to the run by reference, and the dialog is accepted without changing them.
    void AcceptInterval(const QDate& from, const QDate& to)
    {
        // The period dialog proposes the dates given and is confirmed.
        WhenModal([this](QDialog* d) {
            dialogs << "interval";
            d->accept();
        });
        fromDate = QDateTime(from, QTime(0, 0));
        toDate = QDateTime(to, QTime(0, 0));
    }
    // Only a parent for the dialogs, never shown by the test itself.
    QWidget owner;
    // Records the messages of a run and supplies queued answers to its questions.
    TScriptedAnswerer answers;
    int printDialogs = 0, previews = 0;
    QStringList previewed, dialogs;
    QDateTime fromDate, toDate;
};

TEST_P(DocListsRunTest, IssueDocumentsRunAndTheEmptyResult)
{
    TCodeSelection wh, types;
    AcceptInterval(From, To);
    EXPECT_TRUE(RunOutDocsReport(&owner, fromDate, toDate, wh, types));
    // The warehouse comes first, then the document types, and the period last.
    EXPECT_EQ(dialogs, (QStringList{"TSelGridDlg", "TSelTipDocForm", "interval"}));
    // The selection was passed in empty, and the types proposed by the dialog are handed back to
    // the caller.
    EXPECT_EQ(types.Codes, (QStringList{"AE", "FCT"}));
    EXPECT_EQ(printDialogs, 1);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(previewed.contains("Magazin"));
    EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join('|').toStdString();

    // A period without documents: the message, nothing printed; on every listing.
    const QDate empty(2025, 1, 1);
    using TRun = std::function<bool()>;
    TCodeSelection agents, g, c, n;
    // The lambdas capture by reference, so each run sees the dates set just before it and the
    // selections left by the runs before.
    const std::vector<TRun> runs = {
        [&] { return RunOutDocsReport(&owner, fromDate, toDate, wh, types); },
        [&] { return RunOutDocsCurrencyReport(&owner, fromDate, toDate, wh, types); },
        [&] { return RunOutByClientReport(&owner, fromDate, toDate, wh); },
        [&] { return RunOutByArticleReport(&owner, fromDate, toDate, wh, g, c, n); },
        [&] { return RunOutMarkupReport(&owner, fromDate, toDate, wh); },
        [&] {
            // This run first asks for the text to search, so an answer is queued before the call.
            answers.inputs.push_back("x");
            return RunOutArticleSearchReport(&owner, fromDate, toDate, wh);
        },
        [&] { return RunAgentSalesReport(&owner, fromDate, toDate, agents, wh, false); },
        [&] { return RunInDocsReport(&owner, fromDate, toDate, wh, types); },
        [&] { return RunInDocsCurrencyReport(&owner, fromDate, toDate, wh, types); },
        [&] { return RunInBySupplierReport(&owner, fromDate, toDate, wh); },
        [&] { return RunInByArticleReport(&owner, fromDate, toDate, wh, g, c, n); },
        [&] { return RunInByAgentReport(&owner, fromDate, toDate, agents, wh); },
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        // Each run is judged by its own message only.
        answers.messages.clear();
        // The dates are set again on every round, as a run can write to the variables it was
        // given.
        AcceptInterval(empty, empty);
        EXPECT_FALSE(runs[i]());
        EXPECT_EQ(answers.Texts(), QStringList{"Nu aveti date in aceasta gestiune in aceasta perioada !"});
    }
    // Still the one preview from the first run, so none of the empty listings reached the preview.
    EXPECT_EQ(previews, 1);
}

TEST_P(DocListsRunTest, ByClientAsksForTotalsOnlyAndTheMenuRunsTheListings)
{
    TCodeSelection wh;
    // Queued before the run, which asks its yes or no question along the way. Yes means totals
    // only.
    answers.Queue(mrYes);
    AcceptInterval(From, To);
    EXPECT_TRUE(RunOutByClientReport(&owner, fromDate, toDate, wh));
    EXPECT_EQ(answers.Texts(), QStringList{"Doriti sa se afiseze datele numai centralizat?"});
    EXPECT_EQ(dialogs, (QStringList{"TSelGridDlg", "TSelGridDlg", "interval"}));
    // The heading of the wide client column is there and the product heading is not, which shows
    // that the answer reached the form.
    EXPECT_TRUE(previewed.contains("Denumire client"));
    EXPECT_FALSE(previewed.contains("Cod produs"));

    // A cancelled dialog ends the run; nothing more is shown.
    dialogs.clear();
    // Refuses each selection dialog but still records it, so the list shows where the run stopped.
    SetSelectionDialogRunner([this](QDialog& d) {
        dialogs << d.metaObject()->className();
        return false;
    });
    TCodeSelection agents{{"AB"}};
    // Agents are asked first, so a refusal there ends the run before the warehouse and period
    // dialogs.
    EXPECT_FALSE(RunAgentSalesReport(&owner, fromDate, toDate, agents, wh, true));
    EXPECT_EQ(dialogs, QStringList{"TSelGridDlg"});
    // A cancelled dialog leaves the caller's selection as it was.
    EXPECT_EQ(agents.Codes, QStringList{"AB"});

    // Runners are looked up by name, so they have to be registered before the search.
    RegisterReportRunners();
    for (const char* name : {"IssueDocuments", "IssueDocumentsCurrency", "IssuesByClient", "IssuesByArticle",
                             "IssuesByArticleTotal", "IssuesByArticleSelection", "SalesByAgent", "ReceiptDocuments",
                             "ReceiptDocumentsCurrency", "ReceiptsBySupplier", "ReceiptsByArticle", "ReceiptsByAgent"})
        EXPECT_TRUE(FindReportRunner(name)) << name;
    // Replaces the refusing callback, otherwise the run from the menu would stop at its first
    // dialog.
    SetSelectionDialogRunner([](QDialog&) { return true; });
    TReportChoices choices;
    // The choices hold pointers to the test's variables, so these must outlive the run.
    choices.FromDate = &fromDate;
    choices.ToDate = &toDate;
    choices.Warehouses = &wh;
    choices.Agents = &agents;
    choices.InvoicesOnly = true;
    AcceptInterval(From, To);
    // The by-client run has already been previewed, so the check is on the increase and not on a
    // fixed count.
    const int before = previews;
    EXPECT_TRUE(FindReportRunner("SalesByAgent")(&owner, choices));
    EXPECT_EQ(previews, before + 1);
    EXPECT_TRUE(previewed.contains("Situatia vînzarilor pe agenti :"));
}

// Each fixture class used with TEST_P needs its own instantiation, or its tests would not run.
INSTANTIATE_DB_TEST(DocListsTest);
INSTANTIATE_DB_TEST(DocListsRunTest);
