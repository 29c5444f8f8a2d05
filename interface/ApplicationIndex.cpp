/*
 * Finds game records by application ID through a sorted array of ID and library position pairs. A
 * look-up first refreshes the array, which is either read from a stored file under a digest of the
 * current listing or built by loading the records and sorting them. The library's change count
 * tells whether the array still fits, so an unchanged library costs one comparison. Look-ups then
 * use a binary search and return to the library for the record itself.
 */
#include "interface/ApplicationIndex.h"

#include "interface/InterfaceLibraries.h"
#include "interface/MolvixApplicationInformation.h"
#include "objects/libraries/ResourceLibraryEntry.h"
#include "platform/FileIdentity.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/ZipArchive.h"
#include "runtime/strings/Str.h"

#include <algorithm>
#include <cstring>

namespace {

// The key's bytes, fed to the digest in pieces of a few kilobytes: a listing of ten
// thousand files gives forty thousand small values.
class CKeyWriter
{
public:
    // Splits the data wherever the buffer fills: with 4090 bytes used, an eight-byte number puts
    // six bytes in, flushes on the next round and puts the last two at the start. The digest sees
    // the same byte stream however the pieces were cut.
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (size > 0) {
            if (m_Used == sizeof m_Buffer)
                Flush();
            const size_t part = std::min(size, sizeof m_Buffer - m_Used);
            std::memcpy(m_Buffer + m_Used, bytes, part);
            m_Used += part;
            bytes += part;
            size -= part;
        }
    }
    void AddNumber(uint64_t value)
    {
        // Low byte first and always eight bytes, so the key does not depend on the machine's byte
        // order: 0x0102 becomes 02 01 and six zeros.
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(value >> (8 * i));
        Add(bytes, sizeof bytes);
    }
    // The text with its ending zero, so that texts in a row stay apart.
    void AddText(const char* text) { Add(text, std::strlen(text) + 1); }
    void Finish(uint8_t key[kKeyDigestBytes])
    {
        // The last part of the buffer reaches the digest only here; a buffer that is exactly full
        // also waits until now.
        Flush();
        m_Digest.Finish(key);
    }

private:
    void Flush()
    {
        m_Digest.Update(m_Buffer, m_Used);
        m_Used = 0;
    }

    CKeyDigest m_Digest;
    uint8_t m_Buffer[4096];
    size_t m_Used = 0;
};

// Each archive mounted at the node or below it, the node's own first.
void AddArchives(CKeyWriter& key, const CArchiveMountNode& node)
{
    // A node without an archive adds nothing itself, but its children are still visited.
    if (const CZipArchive* archive = node.GetArchive()) {
        const CStr path = CFileSystem::GetDiskPath(archive->GetArchivePath().GetText(), archive->GetOpenFlags());
        const CFileIdentity identity = ReadFileIdentity(path.GetText());
        key.AddText(path.GetText());
        key.AddText(archive->GetMountPrefix().GetText());
        key.AddNumber(identity.m_Exists ? 1 : 0);
        key.AddNumber(identity.m_Device);
        key.AddNumber(identity.m_Inode);
        key.AddNumber(uint64_t(identity.m_Size));
        key.AddNumber(uint64_t(identity.m_ModifiedNanoseconds));
    }
    for (uint32_t i = 0; i < node.GetChildCount(); ++i)
        AddArchives(key, *node.GetChild(i));
}

} // namespace

CApplicationIndex& CApplicationIndex::GetInstance()
{
    static CApplicationIndex s_Index;
    return s_Index;
}

// The order of the values is part of the key: the item count, the items in library order, the root
// count, then the archives. On false the key is left unwritten and must not be used.
bool CApplicationIndex::ListingKey(uint8_t key[kKeyDigestBytes])
{
    CResourceLibrary<CMolvixApplicationInformation>& library = GetGameInformationLibrary();
    const uint32_t count = library.GetCount();
    CKeyWriter writer;
    writer.AddNumber(count);
    for (uint32_t i = 0; i < count; ++i) {
        const CListedFile* listed = library.GetListedFile(int32_t(i));
        if (!listed)
            return false;
        writer.AddText(library.GetItemName(int32_t(i)));
        writer.AddNumber(listed->m_Size);
        writer.AddNumber(listed->m_Time);
        writer.AddNumber(listed->m_OnDisk ? 1 : 0);
    }
    const CArchiveMountTable& table = CArchiveMountTable::GetInstance();
    writer.AddNumber(CFileSystem::AreArchivesMounted() ? table.GetRootCount() : 0);
    if (CFileSystem::AreArchivesMounted())
        for (uint32_t i = 0; i < table.GetRootCount(); ++i)
            AddArchives(writer, *table.GetRoot(i));
    writer.Finish(key);
    return true;
}

void CApplicationIndex::Refresh()
{
    CResourceLibrary<CMolvixApplicationInformation>& library = GetGameInformationLibrary();
    const uint32_t count = library.GetCount();
    // Before the first build the change count means nothing, hence the separate flag.
    if (m_Built && library.GetChangeCount() == m_ChangeCount)
        return;
    uint8_t key[kKeyDigestBytes];
    const bool listed = ListingKey(key);
    // Without a listing the key holds no value, so the file is not even tried and the records are
    // loaded instead.
    if (!listed || !ReadApplicationIndexFile(key, count, m_Entries)) {
        // Taken before the loop, since loading records could itself change the library; the index
        // is stored only if this count still holds afterwards.
        const uint32_t changes = library.GetChangeCount();
        m_Entries.FreeStorage();
        m_Entries.SetCapacity(count);
        // A record that does not load is skipped, so there may be fewer entries than library
        // items, and an entry's place in the array is not its library position.
        for (uint32_t p = 0; p < count; ++p)
            if (const CMolvixApplicationInformation* game = library.GetItem(int32_t(p)))
                m_Entries.Add(CEntry{game->m_ApplicationID, int32_t(p)});
        // Ties on the ID are settled by position: (7,3), (2,5), (7,1) becomes (2,5), (7,1), (7,3).
        // The binary search rests on the first key, and the library order of equal IDs on the
        // second.
        std::sort(m_Entries.begin(), m_Entries.end(), [](const CEntry& a, const CEntry& b) {
            return a.m_ApplicationId != b.m_ApplicationId ? a.m_ApplicationId < b.m_ApplicationId
                                                          : a.m_Position < b.m_Position;
        });
        // Stored only for the listing the records were loaded from.
        if (listed && count > 0 && library.GetChangeCount() == changes)
            WriteApplicationIndexFile(key, count, m_Entries);
    }
    // Loading the records changed nothing that the index rests on.
    m_ChangeCount = library.GetChangeCount();
    m_Built = true;
}

// With the IDs 2, 7, 7, asking for 7 gives 1, asking for 5 also gives 1, and asking for 9 gives 3,
// the count. Callers must therefore check both the bound and the ID.
uint32_t CApplicationIndex::LowerBound(uint32_t applicationId) const
{
    const CEntry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), applicationId,
                                           [](const CEntry& entry, uint32_t id) { return entry.m_ApplicationId < id; });
    return uint32_t(found - m_Entries.begin());
}

CMolvixApplicationInformation* CApplicationIndex::FindFirst(uint32_t applicationId)
{
    Refresh();
    const uint32_t i = LowerBound(applicationId);
    if (i >= m_Entries.GetCount() || m_Entries[i].m_ApplicationId != applicationId)
        return nullptr;
    // The entry holds a position, not a pointer, so the record is fetched from the library at each
    // call.
    return GetGameInformationLibrary().GetItem(m_Entries[i].m_Position);
}

void CApplicationIndex::AppendPositionsOf(uint32_t applicationId, CGrowArray<int32_t>& positions) const
{
    // Equal IDs lie side by side, so the walk ends at the first different one. There is no refresh
    // here: AppendPositions does it once before its loop.
    for (uint32_t i = LowerBound(applicationId); i < m_Entries.GetCount() && m_Entries[i].m_ApplicationId == applicationId;
         ++i)
        positions.Add(m_Entries[i].m_Position);
}
