#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"

// What EndLoad receives: a slot for a referenced object and the class it must be a
// kind of. Property files of this system carry no references, so readers hand out
// the default receiver, which accepts no object.
class CReferenceReceiver
{
public:
    CReferenceReceiver(CObject** slot, const CClassDescriptor* requiredClass)
        : m_pSlot(slot), m_pRequiredClass(requiredClass)
    {
    }
    virtual ~CReferenceReceiver() = default;

    // Stores the object when it is a kind of the required class, else null.
    virtual void Receive(CObject* object);
    virtual CObject* Get() const { return m_pSlot ? *m_pSlot : nullptr; }
    virtual const CClassDescriptor* GetRequiredClass() const { return m_pRequiredClass; }

    // Requires CClassThatCanNotBeConstructedOrDerivedFrom.
    static CReferenceReceiver& GetDefault();

private:
    CObject** m_pSlot;
    const CClassDescriptor* m_pRequiredClass;
};

// Stands for no class at all: abstract, nothing derives from it.
class CClassThatCanNotBeConstructedOrDerivedFrom : public CObject
{
    ZM_DECLARE_CLASS(CClassThatCanNotBeConstructedOrDerivedFrom);

private:
    CClassThatCanNotBeConstructedOrDerivedFrom();
    ~CClassThatCanNotBeConstructedOrDerivedFrom() override;
};
