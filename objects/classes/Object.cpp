/*
 * Gives every object its generic behaviour by walking the declarations in its class descriptor and
 * calling one method of each with the object as target. Construction and destruction handle one
 * class level at a time, while notifying, visiting, resetting and copying start from the first
 * inherited declaration. Dynamic values live in a separate store, created on demand and reached
 * through the object's own methods or through the "Dynamic Properties" declaration. Static
 * registrars enter the class and its "Comment" property at load time.
 */
#include "objects/classes/Object.h"

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/classes/DynamicProperties.h"
#include "objects/classes/PropertyDecl.h"
#include "objects/classes/ReferenceReceiver.h"
#include "objects/properties/PropertyDeclarer.h"
#include "objects/properties/StringProperty.h"

// In this constructor GetClassDescriptor still answers for CObject, so only CObject's own
// declarations are initialised; those of a derived class are left to a call made from that class's
// constructor.
CObject::CObject() { InitDeclaredProperties(); }

CObject::~CObject()
{
    DeleteDynamicValues();
    ReleaseDeclaredProperties();
}

void CObject::DeclareProperties(CPropertyDeclarer<CObject>& d)
{
    d.Add(new CDynamicPropertiesProperty("Dynamic Properties", true));
}

CClassDescriptor* CObject::GetStaticDescriptor()
{
    static CClassDescriptor* s_pSlot = nullptr;
    if (!s_pSlot) {
        // The result of new is not stored here: the constructor gets the slot's address and has to
        // fill it, and later calls return what it put there.
        new CClassDescriptor(&s_pSlot, "CObject", 0.0f, CClassDescriptor::kNoBase, sizeof(CObject),
                             EClassKind::Abstract, nullptr, nullptr, [](CClassDescriptor& descriptor) {
                                 CPropertyDeclarer<CObject> d(descriptor);
                                 DeclareProperties(d);
                             });
    }
    return s_pSlot;
}

CClassDescriptor* CObject::GetClassDescriptor() const { return GetStaticDescriptor(); }

void CObject::InitDeclaredProperties()
{
    const CClassDescriptor* descriptor = GetClassDescriptor();
    if (!descriptor)
        return;
    // Only this level's declarations: with 3 inherited of 5 in all, numbers 3 and 4. The others
    // belong to the base classes' levels.
    for (uint32_t i = descriptor->GetInheritedCount(); i < descriptor->GetCount(); ++i)
        descriptor->GetDecl(i)->InitValue(static_cast<CObject*>(this));
    ++m_InitialisedLevels;
}

void CObject::ReleaseDeclaredProperties()
{
    const CClassDescriptor* descriptor = GetClassDescriptor();
    if (!descriptor)
        return;
    for (uint32_t i = descriptor->GetInheritedCount(); i < descriptor->GetCount(); ++i)
        descriptor->GetDecl(i)->ReleaseValue(static_cast<CObject*>(this));
    if (m_InitialisedLevels)
        --m_InitialisedLevels;
}

void CObject::NotifyProperties()
{
    const CClassDescriptor* descriptor = GetClassDescriptor();
    for (uint32_t i = 0; i < descriptor->GetCount(); ++i)
        descriptor->GetDecl(i)->NotifyValue(static_cast<CObject*>(this));
}

void CObject::VisitProperties(CObjectVisitor& visitor)
{
    visitor.VisitObject(this);
    const CClassDescriptor* descriptor = GetClassDescriptor();
    for (uint32_t i = 0; i < descriptor->GetCount(); ++i)
        descriptor->GetDecl(i)->VisitValue(static_cast<CObject*>(this), visitor);
}

void CObject::WriteCustomProperties(CPropertyFile&) const {}

void CObject::WriteCustomBinary(CPropertyFile&) const {}

bool CObject::ReadCustomBinary(CPropertyFile&) { return true; }

void CObject::EndLoad(CReferenceReceiver*) {}

void CObject::ResetToDefaults()
{
    const CClassDescriptor* descriptor = GetClassDescriptor();
    for (uint32_t i = 0; i < descriptor->GetCount(); ++i)
        descriptor->GetDecl(i)->ResetValue(static_cast<CObject*>(this));
}

// The loop climbs the source's bases until one is related to this class. If A has 3 declarations
// and its children B and C have 5 and 6, copying a C into a B stops at A: 0 to 2 are copied, 3 and
// 4 are reset. Positions correspond because inherited declarations come first. The source must be
// another object, since this object's dynamic values are deleted before the source's are read.
void CObject::CopyPropertiesFrom(const CObject& source)
{
    const CClassDescriptor* mine = GetClassDescriptor();
    const CClassDescriptor* theirs = source.GetClassDescriptor();
    while (theirs && !IsKindOf(theirs) && !theirs->IsDerivedFrom(mine))
        theirs = theirs->GetBase();
    if (!theirs)
        return;
    const uint32_t shared = mine->GetCount() < theirs->GetCount() ? mine->GetCount() : theirs->GetCount();
    for (uint32_t i = 0; i < shared; ++i)
        mine->GetDecl(i)->CopyValue(static_cast<CObject*>(this), static_cast<const CObject*>(&source),
                                    *theirs->GetDecl(i));
    for (uint32_t i = shared; i < mine->GetCount(); ++i)
        mine->GetDecl(i)->ResetValue(static_cast<CObject*>(this));
}

uint32_t CObject::GetObjectSize() const { return GetClassDescriptor()->GetObjectSize(); }

void CObject::Describe(CStr& out, const char* strip) const
{
    const CClassDescriptor* descriptor = GetClassDescriptor();
    descriptor->GetDisplayName(out, strip);
    out.Append(" ");
    uint32_t shown = 0;
    // "Dynamic Properties" comes first and is listed, so it takes one of the two places even when
    // its text is empty. Unlisted declarations are passed over without using up a place.
    for (uint32_t i = 0; i < descriptor->GetCount() && shown < 2; ++i) {
        const CPropertyDecl* decl = descriptor->GetDecl(i);
        if (!decl->IsListed())
            continue;
        CStr text;
        decl->ValueToString(static_cast<const CObject*>(this), text);
        out.Append(text);
        out.Append(" ");
        ++shown;
    }
}

bool CObject::IsKindOf(const CClassDescriptor* descriptor) const
{
    return GetClassDescriptor()->IsDerivedFrom(descriptor);
}

CObject* CObject::CreateInstance() const { return GetClassDescriptor()->Construct(); }

CObject* CObject::Clone() const
{
    CObject* copy = CreateInstance();
    // The copy has the same class, so every declaration is copied; members that no declaration
    // covers keep what construction gave them.
    if (copy)
        copy->CopyPropertiesFrom(*this);
    return copy;
}

void* CObject::GetDynamicValue(const CPropertyDecl* decl) const
{
    return m_pDynamicValues ? m_pDynamicValues->Get(decl) : nullptr;
}

CDynamicPropertyValues* CObject::GetOrCreateDynamicValues()
{
    if (!m_pDynamicValues)
        m_pDynamicValues = new CDynamicPropertyValues();
    return m_pDynamicValues;
}

void* CObject::GetOrAddDynamicValue(const CPropertyDecl* decl)
{
    CDynamicPropertyValues* values = GetOrCreateDynamicValues();
    return values ? values->GetOrAdd(decl) : nullptr;
}

void CObject::RemoveDynamicValue(const CPropertyDecl* decl)
{
    if (m_pDynamicValues)
        m_pDynamicValues->Remove(decl);
}

void CObject::DeleteDynamicValues()
{
    delete m_pDynamicValues;
    m_pDynamicValues = nullptr;
}

// GetStaticDescriptor builds the descriptor on demand, so this works whether other files' static
// objects are constructed before or after it.
static CClassRegistrar s_Registrar(CObject::GetStaticDescriptor());
// Every object accepts a "Comment" line.
static CDynamicPropertyRegistrar s_CommentRegistrar(new CStringProperty("Comment", TMemberRef<CStr>(), nullptr, true),
                                                    CObject::GetStaticDescriptor());
