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

// A PNG or a true-colour TGA file (told apart by their first bytes) as a raw 32-bit
// frame with straight alpha. A 24-bit TGA reads black as transparent, as the engine
// reads such files; PNG and 32-bit TGA files keep their alpha.
bool ReadPictureFile(const std::string& path, CFrame& frame, std::string* error);

// The files of an animation: the given files in order, or for a folder its PNG and TGA
// files in the order of their numbers ("Spin 2.png" before "Spin 10.png").
std::vector<std::string> ListAnimationFiles(const std::vector<std::string>& paths);

bool PackPicture(const std::string& root, const std::string& item, const std::string& image,
                 const CPackOptions& options, std::string* error);
bool PackAnimation(const std::string& root, const std::string& item, const std::vector<std::string>& images,
                   const CPackOptions& options, std::string* error);
