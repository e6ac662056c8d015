/*
 * Runs the pairing dialog, which pairs a device through its receiver. prepare must run before
 * exec: it picks the target (the device page's current device, else the entry chosen on the list
 * page, else the first listed device) and starts the receiver poll. That poll enables the button
 * only for a wireless target. A click parks the device page, opens the pairing link with
 * onPairReport as its callback and starts the status poll and the dot animation. The result
 * arrives either by a report, passed back through the message hub to the two slots, or by the
 * receiver vanishing. Any way of closing waits while a pairing runs, and finishDialog runs its
 * steps only once.
 */
#include "device/list/match.h"
#include "ui_match.h"

#include "app/configini.h"
#include "app/delays.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "device/devicelist.h"
#include "device/devicestate.h"
#include "device/linkcontrols.h"
#include "platform/desktop/dialogflags.h"
#include "platform/hidusb/records.h"

#include <QDebug>
#include <QEvent>
#include <QTimer>

// Pairing state: 0 is ready, 1 is started, 2 is success and 3 is failure. It is set both by the
// dialog and by the report callback.
std::atomic<int> pairResult{0};
std::atomic<bool> pairingActive{false};
// Timers owned by the dialog that is open now. The destructor nulls them, which is why the stop
// calls test them first.
QTimer *pairUsbTimer = nullptr;
QTimer *pairStatusTimer = nullptr;
QTimer *pairTextTimer = nullptr;
// Position in the cycle of trailing dots shown on the button while pairing.
int pairTextStep = 0;
QString pairButtonColor;
QString pairPictureDir;
// Entry chosen on the list page for pairing; it counts only while pairingTargetSet is true.
DeviceAllInfo pairingTarget;
bool pairingTargetSet = false;

Match::Match(QWidget *parent) : QDialog(parent), ui(new Ui::Match)
{
    ui->setupUi(this);
    look::scaleToScreen(this);
    pairPictureDir = look::pictureDir(QStringLiteral("Setting"));
    setWindowFlags(dialogWindowFlags());
    setFixedSize(size());
    setAttribute(Qt::WA_TranslucentBackground);

    look::setSheet(ui->textEdit, look::colorSheet(QStringLiteral("QTextEdit"), look::Role::Label,
                                                  QStringLiteral("border:0px;background:transparent;")));
    look::setSheet(ui->label, look::colorSheet(QStringLiteral("QLabel")));

    pairButtonColor = look::rgbNumbers(look::Role::Button);
    setLook(Look::Ready);
    look::setSheet(ui->toolButton_2,
                   look::imageSheet(QStringLiteral("QToolButton"), pairPictureDir, {QStringLiteral("Picture.png")},
                                    look::Fit::Centre, look::rgb(look::Ink::White)));
    look::setSheet(ui->CloseButton,
                   look::imageSheet(QStringLiteral("QToolButton"), pairPictureDir,
                                    look::buttonImages(QStringLiteral("CloseSecondPage"), look::Hover | look::Click)));
    look::setSheet(ui->MatchA,
                   look::imageSheet(QStringLiteral("#MatchA"), pairPictureDir, {QStringLiteral("BackSecondPage.png")}));

    // Kept so that prepare pairs through the device that was current when the dialog was made.
    openedDevicePath = currentDevice.get().path;

    pairUsbTimer = new QTimer(this);
    pairStatusTimer = new QTimer(this);
    pairTextTimer = new QTimer(this);
    connect(pairUsbTimer, &QTimer::timeout, this, &Match::onUSBTimeupDestroy);
    connect(pairStatusTimer, &QTimer::timeout, this, &Match::onPairTimeupDestroy);
    connect(pairTextTimer, &QTimer::timeout, this, &Match::onTextTimeupDestroy);
    pairUsbTimer->setInterval(delays::ms(delays::Delay::PairReceiverPoll));
    pairStatusTimer->setInterval(delays::ms(delays::Delay::PairStatusPoll));
    pairTextTimer->setInterval(delays::ms(delays::Delay::PairTextStep));

    PostMsg *hub = PostMsg::instance();
    connect(hub, &PostMsg::SigTimerStop, this, &Match::SlotStopTimer);
    connect(hub, &PostMsg::SigButtonEnable, this, &Match::SlotButtonenable);
    connect(hub, &PostMsg::SigAllLanguage, this, &Match::SlotAllLanguage);
    connect(ui->CloseButton, &QAbstractButton::clicked, this, &Match::WindowClosedSet);

    SlotAllLanguage(languageIndex);
    ui->label->hide();
    ui->textEdit->hide();
}

Match::~Match()
{
    // A dialog that goes away without the close steps (its opener ended)
    // still hands the device back to the device page.
    if (!finished)
        restoreDevicePage();
    // Only timers this dialog owns are nulled, because the globals may already belong to a newer
    // dialog.
    for (QTimer **timer : {&pairUsbTimer, &pairStatusTimer, &pairTextTimer})
        if (*timer && (*timer)->parent() == this)
            *timer = nullptr;
}

// Button sheet for each state. The cable look keeps Pair.png and dims the colour; success and
// failure change the picture and use the theme's button colour.
void Match::setLook(Look look)
{
    QString image = QStringLiteral("Pair.png");
    QString color = QStringLiteral("rgb(") + pairButtonColor + QStringLiteral(")");
    // The cable look says "not available here": a dimmed text that stays
    // readable on the dark button.
    if (look == Look::Cable)
        color = look::rgb(look::Ink::Unavailable);
    else if (look == Look::Success)
        image = QStringLiteral("PairSuccess.png");
    else if (look == Look::Failure)
        image = QStringLiteral("PairFail.png");
    look::setSheet(ui->MatchButton,
                   look::imageSheet(QStringLiteral("QPushButton"), pairPictureDir, {image}, look::Fit::Centre, color));
}

void Match::prepare()
{
    // Space starts the pairing like a click.
    ui->MatchButton->setShortcut(QKeySequence(Qt::Key_Space));
    pairTextStep = 0;
    pairResult = 0;
    ui->MatchButton->setEnabled(true);
    setLook(Look::Ready);
    ui->MatchButton->setText(startText);

    noTarget = false;
    if (devicePageActive == 1) {
        const DeviceAllInfo device = currentDevice.get();
        receiverPath = openedDevicePath;
        receiverVid = device.vid;
        receiverPid = device.pid;
        deviceWired = device.wired;
    } else if (pairingTargetSet) {
        receiverPath = pairingTarget.path;
        receiverVid = pairingTarget.vid;
        receiverPid = pairingTarget.pid;
        deviceWired = pairingTarget.wired;
    } else if (!listedDevices.isEmpty()) {
        const DeviceAllInfo &first = listedDevices.first();
        receiverPath = first.path;
        receiverVid = first.vid;
        receiverPid = first.pid;
        deviceWired = first.wired;
    } else {
        // Nothing to pair through: the button stays disabled.
        noTarget = true;
        receiverPath.clear();
        receiverVid.clear();
        receiverPid.clear();
        deviceWired = false;
    }
    cid = quint8(ConfigIni::instance()->value(QStringLiteral("Option"), QStringLiteral("CID")).toInt());
    // The receiver poll decides, on each tick, whether the button is usable.
    pairUsbTimer->start();
}

void Match::onUSBTimeupDestroy()
{
    // While a pairing runs, pairable is left as it was; only the button is updated from it.
    if (!pairingActive) {
        if (noTarget) {
            pairable = false;
            ui->label->hide();
            ui->textEdit->show();
        } else if (!deviceWired) {
            pairable = true;
            ui->label->hide();
            ui->textEdit->show();
        } else {
            pairable = false;
            // A wired target shows the no-pair label in place of the tips and cannot be paired.
            ui->label->show();
            ui->textEdit->hide();
        }
    }
    ui->MatchButton->setEnabled(pairable);
    if (!pairable)
        setLook(Look::Cable);
}

void Match::on_MatchButton_clicked()
{
    // After a success no new attempt starts. After a failure (3) the button accepts a retry.
    if (pairResult == 2 || !pairable)
        return;
    pairResult = 1;
    pairTextTimer->start();
    ui->MatchButton->setText(pairingText);
    setLook(Look::Ready);
    int expected = 1;
    // Only an active device page is parked, and only then is it handed back when the pairing ends.
    if (devicePageActive.compare_exchange_strong(expected, 0))
        devicePageParked = true;
    // Cleared here so that startPairing takes the full path: it starts the status poll and opens
    // the link.
    pairingActive = false;
    startPairing();
}

void Match::startPairing()
{
    // A pairing already under way only sends the request to the receiver again.
    if (pairingActive) {
        askReceiverToPair(cid);
        return;
    }
    qDebug() << "Enter";
    pairingActive = true;
    pairStatusTimer->start();
    openPairingLink(receiverPath, onPairReport);
    askReceiverToPair(cid);
}

void onPairReport(const unsigned char *head, int headLength, const unsigned char *payload, int payloadLength)
{
    qDebug() << "in2";
    // The report kind is the second header byte; a shorter header gives 0, which is not the pair
    // status, so the report is ignored.
    const int kind = headLength >= 2 ? head[1] : 0;
    qDebug() << kind;
    if (kind != hidusb::ReportPairStatus || payloadLength < 1)
        return;
    PostMsg *hub = PostMsg::instance();
    const int status = payload[0];
    // Status 2 ends the pairing as a failure and 3 as a success; every other status is ignored and
    // changes nothing.
    if (status == 2) {
        emit hub->SigTimerStop();
        pairingActive = false;
        qDebug() << "fail";
        pairResult = 3;
        emit hub->SigButtonEnable(0);
    } else if (status == 3) {
        emit hub->SigTimerStop();
        pairingActive = false;
        qDebug() << "success";
        pairResult = 2;
        emit hub->SigButtonEnable(1);
    } else {
        return;
    }
    // A parked device page becomes active again once the result is known.
    if (devicePageParked.exchange(false))
        devicePageActive = 1;
}

void Match::restoreDevicePage()
{
    // The exchange makes sure the device page is handed back only once, whether by a report, a
    // timeout, the close steps or the destructor.
    if (devicePageParked.exchange(false))
        devicePageActive = 1;
}

void Match::onPairTimeupDestroy()
{
    askPairStatus();
    // The pairing fails when the receiver's path no longer appears among the devices with its vid
    // and pid.
    const bool found = devicePathsWithId(receiverVid, receiverPid).contains(receiverPath);
    if (!found && pairingActive) {
        pairStatusTimer->stop();
        pairTextTimer->stop();
        pairingActive = false;
        pairResult = 3;
        ui->MatchButton->setText(failText);
        setLook(Look::Failure);
        // No report will come for this pairing; the device page gets its
        // state back here.
        restoreDevicePage();
    }
}

void Match::onTextTimeupDestroy()
{
    // Step 0 or 4 shows the bare text, then steps 1, 2 and 3 add one to three dots, so the text
    // cycles every four ticks.
    switch (pairTextStep) {
    case 0:
    case 4:
        ui->MatchButton->setText(pairingText);
        pairTextStep = 1;
        break;
    case 1:
        ui->MatchButton->setText(pairingText + QStringLiteral("."));
        pairTextStep = 2;
        break;
    case 2:
        ui->MatchButton->setText(pairingText + QStringLiteral(".."));
        pairTextStep = 3;
        break;
    case 3:
        ui->MatchButton->setText(pairingText + QStringLiteral("..."));
        pairTextStep = 4;
        break;
    default:
        ++pairTextStep;
        break;
    }
}

void Match::SlotStopTimer()
{
    if (pairStatusTimer)
        pairStatusTimer->stop();
    if (pairTextTimer)
        pairTextTimer->stop();
}

void Match::SlotButtonenable(int index)
{
    // A success disables the button for good. A failure leaves it enabled for a retry.
    if (index == 1) {
        ui->MatchButton->setText(successText);
        setLook(Look::Success);
        ui->MatchButton->setEnabled(false);
    } else if (index == 0) {
        ui->MatchButton->setText(failText);
        setLook(Look::Failure);
    }
}

void Match::SlotAllLanguage(int index)
{
    ui->label->setText(catalogueText(QStringLiteral("home"), QStringLiteral("NoPair"), index));
    ui->textEdit->setText(catalogueText(QStringLiteral("pair"), QStringLiteral("DialogPairTips"), index));
    startText = catalogueText(QStringLiteral("pair"), QStringLiteral("StartPair"), index);
    ui->MatchButton->setText(startText);
    pairingText = catalogueText(QStringLiteral("pair"), QStringLiteral("Pairing"), index);
    failText = catalogueText(QStringLiteral("pair"), QStringLiteral("PairFail"), index);
    successText = catalogueText(QStringLiteral("pair"), QStringLiteral("PairSuccess"), index);
}

void Match::WindowClosedSet()
{
    // The close button does nothing while a pairing runs.
    if (pairingActive)
        return;
    reject();
}

void Match::reject()
{
    // Escape, the close button and a window close all end the same way; none
    // of them interrupts a pairing whose result has not come yet.
    if (pairingActive)
        return;
    finishDialog();
    QDialog::reject();
}

void Match::finishDialog()
{
    // Runs once: reject and the destructor both end up here.
    if (finished)
        return;
    finished = true;
    restoreDevicePage();
    // Opened from the device list: look at the devices again (the paired
    // mouse now answers). A device page keeps its own callback.
    if (devicePageActive != 1)
        watchDevices(DeviceWatch::List);
    if (pairStatusTimer)
        pairStatusTimer->stop();
    if (pairUsbTimer)
        pairUsbTimer->stop();
    if (pairTextTimer)
        pairTextTimer->stop();
}

void Match::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
