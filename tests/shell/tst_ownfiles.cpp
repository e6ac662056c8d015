// The files the program keeps or ships, each in every way it can be
// damaged: a FIFO (whose open for reading waits for a writer), a folder, a
// device, a file past its size cap. Each reader refuses it without waiting,
// and the program still starts; a damaged product catalogue says so instead
// of asking for a device. Each file the program writes replaces only a
// regular file, or the regular file a link leads to, and never anything a
// link leads to besides. Every FIFO, device node and link is made in the
// test's own folders.

#include "app/configini.h"
#include "app/macroini.h"
#include "app/macrostore.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "device/devicecache.h"
#include "device/devicestate.h"
#include "device/dpicodec.h"
#include "device/list/dialogchange.h"
#include "device/upgraderecord.h"
#include "pages/macro/macrofileops.h"
#include "platform/autostart.h"
#include "platform/hidusb/simcontrol.h"
#include "platform/registry.h"
#include "platform/userpaths.h"
#include "shell/startup.h"
#include "support/fifowatchdog.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// How long a child program may run before it is ended and its row fails:
// far longer than a start takes, far shorter than the suite's own limit.
constexpr int kChildSeconds = 30;

// Child mode: run the program; once its event loop runs (and, when asked,
// once the list page lists a device), say whether its window came, what the
// list page asks of the user, how many devices it lists and what it read
// from Macro.ini, then end it.
int runProgram()
{
    // Ends with the test that started it, however the test ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (QByteArray::number(::getppid()) != qgetenv("OWNFILES_PARENT"))
        return 2;
    // A full disk: no file grows past nothing.
    if (!qEnvironmentVariableIsEmpty("OWNFILES_DISK_FULL")) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, 0};
        ::getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    const bool waitForDevices = !qEnvironmentVariableIsEmpty("OWNFILES_WAIT_DEVICES");
    std::thread closer([waitForDevices] {
        while (!QCoreApplication::instance())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waitForDevices] {
                const auto report = [] {
                    for (QWidget *w : QApplication::topLevelWidgets()) {
                        if (!w->isVisible()
                            || QLatin1String(w->metaObject()->className()) != QLatin1String("DialogMain"))
                            continue;
                        printf("window: %s\n", qPrintable(w->windowTitle()));
                        const auto *list = w->findChild<DialogChange *>();
                        const auto *prompt = list ? list->findChild<QLabel *>(QStringLiteral("label_2")) : nullptr;
                        if (prompt && !prompt->isHidden())
                            printf("prompt: %s\n", qPrintable(prompt->text()));
                        const auto *repair = list ? list->findChild<QWidget *>(QStringLiteral("Repair")) : nullptr;
                        if (repair && !repair->isHidden())
                            printf("repair: shown\n");
                        printf("devices: %d\n", int(deviceButtons.size()));
                        printf("language: %d\n", languageIndex);
                        printf("autostart: %s\n", qPrintable(MacroIni::instance()->value(QStringLiteral("AutoStart"),
                                                                                         QStringLiteral("Enable"))));
                        emit PostMsg::instance()->SigChangeSize(3);
                    }
                    fflush(stdout);
                };
                if (!waitForDevices) {
                    report();
                    return;
                }
                // The first device the list shows, or the parent's watchdog.
                auto *poll = new QTimer(QCoreApplication::instance());
                QObject::connect(poll, &QTimer::timeout, [poll, report] {
                    if (deviceButtons.isEmpty())
                        return;
                    poll->stop();
                    report();
                });
                poll->start(20);
            },
            Qt::QueuedConnection);
    });
    closer.detach();
    char arg0[] = "velmorax";
    char *argv[] = {arg0, nullptr};
    const int rc = runVelmorax(1, argv);
    printf("rc: %d\n", rc);
    fflush(stdout);
    return rc;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A device node that reads without end (as the machine's zero device), in
// the test's own folder; only root may make one.
bool makeDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

bool mayMakeDevices()
{
    return ::geteuid() == 0;
}

// Puts `damage` where `path` is: the file's own good contents `good` stay
// readable only for "good"; "past its cap" keeps them whole and adds blank
// lines, which every one of these formats reads past, beyond `cap`.
bool damage(const QString &path, const QString &how, const QByteArray &good, qint64 cap)
{
    QFile::remove(path);
    QDir(path).removeRecursively();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (how == QLatin1String("good"))
        return writeAll(path, good);
    if (how == QLatin1String("FIFO"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (how == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (how == QLatin1String("device"))
        return makeDevice(path);
    if (how == QLatin1String("past its cap"))
        return writeAll(path, good + QByteArray(int(cap - good.size() + 1), '\n'));
    return false;
}

void clear(const QString &path)
{
    QFile::remove(path);
    QDir(path).removeRecursively();
}

QString shipped(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// A file the program reads: where it lies, its good contents, its cap, and
// whether its reader took those contents.
struct OwnFile
{
    const char *name;
    std::function<QString()> path;
    std::function<QByteArray()> good;
    qint64 cap;
    std::function<bool(const QString &path)> readsGood;
};

const QString kTemp = QDir::tempPath();

QList<OwnFile> ownFiles()
{
    const QString exe = QCoreApplication::applicationFilePath();
    return {
        {"Macro.ini", [] { return userDataRoot() + QStringLiteral("/Macro.ini"); },
         [] { return QByteArray("[Language]\nLanguage=2\n"); }, kOwnFileLimit,
         [](const QString &path) {
             return MacroIni(path).value(QStringLiteral("Language"), QStringLiteral("Language")) == "2";
         }},
        {"registry.ini", [] { return registry::filePath(); }, [] { return QByteArray("[Key]\nname=value\n"); },
         kOwnFileLimit,
         [](const QString &) { return registry::value(QStringLiteral("Key"), QStringLiteral("name")) == "value"; }},
        {"Config.ini", [] { return userDataRoot() + QStringLiteral("/Config.ini"); },
         [] { return readAll(shipped(QStringLiteral("usersetting/Config.ini"))); }, kOwnFileLimit,
         [](const QString &path) { return !ConfigIni(path).damaged(); }},
        {"language file", [] { return userDataRoot() + QStringLiteral("/en.json"); },
         [] { return readAll(shipped(QStringLiteral("Language/en.json"))); }, kOwnFileLimit,
         [](const QString &path) {
             LanguageTables tables;
             appendLanguage(tables);
             return CatalogueReader(tables, 0).parseFile(path);
         }},
        {"Net.xml", [] { return userDataRoot() + QStringLiteral("/Net.xml"); },
         [] { return readAll(shipped(QStringLiteral("Language/Net.xml"))); }, kOwnFileLimit,
         [](const QString &path) { return !readNetProfile(path).isEmpty(); }},
        {"sensor table", [] { return userDataRoot() + QStringLiteral("/driver_sensor.h"); },
         [] { return readAll(shipped(QStringLiteral("driver_sensor.h"))); }, kOwnFileLimit,
         [](const QString &path) {
             SensorTable table;
             return table.readFile(path) && !table.names.isEmpty();
         }},
        {"device cache", [] { return deviceCachePath(QStringLiteral("cache")); },
         [] {
             FlashDataMap record{};
             saveDeviceCache(QStringLiteral("cache"), record);
             return readAll(deviceCachePath(QStringLiteral("cache")));
         },
         kDeviceCacheFileSize,
         [](const QString &) {
             FlashDataMap record{};
             return loadDeviceCache(QStringLiteral("cache"), &record);
         }},
        {"macro file", [] { return userDataRoot() + QStringLiteral("/macros/m.ini"); },
         [] { return QByteArray("0\n0x04 1 0\n0x04 1 1\n"); }, MacroStore::maxFileBytes,
         [](const QString &path) {
             MacroStore::Contents contents;
             return MacroStore::load(QFileInfo(path).absolutePath(), QStringLiteral("m"), &contents)
                        == MacroStore::LoadResult::Loaded
                    && contents.events.size() == 2;
         }},
        {"autostart entry", [] { return autostart::entryPath(QStringLiteral("velmorax-test")); },
         [exe] {
             autostart::enable(QStringLiteral("velmorax-test"), exe);
             return readAll(autostart::entryPath(QStringLiteral("velmorax-test")));
         },
         64 * 1024, [exe](const QString &) { return autostart::isEnabled(QStringLiteral("velmorax-test"), exe); }},
    };
}

// What lies at `path` itself, a link not followed.
QString kindAt(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    if (S_ISREG(info.st_mode))
        return QStringLiteral("file");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("FIFO");
    if (S_ISCHR(info.st_mode))
        return QStringLiteral("device");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    return QStringLiteral("other");
}

QString macroFolder()
{
    return userDataRoot() + QStringLiteral("/macros");
}

QString journalPath()
{
    return userDataRoot() + QStringLiteral("/usersetting/MacroExport.journal");
}

bool exportMacro(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QVector<MacroExport::Item> items = {{QStringLiteral("A"), QIcon(), false},
                                              {QStringLiteral("A"), QIcon(), true}};
    return MacroFileOps(macroFolder()).exportTo(path, QStringLiteral("m"), 1, items) == MacroFileOps::Outcome::Done;
}

// A file the program writes: where it lies, and the write. `tells`: the
// write's answer says whether this file was saved (the callers show the
// not-saved notice on false). `makesOnly`: the file is made where nothing
// is and never written over. `keepsName`: the name is left where the write
// put it (the export journal is removed once its export is done).
struct OwnWriter
{
    const char *name;
    std::function<QString()> path;
    std::function<bool()> write;
    bool tells = true;
    bool makesOnly = false;
    bool keepsName = true;
};

QList<OwnWriter> ownWriters()
{
    const QString exe = QCoreApplication::applicationFilePath();
    return {
        {"Macro.ini", [] { return userDataRoot() + QStringLiteral("/Macro.ini"); },
         [] {
             return MacroIni(userDataRoot() + QStringLiteral("/Macro.ini"))
                 .setValue(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("1"));
         }},
        {"registry.ini", [] { return registry::filePath(); },
         [] { return registry::setValue(QStringLiteral("Key"), QStringLiteral("name"), QStringLiteral("value")); }},
        {"device cache", [] { return deviceCachePath(QStringLiteral("cache")); },
         [] {
             FlashDataMap record{};
             recordBytes(record)[0] = 0x5A;
             return saveDeviceCache(QStringLiteral("cache"), record);
         }},
        {"autostart entry", [] { return autostart::entryPath(QStringLiteral("velmorax-test")); },
         [exe] { return autostart::enable(QStringLiteral("velmorax-test"), exe); }},
        {"macro file", [] { return MacroStore::filePath(macroFolder(), QStringLiteral("m")); },
         [] {
             QDir().mkpath(macroFolder());
             return MacroStore::save(macroFolder(), QStringLiteral("m"), 1,
                                     {MacroEvent::key(1, 4, true), MacroEvent::key(1, 4, false)});
         }},
        {"export", [] { return userDataRoot() + QStringLiteral("/exports/m.mcr"); },
         [] { return exportMacro(userDataRoot() + QStringLiteral("/exports/m.mcr")); }},
        {"export journal", [] { return journalPath(); },
         [] { return exportMacro(userDataRoot() + QStringLiteral("/exports/other.mcr")); }, false, false, false},
        {"Macro.ini made at start", [] { return userDataRoot() + QStringLiteral("/Macro.ini"); },
         [] {
             createUserFolders();
             return true;
         },
         false, true},
        {"upgrade failure marker", [] { return upgraderecord::failMarkerPath(); },
         [] {
             upgraderecord::createFailMarker();
             return true;
         },
         false},
        {"simulated flash", [] { return hidusb::sim::flashFileName(QStringLiteral("mouse")); },
         [] {
             hidusb::sim::loadDefaultScenario();
             return hidusb::sim::pressSlotButton(QStringLiteral("mouse"));
         },
         false},
    };
}

// A copy of the program's installation in a folder of its own (the test
// program linked, not copied, beside links to what it ships), so one of its
// files can be damaged without touching the build.
class Installation
{
public:
    Installation() : m_dir(QDir::homePath() + QStringLiteral("/install-XXXXXX"))
    {
        const QString from = QCoreApplication::applicationDirPath();
        m_program = m_dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        m_ok = m_dir.isValid()
               && (::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
                          QFile::encodeName(m_program).constData())
                       == 0
                   || QFile::copy(QCoreApplication::applicationFilePath(), m_program));
        // The folders holding a file a row damages are copied; the rest linked.
        for (const QString &name : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            const QString source = from + QLatin1Char('/') + name;
            if (name == QLatin1String("Language") || name == QLatin1String("usersetting")) {
                QDir().mkpath(m_dir.filePath(name));
                for (const QString &file : QDir(source).entryList(QDir::Files))
                    m_ok = m_ok && QFile::copy(source + QLatin1Char('/') + file, m_dir.filePath(name + '/' + file));
            } else if (QFileInfo(source).isDir() || name == QLatin1String("driver_sensor.h")) {
                m_ok = m_ok && QFile::link(source, m_dir.filePath(name));
            }
        }
    }
    bool ok() const { return m_ok; }
    QString program() const { return m_program; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_program;
    bool m_ok = false;
};

// Runs the program in child mode with `extra` in its environment. A child
// that has not ended after kChildSeconds is ended, and *finished is false; one
// left running by a test that is itself ended goes with it.
QStringList runChild(const QString &program, const QProcessEnvironment &extra, int *exitCode, bool *finished)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OWNFILES_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("OWNFILES_PARENT"), QString::number(QCoreApplication::applicationPid()));
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    child.setProcessEnvironment(env);
    child.start(program, QStringList());
    *finished = true;
    if (!child.waitForFinished(kChildSeconds * 1000)) {
        *finished = false;
        child.kill();
        child.waitForFinished(-1);
    }
    *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestOwnFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadTextCatalogue(); }
    void init() { QDir(userDataRoot()).removeRecursively(); }

    void readerRefusesADamagedFile_data();
    void readerRefusesADamagedFile();
    void writerReplacesOrRefuses_data();
    void writerReplacesOrRefuses();
    void programStartsWithADamagedFile_data();
    void programStartsWithADamagedFile();
    void programNeedsNoTemporaryFolder_data();
    void programNeedsNoTemporaryFolder();
};

void TestOwnFiles::readerRefusesADamagedFile_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<QString>("how");
    const QList<OwnFile> files = ownFiles();
    for (int f = 0; f < files.size(); ++f)
        for (const char *how : {"good", "FIFO", "folder", "device", "past its cap"})
            QTest::addRow("%s, %s", files.at(f).name, how) << f << QString::fromLatin1(how);
}

// Each reader takes its file's good contents, and refuses them in any other
// form without waiting for a writer that never comes.
void TestOwnFiles::readerRefusesADamagedFile()
{
    QFETCH(int, file);
    QFETCH(QString, how);
    if (how == QLatin1String("device") && !mayMakeDevices())
        QSKIP("only root makes device nodes");
    const OwnFile own = ownFiles().at(file);
    const QString path = own.path();
    const QByteArray good = own.good();
    QVERIFY(!good.isEmpty());
    QVERIFY(damage(path, how, good, own.cap));
    const auto cleanUp = qScopeGuard([path] { clear(path); });

    FifoWatchdog watchdog(path);
    const bool read = own.readsGood(path);
    watchdog.stop();
    QVERIFY2(!watchdog.fired(), "the reader waited on a FIFO");
    QCOMPARE(read, how == QLatin1String("good"));
}

void TestOwnFiles::writerReplacesOrRefuses_data()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<QString>("how");
    const QList<OwnWriter> writers = ownWriters();
    for (int w = 0; w < writers.size(); ++w)
        for (const char *how : {"FIFO", "device", "folder", "link to a FIFO", "link to a device", "link to a folder",
                                "link that leads nowhere", "link to a regular file"})
            QTest::addRow("%s, %s", writers.at(w).name, how) << w << QString::fromLatin1(how);
}

// Each file the program writes is written only where nothing is, where a
// regular file is, or through a link to a regular file, which stays a link.
// Anything else stays as it was (the writer says that it could not save,
// and the user sees the notice that the change holds only until the program
// ends), and nothing a link leads to is replaced or made: run as root, a
// link to the machine's own device nodes must leave them as they are.
void TestOwnFiles::writerReplacesOrRefuses()
{
    QFETCH(int, writer);
    QFETCH(QString, how);
    if (how.contains(QLatin1String("device")) && !mayMakeDevices())
        QSKIP("only root makes device nodes");
    const OwnWriter own = ownWriters().at(writer);
    const QString path = own.path();
    clear(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QTemporaryDir elsewhere(QDir::homePath() + QStringLiteral("/elsewhere-XXXXXX"));
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    const QString thing = how.startsWith(QLatin1String("link")) ? target : path;
    if (how.endsWith(QLatin1String("FIFO")))
        QCOMPARE(::mkfifo(QFile::encodeName(thing).constData(), 0600), 0);
    else if (how.endsWith(QLatin1String("device")))
        QVERIFY(makeDevice(thing));
    else if (how.endsWith(QLatin1String("folder")))
        QVERIFY(QDir().mkpath(thing));
    else if (how.endsWith(QLatin1String("regular file")))
        QVERIFY(writeAll(thing, "old"));
    if (how.startsWith(QLatin1String("link")))
        QVERIFY(QFile::link(target, path));
    const auto cleanUp = qScopeGuard([path] { clear(path); });
    const QString atPath = kindAt(path);
    const QString atTarget = kindAt(target);

    FifoWatchdog watchdog(thing);
    const bool written = own.write();
    watchdog.stop();
    QVERIFY2(!watchdog.fired(), "the writer waited on a FIFO");

    const bool followed = how == QLatin1String("link to a regular file");
    if (own.tells)
        QCOMPARE(written, followed);
    // Nothing a link leads to is replaced, and none is made where it
    // leads nowhere; a regular file there is written, unless the writer
    // only makes a file where nothing is.
    QCOMPARE(kindAt(target), atTarget);
    if (followed && own.keepsName)
        QCOMPARE(readAll(target) == "old", own.makesOnly);
    if (own.keepsName)
        QCOMPARE(kindAt(path), atPath);
}

void TestOwnFiles::programStartsWithADamagedFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("upgradeInterrupted");
    // What the list page asks: the damaged-files text, the repair, or
    // (empty) anything but the damaged-files text.
    QTest::addColumn<QString>("prompt");
    // Files the program keeps for the user.
    QTest::newRow("Macro.ini, FIFO") << "user:Macro.ini"
                                     << "FIFO" << false << "";
    QTest::newRow("Macro.ini, 300 MB") << "user:Macro.ini"
                                       << "300 MB" << false << "";
    QTest::newRow("registry.ini, FIFO") << "config:registry.ini"
                                        << "FIFO" << false << "";
    QTest::newRow("registry.ini, folder") << "config:registry.ini"
                                          << "folder" << false << "";
    // Files it ships beside itself. Without its catalogue the program
    // recognises no device, so neither a device nor a repair can be asked
    // for: the damaged-files text comes first, also after an interrupted
    // upgrade.
    for (const bool upgrade : {false, true}) {
        const char *after = upgrade ? ", upgrade interrupted" : "";
        for (const char *how : {"FIFO", "folder", "300 MB", "empty", "garbage", "missing"})
            QTest::addRow("Config.ini, %s%s", how, after)
                << "usersetting/Config.ini" << QString::fromLatin1(how) << upgrade << "FilesDamaged";
    }
    QTest::newRow("Config.ini good, upgrade interrupted") << "usersetting/Config.ini"
                                                          << "good" << true << "RepairDevice";
    QTest::newRow("language file, FIFO") << "Language/en.json"
                                         << "FIFO" << false << "";
    QTest::newRow("Net.xml, FIFO") << "Language/Net.xml"
                                   << "FIFO" << false << "";
    QTest::newRow("sensor table, FIFO") << "driver_sensor.h"
                                        << "FIFO" << false << "";
}

// The program starts with any of its files damaged: its window comes, and a
// damaged catalogue, with which no device is ever recognised, says that the
// program must be installed again instead of asking for a device or for a
// repair.
void TestOwnFiles::programStartsWithADamagedFile()
{
    QFETCH(QString, file);
    QFETCH(QString, how);
    QFETCH(bool, upgradeInterrupted);
    QFETCH(QString, prompt);
    Installation installation;
    QVERIFY(installation.ok());
    QString path;
    if (file.startsWith(QLatin1String("user:")))
        path = userDataRoot() + QLatin1Char('/') + file.mid(5);
    else if (file.startsWith(QLatin1String("config:")))
        path = userConfigRoot() + QLatin1Char('/') + file.mid(7);
    else
        path = installation.filePath(file);
    const QByteArray good = how == QLatin1String("good") ? readAll(path) : QByteArray();
    clear(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (how == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (how == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (how == QLatin1String("300 MB")) {
        // Sparse: no disk space, and nothing written.
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.write("[Language]\nLanguage=1\n") > 0);
        QVERIFY(big.resize(300LL * 1024 * 1024));
    } else if (how == QLatin1String("empty")) {
        QVERIFY(writeAll(path, QByteArray()));
    } else if (how == QLatin1String("garbage")) {
        QVERIFY(writeAll(path, QByteArray("\x7f"
                                          "ELF\x01\x02 not a catalogue = at all\n[[[\n")));
    } else if (how == QLatin1String("good")) {
        QVERIFY(!good.isEmpty() && writeAll(path, good));
    }
    const auto cleanUp = qScopeGuard([path] {
        clear(path);
        upgraderecord::removeFail();
    });
    upgraderecord::removeFail();
    if (upgradeInterrupted)
        QVERIFY(upgraderecord::writeFail(211, 8, 86, 29));

    // Let go before the child's own limit: a reader blocked on the FIFO is
    // told apart from a program that does not end.
    FifoWatchdog watchdog(path, std::chrono::seconds(kChildSeconds / 2));
    int exitCode = -2;
    bool finished = false;
    const QStringList out = runChild(installation.program(), QProcessEnvironment(), &exitCode, &finished);
    watchdog.stop();
    QVERIFY2(!watchdog.fired(), "the program waited on a FIFO");
    QVERIFY2(finished,
             qPrintable(QStringLiteral("the program was still running after %1 s: ended").arg(kChildSeconds)));
    QCOMPARE(exitCode, 0);
    QVERIFY2(out.contains(QStringLiteral("window: VELMORAX")), qPrintable(out.join('|')));
    const QString damaged = QStringLiteral("prompt: ") + catalogueText("home", "FilesDamaged");
    QCOMPARE(out.contains(damaged), prompt == QLatin1String("FilesDamaged"));
    if (!prompt.isEmpty())
        QVERIFY2(out.contains(QStringLiteral("prompt: ") + catalogueText("home", prompt)), qPrintable(out.join('|')));
    QCOMPARE(out.contains(QStringLiteral("repair: shown")), prompt == QLatin1String("RepairDevice"));
}

void TestOwnFiles::programNeedsNoTemporaryFolder_data()
{
    QTest::addColumn<QString>("temp");
    QTest::newRow("TMPDIR names a regular file") << "file";
    QTest::newRow("TMPDIR names a missing folder") << "missing";
    QTest::newRow("TMPDIR names a folder nobody may write") << "read-only";
    QTest::newRow("the disk is full") << "full";
}

// Reading the program's own settings needs no temporary folder: with none
// to use, the list page still lists the device, and Macro.ini's language
// and autostart choice are read. A failure of that kind is never told as a
// damaged installation.
void TestOwnFiles::programNeedsNoTemporaryFolder()
{
    QFETCH(QString, temp);
    if (temp == QLatin1String("read-only") && ::geteuid() == 0)
        QSKIP("root writes to any folder");
    Installation installation;
    QVERIFY(installation.ok());
    const QString macroIni = userDataRoot() + QStringLiteral("/Macro.ini");
    QVERIFY(writeAll(macroIni, "[AutoStart]\nEnable=1\n\n[Language]\nLanguage=2\n"));
    QTemporaryDir dir(QDir::homePath() + QStringLiteral("/temp-XXXXXX"));
    QVERIFY(dir.isValid());
    QVERIFY(writeAll(dir.filePath(QStringLiteral("file")), "x"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("read-only")));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("read-only")), QFile::ReadOwner | QFile::ExeOwner));

    QProcessEnvironment env;
    env.insert(QStringLiteral("OWNFILES_WAIT_DEVICES"), QStringLiteral("1"));
    if (temp == QLatin1String("full"))
        env.insert(QStringLiteral("OWNFILES_DISK_FULL"), QStringLiteral("1"));
    else
        env.insert(QStringLiteral("TMPDIR"), dir.filePath(temp));
    int exitCode = -2;
    bool finished = false;
    const QStringList out = runChild(installation.program(), env, &exitCode, &finished);
    QVERIFY2(finished, qPrintable(QStringLiteral("no device listed after %1 s: ended").arg(kChildSeconds)));
    QCOMPARE(exitCode, 0);
    QVERIFY2(out.contains(QStringLiteral("window: VELMORAX")), qPrintable(out.join('|')));
    QVERIFY2(!out.contains(QStringLiteral("prompt: ") + catalogueText("home", "FilesDamaged")),
             qPrintable(out.join('|')));
    QVERIFY2(!out.contains(QStringLiteral("devices: 0")), qPrintable(out.join('|')));
    QVERIFY2(out.contains(QStringLiteral("language: 2")), qPrintable(out.join('|')));
    QVERIFY2(out.contains(QStringLiteral("autostart: 1")), qPrintable(out.join('|')));
}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("OWNFILES_CHILD"))
        return runProgram();
    QApplication app(argc, argv);
    TestOwnFiles test;
    return velmoraxtest::exec(&test, argc, argv);
}
#include "tst_ownfiles.moc"
