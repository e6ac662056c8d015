/*
 * Tests the helpers that place and read the user's files: the data and config roots and how a
 * relative XDG variable falls back to the home folder's default, the folders and empty Macro.ini
 * that createUserFolders() makes or keeps, the default file suffix, and two readers that must
 * refuse FIFOs, folders, devices, missing files and files past a size cap. Each test starts with
 * the data root removed by init(), and tests that change environment variables put them back
 * through a scope guard. Calls that could wait on a FIFO run while a FifoWatchdog is set on that
 * FIFO, and the test fails if fired() reports it acted.
 */
#include "platform/userpaths.h"
#include "support/fifowatchdog.h"
#include "support/filesizelimit.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestUserPaths : public QObject
{
    Q_OBJECT

private slots:
    // init() runs before every test, so each one starts without the folders or Macro.ini an
    // earlier test created.
    void init() { QDir(userDataRoot()).removeRecursively(); }

    void rootIsBelowTheDataLocation()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // The root is the generic data location with one fixed folder name appended.
        QCOMPARE(userDataRoot(), data + QStringLiteral("/VELMORAX"));
        // The test helper points the data location into the build tree.
        QVERIFY(!userDataRoot().startsWith(QDir::homePath() + QStringLiteral("/AppData")));
    }

    void relativeXdgFolderIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("data, a name") << QByteArray("XDG_DATA_HOME") << QByteArray("data");
        QTest::newRow("data, ./") << QByteArray("XDG_DATA_HOME") << QByteArray("./share");
        QTest::newRow("data, ../") << QByteArray("XDG_DATA_HOME") << QByteArray("../share");
        QTest::newRow("config, a name") << QByteArray("XDG_CONFIG_HOME") << QByteArray("config");
        QTest::newRow("config, ./") << QByteArray("XDG_CONFIG_HOME") << QByteArray("./config");
    }

    // A relative value would put the user's settings and macros below
    // whatever folder the program was started from; the XDG rules say such a
    // value is ignored, so the home folder's defaults hold.
    void relativeXdgFolderIsIgnored()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        const QByteArray old = qgetenv(variable.constData());
        // The guard puts the variable back when the test returns, also after a failed check.
        const auto restore = qScopeGuard([&] { qputenv(variable.constData(), old); });
        qputenv(variable.constData(), value);
        // Only the variable the row sets to a relative path falls back to its home default; the
        // other is expected to follow the environment as it stands, so each row also checks the
        // root that its variable does not govern.
        QCOMPARE(userDataRoot(), variable == "XDG_DATA_HOME"
                                     ? QDir::homePath() + "/.local/share/VELMORAX"
                                     : QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/VELMORAX");
        const QString config = variable == "XDG_CONFIG_HOME" ? QDir::homePath() + "/.config"
                                                             : QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QCOMPARE(userConfigHome(), config);
        QCOMPARE(userConfigRoot(), config + "/VELMORAX");
    }

    void createsEveryFolderAndAnEmptySettingsFile()
    {
        createUserFolders();
        const QStringList expected = {"/Log",
                                      "/Device_Info",
                                      "/Exception",
                                      "/usersetting",
                                      "/usersetting/MainPage",
                                      "/usersetting/MacroPage",
                                      "/usersetting/SensorPage"};
        // QCOMPARE on the lists checks the order of the folders as well as their names.
        QCOMPARE(userSubFolders(), expected);
        for (const QString &sub : expected)
            QVERIFY2(QDir(userDataRoot() + sub).exists(), qPrintable(sub));
        QFile macro(userDataRoot() + QStringLiteral("/Macro.ini"));
        QVERIFY(macro.exists());
        // A fresh Macro.ini is created with no bytes at all.
        QCOMPARE(macro.size(), 0);
    }

    void keepsAnExistingSettingsFile()
    {
        // init() removed the root, so it is made here before the file is written into it.
        QDir().mkpath(userDataRoot());
        QFile macro(userDataRoot() + QStringLiteral("/Macro.ini"));
        QVERIFY(macro.open(QIODevice::WriteOnly));
        macro.write("[Language]\nLanguage=2\n");
        macro.close();
        createUserFolders();
        QVERIFY(macro.open(QIODevice::ReadOnly));
        QCOMPARE(macro.readAll(), QByteArray("[Language]\nLanguage=2\n"));
    }

    void defaultSuffix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no suffix") << "/home/u/keys"
                                   << "/home/u/keys.ini";
        QTest::newRow("own suffix kept") << "/home/u/keys.macro"
                                         << "/home/u/keys.macro";
        QTest::newRow("same suffix kept") << "/home/u/keys.ini"
                                          << "/home/u/keys.ini";
        // Only the file name is searched for a suffix: the dot in u.v does not count, so .ini is
        // added.
        QTest::newRow("dot in a folder name only") << "/home/u.v/keys"
                                                   << "/home/u.v/keys.ini";
    }

    void defaultSuffix()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(withDefaultSuffix(path, QStringLiteral("ini")), expected);
    }

    void chosenFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opened");
        QTest::newRow("regular file") << "file" << true;
        QTest::newRow("link to a regular file") << "link-to-file" << true;
        QTest::newRow("empty file") << "empty" << true;
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("link to a FIFO") << "link-to-fifo" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("device") << "/dev/null" << false;
        QTest::newRow("missing") << "missing" << false;
    }

    void regularFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("read");
        // file holds the five bytes "bytes", so a limit of 5 reads it and 4 is the first limit
        // that refuses it.
        QTest::newRow("within the limit") << "file" << qint64(5) << true;
        QTest::newRow("one byte past the limit") << "file" << qint64(4) << false;
        // The sparse file has a size of 300 MiB against a 1 MiB cap, though no bytes were ever
        // written into it.
        QTest::newRow("sparse 300 MB") << "sparse" << qint64(1024 * 1024) << false;
        QTest::newRow("empty") << "empty" << qint64(0) << true;
        QTest::newRow("FIFO") << "fifo" << qint64(1024) << false;
        QTest::newRow("link to a FIFO") << "link-to-fifo" << qint64(1024) << false;
        QTest::newRow("folder") << "folder" << qint64(1024) << false;
        // /dev/zero has no end, so a reader that kept reading it would not return.
        QTest::newRow("device with no end") << "/dev/zero" << qint64(1024) << false;
        QTest::newRow("missing") << "missing" << qint64(1024) << false;
    }

    // The reader of the files the program keeps and ships: whole regular
    // files up to a cap, read without waiting on a FIFO, and past the cap
    // refused from the size alone.
    void regularFile()
    {
        QFETCH(QString, name);
        QFETCH(qint64, limit);
        QFETCH(bool, read);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bytes");
        file.close();
        // The temporary QFile creates an empty file and closes it when the statement ends.
        QFile(dir.filePath("empty")).open(QIODevice::WriteOnly);
        QFile sparse(dir.filePath("sparse"));
        // resize() extends the file to 300 MiB without writing those bytes.
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(300LL * 1024 * 1024));
        sparse.close();
        // mkfifo() returns 0 on success; 0600 lets only the owner read and write the FIFO.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        QVERIFY(QFile::link(dir.filePath("fifo"), dir.filePath("link-to-fifo")));
        QVERIFY(QDir(dir.path()).mkdir("folder"));

        // bytes starts non-empty so the last check shows that a refused read leaves it empty, not
        // holding what it held before.
        QByteArray bytes = "old";
        QString error;
        FifoWatchdog watchdog(dir.filePath("fifo"));
        // Absolute names such as /dev/zero are used as they are; the rest are taken inside the
        // temporary folder.
        const bool result = readRegularFile(name.startsWith('/') ? name : dir.filePath(name), limit, &bytes, &error);
        // The watchdog is stopped before fired() is read, so it cannot act after the call has
        // returned.
        watchdog.stop();
        QVERIFY2(!watchdog.fired(), "the open waited for a writer");
        QCOMPARE(result, read);
        // An error text is expected exactly when the read is refused.
        QCOMPARE(error.isEmpty(), read);
        // Only file has content; a successful read of empty yields an empty array, like every
        // refused row.
        QCOMPARE(bytes, read && name == "file" ? QByteArray("bytes") : QByteArray());
    }

    // A FIFO chosen as an import once blocked the program for good: the open
    // for reading waited for a writer that never came.
    void chosenFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bytes");
        file.close();
        QFile(dir.filePath("empty")).open(QIODevice::WriteOnly);
        // QFile::link makes a symbolic link on Unix, so these rows check that a link is followed
        // to what it names.
        QVERIFY(QFile::link(dir.filePath("file"), dir.filePath("link-to-file")));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        QVERIFY(QFile::link(dir.filePath("fifo"), dir.filePath("link-to-fifo")));
        QVERIFY(QDir(dir.path()).mkdir("folder"));

        QFile chosen(name.startsWith('/') ? name : dir.filePath(name));
        FifoWatchdog watchdog(dir.filePath("fifo"));
        const bool result = openChosenFile(&chosen);
        watchdog.stop();
        QVERIFY2(!watchdog.fired(), "the open waited for a writer");
        QCOMPARE(result, opened);
        QCOMPARE(chosen.isOpen(), opened);
        if (opened) {
            // The chosen file must be open for reading only.
            QCOMPARE(chosen.openMode(), QIODevice::ReadOnly);
            QCOMPARE(chosen.readAll(), name == "empty" ? QByteArray() : QByteArray("bytes"));
        }
    }

    void iniFileNeedsNoTemporaryFolder_data()
    {
        QTest::addColumn<QString>("temp");
        QTest::newRow("TMPDIR names a regular file") << "file";
        QTest::newRow("TMPDIR names a missing folder") << "missing";
        QTest::newRow("TMPDIR names a folder nobody may write") << "read-only";
        QTest::newRow("the disk is full") << "full";
    }

    // Reading a settings file of a few kilobytes needs nothing written
    // anywhere: a temporary folder that cannot be used must not make the
    // catalogue or the user's settings read as missing.
    void iniFileNeedsNoTemporaryFolder()
    {
        QFETCH(QString, temp);
        // Root passes permission checks, so the read-only row would not be read-only.
        if (temp == QLatin1String("read-only") && ::geteuid() == 0)
            QSKIP("root writes to any folder");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("Macro.ini");
        QFile ini(path);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Language]\nLanguage=2\n[Recent]\nFiles=a, \"b,c\"\n");
        ini.close();
        QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
        QVERIFY(QDir(dir.path()).mkdir("read-only"));
        // Owner read and search rights without write leave the folder unusable for new files.
        QVERIFY(QFile::setPermissions(dir.filePath("read-only"), QFile::ReadOwner | QFile::ExeOwner));

        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray oldTemp = qgetenv("TMPDIR");
        // The guard tells an unset TMPDIR from an empty one, so the environment is left exactly as
        // found.
        const auto restore = qScopeGuard([wasSet, oldTemp] {
            if (wasSet)
                qputenv("TMPDIR", oldTemp);
            else
                qunsetenv("TMPDIR");
        });
        // The full-disk row keeps TMPDIR and instead runs the read under FileSizeLimit(0).
        if (temp != QLatin1String("full"))
            qputenv("TMPDIR", QFile::encodeName(dir.filePath(temp)));
        QMap<QString, QVariant> values;
        QString error;
        bool read = false;
        if (temp == QLatin1String("full")) {
            FileSizeLimit full(0);
            // active() must confirm the limit is in force, so this row cannot pass with the limit
            // missing.
            QVERIFY(full.active());
            read = readIniFile(path, kOwnFileLimit, &values, &error);
        } else {
            read = readIniFile(path, kOwnFileLimit, &values, &error);
        }
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(values.value("Language/Language").toString(), QStringLiteral("2"));
        // The quoted item keeps its comma, so the list holds two items.
        QCOMPARE(values.value("Recent/Files").toStringList(), QStringList({"a", "b,c"}));
        // Exactly the two written keys are read, nothing more.
        QCOMPARE(values.size(), 2);
    }
};

VELMORAX_TEST_GUILESS_MAIN(TestUserPaths)
#include "tst_userpaths.moc"
