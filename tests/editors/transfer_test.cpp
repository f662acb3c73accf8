// The transfer of an issue document to another warehouse: the dispatch note it becomes,
// the receipt and its stock in the target warehouse, with and without an agent; a failure
// at the second receipt line, a second transfer and a user without rights changing
// nothing; the dialog's choices; the window's command and its Ctrl+R.
#include "documents/document_service.h"
#include "editors/issue_editor.h"
#include "editors/transfer_dialog.h"
#include "documents/receipt_service.h"
#include "documents/transfer_service.h"
#include "controls/db_grid.h"
#include "controls/widget_helpers.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

class TransferTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Settings.RoundToUnits = false;
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'), ('G2', 'Depozit'))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('C1', 'Client unu'))");
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name", "Acces") VALUES ('AB', 'Ana', 0), ('ZZ', 'Zoe', 2))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Cont_marfa", "Cont_TVA_Intrari")
                     VALUES ('GR', 'A1', 'Surub', 19, '371', '4426'), ('GR', 'A2', 'Piulita', 19, '372', '4427'))");
        stock("G1", "A1", 10, "", "", 50);
        stock("G1", "A2", 4, "L7", "XY", 30);
        // A row of the target warehouse with the same article and price but another agent:
        // the receipt must not land on it.
        stock("G2", "A1", 10, "", "QQ", 5);
    }
    void stock(const QString& wh, const QString& art, double price, const QString& lot, const QString& agent, double qty)
    {
        Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                     "Cantitate") VALUES (?, 'GR', ?, ?, ?, ?, ?))",
                  {wh, art, price, lot, agent, qty});
    }
    // An invoice of client C1 with a due date, its payment row and two lines from G1.
    double Invoice(const QString& agent = "AB")
    {
        TDocumentService svc(Db(), DocPolicy::Issue(), Settings, TLoggedUser{agent, "X", 0}, Today);
        const NewDocResult d = svc.NewDocument(Today);
        EXPECT_TRUE(d.Outcome.Ok());
        const double contor = d.Header.Contor;
        Db().Exec(R"(UPDATE "Doc_out" SET "Tip" = 'FCT', "Numar" = 77, "Client" = 'C1', "Data_scadenta" = ?,
                     "Explicatie" = 'Marfa' WHERE "Contor" = ?)",
                  {Today.addDays(30), contor});
        Db().Exec(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Suma") VALUES ('C1', ?, ?, 50))",
                  {contor, Today});
        line(svc, contor, "A1", 10, 20, 3);
        line(svc, contor, "A2", 4, 9, 2);
        return contor;
    }
    void line(TDocumentService& svc, double contor, const QString& art, double price, double sale, double qty)
    {
        DocLine l;
        l.Contor = contor;
        l.Warehouse = "G1";
        l.Group = "GR";
        l.Article = art;
        l.PurchasePrice = price;
        l.SalePrice = sale;
        l.Qty = qty;
        EXPECT_TRUE(svc.PostLine(l, "FCT").Outcome.Ok());
    }
    TTransferService Service(TLoggedUser user = {"AB", "Ana", 0})
    {
        return TTransferService(Db(), Settings, std::move(user), Today);
    }
    double StockOf(const QString& wh, const QString& art, double price, const QString& lot, const QString& agent)
    {
        const QVariant v = Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_gestiune" = ? AND "Cod_grupa" = 'GR'
                                     AND "Cod_articol" = ? AND "Pret_achizitie" = ? AND "Lot" = ? AND "Agent" = ?)",
                                  {wh, art, price, lot, agent});
        return v.isValid() ? v.toDouble() : 0;
    }
    // Every row of the tables a transfer writes, as text, for before-and-after comparisons.
    QStringList Snapshot()
    {
        QStringList rows;
        for (const char* t : {"Doc_out", "Item_out", "Doc_in", "Item_in", "Stoc", "Clnpay", "Cfser", "Counter"}) {
            QSqlQuery q = Db().Exec(QString("SELECT * FROM %1").arg(QuoteIdent(t)));
            while (q.next()) {
                QStringList values{t};
                for (int i = 0; i < q.record().count(); ++i) values << q.value(i).toString();
                rows << values.join('|');
            }
        }
        rows.sort();
        return rows;
    }
    void FailSecondReceiptLine()
    {
        if (IsPg()) {
            Db().ExecRaw(R"(CREATE FUNCTION gp_fail() RETURNS trigger AS $$ BEGIN
                            IF NEW."Contor_secundar" = 2 THEN RAISE EXCEPTION 'disc plin'; END IF; RETURN NEW; END $$
                            LANGUAGE plpgsql)");
            Db().ExecRaw(R"(CREATE TRIGGER gp_fail BEFORE INSERT ON "Item_in" FOR EACH ROW EXECUTE FUNCTION gp_fail())");
        } else {
            Db().ExecRaw(R"(CREATE TRIGGER gp_fail BEFORE INSERT ON "Item_in" WHEN NEW."Contor_secundar" = 2
                            BEGIN SELECT RAISE(ABORT, 'disc plin'); END)");
        }
    }

    TSettings Settings;
    QDate Today{2026, 3, 10};
};

TEST_P(TransferTest, FlagsSayWhatTheDocumentWillLose)
{
    const double doc = Invoice();
    EXPECT_EQ(Service().Flags(doc), (TTransferFlags{true, true, true}));
    Db().Exec(R"(UPDATE "Doc_out" SET "Tip" = 'AE', "Client" = NULL WHERE "Contor" = ?)", {doc});
    Db().Exec(R"(UPDATE "Item_out" SET "Pret_vinzare" = "Pret_achizitie" WHERE "Contor" = ?)", {doc});
    EXPECT_EQ(Service().Flags(doc), (TTransferFlags{false, false, false}));
}

TEST_P(TransferTest, AnInvoiceBecomesADispatchNoteAndTheGoodsEnterTheTargetWarehouse)
{
    const double doc = Invoice();
    const TTransferResult r = Service().Transfer(doc, {"G2", false, {}});
    ASSERT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
    EXPECT_EQ(r.ReceiptContor, 1);
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterIn" FROM "Counter")").toDouble(), 1);

    // The issue document: no client, no due date, "AE", explained; its payment row gone.
    QSqlQuery h = Db().Exec(R"(SELECT "Client", "Tip", "Explicatie", "Data_scadenta", "Numar" FROM "Doc_out"
                               WHERE "Contor" = ?)",
                            {doc});
    ASSERT_TRUE(h.next());
    EXPECT_TRUE(h.value(0).isNull());
    EXPECT_EQ(h.value(1).toString(), "AE");
    EXPECT_EQ(h.value(2).toString(), "Transfer");
    EXPECT_TRUE(h.value(3).isNull());
    EXPECT_EQ(h.value(4).toDouble(), 77);
    h.finish();
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Clnpay")").toInt(), 0);
    // Its lines at purchase price without VAT; their stock in G1 stays taken.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out" WHERE "Contor" = ? AND "Pret_vinzare" = "Pret_achizitie"
                        AND "TVA" = 0 AND "Pret_vz_echiv_USD" = 0)",
                     {doc})
                  .toInt(),
              2);
    EXPECT_EQ(StockOf("G1", "A1", 10, "", ""), 47);
    EXPECT_EQ(StockOf("G1", "A2", 4, "L7", "XY"), 28);

    // The receipt: the document's dates and number, "AE", "Transfer".
    QSqlQuery in = Db().Exec(R"(SELECT "Data_inregistrarii", "Numar", "Tip", "Data", "Explicatie", "Furnizor"
                                FROM "Doc_in" WHERE "Contor" = 1)");
    ASSERT_TRUE(in.next());
    EXPECT_EQ(in.value(1).toDouble(), 77);
    EXPECT_EQ(in.value(2).toString(), "AE");
    EXPECT_EQ(in.value(4).toString(), "Transfer");
    EXPECT_TRUE(in.value(5).isNull());
    in.finish();
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_in" WHERE "Contor" = 1 AND "Data_inregistrarii" = ? AND "Data" = ?)",
                     {Today, Today})
                  .toInt(),
              1);
    // Its lines from 1, in line order, at the target, VAT 0, the catalog's accounts, no agent.
    QSqlQuery lines = Db().Exec(R"(SELECT "Contor_secundar", "Cod_gestiune", "Cod_articol", "Lot", "Cantitate",
                                   "Pret_achizitie_lei", "TVA", "Cont_marfa", "Cont_TVA_Intrari", "Agent",
                                   "Pret_achizitie_valuta", "Valuta"
                                   FROM "Item_in" WHERE "Contor" = 1 ORDER BY "Contor_secundar")");
    const struct {
        double sec;
        const char *art, *lot;
        double qty, price;
        const char *goods, *vat;
    } want[] = {{1, "A1", "", 3, 10, "371", "4426"}, {2, "A2", "L7", 2, 4, "372", "4427"}};
    for (const auto& w : want) {
        ASSERT_TRUE(lines.next());
        EXPECT_EQ(lines.value(0).toDouble(), w.sec);
        EXPECT_EQ(lines.value(1).toString(), "G2");
        EXPECT_EQ(lines.value(2).toString(), w.art);
        EXPECT_EQ(lines.value(3).toString(), w.lot);
        EXPECT_EQ(lines.value(4).toDouble(), w.qty);
        EXPECT_EQ(lines.value(5).toDouble(), w.price);
        EXPECT_EQ(lines.value(6).toDouble(), 0);
        EXPECT_EQ(lines.value(7).toString(), w.goods);
        EXPECT_EQ(lines.value(8).toString(), w.vat);
        EXPECT_TRUE(lines.value(9).isNull());
        EXPECT_TRUE(lines.value(10).isNull());
        EXPECT_TRUE(lines.value(11).isNull());
    }
    EXPECT_FALSE(lines.next());
    lines.finish();
    // The target's stock on the six-field rows: the other agent's row is left alone.
    EXPECT_EQ(StockOf("G2", "A1", 10, "", ""), 3);
    EXPECT_EQ(StockOf("G2", "A1", 10, "", "QQ"), 5);
    EXPECT_EQ(StockOf("G2", "A2", 4, "L7", ""), 2);
}

TEST_P(TransferTest, TheChosenAgentOwnsTheReceiptLinesAndTheirStock)
{
    const double doc = Invoice();
    ASSERT_TRUE(Service().Transfer(doc, {"G2", true, "QQ"}).Outcome.Ok());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_in" WHERE "Agent" = 'QQ')").toInt(), 2);
    EXPECT_EQ(StockOf("G2", "A1", 10, "", "QQ"), 8);
    EXPECT_EQ(StockOf("G2", "A2", 4, "L7", "QQ"), 2);
    EXPECT_EQ(StockOf("G2", "A1", 10, "", ""), 0);
}

TEST_P(TransferTest, ADispatchNoteWithoutClientKeepsItsHeaderButItsDueDate)
{
    const double doc = Invoice();
    Db().Exec(R"(UPDATE "Doc_out" SET "Tip" = 'AE', "Client" = NULL, "Explicatie" = 'Mutare' WHERE "Contor" = ?)", {doc});
    ASSERT_TRUE(Service().Transfer(doc, {"G2", false, {}}).Outcome.Ok());
    EXPECT_EQ(Scalar(R"(SELECT "Explicatie" FROM "Doc_out" WHERE "Contor" = ?)", {doc}).toString(), "Mutare");
    EXPECT_TRUE(Scalar(R"(SELECT "Data_scadenta" FROM "Doc_out" WHERE "Contor" = ?)", {doc}).isNull());
    // The payment row of another kind is not the transfer's business.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Clnpay")").toInt(), 1);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_in")").toInt(), 2);
}

TEST_P(TransferTest, AFailureAtTheSecondLineLeavesEverythingAsItWas)
{
    const double doc = Invoice();
    const QStringList before = Snapshot();
    FailSecondReceiptLine();
    const TTransferResult r = Service().Transfer(doc, {"G2", true, "AB"});
    EXPECT_FALSE(r.Outcome.Ok());
    EXPECT_TRUE(r.IsError);
    EXPECT_TRUE(r.Outcome.Message().startsWith(QString(TransferMsg::AccessError) + "\n"));
    EXPECT_TRUE(r.Outcome.Message().contains("disc plin")) << r.Outcome.Message().toStdString();
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(TransferTest, RefusalsChangeNothing)
{
    const double doc = Invoice("AB");
    const QStringList before = Snapshot();
    struct Case {
        const char* what;
        TLoggedUser user;
        TTransferTarget target;
        QString message;
    } cases[] = {
        {"another agent's document", {"ZZ", "Zoe", 2}, {"G2", false, {}}, DocMsg::NoRights},
        {"no warehouse", {"AB", "Ana", 0}, {"", false, {}}, TransferMsg::NoTarget},
        {"unknown warehouse", {"AB", "Ana", 0}, {"G9", false, {}}, TransferMsg::NoTarget},
    };
    for (const Case& c : cases) {
        const TTransferResult r = Service(c.user).Transfer(doc, c.target);
        EXPECT_EQ(r.Outcome.Message(), c.message) << c.what;
        EXPECT_FALSE(r.IsError) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
    }
    // A document without lines has nothing to transfer.
    TDocumentService svc(Db(), DocPolicy::Issue(), Settings, TLoggedUser{"AB", "Ana", 0}, Today);
    const double empty = svc.NewDocument(Today).Header.Contor;
    EXPECT_EQ(Service().Transfer(empty, {"G2", false, {}}).Outcome.Message(), DocMsg::NoLines);
}

// A document is transferred once: its goods arrive in the target warehouse once, however
// often the command is given. Another dispatch note of the same day and number (both 0)
// with the same goods is another document and is transferred too. Deleting the receipt
// frees its document; a document whose receipt is there keeps its id.
TEST_P(TransferTest, ADocumentIsTransferredOnceAnotherOfTheSameDayAndNumberToo)
{
    const double first = Invoice(), second = Invoice();
    Db().Exec(R"(UPDATE "Doc_out" SET "Tip" = 'AE', "Numar" = 0, "Client" = NULL)");
    Db().Exec(R"(DELETE FROM "Clnpay")");
    for (double doc : {first, second}) {
        const TTransferResult r = Service().Transfer(doc, {"G2", false, {}});
        ASSERT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
    }
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_in" WHERE "Tip" = 'AE' AND "Numar" = 0)").toInt(), 2);
    EXPECT_EQ(StockOf("G2", "A1", 10, "", ""), 6);  // 3 from each
    EXPECT_EQ(StockOf("G2", "A2", 4, "L7", ""), 4);

    // The same document again: refused with its receipt's number, nothing written.
    const QStringList after = Snapshot();
    for (double doc : {first, second}) {
        const TTransferResult again = Service().Transfer(doc, {"G2", false, {}});
        EXPECT_EQ(again.Outcome.Message(), TransferMsg::AlreadyTransferred(doc == first ? 1 : 2));
        EXPECT_FALSE(again.IsError);
        EXPECT_EQ(Service().Check(doc).Message(), again.Outcome.Message());
    }
    EXPECT_EQ(Snapshot(), after);
    EXPECT_EQ(StockOf("G2", "A1", 10, "", ""), 6);
    // The rights check still comes first.
    EXPECT_EQ(Service({"ZZ", "Zoe", 2}).Transfer(first, {"G2", false, {}}).Outcome.Message(), DocMsg::NoRights);

    // The newest note deleted: its id stays taken while its receipt is there, so the next
    // document is not taken for a transferred one.
    TDocumentService svc(Db(), DocPolicy::Issue(), Settings, TLoggedUser{"AB", "Ana", 0}, Today);
    ASSERT_TRUE(svc.DeleteDocument(second).Ok());
    const double next = Invoice();
    EXPECT_NE(next, second);
    EXPECT_TRUE(Service().Transfer(next, {"G2", false, {}}).Outcome.Ok());

    // The first one's receipt deleted: the document may be transferred again.
    TReceiptService receipts(Db(), Settings, TLoggedUser{"AB", "Ana", 0}, Today);
    ASSERT_TRUE(receipts.DeleteDocument(*Service().TransferReceipt(first)).Ok());
    EXPECT_FALSE(Service().TransferReceipt(first).has_value());
    EXPECT_TRUE(Service().Transfer(first, {"G2", false, {}}).Outcome.Ok());
    EXPECT_EQ(StockOf("G2", "A1", 10, "", ""), 9);  // 3 from each of the three documents
}

// ---------------------------------------------------------------- the dialog

TEST(TransferDialogModel, ChoicesAndOk)
{
    struct Case {
        const char* what;
        QString clicked;
        bool untick;
        QString agentClicked;
        bool tickAgain;
        QString currentWarehouse, currentAgent;
        bool ok;
        TTransferTarget want;
    } cases[] = {
        {"clicked warehouse, no agent", "G2", false, "", false, "G1", "AB", true, {"G2", false, ""}},
        {"nothing clicked: the current row", "", false, "", false, "G1", "AB", true, {"G1", false, ""}},
        {"no warehouse at all", "", false, "", false, "", "", false, {}},
        {"agent clicked", "G2", true, "ZZ", false, "G1", "AB", true, {"G2", true, "ZZ"}},
        {"agent box unticked, no click: the current row", "G2", true, "", false, "G1", "AB", true, {"G2", true, "AB"}},
        {"ticked again: the choice is forgotten", "G2", true, "ZZ", true, "G1", "AB", true, {"G2", false, ""}},
    };
    for (const Case& c : cases) {
        TTransferDlgModel m;
        EXPECT_TRUE(m.NoAgent());
        EXPECT_FALSE(m.AgentGridEnabled());
        if (!c.clicked.isEmpty()) m.WarehouseTaken(c.clicked);
        m.AgentTaken("XX");  // ignored while the box is ticked
        if (c.untick) m.SetNoAgent(false);
        if (!c.agentClicked.isEmpty()) m.AgentTaken(c.agentClicked);
        if (c.tickAgain) m.SetNoAgent(true);
        const TOutcome o = m.Accept(c.currentWarehouse, c.currentAgent);
        EXPECT_EQ(o.Ok(), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(o.Message(), TransferMsg::NoTarget) << c.what;
            continue;
        }
        EXPECT_EQ(m.Target().Warehouse, c.want.Warehouse) << c.what;
        EXPECT_EQ(m.Target().AgentChosen, c.want.AgentChosen) << c.what;
        EXPECT_EQ(m.Target().Agent, c.want.Agent) << c.what;
    }
}

TEST_P(TransferTest, DialogShowsTheFlagsAndTakesTheCurrentWarehouseOnOk)
{
    TScriptedAnswerer answers;
    TTransferDocDlg dlg(nullptr, Db(), {true, false, true});
    EXPECT_EQ(dlg.windowTitle(), "Transfer spre o alta gestiune");
    EXPECT_TRUE(dlg.ClientBox->isChecked());
    EXPECT_FALSE(dlg.TypeBox->isChecked());
    dlg.TypeBox->click();  // shows only: it goes back, with a beep
    EXPECT_FALSE(dlg.TypeBox->isChecked());
    EXPECT_EQ(answers.beeps, 1);
    EXPECT_TRUE(dlg.NoAgentBox->isChecked());
    EXPECT_FALSE(dlg.AgentGrid->isEnabled());
    // Warehouses by name: "Depozit" (G2) comes first.
    EXPECT_EQ(dlg.CurrentWarehouse(), "G2");
    dlg.NoAgentBox->setChecked(false);
    EXPECT_TRUE(dlg.AgentGrid->isEnabled());
    EXPECT_EQ(dlg.CurrentAgent(), "AB");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Model().Target().Warehouse, "G2");
    EXPECT_EQ(dlg.Model().Target().Agent, "AB");
    EXPECT_TRUE(answers.messages.empty());
}

// The dialog speaks Romanian, starts off the warehouse the goods come from, and is done by
// keys: Tab leaves the warehouse grid, Enter in it is OK with its current row; the service
// names the document's source warehouses.
TEST_P(TransferTest, DialogStartsOffTheSourceAndIsDoneByKeys)
{
    EXPECT_EQ(TTransferService(Db(), Settings, {"AB", "Ana", 0}, Today).SourceWarehouses(Invoice()), QStringList{"G1"});
    TScriptedAnswerer answers;
    {
        // By name "Depozit" (G2) comes first; the document's own warehouse is passed over.
        TTransferDocDlg dlg(nullptr, Db(), {}, {"G2"});
        EXPECT_EQ(dlg.CurrentWarehouse(), "G1");
        EXPECT_EQ(dlg.CancelBtn->text(), "&Renunta");
        ASSERT_EQ(dlg.AgentGrid->Columns().Count(), 2);
        EXPECT_EQ(dlg.AgentGrid->Columns()[0].Title.Caption(), "Nume");
        EXPECT_EQ(dlg.AgentGrid->Columns()[1].Title.Caption(), "Initiale");
        ASSERT_TRUE(ShowActive(&dlg));
        ASSERT_TRUE(dlg.GestGrid->hasFocus());
        QTest::keyClick(dlg.GestGrid, Qt::Key_Tab);
        EXPECT_FALSE(dlg.GestGrid->hasFocus());
        dlg.GestGrid->setFocus();
        QTest::keyClick(dlg.GestGrid, Qt::Key_Up);
        QTest::keyClick(dlg.GestGrid, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Model().Target().Warehouse, "G2");
    }
    {
        // Every warehouse a source: the grid stays on its first.
        TTransferDocDlg dlg(nullptr, Db(), {}, {"G1", "G2"});
        EXPECT_EQ(dlg.CurrentWarehouse(), "G2");
    }
    EXPECT_TRUE(answers.messages.empty());
}

TEST_P(TransferTest, DialogRefusesOkWithoutWarehouses)
{
    Db().Exec(R"(DELETE FROM "Gest")");
    TScriptedAnswerer answers;
    TTransferDocDlg dlg(nullptr, Db(), {});
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(answers.Saw(TransferMsg::NoTarget));
}

// ---------------------------------------------------------------- the window's command

TEST_P(TransferTest, TheIssueWindowTransfersAndShowsTheDispatchNote)
{
    const double doc = Invoice();
    TScriptedAnswerer answers;
    std::vector<TTransferFlags> asked;
    const TTransferDlgRunner previous = SetTransferDlgRunner([&](const TTransferFlags& f) -> std::optional<TTransferTarget> {
        asked.push_back(f);
        return TTransferTarget{"G2", false, {}};
    });
    {
        TDocOutForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
        ASSERT_EQ(form.Model().Header().Contor, doc);
        form.Transfer1Click();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], (TTransferFlags{true, true, true}));
        EXPECT_EQ(form.Model().Header().Tip, "AE");
        EXPECT_EQ(form.HeaderEdit("Client")->text(), "");
        EXPECT_EQ(form.Model().Lines()[0].SalePrice, 10.0);
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_in")").toInt(), 2);

        // Again: refused before the dialog, with its message.
        form.Transfer1Click();
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_TRUE(answers.Saw(TransferMsg::AlreadyTransferred(1)));
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_in")").toInt(), 2);

        // Ctrl+R in an entry control is that control's refresh, never the transfer.
        QLineEdit* edit = form.HeaderEdit("Explicatie");
        QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_R, Qt::ControlModifier);
        QApplication::sendEvent(edit, &over);
        EXPECT_TRUE(over.isAccepted());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(asked.size(), 1u);
        QKeyEvent overGrid(QEvent::ShortcutOverride, Qt::Key_R, Qt::ControlModifier);
        QApplication::sendEvent(form.Grid(), &overGrid);
        EXPECT_TRUE(overGrid.isAccepted());
    }
    SetTransferDlgRunner(previous);
}

}  // namespace

INSTANTIATE_DB_TEST(TransferTest);
