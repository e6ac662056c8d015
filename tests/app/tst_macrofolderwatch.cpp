// The look at the macro folder that decides whether a list built from it is
// built again: what changes outside the program it sees, what it passes
// over, and the program's own changes seen even where the file system's
// clock cannot tell them. File times are set by hand, never waited for.

#include "app/macrofolderwatch.h"
#include "app/macrostore.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixed time in the past, so no row depends on the clock.
const QDateTime kThen = QDateTime::fromMSecsSinceEpoch(1600000000000);

bool writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = kThen)
{
    // Written out before the time is set: a write at close would set it anew.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush()
           && f.setFileTime(modified, QFileDevice::FileModificationTime);
}

bool setModified(const QString &path, const QDateTime &modified)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

class TestMacroFolderWatch : public QObject
{
    Q_OBJECT
private slots:
    void seesWhatChangesTheList_data();
    void seesWhatChangesTheList();
    void anotherFolderIsAChange();
};

void TestMacroFolderWatch::seesWhatChangesTheList_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("seen");
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("a macro added") << "add" << true;
    QTest::newRow("a macro removed") << "remove" << true;
    QTest::newRow("a macro renamed, size and time kept") << "rename" << true;
    QTest::newRow("rewritten, same size, later time") << "rewrite same size" << true;
    QTest::newRow("rewritten, other size, time set back") << "rewrite other size" << true;
    QTest::newRow("only its time changed") << "touch" << true;
    QTest::newRow("a file that is no macro added") << "add other" << false;
    QTest::newRow("a folder named like a macro added") << "add folder" << false;
    // Written within the file system's time granularity: size and time as
    // before, and still a change the program made.
    QTest::newRow("saved by the program, size and time kept") << "program save" << true;
    QTest::newRow("created by the program") << "program create" << true;
}

void TestMacroFolderWatch::seesWhatChangesTheList()
{
    QFETCH(QString, change);
    QFETCH(bool, seen);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    QVERIFY(writeFile(folder + "/a.ini", "1\n"));
    QVERIFY(writeFile(folder + "/b.ini", "1\n0x04 1 0\n"));

    MacroFolderWatch watch;
    QVERIFY(watch.lookAgain(folder));
    QVERIFY(!watch.lookAgain(folder));

    if (change == "add") {
        QVERIFY(writeFile(folder + "/c.ini", "1\n"));
    } else if (change == "remove") {
        QVERIFY(QFile::remove(folder + "/b.ini"));
    } else if (change == "rename") {
        QVERIFY(QFile::rename(folder + "/b.ini", folder + "/c.ini"));
    } else if (change == "rewrite same size") {
        QVERIFY(writeFile(folder + "/a.ini", "2\n", kThen.addSecs(1)));
    } else if (change == "rewrite other size") {
        QVERIFY(writeFile(folder + "/a.ini", "250\n", kThen));
    } else if (change == "touch") {
        QVERIFY(setModified(folder + "/a.ini", kThen.addMSecs(1)));
    } else if (change == "add other") {
        QVERIFY(writeFile(folder + "/notes.txt", "1\n"));
    } else if (change == "add folder") {
        QVERIFY(QDir(folder).mkdir("d.ini"));
    } else if (change == "program save") {
        QVERIFY(MacroStore::save(folder, "a", 2, {}));
        QVERIFY(setModified(folder + "/a.ini", kThen));
    } else if (change == "program create") {
        QVERIFY(MacroStore::createEmpty(folder, "c"));
    } else {
        QVERIFY(change == "nothing");
    }

    QCOMPARE(watch.lookAgain(folder), seen);
    // A change is seen once; the look after it finds the folder as it is.
    QVERIFY(!watch.lookAgain(folder));
}

void TestMacroFolderWatch::anotherFolderIsAChange()
{
    // Two folders holding the same files: a list from one is not a list
    // from the other.
    QTemporaryDir one;
    QTemporaryDir two;
    QVERIFY(one.isValid() && two.isValid());
    for (const QString &folder : {one.path(), two.path()})
        QVERIFY(writeFile(folder + "/a.ini", "1\n"));
    MacroFolderWatch watch;
    QVERIFY(watch.lookAgain(one.path()));
    QVERIFY(watch.lookAgain(two.path()));
    QVERIFY(!watch.lookAgain(two.path()));
    // A folder that has gone lists nothing, which is a change too.
    QVERIFY(two.remove());
    QVERIFY(watch.lookAgain(two.path()));
    QVERIFY(!watch.lookAgain(two.path()));
}

VELMORAX_TEST_GUILESS_MAIN(TestMacroFolderWatch)
#include "tst_macrofolderwatch.moc"
