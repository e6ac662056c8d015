// Whether a firmware upgrade or a repair can start: the settings page's
// readiness check and the update dialog's repair check, over a small
// catalogue and an image folder that holds what each case names.

#include "device/firmwareplan.h"
#include "support/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using firmwareplan::Message;

namespace {

// The CID the catalogue holds and the third field of every failure record here. The fake answers
// image searches only for this CID, so a device built with 87 matches no image.
constexpr int catalogueCid = 86;
// The MID written under the first catalogue group and the fourth field of most records. The fake
// requires it for every image name not ending in 'B'.
constexpr int midA = 29; // model "Drive1"
constexpr int midB = 30; // model "Drive2"

// Two models; image names tell part, kind and model apart ("rx8-A" is the
// kind-8 receiver image of the first model).
QByteArray catalogueText()
{
    // CID and image names go into the catalogue base64-coded; MID and DeviceTotal stay plain.
    // initTestCase reads "rx8-B" back through ConfigIni, so the catalogue must decode these
    // values.
    const auto coded = [](const char *text) { return QByteArray(text).toBase64(); };
    QByteArray ini = "[Option]\nCID=" + coded("86") + "\nDeviceTotal=2\n";
    const char *const models[] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        const QByteArray m = models[i];
        // Groups are named "Drive1" and "Drive2", one per model in order, with MID 29 and 30 as
        // plain decimals.
        ini += "[Drive" + QByteArray::number(i + 1) + "]\nMID=" + QByteArray::number(i == 0 ? midA : midB) + "\n";
        // MM holds the mouse image name, e.g. "mouse-A" for the first group.
        ini += "MM=" + coded("mouse-" + m) + "\n";
        // One receiver image per receiver kind 1, 2, 4 and 8, so a plan can pick "rx2-A" or
        // "rx8-A" from the same group by kind.
        ini += "DM=" + coded("rx1-" + m) + "\nD2M=" + coded("rx2-" + m) + "\nD4M=" + coded("rx4-" + m)
               + "\nD8M=" + coded("rx8-" + m) + "\n";
    }
    return ini;
}

// A device attached by cable: wired, link code 2 and no receiver ID. The id packs the MID in the
// high byte and the CID in the low one, e.g. 29 << 8 | 86 = 7510.
DeviceAllInfo cabled(int mid = midA, int cid = catalogueCid)
{
    DeviceAllInfo entry;
    // The cast to quint16 keeps the packing exact only while both values fit in 8 bits, which
    // holds for every value used here.
    entry.id = quint16(mid << 8 | cid);
    entry.linkCode = 2;
    entry.wired = true;
    return entry;
}

// Through a receiver; link code 5 is a kind-8 receiver, 4 a kind-2 one.
DeviceAllInfo throughReceiver(int mid = midA, int linkCode = 5)
{
    // Same id packing as a cabled device, but the CID is fixed at 86. A non-empty receiver ID is
    // what receiverWithoutId clears.
    DeviceAllInfo entry;
    entry.id = quint16(mid << 8 | catalogueCid);
    entry.linkCode = quint8(linkCode);
    entry.receiverId = QByteArray("\x01\x02\x03", 3);
    return entry;
}

// A receiver entry that never told its ID: no receiver kind comes from it.
DeviceAllInfo receiverWithoutId()
{
    // Differs from throughReceiver() only in the emptied receiver ID, so the rows using it isolate
    // that one condition.
    DeviceAllInfo entry = throughReceiver();
    entry.receiverId.clear();
    return entry;
}

// Turns a table cell into the record list the plans take. An empty cell must give an empty list,
// not the single empty field split() would return, or "no record" rows would carry a one-field
// record.
QStringList record(const QString &text)
{
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

// Maps each Message to the key the data tables expect. None maps to an empty string, which is how
// the tables write "ready" or "no message".
QString keyOf(Message message)
{
    switch (message) {
    case Message::None:
        return QString();
    case Message::NoUsb:
        return QStringLiteral("NoUSB");
    case Message::NoRecieve:
        return QStringLiteral("NoRecieve");
    case Message::Error:
        return QStringLiteral("Error");
    case Message::ErrorFile:
        return QStringLiteral("ErrorFile");
    case Message::NoDevice:
        return QStringLiteral("NoDevice");
    case Message::NotDevice:
        return QStringLiteral("NotDevice");
    case Message::SameDevice:
        return QStringLiteral("SameDevice");
    case Message::MultiDongle:
        return QStringLiteral("MultiDongle");
    case Message::MultiMouse:
        return QStringLiteral("MultiMouse");
    case Message::NewTips:
        return QStringLiteral("newTips");
    }
    // Reached only for a value outside the listed cases; "?" matches no table key, so the row
    // fails visibly.
    return QStringLiteral("?");
}

// The image folder and the attached devices as the checks see them. An image
// "rx8-A" is there in some version, "rx8-A+" also newer than what the device
// runs; it answers only a search for its own part, the catalogue's CID and
// its model's MID. The search returns its name as the chosen image's bytes.
struct FakeDevices
{
    // Names of the images in the folder. A '+' suffix marks one newer than the device runs, e.g.
    // {"rx8-A", "mouse-A+"}.
    QStringList images;
    // What countBootDevices reports. Rows set 0 or 2 to drive the NoDevice, NotDevice and
    // SameDevice cases.
    int bootDevices = 1;
    // Each character is one attached receiver's kind, so countReceivers can count by kind.
    QString receivers; // kinds of the attached receivers, "28": one of kind 2, one of kind 8
    // Empty unless countBootDevices ran. Rows use it to see both whether the boot count happened
    // and which image it was made for.
    QString counted;   // the image the boot devices were counted for

    // A name answers only the search for its own part ("rx" names the receiver target, others the
    // mouse), for CID 86 and for its model's MID ('B' names need 30, all others 29). A '+' entry
    // answers any search; a plain entry answers only a search without a version. Example: with
    // images {"rx8-A"}, holds(receiver, "v1.00", "rx8-A", 86, 29) is false, while the same call
    // with an empty version is true.
    bool holds(quint8 target, const QString &version, const QString &name, quint8 cid, quint8 mid) const
    {
        const bool receiver = name.startsWith(QLatin1String("rx"));
        // An empty name never matches, even if the folder listed one.
        if (name.isEmpty() || target != (receiver ? firmwareTargetReceiver : firmwareTargetMouse))
            return false;
        if (cid != catalogueCid || mid != (name.endsWith(QLatin1Char('B')) ? midB : midA))
            return false;
        return images.contains(name + QLatin1Char('+')) || (version.isEmpty() && images.contains(name));
    }

    // Wires every lookup to this object through captured `this`, so the FakeDevices must outlive
    // the plan call. Both image searches share one rule, and the counters record what they were
    // asked.
    firmwareplan::Lookups lookups()
    {
        const auto choose = [this](quint8 target, const QString &version, const QString &name, quint8 cid,
                                   quint8 mid) -> std::optional<QByteArray> {
            if (!holds(target, version, name, cid, mid))
                return std::nullopt;
            // Returning the name as the image bytes lets countBootDevices record which image the
            // plan picked.
            return name.toLatin1();
        };
        firmwareplan::Lookups l;
        l.chooseImage = choose;
        l.chooseRepairImage = choose;
        // Stores the image it was given, then writes the configured count through the pointer the
        // plan supplies.
        l.countBootDevices = [this](const QByteArray &image, int *count) {
            counted = QString::fromLatin1(image);
            *count = bootDevices;
        };
        // An empty kind asks for all attached receivers, otherwise for those of that kind. With
        // receivers "28", "" gives 2, "8" gives 1 and "4" gives 0.
        l.countReceivers = [this](const QString &kind) {
            return kind.isEmpty() ? int(receivers.size()) : int(receivers.count(kind));
        };
        return l;
    }
};

} // namespace

// Needed so QList<DeviceAllInfo> can serve as a QTest data column in upgrade_data and repair_data.
Q_DECLARE_METATYPE(QList<DeviceAllInfo>)

class TestFirmwarePlan : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before any test function, so catalogue is built before upgrade and repair
    // dereference it.
    void initTestCase();
    void recordedReceiverKind_data();
    void recordedReceiverKind();
    void upgrade_data();
    void upgrade();
    void repair_data();
    void repair();

private:
    // Holds Config.ini for the whole run; the file lives as long as this test object.
    QTemporaryDir dir;
    // Set only by initTestCase, and shared by every upgrade and repair row.
    std::unique_ptr<ConfigIni> catalogue;
};

void TestFirmwarePlan::initTestCase()
{
    // Without a usable temporary directory the later file steps would fail with a less clear
    // cause.
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(catalogueText());
    // Closing flushes the written text, so ConfigIni sees the whole catalogue when it opens the
    // file.
    file.close();
    catalogue = std::make_unique<ConfigIni>(file.fileName());
    // Confirms the catalogue decodes as intended before any plan relies on it: Drive2's D8M comes
    // back as "rx8-B".
    QCOMPARE(catalogue->value(QStringLiteral("Drive2"), QStringLiteral("D8M")), QStringLiteral("rx8-B"));
}

void TestFirmwarePlan::recordedReceiverKind_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("kind");
    // Only the exact texts "1", "2", "4" and "8" yield a receiver kind. Every other field yields
    // 0.
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("2") << "2" << 2;
    QTest::newRow("4") << "4" << 4;
    QTest::newRow("8") << "8" << 8;
    // Numeric but not a receiver kind.
    QTest::newRow("no receiver kind") << "3" << 0;
    // Numerically 8, yet still refused, so the check compares text rather than parsing a number.
    QTest::newRow("leading zero") << "08" << 0;
    QTest::newRow("sign") << "+8" << 0;
    QTest::newRow("space") << " 8" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestFirmwarePlan::recordedReceiverKind()
{
    QFETCH(QString, field);
    QFETCH(int, kind);
    QCOMPARE(firmwareplan::recordedReceiverKind(field), kind);
}

// Each row gives the attached devices, failure record, mouse version, image folder and boot-device
// count, followed by what the upgrade readiness check should decide.
void TestFirmwarePlan::upgrade_data()
{
    QTest::addColumn<QList<DeviceAllInfo>>("devices");
    QTest::addColumn<QString>("failRecord");
    QTest::addColumn<QString>("mouseVersion");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<int>("bootDevices");
    // What the check decides.
    QTest::addColumn<QString>("message"); // empty: ready
    // How many parts the plan will flash: 1 or 2 when ready, 0 for most refusals.
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("mouseRepairPending");
    // Built in upgrade() from plan.newer.
    QTest::addColumn<QString>("newer"); // the two-device search: "R", "M", "RM", "-" (none), "" (not run)
    // Empty when no boot count ran; the two-device path never counts.
    QTest::addColumn<QString>("counted");
    // receiverImageName after the check; rows that stop early keep `was`.
    QTest::addColumn<QString>("repairImage");

    using L = QList<DeviceAllInfo>;
    const QString v = QStringLiteral("v1.00");
    // Matches the repairImageName that upgrade() passes in, so a row expecting `was` shows the
    // check left it untouched.
    const QString was = QStringLiteral("rx4-A"); // the last check's receiver image

    // No devices at all is an Error, with nothing searched or counted.
    QTest::newRow("none attached") << L{} << "" << v << QStringList{} << 1 << "Error" << 0 << 0 << false << ""
                                   << "" << was;

    // A cabled mouse beside its receiver: newer images of either part.
    QTest::newRow("2: neither on a cable") << L{throughReceiver(), throughReceiver()} << "" << v
                                           << QStringList{"rx8-A+"} << 1 << "NoUSB" << 0 << 0 << false << ""
                                           << "" << was;
    QTest::newRow("2: different models") << L{cabled(midA), throughReceiver(midB)} << "" << v << QStringList{"rx8-A+"}
                                         << 1 << "NoRecieve" << 0 << 0 << false << ""
                                         << "" << was;
    QTest::newRow("2: no receiver kind") << L{cabled(), receiverWithoutId()} << "" << v << QStringList{"rx8-A+"} << 1
                                         << "NoRecieve" << 0 << 0 << false << ""
                                         << "" << was;
    // Link code 5 gives kind 8, so rx8-A becomes the receiver image. Only rx8-A+ is newer, hence
    // "R" and one part.
    QTest::newRow("2: receiver newer") << L{cabled(), throughReceiver()} << "" << v << QStringList{"rx8-A+", "mouse-A"}
                                       << 1 << "" << 1 << 8 << false << "R"
                                       << ""
                                       << "rx8-A";
    QTest::newRow("2: mouse newer") << L{cabled(), throughReceiver()} << "" << v << QStringList{"rx8-A", "mouse-A+"}
                                    << 1 << "" << 1 << 8 << false << "M"
                                    << ""
                                    << "rx8-A";
    // Listing the receiver first changes nothing; both parts newer gives two parts.
    QTest::newRow("2: both newer") << L{throughReceiver(), cabled()} << "" << v << QStringList{"rx8-A+", "mouse-A+"}
                                   << 1 << "" << 2 << 8 << false << "RM"
                                   << ""
                                   << "rx8-A";
    // Link code 4 gives kind 2, so the search uses rx2-A and ignores rx8-A+ even though it is
    // there.
    QTest::newRow("2: kind-2 receiver takes its own image")
        << L{cabled(), throughReceiver(midA, 4)} << "" << v << QStringList{"rx8-A+", "rx2-A+"} << 1 << "" << 1 << 2
        << false << "R"
        << ""
        << "rx2-A";
    // Nothing newer is not ready: newTips, zero parts and receiverSkipped. The receiver image is
    // still set to rx8-A.
    QTest::newRow("2: nothing newer") << L{cabled(), throughReceiver()} << "" << v << QStringList{"rx8-A", "mouse-A"}
                                      << 1 << "newTips" << 0 << 8 << false << "-"
                                      << ""
                                      << "rx8-A";
    // With an empty mouse version the fake would answer mouse-A+, yet the row expects the mouse
    // not to count as newer.
    QTest::newRow("2: mouse version unknown")
        << L{cabled(), throughReceiver()} << ""
        << "" << QStringList{"mouse-A+"} << 1 << "newTips" << 0 << 8 << false << "-"
        << ""
        << "rx8-A";

    // One device: the repair of the part the failure record names.
    QTest::newRow("1: on a cable, no record")
        << L{cabled()} << "" << v << QStringList{"rx8-A+"} << 1 << "NoRecieve" << 0 << 0 << false << ""
        << "" << was;
    QTest::newRow("1: through receiver, no record")
        << L{throughReceiver()} << "" << v << QStringList{"rx8-A+"} << 1 << "NoUSB" << 0 << 0 << false << ""
        << "" << was;
    // Record "211,…" (receiver failed) with the cabled mouse of model 29: boot devices are counted
    // for rx8-A, which needs no '+'. The mouse adds a second part only when mouse-A+ is present,
    // as the next row shows.
    QTest::newRow("1: receiver failed, mouse newer")
        << L{cabled()} << "211,8,86,29" << v << QStringList{"rx8-A", "mouse-A+"} << 1 << "" << 2 << 8 << false << ""
        << "rx8-A"
        << "rx8-A";
    QTest::newRow("1: receiver failed, mouse up to date")
        << L{cabled()} << "211,8,86,29" << v << QStringList{"rx8-A", "mouse-A"} << 1 << "" << 1 << 8 << false << ""
        << "rx8-A"
        << "rx8-A";
    // A failed receiver needs the lone device to be a cabled mouse of the record's model;
    // otherwise NoUSB.
    QTest::newRow("1: receiver failed, mouse not on a cable")
        << L{throughReceiver()} << "211,8,86,29" << v << QStringList{"rx8-A"} << 1 << "NoUSB" << 0 << 0 << false << ""
        << "" << was;
    QTest::newRow("1: receiver failed, mouse of another model")
        << L{cabled(midB)} << "211,8,86,29" << v << QStringList{"rx8-A"} << 1 << "NoUSB" << 0 << 0 << false << ""
        << "" << was;
    // Record "210,…" (mouse failed) through a receiver: mouseRepairPending is set, boot devices
    // are counted for mouse-A, and rx8-A+ adds the receiver as a second part.
    QTest::newRow("1: mouse failed, receiver newer")
        << L{throughReceiver()} << "210,8,86,29" << v << QStringList{"mouse-A", "rx8-A+"} << 1 << "" << 2 << 8 << true
        << ""
        << "mouse-A"
        << "rx8-A";
    // An empty mouse version does not stop the mouse repair.
    QTest::newRow("1: mouse failed and tells no version, receiver newer")
        << L{throughReceiver()} << "210,8,86,29"
        << "" << QStringList{"mouse-A", "rx8-A+"} << 1 << "" << 2 << 8 << true << ""
        << "mouse-A"
        << "rx8-A";
    // mouseRepairPending is set even though the check then refuses.
    QTest::newRow("1: mouse failed, on a cable")
        << L{cabled()} << "210,8,86,29" << v << QStringList{"mouse-A"} << 1 << "NoRecieve" << 0 << 0 << true << ""
        << "" << was;
    QTest::newRow("1: mouse failed, another model")
        << L{throughReceiver(midB)} << "210,8,86,29" << v << QStringList{"mouse-A"} << 1 << "NoRecieve" << 0 << 0
        << true << ""
        << "" << was;
    // A first field that is neither 210 nor 211 names no part: Error.
    QTest::newRow("1: record names no part")
        << L{cabled()} << "7,8,86,29" << v << QStringList{"rx8-A"} << 1 << "Error" << 0 << 0 << false << ""
        << "" << was;
    // The device reports CID 87 while the record says 86. The kind and receiver image are already
    // set from the record, but the check stops with Error before any count.
    QTest::newRow("1: another CID") << L{cabled(midA, 87)} << "211,8,86,29" << v << QStringList{"rx8-A"} << 1 << "Error"
                                    << 0 << 8 << false << ""
                                    << ""
                                    << "rx8-A";
    // No image answers the failed part's search: ErrorFile, with no boot count.
    QTest::newRow("1: no image of the failed part")
        << L{cabled()} << "211,8,86,29" << v << QStringList{"mouse-A+"} << 1 << "ErrorFile" << 0 << 8 << false << ""
        << ""
        << "rx8-A";
    // Exactly one boot device is required. Here 0 gives NoDevice and 2 gives SameDevice, both
    // after counting for rx8-A.
    QTest::newRow("1: no boot device") << L{cabled()} << "211,8,86,29" << v << QStringList{"rx8-A"} << 0 << "NoDevice"
                                       << 0 << 8 << false << ""
                                       << "rx8-A"
                                       << "rx8-A";
    QTest::newRow("1: two boot devices") << L{cabled()} << "211,8,86,29" << v << QStringList{"rx8-A"} << 2
                                         << "SameDevice" << 0 << 8 << false << ""
                                         << "rx8-A"
                                         << "rx8-A";
    // Kind "08" yields 0, so repairImageName stays "rx4-A" even with rx4-A+ and rx8-A+ in the
    // folder.
    QTest::newRow("1: record kind not plain keeps the last receiver image")
        << L{throughReceiver()} << "210,08,86,29" << v << QStringList{"mouse-A", "rx8-A+", "rx4-A+"} << 1 << "" << 2
        << 0 << true << ""
        << "mouse-A" << was;

    // More than two: never.
    QTest::newRow("3: two receivers") << L{cabled(), throughReceiver(), throughReceiver()} << "" << v
                                      << QStringList{"rx8-A+"} << 1 << "MultiDongle" << 0 << 0 << false << ""
                                      << "" << was;
    QTest::newRow("3: two cabled mice") << L{cabled(), throughReceiver(), cabled()} << "" << v << QStringList{"rx8-A+"}
                                        << 1 << "MultiMouse" << 0 << 0 << false << ""
                                        << "" << was;
    // With two of each, the row expects MultiMouse.
    QTest::newRow("4: two of each") << L{throughReceiver(), throughReceiver(), cabled(), cabled()} << "" << v
                                    << QStringList{"rx8-A+"} << 1 << "MultiMouse" << 0 << 0 << false << ""
                                    << "" << was;
}

void TestFirmwarePlan::upgrade()
{
    QFETCH(QList<DeviceAllInfo>, devices);
    QFETCH(QString, failRecord);
    QFETCH(QString, mouseVersion);
    QFETCH(QStringList, images);
    QFETCH(int, bootDevices);

    // Must stay alive until the end of this function, because plan and lookups capture it.
    FakeDevices fake;
    fake.images = images;
    fake.bootDevices = bootDevices;
    firmwareplan::UpgradeInputs in;
    in.devices = devices;
    in.failRecord = record(failRecord);
    // A fixed version means a receiver image counts as newer only with its '+' entry.
    in.receiverVersion = QStringLiteral("v1.00");
    in.mouseVersion = mouseVersion;
    in.repairImageName = QStringLiteral("rx4-A");
    const firmwareplan::UpgradePlan plan = firmwareplan::planUpgrade(in, *catalogue, fake.lookups());

    // Encodes plan.newer as "R", "M", "RM", or "-" when neither is newer; it stays empty when the
    // two-device search did not run.
    QString newer;
    if (plan.newer) {
        if (plan.newer->receiverNewer)
            newer += QLatin1Char('R');
        if (plan.newer->mouseNewer)
            newer += QLatin1Char('M');
        if (newer.isEmpty())
            newer = QStringLiteral("-");
        // Whenever the two-device search ran, its receiver image must be the one the plan reports.
        QCOMPARE(plan.newer->receiverImageName, plan.repairImageName);
    }
    QTEST(keyOf(plan.message), "message");
    // ready and message must agree in every row, so a table need not list both.
    QCOMPARE(plan.ready, plan.message == Message::None);
    QTEST(plan.partsCount, "parts");
    QTEST(plan.receiverKind, "kind");
    QTEST(plan.mouseRepairPending, "mouseRepairPending");
    // receiverSkipped is expected exactly in the newTips rows.
    QCOMPARE(plan.receiverSkipped, plan.message == Message::NewTips);
    QTEST(newer, "newer");
    QTEST(fake.counted, "counted");
    QTEST(plan.repairImageName, "repairImage");
    // Every row expects group Drive1 and CID 86, including rows with a second-model device or a
    // CID-87 device.
    QCOMPARE(plan.driveGroup, QStringLiteral("Drive1"));
    QCOMPARE(plan.cid, catalogueCid);
}

// Each row gives the devices, record, plain-update flag, images, boot count and attached receiver
// kinds, followed by what the repair check should decide.
void TestFirmwarePlan::repair_data()
{
    QTest::addColumn<QList<DeviceAllInfo>>("devices");
    QTest::addColumn<QString>("failRecord");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QStringList>("images"); // plain: the image the caller chose
    QTest::addColumn<int>("bootDevices");
    QTest::addColumn<QString>("receivers");
    // What the check decides.
    QTest::addColumn<QString>("message"); // empty: ready, or no record
    QTest::addColumn<bool>("ready");
    // True in the rows where the boot count was made and its result refused the repair.
    QTest::addColumn<bool>("bootCountRefused");
    QTest::addColumn<int>("kind");
    // Drive1 or Drive2 as the row expects plan.source; empty means plan.source must be absent.
    QTest::addColumn<QString>("group"); // the catalogue's source; empty: not consulted
    QTest::addColumn<int>("parts");
    // 0 when the receiver failed, 1 when the mouse failed.
    QTest::addColumn<int>("failedPhase");
    QTest::addColumn<QString>("counted");

    using L = QList<DeviceAllInfo>;
    // Records for a failed receiver (211) and a failed mouse (210), kind 8, CID 86 and MID 29.
    const QString rx = QStringLiteral("211,8,86,29");
    const QString mouse = QStringLiteral("210,8,86,29");
    const QStringList both{"rx8-A", "mouse-A"};

    // Both no record and a three-field record leave the plan idle: no message, not ready.
    QTest::newRow("no record") << L{cabled()} << "" << false << both << 1 << ""
                               << "" << false << false << 0 << "" << 0 << 0 << "";
    QTest::newRow("record cut short") << L{cabled()} << "211,8,86" << false << both << 1 << ""
                                      << "" << false << false << 0 << "" << 0 << 0 << "";

    // With no devices listed, the message names what to attach: NoRecieve for a mouse failure,
    // NoUSB for a receiver failure, NotDevice when no part is named.
    QTest::newRow("none listed, mouse failed") << L{} << mouse << false << both << 1 << ""
                                               << "NoRecieve" << false << false << 0 << "" << 0 << 0 << "";
    QTest::newRow("none listed, receiver failed") << L{} << rx << false << both << 1 << ""
                                                  << "NoUSB" << false << false << 0 << "" << 0 << 0 << "";
    QTest::newRow("none listed, no part named") << L{} << "7,8,86,29" << false << both << 1 << ""
                                                << "NotDevice" << false << false << 0 << "" << 0 << 0 << "";
    // Two of a kind are refused even when one belongs to another model, as the next two rows show.
    QTest::newRow("two cabled mice") << L{cabled(), cabled()} << rx << false << both << 1 << ""
                                     << "MultiMouse" << false << false << 0 << "" << 0 << 0 << "";
    QTest::newRow("two through receivers")
        << L{throughReceiver(), throughReceiver()} << mouse << false << both << 1 << ""
        << "MultiDongle" << false << false << 0 << "" << 0 << 0 << "";
    QTest::newRow("mouse failed, cabled mouse of another model beside")
        << L{throughReceiver(), cabled(midB)} << mouse << false << both << 1 << ""
        << "MultiMouse" << false << false << 0 << "" << 0 << 0 << "";
    QTest::newRow("receiver failed, receiver of another model beside")
        << L{cabled(), throughReceiver(midB)} << rx << false << both << 1 << ""
        << "MultiDongle" << false << false << 0 << "" << 0 << 0 << "";
    // The first listed device must fit the record: a cabled mouse of the record's model for a
    // receiver failure, a receiver link for a mouse failure.
    QTest::newRow("receiver failed, first listed not on a cable")
        << L{throughReceiver()} << rx << false << both << 1 << ""
        << "NoUSB" << false << false << 0 << "" << 0 << 0 << "";
    QTest::newRow("receiver failed, mouse of another model") << L{cabled(midB)} << rx << false << both << 1 << ""
                                                             << "NoUSB" << false << false << 0 << "" << 0 << 0 << "";
    QTest::newRow("mouse failed, first listed on a cable") << L{cabled()} << mouse << false << both << 1 << ""
                                                           << "NoRecieve" << false << false << 0 << "" << 0 << 0 << "";

    // The ready case: group and kind come from the record, both images make two parts, and the
    // boot count uses the failed receiver's image.
    QTest::newRow("receiver failed, both images") << L{cabled()} << rx << false << both << 1 << ""
                                                  << "" << true << false << 8 << "Drive1" << 2 << 0 << "rx8-A";
    // The mouse failure sets failedPhase 1, and the boot count uses mouse-A.
    QTest::newRow("mouse failed, both images: the mouse image is kept")
        << L{throughReceiver()} << mouse << false << both << 1 << ""
        << "" << true << false << 8 << "Drive1" << 2 << 1 << "mouse-A";
    // Record "210,2,86,30" selects Drive2 and kind 2. rx2-A belongs to model 29 and fails the
    // fake's MID check, leaving one part.
    QTest::newRow("mouse failed, second model, its mouse image only")
        << L{throughReceiver(midB)} << "210,2,86,30" << false << QStringList{"mouse-B", "rx2-A"} << 1 << ""
        << "" << true << false << 2 << "Drive2" << 1 << 1 << "mouse-B";
    // The failed part has no image: ErrorFile and no boot count.
    QTest::newRow("receiver failed, no image of it") << L{cabled()} << rx << false << QStringList{"mouse-A"} << 1 << ""
                                                     << "ErrorFile" << false << false << 8 << "Drive1" << 1 << 0 << "";
    // Zero boot devices gives NotDevice here, where the upgrade check gives NoDevice.
    QTest::newRow("no boot device") << L{cabled()} << rx << false << both << 0 << ""
                                    << "NotDevice" << false << true << 8 << "Drive1" << 2 << 0 << "rx8-A";
    QTest::newRow("two boot devices") << L{cabled()} << rx << false << both << 2 << ""
                                      << "SameDevice" << false << true << 8 << "Drive1" << 2 << 0 << "rx8-A";
    // A receiver of the recorded kind counts alongside the boot devices. With one boot device that
    // makes two (SameDevice); with none, as in the next row, it is the single device.
    QTest::newRow("receiver of the recorded kind beside a boot device")
        << L{cabled()} << rx << false << both << 1 << "8"
        << "SameDevice" << false << true << 8 << "Drive1" << 2 << 0 << "rx8-A";
    QTest::newRow("receiver of the recorded kind, no boot device")
        << L{cabled()} << rx << false << both << 0 << "8"
        << "" << true << false << 8 << "Drive1" << 2 << 0 << "rx8-A";
    // A receiver of kind 2 is ignored for a kind-8 record.
    QTest::newRow("receiver of another kind does not count")
        << L{cabled()} << rx << false << both << 1 << "2"
        << "" << true << false << 8 << "Drive1" << 2 << 0 << "rx8-A";
    // Two receivers refuse the repair even with no boot device and although only one has the
    // recorded kind.
    QTest::newRow("two receivers count whatever their kind")
        << L{cabled()} << rx << false << both << 0 << "28"
        << "SameDevice" << false << true << 8 << "Drive1" << 2 << 0 << "rx8-A";
    // For a mouse failure, attached receivers are not counted at all.
    QTest::newRow("mouse failed, receivers do not count")
        << L{throughReceiver()} << mouse << false << both << 1 << "88"
        << "" << true << false << 8 << "Drive1" << 2 << 1 << "mouse-A";
    // MID 31 is not in the catalogue, so in.group "Drive2" stands. The search then uses Drive2's
    // MID 30, which is why "rx8-B" answers.
    QTest::newRow("model not in the catalogue: the last one stands")
        << L{cabled(31)} << "211,8,86,31" << false << QStringList{"rx8-B"} << 1 << ""
        << "" << true << false << 8 << "Drive2" << 1 << 0 << "rx8-B";
    // Kind "08" yields 0, so in.receiverImageName "rx4-A" is the image searched and counted.
    QTest::newRow("record kind not plain: the last receiver image stands")
        << L{cabled()} << "211,08,86,29" << false << QStringList{"rx8-A", "rx4-A"} << 1 << ""
        << "" << true << false << 0 << "Drive1" << 1 << 0 << "rx4-A";

    // A plain update uses the caller's image as is: boot devices are counted for "chosen", and no
    // catalogue source or kind is derived.
    QTest::newRow("plain update with an image")
        << L{throughReceiver()} << rx << true << QStringList{"chosen"} << 1 << ""
        << "" << true << false << 0 << "" << 0 << 0 << "chosen";
    // An empty chosen image gives ErrorFile.
    QTest::newRow("plain update without an image") << L{throughReceiver()} << rx << true << QStringList{} << 1 << ""
                                                   << "ErrorFile" << false << false << 0 << "" << 0 << 0 << "";
}

void TestFirmwarePlan::repair()
{
    QFETCH(QList<DeviceAllInfo>, devices);
    QFETCH(QString, failRecord);
    QFETCH(bool, plain);
    QFETCH(QStringList, images);
    QFETCH(int, bootDevices);
    QFETCH(QString, receivers);
    QFETCH(QString, group);
    QFETCH(int, parts);
    QFETCH(int, failedPhase);

    FakeDevices fake;
    fake.bootDevices = bootDevices;
    fake.receivers = receivers;
    firmwareplan::RepairInputs in;
    // images.value(0) yields an empty string for an empty list, so a plain update without an image
    // passes empty bytes.
    if (plain)
        in.plainImage = images.value(0).toLatin1();
    else
        fake.images = images;
    in.devices = devices;
    in.failRecord = record(failRecord);
    in.plainUpdate = plain;
    // The group that stands when the record's MID is found in no catalogue group.
    in.group = QStringLiteral("Drive2");
    // The receiver image that stands when the record's kind field is not plain.
    in.receiverImageName = QStringLiteral("rx4-A");
    const firmwareplan::RepairPlan plan = firmwareplan::planRepair(in, *catalogue, fake.lookups());

    QTEST(keyOf(plan.message), "message");
    QTEST(plan.ready, "ready");
    QTEST(plan.bootCountRefused, "bootCountRefused");
    // The plan hands the parsed record back unchanged, and recordWhole is true exactly when it has
    // four fields.
    QCOMPARE(plan.record, record(failRecord));
    QCOMPARE(plan.recordWhole, plan.record.size() == 4);
    QTEST(plan.receiverKind, "kind");
    QTEST(fake.counted, "counted");
    QCOMPARE(plan.source.has_value(), !group.isEmpty());
    if (plan.source) {
        QCOMPARE(plan.source->group, group);
        QCOMPARE(plan.source->partsCount, parts);
        QCOMPARE(plan.source->failedPhase, failedPhase);
        QCOMPARE(plan.source->cid, catalogueCid);
        // MID and mouse image are checked against the expected group, so a Drive2 source must
        // carry MID 30 and "mouse-B".
        QCOMPARE(plan.source->mid, group == QLatin1String("Drive1") ? midA : midB);
        QCOMPARE(plan.source->mouseImageName,
                 QString::fromLatin1(group == QLatin1String("Drive1") ? "mouse-A" : "mouse-B"));
    }
    // Once past the device counts the image was looked for, unless the first
    // listed device did not fit the record.
    const bool searched = plan.source || (plan.listFits && plain);
    QCOMPARE(plan.imageReady.has_value(), searched);
}

VELMORAX_TEST_GUILESS_MAIN(TestFirmwarePlan)
#include "tst_firmwareplan.moc"
