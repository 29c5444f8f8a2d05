#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A local test server run as a child process: it reads nothing, prints one line
// (its ports) and ends when its standard input closes, so it never outlives the
// test program.
class CServerProcess
{
public:
    // Starts argv[0] with the arguments and returns the first line it prints
    // (empty or partial when none came within the seconds); aborts when it
    // cannot start.
    std::string Start(const std::vector<const char*>& argv, int seconds);
    // Closes its input and waits for it to end; kills it when it does not end
    // within two seconds.
    void Stop();

private:
    pid_t m_Pid = -1;
    int m_StdinFd = -1;
};
