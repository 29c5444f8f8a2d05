// zm-sample-pictures: draws the pictures of the sample skins, forms and menus and of
// the sample catalogue (a title picture for each game, developer logos, a rating badge
// and the marks of the referral filter list) and writes them as the frame library
// keeps them, below OUT/Molvix (the data root of the product archive):
//
//   Resources/<item>.TGA          the image that names the item
//   Resources/<item>.txt          its frame properties, when they are not the defaults
//   Cache/Resources/<item>.Frame  the lossless master the frame loads from
//
// and the animations (the sample spinner, the three pointer shapes) as the sequence
// library keeps them:
//
//   Resources/<folder>/-<name>/Properties.txt   the item folder and its properties
//   Cache/Resources/<folder>/<name>.Sequence     the lossless master
//
//   zm-sample-pictures OUT
//
// Everything is drawn here from arithmetic: textures that tile seamlessly, corner
// masks and frame arcs with anti-aliased edges, a title plate, the menus' backgrounds
// and the three pointer shapes. Exit status 0 on success, 1 for a bad command line, 2
// when a file cannot be written.

#include "blit/BlitTypeRegistry.h"
#include "graphics/frames/Frame.h"
#include "graphics/frames/StandAloneFrame.h"
#include "graphics/images/TgaImage.h"
#include "graphics/sequences/Sequence.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/strings/Str.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct CRgba
{
    double r = 0, g = 0, b = 0, a = 255;
};

CRgba Mix(const CRgba& x, const CRgba& y, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

CRgba Scaled(const CRgba& c, double f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

uint8_t ToByte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// A repeatable value in 0..1 for a pixel of a pattern that wraps at the size.
double Noise(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return double(h & 0xFFFF) / 65535.0;
}

// Noise smoothed over its neighbours, wrapping at the size.
double SoftNoise(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t seed)
{
    double sum = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            sum += Noise((x + dx + width) % width, (y + dy + height) % height, seed) * (dx == 0 && dy == 0 ? 4 : 1);
    return sum / 12.0;
}

// A picture and how it is kept.
struct CPicture
{
    std::string m_Item;  // below "Resources"
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_OriginX;
    int32_t m_OriginY;
    std::function<CRgba(int32_t x, int32_t y)> m_Pixel;
    bool m_Raw;          // a texture: not run-length encoded
    bool m_AllCopy;      // a mask to be re-textured: encoded without fill runs
};

bool Paint(CFrame& frame, const CPicture& picture)
{
    frame.Create(picture.m_Width, picture.m_Height, 32);
    uint8_t* pixels = frame.GetPixels();
    if (!pixels)
        return false;
    for (int32_t y = 0; y < picture.m_Height; ++y)
        for (int32_t x = 0; x < picture.m_Width; ++x) {
            const CRgba c = picture.m_Pixel(x, y);
            uint8_t* p = pixels + (size_t(y) * size_t(picture.m_Width) + size_t(x)) * 4;
            p[0] = ToByte(c.b);
            p[1] = ToByte(c.g);
            p[2] = ToByte(c.r);
            p[3] = ToByte(c.a);
        }
    return true;
}

bool WritePicture(const CPicture& picture)
{
    CFrame frame;
    if (!Paint(frame, picture))
        return false;

    const std::string item = picture.m_Item;
    const size_t slash = item.rfind('/');
    std::string folder = "Resources";
    std::string name = item;
    if (slash != std::string::npos) {
        folder.append("/").append(item, 0, slash);
        name.erase(0, slash + 1);
    }
    const std::string base = folder + "/" + name;
    if (!WriteTga(frame, (base + ".TGA").c_str(), FILE_CREATE_FOLDERS))
        return false;
    frame.SetOrigin(picture.m_OriginX, picture.m_OriginY);
    if (!frame.SaveMasterFile(folder.c_str(), name.c_str(), 100, true, 0))
        return false;
    if (!picture.m_Raw && !picture.m_AllCopy)
        return true;
    CStandAloneFrame properties;
    properties.ResetToDefaults();
    if (picture.m_Raw)
        properties.m_Options &= ~CStandAloneFrame::kOptionRunLengthEncode;
    if (picture.m_AllCopy)
        properties.m_Options |= CStandAloneFrame::kOptionRleAllCopy;
    return properties.SaveToFile((base + ".txt").c_str(), 0);
}

// Coverage of a pixel by the disc of radius r around (cx, cy), anti-aliased over one
// pixel.
double DiscCoverage(int32_t x, int32_t y, double cx, double cy, double r)
{
    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    return std::clamp(r - d + 0.5, 0.0, 1.0);
}

// The four corners of a rounded shape of radius r: the pixel grid of each corner and
// the centre of its arc in that grid, with the origin that puts the hot spot on the
// window's corner.
struct CCornerGeometry
{
    const char* m_Suffix;
    int32_t m_OriginX;
    int32_t m_OriginY;
    double m_CentreX;
    double m_CentreY;
};

CCornerGeometry Corner(int32_t index, int32_t r)
{
    const CCornerGeometry corners[] = {
        {"TL", 0, 0, double(r), double(r)},
        {"TR", -r, 0, 0.0, double(r)},
        {"BL", 0, -r, double(r), 0.0},
        {"BR", -r, -r, 0.0, 0.0},
    };
    return corners[index];
}

// The arc of a frame corner: light where it faces up and left, dark and twice as thick
// where it faces down and right, as the edges are.
CRgba FrameArcPixel(int32_t x, int32_t y, double cx, double cy, double r, const CRgba& light, const CRgba& dark)
{
    const double px = x + 0.5 - cx;
    const double py = y + 0.5 - cy;
    const double d = std::hypot(px, py);
    if (d < 1e-6)
        return {0, 0, 0, 0};
    const double facing = -(px + py) / (d * std::sqrt(2.0)); // 1 up-left, -1 down-right
    const double thickness = 1.0 + (1.0 - facing) / 2.0;
    const double outer = std::clamp(r - d + 0.5, 0.0, 1.0);
    const double inner = std::clamp(r - thickness - d + 0.5, 0.0, 1.0);
    CRgba c = Mix(dark, light, (facing + 1.0) / 2.0);
    c.a *= outer - inner;
    return c;
}

void AddCorners(std::vector<CPicture>& out, const std::string& prefix, int32_t r, const CRgba& light,
                const CRgba& dark)
{
    for (int32_t i = 0; i < 4; ++i) {
        const CCornerGeometry g = Corner(i, r);
        out.push_back({prefix + " Mask " + g.m_Suffix, r, r, g.m_OriginX, g.m_OriginY,
                       [g, r](int32_t x, int32_t y) {
                           return CRgba{255, 255, 255, 255 * DiscCoverage(x, y, g.m_CentreX, g.m_CentreY, r)};
                       },
                       false, true});
        out.push_back({prefix + " Frame " + g.m_Suffix, r, r, g.m_OriginX, g.m_OriginY,
                       [g, r, light, dark](int32_t x, int32_t y) {
                           return FrameArcPixel(x, y, g.m_CentreX, g.m_CentreY, r, light, dark);
                       },
                       false, false});
    }
}

// A vertical gradient over the first rows of a texture, then flat, with soft noise.
std::function<CRgba(int32_t, int32_t)> Gradient(CRgba top, CRgba bottom, int32_t rows, uint32_t seed)
{
    return [top, bottom, rows, seed](int32_t x, int32_t y) {
        const CRgba c = Mix(top, bottom, double(y) / double(rows));
        return Scaled(c, 0.97 + 0.06 * SoftNoise(x, y, 64, 32, seed));
    };
}

// The catalogue's pictures. A game's picture "<ID>L" is a scene of its own colours: a
// sky gradient, rolling hills and a row of the game's motif (discs, diamonds or
// stars), with a light frame.
struct CGameLook
{
    uint32_t m_Id;
    CRgba m_Sky;
    CRgba m_Ground;
    CRgba m_Motif;
    int32_t m_Shape; // 0 discs, 1 diamonds, 2 stars
};

// Coverage of the motif of the shape, of radius r around (cx, cy).
double MotifCoverage(int32_t shape, int32_t x, int32_t y, double cx, double cy, double r)
{
    const double px = x + 0.5 - cx;
    const double py = y + 0.5 - cy;
    if (shape == 0)
        return DiscCoverage(x, y, cx, cy, r);
    if (shape == 1)
        return std::clamp(r - (std::abs(px) + std::abs(py)) + 0.5, 0.0, 1.0);
    // A five-pointed star: the radius swings between r and r / 2 with the angle.
    const double angle = std::atan2(py, px) + kPi / 2;
    const double swing = std::abs(std::fmod(angle * 5 / (2 * kPi) + 100.0, 1.0) - 0.5) * 2; // 1 at a point
    const double edge = r * (0.5 + 0.5 * swing);
    return std::clamp(edge - std::hypot(px, py) + 0.5, 0.0, 1.0);
}

CPicture GamePicture(const CGameLook& look)
{
    constexpr int32_t kWidth = 200, kHeight = 150;
    return {std::to_string(look.m_Id) + "L", kWidth, kHeight, 0, 0,
            [look](int32_t x, int32_t y) {
                const double hill = 100 + 12 * std::sin(2 * kPi * (x + look.m_Id * 7) / 140.0);
                CRgba c = y < hill ? Mix(look.m_Sky, Scaled(look.m_Sky, 0.6), y / hill)
                                   : Scaled(look.m_Ground, 1.0 - 0.3 * (y - hill) / (kHeight - hill));
                c = Scaled(c, 0.96 + 0.08 * SoftNoise(x, y, kWidth, kHeight, look.m_Id));
                for (int32_t i = 0; i < 4; ++i) {
                    const double cx = 30 + i * 47;
                    const double cy = 62 + 10 * std::sin(i * 1.7 + look.m_Id);
                    const double cover = MotifCoverage(look.m_Shape, x, y, cx, cy, 17 - (i % 2) * 4);
                    c = Mix(c, Scaled(look.m_Motif, 1.0 - 0.25 * (i % 2)), cover);
                }
                const bool frameEdge = x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2;
                return frameEdge ? Mix(c, CRgba{255, 255, 255}, 0.7) : c;
            },
            false, false};
}

void AddCataloguePictures(std::vector<CPicture>& out)
{
    const CGameLook looks[] = {
        {1001, {96, 170, 230}, {60, 110, 170}, {235, 245, 255}, 0}, // Bubble Harbour
        {1002, {150, 210, 140}, {70, 130, 60}, {220, 60, 120}, 1},  // Garden Gems
        {1003, {40, 40, 90}, {30, 30, 50}, {255, 200, 80}, 2},      // Lantern Logic
        {1004, {250, 190, 140}, {230, 210, 160}, {240, 110, 90}, 2}, // Starfish Solitaire
        {1005, {20, 24, 60}, {50, 40, 80}, {250, 250, 210}, 2},     // Comet Courier
        {1006, {230, 150, 90}, {150, 80, 40}, {250, 230, 200}, 1},  // Maple Mahjong
        {1007, {120, 210, 210}, {200, 190, 150}, {255, 140, 90}, 0}, // Tidepool Tiles
        {1008, {190, 150, 110}, {110, 80, 60}, {230, 200, 120}, 0}, // Clockwork Cafe
        {1009, {170, 220, 250}, {110, 180, 80}, {255, 240, 90}, 0}, // Meadow Match
        {1010, {70, 120, 170}, {40, 70, 110}, {240, 220, 160}, 1},  // Pirate Pairs
        {1011, {210, 225, 240}, {240, 245, 250}, {120, 160, 220}, 2}, // Snowfall Sudoku
        {1012, {110, 70, 140}, {60, 40, 80}, {250, 160, 220}, 1},   // Moonlit Marbles
    };
    for (const CGameLook& look : looks)
        out.push_back(GamePicture(look));

    // Developer logos: a rounded plate with stripes of the developer's colours.
    const std::pair<const char*, CRgba> logos[] = {{"Logo_Zelmorant", {52, 86, 150}}, {"Logo_Partner", {150, 70, 50}}};
    for (const auto& logo : logos)
        out.push_back({logo.first, 120, 40, 0, 0,
                       [colour = logo.second](int32_t x, int32_t y) {
                           const double qx = std::max(std::abs(x + 0.5 - 60.0) - 48.0, 0.0);
                           const double qy = std::max(std::abs(y + 0.5 - 20.0) - 8.0, 0.0);
                           const double cover = std::clamp(12.5 - std::hypot(qx, qy), 0.0, 1.0);
                           CRgba c = (x / 10 + y / 10) % 2 ? colour : Scaled(colour, 1.3);
                           c.a = 255 * cover;
                           return c;
                       },
                       false, false});
    // The rating badge: a white card with a black border and a bold bar.
    out.push_back({"ESRB_Everyone", 48, 64, 0, 0,
                   [](int32_t x, int32_t y) {
                       const bool border = x < 3 || y < 3 || x >= 45 || y >= 61;
                       const bool bar = y >= 44 && y < 54 && x >= 8 && x < 40;
                       const bool letter = (x >= 16 && x < 21 && y >= 10 && y < 38) ||
                                           (x >= 16 && x < 34 && (y / 4 == 10 / 4 || y / 4 == 22 / 4 || y / 4 == 34 / 4));
                       return border || bar || letter ? CRgba{16, 16, 16} : CRgba{250, 250, 250};
                   },
                   false, false});
    // The marks of the filter list: a ring, filled when chosen.
    for (const bool pressed : {false, true})
        out.push_back({pressed ? "Main_Radio_Pressed" : "Main_Radio_Normal", 18, 18, 0, 0,
                       [pressed](int32_t x, int32_t y) {
                           const double outer = DiscCoverage(x, y, 9, 9, 8.5);
                           const double inner = DiscCoverage(x, y, 9, 9, 6.5);
                           const double dot = pressed ? DiscCoverage(x, y, 9, 9, 4) : 0.0;
                           CRgba c = Mix(CRgba{250, 250, 250}, CRgba{40, 90, 170}, dot);
                           c = Mix(CRgba{60, 70, 90}, c, inner);
                           c.a = 255 * outer;
                           return c;
                       },
                       false, false});
}
void AddBackgrounds(std::vector<CPicture>& pictures);
// The pictures of the sample forms: the store's logo and the cover of the game on
// sale.
void AddFormPictures(std::vector<CPicture>& pictures)
{
    constexpr int32_t kLogoWidth = 64, kLogoHeight = 64;
    pictures.push_back({"Pictures/Logo", kLogoWidth, kLogoHeight, 0, 0,
                        [](int32_t x, int32_t y) {
                            // A gold coin with a darker rim and a bright highlight.
                            const double cover = DiscCoverage(x, y, 32, 32, 30);
                            const double rim = DiscCoverage(x, y, 32, 32, 24);
                            const double shine = std::clamp(1.0 - std::hypot(x - 24.0, y - 22.0) / 18.0, 0.0, 1.0);
                            CRgba c = Mix({150, 104, 36}, {226, 182, 84}, rim);
                            c = Mix(c, {255, 240, 190}, shine * 0.7);
                            c.a = 255 * cover;
                            return c;
                        },
                        false, false});
    constexpr int32_t kCoverWidth = 240, kCoverHeight = 180;
    pictures.push_back({"Pictures/Bubble Harbour Cover", kCoverWidth, kCoverHeight, 0, 0,
                        [](int32_t x, int32_t y) {
                            // Sea under a dusk sky, with bubbles rising.
                            const double horizon = 110 + 4 * std::sin(2 * kPi * x / 60.0);
                            CRgba c = y < horizon ? Mix({236, 150, 96}, {88, 70, 132}, y / horizon)
                                                  : Mix({36, 96, 140}, {12, 36, 70}, (y - horizon) / 70.0);
                            for (int32_t b = 0; b < 9; ++b) {
                                const double bx = 20 + b * 25 + 6 * std::sin(b * 1.7);
                                const double by = 40 + std::fmod(b * 37.0, 130.0);
                                const double r = 5 + (b % 3) * 3;
                                const double ring = DiscCoverage(x, y, bx, by, r) - DiscCoverage(x, y, bx, by, r - 1.5);
                                c = Mix(c, {230, 244, 255}, ring * 0.85);
                            }
                            return c;
                        },
                        true, false});
}

std::vector<CPicture> MakePictures()
{
    std::vector<CPicture> pictures;
    pictures.push_back({"!None", 1, 1, 0, 0, [](int32_t, int32_t) { return CRgba{0, 0, 0, 255}; }, false, false});

    // Plain: a deep blue window with a woven texture, rounded corners, a light upper
    // and a dark lower edge, a plate behind the heading and gradient buttons.
    const CRgba deepBlue{30, 41, 60};
    pictures.push_back({"Skins/Plain/Background", 64, 64, 0, 0,
                        [deepBlue](int32_t x, int32_t y) {
                            const double weave = std::sin(2 * kPi * (x + y) / 16.0) * std::sin(2 * kPi * (x - y) / 32.0);
                            return Scaled(deepBlue, 1.0 + 0.07 * weave + 0.08 * (SoftNoise(x, y, 64, 64, 7) - 0.5));
                        },
                        true, false});
    const CRgba light{255, 255, 255, 96};
    const CRgba dark{0, 0, 0, 150};
    AddCorners(pictures, "Skins/Plain/Window", 12, light, dark);
    AddCorners(pictures, "Skins/Plain/Button", 5, light, dark);
    pictures.push_back({"Skins/Plain/Edge Top", 1, 1, 0, 0, [light](int32_t, int32_t) { return light; }, false, false});
    pictures.push_back({"Skins/Plain/Edge Left", 1, 1, 0, 0, [light](int32_t, int32_t) { return light; }, false, false});
    pictures.push_back({"Skins/Plain/Edge Bottom", 1, 2, 0, -2, [dark](int32_t, int32_t) { return dark; }, false, false});
    pictures.push_back({"Skins/Plain/Edge Right", 1, 1, -1, 0, [dark](int32_t, int32_t) { return dark; }, false, false});
    pictures.push_back({"Skins/Plain/Button", 64, 32, 0, 0, Gradient({86, 128, 178}, {42, 72, 116}, 24, 11), true, false});
    pictures.push_back(
        {"Skins/Plain/Button Hover", 64, 32, 0, 0, Gradient({112, 156, 206}, {54, 92, 140}, 24, 12), true, false});
    pictures.push_back(
        {"Skins/Plain/Button Pressed", 64, 32, 0, 0, Gradient({30, 52, 86}, {56, 90, 134}, 24, 13), true, false});
    // The plate: a rounded bar with a gold rim, its hot spot at the middle of its top
    // half, so it sits across the window's top edge.
    constexpr int32_t kPlateWidth = 184, kPlateHeight = 28, kPlateRadius = 8;
    pictures.push_back({"Skins/Plain/Title Plate", kPlateWidth, kPlateHeight, -kPlateWidth / 2, -kPlateHeight / 2,
                        [](int32_t x, int32_t y) {
                            // Distance outside the rounded rectangle (negative inside).
                            const double hx = kPlateWidth / 2.0 - kPlateRadius - 1;
                            const double hy = kPlateHeight / 2.0 - kPlateRadius - 1;
                            const double qx = std::max(std::abs(x + 0.5 - kPlateWidth / 2.0) - hx, 0.0);
                            const double qy = std::max(std::abs(y + 0.5 - kPlateHeight / 2.0) - hy, 0.0);
                            const double outside = std::hypot(qx, qy) - kPlateRadius;
                            const double cover = std::clamp(0.5 - outside, 0.0, 1.0);
                            const double rim = std::clamp(1.0 - std::abs(outside + 1.25) / 1.0, 0.0, 1.0);
                            const CRgba body = Mix({44, 62, 94}, {22, 31, 48}, double(y) / kPlateHeight);
                            CRgba c = Mix(body, {214, 172, 92}, rim);
                            c.a = 255 * cover;
                            return c;
                        },
                        false, false});

    // Classic: a warm grey stone texture and title bars for the global window textures.
    pictures.push_back({"Skins/Classic/Window Texture", 64, 64, 0, 0,
                        [](int32_t x, int32_t y) {
                            const double grain = SoftNoise(x, y, 64, 64, 21) - 0.5;
                            const double streak = std::sin(2 * kPi * y / 8.0) * 0.02;
                            return Scaled(CRgba{146, 140, 128}, 1.0 + 0.12 * grain + streak);
                        },
                        true, false});
    pictures.push_back({"Skins/Classic/Window Title Tile", 8, 32, 0, 0,
                        [](int32_t, int32_t y) { return Mix({58, 92, 164}, {22, 42, 96}, y / 24.0); }, true, false});
    pictures.push_back({"Skins/Classic/Inactive Window Title Tile", 8, 32, 0, 0,
                        [](int32_t, int32_t y) { return Mix({132, 132, 136}, {92, 92, 98}, y / 24.0); }, true, false});
    AddCataloguePictures(pictures);
    AddFormPictures(pictures);
    AddBackgrounds(pictures);
    return pictures;
}

// The menus' backgrounds: a night-blue gradient with a soft glow, drawn at half the
// design size (the session scales them to the menu's size).
CRgba BackgroundPixel(int32_t x, int32_t y, const CRgba& top, const CRgba& bottom, const CRgba& glow)
{
    constexpr double kWidth = 512, kHeight = 384;
    const CRgba base = Mix(top, bottom, y / kHeight);
    const double d = std::hypot((x - kWidth * 0.5) / kWidth, (y - kHeight * 0.3) / kHeight);
    const CRgba lit = Mix(base, glow, std::clamp(0.55 - d, 0.0, 1.0));
    return Scaled(lit, 0.985 + 0.03 * SoftNoise(x, y, 512, 384, 31));
}

void AddBackgrounds(std::vector<CPicture>& pictures)
{
    pictures.push_back({"Purchase_Background", 512, 384, 0, 0,
                        [](int32_t x, int32_t y) {
                            return BackgroundPixel(x, y, {28, 44, 78}, {10, 16, 30}, {70, 104, 160});
                        },
                        true, false});
    pictures.push_back({"Referral_Background", 512, 384, 0, 0,
                        [](int32_t x, int32_t y) {
                            return BackgroundPixel(x, y, {26, 58, 52}, {8, 20, 20}, {62, 130, 112});
                        },
                        true, false});
}

// Whether the point lies inside the polygon (even-odd rule).
bool InsidePolygon(double x, double y, const std::vector<std::pair<double, double>>& polygon)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto [xi, yi] = polygon[i];
        const auto [xj, yj] = polygon[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// A pointer shape: white inside the outline, a black rim of one pixel, anti-aliased by
// 4 x 4 samples a pixel.
std::function<CRgba(int32_t, int32_t)> PointerShape(std::vector<std::pair<double, double>> outline)
{
    return [outline](int32_t x, int32_t y) {
        int32_t outer = 0, inner = 0;
        for (int32_t sy = 0; sy < 4; ++sy)
            for (int32_t sx = 0; sx < 4; ++sx) {
                const double px = x + (sx + 0.5) / 4.0;
                const double py = y + (sy + 0.5) / 4.0;
                outer += InsidePolygon(px, py, outline);
                // The white body: the outline shrunk by a pixel, tested at four
                // neighbours.
                inner += InsidePolygon(px - 1, py, outline) && InsidePolygon(px + 1, py, outline) &&
                         InsidePolygon(px, py - 1, outline) && InsidePolygon(px, py + 1, outline);
            }
        const double cover = outer / 16.0;
        const double white = inner / 16.0;
        CRgba c = Mix({0, 0, 0}, {255, 255, 255}, cover > 0 ? white / cover : 0);
        c.a = 255 * cover;
        return c;
    };
}

struct CPointer
{
    const char* m_Name;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_HotX;
    int32_t m_HotY;
    std::vector<std::pair<double, double>> m_Outline;
};

// The arrow, the text beam and the pointing hand, each a one-frame sequence whose hot
// spot is the point that clicks.
std::vector<CPointer> MakePointers()
{
    return {
        {"MousePointer", 20, 26, 1, 1,
         {{1, 1}, {1, 21}, {6, 16.5}, {9.5, 24.5}, {13, 23}, {9.5, 15.5}, {16, 15.5}}},
        {"MouseText", 12, 24, 6, 12,
         {{1, 1}, {11, 1}, {11, 4}, {7.5, 4}, {7.5, 20}, {11, 20}, {11, 23}, {1, 23}, {1, 20}, {4.5, 20}, {4.5, 4},
          {1, 4}}},
        {"MouseFinger", 22, 26, 8, 1,
         {{6, 3}, {7, 1}, {9, 1}, {10, 3}, {10, 10}, {13, 10}, {15, 11}, {17.5, 11.5}, {20, 13}, {20.5, 19},
          {18, 24.5}, {8, 24.5}, {3, 18}, {1.5, 14}, {3, 12.5}, {6, 15}}},
    };
}

bool WritePointer(const std::string& root, const CPointer& pointer)
{
    auto* frame = new CFrame;
    if (!Paint(*frame, {pointer.m_Name, pointer.m_Width, pointer.m_Height, 0, 0, PointerShape(pointer.m_Outline),
                        false, false})) {
        delete frame;
        return false;
    }
    frame->SetOrigin(-pointer.m_HotX, -pointer.m_HotY);
    CSequence sequence;
    sequence.ResetToDefaults();
    // Drawn with their alpha: the colour key of the default type would drop the rim.
    sequence.m_BlitTypeIndex = CBlitTypeRegistry::GetInstance().Find("Normal");
    sequence.m_LoadFlags = 0;
    sequence.AddFrame(frame, false, false);
    // Run-length encoded at load, so the shape keeps its alpha edge.
    std::error_code error;
    std::filesystem::create_directories(root + "/Resources/-" + pointer.m_Name, error);
    return !error && sequence.SaveMaster("Resources", pointer.m_Name, 100, true, true) &&
           sequence.SaveToFile((std::string("Resources/-") + pointer.m_Name + "/Properties.txt").c_str(), 0);
}

// The spinner of the sample forms: eight frames of a ring of dots, the brightest dot
// one step further round in each, on a transparent ground, played at 12 frames a
// second with the sequences' default blit type.
bool WriteSpinner(const std::string& root)
{
    constexpr int32_t kSize = 48, kFrames = 8, kDots = 8;
    CSequence spinner;
    spinner.ResetToDefaults();
    spinner.m_FramesPerSecond = 12.0f;
    for (int32_t f = 0; f < kFrames; ++f) {
        auto* frame = new CFrame();
        frame->Create(kSize, kSize, 32);
        uint8_t* pixels = frame->GetPixels();
        if (!pixels)
            return false;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x) {
                double cover = 0, light = 0;
                for (int32_t d = 0; d < kDots; ++d) {
                    const double angle = 2 * kPi * d / kDots;
                    const double c = DiscCoverage(x, y, kSize / 2.0 + 16 * std::sin(angle),
                                                  kSize / 2.0 - 16 * std::cos(angle), 4.5);
                    if (c > cover) {
                        cover = c;
                        light = 1.0 - double((f - d + kDots) % kDots) / kDots;
                    }
                }
                const CRgba c = Mix({70, 96, 140}, {236, 204, 120}, light);
                uint8_t* p = pixels + (size_t(y) * kSize + size_t(x)) * 4;
                p[0] = ToByte(c.b * cover);
                p[1] = ToByte(c.g * cover);
                p[2] = ToByte(c.r * cover);
                p[3] = ToByte(255 * cover);
            }
        spinner.AddFrame(frame, false, false);
    }
    std::error_code error;
    std::filesystem::create_directories(root + "/Resources/Anim/-Spinner", error);
    // The master first: the properties are written from a sequence without frames.
    return !error && spinner.SaveMaster("Resources/Anim", "Spinner", 100, true, false) &&
           spinner.SaveToFile("Resources/Anim/-Spinner/Properties.txt", 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zm-sample-pictures OUT\n");
        return 1;
    }
    const std::string root = std::string(argv[1]) + "/Molvix";
    CFileSystem::SetDataRoot(root.c_str());
    for (const CPicture& picture : MakePictures())
        if (!WritePicture(picture)) {
            std::fprintf(stderr, "zm-sample-pictures: cannot write %s below %s\n", picture.m_Item.c_str(), root.c_str());
            return 2;
        }
    for (const CPointer& pointer : MakePointers())
        if (!WritePointer(root, pointer)) {
            std::fprintf(stderr, "zm-sample-pictures: cannot write the sequence %s below %s\n", pointer.m_Name,
                         root.c_str());
            return 2;
        }
    if (!WriteSpinner(root)) {
        std::fprintf(stderr, "zm-sample-pictures: cannot write Anim/Spinner below %s\n", root.c_str());
        return 2;
    }
    return 0;
}
