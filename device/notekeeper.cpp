#include "device/notekeeper.h"

#include "platform/atomicfile.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

std::mutex hookMutex;
std::function<void()> writeHook;
std::function<void()> syncHook;

void runHook(const std::function<void()> &which)
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = which;
    }
    if (hook)
        hook();
}

} // namespace

NoteKeeper::NoteKeeper(QObject *context, std::function<void()> inFile)
    : m_context(context), m_inFileCallback(std::move(inFile))
{
    m_thread = std::thread([this] { loop(); });
    m_syncThread = std::thread([this] { syncLoop(); });
}

NoteKeeper::~NoteKeeper()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true; // what is pending is still written first
    }
    m_cv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_syncThread.joinable())
        m_syncThread.join();
}

QList<cutnote::Note> NoteKeeper::notes(const QString &cacheName)
{
    if (cacheName.isEmpty())
        return {};
    auto it = m_kept.find(cacheName);
    if (it == m_kept.end())
        it = m_kept.emplace(cacheName, cutnote::load(cacheName)).first;
    return it->second;
}

quint64 NoteKeeper::save(const QString &cacheName, const QList<cutnote::Note> &notes)
{
    if (cacheName.isEmpty())
        return 0;
    QList<cutnote::Note> kept;
    for (const cutnote::Note &note : notes)
        if (!note.empty())
            kept.append(note);
    m_kept[cacheName] = kept;
    const quint64 number = ++m_saves;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A save still waiting for the worker is only replaced: the file
        // gets the last word, once, for the owners of both.
        Pending &pending = m_pending[cutnote::notePath(cacheName)];
        pending.notes = kept;
        pending.number = number;
        pending.owners.insert(m_owner);
    }
    m_cv.notify_all();
    return number;
}

bool NoteKeeper::inFile(quint64 number) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return number <= m_inFile;
}

bool NoteKeeper::settled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.empty() && !m_busy && m_unsynced.empty() && !m_syncing;
}

void NoteKeeper::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_pending.empty() && !m_busy && m_unsynced.empty() && !m_syncing; });
}

std::set<quint64> NoteKeeper::takeUnwritten()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::set<quint64> unwritten;
    unwritten.swap(m_unwritten);
    return unwritten;
}

void NoteKeeper::forgetForTests()
{
    flush();
    m_kept.clear();
}

void NoteKeeper::setWriteHookForTests(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    writeHook = std::move(hook);
}

void NoteKeeper::setSyncHookForTests(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    syncHook = std::move(hook);
}

void NoteKeeper::loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [&] { return m_quit || !m_pending.empty(); });
        if (m_pending.empty())
            return; // quitting, everything written; the syncs follow
        std::map<QString, Pending> batch;
        batch.swap(m_pending);
        m_busy = true;
        lock.unlock();
        quint64 last = 0;
        std::set<quint64> unwritten;
        for (const auto &entry : batch) {
            runHook(writeHook);
            if (!cutnote::saveFile(entry.first, entry.second.notes)) {
                // Kept in memory: the change goes all the same (holding it
                // until the disk takes its note could hold it for good),
                // and the user is told that a cut would not outlive the
                // program.
                qWarning("The change cut off could not be noted on disk; it is kept until the program ends.");
                unwritten.insert(entry.second.owners.begin(), entry.second.owners.end());
            }
            last = std::max(last, entry.second.number);
        }
        lock.lock();
        for (const auto &entry : batch)
            m_unsynced.insert(entry.first);
        m_unwritten.insert(unwritten.begin(), unwritten.end());
        m_inFile = std::max(m_inFile, last);
        // Told before the batch counts as settled: whoever waits in flush()
        // finds the context's turn already posted, not on its way. (Posting
        // only queues it; nothing runs under the lock.)
        QMetaObject::invokeMethod(m_context, m_inFileCallback, Qt::QueuedConnection);
        m_busy = false;
        lock.unlock();
        m_cv.notify_all();
        lock.lock();
    }
}

void NoteKeeper::syncLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [&] { return !m_unsynced.empty() || (m_quit && m_pending.empty() && !m_busy); });
        if (m_unsynced.empty())
            return; // everything written and synced
        const QString name = *m_unsynced.begin();
        m_unsynced.erase(m_unsynced.begin());
        m_syncing = true;
        lock.unlock();
        runHook(syncHook);
        atomicfile::syncToDisk(name);
        lock.lock();
        m_syncing = false;
        m_cv.notify_all();
    }
}
