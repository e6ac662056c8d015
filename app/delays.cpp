/*
 * Maps each named delay to its real value in milliseconds and lets tests shrink all of them
 * through one shared scale held in atomics. setScale stores the set of kept delays and the factor,
 * and ms reads both on every call. It gives the real value unless the factor is below 1 and the
 * delay is not kept.
 */
#include "app/delays.h"

#include <QtGlobal>

#include <atomic>

namespace delays {

namespace {

// At 1.0 every delay is real; setScale stores only factors in (0, 1] and falls back to 1.0 for
// anything else.
std::atomic<double> factor{1.0};
// The delays the scale leaves at their real values, one bit each.
std::atomic<unsigned long long> keptReal{0};

unsigned long long bitOf(Delay delay)
{
    // The enumerator's ordinal picks its bit, so each of the 21 delays has its own bit in the
    // 64-bit mask.
    return 1ULL << static_cast<unsigned>(delay);
}

} // namespace

// The real value, whatever the scale.
static int realMs(Delay delay)
{
    switch (delay) {
    case Delay::WaitDialogStart:
        return 2500;
    case Delay::WaitDialogPoll:
        return 500;
    case Delay::WaitDialogRefreshPause:
        return 2000;
    case Delay::OnlineCheck:
        return 1300;
    case Delay::ReReadLimit:
        return 3000;
    case Delay::WorkerFinish:
        return 5000;
    case Delay::DeviceChangeSettle:
        return 600;
    case Delay::LeavePageWait:
        return 100;
    case Delay::LinkReleaseWait:
        return 100;
    case Delay::QuitWait:
        return 200;
    case Delay::WriteConfirm:
        return 1000;
    case Delay::MacroResendDelay:
        return 1500;
    case Delay::KeyComboWindow:
        return 2000;
    case Delay::PairReceiverPoll:
        return 100;
    case Delay::PairStatusPoll:
        return 1000;
    case Delay::PairTextStep:
        return 500;
    case Delay::ScreenSyncTick:
        return 200;
    case Delay::ProgressCatchUp:
        return 5;
    case Delay::UpgradeStepTick:
        return 1000;
    case Delay::FlashNoProgress:
        return 10000;
    case Delay::FlashWatchdogMargin:
        return 5000;
    }
    return 0;
}

int ms(Delay delay)
{
    const int real = realMs(delay);
    const double f = factor.load();
    if (f >= 1.0 || (keptReal.load() & bitOf(delay)) != 0)
        return real;
    // For example, WaitDialogStart at a factor of 0.01 gives 2500 × 0.01 = 25. ProgressCatchUp at
    // 0.05 gives 0.25, which rounds to 0 and is raised to 1, so no delay becomes zero.
    return qMax(1, qRound(real * f));
}

void setScale(double f, std::initializer_list<Delay> kept)
{
    unsigned long long bits = 0;
    for (const Delay delay : kept)
        bits |= bitOf(delay);
    keptReal.store(bits);
    factor.store(f > 0.0 && f <= 1.0 ? f : 1.0);
}

} // namespace delays
