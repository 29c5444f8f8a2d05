#pragma once

// `zm-pack check GAME_FOLDER`, run by zm-preview before each session it starts: its
// lines ("FILE:LINE: error|warning: message") are gathered while it runs, and its end
// says whether the session may be shown. A zm-pack that answers with its usage
// (status 1) has no check; the session is then shown unchecked.

#include "host/ChildProcess.h"

#include <chrono>
#include <string>
#include <vector>

class CContentCheck
{
public:
    enum class EResult
    {
        Running,
        Clean,     // no error (warnings allowed)
        Errors,    // errors were reported
        Unchecked, // no check was made: no checker, or it failed itself
    };

    // Starts the check of the folder with that zm-pack; false (and Unchecked) when it
    // does not start.
    bool Start(const std::string& zmPack, const std::string& folder);
    // The descriptor of its output while it runs; -1 otherwise.
    int OutputFd() const { return m_Process.OutputFd(); }
    // Takes in its output; its result once it has ended (or taken too long).
    EResult Poll();
    // A check stopped while it runs is killed and cannot remove its copy of the game
    // folder: with a scratch folder (the $TMPDIR the check inherits, the preview's own),
    // what such checks left there goes at each stop.
    void SetScratchFolder(const std::string& folder) { m_Scratch = folder; }
    void Stop();

    // The lines it printed: errors first, then warnings, then the others, each group
    // in its order.
    std::vector<std::string> ReportLines() const;
    int CountErrors() const;

private:
    CChildProcess m_Process;
    std::string m_Output;
    std::string m_Scratch;
    EResult m_Result = EResult::Unchecked;
    std::chrono::steady_clock::time_point m_Deadline;
};
