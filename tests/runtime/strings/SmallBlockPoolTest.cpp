/*
 * Checks the pool at three levels: the arithmetic that maps a request size to a class and a block
 * size, a single fixed-size pool built locally, and the process-wide pool reached through
 * EngineNew, EngineDelete, strings and class-level new. The first two levels need no shared state
 * and run in any build. The last goes through a fixture that skips heap-only builds, and it
 * measures changes in a class's block count because other code may hold blocks of the same class.
 */
#include "runtime/strings/SmallBlockPool.h"

#include "runtime/strings/Str.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class SmallBlockPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so the tests of this fixture
        // need no check of their own.
        if (CSmallBlockPool::UsesHeapOnly())
            GTEST_SKIP() << "the pool hands every block to the heap in this build";
    }
    static uint32_t InUse(uint32_t index) { return CSmallBlockPool::GetInstance().GetClass(index).GetBlocksInUse(); }
};

TEST(SmallBlockPoolLayout, ClassesFollowRequestSizeInFourByteSteps)
{
    struct Case { size_t size; uint32_t index; };
    // The index is the size divided by four, rounded up: 5 bytes give 2, and 497 up to 500 give
    // 125. Size 0 has class 0 to itself, which makes 126 classes.
    const Case cases[] = {{0, 0}, {1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {497, 125}, {500, 125}};
    for (const Case& c : cases)
        EXPECT_EQ(CSmallBlockPool::ClassIndexForSize(c.size), c.index) << c.size;
    EXPECT_EQ(CSmallBlockPool::kClassCount, 126u);
}

TEST(SmallBlockPoolLayout, BlocksHoldALinkAndStayPointerAligned)
{
    // A free block carries a pointer, so no block is smaller than one and every block
    // size is a multiple of it; a chunk holds as many blocks as fit in 4000 bytes.
    struct Case { uint32_t index; uint32_t blockSize; };
    const uint32_t link = sizeof(void*);
    // With eight-byte pointers, class 3 needs 12 bytes and is rounded up to 16, and class 125
    // needs 500 and gets 504. Neighbouring classes can therefore share a block size while staying
    // separate pools.
    const Case cases[] = {{0, link}, {1, link}, {2, 8}, {3, 16}, {10, 40}, {63, 256}, {100, 400}, {125, 504}};
    for (const Case& c : cases) {
        const uint32_t blockSize = CSmallBlockPool::BlockSizeForClass(c.index);
        EXPECT_EQ(blockSize, c.blockSize) << c.index;
        EXPECT_EQ(blockSize % link, 0u);
        EXPECT_GE(blockSize, c.index * 4);
        CFixedBlockPool pool;
        pool.SetBlockSize(blockSize);
        // The division drops the remainder: blocks of 504 bytes fit 7 times into 4000, leaving 472
        // bytes unused.
        EXPECT_EQ(pool.GetBlocksPerChunk(), 4000 / blockSize) << c.index;
    }
}

TEST(FixedBlockPool, FreshChunkHandsOutAscendingAddresses)
{
    CFixedBlockPool pool;
    pool.SetBlockSize(8);
    auto* a = static_cast<unsigned char*>(pool.Alloc());
    auto* b = static_cast<unsigned char*>(pool.Alloc());
    auto* c = static_cast<unsigned char*>(pool.Alloc());
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(void*), 0u);
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    // 4000 / 8: the whole chunk is counted from the first allocation on, whatever is in use.
    EXPECT_EQ(pool.GetTotalBlocks(), 500u);
    EXPECT_EQ(pool.GetBlocksInUse(), 3u);
    pool.Free(c);
    pool.Free(b);
    pool.Free(a);
    EXPECT_EQ(pool.GetBlocksInUse(), 0u);
}

TEST(FixedBlockPool, LastFreedIsFirstReused)
{
    CFixedBlockPool pool;
    pool.SetBlockSize(40);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(), a);
    // The free list works as a stack: b goes back first and a last, so a comes out first and b
    // second.
    pool.Free(b);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool.Alloc(), b);
}

TEST(FixedBlockPool, FullChunkAddsAnother)
{
    CFixedBlockPool pool;
    pool.SetBlockSize(400);
    // A chunk holds 4000 / 400 = 10 blocks, so the eleventh request opens a second chunk and the
    // total becomes 20.
    for (int i = 0; i < 11; ++i)
        pool.Alloc();
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    EXPECT_EQ(pool.GetTotalBlocks(), 20u);
    EXPECT_EQ(pool.GetBlocksInUse(), 11u);
}

TEST_F(SmallBlockPoolTest, RequestsReachTheirClassOrTheHeap)
{
    struct Case { size_t size; int index; }; // index -1: the heap
    const Case cases[] = {{0, 0}, {4, 1}, {5, 2}, {500, 125}, {501, -1}};
    for (const Case& c : cases) {
        // For a request that should bypass the pool, the largest class is watched instead, since a
        // wrong rounding of 501 bytes would most likely show up there.
        const uint32_t index = c.index < 0 ? 125 : uint32_t(c.index);
        const uint32_t before = InUse(index);
        void* block = EngineNew(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(InUse(index), c.index < 0 ? before : before + 1) << c.size;
        // The size has to be the one used for the allocation, because it selects the class that
        // takes the block back.
        EngineDelete(block, c.size);
        EXPECT_EQ(InUse(index), before) << c.size;
    }
}

TEST_F(SmallBlockPoolTest, FreedBlockIsTheNextOfItsClass)
{
    void* a = EngineNew(24);
    EngineDelete(a, 24);
    // 21 and 24 bytes both round up to class 6, so the block just freed under one size serves the
    // other.
    void* b = EngineNew(21);
    EXPECT_EQ(a, b);
    EngineDelete(b, 21);
}

TEST_F(SmallBlockPoolTest, StringRepresentationsUpTo500BytesUseTheLastClass)
{
    const uint32_t before = InUse(125);
    {
        // A 9-byte header, 490 characters and the terminator make exactly 500 bytes, the largest
        // pooled request. One more character moves the block to the heap.
        CStr s(std::string(490, 'x').c_str());
        EXPECT_EQ(s.GetBlockSize(), 500u);
        EXPECT_EQ(InUse(125), before + 1);
    }
    EXPECT_EQ(InUse(125), before);
    {
        CStr s(std::string(491, 'x').c_str());
        EXPECT_EQ(s.GetBlockSize(), 501u);
        EXPECT_EQ(InUse(125), before);
    }
}

struct CPooledThing : CEngineAllocated
{
    // Has to be virtual: deletion through a base pointer then hands the size of the real object to
    // the deallocation function.
    virtual ~CPooledThing() = default;
    int m_Value = 7;
};

struct CLargerPooledThing : CPooledThing
{
    // Makes the derived object at least 100 bytes bigger than its base, so the two fall into
    // different classes and a release with the base size would be noticed.
    char m_More[100] = {};
};

TEST_F(SmallBlockPoolTest, EngineClassesFreeWithTheirDynamicSize)
{
    const uint32_t index = CSmallBlockPool::ClassIndexForSize(sizeof(CLargerPooledThing));
    const uint32_t before = InUse(index);
    CPooledThing* thing = new CLargerPooledThing;
    EXPECT_EQ(thing->m_Value, 7);
    EXPECT_EQ(InUse(index), before + 1);
    // The static type is the smaller base, yet the count of the derived class's pool must drop
    // back.
    delete thing;
    EXPECT_EQ(InUse(index), before);
}

} // namespace
