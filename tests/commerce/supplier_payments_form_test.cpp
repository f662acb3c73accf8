// The payables windows: both open at once, each listing and printing its own rows; the
// payment entry with its checks; the currency row a payment takes; the dialogs and the menu.
#include "commerce/commerce_menu.h"
#include "commerce/payment_reports.h"
#include "commerce/supplier_payments_form.h"
#include "controls/date_edit.h"
#include "controls/widget_helpers.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

// Three receipts are stored and the report hooks are replaced by ones that prepare the list form
// and keep its printed sums. The tests then work the windows as a user would, through datasets,
// buttons and dialogs, and compare the printed texts, the stored payments and the messages shown.
class SupplierPaymentsTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SetDateEditShortFormat();
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('S1', 'Alfa'), ('S2', 'Beta'))");
        // In lei receipt 1 is worth 100 + 40 = 140, as its two foreign lines do not count without
        // equivalents. In currency it gives two rows, 100 EUR and 80 USD. Receipt 3 has no
        // supplier.
        Receipt(1, "S1");
        Line(1, 1, 100, "");
        Line(1, 2, 40, "LEI");
        Line(1, 3, 500, "EUR", 100);
        Line(1, 4, 400, "USD", 80);
        Receipt(2, "S2");
        Line(2, 1, 60, "");
        Receipt(3, "");
        Line(3, 1, 5, "");
        // Each list prints from the payables it is given: the rows of its own window.
        hooks.AllSuppliersReport = [this](QWidget*, const TSupplierPayables& p) { print(p, TPaymentList::Suppliers, {}); };
        hooks.CurrencyReport = [this](QWidget*, const TSupplierPayables& p) {
            print(p, TPaymentList::SupplierCurrency, {});
        };
        hooks.SupplierReport = [this](QWidget*, const TSupplierPayables& p, const QString& s) {
            print(p, TPaymentList::Supplier, s);
        };
        hooks.SupplierPeriodReport = [this](QWidget*, const TSupplierPayables& p, const QString& s, const QDate& from,
                                            const QDate& to) {
            // The chosen dates are kept apart, because print works with the period of the payables
            // and would not show them.
            periods.push_back({from, to});
            print(p, TPaymentList::SupplierPeriod, s);
        };
        // The hooks are shared by the whole process, so the old ones are copied before they are
        // replaced. The other way round the test's own lambdas would be saved, and they hold a
        // pointer to this fixture. The windows are opened only after this.
        saved = DefaultFPayHooks();
        DefaultFPayHooks() = hooks;
    }
    void TearDown() override
    {
        DefaultFPayHooks() = saved;
        SchemaDbTest::TearDown();
    }
    void Receipt(double contor, const QString& supplier)
    {
        Db().Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Furnizor")
                     VALUES (?, ?, ?, 'FCT', ?, ?))",
                  {contor, QDate(2026, 3, 10), contor, QDate(2026, 3, 10),
                   supplier.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(supplier)});
    }
    // Quantity is 1 and VAT is 0, so the value of a line is simply its price. An empty currency is
    // stored as NULL.
    void Line(double contor, double sec, double lei, const QString& currency, double val = 0)
    {
        Db().Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cantitate", "Pret_achizitie_lei", "TVA",
                     "Valuta", "Pret_achizitie_valuta") VALUES (?, ?, 1, ?, 0, ?, ?))",
                  {contor, sec, lei, currency.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(currency),
                   val});
    }
    void print(const TSupplierPayables& p, TPaymentList list, const QString& supplier)
    {
        // The form reads the answer rows of the payables it is given, so a window that passed the
        // wrong object would print the other window's sums.
        TPaymentListForm f(p.Items(), Settings, TLoggedUser{}, {list, p.Period().From, p.Period().To, supplier});
        auto pages = f.Rep.Prepare();
        // A failed ASSERT leaves only this helper, not the test. Nothing is added to printed then,
        // and the size checks in the tests catch it.
        ASSERT_TRUE(pages) << f.Rep.LastError.toStdString();
        printed.push_back(pages->AllTextsOf("TVal"));
    }
    // The two flags are only unpaid, which is on, and lei equivalents, which is off.
    TPayablesPeriod Period() const { return {QDate(2026, 3, 1), QDate(2026, 3, 31), true, false}; }
    // File names are appended directly to this path, so it must end in exactly one slash.
    QString Dir() const { return PrivateDir.endsWith('/') ? PrivateDir : PrivateDir + "/"; }
    // Expected sums are formatted here instead of being written out, so they follow the separators
    // in force.
    QString Money(double v) const { return FormatFloat("#,##0.##", v); }

    RomanianFormats Formats;
    TSettings Settings;
    // Today lies inside March, so a payment on the default date counts in the paid sums of the
    // normal period. One test below shortens the period to get the opposite.
    const QDate Today{2026, 3, 28};
    TFPayHooks hooks, saved;
    std::vector<QStringList> printed;
    std::vector<std::pair<QDate, QDate>> periods;
};

TEST_P(SupplierPaymentsTest, BothWindowsOpenAtOnceEachPrintingItsOwnRows)
{
    // The answerer takes the program's messages during the test, and Saw tells whether a given
    // text was shown.
    TScriptedAnswerer answers;
    auto* lei = new TFurnPayForm(nullptr, Db(), Settings, Today, Dir(), Period());
    auto* val = new TFurnPayUSDForm(nullptr, Db(), Settings, Today, Dir(), Period());
    ASSERT_TRUE(lei->Opened());
    ASSERT_TRUE(val->Opened());
    EXPECT_EQ(lei->windowTitle(), "Facturi neachitate în perioada 01.03.2026 - 31.03.2026");
    QStringList names;
    for (lei->Suppliers.First(); !lei->Suppliers.Eof(); lei->Suppliers.Next())
        names << lei->Suppliers.FieldByName("Nume_furnizor").AsString();
    EXPECT_EQ(names, (QStringList{"(fara furnizor)", "Alfa", "Beta"}));
    EXPECT_EQ(val->Suppliers.RecordCount(), 1);
    EXPECT_EQ(val->Answ.RecordCount(), 2);  // one receipt in EUR and USD: two rows

    // The clicks alternate between the windows on purpose: if they shared rows or a table, the
    // third print would give the currency sums.
    lei->PrnBtn->click();
    val->PrnBtn->click();
    lei->PrnBtn->click();  // after the currency window was built, still the lei rows
    ASSERT_EQ(printed.size(), 3u);
    // The sums follow the supplier order: 5 for the receipt without a supplier, 140 for Alfa and
    // 60 for Beta.
    EXPECT_EQ(printed[0], (QStringList{Money(5), Money(140), Money(60)}));
    EXPECT_EQ(printed[1], (QStringList{Money(100), Money(80)}));
    EXPECT_EQ(printed[2], printed[0]);
    EXPECT_EQ(val->BitBtn1, nullptr);  // the currency window has only its list

    // "&Rest Per Furnizor" and "Rest In &Perioada" for the current supplier.
    lei->SearchEdit->setText("be");
    lei->BitBtn1->click();
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[3], QStringList{Money(60)});
    // A false answer means the period question was cancelled, so no report may follow.
    lei->AskPeriod = [](QWidget*, QDate&, QDate&) { return false; };
    lei->BitBtn2->click();
    EXPECT_EQ(printed.size(), 4u);
    lei->AskPeriod = [](QWidget*, QDate& from, QDate& to) {
        from = QDate(2026, 3, 10);
        to = QDate(2026, 3, 10);
        return true;
    };
    lei->BitBtn2->click();
    // Just one period was kept, which also shows that the cancelled question never reached the
    // hook.
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0].first, QDate(2026, 3, 10));
    EXPECT_EQ(lei->windowTitle(), "Selectie neachitari");
    delete lei;
    delete val;
}

TEST_P(SupplierPaymentsTest, EveryColumnShowsItsCaptionNotTheFieldName)
{
    TScriptedAnswerer answers;
    TFurnPayForm lei(nullptr, Db(), Settings, Today, Dir(), Period());
    TFurnPayUSDForm val(nullptr, Db(), Settings, Today, Dir(), Period());
    ASSERT_TRUE(lei.Opened());
    ASSERT_TRUE(val.Opened());
    QStringList raw;
    for (TSupplierPayForm* form : std::initializer_list<TSupplierPayForm*>{&lei, &val})
        for (TDBGridNormal* grid : {form->FurnGrid, form->FGrid, form->PGrid})
            for (int i = 0; i < grid->Columns().Count(); ++i) {
                // Raw field names contain an underscore, as in Data_platii, so a visible caption
                // with one was never given a text. Such captions are gathered in a list so that a
                // failure names them together.
                const TColumn& c = grid->Columns()[i];
                if (c.Visible() && c.Title.Caption().contains('_'))
                    raw << c.Title.Caption();
            }
    EXPECT_EQ(raw, QStringList());
    const TDBGridColumns& pay = lei.PGrid->Columns();
    EXPECT_EQ(pay[pay.IndexOfField("Data_platii")].Title.Caption(), "Data platii");
    EXPECT_EQ(pay[pay.IndexOfField("Cont_contabil")].Title.Caption(), "Cont contabil");
}

TEST_P(SupplierPaymentsTest, PaymentEntryChecksAndStoresInTheRowsCurrency)
{
    TScriptedAnswerer answers;
    auto* val = new TFurnPayUSDForm(nullptr, Db(), Settings, Today, Dir(), Period());
    ASSERT_TRUE(val->Opened());
    // The USD row of receipt 1.
    ASSERT_TRUE(val->Answ.Locate("Valuta", {"USD"}, {}));
    // The payment belongs to the row current in Answ, so the USD row has to be found before a
    // payment is appended.
    ASSERT_TRUE(val->Pay.Append());
    EXPECT_EQ(val->Pay.FieldByName("Data_platii").AsDate(), Today);
    // The date is filled in already, so it is the missing sum that stops this post. The row stays
    // open for editing after a refusal, and the next steps go on with it.
    EXPECT_FALSE(val->PostPending());
    EXPECT_TRUE(answers.Saw("Specificati data si suma achitata!"));
    // A text that is no number is refused by the field.
    EXPECT_ANY_THROW(val->Pay.FieldByName("Suma").SetText("abc"));
    val->Pay.FieldByName("Suma").SetAsFloat(-3);
    EXPECT_FALSE(val->PostPending());
    EXPECT_TRUE(answers.Saw("Suma achitata nu poate fi negativa!"));
    val->Pay.FieldByName("Suma").SetAsFloat(30);
    // A wrong account symbol is refused as it is typed, and the value is not taken.
    EXPECT_ANY_THROW(val->Pay.FieldByName("Cont_contabil").SetAsString("12345678901.1"));
    EXPECT_TRUE(answers.Saw("Introduceti simbolul contului în format 999(9).99(9).99(9) !"));
    EXPECT_TRUE(val->Pay.FieldByName("Cont_contabil").AsString().isEmpty());
    val->Pay.FieldByName("Cont_contabil").SetAsString("401.01");
    // The refused posts and field values so far must not have written anything.
    EXPECT_EQ(Db().Scalar(R"(SELECT COUNT(*) FROM "Splvpay")").toInt(), 0);
    val->Pay.FieldByName("Data_platii").SetAsDate(QDate(2026, 3, 27));
    ASSERT_TRUE(val->PostPending());
    // The currency was never typed; it comes from the row being paid.
    EXPECT_EQ(val->Pay.FieldByName("ValutaRO").AsString(), "USD");
    const QVariantList row = Db().FirstRow(R"(SELECT "Cod_furn", "Contor_document", "Valuta", "Suma", "Cont_contabil"
                                               FROM "Splvpay")");
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0].toString(), "S1");
    EXPECT_EQ(row[1].toDouble(), 1.0);
    EXPECT_EQ(row[2].toString(), "USD");
    EXPECT_EQ(row[3].toDouble(), 30.0);
    EXPECT_EQ(row[4].toString(), "401.01");
    // The row's paid and remaining sums follow at once; a change and a removal too.
    EXPECT_EQ(val->Answ.FieldByName("Valuta").AsString(), "USD");
    EXPECT_DOUBLE_EQ(val->Answ.FieldByName("TPVal").AsFloat(), 30.0);
    // Of the 80 USD, 30 paid leaves 50. Changing the payment to 20 leaves 60, and deleting it
    // brings the paid sum back to 0.
    EXPECT_DOUBLE_EQ(val->Answ.FieldByName("TDiff").AsFloat(), 50.0);
    ASSERT_TRUE(val->Pay.Edit());
    val->Pay.FieldByName("Suma").SetAsFloat(20);
    ASSERT_TRUE(val->PostPending());
    EXPECT_DOUBLE_EQ(val->Answ.FieldByName("TDiff").AsFloat(), 60.0);
    ASSERT_TRUE(val->Pay.Delete());
    EXPECT_DOUBLE_EQ(val->Answ.FieldByName("TPVal").AsFloat(), 0.0);
    // The payment is entered again so that the EUR check below has a USD payment it could wrongly
    // show.
    ASSERT_TRUE(val->Pay.Append());
    val->Pay.FieldByName("Suma").SetAsFloat(30);
    val->Pay.FieldByName("Cont_contabil").SetAsString("401.01");
    val->Pay.FieldByName("Data_platii").SetAsDate(QDate(2026, 3, 27));
    ASSERT_TRUE(val->PostPending());
    // The EUR row shows none of it.
    ASSERT_TRUE(val->Answ.Locate("Valuta", {"EUR"}, {}));
    // Both rows belong to the same supplier and receipt, so only the currency keeps the payment
    // out of this one.
    EXPECT_TRUE(val->Pay.IsEmpty());
    EXPECT_DOUBLE_EQ(val->Answ.FieldByName("TPVal").AsFloat(), 0.0);
    // The settings files are looked for only after the window has closed. Each window has file
    // names of its own, so one does not overwrite the other's.
    EXPECT_TRUE(val->close());
    EXPECT_TRUE(QFile::exists(Dir() + "acitariVal.cfg"));
    EXPECT_TRUE(QFile::exists(Dir() + "actneacitVal.cfg"));
    delete val;

    // The lei window stores in Splpay, with the refresh tick saving a complete row.
    auto* lei = new TFurnPayForm(nullptr, Db(), Settings, Today, Dir(), Period());
    ASSERT_TRUE(lei->Opened());
    ASSERT_TRUE(lei->Pay.Append());
    lei->Pay.FieldByName("Suma").SetAsFloat(12.5);
    // The tick posts the open row because it is complete: the date came from the default and the
    // sum was just set. The dataset is back in browse state afterwards.
    lei->RefreshTimerTick();
    EXPECT_EQ(lei->Pay.State(), dsBrowse);
    EXPECT_EQ(Db().Scalar(R"(SELECT COUNT(*) FROM "Splpay")").toInt(), 1);
    EXPECT_DOUBLE_EQ(lei->Answ.FieldByName("TPVal").AsFloat(), 12.5);
    EXPECT_TRUE(lei->close());
    EXPECT_TRUE(QFile::exists(Dir() + "pacitari.cfg"));
    EXPECT_TRUE(QFile::exists(Dir() + "pactneacit.cfg"));
    delete lei;
}

// A window whose period ended before today: the payment offered with today's date is
// taken on both windows, and counts from its date (not in the period's paid sums).
TEST_P(SupplierPaymentsTest, APaymentOnTheDefaultDateAfterThePeriodIsTaken)
{
    TScriptedAnswerer answers;
    // The period ends on 15 March, after the receipts of the 10th but before Today, the 28th.
    const TPayablesPeriod early{QDate(2026, 3, 1), QDate(2026, 3, 15), true, false};
    auto* lei = new TFurnPayForm(nullptr, Db(), Settings, Today, Dir(), early);
    ASSERT_TRUE(lei->Opened());
    ASSERT_TRUE(lei->Pay.Append());
    EXPECT_EQ(lei->Pay.FieldByName("Data_platii").AsDate(), Today);
    lei->Pay.FieldByName("Suma").SetAsFloat(12.5);
    EXPECT_TRUE(lei->PostPending());
    EXPECT_EQ(Db().Scalar(R"(SELECT "Data_platii" FROM "Splpay")").toDate(), Today);
    // The payment is stored, yet the paid sum stays 0 because its date is later than the end of
    // the period.
    EXPECT_DOUBLE_EQ(lei->Answ.FieldByName("TPVal").AsFloat(), 0.0);
    EXPECT_TRUE(lei->close());
    delete lei;
    auto* val = new TFurnPayUSDForm(nullptr, Db(), Settings, Today, Dir(), early);
    ASSERT_TRUE(val->Opened());
    ASSERT_TRUE(val->Pay.Append());
    val->Pay.FieldByName("Suma").SetAsFloat(3);
    EXPECT_TRUE(val->PostPending());
    EXPECT_EQ(Db().Scalar(R"(SELECT COUNT(*) FROM "Splvpay")").toInt(), 1);
    EXPECT_TRUE(val->close());
    delete val;
}

// The stored receipts are all dated 10 March, so April is empty in both ledgers. The window object
// exists even when it did not open, so the test still has to delete it.
TEST_P(SupplierPaymentsTest, EmptyPeriodWarnsAndOpensNothing)
{
    TScriptedAnswerer answers;
    const TPayablesPeriod april{QDate(2026, 4, 1), QDate(2026, 4, 30), true, false};
    auto* lei = new TFurnPayForm(nullptr, Db(), Settings, Today, Dir(), april);
    EXPECT_FALSE(lei->Opened());
    EXPECT_TRUE(answers.Saw("Nu exista facturi în lei primite din 01.04.2026 pîna în 30.04.2026!"));
    auto* val = new TFurnPayUSDForm(nullptr, Db(), Settings, Today, Dir(), april);
    EXPECT_FALSE(val->Opened());
    EXPECT_TRUE(answers.Saw("Nu exista facturi primite din 01.04.2026 pîna în 30.04.2026!"));
    delete lei;
    delete val;
}

TEST_P(SupplierPaymentsTest, MenuItemsOpenEachWindowOnce)
{
    TScriptedAnswerer answers;
    TMainForm form;
    RegisterCommerceHandlers(form);
    EXPECT_TRUE(form.HasHandler("nLei1Click"));
    EXPECT_TRUE(form.HasHandler("Invaluta1Click"));
    // No handler name may be left that the form cannot resolve.
    EXPECT_TRUE(form.UnknownHandlerNames().isEmpty());

    // A modal dialog blocks the handler until it closes, so the answer has to be set up before the
    // handler runs. Cancelling must leave no window behind.
    WhenModal([](QDialog* d) { static_cast<TSelFPayDateDlg*>(d)->CancelBtn->click(); });
    form.RunHandler("nLei1Click");
    EXPECT_TRUE(FurnPayForm.isNull());

    // Both menu items use this same answer, and its dates take in the three receipts.
    auto pick = [](QDialog* d) {
        auto* dlg = static_cast<TSelFPayDateDlg*>(d);
        dlg->FromEdit->SetValue(QDate(2026, 3, 1));
        dlg->ToEdit->SetValue(QDate(2026, 3, 31));
        dlg->OKBtn->click();
    };
    WhenModal(pick);
    form.RunHandler("nLei1Click");
    ASSERT_FALSE(FurnPayForm.isNull());
    WhenModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Selectia facturilor neachitate (în valuta)");
        // Lei equivalents have no meaning in the currency list, so its dialog does not create that
        // box and the pointer is null.
        EXPECT_EQ(static_cast<TSelFPayDateDlg*>(d)->EquivCB, nullptr);
        pick(d);
    });
    form.RunHandler("Invaluta1Click");
    ASSERT_FALSE(FurnPayUSDForm.isNull());
    // The pointer is kept to show that the second click reuses the same window. No dialog answer
    // is prepared for that click, since none should appear.
    QPointer<QWidget> first = FurnPayForm;
    form.RunHandler("nLei1Click");  // no dialog: the open window comes forward
    EXPECT_EQ(FurnPayForm, first);
    FurnPayForm->close();
    FurnPayUSDForm->close();
}

// This covers the tests that need a database. The dialog test below is a plain TEST and runs
// without the fixture.
INSTANTIATE_DB_TEST(SupplierPaymentsTest);

// The lei dialog: the equivalents box and the interval check.
TEST(SelFPayDateDlg, EquivalentsAndWrongInterval)
{
    // There is no fixture here, so the test sets up the number and date formats itself.
    RomanianFormats formats;
    SetDateEditShortFormat();
    TScriptedAnswerer answers;
    // The state goes both ways: the dialog shows what it holds and writes the choices back when
    // accepted.
    TFPayDialogState s;
    s.From = QDate(2026, 3, 10);
    s.To = QDate(2026, 3, 5);
    s.IncludeEquivalents = true;
    WhenModal([](QDialog* d) {
        auto* dlg = static_cast<TSelFPayDateDlg*>(d);
        EXPECT_EQ(dlg->windowTitle(), "Selectia facturilor neachitate (în lei)");
        // OnlyUnpaid was not set above, so this tick shows its default. Despite its name, a ticked
        // ViewAllCB means only unpaid receipts, as the end of the test confirms.
        EXPECT_TRUE(dlg->ViewAllCB->isChecked());
        ASSERT_NE(dlg->EquivCB, nullptr);
        EXPECT_TRUE(dlg->EquivCB->isChecked());
        dlg->OKBtn->click();
    });
    // OK on a reversed interval shows the message and the call reports false, just as if the
    // dialog had not been accepted.
    EXPECT_FALSE(ExecuteSelFPayDate(nullptr, s));
    EXPECT_TRUE(answers.Saw("Interval de timp incorect (10.03.2026 - 05.03.2026) !"));
    // The same state is used again with only the end date changed, so the interval is now valid
    // and the other choices carry over.
    s.To = QDate(2026, 3, 31);
    WhenModal([](QDialog* d) {
        auto* dlg = static_cast<TSelFPayDateDlg*>(d);
        dlg->EquivCB->setChecked(false);
        dlg->ViewAllCB->setChecked(false);
        dlg->OKBtn->click();
    });
    ASSERT_TRUE(ExecuteSelFPayDate(nullptr, s));
    // Both boxes were unticked before OK, so both flags must come back false.
    EXPECT_FALSE(s.IncludeEquivalents);
    EXPECT_FALSE(s.OnlyUnpaid);
}
