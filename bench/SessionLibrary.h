#pragma once

// The built library loaded with dlopen from a copy of the sample install's game folder,
// as a game loads it, for the benchmarks of menu sessions through the exports.
#include "interface/ZelmorantMolvix.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zmbench {

struct CLibrary
{
    decltype(&zmdll_Initialize) Initialize = nullptr;
    decltype(&zmdll_EnterMenuSession) EnterMenuSession = nullptr;
    decltype(&zmdll_IsTheMenuSessionComplete) IsTheMenuSessionComplete = nullptr;
    decltype(&zmdll_DrawNextFrameIntoBuffer) DrawNextFrameIntoBuffer = nullptr;
    decltype(&zmdll_GetNumberOfRectsToUpdate) GetNumberOfRectsToUpdate = nullptr;
    decltype(&zmdll_HandleWindowsMessage) HandleWindowsMessage = nullptr;
    decltype(&zmdll_SetPalette) SetPalette = nullptr;
    // Initialised; m_Ready is the caller's (a session entered).
    bool m_Initialised = false;
    bool m_Ready = false;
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

// The library at that path loaded with dlopen, its exports found and, with the registry
// folder given to it, initialised as "Bubble Harbour" of channel 7.
inline void OpenLibrary(const std::filesystem::path& path, const std::filesystem::path& registry, const char* program,
                        CLibrary* library)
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
    Resolve(handle, "zmdll_HandleWindowsMessage", library->HandleWindowsMessage);
    Resolve(handle, "zmdll_SetPalette", library->SetPalette);
    if (!library->Initialize || !library->EnterMenuSession || !library->IsTheMenuSessionComplete ||
        !library->DrawNextFrameIntoBuffer || !library->GetNumberOfRectsToUpdate || !library->HandleWindowsMessage ||
        !library->SetPalette)
        return;
    library->m_Initialised = library->Initialize(1001, "Bubble Harbour", 7, 19.95f, 0, 6) == ZM_ERROR_CODE_NONE;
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
    OpenLibrary(game / "libZelmorantMolvix.so", fs::path(folder) / "registry", program, library);
    return library;
}

// A window message's point: x in the low word, y in the high word.
inline uint32_t Point(int32_t x, int32_t y) { return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16; }

} // namespace zmbench
