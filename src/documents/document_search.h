#pragma once
// Document search: the next document after the last one found, within a period, by
// number, article, explanation, purchase price or (receipts) serial number. Each call is
// one index-driven query over the header table in `Contor` order that stops at the
// first match, so walking the matches with "Urmatoarea" visits every one in id order.
#include <QDate>
#include <QString>

#include <optional>

class TDatabase;

// What an editor keeps between searches.
enum TSearchKind { skNumber = 1, skArticle = 2, skExplanation = 3, skPrice = 4, skSerial = 5 };

struct TSearchCriteria {
    int Kind = skNumber;
    double Number = 0;
    QString Article;
    QString Explanation;
    double Price = 0;
    double Serial = 0;
    double LastFound = -1;  // `Contor` of the last document found; -1 before the first search
};

enum class TDocSide { Issues, Receipts, Proformas };  // Doc_out/Item_out, Doc_in/Item_in/Serie, Doc_prof/Item_prof

struct TSerialHit {
    double Contor = 0;
    double ContorSec = 0;
};

class TDocumentSearch {
public:
    // `priceDecimals`: the decimals the price is shown and typed with; a stored price
    // matches when it rounds to the typed one at those decimals.
    TDocumentSearch(TDatabase& db, TDocSide side, int priceDecimals = 2);

    // Each answers the smallest `Contor` above `after` registered within [first, last]
    // whose document matches, or nothing.
    std::optional<double> NextByNumber(double after, double number, const QDate& first, const QDate& last);
    // Article code without regard to case, on any line of the document.
    std::optional<double> NextByArticle(double after, const QString& article, const QDate& first, const QDate& last);
    // The text anywhere in the explanation, without regard to case; % and _ are plain characters.
    std::optional<double> NextByExplanation(double after, const QString& text, const QDate& first, const QDate& last);
    std::optional<double> NextByPrice(double after, double price, const QDate& first, const QDate& last);
    // Receipts only: the document and line of the next serial-number row.
    std::optional<TSerialHit> NextBySerial(double after, double serial, const QDate& first, const QDate& last);

private:
    QString headerTable() const;
    QString lineTable() const;
    QString periodCondition() const;
    QString lineMatch(const QString& condition) const;
    TDatabase& m_db;
    TDocSide m_side;
    int m_priceDecimals;
};
