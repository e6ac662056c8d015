#include "device/linkcontrols.h"

#include "device/writer.h"

#include "app/delays.h"
#include "device/devicestate.h"
#include "device/discovery.h"
#include "device/reportdecoder.h"
#include "device/screensync.h"
#include "device/worker.h"
#include "platform/hidusb/hidusb.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// Every device-change callback waits Delay::DeviceChangeSettle after the first
// change of a burst, so a plug-in that shows up as several changes is handled
// once.
int deviceSettleMs()
{
    return delays::ms(delays::Delay::DeviceChangeSettle);
}

} // namespace

bool openDeviceAnswers()
{
    return (UsbFinderC_GetDeviceOnLine(currentDevicePath) & 0xFF) != 0;
}

void watchDevices(DeviceWatch watch)
{
    switch (watch) {
    case DeviceWatch::List:
        StartUsbChanged(onListDeviceChanged, deviceSettleMs());
        break;
    case DeviceWatch::Page:
        StartUsbChanged(onPageDeviceChanged, deviceSettleMs());
        break;
    case DeviceWatch::Screen:
        StartUsbChanged(onScreenDevicesChanged, deviceSettleMs());
        break;
    }
}

void stopDeviceWatch()
{
    StopUsbChanged();
}

void setDriverStatus(int status)
{
    UsbServer_SetPCDriverStatus(status);
}

void restartReportLink()
{
    Writer::instance()->keepLink();
    UsbServerC_Start(currentDevicePath, currentDevicePath, onDeviceReport);
}

void reattachAfterPairing()
{
    restartReportLink();
    // The online check's next look starts the pass (or keeps the request
    // while one still runs, or until a silent mouse answers).
    reReadRequested = true;
    restartPending = true;
    checkOnlineSoon();
}

void leaveDevice()
{
    // The program moves on, the mouse does not: it is still attached and
    // answers, so what was asked of it goes first (a save's send still in
    // its pause among it). Its reports end once the writer is done with it.
    Writer::instance()->leaveWhenDone([] { UsbServer_Exit(); });
}

void endWritesForQuit()
{
    Writer::instance()->quitting();
}

bool chooseConfigSlot(int index)
{
    // The writer closes the old slot's record at once and sends the command
    // in its turn, behind what was asked for the old slot.
    Writer::Change change;
    change.kind = Writer::Kind::SlotCommand;
    change.slot = index;
    Writer *writer = Writer::instance();
    const quint64 id = writer->submit(std::move(change));
    return writer->outcome(id) != 0;
}

const QList<DeviceAllInfo> &listPageDevices()
{
    return listedDevices;
}

const QList<DeviceAllInfo> &enumeratedListDevices()
{
    return enumeratedDevices;
}

int enumeratedReceivers(const QString &kind)
{
    const auto inList = [](const QStringList &list, const QString &pid) {
        return list.contains(pid, Qt::CaseInsensitive);
    };
    const QStringList *const lists[] = {&wirelessPids, &wireless2Pids, &wireless4Pids, &wireless8Pids};
    const QLatin1String kinds[] = {QLatin1String("1"), QLatin1String("2"), QLatin1String("4"), QLatin1String("8")};
    int receivers = 0;
    for (const DeviceAllInfo &entry : enumeratedDevices) {
        bool counted = false;
        for (int i = 0; i < 4; ++i)
            counted = counted || ((kind.isEmpty() || kind == kinds[i]) && inList(*lists[i], entry.pid));
        receivers += counted;
    }
    return receivers;
}

bool readReceiverId(const QString &path, QByteArray *id)
{
    UsbAddressInfo address{};
    if (!UsbFinderC_GetDeviceOnLineWithUsbAddress(path.toUtf8().constData(), &address))
        return false;
    *id = QByteArray(reinterpret_cast<const char *>(address.receiverId), 3);
    return true;
}

bool writeReceiverIdToMouse(const QString &path, const unsigned char record[5])
{
    return UsbFinderC_SetDongleIDToMouse(path.toUtf8().constData(), record);
}

bool openDeviceAttached()
{
    const QByteArray path = currentDevice.get().path.toLocal8Bit();
    if (path.isEmpty())
        return true;
    UsbDeviceAttribute attribute{};
    return UsbFinderC_GetUsbDeviceAttribute(path.constData(), &attribute);
}

bool deviceAnswers(const QString &path)
{
    const QByteArray path8 = path.toLocal8Bit();
    return UsbFinderC_GetDeviceOnLine(path8.constData());
}

void openPairingLink(const QString &path, PairReportCallback callback)
{
    Writer::instance()->keepLink();
    const QByteArray path8 = path.toLocal8Bit();
    UsbServerC_Start(path8.constData(), path8.constData(), callback);
}

void askReceiverToPair(quint8 cid)
{
    UsbServer_EnterDonglePairOnlyCid(cid);
}

void askPairStatus()
{
    UsbServer_ReadDonglePairStatus();
}

QStringList devicePathsWithId(const QString &vid, const QString &pid)
{
    // The library writes how many paths it returns and does not read the
    // count passed in; it starts at 5 as at every other finder call.
    int count = 5;
    const QByteArray vid1 = vid.toLatin1();
    const QByteArray pid1 = pid.toLatin1();
    const char *const *paths = UsbFinderC_FindHidDevicesByDefaultDeviceId(vid1.constData(), pid1.constData(), &count);
    QStringList out;
    for (int i = 0; paths && i < count; ++i)
        if (paths[i])
            out << QString::fromLocal8Bit(paths[i]);
    return out;
}

void readDeviceAgain()
{
    runRequested = true;
    if (!workerThread)
        return;
    // A pass still running may have decided what it does before this
    // request: the online check starts the next one once it has ended.
    if (workerThread->isRunning())
        restartPending = true;
    workerThread->start(QThread::InheritPriority);
}

namespace {

// The writer asks for a read when nobody knows any more what the mouse holds.
[[maybe_unused]] const bool heardFromTheWriter = [] {
    Writer::whenMade(
        [](Writer *writer) { QObject::connect(writer, &Writer::readAgainWanted, writer, [] { readDeviceAgain(); }); });
    return true;
}();

} // namespace

ModalOperation::ModalOperation(OnlineCheck check) : m_pausedOnlineCheck(check == PauseOnlineCheck)
{
    modalOperation = true;
    if (m_pausedOnlineCheck && onlineTimer)
        onlineTimer->stop();
}

ModalOperation::~ModalOperation()
{
    modalOperation = false;
    if (m_pausedOnlineCheck && onlineTimer)
        onlineTimer->start();
}
