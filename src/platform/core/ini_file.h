#pragma once
// INI files as the program has always used them: sections and keys match without
// regard to letter case, keys may hold blanks, values are taken literally (no escaping),
// comments, blank lines and keys the program does not know are kept in place.
// Every write goes to disk at once through a temporary file and a rename, unless a
// batch is open (BeginUpdate/EndUpdate), which writes once at its end.

#include <QString>
#include <QStringList>
#include <QDateTime>
#include <vector>

// The text of a settings file: UTF-8 when the bytes are valid UTF-8, otherwise the Windows
// code page of Central Europe (CP1250), in which earlier versions wrote BNVDEF.INI,
// TRANSPORT.TXT and INVFOOT.TXT. Files are always written back in UTF-8.
QString DecodeSettingsText(const QByteArray& data);

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    double ReadFloat(const QString& section, const QString& key, double def) const;

    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    bool WriteFloat(const QString& section, const QString& key, double value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const;        // key names
    QStringList ReadSectionValues(const QString& section) const;  // "key=value" lines
    bool EraseSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);

    // Groups several writes into one save.
    void BeginUpdate();
    bool EndUpdate();
    // Writes the in-memory content now; false (with LastError) when the file cannot be written.
    bool UpdateFile();
    // Re-reads the file from disk (drops unsaved batch changes).
    void Reload();

    QString LastError() const { return m_lastError; }
    QString Text() const;

private:
    struct Line {
        QString raw;   // the line as read or composed
        QString key;   // empty for comments and blank lines
        QString value;
    };
    struct Section {
        QString name;      // as written in the file
        QString rawHeader; // the header line as read
        std::vector<Line> lines;
    };

    int findSection(const QString& name) const;
    int findKey(const Section& s, const QString& key) const;
    bool changed();

    QString m_fileName;
    std::vector<Line> m_preamble;  // lines before the first section
    std::vector<Section> m_sections;
    int m_updateDepth = 0;
    bool m_dirty = false;
    QString m_lastError;
};
