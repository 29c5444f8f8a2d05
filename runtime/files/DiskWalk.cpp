/*
 * Walks folders depth first and hands matching names to the sink. Each call lists its own folder
 * once per extension, then, in the two modes that descend, finds the sub-folders and calls itself
 * for each. The sink, the search and rootLength are passed down unchanged, so names at every depth
 * lose the same leading part.
 */
#include "runtime/files/DiskWalk.h"

#include "platform/FileSearch.h"
#include "runtime/files/FileSearchSpec.h"
#include "runtime/files/ScanSink.h"
#include "runtime/strings/Str.h"

namespace {

CStr JoinPattern(const CStr& folder, const CStr& name)
{
    CStr pattern(folder);
    const unsigned n = pattern.GetLength();
    if (n > 0 && pattern.GetByteAt(n - 1) != '/' && pattern.GetByteAt(n - 1) != '\\')
        pattern += '/';
    pattern += name;
    return pattern;
}

} // namespace

void WalkDisk(CScanSink& sink, const CFileSearchSpec& spec, const CStr& folder, uint32_t rootLength)
{
    int last = -1;
    for (unsigned i = 0; i < folder.GetLength(); ++i)
        if (folder.GetByteAt(i) == '/' || folder.GetByteAt(i) == '\\')
            last = int(i);
    const CStr base = last < 0 ? CStr() : folder.Mid(0, unsigned(last) + 1);
    // With rootLength 5, a base of "root/maps/" is reported as "maps/". A base no longer than
    // rootLength adds nothing to the names.
    const CStr reportedBase = base.GetLength() > rootLength ? base.Mid(rootLength) : CStr();
    const bool listFolders = spec.ListsFolders();

    // Local to the call, so the recursion below cannot disturb the list of sub-folders still being
    // stepped through.
    CDiskSearch search;
    CStr reported;
    for (int32_t e = 0; e < spec.GetExtensionCount(); ++e) {
        const CStr& extension = spec.GetExtension(e);
        CStr name(spec.GetPrefix());
        name += "*.";
        // An empty extension turns the pattern into "*.*" after the prefix.
        name += extension.IsEmpty() ? "*" : extension.GetText();
        search.Run(JoinPattern(folder, name).GetText());
        for (uint32_t i = 0; i < search.GetCount(); ++i) {
            const CDiskFindEntry& entry = search.GetEntry(i);
            if (entry.m_IsFolder != listFolders || entry.m_Name.GetByteAt(0) == '.')
                continue;
            if (spec.WantsBareNames()) {
                reported = entry.m_Name;
            } else {
                reported = reportedBase;
                reported += entry.m_Name;
            }
            AddIfNew(sink, reported.GetText(), uint32_t(entry.m_Size), entry.m_WriteTime);
        }
    }

    const int32_t mode = spec.GetMode();
    if (mode != CFileSearchSpec::kModeAll && mode != CFileSearchSpec::kModeSkipDashed)
        return;
    // Zip scans stay out of the caches.
    const bool skipCache = !listFolders && spec.GetExtensionCount() == 1 && spec.GetExtension(0).CompareNoCase("ZIP") == 0;
    CStr pattern(base);
    pattern += "*.";
    search.Run(pattern.GetText());
    for (uint32_t i = 0; i < search.GetCount(); ++i) {
        const CDiskFindEntry& entry = search.GetEntry(i);
        const uint8_t first = entry.m_Name.GetByteAt(0);
        if (!entry.m_IsFolder || first == '.' || (mode == CFileSearchSpec::kModeSkipDashed && first == '-') ||
            (skipCache && entry.m_Name.CompareNoCase("cache") == 0))
            continue;
        CStr sub(base);
        sub += entry.m_Name;
        // The closing separator makes the next call's base cover the whole sub-folder; without it
        // the base would stop at the parent.
        sub += '/';
        WalkDisk(sink, spec, sub, rootLength);
    }
}
