#pragma once

// The menu session of zm-preview, run in a worker process of its own: the library's
// code is linked into zm-preview, which starts itself again with kWorkerFlag to run
// one session on the private copy of the game folder. A fatal report of the library
// ends that process, never the preview; the worker sends the report's box first
// (PreviewRecords.h). The worker reads its commands from kCommandFd and writes its
// answers to kAnswerFd; it ends when its commands end.

#include <cstdint>
#include <string>
#include <vector>

constexpr char kWorkerFlag[] = "--session-worker";
constexpr int kCommandFd = 3;
constexpr int kAnswerFd = 4;

// What a preview's session is: the menu, its buffer and the game's identity.
struct CSessionSettings
{
    uint16_t m_MenuType = 0;
    int32_t m_Width = 1024;
    int32_t m_Height = 768;
    uint16_t m_Mode = 4;
    int32_t m_ApplicationId = 0;
    std::string m_Name;
    int32_t m_Channel = 0;
    float m_Price = 19.95f;
};

struct CWorkerSpec
{
    // The library file of the game folder the session stands in for (its folder is
    // the library's folder); it need not exist.
    std::string m_LibraryPath;
    CSessionSettings m_Session;
    // The form and page to show first when the form has that page (empty: the menu's
    // first page). The menu's layout form is named as its menu type names it.
    std::string m_Form;
    std::string m_Page;
};

// The arguments that follow kWorkerFlag, and back.
std::vector<std::string> WorkerArguments(const CWorkerSpec& spec);
bool ParseWorkerArguments(const std::vector<std::string>& arguments, CWorkerSpec* spec);

// Runs the session in this process: 0 when its commands ended, 1 when it could not
// start.
int RunWorkerSession(const CWorkerSpec& spec);
