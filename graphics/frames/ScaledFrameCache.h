#pragma once

#include <cstddef>
#include <cstdint>

class CFrame;
class CFrameInterface;
class CScaledFrameHolder;
struct CScaledFrameEntry;

// A stretched copy held for drawing: while a reference to it lives, the cache keeps the
// copy, also past its byte bound and past the source's own end. Copying a reference
// holds the copy once more; an empty reference holds nothing.
class CScaledFrameRef
{
public:
    CScaledFrameRef() = default;
    CScaledFrameRef(const CScaledFrameRef& other);
    CScaledFrameRef(CScaledFrameRef&& other) noexcept;
    CScaledFrameRef& operator=(const CScaledFrameRef& other);
    CScaledFrameRef& operator=(CScaledFrameRef&& other) noexcept;
    ~CScaledFrameRef();

    // Null for an empty reference, and where the copy could not be made.
    CFrame* Get() const;
    bool IsEmpty() const { return m_pEntry == nullptr; }
    void Reset();

private:
    friend class CScaledFrameCache;
    explicit CScaledFrameRef(CScaledFrameEntry* entry);

    CScaledFrameEntry* m_pEntry = nullptr;
};

// The stretched copies of frames (MakeScaledFrameCopy), one per source and size, shared
// by everything that shows the source at that size: a size asked for again is not
// resampled again. The copies no reference holds are freed least recently used first
// once all copies together pass the byte bound: the larger of 32 MB and eight screens
// of the menu at the display depth, unless one is set. The copies of a source are
// forgotten when the source goes (its "Scaled Frame" holder tells the cache).
class CScaledFrameCache
{
public:
    static constexpr size_t kMinimumBound = size_t(32) << 20;
    static constexpr size_t kScreensKept = 8;

    static CScaledFrameCache& GetInstance();

    CScaledFrameCache(const CScaledFrameCache&) = delete;
    CScaledFrameCache& operator=(const CScaledFrameCache&) = delete;

    // The copy of the source at that size, made on the first request; empty for a null
    // source.
    CScaledFrameRef Acquire(CFrameInterface* source, int32_t width, int32_t height);
    // The same copy without holding it: valid until the cache makes room for another,
    // so for drawing at once only.
    CFrame* Find(CFrameInterface* source, int32_t width, int32_t height);

    // The menu's size, on which the default bound rests.
    void SetScreenSize(int32_t width, int32_t height);
    // 0 goes back to the default bound; copies beyond a lower bound go at once.
    void SetByteBound(size_t bytes);
    size_t GetByteBound() const;
    // The bytes of the copies kept (held ones included) and their number.
    size_t GetBytes() const { return m_Bytes; }
    uint32_t GetCopyCount() const { return m_Count; }
    // Copies made since the process started.
    uint64_t GetCopiesMade() const { return m_CopiesMade; }
    // Frees every copy that no reference holds.
    void FreeUnheld();

    // The source of these entries is going.
    void ForgetSource(CScaledFrameEntry* first);
    // A reference let go of the entry.
    void Release(CScaledFrameEntry* entry);

private:
    CScaledFrameCache() = default;
    ~CScaledFrameCache() = default;

    CScaledFrameEntry* Lookup(CFrameInterface* source, int32_t width, int32_t height);
    void MakeRecent(CScaledFrameEntry* entry);
    void Unlink(CScaledFrameEntry* entry);
    // Out of the recency list, the byte count and the source's chain's care.
    void Forget(CScaledFrameEntry* entry);
    // Frees unheld copies, least recent first and never `keep`, until the bound holds.
    void MakeRoom(const CScaledFrameEntry* keep);
    void Free(CScaledFrameEntry* entry);

    // Least recent first.
    CScaledFrameEntry* m_pOldest = nullptr;
    CScaledFrameEntry* m_pNewest = nullptr;
    size_t m_Bytes = 0;
    uint32_t m_Count = 0;
    uint64_t m_CopiesMade = 0;
    size_t m_SetBound = 0;
    size_t m_ScreenBytes = 0;
};
