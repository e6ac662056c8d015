#pragma once

#include "app/noticetexts.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class UpDateRepair;
}
namespace firmwareplan {
enum class Message;
}

// The firmware update and repair dialog. The settings page shows it for an
// upgrade it runs itself (the start button hands over to the page through
// the hub); the device list page shows it to repair a flash that did not
// end, which the dialog runs on its own: receiver first, then the mouse.
class UpDateRepair : public QDialog
{
    Q_OBJECT

public:
    explicit UpDateRepair(QWidget *parent = nullptr);
    ~UpDateRepair() override;

    // Every catalogue text the notice can show (see app/noticetexts.h).
    static const NoticeTexts &texts();

    // Views (see the table in the source).
    Q_INVOKABLE void resetView();
    Q_INVOKABLE void showReadyView();
    Q_INVOKABLE void showMessageView();
    Q_INVOKABLE void showFlashingView();
    Q_INVOKABLE void setMessage(const QString &text);
    void hideCancelAndProgress();

    // Flashes the receiver image the caller left as entry 0 of repairImages,
    // without a failure record to go by (the main window's Space key).
    Q_INVOKABLE void startUpdate();
    // Flashes from the repair data the last check prepared.
    Q_INVOKABLE void startUpgrade();
    // Checks the attached devices against the failure record; true when the
    // repair can start.
    Q_INVOKABLE bool checkRepair();

    // Pairing beside the repair, over every device the list page's last
    // enumeration found, with the receiver kind of the last repair check.
    // No control of the dialog uses them. Asks each receiver there for its
    // ID and, when its mouse answers, writes that ID to every cabled mouse
    // there; true when the last receiver asked answered.
    bool pairMiceToReceiver();
    // Writes the ID the last pairing found to those cabled mice again.
    void writeStoredIdToMice();

public slots:
    void on_CloseButton_clicked();
    void on_NewHong_clicked();
    void SlotAutoRepair(int index);
    void SlotAutoRepairProgress(int index);
    void SlotAllLanguage(int index);
    void SlotProgress(int schedue, int Discrib);
    void on_NewHong_2_clicked();
    void SlotRepairCheckUpdate();

protected:
    // The process-wide dialog tells the device link whether it is shown.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showChoice(const QString &action);
    void say(const QString &text);
    // The dialog's text for a refusal of the repair check.
    QString repairMessage(firmwareplan::Message message) const;
    void setShortcuts();
    void closeAfterFlash();

    std::unique_ptr<Ui::UpDateRepair> ui;
    QString pictureDir;
    QString warnText, startText, notDeviceText, sameDeviceText, failText, successText, notStoredText, cancelText,
        okText, noReceiveText, noUsbText, errorFileText, multiDongleText, multiMouseText, readyText;
    bool plainUpdate = false;
    int failTarget = 0;
    QString repairGroup;
    QString repairReceiverName;
    bool imageReady = false;
};

// The process-wide firmware dialog, created by the settings page.
extern UpDateRepair *updateRepairDialog;

// The re-pair question and this dialog as the device list page runs them
// (ListPageDialogs, device/list/dialogchange.h). One for the process.
class ListPageDialogs;
ListPageDialogs &settingsListPageDialogs();

// The repair chain, one for the whole process; it runs on the GUI thread
// from the flash reports handed over by FirmwareFlash.
namespace firmwarerepair {
// A repair has been started and has not ended.
bool running();
} // namespace firmwarerepair
