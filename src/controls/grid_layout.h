#pragma once
// Grid layout files: the ".cfg" files of the private folder that keep, per workstation,
// the columns of list and document windows (order, widths, titles, visibility, pick lists).
//
// Two forms:
//  - the object stream: an ordered list of persistent objects (the column collections of
//    one or two grids), each written inside a wrapper named by its index ("0", "1", ...)
//    that also carries the object's class name; wrappers follow each other from the start
//    of the file with nothing else stored. Bytes left beyond the last wrapper by a longer
//    earlier layout are never read.
//  - the column stream: one grid's columns (TDBGridColumns::SaveToFile / LoadFromFile).
//
// A missing, empty, truncated or foreign file leaves the designed layout in place without
// a message. The callers pass full file names (the private folder is the frame's).

#include <QFile>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;
class TDBGridColumns;

// An object whose published state can be written to and read from a stream.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual QString ClassName() const = 0;
    virtual void SaveToStream(QIODevice& device) const = 0;
    // Reads state written by SaveToStream; throws std::exception on a damaged stream and
    // then keeps its current state.
    virtual void LoadFromStream(QIODevice& device) = 0;
};

// The column collection of a grid as a persistent object.
class TColumnsPersistent : public TPersistent {
public:
    explicit TColumnsPersistent(TDBGridColumns& columns) : m_columns(columns) {}
    QString ClassName() const override { return QStringLiteral("TDBGridColumns"); }
    void SaveToStream(QIODevice& device) const override;
    void LoadFromStream(QIODevice& device) override;

private:
    TDBGridColumns& m_columns;
};

// The message shown once per stored object whose class this program does not know.
inline const char* InitSettingsFailed = "init settings failed";

// A file stream that remembers its name: opened for reading and writing when the file
// exists, else created empty.
class TCustomFileStraam : public QFile {
public:
    explicit TCustomFileStraam(const QString& fileName);
    QString FileName() const { return fileName(); }
};

// Writes the objects from the start of the stream, one wrapper each; False when any step
// failed (not reported).
bool SaveObjects(QIODevice& stream, const std::vector<TPersistent*>& objects);
// Reads one wrapper per object from the start of the stream into that very object. A
// stored class that is not the object's shows InitSettingsFailed and the object keeps its
// state; any other failure ends the loading silently with False, the remaining objects
// as they were.
bool LoadObjects(QIODevice& stream, const std::vector<TPersistent*>& objects);

// The layout file of one window in the object-stream form: opened (created empty when
// missing) and loaded when the window is created, written by Save when it closes.
class TLayoutFile {
public:
    TLayoutFile(const QString& fileName, std::vector<TPersistent*> objects);
    ~TLayoutFile();
    // Result of the load at creation (False for a new, empty or damaged file).
    bool Loaded() const { return m_loaded; }
    bool Save();

private:
    std::unique_ptr<TCustomFileStraam> m_stream;
    std::vector<TPersistent*> m_objects;
    bool m_loaded = false;
};

// The column-stream form for windows that keep one grid per file: loads the file when it
// exists (a damaged file leaves the columns as designed; answers False), saves it.
bool LoadColumnLayout(TDBGridColumns& columns, const QString& fileName);
bool SaveColumnLayout(const TDBGridColumns& columns, const QString& fileName);
