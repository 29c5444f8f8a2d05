// Frames read from and written to TGA files (the layout is in TgaImage.h). The
// system's own frames come from their masters and caches; LoadTga imports a TGA
// directly and turns the uncompressed files it meets into compressed ones.
#include "graphics/images/TgaImage.h"

#include "blit/NormalBlitType.h"
#include "blit/PixelAccess.h"
#include "blit/PixelPacking.h"
#include "graphics/frames/ColorTable.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "graphics/frames/StandAloneFrame.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/images/PaletteLookup.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/os/FatalError.h"
#include "runtime/strings/Str.h"

#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint8_t kTypeTrueColor = 2;
constexpr uint8_t kTypeMappedRle = 9;
constexpr uint8_t kTypeTrueColorRle = 10;
constexpr uint8_t kTopFirst = 0x20;
constexpr uint32_t kRunFlag = 0x80;
// A control byte keeps count - 1 in its low seven bits, so 0x7F stands for 128 pixels.
constexpr uint32_t kLongestPacket = 128;
// GetTgaDepth reads no more than this of a file.
constexpr int32_t kHeaderProbeBytes = 20;

// Guards against a load filter that loads a TGA while one is being loaded.
bool s_Loading = false;

bool ReadProbe(const char* fileName, CTgaHeader& header)
{
    CFileBuf file;
    if (!file.Open(fileName, FILE_READ))
        return false;
    uint8_t bytes[kHeaderProbeBytes];
    // The size passed is the header plus the ID length from byte 0, not the bytes read, so the
    // test of the data offset holds for a long ID: 40 ID bytes give offset 58 and size 58. This
    // works because ParseTgaHeader looks at no byte past the first 18, and those are known to be
    // there once the length test before it has passed.
    const int32_t read = file.Read(bytes, kHeaderProbeBytes);
    // The ID that follows the header need not be there for the header to be taken.
    return read >= int32_t(kHeaderBytes) && ParseTgaHeader(bytes, kHeaderBytes + bytes[0], header);
}

// One row of file pixels (B, G, R[, A]) into the frame row at the frame's depth.
class CRowStore
{
public:
    CRowStore(CFrame& frame, int32_t fileDepth, CColorTable* lookup)
        : m_Frame(frame), m_FileBytes(uint32_t(fileDepth / 8)), m_Lookup(lookup, 1, 256)
    {
    }

    void Store(int32_t y, const uint8_t* from)
    {
        // Row offsets of a raw frame count pixels, hence the factor of the pixel size; in an
        // encoded frame they count bytes.
        uint8_t* to = m_Frame.GetPixels() + size_t(m_Frame.GetRowOffsets()[y]) * size_t(m_Frame.GetBytesPerPixel());
        const int32_t width = m_Frame.GetWidth();
        for (int32_t x = 0; x < width; ++x, from += m_FileBytes) {
            const uint32_t blue = from[0], green = from[1], red = from[2];
            switch (m_Frame.GetBitDepth()) {
            case 8:
                to[x] = (red | green | blue) == 0 ? 0 : m_Lookup.Lookup(int(red), int(green), int(blue));
                break;
            case 16:
                P16::Store(to + 2 * size_t(x), Rgb565Index(red, green, blue));
                break;
            case 24:
                std::memcpy(to + 3 * size_t(x), from, 3);
                break;
            default: {
                // A 24-bit file has no alpha, so its black pixels become transparent and the
                // others opaque; a 32-bit file keeps its own alpha, black included. The 24-bit
                // bytes 0x10, 0x20, 0x30 are stored as 0xFF302010.
                const uint32_t alpha = m_FileBytes == 4 ? from[3] : (red | green | blue) == 0 ? 0 : 255;
                P32::Store(to + 4 * size_t(x), blue | green << 8 | red << 16 | alpha << 24);
                break;
            }
            }
        }
    }

private:
    CFrame& m_Frame;
    uint32_t m_FileBytes;
    CPaletteLookup m_Lookup;
};

// A raw copy of the frame at `depth`, drawn with the Normal type.
bool DrawRawCopy(const CFrame& frame, int32_t depth, CFrame& copy)
{
    copy.Create(frame.GetWidth(), frame.GetHeight(), depth);
    if (!copy.GetPixels())
        return false;
    const CIntRect rect{0, 0, frame.GetWidth(), frame.GetHeight()};
    copy.BlitClipped(const_cast<CFrame*>(&frame), rect, rect, &GetNormalBlitType());
    return true;
}

// The packets of one row: runs of equal pixels and raw stretches, never across the
// row's end.
void EncodeRow(const uint8_t* row, int32_t width, uint32_t bytes, std::vector<uint8_t>& out)
{
    const auto same = [row, bytes](int32_t a, int32_t b) {
        return std::memcmp(row + size_t(a) * bytes, row + size_t(b) * bytes, bytes) == 0;
    };
    const auto append = [&](int32_t first, int32_t count) {
        out.insert(out.end(), row + size_t(first) * bytes, row + size_t(first + count) * bytes);
    };
    for (int32_t i = 0; i < width;) {
        // m is how many pixels after pixel i may join its packet: at most 127, and none beyond the
        // row's end. A run therefore holds up to 128 pixels, a raw packet up to 127.
        const int32_t m = std::min<int32_t>(kLongestPacket - 1, width - 1 - i);
        int32_t k = 0;
        while (k < m && same(i, i + 1 + k))
            ++k;
        // True-colour rows take runs of two; 8-bit rows runs of three.
        if (k >= (bytes == 1 ? 2 : 1)) {
            // k counts the repeats after the first pixel, which is just what the control byte
            // holds: five equal pixels give k = 4 and 0x84, followed by one pixel.
            out.push_back(uint8_t(kRunFlag | uint32_t(k)));
            append(i, 1);
            i += k + 1;
            continue;
        }
        int32_t n = m;
        // A true-colour raw packet stops before the next pair of equal pixels, so that the pair
        // starts a run. For A B C C, j = 2 finds the pair and n becomes 2: control 1 with A and B,
        // then 0x81 with C. 8-bit rows take all m pixels without this search.
        if (bytes != 1) {
            for (int32_t j = i + 1; j + 1 < width && j - i < m; ++j) {
                if (same(j, j + 1)) {
                    n = j - i;
                    break;
                }
            }
        }
        // On the row's last pixel m is 0, and the packet must still hold that pixel or i would
        // stand still.
        n = n < 1 ? 1 : n;
        out.push_back(uint8_t(n - 1));
        append(i, n);
        i += n;
    }
}

} // namespace

bool ParseTgaHeader(const uint8_t* data, size_t size, CTgaHeader& header)
{
    // Reset first, so that a refused header leaves default values and not those of an earlier
    // parse.
    header = CTgaHeader{};
    if (!data || size < kHeaderBytes)
        return false;
    const uint8_t type = data[2];
    const int32_t depth = data[16];
    // Type 9 is colour-mapped; its rows are not the true-colour rows read here.
    if (data[1] != 0 || (type != kTypeTrueColor && type != kTypeTrueColorRle) || (depth != 24 && depth != 32))
        return false;
    // Both sizes are 16-bit in the file, so their product can exceed 32 bits and is taken in 64.
    const int32_t width = GetLittle16(data + 12), height = GetLittle16(data + 14);
    const size_t dataOffset = kHeaderBytes + data[0];
    if (width == 0 || height == 0 || int64_t(width) * height > kMaxTgaPixels || dataOffset > size)
        return false;
    header = {width, height, depth, type == kTypeTrueColorRle, (data[17] & kTopFirst) != 0, dataOffset};
    return true;
}

// Returns 0 for a file that cannot be opened or whose header is refused, which includes the 8-bit
// colour-mapped files EncodeTga makes.
int32_t GetTgaDepth(const char* fileName)
{
    CTgaHeader header;
    return ReadProbe(fileName, header) ? header.m_Depth : 0;
}

// False covers an unreadable or refused file as well as an uncompressed one; a nonzero GetTgaDepth
// tells them apart.
bool IsTgaCompressed(const char* fileName)
{
    CTgaHeader header;
    return ReadProbe(fileName, header) && header.m_Compressed;
}

ETgaRead DecodeTga(CFrame& frame, const uint8_t* data, size_t size, CColorTable* lookup, int32_t depth,
                   int32_t& corruptRow)
{
    // The old pixels go first, so after any result but kRead the frame has none. `corruptRow` is
    // set for kCorruptRow alone.
    frame.FreePixels();
    CTgaHeader header;
    if (!ParseTgaHeader(data, size, header) || (depth != 8 && depth != 16 && depth != 24 && depth != 32))
        return ETgaRead::kRefused;
    const uint32_t bytes = uint32_t(header.m_Depth / 8);
    const size_t rowBytes = size_t(header.m_Width) * bytes;
    // An uncompressed image holds all its rows; a compressed one at least a packet of
    // a header and a pixel for every 128 pixels of every row.
    const size_t left = size - header.m_DataOffset;
    // A 24-bit row of 300 pixels needs at least (300 + 127) / 128 = 3 packets of 4 bytes, 12 bytes
    // in all, against 900 uncompressed. The test comes before Create, so a header that promises
    // far more than the data can hold costs no allocation.
    const size_t packetsPerRow = (size_t(header.m_Width) + kLongestPacket - 1) / kLongestPacket;
    const size_t least = header.m_Compressed ? packetsPerRow * (1 + bytes) * size_t(header.m_Height)
                                              : rowBytes * size_t(header.m_Height);
    if (left < least)
        return ETgaRead::kRefused;
    frame.Create(header.m_Width, header.m_Height, depth);
    if (!frame.GetPixels())
        return ETgaRead::kRefused;
    if (!lookup)
        lookup = &g_DefaultPalette;
    CRowStore store(frame, header.m_Depth, lookup);
    std::vector<uint8_t> scratch(header.m_Compressed ? rowBytes : 0);
    const uint8_t* p = data + header.m_DataOffset;
    const uint8_t* const end = data + size;
    for (int32_t i = 0; i < header.m_Height; ++i) {
        // Rows are stored from the bottom up unless the header says otherwise: with height 100 the
        // first row in the file is frame row 99.
        const int32_t y = header.m_TopFirst ? i : header.m_Height - 1 - i;
        if (!header.m_Compressed) {
            // No bounds test is needed here, as the size test above has shown that all
            // uncompressed rows are present.
            store.Store(y, p);
            p += rowBytes;
            continue;
        }
        for (size_t done = 0; done < rowBytes;) {
            if (p >= end) {
                frame.FreePixels();
                return ETgaRead::kRefused;
            }
            const uint32_t control = *p++;
            const size_t count = (control & 0x7f) + 1;
            const size_t stored = (control & kRunFlag) ? bytes : count * bytes;
            // A packet may not run over the row's end, as `scratch` holds just one row. This is
            // tested before the data left, so a packet that is both too long and cut off is
            // reported as a corrupt row. The row given is the frame's, counted from the top, not
            // its place in the file.
            if (done + count * bytes > rowBytes) {
                frame.FreePixels();
                corruptRow = y;
                return ETgaRead::kCorruptRow;
            }
            if (size_t(end - p) < stored) {
                frame.FreePixels();
                return ETgaRead::kRefused;
            }
            if (control & kRunFlag) {
                for (size_t k = 0; k < count; ++k)
                    std::memcpy(scratch.data() + done + k * bytes, p, bytes);
            } else {
                std::memcpy(scratch.data() + done, p, stored);
            }
            p += stored;
            done += count * bytes;
        }
        store.Store(y, scratch.data());
    }
    return ETgaRead::kRead;
}

int32_t ReadTgaImage(CFrame& frame, const uint8_t* data, size_t size, const char* fileName, CColorTable* lookup,
                     int32_t depth)
{
    int32_t corruptRow = 0;
    switch (DecodeTga(frame, data, size, lookup, depth, corruptRow)) {
    case ETgaRead::kRead:
        // The width serves as the success value; it cannot be 0, since the header parser refuses
        // empty images.
        return frame.GetWidth();
    case ETgaRead::kCorruptRow: {
        CStr text;
        text.Format("The TGA you loaded '%s' is corrupt (line %d).", fileName ? fileName : "", int(corruptRow));
        // If the report returns, control falls into the refused case and the result is 0.
        ReportFatalError("FATAL ERROR", text.GetText());
    }
    case ETgaRead::kRefused:
        break;
    }
    return 0;
}

bool EncodeTga(const CFrame& frame, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    CFrame raw;
    const CFrame* source = &frame;
    // An encoded frame's pixel pointer leads to packets, not pixels, so EncodeRow needs a raw copy
    // at the same depth.
    if ((frame.GetFlags() & kFrameEncodingMask) != 0) {
        if (!DrawRawCopy(frame, frame.GetBitDepth(), raw))
            return false;
        source = &raw;
    }
    const int32_t depth = source->GetBitDepth();
    const int32_t width = source->GetWidth(), height = source->GetHeight();
    // 16-bit frames are refused here; SaveTga widens them to 24 bits beforehand.
    if (!source->GetPixels() || !source->GetRowOffsets() || width == 0 || height == 0 ||
        (depth != 8 && depth != 24 && depth != 32))
        return false;
    const bool mapped = depth == 8;
    uint8_t header[kHeaderBytes] = {};
    header[1] = mapped ? 1 : 0;
    header[2] = mapped ? kTypeMappedRle : kTypeTrueColorRle;
    // An 8-bit file carries a colour map of 256 entries of 24 bits, 768 bytes, so its packets
    // start at offset 786. Byte 17 of the header stays 0, which marks the rows as stored from the
    // bottom up.
    PutLittle16(header + 5, mapped ? 256 : 0);
    header[7] = mapped ? 24 : 0;
    PutLittle16(header + 12, uint32_t(width));
    PutLittle16(header + 14, uint32_t(height));
    header[16] = uint8_t(depth);
    bytes.assign(header, header + kHeaderBytes);
    if (mapped) {
        CFrame& palettes = const_cast<CFrame&>(*source);
        const CColorTable* palette = palettes.HasPalette() ? palettes.GetPalette() : nullptr;
        for (int32_t i = 0; i < 256; ++i) {
            // Without a palette the map is a grey ramp, entry i being (i, i, i).
            uint8_t red = uint8_t(i), green = uint8_t(i), blue = uint8_t(i);
            if (palette)
                palette->GetPaletteEntry(i, red, green, blue);
            bytes.insert(bytes.end(), {blue, green, red});
        }
    }
    const uint32_t pixelBytes = uint32_t(depth / 8);
    // This order must agree with the clear kTopFirst bit in the header, or the image would be read
    // back upside down.
    for (int32_t y = height - 1; y >= 0; --y)
        EncodeRow(source->GetPixels() + size_t(source->GetRowOffsets()[y]) * pixelBytes, width, pixelBytes, bytes);
    return true;
}

bool WriteTga(const CFrame& frame, const char* fileName, uint32_t openFlags)
{
    std::vector<uint8_t> bytes;
    // Encoding comes before the file is opened, so a frame that cannot be encoded leaves the file
    // untouched. The size limit is there because Write takes a 32-bit signed count.
    if (!EncodeTga(frame, bytes) || bytes.size() > size_t(INT32_MAX))
        return false;
    CFileBuf file;
    if (!file.Open(fileName, openFlags | FILE_CREATE | FILE_WRITE))
        return false;
    // A short write gives the file up instead of closing it as complete.
    if (file.Write(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size())) {
        file.Discard();
        return false;
    }
    return file.Close();
}

bool SaveTga(const CFrame& frame, const char* fileName, uint32_t openFlags)
{
    if (frame.GetBitDepth() != 16)
        return WriteTga(frame, fileName, openFlags);
    CFrame raw;
    const CFrame* source = &frame;
    // An encoded 16-bit frame is unpacked at its own depth first and then converted, so it is
    // drawn twice; a raw one is drawn once.
    if ((frame.GetFlags() & kFrameEncodingMask) != 0) {
        if (!DrawRawCopy(frame, 16, raw))
            return false;
        source = &raw;
    }
    CFrame rgb;
    return DrawRawCopy(*source, 24, rgb) && WriteTga(rgb, fileName, openFlags);
}

bool CFrame::LoadTga(const char* fileName, CLoadFilter* filters, CColorTable* palette, uint32_t openFlags)
{
    if (!filters)
        filters = &GetDefaultFrameLoadFilters();
    CFileBuf file;
    if (!file.Open(fileName, openFlags | FILE_READ))
        return false;
    // Tested before this call sets the flag, so it is true here only when an outer load is still
    // in progress, for example in its filters.
    if (s_Loading)
        ReportFatalError("Fatal Error loading a Frame", "There was load recursion in the TGA loader");
    const int32_t size = file.GetSize();
    if (size < 0 || size > kMaxTgaFileBytes)
        return false;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    const bool read = file.Read(data.data(), size) == size;
    // Closed before the rewrite below, which opens the same name for writing. From here on the
    // load works from `data`, so the rewrite cannot change what is read.
    file.Close();
    if (!read)
        return false;
    // No return may be added between here and the reset at the end without clearing the flag, or
    // the next load would be taken for recursion.
    s_Loading = true;
    DetachPalette();
    CTgaHeader header;
    // A refused header gives depth 0, which DecodeTga refuses in turn, so the frame ends up
    // without pixels and the load returns false.
    const int32_t depth = ParseTgaHeader(data.data(), data.size(), header) ? header.m_Depth : 0;
    if (depth != 0 && !header.m_Compressed) {
        if (!CFileSystem::CanWrite(fileName, openFlags)) {
            CStr text;
            text.Format("'%s' is an uncompressed TGA and is write protected."
                        "  The game automatically creates compressed TGAs when it finds uncompressed ones."
                        "  This TGA was checked into source safe without being run in the game."
                        "  You need to check it out and re-run the game.",
                        fileName);
            ReportFatalError("Fatal Error loading a frame", text.GetText());
        }
        // The compressed file replaces the original only once it is written whole.
        CFrame uncompressed;
        // The rewrite uses a separate frame at the file's own depth, before any filter has run, so
        // the filters' changes do not reach the file. SaveTga's result is not used: the load goes
        // on from memory either way.
        if (ReadTgaImage(uncompressed, data.data(), data.size(), fileName, nullptr, depth))
            SaveTga(uncompressed, fileName, 0);
    }
    const bool ok = ReadTgaImage(*this, data.data(), data.size(), fileName, palette, depth) != 0;
    // The filters get the frame at the file's depth and before the caller's palette is set, so
    // they cannot read that palette from the frame.
    if (ok)
        filters->ApplyAll(*this);
    if (palette)
        SetPalette(*palette);
    s_Loading = false;
    // The pixels are tested again because the filters have worked on the frame since it was read.
    return ok && m_pPixels;
}
