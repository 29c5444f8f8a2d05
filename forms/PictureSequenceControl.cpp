/*
 * Plays a library sequence in a window, using a copy whose frames are stretched to the control's
 * scale. The copy is made when a window is first built and is reused by later windows, so a name
 * or scale changed after that does not alter it. The control owns the copy and deletes it in its
 * destructor; the window is only handed the pointer.
 */
#include "forms/PictureSequenceControl.h"

#include "forms/FormClass.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrame.h"
#include "graphics/sequences/Sequence.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/SequenceLibrary.h"
#include "windows/SequenceWindow.h"

namespace {

// A new sequence of the source's rate and blit type whose frames are the source's,
// each stretched by the scale (made also at scale 1.0); null for a null source.
CSequence* MakeScaledSequence(CSequence* source, float scale)
{
    if (!source)
        return nullptr;
    auto* copy = new CSequence();
    copy->m_SuppressReload = 1;
    copy->m_FramesPerSecond = source->GetFramesPerSecond();
    copy->m_BlitTypeIndex = source->m_BlitTypeIndex;
    for (uint32_t i = 0; i < source->GetFrameCount(); ++i) {
        CFrame* frame = source->GetFrame(int32_t(i));
        CFrame* scaled = nullptr;
        if (frame) {
            // Each frame is scaled from its own size, so frames may differ: 100 x 40 and 60 x 40
            // at scale 0.5 become 50 x 20 and 30 x 20.
            int32_t width = frame->GetWidth();
            int32_t height = frame->GetHeight();
            ScaleIntByFactor(scale, width);
            ScaleIntByFactor(scale, height);
            scaled = MakeScaledFrameCopy(frame, width, height);
        }
        // Runs for every source index, with null where the source has no frame, rather than
        // leaving that index out.
        copy->AddFrame(scaled, false, false);
    }
    return copy;
}

} // namespace

CFormPictureSequenceControl::CFormPictureSequenceControl() { InitDeclaredProperties(); }

CFormPictureSequenceControl::~CFormPictureSequenceControl()
{
    delete m_pScaledSequence;
    m_pScaledSequence = nullptr;
    ReleaseDeclaredProperties();
}

void CFormPictureSequenceControl::DeclareProperties(CPropertyDeclarer<CFormPictureSequenceControl>& d)
{
    d.String("Sequence File Name", &CFormPictureSequenceControl::m_SequenceFileName, "",
             "Name of a sequence of the Sequences library").Listed();
}

CJWindow* CFormPictureSequenceControl::CreateControlWindow(CJWindow* themeParent, CJWindow* container)
{
    // A sequence that does not load leaves the pointer null, so the lookup is made again at the
    // next build.
    if (!m_pScaledSequence) {
        CSequenceLibrary& library = GetSequenceLibrary();
        m_pScaledSequence = MakeScaledSequence(library.GetItem(library.FindOrDie(m_SequenceFileName)), m_Scale);
    }
    // The place is worked out here, since this class has no Layout of its own to do it.
    int32_t x = Scaled(m_ControlPosition.m_First);
    int32_t y = Scaled(m_ControlPosition.m_Second);
    auto* window = new CJSequenceWindow(themeParent, m_pScaledSequence, "");
    // Comes before AddChild, which takes x and y as this call leaves them.
    ApplyPositionMethod(window, m_PositionMethod, x, y);
    // Unlike the other controls' windows, without the no-grow flag of its own.
    container->AddChild(window, kPlaceTopLeftSpaced, nullptr, x, y, kPlacePixels);
    m_pWindow = window;
    return window;
}

void CFormPictureSequenceControl::DestroyControlWindow() { DestroyControlWindowDefault(m_pWindow); }

CClassDescriptor* CFormPictureSequenceControl::GetStaticDescriptor()
{
    return DescribeFormClass<CFormPictureSequenceControl, CFormControl>("CFormPictureSequenceControl");
}

static CClassRegistrar s_Registrar(CFormPictureSequenceControl::GetStaticDescriptor());
