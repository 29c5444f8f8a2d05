#pragma once

// objects/properties/: the property types, one pair of files each (ByteProperty.h,
// ChoiceProperty.h, StringProperty.h, ...), the member types CObjectPtr, CRecordArray and
// CObjectArray, and here CPropertyDeclarer, DescribeClass and the element makers.

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/properties/ByteProperty.h"
#include "objects/properties/ChoiceProperty.h"
#include "objects/properties/FloatProperty.h"
#include "objects/properties/IntPairProperty.h"
#include "objects/properties/IntProperty.h"
#include "objects/properties/ObjectArrayProperty.h"
#include "objects/properties/ObjectPointerProperty.h"
#include "objects/properties/RecordArrayProperty.h"
#include "objects/properties/StringProperty.h"
#include "runtime/strings/ArrayStorage.h"

#include <cstdint>
#include <type_traits>

class CColor;
class CColorPropertyDecl;

// How a persistent class is declared. In the header:
//
//     class CAssetVersionInfo : public CObject
//     {
//         ZM_DECLARE_CLASS(CAssetVersionInfo);
//     public:
//         CAssetVersionInfo();
//         ~CAssetVersionInfo() override;
//         int32_t m_VersionNumber;
//         CStr m_InfoString;
//     };
//
// In the .cpp, the constructor and destructor, the property table in write order,
// and at the end the descriptor accessor and the registrar:
//
//     CAssetVersionInfo::CAssetVersionInfo() { InitDeclaredProperties(); }
//     CAssetVersionInfo::~CAssetVersionInfo() { ReleaseDeclaredProperties(); }
//
//     void CAssetVersionInfo::DeclareProperties(CPropertyDeclarer<CAssetVersionInfo>& d)
//     {
//         d.Int   ("Version Number", &CAssetVersionInfo::m_VersionNumber, 0,  {},  "Data set version");
//         d.String("Info String",    &CAssetVersionInfo::m_InfoString,    "",       "What changed");
//     }
//
//     CClassDescriptor* CAssetVersionInfo::GetStaticDescriptor()
//     {
//         return DescribeClass<CAssetVersionInfo, CObject>("CAssetVersionInfo", 0);
//     }
//     static CClassRegistrar s_Registrar(CAssetVersionInfo::GetStaticDescriptor());
//
// Every declaration takes the key (with its optional "group/" prefix), the member,
// the default, the range or list where the type has one, and the help text; options
// follow as calls on the result: .Listed(), .OldName("..."), .Setter(&C::SetX),
// .Unit("Pixels"), .NamedValue(v, "name"), .ValueCheck(&check), ...

template <typename T>
struct TRange
{
    T m_Min{};
    T m_Max{};
};

// The default of a colour declaration.
struct CRgbaDefault
{
    int m_Red = 0;
    int m_Green = 0;
    int m_Blue = 0;
    int m_Alpha = 255;
};

// Options of the declaration just added. A null declaration (no memory) takes none.
template <typename D, typename Owner>
class TDeclOptions
{
public:
    explicit TDeclOptions(D* decl) : m_pDecl(decl) {}

    D* Get() const { return m_pDecl; }
    TDeclOptions& Listed()
    {
        if (m_pDecl)
            m_pDecl->SetListed(true);
        return *this;
    }
    TDeclOptions& OldName(const char* name)
    {
        if (m_pDecl)
            m_pDecl->SetOldName(name);
        return *this;
    }
    template <typename V>
    TDeclOptions& Setter(void (Owner::*setter)(V))
        requires requires(D& d) { d.SetSetter(typename D::SetterType(setter)); }
    {
        if (m_pDecl)
            m_pDecl->SetSetter(typename D::SetterType(setter));
        return *this;
    }
    TDeclOptions& Unit(const char* unit)
        requires requires(D& d) { d.SetUnit(unit); }
    {
        if (m_pDecl)
            m_pDecl->SetUnit(unit);
        return *this;
    }
    TDeclOptions& Step(float step)
        requires requires(D& d) { d.SetStep(step); }
    {
        if (m_pDecl)
            m_pDecl->SetStep(step);
        return *this;
    }
    TDeclOptions& NamedValue(uint32_t value, const char* name)
        requires requires(D& d) { d.AddNamedValue(value, name); }
    {
        if (m_pDecl)
            m_pDecl->AddNamedValue(value, name);
        return *this;
    }
    TDeclOptions& MemberName(const char* name)
        requires requires(D& d) { d.SetMemberName(name); }
    {
        if (m_pDecl)
            m_pDecl->SetMemberName(name);
        return *this;
    }
    TDeclOptions& ValueCheck(const CChoiceValueCheck* check)
        requires requires(D& d) { d.SetValueCheck(check); }
    {
        if (m_pDecl)
            m_pDecl->SetValueCheck(check);
        return *this;
    }
    TDeclOptions& RequiredBase(CClassDescriptor* base)
        requires requires(D& d) { d.SetRequiredBase(base); }
    {
        if (m_pDecl)
            m_pDecl->SetRequiredBase(base);
        return *this;
    }

private:
    D* m_pDecl;
};

// Appends a class's property declarations to its descriptor, typed on the class so
// that every member and setter must belong to it.
template <typename Owner>
class CPropertyDeclarer
{
public:
    explicit CPropertyDeclarer(CClassDescriptor& descriptor) : m_Descriptor(descriptor) {}

    CClassDescriptor& GetDescriptor() const { return m_Descriptor; }

    // Any declaration (the types of other subsystems); the descriptor takes it over.
    template <typename D>
    TDeclOptions<D, Owner> Add(D* decl, const char* help = nullptr)
    {
        if (decl && help)
            decl->SetHelpText(help);
        const uint32_t before = m_Descriptor.GetCount();
        if (m_Descriptor.AddPropertyDecl(decl) == before)
            decl = nullptr;
        return TDeclOptions<D, Owner>(decl);
    }

    TDeclOptions<CIntProperty, Owner> Int(const char* key, int32_t Owner::*member, int32_t defaultValue,
                                          TRange<int32_t> range = {}, const char* help = nullptr)
    {
        return Add(new CIntProperty(key, member, defaultValue, range.m_Min, range.m_Max), help);
    }
    TDeclOptions<CIntPropertyVariant, Owner> IntVariant(const char* key, int32_t Owner::*member,
                                                        int32_t defaultValue, TRange<int32_t> range = {},
                                                        const char* help = nullptr)
    {
        return Add(new CIntPropertyVariant(key, member, defaultValue, range.m_Min, range.m_Max), help);
    }
    TDeclOptions<CIntNamedValuesProperty, Owner> NamedInt(const char* key, uint32_t Owner::*member,
                                                          uint32_t defaultValue, TRange<uint32_t> range = {},
                                                          const char* help = nullptr)
    {
        return Add(new CIntNamedValuesProperty(key, member, defaultValue, range.m_Min, range.m_Max), help);
    }
    TDeclOptions<CByteProperty, Owner> Byte(const char* key, uint8_t Owner::*member, bool defaultValue,
                                            const char* help = nullptr)
    {
        return Add(new CByteProperty(key, member, defaultValue), help);
    }
    TDeclOptions<CFlagBitProperty, Owner> FlagBit(const char* key, uint32_t Owner::*field, bool defaultOn,
                                                  uint32_t mask, const char* help = nullptr)
    {
        return Add(new CFlagBitProperty(key, field, mask, defaultOn), help);
    }
    TDeclOptions<CFloatProperty, Owner> Float(const char* key, float Owner::*member, float defaultValue,
                                              TRange<float> range = {}, const char* help = nullptr)
    {
        return Add(new CFloatProperty(key, member, defaultValue, range.m_Min, range.m_Max), help);
    }
    TDeclOptions<CStringProperty, Owner> String(const char* key, CStr Owner::*member, const char* defaultText,
                                                const char* help = nullptr)
    {
        return Add(new CStringProperty(key, member, defaultText), help);
    }
    // A string kept with its translated form.
    TDeclOptions<CStringProperty, Owner> String(const char* key, CStringPair Owner::*member,
                                                const char* defaultText, const char* help = nullptr)
    {
        return Add(new CStringProperty(key, member, defaultText), help);
    }
    // The default name must live as long as the declaration (a literal).
    TDeclOptions<CListChoiceProperty, Owner> Choice(const char* key, int32_t Owner::*member,
                                                    const char* defaultName, CListInterface* list,
                                                    const char* help = nullptr)
    {
        return Add(new CListChoiceProperty(key, member, list, defaultName), help);
    }
    template <typename T>
    TDeclOptions<TObjectPointerProperty<T>, Owner> Object(const char* key, CObjectPtr<T> Owner::*member,
                                                          CClassDescriptor* defaultClass = nullptr,
                                                          const char* help = nullptr)
    {
        return Add(new TObjectPointerProperty<T>(key, member, defaultClass), help);
    }
    // A colour in its alpha form. The colour and its declaration live in graphics/,
    // above this layer: a class that declares one includes
    // graphics/frames/ColorPropertyDecl.h, and D stays unnamed here until then.
    template <typename D = CColorPropertyDecl>
    TDeclOptions<D, Owner> Color(const char* key, CColor Owner::*member, CRgbaDefault defaultValue,
                                 const char* help = nullptr)
    {
        return Add(new D(key, member, defaultValue.m_Red, defaultValue.m_Green, defaultValue.m_Blue,
                         defaultValue.m_Alpha, true),
                   help);
    }
    TDeclOptions<CIntPairProperty, Owner> IntPair(const char* key, CIntPair Owner::*member, CIntPair defaultValue,
                                                  const char* help = nullptr)
    {
        return Add(new CIntPairProperty(key, member, defaultValue), help);
    }
    // The element declaration (see the element makers below) is taken over.
    template <typename E, typename D>
    TDeclOptions<TRecordArrayProperty<E>, Owner> RecordArray(const char* key, CRecordArray<E> Owner::*member,
                                                             D* element, const char* help = nullptr)
    {
        static_assert(std::is_same_v<typename D::ValueType, E>, "the element declaration must describe E");
        auto* decl = new TRecordArrayProperty<E>(key, member, element);
        if (!decl)
            delete element;
        return Add(decl, help);
    }
    template <typename T>
    TDeclOptions<TObjectArrayProperty<T>, Owner> ObjectArray(const char* key, CObjectArray<T> Owner::*member,
                                                             const char* help = nullptr)
    {
        return Add(new TObjectArrayProperty<T>(key, member), help);
    }

private:
    CClassDescriptor& m_Descriptor;
};

// Element declarations of record arrays, and free-standing declarations of dynamic
// values: they describe a value on its own, not a member.
template <typename T>
TObjectPointerProperty<T>* ObjectElement(const char* key, CClassDescriptor* defaultClass = nullptr)
{
    return new TObjectPointerProperty<T>(key, TMemberRef<CObjectPtr<T>>(), defaultClass);
}
inline CIntProperty* IntElement(const char* key, int32_t defaultValue = 0, TRange<int32_t> range = {})
{
    return new CIntProperty(key, TMemberRef<int32_t>(), defaultValue, range.m_Min, range.m_Max);
}
inline CIntNamedValuesProperty* NamedIntElement(const char* key, uint32_t defaultValue = 0,
                                                TRange<uint32_t> range = {})
{
    return new CIntNamedValuesProperty(key, TMemberRef<uint32_t>(), defaultValue, range.m_Min, range.m_Max);
}
inline CStringProperty* StringElement(const char* key, const char* defaultText = nullptr)
{
    return new CStringProperty(key, TMemberRef<CStr>(), defaultText);
}
inline CFloatProperty* FloatElement(const char* key, float defaultValue = 0.0f, TRange<float> range = {})
{
    return new CFloatProperty(key, TMemberRef<float>(), defaultValue, range.m_Min, range.m_Max);
}

namespace ClassFactories {

template <typename T>
CObject* Construct()
{
    return new T();
}
template <typename T>
void* ConstructArray(uint32_t count)
{
    return ArrayStorage::NewArrayOf<T>(count);
}
template <typename T>
void DestroyArray(void* array)
{
    ArrayStorage::DeleteArrayOf(static_cast<T*>(array));
}
template <typename T>
CObject* ArrayItem(void* array, uint32_t index)
{
    return static_cast<T*>(array) + index;
}
template <typename T>
constexpr CObjectArrayFactory kArrays = {&ConstructArray<T>, &DestroyArray<T>, &ArrayItem<T>};
template <typename T>
void Declare(CClassDescriptor& descriptor)
{
    CPropertyDeclarer<T> declarer(descriptor);
    T::DeclareProperties(declarer);
}

} // namespace ClassFactories

// The descriptor of class T (base Base), built on first use: its base's first, then
// its property table. The version is the declared version mixed with the number of
// declarations (ClassDescriptor.h).
template <typename T, typename Base, EClassKind Kind = EClassKind::Concrete>
CClassDescriptor* DescribeClass(const char* name, float declaredVersion)
{
    static_assert(std::is_base_of_v<Base, T> && std::is_base_of_v<CObject, T>, "T derives from Base and CObject");
    static CClassDescriptor* s_pSlot = nullptr;
    if (!s_pSlot) {
        CClassDescriptor::Factory factory = nullptr;
        const CObjectArrayFactory* arrays = nullptr;
        if constexpr (Kind == EClassKind::Concrete) {
            factory = &ClassFactories::Construct<T>;
            arrays = &ClassFactories::kArrays<T>;
        }
        new CClassDescriptor(&s_pSlot, name, declaredVersion, Base::GetStaticDescriptor(), sizeof(T), Kind,
                             factory, arrays, &ClassFactories::Declare<T>);
    }
    return s_pSlot;
}
