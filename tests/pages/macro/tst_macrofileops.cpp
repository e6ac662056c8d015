// The macro list's file operations without the macro page: each says what
// came of it, and the folder holds what that outcome promises.

#include "pages/macro/macrofileops.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Outcome = MacroFileOps::Outcome;
// Registering Outcome as a metatype lets it serve as a data column type and as a QFETCH target.
Q_DECLARE_METATYPE(Outcome)

class MacroFileOpsTest : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
};

void MacroFileOpsTest::outcomes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<Outcome>("outcome");
    // The names are in the order QDir::Name sorting gives, so each list can be compared directly
    // with the folder listing below.
    QTest::addColumn<QStringList>("files"); // the folder afterwards

    // The list shows "a" and "listed"; the folder holds a.ini and a file
    // the list does not show yet, unlisted.ini.
    const QStringList before{"a.ini", "unlisted.ini"};
    QTest::newRow("create") << "create"
                            << "n" << QString() << Outcome::Done << QStringList{"a.ini", "n.ini", "unlisted.ini"};
    QTest::newRow("create a listed name") << "create"
                                          << "listed" << QString() << Outcome::Taken << before;
    // The list does not show "unlisted", but its file exists, so the name still counts as Taken
    // and the file stays as it was.
    QTest::newRow("create over a file not listed") << "create"
                                                   << "unlisted" << QString() << Outcome::Taken << before;
    QTest::newRow("create a path") << "create"
                                   << "../n" << QString() << Outcome::BadName << before;
    QTest::newRow("rename") << "rename"
                            << "a"
                            << "b" << Outcome::Done << QStringList{"b.ini", "unlisted.ini"};
    QTest::newRow("rename to a listed name") << "rename"
                                             << "a"
                                             << "listed" << Outcome::Taken << before;
    QTest::newRow("rename over a file not listed") << "rename"
                                                   << "a"
                                                   << "unlisted" << Outcome::Taken << before;
    // A name starting with a dot is refused as BadName before the folder is touched, so there is
    // no hidden .b.ini and a.ini stays.
    QTest::newRow("rename to a hidden name") << "rename"
                                             << "a"
                                             << ".b" << Outcome::BadName << before;
    QTest::newRow("remove") << "remove"
                            << "a" << QString() << Outcome::Done << QStringList{"unlisted.ini"};
    // Removing a name that has no file still reports Done and leaves both files in place.
    QTest::newRow("remove what is gone") << "remove"
                                         << "gone" << QString() << Outcome::Done << before;
}

void MacroFileOpsTest::outcomes()
{
    QFETCH(QString, op);
    QFETCH(QString, name);
    QFETCH(QString, newName);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, files);
    // Each row gets a new empty folder, so no row sees files another row left behind.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *file : {"a.ini", "unlisted.ini"}) {
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Both starting files hold "7\n", so the content check at the end can tell whether either
        // one was overwritten or truncated.
        f.write("7\n");
    }
    const MacroFileOps ops(dir.path());
    // "listed" has no file, so a Taken result for it can only come from this list.
    const QStringList listed{"a", "listed"};
    // Any op other than create or rename goes to remove, which takes no list.
    const Outcome got = op == "create"   ? ops.create(name, listed)
                        : op == "rename" ? ops.rename(name, newName, listed)
                                         : ops.remove(name);
    QCOMPARE(got, outcome);
    // QDir::Hidden is included so that a hidden file made by mistake would show up in the
    // comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    // Only a new macro's file is empty: nothing else was overwritten.
    for (const QString &file : files) {
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Only n.ini, made by the create row, is expected to be empty.
        QCOMPARE(f.readAll(), file == "n.ini" ? QByteArray() : QByteArray("7\n"));
    }
}

VELMORAX_TEST_MAIN(MacroFileOpsTest)
#include "tst_macrofileops.moc"
