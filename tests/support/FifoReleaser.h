#pragma once

// Keeps a test from hanging on a FIFO: when the work it guards has not finished after
// a grace period, the FIFO's writing end is opened and closed again and again (each
// opening lets a reader blocked in its open go on) until the work is done. Released
// tells whether a reader had been waiting.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CFifoReleaser
{
public:
    CFifoReleaser(std::string fifo, std::chrono::milliseconds grace) : m_Fifo(std::move(fifo))
    {
        m_Thread = std::thread([this, grace] {
            std::unique_lock<std::mutex> lock(m_Mutex);
            if (m_Done.wait_for(lock, grace, [this] { return m_Finished; }))
                return;
            while (!m_Finished) {
                const int fd = open(m_Fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_Released = true;
                    close(fd);
                }
                m_Done.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_Finished; });
            }
        });
    }
    ~CFifoReleaser() { Finish(); }
    CFifoReleaser(const CFifoReleaser&) = delete;
    CFifoReleaser& operator=(const CFifoReleaser&) = delete;

    // The guarded work is done; true when it had to be released.
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Finished = true;
        }
        m_Done.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Released;
    }

private:
    std::string m_Fifo;
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Finished = false;
    std::atomic<bool> m_Released{false};
    std::thread m_Thread;
};
