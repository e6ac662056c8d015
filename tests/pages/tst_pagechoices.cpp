// The choices the pages' controls offer are the rows of the tables an
// imported record is held against: a list with one entry more (a new light
// effect, a longer debounce) would write a value the import of its own
// export refuses, one entry fewer would let an import put on the mouse what
// no control can show.

#include "app/textcatalogue.h"
#include "device/advancedvalues.h"
#include "device/buttonfunction.h"
#include "device/devicestate.h"
#include "device/recordvalues.h"
#include "pages/buttons/buttoninterface.h"
#include "pages/buttons/debouncetime.h"
#include "pages/buttons/firekey.h"
#include "pages/device/anglemove.h"
#include "pages/device/stopclosetime.h"
#include "pages/lighting/mouselight.h"
#include "pages/lighting/sensoreffect.h"
#include "pages/sensor/sensor.h"
#include "pages/sensor/sensorlod.h"
#include "pages/sensor/sensorrate.h"
#include "support/testmain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Make = std::function<QWidget *()>;

// Returns a factory rather than a widget, so each data row can be stored and copied freely and
// each test run builds its own fresh page when it calls the factory. The caller owns the widget
// the factory returns.
template <typename T>
Make make()
{
    return [] { return new T; };
}

} // namespace

// Registering the factory type lets QTest::addColumn and QFETCH carry it as row data, like an int
// or a QString.
Q_DECLARE_METATYPE(Make)

class PageChoicesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsHoldTheTablesChoices_data();
    void listsHoldTheTablesChoices();
    void rangesAreTheTablesRanges_data();
    void rangesAreTheTablesRanges();
    void rateButtonsAreTheRateTable();
    void shortLiftOffOnlyWhereTheSensorHasIt();
};

// Runs once before the first test function, so every page built below starts from a reset device
// state with the text catalogue already loaded.
void PageChoicesTest::initTestCase()
{
    resetDeviceStateForTests();
    loadTextCatalogue();
}

// Each row names a page, the object name of one of its combo boxes, and the table count that box
// must match. Object names are used exactly as the pages spell them.
void PageChoicesTest::listsHoldTheTablesChoices_data()
{
    QTest::addColumn<Make>("page");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("count");

    QTest::newRow("mouse light effects") << make<MouseLight>() << "LightMod" << recordvalues::kMouseLightModeCount;
    QTest::newRow("DPI LED effects") << make<SensorEffect>() << "Model" << recordvalues::kDpiLedModeCount;
    QTest::newRow("sleep time") << make<StopCloseTime>() << "StopClose" << advanced::kSleepChoiceCount;
    QTest::newRow("button debounce") << make<DebounceTime>() << "Debunce" << recordvalues::kDebounceChoiceCount;
    QTest::newRow("sensor modes") << make<Sensor>() << "ModelChoose" << recordvalues::kSensorModeCount;
    QTest::newRow("performance times") << make<Sensor>() << "PerformanceOpen" << recordvalues::kPerformanceTimeCount;
    // The key-release debounce list on the button page is held to the same count as the debounce
    // list on its own page, so the two lists offer the same choices.
    QTest::newRow("key-release debounce")
        << make<Buttoninterface>() << "DebunceRelease" << recordvalues::kDebounceChoiceCount;
    QTest::newRow("wheel debounce") << make<Buttoninterface>() << "WheelDebunce"
                                    << recordvalues::kWheelDebounceChoiceCount;
}

// The page is found by its object name anywhere under the widget. A renamed or missing box fails
// the QVERIFY instead of dereferencing null.
void PageChoicesTest::listsHoldTheTablesChoices()
{
    QFETCH(Make, page);
    QFETCH(QString, list);
    QFETCH(int, count);

    // The unique_ptr deletes the page even when a QVERIFY or QCOMPARE returns from the function
    // early.
    const std::unique_ptr<QWidget> widget(page());
    auto *box = widget->findChild<QComboBox *>(list);
    QVERIFY(box);
    QCOMPARE(box->count(), count);
}

// Each row gives a control's object name and the inclusive minimum and maximum it must allow.
void PageChoicesTest::rangesAreTheTablesRanges_data()
{
    QTest::addColumn<Make>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    // A light slider's position is stored less one, the DPI LED speed as it
    // stands, its brightness as the byte of its step.
    QTest::newRow("light brightness") << make<MouseLight>() << "horizontalLight" << 1 << recordvalues::kLightSteps;
    // Speed uses the same 1 .. kLightSteps range as brightness.
    QTest::newRow("light speed") << make<MouseLight>() << "horizontalSpeed" << 1 << recordvalues::kLightSteps;
    QTest::newRow("DPI LED speed") << make<SensorEffect>() << "SpeedH" << recordvalues::kDpiLedSpeedMin
                                   << recordvalues::kDpiLedSpeedMax;
    QTest::newRow("DPI LED brightness") << make<SensorEffect>() << "LightH" << 1
                                        << recordvalues::kDpiLedBrightnessSteps;
    // The angle range comes from the advanced table, not the record table.
    QTest::newRow("angle") << make<AngleMove>() << "AngleSet" << advanced::kAngleMin << advanced::kAngleMax;
    // The fire key's interval and count, which the import takes as p1 10 ..
    // 255 and p2 0 .. 3.
    QTest::newRow("fire key interval") << make<FireKey>() << "Time" << 10 << 255;
    QTest::newRow("fire key count") << make<FireKey>() << "Count" << 0 << 3;
}

// A control may be a slider or a spin box. The slider cast is tried first; anything that is
// neither fails the QVERIFY on the spin-box cast.
void PageChoicesTest::rangesAreTheTablesRanges()
{
    QFETCH(Make, page);
    QFETCH(QString, control);
    QFETCH(int, minimum);
    QFETCH(int, maximum);

    const std::unique_ptr<QWidget> widget(page());
    QWidget *child = widget->findChild<QWidget *>(control);
    QVERIFY(child);
    if (auto *slider = qobject_cast<QSlider *>(child)) {
        QCOMPARE(slider->minimum(), minimum);
        QCOMPARE(slider->maximum(), maximum);
    } else {
        auto *box = qobject_cast<QSpinBox *>(child);
        QVERIFY(box);
        QCOMPARE(box->minimum(), minimum);
        QCOMPARE(box->maximum(), maximum);
    }
}

// For every row i of the rate table, a button named after its rate must exist; a row with hz 1000
// needs "Button1000HZ". The index and code lookups must also map row i and its code onto each
// other in both directions.
void PageChoicesTest::rateButtonsAreTheRateTable()
{
    SensorRate row;
    for (int i = 0; i < recordvalues::kReportRateCount; ++i) {
        const recordvalues::ReportRate &rate = recordvalues::kReportRates[i];
        const QString name = QStringLiteral("Button%1HZ").arg(rate.hz);
        QVERIFY2(row.findChild<QAbstractButton *>(name), qPrintable(name));
        QCOMPARE(SensorRate::indexOfCode(rate.code), i);
        QCOMPARE(SensorRate::codeOfIndex(i), rate.code);
    }
    // Counting every button that matches the anchored pattern catches an extra rate button the
    // table lacks. A name with anything after "HZ" does not match and is not counted.
    QCOMPARE(row.findChildren<QAbstractButton *>(QRegularExpression(QStringLiteral("^Button\\d+HZ$"))).size(),
             recordvalues::kReportRateCount);
}

// The lift-off box starts one entry short. The row at index kShortLodDistance exists only after
// showShortLod adds exactly one entry.
void PageChoicesTest::shortLiftOffOnlyWhereTheSensorHasIt()
{
    SensorLOD lod;
    auto *box = lod.findChild<QComboBox *>(QStringLiteral("LOD"));
    QVERIFY(box);
    QCOMPARE(box->count(), recordvalues::kShortLodDistance);
    lod.showShortLod();
    QCOMPARE(box->count(), recordvalues::kShortLodDistance + 1);
}

VELMORAX_TEST_MAIN(PageChoicesTest)
#include "tst_pagechoices.moc"
