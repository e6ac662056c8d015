// A configuration import over a link cut (the receiver pulled out, unplugged,
// the mouse gone silent) at every step boundary of its send and
// at packets between: each button of the mouse plays its old binding,
// nothing, or the file's, never a mix of the two records; the user is told
// the mouse did not take the whole file (not that the file does not match),
// and once the mouse answers again it is given the rest of the file (the
// records no button plays among it), and the button page shows what the
// mouse holds. Also when the import starts before the mouse's own record
// was read in its attach (a worker pass began a new one just before), so
// that every button is parked first and nothing of what it held before is
// known.

#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/cutsweep.h"
#include "support/delayscale.h"
#include "support/modalhandler.h"
#include "support/testmain.h"
#include "support/usedrecord.h"
#include "support/writerwait.h"

#include "app/textcatalogue.h"
#include "device/linkcontrols.h"
#include "device/recordsteps.h"
#include "pages/settings/inportfail.h"
#include "pages/settings/updataparam.h"
#include "platform/hidusb/codec.h"
#include "platform/hidusb/dumpformat.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <set>

using cutlink::cutName;
using cutlink::linkAtRest;
using cutlink::MainWindowStandIn;
using cutlink::settleLink;
using cutlink::waitUntil;

namespace {

namespace sim = hidusb::sim;
namespace dump = hidusb::dump;
using buttonpagetest::kMouse;
using pagetest::mouseFlash;
using pagetest::sameRecord;
using usedrecord::mixedButton;
using usedrecord::usedRecord;

// How many image blocks each step of the import sends.
std::vector<int> blocksPerStep(const FlashDataMap &from, const FlashDataMap &to)
{
    std::vector<int> counts;
    std::uint8_t held[dump::kImageSize];
    dump::recordToImage(from, held);
    for (const FlashDataMap &step : recordsteps::stepsBetween(from, to)) {
        std::uint8_t next[dump::kImageSize];
        dump::recordToImage(step, next);
        int n = 0;
        for (int at = 0; at < dump::kImageSize; at += hidusb::proto::kImageBlockBytes)
            n += std::memcmp(held + at, next + at, hidusb::proto::kImageBlockBytes) != 0;
        counts.push_back(n);
        std::memcpy(held, next, sizeof held);
    }
    return counts;
}

// The same when nothing of the mouse is known: the file with every button
// parked goes in one send, then the functions.
std::vector<int> blocksUnread(const FlashDataMap &from, const FlashDataMap &to)
{
    FlashDataMap parked = to;
    for (ButtonFunction &f : parked.buttonFunctions)
        f.type = 0;
    int first = 0;
    for (const int blocks : blocksPerStep(from, parked))
        first += blocks;
    std::vector<int> counts = {first};
    for (const int blocks : blocksPerStep(parked, to))
        counts.push_back(blocks);
    return counts;
}

// The button page over the mouse holding `before`, the device page open.
// `unread`: a new attach has begun and its read has not come (nothing
// asks for it before the import gives up waiting).
struct Page : buttonpagetest::Fixture
{
    explicit Page(const FlashDataMap &before, bool unread)
        : buttonpagetest::Fixture([&before](FlashDataMap &r) { r = before; })
    {
        devicePageActive = 1;
        if (unread)
            beginAttach(currentDevice.get());
    }
    ~Page() { devicePageActive = 0; }
};

// Runs the import of `fileName` as the settings page does; returns the
// import failure's text, empty when none was shown.
QString runImport(const QString &fileName)
{
    importResult = 0;
    ModalHandler modal;
    QString shown;
    modal.queue([](QDialog *) {}); // the wait notice runs the import
    modal.queue([&shown](QDialog *dialog) {
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("label")))
            shown = label->text();
        dialog->close();
    });
    UpDataParam notice;
    notice.startJobTimer();
    notice.importRequested = true;
    notice.fileName = fileName;
    notice.exec();
    return shown;
}

} // namespace

Q_DECLARE_METATYPE(sim::Cut)

class TestImportCut : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The wait notice's start and polls, and the worker's online check
        // that brings the re-read, all shrunk alike; the mouse's time to
        // confirm a step (a quarter of a second then) stays long enough
        // for a busy machine.
        testdelays::shrink(0.25);
        loadTextCatalogue();
        QVERIFY(files.isValid());
        fileName = files.filePath(QStringLiteral("used.bin"));
        QVERIFY(pagetest::writeFile(fileName, pagetest::exportedFile("Derez", "3950", usedRecord(2))));
    }

    void cleanup()
    {
        UsbServer_Exit();
        sim::waitIdle();
    }

    void importCut_data()
    {
        QTest::addColumn<sim::Cut>("cut");
        QTest::addColumn<bool>("unread");
        for (const sim::Cut cut : {sim::Cut::PullOut, sim::Cut::Unplug, sim::Cut::Silent}) {
            QTest::addRow("%s", qPrintable(cutName(cut))) << cut << false;
            QTest::addRow("%s, record not read yet", qPrintable(cutName(cut))) << cut << true;
        }
    }
    void importCut()
    {
        QFETCH(sim::Cut, cut);
        QFETCH(bool, unread);
        const FlashDataMap before = usedRecord(1);
        const FlashDataMap after = usedRecord(2);

        // The whole import: how many packets it takes.
        int packets = 0;
        {
            Page page(before, unread);
            QCOMPARE(runImport(fileName), QString());
            QVERIFY(sameRecord(mouseFlash(), after));
            packets = int(sim::counters().packetsToDevice);
            settleLink();
        }
        // Every step boundary and its neighbours (the steps' packets come
        // after a presence query or two), and every 20th packet between (see
        // cutsweep.h).
        std::set<int> boundaries = {2, 3};
        int boundary = 0;
        for (const int blocks : unread ? blocksUnread(before, after) : blocksPerStep(before, after)) {
            boundary += blocks;
            for (int k = boundary - 2; k <= boundary + 6; ++k)
                boundaries.insert(k);
        }

        int finishesTold = 0;

        for (const int k : cutsweep::packets(packets, int(cut), 20, boundaries)) {
            const QByteArray where = QByteArray("cut after packet ") + QByteArray::number(k);
            Page page(before, unread);
            MainWindowStandIn mainWindow;
            QVERIFY(sim::cutAfter(cut == sim::Cut::Silent ? kMouse : QStringLiteral("receiver"), k, cut));
            QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
            QSignalSpy silent(WriteNotices::instance(), &WriteNotices::mouseSilent);
            const QString shown = runImport(fileName);

            const FlashDataMap held = mouseFlash();
            QVERIFY2(mixedButton(held, before, after) < 0, qPrintable(QStringLiteral("%1: button %2")
                                                                          .arg(QString::fromLatin1(where))
                                                                          .arg(mixedButton(held, before, after))));
            if (shown.isEmpty()) {
                // Reported done only when the mouse holds the whole file.
                QVERIFY2(sameRecord(held, after), where.constData());
                settleLink();
                continue;
            }
            QCOMPARE(shown, catalogueText(QStringLiteral("key"), QStringLiteral("DialogConfigNotTaken")));
            QCOMPARE(offline.count(), 0);
            // The import tells of it itself, and the window shows the mouse
            // silent as after any change that found it so.
            QVERIFY2(silent.count() >= 1, where.constData());

            // The mouse read again: the buttons the cut left on no function
            // get the file's binding, and the page shows what it holds.
            cutlink::RefillSeen reread;
            QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
            if (cut == sim::Cut::Silent)
                QVERIFY(sim::wake(kMouse));
            else
                QVERIFY(sim::plug(QStringLiteral("receiver")));
            QVERIFY2(
                waitUntil([&] { return !reread.isEmpty() && currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000),
                where.constData());
            // The import is finished after that read, in steps of its own:
            // the mouse holds the file whole, the key sequences and macros
            // no button plays among it, also when nothing of its own record
            // was known as the import began.
            FlashDataMap onMouse;
            const auto fileOnMouse = [&] {
                return linkAtRest() && sim::flashRecord(kMouse, &onMouse) && sameRecord(onMouse, after);
            };
            QVERIFY2(waitUntil(fileOnMouse, 60000), where.constData());
            settleLink();
            // What the program finished is told as the rest of the file,
            // once the mouse answered again.
            for (const QList<QVariant> &told : finished) {
                const CutFinish what = told.at(0).value<CutFinish>();
                QVERIFY2(what.import && what.cause == CutFinish::Silence, where.constData());
                ++finishesTold;
            }
            QVERIFY(sim::flashRecord(kMouse, &onMouse));
            QVERIFY2(sameRecord(onMouse, after), where.constData());
            QVERIFY2(sameRecord(currentFlashData, onMouse), where.constData());
            QVERIFY2(mixedButton(onMouse, before, after) < 0, where.constData());
            QTRY_VERIFY2_WITH_TIMEOUT(
                [&] {
                    for (int b = 0; b < buttonfn::kButtonCount; ++b)
                        if (page.page->types().at(b) != onMouse.buttonFunctions[b].type)
                            return false;
                    return true;
                }(),
                where.constData(), 60000);
            settleLink();
        }
        QVERIFY(finishesTold > 0);
    }

    void changeDuringTheImportIsItsOwn_data()
    {
        QTest::addColumn<bool>("keys"); // a key combination on the button page, else the report rate
        QTest::newRow("key combination bound on the button page") << true;
        QTest::newRow("report rate set") << false;
    }

    // While the import's wait serves the event loop, a page makes a change
    // of its own; then the mouse falls silent under the import's step. The
    // import tells of its failure itself; the other change is not the
    // import's: it does not fail with it, and the user hears of the silent
    // mouse once for it.
    void changeDuringTheImportIsItsOwn()
    {
        QFETCH(bool, keys);
        constexpr int kOtherButton = 2;
        const FlashDataMap before = usedRecord(1);
        Page page(before, false);
        MainWindowStandIn mainWindow;
        const int rate = before.reportRate == 2 ? 4 : 2;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        sim::setRoundTrip(40);

        // Once the import's first step is on the link: the page's change,
        // then the mouse stops answering.
        quint64 other = 0;
        bool taken = false;
        const quint64 beforeImport = lastChangeId();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (lastChangeId() == beforeImport || writerIdle() || sim::counters().packetsToDevice == 0)
                return;
            watch.stop();
            taken =
                keys ? page.page->assignKeyCombination(kOtherButton, QStringLiteral("Alt+F4")) : setReportRate(rate);
            other = lastChangeId();
            QVERIFY(sim::cutAfter(kMouse, 0, sim::Cut::Silent));
        });
        sim::resetCounters();
        watch.start(0);
        const QString shown = runImport(fileName);
        QVERIFY(taken);
        QVERIFY(other > beforeImport + 1);
        QCOMPARE(shown, catalogueText(QStringLiteral("key"), QStringLiteral("DialogConfigNotTaken")));
        QVERIFY(writerwait::ended(other));
        QCOMPARE(changeOutcome(other), 0);
        QTRY_COMPARE(offline.count(), 1);
        QVERIFY(sim::wake(kMouse));
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        settleLink();
        QCOMPARE(offline.count(), 1);
        sim::setRoundTrip(0);
    }

private:
    QTemporaryDir files;
    QString fileName;
};

VELMORAX_TEST_MAIN(TestImportCut)
#include "tst_importcut.moc"
