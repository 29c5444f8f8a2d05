#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"

#include <cstdint>

class CFrame;
class CFrameInterface;

// Frames resampled to another size: the menu background scaled to the host's buffer,
// the stretched pictures of form controls. A copy is a raw frame of the display depth
// with its hot spot at its top-left pixel (the source's hot spot is not carried over);
// run-length sources are converted first, so their transparency is lost.

// A new copy at that size, owned by the caller; null for a null source or without
// memory. Only 8- and 16-bit display depths are resampled; at other depths the copy
// stays black.
CFrame* MakeScaledFrameCopy(CFrameInterface* source, int32_t width, int32_t height);

// The copy at that size kept on the source itself (its "Scaled Frame" property), made
// on the first request for the size; null for a null source. The source keeps one
// copy per size it was asked for, so a frame handed out stays valid, whatever other
// sizes are asked for later, until the source is destroyed.
CFrame* GetScaledFrame(CFrameInterface* source, int32_t width, int32_t height);

// The value of a frame's "Scaled Frame" property: one scaled copy, and the holder of
// the copy of the next size asked for (both owned).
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

    CFrame* GetFrame() const { return m_pFrame; }
    // The held frame's size; 0 without one.
    int32_t GetWidth() const;
    int32_t GetHeight() const;

    // Whether this holder answers a request for the size: the size it was made for,
    // even when no frame of that size could be made (so a failing size is not tried
    // again and again).
    bool IsForSize(int32_t width, int32_t height) const
    {
        return m_RequestedWidth == width && m_RequestedHeight == height;
    }
    CScaledFrameHolder* GetNext() const { return m_pNext; }
    // Takes the holder over as the last of the chain.
    void Append(CScaledFrameHolder* holder);

private:
    CFrame* m_pFrame = nullptr;
    CScaledFrameHolder* m_pNext = nullptr;
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
};
