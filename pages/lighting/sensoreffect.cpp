/*
 * Sets up the DPI LED effect editor that takes its effect from a list. The constructor hands its
 * widgets to the DpiLedEffect base through setUp and styles them, and every change of the list
 * goes to the base's modeChosen.
 */
#include "pages/lighting/sensoreffect.h"
#include "ui_sensoreffect.h"

#include "app/widgets/look.h"
#include "pages/lighting/lighteditor.h"

SensorEffect::SensorEffect(QWidget *parent) : DpiLedEffect(parent), ui(new Ui::SensorEffect)
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("Sensor"));
    Controls controls{ui->Model, ui->SpeedH, ui->LightH, ui->SpeedSpinBox, ui->LightSpinBox, ui->line, ui->line_2};
    controls.title = ui->label;
    controls.speedLabel = ui->label_14;
    controls.brightnessLabel = ui->label_15;
    setUp(controls, pictureDir);
    look::setSheet(ui->TitleButton_3, look::imageSheet(QStringLiteral("#TitleButton_3"), pictureDir,
                                                       look::Images(QStringLiteral("Title.png")), look::Fit::Stretch));
    lighting::styleModeList(ui->Model, pictureDir);
    // The list starts on mode 0, after setUp has been given the controls that showMode updates.
    showMode(0);
}

SensorEffect::~SensorEffect() = default;

void SensorEffect::on_Model_currentIndexChanged(int index)
{
    modeChosen(index);
}
