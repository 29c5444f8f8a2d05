#pragma once

#include "graphics/frames/Frame.h"
#include "graphics/images/LoadFilter.h"
#include "objects/libraries/ResourceLibrary.h"

class CClassDescriptor;

// The library of the menus' images ("Frames"). An item is named after a TGA image below
// the folder but its pixels come from the frame's master and caches in "Cache"
// (CFrame::Load); its object is of the class its property file "<name>.txt" names,
// else of the default item class, and is saved to that property file, never to the
// image. Without source images the folder's items are the ".Frame" masters in "Cache".
class CFrameLibrary : public CResourceLibrary<CFrame>
{
public:
    // Unnamed and unregistered until SetSource.
    explicit CFrameLibrary(CClassDescriptor* defaultItemClass);
    ~CFrameLibrary() override;

    // Adds copies of the filters of the list to the library's own and marks it set.
    void SetLoadFilters(const CLoadFilter& filters);
    // Adds copies of the library's filters to the out list; the first time, with
    // nothing set, the library takes copies of the default frame filters first.
    void GetLoadFilters(CLoadFilter& out);

    // The frame of the item (the object slot is not used): a fresh copy of the
    // library's filters for every load, so a frame may edit its own.
    CObject* LoadItemFile(const CStr& folder, const CStr& fileName, CObject** objectSlot) override;

private:
    CLoadFilter m_LoadFilters;
    CClassDescriptor* m_DefaultItemClass;
    bool m_LoadFiltersSet = false;
};

// The one "Frames" library, of CStandAloneFrame items; built unnamed on first use and
// opened by the first menu session.
CFrameLibrary& GetFrameLibrary();
