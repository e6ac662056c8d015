/*
 * Drives the DPI LED effect controls handed over in setUp(): a mode chooser, which is either a
 * combo box or a button group, plus speed and brightness sliders with number boxes. The speed
 * slider shows only in mode 2 and the brightness slider only in mode 1, with a line in their place
 * otherwise. Writes go out only while mayWrite() holds. A failed write returns the control to the
 * last value the mouse took, held in confirmedMode, m_speedAccepted or m_brightnessAccepted, and
 * leaves the slider disabled until enableSliders() is called.
 */
#include "pages/lighting/dpiledeffect.h"

#include "app/widgets/buttonchoice.h"
#include "app/widgets/look.h"
#include "device/devicestate.h"
#include "device/pagelink.h"
#include "device/recordvalues.h"
#include "pages/lighting/lighteditor.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

DpiLedEffect::DpiLedEffect(QWidget *parent) : QFrame(parent) {}

void DpiLedEffect::setUp(const Controls &controls, const QString &pictureDir)
{
    m_c = controls;
    // The accepted values start from the number boxes, so a restore before any report returns to
    // what the form showed.
    m_speedAccepted = m_c.speedValue->value();
    m_brightnessAccepted = m_c.brightnessValue->value();
    for (QLabel *label : {m_c.title, m_c.speedLabel, m_c.brightnessLabel})
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel")));
    lighting::styleSlider(m_c.speed, pictureDir);
    lighting::styleSlider(m_c.brightness, pictureDir);
    lighting::styleValueBox(m_c.speedValue);
    lighting::styleValueBox(m_c.brightnessValue);
}

void DpiLedEffect::setTitleText(const QString &text)
{
    m_c.title->setText(text);
}

void DpiLedEffect::setSpeedLabelText(const QString &text)
{
    m_c.speedLabel->setText(text);
}

void DpiLedEffect::setBrightnessLabelText(const QString &text)
{
    m_c.brightnessLabel->setText(text);
}

bool DpiLedEffect::mayWrite() const
{
    return uiReady && !sensorPageRefreshing && !lightPageRefreshing;
}

void DpiLedEffect::applyLayout(int index)
{
    // An index outside 0 to kDpiLedModeCount-1 leaves the layout unchanged.
    if (index < 0 || index >= recordvalues::kDpiLedModeCount)
        return;
    const QSignalBlocker speedBlock(m_c.speed);
    const QSignalBlocker brightnessBlock(m_c.brightness);
    const bool speed = index == 2;
    // Example: index 0 hides both sliders and shows both lines.
    const bool brightness = index == 1;
    m_c.speed->setVisible(speed);
    m_c.speedValue->setVisible(speed);
    m_c.speedLine->setVisible(!speed);
    m_c.brightness->setVisible(brightness);
    m_c.brightnessValue->setVisible(brightness);
    m_c.brightnessLine->setVisible(!brightness);
}

void DpiLedEffect::showMode(int index)
{
    if (m_c.mode) {
        const QSignalBlocker block(m_c.mode);
        m_c.mode->setCurrentIndex(index);
    } else if (!m_c.modeButtons->button(index)) {
        return;
    } else {
        showGroupChoice(m_c.modeButtons, index);
    }
    confirmedMode = index;
    applyLayout(index);
}

void DpiLedEffect::showSpeed(int speed)
{
    m_speedAccepted = speed;
    const QSignalBlocker block(m_c.speed);
    m_c.speed->setValue(speed);
    m_c.speedValue->setValue(speed);
}

void DpiLedEffect::showBrightnessStep(int step)
{
    m_brightnessAccepted = step;
    const QSignalBlocker block(m_c.brightness);
    m_c.brightness->setValue(step);
    m_c.brightnessValue->setValue(step);
}

void DpiLedEffect::setSlidersEnabled(bool on)
{
    m_c.speed->setEnabled(on);
    m_c.brightness->setEnabled(on);
}

void DpiLedEffect::enableSliders()
{
    setSlidersEnabled(true);
    // This undoes both the disabled state and any signal block left on the sliders.
    m_c.speed->blockSignals(false);
    m_c.brightness->blockSignals(false);
}

void DpiLedEffect::setModeEnabled(bool on)
{
    if (m_c.mode) {
        m_c.mode->setEnabled(on);
        return;
    }
    for (QAbstractButton *button : m_c.modeButtons->buttons())
        button->setEnabled(on);
}

void DpiLedEffect::setModeItemText(int index, const QString &text)
{
    if (m_c.mode)
        m_c.mode->setItemText(index, text);
    else if (QAbstractButton *button = m_c.modeButtons->button(index))
        button->setText(text);
}

void DpiLedEffect::modeChosen(int index)
{
    // Without mayWrite the layout still follows the choice, but confirmedMode stays at the mouse's
    // mode.
    if (mayWrite()) {
        if (!setDpiLedMode(index)) {
            showMode(confirmedMode);
            return;
        }
        confirmedMode = index;
    }
    applyLayout(index);
}

void DpiLedEffect::moved(QSlider *slider, QSpinBox *box, int position)
{
    if (!slider->isEnabled())
        return;
    // Without askWhileDragging the box only mirrors the slider and nothing is checked during the
    // drag.
    if (!m_c.askWhileDragging) {
        box->setValue(position);
        return;
    }
    // Dragging asks the mouse at each step, so a silent mouse stops the drag
    // at once instead of after the release.
    // (Disabling the slider only on failure: a disabled slider ends the
    // user's drag.)
    if (uiReady && !checkDeviceOnline()) {
        const QSignalBlocker block(slider);
        // The slider goes back to the value the mouse last took and is disabled. Its next
        // valueChanged then takes the disabled branch of released() and writes nothing.
        const int accepted = slider == m_c.speed ? m_speedAccepted : m_brightnessAccepted;
        slider->setEnabled(false);
        slider->setValue(accepted);
        box->setValue(accepted);
        return;
    }
    box->setValue(position);
}

void DpiLedEffect::on_SpeedH_sliderMoved(int position)
{
    moved(m_c.speed, m_c.speedValue, position);
}

void DpiLedEffect::on_LightH_sliderMoved(int position)
{
    moved(m_c.brightness, m_c.brightnessValue, position);
}

void DpiLedEffect::released(QSlider *slider, QSpinBox *box, int &accepted, int value, bool (*setter)(int), int byte)
{
    // A slider disabled by moved() or by a failed write snaps back to its accepted value. Signals
    // are held so this does not run a second time.
    if (!slider->isEnabled()) {
        const QSignalBlocker block(slider);
        slider->setValue(accepted);
        return;
    }
    if (!mayWrite())
        return;
    // Back to the value the mouse took last, not to the number box: a drag
    // has moved the box along already.
    if (!sendOrRestore(setter(byte), {slider, box}, [slider, box, before = accepted, held = &accepted] {
            slider->setEnabled(false);
            slider->setValue(before);
            box->setValue(before);
            *held = before;
        }))
        return;
    // The accepted value moves to the new position only after a good write.
    accepted = value;
    box->setValue(value);
}

void DpiLedEffect::on_SpeedH_valueChanged(int value)
{
    released(m_c.speed, m_c.speedValue, m_speedAccepted, value, &setDpiLedSpeed, value);
}

void DpiLedEffect::on_LightH_valueChanged(int value)
{
    // Brightness is written as the byte that dpiLedBrightnessByte gives for the step, and speed as
    // the value itself. In both cases the accepted value keeps the slider step.
    released(m_c.brightness, m_c.brightnessValue, m_brightnessAccepted, value, &setDpiLedBrightness,
             recordvalues::dpiLedBrightnessByte(value));
}
