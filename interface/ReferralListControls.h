#pragma once

#include "forms/FormControl.h"
#include "runtime/strings/GrowArray.h"
#include "windows/FramedWindow.h"
#include "windows/GridWindow.h"

#include <cstdint>

class CCallback;
class CFrame;
class CJButton;
class CJHeader;

// A word-wrapped text cut at its second line break, with "..." in place of the rest.
CStr CutToTwoLines(const CStr& wrapped);

class CFormReferralApplicationListControl;
class CMolvixApplicationInformation;

// The game list of the referral menu: one row per game of a subset of the application
// list "Main", each with the game's picture, title and short description and two
// buttons (the download page, and the game on "Game Info").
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
    // A moved or scrolled view lets the list control bind the row windows to the rows
    // now in view.
    void SetRect(const CIntRect& rect) override;

    // The game shown in the row; null for none.
    const CMolvixApplicationInformation* GameOfRow(int32_t row) const;

    // Positions in the "Game Information Files" library, one per row.
    CGrowArray<int32_t> m_RowIndices;
    float m_Scale;
    // The control whose row windows this grid shows; null once the control let go.
    CFormReferralApplicationListControl* m_pList = nullptr;
};

// The form control of the game list. Its rows are resolved from the records at window
// creation and at every subset change; windows exist only for the rows in view and a
// row of margin above and below, and are bound to other rows as the list scrolls. The
// row windows are children of the grid; the grid, its invisible header and its rows
// are closed together at the end of a tick, so nothing goes while the grid can still
// draw or a row's click is running.
class CFormReferralApplicationListControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormReferralApplicationListControl);

public:
    static constexpr uint32_t kWindowsPerRow = 3;

    CFormReferralApplicationListControl();
    ~CFormReferralApplicationListControl() override;

    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;
    void Layout() override;

    // A subset at or beyond the end of the list shows no rows.
    void SetSubsetIndex(int32_t index);
    int32_t GetSubsetIndex() const { return m_SubsetIndex; }
    CReferralApplicationGrid* GetWindow() const { return m_pWindow; }
    CJHeader* GetHeader() const { return m_pHeader; }
    // The windows of the rows that have them, three a row in row order from the first
    // such row: the download button, the "More Info" button, the picture button.
    uint32_t GetRowWindowCount() const { return m_RowWindows.GetCount(); }
    CJWindow* GetRowWindow(uint32_t index) const { return index < m_RowWindows.GetCount() ? m_RowWindows[index] : nullptr; }
    // The row of the first row windows.
    int32_t GetFirstWindowedRow() const { return m_FirstWindowedRow; }
    // Binds row windows to the rows in view and its margin, when they changed.
    void BindRowsInView();

    uint32_t m_ControlWidth;
    uint32_t m_NumberOfRows;
    uint32_t m_HeightOfEachRow;

private:
    // The two actions of a row, made when the row first gets windows.
    struct CRowActions
    {
        CFormAction* m_pDownload = nullptr;
        CFormAction* m_pShow = nullptr;
    };

    // The windows close at the end of the tick, hidden until then.
    static void RetireWindows(CJWindow* const* windows, uint32_t count);
    void ResolveRows();
    void NewRowWindows(CJWindow** windows);
    void BindRow(CJWindow* const* windows, int32_t row);
    void MakePicturesInView();
    void ForgetWindow();

    CReferralApplicationGrid* m_pWindow = nullptr;
    int32_t m_SubsetIndex = 0;
    CJHeader* m_pHeader = nullptr;
    CGrowArray<CJWindow*> m_RowWindows;
    int32_t m_FirstWindowedRow = 0;
    // The row windows show rows of an earlier layout.
    bool m_RowsChanged = false;
    bool m_Binding = false;
    CGrowArray<CRowActions> m_RowActions;
    // The subset's rows as last resolved, and what they were resolved from.
    CGrowArray<int32_t> m_SubsetRows;
    int32_t m_ResolvedSubset = -1;
    uint32_t m_ResolvedListChanges = 0;
    uint32_t m_ResolvedGameChanges = 0;
};

// A column of radio entries, one button per name, the chosen one marked with the frame
// "Main_Radio_Pressed" and the others with "Main_Radio_Normal". A click on an entry
// selects it and runs the selection callback (else tells the parent, code 0).
class CRadioListWindow : public CJFramedWindow
{
public:
    CRadioListWindow(CJWindow* themeParent, const CGrowArray<CStr>& names, int32_t spaceAbove, int32_t spaceBelow,
                     int32_t entryHeight, float scale);
    ~CRadioListWindow() override;

    void Draw(CFrameInterface* frame) override;
    void OnChildNotify(CJWindow* child, int32_t code) override;

    void SetSelectedIndex(int32_t index) { m_SelectedIndex = index; }
    int32_t GetSelectedIndex() const { return m_SelectedIndex; }
    // Owned; the one held before is deleted.
    void SetSelectionCallback(CCallback* callback);
    uint32_t GetEntryCount() const { return m_EntryButtons.GetCount(); }
    CJButton* GetEntry(uint32_t index) const { return index < m_EntryButtons.GetCount() ? m_EntryButtons[index] : nullptr; }

private:
    CGrowArray<CJButton*> m_EntryButtons;
    int32_t m_SpaceAbove;
    int32_t m_EntryHeight;
    int32_t m_SelectedIndex = 0;
    CCallback* m_pCallback = nullptr;
    float m_Scale;
};

// The form control of the filter list: the subsets of "Main" as radio entries. A pick
// selects the subset through CApiState::SelectApplicationFilter.
class CFormReferralFilterListControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormReferralFilterListControl);

public:
    CFormReferralFilterListControl();
    ~CFormReferralFilterListControl() override;

    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;
    void Layout() override;

    virtual void SetSelectedIndex(int32_t index);
    int32_t GetSelectedIndex() const { return m_SelectedIndex; }
    // The radio window's callback.
    int32_t OnSelectionChanged();
    CRadioListWindow* GetWindow() const { return m_pWindow; }

    uint32_t m_SpaceAboveFirstEntry;
    uint32_t m_SpaceBelowLastEntry;
    uint32_t m_HeightOfEachEntry;
    uint32_t m_Width;
    // Stored, never shown.
    CStr m_Title;

private:
    CRadioListWindow* m_pWindow = nullptr;
    int32_t m_SelectedIndex = 0;
};
