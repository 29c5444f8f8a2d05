/*
 * The open descriptor stands for the lock: a failed lock closes it, so IsHeld needs only m_Fd.
 */
#include "platform/LockFile.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

CLockFile::CLockFile(const char* path)
{
    m_Fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0600);
    if (m_Fd >= 0 && !LockDescriptor(m_Fd, true)) {
        close(m_Fd);
        m_Fd = -1;
    }
}

CLockFile::~CLockFile()
{
    if (m_Fd >= 0)
        close(m_Fd);
}
