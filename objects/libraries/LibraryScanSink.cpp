#include "objects/libraries/LibraryScanSink.h"

#include "objects/libraries/ResourceLibrary.h"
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

int32_t CLibraryScanSink::Add(const char* name, uint32_t, uint64_t)
{
    m_Taken.AddItem(TakenName(name));
    return m_Library.AddEntry(name);
}

bool CLibraryScanSink::Contains(const char* name) { return m_Taken.ContainsName(TakenName(name).GetText()); }
