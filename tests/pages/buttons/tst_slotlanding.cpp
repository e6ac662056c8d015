// The mouse's own slot button pressed while a step of a change is on a slow
// link: the blocks on their way land in the slot the mouse switched to. The
// program puts that slot back as it held it - its whole record, not only
// what the change touched - once it has read it, or, where it never read
// that slot, tells the user which of its settings may have changed. The
// change itself is finished in its own slot when the user goes back there.
// A busy machine may read the new slot before the writer hears how the step
// ended: that record is not taken for what the slot held, and a byte the
// mouse changed there since the blocks landed stays as the mouse holds it.
// Through the real pages: a re-key on the button page, its debounce box, a
// macro saved on the macro page and an import on the settings page. What
// the program keeps of the slots is a file it reads back: a crafted one
// puts nothing on the mouse a page would not write, and one that cannot be
// written is told.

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
#include "device/discovery.h"
#include "device/linkcontrols.h"
#include "device/recordvalues.h"
#include "device/slotrecords.h"
#include "device/worker.h"
#include "device/writer.h"
#include "pages/buttons/debouncetime.h"
#include "pages/macro/macro.h"
#include "pages/settings/updataparam.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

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

enum class Action { Rekey, Setter, MacroSave, Import };

// A re-key of this button takes three steps (park, keys, function).
constexpr int kButton = 1;
using slotpage::kMacroButton;
// The debounce index the setter picks.
constexpr int kDebounce = 16;

// The steps the writer has sent: each is one watched record send.
int stepSends()
{
    int sends = 0;
    for (const sim::JournalEntry &e : sim::journal())
        sends += e.function == QLatin1String("ProtocolDataUpdate") && e.arguments.startsWith(QLatin1String("watched"));
    return sends;
}

// What the first slot holds as each action starts.
FlashDataMap firstRecord(Action action)
{
    FlashDataMap r = usedrecord::usedRecord(1);
    r.buttonFunctions[kButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
    r.keyCombos[kButton] = *buttonfn::parseKeyCombination(QStringLiteral("Ctrl+Shift+A"));
    if (action == Action::MacroSave) {
        slotpage::bindFirstMacro(r);
    }
    return r;
}

// The second slot's record: other bindings, rate, lift-off, debounce and
// sleep than the first's.
FlashDataMap secondRecord(const FlashDataMap &first)
{
    FlashDataMap r = usedrecord::usedRecord(3);
    r.reportRate = first.reportRate == 1 ? 2 : 1;
    r.liftOffDistance = first.liftOffDistance == 1 ? 2 : 1;
    r.debounceTime = first.debounceTime == 20 ? 21 : 20;
    r.sleepTime = first.sleepTime == r.sleepTime ? quint8(first.sleepTime + 1) : r.sleepTime;
    // The stage before the first's: the mouse's DPI button, pressed over
    // the first's, gives another one again.
    r.activeDpiStage = quint8((first.activeDpiStage + first.dpiStageCount - 1) % first.dpiStageCount);
    return r;
}

// The settings of a record that differ between two: by the fields of the
// pages they belong to.
int changedSettings(const FlashDataMap &a, const FlashDataMap &b)
{
    int settings = 0;
    const unsigned char *x = recordBytes(a);
    const unsigned char *y = recordBytes(b);
    const int lightsStart = int(offsetof(FlashDataMap, dpiLed));
    const int buttonsStart = int(offsetof(FlashDataMap, buttonFunctions));
    for (int i = 0; i < int(sizeof a); ++i) {
        if (x[i] == y[i])
            continue;
        if (i == int(offsetof(FlashDataMap, lightOffWhenMoving)) || (i >= lightsStart && i < buttonsStart))
            settings |= slotrecords::Lights;
        else if (i < lightsStart)
            settings |= slotrecords::Sensor;
        else
            settings |= slotrecords::Buttons;
    }
    return settings;
}

// Runs the import of `fileName` as the settings page does.
void runImport(const QString &fileName)
{
    importResult = 0;
    ModalHandler modal;
    modal.queue([](QDialog *) {}); // the wait notice runs the import
    modal.queue([](QDialog *dialog) { dialog->close(); });
    UpDataParam notice;
    notice.startJobTimer();
    notice.importRequested = true;
    notice.fileName = fileName;
    notice.exec();
}

// Presses the mouse's slot button as soon as its step `step` went out.
struct PressDuringStep
{
    QTimer poll;
    std::atomic<bool> pressed{false};
    PressDuringStep(int step)
    {
        const int first = stepSends();
        QObject::connect(&poll, &QTimer::timeout, [this, first, step] {
            if (pressed || stepSends() < first + step)
                return;
            pressed = true;
            sim::pressSlotButton(kMouse);
        });
        poll.start(0);
    }
};

// Holds the end of a step that met the slot button (on the library's
// thread, before the writer hears of it) until the program has read the new
// slot's record and then heard which slot it is (the mouse's report of the
// switch, which makes the slot unknown again, may come after a report of the
// slot); with `pressDpi`, the mouse's DPI button is then pressed there and
// the program hears of it: all before the writer knows that the step's
// blocks may have landed there.
class HoldLandedStepEnd
{
public:
    HoldLandedStepEnd(const PressDuringStep &presser, bool pressDpi) : m_state(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = m_state;
        const auto tell = [state](std::atomic<int> &count) {
            std::lock_guard<std::mutex> lock(state->mutex);
            ++count;
            state->wake.notify_all();
        };
        PostMsg *hub = PostMsg::instance();
        const auto read = [state, tell, &presser] {
            if (!presser.pressed)
                return;
            state->slotToldAtRead = state->slotTold.load();
            tell(state->recordsRead);
        };
        const auto slotTold = [state, tell](int, int slot, bool known) {
            if (known && slot == 1)
                tell(state->slotTold);
        };
        const auto stageTold = [state, tell](int) { tell(state->stagesTold); };
        m_connections.push_back(QObject::connect(hub, &PostMsg::SigForm, hub, read, Qt::DirectConnection));
        m_connections.push_back(
            QObject::connect(hub, &PostMsg::SigUpDataConfigUI, hub, slotTold, Qt::DirectConnection));
        m_connections.push_back(QObject::connect(hub, &PostMsg::SigUpDataDPI, hub, stageTold, Qt::DirectConnection));
        Writer::setStepEndHookForTests([state, pressDpi](int outcome) {
            if (outcome != UsbWriteMoved || state->held.exchange(true))
                return;
            // Far longer than the read takes under the sanitizers.
            const auto limit = std::chrono::seconds(60);
            std::unique_lock<std::mutex> lock(state->mutex);
            state->inTime = state->wake.wait_for(lock, limit, [&] {
                return state->quit || (state->recordsRead > 0 && state->slotTold > state->slotToldAtRead);
            });
            if (!pressDpi || state->quit || !state->inTime)
                return;
            const int told = state->stagesTold;
            lock.unlock();
            sim::pressDpiButton(kMouse);
            state->pressedStage = slotRecord(1).activeDpiStage;
            lock.lock();
            state->inTime = state->wake.wait_for(lock, limit, [&] { return state->quit || state->stagesTold > told; });
        });
    }
    ~HoldLandedStepEnd()
    {
        Writer::setStepEndHookForTests(nullptr);
        for (const QMetaObject::Connection &c : m_connections)
            QObject::disconnect(c);
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->quit = true;
        m_state->wake.notify_all();
    }
    // Whether a step's end that met the slot button was held.
    bool held() const { return m_state->held; }
    // Whether what it waited for came in time.
    bool inTime() const { return m_state->inTime; }
    // The stage the mouse's DPI button gave the new slot (-1: not pressed).
    int pressedStage() const { return m_state->pressedStage; }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::atomic<int> recordsRead{0};
        std::atomic<int> slotTold{0};
        std::atomic<int> slotToldAtRead{0};
        std::atomic<int> stagesTold{0};
        std::atomic<bool> held{false};
        std::atomic<bool> inTime{true};
        std::atomic<int> pressedStage{-1};
        bool quit = false;
    };
    std::shared_ptr<State> m_state;
    std::vector<QMetaObject::Connection> m_connections;
};

// How the new slot is read, as the step that met the slot button ends.
enum class Read {
    AfterTheEnd,    // once the writer has heard how the step ended, as it mostly is
    BeforeTheEnd,   // before it has, as on a busy machine
    DpiPressedThere // before it has, and the mouse's DPI button pressed there since
};

// The one file of kept slot records there is, by the name slotrecords
// takes; empty when there is none or more than one.
QString keptSlotsName()
{
    const QFileInfo any(slotrecords::path(QStringLiteral("x")));
    const QStringList files = any.dir().entryList({QStringLiteral("*.slots")}, QDir::Files | QDir::System);
    if (files.size() != 1)
        return QString();
    return files.first().chopped(int(QStringLiteral(".slots").size()));
}

// What the kept record of the second slot holds in a file made by hand.
enum class Kept { Rate500, OneStage, Rate8000 };

// How the program gets the mouse back after nobody listened to it.
enum class Door {
    List,               // left for the device list and chosen there again
    WakeAfterNotice,    // out of reach, a control moved and refused meanwhile
    WakeAfterCutChange, // out of reach in the middle of a change of buttons
    Pairing,            // a pairing from the device page held the report link
    CableTakesOver,     // its cable plugged in while it was away
};

// To the list, as the window leaves the device page: the mouse is let go
// of once the writer is done. False when the link did not come to rest.
bool leaveForTheList()
{
    devicePageActive = 0;
    emit PostMsg::instance()->SigMainPageChange();
    leaveDevice();
    if (!waitUntil([] { return linkAtRest(); }, 30000))
        return false;
    settleLink();
    return true;
}

// The same mouse chosen again, as its button in the list does. False when
// the last pass did not end.
bool chooseTheSameMouseAgain()
{
    if (!waitUntil([] { return !workerThread->isRunning(); }, 30000))
        return false;
    const DeviceAllInfo entry = currentDevice.get();
    emit PostMsg::instance()->SigSelectMouseInfo(entry);
    currentDevicePath = entry.path.toLocal8Bit();
    devicePageActive = 1;
    readDeviceAgain();
    return true;
}

// Every kept slot record of every file the writer keeps (one per mouse and
// path): each is the mouse's own record of that slot. Empty when they all
// are; else what differs.
QString keptRecordsDiffer()
{
    const QFileInfo any(slotrecords::path(QStringLiteral("x")));
    const QStringList files = any.dir().entryList({QStringLiteral("*.slots")}, QDir::Files | QDir::System);
    QStringList differ;
    for (const QString &file : files) {
        const QString name = file.chopped(int(QStringLiteral(".slots").size()));
        const slotrecords::Slots kept = slotrecords::load(name, [](const FlashDataMap &) { return true; });
        for (int s = 0; s < hidusb::kConfigSlots; ++s)
            if (kept.known[std::size_t(s)] && !sameRecord(kept.records[std::size_t(s)], slotRecord(s)))
                differ << QStringLiteral("%1: slot %2 kept as %3")
                              .arg(name)
                              .arg(s)
                              .arg(sameRecord(kept.records[std::size_t(s)], slotRecord(1 - s))
                                       ? QStringLiteral("the other's")
                                       : QStringLiteral("neither's"));
    }
    return differ.join(QStringLiteral("; "));
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Read)
Q_DECLARE_METATYPE(Kept)
Q_DECLARE_METATYPE(Door)

class TestSlotLanding : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        testdelays::shrink(0.25);
        loadTextCatalogue();
        QVERIFY(files.isValid());
        importFile = files.filePath(QStringLiteral("import.bin"));
        QVERIFY(pagetest::writeFile(importFile, pagetest::exportedFile("Derez", "3950", usedrecord::usedRecord(2))));
    }

    void cleanup()
    {
        Writer::setStepEndHookForTests(nullptr);
        cutlink::endLink();
    }

    void slotButtonDuringAStep_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("roundTrip");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("otherRead");
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<Read>("read");
        const struct
        {
            Action action;
            const char *name;
            int steps;
        } actions[] = {{Action::Rekey, "re-key", 3},
                       {Action::Setter, "debounce", 1},
                       {Action::MacroSave, "macro save", 3},
                       {Action::Import, "import", 3}};
        for (const auto &a : actions)
            for (const int roundTrip : {8, 40}) {
                for (int step = 1; step <= a.steps; ++step)
                    QTest::addRow("%s, step %d, round trip %d ms", a.name, step, roundTrip)
                        << a.action << roundTrip << step << true << false << Read::AfterTheEnd;
                QTest::addRow("%s, step 1, round trip %d ms, other slot never read", a.name, roundTrip)
                    << a.action << roundTrip << 1 << false << false << Read::AfterTheEnd;
            }
        // What the program kept of the second slot outlives it.
        QTest::addRow("re-key, step 1, round trip 40 ms, other slot read before a new start")
            << Action::Rekey << 40 << 1 << true << true << Read::AfterTheEnd;
        // The debounce step's block holds the active stage too. A round trip
        // the slot button always comes within.
        QTest::addRow("debounce, step 1, round trip 300 ms, other slot read before the step's end is heard")
            << Action::Setter << 300 << 1 << true << false << Read::BeforeTheEnd;
        QTest::addRow("debounce, step 1, round trip 300 ms, other slot read and its stage pressed before the "
                      "step's end is heard")
            << Action::Setter << 300 << 1 << true << false << Read::DpiPressedThere;
    }
    void slotButtonDuringAStep()
    {
        QFETCH(Action, action);
        QFETCH(int, roundTrip);
        QFETCH(int, step);
        QFETCH(bool, otherRead);
        QFETCH(bool, restarted);
        QFETCH(Read, read);

        if (action == Action::MacroSave) {
            QVERIFY(macrotest::emptyFolder());
            macrotest::writeMacro("first", kFirstMacro);
        }
        const FlashDataMap first = firstRecord(action);
        buttonpagetest::Fixture page([&first](FlashDataMap &r) { r = first; });
        const auto leave = qScopeGuard([] { devicePageActive = 0; });
        slotpage::open(page, action == Action::MacroSave);

        // The second slot holds a record of its own, read by the program
        // (and the first slot read after it), or never looked at.
        if (otherRead)
            QVERIFY(slotpage::readBothSlots(secondRecord(first)));
        if (restarted)
            Writer::instance()->forgetSlotsForTests();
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
        QSignalSpy told(WriteNotices::instance(), &WriteNotices::slotMayHaveChanged);
        sim::setRoundTrip(roundTrip);
        PressDuringStep presser(step);
        std::unique_ptr<HoldLandedStepEnd> hold;
        if (read != Read::AfterTheEnd)
            hold = std::make_unique<HoldLandedStepEnd>(presser, read == Read::DpiPressedThere);
        FlashDataMap wanted = firstBefore; // what the first slot is to end with
        switch (action) {
        case Action::Rekey:
            QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
            wanted.keyCombos[kButton] = *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"));
            break;
        case Action::Setter:
            page.w<DebounceTime>("DebunceButton")->comboBox()->setCurrentIndex(kDebounce);
            wanted.debounceTime = kDebounce;
            break;
        case Action::MacroSave: {
            QListWidget *events = macrotest::child<QListWidget>(*macro, "listWidgetKey");
            events->clear();
            for (const MacroEvent &e : MacroStore::parse(kSavedMacro).events)
                events->addItem(macro->makeEventItem(e));
            macro->eventsModified = true;
            macro->on_Save_clicked();
            wanted.macros[kMacroButton] = macroOf(kSavedMacro, QStringLiteral("first"));
            break;
        }
        case Action::Import:
            runImport(importFile);
            wanted = usedrecord::usedRecord(2);
            break;
        }
        QVERIFY(waitUntil(
            [&] {
                return presser.pressed && sim::activeSlot(kMouse) == 1 && currentFlashDataIsOpenDevice()
                       && linkAtRest();
            },
            60000));
        settleLink();
        QVERIFY(waitUntil([] { return linkAtRest(); }, 30000));
        QCOMPARE(offline.count(), 0);

        FlashDataMap otherWanted = otherBefore;
        if (hold) {
            if (!hold->held())
                QSKIP("The slot button came after the step was answered: nothing landed.");
            QVERIFY(hold->inTime());
            if (read == Read::DpiPressedThere) {
                // The mouse's own change since the landing stays.
                QVERIFY(hold->pressedStage() >= 0);
                QVERIFY(hold->pressedStage() != otherBefore.activeDpiStage);
                otherWanted.activeDpiStage = quint8(hold->pressedStage());
            }
        }
        const FlashDataMap other = slotRecord(1);
        if (otherRead) {
            // Put back whole, and no notice: nothing is lost.
            QVERIFY2(sameRecord(other, otherWanted),
                     qPrintable(QStringLiteral("settings changed: %1").arg(changedSettings(other, otherWanted))));
            QCOMPARE(told.count(), 0);
        } else if (!sameRecord(other, otherBefore)) {
            // Landed in a slot never read: the user is told which slot and
            // every kind of setting that changed there.
            QCOMPARE(told.count(), 1);
            QCOMPARE(told.at(0).at(0).toInt(), 1);
            const int changed = changedSettings(other, otherBefore);
            QCOMPARE(told.at(0).at(1).toInt() & changed, changed);
            ++landedUnread;
        }
        QVERIFY(sameRecord(currentFlashData, other));

        // Back in the first slot, the change is finished there (a setter's
        // single field, refused as the slot changed, may have stayed out;
        // of an import, what its buttons play and its settings).
        QVERIFY(chooseConfigSlot(0));
        const auto finished = [&] {
            const FlashDataMap held = slotRecord(0);
            if (action == Action::Import)
                return playsAsIn(held, wanted);
            return sameRecord(held, wanted) || (action == Action::Setter && sameRecord(held, firstBefore));
        };
        QVERIFY(waitUntil(
            [&] {
                return sim::activeSlot(kMouse) == 0 && currentFlashDataIsOpenDevice() && linkAtRest() && finished();
            },
            60000));
        settleLink();
        QVERIFY(finished());
        QVERIFY(sameRecord(currentFlashData, slotRecord(0)));
        QCOMPARE(offline.count(), 0);
    }

    // A file of kept slot records made by hand (its checksum holds): the
    // second slot's kept record, and blocks that landed there. What would
    // be put back goes only as a whole a page of the model writes over the
    // open link; else nothing goes and the user is told.
    void craftedSlotRecordsAreHeldToThePages_data()
    {
        QTest::addColumn<Kept>("kept");
        QTest::addColumn<int>("receiverKind");
        QTest::newRow("500 Hz kept, put back") << Kept::Rate500 << 1;
        QTest::newRow("one stage kept, active stage 2 since") << Kept::OneStage << 8;
        QTest::newRow("8000 Hz kept, 1000 Hz receiver") << Kept::Rate8000 << 1;
    }
    void craftedSlotRecordsAreHeldToThePages()
    {
        QFETCH(Kept, kept);
        QFETCH(int, receiverKind);
        const QString scenario = files.filePath(QStringLiteral("receiver-%1.json").arg(receiverKind));
        QVERIFY(pagetest::writeFile(scenario, buttonpagetest::receiverScenario(receiverKind)));
        qputenv("VELMORAX_DEVICES", QFile::encodeName(scenario));
        const auto unset = qScopeGuard([] { qunsetenv("VELMORAX_DEVICES"); });
        slotrecords::removeAllForTests();
        Writer::instance()->forgetSlotsForTests();

        const FlashDataMap first = firstRecord(Action::Rekey);
        buttonpagetest::Fixture page([&first](FlashDataMap &r) { r = first; });
        const auto leave = qScopeGuard([] { devicePageActive = 0; });
        slotpage::open(page, false);
        // The second slot: four stages, the third active, 1000 Hz; read,
        // and the first read after it.
        FlashDataMap second = secondRecord(first);
        second.reportRate = 1;
        second.dpiStageCount = 4;
        second.activeDpiStage = 2;
        QVERIFY(chooseConfigSlot(1));
        QVERIFY(waitUntil([] { return sim::activeSlot(kMouse) == 1 && currentFlashDataIsOpenDevice() && linkAtRest(); },
                          30000));
        QVERIFY(pagetest::giveMouse(second));
        QVERIFY(chooseConfigSlot(0));
        QVERIFY(waitUntil([] { return sim::activeSlot(kMouse) == 0 && currentFlashDataIsOpenDevice() && linkAtRest(); },
                          30000));
        settleLink();
        const FlashDataMap otherBefore = slotRecord(1);
        QVERIFY(sameRecord(otherBefore, second));

        // The file: the first block of the second slot landed, sent from
        // what the slot holds now but for the active stage.
        Writer::instance()->forgetSlotsForTests();
        const QString name = keptSlotsName();
        QVERIFY(!name.isEmpty());
        slotrecords::Slots crafted;
        crafted.known[1] = true;
        crafted.records[1] = otherBefore;
        FlashDataMap sent = otherBefore;
        switch (kept) {
        case Kept::Rate500:
            crafted.records[1].reportRate = 2;
            break;
        case Kept::OneStage:
            // Put back where the slot still holds what landed: the count,
            // not the active stage, changed since.
            crafted.records[1].dpiStageCount = 1;
            crafted.records[1].activeDpiStage = 0;
            sent.activeDpiStage = 1;
            break;
        case Kept::Rate8000:
            crafted.records[1].reportRate = 64;
            break;
        }
        slotrecords::Landing landing;
        landing.slot = 1;
        landing.from = 0;
        landing.blocks = QByteArray(slotrecords::kBlocks, '\0');
        landing.blocks[0] = 1;
        landing.image = QByteArray(slotrecords::kImageBytes, '\0');
        QVERIFY(hidusb::dump::recordToImage(sent, reinterpret_cast<std::uint8_t *>(landing.image.data())));
        crafted.landings.append(landing);
        QVERIFY(slotrecords::save(name, crafted));

        QSignalSpy dropped(WriteNotices::instance(), &WriteNotices::cutChangeDropped);
        QSignalSpy told(WriteNotices::instance(), &WriteNotices::slotMayHaveChanged);
        QVERIFY(chooseConfigSlot(1));
        QVERIFY(waitUntil([] { return sim::activeSlot(kMouse) == 1 && currentFlashDataIsOpenDevice() && linkAtRest(); },
                          30000));
        settleLink();
        QVERIFY(waitUntil([] { return linkAtRest(); }, 30000));
        const FlashDataMap other = slotRecord(1);
        switch (kept) {
        case Kept::Rate500: {
            FlashDataMap wanted = otherBefore;
            wanted.reportRate = 2;
            QVERIFY(waitUntil([&] { return sameRecord(slotRecord(1), wanted) && linkAtRest(); }, 30000));
            QCOMPARE(dropped.count(), 0);
            QCOMPARE(told.count(), 0);
            break;
        }
        case Kept::OneStage:
            // Nothing goes; the window says a change was dropped.
            QVERIFY(sameRecord(other, otherBefore));
            QTRY_COMPARE(dropped.count(), 1);
            QCOMPARE(told.count(), 0);
            break;
        case Kept::Rate8000:
            // A kept record no page writes over this link is not taken:
            // the slot counts as never read, and the user is told.
            QVERIFY(sameRecord(other, otherBefore));
            QTRY_COMPARE(told.count(), 1);
            QCOMPARE(told.at(0).at(0).toInt(), 1);
            QCOMPARE(dropped.count(), 0);
            break;
        }
        settleLink();
        QVERIFY(sameRecord(currentFlashData, slotRecord(1)));
    }

    void sameMouseOpenedAgainAfterASlotPress_data()
    {
        QTest::addColumn<int>("step");
        for (int step = 1; step <= 3; ++step)
            QTest::addRow("re-key, step %d, round trip 40 ms", step) << step;
    }

    // The program leaves the mouse for the device list in its second slot;
    // while the list shows, the mouse's slot button goes round to the first
    // slot, and the same mouse is chosen again. Nothing the earlier
    // connection knew of the slot holds: the record read is the first
    // slot's. A re-key there whose step lands in the second slot (the slot
    // button again) is put back from the second slot's own record, and
    // finished in the first: every slot holds what the user made.
    void sameMouseOpenedAgainAfterASlotPress()
    {
        QFETCH(int, step);
        const FlashDataMap first = firstRecord(Action::Rekey);
        buttonpagetest::Fixture page([&first](FlashDataMap &r) { r = first; });
        const auto leave = qScopeGuard([] { devicePageActive = 0; });
        slotpage::open(page, false);
        QVERIFY(slotpage::readBothSlots(secondRecord(first)));
        const auto inSlot = [](int slot) {
            return waitUntil(
                [slot] { return sim::activeSlot(kMouse) == slot && currentFlashDataIsOpenDevice() && linkAtRest(); },
                60000);
        };
        QVERIFY(chooseConfigSlot(1));
        QVERIFY(inSlot(1));
        settleLink();
        QVector<FlashDataMap> wanted;
        for (int s = 0; s < hidusb::kConfigSlots; ++s)
            wanted << slotRecord(s);
        QVERIFY(sameRecord(wanted.at(0), first));
        QVERIFY(sameRecord(wanted.at(1), secondRecord(first)));

        // To the list, as the window leaves the device page: the mouse is
        // let go of once the writer is done; its slot button is pressed
        // round to the first slot meanwhile.
        QVERIFY(leaveForTheList());
        for (int press = 0; press < hidusb::kConfigSlots - 1; ++press)
            QVERIFY(sim::pressSlotButton(kMouse));
        QCOMPARE(sim::activeSlot(kMouse), 0);
        settleLink();

        QVERIFY(chooseTheSameMouseAgain());
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 60000));
        UsbServer_ReadConfig();
        settleLink();
        QVERIFY(inSlot(0));
        settleLink();
        QVERIFY2(sameRecord(currentFlashData, first),
                 qPrintable(QStringLiteral("shown: as slot 0 %1, as slot 1 %2; slot 0 holds the first %3; differs %4")
                                .arg(sameRecord(currentFlashData, slotRecord(0)))
                                .arg(sameRecord(currentFlashData, slotRecord(1)))
                                .arg(sameRecord(slotRecord(0), first))
                                .arg(changedSettings(currentFlashData, first))));

        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy told(WriteNotices::instance(), &WriteNotices::slotMayHaveChanged);
        QSignalSpy dropped(WriteNotices::instance(), &WriteNotices::cutChangeDropped);
        std::atomic<bool> landed{false};
        Writer::setStepEndHookForTests([&landed](int outcome) {
            if (outcome == UsbWriteMoved)
                landed = true;
        });
        sim::setRoundTrip(40);
        PressDuringStep presser(step);
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        const quint64 rekey = lastChangeId();
        wanted[0].keyCombos[kButton] = *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"));
        QVERIFY2(waitUntil([&] { return presser.pressed && sim::activeSlot(kMouse) == 1; }, 60000),
                 qPrintable(QStringLiteral("the re-key's steps did not go: %1 sent, its outcome %2, the mouse in "
                                           "slot %3, slot 0 %4")
                                .arg(stepSends())
                                .arg(changeOutcome(rekey))
                                .arg(sim::activeSlot(kMouse))
                                .arg(buttonpagetest::holdsKeys(slotRecord(0), kButton, buttonpagetest::altF4())
                                         ? QStringLiteral("holds it")
                                         : QStringLiteral("does not hold it"))));
        QVERIFY(inSlot(1));
        settleLink();
        QVERIFY(inSlot(1));
        Writer::setStepEndHookForTests(nullptr);
        if (!landed)
            QSKIP("The slot button came after the step was answered: nothing landed.");

        // The second slot put back whole, from its own record.
        const FlashDataMap other = slotRecord(1);
        QVERIFY2(sameRecord(other, wanted.at(1)),
                 qPrintable(QStringLiteral("settings changed: %1").arg(changedSettings(other, wanted.at(1)))));
        QVERIFY(sameRecord(currentFlashData, other));
        QCOMPARE(told.count(), 0);

        // Back in the first, the re-key is finished there.
        QVERIFY(chooseConfigSlot(0));
        QVERIFY(waitUntil(
            [&] {
                return sim::activeSlot(kMouse) == 0 && currentFlashDataIsOpenDevice() && linkAtRest()
                       && sameRecord(slotRecord(0), wanted.at(0));
            },
            60000));
        settleLink();
        for (int s = 0; s < hidusb::kConfigSlots; ++s)
            QVERIFY2(sameRecord(slotRecord(s), wanted.at(s)),
                     qPrintable(QStringLiteral("slot %1: settings changed: %2")
                                    .arg(s)
                                    .arg(changedSettings(slotRecord(s), wanted.at(s)))));
        QVERIFY(sameRecord(currentFlashData, wanted.at(0)));
        QCOMPARE(offline.count(), 0);
        QCOMPARE(dropped.count(), 0);
    }

    void switchHeardAsTheChangeGoes_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("unread"); // the record shown is not of this attach
        QTest::newRow("debounce") << Action::Setter << false;
        QTest::newRow("re-key") << Action::Rekey << false;
        QTest::newRow("import") << Action::Import << false;
        // Every button parked in the file's first send: the writer must not
        // try the refused send again and again, never letting the report of
        // the switch in.
        QTest::newRow("import over a record not read in this attach") << Action::Import << true;
    }

    // The mouse's slot button is pressed as the first step of a change goes,
    // and the library hears of the switch after the writer last asked it and
    // before it sends: the send is refused. That is no silence. Nothing
    // reached the mouse, and the change waits for its own slot as it does
    // when the switch is heard first: it is finished there once the user
    // goes back, and the slot switched to keeps its record whole.
    void switchHeardAsTheChangeGoes()
    {
        QFETCH(Action, action);
        QFETCH(bool, unread);
        const FlashDataMap first = firstRecord(action);
        buttonpagetest::Fixture page([&first](FlashDataMap &r) { r = first; });
        const auto leave = qScopeGuard([] { devicePageActive = 0; });
        slotpage::open(page, false);
        QVERIFY(slotpage::readBothSlots(secondRecord(first)));
        QVector<FlashDataMap> wanted;
        for (int s = 0; s < hidusb::kConfigSlots; ++s)
            wanted << slotRecord(s);
        QVERIFY(sameRecord(wanted.at(0), first));
        if (unread) {
            settleLink();
            beginAttach(currentDevice.get());
            QVERIFY(!currentFlashDataIsOpenDevice());
        }

        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy dropped(WriteNotices::instance(), &WriteNotices::cutChangeDropped);
        const int sendsBefore = stepSends();
        const quint64 change = lastChangeId() + 1;
        QVERIFY(sim::pressSlotButtonAtNextSend(kMouse));
        switch (action) {
        case Action::Setter:
            page.w<DebounceTime>("DebunceButton")->comboBox()->setCurrentIndex(kDebounce);
            wanted[0].debounceTime = kDebounce;
            break;
        case Action::Rekey:
            QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
            wanted[0].keyCombos[kButton] = *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"));
            break;
        case Action::Import:
            runImport(importFile);
            wanted[0] = usedrecord::usedRecord(2);
            break;
        case Action::MacroSave:
            QFAIL("not a row");
        }
        const auto inSlot = [](int slot) {
            return waitUntil(
                [slot] { return sim::activeSlot(kMouse) == slot && currentFlashDataIsOpenDevice() && linkAtRest(); },
                60000);
        };
        QVERIFY(inSlot(1));
        settleLink();
        QVERIFY(inSlot(1));
        // Nothing of it went to either slot, and it was sent.
        QVERIFY(stepSends() > sendsBefore);
        QVERIFY(sameRecord(slotRecord(1), wanted.at(1)));
        QVERIFY(sameRecord(slotRecord(0), first));
        QVERIFY(sameRecord(currentFlashData, wanted.at(1)));
        QCOMPARE(slotChangeWaitsFor(change), 0);
        QCOMPARE(offline.count(), 0);

        QVERIFY(chooseConfigSlot(0));
        const auto finished = [&] {
            const FlashDataMap held = slotRecord(0);
            return action == Action::Import ? playsAsIn(held, wanted.at(0)) : sameRecord(held, wanted.at(0));
        };
        QVERIFY(waitUntil([&] { return inSlot(0) && finished(); }, 60000));
        settleLink();
        QVERIFY(finished());
        for (int s = 1; s < hidusb::kConfigSlots; ++s)
            QVERIFY2(sameRecord(slotRecord(s), wanted.at(s)),
                     qPrintable(QStringLiteral("slot %1: settings changed: %2")
                                    .arg(s)
                                    .arg(changedSettings(slotRecord(s), wanted.at(s)))));
        QVERIFY(sameRecord(currentFlashData, slotRecord(0)));
        QCOMPARE(offline.count(), 0);
        QCOMPARE(dropped.count(), 0);
    }

    void mouseBackThroughEachDoor_data()
    {
        QTest::addColumn<Door>("door");
        QTest::addColumn<bool>("pressedAway");
        const struct
        {
            Door door;
            const char *name;
        } doors[] = {{Door::List, "the list"},
                     {Door::WakeAfterNotice, "a wake after the offline notice"},
                     {Door::WakeAfterCutChange, "a wake after a change cut by the silence"},
                     {Door::Pairing, "a pairing from the device page"},
                     {Door::CableTakesOver, "the cable taking over"}};
        for (const auto &d : doors)
            for (const bool pressed : {false, true})
                QTest::addRow("%s, profile button %s", d.name, pressed ? "pressed while away" : "not pressed")
                    << d.door << pressed;
    }

    // The mouse comes back to the program through every door that starts a
    // new attach of it, its profile button pressed or not while nobody
    // listened. Whatever the last connection knew of its slot is no more:
    // each slot's kept record stays its own, a change cut before it left is
    // finished in the slot it was made in and nowhere else, a setting and a
    // binding made after its return reach the slot the profile box shows,
    // and a profile then chosen in the box reaches the mouse - no freeze, no
    // silent spring-back, every slot's whole record compared.
    void mouseBackThroughEachDoor()
    {
        QFETCH(Door, door);
        QFETCH(bool, pressedAway);
        slotrecords::removeAllForTests();
        Writer::instance()->forgetSlotsForTests();
        const FlashDataMap first = firstRecord(Action::Rekey);
        buttonpagetest::Fixture page([&first](FlashDataMap &r) { r = first; });
        const auto leave = qScopeGuard([] {
            devicePageActive = 0;
            devicePageParked = false;
            hidusb::sim::setAnswerNothing(kMouse, false);
        });
        slotpage::open(page, false);
        // The device page's discovery knows the receiver the mouse is
        // paired with, as the list's entry tells it.
        onPageDeviceChanged();
        QVERIFY(slotpage::readBothSlots(secondRecord(first)));
        QVector<FlashDataMap> wanted;
        for (int s = 0; s < hidusb::kConfigSlots; ++s)
            wanted << slotRecord(s);
        QVERIFY(sameRecord(wanted.at(0), first));
        QVERIFY(!sameRecord(wanted.at(1), first));
        QCOMPARE(keptRecordsDiffer(), QString());

        int box = 0; // the slot the profile box shows
        const QMetaObject::Connection boxShows =
            connect(PostMsg::instance(), &PostMsg::SigUpDataConfigUI, this, [&box](int kind, int slot, bool known) {
                if (kind == 4 && known)
                    box = slot;
            });
        const auto unhook = qScopeGuard([&] { disconnect(boxShows); });
        MainWindowStandIn mainWindow;
        QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy dropped(WriteNotices::instance(), &WriteNotices::cutChangeDropped);
        QSignalSpy told(WriteNotices::instance(), &WriteNotices::slotMayHaveChanged);
        const KeyComboRecord altF4 = buttonpagetest::altF4();
        const KeyComboRecord altF5 = *buttonfn::parseKeyCombination(QStringLiteral("Alt+F5"));

        // Away: nobody hears the mouse while its profile button is pressed.
        const auto pressAway = [&] {
            if (!pressedAway)
                return true;
            // Out of reach: the press wakes it, but no report of it comes.
            return sim::setAnswerNothing(kMouse, true) && sim::pressSlotButton(kMouse);
        };
        const auto silentNow = [] {
            return waitUntil([] { return !openDeviceAnswers() && offlinePending && !workerThread->isRunning(); },
                             30000);
        };
        const auto answerAgain = [] { return sim::setAnswerNothing(kMouse, false) && sim::wake(kMouse); };
        switch (door) {
        case Door::List:
            QVERIFY(leaveForTheList());
            QVERIFY(pressAway());
            QVERIFY(answerAgain());
            QVERIFY(chooseTheSameMouseAgain());
            break;
        case Door::WakeAfterNotice:
            QVERIFY(sim::setAnswerNothing(kMouse, true));
            QVERIFY(waitUntil([] { return !openDeviceAnswers(); }, 30000));
            page.w<DebounceTime>("DebunceButton")->comboBox()->setCurrentIndex(kDebounce);
            QVERIFY(waitUntil([&] { return offline.count() > 0; }, 30000));
            QVERIFY(silentNow());
            QVERIFY(pressAway());
            QVERIFY(answerAgain());
            break;
        case Door::WakeAfterCutChange: {
            // A re-key of the first slot, cut after its first packet.
            QVERIFY(sim::cutAfter(kMouse, 1, sim::Cut::Silent));
            QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
            const quint64 cut = lastChangeId();
            QVERIFY(waitUntil([cut] { return changeOutcome(cut) == 0; }, 30000));
            QVERIFY(silentNow());
            QVERIFY(Writer::instance()->notesKeptForTests());
            QVERIFY(pressAway());
            QVERIFY(answerAgain());
            break;
        }
        case Door::Pairing:
            // What the pairing dialog does with the link while it runs.
            devicePageActive = 0;
            devicePageParked = true;
            openPairingLink(sim::pathOf(QStringLiteral("receiver")),
                            [](const unsigned char *, int, const unsigned char *, int) {});
            QVERIFY(pressAway());
            QVERIFY(answerAgain());
            devicePageParked = false;
            devicePageActive = 1;
            reattachAfterPairing();
            break;
        case Door::CableTakesOver:
            QVERIFY(pressAway());
            QVERIFY(sim::plug(kMouse));
            QVERIFY(answerAgain());
            onPageDeviceChanged();
            QVERIFY(currentDevice.get().wired);
            break;
        }
        const int away = pressedAway ? 1 : 0;
        QCOMPARE(sim::activeSlot(kMouse), away);
        QVERIFY2(waitUntil(
                     [&] {
                         return box == away && currentFlashDataIsOpenDevice() && !offlinePending && linkAtRest()
                                && sameRecord(currentFlashData, slotRecord(away));
                     },
                     60000),
                 qPrintable(QStringLiteral("the box shows %1, the record is the mouse's %2, shown as slot 0 %3, "
                                           "as slot 1 %4")
                                .arg(box)
                                .arg(currentFlashDataIsOpenDevice())
                                .arg(sameRecord(currentFlashData, slotRecord(0)))
                                .arg(sameRecord(currentFlashData, slotRecord(1)))));
        settleLink();
        // Nothing of the last connection was filed, put back or finished
        // under the slot the mouse is in now: a change cut in the first slot
        // waits for it there, where its button plays its old binding or
        // none; back in that slot the change is finished.
        if (door == Door::WakeAfterCutChange && pressedAway) {
            QVERIFY(Writer::instance()->notesKeptForTests());
            FlashDataMap cut = slotRecord(0);
            QVERIFY(cut.buttonFunctions[kButton].type == 0
                    || buttonpagetest::holdsKeys(cut, kButton, buttonpagetest::ctrlShiftA()));
            cut.buttonFunctions[kButton] = first.buttonFunctions[kButton];
            QVERIFY(sameRecord(cut, first));
            wanted[0] = slotRecord(0);
        } else if (door == Door::WakeAfterCutChange) {
            wanted[0].keyCombos[kButton] = altF4;
        }
        for (int s = 0; s < hidusb::kConfigSlots; ++s)
            QVERIFY2(sameRecord(slotRecord(s), wanted.at(s)),
                     qPrintable(QStringLiteral("slot %1 on the return: settings changed: %2")
                                    .arg(s)
                                    .arg(changedSettings(slotRecord(s), wanted.at(s)))));
        QCOMPARE(keptRecordsDiffer(), QString());

        // A setting and a binding made now reach the slot the box shows.
        const int offlineBefore = int(offline.count());
        const int debounce = wanted.at(box).debounceTime == 17 ? 18 : 17;
        page.w<DebounceTime>("DebunceButton")->comboBox()->setCurrentIndex(debounce);
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F5")));
        wanted[box].debounceTime = quint8(debounce);
        wanted[box].buttonFunctions[kButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
        wanted[box].keyCombos[kButton] = altF5;
        const auto inSlot = [](int slot) {
            return waitUntil(
                [slot] { return sim::activeSlot(kMouse) == slot && currentFlashDataIsOpenDevice() && linkAtRest(); },
                60000);
        };
        QVERIFY(waitUntil([&] { return linkAtRest() && sameRecord(slotRecord(box), wanted.at(box)); }, 60000));
        QVERIFY(inSlot(away));
        // The mouse on its cable is another path with slot records of its
        // own; those kept for the receiver's path stay as it last read them.
        if (door != Door::CableTakesOver)
            QCOMPARE(keptRecordsDiffer(), QString());

        // A profile chosen in the box reaches the mouse; a change cut in it
        // is finished there.
        const int other = 1 - away;
        if (door == Door::WakeAfterCutChange && pressedAway) {
            // Finished there now, whole.
            wanted[0] = first;
            wanted[0].keyCombos[kButton] = altF4;
        }
        QVERIFY(chooseConfigSlot(other));
        QVERIFY(waitUntil(
            [&] { return box == other && inSlot(other) && sameRecord(slotRecord(other), wanted.at(other)); }, 60000));
        settleLink();
        for (int s = 0; s < hidusb::kConfigSlots; ++s)
            QVERIFY2(sameRecord(slotRecord(s), wanted.at(s)),
                     qPrintable(QStringLiteral("slot %1 at the end: settings changed: %2")
                                    .arg(s)
                                    .arg(changedSettings(slotRecord(s), wanted.at(s)))));
        QVERIFY(sameRecord(currentFlashData, slotRecord(other)));
        QVERIFY(!Writer::instance()->notesKeptForTests());
        QCOMPARE(offline.count(), offlineBefore);
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(told.count(), 0);
    }

    // The file of kept slot records cannot be written (a folder or a FIFO
    // in its place): the user is told of that file, not of a note that
    // could not be kept (the change's own note is), the change goes all the
    // same, and what is in its place stays.
    void unwritableSlotRecordsAreTold_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("a folder in its place") << false;
        QTest::newRow("a FIFO in its place") << true;
    }
    void unwritableSlotRecordsAreTold()
    {
        QFETCH(bool, fifo);
        slotrecords::removeAllForTests();
        Writer::instance()->forgetSlotsForTests();
        const FlashDataMap first = firstRecord(Action::Rekey);
        buttonpagetest::Fixture page([&first](FlashDataMap &r) { r = first; });
        const auto leave = qScopeGuard([] { devicePageActive = 0; });
        slotpage::open(page, false);
        // The mouse read, its record is kept in the file.
        UsbServer_ReadAllFlashData();
        UsbServer_ReadConfig();
        QString name;
        QVERIFY(waitUntil([&] { return !(name = keptSlotsName()).isEmpty(); }, 30000));
        const QString path = slotrecords::path(name);
        Writer::instance()->forgetSlotsForTests();
        QVERIFY(QFile::remove(path));
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(path));
        const auto removeIt = qScopeGuard([&] {
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        });

        MainWindowStandIn mainWindow;
        QSignalSpy notSaved(WriteNotices::instance(), &WriteNotices::slotRecordsNotSaved);
        QSignalSpy noteNotSaved(WriteNotices::instance(), &WriteNotices::noteNotSaved);
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F4")));
        QVERIFY(writerwait::held());
        QVERIFY(buttonpagetest::holdsKeys(slotRecord(0), kButton,
                                          *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"))));
        QTRY_COMPARE(notSaved.count(), 1);
        // The record is kept again at each change and read of the slot; the
        // user is told once until a save succeeds, not at each of them.
        QVERIFY(page.page->assignKeyCombination(kButton, QStringLiteral("Alt+F5")));
        QVERIFY(writerwait::held());
        QVERIFY(buttonpagetest::holdsKeys(slotRecord(0), kButton,
                                          *buttonfn::parseKeyCombination(QStringLiteral("Alt+F5"))));
        UsbServer_ReadAllFlashData();
        UsbServer_ReadConfig();
        QVERIFY(waitUntil([] { return currentFlashDataIsOpenDevice() && linkAtRest(); }, 30000));
        settleLink();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(notSaved.count(), 1);
        QCOMPARE(noteNotSaved.count(), 0);
        QVERIFY(QFileInfo::exists(path) && !QFileInfo(path).isFile());
    }

    // The rows with the second slot never read told of what landed there
    // at least once (a press that came after a step's blocks were answered
    // lands nothing, so one row alone cannot ask for it).
    void cleanupTestCase() { QVERIFY(landedUnread > 0); }

private:
    QTemporaryDir files;
    QString importFile;
    int landedUnread = 0;
};

VELMORAX_TEST_MAIN(TestSlotLanding)
#include "tst_slotlanding.moc"
