// The lighting page against the simulated mouse: every control of the mouse
// light and DPI LED panels writes exactly its bytes, once per settled change;
// a silent mouse changes nothing and the controls go back; refills from a
// dump, a loaded record, the mouse's reports and the defaults write nothing.

#include "app/postmsg.h"
#include "device/writer.h"
#include "pages/lighting/lighteditor.h"
#include "pages/lighting/lightmodeset.h"
#include "pages/lighting/mouselight.h"
#include "pages/lighting/oneled.h"
#include "pages/lighting/receivelight.h"
#include "pages/lighting/sensoreffect.h"
#include "platform/desktop/screen.h"
#include "support/lightfixture.h"
#include "support/recordbytes.h"
#include "support/testmain.h"
#include "support/writerwait.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <type_traits>
#include <utility>

using lighttest::Fixture;
using lighttest::mouseFlash;
using lighttest::recordSends;
using lighttest::release;
using lighttest::writes;

namespace {

// Sends the press straight to the panel with sendEvent, so the panel's handler has run by the time
// this returns. The position is in the panel's own coordinates, and its global position is mapped
// from it. The same button is given as both the pressed button and the held buttons.
void press(QWidget *panel, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, pos, panel->mapToGlobal(pos), button, button, Qt::NoModifier);
    QApplication::sendEvent(panel, &event);
}

// The screen as a test wants it: one cursor position and one colour there.
class FakeScreen : public ScreenSource
{
public:
    // A fixed desktop width and DPI. The cursor position is whatever the test puts in `cursor`.
    int desktopWidth() const override { return 1920; }
    qreal logicalDpi() const override { return 96; }
    QPoint cursorPos() const override { return cursor; }
    // Notes the point it was asked about in `asked`, which is mutable because this override is
    // const, and hands back `colour`. A default-constructed QColor is invalid, and the tests use
    // it as "no pixel under the cursor".
    QColor colorAt(const QPoint &pos) const override
    {
        asked = pos;
        return colour;
    }
    QPoint cursor{300, 200};
    QColor colour;
    // (-1, -1) means colorAt has not been called; a test resets it to this before a press that
    // must not pick a colour.
    mutable QPoint asked{-1, -1};
};

// The user actions of the two panels, by name.
void act(Fixture &f, const QString &action)
{
    // lighttest::Action splits the text into a verb, a numeric `arg` and the raw `words`. "click"
    // and "type" take the control's object name from the second word, and "type" takes the typed
    // text from the third. Slider verbs go through `release`, so the value arrives as a finished
    // drag rather than a string of intermediate values. An unknown verb fails the running test.
    const lighttest::Action a(action);
    if (a.verb == QLatin1String("mode"))
        f.find<QComboBox>("LightMod")->setCurrentIndex(a.arg);
    else if (a.verb == QLatin1String("brightness"))
        release(f.find<QSlider>("horizontalLight"), a.arg);
    else if (a.verb == QLatin1String("speed"))
        release(f.find<QSlider>("horizontalSpeed"), a.arg);
    else if (a.verb == QLatin1String("click"))
        QTest::mouseClick(f.find<QToolButton>(qPrintable(a.words.at(1))), Qt::LeftButton);
    else if (a.verb == QLatin1String("type")) {
        // Focus and select-all make the typed digits replace the box's text instead of being
        // appended to it. For example, "type RSpinBox 187" turns the shown 20 into 187, and Return
        // then commits it as one value, so it becomes one record.
        QSpinBox *box = f.find<QSpinBox>(qPrintable(a.words.at(1)));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, a.words.at(2));
        QTest::keyClick(box, Qt::Key_Return);
    } else if (a.verb == QLatin1String("dpimode"))
        f.find<QComboBox>("Model")->setCurrentIndex(a.arg);
    else if (a.verb == QLatin1String("dpibrightness"))
        release(f.find<QSlider>("LightH"), a.arg);
    else if (a.verb == QLatin1String("dpispeed"))
        release(f.find<QSlider>("SpeedH"), a.arg);
    else
        QFAIL(qPrintable("unknown action " + action));
    // Lets any events or queued calls that the action caused run before the caller checks what was
    // written.
    QApplication::processEvents();
}

} // namespace

// Each `_data` slot supplies the rows for the test slot of the same name; QtTest runs the test
// slot once per row.
class TestLampLight : public QObject
{
    Q_OBJECT

private slots:
    void controlsWriteTheirBytes_data();
    void controlsWriteTheirBytes();
    void silentMouseChangesNothing_data();
    void silentMouseChangesNothing();
    void silentSliderStaysDisabledUntilDeviceData();
    void modeLayouts_data();
    void modeLayouts();
    void colourBoardPicksUnderTheCursor();
    void colourControlsActOnce_data();
    void colourControlsActOnce();
    void refillShowsTheRecord();
    void dpiLedRecordsShown_data();
    void dpiLedRecordsShown();
    void refillsWriteNothing();
    void loadedRecordKeepsMouseSlidersDisabled();
    void heldRecordTakesBackNothing_data();
    void heldRecordTakesBackNothing();
    void defaultsKeepSlidersAndBoxesTogether();
    void withoutUiReadyNothingIsSent();
    void languages();
    void byteToQString_data();
    void byteToQString();
    void changeEventsStopAtThePage();
};

// ---------------------------------------------------------------------------

void TestLampLight::controlsWriteTheirBytes_data()
{
    // `action` is a comma-separated list run in order. `changes` holds space-separated `n=v` pairs
    // that recordtest::withBytes applies to the start record to give the expected one. `sends` is
    // how many record sends the simulated mouse should see in all.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<int>("sends");

    // Start: mouse light steady colour (3) in 20,40,60, speed 4, brightness 2,
    // on; light stays on while moving; DPI LED steady, brightness 90, speed 2.
    QTest::newRow("light off keeps the effect") << "mode 0"
                                                << "106=0" << 1;
    // The switch's click and the mode's two changes: the last two, made in
    // one handler, go to the mouse together.
    QTest::newRow("light off with the switch on") << "click RippeControl,mode 0"
                                                  << "106=0 11=0" << 2;
    QTest::newRow("colour flow") << "mode 1"
                                 << "100=1" << 1;
    QTest::newRow("extra effect") << "mode 6"
                                  << "100=6" << 1;
    // The brightness slider shows the stored byte plus one, so a release at 7 stores 6; the refill
    // tests read that mapping back.
    QTest::newRow("brightness released at 7") << "brightness 7"
                                              << "105=6" << 1;
    // Mode 2 comes first because the speed slider is hidden in the start's steady layout (see
    // modeLayouts). A speed released at 1 stores 0, the same byte-plus-one rule.
    QTest::newRow("speed released at 1") << "mode 2,speed 1"
                                         << "100=2 104=0" << 2;
    QTest::newRow("switch on") << "click RippeControl"
                               << "11=1" << 1;
    QTest::newRow("preset A is one record") << "click toolButtonColorA"
                                            << "101=255 102=0 103=0" << 1;
    QTest::newRow("preset N") << "click toolButtonColorN"
                              << "101=208 102=113 103=173" << 1;
    // The second click asks for the colour that is already held, so it sends nothing and the count
    // stays at 1.
    QTest::newRow("same preset twice") << "click toolButtonColorB,click toolButtonColorB"
                                       << "101=0 102=255 103=255" << 1;
    QTest::newRow("plus") << "click AddG"
                          << "102=41" << 1;
    QTest::newRow("minus") << "click ReduceB"
                           << "103=59" << 1;
    // Preset K sets all three channels to 255, as its expected bytes show. "plus" on red cannot go
    // higher, so only the preset's record is sent.
    QTest::newRow("plus at 255 sends nothing") << "click toolButtonColorK,click AddR"
                                               << "101=255 102=255 103=255" << 1;
    QTest::newRow("minus at 0 sends nothing") << "click toolButtonColorA,click ReduceG"
                                              << "101=255 102=0 103=0" << 1;
    QTest::newRow("typed value is one record") << "type RSpinBox 187"
                                               << "101=187" << 1;
    QTest::newRow("DPI LED off keeps the effect") << "dpimode 0"
                                                  << "99=0" << 1;
    QTest::newRow("DPI LED breathing") << "dpimode 2"
                                       << "96=2" << 1;
    // Each settled change writes once, so there are two sends. Steady is the start mode, so the
    // final record equals the start and the change list is empty.
    QTest::newRow("DPI LED off then steady") << "dpimode 0,dpimode 1"
                                             << "" << 2;
    // The slider shows steps while the record holds a byte: step 1 is written as 16, step 5 as 128
    // and step 10 as 255.
    QTest::newRow("DPI LED brightness step 5") << "dpibrightness 5"
                                               << "97=128" << 1;
    QTest::newRow("DPI LED brightness step 10") << "dpibrightness 10"
                                                << "97=255" << 1;
    QTest::newRow("DPI LED brightness step 1") << "dpibrightness 1"
                                               << "97=16" << 1;
    QTest::newRow("DPI LED speed 5") << "dpimode 2,dpispeed 5"
                                     << "96=2 98=5" << 2;
}

// Checks both copies: the simulated mouse's flash and the program's own currentFlashData must
// match the start plus the row's changes. Checks also that no offline notice was raised.
void TestLampLight::controlsWriteTheirBytes()
{
    QFETCH(QString, action);
    QFETCH(QString, changes);
    QFETCH(int, sends);

    Fixture f;
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    lighttest::actAll(f, action, act);
    const FlashDataMap want = recordtest::withBytes(f.start, changes);
    const FlashDataMap flash = mouseFlash();
    VERIFY_RECORD(flash, want);
    VERIFY_RECORD(currentFlashData, want);
    QCOMPARE(recordSends(), sends);
    QCOMPARE(offline.count(), 0);
}

// ---------------------------------------------------------------------------

void TestLampLight::silentMouseChangesNothing_data()
{
    // `control` is the widget read back, and `shown` is the value it must return to, the start's
    // own value. Examples are brightness byte 2 shown as 3, speed byte 4 shown as 5, and green 40.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("shown");

    QTest::newRow("mode") << "mode 1"
                          << "LightMod" << 3;
    QTest::newRow("brightness") << "brightness 9"
                                << "horizontalLight" << 3;
    QTest::newRow("speed") << "speed 9"
                           << "horizontalSpeed" << 5;
    QTest::newRow("preset") << "click toolButtonColorC"
                            << "GSpinBox" << 40;
    QTest::newRow("plus") << "click AddR"
                          << "RSpinBox" << 20;
    QTest::newRow("typed value") << "type BSpinBox 99"
                                 << "BSpinBox" << 60;
    QTest::newRow("DPI LED mode") << "dpimode 2"
                                  << "Model" << 1;
    QTest::newRow("DPI LED brightness") << "dpibrightness 9"
                                        << "LightH" << 4;
}

void TestLampLight::silentMouseChangesNothing()
{
    QFETCH(QString, action);
    QFETCH(QString, control);
    QFETCH(int, shown);

    Fixture f;
    // The mouse goes silent before the action, so the write attempt fails.
    hidusb::sim::sleep(QStringLiteral("mouse"));
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    act(f, action);
    // At least one offline notice, but no record reaches the mouse and the program's record stays
    // as it began.
    QVERIFY(offline.count() >= 1);
    QCOMPARE(recordSends(), 0);
    QVERIFY(pagetest::sameRecord(currentFlashData, f.start));
    QCOMPARE(lighttest::shownValue(f.find<QWidget>(qPrintable(control))), shown);
    // The swatch follows the boxes back.
    QVERIFY(f.find<QLabel>("labelPreView")->styleSheet().contains(QStringLiteral("rgb(20,40,60)")));
}

// Shows that the mouse light's brightness slider only accepts values again after a full
// device-data refill.
void TestLampLight::silentSliderStaysDisabledUntilDeviceData()
{
    Fixture f;
    QSlider *slider = f.find<QSlider>("horizontalLight");
    hidusb::sim::sleep(QStringLiteral("mouse"));
    // A click on the groove reports a value at once (tracking off).
    slider->setValue(6);
    // After a value was reported to a silent mouse, the slider is disabled and shows 3 again,
    // which is byte 2 plus one.
    QVERIFY(!slider->isEnabled());
    QCOMPARE(slider->value(), 3);
    hidusb::sim::wake(QStringLiteral("mouse"));
    // Waking the mouse alone is not enough: the slider still refuses the new value.
    slider->setValue(2);
    QCOMPARE(slider->value(), 3);
    // A DPI LED report does not enable the mouse light's sliders...
    f.page->SlotUpDataDPILed(f.start);
    QVERIFY(!slider->isEnabled());
    // ...device data does.
    f.page->SlotUpDataLightUILight(f.start);
    QVERIFY(slider->isEnabled());
    // Once enabled, a release at 2 stores byte 1 and the linked spin box follows to 2.
    release(slider, 2);
    QCOMPARE(mouseFlash().mouseLight.brightness, 1);
    QCOMPARE(f.find<QSpinBox>("LightSpinBox_2")->value(), 2);
}

// ---------------------------------------------------------------------------

void TestLampLight::modeLayouts_data()
{
    // `visible` lists the object names that must be visible for the mode. The word "colour" stands
    // for the whole colour group, which is checked as one.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("visible");

    QTest::newRow("off") << 0 << "line line_2";
    QTest::newRow("colour flow") << 1 << "horizontalLight LightSpinBox_2 horizontalSpeed SpeedSpinBox_2";
    QTest::newRow("breathing") << 2 << "horizontalLight LightSpinBox_2 horizontalSpeed SpeedSpinBox_2 colour";
    QTest::newRow("steady") << 3 << "horizontalLight LightSpinBox_2 line_2 colour";
    QTest::newRow("neon") << 4 << "horizontalLight LightSpinBox_2 horizontalSpeed SpeedSpinBox_2";
    QTest::newRow("extra") << 6 << "horizontalLight LightSpinBox_2 line_2";
}

void TestLampLight::modeLayouts()
{
    QFETCH(int, mode);
    QFETCH(QString, visible);

    Fixture f;
    MouseLight *panel = f.find<MouseLight>("FrameMouseLight");
    // From the page (device data) and from the user alike.
    for (bool user : {false, true}) {
        if (user)
            act(f, QStringLiteral("mode %1").arg(mode));
        else
            panel->selectMode(mode);
        const QStringList want = visible.split(QLatin1Char(' '));
        // (The DPI LED panel has widgets of the same names.)
        const auto widget = [panel](const char *name) { return panel->findChild<QWidget *>(QLatin1String(name)); };
        // These six widgets change visibility with the mode; each must be visible exactly when the
        // row lists it.
        for (const char *name :
             {"horizontalLight", "LightSpinBox_2", "line", "horizontalSpeed", "SpeedSpinBox_2", "line_2"})
            QVERIFY2(widget(name)->isVisible() == want.contains(QLatin1String(name)), name);
        const bool colour = want.contains(QStringLiteral("colour"));
        // A sample of the colour group. These widgets show and hide together.
        for (const char *name :
             {"label_7", "labelPreView", "RSpinBox", "AddB", "ReduceG", "toolButtonColorN", "label_13", "label_6"})
            QVERIFY2(widget(name)->isVisible() == colour, name);
        // The selector, the switch and their labels show in every mode.
        for (const char *name : {"label", "LightMod", "label_2", "label_3", "RippeControl", "label_4"})
            QVERIFY2(widget(name)->isVisible(), name);
        panel->selectMode(3);
    }
    // An index beyond the list changes nothing.
    panel->selectMode(9);
    // An index past the list leaves the steady layout in place: the colour board is still shown
    // and the speed slider is still hidden.
    QVERIFY(f.find<QWidget>("label_7")->isVisible());
    QVERIFY(!f.find<QWidget>("horizontalSpeed")->isVisible());
}

// ---------------------------------------------------------------------------

void TestLampLight::colourBoardPicksUnderTheCursor()
{
    // Checks that a press on the colour board samples the screen at the cursor, not at the press
    // point, and writes that colour once.
    Fixture f;
    FakeScreen fake;
    screen::setSource(&fake);
    MouseLight *panel = f.find<MouseLight>("FrameMouseLight");
    QLabel *board = f.find<QLabel>("label_7");
    // press() sends to the panel, so the board's centre is mapped from its parent's coordinates
    // into the panel's.
    const QPoint onBoard = board->parentWidget()->mapTo(panel, board->geometry().center());

    fake.colour = QColor(12, 34, 56);
    press(panel, onBoard, Qt::RightButton);
    // The colour was sampled at the cursor, not at the board point that was pressed.
    QCOMPARE(fake.asked, fake.cursor);
    QCOMPARE(recordSends(), 1);
    QCOMPARE(mouseFlash().mouseLight.red, 12);
    QCOMPARE(mouseFlash().mouseLight.blue, 56);
    QCOMPARE(f.find<QSpinBox>("GSpinBox")->value(), 34);

    // No pixel under the cursor: the colour stays, nothing is sent.
    fake.colour = QColor();
    // An invalid colour leaves red at the 12 picked before and sends no second record.
    press(panel, onBoard);
    QCOMPARE(recordSends(), 1);
    QCOMPARE(f.find<QSpinBox>("RSpinBox")->value(), 12);

    // A press elsewhere takes the focus from the boxes and picks nothing.
    fake.colour = QColor(1, 2, 3);
    QSpinBox *box = f.find<QSpinBox>("RSpinBox");
    box->setFocus();
    QApplication::processEvents();
    // A point on the panel away from the board.
    press(panel, QPoint(5, 430));
    QVERIFY(!box->hasFocus());
    QCOMPARE(recordSends(), 1);

    // A silent mouse: one notice, no pick, no send.
    hidusb::sim::sleep(QStringLiteral("mouse"));
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    // Reset so that any call to colorAt during the silent press would show up.
    fake.asked = QPoint(-1, -1);
    press(panel, onBoard);
    QCOMPARE(offline.count(), 1);
    QCOMPARE(fake.asked, QPoint(-1, -1));
    QCOMPARE(recordSends(), 1);
    // Unhooks the fake before it is destroyed at the end of this function.
    screen::setSource(nullptr);
}

void TestLampLight::colourControlsActOnce_data()
{
    // `suffix` is added to every object name, because the receiver editor's form names its
    // controls with "_2".
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("mouse light") << "FrameMouseLight"
                                 << "";
    QTest::newRow("receiver light bar") << "FrameReceiveLight"
                                        << "_2";
    QTest::newRow("lighting-mode dialog") << "LightModeSet"
                                          << "";
}

// Each of the 23 colour controls of the three light editors reaches the
// shared colour editor through the editor's own slot, connected by name from
// its form: one click is one step or one preset, one changed box one colour,
// and each writes once (the dialog writes nothing).
void TestLampLight::colourControlsActOnce()
{
    QFETCH(QString, editor);
    QFETCH(QString, suffix);

    Fixture f;
    // Only the dialog row creates its own widget; it is owned here. The other rows find their
    // panel inside the fixture's page.
    std::unique_ptr<LightModeSet> dialog;
    QWidget *w = nullptr;
    if (editor == QLatin1String("LightModeSet")) {
        dialog.reset(new LightModeSet);
        w = dialog.get();
    } else {
        w = f.find<QWidget>(qPrintable(editor));
    }
    const auto named = [&](const QString &name) { return w->findChild<QWidget *>(name + suffix); };
    QSpinBox *boxes[3] = {qobject_cast<QSpinBox *>(named(QStringLiteral("RSpinBox"))),
                          qobject_cast<QSpinBox *>(named(QStringLiteral("GSpinBox"))),
                          qobject_cast<QSpinBox *>(named(QStringLiteral("BSpinBox")))};
    const auto shown = [&] { return QColor(boxes[0]->value(), boxes[1]->value(), boxes[2]->value()); };
    // The colour the editor starts each action from, shown as device data.
    const auto start = [&](const QColor &c) {
        if (auto *mouse = qobject_cast<MouseLight *>(w))
            mouse->showColor(c.red(), c.green(), c.blue());
        else if (auto *receiver = qobject_cast<ReceiveLight *>(w))
            receiver->showColor(c.red(), c.green(), c.blue());
        else
            for (int channel = 0; channel < 3; ++channel)
                boxes[channel]->setValue(channel == 0 ? c.red() : channel == 1 ? c.green() : c.blue());
        hidusb::sim::clearJournal();
    };
    // Waits for the writer to go idle, then counts what was written. For the dialog this is any
    // write, and 0 is expected. For the mouse light it is record sends, and for the receiver it is
    // calls that set the receiver's RGB bar.
    const auto sent = [&] {
        writerwait::idle();
        if (dialog)
            return writes();
        return suffix.isEmpty() ? recordSends() : lighttest::calls("UsbFinderC_SetDongleRGBBarMode").size();
    };
    const int sendsPerChange = dialog ? 0 : 1;
    // Finds the slot by its normalized signature, proving that the editor declares the named slot
    // the form connects to.
    const auto slotOf = [&](const QString &signature) {
        return w->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(qPrintable(signature)));
    };

    const char channels[] = "RGB";
    for (int channel = 0; channel < 3; ++channel) {
        const QString c = QString(QLatin1Char(channels[channel]));
        QVERIFY(slotOf(QStringLiteral("on_%1SpinBox%2_valueChanged(int)").arg(c, suffix)) >= 0);
        start(QColor(100, 100, 100));
        // From (100,100,100), setting one box to 170 must change only that channel, for example
        // red gives (170,100,100), and write once.
        QColor want(100, 100, 100);
        boxes[channel]->setValue(170);
        channel == 0 ? want.setRed(170) : channel == 1 ? want.setGreen(170) : want.setBlue(170);
        QCOMPARE(shown(), want);
        QCOMPARE(int(sent()), sendsPerChange);

        for (int delta : {+1, -1}) {
            const QString name = (delta > 0 ? QStringLiteral("Add") : QStringLiteral("Reduce")) + c;
            QVERIFY2(slotOf(QStringLiteral("on_%1%2_clicked()").arg(name, suffix)) >= 0, qPrintable(name));
            start(QColor(100, 100, 100));
            qobject_cast<QToolButton *>(named(name))->click();
            QColor want(100, 100, 100);
            // Add and Reduce move the channel by one from 100, to 101 or 99.
            const int v = 100 + delta;
            channel == 0 ? want.setRed(v) : channel == 1 ? want.setGreen(v) : want.setBlue(v);
            QCOMPARE(shown(), want);
            QCOMPARE(int(sent()), sendsPerChange);
        }
    }
    // Presets A to N are fourteen buttons, each expected to show lighting::presetColour for its
    // index.
    for (int preset = 0; preset < 14; ++preset) {
        const QString name = QStringLiteral("toolButtonColor") + QChar('A' + preset);
        QVERIFY2(slotOf(QStringLiteral("on_%1%2_clicked()").arg(name, suffix)) >= 0, qPrintable(name));
        start(QColor(1, 2, 3));
        qobject_cast<QToolButton *>(named(name))->click();
        QCOMPARE(shown(), lighting::presetColour(preset));
        QCOMPARE(int(sent()), sendsPerChange);
    }
}

// ---------------------------------------------------------------------------

void TestLampLight::refillShowsTheRecord()
{
    // Checks how a device-data refill shows each field of the mouse light.
    Fixture f;
    FlashDataMap r = f.start;
    r.mouseLight.on = 0;
    r.mouseLight.mode = 3;
    r.mouseLight.brightness = 9;
    r.mouseLight.speed = 0;
    r.mouseLight.red = 1;
    r.mouseLight.green = 2;
    r.mouseLight.blue = 3;
    r.lightOffWhenMoving = 1;
    // Set to something else first, to prove that the refill overwrites it.
    lastMouseLightMode = 5;
    f.page->SlotUpDataLightUILight(r);
    // With the light off, the selector shows index 0 whatever the stored mode (here 3), and
    // lastMouseLightMode follows it.
    QCOMPARE(f.find<QComboBox>("LightMod")->currentIndex(), 0);
    QCOMPARE(lastMouseLightMode, 0);
    // Brightness byte 9 is shown as 10 and speed byte 0 as 1, both the byte plus one. The
    // light-off-while-moving flag checks the switch, and the off layout hides the brightness
    // slider.
    QCOMPARE(f.find<QSlider>("horizontalLight")->value(), 10);
    QCOMPARE(f.find<QSpinBox>("LightSpinBox_2")->value(), 10);
    QCOMPARE(f.find<QSlider>("horizontalSpeed")->value(), 1);
    QCOMPARE(f.find<QSpinBox>("SpeedSpinBox_2")->value(), 1);
    QCOMPARE(f.find<QSpinBox>("BSpinBox")->value(), 3);
    QVERIFY(f.find<QLabel>("labelPreView")->styleSheet().contains(QStringLiteral("rgb(1,2,3)")));
    QVERIFY(f.find<QToolButton>("RippeControl")->isChecked());
    QVERIFY(!f.find<QWidget>("horizontalLight")->isVisible());
    QVERIFY(lightPageRefreshed);
    QVERIFY(!lightPageRefreshing);

    // The speed shows as its byte + 1 inside the range too, not only where
    // the slider's bottom would hide a byte shown as it is.
    r.mouseLight.speed = 4;
    f.page->SlotUpDataLightUILight(r);
    QCOMPARE(f.find<QSlider>("horizontalSpeed")->value(), 5);
    QCOMPARE(f.find<QSpinBox>("SpeedSpinBox_2")->value(), 5);
    QCOMPARE(writes(), 0);
}

void TestLampLight::dpiLedRecordsShown_data()
{
    // The first four columns are the record's DPI LED bytes. The rest are what the panel must
    // show: the selector index, the step in the spin box and the slider value.
    QTest::addColumn<int>("on");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("shownMode");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("slider");

    // Start shows steady (1).
    QTest::newRow("off") << 0 << 2 << 16 << 1 << 0 << 1 << 1;
    QTest::newRow("breathing at 255") << 1 << 2 << 255 << 5 << 2 << 10 << 10;
    QTest::newRow("steady at 128") << 1 << 1 << 128 << 3 << 1 << 5 << 5;
    QTest::newRow("unknown mode keeps the selector") << 1 << 3 << 230 << 4 << 1 << 9 << 9;
    QTest::newRow("byte outside the table") << 1 << 1 << 100 << 2 << 1 << 10 << 10;
    QTest::newRow("empty record") << 0 << 0 << 0 << 0 << 0 << 1 << 1;
}

void TestLampLight::dpiLedRecordsShown()
{
    QFETCH(int, on);
    QFETCH(int, mode);
    QFETCH(int, brightness);
    QFETCH(int, speed);
    QFETCH(int, shownMode);
    QFETCH(int, step);
    QFETCH(int, slider);

    Fixture f;
    FlashDataMap r = f.start;
    r.dpiLed.on = quint8(on);
    r.dpiLed.mode = quint8(mode);
    r.dpiLed.brightness = quint8(brightness);
    r.dpiLed.speed = quint8(speed);
    // The mouse's own DPI LED report and device data show the same.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0)
            f.page->SlotUpDataDPILed(r);
        else
            f.page->SlotUpDataLightUILight(r);
        QCOMPARE(f.find<QComboBox>("Model")->currentIndex(), shownMode);
        QCOMPARE(f.find<QSlider>("LightH")->value(), slider);
        // The spin box never shows more than 10. The speed slider keeps the speed byte within 1 to
        // 5, so byte 0 shows as 1.
        QCOMPARE(f.find<QSpinBox>("LightSpinBox")->value(), qMin(step, 10));
        QCOMPARE(f.find<QSlider>("SpeedH")->value(), qBound(1, speed, 5));
        // The brightness slider shows only in steady (1), and the speed slider only in breathing
        // (2).
        QCOMPARE(f.find<QWidget>("LightH")->isVisible(), shownMode == 1);
        QCOMPARE(f.find<QWidget>("SpeedH")->isVisible(), shownMode == 2);
    }
    QCOMPARE(writes(), 0);
}

// ---------------------------------------------------------------------------

void TestLampLight::refillsWriteNothing()
{
    // Every refill and reset slot of the page runs once, and then the start record is shown again.
    // None of them may write, and the mouse must still hold the start record.
    Fixture f;
    FlashDataMap other = pagetest::patternRecord(4, 1, 7);
    f.page->SlotUpDataLightUILight(other);
    f.page->SlotUpDataLightUIA(other);
    f.page->SlotUpDataDPILed(other);
    f.page->SlotFormResetLight();
    f.page->SlotForm();
    f.page->SlotFormB();
    f.page->SlotUpDataLightUILight(f.start);
    QApplication::processEvents();
    QCOMPARE(writes(), 0);
    QVERIFY(pagetest::sameRecord(mouseFlash(), f.start));

    // The same through the hub from the device link's threads.
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    hidusb::sim::clearJournal();
    // The same refills, started from another thread as the device link's threads start them.
    QThread *thread = QThread::create([&] {
        refillPages(RefillSource::DeviceData, other);
        resetPages();
        emit PostMsg::instance()->SigUpDataDPILed(other);
        emit PostMsg::instance()->SigRGBValue(dongleRgb);
    });
    thread->start();
    // Waits while processing events until the thread ends, and only then deletes it.
    QTRY_VERIFY(thread->isFinished());
    delete thread;
    QCOMPARE(writes(), 0);
    QCOMPARE(offline.count(), 0);
}

void TestLampLight::loadedRecordKeepsMouseSlidersDisabled()
{
    Fixture f;
    // A record loaded by SlotUpDataLightUIA, unlike device data, does not mark the page as
    // refreshed. It leaves the mouse light's sliders disabled, while the DPI LED slider is
    // enabled.
    f.page->SlotUpDataLightUIA(f.start);
    QVERIFY(!lightPageRefreshed);
    QVERIFY(!lightPageRefreshing);
    QVERIFY(!f.find<QSlider>("horizontalLight")->isEnabled());
    QVERIFY(!f.find<QSlider>("horizontalSpeed")->isEnabled());
    QVERIFY(f.find<QSlider>("LightH")->isEnabled());
    f.find<QSlider>("horizontalLight")->setValue(2);
    // The disabled slider refuses the value and stays at 3, and nothing is sent.
    QCOMPARE(f.find<QSlider>("horizontalLight")->value(), 3);
    QCOMPARE(recordSends(), 0);
    f.page->SlotUpDataLightUILight(f.start);
    QVERIFY(lightPageRefreshed);
    QVERIFY(f.find<QSlider>("horizontalLight")->isEnabled());
}

void TestLampLight::heldRecordTakesBackNothing_data()
{
    QTest::addColumn<bool>("readBefore");
    QTest::addColumn<bool>("fromWriter");
    QTest::newRow("after a read of the mouse") << true << false;
    QTest::newRow("after a record from a file") << false << false;
    // As the writer asks for it after a put-back or a finish.
    QTest::newRow("after a read of the mouse, asked by the writer") << true << true;
    QTest::newRow("after a record from a file, asked by the writer") << false << true;
}

// What the mouse holds, shown again after a put-back or a finish: the page
// shows it, and the sliders, the LED-information choice the receiver told
// and the refreshed mark stay as the last refill left them, so a wait for
// the mouse's record is not undone.
void TestLampLight::heldRecordTakesBackNothing()
{
    // `readBefore` picks whether the page was last filled from the mouse or from a loaded record.
    // `fromWriter` picks whether the held record arrives as the writer's recordToShow signal or as
    // a direct HeldRecord refill.
    QFETCH(bool, readBefore);
    QFETCH(bool, fromWriter);
    Fixture f;
    if (readBefore)
        f.page->SlotUpDataLightUILight(f.start);
    else
        f.page->SlotUpDataLightUIA(f.start);
    OneLed *ledInfo = f.find<OneLed>("FrameOneLed");
    if (readBefore)
        ledInfo->showChoice(0); // what the receiver told
    const int choiceBefore = ledInfo->checkedChoice();
    FlashDataMap held = f.start;
    held.mouseLight.brightness = 4;
    if (fromWriter)
        emit Writer::instance()->recordToShow(held);
    else
        refillPages(RefillSource::HeldRecord, held);
    // Brightness byte 4 is shown as 5. The refreshed mark, the slider enablement and the LED
    // choice all keep the state the earlier refill gave them.
    QCOMPARE(f.find<QSlider>("horizontalLight")->value(), 5);
    QCOMPARE(lightPageRefreshed.load(), readBefore);
    QVERIFY(!lightPageRefreshing);
    QCOMPARE(f.find<QSlider>("horizontalLight")->isEnabled(), readBefore);
    QCOMPARE(f.find<QSlider>("horizontalSpeed")->isEnabled(), readBefore);
    QCOMPARE(ledInfo->checkedChoice(), choiceBefore);
    QCOMPARE(recordSends(), 0);
}

void TestLampLight::defaultsKeepSlidersAndBoxesTogether()
{
    Fixture f;
    // A copy taken before the reset, so that the receiver's LED bar bytes can be compared
    // afterwards.
    const LedBarMode bar = *receiverLedBar;
    f.page->SlotFormResetLight();
    // The defaults select index 1. Each slider agrees with its spin box (10 and 8), the switch is
    // off and the DPI LED panel is at mode 0, speed 3 and step 5. The reset writes nothing.
    QCOMPARE(f.find<QComboBox>("LightMod")->currentIndex(), 1);
    QCOMPARE(lastMouseLightMode, 1);
    QCOMPARE(f.find<QSlider>("horizontalLight")->value(), 10);
    QCOMPARE(f.find<QSpinBox>("LightSpinBox_2")->value(), 10);
    QCOMPARE(f.find<QSlider>("horizontalSpeed")->value(), 8);
    QCOMPARE(f.find<QSpinBox>("SpeedSpinBox_2")->value(), 8);
    QVERIFY(!f.find<QToolButton>("RippeControl")->isChecked());
    QCOMPARE(f.find<QComboBox>("Model")->currentIndex(), 0);
    QCOMPARE(f.find<QSlider>("SpeedH")->value(), 3);
    QCOMPARE(f.find<QSpinBox>("LightSpinBox")->value(), 5);
    QVERIFY(std::memcmp(&bar, receiverLedBar, sizeof bar) == 0);
    QCOMPARE(writes(), 0);
}

void TestLampLight::withoutUiReadyNothingIsSent()
{
    Fixture f;
    // With uiReady false and the mouse silent, no action may write or raise an offline notice, yet
    // every control still changes on screen.
    hidusb::sim::sleep(QStringLiteral("mouse"));
    uiReady = false;
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    for (const char *action : {"mode 2", "brightness 3", "click toolButtonColorA", "click AddB", "click RippeControl",
                               "dpimode 2", "dpispeed 4"})
        act(f, QString::fromLatin1(action));
    QCOMPARE(offline.count(), 0);
    QCOMPARE(writes(), 0);
    // The controls work locally.
    QCOMPARE(f.find<QComboBox>("LightMod")->currentIndex(), 2);
    // Preset A gives (255,0,0), and "AddB" then raises blue from 0 to 1. Breathing on the DPI LED
    // panel shows its speed slider.
    QCOMPARE(f.find<QSpinBox>("RSpinBox")->value(), 255);
    QCOMPARE(f.find<QSpinBox>("BSpinBox")->value(), 1);
    QVERIFY(f.find<QWidget>("SpeedH")->isVisible());
}

void TestLampLight::languages()
{
    Fixture f;
    QComboBox *modes = f.find<QComboBox>("LightMod");
    // The mode is set to 4 first, to check that retranslating keeps the selection.
    f.find<MouseLight>("FrameMouseLight")->selectMode(4);
    QStringList seen;
    for (int language : {0, 1, 2}) {
        emit PostMsg::instance()->SigAllLanguage(language);
        QCOMPARE(modes->currentIndex(), 4);
        // All seven mode names come from the catalogue for the language and are not empty. Item 2
        // of the DPI effect list is checked the same way.
        for (int item = 0; item < 7; ++item) {
            QCOMPARE(modes->itemText(item),
                     catalogueOption(QStringLiteral("LightModeOptions"), QString::number(item), language));
            QVERIFY(!modes->itemText(item).isEmpty());
        }
        MouseLight *panel = f.find<MouseLight>("FrameMouseLight");
        for (const char *name : {"label", "label_2", "label_3", "label_4", "label_6", "label_8", "label_13"})
            QVERIFY2(!panel->findChild<QLabel *>(QLatin1String(name))->text().isEmpty(), name);
        QCOMPARE(f.find<QComboBox>("Model")->itemText(2),
                 catalogueOption(QStringLiteral("DPIEffectOptions"), QStringLiteral("2"), language));
        seen << panel->findChild<QLabel *>(QStringLiteral("label"))->text();
    }
    // Three languages, three different texts.
    QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 3);
    // Back to language 0 for the tests that follow.
    emit PostMsg::instance()->SigAllLanguage(0);
    QCOMPARE(recordSends(), 0);
}

void TestLampLight::byteToQString_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << 0x41 << QStringLiteral("A");
    QTest::newRow("digit") << 0x37 << QStringLiteral("7");
    // Past ASCII the byte is read as Latin-1, never as a negative char.
    QTest::newRow("high byte") << 0xE9 << QString(QChar(0xE9));
    QTest::newRow("highest byte") << 0xFF << QString(QChar(0xFF));
    // A zero byte gives a one-character string holding NUL, not an empty string.
    QTest::newRow("zero") << 0x00 << QString(QChar(0));
}

void TestLampLight::byteToQString()
{
    QFETCH(int, byte);
    QFETCH(QString, text);
    Fixture f;
    // The byte goes in as uchar, and each byte must come out as exactly one character.
    const QString made = f.page->ByteToQString(uchar(byte));
    QCOMPARE(made.size(), 1);
    QCOMPARE(made, text);
}

namespace {
// Reaches the page's protected handler as the event loop does.
struct PageProbe : LampLight
{
    using LampLight::changeEvent;
};

// Counts the paint events a widget gets itself (not those of its children).
struct PaintCount : QObject
{
    // Counts only Paint events sent to the watched object itself. It returns false, so the
    // painting still happens.
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

// The page handles its change events itself and passes none on: a language
// change from outside leaves the texts the hub gave it, and the children
// still follow a change made to the page.
void TestLampLight::changeEventsStopAtThePage()
{
    // A pointer to a member has the type of the class that declares it. If the handler were only
    // inherited from QWidget, the type would be void (QWidget::*)(QEvent *) and this assertion
    // would fail.
    static_assert(std::is_same<decltype(&PageProbe::changeEvent), void (LampLight::*)(QEvent *)>::value,
                  "the page declares its own change handler");
    Fixture f;
    // The hub switches to language 2 first, and the label's text in that language is kept to
    // compare with.
    emit PostMsg::instance()->SigAllLanguage(2);
    QLabel *label = f.find<MouseLight>("FrameMouseLight")->findChild<QLabel *>(QStringLiteral("label"));
    const QString russian = label->text();
    QEvent change(QEvent::LanguageChange);
    // A bare LanguageChange sent to the page must leave the label with the text the hub set.
    QCoreApplication::sendEvent(f.page.get(), &change);
    QCOMPARE(label->text(), russian);

    // The base widget's handler redraws a widget on every change of its
    // state, font, palette or style; the page's own does not. The events go
    // to the page alone, so no child redraws over it.
    PaintCount count;
    f.page->installEventFilter(&count);
    // Delivers the page's pending UpdateRequest, which makes it paint. Returns how many paints
    // were counted and resets the count to zero.
    const auto drawn = [&] {
        QCoreApplication::sendPostedEvents(f.page.get(), QEvent::UpdateRequest);
        return std::exchange(count.paints, 0);
    };
    // Throws away paints from before this point.
    drawn();
    f.page->update();
    // A plain update() must paint, which shows that the counter sees paints at all.
    QVERIFY(drawn() > 0);
    for (QEvent::Type type : {QEvent::EnabledChange, QEvent::FontChange, QEvent::PaletteChange, QEvent::StyleChange}) {
        QEvent changed(type);
        QCoreApplication::sendEvent(f.page.get(), &changed);
        // Each change event, sent to the page alone, must cause no paint.
        QVERIFY2(drawn() == 0, qPrintable(QString::number(type)));
    }

    // Enabling and disabling still reach the child label, because QWidget::setEnabled passes them
    // to children itself.
    f.page->setEnabled(false);
    QVERIFY(!label->isEnabled());
    f.page->setEnabled(true);
    QVERIFY(label->isEnabled());
    // Back to language 0; none of this may send a record.
    emit PostMsg::instance()->SigAllLanguage(0);
    QCOMPARE(recordSends(), 0);
}

VELMORAX_TEST_MAIN(TestLampLight)
#include "tst_lamplight.moc"
