#pragma once
// The program's own containers: a growable array of untyped item pointers
// (TCollection) and its sorted descendant with binary search (TSortedCollection).
// TFloatSortedCollection keeps separately allocated doubles in ascending order.
//
// Ownership: a collection owns its items and frees them through FreeItem when it is
// destroyed or on FreeAll/AtFree. The base FreeItem deletes items as TCollectable
// objects, so items of a plain TCollection derive from TCollectable. A descendant that
// holds other items overrides FreeItem and calls FreeAll() in its own destructor
// (C++ does not dispatch virtual calls from a base destructor).

#include <QByteArray>
#include <QString>
#include <exception>
#include <vector>

// The exception of this unit. Code: -1 index error, -2 overflow, -3 underflow.
class CollException : public std::exception {
public:
    CollException(int code, int info, const QString& message);
    const char* what() const noexcept override { return m_utf8.constData(); }
    const QString& Message() const { return m_message; }
    int Code() const { return m_code; }
    int Info() const { return m_info; }

private:
    int m_code;
    int m_info;
    QString m_message;
    QByteArray m_utf8;
};

// Base of the objects a plain TCollection owns and frees.
class TCollectable {
public:
    virtual ~TCollectable() = default;
};

class TCollection {
public:
    TCollection(int aLimit, int aDelta);
    virtual ~TCollection();
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    int Limit() const { return m_limit; }
    int Delta() const { return m_delta; }
    void SetDelta(int aDelta) { m_delta = aDelta; }
    const std::vector<void*>& Items() const { return m_items; }

    // The item at index (0 .. Count-1); an index outside gives Error(-1) and nullptr.
    void* At(int index) const;
    // Removes the pointer at index (the item itself is not freed).
    void AtDelete(int index);
    // Removes the item at index and frees it.
    void AtFree(int index);
    // Inserts at 0 .. Count; grows by Delta when full, or Error(-2) when Delta is 0.
    void AtInsert(int index, void* item);
    // Frees every item, first to last; Count becomes 0.
    void FreeAll();

    // Raises CollException for codes -1, -2 and -3; other codes do nothing.
    virtual void Error(int code, int info) const;
    virtual void FreeItem(void* item);
    // Linear search by pointer; -1 when absent.
    virtual int IndexOf(void* item) const;
    // Appends (AtInsert at Count).
    virtual void Insert(void* item);
    // A limit below Count gives Error(-3).
    virtual void SetLimit(int aLimit);

protected:
    std::vector<void*> m_items;

private:
    int m_limit = 0;
    int m_delta = 0;
};

class TSortedCollection : public TCollection {
public:
    using TCollection::TCollection;

    bool Duplicates = false;

    // Negative, 0 or positive as key1 sorts before, with or after key2.
    virtual int Compare(void* key1, void* key2) const = 0;
    // The key of an item: the item itself unless a descendant says otherwise.
    virtual void* KeyOf(void* item) const { return item; }
    // Binary search; index receives the first equal item's position or where the key
    // would be inserted. True when an equal key was found.
    virtual bool Search(void* key, int& index) const;

    // The position of the item found by its key (with Duplicates, the first position
    // holding this very pointer); -1 when absent.
    int IndexOf(void* item) const override;
    // Inserts at the sorted position. Without Duplicates an item whose key is already
    // present is not inserted and not freed: the caller keeps it.
    void Insert(void* item) override;
};

// Sorted doubles; each item is a double allocated with new.
class TFloatSortedCollection : public TSortedCollection {
public:
    using TSortedCollection::TSortedCollection;
    ~TFloatSortedCollection() override;

    int Compare(void* key1, void* key2) const override;
    void FreeItem(void* item) override;

    // The value at index (Error(-1) and 0 outside the range).
    double ValueAt(int index) const;
};
