#include "platform/GuardedFolders.h"

#include "platform/GuardedWalk.h"
#include "platform/MessageBox.h"
#include "runtime/strings/GrowArray.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace {

// A process guards a few folders; a test program may name many over its life.
constexpr uint32_t kMaxGuardedFolders = 32;
constexpr uint32_t kMaxReportedPaths = 64;

struct CGuardState
{
    std::mutex m_Mutex;
    CGrowArray<CStr> m_Folders;
    CGrowArray<CStr> m_ReportedPaths;
};

// Never destroyed: files are still written by other static objects at exit.
CGuardState& State()
{
    static CGuardState* state = new CGuardState;
    return *state;
}

// The path from "/", with empty components, '.' and '..' folded away.
CStr AbsoluteLexicalPath(const CStr& path)
{
    CStr whole;
    if (path.GetByteAt(0) != '/') {
        char* current = getcwd(nullptr, 0);
        if (!current)
            return CStr();
        whole = current;
        std::free(current);
        whole += '/';
    }
    whole += path;
    CStr out;
    for (const char* p = whole.GetText(); *p;) {
        while (*p == '/')
            ++p;
        const char* start = p;
        while (*p && *p != '/')
            ++p;
        const unsigned length = unsigned(p - start);
        if (length == 0 || (length == 1 && start[0] == '.'))
            continue;
        if (length == 2 && start[0] == '.' && start[1] == '.') {
            const int last = out.FindChar('/', out.GetLength() > 0 ? out.GetLength() - 1 : 0, false);
            out = out.Mid(0, last > 0 ? unsigned(last) : 0);
            continue;
        }
        out += '/';
        out.Append(start, length);
    }
    return out.IsEmpty() ? CStr("/") : out;
}

// The length of the guarded folder that holds the absolute path (the path itself
// included), 0 for none.
unsigned GuardedPrefixOf(const CStr& path)
{
    CGuardState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    for (const CStr& folder : state.m_Folders) {
        const unsigned length = folder.GetLength();
        if (path.GetLength() >= length && path.CompareNoCase(folder, length) == 0 &&
            (path.GetByteAt(length) == '/' || path.GetByteAt(length) == 0))
            return length;
    }
    return 0;
}

// Adds the text to the list unless it holds it; the oldest goes when the list is full.
// False when it was there.
bool AddNew(CGrowArray<CStr>& list, const CStr& text, uint32_t limit, bool ignoringCase)
{
    for (const CStr& known : list)
        if ((ignoringCase ? known.CompareNoCase(text) : known.Compare(text)) == 0)
            return false;
    if (list.GetCount() >= limit)
        list.RemoveAt(0);
    list.Add(text);
    return true;
}

// One line for the path the first time it stops a write.
void ReportGuardedPath(const CStr& path, const char* what)
{
    {
        CGuardState& state = State();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        if (!AddNew(state.m_ReportedPaths, path, kMaxReportedPaths, false))
            return;
    }
    CStr line;
    line.Format("ZelmorantMolvix: %s %s\n", path.GetText(), what);
    PlatformDebugOutput(line.GetText());
}

} // namespace

void PlatformGuardFolder(const char* folder)
{
    const CStr path = AbsoluteLexicalPath(CStr(folder ? folder : ""));
    if (path.IsEmpty() || path.Compare("/") == 0)
        return;
    CGuardState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    AddNew(state.m_Folders, path, kMaxGuardedFolders, true);
}

void PlatformForgetGuardedFolders()
{
    CGuardState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.m_Folders.FreeStorage();
    state.m_ReportedPaths.FreeStorage();
}

void ReportGuardedLink(const CStr& link)
{
    ReportGuardedPath(link, "is a symbolic link in a shared or staging folder; nothing is written through it.");
}

void ReportGuardedNotAFile(const CStr& path)
{
    ReportGuardedPath(path, "in a shared or staging folder is not a regular file; nothing takes its place.");
}

EGuardedWalk CGuardedParent::Open(const CStr& path)
{
    Close();
    if (path.IsEmpty())
        return EGuardedWalk::Unguarded;
    const CStr absolute = AbsoluteLexicalPath(path);
    const unsigned guarded = absolute.IsEmpty() ? 0 : GuardedPrefixOf(absolute);
    if (guarded == 0)
        return EGuardedWalk::Unguarded;
    // The folders above the guarded one are the machine's own; its name and everything
    // below it are looked at one by one.
    const int above = absolute.FindChar('/', guarded - 1, false);
    const int last = absolute.FindChar('/', absolute.GetLength() - 1, false);
    const CStr folder = last > 0 ? absolute.Mid(0, unsigned(last)) : CStr("/");
    EGuardedStop stop;
    size_t stopLength;
    const int fd = OpenFolderWithoutLinks(folder.GetText(), above > 0 ? size_t(above) : 0, &stop, &stopLength);
    if (fd < 0) {
        const int error = errno;
        if (stop == EGuardedStop::Link)
            ReportGuardedLink(folder.Mid(0, unsigned(stopLength)));
        else if (stop == EGuardedStop::NotAFolder)
            ReportGuardedPath(folder.Mid(0, unsigned(stopLength)),
                              "in a shared or staging folder is not a folder; nothing is written below it.");
        errno = error;
        return EGuardedWalk::Refused;
    }
    m_Fd = fd;
    m_Name = absolute.Mid(unsigned(last) + 1);
    m_Path = absolute;
    return EGuardedWalk::Opened;
}

void CGuardedParent::Close()
{
    if (m_Fd >= 0)
        close(m_Fd);
    m_Fd = -1;
    m_Name.Empty();
    m_Path.Empty();
}

bool CGuardedParent::IsLinkInPlace() const
{
    if (m_Fd < 0 || !IsLinkInFolder(m_Fd, m_Name.GetText()))
        return false;
    ReportGuardedLink(m_Path);
    return true;
}
