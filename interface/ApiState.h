#pragma once

#include "runtime/strings/Str.h"

#include <cstdint>

class CMolvixApplicationInformation;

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
    // absence is the fatal not-found report) and the game records; they read the
    // libraries on every call. The list queries take the index modulo the list's
    // length; an empty list, like a list that does not load, gives 0.
    uint32_t GetFeaturedApplicationID() const;
    uint32_t GetTopApplicationID(uint32_t index) const;
    uint32_t GetOtherApplicationID(uint32_t index) const;
    // The first game record with that ID in library order, or null.
    CMolvixApplicationInformation* FindApplicationInformation(uint32_t applicationId) const;

    // The catalogue screens: fills the page "Game Info" with the game and binds its two
    // link buttons (a game without a record changes nothing); selects the filter entry
    // and shows that subset in the game list.
    void ShowGameInformation(uint32_t applicationId);
    void SelectApplicationFilter(int32_t subsetIndex);
    // Ends the running menu session from inside it.
    void EndMenuSession();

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

    // Product flags.
    bool m_AlwaysConnected = false;
    bool m_LastWebAccessSuccess = true;
    // A staged update waits for the game to restart.
    bool m_SystemUpdateRequired = false;
    bool m_DoneFirstSharedUpdateAttempt = false;

private:
    CApiState() = default;
    ~CApiState() = default;
};

bool ZM_IsASystemUpdateRequired();
