// Reading exported configuration files: what is accepted, what is refused
// and with which result, and that a refused file never fills the record.

#include "app/configini.h"
#include "app/macrostore.h"
#include "device/buttonfunction.h"
#include "device/configfile.h"
#include "device/devicestate.h"
#include "platform/hidusb/dumpformat.h"
#include "platform/keys/keytable.h"
#include "support/fifowatchdog.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QDataStream>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include <sys/stat.h>

namespace {

QByteArray field(const QByteArray &text, int length)
{
    QByteArray out = text.left(length);
    out.append(QByteArray(length - out.size(), '\0'));
    return out;
}

// Settings of a varied pattern; buttons as the program writes them: the
// factory functions, a key combination on button 12, its own macro on 13.
FlashDataMap sampleRecord(int stages, int active)
{
    FlashDataMap record;
    std::memset(&record, 0, sizeof record);
    unsigned char *bytes = recordBytes(record);
    for (int i = 0; i < int(offsetof(FlashDataMap, buttonFunctions)); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    bytes[1] = static_cast<unsigned char>(stages);
    bytes[2] = static_cast<unsigned char>(active);
    for (int b = 0; b < buttonfn::kButtonCount; ++b)
        record.buttonFunctions[b] = buttonfn::factoryFunction(b);
    record.buttonFunctions[12] = {buttonfn::KeyCombination, 0, 0};
    record.keyCombos[12] = *buttonfn::parseKeyCombination(QStringLiteral("Ctrl+Shift+A"));
    record.buttonFunctions[13] = {buttonfn::Macro, 13, 3};
    record.macros[13] =
        MacroStore::toRecord(QStringLiteral("copy"),
                             {MacroEvent::key(1, 0x06, true), MacroEvent::delay(20), MacroEvent::key(1, 0x06, false)});
    return record;
}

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
    KeyComboRecord keys{};
    keys.count = quint8(count);
    for (int i = 0; i < events.size() && i < 6; ++i)
        keys.events[i] = events.at(i);
    return keys;
}

// The file as the button page's export writes it.
QByteArray exportedFile(const QByteArray &tag, const QByteArray &sensor, const FlashDataMap &record)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    const QByteArray t = field(tag, 12);
    const QByteArray s = field(sensor, 12);
    stream.writeBytes(t.constData(), uint(t.size()));
    stream.writeBytes(s.constData(), uint(s.size()));
    stream.writeBytes(reinterpret_cast<const char *>(&record), uint(sizeof record));
    return out;
}

QByteArray rawField(quint32 length, const QByteArray &bytes)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << length;
    out.append(bytes);
    return out;
}

} // namespace

Q_DECLARE_METATYPE(KeyComboRecord)
Q_DECLARE_METATYPE(FlashDataMap)

class ConfigFileTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void buttonFunctions_data();
    void buttonFunctions();
    void keySequences_data();
    void keySequences();
    void recordsTheProgramMakesRoundTrip_data();
    void recordsTheProgramMakesRoundTrip();
    void readsFileOfOpenModel();
    void missingFileIsResultOne();
    void fifoIsResultOne();
};

void ConfigFileTest::parse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");

    const FlashDataMap good = sampleRecord(4, 1);
    const QByteArray valid = exportedFile("Derez", "3950", good);
    QTest::newRow("exported by the same model") << valid << 0;
    QTest::newRow("stage count equal to the model's maximum") << exportedFile("Derez", "3950", sampleRecord(8, 7)) << 0;
    QTest::newRow("one stage") << exportedFile("Derez", "3950", sampleRecord(1, 0)) << 0;
    QTest::newRow("trailing bytes after the record") << valid + QByteArray(5, 'x') << 0;

    QTest::newRow("another sensor") << exportedFile("Derez", "3395", good) << 2;
    QTest::newRow("sensor name with a letter more") << exportedFile("Derez", "3950a", good) << 2;
    QTest::newRow("more stages than the model has") << exportedFile("Derez", "3950", sampleRecord(9, 0)) << 2;
    QTest::newRow("stage count 255") << exportedFile("Derez", "3950", sampleRecord(255, 0)) << 2;

    // Buttons the program never gives the mouse: a function of no option, a
    // key held down for good, counts past their records.
    FlashDataMap damaged = good;
    std::memset(damaged.buttonFunctions, 0xFF, sizeof damaged.buttonFunctions);
    QTest::newRow("every button function ff ff ff") << exportedFile("Derez", "3950", damaged) << 1;
    damaged = good;
    damaged.buttonFunctions[3] = {buttonfn::KeyCombination, 0, 0};
    damaged.keyCombos[3] = keySequence(2, {keyEvent(0, 0, 0x02), keyEvent(0, 1, 0x04)});
    QTest::newRow("Shift and A pressed, never released") << exportedFile("Derez", "3950", damaged) << 1;
    for (const int count : {7, 255}) {
        damaged = good;
        damaged.keyCombos[12].count = quint8(count);
        QTest::addRow("key sequence count %d", count) << exportedFile("Derez", "3950", damaged) << 1;
    }
    for (const int count : {71, 255}) {
        damaged = good;
        damaged.macros[13].slotCount = quint8(count);
        QTest::addRow("macro count %d", count) << exportedFile("Derez", "3950", damaged) << 1;
    }

    QTest::newRow("other tag") << exportedFile("Dxrez", "3950", good) << 1;
    QTest::newRow("no stages") << exportedFile("Derez", "3950", sampleRecord(0, 0)) << 1;
    QTest::newRow("active stage past the count") << exportedFile("Derez", "3950", sampleRecord(3, 3)) << 1;
    QTest::newRow("empty file") << QByteArray() << 1;
    QTest::newRow("garbage") << QByteArray("this is not a configuration file at all, just text") << 1;
    QTest::newRow("truncated in the first length") << valid.left(2) << 1;
    QTest::newRow("truncated in the tag") << valid.left(10) << 1;
    QTest::newRow("truncated in the sensor name") << valid.left(25) << 1;
    QTest::newRow("truncated in the record") << valid.left(valid.size() - 1) << 1;
    QTest::newRow("record length field only") << valid.left(36) << 1;

    const QByteArray tagField = rawField(12, field("Derez", 12));
    const QByteArray sensorField = rawField(12, field("3950", 12));
    const QByteArray recordBytesField(reinterpret_cast<const char *>(&good), sizeof good);
    QTest::newRow("record one byte short")
        << tagField + sensorField + rawField(10459, recordBytesField.left(10459)) << 1;
    QTest::newRow("record one byte long") << tagField + sensorField + rawField(10461, recordBytesField + 'x') << 1;
    QTest::newRow("record length claims 4 GB") << tagField + sensorField + rawField(0xFFFFFFFEu, recordBytesField) << 1;
    QTest::newRow("null record field") << tagField + sensorField + rawField(0xFFFFFFFFu, QByteArray()) << 1;
    QTest::newRow("tag length claims 4 GB") << rawField(0xFFFFFFF0u, field("Derez", 12)) << 1;
    QTest::newRow("sensor field of 1 MB")
        << tagField + rawField(1u << 20, QByteArray(1 << 20, 'a')) + rawField(10460, recordBytesField) << 1;
    QTest::newRow("empty tag field") << rawField(0, QByteArray()) + sensorField << 1;
}

void ConfigFileTest::parse()
{
    QFETCH(QByteArray, file);
    QFETCH(int, expected);

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    FlashDataMap out;
    std::memset(&out, 0xAB, sizeof out);
    const FlashDataMap before = out;
    QCOMPARE(parseConfigFile(&buffer, QStringLiteral("3950"), 8, &out), expected);
    if (expected == 0) {
        // The record is the file's, byte for byte.
        QCOMPARE(std::memcmp(&out, file.constData() + 36, sizeof out), 0);
    } else {
        QCOMPARE(std::memcmp(&out, &before, sizeof out), 0);
    }
}

namespace {

int parseRecord(const FlashDataMap &record)
{
    QByteArray file = exportedFile("Derez", "3950", record);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    FlashDataMap out;
    return parseConfigFile(&buffer, QStringLiteral("3950"), 8, &out);
}

} // namespace

// A function is taken as the program writes it into device button 3: the
// options' triples with their parameters, the fire key within its dialog's
// ranges, a macro on its own button with a repeat mode; nothing else.
void ConfigFileTest::buttonFunctions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("no function") << 0 << 0 << 0 << true;
    QTest::newRow("no function with a parameter") << 0 << 1 << 0 << false;
    for (const int bit : {1, 2, 4, 8, 16})
        QTest::addRow("mouse button %d", bit) << 1 << bit << 0 << true;
    QTest::newRow("two mouse buttons at once") << 1 << 3 << 0 << false;
    QTest::newRow("mouse button 32") << 1 << 32 << 0 << false;
    QTest::newRow("mouse button with p2") << 1 << 1 << 1 << false;
    QTest::newRow("DPI down") << 2 << 3 << 0 << true;
    QTest::newRow("DPI switch 0") << 2 << 0 << 0 << false;
    QTest::newRow("DPI switch 4") << 2 << 4 << 0 << false;
    QTest::newRow("tilt right") << 3 << 2 << 0 << true;
    QTest::newRow("tilt 3") << 3 << 3 << 0 << false;
    QTest::newRow("fire key, shortest interval, while held") << 4 << 10 << 0 << true;
    QTest::newRow("fire key, longest interval, three shots") << 4 << 255 << 3 << true;
    QTest::newRow("fire key interval 9") << 4 << 9 << 0 << false;
    QTest::newRow("fire key four shots") << 4 << 10 << 4 << false;
    QTest::newRow("key combination") << 5 << 0 << 0 << true;
    QTest::newRow("key default naming its usage's low byte") << 5 << 0 << 0xE9 << true;
    QTest::newRow("key combination with p1") << 5 << 1 << 0 << false;
    QTest::newRow("macro, once") << 6 << 3 << 1 << true;
    QTest::newRow("macro, 250 times") << 6 << 3 << 250 << true;
    for (const int mode : {253, 254, 255})
        QTest::addRow("macro, repeat mode %d", mode) << 6 << 3 << mode << true;
    QTest::newRow("macro of another button") << 6 << 4 << 1 << false;
    QTest::newRow("macro, repeat mode 0") << 6 << 3 << 0 << false;
    QTest::newRow("macro, repeat mode 251") << 6 << 3 << 251 << false;
    QTest::newRow("report rate switch") << 7 << 0 << 0 << true;
    QTest::newRow("report rate switch with p1") << 7 << 1 << 0 << false;
    for (const int light : {0, 1, 3, 4})
        QTest::addRow("light toggle %d", light) << 8 << light << 0 << true;
    QTest::newRow("light toggle 2, never written") << 8 << 2 << 0 << false;
    QTest::newRow("light toggle 5") << 8 << 5 << 0 << false;
    QTest::newRow("configuration switch") << 9 << 0 << 0 << true;
    QTest::newRow("DPI lock, lowest code") << 10 << 0 << 0 << true;
    QTest::newRow("DPI lock, highest code") << 10 << 255 << 0 << true;
    QTest::newRow("DPI lock with p2") << 10 << 13 << 1 << false;
    QTest::newRow("wheel down") << 11 << 2 << 0 << true;
    QTest::newRow("wheel 0") << 11 << 0 << 0 << false;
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
    QCOMPARE(parseRecord(record), accepted ? 0 : 1);
}

// The key sequence of device button 3, in force (type 5) or not.
void ConfigFileTest::keySequences_data()
{
    QTest::addColumn<KeyComboRecord>("keys");
    QTest::addColumn<bool>("inForce");
    QTest::addColumn<bool>("accepted");

    const KeyEvent shiftDown = keyEvent(0, 0, 0x02), shiftUp = keyEvent(1, 0, 0x02);
    const KeyEvent aDown = keyEvent(0, 1, 0x04), aUp = keyEvent(1, 1, 0x04);
    QTest::newRow("no keys") << KeyComboRecord{} << true << true;
    QTest::newRow("Shift+A") << keySequence(4, {shiftDown, aDown, aUp, shiftUp}) << true << true;
    QTest::newRow("released in the order pressed") << keySequence(4, {shiftDown, aDown, shiftUp, aUp}) << true << true;
    QTest::newRow("one multimedia key") << buttonfn::makeConsumerKeyRecord(0x00E9) << true << true;
    QTest::newRow("Shift and A left pressed") << keySequence(2, {shiftDown, aDown}) << true << false;
    QTest::newRow("A left pressed, its release past the count")
        << keySequence(3, {shiftDown, aDown, shiftUp, aUp}) << true << false;
    QTest::newRow("A released twice, Shift never") << keySequence(4, {shiftDown, aDown, aUp, aUp}) << true << false;
    QTest::newRow("pressed again after its release") << keySequence(3, {aDown, aUp, aDown}) << true << false;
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
    record.buttonFunctions[3] =
        inForce ? ButtonFunction{buttonfn::KeyCombination, 0, 0} : ButtonFunction{buttonfn::MouseButton, 8, 0};
    record.keyCombos[3] = keys;
    QCOMPARE(parseRecord(record), accepted ? 0 : 1);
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

    ConfigIni catalogue(QCoreApplication::applicationDirPath() + QStringLiteral("/usersetting/Config.ini"));
    const int models = catalogue.value(QStringLiteral("Option"), QStringLiteral("DeviceTotal")).toInt();
    QVERIFY(models >= 3);
    for (int n = 1; n <= models; ++n) {
        const QString group = QStringLiteral("Drive") + QString::number(n);
        FlashDataMap asListed = hidusb::dump::factoryRecord();
        FlashDataMap asWritten = asListed;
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
            if (listed.type != buttonfn::KeyCombination)
                continue;
            std::optional<KeyComboRecord> keys;
            if (items.size() == 4) {
                keys = buttonfn::parseKeyCombination(items.at(3).trimmed());
            } else if (const keytable::ConsumerKey *key = keytable::consumerKeyByLowByte(listed.p2)) {
                keys = buttonfn::makeConsumerKeyRecord(key->usage);
            }
            QVERIFY2(keys, qPrintable(group));
            asListed.keyCombos[b] = *keys;
            asWritten.keyCombos[b] = *keys;
            asWritten.buttonFunctions[b] = {buttonfn::KeyCombination, 0, 0};
        }
        QTest::addRow("%s defaults as listed", qPrintable(group)) << asListed;
        QTest::addRow("%s defaults as written", qPrintable(group)) << asWritten;
    }

    FlashDataMap keys = hidusb::dump::factoryRecord();
    for (int i = 0; i < keytable::consumerKeyCount() && i < buttonfn::kButtonCount; ++i) {
        keys.buttonFunctions[i] = {buttonfn::KeyCombination, 0, 0};
        keys.keyCombos[i] = buttonfn::makeConsumerKeyRecord(keytable::consumerKeyAt(i).usage);
    }
    keys.keyCombos[15] = *buttonfn::parseKeyCombination(QStringLiteral("Ctrl+Alt+Del"));
    QTest::newRow("multimedia keys and a combination") << keys;

    FlashDataMap macro = hidusb::dump::factoryRecord();
    QVector<MacroEvent> events;
    for (int i = 0; i < MacroStore::recordEventMax / 2; ++i)
        events << MacroEvent::key(1, 0x04 + i % 26, true) << MacroEvent::delay(MacroStore::pauseMaxMs)
               << MacroEvent::key(1, 0x04 + i % 26, false);
    macro.buttonFunctions[9] = {buttonfn::Macro, 9, quint8(MacroStore::untilAnyPressed)};
    macro.macros[9] = MacroStore::toRecord(QStringLiteral("a name of thirty bytes, full!!"), events);
    QCOMPARE(int(macro.macros[9].slotCount), MacroStore::recordEventMax);
    QTest::newRow("macro of seventy events") << macro;
}

void ConfigFileTest::recordsTheProgramMakesRoundTrip()
{
    QFETCH(FlashDataMap, record);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("export.bin"));
    QVERIFY(writeConfigFile(name, QStringLiteral("3950"), record));
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    FlashDataMap back;
    std::memset(&back, 0xAB, sizeof back);
    QCOMPARE(parseConfigFile(&file, QStringLiteral("3950"), 8, &back), 0);
    QCOMPARE(std::memcmp(&back, &record, sizeof back), 0);
}

void ConfigFileTest::readsFileOfOpenModel()
{
    // The model comes from the open device's catalogue group "Drive1".
    DeviceAllInfo open;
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
    QCOMPARE(QFileInfo(name).size(), qint64(10496));

    FlashDataMap out;
    QCOMPARE(readConfigFile(name, &out), 0);
    QCOMPARE(std::memcmp(&out, &record, sizeof out), 0);

    // Another model of the catalogue uses another sensor name.
    open.modelIndex = 1;
    currentDevice = open;
    QCOMPARE(readConfigFile(name, &out), 2);
}

void ConfigFileTest::missingFileIsResultOne()
{
    FlashDataMap out;
    QCOMPARE(readConfigFile(QStringLiteral("/nonexistent/folder/config.bin"), &out), 1);
}

// A FIFO chosen as the file to import is no configuration file; opening it
// for reading would wait for a writer for good.
void ConfigFileTest::fifoIsResultOne()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("config.bin"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    FlashDataMap out;
    FifoWatchdog watchdog(fifo);
    const int result = readConfigFile(fifo, &out);
    watchdog.stop();
    QVERIFY2(!watchdog.fired(), "the open waited for a writer");
    QCOMPARE(result, 1);
}

VELMORAX_TEST_GUILESS_MAIN(ConfigFileTest)
#include "tst_configfile.moc"
