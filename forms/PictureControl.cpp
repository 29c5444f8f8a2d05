/*
 * Finds frames of a library by name and shows one in a window, at its own size or stretched. The
 * layout step does the work: it looks the frame up afresh, derives the wanted size, acquires a
 * stretched copy from a shared cache when that size differs from the frame's own, then sizes the
 * window, hands it the picture and places it. Building the window and changing the image both end
 * in that step. A name set while there is no window is just kept, and takes effect when the next
 * window is built.
 */
#include "forms/PictureControl.h"

#include "forms/FormClass.h"
#include "graphics/frames/Frame.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/FrameLibrary.h"

CFrame* FindFrameOrNone(const CStr& name)
{
    CFrameLibrary& library = GetFrameLibrary();
    const int32_t index = library.FindItem(name);
    if (CFrame* frame = index >= 0 ? library.GetItem(index) : nullptr)
        return frame;
    return library.GetItem(library.FindOrDie("!None"));
}

CFrame* FindFrameOrDie(const CStr& name)
{
    CFrameLibrary& library = GetFrameLibrary();
    return library.GetItem(library.FindOrDie(name));
}

namespace {

// The authored size, or the frame's own for 0, scaled.
int32_t PictureSide(uint32_t authored, int32_t own, float scale)
{
    // The scale applies to the frame's own size as well: authored 0, own side 64 and scale 2.0
    // give 128.
    int32_t side = authored != 0 ? int32_t(authored) : own;
    ScaleIntByFactor(scale, side);
    return side;
}

} // namespace

// CFormPictureWindow

CFormPictureWindow::CFormPictureWindow(CJWindow* parent) : CJPictureWindow(parent, nullptr, 0, 0)
{
    SetCaption("");
    // The theme's frame would be painted over the picture and hide it.
    SetFrameDrawn(false);
}

// This body runs before m_ScaledCopy is destroyed, so the base class no longer points to the copy
// when the window's reference to it goes.
CFormPictureWindow::~CFormPictureWindow() { SetPicture(nullptr, 0, 0); }

void CFormPictureWindow::ShowPicture(CFrameInterface* picture, const CScaledFrameRef& copy)
{
    // The new picture is set before the old reference is replaced; the other way round, the base
    // could still point to a copy that has just been let go.
    SetPicture(picture, 0, 0);
    m_ScaledCopy = copy;
}

// CFormPictureControl

using CPicture = CFormPictureControl;

CFormPictureControl::CFormPictureControl() { InitDeclaredProperties(); }

CFormPictureControl::~CFormPictureControl() { ReleaseDeclaredProperties(); }

void CFormPictureControl::DeclareProperties(CPropertyDeclarer<CFormPictureControl>& d)
{
    d.String  ("Image File Name", &CPicture::m_ImageFileName, "", "Name of a frame of the Frames library").Listed();
    d.NamedInt("Scaled Width",    &CPicture::m_ScaledWidth,   0,  {}, "Width to show the picture at; 0 for its own").Listed();
    d.NamedInt("Scaled Height",   &CPicture::m_ScaledHeight,  0,  {}, "Height to show the picture at; 0 for its own").Listed();
}

CJWindow* CFormPictureControl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    auto* window = new CFormPictureWindow(themeParent);
    window->SetPlacementFlags(window->GetPlacementFlags() | kPlaceNoGrow);
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, 0, 0, kPlacePixels);
    // Layout returns at once while this pointer is null, so it has to be set first.
    m_pWindow = window;
    Layout();
    return window;
}

void CFormPictureControl::DestroyControlWindow() { DestroyControlWindowDefault(m_pWindow); }

void CFormPictureControl::Layout()
{
    if (!m_pWindow)
        return;
    CFrame* frame = FindFrameOrNone(m_ImageFileName);
    const int32_t ownWidth = frame ? frame->GetWidth() : 0;
    const int32_t ownHeight = frame ? frame->GetHeight() : 0;
    int32_t width = PictureSide(m_ScaledWidth, ownWidth, m_Scale);
    int32_t height = PictureSide(m_ScaledHeight, ownHeight, m_Scale);
    CScaledFrameRef copy;
    // Each side is stretched by itself and the proportions are not kept: a 100 x 50 frame with
    // Scaled Width 200, Scaled Height 0 and scale 1.0 becomes 200 x 50.
    if (frame && (width != ownWidth || height != ownHeight)) {
        if (CanMakePicture(width, height))
            copy = CScaledFrameCache::GetInstance().Acquire(frame, width, height);
        // With no copy to show, the sizes go back to the frame's own; otherwise the window would
        // keep the stretched size around an unstretched picture.
        if (!copy.Get()) {
            copy.Reset();
            width = ownWidth;
            height = ownHeight;
        }
    }
    m_pWindow->SetWidth(width > 0 ? width : 0);
    m_pWindow->SetHeight(height > 0 ? height : 0);
    m_pWindow->ShowPicture(copy.Get() ? static_cast<CFrameInterface*>(copy.Get()) : frame, copy);
    PlaceWindow(m_pWindow);
}

void CFormPictureControl::SetImage(const CStr& imageName)
{
    m_ImageFileName = imageName;
    Layout();
}

CClassDescriptor* CFormPictureControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormPictureControl, CFormControl>("CFormPictureControl");
}

static CClassRegistrar s_Registrar(CFormPictureControl::GetStaticDescriptor());
