#include "device/reportdecoder.h"

#include "app/configini.h"
#include "app/delays.h"
#include "app/postmsg.h"
#include "device/devicestate.h"
#include "device/pagelink.h"
#include "device/upgraderecord.h"
#include "device/worker.h"
#include "device/writer.h"
#include "platform/hidusb/hidusb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVector>
#include <memory>
#include <mutex>

#include <cstddef>
#include <cstring>

namespace {

// Settings-reset state: each settings-cleared report asks for one more key
// reset of the mouse it came from (the open device at the report), which the
// first dump of that mouse decoded after it takes (and skips the receiver's
// reads). A dump of another device neither takes it nor is changed by it: a
// clear whose record was never read (the link cut in between) stays owed to
// its own mouse, and the dump that reads it once it is opened again takes it.
// A dump whose decode began before the report came in takes none and leaves
// the one asked for to the next: the reset never depends on which of the
// reads on their way is answered first. Counted, not flagged, so that a dump
// ending meanwhile cannot drop a reset asked while it was decoded; a mouse's
// counts stay for the run, so that such a dump never meets counts started
// anew.
struct KeyResets
{
    DeviceAllInfo device; // compared by sameDevice()
    quint64 asked = 0;
    quint64 taken = 0;
};
std::mutex keyResetMutex;
QVector<KeyResets> keyResets;

// The counts of `device`, nullptr when none was ever asked for it. Under
// keyResetMutex.
KeyResets *keyResetsOf(const DeviceAllInfo &device)
{
    for (KeyResets &resets : keyResets)
        if (sameDevice(resets.device, device))
            return &resets;
    return nullptr;
}

void askKeyReset(const DeviceAllInfo &device)
{
    std::lock_guard<std::mutex> lock(keyResetMutex);
    KeyResets *resets = keyResetsOf(device);
    if (!resets) {
        keyResets.append(KeyResets{device, 0, 0});
        resets = &keyResets.last();
    }
    ++resets->asked;
}

// The resets asked of `device` so far; *owed tells whether some of them are
// not taken yet.
quint64 keyResetsAskedOf(const DeviceAllInfo &device, bool *owed)
{
    std::lock_guard<std::mutex> lock(keyResetMutex);
    const KeyResets *resets = keyResetsOf(device);
    *owed = resets && resets->asked != resets->taken;
    return resets ? resets->asked : 0;
}

// The resets asked of `device` up to `asked` are taken.
void takeKeyResets(const DeviceAllInfo &device, quint64 asked)
{
    std::lock_guard<std::mutex> lock(keyResetMutex);
    KeyResets *resets = keyResetsOf(device);
    if (resets && resets->taken < asked)
        resets->taken = asked;
}

// --- the at-most-once-per-interval re-read gate ---------------------------
std::mutex reReadMutex;
QElapsedTimer monotonic;
qint64 (*reReadClock)() = nullptr;
qint64 reReadStartedAt = 0;

qint64 nowMs()
{
    if (reReadClock)
        return reReadClock();
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

// 0 (and the interval restarts) when more than Delay::ReReadLimit has
// passed since the last restart, else how long until it has.
qint64 reReadWait()
{
    std::lock_guard<std::mutex> lock(reReadMutex);
    const qint64 now = nowMs();
    const qint64 limit = delays::ms(delays::Delay::ReReadLimit);
    if (now - reReadStartedAt <= limit)
        return limit - (now - reReadStartedAt) + 1;
    reReadStartedAt = now;
    return 0;
}

} // namespace

// The new slot's record is read at once, or as soon as the interval since
// the last full re-read has passed: a slot change is never left unread,
// and nothing is sent until it has been read (slotReadPending()).
void askSlotRead()
{
    if (!slotReadPending())
        return;
    const qint64 wait = reReadWait();
    if (wait == 0) {
        restartPending = true;
        reReadRequested = true;
        runOnGuiThread([] { checkOnlineSoon(); });
        return;
    }
    runOnGuiThread([wait] { QTimer::singleShot(int(wait), QCoreApplication::instance(), [] { askSlotRead(); }); });
}

namespace {

// --- helpers ----------------------------------------------------------------
QString driveGroup(const DeviceAllInfo &device)
{
    return QStringLiteral("Drive") + QString::number(device.modelIndex + 1);
}

// Item `index` of a catalogue list as a number; `fallback` when the list is
// shorter or the item is not a number.
int catalogueItem(const QString &group, const QString &key, int index, int fallback)
{
    const QStringList items = ConfigIni::instance()->valueList(group, key);
    if (index >= items.size())
        return fallback;
    bool ok = false;
    const int value = items.at(index).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// A field the mouse reports goes into currentFlashData only while that is
// the mouse's own record: a cache or another device's record stays as it was
// read, and nothing is sent until the mouse itself has been read.
void writeRecordBytes(std::size_t offset, const void *bytes, std::size_t length)
{
    runOnGuiThread([&] {
        if (currentFlashDataIsOpenDevice())
            Writer::instance()->mouseChanged(offset, bytes, length);
    });
}

// What the mouse changed itself goes into the writer's record; a change on
// its way goes on from it, and the record as it stands follows in its turn.
void sendIfOwned()
{
    runOnGuiThread([] { sendFlashDataBack(); });
}

// Decodes a light report into its sub-record and returns a copy of the whole
// record for the signal, in one hand-over, so that no setter's write falls
// between the read and the write back.
template <typename Light>
FlashDataMap takeLightRecord(std::size_t at, const unsigned char *payload,
                             void (*decode)(const unsigned char *, Light *))
{
    Light light;
    std::memset(&light, 0, sizeof light);
    FlashDataMap copy;
    runOnGuiThread([&] {
        std::memcpy(&copy, &currentFlashData, sizeof copy);
        std::memcpy(&light, recordBytes(copy) + at, sizeof light);
        decode(payload, &light);
        std::memcpy(recordBytes(copy) + at, &light, sizeof light);
        if (currentFlashDataIsOpenDevice())
            Writer::instance()->mouseChanged(at, &light, sizeof light);
    });
    return copy;
}

QString versionText(int version)
{
    return QStringLiteral("v") + QString::number((version >> 8) & 0xFF) + QLatin1Char('.')
           + QString::asprintf("%02X", unsigned(version & 0xFF));
}

// --- report kinds -------------------------------------------------------------
void decodeBattery(const unsigned char *payload)
{
    unsigned char status[4] = {};
    GetDeviceBatteryStatus(payload, status);
    emit PostMsg::instance()->SigBattery(status[1] != 0, status[0], showBatteryValue == 1);
}

// The receiver's LED information choice and long range, read in the
// writer's turn, behind the receiver writes queued before them (a settings
// reset's defaults among them): a read on its own would overtake them and
// bring back what they replace. Neither the take of the record nor this
// thread waits for them; the pages hear what was read once it is in. A
// silent mouse skips them. GUI thread.
void readReceiverRecords(const DeviceAllInfo &device, const DeviceAttach &attach)
{
    struct Read
    {
        std::mutex mutex; // the thread checker sees the hand-over through it
        DongleRGB rgb{};
        bool rgbRead = false;
        unsigned char longRange = 's'; // tells "no answer" apart from 0 and 1
    };
    auto read = std::make_shared<Read>();
    const QByteArray path = device.path.toLocal8Bit();
    const bool wired = device.wired;
    Writer::Change change;
    change.kind = Writer::Kind::Receiver;
    change.readOnly = true;
    change.receiverBuild = [read, path, wired]() -> std::function<bool()> {
        // The record as held once the writes ahead were taken: what the
        // receiver leaves out of its answer stays so.
        {
            std::lock_guard<std::mutex> lock(read->mutex);
            std::memcpy(&read->rgb, dongleRgb, sizeof read->rgb);
        }
        return [read, path, wired] {
            std::lock_guard<std::mutex> lock(read->mutex);
            if (!wired)
                read->rgbRead = UsbFinderC_Get4KDongleRGBValue(path.constData(), &read->rgb);
            UsbFinderC_GetLongRangeMode(path.constData(), &read->longRange);
            return true;
        };
    };
    change.receiverTaken = [read, wired, attach] {
        if (!attachIsOpenDevice(attach))
            return; // another device's receiver by now
        bool showRgb = false;
        bool longRange = false;
        {
            std::lock_guard<std::mutex> lock(read->mutex);
            if (!wired) {
                if (read->rgbRead) {
                    std::memcpy(dongleRgb, &read->rgb, sizeof read->rgb);
                    markReceiverRecordRead(ReceiverRecord::LedInfo, attach.number);
                }
                showRgb = dongleRgb->ledInfoChoice != 0;
            }
            longRange = read->longRange != 's' && read->longRange != 0;
        }
        if (showRgb || longRange)
            emitOffGuiThread([showRgb, longRange] {
                PostMsg *hub = PostMsg::instance();
                if (showRgb)
                    emit hub->SigRGBValue(dongleRgb);
                if (longRange)
                    emit hub->SigLongRangeMode(true);
            });
    };
    Writer::instance()->submit(std::move(change));
}

void decodeFullDump(const unsigned char *payload)
{
    // The dump belongs to the attach whose report delivery brought it in.
    // When the open device has changed since (a takeover by the cable, another
    // device chosen), it is not the open device's record: that device's own
    // attach reads it.
    const DeviceAttach attach = currentAttach();
    if (!attachIsOpenDevice(attach))
        return;

    // Parse into a record of our own; currentFlashData is replaced in one
    // step further down, so nobody ever sees it half-parsed or zeroed.
    FlashDataMap parsed;
    std::memset(&parsed, 0, sizeof parsed);
    if (!ProtocolDataParser(payload, &parsed))
        return; // not a dump after all: never take over or send a zeroed record

    const DeviceAllInfo device = currentDevice.get(); // the attached device, as known now
    loadedCacheName = cacheNameForId(device.id);
    // Looked at once, before anything of this dump is asked or taken: the
    // resets owed by this mouse's own clears, none of another device's.
    bool clearKeys = false;
    const quint64 resetsAsked = keyResetsAskedOf(attach.device, &clearKeys);

    // Follow-up reads.
    UsbServer_ReadDPILed();
    UsbServer_ReadBatteryLevel();
    UsbServer_ReadVersion();
    UsbServer_ReadConfig();

    // The connection icon.
    emit PostMsg::instance()->SigIsUsb(device.wired, true);

    // After a settings reset the key records go too, except those of buttons
    // whose catalogue default is a key ("0x05"); a missing or short list
    // keeps nothing. They go as a change of the writer's, on top of what
    // the mouse holds.
    FlashDataMap cleared = parsed;
    if (clearKeys) {
        QVector<int> keptKeyButtons;
        const QString group = driveGroup(device);
        for (int i = 1; i <= 16; ++i) {
            const QStringList items =
                ConfigIni::instance()->valueList(group, QStringLiteral("KeyParam") + QString::number(i));
            if (!items.isEmpty() && items.first().trimmed() == QLatin1String("0x05"))
                keptKeyButtons.append(i - 1);
        }
        // With no button kept this clears every key sequence and macro.
        for (int b = 0; b < 16; ++b) {
            if (!keptKeyButtons.contains(b))
                std::memset(&cleared.keyCombos[b], 0, sizeof cleared.keyCombos[b]);
            std::memset(&cleared.macros[b], 0, sizeof cleared.macros[b]);
        }
    }

    // Take the record over in one step, unless the open device changed
    // while the dump was decoded.
    bool taken = false;
    bool outdated = false;
    runOnGuiThread([&] {
        if (!attachIsOpenDevice(attach))
            return;
        // Asked for before a write that went out since (the GUI thread
        // sends every record, so none can follow this look before the take):
        // the mouse holds that write, the dump does not.
        if (ProtocolDataOutdated(payload)) {
            outdated = true;
            return;
        }
        std::memcpy(&currentFlashData, &parsed, sizeof parsed);
        markFlashDataRead(attach.number);
        // A dump from before a slot change the program asked for is the old
        // slot's: shown, never sent.
        const bool slotRead = takeSlotRead();
        Writer *writer = Writer::instance();
        unsigned long long readNumber = 0;
        unsigned long long turns = 0;
        ProtocolDataHandedRecord(&readNumber, &turns);
        writer->recordRead(parsed, readNumber, turns);
        if (clearKeys && std::memcmp(&cleared, &parsed, sizeof parsed) != 0) {
            Writer::Change change;
            change.kind = Writer::Kind::Bindings;
            change.edit = RecordEdit::between(parsed, cleared);
            writer->submit(std::move(change));
        } else if (slotRead) {
            sendFlashDataBack();
        }
        // The receiver's records, except right after a settings reset
        // (which sets them itself); behind the record's send, which they
        // do not hold up.
        if (!clearKeys)
            readReceiverRecords(device, attach);
        taken = true;
    });
    if (outdated) {
        // Asked for again: the dump that follows still owes what a settings
        // reset asked of this one.
        UsbServer_ReadAllFlashData();
    }
    if (!taken)
        return; // the reset stays owed to the mouse's next dump
    takeKeyResets(attach.device, resetsAsked);

    refillPagesFromCurrentRecord();

    // The mouse answered; a pending pass has nothing left to do.
    passOnline = true;
    runRequested = false;
}

void decodeData(int subKind, const unsigned char *payload, int length)
{
    using namespace hidusb;
    PostMsg *hub = PostMsg::instance();
    if (subKind == DataFullDump && length == kDumpSize) {
        decodeFullDump(payload);
    } else if (subKind == DataReportRate && length == 1) {
        writeRecordBytes(offsetof(FlashDataMap, reportRate), payload, 1);
        emit hub->SigUpDataReportRate(payload[0]);
        sendIfOwned();
    } else if (subKind == DataActiveStage && length == 1) {
        writeRecordBytes(offsetof(FlashDataMap, activeDpiStage), payload, 1);
        emit hub->SigUpDataDPI(payload[0]);
        sendIfOwned();
    } else if (subKind == DataDpiLed && length == kDpiLedPayloadSize) {
        emit hub->SigUpDataDPILed(takeLightRecord(offsetof(FlashDataMap, dpiLed), payload, &BufferToDPILed));
    } else if (subKind == DataLightBar && length == kLightBarPayloadSize) {
        emit hub->SigUpDataLightLight(takeLightRecord(offsetof(FlashDataMap, mouseLight), payload, &BufferToLedBar));
    }
}

void decodeSettingsCleared()
{
    // Asked before anything goes: every read the writer sends from here on
    // (the battery option's among them) is answered with the cleared record,
    // and whichever of them is decoded first owes the key reset. It is the
    // open mouse's: no other device's dump takes it.
    const DeviceAllInfo device = currentDevice.get();
    askKeyReset(device);
    PostMsg *hub = PostMsg::instance();
    const QByteArray path = device.path.toLocal8Bit();
    const QString group = driveGroup(device);

    runOnGuiThread([] {
        Writer::Change change;
        change.kind = Writer::Kind::BatteryOn;
        Writer::instance()->submit(std::move(change));
    });

    // "-1" (or a missing item) means the model has no such feature.
    const int longRangeDefault = catalogueItem(group, QStringLiteral("Adveanced"), 0, -1);
    const int ledChoiceDefault = catalogueItem(group, QStringLiteral("Adveanced"), 1, -1);

    // The receiver's defaults go through the writer too, in its turn.
    if (ledChoiceDefault > 0 && !device.wired) {
        DongleRGB rgb;
        runOnGuiThread([&] {
            reinterpret_cast<unsigned char *>(dongleRgb)[0] = quint8(ledChoiceDefault);
            std::memcpy(&rgb, dongleRgb, sizeof rgb);
            Writer::Change change;
            change.kind = Writer::Kind::Receiver;
            change.receiverSend = [path, rgb] { return UsbFinderC_Set4KDongleRGB(path.constData(), &rgb); };
            Writer::instance()->submit(std::move(change));
        });
        if (reinterpret_cast<const unsigned char *>(&rgb)[0] != 0)
            emit hub->SigRGBValue(dongleRgb);
    }
    if (longRangeDefault == 0 || longRangeDefault == 1) {
        const unsigned char on = longRangeDefault == 1 ? 1 : 0;
        runOnGuiThread([&] {
            Writer::Change change;
            change.kind = Writer::Kind::Receiver;
            change.receiverSend = [path, on] { return UsbFinderC_SetLongRangeMode(path.constData(), on); };
            Writer::instance()->submit(std::move(change));
        });
        emit hub->SigLongRangeMode(on != 0);
    }

    // The pages count as refilled only once the dump after the clear has
    // reached them: an earlier dump's marks must not end the restore's wait.
    buttonPageRefreshed = false;
    lightPageRefreshed = false;
    sensorPageRefreshed = false;
    settingsClearAnswered = true;
    UsbServer_ReadAllFlashData();
}

void decodeStatusChanged(const unsigned char *payload)
{
    unsigned char changed[7] = {};
    GetDeviceStatusChanged(payload, changed);
    if (changed[0])
        UsbServer_ReadCurrentDPI();
    if (changed[1])
        UsbServer_ReadReportRate();
    if (changed[6])
        UsbServer_ReadBatteryLevel();
    if (changed[5])
        UsbServer_ReadLedBar();
    if (changed[3])
        UsbServer_ReadDPILed();
    // Another configuration slot: nothing more goes to the old slot, what
    // waits for it is noted, and the writer asks the new slot's record.
    if (changed[2])
        runOnGuiThread([] { Writer::instance()->slotChanged(); });
}

void decodeFirmwareVersion()
{
    const DeviceAllInfo device = currentDevice.get();
    const int version = UsbFinderC_GetVersion(device.path.toLocal8Bit().constData());
    const QString text = versionText(version);
    currentDevice.update([&](DeviceAllInfo &d) { d.mouseVersion = text; });
    emit PostMsg::instance()->SigSetver(0);
    const QString cid = ConfigIni::instance()->value(QStringLiteral("Option"), QStringLiteral("CID"));
    const QString mid = ConfigIni::instance()->value(driveGroup(device), QStringLiteral("MID"));
    upgraderecord::storeMouseVersion(cid, mid, text);
}

} // namespace

void restartReReadTimer()
{
    std::lock_guard<std::mutex> lock(reReadMutex);
    reReadStartedAt = nowMs();
}

qint64 reReadClockMs()
{
    std::lock_guard<std::mutex> lock(reReadMutex);
    return nowMs();
}

void setReReadClock(qint64 (*clock)())
{
    std::lock_guard<std::mutex> lock(reReadMutex);
    reReadClock = clock;
}

void resetReportDecoderForTests()
{
    {
        std::lock_guard<std::mutex> lock(keyResetMutex);
        for (KeyResets &resets : keyResets)
            resets.taken = resets.asked;
    }
    restartReReadTimer();
}

void onDeviceReport(const unsigned char *header, int headerLength, const unsigned char *payload, int payloadLength)
{
    using namespace hidusb;
    auto headerByte = [&](int i) { return (header && i < headerLength) ? int(header[i]) : 0; };
    const int kind = headerByte(1);
    const int errorCode = headerByte(3);
    const int subKind = headerByte(4);
    // The library hands over at least 64 readable bytes, zero past the length.
    // A shorter buffer (or none) is copied into zeros first, so the
    // fixed-size readers (battery, status flags) never read past its end.
    unsigned char padded[kPacketSize] = {};
    if (!payload || payloadLength < 0) {
        payload = padded;
        payloadLength = 0;
    } else if (payloadLength < kPacketSize) {
        std::memcpy(padded, payload, size_t(payloadLength));
        payload = padded;
    }

    PostMsg *hub = PostMsg::instance();
    switch (kind) {
    case ReportBattery:
        decodeBattery(payload);
        break;
    case ReportData:
        if (errorCode == 0)
            decodeData(subKind, payload, payloadLength);
        break;
    case ReportSettingsCleared:
        decodeSettingsCleared();
        break;
    case ReportStatusChanged:
        decodeStatusChanged(payload);
        break;
    case ReportConfigSlot:
        if (payloadLength == 1) {
            const int slot = payload[0];
            runOnGuiThread([slot] { Writer::instance()->slotIs(slot); });
        }
        if (payloadLength == 1 && slotChangeAnswered(payload[0]))
            askSlotRead();
        if (payloadLength == 1)
            emit hub->SigUpDataConfigUI(4, payload[0], true);
        else
            emit hub->SigUpDataConfigUI(0, 0, false);
        break;
    case ReportVersion:
        decodeFirmwareVersion();
        break;
    case ReportReceiverLed:
        emit hub->SigRGBValue(dongleRgb);
        break;
    case ReportLongRangeOff:
        if (payloadLength == kLongRangeOffPayloadSize)
            emit hub->SigLongRangeMode(false);
        break;
    default:
        break;
    }
}
