// The proforma editor's model on both engines: lines that never touch stock, the sale
// price required, totals without the paid question, no per-agent rights, own counter.
#include "documents/document_search.h"
#include "documents/issue_editor_model.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

namespace {

// Drives TIssueEditorModel under DocPolicy::Proforma() and checks the model's fields, the rows
// left in the database and the counters after the user's actions. SetUp seeds one warehouse,
// article, client and stock row, Model() builds a model over them, and TypeLine fills a line up to
// the point where PostLine can store it. The hooks replace the dialogs and write their texts to
// Asked and Notes, so a test can tell a question from a notice or from silence. The last test
// posts proformas through the model and then looks for them with TDocumentSearch.
class ProformaEditorModelTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function; without this
        // check the inserts below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        Settings.RoundToUnits = false;
        Settings.VatOnlyOnInvoices = true;  // does not apply: a proforma has no kind
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
        // The excise coefficient is 5 rather than 0, so that an excise of 0 on the line shows it
        // was left out.
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Pret_vinzare", "Moneda",
                     "Coef_TVA", "Coef_accize") VALUES ('GR', 'A1', 'Surub', 'buc', 12.5, 'LEI', 19, 5))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('C1', 'Client unu'))");
        Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                     "Cantitate") VALUES ('G1', 'GR', 'A1', 10, '', '', 100))");
        // A box with an OK button is answered mrOk and any other mrYes, so a test that says
        // nothing agrees to whatever is asked.
        H.Ask = [this](const QString& text, TMsgDlgType, TMsgDlgButtons buttons) {
            Asked << text;
            return (buttons & mbOK) ? int(mrOk) : int(mrYes);
        };
        H.Notify = [this](const QString& text, TMsgDlgType) { Notes << text; };
        H.Beep = [] {};
    }
    std::unique_ptr<TIssueEditorModel> Model(TLoggedUser user = {"AB", "Ana Bog", 0})
    {
        return std::make_unique<TIssueEditorModel>(Db(), Settings, user, Today, H, DocPolicy::Proforma());
    }
    // Leaves the line in edit; the caller posts it. A failed ASSERT here ends only this helper,
    // and the test itself runs on.
    void TypeLine(TIssueEditorModel& m, double qty)
    {
        ASSERT_TRUE(m.NewLine().Ok());
        ASSERT_TRUE(m.SetLineField("Cod_grupa", "GR").Ok());
        ASSERT_TRUE(m.SetLineField("Cod_articol", "A1").Ok());
        ASSERT_TRUE(m.SetLineField("Cantitate", qty).Ok());
    }
    // Turns the stock into one string of article/price/quantity rows in a fixed order, so two
    // snapshots compare with a plain EXPECT_EQ.
    QString StockRows()
    {
        QStringList rows;
        QSqlQuery q = Db().Exec(R"(SELECT "Cod_articol", "Pret_achizitie", "Cantitate" FROM "Stoc" ORDER BY 1, 2)");
        while (q.next()) rows << q.value(0).toString() + "/" + q.value(1).toString() + "/" + q.value(2).toString();
        return rows.join(";");
    }

    TSettings Settings;
    QDate Today{2026, 3, 10};
    TIssueEditorModel::Hooks H;
    QStringList Asked, Notes;
};

TEST_P(ProformaEditorModelTest, LinesNeverTouchStock)
{
    const QString stock = StockRows();
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    // The id is taken from the proformas' own counter as soon as the document is started, and the
    // issues' counter stays at 0.
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterProf" FROM "Counter")").toDouble(), m->Header().Contor);
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterOut" FROM "Counter")").toDouble(), 0);
    EXPECT_EQ(m->Header().DueDate, Today);
    EXPECT_EQ(m->Caption(), "Date pentru facturi proforma");
    TypeLine(*m, 4);
    EXPECT_EQ(m->EditedLine().SalePrice, 12.5);
    EXPECT_DOUBLE_EQ(m->EditedLine().Vat, 9.5);   // 4 x 12.5 x 19%, whatever the kind setting
    EXPECT_EQ(m->EditedLine().Excise, 0);         // no excise
    ASSERT_TRUE(m->PostLine().Ok());
    TypeLine(*m, -2);                             // any sign
    ASSERT_TRUE(m->PostLine().Ok());
    // Insert, negative quantity, change (4 to 7) and delete are the ways a line could move stock,
    // so all four run before the comparison.
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", 7.0).Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->DeleteLine(1).Ok());
    EXPECT_EQ(StockRows(), stock);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_prof")").toInt(), 1);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out")").toInt(), 0);
    ASSERT_TRUE(m->SetNumber(3).Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    // The remaining line of 7 goes with the document; giving it back to stock would make 107,
    // hence the second comparison.
    ASSERT_TRUE(m->DeleteDocument().Ok());
    EXPECT_EQ(StockRows(), stock);
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterProf" FROM "Counter")").toDouble(), 0);  // the newest id comes back
}

TEST_P(ProformaEditorModelTest, TheSalePriceIsRequiredNotThePurchasePrice)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
    ASSERT_TRUE(m->SetLineField("Cod_articol", "A1").Ok());
    ASSERT_TRUE(m->SetLineField("Pret_achizitie", 10.0).Ok());
    // Choosing the article has already filled in 12.5, so an empty QVariant is needed to clear it.
    ASSERT_TRUE(m->SetLineField("Pret_vinzare", QVariant()).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", 1.0).Ok());
    // The refused line stays in edit, which is why the next calls carry on with it without another
    // NewLine.
    EXPECT_EQ(m->PostLine().Message(), DocMsg::LineIncomplete);
    ASSERT_TRUE(m->SetLineField("Pret_achizitie", QVariant()).Ok());
    ASSERT_TRUE(m->SetLineField("Pret_vinzare", 11.0).Ok());
    EXPECT_TRUE(m->PostLine().Ok());
}

TEST_P(ProformaEditorModelTest, TotalsAskNothingAboutPayment)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, 2);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->Totals().Ok());
    // ASSERT, because Notes[0] is read next and must exist.
    ASSERT_EQ(Notes.size(), 1);
    EXPECT_FALSE(Notes[0].contains("achitat"));
    EXPECT_TRUE(Notes[0].endsWith("Document = 29.75"));  // 25 + 4.75
    EXPECT_TRUE(Asked.isEmpty());
}

TEST_P(ProformaEditorModelTest, AnyUserChangesAnyProforma)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, 2);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->SetNumber(1).Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    const double id = m->Header().Contor;

    // A second model with another user code and a third value of 2 instead of 0; it knows the
    // document only through its stored id.
    auto agent = Model({"XY", "Agent", 2});
    ASSERT_TRUE(agent->Load(id).Ok());
    EXPECT_TRUE(agent->SetExplanation("oferta").Ok());
    EXPECT_TRUE(agent->PostHeader().Ok());
    ASSERT_TRUE(agent->BeginLineEdit(0).Ok());
    ASSERT_TRUE(agent->SetLineField("Cantitate", 3.0).Ok());
    EXPECT_TRUE(agent->PostLine().Ok());
    EXPECT_TRUE(agent->DeleteDocument().Ok());
}

TEST_P(ProformaEditorModelTest, AnUntouchedNewProformaIsDroppedOnClose)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->CloseQuery().Ok());
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_prof")").toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterProf" FROM "Counter")").toDouble(), 0);
}

TEST_P(ProformaEditorModelTest, ASearchByNumberFindsProformasNotIssues)
{
    Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Numar", "Data_inregistrarii", "Data") VALUES (1, 77, ?, ?))",
              {Today, Today});
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, 1);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->SetNumber(77).Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, 1);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->SetNumber(78).Ok());
    ASSERT_TRUE(m->SetExplanation("Oferta Pret").Ok());
    ASSERT_TRUE(m->PostHeader().Ok());

    TDocumentSearch s(Db(), TDocSide::Proformas);
    // Wide enough that the period rules out no document.
    const QDate from(1800, 1, 1), to(2500, 1, 1);
    // The first argument is the id to search after: from -1 number 77 gives document 1, and from 1
    // there is no further match.
    EXPECT_EQ(s.NextByNumber(-1, 77, from, to), 1.0);
    EXPECT_EQ(s.NextByNumber(1, 77, from, to), std::nullopt);
    // Letter case is ignored, and an explanation matches on a part of its text: "pret" finds
    // "Oferta Pret".
    EXPECT_EQ(s.NextByArticle(1, "a1", from, to), 2.0);
    EXPECT_EQ(s.NextByExplanation(-1, "pret", from, to), 2.0);
    EXPECT_EQ(s.NextByPrice(-1, 10, from, to), std::nullopt);  // no purchase price typed
}

}  // namespace

INSTANTIATE_DB_TEST(ProformaEditorModelTest);
