#pragma once

// Pictures and animations made from an artist's PNG or TGA files, written below a data
// root as the engine's libraries keep them:
//
//   Resources/<item>.TGA               the image that names a picture
//   Resources/<item>.txt               its properties (CStandAloneFrame)
//   Cache/Resources/<item>.Frame       the master it loads from
//   Resources/<folder>/-<name>/Properties.txt   an animation's item folder and properties
//   Cache/Resources/<folder>/<name>.Sequence     its master (every frame in one strip)
//
// <item> is the name forms use ("Pictures/Logo", "Skins/Mine/Button"), the path below
// "Resources" without an extension.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CFrame;

struct CPackOptions
{
    // The point of the picture that stands at a control's position (and that clicks,
    // for a pointer); the top-left corner without it.
    bool m_HasHotSpot = false;
    int32_t m_HotSpotX = 0;
    int32_t m_HotSpotY = 0;
    // Held as raw pixels, not run-length encoded: textures that tile.
    bool m_Raw = false;
    // 0: the lossless master; 1 to 100: the JPEG quality of a lossy master, taken
    // when it is clearly the smaller.
    int32_t m_LossyQuality = 0;
    // Property lines ("Blit Type", "Normal") of the picture's or animation's class.
    std::vector<std::pair<std::string, std::string>> m_Settings;
};

// The largest picture, and the largest frame of an animation, that zm-pack takes: at
// most this many pixels, and no side longer than kMaxPackSide. The game keeps each
// picture in a cache at 16 bits whose planes may hold at most 4 MiB; a larger one is
// written, but reading it back is a fatal error. The limit is checked from the files'
// headers before anything is decoded or written.
constexpr int64_t kMaxPackPixels = 2000000;
constexpr int64_t kMaxPackSide = 65535;

// The width and height a PNG or TGA file's header gives, within the limit above; false
// with the reason in `error` otherwise. Only the header is read.
bool ReadPictureSize(const std::string& path, int32_t& width, int32_t& height, std::string* error);

// A PNG or a true-colour TGA file (told apart by their first bytes) within the limit
// above as a raw 32-bit frame with straight alpha. A 24-bit TGA reads black as
// transparent, as the engine reads such files; PNG and 32-bit TGA files keep their
// alpha.
bool ReadPictureFile(const std::string& path, CFrame& frame, std::string* error);

// The files of an animation: the given files in order, or for a folder its PNG and TGA
// files in the order of their numbers ("Spin 2.png" before "Spin 10.png").
std::vector<std::string> ListAnimationFiles(const std::vector<std::string>& paths);

// A pack either writes every file of its item or, when it fails, none: what it wrote
// before the failure is removed again, with the folders it made.
bool PackPicture(const std::string& root, const std::string& item, const std::string& image,
                 const CPackOptions& options, std::string* error);
// Every frame of an animation has the size of the first.
bool PackAnimation(const std::string& root, const std::string& item, const std::vector<std::string>& images,
                   const CPackOptions& options, std::string* error);
