// Reports over database datasets: a document header table with its lines as a sub-detail.
#include "platform/core/formats.h"
#include "platform/report/dataset_source.h"
#include "platform/report/report.h"
#include "support/db_test.h"

// Runs each test below once per database parameter that the instantiation at the end supplies.
class ReportDbTest : public DbTest {};

TEST_P(ReportDbTest, HeadersWithTheirLinesAndTotals)
{
    MakeTable("Doc_out", "Contor N, Numar N, Client A30", "Contor");
    MakeTable("Item_out", "Contor N, Contor_secundar N, Cantitate N, Pret_vinzare N", "Contor;Contor_secundar");
    // Document d gets d - 1 lines with quantity l at price 2.5. Document 1 has none, document 2
    // has 2.50, and document 3 has 2.50 and 5.00, which makes 7.50 for its footer and 10.00 for
    // the whole report.
    for (int d = 1; d <= 3; ++d) {
        Db().Exec("INSERT INTO \"Doc_out\" VALUES (?, ?, ?)", {double(d), double(100 + d), QString("C%1").arg(d)});
        for (int l = 1; l < d; ++l)
            Db().Exec("INSERT INTO \"Item_out\" VALUES (?, ?, ?, ?)", {double(d), double(l), double(l), 2.5});
    }
    TTable doc, items;
    doc.TableName = "DOC_OUT.DB";
    doc.Name = "QFact";
    items.TableName = "ITEM_OUT.DB";
    // Expressions address a dataset by this Name, not by its table: FctLines.Valoare in the totals
    // below depends on it.
    items.Name = "FctLines";
    TDataSource src(&doc);
    // With this link items shows only the lines whose Contor equals that of the current document,
    // so the report gets the right lines as it steps through doc.
    items.SetMasterSource(&src);
    items.SetMasterFields("Contor");
    items.SetIndexFieldNames("Contor");
    // Valoare is not stored in the table; the handler below works it out for the record at hand,
    // and it must be added before the dataset opens.
    items.AddCalcField("Valoare", ftFloat);
    items.OnCalcFields = [](TDataSet& d) {
        d.FieldByName("Valoare").SetAsFloat(d.FieldByName("Cantitate").AsFloat() * d.FieldByName("Pret_vinzare").AsFloat());
    };
    doc.Open();
    items.Open();

    TDataSetReportSource header(doc), lines(items);
    TQuickRep rep;
    rep.DataSet = &header;
    rep.AddBand(rbDetail, 6)->AddDBText("Numar", &header, "Numar", 0, 0, 20, 5);
    auto* sd = rep.AddSubDetail(&lines, 5, -1, 5);
    sd->Detail->AddDBText("Val", &lines, "Valoare", 50, 0, 20, 5, "0.00");
    // The reset makes this a total per document; the summary's expression has none and therefore
    // runs over all documents.
    sd->Footer->AddExpr("Tot", "SUM(FctLines.Valoare)", 50, 0, 20, 5, "0.00")->ResetAfterPrint = true;
    rep.AddBand(rbSummary, 5)->AddExpr("All", "SUM(FctLines.Valoare)", 50, 0, 20, 5, "0.00");
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages) << rep.LastError.toStdString();
    // document 1 has no lines: no sub-detail footer for it
    EXPECT_EQ(pages->Texts(0), (QStringList{"101", "102", "2.50", "2.50", "103", "2.50", "5.00", "7.50", "10.00"}));
}

TEST_P(ReportDbTest, TextsWithoutAMaskUseTheFieldsDisplayFormat)
{
    MakeTable("Doc_out", "Contor N, Data D, TVal N", "Contor");
    Db().Exec("INSERT INTO \"Doc_out\" VALUES (?, ?, ?)", {1.0, QDate(2026, 3, 4), 1234.5});
    TTable doc;
    doc.TableName = "DOC_OUT.DB";
    doc.Name = "Q";
    doc.Open();
    TDataSetReportSource src(doc);
    TQuickRep rep;
    rep.DataSet = &src;
    auto* d = rep.AddBand(rbDetail, 6);
    d->AddDBText("Val", &src, "TVal", 0, 0, 30, 5);
    d->AddDBText("Own", &src, "TVal", 40, 0, 30, 5, "0.000");  // the item's own mask wins
    d->AddDBText("Data", &src, "Data", 80, 0, 30, 5);
    // a form sets the masks after building its items, e.g. from the decimals setting
    doc.FieldByName("TVal").DisplayFormat = "#,##0.##";
    // Both masks are in place before Prepare, which is when the texts are formatted; an item that
    // had copied the mask on creation would fail here.
    doc.FieldByName("Data").DisplayFormat = "yyyy";
    auto pages = rep.Prepare();
    ASSERT_TRUE(pages) << rep.LastError.toStdString();
    // The expected text comes from FormatFloat, so the check holds whatever separators are set.
    EXPECT_EQ(pages->TextOf(0, "Val"), FormatFloat("#,##0.##", 1234.5));
    EXPECT_EQ(pages->TextOf(0, "Own"), FormatFloat("0.000", 1234.5));
    EXPECT_EQ(pages->TextOf(0, "Data"), "2026");
}

INSTANTIATE_DB_TEST(ReportDbTest);
