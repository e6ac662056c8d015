// Restore defaults cut by the mouse falling silent, through the real window:
// once the mouse answers again and takes the battery option back, nothing
// of the restore is owed any more, and each press of the mouse's slot
// button then brings the device page's wait notice once.

#include "support/cutlink.h"
#include "support/modalhandler.h"
#include "support/noticewatch.h"
#include "support/testmain.h"

#include "device/cutnote.h"
#include "device/devicecache.h"
#include "device/firmwarecheck.h"
#include "device/linkcontrols.h"
#include "device/writer.h"
#include "pages/device/dialog.h"
#include "pages/settings/formsetting.h"
#include "pages/settings/updataparam.h"
#include "platform/hidusb/simcontrol.h"
#include "platform/userpaths.h"
#include "shell/dialogmain.h"

#include <QDir>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

using cutlink::linkAtRest;
using cutlink::settleLink;
using cutlink::waitUntil;

namespace {

namespace sim = hidusb::sim;
const QString kMouse = QStringLiteral("mouse");

using noticewatch::inSlotAtRest;
using noticewatch::NoticeWatch;

QList<cutnote::Note> notesOfTheMouse()
{
    Writer::instance()->waitForNotesForTests();
    return cutnote::load(cacheNameForId(currentDevice.get().id));
}

} // namespace

class RestoreWakeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setFirmwareImageFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/no-firmware-images"));
        // Every run starts as the first: no notes, the simulated mouse fresh.
        QDir(userDataRoot()).removeRecursively();
        sim::loadDefaultScenario();
        window = new DialogMain(nullptr);
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QToolButton *>(QStringLiteral("btn0")) != nullptr, 5000);
        window->findChild<QToolButton *>(QStringLiteral("btn0"))->click();
        page = window->devicePageIfBuilt();
        QVERIFY(page);
        QVERIFY2(waitUntil([this] { return inSlotAtRest(sim::activeSlot(kMouse), page->waitNotice()); }, 30000),
                 qPrintable(QString::number(sim::activeSlot(kMouse))));
        settleLink();
    }

    void cleanupTestCase()
    {
        StopUsbChanged();
        UsbServer_Exit();
    }

    // The mouse falls silent right after the battery option went off, before
    // the clear: the reads asked meanwhile are never answered.
    void restoreCutBySilenceLeavesNothingOwed()
    {
        UpDataParam *notice = page->waitNotice();
        page->findChild<QToolButton *>(QStringLiteral("FormSetting"))->click();
        auto *settings = page->findChild<FormSetting *>();
        QVERIFY(settings);
        QVERIFY(sim::batteryOptimize(kMouse));
        sim::resetCounters();
        QVERIFY(sim::cutAfter(kMouse, 2, sim::Cut::Silent));
        {
            ModalHandler modals;
            modals.queue([](QDialog *d) { d->findChild<QToolButton *>(QStringLiteral("OK"))->click(); });
            modals.queue([](QDialog *) {});
            settings->findChild<QToolButton *>(QStringLiteral("Reset"))->click();
        }
        NoticeWatch count(notice);
        QVERIFY(waitUntil([] { return writerIdle() && !openDeviceAnswers(); }, 60000));
        QVERIFY(!sim::batteryOptimize(kMouse));
        QVERIFY(!notesOfTheMouse().isEmpty());

        QVERIFY(sim::wake(kMouse));
        const int slot = sim::activeSlot(kMouse);
        QVERIFY(waitUntil([&] { return inSlotAtRest(slot, notice) && sim::batteryOptimize(kMouse); }, 60000));
        settleLink();
        // The mouse holds the option again, and said so: nothing is owed.
        QVERIFY(notesOfTheMouse().isEmpty());

        for (int press = 1; press <= 3; ++press) {
            const int before = int(count.jobs.size());
            const int next = (sim::activeSlot(kMouse) + 1) % hidusb::kConfigSlots;
            QVERIFY(sim::pressSlotButton(kMouse));
            QVERIFY(waitUntil(
                [&] { return int(count.jobs.size()) > before && inSlotAtRest(next, notice) && writerIdle(); }, 60000));
            settleLink();
            QVERIFY2(int(count.jobs.size()) == before + 1,
                     qPrintable(
                         QStringLiteral("press %1: %2 wait notices").arg(press).arg(int(count.jobs.size()) - before)));
            QVERIFY(notesOfTheMouse().isEmpty());
            QVERIFY(sim::batteryOptimize(kMouse));
        }
        page->findChild<QToolButton *>(QStringLiteral("ButtonMain"))->click();
    }

private:
    DialogMain *window = nullptr;
    Dialog *page = nullptr;
};

VELMORAX_TEST_MAIN(RestoreWakeTest)
#include "tst_restorewake.moc"
