/*
 * Checks which record byte values the pages write and converts between controls and bytes.
 * visitSettings walks each setting of a record in a fixed order, giving its byte offset, its width
 * and whether its value is one a page of the model writes. The two settingsWritten overloads are
 * thin reductions over that walk: one needs every setting valid, the other only those the mask
 * touches. Model carries the sensor, stage limit, DPI range, code table and link rate class that
 * the checks depend on.
 */
#include "device/recordvalues.h"

#include "app/configini.h"
#include "device/advancedvalues.h"
#include "device/devicestate.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace recordvalues {

namespace {

template <typename T, std::size_t N>
bool listed(const T (&table)[N], int value)
{
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// A light's on byte and mode as its list writes them: switched off, any
// mode of the list stays stored; switched on, a mode other than "off".
bool lightModeWritten(int on, int mode, int modeCount)
{
    // For example, on 1 with mode 0 fails (on needs a real mode), on 0 with mode 2 passes (the
    // stored effect is kept), and on 2 fails whatever the mode.
    if (!isSwitchByte(on) || mode < 0 || mode >= modeCount)
        return false;
    return on == 0 || mode != 0;
}

// Each setting a page writes, as the bytes that hold it and whether they
// hold a value the page writes. Bytes that only make sense together (the
// stage count and the active stage, a light's switch and its mode) are one
// setting.
template <typename Visit>
void visitSettings(const FlashDataMap &r, const Model &model, Visit visit)
{
    // A field's byte offset from the record's start, as the mask indexes it.
    const auto at = [&r](const void *field) {
        return std::size_t(static_cast<const unsigned char *>(field) - recordBytes(r));
    };
    const auto one = [&](const unsigned char &field, bool written) { visit(at(&field), 1, written); };
    // For example, a count of 4 with an active stage of 4 fails, because the active stage must be
    // below the count.
    visit(at(&r.dpiStageCount), 2,
          r.dpiStageCount >= 1 && r.dpiStageCount <= model.maxStages && r.activeDpiStage < r.dpiStageCount);
    // Only the stages the model's editors show are checked; later stage slots are never looked at.
    const int stages = std::min<int>(model.maxStages, int(std::size(r.dpiStages)));
    for (int s = 0; s < stages; ++s) {
        const DpiStage &stage = r.dpiStages[s];
        visit(at(&stage.xCode), 3,
              isEditorStageCode(model.table, model.dpiRange, model.sensor, stage.xCode, stage.yCode, stage.codeFlags));
    }
    // Any byte that is not an exact multiple maps back wrongly. For example, 35 gives index 2, but
    // choice 2 is 30 ms, so 35 is rejected; 0 gives index -1.
    const int wheelIndex = wheelDebounceIndexOf(r.wheelDebounce);
    one(r.reportRate, reportRateOffered(r.reportRate, model.rateClass));
    // Only the left and right trigger bits may be set; any other bit fails.
    one(r.triggerBits, (r.triggerBits & ~(advanced::kLeftTriggerBit | advanced::kRightTriggerBit)) == 0);
    one(r.liftOffDistance, lodCodeOffered(model.sensor, r.liftOffDistance));
    one(r.debounceTime, r.debounceTime < kDebounceChoiceCount);
    one(r.motionSync, isSwitchByte(r.motionSync));
    one(r.sleepTime, advanced::sleepIndexOfCode(r.sleepTime) >= 0);
    one(r.straightLine, isSwitchByte(r.straightLine));
    one(r.rippleControl, isSwitchByte(r.rippleControl));
    one(r.lightOffWhenMoving, isSwitchByte(r.lightOffWhenMoving));
    one(r.performance, isSwitchByte(r.performance));
    one(r.performanceTime, listed(kPerformanceTimes, r.performanceTime));
    // The corded mode is shown but never written, so only the entries below it count.
    one(r.modelChoose, r.modelChoose < kCordedSensorMode);
    visit(at(&r.angle), 1, r.angle >= advanced::kAngleMin && r.angle <= advanced::kAngleMax);
    one(r.angleSet, isSwitchByte(r.angleSet));
    one(r.fps20k, isSwitchByte(r.fps20k));
    one(r.wheelDebounce,
        wheelIndex >= 0 && wheelIndex < kWheelDebounceChoiceCount && wheelDebounceMsAt(wheelIndex) == r.wheelDebounce);
    one(r.releaseDebounce, r.releaseDebounce < kDebounceChoiceCount);
    const DpiLedMode &led = r.dpiLed;
    // The mode and the on byte get the same pair check, so a mask touching either byte tests both
    // together.
    one(led.mode, lightModeWritten(led.on, led.mode, kDpiLedModeCount));
    one(led.on, lightModeWritten(led.on, led.mode, kDpiLedModeCount));
    one(led.brightness, listed(kDpiLedBrightnessBytes, led.brightness));
    one(led.speed, led.speed >= kDpiLedSpeedMin && led.speed <= kDpiLedSpeedMax);
    const LedBarMode &light = r.mouseLight;
    one(light.mode, lightModeWritten(light.on, light.mode, kMouseLightModeCount));
    one(light.on, lightModeWritten(light.on, light.mode, kMouseLightModeCount));
    one(light.speed, light.speed < kLightSteps);
    one(light.brightness, light.brightness < kLightSteps);
}

} // namespace

int reportRateIndexOfCode(int code)
{
    for (int i = 0; i < kReportRateCount; ++i)
        if (kReportRates[i].code == code)
            return i;
    return -1;
}

// For example, link code 4 gives class 2, which offers 2000 Hz as its only high rate.
int rateClassOfLink(int linkCode)
{
    switch (linkCode) {
    case 0:
    case 2:
        return 0;
    case 1:
        return 1;
    case 4:
        return 2;
    case 3:
    case 5:
        return 3;
    default:
        return -1;
    }
}

// For example, code 32 (4000 Hz) is index 5, so class 1 gives row 1, entry 1, which is true; class
// 2 gives false. With class -1 it is accepted as a listed rate. Rates below kFirstHighRate are
// accepted in every class.
bool reportRateOffered(int code, int rateClass)
{
    const int index = reportRateIndexOfCode(code);
    if (index < kFirstHighRate || rateClass < 0 || rateClass >= kRateClassCount)
        return index >= 0;
    return kHighRatesOffered[rateClass][index - kFirstHighRate];
}

bool sensorHasShortLod(const QString &sensor)
{
    return sensor == QLatin1String("3950");
}

bool lodCodeOffered(const QString &sensor, int code)
{
    // For example, the short-distance sensor accepts codes 1 to 3, any other sensor codes 1 and 2.
    const int distances = sensorHasShortLod(sensor) ? kShortLodDistance + 1 : kShortLodDistance;
    return code >= lodCodeOf(0) && code < lodCodeOf(distances);
}

int dpiLedBrightnessByte(int step)
{
    // For example, step 0 is taken as 1 and gives 16; step 12 is taken as 10 and gives 255.
    return kDpiLedBrightnessBytes[qBound(1, step, kDpiLedBrightnessSteps) - 1];
}

int dpiLedBrightnessStep(int byte)
{
    for (int i = 0; i < kDpiLedBrightnessSteps; ++i)
        if (kDpiLedBrightnessBytes[i] == byte)
            return i + 1;
    // For example, byte 128 gives step 5, while byte 100 is not in the table and comes back as
    // 100.
    return byte;
}

Model catalogueModel(int modelIndex)
{
    const QString group = QStringLiteral("Drive") + QString::number(modelIndex + 1);
    ConfigIni *catalogue = ConfigIni::instance();
    Model model;
    model.sensor = catalogue->value(group, QStringLiteral("Sensor"));
    model.maxStages = stageCountFromCatalogue(catalogue->value(group, QStringLiteral("DPIMaxGrade")));
    model.dpiRange.parse(catalogue->valueList(group, QStringLiteral("DPIRange")));
    // The process-wide table is read before it is copied into the model.
    readSensorTable();
    model.table = sensorTable;
    return model;
}

Model openDeviceModel()
{
    const DeviceAllInfo device = currentDevice.get();
    Model model = catalogueModel(device.modelIndex);
    model.rateClass = rateClassOfLink(device.linkCode);
    return model;
}

bool settingsWritten(const FlashDataMap &r, const Model &model)
{
    bool written = true;
    visitSettings(r, model, [&written](std::size_t, std::size_t, bool ok) { written = written && ok; });
    return written;
}

bool settingsWritten(const FlashDataMap &r, const Model &model, const QByteArray &mask)
{
    bool written = true;
    // A setting whose value fails blocks the result only if the mask marks one of its bytes. For
    // example, a bad stage count with only the report rate byte marked still passes. Once the
    // result is false, the remaining settings are skipped.
    visitSettings(r, model, [&written, &mask](std::size_t offset, std::size_t size, bool ok) {
        if (ok || !written)
            return;
        // A mask shorter than the record leaves its missing bytes counted as unset.
        for (std::size_t i = offset; i < offset + size && int(i) < mask.size(); ++i)
            if (mask.at(int(i))) {
                written = false;
                return;
            }
    });
    return written;
}

} // namespace recordvalues
