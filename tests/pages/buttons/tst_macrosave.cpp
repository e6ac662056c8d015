// A bound macro saved with other events on the macro page: its buttons get
// the new events after a pause. That send meets another change (one a page
// made just before it goes, one still on the link as it goes, one between
// two buttons' sends, the mouse's own DPI or report-rate button), and the
// link is cut after every packet of a save to four buttons. The
// mouse ends with the new events on every bound button and keeps the other
// change; no button keeps the old events under the same label.

#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/cutsweep.h"
#include "support/delayscale.h"
#include "support/macrofixture.h"
#include "support/modalhandler.h"
#include "support/testmain.h"
#include "support/writerwait.h"

#include "app/macrostore.h"
#include "device/cutnote.h"
#include "device/linkcontrols.h"
#include "device/writer.h"
#include "pages/macro/macro.h"
#include "shell/dialogmain.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>

using cutlink::cutName;
using cutlink::linkAtRest;
using cutlink::MainWindowStandIn;
using cutlink::settleLink;
using cutlink::waitUntil;

namespace {

namespace sim = hidusb::sim;
using buttonpagetest::altF4;
using buttonpagetest::kMouse;
using pagetest::mouseFlash;

const QByteArray kFirstMacro = "1\n0x04 1 0\n20ms\n0x05 1 0\n20ms\n0x05 1 1\n20ms\n0x04 1 1\n";
// What the macro page saves as "first": long enough to change more than one
// block of the mouse's image per button.
const QByteArray kSavedMacro = "1\n0x04 1 0\n10ms\n0x05 1 0\n10ms\n0x06 1 0\n10ms\n0x07 1 0\n10ms\n0x08 1 0\n10ms\n"
                               "0x08 1 1\n10ms\n0x07 1 1\n10ms\n0x06 1 1\n10ms\n0x05 1 1\n10ms\n0x04 1 1\n";

MacroRecord macroOf(const QByteArray &file)
{
    return MacroStore::toRecord(QStringLiteral("first"), MacroStore::parse(file).events);
}

bool plays(const FlashDataMap &r, int b, const QByteArray &file)
{
    const ButtonFunction &f = r.buttonFunctions[b];
    const MacroRecord macro = macroOf(file);
    return f.type == buttonfn::Macro && f.p1 == b && f.p2 == 1 && std::memcmp(&r.macros[b], &macro, sizeof macro) == 0;
}
bool playsSaved(const FlashDataMap &r, int b)
{
    return plays(r, b, kSavedMacro);
}

// Record sends the writer has put on the link so far.
int sendsOnTheLink()
{
    int n = 0;
    for (const sim::JournalEntry &e : sim::journal())
        if (e.function == QLatin1String("ProtocolDataUpdate") && e.arguments.startsWith(QLatin1String("watched")))
            ++n;
    return n;
}

// The button page over the mouse, `bound` playing macro "first", the device
// page open (so the worker reads the mouse), the macro page made on demand.
struct Page : buttonpagetest::Fixture
{
    QVector<int> bound;
    std::unique_ptr<Macro> macro;

    explicit Page(const QVector<int> &buttons)
        : buttonpagetest::Fixture([&buttons](FlashDataMap &r) {
              const MacroRecord first = macroOf(kFirstMacro);
              for (const int b : buttons) {
                  r.buttonFunctions[b] = ButtonFunction{buttonfn::Macro, quint8(b), 1};
                  r.macros[b] = first;
              }
          }),
          bound(buttons)
    {
        devicePageActive = 1;
        emit PostMsg::instance()->SigAddMacroButton();
    }
    ~Page()
    {
        macro.reset();
        devicePageActive = 0;
    }

    QString label(int b) const { return page->selector(b)->text(); }
    QString macroLabel() const { return page->macroLabelPrefix() + QStringLiteral("first"); }

    // As on the device page after the worker's pass that opened the mouse:
    // its reports (a DPI stage, a report rate) reach the program, and the
    // slot it holds is known.
    void hearReports()
    {
        deviceOnline = true;
        restartReportLink();
        UsbServer_ReadConfig();
        settleLink();
    }

    // The macro page on "first", its events replaced by kSavedMacro, not
    // saved yet. False when the macro is not listed.
    bool editMacro()
    {
        macro = macrotest::pageEditing(QStringLiteral("first"), kSavedMacro);
        return macro != nullptr;
    }

    // Saves, and serves the event loop until the page has asked for every
    // bound button's send after its pause and the writer is done with them
    // (held or failed); false when the sends were not asked for.
    bool save()
    {
        QSignalSpy sentToButtons(PostMsg::instance(), &PostMsg::SigMacroDownLoadData);
        macro->on_Save_clicked();
        // Generous: a sanitizer build on a loaded machine is slow, and the
        // wait ends with the signals.
        if (!waitUntil([&] { return sentToButtons.count() >= bound.size(); }, 60000))
            return false;
        writerwait::idle(60000);
        return sentToButtons.count() == bound.size();
    }
};

// Lets the reports still on their way reach the page: their callbacks wait
// for this (GUI) thread.
void restoreLink(sim::Cut cut)
{
    if (cut == sim::Cut::Silent)
        QVERIFY(sim::wake(kMouse));
    else
        QVERIFY(sim::plug(QStringLiteral("receiver")));
}

// The change that meets the save's send.
enum class Other {
    DpiPage,   // the DPI page picks another active stage
    RatePage,  // the sensor page picks another report rate
    KeysPage,  // the button page binds a key combination on another button
    DpiButton, // the mouse's own DPI button
    RateButton // the mouse's own report-rate button
};

// When a page's change meets it.
enum class When {
    Queued,  // taken just before the first button's send, not sent yet
    OnLink,  // taken just before and its first step on the link
    Between, // taken between the first and the second button's send
};

constexpr int kReportRates[] = {8, 4, 2, 1};

int nextRate(int rate)
{
    for (int i = 0; i < 4; ++i)
        if (kReportRates[i] == rate)
            return kReportRates[(i + 1) % 4];
    return kReportRates[0];
}

// The button the key-combination page change binds: bound to nothing else.
constexpr int kOtherButton = 2;

} // namespace

Q_DECLARE_METATYPE(Other)
Q_DECLARE_METATYPE(When)
Q_DECLARE_METATYPE(sim::Cut)

class TestMacroSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The worker's online check brings the re-read once the link is back.
        testdelays::shrink(0.25);
    }

    void init()
    {
        // Nothing is cut where a save meets another change: the program's
        // own confirmation wait, so that a sanitizer build on a busy machine
        // does not take a slow answer for a lost one. The cut rows wait for
        // the mouse's return, sooner with shorter delays.
        testdelays::shrink(QTest::currentTestFunction() == QLatin1String("saveMeetsAnotherChange") ? 1.0 : 0.25);
        QVERIFY(macrotest::emptyFolder());
        macrotest::writeMacro("first", kFirstMacro);
    }

    void cleanup() { cutlink::endLink(); }

    void saveMeetsAnotherChange_data()
    {
        QTest::addColumn<Other>("other");
        QTest::addColumn<When>("when");
        QTest::addColumn<int>("packets");
        QTest::addColumn<int>("roundTrip");
        const std::pair<const char *, Other> pages[] = {
            {"DPI page", Other::DpiPage}, {"rate page", Other::RatePage}, {"key combination", Other::KeysPage}};
        const std::pair<const char *, When> whens[] = {{"taken just before the send", When::Queued},
                                                       {"on the link as the send goes", When::OnLink},
                                                       {"taken between two buttons' sends", When::Between}};
        const std::pair<const char *, Other> buttons[] = {{"mouse's DPI button", Other::DpiButton},
                                                          {"mouse's rate button", Other::RateButton}};
        for (const int roundTrip : {8, 40}) {
            for (const auto &page : pages)
                for (const auto &when : whens)
                    QTest::addRow("%s %s, round trip %d ms", page.first, when.first, roundTrip)
                        << page.second << when.second << 0 << roundTrip;
            // Pressed as the first button's send is taken, or once some of
            // the save's packets (four a button) have gone.
            for (const auto &button : buttons)
                for (const int packets : {0, 2, 5})
                    QTest::addRow("%s after packet %d of the send, round trip %d ms", button.first, packets, roundTrip)
                        << button.second << When::Between << packets << roundTrip;
        }
    }

    // The save's send to two bound buttons meets another change: both
    // buttons end on the new events, the other change stays, the labels
    // say so, and nothing tells of a silent mouse or a cut.
    void saveMeetsAnotherChange()
    {
        QFETCH(Other, other);
        QFETCH(When, when);
        QFETCH(int, packets);
        QFETCH(int, roundTrip);
        const bool mouseButton = other == Other::DpiButton || other == Other::RateButton;
        Page page({1, 3});
        page.hearReports();
        QVERIFY(currentFlashDataIsOpenDevice());
        const FlashDataMap before = currentFlashData;
        const int count = qBound(1, int(before.dpiStageCount), 8);
        const int wantedStage = (before.activeDpiStage % count + 1) % count;
        const int wantedRate = nextRate(before.reportRate);
        QVERIFY(wantedStage != before.activeDpiStage);
        QVERIFY(wantedRate != before.reportRate);

        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);

        bool triggered = false;
        bool taken = false;
        bool onLink = false;
        QString onLinkSeen; // what was on the link instead, for the failure's text
        std::unique_ptr<QTimer> presser;
        const auto pageChange = [&] {
            // The user's change is an action of its own, though the save's
            // action is open around the signal.
            Writer *writer = Writer::instance();
            switch (other) {
            case Other::DpiPage:
                taken = setActiveDpiStage(wantedStage);
                break;
            case Other::RatePage:
                taken = setReportRate(wantedRate);
                break;
            default:
                taken = page.page->assignKeyCombination(kOtherButton, QStringLiteral("Alt+F4"));
                break;
            }
            if (when == When::OnLink) {
                // The writer takes its turn now, as it would had the change
                // come a moment earlier: its first step goes out.
                const int sent = sendsOnTheLink();
                QCoreApplication::sendPostedEvents(writer, QEvent::MetaCall);
                // A key combination goes once its note is in the file.
                writer->waitForNotesForTests();
                QCoreApplication::sendPostedEvents(writer, QEvent::MetaCall);
                onLink = sendsOnTheLink() == sent + 1 && !writerIdle();
                if (!onLink) {
                    onLinkSeen = QStringLiteral("%1 sends, writer %2; sends:")
                                     .arg(sendsOnTheLink() - sent)
                                     .arg(writerIdle() ? QStringLiteral("idle") : QStringLiteral("busy"));
                    for (const sim::JournalEntry &e : sim::journal())
                        if (e.function == QLatin1String("ProtocolDataUpdate"))
                            onLinkSeen += QLatin1Char(' ') + e.arguments.section(QLatin1Char(' '), 0, 1);
                }
            }
        };
        const auto press = [other] {
            if (other == Other::DpiButton)
                sim::pressDpiButton(kMouse);
            else
                sim::pressReportRateButton(kMouse);
        };
        const auto trigger = [&] {
            if (triggered)
                return;
            triggered = true;
            if (!mouseButton) {
                pageChange();
                return;
            }
            if (packets == 0) {
                press();
                return;
            }
            // Pressed once `packets` more packets have gone to the mouse.
            const quint64 at = sim::counters().packetsToDevice + quint64(packets);
            presser = std::make_unique<QTimer>();
            QObject::connect(presser.get(), &QTimer::timeout, [&, at] {
                if (sim::counters().packetsToDevice < at)
                    return;
                presser->stop();
                press();
            });
            presser->start(0);
        };

        // Heard ahead of the macro page (connected before it is made), or
        // behind its first button's send.
        QMetaObject::Connection early;
        if (!mouseButton && when != When::Between)
            early = QObject::connect(PostMsg::instance(), &PostMsg::SigMacroDownLoadData, trigger);
        QVERIFY(page.editMacro());
        QMetaObject::Connection late;
        if (mouseButton || when == When::Between)
            late = QObject::connect(PostMsg::instance(), &PostMsg::SigMacroDownLoadData, trigger);

        sim::resetCounters();
        sim::setRoundTrip(roundTrip);
        const bool saved = page.save();
        QObject::disconnect(early);
        QObject::disconnect(late);
        QVERIFY(saved);
        QVERIFY(triggered);
        if (!mouseButton)
            QVERIFY(taken);
        if (when == When::OnLink)
            QVERIFY2(onLink, qPrintable(onLinkSeen));
        QVERIFY(waitUntil(
            [&] { return (!presser || !presser->isActive()) && currentFlashDataIsOpenDevice() && linkAtRest(); },
            60000));
        settleLink();

        const FlashDataMap onMouse = mouseFlash();
        for (const int b : page.bound) {
            QVERIFY2(playsSaved(onMouse, b), qPrintable(QStringLiteral("button %1 keeps the old events").arg(b)));
            QCOMPARE(page.label(b), page.macroLabel());
        }
        switch (other) {
        case Other::DpiPage:
        case Other::DpiButton:
            QCOMPARE(int(onMouse.activeDpiStage), wantedStage);
            break;
        case Other::RatePage:
        case Other::RateButton:
            QCOMPARE(int(onMouse.reportRate), wantedRate);
            break;
        case Other::KeysPage:
            QCOMPARE(int(onMouse.buttonFunctions[kOtherButton].type), int(buttonfn::KeyCombination));
            QVERIFY(std::memcmp(&onMouse.keyCombos[kOtherButton], &altF4(), sizeof altF4()) == 0);
            QCOMPARE(page.label(kOtherButton), QStringLiteral("Alt+F4"));
            break;
        }
        QVERIFY(pagetest::sameRecord(currentFlashData, onMouse));
        QCOMPARE(offline.count(), 0);
        QCOMPARE(finished.count(), 0);
    }

    // Events and repeat mode changed in one save: the events reach the
    // bound buttons first, once the pause is over, and the repeat mode
    // behind them; no button ever plays the new mode with the old events.
    void eventsGoBeforeTheRepeatMode()
    {
        Page page({1, 3});
        page.hearReports();
        QVERIFY(currentFlashDataIsOpenDevice());
        QVERIFY(page.editMacro());
        macrotest::child<QCheckBox>(*page.macro, "ReUntilClick")->setChecked(true);
        const MacroRecord saved = macroOf(kSavedMacro);
        const auto playsNewMode = [](const FlashDataMap &r, int b) {
            return r.buttonFunctions[b].type == buttonfn::Macro && r.buttonFunctions[b].p2 == 255;
        };
        // The mouse looked at at every turn of the event loop.
        QString mixed;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            FlashDataMap onMouse{};
            if (!sim::flashRecord(kMouse, &onMouse))
                return;
            for (const int b : page.bound)
                if (playsNewMode(onMouse, b) && std::memcmp(&onMouse.macros[b], &saved, sizeof saved) != 0)
                    mixed = QStringLiteral("button %1 played the new repeat mode with the old events").arg(b);
        });
        watch.start(0);
        page.macro->on_Save_clicked();
        QVERIFY(writerwait::idle(60000));
        settleLink();
        watch.stop();
        QVERIFY2(mixed.isEmpty(), qPrintable(mixed));
        const FlashDataMap onMouse = mouseFlash();
        for (const int b : page.bound) {
            QVERIFY(playsNewMode(onMouse, b));
            QVERIFY(std::memcmp(&onMouse.macros[b], &saved, sizeof saved) == 0);
        }
    }

    void leavingForTheListRightAfterASave_data()
    {
        QTest::addColumn<int>("leaveAfter"); // a share of the save's pause, in 1500ths; -1: its first step
        QTest::addColumn<bool>("backAgain");
        QTest::newRow("list 300 ms after the save") << 300 << false;
        QTest::newRow("list 800 ms after the save") << 800 << false;
        QTest::newRow("list as the save's first step is on the link") << -1 << false;
        QTest::newRow("list 300 ms after the save, the device again at once") << 300 << true;
    }

    // The user goes back to the device list right after a save of a bound
    // macro, while its send waits for its pause or runs. The mouse is still
    // attached and answers: it gets the saved events on both buttons while
    // the list shows, within a few seconds, with no notice and nothing left
    // owed; only then does the program let go of it. Back on the device
    // before that, the link stays the page's.
    void leavingForTheListRightAfterASave()
    {
        QFETCH(int, leaveAfter);
        QFETCH(bool, backAgain);
        Page page({1, 3});
        page.hearReports();
        QVERIFY(currentFlashDataIsOpenDevice());
        const QString cacheName = cacheNameForId(currentDevice.get().id);
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settleLink();
        QVERIFY(currentFlashDataIsOpenDevice());
        ModalHandler modals;
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        QVERIFY(page.editMacro());
        sim::setRoundTrip(8);
        sim::clearJournal();

        // What the device page's back arrow does, then the window's list.
        const auto toTheList = [&window] {
            setDriverStatus(0);
            leaveDevice();
            emit PostMsg::instance()->SigChangeMainDialog(0);
            return window.currentPage() == 0;
        };
        QElapsedTimer sinceSave;
        sinceSave.start();
        page.macro->on_Save_clicked();
        bool left = false;
        bool sendRunning = true;
        if (leaveAfter >= 0) {
            QTest::qWait(testdelays::ms(delays::Delay::MacroResendDelay) * leaveAfter / 1500);
            left = toTheList();
        } else {
            // Looked for at every turn of the event loop: the first of the
            // save's steps is on the link, the rest to come.
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (sendsOnTheLink() == 0)
                    return;
                watch.stop();
                sendRunning = !writerIdle();
                left = toTheList();
            });
            watch.start(0);
            QVERIFY(waitUntil([&] { return !watch.isActive(); }, 60000));
        }
        QVERIFY(left);
        QVERIFY(sendRunning);
        if (backAgain) {
            // The list's choice of the same mouse, as its button does.
            emit PostMsg::instance()->SigSelectMouseInfo(currentDevice.get());
            devicePageActive = 1;
            readDeviceAgain();
        }

        const auto savedOnMouse = [&page] {
            FlashDataMap onMouse{};
            if (!sim::flashRecord(kMouse, &onMouse))
                return false;
            for (const int b : page.bound)
                if (!playsSaved(onMouse, b))
                    return false;
            return true;
        };
        QVERIFY2(waitUntil(savedOnMouse, qMax<int>(1, 5000 - int(sinceSave.elapsed()))),
                 "the mouse keeps the old events");
        QVERIFY(writerwait::idle(60000));
        settleLink();
        QVERIFY(savedOnMouse());
        QCOMPARE(offline.count(), 0);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(modals.seen, QStringList());
        Writer::instance()->waitForNotesForTests();
        QVERIFY(cutnote::load(cacheName).isEmpty());

        // The link ends behind the save's last step, not before it; a
        // device chosen again keeps it.
        int lastSend = -1;
        int exit = -1;
        const QVector<sim::JournalEntry> journal = sim::journal();
        for (int i = 0; i < journal.size(); ++i) {
            const sim::JournalEntry &e = journal.at(i);
            if (e.function == QLatin1String("ProtocolDataUpdate") && e.arguments.startsWith(QLatin1String("watched")))
                lastSend = i;
            else if (e.function == QLatin1String("UsbServer_Exit") && exit < 0)
                exit = i;
        }
        QVERIFY(lastSend >= 0);
        if (backAgain) {
            QCOMPARE(exit, -1);
            QVERIFY(currentFlashDataIsOpenDevice());
            QCOMPARE(page.label(1), page.macroLabel());
        } else {
            QVERIFY2(exit > lastSend, "the link was left before the save's last step");
        }
        stopDeviceWatch();
    }

    void fourButtonSaveCutAfterEveryThirdPacket_data()
    {
        QTest::addColumn<sim::Cut>("cut");
        for (const sim::Cut cut : {sim::Cut::Silent, sim::Cut::PullOut, sim::Cut::Unplug})
            QTest::addRow("%s", qPrintable(cutName(cut))) << cut;
    }

    // A macro bound to four buttons, saved while the link is cut after every
    // third packet of its send. Each button plays the old events, the new
    // ones or nothing, never a mix; what was cut is noted whole (all four
    // buttons, not only the one on the link); once the mouse answers and
    // has been read, all four play the new events and the user is told
    // once that the cut change was finished.
    void fourButtonSaveCutAfterEveryThirdPacket()
    {
        QFETCH(sim::Cut, cut);
        const QVector<int> four{1, 2, 3, 4};

        // How many packets the whole save takes.
        int packets = 0;
        {
            Page page(four);
            QVERIFY(page.editMacro());
            QVERIFY(page.save());
            const FlashDataMap onMouse = mouseFlash();
            for (const int b : four)
                QVERIFY(playsSaved(onMouse, b));
            packets = int(sim::counters().packetsToDevice);
            settleLink();
        }
        QVERIFY(packets > 0);

        // After every packet when the sweep runs whole, a sample shared by
        // the three ways of cutting under the sanitizers (see cutsweep.h).
        for (const int k : cutsweep::packets(packets, int(cut))) {
            const QByteArray where = QByteArray("cut after packet ") + QByteArray::number(k);
            Page page(four);
            const QString cacheName = cacheNameForId(currentDevice.get().id);
            MainWindowStandIn mainWindow;
            QVERIFY(page.editMacro());
            // Each button's change, as the macro page hands it over.
            QVector<quint64> changes;
            const QMetaObject::Connection heard = QObject::connect(PostMsg::instance(), &PostMsg::SigMacroDownLoadData,
                                                                   [&changes] { changes.append(lastChangeId()); });
            QVERIFY(sim::cutAfter(cut == sim::Cut::Silent ? kMouse : QStringLiteral("receiver"), k, cut));
            QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
            const bool saved = page.save();
            QObject::disconnect(heard);
            QVERIFY2(saved, where.constData());
            QCOMPARE(changes.size(), four.size());
            bool done = true;
            for (const quint64 id : changes)
                done = done && changeOutcome(id) == 1;

            // Never a mix of the two event lists.
            const FlashDataMap held = mouseFlash();
            int holdingNew = 0;
            for (const int b : four) {
                const bool parked = held.buttonFunctions[b].type == 0;
                QVERIFY2(plays(held, b, kFirstMacro) || playsSaved(held, b) || parked,
                         qPrintable(QStringLiteral("%1: button %2").arg(QString::fromLatin1(where)).arg(b)));
                holdingNew += playsSaved(held, b) ? 1 : 0;
            }
            if (done) {
                QCOMPARE(holdingNew, four.size());
                QCOMPARE(offline.count(), 0);
                settleLink();
                for (const int b : four)
                    QCOMPARE(page.label(b), page.macroLabel());
                continue;
            }
            // One save, one notice (it comes through the event loop).
            QVERIFY2(waitUntil([&] { return offline.count() >= 1; }, 60000), where.constData());
            QVERIFY2(offline.count() == 1, where.constData());
            // The whole save is noted: every button that does not hold the
            // new events yet, with the events it is to get.
            Writer::instance()->waitForNotesForTests();
            const QList<cutnote::Note> notes = cutnote::load(cacheName);
            for (const int b : four) {
                if (playsSaved(held, b))
                    continue;
                const int function =
                    int(offsetof(FlashDataMap, buttonFunctions) + sizeof(ButtonFunction) * std::size_t(b));
                const int macro = int(offsetof(FlashDataMap, macros) + sizeof(MacroRecord) * std::size_t(b));
                bool covered = false;
                for (const cutnote::Note &note : notes)
                    covered = covered || (note.sets(function) && note.sets(macro) && playsSaved(note.target, b));
                QVERIFY2(
                    covered,
                    qPrintable(QStringLiteral("%1: button %2 is not noted").arg(QString::fromLatin1(where)).arg(b)));
            }

            // The mouse read again: the save is finished on every button
            // still owed it, the page shows the macro on all four, and the
            // user hears of that once.
            QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
            cutlink::RefillSeen reread;
            restoreLink(cut);
            QVERIFY2(waitUntil(
                         [&] {
                             if (reread.isEmpty() || !currentFlashDataIsOpenDevice() || !linkAtRest())
                                 return false;
                             for (const int b : four)
                                 if (!playsSaved(currentFlashData, b) || page.label(b) != page.macroLabel())
                                     return false;
                             return true;
                         },
                         60000),
                     where.constData());
            settleLink();
            FlashDataMap onMouse;
            QVERIFY(sim::flashRecord(kMouse, &onMouse));
            for (const int b : four)
                QVERIFY2(
                    playsSaved(onMouse, b),
                    qPrintable(
                        QStringLiteral("%1: button %2 keeps the old events").arg(QString::fromLatin1(where)).arg(b)));
            QCOMPARE(finished.count(), holdingNew == four.size() ? 0 : 1);
            QCOMPARE(offline.count(), 1);
            QVERIFY2(cutnote::load(cacheName).isEmpty(), where.constData());
        }
    }
};

VELMORAX_TEST_MAIN(TestMacroSave)
#include "tst_macrosave.moc"
