/*
 * Opens a folder by walking its path one component at a time, each opened relative to the
 * descriptor of the one before, so a component swapped for a link during the walk is refused, not
 * followed.
 */
#include "platform/GuardedWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

int OpenFolderWithoutLinks(const char* path, size_t aboveLength, EGuardedStop* stop, size_t* stopLength)
{
    *stop = EGuardedStop::None;
    *stopLength = 0;
    const std::string above = aboveLength > 0 ? std::string(path, aboveLength) : path[0] == '/' ? "/" : ".";
    int fd = open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *stop = EGuardedStop::Failed;
        return -1;
    }
    const size_t length = std::strlen(path);
    for (size_t start = aboveLength; start < length;) {
        if (path[start] == '/') {
            ++start;
            continue;
        }
        const char* slash = static_cast<const char*>(std::memchr(path + start, '/', length - start));
        // For "/a/b/c" with aboveLength 2, "/a" opens first, then b with end 4 and c with end 6; a
        // link at b gives stopLength 4.
        const size_t end = slash ? size_t(slash - path) : length;
        const std::string name(path + start, end - start);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // A link and a plain file can fail the open alike, so the entry itself is looked at;
            // errno is kept because fstatat and close may change it.
            const int error = errno;
            struct stat st;
            const bool there = fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            *stop = !there || S_ISDIR(st.st_mode) ? EGuardedStop::Failed
                    : S_ISLNK(st.st_mode)         ? EGuardedStop::Link
                                                  : EGuardedStop::NotAFolder;
            *stopLength = end;
            close(fd);
            errno = error;
            return -1;
        }
        close(fd);
        fd = next;
        start = end;
    }
    return fd;
}

bool IsLinkInFolder(int folderFd, const char* name)
{
    struct stat st;
    return fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}
