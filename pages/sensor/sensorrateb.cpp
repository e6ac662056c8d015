/*
 * A second report-rate row that starts with no rate chosen (-1). Its Face does not announce rate
 * changes and holds during a refill. Its seven buttons are drawn as check boxes with the LOD
 * images, and its caption takes the label colour.
 */
#include "pages/sensor/sensorrateb.h"
#include "ui_sensorrateb.h"

#include "app/widgets/look.h"

#include <QAbstractButton>
#include <QButtonGroup>

// No rate is selected until the host shows the mouse's.
SensorRateB::SensorRateB(QWidget *parent) : ReportRateRow(parent, -1), ui(new Ui::SensorRateB)
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("Sensor"));
    // These two settings are the only difference from SensorRate's default Face; how ReportRateRow
    // acts on them lies outside this file.
    Face face;
    face.announcesRate = false;
    face.holdsDuringRefill = true;
    setUp({ui->Button125HZ, ui->Button250HZ, ui->Button500HZ, ui->Button1000HZ, ui->Button2000HZ, ui->Button4000HZ,
           ui->Button8000HZ},
          face);
    // The checked image (LODCheck.png) comes first and the unchecked one (LOD.png) second, and the
    // same sheet goes to every button in the group.
    const QString sheet = look::checkBoxSheet(pictureDir, QStringLiteral("LODCheck.png"), QStringLiteral("LOD.png"));
    for (QAbstractButton *button : rateGroup->buttons())
        look::setSheet(button, sheet);
    look::setSheet(ui->label, look::colorSheet(QStringLiteral("QLabel")));
}

SensorRateB::~SensorRateB() = default;

void SensorRateB::setLabelText(const QString &text)
{
    ui->label->setText(text);
}
