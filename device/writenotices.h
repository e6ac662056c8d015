#pragma once

// The writer's own words to its callers and to the window: where a change
// was made, what a finished cut was, and the notices the writer raises
// outside any caller's call (device/writer.h). Pages and the window read
// them through the setters (device/setters.h).

#include <QByteArray>
#include <QMetaType>
#include <QObject>

// Where a change is made: the configuration slot of the record the pages
// show (it stays the old slot until the new slot's record has been read) and
// the mouse that is open. Every change carries it from the moment the user
// makes it; the writer sends it only while that mouse is in that slot, and
// otherwise notes it for that slot and finishes it there. A change handed
// over later than it was made (an import behind its wait notice) takes its
// place when the user acts (changePlaceNow()) and hands it to its setter.
struct ChangePlace
{
    bool known = false; // false: where the pages stand as the change is handed over
    int slot = -1;      // -1: the mouse has not told the slot of the record shown
    QByteArray mouse;   // the open mouse, as its notes name it
};

// A change cut off earlier and now finished: what it was and what cut it,
// for the words that tell the user.
struct CutFinish
{
    // Not an aggregate: a field added or moved cannot shift what a
    // positional brace list would give the others, so each is set by name.
    explicit CutFinish() = default;
    enum Cause {
        Unknown,    // none the user saw: noted before a restart, or as another device was opened
        Silence,    // the mouse fell silent or the link failed
        SlotSwitch, // the mouse switched to another configuration slot
    };
    // Part of an import, not of a change of buttons.
    bool import = false;
    // Only settings were cut: neither a button nor a file.
    bool settingsOnly = false;
    // Unless told otherwise, a change of buttons a silent mouse cut off.
    Cause cause = Silence;
};
Q_DECLARE_METATYPE(CutFinish)

// What the writer tells the window outside any caller's call.
class WriteNotices : public QObject
{
    Q_OBJECT
public:
    static WriteNotices *instance();
signals:
    // A change cut off earlier was finished once the mouse answered in its
    // slot again.
    void cutChangeFinished(CutFinish finished = CutFinish());
    // A change on its way as the mouse switched to configuration slot
    // `slot` (0-based) may have landed there, in the settings `settings`
    // (slotrecords::Setting flags); the program had never read that slot,
    // so it cannot put back what it held.
    void slotMayHaveChanged(int slot, int settings);
    // A change cut off earlier was dropped instead: what it would send is not
    // what a page of the open model writes over its link (a damaged or
    // foreign note; or a put-back of what landed in another slot, mixed
    // with a kept record, that would make such a record). A note made on
    // this mouse is then damaged; one that names no mouse (`anyMouse`, an
    // older file's) may have been made on another mouse of the model.
    void cutChangeDropped(bool anyMouse = false);
    // The note of a change on its way could not be put in its file: the
    // change goes, but a cut of it would not outlive the program. Told once
    // per action.
    void noteNotSaved();
    // What the mouse last held in each of its slots could not be saved on
    // this computer: after a restart, what a change that landed in another
    // slot overwrote there can no longer be put back. Told once until a save
    // succeeds again.
    void slotRecordsNotSaved();
    // The link found the mouse silent (when it was opened, at a change it
    // refused or one that failed): the window shows it silent, also when the
    // action tells of the failure itself or no notice tells of it.
    void mouseSilent();
};
