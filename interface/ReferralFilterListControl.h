#pragma once

#include "forms/FormControl.h"

#include <cstdint>

class CRadioListWindow;

// The form control of the filter list: the subsets of "Main" as radio entries. A pick
// selects the subset through CApiState::SelectApplicationFilter, which this file
// defines: it sets the filter list "Filter List" and the game list "Application List".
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
