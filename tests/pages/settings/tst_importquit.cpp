// The window closed at every moment of a configuration import's first
// seconds, from the file's choice through the wait notice's start pause and
// into the file's send, and the program started again on the same folders.
// Each start is a process of its own (this test program in child mode): the
// first clicks the button page's import over the simulated mouse, chooses
// the file, and closes the main window the row's time later, as a session's
// logout closes it; its event loop ends as the program's does. The second
// opens the same mouse, kept by the simulator in the same user folder, and
// reads it.
//
// The quit ends: it waits for a step on its way at most the confirmation
// wait, and nothing of the import's notice holds it up. No notice shows
// while the program closes. Each button of the mouse then plays its old
// binding, nothing, or the file's; the mouse holds the file whole or the
// file is owed on disk, and the next start finishes it.
//
// The same moments again with the first start killed instead (no quit, no
// flush: what is not on the disk is lost). The file is owed from the moment
// the writer takes it, and nothing of it goes before its note is in the
// file; so the next start finds the mouse holding the file whole, or the
// file owed and finishes it. Only a kill before the note reached the file
// may leave the old record whole with nothing owed.

#include "support/buttonpagefixture.h"
#include "support/childstart.h"
#include "support/cutlink.h"
#include "support/delayscale.h"
#include "support/modalhandler.h"
#include "support/testmain.h"
#include "support/usedrecord.h"

#include "app/delays.h"
#include "device/cutnote.h"
#include "device/devicecache.h"
#include "device/linkcontrols.h"
#include "device/writer.h"
#include "platform/userpaths.h"
#include "shell/dialogmain.h"

#include <QDir>
#include <QFileDialog>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

namespace sim = hidusb::sim;
using buttonpagetest::kMouse;
using pagetest::sameRecord;
using usedrecord::mixedButton;
using usedrecord::usedRecord;

// The program's delays at a quarter (the notice's start pause 625 ms, the
// quit's wait 50 ms); the mouse's confirmation wait stays real.
constexpr double kScale = 0.25;

// How long one start may run before it is ended and its row fails: far
// longer than a start takes under the sanitizers.
constexpr int kChildSeconds = 90;

// The mouse before the import, and the file's record.
FlashDataMap before()
{
    return usedRecord(1);
}
FlashDataMap after()
{
    return usedRecord(2);
}

bool noteKept()
{
    return !cutnote::load(cacheNameForId(currentDevice.get().id)).isEmpty();
}

using childstart::say;

QString heldBy(const FlashDataMap &onMouse)
{
    if (sameRecord(onMouse, after()))
        return QStringLiteral("file");
    if (sameRecord(onMouse, before()))
        return QStringLiteral("before");
    return QStringLiteral("part");
}

// The first start: the file chosen on the button page, and the window
// closed the row's time later.
int firstStart(QApplication &app)
{
    testdelays::shrink(kScale);
    const QString file = qEnvironmentVariable("IMPORTQUIT_FILE");
    const int quitAfter = qEnvironmentVariableIntValue("IMPORTQUIT_AFTER");
    const bool kill = qEnvironmentVariableIntValue("IMPORTQUIT_KILL") != 0;
    buttonpagetest::Fixture page([](FlashDataMap &r) { r = before(); });
    devicePageActive = 1;
    // The mouse's reports reach the program, as on the device page.
    restartReportLink();
    cutlink::settleLink();

    DialogMain window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 4;
    cutlink::settleLink();
    if (!currentFlashDataIsOpenDevice())
        return 5;
    // Each step of the file takes a little while: a quit late in the rows
    // finds one on its way.
    sim::setRoundTrip(16);

    ModalHandler modals;
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    QStringList order;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { order << QStringLiteral("event loop ended"); });
    // The quit waits for one step at most the confirmation wait, and its
    // own short wait; ten times both is far more than a loaded machine
    // under the sanitizers needs. A quit that waits for something that
    // never comes runs events meanwhile, and this tells of it instead of
    // hanging the row.
    const int quitBound = 10 * (delays::ms(delays::Delay::WriteConfirm) + delays::ms(delays::Delay::QuitWait));
    QTimer hung;
    hung.setSingleShot(true);
    QObject::connect(&hung, &QTimer::timeout, [&] {
        say(QStringLiteral("order"), order.join(QLatin1Char(',')));
        say(QStringLiteral("hung"), QStringLiteral("yes"));
        ::_exit(6);
    });
    const auto quit = [&] {
        order << QStringLiteral("close");
        hung.start(quitBound);
        window.close();
        order << QStringLiteral("quit returned");
    };
    // What the writer had taken and noted as the program is killed: what
    // the disk holds then is all the next start has.
    const quint64 submittedBefore = Writer::instance()->lastSubmitted();
    const auto killNow = [&] {
        say(QStringLiteral("note in file"), noteKept() ? QStringLiteral("yes") : QStringLiteral("no"));
        say(QStringLiteral("taken"),
            Writer::instance()->lastSubmitted() != submittedBefore ? QStringLiteral("yes") : QStringLiteral("no"));
        say(QStringLiteral("noted"),
            Writer::instance()->notesKeptForTests() ? QStringLiteral("yes") : QStringLiteral("no"));
        FlashDataMap onMouse{};
        sim::flashRecord(kMouse, &onMouse);
        say(QStringLiteral("held"), heldBy(onMouse));
        ::raise(SIGKILL);
    };
    modals.queue([&](QDialog *dialog) {
        auto *choice = qobject_cast<QFileDialog *>(dialog);
        if (!choice) {
            dialog->reject();
            return;
        }
        choice->selectFile(file);
        if (kill)
            QTimer::singleShot(quitAfter, &window, killNow);
        else
            QTimer::singleShot(quitAfter, &window, quit);
        dialog->accept();
    });
    modals.queue([](QDialog *) {}); // the wait notice runs the import
    QTimer::singleShot(0, &window, [&] { page.w("ImportData")->click(); });
    const int rc = app.exec();
    hung.stop();
    order << QStringLiteral("after the event loop");

    say(QStringLiteral("order"), order.join(QLatin1Char(',')));
    say(QStringLiteral("offline"), QString::number(offline.count()));
    say(QStringLiteral("modals"), modals.seen.join(QLatin1Char(',')));
    sim::setRoundTrip(0);
    sim::waitIdle();
    FlashDataMap onMouse{};
    sim::flashRecord(kMouse, &onMouse);
    say(QStringLiteral("mixed"), QString::number(mixedButton(onMouse, before(), after())));
    say(QStringLiteral("held"), heldBy(onMouse));
    say(QStringLiteral("note"), noteKept() ? QStringLiteral("yes") : QStringLiteral("no"));
    devicePageActive = 0;
    return rc;
}

// The second start on the same folders: the same mouse opened and read.
int secondStart(QApplication &)
{
    loadTextCatalogue();
    // The page makes the worker, which starts with no device named.
    auto page = std::make_unique<Buttoninterface>();
    pagetest::openSimulatedMouse();
    const bool owed = noteKept();
    say(QStringLiteral("note at start"), owed ? QStringLiteral("yes") : QStringLiteral("no"));
    // The mouse as the last start left it, before anything owed goes.
    FlashDataMap onMouse{};
    sim::flashRecord(kMouse, &onMouse);
    say(QStringLiteral("held at start"), heldBy(onMouse));
    say(QStringLiteral("mixed at start"), QString::number(mixedButton(onMouse, before(), after())));
    uiReady = true;
    page->show();
    page->SlotAllLanguage(0);
    devicePageActive = 1;
    restartReportLink();
    cutlink::MainWindowStandIn mainWindow;
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    readDeviceAgain();
    // With nothing owed there is nothing to finish: the mouse is only read.
    cutlink::waitUntil(
        [&] {
            return currentFlashDataIsOpenDevice() && !noteKept() && cutlink::linkAtRest()
                   && (!owed || (sim::flashRecord(kMouse, &onMouse) && sameRecord(onMouse, after())));
        },
        kChildSeconds * 1000 / 2);
    cutlink::settleLink();

    sim::flashRecord(kMouse, &onMouse);
    say(QStringLiteral("read"), currentFlashDataIsOpenDevice() ? QStringLiteral("yes") : QStringLiteral("no"));
    say(QStringLiteral("held"), heldBy(onMouse));
    say(QStringLiteral("shown"), sameRecord(currentFlashData, onMouse) ? QStringLiteral("yes") : QStringLiteral("no"));
    say(QStringLiteral("offline"), QString::number(offline.count()));
    say(QStringLiteral("note"), noteKept() ? QStringLiteral("yes") : QStringLiteral("no"));
    devicePageActive = 0;
    page.reset();
    UsbServer_Exit();
    sim::waitIdle();
    return 0;
}

// Runs this program as one start, `which`; its lines "key: value" by key.
QMap<QString, QString> runStart(const char *which, const QString &file, int quitAfter, bool *finished, int *exitCode,
                                bool kill = false)
{
    const QMap<QString, QString> vars{{QStringLiteral("FILE"), file},
                                      {QStringLiteral("AFTER"), QString::number(quitAfter)},
                                      {QStringLiteral("KILL"), QString::number(kill ? 1 : 0)}};
    return childstart::run(QStringLiteral("IMPORTQUIT"), which, vars, kChildSeconds, finished, exitCode);
}

using childstart::told;

} // namespace

class TestImportQuit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        fileName = files.filePath(QStringLiteral("used.bin"));
        QVERIFY(pagetest::writeFile(fileName, pagetest::exportedFile("Derez", "3950", after())));
    }

    void init() { QVERIFY(QDir(userDataRoot()).removeRecursively()); }

    void quitDuringTheImport_data()
    {
        QTest::addColumn<int>("quitAfter");
        QTest::addColumn<bool>("kill");
        // Every 100 ms of the import's first three seconds as the program
        // runs them (its start pause is 2500 ms), at the children's scale.
        for (int ms = 0; ms <= 3000; ms += 100)
            QTest::addRow("closed %d ms after the file was chosen", ms) << int(ms * kScale) << false;
        // Killed: around the file's take and its note's write, through the
        // pause, and every 100 ms from the pause's end into the send (fewer
        // moments in the pause, where nothing moves, keep the test short).
        for (int ms : {0, 100, 200, 300, 500, 1000, 1500, 2000, 2400, 2500, 2600, 2700, 2800, 2900, 3000})
            QTest::addRow("killed %d ms after the file was chosen", ms) << int(ms * kScale) << true;
    }

    void quitDuringTheImport()
    {
        QFETCH(int, quitAfter);
        QFETCH(bool, kill);
        if (kill) {
            killedDuringTheImport(quitAfter);
            return;
        }
        bool finished = false;
        int exitCode = -2;
        const QMap<QString, QString> first = runStart("first", fileName, quitAfter, &finished, &exitCode);
        const QString firstTold = told("first", first);
        // The quit ends, and promptly: it hung neither for good nor past
        // the confirmation wait.
        QVERIFY2(finished, qPrintable(firstTold));
        QVERIFY2(!first.contains(QStringLiteral("hung")), qPrintable(firstTold));
        QVERIFY2(exitCode == 0, qPrintable(firstTold));
        QCOMPARE(first.value("order"), QStringLiteral("close,quit returned,event loop ended,after the event loop"));
        // Nothing was told while the program closed: the import neither
        // failed nor found the mouse silent.
        QCOMPARE(first.value("offline"), QStringLiteral("0"));
        QCOMPARE(first.value("modals"), QStringLiteral("QFileDialog,UpDataParam"));
        // Nothing half played; the mouse holds the file whole, or it is
        // owed on disk.
        QVERIFY2(first.value("mixed") == QLatin1String("-1"), qPrintable(firstTold));
        const bool whole = first.value("held") == QLatin1String("file");
        QVERIFY2(first.value("note") == (whole ? QLatin1String("no") : QLatin1String("yes")), qPrintable(firstTold));

        const QMap<QString, QString> second = runStart("second", fileName, 0, &finished, &exitCode);
        const QString secondTold = told("second", second);
        QVERIFY2(finished, qPrintable(secondTold));
        QCOMPARE(exitCode, 0);
        QCOMPARE(second.value("note at start"), first.value("note"));
        QCOMPARE(second.value("read"), QStringLiteral("yes"));
        // Once the mouse has been read it holds the file whole, the pages
        // show it, and nothing is owed any more.
        QVERIFY2(second.value("held") == QLatin1String("file"), qPrintable(secondTold));
        QCOMPARE(second.value("shown"), QStringLiteral("yes"));
        QCOMPARE(second.value("offline"), QStringLiteral("0"));
        QCOMPARE(second.value("note"), QStringLiteral("no"));
    }

private:
    void killedDuringTheImport(int killAfter)
    {
        bool finished = false;
        int exitCode = -2;
        const QMap<QString, QString> first = runStart("first", fileName, killAfter, &finished, &exitCode, true);
        const QString firstTold = told("first", first);
        QVERIFY2(finished, qPrintable(firstTold));
        QVERIFY2(exitCode == -1 && first.contains(QStringLiteral("held")), qPrintable(firstTold));
        // Once the writer has taken the file it is noted (in memory at
        // least) until the mouse holds it whole.
        const bool taken = first.value("taken") == QLatin1String("yes");
        QVERIFY2(!taken || first.value("noted") == QLatin1String("yes") || first.value("held") == QLatin1String("file"),
                 qPrintable(firstTold));

        const QMap<QString, QString> second = runStart("second", fileName, 0, &finished, &exitCode);
        const QString secondTold = told("second", second);
        const QString both = firstTold + QStringLiteral("\n") + secondTold;
        QVERIFY2(finished, qPrintable(secondTold));
        QCOMPARE(exitCode, 0);
        QCOMPARE(second.value("read"), QStringLiteral("yes"));
        // Nothing half played, whatever the kill cut.
        QVERIFY2(second.value("mixed at start") == QLatin1String("-1"), qPrintable(both));
        // A note in the file stays there until the mouse holds the file.
        const bool owed = second.value("note at start") == QLatin1String("yes");
        const QString heldAtStart = second.value("held at start");
        QVERIFY2(owed || heldAtStart == QLatin1String("file") || first.value("note in file") == QLatin1String("no"),
                 qPrintable(both));
        if (!owed && heldAtStart != QLatin1String("file")) {
            // Killed before the note reached the file: nothing of the file
            // went, the mouse keeps its old record whole and nothing is owed.
            QVERIFY2(heldAtStart == QLatin1String("before"), qPrintable(both));
            QVERIFY2(second.value("held") == QLatin1String("before"), qPrintable(both));
        } else {
            QVERIFY2(second.value("held") == QLatin1String("file"), qPrintable(both));
        }
        QCOMPARE(second.value("shown"), QStringLiteral("yes"));
        QCOMPARE(second.value("offline"), QStringLiteral("0"));
        QCOMPARE(second.value("note"), QStringLiteral("no"));
    }

    QTemporaryDir files;
    QString fileName;
};

int main(int argc, char *argv[])
{
    return childstart::main<TestImportQuit>(argc, argv, "IMPORTQUIT", firstStart, secondStart);
}
#include "tst_importquit.moc"
