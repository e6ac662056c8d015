// The two lighting dialogs, each in a test host that drives it as its opener
// would: the lighting-mode dialog edits only its own controls, and the
// LED-information dialog shows what the receiver announces.

#include "app/postmsg.h"
#include "device/devicestate.h"
#include "pages/lighting/ledinfo.h"
#include "pages/lighting/lightmodeset.h"
#include "platform/desktop/screen.h"
#include "platform/hidusb/simcontrol.h"
#include "support/pagefixture.h"
#include "support/testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <cstring>

namespace {

// Tests the lighting-mode dialog and the LED-information dialog with no receiver behind them, and
// checks what each shows. FakeScreen stands in for the screen source, so the dialogs get a fixed
// width, DPI, cursor and sampled colour. init resets the device state before every test and fills
// the flash record with a byte pattern. The LightModeSet tests then check that no user action
// changes that record or sends anything. The LedInfo tests feed DongleRGB reports straight to the
// dialog slot, or emit them from another thread, and check which box ends up checked.
class FakeScreen : public ScreenSource
{
public:
    int desktopWidth() const override { return 1920; }
    qreal logicalDpi() const override { return dpi; }
    QPoint cursorPos() const override { return QPoint(10, 10); }
    // Every sampled pixel is (7,8,9), so a colour taken from the screen can be recognised by these
    // numbers.
    QColor colorAt(const QPoint &) const override { return QColor(7, 8, 9); }
    // Public so a data row can set its own DPI before the dialog is built.
    qreal dpi = 96;
};

// findChild searches the whole tree and returns null when no object has the name; callers
// dereference the result directly, so a renamed widget shows up as a crash, not a failed compare.
template <typename T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

} // namespace

class TestLightDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lightModeSetLayouts_data();
    void lightModeSetLayouts();
    void lightModeSetIsLocal();
    void lightModeSetFontsFollowTheScreen_data();
    void lightModeSetFontsFollowTheScreen();
    void ledInfoShowsTheAnnouncedChoice_data();
    void ledInfoShowsTheAnnouncedChoice();
    void ledInfoFollowsTheReportThread();
    void closeButtons();

private:
    // Copy of the patterned record taken in init, used as the reference for "nothing was written".
    FlashDataMap m_record;
};

void TestLightDialogs::init()
{
    resetDeviceStateForTests();
    screen::setSource(nullptr);
    DeviceAllInfo device;
    device.modelIndex = 0;
    device.linkCode = 1;
    device.online = true;
    currentDevice = device;
    // A 0x5A fill rather than zero, so any write into the record, even of zeros, makes sameRecord
    // fail.
    std::memset(&m_record, 0x5A, sizeof m_record);
    currentFlashData = m_record;
}

void TestLightDialogs::lightModeSetLayouts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("brightness");
    QTest::addColumn<bool>("speed");
    QTest::addColumn<bool>("colour");

    // Each row gives the mode index and which of the brightness slider, speed slider and colour
    // group must be visible after selecting it.
    QTest::newRow("off") << 0 << false << false << false;
    QTest::newRow("colour flow") << 1 << true << true << false;
    QTest::newRow("breathing") << 2 << true << true << true;
    QTest::newRow("steady") << 3 << true << false << true;
    QTest::newRow("mixed breathing") << 5 << true << true << false;
}

void TestLightDialogs::lightModeSetLayouts()
{
    QFETCH(int, mode);
    QFETCH(bool, brightness);
    QFETCH(bool, speed);
    QFETCH(bool, colour);

    LightModeSet dialog;
    dialog.show();
    QComboBox *modes = child<QComboBox>(&dialog, "LightMod");
    // Six modes are listed, although only indices 0 to 3 and 5 have a layout row here.
    QCOMPARE(modes->count(), 6);
    // It starts off.
    QVERIFY(!child<QSlider>(&dialog, "horizontalLight")->isVisible());
    modes->setCurrentIndex(mode);
    QCOMPARE(child<QSlider>(&dialog, "horizontalLight")->isVisible(), brightness);
    // The plain line stands in for the slider, so exactly one of the pair is visible in every
    // mode.
    QCOMPARE(child<QWidget>(&dialog, "line")->isVisible(), !brightness);
    QCOMPARE(child<QSlider>(&dialog, "horizontalSpeed")->isVisible(), speed);
    QCOMPARE(child<QWidget>(&dialog, "line_2")->isVisible(), !speed);
    // All six colour widgets share one expected visibility; the name is passed to QVERIFY2 so a
    // failure says which widget differs.
    for (const char *name : {"label_7", "RSpinBox", "AddG", "toolButtonColorA", "labelPreView", "label_13"})
        QVERIFY2(child<QWidget>(&dialog, name)->isVisible() == colour, name);
}

void TestLightDialogs::lightModeSetIsLocal()
{
    // No device at all: the dialog still works, and writes nothing.
    hidusb::sim::setJournalEnabled(true);
    hidusb::sim::clearJournal();
    // Installed before the dialog is built, so the dialog's screen calls reach the fixed values
    // above.
    FakeScreen fake;
    screen::setSource(&fake);
    LightModeSet dialog;
    dialog.show();
    child<QComboBox>(&dialog, "LightMod")->setCurrentIndex(2);
    // After the preset the test expects red 227 and blue 127, and the preview's style sheet must
    // carry the same triple, with green 0.
    child<QToolButton>(&dialog, "toolButtonColorH")->click();
    QCOMPARE(child<QSpinBox>(&dialog, "RSpinBox")->value(), 227);
    QCOMPARE(child<QSpinBox>(&dialog, "BSpinBox")->value(), 127);
    QVERIFY(child<QLabel>(&dialog, "labelPreView")->styleSheet().contains(QStringLiteral("rgb(227,0,127)")));
    child<QToolButton>(&dialog, "AddG")->click();
    child<QToolButton>(&dialog, "ReduceR")->click();
    // Each step button moves its channel by one: green 0 to 1 and red 227 to 226.
    QCOMPARE(child<QSpinBox>(&dialog, "GSpinBox")->value(), 1);
    QCOMPARE(child<QSpinBox>(&dialog, "RSpinBox")->value(), 226);

    QLabel *board = child<QLabel>(&dialog, "label_7");
    // The board label's centre is mapped from its parent into dialog coordinates, because the
    // press is sent to the dialog itself and not to the label.
    const QPoint onBoard = board->parentWidget()->mapTo(&dialog, board->geometry().center());
    QMouseEvent event(QEvent::MouseButtonPress, onBoard, dialog.mapToGlobal(onBoard), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &event);
    // After the middle press, green is 8, the green of FakeScreen's colorAt.
    QCOMPARE(child<QSpinBox>(&dialog, "GSpinBox")->value(), 8);
    child<QSlider>(&dialog, "horizontalLight")->setValue(4);

    // Several edits later, both the flash record and the simulated USB journal must be untouched,
    // so all of this stays inside the dialog.
    QVERIFY(pagetest::sameRecord(currentFlashData, m_record));
    QVERIFY(hidusb::sim::journal().isEmpty());
    screen::setSource(nullptr);
}

void TestLightDialogs::lightModeSetFontsFollowTheScreen_data()
{
    QTest::addColumn<qreal>("dpi");
    QTest::addColumn<qreal>("points");

    QTest::newRow("96 dpi") << qreal(96) << qreal(11);
    // At 144 dpi the expected size is 11 * 96 / 144, about 7.33 points, so the text keeps its
    // physical size as the DPI grows.
    QTest::newRow("144 dpi") << qreal(144) << qreal(11 * 96.0 / 144);
}

void TestLightDialogs::lightModeSetFontsFollowTheScreen()
{
    QFETCH(qreal, dpi);
    QFETCH(qreal, points);

    FakeScreen fake;
    fake.dpi = dpi;
    screen::setSource(&fake);
    LightModeSet dialog;
    // The check reads the font without showing the dialog, so the size is set at construction;
    // 0.05 allows for rounding of the fractional size.
    QVERIFY(qAbs(child<QLabel>(&dialog, "label")->font().pointSizeF() - points) < 0.05);
    screen::setSource(nullptr);
}

void TestLightDialogs::ledInfoShowsTheAnnouncedChoice_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("wired");
    QTest::addColumn<int>("linkCode");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("checked");

    // The dialog starts with ReUntil checked (choice 1 announced first).
    QTest::newRow("second") << 0 << false << 1 << 2 << "ReUntil_2";
    // Rows give the device's model, cable state and link code, the announced choice, and the box
    // expected to be checked.
    QTest::newRow("third") << 0 << false << 1 << 3 << "ReUntil_3";
    QTest::newRow("nothing read") << 0 << false << 1 << 0 << "ReUntil";
    QTest::newRow("cabled mouse") << 0 << true << 1 << 2 << "ReUntil";
    QTest::newRow("other link") << 0 << false << 5 << 2 << "ReUntil";
    QTest::newRow("model without the choice") << 1 << false << 1 << 2 << "ReUntil";
    // Only model 0, wireless, on link code 1 moves the check; every other case, and a choice of 0,
    // keeps the box that was checked before.
    QTest::newRow("model without a list") << 40 << false << 1 << 2 << "ReUntil";
}

void TestLightDialogs::ledInfoShowsTheAnnouncedChoice()
{
    QFETCH(int, model);
    QFETCH(bool, wired);
    QFETCH(int, linkCode);
    QFETCH(int, choice);
    QFETCH(QString, checked);

    LedInfo dialog;
    DongleRGB rgb;
    std::memset(&rgb, 0, sizeof rgb);
    rgb.ledInfoChoice = 1;
    // The first report sets a known baseline, so each row's expectation is measured against
    // ReUntil being checked.
    dialog.SlotRGBValue(&rgb);
    QVERIFY(child<QCheckBox>(&dialog, "ReUntil")->isChecked());

    // The device is changed after the baseline, so the second report alone decides whether the
    // announced choice is accepted.
    DeviceAllInfo device = currentDevice.get();
    device.modelIndex = model;
    device.wired = wired;
    device.linkCode = quint8(linkCode);
    currentDevice = device;
    rgb.ledInfoChoice = quint8(choice);
    dialog.SlotRGBValue(&rgb);
    // Every box is checked, so a row also fails when a second box stays checked beside the
    // expected one.
    for (const char *name : {"ReUntil", "ReUntil_2", "ReUntil_3"})
        QCOMPARE(child<QCheckBox>(&dialog, name)->isChecked(), checked == QLatin1String(name));
}

void TestLightDialogs::ledInfoFollowsTheReportThread()
{
    LedInfo dialog;
    DongleRGB rgb;
    std::memset(&rgb, 0, sizeof rgb);
    rgb.ledInfoChoice = 3;
    // The report is emitted from a worker thread; rgb lives on this stack and is captured by
    // reference, so it must stay alive until the dialog has handled it.
    QThread *thread = QThread::create([&] { emit PostMsg::instance()->SigRGBValue(&rgb); });
    thread->start();
    // QTRY_VERIFY processes events while it polls, which lets a delivery from the worker reach the
    // dialog before the check on the box.
    QTRY_VERIFY(thread->isFinished());
    delete thread;
    QVERIFY(child<QCheckBox>(&dialog, "ReUntil_3")->isChecked());
}

void TestLightDialogs::closeButtons()
{
    QSignalSpy check(PostMsg::instance(), &PostMsg::SigButtonCheck);
    LightModeSet lights;
    lights.show();
    child<QToolButton>(&lights, "CloseButton")->click();
    QVERIFY(!lights.isVisible());
    LedInfo info;
    info.show();
    child<QToolButton>(&info, "CloseButton")->click();
    QVERIFY(!info.isVisible());
    // Each dialog's close button emits SigButtonCheck once, two in all.
    QCOMPARE(check.count(), 2);
}

VELMORAX_TEST_MAIN(TestLightDialogs)
#include "tst_lightdialogs.moc"
