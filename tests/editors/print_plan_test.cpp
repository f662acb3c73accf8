// The print sequence of one document on both engines: the fixed order of the steps, the
// numbers each step draws, a series exhausted or a print dialog cancelled skipping its step
// only, pre-printed stationery, reprints with the same numbers and no new series rows, the
// fiscal-receipt row kept through changes, and the issue editor's "&Listeaza".
#include "documents/document_service.h"
#include "editors/issue_editor.h"
#include "printing/print_options_form.h"
#include "printing/print_plan.h"
#include "controls/print_settings.h"
#include "platform/core/formats.h"
#include "platform/report/report.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QStringList>

// GoogleTest finds `PrintTo` by the namespace of its argument's type, so it has to stand in Qt's
// namespace, which may be the global one. It puts each item on its own line, which makes a failed
// comparison of call lists readable.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << "\n  " << l.join("\n  ").toStdString(); }
QT_END_NAMESPACE

namespace {

TEST(PrintPlanTexts, NumberTexts)
{
    // The number is left-aligned in twelve places after the series and one space: "12" is followed
    // by ten blanks. An empty series keeps the separating space, and 12.6 is rounded to 13, as the
    // numbers are doubles.
    EXPECT_EQ(SeriesNumberText("FA", 12), "FA 12          ");
    EXPECT_EQ(SeriesNumberText("", 1234567), " 1234567     ");
    EXPECT_EQ(FiscalReceiptNumberText("CF", 7), "CF    Nr.    7           ");
    EXPECT_EQ(SeriesNumberText("AB", 12.6), "AB 13          ");
}

// Fixture that runs the print sequence against recording hooks, so a test compares the dialogs and
// forms, in order, as plain texts. `Calls` holds dialogs and forms, `Notes` the messages; both
// grow until a test clears them.
class PrintPlanTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Each series starts at a different number (100, 1, 50 and 7), so a number in an expected
        // text tells which series it came from. The dispatch series is short, 50 to 60, which
        // brings its end within reach.
        Settings.InvoiceSeries = "FA";
        Settings.InvoiceFirstNumber = 100;
        Settings.InvoiceLastNumber = 900;
        Settings.FiscalReceiptSeries = "CF";
        Settings.FiscalReceiptFirstNumber = 1;
        Settings.FiscalReceiptLastNumber = 1000;
        Settings.DispatchNoteSeries = "AV";
        Settings.DispatchNoteFirstNumber = 50;
        Settings.DispatchNoteLastNumber = 60;
        Settings.ReceiptFirstNumber = 7;
        Settings.RoundToUnits = false;
        // The flag is bound as a parameter, so the statement holds no boolean literal that the two
        // engines might write differently.
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Lock") VALUES ('C1', 'Client unu', ?))", {false});
    }

    // Records every dialog and form; the print settings dialog answers from `DialogAnswers`
    // (then OK).
    TDocumentPrintHooks Recording()
    {
        // The hooks write to the fixture through `this`, so several sets made in one test add to
        // the same lists and consume the same `DialogAnswers`.
        TDocumentPrintHooks h;
        h.PrintDialog = [this] {
            Calls << "dialog";
            // Answers are used up one per dialog; with none left the dialog is confirmed, so a
            // test lists only as many as it needs.
            if (DialogAnswers.isEmpty()) return true;
            return DialogAnswers.takeFirst();
        };
        h.Notify = [this](const QString& text, TMsgDlgType) { Notes << text; };
        h.Invoice = [this](const QString& text, bool footer, bool inCurrency, double contor) {
            // Flags are written as 0 or 1: "invoice [FA 100         ] 1 0 1" is the footer on, not
            // in currency, document 1.
            Calls << QString("invoice [%1] %2 %3 %4").arg(text).arg(footer).arg(inCurrency).arg(contor);
            return true;
        };
        h.FiscalReceipt = [this](const QString& text, double contor) {
            Calls << QString("receipt [%1] %2").arg(text).arg(contor);
            return true;
        };
        h.InvoiceWithReceipt = [this](const QString& inv, const QString& fiscal, bool footer, double cash,
                                      double contor) {
            // The last three values are the footer flag, the cash receipt number and the document:
            // "1 7 1" is footer on, receipt 7, document 1.
            Calls << QString("invoice+receipt [%1] [%2] %3 %4 %5").arg(inv, fiscal).arg(footer).arg(cash).arg(contor);
            return true;
        };
        h.DispatchNote = [this](const QString& text, bool footer, double contor) {
            Calls << QString("dispatch [%1] %2 %3").arg(text).arg(footer).arg(contor);
            return true;
        };
        h.Voucher = [this](const QString& expl, bool show, const QString& date, double contor) {
            Calls << QString("voucher [%1] %2 %3 %4").arg(expl).arg(show).arg(date).arg(contor);
            return true;
        };
        h.PrePrintedInvoice = [this](double contor, bool comment, bool second) {
            Calls << QString("pre-printed invoice %1 %2 %3").arg(contor).arg(comment).arg(second);
            return true;
        };
        h.PrePrintedDispatchNote = [this](double contor, bool comment, bool second) {
            Calls << QString("pre-printed dispatch %1 %2 %3").arg(contor).arg(comment).arg(second);
            return true;
        };
        return h;
    }
    // Without `paid` no payment row is written, which is not the same as a payment of zero: the
    // preset of an "FCT" depends on it. `contor` also serves as the payment's `Nrcrt`, so payments
    // of different documents stay distinct.
    void Document(double contor, const QString& tip, std::optional<double> paid = std::nullopt,
                  const QString& explanation = "Hrana martie")
    {
        Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client",
                     "Explicatie", "Agent") VALUES (?, ?, 1, ?, ?, 'C1', ?, 'AB'))",
                  {contor, RegDate, tip, RegDate, explanation});
        if (paid)
            Db().Exec(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Nrcrt", "Suma")
                         VALUES ('C1', ?, ?, ?, ?))",
                      {contor, RegDate, contor, *paid});
    }
    int Rows(const char* table) { return Scalar(QString("SELECT COUNT(*) FROM %1").arg(QuoteIdent(table))).toInt(); }
    // Prints document 1 and returns the mask of the steps that were really printed, so a skipped
    // step shows as a missing bit. The explanation equals the default of `Document`.
    int Run(int mask, TPrintSwitches switches = {true, true, false})
    {
        return RunPrintPlan(Db(), Settings, {1, RegDate, "Hrana martie"}, mask, switches, Recording());
    }

    TSettings Settings;
    QDate RegDate{2026, 3, 10};
    QStringList Calls, Notes;
    QList<bool> DialogAnswers;
};

TEST_P(PrintPlanTest, EachStepDrawsItsNumberInTheFixedOrder)
{
    Document(1, "FCT");
    // 31 has all five step bits set. The combined form shows invoice 100 and fiscal number 1
    // again, because the document already drew them in the first two steps; only the cash number 7
    // is new there. The fiscal number is written with "Nr." on the receipt alone and in the short
    // form on the combined one.
    EXPECT_EQ(Run(31), 31);
    EXPECT_EQ(Calls, (QStringList{
                         "dialog",
                         "invoice [FA 100         ] 1 0 1",
                         "dialog",
                         "receipt [CF    Nr.    1           ] 1",
                         "dialog",
                         "invoice+receipt [FA 100         ] [CF 1           ] 1 7 1",
                         // Printed with another document, the note keeps that one's print settings.
                         "dispatch [AV 50          ] 1 1",
                         "dialog",
                         "voucher [Hrana martie] 1 " + DateToStr(RegDate) + " 1",
                     }));
    EXPECT_TRUE(Notes.isEmpty());
}

// The cases run on one document without resetting the series, so the combined case repeats 100 and
// 1 from the cases before it. The empty switches turn the flags to 0, and a dispatch note printed
// alone does ask the dialog.
TEST_P(PrintPlanTest, OneKindPerPrint)
{
    struct Case {
        int Mask;
        QStringList Calls;
    } cases[] = {
        {PrintMask::Invoice, {"dialog", "invoice [FA 100         ] 0 0 1"}},
        {PrintMask::Receipt, {"dialog", "receipt [CF    Nr.    1           ] 1"}},
        {PrintMask::InvoiceWithReceipt, {"dialog", "invoice+receipt [FA 100         ] [CF 1           ] 0 7 1"}},
        {PrintMask::DispatchNote, {"dialog", "dispatch [AV 50          ] 0 1"}},
        {PrintMask::Voucher, {"dialog", "voucher [Hrana martie] 0 " + DateToStr(RegDate) + " 1"}},
        {0, {}},
    };
    Document(1, "FCT");
    for (const Case& c : cases) {
        Calls.clear();
        EXPECT_EQ(Run(c.Mask, {}), c.Mask);
        EXPECT_EQ(Calls, c.Calls) << c.Mask;
    }
}

TEST_P(PrintPlanTest, AReprintShowsTheSameNumbersAndAddsNoSeriesRows)
{
    Document(1, "FCT", 119.0);
    Document(2, "FCT", 50.0);
    Run(PrintMask::InvoiceWithReceipt | PrintMask::DispatchNote);
    const QStringList first = Calls;
    const int rows = Rows("Fctser") + Rows("Cfser") + Rows("Chser") + Rows("Aeser");
    // One row each for the invoice, the fiscal receipt, the cash receipt and the dispatch note.
    EXPECT_EQ(rows, 4);
    // Another document draws the next numbers meanwhile.
    RunPrintPlan(Db(), Settings, {2, RegDate, ""}, PrintMask::InvoiceWithReceipt, {}, Recording());
    Calls.clear();
    Run(PrintMask::InvoiceWithReceipt | PrintMask::DispatchNote);
    EXPECT_EQ(Calls, first);
    // The three added rows are those of document 2: invoice, fiscal and cash receipt. The reprint
    // of document 1 added none, although the series had moved on in between.
    EXPECT_EQ(Rows("Fctser") + Rows("Cfser") + Rows("Chser") + Rows("Aeser"), rows + 3);
}

TEST_P(PrintPlanTest, AnExhaustedSeriesSkipsItsStepOnly)
{
    Document(1, "FCT");
    // 900 is the last invoice number allowed, so the next would be 901. The row belongs to a
    // `Contor` that no document here uses, so document 1 has no number of its own to fall back on.
    Db().Exec(R"(INSERT INTO "Fctser" ("Contor", "Serie", "Number") VALUES (99, 'FA', 900))");
    EXPECT_EQ(Run(PrintMask::Invoice | PrintMask::Receipt | PrintMask::DispatchNote | PrintMask::Voucher),
              PrintMask::Receipt | PrintMask::DispatchNote | PrintMask::Voucher);
    EXPECT_EQ(Notes, QStringList{"Actuala serie de numere de factura s-a epuizat!"});
    EXPECT_EQ(Calls.filter("invoice").size(), 0);
    EXPECT_EQ(Calls.filter("receipt").size(), 1);
    EXPECT_EQ(Calls.filter("dispatch").size(), 1);
    EXPECT_EQ(Calls.filter("voucher").size(), 1);
    // The two are for the receipt and the voucher: the dispatch note, printed along with others,
    // asks none.
    EXPECT_EQ(Calls.filter("dialog").size(), 2);  // no print dialog for the skipped invoice

    // The invoice with receipt needs all three numbers: none is spent when one is refused.
    Notes.clear();
    Calls.clear();
    EXPECT_EQ(Run(PrintMask::InvoiceWithReceipt), 0);
    EXPECT_EQ(Notes, QStringList{"Actuala serie de numere de factura s-a epuizat!"});
    EXPECT_TRUE(Calls.isEmpty());
    // `Cfser` is not checked here because the receipt printed above already took a fiscal number
    // for this document.
    EXPECT_EQ(Rows("Chser"), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Fctser" WHERE "Contor" = 1)").toInt(), 0);

    // A series near its end still prints, after its warning.
    Db().Exec(R"(DELETE FROM "Aeser")");
    // With 58 used and 60 the last, 59 and 60 are left, hence the 2 in the message: it counts
    // before this note takes 59. The warning does not stop the step.
    Db().Exec(R"(INSERT INTO "Aeser" ("Contor", "Serie", "Number") VALUES (98, 'AV', 58))");
    Notes.clear();
    Calls.clear();
    Document(3, "AE");
    EXPECT_EQ(RunPrintPlan(Db(), Settings, {3, RegDate, ""}, PrintMask::DispatchNote, {}, Recording()),
              PrintMask::DispatchNote);
    EXPECT_EQ(Notes, QStringList{"Mai puteti emite 2 avize de expeditie pîna la epuizarea seriei!"});
    EXPECT_EQ(Calls.last(), "dispatch [AV 59          ] 0 3");
}

TEST_P(PrintPlanTest, ACancelledPrintDialogSkipsItsStep)
{
    Document(1, "FCT");
    // The answers go in step order: no to the invoice, yes to the receipt, yes to the voucher. The
    // returned mask lacks only the invoice.
    DialogAnswers = {false, true, true};
    EXPECT_EQ(Run(PrintMask::Invoice | PrintMask::Receipt | PrintMask::Voucher),
              PrintMask::Receipt | PrintMask::Voucher);
    EXPECT_EQ(Rows("Fctser"), 1);  // the number stays the document's for the next print

    // A dispatch note alone: its cancelled dialog ends the sequence.
    Calls.clear();
    DialogAnswers = {false};
    EXPECT_EQ(Run(PrintMask::DispatchNote), 0);
    EXPECT_EQ(Calls, QStringList{"dialog"});
}

TEST_P(PrintPlanTest, PrePrintedStationeryGoesToItsForms)
{
    Settings.PrePrintedForms = true;
    Document(1, "FCT");
    EXPECT_EQ(Run(PrintMask::Invoice, {true, false, false}), PrintMask::Invoice);
    // The whole list is this one call: pre-printed stationery asks no print settings dialog.
    EXPECT_EQ(Calls, QStringList{"pre-printed invoice 1 1 0"});
    EXPECT_EQ(Rows("Fctser"), 0);  // the pre-printed invoice carries its own number
    Calls.clear();
    EXPECT_EQ(Run(PrintMask::DispatchNote, {false, false, false}), PrintMask::DispatchNote);
    EXPECT_EQ(Calls, QStringList{"pre-printed dispatch 1 0 0"});
    // Unlike the pre-printed invoice, the dispatch note still draws a number from its series,
    // though the form call does not carry it.
    EXPECT_EQ(Rows("Aeser"), 1);
}

TEST_P(PrintPlanTest, TheCommandPresetsTheOptionsAndKeepsTheSwitches)
{
    Document(1, "FCT", 119.0);
    Document(2, "CHI");
    Document(3, "EXT");
    TDocumentPrintHooks h = Recording();
    int offered = -1;
    bool answer = true;
    // Stands in for the options window: it notes the preset it was offered, flips one switch and
    // answers as `answer` says at that moment, since it is captured by reference.
    h.Options = [&](int& mask, TPrintSwitches& switches) {
        offered = mask;
        switches.Comment = !switches.Comment;
        return answer;
    };
    TPrintSwitches remembered;
    // The payment makes the difference: an "FCT" with one is offered the invoice with receipt. The
    // flipped `Comment` already counts for this print, as the footer flag 1 below shows.
    EXPECT_EQ(PrintDocument(Db(), Settings, 1, remembered, h), PrintMask::InvoiceWithReceipt);
    EXPECT_EQ(offered, PrintMask::InvoiceWithReceipt);
    EXPECT_TRUE(remembered.Comment);
    EXPECT_EQ(Calls.last(), "invoice+receipt [FA 100         ] [CF 1           ] 1 7 1");
    EXPECT_EQ(PrintDocument(Db(), Settings, 2, remembered, h), PrintMask::Receipt);
    EXPECT_EQ(offered, PrintMask::Receipt);
    EXPECT_EQ(PrintDocument(Db(), Settings, 3, remembered, h), 0);
    EXPECT_EQ(offered, 0);
    // "&Inchide": nothing printed, the switches as they were.
    answer = false;
    Calls.clear();
    // The hook flips the switch even when it answers false, so equality with this copy proves that
    // the change was made on something that is dropped on refusal.
    const TPrintSwitches before = remembered;
    EXPECT_EQ(PrintDocument(Db(), Settings, 2, remembered, h), 0);
    EXPECT_EQ(remembered, before);
    EXPECT_TRUE(Calls.isEmpty());
    EXPECT_EQ(PrintDocument(Db(), Settings, 77, remembered, h), 0);  // no such document
}

TEST_P(PrintPlanTest, AReturnHasItsOwnPresetsAndNumbers)
{
    Document(1, "CF");
    Document(2, "FCT", 10.0);
    Document(3, "CHI");
    // The negative quantity is what makes these documents returns. The same kinds get other
    // presets than on a sale: "CHI" is offered nothing here, but a receipt when sold.
    for (double contor : {1.0, 2.0, 3.0})
        Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                     "Cantitate", "Pret_achizitie", "Pret_vinzare") VALUES (?, 1, 'G1', 'GR', 'A1', -2, 10, 20))",
                  {contor});
    TDocumentPrintHooks h = Recording();
    int offered = -1;
    h.Options = [&](int& mask, TPrintSwitches&) {
        offered = mask;
        return true;
    };
    TPrintSwitches switches;
    EXPECT_EQ(PrintDocument(Db(), Settings, 1, switches, h), PrintMask::Receipt);
    EXPECT_EQ(offered, PrintMask::Receipt);
    EXPECT_EQ(Calls.last(), "receipt [CF 1           ] 1");  // "%s %-12.0f"
    EXPECT_EQ(PrintDocument(Db(), Settings, 2, switches, h), PrintMask::InvoiceWithReceipt);
    // The empty brackets are the missing fiscal number; the return still takes an invoice number,
    // 100, and a cash receipt number, 7.
    EXPECT_EQ(Calls.last(), "invoice+receipt [FA 100         ] [] 0 7 2");
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Cfser" WHERE "Contor" = 2)").toInt(), 0);  // no fiscal number
    EXPECT_EQ(PrintDocument(Db(), Settings, 3, switches, h), 0);
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(PresetReturnPrintMask("AE", std::nullopt), PrintMask::DispatchNote);
    EXPECT_EQ(PresetReturnPrintMask("BMC", std::nullopt), PrintMask::Voucher);
    // `std::nullopt` means no payment: an "FCT" return is then offered the invoice alone, while
    // the paid one above got the invoice with receipt.
    EXPECT_EQ(PresetReturnPrintMask("FCT", std::nullopt), PrintMask::Invoice);
}

// The fiscal-receipt row goes only with a change away from "CHI" or with the document.
TEST_P(PrintPlanTest, TheFiscalReceiptRowSurvivesChangesSoReprintsMatch)
{
    // The real service is used here instead of inserted rows, because its type changes and
    // deletion are what add and remove the series rows.
    TDocumentService svc(Db(), DocPolicy::Issue(), Settings, {"AB", "Ana", 0}, RegDate);
    NewDocResult doc = svc.NewDocument(RegDate);
    ASSERT_TRUE(doc.Outcome.Ok());
    const double id = doc.Header.Contor;
    EXPECT_EQ(Rows("Cfser"), 1);
    TypeChangeResult r = svc.SetType(doc.Header, "FCT");  // away from "CHI": the row goes
    ASSERT_TRUE(r.Outcome.Ok());
    EXPECT_EQ(Rows("Cfser"), 0);
    // The test updates its own header after each type change, so that the next `SetType` starts
    // from the type the document now has.
    doc.Header.Tip = "FCT";
    doc.Header.Client = "C1";
    doc.Header.Number = r.Number;

    const TPrintDocument p{id, RegDate, ""};
    RunPrintPlan(Db(), Settings, p, PrintMask::InvoiceWithReceipt, {}, Recording());
    const QStringList first = Calls;
    const int rows = Rows("Fctser") + Rows("Cfser") + Rows("Chser");
    // The row dropped with "CHI" is drawn anew by this print, and it is this one that must last
    // through the changes below.
    EXPECT_EQ(Rows("Cfser"), 1);

    // Other kinds, an explanation, the header posted: the numbers stay.
    r = svc.SetType(doc.Header, "CF");
    // Neither this change nor the one back starts from "CHI", so the fiscal row is left in place
    // and the reprint finds its number.
    ASSERT_TRUE(r.Outcome.Ok());
    doc.Header.Tip = "CF";
    r = svc.SetType(doc.Header, "FCT");
    ASSERT_TRUE(r.Outcome.Ok());
    doc.Header.Tip = "FCT";
    doc.Header.Explicatie = "alta";
    Db().Exec(R"(UPDATE "Doc_out" SET "Explicatie" = 'alta' WHERE "Contor" = ?)", {id});
    Calls.clear();
    RunPrintPlan(Db(), Settings, p, PrintMask::InvoiceWithReceipt, {}, Recording());
    EXPECT_EQ(Calls, first);
    EXPECT_EQ(Rows("Fctser") + Rows("Cfser") + Rows("Chser"), rows);

    // Deleting the document takes its rows.
    ASSERT_TRUE(svc.DeleteDocument(id).Ok());
    EXPECT_EQ(Rows("Fctser") + Rows("Cfser") + Rows("Chser"), 0);
}

// A separate suite name over the same fixture: only the tests written for this name run under it,
// not those of `PrintPlanTest` again, and it needs its own instantiation below.
class PrintCommandWindowTest : public PrintPlanTest {};

TEST_P(PrintCommandWindowTest, ListeazaOffersThePresetOfTheCurrentDocument)
{
    Document(1, "AE");
    Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                 "Pret_achizitie", "Pret_vinzare", "Cantitate", "TVA", "Acciza") VALUES (1, 1, 'G1', 'GR', 'A1', 10, 12, 2, 0, 0))");
    int offered = -1;
    // False closes the options without printing, so the test sees only the mask offered for the
    // document. The runner is put back after the form's scope has ended.
    auto old = SetPrintOptionsRunner([&](TPrintOptionsLogic& l) {
        offered = l.Mask();
        return false;
    });
    {
        TScriptedAnswerer answers;
        TDocOutForm form(Db(), Settings, {"AB", "Ana", 0}, RegDate);
        ASSERT_TRUE(form.Model().HasDocument());
        EXPECT_EQ(form.Model().Header().Contor, 1);
        form.PrintBtnClick();
        // No message is expected on the way to the options, so whatever was shown is reported as a
        // failure with its text.
        for (const TMessageRecord& m : answers.messages) ADD_FAILURE() << m.text.toStdString();
    }
    SetPrintOptionsRunner(old);
    EXPECT_EQ(offered, PrintMask::DispatchNote);
}

TEST_P(PrintPlanTest, TheRealFormsArePreviewedWithThePrintSettings)
{
    Document(1, "FCT", 10.0);
    // The real forms are built here; only the two windows that would wait for a user are replaced.
    TDocumentPrintHooks h = DefaultDocumentPrintHooks(nullptr, Db(), Settings);
    h.Options = [](int& mask, TPrintSwitches&) {
        // The paid "FCT" would be preset to the invoice with receipt. Overwriting the mask shows
        // that the sequence follows what the options return, with one preview for the one form.
        mask = PrintMask::Invoice;
        return true;
    };
    h.PrintDialog = [] {
        // `PrintPreview` is a global, so it is set to false again after the print, to keep later
        // tests from previewing.
        PrintPreview = true;
        return true;
    };
    int previews = 0;
    auto old = SetPreviewHandler([&](TQuickRep&) { ++previews; });
    TPrintSwitches switches;
    const int printed = PrintDocument(Db(), Settings, 1, switches, h);
    SetPreviewHandler(old);
    PrintPreview = false;
    EXPECT_EQ(printed, PrintMask::Invoice);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(Rows("Fctser"), 1);
}

INSTANTIATE_DB_TEST(PrintPlanTest);
INSTANTIATE_DB_TEST(PrintCommandWindowTest);

}  // namespace
