// A button binding while the user presses the mouse's own buttons (its DPI,
// report-rate and configuration-slot buttons) during each of its steps, over
// a slow link, and a binding over a very slow link: the change lands only in
// the slot it was made in, what the mouse changed itself stays, no silence is
// told while the mouse answers, and the window never waits for the mouse.

#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/delayscale.h"
#include "support/macrofixture.h"
#include "support/modalhandler.h"
#include "support/testmain.h"
#include "support/writerwait.h"

#include "app/macrostore.h"
#include "device/linkcontrols.h"
#include "device/writer.h"
#include "pages/macro/macro.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

using cutlink::linkAtRest;
using cutlink::MainWindowStandIn;
using cutlink::settleLink;
using cutlink::waitUntil;

namespace {

namespace sim = hidusb::sim;
using buttonpagetest::altF4;
using buttonpagetest::ctrlShiftA;
using buttonpagetest::kFirstMacro;
using buttonpagetest::kMouse;
using buttonpagetest::kSavedMacro;
using buttonpagetest::macroOf;
using buttonpagetest::slotRecord;

// Its key sequence spans more than one block of the mouse's image: a re-key
// takes three steps (park, keys, function).
constexpr int kButton = 1;

bool holds(const FlashDataMap &r, const KeyComboRecord &keys)
{
    return buttonpagetest::holdsKeys(r, kButton, keys);
}

// Whether the mouse ends up holding what `holds` looks for in its first
// slot, once change `id` has ended and the link is at rest. The program
// waits a set time for the mouse to confirm a step; a machine busy enough to hand the confirmation over later
// fails the step, and the program reads the mouse again and finishes the
// change from its note. What the mouse holds then tells whether the change
// went, not how fast the machine ran.
bool mouseEndsWith(quint64 id, const std::function<bool(const FlashDataMap &)> &holds)
{
    return writerwait::ended(id, 60000) && waitUntil([&] { return holds(slotRecord(0)) && linkAtRest(); }, 60000);
}

// Three more presses of the slot button go round to the first slot, where
// the binding the switch paused is finished once its record has been read.
void backToTheFirstSlotFinished()
{
    for (int i = 0; i < 3; ++i) {
        QVERIFY(sim::pressSlotButton(kMouse));
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
    }
    QCOMPARE(sim::activeSlot(kMouse), 0);
    QVERIFY(waitUntil([] { return holds(slotRecord(0), altF4()) && linkAtRest(); }, 60000));
    settleLink();
    QVERIFY(holds(currentFlashData, altF4()));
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

// The user's actions that change buttons: a binding on the button page, and
// on the macro page the deletion, the save and the rename of a macro bound
// to a button.
enum class Action { Binding, Deletion, Save, Rename };

// A macro bound to a button of the first model, whose default is a key
// combination; its events span more than one block of the mouse's image.
constexpr int kMacroButton = 7;

// The steps the writer has sent so far: each goes to the library as one
// watched record send.
int stepSends()
{
    int sends = 0;
    for (const sim::JournalEntry &e : sim::journal())
        sends += e.function == QLatin1String("ProtocolDataUpdate") && e.arguments.startsWith(QLatin1String("watched"));
    return sends;
}

} // namespace

Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(Action)

class TestBindingRace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { testdelays::shrink(0.25); }

    void cleanup() { cutlink::endLink(); }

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
        const FlashDataMap slotBefore = slotRecord(0);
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
            // What the mouse's own button changed is not taken back.
            if (press == Press::Dpi)
                QVERIFY(onMouse.activeDpiStage != slotBefore.activeDpiStage);
            else
                QVERIFY(onMouse.reportRate != slotBefore.reportRate);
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
        backToTheFirstSlotFinished();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(offline.count(), 0);
        // Told as the button change the slot switch paused, not as one the
        // silence of the mouse cut off.
        for (const QList<QVariant> &told : finished) {
            const CutFinish what = told.at(0).value<CutFinish>();
            QCOMPARE(what.cause, CutFinish::SlotSwitch);
            QVERIFY(!what.import);
        }
    }

    // The mouse's slot button pressed while a record of the receiver is on
    // the link, a binding waiting behind it: the binding was made in the
    // first slot and goes nowhere else. The second slot keeps its whole
    // record; back in the first, the binding is finished there. The exchange
    // ends once the program has heard of the switch, or (as on a busy
    // machine) only once it has read the second slot's record too: the
    // binding is noted over the first slot's record all the same.
    void slotButtonWhileTheReceiverIsAsked_data()
    {
        QTest::addColumn<bool>("newSlotReadFirst");
        QTest::newRow("the switch heard") << false;
        QTest::newRow("the second slot read before the exchange ends") << true;
    }
    void slotButtonWhileTheReceiverIsAsked()
    {
        QFETCH(bool, newSlotReadFirst);
        Page page;
        QVERIFY(currentFlashDataIsOpenDevice());
        const FlashDataMap otherSlotBefore = slotRecord(1);
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        // The switch is pressed from the receiver's exchange, which ends only
        // once the program has heard of it.
        Writer::Change asked;
        asked.kind = Writer::Kind::Receiver;
        asked.readOnly = true;
        asked.receiverSend = [newSlotReadFirst] {
            const auto dumpsParsed = [] {
                int n = 0;
                for (const sim::JournalEntry &e : sim::journal())
                    n += e.function == QLatin1String("ProtocolDataParser") ? 1 : 0;
                return n;
            };
            const int parsed = dumpsParsed();
            if (!sim::pressSlotButton(kMouse) || !sim::waitIdle(30000))
                return false;
            if (!newSlotReadFirst)
                return true;
            // The switch's report comes before the read it asks for, so
            // once a dump has been parsed since the press, the wait for the
            // new slot's record ends only as the program takes it in.
            QDeadlineTimer deadline(30000);
            while ((dumpsParsed() == parsed || slotReadPending()) && !deadline.hasExpired())
                QThread::msleep(1);
            return !deadline.hasExpired();
        };
        const quint64 receiver = Writer::instance()->submit(std::move(asked));
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        const quint64 binding = lastChangeId();
        QVERIFY(binding > receiver);
        QVERIFY(writerwait::held(receiver, 60000));
        QVERIFY(writerwait::ended(binding, 60000));
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        settleLink();
        QCOMPARE(sim::activeSlot(kMouse), 1);
        QVERIFY(pagetest::sameRecord(slotRecord(1), otherSlotBefore));
        QVERIFY(pagetest::sameRecord(currentFlashData, otherSlotBefore));

        backToTheFirstSlotFinished();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(pagetest::sameRecord(slotRecord(1), otherSlotBefore));
        QCOMPARE(offline.count(), 0);
    }

    // The DPI button pressed while the program reads the mouse again (as
    // after a failed step), with a binding on its way or nothing: the read
    // it takes was answered before the press, whose report waits behind
    // that read, while a later read that holds the new stage has already
    // come in. Neither the binding's next step nor the record sent back
    // after the read carries the old stage: the stage the mouse changed
    // stays, on the mouse and in the program.
    void dpiPressedWhileTheMouseIsReadAgain_data()
    {
        QTest::addColumn<bool>("binding");
        QTest::addColumn<int>("roundTrip");
        for (const int roundTrip : {0, 8, 40}) {
            QTest::addRow("binding, round trip %d ms", roundTrip) << true << roundTrip;
            QTest::addRow("nothing else, round trip %d ms", roundTrip) << false << roundTrip;
        }
    }
    void dpiPressedWhileTheMouseIsReadAgain()
    {
        QFETCH(bool, binding);
        QFETCH(int, roundTrip);
        Page page;
        const FlashDataMap otherSlotBefore = slotRecord(1);
        const FlashDataMap before = slotRecord(0);
        QVERIFY(before.dpiStageCount > 1);
        MainWindowStandIn mainWindow;
        sim::setRoundTrip(roundTrip);
        // Every read asked is answered: the library has taken it in, while
        // the program, whose thread this is, has taken none of it yet.
        const auto readsAnswered = [] {
            QDeadlineTimer deadline(30000);
            while (ProtocolDataReadsPending() > 0 && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            return ProtocolDataReadsPending() == 0;
        };
        quint64 change = 0;
        if (binding) {
            QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
            change = lastChangeId();
        }
        // The binding's first step is on the link. From here until the end
        // is waited for, the program's thread serves no event.
        beginAttach(currentDevice.get());
        QVERIFY(UsbServer_ReadAllFlashData());
        QVERIFY(readsAnswered());
        QVERIFY(sim::pressDpiButton(kMouse));
        const quint8 pressed = slotRecord(0).activeDpiStage;
        QVERIFY(pressed != before.activeDpiStage);
        QVERIFY(UsbServer_ReadAllFlashData());
        QVERIFY(readsAnswered());

        if (binding)
            QVERIFY(writerwait::held(change, 60000));
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        settleLink();
        const FlashDataMap onMouse = slotRecord(0);
        QCOMPARE(onMouse.activeDpiStage, pressed);
        FlashDataMap expected = before;
        expected.activeDpiStage = pressed;
        if (binding) {
            QVERIFY(holds(onMouse, altF4()));
            expected.buttonFunctions[kButton] = onMouse.buttonFunctions[kButton];
            expected.keyCombos[kButton] = altF4();
        }
        QVERIFY(pagetest::sameRecord(onMouse, expected));
        QVERIFY(pagetest::sameRecord(currentFlashData, onMouse));
        QVERIFY(pagetest::sameRecord(slotRecord(1), otherSlotBefore));
    }

    // Over a very slow link the window goes on: the click's handler returns
    // to the event loop before the mouse answered anything of the change, a
    // timer fires while the first step waits for its answers, and a click
    // made during the change is handled while it is still on its way. What
    // is checked is the order of the events, not the time they took: none
    // of it depends on how fast the machine runs.
    void slowLinkNeverHoldsTheWindow()
    {
        // The program's own confirmation wait, longer than the round trip.
        testdelays::shrink(1.0);
        Page page;
        constexpr int kRoundTrip = 300;
        const int sendsBefore = stepSends();
        const sim::Counters before = sim::counters();
        sim::setRoundTrip(kRoundTrip);

        quint64 first = 0, second = 0;
        bool secondTaken = false;
        int ticksWhileTheFirstStepWaits = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!first || changeOutcome(first) >= 0)
                return;
            const sim::Counters now = sim::counters();
            // The first step is out, and none of its answers came back yet.
            if (now.packetsToDevice > before.packetsToDevice && now.packetsFromDevice == before.packetsFromDevice)
                ++ticksWhileTheFirstStepWaits;
            if (second)
                return;
            // A click on another button while the change is on the link:
            // taken at once, sent in its turn.
            secondTaken = page.page->assignKeyCombination(2, QStringLiteral("Ctrl+Shift+A"));
            second = lastChangeId();
            QVERIFY(secondTaken);
            QVERIFY(second != first);
            QCOMPARE(changeOutcome(first), -1);
            QCOMPARE(changeOutcome(second), -1);
        });
        tick.start(10);

        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        first = lastChangeId();
        // Back in the event loop with nothing of the change confirmed: no
        // more than its first step went out, its outcome is not known, and
        // the button keeps its label until the mouse holds the change.
        QVERIFY2(stepSends() - sendsBefore <= 1,
                 qPrintable(QStringLiteral("%1 steps sent in the handler").arg(stepSends() - sendsBefore)));
        QCOMPARE(changeOutcome(first), -1);
        QCOMPARE(page.label(), QStringLiteral("Ctrl+Shift+A"));

        QVERIFY(writerwait::held(first, 60000));
        QVERIFY(secondTaken);
        QVERIFY(writerwait::held(second, 60000));
        QVERIFY2(ticksWhileTheFirstStepWaits > 0, "no timer fired while the first step waited for the mouse");
        QVERIFY(holds(slotRecord(0), altF4()));
        QCOMPARE(page.label(), QStringLiteral("Alt+F4"));
        settleLink();
        testdelays::shrink(0.25);
    }

    // At a fast link (8 ms) too, the handler of each action that changes
    // buttons only hands the change over: when it returns, a change was
    // taken, nothing of it has gone to the mouse and its outcome is not
    // known; the mouse holds it afterwards. How long a handler takes is
    // measured in the Release benchmark, not here under the sanitizers.
    void actionHandlersHandTheChangeOver_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("binding") << Action::Binding;
        QTest::newRow("deletion of a bound macro") << Action::Deletion;
        QTest::newRow("save of a bound macro") << Action::Save;
        QTest::newRow("rename of a bound macro") << Action::Rename;
    }
    void actionHandlersHandTheChangeOver()
    {
        QFETCH(Action, action);
        QVERIFY(macrotest::emptyFolder());
        macrotest::writeMacro("first", kFirstMacro);
        const MacroRecord first = macroOf(kFirstMacro, "first");
        buttonpagetest::Fixture page([&first](FlashDataMap &r) {
            r.buttonFunctions[kButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
            r.keyCombos[kButton] = ctrlShiftA();
            r.buttonFunctions[kMacroButton] = ButtonFunction{6, quint8(kMacroButton), 1};
            r.macros[kMacroButton] = first;
            r.keyCombos[kMacroButton] = altF4();
        });
        currentDevice.update([](DeviceAllInfo &d) { d.modelIndex = 1; });
        page.page->SlotUpDataButtonUIB(page.start);
        devicePageActive = 1;
        deviceOnline = true;
        emit PostMsg::instance()->SigAddMacroButton();
        settleLink();
        const auto macroLabel = [&] { return page.page->selector(kMacroButton)->text(); };
        QCOMPARE(macroLabel(), page.page->macroLabelPrefix() + "first");
        sim::setRoundTrip(8);

        const int sends = stepSends();
        const quint64 taken = lastChangeId();
        // Right after a handler returned.
        const auto handedOver = [&] {
            QVERIFY(lastChangeId() > taken);
            QCOMPARE(stepSends(), sends);
            QCOMPARE(changeOutcome(lastChangeId()), -1);
        };
        std::unique_ptr<Macro> macro;
        if (action == Action::Save || action == Action::Rename) {
            macro = std::make_unique<Macro>(nullptr);
            macro->show();
            QListWidget *list = macrotest::child<QListWidget>(*macro, "listWidgetHong");
            const QList<QListWidgetItem *> found = list->findItems("first", Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            list->setCurrentItem(found.first());
            emit list->clicked(list->currentIndex());
        }

        switch (action) {
        case Action::Binding:
            QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
            handedOver();
            QVERIFY(mouseEndsWith(lastChangeId(), [](const FlashDataMap &r) { return holds(r, altF4()); }));
            QTRY_COMPARE(page.page->selector(kButton)->text(), QStringLiteral("Alt+F4"));
            break;
        case Action::Deletion:
            emit PostMsg::instance()->SigDeleteMacroButton(macroLabel());
            handedOver();
            QVERIFY(mouseEndsWith(lastChangeId(), [](const FlashDataMap &r) {
                return r.buttonFunctions[kMacroButton].type == buttonfn::KeyCombination;
            }));
            break;
        case Action::Rename: {
            ModalHandler modal;
            modal.queue(macrotest::enterName(QStringLiteral("renamed")));
            macro->RenameMacro();
            handedOver();
            QVERIFY(mouseEndsWith(lastChangeId(), [](const FlashDataMap &r) {
                return MacroStore::recordName(r.macros[kMacroButton]) == QStringLiteral("renamed");
            }));
            QTRY_COMPARE(macroLabel(), page.page->macroLabelPrefix() + "renamed");
            break;
        }
        case Action::Save: {
            QListWidget *events = macrotest::child<QListWidget>(*macro, "listWidgetKey");
            events->clear();
            for (const MacroEvent &e : MacroStore::parse(kSavedMacro).events)
                events->addItem(macro->makeEventItem(e));
            macro->eventsModified = true;
            // The bound button gets the saved events after a pause, from
            // the macro page's handler of this signal; this one, connected
            // after the page's, runs right after it.
            bool resent = false;
            const QMetaObject::Connection afterThePage =
                connect(PostMsg::instance(), &PostMsg::SigMacroDownLoadData, this, [&] {
                    resent = true;
                    handedOver();
                });
            const auto unhook = qScopeGuard([&] { disconnect(afterThePage); });
            macro->on_Save_clicked();
            // The save itself sends nothing: the file is written, the button
            // follows after the pause.
            QCOMPARE(stepSends(), sends);
            QTRY_VERIFY_WITH_TIMEOUT(resent, 60000);
            const MacroRecord saved = macroOf(kSavedMacro, "first");
            QVERIFY(mouseEndsWith(lastChangeId(), [&saved](const FlashDataMap &r) {
                return std::memcmp(&r.macros[kMacroButton], &saved, sizeof saved) == 0;
            }));
            break;
        }
        }
        settleLink();
        devicePageActive = 0;
    }

    // Over the same slow link the mouse holds a binding within three round
    // trips and a packet time per block: each of its three steps (park,
    // keys, function) goes out as one burst of blocks and waits for their
    // answers once, and nothing else - no question, no read back, no block
    // sent again - goes to the mouse. Counted, not timed.
    void slowLinkBindingTakesThreeRoundTrips()
    {
        testdelays::shrink(1.0);
        Page page;
        constexpr int kRoundTrip = 300;
        const int sendsBefore = stepSends();
        const int journalBefore = sim::journal().size();
        sim::resetCounters();
        sim::setRoundTrip(kRoundTrip);
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::held(lastChangeId(), 60000));
        settleLink();
        const sim::Counters link = sim::counters();
        QCOMPARE(stepSends() - sendsBefore, 3);
        QVERIFY(link.recordBlocksWritten >= 3);
        QCOMPARE(link.packetsToDevice, link.recordBlocksWritten);
        QCOMPARE(link.packetsFromDevice, link.packetsToDevice);
        // No call that waits for the mouse on the caller's side.
        const QVector<sim::JournalEntry> journal = sim::journal();
        for (int i = journalBefore; i < journal.size(); ++i)
            QVERIFY2(!journal[i].function.contains(QLatin1String("Confirmed"))
                         && journal[i].function != QLatin1String("UsbServer_ReadAllFlashData"),
                     qPrintable(journal[i].function));
        QVERIFY(holds(slotRecord(0), altF4()));
        QCOMPARE(page.label(), QStringLiteral("Alt+F4"));
        testdelays::shrink(0.25);
    }
};

VELMORAX_TEST_MAIN(TestBindingRace)
#include "tst_bindingrace.moc"
