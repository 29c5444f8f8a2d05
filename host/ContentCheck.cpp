/*
 * Runs the checker as a child process and turns its exit status into a result that says whether a
 * session may be shown. Start launches it and sets a deadline, and the owner then calls Poll
 * repeatedly, which gathers output and settles the result once the child ends or the time runs
 * out. ReportLines and CountErrors work from the gathered text alone, so they can be called at any
 * moment and see only what has been read so far.
 */
#include "host/ContentCheck.h"

#include "host/GameFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A check that takes longer than this is given up: the session goes on without it.
constexpr std::chrono::seconds kLongestCheck{60};

// The status of a check that found errors, and of a zm-pack that has no check.
constexpr int kErrorsFound = 2;
constexpr int kBadCommandLine = 1;

// The kind is sought with its colons and spaces, so a message that merely holds the word "error"
// does not match.
bool IsOfKind(const std::string& line, const char* kind) { return line.find(kind) != std::string::npos; }

} // namespace

bool CContentCheck::Start(const std::string& zmPack, const std::string& folder)
{
    // An earlier check is ended first, so its output and result cannot mix with those of the new
    // one.
    Stop();
    m_Output.clear();
    m_Result = EResult::Unchecked;
    if (access(zmPack.c_str(), X_OK) != 0)
        return false;
    std::string error;
    if (!m_Process.Start({zmPack, "check", folder}, {}, CChildProcess::EOutput::Captured, &error)) {
        std::fprintf(stderr, "zm-preview: %s\n", error.c_str());
        return false;
    }
    m_Result = EResult::Running;
    m_Deadline = std::chrono::steady_clock::now() + kLongestCheck;
    return true;
}

CContentCheck::EResult CContentCheck::Poll()
{
    // A settled result is kept: later calls return it without touching the process again.
    if (m_Result != EResult::Running)
        return m_Result;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(m_Process.OutputFd(), chunk, sizeof chunk);
        if (got > 0) {
            m_Output.append(chunk, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    int status = 0;
    if (!m_Process.HasEnded(&status)) {
        // The deadline matters only for a child that has not ended. One found ended after it is
        // still judged by its status.
        if (std::chrono::steady_clock::now() < m_Deadline)
            return m_Result;
        m_Process.Stop(0);
        std::fprintf(stderr, "zm-preview: zm-pack check took longer than %d s; the session is shown unchecked\n",
                     int(kLongestCheck.count()));
        m_Result = EResult::Unchecked;
        return m_Result;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        m_Result = EResult::Clean;
    else if (WIFEXITED(status) && WEXITSTATUS(status) == kErrorsFound)
        m_Result = EResult::Errors;
    else {
        // Status 1 leaves the result Unchecked without a message. Another status, such as 3, or
        // death by a signal gives the same result but is reported.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != kBadCommandLine)
            std::fprintf(stderr, "zm-preview: zm-pack check ended with %s; the session is shown unchecked\n",
                         DescribeWaitStatus(status).c_str());
        m_Result = EResult::Unchecked;
    }
    return m_Result;
}

void CContentCheck::Stop()
{
    if (m_Process.IsRunning()) {
        m_Process.Stop(0);
        std::error_code failed;
        if (!m_Scratch.empty())
            for (fs::directory_iterator it(m_Scratch, failed), end; !failed && it != end; it.increment(failed))
                if (it->path().filename().string().rfind(kCheckFolderPrefix, 0) == 0)
                    fs::remove_all(it->path(), failed);
    }
    // Only an unfinished check loses its result; Clean or Errors outlives a stop.
    if (m_Result == EResult::Running)
        m_Result = EResult::Unchecked;
}

std::vector<std::string> CContentCheck::ReportLines() const
{
    std::vector<std::string> errors, warnings, others;
    std::istringstream stream(m_Output);
    for (std::string line; std::getline(stream, line);) {
        if (line.empty())
            continue;
        // Errors are tested for first, so a line with both markers counts once, as an error.
        if (IsOfKind(line, ": error: "))
            errors.push_back(line);
        else if (IsOfKind(line, ": warning: "))
            warnings.push_back(line);
        else
            others.push_back(line);
    }
    errors.insert(errors.end(), warnings.begin(), warnings.end());
    errors.insert(errors.end(), others.begin(), others.end());
    return errors;
}

int CContentCheck::CountErrors() const
{
    int count = 0;
    for (const std::string& line : ReportLines())
        count += IsOfKind(line, ": error: ") ? 1 : 0;
    return count;
}
