/*
 * Gives each test a database, global settings and a working folder that describe one firm. SetUp
 * runs FillSettings, then FillCatalogs, which sets the warehouse, group, article, client and
 * supplier codes, then FillDocuments, which writes rows under those codes and so cannot come
 * earlier. Receipts, issues, the order, the proforma, the offers and the stock all take their rows
 * from lines(), scaled by quantity, so articles and prices agree between documents. Long also
 * records its texts, and a layout check asks for them through LongTexts(). Tests read codes,
 * document keys and dates from the protected members.
 */
#pragma once
// A small firm whose every text fills its field: names, addresses, codes, accounts, lots and
// explanations as long as their fields hold; amounts and quantities as a small firm's
// documents carry them (prices to four figures, a line's value and a period's totals to six,
// a target to six), dates of two-digit days and months. Receipts, issues of every kind,
// payments, a proforma, offers, a purchase order, open order lines and sales targets, all in
// one period, so that every printed form and report has rows to print.
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "printing/print_options.h"
#include "printing/transport_data.h"
#include "support/schema_db_test.h"

#include <QDate>
#include <QStringList>

class FirmFixture : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base class ends only the base's own SetUp, so this one
        // has to look for it and stop before it touches the database.
        if (IsSkipped() || HasFatalFailure()) return;
        // The two folders are globals shared by the whole test program, so the values found here
        // are kept for TearDown to put back.
        m_savedWorkingDir = ::WorkingDir;
        m_savedPrivateDir = ::PrivateDir;
        ::WorkingDir = WorkingDir;
        ::PrivateDir = PrivateDir;
        FillSettings();
        FillCatalogs();
        FillDocuments();
    }
    void TearDown() override
    {
        ::WorkingDir = m_savedWorkingDir;
        ::PrivateDir = m_savedPrivateDir;
        // The base goes down last, in the reverse of SetUp.
        SchemaDbTest::TearDown();
    }

    // A text of exactly `n` characters: `words` over and over.
    static QString Full(const QString& words, int n)
    {
        // Whole copies are added until the length is reached, then the surplus is cut: Full("abc",
        // 7) gives "abcabca". `words` must not be empty when `n` is above zero, or the loop never
        // ends.
        QString s;
        while (s.size() < n) s += words;
        return s.left(n);
    }
    // A code of exactly `n` characters starting with `prefix`.
    static QString Code(const QString& prefix, int n)
    {
        // LOT- at 30 characters reads LOT-0123456789ABCDEFGHIJKLMNOP. Codes of one length differ
        // only through their prefixes, so two codes in the same table need different prefixes.
        return Full(prefix + "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", n);
    }
    // The texts longer than any line holds: a label built around one of them may be cut.
    QStringList LongTexts() const { return m_long; }

    const QDate From{2026, 11, 10};
    const QDate To{2026, 12, 28};
    // The other document dates are offsets from Day: the purchase order is the earliest, 25 days
    // before (20 November), and the currency payments are the latest, 3 days after (18 December).
    // With From and To as they stand, Day can lie between 5 and 25 December before one of these
    // leaves the period.
    const QDate Day{2026, 12, 15};

    // FillCatalogs sets these, except Agent, which is fixed here. They are empty until then, so
    // lines() and the document methods work only afterwards.
    QString Wh1, Wh2, Gr1, Gr2, Art1, Art2, Art3, Client1, Client2, Supplier1, Supplier2, Agent = "AGT";
    // The "Contor" keys of the documents, zero until FillDocuments sets them. They are small whole
    // numbers, which a double holds exactly, so comparing them with == is reliable.
    double Invoice = 0, FiscalReceipt = 0, DispatchNote = 0, Voucher = 0, Proforma = 0, Offer = 0,
           OfferQty = 0, Order = 0, ReceiptDoc = 0, ReceiptDoc2 = 0;
    QString Explanation;  // of the issue documents
    // What tests hand to the forms. FillSettings copies it into the global CurrentSettings once,
    // so a later change here has to be copied again to be seen there.
    TSettings Settings;

private:
    // Takes the place of Full for texts that may be cut in print. Repeated texts are recorded
    // again, which does no harm because the list is only searched. The print test recognises a
    // text by its first twelve characters, so these should not also begin an ordinary caption.
    QString Long(const QString& words, int n)
    {
        const QString s = Full(words, n);
        m_long << s;
        return s;
    }

    void FillSettings()
    {
        Settings = TSettings();
        // The same 1 as the "Cod" of the row that FillCatalogs puts into "Firmdata".
        Settings.FirmNo = 1;
        Settings.CountyInitials = "CS";
        // Ten characters, here FCJ0123456. With the seven-digit numbers below, a series and number
        // print at their widest.
        Settings.InvoiceSeries = Code("FCJ", 10);
        Settings.InvoiceFirstNumber = 1234567;
        Settings.InvoiceLastNumber = 9999999;
        Settings.FiscalReceiptSeries = Code("CHC", 10);
        Settings.FiscalReceiptFirstNumber = 2345678;
        Settings.FiscalReceiptLastNumber = 9999999;
        Settings.DispatchNoteSeries = Code("AVC", 10);
        Settings.DispatchNoteFirstNumber = 3456789;
        Settings.DispatchNoteLastNumber = 9999999;
        Settings.ReceiptFirstNumber = 4567890;
        Settings.InvoiceNameProductCode = true;
        Settings.OrdersEnabled = true;
        Settings.LotsEnabled = true;
        Settings.RoundToUnits = false;
        // Code that reads the global instead of a passed TSettings sees the same firm.
        CurrentSettings = Settings;
        TTransportData t;
        t.Include = true;
        t.Name = "Popescu Ion Alexandru Marian";
        t.CardSeries = "CS";
        t.CardNumber = "123456";
        t.Means = "CS-12-ABC";
        // The same day as To, written as text because this field is not a date.
        t.Date = "28.12.2026";
        WriteTransport(WorkingDir, t);
        // Two footer lines of 120 and 90 characters, so that the line break inside the text is
        // printed as well.
        WriteInvoiceFooter(WorkingDir, Full("Factura circula fara semnatura si stampila conform legii. ", 120) + "\n" +
                                           Full("Termen de plata 30 de zile de la data facturii. ", 90));
    }

    void FillCatalogs()
    {
        TDatabase& db = Db();
        // Name, bank, account and capital text go through Long and may be cut in a label. Address,
        // county and registration codes use Full, so a label that cuts one of them is not excused.
        db.Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "Adresa", "Judet", "Cod fiscal", "ORC", "Banca", "Cont",
                   "Capital", "Capital_text") VALUES (1, ?, ?, ?, ?, ?, ?, ?, 200000, ?))",
                {Long("Societatea Comerciala Distributie Materiale de Constructii Banatul Montan SRL ", 255),
                 Full("Resita, Str. Traian Lalescu nr. 125, bl. 3, ap. 14 ", 40), Full("Caras-Severin ", 20),
                 Full("RO12345678901234567890", 20), Full("J11/1234/2010/123456789", 20),
                 Long("Banca Comerciala Romana Sucursala Resita Agentia Centru ", 255),
                 Long("RO49RNCB0106026615320001 RO49RNCB0106026615320002 ", 60),
                 Long("Capital social subscris si varsat 200.000 lei ", 100)});
        Wh1 = "GM01";
        Wh2 = "GD02";
        db.Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES (?, ?), (?, ?))",
                {Wh1, Full("Magazin Central Resita Nord ", 30), Wh2, Full("Depozit Materiale Caransebes ", 30)});
        // These give MC012345 and EL012345.
        Gr1 = Code("MC", 8);
        Gr2 = Code("EL", 8);
        // Both groups carry the target mark, since FillDocuments writes sales targets for each of
        // them.
        db.Exec(R"(INSERT INTO "Grup" ("Cod_grupa", "Denumire", "Target") VALUES (?, ?, ?), (?, ?, ?))",
                {Gr1, Full("Materiale de constructii grele ", 30), true, Gr2, Full("Echipamente electrice si cabluri ", 30),
                 true});
        Art1 = Code("ADZ-", 30);
        Art2 = Code("CBL-", 30);
        Art3 = Code("PRZ-", 30);
        // The three articles differ in VAT rate (19, 9 and 5 percent) and in price currency (none,
        // EUR and USD). lines() repeats the VAT rates and does not read them from the catalog, so
        // a change here has to be made there too.
        article(Gr1, Art1, "Adeziv flexibil pentru placari ceramice exterior C2TE S1 sac 25 kg ", "buc.", 19, 4999.99, "");
        article(Gr2, Art2, "Cablu electric cupru multifilar MYF 2,5 mmp rosu rola 100 m ", "rola", 9, 3899.5, "EUR");
        article(Gr2, Art3, "Priza dubla cu impamantare incastrata alb mat seria Modern ", "set", 5, 2750.25, "USD");
        Client1 = Code("CLI-", 30);
        Client2 = Code("CLJ-", 30);
        // The name starts with the code's first four characters, so the two clients have different
        // names and each is recognised among the long texts by its own beginning, such as "CLI-
        // Constru".
        for (const QString& c : {Client1, Client2})
            db.Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Adresa", "Judetul", "Banca", "Cont_bancar",
                       "Cod_fiscal", "ORC", "Tel", "Fax", "Cont") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
                    {c, Long(c.left(4) + " Constructii Civile si Industriale Banat Invest SRL ", 255),
                     Full("Str. Mihai Eminescu nr. 125 b ", 30), Full("Caras-Severin ", 15),
                     Long("Banca Transilvania Sucursala Caransebes ", 255), Long("RO49BTRL01301202925689XXRO49 ", 60),
                     Full("RO1234567890123", 15), Full("J11/9999/2012/12345678", 20), Full("0255123456789", 12),
                     Full("0255987654321", 12), Full("4111.001.001.0001.01", 20)});
        Supplier1 = Code("FUR-", 30);
        Supplier2 = Code("FUS-", 30);
        for (const QString& s : {Supplier1, Supplier2})
            db.Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor", "Cont_creditor", "Adresa", "Banca",
                       "Cont_bancar", "Cod_fiscal", "ORC", "Tel", "Fax") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
                    {s, Long(s.left(4) + " Producator Materiale si Echipamente Electrice Vest SA ", 255),
                     Full("4011.001.001.0001.01", 20), Full("Bd. Revolutiei din 1989 nr. 7 ", 30),
                     Full("Banca Transilvania ", 15), Long("RO49BTRL01301202925689XXRO49 ", 60),
                     Full("RO9876543210987", 15), Full("J35/5555/2005/12345678", 20), Full("0256123456789", 12),
                     Full("0256987654321", 12)});
        db.Exec(R"(INSERT INTO "User" ("Init", "Name", "Acces") VALUES (?, ?, 0))",
                {Agent, Full("Popescu-Ionescu Alexandra ", 20)});
        db.Exec(R"(INSERT INTO "Valuta" ("Moneda", "Denumire") VALUES ('EUR', ?), ('USD', ?))",
                {Full("Euro moneda europeana ", 20), Full("Dolar american SUA ", 20)});
        // The first rate is dated before the earliest period any print asks for: the supplier
        // reports start a month before From, on 10 October. The second falls on the day of the
        // issues.
        for (const QDate& d : {QDate(2026, 10, 1), Day})
            db.Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES ('EUR', ?, 4.9765), ('USD', ?, 4.5123))",
                    {d, d});
    }

    void article(const QString& group, const QString& code, const QString& name, const QString& um, double vat,
                 double price, const QString& currency)
    {
        // An empty currency is bound as a null string, so the column holds NULL and not an empty
        // text. The minimum stock of 99999 is far above the largest stock FillDocuments writes,
        // 564.75, which leaves every article below its minimum.
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Descriere", "Unitate_masura", "Generic 1",
                     "Generic 2", "Generic 3", "Generic 4", "Pret_vinzare", "Moneda", "Cont_marfa", "Cont_cheltuieli",
                     "Cont_TVA_Intrari", "Cont_TVA_Iesiri", "Coef_TVA", "Cont_accize", "Coef_accize", "Cont_adaos",
                     "Cont_venituri", "Stock_minim", "Cod_bare")
                     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 99999, ?))",
                  {group, code, Long(name, 255), Long("Descriere tehnica: " + name, 255), um, Full("Generic unu ", 15),
                   Full("Generic doi ", 15), Full("Generic trei ", 15), Full("Generic patru ", 15), price,
                   currency.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(currency),
                   Full("3710.001.001.0001.1", 20), Full("6070.001.001.0001.1", 20), Full("4426.001.001.0001.1", 20),
                   Full("4427.001.001.0001.1", 20), vat, Full("4460.001.001.0001.1", 20), Full("3780.001.001.0001.1", 20),
                   Full("7070.001.001.0001.1", 20), Full("5941234567890", 60)});
    }

    // One line of a document, before the document adds its key and line number. Qty is already
    // scaled, Buy and Sale are prices in lei without VAT, and Vat is a percentage.
    struct TLine {
        QString Wh, Gr, Art;
        double Qty, Buy, Sale, Vat;
    };
    std::vector<TLine> lines(double scale = 1)
    {
        // Two warehouses, two groups and three VAT rates, so that reports which group or split by
        // them have more than one section. Only the quantity follows `scale`; at 1 the first line
        // is worth 125.5 x 1249.99 = 156873.745 lei.
        return {{Wh1, Gr1, Art1, 125.5 * scale, 999.99, 1249.99, 19},
                {Wh1, Gr2, Art2, 98.25 * scale, 699.5, 899.5, 9},
                {Wh2, Gr2, Art3, 75.75 * scale, 359.25, 459.25, 5}};
    }

    void receipt(double contor, const QString& supplier, const QString& tip)
    {
        // The number is derived from the key, so two receipts never share one: key 11 gives
        // 9876532 and key 12 gives 9876531. The supplier's document is dated one day before its
        // registration.
        Db().Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Furnizor", "Explicatie")
                     VALUES (?, ?, ?, ?, ?, ?, ?))",
                  {contor, Day.addDays(-20), 9876543 - contor, tip, Day.addDays(-21), supplier,
                   Long("Receptie marfa conform facturii si avizului de insotire ", 255)});
        int sec = 0;
        for (const TLine& l : lines(2)) {
            // The first article is bought in lei and the other two in EUR, whatever currency the
            // catalog gives their sale price. A lei line gets a currency price of 0 and a NULL
            // currency.
            const bool currency = l.Art != Art1;
            // The lei price is the base and the others are divided from it: 699.5 lei is about
            // 140.56 EUR at 4.9765 and 155.02 USD at 4.5123. Order goes into "Contor_Com" and ties
            // the line to the purchase order, so FillDocuments has to set Order first.
            Db().Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                         "Lot", "Cantitate", "Pret_achizitie_valuta", "Valuta", "Pret_achizitie_lei", "Pret_echiv_USD",
                         "TVA", "Cont_marfa", "Cont_TVA_Intrari", "Agent", "Contor_Com", "Serii", "Cod_bare")
                         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
                      {contor, ++sec, l.Wh, l.Gr, l.Art, Code("LOT-", 30), l.Qty, currency ? l.Buy / 4.9765 : 0.0,
                       currency ? QVariant("EUR") : QVariant(QMetaType(QMetaType::QString)), l.Buy, l.Buy / 4.5123,
                       std::round(l.Qty * l.Buy * l.Vat) / 100, Full("3710.001.001.0001.1", 20),
                       Full("4426.001.001.0001.1", 20), Agent, Order, false, Full("5941234567890", 60)});
        }
    }

    double issue(double contor, const QString& tip, const QString& client, double scale)
    {
        // Explanation must be filled before the first call, as it is stored with every issue. The
        // due date, 13 days after Day, falls on To.
        Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client", "Explicatie",
                     "Data_scadenta", "Agent") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))",
                  {contor, Day, 8765432 - contor, tip, Day, client, Explanation, Day.addDays(13), Agent});
        int sec = 0;
        double total = 0;
        for (const TLine& l : lines(scale)) {
            // Rounding before the division leaves two decimals: 125.5 x 1249.99 x 19 = 2980601.155
            // becomes 2980601, then 29806.01 lei.
            const double vat = std::round(l.Qty * l.Sale * l.Vat) / 100;
            // The VAT is added already rounded and the net value is not, so the sum can carry more
            // than two decimals. At scale 1 it comes to 319537.0575.
            total += l.Qty * l.Sale + vat;
            Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                         "Cantitate", "Pret_achizitie", "Pret_vinzare", "Pret_vz_echiv_USD", "TVA", "Cont_marfa",
                         "Cont_cheltuieli", "Cont_TVA_Iesiri", "Cont_accize", "Acciza", "Cont_adaos", "Cont_venituri",
                         "Lot", "Agent", "Cod_bare") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?))",
                      {contor, ++sec, l.Wh, l.Gr, l.Art, l.Qty, l.Buy, l.Sale, l.Sale / 4.5123, vat,
                       Full("3710.001.001.0001.1", 20), Full("6070.001.001.0001.1", 20), Full("4427.001.001.0001.1", 20),
                       Full("4460.001.001.0001.1", 20), Full("3780.001.001.0001.1", 20), Full("7070.001.001.0001.1", 20),
                       Code("LOT-", 30), Agent, Full("5941234567890", 60)});
        }
        return total;
    }

    void FillDocuments()
    {
        TDatabase& db = Db();
        // Explanation and Order come before everything else because issue() and receipt() read
        // them.
        Explanation = Long("Livrare materiale pentru santierul din Resita, contract 123/2026 ", 255);
        Order = 21;
        db.Exec(R"(INSERT INTO "Doc_Com" ("Contor", "Data", "Numar", "Cod_Furnizor", "Explicatie") VALUES (?, ?, ?, ?, ?))",
                {Order, Day.addDays(-25), 7654321, Supplier1,
                 Long("Comanda pentru aprovizionarea trimestrului urmator conform ofertei ", 255)});
        int sec = 0;
        // The order is for six times the base quantities, while the two receipts bring twice each.
        // For the first article that is 753 ordered and 502 received, so 251 stay open for the
        // order reports.
        for (const TLine& l : lines(6)) {
            db.Exec(R"(INSERT INTO "Item_Com" ("Contor", "Contor_secundar", "Cod_grupa", "Cod_articol",
                       "Cantitate_solicitata", "Cod_Agent") VALUES (?, ?, ?, ?, ?, ?))",
                    {Order, ++sec, l.Gr, l.Art, l.Qty, Agent});
            db.Exec(R"(INSERT INTO "Stoc_Com" ("Contor", "Cod_grupa", "Cod_articol", "Cod_agent", "Cod_furnizor",
                       "Cant_solicitata", "Cant_anulata") VALUES (?, ?, ?, ?, ?, ?, 0))",
                    {Order, l.Gr, l.Art, Agent, Supplier1, l.Qty});
        }
        ReceiptDoc = 11;
        ReceiptDoc2 = 12;
        receipt(ReceiptDoc, Supplier1, "FCT");
        receipt(ReceiptDoc2, Supplier2, "FCT");
        // Stock is written directly and not summed from the receipts and issues: three quarters of
        // six times the base, 753 - 188.25 = 564.75 for the first article. Price, lot and agent
        // repeat those of the receipt lines.
        for (const TLine& l : lines(6))
            db.Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                       "Cantitate", "Cod_bare") VALUES (?, ?, ?, ?, ?, ?, ?, ?))",
                    {l.Wh, l.Gr, l.Art, l.Buy, Code("LOT-", 30), Agent, l.Qty - l.Qty / 4, Full("5941234567890", 60)});
        Invoice = 31;
        FiscalReceipt = 32;
        DispatchNote = 33;
        Voucher = 34;
        // The four issues use different scales, so their totals differ and a mixed-up document
        // shows in print. Only the invoice's total is needed later.
        const double invoiced = issue(Invoice, "FCT", Client1, 1);
        issue(FiscalReceipt, "CF", Client2, 0.5);
        issue(DispatchNote, "AE", Client1, 0.75);
        issue(Voucher, "BMC", Client2, 0.25);
        // Pays 40 percent of the invoice, rounded to two decimals: 319537.0575 x 40 / 100 gives
        // 127814.82. The rest stays open, so the client balance reports have a row.
        db.Exec(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Suma", "Comentariu",
                   "Cont_contabil") VALUES (?, ?, ?, ?, ?, ?))",
                {Client1, Invoice, Day, std::round(invoiced * 40) / 100,
                 Long("Incasare partiala prin ordin de plata, extras de cont ", 255), Full("5121.001.001.0001.1", 20)});
        // Each receipt gets one payment in lei and one in EUR. Both are partial: the first receipt
        // line alone is worth 250997.49 lei before VAT, and the EUR lines about 38557 EUR.
        for (double c : {ReceiptDoc, ReceiptDoc2}) {
            db.Exec(R"(INSERT INTO "Splpay" ("Cod_furn", "Contor_document", "Data_platii", "Suma", "Comentariu",
                       "Cont_contabil") VALUES (?, ?, ?, 98765.43, ?, ?))",
                    {c == ReceiptDoc ? Supplier1 : Supplier2, c, Day.addDays(2),
                     Long("Plata partiala prin ordin de plata, extras de cont ", 255), Full("5121.001.001.0001.1", 20)});
            db.Exec(R"(INSERT INTO "Splvpay" ("Cod_furn", "Contor_document", "Valuta", "Data_platii", "Suma",
                       "Comentariu", "Cont_contabil") VALUES (?, ?, 'EUR', ?, 9876.54, ?, ?))",
                    {c == ReceiptDoc ? Supplier1 : Supplier2, c, Day.addDays(3),
                     Long("Plata in valuta prin ordin de plata, extras de cont ", 255), Full("5124.001.001.0001.1", 20)});
        }
        Proforma = 41;
        db.Exec(R"(INSERT INTO "Doc_prof" ("Contor", "Data_inregistrarii", "Numar", "Data", "Client", "Explicatie",
                   "Data_scadenta") VALUES (?, ?, 6543210, ?, ?, ?, ?))",
                {Proforma, Day, Day, Client1, Long("Oferta ferma valabila 30 de zile pentru lucrarea din Resita ", 255),
                 Day.addDays(30)});
        // Line numbers start again at 1 for each document.
        sec = 0;
        for (const TLine& l : lines(1))
            db.Exec(R"(INSERT INTO "Item_prof" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                       "Cantitate", "Pret_achizitie", "Pret_vinzare", "Pret_vz_echiv_USD", "TVA") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
                    {Proforma, ++sec, l.Wh, l.Gr, l.Art, l.Qty, l.Buy, l.Sale, l.Sale / 4.5123,
                     std::round(l.Qty * l.Sale * l.Vat) / 100});
        Offer = 51;
        OfferQty = 52;
        // Both kinds of offer share one header layout and differ in their line table, so a single
        // loop writes them and only the line columns are chosen by kind.
        for (auto [table, lineTable, contor] : {std::tuple{"Offer", "Of_item", Offer}, std::tuple{"OfferC", "OfC_item", OfferQty}}) {
            db.Exec(QStringLiteral(R"(INSERT INTO "%1" ("Contor", "Data", "Client", "Attn", "FilledBy", "Expl", "Header",
                                   "Footer") VALUES (?, ?, ?, ?, ?, ?, ?, ?))").arg(table),
                    {contor, Day, Client1, Full("Ing. Marinescu Andrei ", 20), Full("Popescu-Ionescu Alexandra ", 20),
                     Full("Oferta materiale santier Resita Nord ", 40),
                     Full("Va multumim pentru interesul aratat produselor noastre. ", 160),
                     Full("Preturile nu contin TVA. Livrarea se face in 5 zile lucratoare. ", 160)});
            sec = 0;
            for (const TLine& l : lines(1)) {
                // `table` is a plain character pointer; making it a QString compares the text and
                // not the address.
                const bool qty = QString(table) == "OfferC";
                const QString cols = qty ? R"("Contor", "ContorSec", "Group", "Art", "Name", "UM", "Descript", "Price",
                                            "Currency", "Cant", "Val")"
                                         : R"("Contor", "ContorSec", "Group", "Art", "Name", "UM", "Descript", "Gen1",
                                            "Gen2", "Gen3", "Gen4", "Price", "Currency")";
                // These seven values match the first seven columns of both lists above. The values
                // appended below must follow the order of the chosen list.
                QVariantList v{contor, ++sec, l.Gr, l.Art, Full("Produs oferit de calitate superioara ", 30), "buc.",
                               Long("Descriere: " + Full("produs certificat conform standardelor europene ", 200), 255)};
                if (qty)
                    v << l.Sale << "EUR" << l.Qty << l.Qty * l.Sale;
                else
                    v << Full("Generic unu ", 15) << Full("Generic doi ", 15) << Full("Generic trei ", 15)
                      << Full("Generic patru ", 15) << l.Sale << "EUR";
                // One placeholder for each value, 11 with quantities and 13 without, so the
                // statement follows the value list by itself.
                QStringList marks;
                for (int i = 0; i < v.size(); ++i) marks << "?";
                db.Exec(QStringLiteral(R"(INSERT INTO "%1" (%2) VALUES (%3))").arg(lineTable, cols, marks.join(", ")), v);
            }
        }
        // November and December are the months that From to To touches. Warehouse targets are set
        // for Wh1 only, agent targets for the one agent.
        for (int month : {11, 12}) {
            for (const QString& g : {Gr1, Gr2}) {
                db.Exec(R"(INSERT INTO "Target" ("Cod_gest", "Cod_grupa", "An", "Luna", "Target", "Moneda")
                           VALUES (?, ?, 2026, ?, 987654.32, 'EUR'))",
                        {Wh1, g, month});
                db.Exec(R"(INSERT INTO "TargetA" ("Agent", "Cod_Grupa", "An", "Luna", "Target", "Moneda")
                           VALUES (?, ?, 2026, ?, 987654.32, 'EUR'))",
                        {Agent, g, month});
            }
        }
    }

    QStringList m_long;
    QString m_savedWorkingDir, m_savedPrivateDir;
};
