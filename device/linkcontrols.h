#pragma once

// Named link controls: the few things a page, a dialog or the shell asks of
// the device link besides showing and changing records (the page-link kit,
// device/pagelink.h). A page includes both headers; neither includes the
// other. No widget code (the list page, the pages, their dialogs, the shell)
// calls the device-access library or touches the worker directly: it names
// the control here instead.
//
// At a glance
// -----------
//   Does the open device answer? ........ openDeviceAnswers()
//   Is its receiver or cable still here?  openDeviceAttached()
//   Arm a device-change callback ........ watchDevices(DeviceWatch::Page)
//   Stop device-change callbacks ........ stopDeviceWatch()
//   Tell the device a driver is here .... setDriverStatus(0)
//   Report link back to the open device . restartReportLink()
//   ... and the device attached anew .... reattachAfterPairing()
//   Leave the device (end its reports) .. leaveDevice()
//   The program is closing .............. endWritesForQuit()
//   Choose a configuration slot ......... chooseConfigSlot(index)
//   Read the open device again .......... readDeviceAgain()
//   The list page's entries ............. listPageDevices()
//   All its last enumeration found ...... enumeratedListDevices()
//   A receiver's ID ..................... readReceiverId(path, &id)
//   Pair a cabled mouse with an ID ...... writeReceiverIdToMouse(path, record)
//   Does a listed device answer? ........ deviceAnswers(path)
//   Pair a mouse through a receiver ..... openPairingLink(path, callback), askReceiverToPair(cid),
//                                         askPairStatus(), devicePathsWithId(vid, pid)
//   An import or a reset in progress .... ModalOperation busy(ModalOperation::PauseOnlineCheck);
//   Hold the one worker ................. std::unique_ptr<WorkerOwner> owner = std::make_unique<WorkerOwner>();
//
// GUI thread only, unless a control says otherwise. QtCore only.

#include "app/deviceallinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Worker;

// Whether the open device (currentDevicePath) answers right now. The library
// answers from state it keeps, so this is cheap. Any thread.
bool openDeviceAnswers();

// Which device-change callback the library calls: the list page's (the
// device list is rebuilt), the device page's (the open device is followed)
// or the screen-information dialog's (the screen devices are looked up
// again). Arming one replaces the one armed before; the callback runs once
// soon after arming and then after every change, 600 ms after the first
// change of a burst.
enum class DeviceWatch { List, Page, Screen };
void watchDevices(DeviceWatch watch);
// No device-change callback starts after this returns.
void stopDeviceWatch();

// Tells the open device whether the program drives it (status 0 when it
// leaves the device).
void setDriverStatus(int status);
// Starts the open device's report delivery again (after a pairing moved it to
// the receiver).
void restartReportLink();
// After a pairing from the device page: the report link goes back to the open
// device, which is attached anew and read in that attach, as after a
// silence: while the pairing held its link, the mouse may have switched its
// slot unheard.
void reattachAfterPairing();
// Ends the open device's report delivery: the device is left. What the
// writer was asked for the mouse still goes to it first (the mouse is still
// attached); delivery ends once it has, unless a device is chosen, the
// report link restarted or the pairing link opened before that.
void leaveDevice();
// The program is closing, and the link is still up: a step of a change on
// its way may be waited for (at most the confirmation wait), what the
// changes taken still owe the mouse is noted on disk, nothing more is sent
// and no notice shows. Before the device is left.
void endWritesForQuit();
// Makes configuration slot `index` (0..3) the mouse's active one; the mouse
// reports the slot it took. False when the library refused the request.
// From this call until the new slot's record has been read (at once, by a
// worker pass) no record is sent: setters refuse and their controls go back.
bool chooseConfigSlot(int index);
// The entries the device list page shows, in button order (discovery's
// listedDevices). GUI thread.
const QList<DeviceAllInfo> &listPageDevices();
// Every entry the list page's last enumeration found, also those the cable
// rule keeps off its buttons (discovery's enumeratedDevices). GUI thread.
const QList<DeviceAllInfo> &enumeratedListDevices();

// How many receivers the last list change found attached (before the cable
// rule), by the catalogue's product id lists: of any kind for an empty
// `kind`, else of kind "1", "2", "4" or "8" only (another text counts none).
// GUI thread.
int enumeratedReceivers(const QString &kind);

// The three ID bytes of the receiver at `path`, in the order the receiver
// reports them. False (and `id` untouched) when it does not answer.
bool readReceiverId(const QString &path, QByteArray *id);
// Writes a pairing record (a receiver's ID, 0, the receiver kind's code) into
// the cabled mouse at `path`; false when the mouse refused it.
bool writeReceiverIdToMouse(const QString &path, const unsigned char record[5]);

// Whether the open device's receiver or cable is still attached (true when
// no device is open): a mouse that does not answer through an attached
// receiver is asleep, one whose receiver is gone is gone.
bool openDeviceAttached();

// Whether the device at `path` (a list entry, not necessarily the open
// device) answers right now.
bool deviceAnswers(const QString &path);

// The pairing dialog's link to a receiver. `callback` becomes the report
// callback of the receiver at `path` (its report link is opened; the open
// device's reports stop until restartReportLink()). It runs on a library
// thread: head[1] is the report kind, pair-status reports carry the status in
// payload[0].
typedef void (*PairReportCallback)(const unsigned char *head, int headLength, const unsigned char *payload,
                                   int payloadLength);
void openPairingLink(const QString &path, PairReportCallback callback);
// Puts the receiver of the pairing link into pairing mode for mice of
// customer id `cid`.
void askReceiverToPair(quint8 cid);
// Asks the receiver of the pairing link for its pairing status; the answer is
// a pair-status report to the pairing callback.
void askPairStatus();
// The paths of the attached devices with this vendor and product id text.
QStringList devicePathsWithId(const QString &vid, const QString &pid);

// Asks for one worker pass: the open device is attached again and its whole
// configuration read (for a silent mouse, its cache shown).
void readDeviceAgain();

// An import or a restore of defaults owns the record: while a ModalOperation
// lives, modalOperation is set, so editors only show what they get, and with
// PauseOnlineCheck the worker's online check is stopped too. The destructor
// clears the flag and starts the online check again, in that order.
class ModalOperation
{
public:
    enum OnlineCheck { KeepOnlineCheck, PauseOnlineCheck };

    explicit ModalOperation(OnlineCheck check = KeepOnlineCheck);
    ~ModalOperation();
    ModalOperation(const ModalOperation &) = delete;
    ModalOperation &operator=(const ModalOperation &) = delete;

private:
    bool m_pausedOnlineCheck;
};

// The life cycle of the one Worker: the constructor creates it (its online
// check running, its thread not yet started) as workerThread; the destructor
// stops it, keeps serving the GUI thread for Delay::WorkerFinish while a
// running pass finishes (a longer pass is released when it ends) and releases
// it. The button page creates one and releases it with itself.
class WorkerOwner
{
public:
    WorkerOwner();
    ~WorkerOwner();
    WorkerOwner(const WorkerOwner &) = delete;
    WorkerOwner &operator=(const WorkerOwner &) = delete;

private:
    Worker *m_worker = nullptr;
};
