/*
 * Keeps untyped pointers in a vector, under a limit of its own that is separate from the vector's
 * capacity. Both kinds of Insert end in AtInsert, which checks the index and grows the limit; the
 * sorted kind first asks Search for the position, and Search in turn relies on the items already
 * standing in Compare order. Failures go through the virtual Error, which throws here, but callers
 * still return after it in case an override does not.
 */
#include "controls/collections.h"

// The UTF-8 copy is kept as a member because what() returns a pointer into it.
CollException::CollException(int code, int info, const QString& message)
    : m_code(code), m_info(info), m_message(message), m_utf8(message.toUtf8())
{
}

TCollection::TCollection(int aLimit, int aDelta)
    : m_delta(aDelta)
{
    // Virtual calls in a constructor stay in this class, so an overridden SetLimit is not used for
    // the first limit.
    SetLimit(aLimit);
}

TCollection::~TCollection()
{
    // Descendants with their own FreeItem have emptied the collection already.
    FreeAll();
}

void* TCollection::At(int index) const
{
    if (index < 0 || index >= Count()) {
        Error(-1, index);
        return nullptr;
    }
    return m_items[static_cast<size_t>(index)];
}

void TCollection::AtDelete(int index)
{
    if (index < 0 || index >= Count()) {
        Error(-1, index);
        return;
    }
    m_items.erase(m_items.begin() + index);
}

void TCollection::AtFree(int index)
{
    if (index < 0 || index >= Count()) {
        Error(-1, index);
        return;
    }
    // The pointer leaves the vector before the item is freed, so FreeItem never sees a collection
    // that still lists it.
    void* item = m_items[static_cast<size_t>(index)];
    AtDelete(index);
    FreeItem(item);
}

void TCollection::AtInsert(int index, void* item)
{
    // Count itself is allowed here and means append.
    if (index < 0 || index > Count()) {
        Error(-1, index);
        return;
    }
    if (Count() >= m_limit) {
        if (m_delta == 0) {
            Error(-2, 0);
            return;
        }
        // With limit 16 and delta 16, the 17th item raises the limit to 32.
        SetLimit(m_limit + m_delta);
        if (Count() >= m_limit)
            return;  // an overridden SetLimit or Error refused to grow
    }
    m_items.insert(m_items.begin() + index, item);
}

void TCollection::FreeAll()
{
    // Take the pointers out first, so a FreeItem that looks at the collection sees it
    // consistent and an exception leaves no dangling pointers behind.
    std::vector<void*> items;
    items.swap(m_items);
    for (void* item : items)
        FreeItem(item);
}

void TCollection::Error(int code, int info) const
{
    switch (code) {
    case -1:
        throw CollException(code, info, QStringLiteral("Collection error; wrong index: %1").arg(info));
    case -2:
        throw CollException(code, info, QStringLiteral("Collection overflow - cannot grow!"));
    case -3:
        throw CollException(code, info, QStringLiteral("Collection underflow - cannot shrink!"));
    default:
        break;
    }
}

void TCollection::FreeItem(void* item)
{
    // A cast from void* adjusts no address, so the item must have been a TCollectable pointer when
    // it was stored.
    delete static_cast<TCollectable*>(item);
}

int TCollection::IndexOf(void* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return static_cast<int>(i);
    return -1;
}

void TCollection::Insert(void* item)
{
    AtInsert(Count(), item);
}

void TCollection::SetLimit(int aLimit)
{
    if (aLimit < Count() || aLimit < 0) {
        Error(-3, aLimit);
        return;
    }
    if (aLimit != m_limit) {
        m_limit = aLimit;
        // Lowering the limit leaves the vector's memory as it is.
        if (static_cast<size_t>(aLimit) > m_items.capacity())
            m_items.reserve(static_cast<size_t>(aLimit));
    }
}

bool TSortedCollection::Search(void* key, int& index) const
{
    bool found = false;
    int l = 0;
    int h = Count() - 1;
    while (l <= h) {
        const int i = (l + h) / 2;
        // With Duplicates an equal item does not stop the search: it goes on to the left until l
        // is the first equal one. In 10, 20, 20, 20, 30 the key 20 is met at 2, then at 1, and
        // index becomes 1. Without Duplicates, l = i ends the loop at once.
        const int c = Compare(KeyOf(m_items[static_cast<size_t>(i)]), key);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                found = true;
                if (!Duplicates)
                    l = i;
            }
        }
    }
    index = l;
    return found;
}

int TSortedCollection::IndexOf(void* item) const
{
    int i = 0;
    if (!Search(KeyOf(item), i))
        return -1;
    // Equal keys do not identify the item, so the pointer is looked for from the first equal
    // position on.
    if (Duplicates)
        while (i < Count() && m_items[static_cast<size_t>(i)] != item)
            ++i;
    return i < Count() ? i : -1;
}

void TSortedCollection::Insert(void* item)
{
    int i = 0;
    // A duplicate goes in front of its equals, as Search gives the first of them.
    if (!Search(KeyOf(item), i) || Duplicates)
        AtInsert(i, item);
}

TFloatSortedCollection::~TFloatSortedCollection()
{
    // Must run here, while FreeItem still resolves to this class; the base destructor would delete
    // the doubles as TCollectable objects.
    FreeAll();
}

int TFloatSortedCollection::Compare(void* key1, void* key2) const
{
    const double a = *static_cast<const double*>(key1);
    const double b = *static_cast<const double*>(key2);
    // Exact comparison with no tolerance: 0.1 + 0.2 and 0.3 are two keys.
    if (a > b)
        return 1;
    if (a < b)
        return -1;
    return 0;
}

void TFloatSortedCollection::FreeItem(void* item)
{
    delete static_cast<double*>(item);
}

double TFloatSortedCollection::ValueAt(int index) const
{
    const void* item = At(index);
    return item ? *static_cast<const double*>(item) : 0.0;
}
