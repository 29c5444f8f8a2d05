#pragma once

// An install of the built library in a folder of its own, and runs of the probe (a
// game stand-in) or of the sample host on it, each in a new process; the probe
// commands and output lines the tests share.

#include "tests/support/StoredZip.h"
#include "tests/support/TempFolder.h"

#include <initializer_list>
#include <string>
#include <vector>

struct CProcessRun
{
    int m_Status = -1;
    std::string m_Output;
    std::string m_Errors;
    // What the library wrote to the debugger output.
    std::string m_DebugOutput;
};

class CTestInstall
{
public:
    // game/ holds a copy of the library, host/ is the game's current folder and
    // ProgramFiles/ is offered as the machine's program-files folder.
    CTestInstall();

    std::string Game() const { return m_Root.File("game"); }
    std::string Game(const std::string& name) const { return Game() + "/" + name; }
    std::string Host() const { return m_Root.File("host"); }
    std::string ProgramFiles() const { return m_Root.File("ProgramFiles"); }
    std::string Library() const { return Game("libZelmorantMolvix.so"); }
    // Writes a file below the install's root; returns its path.
    std::string WriteFile(const std::string& name, const std::string& contents) const
    {
        return m_Root.WriteFile(name, contents);
    }

    // The sample install's archives beside the library: what a real menu session
    // draws from.
    void AddSampleData() const;
    // The HTTP module beside the library, as in the sample install.
    void AddHttpModule() const;

    // The probe on the library with these commands, from the host folder.
    CProcessRun RunProbe(const std::vector<std::string>& commands) const;
    // Any program, from the host folder, with the library's debugger output captured.
    CProcessRun Run(const std::vector<std::string>& argv) const;

private:
    CTestTempFolder m_Root;
};

// The system calls named (strace's trace= list) of a probe run with the commands, one
// per line, as strace writes them; empty when strace is missing or cannot trace here.
std::vector<std::string> TraceProbe(const CTestInstall& install, const std::vector<std::string>& commands,
                                    const std::string& log, const std::string& calls);

// The registry of the running test (the probe reads the same hives).
void SetMachineDword(const char* key, const char* name, uint32_t value);
void SetUserDword(const char* key, const char* name, uint32_t value);
void SetMachineString(const char* key, const char* name, const char* value);

// What a message box of the library writes to standard error.
std::string BoxText(const std::string& title, const std::string& text);
// What a usage error writes to the debugger output.
std::string UsageLine(const std::string& message);

// The probe's init as the game 1001 "Bubble Harbour" of channel 3 at 19.95.
inline const std::vector<std::string> kSessionInit = {"init", "1001", "Bubble Harbour", "3", "19.95", "0", "6"};

// The parts one after the other.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts);
// The lines of the output that begin with the prefix.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);
// Probe messages at a point of the 1024 x 768 menu: the pointer moved there and the
// left button pressed, and the button's release.
std::vector<std::string> PressAt(int x, int y);
std::vector<std::string> ReleaseAt(int x, int y);
