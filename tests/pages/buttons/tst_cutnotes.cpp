// The notes of cut changes through the real pages: a note belongs to the
// mouse it was made on and is finished only there; Restore defaults voids
// every note of the mouse; a setting cut alone is told as a change when it
// is finished; a finish leaves no button parked, and gives no
// button back a binding the user changed since; a note is finished only
// when what it sends is what a page of the model writes; a note that cannot
// be written is told, and the change goes all the same; and the changes of
// one action never wait for the disk to sync an earlier note.

#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/delayscale.h"
#include "support/macrofixture.h"
#include "support/modalhandler.h"
#include "support/testmain.h"
#include "support/writerwait.h"

#include "app/macrostore.h"
#include "app/textcatalogue.h"
#include "app/widgets/notices.h"
#include "device/cutnote.h"
#include "device/firmwarecheck.h"
#include "device/linkcontrols.h"
#include "device/notekeeper.h"
#include "device/worker.h"
#include "device/writer.h"
#include "pages/buttons/debouncetime.h"
#include "pages/macro/macro.h"
#include "pages/settings/formsetting.h"
#include "shell/dialogmain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>

using cutlink::linkAtRest;
using cutlink::MainWindowStandIn;
using cutlink::settleLink;
using cutlink::waitUntil;

namespace {

namespace sim = hidusb::sim;
using buttonpagetest::altF4;
using buttonpagetest::ctrlShiftA;
using buttonpagetest::kMouse;
using pagetest::sameRecord;

// A re-key of it takes three steps (park, keys, function).
constexpr int kButton = 1;

// A note of slot `slot` that owes every byte in which `target` differs from
// `before`, as the writer notes a change cut off.
cutnote::Note noteBetween(int slot, const FlashDataMap &before, const FlashDataMap &target)
{
    cutnote::Note note;
    note.slot = slot;
    note.mask = QByteArray(int(sizeof(FlashDataMap)), '\0');
    for (int i = 0; i < int(sizeof(FlashDataMap)); ++i)
        if (recordBytes(before)[i] != recordBytes(target)[i])
            note.mask[i] = 1;
    note.before = before;
    note.target = target;
    return note;
}

bool holds(const FlashDataMap &r, const KeyComboRecord &keys)
{
    return buttonpagetest::holdsKeys(r, kButton, keys);
}

FlashDataMap recordOf(const QString &mouse, int slot = -1)
{
    FlashDataMap r{};
    sim::flashRecord(mouse, &r, slot);
    return r;
}

QString noteName()
{
    return cacheNameForId(currentDevice.get().id);
}

// `note` found at start: the writer knows nothing yet, and reads the mouse
// and its slot. True once the note is gone (finished or dropped) and the
// link at rest.
bool readWithNoteFound(const cutnote::Note &note)
{
    Writer::instance()->resetForTests();
    if (!cutnote::save(noteName(), {note}))
        return false;
    sim::resetCounters();
    UsbServer_ReadAllFlashData();
    UsbServer_ReadConfig();
    if (!waitUntil([] { return cutnote::load(noteName()).isEmpty() && linkAtRest(); }, 60000))
        return false;
    settleLink();
    return true;
}

// The button page over the mouse, button 1 on Ctrl+Shift+A, the mouse's
// reports reaching the program as on the device page, the slot it holds
// known.
struct Page : buttonpagetest::Fixture
{
    // `factory`: the button keeps its factory function instead. `more`:
    // what else the mouse holds.
    explicit Page(bool factory = false, const std::function<void(FlashDataMap &)> &more = {})
        : buttonpagetest::Fixture([factory, more](FlashDataMap &r) {
              if (more)
                  more(r);
              if (factory)
                  return;
              r.buttonFunctions[kButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
              r.keyCombos[kButton] = ctrlShiftA();
          })
    {
        devicePageActive = 1;
        deviceOnline = true;
        restartReportLink();
        UsbServer_ReadConfig();
        settleLink();
    }
    ~Page() { devicePageActive = 0; }
};

// Presses the mouse's slot button once `packets` packets have gone to it.
struct SlotPressAfter
{
    QTimer poll;
    bool pressed = false;
    explicit SlotPressAfter(quint64 packets)
    {
        QObject::connect(&poll, &QTimer::timeout, [this, packets] {
            if (pressed || sim::counters().packetsToDevice < packets)
                return;
            pressed = true;
            sim::pressSlotButton(kMouse);
        });
        poll.start(0);
    }
};

// What choosing a device in the list does: the worker takes the entry and
// reads the device in a pass of its own.
void openThrough(const QString &receiver)
{
    QVERIFY(waitUntil([] { return !workerThread->isRunning(); }, 30000));
    const DeviceAllInfo entry = cutlink::chooseListEntry(receiver, 0);
    runRequested = true;
    workerThread->start();
    QVERIFY2(
        waitUntil(
            [&] { return currentDevice.get().path == entry.path && currentFlashDataIsOpenDevice() && linkAtRest(); },
            60000),
        qPrintable(QStringLiteral("the device opened %1, its record read %2 (a slot read owed %3), a pass running "
                                  "%4, a restart owed %5, a silence looked for %6, the writer idle %7, the mouse "
                                  "answers %8")
                       .arg(currentDevice.get().path == entry.path)
                       .arg(currentFlashDataIsOpenDevice())
                       .arg(slotReadPending())
                       .arg(workerThread->isRunning())
                       .arg(bool(restartPending))
                       .arg(bool(offlinePending))
                       .arg(writerIdle())
                       .arg(openDeviceAnswers())));
    settleLink();
}

// Confirms Restore defaults on the settings page and lets its wait notice
// run to its end; each page marks itself refilled by the cleared record.
void restoreDefaults()
{
    FormSetting settings;
    const QMetaObject::Connection refills = QObject::connect(
        PostMsg::instance(), &PostMsg::SigForm, PostMsg::instance(),
        [] {
            sensorPageRefreshed = true;
            lightPageRefreshed = true;
            buttonPageRefreshed = true;
        },
        Qt::BlockingQueuedConnection);
    auto unhook = qScopeGuard([&] { QObject::disconnect(refills); });
    ModalHandler modals;
    modals.queue([](QDialog *d) { d->findChild<QToolButton *>(QStringLiteral("OK"))->click(); });
    modals.queue([](QDialog *) {});
    settings.findChild<QToolButton *>(QStringLiteral("Reset"))->click();
    QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
    settleLink();
}

// Goes round the mouse's slots with its own button until it is in `slot`
// again, each slot's record read.
void pressSlotsUntil(int slot)
{
    for (int i = 0; i < hidusb::kConfigSlots && sim::activeSlot(kMouse) != slot; ++i) {
        QVERIFY(sim::pressSlotButton(kMouse));
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
    }
    QCOMPARE(sim::activeSlot(kMouse), slot);
}

enum class Crafted {
    Sound,
    HeldKey,
    Count255,
    NoOption,
    DpiLockNoCode,
    OtherButtonsMacro,
    StageInRange,
    StagePastCount
};

// A setting no page writes, held by the mouse before a note is finished.
enum class OddMouse { None, Debounce31, SleepFF };
// The setting a note owes.
enum class NoteSets { Rate500, Rate255, Rate8000, StageCodeFF, LodFF };

// What cuts a change before its finish is told.
enum class CutBy {
    Quit,             // a binding in its pause, the program closed
    Kill,             // a binding in its pause, the program killed
    ImportKilled,     // a file in its start pause, the program killed
    ImportPulledOut,  // a file on its way, the receiver pulled out
    OtherMouseOpened, // a binding in its pause, another mouse opened (and cut there)
};

// The main window as it tells of a finished change: not shown, so the list
// of devices it would build never is (the tests open the mice themselves).
// The offline notice a silence raises is closed.
struct WindowWords
{
    DialogMain window;
    ModalHandler modals;
    ~WindowWords() { stopDeviceWatch(); }
    // The words of the finish notices on screen.
    static QStringList told()
    {
        QStringList words;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<CutFinished *>(w) && w->isVisible())
                words << w->findChild<QLabel *>(QStringLiteral("label"))->text();
        return words;
    }
};

constexpr int kMacroButtons[] = {1, 2, 3, 4, 5};
const QByteArray kFirstMacro = "1\n0x04 1 0\n20ms\n0x05 1 0\n20ms\n0x05 1 1\n20ms\n0x04 1 1\n";

} // namespace

Q_DECLARE_METATYPE(Crafted)
Q_DECLARE_METATYPE(OddMouse)
Q_DECLARE_METATYPE(NoteSets)
Q_DECLARE_METATYPE(CutBy)
Q_DECLARE_METATYPE(hidusb::sim::Cut)

class TestCutNotes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        testdelays::shrink(0.25);
        loadTextCatalogue();
        setFirmwareImageFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/no-firmware-images"));
        QVERIFY(scenarioDir.isValid());
    }

    void cleanup()
    {
        NoteKeeper::setSyncHookForTests(nullptr);
        qunsetenv("VELMORAX_DEVICES");
        cutlink::endLink();
    }

    // Mouse A's binding is cut by pulling its receiver out; mouse B, of the
    // same model on a receiver of its own, is opened meanwhile and gets a
    // binding of its own in the same slot, noted and held: B keeps its record
    // but for its own binding, also once read again, and A's note stays, to
    // be finished on A once it is back.
    void noteBelongsToTheMouseItWasMadeOn()
    {
        useTwoMice();
        Page page;
        QVERIFY(sim::deviceIds().contains(QStringLiteral("mouse2")));
        QVERIFY(sim::factoryReset(QStringLiteral("mouse2")));
        const FlashDataMap bBefore = recordOf(QStringLiteral("mouse2"));
        MainWindowStandIn mainWindow;
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);

        QVERIFY(sim::pullOutAfter(QStringLiteral("receiver"), 2));
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::ended());
        QCOMPARE(changeOutcome(lastChangeId()), 0);
        QVERIFY(!holds(recordOf(kMouse), altF4()));
        QVERIFY(writerwait::idle());
        const QString notes = noteName();
        QCOMPARE(cutnote::load(notes).size(), 1);

        openThrough(QStringLiteral("receiver2"));
        QCOMPARE(cacheNameForId(currentDevice.get().id), notes);
        QVERIFY(sameRecord(recordOf(QStringLiteral("mouse2")), bBefore));
        QVERIFY(sameRecord(currentFlashData, bBefore));
        QCOMPARE(finished.count(), 0);
        const QList<cutnote::Note> kept = cutnote::load(notes);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().sets(int(offsetof(FlashDataMap, keyCombos) + sizeof(KeyComboRecord) * kButton)));

        // B's own binding, on another button, in the slot of A's note.
        constexpr int kBButton = kButton + 1;
        QCOMPARE(sim::activeSlot(QStringLiteral("mouse2")), kept.first().slot);
        QVERIFY(page.page->assignKeyCombination(kBButton, QStringLiteral("Ctrl+Shift+A")));
        QVERIFY(writerwait::held());
        const auto bHoldsItsOwn = [&bBefore] {
            const FlashDataMap b = recordOf(QStringLiteral("mouse2"));
            return buttonpagetest::holdsKeys(b, kBButton, ctrlShiftA())
                   && std::memcmp(&b.buttonFunctions[kButton], &bBefore.buttonFunctions[kButton],
                                  sizeof(ButtonFunction))
                          == 0
                   && std::memcmp(&b.keyCombos[kButton], &bBefore.keyCombos[kButton], sizeof(KeyComboRecord)) == 0;
        };
        QVERIFY(bHoldsItsOwn());
        UsbServer_ReadAllFlashData();
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        settleLink();
        QVERIFY(bHoldsItsOwn());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(cutnote::load(notes).size(), 1);

        QVERIFY(sim::plug(QStringLiteral("receiver")));
        openThrough(QStringLiteral("receiver"));
        QVERIFY(waitUntil([] { return holds(recordOf(kMouse), altF4()) && linkAtRest(); }, 60000));
        settleLink();
        QVERIFY(holds(currentFlashData, altF4()));
        QVERIFY(bHoldsItsOwn());
        QCOMPARE(finished.count(), 1);
        QVERIFY(cutnote::load(notes).isEmpty());
    }

    // A binding still waiting in its action's pause when the user opens
    // another mouse of the same model: it was asked of the first mouse, so
    // it is noted for that one, never sent to the second, and finished once
    // the first is opened again.
    void waitingChangeStaysWithItsMouseWhenAnotherIsOpened()
    {
        useTwoMice();
        Page page;
        QVERIFY(sim::factoryReset(QStringLiteral("mouse2")));
        const FlashDataMap bBefore = recordOf(QStringLiteral("mouse2"));
        MainWindowStandIn mainWindow;
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        const QString notes = noteName();
        quint64 change = 0;
        {
            // A pause far past the test: only the other mouse's opening ends
            // the wait.
            WriteAction action(WriteAction::OfflineNotice, 3600 * 1000);
            QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4"), action.token()));
            change = lastChangeId();
        }
        QCOMPARE(changeOutcome(change), -1);

        openThrough(QStringLiteral("receiver2"));
        QCOMPARE(changeOutcome(change), 0);
        QVERIFY(sameRecord(recordOf(QStringLiteral("mouse2")), bBefore));
        QVERIFY(!holds(recordOf(kMouse), altF4()));
        Writer::instance()->waitForNotesForTests();
        QCOMPARE(cutnote::load(notes).size(), 1);

        openThrough(QStringLiteral("receiver"));
        QVERIFY(waitUntil([] { return holds(recordOf(kMouse), altF4()) && linkAtRest(); }, 60000));
        settleLink();
        QVERIFY(holds(currentFlashData, altF4()));
        QVERIFY(sameRecord(recordOf(QStringLiteral("mouse2")), bBefore));
        QCOMPARE(finished.count(), 1);
        Writer::instance()->waitForNotesForTests();
        QVERIFY(cutnote::load(notes).isEmpty());
    }

    // A file chosen over the first slot, handed over in an action still in
    // its pause once the mouse is in the second slot, and another mouse of
    // the same model opened meanwhile: it is noted for the first slot, where
    // it was made, not for the slot the mouse is in; back on the first mouse
    // the second slot stays as it was, and the file is finished once the
    // mouse is in the first slot again.
    void waitingChangeIsNotedForItsOwnSlotWhenAnotherMouseIsOpened()
    {
        useTwoMice();
        Page page;
        QCOMPARE(sim::activeSlot(kMouse), 0);
        MainWindowStandIn mainWindow;
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        FlashDataMap file = recordOf(kMouse);
        file.buttonFunctions[kButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
        file.keyCombos[kButton] = altF4();
        const ChangePlace chosen = changePlaceNow();
        QCOMPARE(chosen.slot, 0);
        pressSlotsUntil(1);
        settleLink();
        // The button plays the same in both slots, so that a finish in the
        // wrong one would find there what the change found.
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Ctrl+Shift+A")));
        QVERIFY(writerwait::held());
        settleLink();
        const FlashDataMap secondBefore = recordOf(kMouse, 1);
        QVERIFY(holds(secondBefore, ctrlShiftA()));

        quint64 change = 0;
        {
            // A pause far past the test: only the other mouse's opening ends
            // the wait.
            WriteAction action(WriteAction::CallerTells, 3600 * 1000);
            QCOMPARE(replaceRecord(file, action.token(), chosen), RecordWrite::Taken);
            change = lastChangeId();
        }
        QCOMPARE(changeOutcome(change), -1);
        openThrough(QStringLiteral("receiver2"));
        QCOMPARE(changeOutcome(change), 0);
        Writer::instance()->waitForNotesForTests();
        QCOMPARE(cutnote::load(noteName()).size(), 1);

        openThrough(QStringLiteral("receiver"));
        QCOMPARE(sim::activeSlot(kMouse), 1);
        settleLink();
        QVERIFY(sameRecord(recordOf(kMouse, 1), secondBefore));
        QCOMPARE(finished.count(), 0);
        pressSlotsUntil(0);
        QVERIFY(waitUntil([] { return holds(recordOf(kMouse, 0), altF4()) && linkAtRest(); }, 60000));
        settleLink();
        QVERIFY(sameRecord(recordOf(kMouse, 1), secondBefore));
        QCOMPARE(finished.count(), 1);
    }

    // A configuration file chosen over one mouse and handed over once the
    // user has opened another mouse of the same model (on a receiver of its
    // own): it was the first mouse's, so nothing of it reaches the second.
    void fileChosenOverAnotherMouseIsNotSent()
    {
        useTwoMice();
        Page page;
        QVERIFY(sim::factoryReset(QStringLiteral("mouse2")));
        const FlashDataMap bBefore = recordOf(QStringLiteral("mouse2"));
        MainWindowStandIn mainWindow;
        FlashDataMap file = recordOf(kMouse);
        file.buttonFunctions[kButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
        file.keyCombos[kButton] = altF4();
        file.reportRate = bBefore.reportRate == 1 ? 2 : 1;
        const ChangePlace chosen = changePlaceNow();

        openThrough(QStringLiteral("receiver2"));
        QCOMPARE(cacheNameForId(currentDevice.get().id), noteName());
        sim::resetCounters();
        WriteAction action(WriteAction::CallerTells);
        if (replaceRecord(file, action.token(), chosen) == RecordWrite::Taken) {
            QVERIFY(writerwait::ended());
            QCOMPARE(changeOutcome(lastChangeId()), 0);
        }
        QVERIFY(writerwait::idle());
        settleLink();
        QCOMPARE(sim::counters().recordBlocksWritten, quint64(0));
        QVERIFY(sameRecord(recordOf(QStringLiteral("mouse2")), bBefore));
        QVERIFY(sameRecord(currentFlashData, bBefore));
    }

    // A binding of the first slot paused by the mouse's slot button, then
    // Restore defaults in the second slot: back in the first, where the
    // button has its factory function again as before the binding, the
    // paused binding does not come back (the user asked for defaults).
    void restoreDefaultsVoidsEveryNote()
    {
        Page page(true);
        MainWindowStandIn mainWindow;
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        sim::resetCounters();
        sim::setRoundTrip(8);
        SlotPressAfter press(1);
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::ended());
        QVERIFY(waitUntil([&] { return press.pressed && currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        settleLink();
        QCOMPARE(sim::activeSlot(kMouse), 1);
        QVERIFY(!holds(recordOf(kMouse, 0), altF4()));
        QVERIFY(!cutnote::load(noteName()).isEmpty());

        restoreDefaults();
        pressSlotsUntil(0);
        settleLink();
        QVERIFY(!holds(recordOf(kMouse, 0), altF4()));
        QVERIFY(!holds(currentFlashData, altF4()));
        QCOMPARE(finished.count(), 0);
    }

    // A binding cut right after its first step leaves the button parked
    // (no function): once the mouse answers, the finish brings the new
    // binding, and the button never stays without a function.
    void finishUnparksAParkedButton_data()
    {
        QTest::addColumn<sim::Cut>("cut");
        QTest::newRow("pulled out") << sim::Cut::PullOut;
        QTest::newRow("silent") << sim::Cut::Silent;
    }
    void finishUnparksAParkedButton()
    {
        QFETCH(sim::Cut, cut);
        Page page;
        MainWindowStandIn mainWindow;
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        QVERIFY(sim::cutAfter(cut == sim::Cut::Silent ? kMouse : QStringLiteral("receiver"), 1, cut));
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::ended());
        QCOMPARE(changeOutcome(lastChangeId()), 0);
        QVERIFY(writerwait::idle());
        QCOMPARE(int(recordOf(kMouse).buttonFunctions[kButton].type), int(buttonfn::Undefined));
        QVERIFY(!cutnote::load(noteName()).isEmpty());

        if (cut == sim::Cut::Silent)
            QVERIFY(sim::wake(kMouse));
        else
            QVERIFY(sim::plug(QStringLiteral("receiver")));
        // The note is taken once the mouse has been read; the link at rest,
        // its finish has ended.
        QVERIFY(waitUntil(
            [] { return cutnote::load(noteName()).isEmpty() && currentFlashDataIsOpenDevice() && linkAtRest(); },
            60000));
        settleLink();
        QVERIFY(holds(recordOf(kMouse), altF4()));
        QVERIFY(holds(currentFlashData, altF4()));
        QCOMPARE(page.page->selector(kButton)->text(), QStringLiteral("Alt+F4"));
        QCOMPARE(finished.count(), 1);
    }

    // A setting alone, cut as it goes by the mouse's slot button, is noted
    // for its slot and finished once the mouse is back there; the finish is
    // told as a change (not a button's or a file's) that a slot switch cut.
    void settingCutAloneIsToldAsAChange()
    {
        Page page;
        MainWindowStandIn mainWindow;
        QCOMPARE(sim::activeSlot(kMouse), 0);
        QStringList told;
        const QMetaObject::Connection tell =
            connect(WriteNotices::instance(), &WriteNotices::cutChangeFinished, this, [&told](CutFinish f) {
                told << QStringLiteral("%1, slot %2, cut by %3")
                            .arg(f.import         ? "a file"
                                 : f.settingsOnly ? "settings only"
                                                  : "buttons")
                            .arg(sim::activeSlot(kMouse))
                            .arg(f.cause == CutFinish::Silence      ? "silence"
                                 : f.cause == CutFinish::SlotSwitch ? "a slot switch"
                                                                    : "nothing known");
            });
        const auto untell = qScopeGuard([tell] { disconnect(tell); });
        QComboBox *debounce = page.w<DebounceTime>("DebunceButton")->comboBox();
        const int wanted = debounce->currentIndex() == 20 ? 21 : 20;

        QVERIFY(sim::pressSlotButtonAtNextSend(kMouse));
        debounce->setCurrentIndex(wanted);
        QVERIFY(writerwait::ended());
        QCOMPARE(changeOutcome(lastChangeId()), 0);
        QVERIFY(waitUntil([] { return sim::activeSlot(kMouse) == 1 && currentFlashDataIsOpenDevice() && linkAtRest(); },
                          60000));
        settleLink();
        QVERIFY(recordOf(kMouse, 0).debounceTime != wanted);
        QVERIFY(recordOf(kMouse, 1).debounceTime != wanted);
        Writer::instance()->waitForNotesForTests();
        QVERIFY(!cutnote::load(noteName()).isEmpty());
        QCOMPARE(told, QStringList());

        pressSlotsUntil(0);
        QVERIFY(waitUntil(
            [] { return cutnote::load(noteName()).isEmpty() && currentFlashDataIsOpenDevice() && linkAtRest(); },
            60000));
        settleLink();
        QCOMPARE(int(recordOf(kMouse, 0).debounceTime), wanted);
        QCOMPARE(int(currentFlashData.debounceTime), wanted);
        const QStringList finish{QStringLiteral("settings only, slot 0, cut by a slot switch")};
        QTRY_COMPARE(told, finish);
    }

    // A note of a cut binding found at start; the user disables the button
    // and the mouse takes it before the note is finished: the note made in
    // one slot while the program does not know the mouse's yet, or made
    // while the mouse's slot was not known and found once it is. The
    // finish, once the slot and its record are read, leaves the button
    // disabled: the user's newer word wins over the cut binding.
    void laterChangeOfTheButtonWinsOverItsNote_data()
    {
        QTest::addColumn<int>("noteSlot");
        QTest::addColumn<bool>("slotKnown");
        QTest::newRow("note of slot 0, slot not known yet") << 0 << false;
        QTest::newRow("note of no known slot, slot 0 known") << -1 << true;
    }
    void laterChangeOfTheButtonWinsOverItsNote()
    {
        QFETCH(int, noteSlot);
        QFETCH(bool, slotKnown);
        Page page;
        const FlashDataMap before = recordOf(kMouse);
        FlashDataMap target = before;
        target.keyCombos[kButton] = altF4();
        const cutnote::Note note = noteBetween(noteSlot, before, target);
        // The writer starts over, knowing nothing of the mouse.
        Writer::instance()->resetForTests();
        if (slotKnown) {
            UsbServer_ReadConfig();
            settleLink();
        }
        QVERIFY(cutnote::save(noteName(), {note}));
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);

        page.page->selector(kButton)->click();
        page.w("DPI_5")->click();
        QVERIFY(writerwait::held());
        QCOMPARE(int(recordOf(kMouse).buttonFunctions[kButton].type), int(buttonfn::Undefined));

        UsbServer_ReadAllFlashData();
        UsbServer_ReadConfig();
        QVERIFY(waitUntil([] { return cutnote::load(noteName()).isEmpty() && linkAtRest(); }, 60000));
        settleLink();
        const FlashDataMap onMouse = recordOf(kMouse);
        QCOMPARE(int(onMouse.buttonFunctions[kButton].type), int(buttonfn::Undefined));
        QVERIFY(!holds(onMouse, altF4()));
        QCOMPARE(int(currentFlashData.buttonFunctions[kButton].type), int(buttonfn::Undefined));
        QCOMPARE(page.page->selector(kButton)->text(), page.text("DPI_5"));
        QCOMPARE(finished.count(), 0);
    }

    // A binding made before the mouse told its slot, cut by pulling the
    // receiver out, is finished in the slot it was made in: placed in the
    // slot the mouse tells once it answers again, but not when it was heard
    // switching meanwhile (then it waits, of no known slot, until the mouse
    // is back in a slot whose record it fits). A note an earlier run left of
    // no known slot is no part of it: neither placed with it nor merged
    // into it, it gives no slot what it does not fit.
    void bindingOfNoSlotYetIsFinishedWhereItWasMade_data()
    {
        QTest::addColumn<bool>("fileNote");
        QTest::addColumn<bool>("switched");
        QTest::newRow("an earlier run's note of no slot beside it") << true << false;
        QTest::newRow("the mouse heard switching before it told its slot") << false << true;
    }
    void bindingOfNoSlotYetIsFinishedWhereItWasMade()
    {
        QFETCH(bool, fileNote);
        QFETCH(bool, switched);
        Page page;
        MainWindowStandIn mainWindow;
        QCOMPARE(sim::activeSlot(kMouse), 0);
        FlashDataMap held[hidusb::kConfigSlots];
        for (int s = 0; s < hidusb::kConfigSlots; ++s)
            held[s] = recordOf(kMouse, s);
        // The earlier run's note: 250 Hz to 500 Hz in a slot no slot of this
        // mouse is, naming no mouse.
        constexpr quint8 kFound = 4;
        constexpr quint8 kGave = 2;
        for (const FlashDataMap &r : held)
            QVERIFY(r.reportRate != kFound && r.reportRate != kGave);
        FlashDataMap found = held[0];
        found.reportRate = kFound;
        FlashDataMap gave = found;
        gave.reportRate = kGave;
        const cutnote::Note older = noteBetween(-1, found, gave);

        // The writer starts over, knowing nothing of the mouse: the binding
        // goes over the record the pages show, its slot not told yet.
        Writer::instance()->resetForTests();
        if (fileNote)
            QVERIFY(cutnote::save(noteName(), {older}));
        QVERIFY(sim::pullOutAfter(QStringLiteral("receiver"), 2));
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::ended());
        QCOMPARE(changeOutcome(lastChangeId()), 0);
        QVERIFY(writerwait::idle());
        if (switched) {
            // Its slot button, pressed meanwhile, once the packets of the
            // binding still on their way were dropped with the receiver (a
            // button pressed before would take them into the other slot);
            // the writer hears of the switch as the report decoder tells it.
            QVERIFY(waitUntil([] { return sim::waitIdle(1); }, 30000));
            QVERIFY(sim::pressSlotButton(kMouse));
            Writer::instance()->slotChanged();
        }
        QVERIFY(sim::plug(QStringLiteral("receiver")));
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        UsbServer_ReadAllFlashData();
        UsbServer_ReadConfig();
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        settleLink();
        if (switched) {
            // Nothing of the binding in the slot the mouse switched to; it
            // is owed, of no known slot, and finished once the mouse is back
            // in the slot it was made in.
            QCOMPARE(sim::activeSlot(kMouse), 1);
            QVERIFY(sameRecord(recordOf(kMouse, 1), held[1]));
            Writer::instance()->waitForNotesForTests();
            const QList<cutnote::Note> owed = cutnote::load(noteName());
            QCOMPARE(owed.size(), 1);
            QCOMPARE(owed.first().slot, -1);
            pressSlotsUntil(0);
            QVERIFY(waitUntil([] { return holds(recordOf(kMouse), altF4()) && linkAtRest(); }, 60000));
            settleLink();
        }
        // Every slot holds what it held, but the slot the binding was made
        // in, which holds it; no slot got the older note's 500 Hz.
        FlashDataMap made = held[0];
        made.keyCombos[kButton] = altF4();
        QVERIFY(sameRecord(recordOf(kMouse, 0), made));
        for (int s = 1; s < hidusb::kConfigSlots; ++s)
            QVERIFY2(sameRecord(recordOf(kMouse, s), held[s]), qPrintable(QString::number(s)));
        // The older note is still owed, as it was, to a slot that fits it.
        Writer::instance()->waitForNotesForTests();
        const QList<cutnote::Note> left = cutnote::load(noteName());
        QCOMPARE(left.size(), fileNote ? 1 : 0);
        if (fileNote) {
            QCOMPARE(left.first().slot, -1);
            QCOMPARE(left.first().mask, older.mask);
            QVERIFY(sameRecord(left.first().target, older.target));
            QVERIFY(left.first().owner.isEmpty());
        }
    }

    // A note whose checksum holds but that would give the button what no
    // page writes is dropped, and the user told; a sound one is finished.
    void craftedNoteIsHeldToThePages_data()
    {
        QTest::addColumn<Crafted>("crafted");
        QTest::newRow("sound key combination") << Crafted::Sound;
        QTest::newRow("a key held down") << Crafted::HeldKey;
        QTest::newRow("a count of 255") << Crafted::Count255;
        QTest::newRow("function ff ff ff") << Crafted::NoOption;
        QTest::newRow("DPI lock of code 0xff") << Crafted::DpiLockNoCode;
        QTest::newRow("a macro playing another button's") << Crafted::OtherButtonsMacro;
        // A setting, over a record that holds another one no page writes:
        // what the note sets is still held to what the pages write.
        QTest::newRow("another active stage") << Crafted::StageInRange;
        QTest::newRow("an active stage past the stage count") << Crafted::StagePastCount;
    }
    void craftedNoteIsHeldToThePages()
    {
        QFETCH(Crafted, crafted);
        Page page;
        const bool stage = crafted == Crafted::StageInRange || crafted == Crafted::StagePastCount;
        if (stage) {
            FlashDataMap odd = recordOf(kMouse);
            odd.angleSet = 2;
            QVERIFY(pagetest::giveMouse(odd));
        }
        const FlashDataMap before = recordOf(kMouse);
        FlashDataMap target = before;
        ButtonFunction &function = target.buttonFunctions[kButton];
        KeyComboRecord &keys = target.keyCombos[kButton];
        switch (crafted) {
        case Crafted::Sound:
            keys = altF4();
            break;
        case Crafted::HeldKey:
            keys = altF4();
            keys.count = 2; // both pressed, neither released
            break;
        case Crafted::Count255:
            keys = altF4();
            keys.count = 255;
            break;
        case Crafted::NoOption:
            function = ButtonFunction{0xff, 0xff, 0xff};
            break;
        case Crafted::DpiLockNoCode:
            function = ButtonFunction{buttonfn::DpiLock, 0xff, 0};
            break;
        case Crafted::OtherButtonsMacro:
            function = ButtonFunction{buttonfn::Macro, quint8(kButton + 1), 1};
            target.macros[kButton + 1] = usedrecordMacro();
            break;
        case Crafted::StageInRange:
            target.activeDpiStage = quint8((before.activeDpiStage + 1) % before.dpiStageCount);
            break;
        case Crafted::StagePastCount:
            target.activeDpiStage = before.dpiStageCount;
            break;
        }
        const cutnote::Note note = noteBetween(0, before, target);

        // A note found at start. Finished or dropped, the note is gone.
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        QSignalSpy dropped(WriteNotices::instance(), &WriteNotices::cutChangeDropped);
        QVERIFY(readWithNoteFound(note));
        if (crafted == Crafted::Sound) {
            QVERIFY(waitUntil([] { return holds(recordOf(kMouse), altF4()) && linkAtRest(); }, 60000));
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(dropped.count(), 0);
            return;
        }
        if (crafted == Crafted::StageInRange) {
            const int active = target.activeDpiStage;
            QVERIFY(waitUntil([active] { return recordOf(kMouse).activeDpiStage == active && linkAtRest(); }, 60000));
            QCOMPARE(int(recordOf(kMouse).angleSet), 2);
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(dropped.count(), 0);
            return;
        }
        QVERIFY(sameRecord(recordOf(kMouse), before));
        QCOMPARE(sim::counters().recordBlocksWritten, quint64(0));
        QTRY_COMPARE(dropped.count(), 1);
        QCOMPARE(finished.count(), 0);
    }

    // A note's settings are held to what a page of the model writes over
    // the open link, setting by setting: a setting no page wrote that the
    // mouse already holds opens the gate for none of the note's own, and
    // one the note leaves alone does not stop it.
    void craftedSettingsAreHeldToThePages_data()
    {
        QTest::addColumn<int>("receiverKind");
        QTest::addColumn<OddMouse>("odd");
        QTest::addColumn<NoteSets>("sets");
        QTest::addColumn<bool>("finished");
        QTest::newRow("debounce 31 on the mouse, note of rate 255")
            << 8 << OddMouse::Debounce31 << NoteSets::Rate255 << false;
        QTest::newRow("sleep 0xff on the mouse, note of stage code 0xff")
            << 8 << OddMouse::SleepFF << NoteSets::StageCodeFF << false;
        QTest::newRow("debounce 31 on the mouse, note of lift-off 0xff")
            << 8 << OddMouse::Debounce31 << NoteSets::LodFF << false;
        QTest::newRow("8000 Hz on a 1000 Hz receiver") << 1 << OddMouse::None << NoteSets::Rate8000 << false;
        QTest::newRow("8000 Hz on an 8000 Hz receiver") << 8 << OddMouse::None << NoteSets::Rate8000 << true;
        QTest::newRow("debounce 31 on the mouse, note of 500 Hz")
            << 8 << OddMouse::Debounce31 << NoteSets::Rate500 << true;
        QTest::newRow("sleep 0xff on the mouse, note of 500 Hz") << 1 << OddMouse::SleepFF << NoteSets::Rate500 << true;
    }
    void craftedSettingsAreHeldToThePages()
    {
        QFETCH(int, receiverKind);
        QFETCH(OddMouse, odd);
        QFETCH(NoteSets, sets);
        QFETCH(bool, finished);
        const QString scenario = scenarioDir.filePath(QStringLiteral("receiver-%1.json").arg(receiverKind));
        QFile file(scenario);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(buttonpagetest::receiverScenario(receiverKind));
        file.close();
        qputenv("VELMORAX_DEVICES", QFile::encodeName(scenario));

        Page page(false, [odd](FlashDataMap &r) {
            if (odd == OddMouse::Debounce31)
                r.debounceTime = 31;
            else if (odd == OddMouse::SleepFF)
                r.sleepTime = 0xff;
        });
        const FlashDataMap before = recordOf(kMouse);
        QCOMPARE(int(before.debounceTime) == 31, odd == OddMouse::Debounce31);
        QCOMPARE(int(before.sleepTime) == 0xff, odd == OddMouse::SleepFF);
        FlashDataMap target = before;
        switch (sets) {
        case NoteSets::Rate500:
            target.reportRate = 2;
            break;
        case NoteSets::Rate255:
            target.reportRate = 255;
            break;
        case NoteSets::Rate8000:
            target.reportRate = 64;
            break;
        case NoteSets::StageCodeFF:
            target.dpiStages[0].xCode = 0xff;
            target.dpiStages[0].yCode = 0xff;
            break;
        case NoteSets::LodFF:
            target.liftOffDistance = 0xff;
            break;
        }
        const cutnote::Note note = noteBetween(0, before, target);

        QSignalSpy finishedSpy(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        QSignalSpy dropped(WriteNotices::instance(), &WriteNotices::cutChangeDropped);
        QVERIFY(readWithNoteFound(note));
        if (finished) {
            // The odd setting the note leaves stays as the mouse holds it.
            QVERIFY(waitUntil([&] { return sameRecord(recordOf(kMouse), target) && linkAtRest(); }, 60000));
            QTRY_COMPARE(finishedSpy.count(), 1);
            QCOMPARE(dropped.count(), 0);
            return;
        }
        QVERIFY(sameRecord(recordOf(kMouse), before));
        QCOMPARE(sim::counters().recordBlocksWritten, quint64(0));
        QTRY_COMPARE(dropped.count(), 1);
        QCOMPARE(finishedSpy.count(), 0);
    }

    // The note's file cannot be written (a folder in its place): the user
    // is told, and the change goes all the same; one cut then is finished
    // from what is kept in memory once the mouse answers again.
    void unwritableNoteIsToldAndTheChangeGoes()
    {
        Page page;
        MainWindowStandIn mainWindow;
        const QString path = cutnote::notePath(noteName());
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        const auto removeFolder = qScopeGuard([&] { QDir(path).removeRecursively(); });
        QSignalSpy notSaved(WriteNotices::instance(), &WriteNotices::noteNotSaved);

        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::held());
        QVERIFY(holds(recordOf(kMouse), altF4()));
        QTRY_VERIFY(notSaved.count() >= 1);
        QVERIFY(QFileInfo(path).isDir());

        QVERIFY(sim::pullOutAfter(QStringLiteral("receiver"), 2));
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Ctrl+Shift+A")));
        QVERIFY(writerwait::ended());
        QCOMPARE(changeOutcome(lastChangeId()), 0);
        QVERIFY(sim::plug(QStringLiteral("receiver")));
        QVERIFY(waitUntil([] { return holds(recordOf(kMouse), ctrlShiftA()) && linkAtRest(); }, 60000));
        settleLink();
        QVERIFY(holds(currentFlashData, ctrlShiftA()));
        QVERIFY(QFileInfo(path).isDir());
    }

    void oneNotSavedNoticePerAction_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("a folder in the note's place") << false;
        QTest::newRow("a FIFO in the note's place") << true;
    }

    // Each change of a button is noted before it goes and taken out of the
    // note once the mouse holds it: with neither save reaching the file,
    // the user is told once for each change, not for each save.
    void oneNotSavedNoticePerAction()
    {
        QFETCH(bool, fifo);
        Page page;
        MainWindowStandIn mainWindow;
        const QString path = cutnote::notePath(noteName());
        QFile::remove(path);
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(path));
        const auto removeIt = qScopeGuard([&] {
            if (fifo)
                QFile::remove(path);
            else
                QDir(path).removeRecursively();
        });
        QSignalSpy notSaved(WriteNotices::instance(), &WriteNotices::noteNotSaved);
        // Every word of the note keeper is in, and the writer's notice
        // with it (each a posted call behind the other).
        const auto settled = [] {
            if (!writerwait::idle())
                return false;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            return true;
        };

        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::held());
        QVERIFY(settled());
        QVERIFY(holds(recordOf(kMouse), altF4()));
        QCOMPARE(notSaved.count(), 1);

        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Ctrl+Shift+A")));
        QVERIFY(writerwait::held());
        QVERIFY(settled());
        QVERIFY(holds(recordOf(kMouse), ctrlShiftA()));
        QCOMPARE(notSaved.count(), 2);
        QCOMPARE(QFileInfo(path).isDir(), !fifo);
    }

    // One action whose changes come one after another, the writer's queue
    // empty in between (the buttons of a macro kept in step with it), on a
    // slow disk that writes the first change's last save only once the
    // mouse holds it: with none of its saves reaching the file, the user is
    // told once for the action, not once for each change.
    void oneNotSavedNoticeForAnActionOfSeveralChanges()
    {
        Page page;
        MainWindowStandIn mainWindow;
        const QString path = cutnote::notePath(noteName());
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        const auto removeFolder = qScopeGuard([&] { QDir(path).removeRecursively(); });
        // Only this test's saves meet the slow disk.
        Writer::instance()->waitForNotesForTests();
        std::atomic<int> writesLeft{1};
        QSemaphore released;
        NoteKeeper::setWriteHookForTests([&] {
            if (writesLeft-- <= 0)
                released.tryAcquire(1, 30000);
        });
        const auto unhook = qScopeGuard([&] {
            released.release(1000);
            Writer::instance()->waitForNotesForTests();
            NoteKeeper::setWriteHookForTests(nullptr);
        });
        QSignalSpy notSaved(WriteNotices::instance(), &WriteNotices::noteNotSaved);

        WriteAction action;
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4"), action.token()));
        QVERIFY(writerwait::held());
        QVERIFY(holds(recordOf(kMouse), altF4()));
        // The note taken out behind it reaches the disk (or fails to) once
        // nothing is queued any more; the writer hears of it after.
        released.release(1000);
        Writer::instance()->waitForNotesForTests();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(notSaved.count(), 1);

        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Ctrl+Shift+A"), action.token()));
        QVERIFY(writerwait::held());
        QVERIFY(writerwait::idle());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        QVERIFY(holds(recordOf(kMouse), ctrlShiftA()));
        QCOMPARE(notSaved.count(), 1);
    }

    void droppedNoteSaysWhoseItWas_data()
    {
        QTest::addColumn<bool>("ownerless");
        QTest::newRow("made on this mouse") << false;
        QTest::newRow("of an older file, naming no mouse") << true;
    }

    // A note that holds what no page writes is dropped. Made on this very
    // mouse, it can only be damaged; one that names no mouse may have been
    // made on another mouse of the model. The window is told which.
    void droppedNoteSaysWhoseItWas()
    {
        QFETCH(bool, ownerless);
        Page page;
        MainWindowStandIn mainWindow;
        const FlashDataMap before = recordOf(kMouse);
        // The mouse's own note, as the writer makes it: of a change cut off.
        QVERIFY(sim::pullOutAfter(QStringLiteral("receiver"), 2));
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::ended());
        QCOMPARE(changeOutcome(lastChangeId()), 0);
        Writer::instance()->waitForNotesForTests();
        const QList<cutnote::Note> made = cutnote::load(noteName());
        QCOMPARE(made.size(), 1);
        QVERIFY(!made.first().owner.isEmpty());

        // Its button then holds a function no page gives it.
        FlashDataMap target = before;
        target.buttonFunctions[kButton] = ButtonFunction{0xff, 0xff, 0xff};
        cutnote::Note damaged = noteBetween(made.first().slot, before, target);
        damaged.owner = ownerless ? QByteArray() : made.first().owner;
        Writer::instance()->resetForTests();
        QVERIFY(cutnote::save(noteName(), {damaged}));
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        QSignalSpy dropped(WriteNotices::instance(), &WriteNotices::cutChangeDropped);
        QVERIFY(sim::plug(QStringLiteral("receiver")));
        UsbServer_ReadAllFlashData();
        UsbServer_ReadConfig();
        QVERIFY(waitUntil([] { return cutnote::load(noteName()).isEmpty() && linkAtRest(); }, 60000));
        settleLink();
        QTRY_COMPARE(dropped.count(), 1);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(dropped.first().size(), 1);
        QCOMPARE(dropped.first().first().toBool(), ownerless);
        QVERIFY(recordOf(kMouse).buttonFunctions[kButton].type != 0xff);
    }

    // A macro bound to five buttons renamed, then another binding, while the
    // disk holds every sync of a note: the mouse holds both, as no change
    // waits for an earlier note to reach the disk (only for its own note to
    // be in its file).
    void renameOfFiveButtonsWaitsForNoSync()
    {
        QVERIFY(macrotest::emptyFolder());
        macrotest::writeMacro("first", kFirstMacro);
        const MacroRecord first = MacroStore::toRecord("first", MacroStore::parse(kFirstMacro).events);
        buttonpagetest::Fixture page([&first](FlashDataMap &r) {
            for (const int b : kMacroButtons) {
                r.buttonFunctions[b] = ButtonFunction{buttonfn::Macro, quint8(b), 1};
                r.macros[b] = first;
            }
        });
        devicePageActive = 1;
        deviceOnline = true;
        const auto leave = qScopeGuard([] { devicePageActive = 0; });
        emit PostMsg::instance()->SigAddMacroButton();
        settleLink();
        auto macro = std::make_unique<Macro>(nullptr);
        macro->show();
        QListWidget *list = macrotest::child<QListWidget>(*macro, "listWidgetHong");
        const QList<QListWidgetItem *> found = list->findItems("first", Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        list->setCurrentItem(found.first());
        emit list->clicked(list->currentIndex());

        QSemaphore syncing, released;
        NoteKeeper::setSyncHookForTests([&] {
            syncing.release();
            released.tryAcquire(1, 180000); // longer than any wait below
        });
        std::atomic<int> writes{0};
        NoteKeeper::setWriteHookForTests([&] { ++writes; });
        const auto unhook = qScopeGuard([&] {
            released.release(1000);
            NoteKeeper::setSyncHookForTests(nullptr);
            NoteKeeper::setWriteHookForTests(nullptr);
        });
        const quint64 before = lastChangeId();
        {
            ModalHandler modal;
            modal.queue(macrotest::enterName(QStringLiteral("renamed")));
            macro->RenameMacro();
        }
        QCOMPARE(lastChangeId() - before, quint64(std::size(kMacroButtons)));
        QVERIFY(writerwait::held(lastChangeId(), 60000));
        QVERIFY(syncing.available() >= 1); // a sync is held meanwhile
        const FlashDataMap onMouse = recordOf(kMouse);
        for (const int b : kMacroButtons)
            QVERIFY2(MacroStore::recordName(onMouse.macros[b]) == QStringLiteral("renamed"),
                     qPrintable(QString::number(b)));
        // The next action's note is written while the disk still syncs the
        // first one's, and its change goes.
        QVERIFY(page.page->assignKeyCombination(kMacroButtons[0], QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::held(lastChangeId(), 60000));
        QCOMPARE(int(recordOf(kMouse).buttonFunctions[kMacroButtons[0]].type), int(buttonfn::KeyCombination));
        released.release(1000);
        QVERIFY(writerwait::idle());
        // Each action is put in the file once and taken out once, not once
        // for every button it changes: every write is a sync more for the
        // disk to do before the program is at rest.
        QVERIFY2(writes <= 4, qPrintable(QStringLiteral("%1 note files written").arg(writes.load())));
        settleLink();
    }

    void finishToldInTheWordsOfWhatCutIt_data()
    {
        QTest::addColumn<CutBy>("cut");
        QTest::addColumn<QString>("key");
        QTest::newRow("a binding, the program closed") << CutBy::Quit << "DialogCutFinishedEarlier";
        QTest::newRow("a binding, the program killed") << CutBy::Kill << "DialogCutFinishedEarlier";
        QTest::newRow("a file, the program killed") << CutBy::ImportKilled << "DialogCutFinishedEarlier";
        QTest::newRow("a file, the receiver pulled out") << CutBy::ImportPulledOut << "DialogCutFinishedImport";
        QTest::newRow("a binding, another mouse opened") << CutBy::OtherMouseOpened << "DialogCutFinishedEarlier";
    }

    // A change cut off and finished, told by the main window in the words of
    // what happened as the writer remembers it: one cut before this start
    // (a quit, a kill), or by another mouse opened meanwhile, names no
    // silence, whatever else was cut on the other mouse; a file is told as a
    // file.
    void finishToldInTheWordsOfWhatCutIt()
    {
        QFETCH(CutBy, cut);
        QFETCH(QString, key);
        if (cut == CutBy::OtherMouseOpened)
            useTwoMice();
        Page page;
        // The other mouse's button is on its factory function: a binding
        // there takes its steps.
        if (cut == CutBy::OtherMouseOpened)
            QVERIFY(sim::factoryReset(QStringLiteral("mouse2")));
        const QString notes = noteName();
        WindowWords words;
        MainWindowStandIn mainWindow;
        FlashDataMap file = recordOf(kMouse);
        file.buttonFunctions[kButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
        file.keyCombos[kButton] = altF4();
        file.reportRate = file.reportRate == 1 ? 2 : 1;
        // A pause far past the test: only the cut ends the wait.
        const int pause = 3600 * 1000;
        switch (cut) {
        case CutBy::Quit:
        case CutBy::Kill:
        case CutBy::OtherMouseOpened: {
            WriteAction action(WriteAction::OfflineNotice, pause);
            QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4"), action.token()));
            break;
        }
        case CutBy::ImportKilled: {
            WriteAction action(WriteAction::CallerTells, pause);
            QCOMPARE(replaceRecord(file, action.token()), RecordWrite::Taken);
            break;
        }
        case CutBy::ImportPulledOut: {
            QVERIFY(sim::pullOutAfter(QStringLiteral("receiver"), 2));
            WriteAction action(WriteAction::CallerTells);
            QCOMPARE(replaceRecord(file, action.token()), RecordWrite::Taken);
            const quint64 import = lastChangeId();
            QVERIFY(writerwait::ended(import));
            QCOMPARE(changeOutcome(import), 0);
            QVERIFY(writerwait::idle());
            break;
        }
        }
        switch (cut) {
        case CutBy::Quit:
            endWritesForQuit();
            QVERIFY(cutlink::startAgain(notes));
            break;
        case CutBy::Kill:
        case CutBy::ImportKilled:
            QVERIFY(cutlink::startAgain(notes));
            break;
        case CutBy::ImportPulledOut:
            QVERIFY(sim::plug(QStringLiteral("receiver")));
            openThrough(QStringLiteral("receiver"));
            break;
        case CutBy::OtherMouseOpened:
            // The other mouse's own binding cut by its receiver pulled out.
            openThrough(QStringLiteral("receiver2"));
            QVERIFY(sim::pullOutAfter(QStringLiteral("receiver2"), 2));
            QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("F5")));
            const quint64 binding = lastChangeId();
            QVERIFY(writerwait::ended(binding));
            QCOMPARE(changeOutcome(binding), 0);
            QVERIFY(writerwait::idle());
            QVERIFY(words.told().isEmpty());
            openThrough(QStringLiteral("receiver"));
            break;
        }

        const QString text = catalogueText(QStringLiteral("infoTips"), key, languageIndex);
        QVERIFY(!text.isEmpty());
        const bool told = waitUntil(
            [] { return holds(recordOf(kMouse), altF4()) && !WindowWords::told().isEmpty() && linkAtRest(); }, 60000);
        settleLink();
        QVERIFY2(told, qPrintable(WindowWords::told().join(QLatin1Char('|'))));
        QCOMPARE(WindowWords::told(), QStringList{text});
    }

private:
    static MacroRecord usedrecordMacro()
    {
        return MacroStore::toRecord(QStringLiteral("other"), MacroStore::parse(kFirstMacro).events);
    }

    // Two mice of one model, each on a receiver of its own.
    void useTwoMice()
    {
        const QString scenario = scenarioDir.filePath(QStringLiteral("two-mice.json"));
        QFile file(scenario);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"devices": [
            {"id": "receiver", "type": "receiver", "kind": 8, "receiverId": [18, 52, 86]},
            {"id": "mouse", "type": "mouse", "pairedTo": "receiver", "receiverId": [18, 52, 86], "online": true},
            {"id": "receiver2", "type": "receiver", "kind": 8, "receiverId": [4, 5, 6]},
            {"id": "mouse2", "type": "mouse", "pairedTo": "receiver2", "receiverId": [4, 5, 6], "online": true}
        ]})");
        file.close();
        qputenv("VELMORAX_DEVICES", QFile::encodeName(scenario));
    }

    QTemporaryDir scenarioDir;
};

VELMORAX_TEST_MAIN(TestCutNotes)
#include "tst_cutnotes.moc"
