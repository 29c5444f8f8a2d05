// The run-length drawers and pixel queries on streams of any bytes. Streams reach the
// drawers only after the loader's validation, which at least guarantees that a stream
// is as long as the length it carries; everything else here is arbitrary: packets,
// row offsets, planes present or not. Nothing may be read or written outside the
// streams, the row tables and the destination's pixels.
//
// Input: width (1 + byte 0 % 64), height (1 + byte 1 % 8), the kind of frame (byte 2:
// two-layer 16-bit, two-layer 24-bit or five-plane 8-bit), a source rectangle (bytes 3
// to 6), then the planes: for each, a length byte (0: no plane), the row offsets as
// 16-bit values and the stream's bytes after its length header.
#include "blit/NormalBlitType.h"
#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/Color.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class CInput
{
public:
    CInput(const uint8_t* data, size_t size) : m_pData(data), m_Size(size) {}
    uint8_t Byte() { return m_At < m_Size ? m_pData[m_At++] : 0; }
    size_t Take(size_t wanted, const uint8_t*& bytes)
    {
        const size_t n = wanted < m_Size - m_At ? wanted : m_Size - m_At;
        bytes = m_pData + m_At;
        m_At += n;
        return n;
    }

private:
    const uint8_t* m_pData;
    size_t m_Size;
    size_t m_At = 0;
};

// A plane of exactly its own length, with a row table of max(height, 2) entries.
void ReadPlane(CInput& input, int32_t height, uint8_t*& stream, int32_t*& rows)
{
    const size_t length = input.Byte();
    if (length == 0)
        return;
    rows = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(height < 2 ? 2 : height)));
    for (int32_t y = 0; y < (height < 2 ? 2 : height); ++y)
        rows[y] = int32_t(int16_t(input.Byte() | (input.Byte() << 8)));
    const uint8_t* bytes = nullptr;
    const size_t n = input.Take(length * 4, bytes);
    const uint32_t total = uint32_t(n + 4);
    stream = static_cast<uint8_t*>(std::malloc(total));
    std::memcpy(stream, &total, 4);
    std::memcpy(stream + 4, bytes, n);
}

// A raw destination over exactly its pixels.
void DrawOnto(CFrame& source, int32_t depth, const CIntRect& sourceRect, CBlitType& type)
{
    const int32_t width = 1 + source.GetWidth() / 2, height = source.GetHeight();
    CFrame destination;
    destination.Create(width + 3, height + 1, depth);
    destination.SetOrigin(-1, 0);
    for (const CIntRect& rect : {sourceRect, CIntRect{source.GetOriginX(), source.GetOriginY(),
                                                      source.GetOriginX() + source.GetWidth(),
                                                      source.GetOriginY() + source.GetHeight()}}) {
        CIntRect from = rect, to = rect;
        destination.Draw(&source, from, to, &type);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInput input(data, size);
    const int32_t width = 1 + input.Byte() % 64;
    const int32_t height = 1 + input.Byte() % 8;
    const uint8_t kind = input.Byte() % 3;
    CIntRect sourceRect;
    sourceRect.left = int8_t(input.Byte()) % 70;
    sourceRect.top = int8_t(input.Byte()) % 10;
    sourceRect.right = sourceRect.left + input.Byte() % 70;
    sourceRect.bottom = sourceRect.top + input.Byte() % 10;

    CFrame source;
    source.m_Width = uint16_t(width);
    source.m_Height = uint16_t(height);
    source.SetPixelFormat(kind == 0 ? 16 : kind == 1 ? 24 : 8);
    source.m_Flags |= kind == 2 ? kFrameRleFivePlanes : kFrameRleAlphaLayer;
    ReadPlane(input, height, source.m_pPixels, source.m_pRowOffsets);
    ReadPlane(input, height, source.m_pPlane1, source.m_pPlane1Rows);
    ReadPlane(input, height, source.m_pPlane2, source.m_pPlane2Rows);
    if (kind == 2) {
        ReadPlane(input, height, source.m_pPlane3, source.m_pPlane3Rows);
        ReadPlane(input, height, source.m_pPlane4, source.m_pPlane4Rows);
    }

    CTransparentMaskBlitType& mask = GetTransparentMaskBlitType();
    CNormalBlitType& normal = GetNormalBlitType();
    for (CBlitType* type : {static_cast<CBlitType*>(&normal), static_cast<CBlitType*>(&mask)}) {
        for (float opacity : {1.0f, 0.6f}) {
            type->SetOpacity(opacity);
            for (int32_t depth : {8, 16, 24, 32})
                DrawOnto(source, depth, sourceRect, *type);
        }
        type->SetOpacity(1.0f);
    }

    CColor color;
    for (int32_t y = -1; y <= height; ++y) {
        for (int32_t x = -1; x <= width; ++x) {
            source.HitTest(x, y);
            source.GetPixelValue(x, y);
            source.GetPixelColor(x, y, color);
        }
    }
    return 0;
}
