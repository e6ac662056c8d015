/*
 * A row of seven report-rate buttons for the sensor page, built on ReportRateRow with index 3 of
 * the button list (Button1000HZ) as its first choice and the default Face. Every button in the
 * group gets one image sheet from the Sensor picture folder, and the caption takes the label
 * colour.
 */
#include "pages/sensor/sensorrate.h"
#include "ui_sensorrate.h"

#include "app/widgets/look.h"

#include <QAbstractButton>
#include <QButtonGroup>

// 1000 Hz until the mouse says otherwise.
SensorRate::SensorRate(QWidget *parent) : ReportRateRow(parent, 3), ui(new Ui::SensorRate)
{
    ui->setupUi(this);
    // pictureDir has to be set before the sheet below is built, because imageSheet takes its
    // images from that folder.
    pictureDir = look::pictureDir(QStringLiteral("Sensor"));
    setUp({ui->Button125HZ, ui->Button250HZ, ui->Button500HZ, ui->Button1000HZ, ui->Button2000HZ, ui->Button4000HZ,
           ui->Button8000HZ},
          Face());
    // One sheet serves all seven buttons: ReportRate.png first and ReportRateClick.png in the
    // fourth image slot, centred over the button colour, with no left padding.
    const QString sheet = look::imageSheet(
        QStringLiteral("QToolButton"), pictureDir,
        look::Images(QStringLiteral("ReportRate.png"), QString(), QString(), QStringLiteral("ReportRateClick.png")),
        look::Fit::Centre, look::rgb(look::Role::Button), QStringLiteral("padding-left:0px;"));
    for (QAbstractButton *button : rateGroup->buttons())
        look::setSheet(button, sheet);
    look::setSheet(ui->label, look::colorSheet(QStringLiteral("QLabel")));
}

SensorRate::~SensorRate() = default;

void SensorRate::setTitle(const QString &text)
{
    // Only the caption changes; the buttons and their choice stay as they are.
    ui->label->setText(text);
}
