#pragma once

// The one writer of the open mouse and its receiver. Every write goes
// through it: the one-field setters, the stepped changes of buttons, an
// import, the slot command, the settings clear with its battery option, the
// receiver's records and what the report decoder sends back.
//
// It is a queue the GUI thread never waits on. A caller hands over a change
// (the bytes of the record it sets, in the configuration slot it was made
// in) and returns at once; the change's outcome comes later as a signal.
// One change at a time is on the link. Each step is built when it goes out,
// from the last record the mouse confirmed plus the change, so what the
// mouse changes itself meanwhile (a DPI stage, a report rate) stays; the
// library tells the step's end as an event. A change asked for while
// another runs waits its turn.
//
// currentFlashData is what the pages show: the confirmed record with every
// queued change on top. The confirmed record changes only by what the mouse
// confirmed or reported.
//
// A change of buttons (or an import) that is cut off - the link failed, the
// mouse switched its slot, the program was closed - is noted whole, with
// its slot, on disk (device/cutnote.h, written off the GUI thread by
// device/notekeeper.h; nothing of a change goes before its note is in the
// file), and finished once the mouse answers in that slot again and has
// been read. GUI thread only, but for the
// functions marked otherwise.

#include "device/recordedit.h"
#include "device/slotrecords.h"
#include "device/writenotices.h"
#include "platform/hidusb/records.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class NoteKeeper;
class Notebook;
struct NotedMouse;

class Writer : public QObject
{
    Q_OBJECT
public:
    static Writer *instance();
    // Runs `connect` with the writer as it is made (at once when it has
    // been): how the link controls and the page-link kit hear its signals.
    static void whenMade(std::function<void(Writer *)> connect);
    // Whether the mouse's image can hold `record` at all (the library
    // refuses the others before anything is sent). Any thread.
    static bool canHold(const FlashDataMap &record);

    enum class Kind {
        Fields,        // bytes of the record, one send
        Bindings,      // buttons' functions, key sequences, macros: in confirmed steps
        Import,        // a whole record chosen by the user, in confirmed steps
        Resend,        // the record as it stands (after the mouse changed a field itself)
        SlotCommand,   // the configuration slot the user chose
        SettingsClear, // battery option off, the record, the clear command
        BatteryOn,     // the battery option back on after a clear
        Receiver,      // a record of the receiver, sent off the GUI thread
    };

    struct Change
    {
        Kind kind = Kind::Fields;
        RecordEdit edit;
        int slot = -1; // the slot command's slot
        // Import only: nothing of the mouse has been read in this attach;
        // every button is parked first.
        bool parkAll = false;
        // Resend only: only the blocks whose last write differs from the
        // record go (what the mouse changed itself is never carried back).
        bool repairsOnly = false;
        // Receiver only: runs on the receiver thread, true when taken.
        std::function<bool()> receiverSend;
        // Receiver only, instead of receiverSend: on the GUI thread as the
        // change goes, from the receiver's records as held then (the changes
        // ahead of it taken or failed), it makes the send to run.
        std::function<std::function<bool()>()> receiverBuild;
        // Receiver only: on the GUI thread once the receiver took it.
        std::function<void()> receiverTaken;
        // Receiver only: a read, which a silent mouse skips without a notice.
        bool readOnly = false;
        // A silent mouse ends it without a notice (the plain send of the
        // record as it stands).
        bool quiet = false;
        // The user action it belongs to (beginAction), handed over by the
        // caller that makes it; 0: an action of its own. Only the changes
        // that carry it are the action's, whatever else is asked meanwhile.
        quint64 action = 0;
        // Where the user made it; unknown: where the pages stand as it is
        // submitted (placeNow()).
        ChangePlace place;
    };

    // Queues the change and returns its id. A change of the same bytes
    // waiting behind another may be merged with it (same id outcome).
    quint64 submit(Change change);
    // Where a change made now is made: the slot of the record the pages
    // show and the open mouse.
    ChangePlace placeNow() const;
    // The id of the change submitted last (0: none yet).
    quint64 lastSubmitted() const { return m_lastId; }
    // The bytes that change sets as the pages showed them just before it
    // was taken: every (offset, byte) of a field change, empty for other
    // kinds or another id than lastSubmitted().
    std::vector<std::pair<std::size_t, unsigned char>> shownBefore(quint64 id) const;
    // The outcome once known: 1 held, 0 failed, -1 not yet.
    int outcome(quint64 id) const;
    // Change `id` ended not held because the mouse was in, or switched to,
    // another slot than the one it was made in: the slot it was noted for,
    // to be finished once the mouse is back there; -1 for any other change.
    int slotSetAsideFor(quint64 id) const;
    // Runs `then(held)` once change `id` has ended (at once when it has),
    // unless `context` is gone by then.
    void whenDone(quint64 id, QObject *context, std::function<void(bool held)> then);
    // Nothing queued, on the link, or waiting to be confirmed, and every
    // note of a cut change in its file and on the disk.
    bool idle() const;

    // What the mouse confirmed or reported (the report decoder and the
    // worker, on the GUI thread):
    // a whole record was taken over as the open mouse's: the answer to the
    // library's read `readNumber` (0 for none, an import's file) that came in
    // after `onlineTurns` (see ProtocolDataHandedRecord);
    void recordRead(const FlashDataMap &record, quint64 readNumber, quint64 onlineTurns);
    // a field the mouse changed itself;
    void mouseChanged(std::size_t offset, const void *bytes, std::size_t length);
    // the mouse reports that its configuration slot changed; what waits for
    // the old slot is noted and goes only once that slot is read again;
    void slotChanged();
    // the mouse reports the slot it holds;
    void slotIs(int slot);
    // the mouse does not answer (the online check, a pass of the worker):
    // the changes waiting for it fail;
    void mouseSilent();
    // the online check found the mouse answering again: a later silence is
    // a new one, and is told;
    void mouseAnswersAgain();
    // another device was opened (or none): the queue is for the old one.
    void deviceLeft();

    // The program leaves the open device (its page was left for the list)
    // while the mouse stays attached: what was asked of it still goes to
    // it, and `release` (which ends the link) runs once nothing asked of
    // it can go any more - at once when nothing is queued, the program is
    // closing or the mouse is silent. A later call replaces it.
    void leaveWhenDone(std::function<void()> release);
    // The link was taken again (a device chosen, the report link restarted,
    // the pairing): a release still owed is not made.
    void keepLink();

    // The program is closing: a step on the link may be waited for, at
    // most the confirmation wait; nothing more goes, and no notice shows.
    void quitting();
    // Since quitting(): no change taken ends any more (what it owes is
    // noted), so nothing is to wait for one.
    bool quittingNow() const { return m_phase == Phase::Quitting; }

    // One user action: the changes that carry its number (Change::action)
    // belong to it; a silent mouse is told once per action, and a cut
    // action is noted whole. CallerTells: the action shows its own notice.
    // `pauseMs`: its changes wait in the queue until that long after now
    // before they go, and what is asked behind them waits its turn; a quit
    // meanwhile notes them.
    quint64 beginAction(bool callerTells, int pauseMs = 0);
    void endAction(quint64 action);
    // Whether a change of the action failed.
    bool actionFailed(quint64 action) const;
    // A change of the action found the mouse silent: true when that is to be
    // told now (the first time, and the action does not tell it itself).
    bool tellSilenceOnce(quint64 action);
    // The offline notice is about to show: false when `onceASilence` and it
    // was shown for the silence going on (until the mouse answers again, a
    // wait notice, the writer's failures and the battery option's retry
    // tell it once between them). Either way the silence counts as told.
    bool silenceUntold(bool onceASilence);

    // Tests: drops every queue, note in memory and state.
    void resetForTests();
    // Tests: forgets what it keeps of the slots in memory, as a new start
    // does; read again from the file.
    void forgetSlotsForTests() { m_slotsLoaded = false; }
    // Tests: waits until every note is in its file and on the disk (the
    // writer hears of it from its event loop).
    void waitForNotesForTests();
    // Tests: whether notes of the open mouse are kept; in memory, so they
    // may not be in their file yet.
    bool notesKeptForTests();
    // Tests: runs on the library's thread as it tells how a step ended,
    // before the writer hears of it (what the mouse answers meanwhile, as
    // on a busy machine).
    static void setStepEndHookForTests(std::function<void(int outcome)> hook);

signals:
    // Nobody knows what the mouse holds now: it is to be read again (once
    // it answers). Connected by the link controls.
    void readAgainWanted();
    // A cut change was finished: the pages show `record`, what the mouse
    // holds now. Connected by the page-link kit.
    void recordToShow(const FlashDataMap &record);
    // quitting() has noted what was owed: whatever waits for a job of its
    // own ends its wait now (see whenWriterQuits()).
    void quitBegun();

private:
    Writer();
    ~Writer() override;
    struct Job
    {
        std::vector<quint64> ids;
        Change change;
        quint64 action = 0;
        int slot = -1;       // the slot the record was in when the change was made
        bool finish = false; // the end of a cut change
        bool started = false;
        // Noted before anything of it goes: the save that must be in its
        // file first (0: none).
        bool noted = false;
        quint64 noteSave = 0;
        // What the changes before it under the same note hold: it leaves
        // the note with this one (empty: nothing).
        QByteArray heldBefore;
        // Puts back what a step that landed in this slot overwrote.
        bool mend = false;
        // An import of no known slot asked the mouse which slot it is in.
        enum class SlotAsk { None, Asked, GaveUp };
        SlotAsk slotAsk = SlotAsk::None;
        // Whose its note saves are when it has no action of its own (a
        // finish's, taken over from the notes it finishes); 0: its own.
        quint64 saveOwner = 0;
    };
    // Whether the pages show `job` on the record: it was made over the
    // record held, or its slot is not known.
    bool shows(const Job &job) const;
    // A change of the record the user asked for (not a resend of what the
    // mouse holds, a settings clear or a finish of a cut change).
    static bool usersEdit(const Job &job);
    // What the mouse last confirmed in `slot`, kept for it; null where that
    // slot was never read.
    const FlashDataMap *keptRecord(int slot);
    // The changes among `jobs` that are noted before they are dropped or
    // set aside: every edit of the record the user made.
    template <typename Jobs>
    std::vector<Job> editsAmong(const Jobs &jobs) const;
    // The job waits out its action's pause.
    bool paused(const Job &job) const;
    // A user's edit about to be queued is owed from now: its action's pause
    // holds it, or it waits behind a change that takes a while (one in steps,
    // a settings clear, or one in its pause that sets its bytes).
    bool owedFromTaking(const Job &job) const;
    // Notes `job` as it is taken, with the edits of its slot queued ahead of
    // it and not noted yet (so that the notes keep the order of the clicks),
    // and takes what it sets out of earlier notes in the same save.
    // `madeOver`: the record it was made over (null: not known).
    void noteTaking(Job &job, const FlashDataMap *madeOver);
    // The front job waits out its pause: the first job behind it that may
    // go before it moves to the front. True when one did.
    bool overtakePause();
    // The queued changes made in `slot`, which the mouse is not in: noted
    // for that slot, to be finished there, and ended as not held.
    void setAside(int slot);
    // The changes `noted` were noted for the slot they were made in, which
    // the mouse is not in, to be finished there (see slotSetAsideFor()).
    void waitsForSlot(const std::vector<Job> &noted);
    struct ActionState
    {
        bool callerTells = false;
        bool told = false;
        bool failed = false;
        int open = 0; // scopes and jobs
        QDeadlineTimer due;
    };

    void pump();
    void startStep(Job &job);
    void stepEnded(quint64 token, int outcome, const QByteArray &moved);
    void takeStep();
    void receiverEnded(quint64 token, bool taken);
    void finishJob(bool held);
    void failRunning(bool silentNow);
    // `switchedOnLink`: the switch was heard while a change was on the link.
    void pauseForSlot(bool switchedOnLink);
    // Keeps what the stepped changes among `cut` were, and what cut them,
    // for the words of their finish on the mouse they were made on.
    void rememberCut(const std::vector<Job> &cut, CutFinish::Cause cause, int slot);
    void compose();
    bool stepped(const Job &job) const;
    void done(const Job &job, bool held);
    void tellOffline(quint64 action);
    // The mouse answered a read or a step: a silence told of is over once
    // the library knows it answers.
    void mouseAnswered();
    void releaseAction(quint64 action);
    // Notes the changes of buttons in the queue, as it is about to be
    // dropped (the program closing, another device opened).
    void noteQueued();
    // Notes one change that cannot go now for the slot it was made in, over
    // the record it was made over: the one held, or what the mouse last
    // confirmed in a slot it has left.
    void noteWhereMade(const Job &job);
    // Something asked of the open mouse is on the link, or can still go to
    // it without the program reading it first.
    bool owesLink() const;
    // The release leaveWhenDone() holds runs once nothing is owed.
    void releaseLinkIfDone();
    // Notes
    // `over`: the record of `slot` they were made over (null: the one held);
    // `overKnown` false: what the slot held is not known.
    quint64 noteJobs(const std::vector<Job> &jobs, int slot, const FlashDataMap *over = nullptr, bool overKnown = true);
    quint64 noteBatteryOwed();
    void stripNote(const RecordEdit &edit, int slot, const FlashDataMap *madeOver);
    void clearNoted(const Job &job);
    void finishNoted();
    // Slots: what the mouse confirmed in each, and the steps that landed in
    // another one as it switched.
    slotrecords::Slots &keptSlots();
    void saveSlots();
    void keepConfirmed();
    void stepLanded(const QByteArray &blocks);
    void mendLanded();
    // The read behind battery option send `attempt` did not come in time.
    void batteryUnconfirmed(quint64 attempt);
    NotedMouse notedMouse() const;
    // The keeper put notes in their files (or could not).
    void notesWritten();
    // The key the note saves made for `job` are kept under: its action's,
    // else its own (a finish, a put-back, a change of no action).
    static quint64 saveOwner(const Job &job);
    // Tells the window that a file the writer keeps for the changes of
    // `owners` (saveOwner() keys) could not be saved: once per action,
    // however many of its saves failed. Owner 0 (a save made for no change
    // in particular) is told each time.
    void tellNotSaved(const std::set<quint64> &owners);

    static void onWriteEnded(unsigned long long token, int outcome);

    // Where the writer stands with the front of its queue. The phase
    // changes only in setPhase(), and only so:
    //   Idle -> Running          a step or a receiver exchange went out
    //   Running -> Idle          its end was heard, it failed, the device left
    //   Running -> SlotSwitched  the mouse switched its slot under it
    //   SlotSwitched -> Idle     its end was heard (the queue is paused), the
    //                            device left
    //   Idle, Running, SlotSwitched -> Quitting   the program is closing
    // Quitting is left only by resetForTests(). Whether the record held is
    // known and read (m_confirmedValid, the connection) is no part of it: a
    // receiver exchange runs while the record waits for its read, and a read
    // comes in any phase.
    enum class Phase {
        Idle,         // nothing on the link
        Running,      // the front change is on the link
        SlotSwitched, // on the link, and nothing more goes to its slot
        Quitting,     // nothing more goes, and no notice shows
    };
    void setPhase(Phase next);
    // A step or a receiver exchange is on the link.
    bool onLink() const { return m_phase == Phase::Running || m_phase == Phase::SlotSwitched; }

    std::deque<Job> m_queue; // the front one is on the link while onLink()
    Phase m_phase = Phase::Idle;
    quint64 m_token = 0;
    FlashDataMap m_step{};     // the step on the link
    FlashDataMap m_stepFrom{}; // the confirmed record it was built from
    FlashDataMap m_confirmed{};
    bool m_confirmedValid = false; // m_confirmed holds a record (of this connection or not)
    // What the writer knows of the open mouse in one attach of it (one start
    // of its report delivery). Whatever brings a new attach - the device
    // chosen on the list, a wake after a silence, a pairing, the cable taking
    // over, a slot read - it begins afresh (followAttach()): nothing heard in
    // an earlier attach says which slot the mouse is in now or what it holds.
    struct Connection
    {
        quint64 attach = 0; // the library's attach it is of; 0: none
        int slot = -1;      // the slot the mouse told in it, -1 unknown
        // The slot the mouse last reported in it: where a step that met a
        // switch landed.
        int reportedSlot = -1;
        // Heard in it that the record held is no longer what the mouse holds
        // (a switch of its slot, a failed step, a clear): nothing goes until
        // the mouse has been read again. Whether that record was read in it
        // at all is the attach's own mark (currentFlashDataReadInAttach()).
        bool owesRead = false;
        // The slot of that record, which the pages show: it stays the old
        // slot after a switch until the new slot's record has been read; -1
        // until the mouse told the slot of the record read in it.
        int recordSlot = -1;
        // The record held is one the mouse sent or confirmed, not a file's.
        bool fromMouse = false;
        // A slot command went in it, and the switch it asks for has not been
        // heard since.
        bool slotCommandSent = false;
        // The writer asked the mouse's slot itself, its answer to the read's
        // ask not in.
        bool slotAsked = false;
    };
    Connection m_conn;
    // Begins a fresh connection when the library's attach is not the one the
    // connection is of: called first by every entry that hears of the mouse.
    void followAttach();
    void beginConnection();
    // Whether the record held is what the mouse holds, read in this
    // connection with nothing heard against it since, and, for `slot` 0 or
    // more, the mouse told in it that it is in that slot and the record is
    // of it: the one gate of what is sent (a change of no known slot goes as
    // the record read is the slot the mouse is in), kept, put back and
    // finished (never of an unknown slot).
    bool ready(int slot) const;
    // The record held was read in this connection, nothing heard since.
    bool readInConnection() const;
    // Nobody knows what the slot the mouse is in holds now: nothing more goes
    // until its record has been read, the pages take no new edit meanwhile,
    // and the read is asked for here and now.
    void oweSlotRead();
    // The step on the link: the attach it went in and the slot the mouse had
    // last reported then.
    quint64 m_stepAttach = 0;
    int m_stepReportedSlot = -1;
    // The record of the slot the change on the link was made in, as the
    // switch to another slot was heard: the new slot's record may be read in
    // before that change ends, and what it pauses is noted over this one.
    FlashDataMap m_switchedFrom{};
    slotrecords::Slots m_slots; // of the device named m_slotsName
    QString m_slotsName;
    bool m_slotsLoaded = false;
    // What the last cut change noted in this run in each slot of a mouse
    // was and what cut it: the words of its finish there. Kept per slot, so
    // that a change cut in another slot meanwhile does not change them, and
    // per mouse (by its place's mouse), so that another mouse's cut does not
    // either; `last` is the mouse's last of any slot.
    struct Cuts
    {
        Cuts() { last.cause = CutFinish::Unknown; }
        std::map<int, CutFinish> inSlot;
        CutFinish last;
    };
    std::map<QByteArray, Cuts> m_cuts;
    // The battery option a settings clear switched off, on its way back on.
    struct BatteryReEnable
    {
        // The library's number of the read sent behind it, whose answer
        // confirms it (0: none on its way).
        quint64 read = 0;
        quint64 turns = 0;       // the library's online turns before it went
        quint64 attempt = 0;     // the last one sent, watched for its read
        bool watched = false;    // until its read came or its time ran out
        quint64 retryAttach = 0; // the attach the sends again were in
        int retries = 0;         // sends again in that attach
        quint64 action = 0;      // the settings clear's that owes it
        // The reads asked again for the answer to read `readsAgainFor`.
        quint64 readsAgainFor = 0;
        int readsAgain = 0;
    };
    BatteryReEnable m_battery;
    // The queued changes of the record merged in queue order, all but the
    // last one, and the first id of each job merged (see compose()).
    RecordEdit m_queuedEdit;
    std::vector<quint64> m_queuedEditJobs;
    quint64 m_lastId = 0;
    std::vector<std::pair<std::size_t, unsigned char>> m_lastShownBefore;
    quint64 m_nextAction = 0;
    // The offline notice was shown for the silence going on: nothing the
    // writer ends for it shows another until the mouse answers again.
    bool m_silenceTold = false;
    // A change failed while the library still counted the mouse answering:
    // the silence is told once the online check finds it (of that change's
    // action, unless it was told meanwhile).
    bool m_silenceOwed = false;
    quint64 m_silenceOwedAction = 0;
    std::map<quint64, int> m_outcomes;
    // The changes noted for their slot as the mouse was in another one, with
    // that slot (waitsForSlot()).
    std::map<quint64, int> m_setAside;
    std::map<quint64, ActionState> m_actions;
    // The saveOwner() keys told of a file not saved (see tellNotSaved()).
    std::set<quint64> m_toldNotSaved;
    quint64 m_finishes = 0;
    // The slot records' file could not be saved, and that was told.
    bool m_slotsUnsavedTold = false;
    struct Waiter
    {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(bool)> then;
    };
    std::multimap<quint64, Waiter> m_waiters;
    QTimer m_pauseTimer;             // ends the pause of the change at the front
    std::function<void()> m_release; // the link's end, once nothing is owed
    std::unique_ptr<NoteKeeper> m_notes;
    std::unique_ptr<Notebook> m_notebook; // the rules of the notes, over m_notes
    class ReceiverLink *m_receiver = nullptr;
    friend class ReceiverLink;
};
