// The sensor page against the simulated mouse: every control changes exactly
// its bytes in the mouse's flash; a silent mouse changes nothing and every
// control goes back to what the mouse holds; refills from a dump, the cache,
// the defaults and the mouse's own reports send nothing back.

#include "app/postmsg.h"
#include "device/devicecache.h"
#include "device/reportdecoder.h"
#include "device/setters.h"
#include "device/worker.h"
#include "pages/sensor/sensordpi.h"
#include "pages/sensor/sensorlod.h"
#include "pages/sensor/sensorrate.h"
#include "pages/sensor/sensorswitches.h"
#include "platform/desktop/fonts.h"
#include "support/recordbytes.h"
#include "support/sensorfixture.h"
#include "support/testmain.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using sensortest::Fixture;
using sensortest::kStartDpi;
using sensortest::mouseFlash;

namespace {

// Object names of the eight value buttons, indexed by stage. The same index drives `shown`, the
// "stage" action and the tests' checks, and `swatchName` derives each stage's swatch from it.
const char *const kValueButtons[8] = {"BlueButton",  "BrightRedButton", "RedButton",       "YellowButton",
                                      "GreenButton", "PurpleButton",    "LightBlueButton", "LightYellowButton"};
const char *const kRateButtons[7] = {"Button125HZ",  "Button250HZ",  "Button500HZ", "Button1000HZ",
                                     "Button2000HZ", "Button4000HZ", "Button8000HZ"};

// Appends 'A' to the stage's value-button name, so stage 3 gives "YellowButtonA". The stage must
// be 0..7, since the array holds eight names.
QString swatchName(int stage)
{
    return QString::fromLatin1(kValueButtons[stage]) + QLatin1Char('A');
}

// The event carries the local position and its global mapping, with Qt::LeftButton as the acting
// button and `buttons` as the held state. sendEvent delivers it before returning, so each step of
// a drag is handled in order without waiting on the event loop.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Drags the stage marker from where it stands to x (the marker's middle row).
void dragMarker(SensorDPI *editor, int toX)
{
    // The marker's geometry is in its parent's coordinates, and the same coordinates are then sent
    // to the editor. The press therefore lands where the marker stands only while the editor is
    // that parent.
    QLabel *marker = editor->findChild<QLabel *>(QStringLiteral("label_8"));
    const QPoint from = marker->geometry().center();
    // Press, move and release keep the marker's own y, so only x changes. The release carries no
    // held buttons, as after a real release. The rows that use this drop at 210 from stage 1, at
    // 118 from stage 3, and at 150 and 720 where no stage takes the drop.
    sendMouse(editor, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(editor, QEvent::MouseMove, QPoint(toX, from.y()), Qt::LeftButton);
    sendMouse(editor, QEvent::MouseButtonRelease, QPoint(toX, from.y()), Qt::NoButton);
}

// Everything the page shows, in one text: what a refused write must leave as
// it was.
QString shown(const Fixture &f)
{
    // A checked rate button adds a "rate=i" term. With none checked the text has no rate term, and
    // two checked buttons would both appear, so any change in the rate row's checks changes the
    // text.
    QStringList out;
    for (int i = 0; i < 7; ++i)
        if (f.find<QToolButton>(kRateButtons[i])->isChecked())
            out << QStringLiteral("rate=%1").arg(i);
    // Compared by its text, so a refused change must restore the visible entry, not just an index.
    out << QStringLiteral("lod=") + f.find<QComboBox>("LOD")->currentText();
    // Each switch is printed as 0 or 1 after its object name.
    for (const char *toggle : {"RippeControl_2", "StraightLine_2", "MotionSync_2"})
        out << QString::fromLatin1(toggle) + QLatin1Char('=')
                   + QString::number(f.find<QToolButton>(toggle)->isChecked());
    out << QStringLiteral("performance=%1").arg(f.find<QCheckBox>("Performance")->isChecked());
    out << QStringLiteral("time=%1").arg(f.find<QComboBox>("PerformanceOpen")->currentIndex());
    out << QStringLiteral("mode=%1").arg(f.find<QComboBox>("ModelChoose")->currentIndex());
    out << QStringLiteral("count=%1").arg(f.find<QComboBox>("ChooseEvent")->currentIndex());
    // The DPI editor is read directly for the active stage and each stage's colour, which no
    // button text shows.
    SensorDPI *editor = f.find<SensorDPI>("frameDpi");
    out << QStringLiteral("active=%1").arg(editor->activeStage());
    // Only the marker's x is taken, because a stage move shifts it sideways.
    out << QStringLiteral("marker=%1").arg(f.find<QLabel>("label_8")->x());
    for (int k = 0; k < 8; ++k) {
        QToolButton *b = f.find<QToolButton>(kValueButtons[k]);
        out << QStringLiteral("%1:%2%3%4/%5")
                   .arg(k)
                   .arg(b->text(), b->isChecked() ? "*" : "", b->isVisible() ? "" : "h", editor->stageColour(k));
    }
    // The value box shows the selected stage's DPI, so it is part of what a refused write must put
    // back.
    out << QStringLiteral("box=%1").arg(f.find<QSpinBox>("spinBoxA")->value());
    return out.join(QLatin1Char(' '));
}

// The user actions of the page, by name.
void act(Fixture &f, const QString &action)
{
    // The editor and the slider are looked up on every call, so actions keep working after a test
    // swaps in a fresh page.
    SensorDPI *editor = f.find<SensorDPI>("frameDpi");
    QSlider *slider = f.find<QSlider>("horizontalSliderC");
    const QStringList words = action.split(QLatin1Char(' '));
    const QString verb = words.at(0);
    // A missing second word gives 0. "toggle" reads that word as an object name instead, so its
    // toInt result is not used.
    const int arg = words.size() > 1 ? words.at(1).toInt() : 0;
    // One branch per verb. Each branch either clicks the named control or sets a value
    // programmatically, so the page's own change signals carry the write.
    if (verb == QLatin1String("rate"))
        QTest::mouseClick(f.find<QToolButton>(kRateButtons[arg]), Qt::LeftButton);
    else if (verb == QLatin1String("lod"))
        f.find<QComboBox>("LOD")->setCurrentIndex(arg);
    else if (verb == QLatin1String("toggle"))
        QTest::mouseClick(f.find<QToolButton>(qPrintable(words.at(1))), Qt::LeftButton);
    else if (verb == QLatin1String("performance"))
        QTest::mouseClick(f.find<QCheckBox>("Performance"), Qt::LeftButton);
    else if (verb == QLatin1String("time"))
        f.find<QComboBox>("PerformanceOpen")->setCurrentIndex(arg);
    else if (verb == QLatin1String("mode"))
        f.find<QComboBox>("ModelChoose")->setCurrentIndex(arg);
    else if (verb == QLatin1String("stage"))
        QTest::mouseClick(f.find<QToolButton>(kValueButtons[arg]), Qt::LeftButton);
    else if (verb == QLatin1String("swatch")) {
        // A swatch click selects its stage and opens the colour dialog. Hiding the dialog keeps it
        // from staying up into later steps; "colour" then sets the colour through `SetColor`
        // without the dialog.
        QTest::mouseClick(f.find<QToolButton>(qPrintable(swatchName(arg))), Qt::LeftButton);
        editor->colourDialog()->hide();
    } else if (verb == QLatin1String("count"))
        f.find<QComboBox>("ChooseEvent")->setCurrentIndex(arg - 1);
    else if (verb == QLatin1String("slider"))
        slider->setValue(arg);
    else if (verb == QLatin1String("plus"))
        QTest::mouseClick(f.find<QToolButton>("AddLevelA"), Qt::LeftButton, {}, QPoint(7, 7));
    else if (verb == QLatin1String("minus"))
        QTest::mouseClick(f.find<QToolButton>("ReduceLevelA"), Qt::LeftButton, {}, QPoint(7, 2));
    else if (verb == QLatin1String("colour"))
        editor->SetColor(QColor(10, 200, 255));
    else if (verb == QLatin1String("marker"))
        dragMarker(editor, arg);
    else
        QFAIL(qPrintable("unknown action " + action));
    // Runs pending events so that work queued by the action happens before the caller compares the
    // page or the flash.
    QApplication::processEvents();
}

// Stage k's code bytes as "offset=code offset=code offset=flags".
QString stageCode(int stage, int code, int flags)
{
    // Stage k's six-byte block starts at 48+6k. Both code bytes get the same code, followed by the
    // flags byte. Stage 1 with code 23 and flags 0 gives "54=23 55=23 56=0".
    const int at = 48 + 6 * stage;
    return QStringLiteral("%1=%2 %3=%2 %4=%5").arg(at).arg(code).arg(at + 1).arg(at + 2).arg(flags);
}

} // namespace

// QtTest runs each private slot as a test case and feeds the rows of a `foo_data` slot to `foo`,
// one row per run.
class TestSensorPage : public QObject
{
    Q_OBJECT

private slots:
    void userChangesWriteTheirBytes_data();
    void userChangesWriteTheirBytes();
    void silentMouseChangesNothing_data();
    void silentMouseChangesNothing();
    void silentMouseShowsItsLastConfirmedRecord();
    void countChangeMovesTheSelectedStage();
    void stageSwitchLooksAndReports();
    void namedStageSlots_data();
    void namedStageSlots();
    void slider_data();
    void slider();
    void refillsSendNothing();
    void followsTheMousesOwnButtons();
    void rateRowFollowsTheLink_data();
    void rateRowFollowsTheLink();
    void liftOffByteWithoutEntry_data();
    void liftOffByteWithoutEntry();
    void tableSensorModel();
    void unknownModelStaysUsable();
    void freshPageReturnsToDefinedValues();
    void languages();
    void switchTipsStayWhole_data();
    void switchTipsStayWhole();
};

// ---------------------------------------------------------------------------

void TestSensorPage::userChangesWriteTheirBytes_data()
{
    // "active" is the stage the fixture starts with. "action" holds comma-separated steps for
    // `act`. "changes" lists the "offset=value" bytes that `withBytes` applies to the start
    // record; an empty string means no byte may change.
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("changes");

    // Start: 1000 Hz, 8 stages, stage 1 (800 DPI) active, 1 mm, all off.
    QTest::newRow("rate 500 Hz") << 1 << "rate 2"
                                 << "0=2";
    // The rate index follows the button order, and byte 0 takes the code the page maps the button
    // to, not the index.
    QTest::newRow("rate 8000 Hz") << 1 << "rate 6"
                                  << "0=64";
    QTest::newRow("lift-off 2 mm") << 1 << "lod 2"
                                   << "5=2";
    // The list index and the byte differ: entry 0 (0.7 mm) writes 3, while entry 2 (2 mm) writes
    // 2.
    QTest::newRow("lift-off 0.7 mm") << 1 << "lod 0"
                                     << "5=3";
    QTest::newRow("ripple control on") << 1 << "toggle RippeControl_2"
                                       << "10=1";
    QTest::newRow("angle snapping on") << 1 << "toggle StraightLine_2"
                                       << "9=1";
    QTest::newRow("motion sync on") << 1 << "toggle MotionSync_2"
                                    << "7=1";
    QTest::newRow("performance on") << 1 << "performance"
                                    << "12=1";
    // Index 5 of the time list writes 30, so the byte is not the index either.
    QTest::newRow("performance time 5 min") << 1 << "time 5"
                                            << "13=30";
    QTest::newRow("sensor mode HP") << 1 << "mode 1"
                                    << "14=1";
    QTest::newRow("value button of stage 3") << 1 << "stage 3"
                                             << "2=3";
    // A swatch click selects its stage like the value button, so only the active-stage byte moves.
    QTest::newRow("swatch of stage 5") << 1 << "swatch 5"
                                       << "2=5";
    // Stage 4's block starts at 48+6*4 = 72, so its colour sits at 75..77. The expected bytes
    // combine the swatch's stage write with the colour write that follows it.
    QTest::newRow("colour of a picked swatch") << 1 << "swatch 4,colour"
                                               << "2=4 75=10 76=200 77=255";
    QTest::newRow("count 5, selected stage kept") << 2 << "count 5"
                                                  << "1=5";
    // The start record already holds eight stages, so choosing 8 writes no bytes, and the test
    // then also demands that no block was written.
    QTest::newRow("count 8 again") << 2 << "count 8"
                                   << "";
    // 3950 on Drive1's grid: 50..10000 step 50 (code dpi/50-1), 10100..30000
    // step 100 (flags 0x22, code dpi/100-1, bits 8-9 folded into the flags).
    QTest::newRow("slider released at 1234") << 1 << "slider 1234" << stageCode(1, 23, 0);
    // 10050 lies between the two segments and goes up to 10100, whose code is 10100/100-1 = 100
    // with the upper segment's flags.
    QTest::newRow("slider released in the gap") << 1 << "slider 10050" << stageCode(1, 100, 0x22);
    // 25050 rounds down to 25000 on the 100 step, which gives code 25000/100-1 = 249.
    QTest::newRow("slider in the second segment") << 7 << "slider 25050" << stageCode(7, 249, 0x22);
    // 26000 gives code 259, more than a byte holds. Its low byte 3 goes to the code bytes and the
    // flags change from 0x22 to 0x66.
    QTest::newRow("slider past 256 codes") << 7 << "slider 26000" << stageCode(7, 259 & 0xFF, 0x66);
    // Stage 1 starts at 800 (code 15). One step of 50 up gives 850, code 16; one step down gives
    // 750, code 14.
    QTest::newRow("plus") << 1 << "plus" << stageCode(1, 16, 0);
    QTest::newRow("minus") << 1 << "minus" << stageCode(1, 14, 0);
    // Only the final record is compared. The slider's own write of 10000 (code 199) is replaced by
    // the plus step to 10100, code 100 with flags 0x22.
    QTest::newRow("plus across the gap") << 4 << "slider 10000,plus" << stageCode(4, 100, 0x22);
    // Stage k's marker stands at x = 27+91k (see `namedStageSlots`). 210 lies by stage 2's place
    // at 209, and 118 lies at stage 1's place. 150 falls between stages and 720 lies past stage
    // 7's place at 664, so neither selects a stage.
    QTest::newRow("marker dropped one stage right") << 1 << "marker 210"
                                                    << "2=2";
    QTest::newRow("marker dropped two stages left") << 3 << "marker 118"
                                                    << "2=1";
    QTest::newRow("marker dropped in a dead zone") << 1 << "marker 150"
                                                   << "";
    QTest::newRow("marker dropped off the row") << 1 << "marker 720"
                                                << "";
}

// Each row builds a fresh fixture with its own start stage, then plays every step in order.
void TestSensorPage::userChangesWriteTheirBytes()
{
    QFETCH(int, active);
    QFETCH(QString, action);
    QFETCH(QString, changes);

    Fixture f(active);
    for (const QString &step : action.split(QLatin1Char(',')))
        act(f, step);
    // The expected record is the start record with the row's bytes applied. The mouse's flash and
    // the program's copy must both match it, so a change that reaches only one side fails.
    const FlashDataMap want = recordtest::withBytes(f.start, changes);
    const FlashDataMap flash = mouseFlash();
    VERIFY_RECORD(flash, want);
    VERIFY_RECORD(currentFlashData, want);
    // With no expected change, even a write of unchanged bytes fails the test.
    if (changes.isEmpty())
        QCOMPARE(hidusb::sim::counters().recordBlocksWritten, 0u);
}

// ---------------------------------------------------------------------------

void TestSensorPage::silentMouseChangesNothing_data()
{
    QTest::addColumn<QString>("action");
    // The expected number of offline notices per action. Every row here expects exactly one.
    QTest::addColumn<int>("notices");

    QTest::newRow("rate") << "rate 2" << 1;
    QTest::newRow("lift-off") << "lod 2" << 1;
    QTest::newRow("switch") << "toggle RippeControl_2" << 1;
    QTest::newRow("performance") << "performance" << 1;
    QTest::newRow("performance time") << "time 5" << 1;
    QTest::newRow("sensor mode") << "mode 1" << 1;
    QTest::newRow("stage") << "stage 3" << 1;
    QTest::newRow("swatch") << "swatch 5" << 1;
    QTest::newRow("count") << "count 4" << 1;
    QTest::newRow("colour") << "colour" << 1;
    QTest::newRow("slider") << "slider 1234" << 1;
    QTest::newRow("plus") << "plus" << 1;
    QTest::newRow("minus") << "minus" << 1;
    QTest::newRow("marker") << "marker 210" << 1;
}

void TestSensorPage::silentMouseChangesNothing()
{
    QFETCH(QString, action);
    QFETCH(int, notices);

    // The mouse is put to sleep only after the page has been filled, so `before` is what the mouse
    // confirmed.
    Fixture f(1);
    const QString before = shown(f);
    QVERIFY(hidusb::sim::sleep(QStringLiteral("mouse")));
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    QSignalSpy dpi(PostMsg::instance(), &PostMsg::SigAddSensor);
    act(f, action);

    // The page must read as before, with one offline notice and no DPI report. Neither copy of the
    // record may change and no block may be written.
    QCOMPARE(shown(f), before);
    QCOMPARE(offline.count(), notices);
    QCOMPARE(dpi.count(), 0);
    VERIFY_RECORD(currentFlashData, f.start);
    VERIFY_RECORD(mouseFlash(), f.start);
    QCOMPARE(hidusb::sim::counters().recordBlocksWritten, 0u);

    // Nothing left in the record rides out with the next write.
    QVERIFY(hidusb::sim::wake(QStringLiteral("mouse")));
    // After waking, one switch write must carry only byte 7. A refused byte left in the pending
    // record would show up here.
    act(f, QStringLiteral("toggle MotionSync_2"));
    VERIFY_RECORD(mouseFlash(), recordtest::withBytes(f.start, "7=1"));
}

// A step fails with the mouse silent and the mouse is read again: the page
// shows the last record the mouse confirmed (500 Hz, ripple control on, four
// stages), not the older cache of the session's start.
void TestSensorPage::silentMouseShowsItsLastConfirmedRecord()
{
    // The cache is saved with the start record, so falling back to it would bring back `atStart`.
    Fixture f(1);
    QVERIFY(saveDeviceCache(selectedCacheName.get(), f.start));
    const QString atStart = shown(f);
    // Three confirmed writes move the page away from the start, and waitIdle lets them reach the
    // mouse before the page is read.
    act(f, QStringLiteral("rate 2"));
    act(f, QStringLiteral("toggle RippeControl_2"));
    act(f, QStringLiteral("count 4"));
    QVERIFY(hidusb::sim::waitIdle());
    const QString confirmed = shown(f);
    QVERIFY(confirmed != atStart);
    VERIFY_RECORD(mouseFlash(), currentFlashData);

    QVERIFY(hidusb::sim::sleep(QStringLiteral("mouse")));
    // These globals steer the worker into a re-read of the sleeping mouse. The QTRY waits until it
    // has both flagged the mouse offline and finished.
    Worker worker; // the re-read after the failed step finds the mouse silent
    devicePageActive = 1;
    deviceOnline = true;
    reReadRequested = true;
    runRequested = true;
    worker.start();
    QTRY_VERIFY(offlinePending && worker.isFinished());
    QApplication::processEvents();
    QCOMPARE(shown(f), confirmed);
    // The globals are reset here because later tests run with the same process state.
    devicePageActive = 0;
    offlinePending = false;
}

// ---------------------------------------------------------------------------

void TestSensorPage::countChangeMovesTheSelectedStage()
{
    // Stage 6 is active and the count drops to 4, so the active stage no longer exists among the
    // kept stages.
    Fixture f(6);
    SensorDPI *editor = f.find<SensorDPI>("frameDpi");
    QSignalSpy dpi(PostMsg::instance(), &PostMsg::SigAddSensor);
    act(f, QStringLiteral("count 4"));

    // On the mouse: stages 3 and 6 exchanged, stage 3 active, four stages.
    FlashDataMap want = f.start;
    // The mouse gets stage 6 moved into slot 3 and stage 3 into slot 6. Slot 3, the last kept
    // stage, becomes active.
    std::swap(want.dpiStages[3], want.dpiStages[6]);
    want.activeDpiStage = 3;
    want.dpiStageCount = 4;
    VERIFY_RECORD(mouseFlash(), want);

    // On screen: the same exchange, the marker under stage 3, stages 4..7 hidden.
    QCOMPARE(editor->stageDpi(3), kStartDpi[6]);
    QCOMPARE(editor->stageDpi(6), kStartDpi[3]);
    QCOMPARE(editor->stageColour(3), QStringLiteral("%1,%2,%3")
                                         .arg(sensortest::startColour(6, 0))
                                         .arg(sensortest::startColour(6, 1))
                                         .arg(sensortest::startColour(6, 2)));
    QCOMPARE(editor->activeStage(), 3);
    // The marker stands at 27+91*3 = 300.
    QCOMPARE(f.find<QLabel>("label_8")->pos(), QPoint(300, 154));
    QVERIFY(f.find<QToolButton>(kValueButtons[3])->isChecked());
    for (int k = 0; k < 8; ++k)
        QCOMPARE(f.find<QToolButton>(kValueButtons[k])->isVisible(), k <= 3);
    QVERIFY(!dpi.isEmpty());
    // The last DPI report is the value now in stage 3, which came from stage 6.
    QCOMPARE(dpi.last().at(0).toInt(), kStartDpi[6]);
}

void TestSensorPage::stageSwitchLooksAndReports()
{
    Fixture f(1);
    QSignalSpy dpi(PostMsg::instance(), &PostMsg::SigAddSensor);
    // Selecting stage 3 from stage 1 resizes both value buttons and moves the marker to 27+91*3 =
    // 300.
    act(f, QStringLiteral("stage 3"));

    QToolButton *three = f.find<QToolButton>(kValueButtons[3]);
    // The selected button is 68x70 while the unselected stage 1 stays 54x56, and the swatch sits
    // under the selected button.
    QCOMPARE(three->geometry(), QRect(281, 92, 68, 70));
    QCOMPARE(f.find<QToolButton>(qPrintable(swatchName(3)))->geometry(), QRect(282, 147, 66, 14));
    QCOMPARE(f.find<QToolButton>(kValueButtons[1])->geometry(), QRect(106, 99, 54, 56));
    QCOMPARE(f.find<QLabel>("label_8")->pos(), QPoint(300, 154));
    QCOMPARE(dpi.count(), 1);
    QCOMPARE(dpi.at(0).at(0).toInt(), kStartDpi[3]);
    QCOMPARE(f.find<QSlider>("horizontalSliderC")->value(), kStartDpi[3]);
    // One write: the active stage; the slider followed without a DPI write.
    VERIFY_RECORD(mouseFlash(), recordtest::withBytes(f.start, "2=3"));

    // The already selected stage is not written again.
    hidusb::sim::resetCounters();
    // Clicking the already selected stage must write no block at all.
    act(f, QStringLiteral("stage 3"));
    QCOMPARE(hidusb::sim::counters().recordBlocksWritten, 0u);
}

void TestSensorPage::namedStageSlots_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<bool>("onSwatch");

    QTest::newRow("Blue value button") << 0 << false;
    QTest::newRow("Yellow value button") << 3 << false;
    QTest::newRow("LightYellow value button") << 7 << false;
    QTest::newRow("Blue swatch") << 0 << true;
    QTest::newRow("Purple swatch") << 5 << true;
    QTest::newRow("LightYellow swatch") << 7 << true;
}

// Each stage's buttons reach the editor through slots named after them, once:
// a click selects the stage with one write and one report to the summary.
void TestSensorPage::namedStageSlots()
{
    QFETCH(int, stage);
    QFETCH(bool, onSwatch);

    Fixture f(1);
    SensorDPI *editor = f.find<SensorDPI>("frameDpi");
    const QString name = QString::fromLatin1(kValueButtons[stage]);
    // The signatures are given in normalized form, as indexOfSlot requires. Each stage needs both
    // the toggled and clicked slots, for its value button and for its swatch (the name with 'A').
    for (const QString &slot : {QStringLiteral("on_%1_toggled(bool)"), QStringLiteral("on_%1_clicked()"),
                                QStringLiteral("on_%1A_toggled(bool)"), QStringLiteral("on_%1A_clicked()")})
        QVERIFY2(editor->metaObject()->indexOfSlot(qPrintable(slot.arg(name))) >= 0, qPrintable(slot.arg(name)));

    QSignalSpy dpi(PostMsg::instance(), &PostMsg::SigAddSensor);
    // A click on either button must give exactly one DPI report and one active-stage write.
    QTest::mouseClick(f.find<QToolButton>(qPrintable(onSwatch ? swatchName(stage) : name)), Qt::LeftButton);
    QApplication::processEvents();

    QCOMPARE(dpi.count(), 1);
    QCOMPARE(dpi.at(0).at(0).toInt(), kStartDpi[stage]);
    QCOMPARE(editor->activeStage(), stage);
    // The marker x is 27+91*stage, and stage 5 sits one pixel further.
    QCOMPARE(f.find<QLabel>("label_8")->x(), 27 + 91 * stage + (stage == 5 ? 1 : 0));
    QCOMPARE(editor->colourDialog()->isVisible(), onSwatch);
    VERIFY_RECORD(mouseFlash(), recordtest::withBytes(f.start, QStringLiteral("2=%1").arg(stage)));
    // The dialog opened by a swatch is hidden so that it is not left open when the test ends.
    editor->colourDialog()->hide();
}

// ---------------------------------------------------------------------------

void TestSensorPage::slider_data()
{
    QTest::addColumn<QString>("actions");
    // "shown" is what the selected stage's button text and the value box must both read after the
    // steps.
    QTest::addColumn<int>("shown");    // stage text and value box
    QTest::addColumn<int>("reported"); // last SigAddSensor, -1 none

    // 1234 rounds down on the 50 grid to 1200. 10050 goes up to the upper segment's minimum of
    // 10100. Plus at 10000 steps across the gap to 10100, minus at 10100 steps back to 10000, and
    // plus at 30000 stays at the top.
    QTest::newRow("release on the grid") << "slider 1234" << 1200 << 1200;
    QTest::newRow("release in the gap") << "slider 10050" << 10100 << 10100;
    QTest::newRow("plus at the first maximum") << "slider 10000,plus" << 10100 << 10100;
    QTest::newRow("minus at the second minimum") << "slider 10100,minus" << 10000 << 10000;
    QTest::newRow("plus at the top stays") << "slider 30000,plus" << 30000 << 30000;
}

void TestSensorPage::slider()
{
    QFETCH(QString, actions);
    QFETCH(int, shown);
    QFETCH(int, reported);

    Fixture f(1);
    QSignalSpy dpi(PostMsg::instance(), &PostMsg::SigAddSensor);
    for (const QString &action : actions.split(QLatin1Char(',')))
        act(f, action);
    // The button text and the value box must agree with the last DPI report, and -1 would mean no
    // report was made.
    QCOMPARE(f.find<QToolButton>(kValueButtons[1])->text().toInt(), shown);
    QCOMPARE(f.find<QSpinBox>("spinBoxA")->value(), shown);
    QCOMPARE(dpi.isEmpty() ? -1 : dpi.last().at(0).toInt(), reported);
    // What the mouse holds decodes to what the page shows.
    const DpiStage s = mouseFlash().dpiStages[1];
    // Decoding stage 1's bytes on the mouse with model "3950" must give the shown value, so what
    // is sent is what is shown.
    QCOMPARE(decodeStageDpi(sensorTable, QStringLiteral("3950"), s.xCode, s.codeFlags), shown);
}

// ---------------------------------------------------------------------------

void TestSensorPage::refillsSendNothing()
{
    // Every refill below is checked against one rule, made at the end: no block is written and the
    // flash still equals the start record.
    Fixture f(1);
    Sensor &page = *f.page;
    SensorDPI *editor = f.find<SensorDPI>("frameDpi");
    QSignalSpy dpi(PostMsg::instance(), &PostMsg::SigAddSensor);

    // A dump with other values: shown, nothing sent.
    FlashDataMap other = sensortest::startRecord(6, 7);
    other.reportRate = 16;
    other.liftOffDistance = 2;
    other.performance = 1;
    other.performanceTime = 90;
    other.rippleControl = 1;
    // This refill marks the page as refreshed and clears the refreshing flag. It shows seven
    // stages with stage 6 active, which hides stage 7.
    page.SlotUpDataSenSorUISensor(other);
    QVERIFY(sensorPageRefreshed && !sensorPageRefreshing);
    QCOMPARE(editor->activeStage(), 6);
    QCOMPARE(f.find<QComboBox>("ChooseEvent")->currentIndex(), 6);
    QVERIFY(!f.find<QToolButton>(kValueButtons[7])->isVisible());
    // Rate code 16 checks the 2000 Hz button and shows "Corded" in a disabled mode list. Byte 2
    // shows "2mm" and byte 90 selects time index 7.
    QVERIFY(f.find<QToolButton>("Button2000HZ")->isChecked());
    QCOMPARE(f.find<QComboBox>("ModelChoose")->currentText(), QStringLiteral("Corded"));
    QVERIFY(!f.find<QComboBox>("ModelChoose")->isEnabled());
    QCOMPARE(f.find<QComboBox>("LOD")->currentText(), QStringLiteral("2mm"));
    QCOMPARE(f.find<QComboBox>("PerformanceOpen")->currentIndex(), 7);
    QVERIFY(f.find<QComboBox>("PerformanceOpen")->isEnabled());
    QVERIFY(f.find<QToolButton>("RippeControl_2")->isChecked());
    QCOMPARE(dpi.last().at(0).toInt(), kStartDpi[6]);

    // The same record loaded from a file, the defaults, the mouse's reports.
    sensorPageRefreshed = false;
    // This refill path leaves the refreshed flag unset, unlike the one above.
    page.SlotUpDataSenSorUIB(f.start);
    QVERIFY(!sensorPageRefreshed);
    QCOMPARE(editor->activeStage(), 1);
    // A stage report from the mouse moves the marker to 27+91*5+1 = 483, reports stage 5's DPI and
    // sets the slider to it.
    page.SlotUpDataDPI(5);
    QCOMPARE(editor->activeStage(), 5);
    QCOMPARE(f.find<QLabel>("label_8")->pos(), QPoint(483, 154));
    QCOMPARE(dpi.last().at(0).toInt(), kStartDpi[5]);
    QCOMPARE(f.find<QSlider>("horizontalSliderC")->value(), kStartDpi[5]);
    QVERIFY(uiReady);
    // A rate report of 32 checks 4000 Hz, and one of 1 switches the mode list to "LP".
    page.SlotUpDataReportRate(32);
    QVERIFY(f.find<QToolButton>("Button4000HZ")->isChecked());
    page.SlotUpDataReportRate(1);
    QCOMPARE(f.find<QComboBox>("ModelChoose")->currentText(), QStringLiteral("LP"));
    // Stage 9 is remembered as the active stage without moving the rows. The start record is then
    // shown again so the reset begins from known state.
    page.SlotUpDataDPI(9); // no such stage: only remembered
    QCOMPARE(editor->activeStage(), 9);
    page.SlotUpDataSenSorUIB(f.start);

    // The reset shows a six-entry count list with the last entry chosen, stage 1 at 1200 DPI, 1000
    // Hz, motion sync on and performance off. It reports 1200 and sends nothing.
    page.SlotFormReset();
    QComboBox *count = f.find<QComboBox>("ChooseEvent");
    QCOMPARE(count->count(), 6);
    QCOMPARE(count->currentIndex(), 5);
    QCOMPARE(editor->activeStage(), 1);
    QCOMPARE(f.find<QSpinBox>("spinBoxA")->value(), 1200);
    QVERIFY(f.find<QToolButton>("Button1000HZ")->isChecked());
    QVERIFY(f.find<QToolButton>("MotionSync_2")->isChecked());
    QVERIFY(!f.find<QCheckBox>("Performance")->isChecked());
    QCOMPARE(dpi.last().at(0).toInt(), 1200);

    QCOMPARE(hidusb::sim::counters().recordBlocksWritten, 0u);
    VERIFY_RECORD(mouseFlash(), f.start);
}

// The mouse's DPI and rate buttons: reports through the library's thread reach
// the page, which shows them and writes nothing back.
void TestSensorPage::followsTheMousesOwnButtons()
{
    // The journal is switched on before the fixture is built.
    hidusb::sim::setJournalEnabled(true);
    Fixture f(1, 8, onDeviceReport);
    QSignalSpy dpi(PostMsg::instance(), &PostMsg::SigAddSensor);
    QSignalSpy rate(PostMsg::instance(), &PostMsg::SigAddReport);

    QVERIFY(hidusb::sim::pressDpiButton(QStringLiteral("mouse")));
    // The mouse's DPI button moves stage 1 to stage 2, with the marker at 27+91*2 = 209. QTRY is
    // needed because the report arrives on the library's thread.
    QTRY_COMPARE(f.find<SensorDPI>("frameDpi")->activeStage(), 2);
    QTRY_VERIFY(!dpi.isEmpty());
    QCOMPARE(dpi.last().at(0).toInt(), kStartDpi[2]);
    QCOMPARE(f.find<QLabel>("label_8")->pos(), QPoint(209, 154));
    QVERIFY(f.find<QToolButton>(kValueButtons[2])->isChecked());

    // The rate button's report unchecks 1000 Hz. Which rate it shows is not checked here; the
    // flash comparison below takes it from the mouse.
    QVERIFY(hidusb::sim::pressReportRateButton(QStringLiteral("mouse")));
    QTRY_VERIFY(!rate.isEmpty());
    QTRY_VERIFY(!f.find<QToolButton>("Button1000HZ")->isChecked());

    // The decoder confirms each report once; the page adds no write, and the
    // mouse keeps exactly what it reported. The page shows a report before
    // the decoder hands its confirmation to the writer: counted once the
    // library has delivered every report (its look first) and the writer
    // has sent what it was handed.
    QTRY_VERIFY(hidusb::sim::waitIdle(5) && writerIdle());
    const FlashDataMap flash = mouseFlash();
    int sends = 0;
    for (const auto &entry : hidusb::sim::journal())
        sends += entry.function == QLatin1String("ProtocolDataUpdate");
    // Two sends, one confirmation for each report. A write from the page would raise the count.
    QCOMPARE(sends, 2);
    hidusb::sim::setJournalEnabled(false);
    FlashDataMap want = f.start;
    want.activeDpiStage = 2;
    // The expected record takes the rate the mouse holds, so the only check on it is that it
    // differs from the start.
    want.reportRate = flash.reportRate;
    QVERIFY(flash.reportRate != f.start.reportRate);
    VERIFY_RECORD(flash, want);
}

// ---------------------------------------------------------------------------

void TestSensorPage::rateRowFollowsTheLink_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("rateCode");
    QTest::addColumn<QString>("visible"); // of 2000, 4000, 8000 Hz
    QTest::addColumn<int>("checked");     // rate index, -1 none
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("modeEnabled");

    QTest::newRow("1K receiver") << 0 << 1 << "000" << 3 << "LP" << true;
    QTest::newRow("cable, 2000 Hz shows 1000 Hz") << 2 << 16 << "000" << 3 << "Corded" << false;
    QTest::newRow("cable, 4000 Hz shows 1000 Hz") << 3 << 32 << "111" << 3 << "Corded" << false;
    QTest::newRow("cable, 8000 Hz stays") << 3 << 64 << "111" << 6 << "Corded" << false;
    QTest::newRow("4K receiver at 2000 Hz") << 1 << 16 << "110" << 4 << "Corded" << false;
    QTest::newRow("2K receiver") << 4 << 2 << "100" << 2 << "LP" << true;
    QTest::newRow("8K receiver at 8000 Hz") << 5 << 64 << "111" << 6 << "Corded" << false;
    QTest::newRow("1K receiver, 2000 Hz kept hidden") << 0 << 16 << "000" << 4 << "LP" << true;
    QTest::newRow("unknown rate code") << 5 << 0 << "111" << -1 << "LP" << true;
}

void TestSensorPage::rateRowFollowsTheLink()
{
    // "visible" has one character per 2000, 4000 and 8000 Hz button, where '1' means shown.
    // "checked" is the index in `kRateButtons`.
    QFETCH(int, link);
    QFETCH(int, rateCode);
    QFETCH(QString, visible);
    QFETCH(int, checked);
    QFETCH(QString, mode);
    QFETCH(bool, modeEnabled);

    Fixture f(1);
    // A fresh page for this link, so no earlier refill chose a rate.
    f.page.reset(new Sensor);
    f.page->show();
    currentDevice.update([&](DeviceAllInfo &d) {
        d.linkCode = quint8(link);
        // The mask 0xFA makes links 2 and 3 wired and links 0, 1, 4 and 5 not. For example, 3 &
        // 0xFA = 2 and 5 & 0xFA = 0.
        d.wired = (link & 0xFA) != 0;
    });
    FlashDataMap record = f.start;
    record.reportRate = quint8(rateCode);
    QSignalSpy report(PostMsg::instance(), &PostMsg::SigAddReport);
    // This refill alone must set the rate row and the mode list, and it must write nothing.
    f.page->SlotUpDataSenSorUISensor(record);

    for (int i = 0; i < 3; ++i)
        QCOMPARE(f.find<QToolButton>(kRateButtons[4 + i])->isVisible(), visible.at(i) == QLatin1Char('1'));
    // The last checked button wins, and -1 means none is checked, as for the unknown code 0.
    int shown = -1;
    for (int i = 0; i < 7; ++i)
        if (f.find<QToolButton>(kRateButtons[i])->isChecked())
            shown = i;
    QCOMPARE(shown, checked);
    if (checked >= 0)
        QCOMPARE(report.last().at(0).toInt(), QList<int>({125, 250, 500, 1000, 2000, 4000, 8000}).at(checked));
    QCOMPARE(f.find<QComboBox>("ModelChoose")->currentText(), mode);
    QCOMPARE(f.find<QComboBox>("ModelChoose")->isEnabled(), modeEnabled);
    QCOMPARE(hidusb::sim::counters().recordBlocksWritten, 0u);
}

// ---------------------------------------------------------------------------

void TestSensorPage::liftOffByteWithoutEntry_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("lodByte");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("shown");

    // "list" is the LOD list joined by commas and "shown" is the entry chosen. The 3395 offers no
    // 0.7 mm, so its byte 3 falls back to 1mm, as byte 0 does for both models.
    QTest::newRow("3950, 0.7 mm") << 0 << 3 << "0.7mm,1mm,2mm"
                                  << "0.7mm";
    QTest::newRow("3950, byte 0") << 0 << 0 << "0.7mm,1mm,2mm"
                                  << "1mm";
    QTest::newRow("3395, 0.7 mm it has not") << 1 << 3 << "1mm,2mm"
                                             << "1mm";
    QTest::newRow("3395, byte 0") << 1 << 0 << "1mm,2mm"
                                  << "1mm";
    QTest::newRow("3395, 2 mm") << 1 << 2 << "1mm,2mm"
                                << "2mm";
}

void TestSensorPage::liftOffByteWithoutEntry()
{
    QFETCH(int, model);
    QFETCH(int, lodByte);
    QFETCH(QString, list);
    QFETCH(QString, shown);

    Fixture f(1);
    currentDevice.update([&](DeviceAllInfo &d) { d.modelIndex = model; });
    FlashDataMap record = f.start;
    record.liftOffDistance = quint8(lodByte);
    QSignalSpy lod(PostMsg::instance(), &PostMsg::SigAddLOD);
    // The shown entry, the last SigAddLOD text and the enabled list are checked after one refill.
    f.page->SlotUpDataSenSorUISensor(record);

    QComboBox *box = f.find<QComboBox>("LOD");
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items.join(','), list);
    QCOMPARE(box->currentText(), shown);
    QCOMPARE(lod.last().at(0).toString(), shown);
    QVERIFY(box->isEnabled());
}

// Drive3: a sensor with named codes, a one-in-one layout (XIn1 = 2) and
// only the angle-snapping switch.
void TestSensorPage::tableSensorModel()
{
    Fixture f(1);
    // Model index 2, given five stages that hold its named codes and no flags.
    currentDevice.update([](DeviceAllInfo &d) { d.modelIndex = 2; });
    FlashDataMap record = f.start;
    record.dpiStageCount = 5;
    const int named[5] = {0x13, 0x17, 0x1B, 0x1F, 0x2F}; // 400, 800, 1200, 1600, 3200
    for (int k = 0; k < 5; ++k) {
        record.dpiStages[k].xCode = record.dpiStages[k].yCode = quint8(named[k]);
        record.dpiStages[k].codeFlags = 0;
    }
    QVERIFY(sensortest::giveMouse(record));
    f.page->SlotUpDataSenSorUISensor(record);

    SensorDPI *editor = f.find<SensorDPI>("frameDpi");
    const int dpis[5] = {400, 800, 1200, 1600, 3200};
    for (int k = 0; k < 5; ++k)
        QCOMPARE(editor->stageDpi(k), dpis[k]);
    QCOMPARE(f.find<QComboBox>("ChooseEvent")->count(), 5);
    // These captions, the mode list, performance, lift-off and ripple frames are hidden, while
    // angle snapping and motion sync stay. The slider spans 100..12800.
    for (const char *hidden : {"label_5", "label_11", "label", "label_2"})
        QVERIFY2(!f.find<QLabel>(hidden)->isVisible(), hidden);
    QVERIFY(!f.find<QComboBox>("ModelChoose")->isVisible());
    QVERIFY(!f.find<QCheckBox>("Performance")->isVisible());
    QVERIFY(!f.find<SensorLOD>("frameLOD")->isVisible());
    QVERIFY(!f.find<RippeControl>("frame")->isVisible());
    QVERIFY(f.find<StraightLine>("frame_4")->isVisible());
    QVERIFY(f.find<MotionSync>("frame_3")->isVisible());
    QSlider *slider = f.find<QSlider>("horizontalSliderC");
    QCOMPARE(slider->minimum(), 100);
    QCOMPARE(slider->maximum(), 12800);

    // A release writes the named code of the value on the 100-DPI grid.
    hidusb::sim::resetCounters();
    // 1234 is shown as 1200 on the 100 grid, and both code bytes take 1200's named code with zero
    // flags.
    act(f, QStringLiteral("slider 1234"));
    QCOMPARE(editor->stageDpi(1), 1200);
    const DpiStage written = mouseFlash().dpiStages[1];
    QCOMPARE(int(written.xCode), 0x1B);
    QCOMPARE(int(written.yCode), 0x1B);
    QCOMPARE(int(written.codeFlags), 0);
}

// A model the catalogue does not describe: no sensor, no stage count, no DPI
// range. The page stays usable: one stage, a slider range one can move in.
void TestSensorPage::unknownModelStaysUsable()
{
    Fixture f(1);
    // Model index 40 with a fresh page: the slider falls back to the default range, one stage is
    // offered and the DPI range stays invalid, with no write.
    currentDevice.update([](DeviceAllInfo &d) { d.modelIndex = 40; });
    f.page.reset(new Sensor);
    f.page->SlotUpDataSenSorUISensor(f.start);
    QSlider *slider = f.find<QSlider>("horizontalSliderC");
    QCOMPARE(slider->minimum(), kDefaultDpiMin);
    QCOMPARE(slider->maximum(), kDefaultDpiMax);
    QCOMPARE(f.find<QComboBox>("ChooseEvent")->count(), 1);
    QVERIFY(!dpiRange.valid());
    QCOMPARE(hidusb::sim::counters().recordBlocksWritten, 0u);
}

// Before any refill a refused write goes back to a defined value: 1000 Hz,
// 1 mm, stage 1.
void TestSensorPage::freshPageReturnsToDefinedValues()
{
    Fixture f(1);
    // A page that was never filled, with the mouse asleep. Each refused change must return to 1000
    // Hz, 1mm and stage 1 without touching the flash.
    f.page.reset(new Sensor);
    f.page->show();
    QVERIFY(hidusb::sim::sleep(QStringLiteral("mouse")));
    act(f, QStringLiteral("rate 2"));
    QVERIFY(f.find<QToolButton>("Button1000HZ")->isChecked());
    act(f, QStringLiteral("lod 1"));
    QCOMPARE(f.find<QComboBox>("LOD")->currentText(), QStringLiteral("1mm"));
    act(f, QStringLiteral("stage 4"));
    QVERIFY(f.find<QToolButton>(kValueButtons[1])->isChecked());
    QCOMPARE(f.find<SensorDPI>("frameDpi")->activeStage(), 1);
    VERIFY_RECORD(mouseFlash(), f.start);
}

// ---------------------------------------------------------------------------

void TestSensorPage::languages()
{
    Fixture f(1);
    // Each language fills the captions, the performance text and every time entry. It also moves
    // "label" to its own x at y 361.
    for (int language : {0, 1, 2}) {
        emit PostMsg::instance()->SigAllLanguage(language);
        for (const char *name : {"label_5", "label_11"})
            QVERIFY2(!f.find<QLabel>(name)->text().isEmpty(), name);
        QVERIFY(!f.find<QCheckBox>("Performance")->text().isEmpty());
        QComboBox *times = f.find<QComboBox>("PerformanceOpen");
        for (int i = 0; i < times->count(); ++i)
            QVERIFY(!times->itemText(i).isEmpty());
        QCOMPARE(f.find<QLabel>("label")->pos(), QPoint(QList<int>({203, 205, 235}).at(language), 361));
    }
    // A language without a tip table moves nothing.
    const QPoint tip = f.find<QLabel>("label_2")->pos();
    // Language 6 is called directly on the page, and the tip must not move.
    f.page->SlotAllLanguage(6);
    QCOMPARE(f.find<QLabel>("label_2")->pos(), tip);
    // Language 0 is restored so later tests start from it.
    emit PostMsg::instance()->SigAllLanguage(0);
}

void TestSensorPage::switchTipsStayWhole_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("x");
    // Where each language puts the tip icon behind its caption; a place that
    // would run past the 204-pixel frame stops at its edge (188).
    const QList<QPair<const char *, QList<int>>> places = {
        {"frame", {175, 170, 187}}, {"frame_4", {170, 187, 187}}, {"frame_3", {160, 188, 188}}};
    // One row per frame and language, named like "frame_4, language 1", with the tip's expected x
    // taken from that frame's list.
    for (const auto &place : places)
        for (int language : {0, 1, 2})
            QTest::addRow("%s, language %d", place.first, language)
                << QString::fromLatin1(place.first) << language << place.second.at(language);
}

void TestSensorPage::switchTipsStayWhole()
{
    QFETCH(QString, frame);
    QFETCH(int, language);
    QFETCH(int, x);
    // Called before the fixture builds the page, so the captions are laid out and measured with
    // these fonts.
    fonts::installSubstitutions(); // the stand-in fonts the program uses
    Fixture f(1);
    emit PostMsg::instance()->SigAllLanguage(language);
    auto *box = f.find<SensorSwitch>(frame.toLatin1().constData());
    const QLabel *tip = box->findChild<QLabel *>(QStringLiteral("label_2"));
    const QLabel *caption = box->findChild<QLabel *>(QStringLiteral("label"));
    // The tip is a 16x16 icon at y 3 and must lie inside its frame.
    QCOMPARE(tip->geometry(), QRect(x, 3, 16, 16));
    QVERIFY(box->rect().contains(tip->geometry()));
    // The icon sits behind the caption's text, not over it.
    const int textEnd =
        caption->x() + caption->contentsMargins().left() + caption->fontMetrics().horizontalAdvance(caption->text());
    QVERIFY2(textEnd <= tip->x(), qPrintable(QStringLiteral("%1 ends at %2").arg(caption->text()).arg(textEnd)));
    // Language 0 is restored for the next row.
    emit PostMsg::instance()->SigAllLanguage(0);
}

VELMORAX_TEST_MAIN(TestSensorPage)
#include "tst_sensorpage.moc"
