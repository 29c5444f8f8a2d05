#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

// Small text files that the platform layer keeps for itself (the registry hives, the
// settings files): read whole, never blocking on something that is not a regular
// file, and rewritten crash-safely. A rewrite writes a temporary beside the target
// ("<name>.XXXXXX.tmp"), holds an exclusive lock on it while it writes and syncs it,
// renames it over the target and syncs the folder, so readers see the old file or
// the new one and a crash leaves the old one. Temporaries that a killed writer left
// are removed by the next writer of the same file: a temporary whose lock can be
// taken has no live writer.

enum class EFileRead : uint8_t
{
    Read,
    Missing,
    Failed,
};

// Opens a regular file (following symbolic links) without ever blocking: a FIFO, a
// device or a folder in its place fails at once, and so does any other failure.
// flags are the open flags besides O_NONBLOCK and O_CLOEXEC, createMode the permission
// bits of a file that O_CREAT makes; missing (optional) tells whether nothing was
// there. -1 when it does not open.
int OpenRegularFile(const char* path, int flags, uint32_t createMode = 0600, bool* missing = nullptr);

// The whole file open on the descriptor, from its start; Failed when it holds more
// than maxBytes or a read fails.
bool ReadOpenFile(int fd, uint32_t maxBytes, std::string* contents);

// The whole regular file at the path.
EFileRead ReadRegularFile(const char* path, uint32_t maxBytes, std::string* contents);

// Replaces the file at the path with the bytes, giving it the permission bits of
// mode. False, with the target as it was, when any step fails.
bool ReplaceFileContents(const char* path, const char* data, size_t size, uint32_t mode);

// Removes the temporaries of the file at the path that no writer holds.
void RemoveStaleTemporaries(const char* path);

// An exclusive lock on a lock file, made when missing, held while the object lives. A
// lock file that is not a regular file is refused at once.
class CLockFile
{
public:
    explicit CLockFile(const char* path);
    ~CLockFile();
    CLockFile(const CLockFile&) = delete;
    CLockFile& operator=(const CLockFile&) = delete;

    bool IsHeld() const { return m_Fd >= 0; }

private:
    int m_Fd = -1;
};

// Helpers of the stores' text.
constexpr bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Calls visit with each line of the text, without its LF (a CR before the LF stays),
// while it answers true.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit)
{
    for (size_t p = 0; p < text.size();) {
        size_t end = text.find('\n', p);
        if (end == std::string_view::npos)
            end = text.size();
        if (!visit(text.substr(p, end - p)))
            return;
        p = end + 1;
    }
}

// The line without the CR at its end, which is no part of what it says.
inline std::string_view WithoutCr(std::string_view line)
{
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// Equal ignoring case ('A'-'Z' folded), any byte included.
bool SameNoCase(std::string_view a, std::string_view b);

// The standard containers report a failed allocation by throwing; the stores report
// it as a failed call.
template <typename Call>
bool WithoutThrowing(Call call)
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return false;
    }
}
