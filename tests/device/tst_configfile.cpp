// Reading exported configuration files: what is accepted, what is refused
// and with which result, and that a refused file never fills the record.

#include "app/configini.h"
#include "app/macrostore.h"
#include "device/advancedvalues.h"
#include "device/buttonfunction.h"
#include "device/configfile.h"
#include "device/devicestate.h"
#include "device/dpicodec.h"
#include "device/recordvalues.h"
#include "platform/hidusb/dumpformat.h"
#include "platform/keys/keytable.h"
#include "support/fifowatchdog.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QDataStream>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>

#include <sys/stat.h>

namespace {

// Pads `text` with NUL bytes, or cuts it, to exactly `length` bytes. For example, field("Derez",
// 12) gives the five letters followed by seven NULs, and a text longer than `length` keeps only
// its first `length` bytes.
QByteArray field(const QByteArray &text, int length)
{
    QByteArray out = text.left(length);
    out.append(QByteArray(length - out.size(), '\0'));
    return out;
}

// The models of the shipped catalogue.
int modelCount()
{
    // toInt() gives 0 when the key is missing. The data functions then add no rows, and the `>= 3`
    // checks below fail instead.
    return ConfigIni::instance()->value(QStringLiteral("Option"), QStringLiteral("DeviceTotal")).toInt();
}

// The first model of the catalogue: the sensor "3950" with eight stages.
const recordvalues::Model &drive1()
{
    // The static is built on first use and shared by every test after that.
    static const recordvalues::Model model = recordvalues::catalogueModel(0);
    return model;
}

// The code a DPI editor writes for `dpi` on `model`.
DpiStage stageOf(const recordvalues::Model &model, int dpi, const DpiStage &colour)
{
    // The final argument is passed as 0 for every stage built here. The same code goes on both
    // axes, because the checks refuse a stage whose y code differs from its x code.
    const DpiCode code = encodeStageDpi(model.table, model.dpiRange, model.sensor, dpi, 0);
    // Every byte of `colour` other than the two codes and the flags is kept, so the caller's other
    // stage bytes survive re-encoding.
    DpiStage stage = colour;
    stage.xCode = stage.yCode = quint8(code.code);
    stage.codeFlags = quint8(code.flags);
    return stage;
}

// Settings of a varied pattern as the pages of the first model write them;
// buttons as the program writes them: the factory functions, a key
// combination on button 12, its own macro on 13.
FlashDataMap sampleRecord(int stages, int active)
{
    // Starts from the simulated mouse's factory bytes, so any field not set below keeps its
    // factory value.
    FlashDataMap record = hidusb::dump::factoryRecord();
    record.reportRate = 2; // 500 Hz
    record.dpiStageCount = quint8(stages);
    record.activeDpiStage = quint8(active);
    record.triggerBits = advanced::kLeftTriggerBit | advanced::kRightTriggerBit;
    record.liftOffDistance = 3; // 0.7 mm
    record.debounceTime = 12;
    record.motionSync = 1;
    record.sleepTime = 30;
    record.straightLine = 1;
    record.rippleControl = 1;
    record.lightOffWhenMoving = 1;
    record.performance = 1;
    record.performanceTime = 18;
    record.modelChoose = 1;
    record.angle = -30;
    record.angleSet = 1;
    record.fps20k = 1;
    record.wheelDebounce = 70;
    record.releaseDebounce = 30;
    // All eight stages get a code whatever `stages` is, so stages past the count also hold valid
    // codes. The tests below check those stages too.
    const int dpis[8] = {50, 400, 850, 3200, 10000, 10100, 20000, 30000};
    // The colour bytes vary per stage. Stage 3, for example, gets 93, 204 and 21 (3*31, 255-3*17
    // and 3*7).
    for (int s = 0; s < 8; ++s)
        record.dpiStages[s] =
            stageOf(drive1(), dpis[s], DpiStage{0, 0, 0, quint8(s * 31), quint8(255 - s * 17), quint8(s * 7)});
    record.dpiLed = DpiLedMode{2, 230, 5, 1};
    record.mouseLight = LedBarMode{6, 12, 34, 56, 9, 0, 1};
    // The key combination type always goes with zero parameters. The keys themselves live in
    // keyCombos of the same index.
    record.buttonFunctions[12] = {buttonfn::KeyCombination, 0, 0};
    // The dereference relies on this text parsing to a record.
    record.keyCombos[12] = *buttonfn::parseKeyCombination(QStringLiteral("Ctrl+Shift+A"));
    // The macro names its own button (13) as p1. Its p2 of 3 lies in the 1..250 range that
    // buttonFunctions_data accepts.
    record.buttonFunctions[13] = {buttonfn::Macro, 13, 3};
    // A press of usage 0x06 of kind 1, a 20 ms pause, then the release of the same key.
    record.macros[13] =
        MacroStore::toRecord(QStringLiteral("copy"),
                             {MacroEvent::key(1, 0x06, true), MacroEvent::delay(20), MacroEvent::key(1, 0x06, false)});
    return record;
}

// Value-initialisation zeroes every byte not set here, the reserved ones included, because a set
// reserved byte is refused. Action 0 is a press and 1 a release. The 10 ms delay is a pause the
// checks accept; 500 ms is not.
KeyEvent keyEvent(int action, int kind, int code)
{
    KeyEvent e{};
    e.action = quint8(action);
    e.kind = quint8(kind);
    e.code = quint16(code);
    e.delay = 10;
    return e;
}

// A key sequence of the given events, `count` as given.
KeyComboRecord keySequence(int count, const QVector<KeyEvent> &events)
{
    // `count` is stored as given, apart from the events. Only the first six events are copied
    // because the record has six slots. This lets the rows build counts that do not match their
    // events, such as 7 with four events.
    KeyComboRecord keys{};
    keys.count = quint8(count);
    for (int i = 0; i < events.size() && i < 6; ++i)
        keys.events[i] = events.at(i);
    return keys;
}

// The file as the button page's export writes it.
QByteArray exportedFile(const QByteArray &tag, const QByteArray &sensor, const FlashDataMap &record)
{
    // QDataStream::writeBytes writes a 32-bit length followed by the bytes. The file is therefore
    // three length-prefixed fields: the 12-byte tag, the 12-byte sensor name and the record. The
    // record starts at byte 36 (4+12+4+12+4).
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    const QByteArray t = field(tag, 12);
    const QByteArray s = field(sensor, 12);
    stream.writeBytes(t.constData(), uint(t.size()));
    stream.writeBytes(s.constData(), uint(s.size()));
    // The record goes out as its raw in-memory bytes, so a parsed record can be compared with
    // memcmp.
    stream.writeBytes(reinterpret_cast<const char *>(&record), uint(sizeof record));
    return out;
}

// Writes a length and then arbitrary bytes with no tie between the two. This is how the rows make
// fields whose length field lies about the data that follows.
QByteArray rawField(quint32 length, const QByteArray &bytes)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << length;
    out.append(bytes);
    return out;
}

} // namespace

// QTest::addColumn and QFETCH can only carry types registered this way, so both record types need
// the declaration.
Q_DECLARE_METATYPE(KeyComboRecord)
Q_DECLARE_METATYPE(FlashDataMap)

class ConfigFileTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each _data slot first and then its test slot once per row the data slot added.
    void parse_data();
    void parse();
    void buttonFunctions_data();
    void buttonFunctions();
    void keySequences_data();
    void keySequences();
    void macros_data();
    void macros();
    void recordsTheProgramMakesRoundTrip_data();
    void recordsTheProgramMakesRoundTrip();
    void everyValueThePagesWriteImports_data();
    void everyValueThePagesWriteImports();
    void craftedFilesAreRefused_data();
    void craftedFilesAreRefused();
    void settingsNoPageWrites_data();
    void settingsNoPageWrites();
    void readsFileOfOpenModel();
    void rateHeldToTheOpenLink_data();
    void rateHeldToTheOpenLink();
    void missingFileIsResultOne();
    void fifoIsResultOne();
};

// Result codes used throughout: 0 means the record was taken, 1 means the input is not a readable
// configuration file, and 2 means it is a file that does not match the device.
void ConfigFileTest::parse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");

    // Four stages with stage 1 active: a valid record that the damaged variants below start from.
    const FlashDataMap good = sampleRecord(4, 1);
    const QByteArray valid = exportedFile("Derez", "3950", good);
    QTest::newRow("exported by the same model") << valid << 0;
    QTest::newRow("stage count equal to the model's maximum") << exportedFile("Derez", "3950", sampleRecord(8, 7)) << 0;
    QTest::newRow("one stage") << exportedFile("Derez", "3950", sampleRecord(1, 0)) << 0;
    // Bytes after the record field are ignored; reading stops once the record has been read.
    QTest::newRow("trailing bytes after the record") << valid + QByteArray(5, 'x') << 0;

    QTest::newRow("another sensor") << exportedFile("Derez", "3395", good) << 2;
    // The sensor name must match in full. A name that only starts with the model's sensor is
    // refused.
    QTest::newRow("sensor name with a letter more") << exportedFile("Derez", "3950a", good) << 2;
    // Nine is one past the eight stages of the first model, so the file is taken as one from
    // another device (2), not as a broken file.
    QTest::newRow("more stages than the model has") << exportedFile("Derez", "3950", sampleRecord(9, 0)) << 2;
    QTest::newRow("stage count 255") << exportedFile("Derez", "3950", sampleRecord(255, 0)) << 2;

    // Buttons the program never gives the mouse: a function of no option, a
    // key held down for good, counts past their records. Like a stage count
    // the model does not have, they do not match the device.
    FlashDataMap damaged = good;
    // Every 3-byte button triple becomes ff ff ff: a type no option writes.
    std::memset(damaged.buttonFunctions, 0xFF, sizeof damaged.buttonFunctions);
    QTest::newRow("every button function ff ff ff") << exportedFile("Derez", "3950", damaged) << 2;
    damaged = good;
    damaged.buttonFunctions[3] = {buttonfn::KeyCombination, 0, 0};
    // Two presses (Shift, then A) and no releases, so the key would stay held.
    damaged.keyCombos[3] = keySequence(2, {keyEvent(0, 0, 0x02), keyEvent(0, 1, 0x04)});
    QTest::newRow("Shift and A pressed, never released") << exportedFile("Derez", "3950", damaged) << 2;
    // 7 is one past the six event slots of a key sequence, and 255 is the largest byte.
    for (const int count : {7, 255}) {
        damaged = good;
        damaged.keyCombos[12].count = quint8(count);
        QTest::addRow("key sequence count %d", count) << exportedFile("Derez", "3950", damaged) << 2;
    }
    // 71 is one more than the seventy events the round trip below fills a macro with.
    for (const int count : {71, 255}) {
        damaged = good;
        damaged.macros[13].slotCount = quint8(count);
        QTest::addRow("macro count %d", count) << exportedFile("Derez", "3950", damaged) << 2;
    }

    // A tag that differs by one letter makes the input no configuration file at all (1), unlike a
    // different sensor (2).
    QTest::newRow("other tag") << exportedFile("Dxrez", "3950", good) << 1;
    // A stage count of 0, or an active stage at or past the count, gives 1. A count above the
    // model's maximum gives 2, as in the rows above.
    QTest::newRow("no stages") << exportedFile("Derez", "3950", sampleRecord(0, 0)) << 1;
    QTest::newRow("active stage past the count") << exportedFile("Derez", "3950", sampleRecord(3, 3)) << 1;
    QTest::newRow("empty file") << QByteArray() << 1;
    QTest::newRow("garbage") << QByteArray("this is not a configuration file at all, just text") << 1;
    // Byte offsets in `valid`: 0..4 are the tag length, 4..16 the tag, 16..20 the sensor length,
    // 20..32 the sensor name, 32..36 the record length, and from 36 the record.
    QTest::newRow("truncated in the first length") << valid.left(2) << 1;
    QTest::newRow("truncated in the tag") << valid.left(10) << 1;
    QTest::newRow("truncated in the sensor name") << valid.left(25) << 1;
    QTest::newRow("truncated in the record") << valid.left(valid.size() - 1) << 1;
    // The header is complete up to the record's length field, but no record byte follows.
    QTest::newRow("record length field only") << valid.left(36) << 1;

    // The same fields built by hand, so the length fields can be set apart from the data.
    const QByteArray tagField = rawField(12, field("Derez", 12));
    const QByteArray sensorField = rawField(12, field("3950", 12));
    const QByteArray recordBytesField(reinterpret_cast<const char *>(&good), sizeof good);
    // Length and data agree here but are one byte short of sizeof(FlashDataMap). The record field
    // must be exactly the size of the record.
    QTest::newRow("record one byte short")
        << tagField + sensorField + rawField(10459, recordBytesField.left(10459)) << 1;
    QTest::newRow("record one byte long") << tagField + sensorField + rawField(10461, recordBytesField + 'x') << 1;
    // The length claims almost 4 GB while only a record's worth of bytes follows; the read has to
    // fail on the short data.
    QTest::newRow("record length claims 4 GB") << tagField + sensorField + rawField(0xFFFFFFFEu, recordBytesField) << 1;
    // QDataStream uses a length of 0xFFFFFFFF to mark a null byte array, so this field carries no
    // data at all.
    QTest::newRow("null record field") << tagField + sensorField + rawField(0xFFFFFFFFu, QByteArray()) << 1;
    QTest::newRow("tag length claims 4 GB") << rawField(0xFFFFFFF0u, field("Derez", 12)) << 1;
    // The sensor field is well formed, but the result is 1 rather than a name mismatch (2). The
    // oversized field is refused as a broken file before any name is compared.
    QTest::newRow("sensor field of 1 MB")
        << tagField + rawField(1u << 20, QByteArray(1 << 20, 'a')) + rawField(10460, recordBytesField) << 1;
    QTest::newRow("empty tag field") << rawField(0, QByteArray()) + sensorField << 1;
}

void ConfigFileTest::parse()
{
    QFETCH(QByteArray, file);
    QFETCH(int, expected);

    // The QBuffer reads the QByteArray in place; `file` has to outlive the buffer.
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    FlashDataMap out;
    // Filling the output with 0xAB makes any write by a refused parse show up in the memcmp below.
    std::memset(&out, 0xAB, sizeof out);
    const FlashDataMap before = out;
    QCOMPARE(parseConfigFile(&buffer, drive1(), &out), expected);
    if (expected == 0) {
        // The record is the file's, byte for byte.
        QCOMPARE(std::memcmp(&out, file.constData() + 36, sizeof out), 0);
    } else {
        // On any refusal not one byte of the output may change.
        QCOMPARE(std::memcmp(&out, &before, sizeof out), 0);
    }
}

namespace {

// The file is written under the model's own sensor name, so the result depends only on the record.
// Only the result code is returned; the parsed output is discarded.
int parseRecord(const FlashDataMap &record, const recordvalues::Model &model = drive1())
{
    QByteArray file = exportedFile("Derez", model.sensor.toUtf8(), record);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    FlashDataMap out;
    return parseConfigFile(&buffer, model, &out);
}

} // namespace

// A function is taken as the program writes it into device button 3: the
// options' triples with their parameters, the fire key within its dialog's
// ranges, a macro on its own button with a repeat mode, a DPI lock at a code
// an option of the sensor writes (3950: DPI / 50 - 1 for 100 .. 1200 DPI);
// nothing else.
void ConfigFileTest::buttonFunctions_data()
{
    // Each row is one triple (type, p1, p2) put on device button 3 of an otherwise valid record.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("no function") << 0 << 0 << 0 << true;
    QTest::newRow("no function with a parameter") << 0 << 1 << 0 << false;
    // Mouse buttons are single bits from 1 to 16. Two bits at once (3) or the bit 32 are refused.
    for (const int bit : {1, 2, 4, 8, 16})
        QTest::addRow("mouse button %d", bit) << 1 << bit << 0 << true;
    QTest::newRow("two mouse buttons at once") << 1 << 3 << 0 << false;
    QTest::newRow("mouse button 32") << 1 << 32 << 0 << false;
    QTest::newRow("mouse button with p2") << 1 << 1 << 1 << false;
    QTest::newRow("DPI down") << 2 << 3 << 0 << true;
    // DPI switch accepts p1 from 1 to 3 only; 3 is DPI down.
    QTest::newRow("DPI switch 0") << 2 << 0 << 0 << false;
    QTest::newRow("DPI switch 4") << 2 << 4 << 0 << false;
    QTest::newRow("tilt right") << 3 << 2 << 0 << true;
    QTest::newRow("tilt 3") << 3 << 3 << 0 << false;
    // Fire key: p1 is an interval from 10 to 255 and p2 a shot count from 0 to 3. Both bounds are
    // tested on each side.
    QTest::newRow("fire key, shortest interval, while held") << 4 << 10 << 0 << true;
    QTest::newRow("fire key, longest interval, three shots") << 4 << 255 << 3 << true;
    QTest::newRow("fire key interval 9") << 4 << 9 << 0 << false;
    QTest::newRow("fire key four shots") << 4 << 10 << 4 << false;
    QTest::newRow("key combination") << 5 << 0 << 0 << true;
    // A key combination's p2 may be 0 or the low byte of a known multimedia key; any other p2,
    // such as 0x07, is refused.
    QTest::newRow("key default naming its usage's low byte") << 5 << 0 << 0xE9 << true;
    QTest::newRow("key combination, p2 no multimedia key's") << 5 << 0 << 0x07 << false;
    QTest::newRow("key combination with p1") << 5 << 1 << 0 << false;
    // A macro's p1 must name the button it sits on (3 here). p2 is accepted from 1 to 250 and from
    // 253 to 255; 0, and 251 and 252, are refused.
    QTest::newRow("macro, once") << 6 << 3 << 1 << true;
    QTest::newRow("macro, 250 times") << 6 << 3 << 250 << true;
    for (const int mode : {253, 254, 255})
        QTest::addRow("macro, repeat mode %d", mode) << 6 << 3 << mode << true;
    QTest::newRow("macro of another button") << 6 << 4 << 1 << false;
    QTest::newRow("macro, repeat mode 0") << 6 << 3 << 0 << false;
    QTest::newRow("macro, repeat mode 251") << 6 << 3 << 251 << false;
    QTest::newRow("report rate switch") << 7 << 0 << 0 << true;
    QTest::newRow("report rate switch with p1") << 7 << 1 << 0 << false;
    // Light toggle takes 0, 1, 3 and 4. 2 and anything above 4 are refused.
    for (const int light : {0, 1, 3, 4})
        QTest::addRow("light toggle %d", light) << 8 << light << 0 << true;
    QTest::newRow("light toggle 2, never written") << 8 << 2 << 0 << false;
    QTest::newRow("light toggle 5") << 8 << 5 << 0 << false;
    QTest::newRow("configuration switch") << 9 << 0 << 0 << true;
    // Code 0 (50 DPI) and 255 (12800 DPI) are DPIs of the sensor, but no
    // option locks them.
    QTest::newRow("DPI lock, lowest code") << 10 << 0 << 0 << false;
    QTest::newRow("DPI lock, highest code") << 10 << 255 << 0 << false;
    // By the formula above, 100 DPI gives code 1 and 1200 DPI gives code 23. Codes outside the
    // sensor's option list are refused even when they are valid sensor DPIs.
    QTest::newRow("DPI lock 100") << 10 << 1 << 0 << true;
    QTest::newRow("DPI lock 1200") << 10 << 23 << 0 << true;
    QTest::newRow("DPI lock 150, between the options") << 10 << 2 << 0 << false;
    QTest::newRow("DPI lock 1250, past the options") << 10 << 24 << 0 << false;
    QTest::newRow("DPI lock with p2") << 10 << 13 << 1 << false;
    QTest::newRow("wheel down") << 11 << 2 << 0 << true;
    QTest::newRow("wheel 0") << 11 << 0 << 0 << false;
    // Types past 11 are not functions.
    QTest::newRow("type 12") << 12 << 0 << 0 << false;
    QTest::newRow("ff ff ff") << 255 << 255 << 255 << false;
}

void ConfigFileTest::buttonFunctions()
{
    QFETCH(int, type);
    QFETCH(int, p1);
    QFETCH(int, p2);
    QFETCH(bool, accepted);

    FlashDataMap record = sampleRecord(4, 1);
    record.buttonFunctions[3] = {quint8(type), quint8(p1), quint8(p2)};
    // A key sequence or macro in force holds what its option writes.
    const keytable::ConsumerKey *key = keytable::consumerKeyByLowByte(quint8(p2));
    record.keyCombos[3] =
        key ? buttonfn::makeConsumerKeyRecord(key->usage) : *buttonfn::parseKeyCombination(QStringLiteral("Alt+F4"));
    // Copies the valid "copy" macro from button 13, so a macro function on button 3 has a name and
    // events the checks accept.
    record.macros[3] = record.macros[13];
    // Any refusal of a triple must be the device-mismatch result 2, never 1.
    QCOMPARE(parseRecord(record), accepted ? 0 : 2);
}

// The key sequence of device button 3, in force (type 5) or not: in force,
// only as the key combination dialog writes it (the presses, then the
// releases in reverse) or as a multimedia option writes it.
void ConfigFileTest::keySequences_data()
{
    QTest::addColumn<KeyComboRecord>("keys");
    QTest::addColumn<bool>("inForce");
    QTest::addColumn<bool>("accepted");

    // Action 0 presses and 1 releases. Kind 0 holds a modifier bit (0x02 for Shift) and kind 1 a
    // keyboard usage (0x04 for A, 0x05 for B).
    const KeyEvent shiftDown = keyEvent(0, 0, 0x02), shiftUp = keyEvent(1, 0, 0x02);
    const KeyEvent aDown = keyEvent(0, 1, 0x04), aUp = keyEvent(1, 1, 0x04);
    const KeyEvent bDown = keyEvent(0, 1, 0x05), bUp = keyEvent(1, 1, 0x05);
    // Its label would be blank: no page writes it.
    QTest::newRow("no keys") << KeyComboRecord{} << true << false;
    // Presses in order, then releases in the reverse order: the only layout the dialog writes.
    QTest::newRow("Shift+A") << keySequence(4, {shiftDown, aDown, aUp, shiftUp}) << true << true;
    QTest::newRow("released in the order pressed") << keySequence(4, {shiftDown, aDown, shiftUp, aUp}) << true << false;
    QTest::newRow("typed in turn: A down, A up, B down, B up")
        << keySequence(4, {aDown, aUp, bDown, bUp}) << true << false;
    QTest::newRow("one key") << keySequence(2, {aDown, aUp}) << true << true;
    QTest::newRow("A pressed twice") << keySequence(4, {aDown, aDown, aUp, aUp}) << true << false;
    // 0x10 is a modifier bit the dialog never writes, so it is refused although it pairs up
    // correctly.
    QTest::newRow("right Ctrl, a modifier the dialog never writes")
        << keySequence(2, {keyEvent(0, 0, 0x10), keyEvent(1, 0, 0x10)}) << true << false;
    // A modifier must come as a kind-0 bit; Ctrl's keyboard usage 0xE0 under kind 1 is refused.
    QTest::newRow("Ctrl as a keyboard usage")
        << keySequence(2, {keyEvent(0, 1, 0xE0), keyEvent(1, 1, 0xE0)}) << true << false;
    QTest::newRow("keypad Enter, read as Enter")
        << keySequence(2, {keyEvent(0, 1, 0x58), keyEvent(1, 1, 0x58)}) << true << false;
    QTest::newRow("the key of no name") << keySequence(2, {keyEvent(0, 1, 0), keyEvent(1, 1, 0)}) << true << false;
    // Keyboard usages must fit in the low byte; 0x0104 is refused even though its low byte is A.
    QTest::newRow("a usage with a high byte")
        << keySequence(2, {keyEvent(0, 1, 0x0104), keyEvent(1, 1, 0x0104)}) << true << false;
    KeyComboRecord slow = keySequence(4, {shiftDown, aDown, aUp, shiftUp});
    // Only the second event's pause is changed, from 10 to 500 ms.
    slow.events[1].delay = 500;
    QTest::newRow("a pause no dialog writes") << slow << true << false;
    KeyComboRecord reserved = keySequence(4, {shiftDown, aDown, aUp, shiftUp});
    // A single nonzero reserved byte is enough for refusal.
    reserved.reserved[1] = 1;
    QTest::newRow("reserved byte set") << reserved << true << false;
    QTest::newRow("one multimedia key") << buttonfn::makeConsumerKeyRecord(0x00E9) << true << true;
    // The labels know a multimedia key by its low byte, as the mouse does.
    QTest::newRow("multimedia key, another high byte") << buttonfn::makeConsumerKeyRecord(0x03E9) << true << true;
    // The low byte 0x30 names no multimedia option in the key table.
    QTest::newRow("multimedia usage of no option") << buttonfn::makeConsumerKeyRecord(0x0030) << true << false;
    KeyComboRecord consumerHeld = buttonfn::makeConsumerKeyRecord(0x00E9);
    // Lowering the count to 1 keeps only the first event, so the key is pressed and never
    // released.
    consumerHeld.count = 1;
    QTest::newRow("multimedia key never released") << consumerHeld << true << false;
    QTest::newRow("Shift and A left pressed") << keySequence(2, {shiftDown, aDown}) << true << false;
    // The count of 3 cuts off the last event, A's release.
    QTest::newRow("A left pressed, its release past the count")
        << keySequence(3, {shiftDown, aDown, shiftUp, aUp}) << true << false;
    QTest::newRow("A released twice, Shift never") << keySequence(4, {shiftDown, aDown, aUp, aUp}) << true << false;
    QTest::newRow("pressed again after its release") << keySequence(3, {aDown, aUp, aDown}) << true << false;
    // Three presses, then three releases in reverse. Six events fill every slot and are still
    // accepted.
    QTest::newRow("six events") << keySequence(
        6, {shiftDown, aDown, keyEvent(0, 1, 0x05), keyEvent(1, 1, 0x05), aUp, shiftUp})
                                << true << true;
    QTest::newRow("count 7") << keySequence(7, {shiftDown, aDown, aUp, shiftUp}) << true << false;
    // A record out of force is never played; its count must still fit it.
    QTest::newRow("left pressed, not in force") << keySequence(2, {shiftDown, aDown}) << false << true;
    QTest::newRow("count 7, not in force") << keySequence(7, {shiftDown, aDown, aUp, shiftUp}) << false << false;
    QTest::newRow("count 255, not in force") << keySequence(255, {}) << false << false;
}

void ConfigFileTest::keySequences()
{
    QFETCH(KeyComboRecord, keys);
    QFETCH(bool, inForce);
    QFETCH(bool, accepted);

    FlashDataMap record = sampleRecord(4, 1);
    // Mouse button 8 is a single bit and valid on its own, so a refusal in the out-of-force rows
    // comes from the key record alone.
    record.buttonFunctions[3] =
        inForce ? ButtonFunction{buttonfn::KeyCombination, 0, 0} : ButtonFunction{buttonfn::MouseButton, 8, 0};
    record.keyCombos[3] = keys;
    QCOMPARE(parseRecord(record), accepted ? 0 : 2);
}

// The macro of device button 3, in force (type 6) or not: in force, only as
// the macro binding writes a macro of the macro folder.
void ConfigFileTest::macros_data()
{
    QTest::addColumn<QByteArray>("macro");
    QTest::addColumn<bool>("inForce");
    QTest::addColumn<bool>("accepted");

    // The rows carry macros as raw bytes, so damaged records can be built by editing the struct
    // fields before copying.
    const auto bytes = [](const MacroRecord &m) { return QByteArray(reinterpret_cast<const char *>(&m), sizeof m); };
    // The shared macro: press a kind-0 modifier bit, press usage 0x06, pause 30 ms, then release
    // both in reverse.
    const QVector<MacroEvent> copy = {MacroEvent::key(0, 0x01, true), MacroEvent::key(1, 0x06, true),
                                      MacroEvent::delay(30), MacroEvent::key(1, 0x06, false),
                                      MacroEvent::key(0, 0x01, false)};
    const auto named = [&](const QString &name, const QVector<MacroEvent> &events) {
        return bytes(MacroStore::toRecord(name, events));
    };
    QTest::newRow("a macro of the folder") << named("copy", copy) << true << true;
    // Thirty bytes is the longest name the field holds; nameLength 31 is refused below.
    QTest::newRow("a name of thirty bytes") << named(QString(30, QLatin1Char('n')), copy) << true << true;
    // Two CJK characters, six bytes of valid UTF-8, are accepted.
    QTest::newRow("a name of another script") << named(QString::fromUtf8("宏一"), copy) << true << true;
    QTest::newRow("no events, as a macro never saved") << named("new", {}) << true << true;
    // Kind 4 events and a pause of exactly pauseMaxMs are accepted; pauseMaxMs + 1 is refused
    // below.
    QTest::newRow("mouse buttons and the longest pause")
        << named("clicks", {MacroEvent::key(4, 0x01, true), MacroEvent::delay(MacroStore::pauseMaxMs),
                            MacroEvent::key(4, 0x01, false)})
        << true << true;

    // Names checkName refuses: no file can hold them, the label shows them
    // raw or not at all.
    QTest::newRow("empty name, no events") << bytes(MacroRecord{}) << true << false;
    QTest::newRow("empty name") << named("", copy) << true << false;
    QTest::newRow("name with U+202E and a line break")
        << named(QString::fromUtf8("ab\u202Ecd\nef"), copy) << true << false;
    QTest::newRow("name with a line break") << named("a\nb", copy) << true << false;
    QTest::newRow("name with a path") << named("a/b", copy) << true << false;
    QTest::newRow("hidden name") << named(".copy", copy) << true << false;
    MacroRecord m = MacroStore::toRecord("copy", copy);
    // nameLength must equal the name's four bytes exactly: 3 and 6 are refused, and so is 31, past
    // the field.
    m.nameLength = 3;
    QTest::newRow("a length short of the name") << bytes(m) << true << false;
    m = MacroStore::toRecord("copy", copy);
    m.nameLength = 6;
    QTest::newRow("a length past the name") << bytes(m) << true << false;
    m = MacroStore::toRecord("copy", copy);
    m.nameLength = 31;
    QTest::newRow("a length past the field") << bytes(m) << true << false;
    m = MacroStore::toRecord("copy", copy);
    // 0xC3 starts a two-byte UTF-8 sequence, but the next byte ('p') is no continuation byte, so
    // the name does not decode.
    m.name[1] = 0xC3;
    QTest::newRow("a name of no UTF-8") << bytes(m) << true << false;

    // Events the macro page never writes.
    m = MacroStore::toRecord("copy", copy);
    // Each case changes only events[1] (the press of 0x06) in a fresh copy of the valid macro.
    m.events[1].kind = 2;
    QTest::newRow("a multimedia event") << bytes(m) << true << false;
    m = MacroStore::toRecord("copy", copy);
    m.events[1].kind = 7;
    QTest::newRow("an event of no kind") << bytes(m) << true << false;
    m = MacroStore::toRecord("copy", copy);
    m.events[1].action = 2;
    QTest::newRow("an event neither press nor release") << bytes(m) << true << false;
    m = MacroStore::toRecord("copy", copy);
    m.events[1].code = 0x0106;
    QTest::newRow("a code of two bytes") << bytes(m) << true << false;
    m = MacroStore::toRecord("copy", copy);
    m.events[1].delay = MacroStore::pauseMaxMs + 1;
    QTest::newRow("a pause past the record's") << bytes(m) << true << false;
    // Slots past the count are never played.
    m = MacroStore::toRecord("copy", copy);
    // The macro has five events, so slot 10 is past slotCount and an invalid kind there changes
    // nothing.
    m.events[10].kind = 7;
    QTest::newRow("a stale slot past the count") << bytes(m) << true << true;

    // A macro out of force is never played nor shown.
    QTest::newRow("empty name, not in force") << bytes(MacroRecord{}) << false << true;
    QTest::newRow("name with U+202E, not in force") << named(QString::fromUtf8("ab\u202Ecd"), copy) << false << true;
}

void ConfigFileTest::macros()
{
    QFETCH(QByteArray, macro);
    QFETCH(bool, inForce);
    QFETCH(bool, accepted);

    FlashDataMap record = sampleRecord(4, 1);
    // In force, the function names button 3 itself and repeats once. Out of force, the valid mouse
    // button 8 is used.
    record.buttonFunctions[3] =
        inForce ? ButtonFunction{buttonfn::Macro, 3, 1} : ButtonFunction{buttonfn::MouseButton, 8, 0};
    // Copies exactly the record's size from the row's bytes into button 3's macro slot.
    std::memcpy(&record.macros[3], macro.constData(), sizeof record.macros[3]);
    QCOMPARE(parseRecord(record), accepted ? 0 : 2);
}

// Whatever the program itself puts on a mouse goes out in an export and
// comes back whole: the simulated mouse's factory record, every model's
// catalogue defaults (as a mouse reset to them holds them, and as the
// button page writes them), every multimedia key, the longest combination
// and a macro of as many events as its record holds.
void ConfigFileTest::recordsTheProgramMakesRoundTrip_data()
{
    QTest::addColumn<FlashDataMap>("record");

    QTest::newRow("factory record") << hidusb::dump::factoryRecord();

    // Reads the catalogue from its file next to the application, as a separate instance from the
    // shared one modelCount() uses.
    ConfigIni catalogue(QCoreApplication::applicationDirPath() + QStringLiteral("/usersetting/Config.ini"));
    const int models = catalogue.value(QStringLiteral("Option"), QStringLiteral("DeviceTotal")).toInt();
    QVERIFY(models >= 3);
    for (int n = 1; n <= models; ++n) {
        const QString group = QStringLiteral("Drive") + QString::number(n);
        FlashDataMap asListed = hidusb::dump::factoryRecord();
        FlashDataMap asWritten = asListed;
        // Each button's default is a KeyParam<n> list with n counted from 1. Its first three items
        // are hexadecimal type, p1 and p2; any of them failing to parse fails the row.
        for (int b = 0; b < buttonfn::kButtonCount; ++b) {
            const QStringList items = catalogue.valueList(group, QStringLiteral("KeyParam") + QString::number(b + 1));
            QVERIFY2(items.size() >= 3, qPrintable(group));
            bool ok[3] = {};
            const ButtonFunction listed = {quint8(items.at(0).trimmed().toInt(&ok[0], 16)),
                                           quint8(items.at(1).trimmed().toInt(&ok[1], 16)),
                                           quint8(items.at(2).trimmed().toInt(&ok[2], 16))};
            QVERIFY(ok[0] && ok[1] && ok[2]);
            asListed.buttonFunctions[b] = listed;
            asWritten.buttonFunctions[b] = listed;
            // Only key combination defaults need a key sequence record as well.
            if (listed.type != buttonfn::KeyCombination)
                continue;
            std::optional<KeyComboRecord> keys;
            // A fourth item is the combination's text. Without one, p2 must be the low byte of a
            // multimedia key, whose record is used.
            if (items.size() == 4) {
                keys = buttonfn::parseKeyCombination(items.at(3).trimmed());
            } else if (const keytable::ConsumerKey *key = keytable::consumerKeyByLowByte(listed.p2)) {
                keys = buttonfn::makeConsumerKeyRecord(key->usage);
            }
            QVERIFY2(keys, qPrintable(group));
            asListed.keyCombos[b] = *keys;
            asWritten.keyCombos[b] = *keys;
            // The written form keeps the keys but clears p1 and p2 to zero, as the button page
            // writes a key combination. The listed form keeps the catalogue's p2, which must then
            // name a multimedia key to be accepted.
            asWritten.buttonFunctions[b] = {buttonfn::KeyCombination, 0, 0};
        }
        QTest::addRow("%s defaults as listed", qPrintable(group)) << asListed;
        QTest::addRow("%s defaults as written", qPrintable(group)) << asWritten;
    }

    FlashDataMap keys = hidusb::dump::factoryRecord();
    // Puts one multimedia key on each button, up to the smaller of the key count and the button
    // count.
    for (int i = 0; i < keytable::consumerKeyCount() && i < buttonfn::kButtonCount; ++i) {
        keys.buttonFunctions[i] = {buttonfn::KeyCombination, 0, 0};
        keys.keyCombos[i] = buttonfn::makeConsumerKeyRecord(keytable::consumerKeyAt(i).usage);
    }
    // Whether button 15's combination is in force depends on whether the loop above reached button
    // 15. Either way the record has to come back unchanged.
    keys.keyCombos[15] = *buttonfn::parseKeyCombination(QStringLiteral("Ctrl+Alt+Del"));
    QTest::newRow("multimedia keys and a combination") << keys;

    FlashDataMap macro = hidusb::dump::factoryRecord();
    QVector<MacroEvent> events;
    // Each pass adds a press, a 1-second-or-longest pause and a release, cycling usages 0x04
    // upward through 26 keys.
    for (int i = 0; i < MacroStore::recordEventMax / 2; ++i)
        events << MacroEvent::key(1, 0x04 + i % 26, true) << MacroEvent::delay(MacroStore::pauseMaxMs)
               << MacroEvent::key(1, 0x04 + i % 26, false);
    // The macro names its own button 9 and uses the repeat mode untilAnyPressed.
    macro.buttonFunctions[9] = {buttonfn::Macro, 9, quint8(MacroStore::untilAnyPressed)};
    // The name is exactly thirty characters, the longest the field holds.
    macro.macros[9] = MacroStore::toRecord(QStringLiteral("a name of thirty bytes, full!!"), events);
    // Confirms the events filled the macro's record to exactly recordEventMax slots, so the row
    // tests a full record.
    QCOMPARE(int(macro.macros[9].slotCount), MacroStore::recordEventMax);
    QTest::newRow("macro of seventy events") << macro;
}

void ConfigFileTest::recordsTheProgramMakesRoundTrip()
{
    QFETCH(FlashDataMap, record);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("export.bin"));
    // Writes through the program's own export path rather than exportedFile, so both the writer
    // and the parser are tested together.
    QVERIFY(writeConfigFile(name, QStringLiteral("3950"), record));
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    FlashDataMap back;
    // 0xAB in every byte makes a record that was only partly written fail the memcmp below.
    std::memset(&back, 0xAB, sizeof back);
    QCOMPARE(parseConfigFile(&file, drive1(), &back), 0);
    // The round trip keeps every byte, padding and unused fields included.
    QCOMPARE(std::memcmp(&back, &record, sizeof back), 0);
}

namespace {

// A record a page writes, and what was set in it.
struct Variant
{
    // A label for the failure message, naming the value that was set.
    QString what;
    FlashDataMap record;
};

// A light's list choice as its setter writes it: mode 0 switches the light
// off and keeps the stored effect, any other mode is stored and switches it
// on.
template <typename Light>
void chooseLightMode(Light &light, int mode)
{
    // Mode 0 only switches the light off. For example, with mode 2 stored, choosing 0 leaves mode
    // 2 and on 0; choosing 1 stores mode 1 with on 1.
    light.on = mode == 0 ? 0 : 1;
    if (mode != 0)
        light.mode = quint8(mode);
}

// Every value the pages of `model` write, one setting at a time, over the
// simulated mouse's record, each from the tables the pages take their
// choices from.
QVector<Variant> writtenVariants(const recordvalues::Model &model, const QString &setting)
{
    using namespace recordvalues;
    // Each variant differs from the factory record in one setting only, so a refusal points at
    // that setting.
    FlashDataMap base = hidusb::dump::factoryRecord();
    QVector<Variant> out;
    // `change` runs at once inside add. The lambdas below may therefore capture loop variables by
    // reference; storing them to call later would read variables that had moved on.
    const auto add = [&](const QString &what, const std::function<void(FlashDataMap &)> &change) {
        FlashDataMap r = base;
        change(r);
        out.append({what, r});
    };
    if (setting == QLatin1String("report rate")) {
        for (const ReportRate &rate : kReportRates)
            add(QString::number(rate.hz), [&](FlashDataMap &r) { r.reportRate = quint8(rate.code); });
    } else if (setting == QLatin1String("lift-off distance")) {
        // Sensors with a short lift-off distance get one more choice. Each choice index d goes
        // through lodCodeOf to the byte the page writes.
        const int distances = sensorHasShortLod(model.sensor) ? kShortLodDistance + 1 : kShortLodDistance;
        for (int d = 0; d < distances; ++d)
            add(QString::number(d), [&](FlashDataMap &r) { r.liftOffDistance = quint8(lodCodeOf(d)); });
    } else if (setting == QLatin1String("debounce")) {
        // Button and release debounce take every millisecond value below kDebounceChoiceCount. The
        // wheel's values come from its own table by index.
        for (int ms = 0; ms < kDebounceChoiceCount; ++ms) {
            add(QStringLiteral("button %1").arg(ms), [&](FlashDataMap &r) { r.debounceTime = quint8(ms); });
            add(QStringLiteral("release %1").arg(ms), [&](FlashDataMap &r) { r.releaseDebounce = quint8(ms); });
        }
        for (int i = 0; i < kWheelDebounceChoiceCount; ++i)
            add(QStringLiteral("wheel %1").arg(i),
                [&](FlashDataMap &r) { r.wheelDebounce = quint8(wheelDebounceMsAt(i)); });
    } else if (setting == QLatin1String("times")) {
        for (int i = 0; i < advanced::kSleepChoiceCount; ++i)
            add(QStringLiteral("sleep %1").arg(i),
                [&](FlashDataMap &r) { r.sleepTime = quint8(advanced::sleepCodeAt(i)); });
        // A performance time only applies with performance mode on, so both are set together.
        for (const int code : kPerformanceTimes)
            add(QStringLiteral("performance %1").arg(code), [&](FlashDataMap &r) {
                r.performance = 1;
                r.performanceTime = quint8(code);
            });
    } else if (setting == QLatin1String("modes and switches")) {
        // The corded sensor mode is skipped because the page only shows it. Writing it is refused
        // below.
        for (int mode = 0; mode < kSensorModeCount; ++mode)
            if (mode != kCordedSensorMode)
                add(QStringLiteral("sensor mode %1").arg(mode), [&](FlashDataMap &r) { r.modelChoose = quint8(mode); });
        // Pointers to the six on/off bytes, so one loop writes 0 and 1 into each.
        unsigned char FlashDataMap::*const switches[] = {
            &FlashDataMap::motionSync,         &FlashDataMap::straightLine, &FlashDataMap::rippleControl,
            &FlashDataMap::lightOffWhenMoving, &FlashDataMap::performance,  &FlashDataMap::fps20k};
        for (auto field : switches)
            for (const int on : {0, 1})
                add(QStringLiteral("switch %1").arg(on), [&](FlashDataMap &r) { r.*field = quint8(on); });
        // Bits 1 and 2 of `bits` select the left and right trigger bits. For example, 3 sets both
        // and 0 neither.
        for (int bits = 0; bits < 4; ++bits)
            add(QStringLiteral("trigger bits %1").arg(bits), [&](FlashDataMap &r) {
                r.triggerBits =
                    quint8((bits & 1 ? advanced::kLeftTriggerBit : 0) | (bits & 2 ? advanced::kRightTriggerBit : 0));
            });
        // Each angle from kAngleMin to kAngleMax is written together with angleSet 1.
        for (int angle = advanced::kAngleMin; angle <= advanced::kAngleMax; ++angle)
            add(QStringLiteral("angle %1").arg(angle), [&](FlashDataMap &r) {
                r.angle = qint8(angle);
                r.angleSet = 1;
            });
    } else if (setting == QLatin1String("lights")) {
        // Each list choice is tried over two different stored modes, so mode 0 has to keep either
        // one in place.
        for (const int stored : {1, 2})
            for (int mode = 0; mode < kDpiLedModeCount; ++mode)
                add(QStringLiteral("DPI LED %1 over %2").arg(mode).arg(stored), [&](FlashDataMap &r) {
                    r.dpiLed.mode = quint8(stored);
                    chooseLightMode(r.dpiLed, mode);
                });
        for (int step = 1; step <= kDpiLedBrightnessSteps; ++step)
            add(QStringLiteral("DPI LED brightness %1").arg(step),
                [&](FlashDataMap &r) { r.dpiLed.brightness = quint8(dpiLedBrightnessByte(step)); });
        for (int speed = kDpiLedSpeedMin; speed <= kDpiLedSpeedMax; ++speed)
            add(QStringLiteral("DPI LED speed %1").arg(speed),
                [&](FlashDataMap &r) { r.dpiLed.speed = quint8(speed); });
        for (const int stored : {1, 6})
            for (int mode = 0; mode < kMouseLightModeCount; ++mode)
                add(QStringLiteral("light %1 over %2").arg(mode).arg(stored), [&](FlashDataMap &r) {
                    r.mouseLight.mode = quint8(stored);
                    chooseLightMode(r.mouseLight, mode);
                });
        // One slider position sets speed, brightness and red together. Position 1, for example,
        // gives speed 0, brightness kLightSteps - 1 and red 25.
        for (int position = 1; position <= kLightSteps; ++position)
            add(QStringLiteral("light position %1").arg(position), [&](FlashDataMap &r) {
                r.mouseLight.speed = quint8(position - 1);
                r.mouseLight.brightness = quint8(kLightSteps - position);
                r.mouseLight.red = quint8(position * 25);
            });
    } else if (setting == QLatin1String("DPI stages")) {
        // Every DPI of the model's grid on every stage its editors show, with
        // every stage count and active stage.
        const DpiRange &range = model.dpiRange;
        // k counts every grid DPI across all segments, and stage = k % maxStages spreads them over
        // the stages. With eight stages, for example, the tenth DPI (k = 9) goes to stage 1, with
        // count 2 and active stage 1.
        int k = 0;
        for (int s = 0; s < range.segmentCount; ++s)
            for (int dpi = range.minOf(s); dpi <= range.maxOf(s); dpi += range.stepOf(s), ++k)
                add(QStringLiteral("%1 DPI").arg(dpi), [&](FlashDataMap &r) {
                    // The lambda runs before the loop's ++k, so it sees this DPI's own k.
                    const int stage = k % model.maxStages;
                    r.dpiStages[stage] = stageOf(model, dpi, r.dpiStages[stage]);
                    // The count is always stage + 1 and the active stage is the last one, so the
                    // active stage stays below the count.
                    r.dpiStageCount = quint8(stage + 1);
                    r.activeDpiStage = quint8(stage);
                });
    } else if (setting == QLatin1String("buttons")) {
        // For every button: each plain option's triple, each DPI lock code the model's sensor
        // offers, and macros in five repeat modes.
        for (int b = 0; b < buttonfn::kButtonCount; ++b) {
            for (const buttonfn::PlainOption &o : buttonfn::plainOptions())
                add(QStringLiteral("%1 on %2").arg(QLatin1String(o.object)).arg(b), [&](FlashDataMap &r) {
                    r.buttonFunctions[b] = {o.type, o.p1, o.p2};
                });
            for (const int code : buttonfn::dpiLockCodes(model.table, model.sensor))
                add(QStringLiteral("DPI lock %1 on %2").arg(code).arg(b), [&](FlashDataMap &r) {
                    r.buttonFunctions[b] = {buttonfn::DpiLock, quint8(code), 0};
                });
            for (const int mode : {1, 250, 253, 254, 255})
                add(QStringLiteral("macro mode %1 on %2").arg(mode).arg(b), [&](FlashDataMap &r) {
                    // The macro names its own button as p1 and gets a valid name "m<b>" with a
                    // press, a 5 ms pause and a release of usage 0x04 + b.
                    r.buttonFunctions[b] = {buttonfn::Macro, quint8(b), quint8(mode)};
                    r.macros[b] = MacroStore::toRecord(QStringLiteral("m%1").arg(b),
                                                       {MacroEvent::key(1, 0x04 + b, true), MacroEvent::delay(5),
                                                        MacroEvent::key(1, 0x04 + b, false)});
                });
        }
        // Fire key on button 10: the lowest interval, the one after it, a middle one and the
        // highest, each with 0 to 3 shots.
        for (const int interval : {10, 11, 128, 255})
            for (int count = 0; count <= 3; ++count)
                add(QStringLiteral("fire key %1 %2").arg(interval).arg(count), [&](FlashDataMap &r) {
                    r.buttonFunctions[10] = {buttonfn::FireKey, quint8(interval), quint8(count)};
                });
        // Every multimedia key of the key table, on button 5.
        for (int i = 0; i < keytable::consumerKeyCount(); ++i)
            add(QLatin1String(keytable::consumerKeyAt(i).option), [&](FlashDataMap &r) {
                r.buttonFunctions[5] = {buttonfn::KeyCombination, 0, 0};
                r.keyCombos[5] = buttonfn::makeConsumerKeyRecord(keytable::consumerKeyAt(i).usage);
            });
        // Every key the combination dialog can name, alone and with two
        // more keys before it.
        for (int i = 0; i < keytable::keyCount(); ++i) {
            const keytable::Key &key = keytable::keyAt(i);
            // Only keys the combination dialog can name are tried: a name, non-empty text, and a
            // lookup by that text that succeeds.
            if (!key.hasName() || key.text().isEmpty() || !keytable::comboKeyByName(key.text()))
                continue;
            for (const QString &text : {key.text(), QStringLiteral("Ctrl+Shift+") + key.text()}) {
                const std::optional<KeyComboRecord> keys = buttonfn::parseKeyCombination(text);
                // Text that does not parse gives the dialog no record, so there is nothing to
                // write.
                if (!keys)
                    continue;
                add(text, [&](FlashDataMap &r) {
                    r.buttonFunctions[6] = {buttonfn::KeyCombination, 0, 0};
                    r.keyCombos[6] = *keys;
                });
            }
        }
        // Modifier-only and fixed combinations on button 7; each is dereferenced as parsed.
        for (const QString &text : {QStringLiteral("Shift+Ctrl+Alt"), QStringLiteral("Win+Num+"),
                                    QStringLiteral("Alt+F4"), QStringLiteral("Ctrl+Shift+Alt+Win")})
            add(text, [&](FlashDataMap &r) {
                r.buttonFunctions[7] = {buttonfn::KeyCombination, 0, 0};
                r.keyCombos[7] = *buttonfn::parseKeyCombination(text);
            });
    }
    return out;
}

// Whole-record bytes, so QVERIFY2 can compare two records and still report the variant's name.
QByteArray bytesOf(const FlashDataMap &r)
{
    return QByteArray(reinterpret_cast<const char *>(&r), sizeof r);
}

} // namespace

// Every value a page of a model offers, set through the page's own table,
// goes out in an export and comes back whole for that model.
void ConfigFileTest::everyValueThePagesWriteImports_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("setting");
    // A failed QVERIFY in a data function aborts the whole test function before any row runs.
    QVERIFY(modelCount() >= 3);
    // One row per model and setting. The setting strings must match those writtenVariants tests
    // exactly, or the row gets no variants and fails.
    for (int m = 0; m < modelCount(); ++m)
        for (const char *setting : {"report rate", "lift-off distance", "debounce", "times", "modes and switches",
                                    "lights", "DPI stages", "buttons"})
            QTest::addRow("Drive%d %s", m + 1, setting) << m << QString::fromLatin1(setting);
}

void ConfigFileTest::everyValueThePagesWriteImports()
{
    QFETCH(int, model);
    QFETCH(QString, setting);

    const recordvalues::Model shown = recordvalues::catalogueModel(model);
    // A model without a sensor name, a valid DPI range or any DPI lock code would leave some
    // settings with nothing to write.
    QVERIFY(!shown.sensor.isEmpty() && shown.dpiRange.valid());
    QVERIFY(!buttonfn::dpiLockCodes(shown.table, shown.sensor).isEmpty());
    const QVector<Variant> variants = writtenVariants(shown, setting);
    QVERIFY(!variants.isEmpty());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("export.bin"));
    // Each variant overwrites the same file and is read back against the model it was written for.
    for (const Variant &v : variants) {
        QVERIFY2(writeConfigFile(name, shown.sensor, v.record), qPrintable(v.what));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        FlashDataMap back;
        std::memset(&back, 0xAB, sizeof back);
        // Rejection and byte differences are checked separately, so the message says which of the
        // two failed.
        QVERIFY2(parseConfigFile(&file, shown, &back) == 0, qPrintable(v.what));
        QVERIFY2(bytesOf(back) == bytesOf(v.record), qPrintable(v.what));
    }
}

namespace {

// The simulated mouse's record as the export of a model holds it, with the
// most stages the model has.
FlashDataMap modelRecord(const recordvalues::Model &model)
{
    // The most stages the model has, with stage 0 active, is valid for every model. It is the base
    // for the refusal rows.
    FlashDataMap r = hidusb::dump::factoryRecord();
    r.dpiStageCount = quint8(model.maxStages);
    r.activeDpiStage = 0;
    return r;
}

} // namespace

// Files made by hand that put on a button what no page writes, or settings
// no page shows: each is refused for every model, with the notice of a file
// that does not match the device, and nothing of it is taken.
void ConfigFileTest::craftedFilesAreRefused_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<FlashDataMap>("record");

    for (int m = 0; m < modelCount(); ++m) {
        const recordvalues::Model model = recordvalues::catalogueModel(m);
        const FlashDataMap base = modelRecord(model);
        // The base must be accepted, so any refusal in the rows below comes from the one change
        // made.
        QCOMPARE(parseRecord(base, model), 0);

        FlashDataMap r = base;
        r.buttonFunctions[5] = {buttonfn::KeyCombination, 0, 0};
        // Six keys typed one after another instead of held together: every slot used, in an order
        // the dialog never writes.
        r.keyCombos[5] = keySequence(6, {keyEvent(0, 1, 0x04), keyEvent(1, 1, 0x04), keyEvent(0, 1, 0x05),
                                         keyEvent(1, 1, 0x05), keyEvent(0, 1, 0x06), keyEvent(1, 1, 0x06)});
        QTest::addRow("Drive%d: a key combination typed in turn", m + 1) << m << r;

        r = base;
        r.buttonFunctions[5] = {buttonfn::KeyCombination, 0, 0};
        r.keyCombos[5] = KeyComboRecord{};
        QTest::addRow("Drive%d: a key combination with no events", m + 1) << m << r;

        r = base;
        r.buttonFunctions[5] = {buttonfn::Macro, 5, 1};
        r.macros[5] = MacroRecord{};
        QTest::addRow("Drive%d: a macro of no name and no events", m + 1) << m << r;

        r = base;
        // Code ff is a DPI lock code no option writes.
        r.buttonFunctions[5] = {buttonfn::DpiLock, 0xFF, 0};
        QTest::addRow("Drive%d: a DPI lock at code ff", m + 1) << m << r;

        r = base;
        r.buttonFunctions[5] = {buttonfn::Macro, 5, 1};
        r.macros[5] = MacroStore::toRecord(QString::fromUtf8("evil\u202Etxt\nname"),
                                           {MacroEvent::key(1, 0x04, true), MacroEvent::key(1, 0x04, false)});
        QTest::addRow("Drive%d: a macro named with U+202E and a line break", m + 1) << m << r;

        r = base;
        // Sets every settings byte before the button functions to ff.
        std::memset(recordBytes(r), 0xFF, offsetof(FlashDataMap, buttonFunctions));
        // The stage count and active stage are put back so the file still passes the 0-stage and
        // active-stage checks, which give 1. Without this the active stage of ff would give 1, not
        // the expected 2.
        r.dpiStageCount = quint8(model.maxStages);
        r.activeDpiStage = 0;
        QTest::addRow("Drive%d: bytes 0-106 all ff, the stages kept", m + 1) << m << r;
    }
}

void ConfigFileTest::craftedFilesAreRefused()
{
    QFETCH(int, model);
    QFETCH(FlashDataMap, record);

    const recordvalues::Model shown = recordvalues::catalogueModel(model);
    QByteArray file = exportedFile("Derez", shown.sensor.toUtf8(), record);
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    FlashDataMap out;
    std::memset(&out, 0xAB, sizeof out);
    const FlashDataMap before = out;
    // Every crafted file must give the mismatch result and leave the output untouched.
    QCOMPARE(parseConfigFile(&buffer, shown, &out), 2);
    QCOMPARE(std::memcmp(&out, &before, sizeof out), 0);
}

// One setting at a time outside what the pages of the model write: refused
// with the notice of a stage count the model does not have. Where a choice
// belongs to some models only, the models that offer it take it.
void ConfigFileTest::settingsNoPageWrites_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<FlashDataMap>("record");
    QTest::addColumn<int>("expected");

    for (int m = 0; m < modelCount(); ++m) {
        const recordvalues::Model model = recordvalues::catalogueModel(m);
        const FlashDataMap base = modelRecord(model);
        // Each row changes one thing in a fresh copy of the model's base record.
        const auto row = [&](const char *what, int expected, const std::function<void(FlashDataMap &)> &change) {
            FlashDataMap r = base;
            change(r);
            QTest::addRow("Drive%d: %s", m + 1, what) << m << r << expected;
        };
        // Report rate codes 0, 3 and 128 are outside what the rate page writes.
        row("report rate code 3", 2, [](FlashDataMap &r) { r.reportRate = 3; });
        row("report rate code 0", 2, [](FlashDataMap &r) { r.reportRate = 0; });
        row("report rate code 128", 2, [](FlashDataMap &r) { r.reportRate = 128; });
        row("trigger bit 4", 2, [](FlashDataMap &r) { r.triggerBits = 4; });
        row("lift-off distance 0", 2, [](FlashDataMap &r) { r.liftOffDistance = 0; });
        // 0.7 mm is on the list of the "3950" alone.
        row("lift-off distance 0.7 mm", recordvalues::sensorHasShortLod(model.sensor) ? 0 : 2,
            [](FlashDataMap &r) { r.liftOffDistance = 3; });
        row("lift-off distance 4", 2, [](FlashDataMap &r) { r.liftOffDistance = 4; });
        row("debounce 31 ms", 2, [](FlashDataMap &r) { r.debounceTime = 31; });
        row("key-release debounce 31 ms", 2, [](FlashDataMap &r) { r.releaseDebounce = 31; });
        row("wheel debounce 0", 2, [](FlashDataMap &r) { r.wheelDebounce = 0; });
        row("wheel debounce 15 ms", 2, [](FlashDataMap &r) { r.wheelDebounce = 15; });
        row("wheel debounce 110 ms", 2, [](FlashDataMap &r) { r.wheelDebounce = 110; });
        row("sleep time code 2", 2, [](FlashDataMap &r) { r.sleepTime = 2; });
        // The eleven-step slider's codes belong to a layout no page shows.
        row("sleep time of the slider, 40 min", 2, [](FlashDataMap &r) { r.sleepTime = 240; });
        row("performance time code 2", 2, [](FlashDataMap &r) { r.performanceTime = 2; });
        row("performance time code 0", 2, [](FlashDataMap &r) { r.performanceTime = 0; });
        // The corded entry is only shown.
        row("sensor mode 2", 2, [](FlashDataMap &r) { r.modelChoose = 2; });
        row("sensor mode ff", 2, [](FlashDataMap &r) { r.modelChoose = 0xFF; });
        row("motion sync 2", 2, [](FlashDataMap &r) { r.motionSync = 2; });
        row("angle snapping 2", 2, [](FlashDataMap &r) { r.straightLine = 2; });
        row("ripple control ff", 2, [](FlashDataMap &r) { r.rippleControl = 0xFF; });
        row("light off while moving 2", 2, [](FlashDataMap &r) { r.lightOffWhenMoving = 2; });
        row("performance mode 2", 2, [](FlashDataMap &r) { r.performance = 2; });
        row("20K mode 2", 2, [](FlashDataMap &r) { r.fps20k = 2; });
        // One past each end of the angle range is refused.
        row("angle 31", 2, [](FlashDataMap &r) { r.angle = 31; });
        row("angle -31", 2, [](FlashDataMap &r) { r.angle = -31; });
        row("angle set 2", 2, [](FlashDataMap &r) { r.angleSet = 2; });
        row("DPI LED on 2", 2, [](FlashDataMap &r) { r.dpiLed.on = 2; });
        // The light switched on with mode 0 is refused, because the setter never stores mode 0.
        row("DPI LED on in mode off", 2, [](FlashDataMap &r) { r.dpiLed.mode = 0; });
        row("DPI LED mode 3", 2, [](FlashDataMap &r) { r.dpiLed.mode = 3; });
        // A mode outside the list is refused even while the LED is off.
        row("DPI LED mode 3, switched off", 2, [](FlashDataMap &r) {
            r.dpiLed.on = 0;
            r.dpiLed.mode = 3;
        });
        row("DPI LED brightness off its steps", 2, [](FlashDataMap &r) { r.dpiLed.brightness = 17; });
        row("DPI LED speed 0", 2, [](FlashDataMap &r) { r.dpiLed.speed = 0; });
        row("DPI LED speed 6", 2, [](FlashDataMap &r) { r.dpiLed.speed = 6; });
        row("light on 2", 2, [](FlashDataMap &r) { r.mouseLight.on = 2; });
        row("light on in mode off", 2, [](FlashDataMap &r) { r.mouseLight.mode = 0; });
        row("light mode 7", 2, [](FlashDataMap &r) { r.mouseLight.mode = 7; });
        row("light speed 10", 2, [](FlashDataMap &r) { r.mouseLight.speed = 10; });
        row("light brightness 10", 2, [](FlashDataMap &r) { r.mouseLight.brightness = 10; });
        // Unused bytes are not settings: whatever the mouse keeps there stays.
        row("unused bytes", 0, [](FlashDataMap &r) {
            r.unused3 = 0xFF;
            std::memset(r.unused17, 0xFF, sizeof r.unused17);
            std::memset(r.unused45, 0xFF, sizeof r.unused45);
            r.unused155 = 0xFF;
        });

        // DPI stages: the codes of the model's grid only, on every stage its
        // editors show, whether in use or not.
        const DpiRange &range = model.dpiRange;
        const int last = model.maxStages - 1;
        // The ends of the grid on the last stage the editors show are both accepted.
        row("a stage at the lowest DPI", 0,
            [&](FlashDataMap &r) { r.dpiStages[last] = stageOf(model, range.lowest(), r.dpiStages[last]); });
        row("a stage at the highest DPI", 0,
            [&](FlashDataMap &r) { r.dpiStages[last] = stageOf(model, range.highest(), r.dpiStages[last]); });
        row("a stage code ff, flags ff", 2, [&](FlashDataMap &r) {
            r.dpiStages[0].xCode = r.dpiStages[0].yCode = 0xFF;
            r.dpiStages[0].codeFlags = 0xFF;
        });
        // The stage is past the count of 1 but within the model's stages, so it is still checked
        // and refused.
        row("a stage not in use at code ff, flags ff", 2, [&](FlashDataMap &r) {
            r.dpiStageCount = 1;
            r.dpiStages[last].xCode = r.dpiStages[last].yCode = 0xFF;
            r.dpiStages[last].codeFlags = 0xFF;
        });
        // Stages past the model's maximum are ignored. For an eight-stage model the loop writes
        // nothing and the row is the base record itself.
        row("a stage past the model's at code ff", 0, [&](FlashDataMap &r) {
            for (int s = model.maxStages; s < 8; ++s) {
                r.dpiStages[s].xCode = r.dpiStages[s].yCode = 0xFF;
                r.dpiStages[s].codeFlags = 0xFF;
            }
        });
        row("a stage with another code on its y axis", 2, [&](FlashDataMap &r) { ++r.dpiStages[1].yCode; });
        row("a stage with flags no DPI of it has", 2, [&](FlashDataMap &r) { r.dpiStages[1].codeFlags = 0x80; });
        // Table-driven sensors accept only the codes their table names; 0x09 is taken as one that
        // is not named.
        if (model.table.isTableSensor(model.sensor)) {
            row("a code the sensor's table does not name", 2,
                [&](FlashDataMap &r) { r.dpiStages[1].xCode = r.dpiStages[1].yCode = 0x09; });
        } else {
            // One step past the highest DPI, and one below the lowest, as
            // the encoder would write them were they on the grid.
            const DpiCode above = encodeStageDpi(model.table, range, model.sensor,
                                                 range.highest() + range.stepOf(range.segmentCount - 1), 0);
            row("a stage one step past the highest DPI", 2, [&](FlashDataMap &r) {
                r.dpiStages[1].xCode = r.dpiStages[1].yCode = quint8(above.code);
                r.dpiStages[1].codeFlags = quint8(above.flags);
            });
            // Code 0 with no flags is 50 DPI by the DPI / 50 - 1 formula, so it only lies outside
            // the grid when the lowest DPI is above 50.
            if (range.lowest() > 50)
                row("a stage below the lowest DPI", 2, [&](FlashDataMap &r) {
                    r.dpiStages[1].xCode = r.dpiStages[1].yCode = 0;
                    r.dpiStages[1].codeFlags = 0;
                });
        }
        for (int s = 1; s < range.segmentCount; ++s) {
            // A DPI between two segments, coded as below the upper one.
            const int gap = range.maxOf(s - 1) + 50;
            // Segments with no gap between them add no row.
            if (gap < range.minOf(s))
                row("a stage between two segments", 2, [&](FlashDataMap &r) {
                    r.dpiStages[1].xCode = r.dpiStages[1].yCode = quint8(gap / 50 - 1);
                    r.dpiStages[1].codeFlags = 0;
                });
        }
        // One stage more than the model has is a mismatch (2), not a broken file.
        row("stage count past the model's", 2, [&](FlashDataMap &r) { r.dpiStageCount = quint8(model.maxStages + 1); });
    }
}

void ConfigFileTest::settingsNoPageWrites()
{
    QFETCH(int, model);
    QFETCH(FlashDataMap, record);
    QFETCH(int, expected);

    QCOMPARE(parseRecord(record, recordvalues::catalogueModel(model)), expected);
}

void ConfigFileTest::readsFileOfOpenModel()
{
    // The model comes from the open device's catalogue group "Drive1".
    DeviceAllInfo open;
    // readConfigFile reads the open device from the global currentDevice, so the test sets it
    // before each call.
    open.modelIndex = 0;
    currentDevice = open;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("config.bin"));
    const FlashDataMap record = sampleRecord(2, 1);
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(exportedFile("Derez", "3950", record));
    file.close();
    // 4 + 12 + 4 + 12 + 4 bytes of header plus a record of 10460 bytes.
    QCOMPARE(QFileInfo(name).size(), qint64(10496));

    FlashDataMap out;
    QCOMPARE(readConfigFile(name, &out), 0);
    QCOMPARE(std::memcmp(&out, &record, sizeof out), 0);

    // Another model of the catalogue uses another sensor name.
    open.modelIndex = 1;
    currentDevice = open;
    // The same file under the second model fails the sensor name check.
    QCOMPARE(readConfigFile(name, &out), 2);
}

void ConfigFileTest::rateHeldToTheOpenLink_data()
{
    // linkCode is the open device's link, and hz is the report rate put in the file.
    QTest::addColumn<int>("linkCode");
    QTest::addColumn<int>("hz");
    QTest::addColumn<int>("expected");
    // A receiver whose rate page stops at 1000 Hz.
    QTest::newRow("link 0, 1000 Hz") << 0 << 1000 << 0;
    QTest::newRow("link 0, 2000 Hz") << 0 << 2000 << 2;
    QTest::newRow("link 0, 8000 Hz") << 0 << 8000 << 2;
    QTest::newRow("link 2, 4000 Hz") << 2 << 4000 << 2;
    // Links that offer some or all of the high rates.
    QTest::newRow("link 4, 2000 Hz") << 4 << 2000 << 0;
    QTest::newRow("link 4, 4000 Hz") << 4 << 4000 << 2;
    QTest::newRow("link 1, 4000 Hz") << 1 << 4000 << 0;
    QTest::newRow("link 1, 8000 Hz") << 1 << 8000 << 2;
    QTest::newRow("link 5, 8000 Hz") << 5 << 8000 << 0;
    QTest::newRow("link 3, 8000 Hz") << 3 << 8000 << 0;
}

// An imported rate the open device's rate page does not offer would be sent
// and then shown as no rate at all: it does not match the device.
void ConfigFileTest::rateHeldToTheOpenLink()
{
    QFETCH(int, linkCode);
    QFETCH(int, hz);
    QFETCH(int, expected);
    DeviceAllInfo open;
    open.modelIndex = 0;
    open.linkCode = quint8(linkCode);
    currentDevice = open;
    FlashDataMap record = sampleRecord(2, 1);
    // Looks up the rate code with that frequency. If no rate matches, the record keeps
    // sampleRecord's code 2.
    for (const recordvalues::ReportRate &rate : recordvalues::kReportRates)
        if (rate.hz == hz)
            record.reportRate = quint8(rate.code);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("config.bin"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(exportedFile("Derez", "3950", record));
    file.close();

    FlashDataMap out;
    // The rate is checked against the open link only through readConfigFile, which reads
    // currentDevice.
    QCOMPARE(readConfigFile(name, &out), expected);
    // A refused file is not compared, because only the result code is tested then.
    if (expected == 0)
        QCOMPARE(std::memcmp(&out, &record, sizeof out), 0);
}

void ConfigFileTest::missingFileIsResultOne()
{
    FlashDataMap out;
    // A path that cannot be opened gives the broken-file result, not a mismatch.
    QCOMPARE(readConfigFile(QStringLiteral("/nonexistent/folder/config.bin"), &out), 1);
}

// A FIFO chosen as the file to import is no configuration file; opening it
// for reading would wait for a writer for good.
void ConfigFileTest::fifoIsResultOne()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("config.bin"));
    // mkfifo returns 0 on success; the FIFO is made with owner read and write only.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    FlashDataMap out;
    // readConfigFile runs between the watchdog's construction and stop(). The check after it fails
    // if the watchdog fired, which the failure message ties to an open that waited for a writer.
    FifoWatchdog watchdog(fifo);
    const int result = readConfigFile(fifo, &out);
    watchdog.stop();
    QVERIFY2(!watchdog.fired(), "the open waited for a writer");
    // A FIFO is refused as not being a configuration file.
    QCOMPARE(result, 1);
}

VELMORAX_TEST_GUILESS_MAIN(ConfigFileTest)
#include "tst_configfile.moc"
