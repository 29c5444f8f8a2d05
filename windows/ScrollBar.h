#pragma once

#include "windows/JWindow.h"

// The thickness of every scroll bar: trunc(15 x the toolkit's scroll-bar scale).
int32_t ScrollBarThickness();
// 1.0 at load; a scale that is no finite number, or not above 0, is ignored.
void SetScrollBarScale(float scale);
float GetScrollBarScale();

// A vertical or horizontal scroll bar: two arrow buttons, a track and a thumb whose
// length follows the ratio of the track to the range. The buttons step by a line step,
// the track by a page step, the wheel by 12 line steps a notch, and a held press
// repeats; dragging the thumb moves the position by the pointer's travel. The
// position always lies within the range; a change notifies the parent (code 1) and
// scrolls the target window when there is one.
class CJScrollBar : public CJWindow
{
public:
    enum EOrientation : int32_t
    {
        kHorizontal = 0,
        kVertical = 1,
    };
    // The part under a point, and the part a press holds.
    enum EPart : int32_t
    {
        kPartNone = 0,
        kPartThumb = 1,
        kPartFirstButton = 2, // up or left
        kPartSecondButton = 3, // down or right
        kPartTrackBefore = 4,
        kPartTrackAfter = 5,
    };

    CJScrollBar(CJWindow* parent, int32_t orientation);
    ~CJScrollBar() override;

    virtual void DrawTrack(CFrameInterface* frame, const CIntRect& rect, const CColor& first, const CColor& second,
                           int32_t bevelStyle);
    virtual void DrawFirstButton(CFrameInterface* frame, const CIntRect& rect, const CStr& glyph, bool raised);
    virtual void DrawSecondButton(CFrameInterface* frame, const CIntRect& rect, const CStr& glyph, bool raised);
    virtual void DrawThumb(CFrameInterface* frame, const CIntRect& rect);
    // The track and the buttons from the size, then the thumb.
    virtual void Layout();
    virtual void LayoutThumb();

    void Draw(CFrameInterface* frame) override;
    bool MouseDown(int32_t button, CIntPoint point) override;
    bool MouseUp(int32_t button, CIntPoint point) override;
    bool MouseMove(CIntPoint point, CIntPoint delta, CSequence*& cursor) override;
    bool MouseWheel(int32_t notches, CIntPoint point) override;
    // Lays the bar out; a bar whose target is its parent stays docked to the parent's
    // client area.
    void SetRect(const CIntRect& rect) override;
    CSequence* GetCursor(CIntPoint point) override;

    // Stores both ends, lays out the thumb and clamps the position (quietly).
    void SetRange(float minimum, float maximum);
    // The value clamped to the range; a change lays out the thumb and, unless quiet,
    // notifies the parent and scrolls the target by the value asked for.
    void SetPosition(float value, bool quiet);
    // Range, position and steps from the window's scroll state and size.
    void SyncToWindow(CJWindow* window);
    // Takes the bar's area out of a rectangle given relative to a screen origin, where
    // it overlaps one side of it; false when nothing changed.
    bool ExcludeFromRect(CIntRect& rect, CIntPoint origin) const;
    // The part under a point in the bar's own coordinates.
    int32_t HitPart(CIntPoint local) const;

    void SetLineStep(float step) { m_LineStep = step; }
    void SetPageStep(float step) { m_PageStep = step; }
    void SetTargetWindow(CJWindow* window) { m_pTarget = window; }
    // While set the bar hides itself when the range is below 1.
    void SetHideWhenEmpty(bool on);

    int32_t GetOrientation() const { return m_Orientation; }
    bool IsVertical() const { return m_Orientation == kVertical; }
    float GetMinimum() const { return m_Minimum; }
    float GetMaximum() const { return m_Maximum; }
    float GetPosition() const { return m_Position; }
    float GetLineStep() const { return m_LineStep; }
    float GetPageStep() const { return m_PageStep; }
    float GetPixelsPerUnit() const { return m_PixelsPerUnit; }
    int32_t GetPressedPart() const { return m_PressedPart; }
    CJWindow* GetTargetWindow() const { return m_pTarget; }
    const CIntRect& GetTrackRect() const { return m_TrackRect; }
    const CIntRect& GetFirstButtonRect() const { return m_FirstButtonRect; }
    const CIntRect& GetSecondButtonRect() const { return m_SecondButtonRect; }
    const CIntRect& GetThumbRect() const { return m_ThumbRect; }

private:
    // A box of the bar: its background texture, a bevel, and a glyph in the middle.
    void DrawBox(CFrameInterface* frame, const CIntRect& rect, bool alignedToParent, const CStr& glyph, bool raised);
    // The arrow glyph the font can draw: the wide arrow, else the 8-bit character; none
    // when the font has neither.
    const CStr& ButtonGlyph(bool first);
    CIntPoint ToLocal(CIntPoint point) const;
    void KeepDocked();

    CIntRect m_TrackRect;
    CIntRect m_FirstButtonRect;
    CIntRect m_SecondButtonRect;
    CIntRect m_ThumbRect;
    int32_t m_Orientation;
    float m_Minimum = 0.0f;
    float m_Maximum = 1000.0f;
    float m_Position = 0.0f;
    float m_LineStep = 1.0f;
    float m_PageStep = 10.0f;
    float m_PixelsPerUnit = 0.0f;
    int32_t m_PressedPart = kPartNone;
    CJWindow* m_pTarget = nullptr;
    bool m_HideWhenEmpty = false;
    bool m_Docking = false;
};
