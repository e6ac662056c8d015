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
    if (!isSwitchByte(on) || mode < 0 || mode >= modeCount)
        return false;
    return on == 0 || mode != 0;
}

bool dpiLedWritten(const DpiLedMode &led)
{
    return lightModeWritten(led.on, led.mode, kDpiLedModeCount) && listed(kDpiLedBrightnessBytes, led.brightness)
           && led.speed >= kDpiLedSpeedMin && led.speed <= kDpiLedSpeedMax;
}

bool mouseLightWritten(const LedBarMode &light)
{
    return lightModeWritten(light.on, light.mode, kMouseLightModeCount) && light.speed < kLightSteps
           && light.brightness < kLightSteps;
}

} // namespace

int reportRateIndexOfCode(int code)
{
    for (int i = 0; i < kReportRateCount; ++i)
        if (kReportRates[i].code == code)
            return i;
    return -1;
}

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
    const int distances = sensorHasShortLod(sensor) ? kShortLodDistance + 1 : kShortLodDistance;
    return code >= lodCodeOf(0) && code < lodCodeOf(distances);
}

int dpiLedBrightnessByte(int step)
{
    return kDpiLedBrightnessBytes[qBound(1, step, kDpiLedBrightnessSteps) - 1];
}

int dpiLedBrightnessStep(int byte)
{
    for (int i = 0; i < kDpiLedBrightnessSteps; ++i)
        if (kDpiLedBrightnessBytes[i] == byte)
            return i + 1;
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
    if (r.dpiStageCount < 1 || r.dpiStageCount > model.maxStages || r.activeDpiStage >= r.dpiStageCount)
        return false;
    const int stages = std::min<int>(model.maxStages, int(std::size(r.dpiStages)));
    for (int s = 0; s < stages; ++s) {
        const DpiStage &stage = r.dpiStages[s];
        if (!isEditorStageCode(model.table, model.dpiRange, model.sensor, stage.xCode, stage.yCode, stage.codeFlags))
            return false;
    }
    const int wheelIndex = wheelDebounceIndexOf(r.wheelDebounce);
    return reportRateOffered(r.reportRate, model.rateClass)
           && (r.triggerBits & ~(advanced::kLeftTriggerBit | advanced::kRightTriggerBit)) == 0
           && lodCodeOffered(model.sensor, r.liftOffDistance) && r.debounceTime < kDebounceChoiceCount
           && isSwitchByte(r.motionSync) && advanced::sleepIndexOfCode(r.sleepTime) >= 0 && isSwitchByte(r.straightLine)
           && isSwitchByte(r.rippleControl) && isSwitchByte(r.lightOffWhenMoving) && isSwitchByte(r.performance)
           && listed(kPerformanceTimes, r.performanceTime) && r.modelChoose < kCordedSensorMode
           && r.angle >= advanced::kAngleMin && r.angle <= advanced::kAngleMax && isSwitchByte(r.angleSet)
           && isSwitchByte(r.fps20k) && wheelIndex >= 0 && wheelIndex < kWheelDebounceChoiceCount
           && wheelDebounceMsAt(wheelIndex) == r.wheelDebounce && r.releaseDebounce < kDebounceChoiceCount
           && dpiLedWritten(r.dpiLed) && mouseLightWritten(r.mouseLight);
}

} // namespace recordvalues
