/*
 * Passes scanned files on to the library as entries and remembers their names, so that Contains
 * can tell the scan which ones were already taken.
 */
#include "objects/libraries/LibraryScanSink.h"

#include "objects/libraries/ResourceLibrary.h"
#include "objects/libraries/ResourceLibraryEntry.h"
#include "runtime/strings/Str.h"

namespace {

CStr TakenName(const char* name)
{
    CStr key(name ? name : "");
    key.ReplaceChar('\\', '/');
    return key;
}

} // namespace

int32_t CLibraryScanSink::GetCount() { return int32_t(m_Library.GetEntryCount()); }

int32_t CLibraryScanSink::Add(const char* name, uint32_t size, uint64_t time)
{
    // Stored with '/' so that "a\b" and "a/b" count as one name; the library gets the name as it
    // was found.
    m_Taken.AddItem(TakenName(name));
    return m_Library.AddEntry(name, CListedFile{time, size, m_OnDisk});
}

bool CLibraryScanSink::Contains(const char* name) { return m_Taken.ContainsName(TakenName(name).GetText()); }
