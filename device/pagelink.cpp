#include "device/pagelink.h"

#include "app/postmsg.h"
#include "device/devicecache.h"
#include "device/linkcontrols.h"
#include "device/writer.h"
#include "platform/hidusb/hidusb.h"

#include <QPointer>
#include <QVector>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

namespace {

// A page's two flags: refilling now, and refilled from device data.
struct PageFlags
{
    std::atomic<bool> &refreshing;
    std::atomic<bool> &refreshed;
};

PageFlags flagsOf(PageRefill::Page page)
{
    switch (page) {
    case PageRefill::ButtonPage:
        return {buttonPageRefreshing, buttonPageRefreshed};
    case PageRefill::LightPage:
        return {lightPageRefreshing, lightPageRefreshed};
    case PageRefill::SensorPage:
        break;
    }
    return {sensorPageRefreshing, sensorPageRefreshed};
}

// The one fan-out. `next` gives the record for each signal in turn.
void refill(RefillSource source, const std::function<FlashDataMap()> &next)
{
    PostMsg *hub = PostMsg::instance();
    if (source == RefillSource::DeviceData) {
        lightPageRefreshed = false;
        sensorPageRefreshed = false;
        buttonPageRefreshed = false;
        emit hub->SigUpDataLightUIButton(next());
        emit hub->SigUpDataLightLight(next());
        emit hub->SigUpDataLightSensor(next());
        emit hub->SigForm();
        return;
    }
    // The loaded-record signals reach their pages directly: they must be
    // emitted on the GUI thread.
    runOnGuiThread([&] {
        emit hub->SigUpDataLightUIA(next());
        emit hub->SigUpDataSensorUIB(next());
        emit hub->SigUpDataButtonUIC(next());
        emit hub->SigFormB();
    });
}

} // namespace

void refillPages(RefillSource source, const FlashDataMap &record)
{
    refill(source, [&] { return record; });
}

void refillPagesFromCurrentRecord()
{
    refill(RefillSource::DeviceData, [] {
        FlashDataMap copy;
        runOnGuiThread([&] { std::memcpy(&copy, &currentFlashData, sizeof copy); });
        return copy;
    });
}

void resetPages()
{
    emit PostMsg::instance()->SigFormReset();
}

bool recordForSilentMouse(FlashDataMap *record)
{
    bool fromMemory = false;
    runOnGuiThread([&] {
        fromMemory = currentFlashDataIsLastConfirmed();
        if (fromMemory)
            std::memcpy(record, &currentFlashData, sizeof *record);
    });
    return fromMemory || loadDeviceCache(selectedCacheName.get(), record);
}

PageRefill::PageRefill(Page page, Refreshed refreshed)
    : m_refreshing(flagsOf(page).refreshing), m_refreshed(flagsOf(page).refreshed), m_mode(refreshed),
      m_wasRefreshing(m_refreshing.exchange(true))
{
    if (m_mode != Untouched)
        m_refreshed = false;
}

PageRefill::~PageRefill()
{
    if (m_mode == WhenDone)
        m_refreshed = true;
    m_refreshing = m_wasRefreshing;
}

bool PageRefill::running(Page page)
{
    return flagsOf(page).refreshing;
}

void readReceiverLights(QObject *context, std::function<void()> then)
{
    if (!openDeviceAnswers())
        return;
    struct Read
    {
        std::mutex mutex; // the thread checker sees the hand-over through it
        LedBarMode bar{};
        DongleIndicatorLeds leds{};
        bool barRead = false;
        bool ledsRead = false;
    };
    auto read = std::make_shared<Read>();
    read->bar = *receiverLedBar;
    read->leds = *receiverIndicatorLeds;
    const quint64 attach = currentAttach().number;
    const QByteArray path = currentDevicePath.toByteArray();
    Writer::Change change;
    change.kind = Writer::Kind::Receiver;
    change.readOnly = true;
    change.receiverSend = [read, path] {
        std::lock_guard<std::mutex> lock(read->mutex);
        read->barRead = UsbFinderC_GetDongleRGBBarMode(path.constData(), &read->bar);
        read->ledsRead = UsbFinderC_GetDongleIndicatorLed(path.constData(), &read->leds);
        return true;
    };
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    change.receiverTaken = [read, attach, guard, hasContext, then] {
        {
            std::lock_guard<std::mutex> lock(read->mutex);
            if (read->barRead) {
                *receiverLedBar = read->bar;
                markReceiverRecordRead(ReceiverRecord::LightBar, attach);
            }
            if (read->ledsRead) {
                *receiverIndicatorLeds = read->leds;
                markReceiverRecordRead(ReceiverRecord::IndicatorLeds, attach);
            }
        }
        if (then && (!hasContext || guard))
            then();
    };
    Writer::instance()->submit(std::move(change));
}

void restoreIfChangeFails(std::initializer_list<QObject *> controls, std::function<void()> restore)
{
    QVector<QPointer<QObject>> kept;
    for (QObject *control : controls)
        kept.append(QPointer<QObject>(control));
    QObject *context = controls.size() > 0 ? *controls.begin() : nullptr;
    whenChangeDone(lastChangeId(), context, [kept, restore](bool held) {
        if (held || !restore)
            return;
        QVarLengthArray<bool, 4> wasBlocked;
        for (const QPointer<QObject> &control : kept)
            wasBlocked.append(control && control->blockSignals(true));
        restore();
        int i = 0;
        for (const QPointer<QObject> &control : kept) {
            if (control)
                control->blockSignals(wasBlocked[i]);
            ++i;
        }
    });
}
