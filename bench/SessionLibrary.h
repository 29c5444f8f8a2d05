#pragma once

// The built library loaded with dlopen from a copy of the sample install's game folder,
// as a game loads it, for the benchmarks of menu sessions through the exports.
#include "interface/ZelmorantMolvix.h"
#include "tests/support/DesignPoint.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zmbench {

struct CLibrary
{
    decltype(&zmdll_Initialize) Initialize = nullptr;
    decltype(&zmdll_EnterMenuSession) EnterMenuSession = nullptr;
    decltype(&zmdll_IsTheMenuSessionComplete) IsTheMenuSessionComplete = nullptr;
    decltype(&zmdll_DrawNextFrameIntoBuffer) DrawNextFrameIntoBuffer = nullptr;
    decltype(&zmdll_GetNumberOfRectsToUpdate) GetNumberOfRectsToUpdate = nullptr;
    decltype(&zmdll_GetUpdateRect) GetUpdateRect = nullptr;
    decltype(&zmdll_HandleWindowsMessage) HandleWindowsMessage = nullptr;
    decltype(&zmdll_SetPalette) SetPalette = nullptr;
    decltype(&zmdll_ShutDown) ShutDown = nullptr;
    bool m_Loaded = false;
    bool m_Initialised = false;
};

template <typename T>
void Resolve(void* library, const char* name, T& function)
{
    function = reinterpret_cast<T>(dlsym(library, name));
}

// The copy of the game folder, removed when the benchmark ends.
struct CTemporaryFolder
{
    std::filesystem::path m_Path;
    ~CTemporaryFolder()
    {
        std::error_code error;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, error);
    }
};

// A registry folder whose machine hive names the program-files folder, so that the
// sessions' shared install folder is that folder's, never the machine's /opt one.
inline void WriteRegistryNamingProgramFiles(const std::filesystem::path& registry,
                                            const std::filesystem::path& programFiles)
{
    std::error_code error;
    std::filesystem::create_directories(registry, error);
    std::ofstream hive(registry / "LocalMachine.reg");
    hive << "ZelmorantMolvix registry 1\n[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n\"ProgramFilesDir\"=\""
         << programFiles.string() << "\"\n";
}

// Initialises the loaded library as "Bubble Harbour" of channel 7.
inline void InitializeLibrary(CLibrary* library)
{
    library->m_Initialised = library->Initialize(1001, "Bubble Harbour", 7, 19.95f, 0, 6) == ZM_ERROR_CODE_NONE;
}

// The library at that path loaded with dlopen, its exports found and, with the registry
// folder given to it, initialised (unless told otherwise).
inline void OpenLibrary(const std::filesystem::path& path, const std::filesystem::path& registry, const char* program,
                        CLibrary* library, bool initialise = true)
{
    setenv("ZELMORANTMOLVIX_REGISTRY_DIR", registry.c_str(), 1);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "%s: %s\n", program, dlerror());
        return;
    }
    Resolve(handle, "zmdll_Initialize", library->Initialize);
    Resolve(handle, "zmdll_EnterMenuSession", library->EnterMenuSession);
    Resolve(handle, "zmdll_IsTheMenuSessionComplete", library->IsTheMenuSessionComplete);
    Resolve(handle, "zmdll_DrawNextFrameIntoBuffer", library->DrawNextFrameIntoBuffer);
    Resolve(handle, "zmdll_GetNumberOfRectsToUpdate", library->GetNumberOfRectsToUpdate);
    Resolve(handle, "zmdll_GetUpdateRect", library->GetUpdateRect);
    Resolve(handle, "zmdll_HandleWindowsMessage", library->HandleWindowsMessage);
    Resolve(handle, "zmdll_SetPalette", library->SetPalette);
    Resolve(handle, "zmdll_ShutDown", library->ShutDown);
    if (!library->Initialize || !library->EnterMenuSession || !library->IsTheMenuSessionComplete ||
        !library->DrawNextFrameIntoBuffer || !library->GetNumberOfRectsToUpdate || !library->GetUpdateRect ||
        !library->HandleWindowsMessage || !library->SetPalette || !library->ShutDown)
        return;
    library->m_Loaded = true;
    if (initialise)
        InitializeLibrary(library);
}

// 216 levels of a colour cube (6 a channel), then 40 greys, red, green, blue per entry:
// the palette of the benchmarks' 8-bit buffers.
inline const unsigned char* CubePalette()
{
    static unsigned char s_Palette[768];
    for (int i = 0; i < 256; ++i) {
        s_Palette[3 * i] = static_cast<unsigned char>(i < 216 ? i / 36 * 51 : (i - 216) * 6);
        s_Palette[3 * i + 1] = static_cast<unsigned char>(i < 216 ? i / 6 % 6 * 51 : (i - 216) * 6);
        s_Palette[3 * i + 2] = static_cast<unsigned char>(i < 216 ? i % 6 * 51 : (i - 216) * 6);
    }
    return s_Palette;
}

// The library over a new copy of the sample install's game folder (without its update
// key, so no update check looks at the shared folder).
inline CLibrary* LoadSampleLibrary(const char* program)
{
    namespace fs = std::filesystem;
    auto* library = new CLibrary;
    const fs::path source = fs::path(ZM_BINARY_DIR) / "sample-install" / "game";
    std::string pattern = "/tmp/zm-" + std::string(program) + "-XXXXXX";
    const char* folder = mkdtemp(pattern.data());
    if (!folder)
        return library;
    static CTemporaryFolder s_Folder;
    s_Folder.m_Path = folder;
    const fs::path game = fs::path(folder) / "game";
    std::error_code error;
    fs::create_directories(game, error);
    for (const char* name : {"libZelmorantMolvix.so", "Molvix.dat", "Application.dat"})
        fs::copy_file(source / name, game / name, error);
    WriteRegistryNamingProgramFiles(fs::path(folder) / "registry", fs::path(folder) / "ProgramFiles");
    OpenLibrary(game / "libZelmorantMolvix.so", fs::path(folder) / "registry", program, library);
    return library;
}

inline int32_t BytesPerPixel(int64_t mode)
{
    static constexpr int32_t kBytes[] = {1, 2, 2, 3, 4};
    return mode >= 0 && mode < 5 ? kBytes[mode] : 0;
}

// The session of one menu at one game size, entered anew when another is asked for
// (the running one is closed first), with one game buffer.
class CSession
{
public:
    CSession(CLibrary& library, uint16_t menuType) : m_Library(library), m_MenuType(menuType) {}

    // False when no session could be entered at that size.
    bool Enter(int32_t width, int32_t height)
    {
        if (m_Entered && width == m_Width && height == m_Height)
            return true;
        if (!m_Library.m_Initialised)
            return false;
        if (m_Entered && !Close())
            return false;
        m_Width = width;
        m_Height = height;
        m_Entered = m_Library.EnterMenuSession(m_MenuType, width, height) == ZM_ERROR_CODE_NONE;
        return m_Entered;
    }
    bool Close()
    {
        static int window;
        m_Library.HandleWindowsMessage(&window, WM_CLOSE, 0, 0);
        for (int i = 0; i < 10 && !m_Library.IsTheMenuSessionComplete(); ++i)
            Draw(ZM_BUFFER_MODE_32_BIT, ZM_DRAW_TYPE_MINIMAL);
        m_Entered = !m_Library.IsTheMenuSessionComplete();
        return !m_Entered;
    }

    // A point of the menu as designed at 1024 x 768, in the game's window.
    uint32_t DesignPoint(int32_t x, int32_t y) const
    {
        const CWindowPoint point = DesignPointInWindow(m_Width, m_Height, x, y);
        return ZM_POINT_LPARAM(point.m_X, point.m_Y);
    }

    void Draw(int64_t mode, uint16_t drawType)
    {
        // One buffer for every mode, as large as the 32-bit one.
        m_Buffer.resize(size_t(m_Width) * size_t(m_Height) * 4);
        m_Library.DrawNextFrameIntoBuffer(m_Buffer.data(), m_Width * BytesPerPixel(mode), uint16_t(mode), drawType,
                                          true, false);
    }
    // Pixels of the rectangles the last frame reported.
    int64_t ReportedArea() const
    {
        int64_t area = 0;
        const int32_t count = m_Library.GetNumberOfRectsToUpdate();
        for (int32_t i = 0; i < count; ++i) {
            const ZMIntRect rect = m_Library.GetUpdateRect(i);
            area += int64_t(rect.Right - rect.Left) * int64_t(rect.Bottom - rect.Top);
        }
        return area;
    }
    int64_t Pixels() const { return int64_t(m_Width) * m_Height; }

private:
    CLibrary& m_Library;
    uint16_t m_MenuType;
    bool m_Entered = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<uint8_t> m_Buffer;
};

} // namespace zmbench
