/*
 * Keeps an INI file in memory as the ordered lines it was read from and writes it back whole.
 * Reload splits the text into a preamble and sections; lookups go through findSection and findKey,
 * and edits end in changed(), which saves at once or, inside a batch, leaves the save to the
 * outermost EndUpdate. Text() writes only the raw form of a line, while reads use its key and
 * value, so an edit must renew both.
 */
#include "platform/core/ini_file.h"
#include "platform/core/files.h"
#include "platform/core/formats.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextStream>
#include <QFileInfo>
#include <QDir>

QString DecodeSettingsText(const QByteArray& data)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is assigned to a QString, so hasError() has to be
    // asked after this line. Stateless makes a sequence cut off at the end of the data count as an
    // error.
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1250("windows-1250");
    // Latin-1 is the last resort when this Qt has no windows-1250 codec; it accepts any byte.
    if (cp1250.isValid())
        return cp1250.decode(data);
    return QString::fromLatin1(data);
}

TIniFile::TIniFile(const QString& fileName)
    : m_fileName(FindFileNoCase(fileName))
{
    Reload();
}

// Drops the memory content first, so a file that cannot be opened leaves the object empty. An open
// batch stays open, as m_updateDepth is not touched.
void TIniFile::Reload()
{
    m_preamble.clear();
    m_sections.clear();
    m_dirty = false;
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray data = f.readAll();
    const QString text = DecodeSettingsText(data);
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Text ending in a newline splits into an empty last piece; kept, it would add a blank
        // line at each load and save.
        if (i == lines.size() - 1 && raw.isEmpty())
            break;
        const QString t = raw.trimmed();
        if (t.startsWith('[') && t.contains(']')) {
            Section s;
            s.name = t.mid(1, t.indexOf(']') - 1).trimmed();
            s.rawHeader = raw;
            m_sections.push_back(std::move(s));
            continue;
        }
        Line l;
        l.raw = raw;
        if (!t.isEmpty() && !t.startsWith(';') && !t.startsWith('#')) {
            // Splits at the first '=', so "a=b=c" gives key a and value b=c. A line without one,
            // or starting with it, gets no key and lives on as raw text.
            int eq = raw.indexOf('=');
            if (eq > 0) {
                l.key = raw.left(eq).trimmed();
                l.value = raw.mid(eq + 1).trimmed();
            }
        }
        if (m_sections.empty())
            m_preamble.push_back(std::move(l));
        else
            m_sections.back().lines.push_back(std::move(l));
    }
}

// With repeated sections the first one counts, as with repeated keys in findKey; later ones are
// kept but not reached by name.
int TIniFile::findSection(const QString& name) const
{
    const QString n = name.trimmed();
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TIniFile::findKey(const Section& s, const QString& key) const
{
    const QString k = key.trimmed();
    for (size_t i = 0; i < s.lines.size(); ++i)
        if (!s.lines[i].key.isEmpty() && s.lines[i].key.compare(k, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    int si = findSection(section);
    if (si < 0)
        return def;
    int ki = findKey(m_sections[si], key);
    if (ki < 0)
        return def;
    return m_sections[si].lines[ki].value;
}

// "$1F" and "0x1F" both give 31; blank or unreadable text gives def.
int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    QString v = ReadString(section, key, QString()).trimmed();
    if (v.isEmpty())
        return def;
    bool ok = false;
    int r;
    if (v.startsWith('$'))
        r = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith("0x", Qt::CaseInsensitive))
        r = v.mid(2).toInt(&ok, 16);
    else
        r = v.toInt(&ok, 10);
    return ok ? r : def;
}

// Any integer but 0 is true; words such as "true" are no integer and give def.
bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Reads with the program's decimal separator, as WriteFloat writes, so under a comma "1.5" gives
// def.
double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const
{
    QString v = ReadString(section, key, QString()).trimmed();
    if (v.isEmpty())
        return def;
    double d;
    if (TryStrToFloat(v, d))
        return d;
    return def;
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    int si = findSection(section);
    if (si < 0) {
        Section s;
        s.name = section.trimmed();
        s.rawHeader = "[" + s.name + "]";
        m_sections.push_back(std::move(s));
        si = int(m_sections.size()) - 1;
    }
    Section& s = m_sections[si];
    const QString v = value.trimmed();
    int ki = findKey(s, key);
    if (ki >= 0) {
        Line& l = s.lines[ki];
        // An unchanged value spares the disk write, unless earlier edits are still unsaved: after
        // a failed save, writing the same value tries again.
        if (l.value == v && m_updateDepth == 0 && !m_dirty)
            return true;
        l.value = v;
        // Composed anew from the key as spelled in the file; blanks around '=' are lost.
        l.raw = l.key + "=" + v;
    } else {
        Line l;
        l.key = key.trimmed();
        l.value = v;
        l.raw = l.key + "=" + v;
        // New keys go after the last key of the section, before trailing blank lines.
        size_t pos = s.lines.size();
        while (pos > 0 && s.lines[pos - 1].raw.trimmed().isEmpty())
            --pos;
        s.lines.insert(s.lines.begin() + long(pos), std::move(l));
    }
    return changed();
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    return WriteString(section, key, FloatToStr(value));
}

bool TIniFile::SectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    int si = findSection(section);
    return si >= 0 && findKey(m_sections[si], key) >= 0;
}

QStringList TIniFile::ReadSections() const
{
    QStringList r;
    for (const auto& s : m_sections)
        r << s.name;
    return r;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList r;
    int si = findSection(section);
    if (si >= 0)
        for (const auto& l : m_sections[si].lines)
            if (!l.key.isEmpty())
                r << l.key;
    return r;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    QStringList r;
    int si = findSection(section);
    if (si >= 0)
        for (const auto& l : m_sections[si].lines)
            if (!l.key.isEmpty())
                r << l.key + "=" + l.value;
    return r;
}

bool TIniFile::EraseSection(const QString& section)
{
    int si = findSection(section);
    if (si < 0)
        return true;
    m_sections.erase(m_sections.begin() + si);
    return changed();
}

bool TIniFile::DeleteKey(const QString& section, const QString& key)
{
    int si = findSection(section);
    if (si < 0)
        return true;
    int ki = findKey(m_sections[si], key);
    if (ki < 0)
        return true;
    m_sections[si].lines.erase(m_sections[si].lines.begin() + ki);
    return changed();
}

void TIniFile::BeginUpdate()
{
    ++m_updateDepth;
}

// Only a call that leaves the depth at 0 saves, and only when something changed; its result tells
// whether the batch reached the disk.
bool TIniFile::EndUpdate()
{
    if (m_updateDepth > 0)
        --m_updateDepth;
    if (m_updateDepth == 0 && m_dirty)
        return UpdateFile();
    return true;
}

// Within a batch, true means only that the edit is in memory.
bool TIniFile::changed()
{
    m_dirty = true;
    if (m_updateDepth > 0)
        return true;
    return UpdateFile();
}

// Lines end in CR LF whatever the file had; Reload strips the CR again.
QString TIniFile::Text() const
{
    QString out;
    for (const auto& l : m_preamble)
        out += l.raw + "\r\n";
    for (const auto& s : m_sections) {
        out += s.rawHeader + "\r\n";
        for (const auto& l : s.lines)
            out += l.raw + "\r\n";
    }
    return out;
}

bool TIniFile::UpdateFile()
{
    m_lastError.clear();
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        m_lastError = f.errorString();
        return false;
    }
    // A short write (a full disk, a quota) leaves the old file as it was.
    const QByteArray data = Text().toUtf8();
    if (f.write(data) != data.size()) {
        m_lastError = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!CommitWhole(f)) {
        m_lastError = f.errorString();
        return false;
    }
    // Cleared only after the commit, so edits of a failed save stay marked and the next write
    // sends them again.
    m_dirty = false;
    return true;
}
