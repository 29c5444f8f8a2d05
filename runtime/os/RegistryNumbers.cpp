#include "runtime/os/RegistryNumbers.h"

#include "platform/RegistryStore.h"

uint32_t ReadRegistryDword(const char* keyPath, const char* valueName, bool* found)
{
    uint32_t user = 0;
    uint32_t machine = 0;
    bool userOverrides = false;
    const bool inUser = CRegistryStore::ReadDword(ERegistryHive::CurrentUser, keyPath, valueName, &user, &userOverrides);
    const bool inMachine = CRegistryStore::ReadDword(ERegistryHive::LocalMachine, keyPath, valueName, &machine);
    if (found)
        *found = inUser || inMachine;
    if (inMachine && !(inUser && userOverrides))
        return machine;
    return inUser ? user : 0;
}

bool WriteRegistryDword(const char* keyPath, const char* valueName, uint32_t value)
{
    if (!CRegistryStore::WriteDword(ERegistryHive::LocalMachine, keyPath, valueName, value)) {
        // The machine's hive cannot take it, so the user's copy is marked to outrank
        // the machine's older value: the write is what later reads return.
        return CRegistryStore::WriteDword(ERegistryHive::CurrentUser, keyPath, valueName, value, true);
    }
    // A copy that stood in for the machine's value while that hive was closed would
    // now hide the new value.
    uint32_t standIn = 0;
    bool overrides = false;
    if (CRegistryStore::ReadDword(ERegistryHive::CurrentUser, keyPath, valueName, &standIn, &overrides) && overrides)
        return CRegistryStore::DeleteValue(ERegistryHive::CurrentUser, keyPath, valueName);
    return true;
}
