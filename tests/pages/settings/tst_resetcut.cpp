// Restore defaults from the settings page over a link cut (the receiver
// pulled out, unplugged, the mouse gone silent) after each packet of it, or
// a sample of them: each button of the mouse plays its old binding, the
// default one or nothing, never a mix of the two records, no key sequence
// presses a key it does not release, a restore the mouse did not take is not
// shown as done, and once the mouse answers again the pages' record is what
// the mouse holds.

#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/delayscale.h"
#include "support/modalhandler.h"
#include "support/testmain.h"

#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "device/buttonfunction.h"
#include "device/firmwarecheck.h"
#include "device/linkcontrols.h"
#include "pages/settings/formsetting.h"
#include "platform/hidusb/dumpformat.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <set>

using cutlink::cutName;
using cutlink::settleLink;

namespace {

namespace sim = hidusb::sim;
namespace dump = hidusb::dump;
using buttonpagetest::kMouse;
using pagetest::mouseFlash;
using pagetest::sameRecord;

MacroRecord macroNamed(const QString &name, int keys, int base)
{
    QVector<MacroEvent> events;
    for (int i = 0; i < keys; ++i) {
        events.append(MacroEvent::key(1, 4 + (base + i) % 26, true));
        events.append(MacroEvent::delay(quint32(10 + i)));
        events.append(MacroEvent::key(1, 4 + (base + i) % 26, false));
    }
    return MacroStore::toRecord(name, events);
}

// A used mouse: buttons play macros and key sequences, and every slot no
// button plays holds something too.
FlashDataMap usedRecord()
{
    FlashDataMap r = dump::factoryRecord();
    const char *keys[] = {"Alt+F4", "Ctrl+Shift+A", "Ctrl+C", "F5"};
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        r.keyCombos[b] = *buttonfn::parseKeyCombination(QString::fromLatin1(keys[(b + 1) % 4]));
        r.macros[b] = macroNamed(QStringLiteral("m-%1").arg(b), 3 + (b + 1) % 12, 7 + b);
        if (b == 0)
            continue; // the left click stays
        switch ((b + 1) % 3) {
        case 0:
            r.buttonFunctions[b] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
            break;
        case 1:
            r.buttonFunctions[b] = ButtonFunction{buttonfn::Macro, quint8(b), quint8(1 + b % 3)};
            break;
        default:
            r.buttonFunctions[b] = buttonfn::factoryFunction(b);
        }
    }
    r.sleepTime = 4;
    std::uint8_t image[dump::kImageSize];
    dump::recordToImage(r, image);
    FlashDataMap normal;
    dump::imageToRecord(image, sizeof image, &normal);
    return normal;
}

QByteArray playing(const FlashDataMap &r, int b)
{
    const ButtonFunction &f = r.buttonFunctions[b];
    QByteArray bytes(reinterpret_cast<const char *>(&f), int(sizeof f));
    if (f.type == buttonfn::KeyCombination)
        bytes += QByteArray(reinterpret_cast<const char *>(&r.keyCombos[b]), int(sizeof r.keyCombos[b]));
    if (f.type == buttonfn::Macro)
        bytes += QByteArray(reinterpret_cast<const char *>(&r.macros[b]), int(sizeof r.macros[b]));
    return bytes;
}

// The first button that plays neither record's binding nor nothing, or a
// key sequence that leaves a key pressed; -1 when none.
int mixedButton(const FlashDataMap &held, const FlashDataMap &before, const FlashDataMap &after)
{
    for (int b = 0; b < buttonfn::kButtonCount; ++b) {
        if (held.buttonFunctions[b].type == 0)
            continue;
        if (playing(held, b) != playing(before, b) && playing(held, b) != playing(after, b))
            return b;
        if (held.buttonFunctions[b].type == buttonfn::KeyCombination
            && !buttonfn::isPlayableKeySequence(held.keyCombos[b]))
            return b;
    }
    return -1;
}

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
        offline = QObject::connect(PostMsg::instance(), &PostMsg::SigMouseOffLineo, [](int) {
            offlinePending = true;
            restartPending = true;
        });
    }
    ~Pages()
    {
        QObject::disconnect(refills);
        QObject::disconnect(offline);
        devicePageActive = 0;
    }
    FormSetting settings;
    QMetaObject::Connection refills;
    QMetaObject::Connection offline;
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
        const FlashDataMap before = usedRecord();

        // The whole restore: how many packets it takes, and what the mouse
        // holds after it.
        int packets = 0;
        FlashDataMap after;
        {
            Pages pages(before);
            QVERIFY(sameRecord(mouseFlash(), before));
            runRestore(pages);
            QTRY_VERIFY_WITH_TIMEOUT(sim::waitIdle(10) && sameRecord(currentFlashData, mouseFlash()), 60000);
            after = mouseFlash();
            QVERIFY(!sameRecord(after, before));
            packets = int(sim::counters().packetsToDevice);
            // The mouse's answer to the clear was taken: its battery
            // optimisation is back on.
            QVERIFY(sim::batteryOptimize(kMouse));
            settleLink();
        }
        QVERIFY(packets > 0);
        qInfo("restore defaults takes %d packets", packets);

        std::set<int> cuts = {1, 2, 3, packets - 1, packets};
        const int step = std::max(1, packets / 25);
        for (int k = 4; k < packets; k += step)
            cuts.insert(k);

        for (const int k : cuts) {
            if (k < 1 || k > packets)
                continue;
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
                QVERIFY2(!offline.isEmpty(), where.constData());

            if (cut == sim::Cut::Silent)
                QVERIFY(sim::wake(kMouse));
            else
                QVERIFY(sim::plug(QStringLiteral("receiver")));
            // Once the mouse answers again, the pages are refilled from what
            // it holds.
            QTRY_VERIFY2_WITH_TIMEOUT(currentFlashDataIsOpenDevice() && sameRecord(currentFlashData, mouseFlash()),
                                      where.constData(), 120000);
            settleLink();
        }
    }
};

VELMORAX_TEST_MAIN(TestResetCut)
#include "tst_resetcut.moc"
