/*
 * Models table definitions and moves them between three forms: the compact text notation, objects
 * in memory and a binary stream. MakeTableDef parses the text into a TVTable; TVTables stores its
 * own copies, stamps them with the list's owner and compares or searches them. WriteTo and
 * ReadFrom must stay mirror images, value by value and in the same integer widths, because inside
 * a table nothing marks which value comes next.
 */
#include "schema/table_definitions.h"

#include <QDataStream>
#include <QFileInfo>
#include <stdexcept>

namespace {
const quint8 kListBegin = 0x4C;  // 'L'
const quint8 kListEnd = 0x45;    // 'E'
const quint8 kItem = 0x54;       // 'T': a table follows
}  // namespace

QString TVTable::BaseName() const
{
    int dot = TableName.lastIndexOf('.');
    // A dot at position 0 does not count, so ".db" stays whole while "Stoc.DB" gives "Stoc".
    return dot > 0 ? TableName.left(dot) : TableName;
}

const TVFieldDef* TVTable::Field(const QString& name) const
{
    for (const TVFieldDef& f : Fields)
        if (f.Name == name)
            return &f;
    return nullptr;
}

// Owner is left out, so a copy held by another validator still compares equal.
bool TVTable::Equals(const TVTable& other) const
{
    return TableName == other.TableName && Fields == other.Fields && Indexes == other.Indexes;
}

TVTables::TVTables(const TVTables& other)
{
    *this = other;
}

TVTables& TVTables::operator=(const TVTables& other)
{
    // Without this check a self-assignment would clear the very items it is about to copy. The
    // target's m_owner is kept, and Add gives it to the copies.
    if (this == &other)
        return *this;
    m_items.clear();
    for (int i = 0; i < other.Count(); ++i)
        Add(other.Items(i));
    return *this;
}

TVTable& TVTables::Add(const TVTable& table)
{
    // Each table lives in its own allocation, so references returned by Add or Items survive later
    // growth of the vector; Clear and assignment end them.
    m_items.push_back(std::make_unique<TVTable>(table));
    m_items.back()->Owner = m_owner;
    return *m_items.back();
}

bool TVTables::Equals(const TVTables& other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!Items(i).Equals(other.Items(i)))
            return false;
    return true;
}

const TVTable* TVTables::Find(const QString& tableName) const
{
    QString wanted = tableName;
    int dot = wanted.lastIndexOf('.');
    if (dot > 0)
        wanted = wanted.left(dot);
    for (const auto& t : m_items)
        if (t->BaseName().compare(wanted, Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

void TVTables::SetOwner(TDatabaseValidator* owner)
{
    m_owner = owner;
    for (auto& t : m_items)
        t->Owner = owner;
}

void TVTables::WriteTo(QDataStream& out) const
{
    out << kListBegin;
    for (const auto& t : m_items) {
        out << kItem << t->TableName << qint32(t->Fields.size());
        for (const TVFieldDef& f : t->Fields)
            out << f.Name << qint32(f.FieldType) << qint32(f.Size) << f.Required;
        out << qint32(t->Indexes.size());
        for (const TVIndexDef& ix : t->Indexes)
            out << ix.Name << ix.Fields << qint32(ix.Options);
    }
    out << kListEnd;
}

bool TVTables::ReadFrom(QDataStream& in)
{
    Clear();
    quint8 marker = 0;
    in >> marker;
    if (marker != kListBegin)
        return false;
    for (;;) {
        quint8 next = 0;
        in >> next;
        // Reading stops right at the end marker, so other data may follow the list in the same
        // stream.
        if (in.status() == QDataStream::Ok && next == kListEnd)
            return true;
        if (in.status() != QDataStream::Ok || next != kItem) {
            Clear();
            return false;
        }
        TVTable t;
        qint32 nFields = 0, nIndexes = 0;
        in >> t.TableName >> nFields;
        // The count is checked before the loop, so a damaged value such as -1 or 2000000 cannot
        // drive it.
        if (in.status() != QDataStream::Ok || nFields < 0 || nFields > 1000) {
            Clear();
            return false;
        }
        for (int i = 0; i < nFields; ++i) {
            TVFieldDef f;
            qint32 type = 0, size = 0;
            in >> f.Name >> type >> size >> f.Required;
            f.FieldType = uint8_t(type);
            f.Size = uint16_t(size);
            t.Fields.push_back(f);
        }
        in >> nIndexes;
        // A failed read in the field loop only sets the stream's status and lets the loop finish;
        // it is caught here, before the half-read table can be added.
        if (in.status() != QDataStream::Ok || nIndexes < 0 || nIndexes > 1000) {
            Clear();
            return false;
        }
        for (int i = 0; i < nIndexes; ++i) {
            TVIndexDef ix;
            qint32 options = 0;
            in >> ix.Name >> ix.Fields >> options;
            ix.Options = uint8_t(options);
            t.Indexes.push_back(ix);
        }
        if (in.status() != QDataStream::Ok) {
            Clear();
            return false;
        }
        Add(t);
    }
}

TVTable MakeTableDef(const QString& tableName, const QString& fields, const QString& indexes)
{
    TVTable t;
    t.TableName = tableName;
    for (const QString& part : fields.split(',', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        // The last space separates name from type, so the name itself may hold spaces; a part with
        // no space in it throws.
        const int sp = p.lastIndexOf(' ');
        if (sp <= 0)
            throw std::invalid_argument(("bad field notation: " + p).toStdString());
        TVFieldDef f;
        f.Name = p.left(sp);
        const QString type = p.mid(sp + 1);
        const QChar k = type[0];
        // "A30" gives k = 'A' and size 30; for a bare "N" the rest is empty, toInt() returns 0,
        // and Size keeps its default 0.
        const int size = type.mid(1).toInt();
        switch (k.toLatin1()) {
        case 'A': f.FieldType = vftString; f.Size = uint16_t(size); break;
        case 'N': f.FieldType = vftFloat; break;
        case 'D': f.FieldType = vftDate; break;
        case 'L': f.FieldType = vftBoolean; break;
        case 'I': f.FieldType = vftInteger; break;
        case 'S': f.FieldType = vftSmallint; break;
        case '+': f.FieldType = vftAutoInc; break;
        case 'M': f.FieldType = vftMemo; f.Size = uint16_t(size); break;
        case 'B': f.FieldType = vftBlob; f.Size = uint16_t(size); break;
        default: throw std::invalid_argument(("bad field type: " + p).toStdString());
        }
        t.Fields.push_back(f);
    }
    for (const QString& part : indexes.split('|', Qt::SkipEmptyParts)) {
        const int colon = part.indexOf(':');
        TVIndexDef ix;
        QString name = part.left(colon).trimmed();
        if (name == "''")
            name.clear();
        ix.Name = name;
        ix.Fields = part.mid(colon + 1).trimmed();
        // "ByName:Grupa;Denumire" yields Options 8; an unnamed index yields 3.
        ix.Options = name.isEmpty() ? uint8_t(vixPrimary | vixUnique) : uint8_t(vixCaseInsensitive);
        t.Indexes.push_back(ix);
    }
    return t;
}
