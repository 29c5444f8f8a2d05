/*
 * Turns frames into cache blocks and back, and gets a picture by name from its cache or, failing
 * that, from its master. A block is a header followed by the bytes and row table of each plane
 * whose size is not 0. Load compares the file times of master and cache and reads the cache when
 * they are equal; otherwise it converts the master, writes a new cache and gives it the master's
 * time. That equal time marks a cache as current, so the stamp must follow the write.
 * LoadFrameFromFolder makes the object first, then calls Load on it.
 */
#include "graphics/frames/FrameCache.h"

#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/images/DepthConversion.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/images/RunLengthEncoder.h"
#include "graphics/images/RunLengthFormat.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/propertyfiles/ContentCheck.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/DataName.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/os/FatalError.h"
#include "runtime/os/FileServices.h"
#include "runtime/strings/Str.h"

#include <bit>
#include <cstdlib>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "row tables are stored as the processor holds them");

namespace {

// A cache is rebuilt from its master whenever it is missing, short or stale, so it is
// not synced.
constexpr uint32_t kCacheWriteFlags = FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS | FILE_DERIVED;
// Bits outside this set make a header implausible. ReadCacheFile also replaces just these bits of
// m_Flags, so other flags of the frame survive a load.
constexpr uint32_t kKnownFlags = kFrameFormatMask | kFrameEncodingMask | kFrameBorrowedMemory;

// The planes in the order of the header's sizes and of the blocks that follow.
struct CPlaneSlots
{
    uint8_t** m_pStreams[5];
    int32_t** m_pRows[5];
};

// Gives the addresses of the frame's own pointers, so a loop can fill them by index. The order
// (plane 0, then 4, 3, 2, 1) must match the arrays in FillCacheHeader and WriteCacheFile, or
// planes would change places between writing and reading.
CPlaneSlots SlotsOf(CFrame& frame)
{
    return {{&frame.m_pPixels, &frame.m_pPlane4, &frame.m_pPlane3, &frame.m_pPlane2, &frame.m_pPlane1},
            {&frame.m_pRowOffsets, &frame.m_pPlane4Rows, &frame.m_pPlane3Rows, &frame.m_pPlane2Rows,
             &frame.m_pPlane1Rows}};
}

// Comparing the masked bits with each format refuses both no format and two formats at once.
bool IsOneFormat(uint32_t flags)
{
    const uint32_t format = flags & kFrameFormatMask;
    return format == kFrameFormat8 || format == kFrameFormat16 || format == kFrameFormat24 || format == kFrameFormat32;
}

// A raw plane 0: pitch x height x bytes per pixel, rows a pitch apart.
bool IsValidRawPlane(const CFrame& frame, uint32_t size)
{
    const int64_t height = frame.GetHeight();
    // A block stores one table entry a row, so a single row has no stored entry 1 and its pitch is
    // taken as the width.
    const int64_t pitch = height >= 2 ? frame.m_pRowOffsets[1] : frame.GetWidth();
    // Row offsets count pixels, sizes count bytes: 100 x 50 at 16 bits with pitch 100 must be 100
    // x 50 x 2 = 10000 bytes. The 64-bit product cannot wrap round to a matching size.
    if (pitch < frame.GetWidth() || int64_t(size) != pitch * height * frame.GetBytesPerPixel())
        return false;
    // Drawing code indexes the pixels through this table, so one wrong entry would lead outside
    // the block.
    for (int64_t y = 0; y < height; ++y)
        if (frame.m_pRowOffsets[y] != y * pitch)
            return false;
    return true;
}

// The header's claims, before anything is read or allocated.
bool IsPlausibleHeader(uint32_t flags, int32_t width, int32_t height, const uint32_t sizes[5])
{
    if ((flags & ~kKnownFlags) != 0 || !IsOneFormat(flags))
        return false;
    const uint32_t encoding = flags & kFrameEncodingMask;
    // All encoding bits set together name no single encoding.
    if (encoding == kFrameEncodingMask)
        return false;
    // An empty frame is accepted, but only as raw and without any plane data.
    if (width == 0 || height == 0) {
        for (int i = 0; i < 5; ++i)
            if (sizes[i] != 0)
                return false;
        return encoding == 0;
    }
    if (sizes[0] == 0)
        return false;
    if (encoding == 0)
        return sizes[1] == 0 && sizes[2] == 0 && sizes[3] == 0 && sizes[4] == 0;
    // Planes 1 to 4 may be absent, but a stream that is present must at least reach
    // kRleStreamStart, before its length is asked for.
    for (int i = 0; i < 5; ++i)
        if (sizes[i] != 0 && sizes[i] < kRleStreamStart)
            return false;
    return true;
}

} // namespace

// The depth decides both the suffix and where the dash goes, so caches of different depths do not
// share a file. With stem "frm", the name "Gems/Red" gives "Gems/Red.frm" at 8 bits,
// "-Gems/Red.frm16" at 16 and "Gems/-Red.frm32" at 32.
bool MakeDepthCachePath(CStr& path, const char* base, const char* name, int32_t depth, const char* stem)
{
    // Emptied first, so that each failing return leaves no old path behind.
    path.Empty();
    if (!name || !*name)
        return false;
    CStr suffix(".");
    suffix += stem;
    switch (depth) {
    case 8:
        path.SetPath(base ? base : "", name, suffix.GetText());
        return true;
    case 16: {
        CStr dashed("-");
        dashed += name;
        suffix += "16";
        path.SetPath(base ? base : "", dashed.GetText(), suffix.GetText());
        return true;
    }
    case 24:
    case 32:
        suffix.AppendInt(depth);
        path.SetItemFileName(base ? base : "", name, suffix.GetText());
        return true;
    default:
        return false;
    }
}

bool CFrame::MakeCachePath(CStr& path, const char* folder, const char* name, const CLoadFilter* filters,
                           bool useCacheRoot)
{
    if (!folder)
        folder = "";
    CStr base;
    if (useCacheRoot)
        base.SetPath(CFileSystem::GetCacheFolderName(), folder);
    else
        base = folder;
    // Load works out its conversion depth by the same rule. The two must stay alike, or a cache
    // would hold another depth than its name says.
    const int32_t depth = filters ? filters->GetTargetDepth() : int32_t(GetDisplayDepth());
    return MakeDepthCachePath(path, base.GetText(), name, depth, "frm");
}

void CFrame::FormatMasterPath(CStr& path, const char* folder, const char* name)
{
    path.Format("%s/%s/%s.Frame", CFileSystem::GetCacheFolderName(), folder ? folder : "", name ? name : "");
}

// Works for raw and run-length frames alike; WriteCacheFile and FitsCacheFile both take the plane
// sizes from the header made here, so the sizes checked, announced and written are the same.
void CFrame::FillCacheHeader(uint8_t header[36]) const
{
    std::memset(header, 0, kFrameCacheHeaderSize);
    header[0] = kFrameCacheVersion;
    header[1] = uint8_t(GetBitDepth());
    // The origin is stored negated, and ReadCacheFile negates it again: 5 is written as -5
    // (0xFFFB), read back as a signed 16-bit -5 and becomes 5.
    PutLittle16(header + 2, uint32_t(-int32_t(m_OriginX)));
    PutLittle16(header + 4, uint32_t(-int32_t(m_OriginY)));
    PutLittle16(header + 6, m_Width);
    PutLittle16(header + 8, m_Height);
    // Whether memory is borrowed belongs to this frame in this process, not to the stored picture.
    PutLittle32(header + 12, m_Flags & ~kFrameBorrowedMemory);
    uint32_t sizes[5] = {};
    if ((m_Flags & kFrameEncodingMask) == 0) {
        if (m_pPixels && m_pRowOffsets)
            sizes[0] = uint32_t(int64_t(GetPitch()) * m_Height * GetBytesPerPixel());
    } else {
        // An absent plane has to come out as size 0 here, since that is what makes the writer and
        // the reader skip it.
        const uint8_t* streams[5] = {m_pPixels, m_pPlane4, m_pPlane3, m_pPlane2, m_pPlane1};
        for (int i = 0; i < 5; ++i)
            sizes[i] = GetRleStreamLength(streams[i]);
    }
    for (int i = 0; i < 5; ++i)
        PutLittle32(header + 16 + 4 * i, sizes[i]);
}

bool CFrame::FitsCacheFile() const
{
    uint8_t header[kFrameCacheHeaderSize];
    FillCacheHeader(header);
    for (int i = 0; i < 5; ++i)
        if (GetLittle32(header + 16 + 4 * i) > kMaxFrameCachePlane)
            return false;
    return true;
}

bool CFrame::WriteCacheFile(CFileBuf& file) const
{
    // Such a cache would end the next load with the damaged cache's report: the frame
    // is made from its master each time instead.
    if (!FitsCacheFile())
        return false;
    uint8_t header[kFrameCacheHeaderSize];
    FillCacheHeader(header);
    bool ok = file.Write(header, int32_t(kFrameCacheHeaderSize)) == int32_t(kFrameCacheHeaderSize);
    const uint8_t* streams[5] = {m_pPixels, m_pPlane4, m_pPlane3, m_pPlane2, m_pPlane1};
    const int32_t* rows[5] = {m_pRowOffsets, m_pPlane4Rows, m_pPlane3Rows, m_pPlane2Rows, m_pPlane1Rows};
    // Just m_Height entries are stored, although a table in memory has at least two; a one-row
    // frame therefore writes 4 bytes.
    const int32_t tableBytes = int32_t(sizeof(int32_t)) * m_Height;
    for (int i = 0; i < 5 && ok; ++i) {
        // The cast cannot turn negative, because FitsCacheFile has already bounded each size.
        const int32_t size = int32_t(GetLittle32(header + 16 + 4 * i));
        if (size == 0)
            continue;
        ok = file.Write(streams[i], size) == size && file.Write(rows[i], tableBytes) == tableBytes;
    }
    return ok;
}

bool CFrame::WriteCacheFileByName(const char* fileName, uint32_t openFlags) const
{
    CFileBuf file;
    if (!file.Open(fileName, openFlags | kCacheWriteFlags))
        return false;
    if (!WriteCacheFile(file)) {
        // Drops a partly written file, so it does not take the place of the earlier cache.
        file.Discard();
        return false;
    }
    return file.Close();
}

bool CFrame::ReadCacheFile(CFileBuf& file)
{
    FreePixels();
    uint8_t header[kFrameCacheHeaderSize];
    // The version is tested before the sizes: a block of another version merely returns false and
    // never reaches the fatal report below.
    if (file.Read(header, int32_t(kFrameCacheHeaderSize)) != int32_t(kFrameCacheHeaderSize) ||
        header[0] != kFrameCacheVersion)
        return false;
    uint32_t sizes[5];
    for (int i = 0; i < 5; ++i) {
        sizes[i] = GetLittle32(header + 16 + 4 * i);
        if (sizes[i] > kMaxFrameCachePlane)
            ReportFatalError("Fatal Error loading a frame",
                             "The *.frm file is corrupt, change the FRAME_FILE_VERSION number.");
    }
    const int32_t width = GetLittle16(header + 6);
    const int32_t height = GetLittle16(header + 8);
    const uint32_t flags = GetLittle32(header + 12);
    if (!IsPlausibleHeader(flags, width, height, sizes))
        return false;
    m_Width = uint16_t(width);
    m_Height = uint16_t(height);
    // Needs the new width and height for the log2 fields. No table is built, as the tables come
    // from the file; it also resets the origin, so SetOrigin must come after it.
    UpdateGeometry(width, false);
    SetOrigin(-int32_t(int16_t(GetLittle16(header + 2))), -int32_t(int16_t(GetLittle16(header + 4))));
    // The stored borrowed bit is ignored; the way the planes are loaded below decides who owns
    // them.
    m_Flags = (m_Flags & ~kKnownFlags) | (flags & ~kFrameBorrowedMemory);
    const int32_t tableBytes = int32_t(sizeof(int32_t)) * height;
    // The whole block must fit in what is left of the file before anything is allocated. A raw 100
    // x 50 frame at 16 bits needs 10000 bytes of pixels and 200 of table, 10200 in all.
    const int64_t left = int64_t(file.GetSize()) - file.Tell();
    int64_t needed = 0;
    for (uint32_t size : sizes)
        if (size != 0)
            needed += int64_t(size) + tableBytes;
    if (needed > left) {
        FreePixels();
        return false;
    }
    CPlaneSlots slots = SlotsOf(*this);
    bool ok = true;
    if (file.GetUserFlag()) {
        // Taken in place from the loaded file, which the caller keeps alive; row
        // tables that would lie misaligned are copied with everything else instead.
        uint8_t* streams[5] = {};
        int32_t* tables[5] = {};
        bool aligned = true;
        // The pointers are collected first and stored in the frame later, because
        // kFrameBorrowedMemory covers the whole frame: planes are either all borrowed or all
        // owned.
        for (int i = 0; i < 5 && ok; ++i) {
            if (sizes[i] == 0)
                continue;
            streams[i] = static_cast<uint8_t*>(file.TakeDirect(int32_t(sizes[i])));
            tables[i] = static_cast<int32_t*>(file.TakeDirect(tableBytes));
            ok = streams[i] && tables[i];
            aligned = aligned && reinterpret_cast<uintptr_t>(tables[i]) % alignof(int32_t) == 0;
        }
        // A one-row table in the file has no entry 1, which GetPitch reads, so such a frame is
        // copied too.
        if (ok && aligned && height >= 2) {
            m_Flags |= kFrameBorrowedMemory;
            for (int i = 0; i < 5; ++i) {
                *slots.m_pStreams[i] = streams[i];
                *slots.m_pRows[i] = tables[i];
            }
        } else {
            // BuildRowTable allocates at least two entries. For one row the copy overwrites entry
            // 0 alone, and entry 1 keeps the width as the pitch.
            for (int i = 0; i < 5 && ok; ++i) {
                if (sizes[i] == 0)
                    continue;
                *slots.m_pStreams[i] = static_cast<uint8_t*>(std::malloc(sizes[i]));
                *slots.m_pRows[i] = BuildRowTable(width, height);
                ok = *slots.m_pStreams[i] && *slots.m_pRows[i];
                if (ok) {
                    std::memcpy(*slots.m_pStreams[i], streams[i], sizes[i]);
                    std::memcpy(*slots.m_pRows[i], tables[i], size_t(tableBytes));
                }
            }
        }
    } else {
        // On a failure the loop stops with some planes already allocated; they are in the frame's
        // fields by then, so the FreePixels at the end releases them.
        for (int i = 0; i < 5 && ok; ++i) {
            if (sizes[i] == 0)
                continue;
            *slots.m_pStreams[i] = static_cast<uint8_t*>(std::malloc(sizes[i]));
            *slots.m_pRows[i] = BuildRowTable(width, height);
            ok = *slots.m_pStreams[i] && *slots.m_pRows[i] &&
                 file.Read(*slots.m_pStreams[i], int32_t(sizes[i])) == int32_t(sizes[i]) &&
                 file.Read(*slots.m_pRows[i], tableBytes) == tableBytes;
        }
    }
    // An empty frame has no pixels to check and counts as read.
    if (ok && m_pPixels) {
        if ((flags & kFrameEncodingMask) == 0) {
            ok = IsValidRawPlane(*this, sizes[0]);
        } else {
            // Each stream's own length must agree with the header before IsValidRunLengthFrame
            // examines the contents.
            for (int i = 0; i < 5 && ok; ++i)
                ok = sizes[i] == 0 || GetRleStreamLength(*slots.m_pStreams[i]) == sizes[i];
            ok = ok && IsValidRunLengthFrame(*this);
        }
    }
    if (!ok)
        FreePixels();
    return ok;
}

bool CFrame::Load(const char* folder, const char* name, CLoadFilter* filters, bool useCacheRoot, uint32_t openFlags)
{
    // The cache block carries no palette, so one left from an earlier picture would otherwise stay
    // with the new pixels.
    DetachPalette();
    FreePixels();
    CStr cachePath, masterPath;
    if (!MakeCachePath(cachePath, folder, name, filters, useCacheRoot))
        return false;
    FormatMasterPath(masterPath, folder, name);
    // Both names are made from item names, which come from listings and archives:
    // neither may leave the data root, and the cache is written.
    if (!IsSafeDataName(cachePath.GetText()) || !IsSafeDataName(masterPath.GetText()))
        return false;
    // Taken before the master is read. If the master changes during the load, the new cache
    // carries the older time and the next load rebuilds it.
    const uint64_t masterTime = CFileSystem::GetFileTime(masterPath.GetText(), openFlags, kFileTimeWrite);
    // Equal, not newer: a master replaced by an older file also makes the cache stale.
    if (masterTime == CFileSystem::GetFileTime(cachePath.GetText(), openFlags, kFileTimeWrite)) {
        CFileBuf cache;
        if (cache.Open(cachePath.GetText(), FILE_READ | openFlags)) {
            const bool read = ReadCacheFile(cache);
            cache.Close();
            // A cache that cannot be read is no error; control falls through to the master, and
            // the cache is written again.
            if (read)
                return true;
        }
    }
    // A master that cannot be read leaves the cache as it is.
    if (!LoadMasterFile(folder, name)) {
        ReportUnreadableFile(masterPath.GetText(), "picture");
        return false;
    }
    // Of the given filters only the dithering and whether to encode count here; the
    // frame is converted to the depth that named its cache.
    const auto* conversion =
        filters ? dynamic_cast<const CConvertBitDepthFilter*>(filters->FindById(kFilterConvertBitDepth)) : nullptr;
    const bool dither = conversion && conversion->IsDithered();
    const bool encode = filters && (filters->HasId(kFilterRunLengthEncode) || filters->HasId(kFilterRunLengthEncodeAlphaLayer));
    const int32_t depth = filters ? filters->GetTargetDepth() : int32_t(GetDisplayDepth());
    ApplyCacheSteps(*this, depth, dither, encode);
    // A cache that cannot be written costs only time: the frame is already complete, and the load
    // still succeeds.
    if (WriteCacheFileByName(cachePath.GetText(), openFlags))
        CFileSystem::SetFileTime(cachePath.GetText(), masterTime, openFlags, kFileTimeWrite);
    return true;
}

CFrame* LoadFrameFromFolder(const char* folder, const char* name, CLoadFilter* filters, bool useCacheRoot,
                            uint32_t openFlags, CClassDescriptor* frameClass)
{
    CStr propertyFile;
    propertyFile.SetPath(folder ? folder : "", name ? name : "", ".txt");
    // The property file can choose the object's class and values. Without an object from it,
    // frameClass, or else CFrame, is constructed and given its defaults.
    CObject* object = LoadObjectFromFile(propertyFile.GetText(), openFlags, false);
    if (!object) {
        const CClassDescriptor* made = frameClass ? frameClass : CFrame::GetStaticDescriptor();
        object = made->Construct();
        if (object)
            object->ResetToDefaults();
    }
    if (!object)
        return nullptr;
    // The property file may name a class that is not a frame, so this test must come before the
    // static_cast.
    if (!object->IsKindOf(CFrame::GetStaticDescriptor())) {
        delete object;
        return nullptr;
    }
    auto* frame = static_cast<CFrame*>(object);
    // The caller owns the frame that is returned; on a failed load it is deleted here.
    if (!frame->Load(folder, name, filters, useCacheRoot, openFlags)) {
        delete frame;
        return nullptr;
    }
    return frame;
}

const char* GetFrameCacheTag() { return "FRAME"; }
