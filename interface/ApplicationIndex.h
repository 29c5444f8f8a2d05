#pragma once

#include "interface/ApplicationIndexFile.h"
#include "interface/UpdateSignature.h"
#include "runtime/strings/GrowArray.h"

#include <cstdint>

class CMolvixApplicationInformation;

// Where the games of the catalogue lie in the "Game Information Files" library, by
// ApplicationID, so that the list rows and the catalogue look-ups find a game without
// walking the library. Made again on the first question after the library's items
// changed; equal IDs keep library order. It is made from every record (loading them
// all) and stored (ApplicationIndexFile.h) for the listing they came from; a later
// listing with the same key (the next start of the game, when no record file changed)
// takes the stored index and loads no record.
class CApplicationIndex
{
public:
    static CApplicationIndex& GetInstance();

    CApplicationIndex(const CApplicationIndex&) = delete;
    CApplicationIndex& operator=(const CApplicationIndex&) = delete;

    // The key of the files the library's items were made from: each item's name with its
    // file's size, time and place (disk or archive) as listed, and the identity of every
    // mounted archive's file. False when the items are not those of a listing, one file
    // each (CResourceLibraryBase::GetListedFile).
    static bool ListingKey(uint8_t key[kKeyDigestBytes]);

    // The first record with that ID in library order, or null.
    CMolvixApplicationInformation* FindFirst(uint32_t applicationId);
    // Appends the library positions of every record of each ID, the IDs in the given
    // order; an ID without a record adds nothing.
    template <typename TIds>
    void AppendPositions(const TIds& ids, CGrowArray<int32_t>& positions)
    {
        Refresh();
        for (uint32_t i = 0; i < ids.GetCount(); ++i)
            AppendPositionsOf(ids[i], positions);
    }

private:
    using CEntry = CApplicationIndexEntry;

    CApplicationIndex() = default;
    ~CApplicationIndex() = default;

    void Refresh();
    void AppendPositionsOf(uint32_t applicationId, CGrowArray<int32_t>& positions) const;
    // The first entry of the ID, or the entry count.
    uint32_t LowerBound(uint32_t applicationId) const;

    // By ID, then position.
    CGrowArray<CEntry> m_Entries;
    uint32_t m_ChangeCount = 0;
    bool m_Built = false;
};
