#pragma once

// What a change cut off (the link failed, the mouse switched its
// configuration slot, the program was closed) still owes the mouse, kept on
// disk beside the device's cache so that it is finished when the same mouse
// answers again, also after a restart.
//
// A note is per configuration slot: the bytes of the record the user's
// action set (`mask`), what the mouse held there before (`before`) and what
// the action wanted (`target`), and whether the battery option a settings
// clear switched off is still to be switched on again. Slot -1: the slot
// was not known when the note was made. `before` may not be known either:
// an action that went with nothing of the mouse read (an import that parks
// every button first) was made over a record that is not the mouse's.
//
// The file is named by the model; mice of one model share it, and each
// note names the mouse it was made on (`owner`: what the link tells apart,
// the receiver it is paired with or the path it is reached by). A note of
// no owner (an older file's) is any mouse's of the model.

#include "platform/hidusb/records.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace cutnote {

struct Note
{
    int slot = -1;
    QByteArray owner; // the mouse it was made on; empty: any mouse of the model
    QByteArray mask;  // one byte per record byte: 1 where the action sets it
    FlashDataMap before{};
    FlashDataMap target{};
    bool batteryOwed = false;
    // The mouse's settings are to be cleared, in every slot, before anything
    // the notes of its mouse set goes.
    bool clearOwed = false;
    // `before` is not what the mouse held: whatever it holds where the note
    // sets is what the action found there.
    bool beforeUnknown = false;
    // Kept in memory only, never in the file: the note was made in this run
    // (one read from the file is an earlier run's, perhaps of another slot),
    // and, while its slot is not known, the stretch of unknown slot it was
    // made in (see Notebook; 0: none).
    bool madeNow = false;
    quint64 unplaced = 0;

    // A note of no slot that owes only the battery option of `owner`.
    static Note batteryOwedOnly(const QByteArray &owner);

    bool empty() const;
    // Whether the note owes a record byte at `offset`.
    bool sets(int offset) const;
};

// The file that holds the notes of the device with cache name `cacheName`.
QString notePath(const QString &cacheName);

// The notes kept for the device; empty when there are none or the file is
// damaged, not a regular file or larger than any note (a damaged note is
// dropped: the pages then show what the mouse holds).
QList<Note> load(const QString &cacheName);

// Replaces the notes, atomically; no notes removes the file. The file is
// whole once this returns (a crash or a close of the program keeps it) but
// reaches the disk only with atomicfile::syncToDisk(notePath()).
bool save(const QString &cacheName, const QList<Note> &notes);
// As save(), to the note file at `path` (notePath()): for a thread that may
// not look up the user's folders itself.
bool saveFile(const QString &path, const QList<Note> &notes);

// Removes the notes of every device (tests).
void removeAllForTests();

} // namespace cutnote
