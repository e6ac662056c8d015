// The device page against the simulated mouse:
// - the first open: from building the page (the program builds it when a
//   device is first chosen) to the last of the three pages refilled from the
//   mouse's configuration dump;
// - choosing the device again on the built page, to the last refill;
// - the button page's visits with 1,000 macro files: the first visit after
//   the page was built, later visits, and visits after a macro file changed
//   outside the program (the list is built again then);
// - page switches: a page button clicked until the new page is painted, in
//   three rows: to the summary page, from it, and between the other pages.
// The run keeps its user files (the macro files among them) in a temporary
// folder of its own.
// The device page runs its wait notice after each choice; its fixed 2500 ms
// job delay is not part of the refill figures, which stop at the moment the
// last refill flag is set.

#include "app/macrostore.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "device/devicestate.h"
#include "device/worker.h"
#include "pages/device/dialog.h"
#include "pages/settings/updataparam.h"
#include "platform/hidusb/simcontrol.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

struct Figures
{
    double min = 0, median = 0, max = 0;
};

Figures figuresOf(QVector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples.first(), samples.at(samples.size() / 2), samples.last()};
}

constexpr int kMacroFiles = 1000;

} // namespace

class DevicePageBench : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // First: it builds the page.
    void firstOpen();
    void chooseToLastRefill();
    void buttonPageVisits();
    void pageSwitches_data();
    void pageSwitches();
    void cleanupTestCase();

private:
    // Chooses the simulated receiver's mouse as the list page does and
    // returns the milliseconds from `clock`'s start to the last refill.
    qint64 chooseAndWait(const QElapsedTimer &clock);
    // Clicks the page button `name` and returns once the page is painted.
    void click(const QString &name);

    QTemporaryDir userFiles;
    std::unique_ptr<Dialog> page;
    DeviceAllInfo chosen;
    qint64 firstRefilled = -1;
    double laterVisits = -1;
};

void DevicePageBench::initTestCase()
{
    QVERIFY(userFiles.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(userFiles.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userFiles.filePath(QStringLiteral("config"))));
    // Short macros of a few key events each, in the folder before the page
    // is built, as they are when the program starts.
    const QString macros = MacroStore::defaultFolder();
    QVERIFY(QDir().mkpath(macros));
    for (int i = 0; i < kMacroFiles; ++i) {
        const QString name = QStringLiteral("macro %1").arg(i, 4, 10, QLatin1Char('0'));
        QVERIFY(MacroStore::save(
            macros, name, 1, {MacroEvent::key(1, 0x04, true), MacroEvent::delay(20), MacroEvent::key(1, 0x04, false)}));
    }
    loadTextCatalogue();
    hidusb::sim::loadDefaultScenario();
    hidusb::sim::setJournalEnabled(false);
    const QString path = hidusb::sim::pathOf(QStringLiteral("receiver"));
    QVERIFY(!path.isEmpty());
    chosen.path = path;
    const UsbDeviceInfo id = UsbFinderC_GetDeviceInfo(path.toLocal8Bit().constData(), 0);
    chosen.id = id.id;
    chosen.linkCode = id.linkCode;
    chosen.online = true;
}

qint64 DevicePageBench::chooseAndWait(const QElapsedTimer &clock)
{
    lightPageRefreshed = sensorPageRefreshed = buttonPageRefreshed = false;
    qint64 refilledAt = -1;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (refilledAt < 0 && lightPageRefreshed && sensorPageRefreshed && buttonPageRefreshed)
            refilledAt = clock.elapsed();
    });
    probe.start();

    // What choosing the device does, then the device page's callback naming
    // the path.
    emit PostMsg::instance()->SigSelectMouseInfo(chosen);
    currentDevicePath = chosen.path.toLocal8Bit();
    devicePageActive = 1;
    runRequested = true;
    workerThread->start(QThread::InheritPriority);

    if (!QTest::qWaitFor([&] { return refilledAt >= 0; }, 15000))
        return -1;
    // Let the notice finish its job before anything else runs.
    if (!QTest::qWaitFor([&] { return !page->waitNotice()->isVisible() && !workerThread->isRunning(); }, 15000))
        return -1;
    return refilledAt;
}

void DevicePageBench::firstOpen()
{
    // QtTest runs a function that reports a result once more and reports the
    // later run; only the first is a first open (a second build would find
    // the images decoded and the fonts loaded), so the repeat reports it.
    if (page) {
        QTest::setBenchmarkResult(double(firstRefilled), QTest::WalltimeMilliseconds);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    page = std::make_unique<Dialog>(nullptr);
    page->show();
    QCoreApplication::processEvents();
    const qint64 built = clock.elapsed();
    firstRefilled = chooseAndWait(clock);
    QVERIFY(firstRefilled >= 0);
    qInfo("first open: page built and shown %lld ms, last page refilled at %lld ms", built, firstRefilled);
    QTest::setBenchmarkResult(double(firstRefilled), QTest::WalltimeMilliseconds);
}

void DevicePageBench::chooseToLastRefill()
{
    QVERIFY(page);
    QVector<double> samples;
    const int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        emit PostMsg::instance()->SigMainPageChange();
        QElapsedTimer clock;
        clock.start();
        const qint64 refilled = chooseAndWait(clock);
        QVERIFY(refilled >= 0);
        samples << double(refilled);
    }
    const Figures f = figuresOf(samples);
    qInfo("choose -> last page refilled: min %.0f ms, median %.0f ms, max %.0f ms over %d rounds", f.min, f.median,
          f.max, rounds);
    QTest::setBenchmarkResult(f.median, QTest::WalltimeMilliseconds);
}

void DevicePageBench::click(const QString &name)
{
    auto *button = page->findChild<QToolButton *>(name);
    if (!button)
        qFatal("no page button %s", qPrintable(name));
    button->click();
    QCoreApplication::processEvents();
    page->repaint();
}

void DevicePageBench::buttonPageVisits()
{
    // Only the first run has a first visit; QtTest's repeat reports it.
    if (laterVisits >= 0) {
        QTest::setBenchmarkResult(laterVisits, QTest::WalltimeMilliseconds);
        return;
    }
    QVERIFY(page);
    const QString buttonPage = QStringLiteral("ButtonMain");
    const QString other = QStringLiteral("SensorButton");
    const auto visit = [&] {
        click(other);
        QElapsedTimer clock;
        clock.start();
        click(buttonPage);
        return clock.nsecsElapsed() / 1e6;
    };
    // The page has not been shown since it was built.
    const double first = visit();
    QVector<double> later;
    const int rounds = 20;
    for (int round = 0; round < rounds; ++round)
        later << visit();
    // One macro file rewritten outside the program before each visit.
    QVector<double> changed;
    const QString touched = MacroStore::filePath(MacroStore::defaultFolder(), QStringLiteral("macro 0000"));
    for (int round = 0; round < rounds; ++round) {
        QFile file(touched);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1600000000000 + round * 1000),
                                 QFileDevice::FileModificationTime));
        file.close();
        changed << visit();
    }
    const Figures f = figuresOf(later);
    const Figures c = figuresOf(changed);
    qInfo("button page visit with %d macro files: first %.1f ms; later: min %.1f ms, median %.1f ms, max %.1f ms "
          "over %d visits; after a file changed: min %.1f ms, median %.1f ms, max %.1f ms over %d visits",
          kMacroFiles, first, f.min, f.median, f.max, rounds, c.min, c.median, c.max, rounds);
    laterVisits = f.median;
    QTest::setBenchmarkResult(f.median, QTest::WalltimeMilliseconds);
}

using Switches = QVector<QPair<QString, QString>>;

void DevicePageBench::pageSwitches_data()
{
    // The summary page lies on a background of its own; a switch to or from
    // it changes the background, the others do not.
    const QStringList others = {"ButtonMain", "SensorButton", "MacroButton", "LightsButton", "Advanced", "FormSetting"};
    Switches toSummary, fromSummary, between;
    for (int i = 0; i < others.size(); ++i) {
        toSummary << qMakePair(others.at(i), QStringLiteral("PreButton"));
        fromSummary << qMakePair(QStringLiteral("PreButton"), others.at(i));
        between << qMakePair(others.at(i), others.at((i + 1) % others.size()));
    }
    QTest::addColumn<Switches>("switches");
    QTest::newRow("to summary") << toSummary;
    QTest::newRow("from summary") << fromSummary;
    QTest::newRow("between other pages") << between;
}

void DevicePageBench::pageSwitches()
{
    QFETCH(Switches, switches);
    QVERIFY(page);
    // One warm-up pass: the first show of each page is the first open's cost.
    for (const char *name :
         {"PreButton", "ButtonMain", "SensorButton", "MacroButton", "LightsButton", "Advanced", "FormSetting"})
        click(QLatin1String(name));
    QVector<double> samples;
    const int rounds = 10;
    for (int round = 0; round < rounds; ++round) {
        for (const auto &one : switches) {
            click(one.first);
            QElapsedTimer clock;
            clock.start();
            click(one.second);
            samples << clock.nsecsElapsed() / 1e6;
        }
    }
    const Figures f = figuresOf(samples);
    qInfo("page switch %s, click to painted: min %.1f ms, median %.1f ms, max %.1f ms over %d switches",
          QTest::currentDataTag(), f.min, f.median, f.max, int(samples.size()));
    QTest::setBenchmarkResult(f.median, QTest::WalltimeMilliseconds);
}

void DevicePageBench::cleanupTestCase()
{
    // The page goes before the link: its worker and timers may still reach
    // the simulated device while they stop.
    if (workerThread)
        QVERIFY(QTest::qWaitFor([] { return !workerThread->isRunning(); }, 15000));
    page.reset();
    UsbServer_Exit();
    hidusb::sim::waitIdle();
}

QTEST_MAIN(DevicePageBench)
#include "bench_devicepage.moc"
