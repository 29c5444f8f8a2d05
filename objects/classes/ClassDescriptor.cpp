/*
 * Builds and searches the runtime description of a persistent class. A descriptor is constructed
 * after its base: it copies the base's property declarations, lets the class append its own
 * through a callback, then mixes the counts and the base's version into its own version. Base
 * pointers lead up the class tree and the derived lists lead down, so a base has to outlive its
 * derived descriptors. Lookups by name share one cursor among all descriptors, while object and
 * array creation goes through the factories given at construction.
 */
#include "objects/classes/ClassDescriptor.h"

#include "objects/classes/DynamicProperties.h"
#include "objects/classes/Object.h"
#include "objects/classes/PropertyDecl.h"
#include "runtime/strings/TextHelpers.h"

#include <cstring>

namespace {

// One cursor for every descriptor: properties read in declaration order are found
// at the first probe.
uint32_t s_FindCursor = 0;

} // namespace

// A marker that is never dereferenced, only compared.
CClassDescriptor* const CClassDescriptor::kNoBase = reinterpret_cast<CClassDescriptor*>(uintptr_t{1});

CClassDescriptor::CClassDescriptor(CClassDescriptor** slot, const char* name, float declaredVersion,
                                   CClassDescriptor* base, uint32_t objectSize, EClassKind kind, Factory factory,
                                   const CObjectArrayFactory* arrayFactory, DeclareCallback declare)
    : m_Name(name), m_Kind(kind), m_ObjectSize(objectSize), m_Factory(factory), m_pArrayFactory(arrayFactory)
{
    // Null and kNoBase differ so that CObject can be described at all: with a null base it would
    // ask for its own descriptor while that is still being built.
    if (base == nullptr)
        base = CObject::GetStaticDescriptor();
    else if (base == kNoBase)
        base = nullptr;
    m_pBase = base;
    m_pDynamicList = new CDynamicPropertyList(false);

    if (m_pBase) {
        m_pBase->m_Derived.Add(this);
        // Copies the entries the base has at this moment. What is added to the base's list later
        // doesn't arrive here through this loop.
        if (const CDynamicPropertyList* inherited = m_pBase->GetDynamicList()) {
            for (uint32_t i = 0; i < inherited->GetCount(); ++i)
                m_pDynamicList->Add(inherited->GetDecl(i), inherited->GetData(i));
        }
    }

    // Comes before the declarations are filled in: code that reads the descriptor through the slot
    // during the callback sees a partial list and version 0.
    if (slot)
        *slot = this;

    if (m_pBase) {
        // The base's declarations are cloned, not shared, because each descriptor deletes its own.
        // They keep the base's order and indexes at the front of the list.
        m_InheritedCount = m_pBase->GetCount();
        m_Decls.SetCapacity(m_InheritedCount);
        for (uint32_t i = 0; i < m_InheritedCount; ++i) {
            if (CPropertyDecl* clone = m_pBase->GetDecl(i)->Clone())
                m_Decls.Add(clone);
        }
        // Counted again because a clone may be missing when memory runs out. With the base's
        // count, the class's own share in the version would come out too small.
        m_InheritedCount = m_Decls.GetCount();
    }

    if (declare)
        declare(*this);

    // The version changes whenever this class or a base gains or loses declarations.
    // The sum is rounded to single precision once.
    const double own = double(declaredVersion) + 7.0 * double(GetCount() - m_InheritedCount);
    // Example: a root declared as 1 with 2 properties gets 1 + 14 = 15. A class on it declared as
    // 1 with 3 of its own gets 3 x 15 + 1 + 21 = 67. Changing the order or precision of this sum
    // can change the bits that stored records are compared with.
    m_Version = static_cast<float>(m_pBase ? 3.0 * double(m_pBase->m_Version) + own : own);
}

// Leaves the base's derived list first, so that no dead pointer stays there. This reads the base,
// which must still exist.
CClassDescriptor::~CClassDescriptor()
{
    if (m_pBase) {
        CGrowArray<CClassDescriptor*>& siblings = m_pBase->m_Derived;
        for (uint32_t i = 0; i < siblings.GetCount(); ++i) {
            if (siblings[i] == this) {
                siblings.RemoveAt(i);
                break;
            }
        }
    }
    for (CPropertyDecl* decl : m_Decls)
        delete decl;
    delete m_pDynamicList;
}

// A null declaration is ignored. An unchanged count means nothing was added; a declaration that
// found no room has been deleted, so the caller must not use it afterwards.
uint32_t CClassDescriptor::AddPropertyDecl(CPropertyDecl* decl)
{
    if (decl) {
        const uint32_t before = m_Decls.GetCount();
        m_Decls.Add(decl);
        if (m_Decls.GetCount() == before)
            delete decl; // no memory for the entry
    }
    return m_Decls.GetCount();
}

// Before the class has declared anything itself, this is the last inherited clone, or null when
// there is none.
CPropertyDecl* CClassDescriptor::GetLastPropertyDecl() const
{
    return m_Decls.GetCount() ? m_Decls[m_Decls.GetCount() - 1] : nullptr;
}

const char* CClassDescriptor::GetItemName(int32_t index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0 || uint32_t(index) >= m_Decls.GetCount())
        return nullptr;
    return m_Decls[uint32_t(index)]->GetName();
}

CObject* CClassDescriptor::Construct() const { return m_Factory && !IsAbstract() ? m_Factory() : nullptr; }

// The block's layout is known only to the class's array factory. It must be read and freed through
// GetArrayItem and DestroyArray of the same class, not with delete.
void* CClassDescriptor::ConstructArray(uint32_t count) const
{
    return m_pArrayFactory && !IsAbstract() ? m_pArrayFactory->m_pConstruct(count) : nullptr;
}

void CClassDescriptor::DestroyArray(void* array) const
{
    if (array && m_pArrayFactory)
        m_pArrayFactory->m_pDestroy(array);
}

// The factory finds the item because the distance between items depends on the concrete class. The
// index is passed on unchecked.
CObject* CClassDescriptor::GetArrayItem(void* array, uint32_t index) const
{
    return array && m_pArrayFactory ? m_pArrayFactory->m_pItem(array, index) : nullptr;
}

uint32_t CClassDescriptor::GetDepth() const
{
    uint32_t depth = 0;
    // Counts the steps up to the root: a class whose base derives directly from CObject has depth
    // 2.
    for (const CClassDescriptor* d = m_pBase; d; d = d->m_pBase)
        ++depth;
    return depth;
}

bool CClassDescriptor::IsDerivedFrom(const CClassDescriptor* other) const
{
    if (!other)
        return true;
    for (const CClassDescriptor* d = this; d; d = d->m_pBase) {
        if (d == other)
            return true;
    }
    return false;
}

CPropertyDecl* CClassDescriptor::FindDecl(const CStr& name) const
{
    // Declarations are compared with narrow text, so a wide name is converted first. The local
    // copy keeps the characters alive during the search.
    if (name.IsWide()) {
        const CStr narrow = name.ToNarrowText();
        return FindDecl(narrow.GetText(), narrow.GetLength());
    }
    return FindDecl(name.GetText(), name.GetLength());
}

CPropertyDecl* CClassDescriptor::FindDecl(const char* name) const
{
    // A null name is searched as an empty one.
    return name ? FindDecl(name, unsigned(std::strlen(name))) : FindDecl("", 0);
}

CPropertyDecl* CClassDescriptor::FindDecl(const char* name, unsigned length) const
{
    const uint32_t count = m_Decls.GetCount();
    if (count == 0)
        return nullptr;
    // The cursor may come from a longer list of another class, or stand just past the end after
    // the last property was found.
    if (s_FindCursor >= count)
        s_FindCursor = 0;
    // With properties A, B, C and the cursor at 0, finding A moves it to 1, so B then matches at
    // once. A miss costs one extra comparison before the full scan.
    if (m_Decls[s_FindCursor]->HasName(name, length))
        return m_Decls[s_FindCursor++];
    for (uint32_t i = 0; i < count; ++i) {
        if (m_Decls[i]->HasName(name, length)) {
            s_FindCursor = i + 1;
            return m_Decls[i];
        }
    }
    // Old names are tried only after every current name has failed, so a current name wins over
    // another property's old one. The cursor stays where it was.
    for (uint32_t i = 0; i < count; ++i) {
        if (m_Decls[i]->HasOldName(name, length))
            return m_Decls[i];
    }
    return nullptr;
}

CPropertyDecl* CClassDescriptor::FindDeclByMatch(const CStr& name) const
{
    // The first match in list order wins, so inherited declarations come before the class's own.
    // The shared cursor is neither used nor moved.
    for (CPropertyDecl* decl : m_Decls) {
        if (decl->MatchesName(name))
            return decl;
    }
    return nullptr;
}

void CClassDescriptor::GetDisplayName(CStr& out, const char* strip) const
{
    const char* name = m_Name;
    // "CMenu" becomes "Menu", while "Color" keeps its C because a lower-case letter follows.
    if (name[0] == 'C' && name[1] >= 'A' && name[1] <= 'Z')
        ++name;
    out = name;
    // A strip text equal to the whole name is left in place, since removing it would leave an
    // empty name: "CButton" with "Button" stays "Button".
    if (!strip || !strip[0] || out.CompareNoCase(strip) == 0)
        return;
    if (out.StripSuffixNoCase(strip))
        return;
    // Reached only when the text is no suffix: "CButtonMenu" with "Button" gives "Menu", as does
    // "CMenuButton" through the suffix step above.
    const int at = out.Find(strip);
    if (at >= 0)
        out.Delete(unsigned(at), unsigned(CStr(strip).GetLength()));
}
