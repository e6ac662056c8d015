/*
 * Fills the summary panel from hub signals. Each value slot writes its text through showValue(),
 * which also fits the text to its box, and the update slots show or hide the markers beside the
 * two version lines. keepValuesBeforeAnyDevice() takes a snapshot of the value labels' current
 * texts. showNothingKnown() writes that snapshot back and hides both markers, so it restores
 * values only after the snapshot was taken. The mouse picture is chosen by index from the panel's
 * picture folder.
 */
#include "pages/device/previer.h"
#include "ui_previer.h"

#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"

#include <QLabel>

PreVier::PreVier(QWidget *parent) : QWidget(parent), ui(new Ui::PreVier)
{
    ui->setupUi(this);
    // The update markers start hidden and appear only when an update report makes them visible.
    ui->MouseUp->hide();
    ui->DongleUp->hide();
    pictureDir = look::pictureDir(QStringLiteral("Buttoninterface"));

    const QString colour = look::colorSheet(QStringLiteral("QLabel"));
    for (QLabel *label : {ui->DpiName, ui->DpiValue, ui->ReportName, ui->ReportValue, ui->LodName, ui->LodValue,
                          ui->MotionName, ui->DebunceValue, ui->ConfigName, ui->ConfigValue, ui->MouseVer,
                          ui->MouseValue, ui->DongleVer, ui->DongleValue, ui->MouseUp, ui->DongleUp})
        look::setSheet(label, colour);
    const QString marker = look::imageSheet(QStringLiteral("QLabel"), pictureDir, {QStringLiteral("IsData.png")});
    look::setSheet(ui->MouseUp, marker);
    look::setSheet(ui->DongleUp, marker);

    PostMsg *hub = PostMsg::instance();
    connect(hub, &PostMsg::SigAllLanguage, this, &PreVier::SlotAllLanguage);
    connect(hub, &PostMsg::SigMouseIndex, this, &PreVier::SlotMouseIndex);
    connect(hub, &PostMsg::SigAddSensor, this, &PreVier::SlotAddSensor);
    connect(hub, &PostMsg::SigAddReport, this, &PreVier::SlotAddReport);
    connect(hub, &PostMsg::SigAddLOD, this, &PreVier::SlotAddLOD);
    connect(hub, &PostMsg::SigDebunce, this, &PreVier::SlotDebnunce);
    connect(hub, &PostMsg::SigAddConfig, this, &PreVier::SlotAddConfig);
    connect(hub, &PostMsg::SigAddVer, this, &PreVier::SlotAddVer);
    connect(hub, &PostMsg::SigAddUpdate, this, &PreVier::SlotAddUpdate);
    // Applied once with the current languageIndex, so the names are set before the first language
    // change arrives.
    SlotAllLanguage(languageIndex);
}

void PreVier::keepValuesBeforeAnyDevice()
{
    // The list is cleared first, so a second call replaces the snapshot instead of adding to it.
    m_unknown.clear();
    for (QLabel *label : {ui->DpiValue, ui->ReportValue, ui->LodValue, ui->DebunceValue, ui->ConfigValue,
                          ui->MouseValue, ui->DongleValue})
        m_unknown.append({label, label->text()});
}

void PreVier::showNothingKnown()
{
    // With an empty snapshot the loop does nothing, and only the markers are hidden.
    for (const QPair<QLabel *, QString> &value : qAsConst(m_unknown))
        showValue(value.first, value.second);
    ui->MouseUp->hide();
    ui->DongleUp->hide();
}

PreVier::~PreVier() = default;

void PreVier::SlotAllLanguage(int index)
{
    ui->ReportName->setText(catalogueText(QStringLiteral("sensor"), QStringLiteral("ReportRate"), index));
    ui->MotionName->setText(catalogueText(QStringLiteral("key"), QStringLiteral("DebounceTime"), index));
    ui->ConfigName->setText(catalogueText(QStringLiteral("key"), QStringLiteral("configName"), index));
    ui->MouseVer->setText(catalogueText(QStringLiteral("Settings"), QStringLiteral("MouseVersion"), index));
    ui->DongleVer->setText(catalogueText(QStringLiteral("Settings"), QStringLiteral("DongleVersion"), index));
}

void PreVier::showValue(QLabel *label, const QString &text)
{
    // The value boxes are drawn a fixed width; some languages' slot names
    // are wider than the box at the form's size.
    label->setText(text);
    look::fitText(label);
}

void PreVier::SlotAddSensor(int Value)
{
    showValue(ui->DpiValue, QString::number(Value));
}

void PreVier::SlotAddReport(int Value)
{
    // A report rate of 1000 shows as "1000Hz".
    showValue(ui->ReportValue, QString::number(Value) + QStringLiteral("Hz"));
}

void PreVier::SlotAddLOD(QString Value)
{
    showValue(ui->LodValue, Value);
}

void PreVier::SlotAddConfig(QString Value)
{
    showValue(ui->ConfigValue, Value);
}

void PreVier::SlotDebnunce(QString Vlue)
{
    showValue(ui->DebunceValue, Vlue);
}

void PreVier::SlotAddVer(int type, QString Ver)
{
    // Type 0 is the mouse line and type 1 the dongle line; any other type is ignored.
    if (type == 0)
        showValue(ui->MouseValue, Ver);
    else if (type == 1)
        showValue(ui->DongleValue, Ver);
}

void PreVier::SlotAddUpdate(int type, bool Ver)
{
    // Uses the same type numbering as SlotAddVer, and Ver shows or hides that line's marker.
    if (type == 0)
        ui->MouseUp->setVisible(Ver);
    else if (type == 1)
        ui->DongleUp->setVisible(Ver);
}

void PreVier::SlotMouseIndex(int index)
{
    // Index 3, for example, loads mouse3.png.
    look::setSheet(ui->widget,
                   look::imageSheet(QStringLiteral("#widget"), pictureDir, {QStringLiteral("mouse%1.png").arg(index)}));
}
