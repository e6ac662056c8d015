#pragma once

// A guard for a test that hands a FIFO to code that must never wait on it.
// Should the code block in an open for reading (which waits for a writer),
// the guard opens the write end once its patience has run out: the code is
// let go and the guard remembers that it had to, so the test fails instead
// of hanging.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

class FifoWatchdog
{
public:
    explicit FifoWatchdog(const QString &fifo, std::chrono::milliseconds patience = std::chrono::seconds(5))
        : m_path(QFile::encodeName(fifo))
    {
        m_thread = std::thread([this, patience] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_cv.wait_for(lock, patience, [this] { return m_stopped; }))
                return;
            // Keeps letting readers go until the test is done: a blocked
            // open sees a writer, then the end of the data.
            while (!m_stopped) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_fired = true;
                    ::close(fd);
                }
                m_cv.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stopped; });
            }
        });
    }
    ~FifoWatchdog() { stop(); }
    FifoWatchdog(const FifoWatchdog &) = delete;
    FifoWatchdog &operator=(const FifoWatchdog &) = delete;

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // A reader had to be let go.
    bool fired() const { return m_fired; }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stopped = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};
