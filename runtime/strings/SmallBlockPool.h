#pragma once

#include <cstddef>
#include <cstdint>

// One size class of the small-block pool: fixed-size blocks carved from chunks of
// about 4000 bytes. A chunk starts with a link to the chunk added before it; a free
// block starts with a link to the next free block. Nothing is stored with a block in
// use, so the caller hands its size back on release.
class CFixedBlockPool
{
public:
    // A free-list link is a pointer, so a block is never smaller than one and every
    // block stays pointer-aligned.
    static constexpr uint32_t kLinkSize = sizeof(void*);
    static constexpr uint32_t kChunkBytes = 4000;

    CFixedBlockPool() = default;
    // The process pool is never destroyed, so its chunks stay for the whole run; a
    // pool of its own returns them here.
    ~CFixedBlockPool();
    CFixedBlockPool(const CFixedBlockPool&) = delete;
    CFixedBlockPool& operator=(const CFixedBlockPool&) = delete;

    void SetBlockSize(uint32_t blockSize);
    void* Alloc();
    void Free(void* block);
    bool AddChunk();

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    uint32_t GetTotalBlocks() const { return m_TotalBlocks; }
    uint32_t GetBlocksInUse() const { return m_BlocksInUse; }
    uint32_t GetChunkCount() const;

private:
    uint32_t m_BlockSize = kLinkSize;
    void* m_pChunks = nullptr;
    void* m_pFreeList = nullptr;
    uint32_t m_BlocksPerChunk = 64;
    uint32_t m_TotalBlocks = 0;
    uint32_t m_BlocksInUse = 0;
};

// The process's allocator for small engine objects, string representations and
// pointer-array storage: 126 classes in 4-byte request steps up to 500 bytes.
// Larger requests go to the C heap. Never destroyed.
class CSmallBlockPool
{
public:
    static constexpr uint32_t kLargestBlock = 500;
    static constexpr uint32_t kClassCount = kLargestBlock / 4 + 1;

    static CSmallBlockPool& GetInstance();

    void* Alloc(size_t size);
    void Free(void* block, size_t size);

    static uint32_t ClassIndexForSize(size_t size) { return static_cast<uint32_t>((size + 3) / 4); }
    // Block size of a class: 4i bytes, rounded up to the link's alignment.
    static uint32_t BlockSizeForClass(uint32_t index);
    const CFixedBlockPool& GetClass(uint32_t index) const { return m_pClasses[index]; }

    // True when the pool hands every request to the C heap (sanitizer builds).
    static constexpr bool UsesHeapOnly()
    {
#ifdef ZM_POOL_USE_HEAP
        return true;
#else
        return false;
#endif
    }

private:
    explicit CSmallBlockPool(uint32_t largest);
    CSmallBlockPool(const CSmallBlockPool&) = delete;
    CSmallBlockPool& operator=(const CSmallBlockPool&) = delete;

    uint32_t m_Largest;
    uint32_t m_ClassCount;
    CFixedBlockPool* m_pClasses;
};

void* EngineNew(size_t size);
void EngineDelete(void* block, size_t size);

// Base of engine classes that allocate through the pool. The sized delete receives
// the dynamic object size when the class has a virtual destructor. A failed
// allocation yields null and the object is not constructed.
struct CEngineAllocated
{
    static void* operator new(size_t size) noexcept { return EngineNew(size); }
    static void operator delete(void* block, size_t size) noexcept { EngineDelete(block, size); }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
};
