/*
 * Offers the lift-off distance as exclusive buttons rather than a combo: MM1, MM2 and MM0 get
 * group ids 0, 1 and 2, and each takes SensorLOD's text for that id. MM0 is hidden at first;
 * showThreeLodChoices and showTwoLodChoices show or hide it and move the buttons to fit.
 * setLodIndex only shows a distance the host gives, while a click goes through choose, which
 * writes through sendOrRestore and, on failure, puts the earlier check and index back.
 */
#include "pages/sensor/sensorlodb.h"
#include "ui_sensorlodb.h"

#include "app/widgets/buttonchoice.h"
#include "app/widgets/look.h"
#include "device/devicestate.h"
#include "device/pagelink.h"
#include "device/recordvalues.h"
#include "pages/sensor/sensorlod.h"

#include <QButtonGroup>

namespace {

// Distance indexes as the sensor page's box numbers them.
constexpr int kOneMm = 0;
constexpr int kTwoMm = 1;
constexpr int kShortLod = recordvalues::kShortLodDistance;

} // namespace

SensorLODB::SensorLODB(QWidget *parent) : QFrame(parent), ui(new Ui::SensorLODB)
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("Sensor"));
    lodGroup = new QButtonGroup(this);
    lodGroup->setExclusive(true);
    const QString sheet = look::checkBoxSheet(pictureDir, QStringLiteral("LODCheck.png"), QStringLiteral("LOD.png"));
    for (QAbstractButton *button : {ui->MM1, ui->MM2, ui->MM0}) {
        // The id is the number of buttons already added, which gives 0, 1 and 2 in the order of
        // the list above.
        const int distance = lodGroup->buttons().size();
        lodGroup->addButton(button, distance);
        // The same texts as the sensor page's box, so each choice reads as
        // the distance it writes.
        button->setText(SensorLOD::distanceText(distance));
        look::setSheet(button, sheet);
    }
    look::setSheet(ui->label, look::colorSheet(QStringLiteral("QLabel")));
    // Stays hidden until showThreeLodChoices, and setLodIndex will not accept the short distance
    // while it is hidden.
    ui->MM0->hide();
}

SensorLODB::~SensorLODB() = default;

void SensorLODB::showThreeLodChoices()
{
    ui->MM0->show();
    ui->MM0->move(80, 0);
    ui->MM1->move(165, 0);
    ui->MM2->move(250, 0);
}

void SensorLODB::showTwoLodChoices()
{
    ui->MM0->hide();
    ui->MM1->move(80, 0);
    ui->MM2->move(165, 0);
}

void SensorLODB::setLodChoicesEnabled(bool enabled)
{
    // Only MM1 and MM2 are switched; MM0 keeps its enabled state.
    ui->MM1->setEnabled(enabled);
    ui->MM2->setEnabled(enabled);
}

void SensorLODB::setLodIndex(int index)
{
    // Anything outside kOneMm to kShortLod is ignored, and so is the short distance while its
    // button is hidden; m_lodIndex keeps its value.
    if (index < kOneMm || index > kShortLod || (index == kShortLod && !ui->MM0->isVisible()))
        return;
    m_lodIndex = index;
    showGroupChoice(lodGroup, index);
}

void SensorLODB::setLabelText(const QString &text)
{
    ui->label->setText(text);
}

void SensorLODB::setLabelToolTip(const QString &text)
{
    ui->label->setToolTip(text);
}

void SensorLODB::choose(int distance)
{
    if (!uiReady || sensorPageRefreshing)
        return;
    // A click on the chosen distance writes it again: the user asked for it.
    if (sendOrRestore(setLod(recordvalues::lodCodeOf(distance)), lodGroup, [this, before = m_lodIndex] {
            showGroupChoice(lodGroup, before);
            m_lodIndex = before;
        }))
        m_lodIndex = distance;
}

void SensorLODB::on_MM0_clicked(bool)
{
    choose(kShortLod);
}

void SensorLODB::on_MM1_clicked(bool)
{
    choose(kOneMm);
}

void SensorLODB::on_MM2_clicked(bool)
{
    choose(kTwoMm);
}
