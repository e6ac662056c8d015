// The public functions of the device-access library. Each one writes a line
// into the call journal and then goes to the library core.

#include "platform/hidusb/hidusb.h"

#include "platform/hidusb/dumpformat.h"
#include "platform/hidusb/hexid.h"
#include "platform/hidusb/library.h"
#include "platform/hidusb/screendevice.h"

#include <QString>

#include <cstring>
#include <string>
#include <vector>

using hidusb::Library;
namespace proto = hidusb::proto;

namespace {

// Every entry point reaches the library core through this reference.
Library &lib()
{
    return Library::instance();
}

QString yesNo(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// Gives lowercase hex with a space between bytes, so {0x01, 0xAB} gives "01 ab"; a null pointer
// gives "null" and nothing is read.
QString hexBytes(const void *data, int n)
{
    if (!data)
        return QStringLiteral("null");
    return QString::fromLatin1(QByteArray(static_cast<const char *>(data), n).toHex(' '));
}

// A null text is refused before parsing; otherwise parseHexId accepts forms such as "0x1A2B" or "
// 1a2b ".
bool parseId(const char *text, std::uint16_t *out)
{
    return text && hidusb::parseHexId(QString::fromLatin1(text), out);
}

// Returns pointers into thread-local storage, which stay valid until the same thread calls again.
// Devices in boot mode are left out, and screen devices with the same ids are appended after the
// transport's devices. An unparsable vid or pid gives a count of 0.
const char *const *findDevices(const char *function, const char *vid, const char *pid, int *count, const QString &extra)
{
    thread_local std::vector<std::string> paths;
    thread_local std::vector<const char *> pointers;
    paths.clear();
    pointers.clear();
    std::uint16_t v = 0, p = 0;
    if (parseId(vid, &v) && parseId(pid, &p)) {
        for (const hidusb::UsbDeviceEntry &e : lib().transport().enumerate())
            if (!e.bootMode && e.vendorId == v && e.productId == p)
                paths.push_back(e.path);
        hidusb::screendevice::appendMatches(v, p, &paths);
    }
    for (const std::string &s : paths)
        pointers.push_back(s.c_str());
    if (count)
        *count = static_cast<int>(pointers.size());
    QStringList list;
    for (const std::string &s : paths)
        list << QString::fromStdString(s);
    lib().journal(function, nullptr,
                  QString("vid=%1 pid=%2%3")
                      .arg(QString::fromLatin1(vid ? vid : "null"), QString::fromLatin1(pid ? pid : "null"), extra),
                  list.join(','));
    // With no match the result is nullptr rather than a pointer into an empty vector.
    return pointers.empty() ? nullptr : pointers.data();
}

} // namespace

// ---------------------------------------------------------------------------
const char *const *UsbFinderC_FindHidDevicesByDefaultDeviceId(const char *vid, const char *pid, int *count)
{
    return findDevices("UsbFinderC_FindHidDevicesByDefaultDeviceId", vid, pid, count, QString());
}

const char *const *UsbFinderC_FindHidDevicesByDeviceId(const char *vid, const char *pid, int usagePage, int usage,
                                                       int *count)
{
    // The usage page and usage are only journalled; they do not narrow the search.
    return findDevices("UsbFinderC_FindHidDevicesByDeviceId", vid, pid, count,
                       QString(" usagePage=%1 usage=%2").arg(usagePage).arg(usage));
}

bool UsbFinderC_GetUsbDeviceAttribute(const char *path, UsbDeviceAttribute *attribute)
{
    proto::Packet reply;
    // The reply must be exactly the size of UsbDeviceAttribute; any other length is a failure, and
    // attribute is then left as it was.
    bool ok = attribute && lib().query(path, proto::CmdGetAttribute, 0, nullptr, 0, &reply)
              && reply.payloadLength() == static_cast<int>(sizeof(UsbDeviceAttribute));
    if (ok)
        std::memcpy(attribute, reply.payload(), sizeof(UsbDeviceAttribute));
    lib().journal("UsbFinderC_GetUsbDeviceAttribute", path, QString(),
                  ok ? QString("version=0x%1").arg(attribute->version, 4, 16, QChar('0')) : yesNo(false));
    return ok;
}

UsbDeviceInfo UsbFinderC_GetDeviceInfo(const char *path, int reserved)
{
    // Zeroed, so a failed query or a reply of the wrong length returns id 0 and link 0, and the
    // journal shows those values.
    UsbDeviceInfo info{0, 0};
    proto::Packet reply;
    if (lib().query(path, proto::CmdGetInfo, 0, nullptr, 0, &reply) && reply.payloadLength() == 3) {
        // The id arrives little-endian: payload 34 12 gives 0x1234.
        info.id = static_cast<std::uint16_t>(reply.payload()[0] | (reply.payload()[1] << 8));
        info.linkCode = reply.payload()[2];
    }
    lib().journal("UsbFinderC_GetDeviceInfo", path, QString("reserved=%1").arg(reserved),
                  QString("id=0x%1 link=%2").arg(info.id, 4, 16, QChar('0')).arg(info.linkCode));
    return info;
}

bool UsbFinderC_GetDeviceOnLine(const char *path)
{
    const bool online = lib().online(path);
    // The journal line is built only when the journal is on.
    if (lib().journalEnabled())
        lib().journal("UsbFinderC_GetDeviceOnLine", path, QString(), yesNo(online));
    return online;
}

bool UsbFinderC_GetDeviceOnLineWithUsbAddress(const char *path, UsbAddressInfo *info)
{
    proto::Packet reply;
    bool ok = false;
    if (info) {
        // Cleared first, so a failed query leaves zeros rather than stale data.
        std::memset(info, 0, sizeof *info);
        if (lib().query(path, proto::CmdGetOnlineAddress, 0, nullptr, 0, &reply)
            && reply.payloadLength() == static_cast<int>(sizeof(UsbAddressInfo))) {
            std::memcpy(info, reply.payload(), sizeof *info);
            // A reply of the right size still returns false unless its online byte is 1; info
            // keeps the reply's bytes either way.
            ok = info->online == 1;
        }
    }
    lib().journal("UsbFinderC_GetDeviceOnLineWithUsbAddress", path, QString(),
                  info ? QString("%1 %2").arg(yesNo(ok), hexBytes(info, sizeof *info)) : yesNo(false));
    return ok;
}

int UsbFinderC_GetVersion(const char *path)
{
    proto::Packet reply;
    int version = 0;
    // A little-endian 16-bit value; a failed query or a reply of another length gives 0.
    if (lib().query(path, proto::CmdGetVersion, 0, nullptr, 0, &reply) && reply.payloadLength() == 2)
        version = reply.payload()[0] | (reply.payload()[1] << 8);
    lib().journal("UsbFinderC_GetVersion", path, QString(), QString("0x%1").arg(version, 4, 16, QChar('0')));
    return version;
}

bool UsbFinderC_GetSlaveVersion(const char *path, int *version)
{
    proto::Packet reply;
    // version is written only on success.
    const bool ok =
        version && lib().query(path, proto::CmdGetSlaveVersion, 0, nullptr, 0, &reply) && reply.payloadLength() == 2;
    if (ok)
        *version = reply.payload()[0] | (reply.payload()[1] << 8);
    lib().journal("UsbFinderC_GetSlaveVersion", path, QString(),
                  ok ? QString("0x%1").arg(*version, 4, 16, QChar('0')) : yesNo(false));
    return ok;
}

namespace {

// Reads a fixed-size record: success needs a payload of exactly sizeof(T) bytes, which are then
// copied raw into *out.
template <typename T>
bool getRecord(const char *function, const char *path, std::uint8_t command, T *out)
{
    proto::Packet reply;
    const bool ok = out && lib().query(path, command, 0, nullptr, 0, &reply)
                    && reply.payloadLength() == static_cast<int>(sizeof(T));
    if (ok)
        std::memcpy(out, reply.payload(), sizeof(T));
    lib().journal(function, path, QString(), ok ? hexBytes(out, sizeof(T)) : yesNo(false));
    return ok;
}

// Sends *in raw as the payload and expects no reply payload; a null in fails without a query.
template <typename T>
bool setRecord(const char *function, const char *path, std::uint8_t command, const T *in)
{
    const bool ok = in && lib().query(path, command, 0, in, sizeof(T), nullptr);
    lib().journal(function, path, hexBytes(in, sizeof(T)), yesNo(ok));
    return ok;
}

} // namespace

// The Get and Set pairs differ only in command and struct; the struct type fixes the payload size.
bool UsbFinderC_Get4KDongleRGBValue(const char *path, DongleRGB *rgb)
{
    return getRecord("UsbFinderC_Get4KDongleRGBValue", path, proto::CmdGetDongleRgb, rgb);
}

bool UsbFinderC_Set4KDongleRGB(const char *path, const DongleRGB *rgb)
{
    return setRecord("UsbFinderC_Set4KDongleRGB", path, proto::CmdSetDongleRgb, rgb);
}

bool UsbFinderC_GetDongleRGBBarMode(const char *path, LedBarMode *mode)
{
    return getRecord("UsbFinderC_GetDongleRGBBarMode", path, proto::CmdGetBarMode, mode);
}

bool UsbFinderC_SetDongleRGBBarMode(const char *path, const LedBarMode *mode)
{
    return setRecord("UsbFinderC_SetDongleRGBBarMode", path, proto::CmdSetBarMode, mode);
}

bool UsbFinderC_GetDongleIndicatorLed(const char *path, DongleIndicatorLeds *leds)
{
    return getRecord("UsbFinderC_GetDongleIndicatorLed", path, proto::CmdGetIndicator, leds);
}

bool UsbFinderC_SetDongleIndicatorLed(const char *path, const DongleIndicatorLeds *leds)
{
    return setRecord("UsbFinderC_SetDongleIndicatorLed", path, proto::CmdSetIndicator, leds);
}

bool UsbFinderC_GetLongRangeMode(const char *path, unsigned char *mode)
{
    proto::Packet reply;
    // Exactly one payload byte is expected; mode is written only on success.
    const bool ok =
        mode && lib().query(path, proto::CmdGetLongRange, 0, nullptr, 0, &reply) && reply.payloadLength() == 1;
    if (ok)
        *mode = reply.payload()[0];
    lib().journal("UsbFinderC_GetLongRangeMode", path, QString(), ok ? QString::number(*mode) : yesNo(false));
    return ok;
}

bool UsbFinderC_SetLongRangeMode(const char *path, unsigned char on)
{
    // The mode travels in the command's argument byte, reduced to 0 or 1.
    const bool ok = lib().query(path, proto::CmdSetLongRange, on ? 1 : 0, nullptr, 0, nullptr);
    lib().journal("UsbFinderC_SetLongRangeMode", path, QString("on=%1").arg(on), yesNo(ok));
    return ok;
}

bool UsbFinderC_SetDongleIDToMouse(const char *path, const unsigned char *record5)
{
    // record5 is sent as a 5-byte payload.
    const bool ok = record5 && lib().query(path, proto::CmdSetDongleId, 0, record5, 5, nullptr);
    lib().journal("UsbFinderC_SetDongleIDToMouse", path, hexBytes(record5, 5), yesNo(ok));
    return ok;
}

namespace {
// Guards opened, the path UsbFinderC_ReadWriteDeviceData sends to; the last successful open sets
// it.
std::mutex openedM;
std::string opened;
} // namespace

bool UsbFinderC_OpenDevice(const char *path)
{
    // A screen device path is accepted without enumerating; any other path must match an
    // enumerated entry, and boot-mode entries count too.
    bool ok = path && hidusb::screendevice::isScreenPath(path);
    if (path && !ok) {
        for (const hidusb::UsbDeviceEntry &e : lib().transport().enumerate())
            ok = ok || e.path == path;
    }
    if (ok) {
        std::lock_guard<std::mutex> lk(openedM);
        // A failed open leaves the previously opened path in place.
        opened = path;
    }
    lib().journal("UsbFinderC_OpenDevice", path, QString(), yesNo(ok));
    return ok;
}

bool UsbFinderC_ReadWriteDeviceData(const unsigned char *packet, unsigned char *reply, int length)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lk(openedM);
        // Copied under the lock, so the exchange itself runs without holding it.
        path = opened;
    }
    bool ok = false;
    // length must be at least 1 and at most one protocol packet.
    const bool sized = packet && reply && length > 0 && length <= proto::kPacketBytes;
    // A screen path gets the caller's bytes unchanged; any other non-empty path gets a full packet
    // padded with zeros that must decode first.
    if (sized && hidusb::screendevice::isScreenPath(path)) {
        ok = hidusb::screendevice::exchange(path, packet, length, reply);
    } else if (sized && !path.empty()) {
        // Only `length` bytes of the caller's packet are read; the rest of
        // a protocol packet is zero.
        unsigned char whole[proto::kPacketBytes] = {};
        std::memcpy(whole, packet, static_cast<std::size_t>(length));
        proto::Packet request, answer;
        // A packet that does not decode is not sent, and the call fails.
        if (proto::decodePacket(whole, proto::kPacketBytes, &request)) {
            ok = lib().transport().transact(path, request, &answer);
            if (ok)
                std::memcpy(reply, answer.bytes.data(), static_cast<std::size_t>(length));
        }
    }
    lib().journal("UsbFinderC_ReadWriteDeviceData", path.c_str(),
                  packet && length > 0 ? hexBytes(packet, length < 8 ? length : 8) : QString("null"), yesNo(ok));
    return ok;
}

// ---------------------------------------------------------------------------
bool UsbServerC_Start(const char *path, const char *path2, UsbReportCallback callback)
{
    // path2 is only journalled; the session is started with path and callback.
    const bool ok = path && lib().startSession(path, callback);
    lib().journal("UsbServerC_Start", path,
                  QString("path2=%1 callback=%2")
                      .arg(QString::fromLocal8Bit(path2 ? path2 : "null"))
                      .arg(callback ? "set" : "null"),
                  yesNo(ok));
    return ok;
}

bool UsbServer_SetPCDriverStatus(int status)
{
    // status is reduced to 0 or 1 in the argument byte.
    const bool ok = lib().sendToSession(proto::CmdSetDriverStatus, status ? 1 : 0);
    lib().journal("UsbServer_SetPCDriverStatus", nullptr, QString("status=%1").arg(status), yesNo(ok));
    return ok;
}

void UsbServer_Exit()
{
    // The session ends before the journal line is written.
    lib().exitSession();
    lib().journal("UsbServer_Exit", nullptr, QString(), QString());
}

namespace {
// Sends one command to the session. readNumber, when given, is passed through to sendToSession.
bool request(const char *function, std::uint8_t command, std::uint8_t arg = 0, const QString &args = QString(),
             std::uint64_t *readNumber = nullptr)
{
    // Journalled in its place before it goes: the answer's reports are
    // journalled by the library's threads, maybe before this call returns.
    const std::uint64_t place = lib().journalPlace(function, nullptr, args);
    const bool ok = lib().sendToSession(command, arg, readNumber);
    lib().journalResult(place, yesNo(ok));
    return ok;
}
} // namespace

bool UsbServer_ReadAllFlashData()
{
    // Success is judged only by the read number: any nonzero number counts as true.
    return ProtocolDataAskRecord() != 0;
}
unsigned long long ProtocolDataAskRecord()
{
    std::uint64_t number = 0;
    // Both names are journalled as UsbServer_ReadAllFlashData; the send's own result is not used,
    // so number stays 0 unless sendToSession set it.
    request("UsbServer_ReadAllFlashData", proto::CmdReadAllFlash, 0, QString(), &number);
    return number;
}
bool UsbServer_ReadBatteryLevel()
{
    return request("UsbServer_ReadBatteryLevel", proto::CmdReadBattery);
}
bool UsbServer_ReadConfig()
{
    return request("UsbServer_ReadConfig", proto::CmdReadConfig);
}
bool UsbServer_ReadCurrentDPI()
{
    return request("UsbServer_ReadCurrentDPI", proto::CmdReadCurrentDpi);
}
bool UsbServer_ReadDPILed()
{
    return request("UsbServer_ReadDPILed", proto::CmdReadDpiLed);
}
bool UsbServer_ReadLedBar()
{
    return request("UsbServer_ReadLedBar", proto::CmdReadLedBar);
}
bool UsbServer_ReadReportRate()
{
    return request("UsbServer_ReadReportRate", proto::CmdReadReportRate);
}
bool UsbServer_ReadVersion()
{
    return request("UsbServer_ReadVersion", proto::CmdReadVersion);
}
bool UsbServer_ReadDonglePairStatus()
{
    return request("UsbServer_ReadDonglePairStatus", proto::CmdReadPairStatus);
}

bool UsbServer_SetCurrentConfig(unsigned char index)
{
    // index goes into the argument byte unchanged.
    return request("UsbServer_SetCurrentConfig", proto::CmdSetCurrentConfig, index, QString("index=%1").arg(index));
}

bool UsbServer_SetBatteryOptimizeEnable(unsigned char enable)
{
    // The argument byte is 0 or 1, while the journal shows enable as it was given.
    return request("UsbServer_SetBatteryOptimizeEnable", proto::CmdSetBatteryOptimize, enable ? 1 : 0,
                   QString("enable=%1").arg(enable));
}

bool UsbServer_SetClearSetting()
{
    return request("UsbServer_SetClearSetting", proto::CmdClearSetting);
}

bool UsbServer_EnterDonglePairOnlyCid(unsigned char cid)
{
    return request("UsbServer_EnterDonglePairOnlyCid", proto::CmdEnterPairOnlyCid, cid, QString("cid=%1").arg(cid));
}

// ---------------------------------------------------------------------------
int UsbUpgradeC_FindBootDevices(const unsigned char *image, int length, int *count)
{
    // The count is returned, and also stored when count is non-null.
    const int n = lib().bootDevices(image, length);
    if (count)
        *count = n;
    lib().journal("UsbUpgradeC_FindBootDevices", nullptr, QString("length=%1").arg(length), QString::number(n));
    return n;
}

// image, length, callback and timeout go to the library as they are.
bool UsbUpgrade_Start(const unsigned char *image, int length, UsbUpgradeCallback callback, int timeoutMs)
{
    const bool ok = lib().startUpgrade(image, length, callback, timeoutMs);
    lib().journal("UsbUpgrade_Start", nullptr, QString("length=%1 timeout=%2").arg(length).arg(timeoutMs), yesNo(ok));
    return ok;
}

// ---------------------------------------------------------------------------
bool ProtocolDataParser(const unsigned char *dump, FlashDataMap *record)
{
    // dump is taken to be kImageSize bytes long; a null dump or record makes imageToRecord return
    // false.
    const bool ok = hidusb::dump::imageToRecord(dump, hidusb::dump::kImageSize, record);
    lib().journal("ProtocolDataParser", nullptr, QString(), yesNo(ok));
    return ok;
}

bool ProtocolDataUpdate(const FlashDataMap *record)
{
    // A null record fails without reaching the library.
    const bool ok = record && lib().update(*record);
    lib().journal("ProtocolDataUpdate", nullptr, QString(), yesNo(ok));
    return ok;
}

bool ProtocolDataConfirmed(const FlashDataMap *record, int timeoutMs)
{
    const bool ok = record && lib().confirmed(*record, timeoutMs);
    lib().journal("ProtocolDataConfirmed", nullptr, QString("timeout=%1").arg(timeoutMs), yesNo(ok));
    return ok;
}

namespace {
// The three watched sends differ only in which blocks they look at; each is
// journalled as the record update it is, the watch and scope in its
// arguments ("watched", "watched changes", "watched repairs").
bool watchedSend(const FlashDataMap *record, hidusb::Library::SendScope scope, const FlashDataMap *from,
                 const char *label, int timeoutMs, UsbWriteCallback callback, unsigned long long token)
{
    // A send of the changes says nothing without the record it was made on.
    const bool ok = record && (scope != hidusb::Library::SendScope::Changes || from)
                    && lib().updateWatched(*record, scope, from, timeoutMs, callback, token);
    // All three watched sends are journalled under the ProtocolDataUpdate name; the label in the
    // arguments tells them apart.
    lib().journal("ProtocolDataUpdate", nullptr, QString("%1 timeout=%2 token=%3").arg(label).arg(timeoutMs).arg(token),
                  yesNo(ok));
    return ok;
}
} // namespace

bool ProtocolDataSend(const FlashDataMap *record, int timeoutMs, UsbWriteCallback callback, unsigned long long token)
{
    // A whole send needs no earlier record, so from is nullptr.
    return watchedSend(record, hidusb::Library::SendScope::Whole, nullptr, "watched", timeoutMs, callback, token);
}

bool ProtocolDataSendChanges(const FlashDataMap *record, const FlashDataMap *from, int timeoutMs,
                             UsbWriteCallback callback, unsigned long long token)
{
    // from is required here; watchedSend fails a null from before anything is sent.
    return watchedSend(record, hidusb::Library::SendScope::Changes, from, "watched changes", timeoutMs, callback,
                       token);
}

bool ProtocolDataResend(const FlashDataMap *record, int timeoutMs, UsbWriteCallback callback, unsigned long long token)
{
    // Like a whole send, a repair passes no earlier record.
    return watchedSend(record, hidusb::Library::SendScope::Repairs, nullptr, "watched repairs", timeoutMs, callback,
                       token);
}

int ProtocolDataMovedBlocks(unsigned char *moved, int count)
{
    // This status query and the ones below are forwarded without a journal line.
    return lib().movedBlocks(moved, count);
}

bool ProtocolDataAwaitingRead()
{
    return lib().awaitingRead();
}

int ProtocolDataReadsPending()
{
    return lib().readsPending();
}

unsigned long long ProtocolDataOnlineTurns()
{
    return lib().onlineTurns();
}

// Both outputs are optional, and each is written only when non-null; a value the library leaves
// unset comes out as 0.
void ProtocolDataHandedRecord(unsigned long long *readNumber, unsigned long long *turns)
{
    std::uint64_t read = 0;
    std::uint64_t taken = 0;
    lib().handedRecordMark(&read, &taken);
    if (readNumber)
        *readNumber = read;
    if (turns)
        *turns = taken;
}

void UsbServer_SetOnlineCallback(UsbOnlineCallback callback)
{
    lib().setOnlineCallback(callback);
    lib().journal("UsbServer_SetOnlineCallback", nullptr, QString(), QString());
}

bool ProtocolDataOutdated(const unsigned char *dump)
{
    const bool outdated = lib().handedRecordOutdated(dump);
    lib().journal("ProtocolDataOutdated", nullptr, QString(), yesNo(outdated));
    return outdated;
}

void BufferToDPILed(const unsigned char *payload, DpiLedMode *mode)
{
    // Nothing is written when either pointer is null; the journal shows the first 4 payload bytes.
    if (payload && mode)
        std::memcpy(mode, payload, sizeof *mode);
    lib().journal("BufferToDPILed", nullptr, hexBytes(payload, 4), QString());
}

void BufferToLedBar(const unsigned char *payload, LedBarMode *mode)
{
    // Nothing is written when either pointer is null; the journal shows the first 7 payload bytes.
    if (payload && mode)
        std::memcpy(mode, payload, sizeof *mode);
    lib().journal("BufferToLedBar", nullptr, hexBytes(payload, 7), QString());
}

void GetDeviceBatteryStatus(const unsigned char *payload, unsigned char *status4)
{
    if (payload && status4) {
        status4[0] = payload[0];
        // Byte 1 becomes a flag and bytes 2 and 3 are zero, so payload {85, 3} gives {85, 1, 0,
        // 0}.
        status4[1] = payload[1] ? 1 : 0;
        status4[2] = 0;
        status4[3] = 0;
    }
    lib().journal("GetDeviceBatteryStatus", nullptr, hexBytes(payload, 2), QString());
}

void GetDeviceStatusChanged(const unsigned char *payload, unsigned char *flags7)
{
    if (payload && flags7) {
        // Splits payload byte 0 into one 0/1 flag per bit, lowest bit first, so 0x05 gives 1, 0, 1
        // followed by zeros.
        for (int i = 0; i < hidusb::StatusFlagCount; ++i)
            flags7[i] = (payload[0] >> i) & 1;
    }
    lib().journal("GetDeviceStatusChanged", nullptr, hexBytes(payload, 1), QString());
}

// ---------------------------------------------------------------------------
bool StartUsbChanged(UsbChangedCallback callback, int settleMs)
{
    // The callback and settle time go to the library, and the result is whatever arm reports.
    const bool ok = lib().arm(callback, settleMs);
    lib().journal("StartUsbChanged", nullptr, QString("settle=%1").arg(settleMs), yesNo(ok));
    return ok;
}

void StopUsbChanged()
{
    // Disarmed before the journal line is written.
    lib().disarm();
    lib().journal("StopUsbChanged", nullptr, QString(), QString());
}
