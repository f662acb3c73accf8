// The printed offers on both engines, read from the rendered pages: the lei price from the
// latest rate (a domestic currency at its own price, a currency without a rate left empty),
// quantities, values and their total, the texts before and after the list, the header
// picture scaled to the width or left out with one notice, and a print that does not care
// what other reports left in the private directory.
#include "commerce/offer_form.h"
#include "commerce/sales_targets.h"
#include "controls/exchange_rates.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "platform/db/temp_table.h"
#include "platform/report/report_pages.h"
#include "support/schema_db_test.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

class OfferFormTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ClearRateCache();
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('C1', 'Client Unu SRL'))");
        Db().Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES ('EUR', ?, 4.90))", {QDate(2026, 3, 1)});
        Db().Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES ('EUR', ?, 4.97))", {QDate(2026, 3, 9)});
        for (const char* table : {"Offer", "OfferC"})
            Db().Exec(QString(R"(INSERT INTO "%1" ("Contor", "Data", "Client", "Attn", "FilledBy", "Expl", "Header",
                                 "Footer") VALUES (3, ?, 'C1', 'Dl. Popescu', 'AB', 'intern', ?, ?))")
                          .arg(table),
                      {QDate(2026, 3, 10), "Va prezentam oferta noastra:", "Plata in 30 de zile.\r\nLivrare din stoc."});
        Plain(1, "P1", "Pompa", "inox, 2 kW", 100, "EUR");
        Plain(2, "T1", "Teava", "", 20, "LEI");
        Plain(3, "M1", "Motor", "", 50, "CHF");  // no rate
        Plain(4, "S1", "Serviciu", "", 12.5, "");
        WithQty(1, "P1", "Pompa", "inox, 2 kW", 100, 2);
        WithQty(2, "T1", "Teava", "", 20.5, std::nullopt);  // no quantity yet
        WithQty(3, "S1", "Serviciu", "", 12.25, 4);
    }
    void TearDown() override
    {
        ClearRateCache();
        SchemaDbTest::TearDown();
    }
    void Plain(int sec, const char* art, const char* name, const char* desc, double price, const char* currency)
    {
        Db().Exec(R"(INSERT INTO "Of_item" ("Contor", "ContorSec", "Group", "Art", "Name", "UM", "Descript", "Price",
                     "Currency") VALUES (3, ?, 'GR', ?, ?, 'buc', ?, ?, ?))",
                  {sec, art, name, QString(desc).isEmpty() ? QVariant() : QVariant(desc), price, currency});
    }
    void WithQty(int sec, const char* art, const char* name, const char* desc, double price, std::optional<double> qty)
    {
        Db().Exec(R"(INSERT INTO "OfC_item" ("Contor", "ContorSec", "Group", "Art", "Name", "UM", "Descript", "Price",
                     "Currency", "Cant", "Val") VALUES (3, ?, 'GR', ?, ?, 'buc', ?, ?, 'LEI', ?, ?))",
                  {sec, art, name, QString(desc).isEmpty() ? QVariant() : QVariant(desc), price,
                   qty ? QVariant(*qty) : QVariant(), qty ? QVariant(*qty * price) : QVariant()});
    }
    std::shared_ptr<const TQRPages> Run(const TOfferKind& kind, const QImage& picture = {})
    {
        Form = BuildOfferReport(Db(), Settings, kind, 3, picture);
        EXPECT_TRUE(Form);
        if (!Form) return nullptr;
        EXPECT_EQ(Form->FormName, kind.FormName);
        auto pages = Form->Rep.Prepare();
        EXPECT_TRUE(pages) << Form->Rep.LastError.toStdString();
        return pages;
    }

    TSettings Settings;
    TDocReportFormPtr Form;
};

TEST_P(OfferFormTest, ThePlainOfferPrintsLeiPricesFromTheLatestRate)
{
    auto pages = Run(TOfferKind::Plain());
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->PageCount(), 1);
    const QStringList all = pages->Texts(0);
    for (const char* t : {"Oferta nr.", "Către", "In atentia", "Articol", "Descriere", "U.M.", "Pret", "Pret în lei"})
        EXPECT_TRUE(all.contains(t)) << t;
    EXPECT_FALSE(all.contains("intern"));  // the internal remark never prints
    EXPECT_EQ(pages->TextOf(0, "Numar"), "3");
    EXPECT_EQ(pages->TextOf(0, "ClnName"), "Client Unu SRL");
    EXPECT_EQ(pages->TextOf(0, "Attn"), "Dl. Popescu");
    EXPECT_EQ(pages->AllTextsOf("Art"), (QStringList{"P1", "T1", "M1", "S1"}));
    EXPECT_EQ(pages->AllTextsOf("Desc"), (QStringList{"Pompa; inox, 2 kW", "Teava", "Motor", "Serviciu"}));
    EXPECT_EQ(pages->AllTextsOf("Price"), (QStringList{"100.00", "20.00", "50.00", "12.50"}));
    EXPECT_EQ(pages->AllTextsOf("Currency"), (QStringList{"EUR", "LEI", "CHF"}));
    // 100 EUR at 4.97; lei and no currency at their own price; CHF has no rate: empty.
    EXPECT_EQ(pages->AllTextsOf("PretLei"), (QStringList{"497.00", "20.00", "12.50"}));
    EXPECT_EQ(pages->AllTextsOf("Header"), QStringList{"Va prezentam oferta noastra:"});
    EXPECT_EQ(pages->AllTextsOf("Footer"), (QStringList{"Plata in 30 de zile.\nLivrare din stoc."}));
    EXPECT_TRUE(pages->AllTextsOf("TotalValoare").isEmpty());
    // A rate added meanwhile is found by the next print: the missing one was not remembered as 0.
    Db().Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES ('CHF', ?, 5.2))", {QDate(2026, 3, 9)});
    pages = Run(TOfferKind::Plain());
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("PretLei"), (QStringList{"497.00", "20.00", "260.00", "12.50"}));
}

// A line's currency typed in another case or with blanks around takes the same rate.
TEST_P(OfferFormTest, ACurrencyInLowerCasePrintsItsLeiPrice)
{
    Plain(5, "P2", "Pompa mica", "", 10, "eur");
    const auto data = ReadOfferPrint(Db(), TOfferKind::Plain(), 3);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->Rows.size(), 5u);
    EXPECT_EQ(data->Rows[4].Currency, "eur");
    EXPECT_DOUBLE_EQ(data->Rows[4].PretLei.value_or(-1), 49.7);
}

TEST_P(OfferFormTest, TheOfferWithQuantitiesPrintsValuesAndTheirTotal)
{
    Settings.CurrencyDecimals = 3;
    auto pages = Run(TOfferKind::WithQuantities());
    ASSERT_TRUE(pages);
    const QStringList all = pages->Texts(0);
    for (const char* t : {"Articol", "Descriere", "U.M.", "Pret", "Cantitate", "Valoare", "Total Valoare"})
        EXPECT_TRUE(all.contains(t)) << t;
    EXPECT_FALSE(all.contains("Pret în lei"));
    EXPECT_EQ(pages->AllTextsOf("Desc"), (QStringList{"Pompa; inox, 2 kW", "Teava", "Serviciu"}));
    EXPECT_EQ(pages->AllTextsOf("Price"), (QStringList{"100.00", "20.50", "12.25"}));
    EXPECT_EQ(pages->AllTextsOf("Cant"), (QStringList{"2", "4"}));
    EXPECT_EQ(pages->AllTextsOf("Val"), (QStringList{"200.00", "49.00"}));
    EXPECT_EQ(pages->TextOf(0, "TotalValoare"), "249.00");
    // The column titles come after the text before the list.
    const int head = all.indexOf("Va prezentam oferta noastra:");
    ASSERT_GE(head, 0);
    EXPECT_GT(all.indexOf("Cantitate"), head);
}

TEST_P(OfferFormTest, AnOfferPrintsWhateverOtherReportsLeftInThePrivateDirectory)
{
    // A target report computed before.
    TTargetAchievement(Db(), TTargetDimension::Warehouses()).Build(QDate(2026, 1, 1), QDate(2026, 3, 31));
    // An answer table of the same name, of another layout, left by another report.
    ASSERT_NE(Db().PrivateDatabase(), nullptr);
    TDatabase& priv = *Db().PrivateDatabase();
    CreateOrEmptyTable(priv, "Answ", ParseFieldDefs("Cod A10, Suma N"), {});
    Db().Exec("INSERT INTO " + priv.TableRef("Answ") + R"( ("Cod", "Suma") VALUES ('X', 1))");
    for (const TOfferKind* kind : {&TOfferKind::Plain(), &TOfferKind::WithQuantities()}) {
        auto pages = Run(*kind);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Art").size(), kind->Quantities ? 3 : 4);
        EXPECT_EQ(pages->AllTextsOf("Desc").first(), "Pompa; inox, 2 kW");
    }
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM " + priv.TableRef("Answ")).toInt(), 1);  // left alone
    EXPECT_FALSE(BuildOfferReport(Db(), Settings, TOfferKind::Plain(), 99, {}));      // no such offer
}

TEST_P(OfferFormTest, TheHeaderPictureIsScaledToTheWidthOrLeftOutWithANotice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath("antet.png");
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(png));
    const QString text = dir.filePath("antet.jpg");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nu este o imagine");
    }
    EXPECT_TRUE(LoadOfferPicture("").Image.isNull());
    EXPECT_TRUE(LoadOfferPicture("").Notice.isEmpty());
    for (const QString& bad : {dir.filePath("lipsa.jpg"), text}) {
        const TOfferPicture p = LoadOfferPicture(bad);
        EXPECT_TRUE(p.Image.isNull());
        EXPECT_EQ(p.Notice, QString(OfferMsg::PictureUnreadable).arg(bad));
    }
    const TOfferPicture p = LoadOfferPicture(png);
    ASSERT_FALSE(p.Image.isNull());
    EXPECT_TRUE(p.Notice.isEmpty());

    auto pages = Run(TOfferKind::Plain(), p.Image);
    ASSERT_TRUE(pages);
    const auto items = pages->ItemsOf(0, "ImageHeader");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->kind, TQRPageItem::Picture);
    EXPECT_NEAR(items[0]->rect.width(), 190, 0.01);
    EXPECT_NEAR(items[0]->rect.height(), 48, 0.01);  // 190 x 100 / 400, rounded
    // The heading comes under it.
    const auto number = pages->ItemsOf(0, "Numar");
    ASSERT_EQ(number.size(), 1u);
    EXPECT_GT(number[0]->rect.top(), items[0]->rect.top() + items[0]->rect.height());
    // Without a picture (none, or one of no width) nothing is drawn and the offer prints.
    for (const QImage& none : {QImage(), QImage(0, 10, QImage::Format_RGB32)}) {
        pages = Run(TOfferKind::Plain(), none);
        ASSERT_TRUE(pages);
        EXPECT_TRUE(pages->ItemsOf(0, "ImageHeader").empty());
        EXPECT_EQ(pages->TextOf(0, "Numar"), "3");
    }
}

INSTANTIATE_DB_TEST(OfferFormTest);

}  // namespace
