/*
 * Drives the mouse light panel: the mode list, the brightness and speed sliders with their value
 * boxes, the moving-off switch and a lighting::ColourEditor. User changes go out through set*
 * calls wrapped in sendOrRestore, only while mayWrite holds, and a refused write puts the control
 * back. lastMouseLightMode and currentFlashData are the shared state these handlers read and
 * update. Each slider is split between dragged, which checks the mouse is online and moves the
 * value box, and released, which sends the value. The page pushes device values in through the
 * show/set methods, and setValueSignalsBlocked keeps those from turning into writes.
 */
#include "pages/lighting/mouselight.h"
#include "ui_mouselight.h"

#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "device/devicestate.h"
#include "device/lightstate.h"
#include "device/pagelink.h"
#include "pages/lighting/lighteditor.h"

#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

// Writes go out only once the UI is ready and not while the lighting page is filling its controls
// from device data, so values shown from the device are not sent straight back.
bool mayWrite()
{
    return uiReady && !lightPageRefreshing;
}

// Moves a slider while dragging: the mouse is asked at each step, so a
// silent mouse stops the drag at once.
void dragged(QSlider *slider, QSpinBox *box, int position)
{
    if (!slider->isEnabled())
        return;
    // (Disabling the slider only on failure: a disabled slider ends the
    // user's drag.)
    if (uiReady && !checkDeviceOnline()) {
        // The blocker keeps the reset below from emitting valueChanged, so released does not send
        // the old value.
        const QSignalBlocker block(slider);
        slider->setEnabled(false);
        slider->setValue(box->value());
        return;
    }
    box->setValue(position);
}

// A released slider: the device keeps 0..9 for the positions 1..10. A refused
// write puts the slider back to its box and leaves it disabled until the
// page shows device data again.
void released(QSlider *slider, QSpinBox *box, int value, bool (*setter)(int))
{
    // A disabled slider only gets here through a value set by code, such as a restore. It is
    // pulled back to its box quietly and nothing is sent.
    if (!slider->isEnabled()) {
        const QSignalBlocker block(slider);
        slider->setValue(box->value());
        return;
    }
    if (!mayWrite())
        return;
    // Slider position 7 is sent as setter(6). The box takes 7 only when sendOrRestore reports the
    // write accepted. The restore holds the box value from before, say 4, to put both controls
    // back to.
    if (sendOrRestore(setter(value - 1), {slider, box}, [slider, box, before = box->value()] {
            // Disabling comes first, so the valueChanged raised by the next line takes the
            // disabled branch above instead of sending again.
            slider->setEnabled(false);
            slider->setValue(before);
            box->setValue(before);
        }))
        box->setValue(value);
}

} // namespace

MouseLight::MouseLight(QWidget *parent) : QFrame(parent), ui(new Ui::MouseLight)
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("Light"));
    ui->line->hide();
    ui->line_2->hide();

    const auto w = lighting::ColourEditor::widgetsOf(this, QStringLiteral(""), "label_7", "labelPreView");
    // The writer accepts a colour without sending while mayWrite is false, and otherwise returns
    // setMouseLightColor's result. The second callback is true while the UI is not ready, the
    // mouse is online or the page refreshes. The third reads the colour held in
    // currentFlashData.mouseLight.
    m_colour = new lighting::ColourEditor(
        this, w, [](const QColor &c) { return !mayWrite() || setMouseLightColor(c.red(), c.green(), c.blue()); },
        [] { return !uiReady || checkDeviceOnline() || lightPageRefreshing; },
        [] {
            const LedBarMode &held = currentFlashData.mouseLight;
            return QColor(held.red, held.green, held.blue);
        });

    // This needs m_colour built first, since the layout includes m_colour->controls().
    applyLayout(ui->LightMod->currentIndex());

    lighting::styleModeList(ui->LightMod, pictureDir);
    for (QWidget *label : {ui->label, ui->label_2, ui->label_3, ui->label_4, ui->label_6, ui->label_8, ui->label_13,
                           ui->label_11, ui->label_10, ui->label_12})
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel")));
    lighting::styleValueBox(ui->LightSpinBox_2);
    lighting::styleValueBox(ui->SpeedSpinBox_2);
    lighting::styleSlider(ui->horizontalLight, pictureDir);
    lighting::styleSlider(ui->horizontalSpeed, pictureDir);
    look::setSheet(ui->RippeControl, look::imageSheet(QStringLiteral("#RippeControl"), pictureDir,
                                                      look::Images(QStringLiteral("Close.png"), QString(), QString(),
                                                                   QStringLiteral("Open.png"))));
    look::setSheet(ui->TitleButton_4, look::imageSheet(QStringLiteral("#TitleButton_4"), pictureDir,
                                                       look::Images(QStringLiteral("Title.png")), look::Fit::Stretch));
    m_colour->style(pictureDir);

    connect(PostMsg::instance(), &PostMsg::SigAllLanguage, this, &MouseLight::SlotAllLanguage);
    // Sets the texts for the current language now; the connection above covers later changes.
    SlotAllLanguage(languageIndex);
}

MouseLight::~MouseLight() = default;

void MouseLight::applyLayout(int index)
{
    lighting::showModeLayout(index, {{ui->horizontalLight, ui->LightSpinBox_2},
                                     ui->line,
                                     {ui->horizontalSpeed, ui->SpeedSpinBox_2},
                                     ui->line_2,
                                     m_colour->controls()
                                         + QList<QWidget *>{ui->label_6, ui->label_8, ui->label_11, ui->label_10,
                                                            ui->label_12, ui->label_13}});
}

void MouseLight::setValueSignalsBlocked(bool blocked)
{
    // While blocked, setBrightnessSlider and setSpeedSlider move the sliders without reaching
    // released, so nothing is written.
    ui->horizontalLight->blockSignals(blocked);
    ui->horizontalSpeed->blockSignals(blocked);
    m_colour->setBoxSignalsBlocked(blocked);
}

void MouseLight::setSlidersEnabled(bool on)
{
    ui->horizontalLight->setEnabled(on);
    ui->horizontalSpeed->setEnabled(on);
}

void MouseLight::selectMode(int index)
{
    {
        // Blocking the list keeps on_LightMod_currentIndexChanged from sending the mode, so the
        // layout is applied here directly.
        const QSignalBlocker block(ui->LightMod);
        ui->LightMod->setCurrentIndex(index);
    }
    applyLayout(index);
}

void MouseLight::setBrightnessSlider(int value)
{
    ui->horizontalLight->setValue(value);
}

void MouseLight::showBrightnessValue(int value)
{
    ui->LightSpinBox_2->setValue(value);
}

void MouseLight::setSpeedSlider(int value)
{
    ui->horizontalSpeed->setValue(value);
}

void MouseLight::showSpeedValue(int value)
{
    ui->SpeedSpinBox_2->setValue(value);
}

void MouseLight::showColor(int red, int green, int blue)
{
    // Out-of-range channels are clamped; for example, (300, -5, 128) shows as (255, 0, 128).
    m_colour->showColour(QColor(qBound(0, red, 255), qBound(0, green, 255), qBound(0, blue, 255)));
}

void MouseLight::showLightOffWhenMoving(bool on)
{
    const QSignalBlocker block(ui->RippeControl);
    ui->RippeControl->setChecked(on);
}

void MouseLight::on_LightMod_currentIndexChanged(int index)
{
    if (mayWrite()) {
        // A write reported refused leaves lastMouseLightMode and the layout unchanged. The list
        // and lastMouseLightMode are handed over as what to restore.
        if (!sendOrRestore(setMouseLightMode(index), ui->LightMod, &QComboBox::setCurrentIndex, lastMouseLightMode))
            return;
        lastMouseLightMode = index;
        // A light that is off has nothing to switch off while moving.
        if (index == 0 && ui->RippeControl->isChecked()) {
            ui->RippeControl->setChecked(false);
            // The switch is unchecked before sending, and true is given as the value to restore if
            // the write is refused.
            sendOrRestore(setLightOffWhenMoving(0), ui->RippeControl, &QToolButton::setChecked, true);
        }
    }
    // Without a write (UI not ready or page refreshing), only the layout follows the list.
    applyLayout(index);
}

void MouseLight::on_horizontalLight_sliderMoved(int position)
{
    dragged(ui->horizontalLight, ui->LightSpinBox_2, position);
}

void MouseLight::on_horizontalLight_valueChanged(int value)
{
    released(ui->horizontalLight, ui->LightSpinBox_2, value, &setMouseLightBrightness);
}

void MouseLight::on_horizontalSpeed_sliderMoved(int position)
{
    dragged(ui->horizontalSpeed, ui->SpeedSpinBox_2, position);
}

void MouseLight::on_horizontalSpeed_valueChanged(int value)
{
    released(ui->horizontalSpeed, ui->SpeedSpinBox_2, value, &setMouseLightSpeed);
}

void MouseLight::on_RippeControl_clicked(bool checked)
{
    if (!mayWrite())
        return;
    // The restore value is the opposite of checked, which is the state before the click.
    sendOrRestore(setLightOffWhenMoving(checked ? 1 : 0), ui->RippeControl, &QToolButton::setChecked, !checked);
}

LIGHTEDITOR_COLOUR_SLOTS(MouseLight, )

void MouseLight::mousePressEvent(QMouseEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return;
    // Only real presses reach the colour editor, which also gets the two value boxes.
    m_colour->press(event->pos(), {ui->LightSpinBox_2, ui->SpeedSpinBox_2});
}

void MouseLight::SlotAllLanguage(int index)
{
    const QString light = QStringLiteral("light");
    ui->label->setText(catalogueText(light, QStringLiteral("LightMode"), index));
    ui->label_2->setText(catalogueText(light, QStringLiteral("Brightness"), index));
    ui->label_3->setText(catalogueText(light, QStringLiteral("Speed"), index));
    ui->label_4->setText(catalogueText(light, QStringLiteral("MovingOffLight"), index));
    ui->label_6->setText(catalogueText(light, QStringLiteral("Preview"), index));
    ui->label_8->setText(catalogueText(light, QStringLiteral("CustomColor"), index));
    ui->label_13->setText(catalogueText(light, QStringLiteral("Preset"), index));
    // Each mode item's text is looked up under its index as a string, so item 2 uses key "2" in
    // LightModeOptions.
    for (int item = 0; item < ui->LightMod->count(); ++item)
        ui->LightMod->setItemText(item,
                                  catalogueOption(QStringLiteral("LightModeOptions"), QString::number(item), index));
    // The channel labels are the same fixed text in every language.
    ui->label_11->setText(QStringLiteral("R:"));
    ui->label_10->setText(QStringLiteral("G:"));
    ui->label_12->setText(QStringLiteral("B:"));
}
