/*
 * Builds registry paths by extending one shared product key, then reads an application's channel
 * number through them.
 */
#include "interface/RegistryKeys.h"

#include "runtime/os/RegistryNumbers.h"

namespace {

const CStr& ProductKey()
{
    static const CStr key("SOFTWARE\\ZelmorantMolvix\\");
    return key;
}

} // namespace

CStr GetGlobalRegistryKey() { return ProductKey(); }

CStr GetApplicationRegistryKey(int32_t applicationId)
{
    CStr key(ProductKey());
    // The product key ends in a backslash, so ID 12 gives "SOFTWARE\ZelmorantMolvix\12".
    key.AppendInt(applicationId);
    return key;
}

CStr GetHighestVersionValueName(const char* dataSet)
{
    CStr name("Highest");
    name += dataSet;
    name += "Version";
    return name;
}

int32_t GetChannelID(int32_t applicationId, int32_t defaultChannelId)
{
    bool found = false;
    const uint32_t channel = ReadRegistryDword(GetApplicationRegistryKey(applicationId).GetText(), "ChannelID", &found);
    // The flag decides, not the number, so a 0 reported as found overrides the default.
    return found ? int32_t(channel) : defaultChannelId;
}
