#include "runtime/files/ZipMemberWriter.h"

#include "runtime/files/BlockCompressor.h"
#include "runtime/files/DataName.h"
#include "runtime/files/ZipFormat.h"

#include <cstdlib>
#include <cstring>

CZipMemberWriter::~CZipMemberWriter() { Close(); }

bool CZipMemberWriter::Open(const char* archivePath, const char* memberName)
{
    Discard();
    if (!archivePath || !memberName || std::strlen(memberName) > kZipMaxNameLength || !IsSafeDataName(memberName))
        return false;
    m_MemberName = memberName;
    if (!m_File.Open(archivePath, FILE_ABSOLUTE | FILE_READ | FILE_WRITE))
        return false;
    const int32_t size = m_File.GetSize();
    if (size < kZipEndRecordSize || !m_File.Seek(size - kZipEndRecordSize) ||
        m_File.Read(m_EndRecord, kZipEndRecordSize) != kZipEndRecordSize || !IsZipEndSignature(GetLittle32(m_EndRecord))) {
        m_File.Close();
        return false;
    }
    const uint32_t directorySize = GetLittle32(m_EndRecord + 12);
    const uint32_t directoryOffset = GetLittle32(m_EndRecord + 16);
    if (uint64_t(directoryOffset) + directorySize > uint64_t(size - kZipEndRecordSize) || GetLittle16(m_EndRecord + 10) >= kZipMaxEntries) {
        m_File.Close();
        return false;
    }
    m_pOldDirectory = static_cast<uint8_t*>(std::malloc(directorySize ? directorySize : 1));
    if (!m_pOldDirectory || !m_File.Seek(int32_t(directoryOffset)) ||
        (directorySize > 0 && m_File.Read(m_pOldDirectory, int32_t(directorySize)) != int32_t(directorySize))) {
        Discard();
        return false;
    }
    return true;
}

bool CZipMemberWriter::Close()
{
    if (!m_File.IsOpen())
        return false;
    const int32_t size = m_Content.GetSize();
    const int32_t oldSize = m_File.GetSize();
    const uint32_t directorySize = GetLittle32(m_EndRecord + 12);
    const uint32_t entries = GetLittle16(m_EndRecord + 10) + 1u;

    CZipEntry member;
    member.m_VersionMadeBy = 42;
    member.m_VersionNeeded = 10;
    member.m_Size = uint32_t(size);
    member.m_CompressedSize = uint32_t(size);
    member.m_Crc = Crc32(m_Content.GetData(), uint32_t(size));
    member.m_LocalOffset = uint32_t(oldSize);

    CMemoryFile tail;
    // The local header's version field is 10, as the central header's version needed.
    CZipEntry local = member;
    local.m_VersionMadeBy = 10;
    bool ok = AppendZipLocalHeader(tail, local, m_MemberName.GetText()) &&
              (size == 0 || tail.Write(m_Content.GetData(), size) == size);
    const int64_t newDirectoryOffset = int64_t(oldSize) + tail.GetSize();
    ok = ok && (directorySize == 0 || tail.Write(m_pOldDirectory, int32_t(directorySize)) == int32_t(directorySize)) &&
         AppendZipCentralHeader(tail, member, m_MemberName.GetText());
    const int64_t newDirectorySize = int64_t(directorySize) + kZipCentralHeaderSize + m_MemberName.GetLength();
    ok = ok && newDirectoryOffset + newDirectorySize + kZipEndRecordSize <= INT32_MAX &&
         AppendZipEndRecord(tail, kZipVariantEndSignature, entries, uint32_t(newDirectorySize), uint32_t(newDirectoryOffset)) &&
         CommitZipTail(m_File, oldSize, tail.GetData(), tail.GetSize());
    ok = m_File.Close() && ok;
    Discard();
    return ok;
}

void CZipMemberWriter::Discard()
{
    m_File.Close();
    std::free(m_pOldDirectory);
    m_pOldDirectory = nullptr;
    m_Content.Close();
}
