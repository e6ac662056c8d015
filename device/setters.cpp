#include "device/setters.h"

#include "app/delays.h"
#include "app/postmsg.h"
#include "device/devicestate.h"
#include "device/linkcontrols.h"
#include "device/pagelink.h"
#include "device/recordsteps.h"
#include "platform/hidusb/dumpformat.h"
#include "platform/hidusb/hidusb.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Set while the GUI thread waits for the mouse to confirm a step (see
// confirmedWithoutHolding): a change asked for meanwhile, by a timer or a
// report that the wait served, is refused rather than sent in the middle
// of the step, and its control goes back.
int confirmWaits = 0;
// A finish of a cut change asked for during such a wait, run after it.
bool finishAfterWait = false;

constexpr int kButtons = int(sizeof(FlashDataMap::buttonFunctions) / sizeof(ButtonFunction));
constexpr int kDpiStages = int(sizeof(FlashDataMap::dpiStages) / sizeof(DpiStage));

// The mouse is silent: no notice while a page refills itself from device data
// (its handlers would otherwise raise one notice per control it sets).
void offlineRule()
{
    if (!WriteAction::noteFailure())
        return;
    if (buttonPageRefreshing || lightPageRefreshing || sensorPageRefreshing)
        return;
    emit PostMsg::instance()->SigMouseOffLineo(0);
}

// Online test, ownership test, write, send. The change is made on a copy,
// which becomes the current record only when the library took it: a record
// the device cannot hold (a macro delay beyond what its image stores) is
// refused whole, and the page then puts its control back to what the mouse
// still holds.
template <typename Write>
bool writeAndSend(Write write)
{
    if (WriteAction::stopped() || confirmWaits > 0)
        return false;
    if (!openDeviceAnswers()) {
        offlineRule();
        return false;
    }
    if (!currentFlashDataIsOpenDevice())
        return false;
    FlashDataMap next = currentFlashData;
    write(recordBytes(next));
    if (!ProtocolDataUpdate(&next))
        return false;
    currentFlashData = next;
    return true;
}

// The receiver's records: the same rules, with the receiver's own call.
template <typename Record, typename Edit>
bool writeReceiver(ReceiverRecord which, Record *held, Edit edit, bool (*send)(const char *, const Record *),
                   bool thenSendRecord)
{
    if (confirmWaits > 0)
        return false;
    if (!openDeviceAnswers()) {
        offlineRule();
        return false;
    }
    if (!receiverRecordIsOpenDevice(which))
        return false;
    Record next = *held;
    edit(next);
    if (!send(currentDevicePath, &next))
        return false;
    *held = next;
    if (thenSendRecord)
        sendFlashData();
    return true;
}

bool setReceiverLightBar(void (*edit)(LedBarMode &, int, int, int), int a, int b = 0, int c = 0)
{
    return writeReceiver(
        ReceiverRecord::LightBar, receiverLedBar, [&](LedBarMode &bar) { edit(bar, a, b, c); },
        &UsbFinderC_SetDongleRGBBarMode, true);
}

bool setByte(std::size_t offset, int value)
{
    return writeAndSend([&](unsigned char *r) { r[offset] = quint8(value); });
}

bool validButton(int button)
{
    return button >= 0 && button < kButtons;
}
bool validStage(int stage)
{
    return stage >= 0 && stage < kDpiStages;
}

// Three consecutive bytes, such as a stage's codes or colour, a button's
// function or the light colour.
bool setThreeBytes(std::size_t offset, int first, int second, int third)
{
    return writeAndSend([&](unsigned char *r) {
        r[offset] = quint8(first);
        r[offset + 1] = quint8(second);
        r[offset + 2] = quint8(third);
    });
}

bool setStageBytes(int stage, std::size_t within, int first, int second, int third)
{
    if (!validStage(stage))
        return false;
    return setThreeBytes(offsetof(FlashDataMap, dpiStages) + sizeof(DpiStage) * stage + within, first, second, third);
}

// Mode 0 only clears the on byte and keeps the stored effect; any other mode
// is stored and switches the light on.
bool setLightMode(std::size_t at, std::size_t onByte, int mode)
{
    return writeAndSend([&](unsigned char *r) {
        if (quint8(mode) == 0) {
            r[at + onByte] = 0;
        } else {
            r[at + onByte] = 1;
            r[at] = quint8(mode);
        }
    });
}

// Whether the mouse can hold `record` at all (ProtocolDataUpdate refuses
// the others before anything is sent).
bool mouseCanHold(const FlashDataMap &record)
{
    std::uint8_t image[hidusb::dump::kImageSize];
    return hidusb::dump::recordToImage(record, image);
}

// A step of a button's change did not reach the mouse whole, or the mouse
// did not confirm it: from here on nobody knows what it holds. The record
// stays at the last step it confirmed, and the mouse is read again (the
// worker's re-read, which refills the pages from what it holds; a pass
// running now leaves the request to the online check). The user hears of it
// as of a mouse that does not answer: whether the device is gone, stopped
// answering, or answers the online check a moment longer than it answers
// writes, the change did not reach it. It is looked for as a silent mouse
// even when no notice was raised (an import tells of it itself) and even
// when the library has not heard yet that it went silent: the re-read asked
// for now may never come, and the online check reads it in a new attach
// once it answers.
void stepFailed()
{
    offlineRule();
    offlinePending = true;
    reReadRequested = true;
    restartPending = true;
    readDeviceAgain();
}

// Waits until the mouse confirmed holding `sent`, without holding the
// window: the library's wait runs on a thread of its own while the GUI
// thread goes on painting, serving its timers and the report thread's
// hand-overs. User input waits until the step is over (Qt keeps it for the
// next round of the event loop), so a click never runs inside a step and a
// second change waits its turn. Not a nested QEventLoop: one started after
// the application was asked to quit would return at once.
bool confirmedWithoutHolding(const FlashDataMap &sent, int timeoutMs)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !onGuiThread())
        return ProtocolDataConfirmed(&sent, timeoutMs);
    struct Wait
    {
        FlashDataMap record;
        std::atomic<bool> ok{false};
        std::atomic<bool> done{false};
    };
    auto wait = std::make_shared<Wait>();
    wait->record = sent;
    std::thread waiter([wait, timeoutMs, app] {
        wait->ok.store(ProtocolDataConfirmed(&wait->record, timeoutMs));
        wait->done.store(true);
        // Wakes the GUI thread's wait below.
        QMetaObject::invokeMethod(
            app, [] {}, Qt::QueuedConnection);
    });
    ++confirmWaits;
    while (!wait->done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::ExcludeUserInputEvents
                                        | QEventLoop::WaitForMoreEvents);
    --confirmWaits;
    waiter.join();
    if (confirmWaits == 0 && finishAfterWait) {
        finishAfterWait = false;
        QTimer::singleShot(0, app, &finishCutChange);
    }
    return wait->ok.load();
}

// Sends `next` and waits, at most Delay::WriteConfirm, until the mouse has
// confirmed holding it; only then it becomes the current record. The
// caller has made sure the mouse can hold it, so a failed send means the
// device is gone.
bool sendConfirmed(const FlashDataMap &next)
{
    FlashDataMap sent = next;
    if (!ProtocolDataUpdate(&sent)) {
        stepFailed();
        return false;
    }
    if (!confirmedWithoutHolding(sent, delays::ms(delays::Delay::WriteConfirm))) {
        stepFailed();
        return false;
    }
    currentFlashData = sent;
    return true;
}

// How a stepped write went.
enum class Stepped { Done, Offline, NotLoaded, Refused, Failed };

// The last change of buttons cut off between its steps: on which mouse,
// which buttons, and what they were to hold.
struct CutChange
{
    bool pending = false;
    quint16 device = 0;
    FlashDataMap target{};
    std::vector<int> buttons;
};
CutChange cutChange;

// A change of buttons went (done) or stopped (cut): the buttons it touched
// are the ones a later finish may still have to bring to their end.
void noteChange(const FlashDataMap &start, const FlashDataMap &target, bool cut)
{
    const std::vector<int> touched = recordsteps::changedButtons(start, target);
    const quint16 device = currentDevice.get().id;
    if (cutChange.pending && cutChange.device == device) {
        std::vector<int> left;
        for (const int b : cutChange.buttons)
            if (std::find(touched.begin(), touched.end(), b) == touched.end())
                left.push_back(b);
        cutChange.buttons = left;
    } else if (cutChange.pending) {
        cutChange = CutChange{};
    }
    if (!cut || touched.empty()) {
        cutChange.pending = !cutChange.buttons.empty();
        return;
    }
    if (!cutChange.pending)
        cutChange.target = currentFlashData;
    cutChange.pending = true;
    cutChange.device = device;
    for (const int b : touched) {
        cutChange.target.buttonFunctions[b] = target.buttonFunctions[b];
        cutChange.target.keyCombos[b] = target.keyCombos[b];
        cutChange.target.macros[b] = target.macros[b];
        cutChange.buttons.push_back(b);
    }
}

// Takes the mouse from currentFlashData to `target` in the steps of
// recordsteps::stepsBetween, each confirmed before the next; the one way a
// change of a button's function, key sequence or macro reaches the mouse.
// Only what the mouse confirmed becomes the current record. A record the
// mouse cannot hold is refused before anything is sent. `owned` says the
// caller has made sure currentFlashData may be sent (an import after its
// wait for the device's own record).
Stepped writeInSteps(const FlashDataMap &target, bool owned)
{
    if (WriteAction::stopped())
        return Stepped::Offline;
    if (confirmWaits > 0)
        return Stepped::Refused;
    if (!openDeviceAnswers()) {
        offlineRule();
        return Stepped::Offline;
    }
    if (!owned && !currentFlashDataIsOpenDevice())
        return Stepped::NotLoaded;
    if (!mouseCanHold(target))
        return Stepped::Refused;
    if (!currentFlashDataIsOpenDevice()) {
        // Nothing of what the mouse holds is known: every button is parked
        // first, in the same send as the rest of the file. The functions
        // travel in blocks ahead of every key sequence and macro, so no
        // button plays a record of the file before its own type is 0.
        FlashDataMap parked = target;
        for (ButtonFunction &f : parked.buttonFunctions)
            f.type = 0;
        if (!sendConfirmed(parked)) {
            // Any button may be parked now: each is to get the file's
            // binding once the mouse has been read again.
            noteChange(parked, target, true);
            return Stepped::Failed;
        }
    }
    const std::vector<FlashDataMap> steps = recordsteps::stepsBetween(currentFlashData, target);
    if (steps.empty()) {
        // Nothing changes: the record goes as it is, which puts on the
        // mouse whatever of it an earlier cut left unconfirmed.
        FlashDataMap same = currentFlashData;
        return ProtocolDataUpdate(&same) ? Stepped::Done : Stepped::Refused;
    }
    const FlashDataMap start = currentFlashData;
    for (const FlashDataMap &step : steps) {
        if (!sendConfirmed(step)) {
            noteChange(start, target, true);
            return Stepped::Failed;
        }
    }
    noteChange(start, target, false);
    return Stepped::Done;
}

// A button's function and, when `slot` is given, the key sequence or macro
// it plays (slotSize bytes at slotAt), in confirmed steps. True only when
// the mouse confirmed the whole change.
bool bindButton(int button, const ButtonFunction &f, const void *slot, std::size_t slotAt, std::size_t slotSize)
{
    FlashDataMap target = currentFlashData;
    target.buttonFunctions[button] = f;
    if (slot)
        std::memcpy(recordBytes(target) + slotAt, slot, slotSize);
    return writeInSteps(target, false) == Stepped::Done;
}

// Copies first: callers may pass pointers into currentFlashData itself.
template <typename Record>
bool setButtonRecord(int button, const ButtonFunction *function, const Record *record, std::size_t recordsAt)
{
    if (!validButton(button) || !function || !record)
        return false;
    ButtonFunction f;
    Record copy;
    std::memcpy(&f, function, sizeof f);
    std::memcpy(&copy, record, sizeof copy);
    return bindButton(button, f, &copy, recordsAt + sizeof copy * std::size_t(button), sizeof copy);
}

} // namespace

namespace {
WriteAction *currentAction = nullptr;
} // namespace

WriteAction::WriteAction(Notice notice) : root(currentAction ? currentAction : this), notice(notice)
{
    if (!currentAction)
        currentAction = this;
}

WriteAction::~WriteAction()
{
    if (currentAction == this)
        currentAction = nullptr;
}

bool WriteAction::failed() const
{
    return root->hasFailed;
}

bool WriteAction::noteFailure()
{
    if (!currentAction)
        return true;
    const bool first = !currentAction->hasFailed;
    currentAction->hasFailed = true;
    return first && currentAction->notice == OfflineNotice;
}

bool WriteAction::stopped()
{
    return currentAction && currentAction->hasFailed;
}

bool checkDeviceOnline()
{
    if (openDeviceAnswers())
        return true;
    offlineRule();
    return false;
}

bool setReportRate(int code)
{
    return setByte(offsetof(FlashDataMap, reportRate), code);
}
bool setActiveDpiStage(int stage)
{
    return setByte(offsetof(FlashDataMap, activeDpiStage), stage);
}
bool setDpiStageCount(int count)
{
    return setByte(offsetof(FlashDataMap, dpiStageCount), count);
}
bool setLod(int code)
{
    return setByte(offsetof(FlashDataMap, liftOffDistance), code);
}
bool setDebounceTime(int milliseconds)
{
    return setByte(offsetof(FlashDataMap, debounceTime), milliseconds);
}
bool setMotionSync(int on)
{
    return setByte(offsetof(FlashDataMap, motionSync), on);
}
bool setStopCloseTime(int code)
{
    return setByte(offsetof(FlashDataMap, sleepTime), code);
}
bool setStraightLine(int on)
{
    return setByte(offsetof(FlashDataMap, straightLine), on);
}
bool setRippleControl(int on)
{
    return setByte(offsetof(FlashDataMap, rippleControl), on);
}
bool setLightOffWhenMoving(int on)
{
    return setByte(offsetof(FlashDataMap, lightOffWhenMoving), on);
}
bool setPerformance(int on)
{
    return setByte(offsetof(FlashDataMap, performance), on);
}
bool setPerformanceTime(int code)
{
    return setByte(offsetof(FlashDataMap, performanceTime), code);
}
bool setModelChoose(int index)
{
    return setByte(offsetof(FlashDataMap, modelChoose), index);
}
bool set20KOpen(int on)
{
    return setByte(offsetof(FlashDataMap, fps20k), on);
}
bool setWheelDebounce(int milliseconds)
{
    return setByte(offsetof(FlashDataMap, wheelDebounce), milliseconds);
}
bool setReleaseDebounce(int milliseconds)
{
    return setByte(offsetof(FlashDataMap, releaseDebounce), milliseconds);
}

bool setDpiLedBrightness(int value)
{
    return setByte(offsetof(FlashDataMap, dpiLed) + offsetof(DpiLedMode, brightness), value);
}
bool setDpiLedSpeed(int value)
{
    return setByte(offsetof(FlashDataMap, dpiLed) + offsetof(DpiLedMode, speed), value);
}
bool setMouseLightSpeed(int value)
{
    return setByte(offsetof(FlashDataMap, mouseLight) + offsetof(LedBarMode, speed), value);
}
bool setMouseLightBrightness(int value)
{
    return setByte(offsetof(FlashDataMap, mouseLight) + offsetof(LedBarMode, brightness), value);
}

bool setAngle(int degrees)
{
    return writeAndSend([&](unsigned char *r) {
        r[offsetof(FlashDataMap, angleSet)] = 1;
        r[offsetof(FlashDataMap, angle)] = quint8(qint8(degrees));
    });
}

bool setTriggerBit(int bit, bool on)
{
    return writeAndSend([&](unsigned char *r) {
        unsigned char &bits = r[offsetof(FlashDataMap, triggerBits)];
        bits = on ? quint8(bits | bit) : quint8(bits & ~bit);
    });
}

bool setDpiStageCode(int stage, int xCode, int yCode, int flags)
{
    return setStageBytes(stage, offsetof(DpiStage, xCode), xCode, yCode, flags);
}

bool setDpiStageColor(int stage, int red, int green, int blue)
{
    return setStageBytes(stage, offsetof(DpiStage, red), red, green, blue);
}

bool swapDpiStages(const DpiStage *stageA, const DpiStage *stageB, int indexB, int indexA, int active)
{
    if (!stageA || !stageB || !validStage(indexA) || !validStage(indexB))
        return false;
    // Copies first: the callers pass pointers into currentFlashData itself.
    DpiStage a, b;
    std::memcpy(&a, stageA, sizeof a);
    std::memcpy(&b, stageB, sizeof b);
    return writeAndSend([&](unsigned char *r) {
        std::memcpy(r + offsetof(FlashDataMap, dpiStages) + sizeof(DpiStage) * indexA, &a, sizeof a);
        std::memcpy(r + offsetof(FlashDataMap, dpiStages) + sizeof(DpiStage) * indexB, &b, sizeof b);
        r[offsetof(FlashDataMap, activeDpiStage)] = quint8(active);
        r[offsetof(FlashDataMap, dpiStageCount)] = quint8(active + 1);
    });
}

bool setDpiLedMode(int mode)
{
    return setLightMode(offsetof(FlashDataMap, dpiLed), offsetof(DpiLedMode, on), mode);
}

bool setMouseLightMode(int mode)
{
    return setLightMode(offsetof(FlashDataMap, mouseLight), offsetof(LedBarMode, on), mode);
}

bool setMouseLightColor(int red, int green, int blue)
{
    return setThreeBytes(offsetof(FlashDataMap, mouseLight) + offsetof(LedBarMode, red), red, green, blue);
}

bool setButtonFunction(int button, int type, int p1, int p2)
{
    if (!validButton(button))
        return false;
    return bindButton(button, ButtonFunction{quint8(type), quint8(p1), quint8(p2)}, nullptr, 0, 0);
}

bool setButtonKeyCombo(int button, const ButtonFunction *function, const KeyComboRecord *keys)
{
    return setButtonRecord(button, function, keys, offsetof(FlashDataMap, keyCombos));
}

bool setButtonMacro(int button, const ButtonFunction *function, const MacroRecord *macro)
{
    return setButtonRecord(button, function, macro, offsetof(FlashDataMap, macros));
}

bool changeRecord(const std::function<void(FlashDataMap &)> &edit)
{
    if (!edit)
        return false;
    // A button's function or the records it plays go only in confirmed
    // steps: an edit of them here is refused whole, before anything is sent.
    FlashDataMap edited = currentFlashData;
    edit(edited);
    if (recordsteps::changesBindings(currentFlashData, edited))
        return false;
    return writeAndSend([&](unsigned char *r) { std::memcpy(r, &edited, sizeof edited); });
}

namespace {

RecordWrite recordWriteOf(Stepped result)
{
    switch (result) {
    case Stepped::Done:
        return RecordWrite::Sent;
    case Stepped::Offline:
        return RecordWrite::Offline;
    case Stepped::NotLoaded:
        return RecordWrite::NotLoaded;
    case Stepped::Refused:
        return RecordWrite::Refused;
    case Stepped::Failed:
        break;
    }
    return RecordWrite::Failed;
}

} // namespace

RecordWrite replaceRecord(const FlashDataMap &record)
{
    const FlashDataMap target = record; // `record` may be currentFlashData itself
    return recordWriteOf(writeInSteps(target, false));
}

RecordWrite importRecord(const FlashDataMap &record)
{
    const RecordWrite written = replaceRecord(record);
    if (written != RecordWrite::NotLoaded)
        return written;
    const DeviceAttach attach = currentAttach();
    if (!attachIsOpenDevice(attach))
        return RecordWrite::NotLoaded;
    // The device's own record never came: the steps start from the one held,
    // and every block of the file goes, as nothing of the mouse is known.
    const FlashDataMap target = record;
    const RecordWrite stepped = recordWriteOf(writeInSteps(target, true));
    if (stepped == RecordWrite::Sent)
        markFlashDataRead(attach.number);
    return stepped;
}

void finishCutChange()
{
    if (confirmWaits > 0) {
        finishAfterWait = true;
        return;
    }
    if (!cutChange.pending || !currentFlashDataIsOpenDevice())
        return;
    if (cutChange.device != currentDevice.get().id) {
        cutChange = CutChange{};
        return;
    }
    FlashDataMap target = currentFlashData;
    bool parked = false;
    for (const int b : cutChange.buttons) {
        if (currentFlashData.buttonFunctions[b].type != 0 || cutChange.target.buttonFunctions[b].type == 0)
            continue;
        target.buttonFunctions[b] = cutChange.target.buttonFunctions[b];
        target.keyCombos[b] = cutChange.target.keyCombos[b];
        target.macros[b] = cutChange.target.macros[b];
        parked = true;
    }
    if (!parked) {
        // The buttons not parked hold their old binding or the new one: the
        // mouse plays something the user chose, and that stays.
        cutChange = CutChange{};
        return;
    }
    // The change stays noted until the mouse confirmed its end: a finish
    // that cannot start now (the mouse silent again, a new attach begun)
    // or is cut again is tried after the next read.
    WriteAction action(WriteAction::CallerTells);
    if (writeInSteps(target, false) != Stepped::Done)
        return;
    cutChange = CutChange{};
    refillPages(RefillSource::LoadedRecord, currentFlashData);
    // A read asked for before the finish went may still bring the parked
    // buttons back into the record and the pages; a read behind the finish
    // puts what the mouse holds over it.
    UsbServer_ReadAllFlashData();
    emit WriteNotices::instance()->cutChangeFinished();
}

WriteNotices *WriteNotices::instance()
{
    static WriteNotices notices;
    return &notices;
}

bool sendFlashDataIfOnline()
{
    return writeAndSend([](unsigned char *) {});
}

void sendFlashData()
{
    if (confirmWaits == 0 && currentFlashDataIsOpenDevice())
        ProtocolDataUpdate(&currentFlashData);
}

void requestSettingsClear()
{
    if (confirmWaits > 0)
        return;
    settingsClearAnswered = false;
    UsbServer_SetBatteryOptimizeEnable(0);
    sendFlashData();
    UsbServer_SetClearSetting();
}

bool setReceiverLightMode(int mode)
{
    return setReceiverLightBar(
        [](LedBarMode &bar, int m, int, int) {
            bar.mode = quint8(m);
            bar.on = quint8(m) != 0 ? 1 : 0;
        },
        mode);
}

bool setReceiverLightColor(int red, int green, int blue)
{
    return setReceiverLightBar(
        [](LedBarMode &bar, int r, int g, int b) {
            bar.red = quint8(r);
            bar.green = quint8(g);
            bar.blue = quint8(b);
        },
        red, green, blue);
}

bool setReceiverLightSpeed(int value)
{
    return setReceiverLightBar([](LedBarMode &bar, int v, int, int) { bar.speed = quint8(v); }, value);
}

bool setReceiverLightBrightness(int value)
{
    return setReceiverLightBar([](LedBarMode &bar, int v, int, int) { bar.brightness = quint8(v); }, value);
}

bool setReceiverIndicatorLed(int led, int function)
{
    if (led < 0 || led > 2)
        return false;
    return writeReceiver(
        ReceiverRecord::IndicatorLeds, receiverIndicatorLeds,
        [&](DongleIndicatorLeds &leds) {
            unsigned char *bytes = reinterpret_cast<unsigned char *>(&leds);
            bytes[led] = quint8(function);
        },
        &UsbFinderC_SetDongleIndicatorLed, true);
}

bool setReceiverLedInfoChoice(int choice)
{
    return writeReceiver(
        ReceiverRecord::LedInfo, dongleRgb, [&](DongleRGB &rgb) { rgb.ledInfoChoice = quint8(choice); },
        &UsbFinderC_Set4KDongleRGB, false);
}

bool setLongRangeMode(bool on)
{
    if (confirmWaits > 0)
        return false;
    if (!openDeviceAnswers()) {
        offlineRule();
        return false;
    }
    if (!attachIsOpenDevice(currentAttach()))
        return false;
    return UsbFinderC_SetLongRangeMode(currentDevicePath, on ? 1 : 0);
}
