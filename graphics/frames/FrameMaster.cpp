// Frame masters: a ".Frame" file is origin x and origin y (signed 32-bit) and one master
// body, which is also what ".Sequence" masters hold for their strip. All values are
// little-endian.
//
// Lossless body:
//   1 byte   1
//   block    compressed block (level 9) of 4 x width x height bytes: the red, green,
//            blue and alpha planes in row order, each delta-coded
//   4 bytes  width (signed)
//   4 bytes  height (signed)
//
// Lossy body:
//   1 byte   0
//   4 bytes  L: the bytes from the start of this field to the end of the JPEG stream
//   L - 4    the JPEG stream of the colour (its own width and height)
//   block    compressed block (level 9) of the alpha plane, delta-coded
//
// Delta coding keeps byte 0 of a plane and stores each later byte as its difference
// from the one before, modulo 256.
#include "graphics/frames/FrameMaster.h"

#include "graphics/frames/Frame.h"

#include "graphics/images/JpegCodec.h"
#include "graphics/images/RawPixels.h"
#include "runtime/files/BlockCompressor.h"
#include "runtime/files/DataName.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/strings/Str.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kLosslessBody = 1;
constexpr uint8_t kLossyBody = 0;
constexpr int64_t kMaxMasterSide = 65535;

void DeltaEncode(uint8_t* plane, size_t count)
{
    for (size_t i = count; i-- > 1;)
        plane[i] = uint8_t(plane[i] - plane[i - 1]);
}

void DeltaDecode(uint8_t* plane, size_t count)
{
    for (size_t i = 1; i < count; ++i)
        plane[i] = uint8_t(plane[i] + plane[i - 1]);
}

bool WriteInt32(CFileBuf& file, int32_t value)
{
    uint8_t bytes[4];
    PutLittle32(bytes, uint32_t(value));
    return file.Write(bytes, 4) == 4;
}

bool ReadInt32(CFileBuf& file, int32_t& value)
{
    uint8_t bytes[4];
    if (file.Read(bytes, 4) != 4)
        return false;
    value = int32_t(GetLittle32(bytes));
    return true;
}

// Byte `channel` of every pixel of a raw 32-bit frame, in row order, delta-coded, as
// one compressed block.
bool WritePlaneBlock(const CFrame& frame, CFileBuf& file, uint8_t* buffer, size_t count, int channel)
{
    size_t i = 0;
    ForEachRawPixel(frame, [&](const uint8_t* pixel) { buffer[i++] = pixel[channel]; });
    DeltaEncode(buffer, count);
    return CBlockCompressor::Write(file, buffer, uint32_t(count), CBlockCompressor::kLevelMaster);
}

// A memory file behind a handle, for a body built before it is chosen.
struct CMemoryBody
{
    CFileBuf m_File;
    CMemoryFile* m_pMemory = new CMemoryFile;

    CMemoryBody() { m_File.Attach(m_pMemory, FILE_WRITE); }
    bool IsOpen() const { return m_pMemory != nullptr; }
    uint32_t GetSize() const { return m_pMemory ? uint32_t(m_pMemory->GetContentSize()) : 0; }
};

} // namespace

const char kLossLessHelpText[] =
    "This controls if the image is saved with lossy or loss less   compression.  Lossy compression makes a lower "
    "quality image   and a smaller file size, Loss Less is perfect quality but a   larger file size.";
const char kQualityHelpText[] =
    "This controls the quality of the lossy compression.  A higher number makes a higher quality image with a "
    "larger file size.  A lower number will make a lower quality image with a smaller file size.";

bool KeepsLosslessMaster(uint64_t losslessBytes, uint64_t lossyBytes)
{
    return losslessBytes <= (lossyBytes * 100 + 20000) / 95;
}

bool CFrame::WriteMasterPlanes(const CFrame& frame, CFileBuf& file, int32_t quality, bool lossless)
{
    if (!IsRawFrame(frame) || frame.GetBitDepth() != 32)
        return false;
    const size_t count = size_t(frame.GetWidth()) * size_t(frame.GetHeight());
    if (4 * uint64_t(count) > uint64_t(INT32_MAX))
        return false;
    auto* buffer = static_cast<uint8_t*>(std::malloc((lossless ? 4 * count : count) + 1));
    if (!buffer)
        return false;
    bool ok;
    if (lossless) {
        // Red, green, blue and alpha are bytes 2, 1, 0 and 3 of a pixel.
        const int channels[4] = {2, 1, 0, 3};
        for (int plane = 0; plane < 4; ++plane) {
            size_t i = size_t(plane) * count;
            ForEachRawPixel(frame, [&](const uint8_t* pixel) { buffer[i++] = pixel[channels[plane]]; });
            DeltaEncode(buffer + size_t(plane) * count, count);
        }
        ok = file.WriteByte(kLosslessBody) == 1 &&
             CBlockCompressor::Write(file, buffer, uint32_t(4 * count), CBlockCompressor::kLevelMaster) &&
             WriteInt32(file, frame.GetWidth()) && WriteInt32(file, frame.GetHeight());
    } else {
        ok = file.WriteByte(kLossyBody) == 1;
        const int32_t lengthAt = file.Tell();
        ok = ok && WriteInt32(file, 0);
        const bool jpeg = ok && WriteJpegFrame(frame, file, quality);
        const int32_t end = file.Tell();
        ok = jpeg && file.Seek(lengthAt) && WriteInt32(file, end - lengthAt) && file.Seek(end) &&
             WritePlaneBlock(frame, file, buffer, count, 3);
    }
    std::free(buffer);
    return ok;
}

bool CFrame::WriteMasterFile(CFileBuf& file, int32_t quality, bool forceLossless) const
{
    CMemoryBody lossless;
    if (!lossless.IsOpen() || !WriteMasterPlanes(*this, lossless.m_File, quality, true))
        return false;
    // A lossy body that could not be made is not written: the lossless one is, and the
    // write is no success.
    CMemoryBody lossy;
    const bool lossyMade = forceLossless || (lossy.IsOpen() && WriteMasterPlanes(*this, lossy.m_File, quality, false));
    const bool useLossy = !forceLossless && lossyMade && !KeepsLosslessMaster(lossless.GetSize(), lossy.GetSize());
    const CMemoryBody& chosen = useLossy ? lossy : lossless;
    const int32_t size = int32_t(chosen.GetSize());
    return file.Write(chosen.m_pMemory->GetData(), size) == size && lossyMade;
}

bool CFrame::ReadMasterBody(CFileBuf& file)
{
    FreePixels();
    DetachPalette();
    uint8_t form = 0;
    if (file.Read(&form, 1) != 1)
        return false;
    if (form == kLosslessBody) {
        uint32_t size = 0;
        auto* planes = static_cast<uint8_t*>(CBlockCompressor::Read(file, &size));
        int32_t width = 0, height = 0;
        const bool sized = planes && ReadInt32(file, width) && ReadInt32(file, height) && width > 0 && height > 0 &&
                           width <= kMaxMasterSide && height <= kMaxMasterSide &&
                           uint64_t(size) == 4 * uint64_t(width) * uint64_t(height);
        const size_t count = sized ? size_t(width) * size_t(height) : 0;
        auto* pixels = sized ? static_cast<uint8_t*>(std::malloc(4 * count)) : nullptr;
        int32_t* rows = pixels ? BuildRowTable(width, height) : nullptr;
        if (!rows) {
            std::free(pixels);
            std::free(planes);
            return false;
        }
        for (int plane = 0; plane < 4; ++plane)
            DeltaDecode(planes + size_t(plane) * count, count);
        const int channels[4] = {2, 1, 0, 3};
        for (size_t i = 0; i < count; ++i)
            for (int plane = 0; plane < 4; ++plane)
                pixels[4 * i + size_t(channels[plane])] = planes[size_t(plane) * count + i];
        std::free(planes);
        m_pPixels = pixels;
        m_Width = uint16_t(width);
        m_Height = uint16_t(height);
        UpdateGeometry(width, false);
        m_pRowOffsets = rows;
        SetPixelFormat(32);
        return true;
    }
    if (form != kLossyBody)
        return false;
    const int32_t lengthAt = file.Tell();
    int32_t length = 0;
    if (!ReadInt32(file, length) || length < 4 || int64_t(lengthAt) + length > file.GetSize())
        return false;
    CFrame colors;
    if (!ReadJpegFrame(colors, file, length - 4) || !file.Seek(lengthAt + length))
        return false;
    uint32_t count = 0;
    auto* alpha = static_cast<uint8_t*>(CBlockCompressor::Read(file, &count));
    if (!alpha)
        return false;
    DeltaDecode(alpha, count);
    Create(colors.GetWidth(), colors.GetHeight(), 32);
    if (!m_pPixels) {
        std::free(alpha);
        return false;
    }
    const size_t pixels = size_t(GetWidth()) * size_t(GetHeight());
    const size_t alphas = count < pixels ? count : pixels;
    for (size_t i = 0; i < pixels; ++i) {
        std::memcpy(m_pPixels + 4 * i, colors.m_pPixels + 3 * i, 3);
        m_pPixels[4 * i + 3] = i < alphas ? alpha[i] : 255;
    }
    std::free(alpha);
    return true;
}

bool CFrame::LoadMasterFile(const char* folder, const char* name)
{
    CStr path;
    FormatMasterPath(path, folder, name);
    CFileBuf file;
    if (!file.Open(path.GetText(), FILE_READ))
        return false;
    int32_t originX = 0, originY = 0;
    const bool placed = ReadInt32(file, originX) && ReadInt32(file, originY);
    const bool read = placed && ReadMasterBody(file);
    if (placed)
        SetOrigin(originX, originY);
    file.Close();
    return read;
}

bool CFrame::SaveMasterFile(const char* folder, const char* name, int32_t quality, bool forceLossless,
                            uint32_t openFlags) const
{
    CStr path;
    FormatMasterPath(path, folder, name);
    CFileBuf file;
    if (!IsSafeDataName(path.GetText()) ||
        !file.Open(path.GetText(), openFlags | FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS))
        return false;
    if (!WriteInt32(file, GetOriginX()) || !WriteInt32(file, GetOriginY()) ||
        !WriteMasterFile(file, quality, forceLossless)) {
        file.Discard();
        return false;
    }
    return file.Close();
}
