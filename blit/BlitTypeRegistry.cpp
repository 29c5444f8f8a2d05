/*
 * Builds the single list of named blit types on first use and fills it once.
 */
#include "blit/BlitTypeRegistry.h"

#include "blit/BlitTypeStartup.h"

CBlitTypeRegistry& CBlitTypeRegistry::GetInstance()
{
    static CBlitTypeRegistry s_Registry;
    // The list is passed in because calling GetInstance during this initialisation would re-enter
    // it.
    static const bool s_Started = (StartBlitTypes(s_Registry), true);
    (void)s_Started;
    return s_Registry;
}

CBlitTypeRegistry::~CBlitTypeRegistry() = default;

int32_t CBlitTypeRegistry::Register(const char* name, CBlitType* blitType)
{
    return Add(name, reinterpret_cast<intptr_t>(blitType));
}

// The registrations run while the library loads.
static CBlitTypeRegistry& s_LoadTimeRegistry = CBlitTypeRegistry::GetInstance();
