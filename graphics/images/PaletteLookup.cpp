/*
 * Finds the table entry for a colour, skipping the search when a palette is asked for the same
 * colour twice in a row.
 */
#include "graphics/images/PaletteLookup.h"

namespace {

const CColorTable g_NoTable;

} // namespace

CPaletteLookup::CPaletteLookup(CColorTable* table, int32_t first, int32_t end)
    : m_pTable(table), m_First(first), m_End(end), m_IsPalette(table && table->GetKind() == CColorTable::kKindPalette),
      m_Channels(table ? *table : g_NoTable)
{
}

uint8_t CPaletteLookup::Lookup(int red, int green, int blue)
{
    if (!HasData())
        return 0;
    if (!m_IsPalette)
        return m_pTable->Lookup(red, green, blue, m_First, m_End);
    const uint32_t color = uint32_t(red & 255) << 16 | uint32_t(green & 255) << 8 | uint32_t(blue & 255);
    // The flag is needed because m_LastColor starts at 0: a first black pixel would otherwise
    // match it and get index 0 unsearched.
    if (!m_HasLast || color != m_LastColor) {
        m_LastIndex = m_Channels.FindNearest(red, green, blue, m_First, m_End);
        m_LastColor = color;
        m_HasLast = true;
    }
    return m_LastIndex;
}
