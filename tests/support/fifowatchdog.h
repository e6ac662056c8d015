#pragma once

// A guard for a test that hands a FIFO to code that must never wait on it.
// Should the code block in an open for reading (which waits for a writer)
// or for writing (which waits for a reader), the guard opens the other end
// once its patience has run out: the code is let go and the guard remembers
// that it had to, so the test fails instead of hanging.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>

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
            // open sees a writer, then the end of the data. A writer that
            // waits is counted as one before its open returns, so the read
            // end finds it there: held open and drained from then on, so
            // the writer's bytes go somewhere.
            int readEnd = -1;
            while (!m_stopped) {
                if (readEnd < 0) {
                    const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        m_fired = true;
                        ::close(fd);
                    }
                    readEnd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
                }
                if (readEnd >= 0) {
                    char buffer[4096];
                    const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
                    if (got > 0 || (got < 0 && errno == EAGAIN)) {
                        m_fired = true;
                    } else {
                        ::close(readEnd);
                        readEnd = -1;
                    }
                }
                m_cv.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stopped; });
            }
            if (readEnd >= 0)
                ::close(readEnd);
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
