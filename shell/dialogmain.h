#pragma once

#include "device/setters.h"
#include "platform/crashdump.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <memory>

class QAction;
class QMenu;
class DialogChange;
class Dialog;
class CutFinished;
class SlotChanged;
class ListChangeHold;

namespace Ui {
class DialogMain;
}

// The program's only top-level window: the device list page and the device
// page in one stack, the tray icon, the offline notice, keyboard shortcuts
// and dragging of the frameless window.
class DialogMain : public QDialog
{
    Q_OBJECT

public:
    explicit DialogMain(QWidget *parent = nullptr);
    ~DialogMain() override;

    // Index of the current page: 0 the device list, 1 the device page.
    int currentPage() const;
    // The device page, or null until a device is first chosen: it is built
    // then, not at start, so the window appears without paying for it.
    Dialog *devicePageIfBuilt() const { return devicePage; }
    // Multiplies every font of the window by `factor`; a device page built
    // later is scaled by the same factor.
    void scaleFonts(float factor);
    // The tray icon (not shown until the window goes to the tray), and the
    // window's icon with it: made once the first frame is on screen, or here
    // if asked for before.
    QSystemTrayIcon *tray();
    QMenu *menu() const { return trayMenu; }
    QPoint dragOffset() const { return dragOrigin; }

    // Whether the desktop has a system tray at this moment; a tray may
    // appear or go while the program runs. Tests put a stand-in here.
    static bool (*trayAvailable)();

public slots:
    void SlotAllLanguage(int index);
    void SlotChangeMainDialog(int index);
    void SlotChangeSize(int index);
    void SlotMouseOffLine(int index);
    // A change the link or a slot switch cut off was finished once the mouse
    // answered in its slot: its notice, in words that say what was finished
    // and what had paused it, shown without waiting for it to close.
    void showCutChangeFinished(const CutFinish &finished);
    // A change on its way may have landed in configuration slot `slot`,
    // which was never read: which of its settings, shown the same way.
    void showSlotMayHaveChanged(int slot, int settings);
    // A change cut off earlier was dropped: its note was damaged, or
    // (`anyMouse`) it named no mouse and may be another mouse's.
    void showCutChangeDropped(bool anyMouse);
    // A note of a change could not be put in its file: once per action.
    void showNoteNotSaved();
    // The copy of the mouse's slots could not be saved: once until it is
    // saved again.
    void showSlotRecordsNotSaved();
    void SlotUpPageLight();

    void on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void slotActionMain();
    void slotActionExitApp();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A close from outside (window manager, task bar) quits like the
    // window's own quit button instead of leaving the program running
    // without a window.
    void closeEvent(QCloseEvent *event) override;
    // Coming back from the task bar after a hide without a tray counts as
    // coming back from the tray.
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Sees the window's first expose, which paints its first frame.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hideToTray();
    void quitProgram(bool fromDevicePage);
    void showFromTray();
    void restoreWindow();
    void migrateLanguageSetting();
    void ensureDevicePage();
    // The first frame is on screen (or the window has moved on before it):
    // the device list the library found meanwhile is built now.
    void firstFrameShown();
    // The device-link side of the window (dialogmain_link.cpp).
    void setDriverStatus(int status);
    void markUiReady();
    void leaveDevicePage();
    void watchListDevices();
    void watchPageDevice();
    void stopDeviceWatch();
    void endWritesForQuit();
    void exitReportService();
    void markOffline();
    // The open device's receiver or cable is no longer attached.
    bool openDeviceGone();
    void pairOnDevicePage();
    void spaceOnListPage();

    QMenu *trayMenu = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QAction *openAction = nullptr;
    QAction *exitAction = nullptr;
    std::unique_ptr<Ui::DialogMain> ui;
    QPoint dragOrigin;
    QPoint pressGlobalPos;
    QPoint pressWindowPos;
    DialogChange *deviceListPage = nullptr;
    QString pictureDir;
    Dialog *devicePage = nullptr;
    // The notice of a finished cut change while it is open.
    QPointer<CutFinished> cutFinishedNotice;
    // The notices of slots that may have changed while they are open.
    QList<QPointer<SlotChanged>> slotChangedNotices;
    QPointer<CutFinished> cutDroppedNotice;
    QPointer<QDialog> noteNotSavedNotice;
    QPointer<QDialog> slotRecordsNotSavedNotice;
    QString openMainText;
    QString exitText;
    bool trayActivationConnected = false;
    bool quitting = false;
    bool minimisedInsteadOfTray = false;
    float fontFactor = 1.0f;
    CrashDumpHandler crashHandler;
    // Holds the list page's first rebuild until the first frame is shown.
    std::unique_ptr<ListChangeHold> firstFrameHold;
};
