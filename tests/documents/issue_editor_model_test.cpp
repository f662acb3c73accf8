// The issue editor's model on both engines: what the window's actions do.
#include "documents/client_lock.h"
#include "documents/issue_editor_model.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

namespace {

class IssueEditorModelTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        UseMinimalPasswordHashLimits();
        Settings.FiscalReceiptSeries = "CF";
        Settings.FiscalReceiptFirstNumber = 1;
        Settings.FiscalReceiptLastNumber = 1000;
        Settings.InvoiceSeries = "FA";
        Settings.InvoiceFirstNumber = 100;
        Settings.InvoiceLastNumber = 900;
        Settings.RoundToUnits = false;
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Coef_accize", "Cont_marfa",
                     "Cont_TVA_Iesiri") VALUES ('GR', 'A1', 'Surub', 19, 0, '371', '4427'))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Discount", "Lock") VALUES ('C1', 'Client unu', 5, ?))", {false});
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Lock") VALUES ('C2', 'Client blocat', ?))", {true});
        Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                     "Cantitate") VALUES ('G1', 'GR', 'A1', 10, '', '', 100))");
        H.Ask = [this](const QString& text, TMsgDlgType, TMsgDlgButtons buttons) {
            Asked << text;
            if (!Answers.empty()) {
                int a = Answers.front();
                Answers.erase(Answers.begin());
                return a;
            }
            return (buttons & mbOK) ? int(mrOk) : int(mrYes);
        };
        H.Notify = [this](const QString& text, TMsgDlgType) { Notes << text; };
        H.Beep = [this] { ++Beeps; };
    }
    void TearDown() override
    {
        UseDefaultPasswordHashLimits();
        SchemaDbTest::TearDown();
    }
    std::unique_ptr<TIssueEditorModel> Model(TLoggedUser user = {"AB", "Ana Bog", 0}, DocPolicy p = DocPolicy::Issue())
    {
        return std::make_unique<TIssueEditorModel>(Db(), Settings, user, Today, H, p);
    }
    double StockA1() { return Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_articol" = 'A1' AND "Pret_achizitie" = 10)").toDouble(); }
    // A line of article A1 at price 10 typed into the model.
    void TypeLine(TIssueEditorModel& m, double qty)
    {
        ASSERT_TRUE(m.NewLine().Ok());
        ASSERT_TRUE(m.SetLineField("Cod_grupa", "GR").Ok());
        ASSERT_TRUE(m.SetLineField("Cod_articol", "A1").Ok());
        ASSERT_TRUE(m.SetLineField("Pret_achizitie", 10.0).Ok());
        ASSERT_TRUE(m.SetLineField("Pret_vinzare", 20.0).Ok());
        ASSERT_TRUE(m.SetLineField("Cantitate", qty).Ok());
    }

    TSettings Settings;
    QDate Today{2026, 3, 10};
    TIssueEditorModel::Hooks H;
    QStringList Asked, Notes;
    std::vector<int> Answers;
    int Beeps = 0;
};

TEST_P(IssueEditorModelTest, TypingPostingEditingAndCancellingLines)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(m->Header().Tip, "CHI");
    EXPECT_EQ(m->Header().Number, 1.0);
    TypeLine(*m, 3);
    EXPECT_EQ(m->EditedLine().Warehouse, "G1");              // the first warehouse at start
    EXPECT_EQ(m->EditedLine().Accounts[0], "371");            // accounts from the catalog
    EXPECT_DOUBLE_EQ(m->EditedLine().Vat, 11.4);              // 3 x 20 x 19%
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_EQ(StockA1(), 97);
    ASSERT_EQ(m->Lines().size(), 1u);

    // Editing the quantity, then cancelling: nothing moves.
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    EXPECT_EQ(m->RememberedLine().Qty, 3);
    ASSERT_TRUE(m->SetLineField("Cantitate", 50.0).Ok());
    m->CancelLine();
    EXPECT_EQ(StockA1(), 97);
    EXPECT_EQ(m->Lines()[0].Qty, 3.0);

    // Editing and posting moves the difference.
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", 5.0).Ok());
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_EQ(StockA1(), 95);

    // A negative quantity: the message, and the post is refused with it.
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    ASSERT_TRUE(m->SetLineField("Cantitate", -2.0).Ok());
    EXPECT_TRUE(Notes.contains(DocMsg::NegativeToReturns));
    EXPECT_EQ(m->PostLine().Message(), DocMsg::NegativeToReturns);
    m->CancelLine();
    EXPECT_EQ(StockA1(), 95);

    ASSERT_TRUE(m->PostHeader().Ok());
    EXPECT_EQ(m->PaidAmount(), 119.0);  // a receipt is paid at once: 100 + 19
    ASSERT_TRUE(m->DeleteLine(0).Ok());
    EXPECT_EQ(StockA1(), 100);
}

// An article code missing from the catalog and a quantity of 0 are refused; nothing is
// written for them.
// Deleting a stored line asks first, and takes the line in edit when there is one: the
// row the grid shows may be another.
TEST_P(IssueEditorModelTest, DeletingALineAsksAndTakesTheLineInEdit)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, 1);
    ASSERT_TRUE(m->PostLine().Ok());
    TypeLine(*m, 2);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->BeginLineEdit(1).Ok());
    Answers = {mrCancel};
    EXPECT_FALSE(m->DeleteLine(0).Ok());
    EXPECT_EQ(Asked, QStringList{DocMsg::ConfirmDeleteLine});
    EXPECT_EQ(m->Lines().size(), 2u);
    EXPECT_TRUE(m->LineEditing());
    ASSERT_TRUE(m->DeleteLine(0).Ok());  // the grid is on line 1; line 2 is in edit
    ASSERT_EQ(m->Lines().size(), 1u);
    EXPECT_EQ(m->Lines()[0].Qty, 1.0);
    EXPECT_EQ(StockA1(), 99);
    // Without a line in edit, the row given; a new line in edit is dropped without a question.
    Asked.clear();
    TypeLine(*m, 5);
    ASSERT_TRUE(m->DeleteLine(0).Ok());
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_FALSE(m->LineEditing());
    ASSERT_TRUE(m->DeleteLine(0).Ok());
    EXPECT_EQ(Asked, QStringList{DocMsg::ConfirmDeleteLine});
    EXPECT_TRUE(m->Lines().empty());
    EXPECT_EQ(StockA1(), 100);
}

TEST_P(IssueEditorModelTest, UnknownArticleAndZeroQuantityAreRefused)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    const double id = m->Header().Contor;
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
    const TOutcome o = m->SetLineField("Cod_articol", "NU");
    EXPECT_EQ(o.Message(), "Articolul <GR.NU> nu exista în catalog! Apasati CTRL-ENTER pentru a introduce articolul în catalog!");
    EXPECT_EQ(o.Refusal->Field, "Cod_articol");
    EXPECT_EQ(m->EditedLine().Article, "");
    // Typed the other way round: the group is refused.
    ASSERT_TRUE(m->SetLineField("Cod_articol", "A1").Ok());
    EXPECT_EQ(m->SetLineField("Cod_grupa", "XX").Message(), DocMsg::ArticleNotInCatalog("XX", "A1"));
    EXPECT_EQ(m->EditedLine().Group, "GR");

    // The service refuses it too, when a line comes with it (the stock picker, a caller).
    DocLine unknown = m->EditedLine();
    unknown.Article = "NU";
    unknown.PurchasePrice = 10;
    unknown.SalePrice = 20;
    unknown.Qty = 1;
    EXPECT_EQ(m->Service().PostLine(unknown, "CHI").Outcome.Message(), DocMsg::ArticleNotInCatalog("GR", "NU"));

    for (const QVariant& qty : {QVariant(0.0), QVariant()}) {
        ASSERT_TRUE(m->SetLineField("Pret_achizitie", 10.0).Ok());
        ASSERT_TRUE(m->SetLineField("Cantitate", qty).Ok());
        EXPECT_EQ(m->PostLine().Message(), DocMsg::LineIncomplete) << qty.toString().toStdString();
    }
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out" WHERE "Contor" = ?)", {id}).toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc")").toInt(), 1);
    EXPECT_EQ(StockA1(), 100);
}

TEST_P(IssueEditorModelTest, PurchasePriceStockCheckAndSaleBelowCost)
{
    Settings.WarnSaleBelowCost = true;
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->NewLine().Ok());
    // Before an article is validated, the price check speaks for a price without stock.
    ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
    ASSERT_TRUE(m->SetLineField("Cod_articol", "A1").Ok());  // silences the check
    EXPECT_TRUE(m->SetLineField("Pret_achizitie", 11.0).Ok());
    auto fresh = Model();
    ASSERT_TRUE(fresh->Load(m->Header().Contor).Ok());
    ASSERT_TRUE(fresh->NewLine().Ok());
    fresh->SetLineField("Cod_gestiune", "G1");
    EXPECT_EQ(fresh->SetLineField("Pret_achizitie", 11.0).Message(), "");  // no article yet: nothing to check

    ASSERT_TRUE(m->SetLineField("Pret_vinzare", 5.0).Ok());
    EXPECT_TRUE(Notes.contains(DocMsg::SaleBelowCost));
}

TEST_P(IssueEditorModelTest, DiscountGridPriceForTheClientsGroup)
{
    Settings.DiscountFromGrid = true;
    H.GridDiscount = [](const QString& client, const QString& group) -> std::optional<double> {
        if (client == "C1" && group == "GR") return -10.0;
        return std::nullopt;
    };
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->SetClient("C1").Ok());
    ASSERT_TRUE(m->NewLine().Ok());
    m->SetLineField("Cod_grupa", "GR");
    m->SetLineField("Cod_articol", "A1");
    ASSERT_TRUE(m->SetLineField("Pret_achizitie", 10.0).Ok());
    EXPECT_DOUBLE_EQ(*m->EditedLine().SalePrice, 9);
}

TEST_P(IssueEditorModelTest, SavingTheCurrentDocumentBeforeANewOne)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    const double first = m->Header().Contor;
    // No lines: the question, then the refused post keeps the document.
    EXPECT_EQ(m->NewDocument().Message(), DocMsg::NoLines);
    EXPECT_EQ(Asked.last(), DocMsg::ConfirmSaveCurrent);
    EXPECT_EQ(m->Header().Contor, first);
    // Cancel keeps it too.
    Answers = {mrCancel};
    EXPECT_FALSE(m->NewDocument().Ok());
    EXPECT_EQ(m->Header().Contor, first);

    TypeLine(*m, 1);
    ASSERT_TRUE(m->NewDocument().Ok());  // posts the line and the header
    EXPECT_NE(m->Header().Contor, first);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out" WHERE "Contor" = ?)", {first}).toInt(), 1);

    // Cancelling the new document asks and removes it.
    Answers = {mrOk};
    ASSERT_TRUE(m->CancelHeader().Ok());
    EXPECT_EQ(Asked.last(), DocMsg::ConfirmDelete);
    EXPECT_EQ(m->Header().Contor, first);
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterOut" FROM "Counter")").toDouble(), first);
}

TEST_P(IssueEditorModelTest, TotalsAndPaidInFull)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, 2);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->SetType("FCT").Ok());
    ASSERT_TRUE(m->SetClient("C1").Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    EXPECT_EQ(m->PaidAmount(), std::nullopt);  // an invoice with nothing typed is open

    Answers = {mrNo};
    ASSERT_TRUE(m->Totals().Ok());
    EXPECT_TRUE(Asked.last().endsWith("Doriti sa marcati documentul ca achitat integral?"));
    EXPECT_TRUE(Asked.last().contains("Document = 47.60"));
    EXPECT_EQ(m->PaidAmount(), std::nullopt);

    Answers = {mrYes};
    ASSERT_TRUE(m->Totals().Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    EXPECT_EQ(m->Service().HeaderPayment(m->Header().Contor), 47.6);

    // Another kind shows the totals as information.
    ASSERT_TRUE(m->SetType("AE").Ok());
    ASSERT_TRUE(m->Totals().Ok());
    EXPECT_TRUE(Notes.last().startsWith("Total:\r Achizitie = 20.00;"));
    ASSERT_TRUE(m->PostHeader().Ok());
    EXPECT_EQ(m->Service().HeaderPayment(m->Header().Contor), std::nullopt);
}

// A kind change is saved with the header or not at all: cancelled, the receipt keeps its
// fiscal number and the next document draws a new one.
TEST_P(IssueEditorModelTest, AKindChangeCancelledKeepsTheFiscalNumber)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    const double id = m->Header().Contor;
    TypeLine(*m, 1);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    ASSERT_EQ(m->Header().Number, 1.0);

    ASSERT_TRUE(m->SetType("FCT").Ok());
    EXPECT_EQ(m->Header().Number, 100.0);  // proposed
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Fctser")").toInt(), 0);
    ASSERT_TRUE(m->CancelHeader().Ok());
    EXPECT_EQ(m->Header().Tip, "CHI");
    EXPECT_EQ(m->Header().Number, 1.0);
    EXPECT_EQ(Scalar(R"(SELECT "Number" FROM "Cfser" WHERE "Contor" = ?)", {id}).toDouble(), 1.0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Fctser")").toInt(), 0);

    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(m->Header().Number, 2.0);
    const double second = m->Header().Contor;
    TypeLine(*m, 1);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->PostHeader().Ok());

    // Saved, the change drops the fiscal row and draws the invoice number with the header;
    // the other document's number is never given again.
    ASSERT_TRUE(m->Load(id).Ok());
    ASSERT_TRUE(m->SetType("FCT").Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    EXPECT_EQ(m->Header().Number, 100.0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Cfser" WHERE "Contor" = ?)", {id}).toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT "Number" FROM "Fctser" WHERE "Contor" = ?)", {id}).toDouble(), 100.0);
    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(m->Header().Number, 3.0);
    EXPECT_EQ(Scalar(R"(SELECT "Numar" FROM "Doc_out" WHERE "Contor" = ?)", {second}).toDouble(), 2.0);
}

// With a series not set up, a document of its kind has no number: saving it says the series
// is not set up (not to fill in the number); a number typed by hand is taken.
TEST_P(IssueEditorModelTest, SavingWithoutASeriesSaysTheSeriesIsNotSetUp)
{
    const QString notSetUp =
        "Seria de numere pentru %1 nu este stabilita!\nStabiliti-o în Setari > Parametri aplicatiei > Serii de acte.";
    Settings.InvoiceLastNumber = 0;
    Settings.FiscalReceiptLastNumber = 0;
    struct Case {
        const char* tip;
        const char* document;
    } cases[] = {{"FCT", "facturi"}, {"CHI", "chitante fiscale"}};
    for (const Case& c : cases) {
        auto m = Model();
        ASSERT_TRUE(m->NewDocument().Ok());
        EXPECT_FALSE(m->Header().Number.has_value());
        TypeLine(*m, 1);
        ASSERT_TRUE(m->PostLine().Ok());
        ASSERT_TRUE(m->SetType(c.tip).Ok());
        EXPECT_FALSE(m->Header().Number.has_value()) << c.tip;
        const TOutcome o = m->PostHeader();
        EXPECT_EQ(o.Message(), notSetUp.arg(c.document)) << c.tip;
        EXPECT_NE(o.Message(), DocMsg::HeaderIncomplete);
        EXPECT_EQ(o.Refusal ? o.Refusal->Field : QString(), DocField::Number);
        ASSERT_TRUE(m->SetNumber(55).Ok());
        EXPECT_TRUE(m->PostHeader().Ok()) << c.tip;
        EXPECT_EQ(Scalar(R"(SELECT "Numar" FROM "Doc_out" WHERE "Contor" = ?)", {m->Header().Contor}).toDouble(), 55);
    }
    // Without a registration date the header message stays the one about the three fields.
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    TypeLine(*m, 1);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->SetRegDate(QDate()).Ok());
    EXPECT_EQ(m->PostHeader().Message(), DocMsg::HeaderIncomplete);
}

// A receipt's payment is its value; reopened and made an invoice, it is paid only by what
// is typed.
TEST_P(IssueEditorModelTest, AReceiptMadeAnInvoiceIsPaidOnlyByWhatIsTyped)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    const double id = m->Header().Contor;
    TypeLine(*m, 2);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->SetClient("C1").Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    ASSERT_EQ(m->Service().HeaderPayment(id), 47.6);

    ASSERT_TRUE(m->Load(id).Ok());
    ASSERT_TRUE(m->SetType("FCT").Ok());
    EXPECT_EQ(m->PaidAmount(), std::nullopt);
    ASSERT_TRUE(m->PostHeader().Ok());
    EXPECT_EQ(m->Service().HeaderPayment(id), std::nullopt);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Clnpay" WHERE "Contor_document" = ?)", {id}).toInt(), 0);

    // What is typed for the invoice stays through a change to another invoice kind.
    ASSERT_TRUE(m->SetPaid(20.0).Ok());
    ASSERT_TRUE(m->PostHeader().Ok());
    ASSERT_TRUE(m->SetType("CF").Ok());
    EXPECT_EQ(m->PaidAmount(), 20.0);
    ASSERT_TRUE(m->PostHeader().Ok());
    EXPECT_EQ(m->Service().HeaderPayment(id), 20.0);
}

TEST_P(IssueEditorModelTest, BlockedClientNeedsTheUnlockCode)
{
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(m->SetClient("C2").Message(), LockMsg::NoCode);
    EXPECT_EQ(m->Header().Client, "");
    EXPECT_EQ(m->SetClient("NU").Message(), DocMsg::ClientNotInCatalog("NU"));

    TClientLocks(Db()).SetUnlockCode("cheie");
    QStringList typed{"", "gresit"};
    H.AskUnlockCode = [&](QString& code) {
        if (typed.isEmpty()) return false;
        code = typed.takeFirst();
        return true;
    };
    m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    // Empty and wrong answers ask again; cancel keeps the old client.
    EXPECT_FALSE(m->SetClient("C2").Ok());
    EXPECT_EQ(Notes.count(LockMsg::WrongCode), 2);
    EXPECT_EQ(m->Header().Client, "");
    typed = {"cheie"};
    ASSERT_TRUE(m->SetClient("C2").Ok());
    EXPECT_EQ(m->Header().Client, "C2");
    EXPECT_EQ(Scalar(R"(SELECT "Agent" FROM "IstoricLock")").toString(), "Ana Bog");
}

TEST_P(IssueEditorModelTest, SettingTheUnlockCode)
{
    struct Typed {
        bool answered;
        QString current, code, repeated;
    } typed{};
    bool asked = false, askedWithCode = false;
    H.AskNewUnlockCode = [&](bool hasCode, QString& current, QString& code, QString& repeated) {
        asked = true;
        askedWithCode = hasCode;
        current = typed.current;
        code = typed.code;
        repeated = typed.repeated;
        return typed.answered;
    };
    // Only an administrator may set it.
    auto agent = Model({"XY", "Xenia", 1});
    EXPECT_FALSE(agent->CanSetUnlockCode());
    EXPECT_EQ(agent->SetUnlockCode().Message(), LockMsg::AdminOnly);
    EXPECT_FALSE(asked);

    auto m = Model();
    ASSERT_TRUE(m->CanSetUnlockCode());
    const struct {
        Typed typed;
        const char* message;  // nullptr: stored
    } cases[] = {
        {{false, "", "x", "x"}, ""},                          // cancelled
        {{true, "", "", ""}, LockMsg::EmptyCode},             // never an empty code
        {{true, "", "cheie", "cheia"}, LockMsg::CodesDiffer}, // typed twice, differently
        {{true, "", "cheie", "cheie"}, nullptr},
    };
    for (const auto& c : cases) {
        typed = c.typed;
        const TOutcome o = m->SetUnlockCode();
        if (c.message) {
            EXPECT_EQ(o.Message(), c.message);
            EXPECT_FALSE(TClientLocks(Db()).HasUnlockCode());
        } else {
            EXPECT_TRUE(o.Ok());
        }
    }
    EXPECT_FALSE(askedWithCode);
    // Stored hashed, and it unlocks.
    EXPECT_NE(Scalar(R"(SELECT "Secundar" FROM "LockPass")").toString(), "cheie");
    EXPECT_TRUE(TClientLocks(Db()).CodeMatches("cheie"));

    // Changing it asks the current one first.
    typed = {true, "gresit", "alta", "alta"};
    EXPECT_EQ(m->SetUnlockCode().Message(), LockMsg::WrongCode);
    EXPECT_TRUE(askedWithCode);
    EXPECT_TRUE(TClientLocks(Db()).CodeMatches("cheie"));
    typed = {true, "cheie", "alta", "alta"};
    ASSERT_TRUE(m->SetUnlockCode().Ok());
    EXPECT_TRUE(TClientLocks(Db()).CodeMatches("alta"));
    EXPECT_FALSE(TClientLocks(Db()).CodeMatches("cheie"));
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "LockPass")").toInt(), 1);
}

TEST_P(IssueEditorModelTest, SearchWalksOwnDocumentsWithinThePeriod)
{
    Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA") VALUES ('GR', 'B7', 'Cui', 19))");
    Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                 "Cantitate") VALUES ('G1', 'GR', 'B7', 4, '', '', 100))");
    auto m = Model();
    // Three documents: A1 only; A1 then B7; B7 registered in February.
    std::vector<double> docs;
    for (int d = 0; d < 3; ++d) {
        ASSERT_TRUE(m->NewDocument().Ok());
        if (d == 2) {
            ASSERT_TRUE(m->SetRegDate(QDate(2026, 2, 20)).Ok());
            ASSERT_TRUE(m->SetDate(QDate(2026, 2, 20)).Ok());
        }
        ASSERT_TRUE(m->SetExplanation(QString("marfa %1").arg(d)).Ok());
        if (d < 2) {
            TypeLine(*m, 1);
            ASSERT_TRUE(m->PostLine().Ok());
        }
        if (d > 0) {
            ASSERT_TRUE(m->NewLine().Ok());
            ASSERT_TRUE(m->SetLineField("Cod_grupa", "GR").Ok());
            ASSERT_TRUE(m->SetLineField("Cod_articol", "B7").Ok());
            ASSERT_TRUE(m->SetLineField("Pret_achizitie", 4.0).Ok());
            ASSERT_TRUE(m->SetLineField("Cantitate", 1.0).Ok());
            ASSERT_TRUE(m->PostLine().Ok());
        }
        ASSERT_TRUE(m->PostHeader().Ok());
        docs.push_back(m->Header().Contor);
    }
    // A return of article B7 between them is not this editor's.
    Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data") VALUES (?, ?, 9, 'CHI', ?))",
              {docs[1] + 0.5, Today, Today});
    Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                 "Cantitate", "Pret_achizitie") VALUES (?, 1, 'G1', 'GR', 'B7', -1, 4))",
              {docs[1] + 0.5});

    TSearchCriteria& c = m->Search();
    c.Kind = skArticle;
    c.Article = "b7";
    c.LastFound = -1;
    ASSERT_TRUE(m->SearchNext().Ok());
    EXPECT_EQ(m->Header().Contor, docs[1]);
    EXPECT_EQ(m->SearchLineRow(), 1);  // the line with the article
    ASSERT_TRUE(m->SearchNext().Ok());  // the return is passed over
    EXPECT_EQ(m->Header().Contor, docs[2]);
    // Nothing more: a beep, and the document and last found stay.
    const int beeps = Beeps;
    EXPECT_FALSE(m->SearchNext().Ok());
    EXPECT_EQ(Beeps, beeps + 1);
    EXPECT_EQ(m->Header().Contor, docs[2]);
    EXPECT_EQ(c.LastFound, docs[2]);

    // Within the period shown only; a purchase-price search points at its line.
    m->SetPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    c.Kind = skPrice;
    c.Price = 4;
    c.LastFound = -1;
    ASSERT_TRUE(m->SearchNext().Ok());
    EXPECT_EQ(m->Header().Contor, docs[1]);
    EXPECT_EQ(m->SearchLineRow(), 1);
    EXPECT_FALSE(m->SearchNext().Ok());
    // By explanation and by number; a search saves the pending changes first.
    m->ShowAll();
    ASSERT_TRUE(m->SetExplanation("schimbat").Ok());
    c.Kind = skExplanation;
    c.Explanation = "RFA 0";
    c.LastFound = -1;
    ASSERT_TRUE(m->SearchNext().Ok());
    EXPECT_EQ(m->Header().Contor, docs[0]);
    EXPECT_EQ(m->SearchLineRow(), -1);
    EXPECT_EQ(m->Service().ReadHeader(docs[1])->Explicatie, "schimbat");
    c.Kind = skNumber;
    c.Number = *m->Service().ReadHeader(docs[2])->Number;
    c.LastFound = -1;
    ASSERT_TRUE(m->SearchNext().Ok());
    EXPECT_EQ(m->Header().Contor, docs[2]);
}

TEST_P(IssueEditorModelTest, RightsOfOtherAgents)
{
    auto owner = Model({"XY", "Xenia", 1});
    ASSERT_TRUE(owner->NewDocument().Ok());
    TypeLine(*owner, 1);
    ASSERT_TRUE(owner->PostPending().Ok());
    const double c = owner->Header().Contor;

    auto other = Model({"AB", "Ana", 2});
    ASSERT_TRUE(other->Load(c).Ok());
    EXPECT_EQ(other->SetExplanation("x").Message(), DocMsg::NoRights);
    EXPECT_EQ(other->BeginLineEdit(0).Message(), DocMsg::NoRights);
    EXPECT_EQ(other->NewLine().Message(), DocMsg::NoRights);
    EXPECT_EQ(other->DeleteLine(0).Message(), DocMsg::NoRights);
    EXPECT_EQ(other->DeleteDocument().Message(), DocMsg::NoRights);
    EXPECT_GE(Beeps, 3);
    auto admin = Model({"AD", "Admin", 0});
    ASSERT_TRUE(admin->Load(c).Ok());
    EXPECT_TRUE(admin->SetExplanation("x").Ok());
}

TEST_P(IssueEditorModelTest, IssuesAndReturnsKeptApart)
{
    auto issues = Model();
    ASSERT_TRUE(issues->NewDocument().Ok());
    TypeLine(*issues, 2);
    ASSERT_TRUE(issues->PostPending().Ok());
    const double issue = issues->Header().Contor;

    // A return: a document of `Doc_out` whose lines are negative.
    auto returns = Model({"AB", "Ana Bog", 0}, DocPolicy::Return());
    ASSERT_TRUE(returns->NewDocument().Ok());
    const double ret = returns->Header().Contor;
    TypeLine(*returns, -1);
    ASSERT_TRUE(returns->PostLine().Ok()) ;
    EXPECT_EQ(StockA1(), 99);  // 100 - 2 + 1

    EXPECT_TRUE(issues->IsOwnDocument(issue));
    EXPECT_FALSE(issues->IsOwnDocument(ret));
    EXPECT_FALSE(returns->IsOwnDocument(issue));
    EXPECT_TRUE(returns->IsOwnDocument(ret));
    EXPECT_FALSE(issues->Load(ret).Ok());
    EXPECT_FALSE(returns->Load(issue).Ok());
    EXPECT_EQ(issues->LastOwnDocument(), issue);
    // Browsing skips the other editor's documents and keeps to the period.
    EXPECT_EQ(issues->NeighbourDocument(0, TIssueEditorModel::Last), issue);
    EXPECT_EQ(issues->NeighbourDocument(0, TIssueEditorModel::First), issue);
    EXPECT_EQ(issues->NeighbourDocument(issue, TIssueEditorModel::Next), 0);
    EXPECT_EQ(returns->NeighbourDocument(ret, TIssueEditorModel::Prior), 0);
    issues->SetPeriod(QDate(2026, 4, 1), QDate(2026, 4, 30));
    EXPECT_EQ(issues->NeighbourDocument(0, TIssueEditorModel::Last), 0);
    issues->SetPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_EQ(issues->NeighbourDocument(0, TIssueEditorModel::Last), issue);
    EXPECT_EQ(Scalar(QString(R"(SELECT COUNT(*) FROM "Doc_out" WHERE %1)").arg(TIssueEditorModel::OwnDocumentsFilter(DocPolicy::Issue()))).toInt(), 1);

    // New documents without lines belong to the editor that made them.
    issues->SetPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    returns = Model({"AB", "Ana Bog", 0}, DocPolicy::Return());  // as the return window opens
    ASSERT_TRUE(returns->NewDocument().Ok());
    const double emptyReturn = returns->Header().Contor;
    EXPECT_TRUE(returns->IsOwnDocument(emptyReturn));
    EXPECT_FALSE(issues->IsOwnDocument(emptyReturn));
    EXPECT_EQ(issues->LastOwnDocument(), issue);
    EXPECT_EQ(issues->NeighbourDocument(issue, TIssueEditorModel::Next), 0);
    EXPECT_FALSE(issues->Load(emptyReturn).Ok());
    ASSERT_TRUE(issues->NewDocument().Ok());
    const double emptyIssue = issues->Header().Contor;
    EXPECT_TRUE(issues->IsOwnDocument(emptyIssue));
    EXPECT_FALSE(returns->IsOwnDocument(emptyIssue));
    EXPECT_EQ(returns->LastOwnDocument(), emptyReturn);
    EXPECT_EQ(Scalar(QString(R"(SELECT COUNT(*) FROM "Doc_out" WHERE %1)").arg(TIssueEditorModel::OwnDocumentsFilter(DocPolicy::Return()))).toInt(), 2);
}

TEST_P(IssueEditorModelTest, PeriodCaptionIsRebuilt)
{
    auto m = Model();
    EXPECT_EQ(m->Caption(), "Documente de iesire");
    EXPECT_EQ(m->PeriodFirst(), QDate(2026, 3, 1));
    EXPECT_EQ(m->PeriodLast(), QDate(2026, 3, 31));
    m->SetPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_EQ(m->Caption(), "Documente de iesire  1.3.26  - 31.3.26");
    m->SetPeriod(QDate(2026, 4, 2), QDate(2026, 4, 9));
    EXPECT_EQ(m->Caption(), "Documente de iesire  2.4.26  - 9.4.26");
    m->ShowAll();
    EXPECT_EQ(m->Caption(), "Documente de iesire");
}

TEST_P(IssueEditorModelTest, DiscountCommand)
{
    Settings.RoundToUnits = true;
    auto m = Model();
    ASSERT_TRUE(m->NewDocument().Ok());
    EXPECT_EQ(m->ApplyDiscount().Message(), DocMsg::DiscountNeedsLines);
    EXPECT_EQ(Beeps, 1);
    TypeLine(*m, 2);
    ASSERT_TRUE(m->PostLine().Ok());
    double proposed = -1;
    H.AskDiscountPercent = [&](double p) -> std::optional<double> {
        proposed = p;
        return -15.0;
    };
    m->GetHooks().AskDiscountPercent = H.AskDiscountPercent;
    ASSERT_TRUE(m->SetClient("C1").Ok());
    ASSERT_TRUE(m->ApplyDiscount().Ok());
    EXPECT_EQ(proposed, 5);  // the client's discount
    EXPECT_EQ(m->Lines()[0].SalePrice, 17.0);  // 20 x 0.85
}

}  // namespace

INSTANTIATE_DB_TEST(IssueEditorModelTest);
