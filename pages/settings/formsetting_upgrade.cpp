// The settings page's firmware upgrade: the readiness check, one state
// machine per part driven by a 1000 ms timer (receiver first, then the
// mouse), the version labels with their update marks, and what the flash
// reports do. The reports reach the page on the GUI thread (FirmwareFlash).

#include "pages/settings/formsetting.h"
#include "ui_formsetting.h"

#include "app/appglobals.h"
#include "app/configini.h"
#include "app/delays.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "device/devicestate.h"
#include "device/firmwarecheck.h"
#include "device/firmwareflash.h"
#include "device/firmwareplan.h"
#include "device/linkcontrols.h"
#include "device/upgraderecord.h"
#include "pages/settings/updaterepair.h"
#include "platform/hidusb/firmwareimage.h"

#include <QDir>
#include <QTimer>

namespace {

// One set for the whole process.
int receiverState = 0;
// The mouse part's state, with the same codes as receiverState. It is written by the timer steps,
// startFlash and onFlashFinished and read through firmwareupgrade.
int mouseState = 0;
// Set only when the readiness check is ready. With 1, a receiver success ends the run at once, and
// the value also scales the progress percentage.
int partsCount = 1;
// 0 or one of 1, 2, 4 and 8, the kinds runUpgradeStep searches. It is set by the plan,
// on_Receive_clicked, and used again by pairing.
int receiverKind = 0;
// Loaded in step 0 and passed to startFlash and recordFailure, so both name the MID the part began
// with.
int upgradeMid = 0;
// Set just before startFlash, so a failure report names the part that was flashing.
int upgradeTarget = 0;

// Any target other than the receiver counts as the mouse.
int &stateOf(int target)
{
    return target == firmwareTargetReceiver ? receiverState : mouseState;
}

// The bits from 8 upward. For example, id 0x1234 gives 0x12, so two entries with the same upper
// bits count as the same model.
int midOf(const DeviceAllInfo &entry)
{
    return entry.id >> 8;
}

// The mouse part's image: strictly newer than the mouse's version, or any
// sound image when the part repairs an interrupted mouse flash.
bool findMouseImage(bool repair, const QString &version, const QString &name, quint8 mid)
{
    // Both branches use upgradeCid, so step 0 loads it from the Option group before the first
    // search.
    if (repair)
        return findFirmwareImage(firmwareTargetMouse, QString(), name, quint8(upgradeCid.load()), mid);
    return firmwareplan::findNewerImage(firmwareTargetMouse, version, name, quint8(upgradeCid.load()), mid);
}

// A part starts: its timer drives it from step 0, and the device link's
// online check leaves the devices alone until the part has ended. Both
// update markers go, whatever the last run left on them.
void beginPart(QWidget *receiverMarker, QWidget *mouseMarker, QTimer *timer, int *step, bool *flashing)
{
    // upgradeRunning keeps endRunIfIdle from ending the run until stopUpgrade clears it.
    upgradeRunning = true;
    *step = 0;
    receiverMarker->hide();
    mouseMarker->hide();
    // Stays off until finishPart turns it back on.
    onlineCheckEnabled = false;
    timer->start();
    *flashing = true;
}

QString versionOfImage(const QByteArray &image)
{
    // The version comes from the image's own header rather than from the labels, so the label
    // shows what was written.
    hidusb::FirmwareImageInfo info;
    hidusb::readFirmwareHeader(reinterpret_cast<const unsigned char *>(image.constData()), std::size_t(image.size()),
                               &info);
    return firmwareVersionText(info.version);
}

} // namespace

namespace firmwareupgrade {

int receiverState()
{
    return ::receiverState;
}
int mouseState()
{
    return ::mouseState;
}
int partsCount()
{
    return ::partsCount;
}
bool receiverPartFlashing()
{
    return ::receiverState == 1;
}
bool mousePartFlashing()
{
    return ::mouseState == 1;
}
bool partFlashing()
{
    // True while either part is in state 1.
    return receiverPartFlashing() || mousePartFlashing();
}

} // namespace firmwareupgrade

// Both timers tick at UpgradeStepTick but start only in beginPart, and stopUpgrade stops both.
// Every page hears the flash signals; ownsFlash lets only the page that started a flash act on
// them.
void FormSetting::setUpUpgrade()
{
    dongleCheckTimer = new QTimer(this);
    dongleCheckTimer->setInterval(delays::ms(delays::Delay::UpgradeStepTick));
    connect(dongleCheckTimer, &QTimer::timeout, this, &FormSetting::onDongleCheckTimer);
    mouseCheckTimer = new QTimer(this);
    mouseCheckTimer->setInterval(delays::ms(delays::Delay::UpgradeStepTick));
    connect(mouseCheckTimer, &QTimer::timeout, this, &FormSetting::onMouseCheckTimer);
    FirmwareFlash *flash = FirmwareFlash::instance();
    connect(flash, &FirmwareFlash::progress, this, &FormSetting::onFlashProgress);
    connect(flash, &FirmwareFlash::finished, this, &FormSetting::onFlashFinished);
}

void FormSetting::upgradeTexts(int index)
{
    const auto home = [index](const char *key) {
        return catalogueText(QStringLiteral("home"), QLatin1String(key), index);
    };
    // Taken from the catalogue when the language changes; on_Receive_2_clicked and endRunIfIdle
    // compare against and show these stored texts.
    upgradeText = catalogueText(QStringLiteral("update"), QStringLiteral("Upgrade"), index);
    newTipsText = keyboardText(QStringLiteral("update"), QStringLiteral("newTips"), index);
    noUsbText = home("NoUSB");
    noReceiverText = home("NoRecieve");
    errorText = home("Error");
    noDeviceText = home("NoDevice");
    sameDeviceText = home("SameDevice");
    multiDongleText = home("MultiDongle");
    multiMouseText = home("MultiMouse");
}

void FormSetting::setConfirmLook()
{
    // Confirm.png, stretched over the button colour, marks that nothing is waiting.
    look::setSheet(ui->Receive_2, look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                                   {QStringLiteral("Confirm.png")}, look::Fit::Stretch, buttonColor));
}

void FormSetting::setWaitingLook()
{
    // WaitUpdate images with a hover state mark an update that is waiting.
    look::setSheet(ui->Receive_2, look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                                   look::buttonImages(QStringLiteral("WaitUpdate"), look::Hover),
                                                   look::Fit::Centre, buttonColor));
}

// The versions in the inputs are read from label_5 and label_7, so those labels must hold the
// current versions before the check. The plan's group, CID, kind and repair fields are copied even
// when the check refuses.
bool FormSetting::ChechIsUpDate()
{
    firmwareplan::UpgradeInputs in;
    in.devices = pageDevices.get();
    in.modelIndex = currentDevice.get().modelIndex;
    in.failRecord = upgraderecord::failParts();
    in.receiverVersion = ui->label_5->text();
    in.mouseVersion = ui->label_7->text();
    in.repairImageName = repairImageName;
    const firmwareplan::UpgradePlan plan = firmwareplan::planUpgrade(in);

    driveGroup = plan.driveGroup;
    upgradeCid = plan.cid;
    receiverKind = plan.receiverKind;
    mouseRepairPending = plan.mouseRepairPending;
    repairImageName = plan.repairImageName;
    // Without a newer-image result, the image name and both update flags keep their earlier
    // values.
    if (plan.newer) {
        receiverImageName = plan.newer->receiverImageName;
        mouseUpdateFlag = plan.newer->mouseNewer;
        receiverUpdateFlag = plan.newer->receiverNewer;
    }
    // The check only ever sets receiverSkipped; on_Receive_2_clicked clears it before asking.
    if (plan.receiverSkipped)
        receiverSkipped = true;
    // partsCount changes only on a ready plan, so a refused check leaves the previous run's count.
    if (plan.ready) {
        partsCount = plan.partsCount;
        return true;
    }
    if (updateRepairDialog) {
        updateRepairDialog->setMessage(upgradeMessage(plan.message));
        updateRepairDialog->showMessageView();
    }
    return false;
}

QString FormSetting::upgradeMessage(firmwareplan::Message message) const
{
    using firmwareplan::Message;
    // NotDevice and None fall through to an empty message.
    switch (message) {
    case Message::NoUsb:
        return noUsbText;
    case Message::NoRecieve:
        return noReceiverText;
    case Message::Error:
        return errorText;
    case Message::ErrorFile:
        // This text is looked up here on each call, unlike the others, which upgradeTexts stores.
        return catalogueText(QStringLiteral("home"), QStringLiteral("ErrorFile"));
    case Message::NoDevice:
        return noDeviceText;
    case Message::SameDevice:
        return sameDeviceText;
    case Message::MultiDongle:
        return multiDongleText;
    case Message::MultiMouse:
        return multiMouseText;
    case Message::NewTips:
        return newTipsText;
    case Message::NotDevice:
    case Message::None:
        break;
    }
    return QString();
}

void FormSetting::on_Receive_2_clicked()
{
    // Once the button shows the newest-firmware text a click does nothing. The isEmpty test keeps
    // an empty catalogue entry from matching an empty caption.
    if (ui->Receive_2->text() == newTipsText && !newTipsText.isEmpty())
        return;
    UpDateRepair *dialog = updateRepairDialog;
    if (!dialog)
        return;
    // Cleared first, so only this check can set it.
    receiverSkipped = false;
    look::centreOn(dialog, this, -75, -65);
    dialog->setModal(true);
    dialog->resetView();
    // Ready: the dialog opens on its start view. Skipped receiver: no dialog, and the button shows
    // the newest-firmware text. Any other refusal: the dialog opens on the message the check set.
    if (ChechIsUpDate()) {
        dialog->showReadyView();
        dialog->show();
    } else if (receiverSkipped) {
        ui->Receive_2->setText(newTipsText);
    } else {
        dialog->show();
    }
}

void FormSetting::SlotUpdateFrame(bool IsVis)
{
    // Opening runs exactly what a click on the upgrade button runs.
    if (IsVis)
        on_Receive_2_clicked();
    else if (updateRepairDialog)
        updateRepairDialog->close();
}

void FormSetting::SlotCheckUpdate()
{
    if (ChechIsUpDate() && updateRepairDialog)
        updateRepairDialog->showReadyView();
}

void FormSetting::on_Start()
{
    // Boot device counts start from zero for each run, since the receiver search adds to them.
    bootCountDM = bootCountD2M = bootCountD4M = bootCountD8M = 0;
    if (updateRepairDialog)
        updateRepairDialog->showFlashingView();
    // The run now waits for an outcome; the two part flags gather what each part ends with.
    m_runAwaitsOutcome = true;
    m_runPartNeverStarted = false;
    m_runPartFlashed = false;
    // driveGroup comes from the last readiness check.
    const int mid = ConfigIni::instance()->value(driveGroup, QStringLiteral("MID")).toInt();
    const bool receiverNewer = firmwareplan::findNewerImage(firmwareTargetReceiver, ui->label_5->text(),
                                                            repairImageName, quint8(upgradeCid.load()), quint8(mid));
    // With no newer receiver image and a mouse repair pending, the run goes straight to the mouse
    // part, and problems appear as a notice.
    if (!receiverNewer && mouseRepairPending) {
        reportWithNotice = true;
        on_Mouse_clicked();
    } else if (receiverState == 1 || mouseState == 1 || mouseFlashing || receiverSkipped) {
        if (receiverSkipped) {
            setConfirmLook();
            emit PostMsg::instance()->SigAddUpdate(0, false);
            emit PostMsg::instance()->SigAddUpdate(1, false);
            SlotContinue(0);
        }
    } else {
        beginPart(ui->toolButton_2, ui->toolButton_3, dongleCheckTimer, &upgradeStep, &receiverFlashing);
    }
    // Run last, so a start that began no part ends the run at once instead of leaving the dialog
    // waiting.
    endRunIfIdle();
}

void FormSetting::on_Receive_clicked()
{
    const DeviceAllInfo open = currentDevice.get();
    // Wireless: the kind comes from the link code. Cabled with exactly two page devices: from the
    // first receiver. Otherwise 0.
    if (!open.wired)
        receiverKind = receiverKindOf(open.linkCode);
    else if (pageDevices.get().size() == 2)
        receiverKind = firmwareplan::kindOfFirstReceiver(pageDevices.get());
    else
        receiverKind = 0;
    // The kind is still updated when the part does not start.
    if (receiverSkipped || mouseFlashing)
        return;
    beginPart(ui->toolButton_2, ui->toolButton_3, dongleCheckTimer, &upgradeStep, &receiverFlashing);
}

void FormSetting::on_Mouse_clicked()
{
    const DeviceAllInfo open = currentDevice.get();
    // A cabled mouse must be the first page device and share the open device's MID; otherwise the
    // run reports status 5 and nothing starts.
    if (open.wired) {
        const QList<DeviceAllInfo> devices = pageDevices.get();
        if (devices.isEmpty() || !devices.first().wired || midOf(devices.first()) != midOf(open)) {
            tellOutcome(5);
            return;
        }
    }
    // The mouse part waits while the receiver part is flashing; a skipped mouse only changes the
    // button's text.
    if (!mouseSkipped && !receiverFlashing) {
        beginPart(ui->toolButton_2, ui->toolButton_3, mouseCheckTimer, &upgradeStep, &mouseFlashing);
    } else if (mouseSkipped) {
        ui->Receive_2->setText(newTipsText);
    }
}

// The mouse follows a receiver that is done (2) or skipped (4), and the receiver follows the mouse
// the same way. For example, receiverState 2 with mouseUpdateFlag set starts the mouse part with a
// notice.
void FormSetting::SlotContinue(int)
{
    bootCountDM = bootCountD2M = bootCountD4M = bootCountD8M = 0;
    if (mouseUpdateFlag && (receiverState == 2 || receiverState == 4)) {
        reportWithNotice = true;
        on_Mouse_clicked();
    }
    if (receiverUpdateFlag && (mouseState == 2 || mouseState == 4)) {
        reportWithNotice = true;
        on_Receive_clicked();
    }
}

void FormSetting::onDongleCheckTimer()
{
    // The receiver's current version is whatever label_5 shows at this tick.
    runUpgradeStep(upgradeStep, firmwareTargetReceiver, ui->label_5->text());
}

void FormSetting::onMouseCheckTimer()
{
    runUpgradeStep(upgradeStep, firmwareTargetMouse, ui->label_7->text());
}

void FormSetting::runUpgradeStep(int step, int target, const QString &version)
{
    ConfigIni *config = ConfigIni::instance();
    // Example: modelIndex 0 reads the group "Drive1".
    const QString group = QStringLiteral("Drive%1").arg(currentDevice.get().modelIndex + 1);
    const int mid = config->value(group, QStringLiteral("MID")).toInt();
    const bool mouse = target == firmwareTargetMouse;
    int &state = stateOf(target);
    const QList<DeviceAllInfo> devices = pageDevices.get();
    const DeviceAllInfo open = currentDevice.get();

    // Steps 0 to 3 run one per tick; any larger step, set to 4 by every exit, ends the part.
    switch (step) {
    case 0: {
        // The CID is reloaded at the start of every part, so an edited Option group takes effect
        // on the next part.
        upgradeCid = config->value(QStringLiteral("Option"), QStringLiteral("CID")).toInt();
        upgradeMid = mid;
        bool found = false;
        if (mouse) {
            found = findMouseImage(mouseRepairPending, version, config->value(group, QStringLiteral("MM")),
                                   quint8(upgradeMid));
        } else {
            receiverPaths.clear();
            // Kind 1 is searched even with an empty image name, while the other kinds need a name.
            // A found image adds to the matching boot count.
            const auto search = [&](int kind, int *bootCount) {
                const QString name = config->value(group, receiverImageKey(kind));
                if (kind != 1 && name.isEmpty())
                    return;
                found = findFirmwareImage(firmwareTargetReceiver, QString(), name, quint8(upgradeCid.load()),
                                          quint8(upgradeMid));
                if (found)
                    firmwarepart::countBootDevices(firmwareImages.first(), bootCount);
            };
            int *counts[] = {&bootCountDM, &bootCountD2M, &bootCountD4M, &bootCountD8M};
            const int kinds[] = {1, 2, 4, 8};
            // order walks the kinds 4, 8, 2, 1 but searches only the one equal to receiverKind.
            // For example, kind 8 takes order 3 and counts into bootCountD8M.
            for (int order : {2, 3, 1, 0})
                if (receiverKind == kinds[order])
                    search(kinds[order], counts[order]);
            // If the open device is cabled, every wireless page entry counts as a receiver;
            // otherwise only the open device's own path does.
            for (const DeviceAllInfo &entry : devices)
                if (!entry.wired && (open.wired || entry.path == open.path))
                    receiverPaths << entry.path;
        }
        // With kind 0 a missing image does not skip here; step 1 searches again with kind 1's key.
        if (!found && receiverKind != 0) {
            state = 4;
            mouse ? finishMousePart() : finishReceiverPart();
            (mouse ? mouseSkipped : receiverSkipped) = true;
            upgradeStep = 4;
        } else {
            upgradeStep = 1;
        }
        break;
    }
    case 1: {
        // Exactly one device must be found. For the mouse: cabled entries plus one for a pending
        // repair. For the receiver: paths plus all boot counts. One path and bootCountD2M 1 give
        // 2, so the part stops with the same-device text.
        int count = 0;
        if (mouse) {
            for (const DeviceAllInfo &entry : devices)
                count += entry.wired;
            count += mouseRepairPending;
        } else {
            count = receiverPaths.size() + bootCountDM + bootCountD2M + bootCountD4M + bootCountD8M;
        }
        if (count != 1) {
            state = 0;
            m_runPartNeverStarted = true;
            mouse ? finishMousePart() : finishReceiverPart();
            if (reportWithNotice) {
                if (!updateWarning)
                    updateWarning = new UpDateWarning(nullptr);
                look::centreOn(updateWarning, this, -75, -65);
                updateWarning->setModal(true);
                // 0 found: warningText for the mouse, noDeviceText for the receiver. More than one
                // found: sameDeviceText.
                updateWarning->setText(count == 0 ? (mouse ? warningText : noDeviceText) : sameDeviceText);
                updateWarning->show();
                reportWithNotice = false;
            } else {
                (mouse ? ui->toolButton_3 : ui->toolButton_2)->show();
            }
            upgradeStep = 4;
            break;
        }
        bool found = false;
        if (mouse) {
            found =
                findMouseImage(mouseRepairPending, version, config->value(group, QStringLiteral("MM")), quint8(mid));
        } else {
            int kind = receiverKind;
            // A receiver in boot mode takes the kind of the first count equal to 1, and 8
            // otherwise. For example, bootCountD4M 1 gives kind 4.
            if (bootCountDM + bootCountD2M + bootCountD4M + bootCountD8M > 0) {
                kind = bootCountDM == 1 ? 1 : bootCountD2M == 1 ? 2 : bootCountD4M == 1 ? 4 : 8;
                found =
                    findFirmwareImage(firmwareTargetReceiver, QString(), config->value(group, receiverImageKey(kind)),
                                      quint8(upgradeCid.load()), quint8(mid));
            } else {
                // The receiver's own answer is the freshest version; when it
                // cannot be asked, the version listed for it still holds.
                // Without either nothing is flashed: an unknown version is
                // no reason to write an equal or older image over it.
                QString current = version;
                // Here the count check left exactly one path and no boot devices, so
                // receiverPaths.first() exists.
                if (kind == 4 || kind == 8 || kind == 2) {
                    int v = 0;
                    if (readReceiverVersion(receiverPaths.first(), &v))
                        current = firmwareVersionText(quint32(v));
                }
                // Kind 0 looks up kind 1's image key.
                found = firmwareplan::findNewerImage(firmwareTargetReceiver, current,
                                                     config->value(group, receiverImageKey(kind == 0 ? 1 : kind)),
                                                     quint8(upgradeCid.load()), quint8(mid));
            }
        }
        if (!found) {
            state = 4;
            mouse ? finishMousePart() : finishReceiverPart();
            (mouse ? mouseSkipped : receiverSkipped) = true;
            upgradeStep = 4;
            break;
        }
        upgradeTarget = target;
        startFlash(target);
        upgradeStep = 2;
        break;
    }
    case 2:
        // The part counts as flashing from before the library was asked;
        // this step only moves on.
        upgradeStep = 3;
        break;
    case 3:
        // Step 3 repeats each tick while the part is in state 1; onFlashFinished changing the
        // state moves it on to the end.
        if (state != 1)
            upgradeStep = 4;
        break;
    // The part is marked as no longer flashing before finishPart, so the follow-on checks see it
    // as ended.
    default: {
        if (mouse) {
            mouseFlashing = false;
            finishMousePart();
        } else {
            receiverFlashing = false;
            finishReceiverPart();
        }
        reportWithNotice = false;
        // Both timers stop before the next part, because beginPart will restart one and set
        // upgradeRunning again.
        stopUpgrade();
        if (!mouse) {
            // After the receiver, a pending mouse repair takes priority over the update flags
            // SlotContinue reads.
            if (mouseRepairPending) {
                reportWithNotice = true;
                on_Mouse_clicked();
            } else {
                SlotContinue(0);
            }
        }
        endRunIfIdle();
        break;
    }
    }
}

// The part counts as flashing before the library is asked, so not even its
// first report can come too early.
void FormSetting::startFlash(int target)
{
    stateOf(target) = 1;
    ownsFlash = true;
    // Record::Replace stores the repair record for this target, kind, CID and MID before writing;
    // a true result means the flash began.
    if (firmwarepart::start(firmwareImages.value(0), {target, receiverKind, upgradeCid.load(), upgradeMid},
                            firmwarepart::Record::Replace))
        return;
    // The record that makes a repair possible could not be stored: nothing
    // is flashed, and the dialog says why. The part ends as a failed one,
    // but with no marker and no record: the device was not touched.
    ownsFlash = false;
    // Both flags are cleared so that SlotContinue starts no follow-on part.
    mouseUpdateFlag = false;
    receiverUpdateFlag = false;
    // A repair waiting for its turn would meet the same unwritable folder.
    mouseRepairPending = false;
    stateOf(target) = 3;
    // Status 7 tells the dialog the run ended without touching the device.
    tellOutcome(7);
}

void FormSetting::onFlashProgress(int percent)
{
    if (!ownsFlash)
        return;
    // Whether the mouse is flashing tells overallPercent which half of a two-part run the
    // percentage belongs to.
    const bool mouse = mouseState == 1;
    if (receiverState != 1 && !mouse)
        return;
    // Status 0 marks a progress report, not an end.
    emit PostMsg::instance()->SigProgress(firmwarepart::overallPercent(percent, partsCount, mouse), 0);
}

void FormSetting::onFlashFinished(bool success)
{
    if (!ownsFlash)
        return;
    ownsFlash = false;
    PostMsg *hub = PostMsg::instance();
    if (success) {
        const QString text = versionOfImage(firmwareImages.value(0));
        m_runPartFlashed = true;
        if (receiverState == 1) {
            receiverState = 2;
            // With two parts the receiver's success is not the end; the mouse part follows and
            // reports the end.
            if (partsCount == 1)
                tellOutcome(2);
            emit hub->SigLabelText(0, text);
        } else if (mouseState == 1) {
            mouseState = 2;
            ConfigIni *config = ConfigIni::instance();
            // The new mouse version is stored under the Option CID and the run's MID.
            upgraderecord::storeMouseVersion(config->value(QStringLiteral("Option"), QStringLiteral("CID")),
                                             config->value(driveGroup, QStringLiteral("MID")), text);
            tellOutcome(2);
            emit hub->SigLabelText(1, text);
        }
        // A success removes any stored failure, so the next readiness check does not plan a
        // repair.
        upgraderecord::removeFail();
        return;
    }
    // The fail marker and the failure record are what later planning reads to offer a repair. Both
    // flags are cleared so no follow-on part starts.
    upgraderecord::createFailMarker();
    mouseUpdateFlag = false;
    receiverUpdateFlag = false;
    if (receiverState == 1)
        receiverState = 3;
    if (mouseState == 1)
        mouseState = 3;
    tellOutcome(1);
    firmwarepart::recordFailure({upgradeTarget, receiverKind, upgradeCid.load(), upgradeMid});
}

void FormSetting::tellOutcome(int status)
{
    // Cleared on every report, so endRunIfIdle does nothing afterwards for this run.
    m_runAwaitsOutcome = false;
    emit PostMsg::instance()->SigProgress(0, status);
}

// The dialog shows how a run went only when a flash reports its end; a run
// whose parts all ended without one (a part that found no single device to
// flash, or parts that turned out to need nothing) would leave it waiting
// for ever, with its close refused. Such a run ends here instead.
void FormSetting::endRunIfIdle()
{
    // Returns while a part is still running or flashing, or once an outcome has been told.
    if (!m_runAwaitsOutcome || upgradeRunning || receiverState == 1 || mouseState == 1)
        return;
    if (m_runPartNeverStarted) {
        // As after a failed flash; with the receiver done, its half stays.
        tellOutcome(m_runPartFlashed ? 5 : 1);
    } else if (m_runPartFlashed) {
        tellOutcome(2);
    } else {
        // Every part already runs the newest image: as the readiness check
        // says when it finds nothing newer.
        m_runAwaitsOutcome = false;
        ui->Receive_2->setText(newTipsText);
        if (updateRepairDialog) {
            updateRepairDialog->setMessage(newTipsText);
            updateRepairDialog->showMessageView();
        }
    }
}

void FormSetting::finishReceiverPart()
{
    finishPart(firmwareTargetReceiver);
}

void FormSetting::finishMousePart()
{
    finishPart(firmwareTargetMouse);
}

void FormSetting::finishPart(int target)
{
    const bool mouse = target == firmwareTargetMouse;
    const int state = stateOf(target);
    QToolButton *marker = mouse ? ui->toolButton_3 : ui->toolButton_2;
    // Each part's end turns the online check back on, whatever its state.
    onlineCheckEnabled = true;
    PostMsg *hub = PostMsg::instance();
    // Done and skipped parts clear both update marks. Only a done part clears its own update flag;
    // a skipped mouse also gets the newest-firmware text.
    if (state == 4 || state == 2) {
        marker->hide();
        if (state == 4 && mouse)
            ui->Receive_2->setText(newTipsText);
        setConfirmLook();
        emit hub->SigAddUpdate(0, false);
        emit hub->SigAddUpdate(1, false);
        if (state == 2)
            (mouse ? mouseUpdateFlag : receiverUpdateFlag) = false;
    } else if (state == 1) {
        // Still flashing: the record stays until the library says it is done.
        marker->hide();
    }
    // Any part that finishes leaves upgradeStep at 4, so the next tick takes the end step.
    upgradeStep = 4;
}

void FormSetting::refreshVersions(bool checkUpdates)
{
    const DeviceAllInfo open = currentDevice.get();
    QString receiverText = open.receiverVersion;
    // For an online cabled device the receiver version comes only from a wireless entry with a
    // receiver ID, and only when the page lists exactly two devices; otherwise it stays empty.
    if (open.online && open.wired) {
        receiverText.clear();
        const QList<DeviceAllInfo> devices = pageDevices.get();
        if (devices.size() == 2) {
            for (const DeviceAllInfo &entry : devices) {
                if (!entry.receiverId.isEmpty() && !entry.wired) {
                    receiverText = entry.receiverVersion;
                    break;
                }
            }
        }
    }
    // An offline device shows no mouse version.
    const QString mouseText = open.online ? open.mouseVersion : QString();
    if (checkUpdates) {
        int kind = 0;
        if (!open.wired)
            kind = receiverKindOf(open.linkCode);
        else if (pageDevices.get().size() == 2)
            kind = firmwareplan::kindOfFirstReceiver(pageDevices.get());
        // Without the firmware folder no update check runs, and the marks and flags keep their
        // values.
        if (QDir(firmwareImageFolder()).exists()) {
            mouseUpdateFlag = checkFirmwareUpdate(firmwareTargetMouse, mouseText, kind);
            receiverUpdateFlag = checkFirmwareUpdate(firmwareTargetReceiver, receiverText, kind);
            // In these signals index 0 is the mouse and 1 the receiver, the reverse of
            // SigLabelText.
            emit PostMsg::instance()->SigAddUpdate(0, mouseUpdateFlag);
            emit PostMsg::instance()->SigAddUpdate(1, receiverUpdateFlag);
            if (!mouseUpdateFlag && !receiverUpdateFlag) {
                emit PostMsg::instance()->SigUpdateFrame(false);
                setConfirmLook();
            } else {
                setWaitingLook();
                // The labels are filled before SigUpdateFrame(true), because a readiness check it
                // starts reads them.
                ui->label_5->setText(receiverText);
                ui->label_7->setText(mouseText);
                emit PostMsg::instance()->SigUpdateFrame(true);
            }
        }
    }
    // The labels are always set, and SigAddVer uses 1 for the receiver and 0 for the mouse.
    ui->label_5->setText(receiverText);
    emit PostMsg::instance()->SigAddVer(1, receiverText);
    ui->label_7->setText(mouseText);
    emit PostMsg::instance()->SigAddVer(0, mouseText);
}

void FormSetting::SetVer(int index)
{
    // 0 refreshes versions and checks for updates, 1 and 2 hide one marker, 3 resets the caption,
    // 4 and 5 also clear the skip and flashing flags (5 refreshes without checking), and 6 empties
    // both versions.
    switch (index) {
    case 0:
        refreshVersions(true);
        break;
    case 1:
        ui->toolButton_2->hide();
        break;
    case 2:
        ui->toolButton_3->hide();
        break;
    case 3:
        ui->Receive_2->setText(upgradeText);
        break;
    case 4:
    case 5:
        ui->Receive_2->setText(upgradeText);
        ui->toolButton_2->hide();
        ui->toolButton_3->hide();
        receiverSkipped = mouseSkipped = mouseFlashing = receiverFlashing = false;
        if (index == 5)
            refreshVersions(false);
        break;
    case 6:
        ui->label_5->clear();
        ui->label_7->clear();
        emit PostMsg::instance()->SigAddVer(1, QString());
        emit PostMsg::instance()->SigAddVer(0, QString());
        break;
    default:
        break;
    }
}

void FormSetting::SetVerText()
{
    ui->Receive_2->setText(newTipsText);
}

void FormSetting::waitMs(int ms)
{
    // Events keep running during the wait, so timers and hub slots can fire inside it.
    waitWithEvents(ms);
}

void FormSetting::setUpgradeRunning()
{
    upgradeRunning = true;
}

void FormSetting::stopUpgrade()
{
    // Needs the timers from setUpUpgrade, which the constructor runs.
    dongleCheckTimer->stop();
    mouseCheckTimer->stop();
    upgradeRunning = false;
}

bool FormSetting::pairMiceToReceiver()
{
    // Uses the receiverKind of the last plan or part start.
    return m_pairing.pairMiceToReceiver(pageDevices.get(), receiverKind);
}

void FormSetting::writeStoredIdToMice()
{
    m_pairing.writeStoredIdToMice(pageDevices.get(), receiverKind);
}
