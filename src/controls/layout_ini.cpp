/*
 * Places report items at the positions held in an INI file, and fills in from the design the keys
 * which that file lacks. The open file, the two offsets and the first write error are process-wide
 * state that the reading, writing and placing functions share. The normal order is open, apply,
 * close. Applying walks the report's bands, turns the stored page positions into positions within
 * each band, and gathers the writes into one update. The adders give new items the section and key
 * names this step depends on.
 */
#include "controls/layout_ini.h"

#include "platform/core/files.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

int LayoutOffsetX = 0;
int LayoutOffsetY = 0;

namespace {
// Sole owner of the open file. As a static inside the function it is built at first use, so it
// does not depend on the initialisation order of other globals.
std::unique_ptr<TIniFile>& session()
{
    static std::unique_ptr<TIniFile> ini;
    return ini;
}
QString& writeError()
{
    static QString error;
    return error;
}

// The first failure wins: later ones often follow from it, and the user is shown a single message.
// Only OpenLayoutIni frees the slot again.
void keepError(const QString& text)
{
    if (writeError().isEmpty())
        writeError() = text;
}

// Whole millimetres, halves to the even neighbour.
int wholeMm(double v)
{
    // The value is already whole when it reaches the cast, so the cast cuts nothing off: 12.5
    // gives 12 and 13.5 gives 14.
    return int(RoundDecimals(v, 0));
}
}  // namespace

QString LayoutWriteErrorText(const QString& fileName, const QString& reason)
{
    QString text = QStringLiteral("Fisierul de pozitionare %1 nu a putut fi scris!").arg(QDir::toNativeSeparators(fileName));
    if (!reason.isEmpty())
        text += "\r<" + reason + ">";
    return text;
}

bool OpenLayoutIni(const QString& fileName, int offsetX, int offsetY)
{
    // Closing does not clear the error, so that is a separate step. It must come before the
    // probing below, which may already keep a new one.
    CloseLayoutIni();
    writeError().clear();
    const QString path = FindFileNoCase(fileName);
    bool ok = true;
    // Being readable is enough for success here. A file that can be read but not written shows up
    // later, when a missing key is written.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly)) {
            // QFile::write answers -1 on failure, hence the comparison with zero.
            ok = created.write(QByteArray(kLayoutIniComment) + "\r\n") > 0;
            if (!ok)
                keepError(LayoutWriteErrorText(path, created.errorString()));
            created.close();
        } else {
            ok = false;
            keepError(LayoutWriteErrorText(path, created.errorString()));
        }
    }
    // The session is made even when ok is false. ApplyLayoutIni does nothing without one, and the
    // items would then miss their offsets and their rounding to whole millimetres.
    session() = std::make_unique<TIniFile>(path);
    LayoutOffsetX = offsetX;
    LayoutOffsetY = offsetY;
    return ok;
}

void CloseLayoutIni()
{
    // The offsets and the kept error survive, so a caller can still ask for LayoutWriteError()
    // after closing.
    session().reset();
}

TIniFile* LayoutIni()
{
    return session().get();
}

QString LayoutWriteError()
{
    return writeError();
}

bool WriteLayoutInteger(const QString& section, const QString& key, int value)
{
    TIniFile* ini = LayoutIni();
    // Without a session the answer is false but no message is kept, as there is no file to name.
    if (!ini)
        return false;
    if (ini->WriteInteger(section, key, value))
        return true;
    keepError(LayoutWriteErrorText(ini->FileName(), ini->LastError()));
    return false;
}

void BeginLayoutUpdate()
{
    if (TIniFile* ini = LayoutIni())
        ini->BeginUpdate();
}

bool EndLayoutUpdate()
{
    TIniFile* ini = LayoutIni();
    // Having no session counts as success, so a begin and end pair around nothing reports no
    // failure.
    if (!ini || ini->EndUpdate())
        return true;
    keepError(LayoutWriteErrorText(ini->FileName(), ini->LastError()));
    return false;
}

int ReadLayoutInteger(const QString& section, const QString& key, int def)
{
    TIniFile* ini = LayoutIni();
    return ini ? ini->ReadInteger(section, key, def) : def;
}

QString LayoutFilePath(const QString& folder, const QString& seedFolder, const QString& name, QString* error)
{
    const QString dir = IncludeTrailingPathDelimiter(folder);
    const QString target = FindFileNoCase(dir + name);
    if (QFileInfo::exists(target))
        return target;
    // mkpath also answers true when the folder is already there.
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = LayoutWriteErrorText(dir + name, QStringLiteral("folderul nu poate fi creat"));
        // The path is returned on failure too, so a caller learns of trouble only through error.
        // That string is not touched on success and should be empty beforehand.
        return target;
    }
    if (seedFolder.isEmpty())
        return target;
    const QString seed = FindFileNoCase(IncludeTrailingPathDelimiter(seedFolder) + name);
    // A missing seed is not an error: the path then names a file still to be created.
    if (QFileInfo(seed).isFile() && QFileInfo(seed).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        QFile from(seed);
        if (!from.copy(target) && error)
            *error = LayoutWriteErrorText(target, from.errorString());
    }
    return target;
}

// ---- items

void TQRIniPlacement::DefaultTopics(const QString& name)
{
    // AlignRight must be set before this call. Once the left topic is a full name such as
    // "Total_stinga", a later call keeps it.
    const QString leftSuffix = AlignRight ? QStringLiteral("_dreapta") : QStringLiteral("_stinga");
    auto set = [&name](QString& topic, const QString& suffix) {
        if (topic.isEmpty() || topic == suffix)
            topic = name + suffix;
    };
    // The helper above recognises only the suffix of the current side. Without this step a bare
    // "_stinga" on a right-anchored item would stay as it is instead of becoming "Total_dreapta".
    if (IniLeftTopic == "_stinga" || IniLeftTopic == "_dreapta")
        IniLeftTopic.clear();
    set(IniLeftTopic, leftSuffix);
    set(IniTopTopic, QStringLiteral("_sus"));
    set(IniWidthTopic, QStringLiteral("_ext"));
}

QString TQRIniLabel::ProduceText(TQRRenderer& r)
{
    // A list holding one empty string is not empty, so it prints a blank in place of the label's
    // own text.
    return Lines.isEmpty() ? TQRLabel::ProduceText(r) : Lines.join('\n');
}

namespace {
// The band takes over the item, and the returned pointer does not own it. A fresh item has empty
// topics and AlignRight off, so its left key ends in "_stinga"; a right-anchored item needs its
// topic set afterwards.
template <class T> T* placed(TQRBand* band, std::unique_ptr<T> item, const QString& name, const QString& section,
                             double left, double top, double width, double height)
{
    item->Name = name;
    item->Left = left;
    item->Top = top;
    item->Width = width;
    item->Height = height;
    item->Ini.IniSection = section;
    item->Ini.DefaultTopics(name);
    return band->Add(std::move(item));
}
}  // namespace

TQRIniLabel* AddIniLabel(TQRBand* band, const QString& name, const QString& section, double left, double top,
                         double width, double height)
{
    return placed(band, std::make_unique<TQRIniLabel>(), name, section, left, top, width, height);
}

TQRIniDBText* AddIniDBText(TQRBand* band, const QString& name, const QString& section, TReportDataSource* ds,
                           const QString& field, double left, double top, double width, double height,
                           const QString& mask)
{
    auto item = std::make_unique<TQRIniDBText>();
    item->DataSet = ds;
    item->DataField = field;
    item->Mask = mask;
    return placed(band, std::move(item), name, section, left, top, width, height);
}

namespace {
template <class T> T* exprItem(TQRBand* band, const QString& name, const QString& section, const QString& expression,
                               double left, double top, double width, double height, const QString& mask)
{
    auto item = std::make_unique<T>();
    item->Expression = expression;
    item->Mask = mask;
    return placed(band, std::move(item), name, section, left, top, width, height);
}
}  // namespace

TQRIniExpr* AddIniExpr(TQRBand* band, const QString& name, const QString& section, const QString& expression,
                       double left, double top, double width, double height, const QString& mask)
{
    return exprItem<TQRIniExpr>(band, name, section, expression, left, top, width, height, mask);
}

TQRIniDBCalc* AddIniDBCalc(TQRBand* band, const QString& name, const QString& section, const QString& expression,
                           double left, double top, double width, double height, const QString& mask)
{
    return exprItem<TQRIniDBCalc>(band, name, section, expression, left, top, width, height, mask);
}

// Replaces the default topics outright. An empty string turns that value off: ApplyLayoutIni then
// leaves the design value alone and adds no offset to it.
void SetIniTopics(TQRIniItem* item, const QString& left, const QString& top, const QString& width)
{
    item->Ini.IniLeftTopic = left;
    item->Ini.IniTopTopic = top;
    item->Ini.IniWidthTopic = width;
}

namespace {
// Bands in the order they lie on the first page; the page footer is placed apart.
int bandRank(TQRBandType type)
{
    switch (type) {
    case rbPageHeader: return 0;
    case rbTitle: return 1;
    case rbColumnHeader: return 2;
    case rbGroupHeader: return 3;
    case rbDetail: return 4;
    case rbSubDetail: return 5;
    case rbGroupFooter: return 6;
    case rbSummary: return 7;
    default: return 8;
    }
}

// The order matters to bandOffset, which stops at the item's own band, and to IniItemsOf. Absent
// bands are left out, so callers need no null test.
std::vector<TQRBand*> bandsOf(const TQuickRep& rep)
{
    std::vector<TQRBand*> bands;
    auto add = [&bands](TQRBand* b) {
        if (b)
            bands.push_back(b);
    };
    add(rep.Band(rbPageHeader));
    add(rep.Band(rbTitle));
    add(rep.Band(rbColumnHeader));
    for (const auto& g : rep.Groups())
        add(g->Header);
    add(rep.Band(rbDetail));
    for (const auto& s : rep.SubDetails()) {
        add(s->Header);
        add(s->Detail);
        add(s->Footer);
    }
    // Group footers run in reverse, since nested groups close from the inside out.
    for (auto it = rep.Groups().rbegin(); it != rep.Groups().rend(); ++it)
        add((*it)->Footer);
    add(rep.Band(rbSummary));
    add(rep.Band(rbPageFooter));
    return bands;
}

// Where the item's band starts, in millimetres: from the page top for the page footer
// (whose height is set from the file here), else below the bands printed above it.
double bandOffset(TQRPrintable& item, const QString& section)
{
    TQRBand* band = item.Band();
    if (!band)
        return 0;
    TQuickRep* rep = band->Report();
    if (band->BandType == rbPageFooter) {
        // The height has to be set before the subtraction below. With paper 297, "Inaltime" 40 and
        // bottom margin 10 the band starts at 297 - 40 - 10 = 247.
        const int h = ReadLayoutInteger(section, QStringLiteral("Inaltime"), kLayoutMissing);
        if (h != kLayoutMissing)
            band->Height = h;
        return rep->OrientedPaperSize().height() - band->Height - rep->Page.BottomMargin;
    }
    double offset = 0;
    const int rank = bandRank(band->BandType);
    for (TQRBand* b : bandsOf(*rep)) {
        if (b == band)
            break;
        // A disabled band takes no room. For a detail item under a page header of 30 and a column
        // header of 8 the offset is 38, or 30 when the column header is disabled.
        if (b->BandType != rbPageFooter && b->Enabled && bandRank(b->BandType) < rank)
            offset += b->Height;
    }
    return offset;
}
}  // namespace

void ApplyLayoutIni(TQRIniItem& ini)
{
    if (!LayoutIni())
        return;
    TQRPrintable& item = ini.Printable();
    const TQRIniPlacement& p = ini.Ini;
    const QString& section = p.IniSection;
    // Taken before any key is read, because both the design top and the stored top are converted
    // with it.
    const double offset = bandOffset(item, section);

    // A missing key gets the design value in whole millimetres, and the item is placed from
    // what was written: the first print of a new file prints where every later one will.
    auto read = [&section](const QString& topic, double design) {
        int v = ReadLayoutInteger(section, topic, kLayoutMissing);
        // The result of the write is not looked at: a failure is kept for LayoutWriteError() and
        // the item is still placed from v.
        if (v == kLayoutMissing) {
            v = wholeMm(design);
            WriteLayoutInteger(section, topic, v);
        }
        return v;
    };
    if (!p.IniLeftTopic.isEmpty()) {
        // With Left 100 and Width 25.4 the design right edge is 125.4, so 125 is written and Left
        // becomes 99.6.
        const int v = read(p.IniLeftTopic, p.AlignRight ? item.Left + item.Width : item.Left);
        item.Left = p.AlignRight ? v - item.Width : v;
        // Added after the key has been written, so the file gets the position without the offset.
        // As Left is first assigned from v, repeated runs do not pile the offset up while the key
        // exists.
        item.Left += LayoutOffsetX;
    }
    if (!p.IniTopTopic.isEmpty()) {
        // Item tops are relative to the band and file tops are not: a Top of 5 under an offset of
        // 38 is written as 43 and read back as 43 - 38 = 5.
        const int v = read(p.IniTopTopic, item.Top + offset);
        const bool footer = item.Band() && item.Band()->BandType == rbPageFooter;
        // A stored -12 with the band at 247 gives Top 0 and puts 247 in the file, from which the
        // next run again gets 0.
        if (v < 0 && footer) {
            item.Top = 0;
            WriteLayoutInteger(section, p.IniTopTopic, wholeMm(offset));
        } else {
            // A position above the band is held at its top edge: 30 with an offset of 38 gives 0,
            // not -8.
            item.Top = offset > v ? 0 : v - offset;
        }
        item.Top += LayoutOffsetY;
    }
    if (!p.IniWidthTopic.isEmpty())
        item.Width = read(p.IniWidthTopic, item.Width);
}

// The bands keep ownership, so the pointers last only as long as the items do. The dynamic_cast
// crosses from the printable to its TQRIniItem side and passes over ordinary items.
std::vector<TQRIniItem*> IniItemsOf(const TQuickRep& report)
{
    std::vector<TQRIniItem*> items;
    for (TQRBand* b : bandsOf(report))
        for (const auto& up : b->Items())
            if (auto* ini = dynamic_cast<TQRIniItem*>(up.get()))
                items.push_back(ini);
    return items;
}

void ApplyLayoutIni(TQuickRep& report)
{
    if (!LayoutIni())
        return;
    BeginLayoutUpdate();
    for (TQRIniItem* item : IniItemsOf(report))
        ApplyLayoutIni(*item);
    // The answer can be dropped here because a failed save is already kept for LayoutWriteError().
    EndLayoutUpdate();
}
