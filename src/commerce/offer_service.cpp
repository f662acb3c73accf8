/*
 * Stores and reads offers in the header and line tables named by the TOfferKind, so the same code
 * serves both kinds. A new offer takes its number from DrawNumber; SaveLine then stores a partial
 * header along with the first line, and SaveHeader, which demands at least one stored line,
 * completes it. DropOffer undoes all of this and gives the number back. Failed checks come back as
 * a TOutcome naming the field, before anything is written. The line numbers go through m_numbers,
 * which must be told to forget an offer when its lines are deleted.
 */
#include "commerce/offer_service.h"

#include "catalogs/discount_grids.h"
#include "documents/doc_checks.h"
#include "frame/defaults.h"
#include "platform/db/database.h"

#include <QSqlQuery>

// The static object is built at the first call and lives until the program ends, so the returned
// reference stays valid.
const TOfferKind& TOfferKind::Plain()
{
    static const TOfferKind k{"Offer",     "Of_item", TCounterKind::Off, "Oferta", "offer.cfg", false,
                              "TOfRep", "Raport Oferta"};
    return k;
}

// This kind has its own tables and its own counter, so an offer here may bear the same number as a
// plain one without the two meeting.
const TOfferKind& TOfferKind::WithQuantities()
{
    static const TOfferKind k{"OfferC",    "OfC_item", TCounterKind::OffC, "Oferta cu cantitate", "offerc.cfg", true,
                              "TOfCRep", "Raport Oferta cu cantitate"};
    return k;
}

QString OfferMsg::UnknownClient(const QString& code)
{
    return "Clientul <" + code + "> nu figureaza în catalog. " + "Apasati CTRL-ENTER pentru a selecta din catalog !";
}

namespace {

std::optional<double> number(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toDouble();
}

// The reverse of number(): an empty value is bound as an invalid QVariant, which reaches the
// database as NULL.
QVariant value(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

// A text field's width and the name the window gives it.
struct TTextField {
    const char* Field;
    int Width;
    const char* Caption;
};

// Texts longer than their field are refused, never cut: the first that does not fit.
TOutcome checkTexts(std::initializer_list<std::pair<TTextField, const QString*>> texts)
{
    // The order of the list decides which field is reported when several texts are too long.
    for (const auto& [f, t] : texts)
        if (auto o = CheckTextFits(*t, f.Width, f.Caption, f.Field); !o) return o;
    return TOutcome::Success();
}

const TTextField kClient{"Client", 30, "Client"};
const TTextField kAttn{"Attn", 20, "In atentia"};
const TTextField kFilledBy{"FilledBy", 20, "Completat de"};
const TTextField kExpl{"Expl", 40, "Explicatie"};
const TTextField kGroup{"Group", 8, "Grup"};
const TTextField kArt{"Art", 30, "Cod articol"};
const TTextField kName{"Name", 30, "Denumire"};
const TTextField kUM{"UM", 4, "UM"};
const TTextField kDescript{"Descript", 255, "Descriere"};
const TTextField kCurrency{"Currency", 3, "Moneda"};

}  // namespace

TOfferService::TOfferService(TDatabase& db, const TOfferKind& kind)
    : m_db(db), m_kind(kind), m_numbers(db, kind.LineTable, "ContorSec")
{
}

// The number is taken before any row exists; DropOffer returns it if the offer is abandoned.
TCounterDraw TOfferService::DrawNumber() { return TDocCounters(m_db).Draw(m_kind.Counter); }

std::optional<TOfferHeader> TOfferService::ReadHeader(double contor) const
{
    // A table name cannot be a bound parameter, so it is quoted into the text, while the number is
    // bound. The columns are read below by position, so the list and the indexes must change
    // together.
    QSqlQuery q = m_db.Exec(QString(R"(SELECT "Contor", "Data", "Client", "Attn", "FilledBy", "Expl", "Header", "Footer"
                                       FROM %1 WHERE "Contor" = ?)")
                                .arg(QuoteIdent(m_kind.HeaderTable)),
                            {contor});
    if (!q.next()) return std::nullopt;
    TOfferHeader h;
    h.Contor = q.value(0).toDouble();
    h.Data = q.value(1).toDate();
    h.Client = q.value(2).toString();
    h.Attn = q.value(3).toString();
    h.FilledBy = q.value(4).toString();
    h.Expl = q.value(5).toString();
    h.Header = q.value(6).toString();
    h.Footer = q.value(7).toString();
    return h;
}

std::vector<TOfferLine> TOfferService::ReadLines(double contor) const
{
    // The plain line table is not asked for quantities; two NULLs take their place, so positions 8
    // and 9 exist for both kinds and read as empty.
    const QString extra = m_kind.Quantities ? R"(, "Cant", "Val")" : R"(, NULL, NULL)";
    QSqlQuery q = m_db.Exec(
        QString(R"(SELECT "ContorSec", "Group", "Art", "Name", "UM", "Descript", "Currency", "Price"%2
                   FROM %1 WHERE "Contor" = ? ORDER BY "ContorSec")")
            .arg(QuoteIdent(m_kind.LineTable), extra),
        {contor});
    std::vector<TOfferLine> lines;
    while (q.next()) {
        TOfferLine l;
        l.ContorSec = q.value(0).toDouble();
        l.Group = q.value(1).toString();
        l.Art = q.value(2).toString();
        l.Name = q.value(3).toString();
        l.UM = q.value(4).toString();
        l.Descript = q.value(5).toString();
        l.Currency = q.value(6).toString();
        l.Price = number(q.value(7));
        l.Cant = number(q.value(8));
        l.Val = number(q.value(9));
        lines.push_back(l);
    }
    return lines;
}

int TOfferService::StoredLineCount(double contor) const
{
    return m_db.Scalar(QString(R"(SELECT COUNT(*) FROM %1 WHERE "Contor" = ?)").arg(QuoteIdent(m_kind.LineTable)),
                       {contor})
        .toInt();
}

// A header that SaveLine stored with a first line counts too, even if SaveHeader has not yet run
// for it.
bool TOfferService::HasSavedOffers() const
{
    return m_db.Scalar(QString(R"(SELECT COUNT(*) FROM %1)").arg(QuoteIdent(m_kind.HeaderTable))).toInt() > 0;
}

TOutcome TOfferService::CheckClient(const QString& code) const
{
    // An empty code passes here, so the client can be cleared while editing; SaveHeader is where a
    // missing one is refused. The code is compared as given, without trimming.
    if (code.isEmpty()) return TOutcome::Success();
    if (m_db.Scalar(R"(SELECT COUNT(*) FROM "Client" WHERE "Cod_client" = ?)", {code}).toInt() == 0)
        return TOutcome::Refused(OfferMsg::UnknownClient(code), "Client");
    return TOutcome::Success();
}

// An unknown code gives an empty name, not an error.
QString TOfferService::ClientName(const QString& code) const
{
    if (code.isEmpty()) return {};
    return m_db.Scalar(R"(SELECT "Nume_client" FROM "Client" WHERE "Cod_client" = ?)", {code}).toString();
}

// Looks only at whether the values can be stored: the date and the lengths of the four short
// texts. Missing values and the client catalog are left to SaveHeader.
TOutcome TOfferService::CheckHeader(const TOfferHeader& h) const
{
    if (auto o = CheckDateStorable(h.Data, "Data"); !o) return o;
    return checkTexts({{kClient, &h.Client}, {kAttn, &h.Attn}, {kFilledBy, &h.FilledBy}, {kExpl, &h.Expl}});
}

TOutcome TOfferService::SaveHeader(const TOfferHeader& h)
{
    if (auto o = CheckHeader(h); !o) return o;
    TTransaction tr(m_db);
    // One message covers three cases: no valid date, a blank client, no stored line. The field
    // named is the date if that is invalid, otherwise the client, even when only the lines are
    // missing. Nothing has been written by then, so leaving without a commit loses nothing.
    if (!h.Data.isValid() || h.Client.trimmed().isEmpty() || StoredLineCount(h.Contor) == 0)
        return TOutcome::Refused(OfferMsg::SaveRefused, h.Data.isValid() ? "Client" : "Data");
    if (auto o = CheckClient(h.Client); !o) return o;
    // The number comes last because the UPDATE needs it for its WHERE; the INSERT lists its
    // columns in the same order to share these values.
    const QVariantList values{h.Data, h.Client, h.Attn, h.FilledBy, h.Expl, h.Header, h.Footer, h.Contor};
    const QString table = QuoteIdent(m_kind.HeaderTable);
    // The header is stored already when a line was saved before it.
    if (ReadHeader(h.Contor))
        m_db.Exec(QString(R"(UPDATE %1 SET "Data" = ?, "Client" = ?, "Attn" = ?, "FilledBy" = ?, "Expl" = ?,
                             "Header" = ?, "Footer" = ? WHERE "Contor" = ?)")
                      .arg(table),
                  values);
    else
        m_db.Exec(QString(R"(INSERT INTO %1 ("Data", "Client", "Attn", "FilledBy", "Expl", "Header", "Footer", "Contor")
                             VALUES (?, ?, ?, ?, ?, ?, ?, ?))")
                      .arg(table),
                  values);
    tr.Commit();
    return TOutcome::Success();
}

// A ContorSec of 0 means a new line, which is inserted under a fresh number; any other value
// updates the line stored under it. The result carries the number in force, or the one passed in
// when the line is refused.
TOfferLineResult TOfferService::SaveLine(const TOfferHeader& header, const TOfferLine& l)
{
    TOfferLineResult r;
    r.ContorSec = l.ContorSec;
    // The texts are checked before the transaction begins, so a refused line does not leave a
    // header behind.
    r.Outcome = checkTexts({{kGroup, &l.Group},
                            {kArt, &l.Art},
                            {kName, &l.Name},
                            {kUM, &l.UM},
                            {kDescript, &l.Descript},
                            {kCurrency, &l.Currency}});
    if (!r.Outcome) return r;
    const double contor = header.Contor;
    TTransaction tr(m_db);
    // A line never goes without its header: the offer's first line stores the header as it
    // stands (its date, author and texts; the rest when the offer is saved), in the same
    // transaction.
    const QString headers = QuoteIdent(m_kind.HeaderTable);
    // The lookup returns an invalid value when there is no header row. A date or author that could
    // not be stored goes in as a typed NULL, so a mistake in the header does not block the line;
    // SaveHeader reports it later.
    if (!m_db.Scalar(QString(R"(SELECT 1 FROM %1 WHERE "Contor" = ?)").arg(headers), {contor}).isValid())
        m_db.Exec(QString(R"(INSERT INTO %1 ("Contor", "Data", "FilledBy", "Header", "Footer") VALUES (?, ?, ?, ?, ?))")
                      .arg(headers),
                  {contor,
                   header.Data.isValid() && CheckDateStorable(header.Data) ? QVariant(header.Data)
                                                                           : QVariant(QMetaType(QMetaType::QDate)),
                   CheckTextFits(header.FilledBy, kFilledBy.Width, {}) ? QVariant(header.FilledBy)
                                                                       : QVariant(QMetaType(QMetaType::QString)),
                   header.Header, header.Footer});
    const QString table = QuoteIdent(m_kind.LineTable);
    QStringList fields{"Group", "Art", "Name", "UM", "Descript", "Price", "Currency"};
    QVariantList values{l.Group, l.Art, l.Name, l.UM, l.Descript, value(l.Price), l.Currency};
    // Names and values must grow together, since they are matched by position in both statements
    // below.
    if (m_kind.Quantities) {
        fields << "Cant" << "Val";
        values << value(l.Cant) << value(l.Val);
    }
    QStringList quoted;
    // Quoting is required, not cosmetic: Group is a reserved word in SQL.
    for (const QString& f : fields) quoted << QuoteIdent(f);
    double n = l.ContorSec;
    if (n == 0) {
        // One placeholder is added per field: a plain line has 7 fields and so 9 parameters with
        // the two keys, a line with quantities 9 and 11. The conflict clause makes a number that
        // is already taken insert no row instead of raising an error.
        const QString insert = QString(R"(INSERT INTO %1 ("Contor", "ContorSec", %2) VALUES (?, ?%3)
                                          ON CONFLICT ("Contor", "ContorSec") DO NOTHING)")
                                   .arg(table, quoted.join(", "), QString(", ?").repeated(fields.size()));
        // The 0 at position 1 holds the place of ContorSec, whose real value comes back from
        // Insert.
        n = m_numbers.Insert(insert, QVariantList{contor, 0} + values, 1, contor);
    } else {
        QStringList set;
        for (const QString& f : quoted) set << f + " = ?";
        // The field values come first and the two keys last, following the order of the question
        // marks.
        m_db.Exec(QString(R"(UPDATE %1 SET %2 WHERE "Contor" = ? AND "ContorSec" = ?)").arg(table, set.join(", ")),
                  values + QVariantList{contor, n});
    }
    // Header and line become permanent together; if the insert fails, the header added above is
    // not kept either.
    tr.Commit();
    r.ContorSec = n;
    return r;
}

// Only the line goes. The header stays, even when this was the last line of the offer.
void TOfferService::DeleteLine(double contor, double contorSec)
{
    m_db.Exec(QString(R"(DELETE FROM %1 WHERE "Contor" = ? AND "ContorSec" = ?)").arg(QuoteIdent(m_kind.LineTable)),
              {contor, contorSec});
    // What m_numbers remembers about this offer may no longer match the table once a line is gone.
    m_numbers.Forget(contor);
}

void TOfferService::DropOffer(double contor)
{
    // Lines, header and counter change in one transaction, so the number is not released while
    // rows still bear it.
    TTransaction tr(m_db);
    m_db.Exec(QString(R"(DELETE FROM %1 WHERE "Contor" = ?)").arg(QuoteIdent(m_kind.LineTable)), {contor});
    m_db.Exec(QString(R"(DELETE FROM %1 WHERE "Contor" = ?)").arg(QuoteIdent(m_kind.HeaderTable)), {contor});
    TDocCounters(m_db).GiveBack(m_kind.Counter, contor);
    tr.Commit();
    // The number can be drawn again for another offer, which must not inherit the line numbering
    // of this one.
    m_numbers.Forget(contor);
}

// An empty result means that no grid applies: no client, an unknown one, or one without a grid. It
// differs from 0, which is a grid that leaves the price alone.
std::optional<double> TOfferService::GridDiscount(const QString& client, const QString& group) const
{
    if (client.isEmpty()) return std::nullopt;
    const QVariant grid = m_db.Scalar(R"(SELECT "Grila" FROM "Client" WHERE "Cod_client" = ?)", {client});
    if (grid.isNull() || !grid.isValid()) return std::nullopt;
    // A grid without a line for the group leaves the price as it is (0 percent).
    return discountFor(m_db, grid.toInt(), group);
}

// Builds a line from an article without storing it. Cant and Val are not set here.
TOfferLine TOfferService::CatalogLine(const TArticle& a, const QString& client, const TSettings& settings) const
{
    TOfferLine l;
    l.Group = a.Grupa;
    l.Art = a.Cod;
    // The cuts match the widths that SaveLine checks, so a long catalog text is shortened here
    // rather than refused there. Group and code are copied whole, because a shortened key would no
    // longer point to the article.
    l.Name = a.Denumire.left(30);
    l.Descript = a.Descriere.left(255);
    l.UM = a.Unitate_masura.left(4);
    l.Currency = a.Moneda.left(3);
    l.Price = a.Pret_vinzare;
    if (settings.DiscountFromGrid && l.Price) {
        // The percentage is signed and added to the price: -10 turns 200 into 200 * 0.9 = 180, and
        // 5 turns it into 210. Without a grid the catalog price stands.
        if (const auto d = GridDiscount(client, a.Grupa)) l.Price = *l.Price * (*d / 100 + 1);
    }
    return l;
}
