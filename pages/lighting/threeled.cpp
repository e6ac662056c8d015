/*
 * Drives the receiver's three indicator LEDs, each with its own function list: LightMod_3,
 * LightMod_4 and LightMod_5 for LEDs 0, 1 and 2. The show operations put a value from device data
 * into a list with its signals blocked, so nothing is sent. A choice by the user goes through
 * chosen. chosen sends it with setReceiverIndicatorLed and keeps confirmedIndicatorLeds in step,
 * or puts the list back when the receiver refuses. SlotAllLanguage sets the texts of the labels
 * and the list items whenever the language changes.
 */
#include "pages/lighting/threeled.h"
#include "ui_threeled.h"

#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "device/devicestate.h"
#include "device/lightstate.h"
#include "device/pagelink.h"
#include "pages/lighting/lighteditor.h"

#include <QSignalBlocker>

ThreeLed::ThreeLed(QWidget *parent) : QFrame(parent), ui(new Ui::ThreeLed)
{
    ui->setupUi(this);
    ui->label_36->hide();
    pictureDir = look::pictureDir(QStringLiteral("Light"));

    look::setSheet(ui->TitleButton_6, look::imageSheet(QStringLiteral("#TitleButton_6"), pictureDir,
                                                       look::Images(QStringLiteral("Title.png")), look::Fit::Stretch));
    // All three function lists get the same mode-list style.
    for (int led = 0; led < 3; ++led)
        lighting::styleModeList(selector(led), pictureDir);
    look::setSheet(ui->label_5,
                   look::imageSheet(QStringLiteral("QLabel"), pictureDir, look::Images(QStringLiteral("Mode1.png"))));
    for (QLabel *bar : {ui->label_30, ui->label_32})
        look::setSheet(
            bar, look::imageSheet(QStringLiteral("QLabel"), pictureDir, look::Images(QStringLiteral("Mode2.png"))));
    look::setSheet(ui->label_34,
                   look::imageSheet(QStringLiteral("QLabel"), pictureDir, look::Images(QStringLiteral("Mode3.png"))));
    for (QLabel *label : {ui->label_17, ui->label_25, ui->label_26, ui->label_27, ui->label_28, ui->label_29,
                          ui->label_31, ui->label_33})
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel")));

    // The slot is connected before the first call, which fills every text in the current
    // languageIndex.
    connect(PostMsg::instance(), &PostMsg::SigAllLanguage, this, &ThreeLed::SlotAllLanguage);
    SlotAllLanguage(languageIndex);
}

ThreeLed::~ThreeLed() = default;

QComboBox *ThreeLed::selector(int led) const
{
    // Any led other than 0 or 1 gives the third list.
    return led == 0 ? ui->LightMod_3 : led == 1 ? ui->LightMod_4 : ui->LightMod_5;
}

void ThreeLed::showFunction(int led, int value)
{
    const QSignalBlocker block(selector(led));
    // A value outside the list clears the selection (index -1) rather than showing another
    // function; with the four items that SlotAllLanguage names, 5 shows nothing.
    selector(led)->setCurrentIndex(value >= 0 && value < selector(led)->count() ? value : -1);
}

void ThreeLed::showLed1Function(int value)
{
    showFunction(0, value);
}

void ThreeLed::showLed2Function(int value)
{
    showFunction(1, value);
}

void ThreeLed::showLed3Function(int value)
{
    showFunction(2, value);
}

void ThreeLed::chosen(int led, int index)
{
    // Nothing is sent before the page is ready, while the lighting page refills its lists, or for
    // index -1, an empty selection.
    if (!uiReady || lightPageRefreshing || index < 0)
        return;
    QComboBox *box = selector(led);
    // A refusal, also one that comes later, puts the selector and the
    // confirmed function back, so a later refusal restores what the
    // receiver holds and not a function it refused.
    if (!sendOrRestore(setReceiverIndicatorLed(led, index), box, [box, led, before = confirmedIndicatorLeds[led]] {
            box->setCurrentIndex(before);
            confirmedIndicatorLeds[led] = before;
        }))
        return;
    // This is reached only when sendOrRestore reports the request as taken; the confirmed value
    // then follows the list.
    confirmedIndicatorLeds[led] = index;
}

void ThreeLed::on_LightMod_3_currentIndexChanged(int index)
{
    chosen(0, index);
}

void ThreeLed::on_LightMod_4_currentIndexChanged(int index)
{
    chosen(1, index);
}

void ThreeLed::on_LightMod_5_currentIndexChanged(int index)
{
    chosen(2, index);
}

void ThreeLed::SlotAllLanguage(int index)
{
    const QString light = QStringLiteral("light");
    const QString list = QStringLiteral("receiverList");
    ui->label_17->setText(catalogueText(light, QStringLiteral("receiver"), index));
    ui->label_28->setText(catalogueText(light, QStringLiteral("PreviewLightsTips"), index));
    // Function v (1..3) is the list's item 4 - v; 0 is off.
    for (int led = 0; led < 3; ++led) {
        for (int function = 0; function < 4; ++function) {
            // Traced: function 1 takes catalogue option 3, function 2 takes option 2, function 3
            // takes option 1, and function 0 takes option 0.
            const int item = function == 0 ? 0 : 4 - function;
            selector(led)->setItemText(function, catalogueOption(list, QString::number(item), index));
        }
    }
    // The three legend labels use options 3, 2 and 1, the same texts as functions 1, 2 and 3 in
    // the lists.
    ui->label_29->setText(catalogueOption(list, QStringLiteral("3"), index));
    ui->label_31->setText(catalogueOption(list, QStringLiteral("2"), index));
    ui->label_33->setText(catalogueOption(list, QStringLiteral("1"), index));
    const QString status = QStringLiteral("StatusDescriptionList");
    // The status legend is looked up by the keys of the catalogue's status list, each written as a
    // colour.
    ui->label_35->setText(catalogueOption(status, QStringLiteral("#42e81b"), index));
    ui->label_37->setText(catalogueOption(status, QStringLiteral("#f5b020"), index));
    ui->label_38->setText(catalogueOption(status, QStringLiteral("#f52c17"), index));
    ui->label_49->setText(catalogueText(light, QStringLiteral("default"), index));
}
