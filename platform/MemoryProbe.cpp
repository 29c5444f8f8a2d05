#include "platform/MemoryProbe.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Raw system calls: the library wrappers may be intercepted by tools that would
// inspect the address themselves.
long RawWrite(int fd, const void* data, unsigned long size) { return syscall(SYS_write, fd, data, size); }
long RawRead(int fd, void* data, unsigned long size) { return syscall(SYS_read, fd, data, size); }

} // namespace

bool PlatformIsByteReadWritable(const void* address)
{
    if (!address)
        return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // The kernel reads the byte into the pipe (fails when it is unreadable), then
    // writes the same byte back (fails when it is not writable).
    bool ok = RawWrite(ends[1], address, 1) == 1;
    if (ok)
        ok = RawRead(ends[0], const_cast<void*>(address), 1) == 1;
    close(ends[0]);
    close(ends[1]);
    return ok;
}
