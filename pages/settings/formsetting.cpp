/*
 * Settings page of the device view, driven mostly by the PostMsg hub. The constructor connects the
 * hub signals, creates the shared update-and-repair dialog once, applies the theme, sets up the
 * upgrade, records the top label's place and runs both language slots for the current
 * languageIndex. User actions (language, auto-start, pairing, restore defaults, the desktop's
 * mouse settings and the site link) each open a modal dialog or call a platform helper, and they
 * show a notice when a file could not be written. Version texts arrive through hub slots and are
 * copied to the labels, to currentDevice and to SigAddVer listeners.
 */
#include "pages/settings/formsetting.h"
#include "ui_formsetting.h"

#include "app/appglobals.h"
#include "app/delays.h"
#include "app/macroini.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "device/devicestate.h"
#include "device/linkcontrols.h"
#include "device/list/match.h"
#include "device/pagelink.h"
#include "pages/hubconnections.h"
#include "pages/settings/updataparam.h"
#include "pages/settings/updaterepair.h"
#include "platform/autostart.h"
#include "platform/desktop/shell.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>

namespace {

// Where the version values, the upgrade button and its markers stand for
// each language: the captions differ in length.
struct VersionPlaces
{
    // The five spots for one language, in the order the switch below fills them.
    QPoint receiverValue, upgradeButton, receiverMarker, mouseValue, mouseMarker;
};

// Indexes 0 to 5 have their own layouts. Any other value, such as 6, 7 or -1, takes the default,
// where the upgrade button sits at y 155 instead of 170.
VersionPlaces versionPlaces(int index)
{
    switch (index) {
    case 0:
        return {{220, 155}, {280, 170}, {460, 160}, {220, 185}, {460, 190}};
    case 1:
        return {{250, 155}, {280, 170}, {460, 160}, {250, 185}, {460, 190}};
    case 2:
        return {{270, 155}, {280, 170}, {460, 160}, {270, 185}, {460, 190}};
    case 3:
        return {{350, 155}, {430, 170}, {530, 160}, {350, 185}, {460, 190}};
    case 4:
        return {{280, 155}, {330, 170}, {460, 160}, {280, 185}, {460, 190}};
    case 5:
        return {{150, 155}, {280, 170}, {460, 160}, {150, 185}, {460, 190}};
    default:
        return {{235, 155}, {285, 155}, {460, 160}, {235, 185}, {460, 190}};
    }
}

// Appended to the home/Version caption on each language change.
const char kProgramVersion[] = "1.0.2.0";

} // namespace

FormSetting::FormSetting(QWidget *parent) : QWidget(parent), ui(new Ui::FormSetting)
{
    ui->setupUi(this);
    // Both start hidden. The upgrade-button label Receive_2 still gets its text, place and sheets
    // while hidden.
    ui->NewLabel->hide();
    ui->Receive_2->hide();

    PostMsg *hub = PostMsg::instance();
    connect(hub, &PostMsg::SigLanguageSameB, this, &FormSetting::SlotLanguageSameB);
    connect(hub, &PostMsg::SigSetNewVer, this, &FormSetting::SetVerText);
    connect(hub, &PostMsg::SigLightToFrom, this, &FormSetting::SlotLightToFrom);
    connectBlockingHub(this);
    connect(hub, &PostMsg::SigFormB, this, &FormSetting::SlotFormB);
    connect(hub, &PostMsg::SigSetver, this, &FormSetting::SetVer);
    connect(hub, &PostMsg::SigLabelText, this, &FormSetting::SlotLabelText);
    connect(hub, &PostMsg::SigCheckUpdate, this, &FormSetting::SlotCheckUpdate);
    connect(hub, &PostMsg::SigLabelTextB, this, &FormSetting::SlotLabelTextB);
    connect(hub, &PostMsg::SigUpdateStart, this, &FormSetting::on_Start);
    connect(hub, &PostMsg::SigUpdateFrame, this, &FormSetting::SlotUpdateFrame);
    connect(hub, &PostMsg::SigContinue, this, &FormSetting::SlotContinue);
    // Scrolling moves label with the contents, through SlotScroolChange and the place saved in
    // labelPos.
    connect(ui->scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &FormSetting::SlotScroolChange);

    pictureDir = look::pictureDir(QStringLiteral("FormSetting"));
    // updateRepairDialog is shared across the process. Only the first page to get here creates it,
    // without a parent, so deleting a page does not delete it.
    if (!updateRepairDialog) {
        updateRepairDialog = new UpDateRepair(nullptr);
        updateRepairDialog->hide();
    }
    // applyTheme sets buttonColor and the markers' sheets, which setConfirmLook, setWaitingLook
    // and the upgrade code reuse later, so it runs before anything can restyle the upgrade button.
    applyTheme();
    setUpUpgrade();

    // Taken after setupUi so that the scroll slot measures from the designer's place.
    labelPos = ui->label->pos();
    showAutoStart();

    // This connection is made last, and the slot is then called directly with languageIndex, so
    // the first run happens while fontScaled is still 0.
    connect(hub, &PostMsg::SigAllLanguage, this, &FormSetting::SlotAllLanguage);
    SlotAllLanguage(languageIndex);
    // The box shows the language in use from the start, not only after the
    // first change on the list page.
    SlotLanguageSameB(languageIndex);
}

// updateWarning is created only on demand and without a parent, so the page deletes it here;
// deleting a null pointer does nothing. ui goes with its unique_ptr.
FormSetting::~FormSetting()
{
    delete updateWarning;
}

void FormSetting::applyTheme()
{
    // Kept so later sheets of the upgrade button use the same colour.
    buttonColor = look::rgb(look::Role::Button);
    // The page draws on the device page's background.
    look::setSheet(ui->FrameSetting, QStringLiteral("#FrameSetting{border:none;background:transparent;}"));
    look::setSheet(ui->scrollArea, QStringLiteral("QScrollArea{border:none;background:transparent;}"));
    ui->scrollArea->setFrameShape(QFrame::NoFrame);
    ui->scrollArea->viewport()->setAutoFillBackground(false);
    ui->scrollAreaWidgetContents->setAutoFillBackground(false);

    for (QLabel *label : {ui->label, ui->label_2, ui->label_3, ui->label_4, ui->label_5, ui->label_6, ui->label_7,
                          ui->label_8, ui->label_9, ui->label_10})
        look::setSheet(label, look::colorSheet(QStringLiteral("QLabel")));
    // The pair button and Reset share one image.
    const look::Images pairImage{QStringLiteral("PariButton.png")};
    look::setSheet(ui->pushButton_2, look::imageSheet(QStringLiteral("QPushButton"), pictureDir, pairImage,
                                                      look::Fit::Centre, buttonColor));
    look::setSheet(ui->Reset, look::imageSheet(QStringLiteral("QToolButton"), pictureDir, pairImage, look::Fit::Centre,
                                               buttonColor));
    // Link-style buttons: no border or background, one pixel of right padding, and text in the
    // label colour.
    const QString link = QStringLiteral("border:none;background:transparent;padding-right:1px;");
    look::setSheet(ui->pushButton, look::colorSheet(QStringLiteral("QPushButton"), look::Role::Label,
                                                    link + QStringLiteral("text-align : left;")));
    // The two company buttons align right. pushButton_3's text doubles as the address that
    // on_pushButton_3_clicked opens.
    for (QPushButton *button : {static_cast<QPushButton *>(ui->pushButton_3), ui->pushButton_4})
        look::setSheet(button, look::colorSheet(QStringLiteral("QPushButton"), look::Role::Label,
                                                link + QStringLiteral("text-align : right;")));
    // Each marker's sheet uses its own object name as selector, so the Title.png sheet reaches
    // that one widget only.
    for (QWidget *marker : {static_cast<QWidget *>(ui->TitleButton_2), static_cast<QWidget *>(ui->TitleButton_3),
                            static_cast<QWidget *>(ui->TitleButton_4), static_cast<QWidget *>(ui->TitleButton_5),
                            static_cast<QWidget *>(ui->TitleButton_8)})
        look::setSheet(marker, look::imageSheet(QLatin1Char('#') + marker->objectName(), pictureDir,
                                                {QStringLiteral("Title.png")}, look::Fit::Stretch));
    look::setSheet(ui->toolButton, look::imageSheet(QStringLiteral("#toolButton"), pictureDir,
                                                    {QStringLiteral("Mouse.png")}, look::Fit::Stretch));

    // A QListView is set as the box's view so that the list's own sheet applies to the items; at
    // most five show before scrolling.
    look::setSheet(ui->comboBox, look::comboSheet(pictureDir));
    auto *view = new QListView(ui->comboBox);
    look::setSheet(view, look::comboListSheet());
    ui->comboBox->setView(view);
    ui->comboBox->setMaxVisibleItems(5);

    look::setSheet(ui->checkBox, look::checkBoxSheet(pictureDir, QStringLiteral("CheckBoxChecked.png"),
                                                     QStringLiteral("CheckBox.png")));

    // The upgrade's markers show only where a part's flash could not start.
    for (QToolButton *marker : {ui->toolButton_2, ui->toolButton_3}) {
        // Both markers are drawn in the warning colour and start hidden; the upgrade steps show
        // them.
        look::setSheet(marker,
                       look::imageSheet(QStringLiteral("QToolButton"), pictureDir, {QStringLiteral("Picture.png")},
                                        look::Fit::Centre, look::rgb(look::Ink::Warning)));
        marker->hide();
    }
}

void FormSetting::SlotAllLanguage(int index)
{
    // The upgrade button keeps its own font; every run after the first one
    // (the constructor's, before the page's fonts are scaled with the
    // window) brings it to the screen's size.
    ui->Receive_2->setFont(fontScaled ? look::screenFont(QStringLiteral("微软雅黑"), 10)
                                      : QFont(QStringLiteral("微软雅黑"), 10));
    // From here on every language change scales the upgrade button's font with the screen.
    fontScaled = 1;

    // Places are set before the texts; the layout for a language does not depend on the new texts.
    placeVersions(index);
    companyTexts(index);

    // Captures index by value, so each caption comes from the same language.
    const auto text = [index](const char *section, const char *key) {
        return catalogueText(QLatin1String(section), QLatin1String(key), index);
    };
    ui->label->setText(text("home", "Version") + QLatin1String(kProgramVersion));
    ui->label_2->setText(text("Settings", "Language"));
    ui->label_3->setText(text("Settings", "DeviceInfo"));
    ui->label_4->setText(text("Settings", "DongleVersion"));
    ui->label_6->setText(text("Settings", "MouseVersion"));
    ui->label_8->setText(text("pair", "PairTool"));
    ui->pushButton_2->setText(text("pair", "Pair"));
    ui->Receive_2->setText(text("update", "Upgrade"));
    ui->label_9->setText(text("home", "Others"));
    ui->label_10->setText(text("home", "AutoOpen"));
    ui->Reset->setText(text("Settings", "Restore"));
    ui->pushButton->setText(text("home", "WindowSet"));
    // Kept for the upgrade, which shows it when no cabled mouse is found for the mouse part.
    warningText = text("home", "WiredMode");
    ui->NewLabel->setText(text("home", "LabelTip"));
    ui->label_12->setText(text("Settings", "Restore"));
    // Both are stored because showNotice runs later, outside this slot.
    noMouseSettingsText = text("home", "NoMouseSettings");
    autoStartPathText = text("home", "AutoStartPath");
    // The upgrade messages are refreshed with the other captions, so refusals appear in the new
    // language.
    upgradeTexts(index);
}

void FormSetting::placeVersions(int index)
{
    // Example for index 3: receiver value at (350,155), upgrade button at (430,170), receiver
    // marker at (530,160).
    const VersionPlaces places = versionPlaces(index);
    ui->label_5->move(places.receiverValue);
    ui->Receive_2->move(places.upgradeButton);
    ui->toolButton_2->move(places.receiverMarker);
    ui->label_7->move(places.mouseValue);
    ui->toolButton_3->move(places.mouseMarker);
}

void FormSetting::companyTexts(int index)
{
    // Net.xml's first block: name, Chinese name, Chinese site, other site.
    // A block that is missing or short leaves the designer's texts.
    if (companyInfo.isEmpty() || companyInfo.first().size() < 4)
        return;
    const QStringList &company = companyInfo.first();
    // Only the Chinese catalogue reads the Chinese name and site; every
    // other language gets the international ones.
    const bool chinese = index == 1;
    // Chinese (index 1): pushButton_4 gets entry 1 and pushButton_3 entry 2. Every other language:
    // entries 0 and 3.
    ui->pushButton_4->setText(company.at(chinese ? 1 : 0));
    ui->pushButton_3->setText(company.at(chinese ? 2 : 3));
}

void FormSetting::on_comboBox_activated(int index)
{
    // The value is written first, but the language changes whether or not the write worked.
    const bool saved =
        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"), QString::number(index));
    // The global is updated before the signals so that receivers reading languageIndex see the new
    // value. SigAllLanguage also reaches this page's own SlotAllLanguage.
    languageIndex = index;
    emit PostMsg::instance()->SigAllLanguage(index);
    emit PostMsg::instance()->SigLanguageSameA(index);
    // The language holds for this run; the next start would not have it.
    if (!saved)
        showNotSavedNotice(NotSaved::Language, this, -75, -65);
}

void FormSetting::SlotLanguageSameB(int index)
{
    // Blocking keeps setCurrentIndex from emitting the box's signals, and the earlier blocking
    // state is put back instead of being forced off.
    const bool blocked = ui->comboBox->blockSignals(true);
    ui->comboBox->setCurrentIndex(index);
    ui->comboBox->blockSignals(blocked);
}

void FormSetting::showAutoStart()
{
    // Reads the autostart entry for this application's name and path as it stands on disk.
    const bool enabled =
        autostart::isEnabled(QCoreApplication::applicationName(), QCoreApplication::applicationFilePath());
    // The box is set without emitting its signals.
    const bool blocked = ui->checkBox->blockSignals(true);
    ui->checkBox->setChecked(enabled);
    ui->checkBox->blockSignals(blocked);
}

void FormSetting::on_checkBox_clicked(bool checked)
{
    const QString name = QCoreApplication::applicationName();
    // When the entry could not start this program, the box goes back to the disk state, a notice
    // gives the path text, and nothing is written.
    if (checked && !autostart::canStart(name, QCoreApplication::applicationFilePath())) {
        showAutoStart();
        showNotice(autoStartPathText);
        return;
    }
    // done is true only if the helper changed the entry.
    const bool done =
        checked ? autostart::enable(name, QCoreApplication::applicationFilePath()) : autostart::disable(name);
    // The box and Macro.ini say what the desktop will do at the next log-in,
    // also when the entry could not be changed.
    showAutoStart();
    // Written after showAutoStart, so Macro.ini stores the disk state rather than the click.
    const bool saved =
        MacroIni::instance()->setValue(QStringLiteral("AutoStart"), QStringLiteral("Enable"),
                                       ui->checkBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Either file not written is one notice for the one click; it says what
    // the desktop will do at the next log-in, which the box shows too.
    if (!done || !saved)
        showNotSavedNotice(ui->checkBox->isChecked() ? NotSaved::AutoStartOn : NotSaved::AutoStartOff, this, -75, -65);
}

void FormSetting::on_pushButton_clicked()
{
    // A false result means the desktop's settings could not be opened, and a notice says so.
    if (!shell::openMouseSettings())
        showNotice(noMouseSettingsText);
}

void FormSetting::on_pushButton_3_clicked()
{
    // TolerantMode accepts the caption even if it is not a strictly formed URL.
    shell::openUrl(QUrl(ui->pushButton_3->text(), QUrl::TolerantMode));
}

void FormSetting::showNotice(const QString &text)
{
    // A local modal dialog: exec blocks until it is closed and the dialog is destroyed on return.
    // It is centred with the page's usual offsets of -75 and -65.
    UpDateWarning notice(nullptr);
    notice.setText(text);
    look::centreOn(&notice, this, -75, -65);
    notice.exec();
}

void FormSetting::on_pushButton_2_clicked()
{
    {
        // The braces end the pairing dialog's life before device watching and the report link are
        // handed back.
        Match match(nullptr);
        match.prepare();
        look::centreOn(&match, this, -70, -30);
        match.exec();
    }
    // Pairing moved device-change watching and the report link to the
    // receiver; both go back to the device page.
    watchDevices(DeviceWatch::Page);
    reattachAfterPairing();
}

void FormSetting::on_Reset_clicked()
{
    // With no device answering, the hub is told the mouse is offline and no question is asked.
    if (!openDeviceAnswers()) {
        emit PostMsg::instance()->SigMouseOffLineo(0);
        return;
    }
    ContainReset question(nullptr);
    look::centreOn(&question, this, -75, -65);
    question.exec();
    // Closing the question without accepting leaves the settings alone.
    if (!question.accepted)
        return;

    // This local object lasts until the wait dialog below closes, so the online check stays paused
    // for the whole clear.
    const ModalOperation reset(ModalOperation::PauseOnlineCheck);
    // One action, one notice: a silent mouse is told once, by the writer or
    // by the wait notice.
    WriteAction action;
    // The clear request and the wait dialog carry the same token, so they count as one action.
    requestSettingsClear(action.token());

    UpDataParam wait(nullptr);
    wait.action = action.token();
    wait.startJobTimer();
    wait.waitForRefresh = true;
    // Success needs the mouse's answer to the clear, not just any refill.
    wait.waitForClear = true;
    // The device is read again after the clear was asked for, so the refill the wait dialog
    // watches follows the clear.
    readDeviceAgain();
    look::centreOn(&wait, this, -75, -65);
    wait.exec();
}

void FormSetting::on_checkBox_2_toggled(bool checked)
{
    // Changes made before uiReady, such as while the page is being filled, send nothing to the
    // receiver.
    if (!uiReady)
        return;
    setLongRangeMode(checked);
}

// The indexes cross: index 0 is the receiver (label_5, SigAddVer 1) and index 1 is the mouse
// (label_7, SigAddVer 0). Any other index changes nothing.
void FormSetting::SlotLabelText(int index, QString Text)
{
    if (index == 0) {
        ui->label_5->setText(Text);
        emit PostMsg::instance()->SigAddVer(1, Text);
        currentDevice.update([&](DeviceAllInfo &open) { open.receiverVersion = Text; });
    } else if (index == 1) {
        ui->label_7->setText(Text);
        emit PostMsg::instance()->SigAddVer(0, Text);
        currentDevice.update([&](DeviceAllInfo &open) { open.mouseVersion = Text; });
    }
}

void FormSetting::SlotLabelTextB(QString TextA, QString Text)
{
    ui->label_5->setText(TextA);
    emit PostMsg::instance()->SigAddVer(1, TextA);
    // Only the exact text "true" counts as waiting. It sets the waiting look and the receiver's
    // update mark; any other text sets the confirm look.
    const bool waiting = Text == QLatin1String("true");
    emit PostMsg::instance()->SigAddUpdate(1, waiting);
    if (waiting)
        setWaitingLook();
    else
        setConfirmLook();
}

void FormSetting::SlotScroolChange(int index)
{
    // Example: with labelPos.y 20 and a scroll value of 40, the label moves to y 70 (20 + 40 +
    // 10).
    ui->label->move(labelPos.x(), labelPos.y() + index + 10);
}

void FormSetting::mousePressEvent(QMouseEvent *) {}

// These bodies are empty, so SigLightToFrom and SigFormB, which the constructor connects, change
// nothing on this page.
void FormSetting::SlotRGBValue(DongleRGB *) {}
void FormSetting::SlotLightToFrom(int) {}
void FormSetting::SlotLongRangeMode(bool) {}
void FormSetting::SlotForm() {}
void FormSetting::SlotFormB() {}
void FormSetting::SlotFormResetForm() {}
