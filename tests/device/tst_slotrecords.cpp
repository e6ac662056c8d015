// What the writer keeps of each configuration slot beside the device's
// cache: what load() takes from a file it did not write (it sends the
// records back to the mouse), and which settings lie in a block of the
// mouse's image.
#include "device/devicestate.h"
#include "device/slotrecords.h"
#include "platform/userpaths.h"
#include "support/testmain.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

#include <cstring>

namespace {

const QString kName = QStringLiteral("Device_CID05_MID0A.bin");

FlashDataMap pattern(int seed)
{
    FlashDataMap record{};
    unsigned char *bytes = recordBytes(record);
    for (int i = 0; i < kFlashDataSize; ++i)
        bytes[i] = quint8((i * 7 + seed) & 0xFF);
    return record;
}

slotrecords::Slots twoSlotsAndALanding()
{
    slotrecords::Slots kept;
    kept.known[0] = true;
    kept.records[0] = pattern(1);
    kept.known[2] = true;
    kept.records[2] = pattern(2);
    slotrecords::Landing landing;
    landing.slot = 2;
    landing.from = 0;
    landing.blocks = QByteArray(slotrecords::kBlocks, '\0');
    landing.blocks[3] = 1;
    landing.image = QByteArray(slotrecords::kImageBytes, '\x5a');
    kept.landings.append(landing);
    return kept;
}

bool any(const FlashDataMap &)
{
    return true;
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

// A file as save() writes it, with a valid checksum over whatever `body`
// puts in it.
QByteArray craftedFile(const std::function<void(QDataStream &)> &body)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << QByteArray("VELMORAX-SLOTS-1");
    body(out);
    out << quint32(qChecksum(bytes.constData(), uint(bytes.size())));
    return bytes;
}

QByteArray recordData(const FlashDataMap &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), kFlashDataSize);
}

} // namespace

class TestSlotRecords : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QDir(userDataRoot()).removeRecursively();
        QDir().mkpath(userDataRoot() + "/Device_Info");
    }

    void savedSlotsAreLoadedBack()
    {
        const slotrecords::Slots saved = twoSlotsAndALanding();
        QVERIFY(slotrecords::save(kName, saved));
        const slotrecords::Slots read = slotrecords::load(kName, any);
        QCOMPARE(read.known, saved.known);
        QVERIFY(std::memcmp(&read.records[0], &saved.records[0], sizeof(FlashDataMap)) == 0);
        QVERIFY(std::memcmp(&read.records[2], &saved.records[2], sizeof(FlashDataMap)) == 0);
        QCOMPARE(read.landings.size(), 1);
        QCOMPARE(read.landings[0].slot, 2);
        QCOMPARE(read.landings[0].from, 0);
        QCOMPARE(read.landings[0].blocks, saved.landings[0].blocks);
        QCOMPARE(read.landings[0].image, saved.landings[0].image);
        // Nothing kept any more: no file.
        QVERIFY(slotrecords::save(kName, slotrecords::Slots()));
        QVERIFY(!QFileInfo::exists(slotrecords::path(kName)));
    }

    // A file damaged, or made by hand with a valid checksum, gives nothing:
    // the slots count as never read, and nothing of it is sent.
    void damagedOrCraftedFileKeepsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QVERIFY(slotrecords::save(kName, twoSlotsAndALanding()));
        const QByteArray good = fileBytes(slotrecords::path(kName));
        QVERIFY(!good.isEmpty());
        QByteArray cut = good;
        cut.chop(good.size() / 2);
        QByteArray changed = good;
        changed[good.size() / 2] = char(good.at(good.size() / 2) ^ 0x40);
        QTest::newRow("cut short") << cut;
        QTest::newRow("a byte changed") << changed;
        QTest::newRow("bytes behind it") << good + "xyz";
        QTest::newRow("huge") << good + QByteArray(4 << 20, '\1');
        QTest::newRow("a slot the mouse has not") << craftedFile([](QDataStream &out) {
            out << quint32(1) << qint32(hidusb::kConfigSlots) << recordData(pattern(3)) << quint32(0);
        });
        QTest::newRow("one slot twice") << craftedFile([](QDataStream &out) {
            out << quint32(2) << qint32(1) << recordData(pattern(3)) << qint32(1) << recordData(pattern(4))
                << quint32(0);
        });
        QTest::newRow("a short record") << craftedFile(
            [](QDataStream &out) { out << quint32(1) << qint32(1) << recordData(pattern(3)).left(100) << quint32(0); });
        QTest::newRow("a landing of too few blocks") << craftedFile([](QDataStream &out) {
            out << quint32(0) << quint32(1) << qint32(1) << qint32(0) << QByteArray(10, '\1')
                << QByteArray(slotrecords::kImageBytes, '\0');
        });
        QTest::newRow("more records than slots") << craftedFile([](QDataStream &out) {
            out << quint32(hidusb::kConfigSlots + 1);
            for (int slot = 0; slot <= hidusb::kConfigSlots; ++slot)
                out << qint32(slot % hidusb::kConfigSlots) << recordData(pattern(slot));
            out << quint32(0);
        });
    }
    void damagedOrCraftedFileKeepsNothing()
    {
        QFETCH(QByteArray, bytes);
        writeBytes(slotrecords::path(kName), bytes);
        const slotrecords::Slots read = slotrecords::load(kName, any);
        for (const bool known : read.known)
            QVERIFY(!known);
        QVERIFY(read.landings.isEmpty());
    }

    // A record the open model's pages would never write is not kept: it
    // would go back to the mouse as it stands.
    void recordTheModelRefusesIsNotKept()
    {
        QVERIFY(slotrecords::save(kName, twoSlotsAndALanding()));
        const FlashDataMap refused = pattern(2);
        const slotrecords::Slots read = slotrecords::load(kName, [&refused](const FlashDataMap &record) {
            return std::memcmp(&record, &refused, sizeof record) != 0;
        });
        QVERIFY(read.known[0]);
        QVERIFY(!read.known[2]);
        QCOMPARE(read.landings.size(), 1);
    }

    void fifoInItsPlaceIsNeitherReadNorReplaced()
    {
        const QString path = slotrecords::path(kName);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const slotrecords::Slots read = slotrecords::load(kName, any); // returns, does not wait for a writer
        QVERIFY(!read.known[0]);
        QVERIFY(!slotrecords::save(kName, twoSlotsAndALanding()));
        QVERIFY(!slotrecords::save(kName, slotrecords::Slots()));
        QVERIFY(!QFileInfo(path).isFile() && QFileInfo::exists(path));
    }

    // Which settings a landed block holds: the sensor's fields, the lights'
    // (one of them among the sensor's), and the buttons with their key
    // sequences and macros; nothing past them.
    void settingsOfTheBlocks_data()
    {
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("settings");
        QTest::newRow("rate, lift-off, debounce, sleep") << 0 << (slotrecords::Sensor | slotrecords::Lights);
        QTest::newRow("DPI stages") << 1 << int(slotrecords::Sensor);
        QTest::newRow("lights and the first functions") << 2 << (slotrecords::Lights | slotrecords::Buttons);
        QTest::newRow("last functions and key sequences") << 3 << int(slotrecords::Buttons);
        QTest::newRow("last macro") << 141 << int(slotrecords::Buttons);
        QTest::newRow("past the format tag") << 142 << 0;
    }
    void settingsOfTheBlocks()
    {
        QFETCH(int, block);
        QFETCH(int, settings);
        QByteArray blocks(slotrecords::kBlocks, '\0');
        blocks[block] = 1;
        QCOMPARE(slotrecords::settingsIn(blocks), settings);
    }
};

VELMORAX_TEST_GUILESS_MAIN(TestSlotRecords)
#include "tst_slotrecords.moc"
