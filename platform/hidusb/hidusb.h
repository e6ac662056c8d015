#pragma once

// Device-access library: every call the program makes to the mouse and its
// USB receiver goes through the functions declared here.
//
// Conventions
// - Paths and ids are NUL-terminated 8-bit strings. A path names one attached
//   USB device (a receiver, a mouse on its cable, or a device in boot mode).
// - A yes/no result is a bool; other results may be ignored by callers.
// - No function here blocks on a callback. Callbacks run on threads of the
//   library, never inside a call made by the program:
//     * report callbacks (UsbServerC_Start) run on the report thread, one
//       report at a time, in the order the device sent them (write answers
//       are taken in before, on a thread of their own);
//     * device-change callbacks (StartUsbChanged) run on the notification
//       thread;
//     * firmware callbacks (UsbUpgrade_Start) run on the upgrade thread.
//   The library holds no lock while it calls back, so a callback may call any
//   function of this header; requests made from inside a callback are queued
//   and the call returns at once. UsbServer_Exit and StopUsbChanged never wait
//   for a callback that is running; once StopUsbChanged has returned no
//   device-change callback starts.
// - Only reports of the kinds in records.h, with the payload length their kind and
//   sub-kind have, reach a callback; anything else a device sends is dropped.
// - Payload pointers handed to a report callback point at a buffer that holds
//   at least 64 bytes, zero past payloadLength, so the fixed-size readers
//   below (GetDeviceBatteryStatus, GetDeviceStatusChanged, BufferToDPILed,
//   BufferToLedBar) never read past it.

#include "platform/hidusb/records.h"

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------
// A report of the device opened with UsbServerC_Start. header[1] kind,
// header[3] error code, header[4] sub-kind.
typedef void (*UsbReportCallback)(const unsigned char *header, int headerLength, const unsigned char *payload,
                                  int payloadLength);
// The set of attached devices may have changed.
typedef void (*UsbChangedCallback)();
// A flashing report, 3 bytes laid out as UpgradeStatusReport.
typedef void (*UsbUpgradeCallback)(const unsigned char *report);
// How a watched record send ended (ProtocolDataSend), with the caller's token.
enum UsbWriteOutcome { UsbWriteHeld = 0, UsbWriteFailed = 1, UsbWriteMoved = 2 };
typedef void (*UsbWriteCallback)(unsigned long long token, int outcome);
// A device began or stopped answering (UsbServer_SetOnlineCallback).
typedef void (*UsbOnlineCallback)();

// ---------------------------------------------------------------------------
// Finding devices and direct device calls (path first)
// ---------------------------------------------------------------------------
// Paths of the attached devices with this vendor and product id (texts such
// as "0x1A2B" or "1A2B"). *count receives the number of paths; the in-value
// is not used. The array belongs to the library and stays valid until the
// next call of either Find function on the same thread.
const char *const *UsbFinderC_FindHidDevicesByDefaultDeviceId(const char *vid, const char *pid, int *count);
// The same for one HID collection (usagePage/usage; every simulated device
// has one collection, so any values match).
const char *const *UsbFinderC_FindHidDevicesByDeviceId(const char *vid, const char *pid, int usagePage, int usage,
                                                       int *count);
// USB attributes; version at byte 8. False when the path names no device.
bool UsbFinderC_GetUsbDeviceAttribute(const char *path, UsbDeviceAttribute *attribute);
// Id and connection code; id 0 when the device did not answer. `reserved`: pass 0.
UsbDeviceInfo UsbFinderC_GetDeviceInfo(const char *path, int reserved);
// Does the mouse answer? Answered from state the library keeps (microseconds).
bool UsbFinderC_GetDeviceOnLine(const char *path);
// `callback` runs on the notification thread whenever a device begins or
// stops answering (what UsbFinderC_GetDeviceOnLine answers changed); nullptr
// ends it. Changes that come while it runs are told once more after it.
void UsbServer_SetOnlineCallback(UsbOnlineCallback callback);
// Fills all 10 bytes of *info; true when the mouse answers.
bool UsbFinderC_GetDeviceOnLineWithUsbAddress(const char *path, UsbAddressInfo *info);
// Mouse firmware version: major in the high byte, minor in the low byte; 0
// when the mouse does not answer.
int UsbFinderC_GetVersion(const char *path);
// Receiver firmware version (same form) into *version; false when unknown.
bool UsbFinderC_GetSlaveVersion(const char *path, int *version);
// Receiver LED-information record.
bool UsbFinderC_Get4KDongleRGBValue(const char *path, DongleRGB *rgb);
bool UsbFinderC_Set4KDongleRGB(const char *path, const DongleRGB *rgb);
// Receiver light bar.
bool UsbFinderC_GetDongleRGBBarMode(const char *path, LedBarMode *mode);
bool UsbFinderC_SetDongleRGBBarMode(const char *path, const LedBarMode *mode);
// Receiver indicator LEDs.
bool UsbFinderC_GetDongleIndicatorLed(const char *path, DongleIndicatorLeds *leds);
bool UsbFinderC_SetDongleIndicatorLed(const char *path, const DongleIndicatorLeds *leds);
// Long-range mode: *mode = 0 off, 1 on; untouched (and false) without an answer.
bool UsbFinderC_GetLongRangeMode(const char *path, unsigned char *mode);
bool UsbFinderC_SetLongRangeMode(const char *path, unsigned char on);
// Writes a receiver id record (3 id bytes, 0, kind code) into a cabled mouse.
bool UsbFinderC_SetDongleIDToMouse(const char *path, const unsigned char *record5);
// Opens a device for UsbFinderC_ReadWriteDeviceData.
bool UsbFinderC_OpenDevice(const char *path);
// One raw 64-byte packet of the device protocol to the opened device and its
// answer into reply (length bytes, at most 64).
bool UsbFinderC_ReadWriteDeviceData(const unsigned char *packet, unsigned char *reply, int length);

// ---------------------------------------------------------------------------
// Report service of one device
// ---------------------------------------------------------------------------
// Starts (or moves) report delivery: reports of `path` go to `callback`.
// `path2` names the interface the reports come from; pass the same path.
bool UsbServerC_Start(const char *path, const char *path2, UsbReportCallback callback);
bool UsbServer_SetPCDriverStatus(int status);
// Ends report delivery. Does not wait for a report callback that is running.
void UsbServer_Exit();
// Requests; each is answered by a report.
bool UsbServer_ReadAllFlashData();     // ReportData / DataFullDump, 6912 bytes
bool UsbServer_ReadBatteryLevel();     // ReportBattery
bool UsbServer_ReadConfig();           // ReportConfigSlot
bool UsbServer_ReadCurrentDPI();       // ReportData / DataActiveStage
bool UsbServer_ReadDPILed();           // ReportData / DataDpiLed
bool UsbServer_ReadLedBar();           // ReportData / DataLightBar
bool UsbServer_ReadReportRate();       // ReportData / DataReportRate, 1 byte
bool UsbServer_ReadVersion();          // ReportVersion
bool UsbServer_ReadDonglePairStatus(); // ReportPairStatus
// Commands.
bool UsbServer_SetCurrentConfig(unsigned char index);
bool UsbServer_SetBatteryOptimizeEnable(unsigned char enable);
bool UsbServer_SetClearSetting(); // answered by ReportSettingsCleared
bool UsbServer_EnterDonglePairOnlyCid(unsigned char cid);

// ---------------------------------------------------------------------------
// Firmware
// ---------------------------------------------------------------------------
// Number of devices in boot mode that fit the image (by its header's
// target, CID and MID) into *count (the in-value is not used); also returned.
int UsbUpgradeC_FindBootDevices(const unsigned char *image, int length, int *count);
// Flashes the image into the one device that fits it (a device in boot mode,
// else the one attached device of that target, which then enters boot mode).
// Progress and exactly one finished report per call arrive on the upgrade
// thread, in the order of the calls. A device that makes no progress for
// timeoutMs fails the flash; a device unplugged during the flash fails it at
// once. False when the image fails its checks (hidusb::firmwareImageValid)
// or no single device fits; the callback then still gets its failure
// report, once timeoutMs has passed, and no byte is flashed.
bool UsbUpgrade_Start(const unsigned char *image, int length, UsbUpgradeCallback callback, int timeoutMs);

// ---------------------------------------------------------------------------
// Record conversion and sending
// ---------------------------------------------------------------------------
// Fills *record from a 6912-byte configuration dump. False (record untouched)
// when the dump is not one.
bool ProtocolDataParser(const unsigned char *dump, FlashDataMap *record);
// Sends the record to the open device without blocking: only the blocks of
// the device image that changed since the last confirmed write go on the
// wire. False (nothing sent) when no device is open or the record cannot be
// represented in the device image. A block whose write goes unanswered (a
// later write was answered, or nothing more is on its way) is sent once
// more by the library itself.
bool ProtocolDataUpdate(const FlashDataMap *record);
// Waits until the open device has confirmed that it holds `record` (sent
// with ProtocolDataUpdate): every block of its image answered as written or
// read back from the device. True then. False as soon as that can no longer
// come (a write of it was refused, or went unanswered also when sent once
// more, the link failed after it was sent, another record was sent after
// it, no device is open), and false once timeoutMs has passed. It blocks the calling thread and runs no event
// loop. The answers are taken in on a library thread that never calls back,
// so a report callback that waits for the caller holds none of them up.
bool ProtocolDataConfirmed(const FlashDataMap *record, int timeoutMs);
// Sends the record as ProtocolDataUpdate does and tells, once, how it went:
// `callback` runs on a library thread (never inside a call of the program)
// with `token` and
//  - UsbWriteHeld: the device answered, as written, every block write this
//    send made and those of its blocks that were already on their way;
//  - UsbWriteFailed: one of them was refused, went unanswered also when sent
//    once more, the link failed after it was sent, the session ended, or
//    timeoutMs passed;
//  - UsbWriteMoved: before it answered them, the device reported another
//    configuration (its own slot button, a settings clear): the writes on
//    their way may have landed in that one.
// Blocks the device already holds count as held. Only the blocks it sends
// are looked at, so a field the device changes itself meanwhile (a DPI
// stage, a report rate) does not fail it. False, and no callback, when
// ProtocolDataUpdate would return false.
bool ProtocolDataSend(const FlashDataMap *record, int timeoutMs, UsbWriteCallback callback, unsigned long long token);
// As ProtocolDataSend, but only the blocks of the device image where
// `record` differs from `from` (the record the change was made on) are sent
// and watched. A block the change leaves as it was never goes: sent, it
// would carry the caller's copy of a field the device changed itself (a DPI
// stage pressed on the mouse) back over the device's own, should the
// library have seen the device's change before the caller did.
bool ProtocolDataSendChanges(const FlashDataMap *record, const FlashDataMap *from, int timeoutMs,
                             UsbWriteCallback callback, unsigned long long token);
// As ProtocolDataSend, but only the blocks whose last write in this session
// differs from `record` are sent and watched: it puts back a write that
// landed over a field the device changed itself, once the caller has heard
// of the change. A block never written in this session, or whose last write
// the record still holds, does not go, even where the library has read
// another copy from the device: that copy is the device's own, and may be
// newer than the caller's.
bool ProtocolDataResend(const FlashDataMap *record, int timeoutMs, UsbWriteCallback callback, unsigned long long token);
// Called from the callback of ProtocolDataSend while it tells UsbWriteMoved
// (on that thread): sets moved[b] to 1 for each block b of the device image
// (of `count`, at most 144) whose write of that send, or the same data
// already on its way that it waited for, was not answered when the device
// reported the other configuration, and to 0 for the others. Those blocks,
// as the send's record holds them, may have landed in that configuration.
// Returns how many were set to 1; 0 (and moved untouched) outside such a
// callback.
int ProtocolDataMovedBlocks(unsigned char *moved, int count);
// True from the moment the device reports another configuration than the
// one last read (its slot button, a settings clear) until a whole record
// of it has been read. Meanwhile ProtocolDataUpdate and ProtocolDataSend
// send nothing and return false: a record made from the configuration
// before would overwrite the new one.
bool ProtocolDataAwaitingRead();
// How many reads of the whole record (UsbServer_ReadAllFlashData) are asked
// and not answered yet (at most the last few).
int ProtocolDataReadsPending();
// Asks for the whole record as UsbServer_ReadAllFlashData does and returns
// the read's number (counting up from 1 over the program's run), or 0 when
// it could not be sent.
unsigned long long ProtocolDataAskRecord();
// How many times the open device fell silent or answered again, counted in
// the order the packets came in: a turn counts once every packet that came
// before it has been taken in.
unsigned long long ProtocolDataOnlineTurns();
// Called while a whole configuration dump is being handed over (as
// ProtocolDataOutdated): the number of the read it answers (the oldest one
// unanswered; 0 when none is known) and ProtocolDataOnlineTurns() as the
// dump came in. A read the device never answered stays unanswered, so the
// number is never later than the read the dump truly answers.
void ProtocolDataHandedRecord(unsigned long long *readNumber, unsigned long long *turns);
// Called while a whole configuration dump is being handed over (from the
// report callback, or a thread it waits for): true when the dump lacks a
// record write sent after it was asked for. The device answers in the order
// it was asked, so such a dump is the record as it was before that write:
// taken as the device's and sent, it would undo the write. Ask again. So is
// a dump asked for before the device was told to take another configuration
// or to clear its own: it is the configuration before that.
bool ProtocolDataOutdated(const unsigned char *dump);
// Decoders of report payloads (8 and 9 bytes).
void BufferToDPILed(const unsigned char *payload, DpiLedMode *mode);
void BufferToLedBar(const unsigned char *payload, LedBarMode *mode);
// status[0] level in percent, status[1] charging (not 0), status[2..3] 0.
void GetDeviceBatteryStatus(const unsigned char *payload, unsigned char *status4);
// flags[0..6], see hidusb::StatusFlag.
void GetDeviceStatusChanged(const unsigned char *payload, unsigned char *flags7);

// ---------------------------------------------------------------------------
// Device-change notification
// ---------------------------------------------------------------------------
// Arms notification with `callback` (replacing the previous one). The
// callback runs once within a few milliseconds after arming, then after
// every change of the attached devices: settleMs after the first change of
// a burst, once for the whole burst.
bool StartUsbChanged(UsbChangedCallback callback, int settleMs);
// Ends notification; no callback starts after this returns. Does not wait
// for a callback that is running.
void StopUsbChanged();
