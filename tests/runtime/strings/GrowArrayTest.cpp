/*
 * Exercises the growable arrays through their public calls and watches two outside counters for
 * side effects: the reference count of shared strings and the blocks in use of the small-block
 * pool. Local strings are created before an inner scope that holds the array, so the counts read
 * after that scope show whether the array's destructor gave its references back. The pool test
 * reads counters of a process-wide instance, so it compares values from before and after rather
 * than absolute ones.
 */
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/ValueArray.h"

#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/Str.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ArrayGrowth, CapacitiesFollowTheOnePointTwoRule)
{
    // The next capacity is 1.2 times the old one, cut to a whole number, but at least one more.
    // From 16 that gives 19.2, so 19; from 4 it would give 4 again, so the minimum step makes it
    // 5.
    const uint32_t expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 19, 22, 26, 31, 37, 44, 52,
                                 62, 74, 88, 105, 126, 151, 181, 217, 260, 312};
    CGrowArray<int*> array;
    std::vector<uint32_t> seen;
    // 312 additions fill the last listed capacity exactly; one more would grow the array again and
    // add an entry to the list.
    for (int i = 0; i < 312; ++i) {
        array.Add(nullptr);
        if (seen.empty() || seen.back() != array.GetCapacity())
            seen.push_back(array.GetCapacity());
    }
    EXPECT_EQ(seen, std::vector<uint32_t>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(ArrayStorage::GrowCapacity(10, 10), 12u);
    EXPECT_EQ(ArrayStorage::GrowCapacity(100, 100), 120u);
    EXPECT_EQ(ArrayStorage::GrowCapacity(0, 0), 1u);
}

TEST(GrowArray, AddKeepsOrderAcrossGrowth)
{
    CGrowArray<uint32_t> array;
    for (uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(array.Add(i * 3), i);
    for (uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(array[i], i * 3);
}

TEST(GrowArray, RemoveAtMovesTheTailDown)
{
    CGrowArray<int> array;
    array.Add(10);
    array.Add(11);
    array.Add(12);
    const uint32_t capacity = array.GetCapacity();
    // Index 3 equals the count, one past the last element, and must be ignored rather than shrink
    // the array.
    array.RemoveAt(3);
    EXPECT_EQ(array.GetCount(), 3u);
    array.RemoveAt(0);
    EXPECT_EQ(array.GetCount(), 2u);
    EXPECT_EQ(array[0], 11);
    EXPECT_EQ(array[1], 12);
    EXPECT_EQ(array.GetCapacity(), capacity);
}

TEST(GrowArray, PointerStorageReturnsToItsPoolClass)
{
    // Without pooling the class counters say nothing about this storage, so there is nothing to
    // compare.
    if (CSmallBlockPool::UsesHeapOnly())
        GTEST_SKIP() << "the pool hands every block to the heap in this build";
    CGrowArray<void*> array;
    array.SetCapacity(12);
    // The class is found from the byte size, not the element count: with eight-byte pointers 12
    // elements take 96 bytes, which is class 24.
    const uint32_t bytes = 12 * sizeof(void*);
    const uint32_t index = CSmallBlockPool::ClassIndexForSize(bytes);
    const auto& pool = CSmallBlockPool::GetInstance().GetClass(index);
    const uint32_t before = pool.GetBlocksInUse();
    array.FreeStorage();
    EXPECT_EQ(pool.GetBlocksInUse(), before - 1);
    EXPECT_EQ(array.GetCapacity(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);
}

TEST(GrowArray, StringElementsKeepTheirReferenceCounts)
{
    const CStr a("a");
    const CStr b("b");
    const CStr c("c");
    {
        CGrowArray<CStr> array;
        array.Add(a);
        array.Add(b);
        array.Add(c);
        // One reference is the local string, the other the array's. The array has grown since the
        // string went in, so moving elements to a bigger block must leave the count unchanged.
        EXPECT_EQ(a.GetRefCount(), 2);
        array.RemoveAt(0);
        EXPECT_EQ(a.GetRefCount(), 1);
        EXPECT_EQ(b.GetRefCount(), 2);
        EXPECT_EQ(c.GetRefCount(), 2);
        EXPECT_STREQ(array[0].GetText(), "b");
        EXPECT_STREQ(array[1].GetText(), "c");
        array.Add(a);
        for (int i = 0; i < 20; ++i)
            array.Add(b);
        // One local reference, one from the first round and 20 from the loop make 22.
        EXPECT_EQ(b.GetRefCount(), 22);
        // The array now starts b, c, a, so index 1 releases c.
        array.RemoveAt(1);
        EXPECT_EQ(c.GetRefCount(), 1);
    }
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_EQ(b.GetRefCount(), 1);
    EXPECT_EQ(c.GetRefCount(), 1);
}

TEST(GrowArray, AddingAnElementOfItsOwnStorage)
{
    CGrowArray<CStr> array;
    array.Add(CStr("first"));
    // The first addition leaves a capacity of 1, so this one must reallocate. The new element has
    // to be built from the argument before the old storage is released.
    array.Add(array[0]); // grows while the element lives in the old storage
    EXPECT_STREQ(array[1].GetText(), "first");
}

TEST(ValueArray, RemoveAllKeepsTheCapacity)
{
    CValueArray<uint64_t> array;
    for (uint64_t i = 0; i < 5; ++i)
        array.Add(i);
    const uint32_t capacity = array.GetCapacity();
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0u);
    // Add returns the index of the new element, so 0 shows that filling starts over in the kept
    // storage.
    EXPECT_EQ(array.Add(9), 0u);
    EXPECT_EQ(array.GetCapacity(), capacity);
    EXPECT_EQ(array[0], 9u);
}

struct CNamePair
{
    CStr m_Name;
    CStr m_Value;
};

TEST(ValueArray, RecordsWithStringsAreCopiedAndReleased)
{
    const CStr name("name");
    {
        CValueArray<CNamePair> pairs;
        for (int i = 0; i < 30; ++i)
            pairs.Add({name, CStr("v")});
        // Thirty records plus the local string. The temporaries passed to Add must have dropped
        // their references by now.
        EXPECT_EQ(name.GetRefCount(), 31);
        EXPECT_STREQ(pairs[29].m_Name.GetText(), "name");
    }
    EXPECT_EQ(name.GetRefCount(), 1);
}

TEST(ValueArray, OwnedStringsAreDeleted)
{
    const CStr shared("shared");
    {
        CStrPtrArray strings;
        // The array takes ownership of the pointer and deletes the string in its own destructor,
        // so the caller must not delete it.
        strings.Add(new CStr(shared));
        strings.Add(new CStr(shared));
        EXPECT_EQ(shared.GetRefCount(), 3);
    }
    EXPECT_EQ(shared.GetRefCount(), 1);
}

TEST(StringArrays, NewStrArrayMakesEmptyStrings)
{
    CStr* strings = NewStrArray(4);
    ASSERT_NE(strings, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(strings[i].IsEmpty());
    const CStr kept("kept");
    strings[2] = kept;
    EXPECT_EQ(kept.GetRefCount(), 2);
    // Must release the string held by every element before the memory goes; otherwise the count of
    // the kept string would stay at 2.
    DeleteStringArray(strings);
    EXPECT_EQ(kept.GetRefCount(), 1);
}

} // namespace
