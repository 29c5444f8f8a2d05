/*
 * Wraps a color table in a registered object, so that copying the object copies the table as well,
 * which is a plain member and not a declared property.
 */
#include "graphics/frames/PaletteHolder.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

CPaletteHolder::CPaletteHolder() { InitDeclaredProperties(); }

CPaletteHolder::~CPaletteHolder() { ReleaseDeclaredProperties(); }

void CPaletteHolder::CopyPropertiesFrom(const CObject& source)
{
    // A source of another class fails the cast below and leaves m_Table unchanged.
    CObject::CopyPropertiesFrom(source);
    if (const auto* holder = dynamic_cast<const CPaletteHolder*>(&source))
        m_Table.CopyFrom(holder->m_Table);
}

void CPaletteHolder::DeclareProperties(CPropertyDeclarer<CPaletteHolder>&) {}

CClassDescriptor* CPaletteHolder::GetStaticDescriptor()
{
    return DescribeClass<CPaletteHolder, CObject>("CPaletteHolder", 1.0f);
}

static CClassRegistrar s_Registrar(CPaletteHolder::GetStaticDescriptor());
