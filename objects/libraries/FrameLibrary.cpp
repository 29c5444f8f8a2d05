/*
 * Loads frames for the library with a set of filters that the library holds itself. LoadItemFile
 * takes a new copy through GetLoadFilters, which fills the library's own list with the defaults if
 * nobody has set one.
 */
#include "objects/libraries/FrameLibrary.h"

#include "graphics/frames/FrameCache.h"
#include "graphics/frames/StandAloneFrame.h"

CFrameLibrary::CFrameLibrary(CClassDescriptor* defaultItemClass)
    : CResourceLibrary<CFrame>(LibraryOfFiles("TGA", "txt", GetFrameCacheTag())), m_DefaultItemClass(defaultItemClass)
{
}

// The filters, a member, go before the items the template's destructor deletes.
CFrameLibrary::~CFrameLibrary() = default;

void CFrameLibrary::SetLoadFilters(const CLoadFilter& filters)
{
    filters.CopyListTo(m_LoadFilters);
    m_LoadFiltersSet = true;
}

void CFrameLibrary::GetLoadFilters(CLoadFilter& out)
{
    // The flag decides, not the length of the list: setting an empty list still counts as set and
    // keeps the defaults out.
    if (!m_LoadFiltersSet) {
        GetDefaultFrameLoadFilters().CopyListTo(m_LoadFilters);
        m_LoadFiltersSet = true;
    }
    m_LoadFilters.CopyListTo(out);
}

CObject* CFrameLibrary::LoadItemFile(const CStr& folder, const CStr& fileName, CObject**)
{
    CLoadFilter filters;
    GetLoadFilters(filters);
    return LoadFrameFromFolder(folder.GetText(), fileName.GetText(), &filters, true, 0, m_DefaultItemClass);
}

CFrameLibrary& GetFrameLibrary()
{
    static CFrameLibrary library(CStandAloneFrame::GetStaticDescriptor());
    return library;
}
