#pragma once
// Supplier payables: the receipt documents of a period with their value, what was paid to
// the supplier for them up to the end of the period and what remains, in lei (`Splpay`)
// or per document and currency (`Splvpay`). The computation is the open-items one
// (commerce/open_items.h, the supplier ledgers); each owner builds its own answer table.
//
// Rules kept here (the windows only show what these answer):
//  - every receipt kind counts; the period is on the document date `Data`;
//  - lei: a line is worth quantity x lei purchase price + VAT; only the lines in the
//    domestic currency (empty, "LEI", "RON", any case) count, unless the lei equivalents of
//    the currency lines are asked for, when every line counts at its lei price;
//  - currency: a line in a foreign currency is worth quantity x currency purchase price;
//    one row per document and currency, a payment reduces only the row of its currency;
//  - settled: lei within `MoneyEpsilon` of zero after rounding to the lei decimals;
//    currency within 0.01 after rounding to hundredths;
//  - a receipt without supplier, or with one missing from `Furn`, is listed under the
//    bare code or "(fara furnizor)".
#include "commerce/open_items.h"
#include "frame/doc_outcome.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class TDatabase;
struct TSettings;

enum class TPayablesKind { Lei, Currency };

namespace PayablesMsg {
inline const QString CaptionLei = QStringLiteral("Plati scadente in lei");
inline const QString CaptionCurrency = QStringLiteral("Plati scadente in valuta");
inline const QString SelectCaptionLei = QStringLiteral("Selectia facturilor neachitate (în lei)");
inline const QString SelectCaptionCurrency = QStringLiteral("Selectia facturilor neachitate (în valuta)");
inline const QString PeriodCaption = QStringLiteral("Selectie neachitari ");
inline const QString PeriodFiltered = QStringLiteral("Selectie neachitari");
inline const QString PeriodUnfiltered = QStringLiteral("Neachitarile din perioada");
inline const QString NoSupplier = QStringLiteral("(fara furnizor)");
inline const QString BadAccount = QStringLiteral("Introduceti simbolul contului în format 999(9).99(9).99(9) !");
inline const QString NegativeAmount = QStringLiteral("Suma achitata nu poate fi negativa!");
inline const QString OpenError = QStringLiteral("Eroare survenita în deschiderea facturilor neachitate!");
inline const char* SelectingUnpaid = " Selectez facturile neachitate...";
inline const char* Done = " OK. Selectati furnizorul si factura neachitata, apoi inserati înregistrarea de plata.";
// "Nu exista facturi în lei primite din <from> pîna în <to>!" (lei),
// "Nu exista facturi primite din <from> pîna în <to>!" (currency)
QString NoDocuments(TPayablesKind kind, const QDate& from, const QDate& to);
// "Facturi neachitate în perioada <from> - <to>"
QString WindowCaption(const QDate& from, const QDate& to);
}  // namespace PayablesMsg

// What the opening dialog chose.
struct TPayablesPeriod {
    QDate From;
    QDate To;
    bool OnlyUnpaid = true;
    bool IncludeEquivalents = false;  // lei: the currency lines too, at their lei value
};

// Refused with the interval message when the period's start is after its end.
TOutcome CheckPayablesPeriod(const TPayablesPeriod& period);

class TSupplierPayables {
public:
    // `table`: this owner's answer table (the ledger's own name when empty).
    TSupplierPayables(TDatabase& db, const TSettings& settings, TPayablesKind kind, const QString& table = QString());

    TPayablesKind Kind() const { return m_kind; }
    bool ByCurrency() const { return m_kind == TPayablesKind::Currency; }

    // Rebuilds the answer table for the period. Refused with NoDocuments when no receipt of
    // the period has a line of the kind (the answer table is then not left behind).
    TOutcome Build(const TPayablesPeriod& period);
    std::function<void(const QString&)> OnStatus;
    const TPayablesPeriod& Period() const { return m_period; }

    // True when a row of this value with this much paid is settled for this kind.
    bool IsSettled(double value, double paid) const;

    TOpenItems& Items() { return m_items; }
    const TOpenItems& Items() const { return m_items; }
    QString TableRef() const { return m_items.TableRef(); }
    std::vector<TOpenItemPartner> Suppliers() const { return m_items.Partners(); }
    std::vector<TOpenItem> Documents(const QString& supplier) const { return m_items.Items(supplier); }
    TOpenItemTotals Totals(const std::optional<QString>& supplier = std::nullopt) const { return m_items.Totals(supplier); }
    std::vector<TOpenItemPayment> Payments(const QString& supplier, double contor, const QString& currency = QString()) const
    {
        return m_items.Payments(supplier, contor, currency);
    }

    // A payment needs its date and a positive amount (as the client side checks them), and an
    // account symbol of the dotted shape when one is typed. Any date is taken: the payment
    // counts from it, also when it falls after the end of the built period.
    TOutcome CheckPayment(const std::optional<QDate>& date, const std::optional<double>& amount,
                          const QString& account) const;
    // Stores a payment row (checked first); one transaction.
    TOutcome RecordPayment(const TOpenItemPayment& payment);

private:
    void status(const char* text);
    TDatabase& m_db;
    const TSettings& m_settings;
    TPayablesKind m_kind;
    TOpenItems m_items;
    TPayablesPeriod m_period;
};

// The account symbol check of a payment row: empty or of the dotted shape.
TOutcome CheckPaymentAccount(const QString& account);
