// A button binding while the user presses the mouse's own buttons (its DPI,
// report-rate and configuration-slot buttons) during each of its steps, over
// a slow link, and a binding over a very slow link: the change lands only in
// the slot it was made in, what the mouse changed itself stays, no silence is
// told while the mouse answers, and the window never waits for the mouse.

#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/delayscale.h"
#include "support/testmain.h"
#include "support/writerwait.h"

#include "device/linkcontrols.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cstring>

using cutlink::linkAtRest;
using cutlink::MainWindowStandIn;
using cutlink::settleLink;
using cutlink::waitUntil;

namespace {

namespace sim = hidusb::sim;
using buttonpagetest::kMouse;

// Its key sequence spans more than one block of the mouse's image: a re-key
// takes three steps (park, keys, function).
constexpr int kButton = 1;

const KeyComboRecord &ctrlShiftA()
{
    static const KeyComboRecord keys = *buttonfn::parseKeyCombination("Ctrl+Shift+A");
    return keys;
}
const KeyComboRecord &altF4()
{
    static const KeyComboRecord keys = *buttonfn::parseKeyCombination("Alt+F4");
    return keys;
}

bool holds(const FlashDataMap &r, const KeyComboRecord &keys)
{
    return r.buttonFunctions[kButton].type == buttonfn::KeyCombination
           && std::memcmp(&r.keyCombos[kButton], &keys, sizeof keys) == 0;
}

FlashDataMap slotRecord(int slot)
{
    FlashDataMap r{};
    sim::flashRecord(kMouse, &r, slot);
    return r;
}

// The button page over the mouse, button 1 on Ctrl+Shift+A, the mouse's
// reports reaching the program as on the device page.
struct Page : buttonpagetest::Fixture
{
    Page()
        : buttonpagetest::Fixture([](FlashDataMap &r) {
              r.buttonFunctions[kButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
              r.keyCombos[kButton] = ctrlShiftA();
          })
    {
        devicePageActive = 1;
        // As after the worker's pass that opened it: the mouse answers.
        deviceOnline = true;
        restartReportLink();
        // As after every read of its record: the slot it holds is known.
        UsbServer_ReadConfig();
        settleLink();
    }
    ~Page() { devicePageActive = 0; }
    QString label() const { return page->selector(kButton)->text(); }
};

// Presses a button of the mouse once `packets` packets have gone to it.
struct PressAfter
{
    QTimer poll;
    bool pressed = false;
    PressAfter(quint64 packets, std::function<void()> press)
    {
        QObject::connect(&poll, &QTimer::timeout, [this, packets, press] {
            if (pressed || sim::counters().packetsToDevice < packets)
                return;
            pressed = true;
            press();
        });
        poll.start(0);
    }
};

enum class Press { Dpi, Rate, Slot };

} // namespace

Q_DECLARE_METATYPE(Press)

class TestBindingRace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { testdelays::shrink(0.25); }

    void cleanup()
    {
        sim::setRoundTrip(0);
        UsbServer_Exit();
        sim::waitIdle();
    }

    void mouseButtonDuringABinding_data()
    {
        QTest::addColumn<Press>("press");
        QTest::addColumn<int>("roundTrip");
        QTest::addColumn<int>("packets");
        for (const int roundTrip : {8, 40}) {
            for (const int packets : {1, 2, 3, 4}) {
                QTest::addRow("DPI button after packet %d, round trip %d ms", packets, roundTrip)
                    << Press::Dpi << roundTrip << packets;
                QTest::addRow("rate button after packet %d, round trip %d ms", packets, roundTrip)
                    << Press::Rate << roundTrip << packets;
                QTest::addRow("slot button after packet %d, round trip %d ms", packets, roundTrip)
                    << Press::Slot << roundTrip << packets;
            }
        }
    }
    void mouseButtonDuringABinding()
    {
        QFETCH(Press, press);
        QFETCH(int, roundTrip);
        QFETCH(int, packets);
        Page page;
        QVERIFY(currentFlashDataIsOpenDevice());
        const FlashDataMap otherSlotBefore = slotRecord(1);
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        sim::resetCounters();
        sim::setRoundTrip(roundTrip);
        PressAfter presser(quint64(packets), [press] {
            switch (press) {
            case Press::Dpi:
                sim::pressDpiButton(kMouse);
                break;
            case Press::Rate:
                sim::pressReportRateButton(kMouse);
                break;
            case Press::Slot:
                sim::pressSlotButton(kMouse);
                break;
            }
        });
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::ended());
        QVERIFY(waitUntil([&] { return presser.pressed && currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        settleLink();

        // The mouse answered all along: no silence is told.
        QCOMPARE(offline.count(), 0);
        if (press != Press::Slot) {
            // The binding goes on from what the mouse changed itself, and
            // that stays.
            QVERIFY(holds(slotRecord(0), altF4()));
            QCOMPARE(page.label(), QStringLiteral("Alt+F4"));
            QCOMPARE(finished.count(), 0);
            const FlashDataMap onMouse = slotRecord(0);
            QVERIFY(pagetest::sameRecord(currentFlashData, onMouse));
            return;
        }

        // The other slot gets nothing of the change but, at most, the one
        // step that was on the link as the mouse switched (never the new
        // binding whole, never a mix).
        const FlashDataMap otherSlot = slotRecord(1);
        QVERIFY(!holds(otherSlot, altF4()) || holds(otherSlotBefore, altF4()));
        // The one step on the link as the mouse switched may be its park, or
        // its last step (the function), landing in the new slot.
        const quint8 type = otherSlot.buttonFunctions[kButton].type;
        QVERIFY(type == otherSlotBefore.buttonFunctions[kButton].type || type == 0 || type == buttonfn::KeyCombination);
        QCOMPARE(sim::activeSlot(kMouse), 1);
        QVERIFY(pagetest::sameRecord(currentFlashData, otherSlot));

        // Back in the first slot (three more presses go round), the change
        // is finished there once its record has been read.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(sim::pressSlotButton(kMouse));
            QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        }
        QCOMPARE(sim::activeSlot(kMouse), 0);
        QVERIFY(waitUntil([] { return holds(slotRecord(0), altF4()) && linkAtRest(); }, 60000));
        settleLink();
        QVERIFY(holds(currentFlashData, altF4()));
        QCOMPARE(offline.count(), 0);
    }

    // Over a very slow link the window goes on: the click's handler returns
    // at once, a timer keeps firing, a click made during the change is
    // handled, and the mouse holds the change within a few round trips.
    void slowLinkNeverHoldsTheWindow()
    {
        // The program's own confirmation wait, longer than the round trip.
        testdelays::shrink(1.0);
        Page page;
        constexpr int kRoundTrip = 300;
        sim::setRoundTrip(kRoundTrip);
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        const qint64 handler = clock.elapsed();
        // Generous for a sanitizer build on a busy machine; the waits it
        // guards against took two round trips and more.
        QVERIFY2(handler < kRoundTrip / 3, qPrintable(QStringLiteral("the click held the window %1 ms").arg(handler)));
        // A second click meanwhile: another button's change, taken at once
        // and sent in its turn.
        bool clickHandled = false;
        QTimer::singleShot(20, [&] {
            QElapsedTimer inner;
            inner.start();
            clickHandled = page.page->assignKeyCombination(2, QStringLiteral("Ctrl+Shift+A"));
            QVERIFY(inner.elapsed() < kRoundTrip / 3);
        });
        QVERIFY(writerwait::held(lastChangeId(), 60000) || !clickHandled);
        QTRY_VERIFY_WITH_TIMEOUT(clickHandled, 60000);
        QVERIFY(writerwait::held(lastChangeId(), 60000));
        QVERIFY(ticks > 10);
        QVERIFY(holds(slotRecord(0), altF4()));
        QCOMPARE(page.label(), QStringLiteral("Alt+F4"));
        testdelays::shrink(0.25);
    }
};

VELMORAX_TEST_MAIN(TestBindingRace)
#include "tst_bindingrace.moc"
