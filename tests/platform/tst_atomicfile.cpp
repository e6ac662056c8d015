#include "support/testmain.h"

// Whole-file replacement: a disk that fills up mid-write, leftovers of a
// killed write, and the one console notice about an unwritable folder.

#include "platform/atomicfile.h"
#include "platform/registry.h"
#include "platform/userpaths.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    messages << text;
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

// Makes what a case puts in place of a saved file: a FIFO, a device node
// (one that reads nothing and swallows writes, made in the test's own
// folder), a folder, or a file with "old" in it.
bool make(const QString &path, const QString &kind)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("file")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("old") == 3;
    }
    if (kind == QLatin1String("FIFO"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == QLatin1String("device"))
        return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    return false;
}

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    // First: the notice is given once per process, and the later cases fail
    // writes too.
    void anUnwritableFolderIsReportedOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cache.bin");
        QVERIFY(atomicfile::write(path, "old"));
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        {
            FileSizeLimit full(1);
            atomicfile::write(path, QByteArray(100, 'x'));
            atomicfile::write(dir.filePath("other.bin"), QByteArray(100, 'x'));
        }
        qInstallMessageHandler(previous);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QDir::toNativeSeparators(dir.path())), qPrintable(messages.first()));
        QVERIFY(messages.first().contains("full or read-only"));
        QCOMPARE(contents(path), QByteArray("old"));
    }

    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("synced");
        // A small file sits in the write buffer and fails only when flushed;
        // a large one fails while it is written. The unsynced writer keeps
        // the same promise without waiting for the disk.
        for (const bool synced : {true, false}) {
            const char *how = synced ? "synced" : "unsynced";
            QTest::addRow("buffered, %s", how) << 3000 << synced;
            QTest::addRow("larger than the buffer, %s", how) << 200 * 1024 << synced;
        }
    }

    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, size);
        QFETCH(bool, synced);
        const auto write = synced ? atomicfile::write : atomicfile::writeUnsynced;
        QTemporaryDir dir;
        const QString path = dir.filePath("store.bin");
        QVERIFY(write(path, QByteArray(500, 'a'), nullptr));

        QString error;
        bool written = true;
        {
            FileSizeLimit full(1000);
            QVERIFY(full.active());
            written = write(path, QByteArray(size, 'b'), &error);
        }
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(path), QByteArray(500, 'a'));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"store.bin"});

        // Space again: the next write goes through.
        QVERIFY(write(path, QByteArray(size, 'c'), nullptr));
        QCOMPARE(contents(path), QByteArray(size, 'c'));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"store.bin"});
    }

    void registryKeepsItsValuesOnAFullDisk()
    {
        QFile::remove(registry::filePath());
        QVERIFY(registry::setValue(registry::kDriveTestKey, "MouseVer0A01", "v1.05"));
        QVERIFY(registry::setValue(registry::kProgramKey, "Language", "2"));
        const QByteArray before = contents(registry::filePath());
        bool written = true;
        {
            FileSizeLimit full(16);
            written = registry::setValue(registry::kProgramKey, "AutoStart", "1");
        }
        QVERIFY(!written);
        QCOMPARE(contents(registry::filePath()), before);
        QCOMPARE(registry::value(registry::kDriveTestKey, "MouseVer0A01"), QStringLiteral("v1.05"));
        QCOMPARE(registry::value(registry::kProgramKey, "Language"), QStringLiteral("2"));
    }

    void leftoversOfAKilledWriteAreRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("registry.ini");
        const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
        const auto make = [&](const QString &name, bool backdate) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("partial");
            f.flush();
            if (backdate)
                QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        };
        make("registry.ini.aBcD12", true);  // killed before its rename
        make("registry.ini.Zq9xWv", false); // may be another process's write under way
        make("registry.ini.bak", true);     // not ours: not six characters
        make("registry.ini.AbCdEfG", true); // seven characters
        make("other.ini.aBcD12", true);     // another file's

        QVERIFY(atomicfile::write(path, "[x]\n"));
        QStringList left = QDir(dir.path()).entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, QStringList({"other.ini.aBcD12", "registry.ini", "registry.ini.AbCdEfG", "registry.ini.Zq9xWv",
                                    "registry.ini.bak"}));
    }

    // What a save may replace: nothing, a regular file, or the regular file
    // a link leads to. Anything else stays as it is, and the save says so
    // once on the console.
    void replacesOnlyARegularFile_data()
    {
        QTest::addColumn<QString>("at");     // what lies at the saved path
        QTest::addColumn<QString>("target"); // what a link there leads to
        QTest::addColumn<bool>("synced");
        QTest::addColumn<bool>("saved");
        for (const bool synced : {true, false}) {
            const char *how = synced ? "synced" : "unsynced";
            QTest::addRow("nothing, %s", how) << "nothing"
                                              << "" << synced << true;
            QTest::addRow("regular file, %s", how) << "file"
                                                   << "" << synced << true;
            QTest::addRow("link to a regular file, %s", how) << "link"
                                                             << "file" << synced << true;
            QTest::addRow("link to a link to a regular file, %s", how) << "link"
                                                                       << "link to file" << synced << true;
            QTest::addRow("FIFO, %s", how) << "FIFO"
                                           << "" << synced << false;
            QTest::addRow("device, %s", how) << "device"
                                             << "" << synced << false;
            QTest::addRow("folder, %s", how) << "folder"
                                             << "" << synced << false;
            QTest::addRow("link to a FIFO, %s", how) << "link"
                                                     << "FIFO" << synced << false;
            QTest::addRow("link to a device, %s", how) << "link"
                                                       << "device" << synced << false;
            QTest::addRow("link to a folder, %s", how) << "link"
                                                       << "folder" << synced << false;
            QTest::addRow("link to a link to a FIFO, %s", how) << "link"
                                                               << "link to FIFO" << synced << false;
            QTest::addRow("link that leads nowhere, %s", how) << "link"
                                                              << "nothing" << synced << false;
            QTest::addRow("link to itself, %s", how) << "link"
                                                     << "itself" << synced << false;
        }
    }

    void replacesOnlyARegularFile()
    {
        QFETCH(QString, at);
        QFETCH(QString, target);
        QFETCH(bool, synced);
        QFETCH(bool, saved);
        if ((at == QLatin1String("device") || target == QLatin1String("device")) && ::geteuid() != 0)
            QSKIP("only root makes device nodes");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The saved file's folder, and another one a link leads to.
        QVERIFY(QDir(dir.path()).mkdir("store") && QDir(dir.path()).mkdir("elsewhere"));
        const QString path = dir.filePath("store/cache.bin");
        QString end = dir.filePath("elsewhere/thing");
        if (at == QLatin1String("link")) {
            if (target == QLatin1String("itself")) {
                end = path;
            } else if (target.startsWith(QLatin1String("link to "))) {
                QVERIFY(make(end, target.mid(8)));
                QVERIFY(QFile::link(end, dir.filePath("elsewhere/link")));
                QVERIFY(QFile::link(dir.filePath("elsewhere/link"), path));
            } else if (target != QLatin1String("nothing")) {
                QVERIFY(make(end, target));
            }
            if (!target.startsWith(QLatin1String("link to ")))
                QVERIFY(QFile::link(end, path));
        } else if (at != QLatin1String("nothing")) {
            QVERIFY(make(path, at));
        }
        const QString before = kindAt(path);
        const QString endBefore = kindAt(end);

        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        QString error;
        const bool written =
            synced ? atomicfile::write(path, "new", &error) : atomicfile::writeUnsynced(path, "new", &error);
        // A second refused save of the same file adds nothing on the console.
        if (!saved)
            atomicfile::write(path, "newer");
        qInstallMessageHandler(previous);

        QCOMPARE(written, saved);
        QCOMPARE(error.isEmpty(), saved);
        if (saved) {
            QVERIFY(messages.isEmpty());
            QCOMPARE(contents(path), QByteArray("new"));
            // A link stays a link, and only the file it leads to is new.
            QCOMPARE(kindAt(path), at == QLatin1String("link") ? QStringLiteral("link") : QStringLiteral("file"));
            if (at == QLatin1String("link"))
                QCOMPARE(contents(end), QByteArray("new"));
        } else {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().contains(QDir::toNativeSeparators(path)), qPrintable(messages.first()));
            QCOMPARE(kindAt(path), before);
            QCOMPARE(kindAt(end), endBefore);
        }
        // No copy left beside the file or the one a link leads to.
        for (const char *folder : {"store", "elsewhere"})
            for (const QString &name :
                 QDir(dir.filePath(folder))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden))
                QVERIFY2(!name.contains(QLatin1String(".bin.")) && !name.startsWith(QLatin1String("thing.")),
                         qPrintable(name));
    }
};

VELMORAX_TEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
