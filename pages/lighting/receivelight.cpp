/*
 * Drives the receiver light panel in the same way as the mouse panel: a mode list, brightness and
 * speed sliders with value boxes, and a colour editor whose widgets carry the _2 suffix. User
 * changes are sent only while mayWrite holds. Each one records the last accepted value in
 * lastReceiverLightMode, lastReceiverBrightness or lastReceiverSpeed, and the restore actions put
 * that value back on refusal. Sliders write on valueChanged through released, while sliderMoved
 * only updates the value box, with no online check during a drag. The page feeds device values in
 * through the show/set methods, and setValueSignalsBlocked keeps them from being written.
 */
#include "pages/lighting/receivelight.h"
#include "ui_receivelight.h"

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

// Sending is allowed once the UI is ready and not while the page refreshes from device data.
bool mayWrite()
{
    return uiReady && !lightPageRefreshing;
}

// A released slider (positions 1..10, the receiver keeps 0..9). A refused
// write puts the slider and its box back to the last confirmed position.
void released(QSlider *slider, QSpinBox *box, int value, bool (*setter)(int), int &confirmed)
{
    // The box follows at once, even when nothing is sent.
    box->setValue(value);
    if (!mayWrite())
        return;
    // With confirmed at 5 and a release at 8, setter(7) goes out, and on acceptance confirmed
    // becomes 8. The restore holds 5 and the address of confirmed, so even if it runs later it
    // puts the slider and box back to 5 and resets confirmed.
    if (sendOrRestore(setter(value - 1), {slider, box}, [slider, box, before = confirmed, held = &confirmed] {
            slider->setValue(before);
            box->setValue(before);
            *held = before;
        }))
        confirmed = value;
}

} // namespace

ReceiveLight::ReceiveLight(QWidget *parent) : QFrame(parent), ui(new Ui::ReceiveLight)
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("Light"));
    ui->line_3->hide();
    ui->line_4->hide();

    const auto w = lighting::ColourEditor::widgetsOf(this, QStringLiteral("_2"), "label_24", "labelPreView_2");
    // These are the same callbacks as the mouse panel, but for the receiver: colours go through
    // setReceiverLightColor, and the current colour is read from receiverLedBar.
    m_colour = new lighting::ColourEditor(
        this, w, [](const QColor &c) { return !mayWrite() || setReceiverLightColor(c.red(), c.green(), c.blue()); },
        [] { return !uiReady || checkDeviceOnline() || lightPageRefreshing; },
        [] { return QColor(receiverLedBar->red, receiverLedBar->green, receiverLedBar->blue); });

    lighting::styleModeList(ui->LightMod_2, pictureDir);
    for (QWidget *label : {ui->label_9, ui->label_14, ui->label_15, ui->label_23, ui->label_18, ui->label_20,
                           ui->label_19, ui->label_21, ui->label_22})
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel")));
    lighting::styleValueBox(ui->LightSpinBox_3);
    lighting::styleValueBox(ui->SpeedSpinBox_3);
    lighting::styleSlider(ui->horizontalLight_2, pictureDir);
    lighting::styleSlider(ui->horizontalSpeed_2, pictureDir);
    look::setSheet(ui->TitleButton_5, look::imageSheet(QStringLiteral("#TitleButton_5"), pictureDir,
                                                       look::Images(QStringLiteral("Title.png")), look::Fit::Stretch));
    m_colour->style(pictureDir);
    // This runs after m_colour exists, because the layout takes its controls.
    applyLayout(ui->LightMod_2->currentIndex());

    connect(PostMsg::instance(), &PostMsg::SigAllLanguage, this, &ReceiveLight::SlotAllLanguage);
    SlotAllLanguage(languageIndex);
}

ReceiveLight::~ReceiveLight() = default;

void ReceiveLight::applyLayout(int index)
{
    lighting::showModeLayout(index, {{ui->horizontalLight_2, ui->LightSpinBox_3},
                                     ui->line_3,
                                     {ui->horizontalSpeed_2, ui->SpeedSpinBox_3},
                                     ui->line_4,
                                     m_colour->controls()
                                         + QList<QWidget *>{ui->label_23, ui->label_18, ui->label_20, ui->label_19,
                                                            ui->label_21, ui->label_22}});
}

void ReceiveLight::setValueSignalsBlocked(bool blocked)
{
    // While blocked, the sliders take device values without reaching released, so nothing is sent
    // back.
    ui->horizontalLight_2->blockSignals(blocked);
    ui->horizontalSpeed_2->blockSignals(blocked);
    m_colour->setBoxSignalsBlocked(blocked);
}

void ReceiveLight::selectMode(int index)
{
    {
        // Blocking the list keeps the change handler from sending the mode; the layout is applied
        // here instead.
        const QSignalBlocker block(ui->LightMod_2);
        ui->LightMod_2->setCurrentIndex(index);
    }
    applyLayout(index);
}

void ReceiveLight::setBrightnessSlider(int value)
{
    ui->horizontalLight_2->setValue(value);
}

void ReceiveLight::setSpeedSlider(int value)
{
    ui->horizontalSpeed_2->setValue(value);
}

void ReceiveLight::showBrightnessValue(int value)
{
    ui->LightSpinBox_3->setValue(value);
}

void ReceiveLight::showSpeedValue(int value)
{
    ui->SpeedSpinBox_3->setValue(value);
}

void ReceiveLight::showColor(int red, int green, int blue)
{
    // Each channel is clamped to 0..255; for example, 300 shows as 255 and -5 as 0.
    m_colour->showColour(QColor(qBound(0, red, 255), qBound(0, green, 255), qBound(0, blue, 255)));
}

void ReceiveLight::setSlidersEnabled(bool on)
{
    ui->horizontalLight_2->setEnabled(on);
    ui->horizontalSpeed_2->setEnabled(on);
}

void ReceiveLight::on_LightMod_2_currentIndexChanged(int index)
{
    if (mayWrite()) {
        // A refusal, also one that comes later, puts the selector, its
        // layout and the last accepted mode back.
        if (!sendOrRestore(setReceiverLightMode(index), ui->LightMod_2, [this, before = lastReceiverLightMode] {
                ui->LightMod_2->setCurrentIndex(before);
                lastReceiverLightMode = before;
                applyLayout(before);
            }))
            return;
        // Only an accepted mode becomes the one a later refusal returns to.
        lastReceiverLightMode = index;
    }
    applyLayout(index);
}

void ReceiveLight::on_horizontalLight_2_sliderMoved(int position)
{
    // Dragging only moves the box; the write happens in the valueChanged handler.
    ui->LightSpinBox_3->setValue(position);
}

void ReceiveLight::on_horizontalLight_2_valueChanged(int value)
{
    released(ui->horizontalLight_2, ui->LightSpinBox_3, value, &setReceiverLightBrightness, lastReceiverBrightness);
}

void ReceiveLight::on_horizontalSpeed_2_sliderMoved(int position)
{
    ui->SpeedSpinBox_3->setValue(position);
}

void ReceiveLight::on_horizontalSpeed_2_valueChanged(int value)
{
    released(ui->horizontalSpeed_2, ui->SpeedSpinBox_3, value, &setReceiverLightSpeed, lastReceiverSpeed);
}

LIGHTEDITOR_COLOUR_SLOTS(ReceiveLight, _2)

void ReceiveLight::mousePressEvent(QMouseEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return;
    // Only real presses reach the colour editor, which also gets the two value boxes.
    m_colour->press(event->pos(), {ui->LightSpinBox_3, ui->SpeedSpinBox_3});
}

void ReceiveLight::SlotAllLanguage(int index)
{
    const QString light = QStringLiteral("light");
    // Each mode item's text is looked up under its index as a string, so item 3 uses key "3".
    for (int item = 0; item < ui->LightMod_2->count(); ++item)
        ui->LightMod_2->setItemText(item,
                                    catalogueOption(QStringLiteral("LightModeOptions"), QString::number(item), index));
    ui->label_9->setText(catalogueText(light, QStringLiteral("receiverLight"), index));
    ui->label_14->setText(catalogueText(light, QStringLiteral("Brightness"), index));
    ui->label_15->setText(catalogueText(light, QStringLiteral("Speed"), index));
    ui->label_23->setText(catalogueText(light, QStringLiteral("Preview"), index));
    ui->label_18->setText(catalogueText(light, QStringLiteral("CustomColor"), index));
    ui->label_22->setText(catalogueText(light, QStringLiteral("Preset"), index));
}
