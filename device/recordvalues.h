#pragma once

// What the pages write into the settings of the record (the bytes before the
// buttons), apart from any widget: the choices each control offers and the
// byte each choice stands for. The pages take their choices from here, and a
// record that comes from outside (an imported configuration file) is held
// against the same tables, so it holds nothing a page of its model would not
// have written.
//
// The sleep time, the trigger bits and the angle are the advanced settings'
// (device/advancedvalues.h), the DPI codes the DPI codec's
// (device/dpicodec.h), the button functions the button records'
// (device/buttonfunction.h). QtCore only.

#include "device/dpicodec.h"
#include "platform/hidusb/records.h"

#include <QByteArray>
#include <QString>

namespace recordvalues {

// --- report rate (byte 0) --------------------------------------------------
struct ReportRate
{
    int code;      // record byte 0
    int hz;        // what the summary panel shows
    int rateClass; // 0 up to 1000 Hz, 1 from 2000 Hz on
};
// The rate buttons, 125 Hz to 8000 Hz.
constexpr int kReportRateCount = 7;
constexpr ReportRate kReportRates[kReportRateCount] = {{8, 125, 0},   {4, 250, 0},   {2, 500, 0},  {1, 1000, 0},
                                                       {16, 2000, 1}, {32, 4000, 1}, {64, 8000, 1}};
// The button of a rate code, -1 for a code no button writes.
int reportRateIndexOfCode(int code);
// The rates a device's link offers: every rate up to 1000 Hz, and of the
// high rates (2000, 4000, 8000 Hz) those of its row below. The row is the
// link's rate class: 0 none, 1 2000 and 4000 Hz, 2 2000 Hz, 3 all three.
constexpr int kRateClassCount = 4;
constexpr int kHighRateCount = 3;
constexpr int kFirstHighRate = kReportRateCount - kHighRateCount;
constexpr bool kHighRatesOffered[kRateClassCount][kHighRateCount] = {
    {false, false, false}, {true, true, false}, {true, false, false}, {true, true, true}};
// The rate class of a device's link code; -1 for a link code of no known
// class.
int rateClassOfLink(int linkCode);
// Whether a link of class `rateClass` offers rate `code`; a link of no known
// class (-1) is held to no more than the rate buttons.
bool reportRateOffered(int code, int rateClass);

// --- lift-off distance (byte 5) --------------------------------------------
// Distances 0 (1 mm) and 1 (2 mm) for every sensor, 2 (0.7 mm) only for a
// sensor that has it; the byte holds the distance + 1.
constexpr int kShortLodDistance = 2;
bool sensorHasShortLod(const QString &sensor);
constexpr int lodCodeOf(int distance)
{
    return distance + 1;
}
// Whether the list of `sensor` writes `code`.
bool lodCodeOffered(const QString &sensor, int code);

// --- sensor mode (byte 14) -------------------------------------------------
// The list's entries; the last one stands for a cable or a high rate and is
// only shown, never written.
constexpr int kSensorModeCount = 3;
constexpr int kCordedSensorMode = 2;

// --- performance time (byte 13, units of 10 seconds) ------------------------
constexpr int kPerformanceTimeCount = 8;
constexpr int kPerformanceTimes[kPerformanceTimeCount] = {1, 3, 6, 12, 18, 30, 60, 90};

// --- debounce ---------------------------------------------------------------
// The button debounce (byte 6) and the key-release debounce (byte 44): one
// choice per millisecond, 0 .. 30.
constexpr int kDebounceChoiceCount = 31;
// The wheel debounce (byte 43): 10, 20 .. 100 ms.
constexpr int kWheelDebounceChoiceCount = 10;
constexpr int wheelDebounceMsAt(int index)
{
    return (index + 1) * 10;
}
// The choice a byte stands for; any other byte gives a number outside the
// choices.
constexpr int wheelDebounceIndexOf(int milliseconds)
{
    return milliseconds / 10 - 1;
}

// --- switches ----------------------------------------------------------------
// Motion sync, angle snapping, ripple control, light off while moving, the
// performance mode, the 20K mode and the angle's "set" byte: 0 off, 1 on.
constexpr bool isSwitchByte(int value)
{
    return value == 0 || value == 1;
}

// --- lights -----------------------------------------------------------------
// A light's list: mode 0 switches the light off (its on byte 0) and keeps the
// stored effect; any other mode is stored with the on byte 1.
// DPI LED effect (bytes 96..99): off, steady, breathing.
constexpr int kDpiLedModeCount = 3;
// Its speed is stored as the slider's position.
constexpr int kDpiLedSpeedMin = 1;
constexpr int kDpiLedSpeedMax = 5;
// Its brightness: ten steps and the byte stored for each.
constexpr int kDpiLedBrightnessSteps = 10;
constexpr int kDpiLedBrightnessBytes[kDpiLedBrightnessSteps] = {16, 30, 60, 90, 128, 150, 180, 210, 230, 255};
// Step 1..10 (a step outside is taken as the nearer end) and its byte.
int dpiLedBrightnessByte(int step);
// The step of a stored byte; a byte outside the table is passed on as it is
// (the controls clamp it).
int dpiLedBrightnessStep(int byte);
// Mouse light (bytes 100..106): off and six effects.
constexpr int kMouseLightModeCount = 7;
// Its brightness and speed sliders: positions 1..10, stored as 0..9.
constexpr int kLightSteps = 10;

// --- a whole record ---------------------------------------------------------
// What the pages of one catalogue model offer.
struct Model
{
    QString sensor;    // "Sensor"
    int maxStages = 1; // "DPIMaxGrade" as the DPI editors use it
    DpiRange dpiRange; // "DPIRange"
    SensorTable table; // the DPI code table of "driver_sensor.h"
    // The rate class of the open device's link (rateClassOfLink): the rate
    // page offers only its rates. -1: no link known, every rate.
    int rateClass = -1;
};
// Model `modelIndex` (0-based, "Drive<modelIndex + 1>") of the catalogue,
// with the process-wide sensor table (read first if it was not).
Model catalogueModel(int modelIndex);
// The open device's model (catalogueModel), with the rates of its link.
Model openDeviceModel();

// Whether every setting of `record` (the bytes before the buttons; the
// unused bytes are not looked at) holds a value a page of `model` writes:
// a stage count the model has and an active stage among them, a stage code
// the DPI editors write for a DPI of the model's range on every stage the
// editors show, a report rate its link offers, and the choices of the
// tables above and of the advanced settings.
bool settingsWritten(const FlashDataMap &record, const Model &model);
// The same, held to the settings that `mask` (a byte per byte of the
// record, non-zero where set) sets a byte of: what a change sets must be
// what a page writes, while a setting it leaves keeps whatever the mouse
// holds there. Bytes that only stand together count as one setting: the
// stage count with the active stage, a stage's three code bytes, a light's
// switch with its mode.
bool settingsWritten(const FlashDataMap &record, const Model &model, const QByteArray &mask);

} // namespace recordvalues
