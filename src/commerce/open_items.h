#pragma once
// Open items: the documents of a period with their value, what was paid against them up to
// the end of the period and what remains, computed once into an answer table of the
// private place by one set-based statement, and the payment rows recorded against them.
//
// One computation serves the three ledgers that follow documents and their payments: the
// client receivables (issue documents, `Clnpay`), the supplier payables in lei (receipts,
// `Splpay`) and in a currency (receipts, `Splvpay`, one row per document and currency).
// What differs between them is data, `TOpenItemsLedger`: the document and line tables, the
// partner field, the value of a line, the payments table and how a payment meets its
// document, whether the currency is part of the key, whether there is a due date.
//
// Rules kept here for every ledger:
//  - a line's value is the ledger's formula with every blank term counting 0;
//  - the period is on the document date `Data`;
//  - a payment counts when its partner and document are the row's (and its currency, for a
//    ledger by currency) and it is dated up to the end of the period, also before its start;
//  - a blank partner is stored as the empty text, so that it meets its payments; partners
//    missing from the catalog are listed under the bare code, a blank one under the
//    ledger's "no partner" text: nothing drops out of the lists and totals;
//  - "only unpaid" keeps the rows whose remaining amount, rounded to the decimals given,
//    lies farther than the epsilon from zero (overpaid ones too).
#include <QDate>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

class TDatabase;

struct TOpenItemsLedger {
    QString DefaultTable;    // the answer table's name when the owner gives none
    QString DocTable;        // "Doc_out" / "Doc_in"
    QString LineTable;       // "Item_out" / "Item_in"
    QString Partner;         // the document's partner field, also the answer table's column
    QString Catalog;         // the partners' catalog, its code and name fields
    QString CatalogCode;
    QString CatalogName;
    QString NoPartner;       // the name shown for a blank partner
    QString Payments;        // the payments table, its partner field and its entry number
    QString PaymentPartner;
    QString PaymentNumber;
    QString LineValue;       // one line's value over the line alias I, blank terms 0
    bool ByCurrency = false; // rows per document and line currency, payments met by currency
    bool DueDate = false;    // the answer table keeps the document's `Data_scadenta`
};

// The client receivables: invoices and fiscal receipts, quantity x sale price + VAT.
const TOpenItemsLedger& ClientLedger();
// The supplier payables in lei: receipts, quantity x lei purchase price + VAT.
const TOpenItemsLedger& SupplierLeiLedger();
// The supplier payables in currency: receipts per line currency, quantity x currency
// purchase price (no VAT).
const TOpenItemsLedger& SupplierCurrencyLedger();

// What one build takes besides the ledger.
struct TOpenItemsRequest {
    QDate From;
    QDate To;
    // Further conditions on the document (alias D) and on its lines (alias I), with their
    // values in order; empty: none.
    QString DocCondition;
    QVariantList DocParams;
    QString LineCondition;
    QVariantList LineParams;
    bool OnlyUnpaid = true;
    int Decimals = 2;        // the remaining amount is rounded to these decimals...
    double Epsilon = 0.01;   // ...and is settled within this much of zero
};

// True when a row of this value with this much paid is settled by the same rule.
bool IsOpenItemSettled(double value, double paid, int decimals, double epsilon);

struct TOpenItemPartner {
    QString Code;  // as stored in the answer table: blank is the empty text
    QString Name;  // the catalog name; the bare code, or the "no partner" text, when there is none
};

struct TOpenItem {
    QString Partner;
    double Contor = 0;
    QDate Data;
    double Numar = 0;
    QString Tip;
    QDate DueDate;     // ledgers with a due date
    QString Currency;  // ledgers by currency
    double Value = 0;  // TVal
    double Paid = 0;   // TPVal
    double Remaining() const { return Value - Paid; }
};

struct TOpenItemTotals {
    int Documents = 0;
    double Value = 0;
    double Paid = 0;
    double Remaining() const { return Value - Paid; }
};

// One payment row.
struct TOpenItemPayment {
    QString Partner;
    double Contor = 0;
    QDate Date;
    std::optional<double> Amount;
    QString Comment;
    QString Account;
    QString Currency;  // ledgers by currency
};

class TOpenItems {
public:
    // `table`: the answer table this owner builds and reads (the ledger's default when empty).
    TOpenItems(TDatabase& db, const TOpenItemsLedger& ledger, const QString& table = QString());

    const TOpenItemsLedger& Ledger() const { return m_ledger; }
    const QString& Table() const { return m_table; }
    // The SQL spelling of the answer table on the main connection.
    QString TableRef() const;
    TDatabase& Database() const { return m_db; }

    // Whether any document of the request has lines (the answer table is dropped when none).
    bool AnyDocument(const TOpenItemsRequest& request);
    // Rebuilds the answer table (columns: the partner field, `Contor`, `Data`, `Numar`,
    // `Tip`, [`Data_scadenta`,] [`Valuta`,] `TVal`, `TPVal`; key partner;Contor[;Valuta]).
    void Build(const TOpenItemsRequest& request);

    // The partners of the answer table by name (Romanian order), then code. The SQL behind
    // it, for a query data set: columns the partner field and the catalog name field; one
    // parameter, spelled `placeholder`, for the "no partner" text.
    std::vector<TOpenItemPartner> Partners() const;
    QString PartnersSql(const QString& placeholder = QStringLiteral("?")) const;
    // The rows of one partner, by date, id (and currency).
    std::vector<TOpenItem> Items(const QString& partner) const;
    // Sums over the answer table: of one partner, or of all when `partner` is none.
    TOpenItemTotals Totals(const std::optional<QString>& partner = std::nullopt) const;

    // Stores a payment row (unchecked: the owner checks first); one transaction.
    void RecordPayment(const TOpenItemPayment& payment);
    // Reads the paid sum of one row of the answer table again (its payments up to `to`, as
    // the build counts them), after a payment of it was stored, changed or removed.
    void RefreshPaid(const QDate& to, const QString& partner, double contor, const QString& currency = QString());
    // The payments of one row, by date and entry order.
    std::vector<TOpenItemPayment> Payments(const QString& partner, double contor,
                                           const QString& currency = QString()) const;

private:
    QString documentsCondition(const TOpenItemsRequest& r, QVariantList& params) const;
    TDatabase& m_db;
    const TOpenItemsLedger& m_ledger;
    QString m_table;
};

// The index on the document date the open-items query searches by (created when missing).
void EnsureDocumentDateIndex(TDatabase& db, const QString& docTable);
