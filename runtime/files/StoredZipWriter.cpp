/*
 * Writes the records of a zip archive whose members are stored uncompressed. The caller writes
 * every local record first, noting each one's offset and the CRC-32 it returns, then passes both
 * to the central entries, and ends with the end record. Each header is built in a memory file and
 * then written in one piece. A false result can leave part of a record in the output, since
 * nothing here moves it back.
 */
#include "runtime/files/StoredZipWriter.h"

#include "runtime/files/BlockCompressor.h"
#include "runtime/files/FileBuf.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/ZipFormat.h"
#include "runtime/os/FileServices.h"

namespace {

constexpr uint16_t kVersionNeeded = 10;
constexpr uint16_t kVersionMadeBy = 42;

CZipEntry StoredEntry(uint32_t size, uint64_t fileTime, uint32_t crc)
{
    CZipEntry entry;
    entry.m_VersionNeeded = kVersionNeeded;
    entry.m_Crc = crc;
    entry.m_CompressedSize = size;
    entry.m_Size = size;
    FileTimeToDosTime(fileTime, &entry.m_Date, &entry.m_Time);
    return entry;
}

bool WriteRecord(CFileBuf& output, const CMemoryFile& record)
{
    const int32_t size = record.GetContentSize();
    return size > 0 && output.Write(record.GetData(), size) == size;
}

// A zip header holds the name's length in 16 bits, so 65535 is the longest name that fits.
bool FitsZipName(const CStr& name) { return name.GetLength() > 0 && name.GetLength() <= 0xFFFF; }

} // namespace

// With prefix "Data/", the name "data/ui/a.txt" becomes "ui/a.txt". A name equal to the prefix
// becomes empty, which FitsZipName then refuses.
CStr GetZipMemberName(const CStr& prefix, const CStr& name)
{
    if (prefix.IsNotEmpty() && name.GetLength() >= prefix.GetLength() && name.CompareNoCase(prefix, prefix.GetLength()) == 0)
        return name.Mid(prefix.GetLength());
    return name;
}

bool WriteZipLocalRecord(CFileBuf& output, const char* memberName, const void* data, uint32_t size, uint64_t fileTime,
                         uint32_t& crc)
{
    const CStr name(memberName);
    if (!FitsZipName(name) || size > kMaxStoredZipMemberBytes)
        return false;
    // Set before anything is written, because the header that precedes the bytes already carries
    // it.
    crc = Crc32(data, size);
    CZipEntry entry = StoredEntry(size, fileTime, crc);
    // The local header's version field is the entry's "made by" field.
    entry.m_VersionMadeBy = kVersionNeeded;
    CMemoryFile header;
    return AppendZipLocalHeader(header, entry, name.GetText()) && WriteRecord(output, header) &&
           (size == 0 || output.Write(data, int32_t(size)) == int32_t(size));
}

bool WriteZipLocalEntry(CFileBuf& output, const CStr& prefix, const CStr& name, uint32_t size, uint64_t fileTime,
                        uint32_t readFlags, uint32_t& crc)
{
    if (size > kMaxStoredZipMemberBytes)
        return false;
    CFileBuf file;
    // The size was taken at listing time; a file that has since changed its length is refused
    // before any output.
    if (!file.Open(name.GetText(), readFlags | FILE_READ) || file.GetSize() != int32_t(size))
        return false;
    // An empty member still gets one byte, so the pointer passed on is a real one.
    uint8_t* data = new uint8_t[size > 0 ? size : 1];
    if (!data)
        return false;
    const bool ok = (size == 0 || file.Read(data, int32_t(size)) == int32_t(size)) &&
                    WriteZipLocalRecord(output, GetZipMemberName(prefix, name).GetText(), data, size, fileTime, crc);
    delete[] data;
    return ok;
}

bool WriteZipCentralEntry(CFileBuf& output, const CStr& prefix, const CStr& name, uint32_t size, uint64_t fileTime,
                          uint32_t localHeaderOffset, uint32_t crc)
{
    const CStr member = GetZipMemberName(prefix, name);
    if (!FitsZipName(member))
        return false;
    CZipEntry entry = StoredEntry(size, fileTime, crc);
    entry.m_VersionMadeBy = kVersionMadeBy;
    entry.m_LocalOffset = localHeaderOffset;
    CMemoryFile header;
    return AppendZipCentralHeader(header, entry, member.GetText()) && WriteRecord(output, header);
}

bool WriteZipEndRecord(CFileBuf& output, uint32_t entryCount, uint32_t directoryOffset, bool variant)
{
    // The central entries must end exactly at the current position, as the directory's size is the
    // distance back to its offset: position 1300 and offset 1000 give 300 bytes.
    const int32_t position = output.Tell();
    if (position < 0 || uint32_t(position) < directoryOffset || entryCount > kZipMaxEntries)
        return false;
    CMemoryFile record;
    return AppendZipEndRecord(record, variant ? kZipVariantEndSignature : kZipEndSignature, entryCount,
                              uint32_t(position) - directoryOffset, directoryOffset) &&
           WriteRecord(output, record);
}
