#pragma once

#include "forms/FormControl.h"

#include <cstdint>

class CJProgressBar;

// A progress bar of the authored size that shows a count of ticks out of 100. The
// count starts at 0 and changes only through Reset and Tick.
class CFormProgressBarControl : public CFormControl
{
    ZM_DECLARE_CLASS(CFormProgressBarControl);

public:
    CFormProgressBarControl();
    ~CFormProgressBarControl() override;

    CJWindow* CreateControlWindow(CJWindow* themeParent, CJWindow* container) override;
    void DestroyControlWindow() override;
    // The scaled size, the count, the position.
    void Layout() override;

    void Reset();
    void Tick();
    int32_t GetCount() const { return m_Count; }
    CJProgressBar* GetWindow() const { return m_pWindow; }

    int32_t m_Width;
    int32_t m_Height;

private:
    int32_t m_Count = 0;
    CJProgressBar* m_pWindow = nullptr;
};
