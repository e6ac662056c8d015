#include "shell/dialogmain.h"

#include "app/appglobals.h"
#include "app/delays.h"
#include "app/macroini.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "device/devicelist.h"
#include "device/list/dialogchange.h"
#include "device/setters.h"
#include "pages/device/dialog.h"
#include "pages/macro/macroflags.h"
#include "pages/settings/updaterepair.h"
#include "platform/registry.h"

#include "ui_dialogmain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

DialogMain::DialogMain(QWidget *parent) : QDialog(parent), ui(new Ui::DialogMain)
{
    ui->setupUi(this);
    setWindowTitle(productName);

    migrateLanguageSetting();
    languageIndex = storedLanguageIndex();
    // After the language is known: the catalogue reads only the one shown.
    loadTextCatalogue();

    pictureDir = look::pictureDir(QStringLiteral("Dialog"));

    // Crashes are reported from the start, whether or not a device is open.
    crashHandler.install();

    // The list page arms the library's device-change callback; the device
    // list it hears of is built once the window's first frame is on screen.
    firstFrameHold = std::make_unique<ListChangeHold>();
    deviceListPage = new DialogChange(this);
    deviceListPage->setListPageDialogs(&settingsListPageDialogs());
    ui->stackedWidgetMain->addWidget(deviceListPage);
    ui->stackedWidgetMain->setCurrentIndex(0);
    connect(deviceListPage, &DialogChange::devicePageWanted, this, &DialogMain::ensureDevicePage);

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(width(), height());

    PostMsg *hub = PostMsg::instance();
    connect(hub, &PostMsg::SigAllLanguage, this, &DialogMain::SlotAllLanguage);
    connect(hub, &PostMsg::SigChangeMainDialog, this, &DialogMain::SlotChangeMainDialog);
    connect(hub, &PostMsg::SigChangeSize, this, &DialogMain::SlotChangeSize);
    connect(hub, &PostMsg::SigMouseOffLineo, this, &DialogMain::SlotMouseOffLine);
    connect(WriteNotices::instance(), &WriteNotices::cutChangeFinished, this, &DialogMain::showCutChangeFinished);
    connect(WriteNotices::instance(), &WriteNotices::slotMayHaveChanged, this, &DialogMain::showSlotMayHaveChanged);
    connect(WriteNotices::instance(), &WriteNotices::cutChangeDropped, this, &DialogMain::showCutChangeDropped);
    connect(WriteNotices::instance(), &WriteNotices::noteNotSaved, this, &DialogMain::showNoteNotSaved);
    connect(WriteNotices::instance(), &WriteNotices::slotRecordsNotSaved, this, &DialogMain::showSlotRecordsNotSaved);
    connect(hub, &PostMsg::SigUpPageLight, this, &DialogMain::SlotUpPageLight);

    emit hub->SigLanguageSameA(languageIndex);
    emit hub->SigLanguageSameB(languageIndex);
    emit hub->SigAllLanguage(languageIndex);
}

bool (*DialogMain::trayAvailable)() = &QSystemTrayIcon::isSystemTrayAvailable;

DialogMain::~DialogMain()
{
    // The pages are destroyed below while the device link may still report:
    // no hub call (an offline notice, a page change) reaches the window now.
    PostMsg::instance()->disconnect(this);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // The device page goes first, while the rest of the window still stands:
    // releasing it waits for a link pass that may still run and serves the
    // calls posted meanwhile, a list change handed over by the library among
    // them. Left to the release of the children, it would go after the list
    // page whenever the list was shown last, and those calls would reach a
    // list page in a window already half gone.
    delete devicePage;
    devicePage = nullptr;
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    delete cutFinishedNotice.data();
    for (const QPointer<SlotChanged> &notice : slotChangedNotices)
        delete notice.data();
    delete cutDroppedNotice.data();
    delete noteNotSavedNotice.data();
    delete slotRecordsNotSavedNotice.data();
    delete trayIcon;
}

int DialogMain::currentPage() const
{
    return ui->stackedWidgetMain->currentIndex();
}

void DialogMain::scaleFonts(float factor)
{
    fontFactor = factor;
    look::scaleFonts(this, factor);
}

void DialogMain::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (firstFrameHold && firstFrameHold->holding() && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool DialogMain::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *handle = windowHandle();
    if (handle && watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
        handle->removeEventFilter(this);
        // The expose paints the frame and hands it to the screen once this
        // filter has returned; the list is built after that.
        QTimer::singleShot(0, this, &DialogMain::firstFrameShown);
    }
    return QDialog::eventFilter(watched, event);
}

void DialogMain::firstFrameShown()
{
    if (firstFrameHold)
        firstFrameHold->release();
    tray();
}

QSystemTrayIcon *DialogMain::tray()
{
    // Made once the first frame is on screen, which shows neither the
    // window's icon nor the tray's: the logo is read and decoded then (the
    // icon plugins looked up on the way), and the tray's platform side may
    // ask the desktop's message bus for a tray host.
    if (!trayIcon) {
        // One icon for both: each icon made from a file reads and decodes it.
        const QIcon logo(pictureDir + QStringLiteral("Logo.png"));
        setWindowIcon(logo);
        trayIcon = new QSystemTrayIcon(logo);
        trayIcon->setToolTip(productName);
    }
    return trayIcon;
}

void DialogMain::ensureDevicePage()
{
    if (devicePage)
        return;
    // Built without a parent, so its widgets take their fonts from the same
    // unscaled defaults the rest of the window was scaled from and are
    // scaled once, not a second time on top of the window's scaled font.
    devicePage = new Dialog(nullptr);
    if (fontFactor != 1.0f)
        look::scaleFonts(devicePage, fontFactor);
    ui->stackedWidgetMain->addWidget(devicePage);
}

void DialogMain::migrateLanguageSetting()
{
    // An older version kept the language in the registry; it moves into the
    // user settings once and is removed there.
    const QString key = QString::fromLatin1(registry::kProgramKey);
    bool ok = false;
    const int stored = registry::value(key, QStringLiteral("LanguageIndex")).toInt(&ok);
    if (ok && stored != 0)
        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"), QString::number(stored));
    registry::remove(key, QStringLiteral("LanguageIndex"));
}

void DialogMain::SlotAllLanguage(int index)
{
    openMainText = catalogueText(QStringLiteral("home"), QStringLiteral("OpenMain"), index);
    exitText = catalogueText(QStringLiteral("home"), QStringLiteral("Exit"), index);
    if (openAction)
        openAction->setText(openMainText);
    if (exitAction)
        exitAction->setText(exitText);
}

void DialogMain::SlotChangeMainDialog(int index)
{
    // The window has moved on: a list change that waited is not held longer.
    firstFrameShown();
    markUiReady();
    if (index == 0) {
        leaveDevicePage();
        ui->stackedWidgetMain->setCurrentIndex(0);
        watchListDevices();
    } else if (index == 1) {
        ensureDevicePage();
        ui->stackedWidgetMain->setCurrentIndex(1);
        watchPageDevice();
    }
}

void DialogMain::SlotChangeSize(int index)
{
    if (index == 0 || index == 1)
        setDriverStatus(0);
    if (index == 0 || index == 2)
        hideToTray();
    else if (index == 1 || index == 3)
        quitProgram(index == 1);
}

void DialogMain::hideToTray()
{
    if (!trayAvailable()) {
        // Without a tray the hidden window could never be reached again.
        minimisedInsteadOfTray = true;
        showMinimized();
        return;
    }
    hide();
    // A window still minimised from a hide without a tray would come back
    // from the tray minimised; it goes there as a plain hidden window, and
    // the return from the tray is what tells the device it is back.
    minimisedInsteadOfTray = false;
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    QMenu *oldMenu = trayMenu;
    QAction *oldOpen = openAction;
    QAction *oldExit = exitAction;

    openAction = new QAction(openMainText, this);
    connect(openAction, &QAction::triggered, this, &DialogMain::slotActionMain);
    exitAction = new QAction(exitText, this);
    connect(exitAction, &QAction::triggered, this, &DialogMain::slotActionExitApp);
    trayMenu = new QMenu(this);
    trayMenu->addAction(openAction);
    trayMenu->addSeparator();
    trayMenu->addAction(exitAction);
    tray()->setContextMenu(trayMenu);

    delete oldMenu;
    delete oldOpen;
    delete oldExit;

    if (!trayActivationConnected) {
        connect(trayIcon, &QSystemTrayIcon::activated, this, &DialogMain::on_activatedSysTrayIcon);
        trayActivationConnected = true;
    }
    trayIcon->show();
}

void DialogMain::quitProgram(bool)
{
    if (quitting)
        return;
    quitting = true;
    qDebug() << "close";
    // Told first, while the link is still up and before the wait below runs
    // events: the step on its way is waited for (at most the confirmation
    // wait), what the user's action still owes is noted, and nothing more is
    // sent. Left to the end of the event loop, the writer would go on
    // sending through the wait, and the step on the link as the device is
    // left would be cut by the program itself.
    endWritesForQuit();
    stopDeviceWatch();
    waitWithEvents(delays::ms(delays::Delay::QuitWait));
    exitReportService();
    close();
    // The window may be hidden to the tray, where closing it does not end
    // the event loop by itself.
    QCoreApplication::quit();
}

void DialogMain::closeEvent(QCloseEvent *event)
{
    // The program keeps running after its last window closes (it may live
    // on in the tray), so a close from outside must take the quit path
    // itself. Its own close() inside that path is swallowed while this one
    // is under way; this one then closes the window.
    if (!quitting)
        SlotChangeSize(currentPage() == 1 ? 1 : 3);
    QDialog::closeEvent(event);
}

void DialogMain::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !minimisedInsteadOfTray || isMinimized())
        return;
    minimisedInsteadOfTray = false;
    // The hide told the device that the program went away; tell it again
    // that it is back, as a return from the tray does.
    if (currentPage() == 1)
        setDriverStatus(1);
}

void DialogMain::SlotMouseOffLine(int index)
{
    // A receiver pulled out or a cable unplugged is not a mouse asleep: the
    // device watch takes the window back to the list, which says the device
    // is gone; asking to move the mouse would send the user the wrong way.
    if (openDeviceGone()) {
        markOffline();
        return;
    }
    offlineNoticeKind = index;
    // The header says so while the notice is open, not only once it closed.
    if (devicePage)
        devicePage->showMouseSilent();
    MouseOffLine notice(nullptr);
    look::centreOn(&notice, this, 0, -20);
    keepAboveModalDialogs(&notice, this);
    markOffline();
    notice.exec();
}

namespace {

// The words of a finished cut change: what the program finished, and the
// pause it ended as the user saw it.
const char *cutFinishedTextKey(const CutFinish &finished)
{
    if (finished.settingsOnly)
        return "DialogCutFinishedEarlier";
    switch (finished.cause) {
    case CutFinish::Silence:
        return finished.import ? "DialogCutFinishedImport" : "DialogCutFinished";
    case CutFinish::SlotSwitch:
        return finished.import ? "DialogCutFinishedSlotImport" : "DialogCutFinishedSlot";
    case CutFinish::Unknown:
        break;
    }
    return "DialogCutFinishedEarlier";
}

} // namespace

void DialogMain::showCutChangeFinished(const CutFinish &finished)
{
    // One notice however many finishes come while it is open: the one on
    // screen already says it.
    if (raiseIfOpen(cutFinishedNotice))
        return;
    // Shown without a loop of its own: the link that tells of the finish
    // goes on at once, and the notice stays until the user closes it. The
    // mouse answers, so it is not marked offline. The device's wait notice,
    // modal, may open in the very moment the finish is told.
    auto *notice = new CutFinished(nullptr);
    notice->setTextOf(cutFinishedTextKey(finished));
    cutFinishedNotice = notice;
    openNotice(notice, this, 0, -20);
}

void DialogMain::showSlotMayHaveChanged(int slot, int settings)
{
    // Shown as the finished cut change's: the link goes on, and the notice
    // stays until the user closes it.
    auto *notice = new SlotChanged(slot, settings, nullptr);
    slotChangedNotices.append(notice);
    openNotice(notice, this, 0, -20);
}

void DialogMain::showCutChangeDropped(bool anyMouse)
{
    // As the finished notice: one at a time, without a loop of its own.
    if (raiseIfOpen(cutDroppedNotice))
        return;
    auto *notice = new CutFinished(nullptr);
    // A note this program made on this very mouse holds what no page writes
    // only when it was damaged; a note of an older file names no mouse and
    // may be another one's.
    notice->setTextOf(anyMouse ? "DialogCutDropped" : "DialogCutDroppedDamaged");
    cutDroppedNotice = notice;
    openNotice(notice, this, 0, -20);
}

void DialogMain::showNoteNotSaved()
{
    // The change goes on meanwhile: no loop of its own, one at a time.
    if (raiseIfOpen(noteNotSavedNotice))
        return;
    noteNotSavedNotice = openNotSavedNotice(NotSaved::CutNote, this);
}

void DialogMain::showSlotRecordsNotSaved()
{
    // As the note's notice, but its own: the two say different things and
    // may both be wanted at once.
    if (raiseIfOpen(slotRecordsNotSavedNotice))
        return;
    slotRecordsNotSavedNotice = openNotSavedNotice(NotSaved::SlotRecords, this);
}

void DialogMain::SlotUpPageLight() {}

void DialogMain::showFromTray()
{
    const bool wasAway = !isVisible() || isMinimized();
    minimisedInsteadOfTray = false;
    restoreWindow();
    if (wasAway && currentPage() == 1)
        setDriverStatus(1);
    // The icon is the only way back to a window that did not come back.
    if (isVisible() && !isMinimized() && trayIcon)
        trayIcon->hide();
}

void DialogMain::restoreWindow()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void DialogMain::on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        if (trayMenu)
            trayMenu->popup(QCursor::pos());
        break;
    case QSystemTrayIcon::DoubleClick:
        // Its first click has already brought the window back.
        showFromTray();
        break;
    case QSystemTrayIcon::Trigger:
        showFromTray();
        break;
    default:
        break;
    }
}

void DialogMain::slotActionMain()
{
    showFromTray();
}

void DialogMain::slotActionExitApp()
{
    // The same orderly end as the window's own quit: the device link is
    // stopped before the event loop ends.
    const bool onDevicePage = currentPage() == 1;
    SlotChangeSize(onDevicePage ? 1 : 3);
}

void DialogMain::keyPressEvent(QKeyEvent *event)
{
    if (macroRecording)
        return;
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F12:
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit PostMsg::instance()->SigEnterKey();
        return;
    case Qt::Key_Space:
        if (currentPage() == 1)
            pairOnDevicePage();
        else if (currentPage() == 0)
            spaceOnListPage();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void DialogMain::mousePressEvent(QMouseEvent *event)
{
    pressGlobalPos = event->globalPos();
    pressWindowPos = pos();
    dragOrigin = pressGlobalPos - pressWindowPos;
}

void DialogMain::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::LeftButton && !isMaximized() && !dragOrigin.isNull())
        move(event->globalPos() - dragOrigin);
}

void DialogMain::mouseReleaseEvent(QMouseEvent *)
{
    dragOrigin = QPoint(0, 0);
}
