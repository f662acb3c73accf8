// The offer window's model on both engines, for both kinds of offer: a new offer at every
// opening with the texts of the newest one, the header and line checks, the client check,
// the grid discount, the give-back of the newest number per kind, the value of a line with
// quantities, catalog insertion and the close rule.
#include "commerce/offer_editor_model.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

namespace {

// Runs the offer window's model against a real database that SetUp seeds anew with zeroed
// counters, two catalog articles, a client on grid 7 and a client without a grid. The window's
// dialogs are replaced by hooks: Ask records the question and returns Answer, Notify and Beep
// leave traces in Notes and Beeps. A test builds a model with Model(), starts an offer through
// Open or SavedOffer, types lines, and then compares both the model's state and the stored rows.
// Settings such as DiscountFromGrid are set before the model is built.
class OfferEditorModelTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so this one
        // has to stop by itself before it reaches for the database.
        if (IsSkipped() || HasFatalFailure()) return;
        // The literal offer numbers in the tests rest on these zeros: the first offer of each kind
        // gets 1.
        Db().Exec(R"(INSERT INTO "Counter" ("NewCounterIn", "NewCounterOut", "NewCounterOff", "NewCounterCom",
                     "NewCounterOffC", "NewCounterProf") VALUES (0, 0, 0, 0, 0, 0))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Descriere", "Unitate_masura", "Pret_vinzare",
                     "Moneda") VALUES ('POMPE', 'P1', 'Pompa', 'inox, 2 kW', 'buc', 100, 'EUR'))");
        // The name is longer than the 30 characters a line's Name holds, which the insertion test
        // needs; there is no Descriere, so that column stays null.
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Pret_vinzare", "Moneda")
                     VALUES ('TEVI', 'T1', 'Teava cu un nume mult mai lung de treizeci de litere', 'm', 20, 'LEI'))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Grila") VALUES ('C1', 'Client unu', 7))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('C2', 'Client fara grila'))");
        Db().Exec(R"(INSERT INTO "grila" ("Grila", "Nume_grila") VALUES (7, 'Grila 7'))");
        // The discount is a signed percentage added to the price: -10 turns P1's 100 into 90,
        // while a positive value raises the price.
        Db().Exec(R"(INSERT INTO "item_grila" ("Grila", "Cod_grupa", "Discount") VALUES (7, 'POMPE', -10))");
        // Answer is read when the question is asked, so a test can change it between two calls
        // without installing the hook again.
        H.Ask = [this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            Asked << text;
            return Answer;
        };
        H.Notify = [this](const QString& text, TMsgDlgType) { Notes << text; };
        H.Beep = [this] { ++Beeps; };
    }
    std::unique_ptr<TOfferEditorModel> Model(const TOfferKind& kind = TOfferKind::Plain())
    {
        // The model comes back unopened. A test that wants the opening behaviour calls Open;
        // SavedOffer can start from the bare model.
        return std::make_unique<TOfferEditorModel>(Db(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, Today, kind, H);
    }
    // A typed line, posted.
    void TypeLine(TOfferEditorModel& m, const QString& name, const QVariant& price, const QVariant& qty = {})
    {
        // ASSERT returns from this helper only, so after a failure here the calling test still
        // runs on.
        ASSERT_TRUE(m.NewLine().Ok());
        ASSERT_TRUE(m.SetLineField("Name", name).Ok());
        ASSERT_TRUE(m.SetLineField("Price", price).Ok());
        // The default QVariant is invalid and means that no quantity is typed, so the field is not
        // touched at all, as the plain kind needs.
        if (qty.isValid()) {
            ASSERT_TRUE(m.SetLineField("Cant", qty).Ok());
        }
        ASSERT_TRUE(m.PostLine().Ok());
    }
    // An offer with client and one line, saved.
    double SavedOffer(TOfferEditorModel& m, const QString& header = {}, const QString& footer = {})
    {
        // After Open the model already holds a new offer, and a second NewDocument would take
        // another number. A bare model, or one standing on a saved offer, has to start one here.
        if (!m.IsNewDocument()) {
            EXPECT_TRUE(m.NewDocument().Ok());
        }
        // EXPECT is used in this function because ASSERT compiles only where the return type is
        // void.
        EXPECT_TRUE(m.SetClient("C1").Ok());
        EXPECT_TRUE(m.SetHeaderText(header).Ok());
        EXPECT_TRUE(m.SetFooterText(footer).Ok());
        // The texts go in before the line, since the first posted line already stores the header
        // as begun; PostHeader then completes that same row.
        TypeLine(m, "Articol", 5.0);
        EXPECT_TRUE(m.PostHeader().Ok());
        return m.CurrentContor();
    }
    // The column name is put into the text because an identifier cannot be a bound value. It takes
    // fixed names from the tests.
    double Counter(const char* field) { return Scalar(QString(R"(SELECT "%1" FROM "Counter")").arg(field)).toDouble(); }

    TSettings Settings;
    QDate Today{2026, 3, 10};
    TOfferEditorModel::Hooks H;
    QStringList Asked, Notes;
    int Answer = mrOk;
    int Beeps = 0;
};

// Holds addresses of what Plain() and WithQuantities() return, so both must keep returning
// references to objects that live as long as the tests.
const TOfferKind* const kKinds[] = {&TOfferKind::Plain(), &TOfferKind::WithQuantities()};

// Follows the number through two windows: the first saves offer 1, begins 2 and cancels it, so the
// second window is given 2 again and not 3.
TEST_P(OfferEditorModelTest, OpeningStartsANewOfferWithTheTextsOfTheNewest)
{
    for (const TOfferKind* kind : kKinds) {
        SCOPED_TRACE(kind->HeaderTable.toStdString());
        // Each kind counts in its own column, which is why the second pass of the loop also starts
        // at number 1.
        const char* counter = kind->Quantities ? "NewCounterOffC" : "NewCounterOff";
        {
            auto first = Model(*kind);
            ASSERT_TRUE(first->Open().Ok());
            EXPECT_TRUE(first->IsNewDocument());
            EXPECT_EQ(first->Header().Contor, 1);
            EXPECT_TRUE(first->Header().Header.isEmpty());
            // Open has already begun offer 1, so SavedOffer fills in that one and takes no further
            // number.
            SavedOffer(*first, "Va oferim:", "Plata la 30 de zile");
            // A saved offer with empty texts keeps the remembered ones for the next.
            ASSERT_TRUE(first->NewDocument().Ok());
            EXPECT_EQ(first->Header().Header, "Va oferim:");
            EXPECT_TRUE(first->CloseQuery().Ok() == false);  // the empty new offer cannot be saved
            Answer = mrOk;
            // The refused close left the new offer in place, so it has to be cancelled explicitly;
            // only that gives number 2 back.
            ASSERT_TRUE(first->CancelHeader().Ok());
        }
        // Counter went 0, 1, 2 and back to 1 with the cancelled offer.
        EXPECT_EQ(Counter(counter), 1);
        auto m = Model(*kind);
        ASSERT_TRUE(m->Open().Ok());
        EXPECT_TRUE(m->IsNewDocument());
        EXPECT_EQ(m->Header().Contor, 2);
        EXPECT_EQ(Counter(counter), 2);
        EXPECT_EQ(m->Header().Header, "Va oferim:");
        EXPECT_EQ(m->Header().Footer, "Plata la 30 de zile");
        EXPECT_EQ(m->Header().FilledBy, "AB");
        EXPECT_EQ(m->Header().Data, Today);
        EXPECT_EQ(m->LineCount(), 0);
        EXPECT_EQ(m->Caption(), kind->Caption);
    }
}

// A number is taken from the counter at opening, not at saving, so two unsaved offers can never
// share one.
TEST_P(OfferEditorModelTest, TwoWindowsOpenTogetherGetTwoNumbers)
{
    auto a = Model();
    auto b = Model();
    ASSERT_TRUE(a->Open().Ok());
    ASSERT_TRUE(b->Open().Ok());
    EXPECT_EQ(a->CurrentContor(), 1);
    EXPECT_EQ(b->CurrentContor(), 2);
    // The first gives nothing back: its number is no longer the newest.
    ASSERT_TRUE(a->CloseQuery().Ok());
    EXPECT_EQ(Counter("NewCounterOff"), 2);
    ASSERT_TRUE(b->CloseQuery().Ok());
    // The second window holds 2, equal to the counter, so it can step back to 1. The first
    // window's number 1 is not recovered and stays a gap.
    EXPECT_EQ(Counter("NewCounterOff"), 1);
}

TEST_P(OfferEditorModelTest, AHeaderWithoutDateClientOrLineIsRefused)
{
    auto m = Model();
    ASSERT_TRUE(m->Open().Ok());
    // Each case leaves out exactly one of the three requirements, so a check that was dropped
    // would show up in its own case.
    struct Case {
        bool date, client, line;
    } cases[] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        // Open supplies the first offer. Cancelling at the end of a pass can leave the model
        // without a document, and then the next pass has to begin one.
        if (!m->HasDocument()) {
            ASSERT_TRUE(m->NewDocument().Ok());
        }
        ASSERT_TRUE(m->SetDate(c.date ? Today : QDate()).Ok());
        // An empty code is accepted here, unlike an unknown one; the missing client is only
        // refused when the header is posted.
        ASSERT_TRUE(m->SetClient(c.client ? "C1" : "").Ok());
        // In the first case C1 is set before this line stores the header, yet the stored row must
        // still have a null Client: the client reaches the table only with a successful
        // PostHeader.
        if (c.line) TypeLine(*m, "Articol", 5.0);
        Beeps = 0;
        const TOutcome o = m->PostHeader();
        EXPECT_EQ(o.Message(), OfferMsg::SaveRefused);
        // The literal is compared as well as the constant, so that a changed constant does not go
        // through unnoticed.
        EXPECT_EQ(o.Message(),
                  "Comanda trebuie sa fie datata, adresata unui client si sa contina cel putin un articol!");
        EXPECT_EQ(Beeps, 1);
        EXPECT_TRUE(m->IsNewDocument());
        // nothing of the refused header is stored (a line stored the header as it was begun)
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Offer" WHERE "Client" IS NOT NULL)").toInt(), 0);
        Answer = mrOk;
        ASSERT_TRUE(m->CancelHeader().Ok());
    }
}

// A refused code must not stay in the header: the field keeps its former value, here empty, so a
// later save cannot store a client that does not exist.
TEST_P(OfferEditorModelTest, AnUnknownClientIsRefusedWithItsCode)
{
    auto m = Model();
    ASSERT_TRUE(m->Open().Ok());
    const TOutcome o = m->SetClient("NUEXISTA");
    EXPECT_EQ(o.Message(), "Clientul <NUEXISTA> nu figureaza în catalog. Apasati CTRL-ENTER pentru a selecta din catalog !");
    EXPECT_TRUE(m->Header().Client.isEmpty());
    ASSERT_TRUE(m->SetClient("C2").Ok());
    EXPECT_EQ(m->ClientName(), "Client fara grila");
    // The picker's choice goes through the same check.
    m->GetHooks().ClientLookup = [](const QString& current) -> std::optional<QString> {
        // The picker is handed the code now in the header, so that it can open at that client.
        EXPECT_EQ(current, "C2");
        return QString("C1");
    };
    ASSERT_TRUE(m->PickClient().Ok());
    EXPECT_EQ(m->Header().Client, "C1");
}

// Price is the catalog price changed by the percentage found through client, then grid, then
// article group. When a step finds nothing, the catalog price stays.
TEST_P(OfferEditorModelTest, TheGridDiscountComesFromTheOffersOwnClient)
{
    Settings.DiscountFromGrid = true;
    // The seed only has a reduction; this row adds a positive percentage, so T1 goes from 20 to
    // 21.
    Db().Exec(R"(INSERT INTO "item_grila" ("Grila", "Cod_grupa", "Discount") VALUES (7, 'TEVI', 5))");
    Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Pret_vinzare") VALUES ('ALTE', 'X1', 'Alta', 40))");
    struct Case {
        const char* client;
        const char* group;
        const char* code;
        double price;
    } cases[] = {
        {"C1", "POMPE", "P1", 90},  // -10
        {"C1", "TEVI", "T1", 21},   // +5
        {"C1", "ALTE", "X1", 40},   // the grid has no line for the group
        {"C2", "POMPE", "P1", 100}, // a client without a grid
        {"", "POMPE", "P1", 100},   // no client yet
    };
    for (const TOfferKind* kind : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.client) + "/" + c.group);
            auto m = Model(*kind);
            ASSERT_TRUE(m->Open().Ok());
            ASSERT_TRUE(m->SetClient(c.client).Ok());
            m->GetHooks().CatLookup = [&](const QString&, const QString&) -> std::optional<std::vector<TArticleKey>> {
                // Exactly one article is returned, which leaves the line in edit with its price
                // readable in EditedLine. Several articles would be posted as lines straight away.
                return std::vector<TArticleKey>{{c.group, c.code}};
            };
            ASSERT_TRUE(m->PickArticles().Ok());
            ASSERT_TRUE(m->LineEditing());
            EXPECT_DOUBLE_EQ(m->EditedLine().Price.value(), c.price);
            // The line is dropped unposted, so nothing was stored and cancelling the header gives
            // the number back before the next case opens its own model.
            m->CancelLine();
            Answer = mrOk;
            ASSERT_TRUE(m->CancelHeader().Ok());
        }
    }
    // With the setting off the catalog price stays.
    Settings.DiscountFromGrid = false;
    auto m = Model();
    ASSERT_TRUE(m->Open().Ok());
    ASSERT_TRUE(m->SetClient("C1").Ok());
    m->GetHooks().CatLookup = [](const QString&, const QString&) -> std::optional<std::vector<TArticleKey>> {
        return std::vector<TArticleKey>{{"POMPE", "P1"}};
    };
    ASSERT_TRUE(m->PickArticles().Ok());
    EXPECT_DOUBLE_EQ(m->EditedLine().Price.value(), 100);
}

// A group and code typed by hand fill the line as the picker does (with the client's grid
// discount); a code the catalog does not know leaves a free line; the same code typed
// again leaves what the user changed.
TEST_P(OfferEditorModelTest, ATypedArticleFillsTheLineAsThePickerDoes)
{
    Settings.DiscountFromGrid = true;
    for (const TOfferKind* kind : kKinds) {
        SCOPED_TRACE(kind->Caption.toStdString());
        auto m = Model(*kind);
        ASSERT_TRUE(m->Open().Ok());
        ASSERT_TRUE(m->SetClient("C1").Ok());
        ASSERT_TRUE(m->NewLine().Ok());
        // The quantity goes in first so that Val can be worked out as soon as the article brings
        // its price: 2 × 90 = 180.
        if (kind->Quantities) ASSERT_TRUE(m->SetLineField("Cant", 2).Ok());
        ASSERT_TRUE(m->SetLineField("Group", "POMPE").Ok());
        EXPECT_EQ(m->EditedLine().Name, "");  // the group alone names no article
        // Group and code together make the catalog key, so the lookup can succeed only from here
        // on.
        ASSERT_TRUE(m->SetLineField("Art", "P1").Ok());
        const TOfferLine& l = m->EditedLine();
        EXPECT_EQ(l.Name, "Pompa");
        EXPECT_EQ(l.Descript, "inox, 2 kW");
        EXPECT_EQ(l.UM, "buc");
        EXPECT_EQ(l.Currency, "EUR");
        EXPECT_DOUBLE_EQ(l.Price.value(), 90);  // the grid's -10
        if (kind->Quantities) EXPECT_DOUBLE_EQ(l.Val.value(), 180);
        // Overrides the price the grid gave. Typing P1 again must not count as a change of
        // article, or 95 would fall back to 90.
        ASSERT_TRUE(m->SetLineField("Price", "95").Ok());
        ASSERT_TRUE(m->SetLineField("Art", "P1").Ok());
        EXPECT_DOUBLE_EQ(m->EditedLine().Price.value(), 95);
        // An unknown code is kept as typed and the other fields are left alone, so the line can
        // still be posted as a free one.
        ASSERT_TRUE(m->SetLineField("Art", "NU-II").Ok());
        EXPECT_EQ(m->EditedLine().Art, "NU-II");
        EXPECT_EQ(m->EditedLine().Name, "Pompa");
        ASSERT_TRUE(m->PostLine().Ok());
        // Notes is not emptied between the kinds, so this covers each pass up to here: an unknown
        // code brings up no message.
        EXPECT_TRUE(Notes.isEmpty());
        m->CancelLine();
        // Client and line are both present, so closing saves the offer instead of refusing.
        ASSERT_TRUE(m->CloseQuery().Ok());
    }
}

// The counter steps back only when the deleted offer's number equals it. Stepping back for an
// older one would hand out a number still in use: after deleting 1 of 1 and 2, the next offer
// would be a second 2.
TEST_P(OfferEditorModelTest, OnlyTheNewestOfferGivesItsNumberBackEachKindOnItsOwnCounter)
{
    auto plain = Model();
    auto withQty = Model(TOfferKind::WithQuantities());
    // None of these models was opened, so SavedOffer begins the offer itself; the second call on
    // plain begins another because the first one is already saved.
    const double a = SavedOffer(*plain);
    const double b = SavedOffer(*plain);
    const double c = SavedOffer(*withQty);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 1);
    ASSERT_TRUE(plain->Load(a).Ok());
    ASSERT_TRUE(plain->DeleteDocument().Ok());
    EXPECT_EQ(Asked.last(), "Sterg documentul curent?");
    EXPECT_EQ(Counter("NewCounterOff"), 2);  // an older offer keeps the counter
    // After the deletion the model moves to an offer that remains, so the next DeleteDocument
    // works on b without a Load.
    EXPECT_EQ(plain->CurrentContor(), b);
    ASSERT_TRUE(plain->DeleteDocument().Ok());
    // Only one step back, from 2 to 1, although offer 1 is gone too: numbers freed earlier are not
    // searched for.
    EXPECT_EQ(Counter("NewCounterOff"), 1);
    EXPECT_EQ(Counter("NewCounterOffC"), 1);
    EXPECT_FALSE(plain->HasDocument());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Of_item")").toInt(), 0);
    // The line tables are separate as well, so deleting every plain offer leaves the other kind's
    // line in place.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "OfC_item")").toInt(), 1);
    ASSERT_TRUE(withQty->DeleteDocument().Ok());
    EXPECT_EQ(Counter("NewCounterOffC"), 0);
    EXPECT_EQ(Counter("NewCounterOff"), 1);
    // Cancelled, the deletion leaves everything.
    const double d = SavedOffer(*plain);
    Answer = mrCancel;
    EXPECT_FALSE(plain->DeleteDocument().Ok());
    // A declined question comes back as an outcome that is not Ok, and the model must still stand
    // on the same offer.
    EXPECT_EQ(plain->CurrentContor(), d);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Offer")").toInt(), 1);
}

TEST_P(OfferEditorModelTest, CancellingANewOfferDropsItsLinesAndGivesTheNumberBack)
{
    auto m = Model();
    const double saved = SavedOffer(*m);
    ASSERT_TRUE(m->NewDocument().Ok());
    ASSERT_TRUE(m->SetClient("C1").Ok());
    TypeLine(*m, "Articol", 5.0);
    Answer = mrCancel;
    EXPECT_FALSE(m->CancelHeader().Ok());  // Cancel keeps the offer being entered
    EXPECT_TRUE(m->IsNewDocument());
    EXPECT_EQ(Counter("NewCounterOff"), 2);
    Answer = mrOk;
    ASSERT_TRUE(m->CancelHeader().Ok());
    EXPECT_EQ(Counter("NewCounterOff"), 1);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Of_item" WHERE "Contor" = 2)").toInt(), 0);
    // With the new offer gone the model returns to the offer saved before it, number 1.
    EXPECT_EQ(m->CurrentContor(), saved);
}

// Val is recomputed on a change of either factor and stays empty while one is missing; it is
// stored with the line.
TEST_P(OfferEditorModelTest, TheValueFollowsQuantityAndPrice)
{
    auto m = Model(TOfferKind::WithQuantities());
    ASSERT_TRUE(m->Open().Ok());
    ASSERT_TRUE(m->SetClient("C1").Ok());
    ASSERT_TRUE(m->NewLine().Ok());
    ASSERT_TRUE(m->SetLineField("Name", "Pompa").Ok());
    // The comma is read as the decimal sign: 12.5 × 4 gives the 50 expected below.
    ASSERT_TRUE(m->SetLineField("Price", "12,5").Ok());
    EXPECT_FALSE(m->EditedLine().Val);  // no quantity yet
    ASSERT_TRUE(m->SetLineField("Cant", "4").Ok());
    EXPECT_DOUBLE_EQ(m->EditedLine().Val.value(), 50);
    ASSERT_TRUE(m->PostLine().Ok());
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    // The edit of a stored line starts from its stored quantity: 20 × 4 = 80, then 3 × 20 = 60.
    ASSERT_TRUE(m->SetLineField("Price", 20.0).Ok());
    EXPECT_DOUBLE_EQ(m->EditedLine().Val.value(), 80);
    ASSERT_TRUE(m->SetLineField("Cant", 3.0).Ok());
    EXPECT_DOUBLE_EQ(m->EditedLine().Val.value(), 60);
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_DOUBLE_EQ(Scalar(R"(SELECT "Val" FROM "OfC_item" WHERE "Contor" = 1)").toDouble(), 60);
    // A catalog line has no quantity until one is typed.
    m->GetHooks().CatLookup = [](const QString&, const QString&) -> std::optional<std::vector<TArticleKey>> {
        return std::vector<TArticleKey>{{"POMPE", "P1"}, {"TEVI", "T1"}};
    };
    ASSERT_TRUE(m->PickArticles().Ok());
    // No line was in edit, so both articles are added after the one already posted: 1 + 2 = 3.
    ASSERT_EQ(m->LineCount(), 3);
    EXPECT_FALSE(m->Lines()[1].Cant);
    EXPECT_FALSE(m->Lines()[1].Val);
    ASSERT_TRUE(m->BeginLineEdit(1).Ok());
    ASSERT_TRUE(m->SetLineField("Cant", 2.0).Ok());
    // The client has a grid, but the discount setting is not switched on in this test, so P1 keeps
    // 100 and 2 × 100 = 200.
    EXPECT_DOUBLE_EQ(m->EditedLine().Val.value(), 200);
}

TEST_P(OfferEditorModelTest, ABadLineIsRefusedAndNothingIsWritten)
{
    for (const TOfferKind* kind : kKinds) {
        SCOPED_TRACE(kind->LineTable.toStdString());
        auto m = Model(*kind);
        ASSERT_TRUE(m->Open().Ok());
        const QString count = QString(R"(SELECT COUNT(*) FROM "%1")").arg(kind->LineTable);
        struct Case {
            const char* name;
            // QVariant covers both ways a price can be missing: never given a value, and cleared
            // to empty text. A name of spaces alone counts as empty too.
            QVariant price;
        } cases[] = {{"", 5.0}, {"Articol", QVariant()}, {"  ", 5.0}, {"Articol", ""}};
        for (const Case& c : cases) {
            ASSERT_TRUE(m->NewLine().Ok());
            ASSERT_TRUE(m->SetLineField("Name", c.name).Ok());
            // Clearing a field is not refused at this point, since a line may be incomplete while
            // it is being typed; PostLine is where it is checked.
            ASSERT_TRUE(m->SetLineField("Price", c.price).Ok());
            Beeps = 0;
            EXPECT_EQ(m->PostLine().Message(), "Specificati cel putin denumirea si pretul articolului!");
            EXPECT_EQ(Beeps, 1);
            // The refused line stays in edit so that the user can correct it; the test has to
            // cancel it before starting the next.
            EXPECT_TRUE(m->LineEditing());
            m->CancelLine();
        }
        // Text that is not a number is refused and the value stays as it was.
        ASSERT_TRUE(m->NewLine().Ok());
        ASSERT_TRUE(m->SetLineField("Price", "7").Ok());
        // Unlike a missing value, text that cannot be read as a number is refused at once by
        // SetLineField, and the earlier 7 survives.
        TOutcome o = m->SetLineField("Price", "sapte");
        // The message uses the caption of the price column, which differs between the kinds.
        EXPECT_EQ(o.Message(), QString("'sapte' nu este un numar valid pentru campul %1")
                                   .arg(kind->Quantities ? "Pret / UM" : "Pret"));
        EXPECT_DOUBLE_EQ(m->EditedLine().Price.value(), 7);
        if (kind->Quantities) {
            ASSERT_TRUE(m->SetLineField("Cant", "2").Ok());
            // A number followed by other text is refused as a whole; taking the leading 2 would
            // silently drop what the user wrote.
            EXPECT_EQ(m->SetLineField("Cant", "2 buc").Message(), "'2 buc' nu este un numar valid pentru campul Cant");
            EXPECT_DOUBLE_EQ(m->EditedLine().Cant.value(), 2);
        }
        m->CancelLine();
        EXPECT_EQ(Scalar(count).toInt(), 0);
    }
}

// A line never exists without its header: the first line of a new offer stores the header
// (as begun: date, author, texts) in the same transaction, so a program ended right after
// it leaves a whole offer; saving completes that header, cancelling removes both.
TEST_P(OfferEditorModelTest, TheFirstLineStoresItsHeaderWithIt)
{
    for (const TOfferKind* kind : kKinds) {
        SCOPED_TRACE(kind->HeaderTable.toStdString());
        // Counts lines whose Contor has no row in the header table; it must be 0 after every step.
        const QString orphans = QString(R"(SELECT COUNT(*) FROM "%1" L WHERE NOT EXISTS
                                           (SELECT 1 FROM "%2" H WHERE H."Contor" = L."Contor"))")
                                    .arg(kind->LineTable, kind->HeaderTable);
        const QString headers = QString(R"(SELECT COUNT(*) FROM "%1")").arg(kind->HeaderTable);
        auto m = Model(*kind);
        ASSERT_TRUE(m->Open().Ok());
        ASSERT_TRUE(m->SetHeaderText("Va oferim:").Ok());
        // Beginning an offer and typing its texts writes no header; an offer without lines lives
        // only in the model and the counter.
        EXPECT_EQ(Scalar(headers).toInt(), 0);
        TypeLine(*m, "Articol", 5.0);
        EXPECT_EQ(Scalar(orphans).toInt(), 0);
        // ASSERT is needed because the next statement reads fields out of that single row.
        ASSERT_EQ(Scalar(headers).toInt(), 1);
        const QVariantList h = Db().FirstRow(
            QString(R"(SELECT "Contor", "Data", "FilledBy", "Header" FROM "%1")").arg(kind->HeaderTable));
        // The values come in the order of the SELECT list. No client has been given yet, which
        // does not keep a line from being posted.
        EXPECT_EQ(h[0].toDouble(), m->CurrentContor());
        EXPECT_EQ(h[1].toDate(), Today);
        EXPECT_EQ(h[2].toString(), "AB");
        EXPECT_EQ(h[3].toString(), "Va oferim:");
        TypeLine(*m, "Altul", 6.0);
        // The second line finds its header already stored and must not insert another.
        EXPECT_EQ(Scalar(headers).toInt(), 1);
        // saved: the same header, completed
        ASSERT_TRUE(m->SetClient("C1").Ok());
        ASSERT_TRUE(m->PostHeader().Ok());
        EXPECT_EQ(Scalar(headers).toInt(), 1);
        EXPECT_EQ(Scalar(QString(R"(SELECT "Client" FROM "%1")").arg(kind->HeaderTable)).toString(), "C1");
        // a new offer cancelled after its first line: header and lines go together
        ASSERT_TRUE(m->NewDocument().Ok());
        TypeLine(*m, "Articol", 5.0);
        EXPECT_EQ(Scalar(headers).toInt(), 2);
        Answer = mrOk;
        ASSERT_TRUE(m->CancelHeader().Ok());
        // Only the cancelled offer's rows go; the saved one with its two lines stays.
        EXPECT_EQ(Scalar(headers).toInt(), 1);
        EXPECT_EQ(Scalar(orphans).toInt(), 0);
    }
}

// Texts longer than their field and dates the tables cannot hold are refused with one text
// on both engines, never cut, and nothing is written.
TEST_P(OfferEditorModelTest, WhatTheTablesCannotHoldIsRefusedNotCut)
{
    for (const TOfferKind* kind : kKinds) {
        SCOPED_TRACE(kind->HeaderTable.toStdString());
        auto m = Model(*kind);
        ASSERT_TRUE(m->Open().Ok());
        const QString lines = QString(R"(SELECT COUNT(*) FROM "%1")").arg(kind->LineTable);
        struct LineCase {
            const char* field;
            QString value;
            // Apart from the name, each value is one field's problem only, and the lengths lie
            // just past the limit, 31 for 30 or 256 for 255, so a limit off by one would show.
            QString message;
        } lineCases[] = {
            {"Name", QString(31, 'n'), "Valoare prea lunga pentru campul Denumire: cel mult 30 caractere"},
            {"Descript", QString(256, 'd'), "Valoare prea lunga pentru campul Descriere: cel mult 255 caractere"},
            {"Art", QString(31, 'a'), "Valoare prea lunga pentru campul Cod articol: cel mult 30 caractere"},
            {"Currency", "EURO", "Valoare prea lunga pentru campul Moneda: cel mult 3 caractere"},
        };
        for (const LineCase& c : lineCases) {
            ASSERT_TRUE(m->NewLine().Ok());
            ASSERT_TRUE(m->SetLineField("Name", "Articol").Ok());
            ASSERT_TRUE(m->SetLineField("Price", 5.0).Ok());
            // For the Name case this replaces the valid name set above. The overlong value is
            // accepted into the edited line and refused by PostLine.
            ASSERT_TRUE(m->SetLineField(c.field, c.value).Ok());
            const TOutcome o = m->PostLine();
            EXPECT_EQ(o.Message(), c.message) << c.field;
            // The refusal also names the field, not only the text, so the caller can tell which
            // one to return to.
            EXPECT_EQ(o.Refusal ? o.Refusal->Field : QString(), c.field);
            EXPECT_TRUE(m->LineEditing());
            m->CancelLine();
            EXPECT_EQ(Scalar(lines).toInt(), 0) << c.field;
        }
        // exactly the field's width is taken whole
        TypeLine(*m, QString(30, 'n'), 5.0);
        EXPECT_EQ(Scalar(QString(R"(SELECT "Name" FROM "%1")").arg(kind->LineTable)).toString(), QString(30, 'n'));
        ASSERT_TRUE(m->SetClient("C1").Ok());
        // The posted line has stored the header as begun; its Attn is kept here to prove that a
        // refused save does not change the row.
        const QString before = Scalar(QString(R"(SELECT "Attn" FROM "%1")").arg(kind->HeaderTable)).toString();
        struct HeaderCase {
            QDate date;
            QString attn, expl;
            QString message;
        } headerCases[] = {
            {Today, QString(21, 'a'), "", "Valoare prea lunga pentru campul In atentia: cel mult 20 caractere"},
            {Today, "", QString(41, 'e'), "Valoare prea lunga pentru campul Explicatie: cel mult 40 caractere"},
            {QDate(10000, 1, 1), "", "", "Data 01.01.10000 nu este intre anii 1 si 9999"},
            {QDate(-1, 1, 1), "", "", "Data 01.01.-1 nu este intre anii 1 si 9999"},
        };
        for (const HeaderCase& c : headerCases) {
            // All three fields are set again in every case, so the bad value of the case before
            // cannot cause the refusal.
            ASSERT_TRUE(m->SetDate(c.date).Ok());
            ASSERT_TRUE(m->SetAttn(c.attn).Ok());
            ASSERT_TRUE(m->SetExpl(c.expl).Ok());
            EXPECT_EQ(m->PostHeader().Message(), c.message);
            EXPECT_EQ(Scalar(QString(R"(SELECT COUNT(*) FROM "%1" WHERE "Client" IS NOT NULL)").arg(kind->HeaderTable))
                          .toInt(),
                      0);
            EXPECT_EQ(Scalar(QString(R"(SELECT "Attn" FROM "%1")").arg(kind->HeaderTable)).toString(), before);
        }
        Answer = mrOk;
        ASSERT_TRUE(m->CancelHeader().Ok());
    }
}

// The number of chosen articles decides the path: several are posted as lines in the order chosen,
// a single one only fills the line and leaves posting to the user.
TEST_P(OfferEditorModelTest, SeveralArticlesBecomeNumberedLinesOneArticleFillsTheLine)
{
    auto m = Model();
    ASSERT_TRUE(m->Open().Ok());
    ASSERT_TRUE(m->SetClient("C1").Ok());
    QStringList status;
    m->GetHooks().Status = [&](const QString& s) { status << s; };
    TypeLine(*m, "Manual", 1.0);
    ASSERT_TRUE(m->NewLine().Ok());  // the new line takes the first article
    // The hook below captures this vector by reference, so assigning to it later changes the
    // picker's answer without a new hook.
    std::vector<TArticleKey> chosen{{"TEVI", "T1"}, {"POMPE", "P1"}};
    m->GetHooks().CatLookup = [&](const QString&, const QString&) -> std::optional<std::vector<TArticleKey>> {
        return chosen;
    };
    ASSERT_TRUE(m->PickArticles().Ok());
    EXPECT_FALSE(m->LineEditing());
    EXPECT_EQ(status, (QStringList{" Inserez articolele selectate...", " OK."}));
    // The open blank line was used for the first article: 1 typed + 2 chosen = 3, with no empty
    // line left behind.
    ASSERT_EQ(m->LineCount(), 3);
    const TOfferLine& t = m->Lines()[1];
    EXPECT_EQ(t.ContorSec, 2);
    EXPECT_EQ(t.Group, "TEVI");
    EXPECT_EQ(t.Art, "T1");
    EXPECT_EQ(t.Name, "Teava cu un nume mult mai lung");  // cut to the field's 30 characters
    EXPECT_EQ(t.UM, "m");
    EXPECT_EQ(t.Currency, "LEI");
    const TOfferLine& p = m->Lines()[2];
    EXPECT_EQ(p.ContorSec, 3);
    EXPECT_EQ(p.Descript, "inox, 2 kW");
    EXPECT_EQ(p.Price, 100);
    EXPECT_EQ(p.Currency, "EUR");
    // One article: the picker starts at the line's article and the line stays in edit.
    ASSERT_TRUE(m->BeginLineEdit(0).Ok());
    chosen = {{"POMPE", "P1"}};
    ASSERT_TRUE(m->PickArticles().Ok());
    EXPECT_TRUE(m->LineEditing());
    // The line keeps its own number when an article replaces its content, so posting updates row 1
    // and adds none.
    EXPECT_EQ(m->EditedLine().ContorSec, 1);
    EXPECT_EQ(m->EditedLine().Name, "Pompa");
    ASSERT_TRUE(m->PostLine().Ok());
    EXPECT_EQ(Scalar(R"(SELECT "Art" FROM "Of_item" WHERE "Contor" = 1 AND "ContorSec" = 1)").toString(), "P1");
    ASSERT_TRUE(m->DeleteLine(0).Ok());
    EXPECT_EQ(m->LineCount(), 2);
}

TEST_P(OfferEditorModelTest, ClosingDropsAnUntouchedFirstOfferAndOtherwiseSaves)
{
    {
        auto m = Model();
        ASSERT_TRUE(m->Open().Ok());
        ASSERT_TRUE(m->CloseQuery().Ok());  // no saved offer, no line: dropped silently
        EXPECT_TRUE(Asked.isEmpty());
        EXPECT_EQ(Counter("NewCounterOff"), 0);
    }
    {
        // This model is gone before the next opens; only its saved offer 1 remains, and that
        // changes what closing does.
        auto m = Model();
        SavedOffer(*m);
    }
    auto m = Model();
    ASSERT_TRUE(m->Open().Ok());
    // With offers on file the empty new offer is saved, which is refused: the window stays.
    EXPECT_EQ(m->CloseQuery().Message(), OfferMsg::SaveRefused);
    ASSERT_TRUE(m->SetClient("C1").Ok());
    TypeLine(*m, "Articol", 3.0);
    // Now that client and line are there, the same call saves the offer; the checks below read the
    // completed row from the table.
    ASSERT_TRUE(m->CloseQuery().Ok());
    EXPECT_EQ(Scalar(R"(SELECT "Client" FROM "Offer" WHERE "Contor" = 2)").toString(), "C1");
    EXPECT_EQ(Scalar(R"(SELECT "FilledBy" FROM "Offer" WHERE "Contor" = 2)").toString(), "AB");
}

// The TEST_P bodies run only through this instantiation, which supplies the parameter they are run
// with.
INSTANTIATE_DB_TEST(OfferEditorModelTest);

}  // namespace
