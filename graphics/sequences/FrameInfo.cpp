/*
 * Gives the members of the two strip header classes their property names and defaults, so that
 * shared property code can store and restore a header as text, and registers both classes during
 * static initialization.
 */
#include "graphics/sequences/FrameInfo.h"

#include "objects/classes/ClassRegistry.h"
#include "objects/properties/PropertyDeclarer.h"

CFrameInfo::CFrameInfo() { InitDeclaredProperties(); }

CFrameInfo::~CFrameInfo() { ReleaseDeclaredProperties(); }

void CFrameInfo::DeclareProperties(CPropertyDeclarer<CFrameInfo>& d)
{
    // An item read without these keys keeps Left 0 and Right 0, an empty place, so it yields a
    // frame without pixels rather than a failed load.
    d.IntVariant("Left",             &CFrameInfo::m_Left,             0);
    d.IntVariant("Top",              &CFrameInfo::m_Top,              0);
    d.IntVariant("Right",            &CFrameInfo::m_Right,            0);
    d.IntVariant("Bottom",           &CFrameInfo::m_Bottom,           0);
    d.Int       ("UpperLeftXOffset", &CFrameInfo::m_UpperLeftXOffset, 0);
    d.Int       ("UpperLeftYOffset", &CFrameInfo::m_UpperLeftYOffset, 0);
}

CClassDescriptor* CFrameInfo::GetStaticDescriptor() { return DescribeClass<CFrameInfo, CObject>("CFrameInfo", 3.0f); }

static CClassRegistrar s_FrameInfoRegistrar(CFrameInfo::GetStaticDescriptor());

CSequenceFrameInfoList::CSequenceFrameInfoList() { InitDeclaredProperties(); }

CSequenceFrameInfoList::~CSequenceFrameInfoList() { ReleaseDeclaredProperties(); }

void CSequenceFrameInfoList::DeclareProperties(CPropertyDeclarer<CSequenceFrameInfoList>& d)
{
    // Items are kept in frame order and a null one holds its index, since the master's reader and
    // writer match items to frames by position.
    d.RecordArray("Frame Infos", &CSequenceFrameInfoList::m_ChildList,       ObjectElement<CFrameInfo>("Frame Info"))
        .MemberName("m_ChildList");
    d.Byte       ("WasRLE",      &CSequenceFrameInfoList::m_WasRle,          false);
    // When absent the flags are 0, so the master's reader finds kLoadDoDither clear and does not
    // dither.
    d.NamedInt   ("Flags",       &CSequenceFrameInfoList::m_Flags,           0);
    d.NamedInt   ("BlitType",    &CSequenceFrameInfoList::m_BlitType,        0);
    d.Float      ("FPS",         &CSequenceFrameInfoList::m_FramesPerSecond, 0.0f);
}

CClassDescriptor* CSequenceFrameInfoList::GetStaticDescriptor()
{
    return DescribeClass<CSequenceFrameInfoList, CObject>("CSequenceFrameInfoList", 2.0f);
}

static CClassRegistrar s_FrameInfoListRegistrar(CSequenceFrameInfoList::GetStaticDescriptor());
