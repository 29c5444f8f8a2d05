#pragma once

// A program that zm-preview starts: an argument vector (never a shell command line),
// the descriptors it is given, and its end, waited for without blocking or with a
// time limit after which it is killed.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class CChildProcess
{
public:
    // Where the child's standard output and standard error go.
    enum class EOutput
    {
        Inherited,   // both are the parent's
        ToErrors,    // standard output goes to the parent's standard error
        Captured,    // both go into one pipe, read through OutputFd()
    };

    CChildProcess() = default;
    // A child still running is killed.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts the program (argv[0] is its path) with the parent's environment; each pair
    // of `descriptors` gives the child, as the first number, the parent's descriptor
    // the second names. False with the reason in `error`.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::pair<int, int>>& descriptors,
               EOutput output, std::string* error);
    bool IsRunning() const { return m_Pid > 0; }
    pid_t Pid() const { return m_Pid; }
    // The read end of the captured output, non-blocking; -1 without one.
    int OutputFd() const { return m_Output; }

    // True once the child has ended (it is then waited for); `status` receives its
    // wait status.
    bool HasEnded(int* status);
    // Waits up to `milliseconds` for the end, then kills the child and waits; the wait
    // status, or -1 when none was running.
    int Stop(int milliseconds);

private:
    pid_t m_Pid = -1;
    int m_Output = -1;
};

// "exit status N", "killed by signal N (name)".
std::string DescribeWaitStatus(int status);
