#include "device/worker.h"

#include "app/configini.h"
#include "app/delays.h"
#include "app/postmsg.h"
#include "device/devicecache.h"
#include "device/devicestate.h"
#include "device/pagelink.h"
#include "device/reportdecoder.h"
#include "device/setters.h"
#include "device/writer.h"
#include "platform/hidusb/hidusb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QTimer>

#include <atomic>

Worker *workerThread = nullptr;
QTimer *onlineTimer = nullptr;

namespace {
// When a pass last asked the mouse for its whole record (on the re-read
// clock), and in which attach; 0: no read to watch.
std::atomic<qint64> recordAskedAt{0};
std::atomic<quint64> recordAskedIn{0};

void noteRecordAsked()
{
    recordAskedIn = currentAttach().number;
    recordAskedAt = qMax<qint64>(1, reReadClockMs());
}

// The record a pass asked for never came: the read was lost on its way,
// the mouse silent for a moment with nothing sent that could fail and tell
// of it. Once the re-read interval has passed and the mouse answers, it is
// asked again in a new attach, so the pages never stay on a record that
// the program does not count as the mouse's (nothing is sent from it).
bool recordReadLost()
{
    const qint64 asked = recordAskedAt.load();
    return asked != 0 && currentAttach().number == recordAskedIn.load() && devicePageActive == 1 && !modalOperation
           && !currentFlashDataIsOpenDevice() && !slotReadPending()
           && reReadClockMs() - asked > delays::ms(delays::Delay::ReReadLimit) && openDeviceAnswers();
}

// The record is on its way in this attach: a pass asked the answering
// mouse for it within the re-read interval. Another attach would only make
// the answer to that read count for nothing, and read the mouse a second
// time; should it never come, recordReadLost() asks again.
bool recordReadUnderWay()
{
    const qint64 asked = recordAskedAt.load();
    return asked != 0 && currentAttach().number == recordAskedIn.load()
           && reReadClockMs() - asked <= delays::ms(delays::Delay::ReReadLimit);
}
} // namespace

namespace {
// On the library's notification thread: a device began or stopped
// answering. The online check runs at once instead of at its next tick, so
// a mouse that answers again is read without polling for it.
void onlineChanged()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { checkOnlineSoon(); }, Qt::QueuedConnection);
}
} // namespace

Worker::Worker(QObject *parent) : QThread(nullptr)
{
    Q_UNUSED(parent);
    runRequested = true;
    restartReReadTimer();
    // Until a device is attached every library call gets a path that names
    // no device.
    currentDevicePath = QByteArray("a");
    deviceOnline = false;

    onlineTimer = new QTimer(this);
    connect(onlineTimer, &QTimer::timeout, this, &Worker::SlotCheckOnline);
    onlineTimer->setInterval(delays::ms(delays::Delay::OnlineCheck));
    onlineTimer->start();

    UsbServer_SetOnlineCallback(&onlineChanged);

    connect(PostMsg::instance(), &PostMsg::SigSelectMouseInfo, this, &Worker::SlotSelectMouseInfo);
    connect(PostMsg::instance(), &PostMsg::SigMainPageChange, this, &Worker::SlotMainPageChange);

    showBatteryValue =
        ConfigIni::instance()->value(QStringLiteral("Option"), QStringLiteral("ShowBatteryValue")).toInt();
}

Worker::~Worker()
{
    UsbServer_SetOnlineCallback(nullptr);
    if (onlineTimer && onlineTimer->parent() == this)
        onlineTimer = nullptr;
    if (workerThread == this)
        workerThread = nullptr;
}

void Worker::stop()
{
    runRequested = false;
}

void Worker::SlotSelectMouseInfo(DeviceAllInfo SelectInfo)
{
    const DeviceAllInfo before = currentDevice.get();
    // Changes waiting for another device are not sent to this one.
    const bool same = before.path == SelectInfo.path && before.id == SelectInfo.id;
    if (!same)
        Writer::instance()->deviceLeft();
    // The pass for it takes the link over: a link still held for what was
    // asked of the device left for the list must not be ended under it.
    Writer::instance()->keepLink();
    currentDevice = SelectInfo;
    selectedCacheName = cacheNameForId(SelectInfo.id);
    // The same mouse chosen again is attached anew at once: nobody listened
    // to it meanwhile, and a report still on its way from the last attach
    // says nothing of the slot it is in now. Its pass reads it in an attach
    // of its own, also where nothing else tells it the mouse changed.
    // (Another device's attach begins with its pass: until then nothing of
    // the old device's is taken.)
    if (same) {
        beginAttach(SelectInfo);
        lastAttachOnline = false;
    }
}

void Worker::SlotMainPageChange()
{
    lastAttachOnline = false;
}

void Worker::SlotCheckOnline()
{
    if (offlinePending) {
        if (devicePageActive == 0) {
            if (currentDevice.get().linkCode != 0)
                offlinePending = false;
        } else if (onlineCheckEnabled) {
            const bool online = openDeviceAnswers();
            deviceOnline = online;
            lastAttachOnline = false;
            if (!online) {
                Writer::instance()->mouseSilent();
                emit WriteNotices::instance()->mouseSilent();
                adaptCheckInterval();
                return;
            }
            // A pass under way may be the one that reads the record (the
            // read a failure asked for): looked at again once it ended.
            if (isRunning())
                return;
            Writer::instance()->mouseAnswersAgain();
            emit PostMsg::instance()->SigCloseOffOnline();
            offlinePending = false;
            // The mouse is back. Unless its own record has been read in
            // this attach, or is on its way, a new attach reads it before
            // anything is sent: the pages only show a cache or an earlier
            // visit's record.
            if (!currentFlashDataIsOpenDevice() && !recordReadUnderWay())
                restartPending = true;
        }
    }
    if (!offlinePending && deviceOnline && !restartPending && !isRunning() && recordReadLost()) {
        recordAskedAt = 0;
        restartPending = true;
        reReadRequested = true;
    }
    if (deviceOnline && restartPending) {
        // A pass still running would swallow the start: keep the request
        // for the next tick instead of losing it.
        if (isRunning())
            return;
        restartPending = false;
        runRequested = true;
        start(QThread::InheritPriority);
    }
    adaptCheckInterval();
}

void Worker::adaptCheckInterval()
{
    // A silent mouse's return is told by the library as it happens
    // (onlineChanged above): the check keeps its own pace meanwhile.
    if (!onlineTimer || onlineTimer->parent() != this)
        return;
    const int interval = delays::ms(delays::Delay::OnlineCheck);
    if (onlineTimer->interval() != interval)
        onlineTimer->setInterval(interval);
}

void Worker::run()
{
    if (!runRequested)
        return;
    if (!deviceOnline)
        deviceOnline = openDeviceAnswers();

    const DeviceAllInfo device = currentDevice.get();
    const bool unchanged = device.path == lastPath && device.linkCode == lastLinkCode
                           && lastAttachOnline.load() == deviceOnline.load() && !reReadRequested;
    if (!unchanged && devicePageActive == 1) {
        PostMsg *hub = PostMsg::instance();
        const bool answers = openDeviceAnswers();
        if (answers) {
            currentDevice.update([](DeviceAllInfo &d) { d.online = true; });
            if (reReadRequested) {
                emit hub->SigUpDataParam(1);
                reReadRequested = false;
            } else if (!modalOperation) {
                emit hub->SigUpDataParam(0);
            }
        } else {
            offlinePending = true;
            currentDevice.update([](DeviceAllInfo &d) { d.online = false; });
            // From here on the record held is no longer this attach's: the
            // pages may show it, but only a read in a later attach makes it
            // the mouse's again.
            beginAttach(currentDevice.get());
            // The pages show the last record the mouse confirmed (else its
            // cache); currentFlashData stays as it is and is not sent until
            // the mouse's own record arrives in a new attach.
            FlashDataMap shown;
            if (recordForSilentMouse(&shown))
                refillPages(RefillSource::DeviceData, shown);
            else
                resetPages();
            // Kept in the cache too, so that a later start shows it; the
            // changes waiting for the mouse fail.
            runOnGuiThread([] {
                if (currentFlashDataIsLastConfirmed())
                    saveDeviceCache(cacheNameForId(currentDevice.get().id), currentFlashData);
                Writer::instance()->mouseSilent();
                emit WriteNotices::instance()->mouseSilent();
            });
            // Its return is told by the library (onlineChanged); the check
            // keeps its own pace meanwhile.
            QMetaObject::invokeMethod(
                this, [this] { adaptCheckInterval(); }, Qt::QueuedConnection);
        }

        const DeviceAllInfo attached = currentDevice.get();
        lastPath = attached.path;
        lastLinkCode = attached.linkCode;
        UsbServerC_Start(currentDevicePath, currentDevicePath, onDeviceReport);
        // A new attach: what was read before it (also from this very device)
        // is not sent until the dump requested below has been taken over.
        beginAttach(attached);
        qDebug() << "OnlinA";
        UsbServer_SetPCDriverStatus(1);
        // A read that cannot go out (the receiver is being pulled out as it
        // is asked) brings no record: the device is looked for as a silent
        // one, and read in a new attach once it answers again.
        // A read asked of a silent mouse is not watched for: the mouse is
        // read in a new attach once it answers.
        if (!UsbServer_ReadAllFlashData())
            offlinePending = true;
        else if (answers)
            noteRecordAsked();
        lastAttachOnline = deviceOnline.load();
        qDebug() << "OnlinB";
    }
    passOnline = deviceOnline.load();
    runRequested = false;
}

void checkOnlineSoon()
{
    if (!onlineTimer)
        return;
    if (auto *worker = qobject_cast<Worker *>(onlineTimer->parent()))
        QMetaObject::invokeMethod(worker, &Worker::SlotCheckOnline, Qt::QueuedConnection);
}

WorkerOwner::WorkerOwner() : m_worker(new Worker)
{
    workerThread = m_worker;
}

WorkerOwner::~WorkerOwner()
{
    Worker *worker = m_worker;
    worker->stop();
    if (onlineTimer)
        onlineTimer->stop();
    // A running pass may be waiting in a blocking hub signal for a page on
    // this thread. Serve only the calls posted to this thread's objects
    // meanwhile: no input, timer or paint event runs while the pages go away,
    // so nothing can open a dialog during the release.
    QDeadlineTimer deadline(delays::ms(delays::Delay::WorkerFinish));
    while (!worker->wait(10) && !deadline.hasExpired())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (!worker->isRunning())
        worker->deleteLater();
    else
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (workerThread == worker)
        workerThread = nullptr;
    onlineTimer = nullptr;
}
