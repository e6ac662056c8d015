// GUI-thread cost of the device link's hot paths against the simulated mouse:
// one change end to end (from the setter's call until the mouse holds it),
// one setter's hand-over behind a queue of changes, and the decoding of a
// full configuration dump; each starts on an empty queue. Before those, a table of user
// actions (one field, a key sequence, a 70-event macro, the deletion, save
// and rename of a macro bound to five buttons, an import) at several link
// round trips: the GUI thread's longest handler while each one runs, the
// time until the mouse holds it and the packets it sent; then one confirmed
// step of a binding against a plain send of the same record.
#include "app/postmsg.h"
#include "device/devicestate.h"
#include "device/recordsteps.h"
#include "device/reportdecoder.h"
#include "device/setters.h"
#include "platform/hidusb/simcontrol.h"
#include "platform/userpaths.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace sim = hidusb::sim;

namespace {

std::mutex dumpMutex;
QByteArray dump;
std::atomic<int> dumps{0};

void keepDump(const unsigned char *h, int hl, const unsigned char *payload, int length)
{
    if (hl > 4 && h[1] == hidusb::ReportData && h[4] == 0 && length == hidusb::kDumpSize) {
        std::lock_guard<std::mutex> lock(dumpMutex);
        dump = QByteArray(reinterpret_cast<const char *>(payload), length);
        ++dumps;
    }
}
void ignoreReports(const unsigned char *, int, const unsigned char *, int) {}

const unsigned char dumpHeader[5] = {0, hidusb::ReportData, 0, 0, hidusb::DataFullDump};

void pumpUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Opens the default simulated mouse and loads its record into currentFlashData.
bool openMouse()
{
    QDir(userDataRoot() + "/Simulator").removeRecursively();
    sim::loadDefaultScenario();
    sim::setJournalEnabled(false);
    const QString path = sim::pathOf("receiver");
    DeviceAllInfo entry;
    entry.path = path;
    const UsbDeviceInfo info = UsbFinderC_GetDeviceInfo(path.toLocal8Bit().constData(), 0);
    entry.id = info.id;
    entry.linkCode = info.linkCode;
    entry.modelIndex = 0;
    entry.online = true;
    currentDevice = entry;
    currentDevicePath = path.toLocal8Bit();
    UsbServerC_Start(currentDevicePath, currentDevicePath, keepDump);
    // Choosing the device begins an attach: only a record read in it may be
    // sent.
    beginAttach(entry);
    UsbServer_ReadAllFlashData();
    pumpUntil([] { return dumps.load() > 0; });
    if (dumps.load() == 0)
        return false;
    // Later answers to the decoder's follow-up requests go nowhere.
    UsbServerC_Start(currentDevicePath, currentDevicePath, ignoreReports);
    onDeviceReport(dumpHeader, 5, reinterpret_cast<const unsigned char *>(dump.constData()), dump.size());
    return currentFlashDataIsOpenDevice();
}

// Serves the GUI thread's events until `done`. The writer hears of most of
// what it waits for as events; a note's disk sync it only looks at, so a
// short timer wakes the wait as well.
bool serveUntil(const std::function<bool()> &done)
{
    QTimer guard;
    guard.setTimerType(Qt::PreciseTimer);
    guard.start(1);
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Outside the timing: what the operation left queued or on its way has
// ended, so the next one starts on an empty queue.
void drainUntimed(benchmark::State &state)
{
    state.PauseTiming();
    if (!serveUntil(writerIdle))
        state.SkipWithError("the writer did not come to rest");
    state.ResumeTiming();
}

// One change from the setter's call until the mouse holds it.
void timeChange(benchmark::State &state, const std::function<bool()> &setter)
{
    serveUntil(writerIdle);
    for (auto _ : state) {
        if (!setter()) {
            state.SkipWithError("setter refused");
            break;
        }
        const quint64 id = lastChangeId();
        if (!serveUntil([id] { return changeOutcome(id) >= 0; }) || changeOutcome(id) != 1) {
            state.SkipWithError("the mouse did not take the change");
            break;
        }
        drainUntimed(state);
    }
}

void BM_SetterOneByte(benchmark::State &state)
{
    int i = 0;
    timeChange(state, [&i] { return setMotionSync(++i & 1); });
}
BENCHMARK(BM_SetterOneByte);

void BM_SetterMacro(benchmark::State &state)
{
    ButtonFunction fn{6, 1, 0};
    MacroRecord macro{};
    macro.nameLength = 4;
    std::memcpy(macro.name, "Demo", 4);
    macro.slotCount = 70;
    int i = 0;
    timeChange(state, [&] {
        for (int k = 0; k < 70; ++k)
            macro.events[k] = KeyEvent{quint8(k & 1), 1, quint16(4 + (k + i) % 26), quint32(10 + i % 50)};
        ++i;
        return setButtonMacro(i % 16, &fn, &macro);
    });
}
BENCHMARK(BM_SetterMacro);

// One setter's hand-over to the writer with `range(0)` changes queued ahead
// of it (sends of the record as it stands, none of them gone yet): the
// record the pages show is made again with each change taken, and must not
// cost more the longer the queue.
void BM_SetterBehindQueue(benchmark::State &state)
{
    serveUntil(writerIdle);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Nothing is served here, so nothing of the queue goes yet.
        for (int k = 0; k < state.range(0); ++k)
            sendFlashData();
        state.ResumeTiming();
        if (!setMotionSync(++i & 1)) {
            state.SkipWithError("setter refused");
            break;
        }
        drainUntimed(state);
    }
}
BENCHMARK(BM_SetterBehindQueue)->Arg(1)->Arg(16)->Arg(256)->Iterations(40);

// The decoder on the GUI thread itself (its GUI work runs inline): one dump
// taken over as the open mouse's record. What it queues for the mouse (the
// record sent back as it stands) goes outside the timing.
void BM_DecodeFullDump(benchmark::State &state)
{
    const auto *payload = reinterpret_cast<const unsigned char *>(dump.constData());
    serveUntil(writerIdle);
    for (auto _ : state) {
        onDeviceReport(dumpHeader, 5, payload, dump.size());
        drainUntimed(state);
    }
}
BENCHMARK(BM_DecodeFullDump);

// The decoder on a library thread, as in the program: the GUI thread sleeps
// in its event loop and serves the decoder's hand-overs. Wall time is the
// latency of one dump; CPU time is what the GUI thread spends on it. What
// the dump queues for the mouse goes outside the timing.
void BM_DecodeFullDumpFromLibraryThread(benchmark::State &state)
{
    QAbstractEventDispatcher *gui = QAbstractEventDispatcher::instance();
    std::atomic<int> requested{0}, finished{0};
    std::atomic<bool> quit{false};
    std::mutex m;
    std::condition_variable cv;
    serveUntil(writerIdle);
    std::thread library([&] {
        const auto *payload = reinterpret_cast<const unsigned char *>(dump.constData());
        int done = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return quit.load() || requested.load() > done; });
                if (quit)
                    return;
            }
            onDeviceReport(dumpHeader, 5, payload, dump.size());
            finished = ++done;
            gui->wakeUp();
        }
    });
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(m);
            ++requested;
        }
        cv.notify_all();
        while (finished.load() < requested.load())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        drainUntimed(state);
    }
    {
        std::lock_guard<std::mutex> lock(m);
        quit = true;
    }
    cv.notify_all();
    library.join();
    serveUntil(writerIdle);
}
BENCHMARK(BM_DecodeFullDumpFromLibraryThread);

// One hand-over from a library thread to the GUI thread and back.
void BM_GuiHandOver(benchmark::State &state)
{
    std::atomic<int> requested{0}, finished{0};
    std::atomic<bool> quit{false};
    QAbstractEventDispatcher *gui = QAbstractEventDispatcher::instance();
    std::thread library([&] {
        int done = 0;
        while (!quit) {
            if (requested.load() > done) {
                runOnGuiThread([] {});
                finished = ++done;
                gui->wakeUp();
            } else {
                std::this_thread::yield();
            }
        }
    });
    for (auto _ : state) {
        const int target = ++requested;
        while (finished.load() < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    quit = true;
    library.join();
}
BENCHMARK(BM_GuiHandOver);

// ----- the window's waits while a change goes to the mouse --------------------
// Not a Google Benchmark: each change is timed from the moment its call
// starts until the simulated mouse's flash holds it, while a 1 ms timer on
// the GUI thread shows how long the window would have gone without a turn of
// its event loop. A call that blocks the GUI thread counts whole.

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool sameRecord(const FlashDataMap &a, const FlashDataMap &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Any thread: the simulator guards its devices.
bool mouseHolds(const FlashDataMap &target)
{
    FlashDataMap onMouse{};
    return sim::flashRecord("mouse", &onMouse) && sameRecord(onMouse, target);
}

// Serves the GUI thread's events until the link has been quiet (no packet
// either way, nothing in flight in the library) for `quietMs`: whatever the
// last change still sends or hands back has come in.
void drain(int quietMs)
{
    const QDeadlineTimer deadline(10000);
    auto traffic = [] {
        const sim::Counters c = sim::counters();
        return c.packetsToDevice + c.packetsFromDevice;
    };
    std::uint64_t seen = traffic();
    QDeadlineTimer quiet(quietMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const std::uint64_t now = traffic();
        if (now != seen || !sim::waitIdle(3)) {
            seen = now;
            quiet.setRemainingTime(quietMs);
        } else if (quiet.hasExpired()) {
            return;
        }
    }
}

// Brings the mouse and the program back to `base`, outside any measurement.
bool settleOn(const FlashDataMap &base)
{
    if (!mouseHolds(base) || !sameRecord(currentFlashData, base))
        replaceRecord(base);
    QDeadlineTimer deadline(10000);
    while (!(mouseHolds(base) && sameRecord(currentFlashData, base)) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Let whatever the change still sends or hands back to the GUI thread
    // come in.
    drain(20);
    return mouseHolds(base) && sameRecord(currentFlashData, base);
}

struct Sample
{
    bool held = false;
    double longestWait = 0;    // ms without a turn of the GUI thread's event loop
    double untilHeld = 0;      // ms from the call until the mouse held the change
    std::uint64_t packets = 0; // to the device, until the link was quiet again
};

// The GUI thread's side of the action is over: nothing is queued for the
// mouse or on its way, so the handlers that take its last step's end (the
// outcome, the note of the change forgotten) have run.
bool writerAtRest()
{
    return writerIdle();
}

Sample measureChange(const std::function<void()> &change, const FlashDataMap &target)
{
    std::vector<Clock::time_point> ticks;
    ticks.reserve(1 << 16);
    std::atomic<bool> started{false}, held{false}, callEnded{false}, stop{false};
    Clock::time_point t0{}, callEnd{}, heldAt{}, endedAt{};
    bool ended = false;

    std::thread poller([&] {
        while (!started.load() && !stop.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        while (!stop.load()) {
            if (mouseHolds(target)) {
                heldAt = Clock::now();
                held = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    const QDeadlineTimer deadline(10000);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        ticks.push_back(now);
        if (!ended && held.load() && callEnded.load() && writerAtRest()) {
            ended = true;
            endedAt = now;
        }
        // A few more turns: what the end of the action still posted to the
        // GUI thread counts too.
        if ((ended && msBetween(endedAt, now) >= 5) || deadline.hasExpired())
            loop.quit();
    });
    QTimer::singleShot(0, [&] {
        sim::resetCounters();
        t0 = Clock::now();
        started = true;
        change();
        callEnd = Clock::now();
        callEnded = true;
    });
    tick.start();
    loop.exec();
    tick.stop();
    stop = true;
    poller.join();

    Sample s;
    s.held = held.load();
    if (!s.held)
        return s;
    // Packets the action sent, also those after the mouse held it (a read
    // behind it): counted once the link is quiet for a few round trips.
    drain(20 + 3 * sim::roundTrip());
    s.packets = sim::counters().packetsToDevice;
    s.untilHeld = msBetween(t0, heldAt);
    // Gaps between the turns of the loop from the call's start until the
    // call returned, the mouse held the change and the GUI thread's side of
    // it was over.
    Clock::time_point last = t0;
    for (const Clock::time_point &t : ticks) {
        if (t <= t0)
            continue;
        s.longestWait = std::max(s.longestWait, msBetween(last, t));
        last = t;
    }
    return s;
}

struct Case
{
    const char *name;
    // What the mouse and the program hold before the action (from the
    // bench's base record), and what the action makes of it.
    std::function<FlashDataMap(const FlashDataMap &)> from;
    std::function<FlashDataMap(const FlashDataMap &)> target;
    std::function<void(const FlashDataMap &)> change; // gets the target
};

FlashDataMap unchanged(const FlashDataMap &base)
{
    return base;
}

KeyComboRecord comboOf(quint16 key)
{
    KeyComboRecord combo{};
    combo.count = 4;
    combo.events[0] = KeyEvent{0, 0, 0x01, 10}; // left Ctrl
    combo.events[1] = KeyEvent{0, 1, key, 10};
    combo.events[2] = KeyEvent{1, 1, key, 10};
    combo.events[3] = KeyEvent{1, 0, 0x01, 10};
    return combo;
}

MacroRecord macroOf(const char *name, int shift)
{
    MacroRecord macro{};
    macro.nameLength = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(macro.name, name, macro.nameLength);
    macro.slotCount = 70;
    for (int k = 0; k < 70; ++k)
        macro.events[k] = KeyEvent{quint8(k & 1), 1, quint16(4 + (k / 2 + shift) % 26), quint32(10 + k)};
    return macro;
}

const ButtonFunction keyComboFunction{5, 0, 0};
const ButtonFunction macroFunction{6, 1, 0};

// The buttons a macro is bound to in the deletion, save and rename.
const int boundButtons[] = {2, 3, 4, 5, 6};

// `base` with the 70-event macro "Bench" bound to every button above.
FlashDataMap macroBound(const FlashDataMap &base)
{
    FlashDataMap t = base;
    for (const int b : boundButtons) {
        t.buttonFunctions[b] = ButtonFunction{6, quint8(b), 1};
        t.macros[b] = macroOf("Bench", 0);
    }
    return t;
}

// The bound buttons, one setter each, in one user action as the macro
// binding of the button page sends them.
void sendBoundMacros(const FlashDataMap &t)
{
    WriteAction action;
    for (const int b : boundButtons)
        if (!setButtonMacro(b, &t.buttonFunctions[b], &t.macros[b], action.token()))
            return;
}

QVector<Case> waitCases()
{
    QVector<Case> cases;
    cases << Case{"one field (report rate)", unchanged,
                  [](const FlashDataMap &base) {
                      FlashDataMap t = base;
                      t.reportRate = base.reportRate == 2 ? 4 : 2;
                      return t;
                  },
                  [](const FlashDataMap &t) { setReportRate(t.reportRate); }};
    cases << Case{"key combination (button 2)", unchanged,
                  [](const FlashDataMap &base) {
                      FlashDataMap t = base;
                      t.buttonFunctions[2] = keyComboFunction;
                      t.keyCombos[2] = comboOf(0x06);
                      return t;
                  },
                  [](const FlashDataMap &t) { setButtonKeyCombo(2, &t.buttonFunctions[2], &t.keyCombos[2]); }};
    cases << Case{"70-event macro (button 3)", unchanged,
                  [](const FlashDataMap &base) {
                      FlashDataMap t = base;
                      t.buttonFunctions[3] = macroFunction;
                      t.macros[3] = macroOf("Bench", 0);
                      return t;
                  },
                  [](const FlashDataMap &t) { setButtonMacro(3, &t.buttonFunctions[3], &t.macros[3]); }};
    // A deleted macro: each bound button gets its default back, its key
    // sequence emptied, as the button page does for a built-in default.
    cases << Case{"macro deletion (5 buttons)", macroBound,
                  [](const FlashDataMap &base) {
                      FlashDataMap t = macroBound(base);
                      for (const int b : boundButtons) {
                          t.buttonFunctions[b] = base.buttonFunctions[b];
                          t.keyCombos[b] = KeyComboRecord{};
                      }
                      return t;
                  },
                  [](const FlashDataMap &t) {
                      WriteAction action;
                      for (const int b : boundButtons)
                          if (!setButtonKeyCombo(b, &t.buttonFunctions[b], &t.keyCombos[b], action.token()))
                              return;
                  }};
    // A saved macro: new events under the same name on every bound button.
    cases << Case{"macro save (5 buttons)", macroBound,
                  [](const FlashDataMap &base) {
                      FlashDataMap t = macroBound(base);
                      for (const int b : boundButtons)
                          t.macros[b] = macroOf("Bench", 5);
                      return t;
                  },
                  sendBoundMacros};
    // A renamed macro: the same events under a new name.
    cases << Case{"macro rename (5 buttons)", macroBound,
                  [](const FlashDataMap &base) {
                      FlashDataMap t = macroBound(base);
                      for (const int b : boundButtons)
                          t.macros[b] = macroOf("Renamed", 0);
                      return t;
                  },
                  sendBoundMacros};
    cases << Case{"import (4 buttons, 2 fields)", unchanged,
                  [](const FlashDataMap &base) {
                      FlashDataMap t = base;
                      t.reportRate = base.reportRate == 2 ? 4 : 2;
                      t.debounceTime = base.debounceTime == 4 ? 8 : 4;
                      t.buttonFunctions[2] = keyComboFunction;
                      t.keyCombos[2] = comboOf(0x06);
                      t.buttonFunctions[3] = macroFunction;
                      t.macros[3] = macroOf("Bench", 0);
                      t.buttonFunctions[4] = keyComboFunction;
                      t.keyCombos[4] = comboOf(0x19);
                      t.buttonFunctions[5] = macroFunction;
                      t.macros[5] = macroOf("Other", 7);
                      return t;
                  },
                  [](const FlashDataMap &t) { replaceRecord(t); }};
    return cases;
}

double at(std::vector<double> v, int which) // 0 min, 1 median, 2 max
{
    std::sort(v.begin(), v.end());
    if (which == 0)
        return v.front();
    if (which == 2)
        return v.back();
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void reportWaits(int repetitions)
{
    FlashDataMap base{};
    if (!sim::flashRecord("mouse", &base) || !sameRecord(base, currentFlashData)) {
        fprintf(stderr, "the mouse does not hold the program's record\n");
        return;
    }
    printf("Per action: the GUI thread's longest handler and the time until the mouse\n");
    printf("holds the change (ms), and the packets sent to the device\n");
    printf("(min / median / max of %d; a 1 ms timer on the GUI thread)\n\n", repetitions);
    printf("%-5s  %-28s  %-20s  %-20s  %-14s  %s\n", "rt", "action", "longest handler", "until held", "packets",
           "missed");
    for (const int roundTrip : {0, 2, 8}) {
        for (const Case &c : waitCases()) {
            sim::setRoundTrip(0);
            std::vector<double> waits, untils, packets;
            int missed = 0;
            const FlashDataMap from = c.from(base);
            const FlashDataMap target = c.target(base);
            for (int r = 0; r < repetitions; ++r) {
                if (!settleOn(from)) {
                    ++missed;
                    continue;
                }
                sim::setRoundTrip(roundTrip);
                const Sample s = measureChange([&] { c.change(target); }, target);
                sim::setRoundTrip(0);
                if (!s.held) {
                    ++missed;
                    continue;
                }
                waits.push_back(s.longestWait);
                untils.push_back(s.untilHeld);
                packets.push_back(double(s.packets));
            }
            char wait[64] = "-", until[64] = "-", sent[64] = "-";
            if (!waits.empty()) {
                snprintf(wait, sizeof wait, "%6.1f %6.1f %6.1f", at(waits, 0), at(waits, 1), at(waits, 2));
                snprintf(until, sizeof until, "%6.1f %6.1f %6.1f", at(untils, 0), at(untils, 1), at(untils, 2));
                snprintf(sent, sizeof sent, "%4.0f %4.0f %4.0f", at(packets, 0), at(packets, 1), at(packets, 2));
            }
            printf("%2d ms  %-28s  %-20s  %-20s  %-14s  %d\n", roundTrip, c.name, wait, until, sent, missed);
            fflush(stdout);
        }
    }
    sim::setRoundTrip(0);
    settleOn(base);
    printf("\n");
}

// ----- one confirmed step against a plain send ------------------------------
// A change that goes in one step is timed from the setter's call until the
// GUI thread has its outcome; the plain send is the library's record send of
// the same record followed by its blocking confirmation. Round trip 0. Two
// changes: a one-field setter (one send, nothing noted) and a binding that
// goes in one step (a button's parameter changed within its block, no
// record played), which as every binding is also noted on disk before its
// first packet and forgotten once held.

// Serves the GUI thread until the change taken last has an outcome.
bool outcomeOfLastChange(bool taken)
{
    if (!taken)
        return false;
    const quint64 id = lastChangeId();
    QTimer guard; // wakes the wait below should nothing else
    guard.start(100);
    const QDeadlineTimer deadline(10000);
    while (changeOutcome(id) < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return changeOutcome(id) == 1;
}

bool plainSend(const FlashDataMap &record)
{
    return ProtocolDataUpdate(&record) && ProtocolDataConfirmed(&record, 1000);
}

struct Timings
{
    std::vector<double> ms, packets;
};

// `send(record)` takes the mouse to `record`; it goes to `other` and back
// `repetitions` times, so the mouse, the library and the program hold
// `base` again after it.
Timings timeSends(const FlashDataMap &base, const FlashDataMap &other, int repetitions, int *missed,
                  const std::function<bool(const FlashDataMap &)> &send)
{
    Timings t;
    for (int r = 0; r < repetitions; ++r) {
        for (const FlashDataMap *to : {&other, &base}) {
            drain(5);
            sim::resetCounters();
            const Clock::time_point t0 = Clock::now();
            const bool held = send(*to);
            const double ms = msBetween(t0, Clock::now());
            drain(5);
            if (!held || !mouseHolds(*to)) {
                ++*missed;
                continue;
            }
            t.ms.push_back(ms);
            t.packets.push_back(double(sim::counters().packetsToDevice));
        }
    }
    return t;
}

void printTimings(const char *name, const Timings &t)
{
    if (t.ms.empty()) {
        printf("%-34s  -\n", name);
        return;
    }
    printf("%-34s  %7.3f %7.3f %7.3f   %4.0f %4.0f %4.0f\n", name, at(t.ms, 0), at(t.ms, 1), at(t.ms, 2),
           at(t.packets, 0), at(t.packets, 1), at(t.packets, 2));
}

void reportStepAgainstPlainSend(int repetitions)
{
    FlashDataMap base{};
    if (!sim::flashRecord("mouse", &base) || !sameRecord(base, currentFlashData))
        return;
    sim::setRoundTrip(0);
    int missed = 0;

    FlashDataMap otherRate = base;
    otherRate.reportRate = base.reportRate == 2 ? 4 : 2;
    const Timings field = timeSends(base, otherRate, repetitions, &missed, [](const FlashDataMap &to) {
        return outcomeOfLastChange(setReportRate(to.reportRate));
    });
    const Timings fieldPlain = timeSends(base, otherRate, repetitions, &missed, plainSend);

    constexpr int button = 2;
    FlashDataMap otherButton = base;
    otherButton.buttonFunctions[button].p1 = quint8(base.buttonFunctions[button].p1 ^ 1);
    const std::size_t steps = recordsteps::stepsBetween(base, otherButton).size();
    const Timings binding = timeSends(base, otherButton, repetitions, &missed, [](const FlashDataMap &to) {
        const ButtonFunction &f = to.buttonFunctions[button];
        return outcomeOfLastChange(setButtonFunction(button, f.type, f.p1, f.p2));
    });
    const Timings bindingPlain = timeSends(base, otherButton, repetitions, &missed, plainSend);

    // A key combination goes in several steps; the plain sends are the same
    // steps, each sent and confirmed in turn. What a step beyond the first
    // costs leaves out what the whole change pays once (its note).
    FlashDataMap otherCombo = base;
    otherCombo.buttonFunctions[button] = ButtonFunction{5, 0, 0};
    otherCombo.keyCombos[button] = comboOf(0x04);
    const std::size_t comboSteps = recordsteps::stepsBetween(base, otherCombo).size();
    const Timings combo = timeSends(base, otherCombo, repetitions, &missed, [](const FlashDataMap &to) {
        return outcomeOfLastChange(setButtonKeyCombo(button, &to.buttonFunctions[button], &to.keyCombos[button]));
    });
    const Timings comboPlain = timeSends(base, otherCombo, repetitions, &missed, [](const FlashDataMap &to) {
        FlashDataMap from{};
        if (!sim::flashRecord("mouse", &from))
            return false;
        for (const FlashDataMap &step : recordsteps::stepsBetween(from, to))
            if (!plainSend(step))
                return false;
        return true;
    });

    printf("One confirmed step against a plain send of the same record, round trip 0\n");
    printf("(from the call until the GUI thread has the outcome, ms, and packets;\n");
    printf("min / median / max of %d; the binding goes in %zu step)\n\n", 2 * repetitions, steps);
    printf("%-34s  %-25s  %s\n", "", "ms", "packets");
    printTimings("one field, setter", field);
    printTimings("one field, plain send", fieldPlain);
    printTimings("binding, setter", binding);
    printTimings("binding, plain send", bindingPlain);
    if (!field.ms.empty() && !fieldPlain.ms.empty() && !binding.ms.empty() && !bindingPlain.ms.empty())
        printf("median setter - plain send: one field %+.3f ms, binding %+.3f ms\n",
               at(field.ms, 1) - at(fieldPlain.ms, 1), at(binding.ms, 1) - at(bindingPlain.ms, 1));
    printTimings("key combination, setter", combo);
    printTimings("key combination, plain sends", comboPlain);
    if (comboSteps > 1 && !combo.ms.empty() && !comboPlain.ms.empty() && !binding.ms.empty()
        && !bindingPlain.ms.empty()) {
        const double extra = double(comboSteps - 1);
        printf("median per step beyond the first (%zu steps): setter %.3f ms, plain send %.3f ms\n", comboSteps,
               (at(combo.ms, 1) - at(binding.ms, 1)) / extra, (at(comboPlain.ms, 1) - at(bindingPlain.ms, 1)) / extra);
    }
    printf("missed: %d\n\n", missed);
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PostMsg::instance();
    if (!openMouse()) {
        fprintf(stderr, "could not open the simulated mouse\n");
        return 1;
    }
    bool waitsOnly = false;
    bool stepsOnly = false; // the step against the plain send alone (profiling)
    for (int i = 1; i < argc; ++i) {
        waitsOnly = waitsOnly || std::strcmp(argv[i], "--waits-only") == 0;
        stepsOnly = stepsOnly || std::strcmp(argv[i], "--steps-only") == 0;
    }
    waitsOnly = waitsOnly || stepsOnly;
    if (!stepsOnly)
        reportWaits(15);
    reportStepAgainstPlainSend(100);
    if (!waitsOnly) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // Ending with a change still queued would leave it noted as cut, to be
    // finished at the next start.
    pumpUntil(writerAtRest);
    UsbServer_Exit();
    return 0;
}
