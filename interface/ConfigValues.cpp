#include "interface/ConfigValues.h"

#include "interface/ApiCallFrame.h"
#include "interface/ApiState.h"
#include "interface/ConfigValueStore.h"
#include "runtime/strings/Str.h"

#include <cstdlib>
#include <cstring>

namespace {

char* g_pValueStringResult = nullptr;

// The value stored under the name; wide text in its narrow notation. Only the data
// of a successful initialisation is read: after a failed one the libraries hold
// nothing yet, and a store built then would hide the lists of the next.
bool LookupValue(const char* name, CStr* value)
{
    if (!CApiState::GetInstance().m_DataReady)
        return false;
    CConfigValueStore& store = CConfigValueStore::GetInstance();
    if (!store.IsBuilt())
        store.Build();
    if (!store.Lookup(CStr(name), value))
        return false;
    if (value->IsWide())
        *value = value->ToNarrowText();
    return true;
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

void ForgetConfigValues() { CConfigValueStore::GetInstance().Clear(); }

void FreeValueStringResult()
{
    std::free(g_pValueStringResult);
    g_pValueStringResult = nullptr;
}
