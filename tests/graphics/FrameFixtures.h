#pragma once

#include "blit/NormalBlitType.h"
#include "blit/PixelAccess.h"
#include "graphics/frames/DirtyRectFrame.h"
#include "graphics/frames/Frame.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// A raw frame over a buffer of its own, fenced with canaries: a guard zone before the
// first row and after the last, and `padding` pixels at the end of every row (the
// pitch is width + padding). Drawing tests check that every canary byte keeps its
// pattern, so a write outside the frame's pixels is seen.
class CCanvas
{
public:
    CCanvas(int32_t width, int32_t height, int32_t depth, int32_t padding = 3)
        : m_Bytes(depth / 8), m_Pitch(width + padding),
          m_Buffer(size_t(kGuard) * 2 + size_t(m_Pitch) * size_t(height) * size_t(m_Bytes))
    {
        for (size_t i = 0; i < m_Buffer.size(); ++i)
            m_Buffer[i] = CanaryByte(i);
        m_Frame.m_Width = uint16_t(width);
        m_Frame.m_Height = uint16_t(height);
        m_Frame.SetPixelFormat(depth);
        m_Frame.m_pPixels = m_Buffer.data() + kGuard;
        m_Frame.UpdateGeometry(m_Pitch, true);
        Fill(0);
    }
    ~CCanvas() { m_Frame.m_pPixels = nullptr; }
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    CFrame& Frame() { return m_Frame; }
    int32_t Width() const { return m_Frame.m_Width; }
    int32_t Height() const { return m_Frame.m_Height; }

    uint32_t Get(int32_t x, int32_t y) const { return LoadPixelOf(At(x, y), m_Bytes); }
    void Set(int32_t x, int32_t y, uint32_t value) { StorePixelOf(At(x, y), value, m_Bytes); }
    void Fill(uint32_t value)
    {
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x)
                Set(x, y, value);
    }
    void FillRandom(std::mt19937& random)
    {
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x)
                Set(x, y, uint32_t(random()));
    }
    // Row by row.
    std::vector<uint32_t> Pixels() const
    {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x)
                pixels.push_back(Get(x, y));
        return pixels;
    }

    // Every byte outside the pixels proper keeps its canary pattern.
    bool CanariesIntact() const
    {
        for (size_t i = 0; i < m_Buffer.size(); ++i) {
            if (IsPixelByte(i))
                continue;
            if (m_Buffer[i] != CanaryByte(i))
                return false;
        }
        return true;
    }

private:
    static constexpr size_t kGuard = 64;

    static uint8_t CanaryByte(size_t i) { return uint8_t(0xa5 ^ (i * 7)); }

    bool IsPixelByte(size_t i) const
    {
        if (i < kGuard || i >= m_Buffer.size() - kGuard)
            return false;
        const size_t inRow = (i - kGuard) % (size_t(m_Pitch) * size_t(m_Bytes));
        return inRow < size_t(Width()) * size_t(m_Bytes);
    }

    uint8_t* At(int32_t x, int32_t y) { return m_Frame.m_pPixels + (size_t(y) * m_Pitch + size_t(x)) * m_Bytes; }
    const uint8_t* At(int32_t x, int32_t y) const
    {
        return m_Frame.m_pPixels + (size_t(y) * m_Pitch + size_t(x)) * m_Bytes;
    }

    int32_t m_Bytes;
    int32_t m_Pitch;
    std::vector<uint8_t> m_Buffer;
    CFrame m_Frame;
};

// The value a pixel of `depth` bits can hold.
inline uint32_t PixelMask(int32_t depth) { return depth >= 32 ? 0xffffffffu : (1u << depth) - 1; }

// A menu session's back buffer of 16 bits over a plain background of one byte (changes
// compared, the restore deferred, one frame of history), restored once, and the output
// its frames are copied into.
class CSessionBackBuffer
{
public:
    CSessionBackBuffer(int32_t width, int32_t height, uint8_t backgroundByte)
    {
        m_Background.Create(width, height, 16);
        std::memset(m_Background.GetPixels(), backgroundByte, size_t(width) * size_t(height) * 2);
        m_Screen.SetChangeDetection(true);
        m_Screen.SetHistoryLength(1);
        m_Screen.SetDeferredRestore(true);
        m_Screen.Resize(width, height, 16);
        m_Screen.SetBackground(&m_Background);
        m_Screen.Clear();
        m_Output.Create(width, height, 16);
    }
    CDirtyRectFrame& Screen() { return m_Screen; }
    CFrame& Output() { return m_Output; }
    // What was drawn since the last restore, as a session ends its frame: the changes
    // listed and copied into the output, the frame ended, the restore.
    void EndFrame()
    {
        m_Screen.BuildUpdateRects(m_Output, 0, 0);
        m_Screen.CopyDirtyToOutput(m_Output, 0, 0, &GetNormalBlitType());
        m_Screen.EndFrame();
        m_Screen.Clear();
    }

private:
    CFrame m_Background;
    CDirtyRectFrame m_Screen;
    CFrame m_Output;
};
