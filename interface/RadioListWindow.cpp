/*
 * Shows a column of named buttons with a radio mark drawn beside each. The constructor places the
 * buttons, and Draw works out the marks' rows again from the same top space and entry height, so
 * the two formulas must change together. Clicks come in through OnChildNotify, which turns the
 * button's place in m_EntryButtons into the selected index and then reports the choice.
 */
#include "interface/RadioListWindow.h"

#include "blit/NormalBlitType.h"
#include "forms/FormControl.h"
#include "forms/PictureControl.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrame.h"
#include "runtime/messages/Callback.h"
#include "windows/Button.h"

CRadioListWindow::CRadioListWindow(CJWindow* themeParent, const CGrowArray<CStr>& names, int32_t spaceAbove,
                                   int32_t spaceBelow, int32_t entryHeight, float scale)
    : CJFramedWindow(themeParent, ""), m_SpaceAbove(spaceAbove), m_EntryHeight(entryHeight), m_Scale(scale)
{
    // Three names of height 40 with 10 above and 20 below give 3 * 40 + 10 + 20 = 150. These sizes
    // are used as passed in; only the left offset of the buttons and the marks go through the
    // scale.
    SetHeight(int32_t(names.GetCount()) * entryHeight + spaceAbove + spaceBelow);
    SetPlacementFlags(GetPlacementFlags() | kPlaceNoGrow);
    for (uint32_t i = 0; i < names.GetCount(); ++i) {
        auto* button = new CJButton(themeParent, names[i]);
        button->SetFingerCursor(true);
        m_EntryButtons.Add(button);
        AddChild(button, kPlaceTopLeftSpaced, nullptr, ScaledByFactor(scale, 30), spaceAbove + int32_t(i) * entryHeight,
                 kPlacePixels);
    }
}

CRadioListWindow::~CRadioListWindow()
{
    // The entry buttons are children: they go with the window.
    m_EntryButtons.FreeStorage();
    delete m_pCallback;
}

void CRadioListWindow::SetSelectionCallback(CCallback* callback)
{
    // The old callback is deleted first, so the argument must not be the one already held. Null
    // makes clicks go to the parent instead.
    delete m_pCallback;
    m_pCallback = callback;
}

void CRadioListWindow::Draw(CFrameInterface* frame)
{
    CFrame* pressed = FindFrameOrDie("Main_Radio_Pressed");
    CFrame* normal = FindFrameOrDie("Main_Radio_Normal");
    // The base draws first so that the marks land on top of it.
    CJFramedWindow::Draw(frame);
    for (uint32_t i = 0; i < m_EntryButtons.GetCount(); ++i) {
        // An index that fits no entry, such as -1, leaves every mark normal.
        CFrame* mark = int32_t(i) == m_SelectedIndex ? pressed : normal;
        if (!mark)
            continue;
        const int32_t width = ScaledByFactor(m_Scale, mark->GetWidth());
        const int32_t height = ScaledByFactor(m_Scale, mark->GetHeight());
        CFrameInterface* shown = mark;
        // A scaled copy is asked for only when the size really differs from the frame's own.
        if (width != mark->GetWidth() || height != mark->GetHeight())
            shown = GetScaledFrame(mark, width, height);
        if (!shown)
            continue;
        const int32_t y = m_SpaceAbove + int32_t(i) * m_EntryHeight;
        frame->DrawFrameAt(shown, ScaledByFactor(m_Scale, 13), y - ScaledByFactor(m_Scale, 3), &GetNormalBlitType());
    }
}

void CRadioListWindow::OnChildNotify(CJWindow* child, int32_t code)
{
    // Only code 0 counts as a choice; other codes go on to the parent unchanged.
    if (code != 0) {
        NotifyParent(code);
        return;
    }
    for (uint32_t i = 0; i < m_EntryButtons.GetCount(); ++i) {
        if (m_EntryButtons[i] != child)
            continue;
        // Stored before anyone is told, so the callback or the parent can already read the new
        // index.
        m_SelectedIndex = int32_t(i);
        if (m_pCallback)
            m_pCallback->Invoke();
        else
            NotifyParent(0);
        return;
    }
}
