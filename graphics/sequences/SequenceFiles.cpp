// The master and cache files of sequences (the layouts are in SequenceFiles.h).
#include "graphics/sequences/SequenceFiles.h"

#include "blit/NormalBlitType.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/FrameCache.h"
#include "graphics/frames/IntRect.h"
#include "graphics/images/LoadFilter.h"
#include "graphics/images/RawPixels.h"
#include "graphics/sequences/FrameInfo.h"
#include "graphics/sequences/Sequence.h"
#include "objects/propertyfiles/ContentCheck.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/BlockCompressor.h"
#include "runtime/files/DataName.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/os/FileServices.h"
#include "runtime/strings/Str.h"

#include <cstdlib>

namespace {

constexpr uint32_t kWriteFlags = FILE_CREATE | FILE_WRITE | FILE_CREATE_FOLDERS;
// The whole file is loaded into memory, which LoadCacheAtDepth depends on: its frames may borrow
// their blocks from that buffer.
constexpr uint32_t kWholeFileFlags = FILE_LOAD_TO_MEMORY | FILE_READ;
// The strip is one frame, whose sides are 16-bit.
constexpr int64_t kMaxStripSide = 65535;

// Masters and caches share this base folder; a null folder counts as an empty one.
CStr CacheFolder(const char* folder)
{
    CStr base;
    base.SetPath(CFileSystem::GetCacheFolderName(), folder ? folder : "");
    return base;
}

// A place without area is skipped when the strip is drawn and when it is cut, but its item still
// yields a frame with an origin. Left 10 with Right 10 is empty, and so is an inverted place such
// as Left 10 with Right 4.
bool IsEmptyPlace(const CFrameInfo& info)
{
    return int64_t(info.m_Right) <= info.m_Left || int64_t(info.m_Bottom) <= info.m_Top;
}

// Every place lies inside the strip; an empty one copies nothing and may lie anywhere.
bool PlacesFitTheStrip(const CSequenceFrameInfoList& header, int32_t width, int32_t height)
{
    for (const CObjectPtr<CFrameInfo>& item : header.m_ChildList) {
        const CFrameInfo* info = item.Get();
        if (!info || IsEmptyPlace(*info))
            continue;
        // Right and Bottom are exclusive and may equal the strip's size: in a strip 15 wide,
        // columns 10 to 14 have Right 15 and pass, while Right 16 fails.
        if (info->m_Left < 0 || info->m_Top < 0 || info->m_Right > width || info->m_Bottom > height)
            return false;
    }
    return true;
}

// The header text as one compressed block.
bool WriteHeaderBlock(const CSequenceFrameInfoList& header, CFileBuf& file)
{
    CPropertyFile text;
    auto* memory = new CMemoryFile;
    if (!memory || !text.Attach(memory, FILE_WRITE, true))
        return false;
    // The text is built completely in memory first, because the compressor takes one buffer and
    // its final size.
    header.WritePropertyBlock(text, true);
    return CBlockCompressor::Write(file, memory->GetData(), uint32_t(memory->GetContentSize()),
                                   CBlockCompressor::kLevelMaster);
}

// The header from its compressed block. Read as text from outside: a damaged master
// fails to read instead of ending the process.
bool ReadHeaderBlock(CSequenceFrameInfoList& header, CFileBuf& file)
{
    uint32_t size = 0;
    void* block = CBlockCompressor::Read(file, &size);
    if (!block)
        return false;
    CPropertyFile text;
    auto* memory = new CMemoryFile(block, int32_t(size));
    if (!memory) {
        // With no memory file to hold the block, it is still this function's to free.
        std::free(block);
        return false;
    }
    text.Attach(memory, FILE_READ, true);
    // Must be set before the read below, which is where damaged text would be met. The header
    // counts as read only when the call succeeds and the file has recorded no failed read.
    text.SetSource(EPropertySource::Untrusted);
    return header.ReadFromPropertyFile(text) && !text.HasReadFailed();
}

// The master's and the cache's names. Both are made from item names, which come from
// listings and archives: neither may leave the data root, and the cache is written.
bool MakeSafePaths(CStr& masterPath, CStr& cachePath, const char* folder, const char* name, int32_t depth)
{
    // Both paths are built and checked even for a caller that opens just one. A depth for which no
    // cache path can be made therefore refuses the master as well.
    GetSequenceMasterPath(masterPath, folder, name);
    return GetSequenceCachePathAtDepth(cachePath, folder, name, depth) && IsSafeDataName(masterPath.GetText()) &&
           IsSafeDataName(cachePath.GetText());
}

} // namespace

void GetSequenceMasterPath(CStr& path, const char* folder, const char* name)
{
    // Name "Fire" gives "<base folder>/Fire.Sequence". The name carries no depth: one master
    // serves the caches of all depths.
    path.Format("%s/%s.Sequence", CacheFolder(folder).GetText(), name ? name : "");
}

bool GetSequenceCachePathAtDepth(CStr& path, const char* folder, const char* name, int32_t depth)
{
    return MakeDepthCachePath(path, CacheFolder(folder).GetText(), name, depth, "seq");
}

bool GetSequenceCachePath(CStr& path, const char* folder, const char* name, const CLoadFilter* filters)
{
    // The depth is chosen as in Load, so this is the path of the cache that Load would use with
    // the same filters.
    return GetSequenceCachePathAtDepth(path, folder, name,
                                       filters ? filters->GetTargetDepth() : int32_t(GetDisplayDepth()));
}

const char* GetSequenceCacheTag() { return "SEQUENCE"; }

// ---------------------------------------------------------------------------
// Loading by file time

bool CSequence::Load(const char* folder, const char* name, const CLoadFilter* filters)
{
    // One depth names the cache, chooses it and converts the master's frames to it.
    const int32_t depth = filters ? filters->GetTargetDepth() : int32_t(GetDisplayDepth());
    CStr masterPath, cachePath;
    if (!MakeSafePaths(masterPath, cachePath, folder, name, depth)) {
        // A refused name must not leave the frames of an earlier load in place.
        FreeFrames();
        return false;
    }
    // Taken before the master is read. Should the master change during the load, the cache gets
    // the older time and the next load rebuilds it.
    const uint64_t masterTime = CFileSystem::GetFileTime(masterPath.GetText(), 0, kFileTimeWrite);
    // The times must be equal, not merely in order, so a master replaced by an older copy also
    // makes the cache stale. A cache with the right time that does not read falls through to the
    // master.
    if (masterTime == CFileSystem::GetFileTime(cachePath.GetText(), 0, kFileTimeWrite) &&
        LoadCacheAtDepth(folder, name, depth))
        return true;
    bool cacheWritten = false;
    const bool read = LoadMasterAtDepth(folder, name, depth, &cacheWritten);
    // This also covers a master that read only in part, whose entries stay in the array.
    if (!read)
        ReportUnreadableFile(masterPath.GetText(), "animation");
    // Stamped only after WriteCache has closed the file, since later writing would change the time
    // again. Without the stamp the next load would not accept the cache.
    if (cacheWritten)
        CFileSystem::SetFileTime(cachePath.GetText(), masterTime, 0, kFileTimeWrite);
    return read;
}

bool CSequence::LoadCache(const char* folder, const char* name)
{
    return LoadCacheAtDepth(folder, name, int32_t(GetDisplayDepth()));
}

bool CSequence::LoadMaster(const char* folder, const char* name)
{
    return LoadMasterAtDepth(folder, name, int32_t(GetDisplayDepth()));
}

bool CSequence::LoadCacheAtDepth(const char* folder, const char* name, int32_t depth)
{
    FreeFrames();
    CStr masterPath, path;
    if (!MakeSafePaths(masterPath, path, folder, name, depth))
        return false;
    CPropertyFile file;
    if (!file.Open(path.GetText(), kWholeFileFlags, true))
        return false;
    // Frame blocks are taken where they lie in the loaded file.
    file.SetUserFlag(true);
    bool read;
    {
        CCurrentFileNameScope current(path.GetText());
        read = ReadBinary(file);
    }
    if (!read) {
        // Frames read before the failure may point into the file's buffer, so they are destroyed
        // while the file still holds it.
        FreeFrames();
        return false;
    }
    for (const CFrame* frame : m_ppFrames)
        if (frame && (frame->GetFlags() & kFrameBorrowedMemory)) {
            // The buffer is taken over before the file object goes away, or borrowed frames would
            // point at freed memory. One block serves all of them, so the first borrowed frame
            // settles it; when none borrows, the buffer goes with the file.
            m_pCacheBlock = file.DetachBuffer();
            break;
        }
    return true;
}

bool CSequence::LoadMasterAtDepth(const char* folder, const char* name, int32_t depth, bool* cacheWritten)
{
    // Cleared first, so each early return below reports that no cache was written.
    if (cacheWritten)
        *cacheWritten = false;
    FreeFrames();
    CStr masterPath, cachePath;
    if (!MakeSafePaths(masterPath, cachePath, folder, name, depth))
        return false;
    CFileBuf file;
    if (!file.Open(masterPath.GetText(), kWholeFileFlags))
        return false;
    bool read;
    {
        CCurrentFileNameScope current(masterPath.GetText());
        read = ReadMasterBodyAtDepth(file, depth);
    }
    // A master that did not read whole is not cached: the next load tries it again.
    if (!read)
        return false;
    // A cache that cannot be written does not fail the load, as the frames are complete; Load
    // learns of it through cacheWritten and leaves the file time alone.
    const bool written = WriteCache(cachePath.GetText());
    if (cacheWritten)
        *cacheWritten = written;
    return true;
}

// ---------------------------------------------------------------------------
// Masters

bool CSequence::SaveMaster(const char* folder, const char* name, int32_t quality, bool forceLossless, bool wasRle)
{
    CStr path;
    GetSequenceMasterPath(path, folder, name);
    CFileBuf file;
    if (!IsSafeDataName(path.GetText()) || !file.Open(path.GetText(), kWriteFlags))
        return false;
    if (!WriteMasterBody(file, quality, forceLossless, wasRle)) {
        // Drops what was written so far, so a failed save leaves an existing master as it was.
        file.Discard();
        return false;
    }
    // Data may still be written out on closing, so success is known only from this result.
    return file.Close();
}

// Works in two passes: the first lays the frames side by side and fills the header, the second
// draws them into one strip after the header is written. Frames of 10 x 20 and 5 x 30 get columns
// 0 to 9 and 10 to 14 of a strip 15 x 30.
bool CSequence::WriteMasterBody(CFileBuf& file, int32_t quality, bool forceLossless, bool wasRle) const
{
    CSequenceFrameInfoList header;
    header.m_Flags = m_LoadFlags;
    header.m_BlitType = uint32_t(m_BlitTypeIndex);
    header.m_FramesPerSecond = m_FramesPerSecond;
    header.m_WasRle = wasRle ? 1 : 0;
    // Kept in 64 bits so that the running sum cannot overflow before it is compared with the
    // largest strip side.
    int64_t x = 0;
    int64_t width = 0;
    int64_t height = 0;
    for (const CFrame* frame : m_ppFrames) {
        CObjectPtr<CFrameInfo> item;
        if (frame) {
            item.Reset(new CFrameInfo);
            if (!item)
                return false;
            CIntRect bounds;
            frame->GetBounds(bounds);
            const int32_t w = bounds.GetWidth();
            const int32_t h = bounds.GetHeight();
            item->m_Left = int32_t(x);
            item->m_Top = 0;
            item->m_Right = int32_t(x + w);
            item->m_Bottom = h;
            item->m_UpperLeftXOffset = frame->GetOriginX();
            item->m_UpperLeftYOffset = frame->GetOriginY();
            x += w;
            if (x > width)
                width = x;
            if (h > height)
                height = h;
            // A wider strip could not be stored as one frame.
            if (width > kMaxStripSide)
                return false;
        }
        // A null frame adds a null item, which keeps item i and frame i together for the second
        // pass and for the reader.
        if (!header.m_ChildList.Add(std::move(item)))
            return false;
    }
    if (!WriteHeaderBlock(header, file))
        return false;
    // With no pixels to store, the master ends after its header; the reader looks for no strip
    // when all places are empty.
    if (width == 0 || height == 0)
        return true;
    CFrame strip;
    strip.Create(int32_t(width), int32_t(height), 32);
    // Create returns nothing that is checked here; missing pixels are the sign that it failed.
    if (!strip.GetPixels())
        return false;
    for (uint32_t i = 0; i < m_ppFrames.GetCount(); ++i) {
        CFrame* frame = m_ppFrames[i];
        const CFrameInfo* info = header.m_ChildList[i].Get();
        // The frame is tested first: the first pass made an item for each non-null frame, so info
        // is not null when it is dereferenced.
        if (!frame || IsEmptyPlace(*info))
            continue;
        // The frame's top-left pixel goes to (Left, 0) of the strip.
        CIntRect from;
        frame->GetBounds(from);
        CIntRect to{info->m_Left, 0, info->m_Right, info->m_Bottom};
        strip.Draw(frame, from, to, &GetNormalBlitType());
    }
    return strip.WriteMasterFile(file, quality, forceLossless);
}

bool CSequence::ReadMasterBody(CFileBuf& file) { return ReadMasterBodyAtDepth(file, int32_t(GetDisplayDepth())); }

// Reads in the order of the file: the header, then the strip, from which each frame is cut and
// converted to the given depth. The flags, blit type and frame rate are replaced as soon as the
// header reads, even if the strip then fails.
bool CSequence::ReadMasterBodyAtDepth(CFileBuf& file, int32_t depth)
{
    FreeFrames();
    CSequenceFrameInfoList header;
    if (!ReadHeaderBlock(header, file))
        return false;
    m_LoadFlags = header.m_Flags;
    m_BlitTypeIndex = int32_t(header.m_BlitType);
    m_FramesPerSecond = header.m_FramesPerSecond;
    const uint32_t count = header.m_ChildList.GetCount();
    // One place with area is enough to need the strip. Without any, the file may hold none, and
    // trying to read it would fail a valid master.
    bool needsStrip = false;
    for (const CObjectPtr<CFrameInfo>& item : header.m_ChildList)
        needsStrip = needsStrip || (item && !IsEmptyPlace(*item));
    // Room for all entries is reserved up front, so a failure shows before any frame is made and
    // AppendEntry need not grow the array.
    m_ppFrames.SetCapacity(count);
    if (m_ppFrames.GetCapacity() < count)
        return false;
    CFrame strip;
    if (needsStrip && !strip.ReadMasterBody(file)) {
        // The entries keep their indexes, without pixels.
        for (uint32_t i = 0; i < count; ++i)
            AppendEntry(nullptr);
        return false;
    }
    // When no strip was read its size is 0 x 0, and the check still passes because all the places
    // are empty. A failure here leaves no frames, as nothing has been appended yet.
    if (!PlacesFitTheStrip(header, strip.GetWidth(), strip.GetHeight()))
        return false;
    const bool dither = (m_LoadFlags & kLoadDoDither) != 0;
    const bool encode = header.m_WasRle != 0;
    for (const CObjectPtr<CFrameInfo>& item : header.m_ChildList) {
        CFrame* frame = nullptr;
        if (item) {
            frame = new CFrame;
            if (!frame) {
                FreeFrames();
                return false;
            }
            if (!IsEmptyPlace(*item)) {
                // Places are strip pixels; CopyRect takes hot-spot coordinates.
                CIntRect place{item->m_Left, item->m_Top, item->m_Right, item->m_Bottom};
                const int32_t width = place.GetWidth(), height = place.GetHeight();
                place.Offset(strip.GetOriginX(), strip.GetOriginY());
                frame->CopyRect(&strip, place);
                // The frame's size tells whether the copy succeeded. This frame is not in the
                // array yet, so FreeFrames would miss it and it is deleted separately.
                if (frame->GetWidth() != width || frame->GetHeight() != height) {
                    delete frame;
                    FreeFrames();
                    return false;
                }
                ApplyCacheSteps(*frame, depth, dither, encode);
            }
            // Set after the copy and the conversion so that the header's origin is the one that
            // remains; a frame with an empty place gets it too.
            frame->SetOrigin(item->m_UpperLeftXOffset, item->m_UpperLeftYOffset);
        }
        AppendEntry(frame);
    }
    // AppendEntry leaves the bounds alone, so they are computed once here, after each frame has
    // its final origin.
    RecomputeBounds();
    return true;
}

// ---------------------------------------------------------------------------
// Caches

bool CSequence::WriteCache(const char* path) const
{
    // A frame the cache cannot hold would end the next load with the damaged cache's
    // report: the animation is made from its master each time instead.
    for (uint32_t i = 0; i < m_FrameCount; ++i)
        if (const CFrame* frame = GetFrame(int32_t(i)); frame && !frame->FitsCacheFile())
            return false;
    CPropertyFile file;
    // Rebuilt from the master when missing or short, so not synced.
    if (!file.Open(path, kWriteFlags | FILE_DERIVED, true))
        return false;
    WriteBinary(file);
    return file.Close();
}

// The count is not written here, because it is a declared property, and ReadCustomBinary expects
// m_FrameCount to be set already. Two entries with the second missing give four bounds values, a
// 1, the first frame's block and a 0.
void CSequence::WriteCustomBinary(CPropertyFile& file) const
{
    file.WriteInt32(m_Bounds.left);
    file.WriteInt32(m_Bounds.top);
    file.WriteInt32(m_Bounds.right);
    file.WriteInt32(m_Bounds.bottom);
    for (uint32_t i = 0; i < m_FrameCount; ++i) {
        const CFrame* frame = GetFrame(int32_t(i));
        // A frame with a side of 0 is stored as a missing one and comes back as a null entry.
        const bool present = frame && frame->GetWidth() != 0 && frame->GetHeight() != 0;
        file.WriteUInt8(present ? 1 : 0);
        if (present)
            frame->WriteCacheFile(file);
    }
}

bool CSequence::ReadCustomBinary(CPropertyFile& file)
{
    // Saved first, because FreeFrames sets m_FrameCount to 0.
    const uint32_t count = m_FrameCount;
    FreeFrames();
    CIntRect bounds;
    if (!file.ReadInt32(bounds.left) || !file.ReadInt32(bounds.top) || !file.ReadInt32(bounds.right) ||
        !file.ReadInt32(bounds.bottom))
        return false;
    // Every entry takes at least its presence byte.
    if (count > kMaxSequenceFrames || count > file.GetBytesLeft())
        return false;
    // Reserved only after the count has passed both limits, so a damaged count cannot ask for a
    // huge array.
    m_ppFrames.SetCapacity(count);
    if (m_ppFrames.GetCapacity() < count)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        m_ppFrames.Add(nullptr);
    // Set once the array has its full length of null entries, so the two agree while the frames
    // are read.
    m_FrameCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t present = 0;
        // Any value but 0 or 1 means the record is damaged or the position is wrong, and the
        // blocks that follow could not be found.
        if (!file.ReadUInt8(present) || present > 1) {
            FreeFrames();
            return false;
        }
        if (!present)
            continue;
        // In the array before it reads, so the sequence owns it whatever happens.
        CFrame* frame = new CFrame;
        // From here FreeFrames deletes the frame, so the failure path below needs no delete of its
        // own.
        m_ppFrames[i] = frame;
        if (!frame || !frame->ReadCacheFile(file)) {
            FreeFrames();
            return false;
        }
    }
    // Taken from the record instead of being recomputed, and stored only on success: a failed read
    // leaves the previous bounds.
    m_Bounds = bounds;
    return true;
}
