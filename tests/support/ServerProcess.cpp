/*
 * Runs a child process with its standard input and output on pipes. Start spawns it, keeps the
 * write end of its input and gathers output until a newline, end of file or the deadline. Stop
 * closes that write end, which the child sees as end of input, then reaps the child. m_Pid and
 * m_StdinFd carry the child from one call to the other.
 */
#include "tests/support/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

std::string CServerProcess::Start(const std::vector<const char*>& argv, int seconds)
{
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    // Close-on-exec keeps the child from inheriting the write end of its own input, which would
    // hide the end of input from it; the dup2 copies stay open.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::abort();
    }
    std::vector<const char*> args(argv);
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    const int spawned =
        posix_spawn(&m_Pid, args[0], &actions, nullptr, const_cast<char* const*>(args.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // While this copy of the write end is open, read cannot report end of file for a child that
    // died.
    close(fromChild[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(spawned));
        std::abort();
    }
    m_StdinFd = toChild[1];

    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd waitFor{fromChild[0], POLLIN, 0};
        // Waking after 200 ms rechecks the deadline when the child stays silent.
        if (poll(&waitFor, 1, 200) <= 0)
            continue;
        char chunk[64];
        const ssize_t got = read(fromChild[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        line.append(chunk, static_cast<size_t>(got));
    }
    close(fromChild[0]);
    return line;
}

void CServerProcess::Stop()
{
    if (m_StdinFd >= 0)
        close(m_StdinFd); // the server ends when its input closes
    m_StdinFd = -1;
    if (m_Pid <= 0)
        return;
    // 100 tries 20 ms apart make the two seconds.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(m_Pid, nullptr, WNOHANG) == m_Pid) {
            m_Pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(m_Pid, SIGKILL);
    waitpid(m_Pid, nullptr, 0);
    m_Pid = -1;
}
