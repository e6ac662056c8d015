// Notes of cut changes: what load() takes from a file it did not write, how
// a save treats a link in the note's place, and the keeper that writes them
// off the GUI thread.
#include "device/cutnote.h"
#include "device/devicecache.h"
#include "device/devicestate.h"
#include "device/notekeeper.h"
#include "platform/userpaths.h"
#include "support/testmain.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString kName = QStringLiteral("Device_CID05_MID0A.bin");

cutnote::Note noteFor(int slot, int offset, int value)
{
    cutnote::Note note;
    note.slot = slot;
    note.mask = QByteArray(kFlashDataSize, '\0');
    note.mask[offset] = 1;
    recordBytes(note.target)[offset] = quint8(value);
    return note;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace

class TestCutNote : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QDir(userDataRoot()).removeRecursively();
        QDir().mkpath(userDataRoot() + "/Device_Info");
        QDir(QDir::tempPath() + "/velmorax-cutnote").removeRecursively();
    }

    void savedNotesAreLoadedBack()
    {
        QList<cutnote::Note> notes{noteFor(1, 40, 7), noteFor(-1, 2, 3)};
        // An import cut with nothing of the mouse read is finished whole
        // after a restart too; the battery option is owed on its own.
        notes[0].beforeUnknown = true;
        notes[1].batteryOwed = true;
        QVERIFY(cutnote::save(kName, notes));
        const QList<cutnote::Note> back = cutnote::load(kName);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[0].slot, 1);
        QVERIFY(back[0].sets(40) && !back[0].sets(41));
        QCOMPARE(int(recordBytes(back[0].target)[40]), 7);
        QVERIFY(back[0].beforeUnknown && !back[0].batteryOwed);
        QCOMPARE(back[1].slot, -1);
        QVERIFY(back[1].batteryOwed && !back[1].beforeUnknown);
        // Nothing owed: no file.
        QVERIFY(cutnote::save(kName, {}));
        QVERIFY(!QFileInfo::exists(cutnote::notePath(kName)));
    }

    // A damaged note is dropped whole, never taken in part.
    void damagedFileGivesNoNotes_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("cut short") << 0;
        QTest::newRow("a byte changed") << 1;
        QTest::newRow("bytes behind it") << 2;
        QTest::newRow("huge") << 3;
    }
    void damagedFileGivesNoNotes()
    {
        QFETCH(int, damage);
        QVERIFY(cutnote::save(kName, {noteFor(0, 100, 9)}));
        const QString path = cutnote::notePath(kName);
        QByteArray bytes = fileBytes(path);
        QVERIFY(!bytes.isEmpty());
        switch (damage) {
        case 0:
            bytes.chop(bytes.size() / 2);
            break;
        case 1:
            bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x40);
            break;
        case 2:
            bytes.append("xyz");
            break;
        default:
            bytes.append(QByteArray(4 << 20, '\1'));
            break;
        }
        writeBytes(path, bytes);
        QVERIFY(cutnote::load(kName).isEmpty());
    }

    // A file written before the notes told whether the record they were
    // made over was the mouse's is still finished; a flag no program
    // writes makes the file damaged.
    void fileOfEachKind_data()
    {
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("battery");
        QTest::newRow("earlier kind, battery owed") << QByteArray("VELMORAX-CUT-2") << 1 << true << true;
        QTest::newRow("a flag of no meaning") << QByteArray("VELMORAX-CUT-3") << 4 << false << false;
    }
    void fileOfEachKind()
    {
        QFETCH(QByteArray, magic);
        QFETCH(int, flags);
        QFETCH(bool, taken);
        QFETCH(bool, battery);
        const cutnote::Note note = noteFor(0, 100, 9);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_0);
        out << magic << quint32(1) << qint32(note.slot) << quint8(flags) << QByteArray("path=/dev/x") << note.mask
            << QByteArray(reinterpret_cast<const char *>(&note.before), kFlashDataSize)
            << QByteArray(reinterpret_cast<const char *>(&note.target), kFlashDataSize);
        out << quint32(qChecksum(bytes.constData(), uint(bytes.size())));
        writeBytes(cutnote::notePath(kName), bytes);
        const QList<cutnote::Note> back = cutnote::load(kName);
        QCOMPARE(back.size(), taken ? 1 : 0);
        if (!taken)
            return;
        QVERIFY(back[0].sets(100));
        QCOMPARE(back[0].batteryOwed, battery);
        QVERIFY(!back[0].beforeUnknown);
        QCOMPARE(back[0].owner, QByteArray("path=/dev/x"));
    }

    void fifoInItsPlaceIsNeitherReadNorReplaced()
    {
        const QString path = cutnote::notePath(kName);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY(cutnote::load(kName).isEmpty()); // returns, does not wait for a writer
        QVERIFY(!cutnote::save(kName, {noteFor(0, 1, 1)}));
        QVERIFY(!cutnote::save(kName, {}));
        QVERIFY(!QFileInfo(path).isFile() && QFileInfo::exists(path));
    }

    // A link in the note's place stays, and the file it leads to holds the
    // notes; when nothing is owed any more it holds none, or the old notes
    // would be finished again at the next start.
    void linkStaysAndItsFileFollows()
    {
        const QString elsewhere = QDir::tempPath() + "/velmorax-cutnote";
        QVERIFY(QDir().mkpath(elsewhere));
        const QString target = elsewhere + "/notes";
        writeBytes(target, QByteArray());
        const QString path = cutnote::notePath(kName);
        QVERIFY(QFile::link(target, path));
        QVERIFY(cutnote::save(kName, {noteFor(2, 10, 4)}));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(cutnote::load(kName).size(), 1);
        QVERIFY(cutnote::save(kName, {}));
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo(target).isFile());
        QVERIFY(cutnote::load(kName).isEmpty());
    }

    // The keeper answers from memory at once and puts the last word in the
    // file behind, on its own thread; a save is "in the file" only once it is.
    void keeperWritesTheLastSaveOffTheCallersThread()
    {
        int told = 0;
        QObject context;
        NoteKeeper keeper(&context, [&told] { ++told; });
        QCOMPARE(keeper.notes(kName).size(), 0);

        QSemaphore entered, released;
        Qt::HANDLE writer = nullptr;
        NoteKeeper::setWriteHookForTests([&] {
            writer = QThread::currentThreadId();
            entered.release();
            released.tryAcquire(1, 30000);
        });
        const quint64 first = keeper.save(kName, {noteFor(0, 5, 1)});
        QVERIFY(entered.tryAcquire(1, 30000)); // the first save is being written
        const quint64 second = keeper.save(kName, {noteFor(0, 5, 2)});
        const quint64 third = keeper.save(kName, {noteFor(0, 5, 3), noteFor(1, 6, 3)});
        QVERIFY(first < second && second < third);
        // Memory has the last word at once; the file does not yet.
        QCOMPARE(keeper.notes(kName).size(), 2);
        QVERIFY(!keeper.inFile(first));
        QVERIFY(!keeper.settled());
        released.release(100);
        keeper.flush();
        NoteKeeper::setWriteHookForTests(nullptr);
        QVERIFY(writer != QThread::currentThreadId());
        QVERIFY(keeper.inFile(third) && keeper.settled());
        const QList<cutnote::Note> onDisk = cutnote::load(kName);
        QCOMPARE(onDisk.size(), 2);
        QCOMPARE(int(recordBytes(onDisk[0].target)[5]), 3);
        // Told in the context's thread, once per batch written, and posted
        // before flush() returns: a turn waited for is never still on its way.
        QCoreApplication::sendPostedEvents();
        QVERIFY(told >= 1);
        QVERIFY(told <= 3);

        // Nothing owed: the file goes.
        QVERIFY(keeper.inFile(0));
        keeper.save(kName, {});
        keeper.flush();
        QVERIFY(!QFileInfo::exists(cutnote::notePath(kName)));
        QCOMPARE(keeper.notes(kName).size(), 0);
    }
};

VELMORAX_TEST_GUILESS_MAIN(TestCutNote)
#include "tst_cutnote.moc"
