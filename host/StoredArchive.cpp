/*
 * Writes a stored zip in one pass: a local record for each member, then the central entries that
 * repeat each member's offset and CRC, then the end record. The flag ok carries a failure past the
 * remaining writes to the end, where the output is either discarded or closed.
 */
#include "host/StoredArchive.h"

#include "runtime/files/FileBuf.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/files/StoredZipWriter.h"
#include "runtime/strings/Str.h"

namespace {

constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ull;
// The output's positions are signed 32-bit.
constexpr int64_t kMaxArchiveBytes = 0x7FFF0000;

} // namespace

uint64_t FileTimeOfUnixTime(int64_t seconds)
{
    // Zero and earlier times become the epoch itself, which keeps the cast from wrapping; 1 second
    // gives 116444736010000000.
    return seconds <= 0 ? kFileTimeOfUnixEpoch : uint64_t(seconds) * kFileTimeUnitsPerSecond + kFileTimeOfUnixEpoch;
}

bool WriteStoredArchive(const std::string& path, const std::vector<CArchiveMember>& members)
{
    CFileBuf output;
    if (!output.Open(path.c_str(), FILE_CREATE | FILE_WRITE | FILE_ABSOLUTE))
        return false;
    std::vector<uint32_t> offsets, crcs;
    bool ok = true;
    for (const CArchiveMember& member : members) {
        uint32_t crc = 0;
        // The sum is made in 64 bits and tested before the member is written.
        ok = ok && int64_t(output.Tell()) + int64_t(member.m_Contents.size()) < kMaxArchiveBytes;
        offsets.push_back(uint32_t(output.Tell()));
        ok = ok && member.m_Contents.size() <= kMaxStoredZipMemberBytes &&
             WriteZipLocalRecord(output, member.m_Name.c_str(), member.m_Contents.data(),
                                 uint32_t(member.m_Contents.size()), member.m_FileTime, crc);
        crcs.push_back(crc);
    }
    // Record headers and names also take space, so the directory's start is tested once more.
    ok = ok && output.Tell() < kMaxArchiveBytes;
    const uint32_t directory = uint32_t(output.Tell());
    for (size_t i = 0; ok && i < members.size(); ++i)
        ok = WriteZipCentralEntry(output, CStr(), CStr(members[i].m_Name.c_str()),
                                  uint32_t(members[i].m_Contents.size()), members[i].m_FileTime, offsets[i], crcs[i]);
    ok = ok && WriteZipEndRecord(output, uint32_t(members.size()), directory, false);
    if (!ok) {
        output.Discard();
        return false;
    }
    return output.Close();
}
