#pragma once
// Report items placed from a layout file, for printing on pre-printed stationery.
//
// A layout file ("Factura.INI", "Aviz.INI") holds, in whole millimetres, where each value
// prints: one section per group of fields with three keys per item (left, top, width),
// "Inaltime" in a section whose items lie on the page footer (that band's height), and the
// page values "Margini" ("Sus", "Stinga", "Dreapta", "Jos"), "Pagina" ("Format"),
// "Antet+cap tabel" ("Inaltime"). One layout file is open at a time (the session below);
// the print or the editor opens it, places the items of its report and closes it.
//
// The positioning rule (ApplyLayoutIni), for one item:
//  - band offset: on the page footer, the band's top measured from the top of the page
//    (paper height - "Inaltime" of the item's section - bottom margin; the band takes that
//    height; without the key, the band's own height); on any other band, the heights of the
//    bands printed above it on the first page;
//  - left: the file value, or, for an item anchored by its right edge (AlignRight), the
//    item's right edge; then LayoutOffsetX is added;
//  - top: the file value minus the band offset (0 when that is negative): tops of the
//    page footer are measured from the top of the page, the others from the top margin
//    (where the first band starts), as files in use hold them; then LayoutOffsetY is added;
//  - width: the file value;
//  - a missing key gets the item's design value, rounded to whole millimetres (halves to
//    even), written into the file, and the item is placed from that value: the first print
//    fills a new file with the design and prints where every later print will;
//  - a negative top on the page footer is what earlier versions wrote when the band's
//    height was missing; such items printed at the top of the band, which is kept: the top
//    becomes the band's top and the file gets that position.
// Left positions are measured from the left margin, as the band starts there.
//
// Layout files live in a folder the program may write (the private folder); the first
// use copies the one shipped beside the program, when there is one. Every write is
// checked: LayoutWriteError() tells what could not be saved.
#include "platform/report/report.h"

#include <QString>
#include <QStringList>
#include <memory>

class TIniFile;

// The first line of a new layout file.
inline constexpr const char* kLayoutIniComment = ";pozitiile elementelor de pe raport sint specificate in milimetri";
// What a read answers for a missing key.
inline constexpr int kLayoutMissing = 32767;

// ---- the session
// Opens `fileName` as the layout file (created with the comment line when missing) and
// keeps the offsets (whole millimetres added to every position). False when the file could
// neither be read nor created: the session is still open and behaves as an empty file
// (the design positions print), and LayoutWriteError() says why.
bool OpenLayoutIni(const QString& fileName, int offsetX = 0, int offsetY = 0);
// Closes the session; nothing when none is open.
void CloseLayoutIni();
// The open layout file, or nullptr.
TIniFile* LayoutIni();
extern int LayoutOffsetX, LayoutOffsetY;
// The first write that failed since the session opened (empty when every write reached the
// disk), as the message shown to the user.
QString LayoutWriteError();
// "Fisierul ... nu a putut fi scris" with the system's reason.
QString LayoutWriteErrorText(const QString& fileName, const QString& reason);

// Writes a whole number into the open layout file; a failure is kept for LayoutWriteError().
bool WriteLayoutInteger(const QString& section, const QString& key, int value);
// Groups the writes that follow into one save of the file; the end reports a failed save
// through LayoutWriteError() and answers false.
void BeginLayoutUpdate();
bool EndLayoutUpdate();

// Reads a whole number from the open layout file (`def` when none is open or the key is missing).
int ReadLayoutInteger(const QString& section, const QString& key, int def);

// Where a layout file lives: `folder` (created when missing) holds it, found without regard
// to letter case; when it is not there yet, the copy in `seedFolder` (found the same way) is
// copied in. Answers the path (existing or to be created); `error` gets a message when the
// folder cannot be made or the copy fails.
QString LayoutFilePath(const QString& folder, const QString& seedFolder, const QString& name,
                       QString* error = nullptr);

// ---- the items
// The three keys of an item in its section. Empty topics are not read or written.
struct TQRIniPlacement {
    QString IniSection;
    QString IniLeftTopic;
    QString IniTopTopic;
    QString IniWidthTopic;
    // The item is anchored by its right edge: the file holds its right edge.
    bool AlignRight = false;
    // Sets the topics that are empty or a bare suffix to Name + "_stinga" ("_dreapta" when
    // anchored right), Name + "_sus" and Name + "_ext"; topics set by the form are kept.
    void DefaultTopics(const QString& name);
};

class TQRIniItem {
public:
    virtual ~TQRIniItem() = default;
    TQRIniPlacement Ini;
    virtual TQRPrintable& Printable() = 0;
};

// A label; when its Lines are not empty only they print.
class TQRIniLabel : public TQRLabel, public TQRIniItem {
public:
    QStringList Lines;
    TQRPrintable& Printable() override { return *this; }
protected:
    QString ProduceText(TQRRenderer& r) override;
};

class TQRIniDBText : public TQRDBText, public TQRIniItem {
public:
    TQRPrintable& Printable() override { return *this; }
};

// A calculated field over a data field: in this engine an expression with its aggregate
// ("SUM(Ds.Field)").
class TQRIniDBCalc : public TQRExpr, public TQRIniItem {
public:
    TQRPrintable& Printable() override { return *this; }
};

class TQRIniExpr : public TQRExpr, public TQRIniItem {
public:
    TQRPrintable& Printable() override { return *this; }
};

// Adders: place the item on the band with its design geometry (millimetres) and section;
// the topics default from the name (see DefaultTopics) unless given.
TQRIniLabel* AddIniLabel(TQRBand* band, const QString& name, const QString& section, double left, double top,
                         double width, double height);
TQRIniDBText* AddIniDBText(TQRBand* band, const QString& name, const QString& section, TReportDataSource* ds,
                           const QString& field, double left, double top, double width, double height,
                           const QString& mask = QString());
TQRIniExpr* AddIniExpr(TQRBand* band, const QString& name, const QString& section, const QString& expression,
                       double left, double top, double width, double height, const QString& mask = QString());
TQRIniDBCalc* AddIniDBCalc(TQRBand* band, const QString& name, const QString& section, const QString& expression,
                           double left, double top, double width, double height, const QString& mask = QString());
// Sets the three topics of an item.
void SetIniTopics(TQRIniItem* item, const QString& left, const QString& top, const QString& width);

// The layout items of a report, in band order.
std::vector<TQRIniItem*> IniItemsOf(const TQuickRep& report);

// The positioning rule for one item (nothing while no layout file is open).
void ApplyLayoutIni(TQRIniItem& item);
// For every layout item of the report; a form calls it at the start of each run (its
// BeforePrint), when the paper and margins of the print are known.
void ApplyLayoutIni(TQuickRep& report);
