/*
 * Sets up a temporary install of the library and runs programs against it as child processes. The
 * constructor makes the folders, copies the library and points the test registry at the install;
 * sample archives and the HTTP module are added on request. RunProbe and TraceProbe build argument
 * lists and hand them to Run, which spawns the program, waits for it and reads back what it wrote.
 * The output files have fixed names below the install's root, so runs on one install must follow
 * one another and each replaces the last one's files. The remaining helpers write registry values
 * and build or pick out text lines.
 */
#include "tests/interface/InterfaceTestSupport.h"

#include "interface/ZelmorantMolvix.h"
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The program of that name on the PATH; empty when there is none.
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    // Splits at the colons. "/a::/b" gives 0 to 2, then an empty entry at 3, then 4 to 6, and
    // start becomes 7, past the size of 6, which ends the loop. Empty entries are skipped, so the
    // current folder is not searched through them.
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return std::string();
}

} // namespace

CTestInstall::CTestInstall()
{
    std::error_code error;
    fs::create_directories(Game(), error);
    fs::create_directories(Host(), error);
    fs::create_directories(ProgramFiles(), error);
    fs::copy_file(ZM_LIBRARY_PATH, Library(), fs::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << "copying the library: " << error.message();
    // This goes to the running test's registry, not to the install, so with two installs in one
    // test the one constructed last decides the folder.
    SetMachineString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", ProgramFiles().c_str());
}

void CTestInstall::AddSampleData() const
{
    for (const char* archive : {"Molvix.dat", "Application.dat", "Channel.dat"}) {
        std::error_code error;
        const fs::path source = fs::path(ZM_SAMPLE_INSTALL) / "game" / archive;
        // An archive the sample lacks is passed over without a failure, whereas AddHttpModule
        // reports a missing module.
        if (!fs::exists(source))
            continue;
        fs::copy_file(source, Game(archive), fs::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << "copying " << archive << ": " << error.message();
    }
}

void CTestInstall::AddHttpModule() const
{
    const char* const module = "libZelmorantMolvixInternet.so";
    std::error_code error;
    fs::copy_file(fs::path(ZM_SAMPLE_INSTALL) / "game" / module, Game(module), fs::copy_options::overwrite_existing,
                  error);
    EXPECT_FALSE(error) << "copying " << module << ": " << error.message();
}

CProcessRun CTestInstall::RunProbe(const std::vector<std::string>& commands) const
{
    std::vector<std::string> argv = {ZM_PROBE_PATH, Library()};
    argv.insert(argv.end(), commands.begin(), commands.end());
    return Run(argv);
}

// argv must hold at least the program, because args[0] is what gets spawned.
CProcessRun CTestInstall::Run(const std::vector<std::string>& argv) const
{
    const std::string output = m_Root.File("stdout.txt");
    const std::string errors = m_Root.File("stderr.txt");
    const std::string debug = m_Root.File("debug.txt");
    std::error_code error;
    // The spawn truncates the other two files, but nothing here truncates this one, so text from
    // an earlier run could otherwise be reported again.
    fs::remove(debug, error);

    std::vector<std::string> environment;
    for (char** p = environ; *p; ++p) {
        // The name and its equals sign are 29 characters. An inherited entry is dropped so that
        // the child finds a single setting, the one added below.
        if (std::strncmp(*p, "ZELMORANTMOLVIX_DEBUG_OUTPUT=", 29) != 0)
            environment.emplace_back(*p);
    }
    environment.push_back("ZELMORANTMOLVIX_DEBUG_OUTPUT=" + debug);
    // The pointers refer into the strings of environment, so that vector must be complete first; a
    // later push_back could move the strings and leave them dangling.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Changes the folder of the child alone. File actions run in the order they were added, so the
    // output files are opened before it.
    posix_spawn_file_actions_addchdir_np(&actions, Host().c_str());
    pid_t pid = 0;
    // posix_spawn does not search the PATH, which is why TraceProbe looks up strace itself. It
    // returns an error number instead of setting errno.
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);

    CProcessRun run;
    int status = 0;
    // A failed spawn or wait leaves m_Status at -1. An exit gives its own code and a signal gives
    // 128 plus its number, so signal 11 reads as 139.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid)
        run.m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.m_Output = ZmReadFile(output);
    run.m_Errors = ZmReadFile(errors);
    run.m_DebugOutput = ZmReadFile(debug);
    return run;
}

void SetMachineDword(const char* key, const char* name, uint32_t value)
{
    EXPECT_TRUE(CRegistryStore::WriteDword(ERegistryHive::LocalMachine, key, name, value));
}

void SetUserDword(const char* key, const char* name, uint32_t value)
{
    EXPECT_TRUE(CRegistryStore::WriteDword(ERegistryHive::CurrentUser, key, name, value));
}

void SetMachineString(const char* key, const char* name, const char* value)
{
    EXPECT_TRUE(CRegistryStore::WriteString(ERegistryHive::LocalMachine, key, name, value));
}

std::string BoxText(const std::string& title, const std::string& text) { return "[" + title + "]\n" + text + "\n"; }

std::string UsageLine(const std::string& message) { return "Error In ZelmorantMolvix API Usage: " + message + "\n"; }


std::vector<std::string> TraceProbe(const CTestInstall& install, const std::vector<std::string>& commands,
                                    const std::string& log, const std::string& calls)
{
    const std::string strace = FindProgram("strace");
    if (strace.empty())
        return {};
    // -f follows threads and child processes, -qq silences strace's own notices, and -o keeps the
    // trace out of the captured standard error. strace opens log from the host folder while it is
    // read back from the test's, so log should be an absolute path.
    std::vector<std::string> argv = {strace, "-f", "-qq", "-o", log, "-e", "trace=" + calls};
    argv.push_back(ZM_PROBE_PATH);
    argv.push_back(install.Library());
    argv.insert(argv.end(), commands.begin(), commands.end());
    const CProcessRun run = install.Run(argv);
    std::vector<std::string> lines;
    // strace passes on the exit status of the program it traced, so a failing probe also yields an
    // empty list.
    if (run.m_Status != 0)
        return lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

std::vector<std::string> PressAt(int x, int y)
{
    const std::string point = std::to_string(ZM_POINT_LPARAM(x, y));
    // Each message is its number, wParam and lParam. The 1 says that the left button is down, as
    // Windows reports it with a press.
    return {"message", std::to_string(WM_MOUSEMOVE), "0", point, "message", std::to_string(WM_LBUTTONDOWN), "1", point};
}

std::vector<std::string> ReleaseAt(int x, int y)
{
    return {"message", std::to_string(WM_LBUTTONUP), "0", std::to_string(ZM_POINT_LPARAM(x, y))};
}
