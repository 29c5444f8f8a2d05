#include "objects/classes/ClassRegistry.h"

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "runtime/os/FatalError.h"
#include "runtime/os/LocalisableString.h"
#include "runtime/strings/TextHelpers.h"

namespace {

const CLocalisableString s_CorruptTitle("FATAL ERROR!", "Title of the report of a damaged installation");
const CLocalisableString s_CorruptText("The executable or data file appears to have become corrupted. Please "
                                       "reinstall the product, or contact the vendor for assistance.",
                                       "A class named by data is unknown or abstract");

} // namespace

CClassRegistry& CClassRegistry::GetInstance()
{
    static CClassRegistry* s_pInstance = new CClassRegistry();
    return *s_pInstance;
}

bool CClassRegistry::Register(CClassDescriptor* descriptor)
{
    if (!descriptor)
        return false;
    const int32_t existing = FindExact(descriptor->GetName());
    if (existing >= 0) {
        if (!(descriptor->GetVersion() > m_Classes[uint32_t(existing)]->GetVersion()))
            return false;
        RemoveAt(existing);
    }
    const uint32_t before = m_Classes.GetCount();
    m_Classes.Add(descriptor);
    return m_Classes.GetCount() > before;
}

int32_t CClassRegistry::FindExact(const char* name) const
{
    int32_t found = -1;
    for (uint32_t i = 0; i < m_Classes.GetCount(); ++i) {
        if (CompareTextNoCase(m_Classes[i]->GetName(), name) == 0)
            found = int32_t(i);
    }
    return found;
}

CClassDescriptor* CClassRegistry::Find(const char* name, int32_t* outIndex) const
{
    if (!name)
        name = "";
    int32_t index = FindExact(name);
    if (index < 0 && name[0] != 'C') {
        CStr prefixed("C");
        prefixed.Append(name);
        index = FindExact(prefixed.GetText());
    }
    if (outIndex)
        *outIndex = index;
    return index >= 0 ? m_Classes[uint32_t(index)] : nullptr;
}

void CClassRegistry::ReportCorruptData() { ReportFatalError(s_CorruptTitle.GetText(), s_CorruptText.GetText()); }

int32_t CClassRegistry::FindNameString(const CStr& name, int32_t) { return Find(name.GetText(), -1); }

int32_t CClassRegistry::Find(const char* name, int32_t)
{
    int32_t index;
    Find(name, &index);
    return index;
}

CObject* CClassRegistry::CreateObject(const char* name) const
{
    const CClassDescriptor* descriptor = Find(name);
    if (!descriptor || descriptor->IsAbstract())
        ReportCorruptData();
    return descriptor->Construct();
}

CObject* CClassRegistry::CreateObjectOrNull(const char* name) const
{
    const CClassDescriptor* descriptor = Find(name);
    if (!descriptor || descriptor->IsAbstract())
        return nullptr;
    return descriptor->Construct();
}

CObject* CClassRegistry::CreateByIndex(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_Classes.GetCount())
        return nullptr;
    return m_Classes[uint32_t(index)]->Construct();
}

void CClassRegistry::RemoveAt(int32_t index)
{
    if (index >= 0)
        m_Classes.RemoveAt(uint32_t(index));
}

const char* CClassRegistry::GetItemName(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_Classes.GetCount())
        return nullptr;
    return m_Classes[uint32_t(index)]->GetName();
}

CClassRegistrar::CClassRegistrar(CClassDescriptor* descriptor) { CClassRegistry::GetInstance().Register(descriptor); }
