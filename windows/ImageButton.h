#pragma once

#include "windows/Button.h"

// A button that shows one of four pictures by its state: pressed, hover, disabled or
// default. A state without its picture shows the default picture; a button without
// either is drawn by its painter. The picture is centred, also when it is larger than
// the button, and the button shows no outline.
class CJImageButton : public CJButton
{
public:
    // The image states, which are also the picture indices.
    enum EImageState : int32_t
    {
        kImagePressed = 0,
        kImageHover = 1,
        kImageDisabled = 2,
        kImageDefault = 3,
        kImageStateCount = 4,
    };

    CJImageButton(CJWindow* parent, const char* caption, CJButton* partner);
    ~CJImageButton() override;

    virtual void SetImageState(int32_t state) { m_ImageState = state; }
    // Grows (never shrinks) to the largest width and height of the pictures set.
    virtual void FitToImages();
    // The picture with its hot spot at (x, y), with the Normal blit type.
    virtual void DrawImage(CFrameInterface* target, CFrame* picture, int32_t x, int32_t y);

    void Draw(CFrameInterface* frame) override;
    void DrawOutline(CFrameInterface*, const CColor&) override {}

    // Each stores its picture (not owned) and fits the button to the pictures.
    void SetPressFrame(CFrame* frame) { SetImage(kImagePressed, frame); }
    void SetHoverFrame(CFrame* frame) { SetImage(kImageHover, frame); }
    void SetDisableFrame(CFrame* frame) { SetImage(kImageDisabled, frame); }
    void SetDefaultFrame(CFrame* frame) { SetImage(kImageDefault, frame); }
    CFrame* GetImage(int32_t state) const;

    int32_t GetImageState() const { return m_ImageState; }
    // The state for what the button shows now (run at the start of every drawing).
    void UpdateImageState();

private:
    void SetImage(int32_t state, CFrame* frame);

    CFrame* m_pImages[kImageStateCount] = {};
    int32_t m_ImageState = kImageDefault;
};
