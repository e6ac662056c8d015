/*
 * A frame holding the angle slider, a turning dial picture and the angle text. Updates from the
 * page go through setSliderSilently and rotateDial, so nothing is sent. A value set by the user is
 * written with setAngle through sendOrRestore. lastSentAngle, shared with the Advanced page, holds
 * the angle the slider falls back to. A refused write locks the slider and restores that angle.
 */
#include "pages/device/anglemove.h"
#include "ui_anglemove.h"

#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "device/advancedvalues.h"
#include "device/devicestate.h"
#include "device/pagelink.h"

// The angle last written to or read from the mouse. Both AngleMove and Advanced update it.
int lastSentAngle = 0;

AngleMove::AngleMove(QWidget *parent) : QFrame(parent), ui(new Ui::AngleMove)
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("Advanced"));

    look::setSheet(ui->TitleButton_4, look::imageSheet(QStringLiteral("#TitleButton_4"), pictureDir,
                                                       look::Images(QStringLiteral("Title.png")), look::Fit::Stretch));
    look::setSheet(ui->Keydown_6,
                   look::imageSheet(QStringLiteral("QLabel"), pictureDir, look::Images(QStringLiteral("Level.png")),
                                    look::Fit::Stretch, look::rgb(look::Role::Label),
                                    QStringLiteral("background-color: transparent;")));
    for (QLabel *label : {ui->Keydown_3, ui->Keydown_4, ui->Keydown_5, ui->label_7})
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel")));
    look::setSheet(ui->AngleSet, look::sliderSheet(pictureDir, QStringLiteral("HuaKuai.png")));
    look::setSheet(ui->Error_3, look::imageSheet(QStringLiteral("QLabel"), pictureDir,
                                                 look::Images(QStringLiteral("Tips.png")), look::Fit::Stretch));
    // The two pictures paint themselves (the inner one turned), so their
    // images are set as paths rather than as background rules.
    ui->widget->setPixmapPath(pictureDir + QStringLiteral("Back.png"));
    ui->widget_2->setPixmapPath(pictureDir + QStringLiteral("Component.png"));

    connect(PostMsg::instance(), &PostMsg::SigAllLanguage, this, &AngleMove::SlotAllLanguage);
    SlotAllLanguage(languageIndex);
}

AngleMove::~AngleMove() = default;

void AngleMove::SlotAllLanguage(int index)
{
    ui->label_7->setText(catalogueText(QStringLiteral("AdvancedSettings"), QStringLiteral("AngularMode"), index));
    ui->Error_3->setToolTip(
        catalogueText(QStringLiteral("AdvancedSettings"), QStringLiteral("AngularModeTips"), index));
}

void AngleMove::setSliderSilently(int value)
{
    // blockSignals returns the previous state, and that state is restored so a caller that was
    // already blocking stays blocked.
    const bool was = ui->AngleSet->blockSignals(true);
    ui->AngleSet->setValue(value);
    ui->AngleSet->blockSignals(was);
}

void AngleMove::enableSlider(bool enabled)
{
    ui->AngleSet->setEnabled(enabled);
}

void AngleMove::setAngleText(const QString &text)
{
    ui->Keydown_6->setText(text);
}

void AngleMove::rotateDial(int degrees)
{
    ui->widget_2->setRotation(degrees);
}

void AngleMove::moveTipIcon(int x, int y)
{
    ui->Error_3->move(x, y);
}

void AngleMove::showAngle(int degrees)
{
    // Unlike rotateDial, this also rewrites the text, so the dial and the text move together.
    ui->widget_2->setRotation(degrees);
    ui->Keydown_6->setText(advanced::angleText(degrees));
}

void AngleMove::on_AngleSet_sliderMoved(int position)
{
    // The slider does not track: a drag only shows where it would land.
    showAngle(position);
}

void AngleMove::on_AngleSet_valueChanged(int value)
{
    showAngle(value);
    // While locked, any value change snaps back. With lastSentAngle 10, a change to 20 resets the
    // slider silently to 10 and shows 10.
    if (!ui->AngleSet->isEnabled()) {
        // A slider locked by a refused write keeps the mouse's angle.
        setSliderSilently(lastSentAngle);
        showAngle(lastSentAngle);
        return;
    }
    // Before the UI is ready, or while the sensor page refreshes, the new angle is only shown.
    // Nothing is written and lastSentAngle stays as it was.
    if (!uiReady || sensorPageRefreshing)
        return;
    // before is captured now, because lastSentAngle becomes value once the write is sent. On
    // refusal, the lambda locks the slider and returns the slider, the display and lastSentAngle
    // to it.
    const bool sent = sendOrRestore(setAngle(value), ui->AngleSet, [this, before = lastSentAngle] {
        ui->AngleSet->setEnabled(false);
        ui->AngleSet->setValue(before);
        showAngle(before);
        lastSentAngle = before;
    });
    if (sent)
        lastSentAngle = value;
}
