/*
 * Builds the sensor settings page and keeps it in step with the mouse's flash record. refill() is
 * the one path by which a record reaches the widgets: SlotUpDataSenSorUISensor sends device
 * records through it, and SlotUpDataSenSorUIB sends other records. SlotFormReset() puts the page
 * at its defaults, and both refill() and the reset work inside a PageRefill scope and emit
 * SigtVis(0) once it ends. User changes to the sensor mode, the performance switch and the
 * performance time go to the mouse through the setters, and sendOrRestore puts them back when they
 * are refused. The sensor-mode combo follows the rate: a wired device, or a device on link codes
 * 1, 4 or 5 at a high rate, shows only the corded mode. Catalogue switches copied in the
 * constructor decide, per sensor model, which rows appear.
 */
#include "pages/sensor/sensor.h"
#include "ui_sensor.h"

#include "app/configini.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "device/devicestate.h"
#include "device/dpicodec.h"
#include "device/pagelink.h"
#include "device/recordvalues.h"
#include "pages/hubconnections.h"
#include "platform/userpaths.h"

#include <QDir>
#include <QEvent>
#include <QListView>

namespace {

using recordvalues::kPerformanceTimeCount;
using recordvalues::kPerformanceTimes;

// Row of the corded mode in ModelChoose; the row is hidden whenever a recorded mode is shown, and
// the combo's change handler never writes it.
constexpr int kCorded = recordvalues::kCordedSensorMode; // shown for cables and high rates

// Tip icon x of the sensor-mode and performance captions per language index.
struct TipPlace
{
    int language, sensorModeX, performanceX;
};
// A language without an entry (index 6, or any above 7) leaves both tips where they last were; y
// is fixed at 361 in SlotAllLanguage.
constexpr TipPlace kTipPlaces[] = {{0, 203, 630}, {1, 205, 600}, {2, 235, 630}, {3, 265, 750},
                                   {4, 203, 530}, {5, 203, 530}, {7, 178, 630}};

QString modelGroup()
{
    // Catalogue group of the current model, numbered from 1: modelIndex 0 gives "Drive1".
    return QStringLiteral("Drive") + QString::number(currentDevice.get().modelIndex + 1);
}

bool highRateCode(int code)
{
    // An unknown code gives -1 and so counts as not high; class 1 is the class ReportRateRow sends
    // in SigHideModel for a high rate.
    const int rate = recordvalues::reportRateIndexOfCode(code);
    return rate >= 0 && recordvalues::kReportRates[rate].rateClass == 1;
}

bool linkWithHighRates(int linkCode)
{
    // Link codes on which a high rate switches to the corded mode; on other links only a wired
    // device gets the corded mode.
    return linkCode == 1 || linkCode == 4 || linkCode == 5;
}

QString stageColourHex(const DpiStage &stage)
{
    // Two lowercase hex digits per channel: red 255, green 0 and blue 16 give "#ff0010", which
    // SensorDPI::setStageColourHex reads back as "255,0,16".
    return QStringLiteral("#%1%2%3")
        .arg(stage.red, 2, 16, QLatin1Char('0'))
        .arg(stage.green, 2, 16, QLatin1Char('0'))
        .arg(stage.blue, 2, 16, QLatin1Char('0'));
}

} // namespace

Sensor::Sensor(QWidget *parent) : QWidget(parent), ui(new Ui::Sensor)
{
    ui->setupUi(this);
    m_built = true;
    ui->frame_3->show();

    pictureDir = look::pictureDir(QStringLiteral("Sensor"));
    sensorPageDir = userDataRoot() + QStringLiteral("/usersetting/SensorPage");
    PostMsg *hub = PostMsg::instance();
    connect(hub, &PostMsg::SigHideModel, this, &Sensor::SlotHideModel);
    QDir().mkpath(sensorPageDir);

    // Both combos get a QListView so the list sheet styles their popups; modelChooseView below
    // relies on this view to hide the corded row.
    for (MyConmboBox *box : {ui->ModelChoose, ui->PerformanceOpen}) {
        look::setSheet(box, look::comboSheet(pictureDir));
        auto *view = new QListView(box);
        box->setView(view);
        look::setSheet(view, look::comboListSheet());
    }
    ui->PerformanceOpen->setMaxVisibleItems(5);

    // The table is read before its switches are copied; each switch is a value that lists() later
    // tests against the current sensor model.
    readSensorTable();
    const SensorSwitches &switches = sensorTable.switches;
    supportSensorModeSel = switches.sensorModeSel;
    supportLodCal = switches.lodCal;
    supportRipple = switches.ripple;
    supportFixLine = switches.fixLine;
    supportMotionSync = switches.motionSync;
    supportMousepadCal = switches.mousepadCal;

    look::setSheet(ui->label_5, look::colorSheet(QStringLiteral("QLabel")));
    const QString tip = look::imageSheet(QStringLiteral("QLabel"), pictureDir, look::Images(QStringLiteral("Tips.png")),
                                         look::Fit::Stretch);
    look::setSheet(ui->label, tip);
    look::setSheet(ui->label_2, tip);
    look::setSheet(ui->Performance, look::checkBoxSheet(pictureDir, QStringLiteral("CheckBoxChecked.png"),
                                                        QStringLiteral("CheckBox.png")));
    for (QToolButton *title : {ui->TitleButton, ui->TitleButton_2, ui->TitleButton_4})
        look::setSheet(title, look::imageSheet(QLatin1Char('#') + title->objectName(), pictureDir,
                                               look::Images(QStringLiteral("Title.png")), look::Fit::Stretch));

    // Null if the view were not a QListView; every use below checks it.
    modelChooseView = qobject_cast<QListView *>(ui->ModelChoose->view());

    connectBlockingHub(this);
    connect(hub, &PostMsg::SigUpDataSensorUIB, this, &Sensor::SlotUpDataSenSorUIB);
    connect(hub, &PostMsg::SigAllLanguage, this, &Sensor::SlotAllLanguage);

    // Applies the current language's texts and tip places at construction; later changes arrive
    // through SigAllLanguage.
    SlotAllLanguage(languageIndex);
}

Sensor::~Sensor() = default;

bool Sensor::lists(const QString &switchValue) const
{
    return switchListsSensor(switchValue, currentSensorModel);
}

// ---------------------------------------------------------------------------
// User changes

void Sensor::on_ModelChoose_currentIndexChanged(int index)
{
    // Refills and the corded row never write. On refusal sendOrRestore puts the combo back to
    // sensorModeIndex, so that field follows the last mode the mouse accepted.
    if (!uiReady || sensorPageRefreshing || index == kCorded)
        return;
    if (sendOrRestore(setModelChoose(index), ui->ModelChoose, &QComboBox::setCurrentIndex, sensorModeIndex))
        sensorModeIndex = index;
}

void Sensor::on_Performance_clicked(bool checked)
{
    if (uiReady) {
        // A refused write restores the box to its earlier state and sets the time combo's enabled
        // state to match; SigtVis(0) is emitted even when uiReady is false.
        if (setPerformance(checked ? 1 : 0)) {
            emit PostMsg::instance()->Sig20KOpen(checked);
        } else {
            sendOrRestore(false, ui->Performance, &QCheckBox::setChecked, !checked);
            ui->PerformanceOpen->setEnabled(!checked);
        }
    }
    emit PostMsg::instance()->SigtVis(0);
}

void Sensor::on_Performance_toggled(bool checked)
{
    // Keeps the time combo usable only while the switch is on, also after the programmatic
    // setChecked calls in refill and reset.
    ui->PerformanceOpen->setEnabled(checked);
}

void Sensor::on_PerformanceOpen_currentIndexChanged(int index)
{
    if (!uiReady || sensorPageRefreshing)
        return;
    // Also rejects -1, which QComboBox reports when it is empty.
    if (index < 0 || index >= kPerformanceTimeCount)
        return;
    // Offline, no write is tried and sendOrRestore puts the previous time back.
    const bool online = checkDeviceOnline();
    if (sendOrRestore(online && setPerformanceTime(kPerformanceTimes[index]), ui->PerformanceOpen,
                      &QComboBox::setCurrentIndex, performanceTimeIndex))
        performanceTimeIndex = index;
}

void Sensor::changeEvent(QEvent *event)
{
    // The form's own set-up sends change events before its widgets exist.
    if (m_built)
        ui->PerformanceOpen->setEnabled(ui->Performance->isChecked());
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------
// Device data

void Sensor::showRecordedSensorMode(int mode, bool signalsLive)
{
    ui->ModelChoose->setEnabled(true);
    // With signalsLive the current blocked state is kept, so currentIndexChanged still reaches the
    // change handler, which ignores it during a refill; otherwise signals are blocked and restored
    // afterwards.
    const bool was = signalsLive ? ui->ModelChoose->signalsBlocked() : ui->ModelChoose->blockSignals(true);
    ui->ModelChoose->setCurrentIndex(mode);
    ui->ModelChoose->blockSignals(was);
    sensorModeIndex = mode;
    // The corded row is hidden again once a recorded mode shows, so the user cannot pick it.
    if (modelChooseView)
        modelChooseView->setRowHidden(kCorded, true);
}

void Sensor::showCordedSensorMode()
{
    if (modelChooseView)
        modelChooseView->setRowHidden(kCorded, false);
    // The row is unhidden first so the combo can show it; disabling the combo then stops mode
    // changes until a recorded mode returns.
    ui->ModelChoose->setCurrentIndex(kCorded);
    sensorModeIndex = kCorded;
    ui->ModelChoose->setEnabled(false);
}

void Sensor::refill(const FlashDataMap &record, bool fromDevice)
{
    SensorDPI *dpi = ui->frameDpi;
    // A copy read once, so every check in this refill sees the same device state.
    const DeviceAllInfo device = currentDevice.get();
    const QString group = modelGroup();
    ConfigIni *catalogue = ConfigIni::instance();

    dpi->unfreezeSlider();
    dpi->clearStageCountChoices();
    dpi->blockSliderSignals(true);
    dpi->setSliderEnabled(true);
    {
        // The guard lives until the closing brace, and SigtVis(0) is emitted only after it is
        // gone; fromDevice only chooses the guard's second argument.
        PageRefill refilling(PageRefill::SensorPage, fromDevice ? PageRefill::WhenDone : PageRefill::Untouched);
        const int active = record.activeDpiStage;
        dpi->setActiveStageIndex(active);

        // An unknown rate code leaves the row as it was; for a wired device the codes 16 and 32
        // are then overridden by index 3, the 1000 Hz button.
        const int rate = SensorRate::indexOfCode(record.reportRate);
        if (rate >= 0)
            ui->frameRate->setRateIndex(rate);
        // A cable carries at most 1000 Hz below 8000 Hz.
        if (device.wired && (record.reportRate == 16 || record.reportRate == 32))
            ui->frameRate->setRateIndex(3);

        // The sensor model is read before the mode and LOD rows because lists() and
        // sensorHasShortLod both test it.
        currentSensorModel = catalogue->value(group, QStringLiteral("Sensor"));
        if (recordvalues::sensorHasShortLod(currentSensorModel))
            ui->frameLOD->showShortLod();
        else
            ui->frameLOD->hideShortLod();

        // Order of the cases: a model without mode choice disables the combo and keeps its text;
        // otherwise wired and high-rate-link states get the corded mode, and any other state gets
        // the recorded mode with signals live.
        if (!lists(supportSensorModeSel))
            ui->ModelChoose->setEnabled(false);
        else if (device.wired || (linkWithHighRates(device.linkCode) && highRateCode(record.reportRate)))
            showCordedSensorMode();
        else
            showRecordedSensorMode(record.modelChoose, true);

        // The record's LOD counts from 1 and the row's index from 0, so a stored 1 selects index
        // 0.
        ui->frameLOD->setLodIndex(record.liftOffDistance - 1);

        const bool performance = record.performance != 0;
        ui->Performance->setChecked(performance);
        ui->PerformanceOpen->setEnabled(performance);
        emit PostMsg::instance()->Sig20KOpen(performance);
        // Only an exact match with the record's time selects an item; an unknown time leaves the
        // combo and performanceTimeIndex as they were.
        for (int i = 0; i < kPerformanceTimeCount; ++i) {
            if (kPerformanceTimes[i] == record.performanceTime) {
                ui->PerformanceOpen->setCurrentIndex(i);
                performanceTimeIndex = i;
                break;
            }
        }

        ui->frame->setOn(record.rippleControl != 0);
        ui->frame_4->setOn(record.straightLine != 0);
        ui->frame_3->setOn(record.motionSync != 0);

        // Eight stage records at most: the bytes after them are other settings.
        const int stages = stageCountFromCatalogue(catalogue->value(group, QStringLiteral("DPIMaxGrade")));
        // The count choices are rebuilt with signals blocked, so inserting them does not run the
        // count handler, which writes the count to the mouse.
        dpi->blockStageCountSignals(true);
        for (int j = 0; j < stages; ++j) {
            dpi->setStageColourHex(j, stageColourHex(record.dpiStages[j]));
            dpi->insertStageCountChoice(j, QString::number(j + 1));
        }
        dpi->blockStageCountSignals(false);
        dpi->restyleSwatchesFor(active);

        // An XIn1 value of 2 hides the sensor-setting widgets; frame_3 is shown either way.
        const bool oneInOne = catalogue->value(group, QStringLiteral("XIn1")).toInt() == 2;
        for (QWidget *w : {static_cast<QWidget *>(ui->TitleButton_4), static_cast<QWidget *>(ui->label_5),
                           static_cast<QWidget *>(ui->label_11), static_cast<QWidget *>(ui->label),
                           static_cast<QWidget *>(ui->ModelChoose), static_cast<QWidget *>(ui->frameLOD),
                           static_cast<QWidget *>(ui->Performance), static_cast<QWidget *>(ui->label_2),
                           static_cast<QWidget *>(ui->PerformanceOpen), static_cast<QWidget *>(ui->frame),
                           static_cast<QWidget *>(ui->frame_4)})
            w->setVisible(!oneInOne);
        ui->frame_3->show();

        const QStringList range = catalogue->valueList(group, QStringLiteral("DPIRange"));
        dpiRange.parse(range);
        // When the new range is not valid, the texts keep the previous model's values.
        if (dpiRange.valid()) {
            dpiMinText = range.first();
            dpiMaxText = dpiRange.segments[dpiRange.segmentCount - 1].max;
        }
        // A model without a usable range keeps a range one can still slide in.
        const bool known = !dpiMinText.isEmpty() && !dpiMaxText.isEmpty() && dpiMinText.toInt() < dpiMaxText.toInt();
        // Example: min "100" and max "26000" give a slider of 100..26000; an empty text, or a min
        // not below the max, falls back to kDefaultDpiMin..kDefaultDpiMax.
        dpi->setSliderMaximum(known ? dpiMaxText.toInt() : kDefaultDpiMax);
        dpi->setSliderMinimum(known ? dpiMinText.toInt() : kDefaultDpiMin);

        for (int j = 0; j < stages; ++j) {
            const DpiStage &stage = record.dpiStages[j];
            // Each stage's DPI is decoded from its x code and flags for the current sensor model;
            // only the active stage also sets the slider and the value box and emits SigAddSensor.
            const int value = decodeStageDpi(sensorTable, currentSensorModel, stage.xCode, stage.codeFlags);
            dpi->setStageValueText(j, QString::number(value));
            if (j == active) {
                emit PostMsg::instance()->SigAddSensor(value);
                dpi->setSliderValue(value);
                dpi->setValueBoxValue(value);
            }
        }

        // The record's count counts from 1: a count of 4 shows stages 0..3, while a count of 0
        // gives -1, which showStages ignores.
        dpi->showStages(record.dpiStageCount - 1);
        dpi->setStageCountIndex(record.dpiStageCount - 1);
        // moveMarkerTo takes a stage number that counts from 1.
        dpi->moveMarkerTo(active + 1);
        dpi->applyActiveStage(active);

        // A class of -1 from classOfLink is ignored by setVisibleRates.
        ui->frameRate->setVisibleRates(SensorRate::classOfLink(device.linkCode));

        ui->frameLOD->setLodEnabled(true);
        // Ripple and angle rows end visible exactly when the catalogue switches list the current
        // sensor model.
        ui->frame->setVisible(lists(supportRipple));
        ui->frame_4->setVisible(lists(supportFixLine));
        ui->frame_3->show();
        // Slider signals resume only after every slider change of the refill is done.
        dpi->blockSliderSignals(false);
    }
    emit PostMsg::instance()->SigtVis(0);
}

void Sensor::SlotUpDataSenSorUISensor(FlashDataMap DataMap)
{
    // The two refill slots differ only in fromDevice, which picks PageRefill::WhenDone over
    // PageRefill::Untouched.
    refill(DataMap, true);
}

void Sensor::SlotUpDataSenSorUIB(FlashDataMap DataMap)
{
    refill(DataMap, false);
}

void Sensor::SlotFormReset()
{
    SensorDPI *dpi = ui->frameDpi;
    const DeviceAllInfo device = currentDevice.get();
    {
        PageRefill refilling(PageRefill::SensorPage);
        // Defaults: six stage-count choices with all six stages shown, stage 1 active
        // (moveMarkerTo counts from 1, hence 2), and 1200 DPI on the slider and the box.
        dpi->setSliderMaximum(kDefaultDpiMax);
        dpi->setSliderMinimum(kDefaultDpiMin);
        dpi->loadStageDefaults();
        dpi->clearStageCountChoices();
        for (int i = 0; i < 6; ++i)
            dpi->insertStageCountChoice(i, QString::number(i + 1));
        dpi->blockStageCountSignals(false);
        dpi->showStages(5);
        dpi->setStageCountIndex(5);
        dpi->moveMarkerTo(2);
        dpi->applyActiveStage(1);

        ui->frameLOD->setLodIndex(0);
        ui->Performance->setEnabled(true);
        ui->Performance->setChecked(true);
        ui->frame_3->setOn(true);

        dpi->setSliderValue(1200);
        dpi->setValueBoxValue(1200);
        emit PostMsg::instance()->SigAddSensor(1200);

        // A link with no rate class leaves the rate row as it was, and the sensor mode too unless
        // the device is wired; otherwise 1000 Hz (index 3) is shown without a write.
        const int rateClass = SensorRate::classOfLink(device.linkCode);
        if (rateClass >= 0) {
            ui->frameRate->setVisibleRates(rateClass);
            ui->frameRate->setRateIndex(3);
        }
        if (rateClass >= 0 || device.wired) {
            // Signals are blocked so the reset does not write mode 0 to the mouse.
            const bool was = ui->ModelChoose->blockSignals(true);
            ui->ModelChoose->setCurrentIndex(0);
            ui->ModelChoose->blockSignals(was);
            sensorModeIndex = 0;
        }

        currentSensorModel = ConfigIni::instance()->value(modelGroup(), QStringLiteral("Sensor"));
        if (recordvalues::sensorHasShortLod(currentSensorModel))
            ui->frameLOD->showShortLod();
        else
            ui->frameLOD->hideShortLod();

        // Time index 2 is selected with signals blocked for the same reason.
        const bool was = ui->PerformanceOpen->blockSignals(true);
        ui->PerformanceOpen->setCurrentIndex(2);
        ui->PerformanceOpen->blockSignals(was);
        performanceTimeIndex = 2;

        ui->frameLOD->setLodIndex(0);

        ui->Performance->setChecked(false);
        emit PostMsg::instance()->Sig20KOpen(false);
        ui->PerformanceOpen->setEnabled(false);

        ui->frame_3->setOn(true);
        ui->frame_4->setOn(false);
        ui->frame->setOn(false);
    }
    emit PostMsg::instance()->SigtVis(0);
}

void Sensor::SlotUpDataReportRate(int index)
{
    // index holds a record rate code here and goes through indexOfCode, so an unknown code changes
    // nothing; the mode follows the rate only for wireless devices whose sensor has a mode choice.
    const bool modeFollows = lists(supportSensorModeSel) && !currentDevice.get().wired;
    const int rate = SensorRate::indexOfCode(index);
    if (rate < 0)
        return;
    ui->frameRate->setRateIndex(rate);
    if (!modeFollows)
        return;
    // A high rate shows the corded mode, and any other rate restores the mode recorded in
    // currentFlashData.
    if (highRateCode(index))
        showCordedSensorMode();
    else
        showRecordedSensorMode(currentFlashData.modelChoose, true);
}

void Sensor::SlotUpDataDPI(int index)
{
    // uiReady is false while the stage is applied and is set to true afterwards, whatever it was
    // before.
    uiReady = false;
    // The marker takes a stage number that counts from 1, hence index + 1; an out-of-range index
    // still reaches m_activeStage through moveMarkerTo.
    ui->frameDpi->moveMarkerTo(index + 1);
    if (index >= 0 && index < SensorDPI::kStages) {
        ui->frameDpi->applyActiveStage(index);
        ui->frameDpi->setActiveStageIndex(index);
    }
    uiReady = true;
}

void Sensor::SlotHideModel(int index)
{
    // Receives the rate class from ReportRateRow::choose: 0 restores the recorded mode unless the
    // device is wired, 1 shows the corded mode only on link codes 1, 4 and 5, and other classes
    // change nothing.
    if (!lists(supportSensorModeSel))
        return;
    const DeviceAllInfo device = currentDevice.get();
    if (index == 0 && !device.wired)
        showRecordedSensorMode(currentFlashData.modelChoose, true);
    else if (index == 1 && linkWithHighRates(device.linkCode))
        showCordedSensorMode();
}

// ---------------------------------------------------------------------------
// Language

void Sensor::SlotAllLanguage(int index)
{
    // Every entry matching the index applies; kTipPlaces holds at most one entry per language.
    for (const TipPlace &place : kTipPlaces) {
        if (place.language != index)
            continue;
        ui->label->move(place.sensorModeX, 361);
        ui->label_2->move(place.performanceX, 361);
        ui->frameLOD->moveTip(index);
        ui->frame->moveTip(index);
        ui->frame_3->moveTip(index);
        ui->frame_4->moveTip(index);
    }

    // Texts come from the "sensor" section of the catalogue for the given language index.
    const auto text = [index](const char *key) {
        return catalogueText(QStringLiteral("sensor"), QLatin1String(key), index);
    };
    ui->frameDpi->setTitleText(text("DPISetting"));
    ui->frameRate->setTitle(text("ReportRate"));
    ui->label_5->setText(text("SensorSetting"));
    ui->label_11->setText(text("SensorMode"));
    ui->label->setToolTip(text("SensorModeTips"));
    ui->frameLOD->setTitle(text("LOD"));
    ui->frameLOD->setTipText(text("LODTips"));
    ui->frame_3->setCaption(text("MotionSync"));
    ui->frame_3->setTipText(text("MotionSyncTips"));
    ui->Performance->setText(text("Performance"));
    ui->label_2->setToolTip(text("PerformanceTips"));
    ui->frame->setCaption(text("Ripple"));
    ui->frame->setTipText(text("RippleTips"));
    ui->frame_4->setCaption(text("Angle"));
    ui->frame_4->setTipText(text("AngleTips"));

    // Item texts are keyed by the time value itself, so the combo's order follows
    // kPerformanceTimes.
    for (int i = 0; i < kPerformanceTimeCount; ++i)
        ui->PerformanceOpen->setItemText(
            i, catalogueOption(QStringLiteral("PerformanceOptions"), QString::number(kPerformanceTimes[i]), index));
}
