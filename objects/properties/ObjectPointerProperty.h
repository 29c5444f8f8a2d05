#pragma once

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/classes/PropertyDecl.h"

#include <cstdint>
#include <new>

// An owning pointer to an object: replacing or releasing it deletes the object it
// held. The member type of object properties and of their record arrays.
template <typename T>
class CObjectPtr
{
public:
    CObjectPtr() = default;
    explicit CObjectPtr(T* object) : m_pObject(object) {}
    ~CObjectPtr() { delete m_pObject; }
    CObjectPtr(const CObjectPtr&) = delete;
    CObjectPtr& operator=(const CObjectPtr&) = delete;
    CObjectPtr(CObjectPtr&& other) noexcept : m_pObject(other.m_pObject) { other.m_pObject = nullptr; }
    CObjectPtr& operator=(CObjectPtr&& other) noexcept
    {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }

    T* Get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }
    // Takes the object over and deletes the one held before.
    void Reset(T* object = nullptr)
    {
        T* old = m_pObject;
        m_pObject = object;
        if (old != object)
            delete old;
    }
    // Gives the object up without deleting it.
    T* Detach()
    {
        T* object = m_pObject;
        m_pObject = nullptr;
        return object;
    }

private:
    T* m_pObject = nullptr;
};

// A member that owns one sub-object whose class the file names: the key's value is a
// class name that must be the required base class or derived from it, followed by
// the sub-object's block:
//
//     <TAB…>Key=CClassName
//     <TAB…>{
//     <TAB…><TAB>Property=Value
//     <TAB…>}
//
// A sub-object may also be written flat (its properties among its parent's lines,
// starting with the base's first own property). Binary form: the class name as a
// sized text (empty for null), then the sub-object's record.
class CObjectPointerProperty : public CPropertyDecl
{
public:
    static constexpr uint32_t kMaxBinaryClassNameLength = 255;

    CObjectPointerProperty(const char* name, CClassDescriptor* requiredBase, CClassDescriptor* defaultClass,
                           bool listed);

    // The member's object, and its replacement (the old object is deleted).
    virtual CObject* GetObject(const void* target) const = 0;
    virtual void StoreObject(void* target, CObject* object) const = 0;
    // Through the setter when there is one (it takes the object over), else stored.
    virtual void HandOver(void* target, CObject* object) const = 0;
    // Gives the member's object up without deleting it; the member holds null.
    virtual CObject* DetachObject(void* target) const = 0;

    void ResetValue(void* target) const override;
    void CopyValue(void* target, const void* source, const CPropertyDecl& sourceDecl) const override;
    void EndLoadValue(void* target, bool referencesDisabled) const override;
    void NotifyValue(void* target) const override;
    void VisitValue(void* target, CObjectVisitor& visitor) const override;

    void ValueToString(const void* target, CStr& out) const override;
    bool ReadValue(void* target, const CStr& text, CPropertyFile* file) const override;
    bool ReadProperty(void* target, const CStr& key, const CStr& text, CPropertyFile* file,
                      int32_t lineStart) const override;
    bool ShouldSave(const void* target) const override;
    bool IsDefaultValue(const void* target) const override;
    void WriteValue(const void* target, CPropertyFile& file) const override;
    void WriteBinary(const void* target, CPropertyFile& file) const override;
    bool ReadBinary(void* target, CPropertyFile& file) const override;
    bool MatchesName(const CStr& key) const override;

    CClassDescriptor* GetRequiredBase() const { return m_pRequiredBase; }
    CClassDescriptor* GetDefaultClass() const { return m_pDefaultClass; }
    // A narrower required base; one that is not derived from the current one is
    // refused, so the member's type always holds what is stored.
    void SetRequiredBase(CClassDescriptor* base);
    void SetDefaultClass(CClassDescriptor* defaultClass) { m_pDefaultClass = defaultClass; }

    // The object this declaration keeps in the object's dynamic values, or null.
    CObject* GetDynamicValue(const CObject* object) const;
    void SetDynamicValue(CObject* object, CObject* value) const;

private:
    // The class named by the text, checked against the required base; null (after
    // the fatal report, or for an untrusted file) when it may not be used.
    CClassDescriptor* CheckClass(const CStr& text, CPropertyFile* file) const;

    CClassDescriptor* m_pRequiredBase;
    CClassDescriptor* m_pDefaultClass;
};

// The object property of a member CObjectPtr<T> (or of such a storage value). The
// required base is T's class unless the declaration names a class derived from it.
template <typename T>
class TObjectPointerProperty : public CObjectPointerProperty
{
public:
    using ValueType = CObjectPtr<T>;
    using SetterType = TSetter<T*>;

    TObjectPointerProperty(const char* name, TMemberRef<CObjectPtr<T>> member, CClassDescriptor* defaultClass,
                           bool listed = false)
        : CObjectPointerProperty(name, T::GetStaticDescriptor(), defaultClass, listed), m_Member(member)
    {
    }
    CPropertyDecl* Clone() const override { return new TObjectPointerProperty(*this); }
    uint32_t GetValueSize() const override { return sizeof(CObjectPtr<T>); }

    void InitValue(void* target) const override
    {
        if (m_Member.IsStorage())
            new (target) CObjectPtr<T>();
        else
            m_Member.Get(target).Reset();
    }
    void ReleaseValue(void* target) const override
    {
        if (m_Member.IsStorage())
            static_cast<CObjectPtr<T>*>(target)->~CObjectPtr<T>();
        else
            m_Member.Get(target).Reset();
    }

    CObject* GetObject(const void* target) const override { return m_Member.Get(target).Get(); }
    void StoreObject(void* target, CObject* object) const override { m_Member.Get(target).Reset(Cast(object)); }
    CObject* DetachObject(void* target) const override { return m_Member.Get(target).Detach(); }
    void HandOver(void* target, CObject* object) const override
    {
        if (m_Setter && !m_Member.IsStorage())
            m_Setter.Call(target, Cast(object));
        else
            StoreObject(target, object);
    }

    void SetSetter(SetterType setter) { m_Setter = setter; }
    T* GetValue(const void* target) const { return m_Member.Get(target).Get(); }

private:
    // Every object stored here is a kind of the required base, a class derived from T.
    static T* Cast(CObject* object) { return static_cast<T*>(object); }

    TMemberRef<CObjectPtr<T>> m_Member;
    SetterType m_Setter;
};
