/*
 * Exercises the cross tabulation of a table or query: records grouped by the row label fields, a
 * column for each value of the column field, and an aggregate in each cell. Each test fills a
 * source table with Source, describes the cross tab with Define, then opens it and reads names,
 * labels and records, or collects the refusal with OpenError. The result is a table in the private
 * place that exists from opening to closing. Column order, the names joined from value field,
 * separator and label, and the treatment of blanks and letter case get the closest checks.
 */
#include "controls/cross_tab.h"
#include "platform/core/formats.h"
#include "platform/db/statement.h"
#include "support/db_test.h"

#include <QDate>
#include <map>

namespace {

class CrossTabTest : public DbTest {
protected:
    // A source table in the private place, filled with rows of values in field order.
    void Source(const QString& name, const QString& fields, const std::vector<QVariantList>& rows)
    {
        MakeTable(name, fields, QString(), {}, &Priv());
        // Without rows there is no front() to count the values from; the empty table is all that
        // the definition errors need.
        if (rows.empty()) return;
        // One mark for each value of the first row, so all rows must have the same length as that
        // one.
        QStringList marks;
        for (int i = 0; i < rows.front().size(); ++i) marks << "?";
        ExecBatch(Db(), "INSERT INTO " + Priv().TableRef(name) + " VALUES (" + marks.join(", ") + ")", rows);
    }
    void Define(TCrossTab& ct, const QString& source, const QString& rowsFields, const QString& col, const QString& values,
                TCrossTabOperations op = ctSum)
    {
        // Has to lead to the private place, since that is where Source creates its tables.
        ct.SetSourceDBName("BNV_PRIV");
        ct.SourceTable = source;
        ct.RowLabelFields = rowsFields;
        ct.ColLabelField = col;
        ct.ValueFields = values;
        ct.Operation = op;
    }
    QStringList Names(const TCrossTab& ct) { return ct.FieldNames(); }
    // The refusal text of opening, or "" when it opened.
    QString OpenError(TCrossTab& ct)
    {
        // Only ECrossTab becomes a text; any other exception passes through and fails the test.
        try {
            ct.Open();
        } catch (const ECrossTab& e) {
            return e.Message();
        }
        return QString();
    }
};

TEST_P(CrossTabTest, RequiredLabelsAndDataGiveColumnsInOrder)
{
    Source("Src", "Doc A10, Cat A5, Val N", {{"D1", "B", 2.0}, {"D1", "C", 3.0}, {"D2", "C", 4.0}, {"D2", "c", 1.0}});
    TCrossTab ct;
    Define(ct, "Src", "Doc", "Cat", "Val");
    // A is missing from the data and still gets a column, while B is in both and must appear once.
    // Merged with the values found, the order is A, B, C, c.
    ct.RequiredColLabels = {"A", "B"};
    ct.Open();
    ASSERT_EQ(ct.ColCount(), 4);
    EXPECT_EQ(ct.GetColLabel(0), "A");
    EXPECT_EQ(ct.GetColLabel(1), "B");
    EXPECT_EQ(ct.GetColLabel(2), "C");  // "C" and "c": two values, two columns
    EXPECT_EQ(ct.GetColLabel(3), "c");
    // Val.c differs from Val.C only in case, so the later of the two names gets the suffix ~2.
    EXPECT_EQ(Names(ct), QStringList({"Doc", "Val.A", "Val.B", "Val.C", "Val.c~2"}));
    ct.First();
    EXPECT_EQ(ct.FieldByName("Doc").AsString(), "D1");
    EXPECT_TRUE(ct.FieldByName("Val.A").IsNull());
    EXPECT_DOUBLE_EQ(ct.FieldByName("Val.B").AsFloat(), 2.0);
    EXPECT_DOUBLE_EQ(ct.FieldByName("Val.C").AsFloat(), 3.0);
    EXPECT_TRUE(ct.FieldByName("Val.c~2").IsNull());
    ct.Next();
    EXPECT_EQ(ct.FieldByName("Doc").AsString(), "D2");
    EXPECT_TRUE(ct.FieldByName("Val.A").IsNull());
    EXPECT_TRUE(ct.FieldByName("Val.B").IsNull());
    // The first index picks the value field and the second the column, so (0, 3) is the field
    // Val.c~2.
    EXPECT_DOUBLE_EQ(ct.ColumnField(0, 2).AsFloat(), 4.0);
    EXPECT_DOUBLE_EQ(ct.ColumnField(0, 3).AsFloat(), 1.0);
    EXPECT_EQ(ct.ValueFieldName(0, 3), "Val.c~2");
    ct.Next();
    EXPECT_TRUE(ct.Eof());
    // The lookup is exact in case: "c" gives 3 and not the 2 of "C".
    EXPECT_EQ(ct.ColIndexOf("c"), 3);
    EXPECT_EQ(ct.ColIndexOf("Z"), -1);
    EXPECT_EQ(ct.ColumnField(0, 1).FieldName, "Val.B");
}

TEST_P(CrossTabTest, ColumnLimitCountsRowLabelsValueFieldsAndTheMergedLabels)
{
    struct Case {
        int dataValues;
        QStringList required;  // all of them also in the data
        bool refused;
    };
    // Three row labels and 252 columns of one value field make 255, the most allowed; 253 columns
    // make 256 and are refused. The third case requires labels that the data also has: counting
    // those twice would give 3 + 252 + 3 = 258 and a wrong refusal.
    const std::vector<Case> cases = {{253, {}, true}, {252, {}, false}, {252, {"V000", "V001", "V100"}, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dataValues);
        std::vector<QVariantList> rows;
        // The row labels are the same throughout, so everything falls into one record. The number
        // is padded to three digits, V000, V001 and so on, to match the spelling of the required
        // labels.
        for (int i = 0; i < k.dataValues; ++i) rows.push_back({"G", "A", 1.0, QString("V%1").arg(i, 3, 10, QChar('0')), 1.0});
        Priv().DropTable("Src");
        Source("Src", "R1 A4, R2 A4, R3 N, C A10, Q N", rows);
        TCrossTab ct;
        Define(ct, "Src", "R1;R2;R3", "C", "Q");
        ct.RequiredColLabels = k.required;
        const QString error = OpenError(ct);
        if (k.refused) {
            EXPECT_EQ(error, "Resulting crosstab has more than 255 columns!");
            EXPECT_FALSE(ct.Active());
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(ct.FieldCount(), 255);
            EXPECT_EQ(ct.RecordCount(), 1);
        }
    }
}

TEST_P(CrossTabTest, FieldErrors)
{
    // No rows are needed, since the refusals depend on the names and types of the fields.
    Source("Src", "Cod A10, Den A30, Nota M20, Activ L, Nr +, Q N, Data D, Cant I", {});
    struct Case {
        QString rows, col, values;
        TCrossTabOperations op;
        QString error;
    };
    // Three kinds of refusal: a name the source lacks, a type unfit for its role as label or
    // value, and an operation unfit for the value field. A date, for example, refuses a sum but
    // accepts a minimum. The accepted cases also show that one field may serve twice, as Cod does
    // for row and value and Cant for column and value.
    const std::vector<Case> cases = {
        {"Cod", "Lipsa", "Q", ctSum, "Absent field in crosstab definition: <Lipsa>"},
        {"Cod;Lipsa", "Den", "Q", ctSum, "Absent field in crosstab definition: <Lipsa>"},
        {"Cod", "Den", "Q;Lipsa", ctSum, "Absent field in crosstab definition: <Lipsa>"},
        {"Cod", "Nota", "Q", ctSum, "Inappropriate field in crosstab definition: <Nota>"},
        {"Cod", "Activ", "Q", ctSum, "Inappropriate field in crosstab definition: <Activ>"},
        {"Cod", "Nr", "Q", ctSum, "Inappropriate field in crosstab definition: <Nr>"},
        {"Activ", "Den", "Q", ctSum, "Inappropriate field in crosstab definition: <Activ>"},
        {"Cod", "Den", "Nota", ctMax, "Inappropriate field in crosstab definition: <Nota>"},
        {"Cod", "Den", "Den", ctCount, "Invalid operation on field <Den>"},
        {"Cod", "Den", "Data", ctSum, "Invalid operation on field <Data>"},
        {"Cod", "Den", "Cod", ctMax, ""},
        {"Cod", "Den", "Data", ctMin, ""},
        {"Cod", "Cant", "Q;Cant", ctAvg, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE((k.rows + " / " + k.col + " / " + k.values).toStdString());
        TCrossTab ct;
        Define(ct, "Src", k.rows, k.col, k.values, k.op);
        EXPECT_EQ(OpenError(ct), k.error);
    }
    TCrossTab ct;
    Define(ct, "Src", "Cod", "Q", "Cant");
    // The column field is numeric, so a required label has to read as a number, which this word
    // does not.
    ct.RequiredColLabels = {"unsprezece"};
    EXPECT_EQ(OpenError(ct), "Invalid column label in crosstab definition: <unsprezece>");
}

TEST_P(CrossTabTest, RequiredNumberLabelsGiveTheirFieldsWithoutData)
{
    Source("Lines", "Contor I, Coef_TVA N, Baza N, TVA N",
           {{1, 19.0, 100.0, 19.0}, {1, 0.0, 50.0, 0.0}, {1, 19.0, 10.0, 1.9}, {2, 0.0, 7.0, 0.0}});
    TCrossTab ct;
    Define(ct, "Lines.DB", "Contor", "Coef_TVA", "Baza;TVA");  // a source spelled with "."
    ct.FieldSeparator = '_';
    // Given as texts but matched to numbers: "19" and the 19.0 of the data are one column. 11
    // occurs in no row and still gets its two fields.
    ct.RequiredColLabels = {"0", "11", "19"};
    ct.Open();
    // All columns of the first value field come before those of the second.
    EXPECT_EQ(Names(ct), QStringList({"Contor", "Baza_0", "Baza_11", "Baza_19", "TVA_0", "TVA_11", "TVA_19"}));
    ASSERT_EQ(ct.RecordCount(), 2);
    ct.First();
    // Two rows meet in this cell, 100 + 10 = 110, and likewise 19 + 1.9 = 20.9 in the next one.
    EXPECT_DOUBLE_EQ(ct.FieldByName("Baza_19").AsFloat(), 110.0);
    EXPECT_DOUBLE_EQ(ct.FieldByName("TVA_19").AsFloat(), 20.9);
    EXPECT_DOUBLE_EQ(ct.FieldByName("Baza_0").AsFloat(), 50.0);
    // A cell that no source row falls into is null, not 0.
    EXPECT_TRUE(ct.FieldByName("Baza_11").IsNull());
    EXPECT_TRUE(ct.FieldByName("TVA_11").IsNull());
    ct.Next();
    EXPECT_DOUBLE_EQ(ct.FieldByName("Baza_0").AsFloat(), 7.0);
    EXPECT_TRUE(ct.FieldByName("Baza_19").IsNull());
    // The lookup also takes the number itself. Below, (1, 2) means the second value field, TVA,
    // and the third column, 19.
    EXPECT_EQ(ct.ColIndexOf(11.0), 1);
    EXPECT_EQ(ct.ValueFieldName(1, 2), "TVA_19");
}

TEST_P(CrossTabTest, BlankValuesHaveTheirOwnColumnAndBlankRowLabelsMeet)
{
    // Coef_TVA blank beside a real 0; Client blank as NULL and as ''.
    Source("Lines", "Client A10, Coef_TVA N, Baza N",
           {{QVariant(), QVariant(), 5.0}, {"", 0.0, 7.0}, {QVariant(), 0.0, 1.0}, {"C1", 19.0, 2.0}});
    TCrossTab ct;
    Define(ct, "Lines", "Client", "Coef_TVA", "Baza");
    ct.FieldSeparator = '_';
    ct.Open();
    // The blank rate comes before 0, and its name ends at the separator.
    EXPECT_EQ(Names(ct), QStringList({"Client", "Baza_", "Baza_0", "Baza_19"}));
    EXPECT_EQ(ct.ColIndexOf(QVariant()), 0);
    EXPECT_EQ(ct.ColIndexOf(0.0), 1);
    // The two NULL clients and the empty one make a single record; C1 is the other.
    ASSERT_EQ(ct.RecordCount(), 2);
    ct.First();
    EXPECT_EQ(ct.FieldByName("Client").AsString(), "");
    EXPECT_DOUBLE_EQ(ct.FieldByName("Baza_").AsFloat(), 5.0);
    // 7 from the row with an empty client and 1 from the row with a NULL client.
    EXPECT_DOUBLE_EQ(ct.FieldByName("Baza_0").AsFloat(), 8.0);
    // The blank row key is '' in the key, so it joins with another blank key part.
    EXPECT_EQ(Db().ScalarRaw("SELECT COUNT(*) FROM " + ct.TableRef() + " WHERE \"Client\" = ''").toInt(), 1);

    // A blank text column value: its own column, first, named with nothing after the separator.
    Source("Stk", "Gest A4, Art A10, Q N", {{QVariant(), "A1", 1.0}, {"", "A1", 2.0}, {"01", "A1", 4.0}});
    TCrossTab ws;
    Define(ws, "Stk", "Art", "Gest", "Q");
    ws.Open();
    EXPECT_EQ(Names(ws), QStringList({"Art", "Q.", "Q.01"}));
    EXPECT_EQ(ws.GetColLabel(0), "");
    // For a text column the empty string finds the blank column, as the null QVariant did for the
    // numeric one above.
    EXPECT_EQ(ws.ColIndexOf(""), 0);
    // The NULL and the empty Gest share this column: 1 + 2 = 3.
    EXPECT_DOUBLE_EQ(ws.FieldByName("Q.").AsFloat(), 3.0);
    EXPECT_DOUBLE_EQ(ws.FieldByName("Q.01").AsFloat(), 4.0);
}

TEST_P(CrossTabTest, OperationsAndResultTypes)
{
    Source("Src", "Art A10, Luna S, Cant S, Pret N, Lot A10",
           {{"A", 1, 30000, 1.5, "L1"}, {"A", 1, 30000, 2.5, "L2"}, {"A", 1, 1, 2.5, "L1"}, {"A", 2, 2, QVariant(), "L1"}});
    struct Case {
        TCrossTabOperations op;
        QString value;
        TFieldType type;
        QVariant month1;
    };
    // 30000 + 30000 + 1 is past 32767, the largest 16-bit value, so the sum cannot keep the type
    // of Cant. Sums, averages and counts come out as floats here, while a maximum or minimum keeps
    // the type of its source field. The prices 1.5, 2.5 and 2.5 count as three, or as two when
    // only distinct ones count.
    const std::vector<Case> cases = {
        {ctSum, "Cant", ftFloat, 60001.0},  // no 16-bit overflow
        {ctAvg, "Cant", ftFloat, 60001.0 / 3},  // not truncated
        {ctCount, "Pret", ftFloat, 3.0},
        {ctCountDistinct, "Pret", ftFloat, 2.0},
        {ctMax, "Cant", ftSmallint, 30000},
        {ctMin, "Pret", ftFloat, 1.5},
        {ctMax, "Lot", ftString, "L2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.op);
        TCrossTab ct;
        Define(ct, "Src", "Art", "Luna", k.value, k.op);
        ct.Open();
        ASSERT_EQ(ct.ColCount(), 2);
        EXPECT_EQ(ct.GetColLabel(0), "1");
        TField& f = ct.ColumnField(0, 0);
        EXPECT_EQ(f.DataType, k.type);
        // Texts have to match exactly; numbers get a tolerance, as the average 60001 / 3 has no
        // exact binary form.
        if (k.type == ftString) EXPECT_EQ(f.AsString(), k.month1.toString());
        else EXPECT_NEAR(f.AsFloat(), k.month1.toDouble(), 1e-9);
    }
    // The second column is month 2, whose only row has a null price.
    TCrossTab ct;
    Define(ct, "Src", "Art", "Luna", "Pret", ctCount);
    ct.Open();
    EXPECT_DOUBLE_EQ(ct.ColumnField(0, 1).AsFloat(), 0.0);  // a counted blank is 0, the cell has rows
}

TEST_P(CrossTabTest, TextsThatDifferOnlyInCaseAreApartAsRowsAndAsColumns)
{
    // Codes "ab" and "AB" (and ș beside ş): as row labels and as column values, one rule.
    const QString s1 = QString::fromUtf8("ș1"), s2 = QString::fromUtf8("ş1");
    Source("Src", "R A4, C A4, Val N",
           {{"ab", "ab", 1.0}, {"ab", "AB", 2.0}, {"AB", "ab", 4.0}, {"AB", "AB", 8.0}, {"ab", s1, 16.0}, {"ab", s2, 32.0},
            {"ab", "ab", 64.0}});
    struct Case {
        TCrossTabOperations op;
        double abab, abAB, ABab, ABAB;
    };
    // The values are powers of two, so a sum tells which rows went into it. The cell ab/ab has 1
    // and 64: sum 65, count 2, maximum 64. Grouping without regard to case would add 2, 4 and 8
    // and give 79.
    const std::vector<Case> cases = {{ctSum, 65, 2, 4, 8}, {ctCount, 2, 1, 1, 1}, {ctMax, 64, 2, 4, 8}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.op);
        TCrossTab ct;
        Define(ct, "Src", "R", "C", "Val", k.op);
        ct.Open();
        ASSERT_EQ(ct.ColCount(), 4);
        // The test does not fix the order of these columns, so the cells below are reached through
        // the index found by label.
        const int ab = ct.ColIndexOf("ab"), AB = ct.ColIndexOf("AB");
        ASSERT_GE(ab, 0);
        ASSERT_GE(AB, 0);
        EXPECT_NE(ab, AB);
        EXPECT_NE(ct.ColIndexOf(s1), ct.ColIndexOf(s2));
        // A spelling that is not in the data finds nothing, although it differs from two labels
        // only in case.
        EXPECT_EQ(ct.ColIndexOf("Ab"), -1);
        EXPECT_EQ(ct.GetColLabel(ab), "ab");
        EXPECT_EQ(ct.GetColLabel(AB), "AB");
        // Distinct field names for the engines, each read back by the name given for it.
        QStringList names = Names(ct);
        // One row label and four columns; the count must stay at five once equal names are
        // removed.
        EXPECT_EQ(names.size(), 5);
        names.removeDuplicates();
        EXPECT_EQ(names.size(), 5);
        ASSERT_EQ(ct.RecordCount(), 2);
        std::map<QString, std::pair<double, double>> rows;  // row label -> (column ab, column AB)
        // Collecting the records by label makes the check independent of whether ab or AB comes
        // first.
        for (ct.First(); !ct.Eof(); ct.Next())
            rows[ct.FieldByName("R").AsString()] = {ct.FieldByName(ct.ValueFieldName(0, ab)).AsFloat(),
                                                    ct.FieldByName(ct.ValueFieldName(0, AB)).AsFloat()};
        EXPECT_EQ(rows["ab"], std::make_pair(k.abab, k.abAB));
        EXPECT_EQ(rows["AB"], std::make_pair(k.ABab, k.ABAB));
    }
}

TEST_P(CrossTabTest, QuerySourceWithBoundValues)
{
    // The rows of a query with a bound value; two spellings that differ in case among them.
    Source("Src", "Doc A10, Cat A5, Val N", {{"D1", "a", 1.0}, {"D1", "A", 2.0}, {"D1", "b", 10.0}, {"D2", "a", 100.0}});
    TCrossTab ct;
    // The table name stays empty because the records come from SourceQuery. Its mark takes the
    // value in SourceParams, and SourceFields declares the names and types of its columns.
    Define(ct, QString(), "Doc", "Cat", "Val");
    ct.SourceQuery = "SELECT \"Doc\", \"Cat\", \"Val\" FROM " + Priv().TableRef("Src") + " WHERE \"Val\" < ?";
    // The limit of 50 keeps out the row with 100, the only one of D2, so a single record is left.
    ct.SourceParams = {50.0};
    ct.SourceFields = ParseFieldDefs("Doc A10, Cat A5, Val N");
    ct.Open();
    // A comes before a, so A keeps the plain name and a gets the suffix.
    EXPECT_EQ(Names(ct), QStringList({"Doc", "Val.A", "Val.a~2", "Val.b"}));
    ASSERT_EQ(ct.RecordCount(), 1);
    ct.First();
    EXPECT_EQ(ct.FieldByName("Doc").AsString(), "D1");
    EXPECT_DOUBLE_EQ(ct.FieldByName("Val.A").AsFloat(), 2.0);
    EXPECT_DOUBLE_EQ(ct.FieldByName("Val.a~2").AsFloat(), 1.0);
    EXPECT_DOUBLE_EQ(ct.FieldByName("Val.b").AsFloat(), 10.0);

    // A query source refuses an absent field with the same text as a table source.
    TCrossTab bad;
    Define(bad, QString(), "Doc", "Lipsa", "Val");
    bad.SourceQuery = ct.SourceQuery;
    bad.SourceParams = ct.SourceParams;
    bad.SourceFields = ct.SourceFields;
    EXPECT_EQ(OpenError(bad), "Absent field in crosstab definition: <Lipsa>");
}

TEST_P(CrossTabTest, ManyRowsAllWritten)
{
    // 700 output rows of three fields: the rows go in several to a statement, the last
    // statement with the rest.
    std::vector<QVariantList> rows;
    // Each label has a row for A holding i and one for B holding 1. Padding to four digits makes
    // the text order follow the numbers, so R0699 is the last record.
    for (int i = 0; i < 700; ++i) {
        rows.push_back({QString("R%1").arg(i, 4, 10, QChar('0')), "A", double(i)});
        rows.push_back({QString("R%1").arg(i, 4, 10, QChar('0')), "B", 1.0});
    }
    Source("Src", "R A8, C A4, V N", rows);
    TCrossTab ct;
    Define(ct, "Src", "R", "C", "V");
    ct.Open();
    EXPECT_EQ(ct.RecordCount(), 700);
    // 0 + 1 + ... + 699 = 244650. R0000 adds nothing to this sum, so its loss would show only in
    // the record count and in the sum of V.B.
    EXPECT_DOUBLE_EQ(Db().ScalarRaw("SELECT SUM(\"V.A\") FROM " + ct.TableRef()).toDouble(), 699.0 * 700 / 2);
    EXPECT_DOUBLE_EQ(Db().ScalarRaw("SELECT SUM(\"V.B\") FROM " + ct.TableRef()).toDouble(), 700.0);
    ct.Last();
    EXPECT_EQ(ct.FieldByName("R").AsString(), "R0699");
    EXPECT_DOUBLE_EQ(ct.FieldByName("V.A").AsFloat(), 699.0);
}

TEST_P(CrossTabTest, DateColumnsAndTheTableBelongsToTheOpening)
{
    // These settings are shared by the whole program, so they are copied here and put back at the
    // end.
    const TFormatSettings saved = FormatSettings();
    FormatSettings().ShortDateFormat = "dd.mm.yyyy";
    FormatSettings().DateSeparator = '.';
    Source("Src", "Art A10, Data D, Q N", {{"A", QDate(2026, 3, 2), 1.0}, {"A", QDate(2026, 1, 15), 2.0}});
    TCrossTab a, b;
    Define(a, "Src", "Art", "Data", "Q");
    Define(b, "Src", "Art", "Data", "Q");
    // A required date is written in the short date format set above, here the first of February.
    b.RequiredColLabels = {"01.02.2026"};
    a.Open();
    b.Open();
    // Ordered by date and not by text: as texts, 02.03.2026 would come before 15.01.2026.
    EXPECT_EQ(Names(a), QStringList({"Art", "Q.15.01.2026", "Q.02.03.2026"}));
    EXPECT_EQ(Names(b), QStringList({"Art", "Q.15.01.2026", "Q.01.02.2026", "Q.02.03.2026"}));
    // Both are open at once with nearly the same definition, so each needs a table of its own.
    EXPECT_NE(a.TableRef(), b.TableRef());
    EXPECT_EQ(a.ColIndexOf(QDate(2026, 3, 2)), 1);
    // The name is taken while a is open, to check after Close that the table is gone. b must still
    // read its own data then.
    const QString ref = a.ResolvedTableName();
    EXPECT_TRUE(Priv().TableExists(ref));
    a.Close();
    EXPECT_FALSE(Priv().TableExists(ref));
    EXPECT_DOUBLE_EQ(b.FieldByName("Q.15.01.2026").AsFloat(), 2.0);
    FormatSettings() = saved;
}

}  // namespace

// GoogleTest runs TEST_P bodies only for the parameters that an instantiation supplies.
INSTANTIATE_DB_TEST(CrossTabTest);
