/*
 * Tests the PostMsg hub, which only carries signals between parts of the program. The tests check
 * that there is a single parentless instance and that it has exactly 69 signals in a fixed order.
 * They also check how emissions reach receivers: direct on the same thread, queued to the GUI
 * thread from a worker, or blocking-queued so that every slot has run before the emit returns.
 * Receiver stores what each slot saw and which thread ran it. runOnThread keeps the GUI thread
 * handling events while a worker emits, which queued and blocking-queued deliveries to GUI-thread
 * objects need.
 */
#include "app/postmsg.h"
#include "support/testmain.h"

#include <QMetaMethod>
#include <QMutex>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Slot order across receivers, appended on the GUI thread.
QStringList callLog;

// Each slot copies its argument into a field so the test can inspect it after delivery.
// SlotFormReset, SlotInt and SlotRecord also store the thread that ran them, and SlotFormReset
// appends the receiver's name to callLog so the order of calls can be checked.
class Receiver : public QObject
{
    Q_OBJECT

public:
    explicit Receiver(const QString &name) : name(name) {}
    QString name;
    QThread *ranOn = nullptr;
    // -1 is the "never called" mark: emissionBeforeConnectingIsLost relies on it staying -1 when
    // an emission reaches no slot.
    int lastInt = -1;
    FlashDataMap record{};
    DeviceAllInfo device;
    // Value-initialised so the bytes the tests do not set are zero rather than indeterminate.
    DongleRGB rgb{};

public slots:
    void SlotFormReset()
    {
        ranOn = QThread::currentThread();
        callLog << name;
    }
    void SlotInt(int value)
    {
        ranOn = QThread::currentThread();
        lastInt = value;
    }
    void SlotRecord(FlashDataMap data)
    {
        ranOn = QThread::currentThread();
        record = data;
    }
    void SlotDevice(DeviceAllInfo info) { device = info; }
    // Only a pointer crosses the connection, so this copy is valid only while the emitter's object
    // is alive; with a blocking queued connection the emitting thread waits until this slot
    // returns.
    void SlotRgb(DongleRGB *value) { rgb = *value; }
};

// Runs fn on a thread of its own, while the GUI thread keeps serving events.
void runOnThread(const std::function<void()> &fn)
{
    // Written by the worker thread and polled by the GUI thread, so it must be atomic.
    std::atomic<bool> done{false};
    std::thread thread([&] {
        fn();
        done = true;
    });
    // QTRY polls and processes events in between, so queued and blocking-queued slots on
    // GUI-thread objects run while the worker is inside fn; joining straight away would deadlock a
    // blocking-queued emit.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    // By this point fn has finished, and join orders the worker's writes before the caller's
    // reads.
    thread.join();
}

} // namespace

class TestPostMsg : public QObject
{
    Q_OBJECT

private slots:
    // instance() must give the same pointer on every call, and that object has no QObject parent.
    void oneHub()
    {
        PostMsg *hub = PostMsg::instance();
        QVERIFY(hub);
        QCOMPARE(PostMsg::instance(), hub);
        QVERIFY(!hub->parent());
    }

    // QMetaObject lists methods in declaration order, so reordering, renaming or retyping any
    // signal in PostMsg fails here. Connections made with SIGNAL() strings also depend on these
    // exact signatures.
    void signalsInTheirOrder()
    {
        const QStringList expected = {"SigChangeMainDialog(int)",
                                      "SigChangeSize(int)",
                                      "SigUpDataConfigUI(int,int,bool)",
                                      "SigUpDataLightUIButton(FlashDataMap)",
                                      "SigUpDataLightLight(FlashDataMap)",
                                      "SigUpDataLightSensor(FlashDataMap)",
                                      "SigUpDataLightUIA(FlashDataMap)",
                                      "SigUpDataSensorUIB(FlashDataMap)",
                                      "SigUpDataButtonUIC(FlashDataMap)",
                                      "SigButtonToMacro(FlashDataMap,int)",
                                      "SigSelectMouseInfo(DeviceAllInfo)",
                                      "SigMouseOffLineo(int)",
                                      "SigMainPageChange()",
                                      "SigSecondPageChange()",
                                      "SigUpPageLight()",
                                      "SigAddMacroButton()",
                                      "SigDeleteMacroButton(QString)",
                                      "SigMacroDownLoadData(QString,int,qulonglong)",
                                      "SigUpDataMacro(QString,int)",
                                      "SigUpDataParam(int)",
                                      "SigUpDataReportRate(int)",
                                      "SigUpDataDPI(int)",
                                      "SigUpDataDPILed(FlashDataMap)",
                                      "SigTimerStop()",
                                      "SigButtonEnable(int)",
                                      "SigLabelText(int,QString)",
                                      "SigLabelTextB(QString,QString)",
                                      "SigCloseUpdate()",
                                      "SigProgress(int,int)",
                                      "SigBattery(bool,int,bool)",
                                      "SigAutoRepair(int)",
                                      "SigAutoRepairProgress(int)",
                                      "SigChangeLanguage(int)",
                                      "SigLanguageSameA(int)",
                                      "SigLanguageSameB(int)",
                                      "SigCloseOffOnline()",
                                      "SigSetMacroPage()",
                                      "SigStartRecord(int)",
                                      "SigUpDateButton(bool)",
                                      "SigMacroRename(QString,QString)",
                                      "SigSetver(int)",
                                      "SigCloseProgress()",
                                      "SigRGBValue(DongleRGB*)",
                                      "SigLongRangeMode(bool)",
                                      "SigForm()",
                                      "SigFormB()",
                                      "SigEnterKey()",
                                      "SigFormReset()",
                                      "SigHideModel(int)",
                                      "SigContinue(int)",
                                      "SigMouseIndex(int)",
                                      "SigUpdateStart()",
                                      "SigCheckUpdate()",
                                      "SigRepairCheckUpdate()",
                                      "SigSetNewVer()",
                                      "SigLightToFrom(int)",
                                      "SigButtonCheck()",
                                      "SigAllLanguage(int)",
                                      "SigUpdateFrame(bool)",
                                      "SigAddSensor(int)",
                                      "SigAddReport(int)",
                                      "SigAddLOD(QString)",
                                      "SigDebunce(QString)",
                                      "SigAddConfig(QString)",
                                      "SigAddVer(int,QString)",
                                      "SigAddUpdate(int,bool)",
                                      "Sig20KOpen(bool)",
                                      "SigtVis(int)",
                                      "SigIsUsb(bool,bool)"};
        QCOMPARE(expected.size(), 69);
        const QMetaObject &meta = PostMsg::staticMetaObject;
        // methodOffset() skips the methods inherited from QObject, so the difference counts only
        // PostMsg's own methods; 69 means it declares no slots or invokables alongside the
        // signals.
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 69); // signals only, no slots
        for (int i = 0; i < 69; ++i) {
            const QMetaMethod method = meta.method(meta.methodOffset() + i);
            // methodSignature() is the normalised form, e.g. "SigRGBValue(DongleRGB*)" with no
            // space, while connect() normalises its own string, which is why "DongleRGB *" at the
            // connection still matches.
            QCOMPARE(QString::fromLatin1(method.methodSignature()), expected.at(i));
            QCOMPARE(method.methodType(), QMetaMethod::Signal);
        }
    }

    // An emission with no connection queues nothing, so connecting afterwards and processing
    // events delivers nothing. A same-thread emission after connecting runs the slot directly,
    // which sets lastInt to 5 before the next line.
    void emissionBeforeConnectingIsLost()
    {
        Receiver r("r");
        emit PostMsg::instance()->SigHideModel(4);
        QVERIFY(connect(PostMsg::instance(), SIGNAL(SigHideModel(int)), &r, SLOT(SlotInt(int))));
        QCoreApplication::processEvents();
        QCOMPARE(r.lastInt, -1);
        emit PostMsg::instance()->SigHideModel(5);
        QCOMPARE(r.lastInt, 5);
    }

    void autoConnectionQueuesToTheGuiThread()
    {
        Receiver r("r");
        QVERIFY(connect(PostMsg::instance(), SIGNAL(SigUpDataParam(int)), &r, SLOT(SlotInt(int))));
        // The emit comes from a thread other than the receiver's, so the default AutoConnection
        // posts an event instead of calling the slot.
        runOnThread([] { emit PostMsg::instance()->SigUpDataParam(1); });
        // QTRY_COMPARE processes events until the posted call runs; ranOn then shows the slot ran
        // on the GUI thread, not the emitter's.
        QTRY_COMPARE(r.lastInt, 1);
        QCOMPARE(r.ranOn, QThread::currentThread());
    }

    // Receivers are connected in this order, and Qt calls slots in connection order. With
    // BlockingQueuedConnection the emitter waits for each slot in turn, so callLog already holds
    // all five names when emit returns.
    void blockingQueuedRunsEveryReceiverInOrderBeforeReturning()
    {
        callLog.clear();
        // The names only label the receivers in the log; the order of the list is what the test
        // checks.
        const QStringList order = {"Advanced", "Buttoninterface", "LampLight", "Sensor", "FormSetting"};
        QList<Receiver *> receivers;
        for (const QString &name : order) {
            // Heap-allocated so they can be deleted one by one at the end; deleting a receiver
            // drops its connections.
            receivers << new Receiver(name);
            QVERIFY(connect(PostMsg::instance(), SIGNAL(SigFormReset()), receivers.last(), SLOT(SlotFormReset()),
                            Qt::BlockingQueuedConnection));
        }
        QStringList seenAfterEmit;
        runOnThread([&] {
            emit PostMsg::instance()->SigFormReset();
            // The GUI thread is spinning in QTRY; reading the log here is
            // ordered by the blocking hand-over.
            seenAfterEmit = callLog;
        });
        // Read after runOnThread returns, which follows the thread join, so seenAfterEmit is the
        // snapshot taken inside the worker.
        QCOMPARE(seenAfterEmit, order);
        for (Receiver *r : receivers) {
            QCOMPARE(r->ranOn, QThread::currentThread());
            delete r;
        }
    }

    // A plain struct passed by value and a pointer argument both reach the GUI-thread receiver
    // through blocking queued connections; the struct must arrive byte for byte.
    void recordsTravelByBlockingQueuedConnections()
    {
        Receiver r("r");
        QVERIFY(connect(PostMsg::instance(), SIGNAL(SigUpDataLightSensor(FlashDataMap)), &r,
                        SLOT(SlotRecord(FlashDataMap)), Qt::BlockingQueuedConnection));
        QVERIFY(connect(PostMsg::instance(), SIGNAL(SigRGBValue(DongleRGB *)), &r, SLOT(SlotRgb(DongleRGB *)),
                        Qt::BlockingQueuedConnection));
        runOnThread([] {
            FlashDataMap record;
            unsigned char *bytes = reinterpret_cast<unsigned char *>(&record);
            // The pattern makes each byte depend on its position, e.g. byte 40 is 40*7+3 = 283,
            // cast to 27, so a shifted or truncated copy fails the comparison below.
            for (size_t i = 0; i < sizeof record; ++i)
                bytes[i] = static_cast<unsigned char>(i * 7 + 3);
            emit PostMsg::instance()->SigUpDataLightSensor(record);
            DongleRGB rgb;
            // Zeroing first makes every byte other than the two marked ones known.
            std::memset(&rgb, 0, sizeof rgb);
            reinterpret_cast<unsigned char *>(&rgb)[0] = 2;
            reinterpret_cast<unsigned char *>(&rgb)[9] = 0xAB;
            // rgb is a local on the worker's stack; it is still alive here because the blocking
            // connection holds the emit until SlotRgb has copied it.
            emit PostMsg::instance()->SigRGBValue(&rgb);
        });
        // Blocking queued delivery runs the slot on the receiver's thread, the GUI thread, even
        // though the worker waited for it.
        QCOMPARE(r.ranOn, QThread::currentThread());
        const unsigned char *got = reinterpret_cast<const unsigned char *>(&r.record);
        for (size_t i = 0; i < sizeof r.record; ++i)
            QCOMPARE(got[i], static_cast<unsigned char>(i * 7 + 3));
        QCOMPARE(reinterpret_cast<const unsigned char *>(&r.rgb)[0], 2);
        QCOMPARE(reinterpret_cast<const unsigned char *>(&r.rgb)[9], 0xAB);
    }

    // Emitter and receiver share the GUI thread, so the slot runs directly during emit and no
    // event processing is needed.
    void deviceInfoTravelsDirectly()
    {
        Receiver r("r");
        QVERIFY(connect(PostMsg::instance(), SIGNAL(SigSelectMouseInfo(DeviceAllInfo)), &r,
                        SLOT(SlotDevice(DeviceAllInfo))));
        DeviceAllInfo info;
        // A default-constructed DeviceAllInfo has vid and pid "0", an empty path and receiver id,
        // and online and wired both false.
        QCOMPARE(info.vid, QStringLiteral("0"));
        QCOMPARE(info.pid, QStringLiteral("0"));
        QVERIFY(info.path.isEmpty() && !info.online && !info.wired && info.receiverId.isEmpty());
        info.path = QStringLiteral("/dev/hidraw3");
        info.id = 0x0A05;
        info.linkCode = 4;
        // The explicit length of 3 keeps the exact three bytes, whatever they are.
        info.receiverId = QByteArray("\x01\x02\x03", 3);
        emit PostMsg::instance()->SigSelectMouseInfo(info);
        QCOMPARE(r.device.path, info.path);
        QCOMPARE(r.device.id, quint16(0x0A05));
        QCOMPARE(r.device.linkCode, quint8(4));
        QCOMPARE(r.device.receiverId, info.receiverId);
    }
};

// Expands to the test's main function, which creates the application object the event-driven tests
// need.
VELMORAX_TEST_MAIN(TestPostMsg)
#include "tst_postmsg.moc"
