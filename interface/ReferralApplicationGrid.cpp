/*
 * Draws game rows whose content is found in two steps: the row number picks a library position
 * from m_RowIndices, and the position picks the game record. GameOfRow does this lookup for both
 * AddRowToKey and DrawCell, so the key and the drawing speak of the same game. The owner fills
 * m_RowIndices and is told through the view callback whenever the grid's rectangle is set.
 */
#include "interface/ReferralApplicationGrid.h"

#include "forms/FormControl.h"
#include "graphics/frames/FrameInterface.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/text/Font.h"
#include "interface/InterfaceLibraries.h"
#include "runtime/messages/Callback.h"

#include <algorithm>

CStr CutToTwoLines(const CStr& wrapped)
{
    const int first = wrapped.Find("\n");
    // "one\ntwo\nthree" has breaks at 3 and 7, so its first seven characters stay and the result
    // is "one\ntwo...". With fewer than two breaks the text comes back unchanged.
    const int second = first >= 0 ? wrapped.Find("\n", unsigned(first) + 1) : -1;
    if (second < 0)
        return wrapped;
    CStr cut;
    cut.AssignLeft(wrapped, unsigned(second));
    cut += "...";
    return cut;
}

CReferralApplicationGrid::CReferralApplicationGrid(CJWindow* parent, CJHeader* header, float scale)
    : CGridWindow(parent, header), m_Scale(scale)
{
}

CReferralApplicationGrid::~CReferralApplicationGrid() { delete m_pViewCallback; }

void CReferralApplicationGrid::SetViewCallback(CCallback* callback)
{
    // Deleted before the new one is stored, so never pass the callback already held.
    delete m_pViewCallback;
    m_pViewCallback = callback;
}

void CReferralApplicationGrid::SetRect(const CIntRect& rect)
{
    // The base goes first so that the callback finds the new position in place.
    CGridWindow::SetRect(rect);
    if (m_pViewCallback)
        m_pViewCallback->Invoke();
}

const CMolvixApplicationInformation* CReferralApplicationGrid::GameOfRow(int32_t row) const
{
    if (row < 0 || uint32_t(row) >= m_RowIndices.GetCount())
        return nullptr;
    // The library can give null for a position, so callers test the result even for a valid row.
    return GetGameInformationLibrary().GetItem(m_RowIndices[uint32_t(row)]);
}

bool CReferralApplicationGrid::AddRowToKey(int32_t row, CDrawKey& key)
{
    const CMolvixApplicationInformation* game = GameOfRow(row);
    // The pointer goes in even when null, which tells an empty row from a filled one. A further
    // game field drawn by DrawCell belongs in this key too, or a kept drawing could show its old
    // value.
    key << game;
    if (game)
        key << game->m_GameDisplayName << game->m_ApplicationDescriptionShort;
    AddFontToKey(key, GetFont());
    key << m_Scale;
    return true;
}

void CReferralApplicationGrid::DrawCell(int32_t row, int32_t, CFrameInterface* frame, const CIntRect& rowRect)
{
    const CMolvixApplicationInformation* game = GameOfRow(row);
    if (!game)
        return;
    const int32_t left = rowRect.left;
    const int32_t top = rowRect.top;
    // The square is as wide as the row is high: at left 0 and height 100 it covers 0 to 99, with
    // the black edge at 99.
    const int32_t side = int32_t(GetRowHeight());
    frame->FillRect(rowRect, CColor(255, 255, 255, 255));
    frame->FillRect(CIntRect{left, top, left + side, top + side}, CColor(208, 208, 208, 255));
    frame->DrawLine(left + side - 1, top, left + side - 1, top + side - 1, CColor(0, 0, 0, 255));

    CFont* font = GetFont();
    if (!font)
        return;
    const int32_t textLeft = left + ScaledByFactor(m_Scale, 123);
    font->DrawLine(frame, textLeft, top + ScaledByFactor(m_Scale, 10), game->m_GameDisplayName, 0);
    // A negative width is raised to 0 before the cast, which would otherwise make it enormous.
    const CStr text = CutToTwoLines(
        font->WrapToString(game->m_ApplicationDescriptionShort, uint32_t(std::max(ScaledByFactor(m_Scale, 400), 0))));
    font->DrawLines(frame, textLeft, top + ScaledByFactor(m_Scale, 40), text, 4, 0);
}
