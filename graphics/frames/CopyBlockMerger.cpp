/*
 * Resets the merger for each copy; row -2 keeps row 0 from counting as the next row.
 */
#include "graphics/frames/CopyBlockMerger.h"

void CCopyBlockMerger::Begin()
{
    m_Blocks[0].RemoveAll();
    m_Blocks[1].RemoveAll();
    m_Open = 0;
    m_Row = -2;
    m_Scan = 0;
}
