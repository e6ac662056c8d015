/*
 * Qt Test cases for three custom widgets and one name parser: how the slider maps a pixel to a
 * value and jumps there on any mouse press, how the combo box remembers its index at a press and
 * centres its text, how the tool button checks and clicks on the press instead of the release, and
 * how an index is read from a device button's object name. Each _data slot feeds rows to the test
 * slot of the same name through QFETCH. Several tests check a static helper first and then drive a
 * real widget with synthetic mouse, wheel and key events. Signal spies are attached before each
 * event so they catch what is emitted during it.
 */
#include "app/widgets/myconmbobox.h"
#include "app/widgets/myslider.h"
#include "app/widgets/mytoolbutton.h"
#include "device/list/mytoolbuttonenter.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QtTest>
#include <climits>

class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    // The rows match 50 + 31950 * x / 561 with the fraction dropped: for x 280, 31950 * 280 / 561
    // = 15946.5, which becomes 15946, and adding 50 gives 15996.
    void sliderJumpValue_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("value");
        // Range 50..32000 over 561 pixels, as the DPI slider: truncation,
        // no rounding and no snapping to the step of 50.
        QTest::newRow("left edge") << 0 << 50;
        QTest::newRow("x 1") << 1 << 106;
        QTest::newRow("x 280") << 280 << 15996;
        // The last pixel, 560, stays short of the maximum: 31950 * 560 / 561 is 31893.05, which
        // gives 31943 rather than 32000.
        QTest::newRow("x 560") << 560 << 31943;
    }

    void sliderJumpValue()
    {
        QFETCH(int, x);
        QFETCH(int, value);
        // The static helper is checked first; a real slider of the same size must then land on the
        // same value.
        QCOMPARE(MySlider::valueAt(x, 561, 50, 32000), value);

        MySlider slider;
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(50, 32000);
        slider.setSingleStep(50);
        slider.setPageStep(50);
        slider.setTracking(false);
        slider.setFixedSize(561, 25);
        slider.setValue(x == 0 ? 32000 : 50); // so every jump is a change
        QSignalSpy changed(&slider, &QSlider::valueChanged);
        // Y 12 is the vertical middle of the 25-pixel-high slider.
        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 12));
        // The jump is reported at the press, although tracking is off.
        QCOMPARE(slider.value(), value);
        QVERIFY(!changed.isEmpty());
        // Only the last emission is compared, so earlier signals during the press do not matter.
        QCOMPARE(changed.last().at(0).toInt(), value);
        QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 12));
        // The release must not move the value again.
        QCOMPARE(slider.value(), value);
    }

    void sliderValueAtEdgesOfTheRange_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        // These two rows span INT_MIN to INT_MAX, whose difference does not fit in an int, so the
        // helper must get it without overflowing: halfway gives 0 and the right end gives INT_MAX.
        QTest::newRow("whole int range, middle") << 1 << 2 << INT_MIN << INT_MAX << 0;
        QTest::newRow("whole int range, right end") << 2 << 2 << INT_MIN << INT_MAX << INT_MAX;
        // A column past the width clamps to the maximum and a negative column clamps to the
        // minimum; a zero width yields the minimum instead of dividing by zero.
        QTest::newRow("past the right end") << 900 << 561 << 50 << 32000 << 32000;
        QTest::newRow("left of the left end") << -5 << 561 << 50 << 32000 << 50;
        QTest::newRow("no width") << 10 << 0 << 50 << 32000 << 50;
    }

    void sliderValueAtEdgesOfTheRange()
    {
        QFETCH(int, x);
        QFETCH(int, width);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QCOMPARE(MySlider::valueAt(x, width, minimum, maximum), value);
    }

    void sliderJumpsForAnyButton()
    {
        MySlider slider;
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(0, 100);
        slider.setFixedSize(100, 20);
        // A right-button press at column 75 of a 100-pixel slider over 0..100 jumps to 100 * 75 /
        // 100 = 75, the same value a left press would give.
        QTest::mousePress(&slider, Qt::RightButton, Qt::NoModifier, QPoint(75, 10));
        QCOMPARE(slider.value(), 75);
        QCOMPARE(MySlider::valueAt(10, 0, 5, 100), 5); // a zero-width slider divides by nothing
    }

    void comboRemembersIndexAtPress()
    {
        MyConmboBox combo;
        combo.addItems({"a", "b", "c", "d", "e", "f"});
        combo.resize(120, 24);
        // Before any press, pressedIndex holds 0.
        QCOMPARE(combo.pressedIndex, 0);
        combo.setCurrentIndex(3);
        combo.show();
        // The window must be exposed before the press can open the popup.
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QTest::mousePress(&combo, Qt::LeftButton, Qt::NoModifier, QPoint(60, 12));
        combo.hidePopup();
        combo.setCurrentIndex(5); // the pick from the popup
        // The index seen at the press, 3, outlasts the later pick of 5.
        QCOMPARE(combo.pressedIndex, 3);
        // Wheel and keyboard changes do not touch it.
        QWheelEvent wheel(QPointF(60, 12), combo.mapToGlobal(QPoint(60, 12)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // A wheel notch of -120 and an Up key both change the current index, as the check below
        // confirms, so pressedIndex staying at 3 shows that neither one updates it.
        QApplication::sendEvent(&combo, &wheel);
        QTest::keyClick(&combo, Qt::Key_Up);
        QVERIFY(combo.currentIndex() != 5);
        QCOMPARE(combo.pressedIndex, 3);
    }

    void comboDrawsTextCentred()
    {
        MyConmboBox combo;
        combo.addItem(QStringLiteral("I"));
        combo.resize(200, 30);
        // A white background, black text and no border leave the text as the only dark pixels.
        combo.setStyleSheet(QStringLiteral("MyConmboBox{background:white;color:black;border:0px;}"));
        const QImage image = combo.grab().toImage();
        // Find the dark text pixels: they sit around the middle of the edit
        // field, not at its left edge.
        int minX = image.width(), maxX = -1;
        // Only columns left of width - 40 are scanned, so dark pixels in the rightmost 40 columns
        // are not counted; a qGray below 100 counts as text.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width() - 40; ++x)
                if (qGray(image.pixel(x, y)) < 100) {
                    minX = qMin(minX, x);
                    maxX = qMax(maxX, x);
                }
        QVERIFY2(maxX >= 0, "no text drawn");
        // Text starting after column 40 of the 200-pixel box is not drawn against the left edge;
        // the failure message reports the column found.
        QVERIFY2(minX > 40, qPrintable(QString::number(minX)));
    }

    // Both rows must end checked after one press; the starting state only decides whether toggled
    // fires.
    void toolButtonActsOnPress_data()
    {
        QTest::addColumn<bool>("startChecked");
        QTest::newRow("unchecked") << false;
        QTest::newRow("already checked") << true;
    }

    void toolButtonActsOnPress()
    {
        QFETCH(bool, startChecked);
        MyToolButton button;
        button.setCheckable(true);
        button.setChecked(startChecked);
        button.resize(164, 22);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QSignalSpy pressed(&button, &QAbstractButton::pressed);
        QSignalSpy released(&button, &QAbstractButton::released);
        QSignalSpy toggled(&button, &QAbstractButton::toggled);

        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // In both rows clicked carries false here, even though the button is checked afterwards.
        QCOMPARE(clicked.at(0).at(0).toBool(), false);
        QVERIFY(button.isChecked());
        QCOMPARE(toggled.count(), startChecked ? 0 : 1);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1); // nothing more at the release
        // The press becomes a click at once, so pressed and released are never emitted and the
        // button is not left down.
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(released.count(), 0);
        QVERIFY(!button.isDown());

        // A double click reports clicked with true and leaves the button checked.
        QTest::mouseDClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.last().at(0).toBool(), true);
        QVERIFY(button.isChecked());
    }

    void toolButtonIgnoresOtherButtons()
    {
        MyToolButton button;
        button.setCheckable(true);
        button.resize(164, 22);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        // A right press and release and a middle double click emit no click and leave the button
        // unchecked.
        QTest::mousePress(&button, Qt::RightButton);
        QTest::mouseRelease(&button, Qt::RightButton);
        QTest::mouseDClick(&button, Qt::MiddleButton);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!button.isChecked());
    }

    // The rows expect every "btn" to be removed and the rest read as a number, with 0 for anything
    // unreadable such as "btnx"; "btn3btn" loses both prefixes and reads 3, while "Btn4" keeps its
    // capitalised prefix and gives 0.
    void enterButtonIndex_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("btn12") << "btn12" << 12;
        QTest::newRow("btn0") << "btn0" << 0;
        QTest::newRow("btn alone") << "btn" << 0;
        QTest::newRow("no number") << "btnx" << 0;
        QTest::newRow("every btn removed") << "btn3btn" << 3;
        QTest::newRow("case-sensitive") << "Btn4" << 0;
    }

    void enterButtonIndex()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(mytoolButtonEnter::entryIndex(name), index);
    }
};

VELMORAX_TEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
