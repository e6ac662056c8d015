#include "device/setters.h"

#include "app/delays.h"
#include "app/postmsg.h"
#include "device/devicestate.h"
#include "device/linkcontrols.h"
#include "device/pagelink.h"
#include "device/recordsteps.h"
#include "device/writer.h"
#include "platform/hidusb/hidusb.h"

#include <cstddef>
#include <cstring>
#include <memory>

namespace {

constexpr int kButtons = int(sizeof(FlashDataMap::buttonFunctions) / sizeof(ButtonFunction));
constexpr int kDpiStages = int(sizeof(FlashDataMap::dpiStages) / sizeof(DpiStage));

// The mouse is silent: no notice while a page refills itself from device data
// (its handlers would otherwise raise one notice per control it sets), and
// one per user action.
// A wait notice (`onceASilence`) tells of a silence nobody told of yet; a
// change the user just made is told of always.
void offlineRule(quint64 action = 0, bool onceASilence = false)
{
    // Shown silent at once, also when no notice tells of it.
    emit WriteNotices::instance()->mouseSilent();
    Writer *writer = Writer::instance();
    if (action && !writer->tellSilenceOnce(action))
        return;
    if (buttonPageRefreshing || lightPageRefreshing || sensorPageRefreshing)
        return;
    if (!writer->silenceUntold(onceASilence))
        return;
    emit PostMsg::instance()->SigMouseOffLineo(0);
}

// The checks every change of the record passes before the writer takes it:
// the mouse answers, its record is the open device's, and it can hold the
// result.
bool takeChange(Writer::Kind kind, const RecordEdit &edit, bool owned = false, quint64 action = 0)
{
    if (!openDeviceAnswers()) {
        offlineRule(action);
        return false;
    }
    if (!owned && !currentFlashDataIsOpenDevice())
        return false;
    FlashDataMap next = currentFlashData;
    edit.apply(next);
    if (!Writer::canHold(next))
        return false;
    Writer::Change change;
    change.kind = kind;
    change.edit = edit;
    change.parkAll = owned;
    change.action = action;
    Writer::instance()->submit(std::move(change));
    return true;
}

// Edits a copy of the record as shown; the bytes the edit changed are the
// change.
template <typename Write>
bool writeAndSend(Write write)
{
    FlashDataMap next = currentFlashData;
    write(recordBytes(next));
    RecordEdit edit = RecordEdit::between(currentFlashData, next);
    return takeChange(Writer::Kind::Fields, edit);
}

// The receiver's records: the same rules, sent by the writer off the GUI
// thread; the held record follows once the receiver took it. Each change is
// made when it goes, on the record as the receiver took the changes ahead of
// it: two changes in a row both land, and a change the receiver refused is
// not carried to it by the next one.
template <typename Record, typename Edit>
bool writeReceiver(ReceiverRecord which, Record *held, Edit edit, bool (*send)(const char *, const Record *),
                   bool thenSendRecord)
{
    if (!openDeviceAnswers()) {
        offlineRule();
        return false;
    }
    if (!receiverRecordIsOpenDevice(which))
        return false;
    const QByteArray path = currentDevicePath.toByteArray();
    auto next = std::make_shared<Record>(*held);
    Writer::Change change;
    change.kind = Writer::Kind::Receiver;
    change.receiverBuild = [held, next, edit, path, send]() -> std::function<bool()> {
        *next = *held;
        edit(*next);
        // The copy the thread sends is made here and never touched after.
        const Record sent = *next;
        return [path, sent, send] { return send(path.constData(), &sent); };
    };
    change.receiverTaken = [held, next, thenSendRecord] {
        *held = *next;
        if (thenSendRecord)
            sendFlashData();
    };
    Writer::instance()->submit(std::move(change));
    return true;
}

bool setReceiverLightBar(void (*edit)(LedBarMode &, int, int, int), int a, int b = 0, int c = 0)
{
    return writeReceiver(
        ReceiverRecord::LightBar, receiverLedBar, [edit, a, b, c](LedBarMode &bar) { edit(bar, a, b, c); },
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

// A button's function and, when `slot` is given, the key sequence or macro
// it plays (slotSize bytes at slotAt): the whole button goes, so that a
// finish of a cut change knows what it was to hold.
bool bindButton(int button, const ButtonFunction &f, const void *slot, std::size_t slotAt, std::size_t slotSize,
                quint64 action)
{
    RecordEdit edit;
    edit.set(offsetof(FlashDataMap, buttonFunctions) + sizeof(ButtonFunction) * std::size_t(button), &f, sizeof f);
    if (slot)
        edit.set(slotAt, slot, slotSize);
    return takeChange(Writer::Kind::Bindings, edit, false, action);
}

// Copies first: callers may pass pointers into currentFlashData itself.
template <typename Record>
bool setButtonRecord(int button, const ButtonFunction *function, const Record *record, std::size_t recordsAt,
                     quint64 action)
{
    if (!validButton(button) || !function || !record)
        return false;
    ButtonFunction f;
    Record copy;
    std::memcpy(&f, function, sizeof f);
    std::memcpy(&copy, record, sizeof copy);
    return bindButton(button, f, &copy, recordsAt + sizeof copy * std::size_t(button), sizeof copy, action);
}

} // namespace

quint64 lastChangeId()
{
    return Writer::instance()->lastSubmitted();
}

int changeOutcome(quint64 id)
{
    return Writer::instance()->outcome(id);
}

int slotChangeWaitsFor(quint64 id)
{
    return Writer::instance()->slotSetAsideFor(id);
}

void whenChangeDone(quint64 id, QObject *context, std::function<void(bool)> then)
{
    Writer::instance()->whenDone(id, context, std::move(then));
}

bool writerIdle()
{
    return Writer::instance()->idle();
}

bool writerQuitting()
{
    return Writer::instance()->quittingNow();
}

void whenWriterQuits(QObject *context, std::function<void()> then)
{
    QObject::connect(Writer::instance(), &Writer::quitBegun, context, std::move(then));
}

WriteAction::WriteAction(Notice notice, int pauseMs)
    : m_action(Writer::instance()->beginAction(notice == CallerTells, pauseMs))
{}

WriteAction::~WriteAction()
{
    Writer::instance()->endAction(m_action);
}

bool WriteAction::failed() const
{
    return Writer::instance()->actionFailed(m_action);
}

void tellMouseSilent(quint64 action)
{
    // The wait of a user action (a restore) tells once with what the writer
    // told for the same silence; a wait of its own tells each time.
    offlineRule(action, action != 0);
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

bool setButtonFunction(int button, int type, int p1, int p2, quint64 action)
{
    if (!validButton(button))
        return false;
    return bindButton(button, ButtonFunction{quint8(type), quint8(p1), quint8(p2)}, nullptr, 0, 0, action);
}

bool setButtonKeyCombo(int button, const ButtonFunction *function, const KeyComboRecord *keys, quint64 action)
{
    return setButtonRecord(button, function, keys, offsetof(FlashDataMap, keyCombos), action);
}

bool setButtonMacro(int button, const ButtonFunction *function, const MacroRecord *macro, quint64 action)
{
    return setButtonRecord(button, function, macro, offsetof(FlashDataMap, macros), action);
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
    return takeChange(Writer::Kind::Fields, RecordEdit::between(currentFlashData, edited));
}

ChangePlace changePlaceNow()
{
    return Writer::instance()->placeNow();
}

RecordWrite replaceRecord(const FlashDataMap &record, quint64 action, const ChangePlace &place)
{
    if (!openDeviceAnswers()) {
        offlineRule(action);
        return RecordWrite::Offline;
    }
    // A file chosen over a slot the mouse has left since is that slot's: the
    // new slot's record, on its way, is not what it waits for.
    const bool leftSlot = place.known && place.slot >= 0 && slotReadPending();
    if (!currentFlashDataIsOpenDevice() && !leftSlot)
        return RecordWrite::NotLoaded;
    if (!Writer::canHold(record))
        return RecordWrite::Refused;
    // Every byte of the file is the user's word, also where it equals what
    // the mouse holds now: a cut change noted for a button is overruled.
    Writer::Change change;
    change.kind = Writer::Kind::Import;
    change.edit = RecordEdit::whole(record);
    change.action = action;
    change.place = place;
    Writer::instance()->submit(std::move(change));
    return RecordWrite::Taken;
}

RecordWrite importRecord(const FlashDataMap &record, quint64 action, const ChangePlace &place)
{
    const RecordWrite written = replaceRecord(record, action, place);
    if (written != RecordWrite::NotLoaded)
        return written;
    const DeviceAttach attach = currentAttach();
    if (!attachIsOpenDevice(attach))
        return RecordWrite::NotLoaded;
    if (!Writer::canHold(record))
        return RecordWrite::Refused;
    // The device's own record never came: every block of the file goes,
    // every button parked first, as nothing of the mouse is known. From
    // here on the record held is the file's.
    currentFlashData = record;
    markFlashDataRead(attach.number);
    Writer *writer = Writer::instance();
    writer->recordRead(record, 0, 0); // the file's, read from no mouse
    Writer::Change change;
    change.kind = Writer::Kind::Import;
    change.edit = RecordEdit::whole(record);
    change.parkAll = true;
    change.action = action;
    change.place = place;
    writer->submit(std::move(change));
    return RecordWrite::Taken;
}

bool sendFlashDataIfOnline()
{
    return takeChange(Writer::Kind::Resend, RecordEdit());
}

namespace {
void resend(bool repairsOnly)
{
    if (!currentFlashDataIsOpenDevice())
        return;
    Writer::Change change;
    change.kind = Writer::Kind::Resend;
    change.quiet = true;
    change.repairsOnly = repairsOnly;
    Writer::instance()->submit(std::move(change));
}
} // namespace

void sendFlashData()
{
    resend(false);
}

void sendFlashDataBack()
{
    resend(true);
}

void requestSettingsClear(quint64 action)
{
    Writer::Change change;
    change.kind = Writer::Kind::SettingsClear;
    change.action = action;
    Writer::instance()->submit(std::move(change));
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
        [led, function](DongleIndicatorLeds &leds) {
            unsigned char *bytes = reinterpret_cast<unsigned char *>(&leds);
            bytes[led] = quint8(function);
        },
        &UsbFinderC_SetDongleIndicatorLed, true);
}

bool setReceiverLedInfoChoice(int choice)
{
    return writeReceiver(
        ReceiverRecord::LedInfo, dongleRgb, [choice](DongleRGB &rgb) { rgb.ledInfoChoice = quint8(choice); },
        &UsbFinderC_Set4KDongleRGB, false);
}

bool setLongRangeMode(bool on)
{
    if (!openDeviceAnswers()) {
        offlineRule();
        return false;
    }
    if (!attachIsOpenDevice(currentAttach()))
        return false;
    const QByteArray path = currentDevicePath.toByteArray();
    Writer::Change change;
    change.kind = Writer::Kind::Receiver;
    change.receiverSend = [path, on] { return UsbFinderC_SetLongRangeMode(path.constData(), on ? 1 : 0); };
    Writer::instance()->submit(std::move(change));
    return true;
}
