/*
 * Starts a program with posix_spawn, gives it chosen descriptors and collects its end with
 * waitpid. Start stores the process id and, for captured output, the pipe's read end; HasEnded and
 * Stop reap the child and clear both. A positive m_Pid marks a child not yet reaped.
 */
#include "host/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// A descriptor that is none of the numbers a child is given (they are small), so that
// the spawn's dup2 always moves it and clears its close-on-exec flag.
constexpr int kFirstHighDescriptor = 16;

// Sets the number to -1, so that a second call cannot close a descriptor that was given the same
// number since.
void Close(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

CChildProcess::~CChildProcess() { Stop(0); }

bool CChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::pair<int, int>>& descriptors,
                          EOutput output, std::string* error)
{
    // One object holds one child: an earlier one still running is killed and reaped before its id
    // is overwritten.
    Stop(0);
    int pipeEnds[2] = {-1, -1};
    if (output == EOutput::Captured && pipe2(pipeEnds, O_CLOEXEC) != 0) {
        *error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    // The parent's descriptors are moved up first: a source numbered like another
    // pair's target would be overwritten before it is given.
    std::vector<int> sources;
    for (const auto& [target, source] : descriptors)
        sources.push_back(fcntl(source, F_DUPFD_CLOEXEC, kFirstHighDescriptor));
    // Moved up as well: at 16 or above, the source cannot coincide with the targets 1 and 2.
    int captureEnd = output == EOutput::Captured ? fcntl(pipeEnds[1], F_DUPFD_CLOEXEC, kFirstHighDescriptor) : -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == EOutput::ToErrors)
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    if (output == EOutput::Captured) {
        posix_spawn_file_actions_adddup2(&actions, captureEnd, 1);
        posix_spawn_file_actions_adddup2(&actions, captureEnd, 2);
    }
    // File actions run in the order they are added, so a pair whose target is 1 or 2 overrides the
    // output choice above.
    for (size_t i = 0; i < descriptors.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, sources[i], descriptors[i].first);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The parent ignores SIGPIPE; a child that writes to a reader gone ends, as usual.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own descriptors now. The parent must give up the write end, or a reader
    // would not see the end of the output.
    for (int& source : sources)
        Close(source);
    Close(captureEnd);
    Close(pipeEnds[1]);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        Close(pipeEnds[0]);
        *error = "cannot start " + argv[0] + ": " + std::strerror(spawned);
        return false;
    }
    m_Pid = pid;
    m_Output = pipeEnds[0];
    if (m_Output >= 0)
        fcntl(m_Output, F_SETFL, fcntl(m_Output, F_GETFL) | O_NONBLOCK);
    return true;
}

bool CChildProcess::HasEnded(int* status)
{
    if (m_Pid <= 0)
        return false;
    int waited = 0;
    const pid_t done = waitpid(m_Pid, &waited, WNOHANG);
    if (done == 0)
        return false;
    m_Pid = -1;
    // Output still unread in the pipe is gone once this returns true.
    Close(m_Output);
    *status = done == -1 ? -1 : waited;
    return true;
}

int CChildProcess::Stop(int milliseconds)
{
    if (m_Pid <= 0)
        return -1;
    int status = 0;
    timespec pause = {0, 5 * 1000 * 1000};
    // Polls in steps of 5 ms: for 12 it checks at 0, 5 and 10, and once more after the loop. With
    // 0 the loop is skipped.
    for (int waited = 0; waited < milliseconds; waited += 5) {
        if (HasEnded(&status))
            return status;
        nanosleep(&pause, nullptr);
    }
    if (HasEnded(&status))
        return status;
    kill(m_Pid, SIGKILL);
    // A signal can interrupt the wait, which must be repeated or the child would stay a zombie.
    while (waitpid(m_Pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_Pid = -1;
    Close(m_Output);
    return status;
}

std::string DescribeWaitStatus(int status)
{
    if (status < 0)
        return "an unknown end";
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char* name = strsignal(WTERMSIG(status));
        return "signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(" (") + name + ")" : std::string());
    }
    return "wait status " + std::to_string(status);
}
