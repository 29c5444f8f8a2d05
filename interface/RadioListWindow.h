#pragma once

#include "runtime/strings/GrowArray.h"
#include "windows/FramedWindow.h"

#include <cstdint>

class CCallback;
class CJButton;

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
