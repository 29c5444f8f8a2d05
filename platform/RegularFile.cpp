/*
 * Opens files so that a FIFO or device cannot stall the caller, reads them whole under a size
 * limit and takes flocks on them. The path-based calls all end in OpenRegularFileAt, which checks
 * the type on the open descriptor, not on the name. NoteRegularFileOpen then reports the outcome
 * to the watcher. A descriptor that is returned belongs to the caller; ReadRegularFile closes its
 * own.
 */
#include "platform/RegularFile.h"

#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int OpenRegularFile(const char* path, int flags, uint32_t createMode, struct stat* status)
{
    struct stat own = {};
    struct stat& st = status ? *status : own;
    return NoteRegularFileOpen(path, OpenRegularFileAt(AT_FDCWD, path, flags, createMode, &st), st);
}

int NoteRegularFileOpen(const char* path, int fd, const struct stat& status)
{
    // Telling the watcher may change errno, and ReadRegularFile tells a missing file from a failed
    // one by it.
    const int error = errno;
    NoteFileOpened(path, fd >= 0 ? &status : nullptr);
    errno = error;
    return fd;
}

int OpenRegularFileAt(int folderFd, const char* path, int flags, uint32_t createMode, struct stat* status)
{
    const int fd = openat(folderFd, path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode_t(createMode));
    if (fd < 0)
        return -1;
    struct stat own = {};
    struct stat& st = status ? *status : own;
    // Reads and writes of a regular file may wait again once it is known to be one.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        // errno is set after the close, which could overwrite it.
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool ReadOpenFile(int fd, uint32_t maxBytes, std::string* contents)
{
    struct stat status = {};
    if (fstat(fd, &status) != 0 || status.st_size > off_t(maxBytes) || lseek(fd, 0, SEEK_SET) != 0)
        return false;
    // The size is only a hint: a file that grows while it is read is read to its end,
    // up to the limit.
    contents->resize(size_t(status.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == contents->size()) {
            if (got > maxBytes)
                return false;
            // The buffer stops at maxBytes + 1, the extra byte being what proves the file too
            // long. With a limit of 100 and a size hint of 10 it grows 11, 22, 44, 88, 101, and a
            // full 101 fails.
            contents->resize(got * 2 > size_t(maxBytes) + 1 ? size_t(maxBytes) + 1 : got * 2);
        }
        const ssize_t n = read(fd, contents->data() + got, contents->size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    contents->resize(got);
    return got <= maxBytes;
}

EFileRead ReadRegularFile(const char* path, uint32_t maxBytes, std::string* contents)
{
    const int fd = OpenRegularFile(path, O_RDONLY, 0);
    if (fd < 0)
        return errno == ENOENT ? EFileRead::Missing : EFileRead::Failed;
    const bool read = ReadOpenFile(fd, maxBytes, contents);
    close(fd);
    return read ? EFileRead::Read : EFileRead::Failed;
}

bool LockDescriptor(int fd, bool wait)
{
    int result;
    do {
        result = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}
