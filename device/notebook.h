#pragma once

// The rules of the notes of cut changes (device/cutnote.h): what a user's
// action notes before it goes, what a newer change takes out of a note, and
// what a note still owes a slot once the mouse answers there and has been
// read. The writer decides when; this class decides what. The notes
// themselves are kept by a NoteKeeper (in memory, and in their files).
// GUI thread.

#include "device/recordedit.h"
#include "device/recordvalues.h"
#include "platform/hidusb/records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <vector>

class NoteKeeper;
namespace cutnote {
struct Note;
}

// The mouse whose notes are meant: the file its model's notes are kept in,
// and what tells it apart from another mouse of its model (see
// cutnote::Note::owner): lines "receiver=<hex>" (a mouse reached through
// its receiver, the receiver's id) and "path=<path>".
struct NotedMouse
{
    QString cacheName;
    QByteArray owner;
};

class Notebook
{
public:
    explicit Notebook(NoteKeeper &keeper);

    // Note an action: the edits of its changes, made in `slot` of
    // `mouse`, which held `confirmed`
    // before they went. A button an edit touches is noted whole (its
    // function, key sequence and macro): the bytes of it no edit of the
    // note set at what the mouse held; where edits of the note set the same
    // byte, the later one's word is noted. `confirmedIsMouse` false: nothing
    // of the mouse was known as they went (an import that parks every
    // button first, or a change behind one that may set the same bytes
    // first), and `confirmed` stands for a record it may not hold; so too
    // behind a settings clear still owed. With `takes`, what a newer change
    // takes out of the other notes (as forget() with `takesOver`) goes in
    // the same save: no note of an earlier change loses those bytes before
    // the note of the change that takes them is in the file.
    // The save's number (0: none).
    quint64 note(const NotedMouse &mouse, const std::vector<const RecordEdit *> &edits, int slot,
                 const FlashDataMap &confirmed, bool confirmedIsMouse = true, const RecordEdit *takes = nullptr,
                 const FlashDataMap *takesOver = nullptr);
    // The battery option a settings clear switches off is owed until it is
    // back on.
    quint64 noteBatteryOwed(const NotedMouse &mouse);
    // The mouse took the battery option back.
    void batteryTaken(const NotedMouse &mouse);
    bool batteryOwed(const NotedMouse &mouse);

    // Forget what a newer change sets: its bytes, and every button it
    // touches whole, in the notes of its slot. With `madeOver`, the record
    // the change was made over: also in a note whose slot, or the change's,
    // is not known, when that record holds wherever the note sets what the
    // note found or gave there (it may be that slot's); never in another
    // known slot's.
    void forget(const NotedMouse &mouse, const RecordEdit &edit, int slot, const FlashDataMap *madeOver = nullptr);
    // The mouse told its slot: the notes of `mouse` made in this run in no
    // known slot since it last told one are of `slot`, unless it was heard
    // switching meanwhile. A note read from the file, or made in a stretch
    // a switch cut, stays of no known slot.
    void place(const NotedMouse &mouse, int slot);
    // The mouse was heard switching its slot, or another device was
    // opened: what was noted in no known slot since the mouse last told
    // one is not of the slot it tells next, nor is what is noted so until
    // it tells one (the changes made before the switch among it); each
    // stays of no known slot, finished only where it fits.
    void slotLost();
    // The user asked for the mouse's settings cleared: from now on the
    // clear is owed, with the battery option it switches off, and nothing
    // its notes set before is owed any more in any slot; in one save, so
    // that the file never owes neither. The save's number (0: none).
    quint64 noteClear(const NotedMouse &mouse);
    // The settings clear went to the mouse, or ended told as not done: it
    // is owed no more (the battery option still is).
    void clearEnded(const NotedMouse &mouse);

    // What is owed in `slot` now that the mouse holds `confirmed` there. A
    // button is owed while it is parked or plays what it played before the
    // change or what the change gives it: then every byte of it the note
    // holds goes (a key sequence or macro no function plays among them, so
    // that an import ends with the whole record). A field is owed while it
    // holds its old value. Whatever else the mouse holds there was chosen
    // since, and stays. Where what it held before is not known, whatever
    // it holds there is taken for that: all the note sets is owed. The notes of the slot are taken out as owed (the
    // caller notes the finish again as it goes); other mice's notes stay.
    // A note of no known slot (an older file's) is finished only in a slot
    // that holds, wherever it sets, what it found or gave there.
    struct Owed
    {
        RecordEdit edit;
        bool battery = false; // the battery option is owed (any slot)
        // A note among those taken names no mouse (an older file's): it
        // may have been made on another mouse of the model.
        bool anyMouse = false;
        // The settings clear is owed (any slot): it goes first, and nothing
        // else is taken until it has gone and the mouse has been read.
        bool clear = false;
    };
    // What `onItsWay` marks belongs to a change still queued, noted before
    // its first packet: it is on its way, not cut, and stays noted as it is.
    Owed takeOwed(const NotedMouse &mouse, int slot, const FlashDataMap &confirmed, const QByteArray &onItsWay);

    // Whether what `edit` sends over `confirmed` is what a page of `model`
    // (with the rates of the open device's link) writes: the check of an
    // imported file, held to what the edit touches (the buttons it sets,
    // in a record whose other buttons hold their factory functions; each
    // setting it sets a byte of, with a stage count and active stage that
    // stand together), so that what the mouse holds elsewhere neither lets
    // it pass nor stops it.
    static bool pagesWrite(const FlashDataMap &confirmed, const RecordEdit &edit, const recordvalues::Model &model);

    // The bytes of a button: its function, key sequence and macro.
    static void buttonRanges(int button, std::size_t ranges[3][2]);
    // Marks in `into` every byte `mask` sets, and every button it touches
    // whole.
    static void addWholeButtons(QByteArray &into, const QByteArray &mask);
    // Whether `mask` sets a byte of button `button`.
    static bool buttonTouched(const QByteArray &mask, int button);
    static constexpr int kButtons = int(sizeof(FlashDataMap::buttonFunctions) / sizeof(ButtonFunction));

private:
    // forget() and note() over `notes`, for their caller to save; whether
    // forgetting changed anything.
    bool forgetIn(QList<cutnote::Note> &notes, const NotedMouse &mouse, const RecordEdit &edit, int slot,
                  const FlashDataMap *madeOver, const cutnote::Note *except = nullptr) const;
    // The note among `notes` that edits of `slot` made now join (null: a
    // new one).
    cutnote::Note *joined(QList<cutnote::Note> &notes, const NotedMouse &mouse, int slot) const;
    void noteIn(QList<cutnote::Note> &notes, const NotedMouse &mouse, const std::vector<const RecordEdit *> &edits,
                int slot, const FlashDataMap &confirmed, bool confirmedIsMouse);
    // Whether a settings clear is owed to `mouse`.
    static bool clearOwed(const QList<cutnote::Note> &notes, const NotedMouse &mouse);

    // Whether `note` was made in this run in no known slot since the mouse
    // last told one: of the same slot as a change made now in no known one.
    bool unplacedNow(const cutnote::Note &note) const;

    NoteKeeper &m_keeper;
    // The stretch the notes made now in no known slot belong to (0: none
    // made in it yet; a new one after a switch), the last one given, and
    // whether a switch was heard since the mouse last told its slot.
    quint64 m_unplaced = 0;
    quint64 m_stretches = 0;
    bool m_switchHeard = false;
};
