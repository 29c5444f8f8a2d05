#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"

#include <cstdint>

class CFrame;
class CFrameInterface;

// Frames resampled to another size: the menu background scaled to the host's buffer,
// the stretched pictures of form controls and list rows. A copy is a raw frame of the display depth
// with its hot spot at its top-left pixel (the source's hot spot is not carried over);
// run-length sources are converted first, so their transparency is lost.

// A new copy at that size, owned by the caller; null for a null source or without
// memory. Only 8- and 16-bit display depths are resampled; at other depths the copy
// stays black.
CFrame* MakeScaledFrameCopy(CFrameInterface* source, int32_t width, int32_t height);

// The copy at that size from the cache of stretched copies (ScaledFrameCache.h), made
// on the first request for the size; null for a null source. It is not held: it stays
// valid until the cache next makes room, so it is for drawing at once. What keeps a
// copy takes a CScaledFrameRef from the cache instead.
CFrame* GetScaledFrame(CFrameInterface* source, int32_t width, int32_t height);

struct CScaledFrameEntry;

// The value of a frame's "Scaled Frame" property. Made by the cache of stretched
// copies, it holds the cache's entries of that frame, so the cache forgets them when
// the frame goes. Made with a source, it holds a copy of its own instead.
class CScaledFrameHolder : public CObject
{
    ZM_DECLARE_CLASS(CScaledFrameHolder);

public:
    CScaledFrameHolder();
    // With a source, holds MakeScaledFrameCopy (source, width, height); else nothing.
    CScaledFrameHolder(CFrameInterface* source, int32_t width, int32_t height);
    ~CScaledFrameHolder() override;
    CScaledFrameHolder(const CScaledFrameHolder&) = delete;
    CScaledFrameHolder& operator=(const CScaledFrameHolder&) = delete;

    // The holder of the source's "Scaled Frame" property; without one, a new one when
    // asked to make it, else null.
    static CScaledFrameHolder* Of(CFrameInterface* source, bool make);

    CFrame* GetFrame() const { return m_pFrame; }
    // The held frame's size; 0 without one.
    int32_t GetWidth() const;
    int32_t GetHeight() const;

    // The cache's entries of the source (the cache's to change).
    CScaledFrameEntry* m_pEntries = nullptr;

private:
    CFrame* m_pFrame = nullptr;
};
