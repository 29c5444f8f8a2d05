#pragma once

#include "graphics/frames/Color.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"
#include "objects/properties/ChoiceProperty.h"
#include "windows/ScaledPicture.h"

#include <cstdint>

class CFrame;

// What a skin paints behind and around a window (the alpha theme draws them,
// AlphaSkinTheme.h). Pictures are items of the "Frames" library kept as item indices;
// index 0 counts as unset.
class CSkinBorder : public CObject
{
    ZM_DECLARE_CLASS(CSkinBorder);

public:
    CSkinBorder();
    ~CSkinBorder() override;

    // The "Frames" item at a picture index, or null when the index is 0 (unset), lies
    // outside the library or its frame does not load.
    static CFrame* GetPicture(int32_t index);
    // The picture at an index at the border's scale. The background texture is a
    // pattern and keeps its size.
    CScaledPicture GetScaledPicture(int32_t index) const { return CScaledPicture(GetPicture(index), m_Scale); }
    CFrame* GetBackgroundTexture() const { return GetPicture(m_BackgroundTexture); }

    // The menu's scale, at which pictures and distances are drawn; 1 until set.
    void SetScale(float scale) { m_Scale = scale; }
    float GetScale() const { return m_Scale; }
    int32_t Scaled(int32_t distance) const { return ScaleMenuDistance(distance, m_Scale); }

    int32_t m_BackgroundTexture = 0;
    CColor m_BackgroundColor;

private:
    float m_Scale = 1.0f;
};

// A two-pixel bevel in four colours around a textured or filled background.
class CClassicSkinBorder : public CSkinBorder
{
    ZM_DECLARE_CLASS(CClassicSkinBorder);

public:
    CClassicSkinBorder();
    ~CClassicSkinBorder() override;

    int32_t m_TextureMargin = 0;
    CColor m_TopOuterColor;
    CColor m_TopInnerColor;
    CColor m_BottomInnerColor;
    CColor m_BottomOuterColor;
};

// A background shaped by four corner alpha masks, reaching beyond the window by the
// side offsets, and a frame of corner, edge and decal pictures.
class CAlphaSkinBorder : public CSkinBorder
{
    ZM_DECLARE_CLASS(CAlphaSkinBorder);

public:
    CAlphaSkinBorder();
    ~CAlphaSkinBorder() override;

    int32_t m_TopLeftAlpha = 0;
    int32_t m_TopRightAlpha = 0;
    int32_t m_BottomLeftAlpha = 0;
    int32_t m_BottomRightAlpha = 0;
    int32_t m_LeftSideOffset = 0;
    int32_t m_TopSideOffset = 0;
    int32_t m_RightSideOffset = 0;
    int32_t m_BottomSideOffset = 0;
    int32_t m_TopLeftHighlight = 0;
    int32_t m_TopCenterHighlight = 0;
    int32_t m_TopRightHighlight = 0;
    int32_t m_CenterLeftHighlight = 0;
    int32_t m_CenterRightHighlight = 0;
    int32_t m_BottomLeftHighlight = 0;
    int32_t m_BottomCenterHighlight = 0;
    int32_t m_BottomRightHighlight = 0;
    uint8_t m_OverlapCorners = 0;
    int32_t m_TopOverlapAmount = 0;
    int32_t m_SpecialTopRightHighlight = 0;
    int32_t m_TopCenterDecal = 0;
    int32_t m_BottomCenterDecal = 0;
    int32_t m_LeftCenterDecal = 0;
    int32_t m_RightCenterDecal = 0;
};

// Frames that may be tiled as a background texture: a frame of the "Frames" library
// that loads, is not run-length encoded and is a power of two wide and high.
class CSkinTextureCheck : public CChoiceValueCheck
{
public:
    bool Accepts(CListInterface& list, int32_t index) const override;
    // Whether the frame has that form.
    static bool IsTileable(const CFrame& frame);
};
