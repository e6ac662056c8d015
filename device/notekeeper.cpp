#include "device/notekeeper.h"

#include "platform/atomicfile.h"

#include <QMetaObject>

#include <algorithm>
#include <set>
#include <utility>

namespace {

std::mutex hookMutex;
std::function<void()> writeHook;

} // namespace

NoteKeeper::NoteKeeper(QObject *context, std::function<void()> inFile)
    : m_context(context), m_inFileCallback(std::move(inFile))
{
    m_thread = std::thread([this] { loop(); });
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
        // gets the last word, once.
        m_pending[cutnote::notePath(cacheName)] = {kept, number};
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
    return m_pending.empty() && !m_busy;
}

void NoteKeeper::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_pending.empty() && !m_busy; });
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

void NoteKeeper::loop()
{
    // Saves go to their files ahead of the disk syncs of earlier ones: a
    // step waits for the first only, never behind a sync.
    std::set<QString> unsynced;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [&] { return m_quit || !m_pending.empty() || !unsynced.empty(); });
        if (!m_pending.empty()) {
            std::map<QString, std::pair<QList<cutnote::Note>, quint64>> batch;
            batch.swap(m_pending);
            m_busy = true;
            lock.unlock();
            quint64 last = 0;
            for (const auto &entry : batch) {
                std::function<void()> hook;
                {
                    std::lock_guard<std::mutex> hookLock(hookMutex);
                    hook = writeHook;
                }
                if (hook)
                    hook();
                if (!cutnote::saveFile(entry.first, entry.second.first))
                    qWarning("The change cut off could not be noted on disk; it is kept until the program ends.");
                unsynced.insert(entry.first);
                last = std::max(last, entry.second.second);
            }
            lock.lock();
            m_inFile = std::max(m_inFile, last);
            lock.unlock();
            QMetaObject::invokeMethod(m_context, m_inFileCallback, Qt::QueuedConnection);
            lock.lock();
            continue;
        }
        if (!unsynced.empty()) {
            const QString name = *unsynced.begin();
            unsynced.erase(unsynced.begin());
            lock.unlock();
            atomicfile::syncToDisk(name);
            lock.lock();
            if (unsynced.empty() && m_pending.empty()) {
                m_busy = false;
                m_cv.notify_all();
            }
            continue;
        }
        if (m_quit)
            return; // everything written and synced
    }
}
