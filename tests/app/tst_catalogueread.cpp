// The program's catalogue is read from disk once per process, whoever asks
// for it: the catalogue store and the device library's simulator (which
// reads it again for every scenario it loads) share the read.
#include "app/configini.h"
#include "platform/hidusb/scenario.h"
#include "platform/owncatalogue.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Whether the file watched by `fd` was opened since the last call (the
// kernel merges repeated opens in a row into one event, so only none and
// some are told apart).
bool openedSince(int fd)
{
    bool opened = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return opened;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_OPEN)
                opened = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

// Child mode, run from a folder of its own with its own catalogue, so no
// other process's reads are seen: every reader of the catalogue asks, and
// the opens of the file are looked at after the store and after the rest.
int runChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/usersetting/Config.ini");
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_OPEN) < 0)
        return 2;
    const bool damaged = ConfigIni::instance()->damaged();
    printf("store read it: %d\n", int(openedSince(fd)));
    const hidusb::sim::CatalogueDefaults defaults = hidusb::sim::catalogueDefaults();
    for (int i = 0; i < 3; ++i) {
        std::vector<hidusb::sim::SimDevice> devices;
        int flashMs = 0;
        QString error;
        if (!hidusb::sim::parseScenario(hidusb::sim::defaultScenario(), &devices, &flashMs, &error))
            return 3;
    }
    printf("others read it: %d\n", int(openedSince(fd)));
    // Both readers took the same values.
    const QString vid = ConfigIni::instance()->valueListItem(QStringLiteral("Option"), QStringLiteral("VID"), 0);
    printf("same: %d\n", int(!damaged && vid.toUInt(nullptr, 16) == defaults.vid && ownCatalogue().read));
    fflush(stdout);
    ::close(fd);
    return 0;
}

} // namespace

class TestCatalogueRead : public QObject
{
    Q_OBJECT

private slots:
    void readOnceForEveryReader()
    {
        // The test program linked (or copied) into a folder beside a copy of
        // the shipped catalogue.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("tst_catalogueread"));
        QVERIFY(::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
                       QFile::encodeName(program).constData())
                    == 0
                || QFile::copy(QCoreApplication::applicationFilePath(), program));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("usersetting"))));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/usersetting/Config.ini"),
                            dir.filePath(QStringLiteral("usersetting/Config.ini"))));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CATALOGUE_READ_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(program, QStringList());
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QStringList out = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(out, (QStringList{QStringLiteral("store read it: 1"), QStringLiteral("others read it: 0"),
                                   QStringLiteral("same: 1")}));
    }
};

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("CATALOGUE_READ_CHILD"))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestCatalogueRead test;
    return velmoraxtest::exec(&test, argc, argv);
}
#include "tst_catalogueread.moc"
