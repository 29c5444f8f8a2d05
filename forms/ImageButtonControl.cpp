/*
 * Shows a button through up to four pictures, one for each state, all at a single picture size.
 * CreateControlWindow first fixes that size from the first picture named, then passes each name to
 * ShowImage, which finds the frame, stretches it if its size differs and hands it to the window.
 * The window holds the stretched copies, while the control holds only names, the size and a plain
 * pointer to the window. SetDefaultImage takes the same route later, for a button already shown.
 */
#include "forms/ImageButtonControl.h"

#include "forms/ButtonControl.h"
#include "forms/FormClass.h"
#include "forms/PictureControl.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrameCache.h"
#include "objects/classes/ClassRegistry.h"
#include "windows/ImageButton.h"

// The image button window of the control: it holds the stretched copies it shows, so
// a copy stays at least as long as the window, also when the window closes a tick
// after its page was left.
class CFormImageButtonWindow : public CJImageButton
{
public:
    CFormImageButtonWindow(CJWindow* parent, const char* caption) : CJImageButton(parent, caption, nullptr) {}

    // The picture of the state; the copy (or an empty one) replaces the state's
    // previous copy.
    void ShowPicture(int32_t state, CFrame* picture, const CScaledFrameRef& copy)
    {
        // Any state other than the three named here sets the default picture, but the state also
        // indexes m_Copies below, so it must stay below kImageStateCount.
        switch (state) {
        case kImagePressed: SetPressFrame(picture); break;
        case kImageHover: SetHoverFrame(picture); break;
        case kImageDisabled: SetDisableFrame(picture); break;
        default: SetDefaultFrame(picture); break;
        }
        // Assigned only after the setter above has replaced the frame pointer, so the previous
        // copy stays held for as long as the button may still point at it. An unstretched picture
        // comes with an empty copy, which just lets the old one go.
        m_Copies[state] = copy;
    }

private:
    CScaledFrameRef m_Copies[kImageStateCount];
};

using CImageCtl = CFormImageButtonControl;

CFormImageButtonControl::CFormImageButtonControl() { InitDeclaredProperties(); }

CFormImageButtonControl::~CFormImageButtonControl() { ReleaseDeclaredProperties(); }

void CFormImageButtonControl::DeclareProperties(CPropertyDeclarer<CFormImageButtonControl>& d)
{
    d.String  ("Button Text",        &CImageCtl::m_ButtonText,       "",      "The caption, shown only without pictures").Listed();
    d.String  ("Press Image Name",   &CImageCtl::m_PressImageName,   "",      "Shown while pressed").Listed();
    d.String  ("Hover Image Name",   &CImageCtl::m_HoverImageName,   "",      "Shown under the pointer").Listed();
    d.String  ("Disable Image Name", &CImageCtl::m_DisableImageName, "",      "Shown when disabled").Listed();
    d.String  ("Default Image Name", &CImageCtl::m_DefaultImageName, "",      "Shown otherwise").Listed();
    d.Object  ("Action",             &CImageCtl::m_pAction,          nullptr, "Run on a click").Listed();
    d.NamedInt("Scaled Width",       &CImageCtl::m_ScaledWidth,      0,       {}, "Width of every picture; 0 is the first picture's").Listed();
    d.NamedInt("Scaled Height",      &CImageCtl::m_ScaledHeight,     0,       {}, "Height of every picture; 0 is the first picture's").Listed();
    d.Byte    ("Use Finger Cursor",  &CImageCtl::m_UseFingerCursor,  false,   "The finger cursor over the button").Listed();
}

CJWindow* CFormImageButtonControl::GetWindow() const { return m_pWindow; }

CJWindow* CFormImageButtonControl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    auto* window = new CFormImageButtonWindow(themeParent, m_ButtonText.ToNarrowText().GetText());
    window->SetPlacementFlags(window->GetPlacementFlags() | kPlaceNoGrow);
    window->SetFingerCursor(m_UseFingerCursor != 0);
    // Without an action the button gets no command here; SetAction can still give it one later.
    if (m_pAction)
        window->SetCommand(NewActionCallback(m_pAction.Get()));
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, m_ControlPosition.m_First, m_ControlPosition.m_Second,
                        kPlacePixels);
    // Must be set before the ShowImage calls below, which return at once while there is no window.
    m_pWindow = window;

    // The order decides which picture gives the size: with only a hover and a disabled picture
    // named, the hover picture does.
    const CStr* const names[] = {&m_DefaultImageName, &m_PressImageName, &m_HoverImageName, &m_DisableImageName};
    CFrame* reference = nullptr;
    for (const CStr* name : names)
        if (name->IsNotEmpty()) {
            reference = FindFrameOrDie(*name);
            break;
        }
    // With no picture to measure, the button keeps its caption and the place AddChild gave it; the
    // picture size is left untouched and PlaceWindow is not called.
    if (!reference)
        return window;
    // Each side falls back on its own, so the proportions may change: with "Scaled Width" 200,
    // "Scaled Height" 0 and a 100 x 40 picture, the size asked for is Scaled(200) by Scaled(40).
    TakePictureSize(*reference, Scaled(m_ScaledWidth ? int32_t(m_ScaledWidth) : reference->GetWidth()),
                    Scaled(m_ScaledHeight ? int32_t(m_ScaledHeight) : reference->GetHeight()));
    ShowImage(CJImageButton::kImagePressed, m_PressImageName);
    ShowImage(CJImageButton::kImageHover, m_HoverImageName);
    ShowImage(CJImageButton::kImageDisabled, m_DisableImageName);
    ShowImage(CJImageButton::kImageDefault, m_DefaultImageName);
    PlaceWindow(window);
    return window;
}

void CFormImageButtonControl::ShowImage(int32_t state, const CStr& imageName)
{
    // A state without a name is skipped and keeps whatever the window shows for it.
    if (!m_pWindow || imageName.IsEmpty())
        return;
    CFrame* frame = FindFrameOrDie(imageName);
    if (!frame)
        return;
    // A button built without pictures takes the size of the first one it is given.
    if (m_PictureWidth <= 0 || m_PictureHeight <= 0)
        TakePictureSize(*frame, Scaled(frame->GetWidth()), Scaled(frame->GetHeight()));
    CScaledFrameRef copy;
    // At a picture size of 200 x 80, a 200 x 80 frame is used directly and the copy stays empty,
    // while a 100 x 40 frame is stretched. One differing side is enough to need a copy.
    if (frame->GetWidth() != m_PictureWidth || frame->GetHeight() != m_PictureHeight) {
        copy = CScaledFrameCache::GetInstance().Acquire(frame, m_PictureWidth, m_PictureHeight);
        // When no copy can be had, the state keeps its former picture rather than showing one of
        // the wrong size.
        if (!copy.Get())
            return;
    }
    // The copy goes along with the frame pointer so that the window keeps it alive; the local
    // reference ends with this method.
    m_pWindow->ShowPicture(state, copy.Get() ? copy.Get() : frame, copy);
}

void CFormImageButtonControl::TakePictureSize(const CFrame& reference, int32_t width, int32_t height)
{
    // Both sides fall back together: if 300 x 90 cannot be made from a 100 x 40 reference, the
    // size becomes 100 x 40, never a mix of the two.
    const bool made = CanMakePicture(width, height);
    m_PictureWidth = made ? width : reference.GetWidth();
    m_PictureHeight = made ? height : reference.GetHeight();
}

void CFormImageButtonControl::DestroyControlWindow() { DestroyControlWindowDefault(m_pWindow); }

void CFormImageButtonControl::ReplaceText(const CStr& name, const CStr& value)
{
    ReplaceTokenInText(m_ButtonText, name, value);
    ReplaceTokenInAction(m_pAction.Get(), name, value);
    CFormControl::ReplaceText(name, value);
}

void CFormImageButtonControl::SetDefaultImage(const CStr& imageName)
{
    // Stored even while no window exists, so the next CreateControlWindow picks it up. An empty
    // name is stored too, but a button already shown keeps its picture.
    m_DefaultImageName = imageName;
    ShowImage(CJImageButton::kImageDefault, imageName);
}

void CFormImageButtonControl::SetAction(CFormAction* action)
{
    // Without a window the call is dropped, not remembered; a window built later starts with
    // m_pAction again.
    if (m_pWindow && action)
        m_pWindow->SetCommand(NewActionCallback(action));
}

CClassDescriptor* CFormImageButtonControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormImageButtonControl, CFormControl>("CFormImageButtonControl");
}

static CClassRegistrar s_Registrar(CFormImageButtonControl::GetStaticDescriptor());
