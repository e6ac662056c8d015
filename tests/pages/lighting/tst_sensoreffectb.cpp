// The DPI LED effect editor in its second layout (three effect buttons) in a
// test host on the simulated mouse: each control writes exactly the bytes of
// the lighting page's panel, a refused change goes back, showing the mouse's
// values sends nothing.

#include "app/postmsg.h"
#include "device/pagelink.h"
#include "pages/lighting/sensoreffectb.h"
#include "support/layoutfixture.h"
#include "support/testmain.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

using layouttest::changed;
using layouttest::difference;
using Host = layouttest::Host<SensorEffectB>;

namespace {

// The mouse breathes at speed 3 with brightness step 5 (byte 128) stored.
FlashDataMap breathing()
{
    // Builds one SensorEffectB page over a stored record set to breathing, drives it as a user
    // would, and checks two things after each script. The first is the text shown() reads from the
    // buttons, sliders, boxes and visibility. The second is the bytes the host saw written. act()
    // turns each word of a comma-separated script into a click, a slider release, a held drag, a
    // refill guard or a cleared ready flag, then runs pending events. For a refused change the
    // simulated mouse is put to sleep; the page must then show the stored values again and leave
    // both flash copies untouched.
    return changed(sensortest::startRecord(), QStringLiteral("96=2 97=128 98=3 99=1"));
}

struct Effect : Host
{
    // The page starts from breathing() as its stored record, and the three setters bring the
    // widgets into step with it. showingSendsNothing expects no write after this, so these setters
    // only change what is displayed.
    Effect() : Host([](QWidget *parent) { return new SensorEffectB(parent); }, breathing())
    {
        layout->showMode(2);
        layout->setSpeedValue(3);
        layout->setBrightnessStepValue(5);
    }
};

// Indexed by mode number: mode 0 checks MM3, mode 1 checks MM1 and mode 2 checks MM2, as
// showMode(0) giving MM3 in showingSendsNothing confirms.
const char *const kModeButtons[3] = {"MM3", "MM1", "MM2"};

// Presses, moves and releases, so the page sees a finished drag. The drag action stops before the
// release, and its row expects the slider value to stay 3 while the box follows to 4, with nothing
// written.
void releaseSlider(QSlider *slider, int value)
{
    slider->setSliderDown(true);
    slider->setSliderPosition(value);
    slider->setSliderDown(false);
}

// "mode N" (its button clicked), "model N" (the mode chosen without the
// buttons), "speed N", "brightness N" (released sliders), "drag N" (the
// speed handle held at N), "refill", "not ready".
void act(Effect &effect, const QString &action, std::unique_ptr<PageRefill> &refill)
{
    const QStringList words = action.split(QLatin1Char(' '));
    const int arg = words.size() > 1 ? words.at(1).toInt() : 0;
    if (words.at(0) == QLatin1String("mode")) {
        QTest::mouseClick(effect.find<QCheckBox>(kModeButtons[arg]), Qt::LeftButton);
    } else if (words.at(0) == QLatin1String("model")) {
        effect.layout->on_Model_currentIndexChanged(arg);
    } else if (words.at(0) == QLatin1String("speed")) {
        // The speed and brightness parts are each visible in only one mode (speed in 2, brightness
        // in 1, per the visibility strings), so that mode is shown first; this is also why the
        // brightness rows end in MM1.
        effect.layout->showMode(2);
        releaseSlider(effect.find<QSlider>("SpeedH"), arg);
    } else if (words.at(0) == QLatin1String("brightness")) {
        effect.layout->showMode(1);
        releaseSlider(effect.find<QSlider>("LightH"), arg);
    } else if (words.at(0) == QLatin1String("drag")) {
        QSlider *slider = effect.find<QSlider>("SpeedH");
        slider->setSliderDown(true);
        slider->setSliderPosition(arg);
    } else if (action == QLatin1String("refill")) {
        // The guard stays alive in the caller's pointer until the test resets it after the last
        // action, so every later action in the script runs during the refill. Those rows expect
        // the display to change but no bytes to be written.
        refill.reset(new PageRefill(PageRefill::SensorPage));
    } else if (action == QLatin1String("not ready")) {
        // With the ready flag cleared, the mode click still moves the buttons to MM3, but the row
        // expects no write.
        uiReady = false;
    } else {
        QFAIL(qPrintable("unknown action " + action));
    }
    // Lets queued work started by the action run before shown() and the write check read the
    // result.
    QApplication::processEvents();
}

// What shows: the checked effect button, then speed and brightness as
// "slider value/box", then which of the six slider parts are visible.
QString shown(const Effect &effect)
{
    QString mode = QStringLiteral("none");
    for (const char *name : kModeButtons)
        if (effect.find<QCheckBox>(name)->isChecked())
            mode = QString::fromLatin1(name);
    QString visible;
    for (const char *name : {"SpeedH", "SpeedSpinBox", "line", "LightH", "LightSpinBox", "line_2"})
        visible += effect.find<QWidget>(name)->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
    // For the starting page this gives MM2 3/3 5/5 110001: breathing, speed 3 on slider and box,
    // step 5 on both, and only the speed slider, its box and line_2 visible.
    return QStringLiteral("%1 %2/%3 %4/%5 %6")
        .arg(mode)
        .arg(effect.find<QSlider>("SpeedH")->value())
        .arg(effect.find<QSpinBox>("SpeedSpinBox")->value())
        .arg(effect.find<QSlider>("LightH")->value())
        .arg(effect.find<QSpinBox>("LightSpinBox")->value())
        .arg(visible);
}

} // namespace

class TestSensorEffectB : public QObject
{
    Q_OBJECT

private slots:
    void changesWriteTheirBytes_data();
    void changesWriteTheirBytes();
    void refusedChangesGoBack_data();
    void refusedChangesGoBack();
    void showingSendsNothing();
};

void TestSensorEffectB::changesWriteTheirBytes_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("shown");

    // Visibility: speed slider, its box, its line, brightness slider, box, line.
    QTest::newRow("off keeps the stored effect") << "mode 0"
                                                 << "99=0"
                                                 << "MM3 3/3 5/5 001001";
    QTest::newRow("off, then steady") << "mode 0,mode 1"
                                      << "96=1"
                                      << "MM1 3/3 5/5 001110";
    // Clicks the effect the mouse already has. No changed bytes are listed, and the flag passed to
    // wrote() at the check is true only for this row.
    QTest::newRow("breathing again") << "mode 2"
                                     << ""
                                     << "MM2 3/3 5/5 110001";
    QTest::newRow("speed 5") << "speed 5"
                             << "98=5"
                             << "MM2 5/5 5/5 110001";
    // Step 10 writes 255, step 1 writes 16, and step 5 is stored as 128. The row also lists 96=2,
    // the value that byte already holds in breathing().
    QTest::newRow("brightness step 10") << "brightness 10"
                                        << "96=2 97=255"
                                        << "MM1 3/3 10/10 001110";
    QTest::newRow("brightness step 1") << "brightness 1"
                                       << "97=16"
                                       << "MM1 3/3 1/1 001110";
    // A drag moves the box along; the mouse hears of it on release.
    QTest::newRow("speed held at 4") << "drag 4"
                                     << ""
                                     << "MM2 3/4 5/5 110001";
    QTest::newRow("during a sensor refill") << "refill,mode 1,speed 5"
                                            << ""
                                            << "MM2 5/5 5/5 110001";
    QTest::newRow("not ready") << "not ready,mode 0"
                               << ""
                               << "MM3 3/3 5/5 001001";
    // Chosen without a click, the buttons follow the mode.
    QTest::newRow("steady chosen") << "model 1"
                                   << "96=1"
                                   << "MM1 3/3 5/5 001110";
    QTest::newRow("off chosen") << "model 0"
                                << "99=0"
                                << "MM3 3/3 5/5 001001";
    // An index outside the three effects writes nothing and leaves the breathing display as it
    // was.
    QTest::newRow("no such effect") << "model 5"
                                    << ""
                                    << "MM2 3/3 5/5 110001";
    QTest::newRow("chosen during a sensor refill") << "refill,model 1"
                                                   << ""
                                                   << "MM1 3/3 5/5 001110";
}

void TestSensorEffectB::changesWriteTheirBytes()
{
    QFETCH(QString, actions);
    QFETCH(QString, changes);
    QFETCH(QString, shown);

    Effect effect;
    std::unique_ptr<PageRefill> refill;
    for (const QString &action : actions.split(QLatin1Char(',')))
        act(effect, action, refill);
    refill.reset();

    QCOMPARE(::shown(effect), shown);
    // Choosing the value the mouse holds writes it again.
    const QString wrong = effect.wrote(changes, actions.startsWith(QLatin1String("mode 2")));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestSensorEffectB::refusedChangesGoBack_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shown");

    QTest::newRow("mode") << "mode 1"
                          << "MM2 3/3 5/5 110001";
    QTest::newRow("mode chosen without a click") << "model 0"
                                                 << "MM2 3/3 5/5 110001";
    QTest::newRow("speed") << "speed 5"
                           << "MM2 3/3 5/5 110001";
    QTest::newRow("brightness") << "brightness 9"
                                << "MM1 3/3 5/5 001110";
}

void TestSensorEffectB::refusedChangesGoBack()
{
    QFETCH(QString, action);
    QFETCH(QString, shown);

    Effect effect;
    // While asleep the mouse does not answer, so the change below is refused; the spy counts the
    // offline signal that the refusal raises.
    QVERIFY(hidusb::sim::sleep(QStringLiteral("mouse")));
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    std::unique_ptr<PageRefill> none;
    act(effect, action, none);

    QCOMPARE(::shown(effect), shown);
    QCOMPARE(offline.count(), 1);
    // Neither the program's copy of the flash nor the simulated mouse's copy may differ from the
    // record the page started from.
    QVERIFY(difference(currentFlashData, effect.start).isEmpty());
    QVERIFY(difference(sensortest::mouseFlash(), effect.start).isEmpty());

    // A refused slider waits for the mouse's values before it moves again.
    if (action.startsWith(QLatin1String("mode")))
        return;
    // After a refusal the released slider is disabled. Waking the mouse and re-enabling the slider
    // by hand lets a fresh speed release write 98=4 and nothing else.
    QSlider *slider = effect.find<QSlider>(action.startsWith(QLatin1String("speed")) ? "SpeedH" : "LightH");
    QVERIFY(!slider->isEnabled());
    QVERIFY(hidusb::sim::wake(QStringLiteral("mouse")));
    effect.layout->setSlidersEnabled(true);
    act(effect, QStringLiteral("speed 4"), none);
    QVERIFY(difference(sensortest::mouseFlash(), changed(effect.start, QStringLiteral("98=4"))).isEmpty());
}

void TestSensorEffectB::showingSendsNothing()
{
    Effect effect;
    QCOMPARE(shown(effect), QStringLiteral("MM2 3/3 5/5 110001"));
    effect.layout->showMode(0);
    QCOMPARE(shown(effect), QStringLiteral("MM3 3/3 5/5 001001"));
    // showMode(5), outside the three effects, leaves the previous MM3 display unchanged.
    effect.layout->showMode(5);
    QCOMPARE(shown(effect), QStringLiteral("MM3 3/3 5/5 001001"));
    effect.layout->showMode(1);
    effect.layout->setSpeedValue(4);
    effect.layout->setBrightnessStepValue(9);
    QCOMPARE(shown(effect), QStringLiteral("MM1 4/4 9/9 001110"));
    // Text index 0 goes to MM3, the same order as kModeButtons. Index 3 has no button, and MM3
    // still reads Off afterwards.
    effect.layout->setModeButtonText(0, catalogueOption(QStringLiteral("DPIEffectOptions"), QStringLiteral("0"), 0));
    effect.layout->setModeButtonText(3, QStringLiteral("nowhere"));
    QCOMPARE(effect.find<QCheckBox>("MM3")->text(), QStringLiteral("Off"));
    effect.layout->setSlidersEnabled(false);
    QVERIFY(!effect.find<QSlider>("SpeedH")->isEnabled() && !effect.find<QSlider>("LightH")->isEnabled());
    // None of the display calls, including the constructor's, reached the host as a write.
    QCOMPARE(Host::writes(), 0u);
    QVERIFY(difference(sensortest::mouseFlash(), effect.start).isEmpty());
}

VELMORAX_TEST_MAIN(TestSensorEffectB)
#include "tst_sensoreffectb.moc"
