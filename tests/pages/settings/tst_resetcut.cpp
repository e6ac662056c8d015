// Restore defaults from the settings page over a link cut (the receiver
// pulled out, unplugged, the mouse gone silent) after each packet of it, or
// a sample of them: each button of the mouse plays its old binding, the
// default one or nothing, never a mix of the two records, no key sequence
// presses a key it does not release, a restore the mouse did not take is not
// shown as done, and once the mouse answers again the pages' record is what
// the mouse holds. And restores one after another over what the user set
// on the mouse and its receiver.

#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/cutsweep.h"
#include "support/delayscale.h"
#include "support/modalhandler.h"
#include "support/testmain.h"
#include "support/usedrecord.h"
#include "support/writerwait.h"

#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "device/buttonfunction.h"
#include "device/firmwarecheck.h"
#include "device/linkcontrols.h"
#include "device/reportdecoder.h"
#include "pages/settings/formsetting.h"
#include "platform/hidusb/dumpformat.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <set>

using cutlink::cutName;
using cutlink::linkAtRest;
using cutlink::settleLink;
using cutlink::waitUntil;

namespace {

namespace sim = hidusb::sim;
namespace dump = hidusb::dump;
using buttonpagetest::kMouse;
using pagetest::mouseFlash;
using pagetest::sameRecord;
using usedrecord::mixedButton;

// The button page (which owns the worker) over the mouse holding `before`,
// the device page open, and the settings page. A dump's refill ends with
// SigForm, after which each page marks itself refilled; the main window's
// part: an offline notice marks the mouse offline.
struct Pages : buttonpagetest::Fixture
{
    explicit Pages(const FlashDataMap &before) : buttonpagetest::Fixture([&before](FlashDataMap &r) { r = before; })
    {
        devicePageActive = 1;
        // The device page's report link: the mouse's answer to the clear
        // must reach the decoder even before the worker's first pass.
        restartReportLink();
        refills = QObject::connect(
            PostMsg::instance(), &PostMsg::SigForm, PostMsg::instance(),
            [] {
                sensorPageRefreshed = true;
                lightPageRefreshed = true;
                buttonPageRefreshed = true;
            },
            Qt::BlockingQueuedConnection);
    }
    ~Pages()
    {
        QObject::disconnect(refills);
        devicePageActive = 0;
    }
    FormSetting settings;
    QMetaObject::Connection refills;
    cutlink::MainWindowStandIn mainWindow;
};

// Confirms the question and lets the wait notice run to its end.
void runRestore(Pages &pages)
{
    ModalHandler modals;
    modals.queue([](QDialog *d) { d->findChild<QToolButton *>(QStringLiteral("OK"))->click(); });
    modals.queue([](QDialog *) {});
    pages.settings.findChild<QToolButton *>(QStringLiteral("Reset"))->click();
}

} // namespace

Q_DECLARE_METATYPE(sim::Cut)

class TestResetCut : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        testdelays::shrink(0.25);
        loadTextCatalogue();
        setFirmwareImageFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/no-firmware-images"));
    }

    void cleanup()
    {
        UsbServer_Exit();
        sim::waitIdle();
        // A row that ends before the mouse answers again (one that failed)
        // leaves the key reset its clear asked for owed; the next row's
        // mouse is another start's, which owes none.
        resetReportDecoderForTests();
    }

    void resetCut_data()
    {
        QTest::addColumn<sim::Cut>("cut");
        for (const sim::Cut cut : {sim::Cut::PullOut, sim::Cut::Unplug, sim::Cut::Silent})
            QTest::addRow("%s", qPrintable(cutName(cut))) << cut;
    }
    void resetCut()
    {
        QFETCH(sim::Cut, cut);
        const FlashDataMap before = usedrecord::usedRecord(1);

        // The whole restore: how many packets it takes, and what the mouse
        // holds after it.
        int packets = 0;
        FlashDataMap after;
        {
            Pages pages(before);
            QVERIFY(sameRecord(mouseFlash(), before));
            runRestore(pages);
            QVERIFY(waitUntil([] { return linkAtRest() && sameRecord(currentFlashData, mouseFlash()); }, 60000));
            after = mouseFlash();
            QVERIFY(!sameRecord(after, before));
            // Every button of the cleared mouse plays something whole.
            QCOMPARE(mixedButton(after, after, after), -1);
            packets = int(sim::counters().packetsToDevice);
            // The mouse's answer to the clear was taken: its battery
            // optimisation is back on.
            QVERIFY(sim::batteryOptimize(kMouse));
            settleLink();
        }
        QVERIFY(packets > 0);
        qInfo("restore defaults takes %d packets", packets);

        // The first and last packets, and about 25 between (see cutsweep.h).
        const int step = std::max(1, packets / 25);
        for (const int k : cutsweep::packets(packets, int(cut), step, {2, 3})) {
            const QByteArray where = QByteArray("cut after packet ") + QByteArray::number(k);
            Pages pages(before);
            QVERIFY(sim::cutAfter(cut == sim::Cut::Silent ? kMouse : QStringLiteral("receiver"), k, cut));
            QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
            runRestore(pages);

            FlashDataMap held = mouseFlash();
            QVERIFY2(mixedButton(held, before, after) < 0, qPrintable(QStringLiteral("%1: button %2")
                                                                          .arg(QString::fromLatin1(where))
                                                                          .arg(mixedButton(held, before, after))));
            // A restore the mouse did not take is never passed off as done.
            if (!sameRecord(held, after))
                QVERIFY2(waitUntil([&] { return !offline.isEmpty(); }, 60000), where.constData());
            // One restore, one notice: once the writer is done with what the
            // cut left it (the battery option's read waited for too).
            QVERIFY2(writerwait::idle(60000), where.constData());
            QVERIFY2(offline.count() <= 1,
                     qPrintable(QStringLiteral("%1: %2 notices").arg(QString::fromLatin1(where)).arg(offline.count())));

            if (cut == sim::Cut::Silent)
                QVERIFY(sim::wake(kMouse));
            else
                QVERIFY(sim::plug(QStringLiteral("receiver")));
            // Once the mouse answers again, the pages are refilled from what
            // it holds.
            QVERIFY2(waitUntil(
                         [] {
                             // The mouse's flash is looked at once the link is at rest.
                             return currentFlashDataIsOpenDevice() && linkAtRest()
                                    && sameRecord(currentFlashData, mouseFlash());
                         },
                         60000),
                     where.constData());
            settleLink();
            // The battery optimisation the restore switched off for the
            // clear is back on, wherever the cut fell: at once, or once its
            // confirmation did not come and it went again.
            QVERIFY2(waitUntil([] { return sim::batteryOptimize(kMouse); }, 60000), where.constData());
        }
    }

    // Restore defaults again and again, each time over key sequences,
    // macros, long range and an LED information choice of the receiver the
    // user set (in the program, or with the receiver's own button just
    // before): every time the program, the mouse and the receiver end
    // agreeing on the defaults.
    void restoresInARow_data()
    {
        QTest::addColumn<int>("roundTrip");
        QTest::addColumn<bool>("pressedOnReceiver"); // else chosen in the program
        for (const int roundTrip : {0, 8}) {
            QTest::addRow("chosen in the program, round trip %d ms", roundTrip) << roundTrip << false;
            QTest::addRow("pressed on the receiver, round trip %d ms", roundTrip) << roundTrip << true;
        }
    }
    void restoresInARow()
    {
        QFETCH(int, roundTrip);
        QFETCH(bool, pressedOnReceiver);
        const QString receiver = QStringLiteral("receiver");
        const ButtonFunction keyFn{5, 0, 0};
        const MacroRecord macro = usedrecord::macroNamed(QStringLiteral("again"), 4, 3);
        Pages pages(usedrecord::usedRecord(2));
        sim::setRoundTrip(roundTrip);
        // The receiver's records are read with the mouse's.
        readDeviceAgain();
        QVERIFY(waitUntil([] { return receiverRecordIsOpenDevice(ReceiverRecord::LedInfo) && linkAtRest(); }, 60000));
        for (int round = 1; round <= 10; ++round) {
            const QByteArray where = QByteArray("round ") + QByteArray::number(round);
            if (round > 1) {
                QVERIFY2(setButtonKeyCombo(3, &keyFn, &buttonpagetest::ctrlShiftA()), where.constData());
                QVERIFY2(setButtonKeyCombo(6, &keyFn, &buttonpagetest::altF4()), where.constData());
                QVERIFY2(setButtonMacro(9, &keyFn, &macro), where.constData());
            }
            QVERIFY2(setLongRangeMode(true), where.constData());
            if (!pressedOnReceiver)
                QVERIFY2(setReceiverLedInfoChoice(3), where.constData());
            QVERIFY2(writerwait::idle(60000), where.constData());
            if (pressedOnReceiver) {
                QVERIFY2(sim::pressReceiverLedButton(receiver), where.constData());
                // Its report waits for the pages on this thread.
                settleLink();
            }
            QVERIFY2(sim::dongleRgb(receiver).ledInfoChoice != 1 && sim::longRange(receiver), where.constData());
            const FlashDataMap set = mouseFlash();
            QVERIFY2(set.keyCombos[3].count > 0 && set.macros[9].slotCount > 0, where.constData());

            runRestore(pages);
            const auto cleared = [] {
                const FlashDataMap held = mouseFlash();
                for (int b = 0; b < buttonfn::kButtonCount; ++b)
                    if (held.keyCombos[b].count != 0 || held.macros[b].slotCount != 0)
                        return false;
                return true;
            };
            QVERIFY2(waitUntil(
                         [&] {
                             return linkAtRest() && sim::batteryOptimize(kMouse) && cleared()
                                    && sameRecord(currentFlashData, mouseFlash());
                         },
                         60000),
                     where.constData());
            settleLink();
            QVERIFY2(sameRecord(currentFlashData, mouseFlash()), where.constData());
            QVERIFY2(!sim::longRange(receiver), where.constData());
            QCOMPARE(int(sim::dongleRgb(receiver).ledInfoChoice), 1);
            QCOMPARE(int(dongleRgb->ledInfoChoice), 1);
        }
    }
};

VELMORAX_TEST_MAIN(TestResetCut)
#include "tst_resetcut.moc"
