/*
 * Serves small allocations from free lists, one list per size class, and passes larger requests to
 * the C heap. The request size picks the class, which pops the first free block and carves a new
 * chunk only when its list is empty. A released block goes to the front of its class's list, so
 * the size given on release must select the same class as the size given on allocation.
 */
#include "runtime/strings/SmallBlockPool.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Integer division drops the remainder: RoundUp(13, 8) is 20 / 8 * 8 = 16. The step must not be
// zero.
uint32_t RoundUp(uint32_t value, uint32_t step) { return (value + step - 1) / step * step; }

void* NextLink(void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void SetLink(void* block, void* next) { std::memcpy(block, &next, sizeof next); }

} // namespace

void CFixedBlockPool::SetBlockSize(uint32_t blockSize)
{
    // With 8-byte links a request for 12 gives 16-byte blocks, 250 to a chunk. Chunks are carved
    // by this size, so it must be set before the first allocation.
    m_BlockSize = RoundUp(blockSize < kLinkSize ? kLinkSize : blockSize, kLinkSize);
    m_BlocksPerChunk = kChunkBytes / m_BlockSize;
}

CFixedBlockPool::~CFixedBlockPool()
{
    while (m_pChunks) {
        // The link lies inside the chunk, so it is read before the chunk is freed.
        void* previous = NextLink(m_pChunks);
        std::free(m_pChunks);
        m_pChunks = previous;
    }
}

bool CFixedBlockPool::AddChunk()
{
    const size_t bytes = size_t(m_BlocksPerChunk) * m_BlockSize + kLinkSize;
    auto* chunk = static_cast<unsigned char*>(std::malloc(bytes));
    if (!chunk)
        return false;
    SetLink(chunk, m_pChunks);
    m_pChunks = chunk;
    // Thread the blocks lowest address first, so a fresh chunk hands them out upwards.
    unsigned char* first = chunk + kLinkSize;
    for (uint32_t i = 0; i < m_BlocksPerChunk; ++i) {
        unsigned char* block = first + size_t(i) * m_BlockSize;
        // The last new block links to the old list, so blocks still free when AddChunk is called
        // are not lost.
        SetLink(block, i + 1 < m_BlocksPerChunk ? block + m_BlockSize : m_pFreeList);
    }
    m_pFreeList = first;
    m_TotalBlocks += m_BlocksPerChunk;
    return true;
}

void* CFixedBlockPool::Alloc()
{
    if (!m_pFreeList && !AddChunk())
        return nullptr;
    void* block = m_pFreeList;
    // The link occupies the block's first bytes, which the caller is about to overwrite.
    m_pFreeList = NextLink(block);
    ++m_BlocksInUse;
    return block;
}

void CFixedBlockPool::Free(void* block)
{
    --m_BlocksInUse;
    SetLink(block, m_pFreeList);
    m_pFreeList = block;
}

uint32_t CFixedBlockPool::GetChunkCount() const
{
    uint32_t count = 0;
    for (void* chunk = m_pChunks; chunk; chunk = NextLink(chunk))
        ++count;
    return count;
}

CSmallBlockPool& CSmallBlockPool::GetInstance()
{
    // Built in static storage and never destroyed: strings and objects released by
    // static destructors at unload still come back here.
    alignas(CSmallBlockPool) static unsigned char storage[sizeof(CSmallBlockPool)];
    static CSmallBlockPool* pool = new (storage) CSmallBlockPool(kLargestBlock);
    return *pool;
}

CSmallBlockPool::CSmallBlockPool(uint32_t largest)
    : m_Largest(RoundUp(largest, 4))
    , m_ClassCount(m_Largest / 4 + 1)
    , m_pClasses(new CFixedBlockPool[m_ClassCount])
{
    for (uint32_t i = 0; i < m_ClassCount; ++i)
        m_pClasses[i].SetBlockSize(BlockSizeForClass(i));
}

uint32_t CSmallBlockPool::BlockSizeForClass(uint32_t index)
{
    // With 8-byte links, classes 0 to 2 all use 8-byte blocks, and class 3 (requests of 9 to 12
    // bytes) uses 16.
    const uint32_t size = index * 4;
    return RoundUp(size < CFixedBlockPool::kLinkSize ? CFixedBlockPool::kLinkSize : size,
                   CFixedBlockPool::kLinkSize);
}

void* CSmallBlockPool::Alloc(size_t size)
{
    // malloc may return null for zero bytes, which would look like a failure, so one byte is
    // requested.
    if (UsesHeapOnly() || size > m_Largest)
        return std::malloc(size ? size : 1);
    return m_pClasses[ClassIndexForSize(size)].Alloc();
}

void CSmallBlockPool::Free(void* block, size_t size)
{
    if (!block)
        return;
    // This must be the same test as in Alloc, or a heap block would end up on a free list.
    if (UsesHeapOnly() || size > m_Largest) {
        std::free(block);
        return;
    }
    m_pClasses[ClassIndexForSize(size)].Free(block);
}

void* EngineNew(size_t size) { return CSmallBlockPool::GetInstance().Alloc(size); }

void EngineDelete(void* block, size_t size) { CSmallBlockPool::GetInstance().Free(block, size); }
