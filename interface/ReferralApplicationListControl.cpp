/*
 * Shows a scrolling game list in which only the rows near the view have real windows. Layout turns
 * the chosen subset into library positions and gives them to the grid; BindRowsInView then moves a
 * small pool of buttons onto the rows in reach, and MakePicturesInView adds the pictures last.
 * Scrolling comes back in through OnViewMoved. m_Binding holds off such calls while rows are being
 * changed, and m_RowsChanged says that no window matches its old row any more. The row windows are
 * children of the grid; the array here only points at them.
 */
#include "interface/ReferralApplicationListControl.h"

#include "forms/ButtonControl.h"
#include "forms/FormClass.h"
#include "forms/FormHostWindow.h"
#include "forms/FormTheme.h"
#include "forms/PictureControl.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrameCache.h"
#include "interface/ApplicationIndex.h"
#include "interface/GameActions.h"
#include "interface/InterfaceLibraries.h"
#include "interface/ReferralApplicationGrid.h"
#include "objects/classes/ClassRegistry.h"
#include "runtime/messages/Callback.h"
#include "windows/Button.h"
#include "windows/ChildWalk.h"
#include "windows/Header.h"
#include "windows/ImageButton.h"

#include <algorithm>

namespace {

// The picture button of a row. It holds the scaled copy it shows, so the copy lives at
// least as long as the button that draws it, and makes it only once its row is in view:
// the rows of the margin need none until they are scrolled to.
class CReferralPictureButton : public CJImageButton
{
public:
    // The base is built first, so these are the measures of a button without a picture, to which
    // SetPicture can later return a reused button.
    explicit CReferralPictureButton(CJWindow* parent)
        : CJImageButton(parent, "", nullptr), m_FreshWidth(GetWidth()), m_FreshHeight(GetHeight())
    {
    }

    // The source at that size from now on (null: no picture); the button takes the size
    // a new button would have until the picture is made.
    void SetPicture(CFrame* source, int32_t width, int32_t height)
    {
        // An unchanged source and size keep the picture already made, so binding the same game
        // again does not build it anew.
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
        // Set before the attempt, so a missing source or an empty result is not tried again on
        // every scroll. SetPicture clears it when the source or size changes.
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
    // Used for new and reused windows alike, since a reused one still sits at its former row.
    window->Place(kPlaceTopLeftSpaced, nullptr, x, y, grid->GetPlacementFlags() | kPlaceNoGrow | kPlacePixels);
}

} // namespace

using CListCtl = CFormReferralApplicationListControl;

CListCtl::CFormReferralApplicationListControl() { InitDeclaredProperties(); }

CListCtl::~CFormReferralApplicationListControl()
{
    // Takes the view callback off the grid first: the callback points at this control, and the
    // grid may outlive it.
    ForgetWindow();
    // The header was given the address of this member, which is about to go away.
    if (m_pHeader)
        m_pHeader->Unwatch(&m_pHeader);
    ReleaseDeclaredProperties();
}

void CListCtl::DeclareProperties(CPropertyDeclarer<CListCtl>& d)
{
    // Width and row height are unscaled and pass through Scaled when the window is made; the
    // number of rows is a plain count.
    d.NamedInt("Control Width",      &CListCtl::m_ControlWidth,    0, {}, "Width of the list").Listed();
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
    // Registers the address of the member, so each path that drops the header must call Unwatch.
    m_pHeader->Watch(&m_pHeader);
    m_pHeader->SetWidth(width);
    m_pHeader->SetHeight(0);
    m_pHeader->AddColumn("", width, nullptr, 1, 1, 0);

    m_pWindow = new CReferralApplicationGrid(themeParent, m_pHeader, m_Scale);
    m_pWindow->SetRowHeight(uint32_t(std::max(rowHeight, 0)));
    // Only a provisional count; Layout sets the real one below.
    m_pWindow->SetRowCount(5);
    m_pWindow->SetWidth(m_pHeader->GetWidth());
    // Uses the row height the grid reports, so the view spans whole rows: 4 rows of 100 give 400.
    m_pWindow->SetHeight(int32_t(m_NumberOfRows) * int32_t(m_pWindow->GetRowHeight()));

    container->AddChild(m_pHeader, kPlaceTopLeftSpaced, nullptr, x, y, kPlacePixels);
    container->AddChild(m_pWindow, kPlaceBelowPrevious, nullptr, 0, kPlaceDefault, 0);
    // Set once the grid has its size and place, so the steps above cause no binding; Layout makes
    // the first one.
    m_pWindow->SetViewCallback(new CMemberCallback<CListCtl>(this, &CListCtl::OnViewMoved));
    m_FirstWindowedRow = 0;
    Layout();
    return m_pWindow;
}

void CListCtl::ForgetWindow()
{
    if (m_pWindow)
        m_pWindow->SetViewCallback(nullptr);
    m_pWindow = nullptr;
    // Frees the list of pointers, not the windows, which the grid deletes.
    m_RowWindows.FreeStorage();
    m_RowActions.FreeStorage();
}

void CListCtl::DestroyControlWindow()
{
    // The grid deletes its rows with itself; the header closes in the same tick.
    if (m_pWindow)
        m_pWindow->CloseLater();
    // Must follow CloseLater, as it clears m_pWindow. From here on the closing grid can no longer
    // call back.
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
        // Hidden at once, because the window goes on existing until its delayed close.
        window->Show(false, false);
        window->CloseLater();
    }
}

void CListCtl::SetSubsetIndex(int32_t index)
{
    // Any number is accepted: one outside the list resolves to no rows and gives an empty grid.
    m_SubsetIndex = index;
    Layout();
}

void CListCtl::ResolveRows()
{
    const CMolvixApplicationList* list = GetMainApplicationList();
    const CMolvixApplicationSubset* subset =
        list && m_SubsetIndex >= 0 && uint32_t(m_SubsetIndex) < list->m_List.GetCount()
            ? list->m_List[uint32_t(m_SubsetIndex)].Get()
            : nullptr;
    const uint32_t listChanges = GetApplicationListLibrary().GetChangeCount();
    const uint32_t gameChanges = GetGameInformationLibrary().GetChangeCount();
    // m_SubsetRows is a cache, valid while the subset and both change counts are the same. With
    // subset 2 and counts 5 and 9, it is rebuilt as soon as one of the three differs.
    if (m_ResolvedSubset == m_SubsetIndex && m_ResolvedListChanges == listChanges && m_ResolvedGameChanges == gameChanges)
        return;
    m_SubsetRows.FreeStorage();
    if (subset)
        CApplicationIndex::GetInstance().AppendPositions(subset->m_ApplicationIDList, m_SubsetRows);
    m_ResolvedSubset = m_SubsetIndex;
    // Building the index may have loaded the records, which changes no count.
    m_ResolvedListChanges = GetApplicationListLibrary().GetChangeCount();
    m_ResolvedGameChanges = GetGameInformationLibrary().GetChangeCount();
}

void CListCtl::Layout()
{
    // Before the window exists a new subset index is merely remembered; CreateControlWindow calls
    // Layout itself.
    if (!m_pWindow)
        return;
    // The manager record must exist (find-or-die); nothing of it is read.
    GetManagerInformationLibrary().FindOrDie("ZMManagerData");
    ResolveRows();
    CGrowArray<int32_t>& rows = m_pWindow->m_RowIndices;
    rows.FreeStorage();
    rows.SetCapacity(m_SubsetRows.GetCount());
    for (int32_t position : m_SubsetRows)
        rows.Add(position);
    // One empty slot per row. BindRow fills a slot when its row first gets windows, so rows never
    // scrolled to make no actions.
    m_RowActions.FreeStorage();
    m_RowActions.SetCapacity(rows.GetCount());
    for (uint32_t r = 0; r < rows.GetCount(); ++r)
        m_RowActions.Add(CRowActions());
    // Every row window shows another row now, bound once the grid has its new rows.
    m_RowsChanged = true;
    // Should the next two calls move the view, BindRowsInView returns at once instead of binding
    // against half-changed rows.
    m_Binding = true;
    m_pWindow->SetRowCount(rows.GetCount());
    m_pWindow->SelectRow(0, true);
    m_Binding = false;
    BindRowsInView();
}

int32_t CListCtl::OnViewMoved()
{
    BindRowsInView();
    return 0;
}

void CListCtl::BindRowsInView()
{
    if (!m_pWindow || m_Binding)
        return;
    const uint32_t rows = m_pWindow->m_RowIndices.GetCount();
    // At least 1 because it is a divisor below.
    const int64_t rowHeight = std::max<int64_t>(m_pWindow->GetRowHeight(), 1);
    const int64_t viewHeight = std::max(m_pWindow->GetHeight(), 0);
    // The rows a view not aligned to a row meets, and one row of margin on each side;
    // the windowed rows stay as many wherever the view is.
    const int64_t wanted = (viewHeight + rowHeight - 1) / rowHeight + 3;
    const auto count = int32_t(std::min<int64_t>(rows, wanted));
    // Starts one row above the top one, held within the list. With 20 rows of 100 and 7 windowed,
    // scroll 650 gives 6 - 1 = 5, so rows 5 to 11; scroll 1600 gives 15, cut to 13, so rows 13 to
    // 19. As count never exceeds rows, the upper bound is never negative.
    const auto first = int32_t(std::clamp<int64_t>(m_pWindow->GetScrollY() / rowHeight - 1, 0, int64_t(rows) - count));
    const auto windowed = int32_t(m_RowWindows.GetCount() / kWindowsPerRow);
    // The same rows keep their windows, but a margin row may have come into view and still lack
    // its picture.
    if (!m_RowsChanged && first == m_FirstWindowedRow && count == windowed) {
        MakePicturesInView();
        return;
    }
    m_Binding = true;
    // The windows of rows that stay in view keep their row; the others take new rows.
    CGrowArray<CJWindow*> kept;
    CGrowArray<CJWindow*> spare;
    for (int32_t i = 0; i < count * int32_t(kWindowsPerRow); ++i)
        kept.Add(nullptr);
    for (int32_t slot = 0; slot < windowed; ++slot) {
        const int32_t row = m_FirstWindowedRow + slot;
        // Going from rows 5 to 11 to rows 7 to 13, the windows of 5 and 6 become spare, row 7
        // moves from slot 2 to slot 0, and rows 12 and 13 take the spares.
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
        // A row's windows are kept or missing as a group, so the first one speaks for all.
        if (windows[0])
            continue;
        // taken counts windows, not rows. Spares were added in whole groups and are taken the same
        // way, so each kind of button stays at its own index, as the casts in BindRow require.
        if (taken < spare.GetCount()) {
            for (uint32_t k = 0; k < kWindowsPerRow; ++k)
                windows[k] = spare[taken++];
        } else {
            NewRowWindows(windows);
        }
        BindRow(windows, first + i);
    }
    // What is left over when fewer rows are needed than before is closed.
    RetireWindows(spare.begin() + taken, spare.GetCount() - taken);
    m_RowWindows.FreeStorage();
    for (CJWindow* window : kept)
        m_RowWindows.Add(window);
    m_FirstWindowedRow = first;
    m_RowsChanged = false;
    m_Binding = false;
    // Comes after m_FirstWindowedRow is updated, from which the picture rows are worked out.
    MakePicturesInView();
}

void CListCtl::MakePicturesInView()
{
    const int64_t rowHeight = std::max<int64_t>(m_pWindow->GetRowHeight(), 1);
    const int64_t top = m_pWindow->GetScrollY();
    const int64_t bottom = top + std::max(m_pWindow->GetHeight(), 0);
    // The picture is the last window of each group, so this visits indices 2, 5, 8 and so on, and
    // the cast below depends on that order.
    for (uint32_t i = kWindowsPerRow - 1; i < m_RowWindows.GetCount(); i += kWindowsPerRow) {
        const int64_t rowTop = int64_t(m_FirstWindowedRow + int32_t(i / kWindowsPerRow)) * rowHeight;
        // Rows that only touch an edge do not count: for a view from 400 to 800 and rows of 100,
        // rows 4 to 7 get pictures, while row 3 ends at 400 and row 8 begins at 800.
        if (rowTop < bottom && rowTop + rowHeight > top)
            static_cast<CReferralPictureButton*>(m_RowWindows[i])->MakePicture();
    }
}

void CListCtl::NewRowWindows(CJWindow** windows)
{
    // A temporary window that lends its theme to the three buttons; it is deleted once they are
    // children of the grid.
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

void CListCtl::BindRow(CJWindow* const* windows, int32_t row)
{
    const CMolvixApplicationInformation* game = GetGameInformationLibrary().GetItem(m_pWindow->m_RowIndices[uint32_t(row)]);
    // A position without a record hides the group but keeps it in the pool; a later bind to a real
    // game shows it again.
    for (uint32_t k = 0; k < kWindowsPerRow; ++k)
        windows[k]->Show(game != nullptr, false);
    if (!game)
        return;
    const int32_t top = row * int32_t(m_pWindow->GetRowHeight());
    const uint32_t id = game->m_ApplicationID;
    CRowActions& actions = m_RowActions[uint32_t(row)];
    // Both actions are made together, so one test covers both. They stay with the row, and
    // scrolling back to it uses them again.
    if (!actions.m_pShow) {
        actions.m_pDownload = MakeDownloadAction(id);
        actions.m_pShow = MakeShowGameAction(id);
    }
    auto* download = static_cast<CJButton*>(windows[0]);
    // Set on every bind, because a reused button still carries the command of its former row.
    download->SetCommand(NewActionCallback(actions.m_pDownload));
    // For row 3 of height 100 top is 300, so at scale 1 the two buttons sit at y 322 and 360.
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
    // Halved in whole numbers before scaling: a width of 201 becomes 100, and 150 at scale 1.5.
    if (source)
        picture->SetPicture(source, ScaledByFactor(hostScale, source->GetWidth() / 2),
                            ScaledByFactor(hostScale, source->GetHeight() / 2));
    else
        picture->SetPicture(nullptr, 0, 0);
    // The picture does the same as the "More Info" button: one shared action, with a callback for
    // each button.
    picture->SetCommand(NewActionCallback(actions.m_pShow));
    // The cast drops the fraction, so a scale of 1.2 gives 4.8 and a margin of 4.
    const int32_t margin = int32_t(4 * hostScale);
    PlaceRowWindow(m_pWindow, picture, margin, margin + top);
}

CClassDescriptor* CListCtl::GetStaticDescriptor()
{
    return DescribeFormClass<CListCtl, CFormControl>("CFormReferralApplicationListControl");
}

static CClassRegistrar s_ApplicationListRegistrar(CListCtl::GetStaticDescriptor());
