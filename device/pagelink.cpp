#include "device/pagelink.h"

#include "app/postmsg.h"
#include "device/devicecache.h"
#include "device/linkcontrols.h"
#include "device/writer.h"
#include "platform/hidusb/hidusb.h"

#include <QPointer>
#include <QScopeGuard>
#include <QVector>

#include <cstring>
#include <functional>
#include <map>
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

// Refills of records read from the mouse that reached every page.
std::atomic<quint64> readRefillsDone{0};

// Set while a HeldRecord refill runs (GUI thread only).
bool heldRecordRefill = false;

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
        const bool wasHeld = heldRecordRefill;
        heldRecordRefill = source == RefillSource::HeldRecord;
        const auto restore = qScopeGuard([&] { heldRecordRefill = wasHeld; });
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

bool refillShowsHeldRecord()
{
    return heldRecordRefill;
}

void refillPagesFromCurrentRecord()
{
    refill(RefillSource::DeviceData, [] {
        FlashDataMap copy;
        runOnGuiThread([&] { std::memcpy(&copy, &currentFlashData, sizeof copy); });
        return copy;
    });
    ++readRefillsDone;
}

quint64 readRecordsShown()
{
    return readRefillsDone;
}

void resetPages()
{
    emit PostMsg::instance()->SigFormReset();
}

bool recordForSilentMouse(FlashDataMap *record)
{
    bool fromMemory = false;
    bool cacheOfAnother = false;
    runOnGuiThread([&] {
        fromMemory = currentFlashDataIsLastConfirmed();
        if (fromMemory)
            std::memcpy(record, &currentFlashData, sizeof *record);
        cacheOfAnother = !fromMemory && currentFlashDataIsAnotherDevicesOfItsName();
    });
    // The cache file is named by the model: one written in this run from
    // another device of it holds that device's record, which the pages
    // would show as this one's.
    return fromMemory || (!cacheOfAnother && loadDeviceCache(selectedCacheName.get(), record));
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

namespace {

// A change of a control on its way: the control's value before it (what
// `restore` puts back) and the record's bytes that value stands for.
struct KeptValue
{
    quint64 id = 0;
    std::vector<std::pair<std::size_t, unsigned char>> before;
    std::function<void()> restore;
};

// By the control that made the changes, in the order they were taken.
std::map<QObject *, std::vector<KeptValue>> &keptValues()
{
    static std::map<QObject *, std::vector<KeptValue>> kept;
    return kept;
}

bool recordShows(const std::vector<std::pair<std::size_t, unsigned char>> &bytes)
{
    for (const auto &byte : bytes)
        if (recordBytes(currentFlashData)[byte.first] != byte.second)
            return false;
    return true;
}

// The restore that shows the record as it stands, once no change of the
// control is on its way any more: the value of the latest change whose
// bytes before it are the record's again (several changes that failed
// together go back to the value before the first, not to the one before
// the last). Null when the record shows another value: a change held, or
// one the mouse made itself, which a refill shows.
std::function<void()> restoreForRecord(QObject *control, quint64 failed)
{
    auto found = keptValues().find(control);
    if (found == keptValues().end())
        return {};
    std::vector<KeptValue> &values = found->second;
    for (const KeptValue &value : values)
        if (changeOutcome(value.id) < 0)
            return {}; // what the record shows is not decided yet
    std::function<void()> restore;
    for (const KeptValue &value : values)
        if (value.before.empty() ? value.id == failed : recordShows(value.before))
            restore = value.restore;
    keptValues().erase(found);
    return restore;
}

} // namespace

void restoreIfChangeFails(std::initializer_list<QObject *> controls, std::function<void()> restore)
{
    QVector<QPointer<QObject>> kept;
    for (QObject *control : controls)
        kept.append(QPointer<QObject>(control));
    QObject *context = controls.size() > 0 ? *controls.begin() : nullptr;
    const quint64 id = lastChangeId();
    if (context) {
        std::vector<KeptValue> &values = keptValues()[context];
        bool ended = true;
        for (const KeptValue &value : values)
            ended = ended && changeOutcome(value.id) >= 0;
        if (ended)
            values.clear(); // of a control gone, whose address this one took
        values.push_back(KeptValue{id, Writer::instance()->shownBefore(id), restore});
    }
    whenChangeDone(id, context, [kept, restore, context, id](bool held) {
        if (held || !restore)
            return;
        const std::function<void()> back = context ? restoreForRecord(context, id) : restore;
        if (!back)
            return;
        QVarLengthArray<bool, 4> wasBlocked;
        for (const QPointer<QObject> &control : kept)
            wasBlocked.append(control && control->blockSignals(true));
        back();
        int i = 0;
        for (const QPointer<QObject> &control : kept) {
            if (control)
                control->blockSignals(wasBlocked[i]);
            ++i;
        }
    });
}

namespace {

// The writer asks; the kit shows.
[[maybe_unused]] const bool heardFromTheWriter = [] {
    Writer::whenMade([](Writer *writer) {
        QObject::connect(writer, &Writer::recordToShow, writer,
                         [](const FlashDataMap &record) { refillPages(RefillSource::HeldRecord, record); });
    });
    return true;
}();

} // namespace
