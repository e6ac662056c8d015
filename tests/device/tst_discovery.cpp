// Device discovery against the simulated receivers and mice: enumeration
// order, identification, the duplicate and cable rules, the refresh of one
// entry and the hand-over of the callback to the GUI thread.

#include "support/listfixture.h"
#include "support/testmain.h"

#include "app/configini.h"
#include "device/devicestate.h"
#include "device/discovery.h"

#include <QThread>
#include <thread>

using namespace listtest;

class TestDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void productIdsAreEnumeratedInCatalogueOrder();
    void identification_data();
    void identification();
    void aDeviceFoundTwiceIsListedOnce();
    void rules_data();
    void rules();
    void cableRuleNeedsExactlyOneCabledMouse_data();
    void cableRuleNeedsExactlyOneCabledMouse();
    void refreshFollowsThePathAfterTheCableRule();
    void refreshIgnoresIndexesOutsideTheList_data();
    void refreshIgnoresIndexesOutsideTheList();
    void callbackFromALibraryThreadRunsOnTheGuiThread();
    void heldChangeWaitsForTheRelease_data();
    void heldChangeWaitsForTheRelease();
    void changeOnTheGuiThreadIsNotHeld();

private:
    void discover();
};

// Turned on once for the whole case, because several tests count the calls recorded in the
// simulated library's journal.
void TestDiscovery::initTestCase()
{
    hidusb::sim::setJournalEnabled(true); // the discovery tests read the call journal
    // The catalogue's model count, checked against kModelCount. An unrecognised device gets this
    // value as its modelIndex (see identification), so the two must agree.
    deviceTotal = ConfigIni::instance()->value("Option", "DeviceTotal").toInt();
    QCOMPARE(deviceTotal, kModelCount);
}

// Each test and each data row starts from a reset device state and empty lists. The checks compare
// list sizes, so entries left over from an earlier row would be counted.
void TestDiscovery::init()
{
    resetDeviceStateForTests();
    listedDevices.clear();
    enumeratedDevices.clear();
}

void TestDiscovery::cleanupTestCase()
{
    StopUsbChanged();
}

// Runs the list callback on the GUI thread (no list page: enumeration only).
void TestDiscovery::discover()
{
    onListDeviceChanged();
}

void TestDiscovery::productIdsAreEnumeratedInCatalogueOrder()
{
    // A receiver of each kind and a cabled mouse, listed in the scenario in
    // the opposite order of the catalogue's product-id lists.
    LOAD_DEVICES(
        concat({receiverWithMouse("rx8", 8, 30), receiverWithMouse("rx4", 4, 31), receiverWithMouse("rx2", 2, 30),
                receiverWithMouse("rx1", 1, 31), QJsonArray{cabledMouse("cable", 29)}}));
    // Cleared after loading, so only the searches made by discover() are collected below.
    hidusb::sim::clearJournal();
    discover();

    QStringList searched;
    for (const auto &entry : hidusb::sim::journal())
        if (entry.function == QLatin1String("UsbFinderC_FindHidDevicesByDefaultDeviceId"))
            searched << entry.arguments;
    // The expected search order: the USB PIDs, then the wireless lists in catalogue order. Each
    // search's arguments must contain the PID at the same position, compared case-insensitively,
    // so there is one search per PID in exactly this order.
    const QStringList pids = ConfigIni::instance()->valueList("Option", "USB_PID")
                             + ConfigIni::instance()->valueList("Option", "Wireless_PID")
                             + ConfigIni::instance()->valueList("Option", "Wireless2_PID")
                             + ConfigIni::instance()->valueList("Option", "Wireless4_PID")
                             + ConfigIni::instance()->valueList("Option", "Wireless8_PID");
    QCOMPARE(searched.size(), pids.size());
    for (int i = 0; i < pids.size(); ++i)
        QVERIFY2(searched.at(i).contains(pids.at(i), Qt::CaseInsensitive),
                 qPrintable(searched.at(i) + " should search " + pids.at(i)));

    QStringList order;
    for (const DeviceAllInfo &info : qAsConst(enumeratedDevices))
        order << info.pid;
    // Five devices: four receivers and the cabled mouse. The compare of mid(1) also requires the
    // four wireless lists together to hold one PID per receiver found. The devices come back in
    // catalogue order even though the scenario lists them in reverse.
    QCOMPARE(order.size(), 5);
    QCOMPARE(order.at(0), ConfigIni::instance()->valueList("Option", "USB_PID").at(0));
    QCOMPARE(order.mid(1), ConfigIni::instance()->valueList("Option", "Wireless_PID")
                               + ConfigIni::instance()->valueList("Option", "Wireless2_PID")
                               + ConfigIni::instance()->valueList("Option", "Wireless4_PID")
                               + ConfigIni::instance()->valueList("Option", "Wireless8_PID"));
}

void TestDiscovery::identification_data()
{
    QTest::addColumn<QJsonObject>("receiverExtra");
    QTest::addColumn<bool>("mouseOnline");
    QTest::addColumn<int>("modelIndex"); // -1: unrecognised
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("receiverVersion");

    // The version is shown as the high byte, a dot, then the low byte as two hex digits. For
    // example, 0x0123 gives "v1.23", 0x010A gives "v1.0A" and 0x0100 gives "v1.00".
    QTest::newRow("recognised, mouse answers") << QJsonObject{{"version", 0x0123}} << true << 0 << true << "v1.23";
    QTest::newRow("recognised, mouse asleep") << QJsonObject{{"version", 0x010A}} << false << 0 << false << "v1.0A";
    // These two rows bracket a limit on id requests. An id given on the ninth request still
    // identifies the model; one given only on the tenth leaves the device unrecognised, though its
    // version and online state still come through.
    QTest::newRow("id on the ninth request")
        << QJsonObject{{"idAnswersAfter", 9}, {"version", 0x0100}} << true << 0 << true << "v1.00";
    QTest::newRow("id only on the tenth request")
        << QJsonObject{{"idAnswersAfter", 10}, {"version", 0x0100}} << true << -1 << true << "v1.00";
    QTest::newRow("another maker's CID") << QJsonObject{{"cid", kCid + 1}} << true << -1 << true << "";
    QTest::newRow("model id not in the catalogue") << QJsonObject{{"mid", 77}} << true << -1 << true << "";
    // An empty expected version skips the version check. A silent receiver is both offline and
    // unrecognised.
    QTest::newRow("receiver never answers") << QJsonObject{{"answerNothing", true}} << true << -1 << false << "";
}

void TestDiscovery::identification()
{
    QFETCH(QJsonObject, receiverExtra);
    QFETCH(bool, mouseOnline);
    QFETCH(int, modelIndex);
    QFETCH(bool, online);
    QFETCH(QString, receiverVersion);

    LOAD_DEVICES(receiverWithMouse("rx", 8, 29, mouseOnline, receiverExtra));
    discover();

    QCOMPARE(listedDevices.size(), 1);
    QCOMPARE(enumeratedDevices.size(), 1);
    const DeviceAllInfo info = listedDevices.first();
    QCOMPARE(info.path, hidusb::sim::pathOf("rx"));
    QCOMPARE(info.wired, false);
    if (!receiverVersion.isEmpty())
        QCOMPARE(info.receiverVersion, receiverVersion);
    QVERIFY(info.mouseVersion.isEmpty());
    if (modelIndex < 0) {
        // Unrecognised: the catalogue's model count, id and code untouched.
        QCOMPARE(info.modelIndex, deviceTotal);
        QCOMPARE(info.id, quint16(0));
        QCOMPARE(info.linkCode, quint8(0));
    } else {
        QCOMPARE(info.modelIndex, modelIndex);
        // The id keeps the CID in its low byte and puts the model id in the high byte. For
        // example, 29 << 8 is 0x1D00, ORed with kCid.
        QCOMPARE(info.id, quint16(kCid | (29 << 8)));
        QCOMPARE(info.linkCode, quint8(5)); // the 8K receiver
        QCOMPARE(info.online, online);
    }
}

void TestDiscovery::aDeviceFoundTwiceIsListedOnce()
{
    LOAD_DEVICES(receiverWithMouse("rx", 8));
    const QString vid = ConfigIni::instance()->valueList("Option", "VID").value(0);
    const QString pid = ConfigIni::instance()->valueList("Option", "Wireless8_PID").value(0);
    // The same vendor id twice, as a catalogue could hold it.
    enumerateListDevices({vid, vid}, {pid, pid});
    QCOMPARE(listedDevices.size(), 1);
    QCOMPARE(enumeratedDevices.size(), 1);
    QVERIFY(!applyDuplicateRule());
}

void TestDiscovery::rules_data()
{
    QTest::addColumn<QJsonArray>("devices");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QStringList>("listed"); // scenario ids, in list order
    // The count before any rule. rules() checks it again after the cable rule, which changes only
    // the listed devices.
    QTest::addColumn<int>("enumerated");

    // Two receivers alike in kind and model trip the duplicate rule. The expected listed paths are
    // then never compared, so the row leaves them empty.
    QTest::newRow("two identical receivers")
        << concat({receiverWithMouse("a", 8), receiverWithMouse("b", 8)}) << true << QStringList() << 2;
    QTest::newRow("same model, different kinds")
        << concat({receiverWithMouse("a", 1), receiverWithMouse("b", 8)}) << false << QStringList{"a", "b"} << 2;
    QTest::newRow("same kind, different models")
        << concat({receiverWithMouse("a", 8, 29), receiverWithMouse("b", 8, 30)}) << false << QStringList{"a", "b"}
        << 2;
    // The third argument ties the cabled mouse to receiver "a", so the cable rule drops that
    // receiver from the list.
    QTest::newRow("mouse on a cable next to its receiver")
        << concat({receiverWithMouse("a", 8), QJsonArray{cabledMouse("cable", 29, "a")}}) << false
        << QStringList{"cable"} << 2;
    // The cabled mouse comes first because the USB PIDs are searched first. The receiver of model
    // 30 survives, since the cable rule here touches only the cabled mouse's model.
    QTest::newRow("cable rule spares other models")
        << concat({receiverWithMouse("a", 8, 30), QJsonArray{cabledMouse("cable", 29)}}) << false
        << QStringList{"cable", "a"} << 2;
    QTest::newRow("two mice of one model on cables")
        << QJsonArray{cabledMouse("c1", 29), cabledMouse("c2", 29)} << true << QStringList() << 2;
    // Both CIDs are unknown, so neither receiver is recognised. Two unrecognised receivers of one
    // kind count as duplicates.
    QTest::newRow("two unrecognised receivers of one kind") << concat(
        {receiverWithMouse("a", 8, 29, true, {{"cid", 1}}), receiverWithMouse("b", 8, 29, true, {{"cid", 2}})})
                                                            << true << QStringList() << 2;
}

void TestDiscovery::rules()
{
    QFETCH(QJsonArray, devices);
    QFETCH(bool, duplicate);
    QFETCH(QStringList, listed);
    QFETCH(int, enumerated);

    LOAD_DEVICES(devices);
    discover();
    QCOMPARE(enumeratedDevices.size(), enumerated);
    QCOMPARE(applyDuplicateRule(), duplicate);
    // A duplicate stops the test here: the cable rule is never applied and the list order is not
    // checked.
    if (duplicate)
        return;
    applyCableRule();
    QStringList paths;
    for (const QString &id : listed)
        paths << hidusb::sim::pathOf(id);
    QStringList got;
    for (const DeviceAllInfo &info : qAsConst(listedDevices))
        got << info.path;
    QCOMPARE(got, paths);
    QCOMPARE(enumeratedDevices.size(), enumerated);
}

void TestDiscovery::cableRuleNeedsExactlyOneCabledMouse_data()
{
    QTest::addColumn<int>("cabled");
    QTest::addColumn<bool>("receiverListed");

    QTest::newRow("one cabled mouse") << 1 << false;
    // Which receiver belongs to which mouse is unknown: none is dropped.
    QTest::newRow("two cabled mice of one model") << 2 << true;
}

// The cable rule itself, whatever the duplicate rule made of the list.
void TestDiscovery::cableRuleNeedsExactlyOneCabledMouse()
{
    QFETCH(int, cabled);
    QFETCH(bool, receiverListed);

    // Only the first cabled mouse is tied to receiver "a". A second one of the same model leaves
    // it unclear which mouse the receiver belongs to.
    QJsonArray devices = receiverWithMouse("a", 8);
    for (int i = 1; i <= cabled; ++i)
        devices.append(cabledMouse(QStringLiteral("c%1").arg(i), 29, i == 1 ? QStringLiteral("a") : QString()));
    LOAD_DEVICES(devices);
    discover();
    // Before the cable rule every device found is listed: the receiver plus each cabled mouse.
    QCOMPARE(listedDevices.size(), cabled + 1);
    applyCableRule();
    QStringList got;
    for (const DeviceAllInfo &info : qAsConst(listedDevices))
        got << info.path;
    QCOMPARE(got.contains(hidusb::sim::pathOf("a")), receiverListed);
    for (int i = 1; i <= cabled; ++i)
        QVERIFY(got.contains(hidusb::sim::pathOf(QStringLiteral("c%1").arg(i))));
    QCOMPARE(got.size(), cabled + (receiverListed ? 1 : 0));
}

void TestDiscovery::refreshFollowsThePathAfterTheCableRule()
{
    // Enumerated: cabled mouse, its receiver, another model's receiver.
    // Listed after the cable rule: cabled mouse, the other receiver.
    LOAD_DEVICES(concat(
        {QJsonArray{cabledMouse("cable", 29, "a")}, receiverWithMouse("a", 1, 29), receiverWithMouse("b", 8, 30)}));
    discover();
    QVERIFY(!applyDuplicateRule());
    applyCableRule();
    // After the cable rule, index 1 of listedDevices is "b", while index 1 of enumeratedDevices is
    // "a". The refresh below must therefore find "b" in the enumerated list by its path, not by
    // its index.
    QCOMPARE(listedDevices.size(), 2);
    QCOMPARE(enumeratedDevices.size(), 3);
    QCOMPARE(listedDevices.at(1).path, hidusb::sim::pathOf("b"));
    QCOMPARE(enumeratedDevices.at(1).path, hidusb::sim::pathOf("a"));
    QVERIFY(enumeratedDevices.at(1).online);
    QVERIFY(enumeratedDevices.at(2).online);

    // Putting b's mouse to sleep gives the refresh a change it can only see by querying the device
    // again.
    QVERIFY(hidusb::sim::sleep("b-mouse"));
    // Updates "b" in both lists: listed index 1 and enumerated index 2.
    refreshDeviceEntry(1);
    QVERIFY(!listedDevices.at(1).online);
    QCOMPARE(enumeratedDevices.at(2).path, hidusb::sim::pathOf("b"));
    QVERIFY(!enumeratedDevices.at(2).online);
    // The receiver at the same position of the other list is left alone.
    QCOMPARE(enumeratedDevices.at(1).path, hidusb::sim::pathOf("a"));
    QVERIFY(enumeratedDevices.at(1).online);
}

void TestDiscovery::refreshIgnoresIndexesOutsideTheList_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    QTest::newRow("one past the end") << 1;
    QTest::newRow("far beyond") << 1000;
}

void TestDiscovery::refreshIgnoresIndexesOutsideTheList()
{
    QFETCH(int, index);
    LOAD_DEVICES(receiverWithMouse("rx", 8));
    discover();
    QCOMPARE(listedDevices.size(), 1);
    const QString before = listedDevices.first().path;
    hidusb::sim::clearJournal();
    // Out-of-range indexes must return without touching either list. The empty journal shows that
    // no library call was made either.
    refreshDeviceEntry(index);
    refreshEntryAddress(index);
    QCOMPARE(listedDevices.size(), 1);
    QCOMPARE(listedDevices.first().path, before);
    QVERIFY(hidusb::sim::journal().isEmpty());
}

void TestDiscovery::callbackFromALibraryThreadRunsOnTheGuiThread()
{
    LOAD_DEVICES(receiverWithMouse("rx", 8));
    hidusb::sim::clearJournal();
    // The call comes from a thread that is not the GUI thread, the way the library calls it.
    // Joining ensures the call has returned before the checks.
    std::thread other([] { onListDeviceChanged(); });
    other.join();
    // Nothing happened on the calling thread: no enumeration ...
    QVERIFY(listedDevices.isEmpty());
    QVERIFY(hidusb::sim::journal().isEmpty());
    // ... the work runs once the GUI thread gets to it.
    QTRY_COMPARE(listedDevices.size(), 1);
}

void TestDiscovery::heldChangeWaitsForTheRelease_data()
{
    QTest::addColumn<bool>("released");
    QTest::addColumn<int>("changes");
    QTest::newRow("released") << true << 1;
    QTest::newRow("two changes, released") << true << 2;
    QTest::newRow("ended unreleased") << false << 1;
}

// A change handed over from the library's thread waits while held; the
// release runs it once, a hold that ends unreleased drops it, and the next
// change runs as ever.
void TestDiscovery::heldChangeWaitsForTheRelease()
{
    QFETCH(bool, released);
    QFETCH(int, changes);
    LOAD_DEVICES(receiverWithMouse("rx", 8));
    {
        // While the hold lives, changes handed over from other threads wait rather than run.
        ListChangeHold hold;
        for (int i = 0; i < changes; ++i) {
            std::thread other([] { onListDeviceChanged(); });
            other.join();
        }
        // Delivers anything already posted, so an empty list shows the hold's effect and not just
        // an event still waiting in the queue.
        QCoreApplication::sendPostedEvents();
        QVERIFY(listedDevices.isEmpty());
        if (released) {
            hidusb::sim::clearJournal();
            // The release runs the waiting work before it returns; the size check follows
            // immediately, with no waiting.
            hold.release();
            QCOMPARE(listedDevices.size(), 1);
            // Once, however many changes waited: one search per product id list.
            int searches = 0;
            for (const auto &entry : hidusb::sim::journal())
                searches += entry.function == QLatin1String("UsbFinderC_FindHidDevicesByDefaultDeviceId");
            QVERIFY(searches > 0);
            listedDevices.clear();
            hidusb::sim::clearJournal();
            // A direct call on the GUI thread gives the count of searches for one enumeration.
            // Equal counts show that the release enumerated once, even when two changes had
            // waited.
            onListDeviceChanged();
            int again = 0;
            for (const auto &entry : hidusb::sim::journal())
                again += entry.function == QLatin1String("UsbFinderC_FindHidDevicesByDefaultDeviceId");
            QCOMPARE(searches, again);
            listedDevices.clear();
        }
    }
    // Once the hold has gone out of scope, nothing may run. In the unreleased row the waiting
    // change was dropped; in the released rows the lists were cleared after their checks.
    QCoreApplication::sendPostedEvents();
    QVERIFY(listedDevices.isEmpty());
    // A change arriving after the hold is handed over and run as usual.
    std::thread other([] { onListDeviceChanged(); });
    other.join();
    QTRY_COMPARE(listedDevices.size(), 1);
}

void TestDiscovery::changeOnTheGuiThreadIsNotHeld()
{
    LOAD_DEVICES(receiverWithMouse("rx", 8));
    // The hold only delays changes handed over from other threads; a call made on the GUI thread
    // enumerates at once.
    ListChangeHold hold;
    onListDeviceChanged();
    QCOMPARE(listedDevices.size(), 1);
}

VELMORAX_TEST_MAIN(TestDiscovery)
#include "tst_discovery.moc"
