/*
 * Reads a regular file whole or in part, and replaces a file by way of a temporary one. Both
 * readers open through OpenToRead, which refuses other kinds of file and words the reason; they
 * own the descriptor it returns and close it. Replacing writes and closes the temporary before
 * renaming it over the target.
 */
#include "host/WholeFile.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The tools' files are signed and archived with 32-bit sizes.
constexpr uint32_t kMaxWholeFileBytes = uint32_t(INT32_MAX);

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// The file opened for reading, or -1 with `problem` said. What the path names is
// looked at first, so that nothing but a regular file is ever opened; the open itself
// never blocks and checks the opened file again, in case the path changed meanwhile.
int OpenToRead(const std::string& path, ELinks links, struct stat* status, std::string* problem)
{
    std::string own;
    // The messages go to a local string when the caller passed no problem, so the branches below
    // need no null test.
    std::string& said = problem ? *problem : own;
    struct stat entry = {};
    if (lstat(path.c_str(), &entry) != 0) {
        said = errno == ENOENT ? path + " does not exist" : "cannot read " + path + ": " + std::strerror(errno);
        return -1;
    }
    // Kept now because the stat below overwrites entry with what the link points at, while the
    // later message still has to mention the link.
    const bool link = S_ISLNK(entry.st_mode);
    if (link && links == ELinks::Refuse) {
        said = path + " is a symbolic link, not a regular file";
        return -1;
    }
    if (link && stat(path.c_str(), &entry) != 0) {
        said = path + " is a symbolic link to nothing that exists";
        return -1;
    }
    if (!S_ISREG(entry.st_mode)) {
        said = path + (link ? " is a symbolic link to " : " is ") + KindOf(entry.st_mode) + ", not a regular file";
        return -1;
    }
    // With links refused, O_NOFOLLOW repeats the refusal at the open itself: a link put there
    // after the lstat fails with ELOOP.
    const int fd = OpenRegularFile(path.c_str(), O_RDONLY | (links == ELinks::Refuse ? O_NOFOLLOW : 0), 0, status);
    if (fd < 0)
        said = errno == EINVAL || errno == ELOOP ? path + " is not a regular file"
                                                 : "cannot read " + path + ": " + std::strerror(errno);
    return fd;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& contents, std::string* problem, ELinks links,
                   int64_t* modified)
{
    struct stat status = {};
    const int fd = OpenToRead(path, links, &status, problem);
    if (fd < 0)
        return false;
    const bool read = ReadOpenFile(fd, kMaxWholeFileBytes, &contents);
    close(fd);
    // An oversized file and a failed read both end in false; the size tells which message fits.
    if (!read && problem)
        *problem = status.st_size > off_t(kMaxWholeFileBytes) ? path + " is larger than 2 GiB"
                                                               : "cannot read " + path;
    if (read && modified)
        *modified = int64_t(status.st_mtime);
    return read;
}

bool ReadFileStart(const std::string& path, size_t count, std::string& contents, std::string* problem)
{
    struct stat status = {};
    const int fd = OpenToRead(path, ELinks::Follow, &status, problem);
    if (fd < 0)
        return false;
    // Room for count bytes is made first and cut to what arrived: asking for 64 bytes of a 10-byte
    // file gives 10 bytes and true.
    contents.assign(count, '\0');
    size_t got = 0;
    bool failed = false;
    while (got < count) {
        const ssize_t n = read(fd, contents.data() + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and no failure; only a negative result is. Bytes read before
        // a failure stay in contents.
        failed = n < 0;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fd);
    contents.resize(got);
    if (failed && problem)
        *problem = "cannot read " + path;
    return !failed;
}

bool ReplaceWholeFile(const std::string& path, const std::string& contents, mode_t mode)
{
    // The temporary lies in the target's folder, so the rename stays within one file system. A
    // leftover from an earlier run has to go first, since O_EXCL refuses an existing name.
    const std::string temporary = path + ".new";
    // Made with its mode: a secret key is never readable by others, not even briefly.
    std::remove(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // The umask can take bits away from the mode given to open: 0644 under umask 077 would come
    // out as 0600.
    bool written = fchmod(fd, mode) == 0;
    for (size_t done = 0; written && done < contents.size();) {
        const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write may take only part of the bytes, so done moves on by what was taken; zero or an
        // error ends the loop.
        written = n > 0;
        done += written ? size_t(n) : 0;
    }
    // close stands first so that it runs even after a failed write; its own failure counts as
    // well.
    written = close(fd) == 0 && written;
    // Until the rename the old file stays whole under its name, and any failure leaves it there
    // and removes the temporary.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
