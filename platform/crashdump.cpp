/*
 * Writes a crash report file when the process dies from a fatal signal or from std::terminate.
 * install() fixes in advance everything the handlers may not compute safely later: the dump
 * folder, the local UTC offset, a warmed-up backtrace, and an alternate signal stack. It then
 * registers onFatalSignal for each fatal signal and onTerminate as the terminate handler. On a
 * crash, the first thread to set the crashing flag builds a timestamped path without allocating
 * and writes the report through Writer's plain write calls. It then ends the process with _exit.
 * On non-Unix builds install() does nothing.
 */
#include "platform/crashdump.h"

#include "platform/userpaths.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <typeinfo>

#if defined(Q_OS_UNIX)
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#endif
#endif

namespace crashdump {

// Zero-padded to four digits for the year and two for the rest, the same layout buildDumpPath
// produces inside a crash.
QString fileNameFor(int year, int month, int day, int hour, int minute, int second)
{
    return QString::asprintf("%04d_%02d_%02d_%02d_%02d_%02d.dmp", year, month, day, hour, minute, second);
}

} // namespace crashdump

void CrashDumpHandler::install()
{
    crashdump::install(userDataRoot() + QStringLiteral("/Exception"));
}

#if defined(Q_OS_UNIX)

namespace {

constexpr int kPathMax = 4096;
// A fixed buffer because the handler cannot allocate; it stays empty until install() runs, and
// buildDumpPath then refuses to build a path.
char dumpFolder[kPathMax]; // NUL-terminated, set by install()
// Read once at install(), so a later change of the local offset is not reflected in report names.
std::atomic<long> utcOffsetSeconds{0};
// Only the first thread to set it writes a report; every later one waits for that thread to end
// the process.
std::atomic_flag crashing = ATOMIC_FLAG_INIT;
// Lets the handler run even when the crash is a stack overflow.
alignas(16) char alternateStack[64 * 1024];

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// ---- async-signal-safe helpers: no allocation, no locks, no stdio ----

struct Writer
{
    int fd;
    // Loops over partial writes; on an error or a zero-length write it stops and drops the rest.
    void raw(const char *s, size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::write(fd, s, n);
            if (w <= 0)
                return;
            s += w;
            n -= static_cast<size_t>(w);
        }
    }
    void str(const char *s) { raw(s, std::strlen(s)); }
    // Collects digits least-significant first, then reverses them. num(255, 16) gives "ff", and
    // num(5, 10, 3) collects "5", "0", "0" and prints "005". At most 30 digits are produced.
    void num(unsigned long long v, unsigned base = 10, int minDigits = 1)
    {
        char buf[32];
        int i = 0;
        do {
            const unsigned d = static_cast<unsigned>(v % base);
            buf[i++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            v /= base;
        } while (v != 0 && i < 30);
        while (i < minDigits && i < 30)
            buf[i++] = '0';
        char out[32];
        for (int k = 0; k < i; ++k)
            out[k] = buf[i - 1 - k];
        raw(out, static_cast<size_t>(i));
    }
    void snum(long long v)
    {
        if (v < 0) {
            str("-");
            // Negating v+1 first avoids overflow at the smallest long long: for -5, -(-4) is 4,
            // and adding 1 gives 5.
            num(static_cast<unsigned long long>(-(v + 1)) + 1);
        } else {
            num(static_cast<unsigned long long>(v));
        }
    }
};

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "unknown";
    }
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long long z, int &y, unsigned &m, unsigned &d)
{
    // Shifts the epoch to a March start so the leap day ends the year, and counts in 400-year eras
    // of 146097 days. Trace for z=0: era 4, doe 135080, yoe 369, doy 306, mp 10, which gives d=1,
    // m=1, y=1970.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

// Builds "<folder>/<yyyy_MM_dd_hh_mm_ss>.dmp" into out.
bool buildDumpPath(char *out, size_t size)
{
    const size_t folderLen = std::strlen(dumpFolder);
    // 32 covers the '/', 14 digits, 6 separators, "dmp" and the NUL, which is 25 bytes in all.
    if (folderLen == 0 || folderLen + 32 >= size)
        return false;
    const long long local = static_cast<long long>(::time(nullptr)) + utcOffsetSeconds.load();
    long long days = local / 86400;
    long long secs = local % 86400;
    // % truncates toward zero, so a time before the epoch needs a borrow: local -1 gives days 0
    // and secs -1, which becomes days -1 and secs 86399.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    const unsigned fields[] = {static_cast<unsigned>(year),
                               month,
                               day,
                               static_cast<unsigned>(secs / 3600),
                               static_cast<unsigned>(secs / 60 % 60),
                               static_cast<unsigned>(secs % 60)};
    std::memcpy(out, dumpFolder, folderLen);
    size_t pos = folderLen;
    out[pos++] = '/';
    for (int f = 0; f < 6; ++f) {
        const int width = f == 0 ? 4 : 2;
        unsigned v = fields[f];
        // Fills each field right to left; a year above 9999 loses its high digits.
        for (int k = width - 1; k >= 0; --k) {
            out[pos + static_cast<size_t>(k)] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        pos += static_cast<size_t>(width);
        out[pos++] = f == 5 ? '.' : '_';
    }
    std::memcpy(out + pos, "dmp", 4);
    return true;
}

void writeReport(int sig, const void *faultAddress, const char *reason)
{
    ::mkdir(dumpFolder, 0755); // one level; an existing folder is fine
    char path[kPathMax + 64];
    if (!buildDumpPath(path, sizeof path))
        return;
    // Only a regular file is written: no link is followed, a FIFO is not
    // waited on, and what is there is cut only once it is known to be a
    // regular file.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    struct stat info;
    // The truncation waits until fstat confirms a regular file, so a device or other file that is
    // not regular is never cut.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return;
    }
    Writer w{fd};
    w.str("VELMORAX crash report\n");
    w.str("signal: ");
    w.num(static_cast<unsigned>(sig));
    w.str(" (");
    // Signal 0 marks the std::terminate path.
    w.str(sig ? signalName(sig) : "none");
    w.str(")\n");
    if (reason) {
        w.str("reason: ");
        w.str(reason);
        w.str("\n");
    }
    if (faultAddress) {
        w.str("address: 0x");
        w.num(reinterpret_cast<unsigned long long>(faultAddress), 16);
        w.str("\n");
    }
    w.str("process: ");
    w.snum(static_cast<long long>(::getpid()));
    w.str("\nthread: ");
#if defined(Q_OS_LINUX)
    w.snum(static_cast<long long>(::syscall(SYS_gettid)));
    char threadName[17] = {};
    if (::prctl(PR_GET_NAME, threadName, 0, 0, 0) == 0) {
        w.str(" (");
        w.str(threadName);
        w.str(")");
    }
#else
    w.str("unknown");
#endif
    w.str("\nbacktrace:\n");
    void *frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

[[noreturn]] void endProcess(int status)
{
    ::_exit(status);
}

void onFatalSignal(int sig, siginfo_t *info, void *)
{
    // The first thread's _exit ends every thread, including this paused one.
    if (crashing.test_and_set()) {
        // Another thread is writing the report; it ends the process.
        for (;;)
            ::pause();
    }
    // si_addr carries the faulting address only for these signals.
    const bool addressed = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
    writeReport(sig, addressed && info ? info->si_addr : nullptr, nullptr);
    endProcess(128 + sig);
}

void onTerminate()
{
    if (crashing.test_and_set()) {
        for (;;)
            ::pause();
    }
    // Not a signal context: naming the exception is allowed here.
    const char *reason = "std::terminate";
    // strncat keeps the message within 256 bytes, cutting a long what() short.
    char what[256] = "std::terminate: ";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            std::strncat(what, e.what(), sizeof what - std::strlen(what) - 1);
            reason = what;
        } catch (...) {
            reason = "std::terminate: unknown exception";
        }
    }
    writeReport(0, nullptr, reason);
    endProcess(128 + SIGABRT);
}

} // namespace

namespace crashdump {

void install(const QString &folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    // A longer path is cut at kPathMax-1 bytes.
    const size_t len = std::min(static_cast<size_t>(encoded.size()), static_cast<size_t>(kPathMax - 1));
    std::memcpy(dumpFolder, encoded.constData(), len);
    dumpFolder[len] = '\0';

    // The local-time offset is taken now: localtime is not safe in a signal
    // handler.
    const time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    utcOffsetSeconds.store(local.tm_gmtoff);

    // backtrace() loads its unwinder on first use; do that outside a crash.
    void *warm[4];
    ::backtrace(warm, 4);

    stack_t ss;
    std::memset(&ss, 0, sizeof ss);
    ss.ss_sp = alternateStack;
    ss.ss_size = sizeof alternateStack;
    ::sigaltstack(&ss, nullptr);

    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onFatalSignal;
    // SA_ONSTACK runs the handler on alternateStack; endProcess never returns, so the handler does
    // not re-raise the signal.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kFatalSignals)
        ::sigaction(sig, &sa, nullptr);

    std::set_terminate(onTerminate);
}

} // namespace crashdump

#else

namespace crashdump {
void install(const QString &) {}
} // namespace crashdump

#endif
