#pragma once

#include "blit/BlitType.h"

#include <cstdint>

// The three types that write 5-5-5 pixels into a frame the system otherwise takes for
// RGB565: the copy of a finished screen into a 5-5-5 host buffer, and the same copy
// with every channel raised (brighten) or lowered (darken) by an amount, held at the
// channel's ends. None is registered by name. Each draws raw 8-, 16- and 24-bit
// sources onto 16-bit destinations only, writes the destination without reading it,
// and gives the same pixels at any opacity.
class CRgb555OutputBlitType : public CBlitType
{
public:
    CRgb555OutputBlitType();
    ~CRgb555OutputBlitType() override;
};

// The amount of the brighten and darken types: 0 to 31, 0 at first (the copy of the
// 5-5-5 output type).
class CSaturate16BlitType : public CBlitType
{
public:
    ~CSaturate16BlitType() override;

    uint32_t GetAmount() const { return m_Amount; }
    // The amount of the type a brighten or darken routine is called with.
    static uint32_t AmountOf(const CBlitType* blitType)
    {
        return static_cast<const CSaturate16BlitType*>(blitType)->GetAmount();
    }
    // Held to 0..31.
    void SetAmount(int32_t amount) { m_Amount = uint32_t(amount < 0 ? 0 : amount > 31 ? 31 : amount); }

protected:
    CSaturate16BlitType() = default;

private:
    uint32_t m_Amount = 0;
};

class CAddSaturate16BlitType : public CSaturate16BlitType
{
public:
    CAddSaturate16BlitType();
    ~CAddSaturate16BlitType() override;
};

class CSubtractSaturate16BlitType : public CSaturate16BlitType
{
public:
    CSubtractSaturate16BlitType();
    ~CSubtractSaturate16BlitType() override;
};

CRgb555OutputBlitType& GetRgb555OutputBlitType();
CAddSaturate16BlitType& GetAddSaturate16BlitType();
CSubtractSaturate16BlitType& GetSubtractSaturate16BlitType();

// Raw sources onto 5-5-5 pixels (Rgb555OutputBlit.cpp): palette indices through
// g_PaletteRgb555, RGB565 by Rgb565To555, 24-bit pixels by Rgb555Index.
void Rgb555OutputBlit8To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                           const CIntRect& destinationRect, CBlitType* blitType);
void Rgb555OutputBlit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                            const CIntRect& destinationRect, CBlitType* blitType);
void Rgb555OutputBlit24To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                            const CIntRect& destinationRect, CBlitType* blitType);
// RGB565 to 5-5-5 with the amount of the type (a CSaturate16BlitType) added to or
// taken from every channel.
void AddSaturate16Blit16To16(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                             const CIntRect& destinationRect, CBlitType* blitType);
void SubtractSaturate16Blit16To16(CFrameInterface* source, const CIntRect& sourceRect,
                                  CFrameInterface* destination, const CIntRect& destinationRect,
                                  CBlitType* blitType);

// The group ("MMX") forms of the 16-bit routines (Rgb555OutputBlitMmx.cpp): eight
// pixels a step; the same pixels as the scalar forms.
void Rgb555OutputBlit16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                               const CIntRect& destinationRect, CBlitType* blitType);
void AddSaturate16Blit16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect, CFrameInterface* destination,
                                const CIntRect& destinationRect, CBlitType* blitType);
void SubtractSaturate16Blit16To16Mmx(CFrameInterface* source, const CIntRect& sourceRect,
                                     CFrameInterface* destination, const CIntRect& destinationRect,
                                     CBlitType* blitType);
