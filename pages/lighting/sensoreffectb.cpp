/*
 * Sets up the DPI LED effect editor in which a row of three exclusive check buttons chooses the
 * effect. The buttons go into a QButtonGroup whose ids are the mode numbers. That group, the
 * sliders and the number boxes go to the DpiLedEffect base through setUp. A click reaches
 * modeChosen only when it leaves its button checked. on_Model_currentIndexChanged lets a caller
 * choose a mode in the same way, after showing it on the buttons.
 */
#include "pages/lighting/sensoreffectb.h"
#include "ui_sensoreffectb.h"

#include "app/widgets/buttonchoice.h"
#include "app/widgets/look.h"

#include <QAbstractButton>
#include <QButtonGroup>

SensorEffectB::SensorEffectB(QWidget *parent) : DpiLedEffect(parent), ui(new Ui::SensorEffectB)
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("Sensor"));
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    // The ids are the mode numbers: MM3 is mode 0, so the on_MM slots below pass these ids and not
    // the digit in their own names.
    m_modes->addButton(ui->MM3, 0);
    m_modes->addButton(ui->MM1, 1);
    m_modes->addButton(ui->MM2, 2);
    Controls controls;
    controls.modeButtons = m_modes;
    controls.speed = ui->SpeedH;
    controls.brightness = ui->LightH;
    controls.speedValue = ui->SpeedSpinBox;
    controls.brightnessValue = ui->LightSpinBox;
    controls.speedLine = ui->line;
    controls.brightnessLine = ui->line_2;
    controls.title = ui->label;
    controls.speedLabel = ui->label_14;
    controls.brightnessLabel = ui->label_15;
    // A drag moves only the number box along; the value is asked for once the drag ends.
    controls.askWhileDragging = false;
    setUp(controls, pictureDir);
    const QString buttonSheet =
        look::checkBoxSheet(pictureDir, QStringLiteral("LODCheck.png"), QStringLiteral("LOD.png"));
    for (QAbstractButton *button : m_modes->buttons())
        look::setSheet(button, buttonSheet);
    showMode(0);
}

SensorEffectB::~SensorEffectB() = default;

void SensorEffectB::buttonClicked(int mode, bool checked)
{
    // Only a click that leaves its button checked chooses that button's mode.
    if (checked)
        modeChosen(mode);
}

void SensorEffectB::on_MM1_clicked(bool checked)
{
    buttonClicked(1, checked);
}

void SensorEffectB::on_MM2_clicked(bool checked)
{
    buttonClicked(2, checked);
}

void SensorEffectB::on_MM3_clicked(bool checked)
{
    buttonClicked(0, checked);
}

void SensorEffectB::on_Model_currentIndexChanged(int index)
{
    // Only the three effects of the buttons exist; another mode byte would
    // be sent to the mouse as it is.
    if (!m_modes->button(index))
        return;
    // The buttons show the mode before it is sent, so a refusal in modeChosen has a state to put
    // back.
    showGroupChoice(m_modes, index);
    modeChosen(index);
}
