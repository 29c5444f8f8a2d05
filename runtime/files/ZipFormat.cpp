#include "runtime/files/ZipFormat.h"

#include "runtime/files/FileBuf.h"
#include "runtime/files/MemoryFile.h"

#include <cstring>

void DecodeZipCentralHeader(const uint8_t* b, CZipEntry& e)
{
    // The layout's offsets count from the signature, 4 bytes before b.
    e.m_VersionMadeBy = GetLittle16(b + 0);
    e.m_VersionNeeded = GetLittle16(b + 2);
    e.m_Flags = GetLittle16(b + 4);
    e.m_Method = GetLittle16(b + 6);
    e.m_Time = GetLittle16(b + 8);
    e.m_Date = GetLittle16(b + 10);
    e.m_Crc = GetLittle32(b + 12);
    e.m_CompressedSize = GetLittle32(b + 16);
    e.m_Size = GetLittle32(b + 20);
    e.m_NameLength = GetLittle16(b + 24);
    e.m_ExtraLength = GetLittle16(b + 26);
    e.m_CommentLength = GetLittle16(b + 28);
    e.m_FirstDisk = GetLittle16(b + 30);
    e.m_InternalAttributes = GetLittle16(b + 32);
    e.m_ExternalAttributes = GetLittle32(b + 34);
    e.m_LocalOffset = GetLittle32(b + 38);
}

bool AppendZipLocalHeader(CMemoryFile& out, const CZipEntry& e, const char* storedName)
{
    const uint32_t nameLength = uint32_t(std::strlen(storedName));
    uint8_t h[kZipLocalHeaderSize];
    PutLittle32(h, kZipLocalSignature);
    PutLittle16(h + 4, e.m_VersionMadeBy);
    PutLittle16(h + 6, e.m_Flags);
    PutLittle16(h + 8, e.m_Method);
    PutLittle16(h + 10, e.m_Time);
    PutLittle16(h + 12, e.m_Date);
    PutLittle32(h + 14, e.m_Crc);
    PutLittle32(h + 18, e.m_CompressedSize);
    PutLittle32(h + 22, e.m_Size);
    PutLittle16(h + 26, nameLength);
    PutLittle16(h + 28, 0);
    return out.Write(h, kZipLocalHeaderSize) == kZipLocalHeaderSize &&
           (nameLength == 0 || out.Write(storedName, int32_t(nameLength)) == int32_t(nameLength));
}

bool AppendZipCentralHeader(CMemoryFile& out, const CZipEntry& e, const char* storedName)
{
    const uint32_t nameLength = uint32_t(std::strlen(storedName));
    uint8_t h[kZipCentralHeaderSize];
    PutLittle32(h, kZipCentralSignature);
    PutLittle16(h + 4, e.m_VersionMadeBy);
    PutLittle16(h + 6, e.m_VersionNeeded);
    PutLittle16(h + 8, e.m_Flags);
    PutLittle16(h + 10, e.m_Method);
    PutLittle16(h + 12, e.m_Time);
    PutLittle16(h + 14, e.m_Date);
    PutLittle32(h + 16, e.m_Crc);
    PutLittle32(h + 20, e.m_CompressedSize);
    PutLittle32(h + 24, e.m_Size);
    PutLittle16(h + 28, nameLength);
    PutLittle16(h + 30, 0);
    PutLittle16(h + 32, 0);
    PutLittle16(h + 34, e.m_FirstDisk);
    PutLittle16(h + 36, e.m_InternalAttributes);
    PutLittle32(h + 38, e.m_ExternalAttributes);
    PutLittle32(h + 42, e.m_LocalOffset);
    return out.Write(h, kZipCentralHeaderSize) == kZipCentralHeaderSize &&
           (nameLength == 0 || out.Write(storedName, int32_t(nameLength)) == int32_t(nameLength));
}

bool AppendZipEndRecord(CMemoryFile& out, uint32_t signature, uint32_t entries, uint32_t directorySize,
                        uint32_t directoryOffset)
{
    uint8_t h[kZipEndRecordSize];
    PutLittle32(h, signature);
    PutLittle16(h + 4, 0);
    PutLittle16(h + 6, 0);
    PutLittle16(h + 8, entries);
    PutLittle16(h + 10, entries);
    PutLittle32(h + 12, directorySize);
    PutLittle32(h + 16, directoryOffset);
    PutLittle16(h + 20, 0);
    return out.Write(h, kZipEndRecordSize) == kZipEndRecordSize;
}

bool CommitZipTail(CFileBuf& file, int32_t oldSize, const uint8_t* tail, int32_t tailSize)
{
    if (oldSize < kZipEndRecordSize || tailSize < kZipEndRecordSize || int64_t(oldSize) + tailSize > INT32_MAX)
        return false;
    const int32_t newEnd = oldSize + tailSize - kZipEndRecordSize;
    uint8_t oldEnd[kZipEndRecordSize];
    bool ok = file.Seek(oldSize - kZipEndRecordSize) && file.Read(oldEnd, kZipEndRecordSize) == kZipEndRecordSize &&
              IsZipEndSignature(GetLittle32(oldEnd));
    if (!ok)
        return false;
    // Each step is one write behind a flush, so the file always ends in an end record
    // that names a whole directory: the old one until the last step, then the new one.
    ok = file.Seek(newEnd) && file.Write(oldEnd, kZipEndRecordSize) == kZipEndRecordSize && file.Flush();
    ok = ok && file.Seek(oldSize) && file.Write(tail, tailSize - kZipEndRecordSize) == tailSize - kZipEndRecordSize &&
         file.Flush();
    ok = ok && file.Seek(newEnd) &&
         file.Write(tail + tailSize - kZipEndRecordSize, kZipEndRecordSize) == kZipEndRecordSize && file.Flush();
    if (!ok) {
        file.SetSize(oldSize);
        file.Flush();
    }
    return ok;
}
