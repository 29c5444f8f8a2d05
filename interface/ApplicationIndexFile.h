#pragma once

#include "interface/UpdateSignature.h"
#include "runtime/strings/GrowArray.h"

#include <cstdint>

// One game record of the "Game Information Files" library: its ApplicationID and its
// position in the library.
struct CApplicationIndexEntry
{
    uint32_t m_ApplicationId;
    int32_t m_Position;
};

// The index of the game records kept on disk between processes
// ("Cache/GameInformation.index" below the data root), so that a later start finds
// the games without loading every record. It is derived from the records and names
// the listing it was made from by a key (CApplicationIndex::ListingKey): a file made
// for another key, or damaged in any way, is not used.

// The entries stored for that key over a library of that many items, by ID, then
// position; false, with the entries empty, when there is no such file or it is not
// one made for that key and count.
bool ReadApplicationIndexFile(const uint8_t key[kKeyDigestBytes], uint32_t itemCount,
                              CGrowArray<CApplicationIndexEntry>& entries);
// Replaces the file whole with the entries (by ID, then position). It is not synced:
// one lost or cut short is made again. A content check writes none.
bool WriteApplicationIndexFile(const uint8_t key[kKeyDigestBytes], uint32_t itemCount,
                               const CGrowArray<CApplicationIndexEntry>& entries);
