// The window closed while a binding goes to the mouse, and the program
// started again on the same folders. Each start is a process of its own
// (this test program in child mode): the first binds on the button page over
// the simulated mouse, with a round trip that makes each step take time, and
// is closed - by the window manager or from the tray - while the step named
// by the row is on the link; its event loop ends as the program's does (or
// it is killed there, and nothing of its quit runs). The second opens the
// same mouse, kept by the simulator in the same user folder, and reads it.
//
// The quit waits for the step on its way, at most the confirmation wait,
// and sends nothing more; no offline notice shows while the program closes,
// also when the mouse stops answering that step. The mouse holds, for each button,
// what it held, no function, or the binding: never a mix. Once the second
// start has read the mouse, whatever the user's action still owed is
// finished - also the buttons of the action not started before the close -
// and the page shows the binding.

#include "support/buttonpagefixture.h"
#include "support/childstart.h"
#include "support/cutlink.h"
#include "support/macrofixture.h"
#include "support/modalhandler.h"
#include "support/testmain.h"

#include "app/delays.h"
#include "app/macrostore.h"
#include "device/cutnote.h"
#include "device/devicecache.h"
#include "device/linkcontrols.h"
#include "pages/macro/macro.h"
#include "platform/userpaths.h"
#include "shell/dialogmain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

namespace sim = hidusb::sim;
using buttonpagetest::kMouse;

// How long one start may run before it is ended and its row fails: far
// longer than a start takes under the sanitizers.
constexpr int kChildSeconds = 90;

// A key combination bound over another (the button is parked, its keys
// written, its function set), a macro bound to three buttons renamed on
// the macro page (one user action: each button in those three steps, one
// after the other), or a macro bound to two buttons saved with other events
// on the macro page (its buttons get them after a pause).
enum class Binding { ReKey, MacroRename, MacroSave };

const QByteArray kFirstMacro = "1\n0x04 1 0\n20ms\n0x05 1 0\n20ms\n0x05 1 1\n20ms\n0x04 1 1\n";
const QByteArray kSavedMacro = "1\n0x04 1 0\n10ms\n0x06 1 0\n10ms\n0x06 1 1\n10ms\n0x04 1 1\n";

QVector<int> buttonsOf(Binding binding)
{
    switch (binding) {
    case Binding::ReKey:
        return {1};
    case Binding::MacroRename:
        return {1, 2, 3};
    case Binding::MacroSave:
        break;
    }
    return {1, 3};
}

const KeyComboRecord &keys(const char *text)
{
    static QMap<QByteArray, KeyComboRecord> parsed;
    if (!parsed.contains(text))
        parsed.insert(text, *buttonfn::parseKeyCombination(QString::fromLatin1(text)));
    return parsed[text];
}

MacroRecord macroNamed(const QString &name, const QByteArray &file = kFirstMacro)
{
    return MacroStore::toRecord(name, MacroStore::parse(file).events);
}

template <typename Record>
bool same(const Record &a, const Record &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What button b holds in `r`: "before", "after" (the binding), "parked" (no
// function) or "mixed" (anything else: half of one record and half of the
// other, or a function playing a record it was not given).
QString heldBy(Binding binding, const FlashDataMap &r, int b)
{
    const ButtonFunction &f = r.buttonFunctions[b];
    if (f.type == 0)
        return QStringLiteral("parked");
    if (binding == Binding::ReKey && f.type == 5 && f.p1 == 0 && f.p2 == 0) {
        if (same(r.keyCombos[b], keys("Ctrl+Shift+A")))
            return QStringLiteral("before");
        if (same(r.keyCombos[b], keys("Alt+F4")))
            return QStringLiteral("after");
    }
    if (binding == Binding::MacroSave && f.type == 6 && f.p1 == b && f.p2 == 1) {
        if (same(r.macros[b], macroNamed(QStringLiteral("first"))))
            return QStringLiteral("before");
        if (same(r.macros[b], macroNamed(QStringLiteral("first"), kSavedMacro)))
            return QStringLiteral("after");
    }
    if (binding == Binding::MacroRename && f.type == 6 && f.p1 == b && f.p2 == 1) {
        if (same(r.macros[b], macroNamed(QStringLiteral("first"))))
            return QStringLiteral("before");
        if (same(r.macros[b], macroNamed(QStringLiteral("renamed"))))
            return QStringLiteral("after");
    }
    return QStringLiteral("mixed");
}

QString afterLabel(Binding binding, const Buttoninterface &page)
{
    switch (binding) {
    case Binding::ReKey:
        return QStringLiteral("Alt+F4");
    case Binding::MacroRename:
        return page.macroLabelPrefix() + QStringLiteral("renamed");
    case Binding::MacroSave:
        break;
    }
    return page.macroLabelPrefix() + QStringLiteral("first");
}

// The sends of the steps of a change (the writer's watched sends).
int stepsSent()
{
    int n = 0;
    for (const sim::JournalEntry &e : sim::journal())
        if (e.function == QLatin1String("ProtocolDataUpdate") && e.arguments.startsWith(QLatin1String("watched")))
            ++n;
    return n;
}

bool noteKept()
{
    return !cutnote::load(cacheNameForId(currentDevice.get().id)).isEmpty();
}

using childstart::say;

struct ChildRow
{
    Binding binding = Binding::ReKey;
    int step = 1;
    int roundTrip = 0;
    bool tray = false;
    bool asleep = false; // the mouse stops answering as the step goes
    int quitAfter = 0;   // a save: the quit this long after it, in milliseconds
    bool killed = false; // ended at once instead of closed: nothing of its quit runs
    // The mouse's slot button pressed before the second start: the mouse is
    // in another slot than the one the binding was made in as it is read.
    bool slotPressed = false;
};

QByteArray bindingName(Binding binding)
{
    switch (binding) {
    case Binding::ReKey:
        return "rekey";
    case Binding::MacroRename:
        return "rename";
    case Binding::MacroSave:
        break;
    }
    return "save";
}

ChildRow childRow()
{
    ChildRow row;
    const QByteArray binding = qgetenv("BINDINGQUIT_BINDING");
    row.binding = binding == "rename" ? Binding::MacroRename : binding == "save" ? Binding::MacroSave : Binding::ReKey;
    row.quitAfter = qEnvironmentVariableIntValue("BINDINGQUIT_QUITAFTER");
    row.step = qEnvironmentVariableIntValue("BINDINGQUIT_STEP");
    row.roundTrip = qEnvironmentVariableIntValue("BINDINGQUIT_ROUNDTRIP");
    row.tray = qEnvironmentVariableIntValue("BINDINGQUIT_TRAY") != 0;
    row.asleep = qEnvironmentVariableIntValue("BINDINGQUIT_ASLEEP") != 0;
    row.killed = qEnvironmentVariableIntValue("BINDINGQUIT_KILLED") != 0;
    row.slotPressed = qEnvironmentVariableIntValue("BINDINGQUIT_SLOTPRESSED") != 0;
    return row;
}

bool writeMacroFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(macrotest::folder());
    QFile f(macrotest::folder() + QLatin1Char('/') + name + QStringLiteral(".ini"));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The macro page renames macro "first" to "renamed", as the user does.
bool renameOnTheMacroPage(std::unique_ptr<Macro> &macro, ModalHandler &modals)
{
    macro = std::make_unique<Macro>(nullptr);
    macro->show();
    auto *list = macro->findChild<QListWidget *>(QStringLiteral("listWidgetHong"));
    const QList<QListWidgetItem *> found =
        list ? list->findItems("first", Qt::MatchExactly) : QList<QListWidgetItem *>();
    if (found.size() != 1)
        return false;
    list->setCurrentItem(found.first());
    emit list->clicked(list->currentIndex());
    modals.queue(macrotest::enterName(QStringLiteral("renamed")));
    macro->RenameMacro();
    return true;
}

// The first start: the binding made, the window closed while the row's step
// is on the link, and the event loop ended as the program's ends.
int firstStart(QApplication &app)
{
    const ChildRow row = childRow();
    const QVector<int> buttons = buttonsOf(row.binding);
    if (row.binding != Binding::ReKey && !writeMacroFile(QStringLiteral("first"), kFirstMacro))
        return 3;
    buttonpagetest::Fixture page([&](FlashDataMap &r) {
        for (const int b : buttons) {
            if (row.binding == Binding::ReKey) {
                r.buttonFunctions[b] = ButtonFunction{5, 0, 0};
                r.keyCombos[b] = keys("Ctrl+Shift+A");
            } else {
                r.buttonFunctions[b] = ButtonFunction{6, quint8(b), 1};
                r.macros[b] = macroNamed(QStringLiteral("first"));
            }
        }
    });
    devicePageActive = 1;
    emit PostMsg::instance()->SigAddMacroButton();
    // The mouse's reports reach the program, as on the device page.
    restartReportLink();
    cutlink::settleLink();

    DialogMain window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 4;
    cutlink::settleLink();
    if (!currentFlashDataIsOpenDevice())
        return 5;
    sim::setRoundTrip(row.roundTrip);

    // Every modal window met is recorded and closed (the rename's own dialog
    // is answered first).
    ModalHandler modals;
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    QStringList order;
    int journalAtClose = -1;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { order << QStringLiteral("event loop ended"); });
    std::unique_ptr<Macro> macro;
    bool bound = false;
    const auto quit = [&] {
        journalAtClose = sim::journal().size();
        order << QStringLiteral("close");
        if (row.tray)
            window.slotActionExitApp();
        else
            window.close();
        order << QStringLiteral("quit returned");
    };
    if (row.binding == Binding::MacroSave) {
        // The save, and the quit the row's time after it: the save's send
        // to its buttons waits for its pause in the writer then.
        QTimer::singleShot(0, &window, [&] {
            sim::clearJournal();
            macro = macrotest::pageEditing(QStringLiteral("first"), kSavedMacro);
            if (!macro)
                return;
            macro->on_Save_clicked();
            bound = true;
            QTimer::singleShot(row.quitAfter, &window, [&] {
                say(QStringLiteral("at close"), QString::number(stepsSent()));
                if (row.killed)
                    ::raise(SIGKILL); // only what is in the files outlives it
                quit();
            });
        });
    }
    QTimer::singleShot(0, &window, [&] {
        if (row.binding == Binding::MacroSave)
            return;
        sim::clearJournal();
        if (row.binding == Binding::ReKey)
            bound = page.page->assignKeyCombination(buttons.first(), QStringLiteral("Alt+F4"));
        else
            bound = renameOnTheMacroPage(macro, modals);
        // Until the row's step is on the link (or the binding has ended
        // with fewer steps): each event may be the end of the step before.
        QTimer wake; // wakes the wait below should nothing else come
        wake.start(5);
        QDeadlineTimer deadline(kChildSeconds * 1000 / 2);
        while (bound && stepsSent() < row.step && !writerIdle() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        say(QStringLiteral("at close"), QString::number(stepsSent()));
        if (row.killed)
            ::raise(SIGKILL); // only what is in the files outlives it
        if (row.asleep)
            sim::sleep(kMouse);
        quit();
    });
    const int rc = app.exec();
    order << QStringLiteral("after the event loop");

    say(QStringLiteral("bound"), bound ? QStringLiteral("yes") : QStringLiteral("no"));
    say(QStringLiteral("order"), order.join(QLatin1Char(',')));
    say(QStringLiteral("offline"), QString::number(offline.count()));
    say(QStringLiteral("modals"), modals.seen.join(QLatin1Char(',')));
    // What reached the library from the close on.
    QStringList calls;
    const QVector<sim::JournalEntry> journal = sim::journal();
    for (int i = qMax(0, journalAtClose); i < journal.size(); ++i) {
        const sim::JournalEntry &e = journal.at(i);
        if (e.function == QLatin1String("ProtocolDataConfirmed"))
            calls << e.function + QLatin1Char('(') + e.arguments + QLatin1Char(')');
        else if (e.function == QLatin1String("ProtocolDataUpdate") || e.function == QLatin1String("UsbServer_Exit"))
            calls << e.function;
    }
    say(QStringLiteral("after close"), calls.join(QLatin1Char(',')));
    sim::setRoundTrip(0);
    sim::waitIdle();
    FlashDataMap onMouse{};
    sim::flashRecord(kMouse, &onMouse);
    QStringList held;
    for (const int b : buttons)
        held << heldBy(row.binding, onMouse, b);
    say(QStringLiteral("held at quit"), held.join(QLatin1Char(',')));
    say(QStringLiteral("note"), noteKept() ? QStringLiteral("yes") : QStringLiteral("no"));
    devicePageActive = 0;
    return rc;
}

// The second start on the same folders: the same mouse opened and read.
int secondStart(QApplication &)
{
    const ChildRow row = childRow();
    const QVector<int> buttons = buttonsOf(row.binding);
    loadTextCatalogue();
    // The page makes the worker, which starts with no device named.
    auto page = std::make_unique<Buttoninterface>();
    pagetest::openSimulatedMouse();
    say(QStringLiteral("note at start"), noteKept() ? QStringLiteral("yes") : QStringLiteral("no"));
    FlashDataMap otherSlot{};
    if (row.slotPressed) {
        // Pressed as the program starts, before it reads the mouse.
        sim::flashRecord(kMouse, &otherSlot, 1);
        sim::pressSlotButton(kMouse);
    }
    uiReady = true;
    page->show();
    page->SlotAllLanguage(0);
    devicePageActive = 1;
    emit PostMsg::instance()->SigAddMacroButton();
    restartReportLink();
    cutlink::MainWindowStandIn mainWindow;
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    QSignalSpy finished(WriteNotices::instance(), &WriteNotices::cutChangeFinished);
    readDeviceAgain();
    if (row.slotPressed) {
        // Read in the other slot: what the first start owes its own slot
        // waits for it, and nothing of it is told meanwhile.
        cutlink::waitUntil(
            [] { return sim::activeSlot(kMouse) == 1 && currentFlashDataIsOpenDevice() && cutlink::linkAtRest(); },
            kChildSeconds * 1000 / 4);
        cutlink::settleLink();
        FlashDataMap now{};
        sim::flashRecord(kMouse, &now, 1);
        say(QStringLiteral("other slot"), same(now, otherSlot) ? QStringLiteral("kept") : QStringLiteral("changed"));
        say(QStringLiteral("finished in the other slot"), QString::number(finished.count()));
        chooseConfigSlot(0);
    }
    const QString wanted = afterLabel(row.binding, *page);
    const auto labelsShown = [&] {
        for (const int b : buttons)
            if (page->selector(b)->text() != wanted)
                return false;
        return true;
    };
    cutlink::waitUntil(
        [&] {
            return sim::activeSlot(kMouse) == 0 && currentFlashDataIsOpenDevice() && labelsShown() && !noteKept()
                   && cutlink::linkAtRest();
        },
        kChildSeconds * 1000 / 2);
    cutlink::settleLink();

    FlashDataMap onMouse{};
    sim::flashRecord(kMouse, &onMouse);
    QStringList held, labels;
    for (const int b : buttons) {
        held << heldBy(row.binding, onMouse, b);
        labels << (page->selector(b)->text() == wanted ? QStringLiteral("binding") : page->selector(b)->text());
    }
    say(QStringLiteral("read"), currentFlashDataIsOpenDevice() ? QStringLiteral("yes") : QStringLiteral("no"));
    say(QStringLiteral("slot"), QString::number(sim::activeSlot(kMouse)));
    say(QStringLiteral("held"), held.join(QLatin1Char(',')));
    say(QStringLiteral("labels"), labels.join(QLatin1Char(',')));
    say(QStringLiteral("finished"), QString::number(finished.count()));
    say(QStringLiteral("offline"), QString::number(offline.count()));
    say(QStringLiteral("note"), noteKept() ? QStringLiteral("yes") : QStringLiteral("no"));
    devicePageActive = 0;
    page.reset();
    UsbServer_Exit();
    sim::waitIdle();
    return 0;
}

// Runs this program as one start, `which`, of the row; its lines "key:
// value" by key.
QMap<QString, QString> runStart(const char *which, const ChildRow &row, bool *finished, int *exitCode)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    const QMap<QString, QString> vars{{QStringLiteral("BINDING"), QString::fromLatin1(bindingName(row.binding))},
                                      {QStringLiteral("QUITAFTER"), QString::number(row.quitAfter)},
                                      {QStringLiteral("STEP"), QString::number(row.step)},
                                      {QStringLiteral("ROUNDTRIP"), QString::number(row.roundTrip)},
                                      {QStringLiteral("TRAY"), flag(row.tray)},
                                      {QStringLiteral("ASLEEP"), flag(row.asleep)},
                                      {QStringLiteral("KILLED"), flag(row.killed)},
                                      {QStringLiteral("SLOTPRESSED"), flag(row.slotPressed)}};
    return childstart::run(QStringLiteral("BINDINGQUIT"), which, vars, kChildSeconds, finished, exitCode);
}

QString repeated(const QString &word, int times)
{
    QStringList words;
    for (int i = 0; i < times; ++i)
        words << word;
    return words.join(QLatin1Char(','));
}

} // namespace

Q_DECLARE_METATYPE(Binding)

class TestBindingQuit : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(QDir(userDataRoot()).removeRecursively()); }

    void closedDuringAStepAndStartedAgain_data()
    {
        QTest::addColumn<Binding>("binding");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("roundTrip");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("asleep");
        QTest::addColumn<bool>("killed");
        for (const int step : {1, 2, 3})
            QTest::addRow("key combination re-bound, closed during step %d, round trip 40 ms", step)
                << Binding::ReKey << step << 40 << false << false << false;
        QTest::newRow("key combination re-bound, closed during step 2, round trip 300 ms")
            << Binding::ReKey << 2 << 300 << false << false << false;
        QTest::newRow("key combination re-bound, quit from the tray during step 1, round trip 40 ms")
            << Binding::ReKey << 1 << 40 << true << false << false;
        // The step fails under the quit: the mouse does not answer it.
        for (const int step : {1, 2})
            QTest::addRow("key combination re-bound, mouse asleep and closed during step %d, round trip 40 ms", step)
                << Binding::ReKey << step << 40 << false << true << false;
        // Step 3 ends the first button; steps 4 to 9 are the others'.
        for (const int step : {1, 3, 5})
            QTest::addRow("macro bound to three buttons renamed, closed during step %d, round trip 40 ms", step)
                << Binding::MacroRename << step << 40 << false << false << false;
        QTest::newRow("macro bound to three buttons renamed, mouse asleep and closed during step 2, round trip 40 ms")
            << Binding::MacroRename << 2 << 40 << false << true << false;
        // Killed while the first button's step is on the link: the buttons
        // not started are owed by the action's note alone.
        QTest::newRow("macro bound to three buttons renamed, killed during step 2, round trip 40 ms")
            << Binding::MacroRename << 2 << 40 << false << false << true;
    }

    void closedDuringAStepAndStartedAgain()
    {
        QFETCH(Binding, binding);
        QFETCH(int, step);
        QFETCH(int, roundTrip);
        QFETCH(bool, tray);
        QFETCH(bool, asleep);
        QFETCH(bool, killed);
        const ChildRow row{binding, step, roundTrip, tray, asleep, 0, killed};
        const int buttons = buttonsOf(binding).size();

        bool finished = false;
        int exitCode = -2;
        const QMap<QString, QString> first = runStart("first", row, &finished, &exitCode);
        const QString told = childstart::told("first", first);
        // The quit does not hang: the step on the link is waited for once,
        // bounded by the confirmation wait, before the link is left.
        QVERIFY2(finished, qPrintable(told));
        bool allHeld = false;
        if (killed) {
            // Nothing of its quit ran: what the action owes is in its note
            // file alone.
            QCOMPARE(exitCode, -1);
            QCOMPARE(first.value("at close"), QString::number(step));
        } else {
            QCOMPARE(exitCode, 0);
            QCOMPARE(first.value("bound"), QStringLiteral("yes"));
            QCOMPARE(first.value("at close"), QString::number(step));
            QCOMPARE(first.value("order"), QStringLiteral("close,quit returned,event loop ended,after the event loop"));
            // Nothing more goes once the window was closed; the step on its
            // way is asked after once, before the device is left.
            QCOMPARE(first.value("after close"), QStringLiteral("ProtocolDataConfirmed(timeout=%1),UsbServer_Exit")
                                                     .arg(delays::ms(delays::Delay::WriteConfirm)));
            // No offline notice while quitting.
            QCOMPARE(first.value("offline"), QStringLiteral("0"));
            QVERIFY2(!first.value("modals").contains(QStringLiteral("MouseOffLine")),
                     qPrintable(first.value("modals")));
            const QStringList heldAtQuit = first.value("held at quit").split(QLatin1Char(','));
            QCOMPARE(heldAtQuit.size(), buttons);
            for (const QString &held : heldAtQuit)
                QVERIFY2(held == QLatin1String("before") || held == QLatin1String("after")
                             || held == QLatin1String("parked"),
                         qPrintable(first.value("held at quit")));
            allHeld = !heldAtQuit.contains(QStringLiteral("before")) && !heldAtQuit.contains("parked");
            // What the action still owes is on disk; a change the mouse holds
            // whole is not.
            QCOMPARE(first.value("note"), allHeld ? QStringLiteral("no") : QStringLiteral("yes"));
        }

        const QMap<QString, QString> second = runStart("second", row, &finished, &exitCode);
        const QString told2 = childstart::told("second", second);
        QVERIFY2(finished, qPrintable(told2));
        QCOMPARE(exitCode, 0);
        QCOMPARE(second.value("note at start"), killed ? QStringLiteral("yes") : first.value("note"));
        QCOMPARE(second.value("read"), QStringLiteral("yes"));
        // Once the mouse has been read, every button of the action holds the
        // binding, the page shows it, and the user hears of the finish once.
        QCOMPARE(second.value("held"), repeated(QStringLiteral("after"), buttons));
        QCOMPARE(second.value("labels"), repeated(QStringLiteral("binding"), buttons));
        QCOMPARE(second.value("finished"), allHeld ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(second.value("offline"), QStringLiteral("0"));
        QCOMPARE(second.value("note"), QStringLiteral("no"));
    }

    void quitSoonAfterAMacroSave_data()
    {
        QTest::addColumn<int>("quitAfter");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<int>("roundTrip");
        for (const int quitAfter : {100, 800})
            for (const int roundTrip : {0, 8}) {
                QTest::addRow("closed %d ms after the save, round trip %d ms", quitAfter, roundTrip)
                    << quitAfter << false << roundTrip;
                QTest::addRow("quit from the tray %d ms after the save, round trip %d ms", quitAfter, roundTrip)
                    << quitAfter << true << roundTrip;
            }
    }

    // A macro bound to two buttons saved with other events, and the program
    // quit before the save's send to the buttons was due: the quit ends the
    // pause, what waited is noted, and finished at the next start. The
    // mouse ends with the new events on both buttons.
    void quitSoonAfterAMacroSave()
    {
        QFETCH(int, quitAfter);
        QFETCH(bool, tray);
        QFETCH(int, roundTrip);
        ChildRow row;
        row.binding = Binding::MacroSave;
        row.roundTrip = roundTrip;
        row.tray = tray;
        row.quitAfter = quitAfter;
        const int buttons = buttonsOf(row.binding).size();
        QVERIFY(quitAfter < delays::ms(delays::Delay::MacroResendDelay));

        bool finished = false;
        int exitCode = -2;
        const QMap<QString, QString> first = runStart("first", row, &finished, &exitCode);
        const QString told = childstart::told("first", first);
        QVERIFY2(finished, qPrintable(told));
        QCOMPARE(exitCode, 0);
        QCOMPARE(first.value("bound"), QStringLiteral("yes"));
        // Quit before the save's pause was over: nothing of it had gone.
        QCOMPARE(first.value("at close"), QStringLiteral("0"));
        QCOMPARE(first.value("order"), QStringLiteral("close,quit returned,event loop ended,after the event loop"));
        QCOMPARE(first.value("offline"), QStringLiteral("0"));
        // Nothing of the save went while quitting: it is owed on disk.
        QCOMPARE(first.value("held at quit"), repeated(QStringLiteral("before"), buttons));
        QCOMPARE(first.value("note"), QStringLiteral("yes"));

        const QMap<QString, QString> second = runStart("second", row, &finished, &exitCode);
        const QString told2 = childstart::told("second", second);
        QVERIFY2(finished, qPrintable(told2));
        QCOMPARE(exitCode, 0);
        QCOMPARE(second.value("note at start"), QStringLiteral("yes"));
        QCOMPARE(second.value("read"), QStringLiteral("yes"));
        QCOMPARE(second.value("held"), repeated(QStringLiteral("after"), buttons));
        QCOMPARE(second.value("labels"), repeated(QStringLiteral("binding"), buttons));
        QCOMPARE(second.value("finished"), QStringLiteral("1"));
        QCOMPARE(second.value("offline"), QStringLiteral("0"));
        QCOMPARE(second.value("note"), QStringLiteral("no"));
    }

    void killedInTheSavesPause_data()
    {
        QTest::addColumn<int>("killAfter");
        QTest::addColumn<bool>("slotPressed");
        for (const int killAfter : {300, 1000})
            QTest::addRow("killed %d ms after the save", killAfter) << killAfter << false;
        QTest::newRow("killed 300 ms after the save, the mouse in another slot at the next start") << 300 << true;
    }

    // A macro bound to two buttons saved, and the program killed while the
    // save waits for its pause: nothing of its quit runs, so what the save
    // owes is on disk from the moment it was taken. The next start finishes
    // it in the slot it was made in - at once, or, with the mouse in
    // another slot, once the user goes back there, the other slot left as
    // it was.
    void killedInTheSavesPause()
    {
        QFETCH(int, killAfter);
        QFETCH(bool, slotPressed);
        ChildRow row;
        row.binding = Binding::MacroSave;
        row.roundTrip = 8;
        row.quitAfter = killAfter;
        row.killed = true;
        row.slotPressed = slotPressed;
        const int buttons = buttonsOf(row.binding).size();
        QVERIFY(killAfter < delays::ms(delays::Delay::MacroResendDelay));

        bool finished = false;
        int exitCode = -2;
        const QMap<QString, QString> first = runStart("first", row, &finished, &exitCode);
        const QString told = childstart::told("first", first);
        QVERIFY2(finished, qPrintable(told));
        QCOMPARE(exitCode, -1);
        // Killed before the save's pause was over: nothing of it had gone.
        QCOMPARE(first.value("at close"), QStringLiteral("0"));

        const QMap<QString, QString> second = runStart("second", row, &finished, &exitCode);
        const QString told2 = childstart::told("second", second);
        QVERIFY2(finished, qPrintable(told2));
        QCOMPARE(exitCode, 0);
        QCOMPARE(second.value("note at start"), QStringLiteral("yes"));
        if (slotPressed) {
            QCOMPARE(second.value("other slot"), QStringLiteral("kept"));
            QCOMPARE(second.value("finished in the other slot"), QStringLiteral("0"));
        }
        QCOMPARE(second.value("read"), QStringLiteral("yes"));
        QCOMPARE(second.value("slot"), QStringLiteral("0"));
        QCOMPARE(second.value("held"), repeated(QStringLiteral("after"), buttons));
        QCOMPARE(second.value("labels"), repeated(QStringLiteral("binding"), buttons));
        QCOMPARE(second.value("finished"), QStringLiteral("1"));
        QCOMPARE(second.value("offline"), QStringLiteral("0"));
        QCOMPARE(second.value("note"), QStringLiteral("no"));
    }
};

int main(int argc, char *argv[])
{
    return childstart::main<TestBindingQuit>(argc, argv, "BINDINGQUIT", firstStart, secondStart);
}
#include "tst_bindingquit.moc"
