#include "graphics/frames/ScaledFrame.h"

#include "blit/NormalBlitType.h"
#include "blit/PixelAccess.h"
#include "blit/ScaledBlitType.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/ScaledFrameCache.h"
#include "graphics/frames/IntRect.h"
#include "graphics/images/DepthConversion.h"
#include "graphics/images/RawPixels.h"
#include "graphics/images/RunLengthEncoder.h"
#include "objects/classes/ClassRegistry.h"
#include "objects/classes/DynamicProperties.h"
#include "objects/properties/PropertyDeclarer.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

// The whole source drawn with "Normal" onto a raw frame of its size at the given depth,
// every byte of which is first set to background.
void DrawWhole(CFrameInterface* source, CFrame& onto, int32_t depth, uint8_t background)
{
    onto.Create(source->GetWidth(), source->GetHeight(), depth);
    if (!onto.GetPixels())
        return;
    onto.FillByte(background);
    CIntRect sourceRect;
    source->GetBounds(sourceRect);
    CIntRect whole{0, 0, source->GetWidth(), source->GetHeight()};
    onto.Draw(source, sourceRect, whole, &GetNormalBlitType());
}

bool SamePixels(const CFrame& a, const CFrame& b)
{
    const size_t rowBytes = size_t(a.GetWidth()) * size_t(a.GetBytesPerPixel());
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(RawRow(a, y), RawRow(b, y), rowBytes) != 0)
            return false;
    return true;
}

constexpr uint32_t Red5(uint32_t pixel) { return pixel >> 11; }
constexpr uint32_t Green6(uint32_t pixel) { return (pixel >> 5) & 63; }
constexpr uint32_t Blue5(uint32_t pixel) { return pixel & 31; }

// A 16-bit source with transparent or translucent pixels, drawn over black and over
// white. The pixel over black is the colour weighted by its opacity; the green step
// between the two gives the opacity in 64 levels. Both are resampled alike, the colour
// is divided by the resampled opacity, and the result is encoded as an alpha-layer
// frame, so the copy keeps the source's transparency instead of turning it black.
CFrame* MakeTranslucentCopy(const CFrame& overBlack, const CFrame& overWhite, int32_t width, int32_t height)
{
    const int32_t sourceWidth = overBlack.GetWidth();
    const int32_t sourceHeight = overBlack.GetHeight();
    CFrame opacity;
    opacity.Create(sourceWidth, sourceHeight, 16);
    if (!opacity.GetPixels())
        return nullptr;
    for (int32_t y = 0; y < sourceHeight; ++y) {
        const uint8_t* black = RawRow(overBlack, y);
        const uint8_t* white = RawRow(overWhite, y);
        uint8_t* out = RawRow(opacity, y);
        for (int32_t x = 0; x < sourceWidth; ++x) {
            const uint32_t overWhiteGreen = Green6(P16::Load(white + 2 * x));
            const uint32_t step = overWhiteGreen - std::min(overWhiteGreen, Green6(P16::Load(black + 2 * x)));
            P16::Store(out + 2 * x, (63 - step) << 5);
        }
    }
    const CIntRect from{0, 0, sourceWidth, sourceHeight};
    const CIntRect to{0, 0, width, height};
    CFrame colour, level;
    colour.Create(width, height, 16);
    level.Create(width, height, 16);
    auto result = std::make_unique<CFrame>();
    result->Create(width, height, 32);
    if (!colour.GetPixels() || !level.GetPixels() || !result->GetPixels())
        return nullptr;
    colour.BlitClipped(const_cast<CFrame*>(&overBlack), from, to, &GetScaledBlitType());
    level.BlitClipped(&opacity, from, to, &GetScaledBlitType());
    const auto unweight = [](uint32_t channel, uint32_t top, uint32_t alpha) {
        return std::min(top, (channel * 63 + alpha / 2) / alpha);
    };
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* weighted = RawRow(colour, y);
        const uint8_t* levels = RawRow(level, y);
        uint8_t* out = RawRow(*result, y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t alpha = Green6(P16::Load(levels + 2 * x));
            uint32_t argb = 0;
            if (alpha != 0) {
                const uint32_t pixel = P16::Load(weighted + 2 * x);
                argb = (((alpha * 255 + 31) / 63) << 24) | (unweight(Red5(pixel), 31, alpha) << 19) |
                       (unweight(Green6(pixel), 63, alpha) << 10) | (unweight(Blue5(pixel), 31, alpha) << 3);
            }
            P32::Store(out + 4 * x, argb);
        }
    }
    const CRunLengthEncodeFilter encoding(CRunLengthEncodeFilter::kModeAlphaLayer);
    if (!EncodeAlphaLayer(encoding, *result))
        return nullptr;
    ConvertTo16(*result, false);
    return result.release();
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
    DrawWhole(source, converted, depth, 0);

    // A 16-bit copy of a source that does not cover its whole rectangle keeps its
    // transparency; every other copy is a raw frame.
    if (depth == 16 && width > 0 && height > 0 && converted.GetPixels()) {
        CFrame overWhite;
        DrawWhole(source, overWhite, depth, 0xff);
        if (overWhite.GetPixels() && !SamePixels(converted, overWhite)) {
            if (CFrame* copy = MakeTranslucentCopy(converted, overWhite, width, height))
                return copy;
        }
    }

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
    return CScaledFrameCache::GetInstance().Find(source, width, height);
}

CScaledFrameHolder::CScaledFrameHolder() { InitDeclaredProperties(); }

CScaledFrameHolder::CScaledFrameHolder(CFrameInterface* source, int32_t width, int32_t height)
    : CScaledFrameHolder()
{
    if (source)
        m_pFrame = MakeScaledFrameCopy(source, width, height);
}

CScaledFrameHolder::~CScaledFrameHolder()
{
    if (m_pEntries)
        CScaledFrameCache::GetInstance().ForgetSource(m_pEntries);
    m_pEntries = nullptr;
    delete m_pFrame;
    ReleaseDeclaredProperties();
}

CScaledFrameHolder* CScaledFrameHolder::Of(CFrameInterface* source, bool make)
{
    TObjectPointerProperty<CScaledFrameHolder>* decl = ScaledFrameDecl();
    if (!source || !decl)
        return nullptr;
    auto* holder = static_cast<CScaledFrameHolder*>(decl->GetDynamicValue(source));
    if (holder || !make)
        return holder;
    holder = new CScaledFrameHolder;
    if (holder)
        decl->SetDynamicValue(source, holder);
    return holder;
}

void CScaledFrameHolder::DeclareProperties(CPropertyDeclarer<CScaledFrameHolder>&) {}

int32_t CScaledFrameHolder::GetWidth() const { return m_pFrame ? m_pFrame->GetWidth() : 0; }

int32_t CScaledFrameHolder::GetHeight() const { return m_pFrame ? m_pFrame->GetHeight() : 0; }

CClassDescriptor* CScaledFrameHolder::GetStaticDescriptor()
{
    return DescribeClass<CScaledFrameHolder, CObject>("CScaledFrameHolder", 1.0f);
}

static CClassRegistrar s_Registrar(CScaledFrameHolder::GetStaticDescriptor());
static TObjectPointerProperty<CScaledFrameHolder>* const s_pScaledFrameDecl = ScaledFrameDecl();
