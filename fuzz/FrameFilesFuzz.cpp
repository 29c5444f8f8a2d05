// Frame and sequence files from a damaged disk, archive or update: the first byte
// chooses a frame cache block, a frame master body, a JPEG stream, a sequence cache
// record, a sequence master body or a TGA file, the rest is the file. Every input either reads or
// is refused; what reads is sound (run-length planes valid, masters raw 32 bits,
// sequences within their frame limit) and writes back to something that reads again
// the same. A cache plane over 4 MiB is a documented fatal report: frame cache headers
// that claim one are not fed to the reader, and inside sequence caches, where frame
// blocks lie deeper, the report's message box ends the input by an exception that
// unwinds to this target, freeing what the input made.
#include "graphics/frames/Frame.h"
#include "graphics/frames/FrameCache.h"
#include "graphics/images/JpegCodec.h"
#include "graphics/images/TgaImage.h"
#include "graphics/images/RunLengthFormat.h"
#include "graphics/sequences/Sequence.h"
#include "graphics/sequences/SequenceFiles.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "platform/MessageBox.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/files/MemoryFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct CFatalReport
{
};

// The frame cache's fatal report ends the input; other boxes (the JPEG decoder's
// warnings) are only shown.
void EndOnFatalReport(const char* title, const char*, void*)
{
    if (std::strcmp(title, "Fatal Error loading a frame") == 0)
        throw CFatalReport();
}

// A memory file holding a copy of the bytes.
CMemoryFile* MemoryCopy(const uint8_t* data, size_t size)
{
    auto* block = static_cast<uint8_t*>(std::malloc(size + 1));
    if (size)
        std::memcpy(block, data, size);
    return new CMemoryFile(block, int32_t(size));
}

void AttachBytes(CFileBuf& file, const uint8_t* data, size_t size) { file.Attach(MemoryCopy(data, size), FILE_READ); }

std::string Written(const CFrame& frame, bool master)
{
    CFileBuf file;
    auto* memory = new CMemoryFile;
    file.Attach(memory, FILE_WRITE);
    const bool ok = master ? frame.WriteMasterFile(file, 50, true) : frame.WriteCacheFile(file);
    if (!ok)
        std::abort();
    return std::string(reinterpret_cast<const char*>(memory->GetData()), size_t(memory->GetContentSize()));
}

bool ReadBack(CFrame& frame, const std::string& bytes, bool master)
{
    CFileBuf file;
    AttachBytes(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return master ? frame.ReadMasterBody(file) : frame.ReadCacheFile(file);
}

void FuzzCache(const uint8_t* data, size_t size, bool inPlace)
{
    if (size >= kFrameCacheHeaderSize)
        for (int i = 0; i < 5; ++i)
            if (GetLittle32(data + 16 + 4 * i) > kMaxFrameCachePlane)
                return;
    CFileBuf file;
    AttachBytes(file, data, size);
    file.SetUserFlag(inPlace);
    CFrame frame;
    if (!frame.ReadCacheFile(file))
        return;
    if ((frame.GetFlags() & kFrameEncodingMask) != 0 && !IsValidRunLengthFrame(frame))
        std::abort();
    const std::string once = Written(frame, false);
    CFrame again;
    if (!ReadBack(again, once, false) || Written(again, false) != once)
        std::abort();
}

constexpr size_t kMaxRoundTripPixels = size_t(1) << 20;

void FuzzMaster(const uint8_t* data, size_t size)
{
    CFileBuf file;
    AttachBytes(file, data, size);
    CFrame frame;
    if (!frame.ReadMasterBody(file))
        return;
    if (frame.GetFlags() != kFrameFormat32 || frame.GetWidth() == 0 || frame.GetHeight() == 0)
        std::abort();
    // A small JPEG may declare up to the decoder's 16 M pixels; writing such a frame
    // twice only repeats the same rows for seconds, so the round trip takes smaller ones.
    if (size_t(frame.GetWidth()) * frame.GetHeight() > kMaxRoundTripPixels)
        return;
    // Lossless both ways: the same pixels.
    CFrame again;
    if (!ReadBack(again, Written(frame, true), true) || again.GetWidth() != frame.GetWidth() ||
        again.GetHeight() != frame.GetHeight() ||
        std::memcmp(again.GetPixels(), frame.GetPixels(), size_t(frame.GetWidth()) * frame.GetHeight() * 4) != 0)
        std::abort();
}

// Every frame of a sequence that read is sound.
void CheckFrames(const CSequence& sequence)
{
    if (sequence.GetFrameCount() > kMaxSequenceFrames)
        std::abort();
    for (uint32_t i = 0; i < sequence.GetFrameCount(); ++i) {
        const CFrame* frame = sequence.GetFrame(int32_t(i));
        if (frame && (frame->GetFlags() & kFrameEncodingMask) != 0 && !IsValidRunLengthFrame(*frame))
            std::abort();
    }
}

std::string Record(const CSequence& sequence)
{
    CPropertyFile file;
    auto* memory = new CMemoryFile;
    file.Attach(memory, FILE_WRITE, true);
    sequence.WriteBinary(file);
    return std::string(reinterpret_cast<const char*>(memory->GetData()), size_t(memory->GetContentSize()));
}

// The sequence's cache record reads back into a sequence that writes the same record.
void CheckRecordRoundTrip(const CSequence& sequence)
{
    const std::string once = Record(sequence);
    CPropertyFile file;
    file.Attach(MemoryCopy(reinterpret_cast<const uint8_t*>(once.data()), once.size()), FILE_READ, true);
    CSequence again;
    if (!again.ReadBinary(file) || Record(again) != once)
        std::abort();
}

void FuzzSequenceCache(const uint8_t* data, size_t size, bool inPlace)
{
    // The sequence goes before the file whose memory its frames may borrow.
    CPropertyFile file;
    file.Attach(MemoryCopy(data, size), FILE_READ, true);
    file.SetUserFlag(inPlace);
    CSequence sequence;
    try {
        if (!sequence.ReadBinary(file))
            return;
    } catch (const CFatalReport&) {
        return;
    }
    CheckFrames(sequence);
    CheckRecordRoundTrip(sequence);
}

void FuzzSequenceMaster(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    // The next byte chooses the depth the frames are converted to.
    const int32_t depth = 8 * (1 + data[0] % 4);
    CFileBuf file;
    AttachBytes(file, data + 1, size - 1);
    CSequence sequence;
    const bool read = sequence.ReadMasterBodyAtDepth(file, depth);
    CheckFrames(sequence);
    if (read)
        CheckRecordRoundTrip(sequence);
}

void FuzzJpeg(const uint8_t* data, size_t size)
{
    CFileBuf file;
    AttachBytes(file, data, size);
    int32_t width = 0, height = 0;
    uint8_t* pixels = DecodeJpegFromMemory(file, &width, &height);
    if (pixels && (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxJpegPixels))
        std::abort();
    std::free(pixels);
}

// A TGA file, in a block of its own size: it reads or is refused (a packet past its
// row is the loader's fatal report, answered here as a refusal), and what reads
// writes back to a file that reads as the same pixels.
void FuzzTga(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    file.shrink_to_fit();
    int32_t corruptRow = 0;
    CFrame narrow;
    DecodeTga(narrow, file.data(), file.size(), nullptr, 16, corruptRow);
    CFrame frame;
    if (DecodeTga(frame, file.data(), file.size(), nullptr, 32, corruptRow) != ETgaRead::kRead)
        return;
    if (frame.GetBitDepth() != 32 || frame.GetWidth() == 0 || frame.GetHeight() == 0)
        std::abort();
    std::vector<uint8_t> written;
    CFrame again;
    if (!EncodeTga(frame, written) ||
        DecodeTga(again, written.data(), written.size(), nullptr, 32, corruptRow) != ETgaRead::kRead ||
        again.GetWidth() != frame.GetWidth() || again.GetHeight() != frame.GetHeight() ||
        std::memcmp(again.GetPixels(), frame.GetPixels(), size_t(frame.GetWidth()) * frame.GetHeight() * 4) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Quiet = [] {
        SetMessageBoxSink(&EndOnFatalReport, nullptr);
        return true;
    }();
    (void)s_Quiet;
    if (size == 0)
        return 0;
    switch (data[0] % 8) {
    case 0:
        FuzzCache(data + 1, size - 1, false);
        break;
    case 1:
        FuzzCache(data + 1, size - 1, true);
        break;
    case 2:
        FuzzMaster(data + 1, size - 1);
        break;
    case 3:
        FuzzJpeg(data + 1, size - 1);
        break;
    case 4:
        FuzzSequenceCache(data + 1, size - 1, false);
        break;
    case 5:
        FuzzSequenceCache(data + 1, size - 1, true);
        break;
    case 6:
        FuzzSequenceMaster(data + 1, size - 1);
        break;
    default:
        FuzzTga(data + 1, size - 1);
        break;
    }
    return 0;
}
