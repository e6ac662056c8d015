/*
 * Builds and runs the device list page: each list pass first sets the repair prompt
 * (updateRepairPrompt), then rebuilds the views (buildDeviceButtons) from listedDevices and
 * repaints each entry. Every device gets a picture button, an offline marker, a connection icon
 * and sometimes a rate badge, placed three to a view in a stacked widget. The widgets are kept in
 * file-wide lists and found again by object names that carry the device's list index. A click on a
 * button can run a firmware check, open the pairing dialog or open the device. Views that are
 * replaced while a click handler waits in a modal dialog are kept hidden until the last handler
 * returns.
 */
#include "device/list/dialogchange.h"
#include "ui_dialogchange.h"

#include "app/appglobals.h"
#include "app/configini.h"
#include "app/delays.h"
#include "app/macroini.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "device/devicelist.h"
#include "device/devicestate.h"
#include "device/firmwarecheck.h"
#include "device/linkcontrols.h"
#include "device/list/match.h"
#include "device/list/mytoolbuttonenter.h"
#include "device/upgraderecord.h"

#include <QAbstractItemView>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

// Picture folder of this page, set by the constructor before any sheet is built from it.
QString listPictureDir;
// Widgets of the views now built. A device widget's object name ends in its index in
// listedDevices, which repaintDeviceEntry and slotButtonClicked read back. Each list is cleared on
// every rebuild and when the page is destroyed.
QList<mytoolButtonEnter *> deviceButtons;
QList<QLabel *> offlineMarkers;
QList<QLabel *> connectionIcons;
QList<QLabel *> rateBadges;
// Texts of the current language, filled by SlotAllLanguage. The prompt, repair and tip texts are
// read again when views are rebuilt or the repair state changes.
QString promptText;
QString repairText;
QString offlineTipText;
QString pairTipText;
QString newVersionText;

namespace {

// Positions, within one view, of a device's button, of its marker and connection icon (both share
// this place), and of its rate badge.
struct SlotPlace
{
    QPoint button;
    QPoint marker;
    QPoint badge;
};

// Places of the widgets of slot s on a view holding `count` devices.
SlotPlace slotPlace(int count, int s)
{
    // A lone device is centred: its button sits at x 305 and its marker 225 to the right of it.
    if (count == 1)
        return {{305, 0}, {530, 20}, {312, 10}};
    // With two devices, slot 0 takes button x 135 and slot 1 takes button x 445.
    if (count == 2)
        return s == 0 ? SlotPlace{{135, 0}, {360, 20}, {142, 10}} : SlotPlace{{445, 0}, {665, 20}, {452, 10}};
    // A full view uses steps of 300; for example slot 2 puts the button at x 600, the marker at
    // 825 and the badge at 607.
    return {{300 * s, 0}, {225 + 300 * s, 20}, {7 + 300 * s, 10}};
}

QString pictureSheet(const QString &widget, const QString &picture)
{
    // The picture is centred, with white as the ink colour.
    return look::imageSheet(widget, listPictureDir, {picture}, look::Fit::Centre, look::rgb(look::Ink::White));
}

QString updateFailInfo()
{
    // Non-empty while an interrupted upgrade is on record; repairOffered tests this.
    return upgraderecord::failInfo();
}

// Whether the page offers the repair of an interrupted upgrade. Without a
// readable catalogue no device is ever recognised, so no repair can find
// one: the damaged-files text stands instead.
bool repairOffered()
{
    return !ConfigIni::instance()->damaged() && !updateFailInfo().isEmpty();
}

// The index a device widget's object name carries after its prefix; -1 when
// the name does not hold a number.
int indexFromName(const QString &name, const QString &prefix)
{
    // For example "btn12" with prefix "btn" leaves "12" and gives 12, while "btnx" gives -1.
    QString rest = name;
    rest.remove(prefix);
    bool ok = false;
    const int n = rest.toInt(&ok, 10);
    return ok ? n : -1;
}

// Returns the first entry with that object name and skips null entries; it returns null when no
// entry matches.
template <typename T>
T *findByName(const QList<T *> &list, const QString &name)
{
    for (T *w : list)
        if (w && w->objectName() == name)
            return w;
    return nullptr;
}

// Click handlers of device buttons now running (nested in modal dialogs),
// and the views retired while they run.
int clickHandlersRunning = 0;
// Guarded pointers, so a view that is already gone is skipped when the views are released.
QList<QPointer<QWidget>> retiredViews;

// Counts a running click handler; the last one to return releases the views
// retired meanwhile.
struct ClickHandlerScope
{
    ClickHandlerScope() { ++clickHandlersRunning; }
    ~ClickHandlerScope()
    {
        // A nested handler that returns while an outer one still runs releases nothing. With two
        // nested handlers, the inner one brings the count to 1 and only the outer one, at 0,
        // releases the views.
        if (--clickHandlersRunning > 0)
            return;
        for (const QPointer<QWidget> &view : qAsConst(retiredViews))
            if (view)
                view->deleteLater();
        retiredViews.clear();
    }
    ClickHandlerScope(const ClickHandlerScope &) = delete;
    ClickHandlerScope &operator=(const ClickHandlerScope &) = delete;
};

bool askOnline(const DeviceAllInfo &info)
{
    // True when the device at the entry's path answers; slotButtonClicked uses it to tell which of
    // two devices with the same id is reachable.
    return deviceAnswers(info.path);
}

} // namespace

QString devicePictureName(const DeviceAllInfo &info, bool online)
{
    // deviceTotal, read from the configuration, is one past the known models, so an entry carrying
    // that index is unrecognised.
    if (info.modelIndex == deviceTotal)
        return QStringLiteral("Unknow.png");
    // The high byte of the id selects the picture: an id of 7430 shifts to 29 and gives
    // "OnLine0.png" or "DisOnlin0.png"; any other high byte gives variant 1.
    const int variant = (info.id >> 8) == 29 ? 0 : 1;
    return (online ? QStringLiteral("OnLine") : QStringLiteral("DisOnlin")) + QString::number(variant)
           + QStringLiteral(".png");
}

QString rateBadgeName(int linkCode)
{
    // Two codes share the 8KHz picture. Any code not listed here gets no badge, because
    // createDeviceWidgets skips an empty name.
    switch (linkCode) {
    case 0:
        return QStringLiteral("1KHz.png");
    case 4:
        return QStringLiteral("2KHz.png");
    case 1:
        return QStringLiteral("4KHz.png");
    case 5:
    case 3:
        return QStringLiteral("8KHz.png");
    default:
        return QString();
    }
}

DialogChange::DialogChange(QWidget *parent) : QWidget(parent), ui(new Ui::DialogChange)
{
    ui->setupUi(this);
    // Registers this page as the list page; the destructor clears the registration only while it
    // still points here.
    listPage = this;
    listPictureDir = look::pictureDir(QStringLiteral("DialogChange"));

    const QString &dir = listPictureDir;
    look::setSheet(ui->frameChange, look::imageSheet(QStringLiteral("#frameChange"), dir,
                                                     {QStringLiteral("MainBack.png")}, look::Fit::Stretch));
    look::setSheet(ui->CloseButton,
                   look::imageSheet(QStringLiteral("QToolButton"), dir,
                                    look::buttonImages(QStringLiteral("Close"), look::Hover | look::Click)));
    look::setSheet(ui->MinButton,
                   look::imageSheet(QStringLiteral("QToolButton"), dir,
                                    look::buttonImages(QStringLiteral("Min"), look::Hover | look::Click)));
    look::setSheet(ui->Repair, look::imageSheet(QStringLiteral("#Repair"), dir, {QStringLiteral("Repair.png")}));
    look::setSheet(ui->RightButton, look::imageSheet(QStringLiteral("QToolButton"), dir,
                                                     {QStringLiteral("Right.png"), QStringLiteral("RightClick.png")},
                                                     look::Fit::Stretch));
    look::setSheet(ui->LeftButton,
                   look::imageSheet(QStringLiteral("QToolButton"), dir,
                                    {QStringLiteral("Left.png"), QStringLiteral("LeftClick.png")}, look::Fit::Stretch));
    look::setSheet(ui->comboBox, look::comboSheet(dir));
    look::setSheet(ui->comboBox->view(), look::comboListSheet());
    ui->comboBox->setMaxVisibleItems(5);

    // The prompt and the hint in the theme's text colour, legible on the
    // dark background.
    look::setSheet(ui->label_2, look::colorSheet(QStringLiteral("QLabel")));
    look::setSheet(ui->label_3, look::colorSheet(QStringLiteral("QLabel")));
    // Long prompts wrap inside the page instead of running to its edges.
    ui->label_2->setContentsMargins(60, 0, 60, 0);
    ui->label_3->setContentsMargins(60, 0, 60, 0);
    // Neither the request for a device nor the hint to click one is shown
    // before the list is built: the first frames come before it, and a
    // device attached all along would be asked for.
    ui->label_3->hide();
    ui->RightButton->hide();
    ui->LeftButton->hide();

    PostMsg *hub = PostMsg::instance();
    connect(hub, &PostMsg::SigLanguageSameA, this, &DialogChange::SlotSameLanguageA);
    connect(hub, &PostMsg::SigUpDateButton, this, &DialogChange::SlotUpDateButton);
    connect(hub, &PostMsg::SigEnterKey, this, &DialogChange::SlotEnterKey);

    // This must be set before SlotAllLanguage runs below, because that call reads the repair
    // button's state to choose the text of label_2.
    ui->Repair->setVisible(repairOffered());

    // This has to be read before any list is built, because deviceTotal is what marks entries as
    // unrecognised.
    deviceTotal = ConfigIni::instance()->value(QStringLiteral("Option"), QStringLiteral("DeviceTotal")).toInt();

    connect(hub, &PostMsg::SigAllLanguage, this, &DialogChange::SlotAllLanguage);
    SlotAllLanguage(languageIndex);

    ui->FindVer->hide();
    placePromptBeforeList();

    // The device watch starts last, so the page is fully set up before any list callback can reach
    // it.
    watchDevices(DeviceWatch::List);
}

DialogChange::~DialogChange()
{
    if (listPage == this)
        listPage = nullptr;
    // The device widgets die with the views; forget them.
    deviceButtons.clear();
    offlineMarkers.clear();
    connectionIcons.clear();
    rateBadges.clear();
}

void DialogChange::updateRepairPrompt()
{
    // The prompt text comes from SlotAllLanguage. Before the first list is built, the visibility
    // of label_2 still follows placePromptBeforeList.
    if (!repairOffered()) {
        ui->Repair->hide();
        ui->label_2->setText(promptText);
    } else {
        ui->Repair->show();
        ui->label_2->setText(repairText);
    }
    placePromptBeforeList();
}

void DialogChange::placePromptBeforeList()
{
    // Once a list has been built, buildDeviceButtons and the arrow buttons decide whether label_2
    // is shown.
    if (m_listBuilt)
        return;
    // A damaged installation and an interrupted upgrade are known without
    // the list; only the request to connect a device waits for it.
    ui->label_2->setVisible(ConfigIni::instance()->damaged() || !ui->Repair->isHidden());
}

void DialogChange::buildDeviceButtons()
{
    // The old views go away. A device button's click handler may still be
    // running below us, waiting in a modal dialog whose event loop would
    // carry out a deferred delete at once; while one runs the old views are
    // only retired (hidden) and released when the last handler returns.
    const bool keepForHandler = clickHandlersRunning > 0;
    // With no handler running, the old widgets are deleted later by the event loop; the views that
    // hold them are handled in the loop below.
    if (!keepForHandler) {
        for (auto *w : qAsConst(deviceButtons))
            w->deleteLater();
        for (auto *w : qAsConst(offlineMarkers))
            w->deleteLater();
        for (auto *w : qAsConst(rateBadges))
            w->deleteLater();
        for (auto *w : qAsConst(connectionIcons))
            w->deleteLater();
    }
    // The lists are emptied in both cases, so no lookup can reach a widget of an old view.
    deviceButtons.clear();
    offlineMarkers.clear();
    rateBadges.clear();
    connectionIcons.clear();
    // Views are taken from the end until the stack is empty. Each one is hidden at once, so a
    // retired view never shows beside the new ones.
    while (ui->stackedWidget->count() > 0) {
        QWidget *page = ui->stackedWidget->widget(ui->stackedWidget->count() - 1);
        ui->stackedWidget->removeWidget(page);
        page->hide();
        if (keepForHandler)
            retiredViews.append(page);
        else
            page->deleteLater();
    }
    m_listBuilt = true;

    // With no device the page asks for one and offers no arrows.
    if (listedDevices.isEmpty()) {
        ui->label_2->show();
        ui->label_3->hide();
        ui->RightButton->hide();
        ui->LeftButton->hide();
        return;
    }

    // When the duplicate rule applies, no views are built: the page keeps the prompt and runs the
    // notice modally.
    if (applyDuplicateRule()) {
        ui->label_2->show();
        ui->label_3->hide();
        ui->RightButton->hide();
        ui->LeftButton->hide();
        QuestiondialogB notice(nullptr);
        look::centreOn(&notice, this);
        notice.exec();
        return;
    }
    applyCableRule();

    ui->label_2->hide();
    ui->label_3->show();
    // For example, 7 devices give 2 full views and a rest of 1, so the views hold 3, 3 and 1, and
    // the Right arrow shows because 7 > 3. Exactly 3 devices give one view and no arrows.
    const int n = listedDevices.size();
    const int fullViews = n / 3;
    const int rest = n % 3;
    for (int p = 0; p < fullViews; ++p) {
        auto *page = new QWidget;
        for (int s = 0; s < 3; ++s)
            createDeviceWidgets(page, 3 * p + s, 3, s);
        ui->stackedWidget->addWidget(page);
    }
    if (rest == 1 || rest == 2) {
        auto *page = new QWidget;
        for (int s = 0; s < rest; ++s)
            createDeviceWidgets(page, 3 * fullViews + s, rest, s);
        ui->stackedWidget->addWidget(page);
    }
    ui->stackedWidget->setCurrentIndex(0);
    ui->RightButton->setVisible(n > 3);
    ui->LeftButton->hide();

    // The loop runs over a copy, so it does not depend on the global list staying unchanged while
    // entries are refreshed.
    const QList<mytoolButtonEnter *> buttons = deviceButtons;
    for (mytoolButtonEnter *button : buttons) {
        // The index comes from the button's name, the same number createDeviceWidgets gave it.
        const int index = indexFromName(button->objectName(), QStringLiteral("btn"));
        refreshDeviceEntry(index);
        connect(button, &QAbstractButton::clicked, this, &DialogChange::slotButtonClicked);
    }
}

void DialogChange::createDeviceWidgets(QWidget *page, int n, int devicesOnView, int slot)
{
    // n is the index in listedDevices and the suffix of every object name made here; slot is the
    // position on the view, and devicesOnView chooses the layout.
    const DeviceAllInfo &info = listedDevices.at(n);
    const SlotPlace place = slotPlace(devicesOnView, slot);
    const QString tip = offlineTipText + QStringLiteral("\n") + pairTipText;

    auto *button = new mytoolButtonEnter(page);
    button->setObjectName(QStringLiteral("btn") + QString::number(n));
    button->setFixedSize(284, 360);
    button->setFocusPolicy(Qt::NoFocus);
    button->move(place.button);
    look::setSheet(button, pictureSheet(QStringLiteral("QToolButton"), devicePictureName(info, false)));
    deviceButtons.append(button);

    // The marker starts hidden; repaintDeviceEntry shows either the marker or the connection icon
    // in their shared place.
    auto *marker = new QLabel(page);
    marker->setObjectName(QStringLiteral("label") + QString::number(n));
    marker->setFixedSize(32, 32);
    marker->setFocusPolicy(Qt::NoFocus);
    marker->move(place.marker);
    look::setSheet(marker, pictureSheet(QStringLiteral("QLabel"), QStringLiteral("DisOnline.png")));
    marker->setToolTip(tip);
    marker->setFont(ui->NoApear->font());
    marker->hide();
    offlineMarkers.append(marker);

    auto *icon = new QLabel(page);
    icon->setObjectName(QStringLiteral("UsbWifi") + QString::number(n));
    icon->setFixedSize(32, 32);
    icon->setFocusPolicy(Qt::NoFocus);
    icon->move(place.marker);
    look::setSheet(icon, pictureSheet(QStringLiteral("QLabel"),
                                      info.wired ? QStringLiteral("OnLineUsb.png") : QStringLiteral("OnLineWifi.png")));
    // Only the icon of a device alone on its view carries the tip. SlotAllLanguage relies on this,
    // updating the tip only on icons that already have one.
    if (devicesOnView == 1) {
        icon->setToolTip(tip);
        icon->setFont(ui->NoApear->font());
    }
    icon->hide();
    connectionIcons.append(icon);

    const QString badgePicture = rateBadgeName(info.linkCode);
    // The badge has no object name and is kept only so that it can be deleted at the next rebuild.
    if (!badgePicture.isEmpty()) {
        auto *badge = new QLabel(page);
        badge->setFixedSize(42, 26);
        badge->setFocusPolicy(Qt::NoFocus);
        badge->move(place.badge);
        look::setSheet(badge, look::imageSheet(QStringLiteral("QLabel"), listPictureDir, {badgePicture}));
        rateBadges.append(badge);
    }
}

void DialogChange::repaintDeviceEntry(int n)
{
    // An index outside the list, or a device whose widgets are not built, leaves everything
    // unchanged.
    if (n < 0 || n >= listedDevices.size())
        return;
    const DeviceAllInfo &info = listedDevices.at(n);
    auto *button = findByName(deviceButtons, QStringLiteral("btn") + QString::number(n));
    QLabel *marker = findByName(offlineMarkers, QStringLiteral("label") + QString::number(n));
    QLabel *icon = findByName(connectionIcons, QStringLiteral("UsbWifi") + QString::number(n));
    if (!button || !marker || !icon)
        return;
    // An unrecognised device always shows its connection icon and the "Unknow.png" picture. Its
    // marker stays as it was, hidden from creation.
    if (info.modelIndex == deviceTotal) {
        icon->show();
        look::setSheet(button, pictureSheet(QStringLiteral("QToolButton"), devicePictureName(info, false)));
    } else if (info.online) {
        icon->show();
        marker->hide();
        look::setSheet(button, pictureSheet(QStringLiteral("QToolButton"), devicePictureName(info, true)));
    } else {
        look::setSheet(button, pictureSheet(QStringLiteral("QToolButton"), devicePictureName(info, false)));
        marker->show();
        icon->hide();
    }
}

// Shows the next view. Reaching the last view swaps the arrows: with two views, leaving view 0
// shows Left and hides Right. On the last view the click does nothing.
void DialogChange::on_RightButton_clicked()
{
    ui->label_2->hide();
    ui->label_3->show();
    const int i = ui->stackedWidget->currentIndex();
    if (i + 1 >= ui->stackedWidget->count())
        return;
    if (i == ui->stackedWidget->count() - 2) {
        ui->LeftButton->show();
        ui->RightButton->hide();
    }
    ui->stackedWidget->setCurrentIndex(i + 1);
}

// Shows the previous view. Reaching view 0 from view 1 hides Left and shows Right again. On view 0
// the click does nothing.
void DialogChange::on_LeftButton_clicked()
{
    ui->label_2->hide();
    ui->label_3->show();
    const int i = ui->stackedWidget->currentIndex();
    if (i <= 0)
        return;
    if (i == 1) {
        ui->LeftButton->hide();
        ui->RightButton->show();
    }
    ui->stackedWidget->setCurrentIndex(i - 1);
}

void DialogChange::setListPageDialogs(ListPageDialogs *dialogs)
{
    m_dialogs = dialogs;
}

void DialogChange::on_Repair_clicked()
{
    if (!m_dialogs) {
        qWarning("DialogChange: no dialogs were handed in; the repair dialog cannot be shown");
        return;
    }
    m_dialogs->showRepairDialog(this);
}

void DialogChange::SlotEnterKey()
{
    // Enter acts only while the repair button is actually on screen.
    if (ui->Repair->isVisible())
        on_Repair_clicked();
}

void DialogChange::SlotUpDateButton(bool IsHide)
{
    // A damaged installation never offers the repair, whatever the sender asks.
    const bool shown = !IsHide && !ConfigIni::instance()->damaged();
    ui->Repair->setVisible(shown);
    ui->label_2->setText(shown ? repairText : promptText);
    placePromptBeforeList();
}

void DialogChange::on_comboBox_activated(int index)
{
    // The choice is written to the macro settings first. The result decides only the notice; the
    // language changes for this run in either case.
    const bool saved =
        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"), QString::number(index));
    languageIndex = index;
    // This page also receives SigAllLanguage through its own connection and retranslates its texts
    // from it.
    emit PostMsg::instance()->SigAllLanguage(index);
    emit PostMsg::instance()->SigLanguageSameB(index);
    // The language holds for this run; the next start would not have it.
    if (!saved)
        showNotSavedNotice(NotSaved::Language, this);
}

void DialogChange::SlotSameLanguageA(int index)
{
    // Signals are blocked so that matching another page's choice emits nothing back. The previous
    // blocking state is restored rather than cleared.
    const bool blocked = ui->comboBox->blockSignals(true);
    ui->comboBox->setCurrentIndex(index);
    ui->comboBox->blockSignals(blocked);
}

void DialogChange::SlotAllLanguage(int index)
{
    const auto home = [index](const char *key) {
        return catalogueText(QStringLiteral("home"), QString::fromLatin1(key), index);
    };
    // The repair button's own state, also while the page itself is hidden.
    const bool repairShown = !ui->Repair->isHidden();
    // Without a readable catalogue no device is ever recognised: asking the
    // user to connect one would send them to check a plugged-in mouse.
    promptText = ConfigIni::instance()->damaged() ? home("FilesDamaged") : home("PleaseEnter");
    if (!repairShown)
        ui->label_2->setText(promptText);
    ui->label_3->setText(home("ClickIn"));
    offlineTipText = catalogueText(QStringLiteral("infoTips"), QStringLiteral("DialogOffline"), index);
    pairTipText = home("PairTips_z");
    repairText = home("RepairDevice");
    if (repairShown)
        ui->label_2->setText(repairText);
    newVersionText = home("NewVerTips");
    const QString tip = offlineTipText + QStringLiteral("\n") + pairTipText;
    // Markers of views already built get the tip in the new language.
    for (QLabel *marker : qAsConst(offlineMarkers)) {
        marker->setToolTip(tip);
        marker->setFont(ui->NoApear->font());
    }
    // The connection icon of a device alone on its view carries the same tip.
    for (QLabel *icon : qAsConst(connectionIcons))
        if (!icon->toolTip().isEmpty())
            icon->setToolTip(tip);
}

void DialogChange::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets the box's items, so it is set back to index 0 with signals blocked;
        // no language change is triggered from here.
        const bool blocked = ui->comboBox->blockSignals(true);
        ui->retranslateUi(this);
        ui->comboBox->setCurrentIndex(0);
        ui->comboBox->blockSignals(blocked);
    }
    QWidget::changeEvent(event);
}

void DialogChange::on_MinButton_clicked()
{
    emit PostMsg::instance()->SigChangeSize(2);
}

void DialogChange::on_CloseButton_clicked()
{
    emit PostMsg::instance()->SigChangeSize(3);
}

void DialogChange::slotButtonClicked()
{
    // The scope stays alive until this handler returns, including through every modal dialog
    // below, so a rebuild meanwhile only retires the views.
    const ClickHandlerScope scope;
    emit devicePageWanted();
    PostMsg *hub = PostMsg::instance();
    emit hub->SigIsUsb(false, true);
    emit hub->SigSetver(6);
    const QObject *button = sender();
    // A button that is gone or badly named gives -1, which the range check below turns away.
    const int n = button ? indexFromName(button->objectName(), QStringLiteral("btn")) : -1;
    emit hub->SigMouseIndex(0);
    // A button of an older rebuild may name an entry that no longer exists.
    if (n < 0 || n >= listedDevices.size())
        return;

    // Two entries with the same id: the firmware check runs only for the chosen entry when it is
    // the one not answering while the other answers. For example, choosing entry 0 while only
    // entry 1 answers checks entry 0; a Finished result ends the click.
    if (listedDevices.size() == 2 && listedDevices.at(0).id == listedDevices.at(1).id) {
        const DeviceAllInfo first = listedDevices.at(0);
        const DeviceAllInfo second = listedDevices.at(1);
        bool check = false;
        if (n == 0)
            check = !askOnline(first) && askOnline(second);
        else
            check = askOnline(first) && !askOnline(second);
        if (check && runFirmwareCheck(n == 0 ? first : second) == CheckOutcome::Finished)
            return;
    }
    if (n >= listedDevices.size())
        return; // the list was rebuilt while a dialog was open
    // The entry is a copy, so it stays valid even if a later rebuild changes listedDevices.
    const DeviceAllInfo entry = listedDevices.at(n);
    const bool unrecognised = entry.modelIndex == deviceTotal;
    if (unrecognised) {
        // An unrecognised wireless device goes through the firmware check; an unrecognised wired
        // one is not opened.
        if (!entry.wired)
            runFirmwareCheck(entry);
        return;
    }
    openDevice(entry);
}

DialogChange::CheckOutcome DialogChange::runFirmwareCheck(const DeviceAllInfo &chosen)
{
    // Works on a copy of the chosen entry for the whole check and the dialogs it runs.
    const DeviceAllInfo entry = chosen;
    const DeviceFirmwareCheck check = checkDeviceFirmware(entry);
    // With the mouse version unknown, the device is sent straight to pairing.
    if (!check.mouseVersionKnown) {
        openPairing(entry);
        return CheckOutcome::Finished;
    }
    const bool mouseUpdate = check.mouseUpdate;
    const bool receiverUpdate = check.receiverUpdate;
    // When both updates are needed, or neither, the user is asked whether to pair again. Without
    // dialogs this counts as declined, but the check still ends as Finished.
    if (mouseUpdate == receiverUpdate) {
        if (!m_dialogs)
            qWarning("DialogChange: no dialogs were handed in; the re-pair question cannot be asked");
        const bool accepted = m_dialogs && m_dialogs->askPairAgain(this);
        if (accepted)
            openPairing(entry);
        return CheckOutcome::Finished;
    }
    // A mouse that alone needs an update gets the warning and is not opened.
    if (mouseUpdate) {
        UpDateWarning warning(nullptr);
        warning.setText(warningText);
        look::centreOn(&warning, this, -20);
        warning.exec();
        return CheckOutcome::Finished;
    }
    // Only the receiver needs an update (mouse false, receiver true): the caller goes on and opens
    // the device.
    return CheckOutcome::GoOn;
}

void DialogChange::openPairing(const DeviceAllInfo &entry)
{
    // Match::prepare takes this entry as the pairing target when no device page is active.
    pairingTargetSet = true;
    pairingTarget = entry;
    Match match(nullptr);
    match.prepare();
    look::centreOn(&match, this);
    match.exec();
}

void DialogChange::openDevice(const DeviceAllInfo &entry)
{
    PostMsg *hub = PostMsg::instance();
    emit hub->SigSelectMouseInfo(entry);
    const int kind = receiverKindOf(entry.linkCode);
    QString updateText;
    // The receiver update flag is set only when the firmware folder exists; updateText is "true"
    // when an update is found and empty otherwise.
    if (QDir(firmwareImageFolder()).exists()) {
        receiverUpdateFlag = checkFirmwareUpdate(firmwareTargetReceiver, entry.receiverVersion, kind);
        if (receiverUpdateFlag)
            updateText = QStringLiteral("true");
    }
    emit hub->SigLabelTextB(entry.receiverVersion, updateText);
    emit hub->SigChangeMainDialog(1);
    // The worker's first pass attaches currentDevicePath; it is the chosen
    // entry's path from the start, so the pass never depends on when the
    // device page's first device-change callback arrives.
    currentDevicePath = entry.path.toLocal8Bit();
    // Match::prepare checks this value to take the current device as its pairing target.
    devicePageActive = 1;
    readDeviceAgain();
}
