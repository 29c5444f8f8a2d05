#pragma once

#include "graphics/frames/ColorTable.h"

#include <cstdint>

// CColorTable::Lookup over one range of entries for every pixel of a frame: a palette
// (kind 1) is searched through its channels read once, and the colour asked last is
// remembered, so the runs of equal pixels that images are made of cost one search.
// Other kinds answer through the table itself, as they do anyway.
class CPaletteLookup
{
public:
    // A null table answers 0 for every colour.
    CPaletteLookup(CColorTable* table, int32_t first, int32_t end);
    CPaletteLookup(const CPaletteLookup&) = delete;
    CPaletteLookup& operator=(const CPaletteLookup&) = delete;

    uint8_t Lookup(int red, int green, int blue);
    // The table holds data (an empty table answers 0 for every colour).
    bool HasData() const { return m_pTable && m_pTable->HasData(); }

private:
    CColorTable* m_pTable;
    int32_t m_First;
    int32_t m_End;
    bool m_IsPalette;
    bool m_HasLast = false;
    uint32_t m_LastColor = 0;
    uint8_t m_LastIndex = 0;
    CPaletteChannels m_Channels;
};
