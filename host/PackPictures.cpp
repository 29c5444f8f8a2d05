#include "host/PackPictures.h"

#include "graphics/frames/Frame.h"
#include "graphics/frames/StandAloneFrame.h"
#include "graphics/images/TgaImage.h"
#include "graphics/sequences/Sequence.h"
#include "host/PngFile.h"
#include "host/WholeFile.h"
#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/PropertyDecl.h"
#include "objects/lists/ListInterface.h"
#include "objects/properties/ChoiceProperty.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "runtime/strings/Str.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The quality written with a lossless master; it is not used to read one.
constexpr int32_t kLosslessQuality = 100;

bool ReadPng(const std::string& path, CFrame& frame, std::string* error)
{
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bgra;
    if (!ReadPngBgra(path, &width, &height, &bgra, error))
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

// The data root of the engine's writers: every name written below is relative to it.
bool UseRoot(const std::string& root, const std::string& item, std::string* error)
{
    if (!IsItemName(item)) {
        *error = "\"" + item + "\" is not an item name (a path below Resources without an extension)";
        return false;
    }
    std::error_code failed;
    const fs::path absolute = fs::absolute(root, failed);
    if (!failed)
        fs::create_directories(absolute, failed);
    if (failed) {
        *error = "cannot make the folder " + root;
        return false;
    }
    CFileSystem::SetDataRoot(absolute.string().c_str());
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

bool ReadPictureFile(const std::string& path, CFrame& frame, std::string* error)
{
    std::error_code failed;
    const uintmax_t size = fs::file_size(path, failed);
    std::string bytes;
    if (failed || size > uintmax_t(kMaxTgaFileBytes) || !ReadWholeFile(path, bytes)) {
        *error = "cannot read " + path + (failed ? "" : " (at most 256 MiB)");
        return false;
    }
    if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0) {
        if (ReadPng(path, frame, error))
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
    *error = path + ": neither a PNG file nor a true-colour TGA file of at most 8192 x 8192 pixels";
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
    CFrame frame;
    if (!ReadPictureFile(image, frame, error))
        return false;
    CStandAloneFrame properties;
    properties.ResetToDefaults();
    if (options.m_Raw)
        properties.m_Options &= ~CStandAloneFrame::kOptionRunLengthEncode;
    if (!ApplySettings(properties, options, error) || !UseRoot(root, item, error))
        return false;
    SetHotSpot(frame, options);

    std::string folder, name;
    SplitItem(item, folder, name);
    const std::string base = folder + "/" + name;
    const bool lossless = options.m_LossyQuality == 0;
    if (!WriteTga(frame, (base + ".TGA").c_str(), FILE_CREATE_FOLDERS) ||
        !frame.SaveMasterFile(folder.c_str(), name.c_str(), lossless ? kLosslessQuality : options.m_LossyQuality,
                              lossless, 0) ||
        !properties.SaveToFile((base + ".txt").c_str(), FILE_CREATE_FOLDERS)) {
        *error = "cannot write the picture " + item + " below " + root;
        return false;
    }
    return true;
}

bool PackAnimation(const std::string& root, const std::string& item, const std::vector<std::string>& images,
                   const CPackOptions& options, std::string* error)
{
    if (images.empty()) {
        *error = "no pictures for the animation " + item;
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
        if (!ReadPictureFile(image, *frame, error)) {
            delete frame;
            return false;
        }
        SetHotSpot(*frame, options);
        sequence.AddFrame(frame, false, false);
    }
    if (!UseRoot(root, item, error))
        return false;

    std::string folder, name;
    SplitItem(item, folder, name);
    std::error_code failed;
    fs::create_directories(fs::path(CFileSystem::GetDataRoot().GetText()) / folder / ("-" + name), failed);
    const bool lossless = options.m_LossyQuality == 0;
    if (failed ||
        !sequence.SaveMaster(folder.c_str(), name.c_str(), lossless ? kLosslessQuality : options.m_LossyQuality,
                             lossless, !options.m_Raw) ||
        !sequence.SaveToFile((folder + "/-" + name + "/Properties.txt").c_str(), 0)) {
        *error = "cannot write the animation " + item + " below " + root;
        return false;
    }
    return true;
}
