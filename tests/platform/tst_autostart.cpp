// The autostart entry: how the executable's path is quoted, and which
// entries count as starting this program.

#include "platform/autostart.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Writes the bytes and replaces whatever the file held before. It returns false when the file
// cannot be opened, and also when fewer bytes were written than given, so a short write counts as
// a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace

// Each slot works on an autostart entry under a fixed name, and the cleanup slot removes those
// entries again. A failed check therefore does not leave an entry behind that would change the
// outcome of the next test.
class AutostartTest : public QObject
{
    Q_OBJECT

private slots:
    // What a test that failed half way left behind.
    void cleanup()
    {
        // Qt Test calls cleanup after every test function, whether it passed or not. Disabling a
        // name that has no entry succeeds, as disableWithoutEntry shows, so all three names can be
        // cleared here unconditionally.
        for (const char *name : {"velmorax-test", "velmorax-launch-test", "velmorax-link-test"})
            autostart::disable(QLatin1String(name));
    }
    void execQuoting_data();
    void execQuoting();
    void entryRecognised_data();
    void entryRecognised();
    void disableWithoutEntry();
    void startsWhereLaunchersStumble_data();
    void startsWhereLaunchersStumble();
    void noEntryWhenNothingCanStart();
    void theLinkDecides_data();
    void theLinkDecides();
    void launcherReplacesOnlyALinkOrAFile_data();
    void launcherReplacesOnlyALinkOrAFile();
};

// Each row pairs an executable path with the exact Exec value expected for it, including the
// surrounding double quotes.
void AutostartTest::execQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain") << "/opt/velmorax/velmorax"
                           << "\"/opt/velmorax/velmorax\"";
    // A space needs no escape, because the quotes around the whole path keep it a single argument.
    QTest::newRow("space") << "/home/a b/velmorax"
                           << "\"/home/a b/velmorax\"";
    // Inside quotes '"', '`', '$' and '\' take a backslash, which the
    // desktop-entry string then doubles; '%' is doubled.
    QTest::newRow("quote") << "/x/\"q\"/v"
                           << "\"/x/\\\\\"q\\\\\"/v\"";
    QTest::newRow("dollar and backquote") << "/x/$HOME/`v`"
                                          << "\"/x/\\\\$HOME/\\\\`v\\\\`\"";
    // A backslash in the path first takes a backslash of its own, giving two, and the
    // desktop-entry string then doubles each of them. The a\b in the path therefore becomes a,
    // four backslashes, then b.
    QTest::newRow("backslash") << "/x/a\\b"
                               << "\"/x/a\\\\\\\\b\"";
    // The path /x/100%/v becomes /x/100%%/v, which keeps the launcher from reading %/ as a field
    // code.
    QTest::newRow("percent") << "/x/100%/v"
                             << "\"/x/100%%/v\"";
}

void AutostartTest::execQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(autostart::execValue(path), exec);
}

void AutostartTest::entryRecognised_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("enabled");

    // The expected line is built from execValue itself, so the "ours" row holds exactly what
    // enable would write for this path.
    const QByteArray exec = "Exec=" + autostart::execValue(QStringLiteral("/opt/v/velmorax")).toUtf8() + "\n";
    QTest::newRow("ours") << QByteArray("[Desktop Entry]\nType=Application\n" + exec) << true;
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\n" + exec + "Hidden=true\n") << false;
    QTest::newRow("switched off") << QByteArray("[Desktop Entry]\n" + exec + "X-GNOME-Autostart-enabled=false\n")
                                  << false;
    QTest::newRow("another program") << QByteArray("[Desktop Entry]\nExec=\"/opt/v/other\"\n") << false;
    // The same path without quotes does not match. Recognition compares the line against the
    // quoted form, not against the bare path.
    QTest::newRow("unquoted") << QByteArray("[Desktop Entry]\nExec=/opt/v/velmorax\n") << false;
    // An Exec line under any group other than [Desktop Entry] is ignored.
    QTest::newRow("outside the entry group") << QByteArray("[Desktop Action x]\n" + exec) << false;
    // Bytes that do not parse as an entry must simply read as off.
    QTest::newRow("garbage") << QByteArray("\x01\x02\xff\n=\n[") << false;
}

void AutostartTest::entryRecognised()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, enabled);
    const QString name = QStringLiteral("velmorax-test");
    // Enabling first creates the entry file and its folder. The row's text then overwrites that
    // file, so isEnabled judges exactly this text and nothing enable wrote.
    QVERIFY(autostart::enable(name, QStringLiteral("/opt/v/velmorax")));
    QVERIFY(autostart::isEnabled(name, QStringLiteral("/opt/v/velmorax")));
    QFile file(autostart::entryPath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QCOMPARE(autostart::isEnabled(name, QStringLiteral("/opt/v/velmorax")), enabled);
    // Disabling removes the file whatever text it holds.
    QVERIFY(autostart::disable(name));
    QVERIFY(!QFile::exists(autostart::entryPath(name)));
}

void AutostartTest::disableWithoutEntry()
{
    // With no entry, disable still reports success, and the name does not count as on.
    QVERIFY(autostart::disable(QStringLiteral("never-written")));
    QVERIFY(!autostart::isEnabled(QStringLiteral("never-written"), QStringLiteral("/opt/v/velmorax")));
}

// throughLink is true for folder names that would need escaping in Exec. For those, enable is
// expected to put a symbolic link at launcherPath and to name that link in Exec instead of the
// real path.
void AutostartTest::startsWhereLaunchersStumble_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("throughLink");

    QTest::newRow("plain") << "tools" << false;
    QTest::newRow("percent") << "100%" << true;
    QTest::newRow("field code") << "a%U" << true;
    QTest::newRow("backslash") << "a\\b" << true;
}

// The Exec line is run the way common session launchers run it, without
// undoing the desktop-entry escapes: whatever the install folder's name,
// the program starts, and the entry counts as on only while it does.
void AutostartTest::startsWhereLaunchersStumble()
{
    QFETCH(QString, folder);
    QFETCH(bool, throughLink);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString executable = dir.filePath(folder + QStringLiteral("/velmorax"));
    const QString marker = dir.filePath(QStringLiteral("started"));
    {
        QFile script(executable);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script only creates the marker file, so the marker's existence proves the program
        // really ran.
        script.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    const QString name = QStringLiteral("velmorax-launch-test");
    QVERIFY(autostart::enable(name, executable));
    QVERIFY(autostart::isEnabled(name, executable));
    // Only awkward folder names lead to a launcher link; the plain folder is run directly.
    QCOMPARE(QFileInfo(autostart::launcherPath(name)).isSymLink(), throughLink);

    QFile entry(autostart::entryPath(name));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QString exec;
    // If the entry holds several Exec lines, the last one wins.
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5);
    QVERIFY2(exec.startsWith(QLatin1Char('"')) && exec.endsWith(QLatin1Char('"')), qPrintable(exec));
    // With no '%' or '\' in the value, a launcher that does not undo escapes runs the same path as
    // one that does.
    QVERIFY2(!exec.contains(QLatin1Char('%')) && !exec.contains(QLatin1Char('\\')), qPrintable(exec));
    // Stripping the first and last character removes the quotes, so a value of
    // "/tmp/x/tools/velmorax" runs as /tmp/x/tools/velmorax. QProcess::execute waits until the
    // program ends, so the marker can be checked straight after.
    QProcess::execute(exec.mid(1, exec.size() - 2), {});
    QVERIFY(QFile::exists(marker));

    QVERIFY(autostart::disable(name));
    // Disabling also removes the launcher link.
    QVERIFY(!QFileInfo(autostart::launcherPath(name)).isSymLink());
    QVERIFY(!autostart::isEnabled(name, executable));

    if (throughLink) {
        // An entry naming the escaped path itself starts nothing: not on.
        QVERIFY(writeFile(autostart::entryPath(name), autostart::entryText(name, executable)));
        QVERIFY(!autostart::isEnabled(name, executable));
        QVERIFY(autostart::disable(name));
    }
}

// When the user's own folder holds those characters too, no entry is
// written and none counts as on.
void AutostartTest::noEntryWhenNothingCanStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data%x")).toUtf8());
    const QString name = QStringLiteral("velmorax-launch-test");
    const QString executable = QStringLiteral("/opt/100%/velmorax");
    QVERIFY(!autostart::canStart(name, executable));
    QVERIFY(autostart::canStart(name, QStringLiteral("/opt/v/velmorax")));
    // A refused enable writes no entry file at all.
    QVERIFY(!autostart::enable(name, executable));
    QVERIFY(!QFile::exists(autostart::entryPath(name)));
    QVERIFY(!autostart::isEnabled(name, executable));
    // The old value is put back afterwards. When it was empty, the variable is removed, so one
    // that was set but empty ends up unset.
    qputenv("XDG_DATA_HOME", oldData);
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
}

// Each row names what replaces the launcher after enable has made it, while the entry file itself
// stays in place.
void AutostartTest::theLinkDecides_data()
{
    QTest::addColumn<QString>("link");

    QTest::newRow("link gone") << "gone";
    QTest::newRow("link to another program") << "elsewhere";
    QTest::newRow("plain file in its place") << "file";
    // The link is replaced as a name: what it leads to stays as it is.
    QTest::newRow("link to a FIFO") << "FIFO";
    QTest::newRow("link that leads nowhere") << "nowhere";
}

// An entry that runs the program through its launcher link starts the
// program only while the link leads to it: with the link gone or pointing
// elsewhere the entry counts as off, and switching it on again mends the
// link.
void AutostartTest::theLinkDecides()
{
    QFETCH(QString, link);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The '%' in the folder name makes enable go through the launcher link, so there is a link to
    // tamper with.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("100%")));
    const QString executable = dir.filePath(QStringLiteral("100%/velmorax"));
    const QString other = dir.filePath(QStringLiteral("other"));
    QVERIFY(writeFile(executable, "#!/bin/sh\n"));
    QVERIFY(writeFile(other, "#!/bin/sh\n"));
    const QString name = QStringLiteral("velmorax-link-test");
    QVERIFY(autostart::enable(name, executable));
    QVERIFY(autostart::isEnabled(name, executable));

    const QString launcher = autostart::launcherPath(name);
    // The link made by enable is removed first. The "gone" row leaves it like that; the other rows
    // put something new in its place.
    QVERIFY(QFile::remove(launcher));
    if (link == QLatin1String("elsewhere"))
        QVERIFY(QFile::link(other, launcher));
    else if (link == QLatin1String("file"))
        QVERIFY(writeFile(launcher, "#!/bin/sh\n"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    const QString nowhere = dir.filePath(QStringLiteral("nowhere"));
    if (link == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, launcher));
    } else if (link == QLatin1String("nowhere")) {
        QVERIFY(QFile::link(nowhere, launcher));
    }
    // The entry itself is untouched.
    QVERIFY(QFile::exists(autostart::entryPath(name)));
    // isEnabled checks where the launcher leads, not merely whether the entry file exists.
    QVERIFY(!autostart::isEnabled(name, executable));

    // Enabling again rebuilds the link whatever now lies in its place.
    QVERIFY(autostart::enable(name, executable));
    QVERIFY(autostart::isEnabled(name, executable));
    // The rebuilt link leads to the executable's absolute path.
    QCOMPARE(QFileInfo(launcher).symLinkTarget(), QFileInfo(executable).absoluteFilePath());
    // The FIFO the old link led to is still there, so only the link name was replaced.
    QCOMPARE(QFileInfo(fifo).exists(), link == QLatin1String("FIFO"));
    // Repairing a dangling link must not create the file it pointed to.
    QVERIFY(!QFileInfo::exists(nowhere));
    QVERIFY(autostart::disable(name));
    // Disabling removes the launcher as well as the entry.
    QVERIFY(!QFileInfo::exists(launcher));
}

// Three kinds of object, none of them a link or a regular file.
void AutostartTest::launcherReplacesOnlyALinkOrAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "FIFO";
    QTest::newRow("device") << "device";
    QTest::newRow("folder") << "folder";
}

// What lies in the launcher link's place and is neither a link nor a
// regular file is not the program's to replace: the entry is not written,
// and the caller tells the user that the choice was not saved.
void AutostartTest::launcherReplacesOnlyALinkOrAFile()
{
    QFETCH(QString, kind);
    // Creating a character device with mknod needs root.
    if (kind == QLatin1String("device") && ::geteuid() != 0)
        QSKIP("only root makes device nodes");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("100%")));
    const QString executable = dir.filePath(QStringLiteral("100%/velmorax"));
    QVERIFY(writeFile(executable, "#!/bin/sh\n"));
    const QString name = QStringLiteral("velmorax-link-test");
    const QString launcher = autostart::launcherPath(name);
    // The launcher's folder may not exist before the first enable, so it is created here so that
    // something can be planted at the launcher path.
    QVERIFY(QDir().mkpath(QFileInfo(launcher).absolutePath()));
    const QByteArray path = QFile::encodeName(launcher);
    if (kind == QLatin1String("FIFO"))
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    else if (kind == QLatin1String("device"))
        QCOMPARE(::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
    else
        QVERIFY(QDir().mkpath(launcher));
    // The guard runs even when a check returns early. remove takes away a FIFO or device, and
    // removeRecursively takes away a folder.
    const auto cleanUp = qScopeGuard([launcher] {
        QFile::remove(launcher);
        QDir(launcher).removeRecursively();
    });

    // enable must refuse rather than delete or write through what lies at the launcher path.
    QVERIFY(!autostart::enable(name, executable));
    QVERIFY(!QFileInfo::exists(autostart::entryPath(name)));
    QVERIFY(!autostart::isEnabled(name, executable));
    struct stat info;
    // lstat looks at the object at the path itself, so the check sees that it is still the same
    // kind of object.
    QCOMPARE(::lstat(path.constData(), &info), 0);
    QVERIFY(kind == QLatin1String("FIFO")     ? S_ISFIFO(info.st_mode)
            : kind == QLatin1String("device") ? S_ISCHR(info.st_mode)
                                              : S_ISDIR(info.st_mode));
}

VELMORAX_TEST_GUILESS_MAIN(AutostartTest)
#include "tst_autostart.moc"
