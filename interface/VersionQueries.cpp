/*
 * Answers two version queries, the text one from a single static string that each call fills anew.
 */
#include "interface/VersionQueries.h"

#include "runtime/os/DllVersion.h"
#include "runtime/strings/Str.h"

namespace {

CStr& VersionText()
{
    static CStr text;
    return text;
}

} // namespace

const char* ZM_GetDLLVersionAsString()
{
    CStr& text = VersionText();
    GetDllVersionText(text);
    return text.GetText();
}

int32_t ZM_GetDLLVersionAsInt() { return kDllBuildNumber; }
