#pragma once
// The stored definitions of the database tables: fields with their types and sizes,
// indexes with their fields and options, and the list that holds them.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QDataStream;
class TDatabaseValidator;

// Field type ordinals as stored with the definitions.
enum TVFieldType : uint8_t {
    vftString = 1,
    vftSmallint = 2,
    vftInteger = 3,
    vftBoolean = 5,
    vftFloat = 6,
    vftDate = 9,
    vftAutoInc = 14,
    vftBlob = 15,
    vftMemo = 16,
};

// Index option bits.
enum TVIndexOption : uint8_t {
    vixPrimary = 1,
    vixUnique = 2,
    vixDescending = 4,
    vixCaseInsensitive = 8,
    vixExpression = 16,
};

struct TVFieldDef {
    QString Name;
    uint8_t FieldType = vftString;
    uint16_t Size = 0;
    bool Required = false;
    bool operator==(const TVFieldDef&) const = default;
};

struct TVIndexDef {
    QString Name;    // empty: the primary index
    QString Fields;  // field names separated by ';'
    uint8_t Options = 0;
    bool operator==(const TVIndexDef&) const = default;
};

class TVTable {
public:
    QString TableName;  // with its stored extension, e.g. "Stoc.DB"
    std::vector<TVFieldDef> Fields;
    std::vector<TVIndexDef> Indexes;
    TDatabaseValidator* Owner = nullptr;

    // The table's name without the extension: the name the database knows it by.
    QString BaseName() const;
    const TVFieldDef* Field(const QString& name) const;  // exact letter case
    bool Equals(const TVTable& other) const;
};

class TVTables {
public:
    TVTables() = default;
    TVTables(const TVTables& other);
    TVTables& operator=(const TVTables& other);

    TVTable& Add(const TVTable& table);
    TVTable& Items(int index) { return *m_items.at(size_t(index)); }
    const TVTable& Items(int index) const { return *m_items.at(size_t(index)); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    bool Equals(const TVTables& other) const;
    const TVTable* Find(const QString& tableName) const;  // without regard to case or extension

    void SetOwner(TDatabaseValidator* owner);

    // The stored form: list begin, per table its name, fields and indexes, list end.
    void WriteTo(QDataStream& out) const;
    // False (and the list left empty) when the stream is damaged.
    bool ReadFrom(QDataStream& in);

private:
    std::vector<std::unique_ptr<TVTable>> m_items;
    TDatabaseValidator* m_owner = nullptr;
};

// Builds a definition from the compact notation "Name A30, Price N, ..." with indexes
// "'':F1;F2|ByName:F3" (the empty name is the primary index; others are case-insensitive).
TVTable MakeTableDef(const QString& tableName, const QString& fields, const QString& indexes);
