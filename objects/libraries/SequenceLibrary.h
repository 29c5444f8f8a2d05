#pragma once

#include "graphics/images/LoadFilter.h"
#include "graphics/sequences/Sequence.h"
#include "objects/libraries/ResourceLibrary.h"

// The library of the menus' animations ("Sequences"). Its items are the folders whose
// names begin with "-" ('Resources/Cursors/-Wait' is the item 'Cursors/Wait'); an item
// folder is not searched for further items. Each sequence loads from its cache and
// master files below "Cache" with the library's load filters; without item folders the
// ".Sequence" masters in "Cache" name the items. A sequence is saved to the
// "Properties.txt" of its item folder.
class CSequenceLibrary : public CResourceLibrary<CSequence>
{
public:
    // Unnamed and unregistered until SetSource.
    CSequenceLibrary();
    ~CSequenceLibrary() override;

    // Adds copies of the library's filters to the out list; the first time, the
    // library takes copies of the default sequence filters.
    void GetLoadFilters(CLoadFilter& out);

    // A new sequence, held by the slot while it loads (CSequence::Load with a copy of
    // the library's filters). It is returned whether or not it loaded: a sequence
    // whose files do not read stays the item's object, without frames.
    CObject* LoadItemFile(const CStr& folder, const CStr& fileName, CObject** objectSlot) override;

private:
    CLoadFilter m_LoadFilters;
    bool m_LoadFiltersSet = false;
};

// The one "Sequences" library; built unnamed on first use and opened by the first
// menu session.
CSequenceLibrary& GetSequenceLibrary();
