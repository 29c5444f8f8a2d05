#include "platform/MemoryProbe.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Raw system calls: the library wrappers may be intercepted by tools that would
// inspect the address themselves.
long RawWrite(int fd, const void* data, unsigned long size) { return syscall(SYS_write, fd, data, size); }
long RawRead(int fd, void* data, unsigned long size) { return syscall(SYS_read, fd, data, size); }

// The pipe every probe of the process goes through (making one for each probe cost
// more than the probe), empty between probes. A forked child makes its own, so that no
// two processes share its bytes; it is closed when the library is unloaded.
class CProbePipe
{
public:
    ~CProbePipe() { Close(); }

    // False when no pipe can be made.
    bool Open()
    {
        const pid_t self = getpid();
        if (m_Owner == self)
            return true;
        Close();
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        m_Read = ends[0];
        m_Write = ends[1];
        m_Owner = self;
        return true;
    }
    int GetRead() const { return m_Read; }
    int GetWrite() const { return m_Write; }

private:
    void Close()
    {
        if (m_Read >= 0)
            close(m_Read);
        if (m_Write >= 0)
            close(m_Write);
        m_Read = m_Write = -1;
        m_Owner = 0;
    }

    int m_Read = -1;
    int m_Write = -1;
    pid_t m_Owner = 0;
};

} // namespace

bool PlatformIsByteReadWritable(const void* address)
{
    if (!address)
        return false;
    static CProbePipe s_Pipe;
    if (!s_Pipe.Open())
        return false;
    // The kernel reads the byte into the pipe (fails when it is unreadable), then
    // writes the same byte back (fails when it is not writable).
    if (RawWrite(s_Pipe.GetWrite(), address, 1) != 1)
        return false;
    if (RawRead(s_Pipe.GetRead(), const_cast<void*>(address), 1) == 1)
        return true;
    // The byte that could not be written back leaves the pipe all the same.
    unsigned char spare = 0;
    RawRead(s_Pipe.GetRead(), &spare, 1);
    return false;
}
