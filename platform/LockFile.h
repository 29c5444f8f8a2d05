#pragma once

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
