/*
 * The test executable doubles as the crashing program. When CRASH_CHILD is set, main installs the
 * crash handler for the folder named in CRASH_FOLDER and then crashes in the chosen way. The
 * parent runs its own executable through QProcess with those variables and checks the child's exit
 * code of 128 plus the signal. It also checks that exactly one report, named after the crash time
 * to the second, appears and holds the signal or reason, thread, process id and a backtrace. A
 * further case fills every name the report could take with a FIFO or a link, and checks that the
 * handler leaves them untouched and does not hang.
 */
#include "platform/crashdump.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

namespace {

// What the child process does, chosen by the environment.
[[noreturn]] void crashChild(const QByteArray &how, const QString &folder)
{
    // The handler is installed before any crash path runs, so every way of failing below passes
    // through it.
    crashdump::install(folder);
    if (how == "segv") {
        // An unmapped low address: a real fault, past the sanitizers' null
        // checks.
        *reinterpret_cast<volatile int *>(std::uintptr_t(64)) = 1;
    } else if (how == "abort") {
        std::abort();
    } else if (how == "terminate") {
        // The exception is never caught, so it ends in std::terminate. The expected report then
        // gives a reason line instead of a signal line, and the exit code is 128 plus SIGABRT.
        throw std::runtime_error("unhandled in test");
    } else if (how == "thread") {
        // The signal is raised on a thread other than the main one.
        std::thread([] { std::raise(SIGFPE); }).join();
    }
    // The process only gets here if no crash happened. Exit code 3 matches none of the expected
    // codes, so the test fails.
    std::_Exit(3);
}

} // namespace

class TestCrashDump : public QObject
{
    Q_OBJECT

private slots:
    void fileName()
    {
        // Every field is padded with zeros to fixed width: month 3 gives "03" and hour 0 gives
        // "00".
        QCOMPARE(crashdump::fileNameFor(2024, 3, 5, 17, 4, 9), QStringLiteral("2024_03_05_17_04_09.dmp"));
        QCOMPARE(crashdump::fileNameFor(1999, 12, 31, 0, 0, 0), QStringLiteral("1999_12_31_00_00_00.dmp"));
    }

    void childCrashWritesOneReport_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("signalLine");
        // NormalExit with code 128 plus the signal means the handler ends the process with exit()
        // itself, rather than letting the signal kill it. For SIGSEGV, 11, that gives 139.
        QTest::newRow("bad pointer") << QByteArray("segv") << 128 + SIGSEGV << "signal: 11 (SIGSEGV)";
        QTest::newRow("abort") << QByteArray("abort") << 128 + SIGABRT << "signal: 6 (SIGABRT)";
        QTest::newRow("unhandled exception")
            << QByteArray("terminate") << 128 + SIGABRT << "reason: std::terminate: unhandled in test";
        QTest::newRow("other thread") << QByteArray("thread") << 128 + SIGFPE << "signal: 8 (SIGFPE)";
    }

    void childCrashWritesOneReport()
    {
        QFETCH(QByteArray, how);
        QFETCH(int, exitCode);
        QFETCH(QString, signalLine);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The folder does not exist yet: the handler creates it.
        const QString folder = root.path() + QStringLiteral("/Exception");

        // The child is started with CRASH_CHILD and CRASH_FOLDER set, so it crashes instead of
        // running the tests.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CRASH_CHILD"), QString::fromLatin1(how));
        env.insert(QStringLiteral("CRASH_FOLDER"), folder);
        // Sanitizer runtimes must not take the signal first.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("handle_segv=0:handle_abort=0:handle_sigfpe=0:detect_leaks=0"));
        env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("handle_segv=0:handle_abort=0:handle_sigfpe=0"));
        child.setProcessEnvironment(env);
        // The file name holds whole seconds only, so one second of margin is allowed on each side
        // of the child's run.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(30000));
        // The process id is read while the child still runs, because QProcess reports 0 once the
        // process has ended.
        const qint64 pid = child.processId();
        QVERIFY(child.waitForFinished(30000));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);

        const QStringList dumps = QDir(folder).entryList(QDir::Files);
        QCOMPARE(dumps.size(), 1);
        const QString name = dumps.first();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.dmp$"))
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
        // The 19 characters "yyyy_MM_dd_hh_mm_ss" are the name without ".dmp".
        const QDateTime stamp = QDateTime::fromString(name.left(19), QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
        QVERIFY(stamp.isValid());
        // before is cut down to its whole second. A before of 12:00:04.730 becomes 12:00:04.000,
        // so a report stamped 12:00:04 passes.
        QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after, qPrintable(name));

        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(file.readAll());
        QVERIFY2(report.contains(signalLine), qPrintable(report));
        QVERIFY2(QRegularExpression(QStringLiteral("thread: \\d+")).match(report).hasMatch(), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("process: %1").arg(pid)), qPrintable(report));
        const int trace = report.indexOf(QStringLiteral("backtrace:\n"));
        QVERIFY(trace > 0);
        // Counting from the heading, which carries one newline, at least three newlines means at
        // least two frame lines follow it.
        QVERIFY2(report.mid(trace).count(QLatin1Char('\n')) >= 3, qPrintable(report));
    }

    void aReportGoesOnlyIntoARegularFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("FIFO") << "FIFO";
        QTest::newRow("link to a FIFO") << "link to a FIFO";
        QTest::newRow("link that leads nowhere") << "link that leads nowhere";
        QTest::newRow("link to a regular file") << "link to a regular file";
    }

    // A report's name already taken by anything but a regular file: no
    // report then, rather than one through a link to wherever it leads, or
    // a handler that waits for good on a FIFO. Every name the crash can
    // take while the child may run is taken.
    void aReportGoesOnlyIntoARegularFile()
    {
        QFETCH(QString, what);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(QStringLiteral("Exception"));
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
        // The same span serves as the child's time limit and as the range of report names that get
        // planted.
        constexpr int kChildSeconds = 30;
        const QDateTime start = QDateTime::currentDateTime();
        // Names are planted from two seconds before the start to twice the time limit after it, so
        // the crash cannot find a free name in any second it might occur.
        for (int s = -2; s <= 2 * kChildSeconds; ++s) {
            const QDateTime at = start.addSecs(s);
            const QString name = crashdump::fileNameFor(at.date().year(), at.date().month(), at.date().day(),
                                                        at.time().hour(), at.time().minute(), at.time().second());
            const QString path = folder + QLatin1Char('/') + name;
            const QString target = elsewhere + QLatin1Char('/') + name;
            if (what == QLatin1String("FIFO")) {
                // A FIFO sits at the name itself, and no link is made in this row.
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                continue;
            }
            if (what == QLatin1String("link to a FIFO"))
                QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            if (what == QLatin1String("link to a regular file")) {
                QFile file(target);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
            }
            // Every other row puts a link at the name. In the "link that leads nowhere" row,
            // nothing exists where it points.
            QVERIFY(QFile::link(target, path));
        }
        const QStringList before = QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CRASH_CHILD"), QStringLiteral("abort"));
        env.insert(QStringLiteral("CRASH_FOLDER"), folder);
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("handle_segv=0:handle_abort=0:handle_sigfpe=0:detect_leaks=0"));
        env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("handle_segv=0:handle_abort=0:handle_sigfpe=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        // If the handler blocks, for example by opening a FIFO, the child is killed and the test
        // fails instead of hanging.
        const bool ended = child.waitForFinished(kChildSeconds * 1000);
        if (!ended) {
            child.kill();
            child.waitForFinished(-1);
        }
        QVERIFY2(ended, "the crash handler waited");
        // The child still exits with 128 plus SIGABRT even though no report was written.
        QCOMPARE(child.exitCode(), 128 + SIGABRT);

        // Nothing was made or written where a link leads, and every name
        // still holds what it held.
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
        for (const QString &name : QDir(elsewhere).entryList(QDir::Files))
            QCOMPARE(QFileInfo(elsewhere + QLatin1Char('/') + name).size(), qint64(3));
        for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            const QFileInfo entry(folder + QLatin1Char('/') + name);
            // In the FIFO row, no regular file appeared next to the FIFOs. In the other rows,
            // every entry is still a link.
            QVERIFY2(what == QLatin1String("FIFO") ? !entry.isSymLink() && !entry.isFile() : entry.isSymLink(),
                     qPrintable(name));
        }
    }
};

int main(int argc, char *argv[])
{
    // The variable is checked before any QCoreApplication exists, so a crashing child never
    // reaches the test runner.
    const QByteArray how = qgetenv("CRASH_CHILD");
    if (!how.isEmpty())
        crashChild(how, QString::fromLocal8Bit(qgetenv("CRASH_FOLDER")));
    // Without CRASH_CHILD, the process is the parent and runs the test slots as usual.
    QCoreApplication app(argc, argv);
    TestCrashDump test;
    return velmoraxtest::exec(&test, argc, argv);
}
#include "tst_crashdump.moc"
