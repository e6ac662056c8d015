/*
 * Gives tests and tools control over the simulated hardware. Each call forwards to the Library
 * singleton, its SimTransport or the screen device. Reads go through inspect() with a lambda that
 * copies one value out, and changes go through control() with a lambda that returns false when the
 * device is of the wrong type. Scenario loading picks, in order, the scenario from the environment
 * variable or the built-in default. waitIdle() polls the library until it is idle twice in a row.
 */
#include "platform/hidusb/simcontrol.h"

#include "platform/hidusb/dumpformat.h"
#include "platform/hidusb/hexid.h"
#include "platform/hidusb/library.h"
#include "platform/hidusb/screendevice.h"

#include <QElapsedTimer>

#include <chrono>
#include <cstring>
#include <thread>

namespace hidusb {
namespace sim {

namespace {
Library &lib()
{
    return Library::instance();
}
SimTransport &simulator()
{
    return Library::instance().sim();
}

// One value read from a device under the simulator's lock; `fallback` when
// there is no device of that id.
template <typename T, typename Get>
T inspectDevice(const QString &id, T fallback, Get get)
{
    // The value stays `fallback` unless inspect() runs the lambda for a device with this id.
    T value = fallback;
    simulator().inspect(id, [&](const SimDevice &d) { value = get(d); });
    return value;
}

bool setMouseAwake(const QString &id, bool awake)
{
    // The lambda refuses receivers, so sleep() and wake() on a receiver id change nothing.
    // control()'s result is returned unchanged.
    return simulator().control(id, [awake](SimDevice &d) {
        if (d.type != SimDevice::Mouse)
            return false;
        d.awake = awake;
        return true;
    });
}
} // namespace

bool loadScenarioJson(const QByteArray &json, QString *error)
{
    return lib().loadScenario(json, error);
}

bool loadScenarioFile(const QString &fileName, QString *error)
{
    QByteArray json;
    QString reason;
    // Read failures get the file name in front of the reason. Parse failures from loadScenario are
    // passed on without it.
    if (!readScenarioFile(fileName, &json, &reason)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, reason);
        return false;
    }
    return lib().loadScenario(json, error);
}

void loadDefaultScenario()
{
    // Any failure to load is ignored, since both the result and the error are dropped.
    lib().loadScenario(defaultScenarioJson(), nullptr);
}

QByteArray defaultScenarioJson()
{
    // environmentScenario() returns JSON only after parseScenario has accepted it, so a broken
    // file falls back to the built-in scenario.
    const QByteArray json = environmentScenario(nullptr);
    return json.isEmpty() ? defaultScenario() : json;
}

void restart()
{
    lib().restart();
}

QStringList deviceIds()
{
    return simulator().ids();
}
QString pathOf(const QString &id)
{
    return simulator().pathOf(id);
}

bool isPlugged(const QString &id)
{
    return inspectDevice<bool>(id, false, [](const SimDevice &d) { return d.plugged; });
}

bool inBootMode(const QString &id)
{
    return inspectDevice<bool>(id, false, [](const SimDevice &d) { return d.bootMode; });
}

bool plug(const QString &id)
{
    // A pending cut is called off before the device is plugged, so it cannot unplug the device
    // again straight afterwards. idAsked starts again from 0 on every plug.
    simulator().endCut(id);
    return simulator().control(id, [](SimDevice &d) {
        d.plugged = true;
        d.idAsked = 0;
        return true;
    });
}

bool unplug(const QString &id)
{
    // Applies to receivers and mice alike. A flash in progress stops, and a pairState of 1 returns
    // to 0 while other states are kept.
    return simulator().control(id, [](SimDevice &d) {
        d.plugged = false;
        d.flashActive = false;
        d.pairState = d.pairState == 1 ? 0 : d.pairState;
        return true;
    });
}

bool cutAfter(const QString &id, int packets, Cut how)
{
    return simulator().cutAfter(id, packets, how);
}

bool pullOutAfter(const QString &id, int packets)
{
    return cutAfter(id, packets, Cut::PullOut);
}

bool dropPacketAfter(const QString &id, int packets)
{
    return simulator().dropPacketAfter(id, packets);
}

bool dropAnswerAfter(const QString &id, int packets)
{
    return simulator().dropAnswerAfter(id, packets);
}

void setRoundTrip(int milliseconds)
{
    simulator().setRoundTrip(milliseconds);
}

int roundTrip()
{
    return simulator().roundTrip();
}

bool sleep(const QString &id)
{
    return setMouseAwake(id, false);
}
bool wake(const QString &id)
{
    // Only wake() calls off a pending cut; sleep() leaves it armed.
    simulator().endCut(id);
    return setMouseAwake(id, true);
}

bool pressDpiButton(const QString &id, int step)
{
    return simulator().pressDpi(id, step);
}
bool pressSlotButton(const QString &id)
{
    return simulator().pressSlot(id);
}
bool pressReportRateButton(const QString &id)
{
    return simulator().pressRate(id);
}
bool setBattery(const QString &id, int level, bool charging)
{
    return simulator().battery(id, level, charging);
}
bool pressReceiverLedButton(const QString &id)
{
    return simulator().receiverLedButton(id);
}
bool switchOffLongRange(const QString &id)
{
    return simulator().longRangeOff(id);
}

bool setPairingOutcome(const QString &id, bool success)
{
    return simulator().control(id, [success](SimDevice &d) {
        if (d.type != SimDevice::Receiver)
            return false;
        d.pairOutcome = success;
        return true;
    });
}

bool rejectNextWrites(const QString &id, int count)
{
    return simulator().control(id, [count](SimDevice &d) {
        // A negative count clears the rejection rather than being stored.
        d.rejectWrites = count < 0 ? 0 : count;
        return true;
    });
}

bool setAnswerNothing(const QString &id, bool silent)
{
    return simulator().control(id, [silent](SimDevice &d) {
        d.answerNothing = silent;
        return true;
    });
}

bool failFlashAt(const QString &id, int percent)
{
    return simulator().control(id, [percent](SimDevice &d) {
        // The range is checked inside the lambda, so the device must exist before a bad percent is
        // refused. The limits -1..100 are the same as the scenario's "failFlashAt".
        if (percent < -1 || percent > 100)
            return false;
        d.failFlashAt = percent;
        return true;
    });
}

void loseNextFinishedReport()
{
    Library::instance().loseNextFinishedReport();
}

void holdResends(bool hold)
{
    Library::instance().holdResends(hold);
}

bool waitResendHeld(int timeoutMs)
{
    return Library::instance().waitResendHeld(timeoutMs);
}

bool pressSlotButtonAtNextSend(const QString &id)
{
    // An unknown id or a receiver gives -1, so nothing is armed and false is returned.
    if (activeSlot(id) < 0)
        return false;
    // The id is captured by value because the hook runs later, during the next send. The wait of
    // up to 5000 ms for the library's pending read happens only when the press succeeded.
    Library::instance().beforeNextSend([id] {
        if (simulator().pressSlot(id))
            Library::instance().waitAwaitingRead(5000);
    });
    return true;
}

void setFlashDuration(int milliseconds)
{
    simulator().setFlashDuration(milliseconds);
}

bool factoryReset(const QString &id)
{
    return simulator().factoryReset(id);
}

bool flashRecord(const QString &id, FlashDataMap *record, int slot)
{
    bool ok = false;
    simulator().inspect(id, [&](const SimDevice &d) {
        if (d.type != SimDevice::Mouse || !record)
            return;
        // Any negative slot means the active one. A slot at or past kConfigSlots leaves `ok`
        // false, as do a receiver id and a null record.
        const int s = slot < 0 ? d.activeSlot : slot;
        if (s >= kConfigSlots)
            return;
        ok = dump::imageToRecord(d.flash[static_cast<std::size_t>(s)].data(), dump::kImageSize, record);
    });
    return ok;
}

QByteArray flashImage(const QString &id, int slot)
{
    QByteArray out;
    simulator().inspect(id, [&](const SimDevice &d) {
        if (d.type != SimDevice::Mouse)
            return;
        // The result is empty for a receiver, an unknown id or a slot out of range. Otherwise it
        // holds the whole image of that slot.
        const int s = slot < 0 ? d.activeSlot : slot;
        if (s >= kConfigSlots)
            return;
        const Image &img = d.flash[static_cast<std::size_t>(s)];
        out = QByteArray(reinterpret_cast<const char *>(img.data()), static_cast<int>(img.size()));
    });
    return out;
}

int activeSlot(const QString &id)
{
    return inspectDevice<int>(id, -1,
                              [](const SimDevice &d) { return d.type == SimDevice::Mouse ? d.activeSlot : -1; });
}

int firmwareVersion(const QString &id)
{
    return inspectDevice<int>(id, -1, [](const SimDevice &d) { return d.version; });
}

bool pcDriverStatus(const QString &id)
{
    return inspectDevice<bool>(id, false, [](const SimDevice &d) { return d.driverStatus; });
}

bool batteryOptimize(const QString &id)
{
    return inspectDevice<bool>(id, false, [](const SimDevice &d) { return d.batteryOptimize; });
}

bool longRange(const QString &id)
{
    return inspectDevice<bool>(id, false, [](const SimDevice &d) { return d.longRange; });
}

DongleRGB dongleRgb(const QString &id)
{
    return inspectDevice<DongleRGB>(id, DongleRGB{}, [](const SimDevice &d) { return d.rgb; });
}

LedBarMode dongleLightBar(const QString &id)
{
    return inspectDevice<LedBarMode>(id, LedBarMode{}, [](const SimDevice &d) { return d.bar; });
}

DongleIndicatorLeds dongleIndicatorLeds(const QString &id)
{
    return inspectDevice<DongleIndicatorLeds>(id, DongleIndicatorLeds{}, [](const SimDevice &d) { return d.leds; });
}

QString flashFileName(const QString &id)
{
    return SimTransport::flashFile(id);
}

Counters counters()
{
    // Packet and byte counts come from the transport. Block and rejection counts come from the
    // library itself.
    const TransportCounters t = lib().transport().counters();
    Counters c;
    c.packetsToDevice = t.packetsToDevice;
    c.bytesToDevice = t.bytesToDevice;
    c.packetsFromDevice = t.packetsFromDevice;
    c.bytesFromDevice = t.bytesFromDevice;
    c.recordBlocksWritten = lib().blocksWritten();
    c.writesRejected = lib().writesRejected();
    return c;
}

void resetCounters()
{
    lib().resetCounters();
}
QVector<JournalEntry> journal()
{
    return lib().journalEntries();
}
void clearJournal()
{
    lib().clearJournal();
}
void setJournalEnabled(bool enabled)
{
    lib().setJournalEnabled(enabled);
}

bool waitIdle(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // `quiet` counts consecutive idle looks and drops back to 0 whenever a look finds work in
    // flight.
    int quiet = 0;
    // At least two looks, however late a loaded machine wakes this thread
    // for the second: a short wait is a question about now, not a window
    // the machine may miss.
    for (int looks = 1;; ++looks) {
        // Idle twice in a row: nothing was in flight between the looks.
        quiet = lib().idle() ? quiet + 1 : 0;
        if (quiet >= 2)
            return true;
        // The timeout is checked only from the second look on. With timeoutMs 0, an idle first and
        // second look still return true. If the second look finds work after any elapsed time, the
        // call returns false.
        if (looks >= 2 && timer.elapsed() > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ----- a device with a small screen ------------------------------------------
bool plugScreen(const QString &vid, const QString &pid)
{
    std::uint16_t v = 0, p = 0;
    // Both texts must parse as hex ids. Otherwise nothing is plugged.
    if (!parseHexId(vid, &v) || !parseHexId(pid, &p))
        return false;
    screendevice::plug(v, p);
    return true;
}

void unplugScreen()
{
    screendevice::unplug();
}

void setScreenBadEchoes(int count)
{
    screendevice::setBadEchoes(count);
}
void setScreenSilent(bool silent)
{
    screendevice::setSilent(silent);
}
QList<QByteArray> screenPackets()
{
    return screendevice::received();
}
void clearScreenPackets()
{
    screendevice::clearReceived();
}

} // namespace sim
} // namespace hidusb
