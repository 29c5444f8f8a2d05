#include "graphics/frames/FrameInterface.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

CFrameInterface::CFrameInterface() { InitDeclaredProperties(); }

CFrameInterface::~CFrameInterface() { ReleaseDeclaredProperties(); }

void CFrameInterface::DeclareProperties(CPropertyDeclarer<CFrameInterface>&) {}

CClassDescriptor* CFrameInterface::GetStaticDescriptor()
{
    return DescribeClass<CFrameInterface, CObject, EClassKind::Abstract>("CFrameInterface", 2.0f);
}

static CClassRegistrar s_Registrar(CFrameInterface::GetStaticDescriptor());
