// The article catalog's rules on both engines: validation, defaults, the group change
// and its usage checks, refusals of key changes and deletions, the group price change and
// the search by name and barcode.
#include "catalogs/article_catalog.h"
#include "catalogs/catalog_references.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

namespace {

// Exercises TArticleCatalog on a database that is seeded afresh before each database test, then
// checks both the outcome a call returns and the rows it leaves behind. The seed is two active
// groups, an inactive one, a currency and three articles; G2 starts without articles, and several
// tests rely on that. Catalog objects are built from Db() and the fixture's settings, so a test
// changes a setting first and builds the object afterwards. InsertReference plants a referring row
// for the usage checks to find. The last test needs no database and drives TArticleSelection
// through a small cursor lambda.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
}  // namespace

// A row of a referring table holding the key; the other fields of its primary key blank.
void InsertReference(TDatabase& db, const TCatalogReference& ref, const QVariantList& key)
{
    // The resolved name serves both the reading of the definitions and the INSERT, so both address
    // the same table.
    const QString table = db.ResolveTableName(ref.Table);
    TFieldDefs fields;
    TIndexDefs indexes;
    db.GetTableDefs(table, fields, indexes);
    QStringList names;
    QVariantList values;
    // Key parts are paired with the reference's fields by position, so the caller passes them in
    // that order: {"G1", "A'2"} puts G1 in the first field and A'2 in the second.
    for (int i = 0; i < ref.Fields.size(); ++i) {
        names << QuoteIdent(ref.Fields[i]);
        values << key.value(i);
    }
    for (const TIndexDef& ix : indexes) {
        // The index without a name is taken as the primary key; named indexes add no column here.
        if (!ix.Name.isEmpty())
            continue;
        for (const QString& f : ix.FieldList()) {
            // A field already filled from the key is skipped whatever its letter case, since an
            // INSERT may not name the same column twice.
            if (ref.Fields.contains(f, Qt::CaseInsensitive))
                continue;
            for (const TFieldDef& fd : fields)
                if (fd.Name.compare(f, Qt::CaseInsensitive) == 0) {
                    names << QuoteIdent(fd.Name);
                    // Names and values grow together, one of each per column, which keeps every
                    // value under its own column. Numeric key parts get 1, other types an empty
                    // text.
                    values << (IsNumericType(fd.DataType) ? QVariant(1) : QVariant(QString("")));
                }
        }
    }
    // One placeholder per collected name, so the statement fits any referring table however many
    // key columns it has.
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << "?";
    db.Exec("INSERT INTO " + QuoteIdent(table) + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", values);
}

namespace {

class ArticleCatalogTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only. Without this
        // check the inserts below would run although the base setup did not complete.
        if (IsSkipped() || HasFatalFailure())
            return;
        Db().Exec("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\", \"Target\") VALUES (?, ?, ?)", {"G1", "Grupa 1", true});
        Db().Exec("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\", \"Target\") VALUES (?, ?, ?)", {"G2", "Grupa 2", true});
        Db().Exec("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\", \"Target\") VALUES (?, ?, ?)", {"OFF", "Inactiva", false});
        Db().Exec("INSERT INTO \"Valuta\" (\"Moneda\", \"Denumire\") VALUES (?, ?)", {"EUR", "Euro"});
        addArticle("G1", "A1", "Șurub mic", 10);
        // The apostrophe in this code shows whether a catalog statement handles quotes in a key;
        // the usage and group change tests work on this article.
        addArticle("G1", "A'2", "Piuliță", 20);
        addArticle("OFF", "X1", "Vechi", 5);
    }
    void addArticle(const QString& group, const QString& code, const QString& name, double price)
    {
        Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Pret_vinzare\") VALUES (?, ?, ?, ?)",
                  {group, code, name, price});
    }
    int count(const QString& sql, const QVariantList& params = {}) { return Scalar(sql, params).toInt(); }
    QString groupOf(const QString& code)
    {
        return Scalar("SELECT \"Grupa\" FROM \"Catalog\" WHERE \"Cod\" = ?", {code}).toString();
    }
    // An article that passes CheckArticle unchanged, as the first validation case confirms. Tests
    // spoil one field of it, so a refusal can come from that field alone.
    TArticle valid() const
    {
        TArticle a = TArticleCatalog(Db(), settings).NewArticle("G1");
        a.Cod = "N1";
        a.Denumire = "Nou";
        return a;
    }

    TSettings settings;
};

TEST_P(ArticleCatalogTest, NewArticleTakesTheDefaultAccountsAndVatRate)
{
    settings.DefaultAccountGoods = "371.01";
    settings.DefaultVatRate = 9;
    const TArticle a = TArticleCatalog(Db(), settings).NewArticle("G2");
    EXPECT_EQ(a.Grupa, "G2");
    EXPECT_EQ(a.Cont_marfa, "371.01");
    EXPECT_EQ(a.Cont_cheltuieli, settings.DefaultAccountExpense);
    EXPECT_EQ(a.Cont_TVA_Intrari, settings.DefaultAccountVatIn);
    EXPECT_EQ(a.Cont_TVA_Iesiri, settings.DefaultAccountVatOut);
    EXPECT_EQ(a.Cont_venituri, settings.DefaultAccountIncome);
    EXPECT_EQ(a.Cont_adaos, settings.DefaultAccountMarkup);
    EXPECT_EQ(a.Cont_accize, settings.DefaultAccountExcise);
    // An absent rate reads as -1 and fails the comparison, so the check covers both that the rate
    // is set and that it is 9.
    EXPECT_EQ(a.Coef_TVA.value_or(-1), 9);
    EXPECT_TRUE(a.Moneda.isEmpty());
    // Fields without a default stay unset, which is different from holding 0: a new article has no
    // price yet, not a price of zero.
    EXPECT_FALSE(a.Pret_vinzare.has_value());
    EXPECT_FALSE(a.Coef_accize.has_value());
    EXPECT_FALSE(a.Stock_minim.has_value());
}

TEST_P(ArticleCatalogTest, ValidationMessages)
{
    // An empty message means the article must be accepted. The field is compared only on a
    // refusal, because only then is there a Refusal to read.
    struct Case {
        std::function<void(TArticle&)> change;
        QString message;
        QString field;
    };
    const QString account = QString::fromUtf8(CatalogMsg::BadAccount);
    const std::vector<Case> cases = {
        {[](TArticle&) {}, {}, {}},
        {[](TArticle& a) { a.Cod = "   "; }, QString::fromUtf8(CatalogMsg::CodeAndName), "Cod"},
        {[](TArticle& a) { a.Denumire.clear(); }, QString::fromUtf8(CatalogMsg::CodeAndName), "Denumire"},
        {[](TArticle& a) { a.Cont_marfa = "371.1.2.3"; }, account, "Cont_marfa"},
        {[](TArticle& a) { a.Cont_venituri = "70712345678901"; }, account, "Cont_venituri"},
        {[](TArticle& a) { a.Cont_TVA_Iesiri = "4427.01"; }, {}, {}},
        {[](TArticle& a) { a.Moneda = "XYZ"; }, QString::fromUtf8("<XYZ> nu exista în catalogul de valute!"), "Moneda"},
        {[](TArticle& a) { a.Moneda = "EUR"; }, {}, {}},
        {[](TArticle& a) { a.Pret_vinzare = -1; }, QString::fromUtf8(CatalogMsg::NegativePrice), "Pret_vinzare"},
        {[](TArticle& a) { a.Pret_vinzare = 0; }, {}, {}},
        {[](TArticle& a) { a.Cod = "Cod cu \"ghilimele\" și ' apostrof"; }, {}, {}},
        {[](TArticle& a) { a.Cod = QString(30, QChar(0x0219)); }, {}, {}},
    };
    TArticleCatalog cat(Db(), settings);
    for (size_t i = 0; i < cases.size(); ++i) {
        // A fresh article each round keeps one case's change from reaching the next.
        TArticle a = valid();
        cases[i].change(a);
        const TOutcome o = cat.CheckArticle(a);
        EXPECT_EQ(o.Message(), cases[i].message) << "case " << i;
        if (!o)
            EXPECT_EQ(o.Refusal->Field, cases[i].field) << "case " << i;
    }
    // In mark-up mode the price holds a percentage; no sign rule applies to it.
    settings.SalePriceFromMarkup = true;
    TArticle a = valid();
    a.Pret_vinzare = -5;
    EXPECT_TRUE(TArticleCatalog(Db(), settings).CheckArticle(a).Ok());
}

// Every table that refers to an article blocks its group change, and its key change and deletion.
TEST_P(ArticleCatalogTest, GroupChangeRefusedForAnArticleUsedInAnyReferringTable)
{
    TArticleCatalog cat(Db(), settings);
    for (const TCatalogReference& ref : CatalogReferences(TCatalogKind::Article)) {
        SCOPED_TRACE(ref.Table.toStdString());
        InsertReference(Db(), ref, {"G1", "A'2"});
        const TOutcome o = cat.CheckGroupChange({"G1", "A'2"});
        ASSERT_FALSE(o.Ok());
        // The group change has its own wording for receipts and issues and the general one for
        // other tables. Deletion and key change, checked below, give the general message even for
        // those two.
        if (ref.Table == "Item_in")
            EXPECT_EQ(o.Message(), QString::fromUtf8(CatalogMsg::UsedInReceipts));
        else if (ref.Table == "Item_out")
            EXPECT_EQ(o.Message(), QString::fromUtf8(CatalogMsg::UsedInIssues));
        else
            EXPECT_EQ(o.Message(), CodeInUseMessage("G1.A'2"));
        EXPECT_FALSE(cat.ChangeGroup({"G1", "A'2"}, "G2").Ok());
        EXPECT_EQ(groupOf("A'2"), "G1");
        EXPECT_EQ(cat.CheckArticleDelete({"G1", "A'2"}).Message(), CodeInUseMessage("G1.A'2"));
        EXPECT_EQ(cat.CheckArticleKeyChange({"G1", "A'2"}, {"G1", "A3"}).Message(), CodeInUseMessage("G1.A'2"));
        // An unchanged key passes although the referring row is still there, so a used article can
        // still be saved with its other fields changed.
        EXPECT_TRUE(cat.CheckArticleKeyChange({"G1", "A'2"}, {"G1", "A'2"}).Ok());
        // The table is emptied before the next round, so that each refusal is caused by the table
        // named in the trace and not by a row left from an earlier one.
        Db().Exec("DELETE FROM " + QuoteIdent(Db().ResolveTableName(ref.Table)));
        // The same article code in another group is a different article.
        EXPECT_TRUE(cat.CheckArticleDelete({"G1", "A1"}).Ok());
    }
}

TEST_P(ArticleCatalogTest, GroupChangeOfAnUnusedArticleWithAQuoteInItsCode)
{
    TArticleCatalog cat(Db(), settings);
    ASSERT_TRUE(cat.CheckGroupChange({"G1", "A'2"}).Ok());
    const TOutcome o = cat.ChangeGroup({"G1", "A'2"}, "G2");
    EXPECT_TRUE(o.Ok()) << o.Message().toStdString();
    EXPECT_EQ(groupOf("A'2"), "G2");
    // Only A1 is left in G1; X1 belongs to the inactive group.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\" WHERE \"Grupa\" = 'G1'"), 1);
}

TEST_P(ArticleCatalogTest, GroupChangeRefusals)
{
    TArticleCatalog cat(Db(), settings);
    EXPECT_EQ(cat.ChangeGroup({"G1", "A1"}, "NOPE").Message(), QString::fromUtf8(CatalogMsg::WrongCode));
    // The quote and the SQL words must be compared as plain text, which makes this just another
    // group that does not exist.
    EXPECT_EQ(cat.ChangeGroup({"G1", "A1"}, "\" OR 1=1 --").Message(), QString::fromUtf8(CatalogMsg::WrongCode));
    // From here G2 holds an A1 of its own, so moving the other A1 there would give two articles
    // the same key.
    addArticle("G2", "A1", "Altul", 1);
    EXPECT_EQ(cat.ChangeGroup({"G1", "A1"}, "G2").Message(), CatalogMsg::CodeExistsInGroup("A1", "G2"));
    EXPECT_EQ(groupOf("A1") , "G1");
    // Both rows survive: the refused move neither replaced nor merged the article already in G2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\" WHERE \"Cod\" = 'A1'"), 2);
}

TEST_P(ArticleCatalogTest, GroupKeyChangeAndDeletionRefusedWhileReferred)
{
    TArticleCatalog cat(Db(), settings);
    // A group with articles counts as referred to.
    EXPECT_EQ(cat.CheckGroupDelete("G1").Message(), CodeInUseMessage("G1"));
    EXPECT_EQ(cat.CheckGroupKeyChange("G1", "G9").Message(), CodeInUseMessage("G1"));
    // G2 has no articles, so it is free until the discount line below refers to it. That line is
    // removed again before the stock row is added, so each refusal has a single cause.
    EXPECT_TRUE(cat.CheckGroupDelete("G2").Ok());
    Db().ExecRaw("INSERT INTO \"item_grila\" (\"Grila\", \"Cod_grupa\", \"Discount\") VALUES (1, 'G2', 5)");
    EXPECT_FALSE(cat.CheckGroupDelete("G2").Ok());
    Db().ExecRaw("DELETE FROM \"item_grila\"");
    Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Cantitate\") VALUES ('M1', 'G2', 'Z', 1)");
    EXPECT_FALSE(cat.CheckGroupKeyChange("G2", "G3").Ok());
    // Keeping the same code is no key change and passes even while the stock row refers to the
    // group.
    EXPECT_TRUE(cat.CheckGroupKeyChange("G2", "G2").Ok());
}

TEST_P(ArticleCatalogTest, PriceChangeSetsEveryPriceOfAnActiveGroup)
{
    TArticleCatalog cat(Db(), settings);
    EXPECT_EQ(cat.SetGroupPrice("OFF", 3).Message(), QString::fromUtf8(CatalogMsg::InactiveGroupPrice));
    EXPECT_EQ(cat.SetGroupPrice("G2", 3).Message(), QString::fromUtf8(CatalogMsg::InactiveGroupPrice));  // no articles
    EXPECT_EQ(cat.SetGroupPrice("G1", -0.01).Message(), QString::fromUtf8(CatalogMsg::NegativePrice));
    // The seeded prices 10 and 20 are both still positive, so the refused calls wrote nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\" WHERE \"Grupa\" = 'G1' AND \"Pret_vinzare\" > 0"), 2);
    EXPECT_TRUE(cat.SetGroupPrice("G1", 0).Ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\" WHERE \"Grupa\" = 'G1' AND \"Pret_vinzare\" = 0"), 2);
    EXPECT_TRUE(cat.SetGroupPrice("G1", 12.5).Ok());
    // This count has no group filter: a result of 2 means the new price reached both G1 articles
    // and no article elsewhere.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Catalog\" WHERE \"Pret_vinzare\" = 12.5"), 2);
    EXPECT_EQ(Scalar("SELECT \"Pret_vinzare\" FROM \"Catalog\" WHERE \"Cod\" = 'X1'").toDouble(), 5);
    EXPECT_TRUE(CatalogMsg::ConfirmGroupPrice("Grupa 1", 12.5).contains("Grupa 1"));
    EXPECT_TRUE(CatalogMsg::ConfirmGroupPrice("Grupa 1", 12.5).contains("12.50"));
}

TEST_P(ArticleCatalogTest, SearchByNameIgnoresCaseAndKeepsDiacritics)
{
    addArticle("G2", "B1", "ȘURUB MARE", 1);
    addArticle("G2", "B2", "şurub cu sedilă", 1);  // cedilla form
    addArticle("G2", "B3", "100% bumbac_x", 1);
    TArticleCatalog cat(Db(), settings);
    // Codes are collected in the order the search returns them, so the comparisons below check the
    // order as well as the matches.
    auto codes = [&](const QString& text) {
        QStringList out;
        for (const TArticle& a : cat.SearchByName(text))
            out << a.Cod;
        return out;
    };
    // The seeded "Șurub mic" matches along with the capital form and the cedilla form, so both
    // case and the two encodings of ș are levelled before comparing.
    EXPECT_EQ(codes(QString::fromUtf8("șurub")), (QStringList{"A1", "B1", "B2"}));
    EXPECT_EQ(codes(QString::fromUtf8("ȘURUB m")), (QStringList{"A1", "B1"}));
    EXPECT_EQ(codes(QString::fromUtf8("PIULIȚĂ")), (QStringList{"A'2"}));
    EXPECT_EQ(codes("surub"), QStringList{});  // s and ș are different letters
    EXPECT_EQ(codes("0%"), QStringList{"B3"});   // wildcards typed are plain characters
    // As a wildcard the underscore would match the "bum" in "bumbac"; taken literally, no name
    // contains it. The next search finds the real underscore in "bumbac_x", ignoring case.
    EXPECT_EQ(codes("b_m"), QStringList{});
    EXPECT_EQ(codes("AC_X"), QStringList{"B3"});
}

TEST_P(ArticleCatalogTest, BarcodeAndRead)
{
    Db().Exec("UPDATE \"Catalog\" SET \"Cod_bare\" = '5940000000017', \"Moneda\" = 'EUR' WHERE \"Cod\" = 'A1'");
    TArticleCatalog cat(Db(), settings);
    const std::vector<TArticle> found = cat.FindByBarcode("5940000000017");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Key(), (TArticleKey{"G1", "A1"}));
    // An empty barcode finds nothing, although the other articles were added without one.
    EXPECT_TRUE(cat.FindByBarcode("").empty());
    const std::optional<TArticle> a = ReadArticle(Db(), {"G1", "A1"});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Denumire, QString::fromUtf8("Șurub mic"));
    EXPECT_EQ(a->Moneda, "EUR");
    EXPECT_EQ(a->Pret_vinzare.value_or(0), 10);
    // The whole key is needed to read an article: code A1 exists, but only in G1.
    EXPECT_FALSE(ReadArticle(Db(), {"G2", "A1"}));
}

TEST(ArticleSelection, KeepsTheOrderOfSelectingAndSpaceExtendsDownward)
{
    // Rows of a group: a list the cursor walks over.
    const std::vector<TArticleKey> rows = {{"G", "1"}, {"G", "2"}, {"G", "3"}, {"G", "4"}};
    int cur = 1;
    // Moves the shared cursor and returns the new row. Past either end it returns nothing and
    // leaves the cursor where it was, which is how RangeStep learns that it has reached the edge.
    auto move = [&](int d) -> std::optional<TArticleKey> {
        const int to = cur + d;
        if (to < 0 || to >= int(rows.size()))
            return std::nullopt;
        cur = to;
        return rows[size_t(cur)];
    };
    TArticleSelection s;
    s.SetSelected({"H", "9"}, true);  // selected earlier in another group
    // The cursor starts at index 1, so this step selects G.2, moves down and selects G.3 too.
    s.RangeStep(rows[size_t(cur)], 1, move);
    EXPECT_EQ(s.InOrder(), (std::vector<TArticleKey>{{"H", "9"}, {"G", "2"}, {"G", "3"}}));
    s.RangeStep(rows[size_t(cur)], 1, move);
    s.RangeStep(rows[size_t(cur)], 1, move);  // at the end: nothing more
    // The selection is H.9, G.2, G.3 and G.4; the step at the end added no duplicate.
    EXPECT_EQ(s.Count(), 4);
    s.RangeStep(rows[size_t(cur)], -1, move);  // back towards the anchor drops the last one
    EXPECT_EQ(s.InOrder().back(), (TArticleKey{"G", "3"}));
    // With three keys still selected the result is the selection, and the current article passed
    // in is ignored.
    EXPECT_EQ(s.Result(TArticleKey{"G", "1"}).size(), 3u);
    s.Clear();
    s.SetSelected({"G", "4"}, true);
    // Fewer than two selected: the current article.
    EXPECT_EQ(s.Result(TArticleKey{"G", "1"}), (std::vector<TArticleKey>{{"G", "1"}}));
    EXPECT_TRUE(s.Result(std::nullopt).empty());
}

}  // namespace

INSTANTIATE_DB_TEST(ArticleCatalogTest);
