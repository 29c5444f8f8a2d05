/*
 * Looks up three version records once, when the single instance is built, and serves their numbers
 * as integers or decimal text from then on.
 */
#include "interface/InstalledVersions.h"

#include "interface/AssetVersionInfo.h"
#include "interface/InterfaceLibraries.h"

namespace {

// A negative index, as from a failed Find, gives 0, so an absent record reads the same as one
// numbered 0.
int32_t VersionOf(CResourceLibrary<CAssetVersionInfo>& library, int32_t index)
{
    const CAssetVersionInfo* record = index >= 0 ? library.GetItem(index) : nullptr;
    return record ? int32_t(record->m_VersionNumber) : 0;
}

CStr DecimalText(int32_t value)
{
    CStr text;
    text.AppendInt(value);
    return text;
}

} // namespace

CInstalledVersions& CInstalledVersions::GetInstance()
{
    // Construction reads the library, so the first call must wait until the archives are mounted.
    static CInstalledVersions versions;
    return versions;
}

CInstalledVersions::CInstalledVersions()
{
    CResourceLibrary<CAssetVersionInfo>& library = GetAssetVersionLibrary();
    m_MolvixVersion = VersionOf(library, library.FindOrDie("Molvix"));
    m_ApplicationVersion = VersionOf(library, library.Find("Application"));
    m_ChannelVersion = VersionOf(library, library.Find("Channel"));
}

CStr CInstalledVersions::GetMolvixVersionText() const { return DecimalText(m_MolvixVersion); }

CStr CInstalledVersions::GetApplicationVersionText() const { return DecimalText(m_ApplicationVersion); }

CStr CInstalledVersions::GetChannelVersionText() const { return DecimalText(m_ChannelVersion); }
