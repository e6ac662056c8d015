#pragma once

// The setters of the open device's record. Each hands its change to the one
// writer (device/writer.h) and returns at once: true when the change was
// taken (it goes to the mouse in its turn, behind any change still on its
// way), false when it was refused now. Its outcome comes later: a page that
// moved a control for it uses sendOrRestore (pagelink.h), which puts the
// control back should the mouse not take it, or whenChangeDone below.
//
// A setter refuses (false) when the mouse is silent - it then raises the
// offline notice (SigMouseOffLineo(0)) unless a page is being refilled from
// device data or the WriteAction it was handed has told of it already - and,
// without a notice, while currentFlashData has not been read from the open
// device in its current attach (right after a silent attach, after a wake
// until the mouse has been read again, before the first full dump of a
// newly chosen device, after a slot change until the new slot's record is
// in): sending then would overwrite the mouse's configuration with another
// one. A record the mouse cannot hold is refused too. No change is refused
// because another one is on its way.
//
// currentFlashData shows every change taken, on top of what the mouse
// confirmed; a change that fails leaves it at what the mouse confirmed.
//
// Values are stored as the low 8 bits of their argument; indices are not
// range-checked beyond what keeps the write inside the record. GUI thread only.

#include "device/writenotices.h"
#include "platform/hidusb/records.h"

#include <QByteArray>
#include <QObject>

#include <functional>

// The change a setter took last (0: none yet).
quint64 lastChangeId();
// 1: the mouse holds change `id`; 0: it did not reach it; -1: not yet known.
int changeOutcome(quint64 id);
// Change `id` did not reach the mouse because the mouse was in another
// configuration slot than the one it was made in: the slot (0-based) it
// waits for, where it is finished once the mouse is back there; -1 when it
// waits for none.
int slotChangeWaitsFor(quint64 id);
// Runs `then(held)` on the GUI thread once change `id` has ended (from the
// event loop, never inside the setter's call), unless `context` is gone.
void whenChangeDone(quint64 id, QObject *context, std::function<void(bool held)> then);
// Nothing is waiting for the mouse or on its way to it.
bool writerIdle();
// The program is closing (endWritesForQuit()): no change taken ends any
// more, what it owes the mouse is noted, and nothing is to wait for it.
bool writerQuitting();
// Runs `then` on the GUI thread as the writer hears that the program is
// closing (once what it owes is noted), unless `context` is gone: a wait
// that began before the quit ends then, as the quit's own wait is short.
void whenWriterQuits(QObject *context, std::function<void()> then);

bool checkDeviceOnline();
// Raises the offline notice, unless WriteAction `action` (its token(); 0 for
// none) has told of a silent mouse already or, for an action, the silence
// going on was told of (until the mouse answers again), or a page is being
// refilled (the wait notices).
void tellMouseSilent(quint64 action = 0);

bool setReportRate(int code);
bool setActiveDpiStage(int stage);
// How many DPI stages the mouse cycles through (record byte 1).
bool setDpiStageCount(int count);
bool setDpiStageCode(int stage, int xCode, int yCode, int flags);
bool setDpiStageColor(int stage, int red, int green, int blue);
// Stage indexA becomes *stageA, stage indexB becomes *stageB, the active stage
// becomes `active` and the stage count active + 1; one send.
bool swapDpiStages(const DpiStage *stageA, const DpiStage *stageB, int indexB, int indexA, int active);
bool setLod(int code);
bool setDebounceTime(int milliseconds);
bool setMotionSync(int on);
bool setStopCloseTime(int code);
bool setStraightLine(int on);
bool setRippleControl(int on);
bool setLightOffWhenMoving(int on);
bool setPerformance(int on);
bool setPerformanceTime(int code);
bool setModelChoose(int index);
bool setAngle(int degrees);
bool set20KOpen(int on);
// Sets (on) or clears one bit of the trigger-point byte (record byte 4); the
// other bits stay as they are.
bool setTriggerBit(int bit, bool on);
bool setWheelDebounce(int milliseconds);
bool setReleaseDebounce(int milliseconds);
// Mode 0 switches the DPI LEDs off (on byte 0) and keeps the stored effect.
bool setDpiLedMode(int mode);
bool setDpiLedBrightness(int value);
bool setDpiLedSpeed(int value);
// Mode 0 switches the mouse light off (on byte 0) and keeps the stored effect.
bool setMouseLightMode(int mode);
bool setMouseLightColor(int red, int green, int blue);
bool setMouseLightSpeed(int value);
bool setMouseLightBrightness(int value);
// A button's function, and its key sequence or macro with it. The writer
// sends them in the steps of device/recordsteps.h, each confirmed by the
// mouse before the next: a button that plays the record being rewritten is
// parked on type 0 (no function) first, then the records and parameters
// go, then the type; so a send cut off anywhere never leaves the button
// playing half a sequence or a mix of two records. The page shows the new
// binding once the change's outcome says the mouse holds it. When a step
// goes unconfirmed, currentFlashData stays at what the mouse confirmed, the
// mouse is read again, the offline notice is raised when it is silent, and
// the whole action is noted and finished once the mouse answers again.
// `action`: the token() of the WriteAction the change belongs to (0: a
// change of its own).
bool setButtonFunction(int button, int type, int p1, int p2, quint64 action = 0);
bool setButtonKeyCombo(int button, const ButtonFunction *function, const KeyComboRecord *keys, quint64 action = 0);
bool setButtonMacro(int button, const ButtonFunction *function, const MacroRecord *macro, quint64 action = 0);

// Any other change of the record, under the same rules as the setters: `edit`
// changes a copy of currentFlashData; the bytes it changed are the change.
// For changes no one-field setter covers (the stage count). An edit of a
// button's function, key sequence or macro is refused (false, nothing
// sent): those go only through the stepped setters above.
bool changeRecord(const std::function<void(FlashDataMap &)> &edit);

// Where a change made now is made (see ChangePlace, device/writenotices.h).
ChangePlace changePlaceNow();

// Replaces the whole record with `record` (a configuration file the user
// chose) in the confirmed steps of the button setters:
//  - Taken: it goes to the mouse; its outcome is that of lastChangeId();
//  - Offline: the mouse is silent (the offline rule above ran);
//  - NotLoaded: the open device's own record has not been read in this attach
//    yet (it is being read); nothing was taken, no notice was raised;
//  - Refused: the mouse cannot hold it; nothing changed.
// `action` as for the button setters.
enum class RecordWrite { Taken, Offline, NotLoaded, Refused };
// `place`: where the file was chosen (default: where the pages stand now).
// Chosen over a slot the mouse has left since, it is taken for that slot
// also while the new slot's record is being read.
RecordWrite replaceRecord(const FlashDataMap &record, quint64 action = 0, const ChangePlace &place = ChangePlace());
// A configuration file the user chose, once the wait for the open device's
// own record is over: as replaceRecord, but it goes to the mouse even when
// that record has not been read in this attach (every button parked first),
// and then counts as read in it. NotLoaded only when no device is open any
// more.
RecordWrite importRecord(const FlashDataMap &record, quint64 action = 0, const ChangePlace &place = ChangePlace());

// One user action that may send several changes (an import, the buttons
// bound to one macro kept in step with it): a silent mouse is told once,
// and when one of its changes is cut off the whole action is noted and
// finished once the mouse answers again. With CallerTells the action shows
// its own notice instead of the offline one. Its changes are those whose
// setters were handed token(): what anything else asks while the action
// lives (a report, a timer, a page behind a wait's event loop) is a change
// of its own. With `pauseMs` its changes wait in the writer's queue until
// that long after the action began before they go (a saved macro's events,
// after the save's own traffic), and what is asked behind them waits its
// turn; leaving the page meanwhile does not drop them, and a quit notes
// them. GUI thread.
class WriteAction
{
public:
    enum Notice { OfflineNotice, CallerTells };
    explicit WriteAction(Notice notice = OfflineNotice, int pauseMs = 0);
    ~WriteAction();
    WriteAction(const WriteAction &) = delete;
    WriteAction &operator=(const WriteAction &) = delete;
    // What the action's changes carry: the `action` argument of the setters.
    quint64 token() const { return m_action; }
    // A change of this action did not reach the mouse (so far).
    bool failed() const;

private:
    quint64 m_action = 0;
};

// Sends currentFlashData after the caller wrote a byte of it itself.
bool sendFlashDataIfOnline();
// Sends currentFlashData with no presence test and no notice (receiver panels).
// Still sends nothing while the record is not the open device's.
void sendFlashData();
// What the report decoder sends back after a read or a report of the mouse's
// own change: as sendFlashData, but only the blocks whose last write differs
// from the record (ProtocolDataResend), so a copy of a field older than the
// mouse's own change never goes back over it.
void sendFlashDataBack();

// Restore defaults: battery optimisation off, the held record (as sendFlashData),
// then the command that makes the mouse clear its settings, in the writer's
// turn. The mouse answers with its settings-cleared report, which raises
// settingsClearAnswered and re-reads the whole configuration; until then the
// flag is down. The battery option goes back on once the mouse answers,
// also after a cut. `action` as for the button setters.
void requestSettingsClear(quint64 action = 0);

// ---------------------------------------------------------------------------
// The receiver's settings. Same rules as the record setters: the mouse must
// answer (otherwise the offline rule, false); the receiver record must have
// been read from the open device's receiver in this attach (otherwise false,
// no notice); the changed copy goes whole, in the writer's turn, off the GUI
// thread, and becomes the held record only when the receiver took it.
// GUI thread only.

// The light bar (receiverLedBar). Mode 0 switches it off (mode 0, on 0); any
// other mode is stored with on = 1. Speed and brightness are stored as given
// (0..9). After the receiver took the change, currentFlashData is sent too
// (sendFlashData), as every change of the receiver's lights does.
bool setReceiverLightMode(int mode);
bool setReceiverLightColor(int red, int green, int blue);
bool setReceiverLightSpeed(int value);
bool setReceiverLightBrightness(int value);
// Function 0..3 of indicator LED `led` (0..2) in receiverIndicatorLeds; all
// three go to the receiver together; then sendFlashData as above.
bool setReceiverIndicatorLed(int led, int function);
// What the receiver's LED shows (dongleRgb byte 0: 1, 2 or 3); bytes 1..9 go
// back as they were read.
bool setReceiverLedInfoChoice(int choice);
// The receiver's long-range mode. It has no record to have read, so only the
// open device's attach must be current.
bool setLongRangeMode(bool on);
