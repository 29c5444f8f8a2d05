#include "host/PackPictures.h"

#include "graphics/frames/Frame.h"
#include "graphics/frames/FrameCache.h"
#include "graphics/frames/StandAloneFrame.h"
#include "graphics/images/TgaImage.h"
#include "graphics/sequences/Sequence.h"
#include "graphics/sequences/SequenceFiles.h"
#include "host/PngFile.h"
#include "host/WholeFile.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/PropertyDecl.h"
#include "objects/lists/ListInterface.h"
#include "objects/properties/ChoiceProperty.h"
#include "platform/DiskFileInfo.h"
#include "platform/DiskNames.h"
#include "runtime/files/BlockCompressor.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/LittleEndian.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/strings/Str.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The quality written with a lossless master; it is not used to read one.
constexpr int32_t kLosslessQuality = 100;
// A TGA file's header and the longest ID after it: enough of any picture file to
// know its size.
constexpr size_t kPictureHeaderBytes = 18 + 255;
constexpr char kPackLimitText[] =
    "a picture has 1 to 2,000,000 pixels and no side longer than 65,535 (the game keeps it at 16 bits in at most "
    "4 MiB)";

// Whatever a picture shows, its 16-bit cache planes fit: a run-length plane takes at
// most 2 bytes a pixel, a control byte for each run of 63 and one more for the last
// run of a row, after its 4-byte length.
static_assert(2 * kMaxPackPixels + kMaxPackPixels / 63 + kMaxPackSide + 4 <= int64_t(kMaxFrameCachePlane));

// An animation's frames stand side by side in one strip: a frame, whose sides are
// 16-bit, with a master that is one compressed block of 4 bytes a pixel.
constexpr int64_t kMaxStripWidth = 65535;
constexpr int64_t kMaxStripPixels = int64_t(CBlockCompressor::kMaxInflatedSize) / 4;
static_assert(kMaxStripWidth <= int64_t(kMaxSequenceFrames));

std::string SizeText(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// The sides of a TGA header of true-colour pixels, even one the engine's reader
// refuses: a file refused for its size is told so.
bool ReadTgaSides(const std::string& start, int64_t& width, int64_t& height)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(start.data());
    if (start.size() < 18 || (bytes[2] != 2 && bytes[2] != 10) || (bytes[16] != 24 && bytes[16] != 32))
        return false;
    width = GetLittle16(bytes + 12);
    height = GetLittle16(bytes + 14);
    return true;
}

// The size a picture file's first bytes give, checked against the limit.
bool CheckPictureHeader(const std::string& path, const std::string& start, int64_t& width, int64_t& height,
                        std::string* error)
{
    CTgaHeader tga;
    if (HasPngSignature(start)) {
        if (!ReadPngSize(start, &width, &height)) {
            *error = path + (start.size() < kPngHeaderBytes ? ": the PNG file is cut short"
                                                             : ": a damaged PNG file (it does not start with its header)");
            return false;
        }
    } else if (ParseTgaHeader(reinterpret_cast<const uint8_t*>(start.data()), start.size(), tga)) {
        width = tga.m_Width;
        height = tga.m_Height;
    } else if (!ReadTgaSides(start, width, height) || width * height <= kMaxPackPixels) {
        *error = path + ": neither a PNG file nor a true-colour TGA file";
        return false;
    }
    if (width < 1 || height < 1 || width > kMaxPackSide || height > kMaxPackSide || width * height > kMaxPackPixels) {
        *error = path + " is " + SizeText(width, height) + " pixels: " + kPackLimitText;
        return false;
    }
    return true;
}

bool ReadPng(const std::string& bytes, CFrame& frame, std::string* error)
{
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bgra;
    if (!DecodePngBgra(bytes, kMaxPackPixels, &width, &height, &bgra, error))
        return false;
    frame.Create(width, height, 32);
    // A raw 32-bit frame's rows are packed.
    uint8_t* pixels = frame.GetPixels();
    if (!pixels) {
        *error = "out of memory";
        return false;
    }
    std::memcpy(pixels, bgra.data(), bgra.size());
    return true;
}

// The files one pack writes below the data root, and the folders made for them: unless
// the pack keeps them, they are removed again, so a failed pack leaves nothing behind.
// Paths are taken as the disk spells them, as the engine's writers resolve them.
class CPackOutput
{
public:
    CPackOutput() = default;
    ~CPackOutput()
    {
        if (m_Kept)
            return;
        std::error_code ignored;
        for (const std::string& file : m_Files)
            fs::remove(file, ignored);
        // The last made first; a folder that is not empty stays.
        for (auto folder = m_Folders.rbegin(); folder != m_Folders.rend(); ++folder)
            fs::remove(*folder, ignored);
    }
    CPackOutput(const CPackOutput&) = delete;
    CPackOutput& operator=(const CPackOutput&) = delete;

    // Writes the file of that name (below the data root) with the writer, in its
    // folder, made first when it is missing.
    template <class TWriter>
    bool Write(const std::string& name, TWriter&& writer)
    {
        const CStr path = CFileSystem::GetDiskPath(name.c_str(), 0);
        if (!MakeMissingFolders(path.GetText()) || !writer())
            return false;
        CStr resolved;
        if (PlatformResolvePath(path.GetText(), resolved))
            m_Files.emplace_back(resolved.GetText());
        return true;
    }
    void Keep() { m_Kept = true; }

private:
    // The folders on the file's way, from the first that is missing; false when one
    // cannot be made.
    bool MakeMissingFolders(std::string_view path)
    {
        std::vector<std::string> missing;
        for (size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
             slash = path.rfind('/', slash - 1)) {
            CStr resolved;
            if (PlatformResolvePath(std::string(path.substr(0, slash)).c_str(), resolved))
                break;
            missing.emplace_back(resolved.GetText());
        }
        for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
            if (!PlatformCreateFolder(folder->c_str()))
                return false;
            m_Folders.push_back(*folder);
        }
        return true;
    }

    std::vector<std::string> m_Files;
    std::vector<std::string> m_Folders;
    bool m_Kept = false;
};

// "Resources/Pictures" and "Logo" of the item "Pictures/Logo".
void SplitItem(const std::string& item, std::string& folder, std::string& name)
{
    folder = "Resources";
    name = item;
    const size_t slash = item.find_last_of("/\\");
    if (slash != std::string::npos) {
        folder.append("/").append(item, 0, slash);
        name.erase(0, slash + 1);
    }
}

bool IsItemName(const std::string& item)
{
    if (item.empty() || item.front() == '/' || item.back() == '/' || item.find('\\') != std::string::npos)
        return false;
    for (size_t start = 0; start <= item.size();) {
        const size_t end = std::min(item.find('/', start), item.size());
        const std::string part = item.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.front() == '-')
            return false;
        start = end + 1;
    }
    return std::none_of(item.begin(), item.end(), [](char c) { return uint8_t(c) < 32 || c == ':'; });
}

// The property lines, each through its declaration as a property file sets it. A name
// that a choice's list does not hold is refused here: the reader would end the
// process on it.
bool ApplySettings(CObject& object, const CPackOptions& options, std::string* error)
{
    const CClassDescriptor* descriptor = object.GetClassDescriptor();
    for (const auto& [key, value] : options.m_Settings) {
        const CPropertyDecl* decl = descriptor->FindDecl(key.c_str());
        if (!decl || !decl->IsSingleValue()) {
            *error = std::string(descriptor->GetName()) + " has no property \"" + key + "\"";
            return false;
        }
        if (auto* choice = dynamic_cast<const CChoiceProperty*>(decl)) {
            CListInterface* list = choice->GetList(&object);
            if (!list || list->Find(value.c_str()) < 0) {
                *error = "\"" + value + "\" is not a choice of \"" + key + "\"";
                return false;
            }
        }
        if (!decl->ReadValue(&object, CStr(value.c_str()), nullptr)) {
            *error = "\"" + value + "\" is not a value of \"" + key + "\"";
            return false;
        }
    }
    return true;
}

void SetHotSpot(CFrame& frame, const CPackOptions& options)
{
    if (options.m_HasHotSpot)
        frame.SetOrigin(-options.m_HotSpotX, -options.m_HotSpotY);
}

bool CheckItemName(const std::string& item, std::string* error)
{
    if (IsItemName(item))
        return true;
    *error = "\"" + item + "\" is not an item name (a path below Resources without an extension)";
    return false;
}

// The data root of the engine's writers: every name written below is relative to it.
// The writers make it when it is missing.
bool UseRoot(const std::string& root, std::string* error)
{
    std::error_code failed;
    const fs::path absolute = fs::absolute(root, failed);
    if (failed) {
        *error = "cannot use the folder " + root;
        return false;
    }
    std::string path = absolute.lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    CFileSystem::SetDataRoot(path.c_str());
    return true;
}

// Numbers inside names compare by value.
bool NumberedBefore(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(uint8_t(a[i])) && std::isdigit(uint8_t(b[j]))) {
            size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(uint8_t(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(uint8_t(b[endB])))
                ++endB;
            const std::string numberA = a.substr(i, endA - i), numberB = b.substr(j, endB - j);
            const size_t zerosA = numberA.find_first_not_of('0'), zerosB = numberB.find_first_not_of('0');
            const std::string valueA = zerosA == std::string::npos ? "" : numberA.substr(zerosA);
            const std::string valueB = zerosB == std::string::npos ? "" : numberB.substr(zerosB);
            if (valueA.size() != valueB.size())
                return valueA.size() < valueB.size();
            if (valueA != valueB)
                return valueA < valueB;
            i = endA;
            j = endB;
            continue;
        }
        const int ca = std::tolower(uint8_t(a[i])), cb = std::tolower(uint8_t(b[j]));
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

bool IsPictureFileName(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".png" || extension == ".tga";
}

} // namespace

bool ReadPictureSize(const std::string& path, int32_t& width, int32_t& height, std::string* error)
{
    std::string start;
    int64_t w = 0, h = 0;
    if (!ReadFileStart(path, kPictureHeaderBytes, start, error) || !CheckPictureHeader(path, start, w, h, error))
        return false;
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

bool ReadPictureFile(const std::string& path, CFrame& frame, std::string* error)
{
    std::error_code failed;
    const uintmax_t size = fs::file_size(path, failed);
    if (!failed && size > uintmax_t(kMaxTgaFileBytes)) {
        *error = path + " is larger than 256 MiB";
        return false;
    }
    std::string bytes;
    int64_t width = 0, height = 0;
    // The size is checked again from the bytes decoded: the file may have changed.
    if (!ReadWholeFile(path, bytes, error) || !CheckPictureHeader(path, bytes, width, height, error))
        return false;
    if (HasPngSignature(bytes)) {
        if (ReadPng(bytes, frame, error))
            return true;
        *error = path + ": " + *error;
        return false;
    }
    int32_t corruptRow = 0;
    switch (DecodeTga(frame, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, 32, corruptRow)) {
    case ETgaRead::kRead:
        return true;
    case ETgaRead::kCorruptRow:
        *error = path + ": a run-length packet runs past the end of row " + std::to_string(corruptRow);
        return false;
    case ETgaRead::kRefused:
        break;
    }
    // The header was taken: the pixels are missing.
    *error = path + ": the TGA file is cut short";
    return false;
}

std::vector<std::string> ListAnimationFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code failed;
        if (!fs::is_directory(path, failed)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(path, failed))
            if (entry.is_regular_file(failed) && IsPictureFileName(entry.path()))
                found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end(), NumberedBefore);
        for (const std::string& name : found)
            files.push_back((fs::path(path) / name).string());
    }
    return files;
}

bool PackPicture(const std::string& root, const std::string& item, const std::string& image,
                 const CPackOptions& options, std::string* error)
{
    int32_t width = 0, height = 0;
    if (!CheckItemName(item, error) || !ReadPictureSize(image, width, height, error))
        return false;
    CStandAloneFrame properties;
    properties.ResetToDefaults();
    if (options.m_Raw)
        properties.m_Options &= ~CStandAloneFrame::kOptionRunLengthEncode;
    CFrame frame;
    if (!ApplySettings(properties, options, error) || !ReadPictureFile(image, frame, error) || !UseRoot(root, error))
        return false;
    SetHotSpot(frame, options);

    std::string folder, name;
    SplitItem(item, folder, name);
    const std::string base = folder + "/" + name;
    CStr master;
    CFrame::FormatMasterPath(master, folder.c_str(), name.c_str());
    const bool lossless = options.m_LossyQuality == 0;
    CPackOutput output;
    if (!output.Write(master.GetText(),
                      [&] {
                          return frame.SaveMasterFile(folder.c_str(), name.c_str(),
                                                      lossless ? kLosslessQuality : options.m_LossyQuality, lossless, 0);
                      }) ||
        !output.Write(base + ".TGA", [&] { return WriteTga(frame, (base + ".TGA").c_str(), FILE_CREATE_FOLDERS); }) ||
        !output.Write(base + ".txt",
                      [&] { return properties.SaveToFile((base + ".txt").c_str(), FILE_CREATE_FOLDERS); })) {
        *error = "cannot write the picture " + item + " below " + root;
        return false;
    }
    output.Keep();
    return true;
}

bool PackAnimation(const std::string& root, const std::string& item, const std::vector<std::string>& images,
                   const CPackOptions& options, std::string* error)
{
    if (images.empty()) {
        *error = "no pictures for the animation " + item;
        return false;
    }
    if (!CheckItemName(item, error))
        return false;
    // Every frame's size from its header, before any is decoded.
    int32_t width = 0, height = 0;
    const auto sameSize = [&](const std::string& image, int32_t w, int32_t h) {
        if (w == width && h == height)
            return true;
        *error = image + " is " + SizeText(w, h) + " pixels, but the first frame " + images.front() + " is " +
                 SizeText(width, height) + ": every frame of an animation has the same size";
        return false;
    };
    for (size_t i = 0; i < images.size(); ++i) {
        int32_t w = 0, h = 0;
        if (!ReadPictureSize(images[i], w, h, error))
            return false;
        if (i == 0) {
            width = w;
            height = h;
        } else if (!sameSize(images[i], w, h)) {
            return false;
        }
    }
    const int64_t stripWidth = int64_t(width) * int64_t(images.size());
    if (stripWidth > kMaxStripWidth || stripWidth * height > kMaxStripPixels) {
        *error = "the animation " + item + " has " + std::to_string(images.size()) + " frames of " +
                 SizeText(width, height) + " pixels, a strip of " + SizeText(stripWidth, height) +
                 ": the frames of an animation are kept side by side in one picture of at most 16,777,216 pixels "
                 "and 65,535 columns";
        return false;
    }

    CSequence sequence;
    sequence.ResetToDefaults();
    // The frames come after the properties: a property change would reload them.
    sequence.m_SuppressReload = 1;
    const bool applied = ApplySettings(sequence, options, error);
    sequence.m_SuppressReload = 0;
    if (!applied)
        return false;
    for (const std::string& image : images) {
        auto* frame = new CFrame;
        if (!ReadPictureFile(image, *frame, error) || !sameSize(image, frame->GetWidth(), frame->GetHeight())) {
            delete frame;
            return false;
        }
        SetHotSpot(*frame, options);
        sequence.AddFrame(frame, false, false);
    }
    if (!UseRoot(root, error))
        return false;

    std::string folder, name;
    SplitItem(item, folder, name);
    CStr master;
    GetSequenceMasterPath(master, folder.c_str(), name.c_str());
    const std::string properties = folder + "/-" + name + "/Properties.txt";
    const bool lossless = options.m_LossyQuality == 0;
    CPackOutput output;
    if (!output.Write(master.GetText(),
                      [&] {
                          return sequence.SaveMaster(folder.c_str(), name.c_str(),
                                                     lossless ? kLosslessQuality : options.m_LossyQuality, lossless,
                                                     !options.m_Raw);
                      }) ||
        !output.Write(properties, [&] { return sequence.SaveToFile(properties.c_str(), FILE_CREATE_FOLDERS); })) {
        *error = "cannot write the animation " + item + " below " + root;
        return false;
    }
    output.Keep();
    return true;
}
