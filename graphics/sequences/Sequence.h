#pragma once

// graphics/sequences/: CSequence (here), the master header classes CFrameInfo and
// CSequenceFrameInfoList (FrameInfo.h), and the .Sequence masters and .seq caches
// (SequenceFiles.h).

#include "graphics/frames/IntRect.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "runtime/strings/GrowArray.h"

#include <cstdint>

class CBlitType;
class CFileBuf;
class CFrame;
class CLoadFilter;
class CPropertyFile;

// An animation: an ordered array of frames (an entry may be null, a missing frame)
// with a frame rate, a blit type, a render offset and the options that decide how its
// frames are decoded. It loads from its ".seq" cache of the display depth while that
// carries its master's file time, else from its ".Sequence" master, rewriting the cache
// (SequenceFiles.cpp; the formats are described in SequenceFiles.h).
//
// Frames read from a cache may point into the cache file's memory, which the sequence
// keeps until FreeFrames.
class CSequence : public CObject
{
    ZM_DECLARE_CLASS(CSequence);

public:
    // Bits of m_LoadFlags. The sequence itself reads only kLoadDoDither (when frames
    // are decoded from the master); the others are kept and written back.
    static constexpr uint32_t kLoadCenterHotSpot = 1;
    static constexpr uint32_t kLoadBlendedWithBlack = 2;
    static constexpr uint32_t kLoadCropColor0 = 4;
    static constexpr uint32_t kLoadUse8BitAlpha = 8;
    static constexpr uint32_t kLoadDoDither = 16;
    static constexpr uint32_t kLoadLossLess = 32;

    // What a property change that needs new frames runs.
    using ReloadRoutine = void (*)(CSequence& sequence);

    // No frames, only "Load/Center Hot Spot", no blit type (-1): the declared defaults
    // apply once the sequence is reset, as reading a property file does first.
    CSequence();
    ~CSequence() override;

    // The legacy key "Load Black Bias" with a value that is not 0 selects "Blend Black
    // Bias"; 0 changes nothing.
    bool ReadCustomProperties(const CStr& key, const CStr& value, CPropertyFile& file) override;
    // The bounds, then per frame entry whether a frame with pixels follows and its
    // cache block.
    void WriteCustomBinary(CPropertyFile& file) const override;
    bool ReadCustomBinary(CPropertyFile& file) override;
    // The declared defaults, without a reload; the frames stay.
    void ResetToDefaults() override;
    // The shared properties; the frames stay.
    void CopyPropertiesFrom(const CObject& source) override;
    // The class's size, each frame's memory and 4 bytes per frame entry.
    uint32_t GetObjectSize() const override;

    // File operations (SequenceFiles.cpp). Load reads the cache of the depth the
    // filters convert to (the display depth without filters) when it carries the
    // master's file time; else the master, whose frames are converted to that depth,
    // and the cache is rewritten and stamped. False with no frames when neither reads;
    // a master that reads only in part leaves its frames (null where the strip did not
    // read) but is not cached.
    bool Load(const char* folder, const char* name, const CLoadFilter* filters);
    // The cache and the master of the display depth.
    virtual bool LoadCache(const char* folder, const char* name);
    virtual bool LoadMaster(const char* folder, const char* name);
    bool LoadCacheAtDepth(const char* folder, const char* name, int32_t depth);
    // True when the whole master read; cacheWritten (when given) tells whether the
    // cache was then written.
    bool LoadMasterAtDepth(const char* folder, const char* name, int32_t depth, bool* cacheWritten = nullptr);
    // Writes the master from the frames; false (nothing replaced) when it cannot be
    // written whole.
    virtual bool SaveMaster(const char* folder, const char* name, int32_t quality, bool forceLossless, bool wasRle);
    bool WriteMasterBody(CFileBuf& file, int32_t quality, bool forceLossless, bool wasRle) const;
    // A master body at the file's position: the header replaces the load flags, blit
    // type and frame rate. False for a header or a strip that does not read, or a
    // strip place outside the strip; after a strip that does not read, every entry is
    // a null frame.
    bool ReadMasterBody(CFileBuf& file);
    bool ReadMasterBodyAtDepth(CFileBuf& file, int32_t depth);
    // One binary record of the sequence (folders are made); the file is replaced only
    // when it was written whole.
    bool WriteCache(const char* path) const;

    // Destroys the frames, frees the array and the cache block; count 0.
    void FreeFrames();
    // Appends the frame (or a null entry; the sequence owns it), centred and trimmed
    // first when asked; the new count.
    uint32_t AddFrame(CFrame* frame, bool trim, bool centre);

    // Null for an index at or past the count (negative indexes included).
    virtual CFrame* GetFrame(int32_t index) const;
    // The frame the animation shows at the current tick; null without frames.
    virtual CFrame* GetRandomFrame() const;
    // The frame at count x fraction, truncated toward zero; the last frame for any
    // index outside the frames.
    virtual CFrame* GetFrameAtFraction(float fraction) const;
    virtual uint32_t GetFrameCount() const { return m_ppFrames.GetCount(); }
    virtual float GetFramesPerSecond() const { return m_FramesPerSecond; }
    virtual const CIntRect& GetBounds() const { return m_Bounds; }
    // The union of the non-null frames' bounds, from (99999, 999999, -999999, -999999).
    virtual void RecomputeBounds();
    // Moves every frame's origin by (-dx, -dy).
    virtual void OffsetFrames(int32_t dx, int32_t dy);
    // OffsetFrames by the render offset, then RecomputeBounds.
    virtual void ApplyRenderOffset();
    virtual ReloadRoutine GetReloadRoutine() const;
    // The registry's blit type at m_BlitTypeIndex; null outside the registry.
    CBlitType* GetBlitType() const;

    // Change handling of the properties. A render offset moves the frames from the old
    // offset to the new one and tells the listeners; every other property, when its
    // value changes, reloads the sequence through GetReloadRoutine.
    void SetOffsetX(int32_t x);
    void SetOffsetY(int32_t y);
    void SetBlitTypeIndex(int32_t index);
    void SetQuality(uint32_t quality);
    template <uint32_t Bit>
    void SetLoadFlag(bool on);

    CGrowArray<CFrame*> m_ppFrames;
    CIntRect m_Bounds{99999, 999999, -999999, -999999};
    uint32_t m_LoadFlags = kLoadCenterHotSpot;
    int32_t m_BlitTypeIndex = -1;
    float m_FramesPerSecond = 15.0f;
    // The entries of m_ppFrames as the binary record stores them.
    uint32_t m_FrameCount = 0;
    int32_t m_OffsetX = 0;
    int32_t m_OffsetY = 0;
    // The lossy quality for writing the master.
    uint32_t m_Quality = 65;
    // The loaded cache file (std::malloc) that borrowed frames point into, or null.
    void* m_pCacheBlock = nullptr;
    // Set: property changes do not reload.
    uint8_t m_SuppressReload = 0;

private:
    // Appends the entry (the frame is deleted when the array cannot grow); the bounds
    // are not recomputed.
    void AppendEntry(CFrame* frame);
    void MoveRenderOffset(int32_t x, int32_t y);
    // Stores the new value and reloads, when the value changes.
    template <typename T>
    void StoreAndReload(T& member, T value);
};
