// The recorder without the macro page: a view that writes down what it is
// told stands in for the page, and keys go straight to the recorder.

#include "app/macrostore.h"
#include "pages/macro/macroflags.h"
#include "pages/macro/macrorecorder.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

// Key codes given straight to MacroRecorder::takeKey.
enum : int { VK_A = 0x41, VK_LSHIFT = 0xA0 };

// Each call the recorder makes is written to log as a short word, so one list comparison checks
// the order of everything the recorder told its view.
class FakeView : public MacroRecorder::View
{
public:
    QStringList log;
    bool macro = true;
    bool measured = false;

    bool hasMacro() const override { return macro; }
    bool measuresPauses() const override { return measured; }
    // Fixed pauses are always 50 ms here; measured ones come from the recorder's pauseClock
    // instead.
    int fixedPauseMs() const override { return 50; }
    void showRecording(bool running) override { log << (running ? "recording" : "editing"); }
    void clearEvents() override { log << "clear"; }
    void recordedPause(double ms) override { log << QString::number(ms, 'f', 0) + "ms"; }
    void recordedKey(const QString &name, bool press) override { log << (press ? "+" : "-") + name; }
    void allowSave() override { log << "save"; }
    void tell(Notice notice) override
    {
        log << (notice == Notice::SelectMacroFirst ? "tell:select"
                : notice == Notice::EventLimit     ? "tell:limit"
                                                   : "tell:shortened");
    }
};

// The page's members a recording is lent.
struct Recording
{
    // Members are built in declaration order, so recorder, last, gets references to members that
    // already exist.
    FakeView view;
    KeyboardHook hook{KeyboardHook::User::MacroRecording};
    int lastKeyCode = 0;
    QElapsedTimer eventTimer;
    bool firstEventPending = false;
    int recordedCount = 0;
    MacroRecorder recorder{view, {hook, lastKeyCode, eventTimer, firstEventPending, recordedCount}, {}};
};

} // namespace

class MacroRecorderTest : public QObject
{
    Q_OBJECT

private slots:
    // Resets the shared recording flag so a test that fails midway does not leave it set for the
    // next one.
    void cleanup() { macroRecording = false; }

    void reportsToItsView_data();
    void reportsToItsView();
    void limitIsToldAfterTheKey();
};

void MacroRecorderTest::reportsToItsView_data()
{
    QTest::addColumn<bool>("macro");
    QTest::addColumn<qint64>("measured"); // ms since the last key; 0: fixed pauses
    QTest::addColumn<QString>("script");  // a: A down, A: A up, s: LShift down, x: stop, l: leave the page
    QTest::addColumn<QStringList>("expected");

    // Without a macro, start only tells the view to select one: no layout change, clear or hook.
    QTest::newRow("no macro selected") << false << qint64(0) << "a" << QStringList{"tell:select"};
    QTest::newRow("tap and stop") << true << qint64(0) << "aAx"
                                  << QStringList{"recording", "clear", "+A", "50ms", "-A", "editing", "save"};
    QTest::newRow("held keys are released at the stop")
        << true << qint64(0) << "sax" << QStringList{"recording", "clear", "+LShift", "50ms",    "+A",  "50ms",
                                                     "-A",        "50ms",  "-LShift", "editing", "save"};
    // Leaving the page mid-recording releases the held A and ends the recording as a stop does,
    // including the save.
    QTest::newRow("leaving the page ends the recording")
        << true << qint64(0) << "al" << QStringList{"recording", "clear", "+A", "50ms", "-A", "editing", "save"};
    QTest::newRow("leaving the page without a recording") << true << qint64(0) << "l" << QStringList{"editing"};
    // The fake view writes down the full 2400000 ms pause, and the shortened notice comes last,
    // after the save.
    QTest::newRow("a pause too long for the mouse is told at the stop")
        << true << qint64(40 * 60 * 1000) << "aAx"
        << QStringList{"recording", "clear", "+A", "2400000ms", "-A", "editing", "save", "tell:shortened"};
}

void MacroRecorderTest::reportsToItsView()
{
    QFETCH(bool, macro);
    QFETCH(qint64, measured);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    Recording r;
    r.view.macro = macro;
    r.view.measured = measured > 0;
    r.recorder.pauseClock = [measured] { return measured; };
    // A script starting with 'l' leaves the page without ever starting, so the recorder only shows
    // the editing layout.
    if (!script.startsWith('l'))
        r.recorder.start();
    for (const QChar c : script) {
        switch (c.unicode()) {
        case 'a':
            r.recorder.takeKey(VK_A, true);
            break;
        case 'A':
            r.recorder.takeKey(VK_A, false);
            break;
        case 's':
            r.recorder.takeKey(VK_LSHIFT, true);
            break;
        case 'x':
            r.recorder.stop();
            break;
        case 'l':
            r.recorder.endOnLeavingPage();
            break;
        }
    }
    // A notice the recorder holds back comes once the events are processed.
    QCoreApplication::processEvents();
    QCOMPARE(r.view.log, expected);
    QVERIFY(!macroRecording);
    QVERIFY(!r.hook.isInstalled());
    // After every script the counters lent to the recorder are back to their start: no events
    // counted, and lastKeyCode is -1 once a macro was present, left at 0 without one.
    QCOMPARE(r.recordedCount, 0);
    QCOMPARE(r.lastKeyCode, macro ? -1 : 0);
}

// The notice may not run inside the key's delivery; the page keeps showing
// the halted recording until it is stopped.
void MacroRecorderTest::limitIsToldAfterTheKey()
{
    Recording r;
    r.recorder.start();
    int taps = 0;
    while (macroRecording && taps < 100) {
        r.recorder.takeKey(VK_A, true);
        r.recorder.takeKey(VK_A, false);
        ++taps;
    }
    // Each tap is a press and a release, so the limit is reached after half of recordEventMax
    // taps.
    QCOMPARE(taps, MacroStore::recordEventMax / 2);
    QVERIFY(!r.view.log.contains("tell:limit"));
    // The hook is already removed when the limit hits, even though the notice has not been shown
    // yet.
    QVERIFY(!r.hook.isInstalled());
    QCoreApplication::processEvents();
    QCOMPARE(r.view.log.count("tell:limit"), 1);
    QCOMPARE(r.view.log.count("+A") + r.view.log.count("-A"), MacroStore::recordEventMax);
    // The halt leaves the recording layout on the view; only the stop below switches to editing
    // and allows the save.
    QVERIFY(!r.view.log.contains("editing"));
    r.recorder.stop();
    QCOMPARE(r.view.log.mid(r.view.log.size() - 2), (QStringList{"editing", "save"}));
}

VELMORAX_TEST_MAIN(MacroRecorderTest)
#include "tst_macrorecorder.moc"
