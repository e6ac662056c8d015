// A change belongs to the slot the pages showed as the user made it: an
// import whose wait notice hands the file over, and a saved macro whose send
// waits out its pause, meet the mouse's own slot button at every point of the
// switch - before the mouse tells it, while the new slot's record is read,
// once it is read, and after. The other slot keeps its own record whole, the
// change lands in its own slot or is noted for it and finished there once the
// mouse is back, and no finish is told while the mouse is on the other slot.

#include "support/buttonpagefixture.h"
#include "support/cutlink.h"
#include "support/delayscale.h"
#include "support/macrofixture.h"
#include "support/modalhandler.h"
#include "support/slotpage.h"
#include "support/testmain.h"
#include "support/usedrecord.h"
#include "support/writerwait.h"

#include "app/macrostore.h"
#include "app/textcatalogue.h"
#include "device/cutnote.h"
#include "device/devicecache.h"
#include "device/linkcontrols.h"
#include "device/writer.h"
#include "pages/macro/macro.h"
#include "pages/settings/updataparam.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>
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
using buttonpagetest::playsAsIn;
using buttonpagetest::slotRecord;
using pagetest::sameRecord;

enum class Action { Import, MacroSave };

// Where the switch stands as the import's wait notice hands the file over.
enum class Phase {
    Pressed,     // the button pressed, nothing of it heard yet
    Heard,       // the mouse told the switch; the new slot's record not read
    NewRead,     // the new slot's record read
    Settled,     // the new slot read and the link at rest
    FileFirst,   // the file handed over, the button pressed right behind it
    ChosenHeard, // the file chosen once the mouse told the switch, before
                 // the new slot's record is read
};

using slotpage::kMacroButton;

FlashDataMap firstRecord(Action action)
{
    FlashDataMap r = usedrecord::usedRecord(1);
    if (action == Action::MacroSave) {
        slotpage::bindFirstMacro(r);
    }
    return r;
}

// The second slot: other bindings and settings than the first's; its macro
// button plays a key combination of its own.
FlashDataMap secondRecord(const FlashDataMap &first)
{
    FlashDataMap r = usedrecord::usedRecord(3);
    r.reportRate = first.reportRate == 1 ? 2 : 1;
    r.liftOffDistance = first.liftOffDistance == 1 ? 2 : 1;
    r.debounceTime = first.debounceTime == 20 ? 21 : 20;
    r.buttonFunctions[kMacroButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
    r.keyCombos[kMacroButton] = *buttonfn::parseKeyCombination(QStringLiteral("Ctrl+Shift+A"));
    return r;
}

// The wait notice's job timer, running as the notice shows.
QTimer *jobTimer(QDialog *notice)
{
    for (QTimer *timer : notice->findChildren<QTimer *>())
        if (timer->isActive() && timer->isSingleShot())
            return timer;
    return nullptr;
}

bool switchHeard()
{
    return slotReadPending();
}

bool newSlotRead()
{
    return sim::activeSlot(kMouse) == 1 && currentFlashDataIsOpenDevice();
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Phase)

class TestChangePlace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The import's wait and the macro's pause as the program has them:
        // the mouse's switch fits in them.
        delays::setScale(
            0.25, {delays::Delay::WriteConfirm, delays::Delay::MacroResendDelay, delays::Delay::WaitDialogStart});
        loadTextCatalogue();
        QVERIFY(files.isValid());
        importFile = files.filePath(QStringLiteral("import.bin"));
        QVERIFY(pagetest::writeFile(importFile, pagetest::exportedFile("Derez", "3950", usedrecord::usedRecord(2))));
    }

    void cleanup() { cutlink::endLink(); }

    void handOverMeetsTheSlotButton_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<int>("pressAfterMs");
        QTest::addColumn<int>("roundTrip");
        const struct
        {
            Phase phase;
            const char *name;
        } phases[] = {{Phase::Pressed, "button just pressed"},
                      {Phase::Heard, "switch heard"},
                      {Phase::NewRead, "new slot read"},
                      {Phase::Settled, "new slot settled"},
                      {Phase::FileFirst, "file handed over first"},
                      {Phase::ChosenHeard, "file chosen with the switch heard"}};
        for (const int roundTrip : {8, 40}) {
            for (const auto &p : phases)
                QTest::addRow("import, %s, round trip %d ms", p.name, roundTrip)
                    << Action::Import << p.phase << 0 << roundTrip;
            // The send after the save's pause (1500 ms): the button pressed
            // at once, late in the pause, about as it ends, and after it.
            for (const int after : {0, 900, 1350, 1500, 1650})
                QTest::addRow("macro save, button %d ms after the save, round trip %d ms", after, roundTrip)
                    << Action::MacroSave << Phase::Pressed << after << roundTrip;
        }
    }
    void handOverMeetsTheSlotButton()
    {
        QFETCH(Action, action);
        QFETCH(Phase, phase);
        QFETCH(int, pressAfterMs);
        QFETCH(int, roundTrip);

        if (action == Action::MacroSave) {
            QVERIFY(macrotest::emptyFolder());
            macrotest::writeMacro("first", kFirstMacro);
        }
        const FlashDataMap first = firstRecord(action);
        buttonpagetest::Fixture page([&first](FlashDataMap &r) { r = first; });
        const auto leave = qScopeGuard([] { devicePageActive = 0; });
        slotpage::open(page, action == Action::MacroSave);

        // Both slots read by the program, each with a record of its own.
        QVERIFY(slotpage::readBothSlots(secondRecord(first)));
        const FlashDataMap firstBefore = slotRecord(0);
        const FlashDataMap otherBefore = slotRecord(1);
        QVERIFY(sameRecord(firstBefore, first));
        QVERIFY(!sameRecord(otherBefore, first));

        std::unique_ptr<Macro> macro;
        if (action == Action::MacroSave) {
            macro = slotpage::macroPageOn(QStringLiteral("first"));
            QVERIFY(macro);
        }

        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        // A finish told while the mouse is on the other slot speaks of a
        // change finished there, not in its own slot.
        int toldOnOther = 0;
        const QMetaObject::Connection finishes =
            connect(WriteNotices::instance(), &WriteNotices::cutChangeFinished, this,
                    [&toldOnOther] { toldOnOther += sim::activeSlot(kMouse) != 0; });
        const auto disconnectFinishes = qScopeGuard([finishes] { disconnect(finishes); });
        sim::setRoundTrip(roundTrip);

        FlashDataMap wanted = firstBefore; // what the first slot is to end with
        bool pressed = false;
        if (action == Action::Import) {
            wanted = usedrecord::usedRecord(2);
            importResult = 0;
            ModalHandler modal;
            // The wait notice: the file is chosen as it opens; its job runs
            // at the chosen point of the switch.
            modal.queue([&](QDialog *notice) {
                QTimer *job = jobTimer(notice);
                QVERIFY(job);
                if (phase == Phase::FileFirst || phase == Phase::ChosenHeard) {
                    job->start(0);
                    if (phase == Phase::ChosenHeard)
                        return;
                    QTimer::singleShot(0, [&pressed] { pressed = sim::pressSlotButton(kMouse); });
                    return;
                }
                pressed = sim::pressSlotButton(kMouse);
                if (phase == Phase::Heard)
                    QVERIFY(waitUntil(switchHeard, 30000));
                else if (phase == Phase::NewRead)
                    QVERIFY(waitUntil(newSlotRead, 30000));
                else if (phase == Phase::Settled)
                    QVERIFY(waitUntil([] { return newSlotRead() && linkAtRest(); }, 30000));
                job->start(0);
            });
            // The file was chosen over the first slot, which the mouse left:
            // it is not taken now, and the user is told that it goes once
            // the mouse is back on that profile.
            QString told;
            modal.queue([&told](QDialog *dialog) {
                if (const auto *label = dialog->findChild<QLabel *>(QStringLiteral("label")))
                    told = label->text();
                dialog->close();
            });
            if (phase == Phase::ChosenHeard) {
                // The pages still show the first slot's record: the file is
                // chosen over it.
                pressed = sim::pressSlotButton(kMouse);
                QVERIFY(waitUntil(switchHeard, 30000));
            }
            UpDataParam notice;
            notice.importRequested = true;
            notice.fileName = importFile;
            notice.startJobTimer();
            notice.exec();
            // (The wait notice may be met again as the failure closes.)
            QCOMPARE(modal.seen.count(QStringLiteral("InportFail")), 1);
            QCOMPARE(told, catalogueText(QStringLiteral("key"), QStringLiteral("DialogConfigWaitsForProfile1"),
                                         languageIndex));
        } else {
            QListWidget *events = macrotest::child<QListWidget>(*macro, "listWidgetKey");
            events->clear();
            for (const MacroEvent &e : MacroStore::parse(kSavedMacro).events)
                events->addItem(macro->makeEventItem(e));
            macro->eventsModified = true;
            QTimer::singleShot(pressAfterMs, [&pressed] { pressed = sim::pressSlotButton(kMouse); });
            macro->on_Save_clicked();
            wanted.macros[kMacroButton] = macroOf(kSavedMacro, QStringLiteral("first"));
        }

        // On the other slot: its own record, whole.
        QVERIFY(waitUntil(
            [&] { return pressed && sim::activeSlot(kMouse) == 1 && currentFlashDataIsOpenDevice() && linkAtRest(); },
            60000));
        settleLink();
        QVERIFY(waitUntil([] { return linkAtRest(); }, 30000));
        QVERIFY(sameRecord(slotRecord(1), otherBefore));
        QVERIFY(sameRecord(currentFlashData, otherBefore));
        QCOMPARE(toldOnOther, 0);

        // Back on the first slot, the change is there.
        QVERIFY(chooseConfigSlot(0));
        const auto finished = [&] {
            const FlashDataMap held = slotRecord(0);
            return action == Action::Import ? playsAsIn(held, wanted) : sameRecord(held, wanted);
        };
        QVERIFY(waitUntil(
            [&] {
                return sim::activeSlot(kMouse) == 0 && currentFlashDataIsOpenDevice() && linkAtRest() && finished();
            },
            60000));
        settleLink();
        QVERIFY(finished());
        QVERIFY(sameRecord(slotRecord(1), otherBefore));
        QVERIFY(sameRecord(currentFlashData, slotRecord(0)));
        QCOMPARE(toldOnOther, 0);
        QCOMPARE(offline.count(), 0);
    }

    void importWaitingForItsProfileIsToldSo_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<int>("fileSlot"); // the slot the file is chosen over; the mouse goes to the next
        QTest::newRow("new slot read") << Phase::NewRead << 0;
        QTest::newRow("new slot settled") << Phase::Settled << 0;
        QTest::newRow("chosen over the second slot, new slot settled") << Phase::Settled << 1;
    }

    // The wait notice hands the file over once the mouse is on the other
    // slot: the import waits for the slot it was made in, and the user is
    // told so, not that the mouse did not take the file, in words that name
    // that profile as the profile box does. The words hold: it is finished
    // there once the mouse is back.
    void importWaitingForItsProfileIsToldSo()
    {
        QFETCH(Phase, phase);
        QFETCH(int, fileSlot);
        const FlashDataMap first = firstRecord(Action::Import);
        buttonpagetest::Fixture page([&first](FlashDataMap &r) { r = first; });
        const auto leave = qScopeGuard([] { devicePageActive = 0; });
        slotpage::open(page, false);
        QVERIFY(slotpage::readBothSlots(secondRecord(first)));
        const auto inSlot = [](int slot) { return sim::activeSlot(kMouse) == slot && currentFlashDataIsOpenDevice(); };
        if (fileSlot != 0) {
            QVERIFY(chooseConfigSlot(fileSlot));
            QVERIFY(waitUntil([&] { return inSlot(fileSlot) && linkAtRest(); }, 30000));
            settleLink();
        }
        const int otherSlot = fileSlot + 1;
        const FlashDataMap otherBefore = slotRecord(otherSlot);
        MainWindowStandIn mainWindow;

        importResult = 0;
        QString shown;
        ModalHandler modal;
        modal.queue([&](QDialog *notice) {
            QTimer *job = jobTimer(notice);
            QVERIFY(job);
            QVERIFY(sim::pressSlotButton(kMouse));
            if (phase == Phase::NewRead)
                QVERIFY(waitUntil([&] { return inSlot(otherSlot); }, 30000));
            else
                QVERIFY(waitUntil([&] { return inSlot(otherSlot) && linkAtRest(); }, 30000));
            job->start(0);
        });
        modal.queue([&shown](QDialog *dialog) {
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("label")))
                shown = label->text();
            dialog->close();
        });
        UpDataParam notice;
        notice.importRequested = true;
        notice.fileName = importFile;
        notice.startJobTimer();
        notice.exec();
        QCOMPARE(shown, catalogueText(QStringLiteral("key"),
                                      QStringLiteral("DialogConfigWaitsForProfile%1").arg(fileSlot + 1)));
        QVERIFY(shown.contains(QString::number(fileSlot + 1)));
        QVERIFY(sameRecord(slotRecord(otherSlot), otherBefore));

        QVERIFY(chooseConfigSlot(fileSlot));
        const FlashDataMap wanted = usedrecord::usedRecord(2);
        QVERIFY(waitUntil([&] { return inSlot(fileSlot) && linkAtRest() && playsAsIn(slotRecord(fileSlot), wanted); },
                          60000));
        settleLink();
    }

    void importWaitingAtAQuitIsNotedForItsOwnSlot_data()
    {
        QTest::addColumn<bool>("handedInTheQuit");
        QTest::newRow("handed over, the quit as the new slot is read and not told yet") << false;
        QTest::newRow("handed over inside the quit, the new slot read and told") << true;
    }

    // The file chosen over the first slot and the mouse's slot button
    // pressed; the program closes while the file waits for its own slot:
    // handed over as the mouse told the switch, the quit comes right as the
    // new slot's record reaches the pages, before the mouse tells that
    // slot; or the notice's job is due inside the quit, once the new slot
    // was read and told, and hands it over then. Either way it is noted over
    // what the first slot held, not over the record just read: after a new
    // start it is finished there once the mouse is back, and the other slot
    // keeps its own record.
    void importWaitingAtAQuitIsNotedForItsOwnSlot()
    {
        QFETCH(bool, handedInTheQuit);
        const FlashDataMap first = firstRecord(Action::Import);
        buttonpagetest::Fixture page([&first](FlashDataMap &r) { r = first; });
        const auto leave = qScopeGuard([] { devicePageActive = 0; });
        slotpage::open(page, false);
        QVERIFY(slotpage::readBothSlots(secondRecord(first)));
        const FlashDataMap otherBefore = slotRecord(1);
        const QString notes = cacheNameForId(currentDevice.get().id);
        MainWindowStandIn mainWindow;
        sim::setRoundTrip(40);

        importResult = 0;
        bool quit = false;
        int placeAtQuit = 0;
        QMetaObject::Connection atRead;
        ModalHandler modal;
        modal.queue([&](QDialog *notice) {
            QTimer *job = jobTimer(notice);
            QVERIFY(job);
            QVERIFY(sim::pressSlotButton(kMouse));
            if (handedInTheQuit) {
                QVERIFY(waitUntil([] { return newSlotRead() && linkAtRest(); }, 30000));
                quit = true;
                placeAtQuit = changePlaceNow().slot;
                endWritesForQuit();
                job->start(0);
                return;
            }
            QVERIFY(waitUntil(switchHeard, 30000));
            // The new slot's record goes to the pages as it is taken, and the
            // mouse is asked for its slot behind it: the quit comes between.
            atRead = connect(PostMsg::instance(), &PostMsg::SigForm, this, [&] {
                if (quit || !newSlotRead())
                    return;
                quit = true;
                placeAtQuit = changePlaceNow().slot;
                endWritesForQuit();
            });
            job->start(0);
        });
        const auto unhook = qScopeGuard([&atRead] { disconnect(atRead); });
        UpDataParam notice;
        notice.importRequested = true;
        notice.fileName = importFile;
        notice.startJobTimer();
        notice.exec();
        QVERIFY(waitUntil([&] { return quit; }, 60000));
        // The slot of the record read: not told yet, or told.
        QCOMPARE(placeAtQuit, handedInTheQuit ? 1 : -1);

        // A new start finds what the quit left in the file.
        Writer::instance()->waitForNotesForTests();
        const QList<cutnote::Note> left = cutnote::load(notes);
        QVERIFY(!left.isEmpty());
        Writer::instance()->resetForTests();
        QVERIFY(cutnote::save(notes, left));
        UsbServer_ReadAllFlashData();
        UsbServer_ReadConfig();
        QVERIFY(waitUntil([] { return newSlotRead() && linkAtRest(); }, 60000));
        settleLink();
        QVERIFY(sameRecord(slotRecord(1), otherBefore));

        QVERIFY(chooseConfigSlot(0));
        const FlashDataMap wanted = usedrecord::usedRecord(2);
        const bool finished = waitUntil(
            [&] {
                return sim::activeSlot(kMouse) == 0 && currentFlashDataIsOpenDevice() && linkAtRest()
                       && playsAsIn(slotRecord(0), wanted);
            },
            60000);
        settleLink();
        QVERIFY2(finished, qPrintable(QStringLiteral("profile %1; the first slot %2 the file")
                                          .arg(sim::activeSlot(kMouse) + 1)
                                          .arg(playsAsIn(slotRecord(0), wanted) ? "plays" : "does not play")));
        QVERIFY(sameRecord(slotRecord(1), otherBefore));
        QVERIFY(sameRecord(currentFlashData, slotRecord(0)));
        Writer::instance()->waitForNotesForTests();
        QVERIFY(cutnote::load(notes).isEmpty());
    }

private:
    QTemporaryDir files;
    QString importFile;
};

VELMORAX_TEST_MAIN(TestChangePlace)
#include "tst_changeplace.moc"
