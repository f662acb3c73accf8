/*
 * Exercises the pointer collections: growth by a fixed step, refusal of bad indexes, the
 * difference between removing an item and freeing it, and ordered insertion with and without equal
 * keys. Counted items add to an int that belongs to the test, so that int has to be declared
 * before the collection and outlive it. The sorted tests hand over heap-allocated numbers and then
 * search with the address of a local key, which works because the comparison reads the values
 * behind the pointers. Refusals are compared as texts, taken from the thrown exception.
 */
#include "controls/collections.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Counts its destructions, so the tests see which items a collection freed.
struct Counted : TCollectable {
    explicit Counted(int& freed) : freed(freed) {}
    ~Counted() override { ++freed; }
    int& freed;
};

// Sorted integers (keys are the ints themselves), for duplicate handling.
struct IntSorted : TSortedCollection {
    using TSortedCollection::TSortedCollection;
    // FreeAll has to run here, while the object is still an IntSorted: in a base destructor a
    // virtual call no longer reaches the FreeItem below.
    ~IntSorted() override { FreeAll(); }
    // Negative, zero or positive as a sorts before, with or after b; 1 against 5 gives -4.
    int Compare(void* a, void* b) const override
    {
        return *static_cast<int*>(a) - *static_cast<int*>(b);
    }
    void FreeItem(void* item) override { delete static_cast<int*>(item); }
};

std::vector<double> values(const TFloatSortedCollection& c)
{
    std::vector<double> v;
    for (int i = 0; i < c.Count(); ++i)
        v.push_back(c.ValueAt(i));
    return v;
}

// Turns a CollException into its message and a normal return into a fixed text, so refusals and
// successes fit in one table. An exception of another type passes through and fails the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CollException& e) {
        return e.Message();
    }
    return "(no error)";
}

}  // namespace

TEST(Collection, GrowsByDeltaAndRefusesWhenFixed)
{
    int freed = 0;
    {
        TCollection c(5, 5);
        // Five items fill the first limit exactly, so it must not have moved yet; the sixth forces
        // one step of 5, to 10.
        for (int i = 0; i < 5; ++i)
            c.Insert(new Counted(freed));
        EXPECT_EQ(c.Limit(), 5);
        c.Insert(new Counted(freed));
        EXPECT_EQ(c.Limit(), 10);
        EXPECT_EQ(c.Count(), 6);
    }
    EXPECT_EQ(freed, 6) << "destroying the collection frees every item";

    // With a step of 0 the limit of 2 is final.
    TCollection fixed(2, 0);
    fixed.Insert(new Counted(freed));
    fixed.Insert(new Counted(freed));
    // Kept in a variable because a refused Insert leaves the item with the caller, who deletes it
    // below.
    Counted* extra = new Counted(freed);
    EXPECT_EQ(errorOf([&] { fixed.Insert(extra); }), "Collection overflow - cannot grow!");
    EXPECT_EQ(fixed.Count(), 2);
    delete extra;
}

TEST(Collection, RangeErrorsNeverTouchMemoryOutside)
{
    int freed = 0;
    TCollection c(4, 4);
    c.Insert(new Counted(freed));
    c.Insert(new Counted(freed));

    struct Case {
        const char* what;
        std::function<void()> op;
        QString message;
    };
    // The cases run in order on one collection of two items. The last one really adds a third, so
    // the refusals of index 2 have to come before it.
    const Case cases[] = {
        {"At(Count)", [&] { c.At(2); }, "Collection error; wrong index: 2"},
        {"At(-1)", [&] { c.At(-1); }, "Collection error; wrong index: -1"},
        {"AtDelete(Count)", [&] { c.AtDelete(2); }, "Collection error; wrong index: 2"},
        {"AtFree(5)", [&] { c.AtFree(5); }, "Collection error; wrong index: 5"},
        {"AtInsert(Count+1)", [&] { c.AtInsert(3, nullptr); }, "Collection error; wrong index: 3"},
        {"AtInsert(-1)", [&] { c.AtInsert(-1, nullptr); }, "Collection error; wrong index: -1"},
        {"SetLimit below Count", [&] { c.SetLimit(1); }, "Collection underflow - cannot shrink!"},
        {"At(last) is fine", [&] { c.At(1); }, "(no error)"},
        {"AtInsert(Count) is fine", [&] { c.AtInsert(2, new Counted(freed)); }, "(no error)"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf(k.op), k.message) << k.what;

    // Only the last case changed anything: 2 + 1 items, and the limit is still 4 after the refused
    // SetLimit(1).
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Limit(), 4);
    try {
        c.At(7);
        FAIL();
    } catch (const CollException& e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_EQ(e.Info(), 7);
    }
}

TEST(Collection, DeleteFreeIndexOf)
{
    int freed = 0;
    TCollection c(3, 1);
    auto* a = new Counted(freed);
    auto* b = new Counted(freed);
    auto* d = new Counted(freed);
    c.Insert(a);
    c.Insert(b);
    c.AtInsert(0, d);  // d a b
    EXPECT_EQ(c.IndexOf(a), 1);
    EXPECT_EQ(c.IndexOf(nullptr), -1);

    c.AtDelete(0);  // a b; d is only removed
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(c.At(0), a);
    c.AtFree(0);  // b
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(c.At(0), b);
    // Only b is still inside, so the counter rises by one, to 2; the removed d is left for the
    // test to delete.
    c.FreeAll();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(c.Count(), 0);
    delete d;
}

TEST(Collection, OverriddenErrorGivesNilInsteadOfThrowing)
{
    struct Quiet : TCollection {
        using TCollection::TCollection;
        // Returning instead of throwing lets the collection carry on after the error, so At has to
        // come back with nullptr and AtDelete has to return. The counter is mutable because Error
        // is const.
        void Error(int code, int info) const override { ++errors; }
        mutable int errors = 0;
    } c(1, 0);
    EXPECT_EQ(c.At(0), nullptr);
    c.AtDelete(3);
    EXPECT_EQ(c.errors, 2);
}

TEST(FloatSortedCollection, KeepsOrderAndDropsDuplicates)
{
    TFloatSortedCollection c(2, 2);
    for (double v : {2.0, 1.0, 2.0}) {
        auto* item = new double(v);
        // The second 2.0 equals a stored key, so Insert leaves the count at 2. An unchanged count
        // is the sign that the item was not taken.
        const int before = c.Count();
        c.Insert(item);
        if (c.Count() == before)
            delete item;  // not inserted: the caller still owns it
    }
    EXPECT_EQ(values(c), (std::vector<double>{1.0, 2.0}));

    for (double v : {-3.5, 10.0, 1.5, 0.0}) c.Insert(new double(v));
    EXPECT_EQ(values(c), (std::vector<double>{-3.5, 0.0, 1.0, 1.5, 2.0, 10.0}));

    int index = -1;
    double key = 1.5;
    EXPECT_TRUE(c.Search(&key, index));
    EXPECT_EQ(index, 3);
    // 1.7 falls between 1.5 at index 3 and 2.0 at index 4, so it would go in at 4.
    key = 1.7;
    EXPECT_FALSE(c.Search(&key, index));
    EXPECT_EQ(index, 4) << "where the key would go";
    key = 99;
    EXPECT_FALSE(c.Search(&key, index));
    EXPECT_EQ(index, c.Count());

    // IndexOf finds an item by its key even through another pointer.
    double probe = 2.0;
    EXPECT_EQ(c.IndexOf(&probe), 4);
    probe = 2.5;
    EXPECT_EQ(c.IndexOf(&probe), -1);
}

TEST(SortedCollection, DuplicatesKeepInsertionOrderAndIndexOfFindsThePointer)
{
    IntSorted c(4, 4);
    // Has to be set before the equal keys go in, or the later fives would be dropped.
    c.Duplicates = true;
    int* first = new int(5);
    int* second = new int(5);
    int* third = new int(5);
    c.Insert(new int(7));
    c.Insert(first);
    c.Insert(new int(1));
    c.Insert(second);
    c.Insert(third);
    ASSERT_EQ(c.Count(), 5);

    int key = 5;
    int index = -1;
    EXPECT_TRUE(c.Search(&key, index));
    EXPECT_EQ(index, 1) << "the first of the equal keys";
    // Each new equal key goes in front of the older ones (at the first equal position).
    EXPECT_EQ(c.At(1), third);
    // The items now stand as 1, third, second, first, 7, so IndexOf has to look past the first
    // equal key for the pointer itself.
    EXPECT_EQ(c.IndexOf(first), 3);
    EXPECT_EQ(c.IndexOf(second), 2);
    int stranger = 5;
    EXPECT_EQ(c.IndexOf(&stranger), -1) << "equal key, other pointer: not in the collection";
}
