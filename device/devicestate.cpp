/*
 * Defines the process-wide link state: guarded globals, flags and the receiver records. Path texts
 * are interned so the pointers DevicePath hands out never dangle. Each attach gets a fresh number,
 * and a record is credited to one attach and its device. The pages may then send the record only
 * while that attach and device are still current. A three-state slot-change machine, moved by
 * compare-exchange, decides whether a full dump is the slot the mouse now holds.
 */
#include "device/devicestate.h"

#include "device/writer.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

// ---------------------------------------------------------------------------
// DevicePath: every path text ever set is kept in one set whose nodes never
// move, so a pointer handed out stays valid for the life of the process.
namespace {

// Both the mutex and the pool are created on first use. That matters because currentDevicePath's
// constructor calls internPath during static initialization.
std::mutex &pathPoolMutex()
{
    static std::mutex mutex;
    return mutex;
}

const char *internPath(const QByteArray &path)
{
    static std::set<std::string> *pool = new std::set<std::string>; // never freed on purpose
    std::lock_guard<std::mutex> lock(pathPoolMutex());
    // insert returns the existing node for a text already seen, so equal paths share one pointer.
    // Set nodes never move, so the c_str stays valid.
    return pool->insert(std::string(path.constData(), size_t(path.size()))).first->c_str();
}

} // namespace

// The path starts as the interned empty text, so it is never null.
DevicePath::DevicePath() : m_current(internPath(QByteArray())) {}

void DevicePath::set(const QByteArray &path)
{
    // The release store pairs with the acquire load in the conversion operator, so a reader sees
    // the whole text.
    m_current.store(internPath(path), std::memory_order_release);
}

// ---------------------------------------------------------------------------
FlashDataMap currentFlashData{};

Guarded<DeviceAllInfo> currentDevice;
DevicePath currentDevicePath;
Guarded<QString> selectedCacheName;
Guarded<QString> loadedCacheName;
Guarded<QList<DeviceAllInfo>> pageDevices;

namespace {
DongleRGB dongleRgbRecord{};
LedBarMode receiverLedBarRecord{};
DongleIndicatorLeds receiverIndicatorLedsRecord{};

Guarded<DeviceAttach> attachNow;
// Attach numbers are never reused, not even across a reset for tests.
std::atomic<quint64> attachCounter{0};
// The attach currentFlashData was read in (0: none). GUI thread only, but
// atomic so that other threads may ask.
std::atomic<quint64> flashDataReadIn{0};
// The device whose attach that was.
Guarded<DeviceAllInfo> flashDataDevice;
// The same for the receiver records, by ReceiverRecord.
std::atomic<quint64> receiverReadIn[3] = {{0}, {0}, {0}};

// The configuration slot change in progress: none, asked for by the
// program and not yet reported by the mouse, or reported and waiting for the
// new slot's record.
enum SlotChange : int { NoSlotChange, SlotAsked, SlotReported };
// Starts at NoSlotChange. slotChangeAsked() and slotChangeReported() move it forward, and
// takeSlotRead() returns it to NoSlotChange.
std::atomic<int> slotChange{NoSlotChange};
// The slot last asked for; -1 when none.
std::atomic<int> slotAsked{-1};

} // namespace

bool sameDevice(const DeviceAllInfo &a, const DeviceAllInfo &b)
{
    return a.path == b.path && a.id == b.id;
}

DongleRGB *dongleRgb = &dongleRgbRecord;
LedBarMode *receiverLedBar = &receiverLedBarRecord;
DongleIndicatorLeds *receiverIndicatorLeds = &receiverIndicatorLedsRecord;

std::atomic<bool> buttonPageRefreshing{false};
std::atomic<bool> lightPageRefreshing{false};
std::atomic<bool> sensorPageRefreshing{false};
std::atomic<bool> buttonPageRefreshed{false};
std::atomic<bool> lightPageRefreshed{false};
std::atomic<bool> sensorPageRefreshed{false};
std::atomic<bool> uiReady{false};

std::atomic<int> devicePageActive{0};
std::atomic<bool> devicePageParked{false};
std::atomic<bool> onlineCheckEnabled{true};
std::atomic<bool> runRequested{false};
std::atomic<bool> deviceOnline{false};
std::atomic<bool> offlinePending{false};
std::atomic<bool> restartPending{false};
std::atomic<bool> reReadRequested{false};
std::atomic<bool> lastAttachOnline{false};
std::atomic<bool> passOnline{false};
std::atomic<bool> modalOperation{false};
std::atomic<bool> settingsClearAnswered{false};
std::atomic<int> showBatteryValue{0};

QString cacheNameForId(quint16 id)
{
    // Example: id 0x1234 gives "Device_CID34_MID12.bin".
    return QString::asprintf("Device_CID%02X_MID%02X.bin", unsigned(id & 0xFF), unsigned(id >> 8));
}

quint64 beginAttach(const DeviceAllInfo &device)
{
    // The dump a new attach asks for follows any slot command sent before.
    int asked = SlotAsked;
    // Only SlotAsked moves to SlotReported, so the dump this attach reads counts as the new
    // slot's. NoSlotChange and SlotReported are left as they are.
    slotChange.compare_exchange_strong(asked, SlotReported);
    return attachNow.update([&](DeviceAttach &attach) {
        // Pre-increment under the holder's lock makes the first number 1, so 0 still means nothing
        // attached.
        attach.number = ++attachCounter;
        attach.device = device;
        return attach.number;
    });
}

DeviceAttach currentAttach()
{
    return attachNow.get();
}

bool attachIsOpenDevice(const DeviceAttach &attach)
{
    if (attach.number == 0)
        return false;
    const DeviceAttach now = attachNow.get();
    // Both checks are needed: a device change with no new attach fails the second one.
    return now.number == attach.number && sameDevice(now.device, currentDevice.get());
}

bool currentFlashDataReadInAttach()
{
    const DeviceAttach now = attachNow.get();
    return flashDataReadIn.load() == now.number && attachIsOpenDevice(now);
}

bool currentFlashDataIsOpenDevice()
{
    // This adds to currentFlashDataReadInAttach the condition that no slot change waits for its
    // record.
    return slotChange.load() == NoSlotChange && currentFlashDataReadInAttach();
}

void slotChangeAsked(int slot)
{
    // slotAsked is stored before slotChange, so a thread that sees SlotAsked compares against the
    // new slot.
    slotAsked = slot;
    slotChange = SlotAsked;
}

bool slotChangeReported()
{
    // The state is set even from NoSlotChange, so a switch the mouse makes on its own also waits
    // for the next dump.
    slotChange = SlotReported;
    return true;
}

bool slotChangeAnswered(int slot)
{
    int asked = SlotAsked;
    // This is true only when the slot matches and the state is still SlotAsked. Otherwise the
    // state is unchanged and the result is false.
    return slot == slotAsked.load() && slotChange.compare_exchange_strong(asked, SlotReported);
}

bool takeSlotRead()
{
    int reported = SlotReported;
    // SlotAsked gives false and stays as it is: the dump is the old slot's.
    return slotChange.compare_exchange_strong(reported, NoSlotChange) || slotChange.load() == NoSlotChange;
}

bool slotReadPending()
{
    return slotChange.load() != NoSlotChange;
}

void markFlashDataRead(quint64 number)
{
    flashDataReadIn = number;
    const DeviceAttach now = attachNow.get();
    // If attach number has since been replaced, the device is cleared. The empty-path checks below
    // then fail.
    flashDataDevice = now.number == number ? now.device : DeviceAllInfo();
}

bool currentFlashDataIsLastConfirmed()
{
    if (flashDataReadIn.load() == 0 || slotChange.load() != NoSlotChange)
        return false;
    const DeviceAllInfo owner = flashDataDevice.get();
    // Unlike currentFlashDataReadInAttach, the attach number is ignored here; the same path and id
    // are enough.
    return !owner.path.isEmpty() && sameDevice(owner, currentDevice.get());
}

bool currentFlashDataIsAnotherDevicesOfItsName()
{
    if (flashDataReadIn.load() == 0)
        return false;
    const DeviceAllInfo owner = flashDataDevice.get();
    const DeviceAllInfo open = currentDevice.get();
    // Example: two mice with the same id but different paths share one cache name, so this is true
    // when the record was read from the other one.
    return !owner.path.isEmpty() && !sameDevice(owner, open) && cacheNameForId(owner.id) == cacheNameForId(open.id);
}

void markReceiverRecordRead(ReceiverRecord which, quint64 attachNumber)
{
    // The enum's value, 0 to 2, picks the slot in receiverReadIn.
    receiverReadIn[int(which)] = attachNumber;
}

bool receiverRecordIsOpenDevice(ReceiverRecord which)
{
    const DeviceAttach now = attachNow.get();
    return receiverReadIn[int(which)].load() == now.number && attachIsOpenDevice(now);
}

void resetDeviceStateForTests()
{
    // The writer is reset first.
    Writer::instance()->resetForTests();
    std::memset(&currentFlashData, 0, sizeof(FlashDataMap));
    std::memset(&dongleRgbRecord, 0, sizeof(DongleRGB));
    currentDevice = DeviceAllInfo();
    currentDevicePath = QByteArray();
    selectedCacheName = QString();
    loadedCacheName = QString();
    pageDevices = QList<DeviceAllInfo>();
    std::memset(&receiverLedBarRecord, 0, sizeof(LedBarMode));
    std::memset(&receiverIndicatorLedsRecord, 0, sizeof(DongleIndicatorLeds));
    attachNow = DeviceAttach();
    flashDataReadIn = 0;
    flashDataDevice = DeviceAllInfo();
    slotChange = NoSlotChange;
    slotAsked = -1;
    for (std::atomic<quint64> &readIn : receiverReadIn)
        readIn = 0;
    // Every flag in this list starts false. onlineCheckEnabled is set on its own because its start
    // value is true.
    for (std::atomic<bool> *flag :
         {&buttonPageRefreshing, &lightPageRefreshing, &sensorPageRefreshing, &buttonPageRefreshed, &lightPageRefreshed,
          &sensorPageRefreshed, &uiReady, &runRequested, &deviceOnline, &offlinePending, &restartPending,
          &reReadRequested, &lastAttachOnline, &passOnline, &modalOperation, &settingsClearAnswered})
        flag->store(false);
    onlineCheckEnabled = true;
    devicePageActive = 0;
    devicePageParked = false;
    showBatteryValue = 0;
}
