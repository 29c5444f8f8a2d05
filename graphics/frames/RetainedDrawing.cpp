/*
 * Puts a drawing whose inputs are unchanged back from kept pixels instead of drawing it again.
 * CRetainedDraw starts the key with the proxy's placement and the blit types' opacities, the
 * caller appends the rest, and Replay hands the key to the back buffer. On a miss Replay asks for
 * a recording, which the destructor ends, so the object must outlive the drawing calls.
 */
#include "graphics/frames/RetainedDrawing.h"

#include "blit/BlitType.h"
#include "graphics/frames/DirtyRectFrame.h"
#include "graphics/frames/ProxyFrame.h"
#include "runtime/strings/Str.h"

#include <cstdlib>
#include <iterator>
#include <typeinfo>
#include <utility>

// CDrawKey

CDrawKey::~CDrawKey()
{
    if (m_pBytes != m_Inline)
        std::free(m_pBytes);
}

void CDrawKey::Append(const void* bytes, size_t size)
{
    if (!m_Complete || size == 0)
        return;
    if (size > m_Capacity - m_Size) {
        // Taking twice the need keeps growth rare: with 190 of 192 bytes used, 8 more give a
        // capacity of 396. The inline buffer is no heap block, so leaving it takes malloc and a
        // copy; realloc serves after that.
        const size_t capacity = (m_Size + size) * 2;
        auto* grown = static_cast<uint8_t*>(m_pBytes == m_Inline ? std::malloc(capacity)
                                                                  : std::realloc(m_pBytes, capacity));
        // A failed realloc leaves the old block valid, and m_pBytes still points at it for the
        // destructor.
        if (!grown) {
            m_Complete = false;
            return;
        }
        if (m_pBytes == m_Inline)
            std::memcpy(grown, m_Inline, m_Size);
        m_pBytes = grown;
        m_Capacity = capacity;
    }
    std::memcpy(m_pBytes + m_Size, bytes, size);
    m_Size += size;
}

CDrawKey& CDrawKey::operator<<(const CStr& text)
{
    // Width and byte count go ahead of the characters, so "ab" then "c" gives another key than "a"
    // then "bc".
    const bool wide = text.IsWide();
    const size_t bytes = size_t(text.GetLength()) * (wide ? 2 : 1);
    *this << wide << bytes;
    Append(text.GetText(), bytes);
    return *this;
}

// CRetainedDrawing

CRetainedDrawing::~CRetainedDrawing()
{
    // This must precede Forget, which clears m_Kept.
    if (m_pFrame && m_Kept && !m_Pooled)
        m_pFrame->PoolRetained(*this);
    Forget();
    FreeMemory();
}

void CRetainedDrawing::Forget()
{
    if (CDirtyRectFrame* frame = m_pFrame) {
        frame->Release(*this);
        frame->Unlink(*this);
    }
    m_Kept = false;
}

// The frame pointer, the list links and m_Pooled stay behind, since they tell where each object
// stands and not what it keeps.
void CRetainedDrawing::SwapContent(CRetainedDrawing& other)
{
    std::swap(m_pKey, other.m_pKey);
    std::swap(m_KeySize, other.m_KeySize);
    std::swap(m_KeyCapacity, other.m_KeyCapacity);
    m_Cells.Swap(other.m_Cells);
    std::swap(m_pPixels, other.m_pPixels);
    std::swap(m_PixelCapacity, other.m_PixelCapacity);
    std::swap(m_Content, other.m_Content);
    std::swap(m_KeyHash, other.m_KeyHash);
    std::swap(m_Kept, other.m_Kept);
}

void CRetainedDrawing::FreeMemory()
{
    std::free(m_pKey);
    std::free(m_pPixels);
    m_pKey = nullptr;
    m_pPixels = nullptr;
    m_KeySize = m_KeyCapacity = m_PixelCapacity = 0;
}

// CRetainedDraw

CRetainedDraw::CRetainedDraw(CFrameInterface* frame, CRetainedDrawing* drawing) : m_pDrawing(drawing)
{
    if (!frame || !drawing)
        return;
    // Every drawing asks: the exact classes are told apart by their type alone, and
    // only others take the full cast.
    CFrameInterface* real = frame->GetRealFrame();
    auto* screen = typeid(*real) == typeid(CDirtyRectFrame) ? static_cast<CDirtyRectFrame*>(real)
                                                            : dynamic_cast<CDirtyRectFrame*>(real);
    if (!screen)
        return;
    if (frame != screen) {
        auto* proxy = typeid(*frame) == typeid(COffsetClippedProxyFrame) ? static_cast<COffsetClippedProxyFrame*>(frame)
                                                                         : dynamic_cast<COffsetClippedProxyFrame*>(frame);
        // The proxy must lie directly over the screen: the key records one offset and clip, so
        // those of a proxy in between would be missed.
        if (!proxy || proxy->GetTarget() != screen)
            return;
        m_Key << proxy->GetOffsetX() << proxy->GetOffsetY() << proxy->GetTargetClipRect();
    }
    m_pFrame = screen;
    // The opacities one after another, as many at a time as the buffer holds: bytes
    // written one value at a time through the key are read back after each.
    float opacities[64];
    size_t count = 0;
    CBlitType::ForEachBlitType([&](const CBlitType& type) {
        if (count == std::size(opacities)) {
            // With 70 types, 64 go in here as 256 bytes and the other 6 after the loop.
            m_Key.Append(opacities, sizeof opacities);
            count = 0;
        }
        opacities[count++] = type.GetOpacity();
    });
    m_Key.Append(opacities, count * sizeof(float));
}

CRetainedDraw::~CRetainedDraw()
{
    if (m_Recording)
        m_pFrame->EndRetained(*m_pDrawing);
}

bool CRetainedDraw::Replay()
{
    if (!m_pFrame || m_Recording)
        return false;
    if (m_pFrame->ReplayRetained(*m_pDrawing, m_Key) || m_pFrame->ReplayPooled(*m_pDrawing, m_Key))
        return true;
    m_pFrame->BeginRetained(*m_pDrawing, m_Key);
    // The frame may not have taken this drawing, so its own record decides whether the destructor
    // calls EndRetained.
    m_Recording = m_pFrame->m_pRecording == m_pDrawing;
    return false;
}
