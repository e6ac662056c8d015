// Notes of cut changes: what load() takes from a file it did not write, how
// a save treats a link in the note's place, the keeper that writes them
// off the GUI thread, and the check of what a finish would send.
#include "device/buttonfunction.h"
#include "device/cutnote.h"
#include "device/devicecache.h"
#include "device/devicestate.h"
#include "device/notebook.h"
#include "device/notekeeper.h"
#include "device/recordvalues.h"
#include "platform/hidusb/dumpformat.h"
#include "platform/userpaths.h"
#include "support/recordbytes.h"
#include "support/testmain.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

#include <sys/stat.h>

#include <set>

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

// What a finish or a put-back sets over the mouse's record.
enum class Sets {
    RateOf2,
    Rate8000,
    DebounceOf5,
    ActiveStage3,
    StageCount2,
    DpiLedOn,
    Button,
    StageYCodeFF,
    StageFlagsFF
};
// A setting no page writes that the mouse already holds.
enum class Odd { None, Debounce31 };

// What a note of no known slot sets, and what the slot it meets holds there.
enum class NoteOf { Rate, Button };
enum class SlotHolds { Before, Target, Other, Parked };

const NotedMouse kNotedMouse{kName, QByteArrayLiteral("path=/dev/x")};
constexpr int kNoteButton = 1;

// A note of no slot, as an earlier run left it in the file: the report rate
// from 1000 Hz to 500 Hz, or button 1 from its factory function to Alt+F4.
cutnote::Note noteOfNoSlot(NoteOf of, bool beforeUnknown)
{
    cutnote::Note note;
    note.slot = -1;
    note.owner = kNotedMouse.owner;
    note.beforeUnknown = beforeUnknown;
    note.before = hidusb::dump::factoryRecord();
    note.before.reportRate = 1;
    note.target = note.before;
    if (of == NoteOf::Rate) {
        note.target.reportRate = 2;
    } else {
        note.target.buttonFunctions[kNoteButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
        note.target.keyCombos[kNoteButton] = *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"));
    }
    note.mask = QByteArray(kFlashDataSize, '\0');
    for (int i = 0; i < kFlashDataSize; ++i)
        if (recordBytes(note.before)[i] != recordBytes(note.target)[i])
            note.mask[i] = 1;
    if (of == NoteOf::Button)
        Notebook::addWholeButtons(note.mask, note.mask);
    return note;
}

// The record of the slot the note meets.
FlashDataMap slotRecord(const cutnote::Note &note, NoteOf of, SlotHolds holds)
{
    FlashDataMap r = holds == SlotHolds::Target ? note.target : note.before;
    if (holds == SlotHolds::Other) {
        if (of == NoteOf::Rate) {
            r.reportRate = 4;
        } else {
            r.buttonFunctions[kNoteButton] = ButtonFunction{buttonfn::KeyCombination, 0, 0};
            r.keyCombos[kNoteButton] = *buttonfn::parseKeyCombination(QStringLiteral("Ctrl+Shift+A"));
        }
    } else if (holds == SlotHolds::Parked) {
        r.buttonFunctions[kNoteButton].type = 0;
    }
    // What the note does not set differs too: it is another slot's record.
    r.debounceTime = quint8(note.before.debounceTime + 1);
    return r;
}

// A change of the bytes `note` sets.
RecordEdit editOf(const cutnote::Note &note)
{
    RecordEdit edit;
    for (int i = 0; i < kFlashDataSize; ++i)
        if (note.sets(i))
            edit.setByte(std::size_t(i), recordBytes(note.target)[i]);
    return edit;
}

} // namespace

Q_DECLARE_METATYPE(Sets)
Q_DECLARE_METATYPE(Odd)
Q_DECLARE_METATYPE(NoteOf)
Q_DECLARE_METATYPE(SlotHolds)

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
        // after a restart too; the battery option is owed on its own, and
        // Restore defaults with it.
        notes[0].beforeUnknown = true;
        notes[1].batteryOwed = true;
        notes[1].clearOwed = true;
        QVERIFY(cutnote::save(kName, notes));
        const QList<cutnote::Note> back = cutnote::load(kName);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[0].slot, 1);
        QVERIFY(back[0].sets(40) && !back[0].sets(41));
        QCOMPARE(int(recordBytes(back[0].target)[40]), 7);
        QVERIFY(back[0].beforeUnknown && !back[0].batteryOwed && !back[0].clearOwed);
        QCOMPARE(back[1].slot, -1);
        QVERIFY(back[1].batteryOwed && back[1].clearOwed && !back[1].beforeUnknown);
        // A clear owed alone is a note too.
        notes[1].batteryOwed = false;
        QVERIFY(cutnote::save(kName, {notes[1]}));
        QCOMPARE(cutnote::load(kName).size(), 1);
        QVERIFY(cutnote::load(kName).first().clearOwed);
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
    // writes, or a slot the mouse does not have, makes the file damaged.
    void fileOfEachKind_data()
    {
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("battery");
        QTest::newRow("earlier kind, battery owed") << QByteArray("VELMORAX-CUT-2") << 1 << 0 << true << true;
        QTest::newRow("a flag of no meaning") << QByteArray("VELMORAX-CUT-3") << 8 << 0 << false << false;
        QTest::newRow("the last slot") << QByteArray("VELMORAX-CUT-3") << 0 << hidusb::kConfigSlots - 1 << true
                                       << false;
        QTest::newRow("no known slot") << QByteArray("VELMORAX-CUT-3") << 0 << -1 << true << false;
        QTest::newRow("a slot past the last")
            << QByteArray("VELMORAX-CUT-3") << 0 << hidusb::kConfigSlots << false << false;
        QTest::newRow("a slot below none") << QByteArray("VELMORAX-CUT-3") << 0 << -2 << false << false;
    }
    void fileOfEachKind()
    {
        QFETCH(QByteArray, magic);
        QFETCH(int, flags);
        QFETCH(int, slot);
        QFETCH(bool, taken);
        QFETCH(bool, battery);
        const cutnote::Note note = noteFor(slot, 100, 9);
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
        QCOMPARE(back[0].slot, slot);
        QCOMPARE(back[0].batteryOwed, battery);
        QVERIFY(!back[0].beforeUnknown);
        QCOMPARE(back[0].owner, QByteArray("path=/dev/x"));
    }

    // Setting by setting: what the edit sets must be what a page writes
    // over the link (a setting with its partner: the active stage with the
    // stage count, a light's switch with its mode), what the mouse holds
    // oddly elsewhere neither opens the gate nor closes it.
    void finishHoldsWhatItSetsToThePages_data()
    {
        QTest::addColumn<Odd>("odd");
        QTest::addColumn<Sets>("sets");
        QTest::addColumn<int>("rateClass");
        QTest::addColumn<bool>("written");
        QTest::newRow("500 Hz over a sound record") << Odd::None << Sets::RateOf2 << 0 << true;
        QTest::newRow("500 Hz over debounce 31") << Odd::Debounce31 << Sets::RateOf2 << 0 << true;
        QTest::newRow("debounce 5 over debounce 31") << Odd::Debounce31 << Sets::DebounceOf5 << 0 << true;
        QTest::newRow("a button over debounce 31") << Odd::Debounce31 << Sets::Button << 0 << true;
        QTest::newRow("8000 Hz over a link of every rate") << Odd::None << Sets::Rate8000 << 3 << true;
        QTest::newRow("8000 Hz over a 1000 Hz link") << Odd::None << Sets::Rate8000 << 0 << false;
        QTest::newRow("8000 Hz over a 1000 Hz link and debounce 31") << Odd::Debounce31 << Sets::Rate8000 << 0 << false;
        QTest::newRow("active stage 3 of four") << Odd::None << Sets::ActiveStage3 << 3 << true;
        QTest::newRow("a count of two under active stage 3") << Odd::None << Sets::StageCount2 << 3 << false;
        QTest::newRow("DPI light on, its mode off") << Odd::None << Sets::DpiLedOn << 3 << false;
        // A stage's codes are one setting: a byte past its first counts too.
        QTest::newRow("a stage's y code 0xff") << Odd::None << Sets::StageYCodeFF << 3 << false;
        QTest::newRow("a stage's flags 0xff") << Odd::None << Sets::StageFlagsFF << 3 << false;
    }
    void finishHoldsWhatItSetsToThePages()
    {
        QFETCH(Odd, odd);
        QFETCH(Sets, sets);
        QFETCH(int, rateClass);
        QFETCH(bool, written);
        recordvalues::Model model = recordvalues::catalogueModel(0);
        model.rateClass = rateClass;
        FlashDataMap mouse = hidusb::dump::factoryRecord();
        mouse.dpiStageCount = 4;
        mouse.activeDpiStage = sets == Sets::StageCount2 ? 3 : 1;
        // The DPI light off, its list's "off" stored: switched on, it
        // needs a mode with it.
        mouse.dpiLed.on = 0;
        mouse.dpiLed.mode = 0;
        QVERIFY(recordvalues::settingsWritten(mouse, model));
        if (odd == Odd::Debounce31)
            mouse.debounceTime = 31;
        QCOMPARE(recordvalues::settingsWritten(mouse, model), odd == Odd::None);
        RecordEdit edit;
        switch (sets) {
        case Sets::RateOf2:
            edit.setByte(offsetof(FlashDataMap, reportRate), 2);
            break;
        case Sets::Rate8000:
            edit.setByte(offsetof(FlashDataMap, reportRate), 64);
            break;
        case Sets::DebounceOf5:
            edit.setByte(offsetof(FlashDataMap, debounceTime), 5);
            break;
        case Sets::ActiveStage3:
            edit.setByte(offsetof(FlashDataMap, activeDpiStage), 3);
            break;
        case Sets::StageCount2:
            edit.setByte(offsetof(FlashDataMap, dpiStageCount), 2);
            break;
        case Sets::DpiLedOn:
            edit.setByte(offsetof(FlashDataMap, dpiLed) + offsetof(DpiLedMode, on), 1);
            break;
        case Sets::StageYCodeFF:
            edit.setByte(offsetof(FlashDataMap, dpiStages) + sizeof(DpiStage) + offsetof(DpiStage, yCode), 0xff);
            break;
        case Sets::StageFlagsFF:
            edit.setByte(offsetof(FlashDataMap, dpiStages) + sizeof(DpiStage) + offsetof(DpiStage, codeFlags), 0xff);
            break;
        case Sets::Button: {
            const ButtonFunction factory = buttonfn::factoryFunction(2);
            edit.set(offsetof(FlashDataMap, buttonFunctions) + sizeof(ButtonFunction) * 2, &factory, sizeof factory);
            break;
        }
        }
        QCOMPARE(Notebook::pagesWrite(mouse, edit, model), written);
    }

    // A note of no known slot (an earlier run's) is finished, or taken out
    // by a newer change, only over a record that holds, wherever it sets,
    // what it found or gave there; where what it found is not known, only
    // what it gave (or a button parked on its way) tells it is that slot's.
    void noteOfNoSlotMeetsOnlyItsOwnRecord_data()
    {
        QTest::addColumn<NoteOf>("of");
        QTest::addColumn<bool>("beforeUnknown");
        QTest::addColumn<SlotHolds>("holds");
        QTest::addColumn<bool>("fits");
        QTest::newRow("rate, slot holds what it found") << NoteOf::Rate << false << SlotHolds::Before << true;
        QTest::newRow("rate, slot holds what it gave") << NoteOf::Rate << false << SlotHolds::Target << true;
        QTest::newRow("rate, slot holds another") << NoteOf::Rate << false << SlotHolds::Other << false;
        QTest::newRow("rate, found unknown, slot holds the file's")
            << NoteOf::Rate << true << SlotHolds::Before << false;
        QTest::newRow("rate, found unknown, slot holds what it gave")
            << NoteOf::Rate << true << SlotHolds::Target << true;
        QTest::newRow("button, slot holds what it found") << NoteOf::Button << false << SlotHolds::Before << true;
        QTest::newRow("button, slot holds another") << NoteOf::Button << false << SlotHolds::Other << false;
        QTest::newRow("button, found unknown, slot holds the file's")
            << NoteOf::Button << true << SlotHolds::Before << false;
        QTest::newRow("button, found unknown, parked on its way")
            << NoteOf::Button << true << SlotHolds::Parked << true;
    }
    void noteOfNoSlotMeetsOnlyItsOwnRecord()
    {
        QFETCH(NoteOf, of);
        QFETCH(bool, beforeUnknown);
        QFETCH(SlotHolds, holds);
        QFETCH(bool, fits);
        const cutnote::Note note = noteOfNoSlot(of, beforeUnknown);
        const FlashDataMap record = slotRecord(note, of, holds);
        QObject context;

        // The mouse is read in slot 1.
        {
            QVERIFY(cutnote::save(kName, {note}));
            NoteKeeper keeper(&context, [] {});
            Notebook book(keeper);
            const Notebook::Owed owed = book.takeOwed(kNotedMouse, 1, record, QByteArray(kFlashDataSize, '\0'));
            QCOMPARE(keeper.notes(kName).isEmpty(), fits);
            FlashDataMap finished = record;
            owed.edit.apply(finished);
            // Finished, the slot holds what the note gave; else it is left
            // as it is, and the note waits for its own slot.
            VERIFY_RECORD(finished, fits ? slotRecord(note, of, SlotHolds::Target) : record);
            keeper.flush();
        }
        // The user changes the same setting over that record, the slot not
        // known.
        {
            QVERIFY(cutnote::save(kName, {note}));
            NoteKeeper keeper(&context, [] {});
            Notebook book(keeper);
            book.forget(kNotedMouse, editOf(note), -1, &record);
            QCOMPARE(keeper.notes(kName).isEmpty(), fits);
            keeper.flush();
        }
    }

    // The slot a note is placed in once the mouse tells it: only a note of
    // this run made since the mouse last told one and no switch heard since;
    // a note found in the file is never merged with one made now, and a note
    // left of no slot is not placed at a later read.
    void notesOfNoSlotArePlacedOnlyWhereMadeNow()
    {
        QObject context;
        const cutnote::Note found = noteOfNoSlot(NoteOf::Rate, false);
        QVERIFY(cutnote::save(kName, {found}));
        NoteKeeper keeper(&context, [] {});
        Notebook book(keeper);
        FlashDataMap over = found.before;
        over.sleepTime = 5;
        RecordEdit button;
        const ButtonFunction off{0, 0, 0};
        button.set(offsetof(FlashDataMap, buttonFunctions) + sizeof(ButtonFunction) * 3, &off, sizeof off);
        // Made before the mouse told its slot: of the slot it tells next.
        book.note(kNotedMouse, {&button}, -1, over);
        QCOMPARE(keeper.notes(kName).size(), 2);
        book.place(kNotedMouse, 2);
        QList<cutnote::Note> notes = keeper.notes(kName);
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes[0].slot, -1);
        VERIFY_RECORD(notes[0].target, found.target);
        QCOMPARE(notes[0].mask, found.mask);
        QCOMPARE(notes[1].slot, 2);
        QVERIFY(Notebook::buttonTouched(notes[1].mask, 3) && !notes[1].sets(0));

        // Made in no known slot again, then the mouse is heard switching:
        // neither what was noted before the switch nor what is noted after
        // it until the mouse tells its slot is of that slot.
        RecordEdit sleep;
        sleep.setByte(offsetof(FlashDataMap, sleepTime), 9);
        book.note(kNotedMouse, {&sleep}, -1, over);
        book.slotLost();
        RecordEdit debounce;
        debounce.setByte(offsetof(FlashDataMap, debounceTime), 7);
        book.note(kNotedMouse, {&debounce}, -1, over);
        book.place(kNotedMouse, 0);
        notes = keeper.notes(kName);
        QCOMPARE(notes.size(), 4);
        QCOMPARE(notes[0].slot, -1);
        QCOMPARE(notes[1].slot, 2);
        QCOMPARE(notes[2].slot, -1);
        QVERIFY(notes[2].sets(offsetof(FlashDataMap, sleepTime)));
        QCOMPARE(notes[3].slot, -1);
        QVERIFY(notes[3].sets(offsetof(FlashDataMap, debounceTime)));

        // A later read, the mouse in another slot: what was noted before it
        // told the last one is of no stretch any more, and stays as it was.
        book.place(kNotedMouse, 1);
        notes = keeper.notes(kName);
        QCOMPARE(notes.size(), 4);
        QCOMPARE(notes[1].slot, 2);
        QCOMPARE(notes[2].slot, -1);
        QCOMPARE(notes[3].slot, -1);
        keeper.flush();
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

    // Saves put together in one write while the disk is busy with an
    // earlier one: when that write fails, every action they were for is
    // told of it, not only the last.
    void mergedSavesThatFailAreToldForEveryOwner()
    {
        QObject context;
        NoteKeeper keeper(&context, [] {});
        QVERIFY(QDir().mkpath(cutnote::notePath(kName))); // a folder in the note's place
        QSemaphore entered, released;
        NoteKeeper::setWriteHookForTests([&] {
            entered.release();
            released.tryAcquire(1, 30000);
        });
        const auto unhook = qScopeGuard([&] {
            released.release(100);
            keeper.flush();
            NoteKeeper::setWriteHookForTests(nullptr);
        });
        {
            const NoteKeeper::Owner owner(keeper, 7);
            keeper.save(kName, {noteFor(0, 5, 1)});
        }
        QVERIFY(entered.tryAcquire(1, 30000)); // the first save is being written
        for (const quint64 action : {8, 9}) {
            const NoteKeeper::Owner owner(keeper, action);
            keeper.save(kName, {noteFor(0, 5, int(action))});
        }
        released.release(100);
        keeper.flush();
        QCOMPARE(keeper.takeUnwritten(), (std::set<quint64>{7, 8, 9}));
        QVERIFY(keeper.takeUnwritten().empty());
        QVERIFY(QFileInfo(cutnote::notePath(kName)).isDir());
    }
};

VELMORAX_TEST_GUILESS_MAIN(TestCutNote)
#include "tst_cutnote.moc"
