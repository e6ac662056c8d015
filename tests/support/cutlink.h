#pragma once

// What the tests that cut the link in the middle of a write share: the cut's
// name for a table row, and a wait for the link to fall quiet that keeps
// serving the GUI thread (a report may be waiting for it).

#include "app/postmsg.h"
#include "device/cutnote.h"
#include "device/devicestate.h"
#include "device/worker.h"
#include "device/writer.h"
#include "platform/hidusb/hidusb.h"
#include "platform/hidusb/simcontrol.h"
#include "support/writerwait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QTest>

#include <atomic>

namespace cutlink {

inline void settleLink()
{
    QDeadlineTimer deadline(5000);
    writerwait::idle(5000);
    while (!hidusb::sim::waitIdle(10) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// Whether the program is done with the mouse for now: no pass of the worker
// running or waiting to start, no silent mouse looked for, nothing on its
// way to or from the simulated mouse. Once the mouse answers again it may be
// read twice (the online check's pass behind the one started when the step
// failed), and a new attach hands the record back to the mouse until its
// dump is in: what the pages show is checked when the link is at rest.
inline bool linkAtRest()
{
    // The library's look last, and short: it holds this thread, which the
    // reports on their way may be waiting for.
    return !(workerThread && workerThread->isRunning()) && !restartPending && !offlinePending && writerIdle()
           && hidusb::sim::waitIdle(1);
}

// Serves the GUI thread until `done` holds, for at most `timeoutMs`; true
// when it did. `done` is asked once a round and that answer is returned.
// QTRY_VERIFY asks again after its wait: a condition made of a state that
// comes and goes (the link at rest between two reads) would fail there,
// with Qt's own text saying the timeout was too short.
template <typename Done>
bool waitUntil(Done done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
}

// The main window's part: an offline notice marks the mouse offline, so the
// worker's online check reads it again once it answers.
struct MainWindowStandIn
{
    QMetaObject::Connection connection = QObject::connect(PostMsg::instance(), &PostMsg::SigMouseOffLineo, [](int) {
        offlinePending = true;
        restartPending = true;
    });
    MainWindowStandIn() = default;
    MainWindowStandIn(const MainWindowStandIn &) = delete;
    MainWindowStandIn &operator=(const MainWindowStandIn &) = delete;
    ~MainWindowStandIn() { QObject::disconnect(connection); }
};

// The program ended (killed, or after its quit) and started again on the
// same folders, the mouse still attached: of the first run only what is in
// the note file of `cacheName` outlives it (a kill comes before anything
// more reaches the file or the mouse). The new start knows nothing else of
// the mouse, and reads it. False when the notes could not be put back.
inline bool startAgain(const QString &cacheName)
{
    Writer::instance()->waitForNotesForTests();
    const QList<cutnote::Note> left = cutnote::load(cacheName);
    Writer::instance()->resetForTests();
    if (!cutnote::save(cacheName, left))
        return false;
    UsbServer_ReadAllFlashData();
    UsbServer_ReadConfig();
    return true;
}

// What choosing the mouse behind `receiver` (a simulated device's name) in
// the list does at once: the worker takes its entry, of model `modelIndex`
// (the writer hears which device is open), and the page sets its path.
inline DeviceAllInfo chooseListEntry(const QString &receiver, int modelIndex)
{
    DeviceAllInfo entry;
    entry.path = hidusb::sim::pathOf(receiver);
    const UsbDeviceInfo info = UsbFinderC_GetDeviceInfo(entry.path.toLocal8Bit().constData(), 0);
    entry.id = info.id;
    entry.linkCode = info.linkCode;
    entry.modelIndex = modelIndex;
    entry.online = true;
    emit PostMsg::instance()->SigSelectMouseInfo(entry);
    currentDevicePath = entry.path.toLocal8Bit();
    loadedCacheName = cacheNameForId(entry.id);
    return entry;
}

// Between test cases: the link back at full speed, the device left, and
// the simulator done with what it was sending.
inline void endLink()
{
    hidusb::sim::setRoundTrip(0);
    UsbServer_Exit();
    hidusb::sim::waitIdle();
}

inline QString cutName(hidusb::sim::Cut cut)
{
    switch (cut) {
    case hidusb::sim::Cut::PullOut:
        return QStringLiteral("pulled out");
    case hidusb::sim::Cut::Unplug:
        return QStringLiteral("unplugged");
    case hidusb::sim::Cut::Silent:
        return QStringLiteral("silent");
    }
    return QString();
}

// Whether the pages were refilled from the mouse's record since it was made.
// That refill is emitted on the report thread: a QSignalSpy's list would be
// read here while that thread appends to it.
class RefillSeen
{
public:
    RefillSeen()
        : m_connection(QObject::connect(PostMsg::instance(), &PostMsg::SigUpDataLightUIButton,
                                        [this](FlashDataMap) { m_seen = true; }))
    {}
    ~RefillSeen() { QObject::disconnect(m_connection); }
    RefillSeen(const RefillSeen &) = delete;
    RefillSeen &operator=(const RefillSeen &) = delete;
    bool isEmpty() const { return !m_seen; }

private:
    std::atomic<bool> m_seen{false};
    QMetaObject::Connection m_connection;
};

} // namespace cutlink
