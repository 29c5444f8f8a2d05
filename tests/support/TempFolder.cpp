/*
 * Gives a test process a private folder tree and hands out names inside it. ZmMakeTestRoot has to
 * run first: it stores the root's path in one process-wide object, and the later paths are built
 * from that string. A shared counter keeps those paths apart, and the root object's destructor
 * deletes the tree at a normal exit. Folder and environment objects undo their own changes
 * earlier, when they leave scope.
 */
#include "tests/support/TempFolder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct CTestRoot
{
    std::string m_Path;
    ~CTestRoot()
    {
        if (!m_Path.empty()) {
            std::error_code ignored;
            fs::remove_all(m_Path, ignored);
        }
    }
};

// The static is built at the first call and destroyed when the process exits normally; an abort
// skips that and leaves the tree on disk.
CTestRoot& Root()
{
    static CTestRoot root;
    return root;
}

std::atomic<unsigned> g_NextPath{0};

std::string MakeUniqueFolder(const fs::path& parent, const std::string& stem)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = parent / (stem + "-" + std::to_string(random() % 1000000000u));
        std::error_code error;
        // An existing folder makes this return false without an error, so true means this call
        // made the folder and no other process shares it. After 100 failures the result is empty.
        if (fs::create_directory(candidate, error))
            return candidate.string();
    }
    return {};
}

} // namespace

void ZmMakeTestRoot()
{
    if (!Root().m_Path.empty())
        return;
    std::error_code error;
    // Reads TMPDIR, so it has to come before the setenv below that points TMPDIR into the root.
    fs::path base = fs::temp_directory_path(error);
    if (error)
        base = "/tmp";
    Root().m_Path = MakeUniqueFolder(base, "zm-tests");
    if (Root().m_Path.empty()) {
        std::fprintf(stderr, "cannot make a temporary test root in %s\n", base.c_str());
        std::exit(1);
    }
    const std::string home = Root().m_Path + "/home";
    const std::string tmp = Root().m_Path + "/tmp";
    fs::create_directory(home, error);
    fs::create_directory(tmp, error);
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}

const std::string& ZmTestRoot() { return Root().m_Path; }

std::string ZmNewTestPath(const char* stem)
{
    return ZmTestRoot() + "/" + stem + "-" + std::to_string(g_NextPath.fetch_add(1));
}

CTestTempFolder::CTestTempFolder()
{
    m_Path = ZmNewTestPath("folder");
    std::error_code error;
    fs::create_directories(m_Path, error);
}

CTestTempFolder::~CTestTempFolder()
{
    std::error_code walking, ignored;
    // Folders made read-only by a test must not keep their contents alive.
    for (auto it = fs::recursive_directory_iterator(m_Path, walking);
         !walking && it != fs::recursive_directory_iterator(); it.increment(walking)) {
        // Permissions follow links, so a link is skipped to keep its target unchanged. A folder
        // gets its rights back before the increment tries to enter it.
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_Path, ignored);
}

std::string CTestTempFolder::WriteFile(const std::string& name, const std::string& contents) const
{
    const std::string path = File(name);
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return path;
}

std::string ZmReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CTestEnvironmentVariable::CTestEnvironmentVariable(const char* name, const char* value) : m_Name(name)
{
    // The old value is copied before setenv, which may invalidate the pointer from getenv. The
    // flag tells an unset variable from one set to an empty string.
    const char* previous = std::getenv(name);
    m_HadValue = previous != nullptr;
    if (previous)
        m_Previous = previous;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

CTestEnvironmentVariable::~CTestEnvironmentVariable()
{
    if (m_HadValue)
        setenv(m_Name.c_str(), m_Previous.c_str(), 1);
    else
        unsetenv(m_Name.c_str());
}
