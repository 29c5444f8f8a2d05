#pragma once

#include "runtime/strings/GrowArray.h"
#include "windows/GridWindow.h"

#include <cstdint>

class CCallback;
class CJHeader;
class CMolvixApplicationInformation;

// A word-wrapped text cut at its second line break, with "..." in place of the rest.
CStr CutToTwoLines(const CStr& wrapped);

// The game list of the referral menu: one row per game of a subset of the application
// list "Main", each with the game's picture, title and short description; the row's
// two buttons and its picture button are the list control's windows over the grid.
class CReferralApplicationGrid : public CGridWindow
{
public:
    CReferralApplicationGrid(CJWindow* parent, CJHeader* header, float scale);
    ~CReferralApplicationGrid() override;

    // White, the picture's grey square with a black edge, the title and at most two
    // lines of the short description ("..." when cut).
    void DrawCell(int32_t row, int32_t column, CFrameInterface* frame, const CIntRect& rowRect) override;
    // The row's game, its title and description, the font and the scale.
    bool AddRowToKey(int32_t row, CDrawKey& key) override;
    // Then runs the view callback: a moved or scrolled view lets the list control bind
    // its row windows to the rows now in view.
    void SetRect(const CIntRect& rect) override;

    // Owned; the one held before is deleted. Null for none.
    void SetViewCallback(CCallback* callback);
    // The game shown in the row; null for none.
    const CMolvixApplicationInformation* GameOfRow(int32_t row) const;

    // Positions in the "Game Information Files" library, one per row.
    CGrowArray<int32_t> m_RowIndices;
    float m_Scale;

private:
    CCallback* m_pViewCallback = nullptr;
};
