/*
 * Runs commands on a test install whose library is a fake copied into place, and turns what they
 * leave behind into values a test can compare. RunHost puts the fixed game arguments before the
 * test's own and hands over to Run, which empties the log and names it to the fake through an
 * environment variable. Log then splits that file into lines for ContainsInOrder, while ReadPng
 * does the same service for pictures.
 */
#include "tests/host/HostTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

CFakeInstall::CFakeInstall() : m_LogPath(m_Install.WriteFile("fake-library.log", ""))
{
    std::error_code error;
    fs::copy_file(ZM_FAKE_LIBRARY_PATH, m_Install.Library(), fs::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << "copying the fake library: " << error.message();
}

CProcessRun CFakeInstall::RunHost(const std::vector<std::string>& options) const
{
    std::vector<std::string> argv = {ZM_HOST_PATH, "--install", m_Install.Game(), "--id", "1001", "--name",
                                     "Bubble Harbour"};
    argv.insert(argv.end(), options.begin(), options.end());
    return Run(argv);
}

CProcessRun CFakeInstall::Run(const std::vector<std::string>& argv) const
{
    m_Install.WriteFile("fake-library.log", "");
    const CTestEnvironmentVariable log("ZM_FAKE_LIBRARY_LOG", m_LogPath.c_str());
    return m_Install.Run(argv);
}

std::vector<std::string> CFakeInstall::Log() const { return Lines(ZmReadFile(m_LogPath)); }

CPicture ReadPng(const std::string& path)
{
    CPicture picture;
    png_image image;
    // libpng's simplified reader needs a zeroed struct with its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    // The size follows from the format, so the format is set first: a 2 by 2 RGB picture takes 12
    // bytes.
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    // The size is filled in only after a full read, so a failed one returns a 0 by 0 picture.
    picture.m_Width = int32_t(image.width);
    picture.m_Height = int32_t(image.height);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        picture.m_Pixels.push_back((uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2]);
    return picture;
}

bool HasProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

bool ContainsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    // Counts the wanted lines found so far. Lines a, x, b against a, b take it from 0 to 1 to 2;
    // one line matches at most one entry, and an empty list is met at once.
    size_t next = 0;
    for (const std::string& line : lines) {
        if (next < wanted.size() && line == wanted[next])
            ++next;
    }
    return next == wanted.size();
}
