#pragma once

// The rules of the notes of cut changes (device/cutnote.h): what a user's
// action notes before it goes, what a newer change takes out of a note, and
// what a note still owes a slot once the mouse answers there and has been
// read. The writer decides when; this class decides what. The notes
// themselves are kept by a NoteKeeper (in memory, and in their files).
// GUI thread.

#include "device/writer.h"
#include "platform/hidusb/records.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

class NoteKeeper;

class Notebook
{
public:
    explicit Notebook(NoteKeeper &keeper);

    // Note an action: the edits of its changes, made in `slot` of the
    // mouse whose notes are kept as `cacheName`, which held `confirmed`
    // before they went. A button an edit touches is noted whole (its
    // function, key sequence and macro). The save's number (0: none).
    quint64 note(const QString &cacheName, const std::vector<const RecordEdit *> &edits, int slot,
                 const FlashDataMap &confirmed);
    // The battery option a settings clear switches off is owed until it is
    // back on.
    quint64 noteBatteryOwed(const QString &cacheName);
    // The mouse took the battery option back.
    void batteryTaken(const QString &cacheName);
    bool batteryOwed(const QString &cacheName);

    // Forget what a newer change sets: its bytes, and every button it
    // touches whole, in its slot (and, unless `thisSlotOnly`, in notes of
    // an unknown slot).
    void forget(const QString &cacheName, const RecordEdit &edit, int slot, bool thisSlotOnly);

    // What is owed in `slot` now that the mouse holds `confirmed` there. A
    // button is owed while it is parked or still plays what it played
    // before the change; a field while it holds its old value. Whatever
    // else the mouse holds there was chosen since, and stays. The notes of
    // the slot are taken out as owed (the caller notes the finish again as
    // it goes).
    struct Owed
    {
        RecordEdit edit;
        bool battery = false; // the battery option is owed (any slot)
    };
    Owed takeOwed(const QString &cacheName, int slot, const FlashDataMap &confirmed);

    // The bytes of a button: its function, key sequence and macro.
    static void buttonRanges(int button, std::size_t ranges[3][2]);
    // Whether `mask` sets a byte of button `button`.
    static bool buttonTouched(const QByteArray &mask, int button);
    static constexpr int kButtons = int(sizeof(FlashDataMap::buttonFunctions) / sizeof(ButtonFunction));

private:
    NoteKeeper &m_keeper;
};
