#include "graphics/frames/ScaledFrame.h"

#include "blit/NormalBlitType.h"
#include "blit/ScaledBlitType.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/classes/DynamicProperties.h"
#include "objects/properties/PropertyDeclarer.h"

namespace {

// The "Scaled Frame" property of every frame class, registered on first use.
TObjectPointerProperty<CScaledFrameHolder>* ScaledFrameDecl()
{
    static TObjectPointerProperty<CScaledFrameHolder>* s_pDecl = [] {
        TObjectPointerProperty<CScaledFrameHolder>* decl = ObjectElement<CScaledFrameHolder>("Scaled Frame");
        if (decl)
            CDynamicPropertyRegistrar registrar(decl, CFrameInterface::GetStaticDescriptor());
        return decl;
    }();
    return s_pDecl;
}

} // namespace

CFrame* MakeScaledFrameCopy(CFrameInterface* source, int32_t width, int32_t height)
{
    if (!source)
        return nullptr;
    const int32_t depth = int32_t(GetDisplayDepth());
    const int32_t sourceWidth = source->GetWidth();
    const int32_t sourceHeight = source->GetHeight();
    // The source as raw pixels of the display depth, whatever its depth and encoding.
    CFrame converted;
    converted.Create(sourceWidth, sourceHeight, depth);
    CIntRect sourceRect;
    source->GetBounds(sourceRect);
    CIntRect whole{0, 0, sourceWidth, sourceHeight};
    converted.Draw(source, sourceRect, whole, &GetNormalBlitType());

    auto* copy = new CFrame;
    if (!copy)
        return nullptr;
    copy->Create(width, height, depth);
    copy->BlitClipped(&converted, CIntRect{0, 0, sourceWidth, sourceHeight}, CIntRect{0, 0, width, height},
                      &GetScaledBlitType());
    return copy;
}

CFrame* GetScaledFrame(CFrameInterface* source, int32_t width, int32_t height)
{
    TObjectPointerProperty<CScaledFrameHolder>* decl = ScaledFrameDecl();
    if (!source || !decl)
        return nullptr;
    auto* first = static_cast<CScaledFrameHolder*>(decl->GetDynamicValue(source));
    for (CScaledFrameHolder* holder = first; holder; holder = holder->GetNext()) {
        if (holder->IsForSize(width, height))
            return holder->GetFrame();
    }
    auto* made = new CScaledFrameHolder(source, width, height);
    if (!made)
        return nullptr;
    if (first)
        first->Append(made);
    else
        decl->SetDynamicValue(source, made);
    return made->GetFrame();
}

CScaledFrameHolder::CScaledFrameHolder() { InitDeclaredProperties(); }

CScaledFrameHolder::CScaledFrameHolder(CFrameInterface* source, int32_t width, int32_t height)
    : CScaledFrameHolder()
{
    if (!source)
        return;
    m_pFrame = MakeScaledFrameCopy(source, width, height);
    m_RequestedWidth = width;
    m_RequestedHeight = height;
}

CScaledFrameHolder::~CScaledFrameHolder()
{
    // The chain is taken apart link by link, so a long one costs no deep recursion.
    while (CScaledFrameHolder* next = m_pNext) {
        m_pNext = next->m_pNext;
        next->m_pNext = nullptr;
        delete next;
    }
    delete m_pFrame;
    ReleaseDeclaredProperties();
}

void CScaledFrameHolder::DeclareProperties(CPropertyDeclarer<CScaledFrameHolder>&) {}

int32_t CScaledFrameHolder::GetWidth() const { return m_pFrame ? m_pFrame->GetWidth() : 0; }

int32_t CScaledFrameHolder::GetHeight() const { return m_pFrame ? m_pFrame->GetHeight() : 0; }

void CScaledFrameHolder::Append(CScaledFrameHolder* holder)
{
    CScaledFrameHolder* last = this;
    while (last->m_pNext)
        last = last->m_pNext;
    last->m_pNext = holder;
}

CClassDescriptor* CScaledFrameHolder::GetStaticDescriptor()
{
    return DescribeClass<CScaledFrameHolder, CObject>("CScaledFrameHolder", 1.0f);
}

static CClassRegistrar s_Registrar(CScaledFrameHolder::GetStaticDescriptor());
static TObjectPointerProperty<CScaledFrameHolder>* const s_pScaledFrameDecl = ScaledFrameDecl();
