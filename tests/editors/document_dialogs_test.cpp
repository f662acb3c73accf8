// The price choice, discount and search criteria dialogs, and the search runners.
#include "controls/currency_edit.h"
#include "controls/db_grid.h"
#include "editors/document_search_dialog.h"
#include "stock/price_dialogs.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Must be called before the function that opens the dialog. That function blocks in the dialog's
// own event loop, and the zero timer fires inside that loop, with the dialog already active. `act`
// is captured by copy because WhenShown has returned by then; what the tests capture by reference
// stays alive, as the blocking call is made in the same scope.
template <class Dlg>
void WhenShown(const std::function<void(Dlg&)>& act)
{
    QTimer::singleShot(0, [act] {
        // Null both when no modal dialog is open and when the open one is of another type; either
        // is reported as a failure.
        auto* d = qobject_cast<Dlg*>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        act(*d);
    });
}

class PriceDialogTest : public SchemaDbTest {
protected:
    void Cat(const QString& g, const QString& c, const QString& name)
    {
        Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Unitate_masura\") VALUES (?, ?, ?, 'kg')", {g, c, name});
    }
    // The agent is left empty in each row, so rows of one article differ only by warehouse, price
    // and lot.
    void Stock(const QString& w, const QString& g, const QString& c, double price, double qty, const QString& lot = "")
    {
        Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\", \"Cantitate\") "
                  "VALUES (?, ?, ?, ?, ?, '', ?)",
                  {w, g, c, price, lot, qty});
    }
    TScriptedAnswerer answers;
};

TEST_P(PriceDialogTest, RowsJoinTheCatalogOnGroupAndCodeAndKeepStockWithoutCatalog)
{
    Cat("G1", "A", "Mere");
    Cat("G2", "A", "Alt articol cu acelasi cod");
    // L2 is stored before L1, and the cheapest row after both, so the expected order (1, then 2
    // with L1, then 2 with L2) must come from sorting by price and then lot. The rows of group G2
    // and warehouse X must be left out.
    Stock("W", "G1", "A", 2, 5, "L2");
    Stock("W", "G1", "A", 2, 3, "L1");
    Stock("W", "G1", "A", 1, 1);
    Stock("W", "G2", "A", 9, 1);
    Stock("X", "G1", "A", 4, 1);
    Stock("W", "G3", "MISSING", 7, 2);
    const auto rows = StockPriceRows(Db(), "W", "G1", "A");
    ASSERT_EQ(rows.size(), 3u);  // once each, not once per group holding the code
    EXPECT_DOUBLE_EQ(rows[0].Price, 1);
    EXPECT_EQ(rows[1].Lot, "L1");
    EXPECT_EQ(rows[2].Lot, "L2");
    EXPECT_EQ(rows[1].Name, "Mere");
    EXPECT_EQ(rows[1].Unit, "kg");
    // Stock whose article is missing from the catalog must still be listed, with an empty name.
    const auto orphan = StockPriceRows(Db(), "W", "G3", "MISSING");
    ASSERT_EQ(orphan.size(), 1u);
    EXPECT_DOUBLE_EQ(orphan[0].Quantity, 2);
    EXPECT_EQ(orphan[0].Name, "");
}

TEST_P(PriceDialogTest, PickingARowGivesItsPriceCancelKeepsItAndNoStockWarns)
{
    Cat("G1", "A", "Mere");
    Stock("W", "G1", "A", 2, 5, "L2");
    Stock("W", "G1", "A", 2, 3, "L1");
    Stock("W", "G1", "A", 3.5, 1);
    double price = 0;
    WhenShown<TPricesDlg>([](TPricesDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Selectati un pret de achizitie");
        EXPECT_EQ(d.QSel->RecordCount(), 3);
        // The rows are sorted as 2 with L1, 2 with L2 and 3.5, so the last one gives 3.5.
        d.QSel->Last();
        d.OKBtn->click();
    });
    EXPECT_TRUE(SelectPurchasePrice(nullptr, "W", "G1", price, "A"));
    EXPECT_DOUBLE_EQ(price, 3.5);
    WhenShown<TPricesDlg>([](TPricesDlg& d) {
        d.QSel->First();
        d.QSel->Next();  // the same price with the other lot
        EXPECT_EQ(d.QSel->FieldByName("Lot").AsString(), "L2");
        d.OKBtn->click();
    });
    EXPECT_TRUE(SelectPurchasePrice(nullptr, "W", "G1", price, "A"));
    EXPECT_DOUBLE_EQ(price, 2);
    // A value that no stock row has, so any overwriting of the price on cancel or on missing stock
    // would show.
    price = 11;
    WhenShown<TPricesDlg>([](TPricesDlg& d) { d.CancelBtn->click(); });
    EXPECT_FALSE(SelectPurchasePrice(nullptr, "W", "G1", price, "A"));
    EXPECT_DOUBLE_EQ(price, 11);
    // No action is queued here because no dialog is expected: without stock the function warns and
    // returns false, while an open dialog would block the test.
    EXPECT_FALSE(SelectPurchasePrice(nullptr, "W", "G1", price, "NONE"));
    EXPECT_TRUE(answers.Saw("Nu exista stoc pentru acest articol!"));
    EXPECT_DOUBLE_EQ(price, 11);
}

TEST(DiscountDialog, PercentRules)
{
    TScriptedAnswerer answers;
    struct Case {
        QString typed;
        bool accepted;
    };
    // The percent must be strictly above -100: -100 itself is refused and -99.99 accepted. There
    // is no such limit at 100 on the other side, as 250.5 passes.
    const std::vector<Case> cases = {{"-100", false}, {"-150", false}, {"-99.99", true}, {"0", true}, {"15", true}, {"250.5", true}};
    for (const Case& c : cases) {
        // None of the typed values is 1, so finding 1 afterwards proves that a refused entry left
        // the caller's value alone.
        double percent = 1;
        // The answerer is shared by all the cases, so the count before the dialog tells this
        // case's message from earlier ones.
        const size_t before = answers.messages.size();
        WhenShown<TDiscountDlg>([&](TDiscountDlg& d) {
            d.PercentEdit->setFocus();
            // Selecting the initial text makes the typed keys replace it instead of adding to it.
            d.PercentEdit->selectAll();
            QTest::keyClicks(d.PercentEdit, c.typed);
            d.OKBtn->click();
            // A refused percent leaves the dialog open; without this cancel ExecuteDiscountDlg
            // would never return.
            if (d.isVisible()) d.CancelBtn->click();
        });
        const bool ok = ExecuteDiscountDlg(nullptr, percent);
        EXPECT_EQ(ok, c.accepted) << c.typed.toStdString();
        if (c.accepted) EXPECT_DOUBLE_EQ(percent, c.typed.toDouble()) << c.typed.toStdString();
        else {
            EXPECT_DOUBLE_EQ(percent, 1);
            ASSERT_GT(answers.messages.size(), before);
            EXPECT_EQ(answers.messages.back().text, "Reducerea nu poate fi mai mica de 100%!");
            EXPECT_EQ(answers.messages.back().type, mtError);
        }
    }
    EXPECT_FALSE(CheckDiscountPercent(-100));
    EXPECT_TRUE(CheckDiscountPercent(-99.99));
}

// A minus with either decimal mark, under either separator setting, is the discount typed.
TEST(DiscountDialog, EitherDecimalMarkUnderEitherSetting)
{
    TScriptedAnswerer answers;
    // The settings are global, so a copy is kept and put back after the loops. The checks in
    // between are non-fatal, which means the restore is reached even when one of them fails.
    const TFormatSettings saved = FormatSettings();
    for (const char sep : {',', '.'}) {
        FormatSettings().DecimalSeparator = sep;
        // The other mark becomes the thousand separator, the harder case: with ',' as decimal
        // mark, "-99.99" could be read as -9999 if the dot were dropped as grouping.
        FormatSettings().ThousandSeparator = sep == ',' ? '.' : ',';
        for (const QString typed : {"-99,99", "-99.99"}) {
            double percent = 1;
            WhenShown<TDiscountDlg>([&](TDiscountDlg& d) {
                d.PercentEdit->setFocus();
                d.PercentEdit->selectAll();
                QTest::keyClicks(d.PercentEdit, typed);
                d.OKBtn->click();
                if (d.isVisible()) d.CancelBtn->click();
            });
            EXPECT_TRUE(ExecuteDiscountDlg(nullptr, percent)) << typed.toStdString() << " with " << sep;
            EXPECT_DOUBLE_EQ(percent, -99.99) << typed.toStdString() << " with " << sep;
        }
    }
    FormatSettings() = saved;
    // Neither mark may be rejected as a key or raise a message.
    EXPECT_EQ(answers.beeps, 0);
    EXPECT_TRUE(answers.messages.empty());
}

TEST(SearchDialog, SerialOptionOnlyForReceiptsWithSerialNumbersOn)
{
    TSettings s;
    struct Case {
        bool allowed;
        bool serials;
        bool shown;
    };
    // The option needs both conditions, so each of the last two cases switches one of them off.
    for (const Case& c : std::vector<Case>{{true, true, true}, {true, false, false}, {false, true, false}}) {
        s.SerialsEnabled = c.serials;
        TSearchCriteria crit;
        WhenShown<TSrchDlg>([&](TSrchDlg& d) {
            EXPECT_EQ(d.windowTitle(), "Cauta...");
            EXPECT_EQ(d.SerialRB->isVisibleTo(&d), c.shown);
            d.CancelBtn->click();
        });
        EXPECT_FALSE(AskSearchCriteria(nullptr, crit, c.allowed, s));
    }
}

TEST(SearchDialog, FieldsKindsAndBadNumbers)
{
    TScriptedAnswerer answers;
    // This dialog is never shown; its methods are called directly, so no modal loop runs and no
    // queued action is needed.
    TSrchDlg d(nullptr, false);
    TSearchCriteria c;
    c.Kind = skPrice;
    c.Number = 12;
    c.Price = 3.5;
    c.Article = "ART";
    d.SetCriteria(c);
    EXPECT_EQ(d.NumberEdit->text(), "12");
    EXPECT_EQ(d.PriceEdit->text(), "3.50");
    EXPECT_TRUE(d.PriceRB->isChecked());
    // isVisibleTo tells whether the field would appear if the dialog were shown. Plain isVisible
    // would be false for every field here.
    EXPECT_TRUE(d.PriceEdit->isVisibleTo(&d));
    EXPECT_FALSE(d.NumberEdit->isVisibleTo(&d));
    // a price that is not a number keeps the dialog open
    d.PriceEdit->setText("3,5x");
    d.accept();
    // result() is Rejected from the start and changes only when the dialog really closes as
    // accepted, so this shows that accept() stopped at the bad price.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(answers.Saw("Valoare numerica incorecta!"));
    // The wrong text is left selected, ready to be typed over.
    EXPECT_EQ(d.PriceEdit->selectedText(), "3,5x");
    // choosing another kind shows only its field
    d.ArticleRB->setChecked(true);
    EXPECT_EQ(d.Kind(), skArticle);
    EXPECT_TRUE(d.ArticleEdit->isVisibleTo(&d));
    EXPECT_FALSE(d.PriceEdit->isVisibleTo(&d));
    d.ArticleEdit->setText("XYZ");
    // The price field still holds "3,5x", yet this accept goes through: only the field of the
    // chosen kind is read, and Price keeps the 3.5 given to SetCriteria.
    d.accept();
    EXPECT_EQ(d.Result().Kind, skArticle);
    EXPECT_EQ(d.Result().Article, "XYZ");
    EXPECT_DOUBLE_EQ(d.Result().Price, 3.5);  // the other values unchanged
    // typing letters in the number field beeps
    TSrchDlg n(nullptr, false);
    const int beeps = answers.beeps;
    QTest::keyClicks(n.NumberEdit, "1a");
    EXPECT_GT(answers.beeps, beeps);
    // setText bypasses the key filter that beeped above, so the letters reach accept(), which has
    // to refuse them itself.
    n.NumberEdit->setText("abc");
    n.accept();
    EXPECT_EQ(n.result(), QDialog::Rejected);
}

class SearchRunnerTest : public SchemaDbTest {};

TEST_P(SearchRunnerTest, RunnersWalkTheMatchesAndKeepTheLastOneFound)
{
    // Stored out of order, so the walk 2, 4, 9 shows that matches are visited by ascending Contor.
    for (int c : {4, 2, 9})
        Db().Exec("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\") VALUES (?, ?, 5, 'FCT')", {c, QDate(2024, 5, 1)});
    Db().Exec("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\") VALUES (3, ?, 1, 'FCT')", {QDate(2024, 5, 1)});
    Db().Exec("INSERT INTO \"Serie\" (\"Contor\", \"ContorSec\", \"Grupa\", \"Cod_articol\", \"SerieFurn\", \"Serie\") VALUES (3, 4, 'G', 'A', 0, 55)");
    const QDate f(2024, 1, 1), l(2024, 12, 31);
    // `last` is both the starting point and the result: each call looks for the next match after
    // it. Starting at -1 puts all the stored documents ahead.
    double last = -1;
    std::vector<double> seen;
    while (SearchOutByNumber(nullptr, last, 5, f, l)) seen.push_back(last);
    EXPECT_EQ(seen, (std::vector<double>{2, 4, 9}));
    EXPECT_DOUBLE_EQ(last, 9);  // after the last match it stays
    // Goes in as the serial number to look for, 55, and comes out as the ContorSec of the line
    // holding it, 4.
    double serial = 55;
    // The walk above left 9 here, which lies beyond receipt 3, so the search has to start over.
    last = -1;
    ASSERT_TRUE(SearchInBySerial(nullptr, last, serial, f, l));
    EXPECT_DOUBLE_EQ(last, 3);
    EXPECT_DOUBLE_EQ(serial, 4);  // the receipt line
    TSearchCriteria c;
    c.Kind = skNumber;
    c.Number = 5;
    EXPECT_TRUE(RunDocumentSearch(nullptr, TDocSide::Issues, c, f, l));
    EXPECT_DOUBLE_EQ(c.LastFound, 2);
    c.Kind = skSerial;
    c.Serial = 55;
    // The issue search left 2 here; the receipts are another set of documents and are searched
    // from their beginning.
    c.LastFound = -1;
    double line = 0;
    EXPECT_TRUE(RunDocumentSearch(nullptr, TDocSide::Receipts, c, f, l, &line));
    EXPECT_DOUBLE_EQ(line, 4);
}

INSTANTIATE_DB_TEST(PriceDialogTest);
INSTANTIATE_DB_TEST(SearchRunnerTest);

}  // namespace
