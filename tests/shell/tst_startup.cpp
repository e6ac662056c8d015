/*
 * Tests the start-up helpers: purging old files by age, the scale policy that sets QT_SCALE_FACTOR
 * from a desktop width, font scaling over a widget tree, and the single-instance lock. The lock
 * tests run this same executable again as a child. runChild puts LOCK_CHILD and LOCK_PATH in the
 * child's environment, and main then runs holdLock in place of the test suite. The parent reads
 * the child's first output line, "acquired" or "refused". A "hold" child keeps the lock until the
 * parent closes its standard input, so each test decides how long the first instance lives.
 */
#include "app/singleinstance.h"
#include "app/widgets/look.h"
#include "platform/desktop/fonts.h"
#include "shell/startup.h"
#include "support/filetouch.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Child mode: take the lock, report, then wait to be killed or end on its own.
int holdLock(const QString &path, const QByteArray &how)
{
    if (how == "readonly" && geteuid() == 0) {
        // The folder's missing write permission binds only a plain user.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            // If the child cannot drop to the plain user, it prints this line and exits with 2.
            // The parent then compares this text against "acquired" or "refused", so the test
            // fails instead of running as root.
            printf("no plain user\n");
            return 2;
        }
    }
    SingleInstance instance(path);
    const bool got = instance.acquire();
    // The flush is needed because the parent blocks in waitForReadyRead for this line. In crash
    // mode the process is killed next, and unflushed output would be lost.
    printf("%s\n", got ? "acquired" : "refused");
    fflush(stdout);
    if (how == "crash") {
        // Dies without any clean-up, as in a crash.
        std::raise(SIGKILL);
    }
    // fgets blocks until the parent writes a line or closes its write channel, where end of file
    // returns null. The lock is held for exactly that long.
    if (how == "hold") {
        char line[8];
        if (!fgets(line, sizeof line, stdin)) { /* parent closed the pipe */
        }
    }
    // Exit code 0 means the lock was taken and 1 means it was refused. A crash child never gets
    // here.
    return got ? 0 : 1;
}

QString runChild(QProcess &child, const QString &lock, const char *how)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOCK_CHILD"), QString::fromLatin1(how));
    env.insert(QStringLiteral("LOCK_PATH"), lock);
    child.setProcessEnvironment(env);
    // Starts this test binary with no arguments; main sees LOCK_CHILD and runs holdLock instead of
    // the tests.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // Returns an empty string when the child fails to start or prints nothing within 30 s. The
    // callers' comparisons then fail rather than hang.
    if (!child.waitForStarted(30000) || !child.waitForReadyRead(30000))
        return QString();
    return QString::fromLatin1(child.readLine()).trimmed();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // The rows mark the purge boundary: a file is kept while younger than 8 days. For example,
    // 8*86400-1 = 691199 s is kept and 691200 s is removed. Negative ages are modification times
    // in the future, and those files are kept.
    void purgeAges_data()
    {
        QTest::addColumn<qint64>("ageSecs");
        QTest::addColumn<bool>("removed");
        const qint64 day = 86400;
        QTest::newRow("fresh") << qint64(0) << false;
        QTest::newRow("exactly 7 days") << 7 * day << false;
        QTest::newRow("7 days 23 hours") << 7 * day + 23 * 3600 << false;
        QTest::newRow("7 days 23:59:59") << 8 * day - 1 << false;
        QTest::newRow("8 days") << 8 * day << true;
        QTest::newRow("a year") << 365 * day << true;
        // A clock set back must not wipe the diagnostics.
        QTest::newRow("dated in the future") << -30 * day << false;
        QTest::newRow("one second ahead") << qint64(-1) << false;
    }

    void purgeAges()
    {
        QFETCH(qint64, ageSecs);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        // Dropping the milliseconds makes now a whole second, so the file's time and now differ by
        // exactly ageSecs.
        const QDateTime now = QDateTime::currentDateTime().addMSecs(-QDateTime::currentDateTime().time().msec());
        touch(dir.path() + "/file.log", now.addSecs(-ageSecs));
        // purgeOldFiles returns how many files it removed, so each row expects 1 or 0.
        QCOMPARE(purgeOldFiles(dir.path(), now), removed ? 1 : 0);
        QCOMPARE(QFile::exists(dir.path() + "/file.log"), !removed);
    }

    void purgeLeavesFoldersAndTakesEveryOldFile()
    {
        QTemporaryDir dir;
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime old = now.addDays(-20);
        for (int i = 0; i < 5; ++i)
            touch(dir.path() + QStringLiteral("/old%1.dmp").arg(i), old);
        touch(dir.path() + "/UpDateLog.txt", old);
        touch(dir.path() + "/new.dmp", now);
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        touch(dir.path() + "/sub/old-inside.dmp", old);

        // Six files go: the five oldN.dmp files plus UpDateLog.txt, which is removed whatever its
        // name. The old file inside sub stays, so the purge does not descend into folders. A
        // folder that does not exist yields 0.
        QCOMPARE(purgeOldFiles(dir.path(), now), 6);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"new.dmp"});
        QVERIFY(QFile::exists(dir.path() + "/sub/old-inside.dmp"));
        QCOMPARE(purgeOldFiles(dir.path() + "/missing", now), 0);
    }

    void scalePolicySetsTheEnvironment_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("value");
        // Widths 0 and 1920 leave the variable unset. 2560 sets it to "1" and 3840 sets it to "2".
        QTest::newRow("unknown") << 0 << QByteArray();
        QTest::newRow("1920") << 1920 << QByteArray();
        QTest::newRow("2560") << 2560 << QByteArray("1");
        QTest::newRow("3840") << 3840 << QByteArray("2");
    }

    void scalePolicySetsTheEnvironment()
    {
        QFETCH(int, width);
        QFETCH(QByteArray, value);
        // Unsetting before and after keeps one row's value from leaking into the next row or into
        // later tests, since the environment belongs to the whole process.
        qunsetenv("QT_SCALE_FACTOR");
        applyScalePolicy(width);
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), value);
        qunsetenv("QT_SCALE_FACTOR");
    }

    void fontScaling_data()
    {
        QTest::addColumn<float>("factor");
        QTest::addColumn<qreal>("expected");
        // expected is 9 pt times the factor: 9 * 96/144 = 6, 9 * 0.8 = 7.2, and 9 * 1 = 9.
        QTest::newRow("144 dpi") << 96.0f / 144.0f << qreal(6);
        QTest::newRow("120 dpi") << 0.8f << qreal(7.2);
        QTest::newRow("96 dpi") << 1.0f << qreal(9);
    }

    void fontScaling()
    {
        QFETCH(float, factor);
        QFETCH(qreal, expected);
        QWidget top;
        QFont nine = top.font();
        nine.setPointSizeF(9);
        top.setFont(nine);
        auto *inherits = new QLabel(&top);       // inherits 9 pt
        auto *grandChild = new QLabel(inherits); // inherits too
        auto *own = new QLabel(&top);
        QFont eleven = own->font();
        eleven.setPointSizeF(11);
        own->setFont(eleven);
        auto *keeps = new QWidget(&top);
        keeps->setObjectName("Receive_2");
        keeps->setFont(eleven);
        auto *insideKeeps = new QLabel(keeps); // inherits 11 pt

        // Widgets that only inherit the 9 pt font must end at 9*factor, not at a doubly scaled
        // size. own scales from its own 11 pt. The widget named Receive_2 keeps 11 pt, while its
        // child, which inherited 11 pt, is scaled.
        look::scaleFonts(&top, factor);
        const auto near = [](qreal a, qreal b) { return qAbs(a - b) < 0.001; };
        QVERIFY(near(top.font().pointSizeF(), expected));
        // Each widget is scaled once, however deep.
        QVERIFY(near(inherits->font().pointSizeF(), expected));
        QVERIFY(near(grandChild->font().pointSizeF(), expected));
        QVERIFY(qAbs(own->font().pointSizeF() - 11 * factor) < 0.01);
        QCOMPARE(keeps->font().pointSizeF(), qreal(11));
        QVERIFY(qAbs(insideKeeps->font().pointSizeF() - 11 * factor) < 0.01);
    }

    // Reuses the factor rows; the expected column goes unused here.
    void fontsNameTheFamilyThatDrawsThem_data() { fontScaling_data(); }

    // A font of a design family the system lacks ends up naming its
    // stand-in, at every factor: it draws the same, and each of its sizes is
    // found without first looking for the absent family.
    void fontsNameTheFamilyThatDrawsThem()
    {
        QFETCH(float, factor);
        fonts::installSubstitutions();
        const QString design = QString::fromUtf8("微软雅黑");
        const QString standIn = fonts::drawingFamily(design);
        if (standIn == design)
            QSKIP("the design family is installed here, or nothing stands in for it");
        QWidget top;
        const QString plainFamily = top.font().family();
        // A family the system has maps to itself, so plain fonts are left alone.
        QCOMPARE(fonts::drawingFamily(plainFamily), plainFamily);
        auto *designed = new QLabel(&top);
        QFont font = designed->font();
        font.setFamily(design);
        font.setPointSizeF(10);
        designed->setFont(font);
        const QString drawnBefore = QFontInfo(designed->font()).family();
        auto *inherits = new QLabel(designed);
        auto *plain = new QLabel(&top);

        look::scaleFonts(&top, factor);
        QCOMPARE(designed->font().family(), standIn);
        QCOMPARE(inherits->font().family(), standIn);
        QCOMPARE(QFontInfo(designed->font()).family(), drawnBefore);
        QVERIFY(qAbs(designed->font().pointSizeF() - 10 * factor) < 0.01);
        QCOMPARE(plain->font().family(), plainFamily);
    }

    void tooltipFontFollowsTheNamedButton()
    {
        QWidget top;
        auto *button = new QWidget(&top);
        button->setObjectName("NoApear");
        QFont font = button->font();
        font.setPointSizeF(10);
        button->setFont(font);
        look::scaleFonts(&top, 0.5f);
        // scaleFonts also sets the tooltip font from the widget named NoApear: 10 pt * 0.5 = 5 pt.
        QCOMPARE(QToolTip::font().pointSizeF(), qreal(5));

        // The dialogs' variant knows no names.
        QWidget other;
        auto *named = new QWidget(&other);
        named->setObjectName("Receive_2");
        named->setFont(font);
        // scaleChildren scales even Receive_2, which scaleFonts would leave at its own size: 10 *
        // 0.5 = 5.
        look::scaleChildren(&other, 0.5f);
        QCOMPARE(named->font().pointSizeF(), qreal(5));
        look::scaleFonts(nullptr, 2.0f); // a null widget ends the call
    }

    void secondInstanceIsRefusedWhileTheFirstRuns()
    {
        QTemporaryDir dir;
        const QString lock = dir.path() + "/VELMORAX.lock";
        QProcess first;
        QCOMPARE(runChild(first, lock, "hold"), QStringLiteral("acquired"));

        SingleInstance second(lock);
        // Refused while the child process holds the lock, even though the refusal happens in
        // another process.
        QVERIFY(!second.acquire());

        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(30000));
        // Once the holder exits, the same SingleInstance object can take the lock.
        QVERIFY(second.acquire());
    }

    void lockOfACrashedInstanceIsTakenOver()
    {
        QTemporaryDir dir;
        const QString lock = dir.path() + "/VELMORAX.lock";
        QProcess crashed;
        QCOMPARE(runChild(crashed, lock, "crash"), QStringLiteral("acquired"));
        QVERIFY(crashed.waitForFinished(30000));
        QCOMPARE(crashed.exitStatus(), QProcess::CrashExit);
        // The file surviving the crash shows that acquire decides by whether a holder still runs,
        // not by whether the file exists.
        QVERIFY(QFile::exists(lock)); // left behind by the crash

        SingleInstance next(lock);
        QVERIFY(next.acquire());
        QProcess after;
        // This process now holds the lock, so a fresh child is refused.
        QCOMPARE(runChild(after, lock, "once"), QStringLiteral("refused"));
        QVERIFY(after.waitForFinished(30000));
    }

    // A kill leaves the lock file behind; in a folder that has become
    // read-only it can be neither removed nor replaced. Only a running
    // holder means another instance.
    void readOnlyLockFolder_data()
    {
        QTest::addColumn<bool>("holderRuns");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lock of a killed run") << false << "acquired";
        QTest::newRow("lock of a running instance") << true << "refused";
    }

    void readOnlyLockFolder()
    {
        QFETCH(bool, holderRuns);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString lock = dir.path() + "/VELMORAX.lock";
        QProcess holder;
        QCOMPARE(runChild(holder, lock, holderRuns ? "hold" : "crash"), QStringLiteral("acquired"));
        if (!holderRuns)
            QVERIFY(holder.waitForFinished(30000));
        QVERIFY(QFile::exists(lock));
        // Mode 0555 makes the folder read-only, so the stale file can be neither removed nor
        // replaced.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);

        QProcess second;
        const QString got = runChild(second, lock, "readonly");
        QVERIFY(second.waitForFinished(30000));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QVERIFY(QFile::exists(lock)); // nothing could be removed
        if (holderRuns) {
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(30000));
        }
        QCOMPARE(got, expected);
    }

    void lockNameTakenByAnythingButAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "FIFO";
        QTest::newRow("link to a FIFO") << "link to a FIFO";
        QTest::newRow("device") << "device";
        QTest::newRow("folder") << "folder";
    }

    // Something else in the lock file's place is no running instance: the
    // program starts at once (looking inside a FIFO would wait for good)
    // and leaves the thing as it is. Run in a child, which is ended should
    // it wait.
    void lockNameTakenByAnythingButAFile()
    {
        QFETCH(QString, kind);
        // mknod of a character device needs root, so this row is skipped for other users.
        if (kind == QLatin1String("device") && ::geteuid() != 0)
            QSKIP("only root makes device nodes");
        QTemporaryDir dir;
        const QString lock = dir.path() + "/VELMORAX.lock";
        const QString fifo = dir.path() + "/fifo";
        const QByteArray name = QFile::encodeName(lock);
        if (kind == QLatin1String("FIFO")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == QLatin1String("link to a FIFO")) {
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            QVERIFY(QFile::link(fifo, lock));
        } else if (kind == QLatin1String("device")) {
            QCOMPARE(::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)), 0);
        } else {
            QVERIFY(QDir().mkpath(lock));
        }
        struct stat before;
        QCOMPARE(::lstat(name.constData(), &before), 0);

        QProcess child;
        const QString got = runChild(child, lock, "once");
        // A child stuck opening a FIFO is killed after 30 s; got is then empty, and the comparison
        // below fails.
        if (!child.waitForFinished(30000)) {
            child.kill();
            child.waitForFinished(-1);
        }
        QCOMPARE(got, QStringLiteral("acquired"));
        struct stat after;
        QCOMPARE(::lstat(name.constData(), &after), 0);
        // The same file type and inode show the object was neither removed nor replaced by a lock
        // file.
        QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    void unwritableLockFolderStillStarts()
    {
        // Nothing can be created under /proc, yet acquire still returns true, so an unwritable
        // lock folder never blocks start-up.
        SingleInstance instance(QStringLiteral("/proc/velmorax-no-such/VELMORAX.lock"));
        QVERIFY(instance.acquire());
    }
};

int main(int argc, char *argv[])
{
    // A non-empty LOCK_CHILD means this process is a lock child, which returns before any
    // QApplication or test object is made.
    const QByteArray how = qgetenv("LOCK_CHILD");
    if (!how.isEmpty())
        return holdLock(QString::fromLocal8Bit(qgetenv("LOCK_PATH")), how);
    // A QApplication, rather than a core one, is needed because the font tests create widgets.
    QApplication app(argc, argv);
    TestStartup test;
    return velmoraxtest::exec(&test, argc, argv);
}
#include "tst_startup.moc"
