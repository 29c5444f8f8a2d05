/*
 * Checks the packet streams of run-length frames without changing them. The frame check picks the
 * planes its encoding calls for and hands them to a shared plane check, which walks the rows in
 * order and carries the offset where one row ended into the test of the next. A bare alpha plane
 * has no packets of its own, so it is measured by counting, during the walk of its colour plane,
 * the alpha bytes each row needs. The first failure ends the check with false.
 */
#include "graphics/images/RunLengthFormat.h"

#include "graphics/frames/Frame.h"
#include "runtime/files/LittleEndian.h"

namespace {

// Walks one row of packets from `position`; the offset just after the row, or -1 when
// the row is not sound. `alphaBytes` receives what a bare alpha row needs for it.
int64_t WalkRow(const uint8_t* stream, uint32_t size, uint32_t position, int32_t width, int32_t pixelBytes,
                uint32_t* alphaBytes)
{
    // The offset is 64-bit so that adding a packet's data to it cannot wrap before the comparison
    // with `size`.
    uint64_t at = position;
    int64_t x = 0;
    uint32_t alpha = 0;
    while (x < width) {
        if (at >= size)
            return -1;
        const uint8_t control = stream[at++];
        uint32_t count;
        uint64_t data;
        // The skip bit is tested first because 0x40 is part of a skip's count: 0xC1 is a skip of
        // 65. At 4 bytes a pixel and width 10, 0x83, 0x42 with 8 data bytes and 0x05 with 4 make 3
        // + 2 + 5 pixels in 15 bytes, and need 0 + 2 + 1 alpha bytes.
        if (control & kRleSkip) {
            count = control & kRleSkipCountMask;
            data = 0;
        } else if (control & kRleLiteral) {
            count = control & kRlePacketCountMask;
            data = uint64_t(count) * uint64_t(pixelBytes);
            alpha += count;
        } else {
            count = control & kRlePacketCountMask;
            data = uint64_t(pixelBytes);
            alpha += 1;
        }
        // Tested before x and the offset move, so neither passes its limit; a packet of count 0
        // would not advance x.
        if (count == 0 || x + count > width || at + data > size)
            return -1;
        x += count;
        at += data;
    }
    if (alphaBytes)
        *alphaBytes = alpha;
    return int64_t(at);
}

bool IsValidPixelSize(int32_t pixelBytes) { return pixelBytes >= 1 && pixelBytes <= 4; }

} // namespace

// Null gives 0, which is below kRleStreamStart and so fails the plane check.
uint32_t GetRleStreamLength(const uint8_t* stream) { return stream ? GetLittle32(stream) : 0; }

namespace {

// Walks every row of a packet plane; with alphaRows, the bare alpha plane beside it
// must hold exactly the alpha bytes each row needs, rows one after the other.
bool IsValidPlaneWithAlpha(const uint8_t* stream, uint32_t size, const int32_t* rows, int32_t width, int32_t height,
                           int32_t pixelBytes, const uint8_t* alpha, uint32_t alphaSize, const int32_t* alphaRows)
{
    if (!stream || !rows || size < kRleStreamStart || GetRleStreamLength(stream) != size || width <= 0 || height <= 0 ||
        !IsValidPixelSize(pixelBytes))
        return false;
    if (alphaRows && (!alpha || alphaSize < kRleStreamStart || GetRleStreamLength(alpha) != alphaSize))
        return false;
    int64_t end = kRleStreamStart;
    int64_t alphaEnd = kRleStreamStart;
    for (int32_t y = 0; y < height; ++y) {
        // Since the table must agree with the running offset, which starts at 4 and grows, the
        // cast to unsigned below keeps its value.
        if (rows[y] != end || (alphaRows && alphaRows[y] != alphaEnd))
            return false;
        uint32_t needed = 0;
        end = WalkRow(stream, size, uint32_t(rows[y]), width, pixelBytes, &needed);
        alphaEnd += needed;
        // Later rows may still add alpha bytes, so here the total is only kept within the plane;
        // the exact match comes after the last row.
        if (end < 0 || (alphaRows && alphaEnd > int64_t(alphaSize)))
            return false;
    }
    return end == int64_t(size) && (!alphaRows || alphaEnd == int64_t(alphaSize));
}

} // namespace

bool IsValidRlePlane(const uint8_t* stream, uint32_t size, const int32_t* rows, int32_t width, int32_t height,
                     int32_t pixelBytes)
{
    return IsValidPlaneWithAlpha(stream, size, rows, width, height, pixelBytes, nullptr, 0, nullptr);
}

bool IsValidRleAlphaPlane(const uint8_t* alpha, uint32_t size, const int32_t* alphaRows, const uint8_t* colors,
                          const int32_t* colorRows, int32_t width, int32_t height, int32_t pixelBytes)
{
    return alphaRows && IsValidPlaneWithAlpha(colors, GetRleStreamLength(colors), colorRows, width, height, pixelBytes,
                                              alpha, size, alphaRows);
}

bool IsValidRunLengthFrame(const CFrame& frame)
{
    const uint32_t encoding = frame.m_Flags & kFrameEncodingMask;
    const int32_t width = frame.GetWidth();
    const int32_t height = frame.GetHeight();
    const int32_t bytes = frame.GetBytesPerPixel();
    if (encoding != kFrameRleFivePlanes && encoding != kFrameRleAlphaLayer)
        return false;
    auto validPlane = [&](const uint8_t* stream, const int32_t* rows) {
        return IsValidRlePlane(stream, GetRleStreamLength(stream), rows, width, height, bytes);
    };
    if (!validPlane(frame.m_pPixels, frame.m_pRowOffsets))
        return false;
    if (encoding == kFrameRleFivePlanes) {
        const struct
        {
            const uint8_t* m_pStream;
            const int32_t* m_pRows;
        } planes[] = {{frame.m_pPlane1, frame.m_pPlane1Rows},
                      {frame.m_pPlane2, frame.m_pPlane2Rows},
                      {frame.m_pPlane3, frame.m_pPlane3Rows},
                      {frame.m_pPlane4, frame.m_pPlane4Rows}};
        // A plane with a stream but no row table, or the reverse, counts as present and then
        // fails.
        for (const auto& plane : planes)
            if ((plane.m_pStream || plane.m_pRows) && !validPlane(plane.m_pStream, plane.m_pRows))
                return false;
        return true;
    }
    // The layer's colour and alpha planes come as a pair or not at all.
    if (frame.m_pPlane3 || frame.m_pPlane4 || (frame.m_pPlane1 == nullptr) != (frame.m_pPlane2 == nullptr))
        return false;
    if (!frame.m_pPlane1)
        return true;
    if (frame.GetBitDepth() == 32)
        return validPlane(frame.m_pPlane1, frame.m_pPlane1Rows) && validPlane(frame.m_pPlane2, frame.m_pPlane2Rows);
    return IsValidRleAlphaPlane(frame.m_pPlane2, GetRleStreamLength(frame.m_pPlane2), frame.m_pPlane2Rows,
                                frame.m_pPlane1, frame.m_pPlane1Rows, width, height, bytes);
}
