/*
 * Keeps one process-wide table of class descriptors and creates objects from class names.
 * Registrars add descriptors at load time; later a name goes through Find to FindExact, which
 * tries the last hit, then the name index or, if that is incomplete, a scan of the array, and the
 * descriptor found constructs the object. The index and the last hit hold positions in the array,
 * so whatever moves entries has to renew both.
 */
#include "objects/classes/ClassRegistry.h"

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "runtime/os/FatalError.h"
#include "runtime/os/LocalisableString.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

namespace {

const CLocalisableString s_CorruptTitle("FATAL ERROR!", "Title of the report of a damaged installation");
const CLocalisableString s_CorruptText("The executable or data file appears to have become corrupted. Please "
                                       "reinstall the product, or contact the vendor for assistance.",
                                       "A class named by data is unknown or abstract");

} // namespace

// Built at the first call, so a registrar in any source file can use it, whatever order the static
// objects are constructed in.
CClassRegistry& CClassRegistry::GetInstance()
{
    static CClassRegistry* s_pInstance = new CClassRegistry();
    return *s_pInstance;
}

bool CClassRegistry::Register(CClassDescriptor* descriptor)
{
    if (!descriptor)
        return false;
    const char* name = descriptor->GetName();
    const int32_t existing = FindExact(name, std::strlen(name));
    if (existing >= 0) {
        // Of two classes with one name the greater version stays, whichever registers first; at
        // equal versions the earlier one stays. A replacement is added at the end and does not
        // keep the old position.
        if (!(descriptor->GetVersion() > m_Classes[uint32_t(existing)]->GetVersion()))
            return false;
        RemoveAt(existing);
    }
    const uint32_t before = m_Classes.GetCount();
    m_Classes.Add(descriptor);
    if (m_Classes.GetCount() == before)
        return false;
    // The index is extended only while it holds every earlier class. After a failed addition its
    // count stays behind, for example 9 against 10 classes, and FindExact scans instead until
    // RebuildIndex succeeds.
    if (m_Index.GetCount() == before)
        m_Index.Add(name, std::strlen(name), int32_t(before), [this](int32_t i) { return m_Classes[uint32_t(i)]->GetName(); });
    return true;
}

void CClassRegistry::RebuildIndex()
{
    m_Index.Clear();
    for (uint32_t i = 0; i < m_Classes.GetCount(); ++i) {
        const char* name = m_Classes[i]->GetName();
        if (!m_Index.Add(name, std::strlen(name), int32_t(i), [this](int32_t k) { return m_Classes[uint32_t(k)]->GetName(); }))
            return;
    }
}

int32_t CClassRegistry::FindExact(const char* name, size_t length) const
{
    auto nameAt = [this](int32_t i) { return m_Classes[uint32_t(i)]->GetName(); };
    // The name is compared again, so a remembered position that now holds another class is only a
    // miss.
    if (m_LastFound >= 0 && uint32_t(m_LastFound) < m_Classes.GetCount() &&
        CNameIndex::Matches(nameAt(m_LastFound), name, length))
        return m_LastFound;
    if (m_Index.GetCount() == m_Classes.GetCount()) {
        const int32_t found = m_Index.Find(name, length, nameAt);
        if (found >= 0)
            m_LastFound = found;
        return found;
    }
    // The last match wins; names are distinct, so there is at most one.
    int32_t found = -1;
    for (uint32_t i = 0; i < m_Classes.GetCount(); ++i) {
        if (CNameIndex::Matches(m_Classes[i]->GetName(), name, length))
            found = int32_t(i);
    }
    return found;
}

CClassDescriptor* CClassRegistry::Find(const char* name, int32_t* outIndex) const
{
    if (!name)
        name = "";
    const size_t length = std::strlen(name);
    int32_t index = FindExact(name, length);
    // "Object" is searched as given, then as "CObject" with length 7. The stack buffer serves
    // names of up to 126 characters, which with the 'C' and the terminator fill its 128 bytes.
    if (index < 0 && name[0] != 'C') {
        // Retried with the 'C' in front; a short name is built on the stack.
        char buffer[128];
        CStr longName;
        char* prefixed = buffer;
        if (length + 2 > sizeof buffer)
            prefixed = longName.GetEmptyBuffer(unsigned(length + 1));
        prefixed[0] = 'C';
        std::memcpy(prefixed + 1, name, length + 1);
        index = FindExact(prefixed, length + 1);
    }
    // Written on a miss too, as -1; the list's Find relies on this when it passes an uninitialised
    // variable.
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
    if (index < 0 || uint32_t(index) >= m_Classes.GetCount())
        return;
    // Later classes move down one place: when 2 is removed from 0 to 4, the old 3 and 4 become 2
    // and 3. Positions held by callers go stale the same way, also when Register replaces a class.
    m_Classes.RemoveAt(uint32_t(index));
    m_LastFound = -1;
    RebuildIndex();
}

const char* CClassRegistry::GetItemName(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_Classes.GetCount())
        return nullptr;
    return m_Classes[uint32_t(index)]->GetName();
}

CClassRegistrar::CClassRegistrar(CClassDescriptor* descriptor) { CClassRegistry::GetInstance().Register(descriptor); }
