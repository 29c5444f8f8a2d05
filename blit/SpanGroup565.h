#pragma once

#include <cstdint>

// The group ("MMX") forms of the RGB565 blend spans, span tables 18 to 23. A span of n
// pixels is split the same way at any length: with n of 4 or more the first
// 4 x floor(n / 4) pixels are blended four at a time with Blend565Mmx, then the last
// n mod 4 singly with Blend565; with n below 4 all singly (PixelBlends.h). The
// position of a pixel in its span thus decides its rounding. The routines leave no
// processor state behind.
//
// The alpha of each pixel, grouped and single (M is g_CurrentAlphaMap):
//   18 copy, pixel alpha a       a                        a
//   19 fill, alpha argument      alpha & 255              alpha & 255
//   20 copy                      M[255]                   M[255]
//   21 fill                      M[255]                   M[255]
//   22 copy, pixel alpha a       (a x (M[255] & 255)) >> 8  M[a]
//   23 fill, alpha argument      M[alpha & 255] & 255     M[alpha & 255]
//
// TGroup565Spans<N> holds the six routines for spans of N pixels, N from 0 to 16 (laid
// out for their length; the count argument is not read) or kGroupSpanAnyLength (the
// loop routines, which read the count and take any count): the entries of tables 18
// to 23. The Group565 functions are the loop routines.
constexpr uint32_t kGroupSpanAnyLength = 0xffffffff;

template <uint32_t N>
struct TGroup565Spans
{
    static void CopyAlpha(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint32_t count);
    static void FillAlpha(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count);
    static void CopyOpacity(uint8_t* destination, const uint8_t* source, uint32_t count);
    static void FillOpacity(uint8_t* destination, uint32_t color, uint32_t count);
    static void CopyAlphaOpacity(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint32_t count);
    static void FillAlphaOpacity(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count);
};

using CGroup565AnyLength = TGroup565Spans<kGroupSpanAnyLength>;

inline void Group565CopyAlpha(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint32_t count)
{
    CGroup565AnyLength::CopyAlpha(destination, source, alpha, count);
}
inline void Group565FillAlpha(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count)
{
    CGroup565AnyLength::FillAlpha(destination, color, alpha, count);
}
inline void Group565CopyOpacity(uint8_t* destination, const uint8_t* source, uint32_t count)
{
    CGroup565AnyLength::CopyOpacity(destination, source, count);
}
inline void Group565FillOpacity(uint8_t* destination, uint32_t color, uint32_t count)
{
    CGroup565AnyLength::FillOpacity(destination, color, count);
}
inline void Group565CopyAlphaOpacity(uint8_t* destination, const uint8_t* source, const uint8_t* alpha,
                                     uint32_t count)
{
    CGroup565AnyLength::CopyAlphaOpacity(destination, source, alpha, count);
}
inline void Group565FillAlphaOpacity(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count)
{
    CGroup565AnyLength::FillAlphaOpacity(destination, color, alpha, count);
}

// The same split with one alpha for every pixel of a row: the translucent 16-bit fill
// and the whole-row blends of the group drawers.
void Group565BlendRow(uint8_t* destination, const uint8_t* source, uint32_t alpha, uint32_t count);
void Group565FillRow(uint8_t* destination, uint32_t color, uint32_t alpha, uint32_t count);
