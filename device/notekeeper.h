#pragma once

// The notes of cut changes (device/cutnote.h) as the writer keeps them: in
// memory, and in their files through a thread of its own, so that a disk
// busy with something else never holds the window.
//
// Every save gets a number. A save is first put in its file whole (renamed
// over the old one: a crash or a close of the program keeps it), then
// synced to the disk by a second thread, so that a save never waits for the
// sync of an earlier one. A step that a note guards waits for the first
// only; inFile() tells when it is there (or could not be: see
// takeUnwritten()), and the callback given at construction runs in
// `context`'s thread (the GUI thread) after each batch of saves reached
// their files.
// GUI thread, but for the worker's own.

#include "device/cutnote.h"

#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

class NoteKeeper
{
public:
    NoteKeeper(QObject *context, std::function<void()> inFile);
    ~NoteKeeper();
    NoteKeeper(const NoteKeeper &) = delete;
    NoteKeeper &operator=(const NoteKeeper &) = delete;

    // The device's notes as last saved; read from the file the first time
    // the device is asked for.
    QList<cutnote::Note> notes(const QString &cacheName);
    // Keeps `notes` as the device's and puts them in the file behind; the
    // save's number. 0 when there is no device to keep them for.
    quint64 save(const QString &cacheName, const QList<cutnote::Note> &notes);
    // Whether save `number` (0: none) and all before it are in their files.
    bool inFile(quint64 number) const;
    // Every save made is in its file and on the disk.
    bool settled() const;
    // Waits until settled() (the program closing, tests).
    void flush();
    // Tests: waits for the saves, then forgets what is kept in memory.
    void forgetForTests();
    // The owners (see Owner) of the saves that could not be put in their
    // files (a full disk, a read-only folder, something else in the file's
    // place) since this was last asked; empty when every save went in. A
    // save made outside an Owner scope counts as owner 0. The notes stay in
    // memory.
    std::set<quint64> takeUnwritten();

    // Names, for as long as it lives, the owner of every save made meanwhile
    // (the writer's key of the action they are for), so that a save that
    // could not be put in its file is told by the action it was for, once,
    // however many of its saves failed or were put together in one write.
    class Owner
    {
    public:
        Owner(NoteKeeper &keeper, quint64 owner) : m_keeper(keeper), m_previous(keeper.m_owner)
        {
            keeper.m_owner = owner;
        }
        ~Owner() { m_keeper.m_owner = m_previous; }
        Owner(const Owner &) = delete;
        Owner &operator=(const Owner &) = delete;

    private:
        NoteKeeper &m_keeper;
        quint64 m_previous;
    };
    // Tests: runs on the worker before each file is written (a slow disk).
    static void setWriteHookForTests(std::function<void()> hook);
    // Tests: runs on the syncing thread before each sync (a slow disk).
    static void setSyncHookForTests(std::function<void()> hook);

private:
    void loop();
    void syncLoop();

    std::map<QString, QList<cutnote::Note>> m_kept; // GUI thread
    quint64 m_saves = 0;                            // GUI thread
    quint64 m_owner = 0;                            // GUI thread
    QObject *m_context;
    std::function<void()> m_inFileCallback;

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    struct Pending
    {
        QList<cutnote::Note> notes;
        quint64 number = 0;
        std::set<quint64> owners; // of every save it stands for
    };
    // By note file: the last notes saved to it, and the save's number.
    std::map<QString, Pending> m_pending;
    quint64 m_inFile = 0;          // the saves up to this one are in their files
    bool m_busy = false;           // the worker holds saves taken from m_pending (until in their files)
    std::set<QString> m_unsynced;  // files written, not yet synced
    bool m_syncing = false;        // the syncing thread holds one of them
    std::set<quint64> m_unwritten; // owners of the saves not put in their files
    bool m_quit = false;
    std::thread m_thread;
    std::thread m_syncThread;
};
