#pragma once

// The menu data of the form targets: a library folder of the process with the data
// root "Molvix/" beside the library, the sample install's product archive mounted
// over it, every resource library opened as a menu session opens them, and a web
// transfer service that refuses every transfer; what an input leaves for the next one
// besides its windows, set back before each input; and a form host window on a fuzz
// screen, driven by the input's steps.

#include "fuzz/FuzzSupport.h"

#include "forms/Form.h"
#include "forms/FormControl.h"
#include "forms/FormHostWindow.h"
#include "forms/GuiFormsLibrary.h"
#include "forms/WebTransferWindow.h"
#include "graphics/frames/DisplayDepth.h"
#include "interface/ApiState.h"
#include "interface/InterfaceLibraries.h"
#include "interface/ModuleInfo.h"
#include "objects/libraries/FrameLibrary.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "platform/WindowState.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"
#include "tests/support/StubWebTransfer.h"
#include "windows/KeyboardState.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace fuzz {

// What an input can leave for the next one outside the windows it made and the forms
// it read: the product flags that pages set, the call-order flags of the usage checks,
// the keyboard navigation a Tab turns on, and the desktop pointer, its shape and the
// game's window that window messages record.
class CCarriedState
{
public:
    // The state every input starts from: as it is now.
    void Take()
    {
        const CApiState& state = CApiState::GetInstance();
        m_AlwaysConnected = state.m_AlwaysConnected;
        m_LastWebAccessSuccess = state.m_LastWebAccessSuccess;
        m_DoneFirstSharedUpdateAttempt = state.m_DoneFirstSharedUpdateAttempt;
        m_RectsAskedSinceDraw = state.m_RectsAskedSinceDraw;
        m_MinimalDrawSeen = state.m_MinimalDrawSeen;
        m_RectsEverAsked = state.m_RectsEverAsked;
        m_KeyboardNavigation = g_KeyboardNavigation;
        PlatformGetCursorPos(m_PointerX, m_PointerY);
        m_Cursor = PlatformGetCursor();
        m_pWindow = CModuleInfo::GetInstance().GetWindowHandle();
    }
    void Give() const
    {
        CApiState& state = CApiState::GetInstance();
        state.m_AlwaysConnected = m_AlwaysConnected;
        state.m_LastWebAccessSuccess = m_LastWebAccessSuccess;
        state.m_DoneFirstSharedUpdateAttempt = m_DoneFirstSharedUpdateAttempt;
        state.m_RectsAskedSinceDraw = m_RectsAskedSinceDraw;
        state.m_MinimalDrawSeen = m_MinimalDrawSeen;
        state.m_RectsEverAsked = m_RectsEverAsked;
        g_KeyboardNavigation = m_KeyboardNavigation;
        PlatformSetCursorPos(m_PointerX, m_PointerY);
        PlatformSetCursor(m_Cursor);
        CModuleInfo::GetInstance().SetWindowHandle(m_pWindow);
    }

private:
    bool m_AlwaysConnected = false;
    bool m_LastWebAccessSuccess = false;
    bool m_DoneFirstSharedUpdateAttempt = false;
    bool m_RectsAskedSinceDraw = false;
    bool m_MinimalDrawSeen = false;
    bool m_RectsEverAsked = false;
    bool m_KeyboardNavigation = false;
    int32_t m_PointerX = 0;
    int32_t m_PointerY = 0;
    CursorHandle m_Cursor{};
    void* m_pWindow = nullptr;
};

// The forms of the "GUI Forms" library that an input read go with it: a library form
// is read once and keeps what was typed into it and chosen.
inline void ForgetLibraryForms() { GetGuiFormsLibrary().UnloadAllItems(); }

class CMenuData
{
public:
    // The preparation writes the target's own loose files before the libraries list
    // them.
    template <typename F>
    CMenuData(const char* purpose, F&& prepare) : m_Folder(purpose)
    {
        KeepTheProcessInside(m_Folder);
        const fs::path game = Game();
        WriteFile(game / "libZelmorantMolvix.so", "library");
        fs::create_directories(game / "Molvix");
        const CInFolder inGame(game);
        CFileSystem::SetLibraryPath((game / "libZelmorantMolvix.so").c_str());
        CFileSystem::SetDataRoot((game / "Molvix").c_str());
        SaveSampleStandIns();
        const std::string archive = (SampleInstall() / "game" / "Molvix.dat").string();
        if (!CArchiveMountTable::GetInstance().Mount(archive.c_str(), true, false, "/", false, FILE_ABSOLUTE))
            std::abort();
        CFileSystem::SetArchivesMountedFlag();
        prepare(*this);
        StartUpResourceLibraries();
        CResourceLibraryRegistry::GetInstance().OpenAll();
        OpenMenuSessionLibraries();
        SetWindowTextureLibraries(&GetFrameLibrary(), &GetFrameLibrary());
        SetDisplayDepth(16);
        CWebTransferWindow::UseService(&m_Service);
        m_Carried.Take();
    }

    explicit CMenuData(const char* purpose) : CMenuData(purpose, [](const CMenuData&) {}) {}

    // The library's folder, where each input runs (CInFolder).
    fs::path Game() const { return m_Folder / "game"; }

    // A loose file below the data root.
    fs::path DataFile(const std::string& name) const { return Game() / "Molvix" / name; }

    void BeginInput() const { m_Carried.Give(); }
    // What a session's end lets go of, the window textures found for this input and
    // the library forms it read.
    static void EndInput()
    {
        CApiState::GetInstance().EndMenuSession();
        CApiState::GetInstance().FinishEndedSession();
        ForgetWindowTextures();
        ForgetLibraryForms();
    }

private:
    CProcessFolder m_Folder;
    CStubWebTransfer m_Service;
    CCarriedState m_Carried;
};

// A form host window of the menu's size on a fuzz screen, with a session's tokens.
class CFormDriver
{
public:
    // A menu draws on its first frame, every thirty-second and its last.
    CFormDriver(int32_t width, int32_t height, CFont* font) : m_Screen(width, height, font, 32)
    {
        m_pHost = new CFormHostWindow(&m_Screen.Screen(), width, height, float(width) / 1024.0f);
        m_Screen.Screen().AddChild(m_pHost, kPlaceNone, nullptr, 0, 0, kPlaceNoGrow);
        m_pHost->AddToken("<%ApplicationID%>", "1001");
        m_pHost->AddToken("<%ApplicationName%>", "Bubble Harbour");
        m_pHost->AddToken("<%ChannelID%>", "7");
        m_pHost->AddToken("<%Price%>", "9.95");
    }

    CFuzzScreen& Screen() { return m_Screen; }
    CFormHostWindow& Host() { return *m_pHost; }

    // The form and its page, then a frame; false when it did not load.
    bool Load(const char* formName, const CStr& page)
    {
        const bool loaded = m_pHost->LoadForm(CStr(formName), page);
        m_Screen.Frame(33);
        return loaded;
    }

    // A left click in the middle of the window: the press in one frame, the release in
    // the next.
    void Click(const CJWindow* window)
    {
        if (!window)
            return;
        const CIntRect rect = window->GetScreenRect();
        CMouseState& mouse = CMouseState::GetInstance();
        mouse.StorePosition(rect.left + rect.GetWidth() / 2, rect.top + rect.GetHeight() / 2);
        mouse.ButtonDown(1);
        m_Screen.Frame(33);
        mouse.ButtonUp(1);
    }

    // Steps of host input and of the page machine, three bytes each, until the input
    // or the count ends; the steps of kinds 0xF8 and above go to the target's own.
    template <typename F>
    void Drive(CInput& input, int maxSteps, F&& ownStep)
    {
        for (int step = 0; step < maxSteps && !input.IsEmpty(); ++step) {
            const uint8_t kind = input.Byte();
            const uint8_t a = input.Byte();
            const uint8_t b = input.Byte();
            CForm* form = m_pHost->GetCurrentForm();
            switch (kind) {
            case 0xF0:
                if (form && form->GetPageCount() > 0)
                    if (CFormControl* page = form->GetPage(a % form->GetPageCount()))
                        m_pHost->SwitchPage(page->GetControlName());
                break;
            case 0xF1:
                m_pHost->Back();
                break;
            case 0xF2:
                m_pHost->ClosePages();
                break;
            case 0xF3:
                m_pHost->KeyPressed(kKeyEscape);
                break;
            case 0xF4:
                if (form && form->GetPageCount() > 0)
                    if (CFormControl* page = form->GetPage(b % form->GetPageCount()))
                        m_pHost->SwitchToPage(page);
                break;
            case 0xF8:
            case 0xF9:
            case 0xFA:
            case 0xFB:
            case 0xFC:
            case 0xFD:
            case 0xFE:
            case 0xFF:
                ownStep(kind, a, b);
                break;
            default:
                m_Screen.Apply(kind, a, b);
                continue;
            }
            m_Screen.Frame(33);
        }
        // Forms let go wait two ticks.
        m_Screen.Frame(33);
        m_Screen.Frame(33);
        m_Screen.Draw();
    }
    void Drive(CInput& input, int maxSteps)
    {
        Drive(input, maxSteps, [](uint8_t, uint8_t, uint8_t) {});
    }

private:
    CFuzzScreen m_Screen;
    CFormHostWindow* m_pHost = nullptr;
};

} // namespace fuzz
