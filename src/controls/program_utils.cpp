/*
 * Keeps small program-wide services, several of them over variables that last as long as the
 * process. The folder remembered by ProgramDir leads to ProgramDataDir, which decides where
 * ExeIniFileName looks and so which file CreateExeIni opens; a folder given to SetProgramDir
 * counts for the INI file only if it is set first. The status label, the tokenizer's cursor and
 * the table-name resolver also stay here between calls, without locking. QualifyTableInSQL asks
 * that resolver how a private table is spelled.
 */
#include "controls/program_utils.h"

#include "platform/core/files.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/db/dataset.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <cstring>
#include <memory>

namespace {
QString g_programDir;
std::unique_ptr<TIniFile> g_exeIni;
// QPointer turns null by itself when the label is destroyed, so a late PostStatusText does nothing
// instead of touching a dead widget.
QPointer<QLabel> g_statusLabel;
char* g_tokCursor = nullptr;
}  // namespace

void SetupLocale()
{
    TFormatSettings& fs = FormatSettings();
    fs.ThousandSeparator = '.';
    fs.DecimalSeparator = ',';
    fs.DateSeparator = '.';
    fs.ShortDateFormat = "d.m.yyyy";
    fs.LongDateFormat = "dd.mm.yyyy";
    // Romanian names throughout; January, May, June and July differ from the English ones.
    const char* shortMonths[12] = {"IAN", "FEB", "MAR", "APR", "MAI", "IUN", "IUL", "AUG", "SEP", "OCT", "NOI", "DEC"};
    for (int i = 0; i < 12; ++i)
        fs.ShortMonthNames[i] = QString::fromUtf8(shortMonths[i]);
    const char* longMonths[12] = {"Ianuarie", "Februarie", "Martie", "Aprilie", "Mai", "Iunie",
                                  "Iulie", "August", "Septembrie", "Octombrie", "Noiembrie", "Decembrie"};
    for (int i = 0; i < 12; ++i)
        fs.LongMonthNames[i] = QString::fromUtf8(longMonths[i]);
    // Index 0 is Sunday in both day arrays. "Sîm" holds a two-byte UTF-8 letter, hence fromUtf8
    // below.
    const char* shortDays[7] = {"Dum", "Lun", "Mar", "Mie", "Joi", "Vin", "Sîm"};
    const char* longDays[7] = {"Duminica", "Luni", "Marti", "Miercuri", "Joi", "Vineri", "Sîmbata"};
    for (int i = 0; i < 7; ++i) {
        fs.ShortDayNames[i] = QString::fromUtf8(shortDays[i]);
        fs.LongDayNames[i] = QString::fromUtf8(longDays[i]);
    }
}

QString ProgramDir()
{
    // The first answer is kept: a call made before the application object exists fixes the current
    // folder until SetProgramDir replaces it.
    if (g_programDir.isEmpty()) {
        QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        g_programDir = IncludeTrailingPathDelimiter(dir);
    }
    return g_programDir;
}

void SetProgramDir(const QString& dir)
{
    g_programDir = IncludeTrailingPathDelimiter(dir);
}

QString ProgramDataDir()
{
    const QString dir = ProgramDir();
    if (IsDirectoryWritable(dir))
        return dir;
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + "/.local/share";
    data = IncludeTrailingPathDelimiter(data) + "gestiunea-prezentei/";
    QDir().mkpath(data);
    return data;
}

QString ExeIniFileName()
{
    QString base = "gestiune";
    if (QCoreApplication::instance()) {
        // completeBaseName drops just the last suffix: "app.v2.exe" gives "app.v2".
        QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!exe.isEmpty())
            base = exe;
    }
    return FindFileNoCase(ProgramDataDir() + base + ".INI");
}

TIniFile* ExeIni()
{
    return g_exeIni.get();
}

void CreateExeIni()
{
    // The new object is built before the old one is released; pointers taken earlier from ExeIni
    // dangle afterwards.
    g_exeIni = std::make_unique<TIniFile>(ExeIniFileName());
}

void FreeExeIni()
{
    g_exeIni.reset();
}

void SetStatusLabel(QLabel* label)
{
    g_statusLabel = label;
}

void PostStatusText(const QString& text)
{
    if (!g_statusLabel)
        return;
    g_statusLabel->setText(text);
    // repaint draws at once, so the text shows even while a long operation keeps the event loop
    // from running.
    g_statusLabel->repaint();
}

// Counts the separators first and cuts only when there are one or two: "4426.01" gives 1 with
// parts "4426" and "01". With three or more, the whole text stays in the first part and the count
// is answered, or 4 if that text has 11 characters or more.
int SplitDottedCode(const QString& text, QChar sep, QStringList* parts)
{
    QString first = text, second, third, overflow;
    int count = 0, pos1 = -1, pos2 = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != sep)
            continue;
        ++count;
        if (count == 1) pos1 = i;
        else if (count == 2) pos2 = i;
    }
    if (count == 2) {
        first = text.left(pos1);
        second = text.mid(pos1 + 1, pos2 - pos1 - 1);
        third = text.mid(pos2 + 1);
    } else if (count == 1) {
        first = text.left(pos1);
        second = text.mid(pos1 + 1);
    }
    // The cut after three characters is undone wherever the part is used: "442" + "6" is stored
    // and measured as "4426".
    if (first.size() > 3) {
        overflow = first.mid(3);
        first = first.left(3);
    }
    if (parts)
        *parts = QStringList{first + overflow, second, third};
    int result = count;
    if ((first + overflow).size() >= 11 || second.size() >= 21 || third.size() >= 21)
        result = 4;
    return result;
}

bool IsValidDottedCode(const QString& text)
{
    // Three separators answer 3 and an overlong part answers 4, so the upper bound rejects both;
    // empty text passes with 0.
    int r = SplitDottedCode(text, '.');
    return r >= 0 && r <= 2;
}

QString RemoveChars(const QString& text, const QString& chars)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!chars.contains(c))
            out += c;
    return out;
}

int LastPos(const QString& sub, const QString& text)
{
    if (sub.isEmpty())
        return 0;
    // lastIndexOf counts from 0 and answers -1 for no match, so adding 1 serves both cases: "b" in
    // "abcb" gives 4, an absent text 0.
    return text.lastIndexOf(sub) + 1;
}

bool ForceDirectories(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    QString d = ExcludeTrailingPathDelimiter(dir);
    if (QFileInfo(d).isDir())
        return true;
    return QDir().mkpath(d);
}

// Runs of delimiters count as one: "a;;b" with ";" gives "a", then "b". The tokens point into the
// caller's buffer, which must outlive them, and the single cursor allows one scan at a time. A
// loop must stop on an empty token, because nullptr comes back only when no buffer was ever given.
char* StrTok(char* buffer, const char* delims)
{
    if (buffer)
        g_tokCursor = buffer;
    if (!g_tokCursor)
        return nullptr;
    // strchr also finds the terminating zero, so the test for the end of the buffer has to come
    // first or the cursor would run past it.
    while (*g_tokCursor && std::strchr(delims, *g_tokCursor))
        ++g_tokCursor;
    char* start = g_tokCursor;
    while (*g_tokCursor && !std::strchr(delims, *g_tokCursor))
        ++g_tokCursor;
    if (*g_tokCursor == '\0')
        return start;
    *g_tokCursor = '\0';
    ++g_tokCursor;
    return start;
}

namespace {
PrivateTableResolver& privateResolver()
{
    // Built on the first call, so the resolver is ready whatever the order in which static objects
    // are initialised.
    static PrivateTableResolver r = [](const QString& name) { return PrivateTableRef(name); };
    return r;
}
}  // namespace

void SetPrivateTableResolver(PrivateTableResolver resolver)
{
    privateResolver() = resolver ? std::move(resolver) : [](const QString& name) { return PrivateTableRef(name); };
}

void RefreshDataSet(TDataSet& dataSet)
{
    if (!dataSet.Active())
        return;
    const TDataSetState st = dataSet.State();
    if (st == dsEdit || st == dsInsert || st == dsSetKey)
        return;
    dataSet.DisableControls();
    try {
        dataSet.Refresh();
    } catch (...) {
        // Balances DisableControls before the error travels on; otherwise the controls would stay
        // disabled after a failed refresh.
        dataSet.EnableControls();
        throw;
    }
    dataSet.EnableControls();
}

int PrepareTableRefresh(TDataSet& table)
{
    // Every re-read goes to the database, which already holds what other workstations
    // committed; there is no engine cache to flush.
    Q_UNUSED(table);
    return 0;
}

bool QualifyTableInSQL(QStringList& sql, const QString& tableName, const QString& dir)
{
    Q_UNUSED(dir);  // answer tables live in the private database whatever the folder
    if (tableName.isEmpty())
        return false;
    // The name counts only as a whole name: "ANSW" is not found inside "ANSW1" or "XANSW".
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == '_'; };
    for (int li = 0; li < sql.size(); ++li) {
        QString line = sql[li];
        int pos = -1;
        // Stepping on by one after a rejected hit lets a later whole name count: for "ANSW" in
        // "ANSW1, ANSW" the hit at 0 fails on the "1" and the one at 7 is taken.
        for (int from = 0; (pos = line.indexOf(tableName, from, Qt::CaseInsensitive)) >= 0; from = pos + 1) {
            const int after = pos + tableName.size();
            if ((pos == 0 || !wordChar(line[pos - 1])) && (after >= line.size() || !wordChar(line[after])))
                break;
        }
        if (pos < 0)
            continue;
        const QString ref = privateResolver()(tableName);
        // Whatever the resolver puts before the name is the prefix that marks a qualified name.
        // The last occurrence is used because the prefix may itself contain the name.
        int namePos = ref.lastIndexOf(tableName, -1, Qt::CaseInsensitive);
        QString prefix = namePos > 0 ? ref.left(namePos) : QString();
        int start = pos, end = pos + tableName.size();
        // A name written in double quotes is replaced with its quotes.
        if (start > 0 && line[start - 1] == '"' && end < line.size() && line[end] == '"') {
            --start;
            ++end;
            if (prefix.endsWith('"'))
                prefix.chop(1);
        }
        // With a resolver answering priv."ANSW", the text priv."ANSW" has its quotes taken into
        // the range and the prefix cut to priv., which stands just before it, so nothing is
        // prefixed twice.
        if (pos > 0 && !prefix.isEmpty() && line.left(start).endsWith(prefix, Qt::CaseInsensitive))
            return false;  // already qualified
        line.replace(start, end - start, ref);
        sql[li] = line;
        return true;
    }
    return false;
}

int DialogUnitsToPixels(int units)
{
    int base = 8;
    if (QCoreApplication::instance() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        base = QFontMetrics(QApplication::font()).averageCharWidth();
    // Four horizontal units make one average character width. Multiplying first keeps the
    // precision: 3 units at width 7 give 21 / 4 = 5 pixels, not 0.
    return (base * units) / 4;
}
