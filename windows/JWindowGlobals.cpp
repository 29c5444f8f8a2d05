// The toolkit-wide state: the default font and bevel thickness of new windows, the
// redraw and keyboard-navigation flags, the cursor table, the settings file of
// placement persistence, the libraries of icons and window textures with the textures
// looked up in them, and the bevel colours with their 8-bit remap tables.

#include "windows/JWindow.h"

#include "graphics/frames/ColorTable.h"
#include "graphics/frames/DisplayDepth.h"
#include "graphics/frames/Frame.h"
#include "objects/libraries/FrameLibrary.h"

CFont* g_DefaultWindowFont = nullptr;
bool g_RedrawAll = false;
bool g_KeyboardNavigation = false;

namespace {

int8_t g_DefaultBevelThickness = -1;
CSequence* g_CursorTable[kCursorCount] = {};

struct CWindowTextures
{
    bool m_Loaded = false;
    // Counts the settings of the libraries, so that pictures looked up in them are
    // looked up again.
    uint32_t m_LibrariesSet = 0;
    CFrameLibrary* m_pIcons = nullptr;
    CFrameLibrary* m_pTextures = nullptr;
    CFrame* m_pActiveTexture = nullptr;
    CFrame* m_pActiveTitleTile = nullptr;
    CFrame* m_pInactiveTexture = nullptr;
    CFrame* m_pInactiveTitleTile = nullptr;
    // Constant, so a bevel drawn before the first window has its looks too.
    CColor m_BevelColors[kBevelColorCount] = {CColor(255, 255, 255, 24), CColor(255, 255, 255, 48),
                                              CColor(0, 0, 0, 128), CColor(0, 0, 0, 160)};
    CColorTable m_BevelTables[kBevelColorCount];
};

CWindowTextures& Textures()
{
    static CWindowTextures textures;
    return textures;
}

CStr& SettingsFile()
{
    static CStr file;
    return file;
}

// Marked in its library (it stays in use), then loaded; null when the library has no
// such frame.
CFrame* LoadWindowTexture(CFrameLibrary& library, const char* name)
{
    const int32_t index = library.FindItem(CStr(name));
    if (index < 0)
        return nullptr;
    library.SetItemMarked(index, true);
    return library.GetItem(index);
}

void LoadWindowTextures()
{
    CWindowTextures& t = Textures();
    t.m_Loaded = true;
    t.m_pActiveTexture = t.m_pActiveTitleTile = t.m_pInactiveTexture = t.m_pInactiveTitleTile = nullptr;
    if (t.m_pTextures) {
        t.m_pActiveTexture = LoadWindowTexture(*t.m_pTextures, "Window Texture");
        t.m_pActiveTitleTile = LoadWindowTexture(*t.m_pTextures, "Window Title Tile");
        t.m_pInactiveTexture = LoadWindowTexture(*t.m_pTextures, "Inactive Window Texture");
        t.m_pInactiveTitleTile = LoadWindowTexture(*t.m_pTextures, "Inactive Window Title Tile");
    }
    if (!t.m_pInactiveTexture)
        t.m_pInactiveTexture = t.m_pActiveTexture;
    if (!t.m_pInactiveTitleTile)
        t.m_pInactiveTitleTile = t.m_pActiveTitleTile;

    // Lightness factors in 128ths, by look.
    static constexpr int32_t kRemapFactors[kBevelColorCount] = {200, 245, 80, 40};
    if (GetDisplayDepth() == 8)
        for (int32_t i = 0; i < kBevelColorCount; ++i)
            t.m_BevelTables[i].BuildLightnessRemap(g_DisplayPalette, kRemapFactors[i], 1, 255, 1, 256, nullptr);
}

} // namespace

int32_t GetDefaultBevelThickness() { return g_DefaultBevelThickness; }

void SetDefaultBevelThickness(int32_t thickness) { g_DefaultBevelThickness = int8_t(thickness); }

void SetCursorFrame(int32_t id, CSequence* sequence)
{
    if (id >= 0 && id < kCursorCount)
        g_CursorTable[id] = sequence;
}

CSequence* GetCursorFrame(int32_t id)
{
    CSequence* sequence = id >= 0 && id < kCursorCount ? g_CursorTable[id] : nullptr;
    return sequence ? sequence : g_CursorTable[kCursorPointer];
}

void SetWindowSettingsFile(const char* fileName) { SettingsFile() = fileName ? fileName : ""; }

const char* GetWindowSettingsFile() { return SettingsFile().IsEmpty() ? nullptr : SettingsFile().GetText(); }

void SetWindowTextureLibraries(CFrameLibrary* icons, CFrameLibrary* textures)
{
    Textures().m_pIcons = icons;
    Textures().m_pTextures = textures;
    ++Textures().m_LibrariesSet;
}

uint32_t GetWindowLibrariesSetCount() { return Textures().m_LibrariesSet; }

CFrameLibrary* GetWindowIconLibrary() { return Textures().m_pIcons; }
CFrameLibrary* GetWindowTextureLibrary() { return Textures().m_pTextures; }
CFrame* GetActiveWindowTexture() { return Textures().m_pActiveTexture; }
CFrame* GetActiveWindowTitleTile() { return Textures().m_pActiveTitleTile; }
CFrame* GetInactiveWindowTexture() { return Textures().m_pInactiveTexture; }
CFrame* GetInactiveWindowTitleTile() { return Textures().m_pInactiveTitleTile; }

void EnsureWindowTexturesLoaded()
{
    if (!Textures().m_Loaded)
        LoadWindowTextures();
}

void ForgetWindowTextures()
{
    Textures().m_Loaded = false;
    ++Textures().m_LibrariesSet;
}

const CColor& GetBevelColor(EBevelColor which) { return Textures().m_BevelColors[which]; }

const CColorTable* GetBevelRemapTable(EBevelColor which)
{
    const CColorTable& table = Textures().m_BevelTables[which];
    return table.HasData() ? &table : nullptr;
}

void ShadeRect(CFrameInterface* frame, const CIntRect& rect, EBevelColor look)
{
    if (GetDisplayDepth() == 8) {
        if (const CColorTable* table = GetBevelRemapTable(look))
            frame->ApplyColorTable(rect, *table);
        return;
    }
    frame->FillRect(rect, GetBevelColor(look));
}
