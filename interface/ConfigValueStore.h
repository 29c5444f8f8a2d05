#pragma once

#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"

class CNameValuePair;

// The configuration values of the name/value lists "Application", "Channel" and
// "Molvix", in this order, as they were when the store was built: the first pair of a
// name (ignoring case) wins. The getters build it at their first use after a
// successful initialisation; each new initialisation and each shut-down forget it.
class CConfigValueStore
{
public:
    static CConfigValueStore& GetInstance();

    CConfigValueStore(const CConfigValueStore&) = delete;
    CConfigValueStore& operator=(const CConfigValueStore&) = delete;

    // Reads the three lists afresh (loading them when needed).
    void Build();
    // Forgets every value until the next Build.
    void Clear();
    bool IsBuilt() const { return m_Built; }

    // Appends the pair unless one of the same name is stored.
    void AddPair(const CNameValuePair& pair);
    // The value of the first stored pair of that name, ignoring case.
    bool Lookup(const CStr& name, CStr* value) const;
    uint32_t GetCount() const { return m_Names.GetCount(); }

private:
    CConfigValueStore() = default;
    ~CConfigValueStore() = default;

    // Copies, not the library's pairs: a later opening of the libraries rescans them
    // and deletes the lists it read.
    CGrowArray<CStr> m_Names;
    CGrowArray<CStr> m_Values;
    bool m_Built = false;
};
