// Whole-frame drawing on 1024 x 768 surfaces, in pixels per second, side by side with
// the peers for the same operation: memcpy (the physical limit of a copy), SDL2
// (SDL_BlitSurface, SDL_ConvertPixels, its run-length colour-key and alpha blits) and
// pixman (pixman_image_composite32 with SRC and OVER, and SRC of a repeating pattern
// for the tiled fills; SDL2 has no tiling, so its fill is a loop of blits). The peers round differently
// (/255 where this system uses /32, /64 or /256), so only their speed compares.
//
// Each case is named Operation/Who. The run-length pictures are the same for all: a
// skin-like picture of rounded panels with soft edges, a glow and a 40 % window, as a
// two-layer 16-bit frame for this system, as an ARGB8888 surface for SDL2 and as
// premultiplied a8r8g8b8 for pixman.
#include "bench/ScreenBench.h"
#include "blit/BlendLightBlitType.h"
#include "blit/NormalBlitType.h"
#include "blit/PixelAccess.h"
#include "blit/Rgb555OutputBlitType.h"
#include "blit/TiledFillBlitType.h"
#include "blit/TransparentMaskBlitType.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/IntRect.h"
#include "tests/graphics/RleFixtures.h"

#include <benchmark/benchmark.h>

#if defined(ZM_BENCH_HAVE_SDL2)
#include <SDL.h>
#endif
#if defined(ZM_BENCH_HAVE_PIXMAN)
#include <pixman.h>
#endif

#include <cstring>
#include <random>
#include <vector>

namespace {

// A raw frame of random pixels (alpha bytes of 32-bit pixels random too).
struct CRawFrame
{
    // Callers that wrap these pixels in an SDL surface or a pixman image only borrow them, so this
    // object has to outlive the wrapper.
    CFrame m_Frame;
    explicit CRawFrame(int32_t depth, uint32_t seed = 1)
    {
        m_Frame.Create(kWidth, kHeight, depth);
        // The generator is seeded with a fixed number, so each run of the program draws the same
        // bytes. Two frames of equal depth and seed hold identical pixels, which is why the
        // blending cases give their destination seed 2.
        std::mt19937 random(seed);
        // The fill treats the frame as one block with no padding between rows: at 16 bits that is
        // 786,432 x 2 = 1,572,864 bytes. A frame with padded rows would leave its last rows partly
        // unfilled.
        const size_t bytes = size_t(kPixels) * size_t(depth / 8);
        for (size_t i = 0; i < bytes; ++i)
            m_Frame.GetPixels()[i] = uint8_t(random());
    }
    uint8_t* Pixels() { return m_Frame.GetPixels(); }
    // GetPitch counts pixels, while SDL and pixman want the row stride in bytes, hence the
    // multiplication. For an unpadded 16-bit row it gives 1024 x 2 = 2048.
    int32_t Pitch() const { return m_Frame.GetPitch() * m_Frame.GetBytesPerPixel(); }
};

// A quarter of a 16-bit frame's pixels made 0 (transparent to a colour key), in runs.
void MakeKeyed(CRawFrame& frame)
{
    // The runs follow the linear pixel index in a cycle of 148: pixels 0 to 36 become 0, 37 to 147
    // keep their values, and 148 to 184 become 0 again. Since 1024 is not a multiple of 148, the
    // runs start at another column in the next row. The byte offset 2 * i needs a 16-bit frame
    // without row padding.
    for (int64_t i = 0; i < kPixels; ++i)
        if ((i / 37) % 4 == 0)
            P16::Store(frame.Pixels() + 2 * i, 0);
}

const std::vector<uint32_t>& SkinPicture()
{
    // Built on the first call and shared from then on, so the cost of making the picture stays
    // outside the timed loops: callers fetch it while they prepare their source. The pixels are
    // straight ARGB, not premultiplied.
    static const std::vector<uint32_t> s_Picture = MakeSkinPicture(kWidth, kHeight);
    return s_Picture;
}

CFrame& SkinFrame16()
{
    // Encoded once, then kept for the life of the process; the pointer is not deleted, so no
    // destructor runs at exit. The two-layer cases all draw from this one frame, so they compare
    // routines on identical input.
    static CFrame* s_pFrame = [] {
        auto* frame = new CFrame;
        EncodeTwoLayerFrame(*frame, SkinPicture(), kWidth, kHeight, 16);
        return frame;
    }();
    return *s_pFrame;
}

// Draws the whole source onto the whole destination with the blit type at an opacity.
void DrawWhole(benchmark::State& state, CFrame& source, CFrame& destination, CBlitType& type, float opacity = 1.0f)
{
    // The blit type comes from a getter and is used by other cases too, so its opacity is put back
    // after the loop. Left at 0.6, it would turn a later plain copy into a blend.
    const float previous = type.GetOpacity();
    type.SetOpacity(opacity);
    for (auto _ : state) {
        // This goes through the frame's own drawing call, so the time includes whatever that call
        // does before the pixels are touched. DrawWith and DrawWithType skip that step. The
        // destination is not refilled between passes: at opacity 0.6, about 0.4 of its first
        // content remains after one pass and 0.064 after three.
        destination.DrawFrameAt(&source, 0, 0, &type);
        // Makes the compiler assume that all memory is read here, so it cannot drop or merge the
        // pixel writes of successive passes.
        benchmark::ClobberMemory();
    }
    type.SetOpacity(previous);
    Finish(state);
}

// A routine called directly (both forms of the two-layer drawer, whichever is
// registered).
void DrawWith(benchmark::State& state, DrawRoutine routine, CFrame& source, CFrame& destination, float opacity)
{
    // The routine has no opacity parameter; it gets the value through the blit type passed as its
    // last argument, so the type must be set before the loop and restored after it.
    CNormalBlitType& type = GetNormalBlitType();
    const float previous = type.GetOpacity();
    type.SetOpacity(opacity);
    // The edges are left, top, right and bottom. The same rectangle serves as source and
    // destination, so each pixel maps to the one at its own position, with no offset or scaling.
    const CIntRect rect{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        routine(&source, rect, &destination, rect, &type);
        benchmark::ClobberMemory();
    }
    type.SetOpacity(previous);
    Finish(state);
}

// A routine called directly with a blit type of its own.
void DrawWithType(benchmark::State& state, DrawRoutine routine, CFrame& source, CFrame& destination,
                  CBlitType& type)
{
    // Unlike DrawWith, this leaves the type's opacity as it finds it, so the routine runs with
    // whatever the type holds at that moment.
    const CIntRect rect{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        routine(&source, rect, &destination, rect, &type);
        benchmark::ClobberMemory();
    }
    Finish(state);
}

// A random 16-bit pattern of that size.
struct CPattern16
{
    CFrame m_Frame;
    explicit CPattern16(int32_t size)
    {
        m_Frame.Create(size, size, 16);
        // The size is also the seed, so the 8 and 64 pixel patterns differ, while this system,
        // SDL2 and pixman all tile the same pattern for a given size.
        std::mt19937 random{uint32_t(size)};
        for (int32_t i = 0; i < size * size * 2; ++i)
            m_Frame.GetPixels()[i] = uint8_t(random());
    }
};

// This system.

void BM_Copy16To16_Ours(benchmark::State& state)
{
    CRawFrame source(16), destination(16);
    DrawWhole(state, source.m_Frame, destination.m_Frame, GetNormalBlitType());
}

void BM_Copy32To32_Ours(benchmark::State& state)
{
    CRawFrame source(32), destination(32);
    DrawWhole(state, source.m_Frame, destination.m_Frame, GetNormalBlitType());
}

void BM_Convert24To32_Ours(benchmark::State& state)
{
    CRawFrame source(24), destination(32);
    DrawWhole(state, source.m_Frame, destination.m_Frame, GetNormalBlitType());
}

void BM_Convert16To32_Ours(benchmark::State& state)
{
    CRawFrame source(16), destination(32);
    DrawWhole(state, source.m_Frame, destination.m_Frame, GetNormalBlitType());
}

void BM_ColorKey16To16_Ours(benchmark::State& state)
{
    CRawFrame source(16), destination(16);
    MakeKeyed(source);
    DrawWhole(state, source.m_Frame, destination.m_Frame, GetTransparentMaskBlitType());
}

void BM_TwoLayer16To16_OursGroups(benchmark::State& state)
{
    CRawFrame destination(16);
    // At opacity 1.0 the only transparency is the picture's own alpha. The scalar case below
    // differs from this one in nothing but the routine, so the gap between their results is the
    // gain from working in groups.
    DrawWith(state, &NormalBlitRleAlpha16To16Mmx, SkinFrame16(), destination.m_Frame, 1.0f);
}

void BM_TwoLayer16To16_OursScalar(benchmark::State& state)
{
    CRawFrame destination(16);
    DrawWith(state, &NormalBlitRleAlpha16To16, SkinFrame16(), destination.m_Frame, 1.0f);
}

void BM_TwoLayer16To16At60_OursGroups(benchmark::State& state)
{
    CRawFrame destination(16);
    DrawWith(state, &NormalBlitRleAlpha16To16Mmx, SkinFrame16(), destination.m_Frame, 0.6f);
}

void BM_TwoLayer16To16At60_OursScalar(benchmark::State& state)
{
    CRawFrame destination(16);
    DrawWith(state, &NormalBlitRleAlpha16To16, SkinFrame16(), destination.m_Frame, 0.6f);
}

void BM_Blend16To16At60_OursRaw(benchmark::State& state)
{
    // Seed 2 gives the destination other pixels than the source. With equal seeds each pixel would
    // be blended with its own value.
    CRawFrame source(16), destination(16, 2);
    DrawWhole(state, source.m_Frame, destination.m_Frame, GetNormalBlitType(), 0.6f);
}

// The copy of a finished RGB565 screen into a 5-5-5 host buffer.
void BM_Rgb555Copy_OursGroups(benchmark::State& state)
{
    CRawFrame source(16), destination(16);
    DrawWithType(state, &Rgb555OutputBlit16To16Mmx, source.m_Frame, destination.m_Frame, GetRgb555OutputBlitType());
}

void BM_Rgb555Copy_OursScalar(benchmark::State& state)
{
    CRawFrame source(16), destination(16);
    DrawWithType(state, &Rgb555OutputBlit16To16, source.m_Frame, destination.m_Frame, GetRgb555OutputBlitType());
}

// A window background: the pattern repeated over the whole surface through Draw.
void TiledFill(benchmark::State& state, int32_t size)
{
    CPattern16 pattern(size);
    CRawFrame destination(16);
    for (auto _ : state) {
        // The source rectangle is much larger than the pattern and starts at (3, 5), so the fill
        // begins inside a tile and has to wrap: with a size of 8, destination column 5 takes
        // pattern column (3 + 5) % 8 = 0. Both rectangles are rebuilt in each pass, so each draw
        // starts from the same values whatever Draw does with them.
        CIntRect sourceRect{3, 5, 3 + kWidth, 5 + kHeight}, destinationRect{0, 0, kWidth, kHeight};
        destination.m_Frame.Draw(&pattern.m_Frame, sourceRect, destinationRect, &GetTiledFillBlitType());
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BM_TiledFill8x8_Ours(benchmark::State& state) { TiledFill(state, 8); }
void BM_TiledFill64x64_Ours(benchmark::State& state) { TiledFill(state, 64); }

// The dimmed look of a raw 16-bit picture: "Blend Black Bias" at 0.6.
void BM_Dimmed16To16At60_Ours(benchmark::State& state)
{
    CRawFrame source(16), destination(16, 2);
    DrawWhole(state, source.m_Frame, destination.m_Frame, GetBlendBlackBiasBlitType(), 0.6f);
}

// The size is in bytes: 1,572,864 for the 16-bit surface and 3,145,728 for the 32-bit one, the
// same amounts the copy cases move.
void BM_Copy16To16_Memcpy(benchmark::State& state) { Memcpy(state, size_t(kPixels) * 2); }
void BM_Copy32To32_Memcpy(benchmark::State& state) { Memcpy(state, size_t(kPixels) * 4); }

// Cases run in the order they are registered, so each copy is reported next to its memcpy limit.
// The peers register in blocks of their own, compiled only when their library is available.
BENCHMARK(BM_Copy16To16_Ours);
BENCHMARK(BM_Copy16To16_Memcpy);
BENCHMARK(BM_Copy32To32_Ours);
BENCHMARK(BM_Copy32To32_Memcpy);
BENCHMARK(BM_Convert24To32_Ours);
BENCHMARK(BM_Convert16To32_Ours);
BENCHMARK(BM_ColorKey16To16_Ours);
BENCHMARK(BM_TwoLayer16To16_OursGroups);
BENCHMARK(BM_TwoLayer16To16_OursScalar);
BENCHMARK(BM_TwoLayer16To16At60_OursGroups);
BENCHMARK(BM_TwoLayer16To16At60_OursScalar);
BENCHMARK(BM_Blend16To16At60_OursRaw);
BENCHMARK(BM_Rgb555Copy_OursGroups);
BENCHMARK(BM_Rgb555Copy_OursScalar);
BENCHMARK(BM_TiledFill8x8_Ours);
BENCHMARK(BM_TiledFill64x64_Ours);
BENCHMARK(BM_Dimmed16To16At60_Ours);

#if defined(ZM_BENCH_HAVE_SDL2)

// An SDL surface over a raw frame's pixels.
SDL_Surface* SurfaceOver(CRawFrame& frame, uint32_t format)
{
    // The surface borrows the frame's pixels, and SDL_FreeSurface does not release them. The frame
    // must therefore stay alive until the surface has been freed.
    return SDL_CreateRGBSurfaceWithFormatFrom(frame.Pixels(), kWidth, kHeight, frame.m_Frame.GetBitDepth(),
                                              frame.Pitch(), format);
}

// Takes over both surfaces and frees them before it returns, so callers must not use or free them
// afterwards. This also ends the surfaces while the caller's frames, whose pixels they may borrow,
// still exist.
void BlitSurfaces(benchmark::State& state, SDL_Surface* source, SDL_Surface* destination)
{
    for (auto _ : state) {
        // Null rectangles select the whole source and place it at the destination's top left
        // corner.
        SDL_BlitSurface(source, nullptr, destination, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(source);
    SDL_FreeSurface(destination);
    Finish(state);
}

void BM_Copy16To16_SDL2(benchmark::State& state)
{
    CRawFrame source(16), destination(16);
    SDL_Surface* s = SurfaceOver(source, SDL_PIXELFORMAT_RGB565);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    BlitSurfaces(state, s, SurfaceOver(destination, SDL_PIXELFORMAT_RGB565));
}

void BM_Copy32To32_SDL2(benchmark::State& state)
{
    CRawFrame source(32), destination(32);
    SDL_Surface* s = SurfaceOver(source, SDL_PIXELFORMAT_ARGB8888);
    // A surface whose format has an alpha channel starts in blend mode. Without this call the case
    // would time an alpha blend over random alpha bytes instead of a copy.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    BlitSurfaces(state, s, SurfaceOver(destination, SDL_PIXELFORMAT_ARGB8888));
}

// SDL_ConvertPixels works on bare buffers and byte strides, so no surface is created and no blend
// mode, colour key or alpha setting plays a part.
void ConvertPixels(benchmark::State& state, int32_t sourceDepth, uint32_t sourceFormat)
{
    CRawFrame source(sourceDepth), destination(32);
    for (auto _ : state) {
        SDL_ConvertPixels(kWidth, kHeight, sourceFormat, source.Pixels(), source.Pitch(), SDL_PIXELFORMAT_ARGB8888,
                          destination.Pixels(), destination.Pitch());
        benchmark::ClobberMemory();
    }
    Finish(state);
}

// SDL names this format by byte order in memory, blue first. On a little-endian machine that is
// the layout pixman calls r8g8b8, so both peers read the same 24-bit pixels alike.
void BM_Convert24To32_SDL2(benchmark::State& state) { ConvertPixels(state, 24, SDL_PIXELFORMAT_BGR24); }
void BM_Convert16To32_SDL2(benchmark::State& state) { ConvertPixels(state, 16, SDL_PIXELFORMAT_RGB565); }

void BM_ColorKey16To16_SDL2RLE(benchmark::State& state)
{
    CRawFrame source(16), destination(16);
    MakeKeyed(source);
    SDL_Surface* s = SurfaceOver(source, SDL_PIXELFORMAT_RGB565);
    // The key is a raw pixel value in the surface's own format, so 0 matches exactly the pixels
    // that MakeKeyed cleared.
    SDL_SetColorKey(s, SDL_TRUE, 0);
    // This only asks for run-length encoding; SDL encodes the surface when it is first blitted.
    // Key and format therefore have to be settled before the loop.
    SDL_SetSurfaceRLE(s, 1);
    BlitSurfaces(state, s, SurfaceOver(destination, SDL_PIXELFORMAT_RGB565));
}

// The skin picture as an ARGB8888 surface (its own copy of the pixels).
SDL_Surface* SkinSurface()
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    // Rows are copied one at a time because SDL chooses the surface's pitch and may pad its rows,
    // while the picture's rows follow each other directly, kWidth pixels apart.
    for (int32_t y = 0; y < kHeight; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, SkinPicture().data() + y * kWidth,
                    size_t(kWidth) * 4);
    // SDL's blend mode expects straight alpha, so the picture goes in unchanged; pixman needs the
    // premultiplied form that SkinImage makes. Each call returns a new surface, so run-length or
    // alpha settings made by one case do not reach another. The caller must free it, which
    // BlitSurfaces does.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    return surface;
}

void BM_TwoLayer16To16_SDL2RLEAlpha(benchmark::State& state)
{
    CRawFrame destination(16);
    SDL_Surface* s = SkinSurface();
    SDL_SetSurfaceRLE(s, 1);
    BlitSurfaces(state, s, SurfaceOver(destination, SDL_PIXELFORMAT_RGB565));
}

void BM_TwoLayer16To16_SDL2Alpha(benchmark::State& state)
{
    CRawFrame destination(16);
    BlitSurfaces(state, SkinSurface(), SurfaceOver(destination, SDL_PIXELFORMAT_RGB565));
}

void BM_TwoLayer16To16At60_SDL2RLEAlphaMod(benchmark::State& state)
{
    CRawFrame destination(16);
    SDL_Surface* s = SkinSurface();
    SDL_SetSurfaceRLE(s, 1);
    // Opacity 0.6 on SDL's scale of 0 to 255 is 0.6 x 255 = 153. It multiplies the alpha of each
    // pixel: a pixel with alpha 102 is drawn with about 61.
    SDL_SetSurfaceAlphaMod(s, 153);
    BlitSurfaces(state, s, SurfaceOver(destination, SDL_PIXELFORMAT_RGB565));
}

// SDL's 5-6-5 surface-alpha blend: a raw RGB565 source at alpha 153.
void BM_Blend16To16At60_SDL2(benchmark::State& state)
{
    CRawFrame source(16), destination(16, 2);
    SDL_Surface* s = SurfaceOver(source, SDL_PIXELFORMAT_RGB565);
    // RGB565 has no alpha channel, so its surfaces start in copy mode. The blend mode must be set
    // for the surface alpha below to mix source and destination.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(s, 153);
    BlitSurfaces(state, s, SurfaceOver(destination, SDL_PIXELFORMAT_RGB565));
}

void BM_Rgb555Copy_SDL2Convert(benchmark::State& state)
{
    CRawFrame source(16), destination(16);
    for (auto _ : state) {
        // Red and blue keep their five bits and only move, while green drops from six bits to
        // five: white goes from 0xFFFF to 0x7FFF.
        SDL_ConvertPixels(kWidth, kHeight, SDL_PIXELFORMAT_RGB565, source.Pixels(), source.Pitch(),
                          SDL_PIXELFORMAT_RGB555, destination.Pixels(), destination.Pitch());
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BM_Rgb555Copy_SDL2Blit(benchmark::State& state)
{
    CRawFrame source(16), destination(16);
    SDL_Surface* s = SurfaceOver(source, SDL_PIXELFORMAT_RGB565);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    BlitSurfaces(state, s, SurfaceOver(destination, SDL_PIXELFORMAT_RGB555));
}

// SDL has no tiling: one blit per tile.
void TiledFillSdl(benchmark::State& state, int32_t size)
{
    CPattern16 pattern(size);
    CRawFrame destination(16);
    // The stride is given in bytes, 16 for the small pattern and 128 for the large one, and relies
    // on the pattern's rows having no padding.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pattern.m_Frame.GetPixels(), size, size, 16, size * 2,
                                                        SDL_PIXELFORMAT_RGB565);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_Surface* d = SurfaceOver(destination, SDL_PIXELFORMAT_RGB565);
    for (auto _ : state) {
        // One pass covers the surface with 128 x 96 = 12,288 blits for 8 pixel tiles, but only 16
        // x 12 = 192 for 64 pixel tiles, so the small size mostly shows the cost per call. Both
        // sizes divide 1024 and 768 evenly, so no tile is clipped. Tiles start at the pattern's
        // corner, not at (3, 5) as in the other fills.
        for (int32_t y = 0; y < kHeight; y += size) {
            for (int32_t x = 0; x < kWidth; x += size) {
                // SDL writes the clipped rectangle back into its destination argument, so each
                // blit gets a fresh one.
                SDL_Rect at{x, y, size, size};
                SDL_BlitSurface(s, nullptr, d, &at);
            }
        }
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
    Finish(state);
}

void BM_TiledFill8x8_SDL2Blits(benchmark::State& state) { TiledFillSdl(state, 8); }
void BM_TiledFill64x64_SDL2Blits(benchmark::State& state) { TiledFillSdl(state, 64); }

BENCHMARK(BM_Copy16To16_SDL2);
BENCHMARK(BM_Rgb555Copy_SDL2Convert);
BENCHMARK(BM_Rgb555Copy_SDL2Blit);
BENCHMARK(BM_TiledFill8x8_SDL2Blits);
BENCHMARK(BM_TiledFill64x64_SDL2Blits);
BENCHMARK(BM_Copy32To32_SDL2);
BENCHMARK(BM_Convert24To32_SDL2);
BENCHMARK(BM_Convert16To32_SDL2);
BENCHMARK(BM_ColorKey16To16_SDL2RLE);
BENCHMARK(BM_TwoLayer16To16_SDL2RLEAlpha);
BENCHMARK(BM_TwoLayer16To16_SDL2Alpha);
BENCHMARK(BM_TwoLayer16To16At60_SDL2RLEAlphaMod);
BENCHMARK(BM_Blend16To16At60_SDL2);

#endif

#if defined(ZM_BENCH_HAVE_PIXMAN)

pixman_image_t* ImageOver(CRawFrame& frame, pixman_format_code_t format)
{
    // Like an SDL surface, the image only borrows the pixels. pixman takes the stride in bytes and
    // needs a multiple of 4, which 2048, 3072 and 4096 all are.
    return pixman_image_create_bits(format, kWidth, kHeight, reinterpret_cast<uint32_t*>(frame.Pixels()),
                                    frame.Pitch());
}

// Takes over one reference to each image and drops it after the loop, so callers can pass freshly
// created images directly. The mask may be null, which means full opacity.
void Composite(benchmark::State& state, pixman_op_t op, pixman_image_t* source, pixman_image_t* mask,
               pixman_image_t* destination)
{
    for (auto _ : state) {
        // The three pairs of zeros are the origins in source, mask and destination.
        pixman_image_composite32(op, source, mask, destination, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    if (mask)
        pixman_image_unref(mask);
    pixman_image_unref(destination);
    Finish(state);
}

void Source(benchmark::State& state, int32_t sourceDepth, pixman_format_code_t sourceFormat,
            int32_t destinationDepth, pixman_format_code_t destinationFormat)
{
    // These frames own the pixels behind both images. They outlive them, since Composite releases
    // the images before it returns.
    CRawFrame source(sourceDepth), destination(destinationDepth);
    Composite(state, PIXMAN_OP_SRC, ImageOver(source, sourceFormat), nullptr,
              ImageOver(destination, destinationFormat));
}

void BM_Copy16To16_pixman(benchmark::State& state) { Source(state, 16, PIXMAN_r5g6b5, 16, PIXMAN_r5g6b5); }
void BM_Copy32To32_pixman(benchmark::State& state) { Source(state, 32, PIXMAN_a8r8g8b8, 32, PIXMAN_a8r8g8b8); }
void BM_Convert24To32_pixman(benchmark::State& state) { Source(state, 24, PIXMAN_r8g8b8, 32, PIXMAN_a8r8g8b8); }
void BM_Convert16To32_pixman(benchmark::State& state) { Source(state, 16, PIXMAN_r5g6b5, 32, PIXMAN_a8r8g8b8); }

// The skin picture premultiplied, as pixman composites it.
pixman_image_t* SkinImage(std::vector<uint32_t>& premultiplied)
{
    // The copy goes into the caller's vector because the image returned points straight into it.
    // The vector must stay alive and keep its size until the image is released; the shared picture
    // itself stays unpremultiplied.
    premultiplied = SkinPicture();
    for (uint32_t& p : premultiplied) {
        const uint32_t a = p >> 24;
        // Scales one channel by alpha / 255; adding 127 rounds to nearest. A channel of 200 at
        // alpha 102 gives (20400 + 127) / 255 = 80. The largest case, 255 at alpha 255, gives
        // 65152 / 255 = 255, so a result fits its byte and does not spill into the next channel.
        const auto channel = [&](int shift) { return ((((p >> shift) & 255) * a + 127) / 255) << shift; };
        // The new pixel is written only after all three channels have been read, since the lambda
        // reads p by reference.
        p = (a << 24) | channel(16) | channel(8) | channel(0);
    }
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, premultiplied.data(), kWidth * 4);
}

void Over(benchmark::State& state, double opacity)
{
    CRawFrame destination(16);
    // Declared here, not inside SkinImage, so that the pixels live until Composite has released
    // the image that points to them.
    std::vector<uint32_t> premultiplied;
    pixman_image_t* mask = nullptr;
    // At full opacity no mask is created, so pixman composites with the picture's alpha alone and
    // has no third image to read.
    if (opacity < 1.0) {
        // pixman's colour channels have 16 bits: 0.6 x 65535 = 39321, the same fraction as 153 of
        // 255 in the SDL2 cases. A mask like this one contributes only its alpha, so the zero
        // colour does not darken the picture.
        const pixman_color_t color = {0, 0, 0, uint16_t(opacity * 65535.0)};
        mask = pixman_image_create_solid_fill(&color);
    }
    Composite(state, PIXMAN_OP_OVER, SkinImage(premultiplied), mask, ImageOver(destination, PIXMAN_r5g6b5));
}

void BM_TwoLayer16To16_pixmanOver(benchmark::State& state) { Over(state, 1.0); }
void BM_TwoLayer16To16At60_pixmanOver(benchmark::State& state) { Over(state, 0.6); }

void BM_Rgb555Copy_pixman(benchmark::State& state) { Source(state, 16, PIXMAN_r5g6b5, 16, PIXMAN_x1r5g5b5); }

void TiledFillPixman(benchmark::State& state, int32_t size)
{
    CPattern16 pattern(size);
    CRawFrame destination(16);
    pixman_image_t* source = pixman_image_create_bits(
        PIXMAN_r5g6b5, size, size, reinterpret_cast<uint32_t*>(pattern.m_Frame.GetPixels()), size * 2);
    // Without repetition, pixels outside the small image would read as transparent, and all but
    // one corner of the surface would be filled with 0.
    pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);
    pixman_image_t* target = ImageOver(destination, PIXMAN_r5g6b5);
    for (auto _ : state) {
        // The source origin (3, 5) is the same as in this system's own fill, so both wrap at the
        // same columns and rows.
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 3, 5, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    pixman_image_unref(target);
    Finish(state);
}

void BM_TiledFill8x8_pixmanRepeat(benchmark::State& state) { TiledFillPixman(state, 8); }
void BM_TiledFill64x64_pixmanRepeat(benchmark::State& state) { TiledFillPixman(state, 64); }

// A raw RGB565 picture over another through a solid mask of 0.6.
void BM_Dimmed16To16At60_pixmanOver(benchmark::State& state)
{
    CRawFrame source(16), destination(16, 2);
    const pixman_color_t color = {0, 0, 0, uint16_t(0.6 * 65535.0)};
    // RGB565 pixels count as fully opaque, so the mask alone sets the mix: 0.6 of the source over
    // 0.4 of the destination. Composite releases the mask together with both images.
    Composite(state, PIXMAN_OP_OVER, ImageOver(source, PIXMAN_r5g6b5), pixman_image_create_solid_fill(&color),
              ImageOver(destination, PIXMAN_r5g6b5));
}

BENCHMARK(BM_Copy16To16_pixman);
BENCHMARK(BM_Rgb555Copy_pixman);
BENCHMARK(BM_TiledFill8x8_pixmanRepeat);
BENCHMARK(BM_TiledFill64x64_pixmanRepeat);
BENCHMARK(BM_Dimmed16To16At60_pixmanOver);
BENCHMARK(BM_Copy32To32_pixman);
BENCHMARK(BM_Convert24To32_pixman);
BENCHMARK(BM_Convert16To32_pixman);
BENCHMARK(BM_TwoLayer16To16_pixmanOver);
BENCHMARK(BM_TwoLayer16To16At60_pixmanOver);

#endif

} // namespace
