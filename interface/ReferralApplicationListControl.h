#pragma once

#include "forms/FormControl.h"
#include "runtime/strings/GrowArray.h"

#include <cstdint>

class CFormAction;
class CJHeader;
class CReferralApplicationGrid;

// The form control of the game list, a CReferralApplicationGrid with three windows a
// row: the download button, the "More Info" button (the game on "Game Info") and the
// picture button. Its rows are resolved from the records at window creation and at
// every subset change; windows exist only for the rows in view and a row of margin
// above and below, and are bound to other rows as the list scrolls. The row windows
// are children of the grid; the grid, its invisible header and its rows are closed
// together at the end of a tick, so nothing goes while the grid can still draw or a
// row's click is running.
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
    // The grid's view callback.
    int32_t OnViewMoved();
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
