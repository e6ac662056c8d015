// The "updating the setting" notice: its three jobs (refresh wait, reload
// after a device pass, configuration import) against the simulated mouse.

#include "support/delayscale.h"
#include "support/noticewatch.h"
#include "support/pagefixture.h"
#include "support/testmain.h"

#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "device/buttonfunction.h"
#include "device/cutnote.h"
#include "device/devicestate.h"
#include "device/linkcontrols.h"
#include "device/notekeeper.h"
#include "device/pagelink.h"
#include "device/reportdecoder.h"
#include "device/writer.h"
#include "pages/settings/inportfail.h"
#include "pages/settings/updataparam.h"
#include "platform/hidusb/dumpformat.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

using namespace pagetest;

namespace {

// The dialog's poll, shrunk for the test (real: 500 ms).
int pollMs()
{
    return testdelays::ms(delays::Delay::WaitDialogPoll);
}

// The polls a job waits at most for the pages or the mouse's record.
constexpr int kAllPolls = 12;
// The polls a sent import waits for the pages to settle.
constexpr int kSettlePolls = 5;

void setRefillFlags(bool on)
{
    lightPageRefreshed = on;
    sensorPageRefreshed = on;
    buttonPageRefreshed = on;
}

// Runs `step` while the notice's job waits its first poll: the job starts
// (it announces itself with SigSetver(4)), finds nothing yet and waits, and
// `step` runs in that wait. What the job then does depends on the events
// alone, never on how fast the machine is. An empty step: nothing runs.
class AtJobStart : public QObject
{
public:
    explicit AtJobStart(std::function<void()> step)
    {
        if (!step)
            return;
        connect(PostMsg::instance(), &PostMsg::SigSetver, this, [this, step](int kind) {
            if (kind == 4 && !started) {
                started = true;
                QTimer::singleShot(0, this, step);
            }
        });
    }

private:
    bool started = false;
};

// Sets the three page-refilled flags in the job's first poll, as the pages
// do when a dump has been taken over.
void refill()
{
    setRefillFlags(true);
}

// What the report decoder does with a full dump: the record it carries
// becomes the open device's record of this attach and goes back to the
// mouse. The dump of a mouse that was asked for its record before an
// import reached it carries the record the mouse held then.
void takeDump(const FlashDataMap &dumped)
{
    currentFlashData = dumped;
    markFlashDataRead(currentAttach().number);
    sendFlashData();
}

// Starts a notice's job timer with the import of `fileName` as its job.
void startImport(UpDataParam &notice, const QString &fileName)
{
    notice.startJobTimer();
    notice.importRequested = true;
    notice.fileName = fileName;
}

// Runs a notice the way its openers do.
void runNotice(UpDataParam &notice)
{
    notice.exec();
}

// Where the mouse is expected to take the file: a failure notice would wait
// for a click that never comes. It is closed and counted, so that the case
// fails instead of waiting for ever.
class NoFailureNotice
{
public:
    NoFailureNotice()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *fail = qobject_cast<InportFail *>(w);
                if (fail && fail->isVisible()) {
                    ++shown;
                    fail->close();
                }
            }
        });
        timer.start(50);
    }
    int shown = 0;

private:
    QTimer timer;
};

} // namespace

class WaitDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void refreshWait_data();
    void refreshWait();
    void reloadAnsweringDevice_data();
    void reloadAnsweringDevice();
    void readRecordEndsTheWait_data();
    void readRecordEndsTheWait();
    void slotReadStillOwedKeepsTheWait_data();
    void slotReadStillOwedKeepsTheWait();
    void reloadSilentDevice_data();
    void reloadSilentDevice();
    void importGoodFile();
    void importHeldFromTheChoice();
    void importRejectedFile_data();
    void importRejectedFile();
    void importToSilentDevice();
    void importBeforeTheRecordWasRead_data();
    void importBeforeTheRecordWasRead();
    void importDecidedLate();
    void importOverTheDevicesWait_data();
    void importOverTheDevicesWait();
    void importDueInTheQuit_data();
    void importDueInTheQuit();

private:
    QTemporaryDir files;
};

void WaitDialogTest::initTestCase()
{
    // The cases count the dialog's polls; how long a poll takes is no part
    // of what they check.
    testdelays::shrink();
    loadTextCatalogue();
    QVERIFY(files.isValid());
}

void WaitDialogTest::init()
{
    setRefillFlags(false);
    passOnline = true;
    deviceOnline = true;
    importResult = 0;
}

void WaitDialogTest::refreshWait_data()
{
    QTest::addColumn<bool>("staleFlags");
    QTest::addColumn<bool>("refilled");

    QTest::newRow("pages refilled during the wait") << false << true;
    QTest::newRow("pages never refilled") << false << false;
    // Flags left over from an earlier dump do not count for this wait.
    QTest::newRow("flags set before the wait, no refill") << true << false;
}

void WaitDialogTest::refreshWait()
{
    QFETCH(bool, staleFlags);
    QFETCH(bool, refilled);

    setRefillFlags(staleFlags);
    HubRecorder hub;
    UpDataParam notice;
    notice.startJobTimer();
    notice.waitForRefresh = true;
    // A timer due in the pause after the refill (a poll after it, the pause
    // lasting four) must run while the notice is still open: the pause
    // processes events.
    bool tickedInPause = false;
    AtJobStart refillInTheWait(refilled ? std::function<void()>([&] {
        refill();
        QTimer::singleShot(pollMs(), [&] { tickedInPause = notice.isVisible(); });
    })
                                        : nullptr);
    runNotice(notice);

    QVERIFY(!hub.described().isEmpty());
    QCOMPARE(hub.described().first(), QStringLiteral("SigSetver(4)"));
    QCOMPARE(hub.count("SigMouseOffLineo(0)"), refilled ? 0 : 1);
    QCOMPARE(hub.count("SigMouseOffLineo(1)"), 0);
    if (!refilled) {
        QCOMPARE(notice.pollsWaited(), kAllPolls);
    } else {
        // Seen at the first look after the refill.
        QCOMPARE(notice.pollsWaited(), 1);
        QVERIFY(tickedInPause);
        // The refresh wait leaves the flags as the pages set them.
        QVERIFY(lightPageRefreshed && sensorPageRefreshed && buttonPageRefreshed);
    }
    QVERIFY(!notice.isVisible());
}

void WaitDialogTest::reloadAnsweringDevice_data()
{
    QTest::addColumn<bool>("refilled");
    QTest::addColumn<bool>("cacheBefore");
    QTest::addColumn<bool>("recordRead");

    QTest::newRow("refilled, no cache file yet") << true << false << true;
    QTest::newRow("refilled, cache file exists") << true << true << true;
    QTest::newRow("pages not refilled in time") << false << false << true;
    // The record in hand was not read from this mouse in this attach (its
    // dump never came): it must not become this mouse's cache file.
    QTest::newRow("record not read in this attach") << false << false << false;
}

void WaitDialogTest::reloadAnsweringDevice()
{
    QFETCH(bool, refilled);
    QFETCH(bool, cacheBefore);
    QFETCH(bool, recordRead);
    const bool offline = !refilled;

    openSimulatedMouse();
    if (recordRead)
        takeSimulatedMouseRecord();
    const QString name = selectedCacheName.get();
    QFile::remove(deviceCachePath(name));
    const FlashDataMap older = patternRecord(2, 0, 7);
    if (cacheBefore)
        QVERIFY(saveDeviceCache(name, older));
    if (!recordRead)
        currentFlashData = patternRecord(4, 2, 3);

    HubRecorder hub;
    UpDataParam notice;
    notice.startJobTimer();
    AtJobStart refillInTheWait(refilled ? refill : nullptr);
    runNotice(notice);

    QCOMPARE(hub.count("SigMouseOffLineo(1)"), offline ? 1 : 0);
    QCOMPARE(hub.count("SigMouseOffLineo(0)"), 0);
    QCOMPARE(hub.count("SigUpDataLightUIA"), 0);
    if (!offline) {
        // Closes at the first look after the refill, and clears the flags
        // for the next wait.
        QCOMPARE(notice.pollsWaited(), 1);
        QVERIFY(!lightPageRefreshed && !sensorPageRefreshed && !buttonPageRefreshed);
    } else {
        QCOMPARE(notice.pollsWaited(), kAllPolls);
    }
    FlashDataMap cached;
    if (!recordRead) {
        QVERIFY(!loadDeviceCache(name, &cached));
        return;
    }
    QVERIFY(loadDeviceCache(name, &cached));
    QVERIFY(sameRecord(cached, cacheBefore ? older : currentFlashData));
}

void WaitDialogTest::readRecordEndsTheWait_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<bool>("stillHeld");
    QTest::newRow("refresh wait") << true << true;
    QTest::newRow("reload") << false << true;
    // The mouse's slot changed before its record came in: what was read is
    // the old slot's, and the new slot's record never came.
    QTest::newRow("refresh wait, the slot changed since") << true << false;
}

// A dump read in the wait reached every page; what the pages show after it
// (a put-back or a finish) or a mark a page lowers again does not make the
// mouse silent.
void WaitDialogTest::readRecordEndsTheWait()
{
    QFETCH(bool, refresh);
    QFETCH(bool, stillHeld);
    openSimulatedMouse();
    takeSimulatedMouseRecord();
    const auto slotRead = qScopeGuard([] { takeSlotRead(); });

    HubRecorder hub;
    UpDataParam notice;
    notice.startJobTimer();
    notice.waitForRefresh = refresh;
    AtJobStart readInTheWait([stillHeld] {
        if (!stillHeld)
            slotChangeReported();
        // The report decoder's refill of a dump, from its own thread, while
        // this thread serves it.
        std::atomic<bool> done{false};
        std::thread decoder([&done] {
            refillPagesFromCurrentRecord();
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        decoder.join();
        // A later refill lowering a page's mark.
        lightPageRefreshed = false;
    });
    runNotice(notice);

    QCOMPARE(hub.count("SigMouseOffLineo(0)") + hub.count("SigMouseOffLineo(1)"), stillHeld ? 0 : 1);
    // Seen at the first look after the read, or waited out: a read shown
    // while the new slot's record is still owed (in the first poll) gives
    // the wait for that record its whole time again.
    QCOMPARE(notice.pollsWaited(), stillHeld ? 1 : 1 + kAllPolls);
}

void WaitDialogTest::slotReadStillOwedKeepsTheWait_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::newRow("refresh wait") << true;
    QTest::newRow("reload") << false;
}

// The pages were refilled, but the mouse's button took it to another
// profile whose read is still owed: the wait goes on until that record has
// been read and shown, and then ends without telling a silence.
void WaitDialogTest::slotReadStillOwedKeepsTheWait()
{
    QFETCH(bool, refresh);
    openSimulatedMouse();
    takeSimulatedMouseRecord();
    const auto slotRead = qScopeGuard([] { takeSlotRead(); });
    HubRecorder hub;
    UpDataParam notice;
    notice.startJobTimer();
    notice.waitForRefresh = refresh;
    QObject scope;
    int pollsAtRead = -1;
    AtJobStart pressedAgain([&] {
        slotChangeReported();
        refill();
        // Three polls later the new profile's record is read and shown.
        QTimer::singleShot(3 * pollMs(), &scope, [&] {
            pollsAtRead = notice.pollsWaited();
            takeSlotRead();
            refill();
        });
    });
    runNotice(notice);

    QVERIFY(pollsAtRead >= 2);
    QVERIFY(notice.pollsWaited() >= pollsAtRead);
    QCOMPARE(hub.count("SigMouseOffLineo(0)") + hub.count("SigMouseOffLineo(1)"), 0);
}

void WaitDialogTest::reloadSilentDevice_data()
{
    QTest::addColumn<bool>("withCache");
    QTest::addColumn<bool>("readBefore");
    QTest::newRow("cache file present") << true << false;
    QTest::newRow("no cache file") << false << false;
    QTest::newRow("its record read before, an older cache") << true << true;
}

// A silent mouse's last confirmed record (else its cache) is shown on the
// pages and nothing more: it does not become the mouse's record for this
// attach, so when the mouse wakes and reports one of its own buttons,
// nothing of it is sent to it.
void WaitDialogTest::reloadSilentDevice()
{
    QFETCH(bool, withCache);
    QFETCH(bool, readBefore);

    openSimulatedMouse();
    passOnline = false;
    const QString name = selectedCacheName.get();
    const QString loadedBefore = cacheNameForId(0x2205);
    loadedCacheName = loadedBefore;
    QFile::remove(deviceCachePath(name));
    const FlashDataMap cachedRecord = patternRecord(5, 4, 11);
    if (withCache)
        QVERIFY(saveDeviceCache(name, cachedRecord));
    const FlashDataMap before = patternRecord(3, 0, 2);
    currentFlashData = before;
    // Read from this mouse earlier in this run (then it is what the mouse
    // confirmed last), or never.
    markFlashDataRead(readBefore ? currentAttach().number : 0);
    if (readBefore)
        beginAttach(currentDevice.get()); // the mouse is attached again, silent
    const FlashDataMap shown = readBefore ? before : cachedRecord;
    FlashDataMap onMouseBefore;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &onMouseBefore));
    QVERIFY(hidusb::sim::sleep(QStringLiteral("mouse")));

    HubRecorder hub;
    UpDataParam notice;
    notice.startJobTimer();
    runNotice(notice);

    if (withCache) {
        QCOMPARE(hub.described(), QStringList({"SigSetver(4)", "SigUpDataLightUIA", "SigUpDataSensorUIB",
                                               "SigUpDataButtonUIC", "SigFormB", "SigMouseOffLineo(0)"}));
        QCOMPARE(hub.records().size(), 3);
        for (const FlashDataMap &r : hub.records())
            QVERIFY(sameRecord(r, shown));
    } else {
        QCOMPARE(hub.described(), QStringList({"SigSetver(4)", "SigMouseOffLineo(0)"}));
    }
    QVERIFY(sameRecord(currentFlashData, before));
    QVERIFY(!currentFlashDataIsOpenDevice());
    QCOMPARE(loadedCacheName.get(), loadedBefore);

    QVERIFY(hidusb::sim::wake(QStringLiteral("mouse")));
    hidusb::sim::resetCounters();
    const unsigned char header[5] = {0, hidusb::ReportData, 0, 0, hidusb::DataReportRate};
    const unsigned char rate[1] = {2};
    // From a thread of its own, as the library delivers reports: the pages'
    // connections to the decoder's signals are blocking.
    std::atomic<bool> delivered{false};
    std::thread library([&] {
        onDeviceReport(header, 5, rate, 1);
        delivered = true;
    });
    QTRY_VERIFY(delivered);
    library.join();
    QVERIFY(hidusb::sim::waitIdle());
    QCOMPARE(hidusb::sim::counters().recordBlocksWritten, std::uint64_t(0));
    FlashDataMap onMouse;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &onMouse));
    QVERIFY(sameRecord(onMouse, onMouseBefore));
}

void WaitDialogTest::importGoodFile()
{
    openSimulatedMouse();
    takeSimulatedMouseRecord();
    FlashDataMap record;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &record));
    record.dpiStageCount = 3;
    record.activeDpiStage = 1;
    record.reportRate = record.reportRate == 2 ? 4 : 2;
    const QString name = files.filePath(QStringLiteral("good.bin"));
    QVERIFY(writeFile(name, exportedFile("Derez", "3950", record)));

    HubRecorder hub;
    UpDataParam notice;
    startImport(notice, name);
    NoFailureNotice noFailure;
    runNotice(notice);
    QCOMPARE(noFailure.shown, 0);

    QCOMPARE(hub.described(), QStringList({"SigSetver(4)", "SigUpDataLightUIA", "SigUpDataSensorUIB",
                                           "SigUpDataButtonUIC", "SigFormB"}));
    for (const FlashDataMap &r : hub.records())
        QVERIFY(sameRecord(r, record));
    QVERIFY(sameRecord(currentFlashData, record));
    QVERIFY(!notice.importRequested);
    // Sent at once, then the pages settle for five polls once the mouse
    // confirmed it; no wait for the mouse's record, which was read already.
    QVERIFY(notice.pollsForTheMouse() >= 1);
    QCOMPARE(notice.pollsWaited() - notice.pollsForTheMouse(), kSettlePolls);
    QVERIFY(hidusb::sim::waitIdle());
    FlashDataMap onMouse;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &onMouse));
    QVERIFY(sameRecord(onMouse, record));
}

// The file chosen is the writer's at once: taken as a change (owed from
// then on) and shown on the record, but nothing of it reaches the mouse
// before the notice's start pause is over. Then it goes, and the job tells
// of it.
void WaitDialogTest::importHeldFromTheChoice()
{
    openSimulatedMouse();
    takeSimulatedMouseRecord();
    FlashDataMap record;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &record));
    record.dpiStageCount = 3;
    record.activeDpiStage = 1;
    record.reportRate = record.reportRate == 2 ? 4 : 2;
    const QString name = files.filePath(QStringLiteral("chosen.bin"));
    QVERIFY(writeFile(name, exportedFile("Derez", "3950", record)));
    hidusb::sim::resetCounters();

    // The start pause as the program has it: a file sent at once, before
    // the pause, would reach the mouse long before it is over however busy
    // the machine is.
    delays::setScale(testdelays::kShrunk, {delays::Delay::WriteConfirm, delays::Delay::WaitDialogStart});
    const auto shrinkAgain = qScopeGuard([] { testdelays::shrink(); });
    const int pause = testdelays::ms(delays::Delay::WaitDialogStart);
    HubRecorder hub;
    UpDataParam notice;
    const quint64 before = lastChangeId();
    // Started before the choice, so that it reads at least the pause at the
    // first step the mouse answers, had the writer held the file for it.
    QElapsedTimer sinceChoice;
    sinceChoice.start();
    std::atomic<qint64> firstStepAt{-1};
    Writer::setStepEndHookForTests([&sinceChoice, &firstStepAt](int) {
        qint64 none = -1;
        firstStepAt.compare_exchange_strong(none, sinceChoice.elapsed());
    });
    const auto unhook = qScopeGuard([] { Writer::setStepEndHookForTests(nullptr); });
    notice.startImport(name);
    QCOMPARE(lastChangeId(), before + 1);
    QVERIFY(sameRecord(currentFlashData, record));
    NoFailureNotice noFailure;
    runNotice(notice);
    QVERIFY(firstStepAt.load() >= 0);
    QVERIFY2(firstStepAt.load() >= pause, qPrintable(QStringLiteral("the mouse answered the file's first step %1 ms "
                                                                    "after the choice, the start pause %2 ms")
                                                         .arg(firstStepAt.load())
                                                         .arg(pause)));
    QCOMPARE(noFailure.shown, 0);
    QCOMPARE(changeOutcome(before + 1), 1);
    QCOMPARE(hub.described(), QStringList({"SigSetver(4)", "SigUpDataLightUIA", "SigUpDataSensorUIB",
                                           "SigUpDataButtonUIC", "SigFormB"}));
    QVERIFY(hidusb::sim::waitIdle());
    FlashDataMap onMouse;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &onMouse));
    QVERIFY(sameRecord(onMouse, record));
}

void WaitDialogTest::importRejectedFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("textKey");

    FlashDataMap record = patternRecord(3, 1);
    const QByteArray good = exportedFile("Derez", "3950", record);
    QTest::newRow("another sensor") << exportedFile("Derez", "3395", record) << 2 << "DialogEConfigMismatch";
    QTest::newRow("too many stages") << exportedFile("Derez", "3950", patternRecord(9, 0)) << 2
                                     << "DialogEConfigMismatch";
    QTest::newRow("truncated") << good.left(good.size() / 2) << 1 << "DialogConfigError";
    QTest::newRow("garbage") << QByteArray(3000, '\x5a') << 1 << "DialogConfigError";
    // Well formed, for this model and with settings and buttons a page
    // writes, but holding a key event the mouse has no encoding for (in a
    // key sequence no button plays): the library refuses it and nothing is
    // sent.
    FlashDataMap unfit = hidusb::dump::factoryRecord();
    unfit.keyCombos[0].events[0].action = 2;
    QTest::newRow("record the mouse cannot hold")
        << exportedFile("Derez", "3950", unfit) << 2 << "DialogEConfigMismatch";
    // Settings and buttons no page of the model writes do not match the
    // device either, as a stage count it does not have.
    FlashDataMap unwritten = hidusb::dump::factoryRecord();
    std::memset(recordBytes(unwritten), 0xFF, offsetof(FlashDataMap, buttonFunctions));
    unwritten.dpiStageCount = 4;
    unwritten.activeDpiStage = 1;
    QTest::newRow("settings no page writes")
        << exportedFile("Derez", "3950", unwritten) << 2 << "DialogEConfigMismatch";
    FlashDataMap typedInTurn = hidusb::dump::factoryRecord();
    typedInTurn.buttonFunctions[2] = ButtonFunction{5, 0, 0};
    typedInTurn.keyCombos[2] = *buttonfn::parseKeyCombination(QStringLiteral("A"));
    typedInTurn.keyCombos[2].count = 4;
    typedInTurn.keyCombos[2].events[2] = typedInTurn.keyCombos[2].events[0];
    typedInTurn.keyCombos[2].events[3] = typedInTurn.keyCombos[2].events[1];
    typedInTurn.keyCombos[2].events[2].code = typedInTurn.keyCombos[2].events[3].code = 0x05;
    QTest::newRow("key combination typed in turn")
        << exportedFile("Derez", "3950", typedInTurn) << 2 << "DialogEConfigMismatch";
}

void WaitDialogTest::importRejectedFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, result);
    QFETCH(QString, textKey);

    openSimulatedMouse();
    takeSimulatedMouseRecord();
    FlashDataMap onMouseBefore;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &onMouseBefore));
    const FlashDataMap before = patternRecord(2, 0, 5);
    currentFlashData = before;
    hidusb::sim::resetCounters();
    const QString name = files.filePath(QStringLiteral("rejected.bin"));
    QVERIFY(writeFile(name, file));

    HubRecorder hub;
    UpDataParam notice;
    startImport(notice, name);
    QString shownText;
    whenShown<InportFail>([&](InportFail *fail) {
        shownText = fail->findChild<QLabel *>(QStringLiteral("label"))->text();
        fail->findChild<QToolButton *>(QStringLiteral("NewHong"))->click();
    });
    runNotice(notice);

    QCOMPARE(importResult, result);
    QCOMPARE(shownText, catalogueText(QStringLiteral("key"), textKey));
    QVERIFY(!shownText.isEmpty());
    QCOMPARE(hub.described(), QStringList({"SigSetver(4)"}));
    QVERIFY(sameRecord(currentFlashData, before));
    QVERIFY(hidusb::sim::waitIdle());
    QCOMPARE(hidusb::sim::counters().recordBlocksWritten, std::uint64_t(0));
    FlashDataMap onMouse;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &onMouse));
    QVERIFY(sameRecord(onMouse, onMouseBefore));
}

void WaitDialogTest::importToSilentDevice()
{
    openSimulatedMouse();
    FlashDataMap record;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &record));
    const FlashDataMap onMouseBefore = record;
    record.reportRate = record.reportRate == 2 ? 4 : 2;
    const QString name = files.filePath(QStringLiteral("silent.bin"));
    QVERIFY(writeFile(name, exportedFile("Derez", "3950", record)));
    const FlashDataMap before = patternRecord(2, 0, 9);
    currentFlashData = before;
    QVERIFY(hidusb::sim::sleep(QStringLiteral("mouse")));
    hidusb::sim::resetCounters();

    HubRecorder hub;
    UpDataParam notice;
    startImport(notice, name);
    runNotice(notice);

    // Said so at once; nothing sent, nothing refilled.
    QCOMPARE(hub.described(), QStringList({"SigSetver(4)", "SigMouseOffLineo(0)"}));
    QCOMPARE(notice.pollsWaited(), 0);
    QVERIFY(sameRecord(currentFlashData, before));
    QCOMPARE(hidusb::sim::counters().recordBlocksWritten, std::uint64_t(0));
    QVERIFY(hidusb::sim::wake(QStringLiteral("mouse")));
    FlashDataMap onMouse;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &onMouse));
    QVERIFY(sameRecord(onMouse, onMouseBefore));
}

void WaitDialogTest::importBeforeTheRecordWasRead_data()
{
    QTest::addColumn<bool>("read"); // the mouse's own record comes in
    QTest::addColumn<int>("polls");
    // The record comes while the job waits for it: one poll, then the
    // pages settle.
    QTest::newRow("record read during the wait") << true << 1 + kSettlePolls;
    // The job waits to its limit, then sends the import anyway.
    QTest::newRow("record never read") << false << kAllPolls + kSettlePolls;
}

// An import chosen right after the device: the mouse's own record of this
// attach has not been read yet. The import is the user's whole record: it
// waits for the read (which would otherwise replace it) and then goes to
// the mouse; no time-out is reported.
void WaitDialogTest::importBeforeTheRecordWasRead()
{
    QFETCH(bool, read);
    QFETCH(int, polls);
    openSimulatedMouse();
    QVERIFY(!currentFlashDataIsOpenDevice());
    FlashDataMap record;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &record));
    // The read asked for on attaching brings what the mouse held before.
    const FlashDataMap dumped = record;
    record.dpiStageCount = 3;
    record.activeDpiStage = 2;
    record.reportRate = record.reportRate == 2 ? 4 : 2;
    const QString name = files.filePath(QStringLiteral("early.bin"));
    QVERIFY(writeFile(name, exportedFile("Derez", "3950", record)));
    AtJobStart readInTheWait(read ? std::function<void()>([dumped] { takeDump(dumped); }) : nullptr);

    HubRecorder hub;
    UpDataParam notice;
    startImport(notice, name);
    NoFailureNotice noFailure;
    runNotice(notice);
    QCOMPARE(noFailure.shown, 0);
    QCOMPARE(notice.pollsWaited() - notice.pollsForTheMouse(), polls);

    QCOMPARE(hub.described(), QStringList({"SigSetver(4)", "SigUpDataLightUIA", "SigUpDataSensorUIB",
                                           "SigUpDataButtonUIC", "SigFormB"}));
    QVERIFY(sameRecord(currentFlashData, record));
    QVERIFY(currentFlashDataIsOpenDevice());
    QVERIFY(hidusb::sim::waitIdle());
    FlashDataMap onMouse;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &onMouse));
    QVERIFY(sameRecord(onMouse, record));
}

// The file goes only once its note is on the disk, and a slow disk holds it
// there: however long the writer takes to decide, the notice waits for its
// word, and a file the mouse then takes is not told as failed.
void WaitDialogTest::importDecidedLate()
{
    openSimulatedMouse();
    takeSimulatedMouseRecord();
    FlashDataMap record;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &record));
    record.reportRate = record.reportRate == 2 ? 4 : 2;
    record.buttonFunctions[3] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
    record.keyCombos[3] = *buttonfn::parseKeyCombination(QStringLiteral("B"));
    const QString name = files.filePath(QStringLiteral("late.bin"));
    QVERIFY(writeFile(name, exportedFile("Derez", "3950", record)));

    std::mutex disk;
    std::condition_variable turned;
    bool released = false;
    const auto release = [&] {
        std::lock_guard<std::mutex> lock(disk);
        released = true;
        turned.notify_all();
    };
    NoteKeeper::setWriteHookForTests([&] {
        std::unique_lock<std::mutex> lock(disk);
        turned.wait(lock, [&] { return released; });
    });
    const auto unhook = qScopeGuard([&] {
        release();
        NoteKeeper::setWriteHookForTests(nullptr);
    });

    // Far more polls than any fixed count of them ever allowed.
    constexpr int kHeldPolls = 30;
    UpDataParam notice;
    startImport(notice, name);
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (notice.pollsForTheMouse() >= kHeldPolls)
            release();
    });
    watch.start(pollMs());
    NoFailureNotice noFailure;
    runNotice(notice);

    QCOMPARE(noFailure.shown, 0);
    QCOMPARE(importResult, 0);
    QVERIFY(notice.pollsForTheMouse() >= kHeldPolls);
    QVERIFY(sameRecord(currentFlashData, record));
    QVERIFY(hidusb::sim::waitIdle());
    FlashDataMap onMouse;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &onMouse));
    QVERIFY(sameRecord(onMouse, record));
}

void WaitDialogTest::importOverTheDevicesWait_data()
{
    // Where the import runs: in the device's notice before its job, or in
    // its job's first poll.
    QTest::addColumn<bool>("inTheJob");
    QTest::newRow("before the wait's job") << false;
    QTest::newRow("in the wait's first poll") << true;
}

// The device was just chosen: its notice waits for the pages to be refilled
// from the mouse's record, and the user imports a file meanwhile. The import
// takes the record over and tells of its outcome itself: the device's wait
// ends with it, telling no time-out of a read that came, and adds no wait to
// the import.
void WaitDialogTest::importOverTheDevicesWait()
{
    QFETCH(bool, inTheJob);
    openSimulatedMouse();
    takeSimulatedMouseRecord();
    FlashDataMap record;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &record));
    record.reportRate = record.reportRate == 2 ? 4 : 2;
    record.dpiStageCount = 3;
    record.activeDpiStage = 1;
    const QString name = files.filePath(QStringLiteral("chosen.bin"));
    QVERIFY(writeFile(name, exportedFile("Derez", "3950", record)));

    HubRecorder hub;
    UpDataParam device;
    device.startJobTimer();
    UpDataParam import;
    int devicePollsAfterImport = -1;
    const auto runImport = [&] {
        // The mouse's record came in and refilled the pages.
        refill();
        startImport(import, name);
        import.exec();
        devicePollsAfterImport = device.pollsWaited();
    };
    AtJobStart inTheWait(inTheJob ? std::function<void()>(runImport) : nullptr);
    if (!inTheJob)
        QTimer::singleShot(0, &device, runImport);
    NoFailureNotice noFailure;
    runNotice(device);

    QCOMPARE(noFailure.shown, 0);
    QCOMPARE(importResult, 0);
    QCOMPARE(hub.count("SigMouseOffLineo(1)"), 0);
    QCOMPARE(hub.count("SigMouseOffLineo(0)"), 0);
    QVERIFY(!device.isVisible());
    // The device's wait ends with the import: at most the poll it was in.
    QVERIFY(devicePollsAfterImport >= 0);
    QVERIFY(device.pollsWaited() <= qMax(1, devicePollsAfterImport));
    // The import waited for the mouse and its pages, nothing more.
    QCOMPARE(import.pollsWaited() - import.pollsForTheMouse(), kSettlePolls);
    QVERIFY(sameRecord(currentFlashData, record));
    QVERIFY(hidusb::sim::waitIdle());
    FlashDataMap onMouse;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &onMouse));
    QVERIFY(sameRecord(onMouse, record));
}

void WaitDialogTest::importDueInTheQuit_data()
{
    QTest::addColumn<bool>("atTheChoice"); // handed to the writer as the file was chosen, else by the job
    QTest::addColumn<bool>("read");        // the mouse's own record was read
    QTest::newRow("handed over at the choice") << true << true;
    QTest::newRow("left to the job") << false << true;
    QTest::newRow("left to the job, the mouse's record not read") << false << false;
}

// The program begins to close in the notice's start pause (the window's quit
// tells the writer first), and the job comes due at once, in the quit's own
// wait: it ends at once, waits for nothing and tells nothing, and the file is owed on
// disk, to be finished at the next start. Nothing of it reached the mouse.
void WaitDialogTest::importDueInTheQuit()
{
    QFETCH(bool, atTheChoice);
    QFETCH(bool, read);
    // A closing writer stays so until it is made anew.
    const auto anew = qScopeGuard([] { resetDeviceStateForTests(); });
    openSimulatedMouse();
    if (read)
        takeSimulatedMouseRecord();
    FlashDataMap record;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &record));
    record.reportRate = record.reportRate == 2 ? 4 : 2;
    record.buttonFunctions[3] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
    record.keyCombos[3] = *buttonfn::parseKeyCombination(QStringLiteral("B"));
    const QString name = files.filePath(QStringLiteral("quit.bin"));
    QVERIFY(writeFile(name, exportedFile("Derez", "3950", record)));
    hidusb::sim::resetCounters();

    HubRecorder hub;
    UpDataParam notice;
    if (atTheChoice)
        notice.startImport(name);
    else
        startImport(notice, name);
    // The quit comes while the notice's job waits out its start pause: at
    // once, before the event loop could run the job on a busy machine. The
    // job comes due then: the quit's own wait is far shorter than the pause,
    // and a file left to the job would otherwise never be handed over.
    endWritesForQuit();
    noticewatch::OpenAPollLater pauseSatOut(&notice);
    // A job that waits for a writer that ends nothing any more would wait
    // for ever: past far more polls than a decided change takes, the
    // writer is made anew, which ends the wait, and the case fails.
    bool waitedOn = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (notice.pollsWaited() > 2 * kAllPolls && !waitedOn) {
            waitedOn = true;
            Writer::instance()->resetForTests();
        }
    });
    watch.start(pollMs());
    NoFailureNotice noFailure;
    runNotice(notice);

    QVERIFY(!waitedOn);
    QTRY_VERIFY(pauseSatOut.looked);
    QVERIFY(!pauseSatOut.open);
    QCOMPARE(notice.pollsWaited(), 0);
    QCOMPARE(noFailure.shown, 0);
    QCOMPARE(hub.count("SigMouseOffLineo(0)") + hub.count("SigMouseOffLineo(1)"), 0);
    QVERIFY(!cutnote::load(cacheNameForId(currentDevice.get().id)).isEmpty());
    QVERIFY(hidusb::sim::waitIdle());
    QCOMPARE(hidusb::sim::counters().recordBlocksWritten, std::uint64_t(0));
}

VELMORAX_TEST_MAIN(WaitDialogTest)
#include "tst_waitdialog.moc"
