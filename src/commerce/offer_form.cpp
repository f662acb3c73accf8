/*
 * Prints one stored offer. PrintOffer drives the path: the print dialog comes first, then the
 * header picture, then BuildOfferReport, which gets its data from ReadOfferPrint and lays it out
 * over rows held in memory, and last the print settings. The kind decides the columns, the names
 * and whether there is a total. An offer without a stored header yields an empty result along the
 * whole path, and nothing is printed.
 */
#include "commerce/offer_form.h"

#include "controls/exchange_rates.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "controls/wait_cursor.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/report/report_data.h"

#include <QFileInfo>
#include <QImageReader>
#include <cmath>

namespace {

constexpr double kWidth = 190;  // the printed width, millimetres

// A missing number becomes an invalid QVariant, so a line without a price carries no value into
// the report instead of a 0.
QVariant value(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

// A money mask: two decimals always, then one optional decimal per decimal of the setting.
QString moneyMask(int decimals) { return "#,##0.00" + QString(decimals, '#'); }

// Only blank lines at the end are dropped; those at the start or between paragraphs stay. A text
// of blanks alone gives an empty list, which BuildOfferReport takes as the sign to give the band
// no height.
QStringList textLines(const QString& text)
{
    QString t = text;
    t.remove('\r');
    QStringList lines = t.split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    return lines;
}

// Field is both the name of the data field and part of the control names, so it must match a field
// of the OfferLines source. Width is the full cell; the text inside is 2 mm narrower.
struct TColumn {
    const char* Title;
    const char* Field;  // nullptr: a column drawn by hand
    double Width;
    bool Right;
};

}  // namespace

std::optional<TOfferPrintData> ReadOfferPrint(TDatabase& db, const TOfferKind& kind, double contor)
{
    TOfferService svc(db, kind);
    const auto header = svc.ReadHeader(contor);
    if (!header) return std::nullopt;
    TOfferPrintData data;
    data.Header = *header;
    data.ClientName = svc.ClientName(header->Client);
    for (const TOfferLine& l : svc.ReadLines(contor)) {
        TOfferPrintRow r;
        r.ContorSec = l.ContorSec;
        r.Art = l.Art;
        // A description of blanks alone counts as none. Name "Surub" with description "M8" prints
        // as "Surub; M8".
        r.Desc = l.Descript.trimmed().isEmpty() ? l.Name : l.Name + "; " + l.Descript;
        r.UM = l.UM;
        r.Currency = l.Currency;
        r.Price = l.Price;
        r.Cant = l.Cant;
        r.Val = l.Val;
        // The test is for presence, not for value, so a price of 0 still gets a lei price. A price
        // of 12.5 at a rate of 4 gives 50.
        if (l.Price) {
            if (IsDomesticCurrency(l.Currency))
                r.PretLei = l.Price;
            else if (const auto rate = FoundLastRate(db, l.Currency.trimmed()))
                r.PretLei = *l.Price * *rate;
        }
        data.Rows.push_back(r);
    }
    return data;
}

TOfferPicture LoadOfferPicture(const QString& path)
{
    TOfferPicture p;
    // An empty path means no picture is wanted, so it gives no notice either.
    if (path.trimmed().isEmpty()) return p;
    QImageReader reader(path);
    p.Image = reader.read();
    // BuildOfferReport divides by the picture's width, so an image without a size is replaced by a
    // null one here.
    if (p.Image.isNull() || p.Image.width() <= 0 || p.Image.height() <= 0) {
        p.Image = QImage();
        p.Notice = QString(OfferMsg::PictureUnreadable).arg(path);
    }
    return p;
}

TDocReportFormPtr BuildOfferReport(TDatabase& db, const TSettings& settings, const TOfferKind& kind, double contor,
                                   const QImage& picture)
{
    const auto data = ReadOfferPrint(db, kind, contor);
    if (!data) return nullptr;
    auto form = std::make_unique<TDocReportForm>();
    form->FormName = kind.FormName;
    TQuickRep& rep = form->Rep;
    rep.Name = kind.FormName;
    rep.ReportTitle = kind.ReportCaption;

    QStringList fields{"Contor", "ContorSec", "Art", "Desc", "UM", "Price", "Currency"};
    fields << (kind.Quantities ? QStringList{"Cant", "Val"} : QStringList{"PretLei"});
    // The form takes ownership of the source; rows is a borrowed pointer, valid as long as the
    // form lives.
    TMemoryDataSource* rows = form->AddSource(std::make_unique<TMemoryDataSource>("OfferLines", fields));
    for (const TOfferPrintRow& r : data->Rows) {
        // Values go in by position and must keep the order of the field list above, with the
        // kind's own columns last in both.
        QVariantList rec{contor, r.ContorSec, r.Art, r.Desc, r.UM, value(r.Price), r.Currency};
        if (kind.Quantities)
            rec << value(r.Cant) << value(r.Val);
        else
            rec << value(r.PretLei);
        rows->Append(rec);
    }
    rep.DataSet = rows;

    // With the setting at 2 the mask is "#,##0.00##", which shows two to four decimals.
    const QString priceMask = moneyMask(settings.CurrencyDecimals);
    const QString leiMask = moneyMask(settings.LeiDecimals);

    // Title: the picture scaled to the width, then the offer's heading.
    double top = 0;
    TQRBand* title = rep.AddBand(rbTitle, 0, "TitleBand");
    if (!picture.isNull() && picture.width() > 0) {
        // The height keeps the picture's proportions: 1900 by 300 pixels gives 190 * 300 / 1900 =
        // 30 mm, and the heading then starts from 32. The multiplication by the double comes
        // first, so no integer division cuts the result.
        const double h = std::round(kWidth * picture.height() / picture.width());
        TQRImage* img = title->AddImage("ImageHeader", 0, 0, kWidth, h);
        img->Picture = picture;
        img->Stretch = true;
        top = h + 2;
    }
    auto label = [](TQRBand* b, const QString& name, const QString& text, double l, double t, double w, double h = 5) {
        return b->AddLabel(name, text, l, t, w, h);
    };
    label(title, "LOferta", "Oferta nr.", 0, top + 2, 25, 6);
    title->AddLabel("Numar", FormatFloat("0", contor), 25, top + 2, 40, 6);
    label(title, "LCatre", "Către", 0, top + 10, 25);
    // The client's code stands in when the catalog gives no name.
    title->AddLabel("ClnName", data->ClientName.isEmpty() ? data->Header.Client : data->ClientName, 25, top + 10, 165,
                    5);
    label(title, "LAttn", "In atentia", 0, top + 16, 25);
    title->AddLabel("Attn", data->Header.Attn, 25, top + 16, 165, 5);
    // The band was added with height 0 because its size depends on the picture: 24 mm without one,
    // 56 mm with one of 30 mm.
    title->Height = top + 24;
    // The text before the list.
    const QStringList head = textLines(data->Header.Header);
    // Without a text the band stays, but with no height, so the list follows the heading directly.
    TQRBand* headBand = title->AddChild("HeaderBand", head.isEmpty() ? 0 : 8);
    if (!head.isEmpty()) headBand->AddMemo("Header", head, 0, 0, kWidth, 5)->AutoStretch = true;

    // The ruled list.
    std::vector<TColumn> cols;
    // The widths of either list add up to kWidth, for instance 28 + 66 + 12 + 24 + 10 + 20 + 30 =
    // 190. Widening one column means narrowing another.
    if (kind.Quantities)
        cols = {{"Articol", "Art", 28, false},       {"Descriere", "Desc", 66, false}, {"U.M.", "UM", 12, false},
                {"Pret", "Price", 24, true},          {"", "Currency", 10, false},     {"Cantitate", "Cant", 20, true},
                {"Valoare", "Val", 30, true}};
    else
        cols = {{"Articol", "Art", 30, false},  {"Descriere", "Desc", 80, false}, {"U.M.", "UM", 12, false},
                {"Pret", "Price", 28, true},     {"", "Currency", 10, false},     {"Pret în lei", "PretLei", 30, true}};
    TQRBand* ch = rep.AddBand(rbColumnHeader, 7, "ColumnHeader");
    TQRBand* d = rep.AddBand(rbDetail, 5, "Detail");
    double x = 0;
    for (size_t i = 0; i < cols.size(); ++i) {
        const TColumn& c = cols[i];
        const bool currency = QString(c.Field) == "Currency";
        // The price's title spans its currency.
        if (!currency) {
            // Reading the next column is in range because Currency directly follows Price in both
            // lists. With quantities the title gets 24 + 10 - 2 = 32 mm.
            const double w = QString(c.Field) == "Price" ? c.Width + cols[i + 1].Width : c.Width;
            label(ch, QString("H%1").arg(c.Field), c.Title, x + 1, 1, w - 2)->Alignment = Qt::AlignHCenter;
        }
        // No vertical rule is drawn before Currency, so price and currency share one cell. The
        // rules in the detail band stretch with it, since a wrapped description can make the row
        // taller.
        if (!currency || i == 0) {
            ch->AddShape(QString("CV%1").arg(i), qrsVertLine, x, 0, 0.2, 7);
            d->AddShape(QString("DV%1").arg(i), qrsVertLine, x, 0, 0.2, 5)->StretchToBand = true;
        }
        const QString f = c.Field;
        const QString mask = f == "Price" || f == "Val" ? priceMask
                             : f == "PretLei"           ? leiMask
                             : f == "Cant"              ? QString("#,##0.###")
                                                        : QString();
        TQRDBText* t = d->AddDBText(f, rows, f, x + 1, 0.5, c.Width - 2, 4.5, mask);
        if (c.Right) t->Alignment = Qt::AlignRight;
        if (f == "Desc") {
            t->WordWrap = true;
            t->AutoStretch = true;
        }
        x += c.Width;
    }
    // After the loop x is the right edge of the table, and the closing rules use it.
    ch->AddShape("CVEnd", qrsVertLine, x, 0, 0.2, 7);
    d->AddShape("DVEnd", qrsVertLine, x, 0, 0.2, 5)->StretchToBand = true;
    ch->AddShape("CTop", qrsHorLine, 0, 0, x, 0.2);
    ch->AddShape("CBottom", qrsHorLine, 0, 7, x, 0.2);
    // Each row draws only its top line; the bottom of the last row comes from the summary's STop.
    d->AddShape("DTop", qrsHorLine, 0, 0, x, 0.2);

    // The close of the list, the total, the text after it.
    TQRBand* summary = rep.AddBand(rbSummary, kind.Quantities ? 8 : 2, "Summary");
    summary->AddShape("STop", qrsHorLine, 0, 0, x, 0.2);
    if (kind.Quantities) {
        label(summary, "LTotal", "Total Valoare", kWidth - 70, 2, 40);
        // The expression finds its data by name, so "OfferLines" and "Val" must stay as they are
        // in the source above.
        summary->AddExpr("TotalValoare", "SUM(OfferLines.Val)", kWidth - 30, 2, 29, 5, priceMask)->Alignment =
            Qt::AlignRight;
    }
    const QStringList foot = textLines(data->Header.Footer);
    // As a child of the summary band the closing text comes after the total, or directly after the
    // list when there is none.
    TQRBand* footBand = summary->AddChild("FooterBand", foot.isEmpty() ? 0 : 8);
    if (!foot.isEmpty()) footBand->AddMemo("Footer", foot, 0, 3, kWidth, 5)->AutoStretch = true;
    return form;
}

void PrintOffer(QWidget* owner, TDatabase& db, const TSettings& settings, const TOfferKind& kind, double contor)
{
    // A cancelled dialog ends here, before the picture or the offer is read.
    if (!ExecutePrintDialog(owner)) return;
    TOfferPicture picture;
    if (TIniFile* ini = ExeIni()) picture = LoadOfferPicture(ini->ReadString(ProgramIni::Options, ProgramIni::ImageHeader, {}));
    // The notice is only a warning: the picture is null then, and the offer prints without it.
    if (!picture.Notice.isEmpty()) MessageDlg(picture.Notice, mtWarning, mbOK);
    TDocReportFormPtr form;
    {
        // The inner block ends the wait cursor before the print settings are applied.
        TWaitCursor wait;
        form = BuildOfferReport(db, settings, kind, contor, picture.Image);
    }
    if (form) ApplyPrintSettings(form->Rep, owner);
}
