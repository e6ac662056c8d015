// GUI-thread cost of the device link's hot paths against the simulated mouse:
// one setter call end to end (online query, field write, send) and the
// decoding of a full configuration dump. Before those, a table of changes
// (one field, a key sequence, a 70-event macro, an import) at several link
// round trips: the GUI thread's longest wait while each one runs and the time
// until the mouse holds it.
#include "app/postmsg.h"
#include "device/devicestate.h"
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
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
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

void BM_SetterOneByte(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        if (!setMotionSync(++i & 1))
            state.SkipWithError("setter refused");
    }
    sim::waitIdle();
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
    for (auto _ : state) {
        for (int k = 0; k < 70; ++k)
            macro.events[k] = KeyEvent{quint8(k & 1), 1, quint16(4 + (k + i) % 26), quint32(10 + i % 50)};
        ++i;
        if (!setButtonMacro(i % 16, &fn, &macro))
            state.SkipWithError("setter refused");
    }
    sim::waitIdle();
}
BENCHMARK(BM_SetterMacro);

// The decoder on the GUI thread itself (its GUI work runs inline).
void BM_DecodeFullDump(benchmark::State &state)
{
    const auto *payload = reinterpret_cast<const unsigned char *>(dump.constData());
    for (auto _ : state)
        onDeviceReport(dumpHeader, 5, payload, dump.size());
    sim::waitIdle();
}
BENCHMARK(BM_DecodeFullDump);

// The decoder on a library thread, as in the program: the GUI thread sleeps
// in its event loop and serves the decoder's hand-overs. Wall time is the
// latency of one dump; CPU time is what the GUI thread spends on it.
void BM_DecodeFullDumpFromLibraryThread(benchmark::State &state)
{
    QAbstractEventDispatcher *gui = QAbstractEventDispatcher::instance();
    std::atomic<int> requested{0}, finished{0};
    std::atomic<bool> quit{false};
    std::mutex m;
    std::condition_variable cv;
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
    }
    {
        std::lock_guard<std::mutex> lock(m);
        quit = true;
    }
    cv.notify_all();
    library.join();
    sim::waitIdle();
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

// Brings the mouse and the program back to `base`, outside any measurement.
bool settleOn(const FlashDataMap &base)
{
    if (!mouseHolds(base) || !sameRecord(currentFlashData, base))
        replaceRecord(base);
    QDeadlineTimer deadline(10000);
    while (!(mouseHolds(base) && sameRecord(currentFlashData, base)) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Let whatever the change still hands back to the GUI thread come in.
    QDeadlineTimer quiet(20);
    while (!quiet.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return mouseHolds(base) && sameRecord(currentFlashData, base);
}

struct Sample
{
    bool held = false;
    double longestWait = 0; // ms without a turn of the GUI thread's event loop
    double untilHeld = 0;   // ms from the call until the mouse held the change
};

Sample measureChange(const std::function<void()> &change, const FlashDataMap &target)
{
    std::vector<Clock::time_point> ticks;
    ticks.reserve(1 << 16);
    std::atomic<bool> started{false}, held{false}, callEnded{false}, stop{false};
    Clock::time_point t0{}, callEnd{}, heldAt{};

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
        ticks.push_back(Clock::now());
        if ((held.load() && callEnded.load()) || deadline.hasExpired())
            loop.quit();
    });
    QTimer::singleShot(0, [&] {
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
    s.untilHeld = msBetween(t0, heldAt);
    // Gaps between the turns of the loop from the call's start to the first
    // tick after both the call returned and the mouse held the change.
    const Clock::time_point end = std::max(heldAt, callEnd);
    Clock::time_point last = t0;
    for (const Clock::time_point &t : ticks) {
        if (t <= t0)
            continue;
        s.longestWait = std::max(s.longestWait, msBetween(last, t));
        last = t;
        if (t >= end)
            break;
    }
    return s;
}

struct Case
{
    const char *name;
    std::function<FlashDataMap(const FlashDataMap &)> target;
    std::function<void(const FlashDataMap &)> change; // gets the target
};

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

QVector<Case> waitCases()
{
    QVector<Case> cases;
    cases << Case{"one field (report rate)",
                  [](const FlashDataMap &base) {
                      FlashDataMap t = base;
                      t.reportRate = base.reportRate == 2 ? 4 : 2;
                      return t;
                  },
                  [](const FlashDataMap &t) { setReportRate(t.reportRate); }};
    cases << Case{"key combination (button 2)",
                  [](const FlashDataMap &base) {
                      FlashDataMap t = base;
                      t.buttonFunctions[2] = keyComboFunction;
                      t.keyCombos[2] = comboOf(0x06);
                      return t;
                  },
                  [](const FlashDataMap &t) { setButtonKeyCombo(2, &t.buttonFunctions[2], &t.keyCombos[2]); }};
    cases << Case{"70-event macro (button 3)",
                  [](const FlashDataMap &base) {
                      FlashDataMap t = base;
                      t.buttonFunctions[3] = macroFunction;
                      t.macros[3] = macroOf("Bench", 0);
                      return t;
                  },
                  [](const FlashDataMap &t) { setButtonMacro(3, &t.buttonFunctions[3], &t.macros[3]); }};
    cases << Case{"import (4 buttons, 2 fields)",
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
    printf("GUI thread's longest wait and time until the mouse holds the change, ms\n");
    printf("(min / median / max of %d; a 1 ms timer on the GUI thread)\n\n", repetitions);
    printf("%-5s  %-28s  %-24s  %-24s  %s\n", "rt", "change", "longest wait", "until held", "missed");
    for (const int roundTrip : {0, 2, 8}) {
        for (const Case &c : waitCases()) {
            sim::setRoundTrip(0);
            std::vector<double> waits, untils;
            int missed = 0;
            for (int r = 0; r < repetitions; ++r) {
                if (!settleOn(base)) {
                    ++missed;
                    continue;
                }
                sim::setRoundTrip(roundTrip);
                const FlashDataMap target = c.target(base);
                const Sample s = measureChange([&] { c.change(target); }, target);
                sim::setRoundTrip(0);
                if (!s.held) {
                    ++missed;
                    continue;
                }
                waits.push_back(s.longestWait);
                untils.push_back(s.untilHeld);
            }
            char wait[64] = "-", until[64] = "-";
            if (!waits.empty()) {
                snprintf(wait, sizeof wait, "%6.1f %6.1f %6.1f", at(waits, 0), at(waits, 1), at(waits, 2));
                snprintf(until, sizeof until, "%6.1f %6.1f %6.1f", at(untils, 0), at(untils, 1), at(untils, 2));
            }
            printf("%2d ms  %-28s  %-24s  %-24s  %d\n", roundTrip, c.name, wait, until, missed);
            fflush(stdout);
        }
    }
    sim::setRoundTrip(0);
    settleOn(base);
    printf("\n");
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
    for (int i = 1; i < argc; ++i)
        waitsOnly = waitsOnly || std::strcmp(argv[i], "--waits-only") == 0;
    reportWaits(15);
    if (!waitsOnly) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    UsbServer_Exit();
    return 0;
}
