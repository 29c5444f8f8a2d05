/*
 * Builds the one shared library of sequences and loads each item through a copy of filters that
 * are fetched once and then reused.
 */
#include "objects/libraries/SequenceLibrary.h"

#include "graphics/sequences/SequenceFiles.h"

CSequenceLibrary::CSequenceLibrary() : CResourceLibrary<CSequence>(LibraryOfFolders(GetSequenceCacheTag())) {}

// The filters, a member, go before the items the template's destructor deletes.
CSequenceLibrary::~CSequenceLibrary() = default;

void CSequenceLibrary::GetLoadFilters(CLoadFilter& out)
{
    // The flag, not an empty list, marks the fetch as done, so empty defaults are not fetched
    // again.
    if (!m_LoadFiltersSet) {
        GetDefaultSequenceLoadFilters().CopyListTo(m_LoadFilters);
        m_LoadFiltersSet = true;
    }
    m_LoadFilters.CopyListTo(out);
}

CObject* CSequenceLibrary::LoadItemFile(const CStr& folder, const CStr& fileName, CObject** objectSlot)
{
    auto* sequence = new CSequence;
    if (!sequence)
        return nullptr;
    // Filled before Load, so code reading the slot during the load finds this sequence.
    if (objectSlot)
        *objectSlot = sequence;
    CLoadFilter filters;
    GetLoadFilters(filters);
    sequence->Load(folder.GetText(), fileName.GetText(), &filters);
    return sequence;
}

CSequenceLibrary& GetSequenceLibrary()
{
    static CSequenceLibrary library;
    return library;
}
