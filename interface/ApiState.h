#pragma once

#include "graphics/frames/IntRect.h"
#include "graphics/frames/ScaledFrameCache.h"
#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"
#include "runtime/strings/ValueArray.h"

#include <cstdint>

class CDirtyRectFrame;
class CFrame;
class CFormHostWindow;
class CMolvixApplicationInformation;
class CObject;
class CScreenWindow;

// The record behind the exported functions: the game's identity, the debug mode, the
// call-order flags that the usage checks read, the menu session's geometry and a few
// product flags. One instance, built on first use and destroyed at exit; every field
// is read and written on the game's thread only.
class CApiState
{
public:
    static CApiState& GetInstance();

    CApiState(const CApiState&) = delete;
    CApiState& operator=(const CApiState&) = delete;

    // Catalogue queries over the application list "Main" (which must exist: its
    // absence is the fatal not-found report) and the game records (through the
    // application index). The list queries take the index modulo the list's length;
    // an empty list, like a list that does not load, gives 0.
    uint32_t GetFeaturedApplicationID() const;
    uint32_t GetTopApplicationID(uint32_t index) const;
    uint32_t GetOtherApplicationID(uint32_t index) const;
    // The first game record with that ID in library order, or null.
    CMolvixApplicationInformation* FindApplicationInformation(uint32_t applicationId) const;

    // The catalogue screens: fills the page "Game Info" with the game and binds its two
    // link buttons (a game without a record changes nothing); selects the filter entry
    // and shows that subset in the game list. Defined beside what they fill, in
    // GameActions.cpp and ReferralFilterListControl.cpp.
    void ShowGameInformation(uint32_t applicationId);
    void SelectApplicationFilter(int32_t subsetIndex);
    // Seconds since the previous call, from the performance counter, clamped to 0..1;
    // the first call of the process measures from the counter's start.
    float GetFrameTime();
    // Ends the running session: deletes the pages' exit actions' work (the pages
    // close), asks the host window to close at the end of the root window's next tick
    // and clears session running. The session objects are deleted once the host window
    // has closed. The screen frame and the root window stay for the next session.
    void EndMenuSession();
    // Ticks the root window, then deletes the session objects of an ended session
    // whose host window has closed.
    void TickRootWindow(float seconds);
    // Closes a host window left over from an ended session at once and deletes the
    // session objects: nothing of the old session is on the stack or drawn any more.
    void FinishEndedSession();
    // Ends a running session and closes its window, then frees the screen frame, the
    // root window and the host-format copy and forgets the default font, the pointer
    // shapes and the window textures: the libraries they come from are about to be
    // shut down.
    void ReleaseSession();
    // Takes the object over until the end of the session.
    void AddSessionObject(CObject* object);
    uint32_t GetSessionObjectCount() const { return m_SessionObjects.GetCount(); }

    // Performance-counter reading at the previous frame.
    double m_LastFrameStamp = 0.0;

    // Identity given to zmdll_Initialize.
    int32_t m_ApplicationID = -1;
    CStr m_ApplicationName;
    float m_ApplicationPrice = 0.0f;
    // The channel in use: the registry's override, else the default.
    int32_t m_ChannelID = 0;
    int32_t m_DefaultChannelID = 0;
    bool m_BuiltWithDebug = true;
    // 0 quiet; 1 usage errors in boxes; 2 forced initialisation failure; 3 a close
    // message reports itself handled; 4 every call traced.
    int32_t m_DebugMode = 0;
    int32_t m_LibVersion = 0;

    // Call order.
    bool m_Initialised = false;
    bool m_InSession = false;
    bool m_RectsAskedSinceDraw = false;
    bool m_MinimalDrawSeen = false;
    bool m_RectsEverAsked = false;
    bool m_SessionEverEntered = false;
    bool m_InsideInitialise = false;
    bool m_SessionRunning = false;
    // The last zmdll_Initialize succeeded and zmdll_ShutDown has not run since: the
    // data archives are mounted and the libraries open.
    bool m_DataReady = false;

    // Menu geometry: the game's size, the scale of the 1024 by 768 design into it and
    // where the scaled menu starts.
    int32_t m_MenuWidth = 0;
    int32_t m_MenuHeight = 0;
    float m_Scale = 1.0f;
    int32_t m_YOffset = 0;
    int32_t m_XOffset = 0;
    // Null until the session's first frame has run.
    void* m_pFirstFrameBuffer = nullptr;
    uint16_t m_MenuType = 0;
    bool m_FirstSessionPending = false;
    bool m_PointerPositionKnown = false;
    // The game gave an 8-bit palette (zmdll_SetPalette).
    bool m_PaletteSet = false;

    // The menu's back buffer at the scaled size and the root window over it; both
    // owned, kept from session to session while the size stays.
    CDirtyRectFrame* m_pScreenFrame = nullptr;
    CScreenWindow* m_pRootWindow = nullptr;
    // The menu's background stretched to the screen frame, held while the screen
    // frame shows it (empty when it needs no stretching).
    CScaledFrameRef m_BackgroundCopy;
    // The running or ended session's host window, a child of the root window (which
    // owns it); null once it has closed.
    CFormHostWindow* m_pHostWindow = nullptr;
    // The rectangles of the last frame, in the game's buffer: a copy, so no list of a
    // replaced screen frame is ever read.
    CValueArray<CIntRect> m_UpdateRects;
    // Where frames go when the game's pitch is no whole number of pixels: the rows are
    // copied into the game's buffer from here (owned).
    CFrame* m_pPitchFrame = nullptr;
    // The game's buffers of the last few frames copied out, oldest first: a frame copies
    // only what changed into a buffer given before, with the same rows and mode.
    struct CGameBufferUse
    {
        const void* m_pPixels;
        int32_t m_Pitch;
        uint16_t m_Mode;
        bool operator==(const CGameBufferUse&) const = default;
    };
    CValueArray<CGameBufferUse> m_RecentBuffers;

    // Product flags.
    bool m_AlwaysConnected = false;
    bool m_LastWebAccessSuccess = true;
    // A staged update waits for the game to restart.
    bool m_SystemUpdateRequired = false;
    bool m_DoneFirstSharedUpdateAttempt = false;

private:
    CApiState() = default;
    ~CApiState() = default;

    void DeleteSessionObjects(CGrowArray<CObject*>& objects);

    // Objects made for the running session (owned).
    CGrowArray<CObject*> m_SessionObjects;
    // Those of an ended session, deleted once its host window has closed.
    CGrowArray<CObject*> m_EndedSessionObjects;
};

bool ZM_IsASystemUpdateRequired();
