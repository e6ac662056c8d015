// A bound macro saved on the macro page reaches its buttons only after a
// pause. That pause holds the save alone: the profile chosen in the button
// page's box during it goes to the mouse once the save has gone to the old
// profile, with no wait of its own; a setting changed or another button
// bound during it reaches the mouse as soon as it would with no save
// waiting, while the save waits out its pause; and a setting changed during
// it and then cut off (the mouse's slot button, another mouse opened, the
// program closed) is finished in its own slot of its own mouse, told once,
// with the save. The same profile choice behind a binding's step on a slow
// link ends the same way.

#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/delayscale.h"
#include "support/macrofixture.h"
#include "support/slotpage.h"
#include "support/testmain.h"
#include "support/usedrecord.h"
#include "support/writerwait.h"

#include "app/macrostore.h"
#include "device/cutnote.h"
#include "device/devicecache.h"
#include "device/discovery.h"
#include "device/linkcontrols.h"
#include "device/worker.h"
#include "device/writer.h"
#include "pages/buttons/debouncetime.h"
#include "pages/macro/macro.h"
#include "platform/hidusb/dumpformat.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <memory>

using cutlink::linkAtRest;
using cutlink::MainWindowStandIn;
using cutlink::settleLink;
using cutlink::waitUntil;

namespace {

namespace sim = hidusb::sim;
using buttonpagetest::kFirstMacro;
using buttonpagetest::kMouse;
using buttonpagetest::kSavedMacro;
using buttonpagetest::macroOf;
using buttonpagetest::slotRecord;
using pagetest::sameRecord;
using slotpage::kMacroButton;

// The button a binding re-keys ahead of a setting (three steps).
constexpr int kButton = 1;
// A second button the macro "first" may be bound to as well.
constexpr int kAlsoBound = 6;

// What the first slot holds: a used mouse's record, the macro "first" bound
// to kMacroButton (and to kAlsoBound with `twice`), kButton on Ctrl+Shift+A.
FlashDataMap firstRecord(bool twice = false)
{
    FlashDataMap r = usedrecord::usedRecord(1);
    slotpage::bindFirstMacro(r);
    if (twice) {
        r.buttonFunctions[kAlsoBound] = ButtonFunction{buttonfn::Macro, quint8(kAlsoBound), 1};
        r.macros[kAlsoBound] = macroOf(buttonpagetest::kFirstMacro, QStringLiteral("first"));
    }
    r.buttonFunctions[kButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
    r.keyCombos[kButton] = *buttonfn::parseKeyCombination(QStringLiteral("Ctrl+Shift+A"));
    return r;
}

// The second slot: other bindings and settings than the first's.
FlashDataMap secondRecord(const FlashDataMap &first)
{
    FlashDataMap r = usedrecord::usedRecord(3);
    r.reportRate = first.reportRate == 1 ? 2 : 1;
    r.debounceTime = first.debounceTime == 20 ? 21 : 20;
    r.buttonFunctions[kMacroButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
    r.keyCombos[kMacroButton] = *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"));
    return r;
}

// A debounce the page offers that none of `avoid` holds.
int debounceOtherThan(std::initializer_list<int> avoid)
{
    for (int d = 16; d < 24; ++d)
        if (std::find(avoid.begin(), avoid.end(), d) == avoid.end())
            return d;
    return -1;
}

// Every slot of the mouse's flash, as it is now.
QVector<FlashDataMap> allSlots(const QString &mouse = kMouse)
{
    QVector<FlashDataMap> out;
    for (int s = 0; s < hidusb::kConfigSlots; ++s) {
        FlashDataMap r{};
        sim::flashRecord(mouse, &r, s);
        out << r;
    }
    return out;
}

// The slots of `held` that differ from `wanted`, for a failure's text.
QString differingSlots(const QVector<FlashDataMap> &held, const QVector<FlashDataMap> &wanted)
{
    QStringList which;
    for (int s = 0; s < held.size() && s < wanted.size(); ++s)
        if (!sameRecord(held.at(s), wanted.at(s)))
            which << QString::number(s);
    return which.isEmpty() ? QString() : QStringLiteral("slots differing: ") + which.join(QLatin1Char(','));
}

int stepSends()
{
    int sends = 0;
    for (const sim::JournalEntry &e : sim::journal())
        sends += e.function == QLatin1String("ProtocolDataUpdate") && e.arguments.startsWith(QLatin1String("watched"));
    return sends;
}

bool inSlotAndRead(int slot)
{
    return sim::activeSlot(kMouse) == slot && currentFlashDataIsOpenDevice() && linkAtRest();
}

// The button page over the mouse of the second model with both slots read,
// each holding a record of its own, and the macro page on "first".
struct SavePage
{
    // `twice`: "first" is bound to kAlsoBound as well.
    explicit SavePage(bool twice = false) : first(firstRecord(twice)) {}
    FlashDataMap first;
    FlashDataMap second = secondRecord(first);
    buttonpagetest::Fixture page{[this](FlashDataMap &r) { r = first; }};
    std::unique_ptr<Macro> macro;
    QVector<FlashDataMap> before; // every slot once both were read

    bool open()
    {
        devicePageActive = 1;
        slotpage::open(page, true);
        if (!slotpage::readBothSlots(second))
            return false;
        before = allSlots();
        // The read of the new slot each slot command of the set-up asked
        // for, in case the mouse never told the switch, is behind us: come
        // during a test, it would read the mouse for a profile choice stuck
        // behind a change and hide that it is stuck, which nothing does for
        // a user who did not choose a profile a moment before.
        QTest::qWait(delays::ms(delays::Delay::ReReadLimit) + 50);
        if (!waitUntil([] { return inSlotAndRead(0); }, 30000))
            return false;
        macro = slotpage::macroPageOn(QStringLiteral("first"));
        return macro && sameRecord(before.at(0), first) && sameRecord(before.at(1), second);
    }
    ~SavePage()
    {
        macro.reset();
        devicePageActive = 0;
    }

    // Saves "first" with the events of kSavedMacro, as the user does.
    void save()
    {
        QListWidget *events = macrotest::child<QListWidget>(*macro, "listWidgetKey");
        events->clear();
        for (const MacroEvent &e : MacroStore::parse(kSavedMacro).events)
            events->addItem(macro->makeEventItem(e));
        macro->eventsModified = true;
        macro->on_Save_clicked();
    }
    // `record` as the save leaves it.
    static FlashDataMap saved(FlashDataMap record)
    {
        for (const int b : {kMacroButton, kAlsoBound})
            if (record.buttonFunctions[b].type == buttonfn::Macro
                && MacroStore::recordName(record.macros[b]) == QStringLiteral("first"))
                record.macros[b] = macroOf(kSavedMacro, QStringLiteral("first"));
        return record;
    }

    QComboBox *debounceBox() const { return page.w<DebounceTime>("DebunceButton")->comboBox(); }
    void setDebounce(int debounce) const { debounceBox()->setCurrentIndex(debounce); }
    // The profile box of the button page, a profile chosen in it.
    void chooseProfile(int slot) const
    {
        QComboBox *box = page.w<QComboBox>("ProjectChoose");
        box->setCurrentIndex(slot);
        emit box->activated(slot);
    }
};

// What choosing a device in the list does at once: the worker takes the
// entry (the writer hears that another device is open). Of the second
// model, as the macro page's mouse is.
DeviceAllInfo chooseDevice(const QString &receiver)
{
    return cutlink::chooseListEntry(receiver, 1);
}

// ... and then: the worker's pass reads it, and its reports reach the page.
bool readChosen(const DeviceAllInfo &entry)
{
    if (!waitUntil([] { return !workerThread->isRunning(); }, 30000))
        return false;
    runRequested = true;
    workerThread->start();
    if (!waitUntil(
            [&] { return currentDevice.get().path == entry.path && currentFlashDataIsOpenDevice() && linkAtRest(); },
            60000))
        return false;
    restartReportLink();
    UsbServer_ReadConfig();
    settleLink();
    return waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 30000);
}

// What is asked in the pause.
enum class Asked { Debounce, KeyCombination };

// What waits out its pause, and the user's later word on it given in the
// pause.
enum class Later {
    SaveThenReKey,      // a bound macro saved, one of its buttons re-keyed
    SaveThenOtherMacro, // ... bound to another macro
    SaveThenDefaults,   // ... then Restore defaults
    ImportThenSetting,  // a file imported, a setting it sets changed
    BindingThenReKey,   // a button re-keyed, its first step on the link, and re-keyed again
};

// What cuts the pause with a setting in it.
enum class Cut { SlotButton, OtherMouse, Quit };

// A later word on bytes the save in its pause sets too.
enum class OverSave { KeysOnSavedButton, RestoreDefaults };

} // namespace

Q_DECLARE_METATYPE(Asked)
Q_DECLARE_METATYPE(Cut)
Q_DECLARE_METATYPE(Later)
Q_DECLARE_METATYPE(OverSave)

class TestSavePause : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The save's pause and the mouse's confirmation wait as the program
        // has them; the rest (the re-read after a switch among them) shorter.
        delays::setScale(0.25, {delays::Delay::WriteConfirm, delays::Delay::MacroResendDelay});
        loadTextCatalogue();
        QVERIFY(scenarioDir.isValid());
    }

    void init()
    {
        QVERIFY(macrotest::emptyFolder());
        macrotest::writeMacro("first", kFirstMacro);
    }

    void cleanup()
    {
        qunsetenv("VELMORAX_DEVICES");
        cutlink::endLink();
    }

    void profileChosenWhileChangesWait_data()
    {
        QTest::addColumn<int>("chooseAfter"); // ms after the save; -1: behind a binding's step
        QTest::addColumn<int>("roundTrip");
        QTest::newRow("profile box 300 ms after a save, round trip 8 ms") << 300 << 8;
        QTest::newRow("profile box 1000 ms after a save, round trip 8 ms") << 1000 << 8;
        QTest::newRow("profile box behind a setting queued behind a binding's step, round trip 300 ms") << -1 << 300;
    }

    // The profile box used while changes made in the first profile still
    // wait: the save in its pause, or a setting queued behind a binding on
    // its way. They go to the first profile, then the mouse goes to the
    // second one, with nothing left waiting for a read only the command
    // brings: a setting changed there reaches the mouse. Every slot holds
    // what the user made, and nothing tells of a cut or a silent mouse.
    // (That the choice does not wait out the save's pause is told by
    // profileChoiceEndsThePause, where only the choice can end it.)
    void profileChosenWhileChangesWait()
    {
        QFETCH(int, chooseAfter);
        QFETCH(int, roundTrip);
        SavePage page;
        QVERIFY(page.open());
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        QSignalSpy dropped(WriteNotices::instance(), &WriteNotices::cutChangeDropped);
        sim::setRoundTrip(roundTrip);
        sim::clearJournal();

        QVector<FlashDataMap> wanted = page.before;
        bool chosen = false;
        const auto choose = [&] {
            page.chooseProfile(1);
            chosen = true;
        };
        if (chooseAfter >= 0) {
            QTimer::singleShot(chooseAfter, choose);
            page.save();
            wanted[0] = SavePage::saved(wanted[0]);
            QVERIFY(waitUntil([&] { return chosen; }, 30000));
        } else {
            // The binding's first step on the link, a setting behind it, then
            // the profile.
            const int debounce = debounceOtherThan({page.first.debounceTime, page.second.debounceTime});
            QVERIFY(page.page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
            QVERIFY(waitUntil([] { return stepSends() >= 1; }, 30000));
            page.setDebounce(debounce);
            choose();
            wanted[0].keyCombos[kButton] = *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"));
            wanted[0].debounceTime = quint8(debounce);
        }

        const bool switched = waitUntil([] { return inSlotAndRead(1); }, 60000);
        QVERIFY2(switched, qPrintable(QStringLiteral("the mouse is on profile %1, the box on %2")
                                          .arg(sim::activeSlot(kMouse) + 1)
                                          .arg(page.page.w<QComboBox>("ProjectChoose")->currentIndex() + 1)));
        settleLink();
        QVERIFY(waitUntil([] { return inSlotAndRead(1); }, 30000));
        const QVector<FlashDataMap> held = allSlots();
        QVERIFY2(differingSlots(held, wanted).isEmpty(), qPrintable(differingSlots(held, wanted)));
        QVERIFY(sameRecord(currentFlashData, held.at(1)));

        // A setting changed on the second profile reaches the mouse.
        const int later = debounceOtherThan({page.second.debounceTime, wanted[0].debounceTime});
        page.setDebounce(later);
        QVERIFY2(writerwait::held(lastChangeId(), 15000), "a setting after the profile choice did not reach the mouse");
        settleLink();
        wanted[1].debounceTime = quint8(later);
        const QVector<FlashDataMap> after = allSlots();
        QVERIFY2(differingSlots(after, wanted).isEmpty(), qPrintable(differingSlots(after, wanted)));
        QCOMPARE(page.debounceBox()->currentIndex(), later);
        QCOMPARE(offline.count(), 0);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(dropped.count(), 0);
    }

    // A macro saved, and another profile chosen in its pause: the save goes
    // to its own profile first, and what the mouse holds there is kept as
    // that profile's record with the save in it. A step of a later binding
    // made in the other profile that lands in the saved one (its slot button
    // pressed as the step goes) is put back from that record: the saved
    // profile still holds the saved macro, whole, and the binding is
    // finished in its own profile.
    void saveKeptForItsProfileWhenAnotherIsChosen()
    {
        SavePage page;
        QVERIFY(page.open());
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy dropped(WriteNotices::instance(), &WriteNotices::cutChangeDropped);
        QSignalSpy told(WriteNotices::instance(), &WriteNotices::slotMayHaveChanged);
        QVector<FlashDataMap> wanted = page.before;
        // The profile the slot button goes round to the saved one from.
        const int last = hidusb::kConfigSlots - 1;

        bool chosen = false;
        QTimer::singleShot(300, [&] {
            page.chooseProfile(last);
            chosen = true;
        });
        page.save();
        wanted[0] = SavePage::saved(wanted[0]);
        QVERIFY(waitUntil([&] { return chosen && inSlotAndRead(last); }, 60000));
        settleLink();
        QVERIFY(waitUntil([] { return inSlotAndRead(last); }, 30000));
        QVERIFY2(differingSlots(allSlots(), wanted).isEmpty(), qPrintable(differingSlots(allSlots(), wanted)));

        // In the last profile, the saved macro bound to the same button:
        // its first step carries the macro's blocks, and the slot button
        // goes back to the first profile as it is on the link.
        std::atomic<bool> landed{false};
        Writer::setStepEndHookForTests([&landed](int outcome) {
            if (outcome == UsbWriteMoved)
                landed = true;
        });
        const auto unhook = qScopeGuard([] { Writer::setStepEndHookForTests(nullptr); });
        sim::setRoundTrip(40);
        sim::clearJournal();
        bool pressed = false;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (!pressed && stepSends() >= 1) {
                pressed = true;
                sim::pressSlotButton(kMouse);
            }
        });
        press.start(0);
        const ButtonFunction function{buttonfn::Macro, quint8(kMacroButton), 1};
        const MacroRecord macro = macroOf(kSavedMacro, QStringLiteral("first"));
        QVERIFY(setButtonMacro(kMacroButton, &function, &macro));
        wanted[last].buttonFunctions[kMacroButton] = function;
        wanted[last].macros[kMacroButton] = macro;
        QVERIFY2(waitUntil([&] { return pressed && inSlotAndRead(0); }, 60000),
                 qPrintable(QStringLiteral("pressed %1, %2 steps sent, the mouse in slot %3, its record read %4, the "
                                           "link at rest %5")
                                .arg(pressed)
                                .arg(stepSends())
                                .arg(sim::activeSlot(kMouse))
                                .arg(currentFlashDataIsOpenDevice())
                                .arg(linkAtRest())));
        press.stop();
        settleLink();
        QVERIFY(waitUntil([] { return inSlotAndRead(0); }, 30000));
        if (!landed)
            QSKIP("The slot button came after the step was answered: nothing landed.");
        QVERIFY2(sameRecord(slotRecord(0), wanted.at(0)),
                 "the saved profile lost what the save gave it, or holds what landed there");
        QVERIFY(sameRecord(currentFlashData, slotRecord(0)));

        // Back in the last profile, the binding is finished there.
        page.chooseProfile(last);
        QVERIFY(waitUntil([&] { return inSlotAndRead(last) && sameRecord(slotRecord(last), wanted.at(last)); }, 60000));
        settleLink();
        QVERIFY2(differingSlots(allSlots(), wanted).isEmpty(), qPrintable(differingSlots(allSlots(), wanted)));
        QCOMPARE(offline.count(), 0);
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(told.count(), 0);
    }

    // The saved macro's change held for a pause that outlasts the test, as
    // a save holds it for its own, and the profile box used 300 ms into it:
    // the choice ends the pause, so that nothing but the choice lets either
    // go. The change reaches its button in the first profile, then the
    // mouse goes to the second one, whose record stays whole.
    void profileChoiceEndsThePause()
    {
        SavePage page;
        QVERIFY(page.open());
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        sim::setRoundTrip(8);

        quint64 change = 0;
        {
            // As the macro page hands a save's events to their button.
            WriteAction held(WriteAction::OfflineNotice, 3600 * 1000);
            const ButtonFunction function = currentFlashData.buttonFunctions[kMacroButton];
            const MacroRecord record = macroOf(kSavedMacro, QStringLiteral("first"));
            QVERIFY(setButtonMacro(kMacroButton, &function, &record, held.token()));
            change = lastChangeId();
        }
        bool chosen = false;
        QTimer::singleShot(300, [&] {
            QCOMPARE(changeOutcome(change), -1);
            page.chooseProfile(1);
            chosen = true;
        });
        QVERIFY(waitUntil([&] { return chosen; }, 30000));
        QVERIFY2(waitUntil([] { return inSlotAndRead(1); }, 60000),
                 qPrintable(QStringLiteral("the mouse is on profile %1, the change %2")
                                .arg(sim::activeSlot(kMouse) + 1)
                                .arg(changeOutcome(change) < 0 ? "still waiting" : "ended")));
        QCOMPARE(changeOutcome(change), 1);
        settleLink();
        QVERIFY(waitUntil([] { return inSlotAndRead(1); }, 30000));
        QVector<FlashDataMap> wanted = page.before;
        wanted[0] = SavePage::saved(wanted[0]);
        const QVector<FlashDataMap> held = allSlots();
        QVERIFY2(differingSlots(held, wanted).isEmpty(), qPrintable(differingSlots(held, wanted)));
        QVERIFY(sameRecord(currentFlashData, held.at(1)));
        QCOMPARE(offline.count(), 0);
    }

    void settingInThePause_data()
    {
        QTest::addColumn<Asked>("asked");
        QTest::addColumn<int>("roundTrip");
        for (const int roundTrip : {0, 8, 300}) {
            QTest::addRow("debounce, round trip %d ms", roundTrip) << Asked::Debounce << roundTrip;
            QTest::addRow("key combination on another button, round trip %d ms", roundTrip)
                << Asked::KeyCombination << roundTrip;
        }
    }

    // A setting changed, or another button bound, 300 ms into the save's
    // pause reaches the mouse in about the time the same change takes with
    // no save waiting (what is on the link, not what waits for the pause);
    // the save still waits out its pause, and reaches its button then.
    void settingInThePause()
    {
        QFETCH(Asked, asked);
        QFETCH(int, roundTrip);
        SavePage page;
        QVERIFY(page.open());
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        sim::setRoundTrip(roundTrip);

        // The change with no save waiting (0) and in the pause (1): asked,
        // and whether the mouse's first slot holds it.
        const int debounces[] = {
            debounceOtherThan({page.first.debounceTime}),
            debounceOtherThan({page.first.debounceTime, debounceOtherThan({page.first.debounceTime})})};
        const char *const keys[] = {"Alt+F4", "F5"};
        const auto ask = [&](int which) {
            if (asked == Asked::Debounce)
                page.setDebounce(debounces[which]);
            else
                QVERIFY(page.page.page->assignKeyCombination(kButton, QString::fromLatin1(keys[which])));
        };
        const auto holds = [&](const FlashDataMap &r, int which) {
            if (asked == Asked::Debounce)
                return r.debounceTime == debounces[which];
            return buttonpagetest::holdsKeys(r, kButton, *buttonfn::parseKeyCombination(keys[which]));
        };
        // From the change until the mouse holds it.
        const auto timeToMouse = [&](int which, const QElapsedTimer &since) {
            const bool there = waitUntil([&] { return holds(slotRecord(0), which); }, 30000);
            return there ? since.elapsed() : qint64(-1);
        };

        QElapsedTimer sinceChange;
        sinceChange.start();
        ask(0);
        const qint64 alone = timeToMouse(0, sinceChange);
        QVERIFY(alone >= 0);
        QVERIFY(writerwait::idle());
        settleLink();

        bool inPauseAsked = false;
        QTimer::singleShot(300, [&] {
            inPauseAsked = true;
            sinceChange.start();
            ask(1);
        });
        QElapsedTimer sinceSave;
        sinceSave.start();
        page.save();
        QVERIFY(waitUntil([&] { return inPauseAsked; }, 60000));
        const qint64 inPause = timeToMouse(1, sinceChange);
        QVERIFY(inPause >= 0);
        // The pause still holds the save itself.
        const FlashDataMap withChange = slotRecord(0);
        const int pause = delays::ms(delays::Delay::MacroResendDelay);
        const bool savedEarly =
            sinceSave.elapsed() < pause
            && usedrecord::playing(withChange, kMacroButton) != usedrecord::playing(page.first, kMacroButton);
        QVERIFY2(!savedEarly, "the save went before its pause was over");
        const QString times =
            QStringLiteral("%1 ms with no save waiting, %2 ms in the save's pause").arg(alone).arg(inPause);
        // Half as long again as with no save, and a margin for a busy
        // machine: far below what is left of the pause.
        QVERIFY2(inPause <= alone + alone / 2 + 400, qPrintable(times));

        // The save still goes, after its pause; the change stays.
        FlashDataMap wanted = SavePage::saved(page.first);
        if (asked == Asked::Debounce)
            wanted.debounceTime = quint8(debounces[1]);
        else
            wanted.keyCombos[kButton] = *buttonfn::parseKeyCombination(keys[1]);
        QVERIFY(waitUntil([&] { return sameRecord(slotRecord(0), wanted) && linkAtRest(); }, 60000));
        settleLink();
        QVERIFY(sameRecord(slotRecord(0), wanted));
        QVERIFY(sameRecord(slotRecord(1), page.second));
        QVERIFY(sameRecord(currentFlashData, wanted));
        if (asked == Asked::Debounce)
            QCOMPARE(page.debounceBox()->currentIndex(), debounces[1]);
        else
            QCOMPARE(page.page.page->selector(kButton)->text(), QString::fromLatin1(keys[1]));
        QCOMPARE(page.page.page->selector(kMacroButton)->text(),
                 page.page.page->macroLabelPrefix() + QStringLiteral("first"));
        QCOMPARE(offline.count(), 0);
    }

    void laterWordOverTheSaveWins_data()
    {
        QTest::addColumn<OverSave>("later");
        QTest::addColumn<int>("roundTrip");
        for (const int roundTrip : {8, 300})
            QTest::addRow("key combination on the saved button, round trip %d ms", roundTrip)
                << OverSave::KeysOnSavedButton << roundTrip;
        QTest::newRow("restore defaults, round trip 8 ms") << OverSave::RestoreDefaults << 8;
    }

    // 300 ms into the save's pause the user gives a later word on what the
    // save sets: the saved macro's own button on a key combination, or the
    // defaults restored. It does not pass the save, whose older bytes would
    // land over it: the mouse ends with the later word, and the pages show
    // what the mouse holds.
    void laterWordOverTheSaveWins()
    {
        QFETCH(OverSave, later);
        QFETCH(int, roundTrip);
        SavePage page;
        QVERIFY(page.open());
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        sim::setRoundTrip(roundTrip);

        quint64 laterChange = 0;
        QTimer::singleShot(300, [&] {
            if (later == OverSave::KeysOnSavedButton)
                QVERIFY(page.page.page->assignKeyCombination(kMacroButton, QStringLiteral("Alt+F4")));
            else
                requestSettingsClear();
            laterChange = lastChangeId();
        });
        const quint64 beforeSave = lastChangeId();
        page.save();
        QVERIFY(lastChangeId() > beforeSave);
        QVERIFY(waitUntil([&] { return laterChange != 0; }, 60000));
        QVERIFY(writerwait::ended(laterChange, 60000));
        QCOMPARE(changeOutcome(laterChange), 1);
        QVERIFY(writerwait::idle(60000));
        settleLink();
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 30000));

        QVector<FlashDataMap> wanted = page.before;
        if (later == OverSave::KeysOnSavedButton) {
            wanted[0] = SavePage::saved(wanted[0]);
            wanted[0].buttonFunctions[kMacroButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
            wanted[0].keyCombos[kMacroButton] = buttonpagetest::altF4();
        } else {
            for (FlashDataMap &slot : wanted)
                slot = hidusb::dump::factoryRecord();
        }
        const QVector<FlashDataMap> held = allSlots();
        QVERIFY2(differingSlots(held, wanted).isEmpty(),
                 qPrintable(QStringLiteral("%1; the saved button plays a %2")
                                .arg(differingSlots(held, wanted))
                                .arg(held.at(0).buttonFunctions[kMacroButton].type == buttonfn::KeyCombination
                                         ? "key combination"
                                         : "macro or another function")));
        QVERIFY(sameRecord(currentFlashData, held.at(sim::activeSlot(kMouse))));
        if (later == OverSave::KeysOnSavedButton)
            QCOMPARE(page.page.page->selector(kMacroButton)->text(), QStringLiteral("Alt+F4"));
        QCOMPARE(offline.count(), 0);
    }

    void settingInThePauseCut_data()
    {
        QTest::addColumn<Cut>("cut");
        QTest::addColumn<int>("roundTrip");
        const std::pair<const char *, Cut> cuts[] = {{"the mouse's slot button", Cut::SlotButton},
                                                     {"another mouse opened", Cut::OtherMouse},
                                                     {"a quit", Cut::Quit}};
        for (const auto &cut : cuts)
            for (const int roundTrip : {8, 300})
                QTest::addRow("%s right behind the setting, round trip %d ms", cut.first, roundTrip)
                    << cut.second << roundTrip;
    }

    // A setting changed in the save's pause, cut off right behind it by the
    // mouse's slot button, another mouse opened or a quit: neither it nor
    // the save is lost. Both are finished in the first slot of the first
    // mouse once it is there again (after a new start for the quit), the
    // other slot and the other mouse keep their records, and the user is
    // told once, when the mouse holds what the notice says was finished.
    void settingInThePauseCut()
    {
        QFETCH(Cut, cut);
        QFETCH(int, roundTrip);
        if (cut == Cut::OtherMouse)
            useTwoMice();
        SavePage page;
        QVERIFY(page.open());
        const QString notes = cacheNameForId(currentDevice.get().id);
        FlashDataMap otherMouse{};
        if (cut == Cut::OtherMouse) {
            QVERIFY(sim::factoryReset(QStringLiteral("mouse2")));
            sim::flashRecord(QStringLiteral("mouse2"), &otherMouse);
        }
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        const int debounce = debounceOtherThan({page.first.debounceTime, page.second.debounceTime});
        QVector<FlashDataMap> wanted = page.before;
        wanted[0] = SavePage::saved(wanted[0]);
        wanted[0].debounceTime = quint8(debounce);
        // A finish told is of a change of buttons: the save, which the mouse
        // holds by then in its slot, with the setting cut beside it.
        QStringList finishes;
        const QMetaObject::Connection told = connect(
            WriteNotices::instance(), &WriteNotices::cutChangeFinished, this, [&finishes, &wanted](CutFinish f) {
                const FlashDataMap held = slotRecord(0);
                finishes << QStringLiteral("%1import, slot %2, save %3, setting %4")
                                .arg(f.import ? "" : "no ")
                                .arg(sim::activeSlot(kMouse))
                                .arg(std::memcmp(&held.macros[kMacroButton], &wanted[0].macros[kMacroButton],
                                                 sizeof(MacroRecord))
                                             == 0
                                         ? "held"
                                         : "missing")
                                .arg(held.debounceTime == wanted[0].debounceTime ? "held" : "missing");
            });
        const auto untell = qScopeGuard([told] { disconnect(told); });
        sim::setRoundTrip(roundTrip);

        bool cutMade = false;
        DeviceAllInfo other;
        QTimer::singleShot(300, [&] {
            page.setDebounce(debounce);
            switch (cut) {
            case Cut::SlotButton:
                QVERIFY(sim::pressSlotButton(kMouse));
                break;
            case Cut::OtherMouse:
                other = chooseDevice(QStringLiteral("receiver2"));
                break;
            case Cut::Quit:
                endWritesForQuit();
                break;
            }
            cutMade = true;
        });
        page.save();
        QVERIFY(waitUntil([&] { return cutMade; }, 60000));

        switch (cut) {
        case Cut::SlotButton:
            // On the other slot: its own record, whole.
            QVERIFY(waitUntil([] { return inSlotAndRead(1); }, 60000));
            settleLink();
            QVERIFY(waitUntil([] { return inSlotAndRead(1); }, 30000));
            QVERIFY(sameRecord(slotRecord(1), page.second));
            QVERIFY(sameRecord(currentFlashData, page.second));
            QCOMPARE(finishes, QStringList());
            page.chooseProfile(0);
            break;
        case Cut::OtherMouse: {
            // Nothing of the first mouse's goes to the other one.
            QVERIFY(readChosen(other));
            FlashDataMap b{};
            sim::flashRecord(QStringLiteral("mouse2"), &b);
            QVERIFY(sameRecord(b, otherMouse));
            QVERIFY(sameRecord(currentFlashData, otherMouse));
            QCOMPARE(finishes, QStringList());
            QVERIFY(readChosen(chooseDevice(QStringLiteral("receiver"))));
            break;
        }
        case Cut::Quit:
            // A new start finds what the quit left in the file: nothing of
            // this run's memory outlives it.
            Writer::instance()->waitForNotesForTests();
            QVERIFY(!cutnote::load(notes).isEmpty());
            QVERIFY(cutlink::startAgain(notes));
            break;
        }

        const auto allThere = [&] {
            return sim::activeSlot(kMouse) == 0 && currentFlashDataIsOpenDevice() && linkAtRest()
                   && sameRecord(slotRecord(0), wanted[0]);
        };
        const bool there = waitUntil(allThere, 60000);
        settleLink();
        const QVector<FlashDataMap> held = allSlots();
        QVERIFY2(there, qPrintable(QStringLiteral("%1; debounce %2 of %3, save %4")
                                       .arg(differingSlots(held, wanted))
                                       .arg(held.at(0).debounceTime)
                                       .arg(debounce)
                                       .arg(std::memcmp(&held.at(0).macros[kMacroButton],
                                                        &wanted[0].macros[kMacroButton], sizeof(MacroRecord))
                                                    == 0
                                                ? "held"
                                                : "missing")));
        QVERIFY2(differingSlots(held, wanted).isEmpty(), qPrintable(differingSlots(held, wanted)));
        QVERIFY(sameRecord(currentFlashData, held.at(0)));
        QCOMPARE(page.debounceBox()->currentIndex(), debounce);
        if (cut == Cut::OtherMouse) {
            FlashDataMap b{};
            sim::flashRecord(QStringLiteral("mouse2"), &b);
            QVERIFY(sameRecord(b, otherMouse));
        }
        QTRY_COMPARE(finishes, QStringList{QStringLiteral("no import, slot 0, save held, setting held")});
        Writer::instance()->waitForNotesForTests();
        QVERIFY(cutnote::load(notes).isEmpty());
        QCOMPARE(offline.count(), 0);
    }

    void killedInThePauseBehindALaterWord_data()
    {
        QTest::addColumn<Later>("later");
        QTest::newRow("save, then a bound button re-keyed") << Later::SaveThenReKey;
        QTest::newRow("save, then a bound button bound to another macro") << Later::SaveThenOtherMacro;
        QTest::newRow("save, then Restore defaults") << Later::SaveThenDefaults;
        QTest::newRow("import, then a setting of the file changed") << Later::ImportThenSetting;
        QTest::newRow("a button re-keyed, then re-keyed again during its first step") << Later::BindingThenReKey;
    }

    // A change in its pause (a macro bound to two buttons saved, a file
    // imported in its wait notice's start pause) or in its steps, the
    // user's later word on what it sets given before it went, and the
    // program killed then: the later word waits behind the first change,
    // yet it is owed from its click. The next start leaves every slot as
    // the user's last word has it, the first change's other bytes included,
    // and nothing owed; the finish is told once, in the words of one cut
    // before the start.
    void killedInThePauseBehindALaterWord()
    {
        QFETCH(Later, later);
        SavePage page(true);
        QVERIFY(page.open());
        const QString notes = cacheNameForId(currentDevice.get().id);
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        QSignalSpy dropped(WriteNotices::instance(), &WriteNotices::cutChangeDropped);
        sim::setRoundTrip(8);
        sim::clearJournal();
        QVector<FlashDataMap> wanted = page.before;
        const quint64 before = lastChangeId();

        // No event is served from the first change to the kill: its pause
        // cannot end on a busy machine before the kill comes. A first change
        // in steps is held in its first one: the library does not tell its
        // end before the kill.
        QSemaphore stepEnd;
        std::atomic<bool> holdStep{false};
        Writer::setStepEndHookForTests([&](int) {
            if (holdStep.exchange(false))
                stepEnd.tryAcquire(1, 60000);
        });
        const auto unhook = qScopeGuard([&] {
            stepEnd.release();
            Writer::setStepEndHookForTests(nullptr);
        });
        std::unique_ptr<WriteAction> importing;
        if (later == Later::BindingThenReKey) {
            holdStep = true;
            QVERIFY(page.page.page->assignKeyCombination(kMacroButton, QStringLiteral("F5")));
            QVERIFY(waitUntil([] { return stepSends() == 1; }, 30000));
        } else if (later == Later::ImportThenSetting) {
            FlashDataMap file = usedrecord::usedRecord(2);
            importing =
                std::make_unique<WriteAction>(WriteAction::CallerTells, delays::ms(delays::Delay::WaitDialogStart));
            QCOMPARE(replaceRecord(file, importing->token()), RecordWrite::Taken);
            wanted[0] = file;
        } else {
            page.save();
            wanted[0] = SavePage::saved(wanted[0]);
        }
        QVERIFY(lastChangeId() > before);
        switch (later) {
        case Later::SaveThenReKey:
        case Later::BindingThenReKey:
            QVERIFY(page.page.page->assignKeyCombination(kMacroButton, QStringLiteral("Alt+F4")));
            wanted[0].buttonFunctions[kMacroButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
            wanted[0].keyCombos[kMacroButton] = *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"));
            break;
        case Later::SaveThenOtherMacro: {
            const ButtonFunction function{buttonfn::Macro, quint8(kMacroButton), 1};
            const MacroRecord other = macroOf(kFirstMacro, QStringLiteral("other"));
            QVERIFY(setButtonMacro(kMacroButton, &function, &other));
            wanted[0].buttonFunctions[kMacroButton] = function;
            wanted[0].macros[kMacroButton] = other;
            break;
        }
        case Later::SaveThenDefaults:
            requestSettingsClear();
            break;
        case Later::ImportThenSetting: {
            const int debounce = debounceOtherThan({wanted[0].debounceTime, page.first.debounceTime});
            page.setDebounce(debounce);
            wanted[0].debounceTime = quint8(debounce);
            break;
        }
        }
        QCOMPARE(stepSends(), later == Later::BindingThenReKey ? 1 : 0);
        QCOMPARE(changeOutcome(lastChangeId()), -1);
        // The kill, and the next start.
        QVERIFY(cutlink::startAgain(notes));
        stepEnd.release();
        importing.reset();

        const auto allThere = [&] {
            Writer::instance()->waitForNotesForTests();
            return inSlotAndRead(0) && cutnote::load(notes).isEmpty() && finished.count() == 1
                   && (later == Later::SaveThenDefaults || differingSlots(allSlots(), wanted).isEmpty());
        };
        const bool there = waitUntil(allThere, 60000);
        settleLink();
        const QVector<FlashDataMap> held = allSlots();
        if (later == Later::SaveThenDefaults) {
            // What Restore defaults leaves, as it leaves it with nothing else
            // owed: the mouse held it already.
            requestSettingsClear();
            QVERIFY(waitUntil([] { return settingsClearAnswered && inSlotAndRead(0); }, 60000));
            QVERIFY(writerwait::idle(60000));
            settleLink();
            QVERIFY(sim::batteryOptimize(kMouse));
            wanted = allSlots();
        }
        QVERIFY2(there, qPrintable(QStringLiteral("%1; %2 finished, note %3")
                                       .arg(differingSlots(held, wanted))
                                       .arg(finished.count())
                                       .arg(cutnote::load(notes).isEmpty() ? "gone" : "kept")));
        QVERIFY2(differingSlots(held, wanted).isEmpty(), qPrintable(differingSlots(held, wanted)));
        QVERIFY(sameRecord(currentFlashData, held.at(0)));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<CutFinish>().cause, CutFinish::Unknown);
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(offline.count(), 0);
    }

    // A macro bound to two buttons saved, and the receiver pulled out before
    // the save's pause is over: the device page has no device any more. The
    // save is owed to the mouse it was made on, noted as it was taken:
    // nothing is noted for no device, and once the receiver is back and the
    // mouse opened again, the save is finished there, told once, and nothing
    // is left owed.
    void receiverPulledInThePause()
    {
        SavePage page(true);
        QVERIFY(page.open());
        const QFileInfo noteFile(cutnote::notePath(cacheNameForId(currentDevice.get().id)));
        const auto noteFiles = [&noteFile] {
            Writer::instance()->waitForNotesForTests();
            return noteFile.dir().entryList({QStringLiteral("*.cut")}, QDir::Files);
        };
        MainWindowStandIn mainWindow;
        QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
        QVector<FlashDataMap> wanted = page.before;
        wanted[0] = SavePage::saved(wanted[0]);

        page.save();
        const quint64 save = lastChangeId();
        QVERIFY(sim::unplug(QStringLiteral("receiver")));
        onPageDeviceChanged();
        QVERIFY(waitUntil([] { return currentDevice.get().path.isEmpty(); }, 30000));
        QVERIFY(writerwait::ended(save, 30000));
        QCOMPARE(changeOutcome(save), 0);
        QVERIFY(writerwait::idle(60000));
        QCOMPARE(noteFiles(), QStringList{noteFile.fileName()});

        QVERIFY(sim::plug(QStringLiteral("receiver")));
        QVERIFY(readChosen(chooseDevice(QStringLiteral("receiver"))));
        const bool there = waitUntil(
            [&] { return inSlotAndRead(0) && finished.count() == 1 && sameRecord(slotRecord(0), wanted[0]); }, 60000);
        settleLink();
        QVERIFY2(there, qPrintable(differingSlots(allSlots(), wanted)));
        QVERIFY2(differingSlots(allSlots(), wanted).isEmpty(), qPrintable(differingSlots(allSlots(), wanted)));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(noteFiles(), QStringList());
    }

private:
    // Two mice of one model, each on a receiver of its own.
    void useTwoMice()
    {
        const QString scenario = scenarioDir.filePath(QStringLiteral("two-mice.json"));
        QVERIFY(pagetest::writeFile(scenario, R"({"devices": [
            {"id": "receiver", "type": "receiver", "kind": 8, "receiverId": [18, 52, 86]},
            {"id": "mouse", "type": "mouse", "pairedTo": "receiver", "receiverId": [18, 52, 86], "online": true},
            {"id": "receiver2", "type": "receiver", "kind": 8, "receiverId": [4, 5, 6]},
            {"id": "mouse2", "type": "mouse", "pairedTo": "receiver2", "receiverId": [4, 5, 6], "online": true}
        ]})"));
        qputenv("VELMORAX_DEVICES", QFile::encodeName(scenario));
    }

    QTemporaryDir scenarioDir;
};

VELMORAX_TEST_MAIN(TestSavePause)
#include "tst_savepause.moc"
