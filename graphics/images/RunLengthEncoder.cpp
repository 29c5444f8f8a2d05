/*
 * Turns raw frames into run-length streams, each with its length in front and a table of row
 * offsets. A 32-bit frame is first split by alpha into bands, each a full-size frame with the
 * other pixels zeroed; EncodePlane then writes every row of a band as skips, fills and literals.
 * CRowKeys decides beforehand which pixels are transparent and which count as equal, so the packet
 * loop is the same for all depths. The finished planes are held in CEncodedPlane objects and reach
 * the frame only when all of them exist, so a plane that fails to encode does not cost the frame
 * its pixels.
 */
#include "graphics/images/RunLengthEncoder.h"

#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/Frame.h"
#include "graphics/images/DepthConversion.h"
#include "graphics/images/PaletteLookup.h"
#include "graphics/images/RawPixels.h"
#include "graphics/images/RunLengthFormat.h"
#include "runtime/files/LittleEndian.h"

#include <cstdlib>
#include <cstring>

namespace {

// Shared by all encodings and read at the start of each row. A run must be longer than this to
// become a fill, so with 8 the shortest fill covers 9 pixels.
uint32_t g_FillThreshold = 8;

// What makes two pixels of a span one run.
enum class ERunRule : uint8_t
{
    Bytes,            // raw 8-bit and 16-bit frames: equal values
    PaletteIndex,     // equal nearest entries of the default palette (colours when it is empty)
    Rgb565,           // equal RGB565 values
    Rgb565AndAlpha,   // equal RGB565 values and equal alpha >> 3
    None,             // no runs: skips and literals only
};

// A stream under construction, grown on the C heap.
class CStreamBuffer
{
public:
    CStreamBuffer() = default;
    ~CStreamBuffer() { std::free(m_pData); }
    CStreamBuffer(const CStreamBuffer&) = delete;
    CStreamBuffer& operator=(const CStreamBuffer&) = delete;

    bool Reserve(size_t size)
    {
        if (size <= m_Capacity)
            return true;
        // Doubling keeps the number of reallocations small: a first request for 5000 bytes goes
        // from 1024 to 8192.
        size_t capacity = m_Capacity ? m_Capacity : 1024;
        while (capacity < size)
            capacity *= 2;
        // Kept in a separate pointer, since a failed realloc leaves the old block alive and the
        // destructor must still free it.
        auto* data = static_cast<uint8_t*>(std::realloc(m_pData, capacity));
        if (!data)
            return false;
        m_pData = data;
        m_Capacity = capacity;
        return true;
    }
    bool Put(uint8_t byte)
    {
        if (!Reserve(m_Size + 1))
            return false;
        m_pData[m_Size++] = byte;
        return true;
    }
    bool Put(const uint8_t* bytes, size_t count)
    {
        if (!Reserve(m_Size + count))
            return false;
        std::memcpy(m_pData + m_Size, bytes, count);
        m_Size += count;
        return true;
    }
    size_t GetSize() const { return m_Size; }
    // A block of exactly the stream's length, with the length in front; null
    // without memory.
    uint8_t* Finish()
    {
        // The length field in front has 32 bits.
        if (m_Size > UINT32_MAX)
            return nullptr;
        auto* block = static_cast<uint8_t*>(std::malloc(m_Size));
        if (block) {
            std::memcpy(block, m_pData, m_Size);
            // Overwrites the placeholder that EncodePlane put at the start; a stream shorter than
            // the field must not get here.
            PutLittle32(block, uint32_t(m_Size));
        }
        return block;
    }

private:
    uint8_t* m_pData = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

// One encoded plane: its stream and row table, owned until handed to a frame.
struct CEncodedPlane
{
    uint8_t* m_pStream = nullptr;
    int32_t* m_pRows = nullptr;

    CEncodedPlane() = default;
    ~CEncodedPlane()
    {
        // Frees whatever was not handed over, so an early return in an encoder also releases
        // half-made planes.
        std::free(m_pStream);
        CFrame::FreeRowTable(m_pRows);
    }
    CEncodedPlane(const CEncodedPlane&) = delete;
    CEncodedPlane& operator=(const CEncodedPlane&) = delete;

    bool IsMade() const { return m_pStream && m_pRows; }
    // Overwrites the two pointers without freeing what they held, so the receiver's old blocks
    // must be gone already. A plane that was never encoded hands over nulls.
    void HandTo(uint8_t*& stream, int32_t*& rows)
    {
        stream = m_pStream;
        rows = m_pRows;
        m_pStream = nullptr;
        m_pRows = nullptr;
    }
    bool CopyFrom(const CEncodedPlane& other, int32_t height)
    {
        const uint32_t length = GetRleStreamLength(other.m_pStream);
        m_pStream = static_cast<uint8_t*>(std::malloc(length));
        m_pRows = CFrame::BuildRowTable(0, height);
        if (!m_pStream || !m_pRows)
            return false;
        std::memcpy(m_pStream, other.m_pStream, length);
        // At least two entries are copied, even for a frame one row high.
        std::memcpy(m_pRows, other.m_pRows, sizeof(int32_t) * size_t(height > 2 ? height : 2));
        return true;
    }
};

// The per-pixel facts of one row that the packet loop reads: which pixels are
// transparent, and a key per pixel that equals another's exactly when the two may
// share a run.
class CRowKeys
{
public:
    CRowKeys(ERunRule rule, int32_t width) : m_Rule(rule), m_Lookup(&g_DefaultPalette, 1, 255)
    {
        // At least one element is asked for, because malloc may answer null for size 0 and IsReady
        // would take that for a failure.
        m_pKeys = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(width > 0 ? width : 1)));
        m_pTransparent = static_cast<uint8_t*>(std::malloc(size_t(width > 0 ? width : 1)));
        m_PaletteCompared = m_Lookup.HasData();
    }
    ~CRowKeys()
    {
        std::free(m_pKeys);
        std::free(m_pTransparent);
    }
    CRowKeys(const CRowKeys&) = delete;
    CRowKeys& operator=(const CRowKeys&) = delete;

    bool IsReady() const { return m_pKeys && m_pTransparent; }

    void Fill(const uint8_t* row, int32_t width, int32_t pixelBytes)
    {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + size_t(x) * size_t(pixelBytes);
            uint32_t value = 0;
            std::memcpy(&value, p, size_t(pixelBytes));
            // With four bytes only alpha decides, so opaque black stays visible; at the smaller
            // sizes a pixel whose bytes are all 0 counts as transparent.
            m_pTransparent[x] = pixelBytes == 4 ? p[3] == 0 : value == 0;
            m_pKeys[x] = KeyOf(p, value, x);
        }
    }
    bool IsTransparent(int32_t x) const { return m_pTransparent[x] != 0; }
    bool HasRuns() const { return m_Rule != ERunRule::None; }
    // The run of pixels equal to pixel x, counted from x, at most limit long.
    uint32_t RunLength(int32_t x, uint32_t limit) const
    {
        if (limit == 0)
            return 0;
        if (!HasRuns())
            return 1;
        // The caller must keep x + limit within the row. It also ends the limit at the span, so a
        // run never reaches into transparent pixels, whose keys may happen to match.
        uint32_t n = 1;
        while (n < limit && m_pKeys[x + int32_t(n)] == m_pKeys[x])
            ++n;
        return n;
    }

private:
    uint32_t KeyOf(const uint8_t* p, uint32_t value, int32_t x)
    {
        switch (m_Rule) {
        case ERunRule::Bytes:
            return value;
        case ERunRule::PaletteIndex:
            // With an empty palette every colour would get index 0 and whole spans would merge
            // into one run, so the colours themselves are compared then, without alpha.
            return m_PaletteCompared ? m_Lookup.Lookup(p[2], p[1], p[0]) : (value & 0xFFFFFF);
        case ERunRule::Rgb565:
            return Rgb565Index(p[2], p[1], p[0]);
        case ERunRule::Rgb565AndAlpha:
            // Alpha sits above the 16 colour bits and loses its low three: 200 and 207 both give
            // 25 and may share a run, while 208 gives 26.
            return Rgb565Index(p[2], p[1], p[0]) | uint32_t(p[3] >> 3) << 16;
        case ERunRule::None:
            return uint32_t(x);
        }
        return value;
    }

    ERunRule m_Rule;
    CPaletteLookup m_Lookup;
    bool m_PaletteCompared = false;
    uint32_t* m_pKeys = nullptr;
    uint8_t* m_pTransparent = nullptr;
};

// Appends the packets of one row.
bool EncodeRleRow(CStreamBuffer& out, const uint8_t* row, const CRowKeys& keys, int32_t width, int32_t pixelBytes)
{
    // With a threshold of 8, three different pixels followed by ten equal ones give a literal of 3
    // and a fill of 10. At 4 bytes per pixel that is 1 + 12 and 1 + 4, or 18 bytes instead of 52.
    const uint32_t threshold = g_FillThreshold;
    int32_t x = 0;
    while (x < width) {
        uint32_t skip = 0;
        // A longer gap takes several skips: the span below is then empty and the outer loop comes
        // straight back here. Transparent pixels at the row's end are written too, so the packets
        // cover the full width.
        while (skip < kRleMaxSkip && x + int32_t(skip) < width && keys.IsTransparent(x + int32_t(skip)))
            ++skip;
        if (skip != 0) {
            if (!out.Put(uint8_t(kRleSkip | skip)))
                return false;
            x += int32_t(skip);
        }
        int32_t spanEnd = x;
        while (spanEnd < width && !keys.IsTransparent(spanEnd))
            ++spanEnd;
        while (x < spanEnd) {
            const uint32_t left = uint32_t(spanEnd - x);
            const uint32_t run = keys.RunLength(x, left < kRleMaxPacket ? left : kRleMaxPacket);
            const uint8_t* pixel = row + size_t(x) * size_t(pixelBytes);
            // A fill is the bare count and one pixel. The bytes of the run's first pixel stand for
            // all of it, so pixels that merely share a key take on its exact colour.
            if (keys.HasRuns() && run > threshold) {
                if (!out.Put(uint8_t(run)) || !out.Put(pixel, size_t(pixelBytes)))
                    return false;
                x += int32_t(run);
                continue;
            }
            int32_t source = x;
            uint32_t length = 0;
            // The literal grows until a run of threshold length starts at source, the span ends or
            // the packet is full. Without runs each length is 1, so at the usual threshold only
            // the last two apply.
            for (uint32_t step = 0; step < kRleMaxPacket; ++step) {
                if (length >= threshold)
                    break;
                ++source;
                const uint32_t rest = uint32_t(spanEnd - source);
                length = keys.RunLength(source, rest < threshold ? rest : threshold);
                if (source == spanEnd)
                    break;
            }
            // A threshold of 0 would stop before the first pixel; a literal holds one
            // at least.
            if (source == x)
                source = x + 1;
            const uint32_t count = uint32_t(source - x);
            if (!out.Put(uint8_t(kRleLiteral | count)) || !out.Put(pixel, size_t(count) * size_t(pixelBytes)))
                return false;
            x = source;
        }
    }
    return true;
}

// Encodes the pixels of a raw frame into one plane.
bool EncodePlane(const CFrame& source, ERunRule rule, CEncodedPlane& plane)
{
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    const int32_t pixelBytes = source.GetBytesPerPixel();
    CRowKeys keys(rule, width);
    plane.m_pRows = CFrame::BuildRowTable(0, height);
    CStreamBuffer out;
    if (!keys.IsReady() || !plane.m_pRows || !out.Reserve(kRleStreamStart))
        return false;
    const uint8_t length[kRleStreamStart] = {};
    // Reserves room for the length, which is known only at the end. The result needs no check, as
    // Reserve has already made the space.
    out.Put(length, sizeof length);
    for (int32_t y = 0; y < height; ++y) {
        // Row offsets are signed 32-bit values, counted from the start of the stream with the
        // length field included.
        if (out.GetSize() > size_t(INT32_MAX))
            return false;
        plane.m_pRows[y] = int32_t(out.GetSize());
        const uint8_t* row = RawRow(source, y);
        keys.Fill(row, width, pixelBytes);
        if (!EncodeRleRow(out, row, keys, width, pixelBytes))
            return false;
    }
    plane.m_pStream = out.Finish();
    return plane.m_pStream != nullptr;
}

// The frame's raw pixels give way to plane 0 (and any further planes set on it).
void CommitPlaneZero(CFrame& frame, CEncodedPlane& plane, uint32_t encoding)
{
    // Call it only when nothing can fail any more: the raw pixels are lost here. Setting the
    // encoding bits makes IsRawFrame answer false from now on.
    std::free(frame.m_pPixels);
    CFrame::FreeRowTable(frame.m_pRowOffsets);
    plane.HandTo(frame.m_pPixels, frame.m_pRowOffsets);
    frame.m_Flags |= encoding;
}

const CConvertBitDepthFilter* ConversionAfter(const CLoadFilter& filter)
{
    // The search runs after the given filter, and the encoder's id 8 sorts before 11, so the
    // list's conversion filter is found.
    return dynamic_cast<const CConvertBitDepthFilter*>(filter.FindById(kFilterConvertBitDepth));
}

bool IsDitheredAfter(const CLoadFilter& filter)
{
    const CConvertBitDepthFilter* conversion = ConversionAfter(filter);
    return conversion && conversion->IsDithered();
}

} // namespace

uint32_t SetRleFillThreshold(uint32_t n)
{
    // Affects only rows encoded afterwards. From kRleMaxPacket upwards no fills are written, since
    // a run is never counted beyond that.
    g_FillThreshold = n;
    return n;
}

uint32_t GetRleFillThreshold() { return g_FillThreshold; }

void ExtractAlphaBand(CFrame& destination, const CFrame& source, int32_t low, int32_t high)
{
    if (!IsRawFrame(source) || source.GetBitDepth() != 32 || &destination == &source) {
        destination.FreePixels();
        return;
    }
    destination.Create(source.GetWidth(), source.GetHeight(), 32);
    if (!destination.m_pPixels)
        return;
    const int32_t top = high < 255 ? high : 255;
    for (int32_t y = 0; y < source.GetHeight(); ++y) {
        const uint8_t* from = RawRow(source, y);
        uint8_t* to = RawRow(destination, y);
        for (int32_t x = 0; x < source.GetWidth(); ++x, from += 4, to += 4) {
            const int32_t alpha = from[3];
            // The lower bound is outside the band and the upper one inside, so bands that share a
            // bound never hold the same pixel twice.
            if (alpha > low && alpha <= top)
                std::memcpy(to, from, 4);
            else
                std::memset(to, 0, 4);
        }
    }
}

bool EncodeFivePlanes(const CLoadFilter& filter, CFrame& frame)
{
    if (!IsRawFrame(frame) || frame.GetBitDepth() != 32)
        return false;
    // Bands (low, high]: plane 0, then planes 1 to 4.
    static constexpr int32_t kBands[5][2] = {{229, 280}, {178, 229}, {127, 178}, {76, 127}, {25, 76}};
    CFrame bands[5];
    // Alpha 230 goes to plane 0, 200 to plane 1 and 178 to plane 2; pixels of alpha 25 or less
    // fall into no band and are dropped.
    for (int32_t i = 0; i < 5; ++i) {
        ExtractAlphaBand(bands[i], frame, kBands[i][0], kBands[i][1]);
        if (!bands[i].m_pPixels)
            return false;
    }
    // Must come before EncodePlane, because the runs are formed from the dithered pixels. Only
    // plane 0 is dithered.
    if (IsDitheredAfter(filter))
        DitherToPalette(bands[0]);
    CEncodedPlane planes[5];
    if (!EncodePlane(bands[0], ERunRule::PaletteIndex, planes[0]))
        return false;
    for (int32_t i = 1; i < 5; ++i)
        if (bands[i].IsNotBlank() && !EncodePlane(bands[i], ERunRule::PaletteIndex, planes[i]))
            return false;
    // First change to the frame: a failure further up leaves its raw pixels in place. Blank bands
    // were skipped, so their planes are set to null.
    CommitPlaneZero(frame, planes[0], kFrameRleFivePlanes);
    planes[1].HandTo(frame.m_pPlane1, frame.m_pPlane1Rows);
    planes[2].HandTo(frame.m_pPlane2, frame.m_pPlane2Rows);
    planes[3].HandTo(frame.m_pPlane3, frame.m_pPlane3Rows);
    planes[4].HandTo(frame.m_pPlane4, frame.m_pPlane4Rows);
    return true;
}

bool EncodeAlphaLayer(const CLoadFilter& filter, CFrame& frame)
{
    const int32_t target = filter.GetTargetDepth();
    if (!IsRawFrame(frame) || frame.GetBitDepth() != 32 || (target != 8 && target != 16))
        return false;
    CFrame opaque, layer;
    // Alpha 251 and above counts as opaque, 6 to 250 goes to the layer, and 5 or less is dropped.
    ExtractAlphaBand(opaque, frame, 250, 255);
    ExtractAlphaBand(layer, frame, 5, 250);
    if (!opaque.m_pPixels || !layer.m_pPixels)
        return false;
    if (IsDitheredAfter(filter)) {
        if (target == 8)
            DitherToPalette(opaque);
        else
            DitherTo565Levels(opaque);
    }
    CEncodedPlane planes[3];
    if (!EncodePlane(opaque, target == 8 ? ERunRule::PaletteIndex : ERunRule::Rgb565, planes[0]))
        return false;
    // Plane 2 is a second copy of plane 1 in memory of its own, as the frame takes each block over
    // separately. For 8 bits the layer is stored without fills; for 16 bits a run must match in
    // colour and coarse alpha. A blank layer leaves both planes null.
    if (layer.IsNotBlank() &&
        (!EncodePlane(layer, target == 8 ? ERunRule::None : ERunRule::Rgb565AndAlpha, planes[1]) ||
         !planes[2].CopyFrom(planes[1], frame.GetHeight())))
        return false;
    CommitPlaneZero(frame, planes[0], kFrameRleAlphaLayer);
    planes[1].HandTo(frame.m_pPlane1, frame.m_pPlane1Rows);
    planes[2].HandTo(frame.m_pPlane2, frame.m_pPlane2Rows);
    return true;
}

bool CRunLengthEncodeFilter::Apply(CFrame& frame, const CIntRect&)
{
    // A frame without pixels, such as a blank one after trimming, has nothing to encode and does
    // not count as a failure.
    if (!frame.m_pPixels)
        return true;
    if ((frame.m_Flags & kFrameEncodingMask) != 0 || !IsRawFrame(frame))
        return false;
    const int32_t originX = frame.GetOriginX();
    const int32_t originY = frame.GetOriginY();
    bool ok = false;
    switch (frame.GetBitDepth()) {
    case 8:
    case 16: {
        CEncodedPlane plane;
        // These depths have no alpha to split by, so the whole frame becomes plane 0 whatever the
        // mode; the encoding bits follow from the depth.
        ok = EncodePlane(frame, ERunRule::Bytes, plane);
        if (ok)
            CommitPlaneZero(frame, plane, frame.GetBitDepth() == 8 ? kFrameRleFivePlanes : kFrameRleAlphaLayer);
        break;
    }
    case 24: {
        // Widening sets alpha to 255, so every pixel lands in plane 0 and black ones are not taken
        // for transparent.
        if (!WidenToRgba(frame))
            break;
        const int32_t target = GetTargetDepth();
        if (target == 8)
            ok = m_Mode == kModeFivePlanes ? EncodeFivePlanes(*this, frame) : EncodeAlphaLayer(*this, frame);
        else if (target == 16)
            ok = EncodeAlphaLayer(*this, frame);
        break;
    }
    case 32:
        ok = m_Mode == kModeFivePlanes ? EncodeFivePlanes(*this, frame) : EncodeAlphaLayer(*this, frame);
        break;
    default:
        break;
    }
    // Put back on success and failure alike, whatever the steps above did to it.
    frame.SetOrigin(originX, originY);
    return ok;
}
