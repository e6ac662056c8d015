// The device link end to end: the real hub, stores, setters, worker and
// report decoder against the simulated receiver and mouse.
#include "app/configini.h"
#include "app/delays.h"
#include "device/linkcontrols.h"
#include "device/notekeeper.h"
#include "device/recordsteps.h"
#include "device/setters.h"
#include "device/writer.h"
#include "platform/hidusb/dumpformat.h"
#include "platform/registry.h"
#include "support/linkfixture.h"
#include "support/testmain.h"
#include "support/writerwait.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {

struct SetterCase
{
    const char *name;
    std::function<bool()> call;
    QVector<QPair<int, int>> bytes; // record offset, expected byte
    int sends = 1;                  // records sent (a macro binding sends its macro first)
};

DpiStage factoryStage(int i)
{
    FlashDataMap r = mouseFlash();
    return r.dpiStages[i];
}

KeyComboRecord sampleCombo()
{
    KeyComboRecord k{};
    k.count = 2;
    k.events[0] = KeyEvent{0, 0, 1, 30};    // left Ctrl down
    k.events[1] = KeyEvent{0, 1, 0x06, 40}; // C down
    return k;
}

MacroRecord sampleMacro()
{
    MacroRecord m{};
    m.nameLength = 2;
    m.name[0] = 'M';
    m.name[1] = '1';
    m.slotCount = 2;
    m.events[0] = KeyEvent{0, 1, 0x04, 120};
    m.events[1] = KeyEvent{1, 1, 0x04, 5000};
    return m;
}

QVector<QPair<int, int>> bytesOf(int offset, const void *data, int size)
{
    QVector<QPair<int, int>> out;
    const auto *p = static_cast<const unsigned char *>(data);
    for (int i = 0; i < size; ++i)
        out << qMakePair(offset + i, int(p[i]));
    return out;
}

const QVector<SetterCase> &setterCases()
{
    static const QVector<SetterCase> cases = [] {
        QVector<SetterCase> c;
        c << SetterCase{"setReportRate", [] { return setReportRate(2); }, {{0, 2}}};
        c << SetterCase{"setReportRate low byte", [] { return setReportRate(0x110); }, {{0, 0x10}}};
        c << SetterCase{"setActiveDpiStage", [] { return setActiveDpiStage(3); }, {{2, 3}}};
        c << SetterCase{"setDpiStageCode",
                        [] { return setDpiStageCode(2, 0x33, 0x34, 0x11); },
                        {{60, 0x33}, {61, 0x34}, {62, 0x11}}};
        c << SetterCase{
            "setDpiStageColor", [] { return setDpiStageColor(7, 10, 20, 30); }, {{93, 10}, {94, 20}, {95, 30}}};
        c << SetterCase{"setLod", [] { return setLod(3); }, {{5, 3}}};
        c << SetterCase{"setDebounceTime", [] { return setDebounceTime(12); }, {{6, 12}}};
        c << SetterCase{"setMotionSync", [] { return setMotionSync(1); }, {{7, 1}}};
        c << SetterCase{"setStopCloseTime", [] { return setStopCloseTime(30); }, {{8, 30}}};
        c << SetterCase{"setStraightLine", [] { return setStraightLine(1); }, {{9, 1}}};
        c << SetterCase{"setRippleControl", [] { return setRippleControl(1); }, {{10, 1}}};
        c << SetterCase{"setLightOffWhenMoving", [] { return setLightOffWhenMoving(1); }, {{11, 1}}};
        c << SetterCase{"setPerformance", [] { return setPerformance(1); }, {{12, 1}}};
        c << SetterCase{"setPerformanceTime", [] { return setPerformanceTime(60); }, {{13, 60}}};
        c << SetterCase{"setModelChoose", [] { return setModelChoose(1); }, {{14, 1}}};
        c << SetterCase{"setAngle -30", [] { return setAngle(-30); }, {{15, 0xE2}, {16, 1}}};
        c << SetterCase{"setAngle +30", [] { return setAngle(30); }, {{15, 0x1E}, {16, 1}}};
        c << SetterCase{"set20KOpen", [] { return set20KOpen(1); }, {{42, 1}}};
        c << SetterCase{"setWheelDebounce", [] { return setWheelDebounce(70); }, {{43, 70}}};
        c << SetterCase{"setReleaseDebounce", [] { return setReleaseDebounce(20); }, {{44, 20}}};
        c << SetterCase{"setDpiLedMode breathing", [] { return setDpiLedMode(2); }, {{96, 2}, {99, 1}}};
        c << SetterCase{"setDpiLedMode off keeps the effect", [] { return setDpiLedMode(0); }, {{96, 1}, {99, 0}}};
        c << SetterCase{"setDpiLedBrightness", [] { return setDpiLedBrightness(90); }, {{97, 90}}};
        c << SetterCase{"setDpiLedSpeed", [] { return setDpiLedSpeed(5); }, {{98, 5}}};
        c << SetterCase{"setMouseLightMode", [] { return setMouseLightMode(3); }, {{100, 3}, {106, 1}}};
        c << SetterCase{
            "setMouseLightMode off keeps the effect", [] { return setMouseLightMode(0); }, {{100, 1}, {106, 0}}};
        c << SetterCase{
            "setMouseLightColor", [] { return setMouseLightColor(1, 2, 3); }, {{101, 1}, {102, 2}, {103, 3}}};
        c << SetterCase{"setMouseLightSpeed", [] { return setMouseLightSpeed(7); }, {{104, 7}}};
        c << SetterCase{"setMouseLightBrightness", [] { return setMouseLightBrightness(2); }, {{105, 2}}};
        c << SetterCase{"setButtonFunction last button",
                        [] { return setButtonFunction(15, 5, 0x12, 0x34); },
                        {{152, 5}, {153, 0x12}, {154, 0x34}}};
        {
            const ButtonFunction f{5, 0, 0};
            const KeyComboRecord k = sampleCombo();
            SetterCase s{"setButtonKeyCombo", [f, k] { return setButtonKeyCombo(4, &f, &k); },
                         bytesOf(107 + 12, &f, 3)};
            s.bytes += bytesOf(156 + 52 * 4, &k, 52);
            // The sequence, then the function: the button's mouse-button
            // function does not play the sequence.
            s.sends = 2;
            c << s;
        }
        {
            const ButtonFunction f{6, 1, 0};
            const MacroRecord m = sampleMacro();
            SetterCase s{"setButtonMacro last button", [f, m] { return setButtonMacro(15, &f, &m); },
                         bytesOf(152, &f, 3)};
            s.bytes += bytesOf(9868, &m, 592);
            s.sends = 2;
            c << s;
        }
        c << SetterCase{"swapDpiStages",
                        [] {
                            // The stage editor's call: exchange stages 0 and 2, stage 2 active.
                            const DpiStage a = factoryStage(2), b = factoryStage(0);
                            return swapDpiStages(&a, &b, 2, 0, 2);
                        },
                        {}};
        return c;
    }();
    return cases;
}

// Bytes the program never uses, every one of them; seeded so that a setter
// that clobbers any of them shows.
QVector<int> unusedBytes()
{
    QVector<int> at{3, 45, 46, 47, 155};
    for (int i = 17; i <= 41; ++i)
        at << i;
    return at;
}

} // namespace

class TestLink : public QObject
{
    Q_OBJECT
    LinkFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void attachReadsTheWholeConfigurationInOrder()
    {
        const DeviceAllInfo entry = mouseEntry();
        QVERIFY(!entry.path.isEmpty());
        QVERIFY(!entry.wired);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;

        const QStringList seen = journalFunctions();
        const QStringList expected{"UsbFinderC_GetDeviceOnLine", "UsbServerC_Start",      "UsbServer_SetPCDriverStatus",
                                   "UsbServer_ReadAllFlashData", "ProtocolDataParser",    "UsbServer_ReadDPILed",
                                   "UsbServer_ReadBatteryLevel", "UsbServer_ReadVersion", "UsbServer_ReadConfig",
                                   "ProtocolDataUpdate"};
        const QVector<int> at = positionsInOrder(seen, expected);
        QVERIFY2(!at.contains(-1), qPrintable(seen.join(' ')));
        // The receiver's records are read in the writer's turn, behind the
        // record's send.
        const QVector<int> receiverAt = positionsInOrder(
            seen, {"ProtocolDataUpdate", "UsbFinderC_Get4KDongleRGBValue", "UsbFinderC_GetLongRangeMode"});
        QVERIFY2(!receiverAt.contains(-1), qPrintable(seen.join(' ')));

        // The pages hear of the attach first, then get the record, in order,
        // after it went back to the mouse. What the receiver's reads bring
        // reaches them once it is in, at any point of that.
        QTRY_VERIFY(f.pages->count("SigRGBValue") >= 1);
        QVector<HubRecorder::Event> events;
        QStringList names;
        for (const HubRecorder::Event &e : f.pages->events) {
            if (e.name == "SigRGBValue" || e.name == "SigLongRangeMode")
                continue;
            events << e;
            names << e.name;
        }
        const int announce = names.indexOf("SigUpDataParam");
        QVERIFY(announce >= 0);
        QCOMPARE(events[announce].args.at(0).toInt(), 0);
        const int button = names.indexOf("SigUpDataLightUIButton");
        QVERIFY(announce < button);
        QCOMPARE(names.indexOf("SigUpDataLightLight", button), button + 1);
        QCOMPARE(names.indexOf("SigUpDataLightSensor", button), button + 2);
        QCOMPARE(names.indexOf("SigForm", button), button + 3);
        QVERIFY(events[button].journalAt > at.last());
        const FlashDataMap flash = mouseFlash();
        for (int i = button; i < button + 3; ++i) {
            QVERIFY(events[i].onGuiThread);
            QVERIFY(sameRecord(events[i].record, flash));
        }
        QVERIFY(sameRecord(currentFlashData, flash));

        // The follow-up reads come back as reports.
        QTRY_VERIFY(f.pages->count("SigBattery") >= 1);
        QTRY_VERIFY(f.pages->count("SigUpDataConfigUI") >= 1);
        QTRY_VERIFY(f.pages->count("SigUpDataDPILed") >= 1);
        QTRY_VERIFY(f.pages->count("SigSetver") >= 1);
        const HubRecorder::Event *slot = f.pages->last("SigUpDataConfigUI");
        QCOMPARE(slot->args.at(0).toInt(), 4);
        QCOMPARE(slot->args.at(1).toInt(), sim::activeSlot("mouse"));
        QCOMPARE(slot->args.at(2).toBool(), true);
        const int version = sim::firmwareVersion("mouse");
        const QString versionText = QString("v%1.").arg(version >> 8) + QString::asprintf("%02X", version & 0xFF);
        QCOMPARE(currentDevice.get().mouseVersion, versionText);
        const QString cid = ConfigIni::instance()->value("Option", "CID");
        const QString mid = ConfigIni::instance()->value("Drive1", "MID");
        QVERIFY(!cid.isEmpty() && !mid.isEmpty());
        QCOMPARE(registry::value(registry::kDriveTestKey, "MouseVer" + cid + mid), versionText);

        QVERIFY(passOnline);
        QVERIFY(!runRequested);
        QCOMPARE(loadedCacheName.get(), cacheNameForId(entry.id));
        QCOMPARE(selectedCacheName.get(), cacheNameForId(entry.id));
    }

    void settersWriteTheirBytesAndNothingElse_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < setterCases().size(); ++i)
            QTest::newRow(setterCases()[i].name) << i;
    }
    void settersWriteTheirBytesAndNothingElse()
    {
        QFETCH(int, row);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        // Seed the unused bytes, as a record from the field may carry them.
        const QVector<int> unused = unusedBytes();
        for (int i = 0; i < unused.size(); ++i)
            recordBytes(currentFlashData)[unused[i]] = quint8(0xA0 + i);
        QVERIFY(sendFlashDataIfOnline());
        QTRY_VERIFY(sameRecord(mouseFlash(), currentFlashData));

        const FlashDataMap before = mouseFlash();
        SetterCase c = setterCases()[row];
        if (c.bytes.isEmpty()) { // the swap: stages 0 and 2 exchanged, stage 2 active of 3
            c.bytes += bytesOf(48, &before.dpiStages[2], 6);
            c.bytes += bytesOf(60, &before.dpiStages[0], 6);
            c.bytes << qMakePair(1, 3) << qMakePair(2, 2);
        }
        FlashDataMap expected = before;
        bool changes = false;
        for (const auto &b : c.bytes) {
            changes |= recordBytes(before)[b.first] != b.second;
            recordBytes(expected)[b.first] = quint8(b.second);
        }
        QVERIFY2(changes, "the row must change the mouse's record");

        sim::clearJournal();
        QVERIFY(c.call());
        QCOMPARE(journalFunctions().count("ProtocolDataUpdate"), c.sends);
        QVERIFY(sameRecord(currentFlashData, expected));
        QTRY_VERIFY(sameRecord(mouseFlash(), expected));
        const FlashDataMap after = mouseFlash();
        for (int i = 0; i < unused.size(); ++i)
            QCOMPARE(int(recordBytes(after)[unused[i]]), 0xA0 + i);
        QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
    }

    void silentMouseIsRefusedWithOneNotice_data()
    {
        QTest::addColumn<int>("refilling"); // 0 none, 1 button, 2 light, 3 sensor page
        QTest::addColumn<int>("notices");
        QTest::newRow("no page refilling") << 0 << 1;
        QTest::newRow("button page refilling") << 1 << 0;
        QTest::newRow("lighting page refilling") << 2 << 0;
        QTest::newRow("sensor page refilling") << 3 << 0;
    }
    void silentMouseIsRefusedWithOneNotice()
    {
        QFETCH(int, refilling);
        QFETCH(int, notices);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(sim::sleep("mouse"));
        QTRY_VERIFY(!UsbFinderC_GetDeviceOnLine(currentDevicePath));
        std::atomic<bool> *flags[] = {nullptr, &buttonPageRefreshing, &lightPageRefreshing, &sensorPageRefreshing};
        if (flags[refilling])
            *flags[refilling] = true;

        const FlashDataMap record = currentFlashData;
        const FlashDataMap flash = mouseFlash();
        f.pages->clear();
        sim::clearJournal();
        QVERIFY(!setReportRate(2));
        QVERIFY(!setButtonFunction(3, 9, 9, 9));
        QVERIFY(!checkDeviceOnline());
        QCOMPARE(f.pages->count("SigMouseOffLineo"), 3 * notices);
        for (const HubRecorder::Event &e : f.pages->events)
            QCOMPARE(e.args.value(0).toInt(), 0);
        QVERIFY(sameRecord(currentFlashData, record));
        QVERIFY(!journalFunctions().contains("ProtocolDataUpdate"));
        QVERIFY(sameRecord(mouseFlash(), flash));

        // The receiver panels' plain send never raises the notice, also not
        // once the writer found the mouse silent; nothing reaches it.
        sendFlashData();
        const quint64 plainSend = lastChangeId();
        QVERIFY(writerwait::ended(plainSend));
        QCOMPARE(changeOutcome(plainSend), 0);
        QCOMPARE(f.pages->count("SigMouseOffLineo"), 3 * notices);
        QVERIFY(!journalFunctions().contains("ProtocolDataUpdate"));
        QVERIFY(sameRecord(currentFlashData, record));
        if (flags[refilling])
            *flags[refilling] = false;
    }

    // One packet or one answer lost on the way: the library sends the block
    // again and the function is confirmed, with no notice. A write the mouse
    // refuses is not reported as written: its outcome says so, the held
    // record goes back to the old function, and the mouse is read again,
    // which shows what it holds, once: one new attach with one wait notice
    // (the online check that looks for a silence it may have met finds the
    // mouse answering and that read on its way). The mouse answers all
    // along, so it is not called offline.
    void functionAfterALossOrARefusal_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("held");
        QTest::newRow("its packet lost once") << 0 << true;
        QTest::newRow("its answer lost once") << 1 << true;
        QTest::newRow("refused by the mouse") << 2 << false;
    }

    void functionAfterALossOrARefusal()
    {
        QFETCH(int, fault);
        QFETCH(bool, held);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        const ButtonFunction before = currentFlashData.buttonFunctions[3];
        QVERIFY(before.type != 9);
        f.pages->clear();
        switch (fault) {
        case 0:
            QVERIFY(sim::dropPacketAfter("receiver", 0));
            break;
        case 1:
            QVERIFY(sim::dropAnswerAfter("receiver", 0));
            break;
        default:
            QVERIFY(sim::rejectNextWrites("mouse", 1));
            break;
        }
        const int attachesBefore = journalFunctions().count("UsbServerC_Start");
        // Taken either way, and shown at once; the outcome comes later.
        QVERIFY(setButtonFunction(3, 9, 0, 0));
        QCOMPARE(int(currentFlashData.buttonFunctions[3].type), 9);
        const quint64 change = lastChangeId();
        QVERIFY(writerwait::ended(change));
        QCOMPARE(changeOutcome(change), held ? 1 : 0);
        if (held) {
            QCOMPARE(int(currentFlashData.buttonFunctions[3].type), 9);
            QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
            QVERIFY(settleLibrary());
            QCOMPARE(int(mouseFlash().buttonFunctions[3].type), 9);
            return;
        }
        QCOMPARE(int(currentFlashData.buttonFunctions[3].type), int(before.type));
        // The mouse is read again; the online check that the failure asked
        // for finds it answering and starts nothing more.
        QTRY_VERIFY_WITH_TIMEOUT(f.pages->count("SigUpDataParam") >= 1 && !offlinePending && !restartPending
                                     && !f.worker->isRunning() && currentFlashDataIsOpenDevice(),
                                 30000);
        QVERIFY(settleLibrary());
        QVERIFY(sameRecord(currentFlashData, mouseFlash()));
        QCOMPARE(f.pages->count("SigUpDataParam"), 1);
        QCOMPARE(journalFunctions().count("UsbServerC_Start"), attachesBefore + 1);
        QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
        QVERIFY(setButtonFunction(3, 9, 0, 0));
        QVERIFY(writerwait::held());
        QCOMPARE(int(mouseFlash().buttonFunctions[3].type), 9);
    }

    // A macro binding with one packet, or one answer, lost at any point: the
    // library sends the block again, the binding completes and nobody is
    // told the mouse went silent.
    void macroBindingSurvivesOneLoss_data()
    {
        QTest::addColumn<bool>("answerOnly");
        QTest::newRow("a packet lost") << false;
        QTest::newRow("an answer lost") << true;
    }

    void macroBindingSurvivesOneLoss()
    {
        QFETCH(bool, answerOnly);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        // Two macros in turn, so that every binding changes the mouse.
        MacroRecord macros[2] = {sampleMacro(), sampleMacro()};
        macros[1].name[1] = '2';
        macros[1].events[0].code = 0x05;
        const ButtonFunction bound{3, 0, 0};
        QVERIFY(setButtonMacro(2, &bound, &macros[0]));
        QVERIFY(settleLibrary());
        sim::resetCounters();
        QVERIFY(setButtonMacro(2, &bound, &macros[1]));
        QVERIFY(settleLibrary());
        const int packets = int(sim::counters().packetsToDevice);
        QVERIFY(packets > 0);
        for (int k = 0; k < packets; ++k) {
            const MacroRecord &macro = macros[k % 2];
            f.pages->clear();
            QVERIFY(answerOnly ? sim::dropAnswerAfter("receiver", k) : sim::dropPacketAfter("receiver", k));
            QVERIFY2(setButtonMacro(2, &bound, &macro), qPrintable(QString::number(k)));
            QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
            QVERIFY(settleLibrary());
            const FlashDataMap held = mouseFlash();
            QVERIFY(sameRecord(held, currentFlashData));
            QCOMPARE(int(held.buttonFunctions[2].type), 3);
            QVERIFY(std::memcmp(&held.macros[2], &macro, sizeof macro) == 0);
        }
    }

    // A record that is not the open device's never reaches the mouse: not
    // from a setter, not from the plain send, not from a field report.
    void anotherDevicesRecordIsNeverSent()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        DeviceAllInfo other = mouseEntry();
        other.id = quint16(other.id ^ 0x0100); // another model chosen on the list
        emit PostMsg::instance()->SigSelectMouseInfo(other);
        QVERIFY(!currentFlashDataIsOpenDevice());

        const FlashDataMap flash = mouseFlash();
        sim::clearJournal();
        f.pages->clear();
        QVERIFY(!setLod(3));
        QVERIFY(!sendFlashDataIfOnline());
        sendFlashData();
        QVERIFY(sim::pressReportRateButton("mouse"));
        QTRY_VERIFY(f.pages->count("SigUpDataReportRate") == 1);
        QVERIFY(!journalFunctions().contains("ProtocolDataUpdate"));
        QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
        QVERIFY(sameRecord(mouseFlash(), [&] {
            FlashDataMap r = flash;
            r.reportRate = mouseFlash().reportRate; // the mouse's own button
            return r;
        }()));
    }

    // A mouse attached again (it woke, it was plugged in again) is read
    // before anything is written to it: a restore of its settings asked
    // meanwhile sends nothing of the record confirmed in the attach before,
    // and goes once the mouse's own record is in.
    void restoreWaitsForTheNewAttachsRecord()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(setLod(3));
        QVERIFY(writerwait::held());
        beginAttach(currentDevice.get()); // its dump has not come yet
        QVERIFY(!currentFlashDataIsOpenDevice());

        sim::clearJournal();
        requestSettingsClear();
        QCoreApplication::processEvents(); // the writer's turn
        QVERIFY(!writerIdle());
        for (const sim::JournalEntry &entry : sim::journal()) {
            QVERIFY2(entry.function != QLatin1String("ProtocolDataUpdate"), "the record went before it was read");
            QVERIFY2(entry.function != QLatin1String("UsbServer_SetClearSetting"), "the clear went before the read");
        }

        QVERIFY(UsbServer_ReadAllFlashData());
        QTRY_VERIFY(settingsClearAnswered);
        QVERIFY(settleLibrary());
        const QStringList calls = journalFunctions();
        const QVector<int> at =
            positionsInOrder(calls, {"ProtocolDataParser", "ProtocolDataUpdate", "UsbServer_SetClearSetting"});
        QVERIFY2(!at.contains(-1), qPrintable(calls.join(' ')));
        QVERIFY(calls.indexOf("ProtocolDataUpdate") > calls.indexOf("ProtocolDataParser"));
    }

    // A change asked right behind a restore of the mouse's settings goes
    // on top of the cleared record, once that has been read: it never
    // brings back what the mouse held before the clear.
    void changeBehindARestoreGoesOnTheClearedRecord_data()
    {
        QTest::addColumn<bool>("plainSend");
        QTest::newRow("the plain send") << true;
        QTest::newRow("a field changed") << false;
    }
    void changeBehindARestoreGoesOnTheClearedRecord()
    {
        QFETCH(bool, plainSend);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        const FlashDataMap factory = hidusb::dump::factoryRecord();
        QVERIFY(setDebounceTime(factory.debounceTime + 7));
        QVERIFY(writerwait::held());

        requestSettingsClear();
        if (plainSend)
            sendFlashData();
        else
            QVERIFY(setLod(factory.liftOffDistance + 1));
        QTRY_VERIFY(settingsClearAnswered);
        QVERIFY(settleLibrary());
        QTRY_VERIFY(currentFlashDataIsOpenDevice());
        QVERIFY(settleLibrary());
        const FlashDataMap held = mouseFlash();
        QCOMPARE(int(held.debounceTime), int(factory.debounceTime));
        QCOMPARE(int(held.liftOffDistance), int(factory.liftOffDistance) + (plainSend ? 0 : 1));
        QVERIFY(sameRecord(currentFlashData, held));
    }

    void indicesOutsideTheRecordAreRefused_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("button 16") << 0;
        QTest::newRow("button -1") << 1;
        QTest::newRow("stage 8 code") << 2;
        QTest::newRow("stage -1 colour") << 3;
        QTest::newRow("key combo button 16") << 4;
        QTest::newRow("macro button 16") << 5;
        QTest::newRow("swap into stage 8") << 6;
    }
    void indicesOutsideTheRecordAreRefused()
    {
        QFETCH(int, which);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        const FlashDataMap record = currentFlashData;
        const ButtonFunction fn{5, 0, 0};
        const KeyComboRecord combo = sampleCombo();
        const MacroRecord macro = sampleMacro();
        const DpiStage stage{};
        const std::function<bool()> calls[] = {
            [] { return setButtonFunction(16, 1, 1, 1); },
            [] { return setButtonFunction(-1, 1, 1, 1); },
            [] { return setDpiStageCode(8, 1, 1, 1); },
            [] { return setDpiStageColor(-1, 1, 1, 1); },
            [&] { return setButtonKeyCombo(16, &fn, &combo); },
            [&] { return setButtonMacro(16, &fn, &macro); },
            [&] { return swapDpiStages(&stage, &stage, 8, 0, 1); },
        };
        sim::clearJournal();
        QVERIFY(!calls[which]());
        QVERIFY(sameRecord(currentFlashData, record));
        QVERIFY(!journalFunctions().contains("ProtocolDataUpdate"));
    }

    // A change of buttons waits for the mouse to confirm each step without
    // holding the window: with every answer a round trip of 8 ms away, a
    // timer on the GUI thread still ticks at least every 16 ms while the
    // mouse takes the whole change. A machine busy elsewhere can delay one
    // tick now and then, a wait for the mouse delays every try: the best of
    // three tries counts, and a try whose longest gap is at most half the
    // time the change took counts as served (a wait for the mouse holds the
    // window for all of it).
    void changesOfButtonsKeepTheWindowServed_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("key combination") << 0;
        QTest::newRow("70-event macro") << 1;
        QTest::newRow("default after a deleted macro") << 2;
        QTest::newRow("whole record") << 3;
    }
    void changesOfButtonsKeepTheWindowServed()
    {
        QFETCH(int, which);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        sim::setRoundTrip(8);
        MacroRecord macros[2] = {sampleMacro(), sampleMacro()};
        for (int m = 0; m < 2; ++m) {
            macros[m].slotCount = 70;
            macros[m].name[1] = char('1' + m);
            for (int i = 0; i < 70; ++i)
                macros[m].events[i] = KeyEvent{quint8(i % 2), 1, quint16(0x04 + m + i / 2 % 20), 10};
        }
        KeyComboRecord combos[2] = {sampleCombo(), sampleCombo()};
        combos[1].events[1].code = 0x07;
        const ButtonFunction comboFn{5, 0, 0};
        // A macro binding names its own button.
        const ButtonFunction macroFn{6, 2, 1};
        const ButtonFunction macroFn4{6, 4, 1};
        const auto wholeRecord = [&](int n) {
            FlashDataMap whole = currentFlashData;
            whole.buttonFunctions[2] = macroFn;
            whole.macros[2] = macros[n];
            whole.buttonFunctions[4] = comboFn;
            whole.keyCombos[4] = combos[n];
            return whole;
        };
        // Each try starts from the same kind of binding, so that each takes
        // its three steps (park, record, function).
        const std::function<bool()> prepare[] = {
            [&] { return setButtonKeyCombo(2, &comboFn, &combos[0]); },
            [&] { return setButtonMacro(2, &macroFn, &macros[0]); },
            [&] { return setButtonKeyCombo(4, &comboFn, &combos[0]) && setButtonMacro(4, &macroFn4, &macros[0]); },
            [&] { return replaceRecord(wholeRecord(0)) == RecordWrite::Taken && writerwait::held(); },
        };
        const std::function<bool()> calls[] = {
            [&] { return setButtonKeyCombo(2, &comboFn, &combos[1]); },
            [&] { return setButtonMacro(2, &macroFn, &macros[1]); },
            // A deleted macro's button gets its key sequence default.
            [&] { return setButtonKeyCombo(4, &comboFn, &combos[1]); },
            [&] { return replaceRecord(wholeRecord(1)) == RecordWrite::Taken; },
        };
        qint64 best = -1;
        bool served = false;
        for (int attempt = 0; attempt < 3 && !served; ++attempt) {
            QVERIFY(prepare[which]());
            QVERIFY(settleLibrary());
            QElapsedTimer clock;
            qint64 last = 0;
            qint64 longest = 0;
            qint64 untilHeld = 0;
            QTimer tick;
            tick.setTimerType(Qt::PreciseTimer);
            tick.setInterval(1);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                longest = std::max(longest, clock.elapsed() - last);
                last = clock.elapsed();
            });
            bool done = false;
            QTimer::singleShot(0, [&] {
                tick.start();
                clock.start();
                done = calls[which]();
                longest = std::max(longest, clock.elapsed() - last);
                // The change goes on while the GUI thread serves its events;
                // the ticks are measured until the mouse holds it.
                whenChangeDone(lastChangeId(), nullptr, [&](bool held) {
                    done = done && held;
                    longest = std::max(longest, clock.elapsed() - last);
                    untilHeld = clock.elapsed();
                    tick.stop();
                });
            });
            QTRY_VERIFY_WITH_TIMEOUT(!tick.isActive() && clock.isValid(), 30000);
            QVERIFY2(done, qPrintable(QStringLiteral("try %1").arg(attempt)));
            QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
            QVERIFY(sameRecord(mouseFlash(), currentFlashData));
            best = best < 0 ? longest : std::min(best, longest);
            served = longest <= 16 || 2 * longest <= untilHeld;
        }
        QVERIFY2(served, qPrintable(QStringLiteral("the GUI thread waited %1 ms").arg(best)));
    }

    // A change asked for while a binding's steps are on their way is taken
    // at once and waits its turn: nothing of it goes before the binding has
    // ended, and it goes then, on top of what the binding left.
    void changeDuringAStepWaitsItsTurn()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        sim::setRoundTrip(200);
        sim::clearJournal();
        // What has gone so far, without waiting for the writer.
        const auto sentNow = [] {
            int n = 0;
            for (const sim::JournalEntry &e : sim::journal())
                n += e.function == QLatin1String("ProtocolDataUpdate") ? 1 : 0;
            return n;
        };
        const ButtonFunction comboFn{5, 0, 0};
        const KeyComboRecord combo = sampleCombo();
        FlashDataMap bound = currentFlashData;
        bound.buttonFunctions[2] = comboFn;
        bound.keyCombos[2] = combo;
        const int bindingSteps = int(recordsteps::stepsBetween(currentFlashData, bound).size());
        QVERIFY(bindingSteps >= 2);
        QVERIFY(setButtonKeyCombo(2, &comboFn, &combo));
        const quint64 binding = lastChangeId();
        QTRY_COMPARE(sentNow(), 1);
        const int lod = currentFlashData.liftOffDistance == 2 ? 3 : 2;
        // Asked for while the binding's first step is on the link: taken,
        // neither sent nor waited for here.
        QVERIFY(setLod(lod));
        const quint64 field = lastChangeId();
        QVERIFY(field != binding);
        QCOMPARE(sentNow(), 1);
        QCOMPARE(changeOutcome(binding), -1);
        QCOMPARE(changeOutcome(field), -1);
        QVERIFY(writerwait::held(binding));
        QVERIFY(writerwait::held(field));
        QVERIFY(settleLibrary());
        QCOMPARE(journalFunctions().count("ProtocolDataUpdate"), bindingSteps + 1);
        const FlashDataMap held = mouseFlash();
        QCOMPARE(int(held.liftOffDistance), lod);
        QVERIFY(std::memcmp(&held.keyCombos[2], &combo, sizeof combo) == 0);
        QCOMPARE(int(held.buttonFunctions[2].type), 5);
        QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
    }

    // While changes wait for a slow link, the pages show the confirmed
    // record with every queued change on top in the order asked for: a
    // binding over an earlier one of the same button, a field change joined
    // to the one ahead of it, a field asked for again behind a binding. It
    // holds at every turn while the queue goes, each change leaving it as it
    // ends, and the mouse ends on the same record; what the mouse changes
    // itself afterwards shows through.
    void queuedChangesShowInTheOrderAsked()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(writerwait::idle());
        sim::setRoundTrip(20);
        FlashDataMap expected = currentFlashData;
        const ButtonFunction comboFn{5, 0, 0};
        KeyComboRecord first = sampleCombo();
        KeyComboRecord second = sampleCombo();
        second.events[1].code = 0x19;
        const int lod = expected.liftOffDistance == 2 ? 3 : 2;
        const int debounce = expected.debounceTime == 4 ? 8 : 4;
        const int rate = expected.reportRate == 2 ? 4 : 2;
        const auto shown = [&] { return std::memcmp(&currentFlashData, &expected, sizeof expected) == 0; };

        QVERIFY(setReportRate(rate));
        expected.reportRate = quint8(rate);
        QVERIFY(shown());
        QVERIFY(setButtonKeyCombo(2, &comboFn, &first));
        expected.buttonFunctions[2] = comboFn;
        expected.keyCombos[2] = first;
        QVERIFY(shown());
        QVERIFY(setLod(lod));
        expected.liftOffDistance = quint8(lod);
        QVERIFY(shown());
        QVERIFY(setDebounceTime(debounce));
        expected.debounceTime = quint8(debounce);
        QVERIFY(shown());
        QVERIFY(setButtonKeyCombo(2, &comboFn, &second));
        expected.keyCombos[2] = second;
        QVERIFY(shown());
        QVERIFY(setLod(5 - lod));
        expected.liftOffDistance = quint8(5 - lod);
        QVERIFY(shown());
        QVERIFY(setButtonKeyCombo(4, &comboFn, &first));
        expected.buttonFunctions[4] = comboFn;
        expected.keyCombos[4] = first;
        QVERIFY(shown());

        const quint64 last = lastChangeId();
        const QDeadlineTimer deadline(30000);
        while (changeOutcome(last) < 0 && !deadline.hasExpired()) {
            QTest::qWait(1);
            QVERIFY(shown());
        }
        QVERIFY(writerwait::held(last));
        QVERIFY(writerwait::idle());
        QVERIFY(shown());
        QVERIFY(sameRecord(mouseFlash(), expected));
        // The changes taken are gone from what the pages show: a rate the
        // mouse then chooses itself shows as it is.
        QVERIFY(sim::pressReportRateButton(QStringLiteral("mouse")));
        expected = mouseFlash();
        QVERIFY(int(expected.reportRate) != rate);
        QTRY_VERIFY(shown());
        QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
    }

    // Changes queued over a slow link, each a user action of its own, and
    // the mouse falls silent under the first: every one fails, and the user
    // is told of the silent mouse once. Once the mouse has answered again, a
    // later silence is told again.
    void changesQueuedWhenTheMouseFallsSilentTellItOnce_data()
    {
        QTest::addColumn<int>("changes");
        QTest::newRow("two") << 2;
        QTest::newRow("ten") << 10;
    }
    void changesQueuedWhenTheMouseFallsSilentTellItOnce()
    {
        QFETCH(int, changes);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        for (int round = 0; round < 2; ++round) {
            const QByteArray where = QByteArray("silence ") + QByteArray::number(round + 1);
            f.pages->clear();
            sim::setRoundTrip(100);
            QVector<quint64> ids;
            for (int i = 0; i < changes; ++i) {
                // Buttons 2 to 11: one binding each, none merged with another.
                QVERIFY2(setButtonFunction(2 + i, 1, 0x10 + round, 0), where.constData());
                ids << lastChangeId();
            }
            QVERIFY(sim::cutAfter("mouse", 0, sim::Cut::Silent));
            for (const quint64 id : ids) {
                QVERIFY2(writerwait::ended(id), where.constData());
                QCOMPARE(changeOutcome(id), 0);
            }
            QVERIFY(writerwait::idle());
            QTRY_COMPARE(f.pages->count("SigMouseOffLineo"), 1);
            sim::setRoundTrip(0);
            const int reads = f.pages->count("SigForm");
            QVERIFY(sim::wake("mouse"));
            // Read again once it answers (and what was cut finished).
            QTRY_VERIFY_WITH_TIMEOUT(
                f.pages->count("SigForm") > reads && currentFlashDataIsOpenDevice() && writerIdle(), 30000);
            QVERIFY(settleLibrary());
            QVERIFY(writerwait::idle());
            QCOMPARE(f.pages->count("SigMouseOffLineo"), 1);
        }
    }

    // The note of a change that goes in steps (and the battery option a
    // settings clear owes) is written off the GUI thread: a disk that takes
    // its time holds neither the window nor the order, since nothing of the
    // change goes before its note is in the file.
    void slowDiskHoldsTheChangeNotTheWindow_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("key combination") << false;
        QTest::newRow("settings clear") << true;
    }

    void slowDiskHoldsTheChangeNotTheWindow()
    {
        QFETCH(bool, clear);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(writerwait::idle());
        sim::clearJournal();
        sim::resetCounters();
        struct Disk
        {
            QSemaphore entered, released;
            std::atomic<bool> onGuiThread{false};
            std::atomic<quint64> packetsAtFirstWrite{~quint64(0)};
        } disk;
        QThread *gui = QThread::currentThread();
        NoteKeeper::setWriteHookForTests([&disk, gui] {
            disk.onGuiThread = disk.onGuiThread || QThread::currentThread() == gui;
            quint64 none = ~quint64(0);
            disk.packetsAtFirstWrite.compare_exchange_strong(none, sim::counters().packetsToDevice);
            disk.entered.release();
            disk.released.tryAcquire(1, 30000);
        });
        auto unhook = qScopeGuard([&disk] {
            disk.released.release(100);
            NoteKeeper::setWriteHookForTests(nullptr);
        });
        const ButtonFunction comboFn{5, 0, 0};
        const KeyComboRecord combo = sampleCombo();
        if (clear) {
            requestSettingsClear();
        } else {
            QVERIFY(setButtonKeyCombo(2, &comboFn, &combo));
        }
        const quint64 id = lastChangeId();
        // The note is on its way to the disk while the window goes on.
        QTRY_VERIFY(disk.entered.available() > 0);
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        QTRY_VERIFY(fired);
        QVERIFY(!disk.onGuiThread);
        QCOMPARE(disk.packetsAtFirstWrite.load(), quint64(0));
        QCOMPARE(sim::counters().packetsToDevice, quint64(0));
        for (const sim::JournalEntry &e : sim::journal()) // as it stands, no wait
            QVERIFY(e.function != QLatin1String("UsbServer_SetBatteryOptimizeEnable"));
        QCOMPARE(changeOutcome(id), -1);

        unhook.dismiss();
        disk.released.release(100);
        NoteKeeper::setWriteHookForTests(nullptr);
        if (clear) {
            QTRY_VERIFY_WITH_TIMEOUT(journalFunctions().contains("UsbServer_SetClearSetting"), 10000);
        } else {
            QVERIFY(writerwait::held(id));
            QCOMPARE(int(mouseFlash().buttonFunctions[2].type), 5);
        }
        QVERIFY(writerwait::idle());
        QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
    }

    // Reads asked while the mouse is silent are never answered, and stay on
    // the library's list. A settings clear cut by the silence owes the
    // battery option; once the mouse answers, the option goes back on, and
    // the lost reads must not keep its confirmation back for good.
    void batteryOptionGoesBackOnPastReadsLostInASilence()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(sim::batteryOptimize("mouse"));
        QVERIFY(sim::cutAfter("mouse", 2, sim::Cut::Silent));
        requestSettingsClear();
        QTRY_VERIFY(!openDeviceAnswers());
        QVERIFY(!sim::batteryOptimize("mouse"));
        QVERIFY(writerwait::ended());
        for (int i = 0; i < 3; ++i)
            QVERIFY(UsbServer_ReadAllFlashData()); // lost: the mouse is silent
        QVERIFY(ProtocolDataReadsPending() >= 3);

        QVERIFY(sim::wake("mouse"));
        QTRY_VERIFY_WITH_TIMEOUT(sim::batteryOptimize("mouse"), 3 * delays::ms(delays::Delay::ReReadLimit) + 5000);
        QVERIFY(writerwait::idle());
    }

    // Answers the library counts as older than the read behind the battery
    // option (as it counts them past reads a silence left on its list) ask
    // the record again, so that the option's own read is reached; but no
    // more often than the library keeps reads (four), however many such
    // answers come: a read past those is never told from another.
    void batteryOptionAsksAgainNoMoreThanReadsAreKept()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(writerwait::idle());
        QVERIFY(settleLibrary());
        Writer *writer = Writer::instance();
        // Counted as the journal stands, the event loop not run meanwhile:
        // the mouse's answers wait until this turn is over.
        const auto readsAsked = [] {
            int reads = 0;
            for (const sim::JournalEntry &e : sim::journal())
                reads += e.function == QLatin1String("UsbServer_ReadAllFlashData");
            return reads;
        };
        const int readsBefore = readsAsked();
        // The option back on, as after a settings clear: with nothing ahead
        // of it, it goes at once, and a read behind it.
        Writer::Change on;
        on.kind = Writer::Kind::BatteryOn;
        const quint64 command = writer->submit(std::move(on));
        QCOMPARE(readsAsked(), readsBefore + 1);
        // Ten answers to the first read of the run before the mouse answers
        // that one, in one turn of the event loop.
        const quint64 turns = ProtocolDataOnlineTurns();
        for (int i = 0; i < 10; ++i)
            writer->recordRead(currentFlashData, 1, turns);
        const int askedAgain = readsAsked() - readsBefore - 1;
        QVERIFY2(askedAgain >= 1 && askedAgain <= 4,
                 qPrintable(QStringLiteral("%1 reads asked again").arg(askedAgain)));

        QVERIFY(writerwait::ended(command));
        QTRY_VERIFY(sim::batteryOptimize("mouse"));
        QVERIFY(settleLibrary());
        QVERIFY(writerwait::idle());
        QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
    }

    // A change that waits for the mouse's record, and the battery option a
    // settings clear owes queued behind it: once the mouse is found silent
    // the change fails, and the command, which needs no record, still goes
    // in its turn. Nothing is left in the queue with nobody to send it.
    void silenceLeavesNoCommandWaiting()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(writerwait::idle());
        Writer *writer = Writer::instance();
        // As the mouse's report of another slot does: nothing goes until
        // that slot's record has been read, which the writer asks; with no
        // device page to read it, it does not come.
        devicePageActive = 0;
        writer->slotChanged();
        Writer::Change resend;
        resend.kind = Writer::Kind::Resend;
        const quint64 waiting = writer->submit(std::move(resend));
        Writer::Change on;
        on.kind = Writer::Kind::BatteryOn;
        const quint64 command = writer->submit(std::move(on));
        QCoreApplication::processEvents();
        QCOMPARE(changeOutcome(waiting), -1);
        QCOMPARE(changeOutcome(command), -1);

        QVERIFY(sim::sleep("mouse"));
        QTRY_VERIFY(!openDeviceAnswers());
        // What the online check does once it finds the mouse silent.
        writer->mouseSilent();
        QVERIFY(writerwait::ended(waiting));
        QCOMPARE(changeOutcome(waiting), 0);
        QVERIFY(writerwait::ended(command));
        QVERIFY(writerwait::idle());
    }

    // A macro delay longer than the device image stores is refused whole:
    // the setter says so and the record stays the last one sent.
    void recordTheDeviceCannotHoldIsNotReportedAsSent()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        const FlashDataMap record = currentFlashData;
        const ButtonFunction fn{5, 0, 0};
        MacroRecord macro = sampleMacro();
        macro.events[1].delay = 0x7FFFFFFF;
        QVERIFY(!setButtonMacro(3, &fn, &macro));
        QVERIFY(sameRecord(currentFlashData, record));

        macro.events[1].delay = 5000;
        QVERIFY(setButtonMacro(3, &fn, &macro));
        QVERIFY(!sameRecord(currentFlashData, record));
    }

    // A macro binding cut off mid-send (the receiver pulled out after some
    // packets, up to all the binding takes): the button keeps its old function,
    // or has none (its type parked on 0), until the whole macro is in the
    // slot. The change's outcome says it failed unless the mouse confirmed
    // it whole, and the held record's type is the one the mouse holds.
    void cutOffMacroBindingNeverPointsAtHalfAMacro_data()
    {
        QTest::addColumn<int>("packets");
        for (int packets = 1; packets <= 11; ++packets)
            QTest::newRow(qPrintable(QString("cut after %1 packets").arg(packets))) << packets;
    }
    void cutOffMacroBindingNeverPointsAtHalfAMacro()
    {
        QFETCH(int, packets);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(settleLibrary());
        const int button = 3;
        const FlashDataMap before = mouseFlash();
        QVERIFY(before.buttonFunctions[button].type != 6);
        MacroRecord macro{};
        macro.nameLength = 4;
        std::memcpy(macro.name, "Long", 4);
        macro.slotCount = 70;
        for (int k = 0; k < 70; ++k)
            macro.events[k] = KeyEvent{quint8(k % 2), 1, quint16(0x04 + k / 2), quint32(10 + k)};
        const ButtonFunction bound{6, quint8(button), 1};

        QVERIFY(sim::pullOutAfter("receiver", packets));
        QVERIFY(setButtonMacro(button, &bound, &macro));
        const quint64 change = lastChangeId();
        QVERIFY(writerwait::ended(change));
        const bool held = changeOutcome(change) == 1;
        QVERIFY(settleLibrary());
        const FlashDataMap after = mouseFlash();
        const bool switched = std::memcmp(&after.buttonFunctions[button], &bound, sizeof bound) == 0;
        if (switched)
            QVERIFY(std::memcmp(&after.macros[button], &macro, sizeof macro) == 0);
        else if (after.buttonFunctions[button].type != 0)
            QVERIFY(std::memcmp(&after.buttonFunctions[button], &before.buttonFunctions[button], sizeof(ButtonFunction))
                    == 0);
        QCOMPARE(held, switched);
        QCOMPARE(int(currentFlashData.buttonFunctions[button].type), int(after.buttonFunctions[button].type));
    }

    void silentMouseShowsTheCacheOrResetsThePages_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("cache file") << true;
        QTest::newRow("no cache file") << false;
    }
    void silentMouseShowsTheCacheOrResetsThePages()
    {
        QFETCH(bool, cached);
        const DeviceAllInfo entry = mouseEntry();
        FlashDataMap cache = mouseFlash();
        cache.reportRate = 4;
        cache.sleepTime = 18;
        if (cached)
            QVERIFY(saveDeviceCache(cacheNameForId(entry.id), cache));
        QVERIFY(sim::sleep("mouse"));
        QTRY_VERIFY(!UsbFinderC_GetDeviceOnLine(entry.path.toLocal8Bit().constData()));

        f.open(entry);
        QTRY_VERIFY(!runRequested);
        QTRY_VERIFY(!f.worker->isRunning());
        const QStringList names = f.pages->names();
        if (cached) {
            QCOMPARE(names.mid(0, 4),
                     (QStringList{"SigUpDataLightUIButton", "SigUpDataLightLight", "SigUpDataLightSensor", "SigForm"}));
            for (int i = 0; i < 3; ++i)
                QVERIFY(sameRecord(f.pages->events[i].record, cache));
            QVERIFY(!names.contains("SigFormReset"));
        } else {
            QCOMPARE(names.mid(0, 1), QStringList{"SigFormReset"});
            QVERIFY(!names.contains("SigUpDataLightUIButton"));
        }
        QVERIFY(!names.contains("SigUpDataParam"));
        QVERIFY(offlinePending);
        QVERIFY(!passOnline);
        // Report delivery is started all the same.
        const QVector<int> at = positionsInOrder(
            journalFunctions(), {"UsbServerC_Start", "UsbServer_SetPCDriverStatus", "UsbServer_ReadAllFlashData"});
        QVERIFY(!at.contains(-1));
        // The cache only went to the pages: the record is still the start-up one.
        QVERIFY(sameRecord(currentFlashData, FlashDataMap{}));
        QVERIFY(!currentFlashDataIsOpenDevice());
    }

    // A mouse that was asleep at attach comes back through the online check:
    // the offline notice closes, the worker attaches again and reads the
    // whole record, and from then on the setters send.
    void wakingMouseIsAttachedAgainByTheOnlineCheck()
    {
        // The re-read clock stands still: a machine that holds this test up
        // for the re-read interval would have the record asked for again as
        // lost, and the pages filled twice.
        fakeNow = 0;
        setReReadClock(&fakeClock);
        const DeviceAllInfo entry = mouseEntry();
        QVERIFY(sim::sleep("mouse"));
        QTRY_VERIFY(!UsbFinderC_GetDeviceOnLine(entry.path.toLocal8Bit().constData()));
        f.open(entry);
        QTRY_COMPARE(f.pages->count("SigFormReset"), 1);
        QTRY_VERIFY(!f.worker->isRunning());
        QVERIFY(!setLod(2)); // silent: refused with the notice
        QCOMPARE(f.pages->count("SigMouseOffLineo"), 1);

        QVERIFY(sim::wake("mouse"));
        QTRY_COMPARE_WITH_TIMEOUT(f.pages->count("SigCloseOffOnline"), 1,
                                  2 * delays::ms(delays::Delay::OnlineCheck) + 1000);
        // The new pass announces its read, and the record it asked for reaches
        // the pages after that. The read asked while the mouse slept may be
        // answered too, before the announcement or after it: either order is
        // the mouse's, and the record shown at the end is the one of this
        // attach.
        const auto passReadShown = [this] {
            const QStringList names = f.pages->names();
            const int announced = names.indexOf("SigUpDataParam");
            return announced >= 0 && names.indexOf("SigForm", announced) > announced && currentFlashDataIsOpenDevice();
        };
        QTRY_VERIFY_WITH_TIMEOUT(passReadShown(), 30000);
        const QStringList names = f.pages->names();
        QVERIFY2(names.indexOf("SigCloseOffOnline") < names.indexOf("SigUpDataParam"), qPrintable(names.join(',')));
        QCOMPARE(f.pages->count("SigUpDataParam"), 1);
        QVERIFY(!offlinePending);
        QVERIFY(currentFlashDataIsOpenDevice());
        QVERIFY(sameRecord(currentFlashData, mouseFlash()));

        QVERIFY(setLod(2));
        QTRY_COMPARE(mouseFlash().liftOffDistance, quint8(2));
    }

    // A configuration change on the mouse is read at once, the full re-reads
    // at most once per 3000 ms: a change within that time is read once it
    // has passed, never dropped, and nothing is sent meanwhile.
    void configurationChangeIsReadOncePerIntervalAndNeverDropped()
    {
        fakeNow = 0;
        setReReadClock(&fakeClock);
        restartReReadTimer();
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;

        fakeNow = 5000;
        QVERIFY(sim::pressSlotButton("mouse"));
        QTRY_COMPARE(f.pages->count("SigForm"), 2);
        const HubRecorder::Event *announce = f.pages->last("SigUpDataParam");
        QVERIFY(announce);
        QCOMPARE(announce->args.at(0).toInt(), 1);
        QTRY_VERIFY(currentFlashDataIsOpenDevice());
        QVERIFY(sameRecord(currentFlashData, mouseFlash())); // the new slot's record
        QVERIFY(settleLibrary());

        // 1000 ms later: the read waits for the interval; a change meanwhile
        // is refused and nothing reaches the mouse.
        fakeNow = 6000;
        const int statusReports = journalFunctions().count("GetDeviceStatusChanged");
        QVERIFY(sim::pressSlotButton("mouse"));
        QTRY_COMPARE(journalFunctions().count("GetDeviceStatusChanged"), statusReports + 1);
        QVERIFY(!restartPending);
        QVERIFY(!reReadRequested);
        QVERIFY(!currentFlashDataIsOpenDevice());
        const FlashDataMap third = mouseFlash();
        QVERIFY(!setDebounceTime(23));
        QVERIFY(settleLibrary());
        QVERIFY(sameRecord(mouseFlash(), third));
        QCOMPARE(f.pages->count("SigForm"), 2);

        // Once the interval has passed it is read.
        fakeNow = 8001;
        QTRY_COMPARE(f.pages->count("SigForm"), 3);
        QTRY_VERIFY(currentFlashDataIsOpenDevice());
        QVERIFY(sameRecord(currentFlashData, third));
        QCOMPARE(f.pages->count("SigUpDataParam"), 3);
    }

    // A slot change (the mouse's button or the program's own command), then a
    // change in the program: until the new slot's record has been read the
    // change is refused and nothing is written; once it has been, the change
    // goes into the new slot's own record. No slot ever gets another's record.
    void slotChangeThenAChangeKeepsEachSlotsRecord_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<int>("moment"); // 0 the change noticed, 1 its read started, 2 its record read
        for (const bool button : {true, false}) {
            const char *source = button ? "mouse's button" : "program's slot";
            QTest::addRow("%s, at once", source) << button << 0;
            QTest::addRow("%s, while the new slot is read", source) << button << 1;
            QTest::addRow("%s, after the new slot was read", source) << button << 2;
        }
    }

    void slotChangeThenAChangeKeepsEachSlotsRecord()
    {
        QFETCH(bool, byButton);
        QFETCH(int, moment);
        fakeNow = 0;
        setReReadClock(&fakeClock);
        restartReReadTimer();
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        // The first slot holds a record of its own.
        QVERIFY(setLod(3));
        QVERIFY(setDebounceTime(9));
        QVERIFY(settleLibrary());
        FlashDataMap first{}, second{};
        QVERIFY(sim::flashRecord("mouse", &first, 0));
        QVERIFY(sim::flashRecord("mouse", &second, 1));
        QVERIFY(!sameRecord(first, second));
        QVERIFY(second.debounceTime != 21);

        fakeNow = 5000;
        f.pages->clear();
        const int statusReports = journalFunctions().count("GetDeviceStatusChanged");
        if (byButton) {
            // The program can only know of the button once its report came.
            QVERIFY(sim::pressSlotButton("mouse"));
            QTRY_COMPARE(journalFunctions().count("GetDeviceStatusChanged"), statusReports + 1);
        } else {
            QVERIFY(chooseConfigSlot(1));
        }
        if (moment >= 1)
            QTRY_COMPARE(f.pages->count("SigUpDataParam"), 1);
        if (moment >= 2) {
            QTRY_COMPARE(f.pages->count("SigForm"), 1);
            QTRY_VERIFY(currentFlashDataIsOpenDevice());
            QVERIFY(settleLibrary());
        }
        // Before the program's own command is answered the change is always
        // refused; later, the new slot's record may already have been read,
        // and then the change goes into it.
        const bool taken = setDebounceTime(21);
        if (moment == 0 && !byButton)
            QVERIFY(!taken);
        if (moment == 2)
            QVERIFY(taken);
        QTRY_COMPARE(f.pages->count("SigForm"), 1);
        QTRY_VERIFY(currentFlashDataIsOpenDevice());
        QVERIFY(settleLibrary());

        QCOMPARE(sim::activeSlot("mouse"), 1);
        if (taken)
            second.debounceTime = 21;
        FlashDataMap now{};
        QVERIFY(sim::flashRecord("mouse", &now, 1));
        QVERIFY(sameRecord(now, second));
        QVERIFY(sim::flashRecord("mouse", &now, 0));
        QVERIFY(sameRecord(now, first));
        QVERIFY(sameRecord(currentFlashData, second));
    }

    // The program's slot command lost on the way: the mouse never reports a
    // change, and the record is read all the same once the re-read interval
    // has passed, so changes go through again (into the slot it holds).
    void lostSlotCommandIsReadAnyway()
    {
        fakeNow = 0;
        setReReadClock(&fakeClock);
        restartReReadTimer();
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        fakeNow = 5000;
        QVERIFY(sim::dropPacketAfter("receiver", 0));
        QVERIFY(chooseConfigSlot(1));
        QVERIFY(!setDebounceTime(21));
        QTRY_VERIFY_WITH_TIMEOUT(currentFlashDataIsOpenDevice(), 3 * delays::ms(delays::Delay::ReReadLimit));
        QCOMPARE(sim::activeSlot("mouse"), 0);
        QVERIFY(settleLibrary());
        QVERIFY(setDebounceTime(21));
        QVERIFY(settleLibrary());
        QCOMPARE(int(mouseFlash().debounceTime), 21);
    }

    // Two slot changes 2 s apart, then a change; and a slot chosen 2.3 s
    // after the page opened: each new slot is read once the interval allows,
    // and only then does a change reach the mouse, into that slot.
    void slotChangeWithinTheIntervalIsReadLater_data()
    {
        QTest::addColumn<int>("openedAt");
        QTest::addColumn<int>("firstAt"); // -1: no first change
        QTest::addColumn<int>("secondAt");
        QTest::newRow("two presses 2 s apart") << 0 << 5000 << 7000;
        QTest::newRow("a slot chosen 2.3 s after opening") << 0 << -1 << 2300;
    }

    void slotChangeWithinTheIntervalIsReadLater()
    {
        QFETCH(int, openedAt);
        QFETCH(int, firstAt);
        QFETCH(int, secondAt);
        fakeNow = openedAt;
        setReReadClock(&fakeClock);
        restartReReadTimer();
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(setLod(3));
        QVERIFY(settleLibrary());
        QVector<FlashDataMap> records(4);
        for (int i = 0; i < 4; ++i)
            QVERIFY(sim::flashRecord("mouse", &records[i], i));
        int slot = 0;
        if (firstAt >= 0) {
            fakeNow = firstAt;
            QVERIFY(sim::pressSlotButton("mouse"));
            slot = 1;
            QTRY_COMPARE(f.pages->count("SigForm"), 2);
            QTRY_VERIFY(currentFlashDataIsOpenDevice());
            QVERIFY(settleLibrary());
        }
        const int forms = f.pages->count("SigForm");
        fakeNow = secondAt;
        if (firstAt >= 0) {
            const int statusReports = journalFunctions().count("GetDeviceStatusChanged");
            QVERIFY(sim::pressSlotButton("mouse"));
            QTRY_COMPARE(journalFunctions().count("GetDeviceStatusChanged"), statusReports + 1);
            slot = 2;
        } else {
            QVERIFY(chooseConfigSlot(1));
            QTRY_COMPARE(sim::activeSlot("mouse"), 1);
            slot = 1;
        }
        QVERIFY(!setDebounceTime(21));
        QVERIFY(settleLibrary());
        QCOMPARE(f.pages->count("SigForm"), forms);

        fakeNow = secondAt + 3000;
        QTRY_COMPARE(f.pages->count("SigForm"), forms + 1);
        QTRY_VERIFY(currentFlashDataIsOpenDevice());
        QVERIFY(settleLibrary());
        QVERIFY(sameRecord(currentFlashData, records[slot]));
        QVERIFY(setDebounceTime(21));
        QVERIFY(settleLibrary());
        records[slot].debounceTime = 21;
        for (int i = 0; i < 4; ++i) {
            FlashDataMap now{};
            QVERIFY(sim::flashRecord("mouse", &now, i));
            QVERIFY2(sameRecord(now, records[i]), qPrintable(QString::number(i)));
        }
    }

    // A step fails because the mouse went silent: the pages show the last
    // record the mouse confirmed (not an older cache), the cache becomes
    // that record, and once it answers it is read again at once. Its return
    // is told by the library as it happens: the online check keeps its
    // pace meanwhile, and the read does not wait for its next tick.
    void silentMouseShowsTheLastConfirmedRecord()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        FlashDataMap older = currentFlashData;
        older.liftOffDistance = 1;
        older.debounceTime = 4;
        QVERIFY(saveDeviceCache(selectedCacheName.get(), older));
        QVERIFY(setLod(3));
        QVERIFY(setDebounceTime(9));
        QVERIFY(settleLibrary());
        const FlashDataMap confirmed = currentFlashData;
        QVERIFY(sameRecord(mouseFlash(), confirmed));

        QVERIFY(sim::sleep("mouse"));
        QTRY_VERIFY(!openDeviceAnswers());
        QVERIFY(!setRippleControl(1)); // refused: the mouse is silent
        f.pages->clear();
        reReadRequested = true;
        runRequested = true;
        f.worker->start();
        QTRY_VERIFY(offlinePending);
        QTRY_VERIFY(!f.worker->isRunning());
        const HubRecorder::Event *shown = f.pages->last("SigUpDataLightUIButton");
        QVERIFY(shown && shown->hasRecord);
        QVERIFY(sameRecord(shown->record, confirmed));
        FlashDataMap cached{};
        QVERIFY(loadDeviceCache(selectedCacheName.get(), &cached));
        QVERIFY(sameRecord(cached, confirmed));
        QVERIFY(onlineTimer->isActive());
        QCOMPARE(onlineTimer->interval(), delays::ms(delays::Delay::OnlineCheck));

        // No tick of the check comes from here on: only the library's word
        // that the mouse answers again can bring the read.
        onlineTimer->stop();
        QCoreApplication::processEvents();
        QVERIFY(offlinePending);
        f.pages->clear();
        QVERIFY(sim::wake("mouse"));
        QTRY_COMPARE(f.pages->count("SigCloseOffOnline"), 1);
        QTRY_VERIFY(f.pages->count("SigForm") >= 1);
        QTRY_VERIFY(currentFlashDataIsOpenDevice());
        QVERIFY(sameRecord(currentFlashData, confirmed));
        QCOMPARE(onlineTimer->interval(), delays::ms(delays::Delay::OnlineCheck));
    }

    // A mouse that fell silent while the page was open, and was noticed as
    // offline the way the program notices it (a change refused, or a change
    // cut off on its way), is read again as soon as the library tells that
    // it answers: the online check is stopped once the silence is noticed,
    // so no tick of it can bring the read, only the library's event.
    void mouseAnsweringAgainIsReadFromTheLibrarysEvent_data()
    {
        QTest::addColumn<bool>("cutDuringAChange");
        QTest::addColumn<bool>("callerTells");
        QTest::newRow("a change refused") << false << false;
        QTest::newRow("a change cut off") << true << false;
        // No offline notice: the action tells of its failure itself (an
        // import), so only the link marks the mouse offline.
        QTest::newRow("a change cut off, its action telling of it") << true << true;
    }
    void mouseAnsweringAgainIsReadFromTheLibrarysEvent()
    {
        QFETCH(bool, cutDuringAChange);
        QFETCH(bool, callerTells);
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        const FlashDataMap before = currentFlashData;
        // The main window's part: an offline notice marks the mouse offline.
        const QMetaObject::Connection mainWindow = connect(PostMsg::instance(), &PostMsg::SigMouseOffLineo, [](int) {
            offlinePending = true;
            restartPending = true;
        });
        const auto unhook = qScopeGuard([&] { disconnect(mainWindow); });
        f.pages->clear();
        if (cutDuringAChange) {
            // A key sequence goes in more than one send: the mouse falls
            // silent after the first packet.
            const ButtonFunction function{5, 0, 0};
            const KeyComboRecord keys = sampleCombo();
            QVERIFY(sim::cutAfter("mouse", 1, sim::Cut::Silent));
            WriteAction action(callerTells ? WriteAction::CallerTells : WriteAction::OfflineNotice);
            QVERIFY(setButtonKeyCombo(4, &function, &keys, action.token()));
            QVERIFY(writerwait::ended());
            QCOMPARE(changeOutcome(lastChangeId()), 0);
        } else {
            QVERIFY(sim::sleep("mouse"));
            QTRY_VERIFY(!openDeviceAnswers());
            QVERIFY(!setLod(before.liftOffDistance == 2 ? 3 : 2));
        }
        if (callerTells)
            QCOMPARE(f.pages->count("SigMouseOffLineo"), 0);
        else
            QTRY_VERIFY(f.pages->count("SigMouseOffLineo") >= 1);
        QTRY_VERIFY(offlinePending && !openDeviceAnswers() && !f.worker->isRunning());
        // The check has looked once and found it silent.
        QTRY_VERIFY(!deviceOnline);
        QVERIFY(settleLibrary());
        onlineTimer->stop();
        QCoreApplication::processEvents();
        QVERIFY(offlinePending);
        QVERIFY(!f.worker->isRunning());
        sim::clearJournal();
        f.pages->clear();

        QVERIFY(sim::wake("mouse"));
        // No wall-clock bound: with the check stopped, only the event can
        // bring the read at all.
        QTRY_VERIFY_WITH_TIMEOUT(journalFunctions().contains("UsbServer_ReadAllFlashData"), 10000);
        QTRY_COMPARE(f.pages->count("SigCloseOffOnline"), 1);
        QTRY_VERIFY(currentFlashDataIsOpenDevice());
        QVERIFY(!offlinePending);
        QVERIFY(!onlineTimer->isActive());
        const QVector<int> at =
            positionsInOrder(journalFunctions(), {"UsbServerC_Start", "UsbServer_ReadAllFlashData"});
        QVERIFY(!at.contains(-1));
        // What the mouse holds is shown (a cut binding is finished on top
        // of the record read); the refused change is not on it.
        QVERIFY(writerwait::idle());
        QVERIFY(settleLibrary());
        QVERIFY(sameRecord(currentFlashData, mouseFlash()));
        QCOMPARE(currentFlashData.liftOffDistance, before.liftOffDistance);
        onlineTimer->start();
    }

    // Leaving the device page while the report thread waits for the GUI
    // thread: ending report delivery returns at once, and the waiting report
    // is finished as soon as the GUI thread serves it again.
    void leavingWhileAReportWaitsForTheGuiDoesNotHang()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        sim::clearJournal();
        f.pages->clear();
        QVERIFY(sim::pressDpiButton("mouse"));
        // The stage report follows the read that the status change asks for;
        // without this thread serving it, it waits in the decoder.
        QElapsedTimer spin;
        spin.start();
        while (pendingGuiHandOvers() == 0 && spin.elapsed() < 30000)
            std::this_thread::yield();
        QCOMPARE(pendingGuiHandOvers(), 1);
        // The journal as it stands, without serving this thread.
        bool stageRead = false;
        for (const sim::JournalEntry &entry : sim::journal())
            stageRead = stageRead || entry.function == QLatin1String("UsbServer_ReadCurrentDPI");
        QVERIFY(stageRead);

        UsbServer_SetPCDriverStatus(0);
        UsbServer_Exit();
        // Returned while the report still waits for this thread: ending the
        // delivery did not wait for it.
        QCOMPARE(pendingGuiHandOvers(), 1);
        releaseWorker(f.worker);
        f.worker = nullptr;
        QTRY_COMPARE(f.pages->count("SigUpDataDPI"), 1);
        QCOMPARE(currentFlashData.activeDpiStage, mouseFlash().activeDpiStage);
    }

    // An online tick that falls while a pass is still running keeps its
    // restart for the next tick instead of losing it.
    void restartDuringARunningPassIsKept()
    {
        const DeviceAllInfo entry = mouseEntry();
        QVERIFY(sim::sleep("mouse"));
        QTRY_VERIFY(!UsbFinderC_GetDeviceOnLine(entry.path.toLocal8Bit().constData()));
        f.open(entry);
        // The pass marks the mouse silent, then waits for this thread in its
        // blocking SigFormReset.
        QElapsedTimer spin;
        spin.start();
        while (!offlinePending && spin.elapsed() < 30000)
            std::this_thread::yield();
        QVERIFY(f.worker->isRunning());

        offlinePending = false;
        deviceOnline = true;
        restartPending = true;
        f.worker->SlotCheckOnline();
        QVERIFY(restartPending);

        QTRY_VERIFY(f.worker->isFinished());
        QCOMPARE(f.pages->count("SigFormReset"), 1);
        passOnline = false;
        f.worker->SlotCheckOnline();
        QVERIFY(!restartPending);
        QTRY_VERIFY(f.worker->isFinished());
        QVERIFY(passOnline); // the new pass ran and recorded the answer
        QVERIFY(!runRequested);
    }

    void passDoesNothingUnlessRequestedOrOnTheDevicePage_data()
    {
        QTest::addColumn<bool>("requested");
        QTest::addColumn<int>("pageActive");
        QTest::newRow("not requested") << false << 1;
        QTest::newRow("device list shown") << true << 0;
    }
    void passDoesNothingUnlessRequestedOrOnTheDevicePage()
    {
        QFETCH(bool, requested);
        QFETCH(int, pageActive);
        const DeviceAllInfo entry = mouseEntry();
        emit PostMsg::instance()->SigSelectMouseInfo(entry);
        currentDevicePath = entry.path.toLocal8Bit();
        devicePageActive = pageActive;
        runRequested = requested;
        sim::clearJournal();
        f.worker->start();
        QTRY_VERIFY(f.worker->isFinished());
        QVERIFY(!journalFunctions().contains("UsbServerC_Start"));
        QCOMPARE(passOnline.load(), requested); // a requested pass records the answer
        QVERIFY(!runRequested);
        QVERIFY(f.pages->events.isEmpty());
    }

    void samePassTwiceOnlyRecordsTheAnswer()
    {
        f.openAndLoad();
        if (QTest::currentTestFailed())
            return;
        sim::clearJournal();
        f.pages->clear();
        passOnline = false;
        runRequested = true;
        f.worker->start();
        QTRY_VERIFY(f.worker->isFinished());
        QVERIFY(!journalFunctions().contains("UsbServerC_Start"));
        QVERIFY(f.pages->events.isEmpty());
        QVERIFY(passOnline);
        QVERIFY(!runRequested);
    }
};

VELMORAX_TEST_MAIN(TestLink)
#include "tst_link.moc"
