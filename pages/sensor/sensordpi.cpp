/*
 * Draws the eight DPI stages of the sensor page and turns stage, count, slider, colour and
 * marker-drag changes into writes through the dpistages helpers. Each stage has a value button,
 * which holds its DPI as text, and a colour swatch, and each kind sits in its own exclusive
 * QButtonGroup. Checking a value button runs stageToggled, which writes the active stage and then
 * checks the swatch, and the swatch's handler moves the slider quietly. m_activeStage is the stage
 * shown as active, and m_previousStage is the one a refused or display-only change falls back to.
 * m_selecting, set through FlagScope, lets slider changes show a DPI without writing it.
 */
#include "pages/sensor/sensordpi.h"
#include "ui_sensordpi.h"

#include "app/configini.h"
#include "app/postmsg.h"
#include "app/widgets/look.h"
#include "device/devicestate.h"
#include "device/dpicodec.h"
#include "device/dpistage.h"
#include "device/linkcontrols.h"
#include "device/pagelink.h"

#include <QButtonGroup>
#include <QColor>
#include <QColorDialog>
#include <QListView>
#include <QMouseEvent>

namespace {

// Where the marker stands under each stage. Fixed places, not computed:
// stage 5's is one pixel right of the 91-pixel rhythm.
constexpr int kMarkerX[SensorDPI::kStages] = {27, 118, 209, 300, 391, 483, 573, 664};
// Marker y is the same under every stage.
constexpr int kMarkerY = 154;
// Pixels per stage for a drop: a drop of n stages moves the marker n times this from where it
// stands, not to kMarkerX.
constexpr int kStagePitch = 91;

// Colours of the stages until the catalogue or the mouse gives theirs.
const char *const kStartColours[SensorDPI::kStages] = {"255,0,0",   "0,0,255",   "0,255,0", "255,255,0",
                                                       "0,255,255", "255,0,255", "159,0,0", "0,212,252"};

// Largest drop x accepted per stage-count index 0..6 (eight stages: no limit).
constexpr int kRightLimit[7] = {69, 160, 251, 342, 433, 524, 612};

// Drop windows: distance from the marker's place to the drop x, and how many
// stages that moves. The windows leave dead zones between them on purpose: a
// drop there selects nothing.
struct DropWindow
{
    int from, to, stages;
};
// Worked drop: with the marker under stage 2 at x 209, a drop at x 300 gives a distance of 91,
// which falls in {78, 129}, so the target is stage 3.
constexpr DropWindow kDropWindows[] = {
    {78, 129, 1},     {-102, -51, -1},  {168, 214, 2},    {-192, -144, -2}, {264, 317, 3},
    {-284, -236, -3}, {361, 389, 4},    {-369, -327, -4}, {443, 495, 5},    {-465, -411, -5},
    {538, 591, 6},    {-556, -504, -6}, {623, 669, 7},    {-646, -599, -7},
};

QString joinedRgb(int r, int g, int b)
{
    // Stage colours are kept as decimal "r,g,b" text, as in kStartColours and the DPIColor
    // triples.
    return QStringLiteral("%1,%2,%3").arg(r).arg(g).arg(b);
}

// Sets a flag for the life of a scope and puts back what it was.
class FlagScope
{
public:
    // Each scope keeps the value it found, so nested scopes put the flag back in order.
    explicit FlagScope(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_was; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

} // namespace

SensorDPI::SensorDPI(QWidget *parent) : QFrame(parent), ui(new Ui::SensorDPI)
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("Sensor"));

    QToolButton *const values[kStages] = {ui->BlueButton,      ui->BrightRedButton,  ui->RedButton,
                                          ui->YellowButton,    ui->GreenButton,      ui->PurpleButton,
                                          ui->LightBlueButton, ui->LightYellowButton};
    QToolButton *const swatches[kStages] = {ui->BlueButtonA,      ui->BrightRedButtonA,  ui->RedButtonA,
                                            ui->YellowButtonA,    ui->GreenButtonA,      ui->PurpleButtonA,
                                            ui->LightBlueButtonA, ui->LightYellowButtonA};
    // Index k ties together one stage's value button, swatch, marker place and colour; button ids
    // in both groups below use the same k.
    for (int k = 0; k < kStages; ++k) {
        m_valueButtons[k] = values[k];
        m_swatches[k] = swatches[k];
        markerPositions[k] = QPoint(kMarkerX[k], kMarkerY);
        stageColours[k] = QString::fromLatin1(kStartColours[k]);
    }
    buttonTextColour = look::rgbNumbers(look::Role::Button);

    stageGroup = new QButtonGroup(this);
    swatchGroup = new QButtonGroup(this);
    stageGroup->setExclusive(true);
    swatchGroup->setExclusive(true);
    m_colourDialog = new QColorDialog(this);
    connect(m_colourDialog, &QColorDialog::colorSelected, this, &SensorDPI::SetColor);

    look::setSheet(ui->label, look::colorSheet(QStringLiteral("QLabel")));
    look::setSheet(ui->label_8,
                   look::imageSheet(QStringLiteral("#label_8"), pictureDir,
                                    look::Images(QStringLiteral("Level.png"), QStringLiteral("LevelHover.png"))));
    look::setSheet(ui->ChooseEvent, look::comboSheet(pictureDir));
    auto *countView = new QListView(ui->ChooseEvent);
    ui->ChooseEvent->setView(countView);
    ui->ChooseEvent->setMaxVisibleItems(5);
    look::setSheet(countView, look::comboListSheet());

    // Hidden widgets keep their space, so hiding stages or the slider does not shift the rest of
    // the layout.
    for (QWidget *w : {static_cast<QWidget *>(ui->horizontalSliderC), static_cast<QWidget *>(ui->spinBoxA),
                       static_cast<QWidget *>(ui->ReduceLevelA), static_cast<QWidget *>(ui->AddLevelA)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    for (int k = 0; k < kStages; ++k) {
        QSizePolicy policy = valueButton(k)->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        valueButton(k)->setSizePolicy(policy);
        // The form's geometry is kept as the unselected base that drawValueButton and drawSwatch
        // grow from.
        stageButtonRects[k] = valueButton(k)->geometry();
        swatchRects[k] = swatch(k)->geometry();
    }

    look::setSheet(ui->horizontalSliderC, look::sliderSheet(pictureDir, QStringLiteral("HuaKuai.png")));
    look::setSheet(ui->spinBoxA, look::framedNumberSheet());
    look::setSheet(ui->ReduceLevelA, look::imageSheet(QStringLiteral("#ReduceLevelA"), pictureDir,
                                                      look::Images(QStringLiteral("Reduce.png"))));
    look::setSheet(ui->AddLevelA,
                   look::imageSheet(QStringLiteral("#AddLevelA"), pictureDir, look::Images(QStringLiteral("Add.png"))));

    for (int k = 0; k < kStages; ++k) {
        drawValueButton(k, false);
        // Red until the first refill says the stage's colour.
        look::setSheet(swatch(k), look::stageSwatchSheet(QLatin1Char('#') + swatch(k)->objectName(), pictureDir,
                                                         QStringLiteral("MinB.png")));
        stageGroup->addButton(valueButton(k), k);
        swatchGroup->addButton(swatch(k), k);
    }
    // The area inside which the marker follows a drag; leaving it ends the drag.
    trackRect = QRect(0, 0, 728, 194);
}

SensorDPI::~SensorDPI() = default;

// ---------------------------------------------------------------------------
// Read back

int SensorDPI::stageDpi(int stage) const
{
    // The DPI is read back from the button text; text that is not a number gives 0, as does a
    // stage outside 0..7.
    return validStage(stage) ? valueButton(stage)->text().toInt() : 0;
}

QString SensorDPI::stageColour(int stage) const
{
    return validStage(stage) ? stageColours[stage] : QString();
}

QPoint SensorDPI::markerPosition(int stage) const
{
    return validStage(stage) ? markerPositions[stage] : QPoint(0, 0);
}

// ---------------------------------------------------------------------------
// Look of a stage

void SensorDPI::drawValueButton(int stage, bool selected)
{
    // A selected button grows 7 pixels on every side, from the stored 54x56 to 68x70.
    const QRect r = stageButtonRects[stage];
    QToolButton *b = valueButton(stage);
    if (selected)
        b->setGeometry(r.x() - 7, r.y() - 7, 68, 70);
    else
        b->setGeometry(r.x(), r.y(), 54, 56);
    look::setSheet(
        b, look::stageButtonSheet(pictureDir, selected ? QStringLiteral("MaxA.png") : QStringLiteral("MinA.png")));
}

void SensorDPI::styleSwatch(int stage, bool selected)
{
    look::setSheet(swatch(stage),
                   look::stageSwatchSheet(QStringLiteral("QToolButton"), pictureDir,
                                          selected ? QStringLiteral("MaxB.png") : QStringLiteral("MinB.png"),
                                          stageColours[stage]));
}

void SensorDPI::drawSwatch(int stage, bool selected)
{
    // A selected swatch grows 8 pixels on each side (66 against 50 wide) and moves 6 pixels down.
    const QRect r = swatchRects[stage];
    if (selected)
        swatch(stage)->setGeometry(r.x() - 8, r.y() + 6, 66, 14);
    else
        swatch(stage)->setGeometry(r.x(), r.y(), 50, 12);
    styleSwatch(stage, selected);
}

void SensorDPI::restyleSwatch(int stage)
{
    // Keeps the geometry and follows the swatch's checked state, so it suits a changed colour.
    styleSwatch(stage, swatch(stage)->isChecked());
}

void SensorDPI::restyleOtherSwatches(int stage)
{
    for (int i = 0; i < kStages; ++i)
        if (i != stage)
            drawSwatch(i, false);
}

// The given stage gets the selected style without a geometry change; an invalid stage leaves every
// swatch unselected.
void SensorDPI::restyleSwatchesFor(int stage)
{
    restyleOtherSwatches(stage);
    if (validStage(stage))
        styleSwatch(stage, true);
}

// ---------------------------------------------------------------------------
// Operations of the page

void SensorDPI::loadStageDefaults()
{
    // Colours come as a flat list of r, g, b numbers; a short list stops at the last whole triple,
    // and later stages keep their colours. With fewer than eight grades, nothing is redrawn and no
    // DPI text changes.
    const QString group = QStringLiteral("Drive") + QString::number(currentDevice.get().modelIndex + 1);
    const QStringList colours = ConfigIni::instance()->valueList(group, QStringLiteral("DPIColor"));
    for (int k = 0; k < kStages && 3 * k + 2 < colours.size(); ++k)
        stageColours[k] =
            colours.at(3 * k) + QLatin1Char(',') + colours.at(3 * k + 1) + QLatin1Char(',') + colours.at(3 * k + 2);
    const QStringList grades = ConfigIni::instance()->valueList(group, QStringLiteral("DPIGrade"));
    if (grades.size() < kStages)
        return;
    for (int k = 0; k < kStages; ++k) {
        drawSwatch(k, false);
        valueButton(k)->setText(grades.at(k));
    }
}

void SensorDPI::clearStageCountChoices()
{
    // Clearing emits index changes; blocking them keeps the count handler from writing.
    const bool was = ui->ChooseEvent->blockSignals(true);
    ui->ChooseEvent->clear();
    ui->ChooseEvent->blockSignals(was);
}

void SensorDPI::insertStageCountChoice(int index, const QString &text)
{
    ui->ChooseEvent->insertItem(index, text);
}

void SensorDPI::blockStageCountSignals(bool block)
{
    ui->ChooseEvent->blockSignals(block);
}

void SensorDPI::setStageCountIndex(int index)
{
    // Set before setCurrentIndex, so the count handler, if it runs, finds the new index as its
    // previous one.
    m_countIndex = index;
    ui->ChooseEvent->setCurrentIndex(index);
}

void SensorDPI::showStages(int lastIndex)
{
    // lastIndex is the last visible stage: 3 shows stages 0..3, and values outside 0..7 change
    // nothing.
    if (lastIndex < 0 || lastIndex >= kStages)
        return;
    for (int k = 0; k < kStages; ++k) {
        valueButton(k)->setVisible(k <= lastIndex);
        swatch(k)->setVisible(k <= lastIndex);
    }
}

void SensorDPI::setActiveStageIndex(int stage)
{
    // Only records the stage; nothing is redrawn or written.
    m_activeStage = stage;
}

void SensorDPI::moveMarkerTo(int stageNumber)
{
    // stageNumber counts from 1; m_activeStage follows it even when it is out of range, but the
    // marker moves only for a valid stage.
    m_activeStage = stageNumber - 1;
    if (validStage(m_activeStage))
        ui->label_8->move(markerPositions[m_activeStage]);
}

void SensorDPI::applyActiveStage(int stage)
{
    if (!validStage(stage))
        return;
    // setChecked runs stageToggled through the button's toggled slot; each swatch then gets its
    // checked or unchecked draw.
    valueButton(stage)->setChecked(true);
    for (int k = 0; k < kStages; ++k)
        swatchToggled(k, k == stage);
    emit PostMsg::instance()->SigAddSensor(stageDpi(stage));
}

void SensorDPI::setStageValueText(int stage, const QString &text)
{
    if (validStage(stage))
        valueButton(stage)->setText(text);
}

void SensorDPI::setStageColourHex(int stage, const QString &hex)
{
    if (!validStage(stage))
        return;
    bool okR = false, okG = false, okB = false;
    // Expects "#rrggbb": "#00d4fc" gives "0,212,252", and a pair that is not hex becomes 0.
    const int r = hex.mid(1, 2).toInt(&okR, 16);
    const int g = hex.mid(3, 2).toInt(&okG, 16);
    const int b = hex.mid(5, 2).toInt(&okB, 16);
    stageColours[stage] = joinedRgb(okR ? r : 0, okG ? g : 0, okB ? b : 0);
}

void SensorDPI::setTitleText(const QString &text)
{
    ui->label->setText(text);
}

void SensorDPI::blockSliderSignals(bool block)
{
    ui->horizontalSliderC->blockSignals(block);
}

void SensorDPI::setSliderEnabled(bool enabled)
{
    ui->horizontalSliderC->setEnabled(enabled);
}

void SensorDPI::setSliderMinimum(int dpi)
{
    ui->horizontalSliderC->setMinimum(dpi);
}

void SensorDPI::setSliderMaximum(int dpi)
{
    ui->horizontalSliderC->setMaximum(dpi);
}

void SensorDPI::setSliderValue(int dpi)
{
    ui->horizontalSliderC->setValue(dpi);
}

void SensorDPI::setValueBoxValue(int dpi)
{
    ui->spinBoxA->setValue(dpi);
}

void SensorDPI::unfreezeSlider()
{
    ui->horizontalSliderC->setEnabled(true);
    ui->horizontalSliderC->blockSignals(false);
}

void SensorDPI::freezeSlider()
{
    ui->horizontalSliderC->blockSignals(true);
    ui->horizontalSliderC->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Selecting a stage

// Redraws `stage` as the selected one and every other as not selected.
void SensorDPI::selectStage(int stage)
{
    // All stage signals are blocked, so the checks below only redraw and never reach stageToggled
    // or swatchToggled; slider signals are unblocked at the end whatever they were before.
    for (int k = 0; k < kStages; ++k) {
        valueButton(k)->blockSignals(true);
        swatch(k)->blockSignals(true);
    }
    if (validStage(stage)) {
        if (stage == 1)
            ui->horizontalSliderC->blockSignals(true);
        // The slider shows the stage's DPI; for stage 1 its signals are blocked, so valueChanged
        // does not run for that stage.
        ui->horizontalSliderC->setValue(stageDpi(stage));
        valueButton(stage)->setChecked(true);
        swatch(stage)->setChecked(true);
        drawValueButton(stage, true);
        ui->label_8->move(markerPositions[stage]);
        drawSwatch(stage, true);
        for (int k = 0; k < kStages; ++k) {
            if (k == stage)
                continue;
            drawValueButton(k, false);
            drawSwatch(k, false);
        }
    }
    for (int k = 0; k < kStages; ++k) {
        valueButton(k)->blockSignals(false);
        swatch(k)->blockSignals(false);
    }
    ui->horizontalSliderC->blockSignals(false);
}

void SensorDPI::stageToggled(int stage, bool checked)
{
    // Draws before the write result is known; an unchecked button is only redrawn.
    drawValueButton(stage, checked);
    if (!checked)
        return;
    const int before = m_activeStage;
    m_activeStage = stage;
    // A refill or a stage change made on the mouse is only shown.
    const dpistages::Write write = dpistages::writeActiveStage(stage);
    // m_activeStage is put back and m_previousStage stays, so a following click redraws the
    // earlier stage.
    if (write == dpistages::Write::Shown) {
        m_activeStage = before;
        return;
    }
    m_previousStage = before;
    // The previous stage is drawn checked again with signals blocked, so no second write follows.
    if (write == dpistages::Write::Refused) {
        selectStage(m_previousStage);
        m_activeStage = m_previousStage;
        return;
    }
    // Checking the swatch runs swatchToggled, which moves the slider quietly to this stage's DPI.
    swatch(stage)->setChecked(true);
    restyleOtherSwatches(stage);
    m_activeStage = stage;
    m_previousStage = stage;
    ui->label_8->move(markerPositions[stage]);
    emit PostMsg::instance()->SigAddSensor(stageDpi(stage));
}

// A click follows its toggle: after a switch this redraws the new stage,
// after a refused one the stage the mouse still has.
void SensorDPI::stageClicked()
{
    selectStage(m_previousStage);
}

void SensorDPI::swatchToggled(int stage, bool checked)
{
    if (!checked) {
        drawSwatch(stage, false);
        return;
    }
    // Grows the swatch directly, then checks the value button, which may write the stage through
    // stageToggled.
    const QRect r = swatchRects[stage];
    swatch(stage)->setGeometry(r.x() - 8, r.y() + 6, 66, 14);
    valueButton(stage)->setChecked(true);
    // The mouse refused the switch: the previous stage is shown again.
    if (!valueButton(stage)->isChecked())
        return;
    styleSwatch(stage, true);
    // Quietly, so the slider shows the stage's DPI without writing it.
    setSliderQuietly(stageDpi(stage));
}

void SensorDPI::swatchClicked(int stage)
{
    // A swatch whose stage could not be selected opens no dialog: a colour
    // picked there would land on another stage.
    if (swatch(stage)->isChecked() && valueButton(stage)->isChecked())
        m_colourDialog->show();
}

// The per-stage slots the form connects by name (the colour words are only
// names: stage 0 is "Blue", stage 7 "LightYellow"). Each hands its stage to
// the one handler every stage shares.
// clang-format off
#define SENSORDPI_STAGE_SLOTS(Colour, stage)                                                      \
    void SensorDPI::on_##Colour##Button_toggled(bool checked) { stageToggled(stage, checked); }   \
    void SensorDPI::on_##Colour##Button_clicked() { stageClicked(); }                             \
    void SensorDPI::on_##Colour##ButtonA_toggled(bool checked) { swatchToggled(stage, checked); } \
    void SensorDPI::on_##Colour##ButtonA_clicked() { swatchClicked(stage); }

// Each line expands to one stage's four name-connected slots; the stage number must match that
// button's place in the constructor's arrays.
SENSORDPI_STAGE_SLOTS(Blue, 0)
SENSORDPI_STAGE_SLOTS(BrightRed, 1)
SENSORDPI_STAGE_SLOTS(Red, 2)
SENSORDPI_STAGE_SLOTS(Yellow, 3)
SENSORDPI_STAGE_SLOTS(Green, 4)
SENSORDPI_STAGE_SLOTS(Purple, 5)
SENSORDPI_STAGE_SLOTS(LightBlue, 6)
SENSORDPI_STAGE_SLOTS(LightYellow, 7)

#undef SENSORDPI_STAGE_SLOTS
// clang-format on

bool SensorDPI::checkStageFromMarker(int stage)
{
    // When a stage choice is not allowed, nothing is checked and the drop falls back.
    if (!dpistages::stageChoiceAllowed())
        return false;
    // While the check runs, any slider change it causes shows the DPI without writing it.
    FlagScope selecting(m_selecting);
    if (validStage(stage))
        valueButton(stage)->setChecked(true);
    return true;
}

// ---------------------------------------------------------------------------
// Stage count

void SensorDPI::exchangeStages(int a, int b)
{
    // Swaps the colour and DPI text of two stages and restyles both swatches in place; nothing is
    // written here.
    const QString colourA = stageColours[a], colourB = stageColours[b];
    const QString textA = valueButton(a)->text(), textB = valueButton(b)->text();
    stageColours[a] = colourB;
    valueButton(a)->setText(textB);
    restyleSwatch(a);
    stageColours[b] = colourA;
    valueButton(b)->setText(textA);
    restyleSwatch(b);
}

void SensorDPI::on_ChooseEvent_currentIndexChanged(int index)
{
    // Kept before anything changes, so putBack can restore the combo with signals blocked.
    const int previousCount = m_countIndex;
    const auto putBack = [&] {
        const bool was = ui->ChooseEvent->blockSignals(true);
        ui->ChooseEvent->setCurrentIndex(previousCount);
        ui->ChooseEvent->blockSignals(was);
        m_countIndex = previousCount;
    };
    if (!checkDeviceOnline()) {
        putBack();
        return;
    }
    m_countIndex = index;
    // During a refill only the index is remembered; the refill itself shows the stages.
    if (sensorPageRefreshing)
        return;
    // The mouse takes the count (with the exchange below) first, so a
    // refusal leaves the screen as it was.
    const dpistages::CountWrite write = dpistages::writeStageCount(m_activeStage, index);
    if (write.write == dpistages::Write::Refused) {
        putBack();
        return;
    }
    // Example: with stage 5 active and a new count index of 3, stage 5's colour and DPI move to
    // stage 3 if the mouse reports an exchange, and stage 3 becomes active under the marker; index
    // >= 0 skips an emptied combo.
    if (m_activeStage > index && index >= 0) {
        // The selected stage falls outside the new count: it moves into the
        // new last stage.
        if (write.exchanged)
            exchangeStages(m_activeStage, index);
        ui->label_8->move(markerPositions[index]);
        valueButton(index)->setChecked(true);
        m_activeStage = index;
    }
    // An index of -1 changes no visibility.
    showStages(index);
}

// ---------------------------------------------------------------------------
// DPI value

int SensorDPI::firstCheckedStage() const
{
    // Value buttons are exclusive, so this is the one checked stage, or -1 when none is checked.
    for (int k = 0; k < kStages; ++k)
        if (valueButton(k)->isChecked())
            return k;
    return -1;
}

void SensorDPI::setSliderQuietly(int dpi)
{
    FlagScope selecting(m_selecting);
    ui->horizontalSliderC->setValue(dpi);
}

void SensorDPI::on_horizontalSliderC_sliderMoved(int position)
{
    // The position is snapped to the DPI range. If openDeviceAnswers() holds or a refill runs,
    // only the box shows the snapped value; otherwise the slider is frozen and pinned to the box
    // value.
    const int dpi = snapDpi(dpiRange, position).value;
    if (openDeviceAnswers() || sensorPageRefreshing) {
        ui->spinBoxA->setValue(dpi);
        return;
    }
    freezeSlider();
    ui->horizontalSliderC->setValue(ui->spinBoxA->value());
    ui->horizontalSliderC->setSliderPosition(ui->spinBoxA->value());
}

void SensorDPI::on_horizontalSliderC_valueChanged(int value)
{
    // When the page is ready, no refill runs and openDeviceAnswers() is false, the slider is
    // frozen, SigMouseOffLineo(0) is emitted and the slider returns to the box value, with its
    // signals already blocked.
    if (uiReady && !sensorPageRefreshing && !openDeviceAnswers()) {
        freezeSlider();
        emit PostMsg::instance()->SigMouseOffLineo(0);
        ui->horizontalSliderC->setValue(ui->spinBoxA->value());
        return;
    }
    const DpiSnap snap = snapDpi(dpiRange, value);
    // The page step follows the snapped segment; a step of 0 keeps the current one.
    if (snap.pageStep > 0)
        ui->horizontalSliderC->setPageStep(snap.pageStep);
    const int stage = firstCheckedStage();
    // The earlier texts are kept so a refused write can put them back.
    const QString previousText = stage >= 0 ? valueButton(stage)->text() : QString();
    const int previousBox = ui->spinBoxA->value();
    if (stage >= 0)
        valueButton(stage)->setText(QString::number(snap.value));
    ui->spinBoxA->setValue(snap.value);

    // Following a stage sends nothing; nor do refills and imports.
    if (m_selecting)
        return;
    // A Shown result leaves the value on screen without emitting SigAddSensor.
    const dpistages::Write write = dpistages::writeStageDpi(stage, snap.value);
    if (write == dpistages::Write::Shown)
        return;
    if (write == dpistages::Write::Refused) {
        // The mouse keeps its DPI: show it again.
        valueButton(stage)->setText(previousText);
        ui->spinBoxA->setValue(previousBox);
        return;
    }
    // SigAddSensor carries the DPI that was written.
    emit PostMsg::instance()->SigAddSensor(snap.value);
}

void SensorDPI::on_AddLevelA_clicked()
{
    // Same gate as the slider: when the page is ready and openDeviceAnswers() is false, only
    // SigMouseOffLineo(0) is emitted; otherwise the stepped value goes through the slider's
    // valueChanged, which writes it.
    if (uiReady && !openDeviceAnswers()) {
        emit PostMsg::instance()->SigMouseOffLineo(0);
        return;
    }
    ui->horizontalSliderC->setValue(stepDpiUp(dpiRange, ui->spinBoxA->value()));
}

void SensorDPI::on_ReduceLevelA_clicked()
{
    if (uiReady && !openDeviceAnswers()) {
        emit PostMsg::instance()->SigMouseOffLineo(0);
        return;
    }
    ui->horizontalSliderC->setValue(stepDpiDown(dpiRange, ui->spinBoxA->value()));
}

// ---------------------------------------------------------------------------
// Colour

void SensorDPI::SetColor(const QColor &color)
{
    if (!checkDeviceOnline())
        return;
    int stage = -1;
    // Swatches are exclusive, so the first checked one is the stage the dialog opened for; with
    // none checked, the colour is dropped.
    for (int k = 0; k < kStages && stage < 0; ++k)
        if (swatch(k)->isChecked())
            stage = k;
    if (stage < 0)
        return;
    const QString previous = stageColours[stage];
    stageColours[stage] = joinedRgb(color.red(), color.green(), color.blue());
    // The colour is stored before the write and put back only on Refused.
    if (dpistages::writeStageColour(stage, color.red(), color.green(), color.blue()) == dpistages::Write::Refused)
        stageColours[stage] = previous; // the mouse keeps its colour
    restyleSwatch(stage);
}

// ---------------------------------------------------------------------------
// Marker drag

void SensorDPI::mousePressEvent(QMouseEvent *event)
{
    // Only a press inside the marker while the mouse is online starts a drag; the offset keeps the
    // grab point under the cursor.
    if (event->buttons() == Qt::NoButton)
        return;
    if (!ui->label_8->geometry().contains(event->pos()) || !checkDeviceOnline())
        return;
    dragging = true;
    dragOffset = event->pos() - ui->label_8->pos();
}

void SensorDPI::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton || !dragging)
        return;
    // Leaving the track area ends the drag as a release at that point.
    if (trackRect.contains(event->pos())) {
        ui->label_8->move(event->pos() - dragOffset);
        return;
    }
    mouseReleaseEvent(event);
}

void SensorDPI::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    dragging = false;
    const int x = event->pos().x();
    const QPoint current = markerPosition(m_activeStage);
    // A drop off the marker, or outside x 15..706, puts the marker back under the active stage.
    if (!ui->label_8->geometry().contains(event->pos()) || x < 15 || x > 706) {
        ui->label_8->move(current);
        return;
    }
    const int countIndex = ui->ChooseEvent->currentIndex();
    // A drop past the last shown stage (count index 3 allows x up to 342) also puts it back, and
    // the active stage is written again while the page is ready; eight stages (index 7) have no
    // limit.
    if (countIndex >= 0 && countIndex <= 6 && x > kRightLimit[countIndex]) {
        ui->label_8->move(current);
        if (uiReady)
            setActiveDpiStage(m_activeStage);
        return;
    }
    const int distance = x - current.x();
    int stages = 0;
    // The first window that holds the distance wins; a dead zone leaves stages at 0.
    for (const DropWindow &w : kDropWindows) {
        if (distance >= w.from && distance <= w.to) {
            stages = w.stages;
            break;
        }
    }
    const int target = m_activeStage + stages;
    if (stages == 0 || !validStage(target)) {
        ui->label_8->move(current);
        return;
    }
    // The marker moves by whole stage pitches from where it stands before the switch is tried.
    ui->label_8->move(current.x() + kStagePitch * stages, current.y());
    const int before = m_activeStage;
    // The stage switch takes the new stage over (and writes it) when the
    // mouse answers; otherwise the marker goes back under the stage it has.
    if (!checkStageFromMarker(target) || !valueButton(target)->isChecked()) {
        m_activeStage = before;
        ui->label_8->move(current);
        return;
    }
    m_activeStage = target;
    // While the page is ready the new stage is written; a refusal redraws the earlier stage and
    // makes it both active and previous again.
    if (uiReady && !setActiveDpiStage(m_activeStage)) {
        selectStage(before);
        m_activeStage = before;
        m_previousStage = before;
    }
}
