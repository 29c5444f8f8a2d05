#include "interface/ConfigValues.h"

#include "interface/ApiCallFrame.h"
#include "runtime/strings/Str.h"

#include <cstdlib>
#include <cstring>

namespace {

char* g_pValueStringResult = nullptr;

// The value stored under the name, as narrow text.
bool LookupValue(const char* name, CStr* value)
{
    // Not yet here: the store of the name/value lists, which comes with the resource
    // libraries. Until then no list holds any name.
    (void)name;
    (void)value;
    return false;
}

// The text may be the previous result, handed back as a default: it is copied before
// the previous result is freed.
const char* KeepValueString(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    FreeValueStringResult();
    g_pValueStringResult = copy;
    return copy ? copy : "";
}

} // namespace

const char* ZM_GetValueAsString(const char* name, const char* defaultValue)
{
    ReportApiUsageError(name != nullptr, "ZM_GetValueAsString: Invalid 'Name' parameter.");
    ReportApiUsageError(defaultValue != nullptr, "ZM_GetValueAsString: Invalid 'DefaultValue' parameter.");
    const bool initialised = CheckApiInitialised("ZM_GetValueAsString");
    const char* fallback = defaultValue ? defaultValue : "";
    // Before initialisation no list is mounted yet: the default answers.
    CStr value;
    if (!name || !initialised || !LookupValue(name, &value))
        return KeepValueString(fallback);
    return KeepValueString(value.GetText());
}

int32_t ZM_GetValueAsInt(const char* name, int32_t defaultValue)
{
    ReportApiUsageError(name != nullptr, "ZM_GetValueAsInt: Invalid 'Name' parameter.");
    const bool initialised = CheckApiInitialised("ZM_GetValueAsInt");
    CStr value;
    if (!name || !initialised || !LookupValue(name, &value))
        return defaultValue;
    return value.ToInt();
}

float ZM_GetValueAsFloat(const char* name, float defaultValue)
{
    ReportApiUsageError(name != nullptr, "ZM_GetValueAsFloat: Invalid 'Name' parameter.");
    const bool initialised = CheckApiInitialised("ZM_GetValueAsFloat");
    CStr value;
    if (!name || !initialised || !LookupValue(name, &value))
        return defaultValue;
    return float(value.ToFloat());
}

void FreeValueStringResult()
{
    std::free(g_pValueStringResult);
    g_pValueStringResult = nullptr;
}
