// The balances and the record card over a small history posted through the document
// services: the figures per key against the stock at the period's last day and between the
// two balances (a negative opening stock included), the lines under the right agent and
// lot, the (group, code) filter, two receipts of equal numbers on the card, the running
// stock, the card's budget heading, the figures read from the rendered pages, and the run
// procedures with their dialogs and clean-up.
#include "controls/print_settings.h"
#include "documents/document_service.h"
#include "documents/receipt_service.h"
#include "frame/report_choices.h"
#include "platform/core/formats.h"
#include "platform/report/report.h"
#include "reports/answer_rows.h"
#include "reports/balance.h"
#include "reports/code_filter.h"
#include "reports/balance_reports.h"
#include "reports/report_runners.h"
#include "reports/select_dialogs.h"
#include "reports/stock_at_date.h"
#include "reports/stock_reports.h"
#include "stock_fixture.h"

#include <QSqlQuery>
#include <QWidget>
#include <map>
#include <tuple>

namespace {
QString Money(double v)
{
    return FormatFloat("#,##0.00", v);
}
QString Qty(double v)
{
    return FormatFloat("#,##0.00##", v);
}

using Key = std::tuple<QString, QString, QString, double, QString, QString>;
struct Figures {
    double QInit = 0, RQIn = 0, RQOut = 0, QFin = 0, VInit = 0, Vin = 0, VOut = 0, VFin = 0;
};
}  // namespace

class BalanceTest : public StockFixture {
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        UseMinimalPasswordHashLimits();
        Settings.FiscalReceiptSeries = "CF";
        Settings.FiscalReceiptFirstNumber = 1;
        Settings.FiscalReceiptLastNumber = 1000;
        Settings.RoundToUnits = false;
        Warehouse("G1", "Magazin");
        Warehouse("G2", "Depozit");
        Group("GR", "Grupa unu");
        Group("GS", "Grupa doi");
        Article("GR", "A", "Alfa", 5);
        Article("GR", "B", "Beta", 5);
        Article("GS", "A", "Ancora", 5);
        Article("GS", "C", "Cablu", 5);
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name", "Acces") VALUES ('AG', 'Agent Gica', 2), ('CL', 'Costel', 2))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('CL', 'Client Lux'))");
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F1', 'Furnizor'))");
    }
    void TearDown() override
    {
        SetPreviewHandler(nullptr);
        SetPrintDialogRunner(nullptr);
        SetSelectionDialogRunner(nullptr);
        CurrentSettings = TSettings();
        UseDefaultPasswordHashLimits();
        StockFixture::TearDown();
    }

    // A receipt of `date` with the header's number, type and dates as given.
    double NewReceipt(const QDate& date, double number = 0)
    {
        TReceiptService in(Db(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, date);
        const ReceiptNewResult d = in.NewDocument(date);
        EXPECT_TRUE(d.Outcome.Ok()) << d.Outcome.Message().toStdString();
        ReceiptHeader h = d.Header;
        h.Tip = "FCT";
        h.Supplier = "F1";
        if (number) h.Number = number;
        headers[h.Contor] = h;
        return h.Contor;
    }
    std::map<double, ReceiptHeader> headers;  // posted again after each line
    void ReceiptLine_(double contor, const QString& wh, const QString& group, const QString& art, double qty,
                      double price, const QString& agent = {}, const QString& lot = {})
    {
        TReceiptService in(Db(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, QDate(2026, 3, 1));
        ReceiptLine l;
        l.Contor = contor;
        l.Warehouse = wh;
        l.Group = group;
        l.Article = art;
        l.Qty = qty;
        l.LeiPrice = price;
        l.CurrencyPrice = price;
        l.Currency = "LEI";
        l.Agent = agent;
        l.Lot = lot;
        const ReceiptLinePostResult r = in.PostLine(l);
        EXPECT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
        const TOutcome o = in.PostHeader(headers.at(contor));
        EXPECT_TRUE(o.Ok()) << o.Message().toStdString();
    }
    double NewIssue(const QDate& date)
    {
        TDocumentService out(Db(), DocPolicy::Issue(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, date);
        const NewDocResult d = out.NewDocument(date);
        EXPECT_TRUE(d.Outcome.Ok()) << d.Outcome.Message().toStdString();
        return d.Header.Contor;
    }
    void IssueLine(double contor, const QString& wh, const QString& group, const QString& art, double qty, double price)
    {
        TDocumentService out(Db(), DocPolicy::Issue(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, QDate(2026, 3, 1));
        DocLine l;
        l.Contor = contor;
        l.Warehouse = wh;
        l.Group = group;
        l.Article = art;
        l.PurchasePrice = price;
        l.SalePrice = price * 2;
        l.Qty = qty;
        const LinePostResult r = out.PostLine(l, "CHI");
        EXPECT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
    }

    // The history: before March, in March (the period), and after it.
    void History()
    {
        const double r1 = NewReceipt(QDate(2026, 2, 10));
        ReceiptLine_(r1, "G1", "GR", "A", 10, 2.0, "AG", "L1");
        ReceiptLine_(r1, "G1", "GR", "A", 5, 2.0);
        ReceiptLine_(r1, "G1", "GR", "B", 4, 3.0);
        ReceiptLine_(r1, "G1", "GS", "A", 6, 1.5);
        const double i1 = NewIssue(QDate(2026, 2, 20));
        IssueLine(i1, "G1", "GR", "B", 4, 3.0);     // Beta ends February at 0 and does not move: left out
        IssueLine(i1, "G2", "GR", "A", 3, 2.0);     // issued before any receipt: opening stock -3
        const double r2 = NewReceipt(QDate(2026, 3, 5), 77);
        ReceiptLine_(r2, "G1", "GR", "A", 7, 2.0, "AG", "L1");
        ReceiptLine_(r2, "G2", "GR", "A", 3, 2.0);
        const double r3 = NewReceipt(QDate(2026, 3, 5), 77);   // the same number, type and dates
        ReceiptLine_(r3, "G1", "GR", "A", 1, 2.0, "AG", "L1");
        const double i2 = NewIssue(QDate(2026, 3, 5));
        IssueLine(i2, "G1", "GR", "A", 4, 2.0);     // taken from the row without agent and lot
        IssueLine(i2, "G1", "GS", "C", 2, 4.0);     // never received: in the period only
        const double i3 = NewIssue(QDate(2026, 3, 20));
        IssueLine(i3, "G1", "GR", "A", 1, 2.0);
        const double r4 = NewReceipt(QDate(2026, 4, 2));
        ReceiptLine_(r4, "G1", "GR", "A", 50, 2.0);  // after the period
    }

    TBalanceRequest Period(TCodeSelection warehouses = {}, TCodeSelection groups = {}, TCodeSelection codes = {})
    {
        return {From, To, warehouses, groups, codes};
    }
    std::map<Key, Figures> Rows()
    {
        std::map<Key, Figures> rows;
        QSqlQuery q = Db().ExecRaw(QStringLiteral("SELECT \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", "
                                                  "\"Agent\", \"Lot\", \"QInit\", \"RQIn\", \"RQOut\", \"QFin\", \"VInit\", "
                                                  "\"Vin\", \"VOut\", \"VFin\" FROM %1")
                                       .arg(Priv().TableRef(TBalance::AnswerTable)));
        while (q.next()) {
            Figures f{q.value(6).toDouble(), q.value(7).toDouble(), q.value(8).toDouble(), q.value(9).toDouble(),
                      q.value(10).toDouble(), q.value(11).toDouble(), q.value(12).toDouble(), q.value(13).toDouble()};
            rows[{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble(),
                  q.value(4).toString(), q.value(5).toString()}] = f;
        }
        return rows;
    }
    // Final quantities by warehouse, group, article and price.
    template <class M>
    std::map<std::tuple<QString, QString, QString, double>, double> ByPrice(const M& rows)
    {
        std::map<std::tuple<QString, QString, QString, double>, double> r;
        for (const auto& [k, f] : rows) r[{std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)}] += f.QFin;
        return r;
    }
    std::shared_ptr<const TQRPages> Render(TQuickRep& rep)
    {
        auto pages = rep.Prepare();
        EXPECT_TRUE(pages) << rep.LastError.toStdString();
        return pages;
    }
    QStringList AllTexts(const TQRPages& pages)
    {
        QStringList all;
        for (int i = 0; i < pages.PageCount(); ++i) all << pages.Texts(i);
        return all;
    }

    QDate From{2026, 3, 1}, To{2026, 3, 31};
};

TEST_P(BalanceTest, FiguresAgreeWithTheStockAtTheLastDayAndBetweenTheBalances)
{
    History();
    TBalance b(Db(), Settings);
    b.Build(TBalanceKind::Plain, Period());
    const auto plain = Rows();
    b.Build(TBalanceKind::Verification, Period());
    const auto verif = Rows();

    // The plain balance: one row per price; the negative opening stock is kept.
    using K = Key;
    ASSERT_EQ(plain.size(), 4u);
    const Figures a1 = plain.at(K{"G1", "GR", "A", 2.0, "", ""});
    EXPECT_EQ(a1.QInit, 15);
    EXPECT_EQ(a1.RQIn, 8);
    EXPECT_EQ(a1.RQOut, 5);
    EXPECT_EQ(a1.QFin, 18);
    EXPECT_EQ(a1.VFin, 36);
    const Figures a2 = plain.at(K{"G2", "GR", "A", 2.0, "", ""});
    EXPECT_EQ(a2.QInit, -3);
    EXPECT_EQ(a2.VInit, -6);
    EXPECT_EQ(a2.RQIn, 3);
    EXPECT_EQ(a2.QFin, 0);
    const Figures c = plain.at(K{"G1", "GS", "C", 4.0, "", ""});
    EXPECT_EQ(c.QInit, 0);
    EXPECT_EQ(c.RQOut, 2);
    EXPECT_EQ(c.QFin, -2);
    EXPECT_EQ(c.VOut, 8);
    EXPECT_EQ(plain.at(K{"G1", "GS", "A", 1.5, "", ""}).QFin, 6);   // no movement: opening = final
    EXPECT_EQ(plain.count(K{"G1", "GR", "B", 3.0, "", ""}), 0u);    // zero before, no movement

    // The verification balance splits by agent and lot and adds up to the same.
    ASSERT_EQ(verif.size(), 5u);
    EXPECT_EQ(verif.at(K{"G1", "GR", "A", 2.0, "AG", "L1"}).QInit, 10);
    EXPECT_EQ(verif.at(K{"G1", "GR", "A", 2.0, "AG", "L1"}).QFin, 18);
    EXPECT_EQ(verif.at(K{"G1", "GR", "A", 2.0, "", ""}).QFin, 0);
    EXPECT_EQ(verif.at(K{"G2", "GR", "A", 2.0, "", ""}).QInit, -3);
    EXPECT_EQ(ByPrice(verif), ByPrice(plain));
    for (const auto& [k, f] : verif) {
        EXPECT_DOUBLE_EQ(f.QFin, f.QInit + f.RQIn - f.RQOut);
        EXPECT_DOUBLE_EQ(f.VFin, std::get<3>(k) * f.QFin);
    }

    // The stock at the period's last day.
    TStockAtDate st(Db(), Settings);
    ASSERT_TRUE(st.Build(To, {}).Ok());
    std::map<std::tuple<QString, QString, QString, double>, double> stock;
    QSqlQuery q = Db().ExecRaw("SELECT \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", "
                               "\"QIn\" - \"QOut\" FROM " + st.TableRef());
    while (q.next())
        if (q.value(4).toDouble() != 0 || ByPrice(plain).count({q.value(0).toString(), q.value(1).toString(),
                                                                 q.value(2).toString(), q.value(3).toDouble()}))
            stock[{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble()}] =
                q.value(4).toDouble();
    q.finish();
    EXPECT_EQ(ByPrice(plain), stock);
}

TEST_P(BalanceTest, AnOpeningThatNetsToZeroWithinTheStockEpsilonIsNoRow)
{
    // Beta: 0.1 and 0.2 received and 0.3 issued before the period, a sum a hair off zero in
    // binary; Ancora keeps 6.
    const double r1 = NewReceipt(QDate(2026, 2, 10));
    ReceiptLine_(r1, "G1", "GR", "B", 0.1, 3.0);
    ReceiptLine_(r1, "G1", "GR", "B", 0.2, 3.0);
    ReceiptLine_(r1, "G1", "GS", "A", 6, 1.5);
    const double i1 = NewIssue(QDate(2026, 2, 20));
    IssueLine(i1, "G1", "GR", "B", 0.3, 3.0);
    TBalance b(Db(), Settings);
    for (TBalanceKind kind : {TBalanceKind::Plain, TBalanceKind::Verification}) {
        b.Build(kind, Period());
        const auto rows = Rows();
        EXPECT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.count(Key{"G1", "GR", "B", 3.0, "", ""}), 0u);
    }
    // The balance's pages and the stock at the period's last day list the same articles.
    b.Build(TBalanceKind::Plain, Period());
    TBal1RepForm form(Db(), Settings);
    form.FromDate = From;
    form.ToDate = To;
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Cod"), QStringList{"A"});
    EXPECT_EQ(pages->AllTextsOf("QFin"), QStringList{Qty(6)});
    TStockAtDate st(Db(), Settings);
    ASSERT_TRUE(st.Build(To, {}).Ok());
    TQRStRep stock(Db(), Settings);
    stock.Date = To;
    auto stockPages = Render(stock.Rep);
    ASSERT_TRUE(stockPages);
    EXPECT_EQ(stockPages->AllTextsOf("Articol"), QStringList{"A"});
}

TEST_P(BalanceTest, ArticleFilterTakesThePairsPickedAndWarehousesTheirCodes)
{
    History();
    TBalance b(Db(), Settings);
    // GR/A and GS/C picked: GS/A (another group's A) and GR/C do not come in.
    b.Build(TBalanceKind::Plain, Period({}, TCodeSelection{{"GR", "GS"}}, TCodeSelection{{"A", "C"}}));
    std::set<std::tuple<QString, QString, QString>> keys;
    for (const auto& [k, f] : Rows()) keys.insert({std::get<0>(k), std::get<1>(k), std::get<2>(k)});
    EXPECT_EQ(keys, (std::set<std::tuple<QString, QString, QString>>{{"G1", "GR", "A"}, {"G2", "GR", "A"}, {"G1", "GS", "C"}}));
    b.Build(TBalanceKind::Verification, Period(TCodeSelection{{"G2"}}, TCodeSelection{{"GR"}}, TCodeSelection{{"A"}}));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->second.QInit, -3);

    // A long pick goes through an answer table and selects the same.
    const int saved = TCodeFilter::MaxBoundCodes;
    TCodeFilter::MaxBoundCodes = 1;
    b.Build(TBalanceKind::Plain, Period({}, TCodeSelection{{"GR", "GS"}}, TCodeSelection{{"A", "C"}}));
    TCodeFilter::MaxBoundCodes = saved;
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_P(BalanceTest, VerificationBalanceListsEachRowsOwnLines)
{
    History();
    TBalance b(Db(), Settings);
    b.Build(TBalanceKind::Verification, Period());
    TBal2RepForm form(Db(), Settings);
    form.FromDate = From;
    form.ToDate = To;
    form.In()->BlockSpan = 2;   // several blocks: the lines follow their rows across reads
    form.Out()->BlockSpan = 1;
    form.Rows().BlockSize = 2;
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    // Walk the rendered items in order: each line's quantity comes under the row printed last.
    std::map<QString, QStringList> linesOf;
    QString row;
    int rowNo = 0;
    for (int p = 0; p < pages->PageCount(); ++p)
        for (const TQRPageItem& it : pages->Page(p).Items) {
            const QString name = it.source >= 0 ? pages->SourceNames.value(it.source) : QString();
            if (name == "Cod") row = QString::number(++rowNo) + ":" + it.text;
            if (name == "Agent" || name == "Lot") row += "/" + it.text;
            if (name == "InCantitate") linesOf[row] << "+" + it.text;
            if (name == "OutCantitate") linesOf[row] << "-" + it.text;
        }
    // The AG/L1 row of Alfa: its two March receipts only (7 and 1), no issue.
    bool agentRow = false, plainRow = false;
    for (const auto& [r, l] : linesOf) {
        if (r.contains("/AG")) {
            EXPECT_EQ(l, (QStringList{"+" + Qty(7), "+" + Qty(1)})) << r.toStdString();
            agentRow = true;
        }
    }
    EXPECT_TRUE(agentRow);
    // The row without agent and lot of Alfa in G1: the two issues (4, then 1).
    for (const auto& [r, l] : linesOf)
        if (l == QStringList{"-" + Qty(4), "-" + Qty(1)}) plainRow = true;
    EXPECT_TRUE(plainRow);
    const QStringList all = AllTexts(*pages);
    EXPECT_TRUE(all.contains("Balanta intrarilor si iesirilor pentru perioada"));
    EXPECT_TRUE(all.contains(DateToStr(From) + " - " + DateToStr(To)));
    EXPECT_TRUE(all.contains("pentru selectia: toate articolele din catalog"));
    // Alfa in G1 has two rows (with and without agent and lot): its total under them.
    EXPECT_EQ(pages->AllTextsOf("TotArtVFin"), QStringList{Money(36)});
    EXPECT_EQ(pages->TextOf(0, "InData"), DateToStr(QDate(2026, 3, 5)));
    // Every receipt and issue line of the period is printed once.
    EXPECT_EQ(pages->AllTextsOf("InCantitate").size(), 3);
    EXPECT_EQ(pages->AllTextsOf("OutCantitate").size(), 3);
}

TEST_P(BalanceTest, BalancePagesHeadingsAndTotals)
{
    History();
    TBalance b(Db(), Settings);
    b.Build(TBalanceKind::Plain, Period());
    TBal1RepForm form(Db(), Settings);
    form.FromDate = From;
    form.ToDate = To;
    form.Selection = BalanceSelectionText(TCodeSelection{{"GR"}}, TCodeSelection{{"A"}}, TCodeSelection{{"Alfa"}});
    EXPECT_EQ(form.Selection, "Grupa \"GR\" Cod \"A\" Denumire \"Alfa\"");
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    // A page per warehouse: G1 then G2.
    ASSERT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->TextOf(0, "DenGest"), "Magazin");
    EXPECT_EQ(pages->TextOf(1, "DenGest"), "Depozit");
    EXPECT_EQ(pages->TextOf(0, "Selectie"), "pentru selectia: Grupa \"GR\" Cod \"A\" Denumire \"Alfa\"");
    // G1: Alfa 15 + 8 - 5 = 18 at 2; Ancora 6 at 1.5; Cablu -2 at 4.
    EXPECT_EQ(pages->AllTextsOf("QInit"), (QStringList{Qty(15), Qty(6), Qty(0), Qty(-3)}));
    EXPECT_EQ(pages->AllTextsOf("VFin"), (QStringList{Money(36), Money(9), Money(-8), Money(0)}));
    // Group totals of values (initial, in, out, final), warehouse and general totals.
    EXPECT_EQ(pages->AllTextsOf("TotGrupaVFin"), (QStringList{Money(36), Money(1), Money(0)}));
    EXPECT_EQ(pages->AllTextsOf("TotGestVInit"), (QStringList{Money(39), Money(-6)}));
    EXPECT_EQ(pages->AllTextsOf("TotGestVFin"), (QStringList{Money(37), Money(0)}));
    EXPECT_EQ(pages->AllTextsOf("TotGeneralVin"), QStringList{Money(22)});
    EXPECT_EQ(pages->AllTextsOf("TotGeneralVOut"), QStringList{Money(18)});
    // An article with one price has no article total.
    EXPECT_TRUE(pages->AllTextsOf("TotArtVFin").isEmpty());
}

TEST_P(BalanceTest, RecordCardRunningStockAndEqualNumbers)
{
    History();
    TBalance b(Db(), Settings);
    b.Build(TBalanceKind::Verification, Period({}, TCodeSelection{{"GR"}}, TCodeSelection{{"A"}}));
    TRepFisaMagValoricFrm form(Db(), Settings);
    form.FromDate = From;
    form.ToDate = To;
    form.Rows().BlockSize = 2;
    form.Lines().BlockSpan = 1;
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    // Cards in order: G1 Alfa without agent, G1 Alfa AG/L1, G2 Alfa; one page each.
    ASSERT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(pages->TextOf(0, "Titlu"), "Fisa de evidenta");
    EXPECT_EQ(pages->TextOf(0, "Perioada"), DateToStr(From) + " - " + DateToStr(To));
    EXPECT_EQ(pages->TextOf(0, "Buget"), "");
    EXPECT_EQ(pages->TextOf(0, "Pret"), Money(2));
    // The AG/L1 card: opening 10, the two receipts numbered 77 (equal number, type, dates).
    EXPECT_EQ(pages->TextOf(1, "Lot"), "L1");
    EXPECT_EQ(pages->TextOf(1, "Buget"), "Agent Gica");   // no client AG: the user's name
    QStringList stock, docs;
    for (const TQRPageItem& it : pages->Page(1).Items) {
        const QString name = it.source >= 0 ? pages->SourceNames.value(it.source) : QString();
        if (name == "Stoc" || name == "StocInitial") stock << it.text;
        if (name == "Document" || name == "StocInitialText") docs << it.text;
    }
    EXPECT_EQ(stock, (QStringList{Qty(10), Qty(17), Qty(18)}));
    EXPECT_EQ(pages->TextOf(1, "DataInreg"), DateToStr(QDate(2026, 3, 5)));
    EXPECT_EQ(docs, (QStringList{"Stoc initial", DateToStr(QDate(2026, 3, 5)) + ", 77, FCT", DateToStr(QDate(2026, 3, 5)) + ", 77, FCT"}));
    // The card without agent: 5, -4 on 5 March, -1 on 20 March: 0, its final stock.
    QStringList stock0;
    for (const TQRPageItem& it : pages->Page(0).Items)
        if (it.source >= 0 && pages->SourceNames.value(it.source).startsWith("Stoc") &&
            pages->SourceNames.value(it.source) != "StocInitialText")
            stock0 << it.text;
    EXPECT_EQ(stock0, (QStringList{Qty(5), Qty(1), Qty(0)}));
    EXPECT_EQ(pages->TextOf(0, "VStocInitial"), Money(10));
    EXPECT_EQ(pages->TextOf(0, "VStoc"), Money(2));
    // G2: the negative opening stock, then the receipt.
    QStringList stock2;
    for (const TQRPageItem& it : pages->Page(2).Items)
        if (it.source >= 0 && (pages->SourceNames.value(it.source) == "Stoc" || pages->SourceNames.value(it.source) == "StocInitial"))
            stock2 << it.text;
    EXPECT_EQ(stock2, (QStringList{Qty(-3), Qty(0)}));
}

TEST_P(BalanceTest, CardBudgetIsTheClientElseTheUserElseTheInitials)
{
    const double r = NewReceipt(QDate(2026, 3, 2));
    ReceiptLine_(r, "G1", "GR", "A", 1, 2.0, "CL");
    ReceiptLine_(r, "G1", "GR", "A", 1, 2.0, "ZZ");
    TBalance b(Db(), Settings);
    b.Build(TBalanceKind::Verification, Period());
    TRepFisaMagValoricFrm form(Db(), Settings);
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Buget"), (QStringList{"Client Lux", "ZZ"}));
}

// ---- the run procedures

class BalanceRunTest : public BalanceTest {
protected:
    void SetUp() override
    {
        BalanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CurrentSettings = Settings;
        PrintPreview = true;
        SetPrintDialogRunner([this](TPrintDialogLogic&) {
            ++printDialogs;
            return true;
        });
        SetPreviewHandler([this](TQuickRep& rep) {
            auto pages = rep.Prepare();
            ASSERT_TRUE(pages) << rep.LastError.toStdString();
            for (int i = 0; i < pages->PageCount(); ++i) previewed << pages->Texts(i);
            ++previews;
        });
        // Every selection dialog keeps "all"; the one numbered `cancelAt` is cancelled.
        SetSelectionDialogRunner([this](QDialog&) { return ++selectionDialogs != cancelAt; });
        History();
    }
    QWidget owner;
    TScriptedAnswerer answers;
    int printDialogs = 0, selectionDialogs = 0, previews = 0, cancelAt = 0;
    QStringList previewed;
};

TEST_P(BalanceRunTest, EachReportReachesThePreviewAndDropsItsTables)
{
    RegisterReportRunners();
    QDateTime from(From, QTime(0, 0)), to(To, QTime(0, 0));
    TCodeSelection wh, groups, codes, names;
    TReportChoices c;
    c.FromDate = &from;
    c.ToDate = &to;
    c.Warehouses = &wh;
    c.Groups = &groups;
    c.ArticleCodes = &codes;
    c.ArticleNames = &names;
    for (const char* name : {"Balance", "DetailedBalance", "RecordCard"}) {
        previewed.clear();
        WhenModal([](QDialog* d) { d->accept(); });  // the period as proposed
        TReportRunner run = FindReportRunner(name);
        ASSERT_TRUE(run) << name;
        EXPECT_TRUE(run(&owner, c)) << name;
        EXPECT_FALSE(Priv().TableExists(TBalance::AnswerTable)) << name;
        EXPECT_FALSE(Priv().TableExists(TBalance::LinesTable)) << name;
        EXPECT_FALSE(previewed.isEmpty()) << name;
    }
    EXPECT_EQ(previews, 3);
    EXPECT_EQ(selectionDialogs, 6);   // articles, then warehouses
    EXPECT_EQ(printDialogs, 3);
    EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join('|').toStdString();
}

TEST_P(BalanceRunTest, ACancelledDialogEndsTheRun)
{
    QDateTime from(From, QTime(0, 0)), to(To, QTime(0, 0));
    TCodeSelection wh, groups, codes, names;
    cancelAt = 2;   // the warehouse dialog
    EXPECT_FALSE(RunBalanceReport(&owner, wh, groups, codes, names, from, to));
    EXPECT_EQ(selectionDialogs, 2);
    EXPECT_EQ(printDialogs, 0);
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(Priv().TableExists(TBalance::AnswerTable));
}

INSTANTIATE_DB_TEST(BalanceTest);
INSTANTIATE_DB_TEST(BalanceRunTest);
