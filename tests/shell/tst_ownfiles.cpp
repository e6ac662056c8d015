// The files the program keeps or ships, each in every way it can be
// damaged: a FIFO (whose open for reading waits for a writer), a folder, a
// device, a file past its size cap. Each reader refuses it without waiting,
// and the program still starts; a damaged product catalogue says so instead
// of asking for a device.

#include "app/configini.h"
#include "app/macroini.h"
#include "app/macrostore.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "device/devicecache.h"
#include "device/devicestate.h"
#include "device/dpicodec.h"
#include "device/list/dialogchange.h"
#include "platform/autostart.h"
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
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Child mode: run the program; once its event loop runs, say whether its
// window came and what the list page asks of the user, then end it.
int runProgram()
{
    std::thread closer([] {
        while (!QCoreApplication::instance())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (!w->isVisible() || QLatin1String(w->metaObject()->className()) != QLatin1String("DialogMain"))
                        continue;
                    printf("window: %s\n", qPrintable(w->windowTitle()));
                    const auto *list = w->findChild<DialogChange *>();
                    const auto *prompt = list ? list->findChild<QLabel *>(QStringLiteral("label_2")) : nullptr;
                    if (prompt && !prompt->isHidden())
                        printf("prompt: %s\n", qPrintable(prompt->text()));
                    emit PostMsg::instance()->SigChangeSize(3);
                }
                fflush(stdout);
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
        return QFile::link(QStringLiteral("/dev/zero"), path);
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

QStringList runChild(const QString &program, int *exitCode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OWNFILES_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(program, QStringList());
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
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
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how");
    for (const char *file : {"Macro.ini", "registry.ini", "device cache"})
        for (const char *how : {"FIFO", "folder"})
            QTest::addRow("%s, %s", file, how) << QString::fromLatin1(file) << QString::fromLatin1(how);
}

// A store written where a FIFO lies replaces it with a whole file without
// waiting on it; where a folder lies, it says that it could not save (the
// user sees the notice that the change holds only until the program ends),
// and the folder stays.
void TestOwnFiles::writerReplacesOrRefuses()
{
    QFETCH(QString, file);
    QFETCH(QString, how);
    const QString macroIni = userDataRoot() + QStringLiteral("/Macro.ini");
    const QString path = file == QLatin1String("Macro.ini")      ? macroIni
                         : file == QLatin1String("registry.ini") ? registry::filePath()
                                                                 : deviceCachePath(QStringLiteral("cache"));
    QVERIFY(damage(path, how, QByteArray(), 0));
    const auto cleanUp = qScopeGuard([path] { clear(path); });

    FifoWatchdog watchdog(path);
    bool written = false;
    bool readBack = false;
    FlashDataMap record{};
    recordBytes(record)[0] = 0x5A;
    if (file == QLatin1String("Macro.ini")) {
        MacroIni store(macroIni);
        written = store.setValue(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("1"));
        readBack = MacroIni(macroIni).value(QStringLiteral("Language"), QStringLiteral("Language")) == "1";
    } else if (file == QLatin1String("registry.ini")) {
        written = registry::setValue(QStringLiteral("Key"), QStringLiteral("name"), QStringLiteral("value"));
        readBack = registry::value(QStringLiteral("Key"), QStringLiteral("name")) == "value";
    } else {
        written = saveDeviceCache(QStringLiteral("cache"), record);
        FlashDataMap loaded{};
        readBack = loadDeviceCache(QStringLiteral("cache"), &loaded) && recordBytes(loaded)[0] == 0x5A;
    }
    watchdog.stop();
    QVERIFY2(!watchdog.fired(), "the writer waited on a FIFO");
    const bool replaced = how == QLatin1String("FIFO");
    QCOMPARE(written, replaced);
    QCOMPARE(readBack, replaced);
    QCOMPARE(QFileInfo(path).isFile(), replaced);
    QCOMPARE(QFileInfo(path).isDir(), !replaced);
}

void TestOwnFiles::programStartsWithADamagedFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("installationDamaged");
    // Files the program keeps for the user.
    QTest::newRow("Macro.ini, FIFO") << "user:Macro.ini"
                                     << "FIFO" << false;
    QTest::newRow("Macro.ini, 300 MB") << "user:Macro.ini"
                                       << "300 MB" << false;
    QTest::newRow("registry.ini, FIFO") << "config:registry.ini"
                                        << "FIFO" << false;
    QTest::newRow("registry.ini, folder") << "config:registry.ini"
                                          << "folder" << false;
    // Files it ships beside itself.
    QTest::newRow("Config.ini, FIFO") << "usersetting/Config.ini"
                                      << "FIFO" << true;
    QTest::newRow("Config.ini, folder") << "usersetting/Config.ini"
                                        << "folder" << true;
    QTest::newRow("Config.ini, 300 MB") << "usersetting/Config.ini"
                                        << "300 MB" << true;
    QTest::newRow("Config.ini, empty") << "usersetting/Config.ini"
                                       << "empty" << true;
    QTest::newRow("Config.ini, garbage") << "usersetting/Config.ini"
                                         << "garbage" << true;
    QTest::newRow("Config.ini, missing") << "usersetting/Config.ini"
                                         << "missing" << true;
    QTest::newRow("language file, FIFO") << "Language/en.json"
                                         << "FIFO" << false;
    QTest::newRow("Net.xml, FIFO") << "Language/Net.xml"
                                   << "FIFO" << false;
    QTest::newRow("sensor table, FIFO") << "driver_sensor.h"
                                        << "FIFO" << false;
}

// The program starts with any of its files damaged: its window comes, and a
// damaged catalogue, with which no device is ever recognised, says that the
// program must be installed again instead of asking for a device.
void TestOwnFiles::programStartsWithADamagedFile()
{
    QFETCH(QString, file);
    QFETCH(QString, how);
    QFETCH(bool, installationDamaged);
    Installation installation;
    QVERIFY(installation.ok());
    QString path;
    if (file.startsWith(QLatin1String("user:")))
        path = userDataRoot() + QLatin1Char('/') + file.mid(5);
    else if (file.startsWith(QLatin1String("config:")))
        path = userConfigRoot() + QLatin1Char('/') + file.mid(7);
    else
        path = installation.filePath(file);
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
    }
    const auto cleanUp = qScopeGuard([path] { clear(path); });

    // Patient enough for a slow start: only a reader blocked on the FIFO
    // lets the watchdog in.
    FifoWatchdog watchdog(path, std::chrono::seconds(60));
    int exitCode = -2;
    const QStringList out = runChild(installation.program(), &exitCode);
    watchdog.stop();
    QVERIFY2(!watchdog.fired(), "the program waited on a FIFO");
    QCOMPARE(exitCode, 0);
    QVERIFY2(out.contains(QStringLiteral("window: VELMORAX")), qPrintable(out.join('|')));
    const QString damaged = QStringLiteral("prompt: ") + catalogueText("home", "FilesDamaged");
    QCOMPARE(out.contains(damaged), installationDamaged);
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
