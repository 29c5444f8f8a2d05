/*
 * Puts one reading and writing interface over a stream that may be a disk file, an archive entry,
 * a zip member or a block of memory. Open chooses the stream from the flags, the other calls pass
 * through to it, and Close or Discard ends and deletes it. With FILE_COMPRESSED, written data
 * gathers in memory and is packed to its target by Close, while reading unpacks the block during
 * Open. Text and numbers written with the << operators are read back by the >> operators and the
 * counted string readers.
 */
#include "runtime/files/FileBuf.h"

#include "platform/FolderListingCache.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/BlockCompressor.h"
#include "runtime/files/DiskFile.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/Stream.h"
#include "runtime/files/ZipMemberWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kMoveChunk = 65536;
constexpr int32_t kCopyChunk = 524288;
constexpr int32_t kCompareChunk = 65536;

CStream* OpenDiskFile(const char* name, uint32_t flags)
{
    CDiskFile* file = new CDiskFile;
    if (file && !file->Open(name, flags)) {
        delete file;
        file = nullptr;
    }
    return file;
}

// True when the folder listings show that no disk file answers a name read where
// CDiskFile::Open looks for it (below the data root, then in the library's folder),
// so the disk need not be asked.
bool DiskHasNoFileToRead(const char* name, uint32_t flags)
{
    if (flags & FILE_ABSOLUTE)
        return PlatformKnowsPathMissing("", name);
    return PlatformKnowsPathMissing(CFileSystem::GetDataRoot().GetText(), name,
                                    CFileSystem::GetLibraryFolder().GetText());
}

// Finds the stream for a name: see CFileBuf::Open. Archives count once the start-up
// mounts mounted one, and never for names taken as given. archiveEntry tells whether
// the stream found is an archive's.
CStream* OpenByPolicy(const char* name, uint32_t flags, bool& archiveEntry)
{
    const bool archives = CFileSystem::AreArchivesMounted() && !(flags & FILE_ABSOLUTE);
    CArchiveMountTable& table = CArchiveMountTable::GetInstance();
    // Set ahead of the archive lookups, so their returns need no further step. The last lookup may
    // return null with this still true; CFileBuf::Open corrects that by testing the stream.
    archiveEntry = true;
    if (flags & FILE_WRITE) {
        if ((flags & FILE_CREATE) && archives)
            if (CStream* stream = table.Open(name, flags))
                return stream;
        archiveEntry = false;
        return (flags & FILE_NO_DISK) ? nullptr : OpenDiskFile(name, flags);
    }
    if (flags & FILE_READ) {
        // Reading asks the archives twice. The first pass is limited by FILE_LISTED_ONLY, then the
        // disk gets its turn, and the last pass drops the limit, so a disk file goes ahead of an
        // entry that only the last pass would find.
        if (archives)
            if (CStream* stream = table.Open(name, flags | FILE_LISTED_ONLY))
                return stream;
        if (!(flags & FILE_NO_DISK) && !DiskHasNoFileToRead(name, flags))
            if (CStream* stream = OpenDiskFile(name, flags)) {
                archiveEntry = false;
                return stream;
            }
        if (archives)
            return table.Open(name, flags);
    }
    archiveEntry = false;
    return nullptr;
}

bool IsAbsoluteName(const char* name)
{
    // Needs at least two characters, so "/" alone does not count. The colon is enough for a drive,
    // so "c:x" counts.
    return name[0] && name[1] && (name[0] == '/' || name[0] == '\\' || name[1] == ':');
}


} // namespace

CFileBuf::~CFileBuf() { Close(); }

// Unlike Close, drops the stream without packing a compressed target and leaves the name and flags
// as they are.
void CFileBuf::CloseStream()
{
    if (!m_pStream)
        return;
    m_pStream->Close();
    delete m_pStream;
    m_pStream = nullptr;
}

bool CFileBuf::Open(const char* name, uint32_t flags)
{
    if (!name || !*name)
        return false;
    // Closing may still pack and write the previous compressed file, so it must come before the
    // new name and flags are stored. An empty name returns earlier and leaves the current file
    // open.
    Close();
    m_Name = name;
    m_LineCount = 0;
    m_UserFlag = false;
    m_ArchiveEntry = false;
    // Nothing touches the target until Close, so a path that cannot be written shows up as a false
    // result there, not here.
    if ((flags & FILE_COMPRESSED) && (flags & FILE_WRITE)) {
        m_CompressedTarget = name;
        m_pStream = new CMemoryFile;
        m_OpenFlags = flags;
        return m_pStream != nullptr;
    }
    if ((flags & FILE_COMPRESSED) && (flags & FILE_READ))
        return OpenCompressedForReading(name, flags);
    if (flags & FILE_LOAD_TO_MEMORY) {
        m_pStream = CMemoryFile::LoadWholeFile(name, flags & ~FILE_LOAD_TO_MEMORY, &m_ArchiveEntry);
        m_OpenFlags = flags;
        return m_pStream != nullptr;
    }
    // Keeps the data root from being put in front of the name and makes OpenByPolicy pass over the
    // archives.
    if (IsAbsoluteName(name))
        flags |= FILE_ABSOLUTE | FILE_ABSOLUTE_NAME;
    m_pStream = OpenByPolicy(name, flags, m_ArchiveEntry);
    m_ArchiveEntry = m_ArchiveEntry && m_pStream != nullptr;
    m_OpenFlags = flags;
    return m_pStream != nullptr;
}

bool CFileBuf::OpenArchiveMember(const char* archivePath, const char* memberName)
{
    if (!archivePath || !*archivePath || !memberName)
        return false;
    Close();
    m_Name = archivePath;
    m_Name += ';';
    m_Name += memberName;
    m_LineCount = 0;
    m_UserFlag = false;
    m_ArchiveEntry = false;
    m_OpenFlags = FILE_CREATE | FILE_WRITE;
    CZipMemberWriter* writer = new CZipMemberWriter;
    if (writer && !writer->Open(archivePath, memberName)) {
        delete writer;
        writer = nullptr;
    }
    m_pStream = writer;
    return writer != nullptr;
}

bool CFileBuf::OpenCompressedForReading(const char* name, uint32_t flags)
{
    // FILE_COMPRESSED has to come off, or Open would call straight back into this method.
    if (!Open(name, flags & ~(FILE_COMPRESSED | FILE_LOAD_TO_MEMORY)))
        return false;
    uint32_t size = 0;
    void* block = CBlockCompressor::Read(*this, &size);
    if (!block) {
        // Not a compressed block: the file reads as itself.
        Seek(0);
        return true;
    }
    // The whole block is unpacked by now, so the source file can go. It must be closed before
    // m_pStream is overwritten, or it would leak.
    CloseStream();
    m_pStream = new CMemoryFile(block, int32_t(size));
    if (!m_pStream) {
        std::free(block);
        return false;
    }
    m_OpenFlags = flags;
    return true;
}

// Takes over the stream, which Close or Discard will delete. It must not be the stream already
// held, since Close deletes that one first. With the compressed target emptied, Close packs
// nothing, whatever the flags say.
bool CFileBuf::Attach(CStream* stream, uint32_t flags)
{
    Close();
    m_pStream = stream;
    m_OpenFlags = flags;
    m_UserFlag = false;
    m_ArchiveEntry = false;
    m_LineCount = 0;
    m_CompressedTarget.Empty();
    return stream != nullptr;
}

bool CFileBuf::Close()
{
    if (!m_pStream)
        return true;
    bool ok = true;
    if ((m_OpenFlags & FILE_COMPRESSED) && (m_OpenFlags & FILE_WRITE) && m_pStream->IsMemoryStream() &&
        m_CompressedTarget.IsNotEmpty()) {
        // Compressed first, so that a failure never replaces the target with an empty
        // or partial block.
        auto* content = static_cast<CMemoryFile*>(m_pStream);
        CFileBuf block;
        CMemoryFile* blockMemory = new CMemoryFile;
        // Attached with FILE_WRITE alone, so that closing this inner buffer does not start another
        // packing. The inner buffer owns blockMemory and outlives the copy to the target below.
        ok = block.Attach(blockMemory, FILE_WRITE) &&
             CBlockCompressor::Write(block, content->GetData(), uint32_t(content->GetSize()), CBlockCompressor::kLevelMemoryFile);
        if (ok) {
            CFileBuf target;
            ok = target.Open(m_CompressedTarget.GetText(), m_OpenFlags & ~(FILE_COMPRESSED | FILE_LOAD_TO_MEMORY)) &&
                 target.Write(blockMemory->GetData(), blockMemory->GetSize()) == blockMemory->GetSize();
            // Close stands on the left of && so that it runs even after a failed write. The
            // stream's own Close below is ordered the same way.
            ok = target.Close() && ok;
        }
    }
    ok = m_pStream->Close() && ok;
    // The content is gone whether or not it was stored, so a false result is the caller's one sign
    // of the loss.
    delete m_pStream;
    m_pStream = nullptr;
    m_CompressedTarget.Empty();
    return ok;
}

// Gives up a compressed file without packing it, so its target stays untouched.
void CFileBuf::Discard()
{
    if (!m_pStream)
        return;
    m_pStream->Discard();
    delete m_pStream;
    m_pStream = nullptr;
    m_CompressedTarget.Empty();
}

int32_t CFileBuf::Write(const void* data, int32_t count) { return m_pStream ? m_pStream->Write(data, count) : 0; }

int32_t CFileBuf::WriteByte(uint8_t value) { return Write(&value, 1); }

void CFileBuf::WriteText(const char* text)
{
    if (text)
        Write(text, int32_t(std::strlen(text)));
}

int32_t CFileBuf::WriteLine(const CStr& text)
{
    if (text.IsWide()) {
        const CStr narrow = text.ToNarrowText();
        Write(narrow.GetText(), int32_t(narrow.GetLength()));
    } else {
        Write(text.GetText(), int32_t(text.GetLength()));
    }
    // The cast picks the const char* overload, which adds the line end, the indentation and the
    // count.
    return WriteLine(static_cast<const char*>(nullptr));
}

int32_t CFileBuf::WriteLine(const char* text)
{
    WriteText(text);
    Write("\r\n", 2);
    // The tabs for the next line are written now, right behind the line end, so the text that
    // follows starts indented. Unindent relies on this.
    if (m_IndentationEnabled)
        for (int32_t i = 0; i < m_IndentDepth; ++i)
            WriteByte('\t');
    return ++m_LineCount;
}

void CFileBuf::Indent()
{
    if (!m_IndentationEnabled)
        return;
    ++m_IndentDepth;
    WriteByte('\t');
}

void CFileBuf::Unindent()
{
    if (!m_IndentationEnabled || m_IndentDepth <= 0)
        return;
    --m_IndentDepth;
    // Steps back over one tab so that the next write covers it: after "{", a line end and two
    // tabs, a "}" replaces the second tab. This holds only while the last byte written is such a
    // tab, directly after WriteLine or Indent.
    SeekRelative(-1);
}

CFileBuf& CFileBuf::operator<<(int32_t value)
{
    uint8_t bytes[4];
    PutLittle32(bytes, uint32_t(value));
    Write(bytes, 4);
    return *this;
}

CFileBuf& CFileBuf::operator<<(char value)
{
    Write(&value, 1);
    return *this;
}

// Writes a four-byte little-endian length and then the characters without a terminator, so "abc"
// takes 7 bytes. Null text is written as length 0 and reads back as empty text.
CFileBuf& CFileBuf::operator<<(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    *this << int32_t(length);
    if (length)
        Write(text, int32_t(length));
    return *this;
}

int32_t CFileBuf::Read(void* buffer, int32_t count) { return m_pStream ? m_pStream->Read(buffer, count) : 0; }

bool CFileBuf::ReadLine(CStr& line)
{
    if (!m_pStream || !m_pStream->ReadLine(line))
        return false;
    ++m_LineCount;
    return true;
}

bool CFileBuf::ReadLine(char* buffer, int32_t size)
{
    CStr line;
    if (!ReadLine(line))
        return false;
    if (line.IsWide())
        line = line.ToNarrowText();
    // The terminator must fit too: a line of 9 characters needs a size of 10. A line that does not
    // fit has still been consumed and counted.
    if (!buffer || size < 1 || line.GetLength() + 1 > unsigned(size))
        return false;
    std::memcpy(buffer, line.GetText(), line.GetLength() + 1);
    return true;
}

bool CFileBuf::ReadNonBlankLine(CStr& line)
{
    // Blank lines pass through ReadLine as well, so the line count stays in step with the position
    // in the file.
    while (ReadLine(line)) {
        for (unsigned i = 0; i < line.GetLength(); ++i) {
            const uint16_t ch = line[i];
            if (ch != '\t' && ch != ' ' && ch != '\r' && ch != '\n')
                return true;
        }
    }
    return false;
}

CFileBuf& CFileBuf::operator>>(int32_t& value)
{
    uint8_t bytes[4];
    // A short read leaves the value as it was, so a caller that must notice the end has to set it
    // beforehand.
    if (Read(bytes, 4) == 4)
        value = int32_t(GetLittle32(bytes));
    return *this;
}

CFileBuf& CFileBuf::operator>>(char& value)
{
    char byte;
    if (Read(&byte, 1) == 1)
        value = byte;
    return *this;
}

// Reports through errno as well as the result: 0 on success, ERANGE on each failure. A usable
// buffer holds empty text after a failure.
bool CFileBuf::ReadCountedText(char* buffer, size_t size)
{
    errno = 0;
    if (buffer && size > 0)
        buffer[0] = 0;
    uint8_t bytes[4];
    if (Read(bytes, 4) != 4) {
        errno = ERANGE;
        return false;
    }
    const uint32_t length = GetLittle32(bytes);
    const int64_t left = int64_t(GetSize()) - Tell();
    // Compared in 64 bits, so a length above INT32_MAX is refused instead of turning negative in
    // the cast below. The text needs room for its terminator, so 15 characters take a size of 16.
    // After a refusal the position stays just behind the length.
    if (!buffer || int64_t(length) > left || size_t(length) >= size) {
        errno = ERANGE;
        return false;
    }
    if (Read(buffer, int32_t(length)) != int32_t(length)) {
        buffer[0] = 0;
        errno = ERANGE;
        return false;
    }
    buffer[length] = 0;
    return true;
}

bool CFileBuf::ReadString(char** text)
{
    if (!text)
        return false;
    // The old text is freed first, so *text must come in as null or as a block from malloc(). It
    // is null after a failure; after success the caller frees it.
    std::free(*text);
    *text = nullptr;
    if (!m_pStream)
        return false;
    uint8_t bytes[4];
    if (Read(bytes, 4) != 4)
        return false;
    const uint32_t length = GetLittle32(bytes);
    // Checked before allocating, so a damaged length cannot ask for more memory than the file has
    // bytes left.
    if (int64_t(length) > int64_t(GetSize()) - Tell())
        return false;
    char* block = static_cast<char*>(std::malloc(size_t(length) + 1));
    if (!block)
        return false;
    if (Read(block, int32_t(length)) != int32_t(length)) {
        std::free(block);
        return false;
    }
    block[length] = 0;
    *text = block;
    return true;
}

bool CFileBuf::Seek(int32_t position) { return m_pStream && m_pStream->Seek(position); }

bool CFileBuf::SeekRelative(int32_t delta) { return m_pStream && m_pStream->SeekRelative(delta); }

int32_t CFileBuf::Tell() { return m_pStream ? m_pStream->Tell() : -1; }

int32_t CFileBuf::GetSize() { return m_pStream ? m_pStream->GetSize() : 0; }

void CFileBuf::SetSize(int32_t size)
{
    if (m_pStream)
        m_pStream->SetSize(size);
}

bool CFileBuf::Flush() { return m_pStream && m_pStream->Flush(); }

bool CFileBuf::Sync() { return m_pStream && m_pStream->Sync(); }

void* CFileBuf::TakeDirect(int32_t count) { return m_pStream ? m_pStream->TakeDirect(count) : nullptr; }

void* CFileBuf::DetachBuffer() { return m_pStream ? m_pStream->DetachBuffer() : nullptr; }

bool CFileBuf::MoveBytes(int32_t target, int32_t source, int32_t count)
{
    if (target == source || count == 0)
        return true;
    // Moves go towards the start only. Each piece is read in full before it is written lower down,
    // so overlapping ranges keep their unread bytes; an upward move in this order would overwrite
    // them. 100000 bytes go as 65536 and then 34464.
    if (!m_pStream || target > source || count < 0 || target < 0)
        return false;
    const int32_t chunk = count < kMoveChunk ? count : kMoveChunk;
    auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(chunk)));
    if (!buffer)
        return false;
    bool ok = true;
    for (int32_t done = 0; ok && done < count;) {
        const int32_t n = count - done < chunk ? count - done : chunk;
        ok = Seek(source + done) && Read(buffer, n) == n && Seek(target + done) && Write(buffer, n) == n;
        done += n;
    }
    std::free(buffer);
    return ok;
}

// Copies from the start of both files, whatever their positions were, and leaves both moved. A
// target that was longer keeps its tail, since its size is not cut.
bool CFileBuf::CopyTo(CFileBuf& target, FileProgressFunction progress)
{
    if (!m_pStream || !target.m_pStream)
        return false;
    const int32_t size = GetSize();
    if (!Seek(0) || !target.Seek(0))
        return false;
    if (progress)
        progress(0.0f);
    // An empty file still gets a buffer of 1 byte, because malloc(0) may return null and that
    // would look like a failure.
    const int32_t chunk = size < kCopyChunk ? (size > 0 ? size : 1) : kCopyChunk;
    auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(chunk)));
    if (!buffer)
        return false;
    bool ok = true;
    for (int32_t done = 0; ok && done < size;) {
        if (progress)
            progress(float(done) / float(size));
        const int32_t n = size - done < chunk ? size - done : chunk;
        ok = Read(buffer, n) == n && target.Write(buffer, n) == n;
        done += n;
    }
    std::free(buffer);
    // Flushed before the final 1.0 is reported, so progress does not claim completion for a copy
    // whose flush fails.
    ok = ok && target.m_pStream->Flush();
    if (ok && progress)
        progress(1.0f);
    return ok;
}

bool CFileBuf::CopyToFile(const char* name, uint32_t flags, FileProgressFunction progress)
{
    CFileBuf target;
    if (!target.Open(name, flags | FILE_CREATE | FILE_WRITE))
        return false;
    if (!CopyTo(target, progress)) {
        // Close would pack and store the partial content of a compressed target; Discard drops it.
        target.Discard();
        return false;
    }
    return target.Close();
}

bool CFileBuf::SameContents(CFileBuf& other)
{
    if (!m_pStream || !other.m_pStream)
        return false;
    const int32_t size = GetSize();
    if (size != other.GetSize())
        return false;
    if (!Seek(0) || !other.Seek(0))
        return false;
    if (size == 0)
        return true;
    // IsMemoryStream guards the casts, and the comparison needs no buffers.
    if (m_pStream->IsMemoryStream() && other.m_pStream->IsMemoryStream())
        return static_cast<CMemoryFile*>(m_pStream)->SameContents(*static_cast<CMemoryFile*>(other.m_pStream));
    const int32_t chunk = size < kCompareChunk ? size : kCompareChunk;
    // One allocation holds both halves, with b starting chunk bytes in, so a single free releases
    // them.
    auto* a = static_cast<uint8_t*>(std::malloc(size_t(chunk) * 2));
    if (!a)
        return false;
    uint8_t* b = a + chunk;
    bool same = true;
    for (int32_t done = 0; same && done < size;) {
        const int32_t n = size - done < chunk ? size - done : chunk;
        // A failed or short read counts as a difference, so true means that every byte was read
        // and matched.
        same = Read(a, n) == n && other.Read(b, n) == n && std::memcmp(a, b, size_t(n)) == 0;
        done += n;
    }
    std::free(a);
    return same;
}
