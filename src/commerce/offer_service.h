#pragma once
// Offers to clients, in two kinds that differ only in data (`TOfferKind`): plain offers
// (`Offer` / `Of_item`, ids from `NewCounterOff`) and offers with quantities (`OfferC` /
// `OfC_item`, ids from `NewCounterOffC`), whose lines also carry a quantity and a value.
//
// `TOfferService` reads and writes one kind: the header (date, client, contact, author,
// internal remark, the texts before and after the list), the lines (numbered on within the
// offer), a line filled from the catalog with the client's grid discount, the removal of an
// offer with the give-back of its id. Each write is one transaction; refusals come back as
// data with the texts the user sees. The header is stored with the offer's first line (so a
// line never exists without it) and completed when the offer is saved.
#include "catalogs/article_catalog.h"
#include "documents/counters.h"
#include "documents/line_numbers.h"
#include "frame/doc_outcome.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

struct TSettings;

struct TOfferKind {
    QString HeaderTable;    // "Offer"
    QString LineTable;      // "Of_item"
    TCounterKind Counter;   // where new ids come from
    QString Caption;        // the window's caption
    QString LayoutFile;     // the lines grid's columns, in the private directory
    bool Quantities;        // lines carry `Cant` and `Val`; the printout shows them with a total
    QString FormName;       // the printout
    QString ReportCaption;

    static const TOfferKind& Plain();
    static const TOfferKind& WithQuantities();
};

namespace OfferMsg {
inline const char* SaveRefused =
    "Comanda trebuie sa fie datata, adresata unui client si sa contina cel putin un articol!";
inline const char* LineRefused = "Specificati cel putin denumirea si pretul articolului!";
// "Clientul <" + code + "> nu figureaza în catalog. " + "Apasati CTRL-ENTER pentru a selecta din catalog !"
QString UnknownClient(const QString& code);
inline const char* InsertingArticles = " Inserez articolele selectate...";
inline const char* InsertedArticles = " OK.";
}  // namespace OfferMsg

struct TOfferHeader {
    double Contor = 0;
    QDate Data;
    QString Client;
    QString Attn;      // "In atentia:"
    QString FilledBy;  // the author's initials
    QString Expl;      // internal remark, never printed
    QString Header;    // the text before the list
    QString Footer;    // the text after it
};

struct TOfferLine {
    double ContorSec = 0;  // 0 while the line is new
    QString Group, Art, Name, UM, Descript, Currency;
    std::optional<double> Price;
    std::optional<double> Cant;  // offers with quantities
    std::optional<double> Val;   // Cant x Price
};

struct TOfferLineResult {
    TOutcome Outcome;
    double ContorSec = 0;  // the line's number as stored
};

class TOfferService {
public:
    TOfferService(TDatabase& db, const TOfferKind& kind);

    const TOfferKind& Kind() const { return m_kind; }

    // A new id of the kind, stored at once.
    TCounterDraw DrawNumber();
    std::optional<TOfferHeader> ReadHeader(double contor) const;
    std::vector<TOfferLine> ReadLines(double contor) const;
    int StoredLineCount(double contor) const;
    // Whether any offer of the kind is saved.
    bool HasSavedOffers() const;

    // A code the client catalog does not hold is refused (the empty code is not checked).
    TOutcome CheckClient(const QString& code) const;
    QString ClientName(const QString& code) const;
    // What the tables could not hold: a date outside the years 1..9999, a text longer than
    // its field (refused, never cut).
    TOutcome CheckHeader(const TOfferHeader& header) const;
    // Saving a header: the checks above, dated, with a known client and at least one stored
    // line; written over the stored one (stored with the first line) or new.
    TOutcome SaveHeader(const TOfferHeader& header);

    // Writes a line of `header`'s offer; a new one is numbered after the largest of the offer.
    // A text longer than its field is refused and nothing is written. The offer's first line
    // stores the header too (date, author, texts), in the same transaction: a line never
    // exists without its header.
    TOfferLineResult SaveLine(const TOfferHeader& header, const TOfferLine& line);
    void DeleteLine(double contor, double contorSec);
    // Removes an offer, stored or only begun: its lines, its header, and its id given back
    // when it is still the newest of the kind.
    void DropOffer(double contor);

    // The client's grid discount for an article group, in percent: none without a client or
    // for a client without a grid; 0 for a grid without that group.
    std::optional<double> GridDiscount(const QString& client, const QString& group) const;
    // A line from the catalog article: group, code, name, description, unit, sale price and
    // its currency; with `DiscountFromGrid` the price carries the client's grid discount.
    TOfferLine CatalogLine(const TArticle& article, const QString& client, const TSettings& settings) const;

private:
    TDatabase& m_db;
    const TOfferKind& m_kind;
    TLineNumbers m_numbers;
};
