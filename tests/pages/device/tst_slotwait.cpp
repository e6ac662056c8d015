// The mouse's own slot button pressed while a change is on a slow link, with
// the device page open in the real window: the page's wait notice waits for
// the new slot's record and closes once it is read, whatever the program
// shows after that read (what landed in the other slot put back, the cut
// change finished when the mouse returns). Presses in a row faster than the
// program reads each slot bring one notice, which closes once the slot the
// mouse is in at the end is read. The mouse answered throughout: it is
// never told silent.

#include "support/cutlink.h"
#include "support/noticewatch.h"
#include "support/testmain.h"

#include "device/buttonfunction.h"
#include "device/linkcontrols.h"
#include "device/pagelink.h"
#include "device/writenotices.h"
#include "pages/buttons/buttoninterface.h"
#include "pages/buttons/debouncetime.h"
#include "pages/device/dialog.h"
#include "pages/settings/updataparam.h"
#include "platform/hidusb/simcontrol.h"
#include "shell/dialogmain.h"

#include <QComboBox>
#include <QEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <cstring>

using cutlink::linkAtRest;
using cutlink::settleLink;
using cutlink::waitUntil;

namespace {

namespace sim = hidusb::sim;
const QString kMouse = QStringLiteral("mouse");

enum class Action { Rekey, Setter };

// A re-key of this button takes three steps (park, keys, function).
constexpr int kButton = 1;
// The polls a wait job takes at most before it calls the mouse silent.
constexpr int kAllPolls = 12;

// The steps the writer has sent: each is one watched record send.
int stepSends()
{
    int sends = 0;
    for (const sim::JournalEntry &e : sim::journal())
        sends += e.function == QLatin1String("ProtocolDataUpdate") && e.arguments.startsWith(QLatin1String("watched"));
    return sends;
}

// Presses the mouse's slot button as soon as the change's first step went
// out.
struct PressDuringFirstStep
{
    QTimer poll;
    bool pressed = false;
    PressDuringFirstStep()
    {
        const int first = stepSends();
        QObject::connect(&poll, &QTimer::timeout, [this, first] {
            if (pressed || stepSends() <= first)
                return;
            pressed = true;
            sim::pressSlotButton(kMouse);
        });
        poll.start(0);
    }
};

// Presses the mouse's slot button until it is in `target`, each press as
// soon as the program has read the slot the last one went to: the presses
// of a user going round the profiles to one, faster than the re-read
// interval lets the program read each. Driven by the event loop, so it goes
// on while a notice is open.
struct PressRoundTo
{
    QTimer poll;
    int presses = 0;
    bool done = false;
    explicit PressRoundTo(int target)
    {
        QObject::connect(&poll, &QTimer::timeout, [this, target] {
            // The slot the last press went to, read since and shown.
            const int slot = sim::activeSlot(kMouse);
            if (done || !currentFlashDataIsOpenDevice() || (presses > 0 && readRecordsShown() == m_readsAtPress))
                return;
            if (slot == target) {
                done = true;
                return;
            }
            ++presses;
            m_readsAtPress = readRecordsShown();
            sim::pressSlotButton(kMouse);
        });
        poll.start(0);
    }

private:
    quint64 m_readsAtPress = 0;
};

using noticewatch::inSlotAtRest;
using noticewatch::NoticeWatch;

} // namespace

Q_DECLARE_METATYPE(Action)

class SlotWaitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The program's own delays at their real values: the put-back of
        // what landed comes once the step it landed with has ended, which
        // may take the mouse's confirmation limit (kept real), and the wait
        // notice's first look comes after that only with its real start.
        sim::loadDefaultScenario();
        sim::setJournalEnabled(true);
        window = new DialogMain(nullptr);
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QToolButton *>(QStringLiteral("btn0")) != nullptr, 5000);
        window->findChild<QToolButton *>(QStringLiteral("btn0"))->click();
        page = window->devicePageIfBuilt();
        QVERIFY(page);
        QVERIFY(waitUntil([this] { return inSlotAtRest(0, page->waitNotice()); }, 30000));
        page->findChild<QToolButton *>(QStringLiteral("ButtonMain"))->click();
        buttons = page->findChild<Buttoninterface *>();
        QVERIFY(buttons);

        // The second slot is read once, so what lands there is put back
        // once it is read again.
        UpDataParam *notice = page->waitNotice();
        QVERIFY(chooseConfigSlot(1));
        QVERIFY(waitUntil([&] { return inSlotAtRest(1, notice); }, 30000));
        QVERIFY(chooseConfigSlot(0));
        QVERIFY(waitUntil([&] { return inSlotAtRest(0, notice); }, 30000));
        settleLink();
    }

    void cleanupTestCase()
    {
        sim::setRoundTrip(0);
        StopUsbChanged();
        UsbServer_Exit();
    }

    void slotButtonDuringAChange_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("roundTrip");
        for (const int roundTrip : {8, 40}) {
            QTest::addRow("re-key, round trip %d ms", roundTrip) << Action::Rekey << roundTrip;
            QTest::addRow("debounce, round trip %d ms", roundTrip) << Action::Setter << roundTrip;
        }
    }

    void slotButtonDuringAChange()
    {
        QFETCH(Action, action);
        QFETCH(int, roundTrip);
        UpDataParam *notice = page->waitNotice();
        NoticeWatch watch(notice);
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        sim::clearJournal();
        sim::setRoundTrip(roundTrip);
        PressDuringFirstStep presser;
        switch (action) {
        case Action::Rekey: {
            // Keys the button does not play yet (an earlier row left it
            // playing one of the two).
            const KeyComboRecord altF4 = *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"));
            const bool holdsAltF4 = currentFlashData.buttonFunctions[kButton].type == buttonfn::KeyCombination
                                    && std::memcmp(&currentFlashData.keyCombos[kButton], &altF4, sizeof altF4) == 0;
            QVERIFY(buttons->assignKeyCombination(kButton, holdsAltF4 ? QStringLiteral("Ctrl+Shift+A")
                                                                      : QStringLiteral("Alt+F4")));
            break;
        }
        case Action::Setter: {
            QComboBox *box = buttons->findChild<DebounceTime *>(QStringLiteral("DebunceButton"))->comboBox();
            box->setCurrentIndex(box->currentIndex() == 16 ? 15 : 16);
            break;
        }
        }
        // The mouse switched, its new slot was read and the notice closed.
        QVERIFY(waitUntil([&] { return presser.pressed && inSlotAtRest(1, notice) && !watch.jobs.isEmpty(); }, 60000));
        settleLink();
        // Back in the first slot, where the cut change is finished.
        QVERIFY(chooseConfigSlot(0));
        QVERIFY(waitUntil([&] { return inSlotAtRest(0, notice); }, 60000));
        settleLink();
        sim::setRoundTrip(0);

        QCOMPARE(offline.count(), 0);
        QVERIFY2(!watch.closed.contains(QStringLiteral("MouseOffLine")), qPrintable(watch.closed.join(", ")));
        QVERIFY(watch.jobs.size() >= 2);
        for (const NoticeWatch::Job &job : watch.jobs) {
            // Each job saw a read of the mouse, and ended at its first look
            // after it.
            QVERIFY2(job.pollsAtRead >= 0 && job.polls <= job.pollsAtRead + 1 && job.polls < kAllPolls,
                     qPrintable(QStringLiteral("polls %1, a read after %2").arg(job.polls).arg(job.pollsAtRead)));
        }
    }

    void pressesInARowBringOneNotice_data()
    {
        QTest::addColumn<bool>("setAside");
        QTest::newRow("round the profiles") << false;
        QTest::newRow("round to the profile a re-key was set aside for") << true;
    }

    // The user goes round the profiles with the mouse's button, each press
    // as soon as the page shows the last one's profile; the last one's read
    // waits out the re-read interval. The notice the first press opened
    // stays until the profile the mouse is in at the end is read and shown:
    // it never closes while a profile's read is owed, to open again a few
    // seconds later for it. Going round to a profile a change was set
    // aside for finishes the change, with the same one notice.
    void pressesInARowBringOneNotice()
    {
        QFETCH(bool, setAside);
        UpDataParam *notice = page->waitNotice();
        if (sim::activeSlot(kMouse) != 0)
            QVERIFY(chooseConfigSlot(0));
        QVERIFY(waitUntil([&] { return inSlotAtRest(0, notice); }, 60000));
        const KeyComboRecord altF4 = *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"));
        const KeyComboRecord ctrlShiftA = *buttonfn::parseKeyCombination(QStringLiteral("Ctrl+Shift+A"));
        const bool holdsAltF4 = currentFlashData.buttonFunctions[kButton].type == buttonfn::KeyCombination
                                && std::memcmp(&currentFlashData.keyCombos[kButton], &altF4, sizeof altF4) == 0;
        const KeyComboRecord keys = holdsAltF4 ? ctrlShiftA : altF4;
        int target = 3;
        if (setAside) {
            // A re-key cut by the slot button as its first step goes: it
            // waits for the first profile, where it is finished.
            sim::clearJournal();
            sim::setRoundTrip(40);
            PressDuringFirstStep presser;
            QVERIFY(buttons->assignKeyCombination(kButton, holdsAltF4 ? QStringLiteral("Ctrl+Shift+A")
                                                                      : QStringLiteral("Alt+F4")));
            QVERIFY(waitUntil([&] { return presser.pressed && inSlotAtRest(1, notice); }, 60000));
            settleLink();
            sim::setRoundTrip(0);
            target = 0;
        }
        QVERIFY(waitUntil([&] { return inSlotAtRest(setAside ? 1 : 0, notice); }, 60000));
        NoticeWatch watch(notice);
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        // Each time the notice closes: whether the read of the profile the
        // mouse went to was still owed. (A busy machine may bring another
        // notice of its own, a write's confirmation coming too late read
        // again; none closes on a read still owed.)
        struct ClosedOwing : QObject
        {
            UpDataParam *watched = nullptr;
            QList<bool> owed;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (o == watched && e->type() == QEvent::Hide)
                    owed << slotReadPending();
                return false;
            }
        } closes;
        closes.watched = notice;
        notice->installEventFilter(&closes);
        const auto unwatch = qScopeGuard([&] { notice->removeEventFilter(&closes); });

        PressRoundTo round(target);
        QVERIFY(waitUntil([&] { return round.done && inSlotAtRest(target, notice); }, 60000));
        settleLink();
        QVERIFY(waitUntil([&] { return inSlotAtRest(target, notice); }, 30000));

        QCOMPARE(round.presses, 3);
        QVERIFY(!watch.jobs.isEmpty());
        QVERIFY2(!closes.owed.contains(true),
                 qPrintable(QStringLiteral("%1 of %2 notices closed with a profile's read owed")
                                .arg(closes.owed.count(true))
                                .arg(closes.owed.size())));
        QVERIFY(watch.jobs.last().pollsAtRead >= 0);
        FlashDataMap held{};
        QVERIFY(sim::flashRecord(kMouse, &held, target));
        QVERIFY(std::memcmp(&currentFlashData, &held, sizeof held) == 0);
        QCOMPARE(offline.count(), 0);
        QVERIFY2(!watch.closed.contains(QStringLiteral("MouseOffLine")), qPrintable(watch.closed.join(", ")));
        if (setAside) {
            QCOMPARE(finished.count(), 1);
            QVERIFY(std::memcmp(&held.keyCombos[kButton], &keys, sizeof keys) == 0);
        }
    }

private:
    DialogMain *window = nullptr;
    Dialog *page = nullptr;
    Buttoninterface *buttons = nullptr;
};

VELMORAX_TEST_MAIN(SlotWaitTest)
#include "tst_slotwait.moc"
