// The device page at rest over the simulated mouse: how often the GUI thread
// wakes up and how much CPU the program takes while the mouse answers and
// while it is silent (noticed as offline), and how soon the mouse is read
// again once it answers.
//
// Run: ./bench_idle [seconds per window, default 10] [wake rounds, default 5]
// Per window: the GUI thread's wakeups (its event dispatcher waking up),
// the timer events it served (by receiver) and the queued calls it ran, per
// second and per minute, and the GUI thread's and the whole process's CPU
// time per minute. Per wake: milliseconds from the mouse answering again to
// the worker's pass, to the request for its record, and to the record taken
// over (behind the wait notice's job).

#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "device/devicestate.h"
#include "device/linkcontrols.h"
#include "device/setters.h"
#include "device/worker.h"
#include "pages/device/dialog.h"
#include "pages/settings/updataparam.h"
#include "platform/hidusb/simcontrol.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

namespace {

namespace sim = hidusb::sim;

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Counts what the GUI thread does while it runs.
class Census : public QObject
{
public:
    Census()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { ++wakeups; });
        qApp->installEventFilter(this);
    }
    ~Census() override { qApp->removeEventFilter(this); }

    void clear()
    {
        wakeups = 0;
        queuedCalls = 0;
        timers.clear();
    }

    int wakeups = 0;
    int queuedCalls = 0;
    QMap<QString, int> timers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            QString name = QString::fromLatin1(watched->metaObject()->className());
            if (watched == onlineTimer)
                name = QStringLiteral("the online check");
            else if (!watched->objectName().isEmpty())
                name += QLatin1Char(' ') + watched->objectName();
            ++timers[name];
        } else if (event->type() == QEvent::MetaCall) {
            ++queuedCalls;
        }
        return false;
    }
};

void window(Census &census, const char *what, int seconds)
{
    census.clear();
    const double gui0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double all0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer clock;
    clock.start();
    // The event loop runs as the program's does; nothing of the bench wakes
    // it meanwhile.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double s = clock.nsecsElapsed() / 1e9;
    const double gui = cpuMs(CLOCK_THREAD_CPUTIME_ID) - gui0;
    const double all = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - all0;
    int timerEvents = 0;
    for (int n : census.timers)
        timerEvents += n;
    // The bench's own end of the window is one wakeup and one timer event.
    std::printf("%-32s wakeups %.2f/s (%.1f/min), timer events %.2f/s, queued calls %.2f/s, "
                "CPU per minute: GUI thread %.1f ms, process %.1f ms\n",
                what, census.wakeups / s, census.wakeups / s * 60, timerEvents / s, census.queuedCalls / s,
                gui / s * 60, all / s * 60);
    for (auto it = census.timers.cbegin(); it != census.timers.cend(); ++it)
        std::printf("    timer of %s: %d\n", qPrintable(it.key()), it.value());
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir userFiles;
    qputenv("XDG_DATA_HOME", QFile::encodeName(userFiles.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userFiles.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    loadTextCatalogue();
    sim::loadDefaultScenario();
    // The online query is asked often; its journal would be the bench's cost.
    sim::setJournalEnabled(false);
    const QString path = sim::pathOf(QStringLiteral("receiver"));
    const UsbDeviceInfo id = UsbFinderC_GetDeviceInfo(path.toLocal8Bit().constData(), 0);
    DeviceAllInfo chosen;
    chosen.path = path;
    chosen.id = id.id;
    chosen.linkCode = id.linkCode;
    chosen.online = true;

    auto page = std::make_unique<Dialog>(nullptr);
    page->show();
    // The main window's part: an offline notice marks the mouse offline.
    QObject::connect(PostMsg::instance(), &PostMsg::SigMouseOffLineo, [](int) {
        offlinePending = true;
        restartPending = true;
    });
    emit PostMsg::instance()->SigSelectMouseInfo(chosen);
    currentDevicePath = chosen.path.toLocal8Bit();
    devicePageActive = 1;
    runRequested = true;
    workerThread->start(QThread::InheritPriority);
    if (!waitFor([] { return currentFlashDataIsOpenDevice() && !workerThread->isRunning(); }, 15000)
        || !waitFor([&] { return !page->waitNotice()->isVisible(); }, 15000)) {
        std::fprintf(stderr, "the mouse was not read\n");
        return 1;
    }
    QTest::qWait(3000);

    Census census;
    window(census, "mouse answering", seconds);

    const QString mouse = QStringLiteral("mouse");
    sim::sleep(mouse);
    waitFor([] { return !openDeviceAnswers(); }, 5000);
    // The user's change finds it silent: the notice marks it offline.
    setLod(3);
    if (!waitFor([] { return offlinePending.load() && !workerThread->isRunning(); }, 5000)) {
        std::fprintf(stderr, "the silence was not noticed\n");
        return 1;
    }
    QTest::qWait(2000);
    window(census, "mouse silent (noticed offline)", seconds);

    QVector<double> toPass, toAsk, toRecord;
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) {
            sim::sleep(mouse);
            waitFor([] { return !openDeviceAnswers(); }, 5000);
            setLod(3 + round % 2);
            if (!waitFor([] { return offlinePending.load() && !workerThread->isRunning(); }, 5000)) {
                std::fprintf(stderr, "the silence was not noticed\n");
                return 1;
            }
            QTest::qWait(500 + 271 * round); // a different phase of the online check each round
        }
        QElapsedTimer clock;
        qint64 passAt = -1;
        // The read's request, seen in the library's journal from a thread of
        // its own (the GUI thread may be in the wait notice by then).
        sim::clearJournal();
        sim::setJournalEnabled(true);
        std::atomic<qint64> askedAt{-1};
        std::atomic<bool> watching{true};
        std::thread watch([&] {
            while (watching && askedAt < 0) {
                for (const sim::JournalEntry &e : sim::journal()) {
                    if (e.function == QLatin1String("UsbServer_ReadAllFlashData")) {
                        askedAt = clock.elapsed();
                        break;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const QMetaObject::Connection started =
            QObject::connect(workerThread, &QThread::started, [&] { passAt = clock.elapsed(); });
        clock.start();
        sim::wake(mouse);
        const bool read = waitFor([] { return currentFlashDataIsOpenDevice() && !offlinePending; }, 15000);
        const qint64 readAt = clock.elapsed();
        watching = false;
        watch.join();
        sim::setJournalEnabled(false);
        QObject::disconnect(started);
        if (!read) {
            std::fprintf(stderr, "the mouse was not read again\n");
            return 1;
        }
        toPass << double(passAt);
        toAsk << double(askedAt.load());
        toRecord << double(readAt);
        waitFor([&] { return !workerThread->isRunning() && !page->waitNotice()->isVisible(); }, 15000);
        QTest::qWait(200);
    }
    const auto line = [](const char *what, QVector<double> samples) {
        std::sort(samples.begin(), samples.end());
        std::printf("mouse answers again -> %s: min %.0f ms, median %.0f ms, max %.0f ms over %d wakes\n", what,
                    samples.first(), samples.at(samples.size() / 2), samples.last(), int(samples.size()));
    };
    line("worker pass started", toPass);
    line("record asked (UsbServer_ReadAllFlashData)", toAsk);
    // The device page's wait notice runs its job before the pages refill.
    line("record taken over", toRecord);

    waitFor([] { return !workerThread->isRunning(); }, 15000);
    page.reset();
    UsbServer_Exit();
    sim::waitIdle();
    return 0;
}
