// The texts a refused firmware upgrade or repair puts up: each reason the
// settings page's readiness check or the update dialog's repair check gives
// shows the dialog's line in the reader's language, from the devices listed,
// the failure record, the image folder and the devices in boot mode.

#include "support/firmwarefixture.h"
#include "support/testmain.h"

#include "app/textcatalogue.h"
#include "device/devicestate.h"
#include "device/discovery.h"
#include "device/upgraderecord.h"
#include "pages/settings/formsetting.h"
#include "pages/settings/updaterepair.h"

#include <QLabel>
#include <QToolButton>
#include <memory>

namespace sim = hidusb::sim;

namespace {

// Builds an online cabled entry whose id packs mid into the high byte and 86 into the low byte, so
// mid 29 gives 29 << 8 | 86 = 0x1D56 (7510).
DeviceAllInfo cabled(int mid = 29)
{
    DeviceAllInfo entry;
    entry.id = quint16(mid << 8 | 86);
    entry.linkCode = 2;
    entry.wired = true;
    entry.online = true;
    return entry;
}

// Through a kind-8 receiver.
DeviceAllInfo throughReceiver(int mid = 29)
{
    // Same id packing as cabled(), but the entry is not marked wired and carries a three-byte
    // receiverId instead.
    DeviceAllInfo entry;
    entry.id = quint16(mid << 8 | 86);
    entry.linkCode = 5;
    entry.online = true;
    entry.receiverId = QByteArray("\x01\x02\x03", 3);
    return entry;
}

// Receivers of kind 8 of the first model waiting in boot mode.
QByteArray bootReceivers(int count)
{
    QByteArray devices;
    for (int i = 0; i < count; ++i) {
        // The comma goes before every entry but the first, so 2 gives ids r0 and r1 in one list,
        // and 0 gives an empty "devices" array.
        devices += QByteArray(i ? "," : "") + "{\"id\": \"r" + QByteArray::number(i)
                   + "\", \"type\": \"receiver\", \"kind\": 8, \"cid\": 86, \"mid\": 29, \"bootMode\": true}";
    }
    return "{\"devices\": [" + devices + "]}";
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a list of DeviceAllInfo as a data column.
Q_DECLARE_METATYPE(QList<DeviceAllInfo>)

class TestFirmwareRefusals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadTextCatalogue();
        QVERIFY(imageDir.isValid());
    }
    void cleanup()
    {
        // Rows share the failure record, the device lists and the dialog, so each is cleared
        // before the next row runs.
        upgraderecord::removeFail();
        listedDevices.clear();
        enumeratedDevices.clear();
        delete updateRepairDialog;
        page.reset();
    }
    void refusal_data();
    void refusal();

private:
    firmwaretest::ImageFolder imageDir;
    std::unique_ptr<FormSetting> page;
};

void TestFirmwareRefusals::refusal_data()
{
    QTest::addColumn<QString>("who"); // "page": the readiness check, "dialog": the repair check
    QTest::addColumn<QList<DeviceAllInfo>>("devices");
    QTest::addColumn<QString>("failRecord");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<int>("bootDevices");
    QTest::addColumn<QString>("text"); // "group/key" of the catalogue

    using L = QList<DeviceAllInfo>;
    // Four comma-separated numbers that refusal() splits and passes to writeFail in this order. An
    // empty string means no record is written.
    const QString rx = QStringLiteral("211,8,86,29");
    const QStringList image{"rx8k-newer.bin"};

    QTest::newRow("page: none attached") << "page" << L{} << "" << image << 0 << "home/Error";
    QTest::newRow("page: neither on a cable")
        << "page" << L{throughReceiver(), throughReceiver()} << "" << image << 0 << "home/NoUSB";
    QTest::newRow("page: different models")
        << "page" << L{cabled(29), throughReceiver(30)} << "" << image << 0 << "home/NoRecieve";
    // An empty image list means no image is offered. This is the one row whose text comes from the
    // "update" group.
    QTest::newRow("page: nothing newer") << "page" << L{cabled(), throughReceiver()} << "" << QStringList() << 0
                                         << "update/newTips";
    QTest::newRow("page: two receivers") << "page" << L{cabled(), throughReceiver(), throughReceiver()} << "" << image
                                         << 0 << "home/MultiDongle";
    QTest::newRow("page: two cabled mice")
        << "page" << L{cabled(), cabled(), throughReceiver()} << "" << image << 0 << "home/MultiMouse";
    // With a failure record but no image, the row expects ErrorFile rather than a boot-device
    // text.
    QTest::newRow("page: no image of the failed part")
        << "page" << L{cabled()} << rx << QStringList() << 0 << "home/ErrorFile";
    // With zero and with two boot receivers, the next two rows expect different texts. In both,
    // the failure record names the receiver.
    QTest::newRow("page: no boot device") << "page" << L{cabled()} << rx << image << 0 << "home/NoDevice";
    QTest::newRow("page: two boot devices") << "page" << L{cabled()} << rx << image << 2 << "home/SameDevice";

    QTest::newRow("dialog: two cabled mice")
        << "dialog" << L{cabled(), cabled()} << rx << image << 0 << "home/MultiMouse";
    QTest::newRow("dialog: two receivers")
        << "dialog" << L{throughReceiver(), throughReceiver()} << rx << image << 0 << "home/MultiDongle";
    // Same situation as the page's "no boot device" row, but the repair check answers with a
    // different key, NotDevice instead of NoDevice.
    QTest::newRow("dialog: no boot device") << "dialog" << L{cabled()} << rx << image << 0 << "home/NotDevice";
    QTest::newRow("dialog: two boot devices") << "dialog" << L{cabled()} << rx << image << 2 << "home/SameDevice";
}

void TestFirmwareRefusals::refusal()
{
    QFETCH(QString, who);
    QFETCH(QList<DeviceAllInfo>, devices);
    QFETCH(QString, failRecord);
    QFETCH(QStringList, images);
    QFETCH(int, bootDevices);
    QFETCH(QString, text);

    // Device state, the boot-mode scenario, the image folder and the failure record are all set up
    // before the page is built.
    resetDeviceStateForTests();
    QVERIFY(sim::loadScenarioJson(bootReceivers(bootDevices)));
    imageDir.set(images);
    upgraderecord::removeFail();
    if (!failRecord.isEmpty()) {
        const QStringList f = failRecord.split(QLatin1Char(','));
        QVERIFY(upgraderecord::writeFail(f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt()));
    }
    // An empty device list still leaves a current device: cabled() with mid 29.
    currentDevice = devices.value(0, cabled());
    pageDevices = devices;
    listedDevices = devices;
    enumeratedDevices = devices;
    page.reset(new FormSetting(nullptr));
    // The refusal text is read from this shared dialog whichever check runs, so building the page
    // must have left it set.
    QVERIFY(updateRepairDialog);

    // "page" runs the settings page's readiness check; anything else runs the dialog's repair
    // check. Either must refuse.
    const bool ready = who == QLatin1String("page") ? page->ChechIsUpDate() : updateRepairDialog->checkRepair();
    QVERIFY(!ready);
    const QStringList key = text.split(QLatin1Char('/'));
    const QString want =
        key.at(0) == QLatin1String("update") ? keyboardText(key.at(0), key.at(1)) : catalogueText(key.at(0), key.at(1));
    // A missing catalogue entry would be empty. Without this check, an empty label would then pass
    // the comparison.
    QVERIFY(!want.isEmpty());
    QCOMPARE(updateRepairDialog->findChild<QLabel *>(QStringLiteral("ToolText_2"))->text(), want);
    // Every refusal leaves the dialog to be closed with OK.
    QCOMPARE(updateRepairDialog->findChild<QToolButton *>(QStringLiteral("NewHong_2"))->text(),
             catalogueText(QStringLiteral("common"), QStringLiteral("OK")));
}

VELMORAX_TEST_MAIN(TestFirmwareRefusals)
#include "tst_firmwarerefusals.moc"
