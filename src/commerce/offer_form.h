#pragma once
// The printed offer of either kind: `TOfRep` ("Raport Oferta": lines with their lei price)
// and `TOfCRep` ("Raport Oferta cu cantitate": lines with quantity and value, and the total
// "Total Valoare"). The header picture ([Options] "ImageHeader") heads the first page,
// scaled to the page's width; then the offer's number, the client, the contact person, the
// text before the list, the ruled list (descriptions word-wrapped) and the text after it.
//
// The rows are read into memory for each print, so nothing another report left in a
// private table can disturb them.
#include "commerce/offer_service.h"
#include "printing/issue_forms.h"

#include <QImage>
#include <optional>
#include <vector>

class QWidget;
class TDatabase;
struct TSettings;

namespace OfferMsg {
// The header picture named in the settings cannot be printed.
inline const char* PictureUnreadable =
    "Imaginea de antet <%1> nu exista sau nu poate fi citita. Oferta se listeaza fara imagine.";
}  // namespace OfferMsg

// One printed line.
struct TOfferPrintRow {
    double ContorSec = 0;
    QString Art;
    QString Desc;  // the name, then "; " and the description when there is one
    QString UM;
    QString Currency;
    std::optional<double> Price;
    std::optional<double> PretLei;  // plain offers: the price in lei, empty without a rate
    std::optional<double> Cant;     // offers with quantities
    std::optional<double> Val;
};

struct TOfferPrintData {
    TOfferHeader Header;
    QString ClientName;
    std::vector<TOfferPrintRow> Rows;
};

// The offer and its lines as printed. The lei price is the price in lei for a domestic (or
// no) currency, else the price times the latest rate of the currency; a currency without a
// rate gives no lei price.
std::optional<TOfferPrintData> ReadOfferPrint(TDatabase& db, const TOfferKind& kind, double contor);

// The header picture of `path`: none for an empty name; none, with `Notice`, for a file
// that is missing or is not a picture (a picture of no width included).
struct TOfferPicture {
    QImage Image;
    QString Notice;
};
TOfferPicture LoadOfferPicture(const QString& path);

// The report of one offer; nullptr when the offer is not on file.
TDocReportFormPtr BuildOfferReport(TDatabase& db, const TSettings& settings, const TOfferKind& kind, double contor,
                                   const QImage& picture);

// "&Listeaza": the print settings dialog, the header picture of the program INI (its
// notice shown once), the report printed or previewed as the settings say.
void PrintOffer(QWidget* owner, TDatabase& db, const TSettings& settings, const TOfferKind& kind, double contor);
