/*
 * Draws the scrolling game list and the radio list that filters it, and implements the form
 * controls that own both. A filter pick ends in SetSubsetIndex, whose Layout resolves the subset
 * to positions in the game library and hands them to the grid. The grid draws text and background
 * itself, while BindRowsInView moves a small pool of button windows to the rows near the view.
 * Grid and control point at each other, so ForgetWindow has to cut that link before either is left
 * alone.
 */
#include "interface/ReferralListControls.h"

#include "blit/NormalBlitType.h"
#include "forms/ButtonControl.h"
#include "forms/FormClass.h"
#include "forms/FormHostWindow.h"
#include "forms/FormTheme.h"
#include "forms/PictureControl.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/RetainedDrawing.h"
#include "graphics/frames/ScaledFrame.h"
#include "graphics/frames/ScaledFrameCache.h"
#include "interface/ApplicationIndex.h"
#include "graphics/text/Font.h"
#include "interface/ApiState.h"
#include "interface/CatalogueActions.h"
#include "interface/InterfaceLibraries.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/FrameLibrary.h"
#include "runtime/messages/Callback.h"
#include "windows/Button.h"
#include "windows/ChildWalk.h"
#include "windows/Header.h"
#include "windows/ImageButton.h"

#include <algorithm>

namespace {

// ScaleIntByFactor changes its argument in place; the by-value parameter lets callers pass
// constants and expressions.
int32_t ScaledBy(float scale, int32_t value)
{
    ScaleIntByFactor(scale, value);
    return value;
}

CMolvixApplicationList* MainList()
{
    CResourceLibrary<CMolvixApplicationList>& library = GetApplicationListLibrary();
    return library.GetItem(library.FindOrDie("Main"));
}

void RequireManagerData()
{
    CResourceLibrary<CMolvixManagerData>& library = GetManagerInformationLibrary();
    library.FindOrDie("ZMManagerData");
}

// For frames the interface cannot do without. BindRow uses FindFrameOrNone instead, because its
// names come from the catalogue.
CFrame* FindFrameOrDie(const char* name)
{
    CFrameLibrary& library = GetFrameLibrary();
    return library.GetItem(library.FindOrDie(name));
}

// The picture button of a row. It holds the scaled copy it shows, so the copy lives at
// least as long as the button that draws it, and makes it only once its row is in view:
// the rows of the margin need none until they are scrolled to.
class CReferralPictureButton : public CJImageButton
{
public:
    // The size is read right after the base constructor ran without a frame. SetPicture returns to
    // it, so a reused button does not keep the size of its previous picture.
    explicit CReferralPictureButton(CJWindow* parent)
        : CJImageButton(parent, "", nullptr), m_FreshWidth(GetWidth()), m_FreshHeight(GetHeight())
    {
    }

    // The source at that size from now on (null: no picture); the button takes the size
    // a new button would have until the picture is made.
    void SetPicture(CFrame* source, int32_t width, int32_t height)
    {
        // Binding the same picture at the same size again keeps the copy already made, for example
        // when a new subset puts the same game under this button.
        if (source == m_pSource && width == m_Width && height == m_Height)
            return;
        m_pSource = source;
        m_Width = width;
        m_Height = height;
        m_Made = false;
        m_Picture.Reset();
        SetDefaultFrame(nullptr);
        SetSize(m_FreshWidth, m_FreshHeight);
    }
    void MakePicture()
    {
        if (m_Made)
            return;
        // Set before the copy is requested, so a missing source or a failed request is not tried
        // again on each scroll step. SetPicture clears it when the picture or size changes.
        m_Made = true;
        if (m_pSource)
            m_Picture = CScaledFrameCache::GetInstance().Acquire(m_pSource, m_Width, m_Height);
        if (m_Picture.Get())
            SetDefaultFrame(m_Picture.Get());
    }

private:
    CScaledFrameRef m_Picture;
    CFrame* m_pSource = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_Made = false;
    const int32_t m_FreshWidth;
    const int32_t m_FreshHeight;
};

CJButton* NewRowButton(CJWindow* themeParent, const char* caption)
{
    auto* button = new CJButton(themeParent, caption);
    button->SetAlignment(1);
    button->SetFingerCursor(true);
    return button;
}

// Where a row window sits in the grid: at the grid's client corner + (x, y).
void PlaceRowWindow(CJWindow* grid, CJWindow* window, int32_t x, int32_t y)
{
    window->Place(kPlaceTopLeftSpaced, nullptr, x, y, grid->GetPlacementFlags() | kPlaceNoGrow | kPlacePixels);
}

} // namespace

// Keeps the text up to its second line break and adds dots: "a\nb\nc" has breaks at 1 and 3, so
// the first three characters stay and the result is "a\nb...". Text with fewer than two breaks
// comes back unchanged.
CStr CutToTwoLines(const CStr& wrapped)
{
    const int first = wrapped.Find("\n");
    const int second = first >= 0 ? wrapped.Find("\n", unsigned(first) + 1) : -1;
    if (second < 0)
        return wrapped;
    CStr cut;
    cut.AssignLeft(wrapped, unsigned(second));
    cut += "...";
    return cut;
}

// CReferralApplicationGrid

CReferralApplicationGrid::CReferralApplicationGrid(CJWindow* parent, CJHeader* header, float scale)
    : CGridWindow(parent, header), m_Scale(scale)
{
}

CReferralApplicationGrid::~CReferralApplicationGrid() = default;

// A new size can bring other rows into view, so the row windows are bound again. m_pList is null
// while the control is still setting the grid up and after it has let go of it.
void CReferralApplicationGrid::SetRect(const CIntRect& rect)
{
    CGridWindow::SetRect(rect);
    if (m_pList)
        m_pList->BindRowsInView();
}

// Rows hold positions in the game information library, not application IDs. A row outside the list
// gives null, which the callers here treat as a row with nothing to show.
const CMolvixApplicationInformation* CReferralApplicationGrid::GameOfRow(int32_t row) const
{
    if (row < 0 || uint32_t(row) >= m_RowIndices.GetCount())
        return nullptr;
    return GetGameInformationLibrary().GetItem(m_RowIndices[uint32_t(row)]);
}

// Collects what DrawCell takes from the record, the font and the scale. The texts go in beside the
// record's address because they can change while the address stays the same. Anything further that
// DrawCell comes to depend on has to be added here too.
bool CReferralApplicationGrid::AddRowToKey(int32_t row, CDrawKey& key)
{
    const CMolvixApplicationInformation* game = GameOfRow(row);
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
    // The grey square behind the picture is as wide as the row is high. With a row height of 100
    // at left 0 it covers x 0 to 99, and the black line runs down its last column, x = 99.
    const int32_t side = int32_t(GetRowHeight());
    frame->FillRect(rowRect, CColor(255, 255, 255, 255));
    frame->FillRect(CIntRect{left, top, left + side, top + side}, CColor(208, 208, 208, 255));
    frame->DrawLine(left + side - 1, top, left + side - 1, top + side - 1, CColor(0, 0, 0, 255));

    CFont* font = GetFont();
    if (!font)
        return;
    const int32_t textLeft = left + ScaledBy(m_Scale, 123);
    font->DrawLine(frame, textLeft, top + ScaledBy(m_Scale, 10), game->m_GameDisplayName, 0);
    // The wrap width is held at zero or more before the cast, since a negative value would turn
    // into a huge unsigned one. Two lines at most are drawn, so a long description cannot run on
    // down the row.
    const CStr text =
        CutToTwoLines(font->WrapToString(game->m_ApplicationDescriptionShort, uint32_t(std::max(ScaledBy(m_Scale, 400), 0))));
    font->DrawLines(frame, textLeft, top + ScaledBy(m_Scale, 40), text, 4, 0);
}

// CFormReferralApplicationListControl

using CListCtl = CFormReferralApplicationListControl;

CListCtl::CFormReferralApplicationListControl() { InitDeclaredProperties(); }

// The grid may outlive this control until its tick ends, so its back pointer is cleared first. The
// header was given the address of m_pHeader to watch and must drop it before that member is gone.
CListCtl::~CFormReferralApplicationListControl()
{
    ForgetWindow();
    if (m_pHeader)
        m_pHeader->Unwatch(&m_pHeader);
    ReleaseDeclaredProperties();
}

void CListCtl::DeclareProperties(CPropertyDeclarer<CListCtl>& d)
{
    d.NamedInt("Control Width",      &CListCtl::m_ControlWidth,    0, {}, "Width of the list").Listed();
    // Sets the height of the view, not the length of the list: 4 rows at a scaled height of 120
    // give a grid 480 high, however many games the subset has.
    d.NamedInt("Number Of Rows",     &CListCtl::m_NumberOfRows,    0, {}, "Rows in view").Listed();
    d.NamedInt("Height Of Each Row", &CListCtl::m_HeightOfEachRow, 0, {}, "Height of a row").Listed();
}

CJWindow* CListCtl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    const int32_t x = Scaled(m_ControlPosition.m_First);
    const int32_t y = Scaled(m_ControlPosition.m_Second);
    const int32_t width = Scaled(int32_t(m_ControlWidth));
    const int32_t rowHeight = Scaled(int32_t(m_HeightOfEachRow));

    // An invisible header of one column gives the grid its column.
    m_pHeader = new CJHeader(themeParent);
    m_pHeader->Watch(&m_pHeader);
    m_pHeader->SetWidth(width);
    m_pHeader->SetHeight(0);
    m_pHeader->AddColumn("", width, nullptr, 1, 1, 0);

    m_pWindow = new CReferralApplicationGrid(themeParent, m_pHeader, m_Scale);
    m_pWindow->SetRowHeight(uint32_t(std::max(rowHeight, 0)));
    // A provisional count; Layout below replaces it with the number of rows in the subset.
    m_pWindow->SetRowCount(5);
    m_pWindow->SetWidth(m_pHeader->GetWidth());
    m_pWindow->SetHeight(int32_t(m_NumberOfRows) * int32_t(m_pWindow->GetRowHeight()));

    // The header goes in first because the grid is placed below the previous child. With a header
    // height of 0 the grid still starts at y.
    container->AddChild(m_pHeader, kPlaceTopLeftSpaced, nullptr, x, y, kPlacePixels);
    container->AddChild(m_pWindow, kPlaceBelowPrevious, nullptr, 0, kPlaceDefault, 0);
    // Linked only now, so size changes during the setup above do not bind rows before there are
    // any. Layout then fills and binds the grid.
    m_pWindow->m_pList = this;
    m_FirstWindowedRow = 0;
    Layout();
    return m_pWindow;
}

// Drops the pointers without closing a window. The grid's back pointer is cleared because a grid
// waiting to close can still get SetRect calls, which would otherwise reach this control. The
// resolved subset rows stay and can serve the next window.
void CListCtl::ForgetWindow()
{
    if (m_pWindow)
        m_pWindow->m_pList = nullptr;
    m_pWindow = nullptr;
    m_RowWindows.FreeStorage();
    m_RowActions.FreeStorage();
}

// CloseLater has to come before ForgetWindow, which sets m_pWindow to null.
void CListCtl::DestroyControlWindow()
{
    // The grid deletes its rows with itself; the header closes in the same tick.
    if (m_pWindow)
        m_pWindow->CloseLater();
    ForgetWindow();
    if (m_pHeader) {
        m_pHeader->CloseLater();
        m_pHeader->Unwatch(&m_pHeader);
        m_pHeader = nullptr;
    }
}

void CListCtl::RetireWindows(CJWindow* const* windows, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        CJWindow* window = windows[i];
        if (IsWindowGone(window))
            continue;
        window->Show(false, false);
        window->CloseLater();
    }
}

void CListCtl::SetSubsetIndex(int32_t index)
{
    m_SubsetIndex = index;
    Layout();
}

// Fills m_SubsetRows with the library positions of the subset's games. The work is skipped while
// the subset index and the change counts of both libraries match those of the last run. An index
// outside the list, or an empty entry in it, leaves no rows.
void CListCtl::ResolveRows()
{
    const CMolvixApplicationList* list = MainList();
    const CMolvixApplicationSubset* subset =
        list && m_SubsetIndex >= 0 && uint32_t(m_SubsetIndex) < list->m_List.GetCount()
            ? list->m_List[uint32_t(m_SubsetIndex)].Get()
            : nullptr;
    const uint32_t listChanges = GetApplicationListLibrary().GetChangeCount();
    const uint32_t gameChanges = GetGameInformationLibrary().GetChangeCount();
    if (m_ResolvedSubset == m_SubsetIndex && m_ResolvedListChanges == listChanges && m_ResolvedGameChanges == gameChanges)
        return;
    m_SubsetRows.FreeStorage();
    if (subset)
        CApplicationIndex::GetInstance().AppendPositions(subset->m_ApplicationIDList, m_SubsetRows);
    m_ResolvedSubset = m_SubsetIndex;
    // Building the index may have loaded the records, which changes no count.
    m_ResolvedListChanges = GetApplicationListLibrary().GetChangeCount();
    // Read again after the index was used, not taken from gameChanges, so the stored counts
    // describe the libraries as the rows were resolved from them.
    m_ResolvedGameChanges = GetGameInformationLibrary().GetChangeCount();
}

// Rebuilds the rows from the current subset and selects the first one. Without a window nothing
// happens; the stored subset index is applied when CreateControlWindow calls this.
void CListCtl::Layout()
{
    if (!m_pWindow)
        return;
    RequireManagerData();
    ResolveRows();
    CGrowArray<int32_t>& rows = m_pWindow->m_RowIndices;
    rows.FreeStorage();
    rows.SetCapacity(m_SubsetRows.GetCount());
    for (int32_t position : m_SubsetRows)
        rows.Add(position);
    // Actions are indexed by row, so those of the old rows must not be found under the new ones.
    // BindRow makes them again when a row first gets windows.
    m_RowActions.FreeStorage();
    m_RowActions.SetCapacity(rows.GetCount());
    for (uint32_t r = 0; r < rows.GetCount(); ++r)
        m_RowActions.Add(CRowActions());
    // Every row window shows another row now, bound once the grid has its new rows.
    m_RowsChanged = true;
    // SetRowCount and SelectRow can lead back into BindRowsInView while the grid is half updated.
    // The flag turns such calls away, and the call below does the binding once.
    m_Binding = true;
    m_pWindow->SetRowCount(rows.GetCount());
    m_pWindow->SelectRow(0, true);
    m_Binding = false;
    BindRowsInView();
}

// Keeps three windows for each row near the view, in row order, and moves them along as the list
// scrolls. Called after a layout and from the grid's SetRect. If neither the rows nor the range
// changed, only missing pictures are made.
void CListCtl::BindRowsInView()
{
    if (!m_pWindow || m_Binding)
        return;
    const uint32_t rows = m_pWindow->m_RowIndices.GetCount();
    const int64_t rowHeight = std::max<int64_t>(m_pWindow->GetRowHeight(), 1);
    const int64_t viewHeight = std::max(m_pWindow->GetHeight(), 0);
    // The rows a view not aligned to a row meets, and one row of margin on each side;
    // the windowed rows stay as many wherever the view is.
    const int64_t wanted = (viewHeight + rowHeight - 1) / rowHeight + 3;
    const auto count = int32_t(std::min<int64_t>(rows, wanted));
    // The clamp holds the range inside the list: at scroll position 0 the value -1 becomes 0, and
    // with 20 rows and 8 windowed ones the first is 12 at most. A list shorter than the wanted
    // count starts at 0.
    const auto first = int32_t(std::clamp<int64_t>(m_pWindow->GetScrollY() / rowHeight - 1, 0, int64_t(rows) - count));
    const auto windowed = int32_t(m_RowWindows.GetCount() / kWindowsPerRow);
    if (!m_RowsChanged && first == m_FirstWindowedRow && count == windowed) {
        MakePicturesInView();
        return;
    }
    // Adding, showing and placing windows below may come back here through the grid; the range and
    // the window array are not consistent again until the flag is cleared.
    m_Binding = true;
    // The windows of rows that stay in view keep their row; the others take new rows.
    CGrowArray<CJWindow*> kept;
    CGrowArray<CJWindow*> spare;
    for (int32_t i = 0; i < count * int32_t(kWindowsPerRow); ++i)
        kept.Add(nullptr);
    // Sorts the present windows into kept and spare. Scrolling from first row 1 to 2 with 8
    // windowed rows keeps rows 2 to 8 in their new slots and frees the three windows of row 1,
    // which row 9 then takes.
    for (int32_t slot = 0; slot < windowed; ++slot) {
        const int32_t row = m_FirstWindowedRow + slot;
        const bool stays = !m_RowsChanged && row >= first && row < first + count;
        for (uint32_t k = 0; k < kWindowsPerRow; ++k) {
            CJWindow* window = m_RowWindows[uint32_t(slot) * kWindowsPerRow + k];
            if (stays)
                kept[uint32_t(row - first) * kWindowsPerRow + k] = window;
            else
                spare.Add(window);
        }
    }
    uint32_t taken = 0;
    for (int32_t i = 0; i < count; ++i) {
        CJWindow** windows = kept.begin() + uint32_t(i) * kWindowsPerRow;
        // Windows move in threes, so the first one tells whether the whole row is filled. For the
        // same reason the spare list holds full rows, in the order download, info, picture.
        if (windows[0])
            continue;
        if (taken < spare.GetCount()) {
            for (uint32_t k = 0; k < kWindowsPerRow; ++k)
                windows[k] = spare[taken++];
        } else {
            NewRowWindows(windows);
        }
        BindRow(windows, first + i);
    }
    // Spares remain when fewer rows are windowed than before: going from 8 rows to 3 after a
    // layout leaves 24 - 9 = 15 windows to close.
    RetireWindows(spare.begin() + taken, spare.GetCount() - taken);
    m_RowWindows.FreeStorage();
    for (CJWindow* window : kept)
        m_RowWindows.Add(window);
    m_FirstWindowedRow = first;
    m_RowsChanged = false;
    m_Binding = false;
    MakePicturesInView();
}

// Makes pictures for rows that overlap the view by at least one pixel; the margin rows wait. At
// scroll position 250 with a view of 500 and rows 100 high, that is rows 2 to 7 and not 1 or 8.
void CListCtl::MakePicturesInView()
{
    const int64_t rowHeight = std::max<int64_t>(m_pWindow->GetRowHeight(), 1);
    const int64_t top = m_pWindow->GetScrollY();
    const int64_t bottom = top + std::max(m_pWindow->GetHeight(), 0);
    // Starts at index 2 and steps by 3, so it meets just the picture buttons, which the cast below
    // relies on.
    for (uint32_t i = kWindowsPerRow - 1; i < m_RowWindows.GetCount(); i += kWindowsPerRow) {
        const int64_t rowTop = int64_t(m_FirstWindowedRow + int32_t(i / kWindowsPerRow)) * rowHeight;
        if (rowTop < bottom && rowTop + rowHeight > top)
            static_cast<CReferralPictureButton*>(m_RowWindows[i])->MakePicture();
    }
}

// Fills one row's three slots. Their order is fixed: BindRow and MakePicturesInView cast by
// position. The buttons sit at (0, 0) until BindRow places them, and the theme window is needed
// only while they are constructed.
void CListCtl::NewRowWindows(CJWindow** windows)
{
    CJWindow* theme = NewFormThemeWindow("Main_Regular_Font");
    windows[0] = NewRowButton(theme, "&Try it Now - Free!&");
    windows[1] = NewRowButton(theme, "&More Info...&");
    auto* picture = new CReferralPictureButton(theme);
    picture->SetFingerCursor(true);
    windows[2] = picture;
    for (uint32_t k = 0; k < kWindowsPerRow; ++k)
        m_pWindow->AddChild(windows[k], kPlaceTopLeftSpaced, nullptr, 0, 0, kPlaceNoGrow | kPlacePixels);
    delete theme;
}

// Points a row's three windows at another game: commands, positions and picture. The row must be a
// valid index into the grid's rows. Without a game record the windows are hidden but keep their
// slots, so the count of three a row holds.
void CListCtl::BindRow(CJWindow* const* windows, int32_t row)
{
    const CMolvixApplicationInformation* game = GetGameInformationLibrary().GetItem(m_pWindow->m_RowIndices[uint32_t(row)]);
    for (uint32_t k = 0; k < kWindowsPerRow; ++k)
        windows[k]->Show(game != nullptr, false);
    if (!game)
        return;
    const int32_t top = row * int32_t(m_pWindow->GetRowHeight());
    const uint32_t id = game->m_ApplicationID;
    CRowActions& actions = m_RowActions[uint32_t(row)];
    // Both actions are made together, so testing one is enough. They stay with the row, and a row
    // scrolled out and back uses them again with new callbacks.
    if (!actions.m_pShow) {
        actions.m_pDownload = MakeDownloadAction(id);
        actions.m_pShow = MakeShowGameAction(id);
    }
    auto* download = static_cast<CJButton*>(windows[0]);
    download->SetCommand(NewActionCallback(actions.m_pDownload));
    PlaceRowWindow(m_pWindow, download, Scaled(530), Scaled(22) + top);
    auto* moreInfo = static_cast<CJButton*>(windows[1]);
    moreInfo->SetCommand(NewActionCallback(actions.m_pShow));
    PlaceRowWindow(m_pWindow, moreInfo, Scaled(530), Scaled(60) + top);

    // Half the picture's size at the host's scale; a name the Frames library lacks
    // shows "!None" (catalogue data must not be able to end the game).
    const CFormHostWindow* host = CFormHostWindow::GetInstance();
    const float hostScale = host ? host->GetScale() : m_Scale;
    CFrame* source = FindFrameOrNone(game->m_BitmapName);
    auto* picture = static_cast<CReferralPictureButton*>(windows[2]);
    if (source)
        picture->SetPicture(source, ScaledBy(hostScale, source->GetWidth() / 2), ScaledBy(hostScale, source->GetHeight() / 2));
    else
        picture->SetPicture(nullptr, 0, 0);
    picture->SetCommand(NewActionCallback(actions.m_pShow));
    // The cast drops the fraction: a host scale of 1.3 gives 5.2 and so a margin of 5.
    const int32_t margin = int32_t(4 * hostScale);
    PlaceRowWindow(m_pWindow, picture, margin, margin + top);
}

// CRadioListWindow

CRadioListWindow::CRadioListWindow(CJWindow* themeParent, const CGrowArray<CStr>& names, int32_t spaceAbove,
                                   int32_t spaceBelow, int32_t entryHeight, float scale)
    : CJFramedWindow(themeParent, ""), m_SpaceAbove(spaceAbove), m_EntryHeight(entryHeight), m_Scale(scale)
{
    // The spaces and the entry height arrive already scaled and must not be scaled again here.
    // Four entries of 30 with 10 above and 6 below make 136, and the third entry starts at 10 + 2
    // * 30 = 70.
    SetHeight(int32_t(names.GetCount()) * entryHeight + spaceAbove + spaceBelow);
    SetPlacementFlags(GetPlacementFlags() | kPlaceNoGrow);
    for (uint32_t i = 0; i < names.GetCount(); ++i) {
        auto* button = new CJButton(themeParent, names[i]);
        button->SetFingerCursor(true);
        m_EntryButtons.Add(button);
        AddChild(button, kPlaceTopLeftSpaced, nullptr, ScaledBy(scale, 30), spaceAbove + int32_t(i) * entryHeight,
                 kPlacePixels);
    }
}

CRadioListWindow::~CRadioListWindow()
{
    // The entry buttons are children: they go with the window.
    m_EntryButtons.FreeStorage();
    delete m_pCallback;
}

// Takes ownership: the callback must come from new and must not be the one already held, which is
// deleted first. Null removes it, and picks then go to the parent.
void CRadioListWindow::SetSelectionCallback(CCallback* callback)
{
    delete m_pCallback;
    m_pCallback = callback;
}

void CRadioListWindow::Draw(CFrameInterface* frame)
{
    CFrame* pressed = FindFrameOrDie("Main_Radio_Pressed");
    CFrame* normal = FindFrameOrDie("Main_Radio_Normal");
    CJFramedWindow::Draw(frame);
    for (uint32_t i = 0; i < m_EntryButtons.GetCount(); ++i) {
        // An index that matches no entry draws every mark as not pressed.
        CFrame* mark = int32_t(i) == m_SelectedIndex ? pressed : normal;
        if (!mark)
            continue;
        const int32_t width = ScaledBy(m_Scale, mark->GetWidth());
        const int32_t height = ScaledBy(m_Scale, mark->GetHeight());
        CFrameInterface* shown = mark;
        // A scaled copy is requested only if the size really differs; at scale 1 the library frame
        // is drawn directly.
        if (width != mark->GetWidth() || height != mark->GetHeight())
            shown = GetScaledFrame(mark, width, height);
        if (!shown)
            continue;
        // The mark sits a scaled 3 above the top of its entry: at scale 1, with 10 above and
        // entries of 30, the third mark is drawn at 70 - 3 = 67.
        const int32_t y = m_SpaceAbove + int32_t(i) * m_EntryHeight;
        frame->DrawFrameAt(shown, ScaledBy(m_Scale, 13), y - ScaledBy(m_Scale, 3), &GetNormalBlitType());
    }
}

// Code 0 from an entry button is a pick; other codes go on to the parent unchanged. Code 0 from a
// child that is not an entry is ignored.
void CRadioListWindow::OnChildNotify(CJWindow* child, int32_t code)
{
    if (code != 0) {
        NotifyParent(code);
        return;
    }
    for (uint32_t i = 0; i < m_EntryButtons.GetCount(); ++i) {
        if (m_EntryButtons[i] != child)
            continue;
        // Stored before the callback runs, because OnSelectionChanged reads it back through
        // GetSelectedIndex.
        m_SelectedIndex = int32_t(i);
        if (m_pCallback)
            m_pCallback->Invoke();
        else
            NotifyParent(0);
        return;
    }
}

// CFormReferralFilterListControl

using CFilterCtl = CFormReferralFilterListControl;

CFilterCtl::CFormReferralFilterListControl() { InitDeclaredProperties(); }

CFilterCtl::~CFormReferralFilterListControl() { ReleaseDeclaredProperties(); }

void CFilterCtl::DeclareProperties(CPropertyDeclarer<CFilterCtl>& d)
{
    d.NamedInt("Space Above First Entry", &CFilterCtl::m_SpaceAboveFirstEntry, 0,  {}, "Space above the first entry").Listed();
    d.NamedInt("Space Below Last Entry",  &CFilterCtl::m_SpaceBelowLastEntry,  0,  {}, "Space below the last entry").Listed();
    d.NamedInt("Height Of Each Entry",    &CFilterCtl::m_HeightOfEachEntry,    0,  {}, "Height of an entry").Listed();
    d.NamedInt("Width",                   &CFilterCtl::m_Width,                0,  {}, "Width of the list").Listed();
    d.String  ("Title",                   &CFilterCtl::m_Title,                "",     "Not shown").Listed();
}

CJWindow* CFilterCtl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    const int32_t x = Scaled(m_ControlPosition.m_First);
    const int32_t y = Scaled(m_ControlPosition.m_Second);
    RequireManagerData();
    CGrowArray<CStr> names;
    if (const CMolvixApplicationList* list = MainList())
        for (uint32_t i = 0; i < list->m_List.GetCount(); ++i)
            if (const CMolvixApplicationSubset* subset = list->m_List[i].Get())
                names.Add(subset->m_SubsetDisplayName);
    m_pWindow = new CRadioListWindow(themeParent, names, Scaled(int32_t(m_SpaceAboveFirstEntry)),
                                     Scaled(int32_t(m_SpaceBelowLastEntry)), Scaled(int32_t(m_HeightOfEachEntry)),
                                     m_Scale);
    m_pWindow->SetWidth(Scaled(int32_t(m_Width)));
    m_pWindow->SetMovable(false);
    container->AddChild(m_pWindow, kPlaceTopLeftSpaced, nullptr, x, y, kPlacePixels);
    m_pWindow->SetSelectionCallback(new CMemberCallback<CFilterCtl>(this, &CFilterCtl::OnSelectionChanged));
    // Marks the entry stored in the control, so the selection survives when the window is closed
    // and created again.
    Layout();
    return m_pWindow;
}

void CFilterCtl::DestroyControlWindow() { DestroyControlWindowDefault(m_pWindow); }

void CFilterCtl::Layout()
{
    if (m_pWindow)
        m_pWindow->SetSelectedIndex(m_SelectedIndex);
}

void CFilterCtl::SetSelectedIndex(int32_t index)
{
    m_SelectedIndex = index;
    Layout();
}

// Copies the window's index into the control before telling CApiState, so both agree by the time
// the other controls are set.
int32_t CFilterCtl::OnSelectionChanged()
{
    if (!m_pWindow)
        return 0;
    m_SelectedIndex = m_pWindow->GetSelectedIndex();
    CApiState::GetInstance().SelectApplicationFilter(m_SelectedIndex);
    return 1;
}

// Descriptors.

CClassDescriptor* CListCtl::GetStaticDescriptor()
{
    return DescribeFormClass<CListCtl, CFormControl>("CFormReferralApplicationListControl");
}
CClassDescriptor* CFilterCtl::GetStaticDescriptor()
{
    return DescribeFormClass<CFilterCtl, CFormControl>("CFormReferralFilterListControl");
}

// Registered during static initialization; the descriptor functions must not rely on statics of
// other source files being constructed.
static CClassRegistrar s_ApplicationListRegistrar(CListCtl::GetStaticDescriptor());
static CClassRegistrar s_FilterListRegistrar(CFilterCtl::GetStaticDescriptor());
