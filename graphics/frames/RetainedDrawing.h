#pragma once

#include "graphics/frames/DirtyRectGrid.h"
#include "runtime/strings/ValueArray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CDirtyRectFrame;
class CFrameInterface;
class CStr;

// The bytes that name everything a drawing depends on: two drawings with equal keys
// over equal pixels come out equal.
class CDrawKey
{
public:
    CDrawKey() = default;
    ~CDrawKey();
    CDrawKey(const CDrawKey&) = delete;
    CDrawKey& operator=(const CDrawKey&) = delete;

    template <typename T>
    CDrawKey& operator<<(const T& value)
    {
        // Keys are built from many small values every frame: those that fit go in here.
        if (m_Complete && sizeof value <= m_Capacity - m_Size) {
            std::memcpy(m_pBytes + m_Size, &value, sizeof value);
            m_Size += sizeof value;
            return *this;
        }
        Append(&value, sizeof value);
        return *this;
    }
    // The text's characters (narrow or wide) and its length.
    CDrawKey& operator<<(const CStr& text);
    void Append(const void* bytes, size_t size);

    const uint8_t* GetBytes() const { return m_pBytes; }
    size_t GetSize() const { return m_Size; }
    // False once memory ran out: such a key matches nothing.
    bool IsComplete() const { return m_Complete; }

private:
    static constexpr size_t kInline = 192;
    uint8_t m_Inline[kInline];
    uint8_t* m_pBytes = m_Inline;
    size_t m_Size = 0;
    size_t m_Capacity = kInline;
    bool m_Complete = true;
};

// What one drawing left in the cells of a back buffer, kept by the window that draws
// it the same way frame after frame (its skinned background, its laid-out text): the
// key it was drawn with, the cells it touched with what lay under each, and those cells
// as it left them. A later drawing with the same key over the same cells leaves the
// same pixels, so the back buffer takes them from here without drawing. A kept drawing
// that goes (its window closed with a page) leaves what it kept to the back buffer's
// pool, from which a new drawing of the same key (the same window made again when the
// page comes back) takes it.
class CRetainedDrawing
{
public:
    CRetainedDrawing() = default;
    // The back buffer stops using it.
    ~CRetainedDrawing();
    CRetainedDrawing(const CRetainedDrawing&) = delete;
    CRetainedDrawing& operator=(const CRetainedDrawing&) = delete;

    // The next drawing draws.
    void Forget();
    bool IsKept() const { return m_Kept; }

private:
    friend class CDirtyRectFrame;

    // A cell the drawing touched: its index in the back buffer's grid, the part of it
    // touched, and the content it was drawn over.
    struct CCell
    {
        int32_t m_Index;
        CDirtyCell m_Extents;
        uint64_t m_Under;
    };

    void FreeMemory();
    // The key, the cells, their pixels and the content trade places with the other's.
    void SwapContent(CRetainedDrawing& other);

    CDirtyRectFrame* m_pFrame = nullptr;
    CRetainedDrawing* m_pPrevious = nullptr;
    CRetainedDrawing* m_pNext = nullptr;
    uint8_t* m_pKey = nullptr;
    size_t m_KeySize = 0;
    size_t m_KeyCapacity = 0;
    CValueArray<CCell> m_Cells;
    // The touched cells as the drawing left them, one whole cell after another.
    uint8_t* m_pPixels = nullptr;
    size_t m_PixelCapacity = 0;
    // The content the drawing leaves in its cells.
    uint64_t m_Content = 0;
    // Of the key's bytes, for the pool's look-ups.
    uint64_t m_KeyHash = 0;
    bool m_Kept = false;
    // In the pool: it goes without leaving anything to it.
    bool m_Pooled = false;
};

// One drawing that may be retained, from its key to its end:
//
//     CRetainedDraw retained(frame, drawing);
//     retained.Key() << everything the drawing depends on;
//     if (retained.Replay())
//         return;
//     ... draw ...
//
// Replay answers true when the kept drawing stood in for this one; otherwise what is
// drawn until this object goes is kept. Only drawings into a back buffer, directly or
// through the window proxy, are retained (and none without a drawing to keep it in);
// the proxy's offset and clip and the opacity of every blit type join the key by
// themselves. A drawing inside another is drawn.
class CRetainedDraw
{
public:
    CRetainedDraw(CFrameInterface* frame, CRetainedDrawing* drawing);
    ~CRetainedDraw();
    CRetainedDraw(const CRetainedDraw&) = delete;
    CRetainedDraw& operator=(const CRetainedDraw&) = delete;

    CDrawKey& Key() { return m_Key; }
    bool Replay();

private:
    CDirtyRectFrame* m_pFrame = nullptr;
    CRetainedDrawing* m_pDrawing;
    CDrawKey m_Key;
    bool m_Recording = false;
};
