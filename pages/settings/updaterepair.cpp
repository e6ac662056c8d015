/*
 * Runs the firmware repair dialog and the process-wide repair chain behind it. The device list
 * asks through settingsListPageDialogs() to show the dialog, which resets its view and emits
 * SigRepairCheckUpdate; the slot runs checkRepair(), which fills the shared chain from
 * firmwareplan::planRepair(). The start button leads to startUpgrade() and flashPart(): the
 * receiver is flashed as phase 0, and onRepairFinished() may go on to the mouse as phase 1.
 * Outcomes travel back as PostMsg signals (SigAutoRepair, SigProgress, SigAutoRepairProgress) to
 * the dialog's slots. While repairRunning or chain.flashing is set, the close and start buttons do
 * nothing.
 */
#include "pages/settings/updaterepair.h"
#include "ui_updaterepair.h"

#include "app/appglobals.h"
#include "app/configini.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "device/devicestate.h"
#include "device/firmwarecheck.h"
#include "device/firmwareflash.h"
#include "device/firmwareplan.h"
#include "device/linkcontrols.h"
#include "device/list/dialogchange.h"
#include "device/receiverpairing.h"
#include "device/upgraderecord.h"
#include "pages/settings/repair.h"
#include "platform/desktop/dialogflags.h"
#include "platform/hidusb/firmwareimage.h"

#include <QKeySequence>

// The one dialog the list page shows. showRepairDialog() creates it on first use and hides it
// between uses; the destructor clears this pointer when that instance goes.
UpDateRepair *updateRepairDialog = nullptr;

namespace {

class SettingsListPageDialogs final : public ListPageDialogs
{
public:
    bool askPairAgain(QWidget *page) override
    {
        // A stack dialog with no parent, run modally; the answer is whether the user accepted it.
        RePair question(nullptr);
        look::centreOn(&question, page);
        question.exec();
        return question.accepted;
    }

    void showRepairDialog(QWidget *page) override
    {
        // Created once and reused, so the chain's signals always reach the same dialog.
        if (!updateRepairDialog) {
            updateRepairDialog = new UpDateRepair(nullptr);
            updateRepairDialog->hide();
        }
        look::centreOn(updateRepairDialog, page);
        // The view is reset before the check is asked for, so a message or ready view from the
        // check lands on a cleared dialog.
        updateRepairDialog->resetView();
        updateRepairDialog->setModal(true);
        // Reaches SlotRepairCheckUpdate(), which runs checkRepair() and shows the ready view when
        // the plan allows a start.
        emit PostMsg::instance()->SigRepairCheckUpdate();
        updateRepairDialog->show();
    }
};

} // namespace

ListPageDialogs &settingsListPageDialogs()
{
    // A function-local static, so every caller gets the same instance.
    static SettingsListPageDialogs dialogs;
    return dialogs;
}

namespace {

// The repair values, one set for the whole process.
struct RepairChain
{
    // The failure record as the last plan read it.
    QStringList record;
    bool flashing = false;  // the library reported progress of the running part
    bool ownsFlash = false; // the running flash is the repair's
    bool plain = false;     // started without a failure record (startUpdate)
    int phase = 0;          // 0 receiver, 1 mouse
    int failedPhase = -1;   // part the record names: 0 receiver, 1 mouse
    // Receiver kind, passed into every part and to the pairing calls.
    int kind = 0;
    int cid = 0;
    int mid = 0;
    QString mouseName;
    QString receiverName;
    // How many parts the repair flashes; overallPercent() uses it to turn one part's percent into
    // the whole repair's.
    int partsCount = 1;
};

RepairChain chain;

// What the dialog's own pairing learnt, one for the whole process.
ReceiverPairing repairPairing;

int targetOfPhase(int phase)
{
    // Phase 0 maps to the receiver target; any other phase maps to the mouse.
    return phase == 0 ? firmwareTargetReceiver : firmwareTargetMouse;
}

// Undoes what startUpgrade() and flashPart() set, including the online check startUpgrade() turned
// off. It leaves chain.phase as it is.
void endChain()
{
    repairRunning = false;
    chain.flashing = false;
    chain.ownsFlash = false;
    onlineCheckEnabled = true;
}

firmwarepart::Part partOfPhase(int phase)
{
    return {targetOfPhase(phase), chain.kind, chain.cid, chain.mid};
}

// The failure view, the repair button shown again, and a closable dialog.
void reportRepairFailure()
{
    PostMsg *hub = PostMsg::instance();
    emit hub->SigAutoRepair(1);
    emit hub->SigUpDateButton(false);
    // Code 6 makes SlotProgress() show the failure text with OK and Cancel usable.
    emit hub->SigProgress(0, 6);
}

void failChain()
{
    // The part that was being flashed is the one to repair next time.
    firmwarepart::recordFailure(partOfPhase(chain.phase));
    endChain();
    reportRepairFailure();
}

void succeedChain()
{
    PostMsg *hub = PostMsg::instance();
    endChain();
    emit hub->SigAutoRepair(0);
    emit hub->SigUpDateButton(true);
    // Code 2 shows the success text and sets the bar to 100, which closeAfterFlash() takes as a
    // finished flash.
    emit hub->SigProgress(0, 2);
}

// Flashes entry 0 of repairImages as the part of `phase`. A record already
// there stays as it is: it names the part that failed first, which only its
// own success clears.
void flashPart(int phase)
{
    chain.phase = phase;
    chain.ownsFlash = true;
    chain.flashing = false;
    // KeepExisting keeps a record that is already stored. start() returning false means no record
    // could be stored, so nothing was flashed.
    if (firmwarepart::start(repairImages.value(0), partOfPhase(phase), firmwarepart::Record::KeepExisting))
        return;
    // No record to repair from could be stored: nothing is flashed.
    chain.ownsFlash = false;
    endChain();
    PostMsg *hub = PostMsg::instance();
    emit hub->SigAutoRepair(1);
    emit hub->SigUpDateButton(false);
    // Code 7 shows the not-stored text, not the flash failure text.
    emit hub->SigProgress(0, 7);
}

void onRepairProgress(int percent)
{
    // FirmwareFlash is shared, so progress from a flash the repair did not start is ignored.
    if (!chain.ownsFlash)
        return;
    // From the first report on, both close buttons ignore clicks until the part finishes.
    chain.flashing = true;
    emit PostMsg::instance()->SigAutoRepairProgress(
        firmwarepart::overallPercent(percent, chain.partsCount, chain.phase == 1));
}

void onRepairFinished(bool success)
{
    if (!chain.ownsFlash)
        return;
    // Ownership is cleared before a next part starts; flashPart(1) sets it again.
    chain.ownsFlash = false;
    chain.flashing = false;
    if (!success) {
        failChain();
        return;
    }
    const QStringList parts = upgraderecord::failParts();
    // The record is removed only when its four fields name the target just flashed, so a record
    // for the mouse outlives a receiver success.
    if (parts.size() == 4 && parts.at(0).toInt() == targetOfPhase(chain.phase))
        upgraderecord::removeFail();
    // A plain update flashes only the receiver, and phase 1 is always the last part.
    if (chain.phase == 1 || chain.plain) {
        succeedChain();
        return;
    }
    // The receiver is done; the mouse follows when there is an image for it
    // and either the record named it or a cabled mouse of the model is listed.
    bool cabledMouse = false;
    for (const DeviceAllInfo &entry : listPageDevices())
        cabledMouse |= entry.wired && (entry.id >> 8) == chain.mid;
    if (findRepairImage(firmwareTargetMouse, QString(), chain.mouseName, quint8(chain.cid), quint8(chain.mid))
        && (chain.failedPhase == 1 || cabledMouse)) {
        flashPart(1);
        return;
    }
    succeedChain();
}

void connectChain()
{
    // Every dialog construction calls this, but the connections are made only once, so one
    // finished signal is never handled twice.
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    FirmwareFlash *flash = FirmwareFlash::instance();
    // The flash object is the context, so the connections last as long as it does, not as long as
    // any dialog.
    QObject::connect(flash, &FirmwareFlash::progress, flash, &onRepairProgress);
    QObject::connect(flash, &FirmwareFlash::finished, flash, &onRepairFinished);
}

} // namespace

namespace firmwarerepair {

bool running()
{
    return repairRunning;
}

} // namespace firmwarerepair

UpDateRepair::UpDateRepair(QWidget *parent) : QDialog(parent), ui(new Ui::UpDateRepair)
{
    ui->setupUi(this);
    // Buttons, progress bar and message line stay hidden until a view shows them.
    ui->NewHong->hide();
    ui->progressBar_2->hide();
    ui->NewHong_2->hide();
    ui->ToolText_2->hide();
    pictureDir = look::noticePictureDir();
    setWindowFlags(dialogWindowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);

    look::setSheet(ui->ToolText, look::colorSheet(QStringLiteral("#ToolText"), look::Role::Label,
                                                  QStringLiteral("background-color:rgba(0,0,0,0);")));
    look::setSheet(ui->ToolText_2, QStringLiteral("#ToolText_2{color: rgb(255,0,0);background-color:rgba(0,0,0,0);}"));
    const QString button = look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                            look::Images(QStringLiteral("ok_nr.png"), QStringLiteral("ok_enter.png")),
                                            look::Fit::Stretch, look::rgb(look::Role::Button));
    look::setSheet(ui->NewHong, button);
    look::setSheet(ui->NewHong_2, button);
    look::setSheet(ui->CloseButton,
                   look::imageSheet(QStringLiteral("QToolButton"), pictureDir,
                                    look::buttonImages(QStringLiteral("Close"), look::Hover | look::Click)));
    look::setSheet(ui->AutoRepair, look::imageSheet(QStringLiteral("#AutoRepair"), pictureDir,
                                                    {QStringLiteral("BackGround.png")}, look::Fit::Stretch));

    PostMsg *hub = PostMsg::instance();
    connect(hub, &PostMsg::SigAutoRepair, this, &UpDateRepair::SlotAutoRepair);
    connect(hub, &PostMsg::SigAutoRepairProgress, this, &UpDateRepair::SlotAutoRepairProgress);
    connect(hub, &PostMsg::SigProgress, this, &UpDateRepair::SlotProgress);
    connect(hub, &PostMsg::SigRepairCheckUpdate, this, &UpDateRepair::SlotRepairCheckUpdate);
    connect(hub, &PostMsg::SigAllLanguage, this, &UpDateRepair::SlotAllLanguage);
    connectChain();
    // Fills the cached texts at once; later on_NewHong_2_clicked() compares button text against
    // okText.
    SlotAllLanguage(languageIndex);
    look::scaleToScreen(this);
    watchNoticeTexts(this, texts());
}

UpDateRepair::~UpDateRepair()
{
    // Only the global instance clears the pointer and the shown flag; another instance leaves them
    // alone.
    if (updateRepairDialog == this) {
        updateRepairDialog = nullptr;
        updateRepairDialogShown = false;
    }
}

void UpDateRepair::showEvent(QShowEvent *event)
{
    // updateRepairDialogShown follows the visibility of the global instance only.
    if (updateRepairDialog == this)
        updateRepairDialogShown = true;
    QDialog::showEvent(event);
}

void UpDateRepair::hideEvent(QHideEvent *event)
{
    if (updateRepairDialog == this)
        updateRepairDialogShown = false;
    QDialog::hideEvent(event);
}

const NoticeTexts &UpDateRepair::texts()
{
    // Each entry names the widget, catalogue section and key; listedText() looks entries up by
    // key, so SlotAllLanguage() reads them by key only.
    static const NoticeTexts list = {
        {"ToolText", "home", "WarnUpdate"},
        // The message line: the flash's warning and outcome, and why a flash
        // cannot start (the settings page's check among them).
        {"ToolText_2", "home", "WarnUpdate"},
        {"ToolText_2", "home", "ReadyUpdate"},
        {"ToolText_2", "home", "NotDevice"},
        {"ToolText_2", "home", "NoDevice"},
        {"ToolText_2", "home", "SameDevice"},
        {"ToolText_2", "home", "NoRecieve"},
        {"ToolText_2", "home", "NoUSB"},
        {"ToolText_2", "home", "Error"},
        {"ToolText_2", "home", "ErrorFile"},
        {"ToolText_2", "home", "MultiDongle"},
        {"ToolText_2", "home", "MultiMouse"},
        {"ToolText_2", "update", "newTips", true},
        {"ToolText_2", "update", "DialogUpgradeFail"},
        {"ToolText_2", "update", "DialogUpgradeSuccess"},
        {"ToolText_2", "update", "DialogUpgradeNotStored"},
        {"NewHong", "common", "Cancel"},
        {"NewHong_2", "update", "DialogUpgradeStart"},
        {"NewHong_2", "common", "OK"},
    };
    return list;
}

void UpDateRepair::SlotAllLanguage(int index)
{
    // Every text is cached per language so views built later, and the okText comparison, use the
    // current language.
    const auto text = [index](const char *key) { return listedText(texts(), key, index); };
    warnText = text("WarnUpdate");
    startText = text("DialogUpgradeStart");
    notDeviceText = text("NotDevice");
    sameDeviceText = text("SameDevice");
    failText = text("DialogUpgradeFail");
    successText = text("DialogUpgradeSuccess");
    notStoredText = text("DialogUpgradeNotStored");
    cancelText = text("Cancel");
    okText = text("OK");
    noReceiveText = text("NoRecieve");
    noUsbText = text("NoUSB");
    errorFileText = text("ErrorFile");
    multiDongleText = text("MultiDongle");
    multiMouseText = text("MultiMouse");
    readyText = text("ReadyUpdate");
    // Only the fixed warning line is set here; the message line keeps its text until a view or
    // slot changes it.
    ui->ToolText->setText(warnText);
}

void UpDateRepair::setShortcuts()
{
    // Return starts or confirms, Escape cancels.
    ui->NewHong_2->setShortcut(QKeySequence(Qt::Key_Return));
    ui->NewHong->setShortcut(QKeySequence(Qt::Key_Escape));
}

// The views that wait for the user: `action` on "NewHong_2" (start or OK),
// Cancel and the close button usable, no progress bar.
void UpDateRepair::showChoice(const QString &action)
{
    // The same button is start or OK; on_NewHong_2_clicked() tells them apart by its text.
    ui->NewHong_2->setText(action);
    ui->NewHong_2->show();
    ui->NewHong->show();
    ui->NewHong->setEnabled(true);
    ui->CloseButton->show();
    ui->CloseButton->setEnabled(true);
    ui->ToolText_2->show();
    ui->progressBar_2->hide();
    setShortcuts();
}

void UpDateRepair::resetView()
{
    ui->NewHong->setText(cancelText);
    // Clears the message and the bar, then shows the start choice.
    ui->ToolText_2->clear();
    ui->progressBar_2->setValue(0);
    showChoice(startText);
}

void UpDateRepair::showReadyView()
{
    ui->NewHong->setText(cancelText);
    ui->ToolText_2->setText(readyText);
    showChoice(startText);
}

void UpDateRepair::showMessageView()
{
    showChoice(okText);
}

void UpDateRepair::showFlashingView()
{
    // Both buttons go and the close button stays visible but disabled, so the user cannot act
    // during a flash; the click handlers also check the running flags.
    ui->NewHong_2->hide();
    ui->NewHong->hide();
    ui->NewHong->setEnabled(false);
    ui->CloseButton->show();
    ui->CloseButton->setEnabled(false);
    ui->ToolText_2->setText(warnText);
    ui->ToolText_2->show();
    ui->progressBar_2->setValue(0);
    ui->progressBar_2->show();
    setShortcuts();
}

void UpDateRepair::setMessage(const QString &text)
{
    ui->ToolText_2->setText(text);
}

void UpDateRepair::hideCancelAndProgress()
{
    // Hides Cancel and the progress bar and leaves everything else as it is.
    ui->NewHong->hide();
    ui->progressBar_2->hide();
}

void UpDateRepair::say(const QString &text)
{
    // A message the user can only acknowledge: the button becomes OK.
    ui->ToolText_2->setText(text);
    showMessageView();
}

void UpDateRepair::SlotProgress(int schedue, int Discrib)
{
    // Discrib picks the view: 0 sets the bar to schedue; 1, 2 and 7 end a flash with the fail,
    // success or not-stored text; 3 hides Cancel; 4 hides Cancel and zeroes the bar; 5 sets the
    // bar to 50 and then shows the failure view of 6. Other codes change nothing but the
    // shortcuts. For example succeedChain() sends (0, 2): OK, success text and the bar at 100.
    switch (Discrib) {
    case 0:
        ui->progressBar_2->setValue(schedue);
        break;
    case 1:
    case 2:
    case 7: // not started: the record for a repair could not be stored
        ui->NewHong_2->setText(okText);
        ui->NewHong->show();
        ui->NewHong_2->show();
        ui->ToolText_2->setText(Discrib == 1 ? failText : Discrib == 2 ? successText : notStoredText);
        ui->ToolText_2->show();
        if (Discrib == 2)
            ui->progressBar_2->setValue(100);
        ui->CloseButton->setEnabled(true);
        ui->NewHong->setEnabled(true);
        break;
    case 3:
        ui->NewHong->hide();
        break;
    case 4:
        ui->NewHong->hide();
        ui->progressBar_2->setValue(0);
        break;
    case 5:
        // The mouse part could not start: the receiver's half is done.
        ui->progressBar_2->setValue(50);
        Q_FALLTHROUGH();
    case 6:
        // A failed repair: the user closes the dialog and may start again
        // from the device list.
        ui->NewHong_2->setText(okText);
        ui->NewHong_2->show();
        ui->ToolText_2->setText(failText);
        ui->ToolText_2->show();
        ui->NewHong->show();
        ui->CloseButton->setEnabled(true);
        ui->NewHong->setEnabled(true);
        break;
    default:
        break;
    }
    setShortcuts();
}

void UpDateRepair::SlotAutoRepair(int index)
{
    // 0 means success; any other index shows the failure text.
    ui->ToolText_2->setText(index == 0 ? successText : failText);
    ui->NewHong_2->setText(okText);
    setShortcuts();
    ui->NewHong->show();
}

void UpDateRepair::SlotAutoRepairProgress(int index)
{
    ui->progressBar_2->setValue(index);
}

void UpDateRepair::SlotRepairCheckUpdate()
{
    // When the check does not pass, checkRepair() has already shown its message.
    if (checkRepair())
        showReadyView();
}

void UpDateRepair::closeAfterFlash()
{
    // A visible bar means the dialog went through a flash. At 100 it succeeded, so the new version
    // is announced before closing.
    if (ui->progressBar_2->isVisible()) {
        if (ui->progressBar_2->value() == 100) {
            emit PostMsg::instance()->SigSetNewVer();
            close();
            return;
        }
        // After a flash that did not reach 100, the main dialog is sent to page 0 when a device
        // page is active.
        if (devicePageActive != 0)
            emit PostMsg::instance()->SigChangeMainDialog(0);
    }
    close();
}

void UpDateRepair::on_CloseButton_clicked()
{
    // Clicks during a flash are ignored, so the dialog cannot be closed mid-flash.
    if (chain.flashing || repairRunning)
        return;
    closeAfterFlash();
}

void UpDateRepair::on_NewHong_clicked()
{
    on_CloseButton_clicked();
}

void UpDateRepair::on_NewHong_2_clicked()
{
    if (chain.flashing || repairRunning)
        return;
    // Order matters: after a flash the button closes; showing OK closes; with a device page active
    // the start is handed on through SigUpdateStart; otherwise the repair starts here.
    if (ui->progressBar_2->isVisible()) {
        closeAfterFlash();
    } else if (ui->NewHong_2->text() == okText) {
        close();
    } else if (devicePageActive != 0) {
        emit PostMsg::instance()->SigUpdateStart();
    } else {
        startUpgrade();
    }
}

void UpDateRepair::startUpdate()
{
    // The path without a failure record. It is ready only when repairImages holds at least one
    // image.
    plainUpdate = true;
    imageReady = !repairImages.isEmpty();
    startUpgrade();
}

void UpDateRepair::startUpgrade()
{
    if (repairRunning)
        return;
    // reportRepairFailure() emits code 6, whose slot writes the failure text, so the file error is
    // written after it to stay on screen.
    if (!imageReady) {
        // Nothing to flash: say so, keep the record and the repair button,
        // and leave the dialog closable.
        reportRepairFailure();
        ui->ToolText_2->setText(errorFileText);
        return;
    }
    repairRunning = true;
    showFlashingView();
    // Stays off until endChain() turns it back on.
    onlineCheckEnabled = false;

    if (plainUpdate) {
        // The caller chose the receiver image; take its identity from it.
        chain.plain = true;
        chain.failedPhase = -1;
        chain.partsCount = 1;
        const QByteArray &image = repairImages.first();
        hidusb::FirmwareImageInfo info;
        // The cid and mid used for this part come from the image header.
        hidusb::readFirmwareHeader(reinterpret_cast<const unsigned char *>(image.constData()),
                                   std::size_t(image.size()), &info);
        chain.cid = info.cid;
        chain.mid = info.mid;
        // With no listed device the kind is 0.
        chain.kind = listPageDevices().isEmpty() ? 0 : receiverKindOf(listPageDevices().first().linkCode);
        flashPart(0);
        return;
    }
    chain.plain = false;
    // The model id comes from the settings group the check chose; cid comes from the chain.
    const int mid = ConfigIni::instance()->value(repairGroup, QStringLiteral("MID")).toInt();
    // The receiver goes first when an image is found for it; otherwise the repair goes straight to
    // the mouse as phase 1.
    if (findRepairImage(firmwareTargetReceiver, QString(), repairReceiverName, quint8(chain.cid), quint8(mid))) {
        flashPart(0);
        return;
    }
    chain.phase = 1;
    if (!findRepairImage(firmwareTargetMouse, QString(), chain.mouseName, quint8(chain.cid), quint8(mid))) {
        // The images went away since the check: a failure, not a success.
        endChain();
        reportRepairFailure();
        return;
    }
    flashPart(1);
}

bool UpDateRepair::checkRepair()
{
    // The check asks the planner, then copies into the chain only what the plan says it holds, so
    // fields the plan leaves out keep earlier values.
    firmwareplan::RepairInputs in;
    in.devices = listPageDevices();
    in.failRecord = upgraderecord::failParts();
    in.plainUpdate = plainUpdate;
    in.plainImage = repairImages.value(0);
    in.group = repairGroup;
    in.receiverImageName = repairReceiverName;
    const firmwareplan::RepairPlan plan = firmwareplan::planRepair(in);

    chain.record = plan.record;
    if (plan.recordWhole) {
        chain.kind = plan.receiverKind;
        failTarget = plan.failTarget;
    }
    // Only a plan that found the list fit resets the chain to start at the receiver.
    if (plan.listFits)
        chain.phase = 0;
    if (plan.source) {
        const firmwareplan::RepairSource &source = *plan.source;
        repairGroup = source.group;
        chain.mouseName = source.mouseImageName;
        repairReceiverName = source.receiverImageName;
        chain.receiverName = source.receiverImageName;
        chain.cid = source.cid;
        chain.mid = source.mid;
        chain.partsCount = source.partsCount;
        chain.failedPhase = source.failedPhase;
    }
    if (plan.imageReady)
        imageReady = *plan.imageReady;
    // A ready plan returns at once and shows no message.
    if (plan.ready)
        return true;
    if (plan.message != firmwareplan::Message::None)
        say(repairMessage(plan.message));
    // When the plan refused on the boot count, Cancel is shown again so the user can leave.
    if (plan.bootCountRefused)
        ui->NewHong->show();
    return false;
}

QString UpDateRepair::repairMessage(firmwareplan::Message message) const
{
    using firmwareplan::Message;
    // Maps a plan message to its cached text; None, Error, NoDevice and NewTips give an empty
    // string.
    switch (message) {
    case Message::NoUsb:
        return noUsbText;
    case Message::NoRecieve:
        return noReceiveText;
    case Message::ErrorFile:
        return errorFileText;
    case Message::NotDevice:
        return notDeviceText;
    case Message::SameDevice:
        return sameDeviceText;
    case Message::MultiDongle:
        return multiDongleText;
    case Message::MultiMouse:
        return multiMouseText;
    case Message::None:
    case Message::Error:
    case Message::NoDevice:
    case Message::NewTips:
        break;
    }
    return QString();
}

bool UpDateRepair::pairMiceToReceiver()
{
    // Uses the process-wide pairing and the receiver kind the check or a plain update stored in
    // the chain.
    return repairPairing.pairMiceToReceiver(enumeratedListDevices(), chain.kind);
}

void UpDateRepair::writeStoredIdToMice()
{
    repairPairing.writeStoredIdToMice(enumeratedListDevices(), chain.kind);
}
